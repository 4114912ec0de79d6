#pragma once
// The GeoNames cities (Debian's libgeonames) with a folded-name index: names lower-cased and
// stripped of diacritics with ICU, so "Zurich" finds "Zürich". Built once, off the main thread,
// at the first call of shared() (the first place searched), never before; lookups wait for it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct GeoNamesCity {
    std::string name;
    std::string state;
    std::string country;
    std::string countryCode;
    double latitude = 0;
    double longitude = 0;
    uint32_t population = 0;
};

class GeoNamesCityIndex {
public:
    // The index over every city of the library's data; starts building on first call.
    static GeoNamesCityIndex& shared();
    // Whether shared() was called in this process (so the index is built or being built).
    static bool started();
    // An index over given cities (tests).
    explicit GeoNamesCityIndex(std::vector<GeoNamesCity> cities);

    // Lower case, no diacritics, punctuation as spaces, runs of spaces as one, trimmed.
    static std::string fold(std::string_view text);

    size_t size() const;
    const GeoNamesCity& city(size_t index) const;
    // Indices of the cities whose folded name is exactly `foldedName`, most populous first.
    const std::vector<uint32_t>& citiesNamed(std::string_view foldedName) const;
    // Folded country names, country codes and state names the data knows (ranking).
    bool isCountryName(std::string_view folded) const;
    bool isStateName(std::string_view folded) const;
    // Calls fn for every city's folded name, in index order (benchmarks compare against it).
    void forEachFoldedName(const std::function<void(std::string_view)>& fn) const;

private:
    GeoNamesCityIndex() = default;
    void build(std::vector<GeoNamesCity> cities);
    struct Data;
    std::shared_ptr<Data> data_;
};
