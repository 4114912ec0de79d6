// The calendar store's file in the states a device can leave it in: damaged, not a store at
// all, a folder, empty, or only readable. What a store object shows, what a change says, the
// platform's alert, and that the file itself is never written.
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include "EventKitTestFixture.h"
#include "eventkit/EKICalendar.h"
#include "eventkit/EKInternal.h"
#include "eventkit/EKStoreFile.h"
#include "foundation/NSFileManager.h"
#include "support/FailingReads.h"
#include "support/SpoiledStores.h"
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// When contentsAtPath gives no value the answer is the text "<missing>", so a file that vanished
// between two readings shows up as a difference in the tests that compare the bytes from before
// with those from after.
std::string bytesOf(const std::string& path) {
    return NSFileManager::defaultManager().contentsAtPath(path).value_or("<missing>");
}

// The first page of the named table or index, by the store's own schema.
long rootPage(const std::string& path, const char* name) {
    // Pages are counted from 1, so the 0 kept here after a failed open, a failed prepare or an
    // unknown name is no page at all.
    sqlite3* db = nullptr;
    long page = 0;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &s, nullptr) == SQLITE_OK) {
        // SQLITE_STATIC leaves the text where it is, with no copy made. That holds because `name`
        // outlives the statement, which is finalized before the return.
        sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW) page = sqlite3_column_int(s, 0);
    }
    // The statement goes before the connection, as sqlite3_close refuses to close one that still
    // has statements. Both calls accept a null pointer, so the paths where the open or the prepare
    // failed need no branch of their own.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return page;
}

// The last page of the named table's rows, by SQLite's own page list of the file.
long lastLeafPage(const std::string& path, const char* name) {
    sqlite3* db = nullptr;
    long page = 0;
    sqlite3_stmt* s = nullptr;
    // dbstat lists the pages of the file with the table or index each belongs to; it exists only
    // in an SQLite built with it. Without it the prepare fails and the answer is 0. A name with no
    // leaf pages gives one row holding NULL, which sqlite3_column_int reads as 0 too.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT max(pageno) FROM dbstat WHERE name = ?1 AND pagetype = 'leaf'", -1, &s, nullptr) ==
            SQLITE_OK) {
        sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW) page = sqlite3_column_int(s, 0);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return page;
}

// Bytes no page holds, over `length` bytes from `offset` (4096-byte pages).
void scribble(const std::string& path, long offset, size_t length) {
    // Opened for reading and writing together, the file keeps its length and the bytes outside the
    // range; opened for writing alone it would be cut to nothing first. The file must already
    // exist.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f) << path;
    f.seekp(offset);
    // The cast keeps the low byte of a changing pattern: 0xA5 for i = 0, 0xA2 for i = 1, 0xAB for
    // i = 2. The first byte matters most, since 0xA5 is none of the type bytes a b-tree page may
    // begin with, so a page scribbled from its start no longer parses.
    for (size_t i = 0; i < length; ++i) f.put((char)(0xA5 ^ (i * 7)));
}

// Fixture for tests that spoil, lock or age the store's file. It catches the platform's alerts in
// `prompts` instead of showing them, so that a test can count them and compare their wording, and
// it offers helpers to fill a store, count what is shown and try changes on it.
class StoreFileTest : public EventKitTest {
protected:
    void SetUp() override {
        EventKitTest::SetUp();
        // Set once here and not again by the tests that change the device folder later, so those
        // count on the presenter staying in place across Device::useFolder. The lambda holds
        // `this`, which is why TearDown takes it out again.
        Device::current().setPromptPresenter([this](const std::string& title, const std::string& message,
                                                    const std::vector<std::string>&, std::function<void(int)> done) {
            prompts.push_back(title + ": " + message);
            // Answers with button 0 at once, so that no alert is left waiting for a person.
            if (done) done(0);
        });
    }
    // A device folder of its own, with calendar and reminder access, as a store an earlier run made.
    static void useDevice(const std::string& folder) {
        // The folder comes first: access is set on whatever Device::current() is at that moment,
        // and it is the device of this folder that needs it.
        Device::useFolder(folder);
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
    }

    // Runs after a test that stopped at a failed ASSERT as well, so a read-only device or a
    // presenter pointing at this fixture does not reach the next test.
    void TearDown() override {
        Device::current().setReadOnly(false);
        Device::current().setPromptPresenter(nullptr);
    }

    // 300 events and a reminder, saved and released, so that the whole store is in its file.
    void seed() {
        auto store = EKEventStore::make();
        for (int i = 0; i < 300; ++i) {
            // Days run from 1 to 28 and hours from 8 to 17, so each value of i gives a valid time
            // in March 2026; i = 299 falls on 20 March at 17:00.
            auto e = newEvent(store, "Event " + std::to_string(i), at(2026, 3, 1 + i % 28, 8 + i % 10));
            // The notes alone come to 300 times 200, or 60,000 bytes, which is more than fourteen
            // pages of 4096. The events therefore spread over many pages, and cutting or
            // scribbling the file hits real content.
            e->notes = std::string(200, 'n');
            // Saved without a commit; the single commit at the end writes the 300 events and the
            // reminder together.
            ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, false));
        }
        auto r = EKReminder::reminderWithEventStore(store);
        r->title = "Buy milk";
        r->calendar = store->defaultCalendarForNewReminders();
        ASSERT_TRUE(store->saveReminderCommitError(r, false));
        ASSERT_TRUE(store->commit());
    }

    // The range is the whole of 2026, wide enough for the seeded events and for the ones the tests
    // add. A fetch that fails is seen here as 0 events, which is what the damage tests expect.
    size_t eventCount(const Ref<EKEventStore>& store) { return fetch(store, at(2026, 1, 1), at(2027, 1, 1)).size(); }

    // Adds up the lists one by one. A list whose read fails adds nothing and its error is dropped;
    // a test that needs the reason calls EKRemindersInCalendar itself.
    size_t reminderCount(const Ref<EKEventStore>& store) {
        size_t n = 0;
        for (auto& list : store->calendarsForEntityType(EKEntityTypeReminder)) {
            std::vector<Ref<EKReminder>> found;
            if (EKRemindersInCalendar(*store, list, &found, nullptr)) n += found.size();
        }
        return n;
    }

    // Every kind of change the store takes, each with the error it gave.
    std::vector<std::pair<std::string, std::string>> tryEveryChange(const Ref<EKEventStore>& store) {
        // Pairs of what was tried and what came of it, in the order tried. The removal is missing
        // from them when the store shows no events, so a store that shows nothing gives three
        // pairs and a readable one gives four.
        std::vector<std::pair<std::string, std::string>> out;
        auto note = [&](const char* what, bool ok, const NSError& e) {
            // A change that went through is noted as "<saved>". That text matches none of the
            // refusals the callers look for, so the test fails and names the change that got in.
            out.emplace_back(what, ok ? std::string("<saved>") : e.localizedDescription);
        };
        // One error object for each change, so the text noted for one cannot be left over from
        // another.
        NSError e1, e2, e3, e4;
        auto event = newEvent(store, "New", at(2026, 5, 1, 9));
        // A store that shows nothing may leave the new event without a calendar. It then takes the
        // first event calendar or, failing that, one made on the spot and not saved, so that the
        // error noted is about the store and not about a missing calendar.
        if (!event->calendar) event->calendar = store->calendarsForEntityType(EKEntityTypeEvent).empty()
                                                     ? EKCalendar::calendarWithEventStore(store)
                                                     : store->calendarsForEntityType(EKEntityTypeEvent).front();
        note("a new event", store->saveEventSpanError(event, EKSpanThisEvent, &e1), e1);
        auto events = fetch(store, at(2026, 1, 1), at(2027, 1, 1));
        // Takes the first event the store still shows. On a read-only store this is a seeded one,
        // which must be there again when the events are counted afterwards.
        if (!events.empty()) note("a removal", store->removeEventSpanError(events.front(), EKSpanThisEvent, &e2), e2);
        auto calendar = EKCalendar::calendarWithEventStore(store);
        calendar->title = "Trips";
        note("a new calendar", store->saveCalendarCommitError(calendar, true, &e3), e3);
        EKICalendarImportResult result;
        const std::string ics = folder_.write("one.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x1\r\n"
                                                         "DTSTART:20260501T090000Z\r\nSUMMARY:Imported\r\n"
                                                         "END:VEVENT\r\nEND:VCALENDAR\r\n");
        note("an import", EKICalendarImportFile(store, ics, {}, &result, &e4), e4);
        return out;
    }

    // Alerts caught so far, each as "title: message". Tests that loop over several cases clear it
    // before each case, so that a count of one means one for that case.
    std::vector<std::string> prompts;
};

