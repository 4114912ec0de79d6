// How several alike contacts become one: the single values with their conflicts, the
// multi-valued fields within the limits of the target's source, the note text of what did not
// fit, the image and the groups.
//
// A bucket merge reads each field of each member once and keeps, for every field of the
// target, the comparison keys of the values it already holds, so that the already-present
// test is one look-up and a large bucket merges in time linear in its values.
#include "Classes/duplicates/MergeContactTableViewController.h"

#include <array>
#include <unordered_map>
#include "Classes/TextCompare.h"
#include "addressbook/ABVCard.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSString.h"

namespace {

// The multi-valued fields in the order a member's values merge, with their kind codes and the
// limits of a limited target.
struct MultiField {
    // Selects the comparison key and, for a value that does not fit, the layout of its note text.
    ABPropertyID property;
    ABPropertyType kind; // 257 texts, 261 dictionaries, 4 dates
    // The most values a limited target may hold. For social profiles it only stops additions,
    // because that field is never cut beforehand.
    long limit;
};
// mergeBucketIntoTarget builds its accumulated fields in this order and pairs them with these rows
// by index, also when writing back, so a row moved here moves in every step there.
constexpr std::array<MultiField, 8> kMultiFields{{
    {kABPersonPhoneProperty, kABMultiStringPropertyType, 12},
    {kABPersonEmailProperty, kABMultiStringPropertyType, 3},
    {kABPersonURLProperty, kABMultiStringPropertyType, 1},
    {kABPersonAddressProperty, kABMultiDictionaryPropertyType, 3},
    {kABPersonInstantMessageProperty, kABMultiDictionaryPropertyType, 3},
    {kABPersonDateProperty, kABDateTimePropertyType, 1},
    {kABPersonRelatedNamesProperty, kABMultiStringPropertyType, 3},
    {kABPersonSocialProfileProperty, kABMultiDictionaryPropertyType, 20},
}};
// Social profiles must stay the last row: an Exchange target's list of fields simply ends before
// this index.
constexpr size_t kSocialField = 7; // fields 0..6 merge for every target

// The multi type a field's values are stored as.
ABPropertyType storedType(ABPropertyType kind) {
    // The table names dates by their single type, which selects the date comparison; a list
    // created from it needs the multi type instead.
    return kind == kABDateTimePropertyType ? kABMultiDateTimePropertyType : kind;
}

// Gives nothing both for a missing source and for a source without a type, so a comparison with a
// particular type is then false.
std::optional<ABSourceType> typeOfSource(const ABRecordRef& source) {
    if (!source) return std::nullopt;
    std::optional<int64_t> type = ABRecordCopyIntegerValue(source, kABSourceTypeProperty);
    if (!type) return std::nullopt;
    return (ABSourceType)*type;
}

// False for a missing source. Callers that treat "no source" as limited have to test for that
// themselves.
bool isExchangeSource(const ABRecordRef& source) { return typeOfSource(source) == kABSourceTypeExchange; }

// A member counts as coming from an Exchange-like source unless its source is local,
// MobileMe or CardDAV.
bool isFromExchangeLikeSource(const ABRecordRef& person) {
    std::optional<ABSourceType> type = typeOfSource(ABPersonCopySource(person));
    // An empty optional equals none of the three types, so a person whose source or type cannot be
    // read counts as Exchange-like.
    return !(type == kABSourceTypeLocal || type == kABSourceTypeMobileMe || type == kABSourceTypeCardDAV);
}

// A missing text and one of blanks only give the same key, that of the empty text.
std::string trimmedKey(const std::optional<std::string>& text) {
    return TextCompare::sortKey(TextCompare::trimWhitespaceAndNewlines(text.value_or("")));
}

// Blank text counts as no value, so it neither fills a field nor causes a conflict.
bool hasText(const std::optional<std::string>& text) {
    return text && !TextCompare::trimWhitespaceAndNewlines(*text).empty();
}

std::string formatDate(NSDate date, const char* pattern) {
    NSDateFormatter formatter;
    formatter.setDateFormat(pattern);
    return formatter.stringFromDate(date);
}

// The two separators keep key and value apart: without them {a: bc} and {ab: c} would both read
// "abc". Values go in unchanged, so a difference in case or blanks makes two dictionaries
// different, and equal ones must iterate in the same order to match.
std::string dictionaryKey(const ABDictionary& d) {
    std::string key;
    for (const auto& [k, v] : d) {
        key += k;
        key += '\x1f';
        key += v;
        key += '\x1e';
    }
    return key;
}

// The label a date without one is stored with.
const std::string& defaultDateLabel() {
    // Looked up on the first call and kept for the life of the process, so stored labels and
    // comparison keys use the same text.
    static const std::string label = ABPersonCopyLocalizedPropertyName(kABPersonDateProperty).value_or("Date");
    return label;
}

// The note text of a value that did not fit.
std::string notePiece(ABPropertyID property, const ABValue& value) {
    std::string out;
    // A date ends with a line break, while the other kinds begin with one. A value that holds no
    // date adds nothing, and a date without a year is written without it.
    if (property == kABPersonDateProperty) {
        if (std::optional<NSDate> d = value.dateValue())
            out = formatDate(*d, ABPersonDateHasNoYear(*d) ? "MMM dd" : "MMM dd, yyyy") + "\n";
        return out;
    }
    const ABDictionary* d = value.dictionaryValue();
    // Plain text: one leading line break and none at the end. A value without text leaves just the
    // line break.
    if (!d) return "\n" + value.stringValue().value_or("");
    std::vector<const char*> keys;
    if (property == kABPersonAddressProperty)
        keys = {kABPersonAddressStreetKey, kABPersonAddressCityKey, kABPersonAddressStateKey,
                kABPersonAddressZIPKey, kABPersonAddressCountryKey, kABPersonAddressCountryCodeKey};
    else if (property == kABPersonInstantMessageProperty)
        keys = {kABPersonInstantMessageServiceKey, kABPersonInstantMessageUsernameKey};
    else if (property == kABPersonSocialProfileProperty)
        keys = {kABPersonSocialProfileURLKey, kABPersonSocialProfileServiceKey, kABPersonSocialProfileUsernameKey,
                kABPersonSocialProfileUserIdentifierKey};
    out = "\n";
    // A dictionary of a property not listed above has no fixed order of parts, so all its values
    // are written as they iterate.
    if (keys.empty()) {
        for (const auto& [k, v] : *d) out += v + "\n";
        return out;
    }
    // Parts the dictionary lacks are skipped without an empty line: an address with only a city
    // and a country gives "\nParis\nFrance\n".
    for (const char* key : keys)
        if (auto it = d->find(key); it != d->end()) out += it->second + "\n";
    return out;
}

// The target's values of one multi-valued field while a bucket merges, with the comparison
// key of each value it holds.
class AccumulatedField {
public:
    // Takes a handle to the list, not a copy of its contents: merging and cutting change the list
    // the caller passed in. The keys are built at once, so values already there count as held from
    // the first merge.
    AccumulatedField(ABPropertyID property, ABPropertyType kind, ABMutableMultiValueRef values)
        : property_(property), kind_(kind), values_(std::move(values)) {
        rebuildKeys();
    }

