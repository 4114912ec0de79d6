// The Merge tab as a person uses it: its buttons and progress display, the summary and group
// rows, "Not merge", the confirmation, the job code while a merge runs and after, and the
// access warning.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/contacts/myPersonViewController.h"
#include "Classes/duplicates/DuplicateInfoViewController.h"
#include "Classes/duplicates/DuplicatesCleanerTableViewController.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/duplicates/MergeEngine.h"
#include "app/Classes/LaunchFixture.h"
#include "foundation/NSNotificationCenter.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIAlertView.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIScreen.h"
#include "uikit/UITableViewCell.h"

namespace {

// Fixture that runs the whole app. A test first saves its people with store(), then calls open()
// to launch and go to the Merge tab, and from there taps buttons and rows as a person would.
// waitForJob() and cell() use app_, which open() sets, so they must come after it.
class MergeContactTableViewControllerTest : public LaunchFixture {
protected:
    // People saved before the launch; each is {first name, phone}.
    static std::vector<ABRecordID> store(const std::vector<std::pair<std::string, std::string>>& people) {
        ABAddressBookRef book = ABAddressBookCreate();
        std::vector<ABRecordRef> made;
        for (const auto& [name, phone] : people) {
            ABRecordRef p = ABPersonCreate();
            ABRecordSetValue(p, kABPersonFirstNameProperty, name);
            ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
            ABMultiValueAddValueAndLabel(phones, phone, kABHomeLabel);
            ABRecordSetValue(p, kABPersonPhoneProperty, phones);
            ABAddressBookAddRecord(book, p);
            made.push_back(p);
        }
        EXPECT_TRUE(ABAddressBookSave(book));
        // The ids are read only after the save, because a new record has no valid id before it.
        std::vector<ABRecordID> ids;
        for (const auto& p : made) ids.push_back(ABRecordGetRecordID(p));
        return ids;
    }
    // Returns the controller that the app itself holds, so tests see the same lists and job code
    // as the screen does.
    MergeContactTableViewController& open() {
        QuillbookAppDelegate& app = launch();
        app_ = &app;
        closeWelcome();
        EXPECT_TRUE(UIAutomation::tapTab("Merge"));
        return *app.theMergeViewController;
    }
    // Waits for the progress display to go and then for the main loop to settle, so that what
    // follows the end of a job is done too. Call it once a job has begun: with no progress
    // showing, the first wait is over at once.
    void waitForJob() {
        auto& m = *app_->theMergeViewController;
        EXPECT_TRUE(runMainLoopUntil([&] { return !m.progressShowing; }, 30));
        EXPECT_TRUE(UIAutomation::waitUntilIdle(30));
    }
    // Asks the controller for the cell directly, so it shows the list as it is now, with no reload
    // of the table. Row 0 is the summary and list entry n is row n + 1.
    Ref<UITableViewCell> cell(long row) {
        auto& m = *app_->theMergeViewController;
        return m.tableViewCellForRowAtIndexPath(*m.tableView(), NSIndexPath::indexPathForRowInSection(row, 0));
    }
    QuillbookAppDelegate* app_ = nullptr;
};

TEST_F(MergeContactTableViewControllerTest, ButtonsAndProgressDisplay) {
    auto& m = open();
    EXPECT_EQ(m.navigationItem()->rightBarButtonItem(), m.findButton);
    EXPECT_EQ(m.navigationItem()->leftBarButtonItem(), m.cleanButton);
    EXPECT_EQ(m.cleanButton->title, "Merge");
    const CGRect screen = UIScreen::mainScreen().bounds();
    EXPECT_EQ(m.progressBar->tag, 1000);
    // Bar and label are placed by fractions of the screen. On a screen of 320 by 480 the label
    // covers heights 124.8 to 148.8 and the bar starts at 158.4, so the two don't overlap.
    EXPECT_EQ(m.progressBar->frame(), CGRectMake(0.19 * screen.size.width, 0.33 * screen.size.height,
                                                 0.6 * screen.size.width, 24));
    EXPECT_EQ(m.progressLabel->frame(), CGRectMake(0.19 * screen.size.width, 0.26 * screen.size.height,
                                                   0.7 * screen.size.width, 24));
    EXPECT_TRUE(m.progressBar->isHidden() && m.progressLabel->isHidden());
    // The summary row's info button opens the Merge tab's guide.
    ASSERT_TRUE(UIAutomation::tapAccessory(0, 0));
    UIAutomation::waitUntilIdle(5);
    // The cast gives null when another screen is on top, and the check below ends the test before
    // the pointer is used.
    auto* info = dynamic_cast<DuplicateInfoViewController*>(m.navigationController()->topViewController());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(DuplicateInfoViewController::documentNameForType(info->type), "Mergeinfo");
}

TEST_F(MergeContactTableViewControllerTest, FindListsGroupsAndTheSummaryCountsThem) {
    // "Anna" and "anna " are alike despite case and trailing blank, the two Carls are alike, and
    // Bert is alone. That makes two groups and a summary of 4.
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"anna ", "2"}, {"Bert", "3"}, {"Carl", "4"}, {"Carl", "5"}});
    auto& m = open();
    EXPECT_EQ(cell(0)->textLabel()->text(), "Duplicate Contacts:");
    EXPECT_EQ(cell(0)->detailTextLabel()->text(), "Total Contacts: 5");
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    // The job code is set by the tap itself, before the test waits for the search.
    EXPECT_EQ(m.typeOfWork, MergeContactTableViewController::kFind);
    waitForJob();
    EXPECT_EQ(m.typeOfWork, 0) << "back to no job once the end was handled";
    ASSERT_EQ(m.duplicatedContactArray.size(), 2u);
    EXPECT_EQ(cell(0)->textLabel()->text(), "Duplicate Contacts: 4");
    EXPECT_EQ(cell(1)->detailTextLabel()->text(), "2 contacts");
    EXPECT_EQ(cell(1)->accessoryType, UITableViewCellAccessoryDisclosureIndicator);
    // Two groups fill rows 1 and 2, so row 3 has no entry behind it.
    EXPECT_EQ(cell(3)->textLabel()->text(), "") << "a row past the list's end is left unfilled";

    // A tap on a group row opens the group, with the engine made once for the list.
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    UIAutomation::waitUntilIdle(5);
    auto* detail = dynamic_cast<MergeDetailContactTableViewController*>(m.navigationController()->topViewController());
    ASSERT_NE(detail, nullptr);
    // Compares pointers, not contents: the group's screen shares the list with the Merge tab, so
    // what one removes the other no longer shows.
    EXPECT_EQ(detail->duplicateContactArrayMutable, m.duplicatedContactArray[0].ids) << "the very list of the group";
    EXPECT_TRUE(detail->allowSwipeToDelete && detail->hidesBottomBarWhenPushed);
    ASSERT_TRUE(m.theMergeEngine);
    EXPECT_EQ(detail->engine, m.theMergeEngine);
    EXPECT_EQ(m.theMergeEngine->mapSize(), 2u);
    // Kept to compare with the engine after the second tap. Opening another group must move
    // currentIndex, here to 1 for row 2, and not build a new engine.
    const MergeEngine* engine = m.theMergeEngine.get();
    ASSERT_TRUE(UIAutomation::goBack());
    ASSERT_TRUE(UIAutomation::tapRow(0, 2));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(m.theMergeEngine.get(), engine);
    EXPECT_EQ(m.theMergeEngine->currentIndex, 1);
    ASSERT_TRUE(UIAutomation::goBack());

    // "Not merge" takes the group off the list; its contacts stay.
    EXPECT_EQ(m.tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*m.tableView(),
                                                                          NSIndexPath::indexPathForRowInSection(1, 0)),
              "Not merge");
    // The group's own id is noted because positions shift: once the first group is gone, the
    // second one stands at index 0.
    const uint64_t second = m.duplicatedContactArray[1].groupID;
    ASSERT_TRUE(UIAutomation::swipeToDelete(0, 1));
    ASSERT_TRUE(UIAutomation::confirmDelete());
    ASSERT_EQ(m.duplicatedContactArray.size(), 1u);
    EXPECT_EQ(m.duplicatedContactArray[0].groupID, second);
    // A fresh handle reads the store, so this shows that no contact was deleted along with the
    // group.
    EXPECT_EQ(ABAddressBookGetPersonCount(ABAddressBookCreate()), 5);
    (void)ids;
}

