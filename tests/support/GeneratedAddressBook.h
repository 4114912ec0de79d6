#pragma once
// Generated address books for tests and benchmarks: people with every kind of property (names
// with diacritics, companies, phones, e-mails, URLs, addresses, instant messages, social
// profiles, dates, birthdays, notes), a share of alike people for the duplicate finders, and
// groups. The same seed gives the same book.
#include <cstdint>
#include <random>
#include <vector>
#include "addressbook/AddressBook.h"

struct GeneratedAddressBookOptions {
    int people = 1000;
    uint32_t seed = 42;
    int groups = 10;              // each holds a slice of the people, in the default source
    double alikeFraction = 0.05;  // people that repeat an earlier person's name and a phone
    double imageFraction = 0.0;   // people with (small, fake) image data
    // People without any name or company: half hold an earlier person's first phone, half only
    // an address and a note.
    double namelessFraction = 0.0;
};

class GeneratedAddressBook {
public:
    // One person, not added to a book. `index` makes names and numbers distinct.
    static ABRecordRef makePerson(std::mt19937& rng, int index);
    // Adds the generated people and groups to `book` and saves once. False on a failed save.
    static bool fill(const ABAddressBookRef& book, const GeneratedAddressBookOptions& options,
                     NSError* error = nullptr);
    // Every property value of a person, read the way a full scan does (values of multi-values
    // and their labels included); returns a count of values read so the work is not optimized
    // away.
    static size_t readEveryProperty(const ABRecordRef& person);
};
