// What a removal or move left, told in one alert: one line per cause and calendar, in the order
// first met, each counting its items.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "Classes/RemovalLeftovers.h"
#include "eventkit/EKCalendar.h"

namespace {

// Runs one RemovalLeftovers for each row of a table: the constructor arguments fix the wording,
// the row's fill function reports leftovers one after another, and count, emptiness, title and the
// full message are then compared. The helper builds a calendar by setting its fields directly, so
// two calendars can share a title and differ only in identifier. The messages are compared whole,
// which makes the order of lines, the singular and plural forms and the line breaks part of what
// is checked.
Ref<EKCalendar> calendar(const std::string& identifier, const std::string& title, EKCalendarType type, bool subscribed,
                         bool immutable) {
    auto c = std::make_shared<EKCalendar>();
    c->calendarIdentifier_ = identifier;
    c->title = title;
    c->type_ = type;
    c->subscribed_ = subscribed;
    c->immutable_ = immutable;
    return c;
}

TEST(RemovalLeftovers, OneLinePerCauseAndCalendarInTheOrderFirstMet) {
    const auto feed = calendar("f", "Feed", EKCalendarTypeSubscription, true, false);
    const auto sameTitle = calendar("g", "Feed", EKCalendarTypeSubscription, true, false); // another calendar
    // This calendar is immutable as well as of the birthday type. Its events are expected in the
    // birthday line, so the type has to be looked at before the read-only flag.
    const auto birthdays = calendar("b", "Birthdays", EKCalendarTypeBirthday, false, true);
    const auto holidays = calendar("h", "Holidays", EKCalendarTypeLocal, false, true);
    using Items = RemovalLeftovers::Items;
    using Work = RemovalLeftovers::Work;
    struct Case {
        const char* name;
        Items items;
        Work work;
        // Changes only the ending of the birthday line: true promises that merging the contacts
        // removes the events, false says that they follow the contacts' birthdays.
        bool fromDuplicateContacts;
        // Called on a newly made object. The lambdas capture the calendars above by reference, so
        // those must outlive the table.
        std::function<void(RemovalLeftovers&)> fill;
        // Counts items and not lines: the second case has 2 + 1 + 3 = 6 items on three lines.
        size_t count;
        std::string title, message;
    };
    const Case cases[] = {
        {"nothing left", Items::Events, Work::Remove, false, [](RemovalLeftovers&) {}, 0, "Not Everything Was Removed", ""},
        {"subscribed twice, a birthday between, then the reason of a refused commit", Items::Events, Work::Remove, true,
         [&](RemovalLeftovers& l) {
             l.keptInCalendar(*feed);
             l.keptBirthday();
             // The feed comes back after the birthday, yet its line stays first and grows to 2,
             // because the place of a line is set when its cause is first met.
             l.keptInCalendar(*feed);
             // Adds three items at once; the given reason closes the line as it stands.
             l.failed("The calendar cannot be changed: the device is read-only.", 3);
         },
         6, "Not Everything Was Removed",
         "2 events of the subscribed calendar \"Feed\" cannot be removed here: import the feed again to refresh it\n"
         "1 birthday event cannot be removed here: merging the duplicate contacts removes them\n"
         "3 events could not be removed: The calendar cannot be changed: the device is read-only."},
        {"the birthday calendar's events are birthdays; two calendars of one title stay apart", Items::Events,
         Work::Remove, false,
         [&](RemovalLeftovers& l) {
             l.keptInCalendar(*birthdays);
             l.keptInCalendar(*birthdays);
             l.keptInCalendar(*feed);
             // Same title but another identifier, so two lines of 1 are expected instead of one
             // line of 2.
             l.keptInCalendar(*sameTitle);
             l.keptInCalendar(*holidays);
         },
         5, "Not Everything Was Removed",
         "2 birthday events cannot be removed here: they follow your contacts' birthdays\n"
         "1 event of the subscribed calendar \"Feed\" cannot be removed here: import the feed again to refresh it\n"
         "1 event of the subscribed calendar \"Feed\" cannot be removed here: import the feed again to refresh it\n"
         "1 event of the read-only calendar \"Holidays\" cannot be removed here"},
        {"a move of events", Items::Events, Work::Move, false,
         [&](RemovalLeftovers& l) {
             l.keptInCalendar(*holidays);
             l.keptBirthday();
             // Without a number the call counts one item.
             l.failed("The event was changed elsewhere.");
         },
         3, "Not Everything Was Moved",
         "1 event of the read-only calendar \"Holidays\" cannot be moved here\n"
         "1 birthday event cannot be moved here: they follow your contacts' birthdays\n"
         "1 event could not be moved: The event was changed elsewhere."},
        {"reminders", Items::Reminders, Work::Remove, false,
         [&](RemovalLeftovers& l) {
             // For reminders the wording says list instead of calendar, and the title stays the
             // one for events.
             l.keptInCalendar(*feed);
             l.keptInCalendar(*holidays);
             l.keptInCalendar(*holidays);
             l.failed("anything", 0); // nothing to tell
         },
         3, "Not Everything Was Removed",
         "1 reminder of the subscribed list \"Feed\" cannot be removed here: import the feed again to refresh it\n"
         "2 reminders of the read-only list \"Holidays\" cannot be removed here"},
        {"a move of reminders", Items::Reminders, Work::Move, false, [&](RemovalLeftovers& l) { l.keptInCalendar(*feed); },
         1, "Not Everything Was Moved",
         "1 reminder of the subscribed list \"Feed\" cannot be moved here: its reminders come only from its feed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so no counts or lines carry over.
        RemovalLeftovers leftovers(c.items, c.work, c.fromDuplicateContacts);
        c.fill(leftovers);
        EXPECT_EQ(leftovers.count(), c.count);
        EXPECT_EQ(leftovers.empty(), c.count == 0);
        // The title depends on the kind of work alone, so it is there even when nothing was left
        // and the message is empty.
        EXPECT_EQ(leftovers.title(), c.title);
        EXPECT_EQ(leftovers.message(), c.message);
    }
}

} // namespace
