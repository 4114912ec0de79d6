// The Duplicates tab as a person uses it: the find sheet, the jobs and their end, the list,
// the removal and its confirmation, the access warning and the help screen.
#include <gtest/gtest.h>
#include <functional>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/contacts/myPersonViewController.h"
#include "Classes/duplicates/DuplicateInfoViewController.h"
#include "Classes/duplicates/DuplicatesCleanerTableViewController.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "app/Classes/DateNamedPeople.h"
#include "app/Classes/LaunchFixture.h"
#include "foundation/NSNotificationCenter.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIApplication.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"
#include "uikit/UITableViewCell.h"

namespace {

// Drives the Duplicates tab of a launched app through its bar buttons, sheets and rows. store
// usually runs before open, so that the launch finds the contacts; a later call stands for a
// change by another program. open sets app_, which the other helpers need. find and removeListed
// start a job through its sheet, and waitForJob runs the main loop until the job has ended.
// Results are read from duplicatedContactArray, the cells and a new address book handle, which
// sees saved changes only. Some tests set the controller's fields directly to reach states that
// taps do not easily produce.
class DuplicatesCleanerTableViewControllerTest : public LaunchFixture {
protected:
    // People saved on the device before the launch; each is {first name, phone}.
    static std::vector<ABRecordID> store(const std::vector<std::pair<std::string, std::string>>& people) {
        ABAddressBookRef book = ABAddressBookCreate();
        std::vector<ABRecordRef> made;
        for (const auto& [name, phone] : people) {
            ABRecordRef p = ABPersonCreate();
            ABRecordSetValue(p, kABPersonFirstNameProperty, name);
            // An empty phone leaves the property unset, so the contact counts as one without phone
            // numbers.
            if (!phone.empty()) {
                ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
                ABMultiValueAddValueAndLabel(phones, phone, kABHomeLabel);
                ABRecordSetValue(p, kABPersonPhoneProperty, phones);
            }
            ABAddressBookAddRecord(book, p);
            made.push_back(p);
        }
        EXPECT_TRUE(ABAddressBookSave(book));
        std::vector<ABRecordID> ids;
        // A new record has its lasting id only once it is saved, so the ids are read after the
        // save. They stand in the order of `people`, which lets tests name contacts by index.
        for (const auto& p : made) ids.push_back(ABRecordGetRecordID(p));
        return ids;
    }
    static long storedPeople() { return ABAddressBookGetPersonCount(ABAddressBookCreate()); }

    DuplicatesCleanerTableViewController& open() {
        QuillbookAppDelegate& app = launch();
        app_ = &app;
        closeWelcome();
        EXPECT_TRUE(UIAutomation::tapTab("Duplicates"));
        return *app.theDuplicatesCleanerTableViewController;
    }
    // Taps through the find sheet and waits for the job's end.
    void find(const std::string& search) {
        ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton(search));
        waitForJob();
    }
    void removeListed() {
        ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        waitForJob();
    }
    void waitForJob() {
        auto& d = *app_->theDuplicatesCleanerTableViewController;
        // The job needs the main thread, so the loop has to run while the test waits; blocking
        // here would keep progressShowing from falling. The second wait lets whatever the end of
        // the job set off on screen settle.
        EXPECT_TRUE(runMainLoopUntil([&] { return !d.progressShowing; }, 30));
        EXPECT_TRUE(UIAutomation::waitUntilIdle(30));
    }
    std::vector<std::string> listedNames() {
        std::vector<std::string> out;
        for (const auto& e : app_->theDuplicatesCleanerTableViewController->duplicatedContactArray)
            out.push_back(e->sortAndDisplayName);
        return out;
    }
    // Asks the data source itself, so a row out of sight or past the end can be read too. Row 0 is
    // the summary, and the listed contact i is in row i + 1.
    Ref<UITableViewCell> cell(long row) {
        auto& d = *app_->theDuplicatesCleanerTableViewController;
        return d.tableViewCellForRowAtIndexPath(*d.tableView(), NSIndexPath::indexPathForRowInSection(row, 0));
    }

    QuillbookAppDelegate* app_ = nullptr;
};

