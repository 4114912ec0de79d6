// Groups: members in order, the refusals across sources and books, and removals.
#include <algorithm>
#include <map>
#include "AddressBookTestFixture.h"

// Checks which members a group lists, and in what order, both in the handle that makes the changes
// and in a handle opened after a save. A typical test opens a handle, adds a group and people,
// joins them, saves, then looks the group up again by record id through a second handle, because a
// record object belongs to the handle it came from. The fixture's helpers add a named group and
// reduce a member list to first names, so that lists compare as plain strings. Some tests run
// tables of changes against lists written out by hand; others compute the expected answer from a
// stable sort or from a scan of the member list.
class GroupTest : public AddressBookTest {
protected:
    // Names the group before adding it and leaves the saving to the caller. Without a source the
    // group ends up in the book's default source, which the first test checks. The add is tested
    // with EXPECT_TRUE because the ASSERT macros return without a value and so cannot be used in a
    // function that returns one.
    ABRecordRef addGroup(const ABAddressBookRef& book, const std::string& name,
                         const ABRecordRef& source = nullptr) {
        ABRecordRef g = source ? ABGroupCreateInSource(source) : ABGroupCreate();
        ABRecordSetValue(g, kABGroupNameProperty, name);
        EXPECT_TRUE(ABAddressBookAddRecord(book, g));
        return g;
    }
    // Keeps order and repeats, so comparing the result also catches a member that moved or is
    // listed twice. Last names are dropped, so a test that uses this needs distinct first names
    // within a group.
    static std::vector<std::string> memberNames(const std::vector<ABRecordRef>& members) {
        std::vector<std::string> out;
        for (const auto& m : members) out.push_back(firstName(m));
        return out;
    }
};

TEST_F(GroupTest, MembersKeepTheOrderTheyWereAddedInAcrossASave) {
    ABAddressBookRef book = open();
    ABRecordRef g = addGroup(book, "Team");
    for (const char* n : {"Cleo", "Adam", "Bert"}) ASSERT_TRUE(ABGroupAddMember(g, addPerson(book, n, "X")));
    // Index 1 is Adam. The repeated add reports success and leaves him in second place instead of
    // moving him to the end.
    ASSERT_TRUE(ABGroupAddMember(g, ABGroupCopyArrayOfAllMembers(g)[1])); // twice: kept once
    ASSERT_TRUE(ABAddressBookSave(book));

    ABAddressBookRef other = open();
    // The id carries the group from one handle to the other; `g` itself stays a record of `book`.
    ABRecordRef g2 = ABAddressBookGetGroupWithRecordID(other, ABRecordGetRecordID(g));
    ASSERT_TRUE(g2);
    EXPECT_EQ(ABRecordCopyCompositeName(g2), "Team");
    EXPECT_EQ(memberNames(ABGroupCopyArrayOfAllMembers(g2)),
              (std::vector<std::string>{"Cleo", "Adam", "Bert"}));
    EXPECT_EQ(memberNames(ABGroupCopyArrayOfAllMembersWithSortOrdering(g2, kABPersonSortByFirstName)),
              (std::vector<std::string>{"Adam", "Bert", "Cleo"}));
    EXPECT_EQ(ABRecordGetRecordID(ABGroupCopySource(g2)),
              ABRecordGetRecordID(ABAddressBookCopyDefaultSource(other)));
}

