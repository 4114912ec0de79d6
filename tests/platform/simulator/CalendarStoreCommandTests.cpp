// The calendar store as the command line and a script meet it when its file is damaged or
// cannot be opened, and the files `export DIR` writes for calendars of awkward titles.
#include <gtest/gtest.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "simulator/ImportExport.h"
#include "support/SimulatorRun.h"
#include "support/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

// The program in a process of its own, as a person's next command.
SimulatorRun program(const std::string& args, const std::string& errFile) {
    // The arguments are joined into one command line as they stand, so a caller whose path holds
    // spaces must put the quotes in itself.
    return runShell(std::string(QB_BINARY_DIR) + "/quillbook " + args, errFile);
}

// An iCalendar text of `events` one-hour events in 2026, each with a long description (so the
// store spans many pages), and one to-do.
std::string calendarText(const std::string& name, int events) {
    std::string t = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:" + name + "\r\n";
    for (int i = 0; i < events; ++i) {
        char day[16];
        // The day runs from 01 to 28 and starts again: i = 0 and i = 28 both give 20260301. The
        // events of a long calendar therefore share days and differ by UID.
        std::snprintf(day, sizeof day, "202603%02d", 1 + i % 28);
        t += "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) + "-" + name + "\r\nDTSTART:" + day + "T090000Z\r\nDTEND:" +
             day + "T100000Z\r\nSUMMARY:Event " + std::to_string(i) + "\r\nDESCRIPTION:" + std::string(60, 'd') +
             "\r\nEND:VEVENT\r\n";
    }
    // The to-do adds one item to the count: 400 events make 401 rows in the store.
    return t + "BEGIN:VTODO\r\nUID:t-" + name + "\r\nSUMMARY:Pack\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

void importInto(const std::string& device, const std::string& file, const std::string& calendar = "") {
    Device::useFolder(device);
    std::string report;
    // A failed expectation doesn't leave the function, so the switch away from the device below
    // happens either way.
    EXPECT_TRUE(importCalendarIntoDevice(file, calendar, false, &report)) << report;
    Device::useTemporaryFolder(); // every store object of the device is gone: all is in the file
}

// Gives the number of the page where the items table begins, or 0 when the store can't be opened
// or has no such table. The read-only open keeps the lookup from changing the file under test.
long rootPageOfItems(const std::string& path) {
    sqlite3* db = nullptr;
    long page = 0;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'items'", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        page = sqlite3_column_int(s, 0);
    // Both calls accept null, so one cleanup serves whichever step failed. The statement has to go
    // first, since SQLite refuses to close a connection that still has one.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return page;
}

// The first column of a query's first row, "" when there is none.
std::string queried(const std::string& path, const char* sql) {
    // A store that can't be opened, a query that fails and a NULL value give "" as well. The text
    // is copied into out before the statement is finalized, because SQLite's pointer dies with it.
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        if (auto t = (const char*)sqlite3_column_text(s, 0)) out = t;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// A missing log and an empty one both count as 0, as neither holds a commit. The error code form
// keeps a missing file from throwing.
long logSize(const std::string& store) {
    std::error_code ec;
    const auto size = fs::file_size(store + "-wal", ec);
    return ec ? 0 : (long)size;
}

// Gives each test its own device, whose store already holds the Home calendar of 400 events and
// one to-do. The tests then spoil or extend that store and run the program on it as a separate
// process.
class CalendarStoreCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (access((std::string(QB_BINARY_DIR) + "/quillbook").c_str(), X_OK) != 0)
            GTEST_SKIP() << "the program is not built";
        ics = base.write("home.ics", calendarText("Home", 400));
        importInto(device, ics);
    }
    // Members are initialized in the order they are declared: device needs base, and store needs
    // device.
    TemporaryFolder base;
    const std::string device = base.file("device");
    const std::string store = device + "/Platform/Calendar.sqlite";
    std::string ics;
};