    const ABMutableMultiValueRef& values() const { return values_; }

    // Decides what counts as the same value. Both the values already held and the incoming ones go
    // through here, so a change to the rule applies to both sides.
    static std::string keyOf(ABPropertyID property, ABPropertyType kind, const ABMultiValue::Entry& entry) {
        if (kind == kABDateTimePropertyType) {
            std::optional<NSDate> d = entry.value.dateValue();
            // An unlabelled date compares as if it had the default label, which is also the label
            // merge() stores it with. The same day under two different labels remains two values.
            const std::string label = entry.label ? *entry.label : defaultDateLabel();
            return (d ? std::to_string(MergeContactTableViewController::dayNumberOfDate(*d)) : std::string("-")) +
                   '\x1f' + trimmedKey(label);
        }
        if (kind == kABMultiDictionaryPropertyType) {
            const ABDictionary* d = entry.value.dictionaryValue();
            // Entries without a dictionary share the empty key, so at most one of them is added.
            return d ? dictionaryKey(*d) : std::string();
        }
        (void)property;
        // The label is left out: one phone number listed as home and as work is a single value,
        // and the label of the one already held stays.
        return trimmedKey(entry.value.stringValue());
    }

    // Cuts the values to `limit` from the front; gives the note text of the cut.
    std::string cutTo(long limit) {
        // Makes the call cheap for each further member: once cut, a limited field does not grow
        // past the limit again, so the keys are not rebuilt.
        if (ABMultiValueGetCount(values_) <= limit) return {};
        std::string text = MergeContactTableViewController::truncateMultiValueForLimit(values_, limit, property_);
        // The keys must match the shortened list; otherwise holds() would still report the values
        // that were cut as present.
        rebuildKeys();
        return text;
    }

