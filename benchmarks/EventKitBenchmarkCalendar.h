#pragma once
// The EventKit benchmark calendar: 10,000 events over 2026 of which every 20th repeats (daily,
// weekly on two days or weekly), giving about 35,000 occurrences in the year.
#include <string>
#include "eventkit/EventKit.h"

inline NSDate day(int dayOfYear, int hour) {
    // 2026-01-01 00:00 Berlin is 2025-12-31 23:00 UTC.
    return NSDate::dateWithTimeIntervalSinceReferenceDate(788914800.0 + dayOfYear * 86400.0 + hour * 3600.0);
}

// 10,000 events over 2026 in two calendars; every 20th repeats (daily, weekly on two days or
// weekly), giving about 35,000 occurrences in the year.
inline void fill(const Ref<EKEventStore>& store, int events, int repeatEvery) {
    auto cal = store->defaultCalendarForNewEvents();
    for (int i = 0; i < events; ++i) {
        auto e = EKEvent::eventWithEventStore(store);
        e->title = "Event " + std::to_string(i % 3000);
        e->calendar = cal;
        e->startDate = day(i % 365, 8 + i % 10);
        e->endDate = e->startDate.dateByAddingTimeInterval(3600);
        if (repeatEvery > 0 && i % repeatEvery == 0) {
            int kind = (i / repeatEvery) % 4;
            if (kind == 0)
                e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                    EKRecurrenceFrequencyDaily, 2, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(120))});
            else if (kind == 1)
                e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
                    EKRecurrenceFrequencyWeekly, 1, {EKRecurrenceDayOfWeek::dayOfWeek(EKMonday), EKRecurrenceDayOfWeek::dayOfWeek(EKThursday)},
                    {}, {}, {}, {}, {}, std::nullopt)});
            else
                e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                    EKRecurrenceFrequencyWeekly, 1, std::nullopt)});
        }
        store->saveEventSpanCommitError(e, EKSpanFutureEvents, false);
    }
    store->commit();
}
