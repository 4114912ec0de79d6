// Display names, display lists, their search forms, in-place edits and row values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include "AddressBookFixture.h"
#include "Classes/ContactWrapper.h"
#include "DateNamedPeople.h"
#include <limits>
#include <thread>
#include "Classes/TextCompare.h"
#include "foundation/NSBundle.h"

namespace {

using Shape = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The list as letters and row names, to compare at a glance.
Shape shapeOf(const DisplayList& list) {
    Shape out;
    for (const auto& section : list) {
        std::vector<std::string> names;
        for (const auto& row : section->people) names.push_back(row->sortAndDisplayName);
        out.emplace_back(section->letter, names);
    }
    return out;
}

Ref<DisplayListEntry> rowOf(const DisplayList& list, ABRecordID id) {
    for (const auto& section : list)
        for (const auto& row : section->people)
            if (row->personRecordID == id) return row;
    return nullptr;
}

class DisplayListsTest : public AddressBookFixture {
protected:
    Ref<DisplayList> build(const std::vector<ABRecordRef>& records,
                           const std::vector<ABRecordRef>* members = nullptr, bool mark = false) {
        return utilities.makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
            records, -1, members, mark, true);
    }
};

TEST_F(DisplayListsTest, SectionKeysAndOrder) {
    struct Case {
        std::vector<std::string> firstNames;
        Shape expected;
    };
    const std::vector<Case> cases = {
        // Case folds into one upper-case section; rows in localized case-insensitive order.
        {{"anna", "Anton", "ALBERT"}, {{"A", {"ALBERT", "anna", "Anton"}}}},
        // Digits and punctuation keep their own character; only an empty name goes under "#".
        {{"1st Choice", "(Work)", "Bea", "2Pac"},
         {{"(", {"(Work)"}}, {"1", {"1st Choice"}}, {"2", {"2Pac"}}, {"B", {"Bea"}}}},
        // A character outside the basic plane is one whole key, never half of it.
        {{"\xF0\x90\x8C\xB0\xF0\x90\x8C\xB1", "zoe"},
         {{"Z", {"zoe"}}, {"\xF0\x90\x8C\xB0", {"\xF0\x90\x8C\xB0\xF0\x90\x8C\xB1"}}}},
        // Accented letters upper-case into their own section next to the plain letter.
        {{"\xC3\xA9mile", "Eve"}, {{"E", {"Eve"}}, {"\xC3\x89", {"\xC3\xA9mile"}}}},
        // A letter spelled with a combining mark is the letter it composes to: the decomposed
        // and the precomposed spelling of one name share a section.
        {{"E\xCC\x81mile", "\xC3\x89mile", "Eve"}, {{"E", {"Eve"}}, {"\xC3\x89", {"E\xCC\x81mile", "\xC3\x89mile"}}}},
        {{"\xE3\x82\xAB\xE3\x82\x99\xE3\x82\xAF", "\xE3\x82\xAC\xE3\x82\xAF"},
         {{"\xE3\x82\xAC", {"\xE3\x82\xAB\xE3\x82\x99\xE3\x82\xAF", "\xE3\x82\xAC\xE3\x82\xAF"}}}},
        // A mark that composes with nothing leaves the letter its own key.
        {{"q\xCC\x81uinn", "quinn"}, {{"Q", {"quinn", "q\xCC\x81uinn"}}}},
        // A name written decomposed (e and a combining acute) goes with the composed one.
        {{"e\xCC\x81mile", "\xC3\xA9lodie"}, {{"\xC3\x89", {"\xC3\xA9lodie", "e\xCC\x81mile"}}}},
        // A flag and a joined emoji sequence are one character each, never their first part.
        {{"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA Hans", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 Family"},
         {{"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA Hans"}},
          {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
           {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 Family"}}}},
        // Blanks and invisible characters around a name are trimmed before the key is taken.
        {{"  \xE2\x80\x8B" "carl\t"}, {{"C", {"carl"}}}},
    };
    for (const Case& c : cases) {
        std::vector<ABRecordRef> people;
        for (const auto& n : c.firstNames) people.push_back(named(n));
        EXPECT_EQ(shapeOf(*build(people)), c.expected) << c.firstNames.front();
    }
}

TEST_F(DisplayListsTest, EmptyNameGoesUnderHashAndEmptyInputGivesEmptyList) {
    ABRecordRef unsaved = ABPersonCreate(); // no values, no creation date yet
    Ref<DisplayList> list = build({unsaved, named("Bo")});
    EXPECT_EQ(shapeOf(*list), (Shape{{"#", {""}}, {"B", {"Bo"}}}));
    EXPECT_TRUE(build({})->empty());
}

TEST_F(DisplayListsTest, DisplayNameFallbackOrder) {
    Device::current().setTimeZoneName("Europe/Berlin");
    // 2002-02-05 00:00 in Berlin.
    const NSDate birthday = NSDate::dateWithTimeIntervalSinceReferenceDate(86400 * 400 - 3600);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<std::pair<ABPropertyID, ABValue>> values;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"nickname", {{kABPersonNicknameProperty, "Nicky"}}, "Nicky"},
        {"phone before job title",
         {{kABPersonJobTitleProperty, "Chef"}, {kABPersonPhoneProperty, texts({"+49 30 1234"})}},
         "+49 30 1234"},
        {"job title before e-mail",
         {{kABPersonEmailProperty, texts({"a@b.org"})}, {kABPersonJobTitleProperty, "Chef"}}, "Chef"},
        {"e-mail before note",
         {{kABPersonNoteProperty, "a note"}, {kABPersonEmailProperty, texts({"x@y.org"})}}, "x@y.org"},
        {"birthday as its day", {{kABPersonBirthdayProperty, birthday}}, "2002-02-05"},
        {"a date as its day", {{kABPersonDateProperty, multi(kABMultiDateTimePropertyType, {{birthday, kABHomeLabel}})}},
         "2002-02-05"},
        // A stored date no calendar can show is no value: the next property names the person.
        {"a birthday that is no number",
         {{kABPersonBirthdayProperty, NSDate::dateWithTimeIntervalSinceReferenceDate(nan)},
          {kABPersonNoteProperty, "Met in Rome"}},
         "Met in Rome"},
        {"a birthday past the year 9999",
         {{kABPersonBirthdayProperty, NSDate::dateWithTimeIntervalSinceReferenceDate(1e15)},
          {kABPersonNoteProperty, "Met in Rome"}},
         "Met in Rome"},
        {"a birthday before the year 1",
         {{kABPersonBirthdayProperty, NSDate::dateWithTimeIntervalSinceReferenceDate(-7e10)},
          {kABPersonDateProperty, multi(kABMultiDateTimePropertyType, {{birthday, kABHomeLabel}})}},
         "2002-02-05"},
        {"empty texts count as no value",
         {{kABPersonDepartmentProperty, ""}, {kABPersonNoteProperty, "Met in Rome"}}, "Met in Rome"},
    };
    for (const Case& c : cases) {
        ABRecordRef p = ABPersonCreate();
        for (const auto& [property, value] : c.values) ASSERT_TRUE(ABRecordSetValue(p, property, value));
        EXPECT_EQ(utilities.getNonEmptyPropertyAndPersonRecord(0, p), c.expected) << c.what;
    }
}

// Dates read as the person viewer shows them, in the device's zone east or west of UTC, and the
// section goes by that text.
TEST_F(DisplayListsTest, DatesShowTheirDayAndTheCreationDateShowsLocalTime) {
    for (const DateNamedPeopleCase& c : dateNamedPeopleCases()) {
        SCOPED_TRACE(c.zone);
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        std::vector<ABRecordRef> people = storeDateNamedPeople(c.zone);
        ASSERT_EQ(people.size(), 3u);
        EXPECT_EQ(utilities.getNonEmptyPropertyAndPersonRecord(0, people[0]), "04-03");
        EXPECT_EQ(utilities.getNonEmptyPropertyAndPersonRecord(0, people[1]), "1980-05-06");
        EXPECT_EQ(utilities.getNonEmptyPropertyAndPersonRecord(0, people[2]), c.created);
        EXPECT_EQ(shapeOf(*build(people)), (Shape{{"0", {"04-03"}}, {"1", {"1980-05-06"}}, {"2", {c.created}}}));
    }
}

TEST_F(DisplayListsTest, DictionaryTextForm) {
    ABRecordRef p = ABPersonCreate();
    ASSERT_TRUE(ABRecordSetValue(p, kABPersonAddressProperty,
        dictionaries({{{kABPersonAddressStreetKey, "Main St 1"}, {kABPersonAddressCityKey, "Berlin"},
                       {kABPersonAddressZIPKey, ""}}})));
    EXPECT_EQ(utilities.getNonEmptyPropertyAndPersonRecord(0, p), "Berlin, Main St 1");
}

TEST_F(DisplayListsTest, GroupRowsAndTheirMarks) {
    ABRecordRef anna = named("Anna");
    ABRecordRef bob = named("Bob");
    ABRecordRef family = group("Family", {anna, bob});
    group("");
    group("Work", {bob});
    struct Case {
        ABRecordID person;
        bool mark;
        std::vector<std::pair<std::string, bool>> rows; // name, checked, in list order
    };
    const std::string contacts = NSLocalizedString("Contacts") + " (0)";
    const std::vector<Case> cases = {
        {ABRecordGetRecordID(anna), true, {{contacts, false}, {"Family (2)", true}, {"Work (1)", false}}},
        {ABRecordGetRecordID(bob), true, {{contacts, false}, {"Family (2)", true}, {"Work (1)", true}}},
        {ABRecordGetRecordID(bob), false, {{contacts, false}, {"Family (2)", false}, {"Work (1)", false}}},
    };
    for (const Case& c : cases) {
        Ref<DisplayList> list = utilities.setUpDisplayListForGroupWithPersonIdAndGroupMark(c.person, c.mark);
        std::vector<std::pair<std::string, bool>> rows;
        for (const auto& section : *list)
            for (const auto& row : section->people) rows.emplace_back(row->sortAndDisplayName, row->checked);
        EXPECT_EQ(rows, c.rows);
    }
    Ref<DisplayList> list = utilities.setUpDisplayListForGroupWithPersonIdAndGroupMark(0, false);
    EXPECT_EQ(rowOf(*list, ABRecordGetRecordID(family))->recordType, kABGroupType);
}

TEST_F(DisplayListsTest, GroupRowCountsAndMarksFollowUnsavedMemberChanges) {
    ABRecordRef anna = named("Anna"), bob = named("Bob");
    ABRecordRef family = group("Family", {anna, bob});
    ABRecordRef work = group("Work", {bob});
    ABRecordRef none = group("None");
    // Unsaved: Bob leaves Family, Anna joins Work, and Carl (never saved) joins None.
    ASSERT_TRUE(ABGroupRemoveMember(family, bob));
    ASSERT_TRUE(ABGroupAddMember(work, anna));
    ABRecordRef carl = person({{kABPersonFirstNameProperty, std::string("Carl")}}, false);
    ASSERT_TRUE(ABGroupAddMember(none, carl));
    for (const ABRecordRef& who : {anna, bob, carl}) {
        const ABRecordID id = ABRecordGetRecordID(who);
        Ref<DisplayList> list = utilities.makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
            {family, work, none}, id, nullptr, true, false);
        for (const ABRecordRef& g : {family, work, none}) {
            // What a copy of the member list says.
            const std::vector<ABRecordRef> members = ABGroupCopyArrayOfAllMembers(g);
            const std::string name = *ABRecordCopyStringValue(g, kABGroupNameProperty) +
                                     " (" + std::to_string(members.size()) + ")";
            const bool marked = std::any_of(members.begin(), members.end(),
                                            [&](const ABRecordRef& m) { return m == who; });
            Ref<DisplayListEntry> row = rowOf(*list, ABRecordGetRecordID(g));
            ASSERT_TRUE(row);
            EXPECT_EQ(row->sortAndDisplayName, name);
            EXPECT_EQ(row->checked, marked) << name << " for " << ABRecordCopyCompositeName(who).value_or("?");
        }
    }
}

TEST_F(DisplayListsTest, PropertyByRecordIdPrefersAGroupWithThatId) {
    ABRecordRef anna = named("Anna", "Zed");
    ABRecordRef bob = named("Bob", "Young");
    ABRecordRef family = group("Family");
    ASSERT_EQ(ABRecordGetRecordID(family), ABRecordGetRecordID(anna)) << "ids count apart";
    struct Case {
        ABRecordID id;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {ABRecordGetRecordID(anna), "Family"}, // a group holds that id
        {ABRecordGetRecordID(bob), "Young"},
        {4711, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utilities.getPropertyWithRecordIdInAddressBook(kABPersonLastNameProperty, c.id, book).stringValue(),
                  c.value) << c.id;
}

TEST_F(DisplayListsTest, PersonMarksFollowTheMemberListOnlyWithTheFlag) {
    ABRecordRef anna = named("Anna");
    ABRecordRef bob = named("Bob");
    std::vector<ABRecordRef> members{bob};
    for (bool mark : {false, true}) {
        Ref<DisplayList> list = build({anna, bob}, &members, mark);
        EXPECT_FALSE(rowOf(*list, ABRecordGetRecordID(anna))->checked);
        EXPECT_EQ(rowOf(*list, ABRecordGetRecordID(bob))->checked, mark);
    }
    // No member list: nobody is marked.
    EXPECT_FALSE(rowOf(*build({bob}, nullptr, true), ABRecordGetRecordID(bob))->checked);
}

TEST_F(DisplayListsTest, BlockBasedBuilderGivesTheSameList) {
    std::vector<ABRecordRef> people;
    const char* names[] = {"Zoe", "anna", "Émile", "Bob", "bob", "1st", "Carl", "Anton", "Dora"};
    for (int round = 0; round < 60; ++round)
        for (const char* n : names) people.push_back(person({{kABPersonFirstNameProperty, std::string(n)},
                                                             {kABPersonLastNameProperty, std::to_string(round)}},
                                                            false));
    saveBook();
    people.push_back(ABPersonCreate()); // unsaved: read as given
    std::vector<ABRecordRef> members{people[3], people[40]};
    Ref<DisplayList> sequential = build(people, &members, true);
    Ref<DisplayList> concurrent =
        utilities.makeDisplayArray_blockBasedWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
            people, -1, &members, true, true);
    ASSERT_EQ(shapeOf(*concurrent), shapeOf(*sequential));
    for (size_t s = 0; s < sequential->size(); ++s)
        for (size_t r = 0; r < (*sequential)[s]->people.size(); ++r) {
            EXPECT_EQ((*concurrent)[s]->people[r]->personRecordID, (*sequential)[s]->people[r]->personRecordID);
            EXPECT_EQ((*concurrent)[s]->people[r]->checked, (*sequential)[s]->people[r]->checked);
        }
}

TEST_F(DisplayListsTest, TrimmingPassesAtBothEndsOnly) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"  Anna Maria \n", "Anna Maria"},
        {"\x01\xE2\x80\x8B" "Bo\xE2\x80\x8B", "Bo"},      // control and zero-width format characters
        {"\xCC\x81" "Cleo", "Cleo"},                        // a leading combining mark
        // A trailing mark belongs to the letter before it and stays: a decomposed "José", a
        // Devanagari name ending in a vowel sign; after a blank it belongs to no letter.
        {"Jose\xCC\x81", "Jose\xCC\x81"},
        {"\xE0\xA4\xB8\xE0\xA5\x80\xE0\xA4\xA4\xE0\xA4\xBE", "\xE0\xA4\xB8\xE0\xA5\x80\xE0\xA4\xA4\xE0\xA4\xBE"},
        {"Dan \xCC\x81", "Dan"},
        {"\xCC\x81\xCC\x82", ""},                            // marks alone
        {"E\x01" "va", "E\x01" "va"},                        // inside stays
        {"\xEF\xBF\xBF" "Fay", "Fay"},                       // a non-character
        {"\t \n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MyUtilities::trimNonVisableCharacters(c.in), c.out) << c.in;
}