    // Merges the member's values; `limited` keeps the field within `limit`.
    std::string merge(const ABMultiValueRef& member, bool limited, long limit, const StopToken& stop) {
        // Gathers the text of the values that found no room; the caller puts it into the target's
        // note.
        std::string note;
        if (!member) return note;
        for (const ABMultiValue::Entry& entry : member->entries()) {
            // A stop leaves the field partly merged and is not reported in the result, so a caller
            // that cares must ask the token afterwards.
            if (stop.stopRequested()) break;
            std::string key = keyOf(property_, kind_, entry);
            const size_t hash = std::hash<std::string>{}(key);
            // Tested before the limit, so a value the field already holds is not written to the
            // note when the field is full. With 11 of 12 phone numbers held, a new number is
            // added, a repeat of it is skipped, and the next new one goes to the note.
            if (holds(key, hash)) continue;
            if (limited && ABMultiValueGetCount(values_) >= limit) {
                note += notePiece(property_, entry.value);
                continue;
            }
            std::optional<std::string> label = entry.label;
            // Stores the label that keyOf() assumed, so the key stays right when it is computed
            // again from the stored entry.
            if (!label && kind_ == kABDateTimePropertyType) label = defaultDateLabel();
            // The key is recorded only if the list accepted the value; a refused value must not
            // make a later equal one look present.
            if (ABMultiValueAddValueAndLabel(values_, entry.value, label)) add(std::move(key), hash);
        }
        return note;
    }

private:
    // Equal values already in the list all stay there, but share one key.
    void rebuildKeys() {
        keys_.clear();
        hashes_.clear();
        // The table size must be a power of two, since the look-ups use size - 1 as a bit mask. It
        // starts at 16 and only doubles.
        slots_.assign(16, kFree);
        if (!values_) return;
        for (const ABMultiValue::Entry& entry : values_->entries()) {
            std::string key = keyOf(property_, kind_, entry);
            const size_t hash = std::hash<std::string>{}(key);
            if (!holds(key, hash)) add(std::move(key), hash);
        }
    }

