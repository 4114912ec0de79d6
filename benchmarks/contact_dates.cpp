// Contact dates into a calendar. Continue for N generated contacts, each with a birthday and an
// anniversary (2N yearly all-day events, one commit), against saving and committing the same 2N
// events straight through the store in the same run: linear in N (1,000 to 10,000 within 12
// times) and at most twice the straight save. Then a one-month fetch over the 20,000 yearly
// series against one over 20,000 single events beginning in that month: at most twice that,
// since a series born decades ago is expanded from near the asked month, not from its birth.
#include <benchmark/benchmark.h>
#include <memory>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/ContactDatesToCalendarViewController.h"
#include "addressbook/AddressBook.h"
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSTimeZone.h"

namespace {

struct Setup {
    std::unique_ptr<QuillbookAppDelegate> delegate;
    std::vector<ABRecordID> ids; // 10,000 contacts
    int calendars = 0;
};

NSDate dayOf(int y, int m, int d) {
    NSDateComponents c;
    c.year = y, c.month = m, c.day = d;
    return *NSCalendar::currentCalendar()->dateFromComponents(c);
}

Setup& theSetup() {
    static Setup& s = *new Setup;
    if (s.delegate) return s;
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setSystemVersion("6.0");
    Device::current().setPreferredLanguages({"en"});
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    s.delegate = std::make_unique<QuillbookAppDelegate>();
    QuillbookAppDelegate::setShared(s.delegate.get());
    s.delegate->eventStoreInDelegate = EKEventStore::make();
    s.delegate->theAllEventViewController = std::make_shared<AllMyEventViewController>();
    ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, nullptr);
    std::vector<ABRecordRef> people;
    for (int i = 0; i < 10000; ++i) {
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, "Person" + std::to_string(i));
        ABRecordSetValue(p, kABPersonLastNameProperty, "Family" + std::to_string(i % 500));
        ABRecordSetValue(p, kABPersonBirthdayProperty, dayOf(1940 + i % 60, 1 + i % 12, 1 + i % 28));
        ABMutableMultiValueRef dates = ABMultiValueCreateMutable(kABMultiDateTimePropertyType);
        ABMultiValueAddValueAndLabel(dates, ABValue(dayOf(1970 + i % 50, 1 + (i + 5) % 12, 1 + (i + 3) % 28)),
                                     std::string(kABPersonAnniversaryLabel));
        ABRecordSetValue(p, kABPersonDateProperty, ABValue(dates));
        ABAddressBookAddRecord(book, p);
        people.push_back(p);
    }
    ABAddressBookSave(book);
    for (const ABRecordRef& p : people) s.ids.push_back(ABRecordGetRecordID(p));
    s.delegate->addressBook = book;
    return s;
}

// A new calendar for each run, made the tools' destination; `dropCalendar` takes it and its
// events away again, so every run starts on the same store.
Ref<EKCalendar> freshCalendar(Setup& s) {
    const Ref<EKEventStore>& store = s.delegate->eventStoreInDelegate;
    auto c = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, store);
    c->title = "Dates " + std::to_string(++s.calendars);
    store->saveCalendarCommitError(c, true);
    s.delegate->theAllEventViewController->destineCalendar = c;
    return c;
}

void dropCalendar(Setup& s, const Ref<EKCalendar>& calendar) {
    s.delegate->eventStoreInDelegate->removeCalendarCommitError(calendar, true);
    s.delegate->theAllEventViewController->destineCalendar = nullptr;
}

void BM_ContinueForContacts(benchmark::State& state) {
    Setup& s = theSetup();
    const size_t n = size_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const Ref<EKCalendar> calendar = freshCalendar(s);
        auto screen = std::make_shared<ContactDatesToCalendarViewController>();
        screen->initWithStyle(UITableViewStyleGrouped);
        auto list = std::make_shared<ContactList>(s.ids.begin(), s.ids.begin() + long(n));
        screen->setContactMutableArray(list);
        *screen->selectedLabelMutableArray = {"Birthday", "Anniversary"};
        state.ResumeTiming();
        screen->continueAction();
        state.PauseTiming();
        dropCalendar(s, calendar);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ContinueForContacts)->Arg(1000)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The same 2N events as Continue makes for N contacts, saved straight with one commit.
void BM_SaveYearlyAllDayStraight(benchmark::State& state) {
    Setup& s = theSetup();
    const Ref<EKEventStore>& store = s.delegate->eventStoreInDelegate;
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const Ref<EKCalendar> calendar = freshCalendar(s);
        state.ResumeTiming();
        for (int i = 0; i < 2 * n; ++i) {
            auto e = EKEvent::eventWithEventStore(store);
            e->title = "Person" + std::to_string(i / 2) + " Family's Birthday";
            e->notes = e->title;
            e->calendar = calendar;
            e->allDay = true;
            e->addRecurrenceRule(
                EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyYearly, 1, std::nullopt));
            e->startDate = dayOf(1940 + (i / 2) % 60, 1 + i % 12, 1 + i % 28);
            e->endDate = e->startDate;
            store->saveEventSpanCommitError(e, EKSpanFutureEvents, false);
        }
        store->commit();
        state.PauseTiming();
        dropCalendar(s, calendar);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveYearlyAllDayStraight)->Arg(1000)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond);

// One month over the 20,000 yearly series of the last Continue's calendar.
void BM_MonthOfYearlySeries(benchmark::State& state) {
    Setup& s = theSetup();
    const Ref<EKEventStore>& store = s.delegate->eventStoreInDelegate;
    const Ref<EKCalendar> calendar = freshCalendar(s);
    auto screen = std::make_shared<ContactDatesToCalendarViewController>();
    screen->initWithStyle(UITableViewStyleGrouped);
    screen->setContactMutableArray(std::make_shared<ContactList>(s.ids.begin(), s.ids.end()));
    *screen->selectedLabelMutableArray = {"Birthday", "Anniversary"};
    screen->continueAction();
    size_t found = 0;
    for (auto _ : state) {
        auto p = store->predicateForEventsWithStartDateEndDateCalendars(dayOf(2026, 5, 1), dayOf(2026, 6, 1),
                                                                        std::vector<Ref<EKCalendar>>{calendar});
        found = store->eventsMatchingPredicate(p).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["events"] = double(found);
}
BENCHMARK(BM_MonthOfYearlySeries)->Iterations(3)->Unit(benchmark::kMillisecond);

// One month over 20,000 single all-day events that begin in it.
void BM_MonthOfSingleEvents(benchmark::State& state) {
    Setup& s = theSetup();
    const Ref<EKEventStore>& store = s.delegate->eventStoreInDelegate;
    const Ref<EKCalendar> calendar = freshCalendar(s);
    for (int i = 0; i < 20000; ++i) {
        auto e = EKEvent::eventWithEventStore(store);
        e->title = "Single " + std::to_string(i);
        e->calendar = calendar;
        e->allDay = true;
        e->startDate = dayOf(2026, 5, 1 + i % 31);
        e->endDate = e->startDate;
        store->saveEventSpanCommitError(e, EKSpanThisEvent, false);
    }
    store->commit();
    size_t found = 0;
    for (auto _ : state) {
        auto p = store->predicateForEventsWithStartDateEndDateCalendars(dayOf(2026, 5, 1), dayOf(2026, 6, 1),
                                                                        std::vector<Ref<EKCalendar>>{calendar});
        found = store->eventsMatchingPredicate(p).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["events"] = double(found);
}
BENCHMARK(BM_MonthOfSingleEvents)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
