#include "addressbookui/ABAddressFormatting.h"

#include <sstream>
#include <vector>
#include "addressbook/ABPerson.h"

namespace {

std::string trimmed(const std::string& s) {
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
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

} // namespace

std::string ABCreateStringWithAddressDictionary(const ABDictionary& address, bool addCountryName) {
    std::vector<std::string> lines;
    std::istringstream street(part(address, kABPersonAddressStreetKey));
    for (std::string line; std::getline(street, line);)
        lines.push_back(trimmed(line));
    const std::string city = part(address, kABPersonAddressCityKey);
    const std::string state = part(address, kABPersonAddressStateKey);
    const std::string zip = part(address, kABPersonAddressZIPKey);
    lines.push_back(state.empty() ? joinedNonEmpty({zip, city}, ' ') : joinedNonEmpty({city, state, zip}, ' '));
    if (addCountryName) lines.push_back(part(address, kABPersonAddressCountryKey));
    return joinedNonEmpty(lines, '\n');
}
