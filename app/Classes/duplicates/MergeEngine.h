#pragma once
// The preview of a duplicate group's merged contact, and its commit.
//
// The engine merges a group in an address-book handle of its own and leaves the result there,
// unsaved, so that the user sees the contact the group would become. The group's members are
// marked as merged; the merge job passes them over. At the end of a merge job the Merge tab
// commits the engine: its handle is saved, so the proposals become contacts, and the marked
// members leave the shared address book. A new find drops every proposal.
//
// The map runs parallel to the Merge tab's list: entry i holds every proposal of group i (one
// per source the group was merged in), or none. Whoever removes a group from the list removes
// its map entry in the same step.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "Classes/duplicates/DupWrapper.h"
#include "Classes/duplicates/MergeReport.h"
#include "addressbook/AddressBook.h"
#include "foundation/NSError.h"

class MergeContactTableViewController;
struct MergeListEntry;

// One proposed contact in the engine's handle. When it stands for an existing contact (a
// linked card kept, or the member that receives the others), `targetID` names that contact:
// the commit writes the proposal's values into it, so it keeps its id and its links.
struct MergeProposal {
    ABRecordRef contact;
    ABRecordID targetID = kABRecordInvalidID;
};

// One map entry: the group's stable id in the Merge tab's list and its proposals (none = -1).
struct MergeMapEntry {
    uint64_t groupID = 0;
    std::vector<MergeProposal> proposals;
    std::vector<ABRecordID> mergedIDs; // the members the proposals hold
    std::vector<GroupNotCarried> notCarried; // the members' groups the proposals cannot join
};

class MergeEngine {
public:
    // Opens the engine's own handle.
    MergeEngine();

    // --- The map ---
    // n entries of none (none at all when n < 1).
    void prepareDupContactsMapWithSize(long n);
    // One entry of none per listed group, each with the group's id.
    void prepareDupContactsMapForGroups(const std::vector<uint64_t>& groupIDs);
    // The map follows the list: entries of groups still listed keep their proposals, in the
    // list's order; the proposals of groups that left go, and their members are unmarked.
    void syncMapWithGroups(const std::vector<uint64_t>& groupIDs);
    // NO, after setting every entry to none, when i is not an index of the map; otherwise YES
    // when entry i holds a proposal.
    bool alreadyProcessedDupAtIndex(long i);
    // The first proposal of entry i; null for none or an index beyond the map.
    ABRecordRef getPersonAtIndex(long i) const;
    // Every proposal of entry i leaves the engine's handle; the entry becomes none.
    void resetMapAtIndex(long i);
    void deleteMapItemAtIndex(long i);
    // Entry i leaves the map; later entries move down by one.
    void removeMapItemAtIndex(long i);
    // Every entry becomes none; the proposals stay in the engine's handle.
    void resetAllDupMap();
    size_t mapSize() const { return dupContactsMap.size(); }
    const MergeMapEntry* mapEntryAtIndex(long i) const;

    // --- Marks ---
    void addContactIDs(const std::vector<ABRecordID>& ids);
    bool alreadyProcessedContact(ABRecordID id) const;
    void deleteMergedSetForIdArray(const std::vector<ABRecordID>& ids);
    void deleteMergedSetForID(ABRecordID id);

    // --- The proposal ---
    // Builds the proposal of the group at currentIndex from its ids (replaced by the members
    // of the group's buckets: still there and not marked) in the given handle (the engine's). Every merge applies the policy "Merge and save conflicts in Note". NO when a
    // proposal could not be added to the handle ("add error" in the log): then nothing of the
    // group stays in the handle or in the map.
    bool doActualCleanMergeWorkForContactInAddressBook(std::vector<ABRecordID>& ids,
                                                       const ABAddressBookRef& addressBook);
    // The preview bucket merge: the members (record ids looked up in the handle, or records)
    // into a copy of the linked card, or a new contact of `source` (none when null). The target
    // goes into `receiving`, then into the handle; NO when the handle refused it. Nothing is
    // removed or saved. `merged` receives the ids whose every value reached the target.
    static bool mergeContactsInSourceWithLinkedPersonInAddressBookIntoNewPerson(
        const std::vector<DupMember>& members, const ABRecordRef& source, const ABRecordRef& linkedPerson,
        const ABAddressBookRef& addressBook, std::vector<ABRecordRef>& receiving,
        std::vector<ABRecordID>* merged = nullptr,
        const std::function<bool(const ABAddressBookRef&, const ABRecordRef&)>* add = nullptr,
        const std::unordered_map<ABRecordID, std::vector<ABRecordRef>>* groupsByMember = nullptr,
        std::vector<GroupNotCarried>* notCarried = nullptr);
    // Their records, in order; ids without a contact are left out.
    static std::vector<ABRecordRef> getRefArrayFromIdArrayInAddressBook(const std::vector<ABRecordID>& ids,
                                                                        const ABAddressBookRef& addressBook);
    // Regroups the groups into source buckets with the engine's handle.
    void mergeContacts(std::vector<MergeListEntry>& groups);
    // The ids the last build merged into its proposals (the members the commit removes).
    const std::vector<ABRecordID>& lastMergedIDs() const { return lastMergedIDs_; }

    // --- Commit ---
    // Writes each proposal that stands for an existing contact into that contact, then saves
    // the engine's handle when it has unsaved changes. NO when there was nothing to save or the
    // save failed (`error` says why).
    bool saveAddressBook(NSError* error = nullptr);
    // Removes the marked contacts from the handle and saves it; NO when the save failed.
    bool deleteMergedContactsSetFromAddressBook(const ABAddressBookRef& addressBook, NSError* error = nullptr);
    // Empties the marks, sets every entry to none and reverts the engine's handle.
    void resetEngine();
    // The commit at the end of a merge job: the proposals are saved, and only when that save
    // succeeded the marked members leave the shared handle. Both failures show the common
    // warning. Then the engine is reset. NO when something failed.
    // `report`, when given, gains the contacts made and removed and the groups not carried over.
    bool commitIntoAddressBook(const ABAddressBookRef& sharedAddressBook, MergeReport* report = nullptr);

    std::unordered_set<ABRecordID> manualMergedContactsSet;
    std::vector<MergeMapEntry> dupContactsMap;
    long currentIndex = -1;
    ABAddressBookRef addressBook;
    std::vector<ABRecordRef> proposedMergingContactArray;

    // How the engine adds a proposal to its handle and saves (the platform's unless replaced;
    // tests replace them).
    std::function<bool(const ABAddressBookRef&, const ABRecordRef&)> addProposal;
    std::function<bool(const ABAddressBookRef&, NSError*)> saveHandle;

private:
    void dropProposals(MergeMapEntry& entry);
    std::vector<ABRecordID> lastMergedIDs_;
    std::vector<GroupNotCarried> lastNotCarried_;
    // Counted by the last commit's saves.
    long madeBySave_ = 0, removedByDelete_ = 0;
    // The groups of each person of the engine's handle: read at the first preview, so that
    // each preview costs time in its group's size; read again after a revert.
    std::unordered_map<ABRecordID, std::vector<ABRecordRef>> groupsByMember_;
    bool groupsIndexed_ = false;
};
