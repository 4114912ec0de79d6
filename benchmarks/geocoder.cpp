// The offline geocoder against one pass over every GeoNames city name (the cost of a search
// without the index), in the same run: a geocode must cost at most 1/20 of such a pass. The
// GeocodeShare counter of the Geocode benchmarks is that fraction.
// A device move looks only at location alarms: the watch list of 5,000 reminders of which
// 1 in 100 has a place holds those alone, and a move costs in proportion to them.
// A map frame draws the lines of its region only, whatever the region's size.
// Postal codes: 1,000 addresses with codes of letters and digits, many of two words ("SW1A 1AA
// London"), against 1,000 with numeric codes ("80331 Munich"), the code before or after the
// city; the ToNumeric counter is the cost of the first set over the second, timed in the same
// run: at most 1.2.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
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

std::vector<std::string> postalCodeAddresses(bool alphanumeric) {
    struct Place {
        const char* city;
        const char* code;
    };
    static const Place letters[] = {{"London", "SW1A 1AA"}, {"Ottawa", "K1A 0B1"},  {"Amsterdam", "1012 AB"},
                                    {"Manchester", "M1 1AE"}, {"Dublin", "D02 X285"}, {"Valletta", "VLT 1117"},
                                    {"Toronto", "M5V 2T6"},  {"Munich", "D-80331"},  {"Stockholm", "114 55"},
                                    {"Prague", "110 00"}};
    static const Place digits[] = {{"Munich", "80331"},  {"Berlin", "10115"},   {"Vienna", "1010"},
                                   {"Zurich", "8001"},   {"Madrid", "28001"},   {"Rome", "00184"},
                                   {"Warsaw", "00-950"}, {"Tokyo", "100-0001"}, {"Lisbon", "1100-148"},
                                   {"Chicago", "60601"}};
    const Place* places = alphanumeric ? letters : digits;
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) {
        const Place& p = places[i % 10];
        out.push_back(i % 2 ? std::string(p.city) + " " + p.code : std::string(p.code) + " " + p.city);
    }
    return out;
}

size_t geocodeAll(const std::vector<std::string>& addresses) {
    size_t found = 0;
    for (const std::string& a : addresses) found += CLGeocoder::placemarksForAddressString(a).size();
    return found;
}

double secondsToGeocode(const std::vector<std::string>& addresses) {
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(geocodeAll(addresses));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void PostalCodeAddresses(benchmark::State& state, bool alphanumeric) {
    GeoNamesCityIndex::shared();
    const std::vector<std::string> addresses = postalCodeAddresses(alphanumeric);
    for (auto _ : state) benchmark::DoNotOptimize(geocodeAll(addresses));
    if (alphanumeric)
        state.counters["ToNumeric"] = secondsToGeocode(addresses) / secondsToGeocode(postalCodeAddresses(false));
    state.counters["placemarks"] = double(geocodeAll(addresses));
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
BENCHMARK_CAPTURE(PostalCodeAddresses, Numeric, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PostalCodeAddresses, Alphanumeric, true)->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceMoveOverReminders)->Arg(500)->Arg(5000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapFrame)->Arg(2)->Arg(2000)->Arg(180000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
