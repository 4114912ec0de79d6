// iCalendar files: what other writers produce, what python3-icalendar reads back, the round
// trip, and broken files that store nothing.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <atomic>
#include <functional>
#include <set>
#include <sqlite3.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>
#include "EventKitTestFixture.h"
#include "eventkit/EKICalendarInternal.h"
#include "foundation/NSRunLoop.h"

namespace {

// The fixtures' folder is compiled in by the build, so the tests do not depend on the directory
// they are started from.
std::string fixture(const std::string& name) { return std::string(QB_FIXTURES_DIR) + "/ics/" + name; }

// Binary mode keeps CRLF and stray bytes as they are, which the comparisons with whole files need.
// A file that cannot be opened reads as an empty text, so a missing one shows up as a failed
// comparison.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a command writes, or "python failed: " and it when the command failed.
std::string commandOutput(const std::string& cmd) {
    // The pipe carries the command's standard output; callers that also want its errors add 2>&1
    // to the command. When no shell can be started the result is empty.
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        if (pclose(p) != 0) return "python failed: " + out;
    }
    return out;
}

// Runs python3-icalendar over a file; its output, or "" when it failed.
std::string pythonRead(const std::string& path) {
    // Prints one line for each event or to-do in the order of the file, unsorted, so it also shows
    // the order an export writes. A line has the kind, the title, the start or else the due date,
    // whether there is a rule, whether it is a changed occurrence, and the number of alarms.
    std::string cmd = "/usr/bin/python3 -c \"import icalendar,sys\n"
                      "c = icalendar.Calendar.from_ical(open(sys.argv[1],'rb').read())\n"
                      "for e in c.walk():\n"
                      "  if e.name in ('VEVENT','VTODO'):\n"
                      "    d = e.get('DTSTART') or e.get('DUE')\n"
                      "    print(e.name, e.get('SUMMARY'), d.dt.isoformat() if d else '-', 'RRULE' in e, 'RECURRENCE-ID' in e, len(e.walk('VALARM')))\n"
                      "\" " + path + " 2>&1";
    return commandOutput(cmd);
}

} // namespace

// Tests import a text or fixture into `store`, look at it through the store's own fetches, export
// it and often import the export on a second device. The helpers share the member `store`, which
// useNewDevice replaces, so events fetched earlier belong to the store before.
class ICalendarTest : public EventKitTest {
protected:
    Ref<EKEventStore> store;
    void SetUp() override {
        EventKitTest::SetUp();
        store = EKEventStore::make();
    }
    // Leaves out the import's summary. Tests that need its warnings or counts call
    // EKICalendarImportFile themselves.
    bool import(const std::string& path, NSError* error = nullptr, const std::string& name = "", bool subscribed = false) {
        EKICalendarImportOptions o;
        o.calendarName = name;
        o.subscribed = subscribed;
        return EKICalendarImportFile(store, path, o, nullptr, error);
    }
    // A failed export fails the test but does not end it; the caller then works with the text as
    // far as it got.
    std::string exported(const std::string& name) {
        std::string text;
        NSError e;
        EXPECT_TRUE(EKICalendarExportCalendar(store, name, &text, &e)) << e.localizedDescription;
        return text;
    }
    // A new device of its own, with access granted, in the test's folder.
    void useNewDevice(const std::string& name) {
        // The device is switched before access is granted and the store made, since both act on
        // the current device. Each name gives a folder of its own, so a case does not see what an
        // earlier one stored.
        Device::useFolder(folder_.path() + "/" + name);
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
        store = EKEventStore::make();
    }
    // Writes to the test's folder, whatever device is in use, and replaces a file of the same
    // name. An export written here can therefore be read after the change to a new device.
    std::string write(const std::string& name, const std::string& text) {
        std::string path = folder_.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The one event of a file holding `lines` in a VEVENT on 2026-03-10, imported into "Old";
    // null (and the test failed) when it did not come in alone.
    Ref<EKEvent> importOneEvent(const std::string& lines, const std::string& fileStart = "") {
        // `lines` go straight before END:VEVENT, so the last of them must bring its own line
        // break. `fileStart` comes before the first line, for a byte-order mark.
        const std::string path = write("one.ics", fileStart + "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n"
                                                             "UID:one@test\r\nDTSTART:20260310T090000\r\n" +
                                                      lines + "END:VEVENT\r\nEND:VCALENDAR\r\n");
        NSError error;
        EXPECT_TRUE(import(path, &error, "Old")) << error.localizedDescription;
        auto events = fetch(store, at(2026, 3, 1), at(2026, 4, 1));
        EXPECT_EQ(events.size(), 1u);
        // More than one event would mean that the lines were read as something else, so none is
        // returned; callers assert on the result before they use it.
        return events.size() == 1 ? events[0] : nullptr;
    }
};

// Reads one fixture with a bit of everything and checks it through the store's own interface: the
// series with its exception and its moved occurrence, the all-day event, the relative alarm, and a
// to-do whose alarm is tied to a place.
TEST_F(ICalendarTest, SeriesExceptionsDetachedOccurrencesAlarmsAndToDosComeIn) {
    NSError error;
    ASSERT_TRUE(import(fixture("home.ics"), &error)) << error.localizedDescription;
    // The calendar that the import made is the last one listed. Fetching from it alone keeps the
    // device's other calendars out of the count.
    auto home = store->calendarsForEntityType(EKEntityTypeEvent).back();
    EXPECT_EQ(home->title, "Home");
    auto events = fetch(store, at(2026, 1, 1), at(2026, 4, 1), std::vector<Ref<EKCalendar>>{home});
    std::vector<std::string> seen;
    for (auto& e : events) seen.push_back(clock(e->startDate) + " " + e->title);
    EXPECT_EQ(seen.size(), 10u) << "ten occurrences, one skipped, plus the all-day event";
    EXPECT_EQ(seen[0], "2026-01-05 09:00 Weekly standup, with a comma");
    EXPECT_EQ(seen[1], "2026-01-12 11:00 Moved standup");
    EXPECT_EQ(seen[2], "2026-01-26 09:00 Weekly standup, with a comma") << "19 January is an exception date";
    // The occurrence moved to 11:00 came as an item of its own with a RECURRENCE-ID. It must stand
    // as a detached occurrence of the series and not beside the one it replaces, which the count
    // of ten would betray.
    EXPECT_TRUE(events[1]->isDetached());
    ASSERT_EQ(events[0]->alarms().size(), 1u);
    // The offset is in seconds from the start, negative before it: 15 minutes are 900.
    EXPECT_EQ(events[0]->alarms()[0]->relativeOffset, -900);
    EXPECT_EQ(events[0]->calendarItemExternalIdentifier(), "weekly-1@test");

    auto lists = store->calendarsForEntityType(EKEntityTypeReminder);
    EXPECT_EQ(lists.back()->title, "Home");
    std::vector<Ref<EKReminder>> reminders;
    // The completion may run while this thread waits in the main loop, so `done` is atomic and set
    // last: once it reads true, the reminders have been handed over.
    std::atomic<bool> done{false};
    store->fetchRemindersMatchingPredicateCompletion(store->predicateForRemindersInCalendars(std::vector<Ref<EKCalendar>>{lists.back()}),
                                                     [&](auto r) { reminders = std::move(r); done = true; });
    ASSERT_TRUE(runMainLoopUntil([&] { return done.load(); }, 5));
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_EQ(reminders[0]->priority, 1);
    ASSERT_EQ(reminders[0]->alarms().size(), 1u);
    auto& loc = reminders[0]->alarms()[0]->structuredLocation;
    // The place and its coordinates are asserted together before the lines below reach through
    // them.
    ASSERT_TRUE(loc && loc->geoLocation);
    EXPECT_EQ(loc->title, "Shop");
    EXPECT_DOUBLE_EQ(loc->geoLocation->coordinate.latitude, 52.52);
    EXPECT_EQ(loc->radius, 150);
    EXPECT_EQ(reminders[0]->alarms()[0]->proximity, EKAlarmProximityEnter);
}

// Covers what another program's file has that home.ics does not test: folded lines, a zone
// described in the file, a length instead of an end, and an all-day event that gives no end.
TEST_F(ICalendarTest, OtherWritersFoldingZonesWithRdatesAndAllDayWithoutEnd) {
    NSError error;
    ASSERT_TRUE(import(fixture("other-writer.ics"), &error)) << error.localizedDescription;
    auto events = fetch(store, at(2026, 1, 1), at(2027, 1, 1));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]->title, "A summary that a writer folded over two lines because it is rather long indeed");
    // Read in UTC so that a mistake in the zone's summer time shows: 14:00 in Berlin in July is
    // 12:00, with winter time it would be 13:00.
    EXPECT_EQ(clock(events[0]->startDate, "UTC"), "2026-07-10 12:00") << "summer time of the file's own zone";
    EXPECT_EQ(events[0]->timeZone->name(), "Europe/Berlin") << events[0]->timeZone->name();
    EXPECT_EQ(events[0]->location, "Room 4; second floor");
    EXPECT_EQ(clock(events[1]->startDate, "UTC"), "2026-08-01 12:00");
    EXPECT_EQ(events[1]->endDate.timeIntervalSinceDate(events[1]->startDate), 45 * 60);
    EXPECT_TRUE(events[2]->isAllDay());
    EXPECT_EQ(clock(events[2]->endDate), "2026-12-25 00:00") << "an all-day event without DTEND lasts its day";
}

// Two checks on one export: another reader finds the same items in it, and this reader, on an
// empty device, makes of it a calendar whose export is equal byte for byte.
TEST_F(ICalendarTest, ExportsArePythonReadableAndTheRoundTripIsStable) {
    ASSERT_TRUE(import(fixture("home.ics")));
    std::string first = exported("Home");
    std::string path = write("first.ics", first);
    // The series and its moved occurrence come after the all-day event of March although they
    // begin in January, since single events are written before series.
    EXPECT_EQ(pythonRead(path),
              "VEVENT All day 2026-03-01 False False 0\n"
              "VEVENT Weekly standup, with a comma 2026-01-05T09:00:00+01:00 True False 1\n"
              "VEVENT Moved standup 2026-01-12T11:00:00+01:00 False True 0\n"
              "VTODO Buy milk 2026-01-10 False False 1\n");
    Device::useFolder(folder_.path() + "/second-device");
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
    store = EKEventStore::make();
    ASSERT_TRUE(import(path));
    // Comparing whole texts also catches a property that is lost or doubled on the way in, which a
    // comparison of events would miss.
    EXPECT_EQ(exported("Home"), first);
}

// A calendar holding most of the store's rows and one holding few are read in different ways;
// either export holds its own events, its series and their changed occurrences, and no other's.
TEST_F(ICalendarTest, ACalendarOfManyRowsAndOneOfFewExportTheirOwnEventsAlone) {
    // `singles` events, and a weekly series with its second occurrence moved, all of `prefix`.
    auto calendarOf = [](const std::string& prefix, int singles) {
        // The single events fall on 10 March and the days after it, so `singles` can be at most 22
        // before the dates leave the month. The title is the prefix, and the UIDs carry it too,
        // which shows at once whose event strayed into an export.
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
        for (int k = 0; k < singles; ++k)
            text += "BEGIN:VEVENT\r\nUID:" + prefix + std::to_string(k) + "@test\r\nDTSTART:202603" +
                    std::to_string(10 + k) + "T090000Z\r\nSUMMARY:" + prefix + "\r\nEND:VEVENT\r\n";
        // The series has its occurrences on 2, 9 and 16 March at 08:00 UTC; the second item moves
        // the one of 9 March to 10:00 under the same UID.
        text += "BEGIN:VEVENT\r\nUID:" + prefix + "-series@test\r\nDTSTART:20260302T080000Z\r\n"
                "RRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:" + prefix + "\r\nEND:VEVENT\r\n"
                "BEGIN:VEVENT\r\nUID:" + prefix + "-series@test\r\nRECURRENCE-ID:20260309T080000Z\r\n"
                "DTSTART:20260309T100000Z\r\nSUMMARY:" + prefix + " moved\r\nEND:VEVENT\r\n";
        return text + "END:VCALENDAR\r\n";
    };
    NSError error;
    // Big gets 12 single events, a series and a changed occurrence, 14 items; Small gets 1 and the
    // same two, 3 items. Of the 17, Big thus holds most and Small few.
    ASSERT_TRUE(import(write("big.ics", calendarOf("big", 12)), &error, "Big")) << error.localizedDescription;
    ASSERT_TRUE(import(write("small.ics", calendarOf("small", 1)), &error, "Small")) << error.localizedDescription;
    // The UIDs an export writes, in its order.
    auto uids = [](const std::string& text) {
        std::vector<std::string> out;
        // The pattern takes in the line break before UID, six characters in all, so the value
        // starts at `at` + 6 and runs to the next line break. It cannot match a property whose
        // name merely ends in UID.
        for (size_t at = text.find("\r\nUID:"); at != std::string::npos; at = text.find("\r\nUID:", at + 1))
            out.push_back(text.substr(at + 6, text.find("\r\n", at + 6) - at - 6));
        return out;
    };
    auto singlesOf = [](const std::string& prefix, int n) {
        std::vector<std::string> out;
        for (int k = 0; k < n; ++k) out.push_back(prefix + std::to_string(k) + "@test");
        // Shorter UIDs come first, so big9 stands before big10; by letters alone big10 would come
        // after big1. The export is expected in this order.
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; });
        return out;
    };
    struct Case {
        std::string calendar;
        std::vector<std::string> uids;
    };
    std::vector<Case> cases = {{"Big", singlesOf("big", 12)}, {"Small", singlesOf("small", 1)}};
    for (auto& c : cases) {
        const std::string prefix = c.calendar == "Big" ? "big" : "small";
        // The series' UID is expected twice and last: once for the series and once for its changed
        // occurrence, which shares it.
        c.uids.push_back(prefix + "-series@test");
        c.uids.push_back(prefix + "-series@test");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calendar);
        const std::string text = exported(c.calendar);
        EXPECT_EQ(uids(text), c.uids);
        // The UID list would look the same if the changed occurrence had lost its place, so the
        // line that names it is looked for as well.
        EXPECT_NE(text.find("RECURRENCE-ID:20260309T080000Z"), std::string::npos);
    }
}

// Files other programs write with faults in them: what can be read comes in, and each fault
// is told with its line and what was done instead.
TEST_F(ICalendarTest, FaultyFilesBringInWhatCanBeReadAndSayWhatWasLeftOut) {
    const std::string head = "BEGIN:VCALENDAR\nVERSION:2.0\n";
    const std::string good = "BEGIN:VEVENT\nUID:good\nDTSTART:20260101T100000Z\nSUMMARY:fine\nEND:VEVENT\n"; // lines 3-7
    auto event = [](const std::string& uid, const std::string& lines) {
        return "BEGIN:VEVENT\nUID:" + uid + "\nSUMMARY:" + uid + "\n" + lines + "END:VEVENT\n";
    };
    const std::string end = "END:VCALENDAR\n";
    // `seen` and `warnings` are expected in order and complete in number. `leftOut` counts items
    // that were not stored, while a fault that cost a rule or a date alone leaves it at 0.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> seen;     // each event: start in UTC, title
        std::vector<std::string> warnings; // each: "LINE: PROPERTY: " and the start of what
        long leftOut;
    };
    const std::vector<Case> cases = {
        {"an item the file's end cuts off", head + good + "BEGIN:VEVENT\nUID:x\nDTSTART:20260101T100000Z\n",
         {"2026-01-01 10:00 fine"},
         {"8: VEVENT: the file ends before END:VEVENT, and the event was left out",
          "10: VCALENDAR: the file ends before END:VCALENDAR (BEGIN on line 1), and it was closed there"},
         1},
        {"END of a block not open, END of the calendar closing an item",
         head + "BEGIN:VEVENT\nUID:a\nDTSTART:20260102T100000Z\nEND:VTODO\nEND:VCALENDARD\nEND:VCALENDAR\n", {"2026-01-02 10:00 "},
         {"6: END: \"END:VTODO\" closes no open block, and it was skipped",
          "7: END: \"END:VCALENDARD\" closes no open block, and it was skipped",
          "8: VEVENT: no END:VEVENT for BEGIN:VEVENT on line 3, and it was closed by END:VCALENDAR"},
         0},
        {"bare BEGIN and END lines", head + "BEGIN\n" + good + "END\n" + end, {"2026-01-01 10:00 fine"},
         {"3: BEGIN: a line without a block name, and it was skipped", "9: END: a line without a block name"}, 0},
        {"BEGIN:VEVENT inside an open event", head + "BEGIN:VEVENT\nUID:a\nSUMMARY:a\nDTSTART:20260102T100000Z\n" + good + end,
         {"2026-01-01 10:00 fine", "2026-01-02 10:00 a"},
         {"7: VEVENT: no END:VEVENT for BEGIN:VEVENT on line 3, and it was closed by BEGIN:VEVENT"}, 0},
        {"an unreadable RRULE: a single event", readFile(fixture("bad-rrule.ics")), {"2026-01-01 09:00 ", "2026-01-01 09:00 ok"},
         {"11: RRULE: cannot read \"FREQ=SOMETIMES\", and the event came in once"}, 0},
        {"a rule more often than daily: a single event", head + event("h", "DTSTART:20260102T100000Z\nRRULE:FREQ=HOURLY\n") + end,
         {"2026-01-02 10:00 h"}, {"7: RRULE: repeats more often than daily, and the event came in once"}, 0},
        {"a date the calendar lacks", head + good + event("x", "DTSTART:20261345T100000\n") + end, {"2026-01-01 10:00 fine"},
         {"11: DTSTART: "}, 1},
        {"DTSTART not a time", head + event("x", "DTSTART:20210527Z\n") + event("y", "DTSTART;VALUE=DATE:Next Year\n") + good + end,
         {"2026-01-01 10:00 fine"},
         {"6: DTSTART: cannot read \"20210527Z\", and the event was left out",
          "11: DTSTART: cannot read \"Next Year\", and the event was left out"},
         2},
        {"no DTSTART", head + good + "BEGIN:VEVENT\nUID:x\nDTSTART:\nEND:VEVENT\n" + end, {"2026-01-01 10:00 fine"},
         {"8: VEVENT: no DTSTART, and the event was left out"}, 1},
        {"an unreadable RECURRENCE-ID", head + good + event("good", "RECURRENCE-ID:soon\nDTSTART:20260108T100000Z\n") + end,
         {"2026-01-01 10:00 fine"}, {"11: RECURRENCE-ID: cannot read \"soon\", and the event was left out"}, 1},
        {"an end before the start", head + event("e", "DTSTART:20260102T100000Z\nDTEND:20260101T100000Z\n") + end,
         {"2026-01-02 10:00 e"}, {"7: DTEND: the event ends before it starts, and it ends at its start"}, 0},
        {"a zone that is nowhere: the device's", head + event("z", "DTSTART;TZID=Mars/Olympus:20260102T100000\n") + end,
         {"2026-01-02 09:00 z"},
         {"6: DTSTART: no VTIMEZONE for the zone \"Mars/Olympus\", and its times were read in the device's zone Europe/Berlin"}, 0},
        {"libical's error mark", head + event("m", "DTSTART:20260102T100000Z\nX-LIC-ERROR:No value for SUMMARY\n") + end,
         {"2026-01-02 10:00 m"}, {"7: X-LIC-ERROR: another program's note of an error, and it was skipped"}, 0},
        {"the stamps never cost an item",
         head + event("s", "DTSTART:20260102T100000Z\nDTSTAMP;VALUE=DATE:20200101T000000Z\nCREATED:yesterday\nLAST-MODIFIED:2020\n") + end,
         {"2026-01-02 10:00 s"},
         {"8: CREATED: cannot read \"yesterday\", and it was left out", "9: LAST-MODIFIED: cannot read \"2020\", and it was left out"}, 0},
        {"read again by the value's form, and without a parameter that is not NAME=VALUE",
         head + event("f", "DTSTART;VALUE=DATE:20110804T120000\nDTEND;X-FOO:20110804T130000\n") + end, {"2011-08-04 10:00 f"}, {}, 0},
        {"an unreadable EXDATE and RDATE leave out that date",
         head + event("r", "DTSTART:20260105T100000Z\nRRULE:FREQ=DAILY;COUNT=3\nEXDATE:20260106T100000Z,someday\nRDATE:never\n") + end,
         {"2026-01-05 10:00 r", "2026-01-07 10:00 r"},
         {"8: EXDATE: cannot read \"someday\", and that date was left out", "9: RDATE: cannot read \"never\", and that date was left out"},
         0},
        {"text outside of the calendar", "PRODID:stray\n" + head + good + end + "stray\n", {"2026-01-01 10:00 fine"},
         {"1: PRODID: text outside of BEGIN:VCALENDAR, and it was skipped", "10: STRAY: text outside of BEGIN:VCALENDAR"}, 0},
        {"only journal entries: no calendar", head + "BEGIN:VJOURNAL\nUID:j\nSUMMARY:Notes\nEND:VJOURNAL\n" + end, {},
         {"3: VJOURNAL: a journal entry, which the calendar store does not keep, and it was left out"}, 1},
    };
    // `c` is a reference into the vector, so its address less the vector's start is the case's
    // index. That number names the device's folder; with a copy of the case the subtraction would
    // have no meaning.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        const std::string path = write("faulty.ics", c.text);
        EKICalendarImportResult result;
        NSError error;
        // A file of which nothing could be read fails, with the same warnings.
        ASSERT_EQ(EKICalendarImportFile(store, path, {}, &result, &error), !c.seen.empty() || c.leftOut == 0)
            << error.localizedDescription;
        std::vector<std::string> seen;
        // The range from 2010 to 2028 takes in the dates of all cases, the one of 2011 included.
        // Reading the starts in UTC makes them independent of the zone each event was given.
        for (auto& e : fetch(store, at(2010, 1, 1), at(2028, 1, 1))) seen.push_back(clock(e->startDate, "UTC") + " " + e->title);
        EXPECT_EQ(seen, c.seen);
        // The number is asserted before the loop, since the loop indexes both lists by the
        // expected one's length.
        ASSERT_EQ(result.warnings.size(), c.warnings.size()) << ::testing::PrintToString(result.warnings);
        for (size_t k = 0; k < c.warnings.size(); ++k)
            EXPECT_EQ(result.warnings[k].rfind(path + ":" + c.warnings[k], 0), 0u) << result.warnings[k];
        EXPECT_EQ(result.leftOut, c.leftOut);
        // A calendar is made when an event came in and not otherwise, so a file of journal entries
        // leaves no empty calendar behind.
        EXPECT_EQ(result.madeCalendar, !c.seen.empty());
    }
}

// To-dos and alarms: a repeating to-do needs a due date in the store.
TEST_F(ICalendarTest, FaultyToDosAndAlarmsComeInMended) {
    const std::string head = "BEGIN:VCALENDAR\nVERSION:2.0\n";
    // The file's head takes two lines, BEGIN:VTODO and UID the next two, which is why the warnings
    // for the first line of a case say 5.
    struct Case {
        const char* what;
        std::string lines; // of the VTODO, from line 5
        std::string due;   // "-" none
        size_t rules;
        std::string completed; // "-" none
        std::vector<std::string> alarms; // absolute in UTC, or the offset
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"repeating without DUE: DTSTART is its due date", "DTSTART;VALUE=DATE:20260310\nRRULE:FREQ=WEEKLY\n", "2026-03-10", 1, "-", {},
         {"6: RRULE: a repeating to-do without DUE, and its DTSTART became its due date"}},
        {"repeating without either: once", "RRULE:FREQ=WEEKLY\n", "-", 0, "-", {},
         {"5: RRULE: a repeating to-do without DUE or DTSTART, and it came in once"}},
        // The bare parameter is dropped: a clock time of the device.
        {"a zone written as a bare parameter", "COMPLETED;America/New_York:20170221T000000\nSTATUS:COMPLETED\n", "-", 0,
         "2017-02-21 00:00", {}, {}},
        {"an absolute trigger without its type, and one that cannot be read",
         "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:19980403T120000Z\nEND:VALARM\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:soon\nEND:VALARM\n",
         "-", 0, "-", {"1998-04-03 12:00"}, {"11: TRIGGER: cannot read \"soon\", and the alarm was left out"}},
        {"an unreadable DUE", "DUE:tomorrow\n", "-", 0, "-", {}, {"5: DUE: cannot read \"tomorrow\", and the to-do came in without a due date"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        const std::string path = write("todo.ics", head + "BEGIN:VTODO\nUID:t\n" + c.lines + "SUMMARY:t\nEND:VTODO\nEND:VCALENDAR\n");
        EKICalendarImportResult result;
        NSError error;
        ASSERT_TRUE(EKICalendarImportFile(store, path, {}, &result, &error)) << error.localizedDescription;
        ASSERT_EQ(result.reminders, 1);
        // To-dos have no start by which to fetch them, so the item is looked up by its UID, which
        // every case writes as "t".
        auto found = store->calendarItemsWithExternalIdentifier("t");
        ASSERT_EQ(found.size(), 1u);
        auto r = std::dynamic_pointer_cast<EKReminder>(found[0]);
        ASSERT_TRUE(r);
        std::string due = "-";
        // The due date is held as calendar components and may be absent, which the table writes as
        // "-". The day alone is compared; the buffer holds its ten characters and the closing NUL.
        if (auto& d = r->dueDateComponents) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", (long)d->year, (long)d->month, (long)d->day);
            due = buf;
        }
        EXPECT_EQ(due, c.due);
        EXPECT_EQ(r->recurrenceRules().size(), c.rules);
        // Read in the device's zone, because the completion time without a usable zone is taken as
        // a clock time there. The alarms below are read in UTC, in which the file gives them.
        EXPECT_EQ(r->completionDate() ? clock(*r->completionDate()) : "-", c.completed);
        std::vector<std::string> alarms;
        for (auto& a : r->alarms()) alarms.push_back(a->absoluteDate ? clock(*a->absoluteDate, "UTC") : std::to_string(a->relativeOffset));
        EXPECT_EQ(alarms, c.alarms);
        ASSERT_EQ(result.warnings.size(), c.warnings.size()) << ::testing::PrintToString(result.warnings);
        for (size_t k = 0; k < c.warnings.size(); ++k)
            EXPECT_EQ(result.warnings[k].rfind(path + ":" + c.warnings[k], 0), 0u) << result.warnings[k];
    }
}

// Only a file that holds no calendar is refused, with the reason, and stores nothing.
TEST_F(ICalendarTest, AFileWithoutACalendarIsRefusedAndStoresNothing) {
    // None of these texts has an item in it. An event or to-do that merely lacks the calendar
    // around it is another matter and is read as one calendar, with a warning.
    for (const std::string text : {"hello\n", "BEGIN:VCARD\nVERSION:3.0\nFN:Anna\nEND:VCARD\n", ""}) {
        SCOPED_TRACE(text);
        const std::string path = write("none.ics", text);
        NSError error;
        EXPECT_FALSE(import(path, &error, "None"));
        // The whole message is compared, path included, since this is what a user gets to see for
        // the file.
        EXPECT_EQ(error.localizedDescription, path + ": holds no calendar (no BEGIN:VCALENDAR)");
    }
    for (auto& c : store->calendarsForEntityType(EKEntityTypeEvent)) EXPECT_NE(c->title, "None");
}

