// The All Contacts tab: the list and its sections and index, search, tap, swipe, add, the
// rebuild after an outside change and the rows' check marks.
#include <atomic>
#include <algorithm>
#include "AllContactsFixture.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/myPersonViewController.h"
#include "addressbookui/ABNewPersonViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSThread.h"
#include "uikit/UIAlertView.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UISearchBar.h"

namespace {

// Drives the launched app's All Contacts tab by taps, swipes and typed text, then compares the
// sections shown with expected text such as "A: Anna Berg". Where people are needed, they are
// seeded before the tab opens, so the app finds them at launch; a later seed counts as a change
// made from outside. The checks also reach the state behind the rows: the shared address book
// handle, the shared selection, and the store itself, read through a fresh handle. The search
// helpers are made public because the captureless step lambdas call them on a fixture passed in as
// an argument.
class AllContacts : public AllContactsFixture {
public:
    using AllContactsFixture::search;
    using AllContactsFixture::pressSearchKey;
    using AllContactsFixture::cancelSearch;
};

// The position here is the position in the ids that seed returns, so ids[0] is Anna and ids[4] is
// Dora. Sections go by the first name's letter, which puts five people into four sections, with
// two under B.
const std::vector<std::pair<std::string, std::string>> kFive = {
    {"Anna", "Berg"}, {"Bert", "Brandt"}, {"Carl", "Dahl"}, {"Berta", "Amm"}, {"Dora", "Ek"}};

TEST_F(AllContacts, AnEmptyBookShowsOneSectionWithAnEmptyHeaderAndNoIndex) {
    openTab();
    UITableView& t = table();
    EXPECT_EQ(t.numberOfSections(), 1);
    EXPECT_EQ(t.numberOfRowsInSection(0), 0);
    // The title has to be present but empty. A missing one would compare unequal here, and
    // shownSections would print it as "?:" instead of ":".
    EXPECT_EQ(tab().tableViewTitleForHeaderInSection(t, 0), "");
    EXPECT_TRUE(t.sectionIndexTitles().empty());
}

TEST_F(AllContacts, ListsEveryContactInLetterSectionsWithAnIndex) {
    seed(kFive);
    openTab();
    // Bert Brandt comes before Berta Amm because the whole shown name is compared: after "Bert"
    // the space sorts before the "a". Ordering by last name would put Amm first.
    EXPECT_EQ(shownSections(), (std::vector<std::string>{"A: Anna Berg", "B: Bert Brandt, Berta Amm", "C: Carl Dahl",
                                                         "D: Dora Ek"}));
    EXPECT_EQ(table().sectionIndexTitles(), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_TRUE(screenShows("Anna Berg")) << UIAutomation::screenText();
}

// The check a person taps shows blue on the screen and reads as a mark in the screen text, and
// the mark goes with the second tap.
TEST_F(AllContacts, ACheckedContactReadsWithItsMark) {
    seed(kFive);
    openTab();
    // Cuts Anna's row out of the screen text, from its "0.0" position up to the end of that line.
    // If the row is not there, the whole text is returned, so a failing comparison prints what the
    // screen did show.
    auto line = [] {
        const std::string text = UIAutomation::screenText();
        const size_t at = text.find("0.0 Anna Berg");
        return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_EQ(line(), "0.0 Anna Berg | Assign | select contact");
    ASSERT_TRUE(UIAutomation::tapButtonInRow(0, 0, "select contact"));
    EXPECT_EQ(line(), "0.0 Anna Berg | \u2713 | Assign | select contact");
    ASSERT_TRUE(UIAutomation::tapButtonInRow(0, 0, "select contact"));
    EXPECT_EQ(line(), "0.0 Anna Berg | Assign | select contact");
}

TEST_F(AllContacts, AnIndexLetterPastTheLastShownSectionGoesToTheLastOne) {
    seed(kFive);
    openTab();
    // "Da" matches Carl by his last name, Dahl, so the section left is C and not D.
    search("Da");
    pressSearchKey();
    // The index still lists the whole list's four letters; one section shows.
    ASSERT_EQ(shownSections(), std::vector<std::string>{"C: Carl Dahl"});
    // Index 0 is the one shown section, 3 is the last letter of the full index and 9 lies past
    // both. With a single section left, all three must give section 0, and the letter passed along
    // has no bearing on the result.
    for (long index : {0L, 3L, 9L})
        EXPECT_EQ(tab().tableViewSectionForSectionIndexTitleAtIndex(table(), "E", index), 0) << index;
    // The same case through the table itself: the fourth letter can still be tapped although the
    // table has no fourth section.
    EXPECT_TRUE(table().tapSectionIndexTitleAtIndex(3));
}

TEST_F(AllContacts, SearchStatesFromTypingToTheKeptResultToCancel) {
    seed(kFive);
    openTab();
    struct Step {
        const char* what;
        std::function<void(AllContacts&)> act;
        std::vector<std::string> shown;
        bool buttonsEnabled;
    };
    const std::vector<std::string> all{"A: Anna Berg", "B: Bert Brandt, Berta Amm", "C: Carl Dahl", "D: Dora Ek"};
    // The steps run in order and each starts from the state the one before left, so they can't be
    // reordered. "ber" finds Anna by her last name, Berg, and the two B rows by their first names.
    // A result without matches reads as ":", one section with an empty header and no rows. The bar
    // buttons are off while text is typed and come back with the search key, even when the result
    // is empty.
    const std::vector<Step> steps = {
        // By shown name, last name or first name, ignoring case.
        {"type", [](AllContacts& f) { f.search("ber"); }, {"A: Anna Berg", "B: Bert Brandt, Berta Amm"}, false},
        {"no match", [](AllContacts& f) { f.search("zz"); }, {":"}, false},
        {"search key keeps the empty result", [](AllContacts& f) { f.pressSearchKey(); }, {":"}, true},
        {"cancel shows all", [](AllContacts& f) { f.cancelSearch(); }, all, true},
    };
    for (const auto& step : steps) {
        step.act(*this);
        EXPECT_EQ(shownSections(), step.shown) << step.what;
        EXPECT_EQ(tab().navigationItem()->leftBarButtonItem()->enabled, step.buttonsEnabled) << step.what;
        EXPECT_EQ(tab().navigationItem()->rightBarButtonItem()->enabled, step.buttonsEnabled) << step.what;
    }
    // Cancel has to empty the bar as well as bring the rows back, or the old text would stand
    // above an unfiltered list.
    EXPECT_EQ(tab().theSearchBar->text(), "");
}

TEST_F(AllContacts, WhileFilteredATapOpensTheFilteredContactAndASwipeRemovesItEverywhere) {
    auto ids = seed(kFive);
    QuillbookAppDelegate& app = openTab();
    search("Dahl");
    pressSearchKey();
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    auto* viewer = dynamic_cast<myPersonViewController*>(tab().navigationController()->topViewController());
    ASSERT_NE(viewer, nullptr);
    // Row 0 of section 0 is Carl in the filtered list but Anna in the full one, so this tells
    // which list the tap was looked up in.
    EXPECT_EQ(ABRecordGetRecordID(viewer->displayedPerson), ids[2]);
    EXPECT_EQ(viewer->addressBook, app.addressBook) << "edits go through the shared handle";
    EXPECT_TRUE(viewer->allowsEditing);
    ASSERT_TRUE(UIAutomation::goBack());
    UIAutomation::waitUntilIdle(5);
    ASSERT_EQ(shownSections(), std::vector<std::string>{"C: Carl Dahl"}) << "the kept result shows again";

    // Carl, about to be deleted, is selected along with Anna, so the check at the end can tell
    // removing one id from clearing the whole selection.
    setSelection({ids[0], ids[2]});
    ASSERT_TRUE(UIAutomation::swipeToDelete(0, 0));
    ASSERT_TRUE(UIAutomation::confirmDelete());
    EXPECT_EQ(shownSections(), std::vector<std::string>{":"});
    cancelSearch();
    // The emptied section stays until the next rebuild (the finders walk sections in place).
    EXPECT_EQ(shownSections(), (std::vector<std::string>{"A: Anna Berg", "B: Bert Brandt, Berta Amm", "C:", "D: Dora Ek"}));
    // A new handle is asked, because the app's own handle could show a removal that had not been
    // saved.
    EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), ids[2])) << "removed from the store";
    EXPECT_EQ(app.allPeopleList.size(), 4u);
    EXPECT_EQ(selection(), std::vector<ABRecordID>{ids[0]}) << "a deleted contact leaves the selection";
}

