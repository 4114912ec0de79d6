// The group detail screen as a person uses it from the Merge tab: its rows, the preview, the
// members deleted elsewhere, "Not merge", the linked-cards sheet, and a group that leaves the
// list while its screen is open.
#include <gtest/gtest.h>
#include <set>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/myPersonViewController.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/duplicates/MergeDetailContactTableViewController.h"
#include "Classes/duplicates/MergeEngine.h"
#include "app/Classes/LaunchFixture.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIImageView.h"
#include "uikit/UILabel.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITableViewCell.h"

namespace {

// Drives the group detail screen through simulated taps on a launched app, then checks the screen,
// the Merge tab's group list and the engine's map against each other. A test first saves contacts
// through an address book of its own, then calls openWith, which launches the app and fills the
// list. After that openGroup and preview step deeper into the navigation stack, and goBack steps
// out again. The helpers that use app_ work only after openWith has set it. What was really saved
// is read through a newly created address book, not through the app's.
class MergeDetailContactTableViewControllerTest : public LaunchFixture {
protected:
    struct Person {
        std::string name;
        std::string phone;
        bool withImage = false;
    };
    // People saved before the launch.
    static std::vector<ABRecordID> store(const std::vector<Person>& people) {
        ABAddressBookRef book = ABAddressBookCreate();
        std::vector<ABRecordRef> made;
        for (const Person& person : people) {
            ABRecordRef p = ABPersonCreate();
            ABRecordSetValue(p, kABPersonFirstNameProperty, person.name);
            ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
            ABMultiValueAddValueAndLabel(phones, person.phone, kABHomeLabel);
            ABRecordSetValue(p, kABPersonPhoneProperty, phones);
            if (person.withImage) ABPersonSetImageData(p, onePixelPNG());
            ABAddressBookAddRecord(book, p);
            made.push_back(p);
        }
        // A new record gets its real ID when the book is saved, so the records are kept in made
        // and their IDs read only after this. The IDs come back in the order of people, which lets
        // tests pair ids[0] with the first person.
        EXPECT_TRUE(ABAddressBookSave(book));
        std::vector<ABRecordID> ids;
        for (const auto& p : made) ids.push_back(ABRecordGetRecordID(p));
        return ids;
    }
    static ABData onePixelPNG() {
        static const unsigned char png[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
            0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
            0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
            0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
            0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
        // sizeof sees the array itself here, not a pointer, so the end lands just past the last
        // byte and the table can change length freely.
        return ABData(png, png + sizeof png);
    }
    // The Merge tab with the groups listed, as a find would leave them.
    MergeContactTableViewController& openWith(const std::vector<std::vector<ABRecordID>>& groups) {
        QuillbookAppDelegate& app = launch();
        // Set before the first tap, because top, preview and mergeAll all go through this pointer.
        app_ = &app;
        closeWelcome();
        EXPECT_TRUE(UIAutomation::tapTab("Merge"));
        auto& m = *app.theMergeViewController;
        // The groups are put in by hand instead of tapping "Find", so each test decides exactly
        // which IDs form a group and in what order. Group 0 of the argument becomes entry 0 of the
        // list.
        m.duplicatedContactArray.reset(MergeResultList::Form::Groups);
        for (const auto& g : groups) m.duplicatedContactArray.appendGroup(g);
        // Taps go to table rows, so the table has to pick up the new list before openGroup can hit
        // one.
        m.tableView()->reloadData();
        return m;
    }
    // The row is that of the table, not the index in the list: the tests pass 1 to open entry 0.
    // The result is null when something other than a detail screen ends up on top.
    MergeDetailContactTableViewController* openGroup(long row) {
        EXPECT_TRUE(UIAutomation::tapRow(0, row));
        UIAutomation::waitUntilIdle(5);
        return dynamic_cast<MergeDetailContactTableViewController*>(top());
    }
    UIViewController* top() { return app_->theMergeViewController->navigationController()->topViewController(); }
    // Asks the controller for the cell directly, without scrolling or tapping. Mind the order:
    // this helper takes section then row, while indexPathForRowInSection takes row then section.
    static Ref<UITableViewCell> cell(MergeDetailContactTableViewController& d, long section, long row) {
        return d.tableViewCellForRowAtIndexPath(*d.tableView(), NSIndexPath::indexPathForRowInSection(row, section));
    }
    // "Preview Proposed Contact": the viewer it opened, or none.
    myPersonViewController* preview() {
        // The detail screen must be on top, since the tap goes to row 0 of section 0 of whatever
        // is shown. If no viewer is pushed, the detail screen is still on top and the cast gives
        // null, which tests use as the sign that no proposal was made.
        EXPECT_TRUE(UIAutomation::tapRow(0, 0));
        UIAutomation::waitUntilIdle(5);
        return dynamic_cast<myPersonViewController*>(top());
    }
    // A multiset keeps repeats, so a number that a merge copied twice would make the comparison
    // fail, where a plain set would hide it.
    static std::multiset<std::string> phonesOf(const ABRecordRef& p) {
        std::multiset<std::string> out;
        ABMultiValueRef m = ABRecordCopyMultiValue(p, kABPersonPhoneProperty);
        for (long i = 0; i < ABMultiValueGetCount(m); ++i) out.insert(*ABMultiValueCopyStringValueAtIndex(m, i));
        return out;
    }
    // Works through a second address book and saves it, so the app's list still holds the ID of a
    // contact that is gone from the store. A failing ASSERT here ends only this helper, not the
    // calling test.
    static void deleteElsewhere(ABRecordID id) {
        ABAddressBookRef other = ABAddressBookCreate();
        ABAddressBookRemoveRecord(other, ABAddressBookGetPersonWithRecordID(other, id));
        ASSERT_TRUE(ABAddressBookSave(other));
    }
    void mergeAll() {
        auto& m = *app_->theMergeViewController;
        // The Merge tab's own screen has to be on top for its bar button to be found, so tests go
        // back from the detail screen first.
        ASSERT_TRUE(UIAutomation::tapBarButton("Merge"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        // The merge goes on after the alert closes. Checking the store before progressShowing
        // clears could see a half-finished merge.
        EXPECT_TRUE(runMainLoopUntil([&] { return !m.progressShowing; }, 30));
        EXPECT_TRUE(UIAutomation::waitUntilIdle(30));
    }
    // Opens a new book on each call, so the answer reflects what was saved and not changes still
    // pending in the app's book.
    static bool stored(ABRecordID id) { return ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), id) != nullptr; }
    QuillbookAppDelegate* app_ = nullptr;
};

// A member of the work account in "Choir" and "Band" there; the other member, of the default
// source, is in that source's "Choir". The merged contact goes to the default source, whose
// "Choir" takes it: only "Band" is listed, with its account, and taking the work member out of
// the group leaves nothing to list.
TEST_F(MergeDetailContactTableViewControllerTest, TheGroupsThatWillNotCarryOverAreListedWithTheirAccount) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}});
    {
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef work = ABAddressBookCreateSource(book, "Work", kABSourceTypeCardDAV);
        ABRecordRef other = ABPersonCreateInSource(work);
        ABRecordSetValue(other, kABPersonFirstNameProperty, std::string("Anna"));
        ASSERT_TRUE(ABAddressBookAddRecord(book, other));
        // A null source puts the group in the default source. The ASSERTs return from the lambda
        // only, so a failure is recorded but the test runs on.
        auto group = [&](const ABRecordRef& source, const char* name, const ABRecordRef& member) {
            ABRecordRef g = source ? ABGroupCreateInSource(source) : ABGroupCreate();
            ABRecordSetValue(g, kABGroupNameProperty, std::string(name));
            ASSERT_TRUE(ABAddressBookAddRecord(book, g));
            ASSERT_TRUE(ABGroupAddMember(g, member));
        };
        group(nullptr, "Choir", ABAddressBookGetPersonWithRecordID(book, ids[0]));
        group(work, "Choir", other);
        group(work, "Band", other);
        ASSERT_TRUE(ABAddressBookSave(book));
        // Read after the save, when the work contact has its ID. It becomes ids[1], and so row 1
        // of the member section.
        ids.push_back(ABRecordGetRecordID(other));
    }
    openWith({ids});
    MergeDetailContactTableViewController* d = openGroup(1);
    ASSERT_NE(d, nullptr);
    // Section 0 holds the preview row, section 1 the members, and section 2 appears only while
    // some group would be lost.
    ASSERT_EQ(d->numberOfSectionsInTableView(*d->tableView()), 3);
    EXPECT_EQ(d->tableViewTitleForHeaderInSection(*d->tableView(), 2), "Groups that will not carry over");
    ASSERT_EQ(d->tableViewNumberOfRowsInSection(*d->tableView(), 2), 1);
    EXPECT_EQ(cell(*d, 2, 0)->textLabel()->text(), "Band");
    EXPECT_EQ(cell(*d, 2, 0)->detailTextLabel()->text(), "Work");
    EXPECT_FALSE(d->tableViewCanEditRowAtIndexPath(*d->tableView(), NSIndexPath::indexPathForRowInSection(0, 2)));
    // Calls the delete handler directly for row 1 of section 1, the work contact. With it gone, no
    // membership in "Band" is at stake and section 2 disappears.
    d->tableViewCommitEditingStyleForRowAtIndexPath(*d->tableView(), UITableViewCellEditingStyleDelete,
                                                    NSIndexPath::indexPathForRowInSection(1, 1));
    EXPECT_EQ(d->numberOfSectionsInTableView(*d->tableView()), 2);
}

