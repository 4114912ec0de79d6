// What the Delete and Merge jobs read: the selected contacts again, never the whole book (the
// layer counts whole-book reads), on the All Contacts tab and on a group's members screen,
// with contacts changed or deleted by another program after launch.
#include <mutex>
#include "GroupScreensFixture.h"
#include "foundation/NSRunLoop.h"

namespace {

// Runs the same Delete and Merge checks from two screens, chosen by the test parameter. A test
// fills the store with seedBook(), opens the screen, may then change the store behind the running
// application with SQL, sets the selection and calls run(), which goes through the screen's own
// sheets and waits for the job's end. The result is compared in three places that can drift apart:
// the store read through a new handle, the application's shared handle and its list of people.
enum class Screen { AllContacts, GroupMembers };

const char* nameOf(Screen s) { return s == Screen::AllContacts ? "All Contacts" : "group members"; }

// The parameter decides how open() and run() reach the job; the expectations after it are the same
// for both screens.
class ContactJobsRead : public GroupScreensFixture, public ::testing::WithParamInterface<Screen> {
protected:
    // About thirty contacts: 26 local ones ("Ada A" .. "Zed Z"), four in a CardDAV source
    // ("Work0".."Work3"), the groups Family (local: Ada, Bob, Cid), Friends (local: Cid, Dan)
    // and Team (Work: Work0, Work1), and Eve and Fay linked as cards of one person.
    struct Book {
        // Ids in seeding order: local[0] is Ada, local[25] is Zed, work[0] is Work0.
        std::vector<ABRecordID> local, work;
        ABRecordID family = 0, friends = 0, team = 0;
    };
    Book seedBook() {
        Book b;
        std::vector<std::pair<std::string, std::string>> names;
        for (char c = 'A'; c <= 'Z'; ++c) {
            std::string first(1, c);
            // Six letters get endings of their own and the rest "ed", so G gives "Ged" and Z gives
            // "Zed".
            first += c == 'A' ? "da" : c == 'B' ? "ob" : c == 'C' ? "id" : c == 'D' ? "an" : c == 'E' ? "ve" : c == 'F' ? "ay" : "ed";
            names.push_back({first, std::string(1, c)});
        }
        b.local = seed(names);
        for (int i = 0; i < 4; ++i) b.work.push_back(seedInSource("Work" + std::to_string(i), "Work", kABSourceTypeCardDAV));
        b.family = seedGroup("Family", {b.local[0], b.local[1], b.local[2]});
        b.friends = seedGroup("Friends", {b.local[2], b.local[3]});
        {
            ABAddressBookRef book = ABAddressBookCreate();
            // Team is made in the source of Work0, because a group takes members from its own
            // source.
            ABRecordRef source = ABPersonCopySource(ABAddressBookGetPersonWithRecordID(book, b.work[0]));
            ABRecordRef team = ABGroupCreateInSource(source);
            ABRecordSetValue(team, kABGroupNameProperty, std::string("Team"));
            EXPECT_TRUE(ABAddressBookAddRecord(book, team));
            for (int i = 0; i < 2; ++i) EXPECT_TRUE(ABGroupAddMember(team, ABAddressBookGetPersonWithRecordID(book, b.work[i])));
            EXPECT_TRUE(ABPersonLinkPerson(ABAddressBookGetPersonWithRecordID(book, b.local[4]),
                                           ABAddressBookGetPersonWithRecordID(book, b.local[5])));
            EXPECT_TRUE(ABAddressBookSave(book));
            // The id is read after the save, since a new record has no valid id before it.
            b.team = ABRecordGetRecordID(team);
        }
        return b;
    }
    // Opens the screen the job runs from: the tab, or the members of Family (the first row of
    // the Groups list).
    void open() {
        if (GetParam() == Screen::AllContacts) openTab();
        else {
            openGroups();
            ASSERT_TRUE(UIAutomation::tapRow(0, 0));
            UIAutomation::waitUntilIdle(5);
            ASSERT_NE(top<myDetailViewController>(groupsNav()), nullptr);
        }
    }
    // Runs Delete or Merge on the selection from the open screen and waits for its end.
    void run(const std::string& job) {
        QuillbookAppDelegate& app = *QuillbookAppDelegate::shared();
        if (GetParam() == Screen::AllContacts) {
            ASSERT_TRUE(UIAutomation::tapBarButton("Action"));
            ASSERT_TRUE(UIAutomation::chooseAlertButton(job));
            // The wait keeps the main loop running, so that work the job posts to the main thread
            // can finish.
            ASSERT_TRUE(runMainLoopUntil([&] { return !tab().progressShowing; }, 10));
        } else {
            ASSERT_TRUE(UIAutomation::setSegment("mergedelete.png"));
            ASSERT_TRUE(UIAutomation::chooseAlertButton(job));
            // The members screen asks a second time before a delete; the tab's sheet does not, and
            // Merge has no second question on either.
            if (job == "Delete") {
                ASSERT_TRUE(UIAutomation::chooseAlertButton("Delete"));
            }
            ASSERT_TRUE(runMainLoopUntil([&] { return !app.groupMembersJobRunning; }, 10));
        }
        UIAutomation::waitUntilIdle(10);
    }
    // Whole-book reads of the job and its end.
    long runCountingReads(const std::string& job) {
        // The counter is a running total, so the job's share is the difference. Checks that read
        // the whole book themselves must come after this returns, or they would be counted too.
        const long before = ABAddressBookWholeBookReadCount();
        run(job);
        return ABAddressBookWholeBookReadCount() - before;
    }
    // The application's list of people after a job is the one a new copy of the shared handle
    // gives, and lists the store's people in record-id order.
    static void expectPeopleListAsRebuilt() {
        QuillbookAppDelegate& app = *QuillbookAppDelegate::shared();
        // Records are compared by reference here, which works within one handle. A new handle
        // makes records of its own, so the comparison with the store below goes by id.
        EXPECT_TRUE(app.allPeopleList == ABAddressBookCopyArrayOfAllPeople(app.addressBook)) << "the same records";
        std::vector<ABRecordID> listed, inStore;
        for (const ABRecordRef& p : app.allPeopleList) listed.push_back(ABRecordGetRecordID(p));
        for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(ABAddressBookCreate()))
            inStore.push_back(ABRecordGetRecordID(p));
        EXPECT_EQ(listed, inStore);
    }
    static std::vector<std::string> phonesOf(const ABRecordRef& person) {
        std::vector<std::string> out;
        if (auto mv = ABRecordCopyMultiValue(person, kABPersonPhoneProperty))
            for (long i = 0; i < ABMultiValueGetCount(mv); ++i) out.push_back(ABMultiValueCopyStringValueAtIndex(mv, i).value_or("?"));
        return out;
    }
    static std::vector<ABRecordID> groupsOfStored(ABRecordID person) {
        std::vector<ABRecordID> out;
        ABAddressBookRef book = ABAddressBookCreate();
        // A new handle is used, so a membership counts once it is saved, not while it is pending
        // in the shared handle.
        for (const ABRecordRef& g : ABAddressBookCopyArrayOfAllGroups(book))
            if (ABGroupHasMemberWithRecordID(g, person)) out.push_back(ABRecordGetRecordID(g));
        return out;
    }
};

