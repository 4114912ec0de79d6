/*
 * Builds code point sets on ICU's UnicodeSet and answers membership and superset questions about
 * them. The factory functions and inversion fill a fresh UnicodeSet, freeze it and only then wrap
 * it, so the result can be read from several threads without a lock. Built-in sets are made on
 * first request and then shared. Changing a set goes through a thawed copy, which the mutable
 * subclass edits in place through the inherited pointer.
 */
#include "foundation/NSCharacterSet.h"

#include <unicode/uniset.h>
#include "foundation/ICUBridge.h"

namespace {

// A built-in set from a UnicodeSet pattern, made once and frozen so that threads share it.
Ref<NSCharacterSet> builtIn(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto set = std::make_unique<icu::UnicodeSet>(icu::UnicodeString(pattern, -1, US_INV), status);
    // A pattern that ICU can't parse or load data for yields an empty set, so callers still get a
    // usable object but nothing is a member.
    if (U_FAILURE(status)) set = std::make_unique<icu::UnicodeSet>();
    set->freeze();
    return std::make_shared<NSCharacterSet>(std::move(set));
}

// URL sets: ASCII letters and digits and the marks given.
Ref<NSCharacterSet> urlSet(const char* marks) {
    auto set = std::make_unique<icu::UnicodeSet>();
    set->add('a', 'z').add('A', 'Z').add('0', '9');
    // Marks go in one at a time as literal characters, so '-', '[' and ']' have no pattern meaning
    // here. The cast relies on the marks being ASCII. None of the lists holds '%', so a percent
    // sign is not in these sets.
    for (const char* p = marks; *p; ++p) set->add(UChar32(*p));
    set->freeze();
    return std::make_shared<NSCharacterSet>(std::move(set));
}

void addUtf8(icu::UnicodeSet& set, const std::string& chars) {
    // addAll takes each code point of the text separately; add with a string would store a longer
    // text as one multi-character element.
    set.addAll(toICU(chars));
}

// Compares before narrowing, so a huge value becomes the last code point instead of wrapping to a
// small or negative one.
UChar32 clampCodePoint(NSUInteger v) { return v > 0x10FFFF ? 0x10FFFF : UChar32(v); }

} // namespace

NSCharacterSet::NSCharacterSet(std::unique_ptr<icu::UnicodeSet> set) : set_(std::move(set)) {}
// Defined here because the header only forward-declares UnicodeSet, and deleting it through
// unique_ptr needs the full type.
NSCharacterSet::~NSCharacterSet() = default;

// The function-local static is initialized once even when threads race on the first call; later
// calls return the same object.
#define QB_BUILT_IN_SET(name, pattern)                      \
    Ref<NSCharacterSet> NSCharacterSet::name() {            \
        static const Ref<NSCharacterSet> s = builtIn(pattern); \
        return s;                                           \
    }

QB_BUILT_IN_SET(whitespaceCharacterSet, "[[:Zs:]\\u0009]")
QB_BUILT_IN_SET(whitespaceAndNewlineCharacterSet, "[[:Z:]\\u000A-\\u000D\\u0085\\u0009]")
QB_BUILT_IN_SET(newlineCharacterSet, "[\\u000A-\\u000D\\u0085\\u2028\\u2029]")
QB_BUILT_IN_SET(controlCharacterSet, "[[:Cc:][:Cf:]]")
QB_BUILT_IN_SET(illegalCharacterSet, "[[:Cn:][:Noncharacter_Code_Point:]]")
QB_BUILT_IN_SET(nonBaseCharacterSet, "[:M:]")
QB_BUILT_IN_SET(decimalDigitCharacterSet, "[:Nd:]")
QB_BUILT_IN_SET(letterCharacterSet, "[[:L:][:M:]]")
QB_BUILT_IN_SET(lowercaseLetterCharacterSet, "[:Ll:]")
QB_BUILT_IN_SET(uppercaseLetterCharacterSet, "[[:Lu:][:Lt:]]")
QB_BUILT_IN_SET(capitalizedLetterCharacterSet, "[:Lt:]")
QB_BUILT_IN_SET(alphanumericCharacterSet, "[[:L:][:M:][:N:]]")
QB_BUILT_IN_SET(punctuationCharacterSet, "[:P:]")
QB_BUILT_IN_SET(symbolCharacterSet, "[:S:]")
#undef QB_BUILT_IN_SET

