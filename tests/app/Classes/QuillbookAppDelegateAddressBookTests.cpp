// The shared address-book handle: outside changes refresh the lists at once, or wait while a
// job walks them.
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/duplicates/DuplicatesCleanerTableViewController.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "LaunchFixture.h"
#include <filesystem>
#include <functional>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include "addressbook/AddressBook.h"

namespace {

// The tests share a store holding two people and one group, launch the application on it, and then
// save through a separate handle to see what reaches the application. A change either refreshes
// the lists and the shared handle at once, or sets hasExternalChange and leaves both as they were
// until a job ends. The store must be seeded before launch(), because the launch reads it; changes
// made afterwards arrive through the main loop, so a test has to run that loop before it checks
// the lists.
class AddressBookChangeTest : public LaunchFixture {
protected:
    // Tests that walk a table call this again for a clean start. Their counts rely on the base
    // SetUp leaving no people from the case before, so that Anna and Ben are the whole store.
    void SetUp() override {
        LaunchFixture::SetUp();
        addPerson("Anna");
        addPerson("Ben");
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef group = ABGroupCreate();
        ABRecordSetValue(group, kABGroupNameProperty, std::string("Friends"));
        ASSERT_TRUE(ABAddressBookAddRecord(book, group));
        ASSERT_TRUE(ABAddressBookSave(book));
    }

    // A save through a handle of its own, as another program or a job would make it.
    static void addPerson(const std::string& name) {
        // The handle is created here and not taken from the application, so the save is foreign to
        // the shared handle. A failed ASSERT ends just this helper; the calling test runs on and
        // shows the missing person in its own counts.
        ABAddressBookRef other = ABAddressBookCreate();
        ASSERT_TRUE(other);
        ABRecordRef p = ABPersonCreate();
        ASSERT_TRUE(ABRecordSetValue(p, kABPersonFirstNameProperty, name));
        ASSERT_TRUE(ABAddressBookAddRecord(other, p));
        NSError error;
        ASSERT_TRUE(ABAddressBookSave(other, &error)) << error.localizedDescription;
    }

