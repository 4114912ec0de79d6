// The simulator's calendar import and export, the pinned clock, and the calendar prompt of the
// test application answered by a script.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <unicode/unistr.h>
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "platform/uikit/TestApplication.h"
#include "simulator/ImportExport.h"
#include "simulator/UIApplicationMain.h"
#include "support/SimulatorRun.h"
#include "support/TemporaryFolder.h"

using namespace testapp;

namespace {

// Runs the simulator's import, export and script commands and checks them by exit status, output
// and the files they leave. Some tests call the commands in this process through capture or
// runSimulator; others start the built program through DeviceProgram, so that what they check has
// been saved in the device folder and read again by a new process. Tests that need a device choose
// a new folder before they run a command. The pinned clock, the registered interface builder and
// the UIKit state outlive an in-process run, so tests that change them put them back.
std::string fixture(const std::string& name) { return std::string(QB_FIXTURES_DIR) + "/ics/" + name; }

// Binary mode keeps the CRLF line ends, on which the checks of exported text rely. A file that
// cannot be opened reads as an empty string, so a failure shows up in the comparison that follows.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Command {
    int status;
    std::string out, err;
};

// Both streams are captured before f runs and taken after it, in the order of the braces. gtest
// allows one capture per stream at a time, so f must not call capture itself.
Command capture(const std::function<int()>& f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = f();
    return {status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

// Reads between the two owner-access calls, because a new device has not been granted access to
// its calendars. The calls are kept as a pair, so the list is returned after the second one.
// Titles stay in the store's order, which the tests compare as well.
std::vector<std::string> calendarTitles(EKEntityType type) {
    EKEventStoreBeginOwnerAccess();
    std::vector<std::string> out;
    for (auto& c : EKEventStore::make()->calendarsForEntityType(type)) out.push_back(c->title + (c->isSubscribed() ? " (subscribed)" : ""));
    EKEventStoreEndOwnerAccess();
    return out;
}

// Brings two files into calendars made by name, repeats imports to see the items counted as
// copies, then exports one calendar and after it the whole device.
TEST(SimulatorCalendars, ImportIntoNamedCalendarsAndExportThemAgain) {
    Device::useTemporaryFolder();
    TemporaryFolder folder;
    Command a = capture([] { return simulatorImport({fixture("home.ics"), "--calendar", "Family"}); });
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_NE(a.out.find("Imported 2 events and 1 reminder from"), std::string::npos) << a.out;
    Command b = capture([] { return simulatorImport({fixture("other-writer.ics"), "--subscribed", "--calendar", "Holidays"}); });
    ASSERT_EQ(b.status, 0) << b.err;
    // A new device already has the calendars Calendar and Birthdays. Family is listed here and
    // among the reminder lists below, because home.ics holds both kinds of item; Holidays appears
    // here alone.
    EXPECT_EQ(calendarTitles(EKEntityTypeEvent),
              (std::vector<std::string>{"Calendar", "Birthdays", "Family", "Holidays (subscribed)"}));
    EXPECT_EQ(calendarTitles(EKEntityTypeReminder), (std::vector<std::string>{"Reminders", "Family"}));
    // Brought again, the items come in as copies, and the summary says how many.
    const std::string single = folder.write("single.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:one@test\n"
                                                          "DTSTART:20260310T090000Z\nSUMMARY:Once\nEND:VEVENT\nEND:VCALENDAR\n");
    // An empty text means that the output is not compared: the first import of single.ics is there
    // to put its UID into Family, so that the second one finds it. The 3 items of home.ics are its
    // 2 events and 1 reminder. A single item takes other wording, "1 item was" and "as a copy".
    const std::pair<std::string, std::string> copies[] = {
        {fixture("home.ics"), "Imported 2 events and 1 reminder from " + fixture("home.ics") + " into the calendar \"Family\" and the "
                              "reminder list \"Family\"; 3 items were already in the calendar \"Family\" (same UID) and came in as copies\n"},
        {single, ""},
        {single, "Imported 1 event from " + single + " into the calendar \"Family\"; 1 item was already in the calendar \"Family\" "
                 "(same UID) and came in as a copy\n"}};
    for (const auto& [file, said] : copies) {
        Command again = capture([&] { return simulatorImport({file, "--calendar", "Family"}); });
        ASSERT_EQ(again.status, 0) << again.err;
        if (!said.empty()) {
            EXPECT_EQ(again.out, said);
        }
    }

    Command one = capture([&] { return simulatorExport({"--calendar", "Family", folder.file("family.ics")}); });
    ASSERT_EQ(one.status, 0) << one.err;
    std::string text = readFile(folder.file("family.ics"));
    EXPECT_NE(text.find("SUMMARY:Moved standup"), std::string::npos);
    EXPECT_NE(text.find("BEGIN:VTODO"), std::string::npos);

    // Without --calendar the argument names a folder, which receives the contacts as one vCard
    // file and the calendars as files named after their titles.
    Command all = capture([&] { return simulatorExport({folder.file("backup")}); });
    ASSERT_EQ(all.status, 0) << all.err;
    for (const char* f : {"contacts.vcf", "Calendar.ics", "Reminders.ics", "Family.ics", "Holidays.ics"})
        EXPECT_TRUE(std::filesystem::exists(folder.file(std::string("backup/") + f))) << f;
    // The events and the reminders of Family go into one file, byte for byte the same as in the
    // export of that calendar alone.
    EXPECT_EQ(readFile(folder.file("backup/Family.ics")), text);
}

// A faulty file comes in with its warnings on standard error, and status 0; one that holds no
// calendar is refused, and the files after it still come in.
TEST(SimulatorCalendars, AFaultyFileComesInWithItsWarningsAndARefusedOneKeepsNoOtherOut) {
    Device::useTemporaryFolder();
    Command c = capture([] { return simulatorImport({fixture("bad-rrule.ics"), "--calendar", "Broken"}); });
    EXPECT_EQ(c.status, 0);
    // The 11 is the line of the rule within the file. The event with the unreadable rule is kept
    // without it, so the summary below still counts 2 events.
    EXPECT_NE(c.err.find("bad-rrule.ics:11: RRULE: cannot read \"FREQ=SOMETIMES\", and the event came in once\n"), std::string::npos)
        << c.err;
    EXPECT_NE(c.out.find("Imported 2 events from " + fixture("bad-rrule.ics") + " into the new calendar \"Broken\"\n"),
              std::string::npos)
        << c.out;

    TemporaryFolder folder;
    const std::string crash = folder.write("crash.ics", "BEGIN\nEND\n");
    const std::string vcf = folder.write("good.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Anna Berg\nN:Berg;Anna;;;\nEND:VCARD\n");
    // The refused file stands between two good ones. A status of 1 together with both success
    // messages shows that the run went on after it and still reported the failure at the end.
    Command three = capture([&] { return simulatorImport({fixture("home.ics"), crash, vcf}); });
    EXPECT_EQ(three.status, 1);
    EXPECT_NE(three.out.find("Imported 2 events and 1 reminder from " + fixture("home.ics") +
                             " into the new calendar \"Home\" and the new reminder list \"Home\"\n"),
              std::string::npos)
        << three.out;
    EXPECT_NE(three.err.find(crash + ": neither a calendar (iCalendar) nor an address-book (vCard) file"), std::string::npos)
        << three.err;
    EXPECT_NE(three.out.find(vcf + ": 1 contact"), std::string::npos) << three.out;
    // Into the calendar that is there now, and a vCard is no calendar.
    Command again = capture([] { return simulatorImport({fixture("home.ics")}); });
    // The first import said "the new calendar"; now the word "new" is gone, so the calendar was
    // found by its title and not made a second time.
    EXPECT_NE(again.out.find("into the calendar \"Home\" and the reminder list \"Home\""), std::string::npos) << again.out;
    Command card = capture([&] { return simulatorImport({vcf, "--calendar", "Home"}); });
    EXPECT_EQ(card.status, 1);
    EXPECT_NE(card.err.find(vcf + ": this is an address-book file (vCard): import it without --calendar"), std::string::npos)
        << card.err;
}

// A calendar that brings nothing in says so, and a new device is left without a calendar store
// (the store is not even opened); one whose every item was left out fails.
TEST(SimulatorCalendars, ACalendarWithoutItemsMakesNoStore) {
    TemporaryFolder folder;
    const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\n";
    const struct {
        const char* what;
        std::string text;
        int status;
        std::string out, err; // the start of each, after the file's name
    } cases[] = {
        {"no items", head + "END:VCALENDAR\r\n", 0, "Imported nothing from FILE (no calendar was made)", ""},
        {"a zone and a journal entry",
         head + "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nEND:VTIMEZONE\r\n"
                "BEGIN:VJOURNAL\r\nUID:j\r\nEND:VJOURNAL\r\nEND:VCALENDAR\r\n",
         1, "",
         "FILE:7: VJOURNAL: a journal entry, which the calendar store does not keep, and it was left out\n"
         "quillbook: cannot import FILE: no event or to-do in it could be read (1 item left out)\n"},
        {"only events that cannot be read",
         head + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:No start\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", 1, "",
         "quillbook: cannot import FILE: no event or to-do in it could be read (1 item left out)\n"},
    };
    // Puts the real path in place of each FILE. The search goes on behind the inserted path, so a
    // path that itself contains FILE is not replaced again, which would never end.
    auto named = [](std::string text, const std::string& file) {
        for (size_t at = text.find("FILE"); at != std::string::npos; at = text.find("FILE", at + file.size()))
            text.replace(at, 4, file);
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Device::useTemporaryFolder();
        const std::string file = folder.write("nothing.ics", c.text);
        Command run = capture([&] { return simulatorImport({file}); });
        EXPECT_EQ(run.status, c.status);
        // rfind with position 0 finds the text at the very start or not at all, so this compares
        // the beginning of the output. An empty expected text matches whatever was written.
        EXPECT_EQ(run.out.rfind(named(c.out, file), 0), 0u) << run.out;
        if (c.status != 0) {
            // The cases with status 0 expect no particular warning, so standard error is looked at
            // just for the failures.
            EXPECT_NE(run.err.find(named(c.err, file)), std::string::npos) << run.err;
        }
        EXPECT_FALSE(std::filesystem::exists(Device::current().folder() + "/Platform/Calendar.sqlite"));
    }
}

// The kind of a file is what it holds, whatever its name, in any of the encodings and line
// ends other programs write.
TEST(SimulatorCalendars, FilesAreTakenByTheirContentInEveryEncodingAndLineEnd) {
    const std::string calendar = "BEGIN:VCALENDAR\nVERSION:2.0\nX-WR-CALNAME:Trips\nBEGIN:VEVENT\nUID:t\nSUMMARY:Trip \xC3\xA9t\xC3\xA9\n"
                                 "DTSTART:20260310T090000Z\nEND:VEVENT\nEND:VCALENDAR\n";
    auto crlf = [](std::string t) {
        std::string out;
        for (char ch : t) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        return out;
    };
    // Lone carriage returns as line ends: a reader that splits at line feeds would see the whole
    // calendar as one line.
    auto cr = [](std::string t) {
        std::replace(t.begin(), t.end(), '\n', '\r');
        return t;
    };
    // The first extract has no buffer and returns the number of bytes needed, n; the second fills
    // a string of that size. The byte order mark is put in front by hand, because ICU's converters
    // with a fixed byte order write none.
    auto utf = [](const std::string& t, const char* encoding, const std::string& mark) {
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(t);
        std::string out(mark);
        const int32_t n = u.extract(0, u.length(), nullptr, encoding);
        std::string bytes(n, '\0');
        u.extract(0, u.length(), bytes.data(), encoding);
        return out + bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The calendar comes under an unusual ending, after two empty lines, with no ending at all,
    // and in several encodings. The UTF-32LE mark begins with the two bytes of the UTF-16LE mark,
    // so the longer one has to be tried first. Its length of 4 is given because the literal
    // contains zero bytes, at which a plain conversion to a string would stop.
    const std::vector<Case> cases = {
        {"trips.ical", calendar},
        {"trips.ifb", "\n\n" + crlf(calendar)},
        {"trips", "\xEF\xBB\xBF" + calendar},
        {"cr-only.ics", cr(calendar)},
        {"utf16le.ics", utf(calendar, "UTF-16LE", "\xFF\xFE")},
        {"utf16be.ics", utf(calendar, "UTF-16BE", "\xFE\xFF")},
        {"utf32le.ics", utf(calendar, "UTF-32LE", std::string("\xFF\xFE\x00\x00", 4))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Device::useTemporaryFolder();
        TemporaryFolder folder;
        const std::string path = folder.write(c.name, c.bytes);
        Command r = capture([&] { return simulatorImport({path}); });
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The title comes from X-WR-CALNAME and not from the file's name: cr-only.ics makes a
        // calendar called "Trips" too.
        EXPECT_EQ(r.out, "Imported 1 event from " + path + " into the new calendar \"Trips\"\n");
        EKEventStoreBeginOwnerAccess();
        auto found = EKEventStore::make()->calendarItemsWithExternalIdentifier("t");
        EKEventStoreEndOwnerAccess();
        ASSERT_EQ(found.size(), 1u);
        // The two accented letters are the part of the file that is not ASCII, so they show
        // whether the encoding was read correctly and turned into UTF-8.
        EXPECT_EQ(found[0]->title, "Trip \xC3\xA9t\xC3\xA9");
    }
    Device::useTemporaryFolder();
    TemporaryFolder folder;
    // Contacts under a calendar's file ending, with lone carriage returns: they have to be taken
    // as contacts all the same.
    const std::string cards = folder.write("people.ics", "BEGIN:VCARD\rVERSION:3.0\rFN:Anna Berg\rN:Berg;Anna;;;\rEND:VCARD\r");
    Command r = capture([&] { return simulatorImport({cards}); });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 contact"), std::string::npos) << r.out;
    const std::string other = folder.write("notes.ics", "Dear Anna,\nthe secret plan is ...\n");
    Command o = capture([&] { return simulatorImport({other}); });
    EXPECT_EQ(o.status, 1);
    // The whole of standard error is compared, so the second line of the refused file must not
    // appear in it.
    EXPECT_EQ(o.err, "quillbook: " + other +
                         ": neither a calendar (iCalendar) nor an address-book (vCard) file: its first line begins \"Dear Anna,\"\n");
}

// Many warnings: the first 20 are shown, and how many more there are.
TEST(SimulatorCalendars, ManyWarningsShowTheFirstTwentyAndHowManyMore) {
    Device::useTemporaryFolder();
    TemporaryFolder folder;
    std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\n";
    for (int k = 0; k < 25; ++k) text += "BEGIN:VEVENT\nUID:e" + std::to_string(k) + "\nDTSTART:soon\nEND:VEVENT\n";
    text += "BEGIN:VTODO\nUID:t\nSUMMARY:kept\nEND:VTODO\nEND:VCALENDAR\n";
    const std::string path = folder.write("many.ics", text);
    Command r = capture([&] { return simulatorImport({path}); });
    // The reminder was kept, and that is enough for success. A file whose items were all left out
    // ends with status 1.
    EXPECT_EQ(r.status, 0);
    // 20 warnings and one closing line make 21 lines; of the 25 warnings that leaves 5 for "and 5
    // more".
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 21) << r.err;
    EXPECT_NE(r.err.find(path + ":5: DTSTART: cannot read \"soon\", and the event was left out\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\xE2\x80\xA6 and 5 more warnings\n"), std::string::npos) << r.err;
    // The file has no X-WR-CALNAME, so the list is named after the file, without its ending. The
    // events were all left out, so the summary names no calendar for events.
    EXPECT_EQ(r.out, "Imported 1 reminder from " + path + " into the new reminder list \"many\"; 25 items left out\n");
}

// A calendar file that cannot be read says the system's reason, as a contacts file does, and
// keeps none of the others out.
TEST(SimulatorCalendars, AnUnreadableFileSaysWhyAndTheOthersStillComeIn) {
    Device::useTemporaryFolder();
    TemporaryFolder folder;
    const std::string missing = folder.file("missing.ics");
    // A folder with a calendar's name can be found but not read as a file, so it gives a different
    // system reason from the missing path.
    std::filesystem::create_directories(folder.file("folder.ics"));
    // The two unreadable paths come first, so the last file comes in only if the run goes on after
    // both failures.
    Command c = capture([&] { return simulatorImport({missing, folder.file("folder.ics"), fixture("home.ics")}); });
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.err.find("cannot read " + missing + ": No such file or directory"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("cannot read " + folder.file("folder.ics") + ": Is a directory"), std::string::npos) << c.err;
    EXPECT_NE(c.out.find("Imported 2 events and 1 reminder from"), std::string::npos) << c.out;
}

// Files whose times lie at the years a file can hold, or past them once derived, and zones of
// odd fixed offsets: import, export, import into a new device, export again. The two exports
// are equal, hold no time libical cannot write, define each zone they name once, and
// python3-icalendar reads them.
TEST(SimulatorCalendars, TimesAtTheBoundsAndOddZonesExportAsTheyReadBack) {
    // A probe whose output is thrown away, so that the exit status alone decides. Without the
    // module the test still runs and leaves out just the last check of each case.
    const bool python = std::system("/usr/bin/python3 -c 'import icalendar' >/dev/null 2>&1") == 0;
    if (!python) std::cout << "python3-icalendar is missing: the exports are not read by it\n";
    struct Case {
        const char* file; // of the iCalendar fuzz target's regressions
        int events;
        std::string zone; // the one TZID of the export, "" none
    };
    const std::vector<Case> cases = {
        // Each one series of its start and its extra dates.
        {"extra-date-ending-past-3000.ics", 1, ""},
        {"extra-utc-time-ending-past-3000.ics", 1, ""},
        {"extra-days-ending-2999-12-31-and-3000-01-02.ics", 1, ""},
        {"extra-times-before-the-start.ics", 1, ""},
        {"duration-of-a-thousand-years.ics", 1, ""},
        {"until-in-9999.ics", 1, "Europe/Berlin"},
        {"trigger-past-3000.ics", 1, ""},
        {"times-at-the-bounds.ics", 5, "Asia/Tokyo"},
        // Zones no database zone is named for: written back as read, under the file's TZID.
        {"fixed-zone-of-minus-0501.ics", 1, "Odd"},
        {"fixed-zone-with-seconds.ics", 1, "Office Time"},
        {"fixed-zone-of-minus-1200.ics", 1, "Office Time"},
        {"fixed-zone-of-plus-1400.ics", 1, "Office Time"},
        {"zone-of-0000-not-named-utc.ics", 1, "Office Time"},
    };
    const std::string inputs = std::string(QB_FIXTURES_DIR) + "/../fuzz/regressions/icalendar/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TemporaryFolder folder;
        std::string exports[2];
        // Round 0 imports the regression file and writes first.ics; round 1 imports first.ics and
        // writes second.ics. A new device each time keeps the items of round 0 from being found
        // again and coming in as copies.
        for (int round = 0; round < 2; ++round) {
            Device::useTemporaryFolder();
            const std::string in = round == 0 ? inputs + c.file : folder.file("first.ics");
            Command r = capture([&] { return simulatorImport({in, "--calendar", "T"}); });
            ASSERT_EQ(r.status, 0) << r.err;
            if (round == 1) {
                // The regression file may bring warnings, but what the export wrote must read back
                // without a single one.
                EXPECT_EQ(r.err, "");
            }
            EXPECT_NE(r.out.find("Imported " + std::to_string(c.events) + " event"), std::string::npos) << r.out;
            const std::string out = folder.file(round == 0 ? "first.ics" : "second.ics");
            Command w = capture([&] { return simulatorExport({"--calendar", "T", out}); });
            ASSERT_EQ(w.status, 0) << w.err;
            exports[round] = readFile(out);
        }
        EXPECT_EQ(exports[1], exports[0]);
        const std::string& text = exports[0];
        // Eight zeros in a row would be a date without a value: year 0000, month 00, day 00.
        EXPECT_EQ(text.find("00000000"), std::string::npos) << text;
        std::set<std::string> defined, named;
        // Collects the zones the export defines. The line break in the search text limits it to
        // TZID at the start of a line, as in a zone's definition, and leaves out the parameter of
        // a date. The mark is 6 characters long and the name ends at the carriage return. insert
        // reports false for a name already in the set, so a zone defined twice fails here.
        for (size_t at = text.find("\nTZID:"); at != std::string::npos; at = text.find("\nTZID:", at + 1))
            EXPECT_TRUE(defined.insert(text.substr(at + 6, text.find('\r', at) - at - 6)).second) << text;
        // Collects the zones that dates refer to. This mark has 6 characters as well, and here the
        // name ends at the colon before the value. Repeated names are expected and fall together
        // in the set.
        for (size_t at = text.find(";TZID="); at != std::string::npos; at = text.find(";TZID=", at + 1))
            named.insert(text.substr(at + 6, text.find(':', at) - at - 6));
        // Equality works both ways: no date names a zone that is not defined, and no zone is
        // defined that no date uses.
        EXPECT_EQ(named, defined) << text;
        EXPECT_EQ(defined, c.zone.empty() ? std::set<std::string>{} : std::set<std::string>{c.zone}) << text;
        if (!python) continue;
        // Decoding makes Python build real date values, and an exception there gives a status
        // other than 0. DTEND is asked for first, because an event need not have one.
        const std::string check = "/usr/bin/python3 -c 'import icalendar,sys; c = icalendar.Calendar.from_ical(open(sys.argv[1],\"rb\").read()); "
                                  "[(e.decoded(\"DTSTART\"), e.decoded(\"DTEND\") if \"DTEND\" in e else None) for e in c.walk(\"VEVENT\")]' " +
                                  folder.file("second.ics");
        EXPECT_EQ(std::system(check.c_str()), 0) << text;
    }
}

// Checks the reading of the --now text, first by the parser itself and then through the command
// line.
TEST(SimulatorCalendars, NowPinsThePlatformClock) {
    struct Case {
        const char* text;
        const char* zone;
        bool valid;
        const char* utc;
    };
    // A date alone means midnight in the given zone: Berlin is one hour ahead of UTC in December,
    // so 18 December starts at 23:00 on the 17th. In July it is two hours ahead, and 09:30 becomes
    // 07:30. A day that does not exist is refused and not carried over into March, and a blank
    // does not do in place of the T.
    const Case cases[] = {
        {"2026-12-18", "Europe/Berlin", true, "2026-12-17 23:00:00 +0000"},
        {"2026-07-01T09:30", "Europe/Berlin", true, "2026-07-01 07:30:00 +0000"},
        {"2026-02-30", "UTC", false, ""},
        {"2026-12-18 09:30", "UTC", false, ""},
        {"yesterday", "UTC", false, ""},
    };
    for (const auto& c : cases) {
        auto d = SimulatorParseNow(c.text, c.zone);
        EXPECT_EQ(d.has_value(), c.valid) << c.text;
        if (d) {
            EXPECT_EQ(d->description(), c.utc) << c.text;
        }
    }
    SimulatorOptions o;
    std::string error;
    EXPECT_FALSE(SimulatorParseCommandLine({"--now", "soon"}, o, &error));
    EXPECT_NE(error.find("--now needs a date"), std::string::npos);
}

// A --now time that the device's clocks skip is refused as the date command refuses it, in the
// device's own zone, and the device folder is left as it was.
TEST(SimulatorCalendars, NowRefusesATimeTheClocksSkip) {
    TemporaryFolder folder;
    const std::string newYork = folder.file("ny");
    std::filesystem::create_directories(newYork + "/Platform");
    // The preferences are written by hand before any run, so the second device has a time zone of
    // its own although it has never been started.
    PlistValue prefs(PlistValue::Dictionary{});
    prefs.setObjectForKey("TimeZone", "America/New_York");
    ASSERT_TRUE(prefs.writeToFile(newYork + "/Platform/Preferences.plist", true));
    struct Case {
        std::string device, now, message;
    };
    // Berlin's clocks go from 02:00 to 03:00 on 29 March 2026, New York's on 8 March, so both
    // times fall into the missing hour. The berlin folder does not exist yet, and the message for
    // it names the zone a new device would get.
    const Case cases[] = {
        {folder.file("berlin"), "2026-03-29T02:30", "There is no 02:30 on 2026-03-29 in Europe/Berlin: the clocks skip it"},
        {newYork, "2026-03-08T02:15", "There is no 02:15 on 2026-03-08 in America/New_York: the clocks skip it"},
    };
    for (const auto& c : cases) {
        SimulatorRun run = runSimulator({"script", folder.write("s.txt", "quit\n"), "--device", c.device, "--now", c.now});
        EXPECT_EQ(run.status, 2) << c.now;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The runs share this process, so a clock pinned by a refused run would stay pinned for
        // whatever comes after it.
        EXPECT_FALSE(PlatformClock::isPinned()) << c.now;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("berlin"))) << "a new device is not made";
    EXPECT_FALSE(std::filesystem::exists(newYork + "/Platform/Device.plist")) << "nor filled in";
    // The same time where the clocks do not skip it is taken.
    resetUIKit();
    // This run gets as far as starting the application, so it needs the main interface. The
    // refused runs above ended before that point.
    registerMainInterface();
    SimulatorRun fine = runSimulator({"script", folder.write("s.txt", "quit\n"), "--device", newYork, "--now", "2026-03-29T02:30"});
    EXPECT_EQ(fine.status, 0) << fine.err;
    // New York has been on summer time since 8 March, four hours behind UTC, so 02:30 there is
    // 06:30 UTC.
    EXPECT_EQ(NSDate::date().description(), "2026-03-29 06:30:00 +0000");
    // The clock stays pinned after the run, as the check above needs. It is released here, and the
    // interface is unregistered, so that later tests start without them.
    PlatformClock::unpin();
    UIInterfaceBuilderRegistry::unregisterBuilder("MainWindow");
    resetUIKit();
}

// The test application with a launch that asks for calendar access, as the event tabs do.
class CalendarAskingDelegate : public AppDelegate {
public:
    // Static, because the delegate is made by the interface builder during the run and the test
    // never holds it. The count goes on across both launches of a test. granted starts as true, so
    // a false value must have come from a completion.
    static inline int answers = 0;
    static inline bool granted = true;
    void applicationDidFinishLaunching(UIApplication& app) override {
        AppDelegate::applicationDidFinishLaunching(app);
        EKEventStore::make()->requestAccessToEntityTypeCompletion(EKEntityTypeEvent, [](bool g, const NSError*) {
            granted = g;
            ++answers;
        });
    }
};

class CalendarPromptRun : public testing::Test {
protected:
    void SetUp() override {
        resetUIKit();
        // Takes the place of the main interface: when the application is the owner, it receives
        // the delegate that asks for the calendars. The delegate is handed over through the owner,
        // so the returned objects can be empty.
        UIInterfaceBuilderRegistry::registerBuilder("MainWindow", [](UIResponder* owner, const PlistValue&) {
            auto delegate = std::make_shared<CalendarAskingDelegate>();
            if (auto* app = dynamic_cast<UIApplication*>(owner)) app->setDelegate(delegate);
            return UINibObjects{};
        });
    }
    void TearDown() override {
        // The registry is shared by the whole process; without this, a later test that loads
        // MainWindow would get the asking delegate.
        UIInterfaceBuilderRegistry::unregisterBuilder("MainWindow");
        resetUIKit();
    }
    TemporaryFolder folder;
};

TEST_F(CalendarPromptRun, AScriptAnswersTheCalendarPromptAndARelaunchAsksNoMore) {
    // The first wait gives the question time to appear, and the second gives the answer time to
    // reach the completion before the script quits.
    std::string script = folder.write("answer.txt",
                                      "wait\nexpect \"Would Like to Access Your Calendar\"\nalert \"Don't Allow\"\nwait\nquit\n");
    CalendarAskingDelegate::answers = 0;
    SimulatorRun first = runSimulator({"script", script, "--device", folder.file("device"), "--now", "2026-12-18T09:00"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(CalendarAskingDelegate::answers, 1);
    EXPECT_FALSE(CalendarAskingDelegate::granted);
    // The run took place in this process and left its device as the current one, so the stored
    // answer can be read directly.
    EXPECT_EQ(Device::current().accessStatus("calendars"), AccessStatus::Denied);
    // 09:00 in Berlin in December is 08:00 UTC.
    EXPECT_EQ(NSDate::date().description(), "2026-12-18 08:00:00 +0000") << "the clock was pinned";
    PlatformClock::unpin();

    // Clears the screens of the first launch, so that the second starts afresh in the same process
    // and shares just the device folder with it.
    resetUIKit();
    std::string relaunch = folder.write("relaunch.txt", "wait\ndump\nquit\n");
    SimulatorRun second = runSimulator({"script", relaunch, "--device", folder.file("device")});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out.find("Would Like to Access"), std::string::npos) << second.out;
    // One answer for each launch: the second request was also answered, from the stored refusal
    // and with no question in the dump.
    EXPECT_EQ(CalendarAskingDelegate::answers, 2);
    EXPECT_FALSE(CalendarAskingDelegate::granted);
}

// The built program on a device of its own, each script run with the clock pinned to
// 2027-03-01 (a test skips when the program is not built).
struct DeviceProgram {
    const std::string binary = std::string(QB_BINARY_DIR) + "/quillbook";
    TemporaryFolder folder;
    // Built from folder, so it has to be declared after it: members are initialised in the order
    // of their declaration.
    const std::string device = folder.file("device");
    bool built() const { return access(binary.c_str(), X_OK) == 0; }
    // Starts a separate process through the shell. The program and device paths are quoted here;
    // the caller quotes the paths inside args.
    SimulatorRun operator()(const std::string& args) {
        return runShell("'" + binary + "' " + args + " --device '" + device + "'", folder.file("err"));
    }
    // Each call writes s.txt anew. The options are appended directly to the date, so they must
    // begin with a blank, as " --demo" does.
    SimulatorRun script(const std::string& lines, const std::string& options = "") {
        return (*this)("script '" + folder.write("s.txt", lines) + "' --now 2027-03-01" + options);
    }
};

} // namespace

// On the demo device: a series, then a file of its moved occurrence. The Events tab shows the
// occurrence once, at its new time, also in a later run.
TEST(SimulatorCalendars, AMovedOccurrenceImportedAfterItsSeriesShowsOnceAtItsNewTime) {
    DeviceProgram program;
    if (!program.built()) GTEST_SKIP() << "the program is not built: " << program.binary;
    TemporaryFolder& folder = program.folder;
    // The run does nothing but make the demo device, whose calendar Work the imports below find.
    // It leaves its state in the device folder, where the later processes pick it up.
    ASSERT_EQ(program.script("quit\n", " --demo").status, 0);
    const std::string series = folder.write("series.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:sync@test\nSUMMARY:Weekly sync\n"
                                                          "DTSTART;TZID=Europe/Berlin:20270302T090000\nDURATION:PT1H\n"
                                                          "RRULE:FREQ=WEEKLY;COUNT=4\nEND:VEVENT\nEND:VCALENDAR\n");
    const std::string moved = folder.write("moved.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:sync@test\n"
                                                        "RECURRENCE-ID;TZID=Europe/Berlin:20270309T090000\nSUMMARY:Sync moved\n"
                                                        "DTSTART;TZID=Europe/Berlin:20270310T180000\nDURATION:PT1H\nEND:VEVENT\nEND:VCALENDAR\n");
    SimulatorRun a = program("import '" + series + "' --calendar Work");
    EXPECT_EQ(a.out, "Imported 1 event from " + series + " into the calendar \"Work\"\n") << a.err;
    // The file has the UID of the stored series and names its occurrence of 9 March, so it changes
    // that occurrence and is not taken as a copy or as a new event.
    SimulatorRun b = program("import '" + moved + "' --calendar Work");
    EXPECT_EQ(b.out, "Imported 1 changed occurrence from " + moved + " into the calendar \"Work\"\n") << b.err;
    // The second pass runs the same script in a new process, so its rows come from what the device
    // has stored.
    for (int run = 0; run < 2; ++run) {
        SimulatorRun r = program.script("grant calendars\ngrant reminders\nalert \"OK\"\ntab \"Events\"\nwait\n"
                                        "search \"Weekly\"\nwait\ndump\nsearch \"Sync\"\nwait\ndump\nquit\n");
        ASSERT_EQ(r.status, 0) << r.err;
        // Four weekly occurrences from 2 March are the 2nd, 9th, 16th and 23rd. The one on the 9th
        // now has another title, which leaves three.
        EXPECT_EQ(occurrences(r.out, "| Weekly sync |"), 3u) << r.out;
        EXPECT_EQ(occurrences(r.out, "2027-03-09"), 0u) << r.out;
        EXPECT_EQ(occurrences(r.out, "2027-03-10 18:00 | Work | select event | Sync moved |"), 1u) << r.out;
    }
}

// On the demo device: a weekly series with two extra dates and a moved occurrence, and an event
// without a rule whose extra dates make it a series. The Events tab shows each occurrence once;
// an extra date deleted with This Event is gone after a relaunch and the rest stay; deleting the
// series with all future events removes them all.
TEST(SimulatorCalendars, ExtraDatesOfASeriesShowOnceAndGoWithTheirSeries) {
    struct Case {
        const char* what;
        std::string items;
        std::vector<std::string> first, afterDelete; // the rows of the searches
    };
    // In the first case the rule gives 2, 9, 16 and 23 March, the extra dates add the 4th and the
    // 12th, and the occurrence of the 9th moves to the 10th: five rows for "Weekly" and one for
    // "Sync". In the second case the start and three extra dates give 2, 4, 12 and 16 March, and
    // the 16th moves to the 17th. Row numbers start again at 0.0 with each search, and after the
    // deletion of 4 March the following rows move up by one.
    const std::vector<Case> cases = {
        {"a weekly series",
         "BEGIN:VEVENT\nUID:sync@test\nSUMMARY:Weekly sync\n"
         "DTSTART;TZID=Europe/Berlin:20270302T090000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=4\n"
         "RDATE;TZID=Europe/Berlin:20270304T090000,20270312T140000\nEND:VEVENT\n"
         "BEGIN:VEVENT\nUID:sync@test\nRECURRENCE-ID;TZID=Europe/Berlin:20270309T090000\nSUMMARY:Sync moved\n"
         "DTSTART;TZID=Europe/Berlin:20270310T180000\nDURATION:PT1H\nEND:VEVENT\n",
         {"  0.0 2027-03-02 09:00 | Work | select event | Weekly sync", "  0.1 2027-03-04 09:00 | Work | select event | Weekly sync",
          "  0.2 2027-03-12 14:00 | Work | select event | Weekly sync", "  0.3 2027-03-16 09:00 | Work | select event | Weekly sync",
          "  0.4 2027-03-23 09:00 | Work | select event | Weekly sync", "  0.0 2027-03-10 18:00 | Work | select event | Sync moved"},
         {"  0.0 2027-03-02 09:00 | Work | select event | Weekly sync", "  0.1 2027-03-12 14:00 | Work | select event | Weekly sync",
          "  0.2 2027-03-16 09:00 | Work | select event | Weekly sync", "  0.3 2027-03-23 09:00 | Work | select event | Weekly sync",
          "  0.0 2027-03-10 18:00 | Work | select event | Sync moved"}},
        {"extra dates without a rule",
         "BEGIN:VEVENT\nUID:sync@test\nSUMMARY:Weekly sync\n"
         "DTSTART;TZID=Europe/Berlin:20270302T090000\nDURATION:PT1H\n"
         "RDATE;TZID=Europe/Berlin:20270304T090000,20270312T140000,20270316T090000\nEND:VEVENT\n"
         "BEGIN:VEVENT\nUID:sync@test\nRECURRENCE-ID;TZID=Europe/Berlin:20270316T090000\nSUMMARY:Sync moved\n"
         "DTSTART;TZID=Europe/Berlin:20270317T180000\nDURATION:PT1H\nEND:VEVENT\n",
         {"  0.0 2027-03-02 09:00 | Work | select event | Weekly sync", "  0.1 2027-03-04 09:00 | Work | select event | Weekly sync",
          "  0.2 2027-03-12 14:00 | Work | select event | Weekly sync", "  0.0 2027-03-17 18:00 | Work | select event | Sync moved"},
         {"  0.0 2027-03-02 09:00 | Work | select event | Weekly sync", "  0.1 2027-03-12 14:00 | Work | select event | Weekly sync",
          "  0.0 2027-03-17 18:00 | Work | select event | Sync moved"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceProgram program;
        if (!program.built()) GTEST_SKIP() << "the program is not built: " << program.binary;
        ASSERT_EQ(program.script("quit\n", " --demo").status, 0);
        const std::string file = program.folder.write("series.ics", "BEGIN:VCALENDAR\nVERSION:2.0\n" + c.items + "END:VCALENDAR\n");
        SimulatorRun in = program("import '" + file + "' --calendar Work");
        // The file holds two VEVENTs, yet one event is reported: the moved occurrence counts as
        // part of its series.
        EXPECT_EQ(in.out, "Imported 1 event from " + file + " into the calendar \"Work\"\n") << in.err;
        const std::string open = "grant calendars\ngrant reminders\nalert \"OK\"\ntab \"Events\"\nwait\n";
        const std::string list = "search \"Weekly\"\nwait\ndump\nsearch \"Sync\"\nwait\ndump\n";
        // Finds a row by its middle part, goes back to the start of its line and cuts before the
        // separator that follows the title. The 18 is the length of " | select event | ", so the
        // search for that separator begins at the title. Both dumps are in the output, so the rows
        // of the second search follow those of the first.
        auto rows = [](const std::string& out) {
            std::vector<std::string> seen;
            for (size_t at = out.find("| Work | select event | "); at != std::string::npos;
                 at = out.find("| Work | select event | ", at + 1)) {
                const size_t line = out.rfind('\n', at) + 1;
                seen.push_back(out.substr(line, out.find(" | ", out.find(" | select event | ", line) + 18) - line));
            }
            return seen;
        };
        // The rows of the searches after a launch, and the whole output.
        auto listed = [&] {
            SimulatorRun r = program.script(open + list + "quit\n");
            EXPECT_EQ(r.status, 0) << r.err;
            return std::make_pair(rows(r.out), r.out);
        };
        // Runs steps that change the device. The status is checked here, so a step that failed is
        // reported where it happened and not first as a wrong list later.
        auto run = [&](const std::string& steps) {
            SimulatorRun r = program.script(open + steps + "quit\n");
            EXPECT_EQ(r.status, 0) << r.err << r.out;
        };
        const auto first = listed();
        EXPECT_EQ(first.first, c.first) << first.second;
        // The extra date of 4 March, deleted from its details with This Event.
        run("search \"Weekly\"\nwait\nrow 0 1\nwait\nexpect \"Thursday, March 4, 2027\"\n"
            "row 2 0\nwait\nalert \"Delete This Event Only\"\nwait\n");
        // Row 0 1 was the second of the list, 4 March, and the script checked the long date before
        // it deleted anything. The list is read after a new launch, so it shows what was stored.
        const auto again = listed();
        EXPECT_EQ(again.first, c.afterDelete) << again.second;
        // The series, deleted from its first occurrence with all future events.
        run("search \"Weekly\"\nwait\nrow 0 0\nwait\nrow 2 0\nwait\nalert \"Delete All Future Events\"\nwait\n");
        const auto last = listed();
        // The search for "Sync" is empty too: the moved occurrence goes with its series, although
        // it has a title and a day of its own.
        EXPECT_EQ(last.first, std::vector<std::string>{}) << last.second;
        const std::string out = program.folder.file("work.ics");
        SimulatorRun written = program("export --calendar Work '" + out + "'");
        ASSERT_EQ(written.status, 0) << written.err;
        // The export is searched for the UID as well, so a remainder that the tab does not list
        // would still be found.
        EXPECT_EQ(readFile(out).find("sync@test"), std::string::npos) << readFile(out);
    }
}

// On the demo device: a moved occurrence of a series the device does not hold opens in the event
// editor as a single event; changed and saved there, it stays one after a relaunch and is
// written with its UID and its place in the series.
TEST(SimulatorCalendars, AMovedOccurrenceImportedAloneIsEditedAndSavedAsASingleEvent) {
    DeviceProgram program;
    if (!program.built()) GTEST_SKIP() << "the program is not built: " << program.binary;
    ASSERT_EQ(program.script("quit\n", " --demo").status, 0);
    const std::string moved = program.folder.write("moved.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:sync@test\n"
                                                                "RECURRENCE-ID;TZID=Europe/Berlin:20270309T090000\nSUMMARY:Sync moved\n"
                                                                "DTSTART;TZID=Europe/Berlin:20270310T180000\nDURATION:PT1H\nEND:VEVENT\nEND:VCALENDAR\n");
    SimulatorRun in = program("import '" + moved + "' --calendar Work");
    ASSERT_EQ(in.status, 0) << in.err;
    // No series with this UID is on the device, so the summary speaks of an event; with the series
    // present, the same file counts as a changed occurrence.
    EXPECT_EQ(in.out, "Imported 1 event from " + moved + " into the calendar \"Work\"\n") << in.err;
    // Opened from the Events tab, edited (title and start), Done: saved with no question of
    // which occurrences, as a single event is.
    const std::string open = "grant calendars\ngrant reminders\nalert \"OK\"\ntab \"Events\"\nwait\nsearch \"Sync\"\nwait\n";
    // Row 0 0 opens the event and, in the editor, is the title; row 1 1 is the start. "Repeat |
    // Never" confirms that the editor takes the occurrence as a single event before anything is
    // changed.
    SimulatorRun edit = program.script(open + "row 0 0\nwait\ntap \"Edit\"\nwait\nexpect \"Repeat | Never\"\nrow 0 0\nclear\n"
                                              "type \"Sync renamed\"\nrow 1 1\nwait\ndate \"2027-03-11 08:00\"\nwait\nback\nwait\n"
                                              "tap \"Done\"\nwait\ndump\nquit\n");
    ASSERT_EQ(edit.status, 0) << edit.err << edit.out;
    // The details are back right after Done, so no question was left standing in between.
    EXPECT_NE(edit.out.find("Event Details"), std::string::npos) << edit.out;
    SimulatorRun again = program.script(open + "dump\nquit\n");
    ASSERT_EQ(again.status, 0) << again.err;
    // The search text ends at "Sync", so it would count a row with the old title as well as one
    // with the new. Exactly one means the edit replaced the event and did not add another.
    EXPECT_EQ(occurrences(again.out, "| Work | select event | Sync"), 1u) << again.out;
    EXPECT_EQ(occurrences(again.out, "2027-03-11 08:00 | Work | select event | Sync renamed |"), 1u) << again.out;
    const std::string out = program.folder.file("work.ics");
    SimulatorRun written = program("export --calendar Work '" + out + "'");
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string text = readFile(out);
    std::vector<std::string> events;
    // Cuts the export into its events and keeps those with the UID, because Work also holds events
    // of the demo device, and the checks below must not find their lines in one of those.
    for (size_t at = text.find("BEGIN:VEVENT"); at != std::string::npos; at = text.find("BEGIN:VEVENT", at + 1)) {
        std::string one = text.substr(at, text.find("END:VEVENT", at) - at);
        if (one.find("UID:sync@test") != std::string::npos) events.push_back(one);
    }
    ASSERT_EQ(events.size(), 1u) << text;
    // The line ends on both sides make each text match a whole line. The event now starts on 11
    // March at 08:00, while RECURRENCE-ID still names 9 March at 09:00, its original place in the
    // series.
    for (const char* line : {"\r\nRECURRENCE-ID;TZID=Europe/Berlin:20270309T090000\r\n",
                             "\r\nDTSTART;TZID=Europe/Berlin:20270311T080000\r\n", "\r\nSUMMARY:Sync renamed\r\n"})
        EXPECT_NE(events[0].find(line), std::string::npos) << line << events[0];
    EXPECT_EQ(events[0].find("RRULE"), std::string::npos) << events[0];
}

// On the demo device: an invitation and a to-do in progress come in; the event is retitled in
// the Events tab and the to-do ticked done in the ToDo tab; after a relaunch the export keeps
// the event's attendee, categories and X- line, and writes the to-do COMPLETED at 100.
TEST(SimulatorCalendars, AnInvitationAndAToDoKeepTheirLinesThroughTheScreensAndARelaunch) {
    DeviceProgram program;
    if (!program.built()) GTEST_SKIP() << "the program is not built: " << program.binary;
    ASSERT_EQ(program.script("quit\n", " --demo").status, 0);
    const std::string file = program.folder.write(
        "invitation.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Suite//EN\r\nBEGIN:VEVENT\r\nUID:plan@example.org\r\n"
        "DTSTAMP:20270201T100000Z\r\nDTSTART;TZID=Europe/Berlin:20270310T100000\r\nDURATION:PT1H\r\nSUMMARY:Planning\r\n"
        "ORGANIZER;CN=\"Lindqvist, Mara\":mailto:mara@example.org\r\n"
        "ATTENDEE;CN=\"Doe, John\";PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:john@example.org\r\n"
        "CATEGORIES:Work,Planning\r\nX-MOZILLA-GENERATION:3\r\nEND:VEVENT\r\n"
        "BEGIN:VTODO\r\nUID:report@example.org\r\nDTSTAMP:20270201T100000Z\r\nSUMMARY:Write the report\r\n"
        "DUE;VALUE=DATE:20270301\r\nSTATUS:IN-PROCESS\r\nPERCENT-COMPLETE:40\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    SimulatorRun in = program("import '" + file + "' --calendar Work");
    ASSERT_EQ(in.status, 0) << in.err;
    const std::string start = "grant calendars\ngrant reminders\nalert \"OK\"\n";
    // The edit and the tick below run in separate processes, so the event's other lines must
    // survive being stored and loaded again before they are exported.
    SimulatorRun edit = program.script(start + "tab \"Events\"\nwait\nsearch \"Planning\"\nwait\nrow 0 0\nwait\ntap \"Edit\"\n"
                                                "wait\nrow 0 0\nclear\ntype \"Planning renamed\"\ntap \"Done\"\nwait\nquit\n");
    ASSERT_EQ(edit.status, 0) << edit.err << edit.out;
    SimulatorRun tick = program.script(start + "tab \"ToDo\"\nwait\nsearch \"Write the report\"\nwait\n"
                                                "expect \"Write the report\"\ntap \"Complete\"\nwait\nquit\n");
    ASSERT_EQ(tick.status, 0) << tick.err << tick.out;
    const std::string out = program.folder.file("work.ics");
    SimulatorRun written = program("export --calendar Work '" + out + "'");
    ASSERT_EQ(written.status, 0) << written.err;
    std::string text = readFile(out);
    // Joins folded lines: iCalendar breaks long ones with CRLF and a blank, and the ATTENDEE line,
    // at 79 characters, is over the limit of 75. Each pass removes one fold of three characters,
    // and the loop ends when none is left.
    for (size_t at; (at = text.find("\r\n ")) != std::string::npos;) text.erase(at, 3);
    // Whole lines are compared, so the quoted names with their commas, the parameters and the X-
    // line must come back as they were imported. The last two show the ticked to-do.
    for (const char* line : {"SUMMARY:Planning renamed", "ORGANIZER;CN=\"Lindqvist, Mara\":mailto:mara@example.org",
                             "ATTENDEE;CN=\"Doe, John\";PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:john@example.org",
                             "CATEGORIES:Work,Planning", "X-MOZILLA-GENERATION:3", "STATUS:COMPLETED", "PERCENT-COMPLETE:100"})
        EXPECT_NE(text.find("\r\n" + std::string(line) + "\r\n"), std::string::npos) << line << "\n" << text;
    // The time of completion is not compared, just that the property was written.
    EXPECT_NE(text.find("\r\nCOMPLETED:"), std::string::npos) << text;
    // The old status and percentage must be replaced and not stand beside the new ones. The
    // imported file had no SEQUENCE, and neither edit may add one.
    for (const char* gone : {"IN-PROCESS", "PERCENT-COMPLETE:40", "SEQUENCE"}) EXPECT_EQ(text.find(gone), std::string::npos) << gone << "\n" << text;
}
