#pragma once
// BV_ReminderCell: a collection tile with one large centred label. No screen makes one yet.
#include "uikit/UICollectionViewCell.h"
#include "uikit/UILabel.h"

class BV_ReminderCell : public UICollectionViewCell {
public:
    // initWithFrame:
    explicit BV_ReminderCell(CGRect frame = CGRectZero);
    Ref<UILabel> nameLabel;
    // The label's font shrinks to fit a small tile: at most half the tile's smaller side less 10.
    void drawRect(CGRect rect) override;
};
