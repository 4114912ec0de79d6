/*
 * Reads and changes single values of a record and composes the name to show for it. Values sit in
 * one list sorted by property id, which the lookup searches by halves and the writer keeps in
 * order. Public setters and removers meet in one path that checks the type, lets the record's book
 * load, writes the value and then tells the book what to save. The public calls that read a
 * record's values hold its lock until their result is copied out, because the inner lookups return
 * pointers into the record itself.
 */
#include "addressbook/ABRecord.h"

#include <algorithm>
#include "addressbook/ABInternal.h"

void ABSetError(NSError* error, long code, const std::string& description) {
    NSErrorSet(error, kABAddressBookErrorDomain, code, description);
}

// Binary search, so the list must be sorted by id with one entry per id. With ids 0, 3 and 17,
// asking for 5 stops at 17, whose id differs, and gives null. The pointer is good only under the
// record's lock and until the next change of the list.
const ABValue* ABRecord::find(ABPropertyID p) const {
    const std::span<const std::pair<ABPropertyID, ABValue>> list = values.items();
    auto it = std::lower_bound(list.begin(), list.end(), p,
                               [](const auto& e, ABPropertyID k) { return e.first < k; });
    return it != list.end() && it->first == p ? &it->second : nullptr;
}

// Checks no type and marks nothing as unsaved: loading and saving use it to set values that the
// store already holds. A user's change has to come through changeValue instead.
void ABRecord::put(ABPropertyID p, ABValue v) {
    // Removing what is not there changes nothing, and copies nothing shared.
    if (v.isNone() && !find(p)) return;
    values.edit([&](ABValueList& list) {
        // Searched again in the list that the edit hands over; a position found through find need
        // not belong to it.
        auto it = std::lower_bound(list.begin(), list.end(), p,
                                   [](const auto& e, ABPropertyID k) { return e.first < k; });
        bool present = it != list.end() && it->first == p;
        if (v.isNone()) {
            if (present) list.erase(it);
        } else if (present) {
            it->second = std::move(v);
        } else {
            // The iterator stands at the first larger id, so inserting there keeps the order: 3
            // put into 0, 17 gives 0, 3, 17.
            list.insert(it, {p, std::move(v)});
        }
    });
}

const std::string* ABRecord::text(ABPropertyID p) const {
    const ABValue* v = find(p);
    return v ? v->stringPointer() : nullptr;
}

// Read under the lock because a save replaces the invalid id of a new record with the one the
// store gave it.
ABRecordID ABRecordGetRecordID(const ABRecordRef& record) {
    if (!record) return kABRecordInvalidID;
    ABRecordLock g(*record);
    return record->id;
}

// A null record answers as a person, so the result alone does not tell whether there is a record.
ABRecordType ABRecordGetRecordType(const ABRecordRef& record) {
    return record ? record->type : kABPersonType;
}

ABValue ABRecordCopyValue(const ABRecordRef& record, ABPropertyID property) {
    if (!record) return {};
    ABRecordLock g(*record);
    const ABValue* v = record->find(property);
    return v ? *v : ABValue();
}

namespace {

// The type a record of this kind keeps under `property`; invalid when it has no such property.
ABPropertyType propertyTypeFor(ABRecordType type, ABPropertyID property) {
    // Sources get their name and type from the store through put, which does not ask here; a
    // change through the setters ends as an error.
    switch (type) {
    case kABPersonType: return ABPersonGetTypeOfProperty(property);
    case kABGroupType:
        return property == kABGroupNameProperty ? kABStringPropertyType : kABInvalidPropertyType;
    default: return kABInvalidPropertyType; // sources are read-only
    }
}

// Puts into `out` the value as the record keeps it; false (with `why`) when it does not fit
// the type. An out-parameter rather than an optional result: GCC's flow analysis under the
// sanitizers mistakes a moved-out empty ABValue for an uninitialized one.
bool conformingValue(ABPropertyType type, const ABValue& value, ABValue& out, std::string* why) {
    if (type & kABMultiValueMask) {
        ABMultiValueRef mv = value.multiValue();
        if (!mv) {
            *why = "a multi-value is required";
            return false;
        }
        // The property's type is the value type with the multi-value bit added; without that bit
        // it must equal the type of the entries.
        if (mv->valueType() != (type & ~kABMultiValueMask)) {
            *why = "the multi-value holds values of another type";
            return false;
        }
        // An empty multi-value becomes no value at all, which changeValue then carries out as a
        // removal.
        if (mv->entries().empty()) {
            out = ABValue();
            return true;
        }
        // Keep a private copy under the property's own multi type, so that later changes to
        // the caller's mutable multi-value do not reach the record behind the handle's back.
        auto copy = std::make_shared<ABMultiValue>(type);
        // Identifiers are carried over, so one that a caller remembers still names the same entry
        // after the set.
        for (const auto& e : mv->entries()) copy->appendWithIdentifier(e.value, e.label, e.identifier);
        out = ABValue(ABMultiValueRef(std::move(copy)));
        return true;
    }
    switch (type) {
    case kABStringPropertyType:
        if (value.kind() == ABValue::Kind::String) {
            out = value;
            return true;
        }
        *why = "a text is required";
        return false;
    case kABDateTimePropertyType:
        if (value.kind() == ABValue::Kind::Date) {
            out = value;
            return true;
        }
        *why = "a date is required";
        return false;
    case kABIntegerPropertyType:
        if (auto i = value.integerValue()) {
            out = ABValue((long long)*i);
            return true;
        }
        *why = "an integer is required";
        return false;
    case kABRealPropertyType:
        if (auto d = value.realValue()) {
            out = ABValue(*d);
            return true;
        }
        *why = "a number is required";
        return false;
    default:
        *why = "the property cannot hold this value";
        return false;
    }
}

// Nothing in the record changes until the value has passed every check, so a refusal leaves the
// old value in place.
bool changeValue(const ABRecordRef& record, ABPropertyID property, const ABValue& value,
                 NSError* error) {
    ABRecordLock g(*record);
    ABPropertyType type = propertyTypeFor(record->type, property);
    if (type == kABInvalidPropertyType) {
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "The record has no property " + std::to_string(property) + ".");
        return false;
    }
    // Stays none for a removal, so removing and setting share the steps below.
    ABValue stored;
    if (!value.isNone()) {
        std::string why;
        if (!conformingValue(type, value, stored, &why)) {
            ABSetError(error, kABOperationNotPermittedByStoreError,
                       "Value refused for property " + std::to_string(property) + ": " + why + ".");
            return false;
        }
    }
    // Must come before the lookup below: loading a book resets the records it keeps and gives them
    // the stored values, which would leave an earlier pointer dangling.
    if (auto book = record->book.lock()) book->loadBeforeChange();
    const ABValue* current = record->find(property);
    // Setting an equal value, or removing one that is not there, succeeds without marking the
    // record, so a save has nothing to write for it.
    if (current ? (*current == stored) : stored.isNone()) return true;
    // Put first, then mark: for a name property markDirty rebuilds the record's name words from
    // the values it finds, and would index the old name otherwise.
    record->put(property, std::move(stored));
    // The mark tells the save which property to write. A record whose book is gone just keeps the
    // change in memory.
    if (auto book = record->book.lock()) book->markDirty(*record, property);
    return true;
}

} // namespace

