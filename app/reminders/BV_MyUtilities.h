#pragma once
// BV_MyUtilities: the reminders module's helpers. The module asks it whether a list of
// reminders repeats, for an alert offset in calendar parts, for the same-day test and for the
// names of the reminder priorities. The offset and same-day operations are those of the
// shared MyUtilities; the priority names follow the reminder store's scale (1 the highest).
// An instance keeps nothing that its callers read.
#include <optional>
#include <span>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "addressbook/AddressBook.h"
#include "foundation/NSDate.h"
#include "foundation/NSObjCRuntime.h"
#include "foundation/Ref.h"

class EKEventStore;
class EKReminder;
struct RecurrenceChoiceEntry;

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

    // Share text. The full description of the first reminder of the list, one line per value
    // that it has, each ending in a newline; "" for an empty list. `store` is not consulted.
    static std::string generateTxtForRemindersAndRepeatStringInStore(const std::vector<Ref<EKReminder>>& reminders,
                                                                     const std::string& repeatString,
                                                                     const Ref<EKEventStore>& store);
    // The one-line form: "Task: " and the first reminder's title; "" for an empty list.
    static std::string tweeterGenerateTxtForReminders(const std::vector<Ref<EKReminder>>& reminders);
    // A repeat rule in words, from a repeat editor's state (frequency 0 Daily ... 3 Yearly).
    static std::string generateRepeatRuleStringForIntervalDayOfWeekArrayDayOfMonthArrayWeekNumberArraySetWeekNumberOn(
        int frequency, int interval, std::span<const RecurrenceChoiceEntry> dayOfWeekArray,
        std::span<const RecurrenceChoiceEntry> dayOfMonthArray, std::span<const RecurrenceChoiceEntry> weekNumberArray,
        bool setWeekNumberOn);
};
