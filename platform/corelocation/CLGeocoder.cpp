#include "corelocation/CLGeocoder.h"
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include "corelocation/GeoNamesCityIndex.h"
#include "corelocation/PostalCodeForms.h"
#include "foundation/Dispatch.h"
#include "foundation/NSThread.h"

namespace {

// Addresses are short; a longer text is no address (and folding it would only cost time).
constexpr size_t kMaximumAddressBytes = 1024;

std::mutex& scriptLock() {
    static std::mutex m;
    return m;
}
std::deque<CLGeocoderScriptedAnswer>& scripted() {
    static std::deque<CLGeocoderScriptedAnswer> answers;
    return answers;
}
std::optional<CLGeocoderScriptedAnswer> takeScriptedAnswer() {
    std::lock_guard<std::mutex> g(scriptLock());
    if (scripted().empty()) return std::nullopt;
    CLGeocoderScriptedAnswer a = std::move(scripted().front());
    scripted().pop_front();
    return a;
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace((unsigned char)s[b])) ++b;
    while (e > b && std::isspace((unsigned char)s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace((unsigned char)s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !std::isspace((unsigned char)s[i])) ++i;
        if (i > start) out.emplace_back(s, start, i - start);
    }
    return out;
}

std::string join(const std::vector<std::string>& w, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += (out.empty() ? "" : " ") + w[i];
    return out;
}

// A postal code as typed, with the countries that write their codes so.
struct PostalCode {
    std::string text;
    std::vector<PostalCodeForms::Country> countries;
};

// The postal code of one word, or of two joined by one blank; none when no country writes it so.
std::optional<PostalCode> postalCode(const std::string& text) {
    std::vector<PostalCodeForms::Country> countries = PostalCodeForms::countriesWriting(text);
    if (countries.empty()) return std::nullopt;
    return PostalCode{text, std::move(countries)};
}

// A house number: digits, perhaps with one letter or a range ("77", "12a", "3-5").
bool isHouseNumber(const std::string& s) {
    if (s.empty() || s.size() > 8 || !std::isdigit((unsigned char)s[0])) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum((unsigned char)c) || c == '-' || c == '/'; });
}

struct Query {
    std::string city; // folded
    std::string country, state;
    std::optional<std::string> thoroughfare, subThoroughfare, postalCode;
    // The countries that write the postal code so: the city is one of theirs. Empty: any.
    std::vector<PostalCodeForms::Country> postalCodeCountries;
    // The postal code only ranks the cities of its countries first (a contact's own fields).
    bool postalCodeRanks = false;
    void setPostalCode(const PostalCode& code) {
        postalCode = code.text;
        postalCodeCountries = code.countries;
    }
};

void parseStreet(const std::string& part, Query& q) {
    std::vector<std::string> w = words(part);
    if (w.size() < 2) return;
    if (isHouseNumber(w.back())) {
        q.thoroughfare = join(w, 0, w.size() - 1);
        q.subThoroughfare = w.back();
    } else if (isHouseNumber(w.front())) {
        q.thoroughfare = join(w, 1, w.size());
        q.subThoroughfare = w.front();
    }
}

bool looksLikeStreet(const std::string& part) {
    std::vector<std::string> w = words(part);
    return w.size() >= 2 && (isHouseNumber(w.back()) || isHouseNumber(w.front()));
}

void qualify(const GeoNamesCityIndex& index, const std::string& folded, Query& q) {
    if (q.country.empty() && index.isCountryName(folded)) q.country = folded;
    else if (q.state.empty() && index.isStateName(folded)) q.state = folded;
}

// The most words a city name is looked for in ("Santa Cruz de la Sierra"): a part of any
// length costs a bounded number of look-ups per word.
constexpr size_t kLongestCityName = 6;

// A city named in one part of the address, with what stands around it: postal codes, a
// country or state before or after, and other words (a district: "Berlin Mitte").
struct CityInPart {
    size_t part = 0;
    std::string city; // folded
    std::optional<PostalCode> postalCode;
    std::string before, after; // folded words around the name that are not postal codes
    bool onlyQualifiers = true; // nothing around the name but postal codes, a country or a state
    std::string street;         // the words around the name with a house number, as typed
};

