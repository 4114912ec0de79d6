// Linked cards: ABPersonCopyArrayOfAllLinkedPeople gives the whole set, the person included.
#include <algorithm>
#include "AddressBookTestFixture.h"

namespace {
// Asks for the linked set from one person's side and sorts the first names, so that the checks do
// not depend on the order in which the set is listed. A person without a first name shows as "?".
std::vector<std::string> linkedNames(const ABRecordRef& p) {
    std::vector<std::string> out;
    for (const auto& r : ABPersonCopyArrayOfAllLinkedPeople(p))
        out.push_back(ABRecordCopyStringValue(r, kABPersonFirstNameProperty).value_or("?"));
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

class LinkedPeopleTest : public AddressBookTest {};

TEST_F(LinkedPeopleTest, LinkingJoinsWholeSetsAndIsSaved) {
    ABAddressBookRef book = open();
    ABRecordRef a = addPerson(book, "A", "Card");
    ABRecordRef b = addPerson(book, "B", "Card");
    ABRecordRef c = addPerson(book, "C", "Card");
    ABRecordRef d = addPerson(book, "D", "Card");
    ABRecordRef alone = addPerson(book, "Alone", "Card");
    ASSERT_TRUE(ABAddressBookSave(book));
    ASSERT_TRUE(ABPersonLinkPerson(a, b));
    ASSERT_TRUE(ABPersonLinkPerson(c, d));
    ASSERT_TRUE(ABPersonLinkPerson(b, c)); // joins {a, b} and {c, d}
    EXPECT_EQ(linkedNames(d), (std::vector<std::string>{"A", "B", "C", "D"}));
    // A person without links is a set of one, not an empty list.
    EXPECT_EQ(linkedNames(alone), (std::vector<std::string>{"Alone"}));
    EXPECT_TRUE(ABAddressBookHasUnsavedChanges(book));
    ASSERT_TRUE(ABAddressBookSave(book));

    ABAddressBookRef other = open();
    // Finds the same person in the second handle by id, since the records above belong to `book`.
    auto get = [&](const ABRecordRef& r) {
        return ABAddressBookGetPersonWithRecordID(other, ABRecordGetRecordID(r));
    };
    EXPECT_EQ(linkedNames(get(a)), (std::vector<std::string>{"A", "B", "C", "D"}));
    // B was the bridge between A and C when the links were made, yet taking B out leaves A, C and
    // D together: membership is of the whole set, not of a chain of pairs. Removing C then leaves
    // A and D.
    ABPersonUnlinkPerson(get(b));
    ABAddressBookRemoveRecord(other, get(c));
    EXPECT_EQ(linkedNames(get(a)), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(linkedNames(get(b)), (std::vector<std::string>{"B"}));
    ASSERT_TRUE(ABAddressBookSave(other));
    EXPECT_EQ(linkedNames(ABAddressBookGetPersonWithRecordID(open(), ABRecordGetRecordID(d))),
              (std::vector<std::string>{"A", "D"}));
}

TEST_F(LinkedPeopleTest, OnlyPeopleOfOneHandleCanBeLinked) {
    ABAddressBookRef book = open();
    ABRecordRef a = addPerson(book, "A", "");
    NSError error;
    EXPECT_FALSE(ABPersonLinkPerson(a, addPerson(open(), "B", ""), &error));
    // Linking a person to itself is refused too, although its linked set already contains it.
    EXPECT_FALSE(ABPersonLinkPerson(a, a, &error));
    EXPECT_FALSE(ABPersonLinkPerson(a, ABPersonCreate(), &error));
    EXPECT_EQ(linkedNames(a), (std::vector<std::string>{"A"}));
}
