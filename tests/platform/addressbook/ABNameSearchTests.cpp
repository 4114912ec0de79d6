// ABAddressBookCopyPeopleWithName: every search word begins some name word, ignoring case and
// diacritics; the handle's unsaved changes count.
#include <algorithm>
#include "AddressBookTestFixture.h"
#include <sqlite3.h>
#include "addressbook/ABInternal.h"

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

// The words of a name come from a quick path for ASCII text and from ICU for any other; a
// name that differs from an ASCII one only in what the search ignores has the same words.
TEST(NameWords, TextThatFoldsToAnAsciiNameHasItsWords) {
    struct Case {
        const char* name;
        std::string text, ascii;
    };
    const std::vector<Case> cases = {
        {"a zero-width space", "An\u200Bna Berg", "Anna Berg"},
        {"a zero-width joiner", "Anna\u200D Berg", "Anna Berg"},
        {"a soft hyphen", "Ber\u00ADgmann", "Bergmann"},
        {"a no-break space", "Anna\u00A0Maria", "Anna Maria"},
        {"sharp s", "Stra\u00DFe", "STRASSE"},
        {"a capital sharp s", "STRA\u1E9EE", "strasse"},
        {"full-width letters", "\uFF21\uFF4E\uFF4E\uFF41", "Anna"},
        {"diacritics", "\u00C1nna M\u00FCller", "Anna Muller"},
        {"a decomposed diacritic", "Mu\u0308ller", "Muller"},
        {"a ligature", "\uFB01sher", "Fisher"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ABNormalizeNameWords(c.text), ABNormalizeNameWords(c.ascii)) << c.name;
        EXPECT_FALSE(ABNormalizeNameWords(c.text).empty()) << c.name;
    }
}

// A store whose name words were written by the earlier normalization gets them anew once.
class NameWordsOfAnOlderStore : public AddressBookTest {};

TEST_F(NameWordsOfAnOlderStore, AreMadeAgainWhenTheStoreIsOpened) {
    {
        ABAddressBookRef book = open();
        addPerson(book, "Gerda", "Stra\u00DFe");
        addPerson(book, "Anna", "Berg");
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ABAddressBookStorePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE name_words SET word = 'stra\xC3\x9F" "e' WHERE word = 'strasse';"
                               "DELETE FROM meta WHERE key = 'name_words_version';",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    ABAddressBookRef book = open();
    EXPECT_EQ(names(ABAddressBookCopyPeopleWithName(book, "strasse")), std::vector<std::string>{"Gerda Stra\u00DFe"});
    EXPECT_EQ(names(ABAddressBookCopyPeopleWithName(book, "STRASSE g")), std::vector<std::string>{"Gerda Stra\u00DFe"});
    EXPECT_EQ(names(ABAddressBookCopyPeopleWithName(book, "berg")), std::vector<std::string>{"Anna Berg"});
}
