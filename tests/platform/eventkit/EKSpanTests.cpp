// Spans: This Event detaches or skips one occurrence, Future Events splits or ends the series.
#include <functional>
#include "EventKitTestFixture.h"
#include "eventkit/EKInternal.h"

namespace {

// Adds the same number of seconds to both ends, so the event keeps its length. The step is elapsed
// time, not calendar days: 86400 lands on the same clock time only where no clock change lies
// between.
void later(EKEvent& e, NSTimeInterval seconds) {
    e.startDate = e.startDate.dateByAddingTimeInterval(seconds);
    e.endDate = e.endDate.dateByAddingTimeInterval(seconds);
}

// The removal of the occurrence of that day in May with a span.
std::function<void(const Ref<EKEventStore>&, const std::function<Ref<EKEvent>(int)>&)> removal(int day, EKSpan span) {
    // Captures by value because the returned function outlives the call, and with it `day` and
    // `span`. The lambda returns nothing, as ASSERT_TRUE requires; a failed assertion leaves the
    // lambda and not the test that called it.
    return [=](const Ref<EKEventStore>& store, const std::function<Ref<EKEvent>(int)>& on) {
        ASSERT_TRUE(store->removeEventSpanError(on(day), span));
    };
}

// The occurrence and those after it moved to a new calendar "Other".
void moveToAnotherCalendar(const Ref<EKEventStore>& store, const Ref<EKEvent>& e) {
    // The calendar is saved and committed before the event is given it, so the event's save refers
    // to a calendar the store already holds.
    auto other = EKCalendar::calendarWithEventStore(store);
    other->title = "Other";
    ASSERT_TRUE(store->saveCalendarCommitError(other, true));
    e->calendar = other;
    // The span starts at the occurrence passed in. Given the first one it takes the whole series
    // along; given a later one it leaves the earlier occurrences in their old calendar.
    ASSERT_TRUE(store->saveEventSpanError(e, EKSpanFutureEvents));
}

// A copy "Copy" of the series saved a week later, and the series removed.
void copyAWeekLater(const Ref<EKEventStore>& store, const Ref<EKEvent>& first) {
    // The copy is taken and saved while the original still exists, and the original goes last. The
    // expected rows show that the shift moves the start and the rule's dates but not the extra
    // dates: a weekly series from 4 May gives 11, 18 and 25 May, while its extra dates stay on 6
    // and 14 May.
    auto copy = first->copy();
    // Holds for a series without a rule as well, since extra dates alone make an event repeat and
    // the copy carries them.
    EXPECT_TRUE(copy->repeats());
    copy->title = "Copy";
    later(*copy, 7 * 86400);
    ASSERT_TRUE(store->saveEventSpanError(copy, EKSpanFutureEvents));
    ASSERT_TRUE(store->removeEventSpanError(first, EKSpanFutureEvents));
}

// A change of a series with extra dates, and the occurrences in May it leaves ("04 09:00-10:00
// Title", by day of the month).
struct ExtraDatesCase {
    const char* what;
    // Gets the case's store and a lookup by day. The lookup fetches anew on each call, so a call
    // after a save shows what that save made of the occurrence.
    std::function<void(const Ref<EKEventStore>&, const std::function<Ref<EKEvent>(int)>&)> change;
    // Compared whole and in the order of the fetch, so a surplus, missing or misplaced occurrence
    // fails the case.
    std::vector<std::string> seen;
};

} // namespace