bool ABRecordSetValue(const ABRecordRef& record, ABPropertyID property, const ABValue& value,
                      NSError* error) {
    if (!record) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "No record.");
        return false;
    }
    // A none value is an error here rather than a silent removal; only an empty multi-value
    // removes through this call.
    if (value.isNone()) {
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "No value given; remove the value instead.");
        return false;
    }
    return changeValue(record, property, value, error);
}

bool ABRecordRemoveValue(const ABRecordRef& record, ABPropertyID property, NSError* error) {
    if (!record) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "No record.");
        return false;
    }
    return changeValue(record, property, ABValue(), error);
}

std::optional<std::string> ABRecordCopyStringValue(const ABRecordRef& record,
                                                   ABPropertyID property) {
    if (!record) return std::nullopt;
    ABRecordLock g(*record);
    const std::string* s = record->text(property);
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

std::optional<NSDate> ABRecordCopyDateValue(const ABRecordRef& record, ABPropertyID property) {
    if (!record) return std::nullopt;
    ABRecordLock g(*record);
    const ABValue* v = record->find(property);
    return v ? v->dateValue() : std::nullopt;
}

std::optional<int64_t> ABRecordCopyIntegerValue(const ABRecordRef& record,
                                                ABPropertyID property) {
    if (!record) return std::nullopt;
    ABRecordLock g(*record);
    const ABValue* v = record->find(property);
    return v ? v->integerValue() : std::nullopt;
}

ABMultiValueRef ABRecordCopyMultiValue(const ABRecordRef& record, ABPropertyID property) {
    if (!record) return nullptr;
    ABRecordLock g(*record);
    const ABValue* v = record->find(property);
    return v ? v->multiValue() : nullptr;
}

namespace {
// Missing and empty parts add no space: "Dr.", no first name and "Lee" give "Dr. Lee".
void appendPart(std::string& out, const std::string* part) {
    if (!part || part->empty()) return;
    if (!out.empty()) out += ' ';
    out += *part;
}
} // namespace

// Groups and sources have just their name. A person goes through organization (if a company), name
// parts, then organization again as the last resort.
std::optional<std::string> ABRecordCopyCompositeName(const ABRecordRef& record) {
    if (!record) return std::nullopt;
    ABRecordLock g(*record);
    const ABRecord& r = *record;
    if (r.type == kABGroupType) {
        const std::string* n = r.text(kABGroupNameProperty);
        return n && !n->empty() ? std::optional<std::string>(*n) : std::nullopt;
    }
    if (r.type == kABSourceType) {
        const std::string* n = r.text(kABSourceNameProperty);
        return n && !n->empty() ? std::optional<std::string>(*n) : std::nullopt;
    }
    const std::string* org = r.text(kABPersonOrganizationProperty);
    const ABValue* kind = r.find(kABPersonKindProperty);
    // An unset kind counts as a person, not a company.
    bool company = kind && kind->integerValue() == kABPersonKindOrganization;
    // A company without an organization text falls through to the name parts.
    if (company && org && !org->empty()) return *org;

    std::string name;
    appendPart(name, r.text(kABPersonPrefixProperty));
    // Only the middle of the name changes order: prefix "Dr.", first "Ann", last "Lee" and suffix
    // "Jr." give "Dr. Lee Ann Jr." here and "Dr. Ann Lee Jr." otherwise.
    if (ABPersonGetCompositeNameFormat() == kABPersonCompositeNameFormatLastNameFirst) {
        appendPart(name, r.text(kABPersonLastNameProperty));
        appendPart(name, r.text(kABPersonFirstNameProperty));
        appendPart(name, r.text(kABPersonMiddleNameProperty));
    } else {
        appendPart(name, r.text(kABPersonFirstNameProperty));
        appendPart(name, r.text(kABPersonMiddleNameProperty));
        appendPart(name, r.text(kABPersonLastNameProperty));
    }
    appendPart(name, r.text(kABPersonSuffixProperty));
    if (!name.empty()) return name;
    if (org && !org->empty()) return *org;
    return std::nullopt;
}
