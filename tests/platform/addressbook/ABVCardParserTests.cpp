// The vCard reader and writer on their own, without address-book records.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include "addressbook/ABVCardParser.h"
#include "addressbook/ABVCardWriter.h"
#include "support/VCardText.h"

namespace {

// Parses text that must hold exactly one card. A wrong count is reported with EXPECT, since
// gtest's ASSERT macros return void and can't be used in a function with a result. Without a card
// it gives an empty contact, so front() is never called on an empty vector and the caller goes on
// to fail at its own checks. The reader's messages are dropped here; tests that look at them call
// ABVCardParser::parse themselves.
VCardContact parseOne(const std::string& text) {
    VCardParseResult r = ABVCardParser::parse(text);
    EXPECT_EQ(r.contacts.size(), 1u) << text;
    return r.contacts.empty() ? VCardContact{} : r.contacts.front();
}

std::string card(const std::string& body, const char* version = "3.0") {
    return std::string("BEGIN:VCARD\r\nVERSION:") + version + "\r\n" + body + "END:VCARD\r\n";
}

// Gives the exact vector type the contact fields have, so EXPECT_EQ can compare whole lists, order
// included. The call's parentheses also keep the commas of the list from splitting the macro's
// arguments. Used for categories and group members too.
std::vector<std::string> types(std::initializer_list<const char*> t) {
    return std::vector<std::string>(t.begin(), t.end());
}

} // namespace

TEST(ABVCardParser, PhoneExportIn21WithQuotedPrintableAndCharsets) {
    VCardParseResult r = ABVCardParser::parse(readVCardFixture("phone-2.1.vcf"));
    // ASSERT rather than EXPECT wherever a count guards an index: a failure leaves the test before
    // r.contacts[2] could read past the end.
    ASSERT_EQ(r.contacts.size(), 3u);
    EXPECT_EQ(r.skippedCards, 0);

    const VCardContact& de = r.contacts[0];
    EXPECT_EQ(de.lastName, "Müller");
    EXPECT_EQ(de.firstName, "Jürgen");
    EXPECT_EQ(de.note, "Première ligne\nZweite Zeile — Ende");  // soft line breaks joined
    ASSERT_EQ(de.phones.size(), 3u);
    EXPECT_EQ(de.phones[0].label.types, types({"CELL", "VOICE"}));
    EXPECT_EQ(de.phones[1].label.types, types({"HOME", "FAX"}));
    EXPECT_EQ(de.phones[2].label.types, types({"WORK"}));
    // A preference is a flag of its own and doesn't appear among the types: the list above is WORK
    // alone.
    EXPECT_TRUE(de.phones[2].label.preferred);
    ASSERT_EQ(de.emails.size(), 1u);
    EXPECT_EQ(de.emails[0].label.types, types({"HOME"}));  // INTERNET says nothing
    ASSERT_EQ(de.addresses.size(), 1u);
    EXPECT_EQ(de.addresses[0].value.street, "Straße 1");
    EXPECT_EQ(de.addresses[0].value.city, "Berlin");
    EXPECT_EQ(de.addresses[0].value.postalCode, "10115");
    EXPECT_EQ(de.addresses[0].value.country, "Deutschland");
    EXPECT_EQ(de.birthday, (VCardDate{1970, 3, 15}));
    // base64 continued on indented lines and ended by a blank line
    EXPECT_EQ(de.photo, readVCardFixture("red4x4.png"));
    EXPECT_EQ(de.photoType, "PNG");

    EXPECT_EQ(r.contacts[1].lastName, "Gonçalves");        // ISO-8859-1
    EXPECT_EQ(r.contacts[1].organization, "Café “Sol”");  // Windows-1252 quotes

    const VCardContact& jp = r.contacts[2];  // raw Shift_JIS, reading in SOUND;X-IRMC-N
    EXPECT_EQ(jp.lastName, "山田");
    EXPECT_EQ(jp.firstName, "太郎");
    EXPECT_EQ(jp.lastNamePhonetic, "ヤマダ");
    EXPECT_EQ(jp.firstNamePhonetic, "タロウ");
}

TEST(ABVCardParser, GroupedLabelsPhotoAndAccountsIn30) {
    VCardContact c = parseOne(readVCardFixture("grouped-3.0.vcf"));
    EXPECT_EQ(c.prefix, "Dr.");
    EXPECT_EQ(c.middleName, "Maria");
    EXPECT_EQ(c.suffix, "PhD");
    EXPECT_EQ(c.nickname, "Annie");
    EXPECT_EQ(c.organization, "Nordic Tools, Inc.");
    EXPECT_EQ(c.department, "Research");
    EXPECT_EQ(c.note, "Met at the fair, booth 12; likes tea.\nSecond line with a backslash \\ "
                      "here and more text to make the line fold nicely.");
    // A birthday without a year has nullopt there, not 0 or some agreed year, so it differs from
    // any date with a year.
    EXPECT_EQ(c.birthday, (VCardDate{std::nullopt, 7, 21}));

    ASSERT_EQ(c.emails.size(), 2u);
    // The reader hands on such a label with its _$!< and >!$_ marks as they stand; turning it into
    // something to show is left to others.
    EXPECT_EQ(c.emails[0].label.label, "_$!<Other>!$_");
    EXPECT_TRUE(c.emails[0].label.preferred);
    ASSERT_EQ(c.phones.size(), 5u);
    EXPECT_EQ(c.phones[2].value, "+46 8 555 000");
    EXPECT_EQ(c.phones[2].label.label, "Summer house");
    EXPECT_FALSE(c.phones[3].label.label);  // the label of item2 stays with item2
    ASSERT_EQ(c.addresses.size(), 1u);
    // A street of several lines is one string with "\n" between them, and the country code stands
    // in a field apart from the country's name.
    EXPECT_EQ(c.addresses[0].value.street, "Storgatan 5\nLägenhet 3");
    EXPECT_EQ(c.addresses[0].value.countryCode, "se");
    ASSERT_EQ(c.urls.size(), 1u);
    EXPECT_EQ(c.urls[0].label.label, "_$!<HomePage>!$_");
    ASSERT_EQ(c.dates.size(), 1u);
    EXPECT_EQ(c.dates[0].value, (VCardDate{2009, 6, 12}));
    EXPECT_EQ(c.dates[0].label.label, "_$!<Anniversary>!$_");
    ASSERT_EQ(c.relatedNames.size(), 1u);
    EXPECT_EQ(c.relatedNames[0].value, "Erik Lindqvist");

    ASSERT_EQ(c.instantMessages.size(), 2u);
    EXPECT_EQ(c.instantMessages[0].value, (VCardInstantMessage{"AIM", "annie_aim"}));
    EXPECT_EQ(c.instantMessages[1].value, (VCardInstantMessage{"Skype", "anna.lindqvist"}));
    EXPECT_EQ(c.instantMessages[1].label.types, types({"WORK"}));
    ASSERT_EQ(c.socialProfiles.size(), 1u);
    // The fields are service, URL, user name and a last one that stays empty, not absent, when the
    // card gives nothing for it.
    EXPECT_EQ(c.socialProfiles[0].value,
              (VCardSocialProfile{"twitter", "http://twitter.com/annalq", "annalq", ""}));
    EXPECT_EQ(c.photo, readVCardFixture("blue2x2.png"));
    EXPECT_EQ(c.uid, "7F3C1D2E-0000-4000-8000-000000000001:ABPerson");
}