// Two kinds of tests share this fixture. Some work on the daily series that SetUp saves, through
// `store`, `occurrence` and `week`; the table tests go through `expectSpans`, which turns to other
// device folders and so does not see that series.
class SpanTest : public EventKitTest {
protected:
    // Each case on a device of its own, on the series `make` saves, committed: `on(day)` is its
    // occurrence of that day in May.
    static void expectSpans(const std::string& folder, const std::vector<ExtraDatesCase>& cases,
                            const std::function<void(const Ref<EKEventStore>&)>& make) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // The case's index names its folder, as in "/extra/0" for the first. The pointer
            // difference gives the index only because the loop takes `c` by reference; a copy
            // would not lie inside the vector.
            Device::useFolder(folder + "/" + std::to_string(&c - cases.data()));
            // Access is granted after the folder is chosen, because it belongs to the device that
            // is current then, and before a store is made on it.
            Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
            auto store = EKEventStore::make();
            make(store);
            // The `make` functions save without committing, so this one commit is what puts the
            // series into storage, before the change under test starts.
            ASSERT_TRUE(store->commit());
            // Returns the first event the fetch of that day yields, so the cases keep to one event
            // a day. On an empty day it records a failure and returns null, which does not stop
            // the caller by itself.
            auto on = [&](int day) -> Ref<EKEvent> {
                for (auto& o : fetch(store, at(2026, 5, day), at(2026, 5, day + 1)))
                    return o;
                ADD_FAILURE() << "no occurrence on " << day;
                return nullptr;
            };
            c.change(store, on);
            std::vector<std::string> seen;
            // A new store reads back what was stored, not objects the change still holds in
            // memory. The range is the whole of May, so anything moved outside it would be missing
            // from the rows.
            for (auto& o : fetch(EKEventStore::make(), at(2026, 5, 1), at(2026, 6, 1)))
                seen.push_back(clock(o->startDate).substr(8) + "-" + clock(o->endDate).substr(11) + " " +
                               o->title);
            // `clock` gives text like "2026-05-14 14:00". From index 8 that leaves "14 14:00" for
            // the start, and from index 11 just the time for the end, which makes "14 14:00-16:00
            // Weekly".
            EXPECT_EQ(seen, c.seen);
        }
    }

    // Tests change and save occurrences through this store and check the outcome through fresh
    // ones.
    Ref<EKEventStore> store;
    // Read after the series is saved. Tests use it to reach the series again, and to tell whether
    // a save kept the series or started a new one.
    std::string seriesID;

    // Daily at 09:00 from May 4 to May 8 (five occurrences).
    void SetUp() override {
        EventKitTest::SetUp();
        store = EKEventStore::make();
        auto e = newEvent(store, "Daily", at(2026, 5, 4, 9));
        // The count includes the first day, so five daily occurrences from 4 May end on 8 May.
        e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
            EKRecurrenceFrequencyDaily, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(5))});
        ASSERT_TRUE(store->saveEventSpanError(e, EKSpanFutureEvents));
        seriesID = *e->eventIdentifier();
    }
    // Matches on the occurrence date, the place in the series, and not on the start. An occurrence
    // moved from 09:00 to 10:00 on 6 May is still found for day 6. One moved to another day is
    // not, as the fetch covers just the one day. Null when nothing matches.
    Ref<EKEvent> occurrence(int day) {
        for (auto& e : fetch(store, at(2026, 5, day), at(2026, 5, day + 1)))
            if (clock(e->occurrenceDate()).substr(0, 10) == clock(at(2026, 5, day)).substr(0, 10)) return e;
        return nullptr;
    }
    // "4 09:00 Daily" for each event of the week, seen by a fresh store.
    std::vector<std::string> week() {
        // Cutting the text at index 8 leaves a day of two digits, as in "04 09:00 Daily". The
        // range ends before 15 May, which leaves room for occurrences that a test moves past the
        // end of the series on 8 May.
        std::vector<std::string> out;
        for (auto& e : fetch(EKEventStore::make(), at(2026, 5, 1), at(2026, 5, 15)))
            out.push_back(clock(e->startDate).substr(8) + " " + e->title);
        return out;
    }
};

TEST_F(SpanTest, ThisEventDetachesTheFirstAMiddleAndTheLastOccurrence) {
    // Each round fetches its occurrence after the round before was saved, so the middle and last
    // ones are detached from a series that already has detached members.
    for (int day : {4, 6, 8}) {
        auto e = occurrence(day);
        ASSERT_TRUE(e) << day;
        e->title = "Moved " + std::to_string(day);
        e->startDate = e->startDate.dateByAddingTimeInterval(3600);
        e->endDate = e->endDate.dateByAddingTimeInterval(3600);
        ASSERT_TRUE(store->saveEventSpanError(e, EKSpanThisEvent)) << day;
    }
    EXPECT_EQ(week(), (std::vector<std::string>{"04 10:00 Moved 4", "05 09:00 Daily", "06 10:00 Moved 6",
                                                "07 09:00 Daily", "08 10:00 Moved 8"}));
    auto moved = occurrence(6);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->isDetached());
    // Detaching keeps the series' identifier, unlike a save with Future Events from a later
    // occurrence, which yields a new one.
    EXPECT_EQ(*moved->eventIdentifier(), seriesID);
    // The start is now 10:00, but the occurrence date stays at 09:00. That fixed date ties the
    // detached event to the place in the series it stands for.
    EXPECT_EQ(clock(moved->occurrenceDate()), "2026-05-06 09:00");
    // The series' first occurrence is the detached one in its place.
    EXPECT_EQ(store->eventWithIdentifier(seriesID)->title, "Moved 4");
}

