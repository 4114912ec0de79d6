// The preview engine: a proposal built once per group in the engine's own handle, the marks
// the merge job passes over, the commit at the job's end, and what a refused proposal, a
// failed save, a new find or a group taken off the list leave behind.
#include <gtest/gtest.h>
#include <set>
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/duplicates/MergeEngine.h"
#include "app/Classes/duplicates/DuplicateTestBook.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIOverlayStack.h"

namespace {

// Stands in for the list, the detail screen and the merge job around a real controller and engine.
// A test makes contacts, calls list() to put their ids into groups, then preview() and often
// runMergeJob(). list() has to come before the other two, since `engine` is null until then.
class MergeEngineTest : public DuplicateTestBook {
protected:
    // The base set-up runs first because `delegate` and `book` are used right after it. No engine
    // is made here; list() does that.
    void SetUp() override {
        DuplicateTestBook::SetUp();
        merge = std::make_shared<MergeContactTableViewController>();
        merge->init();
        delegate.theMergeViewController = merge;
        local = ABAddressBookCopyDefaultSource(book);
    }
    void TearDown() override {
        // warned() searches the whole overlay stack, so an alert left standing by one test could
        // answer for the next one.
        UIOverlayStack::clear();
        delegate.theMergeViewController = nullptr;
        DuplicateTestBook::TearDown();
    }
    // With `save` false several records can wait for one saveBook(). Read the id of such a contact
    // only after that save, as an unsaved record has no lasting id. An empty phone list leaves the
    // phone property unset.
    ABRecordRef personIn(const ABRecordRef& source, const std::string& name, std::initializer_list<std::string> phones,
                         bool save = true) {
        ABRecordRef p = ABPersonCreateInSource(source);
        ABRecordSetValue(p, kABPersonFirstNameProperty, name);
        if (phones.size()) ABRecordSetValue(p, kABPersonPhoneProperty, texts(phones));
        EXPECT_TRUE(ABAddressBookAddRecord(book, p));
        if (save) saveBook();
        return p;
    }
    static ABRecordID idOf(const ABRecordRef& p) { return ABRecordGetRecordID(p); }
    // The list, and the engine the Merge tab makes at the first opening of a group.
    void list(const std::vector<std::vector<ABRecordID>>& groups) {
        // The order of `groups` gives the index used everywhere else: groups[0] is
        // duplicatedContactArray[0], entry 0 of the engine's map and preview(0).
        merge->duplicatedContactArray.reset(MergeResultList::Form::Groups);
        for (const auto& g : groups) merge->duplicatedContactArray.appendGroup(g);
        merge->theMergeEngine = std::make_shared<MergeEngine>();
        // The map gets one entry per listed group. A size too small would do harm, because asking
        // about an index beyond the map clears all its entries.
        merge->theMergeEngine->prepareDupContactsMapWithSize((long)groups.size());
        merge->syncMergeEngineMap();
        engine = merge->theMergeEngine;
    }
    // "Preview Proposed Contact" as the detail screen asks for it; `added` tells whether the
    // build's proposals were all added to the engine's handle.
    ABRecordRef preview(long i, bool* added = nullptr) {
        // The build below is handed ids and an address book but no index, so the engine has to be
        // told beforehand which group is open.
        engine->currentIndex = i;
        // A group that already has its proposal returns here without a new build, and `added` then
        // keeps the value the caller gave it.
        if (engine->alreadyProcessedDupAtIndex(i)) return engine->getPersonAtIndex(i);
        // The build gets a copy of the ids, so the listed group stays as it was whatever happens
        // to this vector.
        std::vector<ABRecordID> ids(*merge->duplicatedContactArray[(size_t)i].ids);
        const bool ok = engine->doActualCleanMergeWorkForContactInAddressBook(ids, engine->addressBook);
        if (added) *added = ok;
        if (engine->proposedMergingContactArray.empty()) return nullptr;
        // Members are marked only when all proposals were added. The merge job passes over marked
        // ids, so marking the members of a refused proposal would leave their group merged by
        // nobody.
        if (ok) engine->addContactIDs(engine->lastMergedIDs());
        // A group can have more than one proposal, one per source; only the first is returned.
        // Tests that care about the others look into the map entry.
        return engine->proposedMergingContactArray.front();
    }
    // The merge job and its end on the main thread, where the previews are committed.
    void runMergeJob() {
        // The job comes first and works on the groups without marks, through its own handle, which
        // is saved before the main loop runs.
        ABAddressBookRef jobBook = delegate.copyMyAddressBook();
        merge->doActualCleanMergeWorkInAddressBook(jobBook);
        merge->saveJobAddressBook(jobBook);
        runMainLoopUntilIdle(10);
        // action() takes no arguments, so the kind of work and the showing progress view are set
        // by hand to bring it to the end of a merge.
        merge->typeOfWork = MergeContactTableViewController::kMerge;
        merge->progressShowing = true;
        merge->action();
        runMainLoopUntilIdle(10);
    }
    // A multiset keeps repeats, so a number carried over twice shows up as {"1", "1"} and fails a
    // comparison with {"1"}.
    static std::multiset<std::string> phonesOf(const ABRecordRef& p) {
        std::multiset<std::string> out;
        ABMultiValueRef m = ABRecordCopyMultiValue(p, kABPersonPhoneProperty);
        for (long i = 0; i < ABMultiValueGetCount(m); ++i) out.insert(*ABMultiValueCopyStringValueAtIndex(m, i));
        return out;
    }
    // Reads through a newly created handle, so changes still waiting unsaved in `book` or in the
    // engine's handle are not counted. The two helpers below do the same.
    static std::multiset<std::string> storedPhones() {
        std::multiset<std::string> out;
        for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(ABAddressBookCreate())) {
            std::multiset<std::string> own = phonesOf(p);
            out.insert(own.begin(), own.end());
        }
        return out;
    }
    static bool stored(ABRecordID id) { return ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), id) != nullptr; }
    static long storedCount() { return ABAddressBookGetPersonCount(ABAddressBookCreate()); }
    // Looks for a part of the text in alert titles only; overlays of other kinds are passed over,
    // and an alert without a title counts as an empty one.
    static bool warned(const std::string& text) {
        for (const auto& overlay : UIOverlayStack::all())
            if (auto* alert = dynamic_cast<UIAlertView*>(overlay.get()))
                if (alert->title.value_or("").find(text) != std::string::npos) return true;
        return false;
    }

    Ref<MergeContactTableViewController> merge;
    // The same object as merge->theMergeEngine, so a hook set here, such as saveHandle, also takes
    // effect when the controller runs the commit.
    Ref<MergeEngine> engine;
    ABRecordRef local;
};

