#include "Classes/events/AlarmViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationItem.h"

void AlarmViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Custom Alert"));
}

void AlarmViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    AlarmViewController* self = this;
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancel(); }, this));
}

void AlarmViewController::cancel() { dismissViewControllerAnimatedCompletion(true); }