// The occurrences of one fetch hold their series' values together: one of them changed and
// saved as this event only leaves the others as they were, in memory and stored.
TEST_F(SpanTest, OneOccurrenceChangedAndSavedLeavesTheOthersOfItsFetchAsTheyWere) {
    struct Case {
        const char* what;
        std::function<void(EKEvent&)> change;
        // Turns the changed property into text, so that title, optional fields and alarms can all
        // be compared by the same code below.
        std::function<std::string(const EKEvent&)> read;
    };
    // Lists each alarm's offset in whole seconds followed by a semicolon. The series starts at
    // "-900;", removing the alarm gives an empty text and setting one of a minute gives "-60;".
    const auto alarms = [](const EKEvent& e) {
        std::string out;
        for (auto& a : e.alarms()) out += std::to_string((long)a->relativeOffset) + ";";
        return out;
    };
    // An absent field reads as "(none)", which keeps it apart from an empty text. Each case
    // changes one property in place, and the alarm cases cover adding to, removing from and
    // replacing the list, as each could reach values shared with the other occurrences.
    const Case cases[] = {
        {"title", [](EKEvent& e) { e.title = "Retitled"; }, [](const EKEvent& e) { return e.title.str(); }},
        {"location", [](EKEvent& e) { e.location = "Hall"; },
         [](const EKEvent& e) { return e.location.value_or("(none)"); }},
        {"location taken away", [](EKEvent& e) { e.location = std::nullopt; },
         [](const EKEvent& e) { return e.location.value_or("(none)"); }},
        {"notes", [](EKEvent& e) { e.notes = "Bring the plan"; },
         [](const EKEvent& e) { return e.notes.value_or("(none)"); }},
        {"link", [](EKEvent& e) { e.URL = "https://example.org/b"; },
         [](const EKEvent& e) { return e.URL.value_or("(none)"); }},
        {"alarm added", [](EKEvent& e) { e.addAlarm(EKAlarm::alarmWithRelativeOffset(-3600)); }, alarms},
        {"alarm removed", [](EKEvent& e) { e.removeAlarm(e.alarms()[0]); }, alarms},
        {"alarms given", [](EKEvent& e) { e.setAlarms({EKAlarm::alarmWithRelativeOffset(-60)}); }, alarms},
    };
    for (const Case& c : cases) {
        if (&c != cases) { // the series again, as it was made
            // Looking up the identifier gives the first occurrence, so Future Events from there
            // removes the whole series, including what the previous case detached. The next line
            // makes sure of that before a new series is made.
            ASSERT_TRUE(store->removeEventSpanError(store->eventWithIdentifier(seriesID), EKSpanFutureEvents));
            ASSERT_TRUE(fetch(store, at(2026, 5, 1), at(2026, 5, 15)).empty());
            // Called by hand, this replaces both `store` and `seriesID`, so nothing taken from
            // them in an earlier round may be used after it.
            SetUp();
        }
        auto series = store->eventWithIdentifier(seriesID);
        // These values give the cases something to change: "location taken away" needs a location,
        // and "alarm removed" reads `alarms()[0]`, which must exist. They are saved from the first
        // occurrence, so all five have them.
        series->location = "Room 1";
        series->URL = "https://example.org/a";
        series->addAlarm(EKAlarm::alarmWithRelativeOffset(-900));
        ASSERT_TRUE(store->saveEventSpanError(series, EKSpanFutureEvents)) << c.what;
        // The five must come from a single fetch, because the test is about values that
        // occurrences of one fetch share. Index 2 is 6 May, a middle occurrence with neighbours on
        // both sides.
        auto fetched = fetch(store, at(2026, 5, 1), at(2026, 5, 15));
        ASSERT_EQ(fetched.size(), 5u) << c.what;
        std::vector<std::string> before;
        for (auto& e : fetched) before.push_back(c.read(*e));
        c.change(*fetched[2]);
        const std::string changed = c.read(*fetched[2]);
        // Guards the test itself: if the change had no visible effect, the comparisons below would
        // hold without proving anything.
        ASSERT_NE(changed, before[2]) << c.what;
        ASSERT_TRUE(store->saveEventSpanError(fetched[2], EKSpanThisEvent)) << c.what;
        std::vector<std::string> expected = before;
        expected[2] = changed;
        std::vector<std::string> inMemory, stored;
        // Reads the objects fetched before the change again, without a new fetch, so a change that
        // leaked through shared values would show here even if storage were right.
        for (auto& e : fetched) inMemory.push_back(c.read(*e));
        for (auto& e : fetch(EKEventStore::make(), at(2026, 5, 1), at(2026, 5, 15))) stored.push_back(c.read(*e));
        EXPECT_EQ(inMemory, expected) << c.what;
        EXPECT_EQ(stored, expected) << c.what;
        // Holds in the title case too: the retitled occurrence is the third, while the lookup
        // gives the first.
        EXPECT_EQ(store->eventWithIdentifier(seriesID)->title, "Daily") << c.what;
    }
}

TEST_F(SpanTest, ThisEventRemovalSkipsOneOccurrence) {
    for (int day : {4, 6, 8}) ASSERT_TRUE(store->removeEventSpanError(occurrence(day), EKSpanThisEvent)) << day;
    EXPECT_EQ(week(), (std::vector<std::string>{"05 09:00 Daily", "07 09:00 Daily"}));
}

