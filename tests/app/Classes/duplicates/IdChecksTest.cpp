// The Merge tab's checks of record ids (a listed group whose members may be gone, a group's
// screen as it opens) answer from the store by id: no whole read of the book.
#include <gtest/gtest.h>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/duplicates/MergeDetailContactTableViewController.h"
#include "app/Classes/LaunchFixture.h"

namespace {

class IdChecksTest : public LaunchFixture {
protected:
    // Three saved people, the second then deleted by another handle; the live, the deleted,
    // and an id never handed out.
    std::vector<ABRecordID> seed() {
        ABAddressBookRef book = ABAddressBookCreate();
        std::vector<ABRecordRef> made;
        for (const char* name : {"Ann", "Ann", "Ann"}) {
            ABRecordRef p = ABPersonCreate();
            ABRecordSetValue(p, kABPersonFirstNameProperty, std::string(name));
            ABAddressBookAddRecord(book, p);
            made.push_back(p);
        }
        EXPECT_TRUE(ABAddressBookSave(book));
        EXPECT_TRUE(ABAddressBookRemoveRecord(book, made[1]));
        EXPECT_TRUE(ABAddressBookSave(book));
        return {ABRecordGetRecordID(made[0]), ABRecordGetRecordID(made[2]), 2, 9999};
    }
};

TEST_F(IdChecksTest, LiveAndDeletedIdsAreToldApartWithoutReadingTheBook) {
    const std::vector<ABRecordID> ids = seed(); // live, live, deleted, never there
    launch();
    closeWelcome();
    auto merge = std::make_shared<MergeContactTableViewController>();
    auto detail = std::make_shared<MergeDetailContactTableViewController>();
    struct Case {
        std::vector<ABRecordID> ids;
        bool destroy;                         // fewer than two live members
        std::vector<ABRecordID> invalid;      // the ids the group's screen drops
    };
    const std::vector<Case> cases = {
        {{ids[0], ids[1]}, false, {}},
        {{ids[0], ids[2]}, true, {ids[2]}},
        {{ids[2], ids[3]}, true, {ids[2], ids[3]}},
        {{ids[0], ids[1], ids[2]}, false, {ids[2]}},
    };
    const long reads = ABAddressBookWholeBookReadCount();
    for (const Case& c : cases) {
        EXPECT_EQ(merge->shouldDestroyDupMapForContactIdArray(c.ids), c.destroy) << c.ids.size();
        detail->invalidateIdSet.clear();
        detail->validateContactIdArray(c.ids);
        std::vector<ABRecordID> invalid(detail->invalidateIdSet.begin(), detail->invalidateIdSet.end());
        std::sort(invalid.begin(), invalid.end());
        EXPECT_EQ(invalid, c.invalid);
    }
    EXPECT_EQ(ABAddressBookWholeBookReadCount(), reads);
}

} // namespace
