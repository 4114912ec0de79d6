#pragma once
// Three people named by a date alone: a birthday without a year, a birthday with one, and
// nothing but the creation date (2026-12-18 09:30 UTC), saved on the device in the given zone.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "addressbook/ABVCard.h"
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"

struct DateNamedPeopleCase {
    const char* zone;
    const char* created; // the creation date, local
};

// A zone east and one west of UTC.
inline const std::vector<DateNamedPeopleCase>& dateNamedPeopleCases() {
    static const std::vector<DateNamedPeopleCase> cases = {{"Asia/Tokyo", "2026-12-18 18:30"},
                                                           {"America/Los_Angeles", "2026-12-18 01:30"}};
    return cases;
}

inline std::vector<ABRecordRef> storeDateNamedPeople(const char* zone) {
    Device::current().setTimeZoneName(zone);
    PlatformClock::pin(NSDate::dateWithTimeIntervalSince1970(1797586200));
    ABAddressBookRef book = ABAddressBookCreate();
    std::vector<ABRecordRef> people = ABPersonCreatePeopleInSourceWithVCardRepresentation(
        nullptr, "BEGIN:VCARD\r\nVERSION:3.0\r\nBDAY:--04-03\r\nEND:VCARD\r\n"
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nBDAY:1980-05-06\r\nEND:VCARD\r\n"
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n");
    EXPECT_EQ(people.size(), 3u);
    for (const ABRecordRef& p : people) EXPECT_TRUE(ABAddressBookAddRecord(book, p));
    EXPECT_TRUE(ABAddressBookSave(book));
    PlatformClock::unpin();
    return people;
}
