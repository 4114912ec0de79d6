/*
 * Edits and reads the ordered entry list of a multi-value. The member functions do the checked
 * edits: each tests value kind and index before touching anything, so a refused call leaves the
 * list and its identifier counter as they were. The free functions wrap them for callers holding a
 * reference, turning a null reference into a refusal for edits and into an empty result for reads.
 * Reads by index share one bounds check and hand out copies, so a result stays valid after the
 * list changes.
 */
#include "addressbook/ABMultiValue.h"

// Compares the value's kind with the list's type less its multi bit. A list of a type not named
// here refuses every value, so it stays empty.
bool ABMultiValue::acceptsValue(const ABValue& value) const {
    switch (valueType()) {
    case kABStringPropertyType: return value.kind() == ABValue::Kind::String;
    case kABIntegerPropertyType: return value.kind() == ABValue::Kind::Integer;
    case kABRealPropertyType:
        // An integer is let into a list of reals but stored unconverted, so a reader of such a
        // list can meet both kinds.
        return value.kind() == ABValue::Kind::Real || value.kind() == ABValue::Kind::Integer;
    case kABDateTimePropertyType: return value.kind() == ABValue::Kind::Date;
    case kABDictionaryPropertyType: return value.kind() == ABValue::Kind::Dictionary;
    default: return false;
    }
}

bool ABMultiValue::add(const ABValue& value, const std::optional<std::string>& label,
                       ABMultiValueIdentifier* outIdentifier) {
    return insert(value, label, (long)entries_.size(), outIdentifier);
}

bool ABMultiValue::insert(const ABValue& value, const std::optional<std::string>& label,
                          long index, ABMultiValueIdentifier* outIdentifier) {
    // An index equal to the size is allowed and appends, which is how add() works. The test comes
    // before the counter moves, so a refused insert uses up no identifier.
    if (!acceptsValue(value) || index < 0 || index > (long)entries_.size()) return false;
    ABMultiValueIdentifier id = nextIdentifier_++;
    // The entry is built as a copy before the vector shifts or reallocates, so `value` and `label`
    // may refer to an entry of this same list.
    entries_.insert(entries_.begin() + index, Entry{id, label, value});
    if (outIdentifier) *outIdentifier = id;
    return true;
}

bool ABMultiValue::replaceValue(const ABValue& value, long index) {
    if (!acceptsValue(value) || index < 0 || index >= (long)entries_.size()) return false;
    // Only the value changes; the entry keeps its identifier, label and place.
    entries_[index].value = value;
    return true;
}

bool ABMultiValue::replaceLabel(const std::optional<std::string>& label, long index) {
    if (index < 0 || index >= (long)entries_.size()) return false;
    entries_[index].label = label;
    return true;
}

bool ABMultiValue::remove(long index) {
    if (index < 0 || index >= (long)entries_.size()) return false;
    // The counter is not lowered: with identifiers 0 and 1 held, removing 1 and then adding gives
    // 2.
    entries_.erase(entries_.begin() + index);
    return true;
}

bool ABMultiValue::appendWithIdentifier(ABValue value, std::optional<std::string> label,
                                        ABMultiValueIdentifier identifier) {
    if (!acceptsValue(value) || identifier < 0) return false;
    // Every identifier in use is below nextIdentifier_, so only a lower one can be taken
    // (copies append in order, and stay linear).
    if (identifier < nextIdentifier_)
        for (const auto& e : entries_)
            if (e.identifier == identifier) return false;
    entries_.push_back(Entry{identifier, std::move(label), std::move(value)});
    // Keeps the counter above every identifier held, which the shortcut above relies on. On an
    // empty list, appending 5 moves it to 6; appending 3 then scans, finds no match and leaves it
    // at 6; a second 5 is refused.
    if (identifier >= nextIdentifier_) nextIdentifier_ = identifier + 1;
    return true;
}

namespace {
// The pointer leads into the list's own storage and holds only until the list is next edited, so
// callers copy from it at once.
const ABMultiValue::Entry* entryAt(const ABMultiValueRef& mv, long index) {
    if (!mv || index < 0 || index >= (long)mv->entries().size()) return nullptr;
    return &mv->entries()[index];
}
} // namespace

