// The offline geocoder: the real GeoNames cities, a small index for parsing cases, scripted
// answers, and the completion on the main thread.
#include <gtest/gtest.h>
#include <thread>
#include "corelocation/CLGeocoder.h"
#include "corelocation/GeoNamesCityIndex.h"
#include "corelocation/PostalCodeForms.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"

namespace {

// What one completion delivered, copied so that it can be checked after the handler has returned.
// While done is false the other members say nothing about the request.
struct Outcome {
    bool done = false;
    bool onMainThread = false;
    std::vector<Ref<CLPlacemark>> placemarks;
    std::optional<NSError> error;
};

// Turns the asynchronous request into a plain call. The outcome is shared with the handler, so a
// completion that arrives after the wait has given up still writes to live memory, and the
// geocoder is held here until the wait is over.
Outcome geocode(const std::function<void(CLGeocoder&, CLGeocodeCompletionHandler)>& start) {
    auto out = std::make_shared<Outcome>();
    auto geocoder = std::make_shared<CLGeocoder>();
    start(*geocoder, [out](const std::vector<Ref<CLPlacemark>>& p, const NSError* e) {
        out->done = true;
        out->onMainThread = NSThread::isMainThread();
        out->placemarks = p;
        // A null error means success, and the optional then stays empty.
        if (e) out->error = *e;
    });
    // The completion is delivered on the main thread, so the test has to run the main loop itself;
    // simply blocking here would keep the handler from being called. On a timeout the check fails
    // and the caller gets an outcome that is not done.
    EXPECT_TRUE(runMainLoopUntil([&] { return out->done; }, 60));
    return *out;
}

Outcome geocodeString(const std::string& text) {
    return geocode([&](CLGeocoder& g, CLGeocodeCompletionHandler h) { g.geocodeAddressStringCompletionHandler(text, h); });
}

// What the first place found for a typed address holds.
struct PlaceCase {
    const char* text;
    const char* locality;
    const char* country;
    std::optional<std::string> thoroughfare, subThoroughfare, postalCode;
};

// The places found for the case's text, the first checked; none when nothing was found.
std::vector<Ref<CLPlacemark>> expectFirstPlace(const PlaceCase& c) {
    // Uses the synchronous search directly, so the address tables need neither a completion nor
    // the main loop.
    auto found = CLGeocoder::placemarksForAddressString(c.text);
    if (found.empty()) {
        ADD_FAILURE() << "nothing found: " << c.text;
        return found;
    }
    const CLPlacemark& p = *found[0];
    EXPECT_EQ(p.ISOcountryCode, c.country) << c.text;
    EXPECT_EQ(p.locality, c.locality) << c.text;
    // An empty expectation is a check too: the field must be absent, so a number wrongly taken for
    // a street or a postal code makes the case fail.
    EXPECT_EQ(p.thoroughfare, c.thoroughfare) << c.text;
    EXPECT_EQ(p.subThoroughfare, c.subThoroughfare) << c.text;
    EXPECT_EQ(p.postalCode, c.postalCode) << c.text;
    return found;
}

class CLGeocoderTest : public testing::Test {
protected:
    // Scripted answers belong to the class and not to one geocoder, so any left over by a test
    // would be handed to the next one.
    void TearDown() override { CLGeocoder::clearScriptedAnswers(); }
};

} // namespace

TEST(GeoNamesCityIndexTest, FoldingIgnoresCaseDiacriticsAndPunctuation) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Folding lowers the case, strips the accents, drops the quotes, turns the hyphen into a space
    // and reduces runs of blanks to one, with none at the ends. Text made of blanks folds to the
    // empty string.
    for (auto c : {Case{"Zürich", "zurich"}, Case{"  SÃO   Paulo ", "sao paulo"}, Case{"\"Köln\"", "koln"},
                   Case{"Saint-Étienne", "saint etienne"}, Case{"", ""}, Case{" \t ", ""}})
        EXPECT_EQ(GeoNamesCityIndex::fold(c.in), c.out) << c.in;
}

