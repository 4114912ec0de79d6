// The group members screen: its list at every appearance, taps, the removal mode, the add and
// selection sheets, the confirmation sentence, and its Delete and Merge on a worker of its own.
#include <atomic>
#include <chrono>
#include <thread>
#include "GroupScreensFixture.h"
#include "Classes/contacts/myPersonViewController.h"
#include "addressbookui/ABNewPersonViewController.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationItem.h"

namespace {

// Drives the screen with simulated taps in a launched application, then compares the rows it
// shows, the selection and the store read through new handles. A test seeds its contacts and
// groups first, because openMembers launches the application and taps a group row that must
// already be there. For the tools the order is setSelection, runTool, an answer to the
// confirmation where Delete asks for one, and waitForJob before the results of a Delete or Merge
// are read. Changes from outside go through an address book handle of their own, so the
// application has to notice them by itself.
class GroupMembers : public GroupScreensFixture {
protected:
    // The confirmation sentence test ends on a Japanese case, so the language is put back here.
    // GoogleTest runs TearDown after a failed ASSERT too, which a reset at the end of the test
    // body would miss.
    void TearDown() override {
        Device::current().setPreferredLanguages({"en"});
        GroupScreensFixture::TearDown();
    }
    // Section and row pick the group in the Groups tab, the first one by default. The checks are
    // EXPECT because a function that returns a value cannot hold GoogleTest's ASSERT macros.
    myDetailViewController& openMembers(long section = 0, long row = 0) {
        openGroups();
        EXPECT_TRUE(UIAutomation::tapRow(section, row));
        UIAutomation::waitUntilIdle(5);
        auto* screen = top<myDetailViewController>(groupsNav());
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    // Gives one text per section, such as "A: Anna Berg". Section and row counts come from the
    // screen's own table methods and the names from shownList, so rows scrolled out of sight count
    // as well. An empty list reads ":", which is one section with an empty title and no rows; a
    // section without any title would read "?:".
    static std::vector<std::string> shown(myDetailViewController& m) {
        std::vector<std::string> out;
        UITableView& t = *m.tableView();
        for (long s = 0; s < m.numberOfSectionsInTableView(t); ++s) {
            std::string line = m.tableViewTitleForHeaderInSection(t, s).value_or("?") + ":";
            for (long r = 0; r < m.tableViewNumberOfRowsInSection(t, r < 0 ? 0 : s); ++r)
                line += (r ? ", " : " ") + (*m.shownList())[s]->people[r]->sortAndDisplayName;
            out.push_back(line);
        }
        return out;
    }
    // The button is the one in the first sheet. "Delete" leads on to a second question that the
    // caller still has to answer, while "Merge" starts its job straight away. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void runTool(const std::string& button) {
        ASSERT_TRUE(UIAutomation::setSegment("mergedelete.png"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton(button));
    }
    // The main loop has to keep turning while the flag is polled: a worker that waits for the main
    // thread, as the save hook in the outside-save test does, would never finish if this thread
    // just slept. The idle wait afterwards lets the screens settle before their rows are read.
    static void waitForJob() {
        ASSERT_TRUE(runMainLoopUntil([] { return !QuillbookAppDelegate::shared()->groupMembersJobRunning; }, 10));
        UIAutomation::waitUntilIdle(10);
    }
};

TEST_F(GroupMembers, TheListIsFreshAtEveryAppearanceAndATapOpensTheRowsOwnContact) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}, {"Carl", "Dahl"}});
    // The members are given in reverse order and Carl is left out, so the expected rows show both
    // the sorting by name and the limit to the group.
    ABRecordID family = seedGroup("Family", {ids[1], ids[0]});
    myDetailViewController& m = openMembers();
    EXPECT_EQ(shown(m), (std::vector<std::string>{"A: Anna Berg", "B: Bert Brandt"}));
    auto cell = std::dynamic_pointer_cast<CustomCell>(m.tableView()->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->theViewForCell->typeOfCell, 3);
    // Section 1, row 0 is Bert. Anna is row 0 of section 0, so a lookup that ignored the section
    // would open the wrong contact.
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    auto* viewer = top<myPersonViewController>(groupsNav());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(ABRecordGetRecordID(viewer->displayedPerson), ids[1]) << "the row's own contact";
    {   // the group is emptied elsewhere while the viewer shows
        ABAddressBookRef other = ABAddressBookCreate();
        ABRecordRef g = ABAddressBookGetGroupWithRecordID(other, family);
        for (ABRecordID id : {ids[0], ids[1]}) ASSERT_TRUE(ABGroupRemoveMember(g, ABAddressBookGetPersonWithRecordID(other, id)));
        ASSERT_TRUE(ABAddressBookSave(other));
    }
    // The outside change gets time to arrive while the viewer still covers the list; only then
    // does going back make the list appear again.
    UIAutomation::waitUntilIdle(5);
    ASSERT_TRUE(UIAutomation::goBack());
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(shown(m), std::vector<std::string>{":"}) << "an emptied group shows no rows";
}

