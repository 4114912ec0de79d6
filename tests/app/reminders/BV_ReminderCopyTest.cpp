// Reminder copy and move: the set-up screen and list chooser as the list tab opens them, and
// the job's copies field by field, with one commit and the skipped sources counted.
#include <gtest/gtest.h>
#include "app/reminders/ReminderTabsFixture.h"
#include "eventkit/EKInternal.h"
#include "reminders/BV_MoveEventTableViewController.h"
#include "reminders/BV_ReminderCopy.h"
#include "reminders/BV_SelectCalendarTableViewController.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIPickerView.h"

namespace {

// Two stores are in play: store_ belongs to the test and stands for another application, while
// app_ holds the store that the screens and the job use. An object fetched from one goes stale
// when the other changes it, and several tests rely on that.
class ReminderCopyTest : public ReminderTabsTest {
protected:
    static NSDateComponents zoned(NSDateComponents c, const char* zone) {
        c.timeZone = NSTimeZone::timeZoneWithName(zone);
        return c;
    }
    // Numbers are not padded, so 10:00 reads "10:0". A date without an hour prints no time, and a
    // zone is printed only if the components carry one. This lets one string comparison tell a
    // date-only value from midnight.
    static std::string text(const std::optional<NSDateComponents>& c) {
        if (!c) return "none";
        std::string out = std::to_string(c->year) + "-" + std::to_string(c->month) + "-" + std::to_string(c->day);
        if (c->hour != NSDateComponentUndefined) out += " " + std::to_string(c->hour) + ":" + std::to_string(c->minute);
        if (c->timeZone) out += " " + c->timeZone->name();
        return out;
    }
    // The stored reminder with this title in this list, read by a store of its own.
    static Ref<EKReminder> stored(const std::string& title, const std::string& listTitle) {
        for (const auto& r : everyStoredReminder())
            if (r->title == title && r->calendar && r->calendar->title == listTitle) return r;
        return nullptr;
    }
    // Counts over all lists: a copy raises the number by one, and a move leaves it as it was.
    static size_t countTitled(const std::string& title) {
        size_t n = 0;
        for (const auto& r : everyStoredReminder()) n += r->title == title;
        return n;
    }
    // A reminder and a list as the application's own store reads them.
    Ref<EKReminder> fetchedReminder(const std::string& title) {
        const Ref<EKEventStore> store = app_->eventStoreInDelegate_forReminder;
        Ref<EKReminder> out;
        bool done = false;
        // With nullopt for the lists the search is not narrowed to the chosen ones.
        store->fetchRemindersMatchingPredicateCompletion(store->predicateForRemindersInCalendars(std::nullopt),
                                                         [&](std::vector<Ref<EKReminder>> found) {
                                                             // The completion passes its result to the main
                                                             // thread, where the waiting loop below runs it. The
                                                             // found reminders are captured by value, the locals
                                                             // of this method by reference.
                                                             performSelectorOnMainThread([&, found]() {
                                                                 for (const auto& r : found)
                                                                     if (r->title == title) out = r;
                                                                 // Set last, because the wait ends as soon as it is
                                                                 // true and the result is then read.
                                                                 done = true;
                                                             }, true);
                                                         });
        // The main loop has to keep running here. A plain blocking wait would hold up the very
        // block that sets the flag. The result stays null if no reminder has the title.
        runMainLoopUntil([&] { return done; }, 10);
        return out;
    }
    static Ref<EKCalendar> listIn(EKEventStore& store, const std::string& title) {
        for (const auto& c : store.calendarsForEntityType(EKEntityTypeReminder))
            if (c->title == title) return c;
        return nullptr;
    }
    Ref<EKCalendar> fetchedList(const std::string& title) { return listIn(*app_->eventStoreInDelegate_forReminder, title); }
    // The row of the list tab showing this title first.
    long rowOf(const std::string& title) {
        // Only the first section is searched, so the row returned is meant for section 0.
        const auto sections = listSections();
        for (size_t r = 0; !sections.empty() && r < sections[0].second.size(); ++r)
            if (sections[0].second[r] == title) return long(r);
        // This marks the test as failed without stopping it, and row 0 is returned so that the
        // caller can go on.
        ADD_FAILURE() << title << " is not listed";
        return 0;
    }
    BV_MoveEventTableViewController* setUpScreen() {
        auto* list = app_->theReminderListViewController.get();
        // The set-up screen is presented by the navigation controller if the list has one,
        // otherwise by the list itself. When nothing is presented the casts pass the null on, so a
        // null result also means that the screen is closed.
        UIViewController* from = list->navigationController() ? (UIViewController*)list->navigationController() : list;
        auto* nav = dynamic_cast<UINavigationController*>(from->presentedViewController());
        return nav ? dynamic_cast<BV_MoveEventTableViewController*>(nav->topViewController()) : nullptr;
    }
    void waitForJob() {
        auto& l = *app_->theReminderListViewController;
        // This returns at once when no progress is showing, so it belongs after the tap on Done
        // that starts the job.
        EXPECT_TRUE(runMainLoopUntil([&] { return !l.progressShowing; }, 30));
        settle();
    }
};

// Copy: the fields the new reminder takes, the shift split into year to minute in the device's
// zone (a day across the start of summer time is 24 hours, so the clock moves on by one).
TEST_F(ReminderCopyTest, CopyShiftsTheDatesAndRebuildsAlarmsAndRules) {
    // The shift is in seconds and the last two fields of a case hold the expected texts. Across
    // summer time, 27 March 10:00 at UTC+1 plus 86400 seconds is 28 March 11:00 at UTC+2. New York
    // 9:00 is 14:00 UTC, which is 15:00 on the device.
    auto errands = list("Errands");
    struct Case {
        const char* name;
        std::optional<NSDateComponents> start, due;
        long shift;
        const char* start_, *due_;
    };
    const Case cases[] = {
        {"a day later", due(2026, 12, 18, 9, 30), due(2026, 12, 18, 10, 0), 86400, "2026-12-19 9:30", "2026-12-19 10:0"},
        {"across summer time", due(2027, 3, 27, 10, 0), due(2027, 3, 27, 10, 0), 86400, "2027-3-28 11:0", "2027-3-28 11:0"},
        {"back across summer time", std::nullopt, due(2027, 3, 28, 12, 0), -86400, "none", "2027-3-27 11:0"},
        {"date only gains 00:00", std::nullopt, due(2026, 12, 24), 3600, "none", "2026-12-24 1:0"},
        {"the components' zone is dropped", std::nullopt, zoned(due(2026, 12, 24, 9, 0), "America/New_York"), 0,
         "none", "2026-12-24 15:0"},
        {"no dates", std::nullopt, std::nullopt, 86400, "none", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is never saved in this loop: a copy is built from the fields of the object
        // alone.
        auto source = EKReminder::reminderWithEventStore(store_);
        source->calendar = errands;
        source->title = c.name;
        source->startDateComponents = c.start;
        source->dueDateComponents = c.due;
        // A null destination keeps the list of the source, and the final false asks for a copy,
        // not a move.
        auto copy = BV_ReminderCopy::copyOfReminder(*source, store_, nullptr, c.shift, false);
        EXPECT_EQ(text(copy->startDateComponents), c.start_);
        EXPECT_EQ(text(copy->dueDateComponents), c.due_);
    }

    // Every field below gets a value that differs from the default, so that a field the copy
    // leaves out can be told from one that was never set.
    auto source = reminder(errands, "Call \"Anna\"\nsoon", due(2026, 12, 18, 10, 0));
    source->priority = 1;
    source->location = "Office";
    source->notes = "two\nlines";
    source->URL = "https://example.org/r";
    source->timeZone = NSTimeZone::timeZoneWithName("Europe/Berlin");
    source->addAlarm(EKAlarm::alarmWithAbsoluteDate(local(2026, 12, 17, 8)));
    source->addAlarm(EKAlarm::alarmWithRelativeOffset(-900));
    // A place alarm: the offset means nothing here, and the place with its proximity is what
    // triggers it.
    auto here = EKAlarm::alarmWithRelativeOffset(0);
    here->structuredLocation = EKStructuredLocation::locationWithTitle("Station");
    here->structuredLocation->geoLocation = CLLocation::initWithLatitudeLongitude(52.5, 13.4);
    here->structuredLocation->radius = 150;
    here->proximity = EKAlarmProximityEnter;
    source->addAlarm(here);
    // A place with a title but no coordinates, to show what the copy makes of a missing location.
    auto nowhere = EKAlarm::alarmWithRelativeOffset(0);
    nowhere->structuredLocation = EKStructuredLocation::locationWithTitle("Somewhere");
    source->addAlarm(nowhere);
    source->addRecurrenceRule(
        EKRecurrenceRule::
            initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
                EKRecurrenceFrequencyYearly, 2, {}, {}, {3, 4}, {}, {}, {}, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(5)));
    // The source is completed so that the checks can show that its copy starts open again, without
    // a completion date.
    source->setCompleted(true);
    ASSERT_TRUE(store_->saveReminderCommitError(source, true));

    auto copy = BV_ReminderCopy::copyOfReminder(*source, store_, nullptr, 86400, false);
    EXPECT_EQ(copy->title, source->title);
    EXPECT_EQ(copy->priority, 1);
    EXPECT_EQ(copy->location, "Office");
    EXPECT_EQ(copy->notes, "two\nlines");
    EXPECT_EQ(copy->calendar, errands);
    EXPECT_FALSE(copy->completed());
    EXPECT_FALSE(copy->completionDate());
    // The URL and the zone were set on the source and are left behind by a copy. A move keeps
    // both, as the next test shows.
    EXPECT_FALSE(copy->URL);
    EXPECT_FALSE(copy->timeZone);
    // An assertion, since the lines below index the alarms and would read past the end of a
    // shorter list.
    ASSERT_EQ(copy->alarms().size(), 4u);
    // The shift applies to the start and due dates only. An absolute alarm stays on 17 December at
    // 8:00, although the due date moves from the 18th to the 19th. A relative alarm follows the
    // due date by itself.
    EXPECT_EQ(copy->alarms()[0]->absoluteDate, local(2026, 12, 17, 8)); // not shifted
    EXPECT_EQ(copy->alarms()[1]->relativeOffset, -900);
    const auto& place = copy->alarms()[2]->structuredLocation;
    ASSERT_TRUE(place && place->geoLocation);
    EXPECT_EQ(place->title, "Station");
    EXPECT_EQ(place->geoLocation->coordinate.latitude, 52.5);
    EXPECT_EQ(place->geoLocation->coordinate.longitude, 13.4);
    EXPECT_EQ(place->radius, 150);
    // The place is rebuilt but its trigger is not: the source had Enter.
    EXPECT_EQ(copy->alarms()[2]->proximity, EKAlarmProximityNone);
    // The alarm without coordinates receives a location at latitude 0 instead of none.
    ASSERT_TRUE(copy->alarms()[3]->structuredLocation && copy->alarms()[3]->structuredLocation->geoLocation);
    EXPECT_EQ(copy->alarms()[3]->structuredLocation->geoLocation->coordinate.latitude, 0);
    ASSERT_EQ(copy->recurrenceRules().size(), 1u);
    EXPECT_EQ(copy->recurrenceRules()[0]->frequency, EKRecurrenceFrequencyYearly);
    EXPECT_EQ(copy->recurrenceRules()[0]->interval, 2);
    EXPECT_EQ(copy->recurrenceRules()[0]->monthsOfTheYear, (std::vector<NSInteger>{3, 4}));
    EXPECT_EQ(copy->recurrenceRules()[0]->recurrenceEnd, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(5));
}

// A move is the reminder in another place: what a copy leaves behind goes with it.
TEST_F(ReminderCopyTest, MoveKeepsCompletionUrlZoneTriggerAndDateOnlyDates) {
    auto errands = list("Errands");
    auto work = list("Work");
    // The due date has a zone of its own and the start date has no time, the two forms that a copy
    // would rewrite.
    auto source = reminder(errands, "Passport", zoned(due(2026, 12, 18, 9, 0), "America/New_York"));
    source->startDateComponents = due(2026, 12, 20);
    source->URL = "https://example.org/p";
    source->timeZone = NSTimeZone::timeZoneWithName("America/New_York");
    // A fixed date in the past, so that the check can tell a kept completion date from one set
    // anew at the time of the move.
    source->setCompletionDate(local(2026, 12, 17, 12));
    auto leave = EKAlarm::alarmWithRelativeOffset(0);
    leave->structuredLocation = EKStructuredLocation::locationWithTitle("Home");
    leave->proximity = EKAlarmProximityLeave;
    source->addAlarm(leave);
    // Saved without a commit; the save() that follows writes it together with the lists.
    ASSERT_TRUE(store_->saveReminderCommitError(source, false));
    save();
    chooseLists({errands, work});
    start();
    // The job gets the reminder and the list as the application's own store reads them, not the
    // objects made through store_. The true asks for a move, which also removes the source.
    const auto result = BV_ReminderCopy::copyReminders(app_->eventStoreInDelegate_forReminder,
                                                       {fetchedReminder("Passport")}, fetchedList("Work"), 86400, true,
                                                       nullptr);
    EXPECT_TRUE(result.committed);
    EXPECT_EQ(result.skipped, 0u);
    EXPECT_FALSE(stored("Passport", "Errands"));
    auto moved = stored("Passport", "Work");
    ASSERT_TRUE(moved);
    // The shift is applied in the zone of the components, so 9:00 in New York stays 9:00 a day
    // later. A copy would turn it into 15:00 without a zone.
    EXPECT_EQ(text(moved->dueDateComponents), "2026-12-19 9:0 America/New_York");
    // A date without a time moves from the 20th to the 21st and gains no 0:0, unlike in a copy.
    EXPECT_EQ(text(moved->startDateComponents), "2026-12-21");
    EXPECT_EQ(moved->URL, "https://example.org/p");
    ASSERT_TRUE(moved->timeZone);
    EXPECT_EQ(moved->timeZone->name(), "America/New_York");
    EXPECT_TRUE(moved->completed());
    EXPECT_EQ(moved->completionDate(), local(2026, 12, 17, 12));
    ASSERT_EQ(moved->alarms().size(), 1u);
    EXPECT_EQ(moved->alarms()[0]->proximity, EKAlarmProximityLeave);
}

// Sources removed or changed elsewhere and a destination deleted meanwhile are skipped: no
// copy, no removal, and the rest is saved with one commit.
TEST_F(ReminderCopyTest, GoneSourcesAndADeletedDestinationAreSkippedAndCounted) {
    auto errands = list("Errands");
    list("Work");
    // These are the objects of the test's own store, kept so that it can change them after the
    // application has fetched its versions.
    std::vector<Ref<EKReminder>> own;
    for (const char* t : {"A", "B", "C"}) own.push_back(reminder(errands, t, due(2026, 12, 18, 9, 0)));
    save();
    start();
    const Ref<EKEventStore> store = app_->eventStoreInDelegate_forReminder;
    // Fetched before the changes below, so the job receives one source that no longer exists and
    // one that is out of date.
    std::vector<Ref<EKReminder>> sources = {fetchedReminder("A"), fetchedReminder("B"), fetchedReminder("C")};
    // Another store removes B and renames C.
    ASSERT_TRUE(store_->removeReminderCommitError(own[1], true));
    own[2]->title = "C renamed";
    ASSERT_TRUE(store_->saveReminderCommitError(own[2], true));
    // Lets the notifications of these two outside commits arrive before the observer is added, or
    // they would be counted as the job's own.
    runMainLoopUntilIdle(10);
    int notifications = 0;
    // The observer is bound to the application's store, so commits announced by other stores do
    // not raise the count.
    NSNotificationCenter::defaultCenter().addObserver(this, EKEventStoreChangedNotification, store.get(),
                                                      [&](const NSNotification&) { ++notifications; });
    // With no destination, A is moved within its own list: a new reminder is made and the old one
    // removed, which leaves the title in the store once.
    auto moved = BV_ReminderCopy::copyReminders(store, sources, nullptr, 0, true, nullptr);
    runMainLoopUntilIdle(10);
    // One notification stands for one commit, although the move both adds and removes a reminder.
    EXPECT_EQ(notifications, 1);
    // B was removed and C was changed. The changed one stays in its list under the new name.
    EXPECT_EQ(moved.skipped, 2u);
    EXPECT_EQ(moved.copies.size(), 1u);
    EXPECT_EQ(storedTitles(), (std::vector<std::string>{"A", "C renamed"}));

    // The destination list is deleted before the copy: nothing is copied.
    Ref<EKCalendar> gone = fetchedList("Work");
    // A further store deletes the list, so the reference held above still exists as an object but
    // no longer names a stored list.
    auto other = EKEventStore::make();
    ASSERT_TRUE(other->removeCalendarCommitError(listIn(*other, "Work"), true));
    runMainLoopUntilIdle(10);
    // Both sources are fetched anew and are up to date, so the two skips can only come from the
    // missing destination.
    auto copied =
        BV_ReminderCopy::copyReminders(store, {fetchedReminder("A"), fetchedReminder("C renamed")}, gone, 0, false, nullptr);
    // The observer writes to a local counter by reference and must be gone before this test
    // returns.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(copied.skipped, 2u);
    EXPECT_TRUE(copied.copies.empty());
    EXPECT_EQ(storedTitles(), (std::vector<std::string>{"A", "C renamed"}));
}

// From the list tab: Copy opens the set-up screen, whose list row opens the chooser; Done
// starts the job with the shift of the chosen direction.
TEST_F(ReminderCopyTest, CopyFromTheListTabThroughSetUpAndChooser) {
    auto errands = list("Errands");
    auto work = list("Work");
    reminder(errands, "Passport", due(2026, 12, 18, 9, 0));
    reminder(errands, "Milk", due(2026, 12, 18, 10, 0));
    // Two read-only lists next to each other: neither is offered.
    for (const char* title : {"Shared 1", "Shared 2"}) {
        // Two in a row matter: a filter that erased one entry and then stepped on would pass over
        // the second.
        auto c = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeReminder, store_);
        c->title = title;
        c->subscribed_ = true;
        c->type_ = EKCalendarTypeSubscription;
        ASSERT_TRUE(store_->saveCalendarCommitError(c, true));
    }
    save();
    chooseLists({errands, work});
    auto& l = openList();
    ASSERT_TRUE(UIAutomation::toggleEditing());
    ASSERT_TRUE(UIAutomation::tapRow(0, rowOf("Passport")));
    ASSERT_TRUE(UIAutomation::tapBarButton("Copy"));
    settle();
    // The job kind is set when the button is tapped: 10 for Copy and, further down, 11 for Move.
    EXPECT_EQ(l.typeOfWork, 10);
    BV_MoveEventTableViewController* screen = setUpScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), "Paste Reminder");
    EXPECT_EQ(screen->nibName().value_or(""), "BV_MoveEventTableViewController");
    EXPECT_EQ(screen->numberOfSectionsInTableView(*screen->tableView()), 2);
    EXPECT_TRUE(screenShows("to different calendar"));
    EXPECT_FALSE(screenShows("to date:"));

    // Section 0 holds the direction and section 1 the list row, which opens the chooser on top of
    // this screen.
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    settle();
    EXPECT_TRUE(screenShows("Do not change calendar"));
    EXPECT_TRUE(screenShows("Work"));
    EXPECT_FALSE(screenShows("Shared 1"));
    EXPECT_FALSE(screenShows("Shared 2"));
    // The chooser sits in a navigation controller of its own, presented by the set-up screen and
    // not by the list tab.
    auto* chooser = dynamic_cast<BV_SelectCalendarTableViewController*>(
        dynamic_cast<UINavigationController*>(screen->presentedViewController())->topViewController());
    ASSERT_NE(chooser, nullptr);
    long workRow = -1;
    // The position in the array is also the row in section 1, so the row is found by title and
    // does not depend on how the lists are sorted.
    for (size_t i = 0; i < chooser->calendarArray.size(); ++i)
        if (chooser->calendarArray[i]->title == "Work") workRow = long(i);
    ASSERT_TRUE(UIAutomation::tapRow(1, workRow));
    EXPECT_EQ(chooser->tableViewCellForRowAtIndexPath(*chooser->tableView(), NSIndexPath{1, workRow})->accessoryType,
              UITableViewCellAccessoryCheckmark);
    // The tap itself writes the destination into the list controller; this holds before Save is
    // tapped.
    ASSERT_TRUE(l.destineCalendar);
    EXPECT_EQ(l.destineCalendar->title, "Work");
    ASSERT_TRUE(UIAutomation::tapBarButton("Save"));
    settle();
    EXPECT_TRUE(screenShows("to calendar: "));
    // Wheel 0 counts days, so row 1 gives 1 * 86400 seconds.
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 1));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitForJob();
    EXPECT_EQ(l.movingTimeInterval, 86400);
    auto copy = stored("Passport", "Work");
    ASSERT_TRUE(copy);
    EXPECT_EQ(text(copy->dueDateComponents), "2026-12-19 9:0");
    // A copy leaves its source in place, and Milk, which was not selected, still exists once.
    EXPECT_TRUE(stored("Passport", "Errands"));
    EXPECT_EQ(countTitled("Milk"), 1u);
    // The finished job empties the selection, so the next one starts without Passport.
    EXPECT_TRUE(app_->selectedReminders.empty());

    // The destination stays for the next move; backward without touching a wheel negates them.
    ASSERT_TRUE(UIAutomation::toggleEditing());
    // The two toggles together return the list to the mode it was in, with a change of mode in
    // between before Milk is selected.
    ASSERT_TRUE(UIAutomation::toggleEditing());
    ASSERT_TRUE(UIAutomation::tapRow(0, rowOf("Milk")));
    ASSERT_TRUE(UIAutomation::tapBarButton("Move"));
    settle();
    // Looked up again, since the earlier pointer belongs to the set-up screen that Done closed.
    screen = setUpScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), "Move Reminder");
    EXPECT_TRUE(screenShows("Work"));
    // Wheel 1 counts hours: row 2 gives 7200 seconds, and the backward row tapped next turns them
    // into -7200. The due time goes from 10:00 to 8:00.
    ASSERT_TRUE(UIAutomation::selectPickerRow(1, 2));
    ASSERT_TRUE(UIAutomation::tapRow(0, 1)); // backward
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitForJob();
    EXPECT_EQ(l.typeOfWork, 11);
    EXPECT_EQ(l.movingTimeInterval, -7200);
    EXPECT_FALSE(stored("Milk", "Errands"));
    auto moved = stored("Milk", "Work");
    ASSERT_TRUE(moved);
    EXPECT_EQ(text(moved->dueDateComponents), "2026-12-18 8:0");
    // The destination outlives a move as well as a copy.
    ASSERT_TRUE(l.destineCalendar);
}

