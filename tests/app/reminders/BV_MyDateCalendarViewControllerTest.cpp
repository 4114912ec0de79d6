// The reminders' month calendar: the month grid in the device's zone, month steps of the
// header, the day cell's drawing, the pinch zoom, and what a tap does in each usage.
#include <gtest/gtest.h>
#include "app/reminders/ReminderFixture.h"
#include "app/reminders/ReminderTabsFixture.h"
#include "Classes/reminder/ReminderCell.h"
#include "coregraphics/CGContext.h"
#include "reminders/BV_CalendarCell.h"
#include "reminders/BV_ReminderCell.h"
#include "uikit/UIRenderer.h"
#include "reminders/BV_CalendarLayout.h"
#include "reminders/BV_MyDateCalendarViewController.h"
#include "uikit/CALayer.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIPinchGestureRecognizer.h"

namespace {

// A week as its day numbers read in the device's zone, a "'" after a day of another month
// than `month`.
std::string weekText(const MonthCalendarWeek& week, NSInteger month) {
    // Fetched anew for each week, because the tests change the device's zone between grids. A
    // day's midnight read in a zone further west would show as the day before.
    const Ref<NSCalendar> device = NSCalendar::currentCalendar();
    std::string out;
    for (const std::optional<NSDate>& slot : week) {
        if (!out.empty()) out += ' ';
        // An empty slot still takes its place in the text, so the days after it keep their weekday
        // position.
        if (!slot) {
            out += '-';
            continue;
        }
        const NSDateComponents c = device->componentsFromDate(NSCalendarUnitMonth | NSCalendarUnitDay, *slot);
        // With `month` 12, 30 November is written as 30' and 1 December as 1.
        out += std::to_string(c.day) + (c.month == month ? "" : "'");
    }
    return out;
}

// One text per week in grid order, so the comparison checks the number of weeks as well as their
// days.
std::vector<std::string> gridText(const MonthCalendarGrid& grid, NSInteger month) {
    std::vector<std::string> out;
    for (const MonthCalendarWeek& week : grid) out.push_back(weekText(week, month));
    return out;
}

// A month and the grid expected for it, written in weekText's notation.
struct Month {
    int year, month;
    std::vector<std::string> weeks;
};

// The 28 days fill exactly four weeks from Sunday, yet a fifth week made up of March days follows.
const Month kFebruaryFromSunday{2026, 2, {"1 2 3 4 5 6 7", "8 9 10 11 12 13 14", "15 16 17 18 19 20 21",
                                         "22 23 24 25 26 27 28", "1' 2' 3' 4' 5' 6' 7'"}};
// Two November days come before the 1st; 2 + 31 = 33, so two January days fill the five weeks of
// 35 slots.
const Month kDecemberFromTuesday{2026, 12, {"29' 30' 1 2 3 4 5", "6 7 8 9 10 11 12", "13 14 15 16 17 18 19",
                                            "20 21 22 23 24 25 26", "27 28 29 30 31 1' 2'"}};
// The 1st is a Saturday, so six July days come first; 6 + 31 = 37 doesn't fit into 35 slots and
// the grid grows to 42.
const Month kAugustOfSixWeeks{2026, 8, {"26' 27' 28' 29' 30' 31' 1", "2 3 4 5 6 7 8", "9 10 11 12 13 14 15",
                                        "16 17 18 19 20 21 22", "23 24 25 26 27 28 29", "30 31 1' 2' 3' 4' 5'"}};
// Berlin's clocks go forward on 29 March 2026.
const Month kMarchOverDaylightSaving{2026, 3, {"1 2 3 4 5 6 7", "8 9 10 11 12 13 14", "15 16 17 18 19 20 21",
                                              "22 23 24 25 26 27 28", "29 30 31 1' 2' 3' 4'"}};
// A leap February from a Tuesday ends on a Tuesday.
const Month kLeapFebruary{2028, 2, {"30' 31' 1 2 3 4 5", "6 7 8 9 10 11 12", "13 14 15 16 17 18 19",
                                    "20 21 22 23 24 25 26", "27 28 29 1' 2' 3' 4'"}};

class MonthGridTest : public PinnedClockTest {};

TEST_F(MonthGridTest, EveryMonthReadsTheSameInEveryZoneAndLocale) {
    struct Device_ {
        const char* zone;
        const char* locale;
    };
    const Device_ devices[] = {
        {"Europe/Berlin", "en_US"},     {"Pacific/Honolulu", "en_US"}, // UTC-10
        {"Pacific/Kiritimati", "en_US"},                               // UTC+14
        {"Europe/Berlin", "de_DE"},     {"America/New_York", "fr_FR"}, // weeks from Monday
    };
    // Made once, before the zone and locale change, so copyCalendarData has to follow the device's
    // settings at each call rather than those at construction.
    BV_MyDateCalendarViewController screen;
    for (const Device_& d : devices) {
        Device::current().setTimeZoneName(d.zone);
        Device::current().setLocaleIdentifier(d.locale);
        // Drops any default zone set earlier, which would otherwise hide the device's new zone
        // from the calendars.
        NSTimeZone::setDefaultTimeZone(nullptr);
        for (const Month& m : {kFebruaryFromSunday, kDecemberFromTuesday, kAugustOfSixWeeks, kMarchOverDaylightSaving,
                               kLeapFebruary}) {
            SCOPED_TRACE(std::string(d.zone) + " " + d.locale + " " + std::to_string(m.year) + "-" +
                         std::to_string(m.month));
            // Any time of the month gives its grid: the first's midnight and the last evening.
            for (const NSDate date : {local(m.year, m.month, 1), local(m.year, m.month, 28, 23, 30)}) {
                // Both times fail a grid reckoned in UTC: midnight on 1 February 2026 in
                // Kiritimati is 10:00 UTC on 31 January, and 23:30 on 28 February in Honolulu is
                // 09:30 UTC on 1 March.
                const MonthCalendarGrid grid = screen.copyCalendarData(date);
                EXPECT_EQ(gridText(grid, m.month), m.weeks);
                // Slot 0 is a Sunday whatever day the locale starts its weeks on.
                ASSERT_FALSE(grid.empty());
                ASSERT_TRUE(grid[0][0]);
                // NSCalendar numbers weekdays from 1 for Sunday in any locale; a locale's first
                // weekday doesn't change the number.
                EXPECT_EQ(NSCalendar::currentCalendar()->componentFromDate(NSCalendarUnitWeekday, *grid[0][0]), 1);
            }
        }
    }
}

TEST_F(MonthGridTest, TheWeekOfADateFillsEverySlotByWeekday) {
    BV_MyDateCalendarViewController screen;
    // The caller supplies the seven slots, empty at first, and the call fills them in place.
    MonthCalendarWeek week(7);
    // Wednesday 31 December 2026: its week runs into January.
    screen.putDateInWeekArrayInCalendar(local(2026, 12, 31, 18), week, *MonthCalendarViewController::gridCalendar());
    // The given date lands in slot 4, counted from Sunday the 27th; the slots before and after it
    // are filled too, across the end of the year.
    EXPECT_EQ(weekText(week, 12), "27 28 29 30 31 1' 2'");
}

TEST_F(MonthGridTest, DayCellsDrawTheirStateAndShrinkTheirNumber) {
    // Highlighting and selection show separately: the first doubles the border from 3 to 6, the
    // second changes the background. The last case has both at once.
    struct Case {
        CGSize size;
        bool highlighted, selected;
        CGFloat border, fontSize;
        bool underPage;
    };
    // The number's size is the smaller side minus 10, with a ceiling: 80x40 gives 40 - 10 = 30,
    // while 100x100 would give 90 and stays at 50.
    const Case cases[] = {
        {{100, 100}, false, false, 3, 50, false},
        {{100, 100}, true, false, 6, 50, false},
        {{100, 100}, false, true, 3, 50, true},
        {{44, 76}, false, false, 3, 34, false}, // the smaller side minus 10
        {{80, 40}, true, true, 6, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        BV_CalendarCell cell(CGRectMake(0, 0, c.size.width, c.size.height));
        ASSERT_TRUE(cell.theView);
        // This is the border from construction; it becomes 3 or 6 when the cell is drawn.
        EXPECT_EQ(cell.contentView()->layer()->borderWidth, 1);
        // The view covers the lower right quarter: in a 100x100 cell it starts at 50, 50 and is 50
        // by 50.
        EXPECT_EQ(cell.theView->frame(), CGRectMake(c.size.width / 2, c.size.height / 2, c.size.width / 2, c.size.height / 2));
        EXPECT_EQ(cell.contentView()->subviews().front().get(), cell.theView.get()); // behind the number
        cell.setHighlighted(c.highlighted);
        cell.setSelected(c.selected);
        // The border, background and font size are worked out from the cell's state while it
        // draws, so the flags have to be set before this call.
        cell.drawRect(cell.bounds());
        EXPECT_EQ(cell.contentView()->layer()->borderWidth, c.border);
        EXPECT_EQ(cell.backgroundColor, c.underPage ? UIColor::underPageBackgroundColor() : UIColor::clearColor());
        EXPECT_EQ(cell.nameLabel->font->pointSize(), c.fontSize);
    }
}

// The tile that no screen makes: a white 1-point border stroked inside its content view, over
// the label, for the module's tile and the older one alike.
TEST_F(MonthGridTest, TheReminderTileDrawsAWhiteOnePointBorder) {
    // Both tiles have the size of the recording context, so the border can be compared with the
    // same rectangle for either.
    const std::vector<std::pair<const char*, Ref<UICollectionViewCell>>> tiles = {
        {"BV_ReminderCell", std::make_shared<BV_ReminderCell>(CGRectMake(0, 0, 80, 60))},
        {"ReminderCell", std::make_shared<ReminderCell>(CGRectMake(0, 0, 80, 60))},
    };
    for (const auto& [name, tile] : tiles) {
        SCOPED_TRACE(name);
        // This context keeps a list of drawing calls, so the test can check width, colour and
        // order instead of pixels.
        auto rec = CGContext::createRecording(CGSizeMake(80, 60));
        UIRenderer::renderView(rec.get(), *tile);
        std::vector<CGDrawingRecord> strokes;
        for (const CGDrawingRecord& r : rec->records())
            if (r.kind == CGDrawingRecord::Kind::StrokePath) strokes.push_back(r);
        // A single stroke means the border is drawn once as a whole rectangle, not side by side.
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0].width, 1);
        EXPECT_EQ(strokes[0].color, (std::array<CGFloat, 4>{1, 1, 1, 1}));
        EXPECT_TRUE(CGRectContainsRect(CGRectMake(0, 0, 80, 60), strokes[0].rect));
        // A 1-point line is centred on its path, so a path drawn half a point inside each edge is
        // 80 - 2 x 0.5 = 79 wide and the line still stays within the tile.
        EXPECT_GE(strokes[0].rect.size.width, 79);
        EXPECT_EQ(rec->records().back().kind, CGDrawingRecord::Kind::StrokePath) << "over the label";
    }
}

