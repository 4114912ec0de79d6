#pragma once
// Copies or moves a list of reminders on a job's thread: each copy is a new reminder of the
// store built field by field from its source, its start and due dates shifted by a number of
// seconds, optionally into another list. Saves and removals wait for one commit at the end; a
// source is removed only after its copy was saved. A source removed or changed elsewhere since
// it was fetched, a destination list deleted meanwhile, or (for a move) a source whose list no
// longer takes changes is skipped and counted.
//
// A copy starts not completed, without URL and zone, and its location alarms have no trigger;
// a date-only due date gains 00:00. A move keeps all of these as they were.
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "Classes/RemovalLeftovers.h"
#include "foundation/NSDateComponents.h"
#include "foundation/Ref.h"

class EKCalendar;
class EKEventStore;
class EKReminder;

class BV_ReminderCopy {
public:
    // Called with (i + 1, n) before the i-th reminder is looked at.
    using Progress = std::function<void(size_t done, size_t total)>;
    struct Result {
        std::vector<Ref<EKReminder>> copies; // saved (and committed when `committed`)
        size_t skipped = 0;
        // Of a move, the skipped sources whose list takes no changes, by list (also in `skipped`).
        RemovalLeftovers keptSources{RemovalLeftovers::Items::Reminders, RemovalLeftovers::Work::Move};
        bool committed = true;
        std::string error; // of a refused commit
    };

    // The new reminder for `source`, not saved.
    // With `copiesPriority` off a copy (not a move) starts without priority.
    static Ref<EKReminder> copyOfReminder(const EKReminder& source, const Ref<EKEventStore>& store,
                                          const Ref<EKCalendar>& destination, long shift, bool move,
                                          bool copiesPriority = true);
    // Date components moved by `shift` seconds. A copy splits the shifted moment in the current
    // calendar into year to minute; a move keeps the components' zone and a date-only value
    // date-only. None when the components make no date.
    static std::optional<NSDateComponents> shiftedComponents(const std::optional<NSDateComponents>& components,
                                                             long shift, bool move);
    static Result copyReminders(const Ref<EKEventStore>& store, const std::vector<Ref<EKReminder>>& reminders,
                                const Ref<EKCalendar>& destination, long shift, bool move, const Progress& progress,
                                bool copiesPriority = true);
};