TEST_F(GroupMembers, TouchingAMemberOfTheResultBeingTypedOpensThatMember) {
    auto ids = seed({{"Anna", "Berg"}, {"Ella", "Schneider"}});
    seedGroup("Family", {ids[0], ids[1]});
    myDetailViewController& m = openMembers();
    ASSERT_TRUE(UIAutomation::searchFor("Ell"));
    ASSERT_EQ(shown(m), std::vector<std::string>{"E: Ella Schneider"});
    // In the result Ella is section 0, row 0, but in the full list that place is Anna's. As the
    // touch also ends the search, a row looked up only after the full list is back would open
    // Anna, ids[0], instead of ids[1].
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // the touch ends the typing
    auto* viewer = top<myPersonViewController>(groupsNav());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(ABRecordGetRecordID(viewer->displayedPerson), ids[1]) << "the member under the finger";
}

TEST_F(GroupMembers, TheRemovalModeTakesTheLastMemberOutOfTheGroupOnly) {
    auto ids = seed({{"Anna", "Berg"}});
    ABRecordID family = seedGroup("Family", {ids[0]});
    myDetailViewController& m = openMembers();
    UISegmentedControl& tools = *m.theSegmentedControl;
    EXPECT_EQ(tools.frame().size, CGSizeMake(120, 30));
    EXPECT_TRUE(tools.momentary);
    // Segments are addressed by image name. Entering the mode turns segment 0 from "delete.png"
    // into "ok-icon.png", so the same segment needs the other name when the mode is left below.
    ASSERT_TRUE(UIAutomation::setSegment("delete.png"));
    EXPECT_TRUE(m.tableView()->isEditing());
    EXPECT_EQ(tools.segmentName(0), "ok-icon.png");
    // While the mode is on, the other two tools are disabled and the back button is hidden, which
    // leaves the ok segment as the way out. The end of the test checks that this is undone.
    EXPECT_FALSE(tools.isEnabledForSegmentAtIndex(1));
    EXPECT_FALSE(tools.isEnabledForSegmentAtIndex(2));
    EXPECT_TRUE(m.navigationItem()->hidesBackButton);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    EXPECT_EQ(top<myDetailViewController>(groupsNav()), &m) << "taps only deselect";
    // Calls the table's commit method directly, as confirming the row's Delete would. It must
    // shorten the shown list and save the group without the member, since storedMembers reads
    // through a new handle.
    m.tableViewCommitEditingStyleForRowAtIndexPath(*m.tableView(), UITableViewCellEditingStyleDelete, {0, 0});
    EXPECT_EQ(shown(m), std::vector<std::string>{":"});
    EXPECT_TRUE(storedMembers(family).empty());
    EXPECT_TRUE(stored(ids[0])) << "the contact stays in the address book";
    ASSERT_TRUE(UIAutomation::setSegment("ok-icon.png"));
    EXPECT_FALSE(m.tableView()->isEditing());
    EXPECT_EQ(tools.segmentName(0), "delete.png");
    EXPECT_TRUE(tools.isEnabledForSegmentAtIndex(1));
    EXPECT_FALSE(m.navigationItem()->hidesBackButton);
}

