/*
 * Turns an event's dates, repeat rules and alarms into the localized lines the event screens show,
 * and builds the delete confirmation and its row. Repeat and alert texts work alike: a lookup
 * compares the rules or alarms with a fixed table, and the index it finds picks the title, 0
 * meaning there is none. The English titles double as keys for EventKitUILocalizedString. The
 * sheet and the span function belong together, since the span is read back from the place of the
 * tapped button.
 */
#include "eventkitui/EKEventTexts.h"

#include <cmath>
#include "eventkitui/EventKitUILocalizedString.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"
#include "uikit/UIColor.h"
#include "uikit/UILabel.h"

namespace {

std::string formatted(NSDate date, NSDateFormatterStyle dateStyle, NSDateFormatterStyle timeStyle,
                      const Ref<NSTimeZone>& zone) {
    NSDateFormatter f;
    f.setDateStyle(dateStyle);
    f.setTimeStyle(timeStyle);
    f.setTimeZone(zone);
    return f.stringFromDate(date);
}

} // namespace

NSDate EKEventLastDayOfAllDayEvent(const EKEvent& event) {
    auto calendar = NSCalendar::currentCalendar();
    // The end is exclusive, so a second is taken off before the day is found: 3 May 00:00 to 5 May
    // 00:00 gives 4 May 23:59:59, hence 4 May. With an end at or before the start, the start's own
    // day is used.
    NSDate last = event.endDate > event.startDate ? event.endDate.dateByAddingTimeInterval(-1) : event.startDate;
    return calendar->startOfDayForDate(last);
}

std::vector<std::string> EKEventDateLines(const EKEvent& event) {
    auto calendar = NSCalendar::currentCalendar();
    // Timed events read in the device's zone; all-day events are days, whatever the zone.
    Ref<NSTimeZone> zone = nullptr;
    if (event.isAllDay()) {
        NSDate last = EKEventLastDayOfAllDayEvent(event);
        if (calendar->startOfDayForDate(event.startDate) == last)
            return {formatted(event.startDate, NSDateFormatterFullStyle, NSDateFormatterNoStyle, zone),
                    EventKitUILocalizedString("all-day")};
        return {EventKitUILocalizedFormat("from %@", {formatted(event.startDate, NSDateFormatterFullStyle, NSDateFormatterNoStyle, zone)}),
                EventKitUILocalizedFormat("to %@", {formatted(last, NSDateFormatterFullStyle, NSDateFormatterNoStyle, zone)})};
    }
    // Stepping back a second keeps an event that ends at midnight on one day: 22:00 to 00:00
    // compares as 22:00 and 23:59:59. This moment serves the comparison only; the text shows the
    // real endDate.
    NSDate lastMoment = event.endDate > event.startDate ? event.endDate.dateByAddingTimeInterval(-1) : event.startDate;
    if (calendar->startOfDayForDate(event.startDate) == calendar->startOfDayForDate(lastMoment))
        return {formatted(event.startDate, NSDateFormatterFullStyle, NSDateFormatterNoStyle, zone),
                EventKitUILocalizedFormat("from %@ to %@",
                                          {formatted(event.startDate, NSDateFormatterNoStyle, NSDateFormatterShortStyle, zone),
                                           formatted(event.endDate, NSDateFormatterNoStyle, NSDateFormatterShortStyle, zone)})};
    return {EventKitUILocalizedFormat("from %@", {formatted(event.startDate, NSDateFormatterMediumStyle, NSDateFormatterShortStyle, zone)}),
            EventKitUILocalizedFormat("to %@", {formatted(event.endDate, NSDateFormatterMediumStyle, NSDateFormatterShortStyle, zone)})};
}

const std::vector<EKRepeatChoice>& EKRepeatChoices() {
    // Never must stay first: its frequency and interval are mere fillers, and
    // EKRepeatChoiceForRules starts comparing at index 1.
    static const std::vector<EKRepeatChoice> choices = {
        {"Never", EKRecurrenceFrequencyDaily, 0},
        {"Every Day", EKRecurrenceFrequencyDaily, 1},
        {"Every Week", EKRecurrenceFrequencyWeekly, 1},
        {"Every 2 Weeks", EKRecurrenceFrequencyWeekly, 2},
        {"Every Month", EKRecurrenceFrequencyMonthly, 1},
        {"Every Year", EKRecurrenceFrequencyYearly, 1},
    };
    return choices;
}

std::optional<size_t> EKRepeatChoiceForRules(const std::vector<Ref<EKRecurrenceRule>>& rules) {
    if (rules.empty()) return 0;
    // Two or more rules count as custom even if each would match a choice. The single rule is
    // dereferenced, so it must not be null.
    if (rules.size() != 1) return std::nullopt;
    const EKRecurrenceRule& r = *rules.front();
    // A rule with days, months, positions or an end is more than a plain choice.
    if (!r.daysOfTheWeek.empty() || !r.daysOfTheMonth.empty() || !r.monthsOfTheYear.empty() ||
        !r.weeksOfTheYear.empty() || !r.daysOfTheYear.empty() || !r.setPositions.empty() || r.recurrenceEnd ||
        r.firstDayOfTheWeek != 0)
        return std::nullopt;
    const auto& choices = EKRepeatChoices();
    // Both fields must match: weekly with interval 2 gives index 3, weekly with interval 3 gives
    // nullopt and reads "Custom".
    for (size_t i = 1; i < choices.size(); ++i)
        if (choices[i].frequency == r.frequency && choices[i].interval == r.interval) return i;
    return std::nullopt;
}

