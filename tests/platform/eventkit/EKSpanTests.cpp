// Spans: This Event detaches or skips one occurrence, Future Events splits or ends the series.
#include "EventKitTestFixture.h"
#include "eventkit/EKInternal.h"

class SpanTest : public EventKitTest {
protected:
    Ref<EKEventStore> store;
    std::string seriesID;

    // Daily at 09:00 from May 4 to May 8 (five occurrences).
    void SetUp() override {
        EventKitTest::SetUp();
        store = EKEventStore::make();
        auto e = newEvent(store, "Daily", at(2026, 5, 4, 9));
        e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
            EKRecurrenceFrequencyDaily, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(5))});
        ASSERT_TRUE(store->saveEventSpanError(e, EKSpanFutureEvents));
        seriesID = *e->eventIdentifier();
    }
    Ref<EKEvent> occurrence(int day) {
        for (auto& e : fetch(store, at(2026, 5, day), at(2026, 5, day + 1)))
            if (clock(e->occurrenceDate()).substr(0, 10) == clock(at(2026, 5, day)).substr(0, 10)) return e;
        return nullptr;
    }
    // "4 09:00 Daily" for each event of the week, seen by a fresh store.
    std::vector<std::string> week() {
        std::vector<std::string> out;
        for (auto& e : fetch(EKEventStore::make(), at(2026, 5, 1), at(2026, 5, 15)))
            out.push_back(clock(e->startDate).substr(8) + " " + e->title);
        return out;
    }
};

TEST_F(SpanTest, ThisEventDetachesTheFirstAMiddleAndTheLastOccurrence) {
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
    EXPECT_EQ(*moved->eventIdentifier(), seriesID);
    EXPECT_EQ(clock(moved->occurrenceDate()), "2026-05-06 09:00");
    // The series' first occurrence is the detached one in its place.
    EXPECT_EQ(store->eventWithIdentifier(seriesID)->title, "Moved 4");
}

TEST_F(SpanTest, ThisEventRemovalSkipsOneOccurrence) {
    for (int day : {4, 6, 8}) ASSERT_TRUE(store->removeEventSpanError(occurrence(day), EKSpanThisEvent)) << day;
    EXPECT_EQ(week(), (std::vector<std::string>{"05 09:00 Daily", "07 09:00 Daily"}));
}

TEST_F(SpanTest, FutureEventsSaveStartsANewSeriesThatTakesLaterDetachedOnesAlong) {
    auto detached = occurrence(7);
    detached->title = "Detached";
    ASSERT_TRUE(store->saveEventSpanError(detached, EKSpanThisEvent));
    auto e = occurrence(6);
    e->title = "Renamed";
    ASSERT_TRUE(store->saveEventSpanError(e, EKSpanFutureEvents));
    EXPECT_EQ(week(), (std::vector<std::string>{"04 09:00 Daily", "05 09:00 Daily", "06 09:00 Renamed",
                                                "07 09:00 Detached", "08 09:00 Renamed"}));
    EXPECT_NE(*e->eventIdentifier(), seriesID);
    auto later = occurrence(8);
    EXPECT_EQ(later->eventIdentifier(), e->eventIdentifier());
    EXPECT_EQ(occurrence(7)->eventIdentifier(), e->eventIdentifier()) << "the detached one moved to the new series";
}

TEST_F(SpanTest, FutureEventsOnTheFirstAndLastOccurrence) {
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
    e->setRecurrenceRules({});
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
    e->startDate = at(2026, 5, 10, 18);
    e->endDate = at(2026, 5, 10, 19);
    ASSERT_TRUE(store->saveEventSpanError(e, EKSpanThisEvent));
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
        auto series = newEvent(s, c.what, at(2026, 6, 1, 9));
        series->timeZone = *c.seriesZone ? zone(c.seriesZone) : nullptr;
        series->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
            EKRecurrenceFrequencyDaily, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(3))});
        ASSERT_TRUE(s->saveEventSpanError(series, EKSpanFutureEvents));
        auto second = fetch(s, at(2026, 6, 2), at(2026, 6, 3));
        ASSERT_EQ(second.size(), 1u);
        second[0]->timeZone = *c.ownZone ? zone(c.ownZone) : nullptr;
        second[0]->startDate = at(2026, 6, 2, 15);
        second[0]->endDate = at(2026, 6, 2, 16);
        ASSERT_TRUE(s->saveEventSpanError(second[0], EKSpanThisEvent));

        auto fresh = EKEventStore::make();
        std::vector<std::string> seen;
        for (auto& e : fetch(fresh, at(2026, 6, 1), at(2026, 6, 4)))
            seen.push_back(clock(e->startDate) + (e->isDetached() ? " from " + clock(e->occurrenceDate()) : ""));
        EXPECT_EQ(seen, (std::vector<std::string>{"2026-06-01 09:00", "2026-06-02 15:00 from 2026-06-02 09:00",
                                                  "2026-06-03 09:00"}));
        auto master = fresh->eventWithIdentifier(*series->eventIdentifier());
        ASSERT_TRUE(master);
        auto placed = EKOccurrenceOfSeries(*fresh, *master, at(2026, 6, 2, 9));
        ASSERT_TRUE(placed);
        EXPECT_TRUE(placed->isDetached());
        EXPECT_EQ(clock(placed->occurrenceDate()), "2026-06-02 09:00");
        EKEventStoreExport out;
        ASSERT_TRUE(EKExportEvents(*fresh, {master->calendar}, &out, nullptr));
        auto written = std::find_if(out.series.begin(), out.series.end(), [&](auto& x) { return x.master->title == c.what; });
        ASSERT_NE(written, out.series.end());
        ASSERT_EQ(written->detached.size(), 1u);
        EXPECT_EQ(clock(written->detached[0]->occurrenceDate()), "2026-06-02 09:00");
        ASSERT_TRUE(fresh->removeEventSpanError(master, EKSpanFutureEvents));
    }
}
