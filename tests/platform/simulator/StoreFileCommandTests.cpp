// Each store file of the demo device in the states a person's device can leave it in (another
// version's schema, empty, a link to a device, another program's database, read-only, missing, a
// first start killed), as the application's start, `export DIR`, the export of one calendar or
// of the contacts, and an import meet it: the status, what is said, and the file's bytes.
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "addressbook/ABStoreFile.h"
#include "support/SimulatorRun.h"
#include "support/SpoiledStores.h"
#include "support/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

// The tests run the built program as a process of its own, so they can check its exit status and
// error output and can kill it midway.
const std::string kProgram = std::string(QB_BINARY_DIR) + "/quillbook";

// The summary "Dentist", like the name "Ola Quist" in the card below, is what the missing-store
// test looks for in the export after importing.
const char* const kOneEvent = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:one-1\r\nDTSTART:20260501T090000Z\r\n"
                              "DTEND:20260501T100000Z\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
const char* const kOneCard = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Quist;Ola;;;\r\nFN:Ola Quist\r\nEND:VCARD\r\n";

// The store a case spoils, with the words its messages use.
struct Store {
    // Copies of a Store keep this same pointer, so the tests tell the two stores apart with
    // `s.file == kCalendar.file`, which compares addresses and not text. A Store built with its
    // own literal could fail that comparison.
    const char* file;         // in Platform/
    const char* alertPrefix;  // "Calendar", "Address Book"
    const char* exportOption; // the export of this store alone
    const char* exported;     // the file of `export DIR` that holds it
    const char* importFile;   // a file an import writes into it
};
const Store kCalendar{"Calendar.sqlite", "Calendar", "--calendar Home", "Home.ics", "one.ics"};
const Store kContacts{"AddressBook.sqlite", "Address Book", "--contacts", "contacts.vcf", "one.vcf"};

class StoreFileCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaves `pristine` null when there is no program to run; SetUp then skips the tests
        // instead of failing them.
        if (access(kProgram.c_str(), X_OK) != 0) return;
        pristine = new TemporaryFolder();
        // The demo device, made once: contacts with photos, groups, and the demo calendars.
        const std::string quit = pristine->write("quit.txt", "quit\n");
        SimulatorRun made = runShell(kProgram + " script " + quit + " --device " + pristine->file("device") +
                                         " --demo --now 2026-12-18",
                                     pristine->file("err"));
        ASSERT_EQ(made.status, 0) << made.err;
        // This export of the untouched device is the reference: freshDevice() copies it as the
        // earlier export, and the read-only test compares new exports with it.
        SimulatorRun all = runShell(kProgram + " export " + pristine->file("export") + " --device " +
                                        pristine->file("device"),
                                    pristine->file("err"));
        ASSERT_EQ(all.status, 0) << all.err;
    }
    static void TearDownTestSuite() {
        delete pristine;
        pristine = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies may use `pristine`
        // without checking it.
        if (!pristine) GTEST_SKIP() << "the program is not built";
        base.write("one.ics", kOneEvent);
        base.write("one.vcf", kOneCard);
        base.write("start.txt", "");
    }

    SimulatorRun program(const std::string& args) { return runShell(kProgram + " " + args, base.file("err")); }

    // A copy of the demo device, and an earlier export of it in `out`.
    void freshDevice() {
        // Both folders go first, so nothing a previous case did to the store or the export carries
        // over. remove_all accepts a path that does not exist, as on the first call.
        fs::remove_all(device);
        fs::remove_all(out);
        fs::copy(pristine->file("device"), device, fs::copy_options::recursive);
        fs::copy(pristine->file("export"), out, fs::copy_options::recursive);
    }
    std::string storePath(const Store& s) const { return device + "/Platform/" + s.file; }

    static TemporaryFolder* pristine;
    TemporaryFolder base;
    // These are initialized from `base` and must stay declared after it, since members are built
    // in the order of their declaration.
    const std::string device = base.file("device"), out = base.file("out");
};
TemporaryFolder* StoreFileCommand::pristine = nullptr;

struct Spoiled {
    std::string name;
    std::function<void(const std::string&)> spoil;
    std::string said;  // in every command's error
    // Begins with a space because it is joined to the store's alertPrefix: "Calendar" and "
    // Damaged" make "Calendar Damaged".
    std::string alert; // the alert's title at the start, after the store's word
};

// Builds the cases for one store: schema changes to tables and columns of that store, then three
// ways of replacing the file that are the same for both stores.
std::vector<Spoiled> spoilings(const Store& s) {
    const std::string damaged = "is damaged and was left untouched";
    std::vector<Spoiled> out;
    const bool calendar = std::string(s.file) == kCalendar.file;
    const auto changes = calendar ? SpoiledStore::schemaChanges({"items.notes"}, {"items", "calendars"})
                                  : SpoiledStore::schemaChanges({"people.nickname"}, {"images", "multi_values"});
    for (const auto& c : changes) {
        // Gets the expected error from the case's name. After "table " the word up to the next
        // space is the table, so "table images" gives "no such table: images". Otherwise the first
        // seven characters are skipped and the next word is the column. A renamed case changes the
        // text expected here.
        const std::string what = c.name.rfind("table ", 0) == 0
                                     ? "no such table: " + c.name.substr(6, c.name.find(' ', 6) - 6)
                                     : "no such column: " + c.name.substr(7, c.name.find(' ', 7) - 7);
        out.push_back({c.name, c.spoil, "cannot be read: " + what, " Cannot Be Read"});
    }
    out.push_back({"0 bytes", SpoiledStore::empty, damaged, " Damaged"});
    out.push_back({"a link to /dev/zero", SpoiledStore::linkToDevZero, damaged, " Damaged"});
    out.push_back({"another program's database", SpoiledStore::foreign, ABStoreFile::kNotAStoreText,
                   " Cannot Be Opened"});
    return out;
}

