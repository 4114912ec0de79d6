// A group's mail recipients (the recipient string and the lists), its text-message numbers,
// and taking recipient strings apart.
#include "AddressBookFixture.h"
#include "foundation/NSBundle.h"

namespace {

using Strings = std::vector<std::string>;

// Collects recipients from groups whose members have awkward values, then takes recipient texts
// apart and writes them again. The group tests look up a group by record id, pick values by label
// and return a joined string, three lists or plain numbers, depending on the method. The link
// text, such as "mailto:?cc=", decides which field the addresses go to. The tests outside the
// fixture need no address book and work on strings alone: one reads the To part, one splits the
// three fields, and one writes an encoded link and splits it again.
class RecipientsTest : public AddressBookFixture {
protected:
    void SetUp() override {
        // Runs before the lines below, which create their records through the base fixture's
        // helpers.
        AddressBookFixture::SetUp();
        anna = person({{kABPersonFirstNameProperty, std::string("Anna")},
                       {kABPersonEmailProperty, multi(kABMultiStringPropertyType, {{std::string("anna@home.example"), kABHomeLabel},
                                                                                   {std::string("anna@work.example"), kABWorkLabel}})}});
        ABMutableMultiValueRef bertMails = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        // The space and the line break around this address are trimmed in the expected results.
        ABMultiValueAddValueAndLabel(bertMails, std::string(" bert@home.example\n"), std::string(kABHomeLabel));
        // Without a label this address is picked up by "All" but by no single label.
        ABMultiValueAddValueAndLabel(bertMails, std::string("bert@nolabel.example"), std::nullopt);
        bert = person({{kABPersonFirstNameProperty, std::string("Bert")}, {kABPersonEmailProperty, bertMails}});
        // Carl's empty value comes before the real one. This shows how each output form treats an
        // empty entry, first in a list and in the middle of one.
        carl = person({{kABPersonFirstNameProperty, std::string("Carl")},
                       {kABPersonEmailProperty, texts({"", "carl@home.example"})}});
        dora = named("Dora");
        // The order of the members is the order of the addresses in the expected results. Dora has
        // none and adds nothing.
        team = group("Team", {anna, bert, carl, dora});
        carlOnly = group("Carl only", {carl});
        empty = group("Empty");
        noMail = group("No mail", {dora});
    }
    ABRecordID id(const ABRecordRef& g) { return ABRecordGetRecordID(g); }
    ABRecordRef anna, bert, carl, dora, team, carlOnly, empty, noMail;
};

TEST_F(RecipientsTest, RecipientStringOfAGroup) {
    // The choice that takes every label is recognised by its translated text, so the test asks for
    // the translation and does not write the word itself.
    const std::string all = NSLocalizedString("All");
    struct Case {
        const char* link;
        std::string label;
        // A null pointer stands for a group that does not exist; the loop then passes the id 9999.
        ABRecordRef* group;
        // Empty when there is no address to send to: a label nobody uses, a group without members
        // or without mail, or an unknown group. A bare "mailto:" is not returned.
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        // Three members with home addresses, in Cc; Carl's empty value after the first one
        // leaves an empty place between separators.
        {"mailto:?cc=", kABHomeLabel, &team, "mailto:?cc=anna@home.example,bert@home.example,,carl@home.example"},
        // "All" takes every value, unlabelled ones included.
        {"mailto:", all, &team,
         "mailto:anna@home.example,anna@work.example,bert@home.example,bert@nolabel.example,,carl@home.example"},
        {"mailto:?bcc=", kABWorkLabel, &team, "mailto:?bcc=anna@work.example"},
        // An empty value before the first one leaves no separator.
        {"mailto:", kABHomeLabel, &carlOnly, "mailto:carl@home.example"},
        {"mailto:", kABOtherLabel, &team, std::nullopt},
        {"mailto:", all, &empty, std::nullopt},
        {"mailto:", all, &noMail, std::nullopt},
        {"mailto:", all, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " " + c.label);
        EXPECT_EQ(utilities.makeURLstringWithLinkPropertyIdLableAndGroup(c.link, kABPersonEmailProperty, c.label,
                                                                         c.group ? id(*c.group) : 9999),
                  c.expected);
    }
}

TEST_F(RecipientsTest, RecipientListsTakeEachValueAsOneEntryInItsField) {
    // Both values contain text that would read as further fields or addresses if they were joined
    // into one string and split again.
    ABRecordRef odd = person({{kABPersonEmailProperty, texts({"x@example.com,evil@example.net?bcc=q@example.org",
                                                              "y@example.com&bcc=z@example.org"})}});
    ABRecordRef oddGroup = group("Odd", {odd});
    const std::string all = NSLocalizedString("All");
    struct Case {
        const char* link;
        std::string label;
        ABRecordRef* group;
        // Unlike the string form, this one tells an unknown group (no value) from an existing
        // group without matching addresses (three empty lists).
        std::optional<MailRecipients> expected;
    };
    // Carl's empty value is dropped here, whereas the string form keeps its place as ",,".
    const Strings homes = {"anna@home.example", "bert@home.example", "carl@home.example"};
    const Case cases[] = {
        {"mailto:?cc=", kABHomeLabel, &team, MailRecipients{{}, homes, {}}},
        {"mailto:?bcc=", kABHomeLabel, &team, MailRecipients{{}, {}, homes}},
        {"mailto:", kABHomeLabel, &team, MailRecipients{homes, {}, {}}},
        {"mailto:", kABWorkLabel, &team, MailRecipients{{"anna@work.example"}, {}, {}}},
        // No field chosen: the group exists, no recipient.
        {"None", all, &team, MailRecipients{}},
        {"mailto:", all, &empty, MailRecipients{}},
        {"mailto:", all, nullptr, std::nullopt},
        // Markers and commas inside a value are not read: each value stays one entry.
        {"mailto:", all, &oddGroup,
         MailRecipients{{"x@example.com,evil@example.net?bcc=q@example.org", "y@example.com&bcc=z@example.org"}, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " " + c.label);
        auto got = utilities.makeMailRecipientsWithLinkPropertyIdLableAndGroupInAddressBook(
            c.link, kABPersonEmailProperty, c.label, c.group ? id(*c.group) : 9999, book);
        EXPECT_EQ(got.has_value(), c.expected.has_value());
        // The lists are compared only when both sides have a value; a mismatch has already been
        // reported by the line before.
        if (got && c.expected) {
            EXPECT_EQ(got->to, c.expected->to);
            EXPECT_EQ(got->cc, c.expected->cc);
            EXPECT_EQ(got->bcc, c.expected->bcc);
        }
    }
}

TEST_F(RecipientsTest, TextMessageNumbersByLabelAndKind) {
    ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
    // One person holds seven numbers: a repeated mobile number, one with spaces around it, one
    // with a custom label and one with no label.
    for (auto [number, label] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"111", std::string(kABPersonPhoneMobileLabel)}, {"222", std::string(kABPersonPhoneIPhoneLabel)},
             {" 333 ", std::string(kABHomeLabel)}, {"444", std::string("Boat")}, {"555", std::nullopt},
             {"666", std::string(kABPersonPhoneMainLabel)}, {"111", std::string(kABPersonPhoneMobileLabel)}})
        ABMultiValueAddValueAndLabel(phones, number, label);
    ABRecordRef eve = person({{kABPersonFirstNameProperty, std::string("Eve")}, {kABPersonPhoneProperty, phones}});
    // Dora has no phone, so the expected numbers are Eve's alone.
    ABRecordRef g = group("Phones", {eve, dora});
    struct Case {
        std::vector<std::string> languages;
        std::string label;
        Strings expected;
    };
    // The pair label stands for mobile and iPhone together: 111 and 222 match, and the second 111
    // is listed again because repeats are kept. " 333 " comes back trimmed.
    const Case cases[] = {
        // "All": every value in order, a number held twice listed twice.
        {{"en"}, "All", {"111", "222", "333", "444", "555", "666", "111"}},
        {{"en"}, MyUtilities::SMSPairLabel(), {"111", "222", "111"}},
        {{"en"}, kABHomeLabel, {"333"}},
        {{"en"}, kABPersonPhoneMainLabel, {"666"}},
        // A label met again gets the same answer as the first time.
        {{"en"}, kABPersonPhoneMobileLabel, {"111", "111"}},
        // A custom label passes the label test but none of the kinds.
        {{"en"}, "Boat", {}},
        // The stored labels are the same in every language.
        {{"ja"}, MyUtilities::SMSPairLabel(), {"111", "222", "111"}},
        {{"ja"}, kABHomeLabel, {"333"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages.front() + " " + c.label);
        // Set before the translation below is read, since that depends on the preferred language.
        Device::current().setPreferredLanguages(c.languages);
        // "All" in the table is only a marker and is replaced by its translated form; the other
        // labels are passed as stored.
        const std::string label = c.label == "All" ? NSLocalizedString("All") : c.label;
        EXPECT_EQ(utilities.makeSMSRecipientsForGroupWithPropertyAndLable(id(g), kABPersonPhoneProperty, label),
                  c.expected);
    }
    // The device object is shared, so the language is put back before the test ends.
    Device::current().setPreferredLanguages({"en"});
    // An unknown group gives an empty list, not a missing value as the mail lists do.
    EXPECT_TRUE(utilities.makeSMSRecipientsForGroupWithPropertyAndLable(9999, kABPersonPhoneProperty, "All").empty());
}

TEST(RecipientStrings, ToAddressesOfARecipientString) {
    MyUtilities utilities;
    struct Case {
        std::optional<std::string> url;
        // No value means the text has no "mailto:" at all; an empty list means it has one but
        // names no To address.
        std::optional<Strings> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"anna@example.com", std::nullopt},
        {"mailto:a@example.com,b@example.com", Strings{"a@example.com", "b@example.com"}},
        // A Cc-only string has no To address; empty entries are dropped.
        {"mailto:?cc=a@example.com", Strings{}},
        {"mailto:a@example.com,,b@example.com,", Strings{"a@example.com", "b@example.com"}},
        {"mailto:a@example.com?bcc=b@example.com", Strings{"a@example.com"}},
        {"mailto:a@example.com?cc=c@example.com&bcc=b@example.com", Strings{"a@example.com"}},
        {"mailto:a@example.com&bcc=b@example.com", Strings{"a@example.com"}},
    };
    for (const auto& c : cases) EXPECT_EQ(utilities.getEmailArrayFromUrl(c.url), c.expected) << c.url.value_or("(none)");
}

