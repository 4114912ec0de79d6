// `quillbook import F --calendar T --subscribed` as a person types it: the first import
// subscribes, the next refreshes and says what changed, and the refused mixes exit with 1, say
// why and leave both calendars as they were.
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <sstream>
#include "foundation/Device.h"
#include "simulator/ImportExport.h"
#include "support/TemporaryFolder.h"

namespace {

// What one captured run gave back: its exit status and the two output streams, kept apart so a
// test can check each on its own.
struct Command {
    int status;
    std::string out, err;
};

// Both captures open before f runs. The braced return evaluates left to right, so the streams are
// collected in the order of the fields. Calls cannot be nested, as gtest allows one capture per
// stream at a time.
Command capture(const std::function<int()>& f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = f();
    return {status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

// The extra text lands between the two fixed events and the closing line, so it must be empty or
// whole components ending in CRLF.
std::string feed(const std::string& extra) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Feeds//EN\r\n"
           "BEGIN:VEVENT\r\nUID:a@feed\r\nDTSTART:20260402T080000Z\r\nDTEND:20260402T090000Z\r\nSUMMARY:Standup\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:b@feed\r\nDTSTART:20260403T080000Z\r\nDTEND:20260403T090000Z\r\nSUMMARY:Review\r\nEND:VEVENT\r\n" +
           extra + "END:VCALENDAR\r\n";
}

// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string,
// so two missing files would compare equal; the export statuses are asserted first.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SubscriptionImport, RefreshSaysWhatChangedAndRefusedMixesChangeNothing) {
    Device::useTemporaryFolder();
    TemporaryFolder folder;
    const std::string first = folder.write("feed.ics", feed(""));
    const std::string next = folder.write(
        "feed-next.ics",
        feed("BEGIN:VEVENT\r\nUID:c@feed\r\nDTSTART:20260404T080000Z\r\nDTEND:20260404T090000Z\r\nSUMMARY:Lunch\r\nEND:VEVENT\r\n"
             // the same UID again, nothing telling the two apart: the later is the newest and
             // keeps the UID (the stored one changes), the first is told and comes in as a copy
             "BEGIN:VEVENT\r\nUID:a@feed\r\nDTSTART:20260405T080000Z\r\nDTEND:20260405T090000Z\r\nSUMMARY:Standup again\r\nEND:VEVENT\r\n"));
    // The same two events as the first feed, but imported below without the flag, which makes this
    // the ordinary calendar.
    const std::string mine = folder.write("mine.ics", feed(""));
    Command a = capture([&] { return simulatorImport({first, "--calendar", "Feed", "--subscribed"}); });
    ASSERT_EQ(a.status, 0) << a.err;
    Command b = capture([&] { return simulatorImport({mine, "--calendar", "Mine"}); });
    ASSERT_EQ(b.status, 0) << b.err;

    Command refresh = capture([&] { return simulatorImport({next, "--calendar", "Feed", "--subscribed"}); });
    ASSERT_EQ(refresh.status, 0) << refresh.err;
    // The file holds a@feed twice, b@feed and c@feed. The later a@feed changes the stored item,
    // b@feed matches it, and c@feed plus the copy of the earlier a@feed make the 2 new.
    EXPECT_NE(refresh.out.find("Refreshed the subscribed calendar \"Feed\" from " + next + ": 2 new, 1 changed, 0 removed, 1 unchanged"),
              std::string::npos)
        << refresh.out;
    EXPECT_NE(refresh.out.find("1 item is an older version of one the file holds again (same UID) and came in as a copy"),
              std::string::npos)
        << refresh.out;

    // Exported after the refresh, so the comparison at the end covers the refused imports alone.
    ASSERT_EQ(capture([&] { return simulatorExport({"--calendar", "Feed", folder.file("feed-before.ics")}); }).status, 0);
    ASSERT_EQ(capture([&] { return simulatorExport({"--calendar", "Mine", folder.file("mine-before.ics")}); }).status, 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // One mix per direction: the flag on an ordinary calendar, then no flag on a subscribed one.
    const Case cases[] = {
        {{next, "--calendar", "Mine", "--subscribed"},
         "quillbook: cannot import " + next + ": \"Mine\" is not a subscribed calendar: import without --subscribed, or choose another name\n"},
        {{next, "--calendar", "Feed"},
         "quillbook: cannot import " + next + ": \"Feed\" is a subscribed calendar: its items come only from its feed; import the feed with "
                                              "--subscribed to refresh it, or choose another name\n"},
    };
    for (const Case& c : cases) {
        // Index 2 is the calendar name, so a failure is labelled "Mine" or "Feed".
        SCOPED_TRACE(c.args[2]);
        Command refused = capture([&] { return simulatorImport(c.args); });
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, c.message);
        EXPECT_EQ(refused.out, "");
    }
    ASSERT_EQ(capture([&] { return simulatorExport({"--calendar", "Feed", folder.file("feed-after.ics")}); }).status, 0);
    ASSERT_EQ(capture([&] { return simulatorExport({"--calendar", "Mine", folder.file("mine-after.ics")}); }).status, 0);
    // Comparing whole files relies on an unchanged calendar exporting to identical bytes each
    // time.
    EXPECT_EQ(readFile(folder.file("feed-after.ics")), readFile(folder.file("feed-before.ics")));
    EXPECT_EQ(readFile(folder.file("mine-after.ics")), readFile(folder.file("mine-before.ics")));
}

} // namespace
