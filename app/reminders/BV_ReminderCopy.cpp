#include "reminders/BV_ReminderCopy.h"

#include "eventkit/EKEventStore.h"
#include "foundation/NSCalendar.h"

namespace {

// A new alarm with the source's trigger; a location alarm gets a new place with the source's
// title, coordinates (0, 0 when it has none) and radius.
Ref<EKAlarm> copyOfAlarm(const EKAlarm& source, bool move) {
    Ref<EKAlarm> alarm = source.absoluteDate ? EKAlarm::alarmWithAbsoluteDate(*source.absoluteDate)
                                             : EKAlarm::alarmWithRelativeOffset(source.relativeOffset);
    if (const Ref<EKStructuredLocation>& place = source.structuredLocation) {
        alarm->structuredLocation = EKStructuredLocation::locationWithTitle(place->title);
        const double latitude = place->geoLocation ? place->geoLocation->coordinate.latitude : 0;
        const double longitude = place->geoLocation ? place->geoLocation->coordinate.longitude : 0;
        alarm->structuredLocation->geoLocation = CLLocation::initWithLatitudeLongitude(latitude, longitude);
        alarm->structuredLocation->radius = place->radius;
        if (move) alarm->proximity = source.proximity;
    }
    return alarm;
}

Ref<EKRecurrenceRule> copyOfRule(const EKRecurrenceRule& source) {
    return EKRecurrenceRule::
        initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
            source.frequency, source.interval, source.daysOfTheWeek, source.daysOfTheMonth, source.monthsOfTheYear,
            source.weeksOfTheYear, source.daysOfTheYear, source.setPositions, source.recurrenceEnd);
}

// Whether the list still exists in the store and takes changes.
bool listTakesChanges(EKEventStore& store, const Ref<EKCalendar>& list) {
    if (!list) return false;
    const Ref<EKCalendar> current = store.calendarWithIdentifier(list->calendarIdentifier());
    return current && current->allowsContentModifications();
}

} // namespace

namespace {

// Date components moved by `shift` seconds, reckoned in `calendar` (the device's current one).
std::optional<NSDateComponents> shifted(const std::optional<NSDateComponents>& components, long shift, bool move,
                                        const NSCalendar& calendar) {
    if (!components) return std::nullopt;
    const std::optional<NSDate> date =
        components->calendar ? components->calendar->dateFromComponents(*components) : calendar.dateFromComponents(*components);
    if (!date) return std::nullopt;
    const NSDate moved = date->dateByAddingTimeInterval(double(shift));
    const Ref<NSTimeZone> zone = move && components->timeZone ? components->timeZone : calendar.timeZone();
    const NSDateComponents all = calendar.componentsInTimeZoneFromDate(zone, moved);
    NSDateComponents out;
    out.year = all.year;
    out.month = all.month;
    out.day = all.day;
    const bool dateOnly = move && components->hour == NSDateComponentUndefined;
    if (!dateOnly) {
        out.hour = all.hour;
        out.minute = all.minute;
    }
    if (move) out.timeZone = components->timeZone;
    return out;
}

Ref<EKReminder> buildCopy(const EKReminder& source, const Ref<EKEventStore>& store, const Ref<EKCalendar>& destination,
                          long shift, bool move, const NSCalendar& calendar, bool copiesPriority) {
    Ref<EKReminder> copy = EKReminder::reminderWithEventStore(store);
    copy->title = source.title;
    if (copiesPriority || move) copy->priority = source.priority;
    copy->location = source.location;
    copy->calendar = destination ? destination : source.calendar;
    copy->notes = source.notes;
    // Made here for the copy alone, so they are its own without a second copy.
    copy->editRecord().alarms.clear();
    for (const Ref<EKAlarm>& alarm : source.alarms())
        if (alarm) copy->editRecord().alarms.push_back(copyOfAlarm(*alarm, move));
    copy->editRecord().rules.clear();
    for (const Ref<EKRecurrenceRule>& rule : source.recurrenceRules())
        if (rule) copy->editRecord().rules.push_back(copyOfRule(*rule));
    copy->startDateComponents = shifted(source.startDateComponents, shift, move, calendar);
    copy->dueDateComponents = shifted(source.dueDateComponents, shift, move, calendar);
    copy->timeZone = move ? source.timeZone : nullptr;
    if (move) {
        copy->URL = source.URL;
        copy->completed_ = source.completed_;
        copy->completionDate_ = source.completionDate_;
    } else {
        copy->setCompleted(false);
    }
    return copy;
}

} // namespace

std::optional<NSDateComponents> BV_ReminderCopy::shiftedComponents(const std::optional<NSDateComponents>& components,
                                                                   long shift, bool move) {
    return shifted(components, shift, move, *NSCalendar::currentCalendar());
}

Ref<EKReminder> BV_ReminderCopy::copyOfReminder(const EKReminder& source, const Ref<EKEventStore>& store,
                                                const Ref<EKCalendar>& destination, long shift, bool move,
                                                bool copiesPriority) {
    return buildCopy(source, store, destination, shift, move, *NSCalendar::currentCalendar(), copiesPriority);
}

BV_ReminderCopy::Result BV_ReminderCopy::copyReminders(const Ref<EKEventStore>& store,
                                                       const std::vector<Ref<EKReminder>>& reminders,
                                                       const Ref<EKCalendar>& destination, long shift, bool move,
                                                       const Progress& progress, bool copiesPriority) {
    Result result;
    // Lists deleted or changed since they were read drop out here; the lists still there keep
    // their objects, so the reminders' and the destination's stay valid.
    store->refreshSourcesIfNecessary();
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    const size_t n = reminders.size();
    for (size_t i = 0; i < n; ++i) {
        if (progress) progress(i + 1, n);
        const Ref<EKReminder>& source = reminders[i];
        // Removed or changed elsewhere since it was read: skipped. A current source holds what
        // is stored, so it is not read again.
        if (!source || !source->isCurrent()) {
            ++result.skipped;
            continue;
        }
        const Ref<EKCalendar>& list = destination ? destination : source->calendar;
        // A move never copies what it cannot remove.
        if (move && source->calendar && !listTakesChanges(*store, source->calendar)) {
            ++result.skipped;
            if (store->calendarWithIdentifier(source->calendar->calendarIdentifier()))
                result.keptSources.keptInCalendar(*source->calendar);
            continue;
        }
        if (!listTakesChanges(*store, list) || (move && !source->calendar)) {
            ++result.skipped;
            continue;
        }
        Ref<EKReminder> copy = buildCopy(*source, store, destination, shift, move, *calendar, copiesPriority);
        if (!store->saveReminderCommitError(copy, false)) {
            ++result.skipped;
            continue;
        }
        result.copies.push_back(copy);
        if (move) store->removeReminderCommitError(source, false);
    }
    NSError failure;
    result.committed = store->commit(&failure);
    if (!result.committed) {
        // A refused commit drops the whole job: nothing half copied or half moved.
        result.error = failure.localizedDescription;
        result.copies.clear();
        store->reset();
    }
    return result;
}
