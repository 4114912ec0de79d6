#pragma once
// The text operations the display lists and the matching helpers share, in the platform's
// terms.
//
// "Localized case-insensitive" is the platform's localizedCaseInsensitiveCompare: the device
// locale's collation with case ignored and accents kept. Sorting goes through its collation
// keys, made once per text, so sorting n names costs n keys plus n log n byte compares.
#include <string>

namespace TextCompare {

// Collation key of `text` (bytes, compare with plain <), in compare()'s order.
std::string sortKey(const std::string& text);
// Localized case-insensitive comparison: -1, 0 or 1.
int compare(const std::string& a, const std::string& b);
// YES when `text` begins with `prefix`, ignoring case. An empty prefix matches everything; a
// prefix longer than the text does not match.
bool hasPrefixIgnoringCase(const std::string& text, const std::string& prefix);
// Upper case as in every language ("ß" becomes "SS").
std::string uppercase(const std::string& text);
// The first user-visible character of `text` in composed form, without the combining marks
// that stay on it after composing: a decomposed "É" or "ガ" is its precomposed letter, a
// letter with a mark that composes with nothing is the letter, and a flag or a joined emoji
// sequence is whole; "" for "".
std::string firstCharacter(const std::string& text);
// Trimmed of white space and line ends at both ends.
std::string trimWhitespaceAndNewlines(const std::string& text);

} // namespace TextCompare
