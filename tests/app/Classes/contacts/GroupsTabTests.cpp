// The Groups tab and the group picker: the list with member counts rebuilt at every
// appearance, taps by mode, the picker's marks and Done, Add without access, deletion while a
// search result shows, and the section index.
#include "GroupScreensFixture.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UITabBarController.h"

namespace {

// Each case seeds the address book, opens the Groups tab and compares the rows the controller
// shows with the groups in the store. Rows read as "name (member count)", and index paths are
// section first, then row. UIAutomation acts like a finger on the real screens; the calls made on
// the controller itself reach branches that a touch would not.
class GroupsTab : public GroupScreensFixture {};

// The seeding order is Family, then Book club, while the list comes back sorted by name. Choir,
// saved while the tab is already open, has to turn up between the two once the tab is left and
// entered again.
TEST_F(GroupsTab, ListsGroupsWithCountsFreshAtEveryAppearanceAndDrawsTheFirstRowSelectedOnce) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}});
    seedGroup("Family", {ids[0], ids[1]});
    seedGroup("Book club", {});
    openGroups();
    EXPECT_EQ(rowsOf(groups().shownList()), (std::vector<std::string>{"Book club (0)", "Family (2)"}));
    // This is the cell's first drawing, the one that comes out selected. The same row is asked for
    // again after the tab switch and must then be unselected, so an extra cell request before this
    // line could change the result.
    auto first = std::dynamic_pointer_cast<CustomCell>(groups().tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isSelected()) << "drawn selected the first time";
    EXPECT_EQ(first->theViewForCell->typeOfCell, 4);
    EXPECT_TRUE(screenShows("Book club (0) | Email | SMS")) << UIAutomation::screenText();

    // The new group reaches the store behind the open screen. Leaving for All Contacts and coming
    // back makes the tab appear again, which is when the list has to be rebuilt and the change
    // flag has to read false.
    seedGroup("Choir", {ids[1]}); // saved by another handle
    UIAutomation::waitUntilIdle(5);
    ASSERT_TRUE(UIAutomation::tapTab("All Contacts"));
    ASSERT_TRUE(UIAutomation::tapTab("Groups"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(rowsOf(groups().shownList()), (std::vector<std::string>{"Book club (0)", "Choir (1)", "Family (2)"}));
    EXPECT_FALSE(groups().gotChangeCallBack);
    EXPECT_FALSE(std::dynamic_pointer_cast<CustomCell>(groups().tableView()->cellForRowAtIndexPath({0, 0}))->isSelected())
        << "only the first drawing selects it";
}

// With no groups the table still reports section 0, so its header title can be asked for although
// there is no group to take a letter from. The answer has to be an empty string.
TEST_F(GroupsTab, ABookWithoutGroupsShowsOneEmptySectionWithoutTitle) {
    openGroups();
    UITableView& t = *groups().tableView();
    EXPECT_EQ(t.numberOfSections(), 1);
    EXPECT_EQ(t.numberOfRowsInSection(0), 0);
    EXPECT_EQ(groups().tableViewTitleForHeaderInSection(t, 0), "");
}

// One row is tapped in three states: plain mode opens the members, edit mode opens the name editor
// for an existing group, and typing in the search bar makes the tap do nothing.
TEST_F(GroupsTab, TapsOpenTheMembersScreenOrInEditModeTheEditorAndNothingWhileTyping) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}});
    ABRecordID family = seedGroup("Family", {ids[1], ids[0]});
    openGroups();
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    UIAutomation::waitUntilIdle(5);
    auto* members = top<myDetailViewController>(groupsNav());
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->currentGroupId, family);
    EXPECT_EQ(members->title(), std::optional<std::string>("Family"));
    ASSERT_TRUE(UIAutomation::goBack());
    UIAutomation::waitUntilIdle(5);

    ASSERT_TRUE(UIAutomation::toggleEditing());
    EXPECT_FALSE(groups().addButton->enabled) << "Add waits while editing";
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    auto* editor = top<editingViewController>(groupsNav());
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->newGroup);
    EXPECT_EQ(editor->currentGroupName, "Family");
    EXPECT_EQ(editor->theCurrentgroupID, family);
    ASSERT_TRUE(UIAutomation::goBack());
    UIAutomation::waitUntilIdle(5);

    ASSERT_TRUE(UIAutomation::searchFor("Fa")); // leaves edit mode
    EXPECT_FALSE(groups().isEditing());
    // Called directly because tapRow is a touch and a touch ends the typing, as the next case
    // shows. The branch that ignores the tap would not be reached that way.
    groups().tableViewDidSelectRowAtIndexPath(*groups().tableView(), {0, 0});
    EXPECT_EQ(groupsNav().topViewController(), &groups()) << "a tap while typing does nothing";
}

