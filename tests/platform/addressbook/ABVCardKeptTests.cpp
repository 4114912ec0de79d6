// What a card brings that no field holds (its UID, an FN of its own, TYPEs a label cannot
// express, lines no field takes) stays with the person and is written back; an old store is
// upgraded to hold it.
#include <gtest/gtest.h>
#include <cstdlib>
#include <set>
#include <sqlite3.h>
#include "addressbook/AddressBook.h"
#include "addressbook/ABVCard.h"
#include "addressbook/ABVCardParser.h"
#include "foundation/Device.h"
#include "support/TemporaryFolder.h"
#include "support/VCardText.h"

namespace {

// Tests that what a card carries beyond the contact fields survives import, editing and storage.
// The in-memory tests wrap lines with card, read them with importOne, check the export line by
// line and often read it again to see that it no longer changes. The kept data sits in two person
// properties, the UID and the kept lines, stored in the columns vcard_uid and vcard_kept. The
// store tests use a fresh device, reopen the book to stand for a relaunch, and go to the SQLite
// file directly to turn it back to version 1.
std::string card(const std::string& body, const char* version = "3.0") {
    return std::string("BEGIN:VCARD\r\nVERSION:") + version + "\r\n" + body + "END:VCARD\r\n";
}

// Imports with no source and no address book, so the person exists in memory only. A wrong count
// is reported without stopping, and an empty result gives null, which callers assert against.
ABRecordRef importOne(const std::string& text) {
    auto people = ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, text);
    EXPECT_EQ(people.size(), 1u) << text;
    return people.empty() ? nullptr : people.front();
}

std::string exportOf(const ABRecordRef& p) { return ABPersonCreateVCardRepresentationWithPeople({p}); }

// GoogleTest builds a new fixture for each test, so each one starts with a temporary device folder
// and a store of its own.
class ABVCardKeptStore : public ::testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    }
    // Returns the last person in the book, or null if it is empty. After importing several cards
    // the others have to be fetched from the book.
    static ABRecordRef importIntoBook(const ABAddressBookRef& book, const std::string& data) {
        ABVCardImportReport report;
        NSError error;
        EXPECT_TRUE(ABVCardImportIntoAddressBook(book, nullptr, data, &report, &error))
            << error.localizedDescription;
        auto people = ABAddressBookCopyArrayOfAllPeople(book);
        return people.empty() ? nullptr : people.back();
    }
    // Gives "" for a missing UID, so a missing and an empty one look the same here.
    static std::string uidOf(const ABRecordRef& p) {
        return ABRecordCopyStringValue(p, kABPersonVCardUIDProperty).value_or("");
    }
    // Opens the same file that the address book uses, found through the current device. The caller
    // owns the connection and has to close it.
    static sqlite3* openStore() {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(ABAddressBookStorePath().c_str(), &db), SQLITE_OK);
        return db;
    }
    // SQLite's user_version holds the schema version: 2 for a current store, 1 for one before the
    // two vCard columns. If the query yields no row the result is -1, which matches neither.
    static int userVersion(sqlite3* db) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
        int v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        sqlite3_finalize(s);
        return v;
    }
};

} // namespace

