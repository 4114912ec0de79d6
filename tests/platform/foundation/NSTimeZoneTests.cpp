// Time zones by name, offset and abbreviation, their offsets around clock changes, their names
// for people, and the system zone from the device.
#include <gtest/gtest.h>
#include <algorithm>
#include "DateTestSupport.h"
#include "foundation/CFTimeZone.h"
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"

namespace {

// Checks time zones and locales against fixed expected values, mostly by running a table of cases
// through one loop, with SCOPED_TRACE naming the case that failed. Tests about the system zone or
// the current locale first change the device's settings and then read them back through the class
// methods, so they depend on the device being set before the query. The default zone is state
// shared by the whole process; the test that sets it clears it again.
class NSTimeZoneTest : public DeviceTest {};

// One instant in one zone. The instant is given in UTC and seconds counts east of GMT as positive,
// so New York in winter is -18000.
struct OffsetCase {
    const char* zone;
    NSDate at;
    NSInteger seconds;
    bool daylight;
    const char* abbreviation;
};

TEST_F(NSTimeZoneTest, OffsetsAndAbbreviationsFollowDaylightSavingTime) {
    // The pairs one second apart pin the exact moment of a change. Berlin moves at 01:00 UTC on 29
    // March 2026, so 00:59:59 still gives 3600 and 01:00:00 already gives 7200. New York goes back
    // at 02:00 EDT, which is 06:00 UTC on 1 November, so 05:59:59 is still -14400.
    const OffsetCase cases[] = {
        {"Europe/Berlin", utc(2026, 1, 15), 3600, false, "GMT+1"},
        {"Europe/Berlin", utc(2026, 7, 15), 7200, true, "GMT+2"},
        {"Europe/Berlin", utc(2026, 3, 29, 0, 59, 59), 3600, false, "GMT+1"},
        {"Europe/Berlin", utc(2026, 3, 29, 1, 0, 0), 7200, true, "GMT+2"},
        {"America/New_York", utc(2026, 1, 15), -18000, false, "EST"},
        {"America/New_York", utc(2026, 7, 15), -14400, true, "EDT"},
        {"America/New_York", utc(2026, 11, 1, 5, 59, 59), -14400, true, "EDT"},
        {"America/New_York", utc(2026, 11, 1, 6, 0, 0), -18000, false, "EST"},
        {"Asia/Kolkata", utc(2026, 7, 15), 19800, false, "GMT+5:30"},
        {"UTC", utc(2026, 7, 15), 0, false, "UTC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.at.description());
        auto tz = NSTimeZone::timeZoneWithName(c.zone);
        // Stops the test here on a failed lookup, since the lines below dereference the zone.
        ASSERT_TRUE(tz);
        EXPECT_EQ(tz->name(), c.zone);
        EXPECT_EQ(tz->secondsFromGMTForDate(c.at), c.seconds);
        EXPECT_EQ(tz->isDaylightSavingTimeForDate(c.at), c.daylight);
        EXPECT_EQ(tz->abbreviationForDate(c.at), c.abbreviation);
    }
}

TEST_F(NSTimeZoneTest, UnknownNamesGiveNoZone) {
    // The trailing space shows that names are matched as given, without trimming. Etc/Unknown is
    // the identifier ICU uses for a zone it cannot identify, so it has to be refused like a
    // misspelt name.
    for (const char* name : {"", "Mars/Olympus_Mons", "Europe/Berlin ", "Etc/Unknown"})
        EXPECT_FALSE(NSTimeZone::timeZoneWithName(name)) << '"' << name << '"';
    EXPECT_FALSE(NSTimeZone::timeZoneWithAbbreviation("XYZ"));
    // The abbreviation leads to a regional zone with its clock changes, not to a fixed offset of
    // minus five hours.
    EXPECT_EQ(NSTimeZone::timeZoneWithAbbreviation("EST")->name(), "America/New_York");
}

TEST_F(NSTimeZoneTest, FixedOffsetZones) {
    auto plusOne = NSTimeZone::timeZoneForSecondsFromGMT(3600);
    EXPECT_EQ(plusOne->name(), "GMT+0100");
    EXPECT_EQ(plusOne->secondsFromGMTForDate(utc(2026, 7, 1)), 3600);
    // 4 * 3600 + 30 * 60 is 16200 seconds, and the name writes the same offset as hours and
    // minutes, GMT-0430.
    auto minus = NSTimeZone::timeZoneForSecondsFromGMT(-(4 * 3600 + 30 * 60));
    EXPECT_EQ(minus->name(), "GMT-0430");
    EXPECT_EQ(minus->secondsFromGMTForDate(utc(2026, 1, 1)), -16200);
    // An offset of 19 hours gives no zone at all; it is not cut down to some largest offset.
    EXPECT_FALSE(NSTimeZone::timeZoneForSecondsFromGMT(19 * 3600));
}

TEST_F(NSTimeZoneTest, NextClockChange) {
    auto berlin = NSTimeZone::timeZoneWithName("Europe/Berlin");
    auto next = berlin->nextDaylightSavingTimeTransitionAfterDate(utc(2026, 1, 1));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->description(), utc(2026, 3, 29, 1).description());
    // The search is strictly after the given date. Starting from the March change itself must lead
    // on to 25 October, or a caller stepping from change to change would stay where it is.
    next = berlin->nextDaylightSavingTimeTransitionAfterDate(*next);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->description(), utc(2026, 10, 25, 1).description());
    // Zones without a coming change, such as UTC and Tokyo, answer with nothing, so callers have
    // to test the result before using it.
    EXPECT_FALSE(NSTimeZone::UTC()->nextDaylightSavingTimeTransitionAfterDate(utc(2026, 1, 1)));
    EXPECT_FALSE(NSTimeZone::timeZoneWithName("Asia/Tokyo")
                     ->nextDaylightSavingTimeTransitionAfterDate(utc(2026, 1, 1)));
}