// The members in name order are the order a stable sort by ABPersonComparePeopleByName gives,
// in both orderings: companies by organization, people without a name last, letter case
// ignored and accents not, the middle name as the last tie-break, and people whose names
// compare equal kept in the order they joined the group.
TEST_F(GroupTest, SortedMembersFollowTheNameComparisonAndKeepTiesInJoiningOrder) {
    struct Member {
        const char *first, *last, *middle, *org;
        bool company;
    };
    // Near-equal rows stand apart so that a wrong tie-break shows. Counting from 0, rows 1, 2 and
    // 12 differ only in letter case, 3 and 4 have their middle names in reverse order, 0 and 8
    // differ by an accent, 5 and 13 by the case of the organization, and 7 and 11 have no name.
    // The end of the test picks rows 1, 2 and 12 by position, so a row inserted before them shifts
    // those indexes.
    const std::vector<Member> members = {
        {"Émile", "Zorn", "", "", false},   {"anna", "Berg", "", "", false},
        {"Anna", "berg", "", "", false},     {"ANNA", "Berg", "B", "", false},
        {"Anna", "Berg", "A", "", false},    {"", "", "", "Mango", false},
        {"Bert", "Arndt", "", "Mango", true}, {"", "", "", "", false},
        {"Emile", "Zorn", "", "", false},    {"", "Åberg", "", "", false},
        {"Ole", "", "", "", false},          {"", "", "", "", false},
        {"anna", "Berg", "", "", false},     {"", "", "", "mango", false},
    };
    ABAddressBookRef book = open();
    ABRecordRef g = addGroup(book, "Mixed");
    for (const Member& m : members) {
        ABRecordRef p = ABPersonCreate();
        // An empty column leaves the property unset instead of storing an empty text, which is how
        // rows 7 and 11 become people without a name.
        if (*m.first) ABRecordSetValue(p, kABPersonFirstNameProperty, std::string(m.first));
        if (*m.last) ABRecordSetValue(p, kABPersonLastNameProperty, std::string(m.last));
        if (*m.middle) ABRecordSetValue(p, kABPersonMiddleNameProperty, std::string(m.middle));
        if (*m.org) ABRecordSetValue(p, kABPersonOrganizationProperty, std::string(m.org));
        if (m.company) ABRecordSetValue(p, kABPersonKindProperty, (long long)kABPersonKindOrganization);
        ASSERT_TRUE(ABAddressBookAddRecord(book, p));
        ASSERT_TRUE(ABGroupAddMember(g, p));
    }
    // Compares record identity, since several rows have the same name and would look alike as
    // text. This works only for lists taken from one handle.
    auto ids = [](const std::vector<ABRecordRef>& people) {
        std::vector<const ABRecord*> out;
        for (const auto& p : people) out.push_back(p.get());
        return out;
    };
    for (ABPersonSortOrdering ordering : {kABPersonSortByFirstName, kABPersonSortByLastName}) {
        SCOPED_TRACE(ordering == kABPersonSortByFirstName ? "by first name" : "by last name");
        std::vector<ABRecordRef> expected = ABGroupCopyArrayOfAllMembers(g);
        // Only a strictly ascending result counts as "less". Equal names therefore give false both
        // ways round, as stable_sort requires, and keep the joining order that the list starts
        // with.
        std::stable_sort(expected.begin(), expected.end(), [ordering](const auto& a, const auto& b) {
            return ABPersonComparePeopleByName(a, b, ordering) == NSOrderedAscending;
        });
        EXPECT_EQ(ids(ABGroupCopyArrayOfAllMembersWithSortOrdering(g, ordering)), ids(expected));
        // The people of the default source are exactly the members, added to the book in the order
        // they joined the group, so one expected list serves both calls. A person added to the
        // book but not to the group would break this.
        EXPECT_EQ(ids(ABAddressBookCopyArrayOfAllPeopleInSourceWithSortOrdering(
                      book, ABAddressBookCopyDefaultSource(book), ordering)),
                  ids(expected));
    }
    // The three "anna Berg" without a middle name compare equal and stay in joining order.
    std::vector<ABRecordRef> joined = ABGroupCopyArrayOfAllMembers(g);
    std::vector<ABRecordRef> sorted = ABGroupCopyArrayOfAllMembersWithSortOrdering(g, kABPersonSortByLastName);
    // Collected in the order the sorted list has them, so this check of the tie order does not
    // lean on the comparison function that produced `expected`.
    std::vector<const ABRecord*> ties;
    for (const auto& p : sorted)
        if (p == joined[1] || p == joined[2] || p == joined[12]) ties.push_back(p.get());
    EXPECT_EQ(ties, (std::vector<const ABRecord*>{joined[1].get(), joined[2].get(), joined[12].get()}));
}