// A tap on a row while the text is typed ends the typing, as the keyboard goes away, and opens
// the tapped contact of the filtered rows.
TEST_F(AllContacts, ATapWhileTypingEndsTheTypingAndOpensTheFilteredContact) {
    auto ids = seed(kFive);
    openTab();
    search("Dahl");
    // Shows that the search is still being typed, since no search key was pressed. Without this
    // the tap below would repeat the case of a kept result.
    ASSERT_FALSE(tab().navigationItem()->leftBarButtonItem()->enabled) << "typing disables the buttons";
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    auto* viewer = dynamic_cast<myPersonViewController*>(tab().navigationController()->topViewController());
    ASSERT_NE(viewer, nullptr) << UIAutomation::screenText();
    EXPECT_EQ(ABRecordGetRecordID(viewer->displayedPerson), ids[2]);
    EXPECT_FALSE(tab().theSearchBar->isFirstResponder());
    ASSERT_TRUE(UIAutomation::goBack());
    EXPECT_EQ(shownSections(), std::vector<std::string>{"C: Carl Dahl"}) << "the filtered rows stay";
    EXPECT_TRUE(tab().navigationItem()->leftBarButtonItem()->enabled);
}

TEST_F(AllContacts, ARowSwipedOpenCannotBeSelectedAndAddWaits) {
    seed(kFive);
    openTab();
    // The swipe uncovers the delete button but is not confirmed, so the row stays open. Both Add
    // and row selection are blocked in that state and must return once the swipe is cancelled.
    ASSERT_TRUE(UIAutomation::swipeToDelete(1, 0));
    EXPECT_FALSE(tab().navigationItem()->rightBarButtonItem()->enabled);
    EXPECT_FALSE(table().allowsSelection);
    ASSERT_TRUE(table().cancelSwipe());
    EXPECT_TRUE(tab().navigationItem()->rightBarButtonItem()->enabled);
    EXPECT_TRUE(table().allowsSelection);
}

