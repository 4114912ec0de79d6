#pragma once
// Address-book handles over the device's store (Platform/AddressBook.sqlite).
//
// Each handle is its own view of the store: the records it hands out are its own, and its
// unsaved changes (set values, added and removed records, group members, images, links) stay
// in the handle until ABAddressBookSave writes them in one transaction, or ABAddressBookRevert
// drops them and reads the store afresh. Records stay readable after their handle is reverted
// or released. A handle may be used from any thread (its calls are serialized); a worker
// thread normally makes a handle of its own.
//
// Without access to contacts (ABAddressBookGetAuthorizationStatus not authorized on a system
// that asks for access), a handle holds nothing and saving fails.
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "addressbook/ABGroup.h"
#include "addressbook/ABPerson.h"
#include "addressbook/ABRecord.h"
#include "addressbook/ABSource.h"
#include "foundation/NSError.h"
#include "foundation/Ref.h"

class ABAddressBook;
using ABAddressBookRef = Ref<ABAddressBook>;

// The older form, present on every system version. Null when the store cannot be opened.
ABAddressBookRef ABAddressBookCreate();
// As ABAddressBookCreate, for the device's own tools (import, export) that must say why no
// handle came back: `error` gives the reason (a damaged store names its file).
ABAddressBookRef ABAddressBookCreateReportingError(NSError* error);
// Reads the handle's store when it has not yet; false with the reason when that failed (a
// damaged store, no access), or when a read of the store since failed (a photo whose table is
// gone), so that a tool never takes a failed read for an empty book or a photo-less card.
bool ABAddressBookCheckStoreRead(const ABAddressBookRef& addressBook, NSError* error);
// Present only on system version 6 and later (ABAddressBookCreateWithOptionsAvailable); on
// earlier versions it gives null and an error. `options` is reserved and must be null.
ABAddressBookRef ABAddressBookCreateWithOptions(const void* options, NSError* error);
bool ABAddressBookCreateWithOptionsAvailable();

// Writes the handle's changes in one transaction; on failure nothing is written, the changes
// stay unsaved and the error says why. New records get their record ids here.
bool ABAddressBookSave(const ABAddressBookRef& addressBook, NSError* error = nullptr);
bool ABAddressBookHasUnsavedChanges(const ABAddressBookRef& addressBook);
// Drops the unsaved changes and reads the store's current state. Records handed out before
// that still exist in the store keep their identity and show the stored values; the others
// (removed elsewhere, or new and never saved) are detached from the handle.
void ABAddressBookRevert(const ABAddressBookRef& addressBook);
// Adding a record of another handle, or one already added, is refused.
bool ABAddressBookAddRecord(const ABAddressBookRef& addressBook, const ABRecordRef& record,
                            NSError* error = nullptr);
bool ABAddressBookRemoveRecord(const ABAddressBookRef& addressBook, const ABRecordRef& record,
                               NSError* error = nullptr);

// Outside changes: called on the main queue, once for each save made by another handle (of
// this process or another one), never for the handle's own saves and never inside a save.
// `info` is always null. Registering the same callback and context twice keeps one.
using ABExternalChangeCallback = void (*)(ABAddressBookRef addressBook, const void* info,
                                          void* context);
void ABAddressBookRegisterExternalChangeCallback(const ABAddressBookRef& addressBook,
                                                 ABExternalChangeCallback callback,
                                                 void* context);
void ABAddressBookUnregisterExternalChangeCallback(const ABAddressBookRef& addressBook,
                                                   ABExternalChangeCallback callback,
                                                   void* context);

// Access, as asked for on system version 6 and later (earlier versions always allow).
using ABAuthorizationStatus = long;
constexpr ABAuthorizationStatus kABAuthorizationStatusNotDetermined = 0;
constexpr ABAuthorizationStatus kABAuthorizationStatusRestricted = 1;
constexpr ABAuthorizationStatus kABAuthorizationStatusDenied = 2;
constexpr ABAuthorizationStatus kABAuthorizationStatusAuthorized = 3;
ABAuthorizationStatus ABAddressBookGetAuthorizationStatus();
bool ABAddressBookGetAuthorizationStatusAvailable();
// While undetermined, shows the platform's own alert (through Device::showPrompt on the main
// thread) and keeps the answer in the device's Privacy.plist; otherwise answers at once. The
// completion runs on another thread, never the caller's, with the error null when granted.
using ABAddressBookRequestAccessCompletionHandler =
    std::function<void(bool granted, const NSError* error)>;
void ABAddressBookRequestAccessWithCompletion(const ABAddressBookRef& addressBook,
                                              ABAddressBookRequestAccessCompletionHandler completion);
bool ABAddressBookRequestAccessWithCompletionAvailable();

// Lookups by record id are constant time; null when the handle holds no such record.
ABRecordRef ABAddressBookGetPersonWithRecordID(const ABAddressBookRef& addressBook,
                                               ABRecordID recordID);
ABRecordRef ABAddressBookGetGroupWithRecordID(const ABAddressBookRef& addressBook,
                                              ABRecordID recordID);
