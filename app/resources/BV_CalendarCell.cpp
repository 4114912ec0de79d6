// The interface files of the month calendars: the day cells ("BV_CalendarCell" and
// "BV_CalendarCell_iPad"; the older "CalendarCell" and "CalendarCell_iPad"), the background
// view of a day cell ("ViewForCalendarCell", made of the kind its owner cell expects), and the
// month header ("BV_SupplementViewForCalendar"; the older "SupplementViewForCalendar"):
// the month in the middle between a previous button "<" and a next button ">", which send the
// header's actions.
#include "Classes/reminder/CalendarCell.h"
#include "Classes/reminder/SupplementViewForCalendar.h"
#include "Classes/reminder/ViewForCalendarCell.h"
#include "reminders/BV_CalendarCell.h"
#include "reminders/BV_SupplementViewForCalendar.h"
#include "reminders/BV_ViewForCalendarCell.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UINib.h"

namespace {

constexpr CGSize kPhoneCellSize{44, 76};
constexpr CGSize kTabletCellSize{105, 160};
constexpr CGFloat kHeaderWidth = 300, kHeaderHeight = 80, kButtonWidth = 60;

// Two bold digits are wider than a phone's day cell: the number shrinks to fit its width.
constexpr CGFloat kSmallestNumberSize = 12;

template <class Cell> UINibObjects buildCell(CGSize size) {
    auto cell = std::make_shared<Cell>(CGRectMake(0, 0, size.width, size.height));
    cell->nameLabel->adjustsFontSizeToFitWidth = true;
    cell->nameLabel->minimumFontSize = kSmallestNumberSize;
    return {cell};
}

template <class Header> UINibObjects buildHeader() {
    auto header = std::make_shared<Header>(CGRectMake(0, 0, kHeaderWidth, kHeaderHeight));
    Header* owner = header.get();
    header->label = std::make_shared<UILabel>(
        CGRectMake(kButtonWidth, 0, kHeaderWidth - 2 * kButtonWidth, kHeaderHeight));
    header->label->textAlignment = UITextAlignmentCenter;
    header->label->font = UIFont::boldSystemFontOfSize(24);
    header->label->backgroundColor = UIColor::clearColor();
    header->label->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    header->addSubview(header->label);
    auto button = [owner](const char* title, CGFloat x, void (MonthCalendarHeaderBase::*action)()) {
        Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        b->setFrame(CGRectMake(x, (kHeaderHeight - 44) / 2, kButtonWidth, 44));
        b->setTitleForState(title, UIControlStateNormal);
        b->addTargetActionForControlEvents(
            owner, [owner, action](UIControl*) { (owner->*action)(); }, UIControlEventTouchUpInside);
        owner->addSubview(b);
        return b;
    };
    header->previousButton = button("<", 0, &MonthCalendarHeaderBase::previousButtonClick);
    header->nextButton = button(">", kHeaderWidth - kButtonWidth, &MonthCalendarHeaderBase::nextButtonClick);
    header->nextButton->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin;
    return {header};
}

UIInterfaceBuilderRegistration phoneCell("BV_CalendarCell", [](UIResponder*, const PlistValue&) {
    return buildCell<BV_CalendarCell>(kPhoneCellSize);
});
UIInterfaceBuilderRegistration tabletCell("BV_CalendarCell_iPad", [](UIResponder*, const PlistValue&) {
    return buildCell<BV_CalendarCell>(kTabletCellSize);
});
UIInterfaceBuilderRegistration header("BV_SupplementViewForCalendar", [](UIResponder*, const PlistValue&) {
    return buildHeader<BV_SupplementViewForCalendar>();
});
UIInterfaceBuilderRegistration olderPhoneCell("CalendarCell", [](UIResponder*, const PlistValue&) {
    return buildCell<CalendarCell>(kPhoneCellSize);
});
UIInterfaceBuilderRegistration olderTabletCell("CalendarCell_iPad", [](UIResponder*, const PlistValue&) {
    return buildCell<CalendarCell>(kTabletCellSize);
});
UIInterfaceBuilderRegistration olderHeader("SupplementViewForCalendar", [](UIResponder*, const PlistValue&) {
    return buildHeader<SupplementViewForCalendar>();
});
// The owner is the cell being made (still of its base kind while it loads the file).
UIInterfaceBuilderRegistration cellBackground("ViewForCalendarCell", [](UIResponder* owner, const PlistValue&) {
    if (dynamic_cast<MonthCalendarDayCell<ViewForCalendarCell>*>(owner))
        return UINibObjects{std::make_shared<ViewForCalendarCell>()};
    return UINibObjects{std::make_shared<BV_ViewForCalendarCell>()};
});

} // namespace