// The words of one part, as typed and folded (words that fold to nothing left out), and the
// postal codes among them: a code of two words ("SW1A 1AA", "1012 AB") before one of one.
struct PartWords {
    std::vector<std::string> kept, folded;
    std::vector<size_t> codeOf;     // by word: the index in `codes` of its code, or kNoCode
    std::vector<PostalCode> codes;
    static constexpr size_t kNoCode = size_t(-1);

    void findCodes() {
        codeOf.assign(kept.size(), kNoCode);
        for (size_t i = 0; i < kept.size(); ++i) {
            std::optional<PostalCode> code;
            size_t length = 2;
            if (i + 1 < kept.size()) code = postalCode(kept[i] + " " + kept[i + 1]);
            if (!code) code = postalCode(kept[i]), length = 1;
            if (!code) continue;
            for (size_t k = i; k < i + length; ++k) codeOf[k] = codes.size();
            codes.push_back(std::move(*code));
            i += length - 1;
        }
    }
    bool inCode(size_t i) const { return codeOf[i] != kNoCode; }
    bool number(size_t i) const { return inCode(i) || isHouseNumber(kept[i]); }
};

// The part read around the city name in words [from, to). A house number beside the name
// makes the part a street ("Linden 5"), not a city, unless the part also holds a postal code
// ("Hauptstr. 1 80331 Munich"): then the words on the number's side of the name are the street.
std::optional<CityInPart> describe(const GeoNamesCityIndex& index, const PartWords& w, size_t from, size_t to) {
    CityInPart found;
    found.city = join(w.folded, from, to);
    // Digits alone, apart from the name, that no country of a city of the name writes as a code
    // are a house number: "350 Fifth Avenue New York" names a street of New York.
    auto houseNumberOfAStreet = [&](size_t i) {
        const PostalCode& code = w.codes[w.codeOf[i]];
        if (i + 1 == from || i == to || !std::all_of(code.text.begin(), code.text.end(), [](char c) {
                return c >= '0' && c <= '9';
            }))
            return false;
        for (uint32_t c : index.citiesNamed(found.city))
            if (std::find(code.countries.begin(), code.countries.end(),
                          PostalCodeForms::countryOf(index.city(c).countryCode)) != code.countries.end())
                return false;
        return true;
    };
    std::string rawBefore, rawAfter;
    bool numberBefore = false, numberAfter = false, streetBefore = false, streetAfter = false;
    for (size_t i = 0; i < w.kept.size(); ++i) {
        if (i >= from && i < to) continue;
        const bool before = i < from;
        if (w.inCode(i)) {
            if (houseNumberOfAStreet(i)) {
                (before ? streetBefore : streetAfter) = true;
            } else {
                // The first code is the address's; its words are no street, district or country.
                if (!found.postalCode) found.postalCode = w.codes[w.codeOf[i]];
                continue;
            }
        } else if (isHouseNumber(w.kept[i])) {
            (before ? numberBefore : numberAfter) = true;
        }
        std::string& side = before ? found.before : found.after;
        side += (side.empty() ? "" : " ") + w.folded[i];
        std::string& raw = before ? rawBefore : rawAfter;
        raw += (raw.empty() ? "" : " ") + w.kept[i];
    }
    if (numberBefore || numberAfter) {
        if (!found.postalCode || (numberBefore && numberAfter)) return std::nullopt;
        found.street = numberBefore ? rawBefore : rawAfter;
        (numberBefore ? found.before : found.after).clear();
    } else if (streetBefore || streetAfter) {
        if (streetBefore && streetAfter) return std::nullopt;
        found.street = streetBefore ? rawBefore : rawAfter;
        (streetBefore ? found.before : found.after).clear();
    }
    for (const std::string* side : {&found.before, &found.after})
        if (!side->empty() && !index.isCountryName(*side) && !index.isStateName(*side)) found.onlyQualifiers = false;
    return found;
}

