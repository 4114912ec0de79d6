// The share sheet's activities, popovers on tablets, and rotating the interface.
#include <fstream>
#include <gtest/gtest.h>
#include "TestApplication.h"
#include "uikit/UIActivityViewController.h"
#include "uikit/UIAutomation.h"
#include "uikit/UIPasteboard.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIScreen.h"
#include <map>

using namespace testapp;

namespace {

// Gives a text that depends on the activity and notes each type it is asked for, so a test can see
// both that the type reaches the provider and when it is asked.
class ReminderText : public UIActivityItemProvider {
public:
    std::vector<std::string> askedFor;
    UIActivityItemValue activityViewControllerItemForActivityType(UIActivityViewController&, const std::string& type) override {
        askedFor.push_back(type);
        return std::string(type == UIActivityTypeMail ? "Buy milk (due today)" : "Buy milk");
    }
};

class ShareTest : public testing::Test {
protected:
    void SetUp() override {
        // Done first, so that files left by an earlier test are not in the outbox, where the tests
        // expect the first file of a kind to carry the number 1.
        Device::useTemporaryFolder();
        resetUIKit();
        tabs->init();
        tabs->setViewControllers(makeTabs({"Reminders"}));
        window = showInWindow(tabs);
    }
    void TearDown() override { resetUIKit(); }
    // Shares two items, a fixed text and the provider, which the tests expect joined by a line
    // break. Every call makes a new sheet, but all of them use the same provider and add to the
    // same list of results.
    Ref<UIActivityViewController> share(std::vector<std::string> excluded = {}) {
        auto sheet = UIActivityViewController::withActivityItems({std::string("Shopping:"), Ref<UIActivityItemSource>(provider)});
        sheet->excludedActivityTypes = std::move(excluded);
        sheet->completionHandler = [this](const std::optional<std::string>& type, bool completed) {
            // A cancelled sheet passes no type, which gives "none cancelled"; a chosen one gives
            // its type followed by " done".
            finished.push_back(type.value_or("none") + (completed ? " done" : " cancelled"));
        };
        return sheet;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        // A file that cannot be opened gives an empty string, so the comparison in the test fails
        // and shows the missing text.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    Ref<UITabBarController> tabs = std::make_shared<UITabBarController>();
    Ref<UIWindow> window;
    std::shared_ptr<ReminderText> provider = std::make_shared<ReminderText>();
    std::vector<std::string> finished;
};

TEST_F(ShareTest, TheDeviceOffersMailMessageAndCopyLessWhatIsExcludedOrUnavailable) {
    auto titles = [](const UIActivityViewController& s) {
        std::vector<std::string> out;
        for (auto& [t, type] : s.offeredActivities()) out.push_back(t);
        return out;
    };
    EXPECT_EQ(titles(*share()), (std::vector<std::string>{"Mail", "Message", "Copy"}));
    // Weibo is not among the activities offered above, so excluding it must change nothing; only
    // Copy drops out.
    EXPECT_EQ(titles(*share({UIActivityTypePostToWeibo, UIActivityTypeCopyToPasteboard})),
              (std::vector<std::string>{"Mail", "Message"}));
    // Without a mail account and text sending only Copy is left, since it needs neither. The sheet
    // is made after the change, so it meets the new settings.
    Device::current().setHasMailAccount(false);
    Device::current().setCanSendText(false);
    EXPECT_EQ(titles(*share()), (std::vector<std::string>{"Copy"}));
}

TEST_F(ShareTest, MailLeavesTheTextInTheOutboxAndCopyOnThePasteboard) {
    auto sheet = share();
    tabs->presentViewControllerAnimatedCompletion(sheet, true);
    EXPECT_NE(UIAutomation::screenText().find("Share: [Mail] [Message] [Copy] [Cancel]"), std::string::npos);
    EXPECT_NE(UIAutomation::screenText().find("Navigation: Reminders"), std::string::npos)
        << "the screen below the share sheet stays in sight";
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Mail"));
    // The provider gives its longer text for mail alone. The copy below has plain "Buy milk",
    // which shows that it was asked again for the new type.
    EXPECT_EQ(read(Device::current().outboxDirectory() + "/shared-mail-1.txt"), "Shopping:\nBuy milk (due today)");
    EXPECT_EQ(tabs->presentedViewController(), nullptr) << "the sheet goes away";

    auto again = share();
    tabs->presentViewControllerAnimatedCompletion(again, true);
    // Picks the choice as a button here and as an alert choice elsewhere; both ways have to reach
    // the sheet.
    ASSERT_TRUE(UIAutomation::tapButton("Copy"));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), std::optional<std::string>("Shopping:\nBuy milk"));