// Opens the calendar through the running reminders list, so its delegate, usage and place in the
// navigation stack are those the list gives it.
class MonthCalendarScreenTest : public ReminderTabsTest {
protected:
    // The calendar as the list's dateAction pushes it.
    BV_MyDateCalendarViewController& openCalendar() {
        BV_ReminderListViewController& list = openList();
        list.dateAction();
        settle();
        UINavigationController* nav = list.navigationController();
        EXPECT_NE(nav, nullptr);
        auto* calendar = dynamic_cast<BV_MyDateCalendarViewController*>(nav ? nav->topViewController() : nullptr);
        EXPECT_NE(calendar, nullptr);
        // Cells and header are made during layout; without this pass the tests would look them up
        // before they exist.
        calendar->collectionView()->layoutIfNeeded();
        return *calendar;
    }
    // Lays out first, because after a month step the header on screen may still be due for an
    // update. The fallback text turns a missing header into a readable mismatch.
    static std::string headerText(BV_MyDateCalendarViewController& calendar) {
        calendar.collectionView()->layoutIfNeeded();
        auto* header = dynamic_cast<BV_SupplementViewForCalendar*>(
            calendar.collectionView()
                ->supplementaryViewOfKindAtIndexPath(UICollectionElementKindSectionHeader, NSIndexPath::indexPathForItemInSection(0, 0))
                .get());
        return header && header->label ? header->label->text() : "(no header)";
    }
};