// Four kinds of damage, from a few bytes to a file that is no database. The same is expected of
// each: no events or reminders, a refusal that names the path, one alert in the whole case, and a
// file equal byte for byte to what the damage left.
TEST_F(StoreFileTest, ADamagedStoreShowsNothingRefusesEveryChangeAndIsToldOnce) {
    struct Case {
        const char* name;
        std::function<void(const std::string& store)> damage;
    };
    // Page p starts at (p - 1) * 4096, so page 3 starts at byte 8192. Scribbling 64 bytes there
    // spoils the root page of `items` while the file's own header stays good. The first 100 bytes
    // of the file are SQLite's header. Cutting the file in half leaves that header intact, but
    // pages it counts on are gone.
    const std::vector<Case> cases = {
        {"pages of the events", [](const std::string& s) { scribble(s, (rootPage(s, "items") - 1) * 4096, 64); }},
        {"the file's header", [](const std::string& s) { scribble(s, 0, 100); }},
        {"a text file", [](const std::string& s) { std::ofstream(s, std::ios::trunc) << "BEGIN:VCALENDAR\n"; }},
        {"the first half only", [](const std::string& s) { fs::resize_file(s, fs::file_size(s) / 2); }},
    };
    for (const Case& c : cases) {
        // Made in one device folder and found damaged in another, as a store an earlier run made.
        TemporaryFolder made, device;
        Device::useFolder(made.path());
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
        seed();
        // Asked for while the first folder is still the device's, since the path follows the
        // current folder.
        const std::string madeStore = EKEventStoreStorePath();
        // The second folder matters: a store this process made itself is held to be sound and is
        // not checked again. A copy at a path the process has not met is checked when it is
        // opened.
        Device::useFolder(device.path());
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
        const std::string store = EKEventStoreStorePath();
        fs::create_directories(fs::path(store).parent_path());
        // Copying the main file is enough, because seed() has released its store object and left
        // nothing waiting in a write-ahead log beside it.
        fs::copy_file(madeStore, store);
        c.damage(store);
        // Taken after the damage and before any store object opens the file, so a later difference
        // can come only from the store.
        const std::string damaged = bytesOf(store);
        prompts.clear();

        auto s = EKEventStore::make();
        EXPECT_EQ(eventCount(s), 0u) << c.name;
        EXPECT_EQ(reminderCount(s), 0u) << c.name;
        for (const auto& [what, error] : tryEveryChange(s))
            EXPECT_NE(error.find(store + " is damaged and was left untouched"), std::string::npos)
                << c.name << ", " << what << ": " << error;
        // One alert, although two reads and several changes have met the damage by now. This is an
        // ASSERT because the next line reads prompts[0].
        ASSERT_EQ(prompts.size(), 1u) << c.name;
        EXPECT_EQ(prompts[0], "Calendar Damaged: The calendar file " + store +
                                  " is damaged and was left untouched. Nothing will be saved to it.");
        EXPECT_EQ(eventCount(EKEventStore::make()), 0u) << c.name << ": a second store object";
        EXPECT_EQ(prompts.size(), 1u) << c.name << ": told once";
        EXPECT_EQ(bytesOf(store), damaged) << c.name << ": the file is left as it was";
        // A missing log and an empty one both pass. One with content would mean a change was
        // written beside the file, which the comparison of the main file's bytes would not show.
        EXPECT_FALSE(fs::exists(store + "-wal") && fs::file_size(store + "-wal") > 0) << c.name;
    }
}

// Here the damage comes after the process has accepted the store, so opening succeeds and the
// first fetch that reaches the bad page fails. From then on the store counts as damaged, and even
// the calendars, which had read well before, are no longer shown.
TEST_F(StoreFileTest, DamageFoundByAReadAfterTheCheckGivesNothingOfTheFetch) {
    seed();
    const std::string store = EKEventStoreStorePath();
    // This process made the store, so it holds it sound and never checks it again: the damage
    // is met by a read.
    scribble(store, (rootPage(store, "items") - 1) * 4096, 64);
    const std::string damaged = bytesOf(store);

    auto s = EKEventStore::make();
    // The damage lies in the root page of `items` alone, so the calendars, kept in a table of
    // their own, can still be read at this point.
    ASSERT_FALSE(s->calendarsForEntityType(EKEntityTypeEvent).empty()) << "the calendars read well";
    EXPECT_EQ(eventCount(s), 0u) << "never a part of the events";
    ASSERT_EQ(prompts.size(), 1u);
    // rfind with position 0 can match only at the start of the text, so a result of 0 means
    // "begins with".
    EXPECT_EQ(prompts[0].rfind("Calendar Damaged: ", 0), 0u) << prompts[0];
    EXPECT_TRUE(s->calendarsForEntityType(EKEntityTypeEvent).empty()) << "nothing for the rest of the run";
    NSError error;
    auto event = newEvent(s, "After", at(2026, 5, 1, 9));
    // The store shows no calendars any more, so the event gets one made here. It has not been
    // saved and serves only to take the save as far as the store's refusal.
    event->calendar = EKCalendar::calendarWithEventStore(s);
    EXPECT_FALSE(s->saveEventSpanError(event, EKSpanThisEvent, &error));
    EXPECT_NE(error.localizedDescription.find("is damaged"), std::string::npos) << error.localizedDescription;
    EXPECT_EQ(bytesOf(store), damaged);
}

// A directory stands where the file should be. This is told as a store that cannot be opened and
// not as damage, with SQLite's message followed by the system's own reason in brackets.
TEST_F(StoreFileTest, AFolderInTheStoresPlaceIsToldWithTheSystemsReason) {
    const std::string store = EKEventStoreStorePath();
    // Makes the missing parent folders as well as a folder with the store's own name.
    fs::create_directories(store);
    auto s = EKEventStore::make();
    EXPECT_EQ(eventCount(s), 0u);
    for (const auto& [what, error] : tryEveryChange(s))
        EXPECT_NE(error.find("cannot be opened: unable to open database file (Is a directory)"), std::string::npos)
            << what << ": " << error;
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "Calendar Cannot Be Opened: The calendar file " + store +
                              " cannot be opened: unable to open database file (Is a directory).");
    EXPECT_TRUE(fs::is_directory(store));
    // Still empty, so the attempts to open the store put no file of their own inside the folder.
    EXPECT_TRUE(fs::is_empty(store));
}


