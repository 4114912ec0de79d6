// The duplicate-events finder and remover without the screen: the search range, the duplicate
// rule, the marking and the removal over small calendars.
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <set>
#include <sqlite3.h>
#include <string>
#include <vector>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "addressbook/AddressBook.h"
#include "eventkit/EKInternal.h"
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimeZone.h"
#include "reminders/BV_ReminderTabs.h"

namespace {

class FinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        useZone("Europe/Berlin");
        Device::current().setSystemVersion("6.0");
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        delegate_ = std::make_unique<QuillbookAppDelegate>();
        QuillbookAppDelegate::setShared(delegate_.get());
        store_ = EKEventStore::make();
        delegate_->eventStoreInDelegate = store_;
        tab_ = std::make_shared<MyEventCalendarTableViewController>();
        tab_->init();
    }
    void TearDown() override {
        PlatformClock::unpin();
        QuillbookAppDelegate::setShared(nullptr);
        Device::useTemporaryFolder();
    }
    static void useZone(const std::string& name) {
        Device::current().setTimeZoneName(name);
        NSTimeZone::setDefaultTimeZone(nullptr);
    }

    static NSDate at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        NSDateComponents c;
        c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = s;
        c.timeZone = NSTimeZone::defaultTimeZone();
        return *c.date();
    }
    static std::string clock(std::optional<NSDate> d) {
        if (!d) return "unset";
        auto comps = NSCalendar::currentCalendar()->componentsFromDate(
            NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour | NSCalendarUnitMinute, *d);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld %02ld:%02ld", (long)comps.year, (long)comps.month,
                      (long)comps.day, (long)comps.hour, (long)comps.minute);
        return buf;
    }

    // An event kept in memory only, with an identifier of its own.
    Ref<EKEvent> memoryEvent(const std::string& title, NSDate start, NSTimeInterval length = 3600) {
        auto e = EKEvent::eventWithEventStore(store_);
        e->title = title;
        e->startDate = start;
        e->endDate = start.dateByAddingTimeInterval(length);
        e->editRecord().eventIdentifier = "mem-" + std::to_string(++counter_);
        return e;
    }
    static Ref<EKEvent> repeating(Ref<EKEvent> e) {
        e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1, std::nullopt)});
        return e;
    }
    Ref<EKEvent> saved(const std::string& title, NSDate start, NSTimeInterval length = 3600, int dailyCount = 0) {
        auto e = EKEvent::eventWithEventStore(store_);
        e->title = title;
        e->startDate = start;
        e->endDate = start.dateByAddingTimeInterval(length);
        e->calendar = store_->defaultCalendarForNewEvents();
        if (dailyCount > 0)
            e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                EKRecurrenceFrequencyDaily, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(dailyCount))});
        EXPECT_TRUE(store_->saveEventSpanCommitError(e, EKSpanThisEvent, true));
        return e;
    }

    // The scan over these events in this order; the positions of the marked ones.
    std::vector<size_t> marks(const std::vector<Ref<EKEvent>>& events) {
        tab_->jobEvents = events;
        tab_->doActualFindWork1();
        std::vector<size_t> out;
        for (const auto& m : tab_->jobMarked)
            for (size_t i = 0; i < events.size(); ++i)
                if (events[i] == m) out.push_back(i);
        return out;
    }

    void fetchAndScan() {
        tab_->retrieveAllEvents();
        tab_->takeJobSnapshot();
        tab_->doActualFindWork1();
        tab_->installFindResult();
    }
    void removeMarked(EKSpan span) {
        tab_->eventSpanOption = span;
        tab_->takeJobSnapshot();
        tab_->doActualCleanWork();
        tab_->installCleanResult();
    }
    std::vector<std::string> storedStarts(NSDate from, NSDate to) {
        auto fresh = EKEventStore::make();
        auto events = fresh->eventsMatchingPredicate(fresh->predicateForEventsWithStartDateEndDateCalendars(from, to, std::nullopt));
        std::sort(events.begin(), events.end(), [](auto& a, auto& b) { return a->startDate < b->startDate; });
        std::vector<std::string> out;
        for (auto& e : events) out.push_back(clock(e->startDate));
        return out;
    }

    std::unique_ptr<QuillbookAppDelegate> delegate_;
    Ref<EKEventStore> store_;
    Ref<MyEventCalendarTableViewController> tab_;
    int counter_ = 0;
};

// ---------------- Range ----------------

