// A store the device may only read, and a damaged store: what a handle shows, what a save says,
// the platform's alert, and that the file itself is never written.
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <sys/stat.h>
#include "AddressBookTestFixture.h"
#include "addressbook/ABStoreFile.h"
#include "foundation/NSFileManager.h"
#include "support/FailingReads.h"
#include "support/SpoiledStores.h"

namespace {

// Returns the whole file as a string, so that tests can compare a store byte for byte before and
// after. A file that is gone gives <missing>, which cannot match the bytes of a stored book, so a
// deleted store fails the comparison too.
std::string bytesOf(const std::string& path) {
    return NSFileManager::defaultManager().contentsAtPath(path).value_or("<missing>");
}

// Base for the tests that spoil the store or its device. The prompts a test causes are collected
// in a list, so it can count them; TearDown undoes the device settings, which are reached through
// Device::current() and are not part of the fixture.
class StoreAccessTest : public AddressBookTest {
protected:
    void TearDown() override {
        Device::current().setReadOnly(false);
        // The presenter set by recordPrompts holds a pointer to this fixture and must be gone
        // before the fixture is.
        Device::current().setPromptPresenter(nullptr);
    }

    // Three saved people; every handle is released afterwards, so the whole store is in its file.
    void seedThree() {
        ABAddressBookRef book = open();
        for (const char* name : {"Anna", "Bert", "Carl"}) addPerson(book, name, "Berg");
        ASSERT_TRUE(ABAddressBookSave(book));
    }

    // Prompts the platform shows, as "title: message".
    std::vector<std::string> prompts;
    void recordPrompts() {
        Device::current().setPromptPresenter([this](const std::string& title, const std::string& message,
                                                    const std::vector<std::string>&, std::function<void(int)> done) {
            // The prompt is answered at once with 0, so no caller waits for a user; the check
            // covers a prompt that comes without a done function.
            prompts.push_back(title + ": " + message);
            if (done) done(0);
        });
    }
};

TEST_F(StoreAccessTest, AReadOnlyStoreShowsItsContactsAndEverySaveFailsWithTheStoresError) {
    seedThree();
    const std::string store = ABAddressBookStorePath();
    const std::string before = bytesOf(store);
    Device::current().setReadOnly(true);

    ABAddressBookRef book = open();
    ASSERT_TRUE(book);
    EXPECT_EQ(ABAddressBookGetPersonCount(book), 3);
    std::vector<ABRecordRef> found = ABAddressBookCopyPeopleWithName(book, "anna");
    ASSERT_EQ(found.size(), 1u) << "the name search works on a read-only store";

    struct Case {
        const char* name;
        std::function<void(const ABAddressBookRef&)> change;
    };
    const std::vector<Case> cases = {
        {"a new person", [](const ABAddressBookRef& b) { addPerson(b, "Dora", "Ek"); }},
        {"a removal", [](const ABAddressBookRef& b) {
             ASSERT_TRUE(ABAddressBookRemoveRecord(b, ABAddressBookCopyArrayOfAllPeople(b).front()));
         }},
        {"an edit", [](const ABAddressBookRef& b) {
             ASSERT_TRUE(ABRecordSetValue(ABAddressBookCopyArrayOfAllPeople(b).back(), kABPersonNoteProperty,
                                          std::string("note")));
         }},
    };
    // The cases share one handle. Each change is accepted in memory, fails at the save and stays
    // pending, so the revert at the end of the round is needed to give the next case three people
    // and no pending change.
    for (const Case& c : cases) {
        c.change(book);
        NSError error;
        EXPECT_FALSE(ABAddressBookSave(book, &error)) << c.name;
        EXPECT_NE(error.localizedDescription.find("readonly"), std::string::npos)
            << c.name << ": " << error.localizedDescription;
        EXPECT_TRUE(ABAddressBookHasUnsavedChanges(book)) << c.name << ": the change is kept in the handle";
        ABAddressBookRevert(book);
    }
    EXPECT_EQ(bytesOf(store), before) << "the store file is not written";

    Device::current().setReadOnly(false);
    EXPECT_EQ(ABAddressBookGetPersonCount(open()), 3);
}

// Overwrites one page of the store with bytes that no page holds.
void damagePage(const std::string& path, long page, size_t offsetInPage, size_t length) {
    // The page size is asked of the file itself on a read-only connection, which is closed before
    // the bytes are written through a plain stream. SQLite takes no part in the write, so no
    // transaction records it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    long pageSize = 4096;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        pageSize = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f);
    // SQLite numbers pages from 1, so page 3 of 4096 bytes with offset 0 starts at byte 8192.
    f.seekp((page - 1) * pageSize + (long)offsetInPage);
    // The pattern starts 0xA5, 0xA2, 0xAB. A b-tree page begins with its type, and 0xA5 is no
    // valid type, so a page overwritten from offset 0 reads as malformed; on page 1 it is the
    // file's header that breaks.
    for (size_t i = 0; i < length; ++i) f.put((char)(0xA5 ^ (i * 7)));
}

// Looks up where the b-tree of a table or an index begins; sqlite_master lists both under their
// names, so one query serves the people and the member index alike. A name that is not listed, or
// a file that does not open, gives 0, which is no page number.
long rootPageOf(const std::string& path, const std::string& name) {
    sqlite3* db = nullptr;
    long page = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) page = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
    }
    // sqlite3_open_v2 can hand out a connection even when it fails, so the close stands outside
    // the success branch; closing a null pointer does nothing.
    sqlite3_close(db);
    return page;
}

