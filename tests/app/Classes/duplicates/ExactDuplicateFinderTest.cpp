// The exact-duplicate test and the walk: runs, followers, the stop above 700, the resume
// point and linked cards.
#include <gtest/gtest.h>
#include <functional>
#include "Classes/duplicates/ExactDuplicateFinder.h"
#include "Classes/MyUtilities.h"
#include "Classes/TextCompare.h"
#include "DuplicateTestBook.h"
#include "foundation/NSString.h"

namespace {

// Checks the finder at two levels: isPersonDuplicated on a single pair of cards, and walk on
// sections of a display list. The tests put cards into the fixture's book, mostly wrap their ids
// in hand-built sections, and compare the ids found and the resume point with expected positions.
// A walk takes a card as base and compares cards behind it in the same section; the resume point
// it returns can be fed to the next walk.
class ExactDuplicateFinderTest : public DuplicateTestBook {
protected:
    // A new finder for each call means that no finder state carries over: a second walk learns of
    // the first through its arguments alone. A resume of 0 starts at the beginning. The warning
    // flag stays false, so the memory warning tests call the finder themselves.
    ExactFindResult walk(const DisplayList& list, ABRecordID resume = 0, bool keepLinkedCards = false) {
        ExactDuplicateFinder finder(book, nullptr);
        std::atomic<bool> noWarning{false};
        return finder.walk(list, resume, keepLinkedCards, noWarning);
    }
};

TEST_F(ExactDuplicateFinderTest, PairTestComparesEveryField) {
    const ABData red{1, 2, 3}, blue{4, 5, 6};
    // Pictures go by position: index 0 belongs to the card of a, index 1 to the card of b. An
    // empty entry sets none, so {red, {}} gives just the first card a picture.
    struct Case {
        const char* name;
        ValueList a, b;
        bool duplicated;
        std::vector<ABData> pictures = {}; // of a and b, empty for none
    };
    // The rows fix what counts as equal. "+1 (555) 123-4567", "15551234567" and "1 555 123 4567"
    // share the digits 15551234567, so a card with one number matches a card that holds it twice.
    // Dates count by local day, so hours 1 and 23 of 17 May 1980 agree, and differing date labels
    // don't matter. A note of blanks equals no note, but a real value against nothing is a
    // difference.
    const std::vector<Case> cases = {
        {"case and blanks around names", {{kABPersonFirstNameProperty, " anna "}, {kABPersonLastNameProperty, "Berg"}},
         {{kABPersonFirstNameProperty, "ANNA"}, {kABPersonLastNameProperty, "berg\n"}}, true},
        {"case outside ASCII", {{kABPersonFirstNameProperty, "\xC3\xA9mile"}},
         {{kABPersonFirstNameProperty, "\xC3\x89MILE"}}, true},
        {"accents count", {{kABPersonFirstNameProperty, "Emile"}}, {{kABPersonFirstNameProperty, "\xC3\x89mile"}}, false},
        {"a decomposed accent at the end counts", {{kABPersonFirstNameProperty, "Jose\xCC\x81"}},
         {{kABPersonFirstNameProperty, "Jose"}}, false},
        {"decomposed and precomposed spelling", {{kABPersonFirstNameProperty, "Zoe\xCC\x88"}, {kABPersonNoteProperty, "Cafe\xCC\x81"}},
         {{kABPersonFirstNameProperty, "Zo\xC3\xAB"}, {kABPersonNoteProperty, "Caf\xC3\xA9"}}, true},
        {"other first name", {{kABPersonFirstNameProperty, "Anna"}}, {{kABPersonFirstNameProperty, "Anne"}}, false},
        {"phone punctuation", {{kABPersonPhoneProperty, texts({"+1 (555) 123-4567"})}},
         {{kABPersonPhoneProperty, texts({"15551234567", "1 555 123 4567"})}}, true},
        {"other phone", {{kABPersonPhoneProperty, texts({"555 1234"})}}, {{kABPersonPhoneProperty, texts({"555 1235"})}},
         false},
        {"empty note against no note", {{kABPersonFirstNameProperty, "Anna"}, {kABPersonNoteProperty, "  "}},
         {{kABPersonFirstNameProperty, "Anna"}}, true},
        {"note against no note", {{kABPersonFirstNameProperty, "Anna"}, {kABPersonNoteProperty, "x"}},
         {{kABPersonFirstNameProperty, "Anna"}}, false},
        {"one e-mail against none", {{kABPersonFirstNameProperty, "Anna"}, {kABPersonEmailProperty, texts({"a@b.org"})}},
         {{kABPersonFirstNameProperty, "Anna"}}, false},
        {"e-mail case and order", {{kABPersonEmailProperty, texts({"A@B.org", "c@d.org"})}},
         {{kABPersonEmailProperty, texts({"c@d.org", "a@b.ORG"})}}, true},
        {"birthday same day, other time", {{kABPersonBirthdayProperty, localDate(1980, 5, 17, 1)}},
         {{kABPersonBirthdayProperty, localDate(1980, 5, 17, 23)}}, true},
        {"birthday other year", {{kABPersonBirthdayProperty, localDate(1980, 5, 17, 12)}},
         {{kABPersonBirthdayProperty, localDate(1981, 5, 17, 12)}}, false},
        {"addresses", {{kABPersonAddressProperty, dictionaries({{{kABPersonAddressCityKey, "Bonn"}}})}},
         {{kABPersonAddressProperty, dictionaries({{{kABPersonAddressCityKey, "bonn"}}})}}, true},
        {"other address", {{kABPersonAddressProperty, dictionaries({{{kABPersonAddressCityKey, "Bonn"}}})}},
         {{kABPersonAddressProperty, dictionaries({{{kABPersonAddressCityKey, "Köln"}}})}}, false},
        {"dates same day", {{kABPersonDateProperty, multi(kABMultiDateTimePropertyType, {{localDate(2001, 1, 2, 3), kABPersonAnniversaryLabel}})}},
         {{kABPersonDateProperty, multi(kABMultiDateTimePropertyType, {{localDate(2001, 1, 2, 20), kABOtherLabel}})}}, true},
        {"related names", {{kABPersonRelatedNamesProperty, texts({"Eva"})}}, {{kABPersonRelatedNamesProperty, texts({"Ida"})}},
         false},
        {"social profile against none", {{kABPersonSocialProfileProperty, dictionaries({{{"username", "ab"}}})}}, {}, false},
        {"picture against none", {{kABPersonFirstNameProperty, "Anna"}}, {{kABPersonFirstNameProperty, "Anna"}}, false,
         {red, {}}},
        {"other pictures", {{kABPersonFirstNameProperty, "Anna"}}, {{kABPersonFirstNameProperty, "Anna"}}, false,
         {red, blue}},
        {"same picture", {{kABPersonFirstNameProperty, "Anna"}}, {{kABPersonFirstNameProperty, "Anna"}}, true,
         {red, red}},
    };
    for (const Case& c : cases) {
        ABRecordRef first = personWith(c.a, false);
        ABRecordRef second = personWith(c.b, false);
        for (size_t i = 0; i < c.pictures.size(); ++i) {
            if (!c.pictures[i].empty()) {
                ASSERT_TRUE(ABPersonSetImageData(i == 0 ? first : second, c.pictures[i]));
            }
        }
        saveBook();
        ExactDuplicateFinder finder(book, nullptr);
        EXPECT_EQ(finder.isPersonDuplicated(ABRecordGetRecordID(first), ABRecordGetRecordID(second)), c.duplicated)
            << c.name;
        // The reverse call catches a comparison that looks at the fields of the first card alone:
        // a note on one card and none on the other must differ whichever comes first.
        EXPECT_EQ(finder.isPersonDuplicated(ABRecordGetRecordID(second), ABRecordGetRecordID(first)), c.duplicated)
            << c.name << " (other way round)";
    }
}

TEST_F(ExactDuplicateFinderTest, EachSingleTextFieldAndMultiValueIsCompared) {
    // Every compared field, once with values that differ and once with values that differ
    // only in case and surrounding blanks; the contacts agree on everything else.
    struct Case {
        ABPropertyID property;
        // Wraps a plain string in the form the property holds: a bare text, a list with one text,
        // or a list with one dictionary.
        std::function<ABValue(const std::string&)> value;
        std::string a, b, alike;
    };
    auto text = [](const std::string& v) { return ABValue(v); };
    auto list = [](const std::string& v) { return ABValue(texts({v})); };
    auto account = [](const std::string& v) {
        return ABValue(dictionaries({{{kABPersonInstantMessageUsernameKey, v}}}));
    };
    // The instant-message row repeats "anna" unchanged, so its last value checks plain equality
    // and not the folding of case.
    const std::vector<Case> cases = {
        {kABPersonLastNameProperty, text, "Berg", "Borg", " BERG"},
        {kABPersonMiddleNameProperty, text, "Lou", "Lu", "lou "},
        {kABPersonPrefixProperty, text, "Dr.", "Prof.", "DR."},
        {kABPersonSuffixProperty, text, "Jr.", "Sr.", "jr."},
        {kABPersonNicknameProperty, text, "Bea", "Bee", "bea"},
        {kABPersonFirstNamePhoneticProperty, text, "Ana", "Ane", "ANA"},
        {kABPersonLastNamePhoneticProperty, text, "Barg", "Burg", "barg"},
        {kABPersonOrganizationProperty, text, "ACME", "Acne", "acme"},
        {kABPersonJobTitleProperty, text, "Cook", "Cool", "COOK "},
        {kABPersonDepartmentProperty, text, "Sales", "Tax", "sales"},
        {kABPersonURLProperty, list, "a.example", "b.example", "A.EXAMPLE"},
        {kABPersonInstantMessageProperty, account, "anna", "anne", "anna"},
        {kABPersonRelatedNamesProperty, list, "Eva", "Ida", "eva "},
    };
    for (const Case& c : cases) {
        // The finder exists before the pair's cards do and serves both calls of pair, so it has to
        // find cards added to the book after it was made.
        ExactDuplicateFinder finder(book, nullptr);
        // Both cards get the first name Anna, so the property under test alone decides the result.
        auto pair = [&](const std::string& a, const std::string& b) {
            ABRecordRef first = personWith({{kABPersonFirstNameProperty, "Anna"}, {c.property, c.value(a)}}, false);
            ABRecordRef second = personWith({{kABPersonFirstNameProperty, "Anna"}, {c.property, c.value(b)}});
            return finder.isPersonDuplicated(ABRecordGetRecordID(first), ABRecordGetRecordID(second));
        };
        // The two checks need each other: a finder that ignored the property would pass the
        // second, and one that called each pair different would pass the first.
        EXPECT_FALSE(pair(c.a, c.b)) << "property " << c.property << ": " << c.a << " / " << c.b;
        EXPECT_TRUE(pair(c.a, c.alike)) << "property " << c.property << ": " << c.a << " / " << c.alike;
    }
}

TEST_F(ExactDuplicateFinderTest, ContactMissingFromTheBookIsNoDuplicate) {
    ABRecordRef anna = named("Anna");
    ExactDuplicateFinder finder(book, nullptr);
    // The ids 9999 and 9998 must not belong to a card in the book. The second call matters because
    // two missing cards are equally empty, yet the answer must still be false.
    EXPECT_FALSE(finder.isPersonDuplicated(ABRecordGetRecordID(anna), 9999));
    EXPECT_FALSE(finder.isPersonDuplicated(9999, 9998));
}

TEST_F(ExactDuplicateFinderTest, WalkComparesFollowersOfOneRunOnly) {
    struct Case {
        const char* name;
        int sectionLength;
        std::vector<std::pair<int, int>> twins; // positions in the section, 0-based
        std::vector<int> listed;                // positions expected in the result
    };
    // A run holds 500 positions, and a base is compared with at most the 99 cards behind it. Base
    // 3 reaches 102 (3 + 99) but not 103. Positions 499 and 500 are neighbours in different runs,
    // so they don't meet, while 500 and 501 share the second run. Positions 450 and 520 are just
    // 70 apart, yet the boundary at 500 parts them. Of three identical cards the first is kept and
    // the other two are listed once each.
    const std::vector<Case> cases = {
        {"three identical neighbours", 5, {{1, 2}, {1, 3}}, {2, 3}},
        {"99 places apart", 120, {{3, 102}}, {102}},
        {"100 places apart", 120, {{3, 103}}, {}},
        {"positions 500 and 501 of a long section", 600, {{499, 500}}, {}},
        {"both inside the second run", 600, {{500, 501}}, {501}},
        {"section of exactly 1,000: second run", 1000, {{998, 999}}, {999}},
        {"section of exactly 1,000: across its runs", 1000, {{450, 520}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<ABRecordID> ids = people(c.sectionLength, c.twins);
        DisplayList list{section("A", ids)};
        ExactFindResult result = walk(list);
        std::vector<ABRecordID> expected;
        for (int p : c.listed) expected.push_back(ids[p]);
        EXPECT_EQ(idsOf(result.found), expected) << c.name;
        EXPECT_EQ(result.resumePoint, 0) << c.name << ": a walk to the end resumes at the start";
    }
}

TEST_F(ExactDuplicateFinderTest, SectionsAreWalkedApart) {
    // Twins 0 and 3 land in different sections, and so do 1 and 2. In one section of four they
    // would be within reach of each other, so the boundary alone keeps them apart.
    std::vector<ABRecordID> ids = people(4, {{0, 3}, {1, 2}});
    DisplayList list{section("A", {ids[0], ids[1]}), section("B", {ids[2], ids[3]})};
    EXPECT_TRUE(walk(list).found.empty());
}

TEST_F(ExactDuplicateFinderTest, DecomposedAndPrecomposedSpellingsOfOneNameMeetInTheWalk) {
    // Cards from other systems often spell accented and voiced letters with combining marks.
    // Such a card and its precomposed twin fall into one section of the All Contacts list,
    // so the walk compares them and lists the later one.
    const std::vector<std::pair<std::string, std::string>> spellings = {
        {"\xC3\x89mile", "E\xCC\x81mile"},                                    // Émile
        {"\xE3\x82\xAC\xE3\x82\xAF", "\xE3\x82\xAB\xE3\x82\x99\xE3\x82\xAF"}, // ガク
    };
    for (const auto& [composed, decomposed] : spellings) {
        SCOPED_TRACE(composed);
        ABRecordRef a = personWith({{kABPersonFirstNameProperty, composed}, {kABPersonPhoneProperty, texts({"555 1"})}});
        ABRecordRef b = personWith({{kABPersonFirstNameProperty, decomposed}, {kABPersonPhoneProperty, texts({"5551"})}});
        // The app's own list builder is used here and not the section helper, because the section
        // each spelling falls into is part of the test. Two sections would keep the walk from
        // comparing the pair.
        Ref<DisplayList> list = utilities.makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
            {a, b}, -1, nullptr, false, false);
        ASSERT_EQ(list->size(), 1u);
        ExactFindResult result = walk(*list);
        ASSERT_EQ(result.found.size(), 1u);
        const ABRecordID listed = result.found[0]->personRecordID;
        // Either card may be listed, since the test doesn't fix which of the two equal names the
        // builder puts first.
        EXPECT_TRUE(listed == ABRecordGetRecordID(a) || listed == ABRecordGetRecordID(b));
        ABAddressBookRemoveRecord(book, a);
        ABAddressBookRemoveRecord(book, b);
        saveBook();
    }
}

TEST_F(ExactDuplicateFinderTest, StopsAbove700AndResumesAtTheKeptContactOfTheLastPair) {
    // 710 adjacent pairs, each pair of its own.
    std::vector<std::pair<int, int>> twins;
    for (int i = 0; i < 710; ++i) twins.push_back({2 * i, 2 * i + 1});
    std::vector<ABRecordID> ids = people(1420, twins);
    DisplayList list;
    // Ten sections of 142 cards, A to J. The length is even, so no pair is split over two
    // sections, and it is below 500, so no section has a second run.
    for (size_t start = 0; start < ids.size(); start += 142)
        list.push_back(section(std::string(1, char('A' + start / 142)),
                               std::vector<ABRecordID>(ids.begin() + start, ids.begin() + start + 142)));

    ExactFindResult first = walk(list);
    // The limit has to be passed, not just reached: the walk goes on after the 700th find and
    // stops at the 701st. Pair i sits at 2i and 2i + 1, so that find is pair 700, with ids[1401]
    // listed and ids[1400] as its base.
    ASSERT_EQ(first.found.size(), 701u);
    EXPECT_EQ(first.found.back()->personRecordID, ids[2 * 700 + 1]);
    EXPECT_EQ(first.resumePoint, ids[2 * 700]) << "the kept contact of the last pair";

    // The listed ones are removed; the next walk starts at the kept contact.
    for (const auto& entry : first.found) {
        ASSERT_TRUE(ABAddressBookRemoveRecord(book, ABAddressBookGetPersonWithRecordID(book, entry->personRecordID)));
        // The entry leaves the list as well as the book, as the second walk gets the same list.
        // std::erase compares with ==, so found entries must equal the list's own.
        for (auto& s : list) std::erase(s->people, entry);
    }
    saveBook();
    ExactFindResult second = walk(list, first.resumePoint);
    std::vector<ABRecordID> expected;
    // Pair 700 has lost its second card, so the walk finds nothing at its starting base and goes
    // on to pairs 701 to 709: nine finds, at positions 1403 to 1419.
    for (int i = 701; i < 710; ++i) expected.push_back(ids[2 * i + 1]);
    EXPECT_EQ(idsOf(second.found), expected);
    EXPECT_EQ(second.resumePoint, 0);
}

TEST_F(ExactDuplicateFinderTest, StopWaitsForTheFollowersOfTheBaseThatPassed700) {
    // 700 pairs, then a base with 99 identical followers, then one more pair.
    std::vector<std::pair<int, int>> twins;
    for (int i = 0; i < 700; ++i) twins.push_back({2 * i, 2 * i + 1});
    // Base 1400 has followers 1401 to 1499, exactly the 99 that a base can reach. The count stands
    // at 700 when this base begins, so its first follower makes 701.
    for (int f = 1; f <= 99; ++f) twins.push_back({1400, 1400 + f});
    twins.push_back({1500, 1501});
    std::vector<ABRecordID> ids = people(1502, twins);
    DisplayList list;
    for (size_t start = 0; start < 1400; start += 140)
        list.push_back(section(std::string(1, char('A' + start / 140)),
                               std::vector<ABRecordID>(ids.begin() + start, ids.begin() + start + 140)));
    list.push_back(section("X", std::vector<ABRecordID>(ids.begin() + 1400, ids.begin() + 1500)));
    // This pair comes after the stop; a walk that went on too far would list ids[1501].
    list.push_back(section("Y", {ids[1500], ids[1501]}));

    ExactFindResult result = walk(list);
    // 700 + 99 = 799. The stop takes effect once the base is finished: stopping at the 701st find
    // would drop 98 followers, and 800 would mean that section Y was walked too.
    EXPECT_EQ(result.found.size(), 799u) << "every follower of the last base is listed";
    EXPECT_EQ(result.found.back()->personRecordID, ids[1499]);
    EXPECT_EQ(result.resumePoint, ids[1400]);
}

TEST_F(ExactDuplicateFinderTest, ResumePointTheListDoesNotHoldStartsFromTheBeginning) {
    std::vector<ABRecordID> ids = people(4, {{0, 1}});
    DisplayList list{section("A", {ids[0], ids[1], ids[2]})};
    // ids[3] is in the book but in no section. A walk that kept skipping bases until it met that
    // card would reach the end and miss the twin at position 1.
    EXPECT_EQ(idsOf(walk(list, ids[3]).found), std::vector<ABRecordID>{ids[1]});
    // A resume point that the list holds skips the bases before it.
    EXPECT_TRUE(walk(list, ids[2]).found.empty());
}

TEST_F(ExactDuplicateFinderTest, MemoryWarningStopsTheWalk) {
    std::vector<ABRecordID> ids = people(4, {{0, 1}, {2, 3}});
    DisplayList list{section("A", ids)};
    ExactDuplicateFinder finder(book, nullptr);
    // The flag is up before the first base, so even the pair 0 and 1 is not listed.
    std::atomic<bool> warning{true};
    EXPECT_TRUE(finder.walk(list, 0, false, warning).found.empty());
}

TEST_F(ExactDuplicateFinderTest, AMemoryWarningMidWalkKeepsWhatWasListedAndTheNextWalkResumesThere) {
    struct Case {
        const char* name;
        bool keepLinkedCards;
        std::vector<int> listedFirst;
        // Nothing is removed between the two walks. In the first case card 0 is kept, so the next
        // walk takes it as base again and lists 1 a second time. In the second, card 1 is kept for
        // its link with card 6; resuming there skips base 0, so 0 is not listed again.
        int resumeAt;
        std::vector<int> listedNext;
    };
    // Sections A: 0 = 1, B: 2 = 3, C: 4 = 5; card 1 is linked with card 6, which is not listed.
    // The warning comes as section B begins.
    const std::vector<Case> cases = {
        {"Delete linked cards on: the later card is listed, the walk resumes at its base", false, {1}, 0, {1, 3, 5}},
        {"Delete linked cards off: the base is listed, the walk resumes at the linked card", true, {0}, 1, {3, 5}},
    };
    for (const Case& c : cases) {
        std::vector<ABRecordID> ids = people(7, {{0, 1}, {2, 3}, {4, 5}});
        ASSERT_TRUE(ABPersonLinkPerson(ABAddressBookGetPersonWithRecordID(book, ids[1]),
                                       ABAddressBookGetPersonWithRecordID(book, ids[6])));
        saveBook();
        DisplayList list{section("A", {ids[0], ids[1]}), section("B", {ids[2], ids[3]}), section("C", {ids[4], ids[5]})};
        ExactDuplicateFinder finder(book, nullptr);
        std::atomic<bool> warning{false};
        // The callback runs during the walk, which reads the same flag, so setting it here stops
        // the walk midway. At a done of 2 both cards of section A are behind it: their pair is
        // listed, and the pair 2 and 3 is not reached.
        ExactFindResult first = finder.walk(list, 0, c.keepLinkedCards, warning, [&](size_t done, size_t) {
            if (done == 2) warning = true;
        });
        auto positions = [&](const std::vector<int>& at) {
            std::vector<ABRecordID> out;
            for (int p : at) out.push_back(ids[p]);
            return out;
        };
        EXPECT_EQ(idsOf(first.found), positions(c.listedFirst)) << c.name;
        EXPECT_EQ(first.resumePoint, ids[c.resumeAt]) << c.name;
        ExactFindResult next = walk(list, first.resumePoint, c.keepLinkedCards);
        EXPECT_EQ(idsOf(next.found), positions(c.listedNext)) << c.name;
        EXPECT_EQ(next.resumePoint, 0) << c.name;
    }
}

TEST_F(ExactDuplicateFinderTest, TheQuickAsciiComparisonAgreesWithTheLocalizedOne) {
    struct Case {
        const char* name;
        std::string a, b;
        bool duplicates;
    };
    // Each row decides both comparisons below, so an expected value can't be changed to suit the
    // finder alone. Pure ASCII rows stand beside rows with other characters on one or both sides.
    // A soft hyphen is ignored while a real hyphen counts, and a no-break space equals a plain
    // one.
    const std::vector<Case> cases = {
        {"case only", "anna berg", "ANNA BERG", true},
        {"blanks at the ends", "  Anna", "Anna ", true},
        {"a zero-width space", "Anna", "An\u200Bna", true},
        {"a zero-width joiner at the end", "Anna", "Anna\u200D", true},
        {"a soft hyphen", "Anna", "An\u00ADna", true},
        {"a no-break space", "Anna Maria", "Anna\u00A0Maria", true},
        {"sharp s", "STRASSE", "Stra\u00DFe", true},
        {"full-width letters", "ANNA", "\uFF21\uFF2E\uFF2E\uFF21", true},
        {"a precomposed letter against its parts", "Ren\u00E9e", "Rene\u0301e", true},
        {"an accent is a difference", "Rene", "Ren\u00E9", false},
        {"a hyphen is a difference", "Anna-Maria", "AnnaMaria", false},
        {"other letters", "Anna", "Anne", false},
    };
    for (const Case& c : cases) {
        const std::string& a = c.a;
        const std::string& b = c.b;
        ABRecordID first = ABRecordGetRecordID(personWith({{kABPersonFirstNameProperty, a}}));
        ABRecordID second = ABRecordGetRecordID(personWith({{kABPersonFirstNameProperty, b}}));
        ExactDuplicateFinder finder(book, nullptr);
        EXPECT_EQ(finder.isPersonDuplicated(first, second), c.duplicates) << c.name;
        EXPECT_EQ(finder.isPersonDuplicated(second, first), c.duplicates) << c.name << ", the other way round";
        // The platform's own comparison of the normalized texts (trimmed, upper-cased, invisible
        // characters at the ends removed) says the same.
        auto normalized = [](const std::string& t) {
            return MyUtilities::trimNonVisableCharacters(TextCompare::uppercase(TextCompare::trimWhitespaceAndNewlines(t)));
        };
        EXPECT_EQ(NSString::localizedCaseInsensitiveCompare(normalized(a), normalized(b)) == NSOrderedSame, c.duplicates)
            << c.name;
    }
}

TEST_F(ExactDuplicateFinderTest, LinkedCardsWithTheSettingOff) {
    struct Case {
        const char* name;
        // Position 3 serves as a link partner too. Neither 2 nor 3 is in the walked section, so
        // they matter through their links alone.
        std::vector<std::pair<int, int>> links; // among positions 0, 1 (the pair) and 2 (a third card)
        bool keepLinkedCards;
        std::vector<int> listed;
    };
    // With keepLinkedCards true, a later card linked elsewhere is kept and the earlier card 0 is
    // listed in its place. If both are linked elsewhere, or with each other, neither is listed.
    // With false, links don't count and the later card is listed as usual.
    const std::vector<Case> cases = {
        {"not linked", {}, true, {1}},
        {"linked with each other", {{0, 1}}, true, {}},
        {"the later card has other cards", {{1, 2}}, true, {0}},
        {"both have other cards", {{0, 2}, {1, 3}}, true, {}},
        {"the setting on lists the later card", {{0, 1}}, false, {1}},
    };
    for (const Case& c : cases) {
        std::vector<ABRecordID> ids = people(4, {{0, 1}});
        for (const auto& [a, b] : c.links)
            ASSERT_TRUE(ABPersonLinkPerson(ABAddressBookGetPersonWithRecordID(book, ids[a]),
                                           ABAddressBookGetPersonWithRecordID(book, ids[b])))
                << c.name;
        saveBook();
        // Just the pair is walked, so a result other than card 0, card 1 or nothing can't come
        // from the link partners.
        DisplayList list{section("A", {ids[0], ids[1]})};
        std::vector<ABRecordID> expected;
        for (int p : c.listed) expected.push_back(ids[p]);
        EXPECT_EQ(idsOf(walk(list, 0, c.keepLinkedCards).found), expected) << c.name;
    }
}

} // namespace