TEST(ABVCardParser, ServerCardIn40WithDataURIAndGroupCard) {
    VCardParseResult r = ABVCardParser::parse(readVCardFixture("server-4.0.vcf"));
    ASSERT_EQ(r.contacts.size(), 2u);
    const VCardContact& c = r.contacts[0];
    ASSERT_EQ(c.phones.size(), 2u);
    EXPECT_EQ(c.phones[0].value, "+81-90-1111-2222");  // tel: URI
    EXPECT_EQ(c.phones[0].label.types, types({"CELL", "VOICE"}));
    EXPECT_TRUE(c.phones[0].label.preferred);  // PREF=1
    ASSERT_EQ(c.instantMessages.size(), 1u);
    EXPECT_EQ(c.instantMessages[0].value, (VCardInstantMessage{"Jabber", "kenji@jabber.example"}));
    EXPECT_EQ(c.birthday, (VCardDate{std::nullopt, 4, 12}));
    ASSERT_EQ(c.dates.size(), 1u);
    EXPECT_TRUE(c.dates[0].label.hasType("ANNIVERSARY"));
    ASSERT_EQ(c.relatedNames.size(), 1u);  // the urn: link is no name
    EXPECT_EQ(c.relatedNames[0].value, "Yuki Watanabe");
    EXPECT_TRUE(c.relatedNames[0].label.hasType("SPOUSE"));
    EXPECT_EQ(c.categories, types({"Friends", "Tokyo"}));
    EXPECT_EQ(c.photo, readVCardFixture("blue2x2.png"));
    EXPECT_EQ(c.photoType, "PNG");

    const VCardContact& g = r.contacts[1];
    EXPECT_EQ(g.kind, VCardKind::Group);
    EXPECT_EQ(g.formattedName, "Book club");
    ASSERT_EQ(g.members.size(), 1u);
    // A group's members are held in normalized form, so the contact's own uid has to pass through
    // the same function before the two can be compared. Comparing with the raw uid would tie the
    // test to how the fixture happens to spell it.
    EXPECT_EQ(g.members[0], VCardNormalizedUID(c.uid));
}

// Blanks after a URI's scheme are as blanks before a value: left out, so what is written reads
// back as itself.
TEST(ABVCardParser, BlanksAfterTelAndMailtoAreLeftOut) {
    // The TEL value has both a tab and a blank after its scheme, the EMAIL value a single blank.
    // The scheme itself is dropped as well, leaving the bare number and address.
    VCardContact c = parseOne("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nTEL;VALUE=uri:tel:\t +81-3-3333-4444\r\n"
                              "EMAIL:mailto: a@example.org\r\nEND:VCARD\r\n");
    ASSERT_EQ(c.phones.size(), 1u);
    EXPECT_EQ(c.phones[0].value, "+81-3-3333-4444");
    ASSERT_EQ(c.emails.size(), 1u);
    EXPECT_EQ(c.emails[0].value, "a@example.org");
}

// A scheme's control characters name no service, as a parameter's do not: two lines that differ
// only by them are one account.
TEST(ABVCardParser, ControlCharactersOfAnIMPPSchemeNameNoService) {
    // Three lines give two accounts. The tab in "x-fo\to" is dropped, which makes "x-foo"; the
    // "x-" is then no part of the service, so line one is foo/ann and line two repeats it. In the
    // third line X-SERVICE-TYPE wins over the scheme x-im and keeps its capital F.
    VCardContact c = parseOne("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nIMPP:x-fo\to:ann\r\nIMPP:x-foo:ann\r\n"
                              "IMPP;X-SERVICE-TYPE=Foo:x-im:bob\r\nEND:VCARD\r\n");
    ASSERT_EQ(c.instantMessages.size(), 2u);
    EXPECT_EQ(c.instantMessages[0].value, (VCardInstantMessage{"foo", "ann"}));
    EXPECT_EQ(c.instantMessages[1].value, (VCardInstantMessage{"Foo", "bob"}));
}

TEST(ABVCardParser, AndroidCustomRowsGiveNicknameRelatedNamesAndDates) {
    VCardContact c = parseOne(readVCardFixture("android-2.1.vcf"));
    EXPECT_EQ(c.nickname, "Lasse");
    // An absent label is std::nullopt, which isn't equal to an empty string, so a row that wrongly
    // got an empty label would fail.
    struct Want {
        std::string value;
        std::vector<std::string> types;
        std::optional<std::string> label;
    };
    // The rows stand in the order of the fixture, since they are compared by index. A relation
    // with a matching vCard type becomes that type, as SPOUSE does; others, such as Godmother and
    // Relative, are kept as a label with no type.
    const Want names[] = {{"Åsa", types({"SPOUSE"}), std::nullopt},
                          {"Karin", {}, "Godmother"},
                          {"Nils", {}, "Relative"}};
    ASSERT_EQ(c.relatedNames.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(c.relatedNames[i].value, names[i].value);
        EXPECT_EQ(c.relatedNames[i].label.types, names[i].types) << names[i].value;
        EXPECT_EQ(c.relatedNames[i].label.label, names[i].label) << names[i].value;
    }
    // the birthday row repeats BDAY and is no further date
    EXPECT_EQ(c.birthday, (VCardDate{1975, 3, 2}));
    // Dates follow the same split as the related names: the anniversary gets a type, while the
    // name day is known only by its label. The name day also has no year.
    ASSERT_EQ(c.dates.size(), 2u);
    EXPECT_EQ(c.dates[0].value, (VCardDate{2001, 6, 16}));
    EXPECT_EQ(c.dates[0].label.types, types({"ANNIVERSARY"}));
    EXPECT_EQ(c.dates[1].value, (VCardDate{std::nullopt, 11, 5}));
    EXPECT_EQ(c.dates[1].label.label, "Name day");
}

TEST(ABVCardParser, ALineThatCannotBeReadIsLeftOutAndItsCardKept) {
    VCardParseResult r = ABVCardParser::parse(readVCardFixture("broken-between.vcf"));
    ASSERT_EQ(r.contacts.size(), 3u);
    EXPECT_EQ(r.contacts[0].firstName, "Good");
    EXPECT_EQ(r.contacts[0].lastName, "First");
    EXPECT_EQ(r.contacts[1].lastName, "Broken");
    ASSERT_EQ(r.contacts[1].phones.size(), 1u) << "the line after the damaged one is read";
    EXPECT_EQ(r.contacts[1].phones[0].value, "123");
    EXPECT_EQ(r.contacts[2].lastName, "Second");
    // skippedCards counts whole cards lost. A single line left out is reported in messages but
    // doesn't raise this count.
    EXPECT_EQ(r.skippedCards, 0);
    ASSERT_EQ(r.messages.size(), 1u);
    // The number is counted from the start of the whole text, not of the card, and the message
    // text repeats it as its prefix.
    EXPECT_EQ(r.messages[0].line, 10);
    EXPECT_EQ(r.messages[0].text, "line 10: a line without \":\" (\"this line has no colon\"), the line left out");
}

