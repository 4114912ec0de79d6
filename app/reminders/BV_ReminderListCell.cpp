/*
 * Builds and runs one row of the reminder list: a check box, a title, and a second line split
 * between due date and list name. buildContent makes the views, stores them in the cell's public
 * members and records how wide the list-name column may get. layoutSubviews later divides the
 * second line anew from that width. The check box picture follows completeStatus through
 * showCompleteImage, which setCompleteStatus, completeAction and drawRect share.
 */
#include "reminders/BV_ReminderListCell.h"

#include "foundation/NSBundle.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UIImage.h"
#include "uikit/UINib.h"
#include "uikit/UIStringDrawing.h"

#include <algorithm>
#include <cmath>

BV_ReminderListCell::BV_ReminderListCell(UITableViewCellStyle style, const std::optional<std::string>& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {}

Ref<BV_ReminderListCell> BV_ReminderListCell::initWithStyleReuseIdentifier(
    UITableViewCellStyle style, const std::optional<std::string>& reuseIdentifier) {
    auto cell = std::make_shared<BV_ReminderListCell>(style, reuseIdentifier);
    // The cell goes in as the owner, so a row file can connect its outlets to this very cell and
    // hand back loose views rather than a second cell.
    const UINibObjects objects = loadNibNamedOwnerOptions(NSBundle::mainBundle(), kNibName, cell.get());
    if (!objects.empty())
        if (auto view = std::dynamic_pointer_cast<UIView>(objects.front())) cell->contentView()->addSubview(view);
    return cell;
}

// A cell whose views have not been built has no button yet; the state is still kept in
// completeStatus, and buildContent applies the picture once the button exists.
void BV_ReminderListCell::showCompleteImage() {
    if (completeButton)
        completeButton->setImageForState(UIImage::imageNamed(completeStatus ? kCheckedImage : kUncheckedImage),
                                         UIControlStateNormal);
}

void BV_ReminderListCell::setCompleteStatus(bool status) {
    completeStatus = status;
    showCompleteImage();
    setNeedsDisplay();
}

void BV_ReminderListCell::drawRect(CGRect rect) {
    UITableViewCell::drawRect(rect);
    showCompleteImage();
}

// Worked example: content 320 wide gives right = 312. A name measuring 60.3 needs 61 + 2 = 63,
// below the phone column of 110, so it sits at x 249. The date, starting at x 44, gets 312 - 63 -
// 8 - 44 = 197 points.
void BV_ReminderListCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // listColumnWidth_ stays 0 until buildContent runs, so a cell without built views keeps the
    // base class's layout.
    if (!content || !dueDateLabel || !calendarNameLabel || listColumnWidth_ <= 0) return;
    content->layoutIfNeeded();
    const CGFloat right = content->bounds().size.width - 8;
    const Ref<UIFont> font = calendarNameLabel->font ? calendarNameLabel->font : UIFont::systemFontOfSize(12);
    const CGFloat need = calendarNameLabel->text().empty() ? 0 : std::ceil(sizeWithFont(calendarNameLabel->text(), font).width) + 2;
    const CGFloat listWidth = std::min(listColumnWidth_, need);
    CGRect list = calendarNameLabel->frame();
    calendarNameLabel->setFrame(CGRectMake(right - listWidth, list.origin.y, listWidth, list.size.height));
    CGRect due = dueDateLabel->frame();
    // In a very narrow row the subtraction can go below zero; the width then stops at 0.
    dueDateLabel->setFrame(CGRectMake(due.origin.x, due.origin.y, std::max<CGFloat>(0, right - listWidth - 8 - due.origin.x),
                                      due.size.height));
}

std::string BV_ReminderListCell::accessibilityText() const {
    if (!content) return UITableViewCell::accessibilityText();
    std::string t;
    // The separator is added only between two non-empty parts, so a row without a due date reads
    // "title | list" with no doubled bar.
    auto add = [&t](const std::string& part) {
        if (!part.empty()) t += (t.empty() ? "" : " | ") + part;
    };
    if (completeButton && !completeButton->isHidden()) {
        add(completeButton->accessibilityText());
        if (completeStatus) add("\u2713");
    }
    for (const Ref<UILabel>& label : {titleLabel, dueDateLabel, calendarNameLabel})
        if (label && !label->isHidden()) add(label->text());
    return t;
}

void BV_ReminderListCell::completeAction() {
    // The state flips before the delegate is told, so the delegate receives the new value and the
    // cell it inspects already agrees with it.
    completeStatus = !completeStatus;
    showCompleteImage();
    if (theDelegate) theDelegate->didTouchCompleteButtonCompleteStatus(*this, completeStatus);
    setNeedsDisplay();
}

// On a 320 point phone row the box spans 4 to 40 and the texts start at 44. The due date is 320 -
// 44 - 110 - 12 = 154 wide and ends at 198, four points before the list name, which runs from 202
// to 312.
Ref<UIView> BV_ReminderListCell::buildContent(BV_ReminderListCell& cell, CGFloat width, bool tablet) {
    const CGFloat height = 44, box = 36, left = box + 8;
    const CGFloat listWidth = tablet ? 200 : 110;
    auto content = std::make_shared<UIView>(CGRectMake(0, 0, width, height));
    content->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;

    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(4, (height - box) / 2, box, box));
    button->accessibilityLabel = "Complete";
    // The action refers to the cell without owning it, so the button must not send events after
    // the cell is gone.
    button->addTargetActionForControlEvents(&cell, [&cell](UIControl*) { cell.completeAction(); },
                                            UIControlEventTouchUpInside);
    content->addSubview(button);

    auto title = std::make_shared<UILabel>(CGRectMake(left, 2, width - left - 8, 22));
    title->font = UIFont::boldSystemFontOfSize(tablet ? 18 : 16);
    title->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    content->addSubview(title);

    auto due = std::make_shared<UILabel>(CGRectMake(left, 24, width - left - listWidth - 12, 18));
    due->font = UIFont::systemFontOfSize(tablet ? 14 : 12);
    due->textColor = UIColor::darkGrayColor();
    due->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    content->addSubview(due);

    auto list = std::make_shared<UILabel>(CGRectMake(width - listWidth - 8, 24, listWidth, 18));
    list->font = UIFont::systemFontOfSize(tablet ? 14 : 12);
    list->textAlignment = UITextAlignmentRight;
    list->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin;
    content->addSubview(list);

    cell.content = content;
    cell.completeButton = button;
    cell.titleLabel = title;
    cell.dueDateLabel = due;
    cell.calendarNameLabel = list;
    cell.listColumnWidth_ = listWidth;
    cell.showCompleteImage();
    return content;
}
