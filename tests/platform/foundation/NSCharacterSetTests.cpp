// Character sets and trimming by them, on texts with combining marks, zero-width characters,
// unassigned code points and characters outside the basic plane.
#include <gtest/gtest.h>
#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"

namespace {

// Checks which code points belong to the built-in and hand-made sets, and what trimming by a set
// leaves of a text. Trimming works inwards from both ends and stops on each side at the first code
// point outside the set, so members further in survive. Texts are UTF-8 strings, but membership is
// asked per code point, which is why single letters, marks and emoji are all handled one by one.
struct TrimCase {
    const char* what;
    Ref<NSCharacterSet> set;
    std::string text;
    std::string trimmed;
};

// Most rows put members at the ends and something that must stop the trimming in the middle;
// others start with a non-member and must come back unchanged.
TEST(NSCharacterSetTest, TrimmingByEachSet) {
    const auto ws = NSCharacterSet::whitespaceCharacterSet();
    const auto wsnl = NSCharacterSet::whitespaceAndNewlineCharacterSet();
    const auto control = NSCharacterSet::controlCharacterSet();
    const auto illegal = NSCharacterSet::illegalCharacterSet();
    const auto nonBase = NSCharacterSet::nonBaseCharacterSet();
    // Marks are trimmed as code points of their own and not together with their base: e followed
    // by U+0301 loses the accent and keeps the e. In the custom set row the inner hyphen of "ab-c"
    // stays although the set holds it, because trimming has already stopped at a and c.
    const TrimCase cases[] = {
        {"spaces, tab, no-break and em space", ws, "\t \u00A0abc d\u2003", "abc d"},
        {"line ends are not white space", ws, "\nabc\n", "\nabc\n"},
        {"zero-width space is not white space", ws, "\u200B abc", "\u200B abc"},
        {"ideographic space", ws, "\u3000名前\u3000", "名前"},
        {"with newlines", wsnl, " \r\n\u2028abc\u0085\u3000", "abc"},
        {"only white space", wsnl, " \n\t ", ""},
        {"zero-width characters are control", control, "\u200B\u200D\uFEFFabc\u0007\u200E", "abc"},
        {"control leaves marks", control, "\u0301abc", "\u0301abc"},
        {"unassigned and noncharacters", illegal, "\U000E0080\u0378a b\uFDD0\U0010FFFF\uFFFE", "a b"},
        {"emoji are assigned", illegal, "\U0001F600x\U0001F600", "\U0001F600x\U0001F600"},
        {"combining marks", nonBase, "\u0301\u0308abc\u20DD", "abc"},
        {"a mark goes, its base stays", nonBase, "abce\u0301", "abce"},
        {"characters outside the basic plane", NSCharacterSet::characterSetWithCharactersInString("😀"),
         "😀😀x😀", "x"},
        {"custom set of several", NSCharacterSet::characterSetWithCharactersInString("-_ä"),
         "ä-_ab-cä_", "ab-c"},
        // Decomposed é is e + U+0301; a set holding precomposed é does not touch it.
        {"precomposed against decomposed", NSCharacterSet::characterSetWithCharactersInString("é"),
         "e\u0301x", "e\u0301x"},
        {"inverted digits keep the digits' span", NSCharacterSet::decimalDigitCharacterSet()->invertedSet(),
         "abc123def456xyz", "123def456"},
        {"Arabic-Indic digits are digits", NSCharacterSet::decimalDigitCharacterSet(),
         "\u0661\u0662x\u0663", "x"},
        {"punctuation", NSCharacterSet::punctuationCharacterSet(), "¡¿Hola?!", "Hola"},
        {"letters with their marks", NSCharacterSet::letterCharacterSet(), "e\u0301ab1c", "1"},
        {"outside alphanumerics", NSCharacterSet::alphanumericCharacterSet()->invertedSet(),
         "--Ab1\u0301--", "Ab1\u0301"},
        {"ill-formed bytes stay and do not break the walk", ws, "\xFF abc \xC3", "\xFF abc \xC3"},
        {"empty", ws, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NSString::stringByTrimmingCharactersInSet(c.text, *c.set), c.trimmed);
    }
}

// A set with one code point inside and one outside it. The values are 32 bits wide because some,
// such as 0x1F600, do not fit a 16-bit character.
struct MemberCase {
    Ref<NSCharacterSet> set;
    uint32_t in, out;
};

TEST(NSCharacterSetTest, MembershipOfTheBuiltInSets) {
    // The pairs probe the edges of the sets. The titlecase letter U+01C5 counts as uppercase,
    // U+540D is a letter although it has no case, and a question mark is allowed in a URL query
    // but not in a path.
    const MemberCase cases[] = {
        {NSCharacterSet::whitespaceCharacterSet(), 0x2003, '\n'},
        {NSCharacterSet::newlineCharacterSet(), 0x2029, ' '},
        {NSCharacterSet::controlCharacterSet(), 0x200B, 'a'},
        {NSCharacterSet::illegalCharacterSet(), 0xFFFF, 0x1F600},
        {NSCharacterSet::nonBaseCharacterSet(), 0x0308, 'e'},
        {NSCharacterSet::decimalDigitCharacterSet(), 0x0663, 'x'},
        {NSCharacterSet::letterCharacterSet(), 0x540D, '1'},
        {NSCharacterSet::uppercaseLetterCharacterSet(), 0x01C5, 'a'},
        {NSCharacterSet::lowercaseLetterCharacterSet(), 0x00DF, 'A'},
        {NSCharacterSet::symbolCharacterSet(), 0x20AC, 'a'},
        {NSCharacterSet::URLQueryAllowedCharacterSet(), '?', ' '},
        {NSCharacterSet::URLPathAllowedCharacterSet(), '/', '?'},
    };
    for (const auto& c : cases) {
        // The rows carry no name, so the code point is printed in hexadecimal to tell which one
        // failed.
        EXPECT_TRUE(c.set->longCharacterIsMember(c.in)) << std::hex << c.in;
        EXPECT_FALSE(c.set->longCharacterIsMember(c.out)) << std::hex << c.out;
        EXPECT_FALSE(c.set->invertedSet()->longCharacterIsMember(c.in));
    }
    // 0x110000 is one past the last Unicode code point; such a value must be answered with false
    // rather than looked up out of range.
    EXPECT_FALSE(NSCharacterSet::letterCharacterSet()->longCharacterIsMember(0x110000));
}

// The edits build on each other in place, so the order of steps and checks matters. The range of
// three from 'a' covers a to c; the emoji is added and b removed, which leaves a, c and the emoji
// before the digits join.
TEST(NSCharacterSetTest, MutableSetsAndRanges) {
    auto set = NSCharacterSet::characterSetWithRange(NSMakeRange('a', 3))->mutableCopy();
    EXPECT_TRUE(set->longCharacterIsMember('c'));
    EXPECT_FALSE(set->longCharacterIsMember('d'));
    set->addCharactersInString("😀");
    set->removeCharactersInString("b");
    EXPECT_TRUE(set->longCharacterIsMember(0x1F600));
    EXPECT_FALSE(set->longCharacterIsMember('b'));
    set->formUnionWithCharacterSet(*NSCharacterSet::decimalDigitCharacterSet());
    // The superset check needs both sources: a and c are left from the range, 1 comes from the
    // union with the digits.
    EXPECT_TRUE(set->isSupersetOfSet(*NSCharacterSet::characterSetWithCharactersInString("a1c")));
    // Inverting changes this set itself, so from here on the answers are reversed: a, a member
    // until now, is out, and z, which was never added, is in.
    set->invert();
    EXPECT_FALSE(set->longCharacterIsMember('a'));
    EXPECT_TRUE(set->longCharacterIsMember('z'));
}

} // namespace
