#pragma once
// vCard in and out of the address book: the platform's vCard export and import of people, and
// an import that adds the people and their groups to a handle in one save (the simulator's
// import command and the demo device use it).
//
// Labels map both ways: TYPE=CELL is the mobile label, HOME/WORK/FAX combinations the home,
// work and fax labels, IPHONE, MAIN, PAGER and OTHER theirs; a value with a label of its own
// (a custom text, or a marked label with no TYPE of its own such as the home-page label)
// travels in a group with an X-ABLabel line. On import a custom text is also read from a
// LABEL parameter and from a TYPE of its own (TEL;X-Boat, TYPE="Work fax 2"); a TYPE we have
// no label for (CAR, ISDN, ...) is the other label.
//
// What a card brings that no field holds stays with the person and goes out again with it
// (kABPersonVCardUIDProperty, kABPersonVCardKeptLinesProperty):
//   - the card's UID; a card without one gets one on import. An export names the person by it
//     (a person without one, made here, by "quillbook-person-" and the record id);
//   - its FN, when the name fields do not compose it, written back while the name fields are
//     the ones it was read with;
//   - the TYPEs of a phone, e-mail address, web address, address or account that its label
//     cannot express (TEL;TYPE=CAR reads as the other label), and the parameters of any
//     labelled value that no field takes (TEL;X-FOO=bar, PID, LANGUAGE, an address's printed
//     LABEL), written back while the value and the label are unchanged;
//   - an address's value as read when its parts say more than the fields (a post-office box, an
//     extended address, parts beyond the seventh; the fields get them as further street lines),
//     and its printed form (LABEL), written back while the address is unchanged; the ORG line
//     (its units beyond the first, its parameters, the label of its group) while the
//     organization and department are unchanged; ANNIVERSARY lines while the date is;
//   - the card's CATEGORIES in the order read (see ABVCardCreateRepresentationWithPeopleAndGroups);
//   - the lines no field takes (VCardContact::keptLines), written back as they were read; a
//     picture by link (PHOTO;VALUE=uri) until the person has image data.
#include <string>
#include <string_view>
#include <vector>
#include "addressbook/ABAddressBook.h"
#include "addressbook/ABRecord.h"
#include "addressbook/VCardContact.h"
#include "foundation/NSError.h"

// The people as vCard 3.0 (UTF-8 bytes, CRLF line ends): every field, the photo in base64.
// Records that are not people are passed over; empty for no people.
std::string ABPersonCreateVCardRepresentationWithPeople(const std::vector<ABRecordRef>& people);

// The people of vCard data (2.1, 3.0 or 4.0) as new people of `source` (of no source when
// `source` is null), not added to any address book: the caller adds them. Group cards are not
// people and are left out; broken cards are skipped (see ABVCardImportIntoAddressBook for the
// messages). Empty when the data holds no readable card.
std::vector<ABRecordRef> ABPersonCreatePeopleInSourceWithVCardRepresentation(
    const ABRecordRef& source, std::string_view data);

// --- Simulator extensions (not on a phone) ---

// One person's fields as a card, and back. The first value of each multi-value is marked
// preferred.
VCardContact ABVCardContactFromPerson(const ABRecordRef& person);
// A new person of `source` (none when null) with the card's fields; null for a group card.
ABRecordRef ABVCardPersonFromContact(const VCardContact& contact, const ABRecordRef& source);

// A new UID for a card: a random UUID in upper case.
std::string ABVCardCreateUID();

// Gives `target` the kept vCard lines of `source` (kABPersonVCardKeptLinesProperty) that it
// does not hold yet, each distinct line once, after its own: what a merge keeps of the people
// it removes. Neither UID changes.
void ABPersonAddVCardKeptLinesOfPerson(const ABRecordRef& target, const ABRecordRef& source);

// The people and, as group cards after them, the groups (members by the uid each exported
// person carries): what `quillbook export` writes so that groups come back on import. A group
// that a member's CATEGORIES made (a member was read with that category) is written as the
// CATEGORIES of its members instead, each person's in the order its card gave them and then
// the groups it joined here, so that readers without group cards list no category as a
// contact; a group none of whose members was read with it is a group card.
std::string ABVCardCreateRepresentationWithPeopleAndGroups(const std::vector<ABRecordRef>& people,
                                                           const std::vector<ABRecordRef>& groups);

struct ABVCardImportReport {
    int people = 0;        // people added
    int groups = 0;        // groups created
    int groupsReused = 0;  // groups of that name that the source already had
    int skippedCards = 0;  // broken cards left out
    std::vector<std::string> messages;  // "line 12: card skipped ...", in file order

    // "312 contacts, 6 groups imported into <into>; 1 card skipped" (" into ..." only with a
    // destination) and the messages, one a line.
    std::string summary(const std::string& into = "") const;
};

// Adds the people of `data` to `addressBook` in `source` (the default source when null), with
// groups from the group cards (members matched by uid) and from CATEGORIES; a group of the
// same name that the source already has gets the members instead of a second group. Saves
// the handle once: all of the import is stored or none of it (on failure the handle is
// reverted and the error says why). The report says what was done; a file with no readable
// card is an error.
bool ABVCardImportIntoAddressBook(const ABAddressBookRef& addressBook, const ABRecordRef& source,
                                  std::string_view data, ABVCardImportReport* report,
                                  NSError* error = nullptr);
