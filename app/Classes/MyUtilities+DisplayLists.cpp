// Display names, display lists of contacts and groups, their search forms, in-place edits,
// row values and row wrappers.
#include "Classes/MyUtilities.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include "Classes/ContactWrapper.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/TextCompare.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"
#include "foundation/NSString.h"
#include "foundation/NSTimeZone.h"
#include "foundation/SharedBlocks.h"

namespace {

// The fallback order of the display name, after the composite name.
const ABPropertyID kDisplayNameFallbacks[] = {
    kABPersonFirstNameProperty,         kABPersonLastNameProperty,
    kABPersonMiddleNameProperty,        kABPersonPrefixProperty,
    kABPersonSuffixProperty,            kABPersonNicknameProperty,
    kABPersonFirstNamePhoneticProperty, kABPersonLastNamePhoneticProperty,
    kABPersonMiddleNamePhoneticProperty, kABPersonOrganizationProperty,
    kABPersonPhoneProperty,             kABPersonJobTitleProperty,
    kABPersonDepartmentProperty,        kABPersonEmailProperty,
    kABPersonBirthdayProperty,          kABPersonNoteProperty,
    kABPersonCreationDateProperty,      kABPersonModificationDateProperty,
    kABPersonAddressProperty,           kABPersonDateProperty,
    kABPersonKindProperty,              kABPersonInstantMessageProperty,
    kABPersonURLProperty,
};

std::optional<std::string> dictionaryText(const ABDictionary& d) {
    std::string out;
    for (const auto& [key, value] : d) {
        if (value.empty()) continue;
        if (!out.empty()) out += ", ";
        out += value;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// Dates from year 1 to year 9999 have a text form; a stored date outside them (or not a number
// at all) is treated as no value, so the name falls to the next property. The bounds stand a day
// inside those years, so that no zone turns a date into year 0 or 10000.
bool hasDateText(NSDate date) {
    const NSTimeInterval t = date.timeIntervalSinceReferenceDate();
    constexpr NSTimeInterval kFirst = -63113904000.0 + 86400; // 0001-01-02 00:00 UTC
    constexpr NSTimeInterval kLast = 252423993599.0 - 86400;  // 9999-12-30 23:59:59 UTC
    return std::isfinite(t) && t >= kFirst && t <= kLast;
}

// The local date and time of an instant, with the formatter of the device's zone made once per
// thread (making one costs far more than using it).
std::string localDateAndTime(NSDate date) {
    struct Cached {
        std::string zone;
        NSDateFormatter formatter;
    };
    thread_local std::unique_ptr<Cached> cached;
    const Ref<NSTimeZone> zone = NSTimeZone::defaultTimeZone();
    if (!cached || cached->zone != zone->name()) {
        cached = std::make_unique<Cached>();
        cached->zone = zone->name();
        cached->formatter.setLocale(NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
        cached->formatter.setTimeZone(zone);
        cached->formatter.setDateFormat("yyyy-MM-dd HH:mm");
    }
    return cached->formatter.stringFromDate(date);
}

// A person's days (birthday, dates) read as the person viewer shows them: "1980-05-06", or
// "04-03" without a year. The record's own times (creation, modification) are instants: the
// local date and time.
std::optional<std::string> dateText(ABPropertyID property, NSDate date) {
    if (!hasDateText(date)) return std::nullopt;
    if (property == kABPersonCreationDateProperty || property == kABPersonModificationDateProperty)
        return localDateAndTime(date);
    return ABPersonDateCreateDisplayString(date);
}

// The text form of a property value; none when the value counts as no value.
std::optional<std::string> valueText(ABPropertyID property, const ABValue& v) {
    switch (v.kind()) {
    case ABValue::Kind::None: return std::nullopt;
    case ABValue::Kind::String: {
        const std::string* s = v.stringPointer();
        if (!s || s->empty()) return std::nullopt;
        return *s;
    }
    case ABValue::Kind::Integer: return std::to_string(*v.integerValue());
    case ABValue::Kind::Real: {
        std::ostringstream os;
        os << *v.realValue();
        return os.str();
    }
    case ABValue::Kind::Date: return dateText(property, *v.dateValue());
    case ABValue::Kind::Dictionary: return dictionaryText(*v.dictionaryValue());
    case ABValue::Kind::MultiValue: {
        ABMultiValueRef m = v.multiValue();
        if (ABMultiValueGetCount(m) == 0) return std::nullopt;
        return valueText(property, ABMultiValueCopyValueAtIndex(m, 0));
    }
    }
    return std::nullopt;
}

// Non-base characters (combining marks) at both ends of a text, less those that belong to a
// letter: marks at the start follow no letter and go, while marks at the end are part of the
// letter before them (the accent of a decomposed "é", a Devanagari or Thai vowel sign) and
// stay, unless white space stands before them.
std::string trimLooseMarks(const std::string& s) {
    const NSCharacterSet& marks = *NSCharacterSet::nonBaseCharacterSet();
    const NSCharacterSet& blanks = *NSCharacterSet::whitespaceAndNewlineCharacterSet();
    auto in = [](const NSCharacterSet& set, UChar32 c) { return c >= 0 && set.longCharacterIsMember((uint32_t)c); };
    const int32_t length = (int32_t)s.size();
    // Leading marks follow no letter.
    int32_t from = 0;
    while (from < length) {
        int32_t next = from;
        UChar32 c;
        U8_NEXT(s.data(), next, length, c);
        if (!in(marks, c)) break;
        from = next;
    }
    if (from == length) return "";
    // Trailing marks go only when a blank stands before them.
    int32_t to = length;
    UChar32 before = U_SENTINEL;
    while (to > from) {
        int32_t prev = to;
        U8_PREV(s.data(), from, prev, before);
        if (!in(marks, before)) break;
        to = prev;
    }
    if (to < length && !in(blanks, before)) to = length;
    return s.substr((size_t)from, (size_t)(to - from));
}

std::string sectionKeyOf(const std::string& name) {
    if (name.empty()) return "#";
    const unsigned char c = (unsigned char)name[0];
    // An ASCII letter stands alone unless a combining mark follows it.
    if (c < 0x80 && (name.size() == 1 || (unsigned char)name[1] < 0x80))
        return std::string(1, (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    return TextCompare::uppercase(TextCompare::firstCharacter(name));
}

std::string firstCharacterOrHash(const std::string& name) {
    return name.empty() ? std::string("#") : TextCompare::firstCharacter(name);
}

// The order that sorts `n` names ascending with the localized case-insensitive order; names
// that compare equal keep their order.
template <class NameOf> std::vector<size_t> sortedOrder(size_t n, NameOf nameOf) {
    std::vector<std::string> keys(n);
    for (size_t i = 0; i < n; ++i) keys[i] = TextCompare::sortKey(nameOf(i));
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    return order;
}

// Sorts rows ascending by name with the localized case-insensitive order; rows with names
// that compare equal keep their order.
void sortRows(std::vector<Ref<DisplayListEntry>>& rows) {
    const std::vector<size_t> order = sortedOrder(rows.size(), [&](size_t i) -> const std::string& {
        return rows[i]->sortAndDisplayName;
    });
    std::vector<Ref<DisplayListEntry>> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

// Sections from rows in input order: one per key, keys and rows in localized order.
// `parallel` sorts the sections' rows on several threads. The rows come made side by side in
// input order (see RowBlocks); their values are moved among them into the list's order, so
// that a walk over a big list (a search) reads its memory in order.
Ref<DisplayList> assembleSections(std::vector<Ref<DisplayListEntry>> rows, bool parallel) {
    std::unordered_map<std::string, size_t> index;
    std::vector<Ref<DisplayListSection>> sections;
    std::vector<std::vector<uint32_t>> members; // by section: its rows' places in `rows`
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string key = sectionKeyOf(rows[i]->sortAndDisplayName);
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.emplace(key, sections.size()).first;
            auto section = std::make_shared<DisplayListSection>();
            section->letter = key;
            sections.push_back(section);
            members.emplace_back();
        }
        members[it->second].push_back((uint32_t)i);
    }
    std::vector<std::string> keys(sections.size());
    for (size_t i = 0; i < sections.size(); ++i) keys[i] = TextCompare::sortKey(sections[i]->letter);
    std::vector<size_t> order(sections.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return sections[a]->letter < sections[b]->letter;
    });

    auto sortSection = [&](size_t s) {
        std::vector<uint32_t>& at = members[s];
        const std::vector<size_t> sorted = sortedOrder(at.size(), [&](size_t i) -> const std::string& {
            return rows[at[i]]->sortAndDisplayName;
        });
        std::vector<uint32_t> placed;
        placed.reserve(at.size());
        for (size_t i : sorted) placed.push_back(at[i]);
        at = std::move(placed);
    };
    if (!parallel || sections.size() < 2) {
        for (size_t s = 0; s < sections.size(); ++s) sortSection(s);
    } else {
        unsigned n = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 8));
        std::vector<std::thread> workers;
        for (unsigned w = 0; w < n; ++w)
            workers.emplace_back([&, w, n] {
                for (size_t s = w; s < sections.size(); s += n) sortSection(s);
            });
        for (auto& t : workers) t.join();
    }

    // from[p]: the place in `rows` of the value the list shows at its p-th place. The values are
    // moved along each cycle of that permutation, so that the p-th row made holds it.
    std::vector<uint32_t> from;
    from.reserve(rows.size());
    for (size_t s : order) from.insert(from.end(), members[s].begin(), members[s].end());
    std::vector<bool> placed(from.size(), false);
    for (size_t start = 0; start < from.size(); ++start) {
        if (placed[start]) continue;
        DisplayListEntry first = std::move(*rows[start]);
        size_t p = start;
        while (from[p] != start) {
            *rows[p] = std::move(*rows[from[p]]);
            placed[p] = true;
            p = from[p];
        }
        *rows[p] = std::move(first);
        placed[p] = true;
    }

    auto list = std::make_shared<DisplayList>();
    list->reserve(sections.size());
    size_t next = 0;
    for (size_t s : order) {
        Ref<DisplayListSection>& section = sections[s];
        const size_t count = members[s].size();
        section->people.assign(std::make_move_iterator(rows.begin() + (ptrdiff_t)next),
                               std::make_move_iterator(rows.begin() + (ptrdiff_t)(next + count)));
        next += count;
        list->push_back(std::move(section));
    }
    return list;
}

// Rows made one after another, side by side in blocks of their own. Each row lives as long as
// someone holds it; a block is freed with its last row. One thread makes rows at a time.
class RowBlocks {
public:
    Ref<DisplayListEntry> make(DisplayListEntry row) { return blocks_.make<DisplayListEntry>(std::move(row)); }

private:
    SharedBlocks<16 << 10> blocks_; // what a kept row may hold of its list's memory
};

// A row of a display list under construction.
DisplayListEntry makeRow(MyUtilities& utilities, const ABRecordRef& record, ABRecordID groupId,
                         const std::unordered_set<ABRecordID>* memberIds, bool groupMark) {
    DisplayListEntry row;
    row.personRecordID = ABRecordGetRecordID(record);
    row.recordType = ABRecordGetRecordType(record);
    std::string name;
    if (row.recordType == kABGroupType) {
        // Counted and marked from the group's member index: no copy of its member list.
        std::optional<std::string> groupName = ABRecordCopyStringValue(record, kABGroupNameProperty);
        if (!groupName || groupName->empty()) groupName = NSLocalizedString("Contacts");
        name = *groupName + stringWithFormat(" (%li)", ABGroupGetMemberCount(record));
        if (groupMark) row.checked = ABGroupHasMemberWithRecordID(record, groupId);
    } else {
        name = utilities.getNonEmptyPropertyAndPersonRecord(row.personRecordID, record);
        row.checked = groupMark && memberIds && memberIds->count(row.personRecordID) > 0;
    }
    row.sortAndDisplayName = MyUtilities::trimNonVisableCharacters(name);
    return row;
}

std::unordered_set<ABRecordID> recordIds(const std::vector<ABRecordRef>& records) {
    std::unordered_set<ABRecordID> ids;
    ids.reserve(records.size());
    for (const ABRecordRef& r : records)
        if (r) ids.insert(ABRecordGetRecordID(r));
    return ids;
}

bool textBeginsWith(const std::optional<std::string>& text, const std::string& prefix) {
    return text && TextCompare::hasPrefixIgnoringCase(*text, prefix);
}

// True when a character of the text folds to more than one ("ß" to "ss"), or the text holds
// "ss", which such a character of a name folds to. The book's name index folds one character
// at a time, so it keeps these apart where a case-insensitive prefix test does not.
bool foldsAcrossCharacters(const std::string& text) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    bool previousS = false;
    for (int32_t i = 0, n = (int32_t)text.size(); i < n;) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) return true; // broken UTF-8: leave the decision to the row test
        const bool isS = c == 's' || c == 'S';
        if (isS && previousS) return true;
        previousS = isS;
        if (c < 0x80) continue;
        UChar in[2], out[8];
        int32_t inLength = 0;
        U16_APPEND_UNSAFE(in, inLength, c);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t outLength = u_strFoldCase(out, 8, in, inLength, U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status) || u_countChar32(out, outLength) > 1) return true;
    }
    return false;
}

