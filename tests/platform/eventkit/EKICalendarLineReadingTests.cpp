// The reader's quick reading of plain content lines gives what libical's own reading of each
// line gives, for the lines it takes; the others it leaves to libical.
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "eventkit/EKInternal.h"

namespace {

// The name ends at the first semicolon or colon, so "DTSTART;TZID=Europe/Berlin:20260105T090000"
// gives "DTSTART". With neither in the line, find_first_of returns npos and the whole line comes
// back in upper case.
std::string upperName(const std::string& line) {
    std::string name = line.substr(0, line.find_first_of(";:"));
    // The cast keeps octets above 127 from reaching toupper as negative numbers, for which its
    // behaviour is undefined.
    for (auto& c : name) c = (char)std::toupper((unsigned char)c);
    return name;
}

// A property as text with its value's kind; freed.
std::string shown(icalproperty* p) {
    // The _r form hands over memory that the caller must free. The value fetched next still
    // belongs to the property, so everything is read from it before the property is freed at the
    // end.
    char* text = icalproperty_as_ical_string_r(p);
    const icalvalue* v = icalproperty_get_value(p);
    // The kind goes into the result because two properties can print the same text while holding
    // values of different types, and comparing text alone would pass them.
    std::string out = std::string(text) + " kind " + std::to_string((int)icalvalue_isa(v));
    if (icalvalue_isa(v) == ICAL_DATETIME_VALUE || icalvalue_isa(v) == ICAL_DATE_VALUE) {
        const struct icaltimetype t = icalvalue_get_datetime(v);
        // The zone is told apart by pointer: libical's one UTC zone object, some other zone, or
        // none. "DTSTAMP:20260301T101500Z" thus ends in " in UTC time", and a time with no zone
        // set ends in " floating time".
        out += t.zone == icaltimezone_get_utc_timezone() ? " in UTC" : t.zone ? " in a zone" : " floating";
        out += t.is_date ? " date" : " time";
    }
    free(text);
    icalproperty_free(p);
    return out;
}

// What libical's reading of the line alone gives: its text, or "" when it reads nothing.
std::string libicalReading(const std::string& line) {
    // icalerrno keeps its value until cleared, so an error left by an earlier line would make this
    // one look bad. It is cleared again after the check, so that this line's error does not reach
    // later calls.
    icalerror_clear_errno();
    icalproperty* p = icalproperty_new_from_string(line.c_str());
    // A property returned together with an error counts as nothing read, but it still exists and
    // has to be freed.
    const bool bad = !p || icalerrno != ICAL_NO_ERROR;
    icalerror_clear_errno();
    if (bad) {
        if (p) icalproperty_free(p);
        // The empty string can't equal a quick reading, since shown() puts " kind " into every
        // result. A line that the quick reading takes and libical rejects therefore fails the
        // comparison.
        return "";
    }
    return shown(p);
}

// The quick reading's text, "(left)" when it leaves the line to libical.
std::string quickReading(const std::string& line) {
    // The name is passed in upper case beside the line as written, so a lower-case name reaches
    // the quick reading in both forms. A property it returns is owned here, and shown() frees it.
    icalproperty* p = EKQuickICalendarProperty(upperName(line), line);
    return p ? shown(p) : "(left)";
}

} // namespace

