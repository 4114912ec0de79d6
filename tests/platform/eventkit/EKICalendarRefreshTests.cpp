// A subscribed calendar imported again from its feed: it then holds exactly the feed's items,
// those it kept under the identifiers they had, in one commit; files that would mix a feed with
// a calendar of one's own are refused and change nothing.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include "EventKitTestFixture.h"
#include "eventkit/EKICalendar.h"
#include "eventkit/EKInternal.h"

namespace {

// A small feed: a weekly series of six, two single events and a to-do.
const char kFeed[] = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Feeds//EN\r\n"
                     "BEGIN:VEVENT\r\nUID:standup@feed\r\nDTSTART:20260406T080000Z\r\nDTEND:20260406T081500Z\r\n"
                     "RRULE:FREQ=WEEKLY;COUNT=6\r\nSUMMARY:Standup\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:review@feed\r\nDTSTART:20260407T130000Z\r\nDTEND:20260407T140000Z\r\n"
                     "SUMMARY:Review\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:party@feed\r\nDTSTART:20260410T180000Z\r\nDTEND:20260410T220000Z\r\n"
                     "SUMMARY:Party\r\nEND:VEVENT\r\n"
                     "BEGIN:VTODO\r\nUID:pay@feed\r\nDUE;VALUE=DATE:20260408\r\nSUMMARY:Pay the rent\r\nEND:VTODO\r\n"
                     "END:VCALENDAR\r\n";

// Replaces the first match and returns the changed copy; the caller's text is untouched. When
// `from` is absent the test fails here and the text comes back unchanged, so a case whose edit no
// longer matches kFeed byte for byte is told by the text it looked for.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The items of a file as python3-icalendar reads them: "UID RECURRENCE-ID SUMMARY DTSTART
// RRULE", sorted.
std::string pythonItems(const std::string& path) {
    // The script stands between the shell's double quotes, so its own strings use single ones, and
    // the doubled backslash leaves Python its newline escape. `path` goes in unquoted and must
    // hold no blanks. Since errors join the output, a failed comparison shows Python's own
    // message.
    std::string cmd = "/usr/bin/python3 -c \"import icalendar,sys\n"
                      "c = icalendar.Calendar.from_ical(open(sys.argv[1],'rb').read())\n"
                      "out = []\n"
                      "for e in c.walk():\n"
                      "  if e.name in ('VEVENT','VTODO'):\n"
                      "    d = e.get('DTSTART') or e.get('DUE')\n"
                      "    r = e.get('RECURRENCE-ID')\n"
                      "    rule = e.get('RRULE')\n"
                      "    out.append(' '.join([str(e.get('UID')), r.dt.isoformat() if r else '-', str(e.get('SUMMARY')),\n"
                      "                         d.dt.isoformat() if d else '-', rule.to_ical().decode() if rule else '-']))\n"
                      "print('\\n'.join(sorted(out)))\n"
                      "\" " + path + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        // A script that exits with an error gives a text no case expects, so the comparison fails
        // and prints the traceback instead of passing on half an answer.
        if (pclose(p) != 0) return "python failed: " + out;
    }
    return out;
}

