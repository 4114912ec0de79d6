// Fetches expand series in their zone: daylight-saving changes, floating and all-day events,
// range edges, counts and end dates, set positions and month days.
#include "EventKitTestFixture.h"

// Saves recurring events through an EKEventStore, fetches them back over chosen date ranges and
// compares the occurrences with dates worked out by hand. Each test starts with its own store from
// SetUp; `rule` builds a simple frequency rule, `series` saves an event carrying it, and `fetch`
// turns the saved series into occurrences. Start times are mostly compared as clock text in the
// device's zone, so a wrong offset shows as a wrong hour. Series in one store all appear in its
// fetches, so a test that saves several must remove the earlier ones, filter by title or pick
// ranges that miss them.
class ExpansionTest : public EventKitTest {
protected:
    Ref<EKEventStore> store;
    void SetUp() override {
        EventKitTest::SetUp();
        // Made after the base set-up has run, so the store opens on the device state that set-up
        // leaves behind.
        store = EKEventStore::make();
    }

    // Saves the event with its rule as the whole series and returns the saved object, whose
    // identifier later finds the series again. An empty `tz` leaves the zone null, which makes the
    // event floating. The save is checked with EXPECT because ASSERT macros need a function
    // returning void, so a failed save marks the test but does not stop it.
    Ref<EKEvent> series(const std::string& title, NSDate start, Ref<EKRecurrenceRule> rule,
                        NSTimeInterval duration = 3600, const std::string& tz = "Europe/Berlin") {
        auto e = newEvent(store, title, start, duration);
        e->timeZone = tz.empty() ? nullptr : zone(tz);
        e->setRecurrenceRules({rule});
        EXPECT_TRUE(store->saveEventSpanError(e, EKSpanFutureEvents));
        return e;
    }
    // Without `end` the rule never stops, so only the fetched range limits how many occurrences
    // come back.
    static Ref<EKRecurrenceRule> rule(EKRecurrenceFrequency f, std::optional<EKRecurrenceEnd> end = std::nullopt,
                                      NSInteger interval = 1) {
        return EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(f, interval, end);
    }
};

TEST_F(ExpansionTest, WeeklyKeepsItsClockTimeAcrossBothDaylightSavingChanges) {
    series("Standup", at(2026, 3, 16, 9), rule(EKRecurrenceFrequencyWeekly));
    auto events = fetch(store, at(2026, 3, 16), at(2026, 11, 3));
    // 16 March to 2 November is 231 days, or 33 weeks, so both ends counted give 34. The ASSERT
    // guards the fixed indexes below.
    ASSERT_EQ(events.size(), 34u);
    // The text reads "2026-03-23 09:00", so position 11 is where the time begins.
    for (auto& e : events) EXPECT_EQ(clock(e->startDate).substr(11), "09:00");
    // In UTC the hour moves with the zone's offset: 08:00 before the end of March and after
    // late October, 07:00 in between.
    EXPECT_EQ(clock(events[1]->startDate, "UTC"), "2026-03-23 08:00");
    EXPECT_EQ(clock(events[2]->startDate, "UTC"), "2026-03-30 07:00");
    EXPECT_EQ(clock(events[31]->startDate, "UTC"), "2026-10-19 07:00");
    EXPECT_EQ(clock(events[32]->startDate, "UTC"), "2026-10-26 08:00");
    EXPECT_EQ(clock(events[33]->startDate), "2026-11-02 09:00");
}

TEST_F(ExpansionTest, AClockTimeTheSpringChangeSkipsTakesTheOffsetBeforeIt) {
    series("Night job", at(2026, 3, 27, 2, 30), rule(EKRecurrenceFrequencyDaily), 600);
    // On 29 March Berlin jumps from 02:00 to 03:00, so 02:30 does not exist. Read with the earlier
    // offset of one hour it is 01:30 UTC, which the clock then shows as 03:30. The next day must
    // be back at 02:30: the shift may not carry over into later occurrences.
    EXPECT_EQ(starts(fetch(store, at(2026, 3, 27), at(2026, 3, 31))),
              (std::vector<std::string>{"2026-03-27 02:30", "2026-03-28 02:30", "2026-03-29 03:30", "2026-03-30 02:30"}));
}

