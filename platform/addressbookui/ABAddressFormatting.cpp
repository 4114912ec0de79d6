/*
 * Builds the printed address by collecting street lines, one city line and, on request, the
 * country, then joining what is not empty. Missing keys read as empty text, so no step needs to
 * test for them: the joins drop the gaps.
 */
#include "addressbookui/ABAddressFormatting.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>
#include "addressbook/ABPerson.h"

namespace {

std::string trimmed(const std::string& s) {
    // "\n" is left out, so a street's line ends survive until it is split; "\r" is in, so lines
    // ending in CRLF lose it.
    const char* blanks = " \t\r";
    size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(blanks);
    return s.substr(a, b - a + 1);
}

std::string part(const ABDictionary& address, const char* key) {
    auto it = address.find(key);
    return it == address.end() ? std::string() : trimmed(it->second);
}

// The non-empty parts with `separator` between them.
std::string joinedNonEmpty(const std::vector<std::string>& parts, char separator) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        // Testing the output rather than the position keeps a missing first part from leaving a
        // leading separator.
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

// Equal apart from the case of ASCII letters.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

} // namespace

std::string ABCreateStringWithAddressDictionary(const ABDictionary& address, bool addCountryName) {
    std::vector<std::string> lines;
    std::istringstream street(part(address, kABPersonAddressStreetKey));
    for (std::string line; std::getline(street, line);)
        lines.push_back(trimmed(line));
    const std::string city = part(address, kABPersonAddressCityKey);
    // A city that is its own state ("Berlin", "Hamburg") is written once.
    std::string state = part(address, kABPersonAddressStateKey);
    if (sameName(state, city)) state.clear();
    const std::string zip = part(address, kABPersonAddressZIPKey);
    // Read again from the dictionary because state may just have been cleared: city and state
    // "Berlin" with ZIP 10115 still take the city-first order and give "Berlin 10115", not "10115
    // Berlin".
    const bool stateGiven = !part(address, kABPersonAddressStateKey).empty();
    lines.push_back(stateGiven ? joinedNonEmpty({city, state, zip}, ' ') : joinedNonEmpty({zip, city}, ' '));
    if (addCountryName) lines.push_back(part(address, kABPersonAddressCountryKey));
    return joinedNonEmpty(lines, '\n');
}
