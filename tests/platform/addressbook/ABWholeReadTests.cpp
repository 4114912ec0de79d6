// The whole read of a big book, which a handle reads in parts side by side: each person as a
// read of that person alone gives it, groups and linked cards whole, one book however saves
// fall between the parts' reads, and a damaged page that any part meets handled as in a read
// of the whole on one connection.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <sqlite3.h>
#include <thread>
#include "AddressBookTestFixture.h"
#include "addressbook/ABInternal.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "support/GeneratedAddressBook.h"

namespace {

// The deletions in seed take 619 of them: 124 by the step of 97, 500 by the run, less 5 that fall
// in both. A filled book of 12000 thus leaves 11381 people stored.
constexpr int kPeople = 12000; // read in more than one part wherever there are cores for it

// Reads the first column of each row over a connection of its own, so the expected values don't
// pass through the address book code under test. A failed open or prepare gives an empty vector,
// as a query without rows does, so callers also check sizes or emptiness.
std::vector<int64_t> column(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<int64_t> out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) out.push_back(sqlite3_column_int64(s, 0));
        // Finalizing a null statement does nothing, so a failed prepare needs no branch of its
        // own.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

class WholeReadTest : public AddressBookTest {
protected:
    // The generated book with gaps in its ids (every 97th person and a run of 500 deleted), and
    // its first and last person linked.
    void seed() {
        ABAddressBookRef book = open();
        GeneratedAddressBookOptions options;
        options.people = kPeople;
        options.groups = 6;
        ASSERT_TRUE(GeneratedAddressBook::fill(book, options));
        std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(book);
        // Linked before the deletions, which spare both ends: index 0 gives 0 and index 11999
        // gives 68 modulo 97, and neither lies in the run from 4000 to 4499.
        ASSERT_TRUE(ABPersonLinkPerson(people.front(), people.back()));
        // The vector is a copy, so removing records from the book doesn't shift the indexes the
        // loop goes by.
        for (size_t i = 0; i < people.size(); ++i)
            if (i % 97 == 5 || (i >= 4000 && i < 4500)) {
                ASSERT_TRUE(ABAddressBookRemoveRecord(book, people[i]));
            }
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    // Asked for anew at each call because the path follows the device folder in use. A test that
    // switches folders has to keep the old path beforehand if it still needs it.
    static std::string store() { return ABAddressBookStorePath(); }
};

TEST_F(WholeReadTest, EachPersonReadsAsAReadOfThatPersonAlone) {
    seed();
    // Only the difference from this count matters, so reads made earlier in the process don't
    // disturb the checks.
    const long reads = ABAddressBookWholeBookReadCount();
    ABAddressBookRef whole = open(), alone = open();
    const std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(whole);
    EXPECT_EQ(ABAddressBookWholeBookReadCount(), reads + 1);

    const std::vector<int64_t> stored = column(store(), "SELECT id FROM people ORDER BY id");
    ASSERT_EQ(people.size(), stored.size());
    for (size_t i = 0; i < people.size(); ++i) {
        const ABRecordID id = ABRecordGetRecordID(people[i]);
        // Ids have gaps, so an index doesn't give the id. Comparing with the sorted column catches
        // a person left out, doubled or misplaced where two parts meet.
        ASSERT_EQ(id, stored[i]) << "every stored person once, in id order";
        ABRecordRef single = ABAddressBookGetPersonWithRecordID(alone, id);
        ASSERT_TRUE(single) << id;
        for (const ABPersonPropertyInfo& property : ABPersonPropertyTable())
            ASSERT_EQ(ABRecordCopyValue(people[i], property.id), ABRecordCopyValue(single, property.id))
                << "person " << id << ", property " << property.id;
        // Compared through the pointers: the two handles need equal words, not the same object.
        ASSERT_EQ(*people[i]->nameWords, *single->nameWords) << "person " << id;
        // The search stops at the first neighbours that don't strictly rise, so reaching the end
        // also rules out a property stored twice. Keys 1, 3, 3 would stop at the second pair.
        ASSERT_TRUE(std::adjacent_find(people[i]->values->begin(), people[i]->values->end(), [](const auto& a, const auto& b) {
                        return a.first >= b.first;
                    }) == people[i]->values->end())
            << "person " << id << ": values in property order";
    }
    EXPECT_EQ(ABAddressBookWholeBookReadCount(), reads + 1) << "the other handle read people by id only";

    for (const ABRecordRef& group : ABAddressBookCopyArrayOfAllGroups(whole)) {
        std::vector<int64_t> members;
        for (const ABRecordRef& m : ABGroupCopyArrayOfAllMembers(group)) members.push_back(ABRecordGetRecordID(m));
        EXPECT_EQ(members, column(store(), "SELECT person_id FROM group_members WHERE group_id = " +
                                               std::to_string(ABRecordGetRecordID(group)) + " ORDER BY position"));
        // Without this, two empty lists would compare equal and the check above would prove
        // nothing, all the more as a failed query gives an empty list too.
        EXPECT_FALSE(members.empty());
    }
    const std::vector<ABRecordRef> linked = ABPersonCopyArrayOfAllLinkedPeople(people.front());
    // The list counts the person asked about as well, hence two for one link. The next check
    // compares pointers: the linked card must be the very object the whole read put at the end.
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_TRUE(linked[0] == people.back() || linked[1] == people.back()) << "a link across the book";
    EXPECT_EQ(ABAddressBookCopyPeopleWithName(whole, firstName(people[people.size() / 2])).empty(), false);
}

// The people a read made live as long as someone holds them, each on its own: past their
// handle, in any order of letting go, on another thread than the one that read them, and as
// read by the handle that made the read or by one that took it over.
TEST_F(WholeReadTest, PeopleOfAReadLiveAsLongAsTheyAreHeldEachOnItsOwn) {
    seed();
    for (const bool takenOver : {false, true}) {
        SCOPED_TRACE(takenOver ? "taken from another handle's read" : "read by the handle");
        ABAddressBookRef first = open();
        std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(first);
        ABAddressBookRef book = first;
        if (takenOver) {
            book = open();
            // Keeps the first handle's people alive for the pointer comparison below, and lets go
            // of them at the end of this block so that they can't hold up the expiry checks.
            const std::vector<ABRecordRef> read = std::move(people);
            people = ABAddressBookCopyArrayOfAllPeople(book);
            ASSERT_EQ(people.size(), read.size());
            const auto phones = ABRecordCopyMultiValue(people[1], kABPersonPhoneProperty);
            ASSERT_TRUE(phones);
            // Equal pointers, not merely equal numbers, show that the phones were shared and not
            // read a second time.
            ASSERT_EQ(phones.get(), ABRecordCopyMultiValue(read[1], kABPersonPhoneProperty).get())
                << "the second handle took the first one's read";
        }
        // When the book was taken over, this drops the handle that made the read. Otherwise the
        // same handle lives on through the other reference until that is reset below.
        first.reset();
        ASSERT_GT(people.size(), 10000u);
        std::vector<std::pair<ABRecordID, std::optional<std::string>>> asRead;
        // Weak references watch each person without keeping it alive. The values to compare are
        // copied out beside them for the same reason.
        std::vector<std::weak_ptr<ABRecord>> watched;
        for (const ABRecordRef& p : people) {
            asRead.emplace_back(ABRecordGetRecordID(p), ABRecordCopyStringValue(p, kABPersonLastNameProperty));
            watched.push_back(p);
        }
        // From here on no handle is left, and the people are held by the vectors alone.
        book.reset();
        // Every seventh kept; the rest let go from the far end, half of them on another thread.
        std::vector<ABRecordRef> kept;
        for (size_t i = 0; i < people.size(); i += 7) kept.push_back(people[i]);
        std::vector<ABRecordRef> elsewhere;
        // Of indexes 0 to 7, 2, 4 and 6 go to the other thread, 1, 3 and 5 stay for the loop from
        // the end, and 0 and 7 are also in kept. Moving leaves null entries behind, so no second
        // reference remains here.
        for (size_t i = 0; i < people.size(); ++i)
            if (i % 7 != 0 && i % 2 == 0) elsewhere.push_back(std::move(people[i]));
        // The list is moved into the thread so that its last references are dropped there. The
        // join makes sure that has happened before expiry is checked.
        std::thread([list = std::move(elsewhere)]() mutable { list.clear(); }).join();
        while (!people.empty()) people.pop_back();
        for (size_t i = 0; i < watched.size(); ++i) {
            ASSERT_EQ(watched[i].expired(), i % 7 != 0) << "person " << asRead[i].first;
            if (i % 7) continue;
            const ABRecordRef p = watched[i].lock();
            ASSERT_EQ(ABRecordGetRecordID(p), asRead[i].first);
            ASSERT_EQ(ABRecordCopyStringValue(p, kABPersonLastNameProperty), asRead[i].second);
            // A person must still take changes with its handle gone. The expiry check after kept
            // is cleared then shows that the change left nothing holding on to it.
            ASSERT_TRUE(ABRecordSetValue(p, kABPersonNoteProperty, std::string("kept")));
        }
        kept.clear();
        for (const auto& w : watched) ASSERT_TRUE(w.expired());
    }
}

TEST_F(WholeReadTest, EveryReadIsOneBookWhileAnotherHandleKeepsSaving) {
    seed();
    // A note moves between the first and the last person with each save: a read whose parts
    // saw different saves would find it twice or not at all.
    std::vector<ABRecordID> ends;
    {
        ABAddressBookRef book = open();
        std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(book);
        // Only the ids leave this block, so the writer starts with its own handle and its own
        // records.
        ends = {ABRecordGetRecordID(people.front()), ABRecordGetRecordID(people.back())};
        ABRecordSetValue(people.front(), kABPersonNoteProperty, std::string("token"));
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    std::atomic<bool> done{false};
    std::atomic<int> saves{0};
    std::thread writer([&] {
        ABAddressBookRef book = ABAddressBookCreate();
        // Round 1 gives the note to the last person and takes it from the first, round 2 the
        // reverse. Both changes go into one save, so each stored state has exactly one holder.
        for (int round = 1; !done; ++round) {
            ABRecordSetValue(ABAddressBookGetPersonWithRecordID(book, ends[round % 2]), kABPersonNoteProperty,
                             std::string("token"));
            ABRecordRemoveValue(ABAddressBookGetPersonWithRecordID(book, ends[(round + 1) % 2]), kABPersonNoteProperty);
            if (ABAddressBookSave(book)) ++saves;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int read = 0; read < 25; ++read) {
        int holders = 0;
        // A new handle for each read, so that it can meet whatever the writer has saved by then.
        ABAddressBookRef book = open();
        for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(book))
            if (ABRecordCopyStringValue(p, kABPersonNoteProperty) == std::optional<std::string>("token")) ++holders;
        // This must not be an ASSERT: returning here would destroy a thread not yet joined, which
        // ends the process.
        EXPECT_EQ(holders, 1) << "read " << read << " after " << saves << " saves";
    }
    done = true;
    writer.join();
    // Guards against passing for want of any save to read across.
    EXPECT_GT(saves.load(), 0);
}

TEST_F(WholeReadTest, ASaveUnderWayIsNotWaitedForNorSeen) {
    seed();
    const size_t stored = column(store(), "SELECT id FROM people").size();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the insert stays uncommitted while the
    // book is read. The expected count was taken before it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO people(source_id, first_name) VALUES(0, 'Unsaved');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    ABAddressBookRef book = open();
    EXPECT_EQ(ABAddressBookCopyArrayOfAllPeople(book).size(), stored);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "did not wait for the lock";
    EXPECT_TRUE(ABAddressBookCopyPeopleWithName(book, "Unsaved").empty());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST_F(WholeReadTest, AStoreFromAnEarlierRunIsReadOnceWhileItIsChecked) {
    seed();
    // Taken before the folder changes, since afterwards store() names the new device's file.
    const std::string made = store();
    const size_t stored = column(made, "SELECT id FROM people").size();
    TemporaryFolder device; // the same store, not yet checked by this process
    Device::useFolder(device.path());
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    std::filesystem::copy_file(made, store());

    const long reads = ABAddressBookWholeBookReadCount();
    ABAddressBookRef book = open();
    ASSERT_TRUE(book);
    EXPECT_EQ(ABAddressBookCopyArrayOfAllPeople(book).size(), stored);
    // The count is answered from the people already read, which the counter below confirms.
    EXPECT_EQ(ABAddressBookGetPersonCount(book), (long)stored);
    EXPECT_EQ(ABAddressBookWholeBookReadCount(), reads + 1) << "read once, beside the check";

    ABAddressBookRef checked = open(); // a store already checked: read when asked for
    EXPECT_EQ(ABAddressBookWholeBookReadCount(), reads + 1);
    // The id comes from the first handle, which has its people already, so only the look-up on the
    // new handle could raise the counter.
    EXPECT_TRUE(ABAddressBookGetPersonWithRecordID(checked, ABRecordGetRecordID(ABAddressBookCopyArrayOfAllPeople(book)[7])));
    EXPECT_EQ(ABAddressBookWholeBookReadCount(), reads + 1) << "a look-up by id reads that person only";
}

TEST_F(WholeReadTest, ADamagedPageThatAPartMeetsIsToldOnceAndTheStoreLeftAsItIs) {
    struct Case {
        const char* table; // a leaf page of it, towards its end, is overwritten
    };
    for (const Case& c : {Case{"people"}, Case{"multi_values"}, Case{"name_words_person"}}) {
        // Each table gets a device of its own, so the damage and the state left by one case don't
        // reach the next.
        TemporaryFolder device;
        Device::useFolder(device.path());
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        seed(); // made by this process: not checked again
        // SQLite's dbstat table lists the pages of each table or index, and ordering by path puts
        // the leaves in tree order, which page numbers needn't follow.
        std::vector<int64_t> leaves = column(
            store(), std::string("SELECT pageno FROM dbstat WHERE name = '") + c.table + "' AND pagetype = 'leaf' ORDER BY path");
        ASSERT_GT(leaves.size(), 8u) << c.table;
        {
            // With 16 leaves this picks index 14, far enough in that good pages come before the
            // bad one.
            const int64_t page = leaves[leaves.size() * 7 / 8];
            std::fstream f(store(), std::ios::in | std::ios::out | std::ios::binary);
            ASSERT_TRUE(f);
            // Pages count from 1, so page 3 starts at byte 8192 when pages are 4096 bytes. The
            // writes land on the page's header, whose first byte becomes 0xA5, no valid b-tree
            // page type. The stream closes with this block, before the file is read back.
            f.seekp((page - 1) * 4096);
            for (int i = 0; i < 64; ++i) f.put((char)(0xA5 ^ (i * 7)));
        }
        // The fallback text makes a store that was deleted differ from the damaged bytes kept for
        // comparison.
        const auto bytes = [] { return NSFileManager::defaultManager().contentsAtPath(store()).value_or("<missing>"); };
        const std::string damaged = bytes();
        std::vector<std::string> prompts;
        Device::current().setPromptPresenter([&](const std::string& title, const std::string&,
                                                 const std::vector<std::string>&, std::function<void(int)> done) {
            prompts.push_back(title);
            if (done) done(0);
        });
        std::vector<std::string> log;
        NSLogSetCapture([&](const std::string& line) { log.push_back(line); });
        ABAddressBookRef book = open();
        ASSERT_TRUE(book) << c.table;
        // People from the good pages aren't shown either: the handle exists but its book is empty.
        EXPECT_EQ(ABAddressBookGetPersonCount(book), 0) << c.table;
        // Ended at once, because the capture writes to a vector local to this pass.
        NSLogSetCapture(nullptr);
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
            return line.find("is damaged (database disk image is malformed)") != std::string::npos;
        })) << c.table << ": the log names SQLite's reason";
        // Comparing the whole list checks the title and also that several parts meeting the damage
        // don't each prompt.
        EXPECT_EQ(prompts, std::vector<std::string>{"Address Book Damaged"}) << c.table;
        EXPECT_FALSE(ABAddressBookAddRecord(book, ABPersonCreate())) << c.table << ": nothing is added to it";
        EXPECT_FALSE(ABAddressBookCreate()) << c.table;
        // The handle is let go before the bytes are compared, so a write made on closing would
        // show up too.
        book.reset();
        EXPECT_EQ(bytes(), damaged) << c.table << ": the file is kept as it is";
        EXPECT_EQ(prompts.size(), 1u) << c.table;
        // The presenter refers to this pass's prompts, so it must not outlive them.
        Device::current().setPromptPresenter(nullptr);
    }
}

} // namespace
