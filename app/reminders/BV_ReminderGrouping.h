#pragma once
// The due-state sections of the reminder list: which section a reminder belongs to, and the
// section table (section key to the reminders of that section, in section order).
//
//   Completed  the reminder is completed
//   Past due   not completed, due earlier than now on another day
//   Today      not completed, due on the current day (earlier or later), or without a due date
//   Upcoming   not completed, due later than now on another day
// A not-completed reminder whose due components make no date is in no section. Days are those
// of the current calendar.
//
// Grouping works out each reminder's due date, day and section once, then sorts each section
// by those values: the dated ones by due date before the undated ones by creation date, the
// completed ones by completion date. It may run on any thread.
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "foundation/NSDate.h"
#include "foundation/NSDateComponents.h"
#include "foundation/Ref.h"

class EKReminder;
class NSCalendar;

enum class BV_ReminderSection { PastDue, Today, Upcoming, Completed, None };

// The section keys: at once keys of the table, section headers and scope titles.
//
// The plain keys of the older list go with other rules: a reminder not completed is past due
// when due earlier than now and upcoming when due later (on the current day too), today only
// when due exactly now or undated; sections keep the order the reminders came in, and list in
// the order Today, Completed, Past due, Upcoming.
struct BV_ReminderSectionKeys {
    std::string keyPastDue, keyToday, keyUpComing, keyCompleted;
    bool byMoment = false; // the older list's rules
    static BV_ReminderSectionKeys localized();
    // "pastDue", "today", "upcoming", "completed", as they stand.
    static BV_ReminderSectionKeys plain();
    // The four keys in display order.
    std::vector<std::string> inDisplayOrder() const {
        if (byMoment) return {keyToday, keyCompleted, keyPastDue, keyUpComing};
        return {keyPastDue, keyToday, keyUpComing, keyCompleted};
    }
    // The section a key names; None for any other text.
    BV_ReminderSection sectionForKey(const std::string& key) const;
};

using BV_ReminderSectionTable = std::map<std::string, std::vector<Ref<EKReminder>>>;

class BV_ReminderGrouping {
public:
    // The section of a reminder seen at `now` in `calendar`.
    static BV_ReminderSection sectionOf(bool completed, const std::optional<NSDateComponents>& due, NSDate now,
                                        const NSCalendar& calendar);
    // For each of `keys` that names a section and has reminders, the section's reminders in
    // section order. Keys other than the four yield nothing. Now and the calendar are read once.
    static BV_ReminderSectionTable group(const std::vector<Ref<EKReminder>>& reminders,
                                         const std::vector<std::string>& keys, const BV_ReminderSectionKeys& names);
    // The non-empty lists of the present keys, in display order.
    static std::vector<std::vector<Ref<EKReminder>>> sortedValues(const BV_ReminderSectionTable& table,
                                                                  const BV_ReminderSectionKeys& names);
    // The present keys in display order (an empty list keeps its key).
    static std::vector<std::string> sortedKeys(const BV_ReminderSectionTable& table,
                                               const BV_ReminderSectionKeys& names);
};
