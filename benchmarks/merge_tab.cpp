// The Merge tab's jobs on the generated book of 50,000 contacts, each from a new handle as the
// job takes one:
//   FullRead     every property of every person (the yardstick)
//   FastFind     the Fast walk over the All Contacts display list (made once, outside the
//                timing), linked cards collected; argument 2: the share of alike people in
//                tenths of a percent (5: 0.5% of a book whose other names are all unique,
//                the walk runs to its end; 50: 5% of the generator's book, whose names repeat
//                besides, it stops at the cap). Should cost at most three times FullRead.
//   MergeGroups  the merge job over N groups of two (the pairs are made outside the timing)
//                and its final save; grows linearly with N, 1,000 groups within three
//                FullReads. Opening the job's handle (reading the book) is most of it; the
//                OnAnOpenHandle form leaves that out and shows what each group adds.
//   MergeBucket  one bucket of N members with ten phones each into a new contact: linear in
//                the values, since the already-present test is a set look-up.
//   AdvancedFind, ExtensiveFind, PreviewGroupOfThree: below, where they are defined.
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <tuple>
#include <random>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/duplicates/MergeEngine.h"
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "foundation/NSRunLoop.h"
#include "support/GeneratedAddressBook.h"

namespace {

struct Book {
    std::string folder;
    Ref<DisplayList> list;
};

// One device per size, share of alike people and share of nameless people, generated once,
// with its display list.
const Book& useBook(int people, int alikeTenthsOfPercent, int namelessPercent = 0) {
    static std::map<std::tuple<int, int, int>, Book> books;
    auto key = std::make_tuple(people, alikeTenthsOfPercent, namelessPercent);
    auto it = books.find(key);
    if (it != books.end()) {
        Device::useFolder(it->second.folder);
        return it->second;
    }
    Device::useTemporaryFolder();
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    GeneratedAddressBookOptions options;
    options.people = people;
    options.groups = 20;
    options.alikeFraction = alikeTenthsOfPercent / 1000.0;
    options.imageFraction = 0.02;
    options.namelessFraction = namelessPercent / 100.0;
    ABAddressBookRef book = ABAddressBookCreate();
    if (alikeTenthsOfPercent >= 10) {
        GeneratedAddressBook::fill(book, options);
    } else {
        // The generator's names repeat often among 50,000 people, and the Fast rule looks at
        // names. For a book with few alike contacts every name is made unique, then the alike
        // share repeats earlier people's names and first phones.
        options.alikeFraction = 0;
        GeneratedAddressBook::fill(book, options);
        std::vector<ABRecordRef> all = ABAddressBookCopyArrayOfAllPeople(book);
        for (size_t i = 0; i < all.size(); ++i)
            if (ABRecordCopyStringValue(all[i], kABPersonFirstNameProperty))
                ABRecordSetValue(all[i], kABPersonLastNameProperty,
                             ABRecordCopyStringValue(all[i], kABPersonLastNameProperty).value_or("") + " " +
                                 std::to_string(i));
        std::mt19937 rng(7);
        const int alike = people * alikeTenthsOfPercent / 1000;
        for (int i = 0; i < alike; ++i) {
            const ABRecordRef& model = all[rng() % all.size()];
            ABRecordRef p = ABPersonCreate();
            for (ABPropertyID prop : {kABPersonFirstNameProperty, kABPersonLastNameProperty})
                if (auto v = ABRecordCopyStringValue(model, prop)) ABRecordSetValue(p, prop, *v);
            ABRecordSetValue(p, kABPersonPhoneProperty, ABRecordCopyValue(model, kABPersonPhoneProperty));
            ABAddressBookAddRecord(book, p);
        }
        ABAddressBookSave(book);
    }
    Book made;
    made.folder = Device::current().folder();
    MyUtilities utilities;
    made.list = utilities.makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
        ABAddressBookCopyArrayOfAllPeople(book), kABRecordInvalidID, nullptr, false, false);
    return books.emplace(key, std::move(made)).first->second;
}

// The application delegate the merge reads its settings from, and the Merge tab's controller.
MergeContactTableViewController& controller() {
    static QuillbookAppDelegate delegate;
    static Ref<MergeContactTableViewController> merge = [] {
        QuillbookAppDelegate::setShared(&delegate);
        auto m = std::make_shared<MergeContactTableViewController>();
        m->init();
        delegate.theMergeViewController = m; // the preview merges through it
        return m;
    }();
    return *merge;
}