// An entry of no bytes, or one that is no regular file, counts as damage. Taking it for a store
// not yet made would put default calendars on show and write a new store in its place. A database
// file that merely has no tables is treated otherwise and becomes a store.
TEST_F(StoreFileTest, AnEmptyFileOrADeviceInTheStoresPlaceIsDamageLeftAsItIs) {
    const std::vector<SpoiledStore::Spoiling> cases = {
        {"an empty file", SpoiledStore::empty},
        {"a link to /dev/zero", SpoiledStore::linkToDevZero},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
    };
    for (const auto& c : cases) {
        TemporaryFolder device;
        useDevice(device.path());
        const std::string store = EKEventStoreStorePath();
        fs::create_directories(fs::path(store).parent_path());
        c.spoil(store);
        // What stands at the path is noted with entryAt and not with bytesOf: reading through a
        // link to /dev/zero would find no end, and opening a pipe to read it would wait for a
        // writer.
        const std::string before = SpoiledStore::entryAt(store);
        prompts.clear();

        // Both ways of opening are tried, the one that only reads first, as each must come to the
        // same refusal.
        for (bool reading : {true, false}) {
            auto s = reading ? EKEventStoreMakeForReading() : EKEventStore::make();
            NSError error;
            EXPECT_FALSE(EKEventStoreCheckStoreRead(s, &error)) << c.name;
            EXPECT_NE(error.localizedDescription.find(store + " is damaged and was left untouched"), std::string::npos)
                << c.name << ": " << error.localizedDescription;
            // A store that is merely missing shows two default calendars; here there must be none,
            // or the calendar would look like a new, empty one.
            EXPECT_TRUE(s->calendarsForEntityType(EKEntityTypeEvent).empty()) << c.name << ": no default calendars";
        }
        for (const auto& [what, error] : tryEveryChange(EKEventStore::make()))
            EXPECT_NE(error.find(store + " is damaged and was left untouched"), std::string::npos)
                << c.name << ", " << what << ": " << error;
        // Three store objects have met the entry by now, two in the loop and one for the changes,
        // and together they gave one alert.
        ASSERT_EQ(prompts.size(), 1u) << c.name;
        EXPECT_EQ(prompts[0].rfind("Calendar Damaged: The calendar file " + store, 0), 0u) << prompts[0];
        EXPECT_EQ(SpoiledStore::entryAt(store), before) << c.name;
        EXPECT_FALSE(fs::exists(store + "-wal")) << c.name;
    }
}

// The file is a sound database that lacks something the store's statements need. The error names
// the missing table or column, the file keeps its bytes, and the store is not marked as damaged,
// so it is open to being read again once its schema is whole.
TEST_F(StoreFileTest, AStoreWithoutATableOrColumnThisVersionReadsIsToldAndLeftAsItIs) {
    // One case for each kind of schema change to the listed columns and tables. The names of the
    // cases matter, since the expected error is cut out of them further down.
    auto cases = SpoiledStore::schemaChanges({"items.notes", "items.kept", "calendars.color"},
                                             {"items", "calendars", "sources", "meta"});
    // An older store is checked for what its own version reads, before any upgrade writes to it.
    cases.push_back({"column items.notes dropped from a version-2 store", [](const std::string& p) {
                         SpoiledStore::run(p, "ALTER TABLE items DROP COLUMN rdates; ALTER TABLE items DROP COLUMN dates; "
                                              "ALTER TABLE items DROP COLUMN notes; PRAGMA user_version=2;");
                     }});
    // In the version-2 case `rdates` and `dates` are dropped along with `notes`, because a store
    // of that version has neither. The error must still name items.notes, the one column that
    // version does read.
    for (const auto& c : cases) {
        TemporaryFolder made, device;
        useDevice(made.path());
        seed();
        const std::string madeStore = EKEventStoreStorePath();
        useDevice(device.path());
        const std::string store = EKEventStoreStorePath();
        fs::create_directories(fs::path(store).parent_path());
        fs::copy_file(madeStore, store);
        c.spoil(store);
        const std::string before = bytesOf(store);
        // The missing part is the word after "table " (6 letters) or "column " (7). In "column
        // items.notes dropped from a version-2 store" the next blank is at 18, so 18 - 7 = 11
        // letters from position 7 give "items.notes". With no further blank the length is huge and
        // substr stops at the end of the name.
        const std::string missing = c.name.rfind("table ", 0) == 0
                                        ? "no such table: " + c.name.substr(6, c.name.find(' ', 6) - 6)
                                        : "no such column: " + c.name.substr(7, c.name.find(' ', 7) - 7);
        prompts.clear();

        for (bool reading : {true, false}) {
            auto s = reading ? EKEventStoreMakeForReading() : EKEventStore::make();
            NSError error;
            EXPECT_FALSE(EKEventStoreCheckStoreRead(s, &error)) << c.name;
            EXPECT_EQ(error.localizedDescription, "The calendar store " + store + " cannot be read: " + missing)
                << c.name;
            EXPECT_EQ(eventCount(s), 0u) << c.name;
            EXPECT_EQ(reminderCount(s), 0u) << c.name;
        }
        // The changes are tried on a store object opened for writing, the kind that would upgrade
        // an older file. Its refusal must come before any such upgrade, which the comparison of
        // the bytes below confirms.
        for (const auto& [what, error] : tryEveryChange(EKEventStore::make()))
            EXPECT_NE(error.find("cannot be read: " + missing), std::string::npos) << c.name << ", " << what << ": " << error;
        ASSERT_EQ(prompts.size(), 1u) << c.name;
        EXPECT_EQ(prompts[0], "Calendar Cannot Be Read: The calendar file " + store + " cannot be read: " + missing +
                                  ". It was left untouched.");
        EXPECT_FALSE(ABStoreIsKnownDamaged(store)) << c.name << ": not damage, and the next run reads it again";
        EXPECT_EQ(bytesOf(store), before) << c.name;
    }
}

// The schema is whole at the open and loses a column afterwards. The store object already open
// must fail its reads with a reason, and must not pass for a calendar that happens to be empty.
TEST_F(StoreFileTest, AColumnGoneAfterTheOpenFailsTheReadWithTheReasonNotAsAnEmptyCalendar) {
    seed();
    const std::string store = EKEventStoreStorePath();
    auto s = EKEventStore::make();
    // Proves that the store object read the file in full before the change, so the 0 it gives
    // later comes from the lost column.
    ASSERT_EQ(eventCount(s), 300u);
    // Another program changes the schema while the store object is open: its statements no
    // longer prepare. A store object opened afterwards finds it at its open.
    ASSERT_EQ(SpoiledStore::run(store, "ALTER TABLE items DROP COLUMN notes"), "");
    auto later = EKEventStore::make();
    NSError error;
    EXPECT_FALSE(EKEventStoreCheckStoreRead(later, &error));
    EXPECT_NE(error.localizedDescription.find("no such column: items.notes"), std::string::npos)
        << error.localizedDescription;
    EXPECT_EQ(eventCount(s), 0u) << "the open store object reads nothing rather than a part";
    NSError exportError;
    EKEventStoreExport rows;
    // A fetch returns just a list of events, so the reason is looked for through the export, which
    // reads the same rows and hands back an error. An export that succeeded with no rows would be
    // taken for an empty calendar.
    EXPECT_FALSE(EKExportEvents(*s, s->calendarsForEntityType(EKEntityTypeEvent), &rows, &exportError));
    EXPECT_NE(exportError.localizedDescription.find("notes"), std::string::npos) << exportError.localizedDescription;
    // The number of alerts is left open here; what is checked is that there was one and that the
    // first has the right title.
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts[0].rfind("Calendar Cannot Be Read: ", 0), 0u) << prompts[0];
}

