// The start-date picker: the wheel at the given date or now, the Save button of the modal use,
// and the report at every disappearance.
#include <gtest/gtest.h>
#include "Classes/events/SelectDateViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"

namespace {

struct RecordingDelegate : SelectDateViewControllerDelegate {
    std::vector<NSDate> reports;
    void selectDateDidFinishSelectedDate(SelectDateViewController&, NSDate date) override { reports.push_back(date); }
};

class SelectDateViewControllerTest : public LaunchFixture {
protected:
    Ref<SelectDateViewController> present(std::optional<NSDate> current, bool modal,
                                          Ref<SelectDateViewControllerDelegate> delegate) {
        auto picker = std::make_shared<SelectDateViewController>();
        picker->initWithNibNameBundle("SelectDateViewController", nullptr);
        picker->setCurrentDate(current);
        picker->setUsedAsModalView(modal);
        picker->setTheDelegate(std::move(delegate));
        UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(
            UINavigationController::withRootViewController(picker), false);
        UIAutomation::waitUntilIdle(5);
        return picker;
    }
};

TEST_F(SelectDateViewControllerTest, SaveReportsTheWheelsDateAtEveryDisappearance) {
    launch();
    closeWelcome();
    const NSDate now = NSDate::dateWithTimeIntervalSince1970(1772712000);
    PlatformClock::pin(now);
    auto delegate = std::make_shared<RecordingDelegate>();
    Ref<SelectDateViewController> picker = present(std::nullopt, true, delegate);
    EXPECT_EQ(picker->title(), "Date");
    ASSERT_NE(picker->datePicker, nullptr);
    EXPECT_EQ(picker->datePicker->date().timeIntervalSinceReferenceDate(), now.timeIntervalSinceReferenceDate());
    ASSERT_NE(picker->navigationItem()->rightBarButtonItem(), nullptr);
    ASSERT_TRUE(UIAutomation::tapBarButton("Save"));
    UIAutomation::waitUntilIdle(5);
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(delegate->reports[0].timeIntervalSinceReferenceDate(), now.timeIntervalSinceReferenceDate());

    // Opened at a date, turned and saved: the turned date; nothing is reported while it turns.
    const NSDate start = now.dateByAddingTimeInterval(-86400 * 40);
    picker = present(start, true, delegate);
    EXPECT_EQ(picker->datePicker->date().timeIntervalSinceReferenceDate(), start.timeIntervalSinceReferenceDate());
    ASSERT_TRUE(UIAutomation::setDate(start.dateByAddingTimeInterval(86400)));
    EXPECT_EQ(delegate->reports.size(), 1u);
    ASSERT_TRUE(UIAutomation::tapBarButton("Save"));
    UIAutomation::waitUntilIdle(5);
    ASSERT_EQ(delegate->reports.size(), 2u);
    EXPECT_EQ(delegate->reports[1].timeIntervalSinceReferenceDate(),
              start.dateByAddingTimeInterval(86400).timeIntervalSinceReferenceDate());
    PlatformClock::unpin();
}

TEST_F(SelectDateViewControllerTest, WithoutTheModalFlagThereIsNoSaveButtonAndWithoutADelegateNoReport) {
    launch();
    closeWelcome();
    Ref<SelectDateViewController> picker = present(std::nullopt, false, nullptr);
    EXPECT_EQ(picker->navigationItem()->rightBarButtonItem(), nullptr);
    picker->dismissModalViewControllerAnimated(false); // nothing to report to: no failure
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(UIWindow::keyWindow()->rootViewController()->presentedViewController(), nullptr);
}

} // namespace