// A subscription is closed both ways: its events cannot be removed through the store, and a file
// that is not its feed cannot be imported into it. Each attempt is followed by a look at what the
// calendar holds.
TEST_F(ICalendarTest, SubscribedCalendarsAreReadOnlyAndImportsGoIntoTheNamedCalendar) {
    ASSERT_TRUE(import(fixture("other-writer.ics"), nullptr, "Holidays", true));
    // Looked up by title, since the device has other calendars. Without a match the reference
    // stays null and the assertion after the loop stops the test.
    Ref<EKCalendar> holidays;
    for (auto& c : store->calendarsForEntityType(EKEntityTypeEvent))
        if (c->title == "Holidays") holidays = c;
    ASSERT_TRUE(holidays);
    EXPECT_TRUE(holidays->isSubscribed());
    EXPECT_FALSE(holidays->allowsContentModifications());
    EXPECT_EQ(holidays->source->sourceType, EKSourceTypeSubscribed);
    auto events = fetch(store, at(2026, 1, 1), at(2027, 1, 1), std::vector<Ref<EKCalendar>>{holidays});
    ASSERT_EQ(events.size(), 3u);
    // The fetch after the next import still expects three events, so it would also show a removal
    // that reported failure and took the event away all the same.
    EXPECT_FALSE(store->removeEventSpanError(events[0], EKSpanThisEvent));
    // Its items come only from its feed: another file without --subscribed is refused.
    EXPECT_FALSE(import(fixture("home.ics"), nullptr, "Holidays"));
    EXPECT_EQ(fetch(store, at(2026, 1, 1), at(2027, 1, 1), std::vector<Ref<EKCalendar>>{holidays}).size(), 3u);
}

