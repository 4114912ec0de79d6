/*
 * Answers small questions about reminders and words a reminder or a repeat rule as text. Both
 * share texts describe the front reminder of the list and open with the same title line; the
 * longer one goes on through the values the reminder has and takes its repeat wording ready-made
 * from the caller. That wording can be built here too, from the checked choices of a repeat
 * editor. No state is kept between calls, and the labels pass through NSLocalizedString, so the
 * examples below show the untranslated keys.
 */
#include "reminders/BV_MyUtilities.h"

#include <utility>
#include "eventkit/EKReminder.h"
#include "Classes/events/RecurrenceRuleEditor.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDateFormatter.h"

// Null entries are skipped, so a list with gaps answers like one without them.
bool BV_MyUtilities::checkAnyRepeatingReminders(const std::vector<Ref<EKReminder>>& reminders) const {
    for (const Ref<EKReminder>& reminder : reminders)
        if (reminder && reminder->hasRecurrenceRules()) return true;
    return false;
}

// A MyUtilities made for this one call does the work, so nothing held by this object enters the
// result.
OffsetParts BV_MyUtilities::convertTimeIntervalToStringForDate(NSTimeInterval interval,
                                                               const std::optional<NSDate>& date) const {
    MyUtilities shared;
    return shared.convertTimeIntervalToStringForDate(interval, date);
}

bool BV_MyUtilities::compareDatesAndDate2(const std::optional<NSDate>& date1,
                                          const std::optional<NSDate>& date2) {
    return MyUtilities::compareDatesAndDate2(date1, date2);
}

// The match is exact: 1 gives High, but 2 gives no name, although priorityName below words it as
// High. Callers must handle the empty result.
std::optional<std::string> BV_MyUtilities::getPriorityNameForPriority(NSInteger priority) {
    const std::pair<NSInteger, const char*> names[] = {
        {0, "None"}, {1, "High"}, {5, "Medium"}, {9, "Low"}};
    for (const auto& [number, name] : names)
        if (number == priority) return NSLocalizedString(name);
    return std::nullopt;
}

namespace {

// " %i ": a number between two blanks.
std::string spaced(NSInteger n) { return " " + std::to_string(n) + " "; }

std::string titleLine(const EKReminder& reminder) {
    // An item's title is never absent here; an empty one stands for the missing title.
    return NSLocalizedString("Task: ") +
           (reminder.title.empty() ? NSLocalizedString("Untitled ") : reminder.title.str());
}

// Covers the values between the named ones: 1 to 4 are High, 5 is Medium and whatever is left is
// Low, so 7 reads Low. Zero would read Low too, so the share text tests for 0 before it calls
// this.
std::string priorityName(NSInteger priority) {
    if (priority >= 1 && priority <= 4) return NSLocalizedString("High");
    if (priority == 5) return NSLocalizedString("Medium");
    return NSLocalizedString("Low");
}

// The due date in the medium date and short time styles; in the components' own zone when
// they carry one, else in the device's.
std::optional<std::string> dueText(const NSDateComponents& components) {
    // Components that make no date give no text, and the caller then leaves out the whole due
    // line.
    const std::optional<NSDate> date = components.date();
    if (!date) return std::nullopt;
    NSDateFormatter formatter;
    formatter.setDateStyle(NSDateFormatterMediumStyle);
    formatter.setTimeStyle(NSDateFormatterShortStyle);
    if (components.timeZone) formatter.setTimeZone(components.timeZone);
    return formatter.stringFromDate(*date);
}

} // namespace

std::string BV_MyUtilities::tweeterGenerateTxtForReminders(const std::vector<Ref<EKReminder>>& reminders) {
    if (reminders.empty() || !reminders.front()) return "";
    return titleLine(*reminders.front());
}

std::string BV_MyUtilities::generateTxtForRemindersAndRepeatStringInStore(const std::vector<Ref<EKReminder>>& reminders,
                                                                          const std::string& repeatString,
                                                                          const Ref<EKEventStore>&) {
    if (reminders.empty() || !reminders.front()) return "";
    const EKReminder& reminder = *reminders.front();
    std::string text = titleLine(reminder) + "\n";
    if (reminder.priority != 0) text += NSLocalizedString("Priority: ") + priorityName(reminder.priority) + "\n";
    // The caller's wording is used as it stands, and ignored when the reminder has no rule.
    if (reminder.hasRecurrenceRules()) text += NSLocalizedString("Repeat: ") + repeatString + "\n";
    if (reminder.dueDateComponents)
        if (std::optional<std::string> due = dueText(*reminder.dueDateComponents))
            text += NSLocalizedString("Due Date: ") + *due + "\n";
    text += NSLocalizedString("Completed: ") + NSLocalizedString(reminder.completed() ? "Yes" : "No") + "\n";
    if (reminder.location) text += NSLocalizedString("Location: ") + *reminder.location + "\n";
    if (reminder.URL) text += NSLocalizedString("URL: ") + *reminder.URL + "\n";
    // The label ends its own line, so the notes start on the line below it.
    if (reminder.notes) text += NSLocalizedString("Notes: \n") + *reminder.notes + "\n";
    return text;
}