#define QB_URL_SET(name, marks)                           \
    Ref<NSCharacterSet> NSCharacterSet::name() {          \
        static const Ref<NSCharacterSet> s = urlSet(marks); \
        return s;                                         \
    }

QB_URL_SET(URLQueryAllowedCharacterSet, "!$&'()*+,-./:;=?@_~")
QB_URL_SET(URLFragmentAllowedCharacterSet, "!$&'()*+,-./:;=?@_~")
QB_URL_SET(URLPathAllowedCharacterSet, "!$&'()*+,-./:=@_~")
QB_URL_SET(URLHostAllowedCharacterSet, "!$&'()*+,-.:;=[]_~")
QB_URL_SET(URLUserAllowedCharacterSet, "!$&'()*+,-.;=_~")
QB_URL_SET(URLPasswordAllowedCharacterSet, "!$&'()*+,-.;=_~")
#undef QB_URL_SET

Ref<NSCharacterSet> NSCharacterSet::characterSetWithCharactersInString(const std::string& chars) {
    auto set = std::make_unique<icu::UnicodeSet>();
    addUtf8(*set, chars);
    set->freeze();
    return std::make_shared<NSCharacterSet>(std::move(set));
}

Ref<NSCharacterSet> NSCharacterSet::characterSetWithRange(NSRange range) {
    auto set = std::make_unique<icu::UnicodeSet>();
    // UnicodeSet ranges include both ends, hence the -1: location 65 with length 26 adds 65 to 90.
    // An empty range or one starting past 0x10FFFF leaves the set empty, and one that runs over
    // the end is cut there.
    if (range.length > 0 && range.location <= 0x10FFFF)
        set->add(clampCodePoint(range.location), clampCodePoint(NSMaxRange(range) - 1));
    set->freeze();
    return std::make_shared<NSCharacterSet>(std::move(set));
}

Ref<NSCharacterSet> NSCharacterSet::invertedSet() const {
    // A copy of a frozen set is frozen too; complement a thawed one.
    std::unique_ptr<icu::UnicodeSet> set(set_->cloneAsThawed());
    set->complement();
    set->freeze();
    return std::make_shared<NSCharacterSet>(std::move(set));
}

bool NSCharacterSet::longCharacterIsMember(uint32_t codePoint) const {
    // The bound is tested before the cast, since a large unsigned value could turn negative as a
    // UChar32.
    return codePoint <= 0x10FFFF && set_->contains(UChar32(codePoint));
}

bool NSCharacterSet::isSupersetOfSet(const NSCharacterSet& other) const {
    // True for an empty other set.
    return set_->containsAll(*other.set_);
}

Ref<NSMutableCharacterSet> NSCharacterSet::mutableCopy() const {
    // Thawing matters: ICU ignores edits to a frozen set, so a plain clone would drop later
    // changes silently.
    return std::make_shared<NSMutableCharacterSet>(
        std::unique_ptr<icu::UnicodeSet>(set_->cloneAsThawed()));
}

NSMutableCharacterSet::NSMutableCharacterSet(std::unique_ptr<icu::UnicodeSet> set)
    : NSCharacterSet(std::move(set)) {}

NSMutableCharacterSet::NSMutableCharacterSet() : NSCharacterSet(std::make_unique<icu::UnicodeSet>()) {}

void NSMutableCharacterSet::addCharactersInString(const std::string& chars) { addUtf8(*set_, chars); }

void NSMutableCharacterSet::removeCharactersInString(const std::string& chars) {
    // Removes each code point of the text by itself; those not in the set are ignored.
    set_->removeAll(toICU(chars));
}

void NSMutableCharacterSet::addCharactersInRange(NSRange range) {
    if (range.length > 0 && range.location <= 0x10FFFF)
        set_->add(clampCodePoint(range.location), clampCodePoint(NSMaxRange(range) - 1));
}

void NSMutableCharacterSet::removeCharactersInRange(NSRange range) {
    // Same bounds as when adding: location 48 with length 10 removes 48 to 57.
    if (range.length > 0 && range.location <= 0x10FFFF)
        set_->remove(clampCodePoint(range.location), clampCodePoint(NSMaxRange(range) - 1));
}

void NSMutableCharacterSet::formUnionWithCharacterSet(const NSCharacterSet& other) {
    set_->addAll(other.icuSet());
}

void NSMutableCharacterSet::formIntersectionWithCharacterSet(const NSCharacterSet& other) {
    set_->retainAll(other.icuSet());
}

void NSMutableCharacterSet::invert() { set_->complement(); }