TEST_F(MergeEngineTest, AProposalIsBuiltOnceAndChangesNothingStored) {
    ABRecordRef a = personIn(local, "Ann", {"1"});
    ABRecordRef b = personIn(local, "Ann", {"2"});
    list({{idOf(a), idOf(b)}});
    ABRecordRef first = preview(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(phonesOf(first), (std::multiset<std::string>{"1", "2"}));
    EXPECT_EQ(ABRecordCopyStringValue(first, kABPersonFirstNameProperty), "Ann");
    // Compares the references, not the values: the second call must return the very record of the
    // first. A rebuilt proposal with equal fields would fail here, and would also raise the array
    // size checked next.
    EXPECT_EQ(preview(0), first) << "the second opening shows the same contact";
    EXPECT_EQ(engine->proposedMergingContactArray.size(), 1u);
    EXPECT_TRUE(engine->alreadyProcessedContact(idOf(a)) && engine->alreadyProcessedContact(idOf(b)));
    EXPECT_EQ(storedCount(), 2) << "nothing is saved or removed by a preview";
    EXPECT_FALSE(delegate.isWorkingOnAddressbook);
}

// Groups 0 and 1 are previewed and so marked; group 2 is left to the job. This covers both ways a
// group gets merged within one run.
TEST_F(MergeEngineTest, PreviewsThenAMergeCommitThemAndMergeTheRest) {
    ABRecordRef a = personIn(local, "Ann", {"1"}), b = personIn(local, "Ann", {"2"});
    ABRecordRef c = personIn(local, "Bo", {"3"}), d = personIn(local, "Bo", {"4"});
    ABRecordRef e = personIn(local, "Cy", {"5"}), f = personIn(local, "Cy", {"6"});
    list({{idOf(a), idOf(b)}, {idOf(c), idOf(d)}, {idOf(e), idOf(f)}});
    ASSERT_TRUE(preview(0));
    ASSERT_TRUE(preview(1));
    runMergeJob();
    for (const ABRecordRef& p : {a, b, c, d, e, f}) EXPECT_FALSE(stored(idOf(p)));
    EXPECT_EQ(storedCount(), 3) << "two proposals saved, one group merged by the job";
    EXPECT_EQ(storedPhones(), (std::multiset<std::string>{"1", "2", "3", "4", "5", "6"}));
    // The marks must go once the proposals are committed, since their ids belong to contacts that
    // no longer exist.
    EXPECT_TRUE(engine->manualMergedContactsSet.empty());
    // The figures of the job and the commit add up; all was done as listed, so no alert.
    const MergeReport& r = merge->lastMergeReport;
    EXPECT_EQ(r.mergedGroups, 3);
    EXPECT_EQ(r.removed, 6);
    EXPECT_EQ(r.made, 3);
    // In numbers: 6 contacts before, 6 removed, 3 made, so 6 - 6 + 3 = 3 after. The total has to
    // take in the two committed proposals as well as the job's one group.
    EXPECT_EQ(r.before - r.removed + r.made, r.after);
    EXPECT_EQ(r.after, 3);
    EXPECT_FALSE(warned("Not Everything Was Merged As Listed"));
    EXPECT_FALSE(warned("All Merged; Some Group Memberships Not Carried Over"));
}

// "Choir" in both sources, "Band" in the work account only: the committed proposal of the
// default source joins its own "Choir", and the end names "Band".
TEST_F(MergeEngineTest, ACommittedPreviewJoinsTheNamesakeGroupAndNamesTheOneNotCarried) {
    ABRecordRef work = ABAddressBookCreateSource(book, "Work", kABSourceTypeExchange);
    // Contacts, source and groups all wait for the single saveBook() below, and the ids are read
    // after it.
    ABRecordRef a = personIn(local, "Ann", {"1"}, false);
    ABRecordRef b = personIn(work, "Ann", {"2"}, false);
    ABRecordRef choir = groupIn(local, "Choir", a);
    groupIn(work, "Choir", b);
    groupIn(work, "Band", b);
    saveBook();
    list({{idOf(a), idOf(b)}});
    ASSERT_TRUE(preview(0));
    runMergeJob();
    ABAddressBookRef fresh = ABAddressBookCreate();
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(fresh);
    ASSERT_EQ(people.size(), 1u);
    std::vector<ABRecordRef> groups = ABAddressBookCopyGroupsWithMember(fresh, people[0]);
    ASSERT_EQ(groups.size(), 1u);
    // Both sources have a group named Choir, so a check by name could not tell them apart; the id
    // shows that it is the one in the default source.
    EXPECT_EQ(ABRecordGetRecordID(groups[0]), idOf(choir));
    ASSERT_TRUE(warned("All Merged; Some Group Memberships Not Carried Over"));
    const std::string message = merge->lastMergeReport.message();
    EXPECT_NE(message.find("1 of 1 groups merged."), std::string::npos) << message;
    EXPECT_NE(message.find("Not carried over: the group Band of Work"), std::string::npos) << message;
    // Two members go and one proposal comes: 2 - 2 + 1 = 1. The merge counts as complete although
    // a membership was lost, which is why the alert has its own title.
    EXPECT_NE(message.find("Contacts: 2 before, 2 removed, 1 made, 1 after."), std::string::npos) << message;
}

TEST_F(MergeEngineTest, AFindAfterPreviewsDropsThem) {
    ABRecordRef a = personIn(local, "Ann", {"1"}), b = personIn(local, "Ann", {"2"});
    list({{idOf(a), idOf(b)}});
    ASSERT_TRUE(preview(0));
    engine->resetEngine(); // what Find does first
    EXPECT_FALSE(engine->alreadyProcessedDupAtIndex(0));
    EXPECT_TRUE(engine->manualMergedContactsSet.empty());
    // With the proposals dropped, the commit has nothing to do and reports success. Had one
    // survived the reset, it would be saved here and Ann's two contacts removed.
    EXPECT_TRUE(engine->commitIntoAddressBook(book));
    EXPECT_EQ(storedCount(), 2);
    EXPECT_TRUE(stored(idOf(a)) && stored(idOf(b)));
}

// Ann's two contacts disagree on the organization. The first listed one keeps the field, North,
// and the other value, South, has to turn up in the note so that the merge loses nothing.
TEST_F(MergeEngineTest, PolicyZeroStillKeepsConflictsInTheProposalsNote) {
    merge->theMergeAction = 0;
    ABRecordRef a = personWith({{kABPersonFirstNameProperty, "Ann"}, {kABPersonOrganizationProperty, "North"}});
    ABRecordRef b = personWith({{kABPersonFirstNameProperty, "Ann"}, {kABPersonOrganizationProperty, "South"}});
    list({{idOf(a), idOf(b)}});
    ABRecordRef p = preview(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(ABRecordCopyStringValue(p, kABPersonOrganizationProperty), "North");
    EXPECT_NE(ABRecordCopyStringValue(p, kABPersonNoteProperty).value_or("").find("South"), std::string::npos);
    // Keeping conflicts in the note must not be done by leaving another policy behind, as the
    // controller's value is still there for later work.
    EXPECT_EQ(merge->theMergeAction, 0) << "the stored policy is not changed";
}

TEST_F(MergeEngineTest, LinkedCardKeptWithItsIdOrMergedAwayBySetting) {
    for (bool deleteLinked : {false, true}) {
        SCOPED_TRACE(deleteLinked ? "Delete linked cards on" : "Delete linked cards off");
        // The framework has already run SetUp once, so each pass first tears that down and starts
        // on a new book. The set-up of the last pass is torn down by the framework.
        TearDown();
        SetUp();
        // Set after SetUp and before list(), so the setting is in place when the proposal is
        // built.
        delegate.deleteLinkedCard = deleteLinked;
        ABRecordRef card = personIn(local, "Kim", {"1", "2"}, false);
        ABRecordRef elsewhere = personIn(local, "Kimberly", {"9"}, false);
        ABRecordRef member = personIn(local, "Kim", {"3"}, false);
        ABRecordSetValue(card, kABPersonNoteProperty, "met in Oslo");
        saveBook();
        // Linking is a change like any other and needs the second save below; the merge would
        // otherwise run without a stored link.
        ASSERT_TRUE(ABPersonLinkPerson(card, elsewhere));
        saveBook();
        list({{idOf(card), idOf(member)}});
        ABRecordRef p = preview(0);
        ASSERT_TRUE(p);
        EXPECT_EQ(phonesOf(p), (std::multiset<std::string>{"1", "2", "3"}));
        EXPECT_NE(ABRecordCopyStringValue(p, kABPersonNoteProperty).value_or("").find("met in Oslo"), std::string::npos);
        EXPECT_EQ(phonesOf(ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), idOf(card))),
                  (std::multiset<std::string>{"1", "2"}))
            << "the preview leaves the linked card alone";
        runMergeJob();
        EXPECT_FALSE(stored(idOf(member)));
        EXPECT_TRUE(stored(idOf(elsewhere)));
        // Two contacts remain either way. With the setting off they are `card`, now holding all
        // three numbers, and `elsewhere`; with it on they are a new merged contact and
        // `elsewhere`. Count and phones are therefore equal, and only the lookup by the card's id
        // tells the cases apart.
        EXPECT_EQ(storedCount(), 2);
        EXPECT_EQ(storedPhones(), (std::multiset<std::string>{"1", "2", "3", "9"}));
        ABAddressBookRef fresh = ABAddressBookCreate();
        ABRecordRef kept = ABAddressBookGetPersonWithRecordID(fresh, idOf(card));
        if (deleteLinked) {
            EXPECT_FALSE(kept) << "the linked card is merged away like any member";
        } else {
            ASSERT_TRUE(kept) << "the linked card keeps its id";
            EXPECT_EQ(phonesOf(kept), (std::multiset<std::string>{"1", "2", "3"}));
            // The array of linked people includes the person asked about, so 2 means the card
            // itself and `elsewhere`.
            EXPECT_EQ(ABPersonCopyArrayOfAllLinkedPeople(kept).size(), 2u) << "and its link";
        }
    }
}