struct NameCase {
    const char* zone;
    NSTimeZoneNameStyle style;
    const char* locale;
    const char* name;
};

TEST_F(NSTimeZoneTest, LocalizedNames) {
    // The same zone appears with different styles and locales, so a name that ignored either one
    // would fail: Berlin's standard name is expected in English and in German, and the short
    // German form is MEZ.
    const NameCase cases[] = {
        {"Europe/Berlin", NSTimeZoneNameStyleStandard, "en_US", "Central European Standard Time"},
        {"Europe/Berlin", NSTimeZoneNameStyleDaylightSaving, "en_US", "Central European Summer Time"},
        {"Europe/Berlin", NSTimeZoneNameStyleStandard, "de_DE", "Mitteleuropäische Normalzeit"},
        {"Europe/Berlin", NSTimeZoneNameStyleShortStandard, "de_DE", "MEZ"},
        {"America/New_York", NSTimeZoneNameStyleShortGeneric, "en_US", "ET"},
        {"America/New_York", NSTimeZoneNameStyleGeneric, "en_US", "Eastern Time"},
        {"Asia/Tokyo", NSTimeZoneNameStyleStandard, "ja_JP", "日本標準時"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.locale);
        EXPECT_EQ(NSTimeZone::timeZoneWithName(c.zone)->localizedNameLocale(
                      c.style, NSLocale::localeWithLocaleIdentifier(c.locale)),
                  c.name);
    }
    // Without a locale, the current one; the CoreFoundation form gives the same.
    useDevice("de_DE", "Europe/Berlin");
    // Both sides name the same zone, one taking the locale from the device and the other naming
    // de_DE outright, so the two agree only if the current locale is the one set above.
    EXPECT_EQ(CFTimeZoneCopyLocalizedName(CFTimeZoneCopySystem(), kCFTimeZoneNameStyleShortGeneric,
                                          CFLocaleCopyCurrent()),
              NSTimeZone::systemTimeZone()->localizedNameLocale(NSTimeZoneNameStyleShortGeneric,
                                                                NSLocale::localeWithLocaleIdentifier("de_DE")));
    EXPECT_EQ(NSTimeZone::systemTimeZone()->localizedNameLocale(NSTimeZoneNameStyleShortStandard,
                                                                 nullptr),
              "MEZ");
}

