// Equality of texts and dates, and which of two contacts holds the other's values.
#include "Classes/duplicates/MergeContactTableViewController.h"

#include <algorithm>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/TextCompare.h"
#include "foundation/NSCalendar.h"

// A missing text counts as an empty one and so equals a text of blanks. Equal bytes answer first;
// the collation compare runs only for texts that differ.
bool MergeContactTableViewController::EqualStringString2(const std::optional<std::string>& string1,
                                                         const std::optional<std::string>& string2) {
    const std::string a = TextCompare::trimWhitespaceAndNewlines(string1.value_or(""));
    const std::string b = TextCompare::trimWhitespaceAndNewlines(string2.value_or(""));
    if (a == b) return true;
    return TextCompare::compare(a, b) == 0;
}

// 1 May 1980 gives 1980 * 10000 + 5 * 100 + 1 = 19800501. The day is that of the current calendar.
// The numbers suit equality and order but not counting days: 31 January to 1 February is a step of
// 70.
long MergeContactTableViewController::dayNumberOfDate(NSDate date) {
    const NSDateComponents c = NSCalendar::currentCalendar()->componentsFromDate(
        NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, date);
    return (long)c.year * 10000 + (long)c.month * 100 + (long)c.day;
}

bool MergeContactTableViewController::compareDatesAndDate2(const std::optional<NSDate>& date1,
                                                           const std::optional<NSDate>& date2) {
    // Two missing dates are equal and one missing date equals none. This is stricter than
    // sameBirthday of the Fast finder, where a missing birthday matches any.
    if (!date1 || !date2) return !date1 && !date2;
    return dayNumberOfDate(*date1) == dayNumberOfDate(*date2);
}

namespace {

using Relation = MergeContactTableViewController::Relation;

// The list comparison over prepared entries: `same` tells whether two prepared entries match,
// `removeWith` which entries of the working copy a found entry takes away.
template <class T, class Same, class RemoveWith>
int compareLists(std::vector<T> a, std::vector<T> b, Same same, RemoveWith removeWith) {
    int ifNothingMissing;
    std::vector<T>* longer;
    std::vector<T>* other;
    if (b.size() < a.size()) {
        ifNothingMissing = Relation::kAHoldsB;
        longer = &a;
        other = &b;
    } else if (a.size() == b.size()) {
        ifNothingMissing = Relation::kNothingToChoose;
        longer = &a;
        other = &b;
    } else {
        ifNothingMissing = Relation::kBHoldsA;
        longer = &b;
        other = &a;
    }
    // Found entries are taken out of this copy. With equality as the remover, {1, 1, 2} against
    // {1, 1} loses both ones at the first step, so the second 1 counts as missing and the answer
    // is kConflict.
    std::vector<T> working = *longer;
    bool missing = false;
    for (const T& entry : *other) {
        auto found = std::find_if(working.begin(), working.end(), [&](const T& w) { return same(w, entry); });
        if (found == working.end()) {
            missing = true;
            continue;
        }
        // Copied out first, because found points into working and the erase moves or removes what
        // it points to.
        const T match = *found;
        std::erase_if(working, [&](const T& w) { return removeWith(w, entry, match); });
    }
    return missing ? Relation::kConflict : ifNothingMissing;
}

// Brings the values into their compared form once, so the search in compareLists works on plain
// strings.
std::vector<std::string> prepared(const std::vector<ABValue>& values, std::string (*prepare)(const ABValue&)) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const ABValue& v : values) out.push_back(prepare(v));
    return out;
}

// "(02) 55-17" becomes "025517". Signs are dropped but prefixes stay, so a number with a country
// code differs from the same one without. Values without any digit all become the empty text and
// equal each other.
std::string digitsOf(const ABValue& v) {
    std::string out;
    for (char c : v.stringValue().value_or(""))
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// Takes off spaces only; tabs and line breaks stay. In " ab " the first kept position is 1 and the
// last 2, so 2 - 1 + 1 = 2 letters remain and give "AB". A text of spaces becomes empty.
std::string trimmedUpper(const ABValue& v) {
    std::string s = v.stringValue().value_or("");
    // Blanks at both ends.
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    s = s.substr(b, s.find_last_not_of(' ') - b + 1);
    return TextCompare::uppercase(s);
}

// Number of entries of a multi-value, -1 when the value is not one.
long entryCount(const ABValue& v) {
    ABMultiValueRef m = v.multiValue();
    return m ? ABMultiValueGetCount(m) : -1;
}

} // namespace

