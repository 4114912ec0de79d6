// A list of all people brought up to date in place: whatever the list held before and whatever
// changed in the handle since, it ends as the list a new copy gives (the same records, in
// record-id order, new ones last in the order added).
#include <random>
#include "AddressBookTestFixture.h"

namespace {

// Checks that updating a list in place gives the same records in the same order as a fresh copy
// from the handle. Both tests go through one helper, which updates the caller's list, takes a new
// copy and compares the two element by element. The first test feeds it awkward starting lists
// against an unchanging book. The second carries one list through 300 random steps of edits,
// saves, refreshes and reverts, so each update starts from what the last one left.
class PeopleListTest : public AddressBookTest {
protected:
    static std::vector<std::string> namesOf(const std::vector<ABRecordRef>& people) {
        std::vector<std::string> out;
        for (const ABRecordRef& p : people) out.push_back(p ? firstName(p) : "<null>");
        return out;
    }
    // Updates `list` from `book` and checks it against a new copy, record by record.
    static void expectUpdatedAsCopied(const ABAddressBookRef& book, std::vector<ABRecordRef>& list,
                                      const std::string& after) {
        // The update runs before the copy, so it has to notice the handle's changes by itself and
        // cannot lean on anything the copy call might bring up to date.
        ABAddressBookUpdateArrayOfAllPeople(book, list);
        const std::vector<ABRecordRef> copy = ABAddressBookCopyArrayOfAllPeople(book);
        EXPECT_TRUE(list == copy) << "after " << after << ": " << ::testing::PrintToString(namesOf(list)) << " vs "
                              << ::testing::PrintToString(namesOf(copy));
    }
};

TEST_F(PeopleListTest, AnyEarlierListEndsAsTheHandlesList) {
    ABAddressBookRef setup = open();
    for (const char* n : {"Anna", "Bert", "Carl", "Dora", "Emil", "Fred"}) addPerson(setup, n, "Berg");
    ASSERT_TRUE(ABAddressBookSave(setup));
    ABAddressBookRef book = open();
    const std::vector<ABRecordRef> all = ABAddressBookCopyArrayOfAllPeople(book);
    ASSERT_EQ(all.size(), 6u);
    // Index 2 is Carl because the list is in record-id order and he was added third. The handle
    // under test has its own record for the same person, so an update that matched by id alone
    // could leave this foreign one in the list.
    ABRecordRef stranger = ABAddressBookCopyArrayOfAllPeople(open())[2]; // Carl of another handle
    ABRecordRef loose = ABPersonCreate();
    ABRecordSetValue(loose, kABPersonFirstNameProperty, std::string("Loose"));

    struct Case {
        const char* what;
        std::vector<ABRecordRef> list;
    };
    const std::vector<Case> cases = {
        {"an empty list", {}},
        {"the list itself", all},
        {"the list reversed", {all.rbegin(), all.rend()}},
        {"a list missing its first, middle and last", {all[1], all[2], all[4]}},
        {"repeats and nulls", {all[0], all[0], nullptr, all[3], all[2], all[3], nullptr}},
        {"records of another handle and of none", {stranger, all[0], loose, all[1], stranger}},
    };
    for (const Case& c : cases) {
        std::vector<ABRecordRef> list = c.list;
        expectUpdatedAsCopied(book, list, c.what);
    }
    // The list starts full, so finding it empty shows that a null handle clears it rather than
    // leaving it alone.
    std::vector<ABRecordRef> list = all;
    ABAddressBookUpdateArrayOfAllPeople(nullptr, list);
    EXPECT_TRUE(list.empty()) << "no book lists nobody";
}

TEST_F(PeopleListTest, ChangesOfTheHandleAndOfAnotherProgramReachAListKeptUpToDate) {
    ABAddressBookRef setup = open();
    for (int i = 0; i < 40; ++i) addPerson(setup, "P" + std::to_string(i), "Seed");
    ASSERT_TRUE(ABAddressBookSave(setup));
    ABAddressBookRef book = open();
    std::vector<ABRecordRef> list = ABAddressBookCopyArrayOfAllPeople(book);
    // The seed is fixed and the generator's output is set by the C++ standard, so a failing step
    // comes up again on the next run.
    std::mt19937 rng(11);
    int made = 0;
    // The list must not be empty, as its size is the divisor; both callers check that first.
    auto pick = [&](const std::vector<ABRecordRef>& from) { return from[rng() % from.size()]; };
    for (int step = 0; step < 300; ++step) {
        const std::vector<ABRecordRef> now = ABAddressBookCopyArrayOfAllPeople(book);
        std::string what;
        switch (rng() % 7) {
        case 0:
        case 1:
            what = "adding a person";
            addPerson(book, "N" + std::to_string(made++), "New");
            break;
        case 2:
            if (now.empty()) continue;
            what = "removing a person";
            ASSERT_TRUE(ABAddressBookRemoveRecord(book, pick(now)));
            break;
        case 3:
            what = "a save";
            ASSERT_TRUE(ABAddressBookSave(book));
            break;
        case 4: {
            // Another program deletes one person and adds one; the handle reads both ids again.
            what = "a refresh after another program's save";
            ABAddressBookRef other = open();
            const std::vector<ABRecordRef> there = ABAddressBookCopyArrayOfAllPeople(other);
            std::vector<ABRecordID> ids;
            if (!there.empty()) {
                ABRecordRef gone = pick(there);
                ids.push_back(ABRecordGetRecordID(gone));
                ASSERT_TRUE(ABAddressBookRemoveRecord(other, gone));
            }
            ABRecordRef added = addPerson(other, "O" + std::to_string(made++), "Other");
            ASSERT_TRUE(ABAddressBookSave(other));
            ids.push_back(ABRecordGetRecordID(added));
            ASSERT_TRUE(ABAddressBookRefreshPeopleWithRecordIDs(book, ids));
            break;
        }
        case 5:
            what = "a revert";
            ABAddressBookRevert(book);
            break;
        default:
            what = "nothing";
            break;
        }
        expectUpdatedAsCopied(book, list, what + " at step " + std::to_string(step));
        // A failed comparison in the helper does not stop the test, so this ends the run at the
        // first bad step instead of reporting the same fault for the rest.
        if (HasFailure()) return;
    }
}

} // namespace