// Record ids, as a bit per id where the ids are dense enough (a store's are), else sorted.
class RecordIDSet {
public:
    explicit RecordIDSet(std::vector<ABRecordID> ids) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        const ABRecordID top = ids.empty() ? -1 : ids.back();
        if (!ids.empty() && ids.front() >= 0 && (size_t)top < 64 * ids.size() + 65536) {
            bits_.assign((size_t)top / 64 + 1, 0);
            for (ABRecordID id : ids) bits_[(size_t)id / 64] |= uint64_t(1) << (id % 64);
        } else {
            sorted_ = std::move(ids);
        }
    }
    bool contains(ABRecordID id) const {
        if (!bits_.empty())
            return id >= 0 && (size_t)id / 64 < bits_.size() && (bits_[(size_t)id / 64] >> (id % 64) & 1);
        return std::binary_search(sorted_.begin(), sorted_.end(), id);
    }

private:
    std::vector<uint64_t> bits_;
    std::vector<ABRecordID> sorted_;
};

// The people whose given name properties begin with a search text, from the book's name
// index: a person some name word of whom begins with the text's words is a candidate (a
// superset of those people), and each candidate is tested as the search finds it. None when
// the text has no letter or digit for the index to use, or folds across characters (see
// above), in which case every row's own record is looked up.
std::optional<RecordIDSet> peopleMatchingByProperty(const std::string& text,
                                                    const std::vector<ABPropertyID>& properties,
                                                    const ABAddressBookRef& addressBook) {
    bool hasWord = false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    for (int32_t i = 0, n = (int32_t)text.size(); i < n && !hasWord;) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        hasWord = c >= 0 && u_isalnum(c);
    }
    if (!hasWord || !addressBook || foldsAcrossCharacters(text)) return std::nullopt;
    // An unsaved person has no id a row could name: only saved ones are listed.
    return RecordIDSet(ABAddressBookCopyRecordIDsOfPeopleWithName(
        addressBook, text, properties,
        [&](const std::string& value) { return TextCompare::hasPrefixIgnoringCase(value, text); }));
}

