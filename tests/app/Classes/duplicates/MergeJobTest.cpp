// The merge of the listed groups: source buckets and linked cards, the saves and what a failed
// one keeps, members changed or gone meanwhile, memory warnings, the removal of repeated
// values and the concurrent form.
#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "app/Classes/duplicates/DuplicateTestBook.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIOverlayStack.h"

namespace {

// Each test builds its people in the fixture's book, lists their record ids in
// duplicatedContactArray, runs a job on a book handle of its own and then checks the outcome
// through newly created books. So what the checks see is what the job saved, not what the
// fixture's handle still holds. People and links therefore have to be saved before a job starts.
class MergeJobTest : public DuplicateTestBook {
protected:
    void SetUp() override {
        DuplicateTestBook::SetUp();
        merge = std::make_shared<MergeContactTableViewController>();
        merge->init();
        local = ABAddressBookCopyDefaultSource(book);
    }
    // An empty phone leaves the property unset. With save off the caller adds several people and
    // saves them in one go, and until then idOf gives no id that can be listed.
    ABRecordRef personIn(const ABRecordRef& source, const std::string& name, const std::string& phone,
                         bool save = true) {
        ABRecordRef p = ABPersonCreateInSource(source);
        ABRecordSetValue(p, kABPersonFirstNameProperty, name);
        if (!phone.empty()) ABRecordSetValue(p, kABPersonPhoneProperty, texts({phone}));
        EXPECT_TRUE(ABAddressBookAddRecord(book, p));
        if (save) saveBook();
        return p;
    }
    static ABRecordID idOf(const ABRecordRef& p) { return ABRecordGetRecordID(p); }
    // The list is put into its Groups form first, which also drops the entries of an earlier call.
    // An empty argument leaves an empty list of that form, which is what the job for nothing to
    // merge needs.
    void list(const std::vector<std::vector<ABRecordID>>& groups) {
        merge->duplicatedContactArray.reset(MergeResultList::Form::Groups);
        for (const auto& g : groups) merge->duplicatedContactArray.appendGroup(g);
    }
    // The job as the Merge tab's thread runs it, with the job's own handle.
    void runMergeJob() {
        ABAddressBookRef jobBook = delegate.copyMyAddressBook();
        merge->doActualCleanMergeWorkInAddressBook(jobBook);
        // The job saves along the way only after a certain number of removals, so this last save
        // has to store the rest. Without it a merge of a few contacts would never reach the stored
        // book.
        merge->saveJobAddressBook(jobBook);
        // Whatever the job left to the main loop has to be done before a test looks at the list,
        // the report or the working flag.
        runMainLoopUntilIdle(10);
    }
    // Every phone number of the book, read afresh.
    static std::multiset<std::string> storedPhones() {
        // A multiset keeps repeats, so a number that ended up in two contacts shows: {"1", "2",
        // "2"} does not equal {"1", "2"}, while a plain set would hide it.
        std::multiset<std::string> out;
        for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(ABAddressBookCreate())) {
            ABMultiValueRef m = ABRecordCopyMultiValue(p, kABPersonPhoneProperty);
            for (long i = 0; i < ABMultiValueGetCount(m); ++i) out.insert(*ABMultiValueCopyStringValueAtIndex(m, i));
        }
        return out;
    }
    // The lookup by id gives null once the record has been removed and that removal saved, so this
    // tells whether a contact survived under its old id and not merely its values.
    static bool stored(ABRecordID id) { return ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), id) != nullptr; }
    static long storedCount() { return ABAddressBookGetPersonCount(ABAddressBookCreate()); }

    Ref<MergeContactTableViewController> merge;
    ABRecordRef local;
};

