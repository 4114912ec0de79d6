#include "Classes/events/ContactDatesToCalendarViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationItem.h"

void ContactDatesToCalendarViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Dates Into Calendar"));
}

void ContactDatesToCalendarViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    ContactDatesToCalendarViewController* self = this;
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancel(); }, this));
}

void ContactDatesToCalendarViewController::cancel() { dismissViewControllerAnimatedCompletion(true); }