// What a name's first bytes tell of whether the name begins with `prefix` as
// TextCompare::hasPrefixIgnoringCase tells it, where they tell it.
enum class PrefixAnswer { No, Yes, Unknown };

// The first UTF-16 unit of a character as a case-insensitive search folds it (canonical
// decomposition, then case folding); none where it cannot be told. Two texts whose first
// characters differ in it never begin with one another under such a search.
std::optional<char16_t> firstFoldedUnit(UChar32 c) {
    if (c < 0) return std::nullopt;
    if (c < 0x80) return char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString piece;
    if (U_FAILURE(status) || !decompose->getDecomposition(c, piece)) piece.setTo(c);
    piece.foldCase();
    if (piece.isEmpty()) return std::nullopt;
    return piece[0];
}

UChar32 firstCharacterOf(std::string_view text) {
    if (text.empty()) return U_SENTINEL;
    int32_t at = 0;
    UChar32 c;
    U8_NEXT(text.data(), at, (int32_t)text.size(), c);
    return c;
}

// Whether rows begin with a search text by their name or by one of the given name properties
// of their own record: for a group row the group's name, for a person row the person's
// property.
class RowSearch {
public:
    RowSearch(const std::string& text, std::initializer_list<ABPropertyID> properties,
              const ABAddressBookRef& addressBook)
        : text_(text), properties_(properties), book_(addressBook),
          byProperty_(peopleMatchingByProperty(text, properties_, addressBook)),
          textFirstUnit_(firstFoldedUnit(firstCharacterOf(text))) {}

