#include "Classes/TextCompare.h"

#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"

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
    // A letter with its marks, a flag or a joined emoji is one character to the reader; in
    // composed form, so a name written decomposed (as some exporters write it) gets the same
    // character as the same name written composed.
    return NSString::precomposedStringWithCanonicalMapping(NSString::firstComposedCharacter(text));
}

std::string trimWhitespaceAndNewlines(const std::string& text) {
    return NSString::stringByTrimmingCharactersInSet(
        text, *NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

} // namespace TextCompare