TEST_F(GroupTest, MembershipIsRefusedAcrossSourcesAndHandles) {
    ABAddressBookRef book = open();
    ABRecordRef exchange = ABAddressBookCreateSource(book, "Work", kABSourceTypeExchange);
    ASSERT_TRUE(exchange);
    ABRecordRef localGroup = addGroup(book, "Local");
    ABRecordRef exchangePerson = addPerson(book, "Ex", "Change", exchange);
    ABRecordRef localPerson = addPerson(book, "Lo", "Cal");
    ABRecordRef unadded = ABPersonCreate();
    ABRecordRef otherBookPerson = addPerson(open(), "Other", "Book");
    struct Case {
        const char* what;
        ABRecordRef group, person;
    };
    // The first three rows vary the person against a valid group, the next two put a record of the
    // wrong type in one of the roles, and the last has a valid person with a group that was not
    // added to a book.
    const std::vector<Case> refused = {
        {"person of another source", localGroup, exchangePerson},
        {"person not in an address book", localGroup, unadded},
        {"person of another handle", localGroup, otherBookPerson},
        {"group as member", localGroup, localGroup},
        {"person as group", localPerson, localPerson},
        {"group not added", ABGroupCreate(), localPerson},
    };
    for (const auto& c : refused) {
        // A new error for each row, so that a domain or text left by the previous refusal cannot
        // satisfy the checks.
        NSError error;
        EXPECT_FALSE(ABGroupAddMember(c.group, c.person, &error)) << c.what;
        EXPECT_EQ(error.domain, kABAddressBookErrorDomain) << c.what;
        EXPECT_FALSE(error.localizedDescription.empty()) << c.what;
    }
    EXPECT_TRUE(ABGroupCopyArrayOfAllMembers(localGroup).empty());
    EXPECT_FALSE(ABGroupRemoveMember(localGroup, localPerson)); // not a member
    // The local group and the local person do go together, so the refusals above come from what
    // each row changes about that pair.
    EXPECT_TRUE(ABGroupAddMember(localGroup, localPerson));
    EXPECT_TRUE(ABGroupRemoveMember(localGroup, localPerson));
}

TEST_F(GroupTest, APersonRemovedFromTheBookLeavesItsGroups) {
    ABAddressBookRef book = open();
    ABRecordRef g = addGroup(book, "Family");
    ABRecordRef stays = addPerson(book, "Stays", "A");
    ABRecordRef goes = addPerson(book, "Goes", "B");
    ABGroupAddMember(g, stays);
    ABGroupAddMember(g, goes);
    ASSERT_TRUE(ABAddressBookSave(book));

    // The membership must end at once in this handle, before any save, and then also in the store,
    // which the handle opened below reads.
    ABAddressBookRemoveRecord(book, goes);
    EXPECT_EQ(memberNames(ABGroupCopyArrayOfAllMembers(g)), (std::vector<std::string>{"Stays"}));
    ASSERT_TRUE(ABAddressBookSave(book));
    ABRecordRef g2 = ABAddressBookGetGroupWithRecordID(open(), ABRecordGetRecordID(g));
    EXPECT_EQ(memberNames(ABGroupCopyArrayOfAllMembers(g2)), (std::vector<std::string>{"Stays"}));
}

TEST_F(GroupTest, AMemberRemovedByAnotherHandleIsNotWrittenBackWithTheGroup) {
    ABAddressBookRef a = open();
    ABRecordRef g = addGroup(a, "Club");
    ABRecordRef gone = addPerson(a, "Gone", "Elsewhere");
    ABGroupAddMember(g, gone);
    ASSERT_TRUE(ABAddressBookSave(a));
    // Opened after the first save, because `b` has to find the person and the group in the store.
    // From here on `a` still holds the records it had before the removal.
    ABAddressBookRef b = open();
    ABAddressBookRemoveRecord(b, ABAddressBookGetPersonWithRecordID(b, ABRecordGetRecordID(gone)));
    ASSERT_TRUE(ABAddressBookSave(b));

    // Gives `a` a change to save in the very group that lost a member through `b`. The save has to
    // store the new member without bringing the removed one back.
    ABGroupAddMember(g, addPerson(a, "New", "Member"));
    ASSERT_TRUE(ABAddressBookSave(a));
    ABRecordRef g2 = ABAddressBookGetGroupWithRecordID(open(), ABRecordGetRecordID(g));
    EXPECT_EQ(memberNames(ABGroupCopyArrayOfAllMembers(g2)), (std::vector<std::string>{"New"}));
}