TEST_F(DuplicatesCleanerTableViewControllerTest, FindSheetOffersTheSixSearches) {
    open();
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    auto* sheet = dynamic_cast<UIActionSheet*>(UIOverlayStack::top().get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title, "Find");
    std::vector<std::string> titles;
    for (long i = 0; i < sheet->numberOfButtons(); ++i) titles.push_back(sheet->buttonTitleAtIndex(i));
    EXPECT_EQ(titles, (std::vector<std::string>{"Exact Duplicates", "Contacts Without Names",
                                                "Contacts Without Phone Numbers", "Contacts Without Email Addresses",
                                                "Contacts Without Email & Phone",
                                                "Contacts Without Name & Email & Phone", "Cancel"}));
    EXPECT_EQ(sheet->cancelButtonIndex, 6);
}

TEST_F(DuplicatesCleanerTableViewControllerTest, SearchesSetTheirJobCodeAndListWhatTheyFound) {
    // The two Annas count as equal although one phone number has a blank in it, and Bert has no
    // phone. Nobody has an e-mail address, and everybody has a name.
    store({{"Anna", "555 1"}, {"Anna", "5551"}, {"Bert", ""}, {"Carla", "555 3"}});
    auto& d = open();
    struct Case {
        const char* search;
        int code;
        std::vector<std::string> listed;
    };
    // An exact find lists the surplus contact of a pair and not the one to keep, hence a single
    // Anna. Each search replaces the list: codes 16 and 15 both follow a search that listed Bert
    // and must still end with nothing listed.
    const std::vector<Case> cases = {
        {"Exact Duplicates", 1, {"Anna"}},
        {"Contacts Without Phone Numbers", 17, {"Bert"}},
        {"Contacts Without Names", 16, {}},
        {"Contacts Without Email Addresses", 18, {"Anna", "Anna", "Bert", "Carla"}},
        {"Contacts Without Email & Phone", 19, {"Bert"}},
        {"Contacts Without Name & Email & Phone", 15, {}},
    };
    for (const Case& c : cases) {
        find(c.search);
        EXPECT_EQ(d.typeOfWork, c.code) << c.search;
        EXPECT_EQ(listedNames(), c.listed) << c.search;
        EXPECT_TRUE(d.findButton->enabled && d.cleanButton->enabled) << c.search;
        EXPECT_TRUE(d.progressBar->isHidden() && d.progressLabel->isHidden()) << c.search;
        EXPECT_TRUE(app_->myAllContactsController->tabBarItem()->enabled) << c.search;
    }
}

TEST_F(DuplicatesCleanerTableViewControllerTest, SummaryRowCountsListedAndAllContacts) {
    store({{"Anna", "1"}, {"Anna", "1"}, {"Bert", "2"}});
    open();
    // With nothing listed there is no number after the colon, while the total is there from the
    // launch on.
    EXPECT_EQ(cell(0)->textLabel()->text(), "Duplicate Contacts:");
    EXPECT_EQ(cell(0)->detailTextLabel()->text(), "Total Contacts: 3");
    find("Exact Duplicates");
    EXPECT_EQ(cell(0)->textLabel()->text(), "Duplicate Contacts: 1");
    EXPECT_EQ(cell(1)->textLabel()->text(), "Anna");
    EXPECT_EQ(cell(1)->accessoryType, UITableViewCellAccessoryDisclosureIndicator);
}

TEST_F(DuplicatesCleanerTableViewControllerTest, RowsNameTheGroupsOfTheirContact) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "1"}});
    {
        ABAddressBookRef book = ABAddressBookCreate();
        for (const char* name : {"A", "B", "C"}) {
            ABRecordRef g = ABGroupCreate();
            ABRecordSetValue(g, kABGroupNameProperty, std::string(name));
            ABAddressBookAddRecord(book, g);
            if (std::string(name) != "B") ABGroupAddMember(g, ABAddressBookGetPersonWithRecordID(book, ids[1]));
        }
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    open();
    find("Exact Duplicates");
    // Each group name is written with a blank before it, so the text begins with one. B is left
    // out because ids[1], the contact listed in row 1, is no member of it.
    EXPECT_EQ(cell(1)->detailTextLabel()->text(), " A C");
}