TEST_F(StoreAccessTest, ADamagedStoreIsReportedOnceAndLeftAsItIs) {
    struct Case {
        const char* name;
        const char* table; // whose root page is overwritten; null: the file's header
    };
    // The member index by person: met by the check alone (a whole read does not walk it).
    for (const Case& c : {Case{"the file's header", nullptr}, Case{"the people", "people"},
                          Case{"the name index", "name_words"}, Case{"the member index", "group_members_person"}}) {
        // Made in one device and found damaged in another, as a store made by an earlier run.
        TemporaryFolder made, device;
        // The store is built under one folder and copied to another because a store is checked
        // when the process first opens it: at its new path it has not been checked yet, so the
        // damage is there for that first check to meet.
        Device::useFolder(made.path());
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        seedThree();
        const std::string madeStore = ABAddressBookStorePath();
        Device::useFolder(device.path());
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        const std::string store = ABAddressBookStorePath();
        std::filesystem::copy_file(madeStore, store);
        if (c.table) damagePage(store, rootPageOf(store, c.table), 0, 64);
        else damagePage(store, 1, 0, 100);
        const std::string damaged = bytesOf(store);
        prompts.clear();
        recordPrompts();

        NSError error;
        EXPECT_FALSE(ABAddressBookCreateWithOptions(nullptr, &error)) << c.name;
        EXPECT_NE(error.localizedDescription.find(store + " is damaged and was left untouched"), std::string::npos)
            << c.name << ": " << error.localizedDescription;
        ASSERT_EQ(prompts.size(), 1u) << c.name;
        EXPECT_NE(prompts[0].find("Address Book Damaged: "), std::string::npos) << prompts[0];
        EXPECT_NE(prompts[0].find(store), std::string::npos) << "the alert names the file";

        EXPECT_FALSE(ABAddressBookCreate()) << c.name;
        NSError again;
        EXPECT_FALSE(ABAddressBookCreateReportingError(&again));
        EXPECT_EQ(again.localizedDescription, error.localizedDescription);
        EXPECT_EQ(prompts.size(), 1u) << c.name << ": the alert is shown once";
        EXPECT_EQ(bytesOf(store), damaged) << c.name << ": the file is kept as it is";
        Device::current().setPromptPresenter(nullptr);
    }
}