TEST(ABVCardParser, DamagedStructureSkipsOnlyTheCardConcerned) {
    // One damaged text and what must come of it: how many contacts are still read, and the line
    // and part of the wording of the first message. Later messages aren't looked at, so a case may
    // give rise to more than one.
    struct Case {
        const char* name;
        std::string text;
        size_t cards;
        int messageLine;
        const char* says;  // the message names the card, by FN or N when it has been read
    };
    const std::string good = "BEGIN:VCARD\nVERSION:3.0\nFN:Ok\nEND:VCARD\n";
    const Case cases[] = {
        {"no END before the next BEGIN", "BEGIN:VCARD\nVERSION:3.0\nFN:Cut\n" + good, 1, 4,
         "(begun at line 1, \"Cut\"): a new card begins before END:VCARD"},
        {"the text ends inside a card", good + "BEGIN:VCARD\nFN:Cut\n", 1, 5,
         "(begun at line 5, \"Cut\"): the text ends before END:VCARD"},
        // a damaged line is left out, and its card kept
        {"an unclosed quote in a parameter",
         "BEGIN:VCARD\nTEL;TYPE=\"cell:123\nEND:VCARD\n" + good, 2, 2,
         "line 2: TEL: a parameter with an unclosed quote, the line left out"},
        {"a line without a property name", "BEGIN:VCARD\n:value\nEND:VCARD\n" + good, 2, 2,
         "line 2: a line without a property name (\":value\"), the line left out"},
        {"a line without a colon after N", "BEGIN:VCARD\nN:Doe;Jane;;;\nbroken\nEND:VCARD\n" + good,
         2, 3, "line 3: a line without \":\" (\"broken\"), the line left out"},
        {"a grouped line without a colon", "BEGIN:VCARD\nitem1.NOTE;X-A=1\nEND:VCARD\n" + good,
         2, 2, "line 2: NOTE: a line without \":\", the line left out"},
        {"stray text between cards is passed over", good + "garbage\n" + good, 2, 5,
         "text outside a card ignored"},
        {"a nested card that is no AGENT value", "BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\n"
                                                 "END:VCARD\nEND:VCARD\n", 1, 3,
         "(begun at line 1, \"A\"): a new card begins before END:VCARD"},
    };
    for (const auto& c : cases) {
        VCardParseResult r = ABVCardParser::parse(c.text);
        EXPECT_EQ(r.contacts.size(), c.cards) << c.name;
        // As an ASSERT inside the loop, this ends the whole test at the first case without a
        // message, so the cases after it aren't run then. It has to come before messages[0] is
        // read.
        ASSERT_FALSE(r.messages.empty()) << c.name;
        EXPECT_EQ(r.messages[0].line, c.messageLine) << c.name << ": " << r.messages[0].text;
        EXPECT_NE(r.messages[0].text.find(c.says), std::string::npos)
            << c.name << ": " << r.messages[0].text;
    }
}

TEST(ABVCardParser, AgentCardInside21CardIsPassedOver) {
    // An empty AGENT value lets a nested BEGIN:VCARD stand inside a card. The inner card becomes
    // no contact and its END:VCARD must not end the outer one, or TEL would fall outside every
    // card. Compare the nested card without AGENT in the test above, which is reported as damage.
    VCardParseResult r = ABVCardParser::parse(
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Boss;Big;;;\r\nAGENT:\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Helper;Little;;;\r\nEND:VCARD\r\n"
        "TEL;WORK:123\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Next;One;;;\r\nEND:VCARD\r\n");
    ASSERT_EQ(r.contacts.size(), 2u);
    // Reading messages[0] here is harmless when the list is empty: gtest evaluates what is
    // streamed only when the check has failed, and then there is at least one message. The same
    // form is used in other tests below.
    EXPECT_TRUE(r.messages.empty()) << r.messages[0].text;
    EXPECT_EQ(r.contacts[0].lastName, "Boss");
    ASSERT_EQ(r.contacts[0].phones.size(), 1u);  // the lines after the agent's card still count
    EXPECT_EQ(r.contacts[1].lastName, "Next");
}

TEST(ABVCardParser, ContentLineShapes) {
    // One phone line, with any lines that belong to it, and each part expected of it. The types
    // are expected in upper case and without PREF, which sets the flag instead.
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> types;
        bool preferred;
        std::optional<std::string> label;
        std::string value;
    };
    // In the group case the label comes before its TEL and the group is spelled item7 and ITEM7,
    // so neither order nor case may matter in matching them. In the folded case the line end and
    // the one tab go, and "55" with "5" gives "555".
    const Case cases[] = {
        {"bare 2.1 types", "TEL;CELL;VOICE:1\r\n", types({"CELL", "VOICE"}), false, {}, "1"},
        {"repeated TYPE", "TEL;TYPE=HOME;TYPE=FAX:2\r\n", types({"HOME", "FAX"}), false, {}, "2"},
        {"comma list with pref", "TEL;TYPE=work,pref:3\r\n", types({"WORK"}), true, {}, "3"},
        {"quoted list", "TEL;TYPE=\"cell,voice\":4\r\n", types({"CELL", "VOICE"}), false, {},
         "4"},
        {"group label read whatever the order",
         "item7.X-ABLabel:Boat\r\nITEM7.TEL:5\r\n", {}, false, "Boat", "5"},
        {"folded with a tab", "TEL;TYPE=HOME:55\r\n\t5\r\n", types({"HOME"}), false, {}, "555"},
        {"lower-case name and LF", "tel;type=home:6\n", types({"HOME"}), false, {}, "6"},
    };
    // The cards are all marked 3.0, so the bare types of the 2.1 form have to be understood
    // whatever version the card declares.
    for (const auto& c : cases) {
        VCardContact v = parseOne(card(c.body));
        ASSERT_EQ(v.phones.size(), 1u) << c.name;
        EXPECT_EQ(v.phones[0].label.types, c.types) << c.name;
        EXPECT_EQ(v.phones[0].label.preferred, c.preferred) << c.name;
        EXPECT_EQ(v.phones[0].label.label, c.label) << c.name;
        EXPECT_EQ(v.phones[0].value, c.value) << c.name;
    }
}

