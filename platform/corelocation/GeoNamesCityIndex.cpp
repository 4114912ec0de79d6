#include "corelocation/GeoNamesCityIndex.h"
struct GeoNamesCityIndex::Data {
    std::vector<GeoNamesCity> cities;
};
GeoNamesCityIndex& GeoNamesCityIndex::shared() {
    static GeoNamesCityIndex index;
    return index;
}
void GeoNamesCityIndex::prepareInBackground() {}
GeoNamesCityIndex::GeoNamesCityIndex(std::vector<GeoNamesCity> cities) { build(std::move(cities)); }
void GeoNamesCityIndex::build(std::vector<GeoNamesCity> cities) {
    data_ = std::make_shared<Data>();
    data_->cities = std::move(cities);
}
std::string GeoNamesCityIndex::fold(std::string_view text) { return std::string(text); }
size_t GeoNamesCityIndex::size() const { return data_ ? data_->cities.size() : 0; }
const GeoNamesCity& GeoNamesCityIndex::city(size_t i) const { return data_->cities.at(i); }
std::vector<size_t> GeoNamesCityIndex::citiesNamed(std::string_view) const { return {}; }
bool GeoNamesCityIndex::isCountryName(std::string_view) const { return false; }
bool GeoNamesCityIndex::isStateName(std::string_view) const { return false; }
void GeoNamesCityIndex::forEachFoldedName(const std::function<void(std::string_view)>&) const {}