// The map has one entry, so index 1 is out of range. The question has a side effect: it returns
// false and also empties entry 0, while the size stays 1. Callers must check the range first if
// they want to keep their previews, and the order of the three checks below matters.
TEST_F(MergeEngineTest, AnIndexBeyondTheMapClearsEveryEntry) {
    ABRecordRef a = personIn(local, "Ann", {"1"}), b = personIn(local, "Ann", {"2"});
    list({{idOf(a), idOf(b)}});
    ASSERT_TRUE(preview(0));
    ASSERT_TRUE(engine->alreadyProcessedDupAtIndex(0));
    EXPECT_FALSE(engine->alreadyProcessedDupAtIndex(1));
    EXPECT_FALSE(engine->alreadyProcessedDupAtIndex(0));
    EXPECT_EQ(engine->mapSize(), 1u);
}

TEST_F(MergeEngineTest, AFailedEngineSaveRemovesNoMember) {
    ABRecordRef a = personIn(local, "Ann", {"1"}), b = personIn(local, "Ann", {"2"});
    list({{idOf(a), idOf(b)}});
    ASSERT_TRUE(preview(0));
    // Takes the place of the engine's real save and fails for whichever handle it is given. The
    // error is filled in only if the caller passed a place for it.
    engine->saveHandle = [](const ABAddressBookRef&, NSError* e) {
        if (e) *e = NSError::make("test", 1, "disk full");
        return false;
    };
    runMergeJob();
    // Members may go only after the proposals are stored. In the other order a failed save would
    // lose both numbers, as neither the old contacts nor the merged one would exist.
    EXPECT_TRUE(stored(idOf(a)) && stored(idOf(b)));
    EXPECT_EQ(storedCount(), 2);
    EXPECT_TRUE(warned("no contact was removed"));
    EXPECT_TRUE(warned("disk full"));
}

