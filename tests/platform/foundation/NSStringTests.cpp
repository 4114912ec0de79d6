// Text helpers: stringWithFormat, UTF-16 lengths and ranges, composed characters, comparing and
// collation in several locales, searching with options, case, splitting, percent escapes and
// reading numbers.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <thread>
#include <vector>
#include "DateTestSupport.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSLocale.h"
#include "foundation/NSString.h"

using namespace NSString;

namespace {

// Checks text functions that take UTF-8 strings but count lengths, indexes and ranges in UTF-16
// units. Most tests run a table of inputs and expected results through one or a few functions. The
// two fixtures built on DeviceTest set the device's locale before they call the localized
// functions, because those take no locale argument. Where a function comes in two forms, such as
// comparing directly and comparing by sort key, the tests also check that both agree.
struct FormatCase {
    const char* format;
    std::vector<FormatArg> args;
    const char* text;
};

TEST(StringWithFormatTest, Conversions) {
    // %.0f turns 2.5 into 2, since ties round to the even digit. %u reads -1 as 32 bits and gives
    // 4294967295, while %lu keeps all 64. A position as in %2$@ picks an argument by number, so
    // arguments can be swapped or repeated. In [%*d] the first argument, 4, is the width and 7 is
    // the value.
    const FormatCase cases[] = {
        {"%@ and %@", {"Anna", std::string("Ben")}, "Anna and Ben"},
        {"%d|%i|%ld|%li|%lld|%lu|%u", {-1, 2, 3L, -4L, 5LL, 6UL, 7u}, "-1|2|3|-4|5|6|7"},
        {"%f|%.4F|%.2f|%.0f", {1.5, 3.14159265, 2.5, 2.5}, "1.500000|3.1416|2.50|2"},
        {"φ:%.4F, λ:%.4F", {52.52, 13.405}, "φ:52.5200, λ:13.4050"},
        {"%5d|%-5d|%05d|%+d", {42, 42, 42, 42}, "   42|42   |00042|+42"},
        {"%x %X %#x %o", {255, 255, 255, 8}, "ff FF 0xff 10"},
        {"%u %x", {-1, -1}, "4294967295 ffffffff"},
        {"%lu", {(unsigned long)ULONG_MAX}, "18446744073709551615"},
        {"%c%c", {72, 105}, "Hi"},
        {"%s!", {"text"}, "text!"},
        {"100%% sure", {}, "100% sure"},
        {"%2$@ %1$@", {"world", "hello"}, "hello world"},
        {"%1$@ %1$@", {"echo"}, "echo echo"},
        // Width and precision of texts count characters, not bytes.
        {"[%5@][%-5@][%.2@]", {"äb", "äb", "äöü"}, "[   äb][äb   ][äö]"},
        {"[%*d]", {4, 7}, "[   7]"},
        {"%@ = %@", {"pi", 3.25}, "pi = 3.25"},
        {"%@ items", {12}, "12 items"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(stringWithFormatV(c.format, c.args), c.text);
    }
    EXPECT_EQ(stringWithFormat("%@ has %lu %@", "Anna", 3ul, std::string("cards")), "Anna has 3 cards");
    // An empty optional prints like a null pointer, a filled one like the value it holds.
    const std::optional<std::string> absent, present = "Ben";
    EXPECT_EQ(stringWithFormat("%@/%@/%@", absent, present, std::string_view("view")), "(null)/Ben/view");
}

TEST(StringWithFormatTest, MissingOrMismatchedArgumentsDoNotCrash) {
    // A missing text reads as (null) and a missing number as 0, and a position past the last
    // argument counts as missing. Unknown conversions such as %y are copied as they stand. %n
    // prints nothing but still uses up its argument, so the %@ after it gets x.
    const FormatCase cases[] = {
        {"%@ and %@", {"only"}, "only and (null)"},
        {"%d/%f/%s", {}, "0/0.000000/(null)"},
        {"%3$@", {"a"}, "(null)"},
        {"%d items", {"text"}, "0 items"},
        {"50%", {}, "50%"},
        {"%y%k", {1}, "%y%k"},
        {"%n%@", {1, "x"}, "x"},
        {"%999999999d", {1}, ""}, // an absurd width is capped, not allocated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string out = stringWithFormatV(c.format, c.args);
        // The row with the huge width goes to the else branch, where only an upper bound on the
        // length is checked. Its empty text column is not compared.
        if (*c.text || std::string(c.format) != "%999999999d")
            EXPECT_EQ(out, c.text);
        else
            EXPECT_LE(out.size(), 100001u);
    }
    // A null C string must print as (null) instead of being read.
    const char* none = nullptr;
    EXPECT_EQ(stringWithFormat("%@", none), "(null)");
}

TEST(NSStringTest, LengthsAndRangesCountUtf16Units) {
    EXPECT_EQ(length(""), 0u);
    EXPECT_EQ(length("abc"), 3u);
    EXPECT_EQ(length("a😀é"), 4u);      // the emoji is a surrogate pair, é one unit
    EXPECT_EQ(length("e\u0301"), 2u);   // decomposed é
    EXPECT_EQ(length("\xFF\xFE"), 2u);  // each broken byte reads as U+FFFD
    // The emoji is U+1F600, which UTF-16 splits into 0xD83D and 0xDE00. Index 2 is therefore its
    // second half, not the next character.
    EXPECT_EQ(characterAtIndex("a😀", 1), 0xD83D);
    EXPECT_EQ(characterAtIndex("a😀", 2), 0xDE00);
    // An index past the end gives 0.
    EXPECT_EQ(characterAtIndex("a", 5), 0);

    struct Case {
        const char* text;
        NSRange range;
        const char* sub;
    };
    // In a😀b the a is unit 0, the emoji units 1 and 2, and b unit 3. Bytes play no part: in Grüße
    // the range 2, 2 covers üß, although each of these letters takes two bytes. A range that
    // starts past the end gives an empty text.
    const Case cases[] = {
        {"a😀b", {1, 2}, "😀"},
        {"a😀b", {3, 1}, "b"},
        {"a😀b", {2, 1}, "😀"},   // half a pair widens to the whole character
        {"a😀b", {1, 1}, "😀"},
        {"Grüße", {2, 2}, "üß"},
        {"abc", {2, 10}, "c"},      // clipped at the end
        {"abc", {5, 1}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(substringWithRange(c.text, c.range), c.sub) << c.text << " " << c.range.location;
    EXPECT_EQ(substringFromIndex("a😀b", 1), "😀b");
    // Index 2 falls between the halves of the emoji. The whole character is kept, because half a
    // pair is not valid text.
    EXPECT_EQ(substringToIndex("a😀b", 2), "a😀");
    EXPECT_EQ(substringToIndex("a😀b", 1), "a");
}

TEST(NSStringTest, ComposedCharacters) {
    struct Case {
        std::string text, first;
    };
    // One visible character can be several code points: a letter with a combining mark, two
    // regional letters that form a flag, a hand with a skin tone, a family held together by
    // joiners. CR LF also counts as one.
    const Case cases[] = {
        {"", ""},
        {"abc", "a"},
        {"e\u0301x", "e\u0301"},
        {"🇩🇪!", "🇩🇪"},
        {"👍🏽 ok", "👍🏽"},
        {"👨‍👩‍👧 family", "👨‍👩‍👧"},
        {"한국", "한"},
        {"\r\nx", "\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(firstComposedCharacter(c.text), c.first) << c.text;
    // The hand and its skin tone are two surrogate pairs, units 1 to 4. Asking at unit 2, in the
    // middle, gives the whole range from 1 with length 4, and b follows at unit 5.
    EXPECT_EQ(rangeOfComposedCharacterSequenceAtIndex("a👍🏽b", 2), NSMakeRange(1, 4));
    EXPECT_EQ(rangeOfComposedCharacterSequenceAtIndex("a👍🏽b", 5), NSMakeRange(5, 1));
    // The last valid index of ab is 1, so there is no sequence at 2.
    EXPECT_EQ(rangeOfComposedCharacterSequenceAtIndex("ab", 2).location, NSUInteger(NSNotFound));
}

class LocalizedCompareTest : public DeviceTest {};

struct CollationCase {
    const char* locale;
    const char* a;
    const char* b;
    NSComparisonResult result;
};

TEST_F(LocalizedCompareTest, OrderDependsOnTheCurrentLocale) {
    const CollationCase cases[] = {
        // Swedish sorts ä and ö after z; German sorts them with a and o.
        {"sv_SE", "ä", "z", NSOrderedDescending},
        {"de_DE", "ä", "z", NSOrderedAscending},
        {"sv_SE", "Östberg", "Zetterlund", NSOrderedDescending},
        {"de_DE", "Östberg", "Zetterlund", NSOrderedAscending},
        // Danish reads "aa" as å, the last letter.
        {"da_DK", "Aarhus", "Zealand", NSOrderedDescending},
        {"en_US", "Aarhus", "Zealand", NSOrderedAscending},
        // Japanese orders kanji by reading (亜 "a" first); elsewhere 一 comes first.
        {"ja_JP", "亜", "一", NSOrderedAscending},
        {"en_US", "亜", "一", NSOrderedDescending},
        {"ja_JP", "あ", "ア", NSOrderedSame}, // kana kinds differ only beyond case
        // Case does not count; accents do.
        {"en_US", "anna", "ANNA", NSOrderedSame},
        {"en_US", "anna", "Bob", NSOrderedAscending},
        {"en_US", "Éva", "Eva", NSOrderedDescending},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.a + " " + c.b);
        // Changes from row to row, so a comparison that held on to the locale of an earlier row
        // would give the wrong order here.
        Device::current().setLocaleIdentifier(c.locale);
        EXPECT_EQ(localizedCaseInsensitiveCompare(c.a, c.b), c.result);
        // Swapping the sides must flip the result. Negating works because ascending is -1, same is
        // 0 and descending is 1.
        EXPECT_EQ(localizedCaseInsensitiveCompare(c.b, c.a), NSComparisonResult(-c.result));
        // The sort keys order the same way.
        const std::string ka = localizedCaseInsensitiveCollationKey(c.a);
        const std::string kb = localizedCaseInsensitiveCollationKey(c.b);
        // Keys are compared with a plain <, so the locale's rules must already be in them. Texts
        // that count as the same, such as anna and ANNA, need equal keys.
        EXPECT_EQ(ka < kb ? NSOrderedAscending : kb < ka ? NSOrderedDescending : NSOrderedSame, c.result);
    }
    Device::current().setLocaleIdentifier("en_US");
    EXPECT_EQ(localizedCompare("anna", "Anna"), NSOrderedAscending); // case breaks the tie
    // Digits are read as a number, so 9 comes before 10. Compared digit by digit, 9 would come
    // after 1.
    EXPECT_EQ(localizedStandardCompare("File 9", "file 10"), NSOrderedAscending);
}

TEST_F(LocalizedCompareTest, SortingByKeysMatchesSortingByComparison) {
    useDevice("sv_SE", "Europe/Stockholm");
    std::vector<std::string> names = {"Östlund", "Zorn", "Åberg", "anders", "Ängel", "Olsson",
                                      "Ärlig", "Bengt", "zeta", "Aaron", "ÅSA", "Öberg"};
    auto byCompare = names;
    // Both sorts are stable, so names that compare equal would stay in input order and the two
    // lists can be matched entry by entry.
    std::stable_sort(byCompare.begin(), byCompare.end(), [](const auto& a, const auto& b) {
        return localizedCaseInsensitiveCompare(a, b) == NSOrderedAscending;
    });
    std::vector<std::pair<std::string, std::string>> keyed;
    // The name travels beside its key, since only the key takes part in the sort. Each key is made
    // once, whereas the comparison sort works on both texts again at every step.
    for (const auto& n : names) keyed.emplace_back(localizedCaseInsensitiveCollationKey(n), n);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> byKey;
    for (auto& k : keyed) byKey.push_back(k.second);
    EXPECT_EQ(byKey, byCompare);
    // Swedish: å, ä, ö after z, in that order.
    EXPECT_EQ(byCompare.front(), "Aaron");
    // The full order is Aaron, anders, Bengt, Olsson, zeta, Zorn, Åberg, ÅSA, Ängel, Ärlig, Öberg,
    // Östlund. Places 5, 6 and 8 are where z ends and where å and ä begin.
    EXPECT_EQ(byCompare[5], "Zorn");
    EXPECT_EQ(byCompare[6], "Åberg");
    EXPECT_EQ(byCompare[8], "Ängel");
    EXPECT_EQ(byCompare.back(), "Östlund");
}

TEST_F(LocalizedCompareTest, ComparingFromManyThreadsAgrees) {
    // Set before the threads start, so that all of them compare under the same locale.
    useDevice("de_DE", "Europe/Berlin");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                // Mismatches are only counted in the threads and judged once, after the join.
                if (localizedCaseInsensitiveCompare("Äpfel", "Zebra") != NSOrderedAscending) ++wrong;
                if (localizedCaseInsensitiveCompare("müller", "MÜLLER") != NSOrderedSame) ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

struct CompareCase {
    const char* a;
    const char* b;
    NSStringCompareOptions options;
    NSComparisonResult result;
};

TEST(NSStringTest, CompareWithOptions) {
    const auto none = NSStringCompareOptions(0);
    // Ignoring case also makes ß equal to ss. NSNumericSearch compares runs of digits by value, so
    // 9 is below 10 and 010 equals 10. Without NSLiteralSearch both spellings of é are the same.
    // With it, the plain e at the start of the decomposed one sorts before U+00E9.
    // NSForcedOrderingSearch breaks the tie that ignoring case leaves, and a then comes after A.
    const CompareCase cases[] = {
        {"abc", "abd", none, NSOrderedAscending},
        {"B", "a", none, NSOrderedAscending}, // code order: capitals first
        {"B", "a", NSCaseInsensitiveSearch, NSOrderedDescending},
        {"Straße", "STRASSE", NSCaseInsensitiveSearch, NSOrderedSame},
        {"file9", "file10", none, NSOrderedDescending},
        {"file9", "file10", NSNumericSearch, NSOrderedAscending},
        {"file010", "file10", NSNumericSearch, NSOrderedSame},
        {"v2.10", "v2.9", NSNumericSearch, NSOrderedDescending},
        {"résumé", "resume", none, NSOrderedDescending},
        {"résumé", "resume", NSDiacriticInsensitiveSearch, NSOrderedSame},
        {"Résumé", "resume", NSDiacriticInsensitiveSearch | NSCaseInsensitiveSearch, NSOrderedSame},
        {"e\u0301", "\u00E9", none, NSOrderedSame},           // canonical equivalence
        {"e\u0301", "\u00E9", NSLiteralSearch, NSOrderedAscending},
        {"ＡＢＣ", "ABC", NSWidthInsensitiveSearch, NSOrderedSame},
        {"a", "A", NSCaseInsensitiveSearch | NSForcedOrderingSearch, NSOrderedDescending},
        {"", "a", none, NSOrderedAscending},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareOptions(c.a, c.b, c.options), c.result) << c.a << " " << c.b << " " << c.options;
    EXPECT_EQ(caseInsensitiveCompare("anna", "ANNA"), NSOrderedSame);
    EXPECT_EQ(compare("a", "b"), NSOrderedAscending);
    // The range applies to the first text only. Skipping xx leaves Ärger, five units, which is
    // compared with all of arger.
    EXPECT_EQ(compareOptionsRangeLocale("xxÄrger", "arger", NSCaseInsensitiveSearch | NSDiacriticInsensitiveSearch,
                                        NSMakeRange(2, 5), NSLocale::localeWithLocaleIdentifier("de_DE")),
              NSOrderedSame);
}

// location and length describe the match in text, so length can differ from that of the needle:
// STRASSE has 7 units but matches the 6 of Straße. When nothing is found, location is NSNotFound
// and length is 0.
struct SearchCase {
    const char* text;
    const char* needle;
    NSStringCompareOptions options;
    NSUInteger location, length;
};

TEST(NSStringTest, RangeOfStringWithOptions) {
    const auto none = NSStringCompareOptions(0);
    const NSUInteger no = NSUInteger(NSNotFound);
    const auto ci = NSCaseInsensitiveSearch;
    const auto cidi = NSCaseInsensitiveSearch | NSDiacriticInsensitiveSearch;
    // An anchored search looks only at the start, or only at the end together with
    // NSBackwardsSearch. That is why bc is found in abcabc at 4 and ab is not found. A match has
    // to cover whole composed characters, so cafe does not match the first letters of a decomposed
    // café. An empty needle is never found.
    const SearchCase cases[] = {
        {"Crème Brûlée", "brulee", cidi, 6, 6},
        {"Crème Brûlée", "brulee", ci, no, 0},
        {"Crème Brûlée", "Brûlée", none, 6, 6},
        {"Ärger", "ar", cidi | NSAnchoredSearch, 0, 2},
        {"Hilmar", "ar", cidi | NSAnchoredSearch, no, 0},
        {"Hilmar", "AR", cidi, 4, 2},
        {"Straße 5", "STRASSE", ci, 0, 6},
        {"cafe\u0301", "caf\u00E9", none, 0, 5},   // decomposed text, precomposed needle
        {"cafe\u0301", "cafe", none, no, 0},       // the e carries a mark
        {"cafe\u0301", "caf\u00E9", NSLiteralSearch, no, 0},
        {"ab😀cd", "cd", none, 4, 2},
        {"ab😀cd", "😀", none, 2, 2},
        {"abcabc", "abc", NSBackwardsSearch, 3, 3},
        {"abcabc", "bc", NSBackwardsSearch | NSAnchoredSearch, 4, 2},
        {"abcabc", "ab", NSBackwardsSearch | NSAnchoredSearch, no, 0},
        {"ＡＢＣ", "abc", NSWidthInsensitiveSearch | ci, 0, 3},
        {"Ünïcödé", "UNICODE", cidi, 0, 7},
        {"abc", "", none, no, 0},
        {"", "a", none, no, 0},
        {"ab", "abc", none, no, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
        EXPECT_EQ(rangeOfStringOptions(c.text, c.needle, c.options), NSMakeRange(c.location, c.length));
    }
    EXPECT_TRUE(localizedCaseInsensitiveContainsString("Anna Müller", "MÜLL"));
    // Case is ignored but accents are not, so u and ü stay different.
    EXPECT_FALSE(localizedCaseInsensitiveContainsString("Anna Muller", "müll"));
    EXPECT_TRUE(containsString("Anna", "nn"));
    EXPECT_FALSE(containsString("Anna", ""));
    // The emoji takes units 2 and 3, which puts the digit at 4.
    EXPECT_EQ(rangeOfCharacterFromSet("ab😀1", *NSCharacterSet::decimalDigitCharacterSet()), NSMakeRange(4, 1));
    // Folding can make a text longer: 14 units become 15, because ß turns into ss.
    EXPECT_EQ(stringByFoldingWithOptionsLocale("Ünïcödé Straße", cidi, nullptr), "unicode strasse");
}

TEST(NSStringTest, PrefixesAndSuffixesAreLiteral) {
    EXPECT_TRUE(hasPrefix("Anna", "An"));
    EXPECT_FALSE(hasPrefix("Anna", "an"));
    EXPECT_FALSE(hasPrefix("An", "Anna"));
    EXPECT_FALSE(hasPrefix("Anna", "")); // as on the platform
    EXPECT_TRUE(hasSuffix("photo.JPG", ".JPG"));
    EXPECT_FALSE(hasSuffix("photo.JPG", ".jpg"));
    // An empty suffix gives false too, where a plain comparison of endings would give true.
    EXPECT_FALSE(hasSuffix("photo", ""));
}

class CaseMappingTest : public DeviceTest {};

TEST_F(CaseMappingTest, CaseMappingWithAndWithoutTheLocale) {
    struct Case {
        std::string in, upper, lower, capitalized;
    };
    // ß becomes SS, so upper case can be longer than its source. ǆ is one character with three
    // forms, and a capitalized word takes the mixed one, ǅ. Words begin after a space, tab or line
    // end but not after a hyphen or an apostrophe, hence Jean-luc and O'neil.
    const Case cases[] = {
        {"straße", "STRASSE", "straße", "Straße"},
        {"hELLO wORLD", "HELLO WORLD", "hello world", "Hello World"},
        {"jean-luc o'neil", "JEAN-LUC O'NEIL", "jean-luc o'neil", "Jean-luc O'neil"},
        {"ǆemal", "ǄEMAL", "ǆemal", "ǅemal"},
        {"ΌΣΟΣ", "ΌΣΟΣ", "όσος", "Όσος"}, // final sigma
        {"tab\tsplit\nlines", "TAB\tSPLIT\nLINES", "tab\tsplit\nlines", "Tab\tSplit\nLines"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(uppercaseString(c.in), c.upper);
        EXPECT_EQ(lowercaseString(c.in), c.lower);
        EXPECT_EQ(capitalizedString(c.in), c.capitalized);
    }
    auto turkish = NSLocale::localeWithLocaleIdentifier("tr_TR");
    EXPECT_EQ(uppercaseStringWithLocale("istanbul", turkish), "İSTANBUL");
    EXPECT_EQ(uppercaseString("istanbul"), "ISTANBUL");
    EXPECT_EQ(lowercaseStringWithLocale("DIŞ", turkish), "dış");
    // localizedUppercaseString takes its locale from the device, so the device has to be switched
    // first.
    useDevice("tr_TR", "Europe/Istanbul");
    EXPECT_EQ(localizedUppercaseString("izmir"), "İZMİR");
    EXPECT_EQ(decomposedStringWithCanonicalMapping("é"), "e\u0301");
    EXPECT_EQ(precomposedStringWithCanonicalMapping("e\u0301"), "é");
}

TEST(NSStringTest, SplittingJoiningAndReplacing) {
    using V = std::vector<std::string>;
    // Empty parts are kept, so there is always one part more than there are separators: three
    // commas give four parts, and an empty text gives one empty part.
    EXPECT_EQ(componentsSeparatedByString("a,,b,", ","), (V{"a", "", "b", ""}));
    EXPECT_EQ(componentsSeparatedByString("", ","), (V{""}));
    // An empty separator splits nowhere and leaves the text whole.
    EXPECT_EQ(componentsSeparatedByString("abc", ""), (V{"abc"}));
    EXPECT_EQ(componentsSeparatedByString("a::b::", "::"), (V{"a", "b", ""}));
    EXPECT_EQ(componentsSeparatedByString("α→β→γ", "→"), (V{"α", "β", "γ"}));
    EXPECT_EQ(componentsSeparatedByCharactersInSet("a b\u3000c\td", *NSCharacterSet::whitespaceCharacterSet()),
              (V{"a", "b", "c", "d"}));
    // The emoji is two UTF-16 units but one separator. Splitting at each half would leave an empty
    // part between 1 and 2.
    EXPECT_EQ(componentsSeparatedByCharactersInSet("1😀2", *NSCharacterSet::characterSetWithCharactersInString("😀")),
              (V{"1", "2"}));
    EXPECT_EQ(componentsJoinedByString({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(componentsJoinedByString({}, ", "), "");
    // The search runs from the left and goes on after each match. The first two letters become b,
    // and the one that remains is too short to match.
    EXPECT_EQ(stringByReplacingOccurrencesOfStringWithString("aaa", "aa", "b"), "ba");
    EXPECT_EQ(stringByReplacingOccurrencesOfStringWithString("a.b.c", ".", "\n"), "a\nb\nc");
    EXPECT_EQ(stringByReplacingOccurrencesOfStringWithString("x", "", "y"), "x");
}

TEST(NSStringTest, PercentEscapes) {
    // The characters &, =, / and # pass unchanged, so a value holding one of them is not set apart
    // from the text around it. A percent sign becomes %25, so escaping a text twice changes it
    // again.
    EXPECT_EQ(*stringByAddingPercentEscapesUsingEncoding("a b&c=d/ü%\"<>#", NSUTF8StringEncoding),
              "a%20b&c=d/%C3%BC%25%22%3C%3E#");
    // The escapes spell out the bytes of the chosen encoding. ü is the single byte FC in Latin-1
    // but the two bytes C3 BC in UTF-8.
    EXPECT_EQ(*stringByAddingPercentEscapesUsingEncoding("ü", NSISOLatin1StringEncoding), "%FC");
    // Latin-1 has no euro sign, so there are no bytes to escape and the result is empty.
    EXPECT_FALSE(stringByAddingPercentEscapesUsingEncoding("€", NSISOLatin1StringEncoding));
    EXPECT_EQ(*stringByAddingPercentEncodingWithAllowedCharacters(
                  "name=Jo Ann&x=😀", *NSCharacterSet::URLQueryAllowedCharacterSet()),
              "name=Jo%20Ann&x=%F0%9F%98%80");
    // The given set alone decides what passes. This one holds no punctuation, so even the slash is
    // escaped.
    EXPECT_EQ(*stringByAddingPercentEncodingWithAllowedCharacters(
                  "a/b?c", *NSCharacterSet::alphanumericCharacterSet()),
              "a%2Fb%3Fc");

    struct Case {
        const char* in;
        std::optional<std::string> out;
    };
    // One bad escape fails the whole text instead of being copied as it stands. A percent sign
    // needs two hex digits after it, in either case, and the decoded bytes must form valid UTF-8.
    const Case cases[] = {
        {"a%20b%C3%BC", "a bü"},
        {"%f0%9f%98%80", "😀"},
        {"plain", "plain"},
        {"100%", std::nullopt},
        {"%2", std::nullopt},
        {"%zz", std::nullopt},
        {"%FF", std::nullopt},      // not UTF-8
        {"%C3", std::nullopt},      // half a character
    };
    for (const auto& c : cases) EXPECT_EQ(stringByRemovingPercentEncoding(c.in), c.out) << c.in;
    // FC alone is not valid UTF-8, but read as Latin-1 it is ü.
    EXPECT_EQ(stringByReplacingPercentEscapesUsingEncoding("%FC", NSISOLatin1StringEncoding), "ü");
}

TEST(NSStringTest, ReadingNumbers) {
    struct IntCase {
        const char* text;
        int value;
    };
    // Reading skips leading white space, including the no-break space, takes one sign and the
    // digits after it, and stops at the first other character. So 0x1F gives 0, and so does "- 3",
    // where a space parts the sign from its digit. Values out of range stop at the nearest limit
    // instead of wrapping round.
    const IntCase ints[] = {
        {"42", 42}, {"  -17abc", -17}, {"+5", 5}, {"abc", 0}, {"", 0}, {"1 2", 1},
        {"0x1F", 0}, {"\u00A0\t 12", 12}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"- 3", 0},
    };
    for (const auto& c : ints) EXPECT_EQ(intValue(c.text), c.value) << c.text;
    EXPECT_EQ(integerValue("9223372036854775807"), LONG_MAX);
    // One more than the largest 64-bit value, so it is held at the limit. The negative value below
    // it just fits.
    EXPECT_EQ(integerValue("9223372036854775808"), LONG_MAX);
    EXPECT_EQ(integerValue("-9223372036854775808"), LONG_MIN);
    EXPECT_EQ(longLongValue(" 123456789012"), 123456789012LL);

    struct DoubleCase {
        const char* text;
        double value;
    };
    // A comma ends the number, so 1,5 reads as 1. An exponent without digits is left out, and 1e
    // still gives 1. A value too small for a double becomes 0.
    const DoubleCase doubles[] = {
        {"3.5", 3.5}, {" -2.5e3kg", -2500}, {".5", 0.5}, {"5.", 5}, {"abc", 0}, {"", 0},
        {"1,5", 1}, {"1e", 1}, {"-0", 0}, {"1e-999", 0},
    };
    for (const auto& c : doubles) EXPECT_EQ(doubleValue(c.text), c.value) << c.text;
    // Too large a value becomes infinity here, unlike the integer readers, which stop at their
    // limit.
    EXPECT_TRUE(std::isinf(doubleValue("1e999")));
    EXPECT_FLOAT_EQ(floatValue("0.1"), 0.1f);

    // Leading spaces, a sign and zeros are passed over: " +0007" comes down to 7 and is true,
    // whereas 000 leaves nothing and is false.
    for (const char* yes : {"YES", "yes", "true", "T", "1", " +0007", "-1"}) EXPECT_TRUE(boolValue(yes)) << yes;
    // In "  x1" the x already decides the answer, so the 1 behind it does not count.
    for (const char* no : {"NO", "no", "false", "0", "000", "", "  x1"}) EXPECT_FALSE(boolValue(no)) << no;
}

} // namespace