// Two good databases that are not calendar stores. The one holding another program's tables must
// be refused and kept as it is, while the one with no tables has nothing to lose and is turned
// into a store by the first save.
TEST_F(StoreFileTest, AnotherProgramsDatabaseIsRefusedUntouchedAndAFileWithoutTablesBecomesAStore) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        // Whether a save into the file is expected to succeed. It also picks the half of the
        // checks that applies.
        bool becomesAStore;
    };
    for (const Case& c : {Case{"another program's database", SpoiledStore::foreign, false},
                          Case{"a database without tables", SpoiledStore::noTables, true}}) {
        TemporaryFolder device;
        useDevice(device.path());
        const std::string store = EKEventStoreStorePath();
        fs::create_directories(fs::path(store).parent_path());
        c.make(store);
        const std::string before = bytesOf(store);
        prompts.clear();
        auto s = EKEventStore::make();
        NSError error;
        // The save is the first thing asked of the store object, so opening the file and deciding
        // what it is happen inside this call.
        const bool saved = s->saveEventSpanError(newEvent(s, "First", at(2026, 5, 1, 9)), EKSpanThisEvent, &error);
        EXPECT_EQ(saved, c.becomesAStore) << c.name << ": " << error.localizedDescription;
        if (c.becomesAStore) {
            // Read through a second store object, so the event must have reached the file and not
            // just the memory of the first.
            EXPECT_EQ(eventCount(EKEventStore::make()), 1u) << c.name;
            EXPECT_TRUE(prompts.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(error.localizedDescription, "The calendar store " + store + " cannot be opened: " +
                                                  ABStoreFile::kNotAStoreText)
            << c.name;
        // A store object that only reads is refused as well, and the single alert counted next
        // covers both objects.
        EXPECT_FALSE(EKEventStoreCheckStoreRead(EKEventStoreMakeForReading(), &error)) << c.name;
        ASSERT_EQ(prompts.size(), 1u) << c.name;
        EXPECT_EQ(prompts[0], std::string("Calendar Cannot Be Opened: The calendar file ") + store +
                                  " cannot be opened: " + ABStoreFile::kNotAStoreText + ".");
        EXPECT_EQ(bytesOf(store), before) << c.name;
        EXPECT_FALSE(fs::exists(store + "-wal")) << c.name;
    }
}

// A new store is first built under a name of its own that carries the maker's process id, and only
// then takes its proper name. At the next start files of processes that are gone are removed,
// while those of a process still running stay, as it may be about to put its store in place.
TEST_F(StoreFileTest, ANewStoreIsPutInPlaceWholeAndTheLeftoversOfAKilledStartGo) {
    const std::string store = EKEventStoreStorePath();
    const fs::path platform = fs::path(store).parent_path();
    fs::create_directories(platform);
    // A process that is gone left its half-made store; a running one (the test runner's parent)
    // is still making its own.
    const pid_t gone = fork();
    // The child leaves with _exit, so it does not run the exit handlers it shares with the test
    // program or write out buffered output a second time.
    if (gone == 0) _exit(0);
    // Waiting for the child clears its entry in the process table. Until then its id would still
    // belong to a process and the leftover would look like a live one's.
    waitpid(gone, nullptr, 0);
    // For a child with id 4711 the name is ".Calendar.sqlite.new-4711-1". Names of this form tell
    // the store whose half-made file it is looking at.
    const std::string left = (platform / (".Calendar.sqlite.new-" + std::to_string(gone) + "-1")).string();
    const std::string running = (platform / (".Calendar.sqlite.new-" + std::to_string(getppid()) + "-1")).string();
    std::ofstream(left).close();
    // A maker killed in the middle of a transaction leaves a rollback journal too, which has to go
    // together with its database.
    std::ofstream(left + "-journal") << "x";
    std::ofstream(running).close();

    auto s = EKEventStore::make();
    // This save makes the store, as nothing stands at its path yet.
    ASSERT_TRUE(s->saveEventSpanError(newEvent(s, "First", at(2026, 5, 1, 9)), EKSpanThisEvent, nullptr));
    EXPECT_FALSE(fs::exists(left));
    EXPECT_FALSE(fs::exists(left + "-journal"));
    EXPECT_TRUE(fs::exists(running));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(platform))
        if (e.path().filename().string().find("Calendar") != std::string::npos) names.push_back(e.path().filename());
    // A directory is listed in no fixed order. Sorted, the name with the leading dot comes first,
    // and "Calendar.sqlite" stands before its longer "-shm" and "-wal" neighbours.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {".Calendar.sqlite.new-" + std::to_string(getppid()) + "-1",
                                               "Calendar.sqlite", "Calendar.sqlite-shm", "Calendar.sqlite-wal"};
    // The "-shm" and "-wal" files belong here: `s` still holds the store open in write-ahead mode.
    // No other half-made file may remain, the one this very process used included.
    EXPECT_EQ(names, expected);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM calendars", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The new store already holds its three default calendars: the two for events and the list for
    // reminders.
    EXPECT_EQ(sqlite3_column_int(st, 0), 3);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A failed read of the disk says nothing about the content. It is told as an I/O error, the store
// is not marked as damaged or as checked, and the next open starts again and succeeds.
TEST_F(StoreFileTest, AnIOErrorDuringTheFirstCheckIsToldAsSuchAndTheNextOpenReadsTheStore) {
    TemporaryFolder made, device;
    useDevice(made.path());
    seed();
    const std::string madeStore = EKEventStoreStorePath();
    // The copy in a second folder is needed to have a check at all, since the store this process
    // made in the first one would be opened without it.
    useDevice(device.path());
    const std::string store = EKEventStoreStorePath();
    fs::create_directories(fs::path(store).parent_path());
    fs::copy_file(madeStore, store);
    const std::string before = bytesOf(store);

    // The counter runs on over the life of the process, so the test compares with its value from
    // before instead of with 1.
    const int failedBefore = FailingReads::failedReads();
    FailingReads::failRead(store, 6); // a page of the check's pass
    {
        auto s = EKEventStore::make();
        NSError error;
        EXPECT_FALSE(EKEventStoreCheckStoreRead(s, &error));
        // Exactly one read was made to fail. Without this line the test could not tell a failure
        // it had set up from some other trouble with the file.
        EXPECT_EQ(FailingReads::failedReads(), failedBefore + 1);
        EXPECT_EQ(error.localizedDescription, "The calendar store " + store + " cannot be read: an I/O error reading " + store)
            << error.localizedDescription;
        EXPECT_EQ(error.localizedDescription.find("damaged"), std::string::npos);
    }
    EXPECT_FALSE(ABStoreIsKnownDamaged(store));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "Calendar Cannot Be Read: The calendar file " + store + " cannot be read: an I/O error reading " +
                              store + ". It was left untouched.");
    EXPECT_FALSE(ABStoreFile::wasChecked(store)) << "checked again at the next open";
    // The failure was set for a single read, so this open checks the whole file and finds it
    // sound; only then does wasChecked turn true.
    EXPECT_EQ(eventCount(EKEventStore::make()), 300u) << "the next open reads it";
    EXPECT_TRUE(ABStoreFile::wasChecked(store));
    EXPECT_EQ(bytesOf(store), before);
}

// The file's mode, and not what the system would let this user do, decides whether the store may
// write. Its content is shown in full and each change is refused with the same text.
TEST_F(StoreFileTest, AStoreFileNoOneMayWriteIsReadWholeAndNeverWritten) {
    seed();
    const std::string store = EKEventStoreStorePath();
    // Mode 0444 gives reading to all and writing to nobody, the owner included.
    fs::permissions(store, fs::perms(0444));
    const std::string before = bytesOf(store);
    // Even a user the system lets write anyway (root) keeps the file as its owner set it.
    EXPECT_TRUE(ABStoreFile::mayOnlyRead(store));
    auto s = EKEventStore::make();
    EXPECT_EQ(eventCount(s), 300u);
    EXPECT_EQ(reminderCount(s), 1u);
    for (const auto& [what, error] : tryEveryChange(s))
        EXPECT_EQ(error, EKStoreFile::kReadOnlyText) << what;
    // Four changes were refused, and the main file has the same bytes as before the store was
    // opened.
    EXPECT_EQ(bytesOf(store), before);
    fs::permissions(store, fs::perms(0644));
    // The answer follows the mode the file has now; the earlier "may only be read" is not
    // remembered for the path.
    EXPECT_FALSE(ABStoreFile::mayOnlyRead(store));
}

// Here the device is read-only and the file itself is not. The refusals have a text of their own,
// and no alert appears, since the calendar can still be read whole.
TEST_F(StoreFileTest, AReadOnlyDeviceShowsEveryItemAndRefusesEachChange) {
    seed();
    const std::string store = EKEventStoreStorePath();
    const std::string before = bytesOf(store);
    Device::current().setReadOnly(true);

    auto s = EKEventStore::make();
    EXPECT_EQ(eventCount(s), 300u);
    EXPECT_EQ(reminderCount(s), 1u);
    for (const auto& [what, error] : tryEveryChange(s))
        EXPECT_EQ(error, "The calendar cannot be changed: the device is read-only.") << what;
    // The same store object is asked again after its refused changes. A new event kept in memory
    // would make this 301 and a removal carried out there 299.
    EXPECT_EQ(eventCount(s), 300u) << "nothing refused is shown as if saved";
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(bytesOf(store), before);

    Device::current().setReadOnly(false);
    EXPECT_EQ(eventCount(EKEventStore::make()), 300u);
}