    auto third = share();
    tabs->presentViewControllerAnimatedCompletion(third, true);
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Cancel"));
    EXPECT_FALSE(UIAutomation::chooseAlertButton("Mail")) << "nothing is shared once the sheet is gone";
    EXPECT_EQ(finished, (std::vector<std::string>{std::string(UIActivityTypeMail) + " done",
                                                  std::string(UIActivityTypeCopyToPasteboard) + " done", "none cancelled"}));
    // Three sheets were opened but only two types asked for: the provider is consulted once a
    // choice is made, and cancelling asks it nothing.
    EXPECT_EQ(provider->askedFor, (std::vector<std::string>{UIActivityTypeMail, UIActivityTypeCopyToPasteboard}));
}

// The sheet is drawn with its choices where it rises, and a finger on a drawn choice picks it,
// so a person at the window sees and uses it as the script does.
TEST_F(ShareTest, TheSheetShowsItsChoicesAndATouchOnOnePicksIt) {
    auto sheet = share();
    tabs->presentViewControllerAnimatedCompletion(sheet, true);
    // A null view means window coordinates, the same ones the recording of the whole window uses,
    // so the two can be compared.
    const CGRect area = sheet->view()->convertRectToView(sheet->view()->bounds(), nullptr);
    auto rec = CGContext::createRecording(UIScreen::mainScreen().bounds().size);
    UIRenderer::renderView(rec.get(), *window);
    std::map<std::string, CGRect> drawn;
    for (auto& r : rec->records())
        if (r.kind == CGDrawingRecord::Kind::Text && CGRectContainsRect(area, r.rect)) drawn[r.text] = r.rect;
    for (const char* choice : {"Mail", "Message", "Copy", "Cancel"}) EXPECT_TRUE(drawn.count(choice)) << choice;
    EXPECT_EQ(UIAutomation::screenText().find("[Message]\n"), std::string::npos) << "the choices read once, on the Share line";

    // Stops here if the choice was not drawn. Indexing the map would otherwise add an empty
    // rectangle, and the touch would land at (0, 0).
    ASSERT_TRUE(drawn.count("Message"));
    const CGPoint at = CGPointMake(CGRectGetMidX(drawn["Message"]), CGRectGetMidY(drawn["Message"]));
    // The hit test goes through the window as a real touch would, so the test also fails if
    // another view covers the choice. The cast gives null when the view found is not a control.
    auto* control = dynamic_cast<UIControl*>(window->hitTestWithEvent(at));
    ASSERT_NE(control, nullptr);
    // The control expects the point in its own coordinates, so it is converted back from the
    // window's.
    EXPECT_TRUE(control->tapAtPoint(control->convertPointFromView(at, nullptr)));
    EXPECT_EQ(finished, (std::vector<std::string>{std::string(UIActivityTypeMessage) + " done"}));
    EXPECT_EQ(read(Device::current().outboxDirectory() + "/shared-message-1.txt"), "Shopping:\nBuy milk");
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
}

TEST_F(ShareTest, PopoversShowOnlyOnTablets) {
    auto content = makeList("Share", {"Mail"});
    auto popover = UIPopoverController::withContentViewController(content);
    popover->presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(nullptr, UIPopoverArrowDirectionAny, false);
    EXPECT_FALSE(popover->isPopoverVisible()) << "a phone has no popovers";
    // The same popover object is used again, so what counts is the idiom at the moment of
    // presenting.
    Device::current().setIdiom(DeviceIdiom::Tablet);
    // Throws away what the screens have logged so far, so that the next sequence holds only what
    // presenting on the tablet causes.
    takeLog();
    popover->presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(nullptr, UIPopoverArrowDirectionAny, false);
    EXPECT_TRUE(popover->isPopoverVisible());
    // viewDidLoad is in this list, so the refused attempt on the phone had not loaded the
    // content's view.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Share.viewDidLoad", "Share.willAppear", "Share.didAppear"}));
    EXPECT_NE(UIAutomation::screenText().find("0.0 Mail"), std::string::npos);
    // The result reads as true or false and also carries a message that says why the tap was
    // refused.
    auto blocked = UIAutomation::tapTab("Reminders");
    EXPECT_FALSE(blocked) << "the tab bar is outside the popover";
    EXPECT_NE(blocked.message.find("A popover is open"), std::string::npos) << blocked.message;
    struct Keep : UIPopoverControllerDelegate {
        bool keep = true;
        int dismissed = 0;
        // The delegate is asked only about taps outside the popover. While keep is true it answers
        // no, and the popover has to stay.
        bool popoverControllerShouldDismissPopover(UIPopoverController&) override { return !keep; }
        void popoverControllerDidDismissPopover(UIPopoverController&) override { ++dismissed; }
    } d;
    popover->delegate = &d;
    EXPECT_FALSE(UIAutomation::tapOutsidePopover());
    d.keep = false;
    EXPECT_TRUE(UIAutomation::tapOutsidePopover());
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(d.dismissed, 1);
    popover->presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(nullptr, UIPopoverArrowDirectionAny, false);
    popover->dismissPopoverAnimated(false);
    // The count stays at the 1 that came from the outside tap, although the popover was shown and
    // dismissed once more.
    EXPECT_EQ(d.dismissed, 1) << "dismissing from code tells the delegate nothing";
}

