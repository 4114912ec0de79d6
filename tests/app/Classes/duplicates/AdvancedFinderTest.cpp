// The Advanced finder: the three matches and their order, one partner per contact, the
// nameless step and the "No Name" group, the linked-card filter, the kept result, the sort,
// the stop above 800 and the find after a merge.
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "app/Classes/duplicates/DuplicateTestBook.h"
#include "support/GeneratedAddressBook.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIOverlayStack.h"

namespace {

using M = MergeContactTableViewController;

// Each test gets a fresh controller, while the contacts are made through the fixture's shared
// handle, book. The search opens another handle, so a contact or link has to be saved before
// find() can see it.
class AdvancedFinderTest : public DuplicateTestBook {
protected:
    void SetUp() override {
        DuplicateTestBook::SetUp();
        merge = std::make_shared<M>();
        merge->init();
    }
    // One find on a handle of its own, as the job runs it; the list once it reached the main
    // thread, as groups of record ids.
    std::vector<std::vector<ABRecordID>> find(bool optionChanged = true) {
        // With true the search runs again. With false the controller may hand back the list of an
        // earlier find on the same object, so a test that calls find() twice must choose.
        merge->lookForDupOptionChanged = optionChanged;
        // Opened anew for each call, so the job reads what the store holds at this moment and not
        // the edits still pending in book.
        ABAddressBookRef jobBook = ABAddressBookCreate();
        merge->doActualFindWorkAdvanced_InAddressBook(jobBook);
        // The condition never holds, so the loop runs for its full 0.05 seconds. That gives the
        // finished list time to reach the main thread before the entries are read below.
        runMainLoopUntil([] { return false; }, 0.05);
        std::vector<std::vector<ABRecordID>> out;
        for (const MergeListEntry& e : merge->duplicatedContactArray.entries()) out.push_back(*e.ids);
        return out;
    }
    static ABRecordID idOf(const ABRecordRef& r) { return ABRecordGetRecordID(r); }
    Ref<M> merge;
};

TEST_F(AdvancedFinderTest, Matches) {
    // The two dates lie one day apart, enough to count as different birthdays in the two-word
    // cases.
    const NSDate b1 = localDate(1980, 1, 1, 8), b2 = localDate(1980, 1, 2, 8);
    struct Case {
        const char* name;
        ValueList a, b;
        bool paired;
    };
    // Each case is a book of just two contacts. "Ann Lee" and "ann LEE." pair, so letter case and
    // a dot do not count, yet "..." and "." do not pair with each other. "Mary Ann Lee" against
    // "Lee Mary" shares only one word of the first name: it pairs when the birthdays agree, even
    // with a phone on one side alone, and fails on different birthdays or different phones.
    const std::vector<Case> cases = {
        {"same names, other phones",
         {{kABPersonFirstNameProperty, "Ann"}, {kABPersonLastNameProperty, "Lee"}, {kABPersonPhoneProperty, texts({"1"})}},
         {{kABPersonFirstNameProperty, "ann"}, {kABPersonLastNameProperty, "LEE."}, {kABPersonPhoneProperty, texts({"2"})}},
         true},
        {"swapped names",
         {{kABPersonFirstNameProperty, "Ann"}, {kABPersonLastNameProperty, "Lee"}, {kABPersonPhoneProperty, texts({"1"})}},
         {{kABPersonFirstNameProperty, "Lee"}, {kABPersonLastNameProperty, "Ann"}, {kABPersonPhoneProperty, texts({"2"})}},
         true},
        {"one holds the other",
         {{kABPersonFirstNameProperty, "Ann"}, {kABPersonLastNameProperty, "Lee"}, {kABPersonPhoneProperty, texts({"1"})}},
         {{kABPersonFirstNameProperty, "Ann"}, {kABPersonPhoneProperty, texts({"1"})}}, true},
        {"a shared word, other last names",
         {{kABPersonFirstNameProperty, "Ann"}, {kABPersonLastNameProperty, "Lee"}},
         {{kABPersonFirstNameProperty, "Ann"}, {kABPersonLastNameProperty, "Kim"}}, false},
        {"two-word first name, same birthday",
         {{kABPersonFirstNameProperty, "Mary Ann"}, {kABPersonLastNameProperty, "Lee"}, {kABPersonBirthdayProperty, b1},
          {kABPersonPhoneProperty, texts({"1"})}},
         {{kABPersonFirstNameProperty, "Lee"}, {kABPersonLastNameProperty, "Mary"}, {kABPersonBirthdayProperty, b1}},
         true},
        {"two-word first name, other birthdays",
         {{kABPersonFirstNameProperty, "Mary Ann"}, {kABPersonLastNameProperty, "Lee"}, {kABPersonBirthdayProperty, b1}},
         {{kABPersonFirstNameProperty, "Lee"}, {kABPersonLastNameProperty, "Mary"}, {kABPersonBirthdayProperty, b2}},
         false},
        {"two-word first name, other phones",
         {{kABPersonFirstNameProperty, "Mary Ann"}, {kABPersonLastNameProperty, "Lee"}, {kABPersonPhoneProperty, texts({"1"})}},
         {{kABPersonFirstNameProperty, "Lee"}, {kABPersonLastNameProperty, "Mary"}, {kABPersonPhoneProperty, texts({"2"})}},
         false},
        {"first name equal to the last",
         {{kABPersonFirstNameProperty, "Lee"}, {kABPersonLastNameProperty, "Lee"}, {kABPersonPhoneProperty, texts({"1"})}},
         {{kABPersonFirstNameProperty, "Lee"}, {kABPersonLastNameProperty, "Lee"}, {kABPersonPhoneProperty, texts({"2"})}},
         true},
        {"names of dots only",
         {{kABPersonFirstNameProperty, "..."}, {kABPersonPhoneProperty, texts({"1"})}},
         {{kABPersonFirstNameProperty, "."}, {kABPersonPhoneProperty, texts({"2"})}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the book so that a contact of the case before cannot become a partner in this
        // one. The save carries the removal to the store, where the job's handle reads it.
        for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(book)) ABAddressBookRemoveRecord(book, p);
        saveBook();
        // The contact a is made before b, and the expected group below lists them in that order.
        const ABRecordID a = idOf(personWith(c.a));
        const ABRecordID b = idOf(personWith(c.b));
        const auto groups = find();
        if (c.paired) {
            // Has to be an ASSERT, since groups[0] is read next. When it fails the test ends and
            // the remaining cases do not run.
            ASSERT_EQ(groups.size(), 1u);
            EXPECT_EQ(groups[0], (std::vector<ABRecordID>{a, b}));
            // The total counts contacts and not groups, so one pair gives 2.
            EXPECT_EQ(merge->totalDuplicates, 2);
        } else {
            EXPECT_TRUE(groups.empty());
        }
    }
}

// Ann with phone "2" is not held by Ann Lee with phone "1". Another handle then changes that "2"
// to "1", and now the second contact is contained in the first. The pair can be found only if the
// phones are read through the job's handle, because the shared one still says "2".
TEST_F(AdvancedFinderTest, ContainmentReadsTheJobsHandle) {
    const ABRecordID a = idOf(personWith({{kABPersonFirstNameProperty, "Ann"}, {kABPersonLastNameProperty, "Lee"},
                                          {kABPersonPhoneProperty, texts({"1"})}}));
    const ABRecordID b = idOf(personWith({{kABPersonFirstNameProperty, "Ann"}, {kABPersonPhoneProperty, texts({"2"})}}));
    // Saved elsewhere just now; the shared handle has not heard of it yet.
    ABAddressBookRef other = ABAddressBookCreate();
    // The record must come from the handle that is saved. Changing the one in book would update
    // the shared handle too, and the case would prove nothing.
    ABRecordRef changed = ABAddressBookGetPersonWithRecordID(other, b);
    ASSERT_TRUE(ABRecordSetValue(changed, kABPersonPhoneProperty, texts({"1"})));
    ASSERT_TRUE(ABAddressBookSave(other));
    ASSERT_EQ(ABMultiValueCopyValueAtIndex(ABRecordCopyValue(ABAddressBookGetPersonWithRecordID(book, b),
                                                             kABPersonPhoneProperty).multiValue(), 0).stringValue(),
              "2") << "the shared handle is stale, as the case needs";
    const auto groups = find();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (std::vector<ABRecordID>{a, b}));
}

// Five contacts give two groups. The first Zoe takes the second, which leaves the third without a
// free partner, and Abe's pair comes first in the list although it was made last.
TEST_F(AdvancedFinderTest, ThreeSameNamesGiveOnePairAndTheListIsSortedByName) {
    const ABRecordID z1 = idOf(named("Zoe", "Ray"));
    const ABRecordID z2 = idOf(named("Zoe", "Ray"));
    named("Zoe", "Ray");
    const ABRecordID a1 = idOf(named("Abe", "Fox"));
    const ABRecordID a2 = idOf(named("abe", "fox"));
    const auto groups = find();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::vector<ABRecordID>{a1, a2})) << "sorted by the first member's name";
    EXPECT_EQ(groups[1], (std::vector<ABRecordID>{z1, z2})) << "the first with the lowest-id partner; the third waits";
}