class SearchTest : public DisplayListsTest {
protected:
    void SetUp() override {
        DisplayListsTest::SetUp();
        anna = named("Anna", "Zed");
        bert = named("Bert", "Young");
        cleo = named("Cleo", "Annex");
        list = build({anna, bert, cleo});
    }
    std::vector<std::string> namesOf(const Ref<DisplayList>& l) {
        std::vector<std::string> out;
        for (const auto& section : *l)
            for (const auto& row : section->people) out.push_back(row->sortAndDisplayName);
        return out;
    }
    ABRecordRef anna, bert, cleo;
    Ref<DisplayList> list;
};

TEST_F(SearchTest, FirstFormByNameOrLastName) {
    struct Case {
        std::string text;
        std::optional<std::vector<std::string>> names; // none: no list at all
    };
    const std::vector<Case> cases = {
        {"ann", std::vector<std::string>{"Anna Zed", "Cleo Annex"}}, // name or last name
        {"ZE", std::vector<std::string>{"Anna Zed"}},                // last name, any case
        {"young", std::vector<std::string>{"Bert Young"}},
        {"zzz", std::nullopt},                                       // no match: no list
        {"Anna Zed and more", std::nullopt},                         // longer than the name
        {"ed", std::nullopt},                                        // only beginnings count
    };
    for (const Case& c : cases) {
        Ref<DisplayList> found = utilities.getFilteredArrayWithSearchingStringInAddressBook(*list, c.text, book);
        if (!c.names) {
            EXPECT_EQ(found, nullptr) << c.text;
            continue;
        }
        ASSERT_TRUE(found) << c.text;
        EXPECT_EQ(namesOf(found), *c.names) << c.text;
    }
}