// Stands in for the list as the calendar's delegate. The tests keep their own reference to it, so
// it can be read after the calendar has gone.
struct PickRecorder : BV_MyDateCalendarViewControllerDelegate {
    std::vector<NSDate> picked;
    void selectDateDidFinishSelectedDate(BV_MyDateCalendarViewController&, NSDate date) override { picked.push_back(date); }
};

TEST_F(MonthCalendarScreenTest, TheListPushesItToPickADay) {
    BV_MyDateCalendarViewController& calendar = openCalendar();
    EXPECT_EQ(calendar.title(), "Date");
    EXPECT_EQ(calendar.usage.load(), 0u);
    EXPECT_TRUE(dynamic_cast<BV_CalendarLayout*>(calendar.collectionViewLayout().get()));
    EXPECT_TRUE(dynamic_cast<BV_ReminderListViewController*>(calendar.theDelegate.get()));
    EXPECT_EQ(headerText(calendar), "2026-12");
    UICollectionView& view = *calendar.collectionView();
    // A section is a week and an item a weekday, so December 2026 has five sections of seven.
    EXPECT_EQ(view.numberOfSections(), 5);
    EXPECT_EQ(view.numberOfItemsInSection(4), 7);
    EXPECT_TRUE(view.allowsMultipleSelection);
    EXPECT_FALSE(calendar.clearsSelectionOnViewWillAppear);

    // Cells: the shown month in black, the neighbours' days in dark grey.
    auto cellAt = [&](long section, long item) {
        return std::dynamic_pointer_cast<BV_CalendarCell>(view.cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(item, section)));
    };
    // December 2026 starts on a Tuesday: item 0 of the first week is 29 November and item 2 is 1
    // December.
    Ref<BV_CalendarCell> november29 = cellAt(0, 0), december1 = cellAt(0, 2);
    ASSERT_TRUE(november29 && december1);
    EXPECT_EQ(november29->nameLabel->text(), "29");
    EXPECT_EQ(november29->nameLabel->textColor, UIColor::darkGrayColor());
    EXPECT_EQ(december1->nameLabel->text(), "1");
    EXPECT_EQ(december1->nameLabel->textColor, UIColor::blackColor());
    // Sizes from the delegate: a seventh of the width and less, a sixth of the height.
    const CGSize size = view.bounds().size;
    // Dividing by 7.3 leaves room beside the seven cells: in a view 320 wide each is about 43.8,
    // together about 307, and 13 remain for the inset and gaps.
    EXPECT_EQ(december1->frame().size, CGSizeMake(size.width / 7.3, size.height / 6));
    UICollectionViewFlowLayout& flow = dynamic_cast<UICollectionViewFlowLayout&>(*calendar.collectionViewLayout());
    EXPECT_EQ(flow.sectionInset.left, 5);
    EXPECT_EQ(flow.minimumLineSpacing, 0);
    // Only the first week asks for a header; a zero size means none, so the month isn't repeated
    // above the later weeks.
    EXPECT_EQ(calendar.collectionViewLayoutReferenceSizeForHeaderInSection(view, flow, 0), CGSizeMake(300, 80));
    EXPECT_EQ(calendar.collectionViewLayoutReferenceSizeForHeaderInSection(view, flow, 1), CGSizeZero);

    // A tap hands the day to the delegate and goes back to the list.
    auto recorder = std::make_shared<PickRecorder>();
    calendar.theDelegate = recorder;
    // Taken before the tap, because picking a day pops the calendar and it then no longer leads to
    // its navigation controller.
    UINavigationController* nav = calendar.navigationController();
    ASSERT_TRUE(view.tapItemAtIndexPath(NSIndexPath::indexPathForItemInSection(3, 2))); // Wednesday 16th
    settle();
    // The day is handed over once, as the midnight stored in its slot and not with the current
    // time of day.
    EXPECT_EQ(recorder->picked, std::vector<NSDate>{local(2026, 12, 16)});
    EXPECT_TRUE(dynamic_cast<BV_ReminderListViewController*>(nav->topViewController()));
}

