// vCard export and import of people, and the import into an address book.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "addressbook/AddressBook.h"
#include "addressbook/ABVCard.h"
#include "foundation/Device.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateComponents.h"
#include "support/GeneratedAddressBook.h"
#include "support/TemporaryFolder.h"
#include "support/VCardText.h"

namespace {

// Wraps property lines in a small version 3.0 card that already has a name. END:VCARD is joined
// straight onto body, so each line in body has to bring its own CRLF; an empty body gives a card
// with just the name.
std::string card(const std::string& body) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Test;Person;;;\r\n" + body + "END:VCARD\r\n";
}

// A count other than one is recorded as a failure together with the card text, and the test goes
// on. With no people the result is null, so callers that read the record assert on it first.
ABRecordRef importOne(const std::string& text) {
    auto people = ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, text);
    EXPECT_EQ(people.size(), 1u) << text;
    return people.empty() ? nullptr : people.front();
}

// The calendar is fetched on each call, so a date asked for after a change of time zone is built
// with the calendar current at that moment. The result is dereferenced at once, so y, m and d have
// to name a real date.
NSDate day(int y, int m, int d) {
    NSDateComponents c;
    c.year = y;
    c.month = m;
    c.day = d;
    return *NSCalendar::currentCalendar()->dateFromComponents(c);
}

// The type has to fit the values in entries: strings, dictionaries or dates. Entries keep their
// order, which is what lets tests address them by index, and nullopt as the label means an entry
// without one. A refused entry fails the test but the rest are still added.
ABMutableMultiValueRef multi(ABPropertyType type,
                             std::vector<std::pair<ABValue, std::optional<std::string>>> entries) {
    ABMutableMultiValueRef mv = ABMultiValueCreateMutable(type);
    for (auto& [v, l] : entries) EXPECT_TRUE(ABMultiValueAddValueAndLabel(mv, v, l));
    return mv;
}

// Reads index 0 without looking at the count, so it suits properties where the test expects at
// least one entry.
std::optional<std::string> firstLabel(const ABRecordRef& p, ABPropertyID property) {
    return ABMultiValueCopyLabelAtIndex(ABRecordCopyMultiValue(p, property), 0);
}

