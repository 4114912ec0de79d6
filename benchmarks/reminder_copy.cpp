// Copying N reminders, each with two alarms (one at a place) and a weekly rule, as the list
// tab's Copy job does (each source read again, the copy built field by field, one commit),
// next to the layer's own save and commit of N new reminders of the same shape. The copy
// should cost at most twice the plain save and commit; both grow linearly.
#include <benchmark/benchmark.h>
#include <future>
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "foundation/NSTimeZone.h"
#include "reminders/BV_ReminderCopy.h"

namespace {

Ref<EKReminder> newReminder(const Ref<EKEventStore>& store, const Ref<EKCalendar>& list, int i) {
    auto r = EKReminder::reminderWithEventStore(store);
    r->calendar = list;
    r->title = "Reminder " + std::to_string(i);
    r->notes = "Notes of reminder " + std::to_string(i);
    r->priority = 5;
    NSDateComponents due;
    due.year = 2026, due.month = 12, due.day = 1 + i % 28, due.hour = 9, due.minute = 30;
    r->dueDateComponents = due;
    r->startDateComponents = due;
    r->addAlarm(EKAlarm::alarmWithRelativeOffset(-900));
    auto place = EKAlarm::alarmWithRelativeOffset(0);
    place->structuredLocation = EKStructuredLocation::locationWithTitle("Station");
    place->structuredLocation->geoLocation = CLLocation::initWithLatitudeLongitude(52.5, 13.4);
    place->structuredLocation->radius = 100;
    place->proximity = EKAlarmProximityEnter;
    r->addAlarm(place);
    r->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1, std::nullopt));
    return r;
}

// A device of its own with one list holding `count` reminders; the store and the list.
std::pair<Ref<EKEventStore>, Ref<EKCalendar>> makeDevice(int count) {
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
    auto store = EKEventStore::make();
    auto list = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeReminder, store);
    list->title = "Errands";
    store->saveCalendarCommitError(list, true);
    for (int i = 0; i < count; ++i) store->saveReminderCommitError(newReminder(store, list, i), false);
    store->commit();
    return {store, list};
}

std::vector<Ref<EKReminder>> fetchAll(const Ref<EKEventStore>& store, const Ref<EKCalendar>& list) {
    std::promise<std::vector<Ref<EKReminder>>> found;
    store->fetchRemindersMatchingPredicateCompletion(
        store->predicateForRemindersInCalendars(std::vector<Ref<EKCalendar>>{list}),
        [&](std::vector<Ref<EKReminder>> reminders) { found.set_value(std::move(reminders)); });
    return found.get_future().get();
}

void BM_SaveAndCommitNewReminders(benchmark::State& state) {
    const int n = int(state.range(0));
    auto [store, list] = makeDevice(n);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) store->saveReminderCommitError(newReminder(store, list, i), false);
        store->commit();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_SaveAndCommitNewReminders)->Arg(250)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_CopyReminders(benchmark::State& state) {
    const int n = int(state.range(0));
    auto [store, list] = makeDevice(n);
    const std::vector<Ref<EKReminder>> sources = fetchAll(store, list);
    for (auto _ : state) {
        const auto result = BV_ReminderCopy::copyReminders(store, sources, nullptr, 86400, false, nullptr);
        benchmark::DoNotOptimize(result.copies.size());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_CopyReminders)->Arg(250)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
