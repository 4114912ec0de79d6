#pragma once
// The Merge tab: finds contacts that are alike and merges each group of them into one contact.
//
// Besides the screen the class holds what every merge of the application uses: the property
// tables, the text and date equality, the field containment tests, the Fast finder's pair test
// and the merge rules. Screens elsewhere reach them through
// QuillbookAppDelegate::theMergeViewController.
//
// The sources are split by family:
//   MergeContactTableViewController.cpp             the screen, its jobs and progress
//   MergeContactTableViewController+FieldTests.cpp  equality and containment of contact fields
//   MergeContactTableViewController+FastFinder.cpp  the Fast finder, its pair test, older finders
//   MergeContactTableViewController+MergeRules.cpp  how several contacts become one
//   MergeContactTableViewController+MergeJob.cpp    the merge of the listed groups
//   MergeContactTableViewController+OtherFinders.cpp the Advanced and Extensive finders
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "Classes/ContactPropertyTables.h"
#include "Classes/MyUtilities.h"
#include "Classes/StopToken.h"
#include "Classes/duplicates/DupWrapper.h"
#include "Classes/duplicates/ExtensiveDupWrapper.h"
#include "Classes/duplicates/MergeDetailContactTableViewController.h"
#include "Classes/duplicates/MergeReport.h"
#include "addressbook/AddressBook.h"
#include "foundation/NSDate.h"
#include "foundation/NSError.h"
#include "foundation/Ref.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UILabel.h"
#include "uikit/UIProgressView.h"
#include "uikit/UITableViewController.h"

// ---------------------------------------------------------------------------------------------
// The result list

// One entry of the Merge tab's list: a group of alike contacts (record ids, in the finder's
// order), or, after an Extensive find, one contact with repeated values. A group may also be in
// bucket form: its members sorted into one DupWrapper per address-book source. Every entry has
// an id of its own that stays with it while other entries are removed.
struct MergeListEntry {
    uint64_t groupID = 0;
    Ref<std::vector<ABRecordID>> ids;      // a group of record ids (shared with the detail screen)
    std::vector<Ref<DupWrapper>> buckets;  // a group in bucket form
    Ref<ExtensiveDupWrapper> extensive;    // an Extensive entry

    bool isBucketForm() const { return !buckets.empty(); }
    // The record ids a row shows: the group's, or its first bucket's members.
    std::vector<ABRecordID> shownIDs() const;
    // An Extensive entry's contact, looked up again by its id in the handle (the finder's
    // record belongs to the job's handle); none when it is gone or this is a group.
    ABRecordRef extensivePersonIn(const ABAddressBookRef& addressBook) const;
};

class MergeResultList {
public:
    enum class Form { Groups, Extensive };

    Form form() const { return form_; }
    const std::vector<MergeListEntry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const MergeListEntry& operator[](size_t i) const { return entries_[i]; }
    void clear();
    // A new list of the given form.
    void reset(Form form);
    // Appends a group (or an Extensive entry, by form) with a new id; gives the id.
    uint64_t appendGroup(std::vector<ABRecordID> ids);
    uint64_t appendBuckets(std::vector<Ref<DupWrapper>> buckets);
    uint64_t appendExtensive(Ref<ExtensiveDupWrapper> wrapper);
    // YES when a group with the same ids in the same order is listed.
    bool containsGroup(const std::vector<ABRecordID>& ids) const;
    // The index of the entry with the id; none when it is no longer listed.
    std::optional<size_t> indexOfGroupID(uint64_t groupID) const;
    // Removes the entry with the id; NO when none has it.
    bool removeGroupWithID(uint64_t groupID);
    // The number of listed contacts the summary row shows: Extensive entries one each, groups
    // by their sizes, groups in bucket form by their first bucket's size.
    long listedContacts() const;

private:
    Form form_ = Form::Groups;
    std::vector<MergeListEntry> entries_;
    uint64_t nextID_ = 1;
};

// ---------------------------------------------------------------------------------------------
// Merge rules