TEST_F(AllContacts, ARebuildAfterAnOutsideChangeRunsOnAJobAndShowsTheWholeList) {
    seed(kFive);
    QuillbookAppDelegate& app = openTab();
    search("Ek");
    pressSearchKey();
    ASSERT_EQ(shownSections(), std::vector<std::string>{"D: Dora Ek"});
    // seed saves through a handle it creates itself, so to the app's shared handle this is a
    // change from elsewhere. The callback needs the main loop to run, hence the wait on the flag.
    seed({{"Eva", "Ahl"}}); // another handle saves: the change callback marks the tab
    ASSERT_TRUE(runMainLoopUntil([&] { return tab().gotChangeCallBack.load(); }, 5));
    // Holding a reference keeps the old list alive, so a new list can't take its address and the
    // inequality below does prove a replacement.
    Ref<DisplayList> before = tab().displayList;
    // The callback has just marked the tab; leaving it and coming back is what starts the rebuild.
    // The work type is read before waiting, while the job is being set going.
    ASSERT_TRUE(UIAutomation::tapTab("Groups"));
    ASSERT_TRUE(UIAutomation::tapTab("All Contacts"));
    EXPECT_EQ(tab().typeOfWork, 3);
    UIAutomation::waitUntilIdle(10);
    EXPECT_NE(tab().displayList, before) << "replaced whole";
    // The kept search for "Ek" is gone after the rebuild: all letters show again, with Eva in a
    // new E section.
    EXPECT_EQ(shownSections(), (std::vector<std::string>{"A: Anna Berg", "B: Bert Brandt, Berta Amm", "C: Carl Dahl",
                                                         "D: Dora Ek", "E: Eva Ahl"}));
    EXPECT_EQ(tab().typeOfWork, 3) << "kept after the job";
    EXPECT_FALSE(tab().gotChangeCallBack);
    EXPECT_TRUE(tab().tabBarItem()->enabled);
    EXPECT_TRUE(tab().navigationItem()->rightBarButtonItem()->enabled);
    EXPECT_FALSE(screenShows("Please wait")) << "overlay gone";
    (void)app;
}