// The membership question answers as the member list does, through saves, removals and a
// group that its handle let go.
TEST_F(GroupTest, MembershipByRecordIDFollowsTheMemberList) {
    ABAddressBookRef book = open();
    ABRecordRef g = addGroup(book, "Choir");
    ABRecordRef alto = addPerson(book, "Alto", "A");
    ABRecordRef bass = addPerson(book, "Bass", "B");
    ABRecordRef tenor = addPerson(book, "Tenor", "T");
    ABGroupAddMember(g, alto);
    ABGroupAddMember(g, bass);
    ASSERT_TRUE(ABAddressBookSave(book));
    // Read after the save, when the people have ids, and kept as numbers so that Bass can still be
    // asked about once removed. Tenor is in the book but not yet in the group, and the last two
    // entries are ids that no member has.
    const std::vector<ABRecordID> ids = {ABRecordGetRecordID(alto), ABRecordGetRecordID(bass),
                                         ABRecordGetRecordID(tenor), 999999, kABRecordInvalidID};
    // Scans a freshly copied member list for each id and expects the direct question to give the
    // same answer. In the scan `==` binds before `|=`, so one match is enough to leave `listed`
    // true.
    auto expectAsMemberList = [&](const ABRecordRef& group, const char* when) {
        for (ABRecordID id : ids) {
            bool listed = false;
            for (const auto& m : ABGroupCopyArrayOfAllMembers(group)) listed |= ABRecordGetRecordID(m) == id;
            EXPECT_EQ(ABGroupHasMemberWithRecordID(group, id), listed) << when << ", id " << id;
        }
    };
    expectAsMemberList(g, "saved");
    // Fixed answers beside the comparison: two calls that both found nothing would agree with each
    // other and pass it.
    EXPECT_TRUE(ABGroupHasMemberWithRecordID(g, ABRecordGetRecordID(alto)));
    EXPECT_FALSE(ABGroupHasMemberWithRecordID(g, ABRecordGetRecordID(tenor)));

    ABGroupAddMember(g, tenor);
    ABGroupRemoveMember(g, alto);
    expectAsMemberList(g, "changed, unsaved");
    EXPECT_TRUE(ABGroupHasMemberWithRecordID(g, ABRecordGetRecordID(tenor)));

    ABAddressBookRemoveRecord(book, bass);
    expectAsMemberList(g, "member removed from the book");
    EXPECT_FALSE(ABGroupHasMemberWithRecordID(g, ABRecordGetRecordID(bass)));
    ASSERT_TRUE(ABAddressBookSave(book));

    ABAddressBookRef other = open();
    ABAddressBookRemoveRecord(other, ABAddressBookGetGroupWithRecordID(other, ABRecordGetRecordID(g)));
    ASSERT_TRUE(ABAddressBookSave(other));
    // The group was deleted and saved through the other handle, so the revert leaves `g` as a
    // record whose group is gone from the store. The book was saved just before, so the revert
    // discards no changes of its own. Only agreement between the two calls is expected here, not a
    // particular answer.
    ABAddressBookRevert(book);
    expectAsMemberList(g, "group gone from its handle");
    EXPECT_FALSE(ABGroupHasMemberWithRecordID(nullptr, ABRecordGetRecordID(tenor)));
    EXPECT_FALSE(ABGroupHasMemberWithRecordID(tenor, ABRecordGetRecordID(tenor))); // not a group
}

