// The All Contacts tab's jobs on the selected contacts: the sheet, the empty selection, the
// delete with its progress before each contact, the merge, failed saves, and the hand-over of
// the selection to the contact dates screen.
#include <mutex>
#include "GroupScreensFixture.h"
#include "Classes/contacts/ContactDatesOpener.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "foundation/NSClassFromString.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "addressbook/ABVCard.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIOverlayStack.h"

namespace {

// Runs the jobs of the All Contacts tab's action sheet on a selection and checks what is stored,
// what is listed and what stays selected. A test seeds the store, opens the tab, sets the
// selection and calls runJob(). watchSaves() goes in between, after openTab() because it replaces
// the save function held by the tab, and can record or fail single saves. Tests that loop over
// cases with their own data switch to a new device folder and reset the application for each one.
class ContactJobs : public GroupScreensFixture {
protected:
    void TearDown() override {
        // Both settings are static and outlive the test. They are put back here so that a test
        // left early by a failed ASSERT does not pass them on to the next.
        NSClassSetAvailableForTesting("EKEventStore", true);
        ContactDatesOpener::screenMaker() = nullptr;
        GroupScreensFixture::TearDown();
    }
    void chooseFromSheet(const std::string& button) {
        ASSERT_TRUE(UIAutomation::tapBarButton("Action"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton(button));
    }
    void runJob(const std::string& button) {
        chooseFromSheet(button);
        // Progress gone is not enough: the shared handle must also have no pending changes. After
        // a failed save this holds once the job has undone the removal, so a job that left it
        // pending would run into the time limit.
        ASSERT_TRUE(runMainLoopUntil([&] { return tab().progressShowing == false && !ABAddressBookHasUnsavedChanges(QuillbookAppDelegate::shared()->addressBook); }, 10));
        UIAutomation::waitUntilIdle(10);
    }
    // Records, at each save of a job, the progress text shown and whether the contact that the
    // save removes is still stored; `fail` makes the given saves (1-based) fail.
    struct SaveLog {
        // The save function runs on the job's thread while the test owns the log, so both vectors
        // are written under this lock.
        std::mutex lock;
        std::vector<std::string> texts;
        std::vector<size_t> storedBefore;
    };
    void watchSaves(SaveLog& log, std::set<int> fail = {}) {
        // Shared, because std::function copies the closure and the copies must go on counting
        // together. The log is held by reference and has to outlive the job.
        auto count = std::make_shared<int>(0);
        tab().contactJobSave = [this, &log, fail, count](const ABAddressBookRef& book, NSError* error) {
            const int n = ++*count;
            std::string text;
            // The label is read on the main thread, and the call waits, so text is filled before
            // it is recorded.
            performSelectorOnMainThread([&] { text = tab().progressLabel->text(); }, true);
            const long stored = ABAddressBookGetPersonCount(ABAddressBookCreate());
            {
                std::lock_guard<std::mutex> g(log.lock);
                log.texts.push_back(text);
                log.storedBefore.push_back((size_t)stored);
            }
            // Saves count from 1. A failing one returns before the real save, so the store stays
            // untouched: {2} fails the second and lets the first and third through.
            if (fail.count(n)) {
                *error = NSError::make("test", 5, "The disk is full.");
                return false;
            }
            return ABAddressBookSave(book, error);
        };
    }
};

TEST_F(ContactJobs, TheSheetOffersDatesIntoCalendarOnlyWhereThePlatformHasTheEventStore) {
    struct Case {
        bool eventStore;
        std::vector<std::string> buttons;
        long cancelIndex;
    };
    const std::vector<Case> cases = {
        {true, {"Delete", "Merge", "Dates Into Calendar", "Cancel"}, 3},
        {false, {"Delete", "Merge", "Cancel"}, 2},
    };
    openTab();
    for (const Case& c : cases) {
        // Set before the tap, since the choice of buttons has to follow it each time Action is
        // tapped. The tab itself is opened once.
        NSClassSetAvailableForTesting("EKEventStore", c.eventStore);
        ASSERT_TRUE(UIAutomation::tapBarButton("Action"));
        const Ref<UIActionSheet>& sheet = tab().selectedContactsSheet;
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title, std::optional<std::string>("Selected Contacts"));
        std::vector<std::string> titles;
        for (long i = 0; i < sheet->numberOfButtons(); ++i) titles.push_back(sheet->buttonTitleAtIndex(i));
        EXPECT_EQ(titles, c.buttons);
        EXPECT_EQ(sheet->cancelButtonIndex, c.cancelIndex);
        ASSERT_TRUE(UIAutomation::chooseAlertButton("Cancel"));
    }
}

TEST_F(ContactJobs, DeleteOrMergeWithoutASelectionAsksForOneAndStartsNothing) {
    seed({{"Anna", "Berg"}});
    openTab();
    for (const char* button : {"Delete", "Merge"}) {
        chooseFromSheet(button);
        EXPECT_TRUE(screenShows("Select Contact First")) << button;
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        // Still 0, so no job was started; a finished Delete leaves 2 here and a Merge 12.
        EXPECT_EQ(tab().typeOfWork, 0);
    }
}

TEST_F(ContactJobs, DeleteShowsEachPercentBeforeItsContactGoesAndEmptiesTheSelection) {
    struct Case {
        size_t count;
        std::vector<std::string> texts; // at the saves, in order (only those checked)
        std::vector<size_t> at;
    };
    // Percent is the contact's position times 100 over the count, cut to a whole number: 1 of 3 is
    // 33, 2 of 3 is 66, 7 of 10 is 70.
    const std::vector<Case> cases = {
        {3, {"Please wait ... 33%", "Please wait ... 66%", "Please wait ... 100%"}, {0, 1, 2}},
        {10, {"Please wait ... 10%", "Please wait ... 70%", "Please wait ... 100%"}, {0, 6, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        std::vector<std::pair<std::string, std::string>> names;
        for (size_t i = 0; i < c.count; ++i) names.push_back({"P" + std::to_string(i), "Q"});
        auto ids = seed(names);
        // Not selected, so it must survive, and it adds one to the stored counts below.
        auto keep = seed({{"Kept", "One"}});
        QuillbookAppDelegate& app = openTab();
        setSelection(ids);
        SaveLog log;
        watchSaves(log);
        runJob("Delete");
        ASSERT_EQ(log.texts.size(), c.count);
        for (size_t k = 0; k < c.at.size(); ++k) EXPECT_EQ(log.texts[c.at[k]], c.texts[k]);
        // One save per contact, counted through a new handle that does not see the pending
        // removal. With three selected and one kept, the store holds 4, 3 and 2 people before the
        // saves.
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(log.storedBefore[i], c.count + 1 - i) << "the contact was still stored when its text showed";
        EXPECT_TRUE(selection().empty());
        EXPECT_EQ(tab().typeOfWork, 2) << "the code stays";
        EXPECT_TRUE(tab().progressBar->isHidden());
        EXPECT_EQ(app.allPeopleList.size(), 1u);
        EXPECT_EQ(shownSections(), std::vector<std::string>{"K: Kept One"});
        EXPECT_TRUE(stored(keep[0]));
        resetApplication();
    }
}

TEST_F(ContactJobs, AFailedDeleteSaveIsReportedAndKeepsThatContactAndItsId) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}, {"Carl", "Dahl"}});
    openTab();
    setSelection(ids);
    SaveLog log;
    // Bert's is the second save; Anna's and Carl's go through.
    watchSaves(log, {2});
    runJob("Delete");
    EXPECT_TRUE(screenShows("Some contacts could not be deleted.")) << UIAutomation::screenText();
    EXPECT_TRUE(screenShows("The disk is full."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_EQ(selection(), std::vector<ABRecordID>{ids[1]});
    EXPECT_FALSE(stored(ids[0]));
    EXPECT_TRUE(stored(ids[1]));
    EXPECT_FALSE(stored(ids[2])) << "a failed save does not ride along with the next one";
    EXPECT_EQ(shownSections(), std::vector<std::string>{"B: Bert Brandt"});
}

TEST_F(ContactJobs, ADeleteStartedOnAFilteredResultEndsWithTheWholeListAndKeepsDeletedElsewhereIds) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}, {"Carl", "Dahl"}});
    openTab();
    search("Ca");
    pressSearchKey();
    ASSERT_EQ(shownSections(), std::vector<std::string>{"C: Carl Dahl"});
    {   // Bert goes elsewhere while selected
        // A second handle with a save of its own plays the other program; the application's handle
        // takes no part.
        ABAddressBookRef other = ABAddressBookCreate();
        ASSERT_TRUE(ABAddressBookRemoveRecord(other, ABAddressBookGetPersonWithRecordID(other, ids[1])));
        ASSERT_TRUE(ABAddressBookSave(other));
    }
    setSelection({ids[2], ids[1]});
    runJob("Delete");
    // Anna does not match "Ca", so her row shows that the filter was lifted.
    EXPECT_EQ(shownSections(), std::vector<std::string>{"A: Anna Berg"});
    EXPECT_EQ(selection(), std::vector<ABRecordID>{ids[1]}) << "an id deleted meanwhile stays selected";
}

