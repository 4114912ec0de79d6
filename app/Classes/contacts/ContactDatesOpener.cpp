/*
 * Resolves the chosen contacts to people of a given address-book handle, and holds the replaceable
 * maker of the dates screen.
 */
#include "Classes/contacts/ContactDatesOpener.h"

#include <unordered_set>

std::vector<ABRecordRef> ContactDatesOpener::personRefArrayOfConatctInAddressBook(
    const ABAddressBookRef& addressBook) const {
    std::vector<ABRecordRef> people;
    if (!contactMutableArray_ || !addressBook) return people;
    std::unordered_set<ABRecordID> seen;
    for (const ContactListElement& element : *contactMutableArray_) {
        const ABRecordID id = recordIDOfContactListElement(element);
        // A record id and a display row may name the same contact; the first one sets its place.
        if (seen.count(id)) continue;
        if (ABRecordRef person = ABAddressBookGetPersonWithRecordID(addressBook, id)) {
            seen.insert(id);
            people.push_back(person);
        }
    }
    return people;
}

ContactDatesOpener::ScreenMaker& ContactDatesOpener::screenMaker() {
    // One maker for the whole process, returned by reference so that assigning to it replaces it.
    static ScreenMaker maker;
    return maker;
}
