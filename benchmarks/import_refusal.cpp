// What `import` costs to refuse a file that is neither a calendar nor contacts, by its size:
// - BM_RefuseSparseGigabyte: a sparse file of 1 GB of zeros (it costs no disk);
// - BM_RefuseBinaryMegabyte: 1 MB of binary bytes.
// The import looks at the first bytes before it reads on, so the refusal does not grow with the
// file: the gigabyte costs at most 2 times the megabyte, in the same run (the counter
// "vs_megabyte" of BM_RefuseSparseGigabyte). Messages go to /dev/null while it runs.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include "foundation/Device.h"
#include "simulator/ImportExport.h"
#include "support/TemporaryFolder.h"

namespace {

TemporaryFolder& folder() {
    static TemporaryFolder f;
    return f;
}

const std::string& sparseGigabyte() {
    static const std::string path = [] {
        const std::string p = folder().write("zeros.bin", "");
        if (truncate(p.c_str(), off_t(1) << 30) != 0) std::abort();
        return p;
    }();
    return path;
}

const std::string& binaryMegabyte() {
    static const std::string path = [] {
        std::string bytes(1 << 20, '\0');
        std::mt19937 random(7);
        for (char& c : bytes) c = char(random());
        return folder().write("random.bin", bytes);
    }();
    return path;
}

// Standard error goes to /dev/null for the scope.
class QuietErrors {
public:
    QuietErrors() : saved_(dup(STDERR_FILENO)) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietErrors() {
        fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

double refusalSeconds(const std::string& path, int times) {
    QuietErrors quiet;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i)
        if (simulatorImport({path}) != 1) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / times;
}

void refuse(benchmark::State& state, const std::string& path) {
    Device::useTemporaryFolder();
    QuietErrors quiet;
    for (auto _ : state) benchmark::DoNotOptimize(simulatorImport({path}));
}

void BM_RefuseBinaryMegabyte(benchmark::State& state) { refuse(state, binaryMegabyte()); }

void BM_RefuseSparseGigabyte(benchmark::State& state) {
    refuse(state, sparseGigabyte());
    // The ratio measured here, in one stretch, so that both sizes meet the same machine.
    constexpr int kTimes = 200;
    double megabyte = 1e9, gigabyte = 1e9;
    for (int round = 0; round < 3; ++round) {
        megabyte = std::min(megabyte, refusalSeconds(binaryMegabyte(), kTimes));
        gigabyte = std::min(gigabyte, refusalSeconds(sparseGigabyte(), kTimes));
    }
    state.counters["vs_megabyte"] = gigabyte / megabyte;
}

BENCHMARK(BM_RefuseBinaryMegabyte)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefuseSparseGigabyte)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