TEST_F(ReminderCopyTest, CancelStartsNothingAndAZeroShiftIsReported) {
    auto errands = list("Errands");
    reminder(errands, "Passport", due(2026, 12, 18, 9, 0));
    save();
    chooseLists({errands});
    auto& l = openList();
    ASSERT_TRUE(UIAutomation::toggleEditing());
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::tapBarButton("Copy"));
    settle();
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();
    // Null here means that nothing is presented any more, so Cancel closed the screen.
    EXPECT_EQ(setUpScreen(), nullptr);
    EXPECT_FALSE(l.progressShowing);
    EXPECT_EQ(countTitled("Passport"), 1u);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::tapBarButton("Copy"));
    settle();
    // A shift left over from earlier. Done must replace it with what the wheels show, which is 0
    // because they were not touched; otherwise the copy would land an hour late.
    l.movingTimeInterval = 3600;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));

    waitForJob();
    EXPECT_EQ(l.movingTimeInterval, 0);
    // A shift of 0 still makes a copy: the source plus one.
    EXPECT_EQ(countTitled("Passport"), 2u);
}

TEST_F(ReminderCopyTest, TheTabletCopiesWithItsOwnInterfaceAndMovesWithThePhones) {
    // Set before the list opens, because the interface name is chosen from the device kind when
    // the set-up screen is made.
    Device::current().setIdiom(DeviceIdiom::Tablet);
    auto errands = list("Errands");
    reminder(errands, "Passport", due(2026, 12, 18, 9, 0));
    save();
    chooseLists({errands});
    openList();
    ASSERT_TRUE(UIAutomation::toggleEditing());
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::tapBarButton("Copy"));
    settle();
    ASSERT_NE(setUpScreen(), nullptr);
    EXPECT_EQ(setUpScreen()->nibName().value_or(""), "BV_MoveEventTableViewController-iPad");
    // The first set-up screen has to be closed before Move, as the lookup finds whichever screen
    // is presented.
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();
    ASSERT_TRUE(UIAutomation::tapBarButton("Move"));
    settle();
    ASSERT_NE(setUpScreen(), nullptr);
    EXPECT_EQ(setUpScreen()->nibName().value_or(""), "BV_MoveEventTableViewController");
}