TEST_F(GroupMembers, TheConfirmationSentenceFitsTheSelectionAndTheLanguage) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}});
    // A contact with a phone number but no name, for the sentence that has no name to quote.
    ABRecordID nameless;
    {
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef p = ABPersonCreate();
        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(phones, std::string("+49 1"), kABHomeLabel);
        ABRecordSetValue(p, kABPersonPhoneProperty, phones);
        ASSERT_TRUE(ABAddressBookAddRecord(book, p));
        ASSERT_TRUE(ABAddressBookSave(book));
        nameless = ABRecordGetRecordID(p);
    }
    // Only Anna is a member, yet Bert and the nameless contact are used below: the sentence
    // follows the selection, not the membership.
    seedGroup("Family", {ids[0]});
    myDetailViewController& m = openMembers();
    struct Case {
        const char* language;
        std::vector<ABRecordID> selected;
        std::string sentence;
    };
    // Several contacts give the plural, one gives its name, and one without a name gives "the
    // selected card". The pair of ids[1] and 9999 has two ids but one existing contact, so it must
    // read like Bert alone. Japanese uses the same sentence for several cards and for a nameless
    // one.
    const std::vector<Case> cases = {
        {"en", {ids[0], ids[1]}, "Do you want to delete the selected cards or remove them from the group \u201cFamily\u201d?"},
        {"en", {ids[1]}, "Do you want to delete the card for \u201cBert Brandt\u201d or remove it from the group \u201cFamily\u201d?"},
        {"en", {nameless}, "Do you want to delete the selected card or remove it from the group \u201cFamily\u201d?"},
        {"en", {ids[1], 9999}, "Do you want to delete the card for \u201cBert Brandt\u201d or remove it from the group \u201cFamily\u201d?"},
        {"ja", {ids[0], ids[1]}, "選択したカードを削除しますか、それともグループ\u300cFamily\u300dから外しますか？"},
        {"ja", {ids[1]}, "\"Bert Brandt\" のカードを削除しますか、それともグループ\u300cFamily\u300dから外しますか？"},
        {"ja", {nameless}, "選択したカードを削除しますか、それともグループ\u300cFamily\u300dから外しますか？"},
    };
    for (const Case& c : cases) {
        // The language changes while the screen stays open, so the sentence has to be built for
        // the current language at each call.
        Device::current().setPreferredLanguages({c.language});
        setSelection(c.selected);
        EXPECT_EQ(m.getStringsForDifferentLanguages(), c.sentence) << c.language << " " << c.selected.size();
    }
}

// The steps share one screen and one store, and each builds on the one before. Family starts with
// Anna and Bert, keeps Bert after the removal and is empty after the deletion; the store then
// holds Anna and Carl until the twins are added.
TEST_F(GroupMembers, TheSelectionAfterEachToolAndNonMembersCountToo) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}, {"Carl", "Dahl"}, {"Dora", "Ek"}});
    ABRecordID family = seedGroup("Family", {ids[0], ids[1]});
    myDetailViewController& m = openMembers();

    // With nothing selected the tool only shows a notice. It has to be closed before the next step
    // can use the segment again.
    setSelection({});
    runTool("Delete");
    EXPECT_TRUE(screenShows("Select Contact First")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));

    setSelection({ids[0], ids[2]}); // Carl is no member
    runTool("Delete");
    EXPECT_TRUE(screenShows("Do you want to delete the selected cards")) << UIAutomation::screenText();
    // Removing takes Anna out and passes over Carl, who was never in the group. No waitForJob is
    // needed here: the results are checked directly after the button.
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Remove from Group"));
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(storedMembers(family), std::vector<ABRecordID>{ids[1]});
    EXPECT_TRUE(stored(ids[0]) && stored(ids[2]));
    EXPECT_EQ(shown(m), std::vector<std::string>{"B: Bert Brandt"});

    setSelection({ids[1], ids[3]}); // Dora is no member: deleted as well
    runTool("Delete");
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Delete"));
    // Delete works on its worker, so the store and the rows may be read only after this wait.
    waitForJob();
    EXPECT_TRUE(selection().empty());
    EXPECT_FALSE(stored(ids[1]));
    EXPECT_FALSE(stored(ids[3]));
    EXPECT_EQ(shown(m), std::vector<std::string>{":"});
    EXPECT_EQ(m.typeOfWork, 2);
    EXPECT_EQ(tab().typeOfWork, 0) << "the tab's own code is not changed";

    auto twins = seed({{"Eve", "Fox"}, {"Eve", "Fox"}});
    setSelection(twins);
    runTool("Merge");
    waitForJob();
    EXPECT_TRUE(selection().empty());
    // Neither old id survives, so the merged contact is a new record. Of the four contacts before
    // the merge (Anna, Carl and two Eves) two go and one comes, which makes three.
    EXPECT_FALSE(stored(twins[0]) || stored(twins[1]));
    EXPECT_EQ(ABAddressBookGetPersonCount(ABAddressBookCreate()), 3) << "Anna, Carl and the merged Eve";
    // The count above comes from a new handle; this one checks that the application's own list was
    // brought up to date as well.
    EXPECT_EQ(QuillbookAppDelegate::shared()->allPeopleList.size(), 3u);
}