TEST_P(ContactJobsRead, DeletingThreeReadsNoWholeBookAndHoldsAfterARelaunch) {
    Book b = seedBook();
    open();
    // Ada is in Family, the second contact is in no group and Work3 is in another source. 30
    // seeded less 3 leaves 27.
    setSelection({b.local[0], b.local[7], b.work[3]});
    EXPECT_EQ(runCountingReads("Delete"), 0) << nameOf(GetParam());
    EXPECT_TRUE(selection().empty());
    for (ABRecordID id : {b.local[0], b.local[7], b.work[3]}) EXPECT_FALSE(stored(id));
    EXPECT_EQ(QuillbookAppDelegate::shared()->allPeopleList.size(), 27u);
    expectPeopleListAsRebuilt();
    EXPECT_EQ(storedMembers(b.family), (std::vector<ABRecordID>{b.local[1], b.local[2]}));
    // The restart reads the store again, so the 27 below cannot come from a list kept in memory.
    resetApplication();
    QuillbookAppDelegate& again = openTab();
    EXPECT_EQ(again.allPeopleList.size(), 27u);
    EXPECT_EQ(ABAddressBookGetPersonCount(again.addressBook), 27);
}

TEST_P(ContactJobsRead, DeleteKeepsSelectedTheIdAnotherProgramDeletedMeanwhile) {
    Book b = seedBook();
    open();
    // The row goes from the store after the application has opened its screen. The job finds
    // nothing to delete for that id, so the id stays selected, yet the list loses both contacts:
    // 30 - 2 = 28.
    storeSQL("DELETE FROM people WHERE id = " + std::to_string(b.local[9]));
    setSelection({b.local[8], b.local[9]});
    run("Delete");
    EXPECT_EQ(selection(), std::vector<ABRecordID>{b.local[9]});
    EXPECT_FALSE(stored(b.local[8]));
    EXPECT_EQ(QuillbookAppDelegate::shared()->allPeopleList.size(), 28u) << "both gone from the list";
    expectPeopleListAsRebuilt();
}