TEST_F(ContactJobs, MergeMakesOneContactOfTheSelectionInItsSourceOrTheDefaultOne) {
    struct Case {
        const char* name;
        bool secondSource;
    };
    for (const Case& c : {Case{"one source", false}, Case{"two sources", true}}) {
        SCOPED_TRACE(c.name);
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        auto ids = seed({{"Ann", "Ash"}, {"Ann", "Ash"}});
        // The third input decides the case: a CardDAV contact makes it two sources, a local one
        // keeps it at one.
        ABRecordID third = c.secondSource ? seedInSource("Ann", "Work", kABSourceTypeCardDAV) : seed({{"Ann", "Ash"}})[0];
        ids.push_back(third);
        ABRecordID family = seedGroup("Family", {ids[0]});
        openTab();
        setSelection(ids);
        runJob("Merge");
        for (ABRecordID id : ids) EXPECT_FALSE(stored(id));
        ABAddressBookRef fresh = ABAddressBookCreate();
        std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(fresh);
        ASSERT_EQ(people.size(), 1u);
        EXPECT_EQ(ABRecordGetRecordID(ABPersonCopySource(people[0])), 0) << "the default (local) source";
        // Just the first input was in Family; the merged contact takes that place, and the removed
        // input is gone from the group.
        EXPECT_EQ(storedMembers(family), std::vector<ABRecordID>{ABRecordGetRecordID(people[0])});
        EXPECT_TRUE(selection().empty());
        EXPECT_EQ(tab().typeOfWork, 12);
        EXPECT_EQ(shownSections().size(), 1u);
        resetApplication();
    }
}

