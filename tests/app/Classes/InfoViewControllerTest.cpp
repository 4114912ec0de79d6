// The older information screen, made directly since no screen shows it: its card's geometry,
// the flips between its sides, its links and its web view delegate.
#include "Classes/AppIdentity.h"
#include "Classes/FirstViewController.h"
#include "Classes/FlippedInfoView.h"
#include "Classes/InfoViewController.h"
#include "Classes/OtherAppsTableViewController.h"
#include "LaunchFixture.h"
#include "foundation/NSString.h"
#include "uikit/UIApplication.h"
#include "uikit/UIFont.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIScreen.h"

namespace {

// Builds one controller per test, loads its view, and reads the outcome from the controller's own
// members and from state shared by the whole process: UIView's list of recorded animations, the
// application's opened addresses and its network indicator. The base fixture resets the
// application first and the recorded animations are cleared next, so that exact counts hold in
// each test. Buttons are driven by sending them a touch event, which runs the same action a tap
// would. The last test stands outside the fixture, because it only makes two plain objects and
// needs no launch state.
class OlderInfoScreen : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        UIView::clearRecordedAnimations();
        info = std::make_shared<InfoViewController>();
        info->init();
        info->view();
    }
    // Only direct subviews of the flip side are looked at, and they keep their subview order. The
    // tests rely on that order: index 0 is "Other Apps" and index 3 is "Tell a Friend".
    std::vector<Ref<UIButton>> buttons() const {
        std::vector<Ref<UIButton>> out;
        for (const auto& v : info->flipToView->subviews())
            if (auto b = std::dynamic_pointer_cast<UIButton>(v)) out.push_back(b);
        return out;
    }
    // Walks the tree depth first and compares addresses, so the root counts as being in its own
    // tree.
    static bool inTree(const UIView* root, const UIView* view) {
        if (root == view) return true;
        for (const auto& s : root->subviews())
            if (inTree(s.get(), view)) return true;
        return false;
    }
    Ref<InfoViewController> info;
};

TEST_F(OlderInfoScreen, TheFlipSideHoldsFourCentredButtonsUnderTheTitle) {
    EXPECT_EQ(info->title(), "Help");
    EXPECT_EQ(info->tabBarItem()->image->name(), "questionmark.png");
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    EXPECT_TRUE(CGRectEqualToRect(info->view()->frame(), frame));
    EXPECT_TRUE(CGRectEqualToRect(info->containerView->frame(), frame));
    // The front is moved down by 10 but keeps the full height, so its lower edge lies 10 points
    // below that of the container.
    EXPECT_TRUE(CGRectEqualToRect(info->mainView->frame(), CGRectMake(0, 10, frame.size.width, frame.size.height)));
    EXPECT_TRUE(CGRectEqualToRect(info->textView->frame(), info->mainView->frame()));
    EXPECT_FALSE(info->textView->editable);
    EXPECT_EQ(info->textView->font->pointSize(), 18);
    EXPECT_NE(info->textView->text().find("free of duplicates"), std::string::npos);

    // Centres a button 220 wide; on a frame 320 wide this gives (320 - 220) / 2 = 50. The rows
    // below start 55 apart, which leaves 18 points between buttons 37 high.
    const CGFloat x = std::round((frame.size.width - 220) / 2);
    auto row = buttons();
    ASSERT_EQ(row.size(), 4u);
    const std::vector<std::pair<std::string, CGFloat>> expected{
        {"Other Apps", 155}, {"Email support", 210}, {"Quillbook Studio", 265}, {"Tell a Friend", 320}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(row[i]->titleForState(UIControlStateNormal), expected[i].first);
        EXPECT_TRUE(CGRectEqualToRect(row[i]->frame(), CGRectMake(x, expected[i].second, 220, 37))) << expected[i].first;
        EXPECT_EQ(row[i]->buttonType(), UIButtonTypeRoundedRect);
        EXPECT_EQ(row[i]->font()->pointSize(), UIFont::buttonFontSize());
    }
    ASSERT_TRUE(info->titleLabel);
    // The label is 80 wider than a button, so it starts 40 further left to share the same centre:
    // with x = 50 it runs from 10 to 310, and the middle is 160 for both.
    EXPECT_TRUE(CGRectEqualToRect(info->titleLabel->frame(), CGRectMake(x - 40, -10, 300, 250)));
    EXPECT_EQ(info->titleLabel->numberOfLines, 3);
    EXPECT_EQ(info->titleLabel->textAlignment, UITextAlignmentCenter);
    EXPECT_EQ(info->titleLabel->font->pointSize(), 20);

    // The flip side shows first; the front and the info button are in no view.
    EXPECT_EQ(info->flipToView->superview(), info->containerView.get());
    EXPECT_EQ(info->mainView->superview(), nullptr);
    ASSERT_TRUE(info->infoButton);
    EXPECT_EQ(info->infoButton->buttonType(), UIButtonTypeInfoDark);
    EXPECT_EQ(info->infoButton->superview(), nullptr);
    EXPECT_FALSE(inTree(info->view().get(), info->infoButton.get()));
    EXPECT_EQ(info->myWebView, nullptr);
    EXPECT_EQ(info->urlField, nullptr);
}

