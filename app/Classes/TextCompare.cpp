#include "Classes/TextCompare.h"

#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"

#include <unicode/utf8.h>

namespace TextCompare {

std::string sortKey(const std::string& text) {
    return NSString::localizedCaseInsensitiveCollationKey(text);
}

int compare(const std::string& a, const std::string& b) {
    return (int)NSString::localizedCaseInsensitiveCompare(a, b);
}

namespace {
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
} // namespace

bool hasPrefixIgnoringCase(const std::string& text, const std::string& prefix) {
    if (prefix.empty()) return true;
    // ASCII against ASCII decides here: such characters fold only among themselves. Anything
    // else, and a match followed by a non-ASCII character (which may be a mark belonging to
    // the last matched letter), goes to the platform's search.
    bool ascii = true;
    for (size_t i = 0; i < prefix.size() && ascii; ++i) {
        if ((unsigned char)prefix[i] >= 0x80) ascii = false;
        else if (i >= text.size()) return false;
        else if ((unsigned char)text[i] >= 0x80) ascii = false;
        else if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
    }
    if (ascii && (text.size() == prefix.size() || (unsigned char)text[prefix.size()] < 0x80))
        return true;
    return NSString::rangeOfStringOptions(text, prefix, NSCaseInsensitiveSearch | NSAnchoredSearch)
               .location != NSNotFound;
}

std::string uppercase(const std::string& text) { return NSString::uppercaseString(text); }

std::string firstCharacter(const std::string& text) {
    // The decomposed and the precomposed spelling of a letter begin alike; a flag or a joined
    // emoji sequence is one character to the reader and is never cut.
    const std::string composed = NSString::firstComposedCharacter(text);
    if (composed.size() == 1) return composed; // an ASCII character stands alone
    const std::string first = NSString::precomposedStringWithCanonicalMapping(composed);
    const NSCharacterSet& marks = *NSCharacterSet::nonBaseCharacterSet();
    std::string out;
    const int32_t length = (int32_t)first.size();
    for (int32_t i = 0; i < length;) {
        const int32_t from = i;
        UChar32 c;
        U8_NEXT(first.data(), i, length, c);
        if (from > 0 && c >= 0 && marks.longCharacterIsMember((uint32_t)c)) continue;
        out.append(first, (size_t)from, (size_t)(i - from));
    }
    return out;
}

std::string trimWhitespaceAndNewlines(const std::string& text) {
    return NSString::stringByTrimmingCharactersInSet(
        text, *NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

} // namespace TextCompare