TEST_P(ContactJobsRead, ARefusedDeleteSaveKeepsTheContactAndItsIdAndNamesTheReason) {
    Book b = seedBook();
    open();
    // The hook sits on the tab, and the job of the members screen saves through it too. Returning
    // false without saving leaves the store as it was.
    tab().contactJobSave = [](const ABAddressBookRef&, NSError* error) {
        *error = NSError::make("test", 5, "The disk is full.");
        return false;
    };
    setSelection({b.local[1]});
    run("Delete");
    EXPECT_TRUE(alertShows("Some contacts could not be deleted.")) << UIAutomation::screenText();
    EXPECT_TRUE(alertShows("The disk is full."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_EQ(selection(), std::vector<ABRecordID>{b.local[1]});
    EXPECT_TRUE(stored(b.local[1]));
    QuillbookAppDelegate& app = *QuillbookAppDelegate::shared();
    EXPECT_TRUE(ABAddressBookGetPersonWithRecordID(app.addressBook, b.local[1])) << "back in the shared handle";
    // A removal left pending in the shared handle would be carried out by the next save of
    // anything else, so the job has to undo it.
    EXPECT_FALSE(ABAddressBookHasUnsavedChanges(app.addressBook)) << "the removal does not wait for the next save";
    expectPeopleListAsRebuilt();
    EXPECT_EQ(storedMembers(b.family), (std::vector<ABRecordID>{b.local[0], b.local[1], b.local[2]}));
}

TEST_P(ContactJobsRead, MergeMakesOneContactInTheRightSourceAndInEveryGroupOfItsInputs) {
    struct Case {
        const char* name;
        bool acrossSources;
        ABRecordID source; // of the merged contact: 0 is the default (local) source
    };
    for (const Case& c : {Case{"one source", false, 0}, Case{"two sources", true, 0}}) {
        SCOPED_TRACE(c.name);
        // The fixture's setup does not run between the rounds, so each starts on a new folder,
        // grants access again and ends with resetApplication().
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        Book b = seedBook();
        // Cid is in Family and Friends; Dan in Friends; Work0 in Team.
        const std::vector<ABRecordID> inputs = c.acrossSources ? std::vector<ABRecordID>{b.local[2], b.work[0]}
                                                               : std::vector<ABRecordID>{b.local[2], b.local[3]};
        open();
        setSelection(inputs);
        EXPECT_EQ(runCountingReads("Merge"), 0);
        for (ABRecordID id : inputs) EXPECT_FALSE(stored(id));
        ABAddressBookRef fresh = ABAddressBookCreate();
        EXPECT_EQ(ABAddressBookGetPersonCount(fresh), 29);
        // The list is in record-id order and the newest record has the highest id, so the merged
        // contact is the last.
        const ABRecordID merged = ABRecordGetRecordID(ABAddressBookCopyArrayOfAllPeople(fresh).back());
        EXPECT_EQ(ABRecordGetRecordID(ABPersonCopySource(ABAddressBookGetPersonWithRecordID(fresh, merged))), c.source);
        // Cid and Dan share Friends, which must appear once. With Work0 the list is Family,
        // Friends, Team before Team is taken off again.
        std::vector<ABRecordID> expected = c.acrossSources ? std::vector<ABRecordID>{b.family, b.friends, b.team}
                                                           : std::vector<ABRecordID>{b.family, b.friends};
        // A contact of the default source cannot join a group of another source.
        if (c.acrossSources) expected.pop_back();
        EXPECT_EQ(groupsOfStored(merged), expected);
        EXPECT_TRUE(selection().empty());
        EXPECT_EQ(QuillbookAppDelegate::shared()->allPeopleList.size(), 29u);
        expectPeopleListAsRebuilt();
        resetApplication();
    }
}

TEST_P(ContactJobsRead, MergeTakesAPhoneAnotherProgramAddedToAnInputAfterLaunch) {
    Book b = seedBook();
    open();
    // Written straight to the store, after the application has opened its handle. The two inputs
    // were seeded with names alone, so a phone on the merged contact shows that the job read the
    // store again.
    storeSQL("INSERT INTO multi_values(person_id, property, position, identifier, label, value) VALUES(" +
             std::to_string(b.local[7]) + ", 18, 0, 0, '_$!<Mobile>!$_', '+49 170 1234567')");
    setSelection({b.local[6], b.local[7]});
    run("Merge");
    ABAddressBookRef fresh = ABAddressBookCreate();
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(fresh);
    ASSERT_EQ(people.size(), 29u);
    EXPECT_EQ(phonesOf(people.back()), std::vector<std::string>{"+49 170 1234567"});
    expectPeopleListAsRebuilt();
}

TEST_P(ContactJobsRead, MergeWithNoSelectedContactLeftChangesNothing) {
    Book b = seedBook();
    open();
    storeSQL("DELETE FROM people WHERE id IN (" + std::to_string(b.local[10]) + ", " + std::to_string(b.local[11]) + ")");
    setSelection({b.local[10], b.local[11]});
    run("Merge");
    // 30 less the two deleted rows: no merged contact was added.
    EXPECT_EQ(ABAddressBookGetPersonCount(ABAddressBookCreate()), 28);
    EXPECT_EQ(selection(), (std::vector<ABRecordID>{b.local[10], b.local[11]}));
    expectPeopleListAsRebuilt();
    EXPECT_FALSE(UIAutomation::screenText().find("could not be merged") != std::string::npos);
}

// Suffixes of test names may not contain spaces, so the texts of nameOf() would not do here.
INSTANTIATE_TEST_SUITE_P(Screens, ContactJobsRead, ::testing::Values(Screen::AllContacts, Screen::GroupMembers),
                         [](const auto& info) { return info.param == Screen::AllContacts ? "AllContacts" : "GroupMembers"; });

} // namespace