TEST_F(MergeEngineTest, ARefusedRemovalTakesBackOnlyTheMergedMembersAndKeepsOtherPendingChanges) {
    ABRecordRef a = personIn(local, "Ann", {"1"}), b = personIn(local, "Ann", {"2"});
    ABRecordRef c = personIn(local, "Cy", {"3"});
    list({{idOf(a), idOf(b)}});
    ASSERT_TRUE(preview(0));
    // Other changes wait unsaved in the shared handle: a new name, a new contact. The commit
    // at the merge's end is refused its save of the shared handle.
    ASSERT_TRUE(ABRecordSetValue(c, kABPersonFirstNameProperty, std::string("Cyrus")));
    ABRecordRef dee = personIn(local, "Dee", {"4"}, false);
    // Only the save of the shared handle is refused; another handle, such as the engine's own, is
    // really saved. The failure thus falls on the removal of the members, later than in the test
    // above.
    engine->saveHandle = [this](const ABAddressBookRef& handle, NSError* e) {
        if (handle != book) return ABAddressBookSave(handle, e);
        if (e) *e = NSError::make("test", 1, "disk full");
        return false;
    };
    EXPECT_FALSE(engine->commitIntoAddressBook(book));
    EXPECT_TRUE(warned("The address book could not be saved."));
    EXPECT_TRUE(warned("disk full"));
    // Reverting the whole handle would bring Ann's contacts back too, but it would also throw away
    // Cyrus and Dee. The checks below need the removals undone one by one.
    EXPECT_TRUE(ABAddressBookGetPersonWithRecordID(book, idOf(a)) && ABAddressBookGetPersonWithRecordID(book, idOf(b)))
        << "the members the refused save would have removed are back in the shared handle";
    EXPECT_EQ(ABRecordCopyStringValue(ABAddressBookGetPersonWithRecordID(book, idOf(c)), kABPersonFirstNameProperty),
              "Cyrus");
    const std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(book);
    // Dee is looked up by reference because she has not been saved and has no lasting id yet.
    EXPECT_NE(std::find(people.begin(), people.end(), dee), people.end()) << "the unsaved new contact is kept";

    // The next save of the shared handle writes those changes, and removes no member.
    engine->saveHandle = nullptr;
    saveBook();
    EXPECT_TRUE(stored(idOf(a)) && stored(idOf(b)));
    EXPECT_EQ(ABRecordCopyStringValue(ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), idOf(c)),
                                      kABPersonFirstNameProperty),
              "Cyrus");
    EXPECT_TRUE(stored(idOf(dee)));
}

