// The due-state sections of the reminder list and their order.
#include <gtest/gtest.h>
#include "app/reminders/ReminderFixture.h"
#include "eventkit/EKReminder.h"
#include "reminders/BV_ReminderGrouping.h"

namespace {

// The clock is pinned, so "now" is the same on every run and the borders between days can be
// tested to the minute.
class ReminderGroupingTest : public PinnedClockTest {
protected:
    // The time is read at each call, so a test that pins another moment gets its sections from
    // that one.
    static BV_ReminderSection section(const std::optional<NSDateComponents>& due, bool completed = false) {
        return BV_ReminderGrouping::sectionOf(completed, due, NSDate::date(), *NSCalendar::currentCalendar());
    }
    // These reminders belong to no store. The creation date goes in through the edit record; it
    // decides the order of undated reminders.
    static Ref<EKReminder> reminder(const std::string& title, std::optional<NSDateComponents> due,
                                    std::optional<NSDate> created = std::nullopt) {
        auto r = std::make_shared<EKReminder>();
        r->title = title;
        r->dueDateComponents = due;
        r->editRecord().creationDate = created;
        return r;
    }
    static std::vector<std::string> titles(const BV_ReminderSectionList& list) {
        std::vector<std::string> out;
        for (const auto& r : list) out.push_back(r->title);
        return out;
    }
    // The keys are the localized headings, and the tables are looked up by those same texts.
    const BV_ReminderSectionKeys keys = BV_ReminderSectionKeys::localized();
};

using S = BV_ReminderSection;

// Seen on 18 December 2026 at 15:00 in Berlin.
TEST_F(ReminderGroupingTest, MembershipAtTheEdgesOfTheDay) {
    // The other fields are valid, so only the year keeps the calendar from making a date.
    NSDateComponents noDate = day(2026, 12, 18);
    noDate.year = NSInteger(1) << 40; // no calendar makes a date of it
    struct Case {
        const char* what;
        std::optional<NSDateComponents> due;
        bool completed;
        S section;
    };
    // The border is the day and not the moment: 08:00 is Today although it is already 15:00. Zones
    // are converted first, so 20:00 in New York on the 17th is 02:00 on the 18th here. Completion
    // is decided before the date is looked at, so even components that make no date count as
    // Completed.
    const Case cases[] = {
        {"yesterday 23:59", at(2026, 12, 17, 23, 59), false, S::PastDue},
        {"today 00:00", at(2026, 12, 18, 0, 0), false, S::Today},
        {"today 08:00", at(2026, 12, 18, 8, 0), false, S::Today},
        {"today 23:59", at(2026, 12, 18, 23, 59), false, S::Today},
        {"tomorrow 00:30", at(2026, 12, 19, 0, 30), false, S::Upcoming},
        {"date only today", day(2026, 12, 18), false, S::Today},
        {"date only tomorrow", day(2026, 12, 19), false, S::Upcoming},
        {"date only yesterday", day(2026, 12, 17), false, S::PastDue},
        {"New York evening of the 17th is Berlin's night of the 18th", at(2026, 12, 17, 20, 0, "America/New_York"),
         false, S::Today},
        {"New York evening of the 18th is Berlin's 19th", at(2026, 12, 18, 20, 0, "America/New_York"), false,
         S::Upcoming},
        {"undated", std::nullopt, false, S::Today},
        {"completed, due tomorrow", at(2026, 12, 19, 9, 0), true, S::Completed},
        {"completed, past due", day(2026, 1, 1), true, S::Completed},
        {"completed, undated", std::nullopt, true, S::Completed},
        {"components that make no date", noDate, false, S::None},
        {"completed, components that make no date", noDate, true, S::Completed},
    };
    for (const Case& c : cases) EXPECT_EQ(section(c.due, c.completed), c.section) << c.what;
}

TEST_F(ReminderGroupingTest, MembershipOnADaylightSavingDay) {
    PlatformClock::pin(local(2026, 3, 29, 12, 0)); // clocks go from 02:00 to 03:00
    EXPECT_EQ(section(at(2026, 3, 29, 2, 30)), S::Today); // a time that does not exist that day
    EXPECT_EQ(section(at(2026, 3, 29, 0, 0)), S::Today);
    EXPECT_EQ(section(at(2026, 3, 28, 23, 30)), S::PastDue);
    // This day has 23 hours. Adding 24 hours to its midnight would reach 01:00 on the 30th and
    // wrongly put this reminder in Today.
    EXPECT_EQ(section(at(2026, 3, 30, 0, 0)), S::Upcoming);
    PlatformClock::pin(local(2026, 10, 25, 2, 30)); // 02:00 to 03:00 comes twice
    // This day has 25 hours. Midnight plus 24 hours is only 23:00, so 23:59 would fall into
    // Upcoming if the end of the day were found that way.
    EXPECT_EQ(section(at(2026, 10, 25, 23, 59)), S::Today);
    EXPECT_EQ(section(at(2026, 10, 24, 23, 59)), S::PastDue);
}

TEST_F(ReminderGroupingTest, SectionsAndTheirOrder) {
    // Setting a completion date is what makes a reminder count as completed here.
    auto done = [](Ref<EKReminder> r, NSDate when) {
        r->setCompletionDate(when);
        return r;
    };
    // Deliberately out of order, so that neither the sections nor the order within them can come
    // from the input.
    const BV_FetchedReminders fetched({
        reminder("undated, made later", std::nullopt, local(2026, 12, 10)),
        reminder("today 16:00", at(2026, 12, 18, 16, 0)),
        reminder("past, 1 Dec", day(2026, 12, 1)),
        reminder("undated, made earlier", std::nullopt, local(2026, 11, 1)),
        reminder("today 08:00", at(2026, 12, 18, 8, 0)),
        done(reminder("done second", day(2026, 12, 1)), local(2026, 12, 12)),
        reminder("upcoming 24 Dec", day(2026, 12, 24)),
        reminder("past, 17 Dec", at(2026, 12, 17, 9, 0)),
        done(reminder("done first", std::nullopt), local(2026, 12, 11)),
        reminder("upcoming 19 Dec", at(2026, 12, 19, 0, 30)),
    });
    const BV_ReminderSectionTable table = BV_ReminderGrouping::group(fetched, keys.inDisplayOrder(), keys);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(titles(table.at("Past due")), (std::vector<std::string>{"past, 1 Dec", "past, 17 Dec"}));
    // Dated reminders come first by due time; undated ones follow by creation date.
    EXPECT_EQ(titles(table.at("Today")), (std::vector<std::string>{"today 08:00", "today 16:00",
                                                                   "undated, made earlier", "undated, made later"}));
    EXPECT_EQ(titles(table.at("Upcoming")), (std::vector<std::string>{"upcoming 19 Dec", "upcoming 24 Dec"}));
    // Completed reminders are ordered by completion date, not by due date: the one finished on the
    // 11th has no due date and still comes before the one finished on the 12th.
    EXPECT_EQ(titles(table.at("Completed")), (std::vector<std::string>{"done first", "done second"}));

    // The order is that of display. An alphabetical one would put Completed first.
    EXPECT_EQ(BV_ReminderGrouping::sortedKeys(table, keys),
              (std::vector<std::string>{"Past due", "Today", "Upcoming", "Completed"}));
    EXPECT_EQ(BV_ReminderGrouping::sortedValues(table, keys).size(), 4u);

    // Only the given keys, and only those that name a section.
    const BV_ReminderSectionTable some = BV_ReminderGrouping::group(fetched, {"Completed", "Elsewhere"}, keys);
    // "Elsewhere" names no section and is ignored without an error, and reminders of sections that
    // were not asked for are dropped.
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some.count("Completed"), 1u);
}