TEST_F(ExpansionTest, FloatingAndAllDayEventsKeepTheirClockTimeInAnotherZone) {
    auto allDay = newEvent(store, "Holiday", at(2026, 5, 4), 86400);
    allDay->allDay = true;
    ASSERT_TRUE(store->saveEventSpanError(allDay, EKSpanThisEvent));
    auto floating = newEvent(store, "Lunch", at(2026, 5, 5, 12));
    floating->timeZone = nullptr;
    ASSERT_TRUE(store->saveEventSpanError(floating, EKSpanThisEvent));
    auto zoned = newEvent(store, "Call", at(2026, 5, 6, 12));
    ASSERT_TRUE(store->saveEventSpanError(zoned, EKSpanThisEvent));

    // The zone changes only after all three events are saved, and a second store then reads them,
    // so the results come from what was stored and not from objects built under Berlin time.
    Device::current().setTimeZoneName("America/New_York");
    NSTimeZone::setDefaultTimeZone(nullptr);
    auto other = EKEventStore::make();
    auto events = fetch(other, at(2026, 5, 1), at(2026, 5, 10));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(clock(events[0]->startDate), "2026-05-04 00:00");
    EXPECT_EQ(clock(events[0]->endDate), "2026-05-05 00:00");
    EXPECT_TRUE(events[0]->isAllDay());
    EXPECT_EQ(clock(events[1]->startDate), "2026-05-05 12:00");
    // 12:00 in Berlin in May is 10:00 UTC, which is 06:00 in New York.
    EXPECT_EQ(clock(events[2]->startDate), "2026-05-06 06:00") << "a zoned event keeps its moment";
}

TEST_F(ExpansionTest, RangeEdges) {
    series("Class", at(2026, 5, 4, 9), rule(EKRecurrenceFrequencyDaily), 2 * 3600);
    struct Case {
        const char* what;
        NSDate from, to;
        std::vector<std::string> expected;
    };
    // Each occurrence runs from 09:00 to 11:00. A range takes in what overlaps it, while merely
    // touching an edge does not count: 11:00 to 12:00 misses the occurrence ending at 11:00, and
    // 08:00 to 09:00 misses the one starting at 09:00. A range of no length finds nothing even in
    // the middle of an occurrence.
    std::vector<Case> cases = {
        {"overlapping the range's start", at(2026, 5, 5, 10), at(2026, 5, 5, 12), {"2026-05-05 09:00"}},
        {"ending at the range's start", at(2026, 5, 5, 11), at(2026, 5, 5, 12), {}},
        {"starting at the range's end", at(2026, 5, 5, 8), at(2026, 5, 5, 9), {}},
        {"before the series", at(2026, 5, 1), at(2026, 5, 4, 9), {}},
        {"an empty range", at(2026, 5, 5, 10), at(2026, 5, 5, 10), {}},
    };
    for (auto& c : cases) EXPECT_EQ(starts(fetch(store, c.from, c.to)), c.expected) << c.what;
}

TEST_F(ExpansionTest, CountsRunFromTheSeriesStartAndEndDatesCoverTheirDay) {
    auto counted = series("Counted", at(2026, 5, 1, 9), rule(EKRecurrenceFrequencyDaily, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(5)));
    // The five occurrences are 1 to 5 May. A fetch from 3 May still gets only the last three,
    // because the two before the range use up the count as well.
    EXPECT_EQ(starts(fetch(store, at(2026, 5, 3), at(2026, 5, 20))),
              (std::vector<std::string>{"2026-05-03 09:00", "2026-05-04 09:00", "2026-05-05 09:00"}));
    // Without this removal the counted series would add its own 1 to 5 May to the next fetch.
    store->removeEventSpanError(store->eventWithIdentifier(*counted->eventIdentifier()), EKSpanFutureEvents);

    // The end date is midnight at the start of 3 May, yet the 09:00 occurrence of that day is
    // still expected.
    series("Until", at(2026, 5, 1, 9), rule(EKRecurrenceFrequencyDaily, EKRecurrenceEnd::recurrenceEndWithEndDate(at(2026, 5, 3, 0))));
    EXPECT_EQ(starts(fetch(store, at(2026, 5, 1), at(2026, 5, 20))),
              (std::vector<std::string>{"2026-05-01 09:00", "2026-05-02 09:00", "2026-05-03 09:00"}));

    // A count below 1 means no end.
    auto never = series("Never", at(2026, 6, 1, 9), rule(EKRecurrenceFrequencyYearly, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(-1)));
    // The single hit is 1 June 2040. The "Until" series is still in the store but ended in 2026,
    // so it adds nothing.
    EXPECT_EQ(fetch(store, at(2040, 1, 1), at(2041, 1, 1)).size(), 1u);
    EXPECT_FALSE(never->recurrenceRules()[0]->recurrenceEnd->ends());
}