TEST_F(SpanTest, FutureEventsSaveStartsANewSeriesThatTakesLaterDetachedOnesAlong) {
    // The detached occurrence must exist before the split, as the test follows what becomes of it
    // when the series is cut on 6 May, a day before it.
    auto detached = occurrence(7);
    detached->title = "Detached";
    ASSERT_TRUE(store->saveEventSpanError(detached, EKSpanThisEvent));
    auto e = occurrence(6);
    e->title = "Renamed";
    ASSERT_TRUE(store->saveEventSpanError(e, EKSpanFutureEvents));
    // 4 and 5 May stay with the old series and 6 and 8 May take the new title. 7 May keeps the
    // title it was given on its own, although it changes series.
    EXPECT_EQ(week(), (std::vector<std::string>{"04 09:00 Daily", "05 09:00 Daily", "06 09:00 Renamed",
                                                "07 09:00 Detached", "08 09:00 Renamed"}));
    // The saved object itself takes on the new series' identifier, so `e` can be compared with
    // occurrences fetched afterwards.
    EXPECT_NE(*e->eventIdentifier(), seriesID);
    // This local variable hides the helper function `later` for the rest of the test.
    auto later = occurrence(8);
    EXPECT_EQ(later->eventIdentifier(), e->eventIdentifier());
    EXPECT_EQ(occurrence(7)->eventIdentifier(), e->eventIdentifier()) << "the detached one moved to the new series";
}

TEST_F(SpanTest, FutureEventsOnTheFirstAndLastOccurrence) {
    // The last occurrence is split off first. Saving the first one with Future Events then reaches
    // 4 to 7 May, and 8 May keeps "Last" because it no longer belongs to that series.
    auto last = occurrence(8);
    last->title = "Last";
    ASSERT_TRUE(store->saveEventSpanError(last, EKSpanFutureEvents));
    auto first = occurrence(4);
    first->title = "All";
    ASSERT_TRUE(store->saveEventSpanError(first, EKSpanFutureEvents));
    EXPECT_EQ(week(), (std::vector<std::string>{"04 09:00 All", "05 09:00 All", "06 09:00 All", "07 09:00 All",
                                                "08 09:00 Last"}));
}

TEST_F(SpanTest, FutureEventsRemovalEndsTheSeriesOrRemovesIt) {
    // Three removals shorten the same series: from 8 May four occurrences are left, from 6 May
    // two, and from 4 May none. Only the last one makes the identifier find nothing.
    ASSERT_TRUE(store->removeEventSpanError(occurrence(8), EKSpanFutureEvents));
    EXPECT_EQ(week().size(), 4u);
    ASSERT_TRUE(store->removeEventSpanError(occurrence(6), EKSpanFutureEvents));
    EXPECT_EQ(week(), (std::vector<std::string>{"04 09:00 Daily", "05 09:00 Daily"}));
    ASSERT_TRUE(store->removeEventSpanError(occurrence(4), EKSpanFutureEvents));
    EXPECT_TRUE(week().empty());
    EXPECT_FALSE(store->eventWithIdentifier(seriesID));
}

TEST_F(SpanTest, AnOccurrenceSavedWithoutRulesStandsAlone) {
    auto e = occurrence(6);
    // Without rules the occurrence is an event of its own, so the removal below takes just that
    // event. Its place on 6 May stays empty: the series does not fill it again.
    e->setRecurrenceRules({});
    // Save and removal both wait for the one commit, so the store must keep their order and handle
    // an event that was added and removed before anything was written.
    ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, false));
    ASSERT_TRUE(store->removeEventSpanCommitError(e, EKSpanThisEvent, false));
    ASSERT_TRUE(store->commit());
    EXPECT_EQ(week(), (std::vector<std::string>{"04 09:00 Daily", "05 09:00 Daily", "07 09:00 Daily", "08 09:00 Daily"}));
}

TEST_F(SpanTest, TheRecurrenceEditorsSequenceGivesTheOccurrenceARuleOfItsOwn) {
    // Rules off, new dates, a new rule: each saved with the same span.
    auto e = occurrence(6);
    e->setRecurrenceRules({});
    ASSERT_TRUE(store->saveEventSpanError(e, EKSpanThisEvent));
    // The same object is saved three times and must stay usable after each save. The new dates lie
    // past the end of the series on 8 May, so no occurrence of the series can be mistaken for it.
    e->startDate = at(2026, 5, 10, 18);
    e->endDate = at(2026, 5, 10, 19);
    ASSERT_TRUE(store->saveEventSpanError(e, EKSpanThisEvent));
    // Every second day, twice, from 10 May gives 10 and 12 May at 18:00. The rule applies to this
    // event alone, and the daily series keeps its four other days.
    e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
        EKRecurrenceFrequencyDaily, 2, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(2))});
    e->title = "Own";
    ASSERT_TRUE(store->saveEventSpanError(e, EKSpanThisEvent));
    EXPECT_EQ(week(), (std::vector<std::string>{"04 09:00 Daily", "05 09:00 Daily", "07 09:00 Daily", "08 09:00 Daily",
                                                "10 18:00 Own", "12 18:00 Own"}));
}

