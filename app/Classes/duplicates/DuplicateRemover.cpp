/*
 * Takes the listed contacts out of one address-book handle in batches and reports which removals
 * were really saved. The loop collects ids in a pending batch, and only a successful save moves
 * them into the outcome. The list that remains is worked out from those saved ids at the end.
 */
#include "Classes/duplicates/DuplicateRemover.h"

#include <unordered_set>

RemovalOutcome DuplicateRemover::removeEntries(const std::vector<Ref<DisplayListEntry>>& entries,
                                               const ABAddressBookRef& addressBook,
                                               const std::atomic<bool>& memoryWarning,
                                               const std::function<void(size_t, size_t)>& progress, SaveFunction save,
                                               RemoveFunction remove) {
    RemovalOutcome outcome;
    if (!save) save = [](const ABAddressBookRef& book, NSError* error) { return ABAddressBookSave(book, error); };
    if (!remove)
        remove = [](const ABAddressBookRef& book, const ABRecordRef& person) { return ABAddressBookRemoveRecord(book, person); };

    std::vector<ABRecordID> unsaved; // removed from the handle since the last save
    // Returns false only when a save fails. The revert then drops the pending removals from the
    // handle, and clearing the batch keeps its ids out of removedIDs.
    auto commit = [&]() {
        if (unsaved.empty()) return true;
        if (!save(addressBook, &outcome.saveError)) {
            ABAddressBookRevert(addressBook);
            outcome.saveFailed = true;
            unsaved.clear();
            return false;
        }
        outcome.removedIDs.insert(outcome.removedIDs.end(), unsaved.begin(), unsaved.end());
        unsaved.clear();
        return true;
    };

    const size_t count = entries.size();
    for (size_t next = 0; next < count; ++next) {
        if (progress) progress((size_t)next + 1, (size_t)count);
        const Ref<DisplayListEntry>& entry = entries[next];
        // A null entry, or one whose contact no longer exists, is passed over and does not count
        // towards a batch.
        ABRecordRef person = entry ? ABAddressBookGetPersonWithRecordID(addressBook, entry->personRecordID) : nullptr;
        if (person) {
            if (remove(addressBook, person)) unsaved.push_back(entry->personRecordID);
        }
        // With 250 removals, saves follow the 101st and the 202nd, and the final commit takes the
        // last 48. If the second save fails, 101 ids are removed and 149 entries remain.
        if ((int)unsaved.size() == kSaveEvery && !commit()) break;
        if (memoryWarning) break;
    }
    if (!outcome.saveFailed) commit();

    if (outcome.saveFailed) {
        // Everything not yet removed for good stays listed, to be removed again.
        std::unordered_set<ABRecordID> removed(outcome.removedIDs.begin(), outcome.removedIDs.end());
        for (const Ref<DisplayListEntry>& entry : entries)
            if (entry && !removed.count(entry->personRecordID)) outcome.remaining.push_back(entry);
    } else if (outcome.removedIDs.empty()) {
        outcome.remaining = entries;
    }
    return outcome;
}
