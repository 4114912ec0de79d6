#pragma once
// Removes a list of reminders from a store on a job's thread: each one that the store still
// holds as it was fetched is removed without committing, then the store commits once. A
// reminder removed or changed elsewhere since the fetch is left alone and the job goes on.
// A commit the store refuses whole removes nothing.
#include <atomic>
#include <functional>
#include <string>
#include <vector>
#include "foundation/Ref.h"

class EKEventStore;
class EKReminder;
class RemovalLeftovers;

// Lines a caller wants in the log: with `refreshFailed`, a reminder whose refresh fails is
// logged with it and its removal still tried (the store refuses it, so nothing changed
// elsewhere is lost); `commitFailed` is logged when the final commit fails.
struct BV_ReminderRemovalLines {
    const char* refreshFailed = nullptr;
    const char* commitFailed = nullptr;
};

class BV_ReminderRemoval {
public:
    // Called with (k + 1) / n before the k-th reminder is looked at.
    using Progress = std::function<void(size_t done, size_t total)>;
    using FailureLines = BV_ReminderRemovalLines;
    // The reminders removed. When `stop` is given and found set before a reminder, it is
    // cleared and the removal ends there (what was removed is still committed). A failed removal
    // is logged under `logName` (with none, not logged) and skipped; with `leftovers` it is
    // counted there with its cause (a list that takes no changes, or the store's reason), as is
    // each reminder a refused commit kept.
    static std::vector<Ref<EKReminder>> removeReminders(EKEventStore& store, const std::vector<Ref<EKReminder>>& reminders,
                                                        const Progress& progress, std::atomic<bool>* stop,
                                                        const std::string& logName, const FailureLines& lines = {},
                                                        RemovalLeftovers* leftovers = nullptr);
};