TEST_F(MergeEngineTest, AProposalTheHandleRefusesMarksNothing) {
    ABRecordRef a = personIn(local, "Ann", {"1"}), b = personIn(local, "Ann", {"2"});
    list({{idOf(a), idOf(b)}});
    // Every proposal is turned down when it should enter the engine's handle, though it has been
    // built by then.
    engine->addProposal = [](const ABAddressBookRef&, const ABRecordRef&) { return false; };
    std::vector<std::string> log;
    NSLogSetCapture([&](const std::string& line) { log.push_back(line); });
    // Starts as true, so the check for false proves that preview() really wrote the result.
    bool added = true;
    ABRecordRef p = preview(0, &added);
    // The capture writes into the local `log`, so it is taken off before the ASSERT below, which
    // can leave the test early and end the life of `log`.
    NSLogSetCapture(nullptr);
    EXPECT_FALSE(added);
    ASSERT_TRUE(p) << "the refused proposal is still shown";
    EXPECT_EQ(phonesOf(p), (std::multiset<std::string>{"1", "2"}));
    EXPECT_NE(std::find(log.begin(), log.end(), "add error"), log.end());
    // No mark and no filled map entry may remain. Either would make the group look done, and the
    // job could pass over contacts whose merged version was never added.
    EXPECT_TRUE(engine->manualMergedContactsSet.empty());
    EXPECT_FALSE(engine->alreadyProcessedDupAtIndex(0));
    // The merge job merges the group itself: one contact, every value kept.
    runMergeJob();
    EXPECT_EQ(storedCount(), 1);
    EXPECT_EQ(storedPhones(), (std::multiset<std::string>{"1", "2"}));
}

