// What an iCalendar file brings that the store has no field for: kept with the item as read,
// written back after its own lines, dropped only by an edit of what it describes; to-do
// states; the store's upgrade from the version without kept lines.
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <sys/wait.h>
#include <csignal>
#include <thread>
#include <random>
#include <chrono>
#include <fstream>
#include <sstream>
#include <atomic>
#include <functional>
#include <sqlite3.h>
#include "EventKitTestFixture.h"
#include "eventkit/EKInternal.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "foundation/UTF8Text.h"

namespace {

// The text with its folded lines joined again.
std::string unfolded(std::string text) {
    for (size_t at; (at = text.find("\r\n ")) != std::string::npos;) text.erase(at, 3);
    return text;
}

// The unfolded VEVENT and VTODO blocks of a file, in order.
std::vector<std::string> itemsOf(const std::string& text) {
    std::vector<std::string> out;
    const std::string flat = unfolded(text);
    for (size_t at = 0; (at = flat.find("\r\nBEGIN:V", at)) != std::string::npos;) {
        const std::string kind = flat.substr(at + 8, flat.find("\r\n", at + 2) - at - 8);
        if (kind != "VEVENT" && kind != "VTODO") {
            at += 2;
            continue;
        }
        const size_t end = flat.find("\r\nEND:" + kind + "\r\n", at);
        out.push_back(flat.substr(at + 2, end - at));
        at = end;
    }
    return out;
}

bool hasLine(const std::string& block, const std::string& line) {
    return ("\r\n" + block).find("\r\n" + line + "\r\n") != std::string::npos;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

std::string event(const std::string& lines, const std::string& uid = "kept@test") {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260301T100000Z\r\nDTSTART:20260310T090000Z\r\n"
           "DTEND:20260310T100000Z\r\nSUMMARY:Planning\r\n" + lines + "END:VEVENT\r\n";
}

std::string toDo(const std::string& lines) {
    return "BEGIN:VTODO\r\nUID:todo@test\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:Report\r\n" + lines + "END:VTODO\r\n";
}

std::string calendar(const std::string& items) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Suite//EN\r\n" + items + "END:VCALENDAR\r\n";
}

// A file whose head holds calendar properties before its items.
std::string withHead(const std::string& head, const std::string& items) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Suite//EN\r\nMETHOD:PUBLISH\r\nCALSCALE:GREGORIAN\r\n" +
           head + items + "END:VCALENDAR\r\n";
}

// The kept properties of the calendar of that title as the file holds them ("" none).
std::string keptInFile(const std::string& title) {
    std::string kept;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(EKEventStoreStorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT kept FROM calendars WHERE title = ?1 AND entity = 0", -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0)) kept = (const char*)sqlite3_column_text(s, 0);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return kept;
}

} // namespace

class KeptLinesTest : public EventKitTest {
protected:
    Ref<EKEventStore> store;
    int devices = 0;
    void SetUp() override {
        EventKitTest::SetUp();
        store = EKEventStore::make();
    }
    void useNewDevice() {
        Device::useFolder(folder_.path() + "/device" + std::to_string(++devices));
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
        store = EKEventStore::make();
    }
    bool importText(const std::string& text, NSError* error = nullptr) {
        EKICalendarImportOptions o;
        o.calendarName = "Work";
        return EKICalendarImportText(store, text, "work.ics", o, nullptr, error);
    }
    std::string exported() {
        std::string text;
        NSError e;
        EXPECT_TRUE(EKICalendarExportCalendar(store, "Work", &text, &e)) << e.localizedDescription;
        return text;
    }
    // Imports the text on a new device and exports it; then the export once more on another:
    // the second export equals the first.
    std::string roundTrip(const std::string& text) {
        useNewDevice();
        NSError error;
        EXPECT_TRUE(importText(text, &error)) << error.localizedDescription;
        const std::string once = exported();
        useNewDevice();
        EXPECT_TRUE(importText(once, &error)) << error.localizedDescription;
        EXPECT_EQ(exported(), once) << "export -> import -> export is not a fixed point";
        return once;
    }
    Ref<EKEvent> firstEvent() {
        auto events = fetch(store, at(2026, 3, 1), at(2026, 5, 1));
        EXPECT_FALSE(events.empty());
        return events.empty() ? nullptr : events[0];
    }
    std::vector<Ref<EKReminder>> reminders() {
        std::vector<Ref<EKReminder>> out;
        std::atomic<bool> done{false};
        store->fetchRemindersMatchingPredicateCompletion(store->predicateForRemindersInCalendars(std::nullopt),
                                                         [&](auto r) { out = std::move(r); done = true; });
        EXPECT_TRUE(runMainLoopUntil([&] { return done.load(); }, 5));
        return out;
    }
};

