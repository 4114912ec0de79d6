// Reading chosen people again by record id: what another handle saved meanwhile reaches this
// handle's records, without a read of the whole book; and a person's groups from the member
// index, as a walk over every group finds them.
#include "AddressBookTestFixture.h"

namespace {

// Checks what a handle reads from the store, and when, using the count of whole-book reads as the
// gauge. Three tests store people through one handle, open another and compare the count before
// and after a refresh or a lookup by id. The first of them also changes the store through a third
// handle, so that the refresh has something to bring in. The group test asks a single handle for a
// person's groups and compares the answer with a walk over the groups.
class ReadByIdTest : public AddressBookTest {};

TEST_F(ReadByIdTest, EachPersonTakesWhatTheStoreHoldsNowAndNothingElseIsRead) {
    ABAddressBookRef setup = open();
    ABRecordRef anna = addPerson(setup, "Anna", "Berg"), bert = addPerson(setup, "Bert", "Berg");
    ABRecordRef carl = addPerson(setup, "Carl", "Berg"), dora = addPerson(setup, "Dora", "Berg");
    ABRecordRef family = ABGroupCreate();
    ABRecordSetValue(family, kABGroupNameProperty, std::string("Family"));
    ASSERT_TRUE(ABAddressBookAddRecord(setup, family));
    ASSERT_TRUE(ABGroupAddMember(family, bert));
    ASSERT_TRUE(ABAddressBookSave(setup));
    const ABRecordID a = ABRecordGetRecordID(anna), b = ABRecordGetRecordID(bert), c = ABRecordGetRecordID(carl),
                     d = ABRecordGetRecordID(dora), f = ABRecordGetRecordID(family);

    ABAddressBookRef book = open();
    ASSERT_EQ(ABAddressBookGetPersonCount(book), 4);
    // Held across the refresh, so the test can tell whether Anna's record is updated in place or
    // swapped for a new one.
    ABRecordRef annaHere = ABAddressBookGetPersonWithRecordID(book, a);
    ABRecordSetValue(ABAddressBookGetPersonWithRecordID(book, c), kABPersonFirstNameProperty, std::string("Carla"));
    ABRecordSetValue(ABAddressBookGetPersonWithRecordID(book, d), kABPersonFirstNameProperty, std::string("Dorothea"));

    // Another handle renames Anna, deletes Bert and adds Emil.
    ABAddressBookRef other = open();
    ABRecordSetValue(ABAddressBookGetPersonWithRecordID(other, a), kABPersonFirstNameProperty, std::string("Annika"));
    ASSERT_TRUE(ABAddressBookRemoveRecord(other, ABAddressBookGetPersonWithRecordID(other, b)));
    ABRecordRef emil = addPerson(other, "Emil", "Berg");
    ASSERT_TRUE(ABAddressBookSave(other));
    const ABRecordID e = ABRecordGetRecordID(emil);

    // Taken after the person count and the lookups above, so that only reads made by the refresh
    // can raise it.
    const long reads = ABAddressBookWholeBookReadCount();
    NSError error;
    // The ids cover four outcomes: a was renamed in the store, b is gone from it, c is unchanged
    // there but edited here, and e is new to this handle. Dora's d is left out, so her record must
    // not be touched.
    ASSERT_TRUE(ABAddressBookRefreshPeopleWithRecordIDs(book, {a, b, c, e}, &error)) << error.localizedDescription;
    EXPECT_EQ(ABAddressBookWholeBookReadCount(), reads) << "only the people asked for were read";

    struct Case {
        ABRecordID id;
        const char* first; // null: the handle holds no such person
    };
    for (const Case& k : {Case{a, "Annika"}, Case{b, nullptr}, Case{c, "Carl"}, Case{d, "Dorothea"}, Case{e, "Emil"}}) {
        ABRecordRef p = ABAddressBookGetPersonWithRecordID(book, k.id);
        if (!k.first) {
            EXPECT_FALSE(p) << k.id;
            continue;
        }
        ASSERT_TRUE(p) << k.first;
        EXPECT_EQ(firstName(p), k.first);
    }
    EXPECT_EQ(ABAddressBookGetPersonWithRecordID(book, a), annaHere) << "a record keeps its identity";
    EXPECT_EQ(firstName(annaHere), "Annika");
    EXPECT_EQ(ABAddressBookCopyPeopleWithName(book, "Annika").size(), 1u) << "the name index follows";
    EXPECT_TRUE(ABGroupCopyArrayOfAllMembers(ABAddressBookGetGroupWithRecordID(book, f)).empty())
        << "Bert left the group with the store";
    // Four people, less Bert, plus Emil, make four again.
    EXPECT_EQ(ABAddressBookGetPersonCount(book), 4);
    // Carl's unsaved change was dropped; Dora's, not asked for, waits for the save.
    ASSERT_TRUE(ABAddressBookSave(book));
    // Each check opens a new handle, so the names come from the store and not from records this
    // handle still holds.
    EXPECT_EQ(firstName(ABAddressBookGetPersonWithRecordID(open(), d)), "Dorothea");
    EXPECT_EQ(firstName(ABAddressBookGetPersonWithRecordID(open(), c)), "Carl");
}

TEST_F(ReadByIdTest, AHandleThatReadNothingYetReadsTheWholeBookOnce) {
    ABAddressBookRef setup = open();
    ABRecordRef anna = addPerson(setup, "Anna", "Berg");
    ASSERT_TRUE(ABAddressBookSave(setup));
    ABAddressBookRef book = open();
    const long reads = ABAddressBookWholeBookReadCount();
    ASSERT_TRUE(ABAddressBookRefreshPeopleWithRecordIDs(book, {ABRecordGetRecordID(anna)}));
    // The handle had nothing loaded to update, so the refresh costs one whole read. The person
    // count after it is answered from that read and adds none.
    EXPECT_EQ(ABAddressBookWholeBookReadCount(), reads + 1);
    EXPECT_EQ(ABAddressBookGetPersonCount(book), 1);
    EXPECT_EQ(ABAddressBookWholeBookReadCount(), reads + 1);
}

TEST_F(ReadByIdTest, APersonsGroupsFromTheMemberIndexMatchAWalkOverTheGroups) {
    ABAddressBookRef book = open();
    ABRecordRef anna = addPerson(book, "Anna", "Berg"), bert = addPerson(book, "Bert", "Berg");
    ABRecordRef carl = addPerson(book, "Carl", "Berg");
    std::vector<ABRecordRef> groups;
    for (const char* name : {"A", "B", "C"}) {
        ABRecordRef g = ABGroupCreate();
        ABRecordSetValue(g, kABGroupNameProperty, std::string(name));
        ASSERT_TRUE(ABAddressBookAddRecord(book, g));
        groups.push_back(g);
    }
    // Anna joins C before A, so the order A, C, D expected at the end has to come from the order
    // of the groups, not the order of joining.
    ASSERT_TRUE(ABGroupAddMember(groups[2], anna));
    ASSERT_TRUE(ABGroupAddMember(groups[0], anna));
    ASSERT_TRUE(ABGroupAddMember(groups[1], bert));
    // The save splits the memberships into stored and pending ones, and the answers below have to
    // cover both together.
    ASSERT_TRUE(ABAddressBookSave(book));
    // Unsaved: Bert leaves B and joins C; a new group D takes Anna.
    ASSERT_TRUE(ABGroupRemoveMember(groups[1], bert));
    ASSERT_TRUE(ABGroupAddMember(groups[2], bert));
    ABRecordRef fresh = ABGroupCreate();
    ASSERT_TRUE(ABAddressBookAddRecord(book, fresh));
    ASSERT_TRUE(ABGroupAddMember(fresh, anna));
    groups.push_back(fresh);
    for (const ABRecordRef& person : {anna, bert, carl}) {
        std::vector<ABRecordRef> walked;
        for (const ABRecordRef& g : ABAddressBookCopyArrayOfAllGroups(book))
            if (ABGroupHasMemberWithRecordID(g, ABRecordGetRecordID(person))) walked.push_back(g);
        EXPECT_EQ(ABAddressBookCopyGroupsWithMember(book, person), walked) << firstName(person);
    }
    // Spelled out as well, since the walk and the index could agree on the same wrong groups.
    EXPECT_EQ(ABAddressBookCopyGroupsWithMember(book, anna), (std::vector<ABRecordRef>{groups[0], groups[2], fresh}));
}

TEST_F(ReadByIdTest, ANewHandleAnswersByIdAloneAndReadsTheBookAtItsFirstWholeBookCall) {
    ABAddressBookRef setup = open();
    ABRecordRef anna = addPerson(setup, "Anna", "Berg"), bert = addPerson(setup, "Bert", "Berg");
    // The link gives the book something that Anna's record alone cannot answer: her linked people
    // are two, herself and Bert.
    ASSERT_TRUE(ABPersonLinkPerson(anna, bert));
    ASSERT_TRUE(ABAddressBookSave(setup));
    const ABRecordID a = ABRecordGetRecordID(anna);
    ABAddressBookRef book = open();
    const long reads = ABAddressBookWholeBookReadCount();
    ABRecordRef byId = ABAddressBookGetPersonWithRecordID(book, a);
    ASSERT_TRUE(byId);
    EXPECT_EQ(firstName(byId), "Anna");
    EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(book, 9999));
    EXPECT_EQ(ABAddressBookWholeBookReadCount(), reads) << "ids cost their ids";
    // What needs more of the book than the person reads it, once, and the record stays the same.
    EXPECT_EQ(ABPersonCopyArrayOfAllLinkedPeople(byId).size(), 2u);
    EXPECT_EQ(ABAddressBookWholeBookReadCount(), reads + 1);
    // Equal refs mean that the whole read kept the record already handed out; a second record for
    // Anna would leave callers holding an outdated one.
    EXPECT_EQ(ABAddressBookGetPersonWithRecordID(book, a), byId);
    EXPECT_EQ(ABAddressBookGetPersonCount(book), 2);

    // A change to a person read by id reads the book first, so the change is kept and saved.
    ABAddressBookRef other = open();
    // Nothing has read the whole book through this handle yet, so the note is set on a record
    // fetched by id alone.
    ABRecordRef again = ABAddressBookGetPersonWithRecordID(other, a);
    ASSERT_TRUE(ABRecordSetValue(again, kABPersonNoteProperty, std::string("kept")));
    EXPECT_TRUE(ABPersonCopySource(again));
    ASSERT_TRUE(ABAddressBookSave(other));
    EXPECT_EQ(ABRecordCopyStringValue(ABAddressBookGetPersonWithRecordID(open(), a), kABPersonNoteProperty),
              std::optional<std::string>("kept"));
}

} // namespace