// Gives the tests a store on a device with access granted, and helpers that write a file, import
// it and look at the outcome in three ways: the exported text, python3-icalendar's reading of it,
// and the rows in the database. The helpers share the default calendar name "Feed".
class RefreshTest : public EventKitTest {
protected:
    void SetUp() override {
        EventKitTest::SetUp();
        store = EKEventStore::make();
    }
    // A new device of its own, with access granted, in the test's folder.
    void useNewDevice(const std::string& name) {
        // The folder changes first, so that the access is granted to the new device and the store
        // is opened on it. A test that still holds items of the earlier store must not use them
        // with this one.
        Device::useFolder(folder_.path() + "/" + name);
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
        store = EKEventStore::make();
    }
    // Files go into the test's folder and not the device's, so they remain at hand after
    // useNewDevice. The stream is a temporary: it is closed, and the file complete, before the
    // path is returned. Binary mode keeps the CRLF line ends as given.
    std::string write(const std::string& name, const std::string& text) {
        std::string path = folder_.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    bool import(const std::string& path, bool subscribed, EKICalendarImportResult* result = nullptr,
                NSError* error = nullptr, const std::string& name = "Feed") {
        EKICalendarImportOptions o;
        o.calendarName = name;
        o.subscribed = subscribed;
        return EKICalendarImportFile(store, path, o, result, error);
    }
    std::string exportedItems(const std::string& name = "Feed") {
        std::string text;
        NSError e;
        EXPECT_TRUE(EKICalendarExportCalendar(store, name, &text, &e)) << e.localizedDescription;
        return pythonItems(write("export.ics", text));
    }
    std::string exportedText(const std::string& name = "Feed") {
        std::string text;
        EXPECT_TRUE(EKICalendarExportCalendar(store, name, &text));
        return text;
    }
    // The stored rows of the calendars of a name: "UID[@occurrence]" -> identifier, and the
    // stamp of the last commit that wrote any of them.
    struct Rows {
        // A changed occurrence has the UID of its series, so its key also carries the occurrence's
        // time; with the UID alone one of the two rows would hide the other.
        std::map<std::string, std::string> identifiers;
        // Stays 0 when the calendar has no rows. The test compares it for equality before and
        // after a refresh.
        long long lastStamp = 0;
    };
    // Reads the database directly and read-only, past the store, so what it sees is what was
    // committed. The subquery matches by title and thus takes in the event calendar and the list
    // of to-dos that both bear the feed's name.
    static Rows rows(const std::string& calendar = "Feed") {
        Rows out;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(EKEventStoreStorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT uid, series_id IS NOT NULL, occurrence, identifier, stamp FROM items WHERE calendar_id "
                           "IN (SELECT id FROM calendars WHERE title = ?1)",
                           -1, &s, nullptr);
        sqlite3_bind_text(s, 1, calendar.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            if (sqlite3_column_int(s, 1)) key += "@" + std::to_string((long long)sqlite3_column_double(s, 2));
            out.identifiers[key] = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
            out.lastStamp = std::max(out.lastStamp, (long long)sqlite3_column_int64(s, 4));
        }
        // The statement is finalized before the connection is closed; SQLite refuses to close a
        // connection that still has one.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
    Ref<EKEventStore> store;
};

// The feed's next version, imported again: the summary's counts, what python3-icalendar reads
// of the export, and every item the feed kept under its earlier identifier.
TEST_F(RefreshTest, TheNextVersionOfAFeedIsMirroredKeepingIdentifiers) {
    // `next` makes the second version of the feed out of kFeed. The counts are of items: kFeed has
    // four, the series counting once, so changed, removed and unchanged add up to four in each
    // case, and what is added comes on top.
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> next;
        long added, changed, removed, unchanged;
        std::vector<std::string> gone; // rows of the first import that are no longer there
        std::string items;             // python3-icalendar's reading of the export
    };
    // These lines are joined in the order Python sorts them: party, pay, review, standup. A line
    // of the series itself has "-" where a changed occurrence has its date, and "-" sorts before a
    // digit, so the override's line follows its series.
    const std::string standup = "standup@feed - Standup 2026-04-06T08:00:00+00:00 FREQ=WEEKLY;COUNT=6\n";
    const std::string review = "review@feed - Review 2026-04-07T13:00:00+00:00 -\n";
    const std::string party = "party@feed - Party 2026-04-10T18:00:00+00:00 -\n";
    const std::string pay = "pay@feed - Pay the rent 2026-04-08 -\n";
    // An override is an item of its own: it counts as one added while its series stays among the
    // four unchanged. The attendee's answer does not show in Python's lines, which are the same as
    // before, so there the count of one changed carries the check.
    const Case cases[] = {
        {"unchanged", [](const std::string& f) { return f; }, 0, 0, 0, 4, {}, party + pay + review + standup},
        // A feed may write the time of each fetch as its items' stamps.
        {"only the stamps written anew",
         [](const std::string& f) {
             return replaced(replaced(f, "SUMMARY:Review\r\n", "SUMMARY:Review\r\nDTSTAMP:20260501T000000Z\r\n"),
                             "SUMMARY:Party\r\n", "SUMMARY:Party\r\nLAST-MODIFIED:20260501T000000Z\r\nCREATED:20260501T000000Z\r\n");
         },
         0, 0, 0, 4, {}, party + pay + review + standup},
        {"one event moved",
         [](const std::string& f) { return replaced(replaced(f, "20260407T130000Z", "20260407T150000Z"), "20260407T140000Z", "20260407T160000Z"); },
         0, 1, 0, 3, {}, party + pay + "review@feed - Review 2026-04-07T15:00:00+00:00 -\n" + standup},
        {"one event removed",
         [](const std::string& f) {
             return replaced(f, "BEGIN:VEVENT\r\nUID:party@feed\r\nDTSTART:20260410T180000Z\r\nDTEND:20260410T220000Z\r\n"
                                "SUMMARY:Party\r\nEND:VEVENT\r\n", "");
         },
         0, 0, 1, 3, {"party@feed"}, pay + review + standup},
        {"one event new",
         [](const std::string& f) {
             return replaced(f, "END:VCALENDAR", "BEGIN:VEVENT\r\nUID:lunch@feed\r\nDTSTART:20260409T110000Z\r\n"
                                                 "DTEND:20260409T120000Z\r\nSUMMARY:Lunch\r\nEND:VEVENT\r\nEND:VCALENDAR");
         },
         1, 0, 0, 4, {}, "lunch@feed - Lunch 2026-04-09T11:00:00+00:00 -\n" + party + pay + review + standup},
        {"an override added to the series",
         [](const std::string& f) {
             return replaced(f, "END:VCALENDAR", "BEGIN:VEVENT\r\nUID:standup@feed\r\nRECURRENCE-ID:20260413T080000Z\r\n"
                                                 "DTSTART:20260413T093000Z\r\nDTEND:20260413T094500Z\r\n"
                                                 "SUMMARY:Standup (late)\r\nEND:VEVENT\r\nEND:VCALENDAR");
         },
         1, 0, 0, 4, {}, party + pay + review + standup +
                             "standup@feed 2026-04-13T08:00:00+00:00 Standup (late) 2026-04-13T09:30:00+00:00 -\n"},
        {"the series ended early", [](const std::string& f) { return replaced(f, "COUNT=6", "COUNT=3"); }, 0, 1, 0, 3,
         {}, party + pay + review + "standup@feed - Standup 2026-04-06T08:00:00+00:00 FREQ=WEEKLY;COUNT=3\n"},
        {"an attendee's answer added",
         [](const std::string& f) { return replaced(f, "SUMMARY:Party\r\n", "SUMMARY:Party\r\nATTENDEE;PARTSTAT=ACCEPTED:mailto:a@example.org\r\n"); },
         0, 1, 0, 3, {}, party + pay + review + standup},
        {"the to-do renamed", [](const std::string& f) { return replaced(f, "Pay the rent", "Pay the rent (May)"); }, 0,
         1, 0, 3, {}, party + "pay@feed - Pay the rent (May) 2026-04-08 -\n" + review + standup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useNewDevice(c.name);
        EKICalendarImportResult first;
        ASSERT_TRUE(import(write("feed.ics", kFeed), true, &first));
        EXPECT_FALSE(first.refreshed);
        // Both are taken before the second import, as it overwrites the calendar they describe.
        const Rows before = rows();
        const std::string exportedBefore = exportedText();

        EKICalendarImportResult result;
        NSError error;
        ASSERT_TRUE(import(write("feed-next.ics", c.next(kFeed)), true, &result, &error)) << error.localizedDescription;
        EXPECT_TRUE(result.refreshed);
        EXPECT_EQ(result.added, c.added);
        EXPECT_EQ(result.changed, c.changed);
        EXPECT_EQ(result.removed, c.removed);
        EXPECT_EQ(result.unchanged, c.unchanged);
        EXPECT_EQ(exportedItems(), c.items);
        const Rows after = rows();
        for (const auto& [key, identifier] : before.identifiers) {
            const bool gone = std::find(c.gone.begin(), c.gone.end(), key) != c.gone.end();
            auto now = after.identifiers.find(key);
            if (gone) {
                EXPECT_TRUE(now == after.identifiers.end()) << key;
            } else if (now == after.identifiers.end()) {
                ADD_FAILURE() << key << " is gone";
            } else {
                EXPECT_EQ(now->second, identifier) << key;
            }
        }
        // Finds rows that nobody asked for, which the loop over the earlier keys cannot see. With
        // one event removed it expects 4 - 1 + 0 = 3 rows, with an override added 4 - 0 + 1 = 5.
        EXPECT_EQ(after.identifiers.size(), before.identifiers.size() - c.gone.size() + size_t(c.added));
        if (c.added + c.changed + c.removed == 0) {
            // nothing written: no row has a newer stamp, and the export is the same text
            EXPECT_EQ(after.lastStamp, before.lastStamp);
            EXPECT_EQ(exportedText(), exportedBefore);
        }
    }
}

// Each refused combination names the reason and changes neither calendar; a feed the reader
// refuses changes nothing either.
TEST_F(RefreshTest, RefusedFilesChangeNothing) {
    ASSERT_TRUE(import(write("feed.ics", kFeed), true));
    ASSERT_TRUE(import(write("mine.ics", kFeed), false, nullptr, nullptr, "Mine"));
    const std::string feedBefore = exportedText("Feed"), mineBefore = exportedText("Mine");
    // Differs from what both calendars hold, so a refused import that wrote something after all
    // would show in one of the exports.
    const std::string next = write("next.ics", replaced(kFeed, "SUMMARY:Review", "SUMMARY:Review moved"));
    struct Case {
        const char* name;
        std::string path;
        bool subscribed;
        std::string into, message;
    };
    // The last file's event has no DTSTART, so nothing in it can be stored. Its message is left
    // empty, which means that the refusal is checked and its wording is not.
    const Case cases[] = {
        {"a feed into one's own calendar", next, true, "Mine",
         next + ": \"Mine\" is not a subscribed calendar: import without --subscribed, or choose another name"},
        {"a file into a subscription without --subscribed", next, false, "Feed",
         next + ": \"Feed\" is a subscribed calendar: its items come only from its feed; import the feed with "
                "--subscribed to refresh it, or choose another name"},
        {"a feed the reader refuses (no calendar in it)",
         write("broken.ics", "BEGIN:VEVENT\r\nUID:review@feed\r\nSUMMARY:Review moved\r\nEND:VEVENT\r\n"), true, "Feed",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSError error;
        EXPECT_FALSE(import(c.path, c.subscribed, nullptr, &error, c.into));
        if (!c.message.empty()) {
            EXPECT_EQ(error.localizedDescription, c.message);
        }
        // A refusal must not leave changes waiting in the store either: the next commit, of
        // something else, would write them.
        EXPECT_FALSE(store->hasPendingChanges());
        EXPECT_EQ(exportedText("Feed"), feedBefore);
        EXPECT_EQ(exportedText("Mine"), mineBefore);
    }
}

// A feed that no longer holds to-dos empties its subscribed list; a feed's to-dos for a
// subscription of events alone come into a new subscribed list of the name, as on the first
// import.
TEST_F(RefreshTest, TheListOfTheSubscriptionFollowsTheFeedToo) {
    const std::string eventsOnly = replaced(kFeed, "BEGIN:VTODO\r\nUID:pay@feed\r\nDUE;VALUE=DATE:20260408\r\nSUMMARY:Pay the rent\r\nEND:VTODO\r\n", "");
    ASSERT_TRUE(import(write("feed.ics", kFeed), true));
    EKICalendarImportResult result;
    ASSERT_TRUE(import(write("events.ics", eventsOnly), true, &result));
    EXPECT_EQ(result.removed, 1);
    EXPECT_EQ(rows().identifiers.count("pay@feed"), 0u);

    // The first device already has a list named "Feed" from the full import, so the second half
    // needs a device where the subscription began with events alone.
    useNewDevice("events-first");
    ASSERT_TRUE(import(write("events.ics", eventsOnly), true));
    ASSERT_TRUE(import(write("feed.ics", kFeed), true, &result));
    EXPECT_EQ(result.added, 1);
    bool subscribedList = false;
    for (const auto& list : store->calendarsForEntityType(EKEntityTypeReminder))
        if (list->title == "Feed") subscribedList = list->isSubscribed();
    EXPECT_TRUE(subscribedList);
}

// A refresh killed at any moment leaves the calendar as it was or as the feed now holds it,
// never a mix of the two: the whole refresh is one commit.
TEST_F(RefreshTest, ARefreshKilledAnywhereLeavesTheOldOrTheNewCalendar) {
    constexpr int kCount = 2000;
    // Both versions have the same UIDs and times and differ in the title's first word, so a
    // refresh either way changes all 2000 events. The days run from 1 to 28: for i = 8 the day is
    // 9 and gets a leading zero, for i = 9 it is 10 and gets none.
    const auto version = [&](const std::string& tag) {
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Feeds//EN\r\n";
        for (int i = 0; i < kCount; ++i)
            text += "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) + "@feed\r\nDTSTART:202604" +
                    std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28) + "T080000Z\r\nDURATION:PT1H\r\n"
                    "SUMMARY:" + tag + " " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
        return text + "END:VCALENDAR\r\n";
    };
    const std::string paths[2] = {write("old.ics", version("Old")), write("new.ics", version("New"))};
    ASSERT_TRUE(import(paths[0], true));
    // The first import is left out of the timing because it makes the calendar and refreshes
    // nothing. The two timed ones go to the new version and back, which leaves the calendar at
    // paths[0], as `current` says when the rounds begin.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(import(paths[1], true));
    ASSERT_TRUE(import(paths[0], true));
    const long refreshTime = long(std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now() - started).count() / 2);
    // From before the child's refresh starts to after it would have ended.
    std::mt19937 rng(41);
    std::uniform_int_distribution<long> delay(0, 2 * refreshTime);
    int completed = 0, cutOff = 0;
    int current = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const int target = 1 - current; // towards the other version
        // The store is closed before the fork: an open SQLite connection must not be carried into
        // a child process. Parent and child each open their own.
        store.reset();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            EKICalendarImportOptions o;
            o.calendarName = "Feed";
            o.subscribed = true;
            // _exit ends the child without the test framework's clean-up, which belongs to the
            // parent. The parent does not look at the exit code; it judges by what the calendar
            // holds.
            _exit(EKICalendarImportFile(EKEventStore::make(), paths[target], o, nullptr) ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        // A child that has already finished stays a zombie until waitpid, so its process number
        // cannot belong to another process yet and the signal does nothing. Waiting also makes
        // sure that the child is gone before the store is opened again.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        store = EKEventStore::make();
        const std::string text = exportedText();
        size_t olds = 0, news = 0;
        // Steps over the eight characters of "SUMMARY:" and looks at the three after them. The sum
        // is compared with 2000 first, so that a calendar with events missing cannot pass as
        // unmixed.
        for (size_t at = 0; (at = text.find("SUMMARY:", at)) != std::string::npos; at += 8)
                (text.compare(at + 8, 3, "Old") == 0 ? olds : news)++;
        ASSERT_EQ(olds + news, size_t(kCount));
        ASSERT_TRUE(olds == 0 || news == 0) << olds << " old and " << news << " new";
        const int now = olds == 0 ? 1 : 0;
        (now == target ? completed : cutOff)++;
        current = now;
    }
    // Goes into the test's report without an expectation, since how many refreshes are cut off
    // depends on the speed of the machine.
    RecordProperty("completed", completed);
    RecordProperty("cut_off", cutOff);
}

} // namespace
