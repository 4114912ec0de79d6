/*
 * Builds tables from a label to an address book property, a fresh map on each call, so a caller
 * may change its own copy. Three tables are written out; exceptionDict is filtered from
 * personDictionary, which keeps its labels equal to those of the full table.
 */
#include "Classes/ContactPropertyTables.h"

#include "foundation/NSBundle.h"

// The localized label is the map key, so the order changes with the language, and two labels
// translated alike would leave just the first of them in the table.
ContactPropertyTable ContactPropertyTables::personDictionary() {
    return {
        {NSLocalizedString("Name (First)"), kABPersonFirstNameProperty},
        {NSLocalizedString("Name (Last)"), kABPersonLastNameProperty},
        {NSLocalizedString("Name (Middle)"), kABPersonMiddleNameProperty},
        {NSLocalizedString("Name (Prefix)"), kABPersonPrefixProperty},
        {NSLocalizedString("Name (Suffix)"), kABPersonSuffixProperty},
        {NSLocalizedString("Name (Nickname)"), kABPersonNicknameProperty},
        {NSLocalizedString("Name (Phonetic First)"), kABPersonFirstNamePhoneticProperty},
        {NSLocalizedString("Name (Phonetic Last)"), kABPersonLastNamePhoneticProperty},
        {NSLocalizedString("Company"), kABPersonOrganizationProperty},
        {NSLocalizedString("Job Title"), kABPersonJobTitleProperty},
        {NSLocalizedString("Department"), kABPersonDepartmentProperty},
        {NSLocalizedString("Birthday"), kABPersonBirthdayProperty},
        {NSLocalizedString("Note"), kABPersonNoteProperty},
    };
}

ContactPropertyTable ContactPropertyTables::multiValueStringPropertyDictionary() {
    return {
        {"Phone", kABPersonPhoneProperty},
        {"Person URL", kABPersonURLProperty},
        {"Email", kABPersonEmailProperty},
    };
}

ContactPropertyTable ContactPropertyTables::multiValueDictionaryPropertyDictionary() {
    return {
        {"Instant Message", kABPersonInstantMessageProperty},
        {"Address", kABPersonAddressProperty},
    };
}

ContactPropertyTable ContactPropertyTables::exceptionDict() {
    ContactPropertyTable out;
    for (const auto& [label, property] : personDictionary()) {
        // Chosen by property and not by label, since labels change with the language. A property
        // added to personDictionary stays out of this table until it gets a case here.
        switch (property) {
        case kABPersonFirstNameProperty:
        case kABPersonLastNameProperty:
        case kABPersonPrefixProperty:
        case kABPersonSuffixProperty:
        case kABPersonBirthdayProperty: out.emplace(label, property); break;
        default: break;
        }
    }
    return out;
}
