#pragma once
// BV_MyReminderEditViewController: the screen that edits one reminder, opened modally in a
// navigation controller of its own. Cancel closes it and keeps nothing; Done hands the
// reminder to theDelegate, which saves it, and closes it.
#include "foundation/Ref.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UITableViewController.h"

class EKReminder;
class BV_MyReminderEditViewController;

class BV_MyReminderEditViewControllerDelegate {
public:
    virtual ~BV_MyReminderEditViewControllerDelegate() = default;
    virtual void editReminderDidFinishReminder(BV_MyReminderEditViewController& editor, const Ref<EKReminder>& reminder) {
        (void)editor;
        (void)reminder;
    }
};

class BV_MyReminderEditViewController : public UITableViewController {
public:
    void viewDidLoad() override;
    void cancelAction();
    void doneAction();

    BV_MyReminderEditViewControllerDelegate* theDelegate = nullptr;
    Ref<EKReminder> theReminder;
};