// A person with every property the layer keeps set.
ABRecordRef fullPerson() {
    // The values are picked to clash with vCard syntax, so that a missing escape on export or a
    // missing unescape on import shows up as a changed field in expectSameFields.
    ABRecordRef p = ABPersonCreate();
    // Semicolons, commas, backslashes and line breaks all have a meaning in a vCard value and must
    // come back as plain text. The note ends with a real backslash followed by the letter n: it
    // has to return as those two characters, while the two real line breaks before it return as
    // breaks.
    const std::pair<ABPropertyID, const char*> texts[] = {
        {kABPersonFirstNameProperty, "Zoë"},
        {kABPersonLastNameProperty, "O'Neil; Jr, \"the\" \\ second"},
        {kABPersonMiddleNameProperty, "Ann"},
        {kABPersonPrefixProperty, "Dr."},
        {kABPersonSuffixProperty, "MD"},
        {kABPersonNicknameProperty, "Zo"},
        {kABPersonFirstNamePhoneticProperty, "ゾエ"},
        {kABPersonMiddleNamePhoneticProperty, "アン"},
        {kABPersonLastNamePhoneticProperty, "オニール"},
        {kABPersonOrganizationProperty, "Acme, Inc."},
        {kABPersonDepartmentProperty, "R&D; West"},
        {kABPersonJobTitleProperty, "Chief of everything and a title long enough to be folded"},
        {kABPersonNoteProperty, "First line\nsecond, with comma; semicolon\nthird \\n not a break"},
    };
    for (const auto& [id, v] : texts) EXPECT_TRUE(ABRecordSetValue(p, id, ABValue(v)));
    // 29 February exists in leap years such as 1980, so a round trip that moved the date to an
    // ordinary year could not give the same day back.
    EXPECT_TRUE(ABRecordSetValue(p, kABPersonBirthdayProperty, ABValue(day(1980, 2, 29))));
    // Each entry needs another form of label: one plain type, the iPhone type, a fax label made of
    // two types, free text with a comma in it, and no label at all. The last must come back as
    // nullopt and not as "other".
    EXPECT_TRUE(ABRecordSetValue(
        p, kABPersonPhoneProperty,
        ABValue(multi(kABMultiStringPropertyType,
                      {{"+1 555 0100", kABPersonPhoneMobileLabel},
                       {"+1 555 0101", kABPersonPhoneIPhoneLabel},
                       {"+1 555 0102", kABPersonPhoneWorkFAXLabel},
                       {"+1 555 0103", std::string("Boat, big")},
                       {"+1 555 0104", std::nullopt}}))));
    EXPECT_TRUE(ABRecordSetValue(
        p, kABPersonEmailProperty,
        ABValue(multi(kABMultiStringPropertyType,
                      {{"z@home.example", kABHomeLabel}, {"z@other.example", std::string("iCloud")}}))));
    // The semicolon and equals signs in the first URL also separate parameters in a vCard line.
    // They stand after the colon here, so they must be read as part of the value.
    EXPECT_TRUE(ABRecordSetValue(
        p, kABPersonURLProperty,
        ABValue(multi(kABMultiStringPropertyType, {{"https://z.example/?a=1;b=2", kABPersonHomePageLabel},
                                                   {"https://work.example", kABWorkLabel}}))));
    EXPECT_TRUE(ABRecordSetValue(
        p, kABPersonRelatedNamesProperty,
        ABValue(multi(kABMultiStringPropertyType, {{"Ann O'Neil", kABPersonMotherLabel},
                                                   {"Max", std::string("Dog")}}))));
    // The street holds a line break inside one part of a value whose parts are split by
    // semicolons. The standard ADR value has seven parts and none for a country code, so that key
    // has to travel some other way to survive the comparison.
    ABDictionary address{{kABPersonAddressStreetKey, "1 Road\nFloor 2"},
                         {kABPersonAddressCityKey, "Città"},
                         {kABPersonAddressStateKey, "CA"},
                         {kABPersonAddressZIPKey, "90210"},
                         {kABPersonAddressCountryKey, "USA"},
                         {kABPersonAddressCountryCodeKey, "us"}};
    // With a single key set, the other address parts are empty in the card. They must come back as
    // missing keys, not as empty strings, because whole dictionaries are compared.
    ABDictionary cityOnly{{kABPersonAddressCityKey, "Lyon"}};
    EXPECT_TRUE(ABRecordSetValue(
        p, kABPersonAddressProperty,
        ABValue(multi(kABMultiDictionaryPropertyType,
                      {{address, kABWorkLabel}, {cityOnly, std::string("Summer; place")}}))));
    // The first user name has a space and a percent sign, which would change if it were escaped on
    // the way out and not restored on the way in. The second entry pairs a name made of digits
    // with a missing label.
    EXPECT_TRUE(ABRecordSetValue(
        p, kABPersonInstantMessageProperty,
        ABValue(multi(kABMultiDictionaryPropertyType,
                      {{ABDictionary{{kABPersonInstantMessageServiceKey, kABPersonInstantMessageServiceAIM},
                                     {kABPersonInstantMessageUsernameKey, "zo 100%"}},
                        kABHomeLabel},
                       {ABDictionary{{kABPersonInstantMessageServiceKey, kABPersonInstantMessageServiceQQ},
                                     {kABPersonInstantMessageUsernameKey, "12345"}},
                        std::nullopt}}))));
    // All four keys are set because the dictionary is compared as a whole: losing the user
    // identifier alone is enough to fail.
    EXPECT_TRUE(ABRecordSetValue(
        p, kABPersonSocialProfileProperty,
        ABValue(multi(kABMultiDictionaryPropertyType,
                      {{ABDictionary{{kABPersonSocialProfileServiceKey, kABPersonSocialProfileServiceTwitter},
                                     {kABPersonSocialProfileURLKey, "https://twitter.com/zo"},
                                     {kABPersonSocialProfileUsernameKey, "zo"},
                                     {kABPersonSocialProfileUserIdentifierKey, "1234"}},
                        std::nullopt}}))));
    // The second date lies in 1604, the year that stands for "no year" in ABPersonDateHasNoYear,
    // so this list covers a yearless date next to a full one.
    EXPECT_TRUE(ABRecordSetValue(
        p, kABPersonDateProperty,
        ABValue(multi(kABMultiDateTimePropertyType, {{day(2005, 6, 1), kABPersonAnniversaryLabel},
                                                     {day(1604, 12, 24), kABOtherLabel}}))));
    // The data starts with the PNG signature, and no type is passed along with it, so the TYPE=PNG
    // expected in the export has to come from these bytes. What follows is filler, not a picture
    // that could be decoded.
    ABData image{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};
    // 3000 bytes become 4000 base64 characters, which need at least 54 lines of 75 octets, so the
    // photo has to be folded many times.
    image.resize(3000, 0x5A);
    EXPECT_TRUE(ABPersonSetImageData(p, image));
    return p;
}

// Goes through ABPersonAllProperties, so a property added to that list is compared without a
// change here. A property absent on both sides counts as equal. Creation and modification dates
// are left out, which lets the imported copy have its own. The image is read through its own
// function and compared last.
void expectSameFields(const ABRecordRef& a, const ABRecordRef& b) {
    for (ABPropertyID id : ABPersonAllProperties()) {
        if (id == kABPersonCreationDateProperty || id == kABPersonModificationDateProperty)
            continue;
        // The comparison is wrapped in EXPECT_TRUE, so a failure shows the property's number and
        // not the two values. It does not stop the loop, and one run lists all differing
        // properties.
        EXPECT_TRUE(ABRecordCopyValue(a, id) == ABRecordCopyValue(b, id)) << "property " << id;
    }
    EXPECT_EQ(ABPersonCopyImageData(a), ABPersonCopyImageData(b));
}

// For tests that store into an address book. SetUp runs before each of them, so each starts on a
// temporary folder with access granted, which is what the exact counts below rely on. It also
// undoes the denied access that one of the tests sets. The plain ABVCard tests work on people
// outside an address book and do without it.
class ABVCardStore : public ::testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    }
};

} // namespace