// A detached occurrence keeps its place in the series' terms even when it has a zone other
// than its series' (floating included): a fresh store finds it there, through a fetch, the
// series' occurrence at that place, and an export.
TEST_F(SpanTest, AnOccurrenceInAnotherZoneThanItsSeriesKeepsItsPlace) {
    struct Case {
        const char* what;
        // An empty text becomes a null time zone on the event, and the same goes for `ownZone`.
        const char* seriesZone; // "" floating
        const char* ownZone;
    };
    const std::vector<Case> cases = {
        {"floating series, occurrence in Tokyo", "", "Asia/Tokyo"},
        {"floating series, occurrence in UTC", "", "UTC"},
        {"Berlin series, floating occurrence", "Europe/Berlin", ""},
        {"Berlin series, occurrence in New York", "Europe/Berlin", "America/New_York"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = EKEventStore::make();
        // The case's text serves as the title, by which the exported series is found again below.
        // The June dates keep clear of the daily series that SetUp saved in May.
        auto series = newEvent(s, c.what, at(2026, 6, 1, 9));
        series->timeZone = *c.seriesZone ? zone(c.seriesZone) : nullptr;
        series->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
            EKRecurrenceFrequencyDaily, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(3))});
        ASSERT_TRUE(s->saveEventSpanError(series, EKSpanFutureEvents));
        auto second = fetch(s, at(2026, 6, 2), at(2026, 6, 3));
        ASSERT_EQ(second.size(), 1u);
        // Zone and times change together, so the stored occurrence has both a start and a zone
        // that differ from its place in the series, which is still 09:00 on 2 June.
        second[0]->timeZone = *c.ownZone ? zone(c.ownZone) : nullptr;
        second[0]->startDate = at(2026, 6, 2, 15);
        second[0]->endDate = at(2026, 6, 2, 16);
        ASSERT_TRUE(s->saveEventSpanError(second[0], EKSpanThisEvent));

        auto fresh = EKEventStore::make();
        // A detached occurrence adds " from" and its occurrence date, so each row shows both where
        // the event is now and which place it fills.
        std::vector<std::string> seen;
        for (auto& e : fetch(fresh, at(2026, 6, 1), at(2026, 6, 4)))
            seen.push_back(clock(e->startDate) + (e->isDetached() ? " from " + clock(e->occurrenceDate()) : ""));
        EXPECT_EQ(seen, (std::vector<std::string>{"2026-06-01 09:00", "2026-06-02 15:00 from 2026-06-02 09:00",
                                                  "2026-06-03 09:00"}));
        auto master = fresh->eventWithIdentifier(*series->eventIdentifier());
        ASSERT_TRUE(master);
        // Asks for the original 09:00 and not the new 15:00, since an occurrence is looked up by
        // its place. The result must be the detached event and not a plain occurrence made from
        // the rule.
        auto placed = EKOccurrenceOfSeries(*fresh, *master, at(2026, 6, 2, 9));
        ASSERT_TRUE(placed);
        EXPECT_TRUE(placed->isDetached());
        EXPECT_EQ(clock(placed->occurrenceDate()), "2026-06-02 09:00");
        EKEventStoreExport out;
        ASSERT_TRUE(EKExportEvents(*fresh, {master->calendar}, &out, nullptr));
        // The export covers a whole calendar and can hold other series, so the one under test is
        // picked by its title.
        auto written = std::find_if(out.series.begin(), out.series.end(), [&](auto& x) { return x.master->title == c.what; });
        ASSERT_NE(written, out.series.end());
        ASSERT_EQ(written->detached.size(), 1u);
        EXPECT_EQ(clock(written->detached[0]->occurrenceDate()), "2026-06-02 09:00");
        // All cases use the same June days. A series left behind would make the next case find two
        // events on 2 June, where it requires one.
        ASSERT_TRUE(fresh->removeEventSpanError(master, EKSpanFutureEvents));
    }
}