TEST_F(FinderTest, DefaultRangeIsFixedByTheFirstFetch) {
    PlatformClock::pin(at(2026, 3, 15, 10, 0));
    tab_->retrieveAllEvents();
    EXPECT_EQ(clock(tab_->startDateOfRange), "2026-01-15 00:00");
    EXPECT_EQ(clock(tab_->endDateOfRange), "2027-03-15 00:00");
    PlatformClock::pin(at(2026, 4, 2, 18, 0));
    tab_->retrieveAllEvents();
    EXPECT_EQ(clock(tab_->startDateOfRange), "2026-01-15 00:00");
    EXPECT_EQ(clock(tab_->endDateOfRange), "2027-03-15 00:00");
}

TEST_F(FinderTest, UserStartDateSetsBothBoundsOnEveryFetch) {
    struct Case { NSDate start; const char* end; };
    PlatformClock::pin(at(2026, 3, 15, 10, 0));
    tab_->retrieveAllEvents(); // the defaults first: a user start replaces them
    const Case cases[] = {
        {at(2026, 6, 1, 10, 30), "2027-07-26 10:30"},
        // winter start, end in summer time: 36,288,000 seconds, an hour later on the clock
        {at(2026, 2, 1, 10, 0), "2027-03-28 11:00"},
        // a stored date far in the past
        {at(1901, 1, 1, 12, 0), "1902-02-25 12:00"},
    };
    for (const Case& c : cases) {
        delegate_->startDateToRemoveEvent = c.start;
        tab_->retrieveAllEvents();
        EXPECT_EQ(tab_->startDateOfRange, c.start);
        EXPECT_EQ(tab_->endDateOfRange->timeIntervalSinceDate(c.start), 36288000);
        EXPECT_EQ(clock(tab_->endDateOfRange), c.end);
    }
}

TEST_F(FinderTest, DefaultBoundOnADayWithoutMidnight) {
    useZone("America/Havana"); // 2026-03-08 begins at 01:00
    PlatformClock::pin(at(2026, 5, 8, 12, 0));
    tab_->retrieveAllEvents();
    EXPECT_EQ(clock(tab_->startDateOfRange), "2026-03-08 01:00");
    EXPECT_EQ(clock(tab_->endDateOfRange), "2027-05-08 00:00");
}

TEST_F(FinderTest, FetchCoversAllCalendarsSortedByStart) {
    auto other = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, store_);
    other->title = "Other";
    ASSERT_TRUE(store_->saveCalendarCommitError(other, true));
    PlatformClock::pin(at(2026, 3, 15, 10, 0));
    saved("late", at(2026, 4, 2, 9, 0));
    auto e = saved("early", at(2026, 4, 1, 9, 0));
    e->calendar = other;
    ASSERT_TRUE(store_->saveEventSpanCommitError(e, EKSpanThisEvent, true));
    saved("before the range", at(2025, 12, 1, 9, 0));
    tab_->retrieveAllEvents();
    ASSERT_EQ(tab_->eventsArray.size(), 2u);
    EXPECT_EQ(tab_->eventsArray[0]->title, "early");
    EXPECT_EQ(tab_->eventsArray[1]->title, "late");
}

// ---------------- Duplicate rule ----------------