TEST_F(SearchTest, LastNamesWithMarksPunctuationAndUnsavedChanges) {
    ABRecordRef oneil = named("Dora", "O'Neil");
    ABRecordRef work = named("Emil", "(Work)");
    ABRecordRef muller = named("Finn", "M\xC3\xBCller");
    ABRecordRef renamed = named("Gus", "Old");
    ASSERT_TRUE(ABRecordSetValue(renamed, kABPersonLastNameProperty, "Newman")); // not saved
    ABRecordRef strasser = named("Hedi", "Stra\xC3\x9F" "er");
    ABRecordRef strass = named("Ida", "Strassmann");
    Ref<DisplayList> l = build({oneil, work, muller, renamed, strasser, strass});
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"o'n", {"Dora O'Neil"}},
        {"(", {"Emil (Work)"}},              // no letter or digit in the text
        {"M\xC3\x9CL", {"Finn M\xC3\xBCller"}}, // case folds beyond ASCII
        {"mul", {}},                          // marks still count
        {"new", {"Gus Newman"}},              // the handle's unsaved value
        {"old", {}},
        {"STRASS", {"Hedi Stra\xC3\x9F" "er", "Ida Strassmann"}}, // "ß" folds to "ss"
        {"stra\xC3\x9F" "m", {"Ida Strassmann"}},
    };
    for (const Case& c : cases) {
        Ref<DisplayList> found = utilities.getFilteredArrayUsingBlockWithSearchingStringInAddressBook(*l, c.text, book);
        ASSERT_TRUE(found);
        EXPECT_EQ(namesOf(found), c.names) << c.text;
    }
}