TEST_F(CLGeocoderTest, RealCities) {
    // Berlin: the German capital first, with its state and country.
    Outcome berlin = geocodeString("Berlin");
    ASSERT_FALSE(berlin.error) << berlin.error->code;
    EXPECT_TRUE(berlin.onMainThread);
    ASSERT_FALSE(berlin.placemarks.empty());
    const CLPlacemark& b = *berlin.placemarks[0];
    EXPECT_EQ(b.ISOcountryCode, "DE");
    EXPECT_EQ(b.locality, "Berlin");
    // A tolerance of a tenth of a degree pins down the city and leaves room for where exactly its
    // point is placed.
    EXPECT_NEAR(b.location->coordinate.latitude, 52.52, 0.1);
    EXPECT_NEAR(b.location->coordinate.longitude, 13.40, 0.1);
    // The address dictionary repeats the locality and the country code under its own keys, so both
    // forms have to agree.
    EXPECT_EQ(b.addressDictionary.at("City"), "Berlin");
    EXPECT_EQ(b.addressDictionary.at("CountryCode"), "DE");

    // Paris, France: the French capital, though other cities bear the name.
    Outcome paris = geocodeString("Paris, France");
    ASSERT_FALSE(paris.placemarks.empty());
    EXPECT_EQ(paris.placemarks[0]->ISOcountryCode, "FR");
    EXPECT_NEAR(paris.placemarks[0]->location->coordinate.latitude, 48.85, 0.1);

    // Springfield: many cities, listed by population, at most ten.
    Outcome springfield = geocodeString("Springfield");
    // At least two results show that the name is treated as ambiguous, and the upper bound shows
    // that the list is cut off.
    ASSERT_GE(springfield.placemarks.size(), 2u);
    EXPECT_LE(springfield.placemarks.size(), CLGeocoder::kMaximumResults);
    for (const auto& p : springfield.placemarks) EXPECT_EQ(p->locality, "Springfield");
}

TEST_F(CLGeocoderTest, TextsThatNameNoCityFindNothing) {
    const std::string tenKB(10 * 1024, 'a');
    // Apart from nonsense, these include a bare number, a state, a street without its city and
    // very long input. The last one would fold to just "munich", yet it must find nothing because
    // of the 64 KB of blanks behind the name.
    for (const std::string& text : {std::string("zzzz"), std::string(""), std::string("   \n "), tenKB,
                                    std::string("\xF0\x9F\x98\x80\xF0\x9F\x8F\xA0"), std::string("\"'\"''"),
                                    std::string("12345"), std::string("Texas"), std::string("Unter den Linden 77"),
                                    std::string(",,, ,"), std::string(64 * 1024, 'b'),
                                    "Munich " + std::string(64 * 1024, ' ')}) {
        Outcome o = geocodeString(text);
        // The message shows at most 40 characters, so that a failure does not print a text of many
        // kilobytes.
        ASSERT_TRUE(o.error) << text.substr(0, 40);
        EXPECT_EQ(o.error->domain, kCLErrorDomain);
        EXPECT_EQ(o.error->code, kCLErrorGeocodeFoundNoResult) << text.substr(0, 40);
        EXPECT_TRUE(o.placemarks.empty());
        EXPECT_TRUE(o.onMainThread);
    }
}

TEST_F(CLGeocoderTest, ScriptedAnswersComeFirstInOrder) {
    auto place = std::make_shared<CLPlacemark>();
    place->locality = "Scripted";
    // Each request takes one answer from the front, whatever text it asks for: two errors first,
    // then a made-up place.
    CLGeocoder::scriptAnswers({{{}, NSError::make(kCLErrorDomain, kCLErrorGeocodeFoundPartialResult, "partial")},
                               {{}, NSError::make(kCLErrorDomain, kCLErrorGeocodeCanceled, "canceled")},
                               {{place}, std::nullopt}});
    struct Case {
        long code;
        bool placemarks;
    };
    // The codes are spelled out as numbers, 9 for the partial result and 10 for the cancellation,
    // so a change to either constant is noticed. Here 0 stands for no error.
    for (Case c : {Case{9, false}, Case{10, false}, Case{0, true}}) {
        Outcome o = geocodeString("Berlin");
        // The text is "Berlin" in each round, so a geocoder that ignored the script would return a
        // place already in the first round.
        EXPECT_EQ(o.error ? o.error->code : 0, c.code);
        EXPECT_EQ(!o.placemarks.empty(), c.placemarks);
    }
    // None left: the real search again.
    EXPECT_EQ(geocodeString("Berlin").placemarks.at(0)->ISOcountryCode, "DE");
}