TEST_F(DuplicatesCleanerTableViewControllerTest, RemovalAsksFirstThenRemovesTheListedContacts) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "1"}, {"Anna", "1"}, {"Bert", "2"}});
    auto& d = open();
    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    EXPECT_EQ(UIOverlayStack::top(), nullptr) << "an empty list asks nothing";

    find("Exact Duplicates");
    // Puts a group on the Merge tab by hand. A removal has to empty that list as a whole, even
    // though Bert, the only contact in this group, is not removed.
    app_->theMergeViewController->duplicatedContactArray.appendGroup({ids[3]});
    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    auto* sheet = dynamic_cast<UIActionSheet*>(UIOverlayStack::top().get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title, "Please backup the Address Book before removing.\nChoose OK to start removing");
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex), "OK");
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex), "Cancel");
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Cancel"));
    EXPECT_EQ(storedPeople(), 4);

    removeListed();
    EXPECT_EQ(d.typeOfWork, 2);
    EXPECT_TRUE(d.duplicatedContactArray.empty());
    EXPECT_TRUE(app_->theMergeViewController->duplicatedContactArray.empty());
    ABAddressBookRef after = ABAddressBookCreate();
    // Of the three Annas the find listed ids[1] and ids[2]; with them gone, the first Anna and
    // Bert are left.
    EXPECT_EQ(ABAddressBookGetPersonCount(after), 2);
    EXPECT_TRUE(ABAddressBookGetPersonWithRecordID(after, ids[0])) << "the kept contact of the pair";
    EXPECT_EQ(app_->allPeopleList.size(), 2u);
    EXPECT_EQ(ABAddressBookGetPersonCount(app_->addressBook), 2) << "the shared handle was refreshed";
    EXPECT_EQ(cell(0)->detailTextLabel()->text(), "Total Contacts: 2");
    size_t rows = 0;
    for (const auto& section : *app_->myAllContactsController->displayList) rows += section->people.size();
    EXPECT_EQ(rows, 2u) << "the All Contacts list no longer shows the removed contacts";
}

TEST_F(DuplicatesCleanerTableViewControllerTest, JobHoldsOffConflictingWorkUntilItEnds) {
    store({{"Anna", "1"}, {"Anna", "1"}, {"Bert", ""}});
    auto& d = open();
    UIApplication& application = UIApplication::sharedApplication();
    struct Case {
        const char* name;
        std::function<void()> start;
        int code;
        bool keepsScreenAwake;
    };
    // The cases start their job without waiting for its end, unlike find and removeListed, so the
    // state during the job can be checked. findNoNameContacts takes its kind of search from
    // typeOfWork, so 17 is set before the call.
    const std::vector<Case> cases = {
        {"exact find", [&] { d.findDuplicatedContacts(); }, 1, true},
        {"search without phone", [&] { d.typeOfWork = 17; d.findNoNameContacts(); }, 17, false},
        {"removal",
         [&] {
             ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
             d.removeActionSheet->tapButtonAtIndex(0); // "OK"
         },
         2, true},
    };
    for (const Case& c : cases) {
        // With an empty list the Remove button would ask nothing and no sheet would exist to tap.
        // This find also replaces Bert, left by the search before, with the surplus Anna.
        if (c.code == 2) find("Exact Duplicates");
        ASSERT_FALSE(application.idleTimerDisabled);
        // The job waits for the main thread before it walks or removes anything, so what the
        // start left is seen here before the job can end.
        c.start();
        EXPECT_TRUE(d.progressShowing) << c.name;
        EXPECT_EQ(d.typeOfWork, c.code) << c.name;
        EXPECT_FALSE(d.findButton->enabled || d.cleanButton->enabled) << c.name;
        EXPECT_FALSE(d.progressBar->isHidden() || d.progressLabel->isHidden()) << c.name;
        EXPECT_FALSE(app_->myAllContactsController->tabBarItem()->enabled) << c.name;
        EXPECT_FALSE(app_->theGroupViewController->tabBarItem()->enabled) << c.name;
        EXPECT_FALSE(app_->theMergeViewController->tabBarItem()->enabled) << c.name;
        EXPECT_NE(app_->activityView->superview(), nullptr) << c.name << ": the busy overlay";
        EXPECT_EQ(application.idleTimerDisabled, c.keepsScreenAwake) << c.name;
        waitForJob();
        EXPECT_TRUE(d.findButton->enabled && d.cleanButton->enabled) << c.name;
        EXPECT_TRUE(app_->theMergeViewController->tabBarItem()->enabled) << c.name;
        EXPECT_EQ(app_->activityView->superview(), nullptr) << c.name;
        EXPECT_FALSE(application.idleTimerDisabled) << c.name;
        EXPECT_EQ(d.typeOfWork, c.code) << c.name << ": the code stays";
    }
}