    // Another handle saves a new person; waits until the change reached the application.
    void changeOutside(QuillbookAppDelegate& app) {
        // Cleared first, so that a true value below comes from this save and not from an earlier
        // one.
        app.hasExternalChange = false;
        const size_t before = app.allPeopleList.size();
        addPerson("Outside");
        // Either outcome ends the wait: a held-back change sets the flag, a refresh alters the
        // list size, for example from 2 to 3. The result is not checked here, so a timeout shows
        // up in the caller's expectations.
        runMainLoopUntil([&] { return app.hasExternalChange || app.allPeopleList.size() != before; }, 5);
        UIAutomation::waitUntilIdle(5);
    }
};

// Seeding ends before the launch, so the two people and the group are part of the first load and
// do not count as an outside change.
TEST_F(AddressBookChangeTest, TheLaunchLoadsPeopleAndGroupsOfTheSharedHandle) {
    QuillbookAppDelegate& app = launch();
    ASSERT_TRUE(app.addressBook);
    EXPECT_EQ(app.allPeopleList.size(), 2u);
    EXPECT_EQ(app.allGroupList.size(), 1u);
    EXPECT_FALSE(app.hasExternalChange);
}

TEST_F(AddressBookChangeTest, AChangeRefreshesAtOnceOrWaitsForTheJob) {
    struct Case {
        const char* name;
        // Puts a controller into the state a job would leave it in by setting its fields; no real
        // job runs.
        std::function<void(QuillbookAppDelegate&)> job;
        bool refreshed;
    };
    // The typeOfWork of one controller is enough to hold a change back: 2 in Merge or 3 in All
    // Contacts, with no list filled by the test. For Duplicates the pair of cases differs in
    // typeOfWork alone, 1 against 15, with one entry in the list both times, so a filled list by
    // itself does not block a refresh.
    const std::vector<Case> cases = {
        {"no job in any tab", [](QuillbookAppDelegate&) {}, true},
        {"Duplicates shows a list of exact duplicates",
         [](QuillbookAppDelegate& app) {
             app.theDuplicatesCleanerTableViewController->typeOfWork = 1;
             app.theDuplicatesCleanerTableViewController->duplicatedContactArray.push_back(
                 std::make_shared<DisplayListEntry>());
         },
         false},
        {"Duplicates last found contacts without a name",
         [](QuillbookAppDelegate& app) {
             app.theDuplicatesCleanerTableViewController->typeOfWork = 15;
             app.theDuplicatesCleanerTableViewController->duplicatedContactArray.push_back(
                 std::make_shared<DisplayListEntry>());
         },
         true},
        {"Merge is merging", [](QuillbookAppDelegate& app) { app.theMergeViewController->typeOfWork = 2; }, false},
        {"All Contacts rebuilds", [](QuillbookAppDelegate& app) { app.myAllContactsController->typeOfWork = 3; }, false},
    };
    for (const Case& c : cases) {
        // The framework runs SetUp once per test, not per case. Without this call the person saved
        // in the first case would still be there and the expected 2 and 3 would no longer fit.
        SetUp();
        QuillbookAppDelegate& app = launch();
        c.job(app);
        changeOutside(app);
        // Expected in both outcomes: the callback marks All Contacts even when the refresh waits,
        // whereas the Groups flag below follows the refresh.
        EXPECT_TRUE(app.myAllContactsController->gotChangeCallBack) << c.name;
        EXPECT_EQ(app.allPeopleList.size(), c.refreshed ? 3u : 2u) << c.name;
        EXPECT_EQ(app.hasExternalChange, !c.refreshed) << c.name;
        EXPECT_EQ(app.theGroupViewController->gotChangeCallBack, c.refreshed) << c.name;
        EXPECT_EQ(app.myAllContactsController->isViewLoaded(), c.refreshed) << c.name;
        EXPECT_EQ(app.theGroupViewController->isViewLoaded(), c.refreshed) << c.name;
        // The store holds three people by now in both outcomes. A handle that has not been
        // reverted still counts 2.
        EXPECT_EQ(ABAddressBookGetPersonCount(app.addressBook), c.refreshed ? 3 : 2)
            << c.name << ": the shared handle is reverted only by a refresh";
    }
}

TEST_F(AddressBookChangeTest, AHeldBackChangeIsAppliedWhenTheJobEnds) {
    addPerson("Anna"); // an exact duplicate of the first Anna
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    DuplicatesCleanerTableViewController& d = *app.theDuplicatesCleanerTableViewController;
    ASSERT_TRUE(UIAutomation::tapTab("Duplicates"));
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Exact Duplicates"));
    ASSERT_TRUE(runMainLoopUntil([&] { return !d.progressShowing; }, 30));
    ASSERT_TRUE(UIAutomation::waitUntilIdle(5));
    // Of Anna, Ben and Anna, one entry is surplus.
    ASSERT_EQ(d.duplicatedContactArray.size(), 1u);
    ASSERT_EQ(app.allPeopleList.size(), 3u);

    // The removal job, before it saves, waits while another program adds a person and the test
    // sees that change held back.
    std::atomic<bool> changedOutside{false}, goOn{false};
    // Runs on the job's thread while the test keeps turning the main loop, hence the atomics. It
    // captures locals by reference, so the job has to be over before the test returns; the wait on
    // progressShowing after goOn sees to that.
    d.removalSave = [&](const ABAddressBookRef& handle, NSError* error) {
        ABAddressBookRef other = ABAddressBookCreate();
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, std::string("Outside"));
        ABAddressBookAddRecord(other, p);
        ABAddressBookSave(other);
        changedOutside = true;
        while (!goOn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ABAddressBookSave(handle, error);
    };
    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    // Both conditions are needed: changedOutside tells that the other save is done,
    // hasExternalChange that the application heard of it and put it off.
    ASSERT_TRUE(runMainLoopUntil([&] { return changedOutside && app.hasExternalChange; }, 10))
        << "the outside change reached the application while the job runs";
    EXPECT_TRUE(d.progressShowing);
    EXPECT_EQ(app.allPeopleList.size(), 3u) << "held back while the job walks the lists";
    EXPECT_EQ(ABAddressBookGetPersonCount(app.addressBook), 3);

    // Releases the hook, which then makes the removal's own save.
    goOn = true;
    ASSERT_TRUE(runMainLoopUntil([&] { return !d.progressShowing; }, 30)) << "the job's end reached the main thread";
    EXPECT_FALSE(app.hasExternalChange);
    std::multiset<std::string> names;
    // A multiset keeps repeats, so a second Anna left behind would fail the comparison. The size
    // could not show it: 3 people plus Outside minus the duplicate is 3 again.
    for (const auto& p : app.allPeopleList) names.insert(ABRecordCopyStringValue(p, kABPersonFirstNameProperty).value_or(""));
    EXPECT_EQ(names, (std::multiset<std::string>{"Anna", "Ben", "Outside"}))
        << "the outside person is in, the removed duplicate is out";
    EXPECT_EQ(ABAddressBookGetPersonCount(app.addressBook), 3) << "the shared handle was reverted";
    EXPECT_EQ(app.allGroupList.size(), 1u);
    EXPECT_TRUE(app.theGroupViewController->gotChangeCallBack);
}

TEST_F(AddressBookChangeTest, RegisteringTwiceGivesTheListsOfOneRefresh) {
    QuillbookAppDelegate& app = launch();
    // The launch registers the callback twice; once more makes no difference either.
    ABAddressBookRegisterExternalChangeCallback(app.addressBook, myAddressBookExternalChangeCallback,
                                                const_cast<char*>(kQuillbookChangeCallbackContext));
    // Two changes in a row take the list from 2 to 3 to 4. Appending to the old list, or
    // refreshing once per registration without clearing, would give more entries.
    changeOutside(app);
    changeOutside(app);
    ASSERT_EQ(app.allPeopleList.size(), 4u);
    // Equal ids collapse in the set, so 4 ids for 4 entries means no person appears twice.
    std::set<ABRecordID> ids;
    for (const auto& p : app.allPeopleList) ids.insert(ABRecordGetRecordID(p));
    EXPECT_EQ(ids.size(), 4u) << "no person is listed twice";
    EXPECT_FALSE(app.hasExternalChange);
}

TEST_F(AddressBookChangeTest, AJobsHandleIsNewAndItsSaveReachesTheSharedHandle) {
    QuillbookAppDelegate& app = launch();
    // A job works on this handle and leaves the shared one alone; its save comes back to the
    // application by the same route as an outside change.
    ABAddressBookRef jobs = app.copyMyAddressBook();
    ASSERT_TRUE(jobs);
    EXPECT_NE(jobs, app.addressBook);
    ABRecordRef p = ABPersonCreate();
    ASSERT_TRUE(ABRecordSetValue(p, kABPersonFirstNameProperty, std::string("From a job")));
    ASSERT_TRUE(ABAddressBookAddRecord(jobs, p));
    ASSERT_TRUE(ABAddressBookSave(jobs));
    runMainLoopUntil([&] { return app.allPeopleList.size() == 3; }, 5);
    EXPECT_EQ(app.allPeopleList.size(), 3u);
}

TEST_F(AddressBookChangeTest, BeforeVersionSixTheOlderCreationIsUsed) {
    // Set before the launch, since the handle is made during it.
    Device::current().setSystemVersion("5.1");
    QuillbookAppDelegate& app = launch();
    ASSERT_TRUE(app.addressBook) << "the older call makes the handle";
    EXPECT_EQ(app.allPeopleList.size(), 2u);
}

} // namespace

namespace {

// Derives from LaunchFixture directly, without the seeding above, because that would need the very
// store these tests make impossible to open.
class AddressBookUnavailableTest : public LaunchFixture {};

TEST_F(AddressBookUnavailableTest, TheLaunchGoesOnWithEmptyListsWhenNoHandleCanBeMade) {
    // A folder where the store should be: no handle can be opened.
    std::filesystem::create_directories(ABAddressBookStorePath());
    QuillbookAppDelegate& app = launch();
    EXPECT_FALSE(app.addressBook);
    EXPECT_TRUE(app.allPeopleList.empty());
    EXPECT_TRUE(app.allGroupList.empty());
    // A missing address book does not cost any tab: all eleven are built and the welcome still
    // appears.
    EXPECT_EQ(app.MyTabBarController->viewControllers().size(), 11u);
    EXPECT_TRUE(screenShows("Alert: Welcome"));
    app.refreshMyAddressBook(); // without a handle the lists stay empty
    EXPECT_TRUE(app.allPeopleList.empty());
    EXPECT_FALSE(app.hasExternalChange);
}

} // namespace
