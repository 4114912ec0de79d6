#pragma once
// NSCharacterSet: a set of Unicode code points (over ICU's UnicodeSet). The built-in sets are
// shared and never change; NSMutableCharacterSet builds custom ones.
#include <cstdint>
#include <memory>
#include <string>
#include <unicode/uversion.h>
#include "foundation/NSRange.h"
#include "foundation/Ref.h"

U_NAMESPACE_BEGIN
class UnicodeSet;
U_NAMESPACE_END

class NSMutableCharacterSet;

class NSCharacterSet {
public:
    // General category Zs and U+0009.
    static Ref<NSCharacterSet> whitespaceCharacterSet();
    // General category Z*, U+000A–U+000D and U+0085.
    static Ref<NSCharacterSet> whitespaceAndNewlineCharacterSet();
    // U+000A–U+000D, U+0085, U+2028 and U+2029.
    static Ref<NSCharacterSet> newlineCharacterSet();
    // General categories Cc and Cf (the latter holds the zero-width characters).
    static Ref<NSCharacterSet> controlCharacterSet();
    // Code points that Unicode leaves unassigned, the noncharacters among them.
    static Ref<NSCharacterSet> illegalCharacterSet();
    // General category M* (combining marks).
    static Ref<NSCharacterSet> nonBaseCharacterSet();
    static Ref<NSCharacterSet> decimalDigitCharacterSet();  // Nd
    static Ref<NSCharacterSet> letterCharacterSet();        // L* and M*
    static Ref<NSCharacterSet> lowercaseLetterCharacterSet(); // Ll
    static Ref<NSCharacterSet> uppercaseLetterCharacterSet(); // Lu and Lt
    static Ref<NSCharacterSet> capitalizedLetterCharacterSet(); // Lt
    static Ref<NSCharacterSet> alphanumericCharacterSet();  // L*, M* and N*
    static Ref<NSCharacterSet> punctuationCharacterSet();   // P*
    static Ref<NSCharacterSet> symbolCharacterSet();        // S*
    // What each part of a URL may hold unescaped (ASCII letters, digits and some marks).
    static Ref<NSCharacterSet> URLQueryAllowedCharacterSet();
    static Ref<NSCharacterSet> URLPathAllowedCharacterSet();
    static Ref<NSCharacterSet> URLHostAllowedCharacterSet();
    static Ref<NSCharacterSet> URLFragmentAllowedCharacterSet();
    static Ref<NSCharacterSet> URLUserAllowedCharacterSet();
    static Ref<NSCharacterSet> URLPasswordAllowedCharacterSet();

    // Every code point of a UTF-8 text.
    static Ref<NSCharacterSet> characterSetWithCharactersInString(const std::string& chars);
    // Code points location ..< location + length.
    static Ref<NSCharacterSet> characterSetWithRange(NSRange range);

    Ref<NSCharacterSet> invertedSet() const;
    bool longCharacterIsMember(uint32_t codePoint) const;
    bool characterIsMember(char16_t unit) const { return longCharacterIsMember(unit); }
    bool isSupersetOfSet(const NSCharacterSet& other) const;
    Ref<NSMutableCharacterSet> mutableCopy() const;

    const icu::UnicodeSet& icuSet() const { return *set_; }

    explicit NSCharacterSet(std::unique_ptr<icu::UnicodeSet> set);
    virtual ~NSCharacterSet();

protected:
    std::unique_ptr<icu::UnicodeSet> set_;
};

// A set that changes; not to be changed while another thread reads it.
class NSMutableCharacterSet : public NSCharacterSet {
public:
    NSMutableCharacterSet();
    explicit NSMutableCharacterSet(std::unique_ptr<icu::UnicodeSet> set);
    void addCharactersInString(const std::string& chars);
    void removeCharactersInString(const std::string& chars);
    void addCharactersInRange(NSRange range);
    void removeCharactersInRange(NSRange range);
    void formUnionWithCharacterSet(const NSCharacterSet& other);
    void formIntersectionWithCharacterSet(const NSCharacterSet& other);
    void invert();
};