TEST_F(DuplicatesCleanerTableViewControllerTest, BookWithoutPeopleEndsTheJobKeepingTheList) {
    auto& d = open();
    auto kept = std::make_shared<DisplayListEntry>();
    kept->personRecordID = 4242;
    kept->sortAndDisplayName = "Kept";
    for (const char* search : {"Exact Duplicates", "Contacts Without Names"}) {
        // Set again for each search, so that the second does not depend on the first. With no
        // people to walk the job ends early and leaves the list alone, unlike a search through a
        // filled book that finds nothing, which empties it.
        d.duplicatedContactArray = {kept};
        find(search);
        EXPECT_EQ(listedNames(), std::vector<std::string>{"Kept"}) << search;
    }
}

TEST_F(DuplicatesCleanerTableViewControllerTest, ListedEntriesAreTheAllContactsRowsWithTheirMarkCleared) {
    store({{"Anna", "1"}, {"Anna", "1"}, {"Bert", "2"}});
    auto& d = open();
    app_->myAllContactsController->view();
    const Ref<DisplayList> all = app_->myAllContactsController->displayList;
    ASSERT_TRUE(all);
    // Marks every row, so that the check for a cleared mark below cannot pass on the state the
    // rows started in.
    for (const auto& section : *all)
        for (const auto& entry : section->people) entry->checked = true;
    find("Exact Duplicates");
    ASSERT_EQ(d.duplicatedContactArray.size(), 1u);
    const Ref<DisplayListEntry>& listed = d.duplicatedContactArray[0];
    bool inAllContacts = false;
    // The comparison is between pointers, so it holds for the same object and not for an equal
    // copy. displayList is read again instead of using `all`, since the find may have put a new
    // list in its place.
    for (const auto& section : *app_->myAllContactsController->displayList)
        for (const auto& entry : section->people) inAllContacts = inAllContacts || entry == listed;
    EXPECT_TRUE(inAllContacts) << "the All Contacts row itself, not a copy";
    EXPECT_FALSE(listed->checked);
}

TEST_F(DuplicatesCleanerTableViewControllerTest, DeleteLinkedCardsSettingChoosesTheWalk) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "1"}});
    {
        ABAddressBookRef book = ABAddressBookCreate();
        ASSERT_TRUE(ABPersonLinkPerson(ABAddressBookGetPersonWithRecordID(book, ids[0]),
                                       ABAddressBookGetPersonWithRecordID(book, ids[1])));
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    auto& d = open();
    struct Case {
        bool deleteLinkedCard;
        size_t listed;
    };
    // With the setting on, linked cards are compared like separate contacts and the second Anna is
    // listed. With it off, two cards linked to each other are not listed as duplicates.
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        app_->deleteLinkedCard = c.deleteLinkedCard;
        d.duplicatedContactArray.clear();
        find("Exact Duplicates");
        EXPECT_EQ(d.duplicatedContactArray.size(), c.listed) << "Delete linked cards " << c.deleteLinkedCard;
        EXPECT_FALSE(app_->isWorkingOnAddressbook);
    }
}

TEST_F(DuplicatesCleanerTableViewControllerTest, FindBringsTheAllContactsListUpToDateFirst) {
    store({{"Anna", "1"}, {"Bert", "2"}});
    auto& d = open();
    app_->myAllContactsController->view();
    store({{"Anna", "1"}}); // saved by another application meanwhile
    // The change is reported through the main loop, which has to run for gotChangeCallBack to
    // rise. Without this wait the find could start before the list is known to be out of date.
    ASSERT_TRUE(runMainLoopUntil([&] { return app_->myAllContactsController->gotChangeCallBack.load(); }, 5));
    find("Exact Duplicates");
    EXPECT_EQ(listedNames(), std::vector<std::string>{"Anna"});
    EXPECT_FALSE(app_->myAllContactsController->gotChangeCallBack);
    EXPECT_EQ(d.duplicatedContactArray.size(), 1u);
}