// A saved group reads back with the members in the handle's order whatever changed since
// the last save: members added, dropped at the front, middle or end, moved, or added as new
// contacts in the same save.
TEST_F(GroupTest, ChangedMembersReadBackInOrderAfterASave) {
    struct Case {
        const char* what;
        std::vector<std::string> change; // "-Name" drops a member, "+Name" adds one (new: "*Name")
        std::vector<std::string> expected;
    };
    // The changes start from a saved group of Ann, Bob, Cid, Dan and Eve; Fay is in the book but
    // not in the group. For "first moved, new contact", dropping Ann leaves Bob, Cid, Dan, Eve,
    // adding her again puts her after Eve, and Gil, created in the same step, comes last.
    const std::vector<Case> cases = {
        {"added at the end", {"+Fay"}, {"Ann", "Bob", "Cid", "Dan", "Eve", "Fay"}},
        {"first dropped", {"-Ann"}, {"Bob", "Cid", "Dan", "Eve"}},
        {"middle dropped, one added", {"-Cid", "+Fay"}, {"Ann", "Bob", "Dan", "Eve", "Fay"}},
        {"last dropped", {"-Eve"}, {"Ann", "Bob", "Cid", "Dan"}},
        {"moved to the end", {"-Bob", "+Bob"}, {"Ann", "Cid", "Dan", "Eve", "Bob"}},
        {"first moved, new contact", {"-Ann", "+Ann", "*Gil"}, {"Bob", "Cid", "Dan", "Eve", "Ann", "Gil"}},
        {"all dropped", {"-Ann", "-Bob", "-Cid", "-Dan", "-Eve"}, {}},
    };
    for (const auto& c : cases) {
        // The cases share one store, so groups and people of earlier cases are still there. They
        // do not disturb this one because the stored group is found by its id and not by its name.
        ABAddressBookRef book = open();
        ABRecordRef g = addGroup(book, c.what);
        std::map<std::string, ABRecordRef> people;
        for (const char* n : {"Ann", "Bob", "Cid", "Dan", "Eve", "Fay"}) people[n] = addPerson(book, n, c.what);
        for (const char* n : {"Ann", "Bob", "Cid", "Dan", "Eve"}) ABGroupAddMember(g, people[n]);
        ASSERT_TRUE(ABAddressBookSave(book)) << c.what;
        // A step has to succeed to pass, so a "-" step needs someone who is a member at that
        // point. Names after "-" and "+" must be among the six above, since indexing the map with
        // an unknown name would insert an empty record reference.
        for (const std::string& step : c.change) {
            const std::string name = step.substr(1);
            if (step[0] == '-') EXPECT_TRUE(ABGroupRemoveMember(g, people[name])) << c.what;
            else if (step[0] == '+') EXPECT_TRUE(ABGroupAddMember(g, people[name])) << c.what;
            else EXPECT_TRUE(ABGroupAddMember(g, addPerson(book, name, c.what))) << c.what;
        }
        ASSERT_TRUE(ABAddressBookSave(book)) << c.what;
        EXPECT_EQ(memberNames(ABGroupCopyArrayOfAllMembers(g)), c.expected) << c.what;
        ABRecordRef stored = ABAddressBookGetGroupWithRecordID(open(), ABRecordGetRecordID(g));
        ASSERT_TRUE(stored) << c.what;
        EXPECT_EQ(memberNames(ABGroupCopyArrayOfAllMembers(stored)), c.expected) << c.what;
        // A second save after another change starts from the rows the first one left.
        ABGroupAddMember(g, people["Fay"]);
        // The results of these two calls are not checked because they depend on the case: Fay may
        // already be a member and Dan may be gone. After "all dropped" the list becomes just Fay;
        // after "added at the end" it is Ann, Bob, Cid, Eve, Fay. Hence the stored list is
        // compared with the handle's own and not with a table.
        ABGroupRemoveMember(g, people["Dan"]);
        ASSERT_TRUE(ABAddressBookSave(book)) << c.what;
        stored = ABAddressBookGetGroupWithRecordID(open(), ABRecordGetRecordID(g));
        EXPECT_EQ(memberNames(ABGroupCopyArrayOfAllMembers(stored)), memberNames(ABGroupCopyArrayOfAllMembers(g)))
            << c.what << ", second save";
    }
}

TEST_F(GroupTest, GroupsAndPeopleAreListedBySource) {
    ABAddressBookRef book = open();
    ABRecordRef local = ABAddressBookCopyDefaultSource(book);
    ABRecordRef dav = ABAddressBookCreateSource(book, "iCloud", kABSourceTypeCardDAV);
    addGroup(book, "Local group");
    addGroup(book, "Dav group", dav);
    addPerson(book, "L", "1");
    addPerson(book, "D", "1", dav);
    addPerson(book, "D", "2", dav);
    ASSERT_TRUE(ABAddressBookSave(book));
    ABAddressBookRef other = open();
    // The first source is the default one, which the test does not create, and the second is the
    // one created above. The checks below rely on that order.
    auto sources = ABAddressBookCopyArrayOfAllSources(other);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(ABRecordCopyIntegerValue(sources[0], kABSourceTypeProperty), kABSourceTypeLocal);
    EXPECT_EQ(ABRecordCopyIntegerValue(sources[1], kABSourceTypeProperty), kABSourceTypeCardDAV);
    EXPECT_EQ(ABRecordCopyStringValue(sources[1], kABSourceNameProperty), "iCloud");
    EXPECT_EQ(ABAddressBookCopyArrayOfAllPeopleInSource(other, sources[1]).size(), 2u);
    EXPECT_EQ(ABAddressBookCopyArrayOfAllPeopleInSource(other, sources[0]).size(), 1u);
    auto davGroups = ABAddressBookCopyArrayOfAllGroupsInSource(other, sources[1]);
    ASSERT_EQ(davGroups.size(), 1u);
    EXPECT_EQ(ABRecordCopyCompositeName(davGroups[0]), "Dav group");
    // Compares the records themselves: within one handle, the lookup by id and the list of sources
    // must give the same object.
    EXPECT_EQ(ABAddressBookGetSourceWithRecordID(other, ABRecordGetRecordID(local)), sources[0]);
}

