#include "corelocation/PostalCodeForms.h"
#include <algorithm>
#include <unordered_map>

namespace {

// A form: '9' a digit, '@' a letter, '^' an upper-case letter, '?' a letter or a digit, ' ' the
// blank between two words, '-' a dash; upper-case letters at its start are a fixed prefix
// ("AD999"). The old country prefixes ("D-", "CH-") may stand before any form of their country.
// A word of letters alone is read as a code only in upper case ("VLT 1117"), so that "Box 1234"
// stays the box it names.
struct CountryForms {
    const char* countries; // ISO codes, blank-separated
    const char* forms;     // comma-separated
    const char* prefixes;  // blank-separated, each with its dash
};

// The United Kingdom's codes: an outward code of one or two letters, a digit and a letter or
// digit, then the inward code, a digit and two letters, with or without the blank between.
#define QB_UK_FORMS                                                                                          \
    "@9 9@@,@99 9@@,@9@ 9@@,@@9 9@@,@@99 9@@,@@9@ 9@@,@99@@,@999@@,@9@9@@,@@99@@,@@999@@,@@9@9@@"

// The postal codes of every country the cities are in; countries not listed write none.
const CountryForms kForms[] = {
    // Europe
    {"GB GG JE IM", QB_UK_FORMS, ""},
    {"IE", "@99 ????,@99????,@9@ ????,@9@????", ""},
    {"DE", "99999", "D- DE-"},
    {"AT", "9999", "A- AT-"},
    {"CH", "9999", "CH-"},
    {"LI", "9999", "FL- LI-"},
    {"FR", "99999", "F- FR-"},
    {"MC", "99999", "MC-"},
    {"BE", "9999", "B- BE-"},
    {"LU", "9999", "L- LU-"},
    {"NL", "9999 @@,9999@@", "NL-"},
    {"DK", "9999", "DK-"},
    {"GL", "9999", ""},
    {"FO", "999", "FO-"},
    {"NO", "9999", "N- NO-"},
    {"SJ", "9999", ""},
    {"SE", "999 99,99999", "S- SE-"},
    {"FI", "99999", "FI- FIN-"},
    {"AX", "99999", "AX- FI-"},
    {"IS", "999", "IS-"},
    {"ES", "99999", "E- ES-"},
    {"AD", "AD999", ""},
    {"PT", "9999-999,9999", "P- PT-"},
    {"IT", "99999", "I- IT-"},
    {"SM", "99999", "RSM-"},
    {"MT", "^^^ 9999,^^^9999", ""},
    {"GR", "999 99,99999", "GR-"},
    {"CY", "9999", "CY-"},
    {"PL", "99-999", "PL-"},
    {"CZ", "999 99,99999", "CZ-"},
    {"SK", "999 99,99999", "SK-"},
    {"HU", "9999", "H- HU-"},
    {"SI", "9999", "SI- SLO-"},
    {"HR", "99999", "HR-"},
    {"BA ME RS XK", "99999", ""},
    {"MK AL", "9999", ""},
    {"RO", "999999", "RO-"},
    {"BG", "9999", "BG-"},
    {"MD", "MD-9999,MD9999,9999", ""},
    {"EE", "99999", "EE-"},
    {"LV", "LV-9999,9999", ""},
    {"LT", "LT-99999,99999", ""},
    {"UA", "99999", ""},
    {"BY RU", "999999", ""},
    // Asia
    {"AM GE", "9999", ""},
    {"AZ", "AZ 9999,AZ9999", ""},
    {"KZ", "999999,@99@9@9", ""},
    {"KG TJ TM UZ", "999999", ""},
    {"TR JO KW IQ PK NP LK BT MV MM TH LA MY ID MN", "99999", ""},
    {"CN", "999999", ""},
    {"IN", "999999,999 999", ""},
    {"JP", "999-9999,9999999", ""},
    {"KR", "99999", ""},
    {"TW", "999,99999,999-99,999999,999-999", ""},
    {"VN", "999999,99999", ""},
    {"KH", "99999,999999", ""},
    {"PH AF BD", "9999", ""},
    {"BN", "@@9999", ""},
    {"IL", "9999999,99999", ""},
    {"SA", "99999,99999-9999", ""},
    {"OM", "999", ""},
    {"BH", "999,9999", ""},
    {"IR", "9999999999,99999-99999", ""},
    {"LB", "9999 9999,99999999", ""},
    // Oceania
    {"AU NZ", "9999", ""},
    {"PG", "999", ""},
    {"NC PF WF", "99999", ""},
    // Africa
    {"DZ MA EG SD KE TZ ZM MU SN", "99999", ""},
    {"NA", "99999", ""},
    {"TN ET ZA MZ NE LR GW CV", "9999", ""},
    {"MG GN LS", "999", ""},
    {"NG", "999999", ""},
    {"SZ", "@999", ""},
    {"SO", "^^ 99999,^^99999", ""},
    {"SH", "STHL 9@@", ""},
    {"RE YT", "99999", ""},
    // The Americas
    {"US PR VI GU AS MP MH FM PW", "99999,99999-9999", ""},
    {"CA", "@9@ 9@9,@9@9@9", ""},
    {"MX GT HN NI CR CU DO UY PE", "99999", ""},
    {"SV PA", "9999", ""},
    {"HT", "HT9999,9999", ""},
    {"TT CO EC", "999999", ""},
    {"VE", "9999,9999-@", ""},
    {"BR", "99999-999,99999999", ""},
    {"AR", "9999,@9999@@@", ""},
    {"CL", "9999999", ""},
    {"PY", "9999,999999", ""},
    {"BB", "BB99999", ""},
    {"BM", "^^ 99,^^99", ""},
    {"KY", "KY9-9999", ""},
    {"AI", "AI-9999", ""},
    {"MS", "MSR 9999,MSR9999", ""},
    {"LC", "LC99 999", ""},
    {"VC", "VC9999", ""},
    {"GP MQ GF PM", "99999", ""},
};

// Longer texts are no postal code: the longest form ("99999-99999") has 11 characters, a
// prefix adds up to four.
constexpr size_t kLongestCode = 16;

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::vector<std::string> split(const char* text, char by) {
    std::vector<std::string> out;
    std::string current;
    for (const char* p = text; *p; ++p) {
        if (*p == by) {
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

// A form as texts are read: each letter either upper case ('^') or lower case ('@'), each '?'
// a digit too.
void expand(const std::string& form, size_t from, std::vector<std::string>& out) {
    const size_t q = form.find_first_of("@?", from);
    if (q == std::string::npos) {
        out.push_back(form);
        return;
    }
    for (char c : form[q] == '?' ? std::string("^@9") : std::string("^@")) {
        std::string one = form;
        one[q] = c;
        expand(one, q + 1, out);
    }
}

using FormTable = std::unordered_map<std::string, std::vector<PostalCodeForms::Country>>;

const FormTable& table() {
    static const FormTable forms = [] {
        FormTable t;
        for (const CountryForms& entry : kForms) {
            std::vector<std::string> prefixes = split(entry.prefixes, ' ');
            prefixes.insert(prefixes.begin(), "");
            for (const std::string& iso : split(entry.countries, ' ')) {
                const PostalCodeForms::Country country = PostalCodeForms::countryOf(iso);
                for (const std::string& written : split(entry.forms, ','))
                    for (const std::string& prefix : prefixes) {
                        std::vector<std::string> keys;
                        expand(prefix + written, 0, keys);
                        for (const std::string& key : keys) {
                            auto& countries = t[key];
                            if (std::find(countries.begin(), countries.end(), country) == countries.end())
                                countries.push_back(country);
                        }
                    }
            }
        }
        return t;
    }();
    return forms;
}

// The text's form with `fixed` leading characters kept as written (letters upper-cased); false
// for a character no form holds. Letters read '^' in upper case and '@' in lower case.
bool formOf(std::string_view text, size_t fixed, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i < fixed) out += upper(c);
        else if (isDigit(c)) out += '9';
        else if (isLetter(c)) out += c >= 'a' ? '@' : '^';
        else if (c == '-' || c == ' ') out += c;
        else return false;
    }
    return true;
}

void addFound(const FormTable& t, const std::string& key, std::vector<PostalCodeForms::Country>& out) {
    auto it = t.find(key);
    if (it == t.end()) return;
    for (PostalCodeForms::Country c : it->second)
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
}

} // namespace

PostalCodeForms::Country PostalCodeForms::countryOf(std::string_view isoCode) {
    if (isoCode.size() != 2) return 0;
    return Country((unsigned char)upper(isoCode[0]) << 8 | (unsigned char)upper(isoCode[1]));
}

std::vector<PostalCodeForms::Country> PostalCodeForms::countriesWriting(std::string_view text) {
    std::vector<Country> found;
    if (text.empty() || text.size() > kLongestCode || !std::any_of(text.begin(), text.end(), isDigit)) return found;
    const FormTable& t = table();
    std::string key;
    // As a whole: letters and digits in their places ("SW1A 1AA", "1012 AB").
    if (formOf(text, 0, key)) addFound(t, key, found);
    // Behind a prefix: the leading letters as written, with the dash or blank after them
    // ("D-80331", "AD500", "STHL 1ZZ").
    size_t letters = 0;
    while (letters < text.size() && isLetter(text[letters])) ++letters;
    if (letters > 0 && letters < text.size()) {
        const size_t fixed = text[letters] == '-' || text[letters] == ' ' ? letters + 1 : letters;
        if (formOf(text, fixed, key)) addFound(t, key, found);
    }
    return found;
}
