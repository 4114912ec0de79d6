#pragma once
// BV_ReminderRecurrenceViewController: the repeat rule of one reminder, the first of the
// application's selectedReminders. Its state is the shared repeat-rule model; the reminder's
// start date components give the start's day, month and week-day ordinal, each only when the
// reminder has them.
//
// The share text uses a fresh one to read a reminder's rule into that state, without loading
// its view.
#include "Classes/events/RecurrenceRuleEditor.h"
#include "foundation/Ref.h"
#include "uikit/UITableViewController.h"

class EKReminder;

class BV_ReminderRecurrenceViewController : public UITableViewController, public RecurrenceRuleEditor {
public:
    // Reads the first selected reminder's rule.
    void viewDidLoad() override;
    // Reads `reminder`'s first rule into the state (a reminder without rules reads as Daily,
    // interval 0, nothing checked).
    void readRuleOfReminder(const EKReminder& reminder);
};