TEST_F(DuplicatesCleanerTableViewControllerTest, RowsPastTheListShowEmptyCells) {
    store({{"Anna", "1"}});
    auto& d = open();
    auto entry = std::make_shared<DisplayListEntry>();
    entry->sortAndDisplayName = "Anna";
    d.duplicatedContactArray = {entry};
    // The table may still count the rows of a list that a starting job has emptied.
    EXPECT_EQ(cell(3)->textLabel()->text(), "");
    EXPECT_EQ(cell(3)->detailTextLabel()->text(), "");
}

TEST_F(DuplicatesCleanerTableViewControllerTest, SwipedContactStaysThroughARemoval) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "1"}, {"Anna", "1"}});
    auto& d = open();
    find("Exact Duplicates");
    ASSERT_EQ(d.duplicatedContactArray.size(), 2u);
    // Row 1 is the first listed contact, ids[1], as row 0 is the summary. The removal then works
    // through what is still listed, ids[2] alone, so two of the three Annas stay.
    ASSERT_TRUE(UIAutomation::swipeToDelete(0, 1));
    ASSERT_TRUE(UIAutomation::confirmDelete());
    removeListed();
    ABAddressBookRef after = ABAddressBookCreate();
    EXPECT_EQ(ABAddressBookGetPersonCount(after), 2);
    EXPECT_TRUE(ABAddressBookGetPersonWithRecordID(after, ids[0]));
    EXPECT_TRUE(ABAddressBookGetPersonWithRecordID(after, ids[1])) << "the swiped contact";
    EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(after, ids[2]));
}

TEST_F(DuplicatesCleanerTableViewControllerTest, MemoryWarningBeforeAJobDoesNotStopIt) {
    store({{"Anna", "1"}, {"Anna", "1"}, {"Bert", "2"}, {"Bert", "2"}});
    auto& d = open();
    // The flag stays up after a warning that comes while no job is running. A job must not take it
    // for a warning of its own: the find could then end before it reaches Bert, and the removal
    // could leave one of the two listed contacts in the store.
    ASSERT_TRUE(UIAutomation::memoryWarning());
    EXPECT_TRUE(d.isMemoryWarning);
    find("Exact Duplicates");
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Anna", "Bert"}));
    ASSERT_TRUE(UIAutomation::memoryWarning());
    removeListed();
    EXPECT_EQ(storedPeople(), 2);
}

TEST_F(DuplicatesCleanerTableViewControllerTest, FailedSaveKeepsTheListAndWarns) {
    store({{"Anna", "1"}, {"Anna", "1"}, {"Bert", "2"}});
    auto& d = open();
    find("Exact Duplicates");
    // Replaces the save by one that fails with a text of its own. The failure must leave
    // everything as it was before the removal: the store, the tab's list and the shared list. The
    // error's text ends up in the alert's title.
    d.removalSave = [](const ABAddressBookRef&, NSError* error) {
        error->localizedDescription = "The disk is full.";
        return false;
    };
    removeListed();
    EXPECT_EQ(listedNames(), std::vector<std::string>{"Anna"});
    EXPECT_EQ(storedPeople(), 3);
    EXPECT_EQ(app_->allPeopleList.size(), 3u) << "nobody leaves the shared list";
    auto* alert = dynamic_cast<UIAlertView*>(UIOverlayStack::top().get());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "The address book could not be saved. The disk is full.");
}

TEST_F(DuplicatesCleanerTableViewControllerTest, NextFindResumesOnlyAfterTheListWasEmptied) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "1"}, {"Bert", "2"}});
    auto& d = open();
    find("Exact Duplicates");
    EXPECT_EQ(d.lastFoundDupID, 0) << "a walk to the end resumes at the start";

    struct Case {
        const char* name;
        ABRecordID resume;
        bool listEmptied;
        std::vector<std::string> listed;
    };
    // Bert, ids[2], comes after both Annas, so a find resumed there has nothing to list. With Anna
    // still shown, the resume point is ignored and the whole book is walked. An id that no longer
    // exists, here 99999, also sends the find back to the start.
    const std::vector<Case> cases = {
        {"resume past the pair, list emptied", ids[2], true, {}},
        {"resume past the pair, list still shown", ids[2], false, {"Anna"}},
        {"resume contact deleted meanwhile", 99999, true, {"Anna"}},
    };
    for (const Case& c : cases) {
        // The first case leaves the list empty, so the second needs a find to show Anna again.
        // That find writes the resume point itself, so lastFoundDupID is set after it.
        if (!c.listEmptied && d.duplicatedContactArray.empty()) find("Exact Duplicates");
        if (c.listEmptied) d.duplicatedContactArray.clear();
        d.lastFoundDupID = c.resume;
        find("Exact Duplicates");
        EXPECT_EQ(listedNames(), c.listed) << c.name;
    }
}