// One merge run: the address book it works in, the conflict policy, the stop token, and the
// groups of each member it merges, asked of the book's member index once per member.
class ContactMergeRun {
public:
    ContactMergeRun(ABAddressBookRef addressBook, int policy, StopToken stop = {});
    ABAddressBookRef addressBook;
    int policy;      // 0 "Do not merge conflicts", 1 "Merge and save conflicts in Note"
    StopToken stop;
    using GroupIndex = std::unordered_map<ABRecordID, std::vector<ABRecordRef>>;
    // The groups of the book that hold the person, in the book's order.
    const std::vector<ABRecordRef>& groupsOf(ABRecordID person);
    // Every person's groups in the book, read once.
    static GroupIndex indexGroups(const ABAddressBookRef& addressBook);
    // Reads the groups from an index the caller keeps for the book instead (it must outlive
    // the run).
    void useGroupIndex(const GroupIndex* index) { shared_ = index; }
    // The group of the source with the name (letter case and blanks at the ends aside); none
    // when the source has none. The book's groups are read once per run.
    ABRecordRef groupNamedInSource(const std::optional<std::string>& name, ABRecordID sourceID);

private:
    GroupIndex groups_; // the members asked for so far
    const GroupIndex* shared_ = nullptr;
    std::unordered_map<std::string, ABRecordRef> groupNames_;
    bool groupNamesRead_ = false;
};


// The result of one bucket merge.
struct BucketMergeOutcome {
    ABRecordRef target;                // the contact that received the merge; null when none
    bool newTarget = false;            // made by this merge (not a linked card)
    std::vector<ABRecordRef> merged;   // members whose every value reached the target, in order
    bool stoppedAtConflict = false;    // policy 0 met a conflict
    bool stopped = false;              // the stop token ended the walk
    std::vector<GroupNotCarried> notCarried; // the members' groups the target could not join
};

// ---------------------------------------------------------------------------------------------
// Merge job outcome, installed on the main thread at the job's end

struct MergeJobOutcome {
    bool saveFailed = false;
    NSError saveError;
    // Entries to keep listed (after a failed save: every group not merged for good).
    std::vector<MergeListEntry> remaining;
    MergeReport report;
};

class MergeEngine;

