#pragma once
// The text of a postal address as the platform's screens show it.
#include <string>
#include "addressbook/ABValue.h"

// An address dictionary (kABPersonAddress...Key) as lines of text joined by "\n":
//   <Street>                  (a street that holds line ends keeps them as its own lines)
//   <ZIP> <City>              or <City> <State> <ZIP> when a State is given
//   <Country>                 only when addCountryName is set
// Every part is trimmed of blanks; empty parts and the lines left empty are dropped, so an
// empty dictionary gives "". Keys other than these (CountryCode included) are not shown.
std::string ABCreateStringWithAddressDictionary(const ABDictionary& address, bool addCountryName);
