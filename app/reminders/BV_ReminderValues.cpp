#include "reminders/BV_ReminderValues.h"

#include <cstddef>
#include "eventkit/EKReminder.h"

BV_ReminderValues::BV_ReminderValues(const EKReminder& reminder, EKBorrow b)
    : title(reminder.title, b), record_(reminder.sharedRecord(), b) {
    takeFieldsOf(reminder);
}

BV_ReminderValues BV_ReminderValues::of(const EKReminder& reminder) {
    BV_ReminderValues v;
    v.title = BV_ReminderTitle(reminder.title);
    v.record_ = reminder.sharedRecord();
    v.takeFieldsOf(reminder);
    return v;
}

void BV_ReminderValues::setHasRecurrenceRules(bool repeats) {
    EKSharedList<EKRecurrenceRule>& rules = record_.edit().rules;
    if (!repeats) rules.clear();
    else if (rules.empty())
        rules.push_back(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1, std::nullopt));
}

void BV_ReminderValues::takeFieldsOf(const EKReminder& reminder) {
    if (reminder.dueDateComponents) due = *reminder.dueDateComponents;
    if (reminder.startDateComponents) start = *reminder.startDateComponents;
    completed = reminder.isCompleted();
    completionDate = reminder.completionDate();
    priority = reminder.priority;
}

std::vector<BV_ReminderValues> BV_ReminderValues::ofReminders(const std::vector<Ref<EKReminder>>& reminders) {
    // A big list's reminders lie beyond the cache, and each one read waits for memory in turn.
    // So the reminders a little further on are asked for ahead. Neither the texts nor the
    // records are read here: the values point to them (each is made in place, as a move would
    // count them).
    constexpr size_t kItemAhead = 24;
    const size_t n = reminders.size();
    std::vector<BV_ReminderValues> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (const EKReminder* ahead = i + kItemAhead < n ? reminders[i + kItemAhead].get() : nullptr) {
            // The fields read, each where it lies: the title, the record's pointer (just after
            // the kept lines), completion and priority, the due date's day and time, its zone
            // and whether it is there, and the start date's pointer.
            const char* due = reinterpret_cast<const char*>(&ahead->dueDateComponents);
            for (const void* field :
                 {static_cast<const void*>(&ahead->title),
                  static_cast<const void*>(reinterpret_cast<const char*>(&ahead->keptLines_) + sizeof ahead->keptLines_),
                  static_cast<const void*>(&ahead->completed_), static_cast<const void*>(&ahead->priority),
                  static_cast<const void*>(due + offsetof(NSDateComponents, year)),
                  static_cast<const void*>(due + offsetof(NSDateComponents, minute)),
                  static_cast<const void*>(due + offsetof(NSDateComponents, timeZone)),
                  static_cast<const void*>(due + sizeof ahead->dueDateComponents - 1),
                  static_cast<const void*>(&ahead->startDateComponents)})
                __builtin_prefetch(field);
        }
        out.emplace_back(*reminders[i], EKBorrow{});
    }
    return out;
}