TEST_F(GroupTest, EverySourceTypeIsKeptAndItsPeopleCanBeSorted) {
    ABAddressBookRef book = open();
    struct Case {
        const char* name;
        ABSourceType type;
        bool searchable;
    };
    const Case cases[] = {
        {"Exchange", kABSourceTypeExchange, false},
        {"Exchange directory", kABSourceTypeExchangeGAL, true},
        {"MobileMe", kABSourceTypeMobileMe, false},
        {"Directory", kABSourceTypeLDAP, true},
        {"CardDAV", kABSourceTypeCardDAV, false},
        {"CardDAV search", kABSourceTypeCardDAVSearch, true},
    };
    for (const auto& c : cases) ASSERT_TRUE(ABAddressBookCreateSource(book, c.name, c.type)) << c.name;
    // Created after the sources of the table, so that it is the last one listed and
    // `sources.back()` finds it.
    ABRecordRef dav = ABAddressBookCreateSource(book, "Sorted", kABSourceTypeCardDAV);
    // The two orderings give different results for these names: by first name Adam, Bert, Cleo; by
    // last name Adams, Berg, Christensen, which is Cleo, Adam, Bert.
    addPerson(book, "Cleo", "Adams", dav);
    addPerson(book, "Adam", "Berg", dav);
    addPerson(book, "Bert", "Christensen", dav);
    addPerson(book, "Zoe", "Zimmer"); // in the local source, never listed with the others
    ASSERT_TRUE(ABAddressBookSave(book));

    ABAddressBookRef other = open();
    auto sources = ABAddressBookCopyArrayOfAllSources(other);
    // Six sources from the table, the local one before them and "Sorted" after them make 8.
    ASSERT_EQ(sources.size(), std::size(cases) + 2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ABRecordRef& s = sources[i + 1]; // after the local source
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ABRecordGetRecordType(s), kABSourceType);
        EXPECT_EQ(ABRecordCopyStringValue(s, kABSourceNameProperty), cases[i].name);
        auto type = ABRecordCopyIntegerValue(s, kABSourceTypeProperty);
        // Stops the test when the type is absent, since the next lines dereference the optional.
        ASSERT_TRUE(type);
        EXPECT_EQ(*type, cases[i].type);
        EXPECT_EQ((*type & kABSourceTypeSearchableMask) != 0, cases[i].searchable);
    }
    const ABRecordRef& sorted = sources.back();
    EXPECT_EQ(memberNames(ABAddressBookCopyArrayOfAllPeopleInSourceWithSortOrdering(
                  other, sorted, kABPersonSortByFirstName)),
              (std::vector<std::string>{"Adam", "Bert", "Cleo"}));
    EXPECT_EQ(memberNames(ABAddressBookCopyArrayOfAllPeopleInSourceWithSortOrdering(
                  other, sorted, kABPersonSortByLastName)),
              (std::vector<std::string>{"Cleo", "Adam", "Bert"}));
    // A null source gives an empty list, not the people of the whole book.
    EXPECT_TRUE(ABAddressBookCopyArrayOfAllPeopleInSourceWithSortOrdering(
                    other, nullptr, kABPersonSortByLastName).empty());
}