TEST_F(AllContacts, RenamingInTheViewerMovesTheRowToItsNewLetter) {
    auto ids = seed(kFive);
    openTab();
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // Anna Berg
    auto* viewer = dynamic_cast<myPersonViewController*>(tab().navigationController()->topViewController());
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(UIAutomation::tapBarButton("Edit"));
    viewer->editingField(kABPersonFirstNameProperty)->setText("Zora");
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(UIAutomation::goBack());
    UIAutomation::waitUntilIdle(5);
    // The row moves within the list in place: the A section stays behind empty and a Z section is
    // added, as no full rebuild has run.
    EXPECT_EQ(shownSections(), (std::vector<std::string>{"A:", "B: Bert Brandt, Berta Amm", "C: Carl Dahl", "D: Dora Ek",
                                                         "Z: Zora Berg"}));
    // Back at -1 once the return to the list has dealt with the viewed person.
    EXPECT_EQ(tab().personIdJustViewed, -1);
    EXPECT_EQ(ABRecordCopyStringValue(ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), ids[0]),
                                      kABPersonFirstNameProperty),
              "Zora");
}

// The search result kept after the keyboard's Search button shows the contact as it now is,
// whether its new name keeps its letter or moves it to another.
TEST_F(AllContacts, RenamingInTheViewerWhileAResultIsKeptShowsTheNewNameInTheResult) {
    auto ids = seed(kFive);
    openTab();
    search("Berg");
    pressSearchKey();
    ASSERT_EQ(shownSections(), std::vector<std::string>{"A: Anna Berg"});
    struct Step {
        NSIndexPath row;
        const char* newFirst;
        std::vector<std::string> result;
    };
    // Each step renames the same record and goes on from the last result. Annika keeps the letter
    // A. Zora moves to Z and leaves A empty, which is why the third step taps section 1 instead of
    // 0. The last name stays Berg, so the contact goes on matching the search.
    for (const Step& step : {Step{{0, 0}, "Annika", {"A: Annika Berg"}}, Step{{0, 0}, "Zora", {"A:", "Z: Zora Berg"}},
                             Step{{1, 0}, "Zoe", {"A:", "Z: Zoe Berg"}}}) {
        SCOPED_TRACE(step.newFirst);
        ASSERT_TRUE(UIAutomation::tapRow(step.row.section, step.row.row));
        auto* viewer = dynamic_cast<myPersonViewController*>(tab().navigationController()->topViewController());
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(ABRecordGetRecordID(viewer->displayedPerson), ids[0]);
        ASSERT_TRUE(UIAutomation::tapBarButton("Edit"));
        viewer->editingField(kABPersonFirstNameProperty)->setText(step.newFirst);
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        ASSERT_TRUE(UIAutomation::goBack());
        UIAutomation::waitUntilIdle(5);
        EXPECT_EQ(shownSections(), step.result);
    }
}

TEST_F(AllContacts, ChecksFollowTheSelectionThroughSearch) {
    auto ids = seed(kFive);
    openTab();
    Ref<CustomCell> cell = cellAt(3, 0); // Dora Ek
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->theViewForCell->selectContactButton->tap());
    EXPECT_EQ(selection(), std::vector<ABRecordID>{ids[4]});
    // Filtering moves Dora from section 3 to section 0, so her check has to follow the record id
    // and not the row's position.
    search("Dor");
    Ref<CustomCell> found = cellAt(0, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->theViewForCell->theContactWrapper()->personId, ids[4]);
    EXPECT_TRUE(found->theViewForCell->contactSelected);
    // Dora is not in this result. Section 1 now holds Bert and Berta, who were never selected, and
    // neither may show her check.
    search("Ber");
    for (long r = 0; r < table().numberOfRowsInSection(1); ++r)
        EXPECT_FALSE(cellAt(1, r)->theViewForCell->contactSelected) << r;
}