TEST_F(MonthCalendarScreenTest, APlaceholderSlotHandsOverNow) {
    BV_MyDateCalendarViewController& calendar = openCalendar();
    auto recorder = std::make_shared<PickRecorder>();
    calendar.theDelegate = recorder;
    // The grids checked above fill all their slots, so the test empties one by hand to reach this
    // case.
    calendar.dateArray[0][0].reset();
    // The cells on screen were made from the old array; the reload makes them anew, with the first
    // slot empty.
    calendar.collectionView()->reloadData();
    calendar.collectionView()->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<BV_CalendarCell>(
        calendar.collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel->text(), "");
    EXPECT_EQ(cell->nameLabel->backgroundColor, UIColor::clearColor());
    ASSERT_TRUE(calendar.collectionView()->tapItemAtIndexPath(NSIndexPath::indexPathForItemInSection(0, 0)));
    // An empty slot has no date of its own, so the pick is the pinned now, with its time of day,
    // rather than a midnight.
    EXPECT_EQ(recorder->picked, std::vector<NSDate>{local(2026, 12, 18, 15, 0)});
}

TEST_F(MonthCalendarScreenTest, TheHeaderButtonsMoveOneCalendarMonth) {
    struct Case {
        NSDate now;
        std::vector<std::pair<std::string, std::string>> steps; // button, header after it
    };
    // The first case starts on a 31st: one month on there is no 31 February, and the step must
    // give February, not spill over into March. The second crosses the year's end in both
    // directions, and the third steps back from a 31st late in the evening.
    const Case cases[] = {
        {local(2027, 1, 31, 12), {{">", "2027-02"}, {">", "2027-03"}, {"<", "2027-02"}}},
        {local(2026, 12, 18, 15), {{">", "2027-01"}, {"<", "2026-12"}, {"<", "2026-11"}}},
        {local(2027, 3, 31, 23, 30), {{"<", "2027-02"}, {"<", "2027-01"}, {"<", "2026-12"}}},
    };
    BV_MyDateCalendarViewController& calendar = openCalendar();
    for (const Case& c : cases) {
        // As the view loads at that time.
        calendar.currentDate = c.now;
        calendar.dateArray = calendar.copyCalendarData(c.now);
        calendar.collectionView()->reloadData();
        calendar.collectionView()->layoutIfNeeded();
        for (const auto& [button, month] : c.steps) {
            SCOPED_TRACE(month);
            ASSERT_TRUE(UIAutomation::tapButton(button));
            settle();
            EXPECT_EQ(headerText(calendar), month);
            // The grid is the shown month's: its first of the month in the first week.
            const NSInteger shown = std::stoi(month.substr(5));
            bool hasFirst = false;
            // The day alone would prove nothing, since the grid of a wrong month has a 1 in its
            // first week as well; the month has to match too.
            for (const std::optional<NSDate>& slot : calendar.dateArray.front())
                hasFirst |= slot && NSCalendar::currentCalendar()->componentFromDate(NSCalendarUnitDay, *slot) == 1 &&
                            NSCalendar::currentCalendar()->componentFromDate(NSCalendarUnitMonth, *slot) == shown;
            EXPECT_TRUE(hasFirst);
        }
    }
}