// Each row becomes a card of its own with a single value, and the label found on that value is
// compared. The rows together fix which hint wins when a line carries several.
TEST(ABVCard, TypesBecomeLabels) {
    struct Case {
        const char* line;
        ABPropertyID property;
        // nullopt means that no label may be set, which differs from kABOtherLabel: a bare TEL
        // gives nullopt, while TYPE=CAR, a type without a label of its own, gives "other".
        std::optional<std::string> label;
    };
    // A grouped X-ABLabel beats the types on the line: CELL with the label Boat gives "Boat".
    // VOICE, PREF and INTERNET say nothing about the label, so X-Boat between VOICE and PREF
    // counts, yet it loses to CELL. In the Android relation rows the number after the name picks
    // the label: 5 gives father, and 0 takes the text that follows, "Coach".
    const Case cases[] = {
        {"TEL;TYPE=CELL:1", kABPersonPhoneProperty, kABPersonPhoneMobileLabel},
        {"TEL;CELL;VOICE:1", kABPersonPhoneProperty, kABPersonPhoneMobileLabel},
        {"TEL;TYPE=IPHONE,CELL:1", kABPersonPhoneProperty, kABPersonPhoneIPhoneLabel},
        {"TEL;TYPE=HOME,FAX:1", kABPersonPhoneProperty, kABPersonPhoneHomeFAXLabel},
        {"TEL;TYPE=WORK;TYPE=FAX:1", kABPersonPhoneProperty, kABPersonPhoneWorkFAXLabel},
        {"TEL;TYPE=FAX:1", kABPersonPhoneProperty, kABPersonPhoneOtherFAXLabel},
        {"TEL;TYPE=MAIN:1", kABPersonPhoneProperty, kABPersonPhoneMainLabel},
        {"TEL;TYPE=PAGER:1", kABPersonPhoneProperty, kABPersonPhonePagerLabel},
        {"TEL;TYPE=HOME;TYPE=VOICE:1", kABPersonPhoneProperty, kABHomeLabel},
        {"TEL;TYPE=WORK:1", kABPersonPhoneProperty, kABWorkLabel},
        {"TEL;TYPE=OTHER:1", kABPersonPhoneProperty, kABOtherLabel},
        {"TEL;TYPE=CAR:1", kABPersonPhoneProperty, kABOtherLabel},
        {"TEL:1", kABPersonPhoneProperty, std::nullopt},
        {"TEL;TYPE=VOICE;TYPE=PREF:1", kABPersonPhoneProperty, std::nullopt},
        {"item1.TEL;TYPE=CELL:1\r\nitem1.X-ABLabel:Boat", kABPersonPhoneProperty, "Boat"},
        {"item1.TEL:1\r\nitem1.X-ABLabel:_$!<Pager>!$_", kABPersonPhoneProperty,
         kABPersonPhonePagerLabel},
        {"EMAIL;TYPE=INTERNET,HOME:a@b", kABPersonEmailProperty, kABHomeLabel},
        {"EMAIL;TYPE=INTERNET;TYPE=WORK:a@b", kABPersonEmailProperty, kABWorkLabel},
        {"EMAIL;TYPE=INTERNET:a@b", kABPersonEmailProperty, std::nullopt},
        {"item2.URL:http://x\r\nitem2.X-ABLabel:_$!<HomePage>!$_", kABPersonURLProperty,
         kABPersonHomePageLabel},
        {"ADR;TYPE=WORK:;;1 Street;Town;;;", kABPersonAddressProperty, kABWorkLabel},
        {"RELATED;TYPE=spouse:Kim", kABPersonRelatedNamesProperty, kABPersonSpouseLabel},
        {"X-ASSISTANT:Kim", kABPersonRelatedNamesProperty, kABPersonAssistantLabel},
        {"X-MS-MANAGER:Kim", kABPersonRelatedNamesProperty, kABPersonManagerLabel},
        {"X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Kim;5;;;;;;;;;;;;;",
         kABPersonRelatedNamesProperty, kABPersonFatherLabel},
        {"X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Kim;0;Coach;;;;;;;;;;;;",
         kABPersonRelatedNamesProperty, "Coach"},
        {"X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2000-01-01;1;;;;;;;;;;;;;",
         kABPersonDateProperty, kABPersonAnniversaryLabel},
        {"X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2000-01-01;2;;;;;;;;;;;;;",
         kABPersonDateProperty, kABOtherLabel},
        {"ANNIVERSARY:20000101", kABPersonDateProperty, kABPersonAnniversaryLabel},
        {"X-ABDATE:2000-01-01", kABPersonDateProperty, std::nullopt},
        {"X-AIM;TYPE=HOME:zo", kABPersonInstantMessageProperty, kABHomeLabel},
        // labels of the writers' own: a wrapped label, X- types, a word that is no type, LABEL=
        {"item1.TEL:1\r\nitem1.X-ABLabel:_$!<Mobile>!$_", kABPersonPhoneProperty,
         kABPersonPhoneMobileLabel},
        {"TEL;X-Boat:1", kABPersonPhoneProperty, "Boat"},
        {"TEL;TYPE=x-custom-name:1", kABPersonPhoneProperty, "custom-name"},
        {"TEL;TYPE=\"Work fax 2\":1", kABPersonPhoneProperty, "Work fax 2"},
        {"TEL;TYPE=VOICE;TYPE=X-Boat;TYPE=PREF:1", kABPersonPhoneProperty, "Boat"},
        {"TEL;TYPE=CELL;TYPE=X-Boat:1", kABPersonPhoneProperty, kABPersonPhoneMobileLabel},
        {"TEL;TYPE=X-EVOLUTION-CALLBACK:1", kABPersonPhoneProperty, kABOtherLabel},
        {"TEL;TYPE=\"main,voice\";VALUE=uri:tel:1", kABPersonPhoneProperty,
         kABPersonPhoneMainLabel},
        {"TEL;TYPE=\"work,fax\":1", kABPersonPhoneProperty, kABPersonPhoneWorkFAXLabel},
        {"TEL;VALUE=uri;LABEL=\"Work fax 2\":tel:1", kABPersonPhoneProperty, "Work fax 2"},
        {"EMAIL;TYPE=INTERNET;TYPE=x-Newsletter:a@b", kABPersonEmailProperty, "Newsletter"},
        {"EMAIL;LABEL=Newsletter:a@b", kABPersonEmailProperty, "Newsletter"},
        {"URL;TYPE=x-Blog:http://x", kABPersonURLProperty, "Blog"},
        {"ADR;TYPE=x-Cabin:;;1 Street;Town;;;", kABPersonAddressProperty, "Cabin"},
        // on an address LABEL is the address as printed, not a label
        {"ADR;TYPE=home;LABEL=\"1 Street\\nTown\":;;1 Street;Town;;;", kABPersonAddressProperty,
         kABHomeLabel},
        {"X-SOCIALPROFILE;type=twitter:https://twitter.com/zo", kABPersonSocialProfileProperty,
         std::nullopt},
    };
    for (const auto& c : cases) {
        // The CRLF added here ends the last line of the row. Rows with a grouped label already
        // carry the CRLF between their two lines.
        ABRecordRef p = importOne(card(std::string(c.line) + "\r\n"));
        ASSERT_TRUE(p) << c.line;
        ABMultiValueRef mv = ABRecordCopyMultiValue(p, c.property);
        // Exactly one value is asked for, which also shows that the X-ABLabel line was used as a
        // label and did not become a value. It has to hold before index 0 is read.
        ASSERT_EQ(ABMultiValueGetCount(mv), 1) << c.line;
        EXPECT_EQ(ABMultiValueCopyLabelAtIndex(mv, 0), c.label) << c.line;
    }
}

