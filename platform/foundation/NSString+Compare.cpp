// NSString: comparing and searching with the platform's options, and collation (ICU).
#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include "foundation/ICUBridge.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSLocale.h"
#include "foundation/NSString.h"

namespace {

// Compares, collates and searches UTF-8 strings. Plain comparison and range searches fold both
// sides with the same options and then work on UTF-16 code units, while hasPrefix, hasSuffix and
// containsString compare raw bytes. Locale-aware comparison and sort keys use an ICU collator
// instead, and collate() falls back to the folded comparison when there is none. A search keeps a
// map from folded units to the original text, so the ranges it returns count UTF-16 units of the
// original, not bytes. Collators are cached for all threads under a mutex, and each thread also
// remembers the last one it looked up.
bool hasOption(NSStringCompareOptions options, NSStringCompareOptions o) {
    return (NSUInteger(options) & NSUInteger(o)) != 0;
}

// The mask covers nonspacing, enclosing and spacing combining marks, so a spacing vowel sign
// counts as a mark just as an accent does.
bool isMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

// A text folded for comparing or searching: canonical decomposition (unless literal), marks
// removed (diacritic-insensitive), case folded (case-insensitive), compatibility forms such
// as full-width letters mapped (width-insensitive). For searching, each folded unit remembers
// the UTF-16 range of the original code point it came from.
struct Folded {
    // Where a map is kept, from and to hold one entry per UTF-16 unit of this text: a composed é
    // at the start folds to two units, and both entries say 0 to 1. Without a map the two vectors
    // stay empty and must not be indexed.
    icu::UnicodeString text;
    std::vector<int32_t> from; // original start of each folded unit
    std::vector<int32_t> to;   // original end of each folded unit
};

// `enough`: stop once the folded text is longer than this (an anchored search needs no more).
Folded fold(const icu::UnicodeString& in, NSStringCompareOptions options, bool keepMap,
            int32_t enough = INT32_MAX) {
    const bool literal = hasOption(options, NSLiteralSearch);
    const bool noCase = hasOption(options, NSCaseInsensitiveSearch);
    const bool noMarks = hasOption(options, NSDiacriticInsensitiveSearch);
    const bool noWidth = hasOption(options, NSWidthInsensitiveSearch);
    UErrorCode status = U_ZERO_ERROR;
    // Both normalizers are ICU singletons, not owned here. NFKD turns a full-width A into a plain
    // A, which NFD leaves alone.
    const icu::Normalizer2* decompose = noWidth ? icu::Normalizer2::getNFKDInstance(status)
                                                : icu::Normalizer2::getNFDInstance(status);
    // Ignoring marks forces decomposition even in a literal search, since the accent of a composed
    // é can be dropped only once it is a code point of its own. Without a normalizer the text is
    // folded undecomposed rather than failing.
    const bool decomposes = U_SUCCESS(status) && (noWidth || !literal || noMarks);
    const bool asIs = literal && !noCase && !noMarks && !noWidth;
    Folded f;
    // Copying is enough only when nothing changes and no map is wanted; a literal search still
    // goes through the loop to fill from and to.
    if (asIs && !keepMap) {
        f.text = in;
        return f;
    }
    if (keepMap) {
        f.from.reserve(size_t(in.length()));
        f.to.reserve(size_t(in.length()));
    }
    icu::UnicodeString piece;
    // The limit is tested between code points, so the result may overshoot it by several units but
    // never stops halfway through one character's folding.
    for (int32_t i = 0; i < in.length() && f.text.length() <= enough;) {
        const UChar32 c = in.char32At(i);
        const int32_t next = i + U16_LENGTH(c);
        int32_t added = 1;
        if (c < 0x80) {
            // ASCII neither decomposes nor folds to more than one letter.
            f.text.append(char16_t(noCase && c >= 'A' && c <= 'Z' ? c + 32 : c));
        } else {
            // getDecomposition() returns false for a code point that has no decomposition, so the
            // code point itself is taken.
            if (!decomposes || !decompose->getDecomposition(c, piece)) piece.setTo(c);
            // A combining mark that stands as its own code point folds to nothing here: piece ends
            // up empty, added is 0 and no map entry is made.
            if (noMarks) {
                icu::UnicodeString kept;
                for (int32_t k = 0; k < piece.length();) {
                    const UChar32 p = piece.char32At(k);
                    if (!isMark(p)) kept.append(p);
                    k += U16_LENGTH(p);
                }
                piece = kept;
            }
            // Case folding can lengthen the text: ß becomes ss, so added is 2 for one original
            // unit.
            if (noCase) piece.foldCase();
            f.text.append(piece);
            added = piece.length();
        }
        if (keepMap) {
            // All units of one code point get that code point's whole range; wholeCharacters()
            // relies on this to notice a match that cuts a character in two.
            for (int32_t k = 0; k < added; ++k) {
                f.from.push_back(i);
                f.to.push_back(next);
            }
        }
        i = next;
    }
    return f;
}

Folded foldForCompare(const std::string& s, NSStringCompareOptions options) {
    return fold(toICU(s), options, false);
}

// Only ASCII digits form numeric runs; width-insensitive folding has by then turned full-width
// digits into these.
bool isDigitUnit(char16_t c) { return c >= '0' && c <= '9'; }

// Code-unit order, with digit runs compared by value when asked.
NSComparisonResult compareFolded(const icu::UnicodeString& a, const icu::UnicodeString& b,
                                 bool numeric) {
    int32_t i = 0, j = 0;
    while (i < a.length() && j < b.length()) {
        // Digit runs are taken whole: file10 against file9 compares 10 with 9 and is descending,
        // where plain unit order would put 1 before 9.
        if (numeric && isDigitUnit(a[i]) && isDigitUnit(b[j])) {
            int32_t ie = i, je = j;
            while (ie < a.length() && isDigitUnit(a[ie])) ++ie;
            while (je < b.length() && isDigitUnit(b[je])) ++je;
            int32_t is = i, js = j;
            while (is < ie - 1 && a[is] == '0') ++is; // leading zeros do not count
            while (js < je - 1 && b[js] == '0') ++js;
            // Without leading zeros the longer run is the larger number. No value is computed, so
            // a run of any length cannot overflow.
            if (ie - is != je - js) return ie - is < je - js ? NSOrderedAscending : NSOrderedDescending;
            // With equal lengths the first differing digit decides. 007 against 7 finds none, so
            // comparing goes on behind both runs.
            for (; is < ie; ++is, ++js)
                if (a[is] != b[js]) return a[is] < b[js] ? NSOrderedAscending : NSOrderedDescending;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? NSOrderedAscending : NSOrderedDescending;
        ++i;
        ++j;
    }
    // No difference was found up to the end of one text, so the one with units left sorts later:
    // abc comes after ab.
    if (i < a.length()) return NSOrderedDescending;
    if (j < b.length()) return NSOrderedAscending;
    return NSOrderedSame;
}

// Collators by locale and options. A collator, once made, is only read, which ICU allows
// from several threads at once.
std::shared_ptr<const icu::Collator> collatorFor(const icu::Locale& locale,
                                                 NSStringCompareOptions options) {
    // Bits outside this mask, such as forced ordering, do not change the collator; dropping them
    // lets such calls share one cache entry.
    const NSUInteger relevant = NSUInteger(options) &
        (NSCaseInsensitiveSearch | NSDiacriticInsensitiveSearch | NSNumericSearch |
         NSWidthInsensitiveSearch);
    // Sorting asks for the same collator a million times in a row: each thread keeps its last.
    thread_local std::string lastName;
    thread_local NSUInteger lastOptions = 0;
    thread_local std::shared_ptr<const icu::Collator> last;
    // The name is compared by value, and the test of last covers a thread's first call. A hit
    // takes no lock.
    if (last && lastOptions == relevant && lastName == locale.getName()) return last;
    const std::string key = std::string(locale.getName()) + "|" + std::to_string(relevant);
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const icu::Collator>> cache;
    {
        std::lock_guard<std::mutex> g(lock);
        auto it = cache.find(key);
        if (it != cache.end()) {
            lastName = locale.getName();
            lastOptions = relevant;
            return last = it->second;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    // Made outside the lock, so a slow creation does not hold up other threads. Two threads may
    // build the same collator at once; the map keeps the first, and the other thread uses its own
    // equal one for this call.
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !c) return nullptr;
    const bool noCase = hasOption(options, NSCaseInsensitiveSearch);
    const bool noMarks = hasOption(options, NSDiacriticInsensitiveSearch);
    // Primary strength ignores accents and case alike, so when only marks are to be ignored case
    // is put back as a separate level: resume then equals résumé but not Resume.
    if (noMarks) {
        c->setStrength(icu::Collator::PRIMARY);
        if (!noCase) c->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, status);
    } else if (noCase) {
        // Secondary strength keeps accents and drops case. With neither option the locale's
        // default strength stays.
        c->setStrength(icu::Collator::SECONDARY);
    }
    if (hasOption(options, NSNumericSearch))
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // Lets canonically equivalent text compare equal even when it is not normalized, for instance
    // with two marks in a different order.
    c->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    // All settings must be made before this point: from here on the collator is const and other
    // threads may be reading it.
    std::shared_ptr<const icu::Collator> shared(c.release());
    std::lock_guard<std::mutex> g(lock);
    if (cache.size() < 256) cache.emplace(key, shared); // bounded: locales may come from outside
    return shared;
}

NSComparisonResult fromUCol(UCollationResult r) {
    return r == UCOL_LESS ? NSOrderedAscending : r == UCOL_GREATER ? NSOrderedDescending : NSOrderedSame;
}

NSComparisonResult collate(const std::string& a, const std::string& b,
                           NSStringCompareOptions options, const icu::Locale& locale) {
    // Without a collator, or when ICU fails, the folded comparison still gives an order, though
    // not the locale's.
    auto c = collatorFor(locale, options);
    if (!c) return NSString::compareOptions(a, b, options);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = c->compareUTF8(a, b, status);
    if (U_FAILURE(status)) return NSString::compareOptions(a, b, options);
    const NSComparisonResult result = fromUCol(r);
    // Collation can call different strings equal, such as a and A when case is ignored; the
    // literal comparison then gives them a fixed order.
    if (result == NSOrderedSame && hasOption(options, NSForcedOrderingSearch))
        return NSString::compareOptions(a, b, NSLiteralSearch);
    return result;
}

// Whether a match of folded units [fs, fe) covers whole original characters: it starts and
// ends where an original code point does and, unless marks are ignored, is not followed by a
// mark that belongs to its last character.
bool wholeCharacters(const Folded& h, const icu::UnicodeString& original, int32_t fs, int32_t fe,
                     bool marksMatter) {
    const int32_t n = h.text.length();
    // The unit before the match comes from the same code point, so the match would begin inside
    // it, as one starting at the second s of a folded ß does.
    if (fs > 0 && h.from[size_t(fs)] == h.from[size_t(fs - 1)]) return false;
    // The same test at the end: e is not found in a composed é, whose units e and U+0301 both
    // start at the same place. It needs fe > 0, which holds because the caller turns away needles
    // that fold to nothing.
    if (fe < n && h.from[size_t(fe)] == h.from[size_t(fe - 1)]) return false;
    if (marksMatter) {
        // A decomposed é is two code points with separate ranges, so the tests above let e pass.
        // Looking at the original text just after the match catches the accent.
        const int32_t after = h.to[size_t(fe - 1)];
        if (after < original.length() && isMark(original.char32At(after))) return false;
    }
    return true;
}

} // namespace

namespace NSString {

NSComparisonResult compare(const std::string& a, const std::string& b) {
    // With no options both sides are decomposed, so a composed and a decomposed é are equal. No
    // locale takes part.
    return compareOptions(a, b, NSStringCompareOptions(0));
}

NSComparisonResult compareOptions(const std::string& a, const std::string& b,
                                  NSStringCompareOptions options) {
    const bool numeric = hasOption(options, NSNumericSearch);
    const NSComparisonResult r =
        compareFolded(foldForCompare(a, options).text, foldForCompare(b, options).text, numeric);
    // A tie that folding caused is broken on the unfolded text: with case ignored a and A tie,
    // then 97 against 65 makes the result descending.
    if (r == NSOrderedSame && hasOption(options, NSForcedOrderingSearch) &&
        !(hasOption(options, NSLiteralSearch) &&
          (NSUInteger(options) & (NSCaseInsensitiveSearch | NSDiacriticInsensitiveSearch |
                                  NSWidthInsensitiveSearch)) == 0))
        return compareFolded(toICU(a), toICU(b), false);
    return r;
}

NSComparisonResult compareOptionsRangeLocale(const std::string& a, const std::string& b,
                                             NSStringCompareOptions options, NSRange rangeOfA,
                                             Ref<NSLocale> locale) {
    // The range cuts only a, in UTF-16 units; b is compared whole.
    const std::string part = substringWithRange(a, rangeOfA);
    // A null locale means no collation here, whereas collationKeyOptionsLocale() takes it as the
    // current locale.
    if (!locale) return compareOptions(part, b, options);
    return collate(part, b, options, locale->icuLocale());
}

NSComparisonResult caseInsensitiveCompare(const std::string& a, const std::string& b) {
    return compareOptions(a, b, NSCaseInsensitiveSearch);
}

NSComparisonResult localizedCompare(const std::string& a, const std::string& b) {
    return collate(a, b, NSStringCompareOptions(0), NSLocale::currentLocale()->icuLocale());
}

NSComparisonResult localizedCaseInsensitiveCompare(const std::string& a, const std::string& b) {
    return collate(a, b, NSCaseInsensitiveSearch, NSLocale::currentLocale()->icuLocale());
}

NSComparisonResult localizedStandardCompare(const std::string& a, const std::string& b) {
    // Digits count by value, so file2 comes before file10.
    return collate(a, b, NSCaseInsensitiveSearch | NSNumericSearch,
                   NSLocale::currentLocale()->icuLocale());
}

// Keys made with the same locale and options can be compared byte by byte instead of collating the
// strings each time, which pays off in sorting. Keys from different locales or options do not
// compare with each other.
std::string collationKeyOptionsLocale(const std::string& s, NSStringCompareOptions options,
                                      Ref<NSLocale> locale) {
    if (!locale) locale = NSLocale::currentLocale();
    auto c = collatorFor(locale->icuLocale(), options);
    if (!c) return s;
    const icu::UnicodeString u = toICU(s);
    std::string key(s.size() * 2 + 16, '\0');
    int32_t n = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    // getSortKey() returns the length it needs, final zero included, even when the buffer was too
    // small, so a second call with that size fits.
    if (n > int32_t(key.size())) {
        key.resize(size_t(n));
        n = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    key.resize(n > 0 ? size_t(n - 1) : 0); // without the terminating zero
    return key;
}

std::string localizedCaseInsensitiveCollationKey(const std::string& s) {
    return collationKeyOptionsLocale(s, NSCaseInsensitiveSearch, nullptr);
}

// As on the platform, an empty prefix or suffix is never there.
bool hasPrefix(const std::string& s, const std::string& prefix) {
    // Bytes are compared without folding, so a composed é does not match a decomposed one.
    return !prefix.empty() && s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool hasSuffix(const std::string& s, const std::string& suffix) {
    // The size test must come before the subtraction below, which would wrap for a suffix longer
    // than the text.
    return !suffix.empty() && s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

NSRange rangeOfString(const std::string& s, const std::string& needle) {
    return rangeOfStringOptions(s, needle, NSStringCompareOptions(0));
}

NSRange rangeOfStringOptions(const std::string& s, const std::string& needle,
                             NSStringCompareOptions options) {
    const NSRange none{NSUInteger(NSNotFound), 0};
    if (needle.empty() || s.empty()) return none;
    // The needle is folded with the same options as the text, or equal characters would not meet
    // as equal units. It needs no map, since only positions in the text are reported.
    const icu::UnicodeString n = fold(toICU(needle), options, false).text;
    const bool backwards = hasOption(options, NSBackwardsSearch);
    const bool anchored = hasOption(options, NSAnchoredSearch);
    const icu::UnicodeString original = toICU(s);
    // A match at the start needs only as much of the text as the needle, and one more unit
    // to see where the match ends.
    const Folded h = fold(original, options, true, anchored && !backwards ? n.length() : INT32_MAX);
    const int32_t hn = h.text.length(), nn = n.length();
    // A needle can fold to nothing, such as a lone accent when marks are ignored. Stopping here
    // also keeps the index fe - 1 valid in wholeCharacters().
    if (nn == 0 || nn > hn) return none;
    const bool marksMatter = !hasOption(options, NSDiacriticInsensitiveSearch) &&
                             !hasOption(options, NSLiteralSearch);
    auto matchesAt = [&](int32_t fs) {
        return h.text.compare(fs, nn, n) == 0 && wholeCharacters(h, original, fs, fs + nn, marksMatter);
    };
    // Maps folded positions back to the original. Searching straße for SS with case ignored
    // matches strasse at folded 4 and 5, both from the ß, so the range is {4, 1}, shorter than the
    // needle.
    auto found = [&](int32_t fs) {
        const int32_t from = h.from[size_t(fs)], to = h.to[size_t(fs + nn - 1)];
        return NSRange{NSUInteger(from), NSUInteger(to - from)};
    };
    if (anchored) {
        // An anchored search has a single candidate, the very start or the very end of the folded
        // text, and does not go on when that one fails.
        const int32_t fs = backwards ? hn - nn : 0;
        return matchesAt(fs) ? found(fs) : none;
    }
    if (backwards) {
        // After a rejected match the next search covers only the first fs + nn - 1 units, so it
        // must start at least one unit earlier. Overlapping candidates are still seen: aa in aaa
        // is tried at 1, then at 0.
        for (int32_t fs = h.text.lastIndexOf(n); fs >= 0;
             fs = fs > 0 ? h.text.lastIndexOf(n, 0, fs + nn - 1) : -1)
            if (matchesAt(fs)) return found(fs);
        return none;
    }
    // Moves on by one unit, not by the needle's length, so that a valid match overlapping a
    // rejected one is not missed.
    for (int32_t fs = h.text.indexOf(n); fs >= 0; fs = h.text.indexOf(n, fs + 1))
        if (matchesAt(fs)) return found(fs);
    return none;
}

bool containsString(const std::string& s, const std::string& needle) {
    // A byte search without folding, unlike rangeOfString(), which decomposes both sides first.
    return !needle.empty() && s.find(needle) != std::string::npos;
}

bool localizedCaseInsensitiveContainsString(const std::string& s, const std::string& needle) {
    return rangeOfStringOptions(s, needle, NSCaseInsensitiveSearch).location != NSUInteger(NSNotFound);
}

NSRange rangeOfCharacterFromSet(const std::string& s, const NSCharacterSet& set) {
    const icu::UnicodeString u = toICU(s);
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        const int32_t n = U16_LENGTH(c);
        // Membership is tested per code point, but the range counts UTF-16 units, so a character
        // outside the basic plane gives length 2.
        if (set.longCharacterIsMember(uint32_t(c))) return {NSUInteger(i), NSUInteger(n)};
        i += n;
    }
    return {NSUInteger(NSNotFound), 0};
}

// The locale has no influence on the result: folding uses the locale-independent mappings.
std::string stringByFoldingWithOptionsLocale(const std::string& s, NSStringCompareOptions options,
                                             Ref<NSLocale>) {
    // Folding keeps characters composed where marks stay.
    icu::UnicodeString f = foldForCompare(s, options).text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        // Puts decomposed characters together again: É folded for case alone becomes e plus U+0301
        // and returns as a single é. If ICU fails, the decomposed text is returned.
        icu::UnicodeString c = nfc->normalize(f, status);
        if (U_SUCCESS(status)) f = c;
    }
    return fromICU(f);
}

} // namespace NSString
