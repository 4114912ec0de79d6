// The reminders module's copy of the start-date picker: the same screen, reporting to its own
// delegate, which it keeps.
#include <gtest/gtest.h>
#include "app/Classes/LaunchFixture.h"
#include "reminders/BV_SelectDateViewController.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"

namespace {

// Shows the date picker modally, turns its wheel and checks where the date goes. Turning writes
// the chosen date to the app delegate at once, while the picker's own delegate hears of it when
// Save is tapped, which also closes the screen. The recorder keeps each reported date, so a
// missing, early or repeated report shows up.
struct RecordingDelegate : BV_SelectDateViewControllerDelegate {
    std::vector<NSDate> reports;
    void selectDateDidFinishSelectedDate(BV_SelectDateViewController&, NSDate date) override { reports.push_back(date); }
};

class BV_SelectDateViewControllerTest : public LaunchFixture {};

TEST_F(BV_SelectDateViewControllerTest, SaveReportsTheTurnedWheelToTheKeptDelegate) {
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    const NSDate start = NSDate::dateWithTimeIntervalSince1970(1772712000);
    auto picker = std::make_shared<BV_SelectDateViewController>();
    picker->initWithNibNameBundle("BV_SelectDateViewController", nullptr);
    picker->setCurrentDate(start);
    picker->setUsedAsModalView(true);
    picker->setCurrentField("To");
    auto delegate = std::make_shared<RecordingDelegate>();
    picker->setTheDelegate(delegate);
    WeakRef<RecordingDelegate> watch = delegate;
    // This drops the test's only strong reference. If the picker did not hold the delegate, watch
    // would have expired by the check below.
    delegate.reset(); // held by the picker
    UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(
        UINavigationController::withRootViewController(picker), false);
    UIAutomation::waitUntilIdle(5);

    EXPECT_EQ(picker->title(), "Date");
    ASSERT_NE(picker->datePicker, nullptr);
    EXPECT_EQ(picker->datePicker->date(), start);
    ASSERT_NE(picker->navigationItem()->rightBarButtonItem(), nullptr);
    const NSDate turned = start.dateByAddingTimeInterval(86400 * 2);
    ASSERT_TRUE(UIAutomation::setDate(turned));
    // With the current field set to "To", the wheel writes toDateForEvent before Save.
    EXPECT_EQ(app.toDateForEvent, turned);
    ASSERT_FALSE(watch.expired());
    EXPECT_TRUE(watch.lock()->reports.empty());
    ASSERT_TRUE(UIAutomation::tapBarButton("Save"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(UIWindow::keyWindow()->rootViewController()->presentedViewController(), nullptr);
    // Comparing the whole vector also rules out a second report.
    EXPECT_EQ(watch.lock()->reports, std::vector<NSDate>{turned});
}

} // namespace