// Sets one labelled value, checks the start of the line it is written on, then imports the text
// again. The second half matters for grouped labels, whose text stands on a line that the first
// check does not look at.
TEST(ABVCard, LabelsAreWrittenAsTypesOrGroupedLabels) {
    struct Case {
        ABPropertyID property;
        std::optional<std::string> label;
        // The leading line break ties the match to the start of a line. Without it
        // "TEL;type=pref:" would also be found inside "item1.TEL;type=pref:", and a label wrongly
        // written as a group would pass.
        const char* written;  // the line the value is written on, up to its ":"
    };
    // Labels that have matching types are written as types; the others, free text as well as home
    // page and spouse, go into a group. type=pref is in every row because each person has one
    // value, the first of its property. The wrapped Car label is grouped like free text and must
    // come back with its wrapping.
    const Case cases[] = {
        {kABPersonPhoneProperty, kABPersonPhoneMobileLabel, "\nTEL;type=CELL;type=VOICE;type=pref:"},
        {kABPersonPhoneProperty, kABPersonPhoneIPhoneLabel,
         "\nTEL;type=IPHONE;type=CELL;type=VOICE;type=pref:"},
        {kABPersonPhoneProperty, kABHomeLabel, "\nTEL;type=HOME;type=VOICE;type=pref:"},
        {kABPersonPhoneProperty, kABPersonPhoneMainLabel, "\nTEL;type=MAIN;type=pref:"},
        {kABPersonPhoneProperty, kABPersonPhoneHomeFAXLabel, "\nTEL;type=HOME;type=FAX;type=pref:"},
        {kABPersonPhoneProperty, kABPersonPhoneOtherFAXLabel, "\nTEL;type=OTHER;type=FAX;type=pref:"},
        {kABPersonPhoneProperty, kABPersonPhonePagerLabel, "\nTEL;type=PAGER;type=pref:"},
        {kABPersonPhoneProperty, std::string("Boat"), "\nitem1.TEL;type=pref:"},
        {kABPersonPhoneProperty, std::string("_$!<Car>!$_"), "\nitem1.TEL;type=pref:"},
        {kABPersonPhoneProperty, std::nullopt, "\nTEL;type=pref:"},
        {kABPersonEmailProperty, kABWorkLabel, "\nEMAIL;type=INTERNET;type=WORK;type=pref:"},
        {kABPersonEmailProperty, kABOtherLabel, "\nEMAIL;type=INTERNET;type=OTHER;type=pref:"},
        {kABPersonURLProperty, kABPersonHomePageLabel, "\nitem1.URL;type=pref:"},
        {kABPersonRelatedNamesProperty, kABPersonSpouseLabel, "\nitem1.X-ABRELATEDNAMES;type=pref:"},
    };
    for (const auto& c : cases) {
        ABRecordRef p = ABPersonCreate();
        // The values are set as a string list in each row, so a property that holds dates or
        // dictionaries cannot be added to this table.
        ASSERT_TRUE(ABRecordSetValue(p, c.property,
                                     ABValue(multi(kABMultiStringPropertyType, {{"v", c.label}}))));
        std::string text = ABPersonCreateVCardRepresentationWithPeople({p});
        EXPECT_NE(text.find(c.written), std::string::npos) << c.written << "\n" << text;
        ABRecordRef back = importOne(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(firstLabel(back, c.property), c.label) << c.written;
    }
}

// Imports labels in the forms other programs use, exports them, and checks that the text has just
// one custom form left, the grouped X-ABLabel. The address row has both LABEL and an X- type, and
// the type has to win there.
TEST(ABVCard, CustomLabelsOfOtherWritersAreWrittenAsGroupedLabelsAndReadBack) {
    ABRecordRef p = importOne(card(
        "item1.TEL:1\r\nitem1.X-ABLabel:Work fax 2\r\n"
        "TEL;TYPE=x-Boat phone:2\r\n"
        "TEL;TYPE=CAR:3\r\n"
        "TEL;TYPE=CELL:4\r\n"
        "EMAIL;TYPE=INTERNET;TYPE=X-Newsletter:a@b\r\n"
        "ADR;LABEL=\"not a label\";TYPE=x-Cabin:;;1 Street;Town;;;\r\n"
        "URL;LABEL=Blog:http://x\r\n"));
    ASSERT_TRUE(p);
    std::string text = ABPersonCreateVCardRepresentationWithPeople({p});
    // The phones are expected as item2 and item3, so group numbers run through the whole card and
    // do not start again for each property. The email, address and URL labels are matched from the
    // dot on, which leaves their numbers open. The first phone alone carries type=pref.
    for (const char* line : {"\nitem2.TEL;type=pref:1\r\nitem2.X-ABLabel:Work fax 2\r\n",
                             "\nitem3.TEL:2\r\nitem3.X-ABLabel:Boat phone\r\n",
                             "\nTEL;type=CELL;type=VOICE:4\r\n",
                             ".X-ABLabel:Newsletter\r\n", ".X-ABLabel:Cabin\r\n",
                             ".X-ABLabel:Blog\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    ABRecordRef back = importOne(text);
    ASSERT_TRUE(back);
    for (ABPropertyID id : {kABPersonPhoneProperty, kABPersonEmailProperty,
                            kABPersonAddressProperty, kABPersonURLProperty}) {
        ABMultiValueRef before = ABRecordCopyMultiValue(p, id), after = ABRecordCopyMultiValue(back, id);
        // Equal counts are asserted first, so that the indexes below are valid on both sides.
        ASSERT_EQ(ABMultiValueGetCount(after), ABMultiValueGetCount(before)) << id;
        for (long i = 0; i < ABMultiValueGetCount(before); ++i)
            EXPECT_EQ(ABMultiValueCopyLabelAtIndex(after, i), ABMultiValueCopyLabelAtIndex(before, i))
                << id << " " << i;
    }
    // Comparing before with after would also pass if the first import had already lost a label, so
    // the phone labels are checked against fixed values as well.
    ABMultiValueRef phones = ABRecordCopyMultiValue(back, kABPersonPhoneProperty);
    ASSERT_EQ(ABMultiValueGetCount(phones), 4);
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(phones, 0), "Work fax 2");
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(phones, 1), "Boat phone");
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(phones, 2), kABOtherLabel);  // a type with no label
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(phones, 3), kABPersonPhoneMobileLabel);
}