TEST_F(MergeDetailContactTableViewControllerTest, RowsPreviewAndMembers) {
    std::vector<ABRecordID> ids = store({{"Anna", "1", true}, {"Anna", "2"}});
    ABAddressBookRef book = ABAddressBookCreate();
    ABRecordRef family = ABGroupCreate();
    ABRecordSetValue(family, kABGroupNameProperty, "Family");
    ABAddressBookAddRecord(book, family);
    ABGroupAddMember(family, ABAddressBookGetPersonWithRecordID(book, ids[0]));
    ASSERT_TRUE(ABAddressBookSave(book));
    auto& m = openWith({ids});
    app_->allGroupList = ABAddressBookCopyArrayOfAllGroups(app_->addressBook);
    MergeDetailContactTableViewController* d = openGroup(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title(), "Duplicate Details");
    EXPECT_EQ(d->numberOfSectionsInTableView(*d->tableView()), 2);
    EXPECT_EQ(d->tableViewNumberOfRowsInSection(*d->tableView(), 1), 2);
    EXPECT_EQ(cell(*d, 0, 0)->textLabel()->text(), "Preview Proposed Contact");
    Ref<UITableViewCell> first = cell(*d, 1, 0);
    EXPECT_EQ(first->textLabel()->text(), "Anna");
    // The text is compared exactly: the group name comes with a space before it, while a member
    // without groups gives an empty string.
    EXPECT_EQ(first->detailTextLabel()->text(), " Family");
    EXPECT_TRUE(first->imageView()->image()) << "a member with a picture shows its thumbnail";
    Ref<UITableViewCell> second = cell(*d, 1, 1);
    EXPECT_EQ(second->detailTextLabel()->text(), "");
    EXPECT_FALSE(second->imageView()->image()) << "the reused cell was cleared";
    EXPECT_EQ(first->accessoryType, UITableViewCellAccessoryDisclosureIndicator);
    // Swiping offers "Not merge" on members only.
    EXPECT_EQ(d->tableViewEditingStyleForRowAtIndexPath(*d->tableView(), NSIndexPath::indexPathForRowInSection(0, 0)),
              UITableViewCellEditingStyleNone);
    EXPECT_EQ(d->tableViewEditingStyleForRowAtIndexPath(*d->tableView(), NSIndexPath::indexPathForRowInSection(0, 1)),
              UITableViewCellEditingStyleDelete);
    EXPECT_EQ(d->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
                  *d->tableView(), NSIndexPath::indexPathForRowInSection(0, 1)),
              "Not merge");

    // A member row shows the member, not editable.
    ASSERT_TRUE(UIAutomation::tapRow(1, 1));
    UIAutomation::waitUntilIdle(5);
    auto* member = dynamic_cast<myPersonViewController*>(top());
    ASSERT_NE(member, nullptr);
    // Member rows follow the order of the group's IDs, so row 1 must show ids[1].
    EXPECT_EQ(ABRecordGetRecordID(member->displayedPerson), ids[1]);
    EXPECT_FALSE(member->allowsEditing);
    ASSERT_TRUE(UIAutomation::goBack());

    // The preview, built once.
    myPersonViewController* shown = preview();
    ASSERT_NE(shown, nullptr);
    // Kept for the second preview below: getting an equal record there shows that the proposal was
    // reused and not built again.
    const ABRecordRef proposal = shown->displayedPerson;
    ASSERT_TRUE(proposal);
    EXPECT_EQ(phonesOf(proposal), (std::multiset<std::string>{"1", "2"}));
    // The viewer shares the engine's book, the one the proposal was built with, rather than
    // opening another.
    EXPECT_EQ(shown->addressBook, m.theMergeEngine->addressBook);
    EXPECT_FALSE(shown->allowsEditing);
    EXPECT_EQ(shown->displayedProperties.size(), 13u);
    EXPECT_EQ(shown->displayedProperties.front(), kABPersonOrganizationProperty);
    ASSERT_TRUE(UIAutomation::goBack());
    shown = preview();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->displayedPerson, proposal);
    EXPECT_EQ(ABAddressBookGetPersonCount(ABAddressBookCreate()), 2) << "a preview saves nothing";
}

