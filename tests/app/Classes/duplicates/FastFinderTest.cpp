// The Fast finder: the pair test and its checks, the walk over runs and windows, the group
// order, the linked-card filter, the cap and the resume point.
#include <gtest/gtest.h>
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "app/Classes/duplicates/DuplicateTestBook.h"

namespace {

using M = MergeContactTableViewController;

// Fixture for the Fast search. Most tests hand fastWalk() a display list built by hand, so that
// they decide the order, the sections and the resume point, and read the groups from the returned
// value.
class FastFinderTest : public DuplicateTestBook {
protected:
    void SetUp() override {
        DuplicateTestBook::SetUp();
        merge = std::make_shared<M>();
        merge->init();
    }
    // A resume id of 0 starts at the first entry. The linked card ids are read from the book at
    // each call, so links must be made before it. With keepLinked true, a group made up of linked
    // cards only is left out.
    M::FastFindResult walk(const DisplayList& list, ABRecordID resume = 0, bool keepLinked = false) {
        return merge->fastWalk(list, book, resume, M::linkedCardIDs(ABAddressBookCopyArrayOfAllPeople(book)),
                               keepLinked);
    }
    Ref<M> merge;
};

TEST_F(FastFinderTest, PairTest) {
    const NSDate b1 = localDate(1980, 1, 1, 8), b2 = localDate(1980, 1, 2, 8);
    struct Case {
        const char* name;
        ValueList a, b;
        bool alike;
    };
    const ValueList annLee{{kABPersonFirstNameProperty, "Ann"}, {kABPersonLastNameProperty, "Lee"}};
    // Takes the list by value, so annLee itself stays as it is for the other cases.
    auto plus = [](ValueList v, ValueList extra) {
        v.insert(v.end(), extra.begin(), extra.end());
        return v;
    };
    // Names match whatever their case and trailing blanks. A birthday or a nickname tells two
    // contacts apart only when both have one and they differ. A lone first name may match a lone
    // last name. Contacts without a name are compared by company and department, by first e-mail
    // or by phone text as typed, so "555 1" and "5551" are not alike there; with nothing to
    // compare they are never a pair.
    const std::vector<Case> cases = {
        {"case and trailing blanks", annLee, {{kABPersonFirstNameProperty, "ANN "}, {kABPersonLastNameProperty, "lee"}}, true},
        {"birthdays on other days", plus(annLee, {{kABPersonBirthdayProperty, b1}}),
         plus(annLee, {{kABPersonBirthdayProperty, b2}}), false},
        {"one nickname", plus(annLee, {{kABPersonNicknameProperty, "Annie"}}), annLee, true},
        {"two nicknames", plus(annLee, {{kABPersonNicknameProperty, "Annie"}}),
         plus(annLee, {{kABPersonNicknameProperty, "Nan"}}), false},
        {"first only against last only", {{kABPersonFirstNameProperty, "Lee"}}, {{kABPersonLastNameProperty, "lee"}}, true},
        {"both names against first only", annLee, {{kABPersonFirstNameProperty, "Ann"}}, false},
        {"nameless, same company", {{kABPersonOrganizationProperty, "Acme"}}, {{kABPersonOrganizationProperty, "acme"}}, true},
        {"nameless, same company, other departments",
         {{kABPersonOrganizationProperty, "Acme"}, {kABPersonDepartmentProperty, "Sales"}},
         {{kABPersonOrganizationProperty, "Acme"}, {kABPersonDepartmentProperty, "IT"}}, false},
        {"nameless, same first e-mail", {{kABPersonEmailProperty, texts({"a@x.org", "b@x.org"})}},
         {{kABPersonEmailProperty, texts({"A@x.org", "c@x.org"})}}, true},
        {"nameless, same phone", {{kABPersonPhoneProperty, texts({"555 1"})}}, {{kABPersonPhoneProperty, texts({"555 1"})}}, true},
        {"nameless, phones as raw text", {{kABPersonPhoneProperty, texts({"555 1"})}}, {{kABPersonPhoneProperty, texts({"5551"})}}, false},
        {"nameless and empty", {{kABPersonNoteProperty, "x"}}, {{kABPersonNoteProperty, "y"}}, false},
        {"nameless, one nickname", {{kABPersonNicknameProperty, "Bo"}, {kABPersonPhoneProperty, texts({"1"})}},
         {{kABPersonPhoneProperty, texts({"1"})}}, false},
    };
    // The contacts of earlier cases stay in the book. They don't disturb later ones, because the
    // test compares just the two ids it is given.
    for (const Case& c : cases) {
        const ABRecordID a = ABRecordGetRecordID(personWith(c.a));
        const ABRecordID b = ABRecordGetRecordID(personWith(c.b));
        EXPECT_EQ(merge->isPersonDuplicatedSecondPersonInAddressBook(a, b, book), c.alike) << c.name;
    }
    EXPECT_FALSE(merge->isPersonDuplicatedSecondPersonInAddressBook(1, 999999, book)) << "a missing contact";
}

TEST_F(FastFinderTest, WindowsRunsAndSections) {
    // Twins at distance 9 are grouped, at distance 10 not; across sections never.
    std::vector<ABRecordID> ids = people(30, {{0, 9}, {10, 20}});
    // Both pairs lie within section A, which holds entries 0 to 24, so only their distance
    // decides: 9 - 0 = 9 is near enough, 20 - 10 = 10 is not.
    DisplayList list{section("A", std::vector<ABRecordID>(ids.begin(), ids.begin() + 25)),
                     section("B", std::vector<ABRecordID>(ids.begin() + 25, ids.end()))};
    M::FastFindResult found = walk(list);
    // A group lists the later matches first and ends with the entry the comparison started from.
    EXPECT_EQ(found.groups, (std::vector<std::vector<ABRecordID>>{{ids[9], ids[0]}}));
    // The total counts listed contacts, not groups: one pair gives 2.
    EXPECT_EQ(found.totalDuplicates, 2);
    // A resume point of 0 means that the walk reached the end of the list.
    EXPECT_EQ(found.resumePoint, 0);

    std::vector<ABRecordID> more = people(3, {{0, 1}});
    // The alike contacts 0 and 1 are close in the list but stand in different sections, so they
    // are not compared.
    DisplayList split{section("A", {more[0], more[2]}), section("B", {more[1]})};
    EXPECT_TRUE(walk(split).groups.empty());
}

TEST_F(FastFinderTest, RunsOf500CutALongSection) {
    std::vector<ABRecordID> ids = people(1200, {{499, 500}, {1000, 1001}});
    // The runs are 0 to 499, 500 to 999 and 1000 to 1199. Entries 499 and 500 are neighbours but
    // are parted by a cut, while 1000 and 1001 share the third run.
    M::FastFindResult found = walk(DisplayList{section("P", ids)});
    EXPECT_EQ(found.groups, (std::vector<std::vector<ABRecordID>>{{ids[1001], ids[1000]}}))
        << "entries 499 and 500 lie in different runs";
}

TEST_F(FastFinderTest, OneContactInTwoGroups) {
    // A matches C, B matches C, A does not match B.
    const ABRecordRef a = personWith({{kABPersonFirstNameProperty, "Lee"}});
    // B has Lee as its last name, so its match with C rests on the rule that a lone first name
    // equals a lone last name.
    const ABRecordRef b = personWith({{kABPersonLastNameProperty, "Lee"}, {kABPersonBirthdayProperty, localDate(1990, 1, 1, 9)}});
    const ABRecordRef c = personWith({{kABPersonFirstNameProperty, "Lee"}});
    (void)b;
    // Make A and B differ: A has a birthday of another day.
    ABRecordSetValue(a, kABPersonBirthdayProperty, localDate(1991, 1, 1, 9));
    // C gets no birthday, so it conflicts with neither of the two, whose birthdays lie a year
    // apart.
    ABRecordSetValue(c, kABPersonFirstNameProperty, std::string("lee"));
    saveBook();
    const ABRecordID A = ABRecordGetRecordID(a), B = ABRecordGetRecordID(b), C = ABRecordGetRecordID(c);
    // The two groups below depend on this: if A matched B, A would take both followers into one
    // group.
    ASSERT_FALSE(merge->isPersonDuplicatedSecondPersonInAddressBook(A, B, book));
    // C first in display order would group everything at once; the order A, B, C gives two groups.
    M::FastFindResult found = walk(DisplayList{section("L", {A, B, C})});
    // A takes C and B takes C again, so a contact already placed in a group is still compared with
    // later entries.
    EXPECT_EQ(found.groups, (std::vector<std::vector<ABRecordID>>{{C, A}, {C, B}}));
    // C is counted once for each group it is in: 2 + 2 = 4.
    EXPECT_EQ(found.totalDuplicates, 4);
}

TEST_F(FastFinderTest, CapAndResume) {
    // 600 alike pairs in one section: the walk stops once more than 1000 contacts are listed.
    std::vector<std::pair<int, int>> twins;
    // Pairs are (0, 1), (2, 3) and so on up to (1198, 1199).
    for (int i = 0; i < 1200; i += 2) twins.emplace_back(i, i + 1);
    std::vector<ABRecordID> ids = people(1200, twins);
    DisplayList list{section("P", ids)};
    M::FastFindResult first = walk(list);
    // 500 pairs make exactly 1000, which is not yet over the cap. The 501st pair, entries 1000 and
    // 1001, brings the count to 1002 and ends the walk.
    EXPECT_EQ(first.groups.size(), 501u);
    EXPECT_EQ(first.totalDuplicates, 1002);
    EXPECT_EQ(first.resumePoint, ids[1002]) << "the stopping entry's first follower that did not match";

    M::FastFindResult resumed = walk(list, first.resumePoint);
    // Entries 1002 to 1199 remain, 198 contacts or 99 pairs. None is lost and none is listed
    // twice.
    ASSERT_EQ(resumed.groups.size(), 99u);
    EXPECT_EQ(resumed.groups.front(), (std::vector<ABRecordID>{ids[1003], ids[1002]}));
    EXPECT_EQ(resumed.resumePoint, 0);
    EXPECT_EQ(walk(list, 999999).groups.size(), 501u) << "a resume point the book does not hold starts over";
    const ABRecordID elsewhere = ABRecordGetRecordID(personWith({{kABPersonFirstNameProperty, "Zed"}}));
    // Zed is in the book but in no section, so the walk can't find a place to go on from and
    // begins at the first entry.
    EXPECT_EQ(walk(list, elsewhere).groups.size(), 501u) << "a contact of the book the list does not hold too";
}

TEST_F(FastFinderTest, ResumePointWhenEveryFollowerMatched) {
    // 496 pairs, then a block of ten alike contacts whose first entry brings the count over
    // the cap with no follower that failed to match.
    struct Case {
        const char* name;
        int afterBlock;   // distinct entries after the block in its section
        size_t expected;  // index into the section's ids, or past its end: the next section
    };
    // In the first case section B has 15 entries and the walk resumes at b[10], just behind the
    // block b[0] to b[9]. In the second it has 11, so b[10] is the last entry with no follower to
    // compare, and the resume point moves on to section C.
    const std::vector<Case> cases = {{"ten further on in the run", 5, 10}, {"the next section", 1, 11}};
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> twins;
        for (int i = 0; i < 992; i += 2) twins.emplace_back(i, i + 1);
        // Each of the nine is made alike to entry 992, which gives a block of ten. The count goes
        // from 992 to 1002 with this one group.
        for (int i = 993; i < 1002; ++i) twins.emplace_back(992, i);
        // The last 1 is the single contact of section C.
        std::vector<ABRecordID> ids = people(1002 + c.afterBlock + 1, twins);
        std::vector<ABRecordID> a(ids.begin(), ids.begin() + 992);
        std::vector<ABRecordID> b(ids.begin() + 992, ids.end() - 1);
        DisplayList list{section("A", a), section("B", b), section("C", {ids.back()})};
        M::FastFindResult found = walk(list);
        EXPECT_EQ(found.totalDuplicates, 1002) << c.name;
        // An index past the end of b stands for the contact in section C.
        const ABRecordID expected = c.expected < b.size() ? b[c.expected] : ids.back();
        EXPECT_EQ(found.resumePoint, expected) << c.name;
    }
}

