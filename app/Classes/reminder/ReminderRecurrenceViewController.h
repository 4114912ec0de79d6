#pragma once
// ReminderRecurrenceViewController: the older repeat editor of a reminder, pushed by the older
// reminder editor. It reads the rule as the reminder repeat editor does and saves through the
// events store. "Change" asks in the event editor's words, then moves every selected reminder
// to the rule's next start after its own start (now without one): start and due become days,
// the due keeping its distance from the start, and the rule is set; each reminder is saved
// once, and one that cannot be saved keeps its rule and dates. Its rows push the event
// editor's picker screens.
#include "reminders/BV_ReminderRecurrenceViewController.h"

class ReminderRecurrenceViewController : public BV_ReminderRecurrenceViewController {
protected:
    Ref<UIViewController> makePicker(Picker kind, const Ref<RecurrenceRuleEditor>& editor) override;
    std::string confirmationText() const override;
    Ref<EKEventStore> reminderStore() const override;
    std::optional<std::string> refusal(const EKReminder& reminder) const override;
    void giveRule(EKReminder& reminder, const Ref<EKRecurrenceRule>& rule) override;
};