TEST_F(MergeDetailContactTableViewControllerTest, AMemberDeletedElsewhereDropsTheGroupOnOpening) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "2"}, {"Bert", "3"}, {"Bert", "4"}});
    auto& m = openWith({{ids[0], ids[1]}, {ids[2], ids[3]}});
    deleteElsewhere(ids[1]);
    MergeDetailContactTableViewController* d = openGroup(1);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(m.duplicatedContactArray.size(), 1u) << "the Merge tab dropped the group";
    EXPECT_EQ(*m.duplicatedContactArray[0].ids, (std::vector<ABRecordID>{ids[2], ids[3]}));
    EXPECT_EQ(m.theMergeEngine->mapSize(), 1u) << "with its map entry";
    // The screen keeps showing the member that is left, although its group is already out of the
    // Merge tab's list.
    EXPECT_EQ(d->tableViewNumberOfRowsInSection(*d->tableView(), 1), 1);
    EXPECT_EQ(cell(*d, 1, 0)->textLabel()->text(), "Anna");
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(top(), d) << "a group of one only deselects";
    EXPECT_TRUE(m.hasDetailedChanged);
    ASSERT_TRUE(UIAutomation::goBack());
    EXPECT_FALSE(m.hasDetailedChanged) << "the Merge tab reloaded its table when shown again";
}

