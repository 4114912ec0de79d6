// The reminder tabs' work on a generated store of reminders in 20 lists (5% duplicates;
// undated, completed, zoned, date-only and timed ones):
//   Fetch     every reminder of every list, as the tabs fetch them (the yardstick)
//   Group     the four due-state sections of the fetched list; n log n, at most the fetch
//   Scan      the duplicate scan over the fetched list, values taken included; at most twice
//             the fetch
//   OlderGroup  the older list's sections (plain keys, split at now, fetched order); linear,
//             at most the fetch
//   OlderScan the older duplicate screen's find, which runs the same scan; at most twice the
//             fetch
//   Filter    one keystroke of the list's search over the fetched sections: the text "t",
//             which every title begins with, in the scope "Today"; linear, at most the fetch
//   Delete1000  the removal of 1,000 reminders with one commit (the store is made again
//             outside the timing)
#include <benchmark/benchmark.h>
#include <atomic>
#include <thread>
#include <map>
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "foundation/NSTimeZone.h"
#include "reminders/BV_DuplicateReminderRule.h"
#include "reminders/BV_ReminderGrouping.h"
#include "reminders/BV_ReminderListViewController.h"
#include "reminders/BV_ReminderRemoval.h"
#include "reminders/BV_ReminderValues.h"

namespace {

NSDateComponents components(int day, int hour, const char* zone) {
    NSDateComponents c;
    c.year = 2026, c.month = 12, c.day = 1 + day % 28;
    if (hour >= 0) c.hour = hour, c.minute = 0;
    if (zone) c.timeZone = NSTimeZone::timeZoneWithName(zone);
    return c;
}

// A device folder holding `count` reminders, made once per size.
void useStore(int count) {
    static std::map<int, std::string> folders;
    if (auto it = folders.find(count); it != folders.end()) {
        Device::useFolder(it->second);
        return;
    }
    Device::useTemporaryFolder();
    Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
    folders[count] = Device::current().folder();
    auto store = EKEventStore::make();
    std::vector<Ref<EKCalendar>> lists;
    for (int i = 0; i < 20; ++i) {
        auto c = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeReminder, store);
        c->title = "List " + std::to_string(i);
        store->saveCalendarCommitError(c, true);
        lists.push_back(c);
    }
    for (int i = 0; i < count; ++i) {
        // One in twenty repeats an earlier reminder's title and dates.
        const int source = i % 20 == 19 ? i - 7 : i;
        auto r = EKReminder::reminderWithEventStore(store);
        r->calendar = lists[size_t(i % 20)];
        r->title = "Task " + std::to_string(source);
        switch (source % 5) {
        case 0: break;                                                          // undated
        case 1: r->dueDateComponents = components(source, 9, nullptr); r->setCompleted(true); break;
        case 2: r->dueDateComponents = components(source, 10, "America/New_York"); break;
        case 3: r->dueDateComponents = components(source, -1, nullptr); break;  // a day
        case 4: r->dueDateComponents = components(source, 18, nullptr); break;  // timed
        }
        store->saveReminderCommitError(r, false);
    }
    store->commit();
}

std::vector<Ref<EKReminder>> fetchAll(EKEventStore& store) {
    std::atomic<bool> done{false};
    std::vector<Ref<EKReminder>> out;
    store.fetchRemindersMatchingPredicateCompletion(
        store.predicateForRemindersInCalendars(store.calendarsForEntityType(EKEntityTypeReminder)),
        [&](std::vector<Ref<EKReminder>> found) {
            out = std::move(found);
            done = true;
        });
    while (!done) std::this_thread::yield();
    return out;
}

void Fetch(benchmark::State& state) {
    useStore(int(state.range(0)));
    for (auto _ : state) {
        auto store = EKEventStore::make();
        benchmark::DoNotOptimize(fetchAll(*store).size());
    }
    state.SetComplexityN(state.range(0));
}

void Group(benchmark::State& state) {
    useStore(int(state.range(0)));
    auto store = EKEventStore::make();
    // Held as the list screens hold a fetch.
    const BV_FetchedReminders reminders(fetchAll(*store));
    const auto keys = BV_ReminderSectionKeys::localized();
    for (auto _ : state) benchmark::DoNotOptimize(BV_ReminderGrouping::group(reminders, keys.inDisplayOrder(), keys).size());
    state.SetComplexityN(state.range(0));
}

void Scan(benchmark::State& state) {
    useStore(int(state.range(0)));
    auto store = EKEventStore::make();
    const auto reminders = fetchAll(*store);
    // The values are taken as the duplicate screens take them.
    for (auto _ : state)
        benchmark::DoNotOptimize(BV_DuplicateReminderRule::scan(BV_ReminderValues::ofReminders(reminders)).size());
    state.SetComplexityN(state.range(0));
}

void OlderGroup(benchmark::State& state) {
    useStore(int(state.range(0)));
    auto store = EKEventStore::make();
    const BV_FetchedReminders reminders(fetchAll(*store));
    const auto keys = BV_ReminderSectionKeys::plain();
    for (auto _ : state) benchmark::DoNotOptimize(BV_ReminderGrouping::group(reminders, keys.inDisplayOrder(), keys).size());
    state.SetComplexityN(state.range(0));
}

void OlderScan(benchmark::State& state) { Scan(state); }

void Filter(benchmark::State& state) {
    useStore(int(state.range(0)));
    auto store = EKEventStore::make();
    const BV_FetchedReminders reminders(fetchAll(*store));
    auto list = std::make_shared<BV_ReminderListViewController>();
    list->sectionKeys = BV_ReminderSectionKeys::localized();
    list->reminderDict = BV_ReminderGrouping::group(reminders, list->sectionKeys.inDisplayOrder(), list->sectionKeys);
    for (auto _ : state) {
        list->filterContentForSearchTextScope("t", list->sectionKeys.keyToday);
        benchmark::DoNotOptimize(list->filteredListContent.size());
    }
    state.SetComplexityN(state.range(0));
}

void Delete1000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
        auto store = EKEventStore::make();
        auto list = store->defaultCalendarForNewReminders();
        std::vector<Ref<EKReminder>> made;
        for (int i = 0; i < 1000; ++i) {
            auto r = EKReminder::reminderWithEventStore(store);
            r->calendar = list;
            r->title = "Gone " + std::to_string(i);
            store->saveReminderCommitError(r, false);
            made.push_back(r);
        }
        store->commit();
        state.ResumeTiming();
        benchmark::DoNotOptimize(BV_ReminderRemoval::removeReminders(*store, made, {}, nullptr, "bench").size());
    }
}

} // namespace

BENCHMARK(Fetch)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(Group)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(Scan)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(OlderGroup)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(OlderScan)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(Filter)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(Delete1000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