TEST_F(FinderTest, DuplicateRule) {
    const NSDate nine = at(2026, 5, 4, 9, 0);
    struct Case {
        const char* name;
        std::function<void(EKEvent&)> first, second;
        bool duplicates;
    };
    const auto none = [](EKEvent&) {};
    const std::string longTitle(10000, 'x');
    const Case cases[] = {
        {"case and end blanks", [](EKEvent& e) { e.title = "Piano Lesson"; },
         [](EKEvent& e) { e.title = "  piano LESSON \n"; }, true},
        {"different titles", none, [](EKEvent& e) { e.title = "Other"; }, false},
        {"ends 14:00 and 14:01", [&](EKEvent& e) { e.endDate = at(2026, 5, 4, 14, 0); },
         [&](EKEvent& e) { e.endDate = at(2026, 5, 4, 14, 1); }, false},
        {"ends differ in seconds only", [&](EKEvent& e) { e.endDate = at(2026, 5, 4, 14, 0, 5); },
         [&](EKEvent& e) { e.endDate = at(2026, 5, 4, 14, 0, 55); }, true},
        {"one URL", [](EKEvent& e) { e.URL = "https://example.invalid/a"; }, none, false},
        {"same URL", [](EKEvent& e) { e.URL = "https://example.invalid/a"; },
         [](EKEvent& e) { e.URL = "https://example.invalid/a"; }, true},
        {"all-day against timed", [](EKEvent& e) { e.allDay = true; }, none, false},
        {"all-day, different ends",
         [&](EKEvent& e) { e.allDay = true, e.startDate = at(2026, 5, 4), e.endDate = at(2026, 5, 5); },
         [&](EKEvent& e) { e.allDay = true, e.startDate = at(2026, 5, 4), e.endDate = at(2026, 5, 7); }, true},
        {"all-day on the spring-forward day",
         [&](EKEvent& e) { e.allDay = true, e.startDate = at(2026, 3, 29), e.endDate = at(2026, 3, 30); },
         [&](EKEvent& e) { e.allDay = true, e.startDate = at(2026, 3, 29), e.endDate = at(2026, 4, 1); }, true},
        {"untitled, then titled", [](EKEvent& e) { e.title = ""; }, none, true},
        {"titled, then untitled", none, [](EKEvent& e) { e.title = ""; }, true},
        {"one location", [](EKEvent& e) { e.location = "Room 1"; }, none, true},
        {"locations differ in case", [](EKEvent& e) { e.location = "Room 1 "; },
         [](EKEvent& e) { e.location = "ROOM 1"; }, true},
        {"different locations", [](EKEvent& e) { e.location = "Room 1"; },
         [](EKEvent& e) { e.location = "Room 2"; }, false},
        {"each lacks what the other has", [](EKEvent& e) { e.title = ""; e.location = "Room 1"; }, none, false},
        {"blank-only titles", [](EKEvent& e) { e.title = "  "; }, [](EKEvent& e) { e.title = "\n"; }, true},
        {"multi-line titles", [](EKEvent& e) { e.title = "a\nb"; }, [](EKEvent& e) { e.title = "A\nB"; }, true},
        {"10,000 characters", [&](EKEvent& e) { e.title = longTitle; }, [&](EKEvent& e) { e.title = longTitle; }, true},
        {"10,000 characters, last differs", [&](EKEvent& e) { e.title = longTitle; },
         [&](EKEvent& e) { e.title = longTitle.substr(1) + "y"; }, false},
    };
    for (const Case& c : cases) {
        auto r = memoryEvent("Piano Lesson", nine);
        auto s = memoryEvent("Piano Lesson", nine);
        c.first(*r);
        c.second(*s);
        EXPECT_EQ(tab_->isEventDuplicatedWithEvent(*r, *s), c.duplicates) << c.name;
    }
}

TEST_F(FinderTest, CompareDatesIsToTheMinute) {
    EXPECT_TRUE(MyEventCalendarTableViewController::compareDatesAndDate2(at(2026, 5, 4, 9, 0, 10), at(2026, 5, 4, 9, 0, 50)));
    EXPECT_FALSE(MyEventCalendarTableViewController::compareDatesAndDate2(at(2026, 5, 4, 9, 0), at(2026, 5, 4, 9, 1)));
    EXPECT_FALSE(MyEventCalendarTableViewController::compareDatesAndDate2(at(2026, 5, 4, 9, 0), at(2026, 5, 5, 9, 0)));
}

// ---------------- Marking ----------------

TEST_F(FinderTest, MarkingTable) {
    const NSDate nine = at(2026, 5, 4, 9, 0);
    const auto single = [&](const std::string& title = "Standup") { return memoryEvent(title, nine); };
    struct Case {
        const char* name;
        std::vector<Ref<EKEvent>> events;
        std::vector<size_t> marked;
    };
    auto sameSeries1 = single();
    auto sameSeries2 = single();
    sameSeries2->editRecord().eventIdentifier = sameSeries1->record().eventIdentifier; // a detached occurrence moved onto another
    repeating(sameSeries1), repeating(sameSeries2);
    auto q = single(), r = single(), s = single();
    q->location = "Hall A", r->location = "Hall B"; // s has none: q and r both take it, not each other
    const Case cases[] = {
        {"empty", {}, {}},
        {"one event", {single()}, {}},
        {"two singles: the later", {single(), single()}, {1}},
        {"repeating, then single: the single", {repeating(single()), single()}, {1}},
        {"single, then repeating: nothing", {single(), repeating(single())}, {}},
        {"both repeat: the later", {repeating(single()), repeating(single())}, {1}},
        {"three equal: two marked", {single(), single(), single()}, {1, 2}},
        {"one series twice at one start", {sameSeries1, sameSeries2}, {}},
        {"untitled first: the untitled", {single(""), single()}, {0}},
        {"untitled repeating first, titled single: nothing", {repeating(single("")), single()}, {}},
        {"seconds differ: never compared",
         {memoryEvent("Standup", at(2026, 5, 4, 9, 0, 10)), memoryEvent("Standup", at(2026, 5, 4, 9, 0, 50))}, {}},
        {"q, r, s not transitive: only s goes", {q, r, s}, {2}},
    };
    for (const Case& c : cases) EXPECT_EQ(marks(c.events), c.marked) << c.name;
}

