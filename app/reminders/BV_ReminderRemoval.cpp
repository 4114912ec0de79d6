/*
 * Deletes reminders in two stages: a loop stages each removal in the store without committing,
 * then one commit writes them together. The list of staged reminders becomes the result unless the
 * commit is refused whole, when the result is empty. Causes of failure go to the optional
 * leftovers along the way.
 */
#include "reminders/BV_ReminderRemoval.h"

#include "Classes/RemovalLeftovers.h"
#include "eventkit/EKCalendar.h"
#include "eventkit/EKEventStore.h"
#include "foundation/NSLog.h"

std::vector<Ref<EKReminder>> BV_ReminderRemoval::removeReminders(EKEventStore& store,
                                                                 const std::vector<Ref<EKReminder>>& reminders,
                                                                 const Progress& progress, std::atomic<bool>* stop,
                                                                 const std::string& logName,
                                                                 const FailureLines& lines, RemovalLeftovers* leftovers) {
    std::vector<Ref<EKReminder>> removed;
    const size_t n = reminders.size();
    for (size_t k = 0; k < n; ++k) {
        // exchange reads and clears the flag in one step, so a request to stop is used up here and
        // does not end the next job too.
        if (stop && stop->exchange(false)) break;
        if (progress) progress(k + 1, n);
        const Ref<EKReminder>& reminder = reminders[k];
        if (!reminder) continue;
        // Without a refreshFailed line the reminder is skipped silently, neither logged nor
        // counted as a leftover.
        if (!reminder->refresh()) {
            if (!lines.refreshFailed) continue;
            NSLog(lines.refreshFailed);
        }
        NSError error;
        if (store.removeReminderCommitError(reminder, false, &error)) {
            removed.push_back(reminder);
            continue;
        }
        if (!logName.empty())
            NSLogf("%s: Error saving context: %s", logName.c_str(), error.localizedDescription.c_str());
        if (!leftovers || error.code == EKErrorObjectNotFound) continue; // gone already
        if (reminder->calendar && !reminder->calendar->allowsContentModifications())
            leftovers->keptInCalendar(*reminder->calendar);
        else
            leftovers->failed(error.localizedDescription);
    }
    NSError failure;
    // Also reached after a stop, so removals staged before it are still written.
    if (store.commit(&failure)) return removed;
    if (lines.commitFailed) NSLog(lines.commitFailed);
    if (failure.code == EKErrorObjectChangedElsewhere) {
        // The rest was written; those changed meanwhile stay as the other program left them.
        if (leftovers) leftovers->failed(failure.localizedDescription, failure.detailedErrors.size());
        return removed;
    }
    // Nothing was written: every reminder stays.
    if (leftovers) leftovers->failed(failure.localizedDescription, removed.size());
    // Discards the staged removals, which a later commit on this store could otherwise write. With
    // four staged and the commit refused, four are counted as leftovers and none are returned.
    store.reset();
    return {};
}