TEST_F(GroupMembers, AnOutsideSaveDuringAMergeWaitsForItsEnd) {
    auto ids = seed({{"Eve", "Fox"}, {"Eve", "Fox"}});
    seedGroup("Family", ids);
    QuillbookAppDelegate& app = openGroups();
    ASSERT_TRUE(UIAutomation::tapTab("All Contacts")); // the All Contacts list exists
    ASSERT_TRUE(UIAutomation::tapTab("Groups"));
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    UIAutomation::waitUntilIdle(5);
    ASSERT_NE(top<myDetailViewController>(groupsNav()), nullptr);
    std::atomic<bool> refreshedUnderTheJob{false};
    // This hook takes the place of the job's save and runs on the worker. It stores an outside
    // contact just before the merge is saved, and must end with the real save or the merge would
    // never reach the store. It refers to locals of the test, which stay alive because waitForJob
    // holds the test until the job is over.
    tab().contactJobSave = [&](const ABAddressBookRef& book, NSError* error) {
        ABAddressBookRef other = ABAddressBookCreate();
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, std::string("Outsider"));
        ABAddressBookAddRecord(other, p);
        ABAddressBookSave(other);
        // Let the change reach the main thread and see what it did there.
        for (int i = 0; i < 50; ++i) {
            bool heard = false;
            // The final true makes the worker wait until the block has run, so heard is set before
            // it is read. At most 50 rounds with pauses of 10 ms give the change about half a
            // second to arrive.
            performSelectorOnMainThread([&] {
                heard = app.hasExternalChange;
                // At this moment the store holds both Eves and Outsider. A list of three would
                // therefore mean that the application had reloaded in the middle of the job; it
                // should still have two and only note the change.
                if (!heard && app.allPeopleList.size() == 3) refreshedUnderTheJob = true;
            }, true);
            if (heard) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ABAddressBookSave(book, error);
    };
    setSelection(ids);
    runTool("Merge");
    waitForJob();
    EXPECT_FALSE(refreshedUnderTheJob) << "the shared handle was left alone while the merge ran";
    // The list had two entries before the job as well, so the size alone does not show a refresh.
    // The names checked below do.
    EXPECT_EQ(app.allPeopleList.size(), 2u) << "after the job: Outsider and the merged Eve";
    EXPECT_FALSE(app.hasExternalChange);
    EXPECT_EQ(shownSections(), (std::vector<std::string>{"E: Eve Fox", "O: Outsider"}));
}