// Many reminders share their due components; those that differ in one field only (the zone,
// the second) keep their own section and place.
TEST_F(ReminderGroupingTest, RemindersSharingOrNearlySharingDueComponents) {
    // Differs from 20:00 in the seconds alone, so a result reused for equal components must
    // compare that field too.
    NSDateComponents late = at(2026, 12, 18, 20, 0);
    late.second = 59;
    const BV_FetchedReminders fetched({
        reminder("20:00:59", late),
        reminder("20:00", at(2026, 12, 18, 20, 0)),
        reminder("New York 20:00", at(2026, 12, 18, 20, 0, "America/New_York")),
        reminder("20:00 again", at(2026, 12, 18, 20, 0)),
        reminder("Tokyo 20:00", at(2026, 12, 18, 20, 0, "Asia/Tokyo")),
        reminder("New York 20:00 again", at(2026, 12, 18, 20, 0, "America/New_York")),
        reminder("20:00:59 again", late),
    });
    const BV_ReminderSectionTable table = BV_ReminderGrouping::group(fetched, keys.inDisplayOrder(), keys);
    ASSERT_EQ(table.size(), 2u);
    // Tokyo 20:00 is 12:00 here and therefore comes first. Reminders with equal due times keep the
    // order in which they were fetched.
    EXPECT_EQ(titles(table.at("Today")), (std::vector<std::string>{"Tokyo 20:00", "20:00", "20:00 again",
                                                                   "20:00:59", "20:00:59 again"}));
    // New York 20:00 is 02:00 on the 19th here, so it leaves Today although its hour and day read
    // the same.
    EXPECT_EQ(titles(table.at("Upcoming")), (std::vector<std::string>{"New York 20:00", "New York 20:00 again"}));

    // The plain keys bring another rule: the border is the present moment, 15:00. Tokyo's 12:00 is
    // past due, and all the others are upcoming.
    const BV_ReminderSectionKeys plain = BV_ReminderSectionKeys::plain();
    const BV_ReminderSectionTable older = BV_ReminderGrouping::group(fetched, plain.inDisplayOrder(), plain);
    EXPECT_EQ(titles(older.at("pastDue")), (std::vector<std::string>{"Tokyo 20:00"}));
    // Under these keys the section is not sorted: this is the order in which the reminders were
    // fetched.
    EXPECT_EQ(titles(older.at("upcoming")), (std::vector<std::string>{"20:00:59", "20:00", "New York 20:00",
                                                                      "20:00 again", "New York 20:00 again",
                                                                      "20:00:59 again"}));
}

