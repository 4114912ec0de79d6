#pragma once
// The label-to-property tables that the duplicate finders, the merge and the matching helpers
// walk. Labels of personDictionary and exceptionDict are localized when the table is made;
// the multi-value labels stand as they are. A table's order is its keys' order.
#include <map>
#include <string>
#include "addressbook/AddressBook.h"

using ContactPropertyTable = std::map<std::string, ABPropertyID>;

class ContactPropertyTables {
public:
    // The 13 single-valued properties: names, company, job title, department, birthday, note.
    static ContactPropertyTable personDictionary();
    // "Phone", "Person URL", "Email".
    static ContactPropertyTable multiValueStringPropertyDictionary();
    // "Instant Message", "Address".
    static ContactPropertyTable multiValueDictionaryPropertyDictionary();
    // First and last name, prefix, suffix and birthday: what the containment test with
    // exceptions leaves out.
    static ContactPropertyTable exceptionDict();
};