// The city of one part: of the runs of words that name a city (the longest from each word),
// the one with nothing but postal codes, a country or a state around it, else the longest;
// the first of equals.
std::optional<CityInPart> cityInPart(const GeoNamesCityIndex& index, const std::string& part) {
    PartWords w;
    for (const std::string& word : words(part)) {
        std::string f = GeoNamesCityIndex::fold(word);
        if (f.empty()) continue;
        w.kept.push_back(word);
        w.folded.push_back(std::move(f));
    }
    w.findCodes();
    const size_t n = w.kept.size();
    std::optional<CityInPart> best;
    size_t bestLength = 0;
    for (size_t from = 0; from < n; ++from) {
        if (w.number(from)) continue;
        std::string name;
        size_t longest = 0;
        for (size_t to = from + 1; to <= n && to - from <= kLongestCityName; ++to) {
            if (w.number(to - 1)) break;
            name += (name.empty() ? "" : " ") + w.folded[to - 1];
            if (!index.citiesNamed(name).empty()) longest = to - from;
        }
        if (!longest) continue;
        std::optional<CityInPart> found = describe(index, w, from, from + longest);
        if (!found) continue;
        const bool better = !best || (found->onlyQualifiers && !best->onlyQualifiers) ||
                            (found->onlyQualifiers == best->onlyQualifiers && longest > bestLength);
        if (better) best = std::move(found), bestLength = longest;
    }
    return best;
}

// Postal code, city, district, state and country in any order, with or without commas; a
// street with its house number in a part of its own. The city is the one of the part that
// names nothing else (a part holding a district only counts when no part does better); the
// first such part wins.
Query parseAddressString(const GeoNamesCityIndex& index, const std::string& text) {
    Query q;
    if (text.size() > kMaximumAddressBytes) return q;
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == ',' || c == ';' || c == '\n' || c == '\r') {
            parts.push_back(trim(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    parts.push_back(trim(current));
    std::optional<CityInPart> city;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        std::optional<CityInPart> found = cityInPart(index, parts[i]);
        if (!found) continue;
        found->part = i;
        if (!city || (found->onlyQualifiers && !city->onlyQualifiers)) city = std::move(found);
        if (city->onlyQualifiers) break;
    }
    if (city) {
        q.city = city->city;
        if (city->postalCode) q.setPostalCode(*city->postalCode);
        for (const std::string* side : {&city->before, &city->after})
            if (!side->empty()) qualify(index, *side, q);
        if (!city->street.empty()) parseStreet(city->street, q);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty() || (city && i == city->part)) continue;
        std::string folded = GeoNamesCityIndex::fold(part);
        if (folded.empty()) continue;
        // A part that is a code alone, of one word or two.
        const std::vector<std::string> partWords = words(part);
        if (partWords.size() <= 2) {
            if (std::optional<PostalCode> code = postalCode(join(partWords, 0, partWords.size()))) {
                if (!q.postalCode) q.setPostalCode(*code);
                continue;
            }
        }
        if (!q.thoroughfare && looksLikeStreet(part)) {
            parseStreet(part, q);
            continue;
        }
        qualify(index, folded, q);
    }
    return q;
}

Ref<CLPlacemark> placemarkFor(const GeoNamesCity& c, const Query& q) {
    auto p = std::make_shared<CLPlacemark>();
    p->location = CLLocation::initWithLatitudeLongitude(c.latitude, c.longitude);
    // A circle that roughly covers the city: wider for larger cities.
    double radius = std::clamp(std::sqrt(double(c.population)) * 15.0, 1000.0, 30000.0);
    p->region = CLRegion::initCircularRegionWithCenterRadiusIdentifier({c.latitude, c.longitude}, radius, c.name);
    p->thoroughfare = q.thoroughfare;
    p->subThoroughfare = q.subThoroughfare;
    p->postalCode = q.postalCode;
    p->locality = c.name;
    if (!c.state.empty()) p->administrativeArea = c.state;
    if (!c.country.empty()) p->country = c.country;
    if (!c.countryCode.empty()) p->ISOcountryCode = c.countryCode;
    if (q.thoroughfare)
        p->name = q.subThoroughfare ? *q.thoroughfare + " " + *q.subThoroughfare : *q.thoroughfare;
    else
        p->name = c.name;
    p->updateAddressDictionary();
    return p;
}