// UNTIL is a moment that an occurrence may equal but not pass. The cases set it just before, at
// and after an occurrence, in UTC, as a clock time and as a date, and each series then goes out
// and in again twice over.
TEST_F(ICalendarTest, UntilEndsTheSeriesAtTheLastOccurrenceItAllowsAlsoAfterARoundTrip) {
    struct Case {
        const char* what;
        std::string start, rule; // DTSTART and RRULE lines
        std::string zone;        // the clock the last start is read in
        std::string last;        // the last occurrence's start
        size_t count;
        std::string written; // the RRULE written: UNTIL as read where its form fits the start
    };
    // In New York 2 April 23:59:59 UTC is 19:59:59, just before that evening's 20:00, so the last
    // occurrence is on 1 April: five from 28 March. In Berlin 30 March 08:00 UTC is exactly 10:00,
    // summer time having begun on the 29th, so that day still counts.
    std::vector<Case> cases = {
        {"UTC end before the evening start in New York",
         "DTSTART;TZID=America/New_York:20260328T200000", "FREQ=DAILY;UNTIL=20260402T235959Z", "America/New_York",
         "2026-04-01 20:00", 5, "FREQ=DAILY;UNTIL=20260402T235959Z"},
        {"UTC end before a UTC start's clock time", "DTSTART:20260401T100000Z", "FREQ=DAILY;UNTIL=20260403T090000Z",
         "UTC", "2026-04-02 10:00", 2, "FREQ=DAILY;UNTIL=20260403T090000Z"},
        {"UTC end at the start's clock time", "DTSTART:20260401T100000Z", "FREQ=DAILY;UNTIL=20260403T100000Z", "UTC",
         "2026-04-03 10:00", 3, "FREQ=DAILY;UNTIL=20260403T100000Z"},
        {"a mid-day UTC end of a Berlin series", "DTSTART;TZID=Europe/Berlin:20260326T100000", "FREQ=DAILY;UNTIL=20260330T080000Z",
         "Europe/Berlin", "2026-03-30 10:00", 5, "FREQ=DAILY;UNTIL=20260330T080000Z"},
        {"floating end before the start's clock time", "DTSTART:20260406T090000", "FREQ=WEEKLY;UNTIL=20260420T080000",
         "", "2026-04-13 09:00", 2, "FREQ=WEEKLY;UNTIL=20260420T080000"},
        {"a date as the end of a zoned series: in UTC, covering the day", "DTSTART;TZID=Europe/Berlin:20260401T100000",
         "FREQ=DAILY;UNTIL=20260403", "Europe/Berlin", "2026-04-03 10:00", 3, "FREQ=DAILY;UNTIL=20260403T215959Z"},
        {"a date as the end of an all-day series", "DTSTART;VALUE=DATE:20260401", "FREQ=DAILY;UNTIL=20260403", "",
         "2026-04-03 00:00", 3, "FREQ=DAILY;UNTIL=20260403"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only events are imported here, so access to calendars is enough; the to-dos' access is
        // not asked for.
        Device::useFolder(folder_.path() + "/" + std::to_string(&c - cases.data()));
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        store = EKEventStore::make();
        std::string path = write("until.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:until@test\n" + c.start +
                                                  "\nDURATION:PT1H\nRRULE:" + c.rule +
                                                  "\nSUMMARY:Series\nEND:VEVENT\nEND:VCALENDAR\n");
        NSError error;
        ASSERT_TRUE(import(path, &error, "Until")) << error.localizedDescription;
        // The first round looks at the file as written by hand, the second at the device that was
        // filled from the first round's export. An end that shifted by a little on each trip would
        // change the count or the written rule by then.
        for (int round = 0; round < 2; ++round) {
            auto events = fetch(store, at(2026, 3, 1), at(2026, 6, 1));
            ASSERT_EQ(events.size(), c.count) << "round " << round;
            EXPECT_EQ(clock(events.back()->startDate, c.zone), c.last) << "round " << round;
            // Out and into a new device: the same occurrences.
            const std::string text = exported("Until");
            // The rule is matched with the line breaks on both sides, so a longer line that merely
            // contains it does not pass.
            EXPECT_NE(text.find("\r\nRRULE:" + c.written + "\r\n"), std::string::npos) << text;
            std::string again = write("again.ics", text);
            // The folder's name carries the case and the round, so each import starts from an
            // empty device and cannot meet the UID it brought before.
            Device::useFolder(folder_.path() + "/again-" + std::to_string(&c - cases.data()) + "-" + std::to_string(round));
            Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
            store = EKEventStore::make();
            ASSERT_TRUE(import(again, &error, "Until")) << error.localizedDescription;
        }
    }
}

// One EXDATE or RDATE line may list several dates, and a reader that took the first alone would
// pass simpler files. The fixture has second dates on both kinds of line, a period, and an extra
// date that the rule gives too.
TEST_F(ICalendarTest, DateListsOfExdateAndRdateCountEveryDate) {
    NSError error;
    ASSERT_TRUE(import(fixture("rdate-lists.ics"), &error)) << error.localizedDescription;
    // Goes through the member `store` at the time of the call, so the same lambda serves after the
    // change of device. The end is cut to its clock time, as the occurrences begin and end on the
    // same day or at midnight.
    auto seen = [&] {
        std::vector<std::string> out;
        for (auto& e : fetch(store, at(2026, 3, 1), at(2026, 8, 1)))
            out.push_back(clock(e->startDate, "Europe/Berlin") + "-" + clock(e->endDate, "Europe/Berlin").substr(11) + " " + e->title);
        return out;
    };
    const std::vector<std::string> expected = {
        "2026-04-01 10:00-11:00 Monthly review",
        "2026-04-10 00:00-00:00 Market",
        "2026-04-12 00:00-00:00 Market",
        "2026-04-14 00:00-00:00 Market",  // the second date of one RDATE line
        "2026-04-20 10:00-12:00 Monthly review", // a period of its own length
        "2026-05-01 10:00-11:00 Monthly review", // an RDATE the rule already has, once
        // 15 April is taken away by the second date of an EXDATE line, 1 June by its first.
    };
    EXPECT_EQ(seen(), expected);
    // The list of occurrences is checked again after a trip through an export, since lists of
    // dates can be lost in writing as well as in reading.
    std::string again = write("again.ics", exported("rdate-lists"));
    Device::useFolder(folder_.path() + "/again");
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    store = EKEventStore::make();
    ASSERT_TRUE(import(again, &error)) << error.localizedDescription;
    EXPECT_EQ(seen(), expected);
}

// The extra dates of RDATE are a set: a start listed again is one occurrence, so the export
// holds it once and reads back as itself.
TEST_F(ICalendarTest, AnExtraDateListedAgainIsOneOccurrence) {
    // The event starts on 2 March at 09:00 in Berlin. The case's lines are put between this head
    // and the tail, and each of them adds 5 March at 09:00 there, which is 08:00 in UTC.
    const std::string head = "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:r@test\nDTSTAMP:20260101T000000Z\nSUMMARY:Talk\n"
                             "DTSTART;TZID=Europe/Berlin:20260302T090000\nDURATION:PT1H\n";
    const std::string tail = "END:VEVENT\nEND:VCALENDAR\n";
    struct Case {
        const char* what;
        std::string lines;
    };
    const std::vector<Case> cases = {
        {"on two lines", "RDATE;TZID=Europe/Berlin:20260305T090000\nRDATE;TZID=Europe/Berlin:20260305T090000\n"},
        {"twice on one line", "RDATE;TZID=Europe/Berlin:20260305T090000,20260305T090000\n"},
        {"in UTC and in the series' zone", "RDATE:20260305T080000Z\nRDATE;TZID=Europe/Berlin:20260305T090000\n"},
        {"with a weekly rule", "RRULE:FREQ=WEEKLY;COUNT=2\nRDATE:20260305T080000Z\nRDATE:20260305T080000Z\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        const std::string path = write("twice.ics", head + c.lines + tail);
        EKICalendarImportResult result;
        NSError error;
        ASSERT_TRUE(EKICalendarImportFile(store, path, {}, &result, &error)) << error.localizedDescription;
        EXPECT_TRUE(result.warnings.empty()) << ::testing::PrintToString(result.warnings);
        std::vector<std::string> seen;
        // The range ends before 9 March, the second occurrence of the case with a weekly rule, so
        // all cases can expect the same two starts.
        for (auto& e : fetch(store, at(2026, 3, 1), at(2026, 3, 6))) seen.push_back(clock(e->startDate, "Europe/Berlin"));
        EXPECT_EQ(seen, (std::vector<std::string>{"2026-03-02 09:00", "2026-03-05 09:00"}));
        // The options name no calendar and the file gives none, so the calendar takes the file's
        // name without its ending.
        const std::string first = exported("twice");
        useNewDevice(std::to_string(&c - cases.data()) + "-again");
        ASSERT_TRUE(EKICalendarImportFile(store, write("twice.ics", first), {}, &result, &error)) << error.localizedDescription;
        // If the date were stored twice, the first export would hold it twice and the second
        // perhaps once; equal texts show that nothing was left to be merged.
        EXPECT_EQ(exported("twice"), first);
    }
}

// An all-day series leaves out whole days, each once; an excluded time within a day leaves out
// none, as libical's expansion has it, and goes out so that it reads back as itself.
TEST_F(ICalendarTest, AnAllDaySeriesLeavesOutEachDayOnceAndAnExcludedTimeWithinADayNone) {
    // Eight days from 10 to 17 April. The lines of a case follow the rule directly, inside the
    // same event.
    const std::string head = "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:days@test\nDTSTAMP:20260101T000000Z\nSUMMARY:Days\n"
                             "DTSTART;VALUE=DATE:20260410\nRRULE:FREQ=DAILY;COUNT=8\n";
    const std::string tail = "END:VEVENT\nEND:VCALENDAR\n";
    // `left` is what a user sees missing from the series, `written` what the export says. They
    // differ on purpose in the first case: two dates are written and no day is missing.
    struct Case {
        const char* what;
        std::string lines;
        std::vector<std::string> left; // the days left out
        std::vector<std::string> written; // the EXDATE lines of the export
    };
    // 14 April 22:00 UTC is midnight of 15 April in Berlin, so it names that day's start and
    // merges with the date on the next line. 10:00 and 20:00 on the 15th lie inside a day, match
    // no occurrence and are kept as times without a zone.
    const std::vector<Case> cases = {
        {"two times within one day", "EXDATE;TZID=Europe/Berlin:20260415T100000,20260415T200000\n", {},
         {"EXDATE:20260415T100000", "EXDATE:20260415T200000"}},
        {"the day as a date and as its start in UTC", "EXDATE:20260414T220000Z\nEXDATE;VALUE=DATE:20260415\n", {"2026-04-15"},
         {"EXDATE;VALUE=DATE:20260415"}},
        {"the day on two lines, another day between",
         "EXDATE;VALUE=DATE:20260415\nEXDATE;VALUE=DATE:20260412\nEXDATE;VALUE=DATE:20260415\n", {"2026-04-12", "2026-04-15"},
         {"EXDATE;VALUE=DATE:20260412", "EXDATE;VALUE=DATE:20260415"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        EKICalendarImportResult result;
        NSError error;
        // Counts backwards from what is there: each day from the 10th to the 17th without an
        // occurrence is reported. It is asked again after the change of device and reads from
        // whichever store is then in place.
        const auto leftOut = [&] {
            std::vector<std::string> days;
            for (auto& e : fetch(store, at(2026, 4, 1), at(2026, 5, 1))) days.push_back(clock(e->startDate, "Europe/Berlin").substr(0, 10));
            std::vector<std::string> left;
            for (int d = 10; d < 18; ++d) {
                const std::string day = "2026-04-" + std::to_string(d);
                if (std::count(days.begin(), days.end(), day) == 0) left.push_back(day);
            }
            return left;
        };
        ASSERT_TRUE(EKICalendarImportFile(store, write("days.ics", head + c.lines + tail), {}, &result, &error))
            << error.localizedDescription;
        EXPECT_EQ(leftOut(), c.left);
        const std::string first = exported("days");
        std::vector<std::string> written;
        // The pattern begins with the line feed of the line before, so the text starts one further
        // on and ends at its own carriage return. The order found is the order written, by day and
        // not as the file listed them.
        for (size_t at = first.find("\nEXDATE"); at != std::string::npos; at = first.find("\nEXDATE", at + 1))
            written.push_back(first.substr(at + 1, first.find('\r', at) - at - 1));
        EXPECT_EQ(written, c.written) << first;
        useNewDevice(std::to_string(&c - cases.data()) + "-again");
        ASSERT_TRUE(EKICalendarImportFile(store, write("days.ics", first), {}, &result, &error)) << error.localizedDescription;
        EXPECT_TRUE(result.warnings.empty()) << ::testing::PrintToString(result.warnings);
        EXPECT_EQ(leftOut(), c.left);
        // The times inside a day must survive as well, although they take nothing away, or the
        // second export would be shorter than the first.
        EXPECT_EQ(exported("days"), first);
    }
}

// A file may hold several calendars one after another. Their items go into one calendar under the
// first one's name, while each calendar's zone definitions hold for its own items.
TEST_F(ICalendarTest, EveryCalendarOfAJoinedFileComesInWithItsOwnZones) {
    NSError error;
    EKICalendarImportResult result;
    ASSERT_TRUE(EKICalendarImportFile(store, fixture("joined-calendars.ics"), {}, &result, &error)) << error.localizedDescription;
    EXPECT_EQ(result.events, 2);
    auto events = fetch(store, at(2026, 3, 1), at(2026, 4, 1));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->title, "From the first calendar");
    EXPECT_EQ(events[0]->calendar->title, "Joined") << "the first calendar's name";
    EXPECT_EQ(events[1]->title, "From the second calendar");
    EXPECT_EQ(events[1]->calendar->title, "Joined");
    EXPECT_EQ(clock(events[1]->startDate, "UTC"), "2026-03-16 14:00") << "the zone of the second calendar";

    // Files that each begin with a byte-order mark, joined together.
    std::string joined = readFile(fixture("joined-calendars.ics"));
    // The search starts at the second character and so passes over the first calendar, whose BEGIN
    // opens the text.
    const size_t second = joined.find("BEGIN:VCALENDAR", 1);
    ASSERT_NE(second, std::string::npos);
    // The three bytes are the UTF-8 byte-order mark. The second one lands in the middle of the
    // joined file, directly before BEGIN, where it would make the line's name unknown if it were
    // not dropped.
    joined = "\xEF\xBB\xBF" + joined.substr(0, second) + "\xEF\xBB\xBF" + joined.substr(second);
    useNewDevice("marks");
    ASSERT_TRUE(EKICalendarImportFile(store, write("marks.ics", joined), {}, &result, &error)) << error.localizedDescription;
    EXPECT_EQ(result.events, 2);
}

// The fixture names its zones in ways that are not database names, gives a length in days, and has
// alarms that count from the end. Each event is checked in UTC, where a wrong zone shows as a
// shifted time.
TEST_F(ICalendarTest, ZonesByOtherNamesDaysOfDurationAndAlarmsAtTheEnd) {
    NSError error;
    ASSERT_TRUE(import(fixture("outlook-zones.ics"), &error, "Work")) << error.localizedDescription;
    // Alarms are held in seconds from the start even when the file counts them from the end: five
    // minutes before the end of an event of one hour is 3600 - 300 = 3300 seconds after it began.
    struct Case {
        const char* uid;
        const char* zone;     // the event's zone
        const char* startUTC; // and its times
        const char* endUTC;
        std::vector<double> alarms; // offsets from the start
    };
    const std::vector<Case> cases = {
        // The device's zone, of all with the same offsets.
        {"display-name-zone", "Europe/Berlin", "2026-07-10 12:00", "2026-07-10 13:00", {3600 - 300}},
        {"windows-name-no-vtimezone", "America/New_York", "2026-03-12 13:00", "2026-03-12 14:00", {-1800}},
        {"path-name-no-vtimezone", "America/Chicago", "2026-03-13 14:00", "2026-03-13 15:00", {}},
        // 10:00 the next day, which is 23 hours on.
        {"day-over-summer-time", "Europe/Berlin", "2026-03-28 09:00", "2026-03-29 08:00", {23 * 3600}},
    };
    for (auto& c : cases) {
        // The events are found by UID, since their order by time says nothing about which zone
        // name they test.
        auto found = store->calendarItemsWithExternalIdentifier(c.uid);
        ASSERT_EQ(found.size(), 1u) << c.uid;
        auto e = std::dynamic_pointer_cast<EKEvent>(found[0]);
        ASSERT_TRUE(e && e->timeZone) << c.uid;
        EXPECT_EQ(e->timeZone->name(), c.zone) << c.uid;
        EXPECT_EQ(clock(e->startDate, "UTC"), c.startUTC) << c.uid;
        EXPECT_EQ(clock(e->endDate, "UTC"), c.endUTC) << c.uid;
        std::vector<double> offsets;
        for (auto& a : e->alarms()) offsets.push_back(a->relativeOffset);
        EXPECT_EQ(offsets, c.alarms) << c.uid;
    }
}

// A to-do's zoned due date names its zone, written as a VTIMEZONE; a UTC one is written in the
// Z form, with no TZID the file would not define.
TEST_F(ICalendarTest, TheZoneOfAToDosDueDateIsWrittenAsAVtimezoneAndUTCInTheZForm) {
    // `written` is the line expected in the export. A case without a zone of its own also expects
    // that the text TZID occurs nowhere in it.
    struct Case {
        std::string due, written, vtimezone; // vtimezone: "" none
    };
    // The last case names UTC as if it were a zone. It goes out in the Z form like the case before
    // it, so the two differ on the way in and not on the way out.
    const std::vector<Case> cases = {
        {"DUE;TZID=America/New_York:20260401T090000", "DUE;TZID=America/New_York:20260401T090000", "America/New_York"},
        {"DUE:20260401T090000Z", "DUE:20260401T090000Z", ""},
        {"DUE;TZID=UTC:20260401T090000", "DUE:20260401T090000Z", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.due);
        useNewDevice(std::to_string(&c - cases.data()));
        std::string path = write("todo.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nUID:rent\nSUMMARY:Pay rent\n" + c.due +
                                                 "\nEND:VTODO\nEND:VCALENDAR\n");
        NSError error;
        ASSERT_TRUE(import(path, &error, "Chores")) << error.localizedDescription;
        std::string text = exported("Chores");
        EXPECT_NE(text.find(c.written + "\r\n"), std::string::npos) << text;
        if (c.vtimezone.empty()) {
            EXPECT_EQ(text.find("TZID"), std::string::npos) << text;
        } else {
            // The block's first two lines are matched together, so the name must belong to the
            // definition and not to the due date's own parameter.
            EXPECT_NE(text.find("BEGIN:VTIMEZONE\r\nTZID:" + c.vtimezone + "\r\n"), std::string::npos) << text;
        }
    }
}

// A place alarm carries the stand-in trigger of 1976 in other programs' files: it comes in
// without a time, and a place alarm with a real time keeps it.
TEST_F(ICalendarTest, PlaceAlarmsWithTheStandInTriggerComeInWithoutATime) {
    // The title is the same as the UID, which lets the test tell the two to-dos apart after the
    // fetch, whose order it does not rely on. Both alarms have the same place and differ in the
    // trigger alone.
    auto todo = [](const std::string& uid, const std::string& trigger) {
        return "BEGIN:VTODO\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + uid +
               "\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;VALUE=DATE-TIME:" + trigger +
               "\r\nX-QUILLBOOK-LOCATION-TITLE:Shop\r\nX-QUILLBOOK-LOCATION-GEO:52.5;13.4\r\nEND:VALARM\r\nEND:VTODO\r\n";
    };
    const std::string path = write("places.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n" +
                                                     todo("standin", "19760401T005545Z") +
                                                     todo("timed", "20260310T080000Z") + "END:VCALENDAR\r\n");
    NSError error;
    ASSERT_TRUE(import(path, &error, "Places")) << error.localizedDescription;
    std::vector<Ref<EKReminder>> reminders;
    std::atomic<bool> done{false};
    // No lists are named here, so the to-dos of all lists are fetched.
    store->fetchRemindersMatchingPredicateCompletion(store->predicateForRemindersInCalendars(std::nullopt),
                                                     [&](auto r) { reminders = std::move(r); done = true; });
    ASSERT_TRUE(runMainLoopUntil([&] { return done.load(); }, 5));
    std::map<std::string, Ref<EKAlarm>> byTitle;
    // A to-do without an alarm is passed over, so the size asserted next shows that both kept
    // theirs. Without that check, looking up a missing title would put a null alarm into the map
    // and be read through.
    for (auto& r : reminders)
        if (!r->alarms().empty()) byTitle[r->title] = r->alarms()[0];
    ASSERT_EQ(byTitle.size(), 2u);
    ASSERT_TRUE(byTitle["standin"]->structuredLocation);
    EXPECT_FALSE(byTitle["standin"]->absoluteDate);
    // With no time of its own the alarm must not be left with an offset either, or it would ring
    // at a moment nobody set.
    EXPECT_EQ(byTitle["standin"]->relativeOffset, 0);
    ASSERT_TRUE(byTitle["timed"]->absoluteDate);
    // Compares the day alone, which is the same in UTC and in Berlin at that hour.
    EXPECT_EQ(clock(*byTitle["timed"]->absoluteDate).substr(0, 10), "2026-03-10");
}

// Web calendars write their times as clock times and name the calendar's zone once, in
// X-WR-TIMEZONE; the device is in Berlin.
TEST_F(ICalendarTest, TimesWithoutAZoneAreClockTimesOfTheCalendarsZone) {
    // An event's line in `seen` begins with the name of its zone, or "-" when it has none and goes
    // by the device's clock.
    struct Case {
        const char* what;
        std::string calendarZone; // X-WR-TIMEZONE, "" none
        std::string body;         // the VEVENT's time lines
        std::vector<std::string> seen; // each event: its zone, start and end in UTC
    };
    // The rule's end and the exception date are clock times without a zone, as the start is. They
    // must be placed in the same zone as the start, or the exception would miss its occurrence.
    const std::string series = "DTSTART:20260302T090000\nDTEND:20260302T100000\nRRULE:FREQ=WEEKLY;UNTIL=20260316T090000\n"
                               "EXDATE:20260309T090000\n";
    // New York goes to summer time on 8 March 2026, so the series at 09:00 there is at 14:00 UTC
    // on the 2nd and at 13:00 on the 16th; the 9th is excepted. The day of 10 March stays without
    // a zone and begins at midnight in Berlin, 23:00 UTC the evening before.
    const std::vector<Case> cases = {
        {"floating", "America/New_York", "DTSTART:20260310T090000\nDTEND:20260310T100000\n",
         {"America/New_York 2026-03-10 13:00-14:00"}},
        {"floating with a duration", "America/New_York", "DTSTART:20260310T090000\nDURATION:PT90M\n",
         {"America/New_York 2026-03-10 13:00-14:30"}},
        {"UTC stays UTC", "America/New_York", "DTSTART:20260310T090000Z\nDTEND:20260310T100000Z\n",
         {"UTC 2026-03-10 09:00-10:00"}},
        {"a TZID of its own", "America/New_York",
         "DTSTART;TZID=Europe/Berlin:20260310T090000\nDTEND;TZID=Europe/Berlin:20260310T100000\n",
         {"Europe/Berlin 2026-03-10 08:00-09:00"}},
        {"a day stays a day", "America/New_York", "DTSTART;VALUE=DATE:20260310\nDTEND;VALUE=DATE:20260311\n",
         {"- 2026-03-09 23:00-23:00"}},
        {"a series, its exception date and its end", "America/New_York", series,
         {"America/New_York 2026-03-02 14:00-15:00", "America/New_York 2026-03-16 13:00-14:00"}},
        {"a quoted zone", "\"America/New_York\"", "DTSTART:20260310T090000\nDTEND:20260310T100000\n",
         {"America/New_York 2026-03-10 13:00-14:00"}},
        {"an unknown zone: the device's clock", "Mars/Olympus", "DTSTART:20260310T090000\nDTEND:20260310T100000\n",
         {"- 2026-03-10 08:00-09:00"}},
        {"no zone: the device's clock", "", series, {"- 2026-03-02 08:00-09:00", "- 2026-03-16 08:00-09:00"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        // X-WR-CALNAME names the calendar, so the import is called without one. The zone's line is
        // written when the case has one.
        std::string path = write("web.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nX-WR-CALNAME:Web\n" +
                                                (c.calendarZone.empty() ? "" : "X-WR-TIMEZONE:" + c.calendarZone + "\n") +
                                                "BEGIN:VEVENT\nUID:web@test\nSUMMARY:Call\n" + c.body +
                                                "END:VEVENT\nEND:VCALENDAR\n");
        NSError error;
        ASSERT_TRUE(import(path, &error)) << error.localizedDescription;
        std::vector<std::string> seen;
        for (auto& e : fetch(store, at(2026, 2, 1), at(2026, 5, 1)))
            seen.push_back((e->timeZone ? e->timeZone->name() : "-") + " " + clock(e->startDate, "UTC") + "-" +
                           clock(e->endDate, "UTC").substr(11));
        EXPECT_EQ(seen, c.seen);
    }
}

// A calendar that keeps an X-WR-TIMEZONE from its file and holds times without a zone (from
// another file, or an all-day series' excluded clock times) is written without that line, since
// a reader would take those times as clock times of its zone: each reads back at its moment.
TEST_F(ICalendarTest, TimesWithoutAZoneAreWrittenWithoutTheCalendarsZone) {
    // The two openings differ in the zone's line alone. The same event placed after the one is an
    // event in Chicago, after the other a floating one.
    const std::string chicago = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-TIMEZONE:America/Chicago\r\n";
    const std::string plain = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    const std::string end = "END:VCALENDAR\r\n";
    auto event = [](const std::string& uid, const std::string& lines) {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:" + uid + "\r\n" + lines +
               "END:VEVENT\r\n";
    };
    // Written without a zone, so it takes Chicago's from the opening; in July 10:00 there is 15:00
    // UTC.
    const std::string zoned = event("zoned", "DTSTART:20260710T100000\r\nDTEND:20260710T110000\r\n");
    // `zoneLineKept` tells whether the export may still carry X-WR-TIMEZONE, which is so while no
    // time without a zone is left that a reader would place by it.
    struct Case {
        const char* what;
        std::vector<std::string> files; // imported one after another into one calendar
        bool zoneLineKept;
        std::string written; // a line the export holds
    };
    // The first case writes the event's zone on its own line and keeps the calendar's. In the
    // second a floating event from another file joins, in the third an excluded clock time of an
    // all-day series; either would be moved by the calendar's zone, so its line is dropped.
    const std::vector<Case> cases = {
        {"every time placed in the calendar's zone", {chicago + zoned + end}, true,
         "DTSTART;TZID=America/Chicago:20260710T100000\r\n"},
        {"a floating event from a file without the zone",
         {chicago + zoned + end, plain + event("floating", "DTSTART:20260711T090000\r\nDTEND:20260711T100000\r\n") + end},
         false, "DTSTART:20260711T090000\r\n"},
        {"an all-day series' excluded clock time",
         {chicago + event("days", "DTSTART;VALUE=DATE:20260410\r\nRRULE:FREQ=DAILY;COUNT=5\r\n"
                                  "EXDATE;TZID=Europe/Berlin:20260412T100000\r\n") + end},
         false, "EXDATE:20260412T100000\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string first;
        std::vector<std::string> firstStarts;
        // Round 0 imports the case's files one after another into "C"; round 1 imports that
        // calendar's export, on a new device. The line kept or dropped is checked both times, the
        // starts and the text against the round before.
        for (int round = 0; round < 2; ++round) {
            useNewDevice(std::to_string(&c - cases.data()) + "-" + std::to_string(round));
            const std::vector<std::string> files = round == 0 ? c.files : std::vector<std::string>{first};
            for (const auto& f : files) {
                NSError error;
                ASSERT_TRUE(import(write("in.ics", f), &error, "C")) << error.localizedDescription;
            }
            std::vector<std::string> starts;
            for (auto& e : fetch(store, at(2026, 1, 1), at(2027, 1, 1))) starts.push_back(clock(e->startDate, "UTC") + " " + e->title);
            const std::string text = exported("C");
            EXPECT_EQ(text.find("X-WR-TIMEZONE") != std::string::npos, c.zoneLineKept) << text;
            EXPECT_NE(text.find(c.written), std::string::npos) << text;
            if (round == 1) {
                EXPECT_EQ(starts, firstStarts);
                EXPECT_EQ(text, first);
            }
            // Set at the end of the round, after the comparison, as the next round needs them as
            // its input and as its expectation.
            first = text;
            firstStarts = starts;
        }
    }
}

// A calendar program that cancels one occurrence of a series writes it as a changed
// occurrence with STATUS:CANCELLED.
TEST_F(ICalendarTest, ACancelledOccurrenceTakesItAwayFromItsSeries) {
    // Left open, without END:VEVENT, so that a case can add an exception date to the series before
    // it closes it. The occurrences are on 2, 9, 16 and 23 March.
    const std::string weekly = "BEGIN:VEVENT\nUID:s@test\nSUMMARY:Yoga\nDTSTART;TZID=Europe/Berlin:20260302T090000\n"
                               "DURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=4\n";
    // `rid` says which occurrence is cancelled, `start` where the cancelled item itself stands.
    // The two differ when an occurrence was moved before it was called off.
    auto cancelled = [](const std::string& uid, const std::string& rid, const std::string& start) {
        return "BEGIN:VEVENT\nUID:" + uid + "\nRECURRENCE-ID;TZID=Europe/Berlin:" + rid + "\nDTSTART;TZID=Europe/Berlin:" +
               start + "\nDURATION:PT1H\nSUMMARY:Yoga\nSTATUS:CANCELLED\nEND:VEVENT\n";
    };
    struct Case {
        const char* what;
        std::string items;
        std::vector<std::string> seen; // starts in Berlin, with titles
        long events;                   // as the import counts them
    };
    // The second case cancels 16 March although its item stands on the 17th at 18:00: the
    // RECURRENCE-ID decides, so the 16th goes and nothing appears on the 17th. An occurrence that
    // is also an exception date is taken away once and costs no other.
    const std::vector<Case> cases = {
        {"an occurrence of the rule", weekly + "END:VEVENT\n" + cancelled("s@test", "20260309T090000", "20260309T090000"),
         {"2026-03-02 09:00 Yoga", "2026-03-16 09:00 Yoga", "2026-03-23 09:00 Yoga"}, 1},
        {"before its series in the file, and moved when cancelled",
         cancelled("s@test", "20260316T090000", "20260317T180000") + weekly + "END:VEVENT\n",
         {"2026-03-02 09:00 Yoga", "2026-03-09 09:00 Yoga", "2026-03-23 09:00 Yoga"}, 1},
        {"also an exception date", weekly + "EXDATE;TZID=Europe/Berlin:20260309T090000\nEND:VEVENT\n" +
                                       cancelled("s@test", "20260309T090000", "20260309T090000"),
         {"2026-03-02 09:00 Yoga", "2026-03-16 09:00 Yoga", "2026-03-23 09:00 Yoga"}, 1},
        {"an extra date of RDATE",
         "BEGIN:VEVENT\nUID:r@test\nSUMMARY:Talk\nDTSTART;TZID=Europe/Berlin:20260302T090000\nDURATION:PT1H\n"
         "RDATE;TZID=Europe/Berlin:20260305T090000,20260306T090000\nEND:VEVENT\n" +
             cancelled("r@test", "20260305T090000", "20260305T090000"),
         {"2026-03-02 09:00 Talk", "2026-03-06 09:00 Talk"}, 1},
        {"no series of it in the file: kept as it stands", cancelled("other@test", "20260309T090000", "20260309T090000"),
         {"2026-03-09 09:00 Yoga"}, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        std::string path = write("cancel.ics", "BEGIN:VCALENDAR\nVERSION:2.0\n" + c.items + "END:VCALENDAR\n");
        NSError error;
        EKICalendarImportResult result;
        ASSERT_TRUE(EKICalendarImportFile(store, path, {}, &result, &error)) << error.localizedDescription;
        // The cancelled item is not counted, as nothing of it is stored beside its series. Without
        // a series in the file it is stored and counted as an event.
        EXPECT_EQ(result.events, c.events);
        std::vector<std::string> seen;
        for (auto& e : fetch(store, at(2026, 2, 1), at(2026, 5, 1))) seen.push_back(clock(e->startDate) + " " + e->title);
        EXPECT_EQ(seen, c.seen);
    }
}

// Names in a file escape commas, semicolons and backslashes, and some writers do not escape them.
// Both forms must give the same name, and what is written out must come in again unchanged.
TEST_F(ICalendarTest, NamesOfCalendarsAndPlacesComeInWithoutTheirEscapes) {
    struct Case {
        const char* what;
        std::string name, title; // X-WR-CALNAME and the place's title as written
        std::string calendar, place;
    };
    // Each backslash is doubled once more for C++: the file holds two of them in the second case,
    // and the name that comes in has one. The third has its comma and semicolon bare and must not
    // be cut at either.
    const std::vector<Case> cases = {
        {"escaped comma and semicolon", "Team\\, shared\\; east", "Shop\\, Main St", "Team, shared; east", "Shop, Main St"},
        {"a backslash of its own", "Back\\\\slash", "C:\\\\Shop", "Back\\slash", "C:\\Shop"},
        {"not escaped", "Team, shared", "Shop; Main St", "Team, shared", "Shop; Main St"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        std::string path = write("names.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nX-WR-CALNAME:" + c.name +
                                                  "\nBEGIN:VTODO\nUID:t@test\nSUMMARY:Milk\nBEGIN:VALARM\nACTION:DISPLAY\n"
                                                  "TRIGGER;VALUE=DATE-TIME:20260310T080000Z\nX-QUILLBOOK-LOCATION-TITLE:" +
                                                  c.title + "\nEND:VALARM\nEND:VTODO\nEND:VCALENDAR\n");
        // Into the file's calendar, out, and into another device: the same names.
        for (int round = 0; round < 2; ++round) {
            // The first round reads the file made by hand, the second the export of the first, on
            // the device made at the round's end. An escape added or taken off on each trip would
            // show in the second round.
            NSError error;
            ASSERT_TRUE(import(path, &error)) << error.localizedDescription;
            auto lists = store->calendarsForEntityType(EKEntityTypeReminder);
            ASSERT_FALSE(lists.empty());
            // The file holds nothing but a to-do, so it is the list, and not an event calendar,
            // that carries the name; the new list is the last one.
            EXPECT_EQ(lists.back()->title, c.calendar) << "round " << round;
            std::vector<Ref<EKReminder>> reminders;
            std::atomic<bool> done{false};
            store->fetchRemindersMatchingPredicateCompletion(
                store->predicateForRemindersInCalendars(std::vector<Ref<EKCalendar>>{lists.back()}),
                [&](auto r) { reminders = std::move(r); done = true; });
            ASSERT_TRUE(runMainLoopUntil([&] { return done.load(); }, 5));
            ASSERT_EQ(reminders.size(), 1u);
            ASSERT_EQ(reminders[0]->alarms().size(), 1u);
            ASSERT_TRUE(reminders[0]->alarms()[0]->structuredLocation);
            EXPECT_EQ(reminders[0]->alarms()[0]->structuredLocation->title, c.place) << "round " << round;
            path = write("again.ics", exported(c.calendar));
            useNewDevice("again-" + std::to_string(&c - cases.data()));
        }
    }
}

// Writers keep an alarm that never goes off (ACTION:NONE) where an event has no alarm, with a
// trigger long past.
TEST_F(ICalendarTest, AlarmsThatNeverGoOffAreLeftOut) {
    // Of the three alarms the one a week before remains. The last is written in lower case, as
    // names and kinds in a file may be in either, and must be recognized as NONE as well.
    std::string path = write("none.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:n@test\r\n"
                                         "DTSTART;TZID=Europe/Berlin:20260310T090000\r\nSUMMARY:Dentist\r\n"
                                         "BEGIN:VALARM\r\nACTION:NONE\r\nTRIGGER;VALUE=DATE-TIME:19760401T005545Z\r\nEND:VALARM\r\n"
                                         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-P1W\r\nEND:VALARM\r\n"
                                         "BEGIN:VALARM\r\naction:none\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n"
                                         "END:VEVENT\r\nEND:VCALENDAR\r\n");
    NSError error;
    ASSERT_TRUE(import(path, &error, "Alarms")) << error.localizedDescription;
    auto events = fetch(store, at(2026, 3, 1), at(2026, 4, 1));
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0]->alarms().size(), 1u);
    EXPECT_FALSE(events[0]->alarms()[0]->absoluteDate);
    EXPECT_EQ(events[0]->alarms()[0]->relativeOffset, -7 * 86400) << "a week before";
}

// Older desktop programs write their code page without saying so; the lines of such a file
// that are not UTF-8 are read as Windows-1252, and the others stay as they are, also where a
// fold splits a character.
TEST_F(ICalendarTest, LinesThatAreNotUTF8AreReadAsTheWindowsCodePage) {
    // é in two bytes, two characters in three bytes each and one in four, so the title has
    // characters of several lengths for a fold to cut into.
    const std::string utf8Title = "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 Treffen";
    struct Case {
        const char* what;
        std::string lines; // SUMMARY and LOCATION, as written
        std::string title, location;
    };
    // In the code page 0x80 is the euro sign and 0xDF is ß. The literals are broken after DF
    // because C++ would read the following e as another digit of the number. In the second case
    // the fold falls within the four-byte character, so lines have to be joined before it is
    // decided whether they are UTF-8.
    const std::vector<Case> cases = {
        {"the code page", "SUMMARY:Caf\xE9 M\xFCller \x80 5\r\nLOCATION:Stra\xDF" "e\r\n", "Caf\xC3\xA9 M\xC3\xBCller \xE2\x82\xAC 5",
         "Stra\xC3\x9F" "e"},
        {"UTF-8 folded inside a character, next to a line in the code page",
         "SUMMARY:Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\r\n \x98\x80 Treffen\r\nLOCATION:Caf\xE9\r\n", utf8Title,
         "Caf\xC3\xA9"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        // The mark at the start says that the file is UTF-8, and lines in the code page must be
        // told apart from the others all the same.
        const Ref<EKEvent> event = importOneEvent(c.lines, "\xEF\xBB\xBF");
        ASSERT_TRUE(event);
        EXPECT_EQ(event->title, c.title);
        EXPECT_EQ(event->location, c.location);
    }
}

// Controls have no place in a title and other readers refuse them, so they are dropped on the way
// in. A tab is text, and an escaped line break becomes a real one.
TEST_F(ICalendarTest, ControlCharactersAreDroppedAndTabsAndLineBreaksKept) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string lines; // SUMMARY and DESCRIPTION, as written
        std::string title, notes;
    };
    // The suffix s makes strings that know their length; without it the text would end at the NUL.
    // Of the terminal sequence in the second case the escape character goes and the printable rest
    // stays.
    const std::vector<Case> cases = {
        {"NUL", "SUMMARY:Mee\0ting\r\nDESCRIPTION:a\0b\r\n"s, "Meeting", "ab"},
        {"U+0001 and ESC", "SUMMARY:\x01Plan\x1b[1m\r\nDESCRIPTION:x\x02y\r\n"s, "Plan[1m", "xy"},
        {"TAB and an escaped line break", "SUMMARY:a\tb\r\nDESCRIPTION:one\\ntwo\r\n"s, "a\tb", "one\ntwo"},
        {"a control in a folded line", "SUMMARY:Lo\x07ng\r\n ti\x1ftle\r\n"s, "Longtitle", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        const Ref<EKEvent> event = importOneEvent(c.lines);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->title, c.title);
        // An event without a description has no notes at all, which counts here as an empty text.
        EXPECT_EQ(event->notes.value_or(""), c.notes);
        const std::string text = exported("Old");
        // The cast is needed where char is signed: the bytes of a UTF-8 character would be
        // negative there and pass for controls. Carriage return and line feed are allowed because
        // they end the lines.
        EXPECT_TRUE(std::none_of(text.begin(), text.end(),
                                 [](char ch) { return (unsigned char)ch < 0x20 && ch != '\t' && ch != '\r' && ch != '\n'; }))
            << "written without a control character";
    }
}

// What a line holds that is more than a copy (a control, a byte of the code page, an escape
// that escapes nothing, a line break of CR alone) is found wherever in the line it stands, and
// a line of any length ends where its break is.
TEST_F(ICalendarTest, WhatALineHoldsIsFoundAnywhereInIt) {
    // `read` is what the title holds in place of `written`. The plain kind, with neither, shows
    // that the letters around it arrive whole.
    struct Kind {
        const char* what;
        std::string written, read;
    };
    // A DEL is kept in the title, unlike the controls below 0x20. A carriage return alone ends the
    // line, so what follows it is a property of its own.
    const std::vector<Kind> kinds = {
        {"nothing", "", ""},
        {"a control", "\x01", ""},
        {"a byte of the code page", "\xE9", "\xC3\xA9"},
        {"an escape of nothing", "\\k", "k"},
        {"a DEL", "\x7F", "\x7F"},
        {"a break of CR alone", "\rLOCATION:x", ""},
    };
    std::string file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    // All events start at the same moment, so their order says nothing. A multiset compares them
    // without one and still notices a title that came twice.
    std::multiset<std::string> expected;
    int n = 0;
    for (const auto& k : kinds)
        for (size_t before = 0; before < 18; ++before) {
            // "SUMMARY:" and an event's number, then `before` letters, the kind, and letters up to 20.
            const std::string number = std::to_string(100 + n++);
            // Six kinds at 18 places make 108 events, numbered from 100 to 207, so the number has
            // three digits throughout. With "SUMMARY:" it fills eleven characters, and the special
            // text then begins anywhere from the twelfth to the 29th character of its line.
            const std::string head(before, 'a'), tail(20 - before, 'b');
            file += "BEGIN:VEVENT\r\nUID:" + number + "@test\r\nDTSTART:20260310T090000Z\r\nSUMMARY:" + number + head +
                    k.written + tail + "\r\nEND:VEVENT\r\n";
            // After a bare carriage return the letters of the tail belong to LOCATION, so the
            // title expected there ends before them.
            expected.insert(number + head + k.read + (k.written[0] == '\r' ? "" : tail));
        }
    file += "END:VCALENDAR\r\n";
    NSError error;
    ASSERT_TRUE(import(write("kinds.ics", file), &error, "Kinds")) << error.localizedDescription;
    std::multiset<std::string> titles;
    for (const auto& e : fetch(store, at(2026, 3, 1), at(2026, 4, 1))) titles.insert(e->title);
    EXPECT_EQ(titles, expected);
}

// Web calendars write SUMMARY, LOCATION and DESCRIPTION with nothing after the colon for an
// event that has none; such a property is as good as absent, and the file comes in.
TEST_F(ICalendarTest, PropertiesWithoutAValueAreTakenAsAbsent) {
    // Absent and empty differ for the place and the notes, which are optional: they must come in
    // as not there, while a title is an empty text.
    struct Case {
        const char* what;
        std::string lines;
        std::string title;
        std::optional<std::string> location, notes;
    };
    // In the third case the first colon outside the quotes ends the parameters, so the address in
    // ALTREP is not the value and the title is empty. A place of a single blank counts as absent
    // too.
    const std::vector<Case> cases = {
        {"everything empty", "SUMMARY:\r\nLOCATION:\r\nDESCRIPTION:\r\nURL:\r\nUID:\r\nSTATUS:\r\n", "", std::nullopt,
         std::nullopt},
        {"a title, with empty place and notes", "SUMMARY:Lunch\r\nLOCATION: \r\nDESCRIPTION:\r\n", "Lunch", std::nullopt,
         std::nullopt},
        {"an empty value after a quoted colon", "SUMMARY;ALTREP=\"http://x.example/a:b\":\r\nLOCATION;LANGUAGE=de:Raum 1\r\n", "",
         "Raum 1", std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        std::string path = write("empty.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n"
                                              "DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\n" +
                                                  c.lines + "END:VEVENT\r\nEND:VCALENDAR\r\n");
        NSError error;
        ASSERT_TRUE(import(path, &error, "Web")) << error.localizedDescription;
        auto events = fetch(store, at(2026, 3, 1), at(2026, 4, 1));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->title, c.title);
        EXPECT_EQ(events[0]->location, c.location);
        EXPECT_EQ(events[0]->notes, c.notes);
        // An empty UID gives no identity, so the event must have been given one.
        EXPECT_FALSE(events[0]->calendarItemExternalIdentifier().empty());
    }
}

// Zone names as other programs write them, and time-zone blocks that cannot be used (two of
// which crashed the reader): each event's zone and instant, and what was said.
TEST_F(ICalendarTest, ZoneNamesOfOtherProgramsAndBrokenZoneBlocks) {
    // Wraps the lines of a zone block, whose first line is then the third of the file, the one the
    // warnings name.
    auto vtimezone = [](const std::string& lines) { return "BEGIN:VTIMEZONE\n" + lines + "END:VTIMEZONE\n"; };
    // Berlin's present rules with the first onset in 1601: winter time from the last Sunday of
    // October, summer time from the last Sunday of March. In July 10:00 there is 08:00 UTC.
    const std::string berlinRules = "BEGIN:STANDARD\nDTSTART:16011028T030000\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\n"
                                    "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\nBEGIN:DAYLIGHT\nDTSTART:16010325T020000\n"
                                    "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nEND:DAYLIGHT\n";
    // `tzid` is the name as the event's parameter writes it, which may be quoted or escaped
    // otherwise than in the block although both mean one zone.
    struct Case {
        const char* what;
        std::string calendarLines; // after VERSION, from line 3
        std::string tzid;          // the DTSTART's TZID parameter as written
        std::string zone, startUTC;
        std::vector<std::string> warnings; // "PROPERTY: " and the start of what
    };
    // In the block a comma is escaped, on the parameter the name is quoted, and ^' stands for a
    // quotation mark there. The forms have to be undone before the names are compared. The two
    // cases with Amsterdam differ in whether the name mentions Berlin, the device's city, which
    // then goes before the location given.
    const std::vector<Case> cases = {
        {"an escaped name in the block, quoted on the parameter",
         vtimezone("TZID:(UTC+01:00) Amsterdam\\, Berlin\\, Bern\n" + berlinRules), "\"(UTC+01:00) Amsterdam, Berlin, Bern\"",
         "Europe/Berlin", "2026-07-10 08:00", {}},
        {"a location, and the device's city in the name: the device's zone",
         vtimezone("TZID:(UTC+01:00) Amsterdam\\, Berlin\\, Bern\nX-LIC-LOCATION:Europe/Amsterdam\n" + berlinRules),
         "\"(UTC+01:00) Amsterdam, Berlin, Bern\"", "Europe/Berlin", "2026-07-10 08:00", {}},
        {"a location and no city of the device: the location",
         vtimezone("TZID:(UTC+01:00) Amsterdam\\, Bern\nX-LIC-LOCATION:Europe/Amsterdam\n" + berlinRules),
         "\"(UTC+01:00) Amsterdam, Bern\"", "Europe/Amsterdam", "2026-07-10 08:00", {}},
        {"a database name without a slash", "", "CET", "CET", "2026-07-10 08:00", {}},
        {"a POSIX-style database name", "", "EST5EDT", "EST5EDT", "2026-07-10 14:00", {}},
        {"an older name", "", "US-Eastern", "America/New_York", "2026-07-10 14:00", {}},
        {"carets on the parameter", vtimezone("TZID:Office \"Paris\"\nX-LIC-LOCATION:Europe/Paris\n" + berlinRules),
         "\"Office ^'Paris^'\"", "Europe/Paris", "2026-07-10 08:00", {}},
        {"a name nowhere: the calendar's zone", "X-WR-TIMEZONE:America/Chicago\n", "Somewhere", "America/Chicago", "2026-07-10 15:00",
         {"DTSTART: no VTIMEZONE for the zone \"Somewhere\", and its times were read in the calendar's zone America/Chicago"}},
        {"a block without observances", vtimezone("TZID:Broken\n"), "Broken", "Europe/Berlin", "2026-07-10 08:00",
         {"DTSTART: the VTIMEZONE of \"Broken\" on line 3 cannot be read, and its times were read in the device's zone Europe/Berlin"}},
        {"an observance without TZOFFSETFROM: a zone of its offset",
         vtimezone("TZID:Custom\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETTO:+0530\nEND:STANDARD\n"), "Custom", "GMT+0530",
         "2026-07-10 04:30", {"DTSTART: the VTIMEZONE of \"Custom\" on line 3 cannot be read, and its times were read in GMT+0530"}},
        {"an observance without DTSTART: its location",
         vtimezone("TZID:Central\nX-LIC-LOCATION:America/Chicago\nBEGIN:STANDARD\nTZOFFSETFROM:-0500\nTZOFFSETTO:-0600\nEND:STANDARD\n"),
         "Central", "America/Chicago", "2026-07-10 15:00",
         {"DTSTART: the VTIMEZONE of \"Central\" on line 3 cannot be read, and its times were read in America/Chicago"}},
        {"observances ended by COUNT",
         vtimezone("TZID:/softwarestudio.org/Olson_20011030_5/posix/Europe/Vaduz\nBEGIN:STANDARD\nDTSTART:19701025T030000\n"
                   "RRULE:FREQ=YEARLY;COUNT=100;BYDAY=-1SU;BYMONTH=10\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\n"
                   "BEGIN:DAYLIGHT\nDTSTART:19700329T020000\nRRULE:FREQ=YEARLY;COUNT=100;BYDAY=-1SU;BYMONTH=3\n"
                   "TZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nEND:DAYLIGHT\n"),
         "/softwarestudio.org/Olson_20011030_5/posix/Europe/Vaduz", "Europe/Vaduz", "2026-07-10 08:00", {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        // Two events use the same name. The second adds no warning, so the count below also shows
        // that a name is told once.
        const std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\n" + c.calendarLines + "BEGIN:VEVENT\nUID:z\nSUMMARY:z\nDTSTART;TZID=" +
                                 c.tzid + ":20260710T100000\nDURATION:PT1H\nEND:VEVENT\nBEGIN:VEVENT\nUID:z2\nSUMMARY:z2\nDTSTART;TZID=" +
                                 c.tzid + ":20260711T100000\nEND:VEVENT\nEND:VCALENDAR\n";
        const std::string path = write("zones.ics", text);
        EKICalendarImportResult result;
        NSError error;
        ASSERT_TRUE(EKICalendarImportFile(store, path, {}, &result, &error)) << error.localizedDescription;
        auto events = fetch(store, at(2026, 7, 1), at(2026, 8, 1));
        ASSERT_EQ(events.size(), 2u);
        ASSERT_TRUE(events[0]->timeZone);
        EXPECT_EQ(events[0]->timeZone->name(), c.zone);
        EXPECT_EQ(clock(events[0]->startDate, "UTC"), c.startUTC);
        // Once per name, at its first use.
        ASSERT_EQ(result.warnings.size(), c.warnings.size()) << ::testing::PrintToString(result.warnings);
        const std::string firstUse = std::to_string(std::count(c.calendarLines.begin(), c.calendarLines.end(), '\n') + 6);
        for (size_t k = 0; k < c.warnings.size(); ++k)
            EXPECT_EQ(result.warnings[k].rfind(path + ":" + firstUse + ": " + c.warnings[k], 0), 0u) << result.warnings[k];
    }
}

namespace {

// The (UID, RECURRENCE-ID) of each component of an export, "-" for none.
std::vector<std::string> identities(const std::string& text) {
    // Reads line by line and looks at UID and RECURRENCE-ID alone, so it relies on neither line
    // being folded. The value is taken after the colon, without the parameters, and both are reset
    // at each BEGIN so that nothing is carried into the next item.
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line, uid, rid;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "BEGIN:VEVENT" || line == "BEGIN:VTODO") uid = rid = "-";
        else if (line.rfind("UID:", 0) == 0) uid = line.substr(4);
        else if (line.rfind("RECURRENCE-ID", 0) == 0) rid = line.substr(line.find(':') + 1);
        else if (line == "END:VEVENT" || line == "END:VTODO") out.push_back(uid + " " + rid);
    }
    return out;
}

} // namespace

// Changed occurrences find their series in the file, before or after them, or in the calendar
// from an earlier import; one whose series is nowhere stands alone until its series comes; a
// UID the calendar holds already comes in as a copy under a new UID.
TEST_F(ICalendarTest, ChangedOccurrencesFindTheirSeriesAndUIDsStayUnique) {
    // Mondays at 09:00 in Berlin: 2, 9, 16 and 23 March. The changes below name the 9th or the
    // 16th.
    const std::string weekly = "BEGIN:VEVENT\nUID:w@test\nSUMMARY:Yoga\nDTSTART;TZID=Europe/Berlin:20260302T090000\n"
                               "DURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=4\nEND:VEVENT\n";
    // An item for the same UID that says by `rid` which occurrence it replaces and by `start`
    // where that one now is. `extra` takes further lines, such as a cancelled status.
    auto moved = [](const std::string& rid, const std::string& start, const std::string& extra = "") {
        return "BEGIN:VEVENT\nUID:w@test\nRECURRENCE-ID;TZID=Europe/Berlin:" + rid + "\nDTSTART;TZID=Europe/Berlin:" + start +
               "\nDURATION:PT1H\nSUMMARY:Yoga moved\n" + extra + "END:VEVENT\n";
    };
    const std::string single = "BEGIN:VEVENT\nUID:s@test\nSUMMARY:Dentist\nDTSTART;TZID=Europe/Berlin:20260304T150000\nEND:VEVENT\n";
    const std::string allDay = "BEGIN:VEVENT\nUID:d@test\nSUMMARY:Market\nDTSTART;VALUE=DATE:20260303\nRRULE:FREQ=WEEKLY;COUNT=3\nEND:VEVENT\n";
    // A case gives several files when the order of imports matters. The counts of copies and of
    // older versions are those of the last file, as each import fills the result anew.
    struct Case {
        const char* what;
        std::vector<std::string> files; // imported in turn into the calendar "T"
        std::vector<std::string> seen;  // starts in Berlin and titles, March 2026
        long copies;                    // of the last import
        size_t uids;                    // distinct UIDs exported
        long olderVersions = 0;         // of the last import
    };
    // The third case changes 9 March twice, and the later file's 11 March replaces the 10th. A
    // series with a changed occurrence imported again makes one copy and not two, as the
    // occurrence goes with its series under the new UID. Twice in one file is told as an older
    // version, twice in two files as a copy.
    const std::vector<Case> cases = {
        {"after its series", {weekly + moved("20260309T090000", "20260310T180000")},
         {"03-02 09:00 Yoga", "03-10 18:00 Yoga moved", "03-16 09:00 Yoga", "03-23 09:00 Yoga"}, 0, 1},
        {"before its series", {moved("20260309T090000", "20260310T180000") + weekly},
         {"03-02 09:00 Yoga", "03-10 18:00 Yoga moved", "03-16 09:00 Yoga", "03-23 09:00 Yoga"}, 0, 1},
        {"across two imports, and moved again by a third",
         {weekly, moved("20260309T090000", "20260310T180000"), moved("20260309T090000", "20260311T070000")},
         {"03-02 09:00 Yoga", "03-11 07:00 Yoga moved", "03-16 09:00 Yoga", "03-23 09:00 Yoga"}, 0, 1},
        {"cancelled by a later file", {weekly, moved("20260316T090000", "20260316T090000", "STATUS:CANCELLED\n")},
         {"03-02 09:00 Yoga", "03-09 09:00 Yoga", "03-23 09:00 Yoga"}, 0, 1},
        {"alone", {moved("20260309T090000", "20260310T180000")}, {"03-10 18:00 Yoga moved"}, 0, 1},
        {"alone, then joined by its series", {moved("20260309T090000", "20260310T180000"), weekly},
         {"03-02 09:00 Yoga", "03-10 18:00 Yoga moved", "03-16 09:00 Yoga", "03-23 09:00 Yoga"}, 0, 1},
        {"alone, twice", {moved("20260309T090000", "20260310T180000"), moved("20260309T090000", "20260310T180000")},
         {"03-10 18:00 Yoga moved", "03-10 18:00 Yoga moved"}, 1, 2},
        {"a time for a day of an all-day series",
         {allDay + "BEGIN:VEVENT\nUID:d@test\nRECURRENCE-ID:20260310T000000Z\nDTSTART;VALUE=DATE:20260311\nSUMMARY:Market moved\nEND:VEVENT\n"},
         {"03-03 00:00 Market", "03-11 00:00 Market moved", "03-17 00:00 Market"}, 0, 1},
        {"one UID twice in a file", {single + single}, {"03-04 15:00 Dentist", "03-04 15:00 Dentist"}, 0, 2, 1},
        {"a file twice", {single + weekly, single + weekly},
         {"03-02 09:00 Yoga", "03-02 09:00 Yoga", "03-04 15:00 Dentist", "03-04 15:00 Dentist", "03-09 09:00 Yoga",
          "03-09 09:00 Yoga", "03-16 09:00 Yoga", "03-16 09:00 Yoga", "03-23 09:00 Yoga", "03-23 09:00 Yoga"},
         2, 4},
        {"a series with a changed occurrence twice",
         {weekly + moved("20260309T090000", "20260310T180000"), weekly + moved("20260309T090000", "20260310T180000")},
         {"03-02 09:00 Yoga", "03-02 09:00 Yoga", "03-10 18:00 Yoga moved", "03-10 18:00 Yoga moved", "03-16 09:00 Yoga",
          "03-16 09:00 Yoga", "03-23 09:00 Yoga", "03-23 09:00 Yoga"},
         1, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        EKICalendarImportResult result;
        for (auto& f : c.files) {
            NSError error;
            // The braces fill the first option, the calendar's name, so all files of a case go
            // into "T".
            ASSERT_TRUE(EKICalendarImportFile(store, write("in.ics", "BEGIN:VCALENDAR\nVERSION:2.0\n" + f + "END:VCALENDAR\n"),
                                              {"T"}, &result, &error))
                << error.localizedDescription;
            EXPECT_TRUE(result.warnings.empty()) << ::testing::PrintToString(result.warnings);
        }
        std::vector<std::string> seen;
        for (auto& e : fetch(store, at(2026, 3, 1), at(2026, 4, 1))) seen.push_back(clock(e->startDate).substr(5) + " " + e->title);
        // Copies of an event start at the same moment and their order is not fixed, so both lists
        // are sorted as texts. The year is cut off, as all of them lie in March 2026.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(result.copies, c.copies);
        EXPECT_EQ(result.olderVersions, c.olderVersions);
        const std::string text = exported("T");
        auto ids = identities(text);
        // A UID may appear several times, for a series and its changed occurrences, but together
        // with the RECURRENCE-ID it must be unique. The first set checks the pairs, the second
        // counts the UIDs alone.
        std::set<std::string> distinct(ids.begin(), ids.end()), uids;
        EXPECT_EQ(distinct.size(), ids.size()) << "a UID and RECURRENCE-ID twice:\n" << text;
        for (auto& id : ids) uids.insert(id.substr(0, id.find(' ')));
        EXPECT_EQ(uids.size(), c.uids) << text;
        const std::string path = write("out.ics", text);
        // A search backwards from position 0 finds the text at the very start or not at all, so
        // this says that Python could read the file.
        EXPECT_EQ(pythonRead(path).rfind("python failed", 0), std::string::npos) << pythonRead(path);
        // Out and into a new device: the same events.
        useNewDevice("again-" + std::to_string(&c - cases.data()));
        ASSERT_TRUE(import(path));
        std::vector<std::string> again;
        for (auto& e : fetch(store, at(2026, 3, 1), at(2026, 4, 1))) again.push_back(clock(e->startDate).substr(5) + " " + e->title);
        std::sort(again.begin(), again.end());
        EXPECT_EQ(again, c.seen);
    }
}

// A changed occurrence whose series is in the file but has no occurrence at its place comes in
// as an event of its own, warned, under a new UID: its export reads back without a warning and
// writes the same text.
TEST_F(ICalendarTest, AChangedOccurrenceAtAPlaceItsSeriesLacksComesInAsAnEventOfItsOwn) {
    // Names 10 March, a Tuesday, and moves it to the evening. A series of Mondays has nothing
    // there, and neither has a single event on the 2nd.
    const std::string moved = "BEGIN:VEVENT\nUID:w@test\nRECURRENCE-ID;TZID=Europe/Berlin:20260310T090000\n"
                              "DTSTART;TZID=Europe/Berlin:20260310T180000\nDURATION:PT1H\nSUMMARY:Yoga moved\nEND:VEVENT\n";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a weekly series without that day", "BEGIN:VEVENT\nUID:w@test\nSUMMARY:Yoga\nDTSTART;TZID=Europe/Berlin:20260302T090000\n"
                                             "DURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=4\nEND:VEVENT\n"},
        {"a single event", "BEGIN:VEVENT\nUID:w@test\nSUMMARY:Yoga\nDTSTART;TZID=Europe/Berlin:20260302T090000\nDURATION:PT1H\nEND:VEVENT\n"},
    };
    for (auto& [what, series] : cases) {
        SCOPED_TRACE(what);
        useNewDevice(std::string("lacks-") + what);
        const std::string path = write("in.ics", "BEGIN:VCALENDAR\nVERSION:2.0\n" + series + moved + "END:VCALENDAR\n");
        EKICalendarImportResult result;
        NSError error;
        ASSERT_TRUE(EKICalendarImportFile(store, path, {"T"}, &result, &error)) << error.localizedDescription;
        // At the changed occurrence's BEGIN line.
        const std::string ridLine = std::to_string(std::count(series.begin(), series.end(), '\n') + 3);
        // Two lines of head and the series' own come before the change's BEGIN, which makes it
        // line n + 3. The list is compared whole, so nothing else may be told.
        EXPECT_EQ(result.warnings, (std::vector<std::string>{path + ":" + ridLine + ": RECURRENCE-ID: its series has no occurrence "
                                                             "there, and it came in as an event of its own"}));
        const std::string text = exported("T");
        // Written with its RECURRENCE-ID the event would be told as misplaced again at the next
        // import. As an event of its own it needs neither that line nor the series' UID.
        EXPECT_EQ(text.find("RECURRENCE-ID"), std::string::npos) << text;
        auto ids = identities(text);
        ASSERT_EQ(ids.size(), 2u) << text;
        EXPECT_NE(ids[0], ids[1]) << text;
        // It keeps the time it was moved to, 18:00, and not the one it was said to replace.
        EXPECT_NE(text.find("DTSTART;TZID=Europe/Berlin:20260310T180000"), std::string::npos) << text;
        useNewDevice(std::string("lacks-again-") + what);
        ASSERT_TRUE(EKICalendarImportFile(store, write("out.ics", text), {"T"}, &result, &error)) << error.localizedDescription;
        EXPECT_TRUE(result.warnings.empty()) << ::testing::PrintToString(result.warnings);
        EXPECT_EQ(exported("T"), text);
    }
}

// A changed occurrence without its series is a single event to open and save; it keeps its
// place for the series, which joins it later, also after it was edited.
TEST_F(ICalendarTest, AChangedOccurrenceAloneIsEditedAsASingleEventAndItsSeriesJoinsIt) {
    const std::string head = "BEGIN:VCALENDAR\nVERSION:2.0\n";
    ASSERT_TRUE(import(write("o.ics", head + "BEGIN:VEVENT\nUID:w@test\nRECURRENCE-ID;TZID=Europe/Berlin:20260309T090000\n"
                                             "DTSTART;TZID=Europe/Berlin:20260310T180000\nDURATION:PT1H\nSUMMARY:Moved\nEND:VEVENT\nEND:VCALENDAR\n"),
                       nullptr, "T"));
    auto events = fetch(store, at(2026, 3, 1), at(2026, 4, 1));
    ASSERT_EQ(events.size(), 1u);
    // To the user it is a plain event: with nothing stored to be detached from, it must not be
    // presented as part of a series.
    EXPECT_FALSE(events[0]->isDetached());
    EXPECT_FALSE(events[0]->hasRecurrenceRules());
    events[0]->title = "Moved and renamed";
    NSError error;
    ASSERT_TRUE(store->saveEventSpanCommitError(events[0], EKSpanThisEvent, true, &error)) << error.localizedDescription;
    // Saving the edited event must not lose the place it holds, 9 March at 09:00, though the event
    // itself is on the 10th. The series that comes next finds it by this.
    EXPECT_NE(exported("T").find("RECURRENCE-ID;TZID=Europe/Berlin:20260309T090000"), std::string::npos);
    ASSERT_TRUE(import(write("s.ics", head + "BEGIN:VEVENT\nUID:w@test\nSUMMARY:Yoga\nDTSTART;TZID=Europe/Berlin:20260302T090000\n"
                                             "DURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=3\nEND:VEVENT\nEND:VCALENDAR\n"),
                       nullptr, "T"));
    std::vector<std::string> seen;
    for (auto& e : fetch(store, at(2026, 3, 1), at(2026, 4, 1))) seen.push_back(clock(e->startDate).substr(5) + " " + e->title);
    // The series brings 2, 9 and 16 March. The 9th is taken by the edited event, which keeps its
    // new title, so the later file does not undo the edit.
    EXPECT_EQ(seen, (std::vector<std::string>{"03-02 09:00 Yoga", "03-10 18:00 Moved and renamed", "03-16 09:00 Yoga"}));
}

// The store's times count from 2001-01-01 00:00, so a place kept there is the time 0: it is
// still a place, for a zoned and a floating changed occurrence alike.
TEST_F(ICalendarTest, AChangedOccurrenceAloneKeepsAPlaceAtTheStoresFirstMoment) {
    for (const std::string zone : {"Z", ""}) {
        SCOPED_TRACE("zone " + zone);
        useNewDevice("epoch" + zone);
        ASSERT_TRUE(import(write("o.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e@test\nRECURRENCE-ID:20010101T000000" +
                                              zone + "\nDTSTART:20010102T100000" + zone + "\nSUMMARY:First\nEND:VEVENT\nEND:VCALENDAR\n"),
                           nullptr, "T"));
        // A new store, so that the place has to come back from what was stored.
        store = EKEventStore::make();
        EXPECT_NE(exported("T").find("\r\nRECURRENCE-ID:20010101T000000" + zone + "\r\n"), std::string::npos) << exported("T");
    }
}

// Times derived from the file's own (an end from a length, an extra occurrence, a repeat end, an
// alarm) are held to the years 1 to 9999 a file can hold, with a warning, and what comes in is
// written as such; long durations are not cut to the 68 years of an int.
TEST_F(ICalendarTest, DerivedTimesAreHeldToTheYearsAFileCanHold) {
    auto event = [](const std::string& lines) {
        return "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:d\nSUMMARY:d\n" + lines + "END:VEVENT\nEND:VCALENDAR\n";
    };
    // Left open so that a case can add its own TRIGGER and the END.
    const std::string alarm = "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:a\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> warnings; // "LINE: PROPERTY: " and the start of what
        std::vector<std::string> written;  // lines of the export
    };
    // 36525 days are over three thousand million seconds, more than an int of 32 bits holds, and
    // lead from 1 January 2026 to 2 January 2126. The end of 31 December 23:00 UTC is already the
    // year 10000 in Tokyo, so it is held to the last second there. From 09:00 to 23:59:59 the late
    // alarm gets its 14 hours, 59 minutes and 59 seconds.
    const std::vector<Case> cases = {
        {"an extra day after a long master",
         event("DTSTART;VALUE=DATE:20260101\nDTEND;VALUE=DATE:99980101\nRDATE;VALUE=DATE:20280101\n"),
         {"8: RDATE: the occurrence ends outside the years 1 to 9999 that a calendar file holds, and it ends at the last time"},
         {"DTEND;VALUE=DATE:99980101\r\nSUMMARY:d\r\nRDATE;VALUE=DATE:20280101\r\n"}},
        {"an extra UTC time after a long master",
         event("DTSTART:20260101T090000Z\nDTEND:99980101T090000Z\nRDATE:20280101T090000Z\n"),
         {"8: RDATE: the occurrence ends outside"}, {"RDATE;VALUE=PERIOD:20280101T090000Z/99991231T235959Z\r\n"}},
        {"extra days ending on 9999-12-30 and 9999-12-31 stay as they are",
         event("DTSTART;VALUE=DATE:20260101\nDTEND;VALUE=DATE:99991229\nRDATE;VALUE=DATE:20260102,20260103\n"), {},
         {"DTEND;VALUE=DATE:99991229\r\nSUMMARY:d\r\nRDATE;VALUE=DATE:20260102\r\nRDATE;VALUE=DATE:20260103\r\n"}},
        {"a duration of ten thousand years", event("DTSTART;VALUE=DATE:20260101\nDURATION:P3652500D\n"),
         {"7: DURATION: the event ends outside"}, {"DTEND;VALUE=DATE:99991231\r\n"}},
        {"a duration of a hundred years, past what an int holds", event("DTSTART;VALUE=DATE:20260101\nDURATION:P36525D\n"), {},
         {"DTEND;VALUE=DATE:21260102\r\n"}},
        {"the last day without an end", event("DTSTART;VALUE=DATE:99991231\n"),
         {"6: DTSTART: the event ends outside"}, {"DTSTART;VALUE=DATE:99991231\r\nDTEND;VALUE=DATE:99991231\r\n"}},
        {"a UTC end past the year in the start's zone",
         event("DTSTART;TZID=Asia/Tokyo:99981231T100000\nDTEND:99991231T230000Z\n"), {"7: DTEND: the event ends outside"},
         {"DTEND;TZID=Asia/Tokyo:99991231T235959\r\n"}},
        {"an UNTIL in 9999 stays as it is", event("DTSTART:20260101T100000Z\nRRULE:FREQ=YEARLY;UNTIL=99991231T235959Z\n"), {},
         {"RRULE:FREQ=YEARLY;UNTIL=99991231T235959Z\r\n"}},
        {"an alarm ten thousand years after", event("DTSTART:20260101T090000Z\n" + alarm + "TRIGGER:P4000000D\nEND:VALARM\n"),
         {"10: TRIGGER: the alarm falls outside"}, {"TRIGGER:P2912442DT14H59M59S\r\n"}},
        {"an alarm a hundred years before", event("DTSTART:20260101T090000Z\n" + alarm + "TRIGGER:-P36525D\nEND:VALARM\n"), {},
         {"TRIGGER:-P36525D\r\n"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        const std::string path = write("derived.ics", c.text);
        EKICalendarImportResult result;
        NSError error;
        ASSERT_TRUE(EKICalendarImportFile(store, path, {}, &result, &error)) << error.localizedDescription;
        ASSERT_EQ(result.warnings.size(), c.warnings.size()) << ::testing::PrintToString(result.warnings);
        for (size_t k = 0; k < c.warnings.size(); ++k)
            EXPECT_EQ(result.warnings[k].rfind(path + ":" + c.warnings[k], 0), 0u) << result.warnings[k];
        const std::string text = exported("derived");
        for (auto& line : c.written) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        // Eight zeros are how a time that could not be formed would be written.
        EXPECT_EQ(text.find("00000000"), std::string::npos) << text;
    }
}

// A time the file cannot hold fails the export, naming the item, instead of libical's null
// time; nothing is written. The item may lie among others, stored before and after it, or be a
// change not yet committed.
TEST_F(ICalendarTest, ATimeAFileCannotHoldFailsTheExportNamingTheItem) {
    // `change` puts the item out of range after it was made with an ordinary start, so the fault
    // lies in one property and the message has to name it.
    struct Case {
        const char* what;
        std::function<void(EKEvent&)> change;
        std::string message; // after "cannot write the event "Far" (UID ...): its "
        int neighbours;      // events stored before it and as many after it
        bool commit;
    };
    const std::vector<Case> cases = {
        {"an end in 10000", [](EKEvent& e) { e.endDate = at(10000, 1, 2, 10); }, "DTEND falls in the year 10000", 0, true},
        {"an alarm in 10000",
         [](EKEvent& e) { e.addAlarm(EKAlarm::alarmWithAbsoluteDate(at(10000, 6, 1, 10))); }, "TRIGGER falls in the year 10000",
         0, true},
        {"an end in 10000 among stored events", [](EKEvent& e) { e.endDate = at(10000, 1, 2, 10); },
         "DTEND falls in the year 10000", 3, true},
        {"an end in 10000 not committed, after stored events", [](EKEvent& e) { e.endDate = at(10000, 1, 2, 10); },
         "DTEND falls in the year 10000", 3, false},
        // A series is written after every single event is.
        {"a repeating event's end in 10000 among stored events",
         [](EKEvent& e) {
             // A rule is added as well, so the item becomes a series and takes the other way
             // through the export.
             e.endDate = at(10000, 1, 2, 10);
             e.addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1,
                                                                                          EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(2)));
         },
         "DTEND falls in the year 10000", 3, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        NSError error;
        // The assertion inside returns from the lambda alone; a failure is recorded and the test
        // goes on to the export.
        auto addStored = [&](const char* title, int day) {
            ASSERT_TRUE(store->saveEventSpanCommitError(newEvent(store, title, at(2026, 3, day, 10)), EKSpanThisEvent, true, &error))
                << error.localizedDescription;
        };
        for (int k = 0; k < c.neighbours; ++k) addStored("Before", 1 + k);
        // Starts on 30 December 9999, which a file can still hold. What the case adds lies beyond.
        auto e = newEvent(store, "Far", at(9999, 12, 30, 10));
        c.change(*e);
        if (c.commit) {
            ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true, &error)) << error.localizedDescription;
        }
        for (int k = 0; k < c.neighbours; ++k) addStored("After", 10 + k);
        // Saved after all the others, since the neighbours are saved with a commit and one that
        // came later could take this change along.
        if (!c.commit) {
            ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, false, &error)) << error.localizedDescription;
        }
        // Filled beforehand to show that a failed export leaves the caller's text as it was and
        // does not hand over a part.
        std::string text = "untouched";
        EXPECT_FALSE(EKICalendarExportCalendar(store, "Calendar", &text, &error));
        EXPECT_EQ(error.localizedDescription, "cannot write the event \"Far\" (UID " + e->calendarItemExternalIdentifier() +
                                                  "): its " + c.message + ", outside the years 1 to 9999 that a calendar file holds");
        EXPECT_EQ(text, "untouched");
    }
}