TEST_F(FastFinderTest, LinkedCardsWithTheSettingOnAndOff) {
    const ABRecordRef a = personWith({{kABPersonFirstNameProperty, "Kim"}});
    const ABRecordRef b = personWith({{kABPersonFirstNameProperty, "Kim"}});
    // The link has to exist before walk() is called, as that is where the linked card ids are
    // collected.
    ASSERT_TRUE(ABPersonLinkPerson(a, b));
    saveBook();
    DisplayList list{section("K", {ABRecordGetRecordID(a), ABRecordGetRecordID(b)})};
    EXPECT_EQ(walk(list, 0, false).groups.size(), 1u) << "Delete linked cards on";
    EXPECT_TRUE(walk(list, 0, true).groups.empty()) << "Delete linked cards off: only linked cards";
}

TEST_F(FastFinderTest, OlderFindersCompareWholeBooksAndSections) {
    // Entries 0 and 13 are further apart than the window of the Fast walk reaches, so finding them
    // shows that these forms compare without a window.
    std::vector<ABRecordID> ids = people(14, {{0, 13}, {2, 3}});
    merge->doActualFindWork();
    ASSERT_EQ(merge->duplicatedContactArray.size(), 2u);
    EXPECT_EQ(*merge->duplicatedContactArray[0].ids, (std::vector<ABRecordID>{ids[13], ids[0]}));
    EXPECT_EQ(merge->totalDuplicates, 4);

    // The section-wide forms walk the All Contacts list: 0 and 13 are 13 apart in one section.
    delegate.myAllContactsController = std::make_shared<allContactsViewController>();
    // doActualFindWork1() reads its contacts from the All Contacts controller, so the test gives
    // the app one with a list of its own.
    delegate.myAllContactsController->displayList = std::make_shared<DisplayList>(DisplayList{section("P", ids)});
    merge->doActualFindWork1();
    std::vector<ABRecordID> flat;
    for (const auto& e : merge->flatDuplicateList) {
        flat.push_back(e->personRecordID);
        EXPECT_FALSE(e->checked);
    }
    // The flat list has the members of a group in display order, the earlier one first, unlike the
    // groups above. No entry starts out checked.
    EXPECT_EQ(flat, (std::vector<ABRecordID>{ids[0], ids[13], ids[2], ids[3]}));

    // The third form counts only pairs of cards linked with each other.
    ASSERT_TRUE(ABPersonLinkPerson(ABAddressBookGetPersonWithRecordID(book, ids[2]),
                                   ABAddressBookGetPersonWithRecordID(book, ids[3])));
    saveBook();
    // The pair 0 and 13 is not linked and so is not counted; 2 and 3 are linked, but a group of
    // nothing else is left out. The list of two groups from the first search is gone as well.
    merge->doActualFindWork3_InAddressBook(book);
    EXPECT_TRUE(merge->duplicatedContactArray.empty()) << "a group of linked cards only is not listed";
}

} // namespace