// Exports three people in one text and compares them by position, so the import also has to keep
// the order of the cards.
TEST(ABVCard, EveryFieldSurvivesExportAndImport) {
    ABRecordRef p = fullPerson();
    ABRecordRef company = ABPersonCreate();
    ASSERT_TRUE(ABRecordSetValue(company, kABPersonOrganizationProperty, ABValue("Widgets Ltd")));
    // The kind is stored as a number, and the cast hands the constant to ABValue as a long long.
    ASSERT_TRUE(ABRecordSetValue(company, kABPersonKindProperty,
                                 ABValue((long long)kABPersonKindOrganization)));
    // A person without any field must still be written as a card and read as a person; otherwise
    // the import would return two people and not three.
    ABRecordRef empty = ABPersonCreate();

    std::string text = ABPersonCreateVCardRepresentationWithPeople({p, company, empty});
    auto back = ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, text);
    ASSERT_EQ(back.size(), 3u) << text;
    expectSameFields(p, back[0]);
    expectSameFields(company, back[1]);
    expectSameFields(empty, back[2]);

    // the platform's line shape: CRLF ends, no line over 75 octets
    size_t start = 0, lines = 0;
    // Walks the text from one CRLF to the next. The length is end minus start, without the CRLF,
    // and counts bytes, so a katakana letter adds three. A break without a carriage return is
    // caught inside the line, and text left over after the last CRLF fails the npos check.
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 75u);
        EXPECT_EQ(text.substr(start, end - start).find('\n'), std::string::npos);
        start = end + 2;
        ++lines;
    }
    // Guards against a loop that passes because there was little to look at. The photo alone
    // accounts for 54 lines or more.
    EXPECT_GT(lines, 40u);
    // The searched part of the line is 37 octets long, well under 75, so folding does not have to
    // cut through it.
    EXPECT_NE(text.find("\r\nPHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo"), std::string::npos);
}