// The export takes the place of what the caller's text held, longer or shorter, as if the
// text had been empty.
TEST_F(ICalendarTest, AnExportReplacesWhatTheTextHeld) {
    NSError error;
    for (int k = 0; k < 3; ++k) {
        auto e = newEvent(store, "Meeting " + std::to_string(k), at(2026, 3, 1 + k, 10));
        e->addAlarm(EKAlarm::alarmWithRelativeOffset(-900));
        // One of the three events repeats, so the export has both a series and single events to
        // write, each with its alarm.
        if (k == 1)
            e->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                EKRecurrenceFrequencyWeekly, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(3)));
        ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true, &error)) << error.localizedDescription;
    }
    std::string fresh;
    ASSERT_TRUE(EKICalendarExportCalendar(store, "Calendar", &fresh, &error)) << error.localizedDescription;
    // One text shorter than the export, one three times as long, and the export itself. Characters
    // left over from the longer one, or an export added to what was there, would show in the
    // comparison.
    for (const std::string& before : {std::string("short"), std::string(fresh.size() * 3, 'x'), fresh}) {
        std::string text = before;
        ASSERT_TRUE(EKICalendarExportCalendar(store, "Calendar", &text, &error)) << error.localizedDescription;
        EXPECT_EQ(text, fresh) << before.size();
    }
}

// A written zone names its observances as the system's time-zone data does (ICU's English
// names give "GMT+1" for Berlin), and a zone the data names only by its offset has no TZNAME.
TEST_F(ICalendarTest, ZonesAreWrittenWithTheAbbreviationsOfTheSystemsData) {
    // The names are listed in the order of the written observances: where there is summer time it
    // comes first. Tokyo has one observance, and São Paulo has no name for any.
    struct Case {
        std::string zone;
        std::vector<std::string> names; // TZNAME lines in the order written
    };
    const std::vector<Case> cases = {
        {"Europe/Berlin", {"CEST", "CET"}},
        {"America/New_York", {"EDT", "EST"}},
        {"Europe/London", {"BST", "GMT"}},
        {"Asia/Tokyo", {"JST"}},
        {"America/Sao_Paulo", {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.zone);
        useNewDevice(std::to_string(&c - cases.data()));
        // The start is given as 09:00 in the case's zone and the event is put in that zone, so its
        // VTIMEZONE has to be written.
        auto e = newEvent(store, "Meeting", at(2026, 3, 1, 9, 0, c.zone));
        e->timeZone = zone(c.zone);
        NSError error;
        ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true, &error)) << error.localizedDescription;
        const std::string text = exported("Calendar");
        std::vector<std::string> names;
        // The pattern is eight characters long with the line feed before it; the name runs from
        // there to the carriage return.
        for (size_t at = text.find("\nTZNAME:"); at != std::string::npos; at = text.find("\nTZNAME:", at + 1))
            names.push_back(text.substr(at + 8, text.find('\r', at) - at - 8));
        EXPECT_EQ(names, c.names) << text;
    }
}

// A zoned exception date of a floating series takes away the occurrence at its instant in the
// device's zone, else the one at its clock time as written; one that takes away nothing is
// kept and written back.
TEST_F(ICalendarTest, ZonedExceptionDatesOfAFloatingSeriesMatchByInstantThenByClockTime) {
    // The series is at 09:00 by the device's clock from 1 to 5 April. 07:00 UTC is 09:00 in Berlin
    // and meets its occurrence directly; the exception of 10 April lies after the end and meets
    // nothing.
    const std::string path = write("floating.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:f\nSUMMARY:Floating\n"
                                                   "DTSTART:20260401T090000\nDTEND:20260401T100000\nRRULE:FREQ=DAILY;COUNT=5\n"
                                                   "EXDATE:20260402T090000Z\nEXDATE:20260403T070000Z\nEXDATE:20260410T090000\n"
                                                   "END:VEVENT\nEND:VCALENDAR\n");
    NSError error;
    ASSERT_TRUE(import(path, &error, "F")) << error.localizedDescription;
    std::vector<std::string> seen;
    for (auto& e : fetch(store, at(2026, 4, 1), at(2026, 4, 30))) seen.push_back(clock(e->startDate));
    // 2 April by its clock time (its instant is 11:00 here), 3 April by its instant.
    EXPECT_EQ(seen, (std::vector<std::string>{"2026-04-01 09:00", "2026-04-04 09:00", "2026-04-05 09:00"}));
    const std::string text = exported("F");
    // Kept in the form it was read in. Dropping it would lose something that another program wrote
    // and may still need.
    EXPECT_NE(text.find("EXDATE:20260410T090000\r\n"), std::string::npos) << text;
    // The rule still says five although three occurrences remain: an excluded occurrence counts
    // towards COUNT.
    EXPECT_NE(text.find("RRULE:FREQ=DAILY;COUNT=5\r\n"), std::string::npos) << text;
}