TEST(ABVCardParser, EveryShapeOfLineEndReadsTheSame) {
    // Holds the two constructs that depend on finding line ends: a folded NOTE, where the first of
    // two blanks marks the fold and the second is text, and a quoted-printable soft break. If the
    // soft break weren't joined, "break" would be a line without a colon and give a message.
    const std::string lines[] = {
        "BEGIN:VCARD", "VERSION:2.1", "N:Lee;Ann;;;", "NOTE:a folded",
        "  note", "X-LONG;ENCODING=QUOTED-PRINTABLE:soft=", "break", "TEL;CELL:1", "END:VCARD",
        "BEGIN:VCARD", "VERSION:2.1", "N:Two;Card;;;", "END:VCARD"};
    // In CR CR LF the extra CR must not come between a line and its continuation, or the fold and
    // the soft break would be lost.
    for (const char* end : {"\r\n", "\n", "\r", "\r\r\n"}) {
        std::string text;
        for (const auto& l : lines) text += l + end;
        VCardParseResult r = ABVCardParser::parse(text);
        // Names the line end in words, since the control characters themselves wouldn't show in a
        // failure message.
        std::string shown = end[0] == '\n' ? "LF" : std::string(end) == "\r" ? "CR"
                            : std::string(end) == "\r\n" ? "CRLF" : "CR CR LF";
        ASSERT_EQ(r.contacts.size(), 2u) << shown;
        EXPECT_TRUE(r.messages.empty()) << shown << ": " << r.messages[0].text;
        EXPECT_EQ(r.contacts[0].note, "a folded note") << shown;
        EXPECT_EQ(r.contacts[0].phones.size(), 1u) << shown;
        EXPECT_EQ(r.contacts[1].lastName, "Two") << shown;
    }
}

TEST(ABVCardParser, FilesJoinedIntoOneEachWithItsByteOrderMark) {
    const std::string bom = "\xEF\xBB\xBF";
    // The second mark stands in the middle of the text, straight before a BEGIN:VCARD that would
    // go unrecognized if the mark counted as part of its line. The third card has none, so a mark
    // may not be required between cards either.
    VCardParseResult r = ABVCardParser::parse(bom + card("FN:One\r\n") + bom +
                                              card("FN:Two\r\n") + card("FN:Three\r\n"));
    ASSERT_EQ(r.contacts.size(), 3u);
    EXPECT_EQ(r.contacts[1].formattedName, "Two");
    EXPECT_TRUE(r.messages.empty()) << r.messages[0].text;
}

TEST(ABVCardParser, TextEscapesAndStructuredValues) {
    // The N and ADR lines check the order of two steps: the value has to be split at bare
    // semicolons before the escapes are undone. Done the other way round, "O\;Brien" would become
    // two name parts.
    VCardContact c = parseOne(card(
        "N:O\\;Brien;Se\\,an;;;\r\n"
        "NOTE:a\\nb\\Nc\\\\d\\,e\\;f\\:g C:\\Temp\r\n"
        "ADR:PO Box 7;Suite 2;1 Main St;Town;ST;12345;Land\r\n"
        "ORG:Acme;Dept A;Team B\r\n"
        "TITLE:Boss \x01\x1b\tof\x7f it \x02\r\n"));
    EXPECT_EQ(c.lastName, "O;Brien");
    // control characters go, as no card can write them back; tab and DEL stay
    EXPECT_EQ(c.jobTitle, "Boss \tof\x7f it");
    EXPECT_EQ(c.firstName, "Se,an");
    EXPECT_EQ(c.note, "a\nb\nc\\d,e;f:g C:\\Temp");  // an unknown escape keeps its backslash
    ASSERT_EQ(c.addresses.size(), 1u);
    // The street is put together from the third, second and first parts of ADR, in that order, so
    // the street line comes first and the PO box last. Similarly ORG keeps its first part as the
    // organization and joins the rest with ", " as the department.
    EXPECT_EQ(c.addresses[0].value.street, "1 Main St\nSuite 2\nPO Box 7");
    EXPECT_EQ(c.organization, "Acme");
    EXPECT_EQ(c.department, "Dept A, Team B");
}

TEST(ABVCardParser, AnAddressGivenOnlyAsPrintedKeepsThatText) {
    // When all parts of ADR are empty, the LABEL parameter is taken as the street, its empty lines
    // dropped. Line breaks are understood both as "\n" and as "^n". The fourth ADR has neither
    // parts nor LABEL and gives no address, so four lines make three addresses.
    VCardContact c = parseOne(card(
        "N:A;B;;;\r\n"
        "ADR;TYPE=work;LABEL=\"Acme\\n1 Main St\\n\\nTown\":;;;;;;\r\n"
        "ADR;LABEL=\"PO Box 9^nTown\":;;;;;;\r\n"
        "ADR;TYPE=home;LABEL=\"2 Side St, Town\":;;2 Side St;Town;;;\r\n"
        "ADR;TYPE=home:;;;;;;\r\n",
        "4.0"));
    ASSERT_EQ(c.addresses.size(), 3u);
    EXPECT_EQ(c.addresses[0].value, (VCardAddress{"Acme\n1 Main St\nTown", "", "", "", "", ""}));
    EXPECT_EQ(c.addresses[0].label.types, types({"WORK"}));
    // The LABEL parameter is the printed address and must not end up as the name of the entry,
    // despite the similar word.
    EXPECT_EQ(c.addresses[0].label.label, std::nullopt);
    EXPECT_EQ(c.addresses[1].value.street, "PO Box 9\nTown");
    // with its parts given, the printed form adds nothing
    EXPECT_EQ(c.addresses[2].value, (VCardAddress{"2 Side St", "Town", "", "", "", ""}));
}

TEST(ABVCardParser, Dates) {
    // A text, whether parseDate takes it, and the date it must then give. For rejected texts the
    // date is left empty and not compared.
    struct Case {
        const char* text;
        bool ok;
        VCardDate date;
    };
    // Years 1604 and 0000 stand for no year, as "--" does. February 29 is taken without a year,
    // but with one it must exist: 2000 divides by 400 and is a leap year, 1900 divides by 100 only
    // and isn't. The hyphens are all or none, so "198504-12" is refused.
    const Case cases[] = {
        {"1985-04-12", true, {1985, 4, 12}},
        {"19850412", true, {1985, 4, 12}},
        {"1985-04-12T10:30:00Z", true, {1985, 4, 12}},
        {"--0412", true, {std::nullopt, 4, 12}},
        {"--04-12", true, {std::nullopt, 4, 12}},
        {"1604-04-12", true, {std::nullopt, 4, 12}},
        {"0000-04-12", true, {std::nullopt, 4, 12}},
        {"00000229", true, {std::nullopt, 2, 29}},
        {"--0229", true, {std::nullopt, 2, 29}},
        {"2000-02-29", true, {2000, 2, 29}},
        {"1900-02-29", false, {}},
        {"1985-13-01", false, {}},
        {"1985-04-31", false, {}},
        {"198504-12", false, {}},
        {"April 12", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // What parseDate leaves in d after a refusal isn't checked, so callers can't rely on it
        // from this test; they have to go by the return value.
        VCardDate d;
        EXPECT_EQ(ABVCardParser::parseDate(c.text, &d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d, c.date) << c.text;
        }
    }
    // a birthday that is not a date is left out with a message; the card stays
    VCardParseResult r = ABVCardParser::parse(card("FN:X\r\nBDAY:sometime\r\n"));
    ASSERT_EQ(r.contacts.size(), 1u);
    EXPECT_FALSE(r.contacts[0].birthday);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].line, 4);
}

