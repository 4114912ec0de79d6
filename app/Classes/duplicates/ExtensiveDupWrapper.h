#pragma once
// One contact that holds some value more than once, with one entry per repeated occurrence.
#include <vector>
#include "addressbook/AddressBook.h"

// A repeated occurrence: the property and the multi-value identifier of the value to remove.
struct RepeatedValueEntry {
    ABPropertyID propertyID = kABPropertyInvalidID;
    ABMultiValueIdentifier valueID = kABMultiValueInvalidIdentifier;
    bool operator==(const RepeatedValueEntry&) const = default;
};

class ExtensiveDupWrapper {
public:
    ABRecordRef person;       // the contact; none until set
    ABRecordID personID = 0;
    std::vector<RepeatedValueEntry> propertyAndIndexArray; // in the order found
};
