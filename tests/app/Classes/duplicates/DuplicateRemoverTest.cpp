// The removal of a list of contacts: batches of saves, failed saves and what stays listed.
#include <gtest/gtest.h>
#include <set>
#include "Classes/duplicates/DuplicateRemover.h"
#include "DuplicateTestBook.h"

namespace {

// Runs DuplicateRemover::removeEntries over saved contacts and checks the RemovalOutcome against
// what the store then holds. The tests save people through the base fixture, wrap their ids in
// display entries and pass them on with an address book handle, adding their own save, progress or
// remove callbacks to count, fail or refuse. storedPeople opens another handle, so it counts what
// has been saved and not the removals still pending.
class DuplicateRemoverTest : public DuplicateTestBook {
protected:
    static std::vector<Ref<DisplayListEntry>> entries(const std::vector<ABRecordID>& ids) {
        return section("A", ids)->people;
    }
    long storedPeople() { return ABAddressBookGetPersonCount(ABAddressBookCreate()); }
    std::atomic<bool> noWarning{false};
};

TEST_F(DuplicateRemoverTest, SavesAfterEvery101RemovalsAndAtTheEnd) {
    std::vector<ABRecordID> ids = people(260);
    std::vector<ABRecordID> listed(ids.begin(), ids.begin() + 250);
    std::vector<long> storedAtSave; // people in the store before each save
    std::vector<float> progress;
    RemovalOutcome outcome = DuplicateRemover::removeEntries(
        entries(listed), ABAddressBookCreate(), noWarning, [&](size_t done, size_t total) { progress.push_back(float(done) / float(total)); },
        [&](const ABAddressBookRef& h, NSError* e) {
            // Counted before the save, so each number shows what the earlier batches left: 260,
            // then 260 - 101 = 159, then 159 - 101 = 58. The last save commits the other 48 and
            // leaves the 10 people not listed.
            storedAtSave.push_back(storedPeople());
            return ABAddressBookSave(h, e);
        });
    EXPECT_EQ(storedAtSave, (std::vector<long>{260, 159, 58})) << "after the 101st, the 202nd and at the end";
    EXPECT_EQ(outcome.removedIDs, listed);
    EXPECT_TRUE(outcome.remaining.empty());
    EXPECT_FALSE(outcome.saveFailed);
    EXPECT_EQ(storedPeople(), 10);
    ASSERT_EQ(progress.size(), 250u);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
}

TEST_F(DuplicateRemoverTest, ARemovalTheStoreRefusesIsNotCountedAndTheOthersGo) {
    std::vector<ABRecordID> ids = people(250);
    std::set<ABRecordID> refused;
    for (size_t i = 0; i < ids.size(); i += 10) refused.insert(ids[i]); // 25 of them
    std::vector<long> storedAtSave;
    RemovalOutcome outcome = DuplicateRemover::removeEntries(
        entries(ids), ABAddressBookCreate(), noWarning, {},
        [&](const ABAddressBookRef& h, NSError* e) {
            storedAtSave.push_back(storedPeople());
            return ABAddressBookSave(h, e);
        },
        [&](const ABAddressBookRef& h, const ABRecordRef& person) {
            return !refused.count(ABRecordGetRecordID(person)) && ABAddressBookRemoveRecord(h, person);
        });
    // A refusal does not advance the batch. If attempts were counted, 11 of the first 101 would be
    // refusals and the second number would be 160 instead of 149.
    EXPECT_EQ(storedAtSave, (std::vector<long>{250, 149, 48})) << "after the 101st and the 202nd removal that worked";
    EXPECT_EQ(outcome.removedIDs.size(), 225u);
    for (ABRecordID id : outcome.removedIDs) EXPECT_FALSE(refused.count(id));
    EXPECT_FALSE(outcome.saveFailed);
    EXPECT_TRUE(outcome.remaining.empty()) << "the list empties, the refused contacts with it";
    EXPECT_EQ(storedPeople(), 25) << "the refused contacts stay in the address book";
}

TEST_F(DuplicateRemoverTest, FailedSaveRevertsAndKeepsWhatWasNotRemoved) {
    std::vector<ABRecordID> ids = people(250);
    int saves = 0;
    RemovalOutcome outcome = DuplicateRemover::removeEntries(
        entries(ids), ABAddressBookCreate(), noWarning, {}, [&](const ABAddressBookRef& h, NSError* e) {
            // The first save commits 101 removals; the second fails with the next 101 pending.
            // Those have to come back in remaining together with the 48 not yet reached, 149 in
            // all.
            if (++saves == 2) {
                e->localizedDescription = "disk full";
                return false;
            }
            return ABAddressBookSave(h, e);
        });
    EXPECT_EQ(saves, 2) << "nothing after the failed save";
    EXPECT_TRUE(outcome.saveFailed);
    EXPECT_EQ(outcome.saveError.localizedDescription, "disk full");
    EXPECT_EQ(outcome.removedIDs, std::vector<ABRecordID>(ids.begin(), ids.begin() + 101));
    EXPECT_EQ(idsOf(outcome.remaining), std::vector<ABRecordID>(ids.begin() + 101, ids.end()));
    EXPECT_EQ(storedPeople(), 149);
}

TEST_F(DuplicateRemoverTest, NothingRemovableSavesNothingAndKeepsTheList) {
    std::vector<ABRecordID> ids = people(2);
    ABAddressBookRef h = ABAddressBookCreate();
    for (ABRecordID id : ids) ASSERT_TRUE(ABAddressBookRemoveRecord(book, ABAddressBookGetPersonWithRecordID(book, id)));
    saveBook(); // removed elsewhere meanwhile
    // h was opened before the contacts went. The revert makes it take up the present state of the
    // store, where neither id exists, so there is no removal to commit and no reason to save.
    ABAddressBookRevert(h);
    int saves = 0;
    RemovalOutcome outcome = DuplicateRemover::removeEntries(entries(ids), h, noWarning, {},
                                                             [&](const ABAddressBookRef&, NSError*) { return ++saves, true; });
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(outcome.removedIDs.empty());
    EXPECT_EQ(idsOf(outcome.remaining), ids);
}

TEST_F(DuplicateRemoverTest, MemoryWarningStopsAfterTheCurrentEntryAndSavesIt) {
    std::vector<ABRecordID> ids = people(5);
    std::atomic<bool> warning{false};
    // The warning goes up once done * 10 > total * 3. With 5 entries, 10 > 15 is false and 20 > 15
    // is true, so it comes with the second entry; both finished removals are still saved.
    RemovalOutcome outcome = DuplicateRemover::removeEntries(entries(ids), ABAddressBookCreate(), warning,
                                                             [&](size_t done, size_t total) { if (done * 10 > total * 3) warning = true; });
    EXPECT_EQ(outcome.removedIDs, std::vector<ABRecordID>(ids.begin(), ids.begin() + 2));
    EXPECT_EQ(storedPeople(), 3);
}

} // namespace