// Exception dates of a series: those on its occurrences take them away, one off them (a clock
// time the rule never gives) is kept and written back, one at a changed occurrence leaves it,
// and one listed twice counts once. They take nothing from the series' end, which a series
// ended by a count of monthly occurrences finds from its last occurrence.
TEST_F(ICalendarTest, ExceptionDatesTakeAwayOccurrencesAndKeepTheSeriesEnd) {
    // The weekly series has no end and four kinds of exception: two that fit, one half an hour
    // off, and one on 30 March, which the second item has changed. The monthly one repeats 31
    // August on two lines.
    const std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
        "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Weekly\r\nDTSTART;TZID=Europe/Berlin:20260302T090000\r\n"
        "DTEND;TZID=Europe/Berlin:20260302T100000\r\nRRULE:FREQ=WEEKLY\r\n"
        "EXDATE;TZID=Europe/Berlin:20260309T090000,20260316T090000\r\nEXDATE;TZID=Europe/Berlin:20260323T093000\r\n"
        "EXDATE;TZID=Europe/Berlin:20260330T090000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Moved\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260330T090000\r\n"
        "DTSTART;TZID=Europe/Berlin:20260330T110000\r\nDTEND;TZID=Europe/Berlin:20260330T120000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:monthly\r\nSUMMARY:Monthly\r\nDTSTART;TZID=Europe/Berlin:20260131T100000\r\n"
        "DTEND;TZID=Europe/Berlin:20260131T110000\r\nRRULE:FREQ=MONTHLY;COUNT=6\r\n"
        "EXDATE;TZID=Europe/Berlin:20260331T100000,20260831T100000\r\nEXDATE;TZID=Europe/Berlin:20260831T100000\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    NSError error;
    ASSERT_TRUE(import(write("exdates.ics", text), &error, "X")) << error.localizedDescription;
    // `seriesEnd` is compared with the stored column and not with what a fetch shows, as no event
    // carries it.
    struct Case {
        const char* title;
        NSDate from, to;
        std::vector<std::string> starts;
        double seriesEnd; // as stored
    };
    // A rule on the 31st passes over shorter months: January, March, May, July, August and October
    // make six. March and August are excepted, and the stored end is still that of the last one,
    // 31 October at 11:00. A series without an end has 1e15 there.
    const Case cases[] = {
        {"Weekly", at(2026, 3, 1), at(2026, 4, 1), {"2026-03-02 09:00", "2026-03-23 09:00", "2026-03-30 11:00"}, 1e15},
        // The 31st of each month that has one, six times: January to October.
        {"Monthly", at(2026, 1, 1), at(2027, 1, 1), {"2026-01-31 10:00", "2026-05-31 10:00", "2026-07-31 10:00", "2026-10-31 10:00"},
         at(2026, 10, 31, 11).timeIntervalSinceReferenceDate()},
    };
    sqlite3* db = nullptr;
    // A second connection to the same file, beside the store's own; it reads what the import has
    // committed.
    ASSERT_EQ(sqlite3_open((Device::current().platformDirectory() + "/Calendar.sqlite").c_str(), &db), SQLITE_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<std::string> seen;
        for (auto& e : fetch(store, c.from, c.to))
            if (e->calendarItemExternalIdentifier() == (std::string(c.title) == "Monthly" ? "monthly" : "weekly"))
                seen.push_back(clock(e->startDate));
        EXPECT_EQ(seen, c.starts);
        sqlite3_stmt* s = nullptr;
        // Changed occurrences are rows of the same table with a series_id, so leaving these out
        // picks the row of the series itself.
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT series_end FROM items WHERE title = ?1 AND series_id IS NULL", -1, &s, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(s, 1, c.title, -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_DOUBLE_EQ(sqlite3_column_double(s, 0), c.seriesEnd);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    const std::string written = exported("X");
    std::vector<std::string> exdates;
    for (size_t at = written.find("\nEXDATE"); at != std::string::npos; at = written.find("\nEXDATE", at + 1))
        exdates.push_back(written.substr(at + 1, written.find('\r', at) - at - 1));
    // The monthly series' dates come first, and 31 August once. The exception of 30 March is not
    // written: that occurrence is held by the changed item, which would otherwise seem to be taken
    // away.
    EXPECT_EQ(exdates, (std::vector<std::string>{"EXDATE;TZID=Europe/Berlin:20260331T100000",
                                                 "EXDATE;TZID=Europe/Berlin:20260831T100000",
                                                 "EXDATE;TZID=Europe/Berlin:20260309T090000",
                                                 "EXDATE;TZID=Europe/Berlin:20260316T090000",
                                                 "EXDATE;TZID=Europe/Berlin:20260323T093000"}))
        << written;
    // Read back, the export writes itself again.
    useNewDevice("again");
    ASSERT_TRUE(import(write("again.ics", written), &error, "X")) << error.localizedDescription;
    EXPECT_EQ(exported("X"), written);
}

// An UNTIL read is written as read while the rule and its end are unchanged: a retitled series
// keeps it; a new end set here covers its whole day, and so does the old end of a changed rule.
TEST_F(ICalendarTest, AnUntilReadIsWrittenAsReadWhileTheRuleIsUnchanged) {
    // `edit` changes the event as a user would, and `written` is the rule expected in the export
    // afterwards.
    struct Case {
        const char* what;
        std::function<void(EKEvent&)> edit;
        std::string written;
    };
    // The end read is 30 March 08:00 UTC, the moment of the last occurrence. A new end on 2 April
    // is carried to the end of that day in Berlin, 23:59:59, which is 21:59:59 in UTC. A new
    // interval drops the end as read too, and the 30th is then covered in the same way.
    const std::vector<Case> cases = {
        {"retitled", [](EKEvent& e) { e.title = "Renamed"; }, "FREQ=DAILY;UNTIL=20260330T080000Z"},
        {"a new end",
         [](EKEvent& e) {
             // The rule is changed on a copy and set again, so that the event sees a different
             // rule from the one it holds.
             auto rule = e.recurrenceRules()[0]->copy();
             rule->recurrenceEnd = EKRecurrenceEnd::recurrenceEndWithEndDate(at(2026, 4, 2, 12));
             e.setRecurrenceRules({rule});
         },
         "FREQ=DAILY;UNTIL=20260402T215959Z"},
        {"every second day",
         [](EKEvent& e) {
             auto rule = e.recurrenceRules()[0]->copy();
             rule->interval = 2;
             e.setRecurrenceRules({rule});
         },
         "FREQ=DAILY;UNTIL=20260330T215959Z;INTERVAL=2"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        const std::string path = write("until.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:u\nSUMMARY:Series\n"
                                                    "DTSTART;TZID=Europe/Berlin:20260326T100000\nDURATION:PT1H\n"
                                                    "RRULE:FREQ=DAILY;UNTIL=20260330T080000Z\nEND:VEVENT\nEND:VCALENDAR\n");
        NSError error;
        ASSERT_TRUE(import(path, &error, "U")) << error.localizedDescription;
        // The first occurrence is fetched, and saving it for future events changes the series as a
        // whole. With `at` an empty result ends the test by an exception instead of reading past
        // the end.
        auto series = fetch(store, at(2026, 3, 26), at(2026, 3, 27)).at(0);
        c.edit(*series);
        ASSERT_TRUE(store->saveEventSpanCommitError(series, EKSpanFutureEvents, true, &error)) << error.localizedDescription;
        store = EKEventStore::make(); // read again from the file
        const std::string text = exported("U");
        EXPECT_NE(text.find("\r\nRRULE:" + c.written + "\r\n"), std::string::npos) << text;
    }
}

// An all-day event that does not end after its start lasts its whole day, however it came:
// saved so (a date as both start and end), read from a file with DTEND equal to DTSTART or
// without DTEND, or stored so earlier. An end before the start is refused by the store.
TEST_F(ICalendarTest, AnAllDayEventEndingAsItStartsLastsItsDay) {
    // Made with a length of 0, then declared all-day: this is an event whose start and end are the
    // same date. The save has to mend the end, in the object too.
    auto saved = newEvent(store, "Saved", at(1989, 8, 1), 0);
    saved->allDay = true;
    saved->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyYearly, 1, std::nullopt));
    NSError error;
    ASSERT_TRUE(store->saveEventSpanCommitError(saved, EKSpanFutureEvents, true, &error)) << error.localizedDescription;
    EXPECT_EQ(clock(saved->endDate), "1989-08-02 00:00") << "the saved event itself";
    auto old = newEvent(store, "Stored so earlier", at(1990, 3, 5), 86400);
    old->allDay = true;
    ASSERT_TRUE(store->saveEventSpanCommitError(old, EKSpanThisEvent, true));
    {
        // The store would correct such an event when saving it, so the end is set back in the
        // database itself, as an older entry would have it. The connection is closed again before
        // the store goes on.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((Device::current().platformDirectory() + "/Calendar.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE items SET end = start WHERE title = 'Stored so earlier'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string file = write("days.ics",
                                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
                                   "BEGIN:VEVENT\r\nUID:same\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:End equals start\r\n"
                                   "DTSTART;VALUE=DATE:19910412\r\nDTEND;VALUE=DATE:19910412\r\nEND:VEVENT\r\n"
                                   "BEGIN:VEVENT\r\nUID:none\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:No end\r\n"
                                   "DTSTART;VALUE=DATE:19920613\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(import(file, &error, "Calendar")) << error.localizedDescription;

    store = EKEventStore::make();
    // One row for each way such an event can arise. `dtend` is the line the export must have, a
    // day after the start, since an end date is the first day no longer covered.
    struct Case {
        const char* title;
        NSDate noon; // a range from the day's noon finds it
        const char* end;
        const char* dtend;
    };
    const Case cases[] = {
        {"Saved", at(1989, 8, 1, 12), "1989-08-02 00:00", "DTEND;VALUE=DATE:19890802"},
        {"Stored so earlier", at(1990, 3, 5, 12), "1990-03-06 00:00", "DTEND;VALUE=DATE:19900306"},
        {"End equals start", at(1991, 4, 12, 12), "1991-04-13 00:00", "DTEND;VALUE=DATE:19910413"},
        {"No end", at(1992, 6, 13, 12), "1992-06-14 00:00", "DTEND;VALUE=DATE:19920614"},
    };
    const std::string text = exported("Calendar");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Ref<EKEvent> found;
        // The range is one hour from noon. An event left without a length at midnight would not
        // reach into it and would not be found.
        for (const auto& e : fetch(store, c.noon, c.noon.dateByAddingTimeInterval(3600)))
            if (e->title == c.title) found = e;
        ASSERT_TRUE(found) << "fetched over its day";
        EXPECT_EQ(clock(found->endDate), c.end);
        // From the title the block is searched in both directions, as DTEND stands before SUMMARY
        // in it. Looking in the whole text could find another event's end.
        const size_t at = text.find("SUMMARY:" + std::string(c.title));
        ASSERT_NE(at, std::string::npos);
        const size_t end = text.find("END:VEVENT", at);
        const size_t begin = text.rfind("BEGIN:VEVENT", at);
        EXPECT_NE(text.substr(begin, end - begin).find(c.dtend), std::string::npos) << text.substr(begin, end - begin);
    }
    // Another program reads each as one day.
    const std::string path = write("out.ics", text);
    // Prints the title and the days between start and end. A length of 0 days is what other
    // programs would make of an end equal to the start.
    const std::string cmd = "/usr/bin/python3 -c \"import icalendar,sys\n"
                            "c = icalendar.Calendar.from_ical(open(sys.argv[1],'rb').read())\n"
                            "for e in c.walk('VEVENT'):\n"
                            "  print(e.get('SUMMARY'), (e.get('DTEND').dt - e.get('DTSTART').dt).days)\n"
                            "\" " + path + " 2>&1";
    const std::string out = commandOutput(cmd);
    // The line break after the 1 keeps a length such as 10 or 11 from passing.
    for (const Case& c : cases) EXPECT_NE(out.find(std::string(c.title) + " 1\n"), std::string::npos) << out;

    // An end before the start is refused, in the store and in a file.
    auto inverted = newEvent(store, "Inverted", at(1993, 1, 2), -86400);
    inverted->allDay = true;
    EXPECT_FALSE(store->saveEventSpanCommitError(inverted, EKSpanThisEvent, true, &error));
    EXPECT_EQ(error.code, EKErrorDatesInverted);
    const std::string backwards = write("backwards.ics",
                                        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
                                        "BEGIN:VEVENT\r\nUID:b\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Backwards\r\n"
                                        "DTSTART;VALUE=DATE:19930102\r\nDTEND;VALUE=DATE:19930101\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // A file's end before its start is read as ending at its start, said, and lasts its day.
    EKICalendarImportResult result;
    ASSERT_TRUE(EKICalendarImportFile(store, backwards, {}, &result, &error));
    EXPECT_FALSE(result.warnings.empty());
    Ref<EKEvent> read;
    for (const auto& e : fetch(store, at(1993, 1, 2, 12), at(1993, 1, 2, 13)))
        if (e->title == "Backwards") read = e;
    ASSERT_TRUE(read);
    // Held to its start and then given its whole day, in that order: 2 January until midnight of
    // the 3rd.
    EXPECT_EQ(clock(read->endDate), "1993-01-03 00:00");
}

// Files in the forms other programs write besides a whole calendar: an item (or a zone and an
// item) without BEGIN:VCALENDAR, blanks before the first line, lines other readers refuse, a
// timed event without an end, years past 3000. Each comes in with its warnings (line and
// property), exports what other readers take, and reads back as itself.
TEST_F(ICalendarTest, ItemsWithoutACalendarOddLinesAndFarYearsComeInAndExportWhatOthersRead) {
    const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    const std::string end = "END:VCALENDAR\r\n";
    auto event = [](const std::string& lines) {
        return "BEGIN:VEVENT\r\nUID:e@test\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:E\r\n" + lines + "END:VEVENT\r\n";
    };
    // Berlin's rules from 1970 on. In the case that uses it the file begins with this block, so
    // the missing calendar is told at the zone and not at the event.
    const std::string berlin =
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\n"
        "TZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    // Each case expects lines the export holds, texts it must not hold, and the reading of
    // python3-icalendar, which would stop at a line it cannot take.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> warnings; // "LINE: PROPERTY: " and the start of what
        std::vector<std::string> written;  // lines of the export
        std::vector<std::string> absent;   // texts the export does not hold
        std::string python;                // python3-icalendar's reading of the export
    };
    const std::vector<Case> cases = {
        {"an event without its calendar", event("DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\n"),
         {"1: VEVENT: no BEGIN:VCALENDAR, read as one calendar"}, {"DTSTART:20260310T090000Z\r\n"}, {},
         "VEVENT E 2026-03-10T09:00:00+00:00 False False 0\n"},
        {"a to-do without its calendar, an alarm in it",
         "BEGIN:VTODO\r\nUID:t@test\r\nSUMMARY:T\r\nDUE;VALUE=DATE:20260312\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
         "DESCRIPTION:T\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VTODO\r\n",
         {"1: VTODO: no BEGIN:VCALENDAR, read as one calendar"}, {"DUE;VALUE=DATE:20260312\r\n"}, {},
         "VTODO T 2026-03-12 False False 1\n"},
        {"a zone and an event without their calendar",
         berlin + event("DTSTART;TZID=Europe/Berlin:20260710T090000\r\nDTEND;TZID=Europe/Berlin:20260710T100000\r\n"),
         {"1: VTIMEZONE: no BEGIN:VCALENDAR, read as one calendar"}, {"DTSTART;TZID=Europe/Berlin:20260710T090000\r\n"}, {},
         "VEVENT E 2026-07-10T09:00:00+02:00 False False 0\n"},
        {"blank lines and blanks before the first line",
         "\r\n   \r\n\t\r\n  " + head + event("DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\n") + end, {},
         {"DTSTART:20260310T090000Z\r\n"}, {}, "VEVENT E 2026-03-10T09:00:00+00:00 False False 0\n"},
        {"lines other readers refuse are left out, the rest kept",
         head + "X-CALENDAR NOTE:one\r\nX-WR-TIMEZONE:Europe/Berlin\r\n" +
             event("DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\nJUST SOME TEXT\r\nX-GOOD;X-A=\"b:c\":kept\r\n"
                   "X-DEL:a\x7F" "b\r\nX-P;NOVALUE:x\r\nX-Q;A=\"open:x\r\nX-R;A=b\"c:x\r\n") +
             end,
         {"4: \"X-CALENDAR NOTE\": not a content line other programs read (its name is",
          "12: \"JUST SOME TEXT\": not a content line other programs read (its name is",
          "14: X-DEL: not a content line other programs read (it holds a control character)",
          "15: X-P: not a content line other programs read (a parameter of it is not NAME=VALUE)",
          "16: X-Q: not a content line other programs read (a parameter of it has an unclosed quote)",
          "17: X-R: not a content line other programs read (a parameter of it is not NAME=VALUE)"},
         {"X-GOOD;X-A=\"b:c\":kept\r\n", "X-WR-TIMEZONE:Europe/Berlin\r\n"},
         {"X-CALENDAR NOTE", "JUST SOME", "X-DEL", "X-P;", "X-Q;", "X-R;"},
         "VEVENT E 2026-03-10T09:00:00+00:00 False False 0\n"},
        {"a timed event without an end", head + event("DTSTART:20260310T090000Z\r\n") + end, {},
         {"DTSTART:20260310T090000Z\r\n"}, {"DTEND", "DURATION"}, "VEVENT E 2026-03-10T09:00:00+00:00 False False 0\n"},
        {"the years 3000, 3001 and 9999",
         head + event("DTSTART:30001231T100000Z\r\nDTEND:30010601T100000Z\r\n") +
             "BEGIN:VEVENT\r\nUID:far@test\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:Far\r\n"
             "DTSTART:99991229T200000Z\r\nDTEND:99991229T210000Z\r\nRRULE:FREQ=DAILY;UNTIL=99991231T235959Z\r\n"
             "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:zoned@test\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:Zoned\r\n"
             "DTSTART;TZID=Europe/Berlin:99990115T100000\r\nDTEND:99990115T100000Z\r\nEND:VEVENT\r\n" +
             end,
         {},
         {"DTSTART:30001231T100000Z\r\n", "DTEND:30010601T100000Z\r\n", "DTSTART:99991229T200000Z\r\n",
          "RRULE:FREQ=DAILY;UNTIL=99991231T235959Z\r\n", "DTSTART;TZID=Europe/Berlin:99990115T100000\r\n",
          "DTEND;TZID=Europe/Berlin:99990115T110000\r\n"},
         {"00000000"},
         "VEVENT E 3000-12-31T10:00:00+00:00 False False 0\n"
         "VEVENT Zoned 9999-01-15T10:00:00+01:00 False False 0\n"
         "VEVENT Far 9999-12-29T20:00:00+00:00 True False 0\n"},
        {"an alarm at a time after 3000",
         head + event("DTSTART:20260310T090000Z\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:E\r\n"
                      "TRIGGER;VALUE=DATE-TIME:40520220T080000Z\r\nEND:VALARM\r\n") +
             end,
         {}, {"TRIGGER;VALUE=DATE-TIME:40520220T080000Z\r\n"}, {"00000000"},
         "VEVENT E 2026-03-10T09:00:00+00:00 False False 1\n"},
        // RFC 2445's series of two rules: it repeats by both, also where an occurrence of the
        // second is changed.
        {"a series of two rules, changed at an occurrence of the second",
         head + event("DTSTART:20260504T080000Z\r\nDTEND:20260504T090000Z\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                      "RRULE:FREQ=MONTHLY;UNTIL=20260904T080000Z\r\n") +
             "BEGIN:VEVENT\r\nUID:e@test\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:Moved\r\n"
             "RECURRENCE-ID:20260704T080000Z\r\nDTSTART:20260704T100000Z\r\nDTEND:20260704T110000Z\r\nEND:VEVENT\r\n" +
             end,
         {},
         {"RRULE:FREQ=WEEKLY;COUNT=3\r\nRRULE:FREQ=MONTHLY;UNTIL=20260904T080000Z\r\n", "RECURRENCE-ID:20260704T080000Z\r\n"},
         {},
         "VEVENT E 2026-05-04T08:00:00+00:00 True False 0\n"
         "VEVENT Moved 2026-07-04T10:00:00+00:00 False True 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        const std::string path = write("other.ics", c.text);
        // Named here, so that the calendar has the same name in both imports whatever the files
        // are called.
        EKICalendarImportOptions options;
        options.calendarName = "Other";
        EKICalendarImportResult result;
        NSError error;
        ASSERT_TRUE(EKICalendarImportFile(store, path, options, &result, &error)) << error.localizedDescription;
        // Every item of these files is usable; the warnings are about lines or the missing
        // calendar around them.
        EXPECT_EQ(result.leftOut, 0);
        ASSERT_EQ(result.warnings.size(), c.warnings.size()) << ::testing::PrintToString(result.warnings);
        for (size_t k = 0; k < c.warnings.size(); ++k)
            EXPECT_EQ(result.warnings[k].rfind(path + ":" + c.warnings[k], 0), 0u) << result.warnings[k];
        const std::string first = exported("Other");
        for (const auto& line : c.written) EXPECT_NE(first.find(line), std::string::npos) << line << "\n" << first;
        for (const auto& text : c.absent) EXPECT_EQ(first.find(text), std::string::npos) << text << "\n" << first;
        const std::string firstPath = write("first.ics", first);
        EXPECT_EQ(pythonRead(firstPath), c.python);
        // Import, export, import, export: the same text, read back without a warning.
        useNewDevice(std::to_string(&c - cases.data()) + "-again");
        EKICalendarImportResult again;
        ASSERT_TRUE(EKICalendarImportFile(store, firstPath, options, &again, &error)) << error.localizedDescription;
        EXPECT_TRUE(again.warnings.empty()) << ::testing::PrintToString(again.warnings);
        // Equal texts also show that lines left out in the first import do not come back, and that
        // nothing was added for a reader's sake that the next import would change.
        EXPECT_EQ(exported("Other"), first);
    }
}

// A file none of whose items could be read imports nothing, and says so; no calendar is made.
TEST_F(ICalendarTest, AFileWhoseEveryItemIsLeftOutFailsWithItsReasons) {
    const std::string path = write("broken.ics",
                                   "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:a\nSUMMARY:a\nEND:VEVENT\n"
                                   "BEGIN:VEVENT\nUID:b\nSUMMARY:b\nDTSTART:2026031\nEND:VEVENT\nEND:VCALENDAR\n");
    EKICalendarImportOptions options;
    options.calendarName = "Broken";
    EKICalendarImportResult result;
    NSError error;
    EXPECT_FALSE(EKICalendarImportFile(store, path, options, &result, &error));
    // The count of items in the message is the same number the result carries, which stays filled
    // although the import fails.
    EXPECT_EQ(error.localizedDescription, path + ": no event or to-do in it could be read (2 items left out)");
    EXPECT_EQ(result.leftOut, 2);
    ASSERT_EQ(result.warnings.size(), 2u) << ::testing::PrintToString(result.warnings);
    EXPECT_EQ(result.warnings[0].rfind(path + ":3: VEVENT", 0), 0u) << result.warnings[0];
    EXPECT_EQ(result.warnings[1].rfind(path + ":10: DTSTART", 0), 0u) << result.warnings[1];
    for (auto& c : store->calendarsForEntityType(EKEntityTypeEvent)) EXPECT_NE(c->title, "Broken");
    // A subscription is not emptied by a feed that reads as nothing.
    const std::string feed = write("feed.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:f\nSUMMARY:f\n"
                                               "DTSTART:20260310T090000Z\nEND:VEVENT\nEND:VCALENDAR\n");
    options.calendarName = "Feed";
    options.subscribed = true;
    ASSERT_TRUE(EKICalendarImportFile(store, feed, options, &result, &error)) << error.localizedDescription;
    // The same broken file as the feed of a subscription that already holds an event. Mirroring it
    // would remove that event, so the refresh fails and the calendar stays.
    EXPECT_FALSE(EKICalendarImportFile(store, path, options, &result, &error));
    EXPECT_NE(exported("Feed").find("UID:f\r\n"), std::string::npos);
}

namespace {

// Every occurrence of a file's events as python3-icalendar and dateutil read them: the rule's,
// RDATE's (periods by their start) less EXDATE's, and a changed occurrence in the place it
// names. Timed ones as "yyyy-mm-dd hh:mm" in UTC, days as "yyyy-mm-dd"; sorted.
std::vector<std::string> pythonOccurrences(const std::string& path) {
    // Times with a TZID are placed by the VTIMEZONE in the same file, so an export that names a
    // zone without defining it makes the script fail. Rules are expanded on clock times and each
    // result is placed afterwards, which keeps 09:00 at 09:00 across a change of summer time.
    // Floating times count as UTC.
    const std::string out = commandOutput(
        "/usr/bin/python3 -c \"import icalendar,sys,datetime\n"
        "from dateutil.rrule import rrulestr\n"
        "c=icalendar.Calendar.from_ical(open(sys.argv[1],'rb').read())\n"
        "zones={str(z['TZID']):z.to_tz() for z in c.walk('VTIMEZONE')}\n"
        "def day(t): return not isinstance(t,datetime.datetime)\n"
        "def key(t,params):\n"
        "  if day(t): return t.strftime('%Y-%m-%d')\n"
        "  if 'TZID' in params: tz=zones[str(params['TZID'])]\n"
        "  else: tz=t.tzinfo or datetime.timezone.utc\n"
        "  t=t.replace(tzinfo=None)\n"
        "  a=tz.localize(t) if hasattr(tz,'localize') else t.replace(tzinfo=tz)\n"
        "  return a.astimezone(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M')\n"
        "def lists(e,name):\n"
        "  v=e.get(name)\n"
        "  if v is None: return []\n"
        "  out=[]\n"
        "  for l in (v if isinstance(v,list) else [v]):\n"
        "    for d in l.dts: out.append(key(d.dt[0] if isinstance(d.dt,tuple) else d.dt,l.params))\n"
        "  return out\n"
        "found=set(); moved=set()\n"
        "for e in c.walk('VEVENT'):\n"
        "  p=e['DTSTART']\n"
        "  if 'RECURRENCE-ID' in e:\n"
        "    r=e['RECURRENCE-ID']; moved.add(key(r.dt,r.params)); found.add(key(p.dt,p.params)); continue\n"
        "  t=p.dt; rule=e.get('RRULE')\n"
        "  times=[t]\n"
        "  if rule: times=list(rrulestr(rule.to_ical().decode(),dtstart=t if day(t) else t.replace(tzinfo=None)))\n"
        "  starts={key(x.date() if isinstance(x,datetime.datetime) and day(t) else x,p.params) for x in times}|set(lists(e,'RDATE'))\n"
        "  found|=starts-set(lists(e,'EXDATE'))\n"
        "for k in sorted(found-moved): print(k)\n"
        "\" " + path + " 2>&1");
    std::vector<std::string> lines;
    // Given back as a single line, so that the comparison fails and shows what Python said.
    if (out.rfind("python failed", 0) == 0) return {out};
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}


bool havePythonICalendar() {
    // A static, so the command runs once and its answer serves the whole test run. Where the
    // modules are missing the tests skip this comparison and keep their others.
    static const bool have = std::system("/usr/bin/python3 -c 'import icalendar, dateutil' >/dev/null 2>&1") == 0;
    return have;
}

// A VTIMEZONE as Exchange writes one: its TZID, then STANDARD and DAYLIGHT observances, each
// "KIND|DTSTART|FROM|TO|RRULE or RDATE lines".
std::string exchangeZone(const std::string& tzid, const std::vector<std::string>& observances) {
    // Split at the bars, the first four parts are the kind, the onset and the two offsets, and
    // must be there. Whatever follows is written as lines of its own, so an observance can have a
    // rule and dates together.
    std::string out = "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n";
    for (const auto& o : observances) {
        std::vector<std::string> f;
        std::stringstream in(o);
        for (std::string part; std::getline(in, part, '|');) f.push_back(part);
        out += "BEGIN:" + f[0] + "\r\nDTSTART:" + f[1] + "\r\nTZOFFSETFROM:" + f[2] + "\r\nTZOFFSETTO:" + f[3] + "\r\n";
        for (size_t k = 4; k < f.size(); ++k) out += f[k] + "\r\n";
        out += "END:" + f[0] + "\r\n";
    }
    return out + "END:VTIMEZONE\r\n";
}

// The escaped form of a TZID in a VTIMEZONE's TZID line.
std::string escapedZoneName(std::string tzid) {
    // Escapes the comma, the one character in these names that a text value has to escape. On the
    // parameter the same name stands in quotes and unescaped.
    std::string out;
    for (char c : tzid) out += c == ',' ? std::string("\\,") : std::string(1, c);
    return out;
}

} // namespace

// Each name Windows shows for a zone, after "(UTC…)" or "(GMT…)", names the zone ICU gives its
// Windows zone, which had that offset as its standard time (or in January: Morocco's summer
// time is ICU's standard).
TEST(ICalendarZoneNames, EveryWindowsNameNamesTheZoneOfItsWindowsZone) {
    // Goes through the reader's whole table, so a name added there is checked without a change
    // here. No store is needed, hence no fixture.
    for (const auto& row : EKICal::windowsZoneNames()) {
        SCOPED_TRACE(row.name);
        icu::UnicodeString id;
        UErrorCode status = U_ZERO_ERROR;
        // Without a region ICU gives the default zone of the Windows name, which is the one the
        // reader's table has to agree with.
        icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(row.windowsId), nullptr, id, status);
        std::string zone;
        id.toUTF8String(zone);
        ASSERT_TRUE(U_SUCCESS(status) && !zone.empty()) << row.windowsId;
        std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(id));
        bool hadOffset = false;
        // Some zones have changed their offset since their name was made, so one year in which it
        // fits is enough and the search stops there.
        for (int year = 2005; year <= 2022 && !hadOffset; ++year) {
            UErrorCode s = U_ZERO_ERROR;
            int32_t raw = 0, dst = 0;
            std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), s));
            cal->set(year, UCAL_JANUARY, 15, 12, 0, 0);
            // Offsets come in milliseconds, the standard part and the summer part apart.
            // Mid-January is asked, and either the standard offset alone or the sum may match the
            // table's minutes.
            tz->getOffset(cal->getTime(s), false, raw, dst, s);
            hadOffset = U_SUCCESS(s) && (raw == row.offsetMinutes * 60000 || raw + dst == row.offsetMinutes * 60000);
        }
        EXPECT_TRUE(hadOffset) << zone << " never had the offset " << row.offsetMinutes << " minutes";
        // Made positive before it is split, since division and remainder of a negative number
        // would both carry a sign. Minus 570 minutes becomes -09:30.
        const int a = std::abs(row.offsetMinutes);
        char offset[16];
        std::snprintf(offset, sizeof offset, "%c%02d:%02d", row.offsetMinutes < 0 ? '-' : '+', a / 60, a % 60);
        // Each name is tried after both prefixes and bare. At offset 0 the prefix without a number
        // is tried as well; otherwise that form is the bare name again.
        for (const std::string& form : {std::string("(UTC") + offset + ") ", std::string("(GMT") + offset + ") ",
                                        std::string(row.offsetMinutes ? "" : "(UTC) "), std::string("")})
            EXPECT_EQ(EKICal::windowsDisplayNameZone(form + row.name), zone) << form;
    }
    // Case and extra blanks do not matter, but the list of cities does: with a part of them, or a
    // prefix that is never closed, no zone is named and the caller has to guess.
    EXPECT_EQ(EKICal::windowsDisplayNameZone("(UTC+01:00)  amsterdam, berlin, bern, rome, stockholm, vienna "), "Europe/Berlin");
    EXPECT_EQ(EKICal::windowsDisplayNameZone("(UTC+01:00) Amsterdam, Berlin"), "");
    EXPECT_EQ(EKICal::windowsDisplayNameZone("(UTC+01:00"), "");
}

