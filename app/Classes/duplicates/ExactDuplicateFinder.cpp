#include "Classes/duplicates/ExactDuplicateFinder.h"

#include <algorithm>
#include <unordered_set>
#include "Classes/ContactPropertyTables.h"
#include "Classes/TextCompare.h"
#include "Classes/duplicates/MergeContactTableViewController.h"

namespace {

// A normalized text (trimmed of white space and line breaks, upper-cased, invisible characters
// removed at both ends) ready for the localized case-insensitive equality. Printable ASCII
// texts decide among themselves by their bytes, since such characters fold only with their
// own other case; any other pair goes through collation keys, made once per text.
struct ComparableText {
    std::string text;
    bool ascii = true;
    mutable std::optional<std::string> key;

    const std::string& collationKey() const {
        if (!key) key = TextCompare::sortKey(text);
        return *key;
    }
    bool equals(const ComparableText& o) const {
        if (text.empty() || o.text.empty()) return text.empty() && o.text.empty();
        if (ascii && o.ascii) return text == o.text;
        return text == o.text || collationKey() == o.collationKey();
    }
};

bool printableAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string normalizedText(const std::string& s) {
    if (printableAscii(s)) {
        size_t b = s.find_first_not_of(' ');
        if (b == std::string::npos) return {};
        size_t e = s.find_last_not_of(' ');
        std::string out = s.substr(b, e - b + 1);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return out;
    }
    return MyUtilities::trimNonVisableCharacters(
        TextCompare::uppercase(TextCompare::trimWhitespaceAndNewlines(s)));
}

ComparableText comparable(const std::optional<std::string>& value) {
    ComparableText t;
    if (value) t.text = normalizedText(*value);
    t.ascii = printableAscii(t.text);
    return t;
}

// A sorted set without repeats.
template <class T> void makeSet(std::vector<T>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// A multi-valued property reduced to the set its comparison looks at.
template <class T> struct PreparedSet {
    bool stored = false; // the contact stores a value for the property
    std::vector<T> values;
    bool operator==(const PreparedSet&) const = default;
};

} // namespace

struct ExactDuplicateFinder::Prepared {
    ABRecordRef person; // null: not in the book
    std::vector<ComparableText> texts; // the single-valued texts, in the order of textProperties
    std::optional<long> birthday;      // day number
    bool birthdayStored = false;
    PreparedSet<std::string> phones, urls, emails, relatedNames;
    PreparedSet<long> dates;
    // Dictionary multi-values keep their values for the comparison of the few pairs that get
    // that far.
    ABMultiValueRef instantMessages, addresses, socialProfiles;
    bool complete = false; // the fields after the phones and names have been read
    bool hasImage = false;
    size_t imageHash = 0;
    // Linked cards (filled by the walk that keeps them).
    bool linksRead = false;
    std::vector<ABRecordID> linkedIds; // itself included, sorted
};

namespace {

// The single-valued text properties of the test and the birthday, from the property table.
struct SingleProperties {
    std::vector<ABPropertyID> texts; // the first and last name first
    size_t names = 0;                // how many of them are names read up front
    bool birthday = false;
};

const SingleProperties& singleProperties() {
    static const SingleProperties props = [] {
        SingleProperties p;
        for (const auto& [label, property] : ContactPropertyTables::personDictionary()) {
            if (property == kABPersonBirthdayProperty) p.birthday = true;
            else p.texts.push_back(property);
        }
        // The first and last name tell most contacts apart: compare them first.
        auto names = std::stable_partition(p.texts.begin(), p.texts.end(), [](ABPropertyID id) {
            return id == kABPersonFirstNameProperty || id == kABPersonLastNameProperty;
        });
        p.names = size_t(names - p.texts.begin());
        return p;
    }();
    return props;
}

PreparedSet<std::string> textSet(const ABRecordRef& person, ABPropertyID property, bool digitsOnly,
                                 MyUtilities& utilities) {
    PreparedSet<std::string> out;
    ABValue value = ABRecordCopyValue(person, property);
    if (value.isNone()) return out;
    out.stored = true;
    ABMultiValueRef multi = value.multiValue();
    if (!multi) return out;
    for (const auto& entry : multi->entries()) {
        const std::string* s = entry.value.stringPointer();
        if (!s) continue;
        std::string v = digitsOnly ? utilities.removeAllbutNumberFromString(*s) : normalizedText(*s);
        if (!v.empty()) out.values.push_back(std::move(v));
    }
    makeSet(out.values);
    return out;
}

ABMultiValueRef storedMulti(const ABRecordRef& person, ABPropertyID property, bool& stored) {
    ABValue value = ABRecordCopyValue(person, property);
    stored = !value.isNone();
    return value.multiValue();
}

size_t hashOfImage(const ABRecordRef& person) {
    std::optional<ABData> data = ABPersonCopyImageData(person);
    if (!data) return 0;
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

} // namespace

ExactDuplicateFinder::ExactDuplicateFinder(ABAddressBookRef addressBook, Ref<MyUtilities> utilities)
    : book_(std::move(addressBook)), utilities_(utilities ? std::move(utilities) : std::make_shared<MyUtilities>()) {}

ExactDuplicateFinder::~ExactDuplicateFinder() = default;

ExactDuplicateFinder::Prepared& ExactDuplicateFinder::prepared(ABRecordID id) {
    auto [it, inserted] = cache_.try_emplace(id);
    if (!inserted) return *it->second;
    it->second = std::make_unique<Prepared>();
    Prepared& p = *it->second;
    p.person = book_ ? ABAddressBookGetPersonWithRecordID(book_, id) : nullptr;
    if (!p.person) return p;
    // What tells most contacts apart: the phones and the first and last name. The rest is
    // read when a pair agrees on these.
    p.phones = textSet(p.person, kABPersonPhoneProperty, true, *utilities_);
    const SingleProperties& single = singleProperties();
    p.texts.reserve(single.texts.size());
    for (size_t i = 0; i < single.names; ++i)
        p.texts.push_back(comparable(ABRecordCopyStringValue(p.person, single.texts[i])));
    return p;
}

void ExactDuplicateFinder::complete(Prepared& p) {
    if (p.complete || !p.person) return;
    p.complete = true;
    const ABRecordRef& person = p.person;
    const SingleProperties& single = singleProperties();
    for (size_t i = single.names; i < single.texts.size(); ++i)
        p.texts.push_back(comparable(ABRecordCopyStringValue(person, single.texts[i])));
    if (single.birthday) {
        if (std::optional<NSDate> date = ABRecordCopyDateValue(person, kABPersonBirthdayProperty))
            p.birthday = MergeContactTableViewController::dayNumberOfDate(*date);
    }
    for (const auto& [label, property] : ContactPropertyTables::multiValueStringPropertyDictionary()) {
        if (property == kABPersonEmailProperty) p.emails = textSet(person, property, false, *utilities_);
        else if (property == kABPersonURLProperty) p.urls = textSet(person, property, false, *utilities_);
    }
    p.relatedNames = textSet(person, kABPersonRelatedNamesProperty, false, *utilities_);

    bool stored = false;
    p.instantMessages = storedMulti(person, kABPersonInstantMessageProperty, stored);
    if (!stored) p.instantMessages = nullptr;
    p.addresses = storedMulti(person, kABPersonAddressProperty, stored);
    if (!stored) p.addresses = nullptr;
    p.socialProfiles = storedMulti(person, kABPersonSocialProfileProperty, stored);
    if (!stored) p.socialProfiles = nullptr;

    ABValue dates = ABRecordCopyValue(person, kABPersonDateProperty);
    p.dates.stored = !dates.isNone();
    if (ABMultiValueRef multi = dates.multiValue())
        for (const auto& entry : multi->entries())
            if (std::optional<NSDate> d = entry.value.dateValue())
                p.dates.values.push_back(MergeContactTableViewController::dayNumberOfDate(*d));
    makeSet(p.dates.values);

    p.hasImage = ABPersonHasImageData(person);
    if (p.hasImage) p.imageHash = hashOfImage(person);
}

namespace {

// Neither stores the property: equal; only one: differs; both: equal when neither has an
// entry, else the dictionary comparison decides.
bool equalDictionaryMulti(const ABMultiValueRef& a, const ABMultiValueRef& b, MyUtilities& utilities) {
    if (!a || !b) return !a && !b;
    if (ABMultiValueGetCount(a) == 0 && ABMultiValueGetCount(b) == 0) return true;
    return utilities.compareMultiDictValueAndMultiDict2(a, b);
}

bool equalImages(const ABRecordRef& a, const ABRecordRef& b) {
    return ABPersonCopyImageData(a) == ABPersonCopyImageData(b);
}

} // namespace

bool ExactDuplicateFinder::equal(Prepared& a, Prepared& b) {
    if (!a.person || !b.person) return false;
    if (!(a.phones == b.phones)) return false;
    const size_t names = singleProperties().names;
    for (size_t i = 0; i < names; ++i)
        if (!a.texts[i].equals(b.texts[i])) return false;
    complete(a);
    complete(b);
    for (size_t i = names; i < a.texts.size(); ++i)
        if (!a.texts[i].equals(b.texts[i])) return false;
    if (a.birthday != b.birthday) return false;
    if (!(a.emails == b.emails) || !(a.urls == b.urls)) return false;
    if (!equalDictionaryMulti(a.instantMessages, b.instantMessages, *utilities_)) return false;
    if (!equalDictionaryMulti(a.addresses, b.addresses, *utilities_)) return false;
    if (!(a.dates == b.dates)) return false;
    if (!(a.relatedNames == b.relatedNames)) return false;
    if (!equalDictionaryMulti(a.socialProfiles, b.socialProfiles, *utilities_)) return false;
    // Two pictures must be the same picture, so that removing one loses nothing.
    if (a.hasImage != b.hasImage) return false;
    if (a.hasImage && (a.imageHash != b.imageHash || !equalImages(a.person, b.person))) return false;
    return true;
}

bool ExactDuplicateFinder::isPersonDuplicated(ABRecordID first, ABRecordID second) {
    Prepared& a = prepared(first);
    Prepared& b = prepared(second);
    return equal(a, b);
}

ExactFindResult ExactDuplicateFinder::walk(const DisplayList& list, ABRecordID resumeFrom, bool keepLinkedCards,
                                           const std::atomic<bool>& memoryWarning,
                                           const std::function<void(size_t, size_t)>& progress) {
    ExactFindResult result;
    std::unordered_set<ABRecordID> listed;

    // A resume point that the walked list does not hold would never be reached: start over.
    ABRecordID R = resumeFrom;
    bool held = false;
    for (const auto& section : list) {
        if (!section) continue;
        for (const auto& entry : section->people)
            if (entry && entry->personRecordID == R) held = true;
    }
    if (!held) R = 0;

    auto list_ = [&](const Ref<DisplayListEntry>& entry) {
        if (listed.insert(entry->personRecordID).second) result.found.push_back(entry);
    };
    auto linksOf = [&](Prepared& q) -> const Prepared& {
        if (!q.linksRead) {
            q.linksRead = true;
            if (q.person)
                for (const ABRecordRef& card : ABPersonCopyArrayOfAllLinkedPeople(q.person))
                    q.linkedIds.push_back(ABRecordGetRecordID(card));
            makeSet(q.linkedIds);
        }
        return q;
    };
    auto linkedWith = [](const Prepared& p, ABRecordID id) {
        return std::binary_search(p.linkedIds.begin(), p.linkedIds.end(), id);
    };
    auto hasOtherCards = [](const Prepared& p) { return p.person && p.linkedIds.size() != 1; };

    bool reached = false;
    ABRecordID P = 0;
    bool stopped = false;
    const size_t sections = list.size();
    for (size_t s = 0; s < sections && !stopped && !memoryWarning; ++s) {
        if (progress) progress((size_t)s + 1, (size_t)sections);
        static const std::vector<Ref<DisplayListEntry>> kNone;
        const std::vector<Ref<DisplayListEntry>>& people = list[s] ? list[s]->people : kNone;
        for (size_t runStart = 0; runStart < people.size() && !stopped && !memoryWarning; runStart += kRunLength) {
            const size_t runEnd = std::min(people.size(), runStart + kRunLength);
            // The run's contacts by position, and the ones already matched in this run.
            std::vector<Prepared*> at(runEnd - runStart, nullptr);
            std::vector<char> matched(runEnd - runStart, 0);
            auto preparedAt = [&](size_t position) -> Prepared& {
                Prepared*& slot = at[position - runStart];
                if (!slot) slot = &prepared(people[position]->personRecordID);
                return *slot;
            };
            for (size_t k = runStart; k < runEnd && !stopped && !memoryWarning; ++k) {
                const Ref<DisplayListEntry>& base = people[k];
                if (!base) continue;
                const ABRecordID K = base->personRecordID;
                if (K == R) reached = true;
                if (!listed.count(K) && (R == 0 || reached)) {
                    if (!keepLinkedCards) matched[k - runStart] = 1;
                    const size_t last = std::min(runEnd, k + 1 + kFollowers);
                    for (size_t f = k + 1; f < last && !memoryWarning; ++f) {
                        const Ref<DisplayListEntry>& follower = people[f];
                        if (!follower) continue;
                        const ABRecordID F = follower->personRecordID;
                        if (!keepLinkedCards) {
                            if (matched[f - runStart]) continue;
                            if (!equal(preparedAt(k), preparedAt(f))) continue;
                            if (!listed.count(F)) {
                                matched[f - runStart] = 1;
                                list_(follower);
                            }
                            P = K;
                            continue;
                        }
                        const Prepared& baseCards = linksOf(preparedAt(k));
                        const Prepared& followerCards = linksOf(preparedAt(f));
                        // Two cards of one linked person are never duplicates of each other.
                        if (baseCards.person && followerCards.person && linkedWith(baseCards, F) &&
                            linkedWith(followerCards, K))
                            continue;
                        if (!equal(preparedAt(k), preparedAt(f))) continue;
                        if (memoryWarning) break;
                        if (listed.count(F)) continue;
                        if (!hasOtherCards(followerCards)) {
                            list_(follower);
                            P = K;
                        } else if (!hasOtherCards(baseCards)) {
                            list_(base);
                            P = F;
                        } else {
                            P = F;
                        }
                    }
                }
                if (result.found.size() > kStopAbove) stopped = true;
                else if (s + 1 == sections && k + 1 == people.size()) P = 0;
            }
            // A run's contacts are compared within it only: what was prepared for them goes
            // with it, so the walk holds one run's values however large the book.
            for (size_t position = runStart; position < runEnd; ++position)
                if (at[position - runStart]) cache_.erase(people[position]->personRecordID);
        }
    }
    result.resumePoint = P;
    return result;
}
