#pragma once
// Text comparison and trimming used by the display lists and the matching helpers.
//
// "Localized case-insensitive" means an ICU collator for the device's locale at secondary
// strength: case is ignored, accents are not. Sorting goes through collation sort keys, made
// once per text, so sorting n names costs n key computations plus n log n byte compares.
#include <cstdint>
#include <string>

namespace TextCompare {

// Collation sort key of `text` (bytes, compare with plain <). Same collator as compare().
std::string sortKey(const std::string& text);
// Localized case-insensitive comparison: -1, 0 or 1.
int compare(const std::string& a, const std::string& b);

// YES when `text` begins with `prefix`, ignoring case (full Unicode case folding). An empty
// prefix matches everything; a prefix longer than the text does not match.
bool hasPrefixIgnoringCase(const std::string& text, const std::string& prefix);

// Upper case with the root locale's full mapping ("ß" becomes "SS").
std::string uppercase(const std::string& text);
// The first code point of `text` as UTF-8 (a whole character, never half of one); "" for "".
// An invalid leading byte counts as one character.
std::string firstCharacter(const std::string& text);

// Character classes of the trimming passes.
bool isWhitespaceOrNewline(int32_t c); // Z*, U+0009..U+000D, U+0085
bool isWhitespace(int32_t c);          // Zs and tab
bool isControl(int32_t c);             // Cc and Cf
bool isIllegal(int32_t c);             // unassigned code points and non-characters
bool isNonBase(int32_t c);             // combining marks (M*)

// Removes the code points for which `pred` holds at both ends of the text.
std::string trim(const std::string& text, bool (*pred)(int32_t));
// Removes the given ASCII characters at both ends.
std::string trimCharacters(const std::string& text, const std::string& characters);

} // namespace TextCompare