TEST_F(DuplicatesCleanerTableViewControllerTest, TheResumePointSurvivesARemoval) {
    // 710 pairs: the first find stops once more than 700 contacts are listed.
    std::vector<std::pair<std::string, std::string>> pairs;
    // Both twins of pair i get the name "P" with 1000 + i and the phone i, and are stored side by
    // side: ids[2 * i] is the one kept and ids[2 * i + 1] the one listed.
    for (int i = 0; i < 710; ++i)
        for (int twin = 0; twin < 2; ++twin) pairs.push_back({"P" + std::to_string(1000 + i), std::to_string(i)});
    std::vector<ABRecordID> ids = store(pairs);
    auto& d = open();
    find("Exact Duplicates");
    // The limit is passed with the 701st contact, so pairs 0 to 700 are listed and nine are left.
    // The resume point is ids[1400], the kept twin of pair 700, which survives the removal.
    ASSERT_EQ(d.duplicatedContactArray.size(), 701u);
    EXPECT_EQ(d.lastFoundDupID, ids[2 * 700]) << "the kept contact of the last pair listed";
    const ABRecordID resume = d.lastFoundDupID;

    removeListed();
    EXPECT_TRUE(d.duplicatedContactArray.empty());
    EXPECT_EQ(d.lastFoundDupID, resume) << "the removal leaves the resume point alone";
    // Meanwhile another program adds a twin of the very first contact, before the resume point.
    store({{"P1000", "0"}});
    // The reported change makes the coming find bring its contact list up to date, and the resume
    // point has to outlast that as well as the removal.
    ASSERT_TRUE(runMainLoopUntil([&] { return app_->myAllContactsController->gotChangeCallBack.load(); }, 5));

    find("Exact Duplicates");
    std::vector<std::string> expected;
    // Pairs 701 to 709 give P1701 to P1709. P1000 is a duplicate again and would be listed too if
    // the walk had begun at the first contact.
    for (int i = 701; i < 710; ++i) expected.push_back("P" + std::to_string(1000 + i));
    EXPECT_EQ(listedNames(), expected) << "the find went on from the resume point";
}

TEST_F(DuplicatesCleanerTableViewControllerTest, ContactTheSharedHandleDoesNotHoldShowsAndOpensNothing) {
    store({{"Anna", "1"}});
    auto& d = open();
    // No contact has the id 4242, as when a listed contact was deleted elsewhere. The row must do
    // without a picture, and a tap must leave the tab's own controller on top.
    auto ghost = std::make_shared<DisplayListEntry>();
    ghost->personRecordID = 4242;
    ghost->sortAndDisplayName = "Ghost";
    d.duplicatedContactArray = {ghost};
    d.tableView()->reloadData();
    EXPECT_EQ(cell(1)->imageView()->image(), nullptr);
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    EXPECT_EQ(d.navigationController()->topViewController(), &d);
}

TEST_F(DuplicatesCleanerTableViewControllerTest, ListedContactWithAPictureShowsItsThumbnail) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "1"}, {"Bert", "2"}, {"Bert", "2"}});
    {
        // The picture is 200 by 100, wider than it is high, so the scaling has to go by the longer
        // side.
        UIGraphicsBeginImageContext(CGSizeMake(200, 100));
        CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 1, 0, 0, 1);
        CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 200, 100));
        std::vector<uint8_t> png = UIImagePNGRepresentation(UIGraphicsGetImageFromCurrentImageContext());
        UIGraphicsEndImageContext();
        ABAddressBookRef book = ABAddressBookCreate();
        // Both Annas get the same picture, so they stay alike and the one that is listed is sure
        // to have it.
        for (ABRecordID id : {ids[0], ids[1]})
            ASSERT_TRUE(ABPersonSetImageData(ABAddressBookGetPersonWithRecordID(book, id), ABData(png.begin(), png.end())));
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    open();
    find("Exact Duplicates");
    ASSERT_EQ(listedNames(), (std::vector<std::string>{"Anna", "Bert"}));
    Ref<UIImage> thumbnail = cell(1)->imageView()->image();
    ASSERT_NE(thumbnail, nullptr);
    // The longer side may measure 44 at most, so the 200 by 100 picture has to shrink, to 44 by 22
    // if it keeps its shape.
    EXPECT_LE(std::max(thumbnail->size().width, thumbnail->size().height), 44);
    EXPECT_EQ(cell(2)->imageView()->image(), nullptr) << "Bert has no picture";
}