// Row 0 means two different groups here: Team in the result for "Te", Book club in the full list.
// The touch ends the typing before the row is chosen, so looking the row up in the full list would
// open Book club.
TEST_F(GroupsTab, TouchingARowOfTheResultBeingTypedOpensThatGroup) {
    seedGroup("Book club", {});
    ABRecordID team = seedGroup("Team", {});
    openGroups();
    ASSERT_TRUE(UIAutomation::searchFor("Te"));
    ASSERT_TRUE(screenShows("Team (0)")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // the touch ends the typing
    UIAutomation::waitUntilIdle(5);
    auto* members = top<myDetailViewController>(groupsNav());
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->currentGroupId, team) << "the group under the finger, not the list's first";
    ASSERT_TRUE(UIAutomation::goBack());
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(rowsOf(groups().shownList()), (std::vector<std::string>{"Book club (0)", "Team (0)"}));
}

// "Fri" matches Friends but not Family, so the result has one row and the deletion must hit that
// group rather than row 0 of the full list, Choir. Afterwards the shown list is sorted by name,
// while the store gives the remaining groups in the order they were created.
TEST_F(GroupsTab, DeletingAGroupWhileAResultShowsClearsTheTextAndShowsTheRest) {
    seedGroup("Family", {});
    seedGroup("Friends", {});
    seedGroup("Choir", {});
    QuillbookAppDelegate& app = openGroups();
    ASSERT_TRUE(UIAutomation::searchFor("Fri"));
    ASSERT_TRUE(UIAutomation::typeText("\n")); // the result stays
    ASSERT_EQ(rowsOf(groups().shownList()), std::vector<std::string>{"Friends (0)"});
    ASSERT_TRUE(UIAutomation::swipeToDelete(0, 0));
    ASSERT_TRUE(UIAutomation::confirmDelete());
    EXPECT_EQ(groups().theSearchBar->text(), "");
    EXPECT_EQ(rowsOf(groups().shownList()), (std::vector<std::string>{"Choir (0)", "Family (0)"}));
    EXPECT_EQ(storedGroups(), (std::vector<std::string>{"Family 0", "Choir 0"}));
    EXPECT_EQ(app.allGroupList.size(), 2u);
}

// Index titles and shown sections can differ in number: after the typing ends there are three
// titles, A, B and G, over the single section for "Al". Indexes 1, 2 and 7 must therefore fall
// back to section 0, or the table would be sent to a section it does not have.
TEST_F(GroupsTab, AnIndexTitlePastTheLastShownSectionSelectsTheLastOne) {
    seedGroup("Alpha", {});
    seedGroup("Beta", {});
    seedGroup("Gamma", {});
    openGroups();
    UITableView& t = *groups().tableView();
    ASSERT_TRUE(UIAutomation::searchFor("Al"));
    EXPECT_EQ(groups().sectionIndexTitlesForTableView(t), std::vector<std::string>{"A"});
    ASSERT_TRUE(UIAutomation::typeText("\n"));
    // Typing has ended: the index lists the whole list again over the one section shown.
    EXPECT_EQ(groups().sectionIndexTitlesForTableView(t), (std::vector<std::string>{"A", "B", "G"}));
    for (long index : {0L, 1L, 2L, 7L}) EXPECT_EQ(groups().tableViewSectionForSectionIndexTitleAtIndex(t, "G", index), 0);
    ASSERT_TRUE(groups().theSearchBar->tap());
    ASSERT_TRUE(groups().theSearchBar->tapCancelButton());
    // Cancel brings back all three sections, so index 2 maps to itself and 9 is cut down to 2, the
    // last one.
    EXPECT_EQ(groups().tableViewSectionForSectionIndexTitleAtIndex(t, "G", 2), 2);
    EXPECT_EQ(groups().tableViewSectionForSectionIndexTitleAtIndex(t, "G", 9), 2);
}

// The refusal is played twice so that a warning shown only once would be caught on the second
// pass. After access is granted the same button has to open the editor for a new group, which
// shows that the refusals left nothing blocked.
TEST_F(GroupsTab, AddWithoutAccessWarnsAndAsksEveryTimeAndNeverOpensTheEditor) {
    openGroups();
    for (int attempt = 0; attempt < 2; ++attempt) {
        Device::current().setAccessStatus("contacts", AccessStatus::Denied);
        ASSERT_TRUE(UIAutomation::tapBarButton("Add"));
        UIAutomation::waitUntilIdle(5);
        EXPECT_TRUE(screenShows("App needs permission to access your contacts.")) << UIAutomation::screenText();
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        EXPECT_EQ(groupsNav().topViewController(), &groups()) << "attempt " << attempt;
    }
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    ASSERT_TRUE(UIAutomation::tapBarButton("Add"));
    UIAutomation::waitUntilIdle(5);
    auto* editor = top<editingViewController>(groupsNav());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->newGroup);
}

// ---------------------------------------------------------------------------------------------
// The group picker of one contact