// Runs the same cards in three time zones that lie far apart. A birthday read in one zone and
// written in another could move to the day before or after, and then month and day would no longer
// match.
TEST(ABVCard, BirthdaysWithoutYearAreWrittenWithoutOneAndReadBackEqual) {
    for (const char* zone : {"Europe/Berlin", "Pacific/Kiritimati", "America/Adak"}) {
        // The zone has to be set before the import and before day() is called, so that both dates
        // are built under the same one.
        Device::current().setTimeZoneName(zone);
        // The forms other programs write, and the one written here: no year, read back equal.
        struct Case {
            const char* line;
            int month, day;
        };
        // The year is missing in different ways: left out as dashes, filled with 1604 or 0000, or
        // given as 1972 with a parameter that says to ignore 1972. All must end up as the same
        // date in 1604. That is a leap year, so --02-29 has a day to land on.
        const Case cases[] = {
            {"BDAY:--0403", 4, 3},          {"BDAY:--04-03", 4, 3},
            {"BDAY:1604-04-03", 4, 3},      {"BDAY:0000-04-03", 4, 3},
            {"BDAY;X-OMIT-YEAR=1972:1972-04-03", 4, 3}, {"BDAY:--02-29", 2, 29},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.line);
            ABRecordRef q = importOne(card(std::string(c.line) + "\r\n"));
            std::optional<NSDate> read = ABRecordCopyDateValue(q, kABPersonBirthdayProperty);
            ASSERT_TRUE(read);
            EXPECT_EQ(*read, day(1604, c.month, c.day));
            EXPECT_TRUE(ABPersonDateHasNoYear(*read));
            char written[16], shown[8];
            // "--04-03" takes 7 characters and a terminating zero, and the shown form "04-03"
            // drops the two leading dashes.
            snprintf(written, sizeof written, "--%02d-%02d", c.month, c.day);
            snprintf(shown, sizeof shown, "%02d-%02d", c.month, c.day);
            EXPECT_EQ(ABPersonDateCreateISOString(*read), written);
            EXPECT_EQ(ABPersonDateCreateDisplayString(*read), shown);
            const std::string text = ABPersonCreateVCardRepresentationWithPeople({q});
            // The line is matched with the breaks on both sides, so the birthday must be written
            // without any parameter and without a year, whichever form it was read from.
            EXPECT_NE(text.find("\r\nBDAY:" + std::string(written) + "\r\n"), std::string::npos) << text;
            EXPECT_EQ(ABRecordCopyDateValue(importOne(text), kABPersonBirthdayProperty), read);
        }
        // The opposite case: a real year is kept in both text forms. The last day of the year is a
        // sharp test, since a shift of one day forward would change year, month and day at once.
        ABRecordRef dated = importOne(card("BDAY:1999-12-31\r\n"));
        const NSDate d = *ABRecordCopyDateValue(dated, kABPersonBirthdayProperty);
        EXPECT_FALSE(ABPersonDateHasNoYear(d));
        EXPECT_EQ(ABPersonDateCreateISOString(d), "1999-12-31") << zone;
        EXPECT_EQ(ABPersonDateCreateDisplayString(d), "1999-12-31") << zone;
    }
    // The zone belongs to the shared device and outlasts this test, so the loop's last zone is
    // replaced before other tests build dates.
    Device::current().setTimeZoneName("Europe/Berlin");
}

TEST(ABVCard, ABirthdayWithoutYearReadsAsNoYearInVobject) {
    // The import is tried with the same interpreter path as the real command. A missing python3 or
    // module gives a nonzero status, and the test is then skipped and not failed.
    if (std::system("/usr/bin/python3 -c 'import vobject' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-vobject is not installed (scripts/install-deps installs it)";
    TemporaryFolder folder;
    ABRecordRef p = ABPersonCreate();
    ASSERT_TRUE(ABRecordSetValue(p, kABPersonFirstNameProperty, ABValue("Ann")));
    ASSERT_TRUE(ABRecordSetValue(p, kABPersonBirthdayProperty, ABValue(day(1604, 4, 3))));
    std::string path = folder.write("yearless.vcf", ABPersonCreateVCardRepresentationWithPeople({p}));
    // The script stands in single quotes for the shell, so it uses double quotes for its own
    // strings. The path follows unquoted as argv[1] and therefore must not contain spaces. A
    // failed assert ends Python with a nonzero status, which the check below sees.
    std::string command = "/usr/bin/python3 -c 'import vobject,sys; "
                          "c = vobject.readOne(open(sys.argv[1], encoding=\"utf-8\").read()); "
                          "assert c.bday.value == \"--04-03\", c.bday.value' " + path;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(ABVCard, FixtureCardsBecomePeople) {
    auto people = ABPersonCreatePeopleInSourceWithVCardRepresentation(
        nullptr, readVCardFixture("grouped-3.0.vcf"));
    ASSERT_EQ(people.size(), 1u);
    ABRecordRef p = people[0];
    ABMultiValueRef phones = ABRecordCopyMultiValue(p, kABPersonPhoneProperty);
    std::vector<std::optional<std::string>> labels;
    // All labels are collected and compared as one list, which checks their order and the number
    // of phones too.
    for (long i = 0; i < ABMultiValueGetCount(phones); ++i)
        labels.push_back(ABMultiValueCopyLabelAtIndex(phones, i));
    EXPECT_EQ(labels, (std::vector<std::optional<std::string>>{
                          kABPersonPhoneMobileLabel, kABPersonPhoneIPhoneLabel,
                          std::string("Summer house"), kABPersonPhoneMainLabel,
                          kABPersonPhonePagerLabel}));
    EXPECT_EQ(firstLabel(p, kABPersonEmailProperty), kABOtherLabel);
    EXPECT_EQ(firstLabel(p, kABPersonURLProperty), kABPersonHomePageLabel);
    EXPECT_EQ(firstLabel(p, kABPersonDateProperty), kABPersonAnniversaryLabel);
    EXPECT_EQ(firstLabel(p, kABPersonRelatedNamesProperty), kABPersonSpouseLabel);
    ABMultiValueRef addresses = ABRecordCopyMultiValue(p, kABPersonAddressProperty);
    ABValue address = ABMultiValueCopyValueAtIndex(addresses, 0);
    const ABDictionary* a = address.dictionaryValue();
    // dictionaryValue() gives a pointer, and it has to be set before at() and count() go through
    // it.
    ASSERT_TRUE(a);
    EXPECT_EQ(a->at(kABPersonAddressCountryCodeKey), "se");
    EXPECT_EQ(a->count(kABPersonAddressStateKey), 0u);  // empty parts are left out
    ABMultiValueRef ims = ABRecordCopyMultiValue(p, kABPersonInstantMessageProperty);
    // The count is asserted before the second entry is read by index.
    ASSERT_EQ(ABMultiValueGetCount(ims), 2);
    EXPECT_EQ(*ABMultiValueCopyValueAtIndex(ims, 1).dictionaryValue(),
              (ABDictionary{{kABPersonInstantMessageServiceKey, kABPersonInstantMessageServiceSkype},
                            {kABPersonInstantMessageUsernameKey, "anna.lindqvist"}}));
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(ims, 1), kABWorkLabel);
    ABMultiValueRef social = ABRecordCopyMultiValue(p, kABPersonSocialProfileProperty);
    // The whole dictionary is compared, so a key with an empty value, such as a user identifier
    // the card does not have, would fail here.
    EXPECT_EQ(*ABMultiValueCopyValueAtIndex(social, 0).dictionaryValue(),
              (ABDictionary{{kABPersonSocialProfileServiceKey, "twitter"},
                            {kABPersonSocialProfileURLKey, "http://twitter.com/annalq"},
                            {kABPersonSocialProfileUsernameKey, "annalq"}}));
    EXPECT_TRUE(ABPersonHasImageData(p));

    // group cards are not people
    EXPECT_EQ(ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, readVCardFixture("server-4.0.vcf"))
                  .size(),
              1u);
    // Text without a card is not an error for this function: the result is just empty.
    EXPECT_TRUE(ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, "no cards here").empty());
}