// TZIDs and VTIMEZONEs as Exchange, desktop suites and calendar services write them: each comes
// in at its instants in the zone it names, or in the guess or fallback its warning names; the
// export reads back as itself, and python3-icalendar finds the same occurrences in it.
TEST_F(ICalendarTest, ZonesOfExchangeDesktopSuitesAndCalendarServices) {
    // The same rules with the first onset in the year 1 and in 1601, both of which stand for
    // "since ever". A reader has to place them without going through the years one at a time from
    // there.
    const std::vector<std::string> berlinFrom0001 = {"STANDARD|00010101T030000|+0200|+0100|RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10",
                                                     "DAYLIGHT|00010101T020000|+0100|+0200|RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3"};
    const std::vector<std::string> berlinFrom1601 = {"STANDARD|16010101T030000|+0200|+0100|RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10",
                                                     "DAYLIGHT|16010101T020000|+0100|+0200|RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3"};
    // Eastern time in two eras: to 2006 from the first Sunday of April to the last of October,
    // from 2007 from the second Sunday of March to the first of November.
    const std::vector<std::string> easternEras = {
        "STANDARD|16010101T020000|-0400|-0500|RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10",
        "DAYLIGHT|16010101T020000|-0500|-0400|RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=4",
        "STANDARD|20070101T020000|-0400|-0500|RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=11",
        "DAYLIGHT|20070101T020000|-0500|-0400|RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=2SU;BYMONTH=3"};
    // The same, the first era's standard time ended by its UNTIL: the second era's standard time
    // then comes first, while only the first era's daylight time is in force.
    std::vector<std::string> easternErasStandardEnded = easternEras;
    // The first entry is the standard time of the era up to 2006. Its end falls on the last onset,
    // in October of that year.
    easternErasStandardEnded[0] += ";UNTIL=20061029T060000Z";
    // `starts` are clock times in the zone under test and `utc` the instants they must give. Times
    // in summer and in winter tell a real zone from a fixed offset.
    struct Case {
        const char* file; // also its name among the reader's regressions
        std::string tzid;  // as the TZID parameter has it
        std::string head;  // the calendar's lines after PRODID and VERSION
        std::vector<std::string> starts; // clock times of the events
        std::string zone;                // the zone they are stored in ("custom": a kept block's own)
        std::vector<std::string> utc;    // their instants
        std::string warning;             // at the first DTSTART, after "DTSTART: "
    };
    const std::string summer = "20260710T100000", winter = "20260110T100000";
    // In the two eras, 20 March 2006 is before the first Sunday of April and has standard time,
    // 15:00 UTC, while 10 March 2026 is after the second Sunday of March and has 14:00. In the
    // zone of -03:30, 9 October 2026 is still summer time, and the 12th, after the second Sunday,
    // is not. A name giving an offset alone gets a fixed one, unless the calendar's zone has it.
    const std::vector<Case> cases = {
        {"zone-display-name-utc-form", "\"(UTC-05:00) Eastern Time (US & Canada)\"", "", {summer, winter}, "America/New_York",
         {"2026-07-10 14:00", "2026-01-10 15:00"}, ""},
        {"zone-display-name-gmt-form", "\"(GMT+10:00) Canberra, Melbourne, Sydney\"", "", {summer, winter}, "Australia/Sydney",
         {"2026-07-10 00:00", "2026-01-09 23:00"}, ""},
        {"zone-name-of-cities-with-the-devices", "\"(UTC+01:00) Amsterdam, Belgrade, Berlin\"", "", {summer, winter},
         "Europe/Berlin", {"2026-07-10 08:00", "2026-01-10 09:00"},
         "no VTIMEZONE for the zone \"(UTC+01:00) Amsterdam, Belgrade, Berlin\", and its times were read in Europe/Berlin, "
         "the zone of a city its name mentions"},
        {"zone-name-of-cities-one-of-its-offset", "\"(UTC+03:00) Paris, Moscow\"", "", {summer}, "Europe/Moscow",
         {"2026-07-10 07:00"},
         "no VTIMEZONE for the zone \"(UTC+03:00) Paris, Moscow\", and its times were read in Europe/Moscow, the zone of a "
         "city its name mentions"},
        {"zone-name-giving-an-offset", "UTC+01", "", {summer, winter}, "GMT+0100", {"2026-07-10 09:00", "2026-01-10 09:00"},
         "no VTIMEZONE for the zone \"UTC+01\", and its times were read at the fixed offset +01:00 its name gives"},
        {"zone-name-giving-an-offset-with-a-dot", "GMT-05.00", "", {summer}, "GMT-0500", {"2026-07-10 15:00"},
         "no VTIMEZONE for the zone \"GMT-05.00\", and its times were read at the fixed offset -05:00 its name gives"},
        {"zone-name-giving-the-calendars-offset", "\"(GMT +01:00)\"", "X-WR-TIMEZONE:Europe/Paris\r\n", {summer, winter},
         "Europe/Paris", {"2026-07-10 08:00", "2026-01-10 09:00"},
         "no VTIMEZONE for the zone \"(GMT +01:00)\", and its times were read in the calendar's zone Europe/Paris, which "
         "has the offset +01:00 its name gives"},
        {"zone-name-giving-an-offset-the-calendar-lacks", "UTC+01", "X-WR-TIMEZONE:America/Chicago\r\n", {summer},
         "GMT+0100", {"2026-07-10 09:00"},
         "no VTIMEZONE for the zone \"UTC+01\", and its times were read at the fixed offset +01:00 its name gives"},
        {"zone-unknown-in-the-calendars-zone", "Office", "X-WR-TIMEZONE:America/Chicago\r\n", {summer, winter},
         "America/Chicago", {"2026-07-10 15:00", "2026-01-10 16:00"},
         "no VTIMEZONE for the zone \"Office\", and its times were read in the calendar's zone America/Chicago"},
        {"zone-unknown", "Office", "", {summer}, "Europe/Berlin", {"2026-07-10 08:00"},
         "no VTIMEZONE for the zone \"Office\", and its times were read in the device's zone Europe/Berlin"},
        {"zone-of-two-eras", "\"(UTC-05:00) Eastern Time (US & Canada)\"",
         exchangeZone("(UTC-05:00) Eastern Time (US & Canada)", easternEras),
         {"20060320T100000", "20060410T100000", "20061030T100000", "20260310T100000", "20261030T100000"},
         "America/New_York", {"2006-03-20 15:00", "2006-04-10 14:00", "2006-10-30 15:00", "2026-03-10 14:00", "2026-10-30 14:00"},
         ""},
        {"zone-of-two-eras-the-first-standard-time-ended", "\"(UTC-05:00) Eastern Time (US & Canada)\"",
         exchangeZone("(UTC-05:00) Eastern Time (US & Canada)", easternErasStandardEnded),
         {"20060320T100000", "20060410T100000", "20061030T100000", "20260110T100000", "20260310T100000", "20261110T100000"},
         "America/New_York",
         {"2006-03-20 15:00", "2006-04-10 14:00", "2006-10-30 15:00", "2026-01-10 15:00", "2026-03-10 14:00", "2026-11-10 15:00"},
         ""},
        {"zone-onsets-in-year-0001", "\"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna\"",
         exchangeZone(escapedZoneName("(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"), berlinFrom0001),
         {summer, winter}, "Europe/Berlin", {"2026-07-10 08:00", "2026-01-10 09:00"}, ""},
        {"zone-onsets-in-year-1601", "W. Europe Standard Time", exchangeZone("W. Europe Standard Time", berlinFrom1601),
         {summer, winter}, "Europe/Berlin", {"2026-07-10 08:00", "2026-01-10 09:00"}, ""},
        {"zone-of-one-offset-from-year-0001", "\"(UTC+05:30) Chennai, Kolkata, Mumbai, New Delhi\"",
         exchangeZone(escapedZoneName("(UTC+05:30) Chennai, Kolkata, Mumbai, New Delhi"),
                      {"STANDARD|00010101T000000|+0530|+0530"}),
         {summer}, "Asia/Calcutta", {"2026-07-10 04:30"}, ""},
        {"zone-observance-with-rule-and-dates", "Harbour Standard Time",
         exchangeZone("Harbour Standard Time",
                      {"STANDARD|19701025T030000|+0200|+0100|RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10|RDATE:19671029T030000",
                       "DAYLIGHT|19700329T020000|+0100|+0200|RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3"}),
         {summer, winter}, "custom", {"2026-07-10 08:00", "2026-01-10 09:00"}, ""},
        {"zone-of-its-own-in-two-eras-from-year-0001", "Harbour Time",
         exchangeZone("Harbour Time",
                      {"STANDARD|00010101T030000|-0230|-0330|RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=10",
                       "DAYLIGHT|00010101T030000|-0330|-0230|RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=2",
                       "STANDARD|20200101T030000|-0230|-0330|RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=10",
                       "DAYLIGHT|20200101T030000|-0330|-0230|RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=2"}),
         {"20190201T100000", "20190208T100000", "20261005T100000", "20261009T100000", "20261012T100000"}, "custom",
         {"2019-02-01 13:30", "2019-02-08 12:30", "2026-10-05 12:30", "2026-10-09 12:30", "2026-10-12 13:30"}, ""},
        // +02:13 until 2006, then UTC: no database zone has its offsets in 2003, the first year
        // of its times, whichever time the file gives first (the export gives 2003's first).
        {"zone-of-its-own-placed-by-the-first-year-of-its-times", "Harbour Time",
         exchangeZone("Harbour Time", {"STANDARD|20060101T000000|+0213|+0000"}), {"20260710T100000", "20030710T100000"},
         "GMT", {"2026-07-10 10:00", "2003-07-10 07:47"}, ""},
        {"zone-observance-onset-on-no-day", "Harbour Time",
         exchangeZone("Harbour Time", {"DAYLIGHT|16010101T020000|-0500|-0400|RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=4",
                                       "STANDARD|10035050T030000|-0400|-0500|RRULE:FREQ=YEARLY;BYMONTH=11",
                                       "DAYLIGHT|20070101T020000|-0500|-0400|RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3"}),
         {"20261030T100000"}, "GMT-0500", {"2026-10-30 15:00"},
         "the VTIMEZONE of \"Harbour Time\" on line 4 cannot be read, and its times were read in GMT-0500"},
        // Daylight time given twice, an hour apart: the first ends before its first onset, the
        // second is in force until the next era.
        {"zone-of-its-own-with-a-rule-ended-before-its-first-onset", "Harbour Time",
         exchangeZone("Harbour Time",
                      {"STANDARD|16010101T030000|-0230|-0330|RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=10",
                       "DAYLIGHT|16010101T030000|-0330|-0230|RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=4",
                       "DAYLIGHT|16010101T040000|-0330|-0230|RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=2",
                       "STANDARD|20200101T030000|-0230|-0330|RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=10",
                       "DAYLIGHT|20200101T030000|-0330|-0230|RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=2"}),
         {"20190201T100000", "20190208T100000", "20261005T100000", "20261009T100000", "20261012T100000"}, "custom",
         {"2019-02-01 13:30", "2019-02-08 12:30", "2026-10-05 12:30", "2026-10-09 12:30", "2026-10-12 13:30"}, ""},
        {"zone-offset-out-of-range", "Far Time", exchangeZone("Far Time", {"STANDARD|16010101T000000|+2500|+2500"}), {summer},
         "Europe/Berlin", {"2026-07-10 08:00"},
         "the VTIMEZONE of \"Far Time\" on line 4 cannot be read, and its times were read in the device's zone Europe/Berlin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        useNewDevice(c.file);
        std::string text = "BEGIN:VCALENDAR\r\nPRODID:-//Example//Mail Server 14//EN\r\nVERSION:2.0\r\n" + c.head;
        // The events differ in their start and number alone and all use the one TZID, so a warning
        // for it is expected once.
        for (size_t k = 0; k < c.starts.size(); ++k)
            text += "BEGIN:VEVENT\r\nUID:" + std::to_string(k) + "@zones\r\nSUMMARY:Meeting " + std::to_string(k) +
                    "\r\nDTSTART;TZID=" + c.tzid + ":" + c.starts[k] + "\r\nDURATION:PT1H\r\nEND:VEVENT\r\n";
        text += "END:VCALENDAR\r\n";
        const std::string path = write(std::string(c.file) + ".ics", text);
        EKICalendarImportResult result;
        NSError error;
        ASSERT_TRUE(EKICalendarImportFile(store, path, {}, &result, &error)) << error.localizedDescription;
        const auto events = fetch(store, at(2000, 1, 1), at(2030, 1, 1));
        ASSERT_EQ(events.size(), c.starts.size());
        std::vector<std::string> utc;
        for (const auto& e : events) {
            ASSERT_TRUE(e->timeZone);
            // A zone the database does not have keeps its own rules under a name made for it,
            // which is recognized by its form and not compared.
            if (c.zone == "custom") EXPECT_TRUE(EKIsCustomZoneName(e->timeZone->name())) << e->timeZone->name();
            else EXPECT_EQ(e->timeZone->name(), c.zone);
            utc.push_back(clock(e->startDate, "UTC"));
        }
        // The table gives the instants in the order of the starts, the fetch by time. Written with
        // the year first, they sort as texts in the order of time.
        std::vector<std::string> sorted = c.utc;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(utc, sorted);
        // The warning, once, at the line of the first time in that zone.
        const size_t firstTime = text.find("DTSTART;TZID=");
        // The line breaks before the first DTSTART are counted, and one is added because lines
        // count from 1. A case's own zone block moves that line down.
        const std::string line = std::to_string(std::count(text.begin(), text.begin() + firstTime, '\n') + 1);
        if (c.warning.empty()) {
            EXPECT_TRUE(result.warnings.empty()) << ::testing::PrintToString(result.warnings);
        } else {
            EXPECT_EQ(result.warnings, std::vector<std::string>{path + ":" + line + ": DTSTART: " + c.warning});
        }
        // Import, export, import, export: the same text, read back without a warning.
        const std::string once = exported(store->calendarsForEntityType(EKEntityTypeEvent).back()->title);
        // Written before the device is changed, from the calendar made last on the first one.
        const std::string written = write(std::string(c.file) + "-written.ics", once);
        useNewDevice(std::string(c.file) + "-again");
        EKICalendarImportResult again;
        ASSERT_TRUE(EKICalendarImportFile(store, written, {}, &again, &error)) << error.localizedDescription;
        EXPECT_TRUE(again.warnings.empty()) << ::testing::PrintToString(again.warnings);
        EXPECT_EQ(exported(store->calendarsForEntityType(EKEntityTypeEvent).back()->title), once);
        if (havePythonICalendar()) {
            // Python places the times by the VTIMEZONE that was written, so this also checks the
            // written rules and not just the times beside them.
            EXPECT_EQ(pythonOccurrences(written), utc) << once;
        }
    }
}

// A changed occurrence names the start of its series it changes as the series' DTSTART is
// written (a day, or a time in the series' zone), whatever it became itself. One without a
// stored series names it in the form it was read in (a day, a time in UTC, a floating time)
// while that names the same instant, and a time in a zone in its own zone, which the written
// file defines; python3-icalendar reads each export's places in their zones.
TEST_F(ICalendarTest, AChangedOccurrenceNamesItsPlaceAsItsSeriesStartIsWritten) {
    const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    // All items have one UID, so a series and its change in the same case belong together. SUMMARY
    // is among the lines given.
    auto item = [](const std::string& lines) {
        return "BEGIN:VEVENT\r\nUID:o@test\r\nDTSTAMP:20260301T100000Z\r\n" + lines + "END:VEVENT\r\n";
    };
    // A change of 2 May 2018 at 10:00 in Berlin (08:00 UTC) to 14:00 there, without its series.
    auto alone = [&](const std::string& rid) {
        return item("SUMMARY:Alone\r\n" + rid + "\r\nDTSTART;TZID=Europe/Berlin:20180502T140000\r\n");
    };
    const std::string newYork = "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n"
                                "BEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
                                "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\n"
                                "BEGIN:STANDARD\r\nDTSTART:20071104T020000\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
                                "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    // `rid` is matched with its line break and must be the only RECURRENCE-ID in the export.
    // `python` lists days where an occurrence is all-day and times in UTC where it is not.
    struct Case {
        const char* what;
        std::string items;
        std::string rid; // the RECURRENCE-ID line written
        std::vector<std::string> starts; // the occurrences, in UTC
        std::vector<std::string> python; // the occurrences python3-icalendar finds in the export
        const char* exportZone = nullptr; // the device's zone from the first export on
        std::string calendarLines = ""; // the file's own properties
    };
    // 04:00 in New York and 10:00 in Berlin are both 08:00 UTC on that day, so the place can be
    // told in the event's own zone, which the file defines anyway. In the last case 10:00 is
    // Chicago's clock, 15:00 UTC, and is therefore written as 17:00 in Berlin.
    const std::vector<Case> cases = {
        {"an all-day change of a timed series",
         item("SUMMARY:Class\r\nDTSTART;TZID=Europe/Berlin:20190303T090000\r\nDTEND;TZID=Europe/Berlin:20190303T100000\r\n"
              "RRULE:FREQ=WEEKLY;COUNT=3\r\n") +
             item("SUMMARY:Outing\r\nRECURRENCE-ID;TZID=Europe/Berlin:20190310T090000\r\nDTSTART;VALUE=DATE:20190310\r\n"
                  "DTEND;VALUE=DATE:20190311\r\n"),
         "RECURRENCE-ID;TZID=Europe/Berlin:20190310T090000\r\n",
         {"2019-03-03 08:00 Class", "2019-03-09 23:00 Outing", "2019-03-17 08:00 Class"},
         {"2019-03-03 08:00", "2019-03-10", "2019-03-17 08:00"}},
        {"a timed change of an all-day series",
         item("SUMMARY:Market\r\nDTSTART;VALUE=DATE:20180425\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n") +
             item("SUMMARY:Market at ten\r\nRECURRENCE-ID;VALUE=DATE:20180502\r\n"
                  "DTSTART;TZID=Europe/Berlin:20180502T100000\r\nDTEND;TZID=Europe/Berlin:20180502T110000\r\n"),
         "RECURRENCE-ID;VALUE=DATE:20180502\r\n",
         {"2018-04-24 22:00 Market", "2018-05-02 08:00 Market at ten", "2018-05-08 22:00 Market"},
         {"2018-04-25", "2018-05-02 08:00", "2018-05-09"}},
        {"a day without its series", alone("RECURRENCE-ID;VALUE=DATE:20180502"), "RECURRENCE-ID;VALUE=DATE:20180502\r\n",
         {"2018-05-02 12:00 Alone"}, {"2018-05-02 12:00"}},
        {"a time in UTC without its series", alone("RECURRENCE-ID:20180502T080000Z"), "RECURRENCE-ID:20180502T080000Z\r\n",
         {"2018-05-02 12:00 Alone"}, {"2018-05-02 12:00"}},
        {"a floating time without its series", alone("RECURRENCE-ID:20180502T100000"), "RECURRENCE-ID:20180502T100000\r\n",
         {"2018-05-02 12:00 Alone"}, {"2018-05-02 12:00"}},
        {"a time in a zone the export would not define", newYork + alone("RECURRENCE-ID;TZID=America/New_York:20180502T040000"),
         "RECURRENCE-ID;TZID=Europe/Berlin:20180502T100000\r\n", {"2018-05-02 12:00 Alone"}, {"2018-05-02 12:00"}},
        {"an all-day change in UTC without its series",
         item("SUMMARY:Day off\r\nRECURRENCE-ID:20180501T220000Z\r\nDTSTART;VALUE=DATE:20180503\r\n"),
         "RECURRENCE-ID:20180501T220000Z\r\n", {"2018-05-02 22:00 Day off"}, {"2018-05-03"}},
        // The day read names its midnight in Berlin; in New York that is no midnight.
        {"a day whose midnight has moved", alone("RECURRENCE-ID;VALUE=DATE:20180502"),
         "RECURRENCE-ID;TZID=Europe/Berlin:20180502T000000\r\n", {"2018-05-02 12:00 Alone"}, {"2018-05-02 12:00"},
         "America/New_York"},
        // Its clock time is Chicago's (15:00 UTC): as a floating time it would move.
        {"a floating time of the file's X-WR-TIMEZONE", alone("RECURRENCE-ID:20180502T100000"),
         "RECURRENCE-ID;TZID=Europe/Berlin:20180502T170000\r\n", {"2018-05-02 12:00 Alone"}, {"2018-05-02 12:00"},
         nullptr, "X-WR-TIMEZONE:America/Chicago\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string first;
        for (int round = 0; round < 2; ++round) {
            useNewDevice(std::to_string(&c - cases.data()) + "-" + std::to_string(round));
            // The device's zone is set for each round, as the test changes it on the way. From the
            // export on, a case with another zone stays in it, so the second round reads the file
            // there too.
            Device::current().setTimeZoneName(round == 1 && c.exportZone ? c.exportZone : "Europe/Berlin");
            // Clears the default zone, so that the next use takes the one the device has just been
            // given.
            NSTimeZone::setDefaultTimeZone(nullptr);
            EKICalendarImportResult result;
            NSError error;
            const std::string path = write("changed.ics", round == 0 ? head + c.calendarLines + c.items + "END:VCALENDAR\r\n" : first);
            EKICalendarImportOptions options;
            options.calendarName = "C";
            ASSERT_TRUE(EKICalendarImportFile(store, path, options, &result, &error)) << error.localizedDescription;
            EXPECT_TRUE(result.warnings.empty()) << ::testing::PrintToString(result.warnings);
            EXPECT_EQ(result.copies, 0);
            // Changed after the import and before the export: the place was read under Berlin's
            // midnight and has to be written where that moment is another hour.
            if (c.exportZone) {
                Device::current().setTimeZoneName(c.exportZone);
                NSTimeZone::setDefaultTimeZone(nullptr);
            }
            std::vector<std::string> seen;
            for (auto& e : fetch(store, at(2018, 1, 1), at(2020, 1, 1))) seen.push_back(clock(e->startDate, "UTC") + " " + e->title);
            EXPECT_EQ(seen, c.starts);
            const std::string text = exported("C");
            EXPECT_NE(text.find(c.rid), std::string::npos) << text;
            // A second search from just behind the first finds nothing: the place is written for
            // the changed occurrence and for no other item.
            EXPECT_EQ(text.find("RECURRENCE-ID", text.find("RECURRENCE-ID") + 1), std::string::npos) << "once: " << text;
            // In the first round there is no earlier text. In the second the export must equal the
            // file it was read from, place and zones included.
            if (round == 1) {
                EXPECT_EQ(text, first);
            }
            first = text;
            // Every zone named has its VTIMEZONE.
            for (size_t at = text.find(";TZID="); at != std::string::npos; at = text.find(";TZID=", at + 1))
                EXPECT_NE(text.find("\nTZID:" + text.substr(at + 6, text.find(':', at) - at - 6) + "\r\n"), std::string::npos)
                    << text;
            if (havePythonICalendar()) {
                EXPECT_EQ(pythonOccurrences(write("changed-written.ics", text)), c.python) << text;
            }
        }
    }
}

// A file holding an item twice (exported again after an edit, the two joined): the newest
// version keeps the UID, by SEQUENCE, then LAST-MODIFIED, then DTSTAMP, then the later in the
// file; its changed occurrences join it, and the older comes in as a copy, counted apart.
TEST_F(ICalendarTest, TheNewestVersionOfAnItemTheFileHoldsTwiceKeepsItsUID) {
    // Both versions have the same UID, start and rule, so the title tells which one was kept, and
    // `lines` carry what makes one newer.
    auto version = [](const std::string& title, const std::string& lines) {
        return "BEGIN:VEVENT\nUID:v@test\nSUMMARY:" + title + "\nDTSTART;TZID=Europe/Berlin:20260302T090000\n" +
               "DURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=3\n" + lines + "END:VEVENT\n";
    };
    const std::string moved = "BEGIN:VEVENT\nUID:v@test\nRECURRENCE-ID;TZID=Europe/Berlin:20260309T090000\n"
                              "DTSTART;TZID=Europe/Berlin:20260309T180000\nDURATION:PT1H\nSUMMARY:Moved\nEND:VEVENT\n";
    // The same for to-dos, which have a due date in place of a start and a rule.
    auto toDo = [](const std::string& title, const std::string& lines) {
        return "BEGIN:VTODO\nUID:t@test\nSUMMARY:" + title + "\nDUE;VALUE=DATE:20260305\n" + lines + "END:VTODO\n";
    };
    struct Case {
        const char* what;
        std::string items;
        std::string keeper;             // the title of the item that keeps the UID
        std::vector<std::string> seen;  // what the calendar shows in March, by start, for the UID
    };
    // In the third case the old version has the later DTSTAMP and loses all the same, since
    // LAST-MODIFIED is compared before it. In the first the exception of 16 March belongs to the
    // new version, so that day is missing. In the last the change stands between the two and has
    // to wait for the newest.
    const std::vector<Case> cases = {
        {"a higher SEQUENCE later in the file",
         version("Old", "SEQUENCE:1\n") + version("New", "SEQUENCE:2\nEXDATE;TZID=Europe/Berlin:20260316T090000\n"), "New",
         {"03-02 09:00 New", "03-09 09:00 New"}},
        {"a higher SEQUENCE first", version("New", "SEQUENCE:2\n") + version("Old", "SEQUENCE:1\n"), "New",
         {"03-02 09:00 New", "03-09 09:00 New", "03-16 09:00 New"}},
        {"one SEQUENCE, a later LAST-MODIFIED",
         version("New", "SEQUENCE:3\nLAST-MODIFIED:20260201T100000Z\n") +
             version("Old", "SEQUENCE:3\nLAST-MODIFIED:20260101T100000Z\nDTSTAMP:20260301T100000Z\n"),
         "New", {"03-02 09:00 New", "03-09 09:00 New", "03-16 09:00 New"}},
        {"no SEQUENCE, a later DTSTAMP",
         version("New", "DTSTAMP:20260201T100000Z\n") + version("Old", "DTSTAMP:20260101T100000Z\n"), "New",
         {"03-02 09:00 New", "03-09 09:00 New", "03-16 09:00 New"}},
        {"nothing tells them apart: the later in the file", version("Old", "") + version("New", ""), "New",
         {"03-02 09:00 New", "03-09 09:00 New", "03-16 09:00 New"}},
        {"its changed occurrence joins the newest",
         version("Old", "SEQUENCE:0\n") + moved + version("New", "SEQUENCE:1\n"), "New",
         {"03-02 09:00 New", "03-09 18:00 Moved", "03-16 09:00 New"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        EKICalendarImportResult result;
        NSError error;
        EKICalendarImportOptions options;
        options.calendarName = "V";
        ASSERT_TRUE(EKICalendarImportFile(store, write("v.ics", "BEGIN:VCALENDAR\nVERSION:2.0\n" + c.items + "END:VCALENDAR\n"),
                                          options, &result, &error))
            << error.localizedDescription;
        // Counted as an older version because the file itself held both. A copy is an item that
        // met its UID in the calendar.
        EXPECT_EQ(result.olderVersions, 1);
        EXPECT_EQ(result.copies, 0);
        std::vector<std::string> seen;
        for (auto& e : fetch(store, at(2026, 3, 1), at(2026, 4, 1)))
            if (e->calendarItemExternalIdentifier() == "v@test") seen.push_back(clock(e->startDate).substr(5) + " " + e->title);
        EXPECT_EQ(seen, c.seen);
        const std::string text = exported("V");
        // The UID once for the series (and once for its changed occurrence), the older under another.
        const size_t uid = text.find("UID:v@test\r\n");
        ASSERT_NE(uid, std::string::npos) << text;
        EXPECT_EQ(text.find("SUMMARY:", uid), text.find("SUMMARY:" + c.keeper, uid)) << text;
        // The older one must still be there, under another UID; being outdated does not cost it
        // its place.
        EXPECT_NE(text.find("SUMMARY:Old"), std::string::npos) << text;
    }
    // To-dos alike.
    useNewDevice("to-dos");
    EKICalendarImportResult result;
    NSError error;
    ASSERT_TRUE(EKICalendarImportFile(
        store, write("t.ics", "BEGIN:VCALENDAR\nVERSION:2.0\n" + toDo("New", "SEQUENCE:4\n") + toDo("Old", "SEQUENCE:2\n") +
                                  "END:VCALENDAR\n"),
        {"T"}, &result, &error))
        << error.localizedDescription;
    EXPECT_EQ(result.olderVersions, 1);
    const std::string text = exported("T");
    const size_t uid = text.find("UID:t@test\r\n");
    ASSERT_NE(uid, std::string::npos) << text;
    EXPECT_EQ(text.find("SUMMARY:New", uid), text.find("SUMMARY:", uid)) << text;
}

// A feed refreshed again unchanged changes nothing: items without UID are found again by what
// they hold, older versions of an item under the same made UIDs, and a completed to-do without
// a completion date gets none made up.
TEST_F(ICalendarTest, AnUnchangedFeedRefreshesAsUnchanged) {
    // Five items: two without a UID, two versions of one, and a to-do done at an unknown time.
    // Each would seem new at every refresh if what the import made up for it were not the same the
    // next time.
    const std::string feed = write("feed.ics",
                                   "BEGIN:VCALENDAR\nVERSION:2.0\n"
                                   "BEGIN:VEVENT\nSUMMARY:No UID\nDTSTART:20260310T090000Z\nRRULE:FREQ=WEEKLY;COUNT=2\nEND:VEVENT\n"
                                   "BEGIN:VEVENT\nSUMMARY:No UID either\nDTSTART:20260311T090000Z\nEND:VEVENT\n"
                                   "BEGIN:VEVENT\nUID:twice\nSEQUENCE:1\nSUMMARY:Old\nDTSTART:20260312T090000Z\nEND:VEVENT\n"
                                   "BEGIN:VEVENT\nUID:twice\nSEQUENCE:2\nSUMMARY:New\nDTSTART:20260312T100000Z\nEND:VEVENT\n"
                                   "BEGIN:VTODO\nUID:done\nSUMMARY:Done\nSTATUS:COMPLETED\nEND:VTODO\n"
                                   "END:VCALENDAR\n");
    EKICalendarImportOptions options;
    options.calendarName = "Feed";
    options.subscribed = true;
    EKICalendarImportResult result;
    NSError error;
    ASSERT_TRUE(EKICalendarImportFile(store, feed, options, &result, &error)) << error.localizedDescription;
    const std::string first = exported("Feed");
    // The colon makes the difference: it finds the property with a completion time and not the
    // word in STATUS, which the next line asks for.
    EXPECT_EQ(first.find("COMPLETED:"), std::string::npos) << first;
    EXPECT_NE(first.find("STATUS:COMPLETED"), std::string::npos) << first;
    // Refreshed twice, as the first refresh could itself store something that the second then
    // finds different.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(EKICalendarImportFile(store, feed, options, &result, &error)) << error.localizedDescription;
        EXPECT_TRUE(result.refreshed);
        EXPECT_EQ(result.added, 0);
        EXPECT_EQ(result.changed, 0);
        EXPECT_EQ(result.removed, 0);
        // Both versions of the doubled item are among the five, so the older one is recognized
        // under the UID that was made for it.
        EXPECT_EQ(result.unchanged, 5);
        EXPECT_EQ(result.olderVersions, 1);
        EXPECT_EQ(exported("Feed"), first);
    }
}

// A changed occurrence that repeats: without its series in the file or the calendar it is the
// series (a weekly series does not become one event); with it, its own rule and dates are
// left out, each told. An exception date of an event that does not repeat is told too.
TEST_F(ICalendarTest, RulesAndDatesThatAreNotStoredAreToldAndARepeatingChangeWithoutSeriesIsTheSeries) {
    // Mondays from 2 to 23 March at 09:00. The change below names the 9th of these.
    const std::string series = "BEGIN:VEVENT\nUID:r@test\nSUMMARY:Yoga\nDTSTART;TZID=Europe/Berlin:20260302T090000\n"
                               "DURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=4\nEND:VEVENT\n";
    const std::string repeatingChange =
        "BEGIN:VEVENT\nUID:r@test\nSUMMARY:Yoga moved\nRECURRENCE-ID;TZID=Europe/Berlin:20260309T090000\n"
        "DTSTART;TZID=Europe/Berlin:20260309T180000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=3\n"
        "EXDATE;TZID=Europe/Berlin:20260316T180000\nEND:VEVENT\n"; // lines 3-11
    // `earlier` is what the calendar holds before the import under test. The same file gives
    // different results with and without it.
    struct Case {
        const char* what;
        std::string earlier; // imported before, into the same calendar
        std::string items;
        std::vector<std::string> warnings; // "LINE: PROPERTY: " and the start of what
        std::vector<std::string> seen;     // March, in Berlin
    };
    const std::vector<Case> cases = {
        {"without its series: the series", "", repeatingChange,
         {"3: RECURRENCE-ID: a changed occurrence that repeats, whose series is in neither the file nor the calendar, and it "
          "was read as the series"},
         {"03-09 18:00 Yoga moved", "03-23 18:00 Yoga moved"}},
        {"the calendar holds its series: a change, its rule and dates told", series, repeatingChange,
         {"9: RRULE: a changed occurrence repeats by no rule of its own, and its rule \"FREQ=WEEKLY;COUNT=3\" was left out",
          "10: EXDATE: a changed occurrence has no dates of its own, and this line was left out"},
         {"03-02 09:00 Yoga", "03-09 18:00 Yoga moved", "03-16 09:00 Yoga", "03-23 09:00 Yoga"}},
        {"an exception date of an event that does not repeat", "",
         "BEGIN:VEVENT\nUID:s@test\nSUMMARY:Once\nDTSTART;TZID=Europe/Berlin:20260304T100000\n"
         "EXDATE;TZID=Europe/Berlin:20260305T100000\nEND:VEVENT\n",
         {"7: EXDATE: the event does not repeat, and this line was left out"}, {"03-04 10:00 Once"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        NSError error;
        EKICalendarImportOptions options;
        options.calendarName = "R";
        // Imported without a result, since its warnings are no part of the case.
        if (!c.earlier.empty()) {
            ASSERT_TRUE(EKICalendarImportFile(store, write("a.ics", "BEGIN:VCALENDAR\nVERSION:2.0\n" + c.earlier + "END:VCALENDAR\n"),
                                              options, nullptr, &error));
        }
        EKICalendarImportResult result;
        const std::string path = write("b.ics", "BEGIN:VCALENDAR\nVERSION:2.0\n" + c.items + "END:VCALENDAR\n");
        ASSERT_TRUE(EKICalendarImportFile(store, path, options, &result, &error)) << error.localizedDescription;
        ASSERT_EQ(result.warnings.size(), c.warnings.size()) << ::testing::PrintToString(result.warnings);
        for (size_t k = 0; k < c.warnings.size(); ++k)
            EXPECT_EQ(result.warnings[k].rfind(path + ":" + c.warnings[k], 0), 0u) << result.warnings[k];
        std::vector<std::string> seen;
        for (auto& e : fetch(store, at(2026, 3, 1), at(2026, 4, 1))) seen.push_back(clock(e->startDate).substr(5) + " " + e->title);
        EXPECT_EQ(seen, c.seen);
        // What came in reads back as itself, without a warning.
        const std::string first = exported("R");
        useNewDevice(std::to_string(&c - cases.data()) + "-again");
        EKICalendarImportResult again;
        ASSERT_TRUE(EKICalendarImportFile(store, write("c.ics", first), options, &again, &error)) << error.localizedDescription;
        EXPECT_TRUE(again.warnings.empty()) << ::testing::PrintToString(again.warnings);
        // What was left out is not in the export, so reading it again has nothing to tell and
        // gives the same text.
        EXPECT_EQ(exported("R"), first);
    }
}

// A property an item has at most once, given twice: the first is kept, the other told at its
// line and left out, and the export holds it once, in one order that reads back as itself.
TEST_F(ICalendarTest, APropertyGivenTwiceIsKeptOnceAndTold) {
    struct Case {
        const char* what;
        std::string lines;                 // from line 4 of a to-do (or event) of line 3
        bool toDo;
        std::vector<std::string> warnings; // "LINE: PROPERTY: " and the start of what
        std::vector<std::string> written;  // lines of the export, in this order
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"PERCENT-COMPLETE twice, equal, beside COMPLETED",
         "SUMMARY:T\nPERCENT-COMPLETE:100\nCOMPLETED:20260301T100000Z\nPERCENT-COMPLETE:100\nSTATUS:COMPLETED\n", true,
         {"8: PERCENT-COMPLETE: given again (first on line 6), and this one was left out"},
         {"PERCENT-COMPLETE:100\r\n", "COMPLETED:20260301T100000Z\r\n"}, {}},
        {"PERCENT-COMPLETE twice, different", "SUMMARY:T\nPERCENT-COMPLETE:10\nPERCENT-COMPLETE:20\n", true,
         {"7: PERCENT-COMPLETE: given again (first on line 6), and this one was left out"}, {"PERCENT-COMPLETE:10\r\n"},
         {"PERCENT-COMPLETE:20"}},
        {"CLASS twice", "SUMMARY:E\nDTSTART:20260310T090000Z\nCLASS:PRIVATE\nCLASS:PUBLIC\n", false,
         {"8: CLASS: given again (first on line 7), and this one was left out"}, {"CLASS:PRIVATE\r\n"}, {"CLASS:PUBLIC"}},
        {"SUMMARY twice", "SUMMARY:First\nDTSTART:20260310T090000Z\nSUMMARY:Second\n", false,
         {"7: SUMMARY: given again (first on line 5), and this one was left out"}, {"SUMMARY:First\r\n"}, {"Second"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useNewDevice(std::to_string(&c - cases.data()));
        const std::string kind = c.toDo ? "VTODO" : "VEVENT";
        const std::string path =
            write("twice.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:" + kind + "\nUID:x@test\n" + c.lines + "END:" + kind +
                                   "\nEND:VCALENDAR\n");
        EKICalendarImportOptions options;
        options.calendarName = "Twice";
        EKICalendarImportResult result;
        NSError error;
        ASSERT_TRUE(EKICalendarImportFile(store, path, options, &result, &error)) << error.localizedDescription;
        ASSERT_EQ(result.warnings.size(), c.warnings.size()) << ::testing::PrintToString(result.warnings);
        for (size_t k = 0; k < c.warnings.size(); ++k)
            EXPECT_EQ(result.warnings[k].rfind(path + ":" + c.warnings[k], 0), 0u) << result.warnings[k];
        const std::string first = exported("Twice");
        // Moves along with each line found, so the next one has to stand after it: the lines are
        // checked for their order as well. One that is missing leaves the position where it was.
        size_t at = 0;
        for (const auto& line : c.written) {
            const size_t found = first.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << first;
            if (found != std::string::npos) at = found;
        }
        for (const auto& text : c.absent) EXPECT_EQ(first.find(text), std::string::npos) << text << "\n" << first;
        useNewDevice(std::to_string(&c - cases.data()) + "-again");
        EKICalendarImportResult again;
        ASSERT_TRUE(EKICalendarImportFile(store, write("again.ics", first), options, &again, &error)) << error.localizedDescription;
        EXPECT_TRUE(again.warnings.empty()) << ::testing::PrintToString(again.warnings);
        EXPECT_EQ(exported("Twice"), first);
    }
}

// Alarms come in with their kind (a message, a sound, a program, a mail) and the lines they
// hold besides, ring when their file says (a to-do's start-related trigger from its DTSTART, an
// end-related one from its end or due date), and go out as read.
TEST_F(ICalendarTest, AlarmsKeepTheirKindTheirLinesAndWhatTheyRingFrom) {
    auto event = [](const std::string& alarm) {
        return "BEGIN:VEVENT\r\nUID:e@test\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:E\r\nDTSTART:20260310T090000Z\r\n"
               "DTEND:20260310T100000Z\r\nBEGIN:VALARM\r\n" + alarm + "END:VALARM\r\nEND:VEVENT\r\n";
    };
    // `times` holds DTSTART and DUE as the case wants them, since an alarm's moment depends on
    // which of the two is there.
    auto toDo = [](const std::string& times, const std::string& alarm) {
        return "BEGIN:VTODO\r\nUID:t@test\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:T\r\n" + times + "BEGIN:VALARM\r\n" + alarm +
               "END:VALARM\r\nEND:VTODO\r\n";
    };
    // `rings` is the moment in UTC, so the cases can say when an alarm goes off without regard to
    // what it is counted from.
    struct Case {
        const char* what;
        std::string item;
        EKAlarmType type;
        std::string field;                 // its address, sound or program
        std::string rings;                 // in UTC
        std::vector<std::string> warnings; // "LINE: PROPERTY: " and the start of what
        std::vector<std::string> written;  // lines of the export
    };
    // A quarter of an hour before the end at 10:00 is 09:45. The to-do with a start at 09:00 and a
    // due date at 17:00 rings at 08:45 when counted from its start and at 16:00 when counted from
    // its end. An alarm that lacks what its kind needs becomes a message, so that it still rings.
    const std::vector<Case> cases = {
        {"a mail to two", event("ACTION:EMAIL\r\nTRIGGER:-PT15M\r\nATTENDEE:mailto:anna@example.org\r\n"
                                "ATTENDEE:mailto:bo@example.org\r\nSUMMARY:Soon\r\nDESCRIPTION:E starts soon\r\n"),
         EKAlarmTypeEmail, "anna@example.org", "2026-03-10 08:45", {},
         {"ACTION:EMAIL\r\nTRIGGER:-PT15M\r\nATTENDEE:mailto:anna@example.org\r\nATTENDEE:mailto:bo@example.org\r\n"
          "SUMMARY:Soon\r\nDESCRIPTION:E starts soon\r\n"}},
        {"a sound", event("ACTION:AUDIO\r\nTRIGGER:-PT5M\r\nATTACH;FMTTYPE=audio/basic:https://example.org/bell.au\r\n"),
         EKAlarmTypeAudio, "https://example.org/bell.au", "2026-03-10 08:55", {},
         {"ACTION:AUDIO\r\nTRIGGER:-PT5M\r\nATTACH;FMTTYPE=audio/basic:https://example.org/bell.au\r\n"}},
        {"a program", event("ACTION:PROCEDURE\r\nTRIGGER:-PT1H\r\nATTACH:file:///usr/bin/backup\r\n"), EKAlarmTypeProcedure,
         "file:///usr/bin/backup", "2026-03-10 08:00", {}, {"ACTION:PROCEDURE\r\nTRIGGER:-PT1H\r\nATTACH:file:///usr/bin/backup\r\n"}},
        {"a message again and again", event("ACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nDESCRIPTION:Go\r\nREPEAT:2\r\nDURATION:PT5M\r\n"),
         EKAlarmTypeDisplay, "", "2026-03-10 08:50", {},
         {"ACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nDESCRIPTION:Go\r\nREPEAT:2\r\nDURATION:PT5M\r\n"}},
        {"an event's end", event("ACTION:DISPLAY\r\nTRIGGER;RELATED=END:-PT15M\r\nDESCRIPTION:E\r\n"), EKAlarmTypeDisplay, "",
         "2026-03-10 09:45", {}, {"TRIGGER;RELATED=END:-PT15M\r\n"}},
        {"a to-do's due date only", toDo("DUE:20260310T100000Z\r\n", "ACTION:DISPLAY\r\nTRIGGER;RELATED=END:PT2H\r\nDESCRIPTION:T\r\n"),
         EKAlarmTypeDisplay, "", "2026-03-10 12:00", {}, {"TRIGGER;RELATED=END:PT2H\r\n"}},
        {"a to-do's start", toDo("DTSTART:20260310T090000Z\r\nDUE:20260310T170000Z\r\n", "ACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:T\r\n"),
         EKAlarmTypeDisplay, "", "2026-03-10 08:45", {}, {"TRIGGER:-PT15M\r\n"}},
        {"a to-do's end", toDo("DTSTART:20260310T090000Z\r\nDUE:20260310T170000Z\r\n",
                               "ACTION:DISPLAY\r\nTRIGGER;RELATED=END:-PT1H\r\nDESCRIPTION:T\r\n"),
         EKAlarmTypeDisplay, "", "2026-03-10 16:00", {}, {"TRIGGER;RELATED=END:-PT1H\r\n"}},
        {"no kind", event("ACTION:\r\nTRIGGER:-PT15M\r\n"), EKAlarmTypeDisplay, "", "2026-03-10 08:45",
         {"10: ACTION: an alarm of no kind, and it shows its message"}, {"ACTION:DISPLAY\r\nTRIGGER:-PT15M\r\n"}},
        {"a sound without one", event("ACTION:AUDIO\r\nTRIGGER:-PT15M\r\n"), EKAlarmTypeDisplay, "", "2026-03-10 08:45",
         {"9: VALARM: a sound alarm without its sound, and it shows its message instead"}, {"ACTION:DISPLAY\r\nTRIGGER:-PT15M\r\n"}},
        {"a mail to nobody", event("ACTION:EMAIL\r\nTRIGGER:-PT15M\r\nATTENDEE:\r\n"), EKAlarmTypeDisplay, "", "2026-03-10 08:45",
         {"12: ATTENDEE: a mail alarm without an address to mail, and it shows its message instead"}, {"ACTION:DISPLAY\r\n"}},
        // A line other programs do not read is left out, and gives the alarm nothing either.
        {"a mail whose only address holds a control character",
         event("ACTION:EMAIL\r\nTRIGGER:-PT15M\r\nATTENDEE:mai\x7Fto:anna@example.org\r\n"), EKAlarmTypeDisplay, "",
         "2026-03-10 08:45",
         {"9: VALARM: a mail alarm without an address to mail, and it shows its message instead",
          "12: ATTENDEE: not a content line other programs read (it holds a control character), and it was left out"},
         {"ACTION:DISPLAY\r\n"}},
        {"a mail whose first address holds a control character",
         event("ACTION:EMAIL\r\nTRIGGER:-PT15M\r\nATTENDEE:mailto:an\x7Fna@example.org\r\nATTENDEE:mailto:bo@example.org\r\n"),
         EKAlarmTypeEmail, "bo@example.org", "2026-03-10 08:45",
         {"12: ATTENDEE: not a content line other programs read (it holds a control character), and it was left out"},
         {"ACTION:EMAIL\r\nTRIGGER:-PT15M\r\n", "SUMMARY:E\r\nATTENDEE:mailto:bo@example.org\r\nEND:VALARM\r\n"}},
        {"a sound whose name holds a control character", event("ACTION:AUDIO\r\nTRIGGER:-PT5M\r\nATTACH:be\x7Fll.au\r\n"),
         EKAlarmTypeDisplay, "", "2026-03-10 08:55",
         {"9: VALARM: a sound alarm without its sound, and it shows its message instead",
          "12: ATTACH: not a content line other programs read (it holds a control character), and it was left out"},
         {"ACTION:DISPLAY\r\nTRIGGER:-PT5M\r\n"}},
        {"a message without its text, of a title that holds a control character",
         "BEGIN:VEVENT\r\nUID:e@test\r\nDTSTAMP:20260301T100000Z\r\nSUMMARY:E\x7F" "E\r\nDTSTART:20260310T090000Z\r\n"
         "DTEND:20260310T100000Z\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n",
         EKAlarmTypeDisplay, "", "2026-03-10 08:45", {}, {"ACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:EE\r\n"}},
        {"RELATED=MIDDLE", event("ACTION:DISPLAY\r\nTRIGGER;RELATED=MIDDLE:-PT15M\r\nDESCRIPTION:E\r\n"), EKAlarmTypeDisplay, "",
         "2026-03-10 08:45", {"11: TRIGGER: RELATED=MIDDLE is neither START nor END, and the alarm rings relative to the start"},
         {"ACTION:DISPLAY\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string first;
        // Round 0 reads the case's item and expects its warnings; round 1 reads the export and
        // expects none, as the file written holds no line that would be told.
        for (int round = 0; round < 2; ++round) {
            useNewDevice(std::to_string(&c - cases.data()) + "-" + std::to_string(round));
            const std::string path =
                write("alarms.ics", round == 0 ? "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + c.item + "END:VCALENDAR\r\n" : first);
            EKICalendarImportOptions options;
            options.calendarName = "A";
            EKICalendarImportResult result;
            NSError error;
            ASSERT_TRUE(EKICalendarImportFile(store, path, options, &result, &error)) << error.localizedDescription;
            const std::vector<std::string> noWarnings;
            const auto& warnings = round == 0 ? c.warnings : noWarnings;
            ASSERT_EQ(result.warnings.size(), warnings.size()) << ::testing::PrintToString(result.warnings);
            for (size_t k = 0; k < warnings.size(); ++k)
                EXPECT_EQ(result.warnings[k].rfind(path + ":" + warnings[k], 0), 0u) << result.warnings[k];
            // The fetch by time gives events alone, so to-dos are looked up by UID in each list
            // and taken when they belong to it. Whichever kind the case has, one item must be
            // found.
            std::vector<Ref<EKCalendarItem>> items;
            for (auto& e : fetch(store, at(2026, 3, 1), at(2026, 4, 1))) items.push_back(e);
            for (auto& cal : store->calendarsForEntityType(EKEntityTypeReminder))
                for (auto& item : store->calendarItemsWithExternalIdentifier("t@test"))
                    if (item->calendar == cal) items.push_back(item);
            ASSERT_EQ(items.size(), 1u);
            ASSERT_EQ(items[0]->alarms().size(), 1u);
            const EKAlarm& a = *items[0]->alarms()[0];
            EXPECT_EQ(a.type, c.type);
            // An alarm has an address, a sound or a program according to its kind; the first that
            // is set is compared, and a plain message has none.
            EXPECT_EQ(a.emailAddress.value_or(a.soundName.value_or(a.url.value_or(""))), c.field);
            // The offset counts from an event's start, but from a to-do's due date. The to-do's
            // alarm 15 minutes before a start at 09:00 is therefore held as 8 hours and 15 minutes
            // before 17:00.
            NSDate anchor;
            if (auto e = std::dynamic_pointer_cast<EKEvent>(items[0])) anchor = e->startDate;
            else anchor = *std::dynamic_pointer_cast<EKReminder>(items[0])->dueDateComponents->date();
            EXPECT_EQ(clock(anchor.dateByAddingTimeInterval(a.relativeOffset), "UTC"), c.rings);
            const std::string text = exported("A");
            for (const auto& line : c.written) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
            if (round == 1) {
                EXPECT_EQ(text, first);
            }
            first = text;
        }
    }
}

// Items of a file that give the same alarm lines each get the alarm their own times make: one
// before the end counts from its own length, one told is told on each item's line, and one
// that falls before the year 1 for one item alone is held to it for that item alone.
// The one item of `uid` in the store has alarms at `offsets`, in that order.
void expectAlarmOffsets(EKEventStore& store, const std::string& uid, const std::vector<double>& offsets) {
    // For a UID with one item, so not for a series with changed occurrences. The assertion ends
    // this function and not the test that called it, which goes on with its next item.
    auto items = store.calendarItemsWithExternalIdentifier(uid);
    ASSERT_EQ(items.size(), 1u);
    std::vector<double> found;
    for (const auto& a : items[0]->alarms()) found.push_back(a->relativeOffset);
    EXPECT_EQ(found, offsets);
}

TEST_F(ICalendarTest, AlikeAlarmsOfItemsAreEachItemsOwn) {
    // Three alarms with the same lines wherever they are used: one counted from the end, one with
    // a relation that does not exist, one an hour ahead.
    const std::string ends = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Ends\r\nTRIGGER;RELATED=END:-PT5M\r\nEND:VALARM\r\n";
    const std::string middle = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:M\r\nTRIGGER;RELATED=MIDDLE:-PT15M\r\nEND:VALARM\r\n";
    const std::string early = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Early\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n";
    // `start` and `end` are what makes equal alarm lines mean different moments: two events last
    // one hour and one lasts two.
    auto event = [](const std::string& uid, const std::string& start, const std::string& end, const std::string& alarms) {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260301T100000Z\r\nDTSTART:" + start + "\r\nDTEND:" + end +
               "\r\nSUMMARY:E\r\n" + alarms + "END:VEVENT\r\n";
    };
    const std::string path = write("alike.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" +
                                                    event("hour@test", "20260310T090000Z", "20260310T100000Z", ends + middle + early) +
                                                    event("two@test", "20260311T090000Z", "20260311T110000Z", ends + middle) +
                                                    event("first@test", "00010101T003000Z", "00010101T013000Z", early) +
                                                    event("later@test", "20260312T090000Z", "20260312T100000Z", early) +
                                                    "END:VCALENDAR\r\n");
    EKICalendarImportResult result;
    NSError error;
    ASSERT_TRUE(EKICalendarImportFile(store, path, {}, &result, &error)) << error.localizedDescription;
    const std::vector<std::string> warnings = {
        "17: TRIGGER: RELATED=MIDDLE is neither START nor END", "39: TRIGGER: RELATED=MIDDLE is neither START nor END",
        "51: TRIGGER: the alarm falls outside the years 1 to 9999"};
    ASSERT_EQ(result.warnings.size(), warnings.size()) << ::testing::PrintToString(result.warnings);
    for (size_t k = 0; k < warnings.size(); ++k)
        EXPECT_EQ(result.warnings[k].rfind(path + ":" + warnings[k], 0), 0u) << result.warnings[k];
    struct Case {
        const char* uid;
        std::vector<double> offsets; // of its alarms, in the file's order
    };
    // Five minutes before the end is 3300 seconds after the start for the event of one hour and
    // 6900 for that of two. The third event starts half an hour into the year 1, so its alarm can
    // go back 1800 seconds and not 3600; the one after it has the full hour again.
    const Case cases[] = {
        {"hour@test", {3600 - 300, -900, -3600}},
        {"two@test", {7200 - 300, -900}},
        {"first@test", {-1800}}, // held to 0001-01-01 00:00 UTC
        {"later@test", {-3600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uid);
        expectAlarmOffsets(*store, c.uid, c.offsets);
    }
}

// An alarm changed here keeps its kind and its other lines; a to-do's is written from its due
// date, which is what it is counted from.
TEST_F(ICalendarTest, AnAlarmRetimedKeepsItsKindAndAToDosIsWrittenFromItsDueDate) {
    const std::string path = write("retimed.ics",
                                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t@test\r\nDTSTAMP:20260301T100000Z\r\n"
                                   "SUMMARY:T\r\nDTSTART:20260310T090000Z\r\nDUE:20260310T170000Z\r\nBEGIN:VALARM\r\n"
                                   "ACTION:EMAIL\r\nTRIGGER:-PT15M\r\nATTENDEE:mailto:anna@example.org\r\nSUMMARY:Soon\r\n"
                                   "DESCRIPTION:T soon\r\nX-OTHER:kept\r\nEND:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    // A start and a due date eight hours apart make it visible which of the two the written
    // trigger counts from.
    EKICalendarImportOptions options;
    options.calendarName = "A";
    NSError error;
    ASSERT_TRUE(EKICalendarImportFile(store, path, options, nullptr, &error)) << error.localizedDescription;
    auto items = store->calendarItemsWithExternalIdentifier("t@test");
    ASSERT_EQ(items.size(), 1u);
    auto r = std::dynamic_pointer_cast<EKReminder>(items[0]);
    ASSERT_TRUE(r);
    auto alarms = r->alarms();
    ASSERT_EQ(alarms.size(), 1u);
    // The offset held is from the due date: 08:45 is 8 hours and 15 minutes before 17:00. A
    // quarter of an hour less makes 08:30, hence the written -PT8H30M with RELATED=END.
    alarms[0]->relativeOffset -= 15 * 60; // 30 minutes before the start instead of 15
    r->setAlarms(alarms);
    ASSERT_TRUE(store->saveReminderCommitError(r, true, &error)) << error.localizedDescription;
    const std::string text = exported("A");
    // The lines are matched as one piece, so the kind, the address, the texts and the unknown
    // property have to be there in their order and with nothing between them.
    EXPECT_NE(text.find("ACTION:EMAIL\r\nTRIGGER;RELATED=END:-PT8H30M\r\nATTENDEE:mailto:anna@example.org\r\nSUMMARY:Soon\r\n"
                        "DESCRIPTION:T soon\r\nX-OTHER:kept\r\n"),
              std::string::npos)
        << text;
}

// Extra dates of RDATE, of each value type, in a zone of the database and in one the file
// defines by dates of its own: each is an occurrence of its series, which keeps the UID, once
// however often it is listed and not where an exception date takes it away; a changed
// occurrence naming one replaces it; a date of the wrong type is told. An event without a rule
// is a series of its start and its extra dates alike. Each reads back as itself, and
// python3-icalendar finds the same occurrences in the export.
TEST_F(ICalendarTest, ExtraDatesOfEachFormAreOccurrencesOfTheirSeries) {
    // A zone of the file's own, by dates: +01:00 until 29 March 2026, +02:00 until 25 October.
    const std::string harbour =
        "BEGIN:VTIMEZONE\r\nTZID:Harbour Time\r\n"
        "BEGIN:STANDARD\r\nDTSTART:20251026T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
        "RDATE:20251026T030000,20261025T030000\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:20260329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
        "RDATE:20260329T020000\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    // Mondays 2, 9 and 16 March at 09:00 in Berlin (08:00 UTC), an hour long.
    const std::string once = "DTSTART;TZID=Europe/Berlin:20260302T090000\r\nDTEND;TZID=Europe/Berlin:20260302T100000\r\n";
    // The same start and length with a rule added; cases without a rule use the shorter form and
    // must come in as a series all the same.
    const std::string weekly = once + "RRULE:FREQ=WEEKLY;COUNT=3\r\n";
    // `head` goes before the series, for a zone block, and `after` behind it, for changed
    // occurrences. The order of `seen` is by start, the rule's occurrences and the extra dates
    // mixed.
    struct Case {
        const char* file;  // also its name among the reader's regressions
        std::string head;  // the calendar's lines before the series
        std::string lines; // the series' lines after UID and SUMMARY
        std::string after; // items after the series
        bool allDay;
        std::vector<std::string> seen; // start-end in UTC (days: in the device's zone)
        std::vector<std::pair<std::string, std::string>> warnings; // the line's start, what is told of it
    };
    // In the file's own zone 18:30 is 17:30 UTC until 29 March and 16:30 after it, for the rule
    // and the extra dates alike. A period keeps its own length: 09:00 to 11:30 beside occurrences
    // of one hour. Where the start itself is excepted as well as 5 March, the series is left with
    // the 4th alone.
    const std::vector<Case> cases = {
        {"extra-times-in-a-zone-of-the-database", "",
         weekly + "RDATE;TZID=Europe/Berlin:20260304T090000,20260311T140000\r\nRDATE:20260312T120000Z\r\n", "", false,
         {"03-02 08:00-09:00", "03-04 08:00-09:00", "03-09 08:00-09:00", "03-11 13:00-14:00", "03-12 12:00-13:00",
          "03-16 08:00-09:00"},
         {}},
        {"extra-periods-in-a-zone-of-the-database", "",
         weekly + "RDATE;VALUE=PERIOD;TZID=Europe/Berlin:20260304T090000/20260304T113000,20260305T090000/PT2H\r\n", "", false,
         {"03-02 08:00-09:00", "03-04 08:00-10:30", "03-05 08:00-10:00", "03-09 08:00-09:00", "03-16 08:00-09:00"},
         {}},
        {"extra-days-of-an-all-day-series", "",
         "DTSTART;VALUE=DATE:20260302\r\nDTEND;VALUE=DATE:20260303\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"
         "RDATE;VALUE=DATE:20260304,20260305\r\n",
         "", true, {"03-02 00:00-03-03 00:00", "03-04 00:00-03-05 00:00", "03-05 00:00-03-06 00:00", "03-09 00:00-03-10 00:00"},
         {}},
        {"extra-dates-of-the-wrong-type", "",
         weekly + "RDATE;VALUE=DATE:20260304\r\nRDATE;TZID=Europe/Berlin:20260305T090000\r\n", "", false,
         {"03-02 08:00-09:00", "03-05 08:00-09:00", "03-09 08:00-09:00", "03-16 08:00-09:00"},
         {{"RDATE;VALUE=DATE:", "RDATE: a day for a timed event, and that date was left out"}}},
        {"extra-dates-listed-twice-or-taken-away", "",
         weekly + "RDATE;TZID=Europe/Berlin:20260304T090000,20260304T090000\r\nRDATE:20260304T080000Z\r\n"
                  "RDATE;TZID=Europe/Berlin:20260309T090000\r\nRDATE;TZID=Europe/Berlin:20260305T090000\r\n"
                  "EXDATE;TZID=Europe/Berlin:20260305T090000\r\n",
         "", false, {"03-02 08:00-09:00", "03-04 08:00-09:00", "03-09 08:00-09:00", "03-16 08:00-09:00"}, {}},
        {"extra-dates-in-a-zone-of-the-files", harbour,
         "DTSTART;TZID=Harbour Time:20260323T183000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
         "RDATE;TZID=Harbour Time:20260401T183000,20260325T183000\r\n"
         "RDATE;VALUE=PERIOD;TZID=Harbour Time:20260408T183000/20260408T200000\r\n",
         "", false,
         {"03-23 17:30-18:30", "03-25 17:30-18:30", "03-30 16:30-17:30", "04-01 16:30-17:30", "04-06 16:30-17:30",
          "04-08 16:30-18:00"},
         {}},
        {"extra-date-changed-by-its-occurrence", "", weekly + "RDATE;TZID=Europe/Berlin:20260304T090000\r\n",
         "BEGIN:VEVENT\r\nUID:rd@test\r\nSUMMARY:Moved\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260304T090000\r\n"
         "DTSTART;TZID=Europe/Berlin:20260304T150000\r\nDTEND;TZID=Europe/Berlin:20260304T160000\r\nEND:VEVENT\r\n",
         false, {"03-02 08:00-09:00", "03-04 14:00-15:00", "03-09 08:00-09:00", "03-16 08:00-09:00"}, {}},
        // Without a rule: the start and the extra dates are the series (RFC 5545's recurrence set).
        {"extra-times-without-a-rule", "",
         once + "RDATE;TZID=Europe/Berlin:20260304T090000,20260311T140000\r\nRDATE:20260312T120000Z\r\n", "", false,
         {"03-02 08:00-09:00", "03-04 08:00-09:00", "03-11 13:00-14:00", "03-12 12:00-13:00"},
         {}},
        {"extra-periods-without-a-rule", "", once + "RDATE;VALUE=PERIOD;TZID=Europe/Berlin:20260304T090000/20260304T113000\r\n",
         "", false, {"03-02 08:00-09:00", "03-04 08:00-10:30"}, {}},
        {"extra-days-without-a-rule", "",
         "DTSTART;VALUE=DATE:20260302\r\nDTEND;VALUE=DATE:20260303\r\nRDATE;VALUE=DATE:20260304,20260305\r\n", "", true,
         {"03-02 00:00-03-03 00:00", "03-04 00:00-03-05 00:00", "03-05 00:00-03-06 00:00"}, {}},
        {"extra-dates-without-a-rule-and-its-start-taken-away", "",
         once + "RDATE;TZID=Europe/Berlin:20260302T090000,20260304T090000,20260305T090000\r\n"
                "EXDATE;TZID=Europe/Berlin:20260302T090000,20260305T090000\r\n",
         "", false, {"03-04 08:00-09:00"}, {}},
        {"extra-dates-without-a-rule-changed-by-occurrences", "", once + "RDATE;TZID=Europe/Berlin:20260304T090000\r\n",
         "BEGIN:VEVENT\r\nUID:rd@test\r\nSUMMARY:Moved\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260304T090000\r\n"
         "DTSTART;TZID=Europe/Berlin:20260304T150000\r\nDTEND;TZID=Europe/Berlin:20260304T160000\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:rd@test\r\nSUMMARY:Earlier\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260302T090000\r\n"
         "DTSTART;TZID=Europe/Berlin:20260302T070000\r\nDTEND;TZID=Europe/Berlin:20260302T080000\r\nEND:VEVENT\r\n",
         false, {"03-02 06:00-07:00", "03-04 14:00-15:00"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        useNewDevice(c.file);
        const std::string text = "BEGIN:VCALENDAR\r\nPRODID:-//Example//Suite//EN\r\nVERSION:2.0\r\n" + c.head +
                                 "BEGIN:VEVENT\r\nUID:rd@test\r\nSUMMARY:Review\r\n" + c.lines + "END:VEVENT\r\n" + c.after +
                                 "END:VCALENDAR\r\n";
        // The text built here must equal the file kept for the reader byte for byte, so a change
        // to a case has to be made in that file too, and a new case needs one.
        EXPECT_EQ(readFile(QB_SOURCE_DIR "/tests/fuzz/regressions/icalendar/" + std::string(c.file) + ".ics"), text)
            << "the reader's regressions hold each case";
        const std::string path = write(std::string(c.file) + ".ics", text);
        EKICalendarImportResult result;
        NSError error;
        ASSERT_TRUE(EKICalendarImportFile(store, path, {}, &result, &error)) << error.localizedDescription;
        EXPECT_EQ(result.events, 1) << "one series";
        std::vector<std::string> warnings;
        for (const auto& [start, what] : c.warnings) {
            // The match begins at the end of the line before, whose own line feed is not yet
            // counted. One is added for that and one because lines count from 1.
            const size_t at = text.find("\r\n" + start);
            warnings.push_back(path + ":" + std::to_string(std::count(text.begin(), text.begin() + (long)at, '\n') + 2) + ": " + what);
        }
        EXPECT_EQ(result.warnings, warnings);
        // Each occurrence, changed ones too, must carry the series' UID; an extra date stored as
        // an event of its own would fail here even at the right time. All-day ones are read in
        // Berlin, where they begin at midnight, and show the end's date as well.
        auto seen = [&] {
            std::vector<std::string> out;
            for (auto& e : fetch(store, at(2026, 2, 1), at(2026, 5, 1))) {
                EXPECT_EQ(e->calendarItemExternalIdentifier(), "rd@test");
                const std::string zone = c.allDay ? "Europe/Berlin" : "UTC";
                const std::string end = clock(e->endDate, zone);
                out.push_back(clock(e->startDate, zone).substr(5) + "-" + (c.allDay ? end.substr(5) : end.substr(11)));
            }
            return out;
        };
        EXPECT_EQ(seen(), c.seen);
        // Import, export, import, export: the same text and occurrences, without a warning.
        const std::string once = exported(store->calendarsForEntityType(EKEntityTypeEvent).back()->title);
        const std::string written = write(std::string(c.file) + "-written.ics", once);
        useNewDevice(std::string(c.file) + "-again");
        EKICalendarImportResult again;
        ASSERT_TRUE(EKICalendarImportFile(store, written, {}, &again, &error)) << error.localizedDescription;
        EXPECT_TRUE(again.warnings.empty()) << ::testing::PrintToString(again.warnings);
        EXPECT_EQ(seen(), c.seen);
        EXPECT_EQ(exported(store->calendarsForEntityType(EKEntityTypeEvent).back()->title), once);
        if (havePythonICalendar()) {
            std::vector<std::string> starts;
            // Cuts the start out of "03-04 08:00-09:00": eleven characters for a time and five for
            // a day. With the year in front it has the form the script prints.
            for (const auto& s : c.seen) starts.push_back("2026-" + s.substr(0, c.allDay ? 5 : 11));
            EXPECT_EQ(pythonOccurrences(written), starts) << once;
        }
    }
}

// khal reads the export as this store holds it: an event without a rule and its extra dates as
// one repeating event, and a changed occurrence without its series (its place as read, a day)
// as an event of its own.
TEST_F(ICalendarTest, KhalReadsExtraDatesWithoutARuleAsOneRepeatingEvent) {
    // Skipped and not failed where the program is missing, as it is no part of what the build
    // needs.
    if (std::system("command -v khal >/dev/null 2>&1") != 0) GTEST_SKIP() << "khal is not installed";
    const std::string path =
        write("khal.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Suite//EN\r\n"
                          "BEGIN:VEVENT\r\nUID:rd@test\r\nSUMMARY:Review\r\nDTSTART;TZID=Europe/Berlin:20260302T090000\r\n"
                          "DTEND;TZID=Europe/Berlin:20260302T100000\r\nRDATE;TZID=Europe/Berlin:20260304T090000\r\n"
                          "RDATE;VALUE=PERIOD:20260305T080000Z/20260305T100000Z\r\nEND:VEVENT\r\n"
                          "BEGIN:VEVENT\r\nUID:o@test\r\nSUMMARY:Alone\r\nRECURRENCE-ID;VALUE=DATE:20260310\r\n"
                          "DTSTART;TZID=Europe/Berlin:20260310T140000\r\nDTEND;TZID=Europe/Berlin:20260310T150000\r\n"
                          "END:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(import(path, nullptr, "Work"));
    const std::string text = exported("Work");
    // Settings, data and cache all lie in the test's folder, so the calendars of whoever runs the
    // test are neither read nor changed.
    const std::string dir = folder_.path() + "/khal";
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/config/khal' '" + dir + "/calendar'").c_str()), 0);
    // The zone and the forms of dates are fixed here, so that the lines khal prints can be
    // compared as texts on any machine.
    std::ofstream(dir + "/config/khal/config")
        << "[calendars]\n[[work]]\npath = " << dir << "/calendar\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
        << "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
        << "default_timezone = Europe/Berlin\nlocal_timezone = Europe/Berlin\n";
    const std::string written = write("khal-written.ics", text);
    const std::string out = commandOutput("XDG_CONFIG_HOME='" + dir + "/config' XDG_DATA_HOME='" + dir + "/data' XDG_CACHE_HOME='" +
                                          dir + "/cache' khal printics '" + written + "' 2>&1");
    // Two events are found, not four: the extra date and the period belong to the first one's
    // repetition. The single changed occurrence appears at its own time, 14:00.
    EXPECT_EQ(out, "2 events found in " + written + "\n2026-03-10 14:00-2026-03-10 15:00 Alone \u27f3\n"
                   "2026-03-02 09:00-2026-03-02 10:00 Review \u27f3\n")
        << text;
}

// A rule repeating more often than daily: the event comes in once, told, and its rule is written
// back as read while the event is unchanged, for the programs that repeat by it; an edit drops it.
TEST_F(ICalendarTest, ARuleMoreOftenThanDailyIsKeptUntilTheEventIsEdited) {
    // The line is compared with the export as it stands here, so the order of its parts matters
    // too.
    struct Case {
        const char* file; // also its name among the reader's regressions
        const char* rule;
    };
    for (const Case& c : {Case{"rule-hourly", "RRULE:FREQ=HOURLY;INTERVAL=2;COUNT=4"},
                          Case{"rule-minutely", "RRULE:FREQ=MINUTELY;INTERVAL=15;UNTIL=20260302T100000Z"}}) {
        SCOPED_TRACE(c.file);
        useNewDevice(c.file);
        const std::string text = "BEGIN:VCALENDAR\r\nPRODID:-//Example//Suite//EN\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n"
                                 "UID:often@test\r\nSUMMARY:Check\r\nDTSTART;TZID=Europe/Berlin:20260302T090000\r\n"
                                 "DURATION:PT10M\r\n" + std::string(c.rule) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        EXPECT_EQ(readFile(QB_SOURCE_DIR "/tests/fuzz/regressions/icalendar/" + std::string(c.file) + ".ics"), text)
            << "the reader's regressions hold each case";
        const std::string path = write(std::string(c.file) + ".ics", text);
        EKICalendarImportResult result;
        NSError error;
        ASSERT_TRUE(EKICalendarImportFile(store, path, {}, &result, &error)) << error.localizedDescription;
        EXPECT_EQ(result.warnings,
                  std::vector<std::string>{path + ":9: RRULE: repeats more often than daily, and the event came in once"});
        auto events = fetch(store, at(2026, 3, 1), at(2026, 4, 1));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(clock(events[0]->startDate, "UTC"), "2026-03-02 08:00");
        EXPECT_EQ(events[0]->calendarItemExternalIdentifier(), "often@test");
        // The store must not pretend to a rule it does not repeat by; what is kept of it serves
        // the export alone.
        EXPECT_FALSE(events[0]->hasRecurrenceRules());
        // Remembered from the first device and used after the second import as well: that file is
        // named again.ics, so the name has to have come along in the export.
        const std::string title = store->calendarsForEntityType(EKEntityTypeEvent).back()->title;
        const std::string once = exported(title);
        EXPECT_NE(once.find("\r\n" + std::string(c.rule) + "\r\n"), std::string::npos) << once;
        // Import, export, import, export: the same text, told again.
        useNewDevice(std::string(c.file) + "-again");
        EKICalendarImportResult again;
        ASSERT_TRUE(EKICalendarImportFile(store, write("again.ics", once), {}, &again, &error)) << error.localizedDescription;
        // The rule is still in the exported file, so it is told again, unlike faults that the
        // first import has mended.
        EXPECT_EQ(again.warnings.size(), 1u);
        EXPECT_EQ(exported(title), once);
        auto e = fetch(store, at(2026, 3, 1), at(2026, 4, 1)).at(0);
        e->title = "Check twice";
        ASSERT_TRUE(store->saveEventSpanError(e, EKSpanThisEvent));
        const std::string edited = exported(title);
        // The old rule described the event as another program knew it. After an edit it would be
        // written beside contents it was never meant for, so it goes, while the new title is
        // written.
        EXPECT_EQ(edited.find(c.rule), std::string::npos) << edited;
        EXPECT_NE(edited.find("SUMMARY:Check twice"), std::string::npos);
    }
}

// Items in a row taking turns among more lists of alarms than an export remembers at once: each
// is written and read back with the alarms of its own file, also where two lists differ only in
// the item's length they count from.
TEST_F(ICalendarTest, ItemsTakingTurnsAmongAlarmListsKeepTheirOwn) {
    // `trigger` starts at the character after the property's name, a colon or a semicolon, so that
    // it can bring a parameter along.
    auto alarm = [](const std::string& text, const std::string& trigger) {
        return "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:" + text + "\r\nTRIGGER" + trigger + "\r\nEND:VALARM\r\n";
    };
    // Lists 0 to 5; list 5 is list 4 ringing before the end of an event twice as long.
    const std::string lists[] = {
        alarm("A", ":-PT10M"),
        alarm("A", ":-PT10M") + alarm("B", ":-PT20M"),
        alarm("B", ":-PT20M") + alarm("A", ":-PT10M"),
        alarm("C", ";RELATED=END:-PT5M"),
        alarm("D", ";RELATED=END:-PT30M") + alarm("A", ":-PT10M"),
        alarm("D", ";RELATED=END:-PT30M") + alarm("A", ":-PT10M"),
    };
    // Lists return after one or several others, and 4 and 5 stand next to each other in both
    // orders. Their lines are equal, so an export that looked at the lines alone would take the
    // one for the other.
    const int turns[] = {0, 1, 0, 2, 3, 4, 5, 0, 1, 5, 4, 3, 2, 0, 5, 1};
    // The texts tell which alarms an item has and in what order, the offsets what they count from;
    // neither alone would tell lists 4 and 5 and lists 1 and 2 apart.
    struct Expected {
        std::string uid;
        std::vector<std::string> texts;   // DESCRIPTION of each alarm, in order
        std::vector<double> offsets;      // from the start
    };
    const std::vector<std::vector<std::string>> textsOf = {{"A"}, {"A", "B"}, {"B", "A"}, {"C"}, {"D", "A"}, {"D", "A"}};
    std::string file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    std::vector<Expected> expected;
    // The sixteen items are on 1 to 16 March, a day each, so the day follows from the index and
    // has two digits by the format.
    for (size_t k = 0; k < std::size(turns); ++k) {
        const int list = turns[k];
        // List 5 belongs to events of two hours, from 09:00 to 11:00; the others last one.
        const int hours = list == 5 ? 2 : 1;
        char day[64];
        std::snprintf(day, sizeof day, "DTSTART:202603%02zuT090000Z\r\nDTEND:202603%02zuT%02d0000Z\r\n", k + 1, k + 1, 9 + hours);
        const std::string uid = "turn-" + std::to_string(k) + "@test";
        file += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260301T100000Z\r\n" + day + "SUMMARY:Turn\r\n" + lists[list] +
                "END:VEVENT\r\n";
        std::vector<double> offsets;
        for (const auto& text : textsOf[list]) {
            const double length = hours * 3600.0;
            // Alarms A and B count from the start, 600 and 1200 seconds before it. C and D count
            // from the end, so D is 1800 seconds after the start of an event of one hour and 5400
            // after that of two.
            offsets.push_back(text == "A" ? -600 : text == "B" ? -1200 : text == "C" ? length - 300 : length - 1800);
        }
        expected.push_back({uid, textsOf[list], offsets});
    }
    file += "END:VCALENDAR\r\n";
    NSError error;
    ASSERT_TRUE(import(write("turns.ics", file), &error, "Turns")) << error.localizedDescription;
    // Each item's alarms as the store reads them, then as the export writes them and a new
    // device reads that back.
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.uid);
            expectAlarmOffsets(*store, e.uid, e.offsets);
        }
    };
    // Checked before the export, so that an error of the import is not taken for one of the
    // writing.
    check("imported");
    const std::string text = exported("Turns");
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.uid);
        // From its UID to the END after it lies what is left of the item's block, alarms included.
        // The search stops at that END; when nothing more is found the position is the largest
        // there is and ends the loop as well.
        const size_t begin = text.find("UID:" + e.uid + "\r\n");
        ASSERT_NE(begin, std::string::npos);
        const size_t end = text.find("END:VEVENT\r\n", begin);
        std::vector<std::string> texts;
        for (size_t at = text.find("DESCRIPTION:", begin); at < end; at = text.find("DESCRIPTION:", at + 1))
            texts.push_back(text.substr(at + 12, text.find("\r\n", at) - at - 12));
        EXPECT_EQ(texts, e.texts);
    }
    const std::string again = write("again.ics", text);
    useNewDevice("again");
    ASSERT_TRUE(import(again, &error, "Turns")) << error.localizedDescription;
    // The same expectations on a device that knows the exported file alone: the offsets must come
    // out again from the written triggers and the written ends.
    check("read back");
}