// With no file at the path, a store object that may not write shows the default calendars from
// memory, reports no error for reading and refuses a save. It must not leave a file behind, not
// even an empty one.
TEST_F(StoreFileTest, AMissingStoreIsNotMadeByAReadOnlyDeviceOrAnExport) {
    const std::string store = EKEventStoreStorePath();
    struct Case {
        const char* name;
        bool readOnlyDevice;
    };
    for (const Case& c : {Case{"a read-only device", true}, Case{"a store object that only reads", false}}) {
        Device::current().setReadOnly(c.readOnlyDevice);
        auto s = c.readOnlyDevice ? EKEventStore::make() : EKEventStoreMakeForReading();
        NSError error;
        // A missing store is no failure to read, unlike an empty file in its place, which is told
        // as damage.
        EXPECT_TRUE(EKEventStoreCheckStoreRead(s, &error)) << c.name << ": " << error.localizedDescription;
        EXPECT_EQ(s->calendarsForEntityType(EKEntityTypeEvent).size(), 2u) << c.name << ": Calendar and Birthdays";
        EXPECT_EQ(eventCount(s), 0u) << c.name;
        // The refusal is checked without its text, as the two cases have different reasons for it.
        EXPECT_FALSE(s->saveEventSpanError(newEvent(s, "New", at(2026, 5, 1, 9)), EKSpanThisEvent, &error)) << c.name;
        EXPECT_FALSE(fs::exists(store)) << c.name;
        Device::current().setReadOnly(false);
    }
}

// Some reminders are read well before the damaged page is reached. The read must then drop what it
// has gathered and fail as a whole, since a shorter list would look like a complete one.
TEST_F(StoreFileTest, DamageMetPartWayThroughTheRemindersGivesNoneOfThemAndIsTold) {
    {
        // Due dates that cycle, so that rows of every part of the file are read in due order.
        auto store = EKEventStore::make();
        for (int i = 0; i < 600; ++i) {
            auto r = EKReminder::reminderWithEventStore(store);
            // The hundred letters make the rows long enough for 600 of them to fill many pages, so
            // that spoiling the last one leaves most rows readable.
            r->title = "Task " + std::to_string(i) + std::string(100, 't');
            r->calendar = store->defaultCalendarForNewReminders();
            NSDateComponents due;
            // Months repeat after 12 and days after 28, so a due date comes back after 84
            // reminders. 1 January is shared by numbers 0, 84, 168 and so on up to 588, and rows
            // next to each other in due order therefore lie far apart in the file.
            due.year = 2026, due.month = 1 + i % 12, due.day = 1 + i % 28, due.hour = 9, due.minute = 0;
            r->dueDateComponents = due;
            ASSERT_TRUE(store->saveReminderCommitError(r, false));
        }
        ASSERT_TRUE(store->commit());
    }
    const std::string store = EKEventStoreStorePath();
    // The store reads whole before it is spoiled, so the failure below can come only from the
    // scribbled page.
    ASSERT_EQ(reminderCount(EKEventStore::make()), 600u);
    // The page of the rows saved last, met part way through a read in due order.
    const long page = lastLeafPage(store, "items");
    // 0 would mean that no leaf page was found, and the offset worked out from it would lie before
    // the start of the file.
    ASSERT_GT(page, 0);
    scribble(store, (page - 1) * 4096, 4096);

    // The store was made by this process and is not checked again, so the open succeeds and the
    // read of the reminders is what meets the damage.
    auto s = EKEventStore::make();
    std::vector<Ref<EKReminder>> found;
    NSError error;
    EXPECT_FALSE(EKRemindersInCalendar(*s, s->defaultCalendarForNewReminders(), &found, &error));
    // `found` is what the caller would show, so it must be empty and not hold the rows read before
    // the bad page.
    EXPECT_TRUE(found.empty()) << found.size() << " reminders of a read that failed";
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind("Calendar Damaged: ", 0), 0u) << prompts[0];
}

} // namespace

