// Normalizations and comparisons that the duplicate finders and the merge share, the search
// for values a contact holds twice, linked cards and the note text of social profiles.
#include "Classes/MyUtilities.h"

#include <algorithm>
#include "Classes/ContactPropertyTables.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/TextCompare.h"
#include "Classes/duplicates/ExtensiveDupWrapper.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"

namespace {

// Trimmed of white space and line ends at both ends and upper-cased.
std::string normalizedFieldValue(const std::string& text) {
    // Blanks inside the text stay, so "Main  St" with two blanks and "Main St" with one remain
    // different values.
    return TextCompare::uppercase(TextCompare::trimWhitespaceAndNewlines(text));
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return TextCompare::compare(a, b) == 0;
}

// The value set of an address for the address comparison: every field but the country code,
// normalized and name-trimmed, empty results left out.
std::set<std::string> addressValueSet(const ABValue& value) {
    // The field names are dropped, so two addresses match when the same texts stand in different
    // fields, and a city and state both reading "Paris" give the single entry "PARIS". A value
    // that is no dictionary gives the empty set.
    std::set<std::string> out;
    const ABDictionary* d = value.dictionaryValue();
    if (!d) return out;
    for (const auto& [key, field] : *d) {
        if (TextCompare::compare(key, kABPersonAddressCountryCodeKey) == 0) continue;
        std::string v = MyUtilities::trimNonVisableCharacters(normalizedFieldValue(field));
        if (!v.empty()) out.insert(std::move(v));
    }
    return out;
}

// The key of a dictionary value in the repeated-value search: its normalized field values,
// the country and country-code fields left out.
std::set<std::string> repeatedDictionaryKey(const ABValue& value) {
    // Unlike the address comparison, this key leaves out the country, so two addresses that differ
    // only in their country count as repeated.
    std::set<std::string> out;
    const ABDictionary* d = value.dictionaryValue();
    if (!d) return out;
    for (const auto& [key, field] : *d) {
        if (equalsIgnoringCase(key, kABPersonAddressCountryKey) ||
            equalsIgnoringCase(key, kABPersonAddressCountryCodeKey))
            continue;
        // Empty results are kept here: a street "A" with an empty city gives {"", "A"}, which is
        // not the key {"A"} of an address without a city field.
        out.insert(normalizedFieldValue(field));
    }
    return out;
}

// Walks the values of one property, keeping the keys seen; a key seen before names a
// repeated value.
template <class Key, class KeyOf>
void findRepeatedValues(const ABRecordRef& person, ABPropertyID property, KeyOf keyOf,
                        ExtensiveDupWrapper& wrapper) {
    ABMultiValueRef values = ABRecordCopyMultiValue(person, property);
    std::set<Key> seen;
    const long count = ABMultiValueGetCount(values);
    for (long i = 0; i < count; ++i) {
        // The insertion fails for a key already seen, so the first of several equal values is
        // never listed and the later ones are: for A, B, A only the third is. The stored number is
        // the value's identifier and not its position, because positions shift when a value is
        // removed.
        if (!seen.insert(keyOf(values->entries()[i])).second)
            wrapper.propertyAndIndexArray.push_back(
                {property, ABMultiValueGetIdentifierAtIndex(values, i)});
    }
}

// A value that is not a text reads as "", so the callers get a key for it all the same.
std::string entryText(const ABMultiValue::Entry& e) {
    const std::string* s = e.value.stringPointer();
    return s ? *s : std::string();
}

// Records are compared by their ids, since two handles can stand for one stored contact. Null
// entries are passed over.
bool containsRecordWithId(const std::vector<ABRecordRef>& records, ABRecordID id) {
    return std::any_of(records.begin(), records.end(),
                       [&](const ABRecordRef& r) { return r && ABRecordGetRecordID(r) == id; });
}

} // namespace

// The white space has to go before the dots, or a blank behind the last dot would shield it: " Jr.
// " becomes "Jr.", then "Jr", then "JR". Dots inside the text stay, so "J.R." gives "J.R".
std::string MyUtilities::normalizedString(const std::string& text) {
    std::string s = TextCompare::trimWhitespaceAndNewlines(text);
    // Made once: a finder normalizes several names of every contact. (Frozen, so threads share it.)
    static const Ref<NSCharacterSet> dots = NSCharacterSet::characterSetWithCharactersInString(".");
    s = NSString::stringByTrimmingCharactersInSet(s, *dots);
    return TextCompare::uppercase(s);
}

