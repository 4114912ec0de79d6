#pragma once
// Records of the address book: people, groups and sources are all ABRecord, told apart by
// their record type. A record is shared (ABRecordRef); it stays readable after the handle it
// came from is reverted or released.
//
// Failure comes back the platform's way: a false result and, where an NSError* is given, the
// error filled in (domain kABAddressBookErrorDomain).
#include <cstdint>
#include <optional>
#include <string>
#include "addressbook/ABMultiValue.h"
#include "addressbook/ABValue.h"
#include "foundation/NSError.h"
#include "foundation/Ref.h"

class ABRecord;
using ABRecordRef = Ref<ABRecord>;

// Record ids are handed out by the store when a new record is first saved, and never reused;
// people and groups count apart. A record not yet saved has kABRecordInvalidID.
using ABRecordID = int32_t;
constexpr ABRecordID kABRecordInvalidID = -1;

using ABRecordType = uint32_t;
constexpr ABRecordType kABPersonType = 0;
constexpr ABRecordType kABGroupType = 1;
constexpr ABRecordType kABSourceType = 2;

constexpr const char* kABAddressBookErrorDomain = "ABAddressBookErrorDomain";
enum : long {
    kABOperationNotPermittedByStoreError = 0, // the store refused (wrong type, bad record, ...)
    kABOperationNotPermittedByUserError = 1,  // no access to contacts
};

ABRecordID ABRecordGetRecordID(const ABRecordRef& record);
ABRecordType ABRecordGetRecordType(const ABRecordRef& record);

// The value of `property` (none when unset). Multi-valued properties give a multi-value that
// is a snapshot: changing a mutable copy of it changes the record only through ABRecordSetValue.
ABValue ABRecordCopyValue(const ABRecordRef& record, ABPropertyID property);
// The value must have the property's type (ABPersonGetTypeOfProperty): a text for texts, a
// date for dates, an integer for the kind, a multi-value of the matching value type for multi
// properties. Anything else is refused with an error. Setting an empty multi-value removes
// the property.
bool ABRecordSetValue(const ABRecordRef& record, ABPropertyID property, const ABValue& value,
                      NSError* error = nullptr);
bool ABRecordRemoveValue(const ABRecordRef& record, ABPropertyID property,
                         NSError* error = nullptr);

// Typed shortcuts over ABRecordCopyValue: absent (null) when unset or of another type.
std::optional<std::string> ABRecordCopyStringValue(const ABRecordRef& record,
                                                   ABPropertyID property);
std::optional<NSDate> ABRecordCopyDateValue(const ABRecordRef& record, ABPropertyID property);
std::optional<int64_t> ABRecordCopyIntegerValue(const ABRecordRef& record,
                                                ABPropertyID property);
ABMultiValueRef ABRecordCopyMultiValue(const ABRecordRef& record, ABPropertyID property);

// The name shown for a record: for a person the parts of the name in the composite name
// format (ABPerson.h), or the organization for a company or when there is no name; for a
// group its name; for a source its name. Absent when there is nothing to show.
std::optional<std::string> ABRecordCopyCompositeName(const ABRecordRef& record);