// A store of version 2, as the store made it: no column of extra dates, and the end of each
// series as older stores reckoned it for a series ended by a count (here its first occurrence's,
// which ranges after it took for the end of the whole series).
TEST_F(StoreFileTest, AVersion2StoreIsUpgradedAndACountedSeriesShowsEveryOccurrence) {
    // The last Friday of each month, twelve times from 30 January 2026, so the series ends on 25
    // December. It is imported first and the file is then taken back to version 2 by hand.
    const std::string ics = folder_.write(
        "counted.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:last-friday\r\n"
                       "DTSTART;TZID=Europe/Berlin:20260130T090000\r\nDTEND;TZID=Europe/Berlin:20260130T100000\r\n"
                       "RRULE:FREQ=MONTHLY;BYDAY=-1FR;COUNT=12\r\nSUMMARY:Review\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    {
        auto store = EKEventStore::make();
        ASSERT_TRUE(EKICalendarImportFile(store, ics, {}, nullptr, nullptr));
    }
    const std::string path = EKEventStoreStorePath();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Setting series_end to the end of the first occurrence makes the series seem to be over on 30
    // January. A fetch from June that trusted this value would leave it out altogether, which is
    // what the upgrade has to put right.
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE items DROP COLUMN rdates; ALTER TABLE items DROP COLUMN dates; "
                           "UPDATE items SET series_end = end; PRAGMA user_version=2;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    // Closed before the store is opened again, so that this connection cannot stand in the way of
    // the upgrade.
    sqlite3_close(db);
    const NSDate from = at(2026, 6, 1), to = at(2027, 1, 1);
    {
        // Where it can only be read it is read as it is, its column of extra dates missing.
        auto reader = EKEventStoreMakeForReading();
        // January is asked for because the first occurrence lies within even the wrong series_end
        // that the file still holds.
        EXPECT_EQ(fetch(reader, at(2026, 1, 1), at(2026, 2, 1)).size(), 1u);
    }
    // Opened for writing, the store upgrades the file before the fetch below reads it.
    auto store = EKEventStore::make();
    auto events = fetch(store, from, to);
    std::vector<std::string> days;
    for (auto& e : events) days.push_back(std::to_string(EKWallFromStored(e->startDate.timeIntervalSinceReferenceDate()).day));
    // June to December holds seven of the twelve occurrences: 26 June, 31 July, 28 August, 25
    // September, 30 October, 27 November and 25 December.
    EXPECT_EQ(days, (std::vector<std::string>{"26", "31", "28", "25", "30", "27", "25"}));
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT (SELECT user_version FROM pragma_user_version), rdates FROM items", -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 4);
    // The new column holds an empty text and not NULL, which this comparison would tell apart.
    EXPECT_STREQ((const char*)sqlite3_column_text(s, 1), "");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// A version-2 store holding the extra dates of an earlier import as events of their own, under
// "<UID>-<UTC instant>": those still as the import made them join their series as extra dates,
// which then shows each once and writes them back as RDATE; one edited since stays an event. An
// event without a rule whose extra dates came in so becomes the series of them.
TEST_F(StoreFileTest, AnUpgradeJoinsTheExtraDateEventsOfEarlierImportsToTheirSeries) {
    struct Case {
        const char* what;
        bool weekly; // the series repeats by a rule
        // The events expected in March after the upgrade, in order of their starts, as "month-day
        // start-end title identifier".
        std::vector<std::string> seen;
    };
    // The weekly rule gives 2, 9 and 16 March, and the extra dates of the 4th and 5th appear under
    // the series' own identifier. The retitled event of the 6th keeps the longer identifier, which
    // shows that it did not join. Without a rule there is just the 2nd with the same two extra
    // dates.
    const std::vector<Case> cases = {
        {"a weekly series", true,
         {"03-02 09:00-10:00 Yoga yoga@test", "03-04 09:00-10:00 Yoga yoga@test", "03-05 14:00-16:00 Yoga yoga@test",
          "03-06 09:00-10:00 Yoga with Ann yoga@test-20260306T080000Z", "03-09 09:00-10:00 Yoga yoga@test",
          "03-16 09:00-10:00 Yoga yoga@test"}},
        {"an event without a rule", false,
         {"03-02 09:00-10:00 Yoga yoga@test", "03-04 09:00-10:00 Yoga yoga@test", "03-05 14:00-16:00 Yoga yoga@test",
          "03-06 09:00-10:00 Yoga with Ann yoga@test-20260306T080000Z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance from the first case gives its index, so the folders are "join-0" and
        // "join-1" and the cases do not share a store.
        Device::useFolder(folder_.path() + "/join-" + std::to_string(&c - cases.data()));
        // Berlin is one hour ahead of UTC until the end of March 2026, so 09:00 in this test is
        // written 080000Z in the identifiers.
        Device::current().setTimeZoneName("Europe/Berlin");
        NSTimeZone::setDefaultTimeZone(nullptr);
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        {
            auto store = EKEventStore::make();
            auto series = newEvent(store, "Yoga", at(2026, 3, 2, 9));
            series->editRecord().externalIdentifier = "yoga@test";
            series->editRecord().keepDates = true;
            // The series and its extra events get the same creation and modification date, as
            // things that came in with one import.
            series->editRecord().creationDate = series->editRecord().lastModifiedDate = at(2026, 1, 5, 12);
            if (c.weekly)
                series->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                    EKRecurrenceFrequencyWeekly, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(3))});
            ASSERT_TRUE(store->saveEventSpanCommitError(series, EKSpanFutureEvents, false));
            // Wednesday 4 March at 09:00 (08:00 UTC) as the import made it; Thursday 5 March 14:00
            // for two hours; Friday 6 March, retitled since.
            struct Extra {
                NSDate start;
                double hours;
                // The start in UTC, the second half of the identifier. It must agree with `start`,
                // as the identifier is what ties the event to its series.
                const char* instant;
                const char* title;
            };
            // The three differ in start, length and title, while their dates and the form of their
            // identifiers are alike. "Yoga with Ann" is thus the one sign that the last was edited
            // after the import.
            for (const Extra& x : {Extra{at(2026, 3, 4, 9), 1, "20260304T080000Z", "Yoga"},
                                   Extra{at(2026, 3, 5, 14), 2, "20260305T130000Z", "Yoga"},
                                   Extra{at(2026, 3, 6, 9), 1, "20260306T080000Z", "Yoga with Ann"}}) {
                auto e = newEvent(store, x.title, x.start, x.hours * 3600);
                e->editRecord().externalIdentifier = std::string("yoga@test-") + x.instant;
                e->editRecord().keepDates = true;
                e->editRecord().creationDate = e->editRecord().lastModifiedDate = at(2026, 1, 5, 12);
                ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, false));
            }
            ASSERT_TRUE(store->commit());
        }
        const std::string path = EKEventStoreStorePath();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // Without these two columns and with user_version 2 the file stands as an older store made
        // it, its extra dates still rows of their own.
        ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE items DROP COLUMN rdates; ALTER TABLE items DROP COLUMN dates; PRAGMA user_version=2;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
        // Opening for writing runs the upgrade, which joins the events before the fetch sees them.
        auto store = EKEventStore::make();
        std::vector<std::string> seen;
        // The cut at 5 drops the year and its hyphen from the start, and the cut at 11 leaves the
        // bare time of the end: "03-02 09:00", then "-10:00", the title and the identifier.
        for (auto& e : fetch(store, at(2026, 3, 1), at(2026, 4, 1)))
            seen.push_back(clock(e->startDate).substr(5) + "-" + clock(e->endDate).substr(11) + " " + e->title + " " +
                           e->calendarItemExternalIdentifier());
        EXPECT_EQ(seen, c.seen);
        std::string text;
        ASSERT_TRUE(EKICalendarExportCalendar(store, store->defaultCalendarForNewEvents()->title, &text));
        // The extra date of the 4th lasts one hour like the series, so its start is enough. The
        // one of the 5th lasts two hours and is written as a period with its own end, since a bare
        // start would take on the series' length when read back.
        EXPECT_NE(text.find("\r\nRDATE;TZID=Europe/Berlin:20260304T090000\r\n"
                            "RDATE;VALUE=PERIOD;TZID=Europe/Berlin:20260305T140000/20260305T160000\r\n"),
                  std::string::npos)
            << text;
        // The series is one: removing it from its start removes its extra dates.
        auto first = fetch(store, at(2026, 3, 2), at(2026, 3, 3));
        ASSERT_EQ(first.size(), 1u);
        // The span takes in the series from its first occurrence on, with the extra dates that now
        // belong to it.
        ASSERT_TRUE(store->removeEventSpanCommitError(first[0], EKSpanFutureEvents, true));
        EXPECT_EQ(fetch(store, at(2026, 3, 1), at(2026, 4, 1)).size(), 1u) << "the event edited since stays";
    }
}

namespace {

// The answer of `sql` over the store file, a line a row, its values between blanks.
std::string answerOf(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    std::string out;
    // A failure comes back as text beginning with "error: ", so a test that compares the answer
    // fails and shows SQLite's reason.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        out = std::string("error: ") + sqlite3_errmsg(db);
    // `s` is null when the open or the prepare failed, and then no row is asked for. Every row
    // ends in a line break: a count of 2 reads "2\n", and an answer without rows is empty.
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        for (int k = 0; k < sqlite3_column_count(s); ++k) {
            // A NULL value has no text to point at, so it is written out as the word NULL.
            const char* v = (const char*)sqlite3_column_text(s, k);
            out += (k ? " " : "") + std::string(v ? v : "NULL");
        }
        out += "\n";
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// A mail alarm one hour before the start, read back as an offset of -3600 seconds.
const std::string kMail = "BEGIN:VALARM\r\nACTION:EMAIL\r\nATTENDEE:mailto:john@example.org\r\nSUMMARY:Meeting\r\n"
                          "DESCRIPTION:The meeting starts in an hour\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n";
// This alarm is counted from the end of the event. With events of one hour, five minutes before
// the end are 3600 - 300 = 3300 seconds after the start, the offset the tests expect.
const std::string kEnds = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Ends soon\r\nTRIGGER;RELATED=END:-PT5M\r\nEND:VALARM\r\n";

// Five one-hour events on 2 to 6 March, titled by their UIDs. Events a, b and c have the same two
// alarms, d has none and e has just the second, which makes two different lists for four events.
std::string alarmsCalendar() {
    auto event = [](const std::string& uid, int day, const std::string& alarms) {
        char when[80];
        // %02d keeps the day at two digits, as in "20260302". The two lines take 50 characters,
        // well within the buffer.
        std::snprintf(when, sizeof when, "DTSTART:202603%02dT090000Z\r\nDTEND:202603%02dT100000Z\r\n", day, day);
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260301T100000Z\r\n" + when + "SUMMARY:" + uid + "\r\n" +
               alarms + "END:VEVENT\r\n";
    };
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event("a", 2, kMail + kEnds) + event("b", 3, kMail + kEnds) +
           event("c", 4, kMail + kEnds) + event("d", 5, "") + event("e", 6, kEnds) + "END:VCALENDAR\r\n";
}

// Each event's title and the offsets of its alarms, in the order of their starts.
std::vector<std::string> alarmsByTitle(const std::vector<Ref<EKEvent>>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        std::string line = e->title;
        for (const auto& a : e->alarms()) line += " " + std::to_string((long)a->relativeOffset);
        out.push_back(line);
    }
    return out;
}

} // namespace