TEST(ABVCard, EveryCardOfTheFixturesAndFuzzInputsSurvivesExportAndImport) {
    // The fixtures, the demo device's cards (the seeds of the vCard fuzz target) and every
    // input that ever failed it: what imports exports, and imports again with equal values.
    size_t people = 0;
    // The folder macros are joined with the text after them by the compiler, so they have to be
    // defined as string literals.
    for (const char* folder : {QB_FIXTURES_DIR "/vcard", QB_SOURCE_DIR "/app/resources/demo",
                               QB_SOURCE_DIR "/tests/fuzz/regressions/vcard"}) {
        // Looks at the folder itself and not at folders below it, and the order of the files is
        // not fixed. A folder that does not exist throws and fails the test.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".vcf") continue;
            const std::string name = entry.path().filename().string();
            // Binary mode keeps line ends and stray bytes as they are in the file, so the parser
            // gets exactly what is stored.
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            auto imported = ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, text.str());
            // The first import is the reference, not the file's text: an export may word a card
            // differently, but its fields must read back equal.
            const std::string exported = ABPersonCreateVCardRepresentationWithPeople(imported);
            auto back = ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, exported);
            ASSERT_EQ(back.size(), imported.size()) << name << "\n" << exported;
            for (size_t i = 0; i < imported.size(); ++i) {
                // The number counts imported people. Group cards do not become people, so in a
                // file with groups it can be lower than the card's position.
                SCOPED_TRACE(name + ", card " + std::to_string(i + 1));
                expectSameFields(imported[i], back[i]);
            }
            people += imported.size();
        }
    }
    // Makes sure that cards were really read: with empty folders the loops above would pass
    // without checking anything.
    EXPECT_GT(people, 100u);
}

// Follows one import through its report, through a second handle on the store, and through a
// repeated import into the same source.
TEST_F(ABVCardStore, ImportAddsPeopleAndGroupsInOneSave) {
    ABAddressBookRef book = ABAddressBookCreate();
    ASSERT_TRUE(book);
    ABRecordRef source = ABAddressBookCreateSource(book, "Server", kABSourceTypeCardDAV);
    ASSERT_TRUE(source);
    ABVCardImportReport report;
    NSError error;
    // Both files are joined into one text and imported by one call, so an edit to either can
    // change the counts and the line number expected below.
    std::string data = readVCardFixture("server-4.0.vcf") + readVCardFixture("broken-between.vcf");
    ASSERT_TRUE(ABVCardImportIntoAddressBook(book, source, data, &report, &error))
        << error.localizedDescription;
    // The server file holds one person, as the fixture test above shows, so the other three come
    // from the second file.
    EXPECT_EQ(report.people, 4);
    EXPECT_EQ(report.groups, 3);  // the group card, and the categories Friends and Tokyo
    // A line that cannot be read costs that line and not its card: one message is reported while
    // no card counts as skipped.
    EXPECT_EQ(report.skippedCards, 0);
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_NE(report.summary().find("line 33: a line without \":\" (\"this line has no colon\"), the line left out"), std::string::npos) << report.summary();
    // The import saves by itself, so nothing is left for the caller to save.
    EXPECT_FALSE(ABAddressBookHasUnsavedChanges(book));

    // another handle sees all of it, in the source asked for
    ABAddressBookRef other = ABAddressBookCreate();
    // The source is looked up again by its record ID, which is how the second handle finds the
    // same stored source.
    ABRecordRef otherSource = ABAddressBookGetSourceWithRecordID(other, ABRecordGetRecordID(source));
    ASSERT_TRUE(otherSource);
    EXPECT_EQ(ABAddressBookCopyArrayOfAllPeopleInSource(other, otherSource).size(), 4u);
    auto groups = ABAddressBookCopyArrayOfAllGroupsInSource(other, otherSource);
    ASSERT_EQ(groups.size(), 3u);
    // Maps each group name to the names of its members. A group without members gets no entry, and
    // a member without a name is listed as an empty string.
    std::map<std::string, std::vector<std::string>> members;
    for (const auto& g : groups)
        for (const auto& m : ABGroupCopyArrayOfAllMembers(g))
            members[*ABRecordCopyStringValue(g, kABGroupNameProperty)].push_back(
                ABRecordCopyCompositeName(m).value_or(""));
    EXPECT_EQ(members["Book club"], std::vector<std::string>{"Kenji Watanabe"});
    EXPECT_EQ(members["Friends"], std::vector<std::string>{"Kenji Watanabe"});

    // a second import into the same source fills the groups it already has
    ASSERT_TRUE(ABVCardImportIntoAddressBook(other, otherSource, readVCardFixture("server-4.0.vcf"),
                                             &report, &error));
    // The same report object is passed again and reads 0 here after 3 above, so an import starts
    // its counts anew and does not add to them.
    EXPECT_EQ(report.groups, 0);
    EXPECT_EQ(report.groupsReused, 3);
    ABAddressBookRef third = ABAddressBookCreate();
    EXPECT_EQ(ABAddressBookGetGroupCount(third), 3);
    // Groups are matched by the second import, people are not: the one person of the server file
    // is stored once more, and 4 + 1 gives 5.
    EXPECT_EQ(ABAddressBookGetPersonCount(third), 5);
}

