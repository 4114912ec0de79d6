// Button numbering of alerts and action sheets, and the delegate calls of a choice.
#include <algorithm>
#include <gtest/gtest.h>
#include "TestApplication.h"
#include "uikit/UIAutomation.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UIRenderer.h"
#include "uikit/UITextField.h"
#include "uikit/UIWindow.h"

using namespace testapp;

namespace {

// One recorder implements both delegate interfaces and writes the same words for an alert and for
// a sheet, so the tests can compare either with a plain list of strings. Entries stand in the
// order the calls arrived, and the number is the button index that was passed in.
class Recorder : public UIAlertViewDelegate, public UIActionSheetDelegate {
public:
    std::vector<std::string> calls;
    // The answer given to alertViewShouldEnableFirstOtherButton. It starts as true, so a test that
    // doesn't care about it sees the delegate allow the button.
    bool enableFirstOther = true;
    void alertViewClickedButtonAtIndex(UIAlertView&, long i) override { calls.push_back("clicked " + std::to_string(i)); }
    void alertViewWillDismissWithButtonIndex(UIAlertView&, long i) override { calls.push_back("willDismiss " + std::to_string(i)); }
    void alertViewDidDismissWithButtonIndex(UIAlertView&, long i) override { calls.push_back("didDismiss " + std::to_string(i)); }
    bool alertViewShouldEnableFirstOtherButton(UIAlertView&) override { return enableFirstOther; }
    void actionSheetClickedButtonAtIndex(UIActionSheet&, long i) override { calls.push_back("clicked " + std::to_string(i)); }
    void actionSheetWillDismissWithButtonIndex(UIActionSheet&, long i) override { calls.push_back("willDismiss " + std::to_string(i)); }
    void actionSheetDidDismissWithButtonIndex(UIActionSheet&, long i) override { calls.push_back("didDismiss " + std::to_string(i)); }
};

// Collects the titles by index from 0 up to numberOfButtons, so the result shows the numbering of
// the buttons, which need not be the order they are drawn in.
std::vector<std::string> titles(const UIAlertView& a) {
    std::vector<std::string> out;
    for (long i = 0; i < a.numberOfButtons(); ++i) out.push_back(a.buttonTitleAtIndex(i));
    return out;
}
std::vector<std::string> titles(const UIActionSheet& s) {
    std::vector<std::string> out;
    for (long i = 0; i < s.numberOfButtons(); ++i) out.push_back(s.buttonTitleAtIndex(i));
    return out;
}

class AlertTest : public testing::Test {
protected:
    // The overlay stack and the current device are reached through static calls, so whatever one
    // test leaves there could be seen by the next. That is why the reset runs both before and
    // after a test.
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
    }
    void TearDown() override { resetUIKit(); }
};

TEST_F(AlertTest, AlertButtonsPutTheCancelButtonFirst) {
    struct Case {
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        std::vector<std::string> order;
        // Either index is -1 when the alert has no button of that kind.
        long cancelIndex, firstOther;
    };
    // The parameter a title comes in by decides its place, not its wording. In the first row
    // "Don't show me again" is the cancel button and gets index 0, while the button titled
    // "Cancel" is an ordinary one and gets index 2.
    const std::vector<Case> cases = {
        {"Don't show me again", {"OK", "Cancel"}, {"Don't show me again", "OK", "Cancel"}, 0, 1},
        {std::nullopt, {"OK"}, {"OK"}, -1, 0},
        {"Cancel", {}, {"Cancel"}, 0, -1},
    };
    for (const auto& c : cases) {
        UIAlertView alert(std::string("T"), std::nullopt, nullptr, c.cancel, c.others);
        EXPECT_EQ(titles(alert), c.order);
        EXPECT_EQ(alert.cancelButtonIndex, c.cancelIndex);
        EXPECT_EQ(alert.firstOtherButtonIndex(), c.firstOther);
    }
    // This alert is a plain local variable with no shared owner. That is enough for counting
    // buttons, but the tests that put an alert on screen create it with UIAlertView::make.
    UIAlertView alert(std::string("T"), std::nullopt, nullptr, std::string("Cancel"), {"OK"});
    // Cancel has index 0 and OK index 1, so the added button gets 2, and the call returns that
    // index.
    EXPECT_EQ(alert.addButtonWithTitle("Later"), 2);
    EXPECT_EQ(alert.buttonTitleAtIndex(7), "") << "no button there";
    // Shown, an alert must be shared: one that is not is refused instead of breaking.
    alert.show();
    EXPECT_FALSE(alert.isVisible());
    EXPECT_EQ(UIOverlayStack::top(), nullptr);
}

