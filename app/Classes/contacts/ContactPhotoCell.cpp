/*
 * Builds a contact tile whose single label covers the whole cell.
 */
#include "Classes/contacts/ContactPhotoCell.h"

#include "uikit/UIColor.h"
#include "uikit/UIFont.h"

ContactPhotoCell::ContactPhotoCell(CGRect frame) : UICollectionViewCell(frame) {
    nameLabel = std::make_shared<UILabel>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    // Keeps the label filling the tile when the cell is resized, which matters for a cell made
    // with the default zero frame.
    nameLabel->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    nameLabel->textAlignment = UITextAlignmentCenter;
    nameLabel->font = UIFont::boldSystemFontOfSize(50);
    nameLabel->textColor = UIColor::blackColor();
    nameLabel->backgroundColor = UIColor::underPageBackgroundColor();
    contentView()->addSubview(nameLabel);
}
