#pragma once
// The rows the person screens show for a person's properties, and what a tap on a value
// opens. Shared by the person viewer and the people picker.
#include <optional>
#include <string>
#include <vector>
#include "addressbook/AddressBook.h"
#include "uikit/NSURL.h"

struct ABPersonPropertyRow {
    ABPropertyID property = kABPropertyInvalidID;
    // The value's identifier in its multi-value; kABMultiValueInvalidIdentifier for a
    // single-valued property.
    ABMultiValueIdentifier identifier = kABMultiValueInvalidIdentifier;
    std::string label; // the localized label, or the property's name
    std::string value; // the value as text
};

// One row per value of each property in `properties`, in that order; values of a multi-value
// in their own order. Properties without a value give no row.
std::vector<ABPersonPropertyRow> ABPersonPropertyRowsForProperties(
    const ABRecordRef& person, const std::vector<ABPropertyID>& properties);

// A value as the screens show it: texts as they are, dates as "yyyy-MM-dd" (the day in the
// device's zone; "MM-dd" for a date without a year), numbers in decimal, addresses by ABCreateStringWithAddressDictionary with
// the country, other dictionaries as "service: user name" or their URL.
std::string ABPersonValueText(ABPropertyID property, const ABValue& value);

// What the platform opens for a tap on a value: "tel:" for a phone number (its digits, "+",
// "*" and "#"), "mailto:" for an e-mail address, the address itself for a URL ("http://" put
// in front of one without a scheme), a map search for a postal address, a social profile's
// URL. None for values without an action (names, notes, dates, an empty number).
std::optional<NSURL> ABPersonDefaultActionURL(const ABRecordRef& person, ABPropertyID property,
                                              ABMultiValueIdentifier identifier);
// "sms:" with the number of the phone value.
std::optional<NSURL> ABPersonMessageURL(const ABRecordRef& person, ABMultiValueIdentifier identifier);
