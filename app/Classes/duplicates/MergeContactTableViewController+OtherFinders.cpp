// The Advanced and Extensive finders.
//
// The Advanced finder pairs each contact with the first contact, among those the address book's
// name search finds for its name words, whose name parts are the same set, that holds all of
// its values or is held by it, or whose name is the same words in another order with nothing
// else contradicting. Contacts without a name are paired by containment with every contact,
// and those holding no middle name, e-mail address or phone number are filed into "No Name".
#include "Classes/duplicates/MergeContactTableViewController.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <span>
#include <thread>
#include <unordered_map>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/TextCompare.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSString.h"

namespace {

// Texts sorted, each once: a set in one allocation (most names are one or two words).
using WordList = std::vector<std::string>;

// The parts of a name split at every blank.
WordList wordsOf(const std::string& normalized) {
    WordList out;
    size_t start = 0;
    while (true) {
        size_t blank = normalized.find(' ', start);
        out.push_back(normalized.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool holds(const WordList& words, const std::string& word) {
    return std::binary_search(words.begin(), words.end(), word);
}

// Whether every text of the sorted range a is in the sorted range b (sets or sorted vectors).
template <class A, class B> bool isSubset(const A& a, const B& b) {
    return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

// A name as the finder compares it: present or not, normalized, its words, and the collation
// key of the trimmed text (equal keys exactly when the containment test finds the texts equal).
struct NamePart {
    bool present = false; // the contact has the value at all
    std::optional<std::string> normalized; // none for a missing or empty name
    WordList words;
    std::string key;
    WordList textWords; // the text's own words, split at blanks: the name searches

    static NamePart of(const ABRecordRef& person, ABPropertyID property, MyUtilities& utilities) {
        std::optional<std::string> text = ABRecordCopyStringValue(person, property);
        return text ? ofText(*text, utilities) : NamePart();
    }
    static NamePart ofText(const std::string& text, MyUtilities& utilities) {
        NamePart part;
        part.present = true;
        part.key = TextCompare::sortKey(TextCompare::trimWhitespaceAndNewlines(text));
        part.textWords = wordsOf(text);
        std::string n = utilities.normalizedString(text);
        if (n.empty()) return part;
        part.words = wordsOf(n);
        part.normalized = std::move(n);
        return part;
    }
    // The containment test conflicts on this name unless one side lacks it or both are equal.
    bool compatibleWith(const NamePart& other) const { return !present || !other.present || key == other.key; }
};

// The name-part set (MyUtilities::getSetOfNameAndDividedParts) from the names already read:
// each present name normalized, and its words; sorted, each once (one allocation per person
// where a set would make one per part).
using PartList = WordList;
PartList partsOf(const NamePart& first, const NamePart& last) {
    PartList parts;
    for (const NamePart* part : {&first, &last}) {
        if (!part->present) continue;
        if (!part->normalized) { // normalized to nothing: the empty text, as its one word too
            parts.push_back("");
            continue;
        }
        parts.push_back(*part->normalized);
        parts.insert(parts.end(), part->words.begin(), part->words.end());
    }
    std::sort(parts.begin(), parts.end());
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    return parts;
}

// What one find knows of each person, computed once; its names and company point into the
// NameTable of its part of the book.
struct AdvancedFields {
    ABRecordRef person;
    ABRecordID id = kABRecordInvalidID;
    uint64_t partsKey = 0; // of the name-part set, which is made again from the names when needed
    const NamePart* first = nullptr;
    const NamePart* last = nullptr;
    const std::optional<std::string>* company = nullptr; // normalized
    std::bitset<128> present;           // which compared properties hold a value
    bool searchable = false;            // has a name the address book's name search can find
};

// The names and companies of a part of the book, each distinct text normalized, keyed and
// split once (a book repeats its first names, last names and companies many times). The
// parts of a book are made on threads of their own, each with its own table: collation keys
// and case mapping are most of what reading a big book's names costs.
class NameTable {
public:
    explicit NameTable(MyUtilities& utilities) : utilities_(utilities) {}
    const NamePart* name(std::optional<std::string>& text) {
        if (!text) return &absent();
        auto it = names_.find(*text);
        if (it == names_.end()) {
            NamePart part = NamePart::ofText(*text, utilities_);
            it = names_.emplace(std::move(*text), std::move(part)).first;
        }
        return &it->second;
    }
    const std::optional<std::string>* company(std::optional<std::string>& text) {
        if (!text) return &noCompany();
        auto it = companies_.find(*text);
        if (it == companies_.end()) {
            std::optional<std::string> normalized = utilities_.normalizedString(*text);
            it = companies_.emplace(std::move(*text), std::move(normalized)).first;
        }
        return &it->second;
    }
    static const NamePart& absent() {
        static const NamePart none;
        return none;
    }
    static const std::optional<std::string>& noCompany() {
        static const std::optional<std::string> none;
        return none;
    }

private:
    MyUtilities& utilities_;
    std::unordered_map<std::string, NamePart> names_;
    std::unordered_map<std::string, std::optional<std::string>> companies_;
};

// Record ids to places in the find's table of people: one array where the ids are dense (a
// store's are), a map otherwise; an id held twice (unsaved people) finds its last place.
class PositionOfID {
public:
    static constexpr size_t kNone = SIZE_MAX;
    PositionOfID(const std::vector<AdvancedFields>& fields, size_t count) {
        ABRecordID top = -1;
        for (size_t i = 0; i < count; ++i) top = std::max(top, fields[i].id);
        if (top >= 0 && (size_t)top <= 4 * count + 1024) dense_.assign((size_t)top + 1, kNone);
        for (size_t i = 0; i < count; ++i) {
            const ABRecordID id = fields[i].id;
            if (id >= 0 && (size_t)id < dense_.size()) dense_[(size_t)id] = i;
            else sparse_[id] = i;
        }
    }
    size_t find(ABRecordID id) const {
        if (id >= 0 && (size_t)id < dense_.size()) return dense_[(size_t)id];
        auto it = sparse_.find(id);
        return it == sparse_.end() ? kNone : it->second;
    }

private:
    std::vector<size_t> dense_;
    std::unordered_map<ABRecordID, size_t> sparse_;
};

// The indexes below are keyed by hashes of texts: two keys that collide only add a candidate,
// which the match test then turns down, and no key text is built or stored per person.
uint64_t hashOf(const std::string& text) { return std::hash<std::string>{}(text); }

// Words as one key, in the order given (a set's order, or a subset taken from it in order).
uint64_t foldHash(uint64_t h, uint64_t word) { return (h ^ word) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull; }
template <class Texts> uint64_t keyOf(const Texts& texts) {
    uint64_t h = 0;
    for (const std::string& t : texts) h = foldHash(h, hashOf(t));
    return h;
}

const std::string kAbsent = "\x01";

// A name's key for the containment test's name condition: equal keys or an absent name.
uint64_t nameKey(const NamePart& part) { return hashOf(part.present ? part.key : kAbsent); }
const uint64_t kAbsentKey = hashOf(kAbsent);
uint64_t namesKey(uint64_t first, uint64_t last) { return foldHash(foldHash(1, first), last); }

// Where each person of one find may be found as a partner, by the exact keys each match
// needs. A person no name search can find is never a candidate and is not indexed.
//
// Each index is one array of people sorted by key, and a table from a key to its run of that
// array, made once all are added: a find over 50,000 contacts fills nine of them, and lists
// per key would cost an allocation per person and key.
class KeyIndex {
public:
    void add(uint64_t key, size_t i) { entries_.push_back({key, (uint32_t)i, (uint32_t)entries_.size()}); }
    // Ends the adding; runs keep the order people were added in.
    void seal() {
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.key != b.key ? a.key < b.key : a.order < b.order;
        });
        people_.resize(entries_.size());
        size_t keys = 0;
        for (size_t i = 0; i < entries_.size(); ++i) {
            people_[i] = entries_[i].person;
            if (i == 0 || entries_[i].key != entries_[i - 1].key) ++keys;
        }
        size_t n = 16;
        while (n < 2 * keys) n *= 2;
        slots_.assign(n, Slot{});
        for (size_t b = 0; b < entries_.size();) {
            size_t e = b + 1;
            while (e < entries_.size() && entries_[e].key == entries_[b].key) ++e;
            size_t at = slotOf(entries_[b].key);
            while (slots_[at].end != 0) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = Slot{entries_[b].key, (uint32_t)b, (uint32_t)e};
            b = e;
        }
        entries_ = {};
    }
    std::span<const uint32_t> find(uint64_t key) const {
        if (slots_.empty()) return {};
        for (size_t at = slotOf(key); slots_[at].end != 0; at = (at + 1) & (slots_.size() - 1))
            if (slots_[at].key == key) return {people_.data() + slots_[at].begin, slots_[at].end - slots_[at].begin};
        return {};
    }

private:
    // Places in the find's table of people fit 32 bits: a book holds fewer people.
    struct Slot {
        uint64_t key = 0;
        uint32_t begin = 0, end = 0; // end 0: an empty slot
    };
    size_t slotOf(uint64_t key) const { return (size_t)((key * 0x9E3779B97F4A7C15ull) >> 20) & (slots_.size() - 1); }
    struct Entry {
        uint64_t key;
        uint32_t person;
        uint32_t order; // of adding
    };
    std::vector<Entry> entries_;
    std::vector<uint32_t> people_;
    std::vector<Slot> slots_;
};

struct CandidateIndexes {
    using Index = KeyIndex;
    Index byParts;                    // the name-part set: equal sets
    Index byNames, byFirst, byLast;   // first and last name keys: containment
    Index byWordSet;                  // all name words: a subset of another's parts
    Index bySharedWord;               // words in both first and last name: a superset
    Index byFirstOnlyWord, byLastOnlyWord;
    Index byCompany;                  // no first or last name

    void add(const AdvancedFields& f, size_t i) {
        if (!f.searchable) return;
        byParts.add(f.partsKey, i);
        const NamePart& first = *f.first;
        const NamePart& last = *f.last;
        const uint64_t kf = nameKey(first), kl = nameKey(last);
        byNames.add(namesKey(kf, kl), i);
        byFirst.add(kf, i);
        byLast.add(kl, i);
        const bool hasF = first.normalized.has_value(), hasL = last.normalized.has_value();
        if (hasF && hasL) {
            WordList all;
            std::set_union(first.words.begin(), first.words.end(), last.words.begin(), last.words.end(),
                           std::back_inserter(all));
            byWordSet.add(keyOf(all), i);
            for (const std::string& w : first.words)
                if (holds(last.words, w)) bySharedWord.add(hashOf(w), i);
        } else if (hasF) {
            byWordSet.add(keyOf(first.words), i);
            for (const std::string& w : first.words) byFirstOnlyWord.add(hashOf(w), i);
        } else if (hasL) {
            byWordSet.add(keyOf(last.words), i);
            for (const std::string& w : last.words) byLastOnlyWord.add(hashOf(w), i);
        } else if (*f.company) {
            byCompany.add(hashOf(**f.company), i);
        }
    }
    void seal() {
        for (Index* index : {&byParts, &byNames, &byFirst, &byLast, &byWordSet, &bySharedWord, &byFirstOnlyWord,
                             &byLastOnlyWord, &byCompany})
            index->seal();
    }
    static std::span<const uint32_t> find(const Index& index, uint64_t key) { return index.find(key); }
};

// The name search's properties and those of the composite name: a person without any of them
// is found by no name search.
bool isSearchable(const ABRecordRef& person) {
    for (ABPropertyID p : {kABPersonFirstNameProperty, kABPersonLastNameProperty, kABPersonMiddleNameProperty,
                           kABPersonNicknameProperty, kABPersonFirstNamePhoneticProperty,
                           kABPersonLastNamePhoneticProperty, kABPersonMiddleNamePhoneticProperty,
                           kABPersonOrganizationProperty, kABPersonPrefixProperty, kABPersonSuffixProperty})
        if (std::optional<std::string> text = ABRecordCopyStringValue(person, p); text && !text->empty()) return true;
    return false;
}

// More subsets than this of one contact's name parts are not looked up: its candidates are
// walked one by one instead.
constexpr size_t kMostSubsetWords = 10;

// P: the other contact's name-part set, sorted; W: its whole names (holds(text)).
template <class Parts, class Whole>
bool nameHalf(const NamePart& first, const NamePart& last, const std::optional<std::string>& company,
              const Parts& P, const Whole& holds) {
    const bool hasF = first.normalized.has_value(), hasL = last.normalized.has_value();
    if (hasF && hasL) {
        const bool differ = *first.normalized != *last.normalized;
        if (isSubset(first.words, P) && isSubset(last.words, P) && differ) return true;
        if (isSubset(P, first.words) && isSubset(P, last.words) && differ) return true;
        std::vector<std::string> both;
        std::set_union(first.words.begin(), first.words.end(), last.words.begin(), last.words.end(),
                       std::back_inserter(both));
        return std::equal(both.begin(), both.end(), P.begin(), P.end());
    }
    if (hasF) return isSubset(first.words, P) || isSubset(P, first.words);
    if (hasL) return isSubset(last.words, P) || isSubset(P, last.words);
    if (company && holds(*company)) return true;
    return P.empty();
}

bool hasValues(const ABRecordRef& person, ABPropertyID property) {
    ABMultiValueRef m = ABRecordCopyValue(person, property).multiValue();
    return m && ABMultiValueGetCount(m) > 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pieces of the Advanced finder

bool MergeContactTableViewController::isDupPersonIdArrayValidInAddressBook(const std::vector<MergeListEntry>& groups,
                                                                           const ABAddressBookRef& addressBook) {
    for (const MergeListEntry& g : groups)
        for (ABRecordID id : g.shownIDs())
            if (!ABAddressBookGetPersonWithRecordID(addressBook, id)) return false;
    return true;
}

void MergeContactTableViewController::addIdArrayToPersonRefSetInAddressBook(const std::vector<ABRecordID>& ids,
                                                                            std::unordered_set<ABRecordID>& set,
                                                                            const ABAddressBookRef& addressBook) {
    for (ABRecordID id : ids)
        if (ABAddressBookGetPersonWithRecordID(addressBook, id)) set.insert(id);
}

bool MergeContactTableViewController::checkBirthdayForDisorderedNameSecondPerson(const ABRecordRef& first,
                                                                                 const ABRecordRef& second) {
    std::optional<NSDate> a = ABRecordCopyValue(first, kABPersonBirthdayProperty).dateValue();
    std::optional<NSDate> b = ABRecordCopyValue(second, kABPersonBirthdayProperty).dateValue();
    if (!a || !b) return true;
    return compareDatesAndDate2(a, b);
}

bool MergeContactTableViewController::isNameDisorderedForPersonForDividedSetAndUndividedSet(
    const ABRecordRef& person, const std::set<std::string>& dividedSet, const std::set<std::string>& undividedSet) {
    const NamePart first = NamePart::of(person, kABPersonFirstNameProperty, *theUtilities);
    const NamePart last = NamePart::of(person, kABPersonLastNameProperty, *theUtilities);
    std::optional<std::string> company;
    if (auto text = ABRecordCopyStringValue(person, kABPersonOrganizationProperty))
        company = theUtilities->normalizedString(*text);
    return nameHalf(first, last, company, dividedSet,
                    [&](const std::string& text) { return undividedSet.count(text) > 0; });
}

bool MergeContactTableViewController::comparePeopleWithDisorderedNamesForDividedSetAndUndividedSetAndTheOtherPerson(
    const ABRecordRef& person, const std::set<std::string>& dividedSet, const std::set<std::string>& undividedSet,
    const ABRecordRef& other, const ABAddressBookRef& addressBook, const StopToken& stop) {
    return isNameDisorderedForPersonForDividedSetAndUndividedSet(person, dividedSet, undividedSet) &&
           checkBirthdayForDisorderedNameSecondPerson(other, person) && !stop.stopRequested() &&
           isOneContainsAnotherSecondPersonWithException(ABRecordGetRecordID(other), ABRecordGetRecordID(person),
                                                         &exceptionDict, addressBook, stop);
}

// ---------------------------------------------------------------------------------------------
// The Advanced find

void MergeContactTableViewController::doActualFindWorkAdvanced_InAddressBook(const ABAddressBookRef& addressBook) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // 1. The previous result is kept while nothing changed.
    if (lookForDupOptionChanged) {
        lookForDupOptionChanged = false;
    } else {
        MergeResultList::Form form = MergeResultList::Form::Groups;
        std::vector<MergeListEntry> previous = listCopyOnMainThread(&form);
        if (!previous.empty() && form == MergeResultList::Form::Groups &&
            isDupPersonIdArrayValidInAddressBook(previous, addressBook) && !hasTakenMergedAction) {
            comparedPeopleSet.clear();
            return;
        }
    }
    // 2.
    const StopToken stop = memoryWarnings.token();
    isMemoryWarning = false;
    performSelectorOnMainThread([&] {
        totalDuplicates = 0;
        duplicatedContactArray.reset(MergeResultList::Form::Groups);
        if (isViewLoaded()) tableView()->reloadData();
    }, true);
    if (app) app->isWorkingOnAddressbook = true;
    const bool keepLinkedCards = app && !app->deleteLinkedCard;

    // 3. Every person's compared values and the nameless set.
    const std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(addressBook);
    std::vector<std::pair<ABPropertyID, bool>> compared; // property, multi-valued
    for (const auto& [label, property] : multiValueStringPropertyDictionary) compared.push_back({property, true});
    for (const auto& [label, property] : personDictionary) compared.push_back({property, false});
    for (const auto& [label, property] : multiValueDictionaryPropertyDictionary) compared.push_back({property, true});
    compared.push_back({kABPersonDateProperty, true});
    if (compared.size() > 128) compared.resize(128);

    std::vector<AdvancedFields> fields(people.size());
    struct Texts {
        std::optional<std::string> first, last, company;
    };
    std::vector<Texts> texts(people.size());
    std::vector<size_t> nameless;
    bool stopped = false;
    size_t read = 0;
    for (; read < people.size(); ++read) {
        if (stop.stopRequested()) {
            stopped = true;
            break;
        }
        const size_t i = read;
        const ABRecordRef& p = people[i];
        AdvancedFields& f = fields[i];
        f.person = p;
        f.id = ABRecordGetRecordID(p);
        texts[i] = {ABRecordCopyStringValue(p, kABPersonFirstNameProperty),
                    ABRecordCopyStringValue(p, kABPersonLastNameProperty),
                    ABRecordCopyStringValue(p, kABPersonOrganizationProperty)};
        f.searchable = isSearchable(p);
        for (size_t k = 0; k < compared.size(); ++k)
            f.present[k] = compared[k].second ? hasValues(p, compared[k].first)
                                              : !ABRecordCopyValue(p, compared[k].first).isNone();
        if (!ABRecordCopyCompositeName(p)) nameless.push_back(i);
    }
    // The names of the people read, a slice of the book per thread; the texts are only moved
    // into the tables, which live as long as the fields pointing into them.
    const size_t sliced = stopped ? 0 : read;
    const size_t threads = std::min<size_t>({8, std::max(1u, std::thread::hardware_concurrency()), 1 + sliced / 2000});
    std::vector<std::unique_ptr<NameTable>> tables;
    for (size_t t = 0; t < threads; ++t) tables.push_back(std::make_unique<NameTable>(*theUtilities));
    auto nameSlice = [&](size_t t) {
        NameTable& table = *tables[t];
        for (size_t i = sliced * t / threads; i < sliced * (t + 1) / threads; ++i) {
            AdvancedFields& f = fields[i];
            f.first = table.name(texts[i].first);
            f.last = table.name(texts[i].last);
            f.company = table.company(texts[i].company);
            f.partsKey = keyOf(partsOf(*f.first, *f.last));
        }
    };
    {
        std::vector<std::thread> workers;
        for (size_t t = 1; t < threads; ++t) workers.emplace_back(nameSlice, t);
        nameSlice(0);
        for (std::thread& t : workers) t.join();
    }
    for (size_t i = sliced; i < fields.size(); ++i) { // not read (a stop): no name
        fields[i].first = fields[i].last = &NameTable::absent();
        fields[i].company = &NameTable::noCompany();
    }
    texts = {};
    const PositionOfID indexOf(fields, read);
    // The nameless people as indexes in ascending record id, and which of them go into "No Name"
    // (no middle name, e-mail address or phone number).
    std::erase_if(nameless, [&](size_t i) { return comparedPeopleSet.count(fields[i].id) > 0; });
    std::sort(nameless.begin(), nameless.end(), [&](size_t a, size_t b) { return fields[a].id < fields[b].id; });
    std::vector<bool> fileable;
    for (size_t i : nameless) {
        const ABRecordRef& p = fields[i].person;
        fileable.push_back(!ABRecordCopyValue(p, kABPersonMiddleNameProperty) && !hasValues(p, kABPersonEmailProperty) &&
                           !hasValues(p, kABPersonPhoneProperty));
    }
    bool namelessFiled = false; // every fileable one is in noNamePeopleSet

    // The indexes of this find, each list in ascending record id. The nameless people are
    // indexed by their values: only a contact sharing a value with one can hold it or be held
    // by it (one without values is looked at by every contact).
    const bool plain = advancedPlainWalk;
    auto distinctValueKeys = [&](const ABRecordRef& p, const std::unordered_set<ABPropertyID>* only) {
        std::vector<std::string> keys = containmentValueKeys(p, only);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    };
    CandidateIndexes indexes;
    std::unordered_map<std::string, std::vector<size_t>> namelessByValue; // positions in `nameless`
    std::vector<size_t> namelessWithoutValues;
    std::vector<size_t> namelessKeyCount(nameless.size(), 0); // distinct value keys of each
    std::unordered_set<ABPropertyID> namelessProperties; // where some nameless person has a value
    if (!plain && !stopped) {
        std::vector<size_t> byID(fields.size());
        for (size_t i = 0; i < byID.size(); ++i) byID[i] = i;
        std::sort(byID.begin(), byID.end(), [&](size_t a, size_t b) { return fields[a].id < fields[b].id; });
        for (size_t i : byID) indexes.add(fields[i], i);
        indexes.seal();
        for (size_t k = 0; k < nameless.size(); ++k) {
            const AdvancedFields& c = fields[nameless[k]];
            if (c.present.none()) {
                namelessWithoutValues.push_back(k);
                continue;
            }
            for (size_t b = 0; b < compared.size(); ++b)
                if (c.present[b]) namelessProperties.insert(compared[b].first);
            std::vector<std::string> keys = distinctValueKeys(c.person, nullptr);
            namelessKeyCount[k] = keys.size();
            for (const std::string& key : keys) namelessByValue[key].push_back(k);
        }
    }

    // The name searches of one find, each asked once; results in ascending record id. Most
    // contacts only need to know whether a few candidates are among the results: that is
    // asked of the candidates themselves (the search's words, made once per name), so the
    // job's handle need not build a name index of the whole book beside the find's own.
    std::unordered_map<std::string, std::vector<ABRecordID>> searches;
    auto search = [&](const std::string& name) -> const std::vector<ABRecordID>& {
        auto it = searches.find(name);
        if (it != searches.end()) return it->second;
        std::vector<ABRecordID> ids;
        for (const ABRecordRef& r : ABAddressBookCopyPeopleWithName(addressBook, name)) ids.push_back(ABRecordGetRecordID(r));
        std::sort(ids.begin(), ids.end());
        return searches.emplace(name, std::move(ids)).first->second;
    };
    std::unordered_map<std::string, std::vector<std::string>> searchWordsOf;
    auto searchWords = [&](const std::string& name) -> const std::vector<std::string>& {
        auto it = searchWordsOf.find(name);
        if (it == searchWordsOf.end()) it = searchWordsOf.emplace(name, ABPersonCopyNameSearchWords(name)).first;
        return it->second;
    };
    auto foundByAny = [&](const ABRecordRef& person, const std::vector<std::string>& names) {
        for (const std::string& q : names)
            if (ABPersonMatchesNameSearchWords(person, searchWords(q))) return true;
        return false;
    };
    // Containment of two people; the presence of values rules most pairs out at once, since
    // one contact can hold the other's values only when it has a value wherever the other has.
    auto contains = [&](const AdvancedFields& v, const AdvancedFields& c) {
        if ((v.present & c.present) != c.present && (v.present & c.present) != v.present) return false;
        if (!v.first->compatibleWith(*c.first) || !v.last->compatibleWith(*c.last)) return false;
        return isOneContainsAnotherSecondPerson(v.id, c.id, addressBook, stop);
    };

    std::vector<std::vector<ABRecordID>> groups;
    std::set<std::vector<ABRecordID>> listedGroups;
    std::unordered_set<ABRecordID> grouped;
    long total = 0;
    const size_t N = people.size();
    std::vector<std::string> lastQueries; // the words of the last contact whose candidates count
    size_t lastCandidatesOf = SIZE_MAX, lastClearedAt = 0;
    for (size_t n = 0; n < N && !stopped; ++n) {
        // 4.1 (the bar moves by whole percents: a post per person would cost more than the
        // comparisons of most of them)
        if (n == 0 || n + 1 == N || (n + 1) * 100 / N != n * 100 / N) postProgress(n + 1, N);
        if (stop.stopRequested()) {
            stopped = true;
            break;
        }
        const AdvancedFields& v = fields[n];
        // 4.2, 4.3
        if (!hasTakenMergedAction) {
            comparedPeopleSet.clear();
            lastClearedAt = n;
        }
        if (comparedPeopleSet.count(v.id)) continue;
        comparedPeopleSet.insert(v.id);
        if (comparedPeopleSet.size() + 1 == N) comparedPeopleSet.clear();
        if (grouped.count(v.id)) continue;

        // 4.5 Candidates: the name searches for each name word. The search for a whole name
        // finds the people holding all of its words, who are among those found for any one of
        // them, so it adds no candidate and is not asked.
        std::vector<std::string> queries;
        for (const NamePart* name : {v.first, v.last})
            queries.insert(queries.end(), name->textWords.begin(), name->textWords.end());
        // The searches' results, asked for only where every one of them is wanted (a walk over
        // all candidates, the compared set after a merge): most contacts meet no indexed
        // partner but themselves, and each of their words (a number in a name, say) would be a
        // search of its own.
        std::vector<const std::vector<ABRecordID>*> found;
        bool searched = false;
        auto searchAll = [&] {
            if (searched) return;
            searched = true;
            for (const std::string& q : queries) found.push_back(&search(q));
        };
        if (stop.stopRequested()) {
            stopped = true;
            break;
        }
        const PartList parts = partsOf(*v.first, *v.last);
        // v's whole names: each present one normalized, "" for one normalized to nothing.
        auto whole = [&](const std::string& text) {
            for (const NamePart* name : {v.first, v.last})
                if (name->present && name->normalized.value_or("") == text) return true;
            return false;
        };
        auto matches = [&](const AdvancedFields& c) {
            return (c.partsKey == v.partsKey && partsOf(*c.first, *c.last) == parts) || contains(v, c) ||
                   (nameHalf(*c.first, *c.last, *c.company, parts, whole) &&
                    checkBirthdayForDisorderedNameSecondPerson(v.person, c.person) &&
                    !stop.stopRequested() &&
                    isOneContainsAnotherSecondPersonWithException(v.id, c.id, &exceptionDict, addressBook, stop));
        };
        auto isCandidate = [&](const AdvancedFields& c) {
            if (c.id == v.id || comparedPeopleSet.count(c.id)) return false;
            return foundByAny(c.person, queries);
        };
        std::vector<ABRecordID> group;
        auto pair = [&](const AdvancedFields& c) {
            group = {v.id, c.id};
            grouped.insert(v.id);
            grouped.insert(c.id);
        };

        // 4.6 The first candidate, in ascending record id, that matches becomes the partner.
        const bool walkAll = plain || parts.empty() || parts.size() > kMostSubsetWords;
        std::vector<size_t> hits;
        if (walkAll) {
            searchAll();
            std::vector<ABRecordID> candidates;
            for (const std::vector<ABRecordID>* ids : found) {
                std::vector<ABRecordID> merged;
                merged.reserve(candidates.size() + ids->size());
                std::set_union(candidates.begin(), candidates.end(), ids->begin(), ids->end(), std::back_inserter(merged));
                candidates.swap(merged);
            }
            for (ABRecordID cid : candidates)
                if (const size_t at = indexOf.find(cid); at != PositionOfID::kNone) hits.push_back(at);
        } else {
            auto take = [&](std::span<const uint32_t> list) { hits.insert(hits.end(), list.begin(), list.end()); };
            using CI = CandidateIndexes;
            take(CI::find(indexes.byParts, v.partsKey));
            const uint64_t kf = nameKey(*v.first), kl = nameKey(*v.last);
            if (v.first->present && v.last->present) {
                for (uint64_t a : {kf, kAbsentKey})
                    for (uint64_t b : {kl, kAbsentKey}) take(CI::find(indexes.byNames, namesKey(a, b)));
            } else if (v.first->present) {
                take(CI::find(indexes.byFirst, kf));
                take(CI::find(indexes.byFirst, kAbsentKey));
            } else if (v.last->present) {
                take(CI::find(indexes.byLast, kl));
                take(CI::find(indexes.byLast, kAbsentKey));
            }
            // Names whose words all are among v's parts: every subset of the parts.
            std::vector<uint64_t> words;
            for (const std::string& w : parts) words.push_back(hashOf(w));
            for (size_t mask = 1; mask < ((size_t)1 << words.size()); ++mask) {
                uint64_t subset = 0;
                for (size_t b = 0; b < words.size(); ++b)
                    if (mask & ((size_t)1 << b)) subset = foldHash(subset, words[b]);
                take(CI::find(indexes.byWordSet, subset));
            }
            // Names holding every one of v's parts: looked up by the part fewest names hold.
            for (const CI::Index* index : {&indexes.bySharedWord, &indexes.byFirstOnlyWord, &indexes.byLastOnlyWord}) {
                std::span<const uint32_t> fewest;
                bool all = true;
                for (uint64_t w : words) {
                    const std::span<const uint32_t> list = CI::find(*index, w);
                    if (list.empty()) {
                        all = false;
                        break;
                    }
                    if (fewest.empty() || list.size() < fewest.size()) fewest = list;
                }
                if (all) take(fewest);
            }
            for (const NamePart* name : {v.first, v.last})
                if (name->present) take(CI::find(indexes.byCompany, hashOf(name->normalized.value_or(""))));
            std::sort(hits.begin(), hits.end(), [&](size_t a, size_t b) { return fields[a].id < fields[b].id; });
            hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
        }
        for (size_t i : hits) {
            if (stop.stopRequested()) {
                stopped = true;
                break;
            }
            const AdvancedFields& c = fields[i];
            if (!isCandidate(c) || grouped.count(c.id)) continue;
            if (!matches(c)) continue;
            pair(c);
            comparedPeopleSet.insert(v.id);
            comparedPeopleSet.insert(c.id);
            break;
        }
        if (stopped) break;
        // 4.7 Contacts without a name, by containment.
        if (!namelessFiled) {
            for (size_t k = 0; k < nameless.size(); ++k) {
                if (stop.stopRequested()) {
                    stopped = true;
                    break;
                }
                if (fileable[k]) noNamePeopleSet.insert(fields[nameless[k]].id);
            }
            if (!stopped) namelessFiled = true;
        }
        if (!stopped && group.empty() && !nameless.empty()) {
            std::vector<size_t> looked; // positions in `nameless`, ascending
            if (plain || v.present.none()) {
                looked.resize(nameless.size());
                for (size_t k = 0; k < looked.size(); ++k) looked[k] = k;
            } else {
                // One holds the other only when every value of one is among the other's, so
                // only a nameless contact that shares all of its keys with v, or all of v's,
                // is compared.
                looked = namelessWithoutValues;
                const std::vector<std::string> keys = distinctValueKeys(v.person, &namelessProperties);
                std::unordered_map<size_t, size_t> sharedKeys; // position in `nameless` -> keys
                for (const std::string& key : keys)
                    if (auto it = namelessByValue.find(key); it != namelessByValue.end())
                        for (size_t k : it->second) ++sharedKeys[k];
                for (const auto& [k, shared] : sharedKeys)
                    if (shared == namelessKeyCount[k] || shared == keys.size()) looked.push_back(k);
                std::sort(looked.begin(), looked.end());
                looked.erase(std::unique(looked.begin(), looked.end()), looked.end());
            }
            for (size_t k : looked) {
                if (stop.stopRequested()) {
                    stopped = true;
                    break;
                }
                const AdvancedFields& c = fields[nameless[k]];
                if (c.id != v.id && !grouped.count(c.id) && contains(v, c)) {
                    pair(c);
                    break;
                }
            }
        }
        // 4.8 Listed unless it is made of linked cards only and those are kept.
        if (!group.empty() && !listedGroups.count(group)) {
            const bool onlyLinked = std::all_of(group.begin(), group.end(), [&](ABRecordID id) {
                // A card is linked when its link set holds another (asked only of listed members).
                ABRecordRef person = ABAddressBookGetPersonWithRecordID(addressBook, id);
                return person && ABPersonCopyArrayOfAllLinkedPeople(person).size() > 1;
            });
            if (!keepLinkedCards || !onlyLinked) {
                listedGroups.insert(group);
                groups.push_back(group);
                total += (long)group.size();
            }
        }
        if (!group.empty()) addIdArrayToPersonRefSetInAddressBook(group, comparedPeopleSet, addressBook);
        // 4.9 v's candidates are compared. Unless a merge came first the set is emptied for
        // the next contact, so only the last contact's candidates need go in.
        if (hasTakenMergedAction) {
            searchAll();
            for (const std::vector<ABRecordID>* ids : found) comparedPeopleSet.insert(ids->begin(), ids->end());
        } else {
            lastQueries = std::move(queries);
            lastCandidatesOf = n;
        }
        if (stopped || total > kAdvancedStopAbove) break;
    }
    // The last contact's searches, asked of each person (the book's people as the find read
    // them are the handle's).
    if (!hasTakenMergedAction && lastCandidatesOf != SIZE_MAX && lastClearedAt <= lastCandidatesOf &&
        !lastQueries.empty())
        for (const ABRecordRef& p : people)
            if (foundByAny(p, lastQueries)) comparedPeopleSet.insert(ABRecordGetRecordID(p));
    if (stop.stopRequested()) stopped = true;

    // 5. By the first member's composite name as plain text; a member without one sorts as the
    // empty text, and equal names keep the order found.
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        ABRecordRef first = ABAddressBookGetPersonWithRecordID(addressBook, groups[i].front());
        keys.push_back({first ? ABRecordCopyCompositeName(first).value_or("") : "", i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    MergeResultList list;
    list.reset(MergeResultList::Form::Groups);
    for (const auto& k : keys) list.appendGroup(std::move(groups[k.second]));

    // 6, 7, 8
    hasTakenMergedAction = false;
    if (!stopped) fileNoNamePeopleInAddressBook(addressBook);
    installFoundList(std::move(list), total, std::nullopt);
    if (app) app->isWorkingOnAddressbook = false;
}

void MergeContactTableViewController::fileNoNamePeopleInAddressBook(const ABAddressBookRef& addressBook) {
    if (noNamePeopleSet.empty() || !theUtilities->canCreateGroup()) return;
    const std::string name = NSLocalizedString("No Name");
    ABRecordRef group;
    for (const ABRecordRef& g : ABAddressBookCopyArrayOfAllGroups(addressBook)) {
        std::optional<std::string> n = ABRecordCopyStringValue(g, kABGroupNameProperty);
        if (n && NSString::localizedCaseInsensitiveCompare(*n, name) == NSOrderedSame) group = g; // the last one counts
    }
    if (!group) {
        group = ABGroupCreate();
        ABRecordSetValue(group, kABGroupNameProperty, name);
        ABAddressBookAddRecord(addressBook, group);
        NSError error;
        if (!ABAddressBookSave(addressBook, &error)) NSLog("The \"No Name\" group could not be saved: " + error.localizedDescription);
    }
    std::unordered_set<ABRecordID> members;
    for (const ABRecordRef& m : ABGroupCopyArrayOfAllMembers(group)) members.insert(ABRecordGetRecordID(m));
    std::vector<ABRecordID> filed(noNamePeopleSet.begin(), noNamePeopleSet.end());
    std::sort(filed.begin(), filed.end());
    for (ABRecordID id : filed) {
        if (members.count(id)) continue;
        if (ABRecordRef person = ABAddressBookGetPersonWithRecordID(addressBook, id)) ABGroupAddMember(group, person);
    }
    NSError error;
    if (!ABAddressBookSave(addressBook, &error)) NSLog("The \"No Name\" group could not be saved: " + error.localizedDescription);
    // The group list and the Groups tab belong to the main thread.
    std::vector<ABRecordRef> groups = ABAddressBookCopyArrayOfAllGroups(addressBook);
    performSelectorOnMainThread([groups = std::move(groups)]() mutable {
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        if (!app) return;
        app->allGroupList = std::move(groups);
        if (app->theGroupViewController) app->theGroupViewController->setUpDisplayList();
    }, true);
    noNamePeopleSet.clear();
}

// ---------------------------------------------------------------------------------------------
// The Extensive find

void MergeContactTableViewController::doActualExtensiveFindWork_InAddressBook(const ABAddressBookRef& addressBook) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    lookForDupOptionChanged = false;
    comparedPeopleSet.clear();
    if (app) app->isWorkingOnAddressbook = true;
    performSelectorOnMainThread([&] {
        totalDuplicates = 0;
        duplicatedContactArray.reset(MergeResultList::Form::Extensive);
        if (isViewLoaded()) tableView()->reloadData();
    }, true);
    // One pass in the handle's order; each person adds at most one wrapper, and the find ends
    // with the 1000th.
    const std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(addressBook);
    std::vector<Ref<ExtensiveDupWrapper>> found;
    for (size_t n = 0; n < people.size(); ++n) {
        postProgress(n + 1, people.size());
        theUtilities->getDuplicatePropertyForPersonInArray(people[n], found);
        if (!found.empty() && found.size() % kExtensiveStopAt == 0) break;
    }
    MergeResultList list;
    list.reset(MergeResultList::Form::Extensive);
    for (auto& wrapper : found) list.appendExtensive(std::move(wrapper));
    installFoundList(std::move(list), 0, std::nullopt);
    if (app) app->isWorkingOnAddressbook = false;
}
