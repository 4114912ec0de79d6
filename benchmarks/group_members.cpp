// Group memberships in one handle, as a vCard import of a group, the member pickers and the
// merges change them:
//   AddMembers/k      k people of a book of 20,000 added one by one to a new group: each add
//                     tests the group for the person already held and files the group among
//                     the person's, one look-up each in a flat table, so this grows linearly
//                     with k (at most 20x the time for 16x the people). Each round starts with
//                     the caches emptied: otherwise the smallest group's people stay in the
//                     cache from round to round and the larger ones are measured against that
//   RemovePeople/n    500 contacts removed one by one from a book of n contacts, each of whom
//                     belongs to two of 40 groups: each removal drops the person's own
//                     memberships, so this stays flat as the book grows
//   SortedMembers/k   the members of a group of k people of a book of 48,000, in name order, as
//                     the Groups tab reads them when the group is opened: each member's name
//                     texts are gathered once, so this grows as k log k collations
#include <benchmark/benchmark.h>
#include <map>
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "support/GeneratedAddressBook.h"

namespace {

constexpr int kGroups = 40;
constexpr int kRemoved = 500;

// One device per book size, generated once: n people, each in groups i % 40 and (i + 1) % 40.
ABAddressBookRef bookOf(int people) {
    static std::map<int, ABAddressBookRef> books;
    if (auto it = books.find(people); it != books.end()) return it->second;
    Device::useTemporaryFolder();
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    ABAddressBookRef book = ABAddressBookCreate();
    GeneratedAddressBookOptions options;
    options.people = people;
    options.groups = 0;
    GeneratedAddressBook::fill(book, options);
    std::vector<ABRecordRef> all = ABAddressBookCopyArrayOfAllPeople(book);
    std::vector<ABRecordRef> groups;
    for (int g = 0; g < kGroups; ++g) {
        ABRecordRef group = ABGroupCreate();
        ABRecordSetValue(group, kABGroupNameProperty, "Group " + std::to_string(g + 1));
        ABAddressBookAddRecord(book, group);
        groups.push_back(group);
    }
    for (size_t i = 0; i < all.size(); ++i) {
        ABGroupAddMember(groups[i % kGroups], all[i]);
        ABGroupAddMember(groups[(i + 1) % kGroups], all[i]);
    }
    ABAddressBookSave(book);
    books[people] = book;
    return book;
}

// Reads a buffer larger than the processor's caches, so that what a round touches comes from
// memory at every size alike.
void evictCaches() {
    static std::vector<uint64_t> buffer(64u << 20 >> 3, 1);
    uint64_t sum = 0;
    for (size_t i = 0; i < buffer.size(); i += 8) sum += buffer[i]++;
    benchmark::DoNotOptimize(sum);
}

void AddMembers(benchmark::State& state) {
    const size_t k = (size_t)state.range(0);
    ABAddressBookRef book = bookOf(20000);
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(book);
    ABRecordRef group; // let go of outside the timed part
    for (auto _ : state) {
        state.PauseTiming();
        group = ABGroupCreate();
        ABRecordSetValue(group, kABGroupNameProperty, std::string("Imported"));
        ABAddressBookAddRecord(book, group);
        evictCaches();
        state.ResumeTiming();
        for (size_t i = 0; i < k; ++i) ABGroupAddMember(group, people[i]);
        state.PauseTiming();
        if ((size_t)ABGroupCopyArrayOfAllMembers(group).size() != k) state.SkipWithError("members lost");
        ABAddressBookRemoveRecord(book, group);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)k);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(AddMembers)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void RemovePeople(benchmark::State& state) {
    const int n = (int)state.range(0);
    ABAddressBookRef book = bookOf(n);
    std::vector<ABRecordRef> people, removed; // let go of outside the timed part
    for (auto _ : state) {
        state.PauseTiming();
        ABAddressBookRevert(book);
        people = ABAddressBookCopyArrayOfAllPeople(book);
        removed.clear();
        for (int i = 0; i < kRemoved; ++i) removed.push_back(people[(size_t)i * people.size() / kRemoved]);
        state.ResumeTiming();
        for (const auto& p : removed) ABAddressBookRemoveRecord(book, p);
        state.PauseTiming();
        if (ABAddressBookGetPersonCount(book) != n - kRemoved) state.SkipWithError("people left");
        state.ResumeTiming();
    }
    state.counters["memberships"] = 2.0 * n;
    state.SetItemsProcessed(state.iterations() * kRemoved);
    state.SetComplexityN(n);
}
// A fixed count of rounds: each one reverts the handle, which costs far more than it measures.
BENCHMARK(RemovePeople)->Arg(2000)->Arg(20000)->Iterations(40)->Unit(benchmark::kMillisecond)->Complexity();

void SortedMembers(benchmark::State& state) {
    const size_t k = (size_t)state.range(0);
    ABAddressBookRef book = bookOf(48000);
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(book);
    ABRecordRef group = ABGroupCreate();
    ABRecordSetValue(group, kABGroupNameProperty, "Sorted " + std::to_string(k));
    ABAddressBookAddRecord(book, group);
    for (size_t i = 0; i < k; ++i) ABGroupAddMember(group, people[(i * 7919) % people.size()]);
    std::vector<ABRecordRef> sorted; // let go of outside the timed part
    for (auto _ : state) {
        sorted = ABGroupCopyArrayOfAllMembersWithSortOrdering(group, kABPersonSortByLastName);
        benchmark::DoNotOptimize(sorted.data());
        state.PauseTiming();
        if (sorted.size() != k) state.SkipWithError("members lost");
        sorted.clear();
        state.ResumeTiming();
    }
    ABAddressBookRemoveRecord(book, group);
    state.SetItemsProcessed(state.iterations() * (int64_t)k);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(SortedMembers)->Arg(3000)->Arg(12000)->Arg(48000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

} // namespace

BENCHMARK_MAIN();
