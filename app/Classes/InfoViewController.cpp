/*
 * Builds a two-sided card in code, turns it over on request, and sends its button presses to links
 * or to another screen. loadView makes the page, a container and both sides, and the container
 * holds one side at a time. flipAction reads which side is in place from the view tree and swaps
 * it for the other. Each button on the flip side calls a member function; three of these hand an
 * address to the local open helper, and the fourth pushes a table onto the navigation stack. The
 * remaining methods answer text field and web view callbacks.
 */
#include "Classes/InfoViewController.h"

#include <cmath>
#include "Classes/AppIdentity.h"
#include "Classes/InfoTableViewController.h"
#include "Classes/OtherAppsTableViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSString.h"
#include "uikit/NSURL.h"
#include "uikit/UIApplication.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBarItem.h"

namespace {

// This screen's own product title, shown without a version.
constexpr const char* kProductTitleKey = "Quillbook";
// These texts serve as lookup keys for NSLocalizedString as well as English wording. Changing one
// character here misses its translation, and the lookup then gives the key itself back.
constexpr const char* kMakerKey = "Quillbook Studio";
constexpr const char* kTitleLabelKey = "Quillbook v6.0.3\nby Quillbook Studio";
constexpr const char* kNoticeKey =
    "Quillbook keeps your contacts, calendar events and reminders free of duplicates and in order, and sends "
    "messages to groups of contacts.";

// Takes both web and mailto addresses. An empty address, or one that yields no URL, ends here with
// nothing shown to the user.
void open(const std::string& address) {
    if (address.empty()) return;
    if (auto url = NSURL::URLWithString(address)) UIApplication::sharedApplication().openURL(*url);
}

} // namespace

void InfoViewController::init() {
    UIViewController::init();
    setTitle(NSLocalizedString("Help"));
    tabBarItem()->image = UIImage::imageNamed("questionmark.png");
}

void InfoViewController::loadView() {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto page = std::make_shared<UIView>(frame);
    page->backgroundColor = UIColor::whiteColor();
    page->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    page->autoresizesSubviews = true;
    // The view has to be set before createAlternateFlipView runs, because that method reads
    // view()'s frame; in UIKit, asking for a view that is not yet set calls loadView again.
    setView(page);

    containerView = std::make_shared<UIView>(frame);
    page->addSubview(containerView);

    const CGRect bounds = page->bounds();
    // Both mainView and the text view inside it take this frame, so the two offsets add up: the
    // notice starts 20 points below the container's top.
    const CGRect front = CGRectMake(0, 10, bounds.size.width, bounds.size.height);
    mainView = std::make_shared<UIView>(front);
    textView = std::make_shared<UITextView>(front);
    textView->textColor = UIColor::blackColor();
    textView->font = UIFont::fontWithNameSize("Arial", 18);
    textView->backgroundColor = UIColor::whiteColor();
    textView->editable = false;
    textView->setText(NSLocalizedString(kNoticeKey));
    mainView->addSubview(textView);

    createAlternateFlipView();
    // Only the flip side goes into the container, so the card opens on the buttons. mainView has
    // no superview until the first flip.
    containerView->addSubview(flipToView);

    InfoViewController* self = this;
    infoButton = UIButton::buttonWithType(UIButtonTypeInfoDark);
    // The handler holds a plain pointer because the controller already owns the button; an owning
    // capture would form a cycle.
    infoButton->addTargetActionForControlEvents(this, [self](UIControl*) { self->flipAction(); },
                                                UIControlEventTouchUpInside);
}