TEST_F(DuplicatesCleanerTableViewControllerTest, TappingAListedContactOpensItsViewer) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "1"}});
    auto& d = open();
    find("Exact Duplicates");
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    auto* viewer = dynamic_cast<myPersonViewController*>(d.navigationController()->topViewController());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(ABRecordGetRecordID(viewer->displayedPerson), ids[1]);
    EXPECT_EQ(viewer->addressBook, app_->addressBook);
    EXPECT_EQ(viewer->personViewDelegate(), &d);
    EXPECT_EQ(viewer->displayedProperties,
              (std::vector<ABPropertyID>{kABPersonOrganizationProperty, kABPersonJobTitleProperty,
                                         kABPersonDepartmentProperty, kABPersonEmailProperty, kABPersonBirthdayProperty,
                                         kABPersonNoteProperty, kABPersonAddressProperty, kABPersonDateProperty,
                                         kABPersonPhoneProperty, kABPersonInstantMessageProperty, kABPersonURLProperty,
                                         kABPersonRelatedNamesProperty, kABPersonSocialProfileProperty}));
}

TEST_F(DuplicatesCleanerTableViewControllerTest, SwipingARowTakesItOffTheListOnly) {
    store({{"Anna", "1"}, {"Anna", "1"}});
    auto& d = open();
    find("Exact Duplicates");
    ASSERT_TRUE(UIAutomation::swipeToDelete(0, 1));
    ASSERT_TRUE(UIAutomation::confirmDelete());
    EXPECT_TRUE(d.duplicatedContactArray.empty());
    EXPECT_EQ(storedPeople(), 2);
}

TEST_F(DuplicatesCleanerTableViewControllerTest, WithoutAccessWarnsAndShowsNoSheet) {
    store({{"Anna", "1"}});
    open();
    // Access is withdrawn after the launch, so the tap on Find has to look at the status again and
    // cannot rely on what held at the start.
    Device::current().setAccessStatus("contacts", AccessStatus::Denied);
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    auto* alert = dynamic_cast<UIAlertView*>(UIOverlayStack::top().get());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "App needs permission to access your contacts.\n Please go to iPhone Settings, then "
                            "Privacy > Contacts, turn on  this app. ");
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(dynamic_cast<UIActionSheet*>(UIOverlayStack::top().get()), nullptr);
}

TEST_F(DuplicatesCleanerTableViewControllerTest, AccessGrantedAfterTheWarningRefreshesTheSharedLists) {
    store({{"Anna", "1"}});
    auto& d = open();
    Device::current().setAccessStatus("contacts", AccessStatus::NotDetermined);
    // The person answers the platform's access prompt with "OK".
    Device::current().setPromptPresenter(
        [](const std::string&, const std::string&, const std::vector<std::string>&, std::function<void(int)> done) {
            done(1);
        });
    const void* sender = nullptr;
    NSNotificationObserverToken token = NSNotificationCenter::defaultCenter().addObserverForName(
        "myAddressBookAccesssGrantedNotification", nullptr, false,
        [&](const NSNotification& n) { sender = n.object; });
    // Emptied by hand, so that the one contact counted below must have come from the refresh after
    // the grant.
    app_->allPeopleList.clear();
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    EXPECT_TRUE(screenShows("App needs permission to access your contacts.")) << UIAutomation::screenText();
    ASSERT_TRUE(runMainLoopUntil([&] { return sender != nullptr; }, 5));
    // The block refers to the local `sender`, so it has to be removed before the test ends. The
    // prompt presenter belongs to the shared device and is reset so that it does not stay behind
    // for later tests.
    NSNotificationCenter::defaultCenter().removeObserverToken(token);
    Device::current().setPromptPresenter(nullptr);
    ASSERT_TRUE(UIAutomation::waitUntilIdle(5));
    EXPECT_EQ(Device::current().accessStatus("contacts"), AccessStatus::Authorized);
    EXPECT_EQ(sender, &d);
    EXPECT_EQ(app_->allPeopleList.size(), 1u);
    // Raised and not yet taken down: the next find is what brings the All Contacts list up to
    // date.
    EXPECT_TRUE(app_->myAllContactsController->gotChangeCallBack);
    // The warning went with the grant; no find sheet: the person taps Find again.
    EXPECT_EQ(UIOverlayStack::top(), nullptr) << UIAutomation::screenText();
}