TEST_F(MergeContactTableViewControllerTest, SummaryCountsEachListForm) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "2"}, {"Bert", "3"}});
    auto& m = open();
    struct Case {
        const char* name;
        std::function<void()> fill;
        std::string summary;
    };
    // Groups add up their sizes, 2 + 3 = 5, with ids[0] and ids[1] counted in both. An Extensive
    // entry counts as one. Of an entry with buckets only the first bucket counts, so the result is
    // 2 and not 3. An empty list shows the title without a number. Each case that fills the list
    // first resets it to the form it is about to append.
    const std::vector<Case> cases = {
        {"groups by their sizes", [&] {
             m.duplicatedContactArray.reset(MergeResultList::Form::Groups);
             m.duplicatedContactArray.appendGroup({ids[0], ids[1]});
             m.duplicatedContactArray.appendGroup({ids[0], ids[1], ids[2]});
         }, "Duplicate Contacts: 5"},
        {"Extensive entries one each", [&] {
             m.duplicatedContactArray.reset(MergeResultList::Form::Extensive);
             for (ABRecordID id : {ids[0], ids[2]}) {
                 auto w = std::make_shared<ExtensiveDupWrapper>();
                 w->personID = id;
                 m.duplicatedContactArray.appendExtensive(w);
             }
         }, "Duplicate Contacts: 2"},
        {"buckets by the first bucket", [&] {
             m.duplicatedContactArray.reset(MergeResultList::Form::Groups);
             auto first = std::make_shared<DupWrapper>();
             first->arrayOfDupsInSource = {ids[1], ids[0]};
             auto second = std::make_shared<DupWrapper>();
             second->arrayOfDupsInSource = {ids[2]};
             m.duplicatedContactArray.appendBuckets({first, second});
         }, "Duplicate Contacts: 2"},
        {"nothing", [&] { m.duplicatedContactArray.clear(); }, "Duplicate Contacts:"},
    };
    for (const Case& c : cases) {
        c.fill();
        EXPECT_EQ(cell(0)->textLabel()->text(), c.summary) << c.name;
    }
    // A bucket row names its first bucket's first member.
    auto bucket = std::make_shared<DupWrapper>();
    // Bert is put first although Anna was saved before him, so the row's title shows that the
    // order within the bucket decides. The last case above emptied the list, which makes this
    // entry 0 and row 1.
    bucket->arrayOfDupsInSource = {ids[2], ids[0]};
    m.duplicatedContactArray.appendBuckets({bucket});
    EXPECT_EQ(cell(1)->textLabel()->text(), "Bert");
    EXPECT_EQ(cell(1)->detailTextLabel()->text(), "2 contacts");
}

