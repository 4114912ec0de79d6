#pragma once
// One bucket of a duplicate group: the group's members that live in one address-book source,
// with the group's linked card in that source when there is one.
//
// The members come in the form their builder gives: record ids from the Merge tab's
// regrouping, contact records from the merge of selected contacts.
#include <variant>
#include <vector>
#include "addressbook/AddressBook.h"

using DupMember = std::variant<ABRecordID, ABRecordRef>;

class DupWrapper {
public:
    ABRecordRef source;                    // the bucket's source; none until set
    ABRecordID sourceID = -1;              // -1: not set
    std::vector<DupMember> arrayOfDupsInSource; // in group order
    ABRecordRef linkedPerson;              // the bucket's linked card; none when it has none
    ABRecordID linkedPersonID = -1;        // -1: the bucket has no linked card
};
