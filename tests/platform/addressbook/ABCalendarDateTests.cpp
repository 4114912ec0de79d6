// Birthdays and a person's other dates are days of the calendar: saved in one zone, they read
// as the same day in another, in the address book and in the birthdays list the calendar
// store reads; a store written when they were kept as moments is brought over once.
#include <sqlite3.h>
#include "AddressBookTestFixture.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSTimeZone.h"

namespace {

// Dates are written in one default time zone and read in others, and each is checked by its
// calendar fields and not by its moment. The helpers all go through the current calendar, so the
// process-wide default zone set last decides what they build and what they see. The second test
// also edits the store directly through SQLite, to put back the form with plain moments and watch
// the next open convert it.
class CalendarDateTest : public AddressBookTest {
protected:
    // The default zone is shared by the whole process, so it is reset here before later tests can
    // run in the last one used.
    void TearDown() override {
        NSTimeZone::setDefaultTimeZone(nullptr);
        AddressBookTest::TearDown();
    }
    static void inZone(const char* name) { NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName(name)); }
    // Midnight in the zone that is the default at the time of the call: the same year, month and
    // day give another moment after a change of zone.
    static NSDate midnight(int y, int m, int d) {
        NSDateComponents c;
        c.year = y, c.month = m, c.day = d;
        return *NSCalendar::currentCalendar()->dateFromComponents(c);
    }
    static NSDateComponents dayOf(NSDate date) {
        return NSCalendar::currentCalendar()->componentsFromDate(
            NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour, date);
    }
    // The hour is checked too, as a shifted moment can still fall on the right day. Midnight of 21
    // May 1990 in Berlin is 15:00 on 20 May in Los Angeles, which the day shows, but 10:00 on 21
    // May in Auckland, which the hour alone shows.
    static void expectDay(NSDate date, int y, int m, int d) {
        const NSDateComponents c = dayOf(date);
        EXPECT_EQ(c.year, y);
        EXPECT_EQ(c.month, m);
        EXPECT_EQ(c.day, d);
        EXPECT_EQ(c.hour, 0);
    }
};

TEST_F(CalendarDateTest, DatesSavedInOneZoneReadAsTheSameDayInAnother) {
    inZone("Europe/Berlin");
    ABAddressBookRef book = open();
    ABRecordRef p = addPerson(book, "Tara", "Fischer");
    ABRecordSetValue(p, kABPersonBirthdayProperty, midnight(1990, 5, 21));
    auto dates = ABMultiValueCreateMutable(kABMultiDateTimePropertyType);
    ABMultiValueAddValueAndLabel(dates, midnight(2015, 1, 1), kABPersonAnniversaryLabel);
    ABRecordSetValue(p, kABPersonDateProperty, dates);
    ASSERT_TRUE(ABAddressBookSave(book));
    const ABRecordID id = ABRecordGetRecordID(p);
    // One zone behind Berlin and one ahead of it, so a shift in either direction is seen, and then
    // the zone of the save itself.
    for (const char* zone : {"America/Los_Angeles", "Pacific/Auckland", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        inZone(zone);
        ABAddressBookRef again = open();
        ABRecordRef read = ABAddressBookGetPersonWithRecordID(again, id);
        ASSERT_TRUE(read);
        expectDay(*ABRecordCopyDateValue(read, kABPersonBirthdayProperty), 1990, 5, 21);
        ABMultiValueRef readDates = ABRecordCopyMultiValue(read, kABPersonDateProperty);
        ASSERT_TRUE(readDates);
        expectDay(*readDates->entries().at(0).value.dateValue(), 2015, 1, 1);
        // Read again in each zone, since this list has to give local midnight just as the record
        // does.
        const auto birthdays = ABAddressBookCopyBirthdaysForCalendarStore();
        ASSERT_EQ(birthdays.size(), 1u);
        expectDay(birthdays[0].birthday, 1990, 5, 21);
    }
}

TEST_F(CalendarDateTest, AStoreThatKeptMomentsIsBroughtOverOnce) {
    inZone("Europe/Berlin");
    ABAddressBookRef book = open();
    ABRecordRef p = addPerson(book, "Lina", "Wagner");
    ABRecordSetValue(p, kABPersonBirthdayProperty, midnight(2001, 3, 15));
    auto dates = ABMultiValueCreateMutable(kABMultiDateTimePropertyType);
    ABMultiValueAddValueAndLabel(dates, midnight(2011, 11, 14), kABPersonAnniversaryLabel);
    ABRecordSetValue(p, kABPersonDateProperty, dates);
    ASSERT_TRUE(ABAddressBookSave(book));
    // As an earlier version wrote it: the moments themselves, and no mark.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ABAddressBookStorePath().c_str(), &db), SQLITE_OK);
    // Taken while Berlin is still the default zone, so these are the moments of the same midnights
    // that were saved above.
    const std::string birthday = std::to_string(midnight(2001, 3, 15).timeIntervalSinceReferenceDate());
    const std::string anniversary = std::to_string(midnight(2011, 11, 14).timeIntervalSinceReferenceDate());
    // Deleting the mark from the meta table is what makes the next open treat the dates as
    // moments. The rewritten dates alone would be read as already converted.
    const std::string sql = "UPDATE people SET birthday = " + birthday + "; UPDATE multi_values SET value = " +
                            anniversary + " WHERE property = " + std::to_string(kABPersonDateProperty) +
                            "; DELETE FROM meta WHERE key = 'calendar_dates';";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The first open converts the dates and the second finds them converted. Both must show the
    // same days, so a conversion that ran again on its own result would be noticed if it moved
    // them.
    for (int open_ = 0; open_ < 2; ++open_) {
        ABAddressBookRef again = open();
        ABRecordRef read = ABAddressBookGetPersonWithRecordID(again, ABRecordGetRecordID(p));
        ASSERT_TRUE(read);
        expectDay(*ABRecordCopyDateValue(read, kABPersonBirthdayProperty), 2001, 3, 15);
        expectDay(*ABRecordCopyMultiValue(read, kABPersonDateProperty)->entries().at(0).value.dateValue(), 2011, 11, 14);
    }
}

} // namespace