TEST_F(FinderTest, FallBackNightTwiceAtOneThirtyIsNeverCompared) {
    useZone("America/New_York"); // clocks go back from 02:00 to 01:00 on 1 November
    const NSDate summer = at(2026, 11, 1, 0, 30).dateByAddingTimeInterval(3600); // 01:30 summer time
    const NSDate winter = summer.dateByAddingTimeInterval(3600);                   // 01:30 again
    ASSERT_EQ(clock(summer), clock(winter));
    EXPECT_EQ(marks({memoryEvent("Night", summer), memoryEvent("Night", winter)}), std::vector<size_t>{});
}

// Many events at one start, in several titles, untitled ones among them: the scan compares each
// event only with those that can match it, and marks the same events in the same order as a
// comparison of every pair would.
TEST_F(FinderTest, ManyTitlesAtOneStartMarkInScanOrder) {
    const NSDate nine = at(2026, 5, 4, 9, 0);
    // The place as a plain pointer: GCC 12 under ThreadSanitizer takes a defaulted optional
    // argument for one that may be used uninitialized, which fails a build with warnings as errors.
    const auto ev = [&](const std::string& title, const char* location = nullptr) {
        auto e = memoryEvent(title, nine);
        e->location = EKOptionalText(location);
        return e;
    };
    auto gamma = repeating(ev("Gamma"));
    auto linked = ev("Beta");
    linked->URL = "https://example.invalid/b";
    const std::vector<Ref<EKEvent>> mixed = {
        ev("Alpha"), ev("Beta"), ev(""), ev("alpha "), ev("Beta", "Room 1"), gamma, ev("Beta"),
        ev("ALPHA", "Hall"), ev("", "Hall"), ev("Gamma"), linked, ev("Alpha"), ev("", "Room 1"), ev("Delta", "Hall"),
    };
    // Alpha takes the untitled, "alpha " and the last Alpha (not ALPHA in the Hall, nor the
    // untitled one there); Beta goes for Beta in Room 1, which takes Beta and the untitled in
    // Room 1; the single Gamma goes, the repeating one stays; the untitled in the Hall goes.
    EXPECT_EQ(marks(mixed), (std::vector<size_t>{2, 3, 11, 1, 6, 12, 9, 8}));

    // Left and Right alternate, one untitled among them: Left takes the untitled and the other
    // Lefts, then Right its own until the cap, which falls inside Right.
    std::vector<Ref<EKEvent>> many;
    for (int i = 0; i < 160; ++i) many.push_back(ev(i == 7 ? "" : (i % 2 ? "Right" : "Left")));
    std::vector<size_t> expected;
    for (size_t i = 2; i < 160; i += 2) {
        expected.push_back(i);
        if (i == 6) expected.push_back(7);
    }
    for (size_t i = 3; expected.size() < 101; i += 2)
        if (i != 7) expected.push_back(i);
    EXPECT_EQ(marks(many), expected);
}

TEST_F(FinderTest, AtMost101AreMarked) {
    std::vector<Ref<EKEvent>> many;
    for (int i = 0; i < 150; ++i) many.push_back(memoryEvent("Same", at(2026, 5, 4, 9, 0)));
    EXPECT_EQ(marks(many).size(), 101u);
}

TEST_F(FinderTest, SeriesCrossingTheRangeMarksTheOccurrencesInside) {
    PlatformClock::pin(at(2026, 3, 15, 10, 0)); // range 2026-01-15 to 2027-03-15
    // every eight weeks from before the range's start to after its end, twice
    for (int copy = 0; copy < 2; ++copy) {
        auto series = EKEvent::eventWithEventStore(store_);
        series->title = copy ? "Review " : "review";
        series->startDate = at(2025, 12, 1, 8, 0);
        series->endDate = at(2025, 12, 1, 8, 30);
        series->calendar = store_->defaultCalendarForNewEvents();
        series->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
            EKRecurrenceFrequencyWeekly, 8, EKRecurrenceEnd::recurrenceEndWithEndDate(at(2027, 6, 1)))});
        ASSERT_TRUE(store_->saveEventSpanCommitError(series, EKSpanThisEvent, true));
    }
    fetchAndScan();
    ASSERT_EQ(tab_->eventsArray.size(), 16u);
    ASSERT_EQ(tab_->duplicatedEventArray.size(), 8u);
    EXPECT_EQ(clock(tab_->duplicatedEventArray.front()->startDate), "2026-01-26 08:00");
    EXPECT_EQ(clock(tab_->duplicatedEventArray.back()->startDate), "2027-02-22 08:00");
    for (const auto& e : tab_->duplicatedEventArray)
        EXPECT_EQ(e->eventIdentifier(), tab_->duplicatedEventArray[0]->eventIdentifier());
}

