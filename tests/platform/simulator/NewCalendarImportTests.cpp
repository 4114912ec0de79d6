// `quillbook import` into a new calendar, in processes of their own: killed at any moment it
// leaves no calendar without its events, and two imports making one title make one calendar.
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <random>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "simulator/ImportExport.h"
#include "support/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

// An iCalendar text of `events` one-hour events in March 2026, UIDs tagged with `tag`.
std::string eventsText(const std::string& tag, int events) {
    std::string t = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < events; ++i) {
        char day[16];
        std::snprintf(day, sizeof day, "202603%02d", 1 + i % 28);
        t += "BEGIN:VEVENT\r\nUID:" + tag + std::to_string(i) + "\r\nDTSTART:" + day + "T090000Z\r\nDTEND:" + day +
             "T100000Z\r\nSUMMARY:Event " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
    }
    return t + "END:VCALENDAR\r\n";
}

// Starts the program with `args` (its output thrown away); the child's id.
pid_t start(const std::vector<std::string>& args) {
    const std::string program = std::string(QB_BINARY_DIR) + "/quillbook";
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

int waitFor(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// What the store file holds of event calendars titled `title`: the item count of each, in row
// order, then the number of subscribed sources; and whether its quick check passed.
struct Held {
    std::vector<long> items;
    long subscribedSources = -1;
    bool sound = false;
};

Held heldIn(const std::string& store, const std::string& title) {
    Held h;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return h;
    }
    auto each = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, title.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW) row(s);
        }
        sqlite3_finalize(s);
    };
    each("PRAGMA quick_check", [&](sqlite3_stmt* s) { h.sound = std::string((const char*)sqlite3_column_text(s, 0)) == "ok"; });
    each("SELECT (SELECT COUNT(*) FROM items WHERE calendar_id = c.id) FROM calendars c WHERE title = ?1 AND "
         "entity = 0 ORDER BY id",
         [&](sqlite3_stmt* s) { h.items.push_back(sqlite3_column_int64(s, 0)); });
    each("SELECT COUNT(*) FROM sources WHERE type = 4 AND ?1 IS NOT NULL",
         [&](sqlite3_stmt* s) { h.subscribedSources = sqlite3_column_int64(s, 0); });
    sqlite3_close(db);
    return h;
}

class NewCalendarImport : public ::testing::Test {
protected:
    void SetUp() override {
        if (access((std::string(QB_BINARY_DIR) + "/quillbook").c_str(), X_OK) != 0)
            GTEST_SKIP() << "the program is not built";
        // A device whose store exists and holds a calendar of its own.
        Device::useFolder(base.file("device"));
        std::string report;
        ASSERT_TRUE(importCalendarIntoDevice(base.write("home.ics", eventsText("home", 20)), "Home", false, &report))
            << report;
        Device::useTemporaryFolder(); // every store object of the device is gone: all is in the file
    }
    // A copy of the device for one round.
    std::string deviceCopy(const std::string& name) {
        const std::string copy = base.file(name);
        fs::copy(base.file("device"), copy, fs::copy_options::recursive);
        return copy;
    }
    TemporaryFolder base;
};

TEST_F(NewCalendarImport, KilledAnywhereItLeavesNoCalendarWithoutItsEvents) {
    constexpr long kEvents = 20000;
    const std::string ics = base.write("big.ics", eventsText("big", kEvents));
    // How long a whole import takes here; the kills fall from its start to a little past its end.
    const std::string timed = deviceCopy("timed");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(waitFor(start({"import", ics, "--calendar", "Big", "--device", timed})), 0);
    const long whole = long(std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - started).count());
    ASSERT_EQ(heldIn(timed + "/Platform/Calendar.sqlite", "Big").items, std::vector<long>{kEvents});

    std::mt19937 rng(37);
    std::uniform_int_distribution<long> delay(0, whole + whole / 5);
    int killed = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const std::string device = deviceCopy("round" + std::to_string(round));
        const pid_t child = start({"import", ics, "--calendar", "Big", "--device", device});
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(child, SIGKILL);
        const int status = waitFor(child);
        if (WIFSIGNALED(status)) ++killed;
        const Held held = heldIn(device + "/Platform/Calendar.sqlite", "Big");
        EXPECT_TRUE(held.sound);
        // No calendar, or the calendar with every event.
        EXPECT_TRUE(held.items.empty() || held.items == std::vector<long>{kEvents}) << ::testing::PrintToString(held.items);
        fs::remove_all(device);
    }
    EXPECT_GT(killed, 0) << "no import was cut off";
}

TEST_F(NewCalendarImport, TwoImportsIntoOneNewTitleMakeOneCalendar) {
    constexpr long kEvents = 2000;
    const std::string a = base.write("a.ics", eventsText("a", kEvents)), b = base.write("b.ics", eventsText("b", kEvents));
    for (const bool subscribed : {false, true}) {
        SCOPED_TRACE(subscribed ? "--subscribed" : "own calendar");
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(round);
            const std::string device = deviceCopy("round" + std::to_string(round) + (subscribed ? "s" : ""));
            std::vector<pid_t> children;
            for (const std::string& file : {a, b}) {
                std::vector<std::string> args{"import", file, "--calendar", "Same", "--device", device};
                if (subscribed) args.push_back("--subscribed");
                children.push_back(start(args));
            }
            for (pid_t child : children) {
                const int status = waitFor(child);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            }
            const Held held = heldIn(device + "/Platform/Calendar.sqlite", "Same");
            ASSERT_EQ(held.items.size(), 1u) << "calendars titled Same";
            if (subscribed) {
                // The second import refreshed the first's calendar to its own feed.
                EXPECT_EQ(held.items[0], kEvents);
                EXPECT_EQ(held.subscribedSources, 1);
            } else {
                EXPECT_EQ(held.items[0], 2 * kEvents);
            }
            fs::remove_all(device);
        }
    }
}

} // namespace