// Mondays 4, 11 and 18 May at 09:00 for an hour, with two extra dates: Wednesday 6 May at
// 09:00, and Thursday 14 May from 14:00 to 16:00 (a length of its own). Each change by span, as
// the series' calendar shows it to a fresh store.
TEST_F(SpanTest, ExtraDatesAreOccurrencesOfEachSpan) {
    const std::vector<ExtraDatesCase> cases = {
        {"nothing changed", [](auto&, auto&) {},
         {"04 09:00-10:00 Weekly", "06 09:00-10:00 Weekly", "11 09:00-10:00 Weekly", "14 14:00-16:00 Weekly",
          "18 09:00-10:00 Weekly"}},
        {"an extra date removed with This Event",
         removal(6, EKSpanThisEvent),
         {"04 09:00-10:00 Weekly", "11 09:00-10:00 Weekly", "14 14:00-16:00 Weekly", "18 09:00-10:00 Weekly"}},
        {"an extra date changed with This Event",
         [](auto& store, auto& on) {
             // The two hours of this extra date are kept: 14:00-16:00 moved by 3600 seconds is
             // 15:00-17:00. The occurrence date stays at 14:00, as it does for a detached
             // occurrence of a rule.
             auto e = on(14);
             e->title = "Moved";
             later(*e, 3600);
             ASSERT_TRUE(store->saveEventSpanError(e, EKSpanThisEvent));
             EXPECT_TRUE(e->isDetached());
             EXPECT_EQ(clock(on(14)->occurrenceDate()), "2026-05-14 14:00");
         },
         {"04 09:00-10:00 Weekly", "06 09:00-10:00 Weekly", "11 09:00-10:00 Weekly", "14 15:00-17:00 Moved",
          "18 09:00-10:00 Weekly"}},
        {"an extra date changed, then removed, with This Event",
         [](auto& store, auto& on) {
             auto e = on(6);
             e->title = "Moved";
             ASSERT_TRUE(store->saveEventSpanError(e, EKSpanThisEvent));
             // Fetches the day again, so what is removed is the detached event. The extra date
             // beneath it must go as well, or 6 May would come back with the title "Weekly".
             ASSERT_TRUE(store->removeEventSpanError(on(6), EKSpanThisEvent));
         },
         {"04 09:00-10:00 Weekly", "11 09:00-10:00 Weekly", "14 14:00-16:00 Weekly", "18 09:00-10:00 Weekly"}},
        {"future events removed from a rule's occurrence",
         removal(11, EKSpanFutureEvents),
         {"04 09:00-10:00 Weekly", "06 09:00-10:00 Weekly"}},
        {"future events removed from an extra date",
         removal(14, EKSpanFutureEvents),
         {"04 09:00-10:00 Weekly", "06 09:00-10:00 Weekly", "11 09:00-10:00 Weekly"}},
        {"future events changed from a rule's occurrence",
         [](auto& store, auto& on) {
             // The cut on 11 May also divides the extra dates: 6 May stays with the old series,
             // and 14 May goes to the new one with its own time and length.
             auto e = on(11);
             e->title = "Later";
             ASSERT_TRUE(store->saveEventSpanError(e, EKSpanFutureEvents));
         },
         {"04 09:00-10:00 Weekly", "06 09:00-10:00 Weekly", "11 09:00-10:00 Later", "14 14:00-16:00 Later",
          "18 09:00-10:00 Later"}},
        {"future events changed from an extra date",
         [](auto& store, auto& on) {
             // The new series begins at an extra date, a Wednesday, yet the rule's later
             // occurrences stay on Mondays. The shift of 1800 seconds reaches all of them, so 14
             // May moves from 14:00 to 14:30.
             auto e = on(6);
             e->title = "Later";
             later(*e, 1800);
             ASSERT_TRUE(store->saveEventSpanError(e, EKSpanFutureEvents));
             // With Future Events the occurrence date follows the new start, whereas a detached
             // occurrence keeps the old one.
             EXPECT_EQ(clock(e->occurrenceDate()), "2026-05-06 09:30");
         },
         {"04 09:00-10:00 Weekly", "06 09:30-10:30 Later", "11 09:30-10:30 Later", "14 14:30-16:30 Later",
          "18 09:30-10:30 Later"}},
        {"the whole series moved a day later",
         [](auto& store, auto& on) {
             // Moving the first occurrence by a day moves rule and extra dates alike: the Mondays
             // become Tuesdays 5, 12 and 19 May, and the extra dates 7 and 15 May.
             auto e = on(4);
             later(*e, 86400);
             ASSERT_TRUE(store->saveEventSpanError(e, EKSpanFutureEvents));
         },
         {"05 09:00-10:00 Weekly", "07 09:00-10:00 Weekly", "12 09:00-10:00 Weekly", "15 14:00-16:00 Weekly",
          "19 09:00-10:00 Weekly"}},
        {"the whole series removed",
         removal(4, EKSpanFutureEvents), {}},
        {"a copy of the series saved a week later",
         [](auto& store, auto& on) { copyAWeekLater(store, on(4)); },
         {"06 09:00-10:00 Copy", "11 09:00-10:00 Copy", "14 14:00-16:00 Copy", "18 09:00-10:00 Copy",
          "25 09:00-10:00 Copy"}},
        {"the series moved to another calendar",
         [](auto& store, auto& on) { moveToAnotherCalendar(store, on(4)); },
         {"04 09:00-10:00 Weekly", "06 09:00-10:00 Weekly", "11 09:00-10:00 Weekly", "14 14:00-16:00 Weekly",
          "18 09:00-10:00 Weekly"}},
    };
    expectSpans(folder_.path() + "/extra", cases, [&](const Ref<EKEventStore>& store) {
        auto e = newEvent(store, "Weekly", at(2026, 5, 4, 9));
        e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
            EKRecurrenceFrequencyWeekly, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(3))});
        ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanFutureEvents, false));
        // Dates that are already occurrences are left out, so two of the three are added. Extra
        // dates do not use up the rule's count of three either: 18 May is still its last
        // occurrence.
        const auto added = EKAddExtraDates(*store, *e,
                                           {{at(2026, 5, 6, 9), at(2026, 5, 6, 10)},
                                            {at(2026, 5, 14, 14), at(2026, 5, 14, 16)},
                                            {at(2026, 5, 11, 9), at(2026, 5, 11, 10)}});
        EXPECT_EQ(added.size(), 2u) << "11 May is the rule's";
    });
}