long ABMultiValueGetCount(const ABMultiValueRef& multiValue) {
    return multiValue ? (long)multiValue->entries().size() : 0;
}

ABValue ABMultiValueCopyValueAtIndex(const ABMultiValueRef& multiValue, long index) {
    auto e = entryAt(multiValue, index);
    return e ? e->value : ABValue();
}

std::optional<std::string> ABMultiValueCopyLabelAtIndex(const ABMultiValueRef& multiValue,
                                                        long index) {
    auto e = entryAt(multiValue, index);
    // An entry without a label and an index out of range both give none; the count tells them
    // apart.
    return e ? e->label : std::nullopt;
}

std::optional<std::string> ABMultiValueCopyStringValueAtIndex(const ABMultiValueRef& mv,
                                                              long index) {
    auto e = entryAt(mv, index);
    return e ? e->value.stringValue() : std::nullopt;
}

ABMultiValueIdentifier ABMultiValueGetIdentifierAtIndex(const ABMultiValueRef& multiValue,
                                                        long index) {
    auto e = entryAt(multiValue, index);
    return e ? e->identifier : kABMultiValueInvalidIdentifier;
}

long ABMultiValueGetIndexForIdentifier(const ABMultiValueRef& multiValue,
                                       ABMultiValueIdentifier identifier) {
    if (!multiValue) return -1;
    const auto& entries = multiValue->entries();
    // A linear search, since inserts and appended identifiers can leave the entries out of
    // identifier order.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].identifier == identifier) return (long)i;
    return -1;
}

ABPropertyType ABMultiValueGetPropertyType(const ABMultiValueRef& multiValue) {
    return multiValue ? multiValue->propertyType() : kABInvalidPropertyType;
}

std::vector<ABValue> ABMultiValueCopyArrayOfAllValues(const ABMultiValueRef& multiValue) {
    std::vector<ABValue> out;
    if (!multiValue) return out;
    out.reserve(multiValue->entries().size());
    for (const auto& e : multiValue->entries()) out.push_back(e.value);
    return out;
}

ABMutableMultiValueRef ABMultiValueCreateMutable(ABPropertyType type) {
    // The type is not checked here; an unsuitable one shows only when adds are refused.
    return std::make_shared<ABMultiValue>(type);
}

ABMutableMultiValueRef ABMultiValueCreateMutableCopy(const ABMultiValueRef& multiValue) {
    if (!multiValue) return std::make_shared<ABMultiValue>(kABMultiStringPropertyType);
    // The identifier counter is copied with the entries, so an identifier removed before the copy
    // is not handed out again by the copy.
    return std::make_shared<ABMultiValue>(*multiValue);
}

bool ABMultiValueAddValueAndLabel(const ABMutableMultiValueRef& multiValue, const ABValue& value,
                                  const std::optional<std::string>& label,
                                  ABMultiValueIdentifier* outIdentifier) {
    // On a refusal `outIdentifier` is left unwritten, so read it only after true.
    return multiValue && multiValue->add(value, label, outIdentifier);
}

bool ABMultiValueInsertValueAndLabelAtIndex(const ABMutableMultiValueRef& multiValue,
                                            const ABValue& value,
                                            const std::optional<std::string>& label, long index,
                                            ABMultiValueIdentifier* outIdentifier) {
    return multiValue && multiValue->insert(value, label, index, outIdentifier);
}

bool ABMultiValueReplaceValueAtIndex(const ABMutableMultiValueRef& multiValue,
                                     const ABValue& value, long index) {
    return multiValue && multiValue->replaceValue(value, index);
}

bool ABMultiValueReplaceLabelAtIndex(const ABMutableMultiValueRef& multiValue,
                                     const std::optional<std::string>& label, long index) {
    return multiValue && multiValue->replaceLabel(label, index);
}

bool ABMultiValueRemoveValueAndLabelAtIndex(const ABMutableMultiValueRef& multiValue,
                                            long index) {
    return multiValue && multiValue->remove(index);
}