TEST(ICalendarLineReading, PlainLinesReadAsLibicalReadsThem) {
    struct Case {
        const char* line;
        bool quick; // taken by the quick reading
    };
    // Backslashes are doubled for C++, so "\\n" in a row is the two characters of an iCalendar
    // escape and not a line break. Some rows differ in one detail to mark the border: the quoted
    // Eastern Time zone is taken with a local time but left once the time ends in Z.
    const Case cases[] = {
        {"SUMMARY:Project meeting", true},
        {"SUMMARY:  blanks around  ", true},
        {"SUMMARY:a,b;c", true},
        {"DESCRIPTION:Agenda:\\n1. Minutes\\, notes\\; more \\\\ \\N end", true},
        {"LOCATION:Room 5\\, second floor", true},
        {"UID:040000008200E00074C5B7101A82E008@example.com", true},
        {"STATUS:CONFIRMED", true},
        {"STATUS:TENTATIVE", true},
        {"STATUS:CANCELLED", true},
        {"STATUS:NEEDS-ACTION", true},
        {"STATUS:COMPLETED", true},
        {"STATUS:IN-PROCESS", true},
        {"STATUS:confirmed", true},
        {"STATUS:BOGUS", true},
        {"TRANSP:OPAQUE", true},
        {"TRANSP:TRANSPARENT", true},
        {"TRANSP:transparent", true},
        {"DTSTAMP:20260301T101500Z", true},
        {"CREATED:20241115T083000Z", true},
        {"LAST-MODIFIED:20260212T164500", true},
        {"DTSTART:20260105T230000", true},
        {"DTEND:20260106T003000Z", true},
        {"DUE:20260105T170000Z", true},
        {"COMPLETED:20260105T170000Z", true},
        {"DTSTART:29991231T235959Z", true},
        {"DTSTART:20261399T996199", true}, // figures out of range, as libical takes them
        {"DTSTART;TZID=Europe/Berlin:20260105T090000", true},
        {"DTEND;TZID=W. Europe Standard Time:20260105T100000", true},
        {"DUE;TZID=/mozilla.org/20050126_1/America/New_York:20260105T100000", true},
        {"DTSTART;TZID=\"(UTC+01:00) Amsterdam, Berlin\":20260105T090000", true},
        {"DTEND;TZID=\"(GMT-05:00) Eastern Time (US & Canada)\":20260105T100000Z", false},
        {"DTEND;TZID=\"(GMT-05:00) Eastern Time (US & Canada)\":20260105T100000", true},
        {"TRIGGER:-PT15M", true},
        {"TRIGGER;RELATED=START:-PT15M", true},
        {"TRIGGER;RELATED=END:-PT5M", true},
        {"TRIGGER:+PT2H", true},
        {"TRIGGER:-P0DT0H15M0S", true},
        {"TRIGGER:  -P1W ", true},
        {"TRIGGER:PT90M", true},
        {"TRIGGER:-P2D", true},
        {"TRIGGER:P1DT12H", true},
        {"TRIGGER:-PT1H30M15S", true},
        {"TRIGGER:PT0S", true},
        {"TRIGGER:-PT15S", true},
        {"TRIGGER:P0D", true},
        {"TRIGGER:-PT123456M", true},
        // Durations of other forms: libical's reading of the value decides, as it does for
        // the whole line.
        {"TRIGGER:P", true},
        {"TRIGGER:-PT", true},
        {"TRIGGER:P1DT", true},
        {"TRIGGER:PT5M1H", true},
        {"TRIGGER:P1W2D", true},
        {"TRIGGER:PT15", true},
        {"TRIGGER:PT1234567890M", true},
        {"TRIGGER:PT1H1H", false},
        {"TRIGGER:P-15M", false},
        // Left to libical: other parameters, quoted zones with carets or unclosed, listed
        // zones, dates, other forms and properties.
        {"DTSTART;TZID=\"Office ^'Paris^'\":20260105T090000", false},
        {"DTSTART;TZID=\"Office:20260105T090000", false},
        {"DTSTART;TZID=\"\":20260105T090000", false},
        {"DTSTART;TZID=\"Berlin\";VALUE=DATE-TIME:20260105T090000", false},
        {"DTSTART;TZID=Europe/Berlin,Europe/Paris:20260105T090000", false},
        {"DTSTART;TZID=Europe/Berlin;VALUE=DATE-TIME:20260105T090000", false},
        {"DTSTART;VALUE=DATE-TIME;TZID=Europe/Berlin:20260105T090000", false},
        {"DTSTART;TZID=:20260105T090000", false},
        {"DTSTART;TZID=Europe/Berlin:20260105T090000Z", false},
        {"DTSTART;TZID=Europe/Berlin:20260105", false},
        {"SUMMARY;TZID=Europe/Berlin:text", false},
        {"DTSTART;tzid=Europe/Berlin:20260105T090000", false},
        {"DTSTART:20260105", false},
        {"DTSTART:00000000T000000", false},
        {"DTSTART:2026-01-05T09:00:00Z", false},
        {"CREATED:garbage", false},
        {"SUMMARY;LANGUAGE=de:Besprechung", false},
        {"RRULE:FREQ=WEEKLY;COUNT=3", false},
        {"DURATION:PT1H", false},
        {"TRIGGER;VALUE=DATE-TIME:20260105T090000Z", false},
        {"TRIGGER:20260105T090000Z", false},
        {"TRIGGER;RELATED=end:-PT5M", false},
        {"TRIGGER;RELATED=END;X-A=1:-PT5M", false},
        {"TRIGGER;X-A=1:-PT5M", false},
        {"TRIGGER:", false},
        {"TRIGGER:-P1X", false},
        {"SUMMARY:", false},
        {"SUMMARY: \t", false},
        {"X-SUMMARY:text", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string quick = quickReading(c.line);
        // Whether a line is taken is checked apart from what it reads as. Otherwise a quick
        // reading that began leaving lines to libical would go unnoticed, as a left line is not
        // compared below.
        EXPECT_EQ(quick != "(left)", c.quick) << quick;
        if (quick != "(left)") {
            EXPECT_EQ(quick, libicalReading(c.line));
        }
    }
}

// Every line of the calendar fixtures and of the reader's fuzz regressions (unfolded) that
// the quick reading takes reads as libical reads it.
TEST(ICalendarLineReading, EveryLineOfTheFixturesTheQuickReadingTakes) {
    namespace fs = std::filesystem;
    size_t taken = 0;
    for (const fs::path& dir : {fs::path(QB_FIXTURES_DIR) / "ics",
                               fs::path(QB_SOURCE_DIR) / "tests/fuzz/regressions/icalendar"}) {
        // A missing directory makes the iterator throw, which fails the test. Subdirectories are
        // not descended into.
        for (const auto& entry : fs::directory_iterator(dir)) {
            // Binary mode keeps the line ends as stored; the carriage return is removed by hand
            // below.
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream whole;
            whole << in.rdbuf();
            std::vector<std::string> lines;
            std::istringstream text(whole.str());
            for (std::string l; std::getline(text, l);) {
                // This has to come before the joining, or a carriage return would stay in the
                // middle of an unfolded line.
                if (!l.empty() && l.back() == '\r') l.pop_back();
                // Only the one folding blank is dropped, and further blanks are content:
                // "SUMMARY:Pro" followed by " ject" joins to "SUMMARY:Project". A continuation
                // with no line before it is kept as a line of its own.
                if (!l.empty() && (l[0] == ' ' || l[0] == '\t') && !lines.empty()) lines.back() += l.substr(1);
                else if (!l.empty()) lines.push_back(l);
            }
            // Reading starts once the whole file is unfolded, because a later continuation can
            // still lengthen the last line.
            for (const auto& l : lines) {
                const std::string quick = quickReading(l);
                if (quick == "(left)") continue;
                ++taken;
                EXPECT_EQ(quick, libicalReading(l)) << entry.path().filename() << ": " << l;
            }
        }
    }
    // Without this the test would pass with nothing compared if the directories held no files or
    // the quick reading left every line.
    EXPECT_GT(taken, 0u);
}
