#include "reminders/BV_MyUtilities.h"

#include <utility>
#include "eventkit/EKReminder.h"
#include "foundation/NSBundle.h"

bool BV_MyUtilities::checkAnyRepeatingReminders(const std::vector<Ref<EKReminder>>& reminders) const {
    for (const Ref<EKReminder>& reminder : reminders)
        if (reminder && reminder->hasRecurrenceRules()) return true;
    return false;
}

OffsetParts BV_MyUtilities::convertTimeIntervalToStringForDate(NSTimeInterval interval,
                                                               const std::optional<NSDate>& date) const {
    MyUtilities shared;
    return shared.convertTimeIntervalToStringForDate(interval, date);
}

bool BV_MyUtilities::compareDatesAndDate2(const std::optional<NSDate>& date1,
                                          const std::optional<NSDate>& date2) {
    return MyUtilities::compareDatesAndDate2(date1, date2);
}

std::optional<std::string> BV_MyUtilities::getPriorityNameForPriority(NSInteger priority) {
    const std::pair<NSInteger, const char*> names[] = {
        {0, "None"}, {1, "High"}, {5, "Medium"}, {9, "Low"}};
    for (const auto& [number, name] : names)
        if (number == priority) return NSLocalizedString(name);
    return std::nullopt;
}