// An event without a rule whose extra dates make it a series (its start and those dates): each
// span treats them as the occurrences they are, the start one of them.
TEST_F(SpanTest, ExtraDatesWithoutARuleAreOccurrencesOfEachSpan) {
    const std::vector<ExtraDatesCase> cases = {
        {"nothing changed", [](auto&, auto& on) { EXPECT_TRUE(on(11)->repeats()); },
         {"04 09:00-10:00 Talk", "06 09:00-10:00 Talk", "11 09:00-10:00 Talk", "14 14:00-16:00 Talk"}},
        {"an extra date removed with This Event",
         removal(6, EKSpanThisEvent),
         {"04 09:00-10:00 Talk", "11 09:00-10:00 Talk", "14 14:00-16:00 Talk"}},
        {"the start removed with This Event",
         removal(4, EKSpanThisEvent),
         {"06 09:00-10:00 Talk", "11 09:00-10:00 Talk", "14 14:00-16:00 Talk"}},
        {"an extra date changed with This Event",
         [](auto& store, auto& on) {
             auto e = on(14);
             // Taken before the save, to show that the detached event, fetched again, still
             // carries its series' external identifier.
             const std::string series = e->calendarItemExternalIdentifier();
             e->title = "Moved";
             later(*e, 3600);
             ASSERT_TRUE(store->saveEventSpanError(e, EKSpanThisEvent));
             EXPECT_TRUE(e->isDetached());
             EXPECT_EQ(on(14)->calendarItemExternalIdentifier(), series);
             EXPECT_EQ(clock(on(14)->occurrenceDate()), "2026-05-14 14:00");
         },
         {"04 09:00-10:00 Talk", "06 09:00-10:00 Talk", "11 09:00-10:00 Talk", "14 15:00-17:00 Moved"}},
        {"the start changed with This Event",
         [](auto& store, auto& on) {
             // The start has no rule behind it but is detached like any other occurrence, and the
             // extra dates keep the old title.
             auto e = on(4);
             e->title = "Moved";
             ASSERT_TRUE(store->saveEventSpanError(e, EKSpanThisEvent));
             EXPECT_TRUE(e->isDetached());
         },
         {"04 09:00-10:00 Moved", "06 09:00-10:00 Talk", "11 09:00-10:00 Talk", "14 14:00-16:00 Talk"}},
        {"future events removed from an extra date",
         removal(11, EKSpanFutureEvents),
         {"04 09:00-10:00 Talk", "06 09:00-10:00 Talk"}},
        {"future events changed from an extra date",
         [](auto& store, auto& on) {
             // The cut leaves 4 May behind as a single event, while 6, 11 and 14 May form the new
             // series, each half an hour later.
             auto e = on(6);
             e->title = "Later";
             later(*e, 1800);
             ASSERT_TRUE(store->saveEventSpanError(e, EKSpanFutureEvents));
         },
         {"04 09:00-10:00 Talk", "06 09:30-10:30 Later", "11 09:30-10:30 Later", "14 14:30-16:30 Later"}},
        {"the whole series moved a day later",
         [](auto& store, auto& on) {
             auto e = on(4);
             later(*e, 86400);
             ASSERT_TRUE(store->saveEventSpanError(e, EKSpanFutureEvents));
         },
         {"05 09:00-10:00 Talk", "07 09:00-10:00 Talk", "12 09:00-10:00 Talk", "15 14:00-16:00 Talk"}},
        {"the whole series removed",
         removal(4, EKSpanFutureEvents), {}},
        {"a copy saved a week later",
         [](auto& store, auto& on) { copyAWeekLater(store, on(4)); },
         {"06 09:00-10:00 Copy", "11 09:00-10:00 Copy", "14 14:00-16:00 Copy"}},
        {"the series moved to another calendar",
         [](auto& store, auto& on) {
             // Moved from 6 May and not from the start, so the series ends up in two calendars.
             // The rows below look the same either way, which is why the loop checks each event's
             // calendar as well.
             moveToAnotherCalendar(store, on(6));
             for (auto& o : fetch(store, at(2026, 5, 1), at(2026, 6, 1)))
                 EXPECT_EQ(o->calendar->title, o->startDate < at(2026, 5, 6) ? store->defaultCalendarForNewEvents()->title : "Other");
         },
         {"04 09:00-10:00 Talk", "06 09:00-10:00 Talk", "11 09:00-10:00 Talk", "14 14:00-16:00 Talk"}},
    };
    expectSpans(folder_.path() + "/alone", cases, [&](const Ref<EKEventStore>& store) {
        auto e = newEvent(store, "Talk", at(2026, 5, 4, 9));
        // The event has no rule yet, and the next line checks that it does not repeat. It becomes
        // a series only through the dates added after that.
        ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, false));
        EXPECT_FALSE(e->repeats());
        // Four dates are given and three added, because the one on 4 May equals the event's own
        // start. The order does not matter: 14 May comes before 11 May here.
        const auto added = EKAddExtraDates(*store, *e,
                                           {{at(2026, 5, 6, 9), at(2026, 5, 6, 10)},
                                            {at(2026, 5, 14, 14), at(2026, 5, 14, 16)},
                                            {at(2026, 5, 4, 9), at(2026, 5, 4, 10)},
                                            {at(2026, 5, 11, 9), at(2026, 5, 11, 10)}});
        EXPECT_EQ(added.size(), 3u) << "4 May is its start";
    });
}

