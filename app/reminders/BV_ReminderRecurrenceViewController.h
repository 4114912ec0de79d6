#pragma once
// BV_ReminderRecurrenceViewController: the repeat rule of one reminder, the first of the
// application's selectedReminders, pushed by the reminder editor. Its state is the shared
// repeat-rule model; the reminder's start date components give the start's day, month and
// week-day ordinal, each only when the reminder has them. Yearly rules can be saved here.
// "Change" gives every selected reminder the rule, with its due date (in the system zone) as
// its start too, saved once each; a reminder without a due date is refused before anything
// changes, and a failed save puts that reminder's rule and dates back.
//
// The share text uses a fresh one to read a reminder's rule into that state, without loading
// its view.
//
// The table is the event editor's; its rows push the reminder twins of the picker screens.
#include <optional>
#include <string>
#include "Classes/events/RecurrenceRuleTableViewController.h"
#include "Classes/events/SetRecurrenceTimeViewController.h"
#include "foundation/Ref.h"
#include "reminders/BV_SelectFrequencyViewController.h"
#include "uikit/UIActionSheet.h"

class EKEventStore;
class EKReminder;

class BV_ReminderRecurrenceViewController : public RecurrenceRuleTableViewController,
                                            public UIActionSheetDelegate,
                                            public SelectFrequencyViewControllerDelegate,
                                            public SetRecurrenceTimeViewControllerrDelegate {
public:
    // Title "Repeat".
    void initWithStyle(UITableViewStyle style) override;
    // Reads the first selected reminder's rule; Done on the right, Cancel on the left.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Reads `reminder`'s first rule into the state (a reminder without rules reads as Daily,
    // interval 0, nothing checked).
    void readRuleOfReminder(const EKReminder& reminder);

    void cancelAction();
    // Asks for confirmation; nothing while the interval is 0.
    void doneAndSave();
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    void selectFrequencyDidFinishSelectedFrequency(UIViewController& sender, int frequency) override;
    // Gives the reminder's own due date the hour and minute and saves it (commit); a reminder
    // without an identifier or without a due date is left alone. Other items that share its
    // external identifier (copies imported elsewhere) are not touched. Nothing calls it.
    void adjustDateOfRepeatingReminderWithHourAndMinuteForEventStore(const Ref<EKReminder>& reminder, int hour,
                                                                     int minute, const Ref<EKEventStore>& store);

protected:
    // The reminder twins of the picker screens, with their interface files.
    Ref<UIViewController> makePicker(Picker kind, const Ref<RecurrenceRuleEditor>& editor) override;
    // The confirmation sheet's title.
    virtual std::string confirmationText() const;
    // The store the reminders are saved in.
    virtual Ref<EKEventStore> reminderStore() const;
    // A warning when this reminder cannot take a rule; checked for every selected reminder
    // before any is changed.
    virtual std::optional<std::string> refusal(const EKReminder& reminder) const;
    // Sets the rule and the dates that go with it on one reminder, unsaved.
    virtual void giveRule(EKReminder& reminder, const Ref<EKRecurrenceRule>& rule);

private:
    // Gives each selected reminder the rule, saving it once; false (with the warning shown)
    // when one was refused or could not be saved, which then keeps its rule and dates.
    bool applyRule(const Ref<EKRecurrenceRule>& rule);
};