TEST_F(MonthCalendarScreenTest, APinchZoomsOneCellAndTheZoomStaysAfterIt) {
    BV_MyDateCalendarViewController& calendar = openCalendar();
    UICollectionView& view = *calendar.collectionView();
    const NSIndexPath path = NSIndexPath::indexPathForItemInSection(3, 2);
    const Ref<UICollectionViewLayoutAttributes> before = view.layoutAttributesForItemAtIndexPath(path);
    ASSERT_TRUE(before);
    // Slightly off the cell's centre, so the checks can tell whether the zoomed cell moves to the
    // fingers or stays where it was.
    const CGPoint point = CGPointMake(before->center().x + 3, before->center().y - 2);
    // Scales count from the start of the pinch, so the last one stands: the result is 2.5, not the
    // product 1.2 x 1.8 x 2.5 = 5.4.
    ASSERT_TRUE(UIAutomation::pinch(view, point, {1.2, 1.8, 2.5}));
    settle();
    auto& layout = dynamic_cast<BV_CalendarLayout&>(*calendar.collectionViewLayout());
    EXPECT_EQ(layout.pinchedCellPath(), path);
    EXPECT_EQ(layout.pinchedCellScale(), 2.5);
    EXPECT_NEAR(layout.pinchedCellCenter().x, point.x, 1e-9);
    EXPECT_NEAR(layout.pinchedCellCenter().y, point.y, 1e-9);
    // Asked for again after the pinch: the layout has to put its stored path, scale and centre
    // into the attributes it gives out.
    const Ref<UICollectionViewLayoutAttributes> after = view.layoutAttributesForItemAtIndexPath(path);
    EXPECT_EQ(after->transform, CGAffineTransformMakeScale(2.5, 2.5));
    EXPECT_NEAR(after->center().x, point.x, 1e-9);
    EXPECT_NEAR(after->center().y, point.y, 1e-9);
    EXPECT_EQ(after->zIndex, 1);
    // The next day in the same week keeps its normal size and level, so the zoom touches the
    // pinched cell and not its row.
    const Ref<UICollectionViewLayoutAttributes> neighbour =
        view.layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(4, 2));
    EXPECT_EQ(neighbour->zIndex, 0);
    EXPECT_EQ(neighbour->transform, CGAffineTransformIdentity);
    // Attributes reach the cells at the next layout, so this has to run before the cell's own
    // transform is read.
    view.layoutIfNeeded();
    const Ref<UICollectionViewCell> zoomed = view.cellForItemAtIndexPath(path);
    EXPECT_EQ(zoomed->transform, CGAffineTransformMakeScale(2.5, 2.5));
    // Drawn over the cells around it.
    const auto& order = view.subviews();
    // Subviews are drawn in order, so a later position means lying on top. The cell compared with
    // is the same weekday one week below.
    const auto at = [&](const Ref<UICollectionViewCell>& cell) { return std::find(order.begin(), order.end(), cell); };
    EXPECT_GT(at(zoomed), at(view.cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(3, 3))));
}