void BM_FullRead(benchmark::State& state) {
    useBook((int)state.range(0), 50);
    for (auto _ : state) {
        ABAddressBookRef book = ABAddressBookCreate();
        size_t values = 0;
        for (const auto& p : ABAddressBookCopyArrayOfAllPeople(book)) values += GeneratedAddressBook::readEveryProperty(p);
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FullRead)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_FastFind(benchmark::State& state) {
    const Book& b = useBook((int)state.range(0), (int)state.range(1));
    MergeContactTableViewController& merge = controller();
    MergeContactTableViewController::FastFindResult found;
    for (auto _ : state) {
        ABAddressBookRef book = ABAddressBookCreate();
        const auto linked = MergeContactTableViewController::linkedCardIDs(ABAddressBookCopyArrayOfAllPeople(book));
        found = merge.fastWalk(*b.list, book, 0, linked, false);
        benchmark::DoNotOptimize(found.groups.size());
    }
    state.counters["listed"] = (double)found.totalDuplicates;
    state.counters["stopped"] = found.resumePoint != 0 ? 1 : 0;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FastFind)->Args({50000, 5})->Args({50000, 50})->Unit(benchmark::kMillisecond);

// The Advanced find over the 50,000-contact book of 0.5% alike and 2% nameless people, from a
// new handle as the job takes one, with the yardstick read over the same book. Every first
// name belongs to over a thousand people; partners are looked up in indexes built once per
// find, so the find grows with the book, not with the candidates of each name. Should cost at
// most two times FullReadOfTheAdvancedBook (its own read of the book is about two thirds of
// that yardstick).
void BM_FullReadOfTheAdvancedBook(benchmark::State& state) {
    useBook(50000, 5, 2);
    for (auto _ : state) {
        ABAddressBookRef book = ABAddressBookCreate();
        size_t values = 0;
        for (const auto& p : ABAddressBookCopyArrayOfAllPeople(book)) values += GeneratedAddressBook::readEveryProperty(p);
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_FullReadOfTheAdvancedBook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AdvancedFind(benchmark::State& state) {
    useBook(50000, 5, 2);
    MergeContactTableViewController& merge = controller();
    for (auto _ : state) {
        merge.lookForDupOptionChanged = true;
        merge.hasTakenMergedAction = false;
        ABAddressBookRef book = ABAddressBookCreate();
        merge.doActualFindWorkAdvanced_InAddressBook(book);
        state.PauseTiming();
        runMainLoopUntilIdle(30);
        state.ResumeTiming();
    }
    state.counters["listed"] = (double)merge.totalDuplicates;
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_AdvancedFind)->Unit(benchmark::kMillisecond)->Iterations(3);

// The Extensive find over the same book: one pass. Should cost at most two FullReads.
void BM_ExtensiveFind(benchmark::State& state) {
    useBook(50000, 5, 2);
    MergeContactTableViewController& merge = controller();
    for (auto _ : state) {
        ABAddressBookRef book = ABAddressBookCreate();
        merge.doActualExtensiveFindWork_InAddressBook(book);
        state.PauseTiming();
        runMainLoopUntilIdle(30);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_ExtensiveFind)->Unit(benchmark::kMillisecond)->Iterations(3);

// The preview of one group of three in the 50,000 book, on the engine's open handle: each
// member asked whether it is a linked card, three merged into a proposal; no scan of the book
// and no revert. Grows with the group, not the book (compare the 1,000-contact book).
void BM_PreviewGroupOfThree(benchmark::State& state) {
    useBook((int)state.range(0), 5, 2);
    MergeContactTableViewController& merge = controller();
    ABAddressBookRef book = ABAddressBookCreate();
    std::vector<ABRecordID> ids;
    for (int i = 0; i < 3; ++i) {
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, "Preview");
        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(phones, "+1 555 010" + std::to_string(i), kABHomeLabel);
        ABRecordSetValue(p, kABPersonPhoneProperty, phones);
        ABAddressBookAddRecord(book, p);
    }
    ABAddressBookSave(book);
    for (const ABRecordRef& p : ABAddressBookCopyPeopleWithName(book, "Preview")) ids.push_back(ABRecordGetRecordID(p));
    merge.duplicatedContactArray.reset(MergeResultList::Form::Groups);
    merge.duplicatedContactArray.appendGroup(ids);
    MergeEngine engine;
    engine.prepareDupContactsMapWithSize(1);
    engine.currentIndex = 0;
    benchmark::DoNotOptimize(ABAddressBookGetPersonCount(engine.addressBook));
    for (auto _ : state) {
        std::vector<ABRecordID> group = ids;
        engine.doActualCleanMergeWorkForContactInAddressBook(group, engine.addressBook);
        if (!engine.getPersonAtIndex(0)) state.SkipWithError("no proposal was made");
        state.PauseTiming();
        engine.resetMapAtIndex(0);
        state.ResumeTiming();
    }
    for (const ABRecordRef& p : ABAddressBookCopyPeopleWithName(book, "Preview")) ABAddressBookRemoveRecord(book, p);
    ABAddressBookSave(book);
}
BENCHMARK(BM_PreviewGroupOfThree)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// N pairs of fresh contacts, saved, listed as the Merge tab's groups.
void listFreshPairs(MergeContactTableViewController& merge, int pairs) {
    ABAddressBookRef book = ABAddressBookCreate();
    std::vector<ABRecordRef> made;
    for (int i = 0; i < 2 * pairs; ++i) {
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, "Pair" + std::to_string(i / 2));
        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(phones, "+1 555 " + std::to_string(i), kABHomeLabel);
        ABRecordSetValue(p, kABPersonPhoneProperty, phones);
        ABAddressBookAddRecord(book, p);
        made.push_back(p);
    }
    ABAddressBookSave(book);
    merge.duplicatedContactArray.reset(MergeResultList::Form::Groups);
    for (size_t i = 0; i + 1 < made.size(); i += 2)
        merge.duplicatedContactArray.appendGroup({ABRecordGetRecordID(made[i]), ABRecordGetRecordID(made[i + 1])});
}

// One merge job an iteration over the groups `list` makes, with the job's own handle opened
// (the book read) inside the timing; `list` and `check`, which runs after each job, outside it.
void timeMergeJobs(benchmark::State& state, const std::function<void()>& list,
                   const std::function<void()>& check = {}) {
    MergeContactTableViewController& merge = controller();
    for (auto _ : state) {
        state.PauseTiming();
        list();
        state.ResumeTiming();
        ABAddressBookRef book = ABAddressBookCreate();
        merge.doActualCleanMergeWorkInAddressBook(book);
        merge.saveJobAddressBook(book);
        state.PauseTiming();
        runMainLoopUntilIdle(10);
        if (check) check();
        state.ResumeTiming();
    }
}

void BM_MergeGroups(benchmark::State& state) {
    useBook(50000, 50);
    timeMergeJobs(state, [&] { listFreshPairs(controller(), (int)state.range(0)); });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeGroups)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same with the job's handle opened (the book read) outside the timing: what the merge
// itself adds per group.
void BM_MergeGroupsOnAnOpenHandle(benchmark::State& state) {
    useBook(50000, 50);
    MergeContactTableViewController& merge = controller();
    for (auto _ : state) {
        state.PauseTiming();
        listFreshPairs(merge, (int)state.range(0));
        ABAddressBookRef book = ABAddressBookCreate();
        benchmark::DoNotOptimize(ABAddressBookGetPersonCount(book));
        state.ResumeTiming();
        merge.doActualCleanMergeWorkInAddressBook(book);
        merge.saveJobAddressBook(book);
        state.PauseTiming();
        runMainLoopUntilIdle(10);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeGroupsOnAnOpenHandle)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MergeBucket(benchmark::State& state) {
    useBook(50000, 50);
    MergeContactTableViewController& merge = controller();
    for (auto _ : state) {
        state.PauseTiming();
        {
            ABAddressBookRef book = ABAddressBookCreate();
            std::vector<ABRecordRef> members;
            for (long i = 0; i < state.range(0); ++i) {
                ABRecordRef p = ABPersonCreate();
                ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
                for (int k = 0; k < 10; ++k) ABMultiValueAddValueAndLabel(phones, std::to_string(i * 10 + k), kABHomeLabel);
                ABRecordSetValue(p, kABPersonPhoneProperty, phones);
                ABAddressBookAddRecord(book, p);
                members.push_back(p);
            }
            ContactMergeRun run(book, 1);
            state.ResumeTiming();
            BucketMergeOutcome out =
                merge.mergeBucketWithSourceAndLinkedPerson(members, ABAddressBookCopyDefaultSource(book), nullptr, run);
            state.PauseTiming();
            benchmark::DoNotOptimize(out.merged.size());
        } // the 50,000-contact handle, the run and the outcome end here, outside the timed part
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Only the merge is timed: 16 times the members should take at most 20 times as long.
BENCHMARK(BM_MergeBucket)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The merge job over 1,000 groups of two on a device of their own (2,000 people, made with
// their address-book groups outside the timing), the job's handle opened inside it:
//   MergeGroupsSharing/0     no contact in two groups: the yardstick
//   MergeGroupsSharing/100   100 contacts listed in two groups each: each second group is merged
//                            again around the contact the first one made, after a pair test.
//                            Should stay within 1.1 times /0.
//   MergeGroupsOverSources/1 both members in the default source, each pair in one of 1,000
//                            address-book groups there: the yardstick
//   MergeGroupsOverSources/2 the second member in another account with 1,000 groups of the same
//                            names: the merged contact of the default source cannot join the
//                            other account's group and joins its namesake, found in one index of
//                            group names made once per job. Should stay within 1.2 times /1.
constexpr int kJobGroups = 1000;

void listGroupsOfTwo(MergeContactTableViewController& merge, int shared, int sources) {
    Device::useTemporaryFolder();
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    ABAddressBookRef book = ABAddressBookCreate();
    ABRecordRef local = ABAddressBookCopyDefaultSource(book);
    ABRecordRef other = sources == 2 ? ABAddressBookCreateSource(book, "Work", kABSourceTypeCardDAV) : local;
    auto groupIn = [&](const ABRecordRef& source, int g) {
        ABRecordRef group = ABGroupCreateInSource(source);
        ABRecordSetValue(group, kABGroupNameProperty, "Group " + std::to_string(g));
        ABAddressBookAddRecord(book, group);
        return group;
    };
    std::vector<ABRecordRef> localGroups, otherGroups;
    for (int g = 0; g < kJobGroups; ++g) {
        localGroups.push_back(groupIn(local, g));
        otherGroups.push_back(sources == 2 ? groupIn(other, g) : localGroups.back());
    }
    // Every tenth group from the first on (100 of them) takes its second member from the group
    // before, when contacts are shared.
    const int every = shared > 0 ? kJobGroups / shared : 0;
    std::vector<std::pair<ABRecordRef, ABRecordRef>> pairs;
    for (int i = 0; i < kJobGroups; ++i) {
        const bool sharing = every && i % every == 1;
        const std::string name = "Pair " + std::to_string(sharing ? i - 1 : i);
        ABRecordRef a = ABPersonCreateInSource(local), b = ABPersonCreateInSource(other);
        for (const ABRecordRef& p : {a, b}) {
            ABRecordSetValue(p, kABPersonFirstNameProperty, name);
            ABAddressBookAddRecord(book, p);
        }
        ABGroupAddMember(localGroups[(size_t)i], a);
        ABGroupAddMember(otherGroups[(size_t)i], b);
        pairs.push_back({a, sharing ? pairs.back().first : b});
    }
    ABAddressBookSave(book);
    merge.duplicatedContactArray.reset(MergeResultList::Form::Groups);
    for (const auto& [a, b] : pairs) merge.duplicatedContactArray.appendGroup({ABRecordGetRecordID(a), ABRecordGetRecordID(b)});
}

void runJobOverGroupsOfTwo(benchmark::State& state, int shared, int sources) {
    MergeContactTableViewController& merge = controller();
    timeMergeJobs(state, [&] { listGroupsOfTwo(merge, shared, sources); }, [&] {
        // Every group merged and every contact in its group's namesake: what was measured.
        if (!merge.lastMergeReport.asListed()) state.SkipWithError(merge.lastMergeReport.message().c_str());
    });
    state.SetItemsProcessed(state.iterations() * kJobGroups);
}

void BM_MergeGroupsSharing(benchmark::State& state) { runJobOverGroupsOfTwo(state, (int)state.range(0), 1); }
BENCHMARK(BM_MergeGroupsSharing)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MergeGroupsOverSources(benchmark::State& state) { runJobOverGroupsOfTwo(state, 0, (int)state.range(0)); }
BENCHMARK(BM_MergeGroupsOverSources)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