TEST(ABVCardParser, AccountPropertiesOfEveryKind) {
    // Ten lines give nine accounts. "aim%20user" is percent-decoded to "aim user", so the X-AIM
    // line after it repeats a service and user already there. Only the first colon ends the
    // scheme, which leaves "@u:m.example" whole. X-MS-IMADDRESS names no service, and the account
    // is kept with an empty one.
    VCardContact c = parseOne(card(
        "X-JABBER;type=HOME:j@x.example\r\n"
        "X-ICQ:12345\r\n"
        "X-MSN:m@x.example\r\n"
        "X-YAHOO:yahoo_user\r\n"
        "X-SKYPE:sky.user\r\n"
        "IMPP;X-SERVICE-TYPE=AIM:aim:aim%20user\r\n"
        "X-AIM:aim user\r\n"  // the same account again, as some writers do
        "IMPP:ymsgr:other_yahoo\r\n"
        "IMPP:x-matrix:@u:m.example\r\n"
        "X-MS-IMADDRESS:ms@x.example\r\n"));
    // Only service and user are gathered, in card order; the labels, such as HOME on the first
    // line, aren't part of this comparison.
    std::vector<VCardInstantMessage> got;
    for (const auto& im : c.instantMessages) got.push_back(im.value);
    std::vector<VCardInstantMessage> want{
        {"Jabber", "j@x.example"}, {"ICQ", "12345"},    {"MSN", "m@x.example"},
        {"Yahoo", "yahoo_user"},   {"Skype", "sky.user"}, {"AIM", "aim user"},
        {"Yahoo", "other_yahoo"},  {"matrix", "@u:m.example"}, {"", "ms@x.example"}};
    EXPECT_EQ(got, want);
}

// A photo given as a link is not image data: the card keeps the link as a line of its own, not
// fetched; image data in any of its forms is the photo; anything else is left out with a word.
TEST(ABVCardParser, APhotoLinkIsKeptAsALine) {
    struct Case {
        const char* line;
        // Tells whether the photo field ends up with bytes. It says nothing of the line itself: a
        // link has false here, yet its line is kept.
        bool kept;
        const char* message;
    } cases[] = {
        {"PHOTO;VALUE=uri:https://pics.example/p.jpg", false, ""},
        {"PHOTO;VALUE=URL;TYPE=JPEG:http://pics.example/p.jpg", false, ""},
        {"PHOTO:data:image/png;base64,iVBORw0KGgo=", true, ""},
        {"PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=", true, ""},
        {"PHOTO:", false, ""},
        // base64 without its ENCODING parameter is not taken for image data
        {"PHOTO;TYPE=JPEG:/9j/4AAQSkZJRg==", false, "line 4: PHOTO: cannot be read as image data, left out"},
    };
    for (const auto& c : cases) {
        VCardParseResult r = ABVCardParser::parse(card(std::string("FN:P\r\n") + c.line + "\r\n"));
        ASSERT_EQ(r.contacts.size(), 1u) << c.line;
        EXPECT_EQ(r.contacts[0].photo.empty(), !c.kept) << c.line;
        std::vector<std::string> texts;
        for (const auto& m : r.messages) texts.push_back(m.text);
        // Links and an empty PHOTO pass without a message; only a value that is present but
        // unreadable gets one. Comparing the whole list also catches any extra message.
        EXPECT_EQ(texts, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.line;
        // Worked out from the line instead of being a column of the table: among these cases only
        // the two links contain "://". A new case with that sequence in its data would need a
        // different test here.
        const bool link = std::string_view(c.line).find("://") != std::string_view::npos;
        // The kept line must be the original one with its parameters, so that VALUE=uri or
        // TYPE=JPEG aren't lost along with the photo.
        EXPECT_EQ(r.contacts[0].keptLines, link ? std::vector<std::string>{c.line} : std::vector<std::string>{})
            << c.line;
    }
}

TEST(ABVCardParser, DamagedPhotoIsLeftOutAndTheCardKept) {
    // "@" is no base64 character, so although the encoding is declared there is nothing to decode.
    // The message has to name the property.
    VCardParseResult r = ABVCardParser::parse(card("FN:P\r\nPHOTO;ENCODING=b;TYPE=JPEG:@@@@\r\n"));
    ASSERT_EQ(r.contacts.size(), 1u);
    EXPECT_TRUE(r.contacts[0].photo.empty());
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].text.find("PHOTO"), std::string::npos);
}

TEST(ABVCardParser, FilesInUTF16) {
    const std::string text = card("N:Çelik;Ayşe;;;\r\n");
    // Turns the UTF-8 text into UTF-16 in the given byte order. It handles one-byte and two-byte
    // sequences only, so a character from U+0800 up in the text above would come out wrong.
    auto utf16 = [&](bool littleEndian, bool bom) {
        std::string out;
        if (bom) out += littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        std::string u;  // the text is Latin-1 range plus ş (U+015F)
        for (size_t i = 0; i < text.size(); ++i) {
            // The cast matters where char is signed: a byte from 0x80 up would otherwise become a
            // huge unsigned value, and the masks and shifts would start from that.
            unsigned cp = (unsigned char)text[i];
            if (cp >= 0x80) {  // two-byte UTF-8 sequence
                // Takes five bits of the first byte and six of the second, moving i past the
                // latter. For ş, bytes C5 9F: 0x05 shifted by 6 is 0x140, with 0x1F it is 0x15F.
                cp = ((cp & 0x1F) << 6) | ((unsigned char)text[++i] & 0x3F);
            }
            char hi = char(cp >> 8), lo = char(cp & 0xFF);
            out += littleEndian ? std::string{lo, hi} : std::string{hi, lo};
        }
        return out;
    };
    for (bool le : {true, false}) {
        // Without the mark, the byte order can only be told from the bytes themselves: the text
        // starts with "B", stored as 42 00 in little-endian order and 00 42 in big-endian.
        for (bool bom : {true, false}) {
            VCardContact c = parseOne(utf16(le, bom));
            EXPECT_EQ(c.firstName, "Ayşe") << le << bom;
            EXPECT_EQ(c.lastName, "Çelik") << le << bom;
        }
    }
}

TEST(ABVCardParser, TextWithoutCharsetThatIsNotUTF8IsReadAsWindows1252) {
    // The note is what tells Windows-1252 from ISO-8859-1: both read FC and F6 as ü and ö, but 93
    // and 94 are curly quotes only in Windows-1252 and control codes in the other.
    VCardContact c = parseOne(card("N:M\xFCller;J\xF6rg;;;\r\nNOTE:\x93quoted\x94\r\n", "2.1"));
    EXPECT_EQ(c.lastName, "Müller");
    EXPECT_EQ(c.firstName, "Jörg");
    EXPECT_EQ(c.note, "“quoted”");
}

// ---- writer ---------------------------------------------------------------------------------