TEST_F(MergeJobTest, LinkedCardKeptOrMergedAwayBySetting) {
    // With the setting off the card itself takes in the other two, so the book ends with card and
    // linkedTo. With it on the card goes too, and a new contact stands beside linkedTo. The count
    // is 2 both times, and only the check of the card's id tells the two outcomes apart.
    for (bool deleteLinked : {false, true}) {
        SCOPED_TRACE(deleteLinked ? "Delete linked cards on" : "Delete linked cards off");
        // The framework calls SetUp once per test, so each round takes the fixture down and builds
        // it again by hand. Otherwise the second setting would run on the book that the first had
        // already merged.
        TearDown();
        SetUp();
        delegate.deleteLinkedCard = deleteLinked;
        ABRecordRef card = personIn(local, "Kim", "1", false);
        ABRecordRef other = personIn(local, "Kim", "2", false);
        // This person has another name and is not listed, so only the link ties it to the group.
        // Its number "9" has to come through both rounds exactly once.
        ABRecordRef linkedTo = personIn(local, "Kimberly", "9", false);
        saveBook();
        ASSERT_TRUE(ABPersonLinkPerson(card, linkedTo));
        // The default save here also stores the link made just before, which the job has to find
        // through its own handle.
        ABRecordRef a = personIn(local, "Kim", "3");
        list({{idOf(card), idOf(other), idOf(a)}});
        runMergeJob();
        EXPECT_FALSE(stored(idOf(other)));
        EXPECT_FALSE(stored(idOf(a)));
        EXPECT_EQ(stored(idOf(card)), !deleteLinked);
        EXPECT_EQ(storedCount(), 2) << "the merged contact and the card linked elsewhere stay";
        EXPECT_EQ(storedPhones(), (std::multiset<std::string>{"1", "2", "3", "9"}));
        EXPECT_TRUE(merge->duplicatedContactArray.empty());
        EXPECT_FALSE(delegate.isWorkingOnAddressbook);
    }
}

TEST_F(MergeJobTest, GroupOverTwoSourcesGoesToTheDefaultSource) {
    // The account's source is made in the same handle as the people, because a person can only be
    // created in a source that exists.
    ABRecordRef exchange = ABAddressBookCreateSource(book, "Work", kABSourceTypeExchange);
    ABRecordRef a = personIn(exchange, "Ann", "1");
    ABRecordRef b = personIn(local, "Ann", "2");
    list({{idOf(a), idOf(b)}});
    runMergeJob();
    ABAddressBookRef fresh = ABAddressBookCreate();
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(fresh);
    ASSERT_EQ(people.size(), 1u);
    // The records come from different handles, so the sources are compared by their ids and not as
    // references.
    EXPECT_EQ(ABRecordGetRecordID(ABPersonCopySource(people[0])), ABRecordGetRecordID(local));
    EXPECT_EQ(storedPhones(), (std::multiset<std::string>{"1", "2"}));
}

TEST_F(MergeJobTest, LinkedCardOverSourcesWithNoMemberInTheDefaultSourceLeavesNoneBehind) {
    delegate.deleteLinkedCard = true;
    ABRecordRef exchange = ABAddressBookCreateSource(book, "Work", kABSourceTypeExchange);
    ABRecordRef other = ABAddressBookCreateSource(book, "Other", kABSourceTypeCardDAV);
    // Neither listed member lives in the default source, and the card's link leads to a contact
    // outside the group.
    ABRecordRef card = personIn(exchange, "Lu", "1", false);
    ABRecordRef twin = personIn(exchange, "Lucy", "8", false);
    ABRecordRef b = personIn(other, "Lu", "2", false);
    saveBook();
    ASSERT_TRUE(ABPersonLinkPerson(card, twin));
    saveBook();
    list({{idOf(card), idOf(b)}});
    runMergeJob();
    EXPECT_FALSE(stored(idOf(card)));
    EXPECT_FALSE(stored(idOf(b)));
    EXPECT_EQ(storedPhones(), (std::multiset<std::string>{"1", "2", "8"}));
    // Three people at the start, less the card and b, plus one merged contact: 3 - 2 + 1 = 2. A
    // copy left behind in one of the two accounts would make it 3.
    EXPECT_EQ(storedCount(), 2);
}

