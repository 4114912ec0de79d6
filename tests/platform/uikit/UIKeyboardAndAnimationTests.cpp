// The keyboard's will-show and will-hide notifications, animation blocks, and the banner that
// never loads an ad.
#include <gtest/gtest.h>
#include "foundation/Device.h"
#include "foundation/NSNotificationCenter.h"
#include "uikit/ADBannerView.h"
#include "uikit/UIKeyboard.h"
#include "uikit/UIScreen.h"
#include "uikit/UISearchBar.h"
#include "uikit/UITextField.h"
#include "uikit/UITextView.h"

namespace {

// Records keyboard notifications and checks animation blocks and the ad banner. The log subscribes
// when it is built and adds a name and its user info together, so both lists share their indexes.
// It has to exist before the first text input takes focus, or the show is missed. The animation
// test reads a record shared by all views and therefore clears it first.
struct KeyboardLog {
    std::vector<std::string> names;
    std::vector<PlistValue> infos;
    NSNotificationObserverToken show, hide;
    KeyboardLog() {
        auto& c = NSNotificationCenter::defaultCenter();
        show = c.addObserverForName(UIKeyboardWillShowNotification, nullptr, false, [this](const NSNotification& n) {
            names.push_back("show");
            infos.push_back(n.userInfo);
        });
        hide = c.addObserverForName(UIKeyboardWillHideNotification, nullptr, false, [this](const NSNotification& n) {
            names.push_back("hide");
            infos.push_back(n.userInfo);
        });
    }
    // The observers hold this object's address, so they are removed before it goes; a later
    // notification would otherwise call into a dead log.
    ~KeyboardLog() {
        NSNotificationCenter::defaultCenter().removeObserverToken(show);
        NSNotificationCenter::defaultCenter().removeObserverToken(hide);
    }
};

TEST(Keyboard, ShowsForTheFirstTextInputHidesAfterTheLastAndCarriesFramesAndDuration) {
    Device::useTemporaryFolder();
    KeyboardLog log;
    auto view = std::make_shared<UITextView>();
    auto field = std::make_shared<UITextField>();
    auto bar = std::make_shared<UISearchBar>();
    ASSERT_TRUE(view->becomeFirstResponder());
    ASSERT_TRUE(field->becomeFirstResponder()); // handed over: nothing
    ASSERT_TRUE(bar->becomeFirstResponder());
    // The search bar is the last input with focus, so giving it up sends the hide. Three inputs in
    // a row make just one show and one hide.
    ASSERT_TRUE(bar->resignFirstResponder());
    EXPECT_EQ(log.names, (std::vector<std::string>{"show", "hide"}));
    ASSERT_EQ(log.infos.size(), 2u);
    CGFloat screenHeight = UIScreen::mainScreen().bounds().size.height;
    CGRect begin = UIKeyboardFrameFromUserInfo(log.infos[0], UIKeyboardFrameBeginUserInfoKey);
    CGRect end = UIKeyboardFrameFromUserInfo(log.infos[0], UIKeyboardFrameEndUserInfoKey);
    // The keyboard starts with its top at the screen's lower edge, out of sight, and rises by its
    // height of 216. The hide carries the same two frames the other way round.
    EXPECT_EQ(begin.origin.y, screenHeight);
    EXPECT_EQ(end.origin.y, screenHeight - 216);
    EXPECT_EQ(end.size.height, 216);
    EXPECT_GT(UIKeyboardAnimationDurationFromUserInfo(log.infos[0]), 0);
    EXPECT_EQ(UIKeyboardFrameFromUserInfo(log.infos[1], UIKeyboardFrameBeginUserInfoKey).origin.y, screenHeight - 216);
    EXPECT_EQ(UIKeyboardFrameFromUserInfo(log.infos[1], UIKeyboardFrameEndUserInfoKey).origin.y, screenHeight);
}

TEST(Animations, BlocksApplyAtOnceAndAreRecordedByNameWithTheirDuration) {
    UIView::clearRecordedAnimations();
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    UIView::beginAnimationsContext("ResizeForKeyboard", nullptr);
    UIView::setAnimationDuration(0.3);
    view->setFrame(CGRectMake(0, 0, 100, 50));
    // Checked before the commit: the new height counts at once, and the block merely records the
    // animation.
    EXPECT_EQ(view->frame().size.height, 50);
    UIView::commitAnimations();
    UIView::beginAnimationsContext(std::nullopt, nullptr);
    UIView::commitAnimations();
    UIView::commitAnimations(); // nothing open: ignored
    // Three commits but two begins, so two records: the extra commit adds none.
    ASSERT_EQ(UIView::recordedAnimationBlocks().size(), 2u);
    EXPECT_EQ(UIView::recordedAnimationBlocks()[0].name, "ResizeForKeyboard");
    EXPECT_DOUBLE_EQ(UIView::recordedAnimationBlocks()[0].duration, 0.3);
    // A block begun without a name is still recorded, and its name stays empty.
    EXPECT_FALSE(UIView::recordedAnimationBlocks()[1].name);
}

TEST(Banner, NeverLoadsAnAd) {
    ADBannerView banner;
    EXPECT_FALSE(banner.isBannerLoaded());
}

} // namespace