TEST(ABVCardWriter, FoldsAt75OctetsWithoutSplittingUTF8) {
    // Units of one, two, three and four octets, so that the limit falls at different places within
    // a character. With 語, 23 of them after "NOTE:" make 5 + 69 = 74 octets, and a 24th would give
    // 77, so that line has to stop short of 75.
    for (const std::string& unit : {std::string("a"), std::string("é"), std::string("語"),
                                    std::string("😀")}) {
        std::string value;
        for (int i = 0; i < 200; ++i) value += unit;
        std::string out;
        ABVCardWriter::appendFolded(out, "NOTE:" + value);
        size_t start = 0;
        std::string joined;
        while (start < out.size()) {
            size_t end = out.find("\r\n", start);
            // Every line must end in CRLF, the last one too; appendFolded writes complete lines,
            // and this loop relies on it to come to its end.
            ASSERT_NE(end, std::string::npos);
            std::string_view line(out.data() + start, end - start);
            // The limit counts the blank that starts a continuation line but not the CRLF.
            EXPECT_LE(line.size(), 75u) << unit;
            if (start > 0) {
                ASSERT_EQ(line[0], ' ');
                // This one blank was added by the folding. It has to go before the pieces are
                // joined, or the result would differ from the input at each fold.
                line.remove_prefix(1);
            }
            // no physical line starts inside a UTF-8 sequence
            if (!line.empty()) {
                // In UTF-8, bytes of the form 10xxxxxx continue a character. Masking with 0xC0
                // keeps the two top bits, so 0x80 here would mean that the fold cut a character in
                // two.
                EXPECT_NE((unsigned char)line[0] & 0xC0, 0x80) << unit;
            }
            joined += line;
            start = end + 2;
        }
        EXPECT_EQ(joined, "NOTE:" + value);
    }
}

TEST(ABVCardWriter, EscapesTextAndDropsControlCharacters) {
    // CRLF, a lone CR and a lone LF each become a single escaped line break, so CRLF must be taken
    // as a pair and not as two. A tab is kept as it is, while \x01 disappears.
    EXPECT_EQ(ABVCardWriter::escapeText("a,b;c\\d\ne\r\nf\rg\x01h\tk"),
              "a\\,b\\;c\\\\d\\ne\\nf\\ng" "h\tk");
}

TEST(ABVCardWriter, EveryFieldSurvivesWritingAndReading) {
    // Fill in every field with values that are awkward to write: separators, quotes, backslashes
    // and text beyond ASCII. A field left empty here would compare equal even if the writer didn't
    // know it, so a new field is covered only once it gets a value in this test.
    VCardContact c;
    c.firstName = "Zoë";
    c.lastName = "O'Neil; Jr";
    c.middleName = "A,B";
    c.prefix = "Ms.";
    c.suffix = "III";
    c.nickname = "Zo, the \"great\"";
    c.firstNamePhonetic = "ゾエ";
    c.lastNamePhonetic = "オニール";
    c.middleNamePhonetic = "エー";
    c.organization = "Back\\slash Ltd";
    c.department = "R;D";
    c.jobTitle = "Boss";
    // A backslash straight before a line break checks that the two escapes don't run together, and
    // the 300 x's force folding, with a three-octet character after them.
    c.note = "line one\nline two, with comma; and semicolon\\\n" + std::string(300, 'x') + "語";
    // The hardest date to carry: there is no year, and the day doesn't exist in most years. It
    // must be written in a form that parseDate accepts, such as --0229.
    c.birthday = VCardDate{std::nullopt, 2, 29};
    // Each entry is a label followed by its value, and the label holds the types, the free label
    // text and the preferred flag, in this order. The entries of the other lists below are built
    // likewise.
    c.phones = {{{{"CELL", "VOICE"}, {}, true}, "+1 555 0100"},
                {{{}, "Boat, big", false}, "+1 555 0101"}};
    c.emails = {{{{"HOME"}, {}, false}, "z@example.com"}};
    c.urls = {{{{}, "_$!<HomePage>!$_", false}, "https://example.com/?a=1;b=2"}};
    c.addresses = {{{{"WORK"}, {}, false},
                    {"1 Road\nFloor 2", "Città", "CA", "90210", "USA", "us"}}};
    c.dates = {{{{}, "_$!<Anniversary>!$_", false}, {2001, 9, 30}}};
    c.relatedNames = {{{{}, "_$!<Mother>!$_", false}, "Ann"}};
    c.instantMessages = {{{{"HOME"}, {}, false}, {"AIM", "zo 100%"}},
                         {{{}, "Gaming", false}, {"Steam", "zo;zo"}}};
    c.socialProfiles = {{{}, {"twitter", "https://twitter.com/zo", "zo\"x", "id:1"}}};
    // The length is given because the literal contains NUL bytes, at which a string made from the
    // pointer alone would end. The 500 bytes after it make the base64 text long enough to need
    // folding.
    c.photo = std::string("\x89PNG\r\n\x1a\n\0\0\0\r", 12) + std::string(500, '\xAB');
    c.photoType = "PNG";
    // The comma in "A,B" belongs to the name, while CATEGORIES also separates its entries by
    // commas. Without escaping, three categories would come back.
    c.categories = {"Friends", "A,B"};
    c.uid = "u-1";
    c.formattedName = "Ms. Zoë A,B O'Neil; Jr III";

    std::string text = ABVCardWriter::write({c});
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
    VCardParseResult r = ABVCardParser::parse(text);
    ASSERT_EQ(r.contacts.size(), 1u) << text;
    EXPECT_TRUE(r.messages.empty());
    VCardContact back = r.contacts[0];
    // The line number tells where the card was read, so it isn't something the writer carries. It
    // is made equal first, as otherwise the comparison of the whole contact could fail for that
    // alone.
    back.line = c.line;
    // the reader lists the implied INTERNET type nowhere, and the writer adds nothing else
    EXPECT_EQ(back, c) << text;
}

TEST(ABVCardWriter, GroupCardListsItsMembers) {
    // The comma in the name has to survive escaping. The member ids are plain ones that
    // normalizing leaves as they are, so they can be compared directly.
    VCardContact g;
    g.kind = VCardKind::Group;
    g.formattedName = "Team, core";
    g.members = {"A-1", "B-2"};
    VCardContact back = parseOne(ABVCardWriter::write({g}));
    EXPECT_EQ(back.kind, VCardKind::Group);
    EXPECT_EQ(back.formattedName, "Team, core");
    EXPECT_EQ(back.members, types({"A-1", "B-2"}));
}

TEST(ABVCardParser, CardsOfTheApplicationsOwnWriter) {
    // LF line ends, no folding, "\:" escapes, lower-case type parameters, an empty type for a
    // phone without a label, grouped accounts and a country code in X-ABADR
    VCardContact c = parseOne(
        "BEGIN:VCARD\nVERSION:3.0\nN:Meyer;Eva;;;\nFN:Eva Meyer\n"
        "NOTE:Call at 10\\:30\\; bring the forms\\nthanks\n"
        "BDAY;value=date:1980-01-02\n"
        "EMAIL;type=INTERNET;type=HOME;type=pref:eva@example.com\n"
        "TEL;type=;type=pref:555\n"
        "item1.ADR;type=Work;type=pref:;;Main St 1;Bonn;;53111;Germany\n"
        "item1.X-ABADR:de\n"
        "item2.X-AIM;type=pref:eva_aim\nitem2.X-ABLabel:Games\n"
        "PHOTO;TYPE=JPEG;ENCODING=BASE64:/9j/4AAQ\n"
        "END:VCARD\n");
    EXPECT_EQ(c.note, "Call at 10:30; bring the forms\nthanks");
    EXPECT_EQ(c.birthday, (VCardDate{1980, 1, 2}));
    ASSERT_EQ(c.phones.size(), 1u);
    EXPECT_TRUE(c.phones[0].label.types.empty());
    ASSERT_EQ(c.addresses.size(), 1u);
    EXPECT_EQ(c.addresses[0].label.types, types({"WORK"}));
    EXPECT_EQ(c.addresses[0].value.countryCode, "de");
    ASSERT_EQ(c.instantMessages.size(), 1u);
    EXPECT_EQ(c.instantMessages[0].value, (VCardInstantMessage{"AIM", "eva_aim"}));
    EXPECT_EQ(c.instantMessages[0].label.label, "Games");
    // Eight base64 characters make six bytes. The length has to be given, as the fifth byte is NUL
    // and would end the literal early.
    EXPECT_EQ(c.photo, std::string("\xFF\xD8\xFF\xE0\x00\x10", 6));
    EXPECT_EQ(c.photoType, "JPEG");
}