TEST_F(MergeJobTest, BucketOf250SavesAfterEvery101Removals) {
    std::vector<ABRecordID> ids;
    for (int i = 0; i < 250; ++i) ids.push_back(idOf(personIn(local, "Sam", std::to_string(1000 + i), false)));
    saveBook();
    // Ids are only known after the save; take them again.
    ids.clear();
    for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(book)) ids.push_back(idOf(p));
    list({ids});
    std::vector<long> remainingAtSave;
    // The hook stands in for the job's save. It notes how many people the handle holds at that
    // moment and then really saves, so the run goes on as usual.
    merge->mergeSave = [&](const ABAddressBookRef& b, NSError* e) {
        remainingAtSave.push_back(ABAddressBookGetPersonCount(b));
        return ABAddressBookSave(b, e);
    };
    runMergeJob();
    // With the new contact: 250 + 1 - 101, - 202, then the rest at the job's end.
    EXPECT_EQ(remainingAtSave, (std::vector<long>{150, 49, 1}));
    // After the second save 49 people are left, the new contact and 48 members. The last save
    // removes those 48, so one contact holds all 250 numbers.
    EXPECT_EQ(storedCount(), 1);
    EXPECT_EQ(storedPhones().size(), 250u);
}

TEST_F(MergeJobTest, AFailedSaveKeepsEveryInputValue) {
    // The 250 Sams alone take three saves, as the test before this one counts them, so each of
    // these numbers is reached. Failures are thus tried early, in the middle and late in the job.
    for (int failing : {1, 2, 3}) {
        SCOPED_TRACE("failing save " + std::to_string(failing));
        TearDown();
        SetUp();
        for (int i = 0; i < 250; ++i) personIn(local, "Sam", std::to_string(1000 + i), false);
        ABRecordRef x = personIn(local, "Xena", "77", false);
        ABRecordRef y = personIn(local, "Xena", "78", false);
        saveBook();
        std::vector<ABRecordID> ids;
        // The Xenas are left out by comparing references, which works because these people come
        // from the same handle that created them.
        for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(book))
            if (p != x && p != y) ids.push_back(idOf(p));
        list({{idOf(x), idOf(y)}, ids});
        const std::multiset<std::string> before = storedPhones();
        int saves = 0;
        merge->mergeSave = [&](const ABAddressBookRef& b, NSError* e) {
            // Only the one chosen save fails and later ones go through again, so the test also
            // covers a job that tries to save once more after a failure. The error is filled in
            // only when the caller passed a place for it.
            if (++saves == failing) {
                if (e) *e = NSError::make("test", 1, "disk full");
                return false;
            }
            return ABAddressBookSave(b, e);
        };
        runMergeJob();
        const std::multiset<std::string> after = storedPhones();
        // Both multisets are sorted, as std::includes requires. It allows extra copies but no
        // missing one: {"77", "77", "78"} after {"77", "78"} passes, since a failed save may leave
        // a value both in the merged contact and in an old member. Losing a single copy fails.
        EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()))
            << "every phone of the inputs is still in some contact";
        EXPECT_FALSE(merge->duplicatedContactArray.empty()) << "groups not merged for good stay listed";
        bool warned = false;
        // Other kinds of overlay can be in the list, so the cast picks out the alerts. A missing
        // title counts as empty text and does not match.
        for (const auto& overlay : UIOverlayStack::all())
            if (auto* alert = dynamic_cast<UIAlertView*>(overlay.get()))
                warned |= alert->title.value_or("").find("The address book could not be saved.") != std::string::npos;
        EXPECT_TRUE(warned);
        // The alert of this round must go, or the next round would find it and pass without a
        // warning of its own.
        UIOverlayStack::clear();
    }
}