// Two weekly series at the same moments, one in New York and one in Tokyo time, with single
// events in Berlin and Tokyo time at some of their starts: each start's events are compared
// together however their zones give them, and the marks come in scan order.
TEST_F(FinderTest, OccurrencesAndSinglesOfThreeZonesMarkInScanOrder) {
    PlatformClock::pin(at(2026, 3, 15, 10, 0));
    const auto store = [&](const std::string& title, const std::string& zone, NSDate start, bool weekly) {
        auto e = EKEvent::eventWithEventStore(store_);
        e->title = title;
        e->timeZone = NSTimeZone::timeZoneWithName(zone);
        e->startDate = start;
        e->endDate = start.dateByAddingTimeInterval(1800);
        e->calendar = store_->defaultCalendarForNewEvents();
        if (weekly)
            e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                EKRecurrenceFrequencyWeekly, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(4))});
        ASSERT_TRUE(store_->saveEventSpanCommitError(e, EKSpanFutureEvents, true));
    };
    const NSDate first = at(2026, 5, 4, 15, 0); // 09:00 in New York, 22:00 in Tokyo
    const NSDate week = first.dateByAddingTimeInterval(7 * 86400);
    store("Review", "America/New_York", first, true);
    store("review ", "Asia/Tokyo", first, true);
    store("REVIEW", "Europe/Berlin", week, false);
    store("Review", "Europe/Berlin", week, false);
    store("", "Asia/Tokyo", first.dateByAddingTimeInterval(14 * 86400), false);
    fetchAndScan();
    EXPECT_EQ(tab_->eventsArray.size(), 11u);
    std::vector<std::string> marked;
    for (const auto& e : tab_->duplicatedEventArray)
        marked.push_back(clock(e->startDate) + " " + e->title.str() + "|" + (e->timeZone ? e->timeZone->name() : "floating") +
                         (e->hasRecurrenceRules() ? " repeating" : ""));
    EXPECT_EQ(marked, (std::vector<std::string>{
                          "2026-05-04 15:00 review |Asia/Tokyo repeating",
                          "2026-05-11 15:00 Review|Europe/Berlin",
                          "2026-05-11 15:00 review |Asia/Tokyo repeating",
                          "2026-05-18 15:00 |Asia/Tokyo",
                          "2026-05-18 15:00 review |Asia/Tokyo repeating",
                          "2026-05-25 15:00 review |Asia/Tokyo repeating",
                      }));
}

// Thousands of different titles at one start, keyed on several threads: only the two that
// match another title are marked.
TEST_F(FinderTest, ManyDifferentTitlesAtOneStartMarkOnlyTheirDuplicates) {
    const NSDate nine = at(2026, 5, 4, 9, 0);
    std::vector<Ref<EKEvent>> events;
    for (int i = 0; i < 6000; ++i) {
        events.push_back(memoryEvent("Topic " + std::to_string(i), nine));
        events.back()->location = "Room " + std::to_string(i % 1500);
    }
    events.push_back(memoryEvent(" topic 17\n", nine));
    events.back()->location = "ROOM 17";
    events.push_back(memoryEvent("TOPIC 5999", nine));
    events.push_back(memoryEvent("Topic 6000", nine));
    EXPECT_EQ(marks(events), (std::vector<size_t>{6000, 6001}));
}

// A find looks through the list as it stood when it started: a list read again while it runs
// (the screen's view loaded again) leaves the find's own events whole, and the new list is
// what stays after it.
TEST_F(FinderTest, AListReadAgainDuringAFindLeavesTheFindItsOwnEvents) {
    PlatformClock::pin(at(2026, 3, 15, 10, 0));
    saved("Lunch", at(2026, 4, 1, 12, 0));
    saved("Lunch", at(2026, 4, 1, 12, 0));
    tab_->retrieveAllEvents();
    const std::vector<Ref<EKEvent>> atFind = tab_->eventsArray;
    ASSERT_EQ(atFind.size(), 2u);
    tab_->takeJobSnapshot();
    for (int k = 0; k < 40; ++k) saved("Tea", at(2026, 4, 2, 9, k % 2));
    for (int read = 0; read < 2; ++read) tab_->retrieveAllEvents();
    ASSERT_EQ(tab_->eventsArray.size(), 42u);
    tab_->doActualFindWork1();
    ASSERT_EQ(tab_->jobEvents.size(), atFind.size());
    for (size_t k = 0; k < atFind.size(); ++k) EXPECT_EQ(tab_->jobEvents[k], atFind[k]) << k;
    ASSERT_EQ(tab_->jobMarked.size(), 1u);
    EXPECT_EQ(tab_->jobMarked[0], atFind[1]);
    tab_->installFindResult();
    EXPECT_EQ(tab_->eventsArray.size(), 42u);
    EXPECT_EQ(tab_->duplicatedEventArray.size(), 1u);
    EXPECT_TRUE(tab_->jobEvents.empty());
}

