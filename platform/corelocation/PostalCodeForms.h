#pragma once
// The ways the countries of the GeoNames cities write their postal codes: digits ("80331",
// "75001"), letters and digits ("K1A 0B1", "SW1A 1AA", "1012 AB", "VLT 1117"), with an inner
// blank or dash ("114 55", "00-950", "100-0001"), in two words where the country writes two, and
// behind the old country prefixes ("D-80331", "CH-8001", "NL-1012 AB") or a fixed one ("AD500",
// "KY1-1102"). Letters are read in either case. A country without postal codes writes none.
//
// The geocoder reads a word, or two words joined by one blank, as a code when some country
// writes it so, and looks for the city among those countries only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PostalCodeForms {
public:
    // A country as its two-letter ISO code packed in 16 bits ("DE" -> 'D' << 8 | 'E').
    using Country = uint16_t;
    static Country countryOf(std::string_view isoCode);

    // The countries that write a postal code as `text` is written, each once; empty when none
    // does (a house number such as "12a", a word, a number no country uses).
    static std::vector<Country> countriesWriting(std::string_view text);
};