TEST_F(MergeContactTableViewControllerTest, ExtensiveRowOpensTheContactForEditing) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}});
    auto& m = open();
    m.duplicatedContactArray.reset(MergeResultList::Form::Extensive);
    auto w = std::make_shared<ExtensiveDupWrapper>();
    w->personID = ids[0];
    m.duplicatedContactArray.appendExtensive(w);
    // The list was changed behind the table's back, so the table must reload before there is a row
    // 1 to tap.
    m.tableView()->reloadData();
    EXPECT_EQ(cell(1)->textLabel()->text(), "Anna");
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    UIAutomation::waitUntilIdle(5);
    auto* viewer = dynamic_cast<myPersonViewController*>(m.navigationController()->topViewController());
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->allowsEditing);
}

TEST_F(MergeContactTableViewControllerTest, MergeAsksFirstThenMergesAndEndsWithCodeZero) {
    std::vector<ABRecordID> ids = store({{"Anna", "1"}, {"Anna", "2"}, {"Bert", "3"}});
    auto& m = open();
    ASSERT_TRUE(UIAutomation::tapBarButton("Merge"));
    EXPECT_EQ(UIOverlayStack::top(), nullptr) << "an empty list asks nothing";

    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    waitForJob();
    ASSERT_EQ(m.duplicatedContactArray.size(), 1u);
    // Gives the Duplicates tab something to lose, so that the check after OK can see its list
    // emptied.
    app_->theDuplicatesCleanerTableViewController->duplicatedContactArray.push_back(std::make_shared<DisplayListEntry>());
    ASSERT_TRUE(UIAutomation::tapBarButton("Merge"));
    auto* sheet = dynamic_cast<UIActionSheet*>(UIOverlayStack::top().get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title, "Please backup the Address Book before merging.\nChoose OK to start merging");
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Cancel"));
    // Cancel must leave both the list and the job code as they were, so that the merge can still
    // be started below.
    EXPECT_EQ(m.duplicatedContactArray.size(), 1u);
    EXPECT_EQ(m.typeOfWork, 0);

    // During the merge the outside-change test sees code 2; afterwards 0.
    int seenDuring = -1;
    m.afterMergedGroup = [&](size_t, size_t) { seenDuring = m.typeOfWork; };
    ASSERT_TRUE(UIAutomation::tapBarButton("Merge"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(app_->theDuplicatesCleanerTableViewController->duplicatedContactArray.empty())
        << "starting a merge empties the Duplicates tab's list";
    // Checked right after OK, before the test waits for the job: the hold on refreshes and the
    // overlay must be there from the start of the merge.
    EXPECT_TRUE(ExternalChangeGate::shouldHoldBackRefresh(app_->currentTabJobStates()));
    EXPECT_TRUE(app_->activityView_1->superview()) << "the progress overlay shows during the merge";
    waitForJob();
    EXPECT_FALSE(app_->activityView_1->superview());
    // The hook refers to a local of this test, so it is taken off before that local goes away.
    m.afterMergedGroup = nullptr;
    EXPECT_EQ(seenDuring, 2);
    EXPECT_EQ(m.typeOfWork, 0);
    EXPECT_TRUE(m.duplicatedContactArray.empty());
    EXPECT_EQ(cell(0)->textLabel()->text(), "Duplicate Contacts:");
    // The two Annas become one, so with Bert two contacts remain. The store, the shared people
    // list and the All Contacts rows must all agree on that.
    EXPECT_EQ(cell(0)->detailTextLabel()->text(), "Total Contacts: 2");
    EXPECT_EQ(app_->allPeopleList.size(), 2u);
    size_t rows = 0;
    // The list is split into sections, so the rows are added up over all of them.
    for (const auto& section : *app_->myAllContactsController->displayList) rows += section->people.size();
    EXPECT_EQ(rows, 2u) << "the All Contacts list shows the merged contact";
    // The merged contact does not live on under the id of the first Anna, so ids noted before a
    // merge may no longer lead to a contact after it.
    EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), ids[0]));
}

