#pragma once
// BV_MyReminderEditViewController: the screen that edits one reminder, opened modally in a
// navigation controller of its own: title, due date, repeat rule, alerts, priority, list and
// notes in nine one-row sections, then Delete and Share. Changes go into the reminder object
// at once; Done hands it to theDelegate, which saves it, and closes the screen. Cancel closes
// it and puts back what this screen changed (title, notes, start and due dates, priority,
// list) as they were at opening, or at the last save that a repeat or alert editor made
// meanwhile, whose changes stay. Delete saves the reminder and removes it from the store.
//
// The repeat editor, the alert editor and the share text work on the hand-over list, so each
// is given this reminder alone there.
#include <optional>
#include <string>
#include "eventkitui/EKCalendarChooser.h"
#include "foundation/NSDateComponents.h"
#include "foundation/Ref.h"
#include "reminders/BV_MyDateTimePickerViewController.h"
#include "reminders/BV_PriorityViewController.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIPopoverController.h"
#include "uikit/UISwitch.h"
#include "uikit/UITableViewController.h"
#include "uikit/UITextField.h"
#include "uikit/UITextView.h"

class EKAlarm;
class EKCalendar;
class EKEventStore;
class EKReminder;
class EKStructuredLocation;
class BV_MyReminderEditViewController;

class BV_MyReminderEditViewControllerDelegate {
public:
    virtual ~BV_MyReminderEditViewControllerDelegate() = default;
    virtual void editReminderDidFinishReminder(BV_MyReminderEditViewController& editor, const Ref<EKReminder>& reminder) {
        (void)editor;
        (void)reminder;
    }
    // Never sent by the editor.
    virtual void didCancelReminderReminder(BV_MyReminderEditViewController& editor, const Ref<EKReminder>& reminder) {
        (void)editor;
        (void)reminder;
    }
    virtual void didDeleteReminderReminder(BV_MyReminderEditViewController& editor, const Ref<EKReminder>& reminder) {
        (void)editor;
        (void)reminder;
    }
};

class BV_MyReminderEditViewController : public UITableViewController,
                                        public UITextViewDelegate,
                                        public UITextFieldDelegate,
                                        public UIActionSheetDelegate,
                                        public UIAlertViewDelegate,
                                        public EKCalendarChooserDelegate,
                                        public BV_PriorityViewControllerDelegate,
                                        public MyDateTimePickerViewControllerDelegate {
public:
    enum Section : long { kTitle, kDue, kRepeat, kAlert, kPriority, kList, kNotes, kDelete, kShare, kSectionCount };

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void cancelAction();
    void doneAction();

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    bool textViewShouldEndEditing(UITextView& textView) override;
    void selectDateDidFinishSelectedDate(BV_MyDateTimePickerViewController& picker, NSDate selectedDate) override;
    void priorityViewControllerDidSelectPriority(BV_PriorityViewController& picker, NSInteger priority) override;
    void calendarChooserDidFinish(EKCalendarChooser& chooser) override;
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    // The place of a location alert: set on the alarm, which is added to the reminder, saved
    // with commit. Nothing in the application sends it.
    void structuredLocationViewControllerDidFinishSelectLocationForAlarm(UIViewController& sender,
                                                                        const Ref<EKStructuredLocation>& location,
                                                                        const Ref<EKAlarm>& alarm);
    // Copies a switch's state into its flag and reloads; no control is wired to it.
    void mySelector(UISwitch& sender);

    // The texts of the value rows, as the table shows them.
    std::string dueText() const;

    BV_MyReminderEditViewControllerDelegate* theDelegate = nullptr;
    Ref<EKReminder> theReminder;
    Ref<UIPopoverController> popOver;
    Ref<UITextView> theTextView; // unused
    Ref<UISwitch> remindOnDateSwitch;
    Ref<UISwitch> remindOnLocationSwitch;
    Ref<UITextField> theTitleTextField;
    bool isRemindOnDate = false;
    bool isRemindOnLocation = false;
    Ref<UIActionSheet> alertForConfirmation; // never set
    Ref<UIActionSheet> deleteSheet;
    Ref<UIAlertView> saveFailedAlert;

protected:
    // The store the reminder is saved in, removed from and whose lists the chooser shows.
    virtual Ref<EKEventStore> reminderStore() const;
    // The sections of the text cells Done reads.
    virtual long titleSection() const { return kTitle; }
    virtual long notesSection() const { return kNotes; }
    // Saves the reminder, removes it, and closes the screen when the removal succeeds.
    void removeReminder();
    void handOverThisReminder();
    // The rows' screens, pushed: the due picker from its interface file at the due date, the
    // repeat editor on this reminder alone, the priority picker, the list chooser.
    void pushDuePicker(const Ref<BV_MyDateTimePickerViewController>& picker, const char* nibName);
    void pushRepeatEditor(const Ref<UITableViewController>& editor);
    void pushPriorityPicker(const Ref<BV_PriorityViewController>& picker);
    void pushListChooser();

private:
    // What this screen writes, kept to be put back by Cancel.
    struct Snapshot {
        std::string title;
        std::optional<std::string> notes;
        std::optional<NSDateComponents> startDateComponents, dueDateComponents;
        NSInteger priority = 0;
        Ref<EKCalendar> calendar;
        long long rowID = 0, stamp = 0; // the stored version it was taken of
    };
    void takeSnapshot();
    void shareAction();
    void deleteAction();
    Snapshot snapshot_;
};
