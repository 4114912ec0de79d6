#include "eventkit/EKCalendarItem.h"
#include <algorithm>
#include "eventkit/EKInternal.h"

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

void EKCalendarItem::ownRulesAndAlarms() {
    alarms_.own();
    rules_.own();
}

void EKCalendarItem::setAlarms(const std::vector<Ref<EKAlarm>>& alarms) {
    alarms_ = EKSharedList<EKAlarm>::copies(alarms);
}

void EKCalendarItem::addAlarm(const Ref<EKAlarm>& alarm) {
    if (alarm) alarms_.push_back(alarm->copy());
}

void EKCalendarItem::removeAlarm(const Ref<EKAlarm>& alarm) {
    if (!alarm) return;
    // Found in the list as read: a list shared with copies is this item's own once changed.
    const std::vector<Ref<EKAlarm>>& list = alarms_.list();
    auto it = std::find(list.begin(), list.end(), alarm);
    if (it == list.end())
        it = std::find_if(list.begin(), list.end(), [&](const Ref<EKAlarm>& a) { return a->isEqual(*alarm); });
    if (it != list.end()) alarms_.erase(size_t(it - list.begin()));
}

void EKCalendarItem::setRecurrenceRules(const std::vector<Ref<EKRecurrenceRule>>& rules) {
    rules_ = EKSharedList<EKRecurrenceRule>::copies(rules);
}

void EKCalendarItem::addRecurrenceRule(const Ref<EKRecurrenceRule>& rule) {
    if (rule) rules_.push_back(rule->copy());
}

void EKCalendarItem::removeRecurrenceRule(const Ref<EKRecurrenceRule>& rule) {
    if (!rule) return;
    const std::vector<Ref<EKRecurrenceRule>>& list = rules_.list();
    auto it = std::find(list.begin(), list.end(), rule);
    if (it == list.end())
        it = std::find_if(list.begin(), list.end(), [&](const Ref<EKRecurrenceRule>& r) { return *r == *rule; });
    if (it != list.end()) rules_.erase(size_t(it - list.begin()));
}