    // The rows of `rows` that match, in their order.
    std::vector<Ref<DisplayListEntry>> matching(const std::vector<Ref<DisplayListEntry>>& rows) const {
        constexpr size_t kRowsAhead = 8;
        std::vector<Ref<DisplayListEntry>> out;
        const size_t n = rows.size();
        for (size_t i = 0; i < n; ++i) {
            if (i + kRowsAhead < n) __builtin_prefetch(rows[i + kRowsAhead].get());
            if (rows[i] && matches(*rows[i])) out.push_back(rows[i]);
        }
        return out;
    }

    bool matches(const DisplayListEntry& row) const {
        if (nameBegins(row.sortAndDisplayName)) return true;
        if (!book_) return false;
        if (row.recordType == kABGroupType) {
            ABRecordRef group = ABAddressBookGetGroupWithRecordID(book_, row.personRecordID);
            return group && textBeginsWith(ABRecordCopyCompositeName(group), text_);
        }
        if (byProperty_) return byProperty_->contains(row.personRecordID);
        ABRecordRef person = ABAddressBookGetPersonWithRecordID(book_, row.personRecordID);
        if (!person) return false;
        for (ABPropertyID property : properties_)
            if (textBeginsWith(ABRecordCopyStringValue(person, property), text_)) return true;
        return false;
    }

private:
    // TextCompare::hasPrefixIgnoringCase(name, text), told from the name's first bytes where
    // they tell it: a long name's own memory is read only where they do not.
    bool nameBegins(const DisplayName& name) const {
        switch (fromHead(name.head(), name.size())) {
        case PrefixAnswer::Yes: return true;
        case PrefixAnswer::No: return false;
        case PrefixAnswer::Unknown: break;
        }
        return TextCompare::hasPrefixIgnoringCase(name, text_);
    }