TEST_F(AlertTest, ATappedButtonIsClickedThenDismissedAndAlertsStack) {
    // Declared before the alerts, so it is destroyed after them; they are given its plain address
    // as their delegate.
    Recorder r;
    auto first = UIAlertView::make(std::string("First"), std::nullopt, &r, std::string("Cancel"), {"OK"});
    auto second = UIAlertView::make(std::string("Second"), std::nullopt, &r, std::nullopt, {"OK"});
    first->show();
    second->show();
    EXPECT_EQ(UIOverlayStack::top(), second);
    // This alert has no cancel button, so index 0 is its OK button.
    second->tapButtonAtIndex(0);
    EXPECT_EQ(UIOverlayStack::top(), first) << "the older alert shows again";
    // Here index 0 is the Cancel button of the older alert. It is dismissed without a tap, which
    // is the difference the list below shows.
    first->dismissWithClickedButtonIndexAnimated(0, false);
    EXPECT_EQ(UIOverlayStack::top(), nullptr);
    // The first three entries come from the tap on the second alert, the last two from dismissing
    // the first one.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"clicked 0", "willDismiss 0", "didDismiss 0",
                                                 "willDismiss 0", "didDismiss 0"}))
        << "dismissing from code sends no clicked call";
}

TEST_F(AlertTest, InputStylesHaveTheirFieldsAndMayDisableTheFirstOtherButton) {
    Recorder r;
    // The alert is never shown: its text fields and the state of its buttons can be asked for
    // without a window.
    UIAlertView alert(std::string("Name"), std::nullopt, &r, std::string("Cancel"), {"Save"});
    EXPECT_EQ(alert.textFieldAtIndex(0), nullptr);
    alert.setAlertViewStyle(UIAlertViewStyleLoginAndPasswordInput);
    // An assertion that stops the test, because the next line dereferences the field. The login
    // style has fields 0 and 1, the second of them secure, and asking for field 2 gives null.
    ASSERT_NE(alert.textFieldAtIndex(1), nullptr);
    EXPECT_TRUE(alert.textFieldAtIndex(1)->secureTextEntry);
    EXPECT_EQ(alert.textFieldAtIndex(2), nullptr);
    // Changing the style again also takes fields away: the plain text style has no field 1.
    alert.setAlertViewStyle(UIAlertViewStylePlainTextInput);
    EXPECT_EQ(alert.textFieldAtIndex(1), nullptr);
    // The flag changes after the alert was made and its style set, and the answer still follows,
    // so the delegate's answer is not fixed at creation. It affects button 1, Save, while the
    // cancel button at 0 stays enabled.
    r.enableFirstOther = false;
    EXPECT_FALSE(alert.isButtonEnabledAtIndex(1));
    EXPECT_TRUE(alert.isButtonEnabledAtIndex(0));
}

TEST_F(AlertTest, SheetButtonsRunDestructiveOthersCancel) {
    struct Case {
        std::optional<std::string> cancel, destructive;
        std::vector<std::string> others;
        std::vector<std::string> order;
        long cancelIndex, destructiveIndex, firstOther;
    };
    // A sheet numbers its cancel button last, unlike an alert. In the first row Remove is 0,
    // Backup first is 1 and Cancel is 2. Without a destructive button the others start at 0, as in
    // the second row, and a kind of button that is missing has index -1.
    const std::vector<Case> cases = {
        {"Cancel", "Remove", {"Backup first"}, {"Remove", "Backup first", "Cancel"}, 2, 0, 1},
        {"Cancel", std::nullopt, {"Copy", "Move"}, {"Copy", "Move", "Cancel"}, 2, -1, 0},
        {std::nullopt, "Delete", {}, {"Delete"}, -1, 0, -1},
    };
    for (const auto& c : cases) {
        UIActionSheet sheet(std::string("T"), nullptr, c.cancel, c.destructive, c.others);
        EXPECT_EQ(titles(sheet), c.order);
        EXPECT_EQ(sheet.cancelButtonIndex, c.cancelIndex);
        EXPECT_EQ(sheet.destructiveButtonIndex, c.destructiveIndex);
        EXPECT_EQ(sheet.firstOtherButtonIndex(), c.firstOther);
    }
}