int MergeContactTableViewController::isContainingArrayAndArray(const std::vector<ABValue>& first,
                                                               const std::vector<ABValue>& second) {
    // Values are compared as they stand, without folding case or trimming.
    auto eq = [](const ABValue& a, const ABValue& b) { return a == b; };
    return compareLists(first, second, eq, [](const ABValue& w, const ABValue& entry, const ABValue&) { return w == entry; });
}

int MergeContactTableViewController::isContainingForPhoneArrayAndArray(const std::vector<ABValue>& first,
                                                                       const std::vector<ABValue>& second) {
    auto eq = [](const std::string& a, const std::string& b) { return a == b; };
    return compareLists(prepared(first, digitsOf), prepared(second, digitsOf), eq,
                        [](const std::string& w, const std::string& e, const std::string&) { return w == e; });
}

int MergeContactTableViewController::isContainingEmaiUrlArrayAndArray(const std::vector<ABValue>& first,
                                                                      const std::vector<ABValue>& second) {
    auto eq = [](const std::string& a, const std::string& b) { return a == b; };
    return compareLists(prepared(first, trimmedUpper), prepared(second, trimmedUpper), eq,
                        [](const std::string& w, const std::string& e, const std::string&) { return w == e; });
}

int MergeContactTableViewController::isContainingDateArrayAndArray(const std::vector<ABValue>& first,
                                                                   const std::vector<ABValue>& second) {
    // Matching goes by day but removal by instant. An entry of 09:00 finds one of 08:00 on the
    // same day and leaves it in the copy, so another entry of that day can find it again.
    auto sameDay = [](const ABValue& a, const ABValue& b) { return compareDatesAndDate2(a.dateValue(), b.dateValue()); };
    // A found date takes away the entries equal to the entry as dates (the same instant).
    return compareLists(first, second, sameDay, [](const ABValue& w, const ABValue& entry, const ABValue&) {
        return w.dateValue() && entry.dateValue() && *w.dateValue() == *entry.dateValue();
    });
}

// Gives one key for each value the contact holds. A null table in only means all properties;
// otherwise the others are left out. The preparation here has to change together with the
// comparisons it mirrors, or equal values would get different keys.
std::vector<std::string> MergeContactTableViewController::containmentValueKeys(
    const ABRecordRef& person, const std::unordered_set<ABPropertyID>* only) {
    // Each key is what the containment test compares a value by, so two values it finds equal
    // give the same key.
    std::vector<std::string> out;
    // The property number in front keeps equal texts of different properties apart: "5" under
    // property 3 gives "3:5".
    auto add = [&](ABPropertyID property, const std::string& key) {
        out.push_back(std::to_string(property) + ":" + key);
    };
    auto dayKey = [](const ABValue& v) {
        std::optional<NSDate> d = v.dateValue();
        return d ? std::to_string(dayNumberOfDate(*d)) : std::string();
    };
    auto wanted = [&](ABPropertyID property) { return !only || only->count(property) > 0; };
    for (const auto& [label, property] : multiValueStringPropertyDictionary) {
        (void)label;
        if (!wanted(property)) continue;
        for (const ABValue& v : ABMultiValueCopyArrayOfAllValues(ABRecordCopyMultiValue(person, property))) {
            // The same choice of form as in the comparison of two multi-values: digits for phones,
            // trimmed upper case for e-mail and web addresses, the plain text for the rest.
            if (property == kABPersonPhoneProperty) add(property, digitsOf(v));
            else if (property == kABPersonURLProperty || property == kABPersonEmailProperty) add(property, trimmedUpper(v));
            else add(property, v.stringValue().value_or(""));
        }
    }
    for (const auto& [label, property] : personDictionary) {
        (void)label;
        if (!wanted(property)) continue;
        ABValue v = ABRecordCopyValue(person, property);
        // A missing value gives no key at all, while a blank text that is present does give one.
        if (v.isNone()) continue;
        // Day number and trimmed sort key follow compareDatesAndDate2 and EqualStringString2,
        // which compare these properties.
        if (property == kABPersonBirthdayProperty) add(property, dayKey(v));
        else add(property, TextCompare::sortKey(TextCompare::trimWhitespaceAndNewlines(v.stringValue().value_or(""))));
    }
    for (const auto& [label, property] : multiValueDictionaryPropertyDictionary) {
        (void)label;
        if (!wanted(property)) continue;
        for (const ABValue& v : ABMultiValueCopyArrayOfAllValues(ABRecordCopyMultiValue(person, property))) {
            std::string key;
            if (const ABDictionary* d = v.dictionaryValue())
                for (const auto& [k, text] : *d) key += k + '\x1f' + text + '\x1e';
            else
                key = v.stringValue().value_or("");
            add(property, key);
        }
    }
    if (wanted(kABPersonDateProperty))
        for (const ABValue& v : ABMultiValueCopyArrayOfAllValues(ABRecordCopyMultiValue(person, kABPersonDateProperty)))
            add(kABPersonDateProperty, dayKey(v));
    return out;
}