class MergeContactTableViewController : public UITableViewController,
                                        public UIActionSheetDelegate,
                                        public MergeDetailContactTableViewControllerDelegate {
public:
    // Job codes (typeOfWork).
    enum : int { kNoJob = 0, kFind = 1, kMerge = 2 };
    // Fast finder.
    static constexpr size_t kRunLength = 500;
    static constexpr size_t kFollowers = 9;
    static constexpr long kFastStopAbove = 1000;
    // Saves inside a bucket merge.
    static constexpr int kSaveEvery = 101;
    // Groups per chunk of the concurrent merge.
    static constexpr size_t kChunkGroups = 200;

    ~MergeContactTableViewController() override;

    void init() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    unsigned supportedInterfaceOrientations() override;
    void didReceiveMemoryWarning() override;

    // --- The table: a summary row, then one row per list entry ---
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    bool tableViewCanEditRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                       NSIndexPath indexPath) override;
    std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UITableView& tableView,
                                                                          NSIndexPath indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView, UITableViewCellEditingStyle style,
                                                      NSIndexPath indexPath) override;

    // --- The group detail screen's reports ---
    void mergedDetailControllerDidFinishForIndexAndSubIndex(MergeDetailContactTableViewController& controller,
                                                            long index, long subIndex) override;
    void mergedDetailControllerDidDeleteIDsForIndex(MergeDetailContactTableViewController& controller,
                                                    const std::unordered_set<ABRecordID>& ids, long index) override;
    long numberOfDupInGroup(long index) override;
    bool indexOfDupGroupWithID(uint64_t groupID, long& index) override;
    // Removes the listed group with the stable id together with its map entry: its proposals
    // go and its members are unmarked. NO when no listed group has the id.
    bool removeListedGroupWithID(uint64_t groupID);
    // The engine's map follows the list (see MergeEngine::syncMapWithGroups).
    void syncMergeEngineMap();

    // --- Buttons and sheets ---
    void findDuplicatedContacts();   // "Find"
    void cleanDuplicatedContacts();  // "Merge": the confirmation
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    void infoButtonAction();
    // " A B": a blank and the name of each group of allGroupList that holds the entry's contact.
    std::string groupsBelongTo(const DisplayListEntry& entry);

    // --- Jobs ---
    void performAction();      // the body of every job's thread
    // The job's final save of its handle, checked: a failure reverts the handle and shows the
    // common warning. NO when it failed.
    bool saveJobAddressBook(const ABAddressBookRef& addressBook);
    void updateProgressView(); // main thread
    void action();             // the end of a job, main thread
    void refreshAllContactView();

    // ---------------- Equality and containment of contact fields ----------------

    // Text equality of the finders and the merge: a missing text is the empty text; blanks and
    // line breaks at both ends do not count; letter case does not count (the device locale's
    // comparison).
    static bool EqualStringString2(const std::optional<std::string>& string1,
                                   const std::optional<std::string>& string2);
    // Both missing, or both on the same year, month and day of the current calendar.
    static bool compareDatesAndDate2(const std::optional<NSDate>& date1, const std::optional<NSDate>& date2);
    // The day a date falls on in the current calendar, as year * 10000 + month * 100 + day;
    // two dates are on the same day exactly when their day numbers are equal.
    static long dayNumberOfDate(NSDate date);

    // Relation codes of a one-property comparison of contact A with contact B.
    enum Relation : int { kNotCompared = 0, kConflict = 1, kAHoldsB = 2, kBHoldsA = 3, kNothingToChoose = 4 };
    // A's and B's values of one property (either may be none), its type and id.
    int getContainingRelationshipSecondPersonAndPropertyAndPropertyID(const ABValue& first, const ABValue& second,
                                                                      ABPropertyType type, ABPropertyID property);
    // List comparisons: entries as objects; phones by digits; e-mail and web addresses trimmed
    // and upper-cased; dates by day.
    int isContainingArrayAndArray(const std::vector<ABValue>& first, const std::vector<ABValue>& second);
    int isContainingForPhoneArrayAndArray(const std::vector<ABValue>& first, const std::vector<ABValue>& second);
    int isContainingEmaiUrlArrayAndArray(const std::vector<ABValue>& first, const std::vector<ABValue>& second);
    int isContainingDateArrayAndArray(const std::vector<ABValue>& first, const std::vector<ABValue>& second);
    // YES when one contact of the handle holds every value of the other. The handle is the
    // caller's (the shared one unless given); the test stops (NO) at a memory warning heard
    // after `stop` was taken.
    bool isOneContainsAnotherSecondPerson(ABRecordID first, ABRecordID second,
                                          const ABAddressBookRef& addressBook = nullptr,
                                          const StopToken& stop = {});
    // The same, leaving out the properties of `exceptions` (all of them when none is given).
    bool isOneContainsAnotherSecondPersonWithException(ABRecordID first, ABRecordID second,
                                                       const ContactPropertyTable* exceptions,
                                                       const ABAddressBookRef& addressBook = nullptr,
                                                       const StopToken& stop = {});
    // The keys of every value the containment test compares, each "property:key", where two
    // values it finds equal have equal keys. Two contacts of which one holds the other and
    // both hold values share a key. With `only`, the keys of those properties alone.
    std::vector<std::string> containmentValueKeys(const ABRecordRef& person,
                                                  const std::unordered_set<ABPropertyID>* only = nullptr);
    // YES when the two lists hold the same entries.
    static bool compareArrayAndArray(const std::vector<ABValue>& first, const std::vector<ABValue>& second);

    // ---------------- Fast finder ----------------

    // The finder, on the job's thread with the job's handle.
    void doActualFindWork2_InAddressBook(const ABAddressBookRef& addressBook);
    // The pair test: YES when the two contacts of the handle are alike.
    bool isPersonDuplicatedSecondPersonInAddressBook(ABRecordID first, ABRecordID second,
                                                     const ABAddressBookRef& addressBook);
    // The same test of two records (a contact a merge made may not have its id yet).
    bool isPersonDuplicatedSecondPerson(const ABRecordRef& first, const ABRecordRef& second);
    bool firstNameAndLastNameEmptySecondPerson(const ABRecordRef& first, const ABRecordRef& second);
    bool checkCompanySecondPerson(const ABRecordRef& first, const ABRecordRef& second);
    bool checkDepartmentSecondPerson(const ABRecordRef& first, const ABRecordRef& second);
    bool checkBirthdaySecondPerson(const ABRecordRef& first, const ABRecordRef& second);
    bool checkEmailInclusionSecondPerson(const ABRecordRef& first, const ABRecordRef& second);
    bool checkPhoneInclusionSecondPerson(const ABRecordRef& first, const ABRecordRef& second);

    // The other two finders, chosen on the Settings tab: each fills the list in its own form
    // (groups for the Advanced finder, one entry per contact for the Extensive one).
    void doActualFindWorkAdvanced_InAddressBook(const ABAddressBookRef& addressBook);
    void doActualExtensiveFindWork_InAddressBook(const ABAddressBookRef& addressBook);
    static constexpr long kAdvancedStopAbove = 800;
    // The Advanced finder looks each contact's possible partners up in indexes built once per
    // find; set, it tests every candidate of the name search instead (tests compare the two).
    bool advancedPlainWalk = false;
    static constexpr size_t kExtensiveStopAt = 1000;

    // ---------------- Advanced finder ----------------

    // YES when every id of every group names a contact of the handle (YES for no groups).
    static bool isDupPersonIdArrayValidInAddressBook(const std::vector<MergeListEntry>& groups,
                                                     const ABAddressBookRef& addressBook);
    // Adds each id that names a contact of the handle to the set.
    static void addIdArrayToPersonRefSetInAddressBook(const std::vector<ABRecordID>& ids,
                                                      std::unordered_set<ABRecordID>& set,
                                                      const ABAddressBookRef& addressBook);
    // The disordered-names match of candidate `person` and contact `other`: the name half, the
    // birthdays, and containment leaving out names, prefix, suffix and birthday, read through
    // the given handle (the shared one when none).
    bool comparePeopleWithDisorderedNamesForDividedSetAndUndividedSetAndTheOtherPerson(
        const ABRecordRef& person, const std::set<std::string>& dividedSet, const std::set<std::string>& undividedSet,
        const ABRecordRef& other, const ABAddressBookRef& addressBook = nullptr, const StopToken& stop = {});
    // The name half of that match.
    bool isNameDisorderedForPersonForDividedSetAndUndividedSet(const ABRecordRef& person,
                                                               const std::set<std::string>& dividedSet,
                                                               const std::set<std::string>& undividedSet);
    // YES unless both have a birthday and they fall on different days.
    static bool checkBirthdayForDisorderedNameSecondPerson(const ABRecordRef& first, const ABRecordRef& second);
    // Files noNamePeopleSet into the handle's "No Name" group (made when missing), saves, and
    // hands the new group list to the main thread.
    void fileNoNamePeopleInAddressBook(const ABAddressBookRef& addressBook);

    // The result of a Fast walk over a display list.
    struct FastFindResult {
        std::vector<std::vector<ABRecordID>> groups;
        long totalDuplicates = 0;
        ABRecordID resumePoint = 0;
    };
    // The walk itself: `linkedCards` are the ids of every contact with other linked cards;
    // `keepLinkedCards` ("Delete linked cards" off) lists no group made of linked cards only.
    FastFindResult fastWalk(const DisplayList& list, const ABAddressBookRef& addressBook, ABRecordID resumeFrom,
                            const std::unordered_set<ABRecordID>& linkedCards, bool keepLinkedCards,
                            const std::function<void(float)>& progress = {});
    // The ids of every contact of the handle that has other linked cards.
    static std::unordered_set<ABRecordID> linkedCardIDs(const std::vector<ABRecordRef>& people);

    // Older finders that no job calls. Each fills the list directly; they run on the main
    // thread (they read the shared handle and lists).
    void doActualFindWork();
    void doActualFindWork1();
    void doActualFindWork3_InAddressBook(const ABAddressBookRef& addressBook);
    // The flat result of doActualFindWork1: display-list entries of alike pairs.
    std::vector<Ref<DisplayListEntry>> flatDuplicateList;

    // ---------------- Merge rules ----------------

    // The single-valued fields in the order they merge (the table's order).
    static const std::vector<ABPropertyID>& uniquePropertiesInMergeOrder();
    // Merges the member's single values into the target under the run's policy (the
    // controller's policy and memory warnings when no run is given): NO when policy 0 met a
    // conflict, YES otherwise (also when the stop token ended the walk).
    bool mergePersonUniquePropertySecondPerson(const ABRecordRef& target, const ABRecordRef& member);
    static bool mergePersonUniquePropertySecondPerson(const ABRecordRef& target, const ABRecordRef& member,
                                                      int policy, const StopToken& stop);
    // Adds the member's values of one field to the target's accumulated values, within the
    // field's limit when the target is limited (no source, or an Exchange source); gives the
    // note text of what did not fit. `propertyType` is 257, 261 or 4.
    std::string merged2Arrays_1Array2PropertyTypePropertyIDInSource(const ABMultiValueRef& memberValues,
                                                                   const ABMutableMultiValueRef& accumulated,
                                                                   ABPropertyType propertyType,
                                                                   ABPropertyID property, const ABRecordRef& source);
    // Removes entries from the front until the multi-value holds at most `limit`; gives their
    // note text (label, " : ", value). `property` tells how a dictionary value is written.
    static std::string truncateMultiValueForLimit(const ABMutableMultiValueRef& multiValue, long limit,
                                                  ABPropertyID property = kABPropertyInvalidID);
    // A copy of `base` plus every value of `values` that it lacks, without limits.
    static ABMutableMultiValueRef merged2ArraysArray2PropertyType(const ABMultiValueRef& values,
                                                                  const ABMultiValueRef& base,
                                                                  ABPropertyType propertyType);
    // The bucket merge: the members into the linked card, or into a new contact of `source`
    // (of no source when none) added to the run's book. Nothing is removed and nothing saved:
    // the caller removes `merged` after this returns, when the target already holds their
    // values.
    BucketMergeOutcome mergeBucketWithSourceAndLinkedPerson(const std::vector<ABRecordRef>& members,
                                                            const ABRecordRef& source,
                                                            const ABRecordRef& linkedPerson, ContactMergeRun& run);
    // The same merge into a target made by the caller: `linkedPerson` (none for a new contact)
    // gives the values and groups the merge starts from; `newTarget` lets the target take the
    // fields the tables do not name from the first member that has them.
    BucketMergeOutcome mergeBucketIntoTarget(const std::vector<ABRecordRef>& members, const ABRecordRef& source,
                                             const ABRecordRef& target, const ABRecordRef& linkedPerson,
                                             bool newTarget, ContactMergeRun& run);
    // Limit of a multi-valued field for a limited target; -1 for a field the rules do not name.
    static long limitOfProperty(ABPropertyID property);

    // ---------------- Merge job ----------------

    // "OK" in the confirmation: the merge of the listed groups or the removal of the listed
    // repeated values, by the form of the list.
    void doActualCleanMergeWorkInAddressBook(const ABAddressBookRef& addressBook);
    void doActualExtensiveCleanWork_InAddressBook(const ABAddressBookRef& addressBook);
    // The concurrent form, which no screen starts.
    void doActualCleanMergeWork_Concurrently_InAddressBook(const ABAddressBookRef& addressBook);
    // Regroups the groups into source buckets of the given handle; a group without a bucket
    // is dropped. Members the preview engine merged are passed over. `testEachMember` asks each
    // member whether it is a linked card instead of reading the whole book's links once.
    void handleLinkedContactInAddressBookForSender(std::vector<MergeListEntry>& groups,
                                                   const ABAddressBookRef& addressBook,
                                                   bool testEachMember = false);
    // YES when fewer than two of the ids name a contact in a fresh handle.
    bool shouldDestroyDupMapForContactIdArray(const std::vector<ABRecordID>& ids);
    // The live bucket merge of the job: members by record id, merged and then removed, the
    // handle saved after every 101 removals. NO when a save failed (the handle is reverted).
    bool mergeContactsInSourceWithLinkedPersonInAddressBook(const std::vector<ABRecordID>& members,
                                                            const ABRecordRef& source, const ABRecordRef& linkedPerson,
                                                            const ABAddressBookRef& addressBook);

    // One merge of a group: the record ids to merge, the target's source, and the target (an
    // existing contact, or none for a new contact). NO ends the group (a failed save).
    using GroupMergeStep = std::function<bool(const std::vector<ABRecordID>& ids, const ABRecordRef& source,
                                              const ABRecordRef& target)>;
    // Walks a group in bucket form and hands each of its merges to `merge`: each bucket into
    // its linked card or a new contact, a group over several sources together, by the "Delete
    // linked cards" setting. `alreadyMerged` members are not chosen as a target.
    bool mergeGroupBuckets(const MergeListEntry& group, const ABAddressBookRef& addressBook, bool deleteLinkedCard,
                           const StopToken& stop, const std::unordered_set<ABRecordID>& alreadyMerged,
                           const GroupMergeStep& merge);

    // The groups of the members of a listed group that its merge cannot carry over, as the
    // merge job would sort the group in the handle: each of another source than the contact the
    // members go into, which has no group of that name.
    std::vector<GroupNotCarried> groupsNotCarriedForGroup(const std::vector<ABRecordID>& ids,
                                                          const ABAddressBookRef& addressBook);
    // The report of the last merge job, taken by its end on the main thread.
    MergeReport lastMergeReport;

    // How the merge jobs save the handle (ABAddressBookSave unless replaced; tests replace it).
    std::function<bool(const ABAddressBookRef&, NSError*)> mergeSave;
    // Heard by tests after each group of a merge job (index, count); any thread.
    std::function<void(size_t, size_t)> afterMergedGroup;

    // --- State ---
    std::atomic<int> typeOfWork{0};
    std::atomic<bool> progressShowing{false};
    std::atomic<bool> isMemoryWarning{false};
    MemoryWarningSignal memoryWarnings;
    std::atomic<float> floatProgressView{0};
    // The share done in whole percent, (i + 1) * 100 / n, as last posted.
    std::atomic<int> progressPercent{0};
    // The result list. Changed on the main thread only.
    MergeResultList duplicatedContactArray;
    long totalDuplicates = 0;
    ABRecordID lastFoundDupID = 0;
    std::unordered_set<ABRecordID> comparedPeopleSet;
    std::unordered_set<ABRecordID> noNamePeopleSet;
    std::atomic<bool> hasTakenMergedAction{false};
    std::atomic<bool> lookForDupOptionChanged{false};
    long currentSelectedDupGroupIndex = -1;
    // The preview engine: made at the first opening of a group, kept for the controller's life.
    Ref<MergeEngine> theMergeEngine;
    bool hasDetailedChanged = false;
    std::atomic<int> theMergeAction{1};

    Ref<UIBarButtonItem> findButton;
    Ref<UIBarButtonItem> cleanButton;
    Ref<UIProgressView> progressBar;
    Ref<UILabel> progressLabel;
    Ref<UIActionSheet> mergeActionSheet;
    Ref<MyUtilities> theUtilities;
    ContactPropertyTable personDictionary;
    ContactPropertyTable multiValueStringPropertyDictionary;
    ContactPropertyTable multiValueDictionaryPropertyDictionary;
    ContactPropertyTable exceptionDict;

private:
    struct MergeJob;
    // Item `done` (from 1) of `total` is under way.
    void postProgress(size_t done, size_t total);
    void startJobControls();
    void installFoundList(MergeResultList list, long total, std::optional<ABRecordID> resumePoint);
    void installMergeOutcome(MergeJobOutcome outcome);
    std::vector<MergeListEntry> listCopyOnMainThread(MergeResultList::Form* form);
    // One group of the merge job, told to the job's report; NO when a save failed.
    bool mergeGroup(const MergeListEntry& group, MergeJob& job);
    // A group of which an earlier group of the job took a member: what is still alike joins
    // the contact that took it.
    bool mergeGroupAgain(const MergeListEntry& group, MergeJob& job, const ABRecordRef& taker);
    int foldContainment(ABRecordID first, ABRecordID second, const ContactPropertyTable* exceptions,
                        const ABAddressBookRef& addressBook, const StopToken& stop);
    // The Merge tab's form of the job (which finder made the list) when the job started.
    MergeResultList::Form jobForm_ = MergeResultList::Form::Groups;
};