TEST_F(StoreAccessTest, AReadThatFailsAsMalformedMarksTheStoreDamaged) {
    seedThree(); // the store was checked when this process first opened it
    const std::string store = ABAddressBookStorePath();
    // Another program overwrites the people afterwards.
    damagePage(store, rootPageOf(store, "people"), 0, 64);
    const std::string damaged = bytesOf(store);
    recordPrompts();
    ABAddressBookRef book = open();
    ASSERT_TRUE(book) << "opened before anything is read";
    // This call is the first read. It has no error to return, so the failure shows as a count of
    // 0, as the prompt and, further down, as the error of ABAddressBookCheckStoreRead.
    EXPECT_EQ(ABAddressBookGetPersonCount(book), 0);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find(store), std::string::npos);
    NSError error;
    EXPECT_FALSE(ABAddressBookAddRecord(book, ABPersonCreate(), &error)) << "nothing is added to it";
    EXPECT_NE(error.localizedDescription.find(store + " is damaged and was left untouched"), std::string::npos)
        << error.localizedDescription;
    NSError readError;
    EXPECT_FALSE(ABAddressBookCheckStoreRead(book, &readError));
    EXPECT_EQ(readError.localizedDescription, error.localizedDescription);
    EXPECT_FALSE(ABAddressBookCreate()) << "the store is refused for the rest of the run";
    // The handle is released before the bytes are compared, so that anything its end might write
    // would show.
    book.reset();
    EXPECT_EQ(bytesOf(store), damaged) << "neither the save nor the handle's end wrote to it";
    EXPECT_EQ(prompts.size(), 1u);
}

TEST_F(StoreAccessTest, ADamageBehindValuesSharedFromAnEarlierReadIsMetAtTheSaveAndToldOnce) {
    seedThree();
    const std::string store = ABAddressBookStorePath();
    ABAddressBookRef earlier = open();
    // This whole read has to come before the damage: the values it makes are what the next handle
    // takes, which is why that one counts three people in spite of the broken page.
    ASSERT_EQ(ABAddressBookGetPersonCount(earlier), 3);
    // Another program overwrites the people's page in the file without a transaction: the
    // store's version does not move, so the next handle takes what the earlier one read.
    damagePage(store, rootPageOf(store, "people"), 0, 64);
    const std::string damaged = bytesOf(store);
    recordPrompts();
    ABAddressBookRef book = open();
    ASSERT_EQ(ABAddressBookGetPersonCount(book), 3);
    // A pending change is needed so that the save has something to write and must go to the
    // store's own pages, where the damage is found.
    ABRecordSetValue(ABAddressBookCopyArrayOfAllPeople(book)[0], kABPersonFirstNameProperty, std::string("Anja"));
    NSError error;
    EXPECT_FALSE(ABAddressBookSave(book, &error));
    EXPECT_NE(error.localizedDescription.find(store + " is damaged and was left untouched"), std::string::npos)
        << error.localizedDescription;
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_FALSE(ABAddressBookCreate()) << "the store is refused for the rest of the run";
    ABAddressBookRemoveRecord(earlier, ABAddressBookCopyArrayOfAllPeople(earlier)[1]);
    EXPECT_FALSE(ABAddressBookSave(earlier));
    EXPECT_EQ(prompts.size(), 1u) << "the alert is shown once";
    book.reset();
    earlier.reset();
    EXPECT_EQ(bytesOf(store), damaged) << "neither the saves nor the handles' ends wrote to it";
}