TEST_F(SearchTest, FirstFormWithEmptyTextCopiesEverySectionEmptyOnesToo) {
    utilities.traverseDisplayListAndDeletePerson(*list, bert); // leaves section "B" empty
    Ref<DisplayList> copy = utilities.getFilteredArrayWithSearchingStringInAddressBook(*list, "", book);
    ASSERT_TRUE(copy);
    EXPECT_EQ(shapeOf(*copy), shapeOf(*list));
    EXPECT_NE(copy->at(0), list->at(0));                     // new section records
    EXPECT_EQ(copy->at(0)->people[0], list->at(0)->people[0]); // holding the same rows
    EXPECT_EQ(utilities.getFilteredArrayWithSearchingStringInAddressBook(DisplayList{}, "", book), nullptr);
}

TEST_F(SearchTest, SecondFormByNameLastNameOrFirstName) {
    ABPersonSetCompositeNameFormatOverride(kABPersonCompositeNameFormatLastNameFirst);
    Ref<DisplayList> lastFirst = build({anna, bert, cleo}); // "Zed Anna", "Young Bert", "Annex Cleo"
    struct Case {
        std::optional<std::string> text;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"bert", {"Young Bert"}}, // by first name
        {"ann", {"Annex Cleo", "Zed Anna"}},
        {"nobody", {}},           // nothing: an empty list, not none
        {"Young Bert the Third", {}},
        {"", {"Annex Cleo", "Young Bert", "Zed Anna"}},
        {std::nullopt, {"Annex Cleo", "Young Bert", "Zed Anna"}},
    };
    for (const Case& c : cases) {
        Ref<DisplayList> found =
            utilities.getFilteredArrayUsingBlockWithSearchingStringInAddressBook(*lastFirst, c.text, book);
        ASSERT_TRUE(found);
        EXPECT_EQ(namesOf(found), c.names) << c.text.value_or("(none)");
    }
    // The first form does not look at first names.
    EXPECT_EQ(utilities.getFilteredArrayWithSearchingStringInAddressBook(*lastFirst, "bert", book), nullptr);
}

