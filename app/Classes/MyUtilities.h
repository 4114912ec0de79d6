#pragma once
// MyUtilities: the application's helper class. It keeps no state, so any instance gives the
// same results; operations that need the shared address book, group list or settings read
// them from QuillbookAppDelegate::shared().
//
// The sources are split by family:
//   MyUtilities+DisplayLists.cpp  display names, display lists of contacts and groups, search,
//                                 in-place edits, row values and row wrappers
//   MyUtilities+Contacts.cpp      groups of a person, sources, thumbnails, labels
//   MyUtilities+Matching.cpp      normalizations, value comparisons, repeated values, linked
//                                 cards and the note text of social profiles
//   MyUtilities+Presenters.cpp    interface pieces of the list screens: reusable rows, the row
//                                 views' buttons and the modal help-document screen
//   MyUtilities+Dates.cpp         date stamps, time left, alert offsets as calendar parts, the
//                                 same-day test and priority names
//   MyUtilities+Recurrence.cpp    the next start of a new recurrence rule, repeating events,
//                                 weekday positions in a month
//   MyUtilities+ICS.cpp           the iCalendar invitation text of one event
//   MyUtilities+VCard.cpp         the vCard 3.0 text of one person for mail attachments
//   MyUtilities+Files.cpp         files of the Library directory and mail attachments
//   MyUtilities+Recipients.cpp    a group's mail recipients (lists and the mail-link string)
//                                 and its text-message numbers
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>
#include "Classes/DisplayName.h"
#include "addressbook/AddressBook.h"
#include "foundation/NSDate.h"
#include "foundation/NSObjCRuntime.h"
#include "foundation/PlistValue.h"
#include "foundation/Ref.h"
#include "uikit/NSIndexPath.h"
#include "uikit/NSURL.h"
#include "uikit/UIButton.h"
#include "uikit/UIImage.h"

class ContactWrapper;
class DupWrapper;
class EKEvent;
class EKRecurrenceDayOfWeek;
class EKRecurrenceRule;
class ExtensiveDupWrapper;
class MergeReport;
class NSCalendar;
class UITableView;
class UITableViewCell;
class UIViewController;

// One row of a display list. `recordType` tells whether the row stands for a person or a
// group (their record ids count apart), so that look-ups by id find the row's own record.
struct DisplayListEntry {
    ABRecordID personRecordID = 0;
    DisplayName sortAndDisplayName;
    bool checked = false;
    ABRecordType recordType = kABPersonType;
};

// One letter section of a display list. Rows are shared objects: a finder's result list and
// a filtered copy hold the very rows of the list they came from.
struct DisplayListSection {
    std::string letter;
    std::vector<Ref<DisplayListEntry>> people;
};

// An ordered list of letter sections.
using DisplayList = std::vector<Ref<DisplayListSection>>;

// One element of a list of chosen contacts: the contact's record id, or its display-list row
// (which names the contact by its personRecordID). The shared selection holds record ids; the
// contact dates screen's list may hold either.
using ContactListElement = std::variant<ABRecordID, Ref<DisplayListEntry>>;
using ContactList = std::vector<ContactListElement>;
// The record id an element names (0 for a missing row).
ABRecordID recordIDOfContactListElement(const ContactListElement& element);
// Whether some element names the id.
bool contactListNamesRecordID(const ContactList& list, ABRecordID recordID);
// Removes every element that names the id.
void removeRecordIDFromContactList(ContactList& list, ABRecordID recordID);
// The ids the elements name, in list order.
std::vector<ABRecordID> recordIDsOfContactList(const ContactList& list);

// The recipients of a group mail, field by field. Each element is one member's value as it
// stands (trimmed); the composer marks one that is not a single address.
struct MailRecipients {
    std::vector<std::string> to, cc, bcc;
    bool operator==(const MailRecipients&) const = default;
};

// One row of the group picker: a group with the mark "this contact is a member".
struct GroupPickerRow {
    ABRecordID groupRecordID = kABRecordInvalidID;
    bool checkedForContact = false;
    std::string sortAndDisplayName; // group name + " (n)" with the member count
};

// One group of a merge request: person records, or (once bucketed) one bucket per source.
using MergeRequestGroup = std::variant<std::vector<ABRecordRef>, std::vector<Ref<DupWrapper>>>;

