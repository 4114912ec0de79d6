// What a card carries comes back out of the address book as it was read: a damaged line costs
// only itself, an address's post-office box and an organization's units, printed addresses,
// links, agents and anniversaries are written back while what they belong to is unchanged, and
// the groups a card's CATEGORIES made go out as CATEGORIES. Each fixture is imported into a
// device's address book and exported as `quillbook export` does; the export reads back to
// itself.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include "addressbook/AddressBook.h"
#include "addressbook/ABVCard.h"
#include "foundation/Device.h"
#include "support/TemporaryFolder.h"
#include "support/VCardText.h"

namespace {

// Tests that carry fixture cards through import, address book and export, and compare the text
// that comes out. importIntoNewDevice starts a fresh device and fills its book; exportOf turns
// that book's people and groups back into card text, checked by unfolded line or by raw substring.
// The device is process-wide state, so the import made last decides which store
// ABAddressBookCreate opens. Tests that edit records save first and then export a newly opened
// book, so that what they check has been through the store. The last test hands the export to
// vobject and khard when they are installed.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes one character past a match, so overlapping matches count separately: "aa"
    // is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Compares the composed name, not the card's FN line, and returns the first match in the book's
// order. Null means nobody has that name, so callers assert on the result before using it.
ABRecordRef personNamed(const ABAddressBookRef& book, const std::string& name) {
    for (const auto& p : ABAddressBookCopyArrayOfAllPeople(book))
        if (ABRecordCopyCompositeName(p) == name) return p;
    return nullptr;
}

// There is no SetUp here: the device is made by importIntoNewDevice itself, which lets one test
// work through several devices in turn.
class ABVCardAsRead : public ::testing::Test {
protected:
    // A new device's address book with `data` imported; the import's messages in `messages`.
    ABAddressBookRef importIntoNewDevice(const std::string& data, std::vector<std::string>* messages = nullptr) {
        // ABAddressBookCreate takes no arguments, so the folder and the contacts access must be in
        // place on the current device before it is called.
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        ABAddressBookRef book = ABAddressBookCreate();
        ABVCardImportReport report;
        NSError error;
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. After
        // a failure the book is still returned and the test goes on.
        EXPECT_TRUE(ABVCardImportIntoAddressBook(book, nullptr, data, &report, &error)) << error.localizedDescription;
        // A damaged line is reported in the messages but must not cost its card, so no fixture may
        // have a skipped card.
        EXPECT_EQ(report.skippedCards, 0) << report.summary();
        if (messages) *messages = report.messages;
        return book;
    }
    // Hands over all groups, including those made from CATEGORIES. Deciding which of them become
    // group cards is left to the writer, and that choice is part of what the tests check.
    static std::string exportOf(const ABAddressBookRef& book) {
        return ABVCardCreateRepresentationWithPeopleAndGroups(ABAddressBookCopyArrayOfAllPeople(book),
                                                              ABAddressBookCopyArrayOfAllGroups(book));
    }
};

} // namespace