TEST_F(ReminderGroupingTest, EmptySectionsAreLeftOut) {
    auto doneOne = reminder("done", std::nullopt);
    doneOne->setCompletionDate(local(2026, 12, 1));
    NSDateComponents noDate = day(2026, 12, 18);
    // This time the month is out of range. Such a reminder belongs to no section, so it vanishes
    // from the table and leaves no empty heading.
    noDate.month = NSInteger(1) << 40;
    const BV_ReminderSectionTable onlyDone =
        BV_ReminderGrouping::group(BV_FetchedReminders({doneOne, reminder("no date", noDate)}), keys.inDisplayOrder(), keys);
    EXPECT_EQ(BV_ReminderGrouping::sortedKeys(onlyDone, keys), (std::vector<std::string>{"Completed"}));
    // Without reminders the table is empty even though every key was asked for.
    EXPECT_TRUE(BV_ReminderGrouping::group({}, keys.inDisplayOrder(), keys).empty());

    // A present key with an empty list keeps its header but gives no section of rows.
    BV_ReminderSectionTable withEmpty = onlyDone;
    withEmpty["Today"] = {};
    // Two headings but only one list of rows, so the two results cannot be matched by position
    // when a section is empty.
    EXPECT_EQ(BV_ReminderGrouping::sortedKeys(withEmpty, keys), (std::vector<std::string>{"Today", "Completed"}));
    EXPECT_EQ(BV_ReminderGrouping::sortedValues(withEmpty, keys).size(), 1u);
}

} // namespace