// "Choir" in both sources, "Band" in the work account only: the merged contact of the default
// source joins its own "Choir"; the end names "Band", which it cannot join.
TEST_F(ContactJobs, MergeOverTwoSourcesJoinsTheNamesakeGroupAndNamesTheOneNotCarried) {
    ABRecordID a = seed({{"Ann", "Ash"}})[0];
    ABRecordID b = seedInSource("Ann", "Work", kABSourceTypeCardDAV);
    ABRecordID choir = seedGroup("Choir", {a});
    {
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef person = ABAddressBookGetPersonWithRecordID(book, b);
        for (const char* name : {"Choir", "Band"}) {
            // The groups go into the source of the Work contact, so this "Choir" is a different
            // group from the local one with the same name.
            ABRecordRef g = ABGroupCreateInSource(ABPersonCopySource(person));
            ABRecordSetValue(g, kABGroupNameProperty, std::string(name));
            ASSERT_TRUE(ABAddressBookAddRecord(book, g));
            ASSERT_TRUE(ABGroupAddMember(g, person));
        }
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    openTab();
    setSelection({a, b});
    runJob("Merge");
    ABAddressBookRef fresh = ABAddressBookCreate();
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(fresh);
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(storedMembers(choir), std::vector<ABRecordID>{ABRecordGetRecordID(people[0])});
    // One group in total: the local Choir, not the Choir or Band of Work.
    EXPECT_EQ(ABAddressBookCopyGroupsWithMember(fresh, people[0]).size(), 1u);
    EXPECT_TRUE(alertShows("Not carried over: the group Band of Work")) << UIAutomation::screenText();
    EXPECT_TRUE(alertShows("Contacts: 2 before, 2 removed, 1 made, 1 after.")) << UIAutomation::screenText();
    EXPECT_TRUE(UIAutomation::chooseAlertButton("OK"));
}

TEST_F(ContactJobs, MergeKeepsGoingUnderDoNotMergeConflictsAndAfterAnEarlierMemoryWarning) {
    ABAddressBookRef book = ABAddressBookCreate();
    std::vector<ABRecordID> ids;
    for (const char* title : {"Cook", "Pilot"}) {
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, std::string("Ann"));
        ABRecordSetValue(p, kABPersonJobTitleProperty, std::string(title));
        ASSERT_TRUE(ABAddressBookAddRecord(book, p));
        // A new record has a valid id once it is saved, so the save comes before the id is noted.
        ASSERT_TRUE(ABAddressBookSave(book));
        ids.push_back(ABRecordGetRecordID(p));
    }
    QuillbookAppDelegate& app = openTab();
    // The setting is held twice, by the delegate and by the merge controller, and both are set so
    // that they agree. Both are checked at the end, since the job must leave them as they were.
    app.theMergeAction = 0;
    app.theMergeViewController->theMergeAction = 0;
    ASSERT_TRUE(UIAutomation::memoryWarning());
    UIAutomation::waitUntilIdle(5);
    setSelection(ids);
    runJob("Merge");
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(book = ABAddressBookCreate());
    ASSERT_EQ(people.size(), 1u);
    // The first contact keeps its title. The second's title conflicts, so it goes to the note
    // between line breaks instead of being lost.
    EXPECT_EQ(ABRecordCopyStringValue(people[0], kABPersonJobTitleProperty), "Cook");
    EXPECT_EQ(ABRecordCopyStringValue(people[0], kABPersonNoteProperty), "\nPilot\n");
    EXPECT_EQ(app.theMergeViewController->theMergeAction, 0);
    EXPECT_EQ(app.theMergeAction, 0);
}