TEST_F(StoreFileCommand, AStoreThatCannotBeReadIsRefusedByEveryCommandAndLeftAsItIs) {
    for (const Store& s : {kCalendar, kContacts}) {
        for (const Spoiled& c : spoilings(s)) {
            const std::string label = std::string(s.file) + ", " + c.name;
            freshDevice();
            const std::string store = storePath(s);
            c.spoil(store);
            // Taken after spoiling, because the store has to stay in its spoiled state and must
            // not be repaired or replaced.
            const std::string before = SpoiledStore::entryAt(store);
            const std::string earlier = fileContents(out + "/" + s.exported);
            ASSERT_FALSE(earlier.empty()) << label;

            // The start: the platform's alert naming the file, once. Over the address book a
            // merge then finds nothing to merge.
            const std::string script = base.write(
                "start.txt", std::string("grant contacts\ngrant calendars\ngrant reminders\nalert \"OK\"\nwait\n") +
                                 (s.file == kCalendar.file ? "tab \"Events\"\nwait\n" : "") + "expect \"" +
                                 s.alertPrefix + c.alert + "\"\nexpect \"" + store + "\"\nalert \"OK\"\n" +
                                 (s.file == kContacts.file ? "tab \"Merge\"\ntap \"Find\"\nwait\ntap \"Merge\"\nwait\n" : "") +
                                 "quit\n");
            SimulatorRun start = program("script " + script + " --device " + device);
            EXPECT_EQ(start.status, 0) << label << "\n" << start.err << start.out;

            SimulatorRun all = program("export " + out + " --device " + device);
            EXPECT_EQ(all.status, 1) << label << all.out;
            EXPECT_NE(all.err.find(c.said), std::string::npos) << label << ": " << all.err;
            // A refused export must not cost the user the good file of an earlier one, so the old
            // contents have to be there unchanged.
            EXPECT_EQ(fileContents(out + "/" + s.exported), earlier) << label << ": the earlier export is kept";

            const std::string one = base.file("one-export");
            // The path is the same for each case. A file left there by an earlier one would be
            // taken for output of this export.
            fs::remove(one);
            SimulatorRun alone = program(std::string("export ") + s.exportOption + " " + one + " --device " + device);
            EXPECT_EQ(alone.status, 1) << label << alone.out;
            EXPECT_NE(alone.err.find(c.said), std::string::npos) << label << ": " << alone.err;
            EXPECT_FALSE(fs::exists(one)) << label;

            SimulatorRun in = program(std::string("import ") + base.file(s.importFile) + " --device " + device);
            EXPECT_EQ(in.status, 1) << label << in.out;
            EXPECT_NE(in.err.find(c.said), std::string::npos) << label << ": " << in.err;

            // Compared only after the start, both exports and the import, so a write by any of the
            // four shows up here.
            EXPECT_EQ(SpoiledStore::entryAt(store), before) << label << ": the file is left as it was";
        }
    }
}

TEST_F(StoreFileCommand, TheDemoScreensOverAStoreOfAnotherSchemaShowTheAlertAndNoEventsAndLeaveItAsItIs) {
    freshDevice();
    const std::string store = storePath(kCalendar);
    // An empty result means the statement ran without an error. Without this check an unchanged
    // store could pass for one of another schema.
    ASSERT_EQ(SpoiledStore::run(store, "ALTER TABLE items DROP COLUMN notes"), "");
    const std::string before = fileContents(store);
    const std::string script = base.write(
        "screens.txt", "grant calendars\ngrant reminders\nalert \"OK\"\nwait\ntab \"Delete Events\"\nwait\n"
                       "expect \"Calendar Cannot Be Read\"\nexpect \"no such column: items.notes\"\nalert \"OK\"\n"
                       "expect \"Total Events: 0\"\ntap \"Find\"\n"
                       "alert \"Find Duplicate Events\"\nwait\nexpect \"Duplicate Events: 0\"\n"
                       "tab \"Events\"\nwait\ndump\ntab \"ToDo\"\nwait\ndump\nquit\n");
    SimulatorRun run = program("script " + script + " --device " + device + " --now 2026-12-18");
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(occurrences(run.out, "(no rows)"), 2u) << "no events and no to-dos: " << run.out;
    EXPECT_EQ(occurrences(run.out, "Calendar Cannot Be Read"), 0u) << "told once, at the start: " << run.out;
    EXPECT_EQ(fileContents(store), before);
}

