#pragma once
// One contact tile: a centred bold label over the under-page background.
#include "uikit/UICollectionViewCell.h"
#include "uikit/UILabel.h"

class ContactPhotoCell : public UICollectionViewCell {
public:
    explicit ContactPhotoCell(CGRect frame = CGRectZero);
    Ref<UILabel> nameLabel;
};