TEST_F(StoreAccessTest, AReadByIdThatMeetsADamagedPageFailsAsAWholeReadDoes) {
    seedThree();
    const std::string store = ABAddressBookStorePath();
    ABAddressBookRef book = open();
    std::vector<ABRecordID> ids;
    // Walking all people makes this handle finish its whole read while the file is still intact;
    // the ids are what the later call works from.
    for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(book)) ids.push_back(ABRecordGetRecordID(p));
    ASSERT_EQ(ids.size(), 3u);
    // Another program overwrites a page meanwhile: the index of group members by person, which
    // only a read by id uses (a whole read walks the groups), so it is met first there.
    damagePage(store, rootPageOf(store, "group_members_person"), 0, 64);
    const std::string damaged = bytesOf(store);
    recordPrompts();
    NSError error;
    // Reading by id goes through the overwritten index, fails with the text used for any damaged
    // store and raises the prompt. The repeat below fails without a prompt, and adding a person is
    // refused from then on.
    EXPECT_FALSE(ABAddressBookRefreshPeopleWithRecordIDs(book, ids, &error));
    EXPECT_NE(error.localizedDescription.find(store + " is damaged and was left untouched"), std::string::npos)
        << error.localizedDescription;
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_FALSE(ABAddressBookAddRecord(book, ABPersonCreate())) << "nothing is added to it";
    NSError again;
    EXPECT_FALSE(ABAddressBookRefreshPeopleWithRecordIDs(book, ids, &again));
    EXPECT_EQ(prompts.size(), 1u) << "the alert is shown once";
    book.reset();
    EXPECT_EQ(bytesOf(store), damaged);
}

TEST_F(StoreAccessTest, AFolderInTheStoresPlaceIsToldOnceWithTheSystemsReason) {
    const std::string store = ABAddressBookStorePath();
    // The path of the store itself becomes a directory, so the name is taken but SQLite cannot
    // open it.
    std::filesystem::create_directories(store);
    recordPrompts();
    NSError error;
    EXPECT_FALSE(ABAddressBookCreateWithOptions(nullptr, &error));
    EXPECT_NE(error.localizedDescription.find("(Is a directory)"), std::string::npos) << error.localizedDescription;
    EXPECT_FALSE(ABAddressBookCreateWithOptions(nullptr, nullptr));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "Address Book Cannot Be Opened: The address book file " + store +
                              " cannot be opened: unable to open database file (Is a directory).");
    EXPECT_TRUE(std::filesystem::is_empty(store));
}

} // namespace

