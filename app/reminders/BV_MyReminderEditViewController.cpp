#include "reminders/BV_MyReminderEditViewController.h"

#include "eventkit/EKReminder.h"
#include "uikit/UINavigationItem.h"

void BV_MyReminderEditViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [this](UIBarButtonItem*) { cancelAction(); }, this));
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { doneAction(); }, this));
}

void BV_MyReminderEditViewController::cancelAction() { dismissViewControllerAnimatedCompletion(true); }

void BV_MyReminderEditViewController::doneAction() {
    if (theDelegate && theReminder) theDelegate->editReminderDidFinishReminder(*this, theReminder);
    dismissViewControllerAnimatedCompletion(true);
}