TEST_F(ExpansionTest, SetPositionAndMonthDays) {
    std::vector<EKRecurrenceDayOfWeek> weekdays;
    for (auto d : {EKMonday, EKTuesday, EKWednesday, EKThursday, EKFriday}) weekdays.push_back(EKRecurrenceDayOfWeek::dayOfWeek(d));
    // The weekdays of a month form the set and position -1 takes its last member. January 2026
    // ends on a Saturday, so the result is Friday the 30th; March ends on a Tuesday and gives the
    // 31st.
    auto lastWeekday = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
        EKRecurrenceFrequencyMonthly, 1, weekdays, {}, {}, {}, {}, {-1}, std::nullopt);
    auto e = series("Report", at(2026, 1, 30, 16), lastWeekday);
    EXPECT_EQ(starts(fetch(store, at(2026, 1, 1), at(2026, 5, 1))),
              (std::vector<std::string>{"2026-01-30 16:00", "2026-02-27 16:00", "2026-03-31 16:00", "2026-04-30 16:00"}));
    // The weekday series would otherwise show up in the fetch for the next rule, whose range
    // covers the same months.
    store->removeEventSpanError(store->eventWithIdentifier(*e->eventIdentifier()), EKSpanFutureEvents);

    // Months without a 31st are skipped rather than moved to their last day, so February, April
    // and June give nothing.
    auto day31 = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
        EKRecurrenceFrequencyMonthly, 1, {}, {31}, {}, {}, {}, {}, std::nullopt);
    series("Rent", at(2026, 1, 31, 8), day31);
    EXPECT_EQ(starts(fetch(store, at(2026, 1, 1), at(2026, 8, 1))),
              (std::vector<std::string>{"2026-01-31 08:00", "2026-03-31 08:00", "2026-05-31 08:00", "2026-07-31 08:00"}));
}

TEST_F(ExpansionTest, OccurrencesAreNewObjectsThatShareTheSeriesIdentity) {
    auto e = series("Standup", at(2026, 5, 4, 9), rule(EKRecurrenceFrequencyDaily));
    auto events = fetch(store, at(2026, 5, 4), at(2026, 5, 7));
    ASSERT_EQ(events.size(), 3u);
    for (auto& x : events) {
        EXPECT_EQ(x->eventIdentifier(), e->eventIdentifier());
        EXPECT_TRUE(x->hasRecurrenceRules());
        EXPECT_FALSE(x->isDetached());
        // An occurrence that was never detached still starts where the rule put it, so both dates
        // agree.
        EXPECT_EQ(x->occurrenceDate(), x->startDate);
    }
    // The identifier is shared, so the key is what tells occurrences apart. It must also be
    // stable: 5 May gets the same key whether it is second in a long fetch or alone in a short
    // one.
    EXPECT_NE(events[0]->occurrenceKey(), events[1]->occurrenceKey());
    EXPECT_EQ(events[1]->occurrenceKey(), fetch(store, at(2026, 5, 5), at(2026, 5, 6)).at(0)->occurrenceKey());
}