TEST_F(MergeDetailContactTableViewControllerTest, NotMergeOnOneOfThreeRebuildsFromTheTwoLeft) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "2"}, {"Anna", "3"}});
    auto& m = openWith({ids});
    MergeDetailContactTableViewController* d = openGroup(1);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(preview(), nullptr);
    ASSERT_TRUE(UIAutomation::goBack());
    // Makes sure a proposal exists before the swipe; otherwise the check that it was dropped would
    // pass without proving anything.
    ASSERT_TRUE(m.theMergeEngine->alreadyProcessedDupAtIndex(0));
    ASSERT_TRUE(UIAutomation::swipeToDelete(1, 2));
    ASSERT_TRUE(UIAutomation::confirmDelete());
    EXPECT_EQ(*m.duplicatedContactArray[0].ids, (std::vector<ABRecordID>{ids[0], ids[1]}));
    EXPECT_FALSE(m.theMergeEngine->alreadyProcessedDupAtIndex(0)) << "the proposal was dropped";
    EXPECT_FALSE(m.theMergeEngine->alreadyProcessedContact(ids[0]));
    myPersonViewController* shown = preview();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(phonesOf(shown->displayedPerson), (std::multiset<std::string>{"1", "2"}));
    ASSERT_TRUE(UIAutomation::goBack());
    // The first goBack closed the preview, this one closes the detail screen. Two members are
    // left, enough for a group, so the list keeps its entry.
    ASSERT_TRUE(UIAutomation::goBack());
    EXPECT_EQ(m.duplicatedContactArray.size(), 1u);
    mergeAll();
    EXPECT_TRUE(stored(ids[2])) << "the member taken out stays";
    EXPECT_FALSE(stored(ids[0]) || stored(ids[1]));
    // Three were stored; two are removed and one merged contact is made, so 3 - 2 + 1 = 2.
    EXPECT_EQ(ABAddressBookGetPersonCount(ABAddressBookCreate()), 2);
}

TEST_F(MergeDetailContactTableViewControllerTest, NotMergeOnOneOfTwoDropsTheGroupWhenTheScreenCloses) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "2"}, {"Bert", "3"}, {"Bert", "4"}});
    auto& m = openWith({{ids[0], ids[1]}, {ids[2], ids[3]}});
    MergeDetailContactTableViewController* d = openGroup(1);
    ASSERT_NE(d, nullptr);
    // Previewing first creates a proposal for the Anna group, so the merge at the end can show
    // that it does not get saved.
    ASSERT_NE(preview(), nullptr);
    ASSERT_TRUE(UIAutomation::goBack());
    ASSERT_TRUE(UIAutomation::swipeToDelete(1, 0));
    ASSERT_TRUE(UIAutomation::confirmDelete());
    EXPECT_FALSE(m.theMergeEngine->alreadyProcessedDupAtIndex(0));
    EXPECT_EQ(m.duplicatedContactArray.size(), 2u) << "the list changes when the screen closes";
    ASSERT_TRUE(UIAutomation::goBack());
    ASSERT_EQ(m.duplicatedContactArray.size(), 1u);
    EXPECT_EQ(m.theMergeEngine->mapSize(), 1u);
    // The list and the engine's map are matched by index, so dropping a group must remove the same
    // entry from both. Here the Bert group moves to index 0 in each.
    EXPECT_EQ(m.theMergeEngine->dupContactsMap[0].groupID, m.duplicatedContactArray[0].groupID);
    mergeAll();
    EXPECT_TRUE(stored(ids[0]) && stored(ids[1])) << "no proposal of the dropped group was saved";
    // Both Annas stay and the two Berts become one: 2 + 1 = 3.
    EXPECT_EQ(ABAddressBookGetPersonCount(ABAddressBookCreate()), 3);
}

