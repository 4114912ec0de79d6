// The start-date picker: the wheel at the given date or now, the Save button of the modal use,
// and the report at every disappearance.
#include <gtest/gtest.h>
#include "Classes/events/KW_SelectDateViewController.h"
#include "Classes/events/SelectDateViewController.h"
#include "foundation/NSLocale.h"
#include "uikit/UIColor.h"
#include "app/Classes/LaunchFixture.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"

namespace {

// Drives two date pickers through the simulated UI and checks what they hand back by two routes: a
// delegate told when the screen goes away, and the app delegate's from and to dates written as the
// wheel turns. The modal picker goes through present(), which configures it fully before showing
// it, while the KW_ picker is pushed on a navigation stack or only has its view loaded. Recording
// delegates append each report to a vector, so the tests can check how often and when a report
// came as well as its date. Tests that depend on the current time pin the platform clock first.
struct RecordingDelegate : SelectDateViewControllerDelegate {
    std::vector<NSDate> reports;
    void selectDateDidFinishSelectedDate(SelectDateViewController&, NSDate date) override { reports.push_back(date); }
};

class SelectDateViewControllerTest : public LaunchFixture {
protected:
    // Sets the date, the modal flag and the delegate before presentation, so they are in place
    // when the view loads. The picker is wrapped in a navigation controller because the Save
    // button sits in a navigation bar. The delegate is taken by value and moved on, so no extra
    // strong reference outlives the call, which the lifetime test relies on.
    Ref<SelectDateViewController> present(std::optional<NSDate> current, bool modal,
                                          Ref<SelectDateViewControllerDelegate> delegate) {
        auto picker = std::make_shared<SelectDateViewController>();
        picker->initWithNibNameBundle("SelectDateViewController", nullptr);
        picker->setCurrentDate(current);
        picker->setUsedAsModalView(modal);
        picker->setTheDelegate(std::move(delegate));
        UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(
            UINavigationController::withRootViewController(picker), false);
        // Lets the presentation settle, so that callers can look at the wheel and tap bar buttons
        // straight away.
        UIAutomation::waitUntilIdle(5);
        return picker;
    }
};

TEST_F(SelectDateViewControllerTest, SaveReportsTheWheelsDateAtEveryDisappearance) {
    launch();
    closeWelcome();
    const NSDate now = NSDate::dateWithTimeIntervalSince1970(1772712000);
    // With the clock pinned, a picker opened without a date must show exactly this instant, so the
    // comparisons below need no tolerance.
    PlatformClock::pin(now);
    auto delegate = std::make_shared<RecordingDelegate>();
    Ref<SelectDateViewController> picker = present(std::nullopt, true, delegate);
    EXPECT_EQ(picker->title(), "Date");
    ASSERT_NE(picker->datePicker, nullptr);
    EXPECT_EQ(picker->datePicker->date().timeIntervalSinceReferenceDate(), now.timeIntervalSinceReferenceDate());
    ASSERT_NE(picker->navigationItem()->rightBarButtonItem(), nullptr);
    ASSERT_TRUE(UIAutomation::tapBarButton("Save"));
    UIAutomation::waitUntilIdle(5);
    // Save carries no date of its own here: it closes the picker, and the disappearance produces
    // one report, not one for the tap and another for the closing.
    ASSERT_EQ(delegate->reports.size(), 1u);
    EXPECT_EQ(delegate->reports[0].timeIntervalSinceReferenceDate(), now.timeIntervalSinceReferenceDate());

    // Opened at a date, turned and saved: the turned date; nothing is reported while it turns.
    const NSDate start = now.dateByAddingTimeInterval(-86400 * 40);
    // The start lies 40 days before the pinned clock, so a picker that ignored its given date and
    // fell back to now would be noticed. The same delegate is used again, so its count goes on
    // from 1.
    picker = present(start, true, delegate);
    EXPECT_EQ(picker->datePicker->date().timeIntervalSinceReferenceDate(), start.timeIntervalSinceReferenceDate());
    ASSERT_TRUE(UIAutomation::setDate(start.dateByAddingTimeInterval(86400)));
    // Still the one report from the first picker: turning the wheel alone must not reach the
    // delegate. The second comes only after Save and holds the turned date, 39 days before now.
    EXPECT_EQ(delegate->reports.size(), 1u);
    ASSERT_TRUE(UIAutomation::tapBarButton("Save"));
    UIAutomation::waitUntilIdle(5);
    ASSERT_EQ(delegate->reports.size(), 2u);
    EXPECT_EQ(delegate->reports[1].timeIntervalSinceReferenceDate(),
              start.dateByAddingTimeInterval(86400).timeIntervalSinceReferenceDate());
    PlatformClock::unpin();
}

// Covers both absences at once: a false modal flag leaves the right bar button unset, and a null
// delegate must be tolerated when the picker disappears. With no button to tap, the test dismisses
// the picker itself.
TEST_F(SelectDateViewControllerTest, WithoutTheModalFlagThereIsNoSaveButtonAndWithoutADelegateNoReport) {
    launch();
    closeWelcome();
    Ref<SelectDateViewController> picker = present(std::nullopt, false, nullptr);
    EXPECT_EQ(picker->navigationItem()->rightBarButtonItem(), nullptr);
    picker->dismissModalViewControllerAnimated(false); // nothing to report to: no failure
    UIAutomation::waitUntilIdle(5);
    // Shows that the dismissal ran to its end, so the disappearance with no delegate has really
    // been exercised.
    EXPECT_EQ(UIWindow::keyWindow()->rootViewController()->presentedViewController(), nullptr);
}

// The field name decides where a turn of the wheel is written: "From" and "To" each reach their
// own date in the app delegate, while no name or another name such as "Start" writes neither.
TEST_F(SelectDateViewControllerTest, TheWheelWritesTheEventsListDateThatItsFieldNames) {
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    const NSDate start = NSDate::dateWithTimeIntervalSince1970(1772712000);
    Ref<SelectDateViewController> picker = present(start, true, nullptr);
    EXPECT_EQ(picker->datePicker->locale, NSLocale::currentLocale());
    EXPECT_EQ(picker->view()->backgroundColor, UIColor::lightGrayColor());
    struct Case { std::optional<std::string> field; bool from, to; };
    const Case cases[] = {{std::nullopt, false, false}, {"Start", false, false}, {"From", true, false}, {"To", false, true}};
    NSDate turned = start;
    for (const Case& c : cases) {
        // Both dates are emptied before each case, so a value left by the case before cannot pass
        // for a new write.
        app.fromDateForEvent.reset();
        app.toDateForEvent.reset();
        // The field is changed while the picker is already on screen, so the name has to be looked
        // up at each turn and not just once when the view loads.
        picker->setCurrentField(c.field);
        // Moves on one more day per case, from start plus 1 to start plus 4, so each case really
        // changes the wheel and has a date of its own to compare.
        turned = turned.dateByAddingTimeInterval(86400);
        ASSERT_TRUE(UIAutomation::setDate(turned));
        EXPECT_EQ(app.fromDateForEvent == turned, c.from) << c.field.value_or("none");
        EXPECT_EQ(app.toDateForEvent == turned, c.to) << c.field.value_or("none");
        // The two comparisons above would also be false if a wrong date had been written. This one
        // catches that: for "Start", both optionals must be empty, not merely different from the
        // turned date.
        EXPECT_EQ(app.fromDateForEvent.has_value() || app.toDateForEvent.has_value(), c.from || c.to);
    }
}

// The opener usually owns the picker, so a strong reference back would keep both alive. The test
// gives up its own reference while the picker is still showing and expects the delegate to be gone
// at once.
TEST_F(SelectDateViewControllerTest, ThePickerDoesNotKeepItsOpenerAlive) {
    launch();
    closeWelcome();
    auto delegate = std::make_shared<RecordingDelegate>();
    Ref<SelectDateViewController> picker = present(std::nullopt, true, delegate);
    // Watches the delegate without owning it. After the reset below, only a strong reference held
    // by the picker could keep it from expiring.
    WeakRef<RecordingDelegate> watch = delegate;
    delegate.reset();
    EXPECT_TRUE(watch.expired());
    ASSERT_TRUE(UIAutomation::tapBarButton("Save")); // reports to nobody, without failure
    UIAutomation::waitUntilIdle(5);
}

// A recorder of its own is needed because this picker's delegate interface passes a different
// controller type to the callback.
struct KWRecordingDelegate : KW_SelectDateViewControllerDelegate {
    std::vector<NSDate> reports;
    void selectDateDidFinishSelectedDate(KW_SelectDateViewController&, NSDate date) override { reports.push_back(date); }
};

// Follows the pushed picker through two configurations. The first writes the app's from date
// during turning and has no delegate; the second starts at a given date and reports it once when
// popped.
TEST_F(SelectDateViewControllerTest, PushedWheelWritesWhileTurningAndReportsWhenLeft) {
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    const NSDate now = NSDate::dateWithTimeIntervalSince1970(1772712000);
    PlatformClock::pin(now);
    // An empty root controller gives the pickers something to be pushed onto and popped back to,
    // since a navigation controller does not pop its root.
    auto host = std::make_shared<UIViewController>();
    host->init();
    auto navigation = UINavigationController::withRootViewController(host);
    UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(navigation, false);
    UIAutomation::waitUntilIdle(5);

    // the filter's use: date mode, From, no delegate
    auto filter = std::make_shared<KW_SelectDateViewController>();
    filter->initWithNibNameBundle("KW_SelectDateViewController", nullptr);
    // Mode 1 gives a wheel with the date alone, mode 2 further down adds the time. No current date
    // is set here, so the wheel falls back to the pinned now.
    filter->theMode = 1;
    filter->currentField = "From";
    navigation->pushViewControllerAnimated(filter, false);
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(filter->title(), "Date");
    ASSERT_NE(filter->datePicker, nullptr);
    EXPECT_EQ(filter->datePicker->datePickerMode, UIDatePickerModeDate);
    EXPECT_EQ(filter->datePicker->date(), now);
    EXPECT_EQ(filter->navigationItem()->rightBarButtonItem(), nullptr);
    const NSDate turned = now.dateByAddingTimeInterval(86400 * 3);
    ASSERT_TRUE(UIAutomation::setDate(turned));
    // Compared with what the wheel holds after the turn, so the check is that the app's date
    // follows the wheel. It is made before the pop, which shows that the write does not wait for
    // the picker to be left.
    EXPECT_EQ(app.fromDateForEvent, filter->datePicker->date());
    navigation->popViewControllerAnimated(false);
    UIAutomation::waitUntilIdle(5);

    // the copy-and-move use: date and time, a delegate told on the way back
    auto delegate = std::make_shared<KWRecordingDelegate>();
    auto target = std::make_shared<KW_SelectDateViewController>();
    target->initWithNibNameBundle("KW_SelectDateViewController", nullptr);
    target->theMode = 2;
    // Three days after the pinned now, so the given date and the fallback cannot be confused.
    target->currentDate = turned;
    target->theDelegate = delegate;
    navigation->pushViewControllerAnimated(target, false);
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(target->datePicker->datePickerMode, UIDatePickerModeDateAndTime);
    EXPECT_EQ(target->datePicker->date(), turned);
    // Appearing must not report. The single entry expected after the pop therefore comes from
    // leaving the screen, and the vector comparison also rules out a second report.
    EXPECT_TRUE(delegate->reports.empty());
    navigation->popViewControllerAnimated(false);
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(delegate->reports, std::vector<NSDate>{turned});
    PlatformClock::unpin();
}

} // namespace