// Member lists through changes of members, people and groups, in the handle and read back
// after a save. Steps: "+One Eve" adds a member, "-One Eve" removes one, "xEve" removes the
// person from the book, "xOne" removes the group, "newThree" adds an empty group; "save" and
// "revert" act on the handle. The saved start: One holds Ann, Bob, Cid; Two holds Bob, Cid, Dan.
TEST_F(GroupTest, MemberListsFollowChangesOfMembersPeopleAndGroups) {
    using Lists = std::map<std::string, std::vector<std::string>>;
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        Lists expected; // every group of the handle afterwards, by name
    };
    // Bob and Cid are in both groups, Ann and Dan in one each, Eve and Fay in none, so removing a
    // single person can change two lists at once.
    const Lists start = {{"One", {"Ann", "Bob", "Cid"}}, {"Two", {"Bob", "Cid", "Dan"}}};
    // An add puts a person at the end, and adding a present member changes nothing. In "most
    // removed, others added", One goes from Ann, Bob, Cid to Cid, then Cid, Eve, Fay; without Eve
    // it is Cid, Fay; Ann and Eve join again, and dropping Cid leaves Fay, Ann, Eve. A "revert"
    // goes back to the last save, which is the start unless a "save" step came before it.
    const std::vector<Case> cases = {
        {"added twice", {"+One Eve", "+One Eve", "+One Ann", "+Two Eve"},
         {{"One", {"Ann", "Bob", "Cid", "Eve"}}, {"Two", {"Bob", "Cid", "Dan", "Eve"}}}},
        {"removed and added again", {"-One Ann", "+One Ann", "-One Cid", "+One Cid", "+One Ann"},
         {{"One", {"Bob", "Ann", "Cid"}}, {"Two", {"Bob", "Cid", "Dan"}}}},
        {"most removed, others added", {"-One Ann", "-One Bob", "+One Eve", "+One Fay", "-One Eve", "+One Ann", "+One Eve", "-One Cid"},
         {{"One", {"Fay", "Ann", "Eve"}}, {"Two", {"Bob", "Cid", "Dan"}}}},
        {"person of both groups removed", {"xBob"}, {{"One", {"Ann", "Cid"}}, {"Two", {"Cid", "Dan"}}}},
        {"person removed after leaving one group", {"-Two Cid", "xCid", "+Two Ann"},
         {{"One", {"Ann", "Bob"}}, {"Two", {"Bob", "Dan", "Ann"}}}},
        {"revert after adds", {"+One Eve", "+Two Ann", "-Two Bob", "revert", "+One Eve", "+One Eve"},
         {{"One", {"Ann", "Bob", "Cid", "Eve"}}, {"Two", {"Bob", "Cid", "Dan"}}}},
        {"revert after a person removed", {"xBob", "revert", "+Two Bob", "-One Bob"},
         {{"One", {"Ann", "Cid"}}, {"Two", {"Bob", "Cid", "Dan"}}}},
        {"saved between changes", {"-One Ann", "save", "+One Ann", "xCid", "save", "+Two Ann"},
         {{"One", {"Bob", "Ann"}}, {"Two", {"Bob", "Dan", "Ann"}}}},
        {"group removed, then its members", {"xTwo", "xDan", "xBob"}, {{"One", {"Ann", "Cid"}}}},
        {"group removed and reverted, then a member", {"xTwo", "revert", "xCid"},
         {{"One", {"Ann", "Bob"}}, {"Two", {"Bob", "Dan"}}}},
        {"new group", {"newThree", "+Three Dan", "+Three Ann", "+Three Dan", "xDan", "+Three Fay"},
         {{"One", {"Ann", "Bob", "Cid"}}, {"Two", {"Bob", "Cid"}}, {"Three", {"Ann", "Fay"}}}},
        {"new group removed, then its member", {"newThree", "+Three Eve", "xThree", "xEve", "+One Fay"},
         {{"One", {"Ann", "Bob", "Cid", "Fay"}}, {"Two", {"Bob", "Cid", "Dan"}}}},
    };
    // Every group of `book` by name, and that the membership test agrees with each list.
    auto listsOf = [&](const ABAddressBookRef& book, const char* what) {
        Lists out;
        const std::vector<ABRecordRef> everyone = ABAddressBookCopyArrayOfAllPeople(book);
        for (const auto& g : ABAddressBookCopyArrayOfAllGroups(book)) {
            const std::vector<ABRecordRef> members = ABGroupCopyArrayOfAllMembers(g);
            // Groups are keyed by name, so two groups of one name would overwrite each other here.
            // The group names within a handle must differ.
            out[ABRecordCopyCompositeName(g).value_or("")] = memberNames(members);
            // Asks about each person in the book, not just the members, so a wrong yes is caught
            // as well as a wrong no. The ids can tell people apart even before the final save,
            // because everyone was saved at the start and no step creates a person.
            for (const auto& p : everyone) {
                const bool listed = std::find(members.begin(), members.end(), p) != members.end();
                EXPECT_EQ(ABGroupHasMemberWithRecordID(g, ABRecordGetRecordID(p)), listed)
                    << what << ": " << firstName(p);
            }
        }
        return out;
    };
    for (const auto& c : cases) {
        ABAddressBookRef book = open();
        // The cases share one store and the comparison covers every group in the handle, so what
        // the previous case left has to go first.
        for (const auto& g : ABAddressBookCopyArrayOfAllGroups(book)) ABAddressBookRemoveRecord(book, g);
        for (const auto& p : ABAddressBookCopyArrayOfAllPeople(book)) ABAddressBookRemoveRecord(book, p);
        // People and groups share this map, which lets an "x" step remove either kind, so a group
        // must not have a person's name. The references stay in use after a removal and a revert,
        // as in "xBob", "revert", "+Two Bob".
        std::map<std::string, ABRecordRef> records;
        for (const char* n : {"Ann", "Bob", "Cid", "Dan", "Eve", "Fay"}) records[n] = addPerson(book, n, c.what);
        for (const auto& [name, members] : start) {
            records[name] = addGroup(book, name);
            for (const auto& m : members) ABGroupAddMember(records[name], records[m]);
        }
        ASSERT_TRUE(ABAddressBookSave(book)) << c.what;
        for (const std::string& step : c.steps) {
            if (step == "save") ASSERT_TRUE(ABAddressBookSave(book)) << c.what;
            else if (step == "revert") ABAddressBookRevert(book);
            else if (step.rfind("new", 0) == 0) records[step.substr(3)] = addGroup(book, step.substr(3));
            else if (step[0] == 'x') EXPECT_TRUE(ABAddressBookRemoveRecord(book, records[step.substr(1)])) << c.what << ": " << step;
            else {
                // For "+One Eve" the space is at index 4, so the group is the 3 characters from
                // index 1, "One", and the person is the text from index 5, "Eve".
                const size_t space = step.find(' ');
                const ABRecordRef& group = records[step.substr(1, space - 1)];
                const ABRecordRef& person = records[step.substr(space + 1)];
                if (step[0] == '+') EXPECT_TRUE(ABGroupAddMember(group, person)) << c.what << ": " << step;
                else EXPECT_TRUE(ABGroupRemoveMember(group, person)) << c.what << ": " << step;
            }
        }
        // The same lists must hold three times: with the changes still unsaved, in the same handle
        // after the save, and in a new handle that reads the store.
        EXPECT_EQ(listsOf(book, c.what), c.expected) << c.what;
        ASSERT_TRUE(ABAddressBookSave(book)) << c.what;
        EXPECT_EQ(listsOf(book, c.what), c.expected) << c.what << ", saved";
        EXPECT_EQ(listsOf(open(), c.what), c.expected) << c.what << ", read back";
    }
}

