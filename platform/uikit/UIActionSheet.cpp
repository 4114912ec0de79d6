/*
 * Runs an action sheet from its buttons to its last delegate call. The show methods meet in
 * showAnchored, which sizes the sheet and pushes it on the overlay stack; taps and dismissals by
 * code meet in dismiss, which takes it off again. Both check visible_, so showing a visible sheet
 * or dismissing a hidden one does nothing.
 */
#include "uikit/UIActionSheet.h"
#include "foundation/NSLog.h"
#include "uikit/UIDevice.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UIScreen.h"
#include "uikit/UIViewController.h"

// A starting frame only: showAnchored works out the real one from the screen and the number of
// buttons.
UIActionSheet::UIActionSheet() : UIView(CGRectMake(0, 280, 320, 200)) {}

UIActionSheet::UIActionSheet(std::optional<std::string> t, UIActionSheetDelegate* d,
                             std::optional<std::string> cancelButtonTitle,
                             std::optional<std::string> destructiveButtonTitle,
                             std::vector<std::string> otherButtonTitles)
    : UIActionSheet() {
    title = std::move(t);
    delegate = d;
    // The order of adding sets the numbers: Delete, then Copy and Move, then Cancel get 0, 1, 2
    // and 3. A title left out leaves its index at -1.
    if (destructiveButtonTitle) destructiveButtonIndex = addButtonWithTitle(*destructiveButtonTitle);
    for (auto& b : otherButtonTitles) addButtonWithTitle(b);
    if (cancelButtonTitle) cancelButtonIndex = addButtonWithTitle(*cancelButtonTitle);
}

UIActionSheet::~UIActionSheet() = default;

long UIActionSheet::firstOtherButtonIndex() const { return buttons_.firstExcept(cancelButtonIndex, destructiveButtonIndex); }

bool UIActionSheet::showsButtonAtIndex(long index) const {
    if (!buttons_.contains(index)) return false;
    // The hidden button still keeps its index and still counts in numberOfButtons.
    if (index == cancelButtonIndex && UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        return false;
    return true;
}

void UIActionSheet::showAnchored(const std::string& anchor) {
    if (visible_) return;
    // The overlay stack is given a shared reference, so a sheet without a shared owner is turned
    // away before its delegate hears anything.
    Ref<UIView> self = weak_from_this().lock();
    if (!self) {
        NSLog("An action sheet must be made with std::make_shared to be shown");
        return;
    }
    anchor_ = anchor;
    if (delegate) delegate->willPresentActionSheet(*this);
    CGRect screen = UIScreen::mainScreen().bounds();
    // Three buttons make 44 + 150 = 194 points; on a screen 480 high the sheet then starts at 286.
    CGFloat h = 44 + 50 * (CGFloat)buttons_.count();
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        setFrame(CGRectMake(std::round((screen.size.width - 320) / 2), std::round((screen.size.height - h) / 2), 320, h));
    else
        setFrame(CGRectMake(0, screen.size.height - h, screen.size.width, h));
    // Set before the did-present call, so a delegate that dismisses the sheet from there gets past
    // the check in dismiss.
    visible_ = true;
    UIOverlayStack::push(self);
    if (delegate) delegate->didPresentActionSheet(*this);
}

// The view, bar, item or rectangle passed in does not affect the placement; only the word for it
// is kept, for anchor().
void UIActionSheet::showInView(UIView*) { showAnchored("view"); }
void UIActionSheet::showFromTabBar(UITabBar*) { showAnchored("tab bar"); }
void UIActionSheet::showFromToolbar(UIToolbar*) { showAnchored("toolbar"); }
void UIActionSheet::showFromBarButtonItemAnimated(UIBarButtonItem*, bool) { showAnchored("bar button"); }
void UIActionSheet::showFromRectInViewAnimated(CGRect, UIView*, bool) { showAnchored("rect"); }

// A tap reports the click first; dismissal by code goes straight to will and did dismiss.
void UIActionSheet::tapButtonAtIndex(long index) { dismiss(index, true); }

void UIActionSheet::dismissWithClickedButtonIndexAnimated(long buttonIndex, bool) { dismiss(buttonIndex, false); }

void UIActionSheet::dismiss(long buttonIndex, bool clicked) {
    if (!visible_) return;
    // Leaving the overlay stack may drop the last other reference, and the sheet is still needed
    // for the did-dismiss call.
    Ref<UIView> keep = weak_from_this().lock();
    // A delegate that is a screen may be released by its own answer (it dismisses itself); it
    // stays alive until the last of the three calls has reached it.
    std::shared_ptr<UIViewController> keepDelegate;
    if (auto* screen = dynamic_cast<UIViewController*>(delegate)) keepDelegate = screen->weak_from_this().lock();
    if (clicked && delegate) delegate->actionSheetClickedButtonAtIndex(*this, buttonIndex);
    if (delegate) delegate->actionSheetWillDismissWithButtonIndex(*this, buttonIndex);
    // Cleared before the did-dismiss call, so the delegate can show the same sheet again from
    // there.
    visible_ = false;
    UIOverlayStack::remove(this);
    if (delegate) delegate->actionSheetDidDismissWithButtonIndex(*this, buttonIndex);
}