TEST_F(MergeJobTest, MembersGoneOrChangedMeanwhile) {
    ABRecordRef a = personIn(local, "Ann", "1");
    ABRecordRef b = personIn(local, "Ann", "2");
    ABRecordRef c = personIn(local, "Bo", "3");
    ABRecordRef d = personIn(local, "Bo", "4");
    ABRecordRef e = personIn(local, "Cy", "5");
    ABRecordRef f = personIn(local, "Cy", "6");
    // One group loses a member, one has a member with new values and one is untouched, so a single
    // job meets all three cases.
    list({{idOf(a), idOf(b)}, {idOf(c), idOf(d)}, {idOf(e), idOf(f)}});
    // Elsewhere: b is deleted, c gets another number.
    {
        // The changes go through a second handle and are saved there, as another program would
        // make them. The list still names b, and the fixture's handle still has the old number of
        // c.
        ABAddressBookRef other = ABAddressBookCreate();
        ABAddressBookRemoveRecord(other, ABAddressBookGetPersonWithRecordID(other, idOf(b)));
        ABRecordSetValue(ABAddressBookGetPersonWithRecordID(other, idOf(c)), kABPersonPhoneProperty, texts({"33"}));
        ASSERT_TRUE(ABAddressBookSave(other));
    }
    runMergeJob();
    EXPECT_TRUE(stored(idOf(a))) << "a group left with one member keeps its contact, with its id";
    // The number "3" must be gone and "33" present: the job has to take the values as they are
    // stored when it runs, not as they were when the list was made.
    EXPECT_EQ(storedPhones(), (std::multiset<std::string>{"1", "33", "4", "5", "6"}));
    // Contact a stays alone, c and d become one, e and f become one, which makes three.
    EXPECT_EQ(storedCount(), 3);
}

