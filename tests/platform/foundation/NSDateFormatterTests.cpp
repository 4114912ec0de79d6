// Date formatters: patterns and styles in several locales, both directions, and the texts
// that must not parse.
#include <gtest/gtest.h>
#include "DateTestSupport.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"

namespace {

// Checks a date formatter against fixed moments built with utc(), so that the expected texts can
// be worked out by hand. The fixture's formatter() sets the locale and the zone, and a test then
// adds a pattern or styles and runs text in both directions. Most cases sit in tables. The later
// tests change one formatter step by step, so the order of the setter calls is part of what they
// check.
class NSDateFormatterTest : public DeviceTest {
protected:
    Ref<NSDateFormatter> formatter(const std::string& locale, const std::string& zone) {
        auto f = std::make_shared<NSDateFormatter>();
        f->setLocale(NSLocale::localeWithLocaleIdentifier(locale));
        f->setTimeZone(NSTimeZone::timeZoneWithName(zone));
        return f;
    }
};

// One round trip: at is formatted to text, then text is read back as parsed. The two dates differ
// wherever the pattern drops fields. "yyyy/MMM/dd" loses the time, so it reads back as midnight in
// the row's zone.
struct PatternCase {
    const char* locale;
    const char* zone;
    const char* pattern;
    NSDate at;
    const char* text;
    NSDate parsed; // what the text reads back as
};

TEST_F(NSDateFormatterTest, PatternsFormatAndParseBothWays) {
    // 09:05:07 in Berlin, 03:05:07 in New York and 17:05:07 in Tokyo, which gives the hours in the
    // rows below.
    const NSDate morning = utc(2026, 12, 18, 8, 5, 7);
    // Midnight on 18 December in Berlin. Winter time there is UTC+1, so this is 23:00 UTC on the
    // 17th.
    const NSDate berlinMidnight = utc(2026, 12, 17, 23);
    // A pattern without a day reads as the first of the month: 2026-12 is 1 December 00:00 in
    // Berlin, which is 30 November 23:00 UTC. The quoted T stands for itself. Month names follow
    // the locale, so the same MMM gives Dec, 12月 or Dez.
    const PatternCase cases[] = {
        {"en_US", "Europe/Berlin", "yyyy/MMM/dd", morning, "2026/Dec/18", berlinMidnight},
        {"ja_JP", "Europe/Berlin", "yyyy/MMM/dd", morning, "2026/12月/18", berlinMidnight},
        {"de_DE", "Europe/Berlin", "yyyy/MMM/dd", morning, "2026/Dez./18", berlinMidnight},
        {"en_US", "Europe/Berlin", "yyyy-MM-dd HH:mm", morning, "2026-12-18 09:05",
         utc(2026, 12, 18, 8, 5)},
        {"ja_JP", "America/New_York", "yyyy-MM-dd HH:mm", morning, "2026-12-18 03:05",
         utc(2026, 12, 18, 8, 5)},
        {"en_US", "UTC", "yyyyMMdd'T'HHmmss", morning, "20261218T080507", morning},
        {"ja_JP", "UTC", "yyyyMMdd'T'HHmmss", morning, "20261218T080507", morning},
        {"en_US", "America/New_York", "EEEE, MMMM d, yyyy h:mm a", morning,
         "Friday, December 18, 2026 3:05 AM", utc(2026, 12, 18, 8, 5)},
        {"ja_JP", "Asia/Tokyo", "yyyy年M月d日(EEE) H:mm", morning, "2026年12月18日(金) 17:05",
         utc(2026, 12, 18, 8, 5)},
        {"en_US", "Europe/Berlin", "yyyy-MM", morning, "2026-12", utc(2026, 11, 30, 23)},
        // Summer time shows in the zone's offset.
        {"en_US", "Europe/Berlin", "yyyy-MM-dd HH:mm ZZZZZ", utc(2026, 7, 1, 10),
         "2026-07-01 12:00 +02:00", utc(2026, 7, 1, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.pattern);
        auto f = formatter(c.locale, c.zone);
        f->setDateFormat(c.pattern);
        EXPECT_EQ(f->dateFormat(), c.pattern);
        EXPECT_EQ(f->stringFromDate(c.at), c.text);
        auto back = f->dateFromString(c.text);
        // Stops the test here on an unreadable text, because back is dereferenced next.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->description(), c.parsed.description());
    }
}

struct StyleCase {
    const char* locale;
    NSDateFormatterStyle date, time;
    const char* text;
};

TEST_F(NSDateFormatterTest, DateAndTimeStyles) {
    const StyleCase cases[] = {
        {"en_US", NSDateFormatterShortStyle, NSDateFormatterNoStyle, "12/18/26"},
        {"en_US", NSDateFormatterMediumStyle, NSDateFormatterNoStyle, "Dec 18, 2026"},
        {"en_US", NSDateFormatterLongStyle, NSDateFormatterNoStyle, "December 18, 2026"},
        {"en_US", NSDateFormatterFullStyle, NSDateFormatterNoStyle, "Friday, December 18, 2026"},
        // Times use a plain space before AM/PM.
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterShortStyle, "9:05 AM"},
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterMediumStyle, "9:05:07 AM"},
        {"en_US", NSDateFormatterShortStyle, NSDateFormatterShortStyle, "12/18/26, 9:05 AM"},
        {"ja_JP", NSDateFormatterShortStyle, NSDateFormatterNoStyle, "2026/12/18"},
        {"ja_JP", NSDateFormatterLongStyle, NSDateFormatterNoStyle, "2026年12月18日"},
        {"ja_JP", NSDateFormatterFullStyle, NSDateFormatterNoStyle, "2026年12月18日金曜日"},
        {"ja_JP", NSDateFormatterNoStyle, NSDateFormatterShortStyle, "9:05"},
        {"de_DE", NSDateFormatterMediumStyle, NSDateFormatterShortStyle, "18.12.2026, 09:05"},
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterNoStyle, ""},
    };
    const NSDate at = utc(2026, 12, 18, 8, 5, 7); // 09:05:07 in Berlin
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.date) + "/" + std::to_string(c.time));
        auto f = formatter(c.locale, "Europe/Berlin");
        f->setDateStyle(c.date);
        f->setTimeStyle(c.time);
        EXPECT_EQ(f->stringFromDate(at), c.text);
        // With both styles off the text is empty and holds nothing to read, so that row checks
        // formatting only.
        if (*c.text) {
            // A text such as "9:05 AM" has lost its day, so the date read back cannot equal at.
            // Formatting it once more gives something that can be compared.
            auto back = f->dateFromString(c.text);
            ASSERT_TRUE(back);
            // What the style shows comes back; what it leaves out does not.
            EXPECT_EQ(f->stringFromDate(*back), c.text);
        }
    }
}