// Three members make an early stop visible: a build that ended after two would lack "3".
TEST_F(MergeEngineTest, AMemoryWarningHeardBeforeThePreviewDoesNotCutItShort) {
    ABRecordRef a = personIn(local, "Ann", {"1"}), b = personIn(local, "Ann", {"2"}), c = personIn(local, "Ann", {"3"});
    list({{idOf(a), idOf(b), idOf(c)}});
    merge->didReceiveMemoryWarning();
    ABRecordRef p = preview(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(phonesOf(p), (std::multiset<std::string>{"1", "2", "3"}));
}

TEST_F(MergeEngineTest, AGroupTakenOffTheListTakesItsProposalAndKeepsTheOthersInStep) {
    ABRecordRef a = personIn(local, "Ann", {"1"}), b = personIn(local, "Ann", {"2"});
    ABRecordRef c = personIn(local, "Bo", {"3"}), d = personIn(local, "Bo", {"4"});
    list({{idOf(a), idOf(b)}, {idOf(c), idOf(d)}});
    ASSERT_TRUE(preview(0));
    ABRecordRef second = preview(1);
    // The group is removed by its id while the engine's map goes by index, so entry 0 has to leave
    // the map together with the list row. Bo's group moves from index 1 to 0, and its proposal
    // must move along.
    ASSERT_TRUE(merge->removeListedGroupWithID(merge->duplicatedContactArray[0].groupID));
    ASSERT_EQ(engine->mapSize(), 1u);
    EXPECT_EQ(engine->getPersonAtIndex(0), second);
    EXPECT_FALSE(engine->alreadyProcessedContact(idOf(a)));
    merge->duplicatedContactArray.clear(); // the job then merges nothing itself
    runMergeJob();
    EXPECT_TRUE(stored(idOf(a)) && stored(idOf(b)));
    EXPECT_FALSE(stored(idOf(c)) || stored(idOf(d)));
    // Ann's two contacts stay, and Bo's two become one: 2 + 1 = 3.
    EXPECT_EQ(storedCount(), 3);
}

// The group has two members in each source, and one of each pair is a linked card that the setting
// keeps. A single proposal cannot stand for both kept cards.
TEST_F(MergeEngineTest, AGroupOverTwoSourcesHoldsAProposalPerSourceAndDropsThemAll) {
    delegate.deleteLinkedCard = false;
    ABRecordRef work = ABAddressBookCreateSource(book, "Work", kABSourceTypeCardDAV);
    ABRecordRef l1 = personIn(local, "Lu", {"1"}, false), l1b = personIn(local, "Lucy", {"7"}, false);
    ABRecordRef l2 = personIn(work, "Lu", {"2"}, false), l2b = personIn(work, "Lucy", {"8"}, false);
    ABRecordRef m1 = personIn(local, "Lu", {"3"}, false), m2 = personIn(work, "Lu", {"4"}, false);
    saveBook();
    ASSERT_TRUE(ABPersonLinkPerson(l1, l1b));
    ASSERT_TRUE(ABPersonLinkPerson(l2, l2b));
    saveBook();
    list({{idOf(l1), idOf(m1), idOf(l2), idOf(m2)}});
    ASSERT_TRUE(preview(0));
    ASSERT_EQ(engine->mapEntryAtIndex(0)->proposals.size(), 2u) << "one proposal per source";
    // "Not merge": every proposal of the group goes.
    engine->deleteMergedSetForIdArray(*merge->duplicatedContactArray[0].ids);
    engine->resetMapAtIndex(0);
    merge->duplicatedContactArray.clear();
    runMergeJob();
    // The six are the two linked pairs, l1 with l1b and l2 with l2b, and the single members m1 and
    // m2.
    EXPECT_EQ(storedCount(), 6) << "no proposal was saved";
    EXPECT_TRUE(stored(idOf(m1)) && stored(idOf(m2)));
}

} // namespace