// A list screen that can refuse landscape and notes the rotation calls it gets. Portrait is
// allowed whatever the flag says, so turning back is not refused here.
class Turning : public ListScreen {
public:
    using ListScreen::ListScreen;
    bool allowLandscape = true;
    std::vector<std::string> calls;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
        return o == UIInterfaceOrientationPortrait || (allowLandscape && UIInterfaceOrientationIsLandscape(o));
    }
    void willRotateToInterfaceOrientationDuration(UIInterfaceOrientation, double) override { calls.push_back("willRotate"); }
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation) override { calls.push_back("didRotate"); }
};

TEST(Rotation, ATabletTurnsWhenTheScreensAllowAndTheRootViewGetsTheTurnedSize) {
    struct Case {
        const char* version;
        DeviceIdiom idiom;
        bool screenAllows;
        bool turns;
    };
    // The second and third rows differ only in version: the same refusal by the screen stops the
    // turn on 5.1 and is passed over on 6.0. In the last row the screen allows landscape and the
    // delegate's mask still prevents it.
    const std::vector<Case> cases = {
        {"5.1", DeviceIdiom::Tablet, true, true},
        {"5.1", DeviceIdiom::Tablet, false, false},
        {"6.0", DeviceIdiom::Tablet, false, true},  // version 6 asks supportedInterfaceOrientations instead
        {"6.0", DeviceIdiom::Phone, true, false},   // the delegate below allows portrait only on phones
    };
    struct PortraitOnPhones : UIApplicationDelegate {
        // Looks at the idiom when it is called, so one delegate class serves both the tablet and
        // the phone rows.
        unsigned applicationSupportedInterfaceOrientationsForWindow(UIApplication&, UIWindow*) override {
            return UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad ? UIInterfaceOrientationMaskAll
                                                                        : UIInterfaceOrientationMaskPortrait;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.idiom == DeviceIdiom::Tablet ? " tablet" : " phone"));
        Device::useTemporaryFolder();
        resetUIKit();
        Device::current().setSystemVersion(c.version);
        Device::current().setIdiom(c.idiom);
        UIApplication::sharedApplication().setDelegate(std::make_shared<PortraitOnPhones>());
        auto screen = std::make_shared<Turning>("T");
        screen->initWithStyle(UITableViewStylePlain);
        screen->allowLandscape = c.screenAllows;
        auto tabs = std::make_shared<UITabBarController>();
        tabs->init();
        tabs->setViewControllers({UINavigationController::withRootViewController(screen)});
        auto window = showInWindow(tabs);
        // Taken before the turn, as the frame that must be unchanged where turning is refused.
        CGRect portrait = tabs->viewIfLoaded()->frame();
        UIDevice::currentDevice().setOrientation(UIDeviceOrientationLandscapeLeft);
        // UIKit names the two opposite ways: a device turned to landscape left shows an interface
        // in landscape right.
        EXPECT_EQ(UIApplication::sharedApplication().statusBarOrientation() == UIInterfaceOrientationLandscapeRight, c.turns);
        CGRect now = tabs->viewIfLoaded()->frame();
        if (c.turns) {
            // The screen's bounds keep their portrait shape after the turn, so the root view's new
            // width is their height: with bounds of 768 x 1024 it becomes 1024.
            EXPECT_EQ(now.size.width, UIScreen::mainScreen().bounds().size.height);
            EXPECT_EQ(screen->view()->frame().size.width, now.size.width) << "autoresizing reaches the screen";
            // Each call must come exactly once and in this order, although the screen sits two
            // containers deep.
            EXPECT_EQ(screen->calls, (std::vector<std::string>{"willRotate", "didRotate"}));
            EXPECT_EQ(screen->interfaceOrientation(), UIInterfaceOrientationLandscapeRight);
        } else {
            EXPECT_EQ(now, portrait);
            EXPECT_TRUE(screen->calls.empty());
        }
        // Turned back before the next case, so that it starts from portrait and its landscape
        // setting is a real change again.
        UIDevice::currentDevice().setOrientation(UIDeviceOrientationPortrait);
        resetUIKit();
    }
}

} // namespace
