// The offline geocoder against one pass over every GeoNames city name (the cost of a search
// without the index), in the same run: a geocode must cost at most 1/20 of such a pass. The
// GeocodeShare counter of the Geocode benchmarks is that fraction.
// A device move looks only at location alarms: the watch list of 5,000 reminders of which
// 1 in 100 has a place holds those alone, and a move costs in proportion to them.
// A map frame draws the lines of its region only, whatever the region's size.
#include <benchmark/benchmark.h>
#include <chrono>
#include "corelocation/CLGeocoder.h"
#include "corelocation/GeoNamesCityIndex.h"
#include "eventkit/EKLocationAlarmMonitor.h"
#include "eventkit/EventKit.h"
#include "mapkit/MKMapView.h"
#include "uikit/UIGraphics.h"

namespace {

// One pass over every folded city name, comparing each with a name.
size_t passOverEveryName(const std::string& folded) {
    size_t equal = 0;
    GeoNamesCityIndex::shared().forEachFoldedName([&](std::string_view name) { equal += name == folded; });
    return equal;
}

double secondsOfOnePass() {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(passOverEveryName("berlin"));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 20;
}

void PassOverEveryCityName(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(passOverEveryName("berlin"));
    state.counters["cities"] = double(GeoNamesCityIndex::shared().size());
}

void Geocode(benchmark::State& state, const char* text) {
    GeoNamesCityIndex::shared();
    const double pass = secondsOfOnePass();
    auto start = std::chrono::steady_clock::now();
    size_t runs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CLGeocoder::placemarksForAddressString(text));
        ++runs;
    }
    const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
    state.counters["GeocodeShare"] = each / pass;
}

void DeviceMoveOverReminders(benchmark::State& state) {
    std::vector<Ref<EKReminder>> reminders;
    for (int i = 0; i < state.range(0); ++i) {
        auto r = std::make_shared<EKReminder>();
        r->title = "Reminder " + std::to_string(i);
        auto alarm = EKAlarm::alarmWithRelativeOffset(-600);
        if (i % 100 == 0) {
            alarm->proximity = EKAlarmProximityEnter;
            alarm->structuredLocation = EKStructuredLocation::locationWithTitle("Place");
            alarm->structuredLocation->geoLocation = CLLocation::initWithLatitudeLongitude(52 + i * 1e-4, 13.4);
        }
        r->setAlarms({alarm});
        reminders.push_back(r);
    }
    const auto watches = EKLocationAlarmMonitor::watchesForReminders(reminders);
    for (auto _ : state)
        benchmark::DoNotOptimize(EKLocationAlarmMonitor::alertsForMove(watches, CLLocationCoordinate2D{50, 10},
                                                                       CLLocationCoordinate2D{52.2, 13.4}));
    state.counters["watched"] = double(watches.size());
    state.SetComplexityN(state.range(0));
}

void MapFrame(benchmark::State& state) {
    MKMapView map(CGRectMake(0, 0, 300, 240));
    const double span = double(state.range(0)) / 1000.0; // degrees
    map.setRegion({{52.5, 13.4}, {span, span}});
    UIGraphicsBeginImageContextWithOptions(map.bounds().size, true, 1);
    for (auto _ : state) map.drawRect(map.bounds());
    UIGraphicsEndImageContext();
    state.counters["lines"] = double(map.lastFrameStats().segmentsDrawn);
}

} // namespace

BENCHMARK(PassOverEveryCityName)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Geocode, Berlin, "Berlin")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Geocode, Springfield, "Springfield")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Geocode, StreetAndCountry, "Unter den Linden 77, 10117 Berlin, Germany")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Geocode, NoCity, "zzzz")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Geocode, PostalCodeFirst, "80331 Munich")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Geocode, PostalCodeLast, "Munich 80331")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Geocode, PostalCodeAndCountry, "10115 Berlin, Germany")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Geocode, CityAndDistrict, "Berlin Mitte")->Unit(benchmark::kMicrosecond);
BENCHMARK(DeviceMoveOverReminders)->Arg(500)->Arg(5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapFrame)->Arg(2)->Arg(2000)->Arg(180000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