std::string BV_MyUtilities::generateRepeatRuleStringForIntervalDayOfWeekArrayDayOfMonthArrayWeekNumberArraySetWeekNumberOn(
    int frequency, int interval, std::span<const RecurrenceChoiceEntry> dayOfWeekArray,
    std::span<const RecurrenceChoiceEntry> dayOfMonthArray, std::span<const RecurrenceChoiceEntry> weekNumberArray,
    bool setWeekNumberOn) {
    static const char* const names[] = {"Daily", "Weekly", "Monthly", "Yearly"};
    std::string text;
    // The bounds test protects the array index. A frequency outside 0 to 3 adds no name here and
    // no interval in the switch, which leaves ", Every".
    if (frequency >= 0 && frequency <= 3) text += NSLocalizedString(names[frequency]);
    text += ", ";
    text += NSLocalizedString("Every");
    // Joins the pieces of the checked entries with bare commas: "Mon" and "Wed" give "Mon,Wed".
    // The flag, not the length of the output, decides on the comma, so an empty piece in front
    // still gets one after it.
    auto joinChecked = [](std::span<const RecurrenceChoiceEntry> entries, auto piece) {
        std::string out;
        bool first = true;
        for (const RecurrenceChoiceEntry& e : entries) {
            if (!e.checked) continue;
            if (!first) out += ",";
            out += piece(e);
            first = false;
        }
        return out;
    };
    switch (frequency) {
    case 0:
        // The number brings its own blanks: an interval of 2 reads "Daily, Every 2 day(s)".
        text += spaced(interval) + NSLocalizedString("day(s)");
        break;
    case 1:
        text += spaced(interval) + NSLocalizedString("week(s)") + NSLocalizedString(" on ");
        text += joinChecked(dayOfWeekArray, [](const RecurrenceChoiceEntry& e) { return e.dayOfWeekName; });
        break;
    case 2:
        text += spaced(interval) + NSLocalizedString("month(s)") + NSLocalizedString(" ");
        if (!setWeekNumberOn) {
            text += NSLocalizedString("Each") + NSLocalizedString(" ");
            text += joinChecked(dayOfMonthArray, [](const RecurrenceChoiceEntry& e) { return spaced(e.dayOfMonthObj); });
        } else {
            text += NSLocalizedString("On the") + NSLocalizedString(" ");
            // Each flag starts true and is cleared by an unchecked day; positions 0 and 6 count as
            // the weekend. With 1 to 5 checked alone, 0 and 6 clear allDays and weekend, and
            // "weekday" is chosen. allDays must be tested first, because with all seven checked
            // the other two flags are still true.
            bool allDays = true, weekdays = true, weekend = true;
            for (std::size_t i = 0; i < dayOfWeekArray.size(); ++i) {
                if (dayOfWeekArray[i].checked) continue;
                allDays = false;
                if (i == 0 || i == 6) weekend = false;
                else weekdays = false;
            }
            std::string dayPart;
            if (allDays || dayOfWeekArray.empty()) dayPart = NSLocalizedString("day");
            else if (weekdays) dayPart = NSLocalizedString("weekday");
            else if (weekend) dayPart = NSLocalizedString("weekend day");
            else dayPart = joinChecked(dayOfWeekArray, [](const RecurrenceChoiceEntry& e) { return e.dayOfWeekName; });
            // The position goes in front of the day words: "first" and "weekday" give "first
            // weekday".
            for (const RecurrenceChoiceEntry& e : weekNumberArray)
                if (e.checked) dayPart = e.positionName + " " + dayPart;
            text += dayPart;
        }
        break;
    case 3:
        // The yearly text uses the interval alone; none of the three lists is read.
        text += spaced(interval) + NSLocalizedString("year(s)");
        break;
    default:
        break;
    }
    return text;
}