// The cities of the name in the countries that write the postal code so, most populous first:
// a code of another country's form finds none, rather than a city the code cannot belong to.
// Where the code only ranks, the others follow.
std::vector<uint32_t> citiesOfPostalCode(const GeoNamesCityIndex& index, const std::vector<uint32_t>& named,
                                         const Query& q) {
    std::vector<uint32_t> kept, others;
    for (uint32_t i : named) {
        const PostalCodeForms::Country country = PostalCodeForms::countryOf(index.city(i).countryCode);
        const bool writes = std::find(q.postalCodeCountries.begin(), q.postalCodeCountries.end(), country) !=
                            q.postalCodeCountries.end();
        (writes ? kept : others).push_back(i);
    }
    if (q.postalCodeRanks) kept.insert(kept.end(), others.begin(), others.end());
    return kept;
}

std::vector<Ref<CLPlacemark>> search(const GeoNamesCityIndex& index, const Query& q) {
    std::vector<Ref<CLPlacemark>> out;
    if (q.city.empty()) return out;
    std::vector<uint32_t> ofPostalCode;
    const std::vector<uint32_t>* named = &index.citiesNamed(q.city); // most populous first
    if (!q.postalCodeCountries.empty()) named = &(ofPostalCode = citiesOfPostalCode(index, *named, q));
    const std::vector<uint32_t>& found = *named;
    if (q.country.empty() && q.state.empty()) {
        for (size_t k = 0; k < found.size() && out.size() < CLGeocoder::kMaximumResults; ++k)
            out.push_back(placemarkFor(index.city(found[k]), q));
        return out;
    }
    auto score = [&](size_t i) {
        const GeoNamesCity& c = index.city(i);
        int s = 0;
        if (!q.country.empty() &&
            (GeoNamesCityIndex::fold(c.country) == q.country || GeoNamesCityIndex::fold(c.countryCode) == q.country))
            s += 2;
        if (!q.state.empty() && GeoNamesCityIndex::fold(c.state) == q.state) s += 1;
        return s;
    };
    std::vector<std::pair<int, size_t>> ranked;
    ranked.reserve(found.size());
    for (uint32_t i : found) ranked.push_back({score(i), i});
    std::stable_sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (size_t k = 0; k < ranked.size() && out.size() < CLGeocoder::kMaximumResults; ++k)
        out.push_back(placemarkFor(index.city(ranked[k].second), q));
    return out;
}

std::optional<std::string> value(const std::map<std::string, std::string>& d, const char* key) {
    auto it = d.find(key);
    if (it == d.end()) return std::nullopt;
    std::string v = trim(it->second);
    if (v.empty()) return std::nullopt;
    return v;
}

} // namespace

struct CLGeocoder::Running {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
};

std::vector<Ref<CLPlacemark>> CLGeocoder::placemarksForAddressString(const std::string& addressString) {
    if (addressString.size() > kMaximumAddressBytes || trim(addressString).empty()) return {};
    const GeoNamesCityIndex& index = GeoNamesCityIndex::shared();
    return search(index, parseAddressString(index, addressString));
}