TEST_F(CalendarStoreCommand, NoCommandWorksOnADamagedOrUnopenableStoreAndTheFileStaysAsItIs) {
    struct Case {
        const char* name;
        // Runs on a freshly restored store, so no case inherits the damage of the one before.
        std::function<void()> spoil;
        std::string said; // in every command's error
    };
    // The system's reason, where it gave one.
    auto reason = [](const Case& c) { return std::string(c.name) == "a folder" ? "(Is a directory)" : ""; };
    const std::string damaged = store + " is damaged and was left untouched";
    const std::vector<Case> cases = {
        {"pages damaged",
         [&] {
             // Opening for both reading and writing keeps the rest of the file and its length.
             // SQLite numbers pages from 1, so page 5 would start at 4 * 4096 = 16384; the 64
             // bytes written there cover the header of the table's root page.
             std::fstream f(store, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp((rootPageOfItems(store) - 1) * 4096);
             for (int i = 0; i < 64; ++i) f.put((char)(0x5A ^ i));
         },
         damaged},
        {"truncated", [&] { fs::resize_file(store, fs::file_size(store) / 2); }, damaged},
        {"a text file", [&] { std::ofstream(store, std::ios::trunc) << "not a store\n"; }, damaged},
        {"a folder",
         [&] {
             fs::remove(store);
             fs::create_directory(store);
         },
         // read-only (export) and writable (import) opens word it differently
         "cannot be opened: "},
    };
    // Read once before anything is spoiled; every case is restored from these bytes.
    const std::string pristine = fileContents(store);
    for (const Case& c : cases) {
        std::ofstream(store, std::ios::binary | std::ios::trunc) << pristine;
        // A log left from an earlier command would be read together with the restored file, so it
        // goes too. Removing a file that isn't there is no error.
        fs::remove(store + "-wal");
        fs::remove(store + "-shm");
        c.spoil();
        const std::string before = fs::is_directory(store) ? "<folder>" : fileContents(store);
        const std::string out = base.file(std::string("out-") + c.name);

        // The output path is quoted because case names such as "pages damaged" hold spaces. Each
        // case has its own folder, so files from an earlier one can't affect the checks.
        SimulatorRun all = program("export '" + out + "' --device " + device, base.file("err"));
        EXPECT_EQ(all.status, 1) << c.name << all.out;
        EXPECT_NE(all.err.find("cannot export the calendars: "), std::string::npos) << c.name << all.err;
        EXPECT_NE(all.err.find(c.said), std::string::npos) << c.name << all.err;
        // Where the case has no reason the search is for "", which is found at position 0, so the
        // line only tests the folder case.
        EXPECT_NE(all.err.find(reason(c)), std::string::npos) << c.name << all.err;
        EXPECT_TRUE(fs::exists(out + "/contacts.vcf")) << c.name << ": the contacts are written all the same";
        EXPECT_FALSE(fs::exists(out + "/Home.ics")) << c.name;
        EXPECT_FALSE(fs::exists(out + "/Calendar.ics")) << c.name;

        SimulatorRun one = program("export --calendar Home '" + out + "/one.ics' --device " + device, base.file("err"));
        EXPECT_EQ(one.status, 1) << c.name;
        EXPECT_NE(one.err.find(c.said), std::string::npos) << c.name << one.err;
        EXPECT_NE(one.err.find(reason(c)), std::string::npos) << c.name << one.err;
        EXPECT_FALSE(fs::exists(out + "/one.ics")) << c.name;

        SimulatorRun in = program("import " + ics + " --calendar Other --device " + device, base.file("err"));
        EXPECT_EQ(in.status, 1) << c.name << in.out;
        EXPECT_NE(in.err.find("cannot import " + ics + ": "), std::string::npos) << c.name << in.err;
        EXPECT_NE(in.err.find(c.said), std::string::npos) << c.name << in.err;
        EXPECT_NE(in.err.find(reason(c)), std::string::npos) << c.name << in.err;

        // Compared after two exports and an import, so a change by any of the three shows up here.
        EXPECT_EQ(fs::is_directory(store) ? "<folder>" : fileContents(store), before) << c.name;
        // A folder left here would keep the next round from opening the path as a file to restore
        // it.
        if (fs::is_directory(store)) fs::remove(store);
    }
}

TEST_F(CalendarStoreCommand, TheApplicationShowsTheAlertAndEmptyTabsOverADamagedStore) {
    std::ofstream(store, std::ios::trunc) << "not a store\n";
    // The script expects the store's path as well as the title, so the alert has to name the
    // damaged file. The dump comes after the alert is answered.
    const std::string script =
        base.write("s.txt", "grant calendars\ngrant reminders\nalert \"OK\"\ntab \"Events\"\nwait\n"
                            "expect \"Calendar Damaged\"\nexpect \"" + store + "\"\nalert \"OK\"\ndump\nquit\n");
    SimulatorRun run = program("script " + script + " --device " + device, base.file("err"));
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("(no rows)"), std::string::npos) << run.out;
    // An exact match shows that the application didn't replace the file with a new, empty store.
    EXPECT_EQ(fileContents(store), "not a store\n");
}

