// The writer's own content lines are, byte for byte, what libical writes for the same property:
// TEXT values escaped alike, and every line folded where libical folds it, also at multi-byte
// characters and in octets that are no UTF-8.
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <string>
#include "EventKitTestFixture.h"
#include "eventkit/EKICalendarInternal.h"

namespace {

// libical's text of a property, which is freed.
std::string libicalText(icalproperty* p) {
    char* text = icalproperty_as_ical_string_r(p);
    std::string out = text ? text : "";
    free(text);
    icalproperty_free(p);
    return out;
}

std::string written(const std::string& name, const std::string& value, bool escaped) {
    std::string line = name + ":";
    if (escaped) EKICal::appendEscapedText(line, value);
    else line += value.substr(0, value.find('\0'));
    std::string out;
    EKICal::appendLibicalLine(out, line);
    return out;
}

std::string times(const std::string& piece, size_t n) {
    std::string out;
    for (size_t k = 0; k < n; ++k) out += piece;
    return out;
}

} // namespace

TEST(ICalendarLineWritingTest, TextAndAddressLinesAreWrittenAsLibicalWritesThem) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string value;
    };
    const Case cases[] = {
        {"a short text", "Project meeting 12"},
        {"an empty text", ""},
        {"backslash, semicolon, comma", "a\\b;c,d\\;"},
        {"newline, carriage return, tab", "one\ntwo\r\nthree\tfour"},
        {"backspace and form feed", "a\bb\fc"},
        {"a NUL ends the text", "before\0after"s},
        {"quotes and colons", "say \"hi\": now"},
        {"64 octets: one line with the name", times("x", 64)},
        {"65 octets", times("x", 65)},
        {"66 octets", times("x", 66)},
        {"67 octets", times("x", 67)},
        {"long without a blank", times("abcdefghij", 30)},
        {"long with blanks", times("word ", 60)},
        {"long with semicolons escaped", times("a;b,", 50)},
        {"an escape at the fold", times("x", 63) + "\\\\\\\\"},
        {"two-octet characters", times("é", 90)},
        {"three-octet characters", times("日本", 50)},
        {"four-octet characters", times("😀", 40)},
        {"characters across the fold", "ab" + times("😀", 17) + "é日" + times("z", 20)},
        {"a newline at the fold", times("y", 64) + "\n" + times("y", 70)},
        {"octets that are no UTF-8", times("\x80\xbf", 60)},
        {"a lead octet without its rest", times("x", 60) + "\xe6" + times("\x80", 40)},
    };
    const struct Property {
        const char* name;
        icalproperty* (*make)(const char*);
        bool escaped;
    } properties[] = {
        {"SUMMARY", icalproperty_new_summary, true},
        {"DESCRIPTION", icalproperty_new_description, true},
        {"UID", icalproperty_new_uid, true},
        {"URL", icalproperty_new_url, false},
    };
    for (const auto& p : properties)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(p.name) + ": " + c.what);
            EXPECT_EQ(written(p.name, c.value, p.escaped), libicalText(p.make(c.value.c_str())));
        }
}

// Lines of a name and parameters (a time in a zone) fold as libical folds them too: after the
// last semicolon or colon that fits.
TEST(ICalendarLineWritingTest, LongNamesAndParametersFoldAsLibicalFoldsThem) {
    for (size_t zoneLength : {10, 40, 55, 56, 57, 58, 59, 60, 80}) {
        SCOPED_TRACE(zoneLength);
        std::string zone = "Zone/";
        while (zone.size() < zoneLength) zone += "abcdefgh_";
        zone.resize(zoneLength);
        icaltimetype t = icaltime_null_time();
        t.year = 2026, t.month = 3, t.day = 29, t.hour = 2, t.minute = 30;
        icalproperty* p = icalproperty_new_dtstart(t);
        icalproperty_add_parameter(p, icalparameter_new_tzid(zone.c_str()));
        std::string out;
        EKICal::appendLibicalLine(out, "DTSTART;TZID=" + zone + ":20260329T023000");
        EXPECT_EQ(out, libicalText(p));
    }
}

namespace {

class ICalendarSharedAlarmsTest : public EventKitTest {};

// The alarm components of an item of the text, by the item's SUMMARY line.
std::string alarmsOf(const std::string& text, const std::string& summary) {
    const size_t item = text.find("\r\nSUMMARY:" + summary + "\r\n");
    if (item == std::string::npos) return "(no item " + summary + ")";
    const size_t end = text.find("END:VEVENT", item);
    std::string out;
    for (size_t at = text.find("BEGIN:VALARM", item); at < end; at = text.find("BEGIN:VALARM", at + 1))
        out += text.substr(at, text.find("END:VALARM", at) + 10 - at) + "\n";
    return out;
}

} // namespace