TEST_F(DuplicatesCleanerTableViewControllerTest, ProgressShowsTheTruncatedPercentageCountedInIntegers) {
    auto& d = open();
    struct Case {
        size_t done, total;
        const char* text;
    };
    // 53 of 100 and 29 of 100 are the ones a float fraction times 100 gets wrong.
    for (const Case& c : {Case{53, 100, "Please wait ... 53%"}, Case{29, 100, "Please wait ... 29%"},
                          Case{1, 3, "Please wait ... 33%"}, Case{2, 3, "Please wait ... 66%"},
                          Case{257, 1000, "Please wait ... 25%"}, Case{100, 100, "Please wait ... 100%"}}) {
        // Takes counts and not a fraction, so the percentage can be cut off in integers: 257 * 100
        // / 1000 = 25 and 2 * 100 / 3 = 66. The label and bar may change only later on the main
        // loop, hence the wait before they are read.
        d.postProgress(c.done, c.total);
        ASSERT_TRUE(UIAutomation::waitUntilIdle(5));
        EXPECT_EQ(d.progressLabel->text(), c.text) << c.done << " of " << c.total;
        EXPECT_FLOAT_EQ(d.progressBar->progress(), float(c.done) / float(c.total));
    }
}

TEST_F(DuplicatesCleanerTableViewControllerTest, HelpButtonOpensTheRemovalGuide) {
    auto& d = open();
    ASSERT_TRUE(UIAutomation::tapAccessory(0, 0));
    auto* info = dynamic_cast<DuplicateInfoViewController*>(d.navigationController()->topViewController());
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->webView);
    UIAutomation::waitUntilIdle(5);
    // This is the guide for the type "remove". A help screen opened without a type would show
    // Mergeinfo.pdf, so the tab has to set it.
    EXPECT_NE(info->webView->pdfPath().find("Removeinfo.pdf"), std::string::npos);
    EXPECT_NE(info->webView->documentText().find("Removing duplicate"), std::string::npos);
}

} // namespace

namespace {

class DateNamedContactsTest : public DuplicatesCleanerTableViewControllerTest {};

// A year-less birthday, a dated one and a creation date alone name their contacts as the person
// viewer shows dates, on All Contacts (with the section that text begins) and in the list of
// contacts without name, e-mail and phone, in a zone east and one west of UTC.
TEST_F(DateNamedContactsTest, BothListsShowTheDatesAsDaysAndLocalTime) {
    for (const DateNamedPeopleCase& c : dateNamedPeopleCases()) {
        SCOPED_TRACE(c.zone);
        // Each zone gets a launch of its own on an empty device. The order matters: the new folder
        // has to be in place before the people are stored, or they would land in the old one, and
        // they have to be stored before open launches the app.
        resetApplication();
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        storeDateNamedPeople(c.zone);
        open();
        find("Contacts Without Name & Email & Phone");
        // The two birthdays are days and read the same in both zones. The creation date is a
        // moment, so its text comes from the case.
        EXPECT_EQ(listedNames(), (std::vector<std::string>{"04-03", "1980-05-06", c.created}));
        for (const char* name : {"04-03", "1980-05-06", c.created}) EXPECT_TRUE(screenShows(name)) << name;

        ASSERT_TRUE(UIAutomation::tapTab("All Contacts"));
        UIAutomation::waitUntilIdle(10);
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& section : *app_->myAllContactsController->displayList)
            for (const auto& row : section->people) rows.emplace_back(section->letter, row->sortAndDisplayName);
        EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                            {"0", "04-03"}, {"1", "1980-05-06"}, {"2", c.created}}));
        const std::string screen = UIAutomation::screenText();
        for (const char* name : {"04-03", "1980-05-06", c.created}) EXPECT_TRUE(screenShows(name)) << name << "\n" << screen;
        // "+0000" would show that a date was printed with its UTC offset instead of as local time.
        EXPECT_FALSE(screenShows("+0000")) << screen;
    }
}

} // namespace
