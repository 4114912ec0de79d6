// Normalized name words: the keys of the name index behind ABAddressBookCopyPeopleWithName.
#include <algorithm>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include "addressbook/ABInternal.h"

namespace {

// An empty word is skipped, so a run of separators adds no empty entries. The clear() after the
// move matters because a moved-from string has an unspecified value and the caller goes on
// appending to it.
void flushAscii(std::string& word, std::vector<std::string>& out) {
    if (!word.empty()) out.push_back(std::move(word));
    word.clear();
}

// Lower-cases letters and cuts at every byte that is not an ASCII letter or digit: "O'Brien 2nd"
// gives "o", "brien", "2nd". It must give the same words as the Unicode path would for such text,
// or searches and indexed names would disagree.
std::vector<std::string> asciiWords(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) word += (char)c;
        else if (c >= 'A' && c <= 'Z') word += (char)(c - 'A' + 'a');
        else flushAscii(word, out);
    }
    flushAscii(word, out);
    return out;
}

} // namespace

// Words come back in text order with repeats kept; callers sort and remove them. "Zoë-Ann" gives
// "zoe" and "ann".
std::vector<std::string> ABNormalizeNameWords(const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return asciiWords(text);

    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfkd->normalize(source, status) : source;
    // A failed normalization still yields words, but from the undecomposed text, so accents inside
    // composed letters then stay.
    if (U_FAILURE(status)) decomposed = source;

    // Letters are folded a whole word at a time, with full case folding ("ß" gives "ss").
    std::vector<std::string> out;
    icu::UnicodeString word;
    auto flushWord = [&] {
        if (word.isEmpty()) return;
        std::string utf8;
        word.foldCase(U_FOLD_CASE_DEFAULT).toUTF8String(utf8);
        out.push_back(std::move(utf8));
        word.remove();
    };
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        int8_t type = u_charType(c);
        // Marks are skipped rather than treated as separators, so a decomposed "é" does not split
        // its word.
        if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK) continue; // diacritics
        if (type == U_FORMAT_CHAR) continue; // zero-width spaces and joiners, soft hyphens
        // Spacing marks, such as many Indic vowel signs, are not alphanumeric to ICU; without
        // their own test a word would break at each of them.
        if (u_isalnum(c) || type == U_COMBINING_SPACING_MARK || type == U_OTHER_LETTER) word.append(c);
        else flushWord();
    }
    flushWord();
    return out;
}

bool ABIsIndexedNameProperty(ABPropertyID p) {
    switch (p) {
    case kABPersonFirstNameProperty:
    case kABPersonLastNameProperty:
    case kABPersonMiddleNameProperty:
    case kABPersonNicknameProperty:
    case kABPersonFirstNamePhoneticProperty:
    case kABPersonLastNamePhoneticProperty:
    case kABPersonMiddleNamePhoneticProperty:
    case kABPersonOrganizationProperty: return true;
    default: return false;
    }
}

// Takes no lock of its own. A value whose stringPointer() is null adds no words.
std::vector<std::string> ABNameWordsOfRecord(const ABRecord& r) {
    std::vector<std::string> words;
    for (const auto& [p, v] : *r.values) {
        if (!ABIsIndexedNameProperty(p)) continue;
        if (const std::string* s = v.stringPointer()) {
            auto w = ABNormalizeNameWords(*s);
            words.insert(words.end(), std::make_move_iterator(w.begin()),
                         std::make_move_iterator(w.end()));
        }
    }
    // unique() drops only adjacent equals, so the sort has to come first.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

std::vector<std::string> ABPersonCopyNameSearchWords(const std::string& name) {
    std::vector<std::string> words = ABNormalizeNameWords(name);
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

// Word order does not matter: "sm jo" matches John Smith. Empty input is refused up front because
// all_of is true for an empty list.
bool ABPersonMatchesNameSearchWords(const ABRecordRef& person, const std::vector<std::string>& words) {
    if (!person || person->type != kABPersonType || words.empty()) return false;
    ABRecordLock g(*person);
    // The very words the handle's name index holds for the person.
    const std::vector<std::string>& own = *person->nameWords;
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        // A name word shorter than the search word compares unequal, so "anna" does not find
        // "Ann".
        return std::any_of(own.begin(), own.end(),
                           [&](const std::string& w) { return w.compare(0, word.size(), word) == 0; });
    });
}