// A source removed by another application after it was chosen: the rest moves, one warning
// tells how many were skipped.
TEST_F(ReminderCopyTest, TheJobWarnsOnceWithTheNumberSkipped) {
    auto errands = list("Errands");
    auto work = list("Work");
    auto gone = reminder(errands, "A", due(2026, 12, 18, 9, 0));
    reminder(errands, "B", due(2026, 12, 18, 10, 0));
    save();
    chooseLists({errands, work});
    auto& l = openList();
    ASSERT_TRUE(UIAutomation::toggleEditing());
    ASSERT_TRUE(UIAutomation::tapBarButton("All"));
    // Sets the destination directly, where a user would go through the chooser. It has to be a
    // list of the application's store.
    l.destineCalendar = fetchedList("Work");
    ASSERT_TRUE(UIAutomation::tapBarButton("Move"));
    settle();
    // Removed after the selection was made and before Done, so the job still holds an object for a
    // reminder that is gone.
    ASSERT_TRUE(store_->removeReminderCommitError(gone, true));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitForJob();
    EXPECT_TRUE(screenShows("1 reminders were skipped: they or their list were removed, or cannot be changed."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(stored("B", "Work"));
    EXPECT_FALSE(stored("B", "Errands"));
    // The stale object must not bring the reminder back in either list.
    EXPECT_EQ(countTitled("A"), 0u);
}

// A move out of a subscribed list leaves its reminders there; the one warning names the list
// and counts the rest skipped apart.
TEST_F(ReminderCopyTest, AMoveNamesTheSubscribedListItLeft) {
    auto errands = list("Errands");
    auto feed = list("Feed");
    auto work = list("Work");
    // Three reminders for three outcomes: A is removed before the job runs, B moves, and Match
    // belongs to the list that becomes subscribed.
    auto gone = reminder(errands, "A", due(2026, 12, 18, 9, 0));
    reminder(errands, "B", due(2026, 12, 18, 10, 0));
    reminder(feed, "Match", due(2026, 12, 18, 11, 0));
    save();
    // Changed only after save(), so Match is stored while the list is still an ordinary one.
    feed->subscribed_ = true; // as a subscription makes it
    ASSERT_TRUE(store_->saveCalendarCommitError(feed, true));
    chooseLists({errands, feed, work});
    auto& l = openList();
    ASSERT_TRUE(UIAutomation::toggleEditing());
    ASSERT_TRUE(UIAutomation::tapBarButton("All"));
    l.destineCalendar = fetchedList("Work");
    ASSERT_TRUE(UIAutomation::tapBarButton("Move"));
    settle();
    ASSERT_TRUE(store_->removeReminderCommitError(gone, true));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitForJob();
    // Two reminders stay unmoved, but each is counted under its own reason, so both sentences say
    // 1 and not 2.
    EXPECT_TRUE(screenShows("Not Everything Was Moved"));
    EXPECT_TRUE(screenShows("1 reminder of the subscribed list \"Feed\" cannot be moved here: its reminders come only "
                            "from its feed"));
    EXPECT_TRUE(screenShows("1 reminder could not be moved: they or their list were removed, or cannot be changed"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    // A second OK finds no alert, which shows that both reasons were given in a single warning.
    EXPECT_FALSE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(stored("B", "Work"));
    // The reminder is not copied either: a move that cannot remove its source must not leave a
    // duplicate in Work.
    EXPECT_TRUE(stored("Match", "Feed"));
    EXPECT_FALSE(stored("Match", "Work"));
}

// The chooser outside reminder mode reads nothing; without access it warns and asks.
TEST_F(ReminderCopyTest, ChooserModesAndAccess) {
    list("Errands");
    save();
    start();
    auto plain = std::make_shared<BV_SelectCalendarTableViewController>();
    plain->initWithStyle(UITableViewStyleGrouped);
    // The reminder flag is left off here. The array below stays empty although a reminder list is
    // stored.
    plain->typeOfViewController = 1;
    // Asking for the view loads it, and loading sets the title and reads the lists. Properties
    // that steer this must be set before.
    plain->view();
    EXPECT_EQ(plain->title(), "Calendars");
    EXPECT_TRUE(plain->calendarArray.empty());
    auto first = plain->tableViewCellForRowAtIndexPath(*plain->tableView(), NSIndexPath{0, 0});
    EXPECT_EQ(first->textLabel()->text(), "None");
    // With no destination chosen, the row for none carries the mark.
    EXPECT_EQ(first->accessoryType, UITableViewCellAccessoryCheckmark);

    // Access is taken back after the start, so only the chooser created next meets the missing
    // permission.
    Device::current().setAccessStatus("reminders", AccessStatus::NotDetermined);
    auto asking = std::make_shared<BV_SelectCalendarTableViewController>();
    asking->initWithStyle(UITableViewStyleGrouped);
    asking->isForReminder = true;
    asking->view();
    EXPECT_TRUE(screenShows("This app does not have access to your Reminder"));
    EXPECT_TRUE(asking->calendarArray.empty());
}
} // namespace