TEST_F(MergeDetailContactTableViewControllerTest, LinkedCardsSheetTurnsTheSettingOnAndSavesIt) {
    std::vector<ABRecordID> ids = store({{"Kim", "1"}, {"Kim", "2"}});
    {
        ABAddressBookRef book = ABAddressBookCreate();
        ASSERT_TRUE(ABPersonLinkPerson(ABAddressBookGetPersonWithRecordID(book, ids[0]),
                                       ABAddressBookGetPersonWithRecordID(book, ids[1])));
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    auto& m = openWith({ids});
    // Turned off before the preview, so that the linked pair is held back and the sheet comes up.
    app_->deleteLinkedCard = false;
    ASSERT_NE(openGroup(1), nullptr);
    EXPECT_EQ(preview(), nullptr) << "no viewer: two linked cards kept by the setting make no proposal";
    // The sheet lies on the overlay stack, not the navigation stack, which is why preview() still
    // found the detail screen on top.
    auto* sheet = dynamic_cast<UIActionSheet*>(UIOverlayStack::top().get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title, "Please turn on 'Delete linked cards' Option to merge linked cards");
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex), "Turn On 'Delete linked cards' Option");
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex), "Cancel");
    // The refused attempt must not mark the contacts as processed, or the tap after turning the
    // setting on could not build a proposal.
    EXPECT_FALSE(m.theMergeEngine->alreadyProcessedContact(ids[0]));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Turn On 'Delete linked cards' Option"));
    EXPECT_TRUE(app_->deleteLinkedCard);
    // The setting is read back from the file as well, since the flag in memory alone would not
    // survive a relaunch.
    std::optional<PlistValue> file = mySetupFile();
    ASSERT_TRUE(file);
    const PlistValue* saved = file->objectForKey("deleteLinkedCard");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->boolValue(), true);
    myPersonViewController* shown = preview();
    ASSERT_NE(shown, nullptr) << "the next tap builds the proposal";
    EXPECT_EQ(phonesOf(shown->displayedPerson), (std::multiset<std::string>{"1", "2"}));
}

TEST_F(MergeDetailContactTableViewControllerTest, AGroupThatLeftTheListSendsItsScreenBack) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "2"}, {"Bert", "3"}, {"Bert", "4"}});
    auto& m = openWith({{ids[0], ids[1]}, {ids[2], ids[3]}});
    MergeDetailContactTableViewController* d = openGroup(1);
    ASSERT_NE(d, nullptr);
    // Deleted elsewhere while the screen is open: the next tap's validation drops the group.
    deleteElsewhere(ids[1]);
    // Tapped directly instead of through preview(), because the screen expected on top afterwards
    // is the Merge tab's.
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(top(), &m) << "the screen went back instead of previewing another group";
    ASSERT_EQ(m.duplicatedContactArray.size(), 1u);
    // Index 0 now means the Bert group, which nobody has previewed. A true here would mean that an
    // Anna proposal had been left at its place.
    EXPECT_FALSE(m.theMergeEngine->alreadyProcessedDupAtIndex(0));
    // The next group previews and merges with its own proposal.
    ASSERT_NE(openGroup(1), nullptr);
    myPersonViewController* shown = preview();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(phonesOf(shown->displayedPerson), (std::multiset<std::string>{"3", "4"}));
    ASSERT_TRUE(UIAutomation::goBack());
    ASSERT_TRUE(UIAutomation::goBack());
    mergeAll();
    ABAddressBookRef fresh = ABAddressBookCreate();
    EXPECT_TRUE(ABAddressBookGetPersonWithRecordID(fresh, ids[0]));
    std::multiset<std::string> phones;
    for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(fresh)) {
        std::multiset<std::string> own = phonesOf(p);
        phones.insert(own.begin(), own.end());
    }
    // "2" went with the contact deleted elsewhere, "1" stays with the Anna who is left, and "3"
    // and "4" are on the merged Bert. That makes two contacts in all.
    EXPECT_EQ(phones, (std::multiset<std::string>{"1", "3", "4"}));
    EXPECT_EQ(ABAddressBookGetPersonCount(fresh), 2);
}

} // namespace