TEST_F(NSDateFormatterTest, TextsThatDoNotMatchGiveNoDate) {
    auto f = formatter("en_US", "Europe/Berlin");
    f->setDateFormat("yyyy-MM-dd");
    // A strict formatter needs more than the right shape: 2026-02-30 and month 13 name no real
    // day, and a good date followed by more text fails as a whole.
    for (const char* text : {"2026-02-30", "2026-13-01", "2026-12-18 trailing", "", "not a date",
                             "2026/12/18", "18-12-2026x"})
        EXPECT_FALSE(f->dateFromString(text)) << '"' << text << '"';
    // 2028 is a leap year, so the strict formatter accepts this day.
    EXPECT_TRUE(f->dateFromString("2028-02-29"));
    // Lenient formatters let days run over.
    f->setLenient(true);
    auto rolled = f->dateFromString("2026-02-30");
    ASSERT_TRUE(rolled);
    // February 2026 has 28 days, so day 30 runs two days over. Midnight in Berlin is 23:00 UTC on
    // the day before.
    EXPECT_EQ(rolled->description(), utc(2026, 3, 1, 23).description()); // 2 March
}

TEST_F(NSDateFormatterTest, MissingFieldsDefaultToTheYear2000) {
    auto f = formatter("en_US", "Europe/Berlin");
    f->setDateFormat("HH:mm");
    auto t = f->dateFromString("10:30");
    ASSERT_TRUE(t);
    // Only the hour and minute come from the text, the day falls back to 1 January. 10:30 in
    // Berlin's winter time is 9:30 UTC.
    EXPECT_EQ(t->description(), utc(2000, 1, 1, 9, 30).description());
}