// The time from now until a date, in whole days, hours and minutes (each truncated toward
// zero; negative for a date in the past).
struct TimeLeft {
    int32_t days = 0;
    int32_t hours = 0;
    int32_t minutes = 0;
};

// An alert offset taken apart into calendar parts: a part is present only when it is not zero.
// `theString` is the readable text, each present part after one blank ("%d day(s)" ...).
struct OffsetParts {
    std::optional<int32_t> year, month, day, hour, minute, second;
    std::string theString;
};

// One mail attachment: the file's bytes under its name (no folder). Every composer of the
// application attaches it with the type "application/vcf". The backup adds the number of
// people the file holds.
struct MailAttachmentEntry {
    std::string data;
    std::string fileName;
    std::optional<int64_t> peopleNumber;
};

// How two people relate as linked cards.
struct PersonRelation {
    std::vector<ABRecordRef> linkedArrayForPerson1; // person 1's linked cards, itself included
    std::vector<ABRecordRef> linkedArrayForPerson2;
    bool person1Linked = false; // person 1 is linked with other cards
    bool person2Linked = false;
    bool isPerson1andPerson2LinkedWithEachOther = false;
};

class UILabel;

class MyUtilities {
public:
    // ---------------- Display names and display lists ----------------

    // The name shown and sorted for a person: empty for a record whose id is 0 (a record not
    // yet saved has id -1 and is named as usual); else the composite name; else the text of
    // the first property holding a value, in the order first, last, middle name, prefix,
    // suffix, nickname, the three phonetic names, organization, phone, job title,
    // department, e-mail, birthday, note, creation date, modification date, address, dates,
    // kind, instant message, URL. A multi-value counts by its first value; empty texts and
    // multi-values without values count as no value. Text forms: a date is written as
    // "2026-12-18 09:00:00 +0000" (UTC), a number in decimal, a dictionary as its non-empty
    // values in ascending key order joined by ", ". `recordID` is not consulted.
    std::string getNonEmptyPropertyAndPersonRecord(ABRecordID recordID, const ABRecordRef& person);
    // When the book holds a group with `recordID`: the group's composite name; otherwise the
    // value of `property` of the person with that id (none when there is no such person).
    ABValue getPropertyWithRecordIdInAddressBook(ABPropertyID property, ABRecordID recordID,
                                                 const ABAddressBookRef& addressBook);
    // Removes, at both ends only and in this order: white space and line ends, control
    // characters, illegal characters, combining marks, white space.
    static std::string trimNonVisableCharacters(const std::string& text);