TEST_F(AdvancedFinderTest, NamelessContactsArePairedByContainmentAndFiledOnceIntoNoName) {
    // The default source holds groups; two groups already answer to "no name" in some case.
    const ABRecordID named1 = idOf(personWith({{kABPersonFirstNameProperty, "Ann"}, {kABPersonNoteProperty, "n"},
                                               {kABPersonPhoneProperty, texts({"555 1"})}}));
    // Has a phone and nothing else. The named contact above holds the same number, so this one is
    // paired by containment and is not filed as nameless.
    const ABRecordID held = idOf(personWith({{kABPersonPhoneProperty, texts({"555 1"})}}));
    const ABRecordID noteOnly = idOf(personWith({{kABPersonNoteProperty, "only a note"}}));
    group("NO NAME");
    ABRecordRef last = group("no name");
    const auto groups = find();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (std::vector<ABRecordID>{named1, held}));

    // Reads through a new handle, so it sees what the find saved. The name is compared exactly,
    // which tells "no name" from "NO NAME", and a contact filed twice would show up twice in the
    // ids.
    auto membersOf = [&](const std::string& name) {
        std::vector<ABRecordID> ids;
        ABAddressBookRef fresh = ABAddressBookCreate();
        for (const ABRecordRef& g : ABAddressBookCopyArrayOfAllGroups(fresh))
            if (ABRecordCopyStringValue(g, kABGroupNameProperty) == name)
                for (const ABRecordRef& m : ABGroupCopyArrayOfAllMembers(g)) ids.push_back(idOf(m));
        return ids;
    };
    EXPECT_EQ(membersOf("no name"), (std::vector<ABRecordID>{noteOnly})) << "the last matching group, phones kept out";
    EXPECT_TRUE(membersOf("NO NAME").empty());
    // The set of contacts waiting to be filed is emptied once they are in the group.
    EXPECT_TRUE(merge->noNamePeopleSet.empty());
    // Called with the default true, so this is a real second search and not the kept list. The
    // contact is still nameless and must not be added again.
    find();
    EXPECT_EQ(membersOf("no name"), (std::vector<ABRecordID>{noteOnly})) << "not filed twice";
    // Still the two groups made above: the find used an existing one and did not add its own "No
    // Name".
    EXPECT_EQ(ABAddressBookCopyArrayOfAllGroups(ABAddressBookCreate()).size(), 2u);
    (void)last;
}

