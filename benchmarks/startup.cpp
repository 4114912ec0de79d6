// The program's start on a generated device of 50,000 contacts and 20,000 events, each run a
// process of its own, against what SQLite alone needs to hand over the stored rows:
//   StepStores       the yardstick: a process that steps every row of every table of both
//                    stores, reading each column
//   FirstScreen      `quillbook run` reading `quit`: the launch (the damage check, the whole
//                    book read once, the first screen) and its end; at most 1.1x StepStores
//   DumpQuit         the same reading `dump` and `quit`; at most 1.3x StepStores
//   ExactDuplicates  the Duplicates tab's Exact Duplicates find, then `quit`
//   MergeFind        the Merge tab's Find, then `quit`
// Each reports peak_mib, the child's peak resident memory; the finds' peaks should stay within
// 1.3x that of DumpQuit. One device for all, made once; a first run settles its files.
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "addressbook/AddressBook.h"
#include "eventkit_benchmark_store.h"
#include "foundation/Device.h"
#include "support/GeneratedAddressBook.h"

extern char** environ;

namespace {

std::string selfPath() {
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return n > 0 ? std::string(buf.data(), (size_t)n) : std::string();
}

// The program beside this benchmark's folder (build/benchmarks/.. -> build/quillbook).
std::string programPath() {
    std::string self = selfPath();
    self = self.substr(0, self.rfind('/'));
    return self.substr(0, self.rfind('/')) + "/quillbook";
}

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

struct Outcome {
    double seconds = 0;
    double peakMiB = 0;
    int status = -1;
};

// VmHWM of a running process, in KiB (0 once it is gone).
long highWaterKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Runs `args` with `input` on its standard input and its output thrown away.
Outcome runProcess(const std::vector<std::string>& args, const std::string& input) {
    int in[2];
    Outcome out;
    if (pipe(in) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    if (spawned != 0) {
        close(in[1]);
        return out;
    }
    if (!input.empty() && write(in[1], input.data(), input.size()) != (ssize_t)input.size()) out.status = -2;
    close(in[1]);
    // The peak is the child's own high-water mark, read while it runs: the one wait4 reports
    // would start from this process's, which the spawn shares until the exec.
    int status = 0;
    long peakKiB = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        peakKiB = std::max(peakKiB, highWaterKiB(pid));
        usleep(2000);
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    out.peakMiB = (double)peakKiB / 1024.0;
    if (out.status == -1) out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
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

void runAndReport(benchmark::State& state, const std::vector<std::string>& args, const std::string& input) {
    const std::string& folder = device();
    static bool settled = false; // the first run on a new device writes its settings files
    if (!settled) {
        runProcess({programPath(), "run", "--device", folder}, "alert \"Don't show me again\"\nquit\n");
        settled = true;
    }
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

} // namespace

BENCHMARK(StepStores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DumpQuit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ExactDuplicates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MergeFind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--step-stores") return stepStores(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