TEST_F(MonthCalendarScreenTest, UsageTwoMakesATestReminderInTheDefaultList) {
    BV_MyDateCalendarViewController& calendar = openCalendar();
    QuillbookAppDelegate& app = *app_;
    // Changed while the calendar is already open, so the tap has to go by the usage at that
    // moment.
    calendar.usage = MonthCalendarViewController::kUsageAddReminder;
    // The app's list may hold reminders already, so the test counts from here instead of from
    // zero.
    const size_t handedOver = app.selectedReminders.size();
    ASSERT_TRUE(calendar.collectionView()->tapItemAtIndexPath(NSIndexPath::indexPathForItemInSection(1, 1)));
    settle();
    ASSERT_EQ(app.selectedReminders.size(), handedOver + 1);
    const Ref<EKReminder> made = app.selectedReminders.back();
    EXPECT_EQ(made->title, "test Reminder");
    ASSERT_TRUE(made->calendar);
    // Compares identifiers, so it doesn't matter whether the store gives out the same calendar
    // object twice.
    EXPECT_EQ(made->calendar->calendarIdentifier(),
              app.eventStoreInDelegate_forReminder->defaultCalendarForNewReminders()->calendarIdentifier());
    // The editor comes up modally in a navigation controller of its own; the calendar stays below
    // it and is its delegate.
    auto* nav = dynamic_cast<UINavigationController*>(calendar.presentedViewController());
    ASSERT_NE(nav, nullptr);
    auto* editor = dynamic_cast<BV_MyReminderEditViewController*>(nav->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->theReminder, made);
    EXPECT_EQ(editor->theDelegate, &calendar);

    // Calls the editor's closing report by hand, with no tap on its buttons; after it the reminder
    // must be found in the store.
    calendar.editReminderDidFinishReminder(*editor, made);
    const std::vector<std::string> titles = storedTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "test Reminder"), titles.end());

    // Any other usage: a tap does nothing.
    calendar.dismissModalViewControllerAnimated(false);
    settle();
    // Neither picking a day, which is 0, nor adding a reminder.
    calendar.usage = 1;
    ASSERT_TRUE(calendar.collectionView()->tapItemAtIndexPath(NSIndexPath::indexPathForItemInSection(1, 2)));
    settle();
    // Still the one reminder from the first tap. The calendar must also stay on top, where usage 0
    // would have gone back to the list.
    EXPECT_EQ(app.selectedReminders.size(), handedOver + 1);
    EXPECT_EQ(calendar.presentedViewController(), nullptr);
    EXPECT_EQ(calendar.navigationController()->topViewController(), &calendar);
}

} // namespace
