// A process killed in the middle of a save leaves the store whole: all of that save or none.
#include <chrono>
#include <random>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "AddressBookTestFixture.h"

namespace {

// A child process builds a large batch of people and is killed at a random point of its save, and
// the parent then checks the store from outside and through a new handle. The batch is tagged by
// round, so the parent can count how much of that one save arrived. The size makes the save long
// enough for a kill to land inside it.
constexpr int kBatch = 3000;

// Adds a batch of people, each with phones, e-mails and an address, tagged by `tag`.
void addBatch(const ABAddressBookRef& book, const std::string& tag) {
    for (int i = 0; i < kBatch; ++i) {
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, "Person" + std::to_string(i));
        ABRecordSetValue(p, kABPersonLastNameProperty, tag);
        auto phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(phones, "+1 555 " + std::to_string(i), kABPersonPhoneMobileLabel);
        ABMultiValueAddValueAndLabel(phones, "+1 556 " + std::to_string(i), kABWorkLabel);
        ABRecordSetValue(p, kABPersonPhoneProperty, phones);
        auto addresses = ABMultiValueCreateMutable(kABMultiDictionaryPropertyType);
        ABMultiValueAddValueAndLabel(addresses, ABDictionary{{kABPersonAddressCityKey, "Town " + tag}},
                                     kABHomeLabel);
        ABRecordSetValue(p, kABPersonAddressProperty, addresses);
        ABAddressBookAddRecord(book, p);
    }
}

// Gives SQLite's own verdict, which is "ok" for a sound file. If the check cannot be run, the
// starting text is returned, so the caller's comparison fails then too.
std::string integrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    // Opened without the create flag, so a missing store is an error and not a new empty file that
    // would pass. Write access lets SQLite roll back a journal left by the killed process.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = (const char*)sqlite3_column_text(s, 0);
        // The text belongs to the statement and was copied into the result before this frees it.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

} // namespace

class CrashSafetyTest : public AddressBookTest {};

TEST_F(CrashSafetyTest, AKilledSaveLeavesAllOrNothingOfIt) {
    // How long one such save takes here, to spread the kills over it.
    auto started = std::chrono::steady_clock::now();
    {
        ABAddressBookRef book = open();
        addBatch(book, "Measure");
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    // The time includes building the batch, so it is longer than the save alone and the late kills
    // can fall after its end.
    auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    std::mt19937 rng(12345);
    std::uniform_int_distribution<long> delay(0, saveTime.count());

    int completed = 0, discarded = 0;
    for (int round = 0; round < 12; ++round) {
        const std::string tag = "Round" + std::to_string(round);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // The child opens its own handle after the fork, because an SQLite connection must not
            // be carried across one.
            ABAddressBookRef book = ABAddressBookCreate();
            addBatch(book, tag);
            char c = 'r';
            // Sent once the batch is built, so the parent's delay starts at about the beginning of
            // the save.
            if (write(ready[1], &c, 1) != 1) _exit(2);
            _exit(ABAddressBookSave(book) ? 0 : 1);
        }
        // With the parent's copy of the write end closed, the read below returns 0 if the child
        // dies early, where it would otherwise wait forever.
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that it holds no locks during the checks. Its
        // status is not looked at, since finishing and being killed are both valid.
        waitpid(child, &status, 0);

        ASSERT_EQ(integrityCheck(ABAddressBookStorePath()), "ok") << tag;
        ABAddressBookRef book = open();
        auto people = ABAddressBookCopyPeopleWithName(book, tag);
        ASSERT_TRUE(people.empty() || people.size() == (size_t)kBatch) << tag << ": " << people.size();
        for (const auto& p : people)
            ASSERT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(p, kABPersonPhoneProperty)), 2) << tag;
        (people.empty() ? discarded : completed)++;
        // The store stays writable after the crash.
        addPerson(book, "After", tag);
        ASSERT_TRUE(ABAddressBookSave(book)) << tag;
    }
    ABAddressBookRef book = open();
    // The measuring batch, one batch for each completed round and one extra person for each of the
    // 12 rounds. With 5 completed rounds that is 3000 * 6 + 12 = 18012.
    EXPECT_EQ(ABAddressBookGetPersonCount(book), kBatch * (1 + completed) + 12);
    RecordProperty("completed", completed);
    RecordProperty("discarded", discarded);
}
