/*
 * Adds a tool bar with two red buttons to a mail composer. viewDidLoad builds the bar, places it
 * in the composer's view and takes over the delegate pointer. Add Group reports to theDelegate and
 * then closes the composer without animation, while the distribution list button runs an empty
 * method.
 */
#include "Classes/contacts/MySMSComposeViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBar.h"

void MySMSComposeViewController::viewDidLoad() {
    MFMailComposeViewController::viewDidLoad();
    MySMSComposeViewController* self = this;
    auto addGroup = UIBarButtonItem::itemWithTitle(NSLocalizedString("Add Group"), UIBarButtonItemStyleBordered,
                                                   [self](UIBarButtonItem*) { self->addGroupAction(); }, this);
    auto space = UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace);
    auto list = UIBarButtonItem::itemWithTitle(NSLocalizedString("Add Distribution List"), UIBarButtonItemStyleBordered,
                                               [self](UIBarButtonItem*) { self->distriubutionListAction(); }, this);
    addGroup->tintColor = UIColor::redColor();
    list->tintColor = UIColor::redColor();
    const CGFloat tabBarHeight = 49, barHeight = 54;
    myToolBar = std::make_shared<UIToolbar>(
        CGRectMake(0, UIScreen::mainScreen().bounds().size.height - tabBarHeight - 120, 320, barHeight));
    myToolBar->translucent = true;
    myToolBar->setItems({addGroup, space, list});
    CGRect frame = view()->frame();
    // Leaves room below the bar for the navigation bar's height and, off the iPad, for a tab bar.
    // With origin 0, height 480 and a 44 point navigation bar, y is 480 - 54 - 44 = 382, then 382
    // - 49 = 333.
    CGFloat y = frame.origin.y + frame.size.height - barHeight - navigationBar()->frame().size.height;
    if (UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiomPad) y -= tabBarHeight;
    myToolBar->setFrame(CGRectMake(frame.origin.x, y, frame.size.width, barHeight));
    view()->addSubview(myToolBar);
    // Saved before the next line overwrites it, or the earlier delegate would be lost.
    aDelegate = delegate;
    delegate = this;
}

void MySMSComposeViewController::addGroupAction() {
    navigationBar()->translucent = true;
    if (theDelegate) theDelegate->addGroupContactsDidFinishAddedGroups(*this, {});
    dismissViewControllerAnimatedCompletion(false);
}

void MySMSComposeViewController::distriubutionListAction() {}