TEST(ABVCardParser, OnlyAnEncodingParameterMakesAValueQuotedPrintable) {
    // The words of an encoding in another parameter's value say nothing: a value ending in "="
    // there is no soft line break, and END:VCARD after it ends the card.
    struct Case {
        const char* what;
        std::string card;
    };
    const Case cases[] = {
        {"a photo type", card("N:A;B;;;\r\nPHOTO;ENCODING=b;TYPE=QUOTED-PRINTABLE:iVBORw0KGgo=\r\n")},
        {"a service name", card("N:A;B;;;\r\nIMPP;X-SERVICE-TYPE=quoted-printable:x-qp:zo=\r\n")},
        {"a quoted type", card("N:A;B;;;\r\nNOTE;TYPE=\"x,QUOTED-PRINTABLE\":ends with =\r\n")},
    };
    for (const auto& c : cases) {
        // The card added at the end is the probe: if the "=" were taken as a soft line break,
        // END:VCARD would be joined to the value and the first card would run into this one.
        VCardParseResult r = ABVCardParser::parse(c.card + card("N:Next;One;;;\r\n"));
        ASSERT_EQ(r.contacts.size(), 2u) << c.what;
        EXPECT_EQ(r.skippedCards, 0) << c.what;
        EXPECT_EQ(r.contacts[1].lastName, "Next") << c.what;
    }
    // Beyond the count of cards, the values themselves must keep their final "=": as base64
    // padding here, and as part of the user name in the next check.
    EXPECT_EQ(parseOne(cases[0].card).photo, std::string("\x89PNG\r\n\x1a\n", 8));
    auto im = parseOne(cases[1].card).instantMessages;
    ASSERT_EQ(im.size(), 1u);
    EXPECT_EQ(im[0].value, (VCardInstantMessage{"quoted-printable", "zo="}));

    // ENCODING= and the bare 2.1 parameter still declare it
    EXPECT_EQ(parseOne(card("NOTE;ENCODING=QUOTED-PRINTABLE:one=\r\n two=3D\r\n", "2.1")).note,
              "one two=");
    // After a soft break, the next line is taken as it stands. In the check above its leading
    // blank is therefore text and not a fold mark, giving "one two="; here there is no blank, and
    // the halves meet directly.
    EXPECT_EQ(parseOne(card("NOTE;CHARSET=UTF-8;QUOTED-PRINTABLE:one=\r\ntwo\r\n", "2.1")).note,
              "onetwo");
}

TEST(ABVCardParser, ParameterValuesAreReadAsUTF8LikeValues) {
    // The card mixes UTF-8 in the EMAIL line with single-byte text in the others, so one choice of
    // charset for the whole text would garble one or the other. The TEL line declares its charset,
    // and this must hold for its parameters as well as its value.
    VCardContact c = parseOne(card(
        "N:A;B;;;\r\n"
        "IMPP;X-SERVICE-TYPE=Caf\xE9:x-cafe:zo\r\n"
        "X-SOCIALPROFILE;type=twitter;x-user=\"J\xF6rg \x93J\x94\":https://twitter.com/j\r\n"
        "item1.TEL;CHARSET=ISO-8859-1;type=\xC9t\xE9:555\r\n"
        "EMAIL;X-NOTE=\"déjà\":a@example.com\r\n"));
    ASSERT_EQ(c.instantMessages.size(), 1u);
    EXPECT_EQ(c.instantMessages[0].value.service, "Café");
    ASSERT_EQ(c.socialProfiles.size(), 1u);
    EXPECT_EQ(c.socialProfiles[0].value.username, "Jörg “J”");
    ASSERT_EQ(c.phones.size(), 1u);
    // a word that is no vCard type is the value's own label
    EXPECT_EQ(c.phones[0].label.label, "Été");
    EXPECT_TRUE(c.phones[0].label.types.empty());
    // 75 and more bytes that are not UTF-8 in a row, as found by fuzzing
    std::string bytes(80, '\x80');
    // Runs through 0x80 to 0xBF and starts over: index 63 gives BF, index 64 gives 80 again. All
    // of these are UTF-8 continuation bytes, so there is no start of a character anywhere in the
    // run.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(0x80 + i % 0x40);
    c = parseOne(card("N:A;B;;;\r\nIMPP;X-SERVICE-TYPE=" + bytes + ":x-y:zo\r\n"));
    ASSERT_EQ(c.instantMessages.size(), 1u);
    std::string expected;
    // The expected text comes from the converter, since the range includes codes to which
    // Windows-1252 assigns no character. What is checked is thus that the parameter goes through
    // this same conversion, not the mapping itself.
    ASSERT_TRUE(ABVCardParser::convertToUTF8(bytes, "windows-1252", &expected));
    EXPECT_EQ(c.instantMessages[0].value.service, expected);
}

TEST(ABVCardWriter, FoldingAlwaysAdvancesOverBytesThatAreNotUTF8) {
    // a line that never reaches a character boundary within 75 octets
    for (size_t run : {74u, 75u, 76u, 200u, 1000u}) {
        std::string line = "IMPP;X-SERVICE-TYPE=" + std::string(run, '\xBF') + ":x-y:zo";
        std::string out;
        ABVCardWriter::appendFolded(out, line);
        std::string joined;
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            EXPECT_LE(end - start, 75u) << run;
            // The first line is taken whole, later ones without their leading blank. If the first
            // is 75 octets long, the second starts at 77 and its text at 78, one octet less than
            // the distance to its end.
            joined += out.substr(start == 0 ? 0 : start + 1, end - start - (start == 0 ? 0 : 1));
            start = end + 2;
        }
        EXPECT_EQ(joined, line) << run;
    }
}