namespace {


// Puts a store into states it can be found in: the wrong kind of file, missing tables, another
// program's data, a failing read. Prompts are recorded from SetUp on, and copiedStore and
// useDevice give a test a device folder of its own, in which the store has not been opened yet.
class StoreFileStateTest : public StoreAccessTest {
protected:
    void SetUp() override {
        StoreAccessTest::SetUp();
        recordPrompts();
    }
    // A device folder of its own, holding a copy of a store of three people (one with a photo)
    // that another device made, as a store an earlier run made.
    std::string copiedStore(const TemporaryFolder& device) {
        // The making folder lasts for this call alone, while the caller owns device and must keep
        // it as long as it uses the returned path.
        TemporaryFolder made;
        Device::useFolder(made.path());
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        {
            // The block ends the handle before the copy, because only the main file is copied and
            // SQLite may keep saved pages in a -wal file while a connection is open.
            ABAddressBookRef book = open();
            for (const char* name : {"Anna", "Bert", "Carl"}) addPerson(book, name, "Berg");
            ABPersonSetImageData(ABAddressBookCopyArrayOfAllPeople(book).front(), ABData(3000, 0x42), nullptr);
            EXPECT_TRUE(ABAddressBookSave(book));
        }
        const std::string from = ABAddressBookStorePath();
        useDevice(device.path());
        const std::string store = ABAddressBookStorePath();
        std::filesystem::create_directories(std::filesystem::path(store).parent_path());
        std::filesystem::copy_file(from, store);
        return store;
    }
    static void useDevice(const std::string& folder) {
        Device::useFolder(folder);
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    }
    static ABAddressBookRef tryOpen(NSError* error) { return ABAddressBookCreateWithOptions(nullptr, error); }
};

TEST_F(StoreFileStateTest, AnEmptyFileOrADeviceInTheStoresPlaceIsDamageLeftAsItIs) {
    const std::vector<SpoiledStore::Spoiling> cases = {
        {"an empty file", SpoiledStore::empty},
        {"a link to /dev/zero", SpoiledStore::linkToDevZero},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
    };
    for (const auto& c : cases) {
        TemporaryFolder device;
        useDevice(device.path());
        const std::string store = ABAddressBookStorePath();
        std::filesystem::create_directories(std::filesystem::path(store).parent_path());
        c.spoil(store);
        // entryAt is used in place of bytesOf, because a plain read of /dev/zero never ends and
        // one of a pipe without a writer waits.
        const std::string before = SpoiledStore::entryAt(store);
        prompts.clear();
        for (int attempt = 0; attempt < 2; ++attempt) {
            NSError error;
            EXPECT_FALSE(tryOpen(&error)) << c.name;
            EXPECT_EQ(error.localizedDescription, "The address book " + store + " is damaged and was left untouched.")
                << c.name;
        }
        ASSERT_EQ(prompts.size(), 1u) << c.name;
        EXPECT_EQ(prompts[0].rfind("Address Book Damaged: The address book file " + store, 0), 0u) << prompts[0];
        EXPECT_EQ(SpoiledStore::entryAt(store), before) << c.name;
        // SQLite keeps its write-ahead log beside the database under this suffix, so its absence
        // shows that no log was left for the refused file.
        EXPECT_FALSE(std::filesystem::exists(store + "-wal")) << c.name;
    }
}

TEST_F(StoreFileStateTest, AStoreWithoutATableOrColumnThisVersionReadsIsToldAndLeftAsItIs) {
    auto cases = SpoiledStore::schemaChanges({"people.nickname", "people.vcard_uid", "multi_values.label"},
                                             {"images", "groups", "name_words", "meta"});
    for (const auto& c : cases) {
        TemporaryFolder device;
        const std::string store = copiedStore(device);
        c.spoil(store);
        const std::string before = bytesOf(store);
        // The expected SQLite text is made from the case's name. A name that starts "table images
        // " gives substr(6, 12 - 6), which is "images"; one that starts "column people.nickname "
        // gives substr(7, 22 - 7), which is "people.nickname". With no further space, find returns
        // npos and substr runs to the end of the name.
        const std::string missing = c.name.rfind("table ", 0) == 0
                                        ? "no such table: " + c.name.substr(6, c.name.find(' ', 6) - 6)
                                        : "no such column: " + c.name.substr(7, c.name.find(' ', 7) - 7);
        prompts.clear();
        for (int attempt = 0; attempt < 2; ++attempt) {
            NSError error;
            EXPECT_FALSE(tryOpen(&error)) << c.name;
            EXPECT_EQ(error.localizedDescription, "The address book store " + store + " cannot be read: " + missing)
                << c.name;
        }
        ASSERT_EQ(prompts.size(), 1u) << c.name;
        EXPECT_EQ(prompts[0], "Address Book Cannot Be Read: The address book file " + store + " cannot be read: " +
                                  missing + ". It was left untouched.");
        // A schema that lacks something is kept apart from damage: the store is refused and told
        // once, yet its path is not marked as damaged.
        EXPECT_FALSE(ABStoreIsKnownDamaged(store)) << c.name;
        EXPECT_EQ(bytesOf(store), before) << c.name;
    }
}

TEST_F(StoreFileStateTest, APhotoWhoseTableWentAwayAfterTheReadFailsTheCheckNotTheCard) {
    TemporaryFolder device;
    const std::string store = copiedStore(device);
    ABAddressBookRef book = open();
    ASSERT_TRUE(book);
    NSError error;
    ASSERT_TRUE(ABAddressBookCheckStoreRead(book, &error)) << error.localizedDescription;
    ASSERT_EQ(SpoiledStore::run(store, "DROP TABLE images"), "");
    ABRecordRef anna = ABAddressBookCopyArrayOfAllPeople(book).front();
    // Whether there is a photo is still known to the handle after the table is gone, but the bytes
    // have to come from the store; so this holds while the copy below fails, and the check then
    // reports the failure.
    ASSERT_TRUE(ABPersonHasImageData(anna));
    EXPECT_FALSE(ABPersonCopyImageData(anna));
    EXPECT_FALSE(ABAddressBookCheckStoreRead(book, &error)) << "a tool never writes the card without its photo";
    EXPECT_NE(error.localizedDescription.find("no such table: images"), std::string::npos) << error.localizedDescription;
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind("Address Book Cannot Be Read: ", 0), 0u) << prompts[0];
}

