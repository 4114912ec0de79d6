// The older month calendar: its own interface files, header delegate and store; a failed save
// of the editor's reminder is logged.
#include <gtest/gtest.h>
#include "Classes/reminder/CalendarCell.h"
#include "Classes/reminder/CalendarLayout.h"
#include "Classes/reminder/MyDateCalendarViewController.h"
#include "app/reminders/ReminderTabsFixture.h"
#include "foundation/NSLog.h"
#include "uikit/UINavigationController.h"

namespace {

struct PickRecorder : MyDateCalendarViewControllerDelegate {
    std::vector<NSDate> picked;
    void selectDateDidFinishSelectedDate(MyDateCalendarViewController&, NSDate date) override { picked.push_back(date); }
};

class OlderMonthCalendarTest : public ReminderTabsTest {
protected:
    // As the older list's calendar button pushes it, in a navigation controller of the window.
    MyDateCalendarViewController& push() {
        QuillbookAppDelegate& app = start();
        app.eventStoreInDelegate = EKEventStore::make();
        auto host = std::make_shared<UIViewController>();
        host->init();
        nav_ = UINavigationController::withRootViewController(host);
        UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(nav_, false);
        calendar_ = std::make_shared<MyDateCalendarViewController>();
        calendar_->initWithCollectionViewLayout(std::make_shared<CalendarLayout>());
        calendar_->usage = 0;
        calendar_->theDelegate = recorder_;
        calendar_->setTitle("Date");
        nav_->pushViewControllerAnimated(calendar_, false);
        settle();
        calendar_->collectionView()->layoutIfNeeded();
        return *calendar_;
    }
    std::shared_ptr<PickRecorder> recorder_ = std::make_shared<PickRecorder>();
    Ref<UINavigationController> nav_;
    Ref<MyDateCalendarViewController> calendar_;
};

TEST_F(OlderMonthCalendarTest, ItShowsTheMonthFromItsOwnInterfaceFilesAndHandsOverTheDay) {
    MyDateCalendarViewController& calendar = push();
    UICollectionView& view = *calendar.collectionView();
    auto cell = std::dynamic_pointer_cast<CalendarCell>(view.cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(2, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel->text(), "1");
    EXPECT_TRUE(std::dynamic_pointer_cast<ViewForCalendarCell>(cell->theView));
    auto* header = dynamic_cast<SupplementViewForCalendar*>(
        view.supplementaryViewOfKindAtIndexPath(UICollectionElementKindSectionHeader, NSIndexPath::indexPathForItemInSection(0, 0)).get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->theDelegate, &calendar);
    EXPECT_EQ(header->label->text(), "2026-12");
    ASSERT_TRUE(UIAutomation::tapButton(">"));
    settle();
    view.layoutIfNeeded();
    EXPECT_EQ(header->label->text(), "2027-01");

    ASSERT_TRUE(view.tapItemAtIndexPath(NSIndexPath::indexPathForItemInSection(5, 0))); // Friday 1 January
    settle();
    EXPECT_EQ(recorder_->picked, std::vector<NSDate>{local(2027, 1, 1)});
    EXPECT_EQ(nav_->topViewController(), nav_->viewControllers().front().get());
}

TEST_F(OlderMonthCalendarTest, UsageTwoUsesTheSharedStoreAndAFailedSaveIsLogged) {
    MyDateCalendarViewController& calendar = push();
    QuillbookAppDelegate& app = *app_;
    calendar.usage = 2;
    ASSERT_TRUE(calendar.collectionView()->tapItemAtIndexPath(NSIndexPath::indexPathForItemInSection(1, 1)));
    settle();
    ASSERT_FALSE(app.selectedReminders.empty());
    const Ref<EKReminder> made = app.selectedReminders.back();
    EXPECT_EQ(made->title, "test Reminder");
    EXPECT_EQ(made->calendar->calendarIdentifier(),
              app.eventStoreInDelegate->defaultCalendarForNewReminders()->calendarIdentifier());

    std::vector<std::string> log;
    NSLogSetCapture([&](const std::string& line) { log.push_back(line); });
    calendar.editReminderDidFinishReminder(made);
    EXPECT_TRUE(log.empty());
    made->priority = 10; // out of range: the store refuses it
    calendar.editReminderDidFinishReminder(made);
    NSLogSetCapture(nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"save error"});
}

} // namespace