    // The keys live in one array and are found through one open-addressing table of their
    // indexes (a bucket of thousands of members gathers hundreds of thousands of values, whose
    // keys as nodes of a hash set were scattered over memory).
    bool holds(const std::string& key, size_t hash) const {
        const size_t mask = slots_.size() - 1;
        // Linear probing that wraps around at the end. It ends because add() keeps at least half
        // of the slots free, so an absent key always reaches a free one.
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint32_t k = slots_[i];
            if (k == kFree) return false;
            // The stored hash is compared first, so the texts are read only when the full hashes
            // agree.
            if (hashes_[k] == hash && keys_[k] == key) return true;
        }
    }
    // Expects a key that holds() has just turned down; it does not look for duplicates itself.
    void add(std::string key, size_t hash) {
        // Grows before the table would be more than half full: 16 slots take eight keys, and the
        // ninth (9 * 2 = 18 > 16) doubles them to 32.
        if ((keys_.size() + 1) * 2 > slots_.size()) {
            slots_.assign(slots_.size() * 2, kFree);
            // The slots hold only indexes, so growing places them again from the stored hashes
            // without moving or hashing a text.
            for (uint32_t k = 0; k < keys_.size(); ++k) place(k);
        }
        keys_.push_back(std::move(key));
        hashes_.resize(keys_.size());
        hashes_.back() = hash;
        // Must follow both appends, because place() reads the hash stored at this index.
        place((uint32_t)keys_.size() - 1);
    }
    void place(uint32_t k) {
        const size_t mask = slots_.size() - 1;
        size_t i = hashes_[k] & mask;
        while (slots_[i] != kFree) i = (i + 1) & mask;
        slots_[i] = k;
    }

    // Marks an empty slot, so it can never serve as the index of a key.
    static constexpr uint32_t kFree = UINT32_MAX;
    ABPropertyID property_;
    ABPropertyType kind_;
    ABMutableMultiValueRef values_;
    std::vector<std::string> keys_;
    // Runs parallel to keys_: hashes_[k] is the hash of keys_[k].
    std::vector<size_t> hashes_;
    std::vector<uint32_t> slots_ = std::vector<uint32_t>(16, kFree);
};

// Works on a copy, so the person's own list stays as it is until the result is written back. A
// missing person or a missing value gives an empty list of the right type.
ABMutableMultiValueRef copyOrEmpty(const ABRecordRef& person, ABPropertyID property, ABPropertyType kind) {
    ABMultiValueRef current = person ? ABRecordCopyMultiValue(person, property) : nullptr;
    if (current) return ABMultiValueCreateMutableCopy(current);
    return ABMultiValueCreateMutable(storedType(kind));
}

