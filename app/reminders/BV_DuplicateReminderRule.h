#pragma once
// When two reminders count as duplicates, and which reminders of a list a scan marks for
// removal. Everything here works on plain values (BV_ReminderValues) and may run on any thread.
//
// The scan walks the list in order; each reminder r that is not marked is compared with every
// later reminder s that is not marked. A pair of duplicates marks one of the two, and only ever
// while a duplicate of the marked one stays:
//   - r repeats, or r already stands as the kept duplicate of an earlier mark: s is marked;
//   - otherwise r is marked and its duplicate s, call it k, is kept from then on; a later s
//     that duplicates r is marked too only when it also duplicates k.
// A kept reminder is never marked later. The scan stops after the reminder at which 151 or more
// are marked.
#include <cstddef>
#include <functional>
#include <vector>
#include "foundation/NSDateComponents.h"
#include "reminders/BV_ReminderValues.h"

class BV_DuplicateReminderRule {
public:
    using Values = BV_ReminderValues;

    // Year, month and day equal; hour and minute too when both carry a time zone.
    static bool isDateComponent1EqualsToDateComponent2(const NSDateComponents& a, const NSDateComponents& b);
    static bool isDateComponent1EqualsToDateComponent2(const BV_ReminderDate& a, const BV_ReminderDate& b);
    // The same completed flag; when both are completed and either has a completion date, both
    // have one and they fall on the same day.
    static bool isDupCompareCompletionForReminder1AndReminder2(const Values& a, const Values& b);
    // No title, no due or start date, no completion date and no priority.
    static bool isEmpty(const Values& r);
    static bool is1_andOnly1ReminderIsEmptyAnd(const Values& a, const Values& b);
    // The duplicate test; `first` is the earlier reminder of the scan.
    static bool isReminderDuplicatedWithReminder(const Values& first, const Values& second);
    // Whether the scan takes the pair as duplicates: different identifiers, the duplicate test,
    // and not exactly one of the two empty.
    static bool countsAsDuplicates(const Values& first, const Values& second);

    static constexpr size_t kStopAtMarks = 151;
    // Called with (i + 1) / count before the reminder at i is compared.
    using Progress = std::function<void(size_t done, size_t total)>;
    // The positions of the marked reminders, in marking order. Compares only reminders that can
    // pass the test: the same completed flag, the same due day or both undated, and the same
    // title (ignoring case and blanks at the ends) unless one is untitled.
    static std::vector<size_t> scan(const std::vector<Values>& reminders, const Progress& progress = {});
    // The same marks by comparing every later reminder; for checking the scan.
    static std::vector<size_t> scanPairwise(const std::vector<Values>& reminders, const Progress& progress = {});
};