TEST(ABVCardWriter, ParameterValuesAreTokensOrQuoted) {
    struct Case {
        std::string service;
        std::string written;  // the parameter as it stands in the card
        std::string readBack;
    };
    // A value of letters, digits and hyphens is written bare; the others here are put in quotes.
    // Inside them a quote becomes ^', a line break ^n and a caret ^^, since a quote can't stand
    // there itself. The colon after each written form makes sure that nothing more follows the
    // value.
    const Case cases[] = {
        {"AIM", "X-SERVICE-TYPE=AIM:", "AIM"},
        {"quoted-printable", "X-SERVICE-TYPE=quoted-printable:", "quoted-printable"},
        {"My IM", "X-SERVICE-TYPE=\"My IM\":", "My IM"},
        {"a;b:c,d=e", "X-SERVICE-TYPE=\"a;b:c,d=e\":", "a;b:c,d=e"},
        {"say \"hi\" ^", "X-SERVICE-TYPE=\"say ^'hi^' ^^\":", "say \"hi\" ^"},
        {"two\nlines\x01", "X-SERVICE-TYPE=\"two^nlines\":", "two\nlines"},
        {"Caf\xE9", "X-SERVICE-TYPE=\"Café\":", "Café"},  // not UTF-8: read as Windows-1252
        {"Café", "X-SERVICE-TYPE=\"Café\":", "Café"},
    };
    for (const auto& c : cases) {
        VCardContact contact;
        contact.lastName = "A";
        contact.instantMessages = {{{}, {c.service, "zo"}}};
        std::string text = ABVCardWriter::write({contact});
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        VCardContact back = parseOne(text);
        ASSERT_EQ(back.instantMessages.size(), 1u) << text;
        EXPECT_EQ(back.instantMessages[0].value.service, c.readBack) << text;
    }
    // a photo type that is no image type gives way to the type the bytes show
    VCardContact contact;
    contact.lastName = "A";
    contact.photo = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\x3D');
    contact.photoType = "QUOTED-PRINTABLE";
    // Written twice so that the second card would be drawn into the first if the type were taken
    // for an encoding. The count of two below depends on that not happening.
    std::string text = ABVCardWriter::write({contact, contact});
    EXPECT_EQ(text.find("QUOTED-PRINTABLE"), std::string::npos) << text;
    VCardParseResult r = ABVCardParser::parse(text);
    ASSERT_EQ(r.contacts.size(), 2u) << text;
    EXPECT_EQ(r.contacts[0].photo, contact.photo);
    EXPECT_EQ(r.contacts[0].photoType, "PNG");
}

TEST(ABVCardParser, ParameterFormsReadAsTheWriterWritesThem) {
    // Each form is read, written, read and written again: the two texts are equal and the
    // second reading gives the cards of the first. `kept` is what the first reading shows.
    struct Case {
        const char* what;
        std::string line;
        std::string kept;  // "" when nothing is checked beyond the round trip
        const char* message;  // part of the reader's message, or null for none
    };
    // Sums up the label of the first value found, looking at phones, accounts, profiles and
    // e-mails in turn. Each type is followed by a comma, then come the free label and the flag:
    // TEL;WORK;PREF gives "WORK, pref". A contact with none of these gives "no value", which can't
    // be mistaken for an empty label.
    auto firstLabel = [](const VCardContact& c) -> std::string {
        const VCardLabel* l = !c.phones.empty() ? &c.phones[0].label
                              : !c.instantMessages.empty() ? &c.instantMessages[0].label
                              : !c.socialProfiles.empty() ? &c.socialProfiles[0].label
                              : !c.emails.empty() ? &c.emails[0].label : nullptr;
        if (!l) return "no value";
        std::string s;
        for (const auto& t : l->types) s += t + ",";
        if (l->label) s += "label " + *l->label;
        if (l->preferred) s += " pref";
        return s;
    };
    // Lines containing a NUL are built with an explicit length, which must be corrected whenever
    // their text is changed: "X-SOCIALPROFILE;" is 16 characters, and NUL, colon and "s" make 19.
    // The message for that line shows the NUL as a blank.
    const Case cases[] = {
        {"bare word of no known type", "X-AIM;t:P", "", "X-AIM: parameter \"t\" without a value left out"},
        {"bare known types", "TEL;cell;VOICE:1", "CELL,VOICE,", nullptr},
        {"bare X- type is a label", "TEL;X-Boat:2", "label Boat", nullptr},
        {"bare pref", "TEL;WORK;PREF:3", "WORK, pref", nullptr},
        {"bare word on IMPP", "IMPP;home;zzz:aim:q", "HOME,", "IMPP: parameter \"zzz\""},
        {"typed word on an X- account", "X-AIM;TYPE=t:P", "label t", nullptr},
        {"NUL as a parameter", std::string("X-SOCIALPROFILE;\0:s", 19), "", "X-SOCIALPROFILE: parameter \" \""},
        {"NUL in a type", std::string("X-SOCIALPROFILE;TYPE=tw\0itter:http://x/y", 40), "", nullptr},
        {"type written as the service", "X-SOCIALPROFILE;TYPE=twitter;TYPE=X-A;TYPE=tw\xC3\x9Fitter:http://x/y", "X-A,", nullptr},
        {"empty type before the service", "X-SOCIALPROFILE;TYPE=;TYPE=home:http://x/y", "", nullptr},
        {"controls in a quoted service", "IMPP;X-SERVICE-TYPE=\"A\x02I\tM\":aim:q", "", nullptr},
        {"empty type", "TEL;TYPE=:4", "", nullptr},
        {"empty quoted type", "EMAIL;TYPE=\"\":a@b", "", nullptr},
        {"quoted list", "TEL;TYPE=\"work,voice\":5", "WORK,VOICE,", nullptr},
        {"quoted label with a caret escape", "TEL;TYPE=\"x-say ^'hi^'\":6", "label say \"hi\"", nullptr},
        {"repeated type", "TEL;TYPE=HOME;type=home;TYPE=HOME,home:7", "HOME,", nullptr},
        {"empty name", "TEL;=x;TYPE=CELL:8", "CELL,", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VCardParseResult first = ABVCardParser::parse(card("N:A;B;;;\r\nFN:B A\r\n" + c.line + "\r\n"));
        ASSERT_EQ(first.contacts.size(), 1u);
        if (!c.kept.empty()) {
            EXPECT_EQ(firstLabel(first.contacts[0]), c.kept);
        }
        if (c.message) {
            ASSERT_EQ(first.messages.size(), 1u);
            EXPECT_NE(first.messages[0].text.find(c.message), std::string::npos)
                << first.messages[0].text;
            // Searching backwards from position 0 can only match at the very start, so this is a
            // test for a prefix. BEGIN, VERSION, N and FN come first, which makes the line under
            // test the fifth.
            EXPECT_EQ(first.messages[0].text.rfind("line 5: ", 0), 0u) << first.messages[0].text;
        } else {
            EXPECT_TRUE(first.messages.empty()) << first.messages[0].text;
        }
        const std::string written = ABVCardWriter::write(first.contacts);
        VCardParseResult second = ABVCardParser::parse(written);
        ASSERT_EQ(second.contacts.size(), 1u) << written;
        // Whatever the reader complained about the first time must be gone from what the writer
        // produces, so the second reading has to be silent for every case.
        EXPECT_TRUE(second.messages.empty()) << second.messages[0].text;
        second.contacts[0].line = first.contacts[0].line;
        EXPECT_EQ(second.contacts[0], first.contacts[0]) << written;
        // Having equal contacts isn't enough: the text must be stable too, so that reading and
        // writing a card again and again never changes it.
        EXPECT_EQ(ABVCardWriter::write(second.contacts), written);
    }
}