TEST_F(ABVCardAsRead, EachFixtureComesBackAsReadAndIsAFixedPoint) {
    // The two lists are matched differently: `written` holds whole lines after unfolding,
    // `notWritten` holds substrings of the raw export. A raw text can therefore include the line
    // end: "CATEGORIES:\r\n" matches an empty CATEGORIES line but not one with a value.
    struct Row {
        const char* fixture;
        std::vector<std::string> messages;    // the import's, in file order
        std::vector<std::string> written;     // lines of the export, unfolded
        std::vector<std::string> notWritten;  // texts the export does not hold
        // Empty unless a row gives one, and tested before the call, since calling an empty
        // std::function throws.
        std::function<void(const ABAddressBookRef&, const std::string&)> check = nullptr;
    };
    // The messages are compared as exact text, with line numbers counted in the fixture file.
    // Where a property is given twice the first one wins: in given-twice.vcf "N:Doe;Jane" stays
    // and "Roe" must not appear anywhere in the export.
    const Row rows[] = {
        {"damaged-lines.vcf",
         {"line 5: ADR: a parameter with an unclosed quote, the line left out",
          "line 13: a line without \":\" (\"this line has no colon\"), the line left out"},
         {"FN:Una Quote", "TEL;type=CELL;type=VOICE;type=pref:555-0101", "FN:Nora Colon",
          "EMAIL;type=INTERNET;type=pref:nora@example.com"},
         {"ADR", "no colon"},
         [](const ABAddressBookRef& book, const std::string&) { EXPECT_EQ(ABAddressBookGetPersonCount(book), 2); }},
        {"address-organization.vcf",
         {},
         {"ORG:ABC\\, Inc.;North American Division;Marketing",
          "ADR;type=WORK;type=pref:PO Box 12;Suite 4;1 Main Street;Springfield;IL;62701;USA",
          "LABEL;TYPE=WORK:PO Box 12\\nSuite 4\\n1 Main Street\\nSpringfield\\, IL 62701", "X-KEPT:stays",
          "org1.ORG:Acme;Research", "org1.X-ABLabel:Employer",
          "ADR;type=HOME;type=pref:;;2 Side Road;Town;;;;Extra part"},
         {},
         [](const ABAddressBookRef& book, const std::string&) {
             // the fields hold what the platform has fields for
             ABRecordRef paula = personNamed(book, "Paula Box");
             // A fatal assertion inside the lambda leaves the lambda alone; the loop still goes on
             // to the second import for this row.
             ASSERT_TRUE(paula);
             // The card has "ABC\, Inc.": the escaped comma belongs to the name, and the field
             // holds it without the backslash.
             EXPECT_EQ(ABRecordCopyStringValue(paula, kABPersonOrganizationProperty), "ABC, Inc.");
             // The units after the organization share one field, joined with ", ". The field alone
             // could not tell two units from one with a comma in it, yet the export above must
             // still show them as separate components.
             EXPECT_EQ(ABRecordCopyStringValue(paula, kABPersonDepartmentProperty),
                       "North American Division, Marketing");
             auto address = ABMultiValueCopyValueAtIndex(ABRecordCopyMultiValue(paula, kABPersonAddressProperty), 0);
             ASSERT_TRUE(address.dictionaryValue());
             // The card's order is box, extended address, street. The street field holds the same
             // three parts in reverse, one to a line.
             EXPECT_EQ(address.dictionaryValue()->at(kABPersonAddressStreetKey), "1 Main Street\nSuite 4\nPO Box 12");
         }},
        {"categories.vcf",
         {"line 19: CATEGORIES: empty, left out"},
         {"CATEGORIES:Work,Friends", "CATEGORIES:Friends", "FN:Book club",
          "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:cat-c"},
         {"FN:Work", "FN:Friends", "CATEGORIES:\r\n"},
         [](const ABAddressBookRef& book, const std::string& text) {
             EXPECT_EQ(ABAddressBookGetGroupCount(book), 3);  // Book club, Work, Friends
             // Three groups are in the book but one group card is written: 3 people + 1 group card
             // = 4. Work and Friends appear as CATEGORIES lines on their members' cards.
             EXPECT_EQ(count(text, "BEGIN:VCARD"), 4u) << "three people and the one group card";
             EXPECT_EQ(count(text, "X-ADDRESSBOOKSERVER-KIND:group"), 1u);
         }},
        {"kept-as-read.vcf",
         {},
         {"PHOTO;VALUE=uri:https://pics.example/kim.jpg", "AGENT;VALUE=uri:mailto:assistant@example.com",
          "ANNIVERSARY:2001-06-16", "X-ANNIVERSARY:2001-06-16",
          "AGENT:BEGIN:VCARD\\nVERSION:2.1\\nN:Friday\\;Fred\\nTEL\\;WORK\\;VOICE:+1-213-555-1234\\nEND:VCARD\\n"},
         {"X-ABDATE", "X-ABLabel"},
         [](const ABAddressBookRef& book, const std::string&) {
             ABRecordRef kim = personNamed(book, "Kim Kept");
             ASSERT_TRUE(kim);
             ABMultiValueRef dates = ABRecordCopyMultiValue(kim, kABPersonDateProperty);
             // ANNIVERSARY and X-ANNIVERSARY both say 2001-06-16. They fill a single date, while
             // the export still has both lines.
             ASSERT_EQ(ABMultiValueGetCount(dates), 1) << "the same day twice is one date";
             EXPECT_EQ(ABMultiValueCopyLabelAtIndex(dates, 0), kABPersonAnniversaryLabel);
             // The AGENT value is a complete card written as escaped text. Its BEGIN and END must
             // be taken as part of the value and not as the start of another contact.
             EXPECT_EQ(ABAddressBookGetPersonCount(book), 2) << "the agent is no contact of its own";
         }},
        {"given-twice.vcf",
         {"line 4: N: given again, this one left out", "line 6: BDAY: given again, this one left out",
          "line 14: MEMBER: no uid, left out"},
         {"N:Doe;Jane;;;", "BDAY:1980-01-02", "FN:Pair", "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:x"},
         {"Roe", "1990", "URN:UUID:\r\n", "urn:uuid:urn:uuid:"},
         [](const ABAddressBookRef& book, const std::string&) {
             auto groups = ABAddressBookCopyArrayOfAllGroups(book);
             ASSERT_EQ(groups.size(), 1u);
             auto members = ABGroupCopyArrayOfAllMembers(groups[0]);
             // The MEMBER line without a uid adds nobody, leaving Jane as the one member.
             ASSERT_EQ(members.size(), 1u);
             EXPECT_EQ(ABRecordCopyCompositeName(members[0]), "Jane Doe");
         }},
        {"labels-and-services.vcf",
         {"line 7: IMPP: nothing after \"skype:\", left out"},
         {"item1.TEL;type=pref:555-0001", "item1.X-ABLabel:(pref)", "item2.TEL:555-0002", "item2.X-ABLabel:pre(f",
          "IMPP;X-SERVICE-TYPE=Skype;type=pref:skype:tess.types"},
         {"IMPP;X-SERVICE-TYPE=Skype:skype:\r\n"},
         [](const ABAddressBookRef& book, const std::string& text) {
             ABRecordRef tess = personNamed(book, "Tess Types");
             ASSERT_TRUE(tess);
             ABMultiValueRef phones = ABRecordCopyMultiValue(tess, kABPersonPhoneProperty);
             ASSERT_EQ(ABMultiValueGetCount(phones), 2);
             // These labels resemble the type word "pref". They must survive as labels of the
             // user's own and not be taken for a mark of preference.
             EXPECT_EQ(ABMultiValueCopyLabelAtIndex(phones, 0), "(pref)");
             EXPECT_EQ(ABMultiValueCopyLabelAtIndex(phones, 1), "pre(f");
             EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(tess, kABPersonInstantMessageProperty)), 1);
             // Searching for "type=pref" passes over the label "(pref)", so the two hits are the
             // first phone and the Skype account.
             EXPECT_EQ(count(text, "type=pref"), 2u) << "one phone and one account preferred";
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        std::vector<std::string> messages;
        ABAddressBookRef book = importIntoNewDevice(readVCardFixture(row.fixture), &messages);
        // Compares the whole list, so an extra, missing or reordered message fails, and a row with
        // an empty list demands an import without messages.
        EXPECT_EQ(messages, row.messages);
        const std::string first = exportOf(book);
        for (const auto& line : row.written) EXPECT_TRUE(hasLine(first, line)) << line << "\n" << first;
        for (const auto& text : row.notWritten) EXPECT_EQ(first.find(text), std::string::npos) << text << "\n" << first;
        if (row.check) row.check(book, first);
        // import, export, import, export: the same text
        std::vector<std::string> again;
        // The second import goes to another new device, so nothing can be carried over except
        // through the text itself. The comparison covers the full export, including card order,
        // folding and UIDs.
        const std::string second = exportOf(importIntoNewDevice(first, &again));
        // The streamed part is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(again.empty()) << again.front();
        EXPECT_EQ(second, first);
    }
}