// Yearly series without an end are walked without libical: the same occurrences as the
// rule that names its month (which libical walks), near the range and from the series' start,
// leap days and intervals included.
TEST_F(ExpansionTest, PlainYearlySeriesGiveWhatLibicalGives) {
    struct Case {
        const char* title;
        NSDate start;
        NSInteger interval;
        bool allDay;
        NSInteger month;
    };
    const Case cases[] = {
        {"Birthday", at(1990, 5, 21), 1, true, 5},
        {"Leap day", at(1992, 2, 29), 1, true, 2},
        {"Every other year", at(2001, 10, 30, 18, 30), 2, false, 10},
        {"Late in the day", at(1975, 12, 31, 23, 0), 1, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Both variants are saved with the same start, interval and length, so any difference
        // between them comes from how the rule is walked.
        for (bool plain : {true, false}) {
            auto r = plain ? rule(EKRecurrenceFrequencyYearly, std::nullopt, c.interval)
                           : EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
                                 EKRecurrenceFrequencyYearly, c.interval, {}, {}, {c.month}, {}, {}, {}, std::nullopt);
            auto e = series(std::string(c.title) + (plain ? " plain" : " named"), c.start, r, c.allDay ? 86400 : 3600);
            if (c.allDay) {
                e->allDay = true;
                ASSERT_TRUE(store->saveEventSpanError(e, EKSpanFutureEvents));
            }
        }
        // The first range lies decades after most starts; the second begins before all of them, so
        // it also checks the first occurrence. For the leap day the first range holds only 2028.
        for (auto [from, to] : {std::pair{at(2026, 1, 1), at(2030, 1, 1)}, std::pair{at(1970, 1, 1), at(2006, 1, 1)}}) {
            std::vector<std::string> plain, named;
            for (const auto& e : fetch(store, from, to)) {
                // The series of earlier cases stay in the store, so titles pick out the pair being
                // compared.
                if (e->title == std::string(c.title) + " plain") plain.push_back(clock(e->startDate));
                if (e->title == std::string(c.title) + " named") named.push_back(clock(e->startDate));
            }
            // Two empty lists would be equal, so the comparison counts only if something was
            // found.
            EXPECT_FALSE(plain.empty());
            EXPECT_EQ(plain, named);
        }
    }
}

