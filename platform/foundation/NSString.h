#pragma once
// Text helpers on UTF-8 std::string, with the platform's semantics, built on ICU.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>
#include "foundation/NSDate.h"
#include "foundation/NSRange.h"
#include "foundation/Ref.h"

class NSCharacterSet;
class NSLocale;

// One argument of stringWithFormat: integers, reals and texts (%@ takes a text).
struct FormatArg {
    std::variant<long long, unsigned long long, double, std::string> v;
    FormatArg(int x) : v((long long)x) {}
    FormatArg(long x) : v((long long)x) {}
    FormatArg(long long x) : v(x) {}
    FormatArg(unsigned x) : v((unsigned long long)x) {}
    FormatArg(unsigned long x) : v((unsigned long long)x) {}
    FormatArg(unsigned long long x) : v(x) {}
    FormatArg(double x) : v(x) {}
    FormatArg(const char* s) : v(std::string(s ? s : "(null)")) {}
    FormatArg(const std::string& s) : v(s) {}
    FormatArg(std::string_view s) : v(std::string(s)) {}
    // An absent text prints as the platform prints nil.
    FormatArg(const std::optional<std::string>& s) : v(s ? *s : std::string("(null)")) {}
};
// printf-style formatting understanding %@ %d %i %ld %li %lu %u %f %.4F %s %x %% and
// positional %1$@ as the platform does.
std::string stringWithFormatV(const std::string& fmt, const std::vector<FormatArg>& args);
template <class... A> std::string stringWithFormat(const std::string& fmt, A&&... args) {
    return stringWithFormatV(fmt, std::vector<FormatArg>{FormatArg(std::forward<A>(args))...});
}

enum NSStringCompareOptions : NSUInteger {
    NSCaseInsensitiveSearch = 1,
    NSLiteralSearch = 2, // code unit by code unit, without canonical equivalence
    NSBackwardsSearch = 4,
    NSAnchoredSearch = 8, // at the start (or, searching backwards, at the end) only
    NSNumericSearch = 64, // digit runs compare by their value: "file9" < "file10"
    NSDiacriticInsensitiveSearch = 128,
    NSWidthInsensitiveSearch = 256,
    NSForcedOrderingSearch = 512,
};
constexpr NSStringCompareOptions operator|(NSStringCompareOptions a, NSStringCompareOptions b) {
    return NSStringCompareOptions(NSUInteger(a) | NSUInteger(b));
}

enum NSStringEncoding : NSUInteger {
    NSASCIIStringEncoding = 1,
    NSUTF8StringEncoding = 4,
    NSISOLatin1StringEncoding = 5,
};

