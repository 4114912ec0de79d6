#pragma once
// EKReminder: one reminder of a store. Start and due dates are date components: with hour and
// minute a timed date, without them a day; their time zone, when set, fixes the moment.
#include <optional>
#include "eventkit/EKCalendarItem.h"
#include "eventkit/EKOptionalDateComponents.h"
#include "foundation/NSDateComponents.h"

class EKReminder : public EKCalendarItem {
public:
    EKReminder() = default;
    // A new reminder of the store, not yet saved.
    static Ref<EKReminder> reminderWithEventStore(const Ref<EKEventStore>& eventStore);
    Ref<EKReminder> copy() const;

    bool isCompleted() const { return completed_; }
    bool completed() const { return completed_; }
    // Setting it YES sets the completion date to now, NO clears it.
    void setCompleted(bool completed);
    const std::optional<NSDate>& completionDate() const { return completionDate_; }
    // Setting a date marks the reminder completed; none marks it not completed.
    void setCompletionDate(std::optional<NSDate> date);

    // The values below lie in the order the list screens read them for every reminder of a
    // list (completion, priority, due date), so that each reminder's are close together; the
    // start date, which few have, lies apart (see EKOptionalDateComponents).

    // --- For the store. ---
    bool completed_ = false;
    std::optional<NSDate> completionDate_;

    // 0 none, 1 the highest ... 9 the lowest. A save refuses others.
    NSInteger priority = 0;
    std::optional<NSDateComponents> dueDateComponents;
    EKOptionalDateComponents startDateComponents;
};
