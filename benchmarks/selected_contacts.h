#pragma once
// Contacts made to be selected by the job benchmarks.
#include <string>
#include <vector>
#include "addressbook/AddressBook.h"

// k new contacts with a phone and an e-mail each, saved through `book`; their ids.
inline std::vector<ABRecordID> addContacts(const ABAddressBookRef& book, long k) {
    std::vector<ABRecordRef> made;
    for (long i = 0; i < k; ++i) {
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, std::string("Selected"));
        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(phones, "+1 555 " + std::to_string(100000 + i), kABHomeLabel);
        ABRecordSetValue(p, kABPersonPhoneProperty, phones);
        ABMutableMultiValueRef mails = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(mails, "s" + std::to_string(i) + "@example.org", kABHomeLabel);
        ABRecordSetValue(p, kABPersonEmailProperty, mails);
        ABAddressBookAddRecord(book, p);
        made.push_back(p);
    }
    ABAddressBookSave(book);
    std::vector<ABRecordID> ids;
    for (const auto& p : made) ids.push_back(ABRecordGetRecordID(p));
    return ids;
}