// Starts each test from a file that holds the five events of alarmsCalendar() in a calendar named
// "Work". The tests then look at it from two sides: through store objects, for the alarms shown,
// and through answerOf, for how the rows and alarm_lists hold them.
class StoredAlarmListsTest : public StoreFileTest {
protected:
    void SetUp() override {
        StoreFileTest::SetUp();
        EKICalendarImportOptions o;
        o.calendarName = "Work";
        // The store object lives only for this statement, so the tests begin without one open on
        // the file.
        ASSERT_TRUE(EKICalendarImportText(EKEventStore::make(), alarmsCalendar(), "alarms.ics", o, nullptr));
        path = EKEventStoreStorePath();
    }
    std::string exported(const Ref<EKEventStore>& store) {
        std::string text;
        NSError error;
        EXPECT_TRUE(EKICalendarExportCalendar(store, "Work", &text, &error)) << error.localizedDescription;
        return text;
    }
    std::vector<std::string> alarmsRead(const Ref<EKEventStore>& store) {
        return alarmsByTitle(fetch(store, at(2026, 3, 1), at(2026, 4, 1)));
    }
    // Title and alarm offsets of each event in order of start. The indexes 0 to 4 used on fetched
    // events stand for a to e in this same order.
    const std::vector<std::string> asImported = {"a -3600 3300", "b -3600 3300", "c -3600 3300", "d", "e 3300"};
    std::string path;
};

// Rows of the same alarms name one stored list; an edit of one row's alarms gives that row a
// list of its own and leaves the others' as they were.
TEST_F(StoredAlarmListsTest, RowsOfAlikeAlarmsShareAListAndAnEditedRowGetsItsOwn) {
    // One list for a, b and c and one for e. Event d has no alarms and needs no list.
    EXPECT_EQ(answerOf(path, "SELECT count(*) FROM alarm_lists"), "2\n");
    // A row with a list holds the list's id, an integer. That of d holds a blob, its empty set of
    // alarms, in the row itself.
    EXPECT_EQ(answerOf(path, "SELECT title, typeof(alarms), length(alarms) < 8 FROM items ORDER BY start"),
              "a integer 1\nb integer 1\nc integer 1\nd blob 1\ne integer 1\n");
    EXPECT_EQ(answerOf(path, "SELECT count(DISTINCT alarms) FROM items WHERE title IN ('a', 'b', 'c')"), "1\n");
    auto store = EKEventStore::make();
    ASSERT_EQ(alarmsRead(store), asImported);
    const std::string before = exported(store);

    auto events = fetch(store, at(2026, 3, 1), at(2026, 4, 1));
    events[1]->alarms().front()->relativeOffset = -7200; // b, in place
    // The first alarm was changed through the object itself; handing the alarms back to the event
    // sets them anew before the save.
    events[1]->setAlarms(events[1]->alarms());
    events[2]->setAlarms({}); // c: none
    events[3]->addAlarm(EKAlarm::alarmWithRelativeOffset(-600)); // d: a new one
    for (int k : {1, 2, 3}) ASSERT_TRUE(store->saveEventSpanCommitError(events[k], EKSpanThisEvent, false));
    ASSERT_TRUE(store->commit());

    const std::vector<std::string> edited = {"a -3600 3300", "b -7200 3300", "c", "d -600", "e 3300"};
    EXPECT_EQ(alarmsRead(store), edited);
    auto again = EKEventStore::make();
    EXPECT_EQ(alarmsRead(again), edited);
    // The shared list stays for a and e's for e, and b and d each brought a new one. Event c names
    // none any more.
    EXPECT_EQ(answerOf(path, "SELECT count(*) FROM alarm_lists"), "4\n");
    // The events not edited are written as they were.
    const std::string after = exported(again);
    // The line break is part of the text searched for, so that "UID:a" cannot match a longer UID.
    // What is compared is the part from there up to the event's END:VEVENT.
    for (const char* uid : {"UID:a\r\n", "UID:e\r\n"}) {
        const size_t b = before.find(uid), a = after.find(uid);
        ASSERT_NE(b, std::string::npos);
        ASSERT_NE(a, std::string::npos);
        EXPECT_EQ(after.substr(a, after.find("END:VEVENT", a) - a), before.substr(b, before.find("END:VEVENT", b) - b));
    }
}

// A store of the version before the lists, whose rows hold their coded alarms, reads as it did:
// as it is where it can only be read, and upgraded in place by an open for writing, its rows
// left as they are until they are written again.
TEST_F(StoredAlarmListsTest, ARowHoldingItsCodedAlarmsReadsAsItDidAndAnUpgradeKeepsIt) {
    const std::string before = exported(EKEventStore::make());
    // Each id is replaced by the coded alarms of the list it names before the table of lists is
    // dropped. The row of d already holds its own and is left out by the typeof test.
    ASSERT_EQ(SpoiledStore::run(path, "UPDATE items SET alarms = (SELECT coded FROM alarm_lists WHERE id = items.alarms) "
                                      "WHERE typeof(alarms) = 'integer'; DROP TABLE alarm_lists; PRAGMA user_version=3;"),
              "");
    const std::string older = bytesOf(path);
    {
        auto reader = EKEventStoreMakeForReading();
        EXPECT_EQ(alarmsRead(reader), asImported);
        EXPECT_EQ(exported(reader), before);
    }
    EXPECT_EQ(bytesOf(path), older) << "read as it is";
    auto store = EKEventStore::make();
    EXPECT_EQ(alarmsRead(store), asImported);
    EXPECT_EQ(exported(store), before);
    // The file is now at version 4 with an empty table of lists: the upgrade made the table but
    // moved no alarms into it.
    EXPECT_EQ(answerOf(path, "SELECT (SELECT user_version FROM pragma_user_version), count(*) FROM alarm_lists"), "4 0\n");
    EXPECT_EQ(answerOf(path, "SELECT count(*) FROM items WHERE typeof(alarms) = 'blob'"), "5\n");
    // A row written again names its list; the others keep theirs.
    auto b = fetch(store, at(2026, 3, 3), at(2026, 3, 4)).at(0);
    // Only the notes change. Writing the row is enough to move its alarms into a list, even though
    // they are the same as before.
    b->notes = std::string("Bring the plan");
    ASSERT_TRUE(store->saveEventSpanCommitError(b, EKSpanThisEvent, true));
    EXPECT_EQ(answerOf(path, "SELECT title, typeof(alarms) FROM items WHERE title IN ('a', 'b') ORDER BY title"),
              "a blob\nb integer\n");
    EXPECT_EQ(alarmsRead(EKEventStore::make()), asImported);
}

// A commit that fails adds no list: the id it took is another list's in a later commit, and
// what the store object read stays each row's own.
TEST_F(StoredAlarmListsTest, AFailedCommitLeavesNoListAndLaterListsAreTheirOwn) {
    // The trigger lets the commit get under way and then aborts it at the row with this title, so
    // any list written for the event has to be undone with it.
    ASSERT_EQ(SpoiledStore::run(path, "CREATE TRIGGER refused BEFORE INSERT ON items WHEN NEW.title = 'Refused' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              "");
    auto store = EKEventStore::make();
    ASSERT_EQ(alarmsRead(store), asImported);
    auto refused = newEvent(store, "Refused", at(2026, 3, 20, 9));
    refused->addAlarm(EKAlarm::alarmWithRelativeOffset(-60));
    NSError error;
    EXPECT_FALSE(store->saveEventSpanCommitError(refused, EKSpanThisEvent, true, &error));
    // The lower-case word is the trigger's own message and not the event's title, so the reason
    // from SQLite did reach the error.
    EXPECT_NE(error.localizedDescription.find("refused"), std::string::npos) << error.localizedDescription;
    // Drops the refused event from the store object; still pending, it would make the commits
    // below fail in the same way.
    store->reset();
    EXPECT_EQ(answerOf(path, "SELECT count(*) FROM alarm_lists"), "2\n");
    // The offset of g, -60, is that of the refused event. A store object that remembered the id
    // from the failed commit would name it for g, although f's list may have taken that id in the
    // meantime; g would then show -120.
    for (auto [title, offset] : {std::pair{"f", -120}, std::pair{"g", -60}}) {
        auto e = newEvent(store, title, at(2026, 3, title[0] == 'f' ? 21 : 22, 9));
        e->addAlarm(EKAlarm::alarmWithRelativeOffset(offset));
        ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true, &error)) << error.localizedDescription;
    }
    std::vector<std::string> expected = asImported;
    expected.insert(expected.end(), {"f -120", "g -60"});
    // Asked of the store object that went through the failure, and then of a new one that knows
    // only the file.
    EXPECT_EQ(alarmsRead(store), expected);
    EXPECT_EQ(alarmsRead(EKEventStore::make()), expected);
}

