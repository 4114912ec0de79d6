// ABAddressBookCopyPeopleWithName: every search word begins some name word, ignoring case and
// diacritics; the handle's unsaved changes count.
#include <algorithm>
#include <random>
#include <set>
#include "AddressBookTestFixture.h"
#include <sqlite3.h>
#include "addressbook/ABInternal.h"
#include "support/GeneratedAddressBook.h"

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

// The test of one person answers as the search does, for saved people and the handle's
// unsaved changes alike.
TEST_F(NameSearchTest, OnePersonIsMatchedExactlyWhenTheSearchListsIt) {
    ABRecordRef renamed = ABAddressBookCopyPeopleWithName(book, "anna").at(0);
    ABRecordSetValue(renamed, kABPersonFirstNameProperty, "Greta");
    ABRecordRef added = addPerson(book, "Annika", "Groß");
    const std::vector<std::string> queries = {"Ann", "ann mar", "berg GRETA", "greta berg", "nna", "anna x",
                                              "anne", "zoe MUL", "Müll", "luc", "jean-luc", "acme", "bob",
                                              "gross", "annika gro", "", "  -- "};
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(book);
    ASSERT_EQ(people.size(), 7u);
    for (const std::string& query : queries) {
        std::set<const ABRecord*> listed;
        for (const ABRecordRef& p : ABAddressBookCopyPeopleWithName(book, query)) listed.insert(p.get());
        const std::vector<std::string> words = ABPersonCopyNameSearchWords(query);
        for (const ABRecordRef& p : people)
            EXPECT_EQ(ABPersonMatchesNameSearchWords(p, words), listed.count(p.get()) == 1)
                << query << " / " << ABRecordCopyCompositeName(p).value_or("?");
    }
    EXPECT_TRUE(ABPersonMatchesNameSearchWords(added, ABPersonCopyNameSearchWords("GROSS ANN")));
    EXPECT_FALSE(ABPersonMatchesNameSearchWords(nullptr, ABPersonCopyNameSearchWords("ann")));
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

// The answer lists each person once, the saved ones in record-id order and the handle's new
// ones after them in the order they were added, whatever order the name words put them in.
TEST_F(NameSearchTest, FindsEachPersonOnceInRecordOrderNewOnesLast) {
    ABRecordRef late = addPerson(book, "Annabel", "Anders"); // two words beginning "an"
    ABRecordRef early = addPerson(book, "Andrea", "Ann");
    ABRecordRef saved = addPerson(book, "Zara", "Annan");
    ASSERT_TRUE(ABAddressBookSave(book));
    ABRecordRef fresh1 = addPerson(book, "Anja", "Zorn"), fresh2 = addPerson(book, "Aaron", "Ankers");
    // A saved person renamed so that its words now sort first keeps its place by id.
    ABRecordSetValue(saved, kABPersonFirstNameProperty, std::string("Aa"));
    auto ids = [](const std::vector<ABRecordRef>& people) {
        std::vector<const ABRecord*> out;
        for (const auto& p : people) out.push_back(p.get());
        return out;
    };
    const ABRecordRef berg = ABAddressBookCopyPeopleWithName(book, "berg").at(0);
    const ABRecordRef holm = ABAddressBookCopyPeopleWithName(book, "holm").at(0);
    struct Case {
        const char* query;
        std::vector<ABRecordRef> found;
    };
    const std::vector<Case> cases = {
        {"an", {berg, holm, late, early, saved, fresh1, fresh2}},
        {"ann", {berg, holm, late, early, saved}},
        {"an an", {berg, holm, late, early, saved, fresh1, fresh2}},
        {"an z", {fresh1}},
        {"zara", {}},
        {"aa", {saved, fresh2}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(ABAddressBookCopyPeopleWithName(book, c.query)), ids(c.found)) << c.query;
}

// The ids of the listed people whose given texts are kept: the saved people of the name
// search, in its order, tested on the handle's own (unsaved) values; new people have no id.
TEST_F(NameSearchTest, RecordIDsOfListedPeopleWhoseTextsAreKept) {
    ABRecordRef early = addPerson(book, "Andrea", "Ann");
    ABRecordRef saved = addPerson(book, "Zara", "Annan");
    ASSERT_TRUE(ABAddressBookSave(book));
    addPerson(book, "Anja", "Azorn"); // new: no id to give
    ABRecordSetValue(saved, kABPersonFirstNameProperty, std::string("Aa"));
    ABRecordSetValue(early, kABPersonLastNameProperty, std::string("Bnn"));
    const std::vector<ABPropertyID> lastOrFirst = {kABPersonLastNameProperty, kABPersonFirstNameProperty};
    auto startsWithA = [](const std::string& text) { return !text.empty() && text[0] == 'A'; };
    for (const char* query : {"an", "ann", "aa", "an z", "zara", "", "berg"}) {
        for (const auto& properties : {lastOrFirst, std::vector<ABPropertyID>{kABPersonLastNameProperty}}) {
            std::vector<ABRecordID> expected;
            for (const ABRecordRef& p : ABAddressBookCopyPeopleWithName(book, query)) {
                if (ABRecordGetRecordID(p) == kABRecordInvalidID) continue;
                bool kept = false;
                for (ABPropertyID property : properties)
                    if (auto text = ABRecordCopyStringValue(p, property); text && startsWithA(*text)) kept = true;
                if (kept) expected.push_back(ABRecordGetRecordID(p));
            }
            EXPECT_EQ(ABAddressBookCopyRecordIDsOfPeopleWithName(book, query, properties, startsWithA), expected)
                << query << " / " << properties.size();
        }
    }
    const std::vector<ABRecordID> found = ABAddressBookCopyRecordIDsOfPeopleWithName(book, "aa", lastOrFirst, startsWithA);
    EXPECT_NE(std::find(found.begin(), found.end(), ABRecordGetRecordID(saved)), found.end());
    EXPECT_TRUE(ABAddressBookCopyRecordIDsOfPeopleWithName(nullptr, "an", lastOrFirst, startsWithA).empty());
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

// The index behind the search against a plain ordered set: made from several parts at once
// (repeated entries, words sharing their first sixteen bytes, a zero byte), then changed one
// entry at a time past the point where the changes are merged into its array, looked up by
// prefix after each round.
TEST(NameIndex, AnswersAsAnOrderedSetThroughPartsChangesAndMerges) {
    using Entry = ABNameIndex::Entry;
    std::vector<std::unique_ptr<ABRecord>> records;
    for (int i = 0; i < 40; ++i) records.push_back(std::make_unique<ABRecord>(kABPersonType));
    const std::vector<std::string> words = {
        "anna", "ann", "annabel", "berg", "bergmann", "b", "mueller", "",
        "abcdefghijklmnopq1", "abcdefghijklmnopq2", "abcdefghijklmnop", std::string("ann\0a", 5),
        "zoe", "12345", "müller"};
    const std::vector<std::string> prefixes = {"", "a", "ann", "anna", "abcdefghijklmnop", "abcdefghijklmnopq",
                                               "abcdefghijklmnopq2", "b", "berg", "m", "mü", "x", std::string("ann\0", 4)};
    std::mt19937 rng(5);
    auto randomEntry = [&] { return Entry{words[rng() % words.size()], records[rng() % records.size()].get()}; };

    std::vector<std::vector<Entry>> parts(3);
    std::set<Entry> model;
    for (auto& part : parts)
        for (int i = 0; i < 300; ++i) {
            part.push_back(randomEntry());
            model.insert(part.back());
        }
    ABNameIndex index;
    index.assign(parts.size(), [&](size_t k, std::vector<Entry>& part) { part = parts[k]; });

    auto expectSame = [&](const std::string& when) {
        EXPECT_EQ(index.size(), model.size()) << when;
        for (const std::string& prefix : prefixes) {
            std::vector<ABRecord*> found, expected;
            index.forEachWithPrefix(prefix, [&](ABRecord* r) { found.push_back(r); });
            for (const Entry& e : model)
                if (e.first.compare(0, prefix.size(), prefix) == 0) expected.push_back(e.second);
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(found, expected) << when << ", prefix \"" << prefix << "\"";
        }
    };
    expectSame("as made");
    // About 700 entries: changes are merged in after 256 and an eighth; 3,000 changes merge
    // several times, and erase and put back entries of the array and of the changes alike.
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 500; ++i) {
            const Entry e = randomEntry();
            if (rng() % 2) {
                index.insert(e.first, e.second);
                model.insert(e);
            } else {
                index.erase(e.first, e.second);
                model.erase(e);
            }
        }
        expectSame("after round " + std::to_string(round));
    }
    index.clear();
    model.clear();
    expectSame("cleared");
}

// A book big enough that its index is made in parts on several threads: the same people as
// the index a handle kept up to date with its own changes, and as a plain look at every name.
TEST_F(NameSearchTest, ABigBooksIndexFindsWhatItsNamesSay) {
    GeneratedAddressBookOptions options;
    options.people = 9000;
    ASSERT_TRUE(GeneratedAddressBook::fill(book, options));
    ASSERT_TRUE(ABAddressBookSave(book));
    ABAddressBookRef kept = open();
    ASSERT_FALSE(ABAddressBookCopyPeopleWithName(kept, "anna").empty()); // made before the changes
    std::vector<ABRecordRef> all = ABAddressBookCopyArrayOfAllPeople(kept);
    for (size_t i = 0; i < all.size(); i += 7) ABRecordSetValue(all[i], kABPersonLastNameProperty, "Quist " + std::to_string(i));
    for (size_t i = 3; i < all.size(); i += 11) ABAddressBookRemoveRecord(kept, all[i]);
    ASSERT_TRUE(ABAddressBookSave(kept));
    ABAddressBookRef fresh = open();

    auto plainLook = [&](const std::string& query) {
        const std::vector<std::string> wanted = ABNormalizeNameWords(query);
        std::vector<std::string> out;
        for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(fresh)) {
            const std::vector<std::string> have = ABNameWordsOfRecord(*p);
            if (std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
                    return std::any_of(have.begin(), have.end(), [&](const std::string& h) { return h.rfind(w, 0) == 0; });
                }))
                out.push_back(ABRecordCopyCompositeName(p).value_or("?"));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const std::string query : {"anna", "quist", "quist 14", "müller sch", "Zoë", "b", "acme", "o'b"}) {
        const std::vector<std::string> expected = plainLook(query);
        EXPECT_EQ(names(ABAddressBookCopyPeopleWithName(fresh, query)), expected) << query;
        EXPECT_EQ(names(ABAddressBookCopyPeopleWithName(kept, query)), expected) << query;
        if (query == "quist") {
            EXPECT_GT(expected.size(), 1000u);
        }
    }
}