TEST_F(KeptLinesTest, LinesWithoutAFieldComeBackAsReadAfterTheItemsOwn) {
    const std::string attach = "ATTACH;FMTTYPE=application/octet-stream;ENCODING=BASE64;VALUE=BINARY:" + std::string(300, 'Q') + "==";
    const std::string umlauts = "X-NOTE:" + std::string(40, 'a') + [] {
        std::string s;
        for (int k = 0; k < 40; ++k) s += "\xC3\xA4"; // ä, two octets, across the fold
        return s;
    }();
    struct Case {
        const char* name;
        std::string lines;              // in the VEVENT as read
        std::vector<std::string> back;  // lines the export holds (unfolded)
    };
    const Case cases[] = {
        {"attendee with a quoted comma", "ATTENDEE;CN=\"Doe, John\";PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:john@example.org\r\n",
         {"ATTENDEE;CN=\"Doe, John\";PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:john@example.org"}},
        {"organizer", "ORGANIZER;CN=Mara Lindqvist:mailto:mara@example.org\r\n", {"ORGANIZER;CN=Mara Lindqvist:mailto:mara@example.org"}},
        {"categories, class, geo", "CATEGORIES:Work,Planning\r\nCLASS:CONFIDENTIAL\r\nGEO:59.3293;18.0686\r\n",
         {"CATEGORIES:Work,Planning", "CLASS:CONFIDENTIAL", "GEO:59.3293;18.0686"}},
        {"comment with escapes", "COMMENT:one\\, two\\; three\\nfour\r\n", {"COMMENT:one\\, two\\; three\\nfour"}},
        {"binary attachment, folded", attach.substr(0, 70) + "\r\n " + attach.substr(70) + "\r\n", {attach}},
        {"x- lines with parameters", "X-MOZILLA-GENERATION:3\r\nX-GOOGLE-CONFERENCE;X-P=\"a;b\":https://meet.example.org/x\r\n",
         {"X-MOZILLA-GENERATION:3", "X-GOOGLE-CONFERENCE;X-P=\"a;b\":https://meet.example.org/x"}},
        {"unknown subcomponent", "BEGIN:X-ROOM\r\nX-NAME:Room 1\r\nEND:X-ROOM\r\n", {"BEGIN:X-ROOM", "X-NAME:Room 1", "END:X-ROOM"}},
        {"opaque and an empty url", "TRANSP:OPAQUE\r\nURL;VALUE=URI:\r\n", {"TRANSP:OPAQUE", "URL;VALUE=URI:"}},
        {"long line of two-octet characters", umlauts + "\r\n", {umlauts}},
        {"not UTF-8", "X-PLACE:caf\xE9\r\n", {"X-PLACE:caf\xC3\xA9"}},
        {"names in lower case, one folded", "x-mozilla-generation:3\r\ncategories;language=en:Work,\r\n Planning\r\n",
         {"x-mozilla-generation:3", "categories;language=en:Work,Planning"}},
        {"sequence and exrule", "RRULE:FREQ=WEEKLY;COUNT=4\r\nEXRULE:FREQ=MONTHLY;COUNT=1\r\nSEQUENCE:4\r\n",
         {"EXRULE:FREQ=MONTHLY;COUNT=1", "SEQUENCE:4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = roundTrip(calendar(event(c.lines)));
        const auto items = itemsOf(text);
        ASSERT_EQ(items.size(), 1u) << text;
        for (const auto& line : c.back) EXPECT_TRUE(hasLine(items[0], line)) << line << "\n" << text;
        // After the item's own lines, before its end.
        EXPECT_LT(items[0].find("SUMMARY:"), items[0].find(c.back.front()));
        std::istringstream lines(text);
        for (std::string l; std::getline(lines, l);) {
            EXPECT_LE(l.size(), 76u) << "folded at 75 octets: " << l;
            if (!l.empty() && l[0] == ' ') {
                EXPECT_NE((unsigned char)l[1] & 0xC0, 0x80u) << "folded inside a character";
            }
        }
    }
}

// A line libical reads but writes in a form it then refuses (a day where a time belongs, given
// the VALUE=DATE it adds) is written as read, and reads back without a warning.
TEST_F(KeptLinesTest, AKeptLineWhoseLibicalFormWouldNotReadBackIsWrittenAsRead) {
    const std::string alarm = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:Soon\r\n"
                              "LAST-MODIFIED:20260215\r\nCREATED:20250101\r\nEND:VALARM\r\n";
    for (const std::string& item : {event(alarm), toDo("DUE:20260312T090000Z\r\n" + alarm)}) {
        SCOPED_TRACE(item);
        useNewDevice();
        EKICalendarImportResult result;
        EKICalendarImportOptions o;
        o.calendarName = "Work";
        NSError error;
        ASSERT_TRUE(EKICalendarImportText(store, calendar(item), "work.ics", o, &result, &error)) << error.localizedDescription;
        EXPECT_TRUE(result.warnings.empty()) << result.warnings[0];
        const std::string once = exported();
        EXPECT_NE(once.find("\r\nLAST-MODIFIED:20260215\r\nCREATED:20250101\r\n"), std::string::npos) << once;
        useNewDevice();
        EKICalendarImportResult again;
        ASSERT_TRUE(EKICalendarImportText(store, once, "once.ics", o, &again, &error)) << error.localizedDescription;
        EXPECT_TRUE(again.warnings.empty()) << again.warnings[0];
        EXPECT_EQ(exported(), once);
    }
}

TEST_F(KeptLinesTest, APropertyTheItemHoldsIsNotKeptASecondTime) {
    const std::string text = roundTrip(calendar(event("SUMMARY:Again\r\nDTSTART:20260311T090000Z\r\nTRANSP:TRANSPARENT\r\n")));
    EXPECT_EQ(count(text, "SUMMARY:"), 1u) << text;
    EXPECT_EQ(count(text, "DTSTART:"), 1u) << text;
    EXPECT_EQ(count(text, "TRANSP:"), 1u) << text;
}

// A line the store keeps as read but cannot read is left out with its warning: written back it
// would warn again at every later reading. A readable one of the same kind stays.
TEST_F(KeptLinesTest, AKeptLineThatCannotBeReadIsLeftOutAsItsWarningSays) {
    struct Case {
        const char* name;
        std::string item;    // the item as read
        std::string absent;  // what the export must not hold
        std::string kept;    // a line it keeps
    };
    const Case cases[] = {
        {"to-do's end with a stray byte",
         toDo("DTSTART:20260310T090000Z\r\nDUE:20260312T090000Z\r\nDTEND;TZID=Europe/Berlin:202\x83" "60105T100000\r\n"
              "DURATION:PT1H\r\n"),
         "DTEND", "DURATION:PT1H"},
        {"event's due date in words", event("DUE:soon\r\nCLASS:PRIVATE\r\n"), "DUE", "CLASS:PRIVATE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useNewDevice();
        EKICalendarImportResult first;
        EKICalendarImportOptions o;
        o.calendarName = "Work";
        NSError error;
        ASSERT_TRUE(EKICalendarImportText(store, calendar(c.item), "work.ics", o, &first, &error)) << error.localizedDescription;
        ASSERT_FALSE(first.warnings.empty());
        EXPECT_NE(first.warnings[0].find(c.absent + ": cannot read"), std::string::npos) << first.warnings[0];
        const std::string once = exported();
        EXPECT_EQ(once.find("\r\n" + c.absent), std::string::npos) << once;
        EXPECT_NE(once.find("\r\n" + c.kept + "\r\n"), std::string::npos) << once;
        useNewDevice();
        EKICalendarImportResult again;
        ASSERT_TRUE(EKICalendarImportText(store, once, "once.ics", o, &again, &error)) << error.localizedDescription;
        EXPECT_TRUE(again.warnings.empty()) << again.warnings[0];
        EXPECT_EQ(exported(), once);
    }
}

// A backslash before a character that is not ASCII escapes nothing: the character stays whole,
// in the title as in a kept line, and what is written reads back as itself.
TEST_F(KeptLinesTest, ABackslashBeforeACharacterThatIsNotASCIILeavesItWhole) {
    const std::string toDoWithStrayByte = "BEGIN:VTODO\r\nUID:stray@test\r\nDTSTAMP:20260301T100000Z\r\n"
                                          "SUMMARY:Weekly standup\\\x81, with a comma\r\nEND:VTODO\r\n";
    const std::string text = roundTrip(calendar(event("X-NOTE:caf\\\xC3\xA9 \\\\\xC3\xA9\r\n") + toDoWithStrayByte));
    EXPECT_TRUE(isValidUTF8(text)) << text;
    EXPECT_NE(unfolded(text).find("X-NOTE:caf\xC3\xA9 \\\\\xC3\xA9\r\n"), std::string::npos) << text;
    const auto todos = reminders();
    ASSERT_EQ(todos.size(), 1u);
    const std::string title = todos[0]->title;
    EXPECT_TRUE(isValidUTF8(title));
    EXPECT_EQ(title.rfind("Weekly standup", 0), 0u) << title;
    EXPECT_NE(title.find(", with a comma"), std::string::npos) << title;
}

// An all-day event whose DTEND a file gives as a time lasts through that day: it is written
// ending at the next midnight, which reads back as itself.
// A backslash before an ASCII character that is no escape goes, the character stays: libical
// reads the two as a blank, which a title could end in and the written file not give back.
TEST_F(KeptLinesTest, ABackslashBeforeAnASCIICharacterThatIsNoEscapeLeavesTheCharacter) {
    struct Case {
        const char* summary;
        const char* title;
    };
    const Case cases[] = {
        {"Buy mil\\k", "Buy milk"},
        {"a\\qb \\:c", "aqb :c"},
        {"semi\\; comma\\, slash\\\\ line\\nend", "semi; comma, slash\\ line\nend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        roundTrip(calendar("BEGIN:VTODO\r\nUID:esc@test\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:" + std::string(c.summary) +
                           "\r\nEND:VTODO\r\n"));
        const auto todos = reminders();
        ASSERT_EQ(todos.size(), 1u);
        EXPECT_EQ(todos[0]->title, c.title);
    }
}

TEST_F(KeptLinesTest, AnAllDayEndGivenAsATimeIsWrittenAsTheNextDay) {
    const std::string text = roundTrip(calendar(
        "BEGIN:VEVENT\r\nUID:allday@test\r\nDTSTAMP:20260301T100000Z\r\nDTSTART;VALUE=DATE:20260301\r\n"
        "DTEND;TZID=Europe/Berlin:20260301T100000\r\nSUMMARY:All day\r\nEND:VEVENT\r\n"));
    EXPECT_NE(text.find("DTEND;VALUE=DATE:20260302\r\n"), std::string::npos) << text;
}

// Control characters go from each line as read: a line that held nothing else is no line, and
// one left starting with a blank continues the line before, as the written file then reads.
TEST_F(KeptLinesTest, ALineOfControlCharactersIsNoLine) {
    const std::string text = roundTrip(calendar(event("X-NOTE:one\r\n\x01\x02\r\n\x01 two\r\nCLASS:PRIVATE\r\n")));
    const auto items = itemsOf(text);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(hasLine(items[0], "X-NOTE:onetwo")) << text;
    EXPECT_TRUE(hasLine(items[0], "CLASS:PRIVATE")) << text;
    EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos) << text;
}

// The years a zone is compared over are those of times that place something: an end before
// its start (ended at the start) or a date that is none counts no year, so the export, which
// no longer holds them, names its zone as the file did.
TEST_F(KeptLinesTest, TimesThatPlaceNothingDoNotDecideAZone) {
    const std::string zone =
        "BEGIN:VTIMEZONE\r\nTZID:(UTC+01:00) Amsterdam\\, Berlin\r\nBEGIN:STANDARD\r\nDTSTART:16011028T030000\r\n"
        "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:16010325T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nTZOFFSETFROM:+0100\r\n"
        "TZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    for (const char* end : {"10130305T150000", "10130355T150000"}) {
        SCOPED_TRACE(end);
        const std::string tz = "TZID=\"(UTC+01:00) Amsterdam, Berlin\"";
        roundTrip(calendar(zone + "BEGIN:VEVENT\r\nUID:z@test\r\nDTSTAMP:20260301T100000Z\r\nDTSTART;" + tz +
                           ":20260710T140000\r\nDTEND;" + tz + ":" + end + "\r\nSUMMARY:Zone\r\nEND:VEVENT\r\n"));
    }
}

