#pragma once
// What the contacts' dates screen shares with the contact pickers and the All Contacts tab:
// its list of chosen contacts. The tab hands it the shared selection itself (one list object),
// and a dates picker reads the list, marks the contacts it names and hands back a new list.
//
// The dates screen (ContactDatesToCalendarViewController) derives from this class; tests stand
// in for it with openers of their own.
#include <functional>
#include <vector>
#include "Classes/MyUtilities.h"
#include "addressbook/AddressBook.h"
#include "foundation/Ref.h"

class UIViewController;

class ContactDatesOpener {
public:
    virtual ~ContactDatesOpener() = default;

    // The chosen contacts (record ids and display-list rows, possibly mixed); null when unset,
    // which counts as empty.
    const Ref<ContactList>& contactMutableArray() const { return contactMutableArray_; }
    virtual void setContactMutableArray(Ref<ContactList> list) { contactMutableArray_ = std::move(list); }

    // The distinct people that the list's elements name in the handle, in list order; an id
    // without a person in the handle is skipped.
    std::vector<ABRecordRef> personRefArrayOfConatctInAddressBook(const ABAddressBookRef& addressBook) const;

    // Makes the dates screen for a list (the tab's selection itself) in place of the
    // application's own. Set by tests; unset, "Dates Into Calendar" opens the real screen.
    using ScreenMaker = std::function<Ref<UIViewController>(const Ref<ContactList>& contacts)>;
    static ScreenMaker& screenMaker();

private:
    Ref<ContactList> contactMutableArray_;
};
