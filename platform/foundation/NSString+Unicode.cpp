// NSString: lengths and ranges in UTF-16 units, composed characters, case mapping, trimming,
// splitting and reading numbers.
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uniset.h>
#include <unicode/utext.h>
#include "foundation/ICUBridge.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSLocale.h"
#include "foundation/NSString.h"
#include "foundation/UTF8Text.h"

namespace {

// Byte offset of a UTF-16 position; a position inside a surrogate pair moves to the pair's
// start (roundUp false) or past its end (roundUp true).
size_t byteOffsetOfUnit(const std::string& s, NSUInteger pos, bool roundUp) {
    size_t i = 0;
    NSUInteger units = 0;
    while (i < s.size() && units < pos) {
        size_t next = i;
        const UChar32 c = nextCodePoint(s, next);
        const NSUInteger n = U16_LENGTH(c);
        // Position 2 in a😀b falls inside the pair, which covers units 1 and 2. Rounding down stops
        // at byte 1, before the emoji; rounding up takes it in and ends at byte 5. A position past
        // the end gives s.size().
        if (units + n > pos && !roundUp) break;
        units += n;
        i = next;
    }
    return i;
}

// A grapheme-cluster iterator per thread: making one is costly, using one is not.
icu::BreakIterator* characterIterator() {
    // An iterator holds the text it works on, so threads cannot share one. Each use must set its
    // own text first, and callers must cope with null, which is returned when ICU cannot make the
    // iterator; the next call then tries again.
    thread_local std::unique_ptr<icu::BreakIterator> it;
    if (!it) {
        UErrorCode status = U_ZERO_ERROR;
        it.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
    }
    return it.get();
}

const icu::Locale& localeOrCurrent(const Ref<NSLocale>& locale) {
    return (locale ? locale : NSLocale::currentLocale())->icuLocale();
}

std::string upper(const std::string& s, const icu::Locale& loc) {
    icu::UnicodeString u = toICU(s);
    // Case mapping can change the length, as ß becomes SS, so offsets into the old string do not
    // carry over to the result.
    u.toUpper(loc);
    return fromICU(u);
}

std::string lower(const std::string& s, const icu::Locale& loc) {
    icu::UnicodeString u = toICU(s);
    u.toLower(loc);
    return fromICU(u);
}

// Words are separated by white space and line ends; each gets its first cased letter in
// title case and the rest in lower case.
std::string capitalized(const std::string& s, const icu::Locale& loc) {
    const icu::UnicodeSet& space = NSCharacterSet::whitespaceAndNewlineCharacterSet()->icuSet();
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        size_t start = i;
        size_t next = i;
        if (space.contains(nextCodePoint(s, next))) {
            // White space is copied unchanged, so runs of spaces and line ends survive.
            out.append(s, start, next - start);
            i = next;
            continue;
        }
        size_t end = next;
        while (end < s.size()) {
            size_t after = end;
            if (space.contains(nextCodePoint(s, after))) break;
            end = after;
        }
        icu::UnicodeString word = toICU(s.substr(start, end - start));
        // The whole-string option treats the word as one unit, so punctuation inside it starts no
        // new capital: o'NEIL becomes O'neil.
        word.toTitle(nullptr, loc, U_TITLECASE_WHOLE_STRING);
        out += fromICU(word);
        i = end;
    }
    return out;
}

std::string normalized(const std::string& s, bool compose) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = compose ? icu::Normalizer2::getNFCInstance(status)
                                        : icu::Normalizer2::getNFDInstance(status);
    // If ICU fails, here or in normalize(), the text is returned as it came.
    if (U_FAILURE(status)) return s;
    icu::UnicodeString out = n->normalize(toICU(s), status);
    return U_FAILURE(status) ? s : fromICU(out);
}

