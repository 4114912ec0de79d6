// The tab's class as a check list of another screen: its rows are check-list rows, the group's
// members come marked, taps toggle marks within what the group's source can hold, and a swipe
// still deletes.
#include "AllContactsFixture.h"
#include "uikit/UINavigationController.h"

namespace {

class ContactPicker : public AllContactsFixture {
protected:
    Ref<allContactsViewController> openPicker(ABRecordID groupId) {
        auto picker = std::make_shared<allContactsViewController>();
        picker->init();
        picker->groupMode = true;
        picker->currentGroupId = groupId;
        picker->setTitle(std::string("All contacts"));
        auto nav = UINavigationController::withRootViewController(picker);
        tab().presentViewControllerAnimatedCompletion(nav, false);
        UIAutomation::waitUntilIdle(5);
        return picker;
    }
    static std::string marks(allContactsViewController& p) {
        std::string out;
        for (const auto& section : *p.displayList)
            for (const auto& row : section->people) out += row->sortAndDisplayName + (row->checked ? "+ " : "- ");
        return out;
    }
};

TEST_F(ContactPicker, MembersComeMarkedAndTapsToggleOnceEach) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}, {"Carl", "Dahl"}});
    ABRecordID family = seedGroup("Family", {ids[1]});
    openTab();
    auto picker = openPicker(family);
    EXPECT_EQ(marks(*picker), "Anna Berg- Bert Brandt+ Carl Dahl- ");
    auto cell = std::dynamic_pointer_cast<CustomCell>(picker->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->theViewForCell->typeOfCell, 1);
    EXPECT_TRUE(screenShows("Bert Brandt | Family | \u2713")) << UIAutomation::screenText();

    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // Anna: marked
    ASSERT_TRUE(UIAutomation::tapRow(1, 0)); // Bert: unmarked
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // Anna again: back as she was
    EXPECT_EQ(marks(*picker), "Anna Berg- Bert Brandt- Carl Dahl- ");
    ASSERT_EQ(picker->updatedArray.size(), 2u) << "each toggled row once, in the order of its first toggle";
    EXPECT_EQ(picker->updatedArray[0]->personRecordID, ids[0]);
    EXPECT_EQ(picker->updatedArray[1]->personRecordID, ids[1]);
    EXPECT_TRUE(selection().empty()) << "a picker's marks are not the tab's selection";
}

TEST_F(ContactPicker, AContactTheGroupsSourceCannotHoldIsNotAllowedAndASwipeStillDeletes) {
    auto ids = seed({{"Anna", "Berg"}});
    ABRecordID family = seedGroup("Family", {});
    {
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef work = ABAddressBookCreateSource(book, "Work", kABSourceTypeCardDAV);
        ABRecordRef p = ABPersonCreateInSource(work);
        ABRecordSetValue(p, kABPersonFirstNameProperty, "Willa");
        ASSERT_TRUE(ABAddressBookAddRecord(book, p));
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    QuillbookAppDelegate& app = openTab();
    auto picker = openPicker(family);
    ASSERT_TRUE(UIAutomation::tapRow(1, 0)); // Willa, of another source
    EXPECT_TRUE(screenShows("Not Allowed!")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(picker->updatedArray.empty());
    // The group e-mail's vCard switch does not open a group to contacts its source cannot hold.
    app.sendVcard = true;
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    EXPECT_TRUE(screenShows("Not Allowed!")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(picker->updatedArray.empty());
    app.sendVcard = false;

    ASSERT_TRUE(UIAutomation::swipeToDelete(0, 0));
    ASSERT_TRUE(UIAutomation::confirmDelete());
    EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), ids[0]));
}

} // namespace