class GroupPicker : public GroupScreensFixture {
protected:
    // Opens the picker through the Assign button of a contact's row. The checks are EXPECT because
    // ASSERT returns without a value and cannot be used in a function that returns a reference.
    // The reference holds only while the picker is on the navigation stack.
    GroupTableViewController& openPickerFor(long section, long row) {
        EXPECT_TRUE(UIAutomation::tapButtonInRow(section, row, "Assign"));
        UIAutomation::waitUntilIdle(5);
        auto* picker = top<GroupTableViewController>(*tab().navigationController());
        EXPECT_NE(picker, nullptr);
        return *picker;
    }
};

// The plus sign marks a group the contact is already in. Four taps touch three groups: Choir goes
// off to on, Club on and off again, Family on to off. The pending list must hold three entries,
// and Done adds Anna to Choir, leaves Club empty and takes her out of Family.
TEST_F(GroupPicker, MarksTheContactsGroupsAndDoneAppliesEachToggledGroupsFinalMarkOnce) {
    auto ids = seed({{"Anna", "Berg"}});
    ABRecordID family = seedGroup("Family", {ids[0]});
    ABRecordID choir = seedGroup("Choir", {});
    ABRecordID club = seedGroup("Club", {});
    openTab();
    GroupTableViewController& picker = openPickerFor(0, 0);
    EXPECT_EQ(picker.title(), std::optional<std::string>("Group list"));
    EXPECT_EQ(rowsOf(picker.displayList), (std::vector<std::string>{"Choir (0)", "Club (0)", "Family (1)+"}));
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // Choir on
    ASSERT_TRUE(UIAutomation::tapRow(0, 1)); // Club on ...
    ASSERT_TRUE(UIAutomation::tapRow(0, 1)); // ... and off again
    ASSERT_TRUE(UIAutomation::tapRow(1, 0)); // Family off
    ASSERT_EQ(picker.updatedArray.size(), 3u) << "each toggled group once";
    EXPECT_EQ(storedMembers(choir), std::vector<ABRecordID>{}) << "nothing is written before Done";
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(storedMembers(choir), std::vector<ABRecordID>{ids[0]});
    EXPECT_EQ(storedMembers(club), std::vector<ABRecordID>{});
    EXPECT_EQ(storedMembers(family), std::vector<ABRecordID>{});
    EXPECT_EQ(tab().navigationController()->topViewController(), &tab());
}

// The picker is opened twice: the first visit ends with Done and no toggles and must return to the
// contact list, the second toggles Family on and cancels. Family staying empty shows that a toggle
// lives in the picker until Done.
TEST_F(GroupPicker, DoneWithoutTogglesWritesNothingAndCancelDiscardsTheToggles) {
    auto ids = seed({{"Anna", "Berg"}});
    ABRecordID family = seedGroup("Family", {});
    openTab();
    openPickerFor(0, 0);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(tab().navigationController()->topViewController(), &tab());
    openPickerFor(0, 0);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(storedMembers(family), std::vector<ABRecordID>{});
}

TEST_F(GroupPicker, AGroupOfAnotherSourceIsNotAllowedAndAGroupDeletedBeforeDoneChangesNothing) {
    auto ids = seed({{"Anna", "Berg"}});
    ABRecordID family = seedGroup("Family", {});
    {
        // Builds a group in a second source, through its own handle. It is saved before the tab
        // opens so that the picker lists it, as the second section after Family.
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef work = ABAddressBookCreateSource(book, "Work", kABSourceTypeCardDAV);
        ABRecordRef g = ABGroupCreateInSource(work);
        ABRecordSetValue(g, kABGroupNameProperty, "Work team");
        ASSERT_TRUE(ABAddressBookAddRecord(book, g));
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    openTab();
    GroupTableViewController& picker = openPickerFor(0, 0);
    ASSERT_TRUE(UIAutomation::tapRow(1, 0)); // Work team
    EXPECT_TRUE(alertShows("Not Allowed!")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(picker.updatedArray.empty());

    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // Family on
    {   // deleted elsewhere while the picker shows it
        // Family is now toggled on but not yet applied. Removing it through another handle leaves
        // the picker with a pending change for a record that no longer exists.
        ABAddressBookRef other = ABAddressBookCreate();
        ASSERT_TRUE(ABAddressBookRemoveRecord(other, ABAddressBookGetGroupWithRecordID(other, family)));
        ASSERT_TRUE(ABAddressBookSave(other));
    }
    UIAutomation::waitUntilIdle(5);
    // Done must notice the missing group and warn. Work team, untouched because its tap was
    // refused, is the one group left in the store.
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_TRUE(alertShows("A contact or group was deleted meanwhile.")) << UIAutomation::screenText();
    EXPECT_EQ(storedGroups(), std::vector<std::string>{"Work team 0"}) << "the deleted group is not brought back";
}

} // namespace