std::string EKRepeatText(const std::vector<Ref<EKRecurrenceRule>>& rules) {
    auto choice = EKRepeatChoiceForRules(rules);
    return EventKitUILocalizedString(choice ? EKRepeatChoices()[*choice].title : "Custom");
}

const std::vector<EKAlertChoice>& EKAlertChoices() {
    static const std::vector<EKAlertChoice> choices = {
        {"None", std::nullopt},
        {"At time of event", 0.0},
        {"5 minutes before", -300.0},
        {"15 minutes before", -900.0},
        {"30 minutes before", -1800.0},
        {"1 hour before", -3600.0},
        {"2 hours before", -7200.0},
        {"1 day before", -86400.0},
        {"2 days before", -172800.0},
    };
    return choices;
}

std::optional<size_t> EKAlertChoiceForAlarms(const std::vector<Ref<EKAlarm>>& alarms) {
    if (alarms.empty()) return 0;
    if (alarms.size() != 1) return std::nullopt;
    const EKAlarm& a = *alarms.front();
    if (a.absoluteDate || a.structuredLocation || a.proximity != EKAlarmProximityNone) return std::nullopt;
    const auto& choices = EKAlertChoices();
    // Starting at 1 skips None, the one entry whose offset is empty and must not be dereferenced.
    // Comparing doubles exactly works because the table holds whole seconds: -900 gives index 3,
    // -901 gives nullopt.
    for (size_t i = 1; i < choices.size(); ++i)
        if (*choices[i].offset == a.relativeOffset) return i;
    return std::nullopt;
}

namespace {
// A single alarm at a whole number of minutes, hours or days from the start, worded as the
// choices are ("10 minutes before", "3 hours after"); nothing for any other alarm.
std::optional<std::string> alertOffsetText(const std::vector<Ref<EKAlarm>>& alarms) {
    if (alarms.size() != 1) return std::nullopt;
    const EKAlarm& a = *alarms.front();
    if (a.absoluteDate || a.structuredLocation || a.proximity != EKAlarmProximityNone) return std::nullopt;
    const double offset = a.relativeOffset;
    const double size = std::abs(offset);
    // Less than a minute, parts of a minute, and NaN or infinity (whose remainder is NaN, not 0)
    // have no wording here. The upper bound keeps the count within a long.
    if (size < 60 || std::fmod(size, 60) != 0 || size > 1e9) return std::nullopt;
    struct Unit {
        double seconds;
        const char* one;
        const char* many;
    };
    const bool before = offset < 0;
    const Unit units[] = {
        {86400, before ? "1 day before" : "1 day after", before ? "%@ days before" : "%@ days after"},
        {3600, before ? "1 hour before" : "1 hour after", before ? "%@ hours before" : "%@ hours after"},
        {60, before ? "1 minute before" : "1 minute after", before ? "%@ minutes before" : "%@ minutes after"},
    };
    // Largest unit first, so the count stays small: -604800 is 7 days before, 10800 is 3 hours
    // after, and 5400 is no whole number of hours and becomes 90 minutes after. The last unit
    // takes whatever remains, as the size is a multiple of 60.
    for (const Unit& u : units) {
        if (std::fmod(size, u.seconds) != 0) continue;
        const long count = (long)(size / u.seconds);
        return count == 1 ? EventKitUILocalizedString(u.one) : EventKitUILocalizedFormat(u.many, {std::to_string(count)});
    }
    return std::nullopt;
}
} // namespace

std::string EKAlertText(const std::vector<Ref<EKAlarm>>& alarms) {
    // The table goes first because it alone words an offset of 0; alertOffsetText then covers
    // offsets such as -600.
    if (auto choice = EKAlertChoiceForAlarms(alarms)) return EventKitUILocalizedString(EKAlertChoices()[*choice].title);
    if (auto offset = alertOffsetText(alarms)) return *offset;
    return EventKitUILocalizedString("Custom");
}

Ref<UIActionSheet> EKEventDeleteSheet(UIActionSheetDelegate* delegate, bool repeating) {
    // The series sheet passes no destructive button, so its first other button means this event
    // only; the single sheet has just the destructive one besides Cancel.
    // EKEventSpanForSheetButton relies on this order.
    if (repeating)
        return UIActionSheet::make(EventKitUILocalizedString("This is a repeating event."), delegate,
                                   EventKitUILocalizedString("Cancel"), std::nullopt,
                                   {EventKitUILocalizedString("Delete This Event Only"),
                                    EventKitUILocalizedString("Delete All Future Events")});
    return UIActionSheet::make(EventKitUILocalizedString("Are you sure you want to delete this event?"), delegate,
                               EventKitUILocalizedString("Cancel"), EventKitUILocalizedString("Delete Event"));
}

EKSpan EKEventSpanForSheetButton(const UIActionSheet& sheet, long index) {
    // Any further index, Cancel's included, comes out as EKSpanFutureEvents, so a caller must sort
    // out the cancel button first.
    return index == sheet.destructiveButtonIndex || index == sheet.firstOtherButtonIndex() ? EKSpanThisEvent
                                                                                            : EKSpanFutureEvents;
}

Ref<UITableViewCell> EKEventDeleteCell() {
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault);
    cell->textLabel()->setText(EventKitUILocalizedString("Delete Event"));
    cell->textLabel()->textAlignment = NSTextAlignmentCenter;
    cell->textLabel()->textColor = UIColor::redColor();
    return cell;
}