// The events are read on several threads once there are many: an event at either side of the
// edge between two threads' shares is read like any other, whatever number of threads the
// machine gives. Every pair below straddles such an edge for some number of threads.
TEST_F(FinderTest, ManyEventsMarkTheCopiesAtEveryEdgeOfTheThreadsShares) {
    constexpr size_t kCount = 50000;
    std::set<size_t> edges;
    for (size_t threads = 2; threads <= 8; ++threads)
        for (size_t t = 1; t < threads; ++t) edges.insert(kCount * t / threads);
    const NSDate first = at(2026, 5, 4, 0, 0);
    std::vector<Ref<EKEvent>> events;
    events.reserve(kCount);
    for (size_t k = 0; k < kCount; ++k) {
        // the event at an edge is a copy of the one before it
        const size_t like = edges.count(k) ? k - 1 : k;
        events.push_back(memoryEvent("Event " + std::to_string(like), first.dateByAddingTimeInterval(60.0 * like)));
        events.back()->location = "Room " + std::to_string(like % 40);
    }
    EXPECT_EQ(marks(events), std::vector<size_t>(edges.begin(), edges.end()));
}

// The scan's progress as the screen shows it once the scan is over: where the scan stopped, at
// the end of the list or at the cap, in the label and the bar.
class ProgressTab : public MyEventCalendarTableViewController {
public:
    void updateProgressView() override {
        text = BV_ReminderTabs::progressText(progressDone_, progressTotal_);
        done = progressDone_;
        fraction = floatProgressView;
    }
    std::string text;
    size_t done = 0;
    float fraction = 0;
};

TEST_F(FinderTest, ProgressShowsWhereTheScanStopped) {
    struct Case {
        const char* what;
        size_t count;
        size_t sameFrom; // 150 copies from here; count: none
        size_t stop;     // the place after the last event looked at
    };
    const Case cases[] = {
        {"to the end", 2500, 2500, 2500},
        {"a short list", 7, 7, 7},
        {"stopped at the cap", 3000, 1000, 1001},
        {"stopped at the cap near the end", 1200, 1040, 1041},
    };
    const NSDate first = at(2026, 5, 4, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Ref<EKEvent>> events;
        for (size_t k = 0; k < c.count; ++k) {
            const bool same = k >= c.sameFrom && k < c.sameFrom + 150;
            events.push_back(same ? memoryEvent("Same", first.dateByAddingTimeInterval(60.0 * c.sameFrom))
                                  : memoryEvent("Event " + std::to_string(k), first.dateByAddingTimeInterval(60.0 * k)));
        }
        auto tab = std::make_shared<ProgressTab>();
        tab->init();
        tab->jobEvents = events;
        tab->doActualFindWork1();
        ASSERT_TRUE(runMainLoopUntilIdle(30));
        EXPECT_EQ(tab->jobMarked.size(), c.sameFrom < c.count ? 101u : 0u);
        EXPECT_EQ(tab->done, c.stop);
        EXPECT_EQ(tab->text, BV_ReminderTabs::progressText(c.stop, c.count));
        EXPECT_FLOAT_EQ(tab->fraction, float(c.stop) / float(c.count));
    }
}