// Writes to the target at once, so later steps that read the note already see this line. The line
// break is put in front even when the note was empty.
void appendToNote(const ABRecordRef& target, const std::string& line) {
    std::string note = ABRecordCopyStringValue(target, kABPersonNoteProperty).value_or("");
    note += "\n";
    note += line;
    ABRecordSetValue(target, kABPersonNoteProperty, note);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The run

ContactMergeRun::ContactMergeRun(ABAddressBookRef book, int mergePolicy, StopToken stopToken)
    : addressBook(std::move(book)), policy(mergePolicy), stop(stopToken) {}

// Turns the groups' member lists around in one pass over all groups. A person in no group has no
// entry, which groupsOf() reads as "no groups".
ContactMergeRun::GroupIndex ContactMergeRun::indexGroups(const ABAddressBookRef& addressBook) {
    GroupIndex index;
    for (const ABRecordRef& group : ABAddressBookCopyArrayOfAllGroups(addressBook))
        for (const ABRecordRef& member : ABGroupCopyArrayOfAllMembers(group))
            index[ABRecordGetRecordID(member)].push_back(group);
    return index;
}

const std::vector<ABRecordRef>& ContactMergeRun::groupsOf(ABRecordID person) {
    static const std::vector<ABRecordRef> kNone;
    // The shared index is taken as complete: an id it lacks is in no group, and the address book
    // is not asked.
    if (shared_) {
        auto it = shared_->find(person);
        return it == shared_->end() ? kNone : it->second;
    }
    // The entry is made before the look-up, so an empty answer is remembered too and each person
    // is asked for at most once per run.
    auto [it, added] = groups_.try_emplace(person);
    if (added)
        if (ABRecordRef record = ABAddressBookGetPersonWithRecordID(addressBook, person))
            it->second = ABAddressBookCopyGroupsWithMember(addressBook, record);
    return it->second;
}

namespace {
// Trimmed and lower-cased, so " Friends" and "friends" of one source match. The id is only a
// number, so the first line break always ends it.
std::string groupNameKey(ABRecordID sourceID, const std::optional<std::string>& name) {
    return std::to_string(sourceID) + "\n" +
           NSString::lowercaseString(NSString::stringByTrimmingCharactersInSet(name.value_or(""),
                                                           *NSCharacterSet::whitespaceAndNewlineCharacterSet()));
}
// Groups and people without a source all share the invalid id and therefore match one another.
ABRecordID sourceIDOf(const ABRecordRef& source) { return source ? ABRecordGetRecordID(source) : kABRecordInvalidID; }
} // namespace

ABRecordRef ContactMergeRun::groupNamedInSource(const std::optional<std::string>& name, ABRecordID sourceID) {
    // The names are read once, on the first request; a group added or renamed later in the run is
    // not noticed. Of several groups with one name in a source, the first listed is kept.
    if (!groupNamesRead_) {
        groupNamesRead_ = true;
        for (const ABRecordRef& group : ABAddressBookCopyArrayOfAllGroups(addressBook))
            groupNames_.try_emplace(groupNameKey(sourceIDOf(ABGroupCopySource(group)),
                                                 ABRecordCopyStringValue(group, kABGroupNameProperty)),
                                    group);
    }
    auto it = groupNames_.find(groupNameKey(sourceID, name));
    return it == groupNames_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Single values

const std::vector<ABPropertyID>& MergeContactTableViewController::uniquePropertiesInMergeOrder() {
    // The note comes last on purpose or not, but the order matters: conflicts of the earlier
    // properties are appended to the target's note, and the member's own note is then compared
    // with that longer text.
    static const std::vector<ABPropertyID> order{
        kABPersonFirstNameProperty,         kABPersonLastNameProperty,          kABPersonMiddleNameProperty,
        kABPersonPrefixProperty,            kABPersonSuffixProperty,            kABPersonNicknameProperty,
        kABPersonFirstNamePhoneticProperty, kABPersonLastNamePhoneticProperty,  kABPersonOrganizationProperty,
        kABPersonJobTitleProperty,          kABPersonDepartmentProperty,        kABPersonBirthdayProperty,
        kABPersonNoteProperty,
    };
    return order;
}

bool MergeContactTableViewController::mergePersonUniquePropertySecondPerson(const ABRecordRef& target,
                                                                          const ABRecordRef& member) {
    // The controller's own form: its policy, and the memory warnings from now on.
    return mergePersonUniquePropertySecondPerson(target, member, theMergeAction, memoryWarnings.token());
}

// False means one thing only: a conflict under policy 0. Values set before the conflict stay on
// the target. Under policy 1 the member's differing value goes into the note, and under any other
// policy it is dropped.
bool MergeContactTableViewController::mergePersonUniquePropertySecondPerson(const ABRecordRef& target,
                                                                          const ABRecordRef& member, int policy,
                                                                          const StopToken& stop) {
    if (!target || !member) return true;
    for (ABPropertyID property : uniquePropertiesInMergeOrder()) {
        // A stop also returns true, so the caller has to ask the token to tell it from a finished
        // merge.
        if (stop.stopRequested()) return true;
        if (property == kABPersonBirthdayProperty) {
            std::optional<NSDate> mine = ABRecordCopyDateValue(target, property);
            std::optional<NSDate> theirs = ABRecordCopyDateValue(member, property);
            if (!theirs) continue;
            // Filling an empty field is no conflict, so it happens under every policy.
            if (!mine) {
                ABRecordSetValue(target, property, *theirs);
                continue;
            }
            if (compareDatesAndDate2(mine, theirs)) continue;
            if (policy == 0) return false;
            if (policy == 1) appendToNote(target, ABPersonDateCreateDisplayString(*theirs));
            continue;
        }
        std::optional<std::string> mine = ABRecordCopyStringValue(target, property);
        std::optional<std::string> theirs = ABRecordCopyStringValue(member, property);
        if (!hasText(theirs)) continue;
        // A target value of blanks only counts as empty and is replaced.
        if (!hasText(mine)) {
            ABRecordSetValue(target, property, *theirs);
            continue;
        }
        if (EqualStringString2(mine, theirs)) continue;
        if (policy == 0) return false;
        if (policy == 1) appendToNote(target, *theirs);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Multi-valued fields

long MergeContactTableViewController::limitOfProperty(ABPropertyID property) {
    for (const MultiField& f : kMultiFields)
        if (f.property == property) return f.limit;
    // Negative stands for "no limit"; truncateMultiValueForLimit() and the merge of two lists both
    // read it that way.
    return -1;
}

std::string MergeContactTableViewController::truncateMultiValueForLimit(const ABMutableMultiValueRef& multiValue,
                                                                       long limit, ABPropertyID property) {
    std::string text;
    if (!multiValue || limit < 0) return text;
    const long count = ABMultiValueGetCount(multiValue);
    if (count <= limit) return text;
    // The first entries go and the last `limit` stay: with five e-mail addresses and a limit of 3,
    // entries 0 and 1 become note text and 2 to 4 are kept.
    const long cut = count - limit;
    for (long i = 0; i < cut; ++i) {
        const ABMultiValue::Entry& entry = multiValue->entries()[(size_t)i];
        const std::string* value = entry.value.stringPointer();
        if (!entry.label) {
            text += notePiece(property, entry.value);
            continue;
        }
        // A labelled value gets its localized label in front. For a value that is not text,
        // notePiece() supplies the rest, with line breaks of its own.
        text += "\n" + ABAddressBookCopyLocalizedLabel(*entry.label) + " : ";
        text += value ? *value : notePiece(property, entry.value);
    }
    // Rebuilt without the first `cut` entries, identifiers kept.
    ABMutableMultiValueRef kept = ABMultiValueCreateMutable(multiValue->propertyType());
    for (long i = cut; i < count; ++i) {
        const ABMultiValue::Entry& entry = multiValue->entries()[(size_t)i];
        // Appending with the old identifier keeps references to the remaining values valid; a
        // plain add would not carry it over.
        kept->appendWithIdentifier(entry.value, entry.label, entry.identifier);
    }
    *multiValue = *kept;
    return text;
}

std::string MergeContactTableViewController::merged2Arrays_1Array2PropertyTypePropertyIDInSource(
    const ABMultiValueRef& memberValues, const ABMutableMultiValueRef& accumulated, ABPropertyType propertyType,
    ABPropertyID property, const ABRecordRef& source) {
    StopToken stop = memoryWarnings.token();
    if (!accumulated) return {};
    // Without a known source the target is held to the limits as well, just like an Exchange one.
    const bool limited = !source || isExchangeSource(source);
    const long limit = limitOfProperty(property);
    AccumulatedField field(property, propertyType, accumulated);
    std::string text;
    // Cutting comes first, so the merge starts from a list within its limit and the note names the
    // cut values before those that found no room. Social profiles are not cut, only kept from
    // growing past their limit.
    if (limited && limit >= 0 && property != kABPersonSocialProfileProperty) text += field.cutTo(limit);
    text += field.merge(memberValues, limited && limit >= 0, limit, stop);
    return text;
}

ABMutableMultiValueRef MergeContactTableViewController::merged2ArraysArray2PropertyType(const ABMultiValueRef& values,
                                                                                        const ABMultiValueRef& base,
                                                                                        ABPropertyType propertyType) {
    ABMutableMultiValueRef copy = base ? ABMultiValueCreateMutableCopy(base)
                                       : ABMultiValueCreateMutable(storedType(propertyType));
    // The property matters only for note text, which a merge without a limit never writes, so the
    // invalid id is enough for the other kinds.
    const ABPropertyID property =
        propertyType == kABDateTimePropertyType ? kABPersonDateProperty : kABPropertyInvalidID;
    AccumulatedField field(property, propertyType, copy);
    // No limit applies, and the token is a separate one, so memory warnings do not end this merge.
    // The field shares its list with `copy`, which therefore holds the result.
    field.merge(values, false, -1, StopToken());
    return copy;
}

// ---------------------------------------------------------------------------------------------
// The bucket merge

BucketMergeOutcome MergeContactTableViewController::mergeBucketWithSourceAndLinkedPerson(
    const std::vector<ABRecordRef>& members, const ABRecordRef& source, const ABRecordRef& linkedPerson,
    ContactMergeRun& run) {
    // 1. The target.
    if (linkedPerson) return mergeBucketIntoTarget(members, source, linkedPerson, linkedPerson, false, run);
    ABRecordRef target = source ? ABPersonCreateInSource(source) : ABPersonCreate();
    // If the book does not take the new record, the bucket ends here with an empty outcome and no
    // member has been read.
    if (!ABAddressBookAddRecord(run.addressBook, target)) return BucketMergeOutcome{};
    return mergeBucketIntoTarget(members, source, target, nullptr, true, run);
}

// Single values and images go straight onto the target, while multi-valued fields, overflow text
// and groups are gathered and written after the walk. Every way out of the member loop is
// therefore a break, not a return, so that the gathered values still reach the target.
BucketMergeOutcome MergeContactTableViewController::mergeBucketIntoTarget(const std::vector<ABRecordRef>& members,
                                                                         const ABRecordRef& source,
                                                                         const ABRecordRef& target,
                                                                         const ABRecordRef& linkedPerson,
                                                                         bool newTarget, ContactMergeRun& run) {
    BucketMergeOutcome outcome;
    const bool exchange = isExchangeSource(source);
    const bool limited = !source || exchange;
    outcome.newTarget = newTarget;
    outcome.target = target;

    // 2. The accumulated values: the linked card's own, or nothing.
    std::vector<AccumulatedField> fields;
    fields.reserve(kMultiFields.size());
    for (size_t i = 0; i < kMultiFields.size(); ++i) {
        // An Exchange target gets seven fields instead of eight, so fields[kSocialField] may be
        // used only when `exchange` is false.
        if (i == kSocialField && exchange) break;
        const MultiField& f = kMultiFields[i];
        fields.emplace_back(f.property, f.kind, copyOrEmpty(linkedPerson, f.property, f.kind));
    }

    // 3. The groups that hold the target.
    std::vector<ABRecordRef> groups;
    // Ids already seen: first those of the linked card's groups, so it is not added to them again,
    // then those of each member, so a group shared by several members is listed once.
    std::unordered_set<ABRecordID> groupIDs;
    if (linkedPerson)
        for (const ABRecordRef& g : run.groupsOf(ABRecordGetRecordID(linkedPerson))) groupIDs.insert(ABRecordGetRecordID(g));

    std::string noteText;
    bool unnamedTaken[2] = {false, false};
    const ABPropertyID unnamed[2] = {kABPersonMiddleNamePhoneticProperty, kABPersonKindProperty};

    // 4. The members.
    for (const ABRecordRef& member : members) {
        if (!member) continue;
        // Asked before anything is taken from the member, so a stop seen here leaves it wholly
        // unmerged.
        if (run.stop.stopRequested()) {
            outcome.stopped = true;
            break;
        }
        // a. The image: the last member with one wins.
        if (std::optional<ABData> image = ABPersonCopyImageData(member)) ABPersonSetImageData(target, *image);
        // b. The member's groups.
        for (const ABRecordRef& g : run.groupsOf(ABRecordGetRecordID(member)))
            if (groupIDs.insert(ABRecordGetRecordID(g)).second) groups.push_back(g);
        // c. The single values.
        if (!mergePersonUniquePropertySecondPerson(target, member, run.policy, run.stop)) {
            // The member is not listed in `merged`, though its image, its groups and the single
            // values before the conflict have already been taken.
            outcome.stoppedAtConflict = true;
            break;
        }
        // A new target takes what the tables do not name from the first member that has it.
        if (outcome.newTarget) {
            for (int u = 0; u < 2; ++u) {
                // Each of the two is taken once, independently of the other: they may come from
                // different members.
                if (unnamedTaken[u]) continue;
                ABValue value = ABRecordCopyValue(member, unnamed[u]);
                if (value.isNone()) continue;
                ABRecordSetValue(target, unnamed[u], value);
                unnamedTaken[u] = true;
            }
        }
        // d. Fields 1 to 7, in order.
        bool whole = true;
        for (size_t i = 0; i < kSocialField; ++i) {
            const MultiField& f = kMultiFields[i];
            // Only has work to do the first time, when a linked card brings more values than the
            // limit allows; after that the merge keeps the field within it.
            if (limited) noteText += fields[i].cutTo(f.limit);
            noteText += fields[i].merge(ABRecordCopyMultiValue(member, f.property), limited, f.limit, run.stop);
            // merge() does not report a stop, so the token is asked after each field. A member cut
            // short here is not counted as merged.
            if (run.stop.stopRequested()) {
                whole = false;
                break;
            }
        }
        if (!whole) {
            outcome.stopped = true;
            break;
        }
        // e. Social profiles.
        ABMultiValueRef profiles = ABRecordCopyMultiValue(member, kABPersonSocialProfileProperty);
        if (exchange) {
            // The Exchange target has no field for profiles, so those of a local, MobileMe or
            // CardDAV member are kept as note text. Profiles of other members are not copied
            // there.
            if (!isFromExchangeLikeSource(member))
                noteText += MyUtilities::addMultiValueToStringMultiValueTypePropertyID(
                    profiles, kABMultiDictionaryPropertyType, kABPersonSocialProfileProperty);
        } else {
            const MultiField& f = kMultiFields[kSocialField];
            noteText += fields[kSocialField].merge(profiles, limited, f.limit, run.stop);
            if (run.stop.stopRequested()) {
                outcome.stopped = true;
                break;
            }
        }
        // f. Every value of this member is on the target now, and what its card brought that
        // no field holds.
        if (member != target) ABPersonAddVCardKeptLinesOfPerson(target, member);
        // Reached only when every step for this member was completed, so the list holds no partly
        // merged member.
        outcome.merged.push_back(member);
    }

    // 5. Write-back, whatever ended the walk.
    for (size_t i = 0; i < fields.size(); ++i) ABRecordSetValue(target, kMultiFields[i].property, fields[i].values());
    // Read again rather than remembered, because the single-value merges may have set the note or
    // appended conflicts to it during the walk.
    std::string note = ABRecordCopyStringValue(target, kABPersonNoteProperty).value_or("");
    note += "\n";
    note += noteText;
    // A lone line break means that neither the note nor the overflow had any text; the target's
    // note is then left alone.
    if (!note.empty() && note != "\n") ABRecordSetValue(target, kABPersonNoteProperty, note);
    // A group of another source cannot hold the target: its source's group of the same name
    // takes it instead, when there is one.
    const ABRecordID targetSource = sourceIDOf(ABPersonCopySource(target));
    for (const ABRecordRef& g : groups) {
        // Success ends the matter for this group; the search by name below is only for groups that
        // refuse the target.
        if (ABGroupAddMember(g, target)) continue;
        const std::optional<std::string> name = ABRecordCopyStringValue(g, kABGroupNameProperty);
        if (ABRecordRef same = run.groupNamedInSource(name, targetSource); same && ABGroupAddMember(same, target))
            continue;
        GroupNotCarried lost{name.value_or(""),
                             ABRecordCopyStringValue(ABGroupCopySource(g), kABSourceNameProperty).value_or("")};
        // Groups that agree in both name and source name are reported once.
        if (std::find(outcome.notCarried.begin(), outcome.notCarried.end(), lost) == outcome.notCarried.end())
            outcome.notCarried.push_back(std::move(lost));
    }
    return outcome;
}
