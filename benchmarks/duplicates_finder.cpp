// The Duplicates tab's jobs on the generated book of 50,000 contacts (5% alike, 2% with
// pictures), each from a new handle as the job takes one:
//   FullRead       every property of every person (the yardstick)
//   ExactFind      the exact-duplicate find: the job's read of the book and the walk over the
//                  All Contacts display list (made once, outside the timing); should cost at
//                  most twice FullRead. The second argument 1 walks keeping linked cards
//                  ("Delete linked cards" off).
//   FindWithoutPhone  the search for contacts without a phone number
//   Remove800      the removal of 800 listed contacts, saved in batches of 101 (the book is
//                  restored outside the timing)
// All grow linearly with the number of contacts.
#include <benchmark/benchmark.h>
#include <map>
#include "Classes/MyUtilities.h"
#include "Classes/duplicates/DuplicateRemover.h"
#include "Classes/duplicates/ExactDuplicateFinder.h"
#include "Classes/duplicates/IncompleteContactFinder.h"
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "support/GeneratedAddressBook.h"

namespace {

struct Book {
    std::string folder;
    Ref<DisplayList> list;
};

// One device per size, generated once, with its display list.
const Book& useBook(int people) {
    static std::map<int, Book> books;
    auto it = books.find(people);
    if (it != books.end()) {
        Device::useFolder(it->second.folder);
        return it->second;
    }
    Device::useTemporaryFolder();
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    GeneratedAddressBookOptions options;
    options.people = people;
    options.groups = 20;
    options.imageFraction = 0.02;
    ABAddressBookRef book = ABAddressBookCreate();
    GeneratedAddressBook::fill(book, options);
    Book made;
    made.folder = Device::current().folder();
    MyUtilities utilities;
    made.list = utilities.makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
        ABAddressBookCopyArrayOfAllPeople(book), kABRecordInvalidID, nullptr, false, false);
    return books.emplace(people, std::move(made)).first->second;
}

void BM_FullRead(benchmark::State& state) {
    useBook((int)state.range(0));
    for (auto _ : state) {
        ABAddressBookRef book = ABAddressBookCreate();
        size_t values = 0;
        for (const auto& p : ABAddressBookCopyArrayOfAllPeople(book)) values += GeneratedAddressBook::readEveryProperty(p);
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FullRead)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_ExactFind(benchmark::State& state) {
    const Book& b = useBook((int)state.range(0));
    std::atomic<bool> noWarning{false};
    size_t found = 0;
    for (auto _ : state) {
        // The tab's job reads the whole book on its handle before the walk (the people list it
        // hands to the application), so the walk finds every person already read.
        ABAddressBookRef book = ABAddressBookCreate();
        benchmark::DoNotOptimize(ABAddressBookCopyArrayOfAllPeople(book).size());
        ExactDuplicateFinder finder(book, nullptr);
        found = finder.walk(*b.list, 0, state.range(1) != 0, noWarning).found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = (double)found;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExactFind)->Args({10000, 0})->Args({50000, 0})->Args({50000, 1})->Unit(benchmark::kMillisecond);

void BM_FindWithoutPhone(benchmark::State& state) {
    const Book& b = useBook((int)state.range(0));
    for (auto _ : state) {
        ABAddressBookRef book = ABAddressBookCreate();
        benchmark::DoNotOptimize(IncompleteContactFinder::find(IncompleteContactFinder::kWithoutPhone, *b.list, book));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindWithoutPhone)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_Remove800(benchmark::State& state) {
    const Book& b = useBook((int)state.range(0));
    std::vector<Ref<DisplayListEntry>> entries;
    for (const auto& section : *b.list)
        for (const auto& e : section->people)
            if (entries.size() < 800) entries.push_back(e);
    std::atomic<bool> noWarning{false};
    for (auto _ : state) {
        state.PauseTiming();
        // Fresh copies of the people to remove, so every round removes 800.
        ABAddressBookRef restore = ABAddressBookCreate();
        std::vector<Ref<DisplayListEntry>> round;
        std::vector<ABRecordRef> copies;
        for (const auto& e : entries) {
            ABRecordRef p = ABPersonCreate();
            ABRecordSetValue(p, kABPersonFirstNameProperty, e->sortAndDisplayName.str());
            ABAddressBookAddRecord(restore, p);
            copies.push_back(p);
        }
        ABAddressBookSave(restore);
        for (const auto& p : copies) {
            auto e = std::make_shared<DisplayListEntry>();
            e->personRecordID = ABRecordGetRecordID(p);
            round.push_back(e);
        }
        state.ResumeTiming();
        RemovalOutcome outcome = DuplicateRemover::removeEntries(round, ABAddressBookCreate(), noWarning);
        benchmark::DoNotOptimize(outcome.removedIDs.size());
    }
    state.SetItemsProcessed(state.iterations() * 800);
}
BENCHMARK(BM_Remove800)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