TEST_F(ABVCardAsRead, AnEditedAddressAndDepartmentAreWrittenFromTheFields) {
    ABAddressBookRef book = importIntoNewDevice(readVCardFixture("address-organization.vcf"));
    ABRecordRef paula = personNamed(book, "Paula Box");
    ASSERT_TRUE(paula);
    // The list is edited as a mutable copy and takes effect when it is set back on the record.
    ABMutableMultiValueRef addresses =
        ABMultiValueCreateMutableCopy(ABRecordCopyMultiValue(paula, kABPersonAddressProperty));
    // Copying the whole dictionary keeps city, state, postal code and country, which is why they
    // still stand in the ADR line expected below.
    ABDictionary address = *ABMultiValueCopyValueAtIndex(addresses, 0).dictionaryValue();
    // Only the first of the three lines changes, but that makes the whole address differ from the
    // one read.
    address[kABPersonAddressStreetKey] = "5 High Street\nSuite 4\nPO Box 12";
    ASSERT_TRUE(ABMultiValueReplaceValueAtIndex(addresses, ABValue(address), 0));
    ASSERT_TRUE(ABRecordSetValue(paula, kABPersonAddressProperty, ABValue(addresses)));
    ASSERT_TRUE(ABRecordSetValue(paula, kABPersonDepartmentProperty, ABValue("Sales")));
    ASSERT_TRUE(ABAddressBookSave(book));

    // Exports from a newly opened book, so the edits must have reached the store, along with the
    // decision to drop or keep the card's own lines.
    const std::string text = exportOf(ABAddressBookCreate());
    // One department takes the place of two units. The organization's name was not touched and is
    // written with its comma escaped as before.
    EXPECT_TRUE(hasLine(text, "ORG:ABC\\, Inc.;Sales")) << text;
    // Box and extended address are now empty components: the field is one text, and all three
    // lines go into the street component with their breaks written as \n.
    EXPECT_TRUE(hasLine(text, "ADR;type=WORK;type=pref:;;5 High Street\\nSuite 4\\nPO Box 12;Springfield;IL;62701;USA"))
        << text;
    // the printed form belonged to the old address; the card's other lines stay
    EXPECT_EQ(text.find("LABEL;"), std::string::npos) << text;
    EXPECT_TRUE(hasLine(text, "X-KEPT:stays")) << text;
    // What was read is held per person, so editing Paula must not affect the lines of the other
    // card.
    EXPECT_TRUE(hasLine(text, "org1.ORG:Acme;Research")) << "the other card is unchanged\n" << text;
    EXPECT_TRUE(hasLine(text, "ADR;type=HOME;type=pref:;;2 Side Road;Town;;;;Extra part")) << text;

    // once the person has image data of its own, the picture by link goes
    std::vector<std::string> none;
    ABAddressBookRef kept = importIntoNewDevice(readVCardFixture("kept-as-read.vcf"), &none);
    ABRecordRef kim = personNamed(kept, "Kim Kept");
    ASSERT_TRUE(kim);
    // No image type is passed with the data, so the TYPE=PNG expected below has to come from these
    // opening bytes.
    ASSERT_TRUE(ABPersonSetImageData(kim, ABData{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    const std::string withImage = exportOf(kept);
    EXPECT_EQ(withImage.find("https://pics.example/kim.jpg"), std::string::npos) << withImage;
    EXPECT_NE(withImage.find("PHOTO;ENCODING=b;TYPE=PNG:"), std::string::npos) << withImage;
    // Replacing the picture affects PHOTO alone; other lines kept from the same card remain.
    EXPECT_TRUE(hasLine(withImage, "ANNIVERSARY:2001-06-16")) << withImage;
}

TEST_F(ABVCardAsRead, CategoriesFollowTheMembershipsMadeHere) {
    ABAddressBookRef book = importIntoNewDevice(readVCardFixture("categories.vcf"));
    ABRecordRef ann = personNamed(book, "Ann One"), ben = personNamed(book, "Ben Two"), cy = personNamed(book, "Cy Three");
    ASSERT_TRUE(ann && ben && cy);
    ABRecordRef work = nullptr, friends = nullptr;
    // Groups made by an import have no identity known to the test beforehand, so they are looked
    // up by name.
    for (const auto& g : ABAddressBookCopyArrayOfAllGroups(book)) {
        if (ABRecordCopyStringValue(g, kABGroupNameProperty) == "Work") work = g;
        if (ABRecordCopyStringValue(g, kABGroupNameProperty) == "Friends") friends = g;
    }
    ASSERT_TRUE(work && friends);
    // Ben joins Work here and Ann leaves Friends
    ASSERT_TRUE(ABGroupAddMember(work, ben));
    ASSERT_TRUE(ABGroupRemoveMember(friends, ann));
    ASSERT_TRUE(ABAddressBookSave(book));
    const std::string text = exportOf(ABAddressBookCreate());
    const auto lines = unfoldedLines(text);
    std::vector<std::string> categories;
    for (const auto& l : lines)
        if (l.starts_with("CATEGORIES:")) categories.push_back(l);
    // As read, Ann had Work,Friends and Ben had Friends. Ann loses Friends, and Ben's new group
    // follows the one he had. Cy is in neither group and gets no CATEGORIES line at all.
    EXPECT_EQ(categories, (std::vector<std::string>{"CATEGORIES:Work", "CATEGORIES:Friends,Work"})) << text;
    // Changing the members by hand does not turn Work or Friends into group cards; the book club's
    // stays the only one.
    EXPECT_EQ(count(text, "X-ADDRESSBOOKSERVER-KIND:group"), 1u) << text;
}

// An export of some of the people, with every group: a group of categories whose members are
// all left out is still no group card, and a group card names only the people exported.
TEST_F(ABVCardAsRead, AnExportOfSomePeopleWritesTheirCategoriesAndNoCardForOtherCategories) {
    ABAddressBookRef book = importIntoNewDevice(readVCardFixture("categories.vcf"));
    ABRecordRef ben = personNamed(book, "Ben Two");
    ASSERT_TRUE(ben);
    // One person but all three groups: Work has no member in this export, which must not make it
    // look like an ordinary group in need of a card.
    const std::string text = ABVCardCreateRepresentationWithPeopleAndGroups({ben}, ABAddressBookCopyArrayOfAllGroups(book));
    const auto lines = unfoldedLines(text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CATEGORIES:Friends"), lines.end()) << text;
    EXPECT_EQ(count(text, "BEGIN:VCARD"), 2u) << "Ben and the book club's card: " << text;
    EXPECT_EQ(text.find("FN:Work"), std::string::npos) << text;
    EXPECT_EQ(text.find("X-ADDRESSBOOKSERVER-MEMBER"), std::string::npos) << "Cy is not exported: " << text;

    // the people in any order: each card has its own categories
    std::vector<ABRecordRef> everyone = ABAddressBookCopyArrayOfAllPeople(book);
    // The list is reversed at the start of each pass, so pass 0 runs backwards and pass 1 in the
    // book's own order.
    for (int order = 0; order < 2; ++order) {
        std::reverse(everyone.begin(), everyone.end());
        const auto all = unfoldedLines(ABVCardCreateRepresentationWithPeopleAndGroups(everyone, ABAddressBookCopyArrayOfAllGroups(book)));
        std::map<std::string, std::string> categoriesOf;  // by FN
        std::string name;
        for (const auto& l : all) {
            // The name is remembered until the next FN, so a CATEGORIES line is credited to the
            // right person only if FN comes first within a card.
            if (l.starts_with("FN:")) name = l.substr(3);
            if (l.starts_with("CATEGORIES:")) categoriesOf[name] = l;
        }
        // Comparing the whole map also shows that neither Cy nor the group card has categories.
        EXPECT_EQ(categoriesOf, (std::map<std::string, std::string>{{"Ann One", "CATEGORIES:Work,Friends"},
                                                                    {"Ben Two", "CATEGORIES:Friends"}}))
            << "order " << order;
    }
}

// Other readers take the exports as the cards they were: khard lists the people (no category
// as a contact), vobject reads each line as written.
TEST_F(ABVCardAsRead, OtherReadersFindThePeopleAndTheLinesAsRead) {
    const bool vobject = std::system("/usr/bin/python3 -c 'import vobject' >/dev/null 2>&1") == 0;
    const bool khard = std::system("command -v khard >/dev/null 2>&1") == 0;
    // Skips only if both programs are missing; otherwise the block for whichever is installed
    // runs.
    if (!vobject && !khard) GTEST_SKIP() << "neither python3-vobject nor khard is installed";
    TemporaryFolder folder;
    std::string all;
    for (const char* fixture : {"damaged-lines.vcf", "address-organization.vcf", "categories.vcf", "kept-as-read.vcf",
                                "given-twice.vcf", "labels-and-services.vcf"})
        all += readVCardFixture(fixture);
    // All fixtures go through a single import, so the other readers get one stream with the people
    // and groups of six files.
    const std::string text = exportOf(importIntoNewDevice(all));
    const std::string path = folder.write("export.vcf", text);
    if (vobject) {
        // the people by their FN, and the lines kept as read with their values
        const std::string command =
            "/usr/bin/python3 -c 'import vobject,sys\n"
            "cards = list(vobject.readComponents(open(sys.argv[1], encoding=\"utf-8\").read()))\n"
            "people = sorted(c.fn.value for c in cards if not hasattr(c, \"x_addressbookserver_kind\"))\n"
            "assert people == sorted([\"Una Quote\", \"Nora Colon\", \"Paula Box\", \"Olga Label\", \"Ann One\", \"Ben Two\",\n"
            "    \"Cy Three\", \"Kim Kept\", \"Alma Agent\", \"Jane Doe\", \"Tess Types\"]), people\n"
            "groups = [c.fn.value for c in cards if hasattr(c, \"x_addressbookserver_kind\")]\n"
            "assert groups == [\"Book club\", \"Pair\"], groups\n"
            "paula = [c for c in cards if c.fn.value == \"Paula Box\"][0]\n"
            "a = paula.adr.value\n"
            "assert (a.box, a.extended, a.street, a.city) == (\"PO Box 12\", \"Suite 4\", \"1 Main Street\", \"Springfield\"), a\n"
            "assert paula.org.value == [\"ABC, Inc.\", \"North American Division\", \"Marketing\"], paula.org.value\n"
            "ann = [c for c in cards if c.fn.value == \"Ann One\"][0]\n"
            "assert ann.categories.value == [\"Work\", \"Friends\"], ann.categories.value\n"
            "kim = [c for c in cards if c.fn.value == \"Kim Kept\"][0]\n"
            "assert kim.anniversary.value == \"2001-06-16\" and kim.photo.value == \"https://pics.example/kim.jpg\"\n"
            "' " + path;
        // A failed Python assert gives a nonzero exit status. The script stands in single quotes
        // for the shell, so its own strings must use double quotes.
        EXPECT_EQ(std::system(command.c_str()), 0) << text;
    }
    if (khard) {
        // khard reads a folder of cards as an address book: each person once, no category
        const std::string book = folder.file("khard-book");
        std::filesystem::create_directories(book);
        const auto lines = unfoldedLines(text);
        int n = 0;
        std::string card;
        // Splits the export into one file per card. The agent's card is no obstacle: its END:VCARD
        // is escaped text inside a longer line, and the test below is for a line equal to
        // END:VCARD.
        for (const auto& l : lines) {
            if (l.empty()) continue;
            card += l + "\r\n";
            if (l == "END:VCARD") {
                // Binary mode leaves the CRLF line ends alone. The stream is a temporary, so the
                // file is closed before khard reads it.
                std::ofstream(book + "/" + std::to_string(++n) + ".vcf", std::ios::binary) << card;
                card.clear();
            }
        }
        const std::string config = folder.write(
            "khard.conf", "[addressbooks]\n[[all]]\npath = " + book + "\n[general]\ndefault_action = list\n"
                          "[contact table]\ndisplay = first_name\n[vcard]\n");
        const std::string listed = folder.file("listed.txt");
        // Error output goes to the same file, so that a failure shows khard's own message.
        const std::string command = "khard -c " + config + " list --parsable > " + listed + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << std::ifstream(listed).rdbuf();
        std::ifstream in(listed);
        std::stringstream out;
        out << in.rdbuf();
        for (const char* name : {"Paula", "Ann", "Kim", "Tess"})
            EXPECT_NE(out.str().find(name), std::string::npos) << name << "\n" << out.str();
        // The tab ties the search to the start of a column, so a category is found only if it is
        // listed as a contact.
        for (const char* category : {"\tWork", "\tFriends"})
            EXPECT_EQ(out.str().find(category), std::string::npos) << category << "\n" << out.str();
    }
}