// The platform's string operations on UTF-8 texts. Positions and lengths (NSRange) count
// UTF-16 units as the platform does; no operation splits a character's bytes or a surrogate
// pair. Invalid UTF-8 bytes read as U+FFFD.
namespace NSString {

// Length and positions in UTF-16 units.
NSUInteger length(const std::string& s);
char16_t characterAtIndex(const std::string& s, NSUInteger index); // 0 past the end
// Ranges are clipped to the text and widened to whole code points.
std::string substringWithRange(const std::string& s, NSRange range);
std::string substringFromIndex(const std::string& s, NSUInteger index);
std::string substringToIndex(const std::string& s, NSUInteger index);
// The user-visible character (grapheme cluster) around a position, and the first one.
NSRange rangeOfComposedCharacterSequenceAtIndex(const std::string& s, NSUInteger index);
std::string firstComposedCharacter(const std::string& s); // "" for ""

// Comparing. The localized forms use the collator of the locale (the current one when null);
// the others compare code points after the folding that the options ask for.
NSComparisonResult compare(const std::string& a, const std::string& b);
NSComparisonResult compareOptions(const std::string& a, const std::string& b,
                                  NSStringCompareOptions options);
NSComparisonResult compareOptionsRangeLocale(const std::string& a, const std::string& b,
                                             NSStringCompareOptions options, NSRange rangeOfA,
                                             Ref<NSLocale> locale);
NSComparisonResult caseInsensitiveCompare(const std::string& a, const std::string& b);
NSComparisonResult localizedCompare(const std::string& a, const std::string& b);
NSComparisonResult localizedCaseInsensitiveCompare(const std::string& a, const std::string& b);
NSComparisonResult localizedStandardCompare(const std::string& a, const std::string& b);
// Bytes whose order (std::string's <) is the order of compareOptionsRangeLocale with the same
// options and locale: sort a big list by keys made once per element.
std::string collationKeyOptionsLocale(const std::string& s, NSStringCompareOptions options,
                                      Ref<NSLocale> locale);
// The key for localizedCaseInsensitiveCompare's order.
std::string localizedCaseInsensitiveCollationKey(const std::string& s);

// Searching. {NSNotFound, 0} when absent; an empty needle (or prefix) is never found.
bool hasPrefix(const std::string& s, const std::string& prefix);
bool hasSuffix(const std::string& s, const std::string& suffix);
NSRange rangeOfString(const std::string& s, const std::string& needle);
NSRange rangeOfStringOptions(const std::string& s, const std::string& needle,
                             NSStringCompareOptions options);
bool containsString(const std::string& s, const std::string& needle);
bool localizedCaseInsensitiveContainsString(const std::string& s, const std::string& needle);
NSRange rangeOfCharacterFromSet(const std::string& s, const NSCharacterSet& set);
// The text with case and diacritics folded away as the options say (for search keys).
std::string stringByFoldingWithOptionsLocale(const std::string& s, NSStringCompareOptions options,
                                             Ref<NSLocale> locale);

// Case. The plain forms map as in every language; the locale forms use the locale's rules
// (Turkish dotted i and so on); the localized forms use the current locale.
std::string uppercaseString(const std::string& s);
std::string lowercaseString(const std::string& s);
std::string capitalizedString(const std::string& s); // each word: first letter up, rest down
std::string uppercaseStringWithLocale(const std::string& s, Ref<NSLocale> locale);
std::string lowercaseStringWithLocale(const std::string& s, Ref<NSLocale> locale);
std::string capitalizedStringWithLocale(const std::string& s, Ref<NSLocale> locale);
std::string localizedUppercaseString(const std::string& s);
std::string localizedLowercaseString(const std::string& s);
std::string localizedCapitalizedString(const std::string& s);
std::string decomposedStringWithCanonicalMapping(const std::string& s);  // NFD
std::string precomposedStringWithCanonicalMapping(const std::string& s); // NFC

// Trimming, splitting, joining, replacing.
std::string stringByTrimmingCharactersInSet(const std::string& s, const NSCharacterSet& set);
std::vector<std::string> componentsSeparatedByString(const std::string& s,
                                                     const std::string& separator);
std::vector<std::string> componentsSeparatedByCharactersInSet(const std::string& s,
                                                              const NSCharacterSet& set);
std::string componentsJoinedByString(const std::vector<std::string>& parts,
                                     const std::string& separator);
std::string stringByReplacingOccurrencesOfStringWithString(const std::string& s,
                                                           const std::string& target,
                                                           const std::string& replacement);

// Percent escapes. Escaping with an encoding leaves the characters that URLs allow and
// escapes the others (space, quotes, '%', '<', non-ASCII, ...); none when a character does
// not exist in the encoding. Removing gives none for a broken escape or bytes that are not
// valid in the encoding.
std::optional<std::string> stringByAddingPercentEscapesUsingEncoding(const std::string& s,
                                                                     NSStringEncoding encoding);
std::optional<std::string> stringByAddingPercentEncodingWithAllowedCharacters(
    const std::string& s, const NSCharacterSet& allowed);
std::optional<std::string> stringByRemovingPercentEncoding(const std::string& s);
std::optional<std::string> stringByReplacingPercentEscapesUsingEncoding(const std::string& s,
                                                                        NSStringEncoding encoding);

// Numbers: leading white space is skipped, then an optional sign and digits are read up to
// the first character that does not belong; 0 when there are none. Integers saturate.
int intValue(const std::string& s);
NSInteger integerValue(const std::string& s);
long long longLongValue(const std::string& s);
double doubleValue(const std::string& s);
float floatValue(const std::string& s);
// YES for a leading 'Y', 'y', 'T', 't' or a digit 1-9 (after white space, sign and zeros).
bool boolValue(const std::string& s);

} // namespace NSString