TEST_F(ContactJobs, AFailedMergeSaveKeepsEveryInputAndTheSelectionAndSaysSo) {
    auto ids = seed({{"Ann", "Ash"}, {"Ann", "Ash"}, {"Ann", "Ash"}});
    openTab();
    setSelection(ids);
    SaveLog log;
    // Failing the first save is enough, because the merge makes one save in all. Nothing is stored
    // by halves: three inputs remain and no fourth contact appears.
    watchSaves(log, {1});
    runJob("Merge");
    EXPECT_EQ(log.texts.size(), 1u) << "the merged contact and every removal in one save";
    EXPECT_TRUE(screenShows("The contacts could not be merged.")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    for (ABRecordID id : ids) EXPECT_TRUE(stored(id));
    EXPECT_EQ(ABAddressBookGetPersonCount(ABAddressBookCreate()), 3);
    EXPECT_EQ(selection(), ids);
}

TEST_F(ContactJobs, AOneContactMergeChangesNothing) {
    auto ids = seed({{"Ann", "Ash"}, {"Bo", "Bay"}});
    {   // the second selected contact goes elsewhere
        ABAddressBookRef other = ABAddressBookCreate();
        // Bo goes before the tab is opened, so the selection holds an id that was already gone
        // from the store at that point.
        ASSERT_TRUE(ABAddressBookRemoveRecord(other, ABAddressBookGetPersonWithRecordID(other, ids[1])));
        ASSERT_TRUE(ABAddressBookSave(other));
    }
    openTab();
    setSelection(ids);
    SaveLog log;
    watchSaves(log);
    runJob("Merge");
    // With one contact left there is nothing to merge it with, so the save function is not called.
    EXPECT_TRUE(log.texts.empty()) << "nothing saved";
    EXPECT_TRUE(stored(ids[0]));
    EXPECT_EQ(ABAddressBookGetPersonCount(ABAddressBookCreate()), 1);
    EXPECT_EQ(selection(), ids) << "the selection stays as it was";
}

TEST_F(ContactJobs, GenerateVcardWritesTheSelectedCardsInOrderOverTheOldFileAndEmptiesTheSelection) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}, {"Carl", "Dahl"}});
    QuillbookAppDelegate& app = openTab();
    const std::string path = *QuillbookAppDelegate::applicationLibraryDirectory() + "/vCard.vcf";
    // A valid card is put there first, because reading it back would show that the job appended
    // instead of overwriting.
    ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPathContentsAttributes(path, "BEGIN:VCARD\nVERSION:3.0\nFN:Old Card\nN:Card;Old;;;\nEND:VCARD\n"));
    // 99999 matches no contact and stands between two that exist, so the job has to carry on past
    // it.
    setSelection({ids[2], 99999, ids[0]});
    std::vector<std::string> log;
    // The capture refers to the local log, so it is taken off right after the call.
    NSLogSetCapture([&](const std::string& line) { log.push_back(line); });
    tab().generateVcard();
    NSLogSetCapture(nullptr);
    auto data = NSFileManager::defaultManager().contentsAtPath(path);
    ASSERT_TRUE(data);
    std::vector<ABRecordRef> back = ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, *data);
    std::vector<std::string> names;
    for (const ABRecordRef& p : back) names.push_back(ABRecordCopyCompositeName(p).value_or("?"));
    EXPECT_EQ(names, (std::vector<std::string>{"Carl Dahl", "Anna Berg"})) << "in selection order, the old card gone, the missing id passed over";
    size_t logged = 0;
    // The comparison adds 1 for a line that contains the text: two cards written, two lines, none
    // for the missing id.
    for (const std::string& line : log) logged += line.find("vCard: BEGIN:VCARD") != std::string::npos;
    EXPECT_EQ(logged, 2u);
    EXPECT_TRUE(app.selectedContacts->empty());
}