// A series is read only when its stored bound reaches the range: a bound too small loses the
// last occurrences from the fetches near them. Each file holds one series; a fetch of every
// occurrence gives its last one, which short ranges at its start and at its end must find.
TEST_F(ExpansionTest, FetchesNearTheEndOfASeriesFindItsLastOccurrence) {
    struct Case {
        const char* what;
        const char* lines; // between BEGIN:VEVENT and END:VEVENT
        const char* lastStart; // in the device's zone (Berlin)
        size_t occurrences;
    };
    // The expected starts are in Berlin time. 21:00 in New York on 2 December is 03:00 on the 3rd,
    // and an UNTIL of 22:00 UTC in January equals 23:00 in Berlin, so it just admits the last
    // floating occurrence. With two rules, the weekly one gives 4, 11 and 18 May and the monthly
    // one the 4th of May to September; the shared 4 May counts once, making 7.
    const Case cases[] = {
        {"UNTIL in UTC on a floating series late in the day",
         "DTSTART:20260105T230000\r\nDTEND:20260106T003000\r\nRRULE:FREQ=DAILY;UNTIL=20260110T220000Z\r\n",
         "2026-01-10 23:00", 6},
        {"UNTIL in UTC on a series in another zone",
         "DTSTART;TZID=America/New_York:20260105T200000\r\nDURATION:PT2H\r\n"
         "RRULE:FREQ=WEEKLY;UNTIL=20260127T010000Z\r\n",
         "2026-01-27 02:00", 4},
        {"all-day, three days long, UNTIL a date",
         "DTSTART;VALUE=DATE:20260302\r\nDTEND;VALUE=DATE:20260305\r\nRRULE:FREQ=WEEKLY;UNTIL=20260323\r\n",
         "2026-03-23 00:00", 4},
        {"two and a half days long, UNTIL in UTC",
         "DTSTART;TZID=Europe/Berlin:20260601T080000\r\nDURATION:P2DT12H\r\n"
         "RRULE:FREQ=MONTHLY;UNTIL=20270601T060000Z\r\n",
         "2027-06-01 08:00", 13},
        {"ended by a count",
         "DTSTART;TZID=Europe/Berlin:20260401T090000\r\nDURATION:PT45M\r\nRRULE:FREQ=DAILY;INTERVAL=3;COUNT=5\r\n",
         "2026-04-13 09:00", 5},
        {"weekly on two days by a count, starting on the second, over the change to summer time",
         "DTSTART;TZID=Europe/Berlin:20260305T180000\r\nDURATION:PT2H\r\nRRULE:FREQ=WEEKLY;COUNT=9;BYDAY=MO,TH\r\n",
         "2026-04-02 18:00", 9},
        {"every other week on three days by a count, late in the evening",
         "DTSTART;TZID=America/New_York:20261102T210000\r\nDURATION:PT3H\r\n"
         "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=8;BYDAY=MO,WE,FR;WKST=SU\r\n",
         "2026-12-03 03:00", 8},
        {"daily on week days by a count, all day",
         "DTSTART;VALUE=DATE:20261230\r\nDTEND;VALUE=DATE:20261231\r\nRRULE:FREQ=DAILY;COUNT=6;BYDAY=MO,TU,WE,TH,FR\r\n",
         "2027-01-06 00:00", 6},
        {"weekly by a count, floating",
         "DTSTART:20260701T233000\r\nDTEND:20260702T003000\r\nRRULE:FREQ=WEEKLY;INTERVAL=3;COUNT=4\r\n",
         "2026-09-02 23:30", 4},
        {"two rules, a count and an UNTIL",
         "DTSTART;TZID=Europe/Berlin:20260504T100000\r\nDURATION:PT1H\r\n"
         "RRULE:FREQ=WEEKLY;COUNT=3\r\nRRULE:FREQ=MONTHLY;UNTIL=20260904T080000Z\r\n",
         "2026-09-04 10:00", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder device;
        // A new folder for each case keeps the other series out, and the zone and calendar access
        // are set again for it before the store is made.
        Device::useFolder(device.path());
        Device::current().setTimeZoneName("Europe/Berlin");
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        auto s = EKEventStore::make();
        const std::string text = std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\n") +
                                 "UID:one\r\nSUMMARY:Series\r\n" + c.lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
        EKICalendarImportResult result;
        EXPECT_TRUE(EKICalendarImportText(s, text, "t.ics", {}, &result));
        EXPECT_EQ(result.warnings, std::vector<std::string>{});
        auto all = fetch(s, at(2025, 1, 1), at(2031, 1, 1));
        EXPECT_EQ(all.size(), c.occurrences);
        // `back()` on an empty list is undefined. Skipping on keeps the remaining cases running,
        // and the size check above has already recorded the failure.
        if (all.empty()) continue;
        const Ref<EKEvent> last = all.back();
        EXPECT_EQ(clock(last->startDate), c.lastStart);
        const NSDate start = last->startDate, end = last->endDate;
        // The first range covers the opening minute of the last occurrence. The second starts a
        // minute before its end, so a bound that reaches only the last start would lose it; with a
        // length of two and a half days, that is far past the start.
        for (auto [from, to] : {std::pair{start, start.dateByAddingTimeInterval(60)},
                                std::pair{end.dateByAddingTimeInterval(-60), end.dateByAddingTimeInterval(86400)}}) {
            auto found = fetch(s, from, to);
            EXPECT_EQ(found.size(), 1u) << clock(from) << " to " << clock(to);
            if (!found.empty()) {
                EXPECT_EQ(found[0]->startDate, start);
            }
        }
        // From the exact end onwards nothing may follow, and 400 days is longer than the step of
        // every rule above.
        EXPECT_TRUE(fetch(s, end, end.dateByAddingTimeInterval(400 * 86400.0)).empty());
    }
    // A series without end is found however far on.
    Device::useFolder(folder_.path());
    series("Endless", at(2026, 1, 5, 9), rule(EKRecurrenceFrequencyMonthly));
    EXPECT_EQ(starts(fetch(store, at(2071, 3, 1), at(2071, 3, 10))), (std::vector<std::string>{"2071-03-05 09:00"}));
}
