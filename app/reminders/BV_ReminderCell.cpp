/*
 * Builds a bordered tile around one bold centred label. The constructor lays the label out from
 * the initial frame, and drawing later reduces its font if the tile is too small for it.
 */
#include "reminders/BV_ReminderCell.h"

#include <algorithm>
#include "uikit/CALayer.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"

BV_ReminderCell::BV_ReminderCell(CGRect frame) : UICollectionViewCell(frame) {
    const CGFloat w = frame.size.width, h = frame.size.height;
    // The label takes the middle half of the tile each way: a 200 by 100 frame puts it at (50,
    // 25), sized 100 by 50.
    nameLabel = std::make_shared<UILabel>(CGRectMake(w / 4, h / 4, w / 2, h / 2));
    nameLabel->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    nameLabel->textAlignment = UITextAlignmentCenter;
    nameLabel->font = UIFont::boldSystemFontOfSize(50);
    nameLabel->backgroundColor = UIColor::underPageBackgroundColor();
    nameLabel->textColor = UIColor::blackColor();
    contentView()->addSubview(nameLabel);
    contentView()->layer()->borderColor = UIColor::whiteColor()->CGColor();
    contentView()->layer()->borderWidth = 1;
    contentView()->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    backgroundColor = UIColor::underPageBackgroundColor();
}

void BV_ReminderCell::drawRect(CGRect rect) {
    UICollectionViewCell::drawRect(rect);
    const CGFloat m = std::min(frame().size.width, frame().size.height);
    const CGFloat largest = m / 2 - 10;
    // The font only ever shrinks. A 100 by 80 tile allows 80 / 2 - 10 = 30, so 50 points become
    // 30; from a smaller side of 120 upwards the full 50 stays.
    if (nameLabel->font && nameLabel->font->pointSize() > largest) nameLabel->font = nameLabel->font->fontWithSize(largest);
}