TEST_F(MergeContactTableViewControllerTest, ProgressInWholePercent) {
    // Ten groups: the progress before the seventh reads 70.
    std::vector<std::pair<std::string, std::string>> people;
    // The names run from Ga to Gj, two contacts each. All phones differ, so the names alone make
    // the pairs.
    for (int g = 0; g < 10; ++g) {
        people.push_back({"G" + std::string(1, char('a' + g)), std::to_string(2 * g)});
        people.push_back({"G" + std::string(1, char('a' + g)), std::to_string(2 * g + 1)});
    }
    store(people);
    auto& m = open();
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    waitForJob();
    ASSERT_EQ(m.duplicatedContactArray.size(), 10u);
    std::vector<int> percents;
    // Called after each group, when the percentage already includes it: 10 after the first of ten
    // and 100 after the last.
    m.afterMergedGroup = [&](size_t, size_t) { percents.push_back(m.progressPercent); };
    ASSERT_TRUE(UIAutomation::tapBarButton("Merge"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    waitForJob();
    m.afterMergedGroup = nullptr;
    EXPECT_EQ(percents, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    // The fields are set by hand with no job running. The float 0.7f lies slightly below 0.7, so
    // cutting 100 times its value down to a whole number could give 69, while the label has to
    // read 70.
    m.floatProgressView = 0.7f;
    m.progressPercent = 70;
    m.updateProgressView();
    EXPECT_EQ(m.progressLabel->text(), "Please wait ... 70%");
}

TEST_F(MergeContactTableViewControllerTest, TheMergeFollowsTheFormOfTheList) {
    // An Extensive list is worked as one, whatever the finder setting says now.
    ABAddressBookRef book = ABAddressBookCreate();
    ABRecordRef p = ABPersonCreate();
    ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
    // The first two have the same digits, 5551, and the third has 5552, so one value is a repeat
    // and two should remain.
    for (const char* n : {"555 1", "5551", "555 2"}) ABMultiValueAddValueAndLabel(phones, std::string(n), kABHomeLabel);
    ABRecordSetValue(p, kABPersonPhoneProperty, phones);
    ABAddressBookAddRecord(book, p);
    ASSERT_TRUE(ABAddressBookSave(book));
    auto& m = open();
    // The setting is turned off while the list is an Extensive one. The contact is then cleaned
    // according to the list's form, not the setting.
    app_->lookForDuplicatesExtensive = false;
    std::vector<Ref<ExtensiveDupWrapper>> found;
    // Fills the list entry from the contact's real values, so that the job gets the identifiers it
    // needs to remove the right phone.
    app_->theUtilities->getDuplicatePropertyForPersonInArray(p, found);
    ASSERT_EQ(found.size(), 1u);
    m.duplicatedContactArray.reset(MergeResultList::Form::Extensive);
    m.duplicatedContactArray.appendExtensive(found[0]);
    m.tableView()->reloadData();
    ASSERT_TRUE(UIAutomation::tapBarButton("Merge"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    // Asked straight after OK, before the test waits, while the job still counts as running.
    EXPECT_EQ(m.tableViewEditingStyleForRowAtIndexPath(*m.tableView(), NSIndexPath::indexPathForRowInSection(1, 0)),
              UITableViewCellEditingStyleNone)
        << "no row can be swiped away while a job runs";
    waitForJob();
    ABAddressBookRef fresh = ABAddressBookCreate();
    // Three phones went in and two are left, and the contact keeps its id. An Extensive job works
    // within a contact and so leaves the number of contacts alone.
    EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(
                  ABAddressBookGetPersonWithRecordID(fresh, ABRecordGetRecordID(p)), kABPersonPhoneProperty)),
              2);
    EXPECT_EQ(ABAddressBookGetPersonCount(fresh), 1);
}

// 505 alike pairs: a find stops once more than 1000 contacts are listed (after 501 pairs) and
// remembers where to go on; a find while those groups are listed starts from the first pair.
TEST_F(MergeContactTableViewControllerTest, FindAgainWithoutMergingStartsFromTheBeginning) {
    std::vector<std::pair<std::string, std::string>> people;
    for (int i = 0; i < 505; ++i) {
        char name[16];
        // The zeros keep the display order equal to the order of saving. Without them Pat10 would
        // sort before Pat2, and the first group would be harder to foretell.
        std::snprintf(name, sizeof name, "Pat%04d", i);
        people.push_back({name, std::to_string(i)});
        people.push_back({name, std::to_string(i)});
    }
    const std::vector<ABRecordID> ids = store(people);
    auto& m = open();
    auto firstGroup = [&] {
        // Sorts a copy, because a group may list its later member first and the controller's own
        // list must not be reordered by a check.
        std::vector<ABRecordID> g = *m.duplicatedContactArray[0].ids;
        std::sort(g.begin(), g.end());
        return g;
    };
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    waitForJob();
    // 501 pairs are 1002 contacts, the first count above 1000.
    ASSERT_EQ(m.duplicatedContactArray.size(), 501u);
    EXPECT_NE(m.lastFoundDupID, 0) << "stopped at the cap";
    EXPECT_EQ(firstGroup(), (std::vector<ABRecordID>{ids[0], ids[1]}));
    // The first groups are still listed at this tap, so the remembered resume point must not be
    // used. Going on from it would replace the 501 groups with the 505 - 501 = 4 that are left.
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    waitForJob();
    ASSERT_EQ(m.duplicatedContactArray.size(), 501u) << "not the 4 pairs after the resume point";
    EXPECT_EQ(firstGroup(), (std::vector<ABRecordID>{ids[0], ids[1]}));
}

TEST_F(MergeContactTableViewControllerTest, FindWithoutAccessWarnsAndAsks) {
    // The people are saved before the access status is changed, so the app has something to load
    // once access is given.
    store({{"Anna", "1"}, {"Bert", "2"}});
    Device::current().setAccessStatus("contacts", AccessStatus::NotDetermined);
    auto& m = open();
    // The person answers the platform's access prompt with "OK".
    Device::current().setPromptPresenter(
        [](const std::string&, const std::string&, const std::vector<std::string>&, std::function<void(int)> done) {
            done(1);
        });
    // Atomic because the notification may be posted on another thread than the one that reads the
    // value below.
    std::atomic<const void*> sender{nullptr};
    NSNotificationObserverToken token = NSNotificationCenter::defaultCenter().addObserverForName(
        "myAddressBookAccesssGrantedNotification", nullptr, false,
        [&](const NSNotification& n) { sender = n.object; });
    // Emptied so that a size of 2 later can only come from the reload after the grant.
    app_->allPeopleList.clear();
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    // The tap asks for access but does not queue a search for later, so the job code stays 0 here
    // and after the grant too.
    EXPECT_EQ(m.typeOfWork, 0) << "no find starts";
    EXPECT_TRUE(screenShows("App needs permission to access your contacts.")) << UIAutomation::screenText();
    // Granting access reloads the shared lists; the person taps Find again.
    EXPECT_TRUE(runMainLoopUntil([&] { return app_->allPeopleList.size() == 2; }, 10));
    // The observer refers to a local of this test and the presenter is set on the shared device,
    // so both are taken off before the test ends.
    NSNotificationCenter::defaultCenter().removeObserverToken(token);
    Device::current().setPromptPresenter(nullptr);
    // The notification names the Merge controller as its sender, which lets a receiver tell which
    // screen asked for access.
    EXPECT_EQ(sender.load(), &m);
    EXPECT_TRUE(app_->myAllContactsController->gotChangeCallBack);
    ASSERT_TRUE(UIAutomation::waitUntilIdle(5));
    EXPECT_EQ(UIOverlayStack::top(), nullptr) << "the warning went with the grant\n" << UIAutomation::screenText();
    EXPECT_EQ(m.typeOfWork, 0);
}

} // namespace
