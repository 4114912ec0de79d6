// The reminders module's copies of the event viewer and the calendar chooser: the viewer's
// two tools refuse (an event cannot go into the reminder selection), and each Add of the
// chooser makes one reminder list in the reminder store, silently.
#include "ReminderTabsFixture.h"
#include "foundation/NSLog.h"
#include "reminders/BV_MyEKCalendarChooser.h"
#include "reminders/BV_MyEventViewController.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIWindow.h"

namespace {

// Drives the event viewer and the calendar chooser directly, without the script runner, and reads
// the outcome from the controllers, the app delegate's selection, the captured log and a newly
// made event store. The viewer test sets up a selection and a stored event first, then taps both
// tools and checks that no controller was presented and the selection is unchanged. The chooser
// test runs the Add action twice against the delegate's reminder store and then counts the new
// lists from another store object.
class BV_ViewerAndChooserTest : public ReminderTabsTest {};

TEST_F(BV_ViewerAndChooserTest, TheViewersToolsRefuseAndLeaveTheSelection) {
    const Ref<EKCalendar> errands = list("Errands");
    const Ref<EKReminder> milk = reminder(errands, "Milk");
    save();
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    // The selection starts with one reminder, so a tool that cleared it would show up as clearly
    // as one that added the event.
    app.selectedReminders = {milk};
    auto event = EKEvent::eventWithEventStore(store_);
    event->title = "Dentist";
    event->startDate = local(2026, 12, 20, 9);
    event->endDate = local(2026, 12, 20, 10);
    event->calendar = store_->defaultCalendarForNewEvents();
    ASSERT_TRUE(store_->saveEventSpanCommitError(event, EKSpanThisEvent, true));
    auto viewer = std::make_shared<BV_MyEventViewController>();
    viewer->init();
    viewer->event = event;
    auto nav = UINavigationController::withRootViewController(viewer);
    // The viewer sits inside a navigation controller, and a tool could present from either of
    // them, which is why the loop checks both for a presented controller.
    UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(nav, false);
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(viewer->myToolBar->superview(), viewer->view().get());
    std::vector<std::string> log;
    NSLogSetCapture([&](const std::string& line) { log.push_back(line); });
    for (bool alert : {false, true}) {
        SCOPED_TRACE(alert ? "Custom Alert" : "Custom Recurrence");
        ASSERT_TRUE(UIAutomation::tapButton(alert ? "Custom Alert" : "Custom Recurrence")) << UIAutomation::screenText();
        UIAutomation::waitUntilIdle(5);
        EXPECT_EQ(viewer->presentedViewController(), nullptr);
        EXPECT_EQ(nav->presentedViewController(), nullptr);
        EXPECT_EQ(app.selectedReminders, std::vector<Ref<EKReminder>>{milk});
    }
    NSLogSetCapture(nullptr);
    // Two taps give two lines in all, one tool after the other; silence or extra logging from
    // either would change the total.
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(BV_ViewerAndChooserTest, TwoAddsMakeTwoListsInTheReminderStore) {
    QuillbookAppDelegate& app = launch();
    app.eventStoreInDelegate_forReminder = EKEventStore::make();
    std::vector<std::string> log;
    NSLogSetCapture([&](const std::string& line) { log.push_back(line); });
    auto chooser = std::make_shared<BV_MyEKCalendarChooser>();
    chooser->initWithSelectionStyleDisplayStyleEntityTypeEventStore(EKCalendarChooserSelectionStyleSingle,
                                                                    EKCalendarChooserDisplayAllCalendars,
                                                                    EKEntityTypeReminder, app.eventStoreInDelegate_forReminder);
    chooser->view();
    ASSERT_TRUE(chooser->addAction());
    ASSERT_TRUE(chooser->addAction());
    // The capture ends before the store is read below, so the log holds only what building the
    // chooser and the two adds wrote.
    NSLogSetCapture(nullptr);
    EXPECT_TRUE(log.empty()) << "nothing written to the log";
    // A second store object does the counting, so a list that existed only inside the chooser's
    // own store would not be found.
    auto fresh = EKEventStore::make();
    int made = 0;
    for (const auto& c : fresh->calendarsForEntityType(EKEntityTypeReminder))
        if (c->title == "myNewReminderCalendar") {
            ++made;
            EXPECT_EQ(c->source->title, fresh->defaultCalendarForNewReminders()->source->title);
        }
    // Both lists carry the same title, so an Add that reused the first list would leave the count
    // at 1.
    EXPECT_EQ(made, 2);
}

} // namespace
