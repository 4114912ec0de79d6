/*
 * Shows a short instruction picked by typeOfAlert, which must be set before the view loads because
 * the texts are chosen only then.
 */
#include "Classes/events/MyAlertViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationItem.h"

void MyAlertViewController::initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) {
    UIViewController::initWithNibNameBundle(nibName, bundle);
    setTitle(NSLocalizedString("Help"));
}

void MyAlertViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    MyAlertViewController* self = this;
    // Installed before the type is looked at, so the screen can be closed even when no type is
    // set.
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->doneAction(); }, this));
    if (!typeOfAlert) return;
    if (*typeOfAlert == "event") {
        if (label1) label1->setText(NSLocalizedString("1") + ". " + NSLocalizedString("Please select 1 event"));
        if (label2) {
            label2->setText(NSLocalizedString("2") + ". " + NSLocalizedString("Tap button in the upper-right corner"));
            // Allows the longer second instruction to wrap onto a second line.
            label2->numberOfLines = 2;
        }
    } else if (*typeOfAlert == "contact") {
        // This case and the reminder one change only the first label; label2 keeps the text it was
        // loaded with.
        if (label1) label1->setText(NSLocalizedString("Select Contact First"));
    } else if (*typeOfAlert == "reminder") {
        if (label1) label1->setText(NSLocalizedString("Select Reminder First"));
    }
}

void MyAlertViewController::doneAction() { dismissViewControllerAnimatedCompletion(true); }
