// The vCard 3.0 text of one person: golden cards, escaping, and what two readers make of them.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include "AddressBookFixture.h"
#include "addressbook/ABVCard.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"
#include "support/TemporaryFolder.h"

namespace {

using Label = std::optional<std::string>;

// Shared base for the card tests. The static helpers build labelled multi-values and dates, and
// card() turns a set of values into exported text. The book, the delegate settings and the
// utilities object come from AddressBookFixture, so a test changes what is exported by setting
// delegate flags before it asks for the text.
class VCardTest : public AddressBookFixture {
protected:
    // Values are added in the order written, and that order matters: the writer marks the first
    // value of a property with type=pref. A label of std::nullopt stands for a value without a
    // label. A refused value fails the test through EXPECT_TRUE, but the remaining values are
    // still added.
    static ABMutableMultiValueRef labelled(ABPropertyType type,
                                           std::initializer_list<std::pair<ABValue, Label>> values) {
        ABMutableMultiValueRef m = ABMultiValueCreateMutable(type);
        for (const auto& [value, label] : values) EXPECT_TRUE(ABMultiValueAddValueAndLabel(m, value, label));
        return m;
    }
    static ABMutableMultiValueRef strings(std::initializer_list<std::pair<ABValue, Label>> values) {
        return labelled(kABMultiStringPropertyType, values);
    }
    static ABMutableMultiValueRef dicts(std::initializer_list<std::pair<ABValue, Label>> values) {
        return labelled(kABMultiDictionaryPropertyType, values);
    }
    static ABDictionary im(const std::string& service, const std::string& user) {
        return {{kABPersonInstantMessageServiceKey, service}, {kABPersonInstantMessageUsernameKey, user}};
    }
    // Month and day are padded to two digits to suit the yyyy-MM-dd pattern, so day(1980, 2, 3)
    // parses "1980-02-03". The year is not padded and needs four digits. The fixed en_US_POSIX
    // locale keeps the user's regional settings out of the parse. The result is dereferenced
    // directly, so the arguments must form a real date.
    static NSDate day(int year, int month, int dayOfMonth) {
        NSDateFormatter f;
        f.setLocale(NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
        f.setDateFormat("yyyy-MM-dd");
        return *f.dateFromString(std::to_string(year) + "-" + (month < 10 ? "0" : "") + std::to_string(month) +
                                 "-" + (dayOfMonth < 10 ? "0" : "") + std::to_string(dayOfMonth));
    }
    // Each call builds a new person from the values and exports it under whatever delegate
    // settings hold at that moment.
    std::string card(Values values) { return utilities.getVcardString(person(values)); }
};

// The cards of the writer's edge cases, whole.
TEST_F(VCardTest, GoldenCards) {
    // Needed by the note case, whose NOTE line would otherwise be left out. The other cases hold
    // no note, so the setting does not alter their cards.
    delegate.exportNoteInVcard = true;
    struct Case {
        const char* what;
        Values values;
        std::string expected;
    };
    // The cases fix the choice between two forms. A label with a type of its own goes into the
    // line, as in EMAIL;type=INTERNET;type=HOME. Any other label needs a group: itemN on the value
    // line and again on an X-ABLabel line. Addresses take a group even with a plain home label,
    // which is why the address is item4 and the instant message item5 in the third case. A country
    // code goes on an X-ABADR line under its address's number.
    const Case cases[] = {
        {"no fields at all", {}, "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:\nEND:VCARD\n"},
        {"home then work e-mail",
         {{kABPersonFirstNameProperty, "Ann"},
          {kABPersonEmailProperty, strings({{"ann@home.example", kABHomeLabel}, {"ann@work.example", kABWorkLabel}})}},
         "BEGIN:VCARD\nVERSION:3.0\nN:;Ann;;;\nFN:Ann\n"
         "EMAIL;type=INTERNET;type=HOME;type=pref:ann@home.example\n"
         "EMAIL;type=INTERNET;type=WORK:ann@work.example\nEND:VCARD\n"},
        {"group numbers in order",
         {{kABPersonFirstNameProperty, "Ann"},
          {kABPersonEmailProperty, strings({{"a@x.example", "Private"}})},
          {kABPersonPhoneProperty, strings({{"555 0100", "Car"}})},
          {kABPersonURLProperty, strings({{"http://x.example/a", kABPersonHomePageLabel}})},
          {kABPersonAddressProperty,
           dicts({{ABDictionary{{kABPersonAddressStreetKey, "1 Main St"}, {kABPersonAddressCityKey, "Springfield"}},
                   kABHomeLabel}})},
          {kABPersonInstantMessageProperty, dicts({{im("AIM", "gamer"), "Gaming"}})}},
         "BEGIN:VCARD\nVERSION:3.0\nN:;Ann;;;\nFN:Ann\n"
         "item1.EMAIL;type=INTERNET;type=pref:a@x.example\nitem1.X-ABLabel:Private\n"
         "item2.TEL;type=pref:555 0100\nitem2.X-ABLabel:Car\n"
         "item3.URL;type=pref:http://x.example/a\nitem3.X-ABLabel:_$!<HomePage>!$_\n"
         "item4.ADR;type=Home;type=pref:;;1 Main St;Springfield;;;\n"
         "item5.X-AIM;type=pref:gamer\nitem5.X-ABLabel:Gaming\nEND:VCARD\n"},
        {"mobile then iPhone, then a phone without label",
         {{kABPersonPhoneProperty, strings({{"0100", kABPersonPhoneMobileLabel},
                                            {"0101", kABPersonPhoneIPhoneLabel},
                                            {"0102", std::nullopt}})}},
         "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:\n"
         "TEL;type=CELL;type=pref:0100\nTEL;type=IPHONE:0101\nTEL;type=:0102\nEND:VCARD\n"},
        {"a note of two lines with a semicolon",
         {{kABPersonNoteProperty, "first line\nsecond; line"}},
         "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:\nNOTE:first line\\nsecond\\; line\nEND:VCARD\n"},
        {"work and custom addresses, a country code",
         {{kABPersonAddressProperty,
           dicts({{ABDictionary{{kABPersonAddressCityKey, "Oslo"}, {kABPersonAddressCountryCodeKey, "no"}}, kABWorkLabel},
                  {ABDictionary{{kABPersonAddressStreetKey, "Hut 1\nRidge 2"}, {kABPersonAddressZIPKey, "99"}},
                   "Cabin"}})}},
         "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:\n"
         "item1.ADR;type=Work;type=pref:;;;Oslo;;;\nitem1.X-ABADR:no\n"
         "item2.ADR;type=HOME:;;Hut 1\\nRidge 2;;;99;\nitem2.X-ABLabel:Cabin\nEND:VCARD\n"},
        {"a department without an organization",
         {{kABPersonDepartmentProperty, "Sales"}},
         "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:\nORG:;Sales\nEND:VCARD\n"},
        {"the single values in their order",
         {{kABPersonFirstNameProperty, "Ann"}, {kABPersonLastNameProperty, "Lee"},
          {kABPersonMiddleNameProperty, "M"}, {kABPersonPrefixProperty, "Dr"}, {kABPersonSuffixProperty, "Jr"},
          {kABPersonNicknameProperty, "Annie"}, {kABPersonFirstNamePhoneticProperty, "An"},
          {kABPersonLastNamePhoneticProperty, "Li"}, {kABPersonOrganizationProperty, "ACME"},
          {kABPersonDepartmentProperty, "Labs"}, {kABPersonJobTitleProperty, "Chemist"},
          {kABPersonBirthdayProperty, day(1980, 2, 3)}},
         "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;M;Dr;Jr\nFN:Dr Ann M Lee Jr\nNICKNAME:Annie\n"
         "X-PHONETIC-FIRST-NAME:An\nX-PHONETIC-LAST-NAME:Li\nORG:ACME;Labs\nTITLE:Chemist\n"
         "BDAY;value=date:1980-02-03\nEND:VCARD\n"},
        // A birthday without a year: no stand-in year that readers would take for one.
        {"a birthday without a year",
         {{kABPersonFirstNameProperty, "Ann"}, {kABPersonBirthdayProperty, day(1604, 4, 3)}},
         "BEGIN:VCARD\nVERSION:3.0\nN:;Ann;;;\nFN:Ann\nBDAY;value=date:--04-03\nEND:VCARD\n"},
    };
    // Whole cards are compared, so a changed order, an extra property or a missing final line
    // break fails as well. EXPECT_EQ lets the later cases run after a mismatch, and the case's
    // description tells which one failed.
    for (const Case& c : cases) EXPECT_EQ(card(c.values), c.expected) << c.what;
}

// One person is exported twice and only the delegate flags change in between, so any difference in
// the text comes from the settings and not from the record.
TEST_F(VCardTest, NoteAndPhotoOnlyWithTheirSettings) {
    ABRecordRef p = person({{kABPersonFirstNameProperty, "Ann"}, {kABPersonNoteProperty, "secret"}});
    // The size is a multiple of three so that Base64 needs no padding: 3000 bytes make 1000 groups
    // of 3, each written as 4 characters, which gives the 4000 checked below. The bytes are not a
    // JPEG image, yet the card still says TYPE=JPEG.
    const std::string photo(3000, '\x7F');
    ASSERT_TRUE(ABPersonSetImageData(p, ABData(photo.begin(), photo.end())));
    // Neither flag has been set yet, so this also pins down that both exports are off when the
    // fixture starts.
    const std::string bare = utilities.getVcardString(p);
    EXPECT_EQ(bare.find("NOTE"), std::string::npos);
    EXPECT_EQ(bare.find("PHOTO"), std::string::npos);

    delegate.exportNoteInVcard = true;
    delegate.exportPhotoInVcard = true;
    const std::string full = utilities.getVcardString(p);
    EXPECT_NE(full.find("\nNOTE:secret\n"), std::string::npos);
    // the photo as stored, whatever its format, on one line of 4,000 characters
    const size_t at = full.find("\nPHOTO;TYPE=JPEG;ENCODING=BASE64:");
    ASSERT_NE(at, std::string::npos);
    // 33 is the length of the text searched for above, counting its leading line break and its
    // final colon, so start is the first Base64 character. It must change together with that text.
    const size_t start = at + 33;
    // The distance to the next line break is the length of the encoded data. A writer that folded
    // long lines would put a break earlier and give a smaller number.
    EXPECT_EQ(full.find('\n', start) - start, 4000u);
}

// Each value's text is escaped the same way: the line grammar of the card never changes.
TEST_F(VCardTest, EscapingOfValues) {
    struct Case {
        std::string value, written;
    };
    // LF, CR LF and a lone CR each become one written \n, while two LFs in a row stay two. Blanks
    // at both ends are trimmed and a NUL character is dropped. The NUL case passes its length, 3 +
    // 1 + 6 = 10, because a string built from the bare literal would end at the NUL.
    const Case cases[] = {
        {"back\\slash", "back\\\\slash"},
        {"a;b,c", "a\\;b\\,c"},
        {"one\ntwo", "one\\ntwo"},
        {"one\r\ntwo", "one\\ntwo"},
        {"one\rtwo", "one\\ntwo"},
        {"one\n\ntwo", "one\\n\\ntwo"},
        {"http://example.org:8080/", "http://example.org:8080/"}, // ":" as it stands
        {"  padded \t", "padded"},
        {std::string("nul\0inside", 10), "nulinside"},
        {"\"quoted\" Zoë 東京", "\"quoted\" Zoë 東京"},
    };
    for (const Case& c : cases) {
        // Each value is checked twice: directly on trimString, then through a whole card, which
        // shows that the writer really applies it to a property.
        EXPECT_EQ(MyUtilities::trimString(c.value), c.written) << c.value;
        const std::string text = card({{kABPersonJobTitleProperty, c.value}});
        // The line breaks on both sides of the search text make the whole line match, so leftover
        // blanks or a raw break inside the value would be noticed.
        EXPECT_NE(text.find("\nTITLE:" + c.written + "\n"), std::string::npos) << text;
    }
    // A missing value stays missing and does not turn into an empty string.
    EXPECT_EQ(MyUtilities::trimString(std::nullopt), std::nullopt);
}

TEST_F(VCardTest, InstantMessagesOfEveryServiceAndSource) {
    struct Case {
        std::string service;
        Label label;
        std::string line; // empty: left out
    };
    // The property name comes from the service name, put in capitals with blanks and punctuation
    // dropped: "Google Talk!" becomes X-GOOGLETALK. When no usable character is left, as with "微信"
    // or an empty name, no line is written at all. Here a home label is written type=Home, not
    // type=HOME as for e-mail, and a missing label leaves an empty type=.
    const Case cases[] = {
        {"Yahoo", kABHomeLabel, "X-YAHOO;type=Home;type=pref:user"},
        {"ICQ", std::nullopt, "X-ICQ;type=;type=pref:user"},
        {"Skype", kABWorkLabel, "X-SKYPE;type=Work;type=pref:user"},
        {"Google Talk!", std::nullopt, "X-GOOGLETALK;type=;type=pref:user"},
        {"Jabber", "Club", "item1.X-JABBER;type=pref:user\nitem1.X-ABLabel:Club"},
        {"Signal", "Club", "item1.X-SIGNAL;type=pref:user\nitem1.X-ABLabel:Club"},
        {"微信", kABHomeLabel, ""},
        {"", kABHomeLabel, ""},
    };
    for (const Case& c : cases) {
        const std::string text = card({{kABPersonInstantMessageProperty, dicts({{im(c.service, "user"), c.label}})}});
        // The person has no name, so the card's FN line is empty and "FN:\n" is found there.
        // Skipping its 4 characters leaves just the instant message lines and the end of the card,
        // so the comparison also catches stray lines.
        const std::string tail = text.substr(text.find("FN:\n") + 4);
        EXPECT_EQ(tail, c.line.empty() ? "END:VCARD\n" : c.line + "\nEND:VCARD\n") << c.service;
    }
    // a later value: the direct form ends its parameters with ":", the grouped form too
    const std::string two = card({{kABPersonInstantMessageProperty,
                                   dicts({{im("AIM", "a"), kABHomeLabel}, {im("MSN", "b"), kABHomeLabel},
                                          {im("ICQ", "c"), "Club"}})}});
    // Only the first value carries type=pref. The two home values take no group number, so the
    // third value, with its custom label, is still item1.
    EXPECT_NE(two.find("\nX-AIM;type=Home;type=pref:a\nX-MSN;type=Home:b\nitem1.X-ICQ:c\nitem1.X-ABLabel:Club\n"),
              std::string::npos)
        << two;
}

TEST_F(VCardTest, ExchangeLikeContactsTakeTheDirectForm) {
    NSError error;
    ABRecordRef exchange = ABAddressBookCreateSource(book, "Work account", kABSourceTypeExchange, &error);
    ASSERT_TRUE(exchange) << error.localizedDescription;
    ABRecordRef p = ABPersonCreateInSource(exchange);
    ASSERT_TRUE(ABRecordSetValue(p, kABPersonInstantMessageProperty,
                                 dicts({{im("AIM", "a"), kABWorkLabel}, {im("AIM", "b"), std::nullopt}})));
    ASSERT_TRUE(ABAddressBookAddRecord(book, p));
    // The check below looks the person up by record ID, and in the AddressBook API a new record
    // receives its ID when the book is saved.
    saveBook();
    // Makes sure the person really counts as an Exchange contact. Without this the text check
    // could pass for an ordinary contact and prove nothing about this source.
    ASSERT_TRUE(utilities.isPersonFromExchangeSource(ABRecordGetRecordID(p)));
    const std::string text = utilities.getVcardString(p);
    EXPECT_NE(text.find("\nX-AIM;type=Work;type=pref:a\nX-AIM;type=:b\n"), std::string::npos) << text;
}

// All kinds of property draw from one counter. A custom label uses a number, and so does an
// e-mail, URL or address without a label, although no X-ABLabel line follows it. A home e-mail and
// a mobile phone use none. The values below therefore end at item6.
TEST_F(VCardTest, NoGroupNumberIsUsedTwice) {
    const std::string text = card({{kABPersonEmailProperty, strings({{"a@x", "A"}, {"b@x", std::nullopt}, {"c@x", kABHomeLabel}})},
                                   {kABPersonPhoneProperty, strings({{"1", "B"}, {"2", kABPersonPhoneMobileLabel}})},
                                   {kABPersonURLProperty, strings({{"u", std::nullopt}, {"v", "C"}})},
                                   {kABPersonAddressProperty, dicts({{ABDictionary{{kABPersonAddressCityKey, "X"}}, std::nullopt}})}});
    const char* expected[] = {"item1.EMAIL;type=INTERNET;type=pref:a@x\nitem1.X-ABLabel:A\n",
                              "item2.EMAIL;type=INTERNET:b@x\n",
                              "EMAIL;type=INTERNET;type=HOME:c@x\n",
                              "item3.TEL;type=pref:1\nitem3.X-ABLabel:B\n",
                              "TEL;type=CELL:2\n",
                              "item4.URL;type=pref:u\n",
                              "item5.URL:v\nitem5.X-ABLabel:C\n",
                              "item6.ADR;type=;type=pref:;;;X;;;\n"};
    size_t at = 0;
    for (const char* line : expected) {
        // Each search starts at the previous match, so the lines must appear in this order. The
        // ungrouped texts would also match inside a grouped line, but a number wrongly spent there
        // would shift the later ones: if c@x took item3, the phone would be item4 and the next
        // search would fail.
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found;
    }
    EXPECT_EQ(text.find("item7"), std::string::npos);
}

// ---- two readers ----

std::vector<std::string> sortedWithinCards(std::vector<std::string> lines) {
    // start is the first line of the current card. The loop has no end condition of its own
    // because the last card must be sorted too when the end is reached. Separators keep their
    // places: "--", "b", "a", "--", "d", "c" becomes "--", "a", "b", "--", "c", "d".
    auto start = lines.begin();
    for (auto it = lines.begin();; ++it) {
        if (it == lines.end() || *it == "--") {
            std::sort(start, it);
            if (it == lines.end()) break;
            start = it + 1;
        }
    }
    return lines;
}

// The exit status is 0 only if Python starts and the import succeeds. Callers skip their vobject
// checks otherwise, so a machine without the module does not report failures.
bool haveVobject() { return std::system("/usr/bin/python3 -c 'import vobject' >/dev/null 2>&1") == 0; }

// What python3-vobject reads from the file: one line per property, "GROUP.NAME json-value"
// (structured values joined by "|", bytes in hex), sorted within a card (the reader lists
// properties by name), cards separated by "--".
std::vector<std::string> vobjectReading(const TemporaryFolder& folder, const std::string& cards) {
    const std::string input = folder.write("cards.vcf", cards);
    // The separator is printed before each card, so a reading starts with "--". json.dumps writes
    // a line break inside a value as \n, which keeps one property on one line, and
    // ensure_ascii=False leaves letters such as ë readable.
    const std::string script = folder.write("read.py",
        "import json, sys, vobject\n"
        "for card in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):\n"
        "    print('--')\n"
        "    for c in card.getChildren():\n"
        "        v = c.value\n"
        "        if c.name == 'N': v = '|'.join([v.family, v.given, v.additional, v.prefix, v.suffix])\n"
        "        elif c.name == 'ADR': v = '|'.join(str(x) for x in [v.box, v.extended, v.street, v.city, v.region, v.code, v.country])\n"
        "        elif c.name == 'ORG': v = '|'.join(v)\n"
        "        elif isinstance(v, bytes): v = v.hex()\n"
        "        print((c.group + '.' if c.group else '') + c.name, json.dumps(v, ensure_ascii=False))\n");
    const std::string output = folder.file("read.txt");
    // Error output goes into the same file as the reading, so if the script fails, its Python
    // traceback shows up in the caller's comparison.
    const std::string command = "/usr/bin/python3 " + script + " " + input + " > " + output + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return sortedWithinCards(lines);
}

// Runs the writer's output through two independent readers, the address book layer's own import
// and python3-vobject. Notes and photos are switched on for every test here, since the full person
// holds both.
class VCardReadersTest : public VCardTest {
protected:
    void SetUp() override {
        VCardTest::SetUp();
        delegate.exportNoteInVcard = true;
        delegate.exportPhotoInVcard = true;
    }
    // A person holding every field the writer knows, with texts that need escaping.
    ABRecordRef fullPerson() {
        // The expected readings below depend on this order and these labels. The values that need
        // a group are numbered item1 to item8, from the "Lab" e-mail to the "Calls" instant
        // message. The long note makes a line of over 10,000 characters, which must come back
        // whole.
        ABRecordRef p = person({
            {kABPersonFirstNameProperty, "Zoë"}, {kABPersonLastNameProperty, "O'Neil; Jr, \"2nd\""},
            {kABPersonMiddleNameProperty, "M"}, {kABPersonPrefixProperty, "Dr"}, {kABPersonSuffixProperty, "PhD"},
            {kABPersonNicknameProperty, "Zo"}, {kABPersonFirstNamePhoneticProperty, "Zo-e"},
            {kABPersonLastNamePhoneticProperty, "O-neil"}, {kABPersonOrganizationProperty, "ACME, Inc."},
            {kABPersonDepartmentProperty, "R&D"}, {kABPersonJobTitleProperty, "Lead\\Chemist"},
            {kABPersonNoteProperty, "line one\nline two; with: colon\\" + std::string(10000, 'n')},
            {kABPersonBirthdayProperty, day(1980, 2, 3)},
            {kABPersonEmailProperty, strings({{"zoe@home.example", kABHomeLabel}, {"zoe@lab.example", "Lab"},
                                              {"zoe@other.example", std::nullopt}})},
            {kABPersonPhoneProperty, strings({{"+1 555 0100", kABPersonPhoneMobileLabel},
                                              {"+1 555 0101", kABPersonPhoneIPhoneLabel},
                                              {"+1 555 0102", kABPersonPhoneWorkFAXLabel},
                                              {"+1 555 0103", std::nullopt}})},
            {kABPersonURLProperty, strings({{"http://zoe.example:8080/a?b=c", kABPersonHomePageLabel},
                                            {"https://lab.example", std::nullopt}})},
            {kABPersonAddressProperty,
             dicts({{ABDictionary{{kABPersonAddressStreetKey, "1 Main St\nFlat 2"}, {kABPersonAddressCityKey, "Oslo"},
                                  {kABPersonAddressStateKey, "Oslo"}, {kABPersonAddressZIPKey, "0150"},
                                  {kABPersonAddressCountryKey, "Norway"}, {kABPersonAddressCountryCodeKey, "no"}},
                     kABHomeLabel},
                    {ABDictionary{{kABPersonAddressCityKey, "Bergen"}}, "Cabin"}})},
            {kABPersonInstantMessageProperty, dicts({{im("AIM", "zoe.aim"), kABHomeLabel},
                                                     {im("Skype", "zoe.skype"), "Calls"},
                                                     {im("Facebook", "zoe.fb"), std::nullopt}})},
        });
        // Includes a zero byte, LF, CR and bytes above 0x7F, which would be damaged if the photo
        // were handled as text anywhere on the way.
        ABData photo{0xFF, 0xD8, 0xFF, 0x00, 0x0A, 0x0D, 0x80, 0x7F};
        EXPECT_TRUE(ABPersonSetImageData(p, photo));
        saveBook();
        return p;
    }
    // CR/LF in a name and an organization, a backslash, a label with ":" and ";".
    ABRecordRef injectionPerson() {
        // The text after each break looks like a card line of its own. Written raw, it would add
        // an e-mail address and a phone number and end the card early.
        return person({{kABPersonFirstNameProperty, "Eve\r\nEMAIL:evil@attacker.example"},
                       {kABPersonLastNameProperty, "Back\\"},
                       {kABPersonOrganizationProperty, "ACME\nTEL:666\r\nEND:VCARD"},
                       {kABPersonEmailProperty, strings({{"eve@example.org", "Home:TEL;x=y"}})}});
    }
};

TEST_F(VCardReadersTest, VobjectReadsEveryValue) {
    if (!haveVobject()) GTEST_SKIP() << "python3-vobject is not installed (scripts/install-deps installs it)";
    TemporaryFolder folder;
    // Two cards joined without anything between them must be read as two, hence the second "--"
    // block in the expected lines.
    const std::string cards = utilities.getVcardString(fullPerson()) + utilities.getVcardString(named("Plain"));
    // Listed in the writer's order for easy reading and sorted before the comparison. The names
    // are in capitals because vobject reports them so: X-ABLabel becomes X-ABLABEL. The texts are
    // escaped once for JSON and again for C++, so the single backslash in the job title appears as
    // four. The photo is shown as hex because vobject decodes the Base64 to bytes.
    const std::vector<std::string> expected = {
        "--",
        "VERSION \"3.0\"",
        "N \"O'Neil; Jr, \\\"2nd\\\"|Zoë|M|Dr|PhD\"",
        "FN \"Dr Zoë M O'Neil; Jr, \\\"2nd\\\" PhD\"",
        "NICKNAME \"Zo\"",
        "X-PHONETIC-FIRST-NAME \"Zo-e\"",
        "X-PHONETIC-LAST-NAME \"O-neil\"",
        "ORG \"ACME, Inc.|R&D\"",
        "TITLE \"Lead\\\\Chemist\"",
        "NOTE \"line one\\nline two; with: colon\\\\" + std::string(10000, 'n') + "\"",
        "BDAY \"1980-02-03\"",
        "EMAIL \"zoe@home.example\"",
        "item1.EMAIL \"zoe@lab.example\"",
        "item1.X-ABLABEL \"Lab\"",
        "item2.EMAIL \"zoe@other.example\"",
        "TEL \"+1 555 0100\"",
        "TEL \"+1 555 0101\"",
        "item3.TEL \"+1 555 0102\"",
        "item3.X-ABLABEL \"_$!<WorkFAX>!$_\"",
        "TEL \"+1 555 0103\"",
        "item4.URL \"http://zoe.example:8080/a?b=c\"",
        "item4.X-ABLABEL \"_$!<HomePage>!$_\"",
        "item5.URL \"https://lab.example\"",
        "item6.ADR \"||1 Main St\\nFlat 2|Oslo|Oslo|0150|Norway\"",
        "item6.X-ABADR \"no\"",
        "item7.ADR \"|||Bergen|||\"",
        "item7.X-ABLABEL \"Cabin\"",
        "X-AIM \"zoe.aim\"",
        "item8.X-SKYPE \"zoe.skype\"",
        "item8.X-ABLABEL \"Calls\"",
        "X-FACEBOOK \"zoe.fb\"",
        "PHOTO \"ffd8ff000a0d807f\"",
        "--",
        "VERSION \"3.0\"",
        "N \"|Plain|||\"",
        "FN \"Plain\"",
    };
    EXPECT_EQ(vobjectReading(folder, cards), sortedWithinCards(expected));
}

TEST_F(VCardReadersTest, TheLayersReaderGivesTheSameValuesBack) {
    ABRecordRef original = fullPerson();
    const std::vector<ABRecordRef> people =
        ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, utilities.getVcardString(original));
    // Must stop the test on failure, because people[0] is used right after it.
    ASSERT_EQ(people.size(), 1u);
    const ABRecordRef& back = people[0];
    for (ABPropertyID id : {kABPersonFirstNameProperty, kABPersonLastNameProperty, kABPersonMiddleNameProperty,
                            kABPersonPrefixProperty, kABPersonSuffixProperty, kABPersonNicknameProperty,
                            kABPersonFirstNamePhoneticProperty, kABPersonLastNamePhoneticProperty,
                            kABPersonOrganizationProperty, kABPersonDepartmentProperty, kABPersonJobTitleProperty,
                            kABPersonNoteProperty})
        EXPECT_EQ(ABRecordCopyStringValue(back, id), ABRecordCopyStringValue(original, id)) << id;
    NSDateFormatter f;
    f.setDateFormat("yyyy-MM-dd");
    // Compared as formatted text, so only the calendar day has to survive, not a time of day.
    EXPECT_EQ(f.stringFromDate(*ABRecordCopyDateValue(back, kABPersonBirthdayProperty)), "1980-02-03");
    for (ABPropertyID id : {kABPersonEmailProperty, kABPersonPhoneProperty, kABPersonURLProperty,
                            kABPersonAddressProperty, kABPersonInstantMessageProperty}) {
        ABMultiValueRef a = ABRecordCopyMultiValue(original, id), b = ABRecordCopyMultiValue(back, id);
        ASSERT_TRUE(b) << id;
        ASSERT_EQ(ABMultiValueGetCount(b), ABMultiValueGetCount(a)) << id;
        // Comparing by index checks the order along with the content. Labels must match exactly: a
        // missing one has to come back missing, and the address labelled "Cabin" has to take its
        // X-ABLabel text even though the writer puts type=HOME on a custom address. For instant
        // messages the service is part of the value, so X-SKYPE must come back as "Skype".
        for (long i = 0; i < ABMultiValueGetCount(a); ++i) {
            EXPECT_EQ(ABMultiValueCopyValueAtIndex(b, i), ABMultiValueCopyValueAtIndex(a, i)) << id << " " << i;
            EXPECT_EQ(ABMultiValueCopyLabelAtIndex(b, i), ABMultiValueCopyLabelAtIndex(a, i)) << id << " " << i;
        }
    }
    EXPECT_EQ(ABPersonCopyImageData(back), ABPersonCopyImageData(original));
}

TEST_F(VCardReadersTest, CardsOfEarlierVersionsWithEscapedColonsStillRead) {
    // The writer leaves colons as they are, but the reader must also accept a backslash before one
    // and drop it, both in a URL and in a plain text property.
    const std::vector<ABRecordRef> people = ABPersonCreatePeopleInSourceWithVCardRepresentation(
        nullptr, "BEGIN:VCARD\nVERSION:3.0\nN:;Ann;;;\nFN:Ann\nitem1.URL;type=pref:http\\://x.example\\:8080/\n"
                 "TITLE:Time\\: 10\\:30\nEND:VCARD\n");
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(ABMultiValueCopyValueAtIndex(ABRecordCopyMultiValue(people[0], kABPersonURLProperty), 0),
              ABValue("http://x.example:8080/"));
    EXPECT_EQ(ABRecordCopyStringValue(people[0], kABPersonJobTitleProperty), "Time: 10:30");
}

TEST_F(VCardReadersTest, InjectedLineBreaksAddNoPropertyInEitherReader) {
    const std::string text = utilities.getVcardString(injectionPerson());
    // The CR LF in the first name is written as a single \n. In the label the semicolon is escaped
    // and the colon is not.
    EXPECT_EQ(text,
              "BEGIN:VCARD\nVERSION:3.0\nN:Back\\\\;Eve\\nEMAIL:evil@attacker.example;;;\n"
              "FN:Eve\\nEMAIL:evil@attacker.example Back\\\\\nORG:ACME\\nTEL:666\\nEND:VCARD\n"
              "item1.EMAIL;type=INTERNET;type=pref:eve@example.org\nitem1.X-ABLabel:Home:TEL\\;x=y\nEND:VCARD\n");

    const std::vector<ABRecordRef> people = ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, text);
    ASSERT_EQ(people.size(), 1u);
    // Reading back gives a lone LF where the original had CR LF, because the writer had already
    // merged the pair. The values expected here therefore differ from those put into the person.
    EXPECT_EQ(ABRecordCopyStringValue(people[0], kABPersonFirstNameProperty), "Eve\nEMAIL:evil@attacker.example");
    EXPECT_EQ(ABRecordCopyStringValue(people[0], kABPersonLastNameProperty), "Back\\");
    EXPECT_EQ(ABRecordCopyStringValue(people[0], kABPersonOrganizationProperty), "ACME\nTEL:666\nEND:VCARD");
    ABMultiValueRef emails = ABRecordCopyMultiValue(people[0], kABPersonEmailProperty);
    ASSERT_TRUE(emails);
    ASSERT_EQ(ABMultiValueGetCount(emails), 1);
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(emails, 0), "Home:TEL;x=y");
    // The TEL text stayed inside the organization, so the imported person has no phone property at
    // all.
    EXPECT_FALSE(ABRecordCopyMultiValue(people[0], kABPersonPhoneProperty));

    // Placed after the checks of the layer's own reader, so those run even where vobject is
    // missing.
    if (!haveVobject()) GTEST_SKIP() << "python3-vobject is not installed (scripts/install-deps installs it)";
    TemporaryFolder folder;
    // The single "--" shows that the END:VCARD text inside the organization did not split the
    // card. ORG has no "|" because it is still one component.
    const std::vector<std::string> expected = {
        "--",
        "VERSION \"3.0\"",
        "N \"Back\\\\|Eve\\nEMAIL:evil@attacker.example|||\"",
        "FN \"Eve\\nEMAIL:evil@attacker.example Back\\\\\"",
        "ORG \"ACME\\nTEL:666\\nEND:VCARD\"",
        "item1.EMAIL \"eve@example.org\"",
        "item1.X-ABLABEL \"Home:TEL;x=y\"",
    };
    EXPECT_EQ(vobjectReading(folder, text), sortedWithinCards(expected));
}

} // namespace