// "As read" means the same content, not the same bytes: parameters come back in the writer's
// order, ENCODING before TYPE, and 2.1 encodings are turned into their 3.0 form.
TEST(ABVCardKept, LinesNoFieldTakesComeBackAsRead) {
    struct Case {
        const char* what;
        const char* version;
        std::string lines;                   // of the card read
        std::vector<std::string> written;    // lines of the export, unfolded
        std::vector<std::string> notWritten;
    };
    // With "X-LONG:" in front this makes a line of 127 characters, past the 75 at which vCard
    // lines are folded, so it has to be folded on writing and joined again on reading.
    const std::string longText(120, 'x');
    // The writer numbers its own groups item1, item2 and so on. A kept line read as item1.X-FOO
    // therefore moves to keep1, and the phone read as item2 becomes item1; otherwise two unrelated
    // lines would share a label. In the quoted-printable case =E9 is é in ISO-8859-1 and =0D=0A is
    // a line break, giving "Café\nnext" with the break escaped. The folded base64 "AAEC" and
    // "AwQ=" is joined to "AAECAwQ=".
    const Case cases[] = {
        {"a binary key", "3.0", "KEY;TYPE=PGP;ENCODING=b:AAECAw==\r\n",
         {"KEY;ENCODING=b;TYPE=PGP:AAECAw=="}, {}},
        {"a logo by link", "3.0", "LOGO;VALUE=uri:http://example.com/logo.png\r\n",
         {"LOGO;VALUE=uri:http://example.com/logo.png"}, {}},
        {"a sound that is no name reading", "3.0", "SOUND;TYPE=WAVE;ENCODING=b:UklGRg==\r\n",
         {"SOUND;ENCODING=b;TYPE=WAVE:UklGRg=="}, {}},
        {"X- lines with parameters", "3.0",
         "X-MOZILLA-HTML:TRUE\r\nX-FOO;X-NOTE=\"a b, c\";TYPE=x:v\\, w\r\n",
         {"X-MOZILLA-HTML:TRUE", "X-FOO;X-NOTE=\"a b, c\";TYPE=x:v\\, w"}, {}},
        {"a grouped X- line gets a group the writer does not use", "3.0",
         "item1.X-FOO:bar\r\nitem1.X-ABLabel:Lbl\r\nitem2.TEL:1\r\nitem2.X-ABLabel:Boat\r\n",
         {"keep1.X-FOO:bar", "keep1.X-ABLABEL:Lbl", "item1.TEL;type=pref:1", "item1.X-ABLabel:Boat"},
         {"item2.X-ABLabel:Boat"}},
        {"a 2.1 quoted-printable line in 3.0 form", "2.1",
         "N:Lee;Ann;;;\r\nX-NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Caf=E9=0D=0Anext\r\n",
         {"X-NOTE:Café\\nnext"}, {}},
        {"a 2.1 base64 key as ENCODING=b", "2.1", "N:Lee;Ann;;;\r\nKEY;PGP;ENCODING=BASE64:AAEC\r\n AwQ=\r\n",
         {"KEY;ENCODING=b;TYPE=PGP:AAECAwQ="}, {}},
        {"text not UTF-8, read as the reader reads it", "3.0", "X-CITY:Caf\xE9\r\n", {"X-CITY:Café"}, {}},
        {"a long line, folded", "3.0", "X-LONG:" + longText + "\r\n", {"X-LONG:" + longText}, {}},
        {"a label of no line, beside a line too long to keep", "3.0",
         "item2.X-ABLabel:Boat\r\nX-" + std::string(70, 'A') + ":x\r\n", {"keep1.X-ABLABEL:Boat"},
         {"X-" + std::string(70, 'A') + ":x"}},
        {"what an export would not say of itself", "3.0",
         "PRODID:-//Other//EN\r\nREV:2020-01-01T00:00:00Z\r\nX-KEPT:1\r\n", {"X-KEPT:1"},
         {"PRODID:-//Other//EN", "REV:2020-01-01T00:00:00Z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string body = c.lines;
        // Cases that don't start with a name get the default one. The 2.1 cases bring their own N,
        // so theirs is not doubled.
        if (body.find("N:") != 0) body = "N:Lee;Ann;;;\r\n" + body;
        ABRecordRef p = importOne(card(body, c.version));
        ASSERT_TRUE(p);
        const std::string first = exportOf(p);
        for (const auto& line : c.written) EXPECT_TRUE(hasLine(first, line)) << line << "\n" << first;
        for (const auto& line : c.notWritten) EXPECT_FALSE(hasLine(first, line)) << line << "\n" << first;
        // The limit applies to the joined lines; the longest that a case expects is X-LONG with
        // its 127 characters.
        for (const auto& line : unfoldedLines(first)) EXPECT_LE(line.size(), 200u);
        ABRecordRef back = importOne(first);
        ASSERT_TRUE(back);
        // A second round must give the same text, so that the order of parameters and the new
        // group names settle after one export.
        EXPECT_EQ(exportOf(back), first);
    }
}

// CAR has no label to match, so it is kept as a note beside the phone and written in place of the
// label's types. CELL is fully said by the mobile label and goes out the label's way, with VOICE
// added. A list such as DOM,HOME is written as separate type parameters, and the first value of
// each property gets type=pref.
TEST(ABVCardKept, TypesALabelCannotExpressWhileValueAndLabelAreUnchanged) {
    ABRecordRef p = importOne(card(
        "N:Lee;Ann;;;\r\nTEL;TYPE=CAR:555\r\nTEL;TYPE=CELL:556\r\n"
        "ADR;TYPE=DOM,HOME:;;1 Main St;Town;;;\r\nEMAIL;TYPE=INTERNET,HOME:a@b.example\r\n"));
    ASSERT_TRUE(p);
    const std::string first = exportOf(p);
    EXPECT_TRUE(hasLine(first, "TEL;type=CAR;type=pref:555")) << first;
    // a type the label says adds no note: written the label's way, as before
    EXPECT_TRUE(hasLine(first, "TEL;type=CELL;type=VOICE:556")) << first;
    EXPECT_TRUE(hasLine(first, "ADR;type=DOM;type=HOME;type=pref:;;1 Main St;Town;;;")) << first;
    EXPECT_TRUE(hasLine(first, "EMAIL;type=INTERNET;type=HOME;type=pref:a@b.example")) << first;
    EXPECT_EQ(exportOf(importOne(first)), first);

    struct Edit {
        const char* what;
        std::string value;
        std::string label;
        std::string line;
    };
    // Each edit changes one of the two and repeats the other as it was. The phone read as CAR has
    // the label Other, so once its value is 557 the line is built from that label: OTHER and
    // VOICE, without CAR.
    const Edit edits[] = {
        {"value changed", "557", kABOtherLabel, "TEL;type=OTHER;type=VOICE;type=pref:557"},
        {"label changed", "555", kABPersonPhoneMobileLabel, "TEL;type=CELL;type=VOICE;type=pref:555"},
    };
    for (const auto& e : edits) {
        // Starts again from the export for each edit, so edits don't add up, and the kept type has
        // already been through one round trip.
        ABRecordRef edited = importOne(first);
        ABMutableMultiValueRef phones = ABMultiValueCreateMutableCopy(ABRecordCopyMultiValue(edited, kABPersonPhoneProperty));
        ASSERT_TRUE(ABMultiValueReplaceValueAtIndex(phones, ABValue(e.value), 0));
        ASSERT_TRUE(ABMultiValueReplaceLabelAtIndex(phones, e.label, 0));
        ASSERT_TRUE(ABRecordSetValue(edited, kABPersonPhoneProperty, ABValue(phones)));
        const std::string text = exportOf(edited);
        EXPECT_TRUE(hasLine(text, e.line)) << e.what << "\n" << text;
        // CAR was on the edited phone alone, so it must be gone from the whole text.
        EXPECT_EQ(text.find("type=CAR"), std::string::npos) << e.what << "\n" << text;
    }
}

// The N here has just a first name, so the fields compose "Mara" while FN says "Mara Lindqvist".
// That difference is what makes the FN worth keeping.
TEST(ABVCardKept, AnFNTheNameDoesNotComposeIsKeptWhileTheNameIsUnchanged) {
    ABRecordRef p = importOne(card("N:;Mara;;;\r\nFN:Mara Lindqvist\r\n"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(hasLine(exportOf(p), "FN:Mara Lindqvist")) << exportOf(p);
    EXPECT_TRUE(hasLine(exportOf(importOne(exportOf(p))), "FN:Mara Lindqvist"));
    // With the last name set, the fields no longer match those the FN was read with, and the
    // composed "Mara Berg" is written.
    ASSERT_TRUE(ABRecordSetValue(p, kABPersonLastNameProperty, ABValue("Berg")));
    EXPECT_TRUE(hasLine(exportOf(p), "FN:Mara Berg")) << exportOf(p);
    // The edit did not erase the kept FN; it was only passed over. Which of the two is written
    // depends on the name as it stands at the export.
    ASSERT_TRUE(ABRecordRemoveValue(p, kABPersonLastNameProperty));
    EXPECT_TRUE(hasLine(exportOf(p), "FN:Mara Lindqvist")) << "the fields are the ones read again";

    // an FN the fields compose leaves nothing to keep
    ABRecordRef plain = importOne(card("N:Lindqvist;Mara;;;\r\nFN:Mara Lindqvist\r\n"));
    ASSERT_TRUE(plain);
    // No value at all, rather than an empty one: the store test below relies on this when it
    // counts the rows with something kept.
    EXPECT_FALSE(ABRecordCopyStringValue(plain, kABPersonVCardKeptLinesProperty).has_value());
}

TEST_F(ABVCardKeptStore, UIDsAreKeptGeneratedAndUniqueInTheBook) {
    const std::string own = card("N:Own;Ann;;;\r\nUID:urn:uuid:abc-1\r\n");
    // Has no UID, so the import must generate one. It also brings a line no field takes and a
    // parameter on a phone, to see both through the store.
    const std::string none = card("N:None;Ben;;;\r\nKEY;ENCODING=b:AAEC\r\nTEL;X-FOO=bar:1\r\n");
    {
        // The block ends the book's life before the store is opened again. There is no call to
        // save, so the import has to write the people itself.
        ABAddressBookRef book = ABAddressBookCreate();
        importIntoBook(book, own + none);
    }
    // after a relaunch: the own UID as read, the generated one the same as when imported
    std::string generated;
    // The first pass notes the generated UID and the second compares with it, so a UID made anew
    // at each opening or export would fail.
    for (int launch = 0; launch < 2; ++launch) {
        ABAddressBookRef book = ABAddressBookCreate();
        auto people = ABAddressBookCopyArrayOfAllPeople(book);
        ASSERT_EQ(people.size(), 2u);
        EXPECT_EQ(uidOf(people[0]), "urn:uuid:abc-1");
        if (launch == 0) generated = uidOf(people[1]);
        EXPECT_EQ(uidOf(people[1]), generated);
        // A UUID in text form is 32 hexadecimal digits and 4 hyphens, 36 characters.
        EXPECT_EQ(generated.size(), 36u) << generated;
        const std::string text = ABVCardCreateRepresentationWithPeopleAndGroups(people, {});
        EXPECT_TRUE(hasLine(text, "UID:urn:uuid:abc-1")) << text;
        EXPECT_TRUE(hasLine(text, "UID:" + generated)) << text;
        EXPECT_TRUE(hasLine(text, "KEY;ENCODING=b:AAEC")) << text;
        EXPECT_TRUE(hasLine(text, "TEL;type=pref;X-FOO=bar:1")) << text;
    }
    // the same file again: duplicates, each with a UID of its own
    ABAddressBookRef book = ABAddressBookCreate();
    // UIDs do not merge people: 2 + 2 gives 4. The second Ann cannot keep abc-1, which the first
    // one holds, so she is given another UID.
    importIntoBook(book, own + none);
    ABAddressBookRef after = ABAddressBookCreate();
    std::set<std::string> uids;
    // UIDs are compared in normalized form, since two spellings of one UID must not count as two
    // different people.
    for (const auto& p : ABAddressBookCopyArrayOfAllPeople(after)) uids.insert(VCardNormalizedUID(uidOf(p)));
    EXPECT_EQ(uids.size(), 4u);
    EXPECT_EQ(ABAddressBookGetPersonCount(after), 4);

    // a person saved with a UID another holds gets a fresh one; the other keeps its own
    auto people = ABAddressBookCopyArrayOfAllPeople(after);
    // "ABC-1" and "urn:uuid:abc-1" differ in case and scheme but are the same UID, so this is a
    // clash.
    ASSERT_TRUE(ABRecordSetValue(people[3], kABPersonVCardUIDProperty, ABValue("ABC-1")));
    // The save settles the clash, and the fresh UID shows in the record already in hand, without
    // opening the book again.
    ASSERT_TRUE(ABAddressBookSave(after));
    EXPECT_EQ(uidOf(people[0]), "urn:uuid:abc-1");
    EXPECT_NE(VCardNormalizedUID(uidOf(people[3])), "ABC-1");
    EXPECT_EQ(uidOf(people[3]).size(), 36u);
}

// The group lists two members by UID, one whose UID is bare and one whose UID has the urn:uuid:
// scheme. The third, Nell, is made in the book and has no card to bring a UID.
TEST_F(ABVCardKeptStore, GroupCardsNameTheirMembersByTheirOwnUIDs) {
    ABAddressBookRef book = ABAddressBookCreate();
    importIntoBook(book,
                   card("N:Own;Ann;;;\r\nUID:abc-1\r\n") + card("N:Made;Here;;;\r\n") +
                       card("N:Urn;Una;;;\r\nUID:urn:uuid:def-2\r\n") +
                       card("X-ADDRESSBOOKSERVER-KIND:group\r\nFN:Club\r\n"
                            "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:abc-1\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:def-2\r\n"));
    ABRecordRef made = ABPersonCreate();
    ASSERT_TRUE(ABRecordSetValue(made, kABPersonFirstNameProperty, ABValue("Nell")));
    ASSERT_TRUE(ABAddressBookAddRecord(book, made));
    auto groups = ABAddressBookCopyArrayOfAllGroups(book);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_TRUE(ABGroupAddMember(groups[0], made));
    // The expected UID contains Nell's record ID, so the save comes before the ID is read and
    // before the export.
    ASSERT_TRUE(ABAddressBookSave(book));
    const std::string text =
        ABVCardCreateRepresentationWithPeopleAndGroups(ABAddressBookCopyArrayOfAllPeople(book), groups);
    // Without a UID of her own she is written under one derived from her record ID. It must be the
    // same in her card and in the group's MEMBER line, or a reader could not connect them.
    const std::string madeUID = "quillbook-person-" + std::to_string(ABRecordGetRecordID(made));
    EXPECT_TRUE(hasLine(text, "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:abc-1")) << text;
    // A UID that is already a urn:uuid: URI is not given the scheme twice.
    EXPECT_TRUE(hasLine(text, "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:def-2")) << text;
    EXPECT_EQ(text.find("urn:uuid:urn:uuid:"), std::string::npos) << text;
    EXPECT_TRUE(hasLine(text, "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:" + madeUID)) << text;
    EXPECT_TRUE(hasLine(text, "UID:" + madeUID)) << text;
}

TEST_F(ABVCardKeptStore, AVersionOneStoreIsUpgradedInPlaceWithEveryRow) {
    // Declared outside the block because the same ID must find the person again after the upgrade.
    ABRecordID id = kABRecordInvalidID;
    {
        // Fills the store with a person, a phone, a group and a membership, so that a loss in any
        // of these tables would show after the upgrade.
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, ABValue("Ann"));
        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(phones, ABValue("555"), kABHomeLabel);
        ABRecordSetValue(p, kABPersonPhoneProperty, ABValue(phones));
        ABAddressBookAddRecord(book, p);
        ABRecordRef g = ABGroupCreate();
        ABRecordSetValue(g, kABGroupNameProperty, ABValue("Club"));
        ABAddressBookAddRecord(book, g);
        ABGroupAddMember(g, p);
        ASSERT_TRUE(ABAddressBookSave(book));
        id = ABRecordGetRecordID(p);
    }
    // the store as the version before this one wrote it
    sqlite3* db = openStore();
    // Removing the two columns and setting the version back gives a version-1 store with real rows
    // in it.
    ASSERT_EQ(sqlite3_exec(db,
                           "ALTER TABLE people DROP COLUMN vcard_uid; ALTER TABLE people DROP COLUMN vcard_kept;"
                           "PRAGMA user_version=1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    // Closed before the book opens the file, so that the upgrade does not meet a second
    // connection.
    sqlite3_close(db);

    {
        // Opening the book is what upgrades the store; no separate call is needed.
        ABAddressBookRef book = ABAddressBookCreate();
        ASSERT_TRUE(book);
        // Found by the old ID, so the rows must have stayed as they were and not been inserted
        // anew.
        ABRecordRef p = ABAddressBookGetPersonWithRecordID(book, id);
        ASSERT_TRUE(p);
        EXPECT_EQ(ABRecordCopyStringValue(p, kABPersonFirstNameProperty), "Ann");
        EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(p, kABPersonPhoneProperty)), 1);
        ASSERT_EQ(ABAddressBookGetGroupCount(book), 1);
        EXPECT_EQ(ABGroupCopyArrayOfAllMembers(ABAddressBookCopyArrayOfAllGroups(book)[0]).size(), 1u);
        // Writes to the new columns through the upgraded store: a UID and a KEY line that no field
        // takes.
        importIntoBook(book, card("N:Lee;Kim;;;\r\nUID:k-1\r\nKEY:abc\r\n"));
    }
    db = openStore();
    EXPECT_EQ(userVersion(db), 2);
    sqlite3_close(db);
    ABAddressBookRef again = ABAddressBookCreate();
    auto people = ABAddressBookCopyArrayOfAllPeople(again);
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(uidOf(people[1]), "k-1");
    EXPECT_TRUE(hasLine(exportOf(people[1]), "KEY:abc"));
    // nothing kept costs no stored byte
    db = openStore();
    sqlite3_stmt* s = nullptr;
    // Ann has nothing kept and Kim has the KEY line, so one row of two is not NULL.
    sqlite3_prepare_v2(db, "SELECT count(*) FROM people WHERE vcard_kept IS NOT NULL", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 1);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(ABVCardKeptStore, AnUpgradeThatFailsLeavesTheStoreAsItWasAndSaysWhy) {
    {
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, ABValue("Ann"));
        ABAddressBookAddRecord(book, p);
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    // a version-1 store that has one of the new columns already: the upgrade cannot add it
    sqlite3* db = openStore();
    // Only vcard_uid is dropped. The store says version 1 but still has vcard_kept, so adding that
    // column fails as a duplicate.
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE people DROP COLUMN vcard_uid; PRAGMA user_version=1;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    NSError error;
    // A store that cannot be upgraded gives no book at all, and the error names the version it was
    // found at.
    EXPECT_FALSE(ABAddressBookCreateReportingError(&error));
    EXPECT_NE(error.localizedDescription.find("cannot upgrade the store from version 1"), std::string::npos)
        << error.localizedDescription;
    db = openStore();
    // The version must still be 1, so that the store does not pass for an upgraded one at the next
    // opening.
    EXPECT_EQ(userVersion(db), 1);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT first_name FROM people", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // Copied into a string before the statement is finalized, because SQLite's text pointer is not
    // valid after that.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))), "Ann");
    sqlite3_finalize(s);
    // Preparing the query must fail: vcard_uid may not be left behind by an upgrade that got
    // halfway. On an error SQLite sets the statement to null, so there is nothing to finalize.
    EXPECT_NE(sqlite3_prepare_v2(db, "SELECT vcard_uid FROM people", -1, &s, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(ABVCardKept, AnotherReaderFindsTheKeptPropertiesAsTheInputHadThem) {
    // Needs a Python with vobject; without it the test is skipped and not failed.
    if (std::system("/usr/bin/python3 -c 'import vobject' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-vobject is not installed (scripts/install-deps installs it)";
    const std::string input = card(
        "N:Lee;Ann;;;\r\nKEY;TYPE=PGP;ENCODING=b:AAECAw==\r\nX-MOZILLA-HTML:TRUE\r\n"
        "X-FOO;X-NOTE=\"a b, c\";TYPE=x:v\\, w\r\nTEL;TYPE=CAR:555\r\n");
    ABRecordRef p = importOne(input);
    ASSERT_TRUE(p);
    TemporaryFolder folder;
    // Both texts are written out so that one script can read them the same way and compare the
    // results.
    const std::string in = folder.write("in.vcf", input), out = folder.write("out.vcf", exportOf(p));
    // each property of the input but N, VERSION and FN: same value and parameters in the export
    const std::string command =
        "/usr/bin/python3 -c 'import vobject,sys\n"
        "def props(path):\n"
        "    c = vobject.readOne(open(path, encoding=\"utf-8\").read())\n"
        "    return {(l.name, str(l.value), tuple(sorted((k.upper(), tuple(v)) for k, v in l.params.items() if k.upper() != \"ENCODING\")))\n"
        "            for l in c.getChildren() if l.name in (\"KEY\", \"X-MOZILLA-HTML\", \"X-FOO\")}\n"
        "a, b = props(sys.argv[1]), props(sys.argv[2])\n"
        "assert a == b and len(a) == 3, (a, b)\n"
        "tel = vobject.readOne(open(sys.argv[2], encoding=\"utf-8\").read()).tel\n"
        "assert [t.upper() for t in tel.params[\"TYPE\"]] == [\"CAR\", \"PREF\"], tel.params' " +
        in + " " + out;
    // The script sorts parameters, since their order may change, and leaves out ENCODING. It also
    // demands exactly three properties, as two empty sets would be equal too. The phone is checked
    // apart because the export adds PREF to its CAR.
    EXPECT_EQ(std::system(command.c_str()), 0) << exportOf(p);
}

// Here the line itself belongs to a field and only some of its parameters do not. Those are
// written after the types and the pref mark, on the line of the value they came with.
TEST(ABVCardKept, ParametersNoFieldTakesStayWithTheirValue) {
    struct Case {
        const char* what;
        std::string lines;                   // of the card read (after N)
        std::vector<std::string> written;    // lines of the export, unfolded
        std::vector<std::string> notWritten;
    };
    // What the reader uses up is not repeated: TYPE=x-Boat becomes the label Boat, and VALUE=uri,
    // PREF=1 and the "tel:" in front of 561 vanish into the plain phone value. PID=1.1 comes back
    // in quotes. Caret escapes such as ^n and ^' stay as they were. The two phones with 560 show
    // that the value alone cannot decide which parameters go where, since each must get back its
    // own X-N.
    const Case cases[] = {
        {"a phone", "TEL;X-FOO=bar:555\r\n", {"TEL;type=pref;X-FOO=bar:555"}, {}},
        {"an e-mail address with a type", "EMAIL;X-SOMETHING=1;TYPE=HOME:a@b.example\r\n",
         {"EMAIL;type=INTERNET;type=HOME;type=pref;X-SOMETHING=1:a@b.example"}, {}},
        {"beside a type the label cannot express", "TEL;TYPE=CAR;PID=1.1:556\r\n",
         {"TEL;type=CAR;type=pref;PID=\"1.1\":556"}, {}},
        {"a value with a label of its own", "item1.TEL;X-FOO=\"a b\":557\r\nitem1.X-ABLabel:Boat\r\n",
         {"item1.TEL;type=pref;X-FOO=\"a b\":557", "item1.X-ABLabel:Boat"}, {}},
        {"a label given as a type", "TEL;TYPE=x-Boat;LANGUAGE=de:558\r\n",
         {"item1.TEL;type=pref;LANGUAGE=de:558", "item1.X-ABLabel:Boat"}, {}},
        {"repeated, listed and quoted", "TEL;X-A=1;X-A=\"x,y\",z;X-B=\"say ^'hi^'\":559\r\n",
         {"TEL;type=pref;X-A=1;X-A=\"x,y\",z;X-B=\"say ^'hi^'\":559"}, {}},
        {"two values alike but for their parameters", "TEL;X-N=1:560\r\nTEL;X-N=2:560\r\n",
         {"TEL;type=pref;X-N=1:560", "TEL;X-N=2:560"}, {}},
        {"what the reader reads is not kept", "TEL;VALUE=uri;PREF=1;X-FOO=1:tel:561\r\n",
         {"TEL;type=pref;X-FOO=1:561"}, {"TEL;VALUE=uri;PREF=1;X-FOO=1:tel:561"}},
        {"an address as printed, with the address",
         "ADR;TYPE=WORK;LABEL=\"1 Main St^nTown\":;;1 Main St;Town;;;\r\n",
         {"ADR;type=WORK;type=pref;LABEL=\"1 Main St^nTown\":;;1 Main St;Town;;;"}, {}},
        {"an account, written as IMPP", "X-AIM;X-FOO=1:ann\r\nIMPP;X-SERVICE-TYPE=Jabber;X-BAR=2:xmpp:ann@x\r\n",
         {"IMPP;X-SERVICE-TYPE=AIM;type=pref;X-FOO=1:aim:ann", "IMPP;X-SERVICE-TYPE=Jabber;X-BAR=2:xmpp:ann@x"}, {}},
        {"a web address", "URL;X-ORDER=2:https://example.com/\r\n",
         {"URL;type=pref;X-ORDER=2:https://example.com/"}, {}},
        {"a date and a related name", "ANNIVERSARY;X-BAZ=3:2001-02-03\r\nX-SPOUSE;X-Q=4:Bo\r\n",
         {"ANNIVERSARY;X-BAZ=3:2001-02-03", "item1.X-ABRELATEDNAMES;type=pref;X-Q=4:Bo"}, {}},
        {"a social profile", "X-SOCIALPROFILE;type=twitter;X-USER=ann;X-FOO=5:http://twitter.com/ann\r\n",
         {"X-SOCIALPROFILE;type=twitter;x-user=ann;type=pref;X-FOO=5:http://twitter.com/ann"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ABRecordRef p = importOne(card("N:Lee;Ann;;;\r\n" + c.lines));
        ASSERT_TRUE(p);
        const std::string first = exportOf(p);
        for (const auto& line : c.written) EXPECT_TRUE(hasLine(first, line)) << line << "\n" << first;
        for (const auto& line : c.notWritten) EXPECT_FALSE(hasLine(first, line)) << line << "\n" << first;
        ABRecordRef back = importOne(first);
        ASSERT_TRUE(back);
        // Repeating the round shows that the parameters are neither lost nor added a second time.
        EXPECT_EQ(exportOf(back), first);
    }
}

TEST(ABVCardKept, ParametersOfAValueGoWhenItsValueOrLabelChanges) {
    // Two phones with different values for X-FOO: the first has a type no label expresses, the
    // second a label of its own. An edit to one must leave the other's parameter in place.
    const std::string input = card(
        "N:Lee;Ann;;;\r\nTEL;TYPE=CAR;X-FOO=bar:555\r\nitem1.TEL;X-FOO=baz:556\r\n"
        "item1.X-ABLabel:Boat\r\n");
    struct Edit {
        const char* what;
        int index;
        // An empty optional leaves that part of the phone untouched, so an edit changes no more
        // than it names.
        std::optional<std::string> value, label;  // none: as it was
        std::vector<std::string> written;
        std::string gone;  // a parameter no longer written
    };
    // A change of label drops the parameter just as a change of value does; with the Home label
    // the first line also loses CAR. In the last edit the second phone becomes 555, the same as
    // the first: it loses its own baz and must not pick up the first phone's bar.
    const Edit edits[] = {
        {"nothing of the phones", 0, std::nullopt, std::nullopt,
         {"TEL;type=CAR;type=pref;X-FOO=bar:555", "item1.TEL;X-FOO=baz:556"}, ""},
        {"value changed", 0, "557", std::nullopt,
         {"TEL;type=OTHER;type=VOICE;type=pref:557", "item1.TEL;X-FOO=baz:556"}, "X-FOO=bar"},
        {"label changed", 0, std::nullopt, std::string(kABHomeLabel),
         {"TEL;type=HOME;type=VOICE;type=pref:555", "item1.TEL;X-FOO=baz:556"}, "X-FOO=bar"},
        {"a label of its own changed", 1, std::nullopt, std::string("Ship"),
         {"TEL;type=CAR;type=pref;X-FOO=bar:555", "item1.TEL:556", "item1.X-ABLabel:Ship"}, "X-FOO=baz"},
        {"a value moved to another place", 1, "555", std::nullopt,
         {"TEL;type=CAR;type=pref;X-FOO=bar:555", "item1.TEL:555"}, "X-FOO=baz"},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        ABRecordRef p = importOne(input);
        ASSERT_TRUE(p);
        ABMutableMultiValueRef phones =
            ABMultiValueCreateMutableCopy(ABRecordCopyMultiValue(p, kABPersonPhoneProperty));
        if (e.value) {
            ASSERT_TRUE(ABMultiValueReplaceValueAtIndex(phones, ABValue(*e.value), e.index));
        }
        if (e.label) {
            ASSERT_TRUE(ABMultiValueReplaceLabelAtIndex(phones, *e.label, e.index));
        }
        // The list is set even when nothing in it was changed. The first edit shows that storing
        // equal phones does not count as a change.
        ASSERT_TRUE(ABRecordSetValue(p, kABPersonPhoneProperty, ABValue(phones)));
        // The job title is changed in every case, to show that editing another field does not cost
        // the phones their parameters.
        ASSERT_TRUE(ABRecordSetValue(p, kABPersonJobTitleProperty, ABValue("Pilot")));
        const std::string text = exportOf(p);
        for (const auto& line : e.written) EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
        // An empty text is found at position 0 of any string, so the check has to be passed over
        // when nothing should be gone.
        if (!e.gone.empty()) {
            EXPECT_EQ(text.find(e.gone), std::string::npos) << text;
        }
    }
}