TEST_F(AdvancedFinderTest, NoNameGroupIsMadeWhenMissing) {
    personWith({{kABPersonNoteProperty, "only a note"}});
    find();
    ABAddressBookRef fresh = ABAddressBookCreate();
    const auto groups = ABAddressBookCopyArrayOfAllGroups(fresh);
    // The group is looked up in a handle opened after the find, which shows that it was saved. The
    // ASSERT protects the groups[0] reads below.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(ABRecordCopyStringValue(groups[0], kABGroupNameProperty), "No Name");
    EXPECT_EQ(ABGroupCopyArrayOfAllMembers(groups[0]).size(), 1u);
    EXPECT_EQ(delegate.allGroupList.size(), 1u) << "the group list follows";
}

TEST_F(AdvancedFinderTest, NothingIsFiledWhenTheDefaultSourceCannotHoldGroups) {
    const ABRecordRef noteOnly = personWith({{kABPersonNoteProperty, "only a note"}});
    // Every source of the store becomes an Exchange account, as another program would leave it.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(ABAddressBookStorePath().c_str(), &db), SQLITE_OK);
        // Changes all rows of the sources table directly in the store, so no source is left that
        // could take a group.
        EXPECT_EQ(sqlite3_exec(db, "UPDATE sources SET type = 1", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // The old handle was opened before the store was changed underneath it. Both the fixture and
    // the delegate need the new one, or they would go on with the sources as they were.
    book = ABAddressBookCreate();
    delegate.addressBook = book;
    // Checks the ground of the test: without this the empty group list below could have some other
    // cause.
    ASSERT_FALSE(MyUtilities().canCreateGroup());
    find();
    EXPECT_TRUE(ABAddressBookCopyArrayOfAllGroups(ABAddressBookCreate()).empty()) << "no group is made";
    EXPECT_TRUE(delegate.allGroupList.empty());
    EXPECT_TRUE(merge->noNamePeopleSet.count(idOf(noteOnly))) << "kept for a later filing";
    EXPECT_TRUE(UIOverlayStack::all().empty()) << "nothing is shown";
}

// Both contacts are called Kim, so they would pair by name alone. With deleteLinkedCard on, the
// linked pair is listed; with it off, the same pair is left out. Both finds search afresh, since
// find() reports a changed choice by default.
TEST_F(AdvancedFinderTest, LinkedCardsByTheSetting) {
    const ABRecordRef a = personWith({{kABPersonFirstNameProperty, "Kim"}});
    const ABRecordRef b = personWith({{kABPersonFirstNameProperty, "Kim"}});
    ASSERT_TRUE(ABPersonLinkPerson(a, b));
    saveBook();
    delegate.deleteLinkedCard = true;
    EXPECT_EQ(find().size(), 1u);
    delegate.deleteLinkedCard = false;
    EXPECT_TRUE(find().empty());
}

// The three ways to a list: kept at 1 although a second pair now exists, searched again on request
// for 2, and searched again unasked because a listed contact is gone. In the last step one Ann Lee
// remains without a partner, so only the Bo Day pair is left.
TEST_F(AdvancedFinderTest, FindTwiceKeepsTheListUntilTheChoiceOrTheBookChanges) {
    const ABRecordRef a = named("Ann", "Lee");
    named("Ann", "Lee");
    ASSERT_EQ(find().size(), 1u);
    named("Bo", "Day");
    named("Bo", "Day");
    EXPECT_EQ(find(false).size(), 1u) << "kept, not searched again";
    EXPECT_EQ(find(true).size(), 2u) << "the choice was touched: searched";
    ABAddressBookRemoveRecord(book, a);
    saveBook();
    EXPECT_EQ(find(false).size(), 1u) << "a listed contact is gone: searched";
}

TEST_F(AdvancedFinderTest, StopsAbove800AndGoesOnAfterAMerge) {
    // Names of three letters: none is the beginning of another, so each search finds one pair.
    for (int i = 0; i < 420; ++i) {
        // Counts in base 26: 0 gives "aaa", 27 gives "abb" and 419, the last, gives "aqd". All 420
        // names differ, and each is given to two contacts.
        const std::string first{char('a' + i / 26 / 26), char('a' + i / 26 % 26), char('a' + i % 26)};
        person({{kABPersonFirstNameProperty, first}}, false);
        person({{kABPersonFirstNameProperty, first}}, false);
    }
    saveBook();
    auto groups = find();
    // After 400 pairs the total is 800, which is not yet more than 800, so one more pair is taken:
    // 401 groups and 802 contacts.
    EXPECT_EQ(groups.size(), 401u) << "the walk ends once more than 800 are listed";
    EXPECT_EQ(merge->totalDuplicates, 802);
    // A merge ran: the next find skips what the one before compared last.
    merge->hasTakenMergedAction = true;
    // Stands in for the merge by removing the second contact of each listed pair. The first ones
    // stay without a partner, and 420 - 401 = 19 pairs are untouched.
    for (const auto& g : groups) ABAddressBookRemoveRecord(book, ABAddressBookGetPersonWithRecordID(book, g[1]));
    saveBook();
    groups = find();
    EXPECT_EQ(groups.size(), 19u) << "the pairs not yet compared";
    // The find clears the flag itself, so it counts for one search only.
    EXPECT_FALSE(merge->hasTakenMergedAction);
}

// The indexed look-up of partners against the plain walk over every name-search candidate, on
// generated books of 2,000 contacts with many alike and nameless ones, and with the kinds of
// name the three matches treat apart: swapped names, a first or last name only, two-word first
// names, a company only, nameless contacts holding another's phone.
class AdvancedFinderIndexTest : public AdvancedFinderTest {
protected:
    // The same seed must give the same book, so a failure can be repeated from the seed in the
    // trace. The random draws depend on their order: adding or moving one changes the contacts
    // made after it.
    void fillBook(uint32_t seed) {
        GeneratedAddressBookOptions options;
        options.people = 2000;
        options.seed = seed;
        options.alikeFraction = 0.15;
        options.namelessFraction = 0.06;
        ASSERT_TRUE(GeneratedAddressBook::fill(book, options));
        std::mt19937 rng(seed);
        // Taken before the loop adds anything, so the models are generated contacts and never the
        // variants made below.
        std::vector<ABRecordRef> all = ABAddressBookCopyArrayOfAllPeople(book);
        for (int i = 0; i < 300; ++i) {
            const ABRecordRef& model = all[rng() % all.size()];
            // A missing name becomes an empty string, so the variants built from such a model have
            // an empty name field too.
            const std::string first = ABRecordCopyStringValue(model, kABPersonFirstNameProperty).value_or("");
            const std::string last = ABRecordCopyStringValue(model, kABPersonLastNameProperty).value_or("");
            ABRecordRef p = ABPersonCreate();
            switch (rng() % 5) {
            case 0: // swapped
                ABRecordSetValue(p, kABPersonFirstNameProperty, last);
                ABRecordSetValue(p, kABPersonLastNameProperty, first);
                break;
            case 1: ABRecordSetValue(p, kABPersonFirstNameProperty, first); break;
            case 2: ABRecordSetValue(p, kABPersonLastNameProperty, last); break;
            // "Mary Ann" "Lee" becomes "Lee" "Mary". When the first name has no space, find gives
            // npos and substr keeps the whole word, which makes this the same as the swapped kind.
            case 3: // the last name and one word of the first, other way round
                ABRecordSetValue(p, kABPersonFirstNameProperty, last);
                ABRecordSetValue(p, kABPersonLastNameProperty, first.substr(0, first.find(' ')));
                break;
            // Sets no first or last name. The company is the model's own, or the model's first
            // name when it has none.
            default:
                ABRecordSetValue(p, kABPersonOrganizationProperty,
                                 ABRecordCopyStringValue(model, kABPersonOrganizationProperty).value_or(first));
            }
            // About half the variants get the model's phones and about a third its birthday. These
            // decide whether a variant is contained in its model and whether a two-word first name
            // matches, so the book holds both pairs and near misses.
            if (rng() % 2) ABRecordSetValue(p, kABPersonPhoneProperty, ABRecordCopyValue(model, kABPersonPhoneProperty));
            if (rng() % 3 == 0) ABRecordSetValue(p, kABPersonBirthdayProperty, ABRecordCopyValue(model, kABPersonBirthdayProperty));
            ABAddressBookAddRecord(book, p);
        }
        saveBook();
    }
    // The compared set is kept next to the groups because the first find after a merge skips by
    // it. A look-up with the right groups but another set would go wrong one find later.
    struct Run {
        std::vector<std::vector<ABRecordID>> groups;
        std::unordered_set<ABRecordID> compared;
    };
    // Starts from a new controller, so neither a kept list nor a compared set passes from one run
    // to the next, and the two ways of searching begin alike.
    Run findWith(bool plain, bool afterMerge) {
        merge = std::make_shared<M>();
        merge->init();
        merge->advancedPlainWalk = plain;
        merge->hasTakenMergedAction = afterMerge;
        Run run;
        run.groups = find();
        run.compared = merge->comparedPeopleSet;
        return run;
    }
};

TEST_F(AdvancedFinderIndexTest, SameGroupsInTheSameOrderAsThePlainWalk) {
    for (uint32_t seed : {3u, 11u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The test framework has already called SetUp once, so the fixture is taken down and set
        // up by hand to give each seed a new book. The calls stay balanced, as the framework does
        // the last TearDown.
        TearDown();
        SetUp();
        fillBook(seed);
        for (bool afterMerge : {false, true}) {
            SCOPED_TRACE(afterMerge ? "first find after a merge" : "plain find");
            const Run plain = findWith(true, afterMerge);
            const Run indexed = findWith(false, afterMerge);
            // Keeps the comparison from passing on two empty or nearly empty lists.
            EXPECT_GT(plain.groups.size(), 50u) << "the book gives many groups";
            // Compares the order of the groups and of the ids inside them as well. The compared
            // sets below are unordered, so there only the members count.
            EXPECT_EQ(indexed.groups, plain.groups);
            EXPECT_EQ(indexed.compared, plain.compared);
        }
    }
}

} // namespace