    PrefixAnswer fromHead(std::string_view head, size_t size) const {
        const std::string& prefix = text_;
        if (prefix.empty()) return PrefixAnswer::Yes;
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        // ASCII against ASCII decides as the full test does.
        bool ascii = true;
        for (size_t i = 0; i < prefix.size() && ascii; ++i) {
            const unsigned char p = (unsigned char)prefix[i];
            if (p >= 0x80) ascii = false;
            else if (i >= size) return PrefixAnswer::No;
            else if (i >= head.size()) return PrefixAnswer::Unknown;
            else if ((unsigned char)head[i] >= 0x80) ascii = false;
            else if (lower((unsigned char)head[i]) != lower(p)) return PrefixAnswer::No;
        }
        if (ascii) {
            if (size == prefix.size()) return PrefixAnswer::Yes;
            if (prefix.size() < head.size() && (unsigned char)head[prefix.size()] < 0x80) return PrefixAnswer::Yes;
            return PrefixAnswer::Unknown;
        }
        // The platform's search decides the rest; it finds no match where the first
        // characters fold apart.
        if (!textFirstUnit_) return PrefixAnswer::Unknown;
        const UChar32 c = firstCharacterOf(head);
        if (c < 0) return PrefixAnswer::Unknown;
        auto known = firstUnits_.find(c);
        if (known == firstUnits_.end()) known = firstUnits_.emplace(c, firstFoldedUnit(c)).first;
        if (known->second && *known->second != *textFirstUnit_) return PrefixAnswer::No;
        return PrefixAnswer::Unknown;
    }

    const std::string& text_;
    std::vector<ABPropertyID> properties_;
    const ABAddressBookRef& book_;
    std::optional<RecordIDSet> byProperty_; // the person rows matching by a property, where known
    std::optional<char16_t> textFirstUnit_;
    // First folded units of the names' first characters met so far (a list holds few).
    mutable std::unordered_map<UChar32, std::optional<char16_t>> firstUnits_;
};

// Removes the first row with the person's id, together with the rows of its section that
// equal it in every entry. Empty sections stay.
void deleteFirstPersonRow(DisplayList& list, ABRecordID personID) {
    for (auto& section : list) {
        if (!section) continue;
        auto& rows = section->people;
        auto it = std::find_if(rows.begin(), rows.end(), [&](const Ref<DisplayListEntry>& r) {
            return r->personRecordID == personID && r->recordType == kABPersonType;
        });
        if (it == rows.end()) continue;
        const DisplayListEntry found = **it;
        std::erase_if(rows, [&](const Ref<DisplayListEntry>& r) {
            return r->personRecordID == found.personRecordID &&
                   r->sortAndDisplayName == found.sortAndDisplayName &&
                   r->checked == found.checked && r->recordType == found.recordType;
        });
        return;
    }
}

const DisplayListEntry* rowAt(const DisplayList& list, long section, long row) {
    if (section < 0 || (size_t)section >= list.size() || !list[section]) return nullptr;
    const auto& rows = list[section]->people;
    if (row < 0 || (size_t)row >= rows.size()) return nullptr;
    return rows[row].get();
}

// A new handle as the application opens one for a job.
ABAddressBookRef openAddressBook() {
    if (ABAddressBookCreateWithOptionsAvailable()) {
        NSError error;
        return ABAddressBookCreateWithOptions(nullptr, &error);
    }
    return ABAddressBookCreate();
}

} // namespace

bool MyUtilities::beginsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return TextCompare::hasPrefixIgnoringCase(text, prefix);
}

std::string MyUtilities::getNonEmptyPropertyAndPersonRecord(ABRecordID, const ABRecordRef& person) {
    if (!person || ABRecordGetRecordID(person) == 0) return "";
    if (std::optional<std::string> composite = ABRecordCopyCompositeName(person);
        composite && !composite->empty())
        return *composite;
    for (ABPropertyID property : kDisplayNameFallbacks)
        if (std::optional<std::string> text = valueText(property, ABRecordCopyValue(person, property)))
            return *text;
    return "";
}