TEST_F(StoreFileCommand, AStoreFileNoOneMayWriteIsToldAtTheStartExportedWholeAndNeverWritten) {
    for (const Store& s : {kCalendar, kContacts}) {
        freshDevice();
        const std::string store = storePath(s);
        fs::permissions(store, fs::perms(0444));
        const std::string before = fileContents(store);

        const std::string script = base.write("start.txt", "alert \"OK\"\nquit\n");
        SimulatorRun start = program("script " + script + " --device " + device);
        EXPECT_EQ(start.status, 0) << s.file << start.err;
        EXPECT_NE(start.err.find("store " + store + " is read-only"), std::string::npos) << s.file << start.err;
        // One start may open the store more than once, but the warning has to be printed a single
        // time.
        EXPECT_EQ(occurrences(start.err, "is read-only"), 1u) << s.file << start.err;

        const std::string fresh = base.file("fresh-export");
        fs::remove_all(fresh);
        SimulatorRun all = program("export " + fresh + " --device " + device);
        EXPECT_EQ(all.status, 0) << s.file << all.err;
        // Both files are compared whichever store is read-only: the locked store must export in
        // full, and the other must not suffer from it.
        for (const char* f : {kCalendar.exported, kContacts.exported})
            EXPECT_EQ(fileContents(fresh + "/" + f), fileContents(pristine->file("export") + "/" + f))
                << s.file << ": " << f << " is complete";

        SimulatorRun in = program(std::string("import ") + base.file(s.importFile) + " --device " + device);
        EXPECT_EQ(in.status, 1) << s.file << in.out;
        // The two stores word the refusal differently, so the text looked for depends on the
        // store.
        EXPECT_NE(in.err.find(s.file == kCalendar.file ? "cannot be changed" : "readonly"), std::string::npos)
            << s.file << in.err;
        EXPECT_EQ(fileContents(store), before) << s.file;
        fs::permissions(store, fs::perms(0644));
    }
}

TEST_F(StoreFileCommand, AMissingStoreIsANewOneAndAFirstStartKilledLeavesNoEmptyStore) {
    for (const Store& s : {kCalendar, kContacts}) {
        freshDevice();
        const std::string store = storePath(s);
        fs::remove(store);
        // SQLite keeps its write-ahead log and shared memory in these two files. Left behind, they
        // would belong to a database that is gone. remove does not fail when one is absent.
        fs::remove(store + "-wal");
        fs::remove(store + "-shm");
        SimulatorRun in = program(std::string("import ") + base.file(s.importFile) + " --device " + device);
        EXPECT_EQ(in.status, 0) << s.file << in.err;
        const std::string fresh = base.file("fresh-export");
        fs::remove_all(fresh);
        SimulatorRun all = program("export " + fresh + " --device " + device);
        EXPECT_EQ(all.status, 0) << s.file << all.err;
        std::string written;
        // Joins the exported files before searching, so the test does not depend on which calendar
        // of the new store took the event.
        for (const auto& e : fs::directory_iterator(fresh)) written += fileContents(e.path());
        EXPECT_NE(written.find(s.file == kCalendar.file ? "SUMMARY:Dentist" : "FN:Ola Quist"), std::string::npos)
            << s.file << ": " << in.out;
    }

    // Killed at moments through its first start on a new device: each store is then missing or
    // whole, never an empty file, and the next run works.
    const std::string script =
        base.write("start.txt", "grant calendars\ngrant reminders\nalert \"OK\"\ntab \"Events\"\nwait\nquit\n");
    // Runs 21 starts, killed after 0, 5, 10 up to 100 ms, each on a device folder of its own so
    // that it is a true first start.
    for (int delay = 0; delay <= 100; delay += 5) {
        const std::string fresh = base.file("new-" + std::to_string(delay));
        // Forks directly because the kill needs the process id of the program itself, and the
        // program must still be running when the test goes on.
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(kProgram.c_str(), "quillbook", "script", script.c_str(), "--device", fresh.c_str(), (char*)nullptr);
            // Reached only if execl fails. _exit ends the child at once, without running the exit
            // handlers or flushing the output buffers copied from the test process.
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        // SIGKILL cannot be caught, so the program gets no chance to tidy up. If it has already
        // ended, its id stays valid until the waitpid below, which also makes sure that nothing is
        // still writing when the files are examined.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        for (const Store& s : {kCalendar, kContacts}) {
            const std::string store = fresh + "/Platform/" + s.file;
            std::error_code ec;
            // A store that is not there yet is a good outcome, as with a kill before the folder is
            // made. Only a file that exists must have contents.
            if (fs::exists(store, ec)) {
                EXPECT_GT(fs::file_size(store, ec), 0u) << s.file << " killed after " << delay << " ms";
            }
        }
        // Size alone does not show that a store is usable, so a second run has to open whatever
        // the kill left and export it.
        SimulatorRun next = program("export " + base.file("after-" + std::to_string(delay)) + " --device " + fresh);
        EXPECT_EQ(next.status, 0) << "killed after " << delay << " ms: " << next.err;
    }
}

} // namespace