TEST_F(SearchTest, RowsAreLookedUpAsTheirOwnKindOfRecord) {
    // People and groups count their ids apart: a group may carry a person's id.
    ABRecordRef zebras = group("Zebras");
    ABRecordID shared = ABRecordGetRecordID(zebras);
    ABRecordRef sameIdPerson = ABAddressBookGetPersonWithRecordID(book, shared);
    ASSERT_TRUE(sameIdPerson) << "fixture expects a person with the group's id";
    const std::string personName = rowOf(*list, shared)->sortAndDisplayName;
    // A person row is not found by the name of a group that has the same id.
    Ref<DisplayList> found = utilities.getFilteredArrayWithSearchingStringInAddressBook(*list, "Zeb", book);
    EXPECT_EQ(found, nullptr) << personName;
    // A group row is not found by the last name of a person with the same id.
    Ref<DisplayList> groups = utilities.setUpDisplayListForGroupWithPersonIdAndGroupMark(0, false);
    std::string lastName = *ABRecordCopyStringValue(sameIdPerson, kABPersonLastNameProperty);
    EXPECT_EQ(utilities.getFilteredArrayWithSearchingStringInAddressBook(*groups, lastName, book), nullptr);
    EXPECT_TRUE(utilities.getFilteredArrayWithSearchingStringInAddressBook(*groups, "zeb", book));
}