TEST_F(AllContacts, CancellingTheNewPersonScreenAddsNothingAndDoneAddsTheRowAndTheBadge) {
    seed(kFive);
    QuillbookAppDelegate& app = openTab();
    ASSERT_TRUE(UIAutomation::tapBarButton("Add"));
    ASSERT_NE(dynamic_cast<ABNewPersonViewController*>(tab().navigationController()->topViewController()), nullptr);
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(tab().navigationController()->topViewController(), &tab());
    EXPECT_EQ(shownSections().size(), 4u);
    EXPECT_FALSE(tab().tabBarItem()->badgeValue);
    EXPECT_EQ(app.numberOfNewAddedContacts, 0);

    // The badge counts up from one added contact to the next: "1" after Cole and "2" after Adams.
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(UIAutomation::tapBarButton("Add"));
        auto* screen = dynamic_cast<ABNewPersonViewController*>(tab().navigationController()->topViewController());
        ASSERT_NE(screen, nullptr);
        screen->fieldAtIndex(1)->setText(n == 1 ? "Cole" : "Adams");
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        UIAutomation::waitUntilIdle(5);
        EXPECT_EQ(tab().tabBarItem()->badgeValue, std::to_string(n));
    }
    // The new rows are sorted in and not appended: Adams goes before Anna Berg, while Cole goes
    // after Carl Dahl. Five seeded people and two added ones make the seven checked next.
    EXPECT_EQ(shownSections(), (std::vector<std::string>{"A: Adams, Anna Berg", "B: Bert Brandt, Berta Amm",
                                                         "C: Carl Dahl, Cole", "D: Dora Ek"}));
    EXPECT_EQ(app.allPeopleList.size(), 7u);
}

TEST_F(AllContacts, AddWithoutAccessWarnsAsksAndAGrantReloadsEverything) {
    seed(kFive);
    QuillbookAppDelegate& app = openTab();
    for (bool grant : {false, true}) {
        // Set again on each pass, because the question is put while the status is undetermined and
        // the first pass has already answered it.
        Device::current().setAccessStatus("contacts", AccessStatus::NotDetermined);
        int posted = 0;
        auto token = NSNotificationCenter::defaultCenter().addObserverForName(
            "myAddressBookAccesssGrantedNotification", nullptr, false, [&posted](const NSNotification&) { ++posted; });
        // Cleared so that the check below sees what this pass caused: the flag must stay down
        // after a refusal and be set after a grant.
        app.theGroupViewController->gotChangeCallBack = false;
        int asked = 0;
        Device::current().setPromptPresenter([&asked, grant](const std::string&, const std::string&,
                                                             const std::vector<std::string>& buttons,
                                                             std::function<void(int)> done) {
            ++asked;
            done(grant ? (int)buttons.size() - 1 : 0); // "OK" or "Don't Allow"
        });
        ASSERT_TRUE(UIAutomation::tapBarButton("Add"));
        EXPECT_EQ(tab().navigationController()->topViewController(), &tab()) << "nothing opens";
        // The warning first, then the device's own question.
        EXPECT_TRUE(screenShows("App needs permission to access your contacts.")) << UIAutomation::screenText();
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        UIAutomation::waitUntilIdle(5);
        ASSERT_EQ(asked, 1) << "the device asked";
        UIAutomation::waitUntilIdle(5);
        EXPECT_EQ(posted, grant ? 1 : 0);
        EXPECT_EQ(app.theGroupViewController->gotChangeCallBack.load(), grant);
        EXPECT_EQ(tab().navigationController()->topViewController(), &tab());
        // The observer and the prompt presenter both hold references to counters local to this
        // pass, so both are taken away before those go out of scope.
        NSNotificationCenter::defaultCenter().removeObserverToken(token);
        Device::current().setPromptPresenter(nullptr);
    }
    EXPECT_EQ(shownSections().size(), 4u);
}

