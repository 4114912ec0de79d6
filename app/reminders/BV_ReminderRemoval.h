#pragma once
// Removes a list of reminders from a store on a job's thread: each one that the store still
// holds as it was fetched is removed without committing, then the store commits once. A
// reminder removed or changed elsewhere since the fetch is left alone and the job goes on.
#include <atomic>
#include <functional>
#include <string>
#include <vector>
#include "foundation/Ref.h"

class EKEventStore;
class EKReminder;

class BV_ReminderRemoval {
public:
    // Called with (k + 1) / n before the k-th reminder is looked at.
    using Progress = std::function<void(float fraction)>;
    // The reminders removed. When `stop` is given and found set before a reminder, it is
    // cleared and the removal ends there (what was removed is still committed). A failed removal
    // is logged under `logName` and skipped.
    static std::vector<Ref<EKReminder>> removeReminders(EKEventStore& store, const std::vector<Ref<EKReminder>>& reminders,
                                                        const Progress& progress, std::atomic<bool>* stop,
                                                        const std::string& logName);
};