// A search decides most rows from the first bytes a row keeps of its name; every row must
// come out as the full test of the whole name says, for long names, names that begin with a
// letter outside ASCII, and texts longer than what a row keeps.
TEST_F(SearchTest, EachNameMatchesAsTheWholeNameTestSaysIt) {
    const std::vector<std::string> names = {
        "",
        "Anna",
        "Abcdefgh",                                  // exactly the bytes a row keeps
        "Abcdefg",                                   // one fewer
        "Abcdefghi",                                 // one more
        "Abcdefghijklmnopq",
        "Alexandra Konstantinopoulos",
        "Amelie Longername-Doublebarrel",
        "Ame\xCC\x81lie Longername-Doublebarrel",    // a mark after the third letter
        "\xC3\x89mile",                              // "Émile"
        "\xC3\x89mile Zimmermann-Schmidt",
        "E\xCC\x81mile Zimmermann-Schmidt",          // decomposed "É"
        "\xE2\x84\xAA" "elvin Longername Here",      // Kelvin sign, folds to "k"
        "\xC5\xBFtrasse Longername Here",            // long s, folds to "s"
        "\xEF\xAC\x81ona Longername Here",           // "ﬁ" ligature, folds to "fi"
        "\xC4\xB0stanbul Longername Here",           // "İ", folds to "i" and a mark
        "Stra\xC3\x9F" "e Verylongnamehere",
        "\xC3\x9F" "trasse Longername Here",         // begins with "ß"
        "Aaaaaaa\xC3\xA9 long name",                 // "é" split by the kept bytes' end
        "\xC3" " broken long name here",             // broken UTF-8 at the start
        "Zo\xC3\xAB",
        "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E Yamada Taro",
    };
    const std::vector<std::string> texts = {
        "a", "A", "ame", "am\xC3\xA9", "e", "\xC3\xA9", "\xC3\x89", "k", "kel", "\xE2\x84\xAA", "s",
        "st", "str", "ss", "f", "fi", "i", "i\xCC\x87", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghijklmnopq",
        "alexandra konstantin", "aaaaaaa\xC3\xA9", "aaaaaaae", "z", "zo", "zo\xC3\xAB",
        "\xC3", "\xC3\x9F", "\xE5\xB1\xB1", "y", "!",
    };
    DisplayList list;
    auto section = std::make_shared<DisplayListSection>();
    section->letter = "A";
    ABRecordID id = 1;
    for (const std::string& name : names) {
        auto row = std::make_shared<DisplayListEntry>();
        row->personRecordID = id++;
        row->sortAndDisplayName = name;
        section->people.push_back(row);
    }
    list.push_back(section);
    // The same rows as a list builds them, in blocks of its own.
    std::vector<ABRecordRef> people;
    for (const std::string& name : names) people.push_back(named(name));
    Ref<DisplayList> built = build(people);
    for (const std::string& text : texts) {
        std::vector<std::string> expected;
        for (const std::string& name : names)
            if (TextCompare::hasPrefixIgnoringCase(name, text)) expected.push_back(name);
        // Without a book only the names count.
        Ref<DisplayList> found = utilities.getFilteredArrayUsingBlockWithSearchingStringInAddressBook(list, text, nullptr);
        ASSERT_TRUE(found);
        EXPECT_EQ(namesOf(found), expected) << text;
        std::vector<std::string> fromBuilt;
        for (const auto& s : *built)
            for (const auto& row : s->people)
                if (TextCompare::hasPrefixIgnoringCase(row->sortAndDisplayName, text)) fromBuilt.push_back(row->sortAndDisplayName);
        found = utilities.getFilteredArrayUsingBlockWithSearchingStringInAddressBook(*built, text, nullptr);
        ASSERT_TRUE(found);
        EXPECT_EQ(namesOf(found), fromBuilt) << text;
    }
}

// A list's rows are made together, but each lives as long as someone holds it: rows kept from
// a list that is gone still read and take changes, on any thread.
TEST_F(DisplayListsTest, RowsOutliveTheirListEachOnItsOwn) {
    std::vector<ABRecordRef> people;
    for (int i = 0; i < 900; ++i) people.push_back(named("Person" + std::to_string(i), "Kept"));
    Ref<DisplayList> list = build(people);
    std::vector<Ref<DisplayListEntry>> kept, elsewhere;
    size_t k = 0;
    for (const auto& section : *list)
        for (const auto& row : section->people) {
            if (k % 97 == 0) kept.push_back(row);
            else if (k % 89 == 0) elsewhere.push_back(row);
            ++k;
        }
    ASSERT_EQ(k, people.size());
    Ref<DisplayList> found = utilities.getFilteredArrayWithSearchingStringInAddressBook(*list, "Person1", book);
    ASSERT_TRUE(found);
    list.reset();
    std::thread other([&] {
        for (auto& row : elsewhere) row->sortAndDisplayName = row->sortAndDisplayName + " (changed elsewhere)";
        elsewhere.clear();
    });
    for (auto& row : kept) {
        EXPECT_THAT(row->sortAndDisplayName.str(), ::testing::StartsWith("Person"));
        row->sortAndDisplayName = "Renamed " + std::to_string(row->personRecordID);
    }
    other.join();
    for (auto& row : kept) EXPECT_EQ(row->sortAndDisplayName, "Renamed " + std::to_string(row->personRecordID));
    size_t inFound = 0;
    for (const auto& section : *found)
        for (const auto& row : section->people) {
            const std::string& name = row->sortAndDisplayName;
            EXPECT_TRUE(name.starts_with("Person1") || name.starts_with("Renamed ")) << name;
            ++inFound;
        }
    EXPECT_EQ(inFound, 111u); // Person1, Person10-19, Person100-199
}

