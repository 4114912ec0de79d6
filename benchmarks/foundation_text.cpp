// Foundation text and calendar work at address-book sizes (1,000 to 100,000 items):
//   SortByCompare        sorting n names with localizedCaseInsensitiveCompare  (n log n)
//   SortByCollationKeys  making n collation keys once, then sorting by them    (n log n)
//   PrefixSearch         case- and diacritic-insensitive anchored search over n names (n)
//   CalendarComponents   year..minute, weekday and week of n dates in one calendar (n)
//   CurrentCalendarEach  the same with NSCalendar::currentCalendar() made per date (n)
#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include "foundation/Device.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSString.h"
#include "foundation/NSThread.h"

namespace {

// Built on the first call, which also gives the process a temporary device folder and the German
// locale. Each benchmark calls this before its timed loop, so the setup stays out of the
// measurement and holds even when a filter runs one benchmark alone.
const std::vector<std::string>& names() {
    static const std::vector<std::string> all = [] {
        Device::useTemporaryFolder();
        Device::current().setLocaleIdentifier("de_DE");
        static const char* first[] = {"Anna", "Bert", "Carla", "Dieter", "Emma", "Frank", "Greta",
                                      "Hans", "Ines", "Jonas", "Klara", "Lukas", "Mia", "Noah",
                                      "Olga", "Paul", "Ruth", "Sven", "Tina", "Uwe", "Émile",
                                      "Øystein", "Ægir", "Zoë"};
        static const char* last[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber",
                                     "Meyer", "Wagner", "Becker", "Schulz", "Hoffmann", "Özdemir",
                                     "Ågren", "Łukasiewicz", "van der Berg", "d'Artagnan"};
        // The fixed seed makes repeated runs work on the same names, so their times can be
        // compared.
        std::mt19937 rng(7);
        std::vector<std::string> out;
        // Must be at least the largest size registered below, now 100,000.
        for (int i = 0; i < 100000; ++i)
            out.push_back(std::string(last[rng() % std::size(last)]) + ", " +
                          first[rng() % std::size(first)] + " " + std::to_string(rng() % 1000));
        return out;
    }();
    return all;
}

std::vector<std::string> firstNames(size_t n) {
    // There is no bounds check: an n above the size of names() would copy from past its end.
    return {names().begin(), names().begin() + long(n)};
}

void SortByCompare(benchmark::State& state) {
    const auto base = firstNames(size_t(state.range(0)));
    for (auto _ : state) {
        // A fresh copy for each iteration, since the sort works in place and a second round would
        // otherwise get sorted input. The copy is part of the measured time.
        auto v = base;
        std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
            // True for strictly ascending only: std::sort needs equal names to compare false both
            // ways.
            return NSString::localizedCaseInsensitiveCompare(a, b) == NSOrderedAscending;
        });
        benchmark::DoNotOptimize(v.data());
    }
    state.SetComplexityN(state.range(0));
}

void SortByCollationKeys(benchmark::State& state) {
    const auto base = firstNames(size_t(state.range(0)));
    for (auto _ : state) {
        // The pointers refer to strings in base, which outlives keyed and is not changed, so
        // sorting moves the keys and pointers but not the names.
        std::vector<std::pair<std::string, const std::string*>> keyed;
        keyed.reserve(base.size());
        // Key making is timed too: n keys here, against roughly n log2 n locale comparisons in
        // SortByCompare, about 1.7 million for 100,000 names.
        for (const auto& s : base) keyed.emplace_back(NSString::localizedCaseInsensitiveCollationKey(s), &s);
        // Pairs compare by key first, then by pointer, so names with equal keys keep their order
        // in base.
        std::sort(keyed.begin(), keyed.end());
        benchmark::DoNotOptimize(keyed.data());
    }
    state.SetComplexityN(state.range(0));
}

void PrefixSearch(benchmark::State& state) {
    const auto base = firstNames(size_t(state.range(0)));
    // Anchored means a match counts only at the start of the name: "ozd" finds "Özdemir, Anna 5"
    // with case and diacritics ignored.
    const auto options = NSCaseInsensitiveSearch | NSDiacriticInsensitiveSearch | NSAnchoredSearch;
    for (auto _ : state) {
        size_t hits = 0;
        for (const auto& s : base)
            if (NSString::rangeOfStringOptions(s, "ozd", options).location != NSUInteger(NSNotFound)) ++hits;
        benchmark::DoNotOptimize(hits);
    }
    state.SetComplexityN(state.range(0));
}

// Shared by both calendar benchmarks, so that they differ only in how often the calendar is made.
const NSCalendarUnit kUnits = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay |
    NSCalendarUnitHour | NSCalendarUnitMinute | NSCalendarUnitWeekday | NSCalendarUnitWeekOfYear;

void CalendarComponents(benchmark::State& state) {
    names(); // the device
    auto cal = NSCalendar::currentCalendar();
    // 8e8 seconds after the start of 2001 (UTC) is 9 May 2026.
    const NSDate start = NSDate::dateWithTimeIntervalSinceReferenceDate(8e8);
    for (auto _ : state) {
        NSInteger sum = 0;
        // Steps of an hour and 7 seconds vary the minute as well as the hour and day; 100,000 of
        // them span about 11 years.
        for (int64_t i = 0; i < state.range(0); ++i)
            sum += cal->componentsFromDate(kUnits, start.dateByAddingTimeInterval(double(i) * 3607)).day;
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}

void CurrentCalendarEach(benchmark::State& state) {
    names();
    const NSDate start = NSDate::dateWithTimeIntervalSinceReferenceDate(8e8);
    for (auto _ : state) {
        NSInteger sum = 0;
        for (int64_t i = 0; i < state.range(0); ++i)
            sum += NSCalendar::currentCalendar()
                       ->componentsFromDate(kUnits, start.dateByAddingTimeInterval(double(i) * 3607))
                       .day;
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// The range yields 1,000, 10,000 and 100,000; the complexity fit uses the N each benchmark sets
// after its loop.
BENCHMARK(SortByCompare)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);
BENCHMARK(SortByCollationKeys)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);
BENCHMARK(PrefixSearch)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(CalendarComponents)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(CurrentCalendarEach)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Comes before the benchmarks run, which is why main is written out here instead of using
    // BENCHMARK_MAIN.
    NSThread::markMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