TEST_F(StoreFileStateTest, AnotherProgramsDatabaseIsRefusedUntouchedAndAFileWithoutTablesBecomesAStore) {
    {
        TemporaryFolder device;
        useDevice(device.path());
        const std::string store = ABAddressBookStorePath();
        std::filesystem::create_directories(std::filesystem::path(store).parent_path());
        // A database of some other program is not a store, but it is not damaged either, so it
        // gets a text of its own and not the one for damage.
        SpoiledStore::foreign(store);
        const std::string before = bytesOf(store);
        NSError error;
        EXPECT_FALSE(tryOpen(&error));
        EXPECT_EQ(error.localizedDescription,
                  std::string("The address book store cannot be opened: ") + ABStoreFile::kNotAStoreText);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0], "Address Book Cannot Be Opened: The address book file " + store + " cannot be opened: " +
                                  ABStoreFile::kNotAStoreText + ".");
        EXPECT_EQ(bytesOf(store), before);
        EXPECT_FALSE(std::filesystem::exists(store + "-wal"));
    }
    {
        TemporaryFolder device;
        useDevice(device.path());
        const std::string store = ABAddressBookStorePath();
        std::filesystem::create_directories(std::filesystem::path(store).parent_path());
        // A file without tables has no contents to protect, so the handle opens and makes it into
        // a store; the count through a second handle shows that the person was really stored.
        SpoiledStore::noTables(store);
        ABAddressBookRef book = open();
        ASSERT_TRUE(book);
        addPerson(book, "Anna", "Berg");
        ASSERT_TRUE(ABAddressBookSave(book));
        EXPECT_EQ(ABAddressBookGetPersonCount(open()), 1);
    }
}

TEST_F(StoreFileStateTest, ANewStoreIsNeverAnEmptyFile) {
    const std::string store = ABAddressBookStorePath();
    const auto platform = std::filesystem::path(store).parent_path();
    ABAddressBookRef book = open();
    ASSERT_TRUE(book);
    EXPECT_GT(std::filesystem::file_size(store), 0u) << "the schema is in the file from its first moment";
    for (const auto& e : std::filesystem::directory_iterator(platform))
        EXPECT_EQ(e.path().filename().string().find(".new-"), std::string::npos) << e.path();
    EXPECT_EQ(ABAddressBookGetPersonCount(book), 0);
}

TEST_F(StoreFileStateTest, AnIOErrorDuringTheFirstCheckIsToldAsSuchAndTheNextHandleReadsTheStore) {
    TemporaryFolder device;
    const std::string store = copiedStore(device);
    const std::string before = bytesOf(store);
    // The counter is compared with its value from before, so failures injected earlier in the
    // process do not disturb the check for exactly one more.
    const int failedBefore = FailingReads::failedReads();
    // A read of the check, which runs on a read-only connection of its own beside the first read.
    FailingReads::failRead(store, 3, true);
    NSError error;
    EXPECT_FALSE(tryOpen(&error));
    EXPECT_EQ(FailingReads::failedReads(), failedBefore + 1);
    EXPECT_EQ(error.localizedDescription,
              "The address book store " + store + " cannot be read: an I/O error reading " + store);
    // An I/O error says nothing about the content of the file, so the path must not be marked as
    // damaged. The next handle can therefore open the same store and read all three people.
    EXPECT_FALSE(ABStoreIsKnownDamaged(store));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind("Address Book Cannot Be Read: ", 0), 0u) << prompts[0];
    ABAddressBookRef next = open();
    ASSERT_TRUE(next);
    EXPECT_EQ(ABAddressBookGetPersonCount(next), 3);
    EXPECT_EQ(bytesOf(store), before);
}

} // namespace
