#include "eventkit/EKCalendarItem.h"
#include <algorithm>
#include "eventkit/EKInternal.h"

namespace {
template <class T> std::vector<Ref<T>> copied(const std::vector<Ref<T>>& from) {
    std::vector<Ref<T>> out;
    out.reserve(from.size());
    for (auto& x : from)
        if (x) out.push_back(x->copy());
    return out;
}
} // namespace

EKCalendarItem::EKCalendarItem(const EKCalendarItem& other) { *this = other; }

EKCalendarItem& EKCalendarItem::operator=(const EKCalendarItem& other) {
    if (this == &other) return *this;
    calendar = other.calendar;
    title = other.title;
    location = other.location;
    notes = other.notes;
    URL = other.URL;
    timeZone = other.timeZone;
    store = other.store;
    rowID = other.rowID;
    stamp = other.stamp;
    localIdentifier_ = other.localIdentifier_;
    externalIdentifier_ = other.externalIdentifier_;
    creationDate_ = other.creationDate_;
    lastModifiedDate_ = other.lastModifiedDate_;
    alarms_ = copied(other.alarms_);
    rules_ = copied(other.rules_);
    keepDates_ = other.keepDates_;
    datesSet_ = other.datesSet_;
    keptLines_ = other.keptLines_;
    return *this;
}

void EKCalendarItem::forgetStoredIdentity() {
    rowID = 0;
    stamp = 0;
    localIdentifier_ = EKNewIdentifier();
    externalIdentifier_ = localIdentifier_;
    creationDate_.reset();
    lastModifiedDate_.reset();
    keepDates_ = false;
    datesSet_ = 0;
}

void EKCalendarItem::setAlarms(const std::vector<Ref<EKAlarm>>& alarms) { alarms_ = copied(alarms); }

void EKCalendarItem::addAlarm(const Ref<EKAlarm>& alarm) {
    if (alarm) alarms_.push_back(alarm->copy());
}

void EKCalendarItem::removeAlarm(const Ref<EKAlarm>& alarm) {
    if (!alarm) return;
    auto it = std::find(alarms_.begin(), alarms_.end(), alarm);
    if (it == alarms_.end())
        it = std::find_if(alarms_.begin(), alarms_.end(),
                          [&](const Ref<EKAlarm>& a) { return a->isEqual(*alarm); });
    if (it != alarms_.end()) alarms_.erase(it);
}

void EKCalendarItem::setRecurrenceRules(const std::vector<Ref<EKRecurrenceRule>>& rules) {
    rules_ = copied(rules);
}

void EKCalendarItem::addRecurrenceRule(const Ref<EKRecurrenceRule>& rule) {
    if (rule) rules_.push_back(rule->copy());
}

void EKCalendarItem::removeRecurrenceRule(const Ref<EKRecurrenceRule>& rule) {
    if (!rule) return;
    auto it = std::find(rules_.begin(), rules_.end(), rule);
    if (it == rules_.end())
        it = std::find_if(rules_.begin(), rules_.end(),
                          [&](const Ref<EKRecurrenceRule>& r) { return *r == *rule; });
    if (it != rules_.end()) rules_.erase(it);
}