// Skips the white space that number parsing ignores; returns the offset of what follows.
size_t skipSpace(const std::string& s) {
    const icu::UnicodeSet& space = NSCharacterSet::whitespaceAndNewlineCharacterSet()->icuSet();
    size_t i = 0;
    while (i < s.size()) {
        size_t next = i;
        if (!space.contains(nextCodePoint(s, next))) break;
        i = next;
    }
    return i;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Sign and digits at the start (after white space), saturated to [lo, hi].
long long parseInteger(const std::string& s, long long lo, long long hi) {
    size_t i = skipSpace(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned long long v = 0;
    // The largest magnitude allowed for the sign. Negating lo directly would overflow, so it is
    // moved by one first: for INT_MIN, -(lo + 1) is 2147483647, and adding 1 as unsigned gives
    // 2147483648.
    const unsigned long long limit = negative ? (unsigned long long)(-(lo + 1)) + 1 : (unsigned long long)hi;
    bool over = false;
    for (; i < s.size() && isAsciiDigit(s[i]); ++i) {
        if (over) continue;
        v = v * 10 + unsigned(s[i] - '0');
        if (v > limit) over = true;
    }
    if (over) return negative ? lo : hi;
    // The negation is done in unsigned arithmetic, because the magnitude of the lowest value has
    // no positive signed counterpart.
    return negative ? (long long)(0 - v) : (long long)v;
}

} // namespace

namespace NSString {

NSUInteger length(const std::string& s) {
    NSUInteger n = 0;
    // Walks the whole string on each call, so keep it out of loop conditions. a😀 counts 3 units in
    // 5 bytes.
    for (size_t i = 0; i < s.size();) n += U16_LENGTH(nextCodePoint(s, i));
    return n;
}

// Walks from the start each time, so reading a text index by index takes quadratic time. An index
// past the end gives 0 instead of an error.
char16_t characterAtIndex(const std::string& s, NSUInteger index) {
    NSUInteger units = 0;
    for (size_t i = 0; i < s.size();) {
        const UChar32 c = nextCodePoint(s, i);
        const NSUInteger n = U16_LENGTH(c);
        if (index < units + n) {
            if (n == 1) return char16_t(c);
            // For 😀 (U+1F600) the first index gives D83D and the second DE00.
            return index == units ? U16_LEAD(c) : U16_TRAIL(c);
        }
        units += n;
    }
    return 0;
}

std::string substringWithRange(const std::string& s, NSRange range) {
    // The start rounds down and the end rounds up, so a surrogate pair only half inside the range
    // is returned whole and the result never holds half a character. A start past the end gives an
    // empty string.
    const size_t begin = byteOffsetOfUnit(s, range.location, false);
    // Guards the sum against wrapping: a huge length from location 3 means up to the end, not a
    // small end before the start.
    const NSUInteger endUnit =
        range.length > NSUIntegerMax - range.location ? NSUIntegerMax : NSMaxRange(range);
    const size_t end = byteOffsetOfUnit(s, endUnit, true);
    return end > begin ? s.substr(begin, end - begin) : std::string();
}

// Rounds down where substringToIndex() rounds up, so cutting a😀 at 2, inside the pair, gives 😀
// here and a😀 there: both parts carry the emoji.
std::string substringFromIndex(const std::string& s, NSUInteger index) {
    return s.substr(byteOffsetOfUnit(s, index, false));
}

std::string substringToIndex(const std::string& s, NSUInteger index) {
    return s.substr(0, byteOffsetOfUnit(s, index, true));
}

NSRange rangeOfComposedCharacterSequenceAtIndex(const std::string& s, NSUInteger index) {
    const icu::UnicodeString u = toICU(s);
    if (index >= NSUInteger(u.length())) return {NSUInteger(NSNotFound), 0};
    icu::BreakIterator* it = characterIterator();
    // Without an iterator the single unit at the index counts as the sequence.
    if (!it) return {index, 1};
    it->setText(u);
    int32_t at = int32_t(index);
    // ICU steps back a whole character from inside a surrogate pair; start at the pair.
    if (at > 0 && U16_IS_TRAIL(u[at]) && U16_IS_LEAD(u[at - 1])) --at;
    // For e, U+0301, x and index 1, position 1 is no boundary, so the start goes back to 0; the
    // next boundary after it is 2, giving {0, 2}. Position 0 is a boundary in itself, so
    // preceding() is not asked to go before the text.
    const int32_t start = it->isBoundary(at) ? at : it->preceding(at);
    const int32_t end = it->following(at);
    return {NSUInteger(start), NSUInteger(end - start)};
}

std::string firstComposedCharacter(const std::string& s) {
    if (s.empty()) return s;
    icu::BreakIterator* it = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    // Reads the UTF-8 bytes in place, so a long string need not be converted just to find its
    // first character.
    UText* text = utext_openUTF8(nullptr, s.data(), int64_t(s.size()), &status);
    if (!it || U_FAILURE(status)) {
        if (text) utext_close(text);
        // Falls back to the first code point, without the marks that may follow it.
        size_t i = 0;
        nextCodePoint(s, i);
        return s.substr(0, i);
    }
    it->setText(text, status);
    const int32_t end = it->following(0); // a byte offset: the text is UTF-8
    // Static because the iterator goes on referring to the text it was given after this function
    // returns.
    static const icu::UnicodeString nothing;
    it->setText(nothing); // the iterator must not keep the closed text
    utext_close(text);
    // For a decomposed é followed by x the boundary is byte 3, so both the letter and its accent
    // are returned. If no boundary is reported, the whole string is.
    return s.substr(0, end > 0 ? size_t(end) : s.size());
}

std::string uppercaseString(const std::string& s) { return upper(s, icu::Locale::getRoot()); }
std::string lowercaseString(const std::string& s) { return lower(s, icu::Locale::getRoot()); }
std::string capitalizedString(const std::string& s) { return capitalized(s, icu::Locale::getRoot()); }

std::string uppercaseStringWithLocale(const std::string& s, Ref<NSLocale> locale) {
    return upper(s, localeOrCurrent(locale));
}
std::string lowercaseStringWithLocale(const std::string& s, Ref<NSLocale> locale) {
    return lower(s, localeOrCurrent(locale));
}
std::string capitalizedStringWithLocale(const std::string& s, Ref<NSLocale> locale) {
    return capitalized(s, localeOrCurrent(locale));
}
// A null locale is resolved to the current one by localeOrCurrent().
std::string localizedUppercaseString(const std::string& s) { return uppercaseStringWithLocale(s, nullptr); }
std::string localizedLowercaseString(const std::string& s) { return lowercaseStringWithLocale(s, nullptr); }
std::string localizedCapitalizedString(const std::string& s) {
    return capitalizedStringWithLocale(s, nullptr);
}

std::string decomposedStringWithCanonicalMapping(const std::string& s) { return normalized(s, false); }
std::string precomposedStringWithCanonicalMapping(const std::string& s) { return normalized(s, true); }

std::string stringByTrimmingCharactersInSet(const std::string& s, const NSCharacterSet& set) {
    const icu::UnicodeSet& u = set.icuSet();
    size_t begin = 0;
    while (begin < s.size()) {
        size_t next = begin;
        if (!u.contains(nextCodePoint(s, next))) break;
        begin = next;
    }
    size_t end = s.size();
    // Stopping at begin keeps the backward scan out of what was already trimmed: for three spaces
    // begin is 3, equal to end, and the result is empty.
    while (end > begin) {
        size_t prev = end;
        if (!u.contains(previousCodePoint(s, prev))) break;
        end = prev;
    }
    return s.substr(begin, end - begin);
}

std::vector<std::string> componentsSeparatedByString(const std::string& s,
                                                     const std::string& separator) {
    std::vector<std::string> parts;
    // An empty separator would be found at start without ever moving on, so the loop below would
    // not end.
    if (separator.empty()) {
        parts.push_back(s);
        return parts;
    }
    size_t start = 0;
    // Each separator ends one part, so there is one part more than there are separators: a,,b
    // gives a, an empty part and b, and an empty string gives one empty part.
    for (size_t at; (at = s.find(separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back(s.substr(start, at - start));
    parts.push_back(s.substr(start));
    return parts;
}

std::vector<std::string> componentsSeparatedByCharactersInSet(const std::string& s,
                                                              const NSCharacterSet& set) {
    std::vector<std::string> parts;
    const icu::UnicodeSet& u = set.icuSet();
    size_t start = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        // Each member of the set splits by itself: a, b split at commas and spaces gives an empty
        // part between the comma and the space. at is where the separator starts and i is already
        // past it, whatever its byte length.
        if (u.contains(nextCodePoint(s, i))) {
            parts.push_back(s.substr(start, at - start));
            start = i;
        }
    }
    parts.push_back(s.substr(start));
    return parts;
}

std::string componentsJoinedByString(const std::vector<std::string>& parts,
                                     const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The separator goes only between parts, so an empty list gives an empty string and one
        // part comes back unchanged.
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::string stringByReplacingOccurrencesOfStringWithString(const std::string& s,
                                                           const std::string& target,
                                                           const std::string& replacement) {
    // An empty target would match again and again at the same place.
    if (target.empty()) return s;
    std::string out;
    out.reserve(s.size());
    size_t start = 0;
    // The search goes on behind the match in the original, so replaced text is not searched again:
    // aa replaced by b in aaa gives ba.
    for (size_t at; (at = s.find(target, start)) != std::string::npos; start = at + target.size()) {
        out.append(s, start, at - start);
        out += replacement;
    }
    out.append(s, start, std::string::npos);
    return out;
}

// Reading stops at the first character that is no digit: -42abc after spaces gives -42, and text
// without leading digits gives 0.
int intValue(const std::string& s) { return int(parseInteger(s, INT_MIN, INT_MAX)); }
NSInteger integerValue(const std::string& s) { return NSInteger(parseInteger(s, LONG_MIN, LONG_MAX)); }
long long longLongValue(const std::string& s) { return parseInteger(s, LLONG_MIN, LLONG_MAX); }

double doubleValue(const std::string& s) {
    // [sign] digits [. digits] [e [sign] digits], read without the C library's locale.
    size_t i = skipSpace(s);
    bool negative = false;
    // The sign is read here because from_chars accepts no leading plus; it is applied at the end.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const size_t start = i;
    size_t digits = 0;
    while (i < s.size() && isAsciiDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isAsciiDigit(s[i])) ++i, ++digits;
    }
    // Also turns away a lone sign or point, and words such as inf and nan, which from_chars would
    // otherwise read as numbers.
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        // An e belongs to the number only when digits follow it: 2em reads as 2, 2e3m as 2000.
        if (j < s.size() && isAsciiDigit(s[j])) {
            while (j < s.size() && isAsciiDigit(s[j])) ++j;
            i = j;
        }
    }
    double v = 0;
    // The range ends at i, so from_chars sees only the part scanned above.
    const auto r = std::from_chars(s.data() + start, s.data() + i, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero.
        const size_t e = s.find_first_of("eE", start);
        const bool tiny = e != std::string::npos && e < i && s[e + 1] == '-';
        v = tiny ? 0.0 : HUGE_VAL;
    } else if (r.ec != std::errc()) {
        return 0;
    }
    return negative ? -v : v;
}

float floatValue(const std::string& s) { return float(doubleValue(s)); }

bool boolValue(const std::string& s) {
    size_t i = skipSpace(s);
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

} // namespace NSString