void InfoViewController::createAlternateFlipView() {
    const CGRect frame = view()->frame();
    flipToView = std::make_shared<UIView>(frame);
    // Centres the button column on whole points: a width of 320 gives 50, and 375 gives 77.5,
    // rounded to 78. The value is worked out once, when the view is made.
    const CGFloat x = std::round((frame.size.width - kButtonWidth) / 2);
    InfoViewController* self = this;
    struct Row {
        const char* titleKey;
        CGFloat y;
        void (InfoViewController::*action)();
    };
    // Rows stand 55 points apart, which leaves an 18 point gap below each 37 point button. A new
    // row needs only a title key, a y and a member function.
    for (const Row& row : {Row{"Other Apps", 155, &InfoViewController::viewOtherApps},
                           Row{"Email support", 210, &InfoViewController::sendEmail},
                           Row{kMakerKey, 265, &InfoViewController::jumpToHomePage},
                           Row{"Tell a Friend", 320, &InfoViewController::sendEmailToFriend}}) {
        Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setFrame(CGRectMake(x, row.y, kButtonWidth, kButtonHeight));
        button->setFont(UIFont::boldSystemFontOfSize(UIFont::buttonFontSize()));
        button->contentVerticalAlignment = UIControlContentVerticalAlignmentCenter;
        button->contentHorizontalAlignment = UIControlContentHorizontalAlignmentCenter;
        button->setTitleForState(NSLocalizedString(row.titleKey), UIControlStateNormal);
        // The lambda runs long after the loop, when row no longer exists, so the member pointer is
        // copied out and captured by value.
        const auto action = row.action;
        button->addTargetActionForControlEvents(this, [self, action](UIControl*) { (self->*action)(); },
                                                UIControlEventTouchUpInside);
        flipToView->addSubview(button);
    }
    // Shares the buttons' centre line: x - 40 plus half of 300 equals x plus half of 220. The
    // frame runs down to y 240, across the first two buttons, so the background must stay clear
    // for them to show.
    titleLabel = std::make_shared<UILabel>(CGRectMake(x - 40, -10, 300, 250));
    titleLabel->font = UIFont::boldSystemFontOfSize(20);
    titleLabel->textAlignment = UITextAlignmentCenter;
    titleLabel->textColor = UIColor::blackColor();
    titleLabel->backgroundColor = UIColor::clearColor();
    titleLabel->numberOfLines = 3;
    titleLabel->setText(NSLocalizedString(kTitleLabelKey));
    flipToView->addSubview(titleLabel);
}

// Keeps no flag for the visible side: the container being mainView's superview is the state. The
// swap must stand between beginAnimationsContext and commitAnimations to be animated. The first
// call takes the else branch, since the card opens on the flip side.
void InfoViewController::flipAction() {
    UIView::beginAnimationsContext("", nullptr);
    UIView::setAnimationDuration(kFlipDuration);
    if (mainView->superview() == containerView.get()) {
        UIView::setAnimationTransitionForViewCache(UIViewAnimationTransitionFlipFromLeft, containerView.get(), true);
        // Removing a side does not destroy it, because the controller's own member still holds it
        // for the next flip.
        mainView->removeFromSuperview();
        containerView->addSubview(flipToView);
    } else {
        UIView::setAnimationTransitionForViewCache(UIViewAnimationTransitionFlipFromRight, containerView.get(), true);
        flipToView->removeFromSuperview();
        containerView->addSubview(mainView);
    }
    UIView::commitAnimations();
}

// Does nothing outside a navigation controller. The table is initialised with its style before it
// is pushed.
void InfoViewController::viewOtherApps() {
    UINavigationController* nav = navigationController();
    if (!nav) return;
    auto others = std::make_shared<OtherAppsTableViewController>();
    others->initWithStyle(UITableViewStylePlain);
    nav->pushViewControllerAnimated(others, true);
}

void InfoViewController::jumpToHomePage() { open(NSLocalizedString(AppIdentity::kWebPageAddress)); }

// The scheme is joined on before the lookup, so the key is the whole link and a translation has to
// supply "mailto:" too.
void InfoViewController::sendEmail() { open(NSLocalizedString(std::string("mailto:") + AppIdentity::kSupportAddress)); }

void InfoViewController::sendEmailToFriend() {
    open(InfoTableViewController::recommendationMailLinkWithTitle(NSLocalizedString(kProductTitleKey)));
}

bool InfoViewController::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    // The web view is never made, so nothing loads.
    if (myWebView) {
        if (auto url = NSURL::URLWithString(textField.text()))
            myWebView->loadRequest(NSURLRequest::requestWithURL(*url));
    }
    return true;
}

bool InfoViewController::webViewShouldStartLoadWithRequestNavigationType(UIWebView&, const NSURLRequest&,
                                                                          UIWebViewNavigationType) {
    return true;
}

void InfoViewController::webViewDidStartLoad(UIWebView&) {
    UIApplication::sharedApplication().networkActivityIndicatorVisible = true;
}

void InfoViewController::webViewDidFinishLoad(UIWebView&) {
    UIApplication::sharedApplication().networkActivityIndicatorVisible = false;
}

// A failed load never reaches webViewDidFinishLoad, so the activity indicator is switched off here
// as well. The error text then replaces the page, with no base URL.
void InfoViewController::webViewDidFailLoadWithError(UIWebView& webView, const NSError& error) {
    UIApplication::sharedApplication().networkActivityIndicatorVisible = false;
    webView.loadHTMLStringBaseURL(
        stringWithFormat("<html><center><font size=+5 color='red'>An error occurred:<br>%@</font></center></html>",
                         error.localizedDescription),
        std::nullopt);
}

bool InfoViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) { return true; }