// A first name "Anna Maria" gives "ANNA MARIA", "ANNA" and "MARIA", so a finder can match the
// whole name or one word of it. First and last names share the one set, and nothing tells which of
// them a part came from. The set can also hold an empty string, from a name of nothing but dots or
// from two blanks in a row.
std::set<std::string> MyUtilities::getSetOfNameAndDividedParts(const ABRecordRef& person) {
    std::set<std::string> out;
    if (!person) return out;
    for (ABPropertyID property : {kABPersonFirstNameProperty, kABPersonLastNameProperty}) {
        std::optional<std::string> name = ABRecordCopyStringValue(person, property);
        if (!name) continue;
        const std::string normalized = normalizedString(*name);
        out.insert(normalized);
        size_t start = 0;
        while (true) {
            size_t blank = normalized.find(' ', start);
            // Without a further blank the rest of the name is the last part. For a one-word name
            // that part is the whole name, which the set already holds.
            out.insert(normalized.substr(start, blank == std::string::npos ? std::string::npos
                                                                           : blank - start));
            if (blank == std::string::npos) break;
            start = blank + 1;
        }
    }
    return out;
}

// Only the ASCII digits are kept, so "+1 (555) 0100" and "1-555-0100" both become "15550100". A
// text without digits gives "", which callers have to treat as no number.
std::string MyUtilities::removeAllbutNumberFromString(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// The search ends at the first value that still has characters after trimming. Values that are not
// texts are passed over, and a multi-value without entries gives false.
bool MyUtilities::hasMultiStringValue(const ABMultiValueRef& multiValue) {
    const long count = ABMultiValueGetCount(multiValue);
    for (long i = 0; i < count; ++i) {
        std::optional<std::string> s = ABMultiValueCopyStringValueAtIndex(multiValue, i);
        if (s && !trimNonVisableCharacters(*s).empty()) return true;
    }
    return false;
}

// A missing URL equals nothing, not even another missing one. File URLs get a second test by path,
// because one file can be written in two ways, with or without a host, while other URLs must match
// as whole strings.
bool MyUtilities::isURL1EqualToURL2(const std::optional<NSURL>& url1,
                                    const std::optional<NSURL>& url2) {
    if (!url1 || !url2) return false;
    if (url1->absoluteString() == url2->absoluteString()) return true;
    return url1->isFileURL() && url2->isFileURL() && url1->path() == url2->path();
}

// The comparison works on sets of value sets, so neither the order of the addresses nor that of
// their fields matters. An address held twice on one side counts once.
bool MyUtilities::compareMultiDictValueAndMultiDict2(const ABMultiValueRef& multi1,
                                                     const ABMultiValueRef& multi2) {
    const long count1 = ABMultiValueGetCount(multi1);
    const long count2 = ABMultiValueGetCount(multi2);
    std::set<std::set<std::string>> a, b;
    // With equal counts both sides keep their empty value sets; otherwise only the second
    // side does (so an extra empty address on the first side is overlooked, but not on the
    // second).
    for (long i = 0; i < count1; ++i) {
        std::set<std::string> values = addressValueSet(ABMultiValueCopyValueAtIndex(multi1, i));
        // With two addresses against one, a first side of {X} and an empty set is reduced to {X}
        // and equals a second side of {X}. With the sides exchanged, the empty set stays in the
        // second and the result is false.
        if (count1 == count2 || !values.empty()) a.insert(std::move(values));
    }
    for (long i = 0; i < count2; ++i) b.insert(addressValueSet(ABMultiValueCopyValueAtIndex(multi2, i)));
    return a == b;
}

// The results are added to what the set already holds, so a caller can gather several dictionaries
// in one set. The exceptions must match the keys exactly, case included, and a null pointer leaves
// nothing out. Empty fields go in as "".
void MyUtilities::normalizeDictionaryWithReturnSetAndExceptions(const ABDictionary& dictionary,
                                                                std::set<std::string>& returnSet,
                                                                const std::set<std::string>* exceptions) {
    for (const auto& [key, value] : dictionary) {
        if (exceptions && exceptions->count(key)) continue;
        returnSet.insert(normalizedFieldValue(value));
    }
}

// All repeats of one contact, whatever their property, are gathered in a single wrapper. The array
// is only appended to, so one array can serve a run over many contacts.
void MyUtilities::getDuplicatePropertyForPersonInArray(const ABRecordRef& person,
                                                       std::vector<Ref<ExtensiveDupWrapper>>& array) {
    if (!person) return;
    auto wrapper = std::make_shared<ExtensiveDupWrapper>();
    const ABRecordID id = ABRecordGetRecordID(person);

    for (const auto& [label, property] : ContactPropertyTables::multiValueStringPropertyDictionary()) {
        if (property == kABPersonPhoneProperty)
            findRepeatedValues<std::string>(person, property, [this](const ABMultiValue::Entry& e) {
                // A number by its digits; a value without digits ("n/a", "reception") by its
                // text, so that two such values are not taken for one number.
                std::string digits = removeAllbutNumberFromString(entryText(e));
                // "555-0100" and "(555) 0100" both give "#5550100" and count as repeated, while
                // "Reception" and "reception " meet under "TRECEPTION".
                if (!digits.empty()) return "#" + digits;
                return "T" + normalizedFieldValue(entryText(e));
            }, *wrapper);
        else
            findRepeatedValues<std::string>(person, property, [](const ABMultiValue::Entry& e) {
                return normalizedFieldValue(entryText(e));
            }, *wrapper);
    }
    auto dictionaryKey = [](const ABMultiValue::Entry& e) { return repeatedDictionaryKey(e.value); };
    for (const auto& [label, property] : ContactPropertyTables::multiValueDictionaryPropertyDictionary())
        findRepeatedValues<std::set<std::string>>(person, property, dictionaryKey, *wrapper);
    // The label is part of the key here: the same day stored as a birthday and as an anniversary
    // is not a repeat. For the texts, addresses and profiles the label plays no part.
    findRepeatedValues<std::pair<std::optional<NSDate>, std::optional<std::string>>>(
        person, kABPersonDateProperty,
        [](const ABMultiValue::Entry& e) { return std::make_pair(e.value.dateValue(), e.label); },
        *wrapper);
    findRepeatedValues<std::string>(person, kABPersonRelatedNamesProperty,
        [](const ABMultiValue::Entry& e) { return normalizedFieldValue(entryText(e)); }, *wrapper);
    // A profile goes by its field values alone, as an address does, so two profiles are repeats
    // only if their sets of values agree in full.
    findRepeatedValues<std::set<std::string>>(person, kABPersonSocialProfileProperty, dictionaryKey,
                                              *wrapper);

    // A contact without repeats adds nothing, so each wrapper appended here has at least one entry
    // to show.
    if (wrapper->propertyAndIndexArray.empty()) return;
    wrapper->person = person;
    wrapper->personID = id;
    array.push_back(wrapper);
}

// While the delegate's deleteLinkedCard is set the answer is false without a look at the book, so
// linked cards are then handled like unrelated ones. The relation call below does not read that
// setting.
bool MyUtilities::areLinkedWithPerson2InAddressBook(ABRecordID person1, ABRecordID person2,
                                                    const ABAddressBookRef& addressBook) {
    QuillbookAppDelegate* delegate = QuillbookAppDelegate::shared();
    if (!delegate || delegate->deleteLinkedCard) return false;
    return getRelationOfAndPerson2InAddressBook(person1, person2, addressBook)
        .isPerson1andPerson2LinkedWithEachOther;
}

// Without a book the default relation comes back. A contact that is not in the book leaves its own
// list empty and its linked flag false, but the other contact is still looked up.
PersonRelation MyUtilities::getRelationOfAndPerson2InAddressBook(ABRecordID person1,
                                                                 ABRecordID person2,
                                                                 const ABAddressBookRef& addressBook) {
    PersonRelation relation;
    if (!addressBook) return relation;
    ABRecordRef p1 = ABAddressBookGetPersonWithRecordID(addressBook, person1);
    ABRecordRef p2 = ABAddressBookGetPersonWithRecordID(addressBook, person2);
    // A person the book does not hold has no linked cards.
    if (p1) relation.linkedArrayForPerson1 = ABPersonCopyArrayOfAllLinkedPeople(p1);
    if (p2) relation.linkedArrayForPerson2 = ABPersonCopyArrayOfAllLinkedPeople(p2);
    // The platform's list of linked people includes the person itself, so a list of exactly one
    // means a card without links.
    relation.person1Linked = p1 && relation.linkedArrayForPerson1.size() != 1;
    relation.person2Linked = p2 && relation.linkedArrayForPerson2.size() != 1;
    // Each contact has to appear in the other's list, so a link seen from one side only does not
    // count.
    relation.isPerson1andPerson2LinkedWithEachOther =
        p1 && p2 && containsRecordWithId(relation.linkedArrayForPerson1, person2) &&
        containsRecordWithId(relation.linkedArrayForPerson2, person1);
    return relation;
}

// Each value adds a line end first, whatever the property, so two postal addresses give just
// "\n\n". A social profile then adds its URL and its user name, each on a line of its own: one
// with only the user name "anna" gives "\nanna\n". Any type but the dictionary type gives "".
std::string MyUtilities::addMultiValueToStringMultiValueTypePropertyID(const ABMultiValueRef& multiValue,
                                                                       ABPropertyType type,
                                                                       ABPropertyID propertyID) {
    std::string out;
    if (type != kABMultiDictionaryPropertyType) return out;
    const long count = ABMultiValueGetCount(multiValue);
    for (long i = 0; i < count; ++i) {
        out += "\n";
        if (propertyID != kABPersonSocialProfileProperty) continue;
        const ABValue value = ABMultiValueCopyValueAtIndex(multiValue, i);
        const ABDictionary* profile = value.dictionaryValue();
        if (!profile) continue;
        if (auto it = profile->find(kABPersonSocialProfileURLKey); it != profile->end())
            out += it->second + "\n";
        if (auto it = profile->find(kABPersonSocialProfileUsernameKey); it != profile->end())
            out += it->second + "\n";
    }
    return out;
}
