// The events list's bulk tools. Copy: N checked single events copied into another calendar by
// the tools' job (one commit), against saving and committing N new events straight through the
// store in the same run; at most twice that, and linear in N. Delete after Select All: the job
// over 8,000 events, whose rows leave the list in one pass over a set of occurrence keys.
#include <benchmark/benchmark.h>
#include <memory>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/AllMyEventViewController.h"
#include "eventkit_benchmark_store.h"
#include "foundation/Device.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimeZone.h"

namespace {

using EventKitBenchmarkStore::day;

struct Tools {
    std::unique_ptr<QuillbookAppDelegate> delegate;
    Ref<AllMyEventViewController> list;
    Ref<EKCalendar> source, target;
};

Tools& theTools() {
    // Kept to the process's end: the list and its stores outlive every benchmark.
    static Tools& t = *new Tools;
    if (t.list) return t;
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setSystemVersion("6.0");
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    t.delegate = std::make_unique<QuillbookAppDelegate>();
    QuillbookAppDelegate::setShared(t.delegate.get());
    t.delegate->eventStoreInDelegate = EKEventStore::make();
    const Ref<EKEventStore>& store = t.delegate->eventStoreInDelegate;
    t.source = store->defaultCalendarForNewEvents();
    t.target = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, store);
    t.target->title = "Copies";
    store->saveCalendarCommitError(t.target, true);
    // An empty range: the list's re-read after each commit is not what is measured.
    t.delegate->fromDateForEvent = day(365, 0);
    t.delegate->toDateForEvent = day(0, 0);
    t.list = std::make_shared<AllMyEventViewController>();
    t.list->initWithStyle(UITableViewStylePlain);
    t.list->view();
    return t;
}

std::vector<Ref<EKEvent>> makeEvents(EKEventStore& store, const Ref<EKEventStore>& ref, const Ref<EKCalendar>& calendar,
                                     int n) {
    std::vector<Ref<EKEvent>> out;
    for (int i = 0; i < n; ++i) {
        auto e = EKEvent::eventWithEventStore(ref);
        e->title = "Checked " + std::to_string(i);
        e->calendar = calendar;
        e->startDate = day(i % 365, 8 + i % 10);
        e->endDate = e->startDate.dateByAddingTimeInterval(3600);
        store.saveEventSpanCommitError(e, EKSpanThisEvent, false);
        out.push_back(e);
    }
    store.commit();
    return out;
}

void runJob(Tools& t, int work) {
    t.list->typeOfWork = work;
    t.list->actionSheetClickedButtonAtIndex(t.list->styleAlertForEventConfirmation.get(), 10);
    runMainLoopUntil([&] { return !t.list->progressShowing; }, 600);
}

void BM_SaveAndCommitStraight(benchmark::State& state) {
    Tools& t = theTools();
    const Ref<EKEventStore>& store = t.delegate->eventStoreInDelegate;
    for (auto _ : state) makeEvents(*store, store, t.target, int(state.range(0)));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveAndCommitStraight)->Arg(250)->Arg(500)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_CopyCheckedIntoAnotherCalendar(benchmark::State& state) {
    Tools& t = theTools();
    const Ref<EKEventStore>& store = t.delegate->eventStoreInDelegate;
    for (auto _ : state) {
        state.PauseTiming();
        auto events = makeEvents(*store, store, t.source, int(state.range(0)));
        t.delegate->selectedEvents = events;
        t.list->destineCalendar = t.target;
        t.list->shouldMoveToDate = false;
        t.list->movingTimeInterval = -86400;
        t.list->eventSpanOption = EKSpanThisEvent;
        state.ResumeTiming();
        runJob(t, 5);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyCheckedIntoAnotherCalendar)->Arg(250)->Arg(500)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_DeleteAfterSelectAll(benchmark::State& state) {
    Tools& t = theTools();
    const Ref<EKEventStore>& store = t.delegate->eventStoreInDelegate;
    for (auto _ : state) {
        state.PauseTiming();
        auto events = makeEvents(*store, store, t.source, int(state.range(0)));
        t.list->eventsArray = events;
        t.delegate->selectedEvents.clear();
        t.list->selectAll = false;
        t.list->selectAllAction();
        state.ResumeTiming();
        runJob(t, 2);
    }
    state.counters["left"] = double(t.list->eventsArray.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DeleteAfterSelectAll)->Arg(2000)->Arg(4000)->Arg(8000)->Iterations(2)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
