// The address-book store on generated books: opening a handle and reading everything, name
// search, lookups by id, and saving changes. Each grows linearly with the number of contacts
// (the search and the lookups stay flat).
//   FirstRead/n        a new handle's first read of the whole book (ABAddressBookCopyArrayOfAllPeople),
//                      wall time: the read runs in parts on several threads
//   StepSameColumns/n  what SQLite alone needs to hand over the same rows: one connection
//                      stepping the same statements, each column read with its typed accessor.
//                      The first read should stay near it.
#include <benchmark/benchmark.h>
#include <map>
#include <random>
#include <sqlite3.h>
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "support/GeneratedAddressBook.h"

namespace {

// One device per book size, generated once and reused by every benchmark of that size.
void useBook(int people) {
    static std::map<int, std::string> folders;
    auto it = folders.find(people);
    if (it != folders.end()) {
        Device::useFolder(it->second);
        return;
    }
    Device::useTemporaryFolder();
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    GeneratedAddressBookOptions options;
    options.people = people;
    options.groups = 20;
    options.imageFraction = 0.02;
    GeneratedAddressBook::fill(ABAddressBookCreate(), options);
    folders[people] = Device::current().folder();
}

// A new handle, all people, and every property of each.
void BM_OpenAndReadEveryProperty(benchmark::State& state) {
    useBook((int)state.range(0));
    for (auto _ : state) {
        ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, nullptr);
        size_t values = 0;
        for (const auto& p : ABAddressBookCopyArrayOfAllPeople(book))
            values += GeneratedAddressBook::readEveryProperty(p);
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenAndReadEveryProperty)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void FirstRead(benchmark::State& state) {
    useBook((int)state.range(0));
    for (auto _ : state) {
        ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, nullptr);
        benchmark::DoNotOptimize(ABAddressBookCopyArrayOfAllPeople(book).size());
        state.PauseTiming(); // the handle's end is not the read's
        book.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FirstRead)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

void StepSameColumns(benchmark::State& state) {
    useBook((int)state.range(0));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(ABAddressBookStorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        int64_t sum = 0;
        for (const char* sql : {"SELECT id, name, type FROM sources ORDER BY id", "SELECT * FROM people ORDER BY id",
                                "SELECT person_id, property, identifier, label, value FROM multi_values "
                                "ORDER BY person_id, property, position",
                                "SELECT person_id, word FROM name_words ORDER BY person_id, word",
                                "SELECT id, source_id, name FROM groups ORDER BY id",
                                "SELECT group_id, person_id FROM group_members ORDER BY group_id, position"}) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
            while (sqlite3_step(s) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(s); ++c) switch (sqlite3_column_type(s, c)) {
                    case SQLITE_INTEGER: sum += sqlite3_column_int64(s, c); break;
                    case SQLITE_FLOAT: sum += (int64_t)sqlite3_column_double(s, c); break;
                    case SQLITE_TEXT:
                    case SQLITE_BLOB: benchmark::DoNotOptimize(sqlite3_column_blob(s, c)); sum += sqlite3_column_bytes(s, c); break;
                    default: break;
                    }
            sqlite3_finalize(s);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StepSameColumns)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Name search as the duplicate finders call it: one word of a person's first or last name.
void BM_CopyPeopleWithName(benchmark::State& state) {
    useBook((int)state.range(0));
    ABAddressBookRef book = ABAddressBookCreate();
    std::vector<std::string> queries;
    for (const auto& p : ABAddressBookCopyArrayOfAllPeople(book)) {
        if (queries.size() >= 1000) break;
        if (auto last = ABRecordCopyStringValue(p, kABPersonLastNameProperty)) queries.push_back(*last);
        if (auto first = ABRecordCopyStringValue(p, kABPersonFirstNameProperty))
            queries.push_back(first->substr(0, 3));
    }
    // The handle builds its name index on the first search: build it before the timing.
    ABAddressBookCopyPeopleWithName(book, queries.front());
    size_t i = 0, found = 0;
    for (auto _ : state) found += ABAddressBookCopyPeopleWithName(book, queries[i++ % queries.size()]).size();
    benchmark::DoNotOptimize(found);
    state.counters["found/search"] = benchmark::Counter((double)found / state.iterations());
}
BENCHMARK(BM_CopyPeopleWithName)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// A lookup by record id in a handle that has read the store (the read itself is timed above).
void BM_GetPersonWithRecordID(benchmark::State& state) {
    useBook((int)state.range(0));
    ABAddressBookRef book = ABAddressBookCreate();
    ABAddressBookGetPersonWithRecordID(book, 1); // reads the store
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> id(1, (int)state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ABAddressBookGetPersonWithRecordID(book, id(rng)));
}
BENCHMARK(BM_GetPersonWithRecordID)->Arg(10000)->Arg(50000);

// 1,000 people changed (note and a phone) and saved in one transaction.
void BM_SaveThousandChangedPeople(benchmark::State& state) {
    useBook((int)state.range(0));
    ABAddressBookRef book = ABAddressBookCreate();
    auto people = ABAddressBookCopyArrayOfAllPeople(book);
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (size_t i = 0; i < 1000; ++i) {
            const ABRecordRef& p = people[(i * 37 + round) % people.size()];
            ABRecordSetValue(p, kABPersonNoteProperty, "round " + std::to_string(round));
            auto phones = ABMultiValueCreateMutableCopy(ABRecordCopyMultiValue(p, kABPersonPhoneProperty));
            ABMultiValueAddValueAndLabel(phones, "+1 " + std::to_string(round), kABOtherLabel);
            ABRecordSetValue(p, kABPersonPhoneProperty, phones);
        }
        if (!ABAddressBookSave(book)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveThousandChangedPeople)->Arg(50000)->Unit(benchmark::kMillisecond);

// A group of k members on a device of its own; each round one member leaves from the middle,
// another joins at the end, and the handle is saved: the save reads the group's stored rows
// once and writes two, so it grows with k only by that read. The members' order is kept
// beside the group, so that choosing who leaves costs no copy of the group.
void BM_SaveGroupChangedByTwoMembers(benchmark::State& state) {
    const int k = (int)state.range(0);
    Device::useTemporaryFolder();
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    GeneratedAddressBookOptions options;
    options.people = k + 1;
    options.groups = 0;
    ABAddressBookRef book = ABAddressBookCreate();
    GeneratedAddressBook::fill(book, options);
    auto people = ABAddressBookCopyArrayOfAllPeople(book);
    ABRecordRef group = ABGroupCreate();
    ABRecordSetValue(group, kABGroupNameProperty, std::string("Everyone"));
    ABAddressBookAddRecord(book, group);
    for (int i = 0; i < k; ++i) ABGroupAddMember(group, people[(size_t)i]);
    if (!ABAddressBookSave(book)) state.SkipWithError("save failed");
    ABRecordRef outside = people[(size_t)k];
    std::vector<ABRecordRef> members(people.begin(), people.begin() + k);
    for (auto _ : state) {
        ABRecordRef leaving = std::move(members[(size_t)k / 2]);
        members.erase(members.begin() + k / 2);
        ABGroupRemoveMember(group, leaving);
        ABGroupAddMember(group, outside);
        members.push_back(outside);
        if (!ABAddressBookSave(book)) state.SkipWithError("save failed");
        outside = leaving;
    }
    if (ABGroupCopyArrayOfAllMembers(group) != members) state.SkipWithError("the group's members went astray");
    state.SetComplexityN(k);
}
BENCHMARK(BM_SaveGroupChangedByTwoMembers)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// 10,000 new people (every kind of property) added and saved in one transaction into an empty
// store, as an import does.
void BM_SaveTenThousandNewPeople(benchmark::State& state) {
    std::mt19937 rng(3);
    for (auto _ : state) {
        state.PauseTiming();
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        ABAddressBookRef book = ABAddressBookCreate();
        std::vector<ABRecordRef> people;
        for (int i = 0; i < 10000; ++i) people.push_back(GeneratedAddressBook::makePerson(rng, i));
        state.ResumeTiming();
        for (const auto& p : people) ABAddressBookAddRecord(book, p);
        if (!ABAddressBookSave(book)) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SaveTenThousandNewPeople)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
