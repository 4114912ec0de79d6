// The alert editor's "by calendar": the alarms of every listed event in the chosen calendar
// are cleared. 10,000 listed events, 5,000 of them in that calendar, each refreshed and saved
// without commit, then one commit; against clearing the same 5,000 straight through the store
// with one commit in the same run. At most twice that; `commits` counts the store's change
// notices of one run (1).
#include <benchmark/benchmark.h>
#include <memory>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/AlarmViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "eventkit_benchmark_store.h"
#include "foundation/Device.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimeZone.h"

namespace {

using EventKitBenchmarkStore::day;

constexpr int kListed = 10000;

struct Alerts {
    std::unique_ptr<QuillbookAppDelegate> delegate;
    Ref<AllMyEventViewController> list;
    Ref<EKCalendar> chosen;
    std::vector<Ref<EKEvent>> listed, inChosen;
};

Alerts& theAlerts() {
    // Kept to the process's end: the list and its store outlive every benchmark.
    static Alerts& a = *new Alerts;
    if (a.list) return a;
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setSystemVersion("6.0");
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    a.delegate = std::make_unique<QuillbookAppDelegate>();
    QuillbookAppDelegate::setShared(a.delegate.get());
    a.delegate->eventStoreInDelegate = EKEventStore::make();
    const Ref<EKEventStore>& store = a.delegate->eventStoreInDelegate;
    a.chosen = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, store);
    a.chosen->title = "Work";
    store->saveCalendarCommitError(a.chosen, true);
    Ref<EKCalendar> other = store->defaultCalendarForNewEvents();
    // An empty range: the list's re-read after the commit is not what is measured.
    a.delegate->fromDateForEvent = day(365, 0);
    a.delegate->toDateForEvent = day(0, 0);
    a.list = std::make_shared<AllMyEventViewController>();
    a.list->initWithStyle(UITableViewStylePlain);
    a.list->view();
    a.delegate->theAllEventViewController = a.list;
    std::vector<Ref<EKEvent>>& listed = a.listed;
    for (int i = 0; i < kListed; ++i) {
        auto e = EKEvent::eventWithEventStore(store);
        e->title = "Listed " + std::to_string(i);
        e->calendar = i % 2 == 0 ? a.chosen : other;
        e->startDate = day(i % 365, 8 + i % 10);
        e->endDate = e->startDate.dateByAddingTimeInterval(3600);
        e->setAlarms({EKAlarm::alarmWithRelativeOffset(-900)});
        store->saveEventSpanCommitError(e, EKSpanThisEvent, false);
        listed.push_back(e);
        if (e->calendar == a.chosen) a.inChosen.push_back(e);
    }
    store->commit();
    a.list->destineCalendar = a.chosen;
    return a;
}

// Gives the chosen calendar's events their alarm again (not timed).
void restoreAlarms(Alerts& a) {
    const Ref<EKEventStore>& store = a.delegate->eventStoreInDelegate;
    for (const Ref<EKEvent>& e : a.inChosen) {
        e->setAlarms({EKAlarm::alarmWithRelativeOffset(-900)});
        store->saveEventSpanCommitError(e, EKSpanThisEvent, false);
    }
    store->commit();
    runMainLoopUntilIdle(30);
    // The list re-read its (empty) range on the change notice; it lists the 10,000 again.
    a.list->eventsArray = a.listed;
}

void BM_ClearAlarmsStraight(benchmark::State& state) {
    Alerts& a = theAlerts();
    const Ref<EKEventStore>& store = a.delegate->eventStoreInDelegate;
    for (auto _ : state) {
        state.PauseTiming();
        restoreAlarms(a);
        state.ResumeTiming();
        for (const Ref<EKEvent>& e : a.inChosen) {
            e->setAlarms({});
            store->saveEventSpanCommitError(e, EKSpanThisEvent, false);
        }
        store->commit();
    }
    state.counters["events"] = double(a.inChosen.size());
}
BENCHMARK(BM_ClearAlarmsStraight)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RemoveByCalendar(benchmark::State& state) {
    Alerts& a = theAlerts();
    const Ref<EKEventStore>& store = a.delegate->eventStoreInDelegate;
    int commits = 0;
    NSNotificationCenter::defaultCenter().addObserver(&commits, EKEventStoreChangedNotification, store.get(),
                                                      [&](const NSNotification&) { ++commits; });
    size_t withAlarms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restoreAlarms(a);
        commits = 0;
        a.delegate->selectedEvents.clear();
        auto editor = std::make_shared<AlarmViewController>();
        editor->initWithStyle(UITableViewStyleGrouped);
        editor->view();
        editor->theTypeOfRemovingAlert = 2;
        state.ResumeTiming();
        editor->doneAndSave();
        state.PauseTiming();
        runMainLoopUntilIdle(30);
        withAlarms = 0;
        for (const Ref<EKEvent>& e : a.listed) {
            e->refresh();
            if (e->hasAlarms()) ++withAlarms;
        }
        state.ResumeTiming();
    }
    NSNotificationCenter::defaultCenter().removeObserver(&commits);
    state.counters["listed"] = double(a.listed.size());
    state.counters["commits"] = double(commits);
    state.counters["left with alarms"] = double(withAlarms); // the 5,000 of the other calendar
}
BENCHMARK(BM_RemoveByCalendar)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
