// The fixed text form of postal addresses.
#include <gtest/gtest.h>
#include "addressbook/ABPerson.h"
#include "addressbookui/ABAddressFormatting.h"

namespace {

// Formats each address twice, with and without the country, and compares the whole text, so a
// stray blank line or a trailing line break fails as well.
TEST(AddressFormatting, LinesInTheirFixedOrderWithAndWithoutTheCountry) {
    struct Case {
        const char* name;
        ABDictionary address;
        std::string withCountry, withoutCountry;
    };
    // The country code is part of the input but of neither expected text: only the country's name
    // makes a line.
    const ABDictionary full{{kABPersonAddressStreetKey, "Hauptstr. 5"}, {kABPersonAddressCityKey, "Berlin"},
                            {kABPersonAddressZIPKey, "10115"}, {kABPersonAddressCountryKey, "Germany"},
                            {kABPersonAddressCountryCodeKey, "de"}};
    // Without a state the ZIP stands before the city, as in "10115 Berlin"; with one it closes the
    // line, as in "Springfield IL 62701". Missing parts leave no empty line behind, so an address
    // with nothing but a country gives "" once the country is left out.
    const std::vector<Case> cases = {
        {"full", full, "Hauptstr. 5\n10115 Berlin\nGermany", "Hauptstr. 5\n10115 Berlin"},
        {"with a state the ZIP follows it",
         {{kABPersonAddressStreetKey, "1 Main St"}, {kABPersonAddressCityKey, "Springfield"},
          {kABPersonAddressStateKey, "IL"}, {kABPersonAddressZIPKey, "62701"}, {kABPersonAddressCountryKey, "USA"}},
         "1 Main St\nSpringfield IL 62701\nUSA", "1 Main St\nSpringfield IL 62701"},
        {"a street of two lines, blanks trimmed",
         {{kABPersonAddressStreetKey, "  c/o Berg \nHof 2 "}, {kABPersonAddressCityKey, " Bonn "}},
         "c/o Berg\nHof 2\nBonn", "c/o Berg\nHof 2\nBonn"},
        // A city that is its own state is written once, in the state's order.
        {"a state equal to the city",
         {{kABPersonAddressCityKey, "Berlin"}, {kABPersonAddressStateKey, "Berlin"}, {kABPersonAddressZIPKey, "10115"},
          {kABPersonAddressCountryKey, "Germany"}},
         "Berlin 10115\nGermany", "Berlin 10115"},
        {"the same name in other letter case",
         {{kABPersonAddressCityKey, "Hamburg"}, {kABPersonAddressStateKey, "HAMBURG"}}, "Hamburg", "Hamburg"},
        {"only the country", {{kABPersonAddressCountryKey, "Japan"}}, "Japan", ""},
        {"empty", {}, "", ""},
    };
    for (const auto& c : cases) {
        // The case name is attached because all cases fail on the same two lines.
        EXPECT_EQ(ABCreateStringWithAddressDictionary(c.address, true), c.withCountry) << c.name;
        EXPECT_EQ(ABCreateStringWithAddressDictionary(c.address, false), c.withoutCountry) << c.name;
    }
}

} // namespace