TEST_F(GroupMembers, TheAddSheetOpensThePickersAndANewContactJoinsAListThatExists) {
    auto ids = seed({{"Anna", "Berg"}});
    ABRecordID family = seedGroup("Family", {ids[0]});
    // The pointer is aimed at the current members screen again after the tab changes, and the
    // lambda below reads it at each call. The reference m stays with the first screen and is used
    // only before that.
    myDetailViewController* members = &openMembers();
    myDetailViewController& m = *members;
    struct Case {
        const char* button;
        bool groupMode, unfiled;
        const char* title;
    };
    // Both buttons present the same class of picker, told apart by its two mode flags. Each round
    // ends with Cancel, so that the next sheet can open over a free screen.
    for (const Case& c : {Case{"Add existing contacts", true, false, "All contacts"},
                          Case{"Add unFiled contacts", false, true, "Unfiled Contacts"}}) {
        ASSERT_TRUE(UIAutomation::setSegment("add.png"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton(c.button));
        UIAutomation::waitUntilIdle(5);
        auto* nav = dynamic_cast<UINavigationController*>(m.presentedViewController());
        ASSERT_NE(nav, nullptr) << c.button;
        auto* picker = dynamic_cast<allContactsViewController*>(nav->topViewController());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->groupMode, c.groupMode);
        EXPECT_EQ(picker->forUnFiled, c.unfiled);
        EXPECT_EQ(picker->currentGroupId, family);
        EXPECT_FALSE(picker->usedInAllContactsTabBar);
        EXPECT_EQ(picker->title(), std::optional<std::string>(c.title));
        ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
        UIAutomation::waitUntilIdle(5);
    }

    QuillbookAppDelegate& app = *QuillbookAppDelegate::shared();
    // The first contact must be added before the All Contacts list is built and the second one
    // after it. Opening that tab any earlier would lose the first case.
    EXPECT_FALSE(tab().isViewLoaded()) << "the All Contacts list is not built yet";
    // "Add new contact", and the new-person screen finishing with a contact it saved.
    auto made = [&](const std::string& first) {
        EXPECT_TRUE(UIAutomation::setSegment("add.png"));
        EXPECT_TRUE(UIAutomation::chooseAlertButton("Add new contact"));
        auto* screen = top<ABNewPersonViewController>(groupsNav());
        EXPECT_NE(screen, nullptr);
        // A lambda with a return value cannot use ASSERT, so a missing screen ends it here with an
        // invalid id before the pointer is used.
        if (!screen) return kABRecordInvalidID;
        EXPECT_EQ(ABRecordGetRecordID(screen->parentGroup), family);
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, first);
        // The contact is saved through the application's shared handle, not a separate one,
        // because the members screen is then handed this very record by the delegate call.
        EXPECT_TRUE(ABAddressBookAddRecord(app.addressBook, p));
        EXPECT_TRUE(ABAddressBookSave(app.addressBook));
        members->newPersonViewControllerDidCompleteWithNewPerson(*screen, p);
        UIAutomation::waitUntilIdle(5);
        EXPECT_EQ(top<myDetailViewController>(groupsNav()), members);
        return ABRecordGetRecordID(p);
    };
    ABRecordID zoe = made("Zoe");
    EXPECT_FALSE(tab().isViewLoaded());
    // The made contact was only saved, not put in a group, so its membership comes from the
    // members screen's delegate method.
    EXPECT_EQ(storedMembers(family), (std::vector<ABRecordID>{ids[0], zoe}));
    EXPECT_EQ(shown(m), (std::vector<std::string>{"A: Anna Berg", "Z: Zoe"}));
    ASSERT_TRUE(UIAutomation::tapTab("All Contacts"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(shownSections(), (std::vector<std::string>{"A: Anna Berg", "Z: Zoe"})) << "once, from the build";
    ASSERT_TRUE(UIAutomation::tapTab("Groups"));
    UIAutomation::waitUntilIdle(5);
    // The Groups tab may still show the members screen or be back at its list of groups; the row
    // is tapped only in the second case.
    if (!top<myDetailViewController>(groupsNav())) {
        ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    }
    members = top<myDetailViewController>(groupsNav());
    ASSERT_NE(members, nullptr);
    made("Yan");
    // No tab is changed between adding Yan and this check, so the list that is already built must
    // take the contact in while Groups is in front.
    EXPECT_EQ(shownSections(), (std::vector<std::string>{"A: Anna Berg", "Y: Yan", "Z: Zoe"})) << "into the built list at once";
}

} // namespace

namespace {

TEST_F(GroupMembers, ThePeoplePickerAnswersAddTheChosenPersonAndRefuseProperties) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}});
    ABRecordID family = seedGroup("Family", {ids[0]});
    myDetailViewController& m = openMembers();
    QuillbookAppDelegate& app = *QuillbookAppDelegate::shared();
    auto picker = std::make_shared<ABPeoplePickerNavigationController>();
    picker->init();
    picker->peoplePickerDelegate = &m;
    m.presentViewControllerAnimatedCompletion(picker, false);
    UIAutomation::waitUntilIdle(5);
    ABRecordRef bert = ABAddressBookGetPersonWithRecordID(app.addressBook, ids[1]);
    // Choosing a single property is refused. It must not add Bert either: the next call is the one
    // meant to do that.
    EXPECT_FALSE(m.peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        *picker, bert, kABPersonPhoneProperty, 0));
    // One answer has several effects, checked below: Bert is saved as a member, the screen's own
    // member list grows to two, and the picker is dismissed. The list of groups must still hold
    // one entry.
    EXPECT_TRUE(m.peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(*picker, bert));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(storedMembers(family), (std::vector<ABRecordID>{ids[0], ids[1]}));
    EXPECT_EQ(m.peopleInGroup.size(), 2u);
    EXPECT_EQ(m.presentedViewController(), nullptr) << "dismissed";
    EXPECT_EQ(app.allGroupList.size(), 1u);
}

} // namespace