// C is alike A and alike B, which the finder lists as (C, A) and (C, B). The first group's
// contact takes C; the second group's B joins it only while the two are still alike.
TEST_F(MergeJobTest, AGroupWhoseMemberAnEarlierGroupTookIsMergedAgainWhileAlike) {
    struct Case {
        const char* name;
        int birthdayA, birthdayB; // day of April, 0 for none
        // The number of people in the book once the job is done.
        long after;
        // Whether B is expected to stay a contact of its own, which then also has to be named in
        // the report.
        bool bLeft;
    } cases[] = {
        {"A and B on different birthdays", 3, 26, 2, true},
        {"A and B alike", 3, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto person = [&](const std::string& phone, int day) {
            ABRecordRef p = personIn(local, "Jonas", phone, false);
            // Last name and birthday are set after personIn without a save, so the common save
            // below stores them together with the new people.
            ABRecordSetValue(p, kABPersonLastNameProperty, "Eriksen");
            if (day) ABRecordSetValue(p, kABPersonBirthdayProperty, localDate(1990, 4, day, 12));
            return p;
        };
        // C has no birthday and so conflicts with neither of the others. Once C and A are merged
        // the new contact has A's birthday, April 3, which B on April 26 no longer matches; a B
        // without a birthday still does.
        ABRecordRef a = person("1", c.birthdayA), b = person("2", c.birthdayB), cc = person("3", 0);
        saveBook();
        list({{idOf(cc), idOf(a)}, {idOf(cc), idOf(b)}});
        runMergeJob();
        EXPECT_EQ(storedCount(), c.after);
        EXPECT_EQ(storedPhones(), (std::multiset<std::string>{"1", "2", "3"}));
        EXPECT_EQ(stored(idOf(b)), c.bLeft) << "B keeps its id when it stays";
        const MergeReport& r = merge->lastMergeReport;
        EXPECT_EQ(r.listedGroups, 2);
        // The report has to balance with the book. With B left it is 3 - 2 + 1 = 2, and with all
        // merged 3 - 3 + 1 = 1.
        EXPECT_EQ(r.before - r.removed + r.made, storedCount()) << r.message();
        EXPECT_EQ(r.asListed(), !c.bLeft) << r.message();
        // In the other branch both groups count as merged, yet only one contact is made: the
        // second group adds B to the contact which the first one made.
        if (c.bLeft) {
            ASSERT_EQ(r.left.size(), 1u);
            EXPECT_EQ(r.left[0].why, MergeReport::Why::NoLongerAlike);
            // The report names the contact that stayed, so that a person can find it again in the
            // book.
            EXPECT_EQ(r.left[0].names, std::vector<std::string>{"Jonas Eriksen"});
            EXPECT_EQ(r.mergedGroups, 1);
            // Find again: the two left are not alike.
            std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(ABAddressBookCreate());
            ASSERT_EQ(people.size(), 2u);
            ABAddressBookRef fresh = ABAddressBookCreate();
            EXPECT_FALSE(merge->isPersonDuplicatedSecondPersonInAddressBook(
                ABRecordGetRecordID(people[0]), ABRecordGetRecordID(people[1]), fresh));
        } else {
            EXPECT_EQ(r.mergedGroups, 2);
            EXPECT_EQ(r.removed, 3);
            EXPECT_EQ(r.made, 1);
        }
    }
}

// "Choir" in both sources, "Band" in the work account only: the merged contact of the default
// source joins its own "Choir"; "Band" cannot follow and is named.
TEST_F(MergeJobTest, GroupsOfAnotherSourceJoinTheirNamesakeOrAreNamed) {
    ABRecordRef work = ABAddressBookCreateSource(book, "Work", kABSourceTypeExchange);
    ABRecordRef a = personIn(local, "Ann", "1", false);
    ABRecordRef b = personIn(work, "Ann", "2", false);
    ABRecordRef localChoir = groupIn(local, "Choir", a);
    // The name differs from "Choir" in case and by a space at its end, and must still be taken for
    // the same group.
    groupIn(work, "choir ", b);
    groupIn(work, "Band", b);
    saveBook();
    // What Duplicate Details lists, before the merge.
    EXPECT_EQ(merge->groupsNotCarriedForGroup({idOf(a), idOf(b)}, ABAddressBookCreate()),
              (std::vector<GroupNotCarried>{{"Band", "Work"}}));
    list({{idOf(a), idOf(b)}});
    runMergeJob();
    ABAddressBookRef fresh = ABAddressBookCreate();
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(fresh);
    ASSERT_EQ(people.size(), 1u);
    std::vector<ABRecordRef> groups = ABAddressBookCopyGroupsWithMember(fresh, people[0]);
    ASSERT_EQ(groups.size(), 1u);
    // Compared by id, so a second group made under the same name would not pass for the one that
    // was there.
    EXPECT_EQ(ABRecordGetRecordID(groups[0]), idOf(localChoir));
    const MergeReport& r = merge->lastMergeReport;
    EXPECT_EQ(r.notCarried, (std::vector<GroupNotCarried>{{"Band", "Work"}}));
    EXPECT_NE(r.message().find("Not carried over: the group Band of Work"), std::string::npos) << r.message();
    // All contacts were merged, but a membership that could not follow is enough for the result
    // not to count as being as listed.
    EXPECT_FALSE(r.asListed());
}

TEST_F(MergeJobTest, MemoryWarningAfterTheSecondOfTenGroups) {
    std::vector<std::vector<ABRecordID>> groups;
    for (int g = 0; g < 10; ++g) {
        ABRecordRef a = personIn(local, "G" + std::to_string(g), std::to_string(g * 10), false);
        ABRecordRef b = personIn(local, "G" + std::to_string(g), std::to_string(g * 10 + 1), false);
        saveBook();
        groups.push_back({idOf(a), idOf(b)});
    }
    list(groups);
    merge->didReceiveMemoryWarning(); // heard before the job: stops nothing
    // The index counts from 0, so 1 is the second group. The warning comes after that group is
    // finished, and no group is left half merged.
    merge->afterMergedGroup = [&](size_t i, size_t) {
        if (i == 1) merge->didReceiveMemoryWarning();
    };
    runMergeJob();
    // Two groups of two became one contact each, and the other eight keep both members: 2 + 8 * 2
    // = 18.
    EXPECT_EQ(storedCount(), 2 + 16);
    // The list is emptied although eight groups were not merged, unlike after a failed save, where
    // the groups stay listed.
    EXPECT_TRUE(merge->duplicatedContactArray.empty());
    EXPECT_FALSE(delegate.isWorkingOnAddressbook);
    EXPECT_EQ(storedPhones().size(), 20u);
}

TEST_F(MergeJobTest, EmptyListChangesNothing) {
    personIn(local, "Ann", "1");
    list({});
    runMergeJob();
    EXPECT_EQ(storedCount(), 1);
    EXPECT_FALSE(delegate.isWorkingOnAddressbook);
    // The flag is set by the job having run, even when it found nothing to do.
    EXPECT_TRUE(merge->hasTakenMergedAction);
}

TEST_F(MergeJobTest, RegroupingBySourceAndLinkedCards) {
    delegate.deleteLinkedCard = false;
    ABRecordRef exchange = ABAddressBookCreateSource(book, "Work", kABSourceTypeExchange);
    ABRecordRef a = personIn(local, "A", "", false);
    ABRecordRef b = personIn(exchange, "A", "", false);
    ABRecordRef card = personIn(local, "A", "", false);
    ABRecordRef twin = personIn(local, "B", "", false);
    saveBook();
    ASSERT_TRUE(ABPersonLinkPerson(card, twin));
    saveBook();
    // The regrouping step is called alone here, on the fixture's handle. It changes the vector in
    // place: it fills in the buckets and takes out entries.
    std::vector<MergeListEntry> groups(2);
    groups[0].ids = std::make_shared<std::vector<ABRecordID>>(std::vector<ABRecordID>{idOf(a), idOf(b), idOf(card)});
    // No person has this id, so the group comes out with no contact.
    groups[1].ids = std::make_shared<std::vector<ABRecordID>>(std::vector<ABRecordID>{999999});
    merge->handleLinkedContactInAddressBookForSender(groups, book);
    ASSERT_EQ(groups.size(), 1u) << "a group without any contact is dropped";
    ASSERT_EQ(groups[0].buckets.size(), 2u);
    const DupWrapper& first = *groups[0].buckets[0];
    EXPECT_EQ(first.sourceID, ABRecordGetRecordID(local));
    EXPECT_EQ(first.arrayOfDupsInSource, (std::vector<DupMember>{idOf(a)}));
    // With the setting off, the linked card is held apart from the members to be removed, although
    // it lives in the same source as a. That is what keeps it in the book during a merge.
    EXPECT_EQ(first.linkedPersonID, idOf(card));
    EXPECT_EQ(groups[0].buckets[1]->arrayOfDupsInSource, (std::vector<DupMember>{idOf(b)}));
    // Only the member in the first bucket is shown here, and neither the linked card nor b of the
    // other account.
    EXPECT_EQ(groups[0].shownIDs(), (std::vector<ABRecordID>{idOf(a)}));
}

TEST_F(MergeJobTest, RepeatedValuesRemovedWithOneSave) {
    ABRecordRef p = personIn(local, "Ann", "", false);
    // The first two differ only by a space and count as the same number. The last two have no
    // digits at all, so a comparison of digits alone would see two empty texts and wrongly call
    // them repeats.
    ABRecordSetValue(p, kABPersonPhoneProperty, texts({"555 1234", "5551234", "n/a", "reception"}));
    ABRecordRef q = personIn(local, "Bo", "", false);
    ABRecordSetValue(q, kABPersonPhoneProperty, texts({"1", "1"}));
    saveBook();
    std::vector<Ref<ExtensiveDupWrapper>> found;
    utilities.getDuplicatePropertyForPersonInArray(p, found);
    utilities.getDuplicatePropertyForPersonInArray(q, found);
    ASSERT_EQ(found.size(), 2u);
    ASSERT_EQ(found[0]->propertyAndIndexArray.size(), 1u) << "n/a and reception are not repeats";
    merge->duplicatedContactArray.reset(MergeResultList::Form::Extensive);
    for (const auto& w : found) merge->duplicatedContactArray.appendExtensive(w);
    // Elsewhere q's first number changes: its second is no repeat any more.
    {
        ABAddressBookRef other = ABAddressBookCreate();
        ABRecordRef shown = ABAddressBookGetPersonWithRecordID(other, idOf(q));
        ABMutableMultiValueRef phones = ABMultiValueCreateMutableCopy(ABRecordCopyMultiValue(shown, kABPersonPhoneProperty));
        // The finding for q was made while both values were "1". With the first now "2", removing
        // the second by its remembered place would lose a value that exists nowhere else.
        ABMultiValueReplaceValueAtIndex(phones, std::string("2"), 0);
        ABRecordSetValue(shown, kABPersonPhoneProperty, phones);
        ASSERT_TRUE(ABAddressBookSave(other));
    }
    int saves = 0;
    merge->mergeSave = [&](const ABAddressBookRef& b, NSError* e) {
        ++saves;
        return ABAddressBookSave(b, e);
    };
    ABAddressBookRef jobBook = delegate.copyMyAddressBook();
    merge->doActualExtensiveCleanWork_InAddressBook(jobBook);
    merge->saveJobAddressBook(jobBook);
    runMainLoopUntilIdle(10);
    // Both contacts are handled by one job and stored by its final save, not by one save per
    // contact.
    EXPECT_EQ(saves, 1);
    ABAddressBookRef fresh = ABAddressBookCreate();
    auto phonesOf = [&](const ABRecordRef& r) {
        std::vector<std::string> out;
        ABMultiValueRef m = ABRecordCopyMultiValue(ABAddressBookGetPersonWithRecordID(fresh, idOf(r)), kABPersonPhoneProperty);
        for (long i = 0; i < ABMultiValueGetCount(m); ++i) out.push_back(*ABMultiValueCopyStringValueAtIndex(m, i));
        return out;
    };
    // Of a repeated pair the first value stays as it was written, space included, and the others
    // keep their order.
    EXPECT_EQ(phonesOf(p), (std::vector<std::string>{"555 1234", "n/a", "reception"}));
    EXPECT_EQ(phonesOf(q), (std::vector<std::string>{"2", "1"}));
    EXPECT_TRUE(merge->duplicatedContactArray.empty());
}

TEST_F(MergeJobTest, ConcurrentFormMergesEveryChunk) {
    std::vector<std::vector<ABRecordID>> groups;
    for (int g = 0; g < 450; ++g) {
        personIn(local, "C" + std::to_string(g), std::to_string(2 * g), false);
        personIn(local, "C" + std::to_string(g), std::to_string(2 * g + 1), false);
    }
    saveBook();
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(book);
    // This pairs neighbours, which relies on the book giving people in the order they were added:
    // people 0 and 1 are both "C0", 2 and 3 both "C1".
    for (size_t i = 0; i + 1 < people.size(); i += 2) groups.push_back({idOf(people[i]), idOf(people[i + 1])});
    // One contact listed in two groups of different chunks is merged once.
    groups[300].push_back(idOf(people[0]));
    list(groups);
    ABAddressBookRef jobBook = delegate.copyMyAddressBook();
    merge->doActualCleanMergeWork_Concurrently_InAddressBook(jobBook);
    merge->saveJobAddressBook(jobBook);
    runMainLoopUntilIdle(30);
    // Group 300 still has its own two members once the extra one is skipped, so 450 pairs give 450
    // contacts.
    EXPECT_EQ(storedCount(), 450);
    // The numbers are all different, 0 to 899. Had the contact listed twice been merged twice, its
    // number would be there two times and the count 901.
    EXPECT_EQ(storedPhones().size(), 900u);
    EXPECT_TRUE(merge->duplicatedContactArray.empty());
}

TEST_F(MergeJobTest, AMergeKilledAtRandomPointsLosesNoValue) {
    // Each round: a child process merges 300 groups of two and is killed somewhere in it.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TearDown();
        SetUp();
        std::vector<std::vector<ABRecordID>> groups;
        for (int g = 0; g < 300; ++g) {
            ABRecordRef a = personIn(local, "K" + std::to_string(g), "p" + std::to_string(2 * g), false);
            // Only the first of each pair gets an e-mail and a note, so exactly 300 of each have
            // to be found at the end.
            ABRecordSetValue(a, kABPersonEmailProperty, texts({"k" + std::to_string(g) + "@x.org"}));
            ABRecordSetValue(a, kABPersonNoteProperty, "note a" + std::to_string(g));
            personIn(local, "K" + std::to_string(g), "p" + std::to_string(2 * g + 1), false);
        }
        saveBook();
        std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(book);
        for (size_t i = 0; i + 1 < people.size(); i += 2) groups.push_back({idOf(people[i]), idOf(people[i + 1])});
        list(groups);
        const std::multiset<std::string> before = storedPhones();
        // The child starts with a copy of the parent's memory, including the fixture and the
        // groups, but both processes work on the same stored book. The parent keeps from writing
        // while the child runs.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Save often, so that kills land between saves too.
            merge->mergeSave = [](const ABAddressBookRef& b, NSError* e) { return ABAddressBookSave(b, e); };
            ABAddressBookRef jobBook = ABAddressBookCreate();
            for (size_t g = 0; g < groups.size(); ++g) {
                merge->mergeContactsInSourceWithLinkedPersonInAddressBook(groups[g], local, nullptr, jobBook);
                // Saves come after groups 0, 7, 14 and so on, so a kill can also strike while
                // several merged groups are not stored yet.
                if (g % 7 == 0) ABAddressBookSave(jobBook);
            }
            ABAddressBookSave(jobBook);
            // Leaves at once, without destructors or exit handlers, so the child neither takes
            // down the fixture it shares with the parent nor goes on to run further tests.
            _exit(0);
        }
        // The wait grows from 20 to 320 milliseconds over the six rounds, to strike at different
        // stages of the merge. A child that is already done does no harm: it stays known to the
        // system until waitpid, so the kill cannot reach another process.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 60 * round));
        kill(child, SIGKILL);
        int status = 0;
        // Once this returns the child can write nothing more, and only then is the stored book
        // read.
        waitpid(child, &status, 0);
        const std::multiset<std::string> after = storedPhones();
        EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
        // E-mails and notes too.
        std::set<std::string> emails, notes;
        for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(ABAddressBookCreate())) {
            ABMultiValueRef m = ABRecordCopyMultiValue(p, kABPersonEmailProperty);
            for (long i = 0; i < ABMultiValueGetCount(m); ++i) emails.insert(*ABMultiValueCopyStringValueAtIndex(m, i));
            const std::string note = ABRecordCopyStringValue(p, kABPersonNoteProperty).value_or("");
            // A merged note may hold several texts, so the number must be followed by a line break
            // or end the whole note. Searching for "note a1" alone would also match "note a10".
            for (int g = 0; g < 300; ++g)
                if (note.find("note a" + std::to_string(g) + "\n") != std::string::npos || note == "note a" + std::to_string(g))
                    notes.insert(std::to_string(g));
        }
        // Sets count a value once even if it is in both an old member and the merged contact, so
        // repeats are allowed here and only a loss is noticed.
        EXPECT_EQ(emails.size(), 300u);
        EXPECT_EQ(notes.size(), 300u);
    }
}

} // namespace