TEST_F(NSTimeZoneTest, SystemAndDefaultZonesComeFromTheDevice) {
    useDevice("en_US", "America/New_York");
    // With no default set, the default zone is the system zone.
    EXPECT_EQ(NSTimeZone::systemTimeZone()->name(), "America/New_York");
    EXPECT_EQ(NSTimeZone::defaultTimeZone()->name(), "America/New_York");
    // The next query must already see the new name, so the zone found above may not be kept as the
    // answer.
    Device::current().setTimeZoneName("Asia/Tokyo");
    EXPECT_EQ(NSTimeZone::systemTimeZone()->name(), "Asia/Tokyo");
    // A device naming a zone that does not exist runs on GMT.
    Device::current().setTimeZoneName("Nowhere/Special");
    EXPECT_EQ(NSTimeZone::systemTimeZone()->name(), "GMT");

    // A default that has been set overrides only defaultTimeZone; the system zone goes on
    // answering from the device, here still GMT.
    NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName("Europe/Berlin"));
    EXPECT_EQ(NSTimeZone::defaultTimeZone()->name(), "Europe/Berlin");
    EXPECT_EQ(NSTimeZone::systemTimeZone()->name(), "GMT");
    // Null takes the override away, and the default follows the system zone again. It also keeps
    // Berlin from remaining the default for tests that run later in this process.
    NSTimeZone::setDefaultTimeZone(nullptr);
    EXPECT_EQ(NSTimeZone::defaultTimeZone()->name(), "GMT");
}

TEST_F(NSTimeZoneTest, KnownNamesAllOpen) {
    const auto names = NSTimeZone::knownTimeZoneNames();
    ASSERT_FALSE(names.empty());
    EXPECT_NE(std::find(names.begin(), names.end(), "Europe/Berlin"), names.end());
    // The list and the lookup have to agree: a name offered here must also open.
    for (const auto& n : names) EXPECT_TRUE(NSTimeZone::timeZoneWithName(n)) << n;
}

class NSLocaleTest : public DeviceTest {};

TEST_F(NSLocaleTest, CurrentLocaleAndLanguagesComeFromTheDevice) {
    useDevice("de_DE", "Europe/Berlin");
    Device::current().setPreferredLanguages({"de", "en"});
    EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier(), "de_DE");
    EXPECT_EQ(NSLocale::preferredLanguages(), (std::vector<std::string>{"de", "en"}));
    // The identifier changes alone, and currentLocale follows on the next call.
    Device::current().setLocaleIdentifier("ja_JP");
    EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier(), "ja_JP");
}

// The parts expected from one identifier. An identifier without a country has an empty country,
// not a missing one, and the last field is the name as the en_US locale gives it.
struct LocaleCase {
    const char* identifier;
    const char* language;
    const char* country;
    const char* decimal;
    const char* nameInEnglish;
};

TEST_F(NSLocaleTest, PartsOfIdentifiers) {
    // de-DE keeps its hyphen when the identifier is read back, yet still splits into de and DE. A
    // bare sv has no country, so its English name carries no parentheses.
    const LocaleCase cases[] = {
        {"en_US", "en", "US", ".", "English (United States)"},
        {"de-DE", "de", "DE", ",", "German (Germany)"},
        {"sv", "sv", "", ",", "Swedish"},
        {"ja_JP", "ja", "JP", ".", "Japanese (Japan)"},
    };
    auto english = NSLocale::localeWithLocaleIdentifier("en_US");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        auto loc = NSLocale::localeWithLocaleIdentifier(c.identifier);
        EXPECT_EQ(loc->localeIdentifier(), c.identifier);
        EXPECT_EQ(loc->languageCode(), c.language);
        EXPECT_EQ(loc->countryCode(), c.country);
        EXPECT_EQ(loc->decimalSeparator(), c.decimal);
        EXPECT_EQ(english->localizedStringForLocaleIdentifier(c.identifier), c.nameInEnglish);
    }
    // A locale names languages in its own language, so German asked about de answers Deutsch.
    EXPECT_EQ(NSLocale::localeWithLocaleIdentifier("de_DE")->localizedStringForLanguageCode("de"),
              "Deutsch");
    // Only this call turns the hyphen into an underscore; the table above shows that a locale made
    // from de-DE keeps it.
    EXPECT_EQ(NSLocale::canonicalLocaleIdentifierFromString("en-US"), "en_US");
}

} // namespace
