#pragma once
// The searches of the Duplicates tab for contacts without a name, a phone number or an e-mail
// address, apart from the screen. Each contact is tested by itself; the list is walked in
// display order and the walk stops between sections once more than kStopAbove are listed.
#include <functional>
#include <vector>
#include "Classes/MyUtilities.h"
#include "addressbook/AddressBook.h"

class IncompleteContactFinder {
public:
    static constexpr size_t kStopAbove = 1400;

    // The job codes of the searches.
    enum Code {
        kWithoutNameEmailAndPhone = 15, // no name, and no e-mail or phone entries at all
        kWithoutName = 16,              // no composite name
        kWithoutPhone = 17,             // no phone entry with a visible value
        kWithoutEmail = 18,             // no e-mail entry with a visible value
        kWithoutEmailAndPhone = 19,     // neither
    };

    // Whether the person meets the criterion of `code`; NO for any other code.
    static bool meetsCriterion(int code, const ABRecordRef& person);

    // The entries of `list` whose contacts (looked up in `addressBook`) meet the criterion,
    // in display order; entries of contacts the book does not hold are skipped. `progress`
    // hears (sections visited, sections) once per section.
    static std::vector<Ref<DisplayListEntry>> find(int code, const DisplayList& list,
                                                   const ABAddressBookRef& addressBook,
                                                   const std::function<void(size_t done, size_t total)>& progress = {});
};
