#pragma once
// Multi-values: an ordered list of (identifier, label, value) entries, the form of phones,
// e-mail addresses, URLs, related names, addresses, instant messages, social profiles and dates.
// Identifiers are handed out per multi-value and stay with their value through inserts,
// removals, mutable copies, saves and reloads; they are not reused within one multi-value.
//
// Every function takes a null multi-value as an empty one (count 0, nothing at any index).
#include <optional>
#include <string>
#include <vector>
#include "addressbook/ABValue.h"

using ABMultiValueIdentifier = int32_t;
constexpr ABMultiValueIdentifier kABMultiValueInvalidIdentifier = -1;

class ABMultiValue {
public:
    struct Entry {
        ABMultiValueIdentifier identifier = kABMultiValueInvalidIdentifier;
        std::optional<std::string> label; // absent: no label (differs from "")
        ABValue value;
        bool operator==(const Entry&) const = default;
    };

    explicit ABMultiValue(ABPropertyType type) : type_(type) {}

    ABPropertyType propertyType() const { return type_; }
    // The type every value must have: the type without the multi bit.
    ABPropertyType valueType() const { return type_ & ~kABMultiValueMask; }
    const std::vector<Entry>& entries() const { return entries_; }
    ABMultiValueIdentifier nextIdentifier() const { return nextIdentifier_; }

    // Checked edits (false: wrong value type or index out of range). For the C-style API
    // below and for the store, which rebuilds stored multi-values with their identifiers.
    bool add(const ABValue& value, const std::optional<std::string>& label,
             ABMultiValueIdentifier* outIdentifier);
    bool insert(const ABValue& value, const std::optional<std::string>& label, long index,
                ABMultiValueIdentifier* outIdentifier);
    bool replaceValue(const ABValue& value, long index);
    bool replaceLabel(const std::optional<std::string>& label, long index);
    bool remove(long index);
    // Room for n entries in all (the store, which knows how many it reads).
    void reserve(size_t n) { entries_.reserve(n); }
    // Appends an entry with a known identifier (reading from the store, vCard import).
    bool appendWithIdentifier(ABValue value, std::optional<std::string> label,
                              ABMultiValueIdentifier identifier);
    bool acceptsValue(const ABValue& value) const;

    bool operator==(const ABMultiValue& o) const {
        return type_ == o.type_ && entries_ == o.entries_;
    }

private:
    ABPropertyType type_;
    std::vector<Entry> entries_;
    ABMultiValueIdentifier nextIdentifier_ = 0;
};

long ABMultiValueGetCount(const ABMultiValueRef& multiValue);
// Value or label at `index`; none when the index is out of range.
ABValue ABMultiValueCopyValueAtIndex(const ABMultiValueRef& multiValue, long index);
std::optional<std::string> ABMultiValueCopyLabelAtIndex(const ABMultiValueRef& multiValue,
                                                        long index);
// Texts of a multi-string at `index` without wrapping (empty optional when not a text).
std::optional<std::string> ABMultiValueCopyStringValueAtIndex(const ABMultiValueRef& mv,
                                                              long index);
ABMultiValueIdentifier ABMultiValueGetIdentifierAtIndex(const ABMultiValueRef& multiValue,
                                                        long index);
// -1 when no entry has the identifier.
long ABMultiValueGetIndexForIdentifier(const ABMultiValueRef& multiValue,
                                       ABMultiValueIdentifier identifier);
ABPropertyType ABMultiValueGetPropertyType(const ABMultiValueRef& multiValue);
std::vector<ABValue> ABMultiValueCopyArrayOfAllValues(const ABMultiValueRef& multiValue);

ABMutableMultiValueRef ABMultiValueCreateMutable(ABPropertyType type);
// A mutable copy with the same entries and identifiers; an empty multi-string for null.
ABMutableMultiValueRef ABMultiValueCreateMutableCopy(const ABMultiValueRef& multiValue);
bool ABMultiValueAddValueAndLabel(const ABMutableMultiValueRef& multiValue, const ABValue& value,
                                  const std::optional<std::string>& label,
                                  ABMultiValueIdentifier* outIdentifier = nullptr);
bool ABMultiValueInsertValueAndLabelAtIndex(const ABMutableMultiValueRef& multiValue,
                                            const ABValue& value,
                                            const std::optional<std::string>& label, long index,
                                            ABMultiValueIdentifier* outIdentifier = nullptr);
bool ABMultiValueReplaceValueAtIndex(const ABMutableMultiValueRef& multiValue,
                                     const ABValue& value, long index);
bool ABMultiValueReplaceLabelAtIndex(const ABMutableMultiValueRef& multiValue,
                                     const std::optional<std::string>& label, long index);
bool ABMultiValueRemoveValueAndLabelAtIndex(const ABMutableMultiValueRef& multiValue,
                                            long index);