// A stand-in for the contact dates screen: it keeps the list it is handed.
class TestDatesScreen : public UIViewController, public ContactDatesOpener {};

TEST_F(ContactJobs, DatesIntoCalendarHandsTheSelectionItselfToTheDatesScreen) {
    auto ids = seed({{"Ann", "Ash"}});
    QuillbookAppDelegate& app = openTab();
    Ref<TestDatesScreen> made;
    // Replaces the factory for the dates screen. It holds a reference to the local made, which the
    // checks below use to reach the screen, and TearDown() removes it.
    ContactDatesOpener::screenMaker() = [&made](const Ref<ContactList>& contacts) {
        made = std::make_shared<TestDatesScreen>();
        made->init();
        made->setContactMutableArray(contacts);
        return made;
    };
    chooseFromSheet("Dates Into Calendar");
    UIAutomation::waitUntilIdle(5);
    ASSERT_TRUE(made);
    // Compares the addresses of the list objects; equal contents would not be enough.
    EXPECT_EQ(made->contactMutableArray().get(), app.selectedContacts.get()) << "one list object, not a copy";
    auto* nav = dynamic_cast<UINavigationController*>(tab().presentedViewController());
    ASSERT_NE(nav, nullptr) << "in a navigation controller of its own";
    EXPECT_EQ(nav->topViewController(), made.get());
    // What the tab selects later shows in the screen's list.
    app.selectedContacts->push_back(ids[0]);
    EXPECT_EQ(made->contactMutableArray()->size(), 1u);
}

} // namespace