std::vector<Ref<CLPlacemark>> CLGeocoder::placemarksForAddressDictionary(
    const std::map<std::string, std::string>& d) {
    const GeoNamesCityIndex& index = GeoNamesCityIndex::shared();
    std::optional<std::string> city = value(d, "City");
    if (!city || city->size() > kMaximumAddressBytes || index.citiesNamed(GeoNamesCityIndex::fold(*city)).empty()) {
        // No usable city: whatever parts are there, as one typed address.
        std::string text;
        for (const char* key : {"Street", "ZIP", "City", "State", "Country", "CountryCode"})
            if (auto v = value(d, key)) text += (text.empty() ? "" : ", ") + *v;
        return placemarksForAddressString(text);
    }
    Query q;
    q.city = GeoNamesCityIndex::fold(*city);
    if (auto street = value(d, "Street")) {
        std::string firstLine = street->substr(0, street->find('\n'));
        parseStreet(trim(firstLine), q);
        if (!q.thoroughfare) q.thoroughfare = trim(firstLine);
    }
    // A contact's postal code may be any text: a code of a known form ranks the cities of its
    // countries first, but takes no city away.
    q.postalCode = value(d, "ZIP");
    if (const std::vector<std::string> zip = q.postalCode ? words(*q.postalCode) : std::vector<std::string>{};
        zip.size() == 1 || zip.size() == 2)
        if (std::optional<PostalCode> code = postalCode(join(zip, 0, zip.size()))) {
            q.postalCodeCountries = code->countries;
            q.postalCodeRanks = true;
        }
    if (auto s = value(d, "State")) q.state = GeoNamesCityIndex::fold(*s);
    if (auto c = value(d, "CountryCode")) q.country = GeoNamesCityIndex::fold(*c);
    else if (auto c2 = value(d, "Country")) q.country = GeoNamesCityIndex::fold(*c2);
    return search(index, q);
}

void CLGeocoder::geocodeAddressStringCompletionHandler(const std::string& addressString,
                                                       CLGeocodeCompletionHandler completionHandler) {
    std::string text = addressString;
    start([text] { return placemarksForAddressString(text); }, std::move(completionHandler));
}

void CLGeocoder::geocodeAddressDictionaryCompletionHandler(const std::map<std::string, std::string>& addressDictionary,
                                                           CLGeocodeCompletionHandler completionHandler) {
    std::map<std::string, std::string> d = addressDictionary;
    start([d] { return placemarksForAddressDictionary(d); }, std::move(completionHandler));
}

void CLGeocoder::start(std::function<std::vector<Ref<CLPlacemark>>()> searchFn, CLGeocodeCompletionHandler completion) {
    auto running = std::make_shared<Running>();
    running_ = running;
    std::optional<CLGeocoderScriptedAnswer> answer = takeScriptedAnswer();
    NSThread::detachNewThread([running, searchFn = std::move(searchFn), completion = std::move(completion),
                               answer = std::move(answer)]() mutable {
        CLGeocoderScriptedAnswer result;
        if (answer) result = std::move(*answer);
        else result.placemarks = searchFn();
        if (!result.error && result.placemarks.empty())
            result.error = NSError::make(kCLErrorDomain, kCLErrorGeocodeFoundNoResult, "The operation couldn't be completed. (kCLErrorDomain error 8.)");
        dispatch_async(dispatch_get_main_queue(), [running, completion = std::move(completion),
                                                   result = std::move(result)]() {
            running->finished = true;
            if (!completion) return;
            if (running->cancelled) {
                NSError e = NSError::make(kCLErrorDomain, kCLErrorGeocodeCanceled,
                                          "The operation couldn't be completed. (kCLErrorDomain error 10.)");
                completion({}, &e);
            } else if (result.error) {
                completion({}, &*result.error);
            } else {
                completion(result.placemarks, nullptr);
            }
        });
    });
}

void CLGeocoder::cancelGeocode() {
    if (running_) running_->cancelled = true;
}

bool CLGeocoder::isGeocoding() const { return running_ && !running_->finished; }

void CLGeocoder::scriptAnswers(std::vector<CLGeocoderScriptedAnswer> answers) {
    std::lock_guard<std::mutex> g(scriptLock());
    for (auto& a : answers) scripted().push_back(std::move(a));
}

void CLGeocoder::clearScriptedAnswers() {
    std::lock_guard<std::mutex> g(scriptLock());
    scripted().clear();
}
