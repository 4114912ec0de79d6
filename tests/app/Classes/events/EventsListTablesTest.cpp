// The flat tables of the events list's reads: one entry per occurrence, as the occurrence key
// tells occurrences apart.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>
#include "Classes/events/EventsListTables.h"

namespace {

// An occurrence held by an event of its own record: identifier (event identifier, or the local
// one when `eventIdentifier` is absent) and occurrence date.
Ref<EKEvent> occurrence(const std::string& local, std::optional<std::string> eventIdentifier, double at) {
    auto e = std::make_shared<EKEvent>();
    e->editRecord().localIdentifier = local;
    e->editRecord().eventIdentifier = std::move(eventIdentifier);
    e->startDate = NSDate::dateWithTimeIntervalSinceReferenceDate(at);
    return e;
}

// Another occurrence of the same series: the same record, another date.
Ref<EKEvent> sameSeries(const Ref<EKEvent>& of, double at) {
    auto e = std::make_shared<EKEvent>(*of);
    e->occurrenceDate_ = NSDate::dateWithTimeIntervalSinceReferenceDate(at);
    return e;
}

std::vector<bool> insertAll(const std::vector<Ref<EKEvent>>& events) {
    OccurrenceSet set(events.size());
    std::vector<bool> taken;
    for (const auto& e : events) taken.push_back(set.insert(*e));
    return taken;
}

TEST(OccurrenceSetTest, OneEntryPerIdentifierTextAndOccurrenceDate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Ref<EKEvent> a = occurrence("A", "A", 100);
    struct Case {
        const char* what;
        std::vector<Ref<EKEvent>> events;
        std::vector<bool> taken;
    } cases[] = {
        {"one series, two dates, the first again", {a, sameSeries(a, 200), sameSeries(a, 100)}, {true, true, false}},
        {"equal identifier texts in records apart", {occurrence("A", "A", 100), occurrence("A", "A", 100)}, {true, false}},
        {"the local identifier stands in for an absent one", {occurrence("x", "A", 100), occurrence("A", std::nullopt, 100)}, {true, false}},
        {"another identifier at the same date", {occurrence("A", "A", 100), occurrence("B", "B", 100)}, {true, true}},
        {"a record between two of one series", {a, occurrence("B", "B", 100), sameSeries(a, 100)}, {true, true, false}},
        {"-0 and 0 are one date", {occurrence("A", "A", -0.0), occurrence("A", "A", 0.0)}, {true, false}},
        {"a date that is no number equals none", {occurrence("A", "A", nan), occurrence("A", "A", nan)}, {true, true}},
        {"an identifier that is a prefix of another", {occurrence("AB", "AB", 100), occurrence("A", "A", 100)}, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(insertAll(c.events), c.taken);
    }
}

// Far more occurrences than the set was sized for, over many identifiers: both of its tables
// grow, and each occurrence is still taken once, as a set of occurrence keys takes it.
TEST(OccurrenceSetTest, GrowsAndStillTakesEachOccurrenceOnce) {
    std::vector<Ref<EKEvent>> events;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 3000; ++i) {
            const Ref<EKEvent> first = occurrence("id-" + std::to_string(i % 1100), std::nullopt, double(i % 7) * 3600);
            events.push_back(first);
            events.push_back(sameSeries(first, 1e6 + double(i % 13)));
        }
    OccurrenceSet set(16);
    std::set<EKEvent::OccurrenceKey> keys;
    for (const auto& e : events) ASSERT_EQ(set.insert(*e), keys.insert(e->occurrenceKey()).second);
    EXPECT_EQ(keys.size(), events.size() / 2); // the second round repeats the first
}

} // namespace
