#include "reminders/BV_ReminderValues.h"

#include <cstddef>
#include "eventkit/EKReminder.h"

BV_ReminderValues::BV_ReminderValues(const EKReminder& reminder, EKBorrow b)
    : calendarItemIdentifier(reminder.record().localIdentifier, b), title(reminder.title, b) {
    takeFieldsOf(reminder);
}

BV_ReminderValues BV_ReminderValues::of(const EKReminder& reminder) {
    BV_ReminderValues v;
    v.calendarItemIdentifier = reminder.record().localIdentifier;
    v.title = BV_ReminderTitle(reminder.title);
    v.takeFieldsOf(reminder);
    return v;
}

void BV_ReminderValues::takeFieldsOf(const EKReminder& reminder) {
    if (reminder.dueDateComponents) due = *reminder.dueDateComponents;
    if (reminder.startDateComponents) start = *reminder.startDateComponents;
    completed = reminder.isCompleted();
    completionDate = reminder.completionDate();
    priority = reminder.priority;
    hasRecurrenceRules = reminder.hasRecurrenceRules();
}

std::vector<BV_ReminderValues> BV_ReminderValues::ofReminders(const std::vector<Ref<EKReminder>>& reminders) {
    // A big list's reminders and their records lie apart on the heap, and each one read waits
    // for memory in turn. So the reminders a little further on are asked for ahead: first the
    // reminder itself, then, once it is in, the record it points to. The texts are not read
    // here: the values point to them (each is made in place, as a move would count them).
    constexpr size_t kItemAhead = 24, kRecordAhead = 10;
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
        if (const EKReminder* ahead = i + kRecordAhead < n ? reminders[i + kRecordAhead].get() : nullptr) {
            // The store's record of the item (its identifier, its rules) lies apart from it.
            const EKCalendarItem::Record& record = ahead->record();
            __builtin_prefetch(&record.localIdentifier);
            __builtin_prefetch(&record.rules);
        }
        out.emplace_back(*reminders[i], EKBorrow{});
    }
    return out;
}
