#pragma once
// BV_MyUtilities: the reminders module's helpers. The module asks it whether a list of
// reminders repeats, for an alert offset in calendar parts, for the same-day test and for the
// names of the reminder priorities. The offset and same-day operations are those of the
// shared MyUtilities; the priority names follow the reminder store's scale (1 the highest).
// An instance keeps nothing that its callers read.
#include <optional>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "addressbook/AddressBook.h"
#include "foundation/NSDate.h"
#include "foundation/NSObjCRuntime.h"
#include "foundation/Ref.h"

class EKReminder;

class BV_MyUtilities {
public:
    // Never set by the module.
    ABAddressBookRef AddressBook = nullptr;

    // YES at the first reminder of the list that has a recurrence rule; NO otherwise (the
    // empty list included).
    bool checkAnyRepeatingReminders(const std::vector<Ref<EKReminder>>& reminders) const;
    // The current calendar's years, months, days, hours, minutes and seconds between now and
    // now plus `interval`, each non-zero part also written " %d unit(s)" into theString (not
    // localized). `date` is not consulted.
    OffsetParts convertTimeIntervalToStringForDate(NSTimeInterval interval,
                                                   const std::optional<NSDate>& date) const;
    // YES when both are missing, or both fall on the same day of the current calendar.
    static bool compareDatesAndDate2(const std::optional<NSDate>& date1,
                                     const std::optional<NSDate>& date2);
    // The localized name of 0 "None", 1 "High", 5 "Medium" and 9 "Low"; none for any other.
    static std::optional<std::string> getPriorityNameForPriority(NSInteger priority);
};