TEST(RecipientStrings, SplittingIntoTheThreeFields) {
    struct Case {
        std::optional<std::string> url;
        MailRecipients expected;
    };
    // In "mailto:t?cc=c1,c2&bcc=b" To runs up to "?cc=", Cc up to "&bcc=" and Bcc to the end. Text
    // before "mailto:" is ignored, and a "?cc=" that follows "&bcc=" stays part of the Bcc entry.
    // Missing input gives three empty lists.
    const Case cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {"a@example.com", {}},
        {"mailto:a,b", {{"a", "b"}, {}, {}}},
        {"mailto:?cc=a,b", {{}, {"a", "b"}, {}}},
        {"mailto:?bcc=a", {{}, {}, {"a"}}},
        {"mailto:t?cc=c1,c2&bcc=b", {{"t"}, {"c1", "c2"}, {"b"}}},
        // "&bcc=" with no Cc marker before it: To and Bcc, no Cc read from a missing part.
        {"mailto:t&bcc=b", {{"t"}, {}, {"b"}}},
        {"mailto:t&bcc=b?cc=c", {{"t"}, {}, {"b?cc=c"}}},
        {"mailto:?cc=&bcc=", {}},
        {"see mailto:a", {{"a"}, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("(none)"));
        MailRecipients got = MyUtilities::splitURLstring(c.url);
        // One check per field, so a failure shows which list is wrong.
        EXPECT_EQ(got.to, c.expected.to);
        EXPECT_EQ(got.cc, c.expected.cc);
        EXPECT_EQ(got.bcc, c.expected.bcc);
    }
}