// A fetch finds the changed occurrences of its series whether the store holds fewer of them
// than series (read all at once) or more (read by series): each shows once, in its new place,
// and the series' other occurrences and other series stay as they are.
TEST_F(SpanTest, ChangedOccurrencesShowOnceWhateverTheirNumber) {
    const auto moveOn = [](std::vector<int> days) {
        // The inner function holds its own copy of `days`, since the cases run it after `moveOn`
        // has returned.
        return [days](auto& store, auto& on) {
            for (int day : days) {
                auto e = on(day);
                e->title = "Moved";
                later(*e, 3600);
                ASSERT_TRUE(store->saveEventSpanError(e, EKSpanThisEvent));
            }
        };
    };
    // The store holds three series, so one changed occurrence is fewer and four are more. The two
    // cases thereby take the two ways of reading, and both must give one row for each day.
    const std::vector<ExtraDatesCase> cases = {
        {"one changed, fewer than the series", moveOn({6}),
         {"04 09:00-10:00 Daily", "05 09:00-10:00 Daily", "06 10:00-11:00 Moved", "07 09:00-10:00 Daily",
          "08 09:00-10:00 Daily", "25 12:00-13:00 Other"}},
        {"four changed, more than the series", moveOn({4, 5, 7, 8}),
         {"04 10:00-11:00 Moved", "05 10:00-11:00 Moved", "06 09:00-10:00 Daily", "07 10:00-11:00 Moved",
          "08 10:00-11:00 Moved", "25 12:00-13:00 Other"}},
    };
    expectSpans(folder_.path() + "/changed", cases, [&](const Ref<EKEventStore>& store) {
        auto daily = newEvent(store, "Daily", at(2026, 5, 4, 9));
        daily->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
            EKRecurrenceFrequencyDaily, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(5))});
        ASSERT_TRUE(store->saveEventSpanCommitError(daily, EKSpanFutureEvents, false));
        // Monthly from 25 April, and weekly in July, which the range does not reach.
        auto monthly = newEvent(store, "Other", at(2026, 4, 25, 12));
        // Three monthly occurrences fall on 25 April, May and June. May alone is in the fetched
        // range, which gives the one "Other" row that both cases expect unchanged.
        monthly->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
            EKRecurrenceFrequencyMonthly, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(3))});
        ASSERT_TRUE(store->saveEventSpanCommitError(monthly, EKSpanFutureEvents, false));
        auto july = newEvent(store, "July", at(2026, 7, 1, 12));
        // Adds to the number of series in the store without adding a row, as its first occurrence
        // is on 1 July.
        july->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
            EKRecurrenceFrequencyWeekly, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(3))});
        ASSERT_TRUE(store->saveEventSpanCommitError(july, EKSpanFutureEvents, false));
    });
}