namespace {

// Both pickers load their "-iPad" interface on a tablet: the wheel at its own width, centred,
// still connected; on a phone it spans the screen.
TEST_F(SelectDateViewControllerTest, OnATabletBothPickersLoadTheirTabletInterface) {
    // keyed says whether the "-iPad" interface is expected for the idiom.
    struct Case { DeviceIdiom idiom; bool keyed; };
    for (const Case c : {Case{DeviceIdiom::Phone, false}, Case{DeviceIdiom::Tablet, true}}) {
        SCOPED_TRACE(c.keyed ? "tablet" : "phone");
        // Each pass launches the app anew, so it gets its own folder and carries nothing over from
        // the phone pass to the tablet pass. The access status and the idiom are set before the
        // launch so that they hold from its start.
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        Device::current().setIdiom(c.idiom);
        QuillbookAppDelegate& app = launch();
        closeWelcome();
        for (const std::string name : {"SelectDateViewController", "KW_SelectDateViewController"})
            EXPECT_EQ(UIInterfaceBuilderRegistry::resolvedName(name), c.keyed ? name + "-iPad" : name);

        Ref<SelectDateViewController> modal = present(std::nullopt, true, nullptr);
        // This picker is never presented: asking for its view in the loop below is enough to load
        // the interface and connect the wheel.
        auto kw = std::make_shared<KW_SelectDateViewController>();
        kw->initWithNibNameBundle("KW_SelectDateViewController", nullptr);
        kw->currentField = "To";
        // The casts give the braced list one element type. Comparing the pointer with modal then
        // tells which concrete picker to take the wheel from.
        for (UIViewController* picker : {(UIViewController*)modal.get(), (UIViewController*)kw.get()}) {
            UIView& view = *picker->view();
            const Ref<UIDatePicker>& wheel =
                picker == modal.get() ? modal->datePicker : kw->datePicker;
            ASSERT_NE(wheel, nullptr);
            EXPECT_EQ(wheel->superview(), &view);
            const CGRect frame = wheel->frame();
            if (c.keyed) {
                EXPECT_EQ(frame.size.width, 320);
                // Centred means equal margins: a view 768 points wide would put the 320-point
                // wheel at 224. The width is read from the view, so no screen size is assumed.
                EXPECT_EQ(frame.origin.x, (view.bounds().size.width - 320) / 2);
            } else {
                EXPECT_EQ(frame.size.width, view.bounds().size.width);
            }
        }
        // the wheels are connected: turning them writes the fields they name
        modal->setCurrentField("From");
        const NSDate date = NSDate::dateWithTimeIntervalSince1970(1772712000);
        ASSERT_TRUE(UIAutomation::setDate(date));
        EXPECT_EQ(app.fromDateForEvent, date);
        // The KW_ wheel is not on screen, so it is turned by hand. Setting a date in code does not
        // send the value-changed event in UIKit, hence the explicit send that runs the connected
        // action.
        kw->datePicker->setDate(date.dateByAddingTimeInterval(86400));
        kw->datePicker->sendActionsForControlEvents(UIControlEventValueChanged);
        EXPECT_EQ(app.toDateForEvent, date.dateByAddingTimeInterval(86400));
        // Closes the modal picker before the next pass launches the app again.
        modal->dismissModalViewControllerAnimated(false);
        UIAutomation::waitUntilIdle(5);
    }
}

} // namespace
