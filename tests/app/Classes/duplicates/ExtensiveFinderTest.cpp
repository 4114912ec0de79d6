// The Extensive finder: one entry per contact holding a value twice, naming the later
// occurrences; the stop at the 1000th contact and the find after the removal; the rows, which
// look each contact up again in the shared handle.
#include <gtest/gtest.h>
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "app/Classes/duplicates/DuplicateTestBook.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UITableViewCell.h"

namespace {

using M = MergeContactTableViewController;

// Fixture for the Extensive search. The tests call the controller's work methods directly, with no
// app launched, and find() leaves its result in the controller's own list.
class ExtensiveFinderTest : public DuplicateTestBook {
protected:
    void SetUp() override {
        DuplicateTestBook::SetUp();
        merge = std::make_shared<M>();
        merge->init();
    }
    // Runs one search and hands back the controller's live list, so a later find() also changes
    // what an earlier reference shows. The set is filled first, so that finding it empty
    // afterwards shows the search cleared it.
    const MergeResultList& find() {
        merge->comparedPeopleSet = {1, 2, 3};
        merge->doActualExtensiveFindWork_InAddressBook(ABAddressBookCreate());
        // The main loop has to run before the list is read.
        runMainLoopUntilIdle(10);
        EXPECT_TRUE(merge->comparedPeopleSet.empty());
        EXPECT_EQ(merge->duplicatedContactArray.form(), MergeResultList::Form::Extensive);
        return merge->duplicatedContactArray;
    }
    Ref<M> merge;
};

TEST_F(ExtensiveFinderTest, ListsContactsWithRepeatedValuesNamingTheLaterOnes) {
    // Both texts hold the digits 5551234567, so the second counts as a repeat of the first.
    const ABRecordRef twice = personWith({{kABPersonFirstNameProperty, "Ann"},
                                          {kABPersonPhoneProperty, texts({"(555) 123-4567", "555 1234567"})}});
    // 5551 and 5552 differ, so Bo must stay off the list.
    personWith({{kABPersonFirstNameProperty, "Bo"}, {kABPersonPhoneProperty, texts({"555 1", "555 2"})}});
    const MergeResultList& list = find();
    ASSERT_EQ(list.size(), 1u);
    const auto& wrapper = *list[0].extensive;
    EXPECT_EQ(wrapper.personID, ABRecordGetRecordID(twice));
    ABMultiValueRef phones = ABRecordCopyValue(twice, kABPersonPhoneProperty).multiValue();
    ASSERT_EQ(wrapper.propertyAndIndexArray.size(), 1u);
    // The entry holds the identifier of the later value, not its position 1, whatever the name of
    // the array says.
    EXPECT_EQ(wrapper.propertyAndIndexArray[0],
              (RepeatedValueEntry{kABPersonPhoneProperty, ABMultiValueGetIdentifierAtIndex(phones, 1)}));
    EXPECT_EQ(merge->totalDuplicates, 0);
}

TEST_F(ExtensiveFinderTest, AnEmptyBookGivesAnEmptyList) { EXPECT_TRUE(find().empty()); }

TEST_F(ExtensiveFinderTest, StopsAtTheThousandthAndListsTheRestAfterTheRemoval) {
    for (int i = 0; i < 1500; ++i)
        person({{kABPersonFirstNameProperty, "P" + std::to_string(i)}, {kABPersonPhoneProperty, texts({"1", "1"})}}, false);
    saveBook();
    // Read before the removal, so that positions 999 and 1000 mark the last contact listed and the
    // first one left over.
    const std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(book);
    ASSERT_EQ(find().size(), 1000u);
    EXPECT_EQ(merge->duplicatedContactArray[999].extensive->personID, ABRecordGetRecordID(people[999]));
    ABAddressBookRef jobBook = delegate.copyMyAddressBook();
    merge->doActualExtensiveCleanWork_InAddressBook(jobBook);
    // find() opens a new handle, which sees only what was saved. Without this save it would list
    // the same 1000 contacts again.
    ASSERT_TRUE(merge->saveJobAddressBook(jobBook));
    runMainLoopUntilIdle(10);
    const MergeResultList& rest = find();
    // The first 1000 now hold one phone each and are passed over, which leaves 1500 - 1000 = 500.
    ASSERT_EQ(rest.size(), 500u);
    EXPECT_EQ(rest[0].extensive->personID, ABRecordGetRecordID(people[1000]));
}

TEST_F(ExtensiveFinderTest, RowsLookTheContactUpInTheSharedHandle) {
    const ABRecordRef twice = personWith({{kABPersonFirstNameProperty, "Ann"}, {kABPersonPhoneProperty, texts({"1", "1"})}});
    find();
    const MergeListEntry& entry = merge->duplicatedContactArray[0];
    ABRecordRef shown = entry.extensivePersonIn(book);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown, ABAddressBookGetPersonWithRecordID(book, ABRecordGetRecordID(twice))) << "the shared handle's record";
    ABAddressBookRemoveRecord(book, twice);
    saveBook();
    EXPECT_FALSE(entry.extensivePersonIn(book)) << "a contact gone shows nothing";
    // Row 0 is the summary, so list entry 0 stands in row 1. The list still holds the entry
    // although its contact is gone.
    auto cell = merge->tableViewCellForRowAtIndexPath(*merge->tableView(), NSIndexPath::indexPathForRowInSection(1, 0));
    EXPECT_EQ(cell->textLabel()->text(), "");
}

} // namespace