ABValue MyUtilities::getPropertyWithRecordIdInAddressBook(ABPropertyID property,
                                                          ABRecordID recordID,
                                                          const ABAddressBookRef& addressBook) {
    if (!addressBook) return ABValue();
    if (ABRecordRef group = ABAddressBookGetGroupWithRecordID(addressBook, recordID)) {
        std::optional<std::string> name = ABRecordCopyCompositeName(group);
        return name ? ABValue(*name) : ABValue();
    }
    ABRecordRef person = ABAddressBookGetPersonWithRecordID(addressBook, recordID);
    return person ? ABRecordCopyValue(person, property) : ABValue();
}

std::string MyUtilities::trimNonVisableCharacters(const std::string& text) {
    // Visible ASCII at both ends: no pass removes anything.
    auto visibleAscii = [](char c) { return c > 0x20 && c < 0x7F; };
    if (text.empty() || (visibleAscii(text.front()) && visibleAscii(text.back()))) return text;
    std::string s = TextCompare::trimWhitespaceAndNewlines(text);
    s = NSString::stringByTrimmingCharactersInSet(s, *NSCharacterSet::controlCharacterSet());
    s = NSString::stringByTrimmingCharactersInSet(s, *NSCharacterSet::illegalCharacterSet());
    s = trimLooseMarks(s);
    return NSString::stringByTrimmingCharactersInSet(s, *NSCharacterSet::whitespaceCharacterSet());
}

Ref<DisplayList> MyUtilities::makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
    const std::vector<ABRecordRef>& records, ABRecordID groupId,
    const std::vector<ABRecordRef>* groupMembers, bool groupMark, bool) {
    std::unordered_set<ABRecordID> memberIds;
    if (groupMembers) memberIds = recordIds(*groupMembers);
    std::vector<Ref<DisplayListEntry>> rows;
    rows.reserve(records.size());
    RowBlocks blocks;
    for (const ABRecordRef& record : records)
        if (record)
            rows.push_back(blocks.make(makeRow(*this, record, groupId, groupMembers ? &memberIds : nullptr,
                                               groupMark)));
    return assembleSections(std::move(rows), false);
}

Ref<DisplayList> MyUtilities::makeDisplayArray_blockBasedWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
    const std::vector<ABRecordRef>& records, ABRecordID groupId,
    const std::vector<ABRecordRef>* groupMembers, bool groupMark, bool) {
    std::unordered_set<ABRecordID> memberIds;
    if (groupMembers) memberIds = recordIds(*groupMembers);
    const std::unordered_set<ABRecordID>* members = groupMembers ? &memberIds : nullptr;

    struct RecordKey {
        ABRecordID id;
        ABRecordType type;
    };
    std::vector<RecordKey> keys;
    std::vector<const ABRecordRef*> given;
    for (const ABRecordRef& record : records) {
        if (!record) continue;
        keys.push_back({ABRecordGetRecordID(record), ABRecordGetRecordType(record)});
        given.push_back(&record);
    }

    // Each worker fills its own slots, so no two threads write the same place.
    std::vector<Ref<DisplayListEntry>> rows(keys.size());
    unsigned n = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 8));
    n = std::min<unsigned>(n, std::max<size_t>(1, keys.size() / 256));
    auto work = [&](unsigned w) {
        MyUtilities utilities;
        RowBlocks blocks; // each worker's own
        ABAddressBookRef book = openAddressBook();
        for (size_t i = w; i < keys.size(); i += n) {
            ABRecordRef record;
            if (book && ABRecordGetRecordID(*given[i]) != kABRecordInvalidID)
                record = keys[i].type == kABGroupType
                             ? ABAddressBookGetGroupWithRecordID(book, keys[i].id)
                             : ABAddressBookGetPersonWithRecordID(book, keys[i].id);
            // A record the store does not hold (not yet saved) is read as given.
            if (!record) record = *given[i];
            rows[i] = blocks.make(makeRow(utilities, record, groupId, members, groupMark));
        }
    };
    std::vector<std::thread> workers;
    for (unsigned w = 1; w < n; ++w) workers.emplace_back(work, w);
    work(0);
    for (auto& t : workers) t.join();
    return assembleSections(std::move(rows), true);
}

Ref<DisplayList> MyUtilities::setUpDisplayListForGroupWithPersonIdAndGroupMark(ABRecordID personId,
                                                                               bool groupMark) {
    QuillbookAppDelegate* delegate = QuillbookAppDelegate::shared();
    std::vector<ABRecordRef> groups;
    if (delegate && delegate->addressBook)
        groups = ABAddressBookCopyArrayOfAllGroups(delegate->addressBook);
    return makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
        groups, personId, nullptr, groupMark, false);
}