// The fetch's sort: by start, all-day events before timed ones at one start, and otherwise in
// the order the store gave them, as a stable sort by the events' own comparison. Starts before
// the reference date and at it (either zero) are in the mix; so are lists of whole seconds only,
// close together and far apart, and one start off the whole seconds among them.
TEST_F(FinderTest, SortByStartIsTheStableSortOfTheEventsComparison) {
    const std::vector<double> mixed = {-86400.0 * 400, -3600, -0.0, 0.0, 1, 3600, 3600.5, 86400.0 * 9000};
    const std::vector<double> wholeSeconds = {-86400.0 * 400, -3600, -0.0, 0.0, 1, 3600, 3601, 86400.0 * 9000};
    // 68 years and more between the first and the last.
    const std::vector<double> farApart = {-86400.0 * 20000, -1, 0, 1, 86400.0 * 5000};
    const auto makeList = [&](size_t count, unsigned seed, const std::vector<double>& starts = {},
                              double spread = 0) {
        std::mt19937 random(seed);
        std::vector<Ref<EKEvent>> events;
        for (size_t k = 0; k < count; ++k) {
            // From the given starts, or any whole second of `spread` (a few of each).
            const double start = starts.empty() ? std::floor(double(random() % 1000000) / 1000000 * spread / 3) * 3
                                                : starts[random() % starts.size()];
            auto e = memoryEvent("Event " + std::to_string(k), NSDate::dateWithTimeIntervalSinceReferenceDate(start));
            e->allDay = random() % 3 == 0;
            events.push_back(e);
        }
        return events;
    };
    const auto expectedOrder = [](std::vector<Ref<EKEvent>> events) {
        std::stable_sort(events.begin(), events.end(), [](const Ref<EKEvent>& a, const Ref<EKEvent>& b) {
            return a->compareStartDateWithEvent(*b) == NSOrderedAscending;
        });
        return events;
    };
    struct Case {
        const char* what;
        std::vector<Ref<EKEvent>> events;
    };
    std::vector<Case> cases = {
        {"many at each start", makeList(400, 1, mixed)},
        {"whole seconds", makeList(400, 2, wholeSeconds)},
        {"whole seconds 68 years apart and more", makeList(400, 4, farApart)},
        {"whole seconds over 420 days", makeList(3000, 6, {}, 36288000)},
        {"whole seconds within a few minutes", makeList(3000, 8, {}, 600)},
        {"two", makeList(2, 7, mixed)},
        {"one", makeList(1, 3, mixed)},
        {"none", {}},
        {"already in order", expectedOrder(makeList(200, 5, mixed))},
        {"whole seconds already in order", expectedOrder(makeList(200, 10, {}, 36288000))},
    };
    std::vector<Ref<EKEvent>> offTheSeconds = makeList(400, 11, {}, 36288000);
    offTheSeconds[200]->startDate = offTheSeconds[100]->startDate.dateByAddingTimeInterval(0.25);
    cases.push_back({"one start off the whole seconds", offTheSeconds});
    std::vector<Ref<EKEvent>> reversed = expectedOrder(makeList(200, 9, mixed));
    std::reverse(reversed.begin(), reversed.end());
    cases.push_back({"in the opposite order", reversed});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Ref<EKEvent>> sorted = c.events;
        MyEventCalendarTableViewController::sortByStart(sorted);
        EXPECT_EQ(sorted, expectedOrder(c.events));
    }
}

// ---------------- Removal ----------------

class RemovalTest : public FinderTest {
protected:
    void SetUp() override {
        FinderTest::SetUp();
        PlatformClock::pin(at(2026, 5, 1, 10, 0));
        saved("Daily", at(2026, 5, 4, 9, 0), 3600, 5);
        tab_->retrieveAllEvents();
        ASSERT_EQ(tab_->eventsArray.size(), 5u);
    }
    NSDate from() { return at(2026, 5, 1); }
    NSDate to() { return at(2026, 6, 1); }
};

TEST_F(RemovalTest, ThisEventOnlyRemovesTheMarkedOccurrence) {
    tab_->duplicatedEventArray = {tab_->eventsArray[2]};
    removeMarked(EKSpanThisEvent);
    EXPECT_EQ(storedStarts(from(), to()), (std::vector<std::string>{"2026-05-04 09:00", "2026-05-05 09:00",
                                                                     "2026-05-07 09:00", "2026-05-08 09:00"}));
    EXPECT_EQ(tab_->eventsArray.size(), 4u);
    EXPECT_TRUE(tab_->duplicatedEventArray.empty());
    EXPECT_FALSE(tab_->isRemovingNow);
}

TEST_F(RemovalTest, AllFutureEventsRemovesItAndTheLaterOnes) {
    tab_->duplicatedEventArray = {tab_->eventsArray[2]};
    removeMarked(EKSpanFutureEvents);
    EXPECT_EQ(storedStarts(from(), to()), (std::vector<std::string>{"2026-05-04 09:00", "2026-05-05 09:00"}));
    EXPECT_EQ(tab_->eventsArray.size(), 2u);
}

TEST_F(RemovalTest, BirthdaysAreKept) {
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    {
        ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, nullptr);
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, std::string("Anna"));
        ABRecordSetValue(p, kABPersonBirthdayProperty, at(1990, 5, 6, 12));
        ABAddressBookAddRecord(book, p);
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    tab_->retrieveAllEvents();
    ASSERT_EQ(tab_->eventsArray.size(), 6u);
    std::vector<Ref<EKEvent>> marked;
    for (auto& e : tab_->eventsArray)
        if (e->birthdayPersonID() != -1 || clock(e->startDate) == "2026-05-07 09:00") marked.push_back(e);
    ASSERT_EQ(marked.size(), 2u);
    tab_->duplicatedEventArray = marked;
    removeMarked(EKSpanThisEvent);
    EXPECT_EQ(storedStarts(from(), to()).size(), 5u);
    EXPECT_EQ(tab_->eventsArray.size(), 5u);
    EXPECT_TRUE(tab_->duplicatedEventArray.empty());
    EXPECT_EQ(tab_->removalLeftovers.message(),
              "1 birthday event cannot be removed here: merging the duplicate contacts removes them");
}