TEST_F(NSDateFormatterTest, TwoDigitYearsCenterOnThePlatformClock) {
    // The century of a two-digit year depends on the current year, so the clock is pinned to keep
    // the result the same whenever the test runs. Seen from 2026, 30 becomes 2030, four years
    // ahead, but 60 becomes 1960, because 2060 would be 34 years ahead.
    PlatformClock::pin(utc(2026, 6, 1));
    auto f = formatter("en_US", "UTC");
    f->setDateFormat("yy-MM-dd");
    EXPECT_EQ(f->dateFromString("30-01-01")->description(), utc(2030, 1, 1).description());
    EXPECT_EQ(f->dateFromString("60-01-01")->description(), utc(1960, 1, 1).description());
}

TEST_F(NSDateFormatterTest, TheLastOfFormatAndStyleWins) {
    auto f = formatter("en_US", "Europe/Berlin");
    const NSDate at = utc(2026, 12, 18, 8, 5, 7);
    f->setDateStyle(NSDateFormatterFullStyle);
    f->setDateFormat("yyyy-MM");
    EXPECT_EQ(f->stringFromDate(at), "2026-12");
    // A style set after a format replaces it. No time style was ever set, so the text shows the
    // date alone.
    f->setDateStyle(NSDateFormatterMediumStyle);
    EXPECT_EQ(f->stringFromDate(at), "Dec 18, 2026");
    // A style's pattern follows a new locale; a format set by hand stays as it is.
    f->setLocale(NSLocale::localeWithLocaleIdentifier("de_DE"));
    EXPECT_EQ(f->stringFromDate(at), "18.12.2026");
    f->setDateFormat("d MMM");
    f->setLocale(NSLocale::localeWithLocaleIdentifier("en_US"));
    EXPECT_EQ(f->dateFormat(), "d MMM");
    // The pattern is kept, but the names it prints still follow the locale, hence the English Dec.
    EXPECT_EQ(f->stringFromDate(at), "18 Dec");
}

TEST_F(NSDateFormatterTest, NewFormattersAndTheClassHelperUseTheDevice) {
    // f below is given no locale or zone, so what it reports has to come from the device set here.
    useDevice("ja_JP", "Asia/Tokyo");
    const NSDate at = utc(2026, 12, 18, 20, 5); // 05:05 on the 19th in Tokyo
    EXPECT_EQ(NSDateFormatter::localizedStringFromDateDateStyleTimeStyle(
                  at, NSDateFormatterShortStyle, NSDateFormatterShortStyle),
              "2026/12/19 5:05");
    NSDateFormatter f;
    EXPECT_EQ(f.locale()->localeIdentifier(), "ja_JP");
    EXPECT_EQ(f.timeZone()->name(), "Asia/Tokyo");
    EXPECT_EQ(f.stringFromDate(at), ""); // no format, no styles
    EXPECT_FALSE(f.dateFromString("2026"));
    // A template only names the wanted fields. The locale decides their order and punctuation.
    EXPECT_EQ(NSDateFormatter::dateFormatFromTemplateOptionsLocale(
                  "yMMMd", 0, NSLocale::localeWithLocaleIdentifier("en_US")),
              "MMM d, y");
}

} // namespace