// A person removed from the book while a group holds it is refused as a member afterwards;
// a revert brings the membership back with the person.
TEST_F(GroupTest, APersonRemovedFromTheBookIsNoLongerAMember) {
    ABAddressBookRef book = open();
    ABRecordRef one = addGroup(book, "One");
    ABRecordRef two = addGroup(book, "Two");
    ABRecordRef ann = addPerson(book, "Ann", "A");
    ABGroupAddMember(one, ann);
    ABGroupAddMember(two, ann);
    ASSERT_TRUE(ABAddressBookSave(book));
    ASSERT_TRUE(ABAddressBookRemoveRecord(book, ann));
    // The person's record still exists through `ann`, but both removing it from a group and adding
    // it to one now fail.
    EXPECT_FALSE(ABGroupRemoveMember(one, ann));
    EXPECT_FALSE(ABGroupAddMember(two, ann));
    EXPECT_TRUE(ABGroupCopyArrayOfAllMembers(two).empty());
    // Goes back to the save made before the removal. The same `ann` reference is usable again, and
    // its membership is real enough to be removed and added anew.
    ABAddressBookRevert(book);
    EXPECT_EQ(memberNames(ABGroupCopyArrayOfAllMembers(one)), (std::vector<std::string>{"Ann"}));
    EXPECT_TRUE(ABGroupRemoveMember(two, ann));
    EXPECT_TRUE(ABGroupAddMember(two, ann));
    EXPECT_EQ(memberNames(ABGroupCopyArrayOfAllMembers(two)), (std::vector<std::string>{"Ann"}));
}