TEST_F(AllContacts, AHandleMadeByAddOrByTheGrantHearsOutsideChanges) {
    for (bool throughGrant : {false, true}) {
        // Called by hand so that each pass starts over. The count of five people further down
        // relies on it, as the first pass ends with Eva saved as a sixth.
        SetUp();
        seed(kFive);
        QuillbookAppDelegate& app = openTab();
        // As after a launch that could not make the shared handle.
        ABAddressBookUnregisterExternalChangeCallback(app.addressBook, myAddressBookExternalChangeCallback,
                                                      const_cast<char*>(kQuillbookChangeCallbackContext));
        app.addressBook = nullptr;
        if (throughGrant) {
            Device::current().setAccessStatus("contacts", AccessStatus::NotDetermined);
            Device::current().setPromptPresenter([](const std::string&, const std::string&,
                                                    const std::vector<std::string>& buttons,
                                                    std::function<void(int)> done) { done((int)buttons.size() - 1); });
            ASSERT_TRUE(UIAutomation::tapBarButton("Add"));
            ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
            ASSERT_TRUE(runMainLoopUntil([&] { return app.addressBook != nullptr; }, 5));
            Device::current().setPromptPresenter(nullptr);
        } else {
            // Opening the new person screen is enough to make the shared handle again, so the
            // screen is cancelled and no contact is added.
            ASSERT_TRUE(UIAutomation::tapBarButton("Add"));
            ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
        }
        ASSERT_TRUE(UIAutomation::waitUntilIdle(5));
        ASSERT_NE(app.addressBook, nullptr) << throughGrant;
        EXPECT_EQ(app.allPeopleList.size(), 5u);
        // Lowered after the new handle exists, so that only the save below can raise it.
        tab().gotChangeCallBack = false;
        seed({{"Eva", "Funk"}}); // another handle saves
        EXPECT_TRUE(runMainLoopUntil([&] { return tab().gotChangeCallBack.load(); }, 5))
            << (throughGrant ? "the grant's" : "Add's") << " handle heard the change";
    }
}

TEST_F(AllContacts, OnAReadOnlyDeviceEverySaveWarnsWithTheStoresErrorAndLosesNothing) {
    // Seeding comes before the switch to read-only, because seed expects its own save to succeed.
    seed(kFive);
    Device::current().setReadOnly(true); // the store opens read-only, as without write access
    QuillbookAppDelegate& app = openTab();
    const std::vector<std::string> shown = shownSections();
    ASSERT_EQ(shown.size(), 4u) << "the contacts show";
    // Expects the alert on top of the overlays to carry both the app's sentence and the database's
    // own error text, then closes it so the next action meets a clear screen. An ASSERT in here
    // leaves just the lambda, not the test.
    auto expectWarning = [&](const std::string& what) {
        auto alert = std::dynamic_pointer_cast<UIAlertView>(UIOverlayStack::top());
        ASSERT_NE(alert, nullptr) << what;
        EXPECT_NE(alert->title.value_or("").find("The address book could not be saved."), std::string::npos) << what;
        EXPECT_NE(alert->title.value_or("").find("attempt to write a readonly database"), std::string::npos)
            << what << ": " << alert->title.value_or("");
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK")) << what;
        UIAutomation::waitUntilIdle(5);
    };

    ASSERT_TRUE(UIAutomation::swipeToDelete(0, 0));
    ASSERT_TRUE(UIAutomation::confirmDelete());
    expectWarning("a swipe");
    EXPECT_EQ(shownSections(), shown) << "the swiped contact is listed again";
    EXPECT_EQ(app.allPeopleList.size(), 5u);

    ASSERT_TRUE(UIAutomation::tapBarButton("Add"));
    auto* screen = dynamic_cast<ABNewPersonViewController*>(tab().navigationController()->topViewController());
    ASSERT_NE(screen, nullptr);
    screen->fieldAtIndex(1)->setText("Cole");
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    UIAutomation::waitUntilIdle(5);
    expectWarning("a new contact");
    EXPECT_FALSE(tab().tabBarItem()->badgeValue);

    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    auto* viewer = dynamic_cast<myPersonViewController*>(tab().navigationController()->topViewController());
    ASSERT_NE(viewer, nullptr);
    // The note is set on the record directly between entering and leaving edit mode; leaving it is
    // what tries to save and brings up the warning.
    viewer->setEditingAnimated(true, false);
    ABRecordSetValue(viewer->displayedPerson, kABPersonNoteProperty, std::string("a note"));
    viewer->setEditingAnimated(false, false);
    expectWarning("an edit in the viewer");

    Device::current().setReadOnly(false);
    // Counted in the store through a new handle: five means that neither the swipe's removal nor
    // the new contact was written.
    EXPECT_EQ(ABAddressBookGetPersonCount(ABAddressBookCreate()), 5);
}