// Events whose alarms are alike share them as read from the store; each event's alarms are
// still written for that event: its own title where the alarm shows one, and a trigger before
// the end as read only while the event lasts as long as it did.
TEST_F(ICalendarSharedAlarmsTest, AlikeAlarmsOfEventsAreWrittenForEachEvent) {
    auto event = [](const std::string& uid, const std::string& title, int day) {
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "BEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:20260101T000000Z\r\n"
                      "DTSTART;TZID=Europe/Berlin:202603%02dT090000\r\nDTEND;TZID=Europe/Berlin:202603%02dT100000\r\n"
                      "SUMMARY:%s\r\n"
                      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"
                      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Ends soon\r\nTRIGGER;RELATED=END:-PT5M\r\nEND:VALARM\r\n"
                      "END:VEVENT\r\n",
                      uid.c_str(), day, day, title.c_str());
        return std::string(buf);
    };
    const std::string file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + event("a@test", "Alpha", 2) +
                             event("b@test", "Beta", 3) + event("c@test", "Gamma", 4) + "END:VCALENDAR\r\n";
    auto store = EKEventStore::make();
    EKICalendarImportOptions options;
    options.calendarName = "Work";
    ASSERT_TRUE(EKICalendarImportText(store, file, "work.ics", options, nullptr));
    // Gamma lasts an hour longer now: its end-related alarm is written from its start.
    auto found = fetch(store, at(2026, 3, 4), at(2026, 3, 5));
    ASSERT_EQ(found.size(), 1u);
    found[0]->endDate = found[0]->endDate.dateByAddingTimeInterval(3600);
    ASSERT_TRUE(store->saveEventSpanError(found[0], EKSpanThisEvent));

    std::string text;
    ASSERT_TRUE(EKICalendarExportCalendar(store, "Work", &text));
    const std::string endsAsRead =
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=END:-PT5M\r\nDESCRIPTION:Ends soon\r\nEND:VALARM\n";
    auto titled = [](const std::string& title) {
        return "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nDESCRIPTION:" + title + "\r\nEND:VALARM\n";
    };
    EXPECT_EQ(alarmsOf(text, "Alpha"), titled("Alpha") + endsAsRead);
    EXPECT_EQ(alarmsOf(text, "Beta"), titled("Beta") + endsAsRead);
    EXPECT_EQ(alarmsOf(text, "Gamma"),
              titled("Gamma") + "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:PT55M\r\nDESCRIPTION:Ends soon\r\nEND:VALARM\n");
}

// An export holds the store's changes not yet committed as the commit writes them: a retitled
// event in place of its stored row, a removed one left out, a new one, and a changed occurrence
// joined to its series; the events keep their alarms, shared as read or copied from a change.
TEST_F(ICalendarSharedAlarmsTest, ChangesNotCommittedAreExportedAsCommitted) {
    auto event = [](const std::string& uid, const std::string& title, int day, const std::string& more) {
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "BEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:20260101T000000Z\r\n"
                      "DTSTART;TZID=Europe/Berlin:202603%02dT090000\r\nDTEND;TZID=Europe/Berlin:202603%02dT100000\r\n"
                      "SUMMARY:%s\r\n%s"
                      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"
                      "END:VEVENT\r\n",
                      uid.c_str(), day, day, title.c_str(), more.c_str());
        return std::string(buf);
    };
    const std::string file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" +
                             event("a@test", "Alpha", 2, "") + event("s@test", "Series", 3, "RRULE:FREQ=WEEKLY;COUNT=4\r\n") +
                             event("b@test", "Beta", 4, "") + event("c@test", "Gamma", 5, "") + "END:VCALENDAR\r\n";
    auto store = EKEventStore::make();
    EKICalendarImportOptions options;
    options.calendarName = "Work";
    ASSERT_TRUE(EKICalendarImportText(store, file, "work.ics", options, nullptr));
    auto on = [&](int day) {
        auto found = fetch(store, at(2026, 3, day), at(2026, 3, day + 1));
        EXPECT_EQ(found.size(), 1u) << "one event on 2026-03-" << day;
        return found.empty() ? nullptr : found[0];
    };
    auto alpha = on(2), beta = on(4), occurrence = on(10);
    ASSERT_TRUE(alpha && beta && occurrence);
    alpha->title = "Alpha renamed";
    ASSERT_TRUE(store->saveEventSpanCommitError(alpha, EKSpanThisEvent, false));
    ASSERT_TRUE(store->removeEventSpanCommitError(beta, EKSpanThisEvent, false));
    occurrence->title = "Series moved";
    occurrence->startDate = occurrence->startDate.dateByAddingTimeInterval(3600);
    occurrence->endDate = occurrence->endDate.dateByAddingTimeInterval(3600);
    ASSERT_TRUE(store->saveEventSpanCommitError(occurrence, EKSpanThisEvent, false));
    auto added = EKEvent::eventWithEventStore(store);
    added->calendar = alpha->calendar;
    added->title = "Delta";
    added->startDate = at(2026, 3, 6, 9);
    added->endDate = at(2026, 3, 6, 10);
    added->addAlarm(EKAlarm::alarmWithRelativeOffset(-600));
    ASSERT_TRUE(store->saveEventSpanCommitError(added, EKSpanThisEvent, false));

    std::string pending, committed;
    ASSERT_TRUE(EKICalendarExportCalendar(store, "Work", &pending));
    ASSERT_TRUE(store->commit());
    ASSERT_TRUE(EKICalendarExportCalendar(EKEventStore::make(), "Work", &committed));
    EXPECT_EQ(pending, committed);
    for (const char* title : {"Alpha renamed", "Gamma", "Delta", "Series moved"})
        EXPECT_NE(alarmsOf(pending, title).find("TRIGGER:-PT10M"), std::string::npos) << title;
    EXPECT_EQ(pending.find("SUMMARY:Beta"), std::string::npos);
    EXPECT_EQ(pending.find("SUMMARY:Alpha\r\n"), std::string::npos);
    EXPECT_NE(pending.find("RECURRENCE-ID;TZID=Europe/Berlin:20260310T090000"), std::string::npos);
}