TEST_F(AlertTest, ASheetOnATabletShowsNoCancelButton) {
    Recorder r;
    // Remove is button 0 and Cancel is button 1.
    auto sheet = UIActionSheet::make(std::string("Remove?"), &r, std::string("Cancel"), std::string("Remove"), {});
    EXPECT_TRUE(sheet->showsButtonAtIndex(1));
    // The idiom changes after the sheet was made, and the same question now gets another answer,
    // so the idiom is not fixed at creation. Cancel is no longer shown, but Remove keeps index 0.
    Device::current().setIdiom(DeviceIdiom::Tablet);
    EXPECT_FALSE(sheet->showsButtonAtIndex(1));
    EXPECT_TRUE(sheet->showsButtonAtIndex(0));
    // No bar button item is passed, yet the sheet still records that it was shown from one.
    sheet->showFromBarButtonItemAnimated(nullptr, true);
    EXPECT_EQ(sheet->anchor(), "bar button");
    sheet->tapButtonAtIndex(0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"clicked 0", "willDismiss 0", "didDismiss 0"}));
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace

namespace {

TEST_F(AlertTest, AnAlertShownBeforeThereIsAWindowComesOntoItUnderTheLaterOnes) {
    // ctest runs each test in a process of its own, where no window was made yet.
    if (UIWindow::keyWindow()) GTEST_SKIP() << "a window of an earlier test in this process is key";
    auto early = UIAlertView::make("Early", std::nullopt, nullptr, std::string("OK"), {});
    // Showing succeeds without a window: the alert waits without a superview until there is a key
    // window to put it on.
    early->show();
    EXPECT_EQ(early->superview(), nullptr) << "no window yet";
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto later = UIAlertView::make("Later", std::nullopt, nullptr, std::string("OK"), {});
    later->show();
    ASSERT_EQ(early->superview(), window.get()) << "drawn with the window";
    const auto& views = window->subviews();
    // Gives the position among the window's subviews, where a later view is drawn over an earlier
    // one. A view that is not found would give the size of the list, so the assertion above first
    // makes sure the early alert is there.
    auto at = [&](const Ref<UIAlertView>& a) { return std::find(views.begin(), views.end(), a) - views.begin(); };
    EXPECT_LT(at(early), at(later));
    EXPECT_EQ(UIOverlayStack::top(), later);
}

// The screen's text lists an alert's and a sheet's buttons as they are drawn, top to bottom and
// left to right, whatever their indexes.
TEST_F(AlertTest, TheScreenTextListsButtonsInTheOrderTheyAreDrawn) {
    struct Case {
        bool sheet;
        std::optional<std::string> cancel, destructive;
        std::vector<std::string> others;
        const char* listed;
    };
    // The cancel button of an alert has index 0, but where it is drawn depends on the number of
    // buttons. With two it stays first, on the left; with three it is listed last. A sheet's
    // cancel button is last both by index and on screen.
    const std::vector<Case> cases = {
        {false, "Don't show me again", std::nullopt, {"OK", "Cancel"}, "Buttons: [OK] [Cancel] [Don't show me again]"},
        {false, "Cancel", std::nullopt, {"OK"}, "Buttons: [Cancel] [OK]"},
        {false, std::nullopt, std::nullopt, {"Yes", "No"}, "Buttons: [Yes] [No]"},
        {true, "Cancel", "Remove", {"Backup first"}, "Buttons: [Remove] [Backup first] [Cancel]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        // SetUp runs once for the whole test, so the loop resets by itself; otherwise the overlay
        // and window of the previous case could still be there when the next one is read.
        resetUIKit();
        auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
        // Keeps the sheet or alert alive after its branch ends and lets the checks below treat
        // both alike.
        Ref<UIView> overlay;
        if (c.sheet) {
            auto s = UIActionSheet::make(std::string("T"), nullptr, c.cancel, c.destructive, c.others);
            s->showInView(window.get());
            overlay = s;
        } else {
            auto a = UIAlertView::make(std::string("T"), std::nullopt, nullptr, c.cancel, c.others);
            a->show();
            overlay = a;
        }
        const std::string text = UIAutomation::screenText();
        // The added line break makes the match reach the end of the line, so an extra button after
        // the last expected one would fail the test.
        EXPECT_NE(text.find(std::string(c.listed) + "\n"), std::string::npos) << text;
        for (CGRect f : UIRenderer::overlayButtonFrames(*overlay)) EXPECT_FALSE(CGRectIsEmpty(f)) << "every button is drawn";
    }
}

} // namespace