TEST_F(KeptLinesTest, PythonReadsEveryKeptPropertyAsInTheFile) {
    const std::string in = std::string(QB_FIXTURES_DIR) + "/ics/invitation.ics";
    useNewDevice();
    NSError error;
    ASSERT_TRUE(importText(NSFileManager::defaultManager().contentsAtPath(in).value_or(""), &error)) << error.localizedDescription;
    const std::string out = folder_.path() + "/out.ics";
    std::ofstream(out, std::ios::binary) << exported();
    // Each property the store has no field for, with its value and parameters, item by item.
    const std::string script =
        "import icalendar,sys\n"
        "own={'DTSTART','DTEND','DURATION','DUE','SUMMARY','LOCATION','DESCRIPTION','UID','RRULE','EXDATE','RDATE',"
        "'RECURRENCE-ID','CREATED','LAST-MODIFIED','DTSTAMP','PRIORITY','COMPLETED'}\n"
        "def kept(path):\n"
        "  c=icalendar.Calendar.from_ical(open(path,'rb').read())\n"
        "  out={}\n"
        "  for e in c.walk():\n"
        "    if e.name not in ('VEVENT','VTODO'): continue\n"
        "    props=[]\n"
        "    for k,v in e.property_items(recursive=False):\n"
        "      if k in own or k in ('BEGIN','END'): continue\n"
        "      for one in (v if isinstance(v,list) else [v]):\n"
        "        props.append((k,one.to_ical(),sorted(one.params.items()) if hasattr(one,'params') else []))\n"
        "    out[str(e['UID'])]=sorted(props)\n"
        "  return out\n"
        "a=kept(sys.argv[1]); b=kept(sys.argv[2])\n"
        "print('same' if a==b else 'differ: %r\\n%r' % (a,b))\n"
        "print(sum(len(v) for v in a.values()))\n";
    const std::string scriptPath = folder_.path() + "/kept.py";
    std::ofstream(scriptPath) << script;
    std::string result;
    if (FILE* p = popen(("/usr/bin/python3 " + scriptPath + " " + in + " " + out + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) result += buf;
        pclose(p);
    }
    EXPECT_EQ(result.substr(0, 5), "same\n") << result;
    EXPECT_GE(std::atoi(result.substr(5).c_str()), 12) << "the fixture's kept properties were read: " << result;
}

TEST_F(KeptLinesTest, ToDoStatesComeBackAsRead) {
    struct Case {
        const char* name;
        std::string lines;
        std::vector<std::string> back;
        std::vector<std::string> notBack;
    };
    const Case cases[] = {
        {"in process", "STATUS:IN-PROCESS\r\nPERCENT-COMPLETE:40\r\n", {"STATUS:IN-PROCESS", "PERCENT-COMPLETE:40"}, {"STATUS:NEEDS-ACTION"}},
        {"cancelled", "STATUS:CANCELLED\r\n", {"STATUS:CANCELLED"}, {"STATUS:NEEDS-ACTION", "PERCENT-COMPLETE"}},
        {"needs action", "STATUS:NEEDS-ACTION\r\n", {"STATUS:NEEDS-ACTION"}, {"PERCENT-COMPLETE"}},
        {"completed", "STATUS:COMPLETED\r\nPERCENT-COMPLETE:100\r\nCOMPLETED:20260302T100000Z\r\n",
         {"STATUS:COMPLETED", "PERCENT-COMPLETE:100", "COMPLETED:20260302T100000Z"}, {}},
        {"due in UTC", "DUE:20260401T090000Z\r\n", {"DUE:20260401T090000Z"}, {"TZID=UTC", "BEGIN:VTIMEZONE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = roundTrip(calendar(toDo(c.lines)));
        for (const auto& line : c.back) EXPECT_TRUE(hasLine(unfolded(text), line)) << line << "\n" << text;
        for (const auto& part : c.notBack) EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
        EXPECT_EQ(count(text, "PERCENT-COMPLETE"), count(c.lines, "PERCENT-COMPLETE")) << text;
    }
}

TEST_F(KeptLinesTest, CompletingAndUncompletingWriteTheStatusKeptLinesStayOtherwise) {
    struct Case {
        const char* name;
        std::string lines;
        std::function<void(EKReminder&)> edit;
        std::vector<std::string> back;
        std::vector<std::string> gone;
    };
    const Case cases[] = {
        {"complete an in-process to-do", "STATUS:IN-PROCESS\r\nPERCENT-COMPLETE:40\r\nX-A:1\r\n",
         [](EKReminder& r) { r.setCompleted(true); }, {"STATUS:COMPLETED", "PERCENT-COMPLETE:100", "X-A:1"},
         {"IN-PROCESS", "PERCENT-COMPLETE:40", "NEEDS-ACTION"}},
        {"un-complete", "STATUS:COMPLETED\r\nPERCENT-COMPLETE:100\r\nCOMPLETED:20260302T100000Z\r\n",
         [](EKReminder& r) { r.setCompleted(false); }, {"STATUS:NEEDS-ACTION"}, {"PERCENT-COMPLETE", "COMPLETED:"}},
        {"retitle keeps the state", "STATUS:CANCELLED\r\nPERCENT-COMPLETE:10\r\n", [](EKReminder& r) { r.title = "Other"; },
         {"STATUS:CANCELLED", "PERCENT-COMPLETE:10", "SUMMARY:Other"}, {"NEEDS-ACTION"}},
        {"a new due date raises the sequence", "DUE:20260401T090000Z\r\nSEQUENCE:1\r\n",
         [](EKReminder& r) { r.dueDateComponents->day = 2; }, {"SEQUENCE:2"}, {"SEQUENCE:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useNewDevice();
        ASSERT_TRUE(importText(calendar(toDo(c.lines))));
        auto found = reminders();
        ASSERT_EQ(found.size(), 1u);
        c.edit(*found[0]);
        NSError error;
        ASSERT_TRUE(store->saveReminderCommitError(found[0], true, &error)) << error.localizedDescription;
        store = EKEventStore::make(); // as after a relaunch
        const std::string text = unfolded(exported());
        for (const auto& line : c.back) EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
        for (const auto& part : c.gone) EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
        EXPECT_EQ(count(text, "STATUS:"), 1u) << text;
    }
}

TEST_F(KeptLinesTest, AnEditDropsOnlyTheLinesOfWhatItChanged) {
    const std::string lines = "RRULE:FREQ=WEEKLY;COUNT=6\r\nEXRULE:FREQ=MONTHLY;COUNT=1\r\nSEQUENCE:2\r\n"
                              "ATTENDEE;CN=\"Doe, John\":mailto:john@example.org\r\nTRANSP:OPAQUE\r\nX-A:1\r\nLOCATION:\r\n";
    struct Case {
        const char* name;
        std::function<void()> edit;
        // Per item of the export, in order: lines it holds and lines it lacks.
        std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> items;
    };
    const std::vector<std::string> all = {"EXRULE:FREQ=MONTHLY;COUNT=1", "SEQUENCE:2", "TRANSP:OPAQUE", "X-A:1",
                                          "ATTENDEE;CN=\"Doe, John\":mailto:john@example.org"};
    auto saveFirst = [this](std::function<void(EKEvent&)> change, EKSpan span, int index = 0) {
        auto events = fetch(store, at(2026, 3, 1), at(2026, 5, 1));
        ASSERT_GT(events.size(), (size_t)index);
        change(*events[index]);
        NSError error;
        ASSERT_TRUE(store->saveEventSpanCommitError(events[index], span, true, &error)) << error.localizedDescription;
    };
    const Case cases[] = {
        {"retitle", [&] { saveFirst([](EKEvent& e) { e.title = "Renamed"; }, EKSpanFutureEvents); },
         {{all, {}}}},
        {"move", [&] {
             saveFirst([](EKEvent& e) {
                 e.startDate = e.startDate.dateByAddingTimeInterval(3600);
                 e.endDate = e.endDate.dateByAddingTimeInterval(3600);
             }, EKSpanFutureEvents);
         },
         {{{"SEQUENCE:3", "EXRULE:FREQ=MONTHLY;COUNT=1", "TRANSP:OPAQUE", "X-A:1"}, {"SEQUENCE:2"}}}},
        {"new rule", [&] {
             saveFirst([](EKEvent& e) {
                 e.setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                     EKRecurrenceFrequencyDaily, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(3))});
             }, EKSpanFutureEvents);
         },
         {{{"SEQUENCE:3", "TRANSP:OPAQUE", "X-A:1"}, {"EXRULE", "SEQUENCE:2"}}}},
        {"placed", [&] { saveFirst([](EKEvent& e) { e.location = "Pier"; }, EKSpanFutureEvents); },
         {{{"LOCATION:Pier", "X-A:1"}, {"LOCATION:\r\n"}}}},
        {"free", [&] { saveFirst([](EKEvent& e) { e.availability = EKEventAvailabilityFree; }, EKSpanFutureEvents); },
         {{{"TRANSP:TRANSPARENT", "SEQUENCE:2", "X-A:1"}, {"TRANSP:OPAQUE"}}}},
        {"this event", [&] { saveFirst([](EKEvent& e) { e.title = "Once"; }, EKSpanThisEvent, 1); },
         {{all, {}}, {{"SUMMARY:Once", "RECURRENCE-ID:20260317T090000Z", "SEQUENCE:2", "TRANSP:OPAQUE", "X-A:1"}, {"EXRULE"}}}},
        {"future events", [&] { saveFirst([](EKEvent& e) { e.title = "Later"; }, EKSpanFutureEvents, 2); },
         {{all, {"Later"}}, {{"SUMMARY:Later", "SEQUENCE:2", "X-A:1", "ATTENDEE;CN=\"Doe, John\":mailto:john@example.org"},
                             {"EXRULE", "UID:kept@test"}}}},
        {"copy", [&] {
             auto e = fetch(store, at(2026, 3, 1), at(2026, 5, 1))[0];
             auto copy = e->copy();
             copy->setRecurrenceRules({});
             copy->startDate = copy->startDate.dateByAddingTimeInterval(-86400);
             copy->endDate = copy->endDate.dateByAddingTimeInterval(-86400);
             NSError error;
             ASSERT_TRUE(store->saveEventSpanCommitError(copy, EKSpanThisEvent, true, &error)) << error.localizedDescription;
         },
         {{all, {"UID:kept@test"}}, {all, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useNewDevice();
        ASSERT_TRUE(importText(calendar(event(lines))));
        c.edit();
        store = EKEventStore::make();
        const std::string text = exported();
        const auto items = itemsOf(text);
        ASSERT_EQ(items.size(), c.items.size()) << text;
        for (size_t k = 0; k < items.size(); ++k) {
            for (const auto& line : c.items[k].first) EXPECT_TRUE(hasLine(items[k], line)) << k << ": " << line << "\n" << text;
            for (const auto& part : c.items[k].second) EXPECT_EQ(items[k].find(part), std::string::npos) << k << ": " << part << "\n" << text;
        }
        // What the edit left is itself written as read again.
        const std::string again = exported();
        useNewDevice();
        ASSERT_TRUE(importText(again));
        EXPECT_EQ(exported(), again);
    }
}

TEST_F(KeptLinesTest, FetchedItemsReadTheirKeptLinesOnlyWhenAsked) {
    ASSERT_TRUE(importText(calendar(event("X-A:1\r\nCLASS:PRIVATE\r\n"))));
    auto e = firstEvent();
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->keptLines_.has_value()) << "a fetch does not read them";
    EXPECT_EQ(e->keptLines(), "DTSTAMP:20260301T100000Z\nX-A:1\nCLASS:PRIVATE");
    auto native = newEvent(store, "Own", at(2026, 3, 12, 9));
    ASSERT_TRUE(store->saveEventSpanCommitError(native, EKSpanThisEvent, true));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(EKEventStoreStorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT title, kept IS NULL FROM items ORDER BY id", -1, &s, nullptr);
    std::vector<std::string> rows;
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.push_back(std::string((const char*)sqlite3_column_text(s, 0)) + (sqlite3_column_int(s, 1) ? " NULL" : " kept"));
    sqlite3_finalize(s);
    sqlite3_close(db);
    EXPECT_EQ(rows, (std::vector<std::string>{"Planning kept", "Own NULL"})) << "nothing kept costs no stored byte";
}

// A store of the version before kept lines, as the store made it: the kept columns and the
// extra dates and the dates of record set here dropped.
class StoreUpgradeTest : public KeptLinesTest {
protected:
    void makeVersion1(bool keptAlreadyThere = false) {
        ASSERT_TRUE(importText(calendar(event("X-A:1\r\n") + toDo("STATUS:NEEDS-ACTION\r\n"))));
        auto own = newEvent(store, "Own", at(2026, 3, 12, 9));
        ASSERT_TRUE(store->saveEventSpanCommitError(own, EKSpanThisEvent, true));
        store.reset();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(EKEventStoreStorePath().c_str(), &db), SQLITE_OK);
        std::string sql = "ALTER TABLE items DROP COLUMN rdates; ALTER TABLE items DROP COLUMN dates; "
                          "ALTER TABLE items DROP COLUMN kept; "
                          "ALTER TABLE calendars DROP COLUMN kept; PRAGMA user_version=1;";
        if (keptAlreadyThere) sql += "ALTER TABLE items ADD COLUMN kept TEXT;"; // makes the upgrade's ALTER fail
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    static std::string schemaOf() {
        sqlite3* db = nullptr;
        sqlite3_open_v2(EKEventStoreStorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::string out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT (SELECT user_version FROM pragma_user_version), "
                               "(SELECT group_concat(name) FROM pragma_table_info('calendars') WHERE name = 'kept'), "
                               "(SELECT count(*) FROM items)", -1, &s, nullptr);
        if (sqlite3_step(s) == SQLITE_ROW)
            out = std::to_string(sqlite3_column_int(s, 0)) + " " +
                  (sqlite3_column_text(s, 1) ? "kept" : "-") + " " + std::to_string(sqlite3_column_int(s, 2));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
};

TEST_F(StoreUpgradeTest, AVersion1StoreIsUpgradedInPlaceWithEveryRow) {
    makeVersion1();
    EXPECT_EQ(schemaOf(), "1 - 3");
    {
        // Read as it is where it cannot be written.
        auto reader = EKEventStoreMakeForReading();
        auto events = fetch(reader, at(2026, 3, 1), at(2026, 4, 1));
        EXPECT_EQ(events.size(), 2u);
        EXPECT_EQ(events.empty() ? "?" : events[0]->keptLines(), "");
    }
    EXPECT_EQ(schemaOf(), "1 - 3");
    store = EKEventStore::make();
    auto events = fetch(store, at(2026, 3, 1), at(2026, 4, 1));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(schemaOf(), "4 kept 3");
    EXPECT_EQ(reminders().size(), 1u);
    // The upgraded store keeps what a file brings.
    ASSERT_TRUE(importText(calendar(event("X-B:2\r\n", "new@test"))));
    EXPECT_NE(unfolded(exported()).find("\r\nX-B:2\r\n"), std::string::npos);
}

TEST_F(StoreUpgradeTest, AFailedUpgradeLeavesTheFileAsItWasAndSaysWhy) {
    makeVersion1(true);
    store = EKEventStore::make();
    NSError error;
    auto e = newEvent(store, "After", at(2026, 3, 20, 9));
    EXPECT_FALSE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true, &error));
    EXPECT_NE(error.localizedDescription.find("cannot upgrade the store from version 1"), std::string::npos)
        << error.localizedDescription;
    EXPECT_EQ(schemaOf(), "1 - 3");
}

// Rows of a store before the dates set here were told apart are as their files gave them: an
// event made here then is written with DTSTAMP alone, as it was.
TEST_F(StoreUpgradeTest, RowsOfAVersion2StoreAreWrittenWithTheDatesTheyWereWrittenWith) {
    ASSERT_TRUE(importText(calendar(event(""))));
    auto own = newEvent(store, "Own", at(2026, 3, 12, 9));
    own->calendar = firstEvent()->calendar;
    ASSERT_TRUE(store->saveEventSpanCommitError(own, EKSpanThisEvent, true));
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(EKEventStoreStorePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE items DROP COLUMN rdates; ALTER TABLE items DROP COLUMN dates; PRAGMA user_version=2;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    store = EKEventStore::make();
    const auto items = itemsOf(exported());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(schemaOf().substr(0, 1), "4");
    for (const auto& item : items) {
        EXPECT_EQ(count(item, "\r\nDTSTAMP:"), 1u) << item;
        EXPECT_EQ(item.find("\r\nCREATED"), std::string::npos) << item;
        EXPECT_EQ(item.find("\r\nLAST-MODIFIED"), std::string::npos) << item;
    }
}

// A store of version 3 made before the column of the dates of record set here: read as it is
// where it can only be read, and given the column in place by the next open for writing, with
// every row and extra date; its rows are then as their files gave them.
TEST_F(StoreUpgradeTest, AVersion3StoreWithoutTheDatesColumnGetsItInPlace) {
    ASSERT_TRUE(importText(calendar(event("CREATED:20250101T080000Z\r\nLAST-MODIFIED:20260215T120000Z\r\n"
                                          "RRULE:FREQ=WEEKLY;COUNT=2\r\nRDATE:20260312T090000Z\r\n"))));
    auto own = newEvent(store, "Own", at(2026, 3, 13, 9));
    own->calendar = firstEvent()->calendar;
    ASSERT_TRUE(store->saveEventSpanCommitError(own, EKSpanThisEvent, true));
    store.reset();
    const std::string path = EKEventStoreStorePath();
    auto datesColumn = [&] {
        sqlite3* db = nullptr;
        sqlite3_stmt* s = nullptr;
        int found = -1;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info('items') WHERE name = 'dates'", -1, &s,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            found = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return found;
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE items DROP COLUMN dates; PRAGMA user_version=3", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(datesColumn(), 0);
    const std::vector<std::string> days = {"10", "12", "13", "17"};
    auto daysOf = [](const std::vector<Ref<EKEvent>>& events) {
        std::vector<std::string> out;
        for (auto& e : events) out.push_back(std::to_string(EKWallFromStored(e->startDate.timeIntervalSinceReferenceDate()).day));
        return out;
    };
    {
        auto reader = EKEventStoreMakeForReading();
        NSError error;
        EXPECT_TRUE(EKEventStoreCheckStoreRead(reader, &error)) << error.localizedDescription;
        EXPECT_EQ(daysOf(fetch(reader, at(2026, 3, 1), at(2026, 4, 1))), days);
    }
    EXPECT_EQ(datesColumn(), 0) << "a store opened for reading is left as it is";
    store = EKEventStore::make();
    EXPECT_EQ(daysOf(fetch(store, at(2026, 3, 1), at(2026, 4, 1))), days);
    EXPECT_EQ(datesColumn(), 1);
    EXPECT_EQ(schemaOf(), "4 kept 2");
    // The file's series and the event made here, in that order.
    auto exportedItems = [&] {
        auto items = itemsOf(exported());
        std::stable_partition(items.begin(), items.end(), [](const std::string& i) { return hasLine(i, "UID:kept@test"); });
        return items;
    };
    auto items = exportedItems();
    ASSERT_EQ(items.size(), 2u);
    for (const char* line : {"CREATED:20250101T080000Z", "LAST-MODIFIED:20260215T120000Z", "DTSTAMP:20260301T100000Z",
                             "RDATE:20260312T090000Z"})
        EXPECT_TRUE(hasLine(items[0], line)) << line << " in " << items[0];
    EXPECT_EQ(count(items[1], "\r\nLAST-MODIFIED"), 0u) << items[1];
    // The column takes the dates set here from now on.
    own = fetch(store, at(2026, 3, 13), at(2026, 3, 14)).at(0);
    own->title = "Own, moved";
    ASSERT_TRUE(store->saveEventSpanCommitError(own, EKSpanThisEvent, true));
    items = exportedItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(count(items[1], "\r\nLAST-MODIFIED:"), 1u) << items[1];
    EXPECT_TRUE(hasLine(items[0], "LAST-MODIFIED:20260215T120000Z")) << items[0];
}

namespace {

// The platform clock stands at `at` while it lives.
struct PinnedClock {
    explicit PinnedClock(NSDate at) { PlatformClock::pin(at); }
    ~PinnedClock() { PlatformClock::unpin(); }
};

// The number of an item's own lines of that name (not its alarms').
size_t linesNamed(const std::string& item, const std::string& name) {
    const std::string own = item.substr(0, item.find("\r\nBEGIN:VALARM"));
    return count(own, "\r\n" + name + ":") + count(own, "\r\n" + name + ";");
}

} // namespace

// CREATED, LAST-MODIFIED and DTSTAMP come back as the file gave them while the item is as it
// came; none is made up for a file that gave none, but for DTSTAMP, which every item has.
TEST_F(KeptLinesTest, DatesOfRecordComeBackAsRead) {
    struct Case {
        const char* name;
        std::string items;
        std::vector<std::string> back;   // lines of the export
        std::vector<std::string> absent; // names it holds no line of
    };
    const std::string noStamp = "BEGIN:VEVENT\r\nUID:late@test\r\nDTSTART:20260310T090000Z\r\nSUMMARY:Planning\r\n"
                                "LAST-MODIFIED:20260215T120000Z\r\nEND:VEVENT\r\n";
    const Case cases[] = {
        {"CREATED, LAST-MODIFIED and DTSTAMP", event("CREATED:20250101T080000Z\r\nLAST-MODIFIED:20260215T120000Z\r\n"),
         {"DTSTAMP:20260301T100000Z", "CREATED:20250101T080000Z", "LAST-MODIFIED:20260215T120000Z"}, {}},
        {"DTSTAMP only", event(""), {"DTSTAMP:20260301T100000Z"}, {"CREATED", "LAST-MODIFIED"}},
        {"a to-do's, one with a parameter", toDo("CREATED;X-A=1:20250101T080000Z\r\nLAST-MODIFIED:20260215T120000Z\r\n"),
         {"DTSTAMP:20260301T100000Z", "CREATED;X-A=1:20250101T080000Z", "LAST-MODIFIED:20260215T120000Z"}, {}},
        {"no DTSTAMP: the last change's", noStamp, {"LAST-MODIFIED:20260215T120000Z", "DTSTAMP:20260215T120000Z"}, {"CREATED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = itemsOf(roundTrip(calendar(c.items)));
        ASSERT_EQ(items.size(), 1u);
        for (const auto& line : c.back) {
            EXPECT_TRUE(hasLine(items[0], line)) << line << "\n" << items[0];
            EXPECT_EQ(linesNamed(items[0], line.substr(0, line.find_first_of(";:"))), 1u) << items[0];
        }
        for (const auto& name : c.absent) EXPECT_EQ(linesNamed(items[0], name), 0u) << items[0];
    }
}

// A CREATED or LAST-MODIFIED that is no moment in UTC is told at its line and left out; the
// item comes in, and what is written reads back without a warning.
TEST_F(KeptLinesTest, ADateOfRecordNotInUTCIsToldAndLeftOut) {
    struct Case {
        const char* name;
        std::string lines; // from line 10
        std::string warning;
    };
    const Case cases[] = {
        {"words", "CREATED:yesterday\r\n", "work.ics:10: CREATED: cannot read \"yesterday\", and it was left out"},
        {"a clock time", "CREATED:20250101T080000\r\n", "work.ics:10: CREATED: not a date and time in UTC, and it was left out"},
        {"a time in a zone", "LAST-MODIFIED;TZID=Europe/Berlin:20250101T080000\r\n",
         "work.ics:10: LAST-MODIFIED: not a date and time in UTC, and it was left out"},
        {"a day", "LAST-MODIFIED;VALUE=DATE:20250101\r\n", "work.ics:10: LAST-MODIFIED: cannot read \"20250101\", and it was left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useNewDevice();
        EKICalendarImportOptions o;
        o.calendarName = "Work";
        EKICalendarImportResult result;
        NSError error;
        ASSERT_TRUE(EKICalendarImportText(store, calendar(event(c.lines + "CLASS:PRIVATE\r\n")), "work.ics", o, &result, &error))
            << error.localizedDescription;
        EXPECT_EQ(result.events, 1);
        EXPECT_EQ(result.warnings, std::vector<std::string>{c.warning});
        const std::string once = exported();
        const auto items = itemsOf(once);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(linesNamed(items[0], "CREATED") + linesNamed(items[0], "LAST-MODIFIED"), 0u) << once;
        EXPECT_TRUE(hasLine(items[0], "DTSTAMP:20260301T100000Z")) << once;
        EXPECT_TRUE(hasLine(items[0], "CLASS:PRIVATE")) << once;
        useNewDevice();
        EKICalendarImportResult again;
        ASSERT_TRUE(EKICalendarImportText(store, once, "once.ics", o, &again, &error));
        EXPECT_TRUE(again.warnings.empty()) << again.warnings[0];
        EXPECT_EQ(exported(), once);
    }
}

// An edit here is a change of the item: the export gives it the time of the save as
// LAST-MODIFIED and DTSTAMP, keeps the CREATED its file gave, and makes none up where the
// file gave none. A to-do's alarm retimed is such an edit as much as its priority.
TEST_F(KeptLinesTest, AnEditHereIsWrittenAsTheLastChange) {
    const std::function<void(EKReminder&)> newPriority = [](EKReminder& r) { r.priority = 1; };
    const std::function<void(EKReminder&)> laterAlarm = [](EKReminder& r) {
        auto alarms = r.alarms();
        ASSERT_EQ(alarms.size(), 1u);
        alarms[0]->relativeOffset -= 15 * 60;
        r.setAlarms(alarms);
    };
    struct Case {
        const char* name;
        bool withCreated;
        std::function<void(EKReminder&)> toDoEdit;
        const char* trigger; // of the to-do's alarm, as written
    };
    const Case cases[] = {
        {"with CREATED, the to-do's priority", true, newPriority, "TRIGGER;RELATED=END:-PT15M"},
        {"without CREATED, the to-do's priority", false, newPriority, "TRIGGER;RELATED=END:-PT15M"},
        {"with CREATED, the to-do's alarm", true, laterAlarm, "TRIGGER;RELATED=END:-PT30M"},
        {"without CREATED, the to-do's alarm", false, laterAlarm, "TRIGGER;RELATED=END:-PT30M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool withCreated = c.withCreated;
        useNewDevice();
        const std::string created = withCreated ? "CREATED:20250101T080000Z\r\n" : "";
        ASSERT_TRUE(importText(calendar(event(created + "LAST-MODIFIED:20260215T120000Z\r\nX-A:1\r\n") +
                                        toDo(created + "LAST-MODIFIED:20260215T120000Z\r\nDUE:20260310T170000Z\r\n"
                                             "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=END:-PT15M\r\n"
                                             "DESCRIPTION:Soon\r\nEND:VALARM\r\n"))));
        {
            PinnedClock clock(at(2026, 6, 1, 12, 0, "UTC"));
            auto e = firstEvent();
            ASSERT_TRUE(e);
            e->title = "Renamed";
            ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true));
            auto r = reminders();
            ASSERT_EQ(r.size(), 1u);
            c.toDoEdit(*r[0]);
            ASSERT_TRUE(store->saveReminderCommitError(r[0], true));
        }
        store = EKEventStore::make();
        const std::string once = exported();
        const auto items = itemsOf(once);
        ASSERT_EQ(items.size(), 2u) << once;
        for (const auto& item : items) {
            EXPECT_TRUE(hasLine(item, "LAST-MODIFIED:20260601T120000Z")) << item;
            EXPECT_TRUE(hasLine(item, "DTSTAMP:20260601T120000Z")) << item;
            EXPECT_EQ(linesNamed(item, "LAST-MODIFIED"), 1u) << item;
            EXPECT_EQ(linesNamed(item, "DTSTAMP"), 1u) << item;
            if (withCreated) {
                EXPECT_TRUE(hasLine(item, "CREATED:20250101T080000Z")) << item;
            }
            EXPECT_EQ(linesNamed(item, "CREATED"), withCreated ? 1u : 0u) << item;
        }
        EXPECT_TRUE(hasLine(items[0], "SUMMARY:Renamed")) << once;
        EXPECT_TRUE(hasLine(items[0], "X-A:1")) << once;
        EXPECT_TRUE(hasLine(items[1], c.trigger)) << once;
        useNewDevice();
        ASSERT_TRUE(importText(once));
        EXPECT_EQ(exported(), once) << "the edited export is a fixed point";
    }
}

// An item made here, or a copy made here of one from a file, is written with the time it was
// saved as its CREATED, LAST-MODIFIED and DTSTAMP.
TEST_F(KeptLinesTest, AnItemMadeHereIsWrittenWithItsCreationAndLastChange) {
    ASSERT_TRUE(importText(calendar(event("CREATED:20250101T080000Z\r\nLAST-MODIFIED:20260215T120000Z\r\n") + toDo(""))));
    auto file = firstEvent();
    ASSERT_TRUE(file);
    const auto list = reminders().at(0)->calendar;
    {
        PinnedClock clock(at(2026, 6, 1, 12, 0, "UTC"));
        auto own = newEvent(store, "Own", at(2026, 3, 12, 9));
        own->calendar = file->calendar;
        ASSERT_TRUE(store->saveEventSpanCommitError(own, EKSpanThisEvent, true));
        auto copy = file->copy();
        copy->title = "Copy";
        ASSERT_TRUE(store->saveEventSpanCommitError(copy, EKSpanThisEvent, true));
        auto toDo = EKReminder::reminderWithEventStore(store);
        toDo->title = "Own to-do";
        toDo->calendar = list;
        ASSERT_TRUE(store->saveReminderCommitError(toDo, true));
    }
    store = EKEventStore::make();
    const std::string once = exported();
    size_t made = 0;
    for (const auto& item : itemsOf(once)) {
        if (!hasLine(item, "SUMMARY:Own") && !hasLine(item, "SUMMARY:Copy") && !hasLine(item, "SUMMARY:Own to-do")) continue;
        ++made;
        for (const char* line : {"CREATED:20260601T120000Z", "LAST-MODIFIED:20260601T120000Z", "DTSTAMP:20260601T120000Z"}) {
            EXPECT_TRUE(hasLine(item, line)) << line << "\n" << item;
            EXPECT_EQ(linesNamed(item, std::string(line).substr(0, std::string(line).find(':'))), 1u) << item;
        }
    }
    EXPECT_EQ(made, 3u) << once;
    useNewDevice();
    ASSERT_TRUE(importText(once));
    EXPECT_EQ(exported(), once);
}

TEST_F(KeptLinesTest, CalendarPropertiesAreKeptPerCalendarAndALaterFileAddsOnlyMissingOnes) {
    ASSERT_TRUE(importText(withHead("X-WR-CALNAME:Team\r\nX-WR-CALDESC:Team things\r\nX-APPLE-CALENDAR-COLOR;X-A=1:#FF0000\r\n",
                                    event(""))));
    ASSERT_TRUE(importText(withHead("X-WR-CALDESC:Something else\r\nX-PUBLISHED-TTL:PT1H\r\n", event("", "second@test"))));
    auto work = store->calendarsForEntityType(EKEntityTypeEvent).back();
    ASSERT_EQ(work->title, "Work");
    work->title = "Renamed";
    ASSERT_TRUE(store->saveCalendarCommitError(work, true));
    store = EKEventStore::make();
    std::string text;
    ASSERT_TRUE(EKICalendarExportCalendar(store, "Renamed", &text));
    EXPECT_NE(text.find("PRODID:-//Quillbook//Calendar Store//EN\r\nX-WR-CALDESC:Team things\r\n"
                        "X-APPLE-CALENDAR-COLOR;X-A=1:#FF0000\r\nX-PUBLISHED-TTL:PT1H\r\nX-WR-CALNAME:Renamed\r\n"),
              std::string::npos)
        << text;
    for (const char* gone : {"Something else", "METHOD", "CALSCALE", "X-WR-CALNAME:Team"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone << "\n" << text;
}

// The calendar properties an import brings come in with its items, in their commit: when the
// file refuses the calendar's properties, the import fails and neither they nor the items are
// there; otherwise both are. Into a calendar the import makes, and into one that exists.
TEST_F(KeptLinesTest, AnImportsCalendarPropertiesComeInWithItsItemsOrNotAtAll) {
    struct Case {
        const char* name;
        bool existing, refused;
    } cases[] = {
        {"a calendar it makes", false, false},
        {"a calendar it makes, the properties refused", false, true},
        {"a calendar that exists", true, false},
        {"a calendar that exists, the properties refused", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useNewDevice();
        ASSERT_FALSE(store->calendars().empty()); // the store file is made
        if (c.existing) {
            ASSERT_TRUE(importText(calendar(event("", "before@test"))));
        }
        if (c.refused) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(EKEventStoreStorePath().c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db,
                                   "CREATE TRIGGER refuse_new BEFORE INSERT ON calendars WHEN NEW.kept IS NOT NULL "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                                   "CREATE TRIGGER refuse_change BEFORE UPDATE ON calendars WHEN NEW.kept IS NOT NULL "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        NSError error;
        EXPECT_EQ(importText(withHead("X-WR-CALDESC:Team things\r\n", event("", "new@test")), &error), !c.refused);
        if (c.refused) {
            EXPECT_NE(error.localizedDescription.find("refused"), std::string::npos) << error.localizedDescription;
        }
        const size_t items = fetch(EKEventStore::make(), at(2026, 3, 1), at(2026, 4, 1)).size();
        EXPECT_EQ(items, size_t(c.existing) + size_t(!c.refused));
        EXPECT_EQ(keptInFile("Work").find("X-WR-CALDESC:Team things") != std::string::npos, !c.refused)
            << keptInFile("Work");
    }
}

// An import killed at any moment leaves its items and the calendar properties it brings both
// in the file, or neither.
TEST_F(KeptLinesTest, AnImportKilledAtRandomLeavesItsItemsAndPropertiesBothOrNeither) {
    std::string items;
    for (int i = 0; i < 3000; ++i) items += event("", "item" + std::to_string(i) + "@test");
    const std::string text = withHead("X-WR-CALDESC:Team things\r\n", items);
    // Into a calendar that holds one event and no properties.
    const auto freshDevice = [&] {
        useNewDevice();
        ASSERT_TRUE(importText(calendar(event("", "before@test"))));
    };
    freshDevice();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(importText(text));
    const long took =
        (long)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    std::mt19937 rng(4949);
    std::uniform_int_distribution<long> delay(0, took * 3 / 2);
    int both = 0, neither = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        freshDevice();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            store = EKEventStore::make();
            _exit(importText(text) ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const size_t stored = fetch(EKEventStore::make(), at(2026, 3, 1), at(2026, 4, 1)).size();
        const bool kept = keptInFile("Work").find("X-WR-CALDESC:Team things") != std::string::npos;
        EXPECT_TRUE((stored == 1 && !kept) || (stored == 3001 && kept)) << stored << " items, properties " << kept;
        ++(kept ? both : neither);
    }
    std::printf("killed imports: %d both, %d neither\n", both, neither);
}

// Other programs read the export: khal its events, todoman its to-dos by the states they had.
TEST_F(KeptLinesTest, KhalAndTodomanReadTheExport) {
    if (system("command -v khal >/dev/null 2>&1 && command -v todoman >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "khal or todoman is not installed (scripts/install-deps installs them)";
    const std::string dates = "CREATED:20250101T080000Z\r\nLAST-MODIFIED:20260215T120000Z\r\n";
    const std::string toDos = toDo("STATUS:IN-PROCESS\r\nPERCENT-COMPLETE:40\r\n" + dates) +
                              "BEGIN:VTODO\r\nUID:off@test\r\nSUMMARY:Called off\r\nSTATUS:CANCELLED\r\nEND:VTODO\r\n"
                              "BEGIN:VTODO\r\nUID:open@test\r\nSUMMARY:Still open\r\nEND:VTODO\r\n";
    ASSERT_TRUE(importText(calendar(event("ATTENDEE;CN=\"Doe, John\":mailto:john@example.org\r\nCATEGORIES:Work\r\n" + dates) +
                                    toDos)));
    // One to-do changed here, so its dates are the store's.
    for (auto& r : reminders())
        if (r->title == "Still open") {
            r->priority = 5;
            ASSERT_TRUE(store->saveReminderCommitError(r, true));
        }
    const std::string text = exported();
    EXPECT_EQ(count(text, "\r\nCREATED:20250101T080000Z\r\n"), 2u) << text;
    EXPECT_EQ(count(text, "\r\nLAST-MODIFIED:"), 3u) << text;
    const std::string dir = folder_.path() + "/others";
    ASSERT_EQ(system(("mkdir -p '" + dir + "/config/khal' '" + dir + "/config/todoman' '" + dir + "/todos'").c_str()), 0);
    std::ofstream(dir + "/work.ics", std::ios::binary) << text;
    std::ofstream(dir + "/config/khal/config")
        << "[calendars]\n[[work]]\npath = " << dir << "/calendar\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
        << "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
        << "default_timezone = Europe/Berlin\nlocal_timezone = Europe/Berlin\n";
    std::ofstream(dir + "/config/todoman/config.py") << "path = \"" << dir << "/todos\"\ndate_format = \"%Y-%m-%d\"\n"
                                                     << "time_format = \"%H:%M\"\ndefault_list = \"todos\"\n";
    // todoman reads a folder of files, one to-do each.
    int n = 0;
    for (const auto& item : itemsOf(text))
        if (item.rfind("BEGIN:VTODO", 0) == 0)
            std::ofstream(dir + "/todos/" + std::to_string(++n) + ".ics", std::ios::binary)
                << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" << item << "END:VTODO\r\nEND:VCALENDAR\r\n";
    ASSERT_EQ(n, 3);
    auto run = [&](const std::string& command) {
        std::string out;
        const std::string env = "XDG_CONFIG_HOME='" + dir + "/config' XDG_DATA_HOME='" + dir + "/data' XDG_CACHE_HOME='" + dir + "/cache' ";
        if (FILE* p = popen((env + command + " 2>&1").c_str(), "r")) {
            char buf[512];
            while (fgets(buf, sizeof buf, p)) out += buf;
            pclose(p);
        }
        return out;
    };
    const std::string khal = run("khal printics '" + dir + "/work.ics'");
    EXPECT_NE(khal.find("2026-03-10 10:00-2026-03-10 11:00 Planning"), std::string::npos) << khal;
    struct Case {
        const char* status;
        std::vector<std::string> shown, notShown;
    };
    const Case cases[] = {
        {"IN-PROCESS", {"Report", "\"percent\": 40"}, {"Called off", "Still open"}},
        {"CANCELLED", {"Called off"}, {"Report", "Still open"}},
        {"NEEDS-ACTION", {"Still open"}, {"Report", "Called off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const std::string out = run(std::string("todoman --porcelain list --status ") + c.status);
        for (const auto& s : c.shown) EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
        for (const auto& s : c.notShown) EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
    }
}

namespace {

// New York's rules since 2007, as observances.
const std::string kNewYorkRules =
    "BEGIN:STANDARD\r\nDTSTART:20071104T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nTZOFFSETFROM:-0400\r\n"
    "TZOFFSETTO:-0500\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\n";

// New York's rules, but summer time starts on the first Sunday of April from 2027 on.
const std::string kNewYorkUntil2026 =
    "BEGIN:STANDARD\r\nDTSTART:20071104T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nTZOFFSETFROM:-0400\r\n"
    "TZOFFSETTO:-0500\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU;UNTIL=20260308T070000Z\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
    "END:DAYLIGHT\r\nBEGIN:DAYLIGHT\r\nDTSTART:20270404T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\n";

std::string oneOffset(const std::string& offset) {
    return "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:" + offset + "\r\nTZOFFSETTO:" + offset +
           "\r\nTZNAME:OT\r\nEND:STANDARD\r\n";
}

std::string zoneBlock(const std::string& head, const std::string& rules) {
    return "BEGIN:VTIMEZONE\r\n" + head + rules + "END:VTIMEZONE\r\n";
}

// An event at a clock time of a TZID.
std::string zonedEvent(const std::string& uid, const std::string& tzid, const std::string& start, const std::string& more = "") {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260301T100000Z\r\nDTSTART;TZID=" + tzid + ":" + start +
           "\r\nDURATION:PT1H\r\nSUMMARY:" + uid + "\r\n" + more + "END:VEVENT\r\n";
}

} // namespace

// A VTIMEZONE stands for a database zone only when its TZID names that zone and their
// transitions agree over the years of its times; any other is written back as read, under its
// own TZID, and its times keep their instants.
TEST_F(KeptLinesTest, AZoneNoDatabaseZoneIsNamedForIsWrittenBackAsRead) {
    struct Case {
        const char* what;
        std::string block, tzid;
        std::vector<std::string> starts; // clock times of the TZID
        std::string written;             // the TZID of the export
        bool asRead;                     // the block is written as the file has it
        std::vector<std::string> utc;    // the events' starts in UTC
        std::string more = "";           // lines of the first event
    };
    const std::vector<Case> cases = {
        {"a fixed +07 of a name of its own", zoneBlock("TZID:Office Time\r\nX-OTHER-NOTE:as read\r\n", oneOffset("+0700")),
         "Office Time", {"20260310T090000"}, "Office Time", true, {"2026-03-10 02:00"}},
        {"a prefixed New York name", zoneBlock("TZID:/example.org/20260101_1/America/New_York\r\n", kNewYorkRules),
         "/example.org/20260101_1/America/New_York", {"20260310T090000"}, "America/New_York", false, {"2026-03-10 13:00"}},
        {"a Windows name", zoneBlock("TZID:Eastern Standard Time\r\n", kNewYorkRules), "Eastern Standard Time",
         {"20260310T090000"}, "America/New_York", false, {"2026-03-10 13:00"}},
        {"New York's rules under a name that names no zone", zoneBlock("TZID:Head office\r\n", kNewYorkRules),
         "Head office", {"20260310T090000", "20261210T090000"}, "Head office", true, {"2026-03-10 13:00", "2026-12-10 14:00"}},
        {"a location whose rules agree in the items' year",
         zoneBlock("TZID:East office\r\nX-LIC-LOCATION:America/New_York\r\n", kNewYorkUntil2026), "East office",
         {"20260310T090000"}, "America/New_York", false, {"2026-03-10 13:00"}},
        {"a location whose rules differ in one of the items' years",
         zoneBlock("TZID:East office\r\nX-LIC-LOCATION:America/New_York\r\n", kNewYorkUntil2026), "East office",
         {"20260310T090000", "20270320T100000"}, "East office", true, {"2026-03-10 13:00", "2027-03-20 15:00"}},
        {"a location whose rules differ in a year its series lasts into",
         zoneBlock("TZID:East office\r\nX-LIC-LOCATION:America/New_York\r\n", kNewYorkUntil2026), "East office",
         {"20260710T090000"}, "East office", true, {"2026-07-10 13:00", "2027-07-10 13:00"},
         "RRULE:FREQ=YEARLY;UNTIL=20271231T000000Z\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string items;
        for (const auto& s : c.starts) items += zonedEvent("e" + s, c.tzid, s, items.empty() ? c.more : "");
        const std::string text = roundTrip(calendar(c.block + items));
        std::vector<std::string> named, defined;
        for (size_t at = text.find(";TZID="); at != std::string::npos; at = text.find(";TZID=", at + 1))
            named.push_back(text.substr(at + 6, text.find(':', at) - at - 6));
        for (size_t at = text.find("\r\nTZID:"); at != std::string::npos; at = text.find("\r\nTZID:", at + 1))
            defined.push_back(text.substr(at + 7, text.find('\r', at + 2) - at - 7));
        EXPECT_EQ(named, std::vector<std::string>(c.starts.size() * 2, c.written)) << text;
        EXPECT_EQ(defined, std::vector<std::string>{c.written}) << text;
        EXPECT_EQ(text.find(c.block) != std::string::npos, c.asRead) << text;
        for (const auto& s : c.starts) EXPECT_TRUE(hasLine(text, "DTSTART;TZID=" + c.written + ":" + s)) << text;
        std::vector<Ref<EKEvent>> events = fetch(store, at(2026, 1, 1), at(2028, 1, 1));
        EXPECT_EQ(starts(events, "UTC"), c.utc);
    }
}

// Two files bring different zones of one TZID into one calendar: the later is kept under a
// name of its own, and each is written once. The same file again (its event a copy) adds no
// zone.
TEST_F(KeptLinesTest, TwoZonesOfOneTZIDAreWrittenUnderTwoNames) {
    useNewDevice();
    const std::string seven = calendar(zoneBlock("TZID:Office Time\r\n", oneOffset("+0700")) +
                                       zonedEvent("a", "Office Time", "20260310T090000"));
    const std::string fiveThirty = calendar(zoneBlock("TZID:Office Time\r\n", oneOffset("+0530")) +
                                            zonedEvent("b", "Office Time", "20260311T090000"));
    for (const auto* file : {&seven, &fiveThirty, &seven}) ASSERT_TRUE(importText(*file));
    const std::string text = exported();
    EXPECT_EQ(count(text, "BEGIN:VTIMEZONE"), 2u) << text;
    EXPECT_NE(text.find("BEGIN:VTIMEZONE\r\nTZID:Office Time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                        "TZOFFSETFROM:+0700\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("BEGIN:VTIMEZONE\r\nTZID:Office Time-2\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                        "TZOFFSETFROM:+0530\r\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(hasLine(text, "DTSTART;TZID=Office Time:20260310T090000")) << text;
    EXPECT_TRUE(hasLine(text, "DTSTART;TZID=Office Time-2:20260311T090000")) << text;
    EXPECT_EQ(starts(fetch(store, at(2026, 3, 1), at(2026, 4, 1)), "UTC"),
              (std::vector<std::string>{"2026-03-10 02:00", "2026-03-10 02:00", "2026-03-11 03:30"}));
    // What was written reads back as itself.
    EXPECT_EQ(roundTrip(text), text);
}

namespace {

// Summer time from the first Sunday of February to the first Sunday of October, at 03:00:
// Newfoundland's offsets (-0330/-0230), on days no database zone changes on.
const std::string kHarbourRules =
    "BEGIN:STANDARD\r\nDTSTART:20001001T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=1SU\r\nTZOFFSETFROM:-0230\r\n"
    "TZOFFSETTO:-0330\r\nTZNAME:HST\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:20000206T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=2;BYDAY=1SU\r\nTZOFFSETFROM:-0330\r\nTZOFFSETTO:-0230\r\nTZNAME:HDT\r\nEND:DAYLIGHT\r\n";

// The same offsets, summer time from the third Sunday of January to the second Sunday of April.
const std::string kEarlyHarbourRules =
    "BEGIN:STANDARD\r\nDTSTART:20000409T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=2SU\r\nTZOFFSETFROM:-0230\r\n"
    "TZOFFSETTO:-0330\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:20000116T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=1;BYDAY=3SU\r\nTZOFFSETFROM:-0330\r\nTZOFFSETTO:-0230\r\nEND:DAYLIGHT\r\n";

// "UID yyyy-mm-dd hh:mm" in UTC of every occurrence of a file's events, as python3-icalendar
// reads them: DTSTART in the file's VTIMEZONE of its TZID, repeated by its RRULE (a UTC UNTIL
// taken as the clock time of that zone, as the rule's walk over clock times needs).
std::vector<std::string> pythonStarts(const std::string& path, const std::string& scratch) {
    const std::string script =
        "import icalendar,sys,datetime\n"
        "from dateutil.rrule import rrulestr\n"
        "c=icalendar.Calendar.from_ical(open(sys.argv[1],'rb').read())\n"
        "zones={str(z['TZID']):z.to_tz() for z in c.walk('VTIMEZONE')}\n"
        "for e in c.walk('VEVENT'):\n"
        "  p=e['DTSTART']; tz=zones[str(p.params['TZID'])]; t=p.dt.replace(tzinfo=None)\n"
        "  rule=e['RRULE'] if 'RRULE' in e else None\n"
        "  if rule and 'UNTIL' in rule:\n"
        "    u=rule['UNTIL'][0]; rule['UNTIL']=[u.astimezone(tz).replace(tzinfo=None) if u.tzinfo else u]\n"
        "  times=list(rrulestr(rule.to_ical().decode(),dtstart=t)) if rule else [t]\n"
        "  for t in times:\n"
        "    a=tz.localize(t) if hasattr(tz,'localize') else t.replace(tzinfo=tz)\n"
        "    print(str(e['UID']), a.astimezone(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M'))\n";
    std::ofstream(scratch) << script;
    std::vector<std::string> out;
    if (FILE* p = popen(("/usr/bin/python3 " + scratch + " " + path + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out.emplace_back(buf, strcspn(buf, "\n"));
        pclose(p);
    }
    return out;
}

std::vector<Ref<EKEvent>> titled(const std::vector<Ref<EKEvent>>& events, const std::string& title) {
    std::vector<Ref<EKEvent>> out;
    for (auto& e : events)
        if (e->title == title) out.push_back(e);
    return out;
}

} // namespace

// A series in a zone no database zone stands for repeats at its clock time by the block's own
// rules: across the block's transitions, not those of the zone of the same offsets.
TEST_F(KeptLinesTest, SeriesInAKeptZoneRepeatByTheBlocksOwnRules) {
    struct Case {
        const char* what;
        std::string earlier; // a file the calendar took before
        std::string tzid, rules, written;
        std::string start, rule;
        std::vector<std::string> utc;
    };
    const std::string harbour = calendar(zoneBlock("TZID:Harbour Time\r\n", kHarbourRules) +
                                         zonedEvent("first", "Harbour Time", "20260105T090000"));
    const std::vector<Case> cases = {
        {"weekly across summer time from February", "", "Harbour Time", kHarbourRules, "Harbour Time", "20260119T090000",
         "FREQ=WEEKLY;COUNT=8",
         {"2026-01-19 12:30", "2026-01-26 12:30", "2026-02-02 11:30", "2026-02-09 11:30", "2026-02-16 11:30",
          "2026-02-23 11:30", "2026-03-02 11:30", "2026-03-09 11:30"}},
        {"daily across its end in October", "", "Harbour Time", kHarbourRules, "Harbour Time", "20261002T090000",
         "FREQ=DAILY;UNTIL=20261005T235959Z",
         {"2026-10-02 11:30", "2026-10-03 11:30", "2026-10-04 12:30", "2026-10-05 12:30"}},
        {"one offset", "", "Valley Time", oneOffset("+0545"), "Valley Time", "20260327T090000", "FREQ=DAILY;COUNT=3",
         {"2026-03-27 03:15", "2026-03-28 03:15", "2026-03-29 03:15"}},
        {"other rules under a TZID the calendar holds", harbour, "Harbour Time", kEarlyHarbourRules, "Harbour Time-2",
         "20260112T090000", "FREQ=WEEKLY;COUNT=6",
         {"2026-01-12 12:30", "2026-01-19 11:30", "2026-01-26 11:30", "2026-02-02 11:30", "2026-02-09 11:30",
          "2026-02-16 11:30"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice();
        if (!c.earlier.empty()) {
            ASSERT_TRUE(importText(c.earlier));
        }
        ASSERT_TRUE(importText(calendar(zoneBlock("TZID:" + c.tzid + "\r\n", c.rules) +
                                        zonedEvent("series", c.tzid, c.start, "RRULE:" + c.rule + "\r\n"))));
        auto check = [&] {
            EXPECT_EQ(starts(titled(fetch(store, at(2025, 12, 1), at(2027, 1, 1)), "series"), "UTC"), c.utc);
            // A range of half an hour from each start finds that occurrence, and only it.
            for (const auto& s : c.utc) {
                NSDate from = at(std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)), std::stoi(s.substr(8, 2)),
                                 std::stoi(s.substr(11, 2)), std::stoi(s.substr(14, 2)), "UTC");
                EXPECT_EQ(starts(titled(fetch(store, from, from.dateByAddingTimeInterval(1800)), "series"), "UTC"),
                          std::vector<std::string>{s});
            }
        };
        check();
        const std::string text = exported();
        EXPECT_TRUE(hasLine(text, "DTSTART;TZID=" + c.written + ":" + c.start)) << text;
        EXPECT_NE(text.find(zoneBlock("TZID:" + c.written + "\r\n", c.rules)), std::string::npos) << text;
        // What was written reads back as itself, on a device that never saw the file.
        useNewDevice();
        ASSERT_TRUE(importText(text));
        EXPECT_EQ(exported(), text);
        check();
        // Another reader places the same occurrences by the block.
        const std::string path = folder_.path() + "/zone.ics";
        std::ofstream(path, std::ios::binary) << text;
        std::vector<std::string> python;
        for (const auto& line : pythonStarts(path, folder_.path() + "/starts.py")) {
            if (line.rfind("series ", 0) == 0) python.push_back(line.substr(7));
        }
        EXPECT_EQ(python, c.utc);
    }
}

// A store whose items name the zone of their block's offsets (as stores were written before
// items named their block's zone) reads them by the block's rules; a block that cannot be read
// leaves its items where they are stored, in the zone of its offsets, with a log line.
TEST_F(KeptLinesTest, ItemsStoredInTheZoneOfTheirBlocksOffsetsAreTheBlocks) {
    const std::vector<std::string> byBlock = {"2026-01-26 12:30", "2026-02-02 11:30", "2026-02-09 11:30"};
    const std::vector<std::string> byStJohns = {"2026-01-26 12:30", "2026-02-02 12:30", "2026-02-09 12:30"};
    struct Case {
        const char* what;
        std::string sql; // ?1: the zone name the items are stored in
        std::vector<std::string> utc;
        bool logged;
    };
    const std::vector<Case> cases = {
        {"items in the zone of the offsets",
         "UPDATE items SET tz = 'America/St_Johns'; UPDATE calendars SET kept = replace(kept, '?1', 'America/St_Johns')",
         byBlock, false},
        {"a block that cannot be read",
         "UPDATE items SET tz = 'America/St_Johns'; UPDATE calendars SET kept = replace(replace(kept, '?1', "
         "'America/St_Johns'), 'TZOFFSETTO:', 'X-TZOFFSETTO:')",
         byStJohns, true},
        {"items in a block's zone that no calendar holds",
         "UPDATE items SET tz = 'America/St_Johns 0123456789abcdef Lost Time'; UPDATE calendars SET kept = NULL",
         byStJohns, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice();
        ASSERT_TRUE(importText(calendar(zoneBlock("TZID:Harbour Time\r\n", kHarbourRules) +
                                        zonedEvent("series", "Harbour Time", "20260126T090000", "RRULE:FREQ=WEEKLY;COUNT=3\r\n"))));
        const std::string before = exported();
        const std::string stored = titled(fetch(store, at(2026, 1, 1), at(2026, 2, 1)), "series").at(0)->timeZone->name();
        ASSERT_NE(stored.find("Harbour Time"), std::string::npos) << stored;
        store.reset();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(EKEventStoreStorePath().c_str(), &db), SQLITE_OK);
        std::string sql = c.sql;
        for (size_t at; (at = sql.find("?1")) != std::string::npos;) sql.replace(at, 2, stored);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        std::vector<std::string> log;
        NSLogSetCapture([&](const std::string& line) { log.push_back(line); });
        store = EKEventStore::make();
        EXPECT_EQ(starts(fetch(store, at(2026, 1, 1), at(2026, 3, 1)), "UTC"), c.utc);
        const std::string text = exported();
        NSLogSetCapture(nullptr);
        EXPECT_EQ(!log.empty(), c.logged);
        if (!c.logged) {
            EXPECT_EQ(text, before);
        }
    }
}

// Edits keep an event in its kept zone, also when it moves to another calendar; a database zone
// chosen for it takes it out.
TEST_F(KeptLinesTest, AnEventLeavesItsKeptZoneOnlyForAnotherZone) {
    useNewDevice();
    ASSERT_TRUE(importText(calendar(zoneBlock("TZID:Harbour Time\r\n", kHarbourRules) +
                                    zonedEvent("series", "Harbour Time", "20260126T090000", "RRULE:FREQ=WEEKLY;COUNT=3\r\n") +
                                    zonedEvent("single", "Harbour Time", "20260210T090000"))));
    auto first = [&] { return titled(fetch(store, at(2026, 1, 1), at(2026, 3, 1)), "series").at(0); };
    auto e = first();
    e->title = "series";
    e->location = "Pier";
    e->startDate = e->startDate.dateByAddingTimeInterval(3600);
    e->endDate = e->endDate.dateByAddingTimeInterval(3600);
    ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanFutureEvents, true));
    EXPECT_EQ(starts(titled(fetch(store, at(2026, 1, 1), at(2026, 3, 1)), "series"), "UTC"),
              (std::vector<std::string>{"2026-01-26 13:30", "2026-02-02 12:30", "2026-02-09 12:30"}));
    std::string text = exported();
    EXPECT_TRUE(hasLine(text, "DTSTART;TZID=Harbour Time:20260126T100000")) << text;
    // Moved to a calendar of its own, it takes its zone's block along.
    auto other = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, store);
    other->title = "Other";
    ASSERT_TRUE(store->saveCalendarCommitError(other, true));
    auto single = titled(fetch(store, at(2026, 1, 1), at(2026, 3, 1)), "single").at(0);
    single->calendar = other;
    ASSERT_TRUE(store->saveEventSpanCommitError(single, EKSpanThisEvent, true));
    std::string moved;
    ASSERT_TRUE(EKICalendarExportCalendar(store, "Other", &moved));
    EXPECT_TRUE(hasLine(moved, "DTSTART;TZID=Harbour Time:20260210T090000")) << moved;
    EXPECT_NE(moved.find(zoneBlock("TZID:Harbour Time\r\n", kHarbourRules)), std::string::npos) << moved;
    e = first();
    e->timeZone = NSTimeZone::timeZoneWithName("America/St_Johns");
    ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanFutureEvents, true));
    EXPECT_EQ(starts(titled(fetch(store, at(2026, 1, 1), at(2026, 3, 1)), "series"), "UTC"),
              (std::vector<std::string>{"2026-01-26 13:30", "2026-02-02 13:30", "2026-02-09 13:30"}));
    text = exported();
    EXPECT_TRUE(hasLine(text, "DTSTART;TZID=America/St_Johns:20260126T100000")) << text;
    EXPECT_EQ(text.find("Harbour Time"), std::string::npos) << text;
}

// A to-do due in a kept zone keeps its clock time in that zone, and its due date is written
// under the block's TZID, from a list of its own.
TEST_F(KeptLinesTest, AToDoDueInAKeptZoneIsWrittenUnderItsBlock) {
    const std::string text = roundTrip(calendar(zoneBlock("TZID:Harbour Time\r\n", kHarbourRules) +
                                                toDo("DUE;TZID=Harbour Time:20260202T090000\r\n")));
    EXPECT_TRUE(hasLine(text, "DUE;TZID=Harbour Time:20260202T090000")) << text;
    EXPECT_EQ(count(text, "BEGIN:VTIMEZONE"), 1u) << text;
    auto found = reminders();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(found[0]->dueDateComponents);
    const NSDateComponents& due = *found[0]->dueDateComponents;
    EXPECT_EQ(due.hour, 9);
    ASSERT_TRUE(due.timeZone);
    EXPECT_EQ(clock(*due.date(), "UTC"), "2026-02-02 11:30");
}