// A commit the store refuses removes nothing: the list keeps every marked event and the end
// tells how many stayed and why.
TEST_F(RemovalTest, ARefusedCommitRemovesNothingAndSaysSo) {
    tab_->duplicatedEventArray = {tab_->eventsArray[1], tab_->eventsArray[3]};
    // Another program holds the store's write lock for the whole removal.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(EKEventStoreStorePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    removeMarked(EKSpanThisEvent);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(tab_->eventsArray.size(), 5u);
    EXPECT_TRUE(tab_->duplicatedEventArray.empty());
    EXPECT_EQ(tab_->removalLeftovers.count(), 2u);
    EXPECT_EQ(tab_->removalLeftovers.message().rfind("2 events could not be removed: ", 0), 0u)
        << tab_->removalLeftovers.message();
    // nothing of the refused removal waits for a later commit
    EXPECT_FALSE(store_->hasPendingChanges());
    EXPECT_EQ(storedStarts(from(), to()).size(), 5u);
}

TEST_F(RemovalTest, EventRemovedElsewhereIsSkipped) {
    saved("Lunch", at(2026, 5, 4, 12, 0));
    saved("Lunch", at(2026, 5, 4, 12, 0));
    tab_->retrieveAllEvents();
    ASSERT_EQ(tab_->eventsArray.size(), 7u);
    std::vector<Ref<EKEvent>> lunches;
    for (auto& e : tab_->eventsArray) if (e->title == "Lunch") lunches.push_back(e);
    ASSERT_EQ(lunches.size(), 2u);
    auto other = EKEventStore::make(); // another application
    ASSERT_TRUE(other->removeEventSpanCommitError(other->eventWithIdentifier(*lunches[0]->eventIdentifier()),
                                                  EKSpanThisEvent, true));
    tab_->duplicatedEventArray = {lunches[0], lunches[1]};
    removeMarked(EKSpanThisEvent);
    EXPECT_EQ(storedStarts(from(), to()).size(), 5u);
    EXPECT_EQ(tab_->eventsArray.size(), 6u); // the one removed elsewhere goes at the next fetch
}

class WarnedDuringRemoval : public MyEventCalendarTableViewController {
public:
    void updateProgressView() override {
        if (floatProgressView > 0 && !warned) isMemoryWarning = true, warned = true;
    }
    bool warned = false;
};

TEST_F(RemovalTest, MemoryWarnings) {
    // before the scan: the scan clears it and the removal runs to the end
    saved("Daily", at(2026, 5, 4, 9, 0), 3600, 5); // a second series: its occurrences are marked
    tab_->isMemoryWarning = true;
    fetchAndScan();
    ASSERT_EQ(tab_->duplicatedEventArray.size(), 5u);
    removeMarked(EKSpanThisEvent);
    EXPECT_EQ(storedStarts(from(), to()).size(), 5u);

    // during the removal: it stops after the current event, and what went is committed
    saved("Daily", at(2026, 5, 4, 9, 0), 3600, 5);
    auto warned = std::make_shared<WarnedDuringRemoval>();
    warned->init();
    tab_ = warned;
    fetchAndScan();
    ASSERT_EQ(tab_->duplicatedEventArray.size(), 5u);
    removeMarked(EKSpanThisEvent);
    EXPECT_EQ(storedStarts(from(), to()).size(), 9u);
    EXPECT_EQ(tab_->eventsArray.size(), 9u);
    EXPECT_TRUE(tab_->duplicatedEventArray.empty());
    EXPECT_FALSE(tab_->isMemoryWarning);
}

TEST_F(FinderTest, CompareArrayAndArray) {
    auto a = memoryEvent("A", at(2026, 5, 4, 9)), b = memoryEvent("B", at(2026, 5, 4, 9));
    EXPECT_TRUE(MyEventCalendarTableViewController::compareArrayAndArray({a, b}, {b, a}));
    EXPECT_FALSE(MyEventCalendarTableViewController::compareArrayAndArray({a, a}, {a, b}));
    EXPECT_FALSE(MyEventCalendarTableViewController::compareArrayAndArray({a}, {a, b}));
}

} // namespace
