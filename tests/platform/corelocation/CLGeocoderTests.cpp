// The offline geocoder: the real GeoNames cities, a small index for parsing cases, scripted
// answers, and the completion on the main thread.
#include <gtest/gtest.h>
#include <thread>
#include "corelocation/CLGeocoder.h"
#include "corelocation/GeoNamesCityIndex.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"

namespace {

struct Outcome {
    bool done = false;
    bool onMainThread = false;
    std::vector<Ref<CLPlacemark>> placemarks;
    std::optional<NSError> error;
};

Outcome geocode(const std::function<void(CLGeocoder&, CLGeocodeCompletionHandler)>& start) {
    auto out = std::make_shared<Outcome>();
    auto geocoder = std::make_shared<CLGeocoder>();
    start(*geocoder, [out](const std::vector<Ref<CLPlacemark>>& p, const NSError* e) {
        out->done = true;
        out->onMainThread = NSThread::isMainThread();
        out->placemarks = p;
        if (e) out->error = *e;
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return out->done; }, 60));
    return *out;
}

Outcome geocodeString(const std::string& text) {
    return geocode([&](CLGeocoder& g, CLGeocodeCompletionHandler h) { g.geocodeAddressStringCompletionHandler(text, h); });
}

class CLGeocoderTest : public testing::Test {
protected:
    void TearDown() override { CLGeocoder::clearScriptedAnswers(); }
};

} // namespace

TEST(GeoNamesCityIndexTest, FoldingIgnoresCaseDiacriticsAndPunctuation) {
    struct Case {
        const char* in;
        const char* out;
    };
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
    EXPECT_NEAR(b.location->coordinate.latitude, 52.52, 0.1);
    EXPECT_NEAR(b.location->coordinate.longitude, 13.40, 0.1);
    EXPECT_EQ(b.addressDictionary.at("City"), "Berlin");
    EXPECT_EQ(b.addressDictionary.at("CountryCode"), "DE");

    // Paris, France: the French capital, though other cities bear the name.
    Outcome paris = geocodeString("Paris, France");
    ASSERT_FALSE(paris.placemarks.empty());
    EXPECT_EQ(paris.placemarks[0]->ISOcountryCode, "FR");
    EXPECT_NEAR(paris.placemarks[0]->location->coordinate.latitude, 48.85, 0.1);

    // Springfield: many cities, listed by population, at most ten.
    Outcome springfield = geocodeString("Springfield");
    ASSERT_GE(springfield.placemarks.size(), 2u);
    EXPECT_LE(springfield.placemarks.size(), CLGeocoder::kMaximumResults);
    for (const auto& p : springfield.placemarks) EXPECT_EQ(p->locality, "Springfield");
}

TEST_F(CLGeocoderTest, TextsThatNameNoCityFindNothing) {
    const std::string tenKB(10 * 1024, 'a');
    for (const std::string& text : {std::string("zzzz"), std::string(""), std::string("   \n "), tenKB,
                                    std::string("\xF0\x9F\x98\x80\xF0\x9F\x8F\xA0"), std::string("\"'\"''"),
                                    std::string("12345"), std::string("Texas"), std::string("Unter den Linden 77"),
                                    std::string(",,, ,"), std::string(64 * 1024, 'b'),
                                    "Munich " + std::string(64 * 1024, ' ')}) {
        Outcome o = geocodeString(text);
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
    CLGeocoder::scriptAnswers({{{}, NSError::make(kCLErrorDomain, kCLErrorGeocodeFoundPartialResult, "partial")},
                               {{}, NSError::make(kCLErrorDomain, kCLErrorGeocodeCanceled, "canceled")},
                               {{place}, std::nullopt}});
    struct Case {
        long code;
        bool placemarks;
    };
    for (Case c : {Case{9, false}, Case{10, false}, Case{0, true}}) {
        Outcome o = geocodeString("Berlin");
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
    geocoder->cancelGeocode();
    ASSERT_TRUE(runMainLoopUntil([&] { return calls > 0; }, 60));
    runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(code, kCLErrorGeocodeCanceled);
    EXPECT_FALSE(geocoder->isGeocoding());
}

TEST_F(CLGeocoderTest, StreetPostalCodeAndQualifiers) {
    struct Case {
        const char* text;
        const char* locality;
        const char* country;
        std::optional<std::string> thoroughfare, subThoroughfare, postalCode;
    };
    const Case cases[] = {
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
    for (const Case& c : cases) {
        auto found = CLGeocoder::placemarksForAddressString(c.text);
        if (found.empty()) {
            ADD_FAILURE() << "nothing found: " << c.text;
            continue;
        }
        const CLPlacemark& p = *found[0];
        EXPECT_EQ(p.ISOcountryCode, c.country) << c.text;
        EXPECT_EQ(p.locality, c.locality) << c.text;
        EXPECT_EQ(p.thoroughfare, c.thoroughfare) << c.text;
        EXPECT_EQ(p.subThoroughfare, c.subThoroughfare) << c.text;
        EXPECT_EQ(p.postalCode, c.postalCode) << c.text;
    }
}

TEST_F(CLGeocoderTest, AddressDictionariesGeocodeWhatIsThere) {
    struct Case {
        std::map<std::string, std::string> address;
        const char* country; // "" finds nothing
    };
    const Case cases[] = {
        {{{"Street", "Unter den Linden 77"}, {"City", "Berlin"}, {"ZIP", "10117"}, {"CountryCode", "de"}}, "DE"},
        {{{"City", "Paris"}, {"Country", "France"}}, "FR"},
        {{{"City", "Paris"}, {"State", "Texas"}, {"Country", "United States"}}, "US"},
        {{{"Street", "Main Street 1"}, {"State", "Berlin"}}, "DE"}, // no City: the rest as typed text
        {{{"Town", "Berlin"}}, ""},                                // unknown keys only
        {{}, ""},
    };
    for (const Case& c : cases) {
        Outcome o = geocode([&](CLGeocoder& g, CLGeocodeCompletionHandler h) {
            g.geocodeAddressDictionaryCompletionHandler(c.address, h);
        });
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
    GeoNamesCityIndex index({{"Springfield", "Illinois", "United States", "US", 39.8, -89.6, 116000},
                             {"Springfield", "Missouri", "United States", "US", 37.2, -93.3, 167000},
                             {"Springfield", "Massachusetts", "United States", "US", 42.1, -72.6, 153000},
                             {"Springfield", "", "Australia", "AU", -27.6, 152.9, 20000}});
    auto named = index.citiesNamed("springfield");
    ASSERT_EQ(named.size(), 4u);
    EXPECT_EQ(index.city(named[0]).state, "Missouri");
    EXPECT_EQ(index.city(named[1]).state, "Massachusetts");
    EXPECT_TRUE(index.isStateName("illinois"));
    EXPECT_TRUE(index.isCountryName("au"));
    EXPECT_FALSE(index.isCountryName("springfield"));
}