// The only card has no END line. The call must fail with an error text, and the report is still
// filled in, with that card counted as skipped.
TEST_F(ABVCardStore, ImportOfNothingReadableStoresNothing) {
    ABAddressBookRef book = ABAddressBookCreate();
    ABVCardImportReport report;
    NSError error;
    const std::string broken = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:no end\r\n";
    EXPECT_FALSE(ABVCardImportIntoAddressBook(book, nullptr, broken, &report, &error));
    EXPECT_FALSE(error.localizedDescription.empty());
    EXPECT_EQ(report.skippedCards, 1);
    // Counted through a fresh handle, so the number comes from the store and not from what the
    // first handle holds in memory.
    EXPECT_EQ(ABAddressBookGetPersonCount(ABAddressBookCreate()), 0);
}

TEST(ABVCard, ExportedFileParsesWithVobject) {
    if (std::system("/usr/bin/python3 -c 'import vobject' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-vobject is not installed (scripts/install-deps installs it)";
    TemporaryFolder folder;
    ABRecordRef plain = ABPersonCreate();
    // A name made up of non-ASCII characters, so the file can be decoded as UTF-8 just if the
    // export wrote it that way.
    ASSERT_TRUE(ABRecordSetValue(plain, kABPersonFirstNameProperty, ABValue("山田 太郎")));
    std::string path = folder.write(
        "export.vcf", ABPersonCreateVCardRepresentationWithPeople({fullPerson(), plain}));
    // The text passes through C++, the shell and Python. An apostrophe would end the shell's
    // single quotes, so the one in the name is written as \x27, which Python turns back. The
    // backslash in the name is four in the source, two in the script and one in the value
    // compared.
    std::string command =
        "/usr/bin/python3 -c 'import vobject,sys; "
        "cards = list(vobject.readComponents(open(sys.argv[1], encoding=\"utf-8\").read())); "
        "assert len(cards) == 2, len(cards); "
        "assert cards[0].n.value.family == \"O\\x27Neil; Jr, \\\"the\\\" \\\\ second\", cards[0].n.value.family; "
        "assert cards[0].note.value.startswith(\"First line\\nsecond, with comma; semicolon\"), cards[0].note.value' " +
        path;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(ABVCard, TenThousandGeneratedCardsExportAsTextAStrictReaderReads) {
    if (std::system("/usr/bin/python3 -c 'import vobject' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-vobject is not installed (scripts/install-deps installs it)";
    TemporaryFolder folder;
    // A fixed seed gives the same sequence of random numbers on each run, so a failing card can be
    // produced again.
    std::mt19937 rng(42);
    std::vector<ABRecordRef> people;
    for (int i = 0; i < 10000; ++i) people.push_back(GeneratedAddressBook::makePerson(rng, i));
    const std::string path = folder.write("generated.vcf", ABPersonCreateVCardRepresentationWithPeople(people));
    // Decoding as UTF-8 fails on the first byte that is not; vobject then reads every card.
    const std::string command =
        "/usr/bin/python3 -c 'import vobject,sys; "
        "text = open(sys.argv[1], encoding=\"utf-8\", errors=\"strict\").read(); "
        "n = sum(1 for _ in vobject.readComponents(text)); "
        "assert n == 10000, n' " + path;
    // Python ends with a nonzero status if the decoding fails, if vobject rejects a card, or if
    // the number of cards is not 10000.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Checks both places where a failed import could leave something: the handle it was given, and the
// store as seen through another handle.
TEST_F(ABVCardStore, ImportThatCannotBeSavedLeavesNothingBehind) {
    // Takes back the access granted in SetUp, before the book is created.
    Device::current().setAccessStatus("contacts", AccessStatus::Denied);
    ABAddressBookRef book = ABAddressBookCreate();
    ABVCardImportReport report;
    NSError error;
    EXPECT_FALSE(ABVCardImportIntoAddressBook(book, nullptr, readVCardFixture("server-4.0.vcf"),
                                              &report, &error));
    EXPECT_FALSE(error.localizedDescription.empty());
    // The file does hold a person, so the 0 shows that the report counts what was stored and not
    // what was read.
    EXPECT_EQ(report.people, 0);
    // The added records must also be gone from the handle; otherwise a later save on it would
    // store them after all.
    EXPECT_FALSE(ABAddressBookHasUnsavedChanges(book));
    // Access has to be granted again before the store is looked at, so that the two zeros below
    // speak for an empty store and not for a refused read.
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    ABAddressBookRef other = ABAddressBookCreate();
    EXPECT_EQ(ABAddressBookGetPersonCount(other), 0);
    EXPECT_EQ(ABAddressBookGetGroupCount(other), 0);
}
