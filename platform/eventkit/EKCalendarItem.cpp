/*
 * Changes an item's identity, alarms and recurrence rules. Each write to the record goes through
 * editRecord(), so occurrences sharing the old record keep their values. Objects passed in are
 * copied, and removal therefore falls back from pointer to value comparison.
 */
#include "eventkit/EKCalendarItem.h"
#include <algorithm>
#include "eventkit/EKInternal.h"

void EKCalendarItem::forgetStoredIdentity() {
    rowID = 0;
    stamp = 0;
    Record& r = editRecord();
    r.localIdentifier = EKNewIdentifier();
    // The copy must not keep the external identifier of the item it came from.
    r.externalIdentifier = r.localIdentifier;
    r.creationDate.reset();
    r.lastModifiedDate.reset();
    r.keepDates = false;
    r.datesSet = 0;
}

void EKCalendarItem::ownRulesAndAlarms() {
    Record& r = editRecord();
    r.alarms.own();
    r.rules.own();
}

void EKCalendarItem::setAlarms(const std::vector<Ref<EKAlarm>>& alarms) {
    editRecord().alarms = EKSharedList<EKAlarm>::copies(alarms);
}

void EKCalendarItem::addAlarm(const Ref<EKAlarm>& alarm) {
    if (alarm) editRecord().alarms.push_back(alarm->copy());
}

void EKCalendarItem::removeAlarm(const Ref<EKAlarm>& alarm) {
    if (!alarm) return;
    // Found in the list as read: a list shared with copies is this item's own once changed.
    const std::vector<Ref<EKAlarm>>& list = record().alarms.list();
    // Identity goes first: of two equal alarms, the very one passed is removed.
    auto it = std::find(list.begin(), list.end(), alarm);
    if (it == list.end())
        it = std::find_if(list.begin(), list.end(), [&](const Ref<EKAlarm>& a) { return a->isEqual(*alarm); });
    // Passed as an index, because the iterator belongs to the list as read, which editRecord() may
    // replace with another.
    if (it != list.end()) editRecord().alarms.erase(size_t(it - list.begin()));
}

void EKCalendarItem::setRecurrenceRules(const std::vector<Ref<EKRecurrenceRule>>& rules) {
    editRecord().rules = EKSharedList<EKRecurrenceRule>::copies(rules);
}

void EKCalendarItem::addRecurrenceRule(const Ref<EKRecurrenceRule>& rule) {
    if (rule) editRecord().rules.push_back(rule->copy());
}

void EKCalendarItem::removeRecurrenceRule(const Ref<EKRecurrenceRule>& rule) {
    if (!rule) return;
    const std::vector<Ref<EKRecurrenceRule>>& list = record().rules.list();
    auto it = std::find(list.begin(), list.end(), rule);
    // Only the first equal rule goes; later duplicates stay.
    if (it == list.end())
        it = std::find_if(list.begin(), list.end(), [&](const Ref<EKRecurrenceRule>& r) { return *r == *rule; });
    if (it != list.end()) editRecord().rules.erase(size_t(it - list.begin()));
}