// Tells which side holds the other for one property. A value on one side only decides at once, and
// the type then chooses the comparison.
int MergeContactTableViewController::getContainingRelationshipSecondPersonAndPropertyAndPropertyID(
    const ABValue& first, const ABValue& second, ABPropertyType type, ABPropertyID property) {
    const bool a = !first.isNone(), b = !second.isNone();
    if (!a && b) return kBHoldsA;
    if (a && !b) return kAHoldsB;
    if (!a && !b) return kNothingToChoose;
    switch (type) {
    case kABStringPropertyType:
        // Equal texts answer kAHoldsB, not kNothingToChoose, so foldContainment counts them as
        // speaking for the first contact. Equal birthdays below do the same.
        return EqualStringString2(first.stringValue(), second.stringValue()) ? kAHoldsB : kConflict;
    case kABDateTimePropertyType:
        return compareDatesAndDate2(first.dateValue(), second.dateValue()) ? kAHoldsB : kConflict;
    case kABMultiStringPropertyType:
    case kABMultiDictionaryPropertyType:
    case kABMultiDateTimePropertyType: {
        // Entries on one side only settle the matter, whether the other side is empty or not a
        // multi-value. Lists with entries on both sides go on to the comparison by content.
        const long ca = entryCount(first), cb = entryCount(second);
        if (ca >= 1 && cb <= 0) return kAHoldsB;
        if (cb >= 1 && ca <= 0) return kBHoldsA;
        if (ca < 0 && cb < 0) return kNothingToChoose;
        const std::vector<ABValue> va = ABMultiValueCopyArrayOfAllValues(first.multiValue());
        const std::vector<ABValue> vb = ABMultiValueCopyArrayOfAllValues(second.multiValue());
        // Dates are told by their type, before the property is looked at; the other lists are told
        // apart by property.
        if (type == kABMultiDateTimePropertyType) return isContainingDateArrayAndArray(va, vb);
        if (property == kABPersonPhoneProperty) return isContainingForPhoneArrayAndArray(va, vb);
        if (property == kABPersonURLProperty || property == kABPersonEmailProperty)
            return isContainingEmaiUrlArrayAndArray(va, vb);
        return isContainingArrayAndArray(va, vb);
    }
    default: return kNotCompared;
    }
}