ABRecordRef ABAddressBookGetSourceWithRecordID(const ABAddressBookRef& addressBook,
                                               ABRecordID sourceID);
long ABAddressBookGetPersonCount(const ABAddressBookRef& addressBook);
long ABAddressBookGetGroupCount(const ABAddressBookRef& addressBook);

// People and groups in record-id order (new, unsaved ones last, in the order added).
std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllPeople(const ABAddressBookRef& addressBook);
std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllPeopleInSource(
    const ABAddressBookRef& addressBook, const ABRecordRef& source);
std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllPeopleInSourceWithSortOrdering(
    const ABAddressBookRef& addressBook, const ABRecordRef& source,
    ABPersonSortOrdering ordering);
std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllGroups(const ABAddressBookRef& addressBook);
// Makes `people` the list ABAddressBookCopyArrayOfAllPeople gives now (empty without a book),
// keeping the entries it holds already: a list copied from the handle before a few changes
// costs those changes, where a new copy touches every person of the book.
void ABAddressBookUpdateArrayOfAllPeople(const ABAddressBookRef& addressBook, std::vector<ABRecordRef>& people);
std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllGroupsInSource(
    const ABAddressBookRef& addressBook, const ABRecordRef& source);
std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllSources(const ABAddressBookRef& addressBook);
ABRecordRef ABAddressBookCopyDefaultSource(const ABAddressBookRef& addressBook);

// People whose names match `name`: every word of `name` is, ignoring case and diacritics, the
// beginning of some word of the person's first, middle or last name, nickname, organization or
// phonetic names. Answered from an index of name words that follows the handle's unsaved
// changes. Record-id order; empty for a text without words.
std::vector<ABRecordRef> ABAddressBookCopyPeopleWithName(const ABAddressBookRef& addressBook,
                                                         const std::string& name);

// The text to show for a label: a marked label ("_$!<Home>!$_") in the device's language
// ("home"; Japanese too), any other label as it is.
std::string ABAddressBookCopyLocalizedLabel(const std::string& label);

// --- Simulator extensions (not on a phone). ---
// The record ids of the saved people ABAddressBookCopyPeopleWithName lists for `name`, in id
// order, kept only where one of `properties` holds a text for which `keep(text)` is true. No
// record is handed out, so a search of a big book reads only what it tests. `keep` runs under
// the handle's lock and must not call the address book.
std::vector<ABRecordID> ABAddressBookCopyRecordIDsOfPeopleWithName(
    const ABAddressBookRef& addressBook, const std::string& name, const std::vector<ABPropertyID>& properties,
    const std::function<bool(const std::string&)>& keep);
// Reads the people with these record ids from the store afresh, as ABAddressBookRevert would
// for them alone: each keeps its identity and takes the stored values (its unsaved changes in
// this handle are dropped), one the store no longer holds leaves the handle, one another
// program added joins it. Costs the people asked for, not the book. False with the store's
// reason when the read failed; the handle is then unchanged (a damaged store shows its alert
// once, as at any read). A handle that has read nothing yet reads the whole book instead.
bool ABAddressBookRefreshPeopleWithRecordIDs(const ABAddressBookRef& addressBook,
                                             const std::vector<ABRecordID>& recordIDs,
                                             NSError* error = nullptr);
// The groups of the handle (saved or new) that hold the person, in record-id order, new ones
// last; answered from the handle's member index, without walking the groups.
std::vector<ABRecordRef> ABAddressBookCopyGroupsWithMember(const ABAddressBookRef& addressBook,
                                                           const ABRecordRef& person);
// How many times a handle of this process has read the whole book (its first read, a revert):
// tests and benchmarks read it to see what a job cost.
long ABAddressBookWholeBookReadCount();

// The device's settings changed under the running application (an access answer given in
// Settings): posts the external-change callbacks of every handle of this process to the main
// queue, as a change saved by another program would.
void ABAddressBookPostSettingsChange();

// For tests and demo seeding:
// Creates a source in the store at once (its own transaction) and gives its record in this
// handle. Null with an error when the store refuses or access is not granted.
ABRecordRef ABAddressBookCreateSource(const ABAddressBookRef& addressBook, const std::string& name,
                                      ABSourceType type, NSError* error = nullptr);
// The store file the handles of this process use (in the current device folder).
std::string ABAddressBookStorePath();
// Between Begin and End (they nest), handles of this process read and write the store
// whatever the application's access answer, which stays as it is: for the device's own tools
// (the simulator's import and export commands, demo seeding), never for the application.
void ABAddressBookBeginOwnerAccess();
void ABAddressBookEndOwnerAccess();

// For the platform's own birthdays calendar: every person of the store with a birthday, read
// with a connection of its own whatever the application's access answer (the calendar store,
// not the application, reads it). Empty when the store is absent or unreadable.
struct ABPersonBirthday {
    ABRecordID recordID;
    std::string name; // first and last name, else the organization
    NSDate birthday;
};
std::vector<ABPersonBirthday> ABAddressBookCopyBirthdaysForCalendarStore();
