// Normalizations, value comparisons, repeated values, linked cards and social-profile notes.
#include <gtest/gtest.h>
#include "AddressBookFixture.h"
#include "Classes/duplicates/ExtensiveDupWrapper.h"

namespace {

// Pins down when two contact values count as the same. Text is normalized first, and name parts,
// phone numbers, addresses and dictionary fields are compared on that basis; the search for
// repeated values inside one person combines these rules and chooses one by property. The derived
// fixture further down turns the results of that search into pairs of property and index. Two more
// tests cover how two cards of the address book are linked and how social profiles are written out
// as note text.
class MatchingTest : public AddressBookFixture {};

TEST_F(MatchingTest, Normalizations) {
    struct Case {
        std::string in, normalized, digits;
    };
    // Blanks and dots are trimmed from both ends together, inner ones stay, and the rest is put in
    // upper case: "\n..j. r..\t" gives "J. R", and the sharp s becomes SS. The digits column keeps
    // digits only, so a leading plus is lost. The literal with \x9F is split because the following
    // "e" would otherwise be read as part of the hex escape.
    const std::vector<Case> cases = {
        {" .Anna.Maria. ", "ANNA.MARIA", ""},
        {"\n..j. r..\t", "J. R", ""},
        {"+1 (555) 123-4567", "+1 (555) 123-4567", "15551234567"},
        {"stra\xC3\x9F" "e 7", "STRASSE 7", "7"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utilities.normalizedString(c.in), c.normalized) << c.in;
        EXPECT_EQ(utilities.removeAllbutNumberFromString(c.in), c.digits) << c.in;
    }
}

TEST_F(MatchingTest, NameParts) {
    struct Case {
        std::optional<std::string> first, last;
        std::set<std::string> parts;
    };
    // The set holds each normalized name as a whole and its pieces between single blanks.
    // Normalizing comes first, so the blank before "van Dyk." yields no empty piece, while the
    // double blank inside "Jo  Ann" does.
    const std::vector<Case> cases = {
        {"Anna Maria", "Smith", {"ANNA MARIA", "ANNA", "MARIA", "SMITH"}},
        {"Jo  Ann", std::nullopt, {"JO  ANN", "JO", "", "ANN"}}, // two blanks give an empty part
        {std::nullopt, " van Dyk.", {"VAN DYK", "VAN", "DYK"}},
        {std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        ABRecordRef p = ABPersonCreate();
        // A missing name stays unset on the record instead of being stored as an empty text.
        if (c.first) {
            ASSERT_TRUE(ABRecordSetValue(p, kABPersonFirstNameProperty, *c.first));
        }
        if (c.last) {
            ASSERT_TRUE(ABRecordSetValue(p, kABPersonLastNameProperty, *c.last));
        }
        EXPECT_EQ(utilities.getSetOfNameAndDividedParts(p), c.parts);
    }
}

TEST_F(MatchingTest, NonEmptyTextValues) {
    // One value with visible text is enough, even after an empty one.
    EXPECT_TRUE(MyUtilities::hasMultiStringValue(texts({"", "x"})));
    // The bytes E2 80 8B are a zero-width space, which counts as blank like the line feed after
    // it.
    EXPECT_FALSE(MyUtilities::hasMultiStringValue(texts({" ", "\xE2\x80\x8B\n"})));
    EXPECT_FALSE(MyUtilities::hasMultiStringValue(texts({})));
    EXPECT_FALSE(MyUtilities::hasMultiStringValue(nullptr));
}

TEST_F(MatchingTest, URLs) {
    auto url = [](const std::string& s) { return NSURL::URLWithString(s); };
    struct Case {
        std::optional<NSURL> a, b;
        bool equal;
    };
    // File URLs are equal when they name the same path, so a plain blank matches %20 and the host
    // localhost makes no difference. A web address with the same path at its end is still another
    // URL. Two absent URLs are not equal, so an absent value never makes a match.
    const std::vector<Case> cases = {
        {url("http://example.org/a"), url("http://example.org/a"), true},
        {url("http://example.org/a"), url("http://example.org/b"), false},
        {NSURL::fileURLWithPath("/tmp/a b"), url("file://localhost/tmp/a%20b"), true},
        {NSURL::fileURLWithPath("/tmp/a"), url("http://example.org/tmp/a"), false},
        {std::nullopt, url("http://example.org/"), false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(MyUtilities::isURL1EqualToURL2(c.a, c.b), c.equal);
}

TEST_F(MatchingTest, AddressLists) {
    const ABDictionary berlin{{"Street", "Main St 1"}, {"City", "Berlin"}, {"Country", "Germany"},
                              {"CountryCode", "de"}};
    ABDictionary berlinOtherCode = berlin;
    berlinOtherCode["CountryCode"] = "xx";
    // This one has no country code at all, and the code is ignored just as when it differs.
    ABDictionary berlinBlanks = {{"Street", "  main st 1\n"}, {"City", "BERLIN"}, {"Country", "germany "}};
    ABDictionary berlinOtherCountry = berlin;
    berlinOtherCountry["Country"] = "Austria";
    const ABDictionary rome{{"City", "Rome"}};
    // A field of blanks only makes this an empty address.
    const ABDictionary empty{{"Street", "  "}};
    struct Case {
        const char* what;
        ABMutableMultiValueRef a, b;
        bool equal;
    };
    // The order of the arguments matters. With {berlin, empty} first, the counts are 2 and 1, the
    // empty address is left out and one berlin faces the other. Swapped, the second list keeps its
    // empty address and the lists differ.
    const std::vector<Case> cases = {
        {"reordered", dictionaries({berlin, rome}), dictionaries({rome, berlin}), true},
        {"only the country code differs", dictionaries({berlin}), dictionaries({berlinOtherCode}), true},
        {"case and blanks", dictionaries({berlin}), dictionaries({berlinBlanks}), true},
        {"the country differs", dictionaries({berlin}), dictionaries({berlinOtherCountry}), false},
        {"repeats do not count", dictionaries({berlin, berlin}), dictionaries({berlin, berlin}), true},
        // With unequal counts only the first list leaves its empty addresses out.
        {"extra empty address first", dictionaries({berlin, empty}), dictionaries({berlin}), true},
        {"extra empty address second", dictionaries({berlin}), dictionaries({berlin, empty}), false},
        {"both empty", dictionaries({}), dictionaries({}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(utilities.compareMultiDictValueAndMultiDict2(c.a, c.b), c.equal) << c.what;
}

TEST_F(MatchingTest, NormalizedDictionaryFields) {
    std::set<std::string> out;
    std::set<std::string> skip{"service"};
    // The exceptions are field names, not values: "service" is skipped with its text, and only the
    // normalized user name goes in.
    utilities.normalizeDictionaryWithReturnSetAndExceptions({{"service", "Skype"}, {"username", " anna.b "}}, out, &skip);
    EXPECT_EQ(out, (std::set<std::string>{"ANNA.B"}));
    // The set is added to and not cleared, so ANNA.B from the first call remains. A null pointer
    // means no field is skipped.
    utilities.normalizeDictionaryWithReturnSetAndExceptions({{"service", "Skype"}}, out, nullptr);
    EXPECT_EQ(out, (std::set<std::string>{"ANNA.B", "SKYPE"}));
}

// Adds a helper that runs the search on one person and returns what it found in a form that is
// easy to compare. Entries carry value identifiers, which the helper looks up in the person's own
// multi-value and turns into positions, so expectations can name the position in the list as
// written in the test.
class RepeatedValuesTest : public MatchingTest {
protected:
    // The entries found for a person with the given values, as (property, index of value).
    std::vector<std::pair<ABPropertyID, long>> repeatsOf(Values values, bool* listed = nullptr) {
        ABRecordRef p = person(values, false);
        std::vector<Ref<ExtensiveDupWrapper>> found;
        utilities.getDuplicatePropertyForPersonInArray(p, found);
        if (listed) *listed = !found.empty();
        std::vector<std::pair<ABPropertyID, long>> out;
        // Nothing found means no wrapper at all, so the list must not be indexed below.
        if (found.empty()) return out;
        // A fatal assertion is not possible here, because the function returns a value.
        EXPECT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->person, p);
        EXPECT_EQ(found[0]->personID, ABRecordGetRecordID(p));
        for (const RepeatedValueEntry& e : found[0]->propertyAndIndexArray)
            out.emplace_back(e.propertyID,
                             ABMultiValueGetIndexForIdentifier(ABRecordCopyMultiValue(p, e.propertyID), e.valueID));
        return out;
    }
    using Found = std::vector<std::pair<ABPropertyID, long>>;
};

TEST_F(RepeatedValuesTest, PhonesByTheirDigits) {
    // All three reduce to 15551234567. The first counts as the original and is not listed; the
    // later ones are, at positions 1 and 2.
    EXPECT_EQ(repeatsOf({{kABPersonPhoneProperty, texts({"+1 (555) 123-4567", "15551234567", "1 555 123 4567"})}}),
              (Found{{kABPersonPhoneProperty, 1}, {kABPersonPhoneProperty, 2}}));
    // 5551234 and 5551235 differ in the last digit, and there is no partial match.
    EXPECT_EQ(repeatsOf({{kABPersonPhoneProperty, texts({"555 1234", "555 1235"})}}), Found{});
    // Values without digits compare by their text: two different ones are no repeat.
    EXPECT_EQ(repeatsOf({{kABPersonPhoneProperty, texts({"n/a", "reception"})}}), Found{});
    // With no digits to compare, the normalized texts decide, and " N/A" becomes N/A.
    EXPECT_EQ(repeatsOf({{kABPersonPhoneProperty, texts({"n/a", " N/A"})}}), (Found{{kABPersonPhoneProperty, 1}}));
    // A text without digits is never the same value as a number.
    EXPECT_EQ(repeatsOf({{kABPersonPhoneProperty, texts({"555", "n/a"})}}), Found{});
}

TEST_F(RepeatedValuesTest, TextsDictionariesDatesAndProfiles) {
    // Both date cases share this one value, so they differ in nothing but the label.
    const NSDate day = NSDate::dateWithTimeIntervalSinceReferenceDate(3e8);
    const ABDictionary home{{"Street", "Main St 1"}, {"City", "Berlin"}, {"Country", "Germany"}, {"CountryCode", "de"}};
    // The country has another name and the code is missing, yet the search takes this as a repeat
    // of home. The comparison of whole address lists above is stricter and does count the country.
    const ABDictionary homeAbroad{{"Street", "main st 1 "}, {"City", "berlin"}, {"Country", "Allemagne"}};
    struct Case {
        const char* what;
        std::vector<std::pair<ABPropertyID, ABValue>> values;
        Found expected;
    };
    const std::vector<Case> cases = {
        {"e-mail differing in case and blanks",
         {{kABPersonEmailProperty, texts({"Anna@Example.org", " anna@example.org\n", "bob@example.org"})}},
         {{kABPersonEmailProperty, 1}}},
        {"URL", {{kABPersonURLProperty, texts({"http://a.org", "HTTP://A.ORG"})}}, {{kABPersonURLProperty, 1}}},
        {"addresses differing only in country fields",
         {{kABPersonAddressProperty, dictionaries({home, homeAbroad})}}, {{kABPersonAddressProperty, 1}}},
        {"instant messages",
         {{kABPersonInstantMessageProperty, dictionaries({{{"service", "Skype"}, {"username", "anna"}},
                                                          {{"service", "skype"}, {"username", "ANNA "}}})}},
         {{kABPersonInstantMessageProperty, 1}}},
        {"same date, same label",
         {{kABPersonDateProperty, multi(kABMultiDateTimePropertyType, {{day, kABPersonAnniversaryLabel},
                                                                       {day, kABPersonAnniversaryLabel}})}},
         {{kABPersonDateProperty, 1}}},
        {"same date, other labels",
         {{kABPersonDateProperty, multi(kABMultiDateTimePropertyType, {{day, kABPersonAnniversaryLabel},
                                                                       {day, kABOtherLabel}})}},
         {}},
        {"related names", {{kABPersonRelatedNamesProperty, texts({"Eve", "eve"})}}, {{kABPersonRelatedNamesProperty, 1}}},
        {"social profiles",
         {{kABPersonSocialProfileProperty,
           dictionaries({{{"service", "twitter"}, {"username", "anna"}}, {{"service", "Twitter"}, {"username", "Anna"}}})}},
         {{kABPersonSocialProfileProperty, 1}}},
        {"all different", {{kABPersonEmailProperty, texts({"a@x.org"})}, {kABPersonPhoneProperty, texts({"1", "2"})}}, {}},
    };
    for (const Case& c : cases) {
        ABRecordRef p = ABPersonCreate();
        for (const auto& [property, value] : c.values) ASSERT_TRUE(ABRecordSetValue(p, property, value)) << c.what;
        std::vector<Ref<ExtensiveDupWrapper>> found;
        utilities.getDuplicatePropertyForPersonInArray(p, found);
        Found entries;
        for (const auto& w : found)
            for (const RepeatedValueEntry& e : w->propertyAndIndexArray)
                entries.emplace_back(e.propertyID, ABMultiValueGetIndexForIdentifier(ABRecordCopyMultiValue(p, e.propertyID), e.valueID));
        EXPECT_EQ(entries, c.expected) << c.what;
        // All repeats of a person go into one wrapper, and a person without repeats gets none.
        EXPECT_EQ(found.size(), c.expected.empty() ? 0u : 1u) << c.what;
    }
    std::vector<Ref<ExtensiveDupWrapper>> none;
    // A null person adds nothing to the list.
    utilities.getDuplicatePropertyForPersonInArray(nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(RepeatedValuesTest, AppendsToWhatTheListHolds) {
    // The list starts with one foreign entry, which must stay in front; the new wrapper is
    // appended at position 1.
    std::vector<Ref<ExtensiveDupWrapper>> found{std::make_shared<ExtensiveDupWrapper>()};
    ABRecordRef p = person({{kABPersonEmailProperty, texts({"a@x.org", "A@X.ORG"})}});
    utilities.getDuplicatePropertyForPersonInArray(p, found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1]->personID, ABRecordGetRecordID(p));
    ABMultiValueRef emails = ABRecordCopyMultiValue(p, kABPersonEmailProperty);
    // The entry stores the identifier of the second e-mail, not its position, so it has to be
    // fetched from the multi-value.
    EXPECT_EQ(found[1]->propertyAndIndexArray,
              (std::vector<RepeatedValueEntry>{{kABPersonEmailProperty, ABMultiValueGetIdentifierAtIndex(emails, 1)}}));
}

TEST_F(MatchingTest, LinkedCards) {
    ABRecordRef a = named("Anna");
    ABRecordRef b = named("Anna", "B");
    ABRecordRef c = named("Carl");
    ASSERT_TRUE(ABPersonLinkPerson(a, b));
    // The link is made before saving, and the ids are read only after it.
    saveBook();
    const ABRecordID ia = ABRecordGetRecordID(a), ib = ABRecordGetRecordID(b), ic = ABRecordGetRecordID(c);
    struct Case {
        ABRecordID p1, p2;
        bool deleteLinkedCard;
        bool linked, person1Linked, person2Linked, withEachOther;
    };
    // The flags for each person say whether that card has any linked card, not whether it is
    // linked to the other: Anna with Carl gives true, false, false, and swapping the two swaps the
    // first two flags. The setting changes only the answer of areLinkedWithPerson2InAddressBook;
    // the relation in the first two rows is the same.
    const std::vector<Case> cases = {
        {ia, ib, false, true, true, true, true},
        {ia, ib, true, false, true, true, true}, // "Delete linked cards" on: never held apart
        {ia, ic, false, false, true, false, false},
        {ic, ia, false, false, false, true, false},
        {ia, 99999, false, false, true, false, false}, // no such person: no linked cards
    };
    for (const Case& k : cases) {
        // Set anew for each case, since the helper takes the setting into account when it is
        // called.
        delegate.deleteLinkedCard = k.deleteLinkedCard;
        EXPECT_EQ(utilities.areLinkedWithPerson2InAddressBook(k.p1, k.p2, book), k.linked) << k.p1 << "/" << k.p2;
        PersonRelation r = utilities.getRelationOfAndPerson2InAddressBook(k.p1, k.p2, book);
        EXPECT_EQ(r.person1Linked, k.person1Linked) << k.p1 << "/" << k.p2;
        EXPECT_EQ(r.person2Linked, k.person2Linked) << k.p1 << "/" << k.p2;
        EXPECT_EQ(r.isPerson1andPerson2LinkedWithEachOther, k.withEachOther) << k.p1 << "/" << k.p2;
    }
    PersonRelation r = utilities.getRelationOfAndPerson2InAddressBook(ia, ic, book);
    // The array includes the person: Anna and her linked card make 2, and Carl alone makes 1,
    // which does not count as linked.
    EXPECT_EQ(r.linkedArrayForPerson1.size(), 2u);
    EXPECT_EQ(r.linkedArrayForPerson2.size(), 1u);
}

TEST_F(MatchingTest, SocialProfilesAsNoteText) {
    // Every profile starts with a line feed, followed by its URL and its user name on a line each.
    // The third has neither, so it adds just the line feed at the very end, and the service is not
    // written for any of them.
    ABMutableMultiValueRef profiles = dictionaries({
        {{"url", "http://twitter.com/anna"}, {"username", "anna"}, {"service", "twitter"}},
        {{"url", "http://facebook.com/anna.b"}, {"username", "anna.b"}},
        {{"service", "flickr"}},
    });
    EXPECT_EQ(MyUtilities::addMultiValueToStringMultiValueTypePropertyID(profiles, kABMultiDictionaryPropertyType,
                                                                         kABPersonSocialProfileProperty),
              "\nhttp://twitter.com/anna\nanna\n\nhttp://facebook.com/anna.b\nanna.b\n\n");
    // Texts, not dictionaries: nothing.
    EXPECT_EQ(MyUtilities::addMultiValueToStringMultiValueTypePropertyID(texts({"a", "b"}), kABMultiStringPropertyType,
                                                                         kABPersonSocialProfileProperty),
              "");
    // An empty list gives an empty text, without even the leading line feed.
    EXPECT_EQ(MyUtilities::addMultiValueToStringMultiValueTypePropertyID(dictionaries({}), kABMultiDictionaryPropertyType,
                                                                         kABPersonSocialProfileProperty),
              "");
}

} // namespace
