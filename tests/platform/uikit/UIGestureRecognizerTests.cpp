// Gesture recognizers: which state changes reach the targets, how a pinch runs through its
// states with its scales, and where the touch path delivers taps and pinches.
#include <gtest/gtest.h>
#include "TestApplication.h"
#include "uikit/UIAutomation.h"
#include "uikit/UIPinchGestureRecognizer.h"
#include "uikit/UITapGestureRecognizer.h"

using namespace testapp;

namespace {

// Notes the state (and the scale, for a pinch) at each action.
struct Seen {
    // Grows by one entry per action, in the order the actions arrive.
    std::vector<UIGestureRecognizerState> states;
    std::vector<CGFloat> scales;
    // The returned closure holds the address of this object, so a Seen must stay where it is for
    // as long as the recognizer can still send actions. The tests declare it before the
    // recognizer.
    UIGestureRecognizerAction action() {
        return [this](UIGestureRecognizer* r) {
            states.push_back(r->state());
            // Other recognizers have no scale and leave this list empty. For a pinch both lists
            // grow together, so the same index means the same action.
            if (auto p = dynamic_cast<UIPinchGestureRecognizer*>(r)) scales.push_back(p->scale());
        };
    }
};

using S = UIGestureRecognizerState;

TEST(GestureRecognizerStates, OnlyTheStatesOfAGestureSendTheActions) {
    struct Case {
        const char* name;
        std::vector<S> set;
        // What the target should hear, which can be less than what was set: possible and failed
        // are not passed on.
        std::vector<S> sent;
    };
    const Case cases[] = {
        {"continuous gesture", {UIGestureRecognizerStateBegan, UIGestureRecognizerStateChanged, UIGestureRecognizerStateChanged,
                                UIGestureRecognizerStateEnded},
         {UIGestureRecognizerStateBegan, UIGestureRecognizerStateChanged, UIGestureRecognizerStateChanged,
          UIGestureRecognizerStateEnded}},
        {"cancelled", {UIGestureRecognizerStateBegan, UIGestureRecognizerStateCancelled},
         {UIGestureRecognizerStateBegan, UIGestureRecognizerStateCancelled}},
        {"failed", {UIGestureRecognizerStatePossible, UIGestureRecognizerStateFailed}, {}},
        {"discrete gesture", {UIGestureRecognizerStateRecognized}, {UIGestureRecognizerStateEnded}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        auto r = std::make_shared<UIGestureRecognizer>();
        r->initWithTargetAction(&seen, seen.action());
        // The states are set by hand, with no view or touch involved, so just the rule for sending
        // is tested.
        for (S s : c.set) r->setState(s);
        EXPECT_EQ(seen.states, c.sent);
        // The state is kept even when nobody was told, as after a failure. Recognized and ended
        // are the same value on the platform, so the discrete case passes both checks.
        EXPECT_EQ(r->state(), c.set.back());
    }
}

TEST(GestureRecognizerStates, TurningOffCancelsTheGestureAndStopsFurtherActions) {
    Seen seen, other;
    auto r = std::make_shared<UIPinchGestureRecognizer>();
    r->initWithTargetAction(&seen, seen.action());
    // Two targets on one recognizer, told apart by address, so that one can be removed later while
    // the other goes on listening.
    r->addTargetAction(&other, other.action());
    r->setState(UIGestureRecognizerStateBegan);
    // A gesture is under way, so turning the recognizer off first sends cancelled to both targets
    // and then puts the state back to possible.
    r->setEnabled(false);
    EXPECT_EQ(r->state(), UIGestureRecognizerStatePossible);
    // Sent while the recognizer is off, so it must not show up in either list.
    r->setState(UIGestureRecognizerStateChanged);
    // Removal goes by the target's address. From here on, the second list stays at began and
    // cancelled, while the first still receives the new began.
    r->removeTargetAction(&other);
    r->setEnabled(true);
    r->setState(UIGestureRecognizerStateBegan);
    EXPECT_EQ(seen.states, (std::vector<S>{UIGestureRecognizerStateBegan, UIGestureRecognizerStateCancelled,
                                          UIGestureRecognizerStateBegan}));
    EXPECT_EQ(other.states, (std::vector<S>{UIGestureRecognizerStateBegan, UIGestureRecognizerStateCancelled}));
}

TEST(PinchGestureRecognizer, APinchRunsBeganChangedEndedWithItsScales) {
    struct Case {
        std::vector<CGFloat> scales;
        bool cancelled;
        // One more state than there are scales: the first scale begins the pinch, each later one
        // changes it, and the end adds its own. 1.2, 1.5, 0.4 gives began, changed, changed,
        // ended.
        std::vector<S> states;
    };
    const Case cases[] = {
        {{2}, false, {UIGestureRecognizerStateBegan, UIGestureRecognizerStateEnded}},
        {{1.2, 1.5, 0.4}, false, {UIGestureRecognizerStateBegan, UIGestureRecognizerStateChanged,
                                  UIGestureRecognizerStateChanged, UIGestureRecognizerStateEnded}},
        {{1.1, 1.3}, true, {UIGestureRecognizerStateBegan, UIGestureRecognizerStateChanged,
                            UIGestureRecognizerStateCancelled}},
    };
    for (const auto& c : cases) {
        Seen seen;
        auto pinch = std::make_shared<UIPinchGestureRecognizer>();
        pinch->initWithTargetAction(nullptr, seen.action());
        // A cancelled pinch also returns true, since the recognizer did run it.
        EXPECT_TRUE(pinch->performPinch(CGPointMake(5, 5), nullptr, c.scales, c.cancelled));
        EXPECT_EQ(seen.states, c.states);
        std::vector<CGFloat> expected = c.scales;
        expected.push_back(c.scales.back()); // the end keeps the last scale
        EXPECT_EQ(seen.scales, expected);
    }
    // A new pinch starts again from 1; spreading fingers have a positive velocity.
    auto pinch = std::make_shared<UIPinchGestureRecognizer>();
    // performPinch runs the whole gesture before it returns, so the velocity at the start has to
    // be caught inside the action.
    CGFloat velocityAtBegin = 0;
    // The pinch is captured by reference. A copy of the shared pointer, kept in the pinch's own
    // action, would make the recognizer own itself and never be freed.
    pinch->initWithTargetAction(nullptr, [&](UIGestureRecognizer* r) {
        if (r->state() == UIGestureRecognizerStateBegan) velocityAtBegin = pinch->velocity();
    });
    pinch->performPinch(CGPointZero, nullptr, {3});
    pinch->reset();
    EXPECT_EQ(pinch->scale(), 1);
    EXPECT_GT(velocityAtBegin, 0);
    // Without a scale there is nothing to begin with, so the pinch is refused.
    EXPECT_FALSE(pinch->performPinch(CGPointZero, nullptr, {}));
}

TEST(GestureRecognizerLocation, TheLocationIsConvertedBetweenViews) {
    auto outer = std::make_shared<UIView>(CGRectMake(100, 200, 300, 300));
    auto inner = std::make_shared<UIView>(CGRectMake(10, 20, 50, 50));
    outer->addSubview(inner);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    inner->addGestureRecognizer(tap);
    EXPECT_EQ(tap->view(), inner.get());
    EXPECT_EQ(tap->locationInView(inner.get()), CGPointZero); // no touch yet: the view's origin
    // Stored once and then read in three systems: 5,5 in the inner view is 15,25 in the outer one,
    // which adds 10,20, and 115,225 outside both, which adds 100,200. A null view asks for the
    // outermost coordinates.
    tap->setLocationInView(CGPointMake(5, 5), inner.get());
    EXPECT_EQ(tap->locationInView(outer.get()), CGPointMake(15, 25));
    EXPECT_EQ(tap->locationInView(nullptr), CGPointMake(115, 225));
    // Moving the recognizer to another view takes it from the first.
    outer->addGestureRecognizer(tap);
    EXPECT_TRUE(inner->gestureRecognizers().empty());
    EXPECT_EQ(tap->view(), outer.get());
    // The test's own reference keeps the recognizer alive after the view lets go of it, so its
    // view can still be asked for and must be null.
    outer->removeGestureRecognizer(tap.get());
    EXPECT_EQ(tap->view(), nullptr);
}

// A screen with a panel that listens for taps and pinches, holding a label and a button.
class PanelScreen : public UIViewController {
public:
    Ref<UIView> panel;
    Ref<UILabel> label;
    Ref<UIButton> button;
    Ref<UITapGestureRecognizer> tap;
    Ref<UIPinchGestureRecognizer> pinch;
    // One shared log for the button, the tap and the pinch, so a test sees both who was called and
    // in which order.
    std::vector<std::string> calls;
    void viewDidLoad() override {
        panel = std::make_shared<UIView>(CGRectMake(20, 100, 200, 100));
        // The label starts at the panel's origin, so a point has the same coordinates in both. Its
        // centre is 60,20, the place the tap test expects.
        label = std::make_shared<UILabel>(CGRectMake(0, 0, 120, 40));
        label->setText("Panel title");
        button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setFrame(CGRectMake(130, 0, 60, 40));
        button->setTitleForState("Go", UIControlStateNormal);
        button->addTargetActionForControlEvents(this, [this](UIControl*) { calls.push_back("button"); },
                                                UIControlEventTouchUpInside);
        panel->addSubview(label);
        panel->addSubview(button);
        tap = std::make_shared<UITapGestureRecognizer>();
        tap->initWithTargetAction(this, [this](UIGestureRecognizer* r) {
            // Read in the panel's coordinates, so the logged numbers do not depend on where the
            // panel lies on the screen.
            CGPoint p = r->locationInView(panel.get());
            calls.push_back("tap " + std::to_string((int)p.x) + "," + std::to_string((int)p.y));
        });
        panel->addGestureRecognizer(tap);
        pinch = std::make_shared<UIPinchGestureRecognizer>();
        pinch->initWithTargetAction(this, [this](UIGestureRecognizer* r) {
            // The cast needs no check because this action is attached to the pinch recognizer
            // alone.
            auto* p = static_cast<UIPinchGestureRecognizer*>(r);
            CGPoint at = p->locationInView(panel.get());
            // The state is logged as its number: 1 began, 2 changed, 3 ended. The scale is cut to
            // four characters, so 1.500000 reads 1.50.
            calls.push_back("pinch " + std::to_string((int)p->state()) + " " + std::to_string(p->scale()).substr(0, 4) +
                            " at " + std::to_string((int)at.x) + "," + std::to_string((int)at.y));
        });
        panel->addGestureRecognizer(pinch);
        view()->addSubview(panel);
    }
};

class GestureDeliveryTest : public testing::Test {
protected:
    // The global state is reset before the screen is built, so nothing from an earlier test is
    // left in it. Showing the screen in a window gets its view loaded, and viewDidLoad fills the
    // fields that the tests use straight away.
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
        screen = std::make_shared<PanelScreen>();
        screen->init();
        window = showInWindow(screen);
    }
    void TearDown() override { resetUIKit(); }
    Ref<PanelScreen> screen;
    Ref<UIWindow> window;
};

TEST_F(GestureDeliveryTest, TapsReachTheRecognizerButAButtonKeepsItsOwn) {
    ASSERT_TRUE(UIAutomation::tapView(*screen->label));
    ASSERT_TRUE(UIAutomation::tapButton("Panel title")); // the script's way: by the text shown
    ASSERT_TRUE(UIAutomation::tapView(*screen->button));
    ASSERT_TRUE(UIAutomation::tapButton("Go"));
    // Four touches, four entries: the button lies inside the panel, yet its touches add no tap
    // entry, so the panel's recognizer did not hear them as well.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"tap 60,20", "tap 60,20", "button", "button"}));

    screen->calls.clear();
    screen->tap->setEnabled(false);
    // The return value tells whether anything took the touch. With the recognizer off, nothing
    // under the label does.
    EXPECT_FALSE(UIAutomation::tapView(*screen->label));
    screen->tap->setEnabled(true);
    screen->tap->numberOfTapsRequired = 2; // a single tap fails a double-tap recognizer
    EXPECT_FALSE(UIAutomation::tapView(*screen->label));
    EXPECT_EQ(screen->tap->state(), UIGestureRecognizerStateFailed);
    EXPECT_TRUE(screen->calls.empty());
}

TEST_F(GestureDeliveryTest, APinchRunsOnTheRecognizerTheTouchReaches) {
    ASSERT_TRUE(UIAutomation::pinch(*screen->label, CGPointMake(10, 10), {1.5, 2}));
    // The same spot through the screen's coordinates (the script command's way).
    CGPoint onScreen = screen->label->convertPointToView(CGPointMake(10, 10), nullptr);
    ASSERT_TRUE(UIAutomation::pinchAt(onScreen, {0.5}));
    // Two scales give three actions and one scale gives two, five in all. Both ways of aiming end
    // at 10,10 in the panel.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"pinch 1 1.50 at 10,10", "pinch 2 2.00 at 10,10",
                                                       "pinch 3 2.00 at 10,10", "pinch 1 0.50 at 10,10",
                                                       "pinch 3 0.50 at 10,10"}));
    screen->calls.clear();
    EXPECT_FALSE(UIAutomation::pinch(*screen->label, CGPointMake(500, 10), {2}));   // off the view
    // The panel starts at 20,100, so 5,5 in the screen's root view lies outside it and misses its
    // recognizers.
    EXPECT_FALSE(UIAutomation::pinch(*screen->view(), CGPointMake(5, 5), {2}));     // no recognizer there
    EXPECT_FALSE(UIAutomation::pinch(*screen->label, CGPointMake(10, 10), {}));     // no scales
    EXPECT_TRUE(screen->calls.empty());
}

} // namespace