TEST_F(OlderInfoScreen, TwoFlipsTurnTheCardAndBackWithTheirTransitions) {
    // The first flip goes through the button, which proves that its action is wired although it
    // sits in no view; the second calls the method itself.
    info->infoButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(info->mainView->superview(), info->containerView.get());
    EXPECT_EQ(info->flipToView->superview(), nullptr);
    info->flipAction();
    EXPECT_EQ(info->flipToView->superview(), info->containerView.get());
    EXPECT_EQ(info->mainView->superview(), nullptr);

    const auto& calls = UIView::recordedAnimations();
    // Each flip records four calls, so the second one starts at index 4. Order matters here: the
    // duration and the transition must fall between begin and commit to belong to the animation.
    ASSERT_EQ(calls.size(), 8u);
    for (size_t flip = 0; flip < 2; ++flip) {
        const UIViewAnimationCall* c = &calls[flip * 4];
        EXPECT_EQ(c[0].name, "beginAnimationsContext");
        EXPECT_EQ(c[1].name, "setAnimationDuration");
        EXPECT_EQ(c[1].duration, 0.75);
        EXPECT_EQ(c[2].name, "setAnimationTransitionForViewCache");
        EXPECT_EQ(c[2].view, info->containerView.get());
        EXPECT_TRUE(c[2].cache);
        EXPECT_EQ(c[3].name, "commitAnimations");
    }
    // The first flip comes from the right: the front was not in the container.
    EXPECT_EQ(calls[2].transition, UIViewAnimationTransitionFlipFromRight);
    // Index 6 is the third call of the second flip, 4 + 2.
    EXPECT_EQ(calls[6].transition, UIViewAnimationTransitionFlipFromLeft);
}

TEST_F(OlderInfoScreen, TheButtonsOpenMailLinksAndPagesAndTheListOfOtherApps) {
    auto row = buttons();
    ASSERT_EQ(row.size(), 4u);
    // This is a reference to the application's own list, so it shows the addresses opened by the
    // touches that follow.
    const auto& opened = UIApplication::sharedApplication().openedURLs();
    row[1]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    row[2]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    row[3]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], std::string("mailto:") + AppIdentity::kSupportAddress);
    EXPECT_EQ(opened[1], AppIdentity::kWebPageAddress);
    const std::string link = opened[2];
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test. The body text after it is left open.
    EXPECT_EQ(link.rfind(std::string("mailto:?cc=") + AppIdentity::kSupportAddress + "&subject=Quillbook&body=", 0), 0u)
        << link;

    // In a navigation controller, "Other Apps" pushes the list in the plain style.
    auto nav = std::make_shared<UINavigationController>();
    // The same controller becomes the root here, so the buttons collected earlier are still the
    // ones on screen.
    nav->initWithRootViewController(info);
    row[0]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto* others = dynamic_cast<OtherAppsTableViewController*>(nav->topViewController());
    ASSERT_NE(others, nullptr);
    EXPECT_EQ(others->tableViewStyle(), UITableViewStylePlain);
}

TEST_F(OlderInfoScreen, TheWebDelegateSwitchesTheActivityIndicatorAndShowsAFailure) {
    UIApplication& app = UIApplication::sharedApplication();
    auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 400));
    web->delegate = info.get();
    // The delegate methods are called by hand first, so the indicator is tested without a load
    // that could change it in between.
    EXPECT_TRUE(info->webViewShouldStartLoadWithRequestNavigationType(
        *web, NSURLRequest::requestWithURL(*NSURL::URLWithString("https://www.quillbook.example/")),
        UIWebViewNavigationTypeLinkClicked));
    info->webViewDidStartLoad(*web);
    EXPECT_TRUE(app.networkActivityIndicatorVisible);
    info->webViewDidFinishLoad(*web);
    EXPECT_FALSE(app.networkActivityIndicatorVisible);

    web->loadRequest(NSURLRequest::requestWithURL(NSURL::fileURLWithPath("/nonexistent/page.html")));
    // Waits for an idle view that also has text, since an idle view alone could mean that the
    // error page has not arrived yet. The limit is 5 seconds.
    ASSERT_TRUE(runMainLoopUntil([&] { return !web->isLoading() && web->documentText() != ""; }, 5));
    EXPECT_FALSE(app.networkActivityIndicatorVisible);
    EXPECT_NE(web->documentText().find("An error occurred:"), std::string::npos) << web->documentText();
    EXPECT_NE(web->documentText().find("The requested URL was not found on this server."), std::string::npos);
    // The delegate was set from a plain pointer that owns nothing, so it is detached once the load
    // is over.
    web->delegate = nullptr;

    // A typed address loads nothing: the screen never makes its web view.
    UITextField field;
    field.setText("https://www.quillbook.example/");
    EXPECT_TRUE(info->textFieldShouldReturn(field));
    EXPECT_EQ(info->myWebView, nullptr);
    for (UIInterfaceOrientation o : {UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft,
                                     UIInterfaceOrientationPortraitUpsideDown})
        EXPECT_TRUE(info->shouldAutorotateToInterfaceOrientation(o));
}

TEST(OlderInfoClasses, TheEmptyViewAndScreenDoNothingOfTheirOwn) {
    FlippedInfoView flipped(CGRectMake(0, 0, 10, 10));
    EXPECT_TRUE(CGRectEqualToRect(flipped.frame(), CGRectMake(0, 0, 10, 10)));
    flipped.drawRect(flipped.bounds());
    EXPECT_TRUE(flipped.subviews().empty());
    auto first = std::make_shared<FirstViewController>();
    first->init();
    first->didReceiveMemoryWarning();
    // Neither init nor the memory warning may build the view; asking for view() here would load it
    // and spoil the check.
    EXPECT_FALSE(first->isViewLoaded());
}

} // namespace