TEST_F(DisplayListsTest, MessageFilter) {
    struct Template {
        std::string messageBody;
    };
    std::vector<Template> templates{{"Happy birthday!"}, {"See you"}, {"happy new year"}};
    auto body = [](const Template& t) { return t.messageBody; };
    auto found = utilities.getFilteredMessageArrayWithSearchingString(templates, "HAPPY", body);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ((*found)[1].messageBody, "happy new year");
    EXPECT_FALSE(utilities.getFilteredMessageArrayWithSearchingString(templates, "you", body));
    EXPECT_FALSE(utilities.getFilteredMessageArrayWithSearchingString(std::vector<Template>{}, "", body));
}

class EditTest : public DisplayListsTest {};

TEST_F(EditTest, InsertIntoAnExistingAndIntoANewLetter) {
    ABRecordRef amy = named("Amy");
    ABRecordRef cleo = named("Cleo");
    Ref<DisplayList> list = build({amy, cleo});
    utilities.traverseDisplayListAndInsertNewPerson(*list, named("aaron"));
    EXPECT_EQ(shapeOf(*list), (Shape{{"A", {"aaron", "Amy"}}, {"C", {"Cleo"}}}));
    utilities.traverseDisplayListAndInsertNewPerson(*list, named("bea"));
    EXPECT_EQ(shapeOf(*list), (Shape{{"A", {"aaron", "Amy"}}, {"B", {"bea"}}, {"C", {"Cleo"}}}));
    utilities.traverseDisplayListAndInsertNewPerson(*list, ABPersonCreate());
    EXPECT_EQ(list->front()->letter, "#");
    // New sections are placed by plain comparison of their keys.
    utilities.traverseDisplayListAndInsertNewPerson(*list, named("\xC3\x89mile"));
    EXPECT_EQ(list->back()->letter, "\xC3\x89");
    // The same letter written decomposed joins that section.
    utilities.traverseDisplayListAndInsertNewPerson(*list, named("E\xCC\x81lodie"));
    EXPECT_EQ(list->back()->letter, "\xC3\x89");
    EXPECT_EQ(list->back()->people.size(), 2u);
    EXPECT_FALSE(rowOf(*list, ABRecordGetRecordID(cleo))->checked);
}

TEST_F(EditTest, RenameKeepingTheFirstLetterStaysInPlace) {
    ABRecordRef abe = named("Abe");
    ABRecordRef amy = named("Amy");
    Ref<DisplayList> list = build({abe, amy});
    ASSERT_TRUE(ABRecordSetValue(abe, kABPersonFirstNameProperty, "azure"));
    utilities.traverseDisplayListAndUpdatePerson(*list, abe);
    EXPECT_EQ(shapeOf(*list), (Shape{{"A", {"azure", "Amy"}}}));
}