// Compares the contacts property by property and asks that all answers point the same way. A
// missing book or contact gives 0.
int MergeContactTableViewController::foldContainment(ABRecordID first, ABRecordID second,
                                                     const ContactPropertyTable* exceptions,
                                                     const ABAddressBookRef& addressBook, const StopToken& stop) {
    // 0 for NO, 1 for YES.
    ABAddressBookRef book = addressBook;
    // Without a book from the caller the app's own is used.
    if (!book) {
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        book = app ? app->addressBook : nullptr;
    }
    if (!book) return 0;
    ABRecordRef a = ABAddressBookGetPersonWithRecordID(book, first);
    ABRecordRef b = ABAddressBookGetPersonWithRecordID(book, second);
    if (!a || !b) return 0;
    // Properties are left out by label, not by number, so the table must use the same labels as
    // the property tables.
    auto leftOut = [&](const std::string& label) { return exceptions && exceptions->count(label); };

    int R = -1; // undetermined
    // NO (false) ends the test.
    auto fold = [&](int r) {
        // The first answer is stored whatever it is, even kConflict. The check in the loop over
        // personDictionary catches that case.
        if (R == -1) {
            R = r;
            return true;
        }
        if (r == kConflict) return false;
        if (r == R || r == kNothingToChoose) return true;
        if (R == kNothingToChoose) {
            R = r;
            return true;
        }
        return false;
    };
    auto compare = [&](ABPropertyID property, ABPropertyType type) {
        return getContainingRelationshipSecondPersonAndPropertyAndPropertyID(ABRecordCopyValue(a, property),
                                                                             ABRecordCopyValue(b, property), type,
                                                                             property);
    };
    for (const auto& [label, property] : multiValueStringPropertyDictionary) {
        if (leftOut(label)) continue;
        // A stop gives 0 like a real no, so a caller that may be stopped must ask the token itself
        // before trusting the answer.
        if (stop.stopRequested()) return 0;
        if (!fold(compare(property, kABMultiStringPropertyType))) return 0;
    }
    for (const auto& [label, property] : personDictionary) {
        if (leftOut(label)) continue;
        if (stop.stopRequested()) return 0;
        if (R == kConflict) return 0;
        // The birthday is compared as a date; the other entries of this table are compared as
        // texts.
        const ABPropertyType type = property == kABPersonBirthdayProperty ? kABDateTimePropertyType : kABStringPropertyType;
        if (!fold(compare(property, type))) return 0;
    }
    for (const auto& [label, property] : multiValueDictionaryPropertyDictionary) {
        if (leftOut(label)) continue;
        if (stop.stopRequested()) return 0;
        if (!fold(compare(property, kABMultiDictionaryPropertyType))) return 0;
    }
    if (exceptions) {
        // With the dates among the exceptions everything else has agreed by now, so the answer is
        // yes without comparing them.
        for (const auto& [label, property] : *exceptions)
            if (property == kABPersonDateProperty) return 1;
    }
    if (stop.stopRequested()) return 0;
    // The dates come last and do not change R. Once a direction is found they must give the same
    // one or kNothingToChoose.
    const int dates = compare(kABPersonDateProperty, kABMultiDateTimePropertyType);
    return (R == -1 || dates == R || dates == kNothingToChoose) ? 1 : 0;
}

bool MergeContactTableViewController::isOneContainsAnotherSecondPerson(ABRecordID first, ABRecordID second,
                                                                       const ABAddressBookRef& addressBook,
                                                                       const StopToken& stop) {
    // True does not tell which of the two contacts holds the other.
    return foldContainment(first, second, nullptr, addressBook, stop) == 1;
}

bool MergeContactTableViewController::isOneContainsAnotherSecondPersonWithException(
    ABRecordID first, ABRecordID second, const ContactPropertyTable* exceptions, const ABAddressBookRef& addressBook,
    const StopToken& stop) {
    // A null table answers true without reading either contact. An empty table leaves nothing out
    // and has every property compared.
    if (!exceptions) return true;
    return foldContainment(first, second, exceptions, addressBook, stop) == 1;
}

bool MergeContactTableViewController::compareArrayAndArray(const std::vector<ABValue>& first,
                                                           const std::vector<ABValue>& second) {
    if (first.size() != second.size()) return false;
    std::vector<ABValue> copy = second;
    // Takes out all entries equal to v at once, so order and the number of repeats do not count:
    // {1, 1, 2} and {1, 2, 2} have the same size and compare as equal.
    for (const ABValue& v : first) std::erase(copy, v);
    return copy.empty();
}
