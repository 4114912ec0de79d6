#include "reminders/BV_ReminderRemoval.h"

#include "eventkit/EKEventStore.h"
#include "foundation/NSLog.h"

std::vector<Ref<EKReminder>> BV_ReminderRemoval::removeReminders(EKEventStore& store,
                                                                 const std::vector<Ref<EKReminder>>& reminders,
                                                                 const Progress& progress, std::atomic<bool>* stop,
                                                                 const std::string& logName,
                                                                 const FailureLines& lines) {
    std::vector<Ref<EKReminder>> removed;
    const size_t n = reminders.size();
    for (size_t k = 0; k < n; ++k) {
        if (stop && stop->exchange(false)) break;
        if (progress) progress(k + 1, n);
        const Ref<EKReminder>& reminder = reminders[k];
        if (!reminder) continue;
        if (!reminder->refresh()) {
            if (!lines.refreshFailed) continue;
            NSLog(lines.refreshFailed);
        }
        NSError error;
        if (store.removeReminderCommitError(reminder, false, &error))
            removed.push_back(reminder);
        else if (!logName.empty())
            NSLogf("%s: Error saving context: %s", logName.c_str(), error.localizedDescription.c_str());
    }
    if (!store.commit() && lines.commitFailed) NSLog(lines.commitFailed);
    return removed;
}