Ref<DisplayList> MyUtilities::getFilteredArrayWithSearchingStringInAddressBook(
    const DisplayList& list, const std::string& text, const ABAddressBookRef& addressBook) {
    if (list.empty()) return nullptr;
    auto out = std::make_shared<DisplayList>();
    const RowSearch search(text, {kABPersonLastNameProperty}, addressBook);
    for (const auto& section : list) {
        if (!section) continue;
        if (text.empty()) {
            out->push_back(std::make_shared<DisplayListSection>(*section));
            continue;
        }
        std::vector<Ref<DisplayListEntry>> matching = search.matching(section->people);
        if (matching.empty()) continue;
        auto copy = std::make_shared<DisplayListSection>();
        copy->letter = section->letter;
        copy->people = std::move(matching);
        out->push_back(copy);
    }
    if (out->empty()) return nullptr;
    return out;
}

Ref<DisplayList> MyUtilities::getFilteredArrayUsingBlockWithSearchingStringInAddressBook(
    const DisplayList& list, const std::optional<std::string>& text,
    const ABAddressBookRef& addressBook) {
    if (!text || text->empty()) return std::make_shared<DisplayList>(list);
    auto out = std::make_shared<DisplayList>();
    const RowSearch search(*text, {kABPersonLastNameProperty, kABPersonFirstNameProperty}, addressBook);
    for (const auto& section : list) {
        if (!section) continue;
        std::vector<Ref<DisplayListEntry>> matching = search.matching(section->people);
        if (matching.empty()) continue;
        auto found = std::make_shared<DisplayListSection>();
        found->letter = section->letter;
        found->people = std::move(matching);
        out->push_back(found);
    }
    return out;
}

void MyUtilities::traverseDisplayListAndInsertNewPerson(DisplayList& list, const ABRecordRef& person) {
    if (!person) return;
    auto row = std::make_shared<DisplayListEntry>();
    row->personRecordID = ABRecordGetRecordID(person);
    row->sortAndDisplayName =
        trimNonVisableCharacters(getNonEmptyPropertyAndPersonRecord(row->personRecordID, person));
    row->checked = false;
    row->recordType = kABPersonType;
    const std::string key = firstCharacterOrHash(row->sortAndDisplayName);
    for (auto& section : list) {
        if (section && TextCompare::compare(section->letter, key) == 0) {
            section->people.push_back(row);
            sortRows(section->people);
            return;
        }
    }
    auto section = std::make_shared<DisplayListSection>();
    section->letter = sectionKeyOf(row->sortAndDisplayName);
    section->people.push_back(row);
    list.push_back(section);
    std::stable_sort(list.begin(), list.end(),
                     [](const Ref<DisplayListSection>& a, const Ref<DisplayListSection>& b) {
                         if (!a || !b) return (bool)a && !b;
                         return a->letter < b->letter;
                     });
}

void MyUtilities::traverseDisplayListAndUpdatePerson(DisplayList& list, const ABRecordRef& person) {
    if (!person) return;
    const ABRecordID id = ABRecordGetRecordID(person);
    // Collect the person's rows first, then change the list.
    std::vector<std::pair<Ref<DisplayListSection>, Ref<DisplayListEntry>>> found;
    for (const auto& section : list) {
        if (!section) continue;
        for (const auto& row : section->people)
            if (row->personRecordID == id && row->recordType == kABPersonType)
                found.emplace_back(section, row);
    }
    if (found.empty()) return;
    const std::string name = getNonEmptyPropertyAndPersonRecord(id, person);
    const std::string newFirst = firstCharacterOrHash(name);
    for (auto& [section, row] : found) {
        if (TextCompare::compare(newFirst, firstCharacterOrHash(row->sortAndDisplayName)) == 0) {
            row->sortAndDisplayName = name;
            continue;
        }
        std::erase(section->people, row);
        traverseDisplayListAndInsertNewPerson(list, person);
    }
}

void MyUtilities::traverseDisplayListAndDeletePerson(DisplayList& list, const ABRecordRef& person) {
    if (!person) return;
    deleteFirstPersonRow(list, ABRecordGetRecordID(person));
}

void MyUtilities::traverseDisplayListAndDeletePersonAndPersonID(DisplayList& list,
                                                                const ABRecordRef&,
                                                                ABRecordID personID) {
    deleteFirstPersonRow(list, personID);
}

void MyUtilities::traverseDisplayListAndMarkGroupMembership(DisplayList&, const ABRecordRef&) {}

