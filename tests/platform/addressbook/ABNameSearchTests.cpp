// ABAddressBookCopyPeopleWithName: every search word begins some name word, ignoring case and
// diacritics; the handle's unsaved changes count.
#include <algorithm>
#include "AddressBookTestFixture.h"

namespace {
std::vector<std::string> names(const std::vector<ABRecordRef>& people) {
    std::vector<std::string> out;
    for (const auto& p : people) out.push_back(ABRecordCopyCompositeName(p).value_or("?"));
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

class NameSearchTest : public AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        book = open();
        addPerson(book, "Anna Maria", "Berg");
        addPerson(book, "Ánne", "Holm");
        addPerson(book, "Zoë", "Müller");
        addPerson(book, "Jean-Luc", "Picard");
        ABRecordRef company = addPerson(book, "", "");
        ABRecordSetValue(company, kABPersonOrganizationProperty, "Acme Corp");
        ABRecordRef nick = addPerson(book, "Robert", "Stone");
        ABRecordSetValue(nick, kABPersonNicknameProperty, "Bobby");
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    ABAddressBookRef book;
};

TEST_F(NameSearchTest, EachWordIsAPrefixOfSomeNameWord) {
    struct Case {
        std::string query;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases = {
        {"Ann", {"Anna Maria Berg", "Ánne Holm"}},
        {"ann mar", {"Anna Maria Berg"}},
        {"berg ANNA", {"Anna Maria Berg"}},
        {"nna", {}},
        {"anna x", {}},
        {"anne", {"Ánne Holm"}},
        {"zoe MUL", {"Zoë Müller"}},
        {"Müll", {"Zoë Müller"}},
        {"luc", {"Jean-Luc Picard"}},
        {"acme", {"Acme Corp"}},
        {"bob", {"Robert Stone"}},
        {"", {}},
        {"  -- ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(ABAddressBookCopyPeopleWithName(book, c.query)), c.found) << c.query;
}

TEST_F(NameSearchTest, FollowsTheHandlesUnsavedChangesAndItsRevert) {
    ABRecordRef anna = ABAddressBookCopyPeopleWithName(book, "anna").at(0);
    ABRecordSetValue(anna, kABPersonFirstNameProperty, "Greta");
    addPerson(book, "Annika", "New");
    ABAddressBookRemoveRecord(book, ABAddressBookCopyPeopleWithName(book, "zoe").at(0));

    EXPECT_EQ(names(ABAddressBookCopyPeopleWithName(book, "ann")),
              (std::vector<std::string>{"Annika New", "Ánne Holm"}));
    EXPECT_EQ(names(ABAddressBookCopyPeopleWithName(book, "greta berg")),
              (std::vector<std::string>{"Greta Berg"}));
    EXPECT_TRUE(ABAddressBookCopyPeopleWithName(book, "zoe").empty());
    // Another handle sees only what is saved.
    EXPECT_EQ(names(ABAddressBookCopyPeopleWithName(open(), "ann")),
              (std::vector<std::string>{"Anna Maria Berg", "Ánne Holm"}));

    ABAddressBookRevert(book);
    EXPECT_EQ(names(ABAddressBookCopyPeopleWithName(book, "ann")),
              (std::vector<std::string>{"Anna Maria Berg", "Ánne Holm"}));
    EXPECT_EQ(ABAddressBookCopyPeopleWithName(book, "zoe").size(), 1u);
}

TEST_F(NameSearchTest, SavedRenamesAreFoundByNewHandles) {
    ABRecordRef stone = ABAddressBookCopyPeopleWithName(book, "stone").at(0);
    ABRecordSetValue(stone, kABPersonLastNameProperty, "Øster");
    ASSERT_TRUE(ABAddressBookSave(book));
    ABAddressBookRef other = open();
    EXPECT_TRUE(ABAddressBookCopyPeopleWithName(other, "stone").empty());
    EXPECT_EQ(names(ABAddressBookCopyPeopleWithName(other, "øst rob")),
              (std::vector<std::string>{"Robert Øster"}));
}
