/*
 * Copies the cities of the GeoNames library into records of its own and makes them searchable by
 * folded name, along with the sets of known country and state names. The first call for the shared
 * index starts one build on another thread, and callers wait for its result. Keys are stored
 * folded and compared exactly, so text must go through fold() before it is looked up. A city's
 * index is its position in the copied list, and every table refers to cities by it.
 */
#include "corelocation/GeoNamesCityIndex.h"
#include <geonames.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <future>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include "foundation/NSString.h"

struct GeoNamesCityIndex::Data {
    std::vector<GeoNamesCity> cities;
    std::vector<std::string> folded; // by city index
    // Folded name -> city indices, most populous first.
    std::unordered_map<std::string, std::vector<uint32_t>> byName;
    std::unordered_set<std::string> countries; // folded names and codes
    std::unordered_set<std::string> states;
};

namespace {

std::vector<GeoNamesCity> readLibraryCities() {
    std::vector<GeoNamesCity> out;
    const gint n = geonames_get_n_cities();
    out.reserve(n > 0 ? size_t(n) : 0);
    for (gint i = 0; i < n; ++i) {
        GeonamesCity* c = geonames_get_city(i);
        // A skipped entry takes no slot, so indices in the result can differ from the library's
        // own numbers.
        if (!c) continue;
        // A std::string must not be built from a null pointer, so an absent text becomes an empty
        // one.
        auto text = [](const gchar* s) { return s ? std::string(s) : std::string(); };
        out.push_back({text(geonames_city_get_name(c)), text(geonames_city_get_state(c)),
                       text(geonames_city_get_country(c)), text(geonames_city_get_country_code(c)),
                       geonames_city_get_latitude(c), geonames_city_get_longitude(c),
                       geonames_city_get_population(c)});
        // Freed only after the record above has copied its texts.
        geonames_city_free(c);
    }
    return out;
}

std::atomic<bool> gStarted{false};

// The shared index, built once on a job thread when first asked for; whoever needs it waits.
// A run that searches no place builds none.
std::shared_future<std::shared_ptr<GeoNamesCityIndex>>& sharedFuture() {
    // Set before the build begins, so started() tells that the index was asked for, not that it is
    // ready.
    gStarted = true;
    // ICU makes its normalizer data once, on first use, behind a guard the thread checker
    // cannot see; folding one accented letter here, before the index's thread starts, makes
    // that data on the caller's thread, so the thread start orders it before every use.
    static const bool icuReady = !GeoNamesCityIndex::fold("\u00e9").empty();
    (void)icuReady;
    // Initialization of a static runs once even when several threads arrive together, so there is
    // a single build. The static future also keeps the index alive for the references shared()
    // hands out.
    static std::shared_future<std::shared_ptr<GeoNamesCityIndex>> future =
        std::async(std::launch::async, [] {
            return std::make_shared<GeoNamesCityIndex>(readLibraryCities());
        }).share();
    return future;
}

} // namespace

GeoNamesCityIndex& GeoNamesCityIndex::shared() { return *sharedFuture().get(); }

bool GeoNamesCityIndex::started() { return gStarted.load(); }

GeoNamesCityIndex::GeoNamesCityIndex(std::vector<GeoNamesCity> cities) { build(std::move(cities)); }

// Fills a fresh Data and puts it in data_ only at the end, when the lists are sorted.
void GeoNamesCityIndex::build(std::vector<GeoNamesCity> cities) {
    auto d = std::make_shared<Data>();
    d->cities = std::move(cities);
    d->folded.reserve(d->cities.size());
    d->byName.reserve(d->cities.size());
    for (uint32_t i = 0; i < d->cities.size(); ++i) {
        const GeoNamesCity& c = d->cities[i];
        d->folded.push_back(fold(c.name));
        // A name that folds to nothing keeps its slot in folded, so positions there still match
        // the cities, but it gets no entry in byName.
        if (!d->folded.back().empty()) d->byName[d->folded.back()].push_back(i);
        if (!c.country.empty()) d->countries.insert(fold(c.country));
        // Name and code go into the same set, so both "germany" and "de" count as a country.
        if (!c.countryCode.empty()) d->countries.insert(fold(c.countryCode));
        if (!c.state.empty()) d->states.insert(fold(c.state));
    }
    // Cities with equal population keep their input order: indices 3, 7 and 9 with populations
    // 500, 900 and 500 become 7, 3, 9.
    for (auto& [name, list] : d->byName)
        std::stable_sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) {
            return d->cities[a].population > d->cities[b].population;
        });
    data_ = std::move(d);
}

// Lowercases, strips diacritics and turns each run of ASCII punctuation or spaces into one space:
// " St. John's " becomes "st john s". Pure ASCII text has no diacritics and skips the costlier
// Unicode folding.
std::string GeoNamesCityIndex::fold(std::string_view text) {
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
    std::string folded = ascii ? std::string(text)
                               : NSString::stringByFoldingWithOptionsLocale(
                                     std::string(text), NSCaseInsensitiveSearch | NSDiacriticInsensitiveSearch, nullptr);
    std::string out;
    out.reserve(folded.size());
    bool space = true; // drops leading spaces
    for (char ch : folded) {
        unsigned char c = (unsigned char)ch;
        // Bytes from 0x80 up are parts of multi-byte UTF-8 characters and pass through unchanged,
        // so punctuation outside ASCII does not separate words here.
        bool separator = c < 0x80 && !std::isalnum(c);
        if (separator) {
            if (!space) out.push_back(' ');
            space = true;
        } else {
            out.push_back(c < 0x80 ? char(std::tolower(c)) : ch);
            space = false;
        }
    }
    // Runs are already collapsed, so at most one space can be left at the end.
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

size_t GeoNamesCityIndex::size() const { return data_->cities.size(); }

// An index out of range throws std::out_of_range.
const GeoNamesCity& GeoNamesCityIndex::city(size_t index) const { return data_->cities.at(index); }

// An unknown name gives a shared empty list, so the returned reference is valid either way.
const std::vector<uint32_t>& GeoNamesCityIndex::citiesNamed(std::string_view foldedName) const {
    static const std::vector<uint32_t> none;
    auto it = data_->byName.find(std::string(foldedName));
    return it == data_->byName.end() ? none : it->second;
}

bool GeoNamesCityIndex::isCountryName(std::string_view folded) const {
    return data_->countries.count(std::string(folded)) != 0;
}

bool GeoNamesCityIndex::isStateName(std::string_view folded) const {
    return data_->states.count(std::string(folded)) != 0;
}

// Goes in city order, so a name several cities share comes once for each, and empty names come
// too.
void GeoNamesCityIndex::forEachFoldedName(const std::function<void(std::string_view)>& fn) const {
    for (const std::string& name : data_->folded) fn(name);
}
