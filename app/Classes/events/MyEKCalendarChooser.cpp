/*
 * Extends the platform's calendar chooser with a bottom toolbar whose add button creates a
 * reminder list in the app's event store. On first appearing inside a navigation controller it
 * also takes over as that controller's delegate, keeping the previous one in aDelegate.
 */
#include "Classes/events/MyEKCalendarChooser.h"

#include "Classes/QuillbookAppDelegate.h"
#include "eventkit/EKEventStore.h"
#include "foundation/NSLog.h"
#include "uikit/UIBarButtonItem.h"

void MyEKCalendarChooser::viewDidLoad() {
    EKCalendarChooser::viewDidLoad();
    MyEKCalendarChooser* self = this;
    myToolBar = std::make_shared<UIToolbar>(CGRectZero);
    myToolBar->translucent = true;
    // A flexible space on either side keeps the add button centred at any width.
    myToolBar->setItems({UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace),
                         UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemAdd,
                                                                      [self](UIBarButtonItem*) { self->addAction(); }, this),
                         UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace)});
    myToolBar->setFrame(toolbarFrame());
    view()->addSubview(myToolBar);
}

void MyEKCalendarChooser::viewDidAppear(bool animated) {
    EKCalendarChooser::viewDidAppear(animated);
    // The chooser keeps the place: nothing gives it back.
    UINavigationController* nav = navigationController();
    // The view can appear more than once. Without the flag a second pass would store this chooser
    // itself in aDelegate and lose the real predecessor. With no navigation controller the flag
    // stays unset, so a later appearance can still do it.
    if (!nav || delegateTaken_) return;
    delegateTaken_ = true;
    aDelegate = nav->delegate;
    nav->delegate = this;
}

// Places the bar along the bottom edge of the view's bounds. viewIfLoaded avoids loading the view
// just to measure it.
CGRect MyEKCalendarChooser::toolbarFrame() const {
    const Ref<UIView> v = viewIfLoaded();
    const CGRect b = v ? v->bounds() : CGRectZero;
    return CGRectMake(b.origin.x, b.origin.y + b.size.height - kToolbarHeight, b.size.width, kToolbarHeight);
}

void MyEKCalendarChooser::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    EKCalendarChooser::didRotateFromInterfaceOrientation(from);
    // The frame is computed from the bounds, so it has to be worked out again once rotation has
    // changed them.
    if (myToolBar) myToolBar->setFrame(toolbarFrame());
}

Ref<EKCalendar> MyEKCalendarChooser::addAction() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return addReminderList(app ? app->eventStoreInDelegate : nullptr, true);
}

// Creates and saves a list, returning null without a store or when saving fails. The title is
// fixed, so repeated calls give several lists of the same name.
Ref<EKCalendar> MyEKCalendarChooser::addReminderList(const Ref<EKEventStore>& store, bool log) {
    if (!store) return nullptr;
    auto calendar = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeReminder, store);
    calendar->title = "myNewReminderCalendar";
    if (log)
        for (const Ref<EKSource>& source : store->sources()) NSLog("Title: " + source->title);
    // A calendar belongs to a source, so the new list joins the account of the default reminder
    // list.
    if (const Ref<EKCalendar> defaultList = store->defaultCalendarForNewReminders()) calendar->source = defaultList->source;
    if (!store->saveCalendarCommitError(calendar, true)) {
        if (log) NSLog("save calendar error");
        return nullptr;
    }
    return calendar;
}
