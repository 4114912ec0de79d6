// The jobs on selected contacts against the size of the book, in generated books of 3,125,
// 12,500 and 50,000 contacts (one device each, the shared handle holding the whole book as
// after launch):
//   FullRead/n        a new handle's first read of the whole book from the store (another
//                     program wrote it just before): the cost a job must stay far below
//   SharedRead/n      the same over a store nobody wrote since the shared handle read it: the
//                     new handle takes the values that read made
//   DeleteOne/n       the delete job over one selected contact, with its end (the lists made
//                     again from the shared handle in memory): at most 5% of FullRead/50000;
//                     job_ms, the job alone, at most 2x from 3,125 to 50,000 contacts (end_ms,
//                     the lists, follows the book as any list of it does)
//   MergeTwo/n        the merge of two selected contacts, with its end: as DeleteOne
//   DeleteOneOnTheTab/n, MergeTwoOnTheTab/n
//                     the same with the All Contacts tab loaded, so that the end also builds
//                     the tab's display list again; of_display_list: the job with its end
//                     against building that list alone (measured in the same run), at most 1.3
// A job reads only its selection again (whole_reads stays 0), so its cost does not follow the
// book.
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <sqlite3.h>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "selected_contacts.h"
#include "support/GeneratedAddressBook.h"
#include "support/TemporaryFolder.h"

namespace {

struct Devices {
    QuillbookAppDelegate app;
    std::map<long, std::unique_ptr<TemporaryFolder>> folders;
    std::map<long, ABAddressBookRef> shared; // each device's shared handle, read whole
};

Devices& devices() {
    static Devices* d = [] {
        auto* out = new Devices;
        out->app.theMergeViewController = std::make_shared<MergeContactTableViewController>();
        QuillbookAppDelegate::setShared(&out->app);
        return out;
    }();
    return *d;
}

// Makes the device of `people` contacts the current one, its shared handle the application's.
void useBook(long people) {
    Devices& d = devices();
    auto& folder = d.folders[people];
    if (!folder) {
        folder = std::make_unique<TemporaryFolder>();
        Device::useFolder(folder->path());
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        GeneratedAddressBookOptions options;
        options.people = (int)people;
        options.groups = 10;
        GeneratedAddressBook::fill(ABAddressBookCreate(), options);
        d.shared[people] = ABAddressBookCreate();
        benchmark::DoNotOptimize(ABAddressBookGetPersonCount(d.shared[people]));
    }
    Device::useFolder(folder->path());
    d.app.addressBook = d.shared[people];
    d.app.allPeopleList = ABAddressBookCopyArrayOfAllPeople(d.app.addressBook);
    d.app.allGroupList = ABAddressBookCopyArrayOfAllGroups(d.app.addressBook);
}

// A commit that changes nothing, made as another program would make it: the next whole read
// of a handle reads the store.
void touchStore() {
    sqlite3* db = nullptr;
    if (sqlite3_open(ABAddressBookStorePath().c_str(), &db) == SQLITE_OK)
        sqlite3_exec(db, "UPDATE people SET id = id WHERE id = (SELECT min(id) FROM people)", nullptr, nullptr,
                     nullptr);
    sqlite3_close(db);
}

void readWhole(benchmark::State& state, bool storeWritten) {
    useBook(state.range(0));
    if (!storeWritten) {
        // The shared handle reads the store as it stands now, and nobody writes it after.
        ABAddressBookRevert(devices().app.addressBook);
        useBook(state.range(0));
    }
    for (auto _ : state) {
        if (storeWritten) {
            state.PauseTiming();
            touchStore();
            state.ResumeTiming();
        }
        ABAddressBookRef book = ABAddressBookCreate();
        benchmark::DoNotOptimize(ABAddressBookGetPersonCount(book));
        state.PauseTiming();
        book.reset();
        state.ResumeTiming();
    }
    state.counters["contacts"] = (double)state.range(0);
}

void FullRead(benchmark::State& state) { readWhole(state, true); }
void SharedRead(benchmark::State& state) { readWhole(state, false); }

// Milliseconds the tab takes to build its display list from the shared handle, the least of a
// few rounds.
double displayListTime(allContactsViewController& tab) {
    double least = 0;
    for (int round = 0; round < 3; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        tab.setUpDisplayListForAddressBook(tab.forUnFiled, devices().app.addressBook);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (round == 0 || ms < least) least = ms;
    }
    return least;
}

void runJob(benchmark::State& state, int code, long selected, bool onTheTab = false) {
    useBook(state.range(0));
    auto tab = std::make_shared<allContactsViewController>();
    tab->init();
    double listTime = 0;
    if (onTheTab) {
        tab->usedInAllContactsTabBar = true;
        devices().app.myAllContactsController = tab;
        tab->view();
        listTime = displayListTime(*tab);
    }
    long wholeReads = 0;
    double jobTime = 0, endTime = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Saved by another handle, as another program would.
        std::vector<ABRecordID> ids = addContacts(ABAddressBookCreate(), selected);
        const long before = ABAddressBookWholeBookReadCount();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        ContactJobResult result = code == 2 ? tab->doActualDeleteWork(ids) : tab->doActualMergeContactsWork(ids);
        const auto t1 = std::chrono::steady_clock::now();
        allContactsViewController::finishContactJob(result);
        const auto t2 = std::chrono::steady_clock::now();
        state.PauseTiming();
        jobTime += std::chrono::duration<double, std::milli>(t1 - t0).count();
        endTime += std::chrono::duration<double, std::milli>(t2 - t1).count();
        wholeReads += ABAddressBookWholeBookReadCount() - before;
        state.ResumeTiming();
    }
    state.counters["contacts"] = (double)state.range(0);
    state.counters["whole_reads"] = (double)wholeReads;
    // The job itself and its end, in milliseconds an iteration.
    state.counters["job_ms"] = jobTime / (double)state.iterations();
    state.counters["end_ms"] = endTime / (double)state.iterations();
    if (onTheTab) {
        state.counters["list_ms"] = listTime;
        state.counters["of_display_list"] = (jobTime + endTime) / (double)state.iterations() / listTime;
        devices().app.myAllContactsController = nullptr;
    }
}

void DeleteOne(benchmark::State& state) { runJob(state, 2, 1); }
void MergeTwo(benchmark::State& state) { runJob(state, 12, 2); }
void DeleteOneOnTheTab(benchmark::State& state) { runJob(state, 2, 1, true); }
void MergeTwoOnTheTab(benchmark::State& state) { runJob(state, 12, 2, true); }

} // namespace

BENCHMARK(FullRead)->Arg(3125)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SharedRead)->Arg(3125)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DeleteOne)->Arg(3125)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(MergeTwo)->Arg(3125)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(DeleteOneOnTheTab)->Arg(3125)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(MergeTwoOnTheTab)->Arg(3125)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