TEST_F(CLGeocoderTest, CancelledGeocodeCompletesOnceWithCode10) {
    auto geocoder = std::make_shared<CLGeocoder>();
    int calls = 0;
    long code = 0;
    geocoder->geocodeAddressStringCompletionHandler("Berlin", [&](const std::vector<Ref<CLPlacemark>>&, const NSError* e) {
        ++calls;
        code = e ? e->code : 0;
    });
    // Cancelling comes before the main loop has run, so the completion has not been delivered yet
    // and has to report the cancellation instead of a place.
    geocoder->cancelGeocode();
    ASSERT_TRUE(runMainLoopUntil([&] { return calls > 0; }, 60));
    // The condition is never true, so the loop runs for its whole short limit. That gives a second
    // completion, such as the one from the search itself, the chance to arrive and be counted.
    runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(code, kCLErrorGeocodeCanceled);
    EXPECT_FALSE(geocoder->isGeocoding());
}

TEST_F(CLGeocoderTest, StreetPostalCodeAndQualifiers) {
    // A house number may stand before the street ("350 Fifth Avenue") or after it ("Unter den
    // Linden 77"). In "Hauptstr. 1 80331 Munich" no comma separates the two numbers, so 1 must be
    // taken as the house number and 80331 as the code. Where a street or district comes without a
    // number, no thoroughfare is expected.
    const PlaceCase cases[] = {
        {"Unter den Linden 77, 10117 Berlin, Germany", "Berlin", "DE", "Unter den Linden", "77", "10117"},
        {"350 Fifth Avenue, New York, US", "New York", "US", "Fifth Avenue", "350", std::nullopt},
        {"Paris France", "Paris", "FR", std::nullopt, std::nullopt, std::nullopt},
        {"sao luis, maranhao", "São Luís", "BR", std::nullopt, std::nullopt, std::nullopt},
        // Postal code and city in either order, with or without commas: the code is kept.
        {"80331 Munich", "Munich", "DE", std::nullopt, std::nullopt, "80331"},
        {"Munich 80331", "Munich", "DE", std::nullopt, std::nullopt, "80331"},
        {"10115 Berlin, Germany", "Berlin", "DE", std::nullopt, std::nullopt, "10115"},
        {"Paris 75001", "Paris", "FR", std::nullopt, std::nullopt, "75001"},
        {"Germany 10115 Berlin", "Berlin", "DE", std::nullopt, std::nullopt, "10115"},
        // A district beside the city, before or after it.
        {"Berlin Mitte", "Berlin", "DE", std::nullopt, std::nullopt, std::nullopt},
        {"Mitte, 10115 Berlin", "Berlin", "DE", std::nullopt, std::nullopt, "10115"},
        {"Hauptstr. 1, 80331 Munich", "Munich", "DE", "Hauptstr.", "1", "80331"},
        {"Hauptstr. 1 80331 Munich", "Munich", "DE", "Hauptstr.", "1", "80331"},
        {"Munich 80331 Hauptstr. 1", "Munich", "DE", "Hauptstr.", "1", "80331"},
        {"Unter den Linden 77 10117 Berlin", "Berlin", "DE", "Unter den Linden", "77", "10117"},
        // A street named after a city is a street while another part names the city.
        {"Unter den Linden, Berlin", "Berlin", "DE", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const PlaceCase& c : cases) expectFirstPlace(c);
}

// Postal codes of each country's form, before and after the city, kept as typed; the code
// picks the city of its country among cities of one name ("London" in the United Kingdom or in
// Canada).
TEST_F(CLGeocoderTest, PostalCodesOfEachFormBeforeAndAfterTheCity) {
    // Adds to an address whether the results after the first may lie in other countries.
    struct Case {
        PlaceCase place;
        bool otherCountries = false; // other countries write the code so and have such a city
    };
    // The form of the code decides between cities of one name: "London N6A 3K7" is in Canada,
    // "Vienna 1010" in Austria and "Vienna 22180" in the United States. The code is returned as
    // typed, so "sw1a 1aa" keeps its lower case and "SW1A1AA" gains no space. The 350 and 1600 fit
    // no code of the city's country and become house numbers.
    const Case cases[] = {
        {{"SW1A 1AA London", "London", "GB", std::nullopt, std::nullopt, "SW1A 1AA"}},
        {{"London SW1A 1AA", "London", "GB", std::nullopt, std::nullopt, "SW1A 1AA"}},
        {{"London SW1A1AA", "London", "GB", std::nullopt, std::nullopt, "SW1A1AA"}},
        {{"sw1a 1aa london", "London", "GB", std::nullopt, std::nullopt, "sw1a 1aa"}},
        {{"London, SW1A 1AA, United Kingdom", "London", "GB", std::nullopt, std::nullopt, "SW1A 1AA"}},
        {{"M1 1AE Manchester", "Manchester", "GB", std::nullopt, std::nullopt, "M1 1AE"}},
        {{"London N6A 3K7", "London", "CA", std::nullopt, std::nullopt, "N6A 3K7"}},
        {{"Ottawa K1A 0B1", "Ottawa", "CA", std::nullopt, std::nullopt, "K1A 0B1"}},
        {{"K1A 0B1 Ottawa", "Ottawa", "CA", std::nullopt, std::nullopt, "K1A 0B1"}},
        {{"1012 AB Amsterdam", "Amsterdam", "NL", std::nullopt, std::nullopt, "1012 AB"}},
        {{"Amsterdam 1012AB", "Amsterdam", "NL", std::nullopt, std::nullopt, "1012AB"}},
        {{"Damrak 1, 1012 AB Amsterdam", "Amsterdam", "NL", "Damrak", "1", "1012 AB"}},
        {{"Damrak 1 1012 AB Amsterdam", "Amsterdam", "NL", "Damrak", "1", "1012 AB"}},
        {{"D-80331 Munich", "Munich", "DE", std::nullopt, std::nullopt, "D-80331"}},
        {{"Munich DE-80331", "Munich", "DE", std::nullopt, std::nullopt, "DE-80331"}},
        {{"CH-8001 Zurich", "Zurich", "CH", std::nullopt, std::nullopt, "CH-8001"}},
        {{"114 55 Stockholm", "Stockholm", "SE", std::nullopt, std::nullopt, "114 55"}},
        {{"Prague 110 00", "Prague", "CZ", std::nullopt, std::nullopt, "110 00"}},
        {{"Dublin D02 X285", "Dublin", "IE", std::nullopt, std::nullopt, "D02 X285"}},
        {{"VLT 1117 Valletta", "Valletta", "MT", std::nullopt, std::nullopt, "VLT 1117"}},
        {{"AD500 Andorra la Vella", "Andorra la Vella", "AD", std::nullopt, std::nullopt, "AD500"}},
        {{"Baku AZ 1000", "Baku", "AZ", std::nullopt, std::nullopt, "AZ 1000"}},
        {{"00-950 Warsaw", "Warsaw", "PL", std::nullopt, std::nullopt, "00-950"}},
        {{"Tokyo 100-0001", "Tokyo", "JP", std::nullopt, std::nullopt, "100-0001"}},
        {{"1100-148 Lisbon", "Lisbon", "PT", std::nullopt, std::nullopt, "1100-148"}},
        {{"101 Reykjavik", "Reykjavik", "IS", std::nullopt, std::nullopt, "101"}},
        // Numeric codes, as before.
        {{"80331 Munich", "Munich", "DE", std::nullopt, std::nullopt, "80331"}},
        {{"Paris 75001", "Paris", "FR", std::nullopt, std::nullopt, "75001"}, true},
        {{"1010 Vienna", "Vienna", "AT", std::nullopt, std::nullopt, "1010"}},
        {{"Vienna 22180", "Vienna", "US", std::nullopt, std::nullopt, "22180"}},
        {{"Athens 30601-1234", "Athens", "US", std::nullopt, std::nullopt, "30601-1234"}},
        {{"Athens 105 57", "Athens", "GR", std::nullopt, std::nullopt, "105 57"}},
        // Digits apart from the name that no country of the city writes so: a house number.
        {{"350 Fifth Avenue New York", "New York", "US", "Fifth Avenue", "350", std::nullopt}},
        {{"1600 Amphitheatre Parkway Mountain View", "Mountain View", "US", "Amphitheatre Parkway", "1600", std::nullopt}},
    };
    for (const Case& c : cases) {
        auto found = expectFirstPlace(c.place);
        // The first place was checked by the helper, so this starts at the second, and it does
        // nothing when the list is empty. The further places must lie in the same country, unless
        // others write the code alike, as with the five digits of "Paris 75001".
        for (size_t k = 1; k < found.size() && !c.otherCountries; ++k)
            EXPECT_EQ(found[k]->ISOcountryCode, c.place.country) << c.place.text;
    }
}

// A code alone, a code beside no known city, and a code of a form the city's country does not
// write find nothing, never a city of another country; a house number is no code.
TEST_F(CLGeocoderTest, PostalCodesNoCountryOfTheCityWritesFindNothing) {
    // These are codes without a city, codes beside an unknown name, and codes in the form of
    // another country, such as the Dutch "1012 AB" beside Stockholm. The city alone would be found
    // in several of them, so a code that does not fit must rule it out and not be skipped.
    for (const char* text : {"SW1A 1AA", "K1A 0B1", "1012 AB", "D-80331", "SW1A 1AA Zzzz", "Zzzz 80331",
                             "SW1A 1AA Paris", "Munich K1A 0B1", "London 80331", "Stockholm 1012 AB",
                             "D-80331 London", "Amsterdam 110 00", "London 12a", "12a London"}) {
        Outcome o = geocodeString(text);
        // When a place was found after all, the message names its country, which tells which code
        // form was wrongly accepted.
        ASSERT_TRUE(o.error) << text << ": " << (o.placemarks.empty() ? "" : o.placemarks[0]->ISOcountryCode.value_or(""));
        EXPECT_EQ(o.error->code, kCLErrorGeocodeFoundNoResult) << text;
    }
}

TEST(PostalCodeFormsTest, TheCountriesThatWriteACodeSo) {
    auto countries = [](const char* text) {
        std::vector<std::string> out;
        // A country is one number holding its two letters, the first in the high byte: "GB" is
        // 0x47 times 256 plus 0x42. The shift and the mask take the letters apart again.
        for (PostalCodeForms::Country c : PostalCodeForms::countriesWriting(text))
            out.push_back({char(c >> 8), char(c & 0xff)});
        // Sorted so that the expected lists can be alphabetical, whatever order the forms are kept
        // in.
        std::sort(out.begin(), out.end());
        return out;
    };
    using Codes = std::vector<std::string>;
    struct Case {
        const char* text;
        Codes countries;
    };
    // One form can belong to several countries, as with "SW1A 1AA", while a country prefix narrows
    // it to one: "d-80331" is German alone. Case does not matter and the inner space may be
    // missing, as in "k1a0b1", but two spaces or a trailing sign make the text no code.
    const Case cases[] = {
        {"SW1A 1AA", {"GB", "GG", "IM", "JE"}},
        {"K1A 0B1", {"CA"}},
        {"k1a0b1", {"CA"}},
        {"1012 AB", {"NL"}},
        {"d-80331", {"DE"}},
        {"A-1010", {"AT"}},
        {"NL-1012 AB", {"NL"}},
        {"KY1-1102", {"KY"}},
        {"STHL 1ZZ", {"SH"}},
        {"VLT 1117", {"MT"}},
        {"12345-6789", {"AS", "FM", "GU", "MH", "MP", "PR", "PW", "SA", "US", "VI"}},
        // No code: a house number, a word, a box, a number no country writes, other signs.
        {"12a", {}},
        {"1AA", {}},
        {"Box 1234", {}},
        {"12", {}},
        {"12345678901", {}},
        {"80331!", {}},
        {"", {}},
        {"SW1A  1AA", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(countries(c.text), c.countries) << c.text;
}

TEST_F(CLGeocoderTest, AddressDictionariesGeocodeWhatIsThere) {
    struct Case {
        std::map<std::string, std::string> address;
        const char* country; // "" finds nothing
    };
    // The country may come as a name or as a code in either case. A ZIP is weaker here than in
    // typed text: London with 80331 still gives the British city, whereas the typed "London 80331"
    // finds nothing. When the form does fit, as with "N6A 3K7", it moves the Canadian London to
    // the front.
    const Case cases[] = {
        {{{"Street", "Unter den Linden 77"}, {"City", "Berlin"}, {"ZIP", "10117"}, {"CountryCode", "de"}}, "DE"},
        {{{"City", "Paris"}, {"Country", "France"}}, "FR"},
        {{{"City", "Paris"}, {"State", "Texas"}, {"Country", "United States"}}, "US"},
        {{{"Street", "Main Street 1"}, {"State", "Berlin"}}, "DE"}, // no City: the rest as typed text
        {{{"Town", "Berlin"}}, ""},                                // unknown keys only
        // A contact's postal code ranks the cities of its form first, and takes none away.
        {{{"City", "London"}, {"ZIP", "N6A 3K7"}}, "CA"},
        {{{"City", "London"}, {"ZIP", "80331"}}, "GB"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        Outcome o = geocode([&](CLGeocoder& g, CLGeocodeCompletionHandler h) {
            g.geocodeAddressDictionaryCompletionHandler(c.address, h);
        });
        // Looks at the first character, so an empty country string selects the branch that expects
        // an error.
        if (*c.country) {
            ASSERT_FALSE(o.placemarks.empty()) << c.country;
            EXPECT_EQ(o.placemarks[0]->ISOcountryCode, c.country);
        } else {
            ASSERT_TRUE(o.error);
            EXPECT_EQ(o.error->code, kCLErrorGeocodeFoundNoResult);
        }
    }
}

TEST(GeoNamesCityIndexTest, SharedNamesListByPopulationAndQualifiersRank) {
    // The rows are deliberately out of order by population (116000, 167000, 153000, 20000), so a
    // list that kept the order of input would start with Illinois. The Australian row has no
    // state, which must not keep it from being found.
    GeoNamesCityIndex index({{"Springfield", "Illinois", "United States", "US", 39.8, -89.6, 116000},
                             {"Springfield", "Missouri", "United States", "US", 37.2, -93.3, 167000},
                             {"Springfield", "Massachusetts", "United States", "US", 42.1, -72.6, 153000},
                             {"Springfield", "", "Australia", "AU", -27.6, 152.9, 20000}});
    // The result holds positions in the index and not cities, so each is looked up through city.
    // The largest population comes first: Missouri with 167000, then Massachusetts with 153000.
    auto named = index.citiesNamed("springfield");
    ASSERT_EQ(named.size(), 4u);
    EXPECT_EQ(index.city(named[0]).state, "Missouri");
    EXPECT_EQ(index.city(named[1]).state, "Massachusetts");
    EXPECT_TRUE(index.isStateName("illinois"));
    // The two-letter code counts as a name of the country, and lower case is accepted. The check
    // after it makes sure that a city's name is not taken for a country.
    EXPECT_TRUE(index.isCountryName("au"));
    EXPECT_FALSE(index.isCountryName("springfield"));
}