TEST(RecipientStrings, TheMailLinkForTheURLOpenerEncodesEveryAddress) {
    struct Case {
        MailRecipients recipients;
        std::string expected;
    };
    // Commas between addresses and the field markers stay bare, while the same characters inside
    // an address are escaped: "?" becomes %3F, "=" %3D and "," %2C. The "@" is left as it is.
    // Letters outside ASCII are escaped by their UTF-8 bytes, so "ë" gives %C3%AB, and a line
    // break gives %0D%0A.
    const Case cases[] = {
        {{{"a@example.com"}, {}, {}}, "mailto:a@example.com"},
        {{{"a@example.com", "b@example.com"}, {"c@example.com"}, {"d@example.com"}},
         "mailto:a@example.com,b@example.com?cc=c@example.com&bcc=d@example.com"},
        {{{}, {}, {"d@example.com"}}, "mailto:?bcc=d@example.com"},
        {{{"x@example.com?bcc=evil@example.net", "a,b@example.com"}, {}, {}},
         "mailto:x@example.com%3Fbcc%3Devil@example.net,a%2Cb@example.com"},
        {{{"zoë@example.com\r\nBcc: e@x"}, {}, {}}, "mailto:zo%C3%AB@example.com%0D%0ABcc%3A%20e@x"},
    };
    for (const auto& c : cases) {
        const std::string url = MyUtilities::mailtoURLForRecipients(c.recipients);
        EXPECT_EQ(url, c.expected);
        // Read back, no address adds a field.
        MailRecipients back = MyUtilities::splitURLstring(url);
        EXPECT_EQ(back.to.size(), c.recipients.to.size()) << url;
        EXPECT_EQ(back.cc.size(), c.recipients.cc.size()) << url;
        EXPECT_EQ(back.bcc.size(), c.recipients.bcc.size()) << url;
    }
}

} // namespace
