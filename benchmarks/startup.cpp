// The program's start on a generated device of 50,000 contacts and 20,000 events, each run a
// process of its own, against what SQLite alone needs to hand over the stored rows:
//   StepStores       the yardstick: a process that steps every row of every table of both
//                    stores, reading each column
//   FirstScreen      `quillbook run` reading `quit`: the launch (the damage check, the whole
//                    book read once, the first screen) and its end; at most 1.1x StepStores
//   DumpQuit         the same reading `dump` and `quit`; at most 1.3x StepStores
//   ExactDuplicates  the Duplicates tab's Exact Duplicates find, then `quit`
//   MergeFind        the Merge tab's Find, then `quit`
//   AllContacts      the All Contacts tab shown, then `quit`
//   AdvancedMergeFind  the Merge tab's Find with the Advanced finder chosen in Settings (on a
//                    copy of the device where that choice is saved), then `quit`
// Each reports peak_mib, the child's peak resident memory; the finds' peaks should stay within
// 1.3x that of DumpQuit, and AdvancedMergeFind's within 1.3x that of AllContacts. One device
// for all, made once; a first run settles its files.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <vector>
#include "Classes/SettingsFile.h"
#include "addressbook/AddressBook.h"
#include "child_process.h"
#include "eventkit_benchmark_store.h"
#include "foundation/Device.h"
#include "support/GeneratedAddressBook.h"

namespace {

using namespace ChildProcess;

const std::string& device() {
    static const std::string folder = [] {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
        GeneratedAddressBookOptions options;
        options.people = 50000;
        GeneratedAddressBook::fill(ABAddressBookCreate(), options);
        EventKitBenchmarkStore::fill(EKEventStore::make(), 20000, 20);
        return Device::current().folder();
    }();
    return folder;
}

// The yardstick's child: every row of every table of the two stores, each column read.
int stepStores(const std::string& folder) {
    long rows = 0;
    for (const char* name : {"/Platform/AddressBook.sqlite", "/Platform/Calendar.sqlite"}) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((folder + name).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
        std::vector<std::string> tables;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) tables.emplace_back((const char*)sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        for (const std::string& t : tables) {
            sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t + "\"").c_str(), -1, &s, nullptr);
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(s); ++c) benchmark::DoNotOptimize(sqlite3_column_blob(s, c));
                ++rows;
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
    }
    return rows > 0 ? 0 : 1;
}

// The first run on a new device writes its settings files.
void settle(const std::string& folder) {
    static bool settled = false;
    if (settled) return;
    runProcess({programPath(), "run", "--device", folder}, "alert \"Don't show me again\"\nquit\n");
    settled = true;
}

// A copy of the settled device whose saved settings choose the Merge tab's Advanced finder
// (the finder rows of Settings: Fast, Advanced, Extensive).
const std::string& advancedDevice() {
    static const std::string folder = [] {
        settle(device());
        Device::useTemporaryFolder(); // removed at exit, as the device is
        const std::string copy = Device::current().folder();
        Device::useFolder(device());
        std::filesystem::copy(device(), copy,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        runProcess({programPath(), "run", "--device", copy}, "tab \"Settings\"\nrow 2 1\nquit\n");
        return copy;
    }();
    return folder;
}

// Whether the copy's saved settings do choose the Advanced finder.
bool advancedChosen() {
    SettingsValues values;
    SettingsFile::readMySetup(advancedDevice() + "/Library/" + SettingsFile::kMySetupFileName, values);
    return values.lookForDuplicatesAdvanced && !values.lookForDuplicatesExtensive;
}

void runAndReport(benchmark::State& state, const std::vector<std::string>& args, const std::string& input) {
    settle(device());
    double peak = 0;
    for (auto _ : state) {
        Outcome o = runProcess(args, input);
        if (o.status != 0) state.SkipWithError("the process failed");
        state.SetIterationTime(o.seconds);
        peak = std::max(peak, o.peakMiB);
    }
    state.counters["peak_mib"] = peak;
}

void StepStores(benchmark::State& state) {
    runAndReport(state, {selfPath(), "--step-stores", device()}, "");
}

void FirstScreen(benchmark::State& state) {
    runAndReport(state, {programPath(), "run", "--device", device()}, "quit\n");
}

void DumpQuit(benchmark::State& state) {
    runAndReport(state, {programPath(), "run", "--device", device()}, "dump\nquit\n");
}

void ExactDuplicates(benchmark::State& state) {
    runAndReport(state, {programPath(), "run", "--device", device()},
                 "tab \"Duplicates\"\ntap \"Find\"\nalert \"Exact Duplicates\"\nwait\nquit\n");
}

void MergeFind(benchmark::State& state) {
    runAndReport(state, {programPath(), "run", "--device", device()}, "tab \"Merge\"\ntap \"Find\"\nwait\nquit\n");
}

void AllContacts(benchmark::State& state) {
    runAndReport(state, {programPath(), "run", "--device", device()}, "tab \"All Contacts\"\nquit\n");
}

void AdvancedMergeFind(benchmark::State& state) {
    if (!advancedChosen()) {
        state.SkipWithError("the Advanced finder could not be chosen in Settings");
        return;
    }
    runAndReport(state, {programPath(), "run", "--device", advancedDevice()},
                 "tab \"Merge\"\ntap \"Find\"\nwait\nquit\n");
}

} // namespace

BENCHMARK(StepStores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DumpQuit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ExactDuplicates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MergeFind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AllContacts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(AdvancedMergeFind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--step-stores") return stepStores(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
