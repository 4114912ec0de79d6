#pragma once
// The removal of the Duplicates tab's list from the address book, apart from the screen.
//
// Each listed contact is removed from the job's handle; the handle is saved after every
// kSaveEvery successful removals and once more at the end. A removal counts only once the
// save that carries it has succeeded: a failed save reverts the handle, and the contacts of
// that batch and every later entry stay in the list.
#include <atomic>
#include <functional>
#include <vector>
#include "Classes/MyUtilities.h"
#include "addressbook/AddressBook.h"
#include "foundation/NSError.h"

struct RemovalOutcome {
    // Contacts whose removal was saved, in list order.
    std::vector<ABRecordID> removedIDs;
    // What the list holds afterwards: nothing once a removal was saved, the whole list when
    // nothing was removed, and after a failed save every entry not removed for good.
    std::vector<Ref<DisplayListEntry>> remaining;
    bool saveFailed = false;
    NSError saveError;
};

class DuplicateRemover {
public:
    static constexpr int kSaveEvery = 101;
    using SaveFunction = std::function<bool(const ABAddressBookRef&, NSError*)>;
    using RemoveFunction = std::function<bool(const ABAddressBookRef&, const ABRecordRef&)>;

    // `progress` hears (i + 1, count) before entry i is handled. `memoryWarning` stops the
    // removal after the entry under way; what was removed is saved. `save` writes the handle
    // (ABAddressBookSave unless given); `remove` takes one person out of the handle
    // (ABAddressBookRemoveRecord unless given). A removal refused does not count towards a save.
    static RemovalOutcome removeEntries(const std::vector<Ref<DisplayListEntry>>& entries,
                                        const ABAddressBookRef& addressBook,
                                        const std::atomic<bool>& memoryWarning,
                                        const std::function<void(size_t done, size_t total)>& progress = {},
                                        SaveFunction save = {}, RemoveFunction remove = {});
};