TEST_F(AllContacts, TheUnfiledListLeavesOutMembersOfAnyGroupToldByRecordId) {
    auto ids = seed(kFive);
    seedGroup("Family", {ids[0]});
    seedGroup("Work", {ids[1], ids[0]});
    QuillbookAppDelegate& app = openTab();
    // The group list comes from the shared handle; the people from another one.
    ABAddressBookRef other = ABAddressBookCreate();
    // With true the list holds just people who are in no group. Anna is in both groups and Bert in
    // Work, so the A section disappears and B keeps Berta alone.
    tab().setUpDisplayListForAddressBook(true, other);
    EXPECT_EQ(shownSections(), (std::vector<std::string>{"B: Berta Amm", "C: Carl Dahl", "D: Dora Ek"}));
    // Bert leaves his last group: he shows at the next rebuild.
    ABRecordRef work = nullptr;
    for (const auto& g : ABAddressBookCopyArrayOfAllGroups(other))
        if (ABRecordCopyStringValue(g, kABGroupNameProperty) == "Work") work = g;
    // The change is made and saved on the other handle, while the groups are read from the shared
    // one, so the save is what lets the rebuild see it. Anna loses nothing here and stays out,
    // being in Family as well as Work.
    ASSERT_TRUE(ABGroupRemoveMember(work, ABAddressBookGetPersonWithRecordID(other, ids[1])));
    ASSERT_TRUE(ABAddressBookSave(other));
    tab().setUpDisplayListForAddressBook(true, other);
    EXPECT_EQ(shownSections(), (std::vector<std::string>{"B: Bert Brandt, Berta Amm", "C: Carl Dahl", "D: Dora Ek"}));
    (void)app;
}

TEST_F(AllContacts, AListBuiltOnAWorkerIsPutInPlaceOnTheMainThread) {
    seed(kFive);
    openTab();
    Ref<DisplayList> before = tab().displayList;
    // Atomic because the worker writes it while the main thread polls it. It turns true after the
    // set-up call has returned, that is, once the main thread has taken the lists.
    std::atomic<bool> built{false};
    NSThread::detachNewThread([&] {
        // The worker makes a handle of its own, since an address book handle is not to be shared
        // between threads.
        ABAddressBookRef own = ABAddressBookCreate();
        tab().setUpDisplayListForAddressBook(false, own);
        built = true;
    });
    // The worker waits for the main thread to take the lists; until the main loop runs the
    // shown list is untouched.
    EXPECT_EQ(tab().displayList, before);
    ASSERT_TRUE(runMainLoopUntil([&] { return built.load(); }, 10));
    EXPECT_NE(tab().displayList, before);
    EXPECT_EQ(shownSections().size(), 4u);
}

TEST_F(AllContacts, UpdateTableViewOrdersKeysAndRowsAndIgnoresAnEmptyDictionary) {
    seed(kFive);
    openTab();
    Ref<DisplayList> before = tab().displayList;
    tab().updateTableView({});
    EXPECT_EQ(tab().displayList, before);
    auto entry = [](const std::string& name) {
        auto e = std::make_shared<DisplayListEntry>();
        e->sortAndDisplayName = name;
        return e;
    };
    // The rows go in as "bz", "Ba" and come out as "Ba", "bz", and section A stands before b. The
    // key is shown as it was given, so the header stays a small "b".
    tab().updateTableView({{"b", {entry("bz"), entry("Ba")}}, {"A", {entry("Al")}}});
    EXPECT_EQ(shownSections(), (std::vector<std::string>{"A: Al", "b: Ba, bz"}));
}

} // namespace
