// The older month calendar, pushed by the older list's calendar button: its own interface
// files, header delegate, store and editor; a failed save of the editor's reminder is logged.
#include <gtest/gtest.h>
#include "Classes/reminder/CalendarCell.h"
#include "Classes/reminder/CalendarLayout.h"
#include "Classes/reminder/MyDateCalendarViewController.h"
#include "Classes/reminder/MyReminderEditViewController.h"
#include "Classes/reminder/ReminderListViewController.h"
#include "app/Classes/reminder/OlderReminderFixture.h"

namespace {

// Reaches the calendar through the list, as a user would, so the list is its delegate and lies
// under it in the navigation stack.
class OlderMonthCalendarTest : public OlderReminderTest {
protected:
    // The reference returned belongs to the navigation stack, so it is good only while the
    // calendar is on it. The layout pass at the end is needed because a collection view hands out
    // only cells it has already laid out.
    MyDateCalendarViewController& push() {
        startOlder();
        list_ = std::make_shared<ReminderListViewController>();
        list_->initWithStyle(UITableViewStylePlain);
        nav_ = show(list_);
        settle();
        list_->dateAction();
        settle();
        auto* calendar = dynamic_cast<MyDateCalendarViewController*>(nav_->topViewController());
        EXPECT_NE(calendar, nullptr);
        calendar->collectionView()->layoutIfNeeded();
        return *calendar;
    }
    Ref<ReminderListViewController> list_;
    Ref<UINavigationController> nav_;
};

TEST_F(OlderMonthCalendarTest, ItShowsTheMonthFromItsOwnInterfaceFilesAndHandsOverTheDay) {
    MyDateCalendarViewController& calendar = push();
    EXPECT_EQ(calendar.title(), "Date");
    EXPECT_EQ(calendar.usage.load(), 0u);
    EXPECT_TRUE(dynamic_cast<CalendarLayout*>(calendar.collectionViewLayout().get()));
    // The cast picks the list's delegate part, so that both sides of the comparison have the same
    // pointer type.
    EXPECT_EQ(calendar.theDelegate.get(), static_cast<MyDateCalendarViewControllerDelegate*>(list_.get()));
    UICollectionView& view = *calendar.collectionView();
    // Weeks start on Sunday and 1 December 2026 is a Tuesday, so day 1 is item 2, after two
    // leading places.
    auto cell = std::dynamic_pointer_cast<CalendarCell>(view.cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(2, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel->text(), "1");
    EXPECT_TRUE(std::dynamic_pointer_cast<ViewForCalendarCell>(cell->theView));
    auto* header = dynamic_cast<SupplementViewForCalendar*>(
        view.supplementaryViewOfKindAtIndexPath(UICollectionElementKindSectionHeader, NSIndexPath::indexPathForItemInSection(0, 0)).get());
    ASSERT_NE(header, nullptr);
    // The header reports its button taps to the calendar, which is how ">" below changes the
    // month.
    EXPECT_EQ(header->theDelegate, &calendar);
    EXPECT_EQ(header->label->text(), "2026-12");
    // Starting from December also tests the step over the year's end, from 2026-12 to 2027-01. The
    // same header object is read again afterwards.
    ASSERT_TRUE(UIAutomation::tapButton(">"));
    settle();
    view.layoutIfNeeded();
    EXPECT_EQ(header->label->text(), "2027-01");

    // The list logs the day it is handed, and is shown again.
    ASSERT_TRUE(view.tapItemAtIndexPath(NSIndexPath::indexPathForItemInSection(5, 0))); // Friday 1 January
    settle();
    EXPECT_TRUE(logged("selected date: " + local(2027, 1, 1).description()));
    // Picking a day takes the calendar off the stack, so it is not used after this.
    EXPECT_EQ(nav_->topViewController(), list_.get());
}

TEST_F(OlderMonthCalendarTest, ItsTitleIsTranslated) {
    // Set before push(), so the calendar is made under this language, and put back afterwards
    // because the device object is shared.
    Device::current().setPreferredLanguages({"ja"});
    EXPECT_EQ(push().title(), "日付");
    Device::current().setPreferredLanguages({"en"});
}

TEST_F(OlderMonthCalendarTest, UsageTwoUsesTheSharedStoreAndTheOlderEditor) {
    MyDateCalendarViewController& calendar = push();
    QuillbookAppDelegate& app = *app_;
    // With usage 0 a tap hands the day to the list; with 2 it makes a reminder and presents the
    // editor for it instead.
    calendar.usage = 2;
    ASSERT_TRUE(calendar.collectionView()->tapItemAtIndexPath(NSIndexPath::indexPathForItemInSection(1, 1)));
    settle();
    ASSERT_FALSE(app.selectedReminders.empty());
    const Ref<EKReminder> made = app.selectedReminders.back();
    EXPECT_EQ(made->title, "test Reminder");
    // Calendars are compared by identifier, which holds even if the two sides are different
    // objects.
    EXPECT_EQ(made->calendar->calendarIdentifier(),
              app.eventStoreInDelegate->defaultCalendarForNewReminders()->calendarIdentifier());
    auto* presented = dynamic_cast<UINavigationController*>(calendar.presentedViewController());
    ASSERT_NE(presented, nullptr);
    auto* editor = dynamic_cast<MyReminderEditViewController*>(presented->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->theReminder, made);

    // Emptied so that a "save error" found below can only come from the two calls that follow.
    log.clear();
    // The delegate method is called directly, first with a reminder the store accepts. That shows
    // the later error is due to the priority alone.
    calendar.editReminderDidFinishReminder(*editor, made);
    EXPECT_FALSE(logged("save error"));
    made->priority = 10; // out of range: the store refuses it
    calendar.editReminderDidFinishReminder(*editor, made);
    EXPECT_TRUE(logged("save error"));
}

} // namespace