TEST_F(EditTest, RenameToAnotherLetterMovesTheRowOnce) {
    ABRecordRef abe = named("Abe");
    ABRecordRef amy = named("Amy");
    ABRecordRef bob = named("Bob");
    Ref<DisplayList> list = build({abe, amy, bob});
    struct Case {
        std::string newName;
        Shape expected;
    };
    const std::vector<Case> cases = {
        // To a later section that exists: moved there once, sorted in.
        {"Bea", {{"A", {"Amy"}}, {"B", {"Bea", "Bob"}}}},
        // To a section that does not exist yet: created.
        {"Zed", {{"A", {"Amy"}}, {"B", {"Bob"}}, {"Z", {"Zed"}}}},
        // Back to an earlier one; the emptied section stays.
        {"Abby", {{"A", {"Abby", "Amy"}}, {"B", {"Bob"}}, {"Z", {}}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ABRecordSetValue(abe, kABPersonFirstNameProperty, c.newName));
        utilities.traverseDisplayListAndUpdatePerson(*list, abe);
        EXPECT_EQ(shapeOf(*list), c.expected) << c.newName;
    }
}

TEST_F(EditTest, DeleteLeavesAnEmptySectionAndRemovesOnlyTheFirstMatch) {
    ABRecordRef amy = named("Amy");
    ABRecordRef bob = named("Bob");
    Ref<DisplayList> list = build({amy, bob});
    utilities.traverseDisplayListAndDeletePerson(*list, bob);
    EXPECT_EQ(shapeOf(*list), (Shape{{"A", {"Amy"}}, {"B", {}}}));
    // By id: the first row with it goes, with its exact twins in the same section.
    list = build({amy, bob});
    auto twin = std::make_shared<DisplayListEntry>(*list->at(0)->people[0]);
    list->at(0)->people.push_back(twin);
    list->at(1)->people.push_back(std::make_shared<DisplayListEntry>(*twin));
    utilities.traverseDisplayListAndDeletePersonAndPersonID(*list, nullptr, ABRecordGetRecordID(amy));
    EXPECT_EQ(shapeOf(*list), (Shape{{"A", {}}, {"B", {"Bob", "Amy"}}}));
    // Unknown ids change nothing.
    utilities.traverseDisplayListAndDeletePersonAndPersonID(*list, nullptr, 9999);
    EXPECT_EQ(shapeOf(*list), (Shape{{"A", {}}, {"B", {"Bob", "Amy"}}}));
}

TEST_F(EditTest, RowValuesAndTheirGuards) {
    ABRecordRef amy = named("Amy");
    Ref<DisplayList> list = build({amy});
    list->push_back(std::make_shared<DisplayListSection>()); // a section without rows
    const std::string id = std::to_string(ABRecordGetRecordID(amy));
    struct Case {
        NSIndexPath path;
        std::string key;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {{0, 0}, "sortAndDisplayName", "Amy"},
        {{0, 0}, "personRecordID", id},
        {{0, 0}, "checked", "0"},
        {{0, 0}, "nothing", std::nullopt},
        {{0, 1}, "sortAndDisplayName", " "}, // past the end of the section
        {{1, 0}, "sortAndDisplayName", " "}, // empty section
        {{7, 0}, "sortAndDisplayName", " "}, // past the last section
        {{-1, 0}, "checked", " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utilities.getValueFromListWithIndexPathForKeyOfObject(*list, c.path, c.key), c.value)
            << c.path.description() << " " << c.key;

    Ref<DisplayListEntry> row = utilities.setValueToListWithIndexPathForKeyForObject(*list, {0, 0}, "checked", true);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->checked);
    EXPECT_EQ(utilities.getValueFromListWithIndexPathForKeyOfObject(*list, {0, 0}, "checked"), "1");
    utilities.setValueToListWithIndexPathForKeyForObject(*list, {0, 0}, "sortAndDisplayName", 42);
    EXPECT_EQ(row->sortAndDisplayName, "Amy"); // wrong type: unchanged
    EXPECT_EQ(utilities.setValueToListWithIndexPathForKeyForObject(*list, {0, 3}, "checked", true), nullptr);
    EXPECT_EQ(utilities.setValueToListWithIndexPathForKeyForObject(*list, {5, 0}, "checked", true), nullptr);
}

TEST_F(EditTest, ContactWrapperOfARow) {
    ABRecordRef amy = named("Amy");
    ABRecordRef bob = named("Bob");
    ABRecordRef work = group("Work", {amy});
    group("Other");
    ABRecordRef family = group("Family", {amy});
    delegate.allGroupList = ABAddressBookCopyArrayOfAllGroups(book);
    Ref<DisplayList> list = build({amy, bob});
    utilities.setValueToListWithIndexPathForKeyForObject(*list, {0, 0}, "checked", true);

    Ref<ContactWrapper> a = utilities.getContactWrapperFromListWithIndexPath(*list, {0, 0});
    EXPECT_EQ(a->sortAndDisplayName, "Amy");
    EXPECT_EQ(a->personId, ABRecordGetRecordID(amy));
    EXPECT_TRUE(a->checkedForGroup);
    ASSERT_TRUE(a->ListOfGroupsBelongTo);
    ASSERT_EQ(a->ListOfGroupsBelongTo->size(), 2u); // in the order of the group list
    EXPECT_EQ(ABRecordGetRecordID(a->ListOfGroupsBelongTo->at(0)), ABRecordGetRecordID(work));
    EXPECT_EQ(ABRecordGetRecordID(a->ListOfGroupsBelongTo->at(1)), ABRecordGetRecordID(family));

    Ref<ContactWrapper> b = utilities.getContactWrapperFromListWithIndexPath(*list, {1, 0});
    EXPECT_FALSE(b->ListOfGroupsBelongTo); // in no group: absent
    EXPECT_FALSE(b->checkedForGroup);

    Ref<ContactWrapper> past = utilities.getContactWrapperFromListWithIndexPath(*list, {1, 4});
    EXPECT_EQ(past->sortAndDisplayName, " ");
    EXPECT_EQ(past->personId, 0);
}

TEST_F(EditTest, GroupPickerRowsAndTheirWrappers) {
    ABRecordRef amy = named("Amy");
    ABRecordRef family = group("Family", {amy});
    std::optional<GroupPickerRow> row = utilities.getGroupNameAndMembersAtIndexWithCheckForContact({0, 0}, true);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->groupRecordID, ABRecordGetRecordID(family));
    EXPECT_EQ(row->sortAndDisplayName, "Family (1)");
    EXPECT_TRUE(row->checkedForContact);
    EXPECT_FALSE(utilities.getGroupNameAndMembersAtIndexWithCheckForContact({0, 1}, true));

    Ref<ContactWrapper> w = utilities.setContactWrapperForGroup(*row);
    EXPECT_EQ(w->sortAndDisplayName, "Family (1)");
    EXPECT_EQ(w->personId, ABRecordGetRecordID(family));
    EXPECT_TRUE(w->checkedForGroup);
}

} // namespace