TEST_F(CalendarStoreCommand, ExportWritesEveryCalendarUnderAShortNameAndTellsWhichFailed) {
    const std::string japanese = [] {
        std::string t;
        for (int i = 0; i < 90; ++i) t += "\xE4\xBC\x9A"; // 会, three bytes each
        return t;
    }();
    // Two titles share these 250 bytes and differ only after them, beyond where a file name is
    // cut, so both shorten to the same name.
    const std::string alike = std::string(250, 'a');
    struct Titled {
        std::string title;
        int events;
    };
    // Every event count is different and so identifies its calendar in the export, whatever its
    // file is called.
    const std::vector<Titled> calendars = {
        {japanese, 2},      {alike + std::string(50, 'x'), 3}, {alike + std::string(50, 'y'), 4},
        {std::string(100000, 'L'), 1}, {"Team A/B", 5},            {"..", 6},
        {"Blocked", 7},
    };
    // The title is passed to the import while each file's own name stays "x", so the events of
    // these calendars also share UIDs such as e0-x.
    for (const auto& c : calendars) importInto(device, base.write("c.ics", calendarText("x", c.events)), c.title);
    const std::string out = base.file("out");
    fs::create_directories(out + "/Blocked.ics"); // a folder where one file goes

    SimulatorRun run = program("export " + out + " --device " + device, base.file("err"));
    EXPECT_EQ(run.status, 1) << run.err;
    // The title of 100000 letters would break this limit if it were printed whole even once.
    EXPECT_LT(run.out.size() + run.err.size(), 8000u) << "titles are quoted short";
    EXPECT_NE(run.err.find("not exported to " + out + ": Blocked.ics"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(out + "/contacts.vcf"));

    // Each calendar's events once, under a name of at most 200 bytes; the Home calendar too.
    std::map<size_t, int> filesByEvents;
    // The length limit is checked for every entry, contacts.vcf and the Blocked.ics folder
    // included; only regular .ics files are counted.
    for (const auto& e : fs::directory_iterator(out)) {
        const std::string name = e.path().filename();
        EXPECT_LE(name.size(), 200u) << name;
        if (!e.is_regular_file() || e.path().extension() != ".ics") continue;
        ++filesByEvents[occurrences(fileContents(e.path()), "BEGIN:VEVENT")];
    }
    // A calendar that is missing reads as 0 and one written twice as 2, so both fail. The 7 of
    // Blocked is left out because its file can't be written.
    for (int events : {2, 3, 4, 1, 5, 6, 400}) EXPECT_EQ(filesByEvents[events], 1) << events << " events";
    EXPECT_TRUE(fs::exists(out + "/Team A_B.ics"));
    // With 4 bytes for ".ics", 196 of the 200 remain. That would be 65 characters of three bytes
    // and one stray byte, so the cut falls back to 195.
    EXPECT_TRUE(fs::exists(out + "/" + japanese.substr(0, 195) + ".ics")) << "cut on a character's first byte";
    EXPECT_TRUE(fs::exists(out + "/" + alike.substr(0, 196) + ".ics"));
    // The number takes two more bytes from the title: 194 + 2 + 4 = 200.
    EXPECT_TRUE(fs::exists(out + "/" + alike.substr(0, 194) + " 2.ics")) << "the name taken already is numbered";
}

TEST_F(CalendarStoreCommand, AnImportEndsWithEverythingInTheStoreFileAndNoLogBesideIt) {
    // Every later process would read a log left behind; the second import opens a file that
    // exists, which the first into a new device does not.
    const std::string fresh = base.file("fresh");
    const std::string work = base.write("work.ics", calendarText("Work", 400));
    struct Case {
        std::string device, calendar;
        const char* items; // in the store afterwards
    };
    // The order matters: First creates the store with 401 items and Second adds the same 401
    // again, so equal UIDs in different calendars are kept apart. The last device starts with the
    // 401 of Home.
    const std::vector<Case> cases = {
        {fresh, "First", "401"},
        {fresh, "Second", "802"},
        {device, "Other", "802"},
    };
    for (const Case& c : cases) {
        SimulatorRun in = program("import " + work + " --calendar " + c.calendar + " --device " + c.device, base.file("err"));
        ASSERT_EQ(in.status, 0) << c.calendar << in.err;
        const std::string file = c.device + "/Platform/Calendar.sqlite";
        // Measured before the queries below open the store themselves.
        EXPECT_EQ(logSize(file), 0) << c.device << " " << c.calendar;
        EXPECT_EQ(queried(file, "PRAGMA integrity_check"), "ok") << c.calendar;
        EXPECT_EQ(queried(file, "SELECT COUNT(*) FROM items"), c.items) << c.calendar;
    }
}

TEST_F(CalendarStoreCommand, ADamagedStoreAndItsLogAreLeftAsTheyAreByAnImport) {
    // A log holding a commit, which no one may copy into the damaged file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Closing the last connection normally copies the log into the store and deletes it; this
    // setting leaves the commit in the log.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE meta SET value = value + 1 WHERE key = 'stamp'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Without a log that holds something, the comparison at the end would prove nothing.
    ASSERT_GT(logSize(store), 0);
    {
        // The block closes the stream, so the damage has reached the file before its bytes are
        // read for comparison.
        std::fstream f(store, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp((rootPageOfItems(store) - 1) * 4096);
        for (int i = 0; i < 64; ++i) f.put((char)(0x5A ^ i));
    }
    const std::string file = fileContents(store), log = fileContents(store + "-wal");

    SimulatorRun in = program("import " + ics + " --calendar Other --device " + device, base.file("err"));
    EXPECT_EQ(in.status, 1) << in.out;
    EXPECT_NE(in.err.find(store + " is damaged and was left untouched"), std::string::npos) << in.err;
    EXPECT_EQ(fileContents(store), file);
    // Copying the log into the store would change the store's bytes, and clearing or deleting it
    // would change these, so both files are compared.
    EXPECT_EQ(fileContents(store + "-wal"), log);
}

} // namespace