// A list stays while some row names it, whichever way rows go (a removed event, alarms taken
// away, a removed calendar), and goes with the last of them; a list made later never takes the
// id of one gone, which another process may still hold decoded.
TEST_F(StoredAlarmListsTest, AListGoesWithTheLastRowNamingIt) {
    // Counts the lists whose named_by differs from the number of rows that really name them. It
    // must stay 0 after each step, as a count too high would keep a list for ever and one too low
    // would drop a list still in use.
    const std::string counted = "SELECT count(*) FROM alarm_lists l WHERE named_by != "
                                "(SELECT count(*) FROM items WHERE typeof(alarms) = 'integer' AND alarms = l.id)";
    auto store = EKEventStore::make();
    auto events = fetch(store, at(2026, 3, 1), at(2026, 4, 1));
    ASSERT_EQ(alarmsByTitle(events), asImported);
    const std::string firstIDs = answerOf(path, "SELECT group_concat(id) FROM alarm_lists");
    EXPECT_EQ(answerOf(path, counted), "0\n");
    struct Step {
        const char* what;
        std::function<bool()> change;
        const char* lists; // the titles of rows naming each list left, by list
    };
    // The steps build on one another and must run in this order, all on the events fetched above.
    // Where two lists are left the answer follows their ids, and e's list has the lower one, so it
    // comes before c's.
    const std::vector<Step> steps = {
        {"a and b removed, c keeps their list",
         [&] { return store->removeEventSpanCommitError(events[0], EKSpanThisEvent, false) &&
                      store->removeEventSpanCommitError(events[1], EKSpanThisEvent, true); },
         "e\nc\n"},
        {"e's alarm taken away",
         [&] { events[4]->setAlarms({});
               return store->saveEventSpanCommitError(events[4], EKSpanThisEvent, true); },
         "c\n"},
        {"d given an alarm of its own",
         [&] { events[3]->addAlarm(EKAlarm::alarmWithRelativeOffset(-600));
               return store->saveEventSpanCommitError(events[3], EKSpanThisEvent, true); },
         "c\nd\n"},
        {"c removed", [&] { return store->removeEventSpanCommitError(events[2], EKSpanThisEvent, true); }, "d\n"},
        {"the calendar removed", [&] { return store->removeCalendarCommitError(events[3]->calendar, true); }, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.change());
        EXPECT_EQ(answerOf(path, "SELECT group_concat(title, ',') FROM alarm_lists l JOIN items i ON i.alarms = l.id "
                                 "AND typeof(i.alarms) = 'integer' GROUP BY l.id ORDER BY l.id"),
                  step.lists);
        // No list is left without a row that names it. The query before could not show this, as
        // its join passes over such a list.
        EXPECT_EQ(answerOf(path, "SELECT count(*) FROM alarm_lists WHERE id NOT IN "
                                 "(SELECT alarms FROM items WHERE typeof(alarms) = 'integer')"),
                  "0\n");
        EXPECT_EQ(answerOf(path, counted), "0\n");
    }
    EXPECT_EQ(firstIDs, "1,2\n");
    // Three lists were made in all, the two of the import and d's, which took id 3 although 1 was
    // free by then. The table is empty now, but SQLite keeps the 3 here and so gives none of these
    // ids again.
    EXPECT_EQ(answerOf(path, "SELECT seq FROM sqlite_sequence WHERE name = 'alarm_lists'"), "3\n");
}

// Lists are looked up by a hash of their coding: lists of one hash are told apart by the
// coding itself, so a row gets the list of its own alarms and no new one, whichever of them
// comes first.
TEST_F(StoredAlarmListsTest, ListsOfOneHashAreToldApartByTheirCoding) {
    // The true hashes are put aside first, because the rounds below overwrite them and the second
    // has to set one back.
    ASSERT_EQ(SpoiledStore::run(path, "CREATE TABLE hashes AS SELECT id, hash FROM alarm_lists"), "");
    const std::string ofA = "(SELECT alarms FROM items WHERE title = 'a')", ofE = "(SELECT alarms FROM items WHERE title = 'e')";
    // Each list in turn takes the hash of the other, and a row is given the other's alarms.
    for (auto [list, other, row, from] : {std::tuple{ofA, ofE, 3, 4}, std::tuple{ofE, ofA, 4, 0}}) {
        ASSERT_EQ(SpoiledStore::run(path, "UPDATE alarm_lists SET hash = (SELECT hash FROM hashes WHERE id = " +
                                              (list == ofA ? ofE : ofA) + ") WHERE id = " + list +
                                              "; UPDATE alarm_lists SET hash = (SELECT hash FROM hashes WHERE id = " +
                                              other + ") WHERE id = " + other),
                  "");
        // A new store object in each round, so that it reads the lists as the statements above
        // left them.
        auto store = EKEventStore::make();
        auto events = fetch(store, at(2026, 3, 1), at(2026, 4, 1));
        events[(size_t)row]->setAlarms(events[(size_t)from]->alarms());
        ASSERT_TRUE(store->saveEventSpanCommitError(events[(size_t)row], EKSpanThisEvent, true));
    }
    std::vector<std::string> expected = asImported;
    expected[3] = "d 3300";       // e's
    expected[4] = "e -3600 3300"; // a's
    EXPECT_EQ(alarmsRead(EKEventStore::make()), expected);
    // Still the two lists of the import: e's is now named by d, and e has joined a, b and c on
    // theirs.
    EXPECT_EQ(answerOf(path, "SELECT count(*) FROM alarm_lists"), "2\n");
    EXPECT_EQ(answerOf(path, "SELECT count(DISTINCT alarms) FROM items WHERE title IN ('a', 'e')"), "1\n");
}

// A row naming a list the file does not hold (another program's doing) fails the read with
// the reason, shows nothing of the calendar rather than a part, and leaves the file as it is.
TEST_F(StoredAlarmListsTest, ARowNamingAMissingListFailsTheReadAndLeavesTheFile) {
    // Takes away e's list and leaves the row of e with an id that leads nowhere. The other four
    // rows are still good.
    ASSERT_EQ(SpoiledStore::run(path, "DELETE FROM alarm_lists WHERE id = (SELECT alarms FROM items WHERE title = 'e')"), "");
    const std::string spoiled = bytesOf(path);
    auto store = EKEventStore::make();
    EXPECT_EQ(eventCount(store), 0u);
    NSError error;
    std::string text;
    EXPECT_FALSE(EKICalendarExportCalendar(store, "Work", &text, &error));
    EXPECT_NE(error.localizedDescription.find("alarms"), std::string::npos) << error.localizedDescription;
    EXPECT_NE(error.localizedDescription.find("missing"), std::string::npos) << error.localizedDescription;
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts[0].rfind("Calendar Cannot Be Read: ", 0), 0u) << prompts[0];
    // With the dot this lets go of the store object itself, unlike store->reset(), which drops its
    // pending changes. Released, it has finished with the file, and anything it would write on
    // closing is there to be compared.
    store.reset();
    EXPECT_EQ(bytesOf(path), spoiled);
}