    // A new display list of `records` (people and groups may mix). A person is marked when
    // `groupMark` is set and `groupMembers` holds it; a group when `groupMark` is set and one
    // of its members has the record id `groupId` (for group lists that id names a person).
    // `multiThreadMode` is not consulted.
    Ref<DisplayList> makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
        const std::vector<ABRecordRef>& records, ABRecordID groupId,
        const std::vector<ABRecordRef>* groupMembers, bool groupMark, bool multiThreadMode);
    // The same list, with the rows made by concurrent workers, each over its own handle.
    Ref<DisplayList> makeDisplayArray_blockBasedWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
        const std::vector<ABRecordRef>& records, ABRecordID groupId,
        const std::vector<ABRecordRef>* groupMembers, bool groupMark, bool multiThreadMode);
    // All groups of the shared address book, each marked (when `groupMark` is set) when the
    // person is one of its members.
    Ref<DisplayList> setUpDisplayListForGroupWithPersonIdAndGroupMark(ABRecordID personId,
                                                                      bool groupMark);

    // First search form: copies of the sections whose rows begin with `text` by name or by
    // the person's last name (ignoring case), each keeping only its matching rows; with the
    // empty text copies of all sections, empty ones included. Null (no list) when the display
    // list is empty or no section is kept.
    Ref<DisplayList> getFilteredArrayWithSearchingStringInAddressBook(
        const DisplayList& list, const std::string& text, const ABAddressBookRef& addressBook);
    // Second search form: rows that begin with `text` by name, last name or first name
    // (ignoring case); a missing or empty text gives the same sections; nothing matching
    // gives an empty list (never null).
    Ref<DisplayList> getFilteredArrayUsingBlockWithSearchingStringInAddressBook(
        const DisplayList& list, const std::optional<std::string>& text,
        const ABAddressBookRef& addressBook);
    // The templates whose body begins with `text`, ignoring case, in list order; none when
    // nothing matches or the list is empty. `body` gives a template's message body.
    template <class T, class Body>
    std::optional<std::vector<T>> getFilteredMessageArrayWithSearchingString(
        const std::vector<T>& messages, const std::string& text, Body body) {
        std::vector<T> out;
        for (const T& m : messages)
            if (beginsWithIgnoringCase(body(m), text)) out.push_back(m);
        if (out.empty()) return std::nullopt;
        return out;
    }

    // In-place edits of a display list.
    void traverseDisplayListAndInsertNewPerson(DisplayList& list, const ABRecordRef& person);
    void traverseDisplayListAndUpdatePerson(DisplayList& list, const ABRecordRef& person);
    void traverseDisplayListAndDeletePerson(DisplayList& list, const ABRecordRef& person);
    void traverseDisplayListAndDeletePersonAndPersonID(DisplayList& list,
                                                       const ABRecordRef& person,
                                                       ABRecordID personID);
    void traverseDisplayListAndMarkGroupMembership(DisplayList& list, const ABRecordRef& record);

    // Row values by index path. Keys: "personRecordID", "sortAndDisplayName",
    // "checked". Reading: " " for a section or row that does not exist; the value as text
    // ("1"/"0" for the mark); none for an unknown key.
    std::optional<std::string> getValueFromListWithIndexPathForKeyOfObject(
        const DisplayList& list, const NSIndexPath& indexPath, const std::string& key);
    // Sets the key of the row to `value` (an integer for the id, a text for the name, a
    // boolean or integer for the mark) and returns the row; null when the row does not
    // exist. A value of another type or an unknown key leaves the row unchanged.
    Ref<DisplayListEntry> setValueToListWithIndexPathForKeyForObject(
        const DisplayList& list, const NSIndexPath& indexPath, const std::string& key,
        const PlistValue& value);
    // A new wrapper for the row (name, id, mark and the groups of allGroupList that hold the
    // person).
    Ref<ContactWrapper> getContactWrapperFromListWithIndexPath(const DisplayList& list,
                                                              const NSIndexPath& indexPath);
    Ref<ContactWrapper> setContactWrapperForGroup(const GroupPickerRow& row);
    // The group-picker row of the group at the path's row among all groups of a freshly opened
    // address book; none past the end.
    std::optional<GroupPickerRow> getGroupNameAndMembersAtIndexWithCheckForContact(
        const NSIndexPath& indexPath, bool checkForContact);

    // ---------------- Contacts, sources and groups ----------------

    // Groups of allGroupList (in its order) that have a member with the person's id.
    std::vector<ABRecordRef> groupsBelongToPerson(const ABRecordRef& person);
    // " Family Friends" (each name after one blank); none for an empty list.
    std::optional<std::string> concatenateGroupNames(const std::vector<ABRecordRef>& groups);
    // The localized name of the source's type; none for other types or no source.
    std::optional<std::string> getSourceName(const ABRecordRef& source);
    // NO when the person's source in the shared book is local, MobileMe or CardDAV.
    bool isPersonFromExchangeSource(ABRecordID personId);
    bool isSourceExchangeType(const ABRecordRef& source);
    // The default source when the set holds it; else the first non-Exchange source; else the
    // first source; null for an empty set.
    ABRecordRef getSourceFromSetDefaultSource(const std::vector<ABRecordRef>& sources,
                                              const ABRecordRef& defaultSource);
    // YES when the person and the group (id 1 or more) of the shared book share a source;
    // NO when either record or its source is missing.
    static bool isInSameSourceContactAndGroup(ABRecordID personId, ABRecordID groupId);
    bool canCreateGroup();
    // Removes the first record of the list with the record's id and type.
    void deleteRecordFromList(const ABRecordRef& record, std::vector<ABRecordRef>& list);
    // The image scaled so that its longer side is 44 points; none for no image or an image
    // without area.
    Ref<UIImage> getThumnail(const Ref<UIImage>& image);
    // "Anniversary", "Birthday" and "Other" localized; any other text unchanged.
    std::string convertLabel(const std::string& label);

    // ---------------- Matching ----------------

    // Trimmed of white space and line ends, then of "." at both ends, upper-cased.
    std::string normalizedString(const std::string& text);
    // Normalized first and last name and their parts split at every blank.
    std::set<std::string> getSetOfNameAndDividedParts(const ABRecordRef& person);
    // The ASCII digits of the text, in order.
    std::string removeAllbutNumberFromString(const std::string& text);
    // YES when some value is non-empty after trimNonVisableCharacters.
    static bool hasMultiStringValue(const ABMultiValueRef& multiValue);
    // YES when the absolute forms are equal, or both are file URLs with equal paths.
    static bool isURL1EqualToURL2(const std::optional<NSURL>& url1,
                                  const std::optional<NSURL>& url2);
    // Equality of two multi-values of dictionaries as collections of value sets, the
    // "countryCode" field left out.
    bool compareMultiDictValueAndMultiDict2(const ABMultiValueRef& multi1,
                                            const ABMultiValueRef& multi2);
    // Adds the normalized value of every field whose key is not in `exceptions`.
    void normalizeDictionaryWithReturnSetAndExceptions(const ABDictionary& dictionary,
                                                       std::set<std::string>& returnSet,
                                                       const std::set<std::string>* exceptions);
    // Appends one wrapper for the person when it holds some value more than once.
    void getDuplicatePropertyForPersonInArray(const ABRecordRef& person,
                                              std::vector<Ref<ExtensiveDupWrapper>>& array);
    // YES when linked cards are held apart (deleteLinkedCard NO) and the two are linked.
    bool areLinkedWithPerson2InAddressBook(ABRecordID person1, ABRecordID person2,
                                           const ABAddressBookRef& addressBook);
    PersonRelation getRelationOfAndPerson2InAddressBook(ABRecordID person1, ABRecordID person2,
                                                        const ABAddressBookRef& addressBook);
    // Note text of social profiles: per value a line break, then its URL and its user name,
    // each followed by a line break; empty unless the type is the dictionary multi type and
    // the multi-value holds values.
    static std::string addMultiValueToStringMultiValueTypePropertyID(
        const ABMultiValueRef& multiValue, ABPropertyType type, ABPropertyID propertyID);

    // ---------------- Merge of selected contacts and linked contacts ----------------
    // (MyUtilities+Merge.cpp)

    // Replaces each group of people by its source buckets: one DupWrapper per source in the
    // order of first appearance, holding the group's people of that source in group order. A
    // person without a source goes to the book's default source. A group without people is
    // dropped; a group already bucketed stays. The shared handle's default source, or `book`'s.
    void handleLinkedContactForMerge(std::vector<MergeRequestGroup>& request);
    void handleLinkedContactForMergeInAddressBook(std::vector<MergeRequestGroup>& request,
                                                  const ABAddressBookRef& book);
    // Merges the people into the linked person, or into a new contact of `source` (of no source
    // when none is given), with the merge rules under "Merge and save conflicts in Note" (the
    // stored policy untouched) and a stop token of its own. The merged contact, its groups and
    // the removal of every merged input are saved together, once: a failed save reverts the
    // handle and keeps every input. NO (and the error) when nothing could be saved. `report`,
    // when given, gains the saved merge's figures and the groups the contact could not join.
    bool mergeContactsInSourceWithLinkedPerson(const std::vector<ABRecordRef>& people, const ABRecordRef& source,
                                               const ABRecordRef& linkedPerson);
    using AddressBookSave = std::function<bool(const ABAddressBookRef&, NSError*)>;
    bool mergeContactsInSourceWithLinkedPersonInAddressBook(const std::vector<ABRecordRef>& people,
                                                           const ABRecordRef& source,
                                                           const ABRecordRef& linkedPerson,
                                                           const ABAddressBookRef& book,
                                                           const AddressBookSave& save = {},
                                                           NSError* error = nullptr,
                                                           MergeReport* report = nullptr);
    // Removes every row whose person (in the shared handle) is linked with another card.
    void handleLinkedContact(std::vector<Ref<DisplayListEntry>>& rows);

    // ---------------- Interface pieces of the list screens ----------------

    // A row waiting in the table's reuse queue for the identifier, else a new CustomCell of the
    // default style with that identifier.
    static Ref<UITableViewCell> makCellForTableViewWithIdentifer(UITableView& tableView,
                                                                 const std::string& identifier);
    // A custom button with an empty frame, content centred, a glow when touched, a clear
    // background, and `action` sent when a touch goes down on it. `view` is not consulted and
    // the button is put in no view.
    static Ref<UIButton> makeUIButtonInView_withoutButtonFrameOfObjWithAction(UIView* view,
                                                                             const void* target,
                                                                             UIControlAction action);
    // The same with the rounded-rectangle type.
    static Ref<UIButton> makeUIButtonInViewOfObjWithAction(UIView* view, const void* target,
                                                           UIControlAction action);
    // A job's progress label ("Please wait ... 85%"): a text too wide is set smaller, down to
    // the platform's floor, then wraps onto a second line: only then does the label grow (one
    // line of 24 points upwards to two), its bottom edge kept over the progress bar.
    static void fitProgressLabel(UILabel& label);
    // Sets the text and fits the label to it as above.
    static void setProgressLabelText(UILabel& label, const std::string& text);
    // Frame (210, 2, 56, 35), the named image stretched as the normal background, the title
    // in black.
    static Ref<UIButton> layoutUIButtonAndImageAndTitle(const Ref<UIButton>& button,
                                                        const std::string& imageName,
                                                        const std::string& title);
    // The same at (x, y).
    static Ref<UIButton> layoutUIButtonAndImageAndTitleAndXAndY(const Ref<UIButton>& button,
                                                                const std::string& imageName,
                                                                const std::string& title,
                                                                CGFloat x, CGFloat y);
    // The frame and the image stretched as the normal background.
    static Ref<UIButton> layoutUIButtonAndImageWithInRect(const Ref<UIButton>& button,
                                                          const std::string& imageName,
                                                          CGRect rect);
    static Ref<UIButton> layoutUIButtonAndUIImageWithInRect(const Ref<UIButton>& button,
                                                            const Ref<UIImage>& image, CGRect rect);
    // Presents the help-document screen for the key, in a navigation controller of its own,
    // modally and animated, from the presenting screen's navigation controller (the screen
    // itself when it has none).
    static void loadHelpViewControllerForTypeOfHelp(UIViewController& presenting,
                                                    const std::string& typeOfHelp);

    // ---------------- Dates and time spans ----------------

    // The date in the device's time zone as "yyyyMMdd'T'HHmmss" (20140321T093000), always in
    // Gregorian years and ASCII digits, whatever the device's locale.
    std::string getStringFromNSDate(NSDate date);
    // date1's seconds since 1970 minus date2's.
    double getDurationAndDate2(NSDate date1, NSDate date2);
    // The time from now until the date.
    TimeLeft daysUntil(NSDate date);
    // The current calendar's years, months, days, hours, minutes and seconds between now and
    // now plus `interval`. `date` is not consulted.
    OffsetParts convertTimeIntervalToStringForDate(NSTimeInterval interval,
                                                   const std::optional<NSDate>& date);
    // YES when both are missing, or both are given and fall on the same day of the current
    // calendar; NO otherwise.
    static bool compareDatesAndDate2(const std::optional<NSDate>& date1,
                                     const std::optional<NSDate>& date2);
    // The localized name of the priorities 0 "None", 1 "Low", 2 "Medium" and 3 "Higth"; none
    // for any other number.
    static std::optional<std::string> getPriorityNameForPriority(NSInteger priority);

    // ---------------- Recurrence ----------------

    // The first start on or after `date` that the rule gives, in the current calendar, at the
    // date's hour and minute with zero seconds: daily, the date's own day; weekly, the first
    // listed weekday not before the date's in its week, else the first listed weekday of the
    // week `interval` weeks later (weeks begin with the rule's first weekday, else the
    // calendar's); monthly and yearly, the first day on or after the date that the rule's days,
    // weekdays (n-th or last, or every one), months and set positions give, skipping months
    // and years that lack it. The date itself (seconds dropped) when no such day is found.
    NSDate getNextStartDateForRecurrenceRuleForDate(const EKRecurrenceRule& rule, NSDate date);
    // The number itself when `array` (ascending) lists it; else the first listed number above
    // it; else the first listed number. The number itself for an empty list.
    NSInteger findNextItemFromArrayItem(const std::vector<NSInteger>& array, NSInteger item);
    // The position of the date's weekday in its month, 1 to 4; -1 when no later day of the
    // month has the same weekday.
    NSInteger getWeekOrdinalNumber(NSDate date);
    // YES when some event has a recurrence rule.
    bool checkAnyRepeatingEvents(const std::vector<Ref<EKEvent>>& events);
    // YES when some rule of some event ends on a date or has the occurrence count -1 (all ones
    // in 32 bits); rules without an end or ending after a count give NO.
    bool checkRepeatingEvents(const std::vector<Ref<EKEvent>>& events);
    // Adjusts a set of month days by the number of weekdays listed and the weekday ordinal
    // (7: the ordinal is added; 2: ordinal 1 toggles days 1-6, 2, 3, 4 and -1 keep only days
    // 2-7, 8-13, 9-14 and 23-31; 5: ordinals 1-4 add days 1-3 up to 1-6).
    void justifyDaysOfTheMonthForDaysOfWeekAndWeekOrdinal(
        std::set<NSInteger>& daysOfTheMonth, const std::vector<EKRecurrenceDayOfWeek>& daysOfWeek,
        NSInteger weekOrdinal);
    // The date `calendar` gives for the n-th weekday (1 Sunday ... 7 Saturday) of the month.
    std::optional<NSDate> getNthWeekdayForYearAndMonthBasedOn(NSInteger n, NSInteger weekday,
                                                              NSInteger year, NSInteger month,
                                                              const NSCalendar& calendar);

    // ---------------- iCalendar ----------------

    // The text of an invitation to the event on a fixed template: LF lines, one fixed time
    // zone (+08:00) that labels the device's local times, fixed organizer, attendee and UID
    // lines, and the event's start, end, notes, last change, location and title as they
    // stand. Nothing calls it.
    std::string getICSfile(const EKEvent& event);

    // ---------------- vCard 3.0 ----------------

    // The person as one vCard 3.0 text: LF line ends, no folding, values with a label of their
    // own grouped as "itemN." with an X-ABLabel line (N counting up through the card); the
    // note and the photo only with exportNoteInVcard and exportPhotoInVcard.
    std::string getVcardString(const ABRecordRef& person);
    // Trimmed at both ends of white space and line ends, then control, illegal and non-base
    // characters; then escaped. None for none.
    static std::optional<std::string> trimString(const std::optional<std::string>& text);
    // A backslash before each "\", ";" and ","; a line end (CR, LF or CRLF) becomes "\n"; a
    // ":" is written as it stands; NUL, which no reader takes, is left out.
    static std::string escapeString(const std::string& text);

    // ---------------- Files of the Library directory ----------------
    // Relative paths are below QuillbookAppDelegate::applicationLibraryDirectory(); an empty
    // path, an absolute one or one with a ".." part is refused (logged, nothing done).

    // Appends the data to an existing file; writes a new file only when none exists (a
    // failed write leaves none). NO, logged, when the data could not be stored; an existing
    // file it cannot append to is left as it was.
    bool appendDataToFileAtPath(const std::string& data, const std::string& relativePath);
    // Each folder with its missing parents; an existing folder is left alone.
    void createDirectory(const std::vector<std::string>& relativePaths);
    // Removes the file or folder.
    void deleteFileAtPath(const std::string& relativePath);
    // Removes every entry of the folder; the folder stays.
    void deleteAllFilesAtPath(const std::string& relativePath);
    // One attachment per file of the folder (a full path) whose name ends with `extension`
    // (case-sensitive), in the folder listing's order; unreadable files are left out, a
    // folder that cannot be listed gives none.
    std::vector<MailAttachmentEntry> readFilesAtPathWithExtension(const std::string& folder,
                                                                  const std::string& extension);
    // A contact's name as a file name: "/", ":", NUL and control characters become "_",
    // leading dots go, at most 200 bytes (never half a character); "Contact" when nothing is
    // left. Equal names give equal file names.
    static std::string safeFileName(const std::string& name);
    // The vCard files of a group mail, when QuillbookAppDelegate's sendVcard is set: with
    // vCardToSeparateFiles the folder "vCard" is made and emptied and each contact's card
    // appended to "vCard/" + its safe name + ".vcf" (contacts of one name share a file);
    // otherwise "vCard.vcf" is removed and every card appended to it, in order. The contacts
    // are looked up in the shared handle; one that is gone is skipped, a card that cannot be
    // stored is left out (logged).
    void writeVcardFilesForContacts(const std::vector<ABRecordID>& contacts);
    // ---------------- Mail and text-message recipients ----------------
    // (MyUtilities+Recipients.cpp) The label choice for mail is the localized "All" (every
    // value) or a stored label (values with exactly that label); for texts also the pair label.

    // The recipient string: the link head ("mailto:", "mailto:?cc=", "mailto:?bcc=") and the
    // matching trimmed values of the group's members, joined by ","; none when no value
    // matched or the group is not in the book. The shared handle, or `book`.
    std::optional<std::string> makeURLstringWithLinkPropertyIdLableAndGroup(
        const std::string& link, ABPropertyID propertyId, const std::string& lable, ABRecordID groupId);
    std::optional<std::string> makeURLstringWithLinkPropertyIdLableAndGroupInAddressBook(
        const std::string& link, ABPropertyID propertyId, const std::string& lable, ABRecordID groupId,
        const ABAddressBookRef& book);
    // The same values as lists, in the field the link head names (To, Cc or Bcc; none for a
    // head without "mailto:"), in member and value order; empty values are left out. Nothing
    // is parsed: a value holding "," or a link marker stays one element. None when the book
    // holds no group with the id.
    std::optional<MailRecipients> makeMailRecipientsWithLinkPropertyIdLableAndGroupInAddressBook(
        const std::string& link, ABPropertyID propertyId, const std::string& lable, ABRecordID groupId,
        const ABAddressBookRef& book);
    // The members' phone values that pass the label and kind tests, in member and value order.
    std::vector<std::string> makeSMSRecipientsForGroupWithPropertyAndLable(ABRecordID groupId,
                                                                           ABPropertyID property,
                                                                           const std::string& lable);
    std::vector<std::string> makeSMSRecipientsForGroupWithPropertyAndLableInAddressBook(
        ABRecordID groupId, ABPropertyID property, const std::string& lable, const ABAddressBookRef& book);
    // A group text message's recipients in one pass over the members: the phone values the
    // text-message choice `phoneLable` takes (as above), then the e-mail addresses the mail
    // choice `mailLable` takes (the To list of the "mailto:" lists); either part left out
    // when its choice is absent.
    std::vector<std::string> makeTextRecipientsOfGroupInAddressBook(ABRecordID groupId,
                                                                    const std::optional<std::string>& phoneLable,
                                                                    const std::optional<std::string>& mailLable,
                                                                    const ABAddressBookRef& book);
    // The To addresses of a recipient string; none for none or a text without "mailto:".
    std::optional<std::vector<std::string>> getEmailArrayFromUrl(const std::optional<std::string>& url);
    // A recipient string taken apart: the text after the first "mailto:"; with "&bcc=", To is
    // before "?cc=" (or before "&bcc=" when no "?cc=" comes first), Cc between the two and Bcc
    // after "&bcc="; else with "?bcc=" To and Bcc; else with "?cc=" To and Cc; else all To.
    // Each part is cut at "," with empty entries dropped. Empty lists without "mailto:".
    static MailRecipients splitURLstring(const std::optional<std::string>& url);
    // A mail link of the lists for the platform's URL opener: "mailto:" To, "?cc=" Cc,
    // "&bcc=" (or "?bcc=") Bcc, every address percent-encoded, so no address can add a field.
    static std::string mailtoURLForRecipients(const MailRecipients& recipients);
    // The pair label of the text-message sheet: the iPhone label, "&" and the mobile label.
    static std::string SMSPairLabel();
    // The value trimmed of white space and line ends, then of illegal characters.
    static std::string trimmedRecipientValue(std::string value);

private:
    // Groups of allGroupList (in its order) that have a member with the id.
    static std::vector<ABRecordRef> groupsWithMemberId(ABRecordID personId);
    static bool beginsWithIgnoringCase(const std::string& text, const std::string& prefix);
};