std::optional<std::string> MyUtilities::getValueFromListWithIndexPathForKeyOfObject(
    const DisplayList& list, const NSIndexPath& indexPath, const std::string& key) {
    const DisplayListEntry* entry = rowAt(list, indexPath.section, indexPath.row);
    if (!entry) return std::string(" ");
    if (key == "personRecordID") return std::to_string(entry->personRecordID);
    if (key == "sortAndDisplayName") return entry->sortAndDisplayName;
    if (key == "checked") return std::string(entry->checked ? "1" : "0");
    return std::nullopt;
}

Ref<DisplayListEntry> MyUtilities::setValueToListWithIndexPathForKeyForObject(
    const DisplayList& list, const NSIndexPath& indexPath, const std::string& key,
    const PlistValue& value) {
    if (!rowAt(list, indexPath.section, indexPath.row)) return nullptr;
    Ref<DisplayListEntry> entry = list[indexPath.section]->people[indexPath.row];
    if (key == "personRecordID") {
        if (auto i = value.integerValue()) entry->personRecordID = (ABRecordID)*i;
    } else if (key == "sortAndDisplayName") {
        if (auto s = value.stringValue()) entry->sortAndDisplayName = *s;
    } else if (key == "checked") {
        if (auto b = value.boolValue()) entry->checked = *b;
        else if (auto i = value.integerValue()) entry->checked = *i != 0;
    }
    return entry;
}

Ref<ContactWrapper> MyUtilities::getContactWrapperFromListWithIndexPath(const DisplayList& list,
                                                                       const NSIndexPath& indexPath) {
    auto wrapper = std::make_shared<ContactWrapper>();
    const DisplayListEntry* entry = rowAt(list, indexPath.section, indexPath.row);
    if (!entry) {
        // Past the end the row's texts read " ": no id, no mark.
        wrapper->sortAndDisplayName = " ";
        return wrapper;
    }
    wrapper->sortAndDisplayName = entry->sortAndDisplayName;
    wrapper->personId = entry->personRecordID;
    wrapper->checkedForGroup = entry->checked;
    if (entry->recordType == kABPersonType) {
        std::vector<ABRecordRef> groups = groupsWithMemberId(entry->personRecordID);
        if (!groups.empty()) wrapper->ListOfGroupsBelongTo = std::move(groups);
    }
    return wrapper;
}

Ref<ContactWrapper> MyUtilities::setContactWrapperForGroup(const GroupPickerRow& row) {
    auto wrapper = std::make_shared<ContactWrapper>();
    wrapper->sortAndDisplayName = row.sortAndDisplayName;
    wrapper->personId = row.groupRecordID;
    wrapper->checkedForGroup = row.checkedForContact;
    return wrapper;
}

std::optional<GroupPickerRow> MyUtilities::getGroupNameAndMembersAtIndexWithCheckForContact(
    const NSIndexPath& indexPath, bool checkForContact) {
    const long row = indexPath.row;
    ABAddressBookRef book = openAddressBook();
    if (!book) return std::nullopt;
    std::vector<ABRecordRef> groups = ABAddressBookCopyArrayOfAllGroups(book);
    if (row < 0 || (size_t)row >= groups.size()) return std::nullopt;
    const ABRecordRef& group = groups[row];
    std::optional<std::string> name = ABRecordCopyStringValue(group, kABGroupNameProperty);
    if (!name || name->empty()) name = NSLocalizedString("Contacts");
    GroupPickerRow out;
    out.groupRecordID = ABRecordGetRecordID(group);
    out.checkedForContact = checkForContact;
    out.sortAndDisplayName =
        *name + stringWithFormat(" (%li)", (long)ABGroupCopyArrayOfAllMembers(group).size());
    return out;
}

ABRecordID recordIDOfContactListElement(const ContactListElement& element) {
    if (const ABRecordID* id = std::get_if<ABRecordID>(&element)) return *id;
    const Ref<DisplayListEntry>& row = std::get<Ref<DisplayListEntry>>(element);
    return row ? row->personRecordID : 0;
}

bool contactListNamesRecordID(const ContactList& list, ABRecordID recordID) {
    return std::any_of(list.begin(), list.end(),
                       [&](const ContactListElement& e) { return recordIDOfContactListElement(e) == recordID; });
}

void removeRecordIDFromContactList(ContactList& list, ABRecordID recordID) {
    std::erase_if(list, [&](const ContactListElement& e) { return recordIDOfContactListElement(e) == recordID; });
}

std::vector<ABRecordID> recordIDsOfContactList(const ContactList& list) {
    std::vector<ABRecordID> ids;
    ids.reserve(list.size());
    for (const ContactListElement& e : list) ids.push_back(recordIDOfContactListElement(e));
    return ids;
}
