#include "eventkit/EKReminder.h"

Ref<EKReminder> EKReminder::copy() const {
    auto r = std::make_shared<EKReminder>(*this);
    r->ownRulesAndAlarms();
    r->keptLines_ = keptLines(); // read from the store now: the copy has no row of its own
    r->forgetStoredIdentity();
    return r;
}

void EKReminder::setCompleted(bool completed) {
    completed_ = completed;
    completionDate_ = completed ? std::optional<NSDate>(NSDate::date()) : std::nullopt;
}

void EKReminder::setCompletionDate(std::optional<NSDate> date) {
    completionDate_ = date;
    completed_ = date.has_value();
}
