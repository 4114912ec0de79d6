// The events list's bulk tools over small fixture calendars: delete with and without the span
// sheet, copy and move by an offset, to a date and into other calendars, the checks of the
// single-event tools, and the mended cases (series handled once, read-only sources skipped, the
// order kept after the tools button, a refused commit landing nothing).
#include <sqlite3.h>
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/events/MyAlertViewController.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "Classes/events/RecurrenceViewController.h"
#include "app/Classes/events/EventToolsFixture.h"
#include "eventkit/EKEventStore.h"
#include "uikit/UIActionSheet.h"

namespace {

// The helpers drive the list through its own screens, and the tests then compare two views of the
// outcome: what the list holds and what the store returns. Events are added before openList, since
// the list reads them when it opens. A test then checks rows, runs a tool and waits for the job
// before it looks at the store.
class EventBulkToolsTest : public EventToolsFixture {
protected:
    // Without an argument the rule has no end, and that matters to the delete tests: a series
    // without end is deleted with no question, one ending on a date brings up the span sheet.
    static Ref<EKRecurrenceRule> weekly(std::optional<EKRecurrenceEnd> end = std::nullopt) {
        return EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1, end);
    }
    // Copy or move through the set-up screen by an offset: backward when asked, days/hours/mins.
    void byOffset(const std::string& toolTitle, bool backward, long days, long hours = 0, long minutes = 0) {
        tool(toolTitle);
        settle();
        ASSERT_TRUE(UIAutomation::tapRow(0, backward ? 1 : 0));
        ASSERT_TRUE(UIAutomation::selectPickerRow(0, days));
        ASSERT_TRUE(UIAutomation::selectPickerRow(1, hours));
        ASSERT_TRUE(UIAutomation::selectPickerRow(2, minutes));
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        // The job goes on after Done, so store and list are settled only once this returns. A test
        // that has to look at the list during the job cannot use this helper and spells out the
        // taps itself.
        waitForJob();
    }
    // The other way to give a target: the second section opens a date screen, and Done belongs to
    // the set-up screen beneath it, so the helper must go back first. The picked date carries the
    // hour as well, and the event begins exactly there.
    void toDate(const std::string& toolTitle, NSDate date) {
        tool(toolTitle);
        settle();
        ASSERT_TRUE(UIAutomation::tapRow(1, 0));
        settle();
        ASSERT_TRUE(UIAutomation::setDate(date));
        ASSERT_TRUE(UIAutomation::goBack());
        settle();
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        waitForJob();
    }
    // Looks for the sheet's title rather than its buttons. The span test names its events after
    // those buttons, so their texts stand on the screen even without a sheet.
    static bool sheetShown() { return UIAutomation::screenText().find("For repeating event") != std::string::npos; }
};

TEST_F(EventBulkToolsTest, DeletePlainEventsWithoutTheSpanSheet) {
    addEvent("Dentist", at(2026, 3, 16, 9));
    addEvent("Lunch", at(2026, 3, 17, 12));
    addEvent("Gym", at(2026, 3, 18, 18));
    AllMyEventViewController& list = openList();
    check(listed(list, "Dentist"));
    check(listed(list, "Lunch"));
    tool("Delete");
    // Asked before waiting: a sheet would hold the delete back until a button is chosen.
    EXPECT_FALSE(sheetShown());
    waitForJob();
    EXPECT_TRUE(stored("Dentist").empty());
    EXPECT_TRUE(stored("Lunch").empty());
    EXPECT_EQ(stored("Gym").size(), 1u);
    EXPECT_EQ(titles(list.eventsArray), (std::vector<std::string>{"Gym"}));
    // From here on the job's traces are checked: selection emptied, flags down, bar hidden and the
    // tab usable again. One left behind would carry over into the next tool.
    EXPECT_TRUE(app_->selectedEvents.empty());
    EXPECT_FALSE(list.isRemovingNow);
    EXPECT_FALSE(list.progressShowing);
    EXPECT_TRUE(list.progressBar->isHidden());
    EXPECT_TRUE(app_->theEventTableViewController->tabBarItem()->enabled);
}

TEST_F(EventBulkToolsTest, DeleteAnOccurrenceOfASeriesWithoutEnd) {
    addEvent(EventSpec{"Choir", at(2026, 3, 11, 19), 3600, std::nullopt, std::nullopt, weekly()});
    AllMyEventViewController& list = openList();
    auto choir = listed(list, "Choir");
    // The series has no end, so the number of rows depends on the list's range. Three are enough
    // to delete the middle one and still have a neighbour on either side.
    ASSERT_GE(choir.size(), 3u);
    check({choir[1]});
    tool("Delete");
    EXPECT_FALSE(sheetShown());
    waitForJob();
    auto left = starts(stored("Choir"));
    // Counts of single dates instead of a total, again because the series is endless. The
    // neighbours at 1 show that neither the whole series nor its later part went with the checked
    // occurrence.
    EXPECT_EQ(std::count(left.begin(), left.end(), choir[1]->startDate), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), choir[0]->startDate), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), choir[2]->startDate), 1);
}

// The weekly rule gives 10, 17, 24 and 31 March and 7 April; the end at 23:00 still lets in the
// last one at 19:00. With 24 March checked, deleting it alone leaves 4, deleting it and what
// follows leaves 10 and 17 March, and Cancel leaves the 5.
TEST_F(EventBulkToolsTest, DeleteASeriesEndingOnADateAsksTheSpan) {
    struct Case {
        const char* button;
        size_t left; // of five weekly occurrences, the third checked
    };
    const Case cases[] = {{"This Event Only", 4}, {"All Future Events", 2}, {"Cancel", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The button's text doubles as the event's title, so stored(c.button) finds the series of
        // this round.
        addEvent(EventSpec{c.button, at(2026, 3, 10, 19), 3600, std::nullopt, std::nullopt,
                           weekly(EKRecurrenceEnd::recurrenceEndWithEndDate(at(2026, 4, 7, 23)))});
        AllMyEventViewController& list = openList();
        auto series = listed(list, c.button);
        ASSERT_EQ(series.size(), 5u);
        check({series[2]});
        tool("Delete");
        EXPECT_TRUE(sheetShown());
        ASSERT_TRUE(UIAutomation::chooseAlertButton(c.button));
        waitForJob();
        EXPECT_EQ(stored(c.button).size(), c.left);
        // The selection is emptied by hand because no job does it after Cancel. Then the fixture
        // is taken down and built again, so that a round does not meet the series of the one
        // before. The closing SetUp is paired with the TearDown that the test framework runs after
        // the test.
        app_->selectedEvents.clear();
        TearDown();
        SetUp();
    }
}

TEST_F(EventBulkToolsTest, CopyOneDayBackInTheSameCalendar) {
    // 5400 seconds make the event end at 15:30. Place and calendar are set so that the copy can be
    // seen to take them over along with the times.
    addEvent(EventSpec{"Review", at(2026, 3, 20, 14), 5400, std::string("Office")}, "Work");
    AllMyEventViewController& list = openList();
    check(listed(list, "Review"));
    byOffset("Copy/Paste", true, 1);
    auto reviews = stored("Review");
    ASSERT_EQ(reviews.size(), 2u);
    // The copy comes first because the test expects stored to answer in order of start, and 19
    // March lies before the original's 20 March.
    EXPECT_EQ(reviews[0]->startDate, at(2026, 3, 19, 14));
    EXPECT_EQ(reviews[0]->endDate, at(2026, 3, 19, 15, 30));
    EXPECT_EQ(reviews[0]->calendar->title, "Work");
    EXPECT_EQ(reviews[0]->location, "Office");
    EXPECT_EQ(reviews[1]->startDate, at(2026, 3, 20, 14));
    EXPECT_TRUE(app_->selectedEvents.empty());
    // Copy and move share one set-up screen, and this flag is what tells of a removal. A copy must
    // not leave it set.
    EXPECT_FALSE(list.shouldRemove);
}

// If the clocks go forward between the two dates, they are less than three times 24 hours apart.
// The copy must still begin at the picked 10:00 and last the original's 5400 seconds, so end at
// 11:30; shifting start and end by separate reckonings could break either.
TEST_F(EventBulkToolsTest, CopyToADateKeepsTheDurationAcrossTheSpringChange) {
    addEvent(EventSpec{"Workshop", at(2026, 3, 27, 10), 5400});
    AllMyEventViewController& list = openList();
    check(listed(list, "Workshop"));
    toDate("Copy/Paste", at(2026, 3, 30, 10));
    auto copies = stored("Workshop");
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[1]->startDate, at(2026, 3, 30, 10));
    EXPECT_EQ(copies[1]->endDate, at(2026, 3, 30, 11, 30));
}

TEST_F(EventBulkToolsTest, AnAllDayEventCopiedADayForwardAcrossTheSpringChange) {
    addEvent(EventSpec{"Holiday", at(2026, 3, 28), 86400, std::nullopt, std::nullopt, nullptr, true});
    AllMyEventViewController& list = openList();
    check(listed(list, "Holiday"));
    byOffset("Copy/Paste", false, 1);
    auto copies = stored("Holiday");
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_TRUE(copies[1]->allDay);
    Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    // Compares the day and not the instant: for an all-day event the date is what counts, and an
    // hour gained or lost at the clock change must not push it onto a neighbouring day.
    EXPECT_TRUE(calendar->isDateInSameDayAsDate(copies[1]->startDate, at(2026, 3, 29)));
}

// Turns each wheel to 31 days, 24 hours and 60 minutes, which the code must add up without a carry
// or a cap: 2678400 + 86400 + 3600 = 2768400 seconds, once forward and once backward.
TEST_F(EventBulkToolsTest, TheLargestOffsetsEitherWay) {
    addEvent("Far", at(2026, 3, 20, 9));
    AllMyEventViewController& list = openList();
    check(listed(list, "Far"));
    byOffset("Copy/Paste", false, 31, 24, 60);
    check(listed(list, "Far"));
    byOffset("Copy/Paste", true, 31, 24, 60);
    const NSTimeInterval largest = 31 * 86400 + 24 * 3600 + 3600;
    auto far = starts(stored("Far"));
    // Three, not four: the second run copies the original alone. Had the forward copy been checked
    // too, it would have landed back on 20 March as a fourth event.
    ASSERT_EQ(far.size(), 3u);
    // Expected as exact seconds from the original start, so an offset is elapsed time and not a
    // count of calendar days. The untouched original is far[1].
    EXPECT_EQ(far[0], at(2026, 3, 20, 9).dateByAddingTimeInterval(-largest));
    EXPECT_EQ(far[2], at(2026, 3, 20, 9).dateByAddingTimeInterval(largest));
}

TEST_F(EventBulkToolsTest, MoveToAReadOnlyDestinationGoesToTheDefaultCalendar) {
    addReadOnlyCalendar("Holidays");
    addEvent(EventSpec{"Review", at(2026, 3, 20, 14)}, "Work");
    AllMyEventViewController& list = openList();
    check(listed(list, "Review"));
    tool("Move");
    settle();
    for (const auto& c : app_->eventStoreInDelegate->calendarsForEntityType(EKEntityTypeEvent))
        if (c->title == "Holidays") list.destineCalendar = c;
    // Makes sure the calendar was found; without it the move would reach the default calendar
    // anyway and the test would prove nothing.
    ASSERT_TRUE(list.destineCalendar);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::selectPickerRow(1, 2));
    // The set-up screen clears the destination when it loads, not afterwards.
    for (const auto& c : app_->eventStoreInDelegate->calendarsForEntityType(EKEntityTypeEvent))
        if (c->title == "Holidays") list.destineCalendar = c;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitForJob();
    auto reviews = stored("Review");
    ASSERT_EQ(reviews.size(), 1u);
    // Two hours on from 14:00. The offset is applied although the destination was replaced, and
    // the event leaves "Work" for the default calendar instead of staying where it was.
    EXPECT_EQ(reviews[0]->startDate, at(2026, 3, 20, 16));
    EXPECT_EQ(reviews[0]->calendar->title, app_->eventStoreInDelegate->defaultCalendarForNewEvents()->title);
}

TEST_F(EventBulkToolsTest, AMoveSkipsEventsOfReadOnlyCalendars) {
    addReadOnlyEvent("Match", at(2026, 3, 20, 15), "Sports");
    addEvent("Review", at(2026, 3, 20, 14));
    AllMyEventViewController& list = openList();
    check(listed(list, "Match"));
    check(listed(list, "Review"));
    byOffset("Move", false, 1);
    // The skipped event keeps its time while the writable one checked beside it moves a day, so
    // one read-only event does not stop the rest of the job.
    EXPECT_EQ(starts(stored("Match")), std::vector<NSDate>{at(2026, 3, 20, 15)});
    EXPECT_EQ(starts(stored("Review")), std::vector<NSDate>{at(2026, 3, 21, 14)});
    // what stayed is told
    EXPECT_TRUE(screenShows("Not Everything Was Moved"));
    EXPECT_TRUE(screenShows("1 event of the subscribed calendar \"Sports\" cannot be moved here: its events come only "
                            "from its feed"));
}

// With no selection the job has nothing to do but must still run to its end, or the progress
// display would stay up and block the list.
TEST_F(EventBulkToolsTest, CopyWithNothingCheckedRunsAnEmptyJob) {
    addEvent("Dentist", at(2026, 3, 16, 9));
    AllMyEventViewController& list = openList();
    byOffset("Copy/Paste", false, 1);
    EXPECT_EQ(stored("Dentist").size(), 1u);
    EXPECT_FALSE(list.progressShowing);
    // Any of the three counts as put away: never made, taken off its parent, or hidden. The order
    // matters, as the later parts use the pointer that the first one tests.
    EXPECT_TRUE(app_->activityView == nullptr || app_->activityView->superview() == nullptr ||
                app_->activityView->isHidden());
}

TEST_F(EventBulkToolsTest, CustomAlertIsNotAllowedOnSubscribedAndBirthdayCalendars) {
    addBirthday("Anna", at(1990, 3, 17, 12));
    addReadOnlyEvent("Match", at(2026, 3, 20, 15), "Sports");
    AllMyEventViewController& list = openList();
    // The birthday's title has a typographic apostrophe, so a plain one would not match. The
    // escape can stand right before the "s" because that is no hex digit and ends it.
    for (const char* title : {"Match", "Anna\xE2\x80\x99s Birthday"}) {
        SCOPED_TRACE(title);
        auto events = listed(list, title);
        ASSERT_EQ(events.size(), 1u);
        // The refusal leaves the selection as it is, as the last check of the round expects.
        // Without this the second round would start with two events selected.
        app_->selectedEvents.clear();
        check(events);
        tool("Custom Alert");
        EXPECT_NE(UIAutomation::screenText().find("Not Allowed!"), std::string::npos);
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        EXPECT_EQ(app_->selectedEvents.size(), 1u);
    }
}

// Both counts go through the same tool and differ in the screen they reach: two events lead to the
// alert screen and empty the selection, one leads to the repeat editor and keeps it, since the
// editor still has to know its event.
TEST_F(EventBulkToolsTest, CustomRecurrenceNeedsExactlyOneEvent) {
    addEvent("Dentist", at(2026, 3, 16, 9));
    addEvent("Lunch", at(2026, 3, 17, 12));
    AllMyEventViewController& list = openList();
    check(listed(list, "Dentist"));
    check(listed(list, "Lunch"));
    tool("Custom Recurrence");
    settle();
    auto* nav = dynamic_cast<UINavigationController*>(list.presentedViewController());
    // The cast also gives null when nothing is presented, so this one check covers a missing
    // screen and a screen of another kind before topViewController is called.
    ASSERT_NE(nav, nullptr);
    EXPECT_NE(dynamic_cast<MyAlertViewController*>(nav->topViewController()), nullptr);
    EXPECT_TRUE(app_->selectedEvents.empty());
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    // The first screen has to be gone before the tool runs again, or the next look at
    // presentedViewController could find the old one.
    settle();
    // One event: the repeat editor for it.
    check(listed(list, "Dentist"));
    tool("Custom Recurrence");
    settle();
    nav = dynamic_cast<UINavigationController*>(list.presentedViewController());
    ASSERT_NE(nav, nullptr);
    EXPECT_NE(dynamic_cast<RecurrenceViewController*>(nav->topViewController()), nullptr);
    EXPECT_EQ(app_->selectedEvents.size(), 1u);
}

TEST_F(EventBulkToolsTest, DatesIntoCalendarWithoutContactsAccess) {
    Device::current().setAccessStatus("contacts", AccessStatus::Denied);
    AllMyEventViewController& list = openList();
    (void)list;
    tool("Dates Into Calendar");
    EXPECT_NE(UIAutomation::screenText().find("App needs permission to access your contacts."), std::string::npos);
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    settle();
    // The contacts tab still opens on the new shared handle once access is given.
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    EXPECT_TRUE(app_->addressBook);
    // A handle separate from the app's own. The new contact reaches the app through the save and
    // not through a shared object, so the app's handle has to read it from the address book.
    ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, nullptr);
    ABRecordRef p = ABPersonCreate();
    ABRecordSetValue(p, kABPersonFirstNameProperty, std::string("Anna"));
    ABAddressBookAddRecord(book, p);
    ASSERT_TRUE(ABAddressBookSave(book));
    ASSERT_TRUE(UIAutomation::tapTab("All Contacts"));
    settle();
    // The contacts may turn up some time after the tab opens, so the text is polled instead of
    // read once.
    EXPECT_TRUE(runMainLoopUntil([] { return UIAutomation::screenText().find("Anna") != std::string::npos; }, 10))
        << UIAutomation::screenText();
}

// ---- Mended ----

TEST_F(EventBulkToolsTest, SelectAllOverASeriesCopiedWithTheFutureSpanMakesOneSeries) {
    // Five Tuesdays, 10 March to 7 April. The end date bounds the copy as well, which is what the
    // counts below rest on.
    addEvent(EventSpec{"Choir", at(2026, 3, 10, 19), 3600, std::nullopt, std::nullopt,
                       weekly(EKRecurrenceEnd::recurrenceEndWithEndDate(at(2026, 4, 7, 23)))});
    AllMyEventViewController& list = openList();
    ASSERT_EQ(listed(list, "Choir").size(), 5u);
    list.selectAllAction();
    list.eventSpanOption = EKSpanFutureEvents; // as a delete answered with "All Future Events" left it
    byOffset("Copy/Paste", false, 1);
    // The old series and one new series from 11 March, ending where the old rule ends.
    std::vector<Ref<EKEvent>> copies;
    // Tells the copies from the originals by weekday: counting from Sunday as 1, the originals
    // fall on 3 and the copies, one day later, on 4.
    for (const auto& e : stored("Choir"))
        if (NSCalendar::currentCalendar()->componentsFromDate(NSCalendarUnitWeekday, e->startDate).weekday == 4)
            copies.push_back(e);
    // Five old and four new. The fifth copy would fall on 8 April at 19:00, past the rule's end on
    // 7 April at 23:00, so it does not exist.
    EXPECT_EQ(stored("Choir").size(), 9u);
    ASSERT_EQ(starts(copies), (std::vector<NSDate>{at(2026, 3, 11, 19), at(2026, 3, 18, 19), at(2026, 3, 25, 19),
                                                   at(2026, 4, 1, 19)}));
    // The dates alone could also come from four single events; one shared identifier shows that
    // they belong to one series.
    for (const auto& e : copies) EXPECT_EQ(e->eventIdentifier(), copies[0]->eventIdentifier());
}

TEST_F(EventBulkToolsTest, AMoveOfThreeOccurrencesWithTheFutureSpanMovesTheSeriesOnce) {
    addEvent(EventSpec{"Choir", at(2026, 3, 10, 19), 3600, std::nullopt, std::nullopt,
                       weekly(EKRecurrenceEnd::recurrenceEndWithEndDate(at(2026, 4, 7, 23)))});
    AllMyEventViewController& list = openList();
    auto series = listed(list, "Choir");
    ASSERT_EQ(series.size(), 5u);
    // Checked out of order on purpose: the move has to start at the earliest checked occurrence,
    // series[1] on 17 March, and not at the one checked first.
    check({series[3], series[1], series[2]});
    list.eventSpanOption = EKSpanFutureEvents;
    byOffset("Move", false, 0, 2);
    auto left = starts(stored("Choir"));
    // The first occurrence stays; from the second on the series starts two hours later.
    EXPECT_EQ(left, (std::vector<NSDate>{at(2026, 3, 10, 19), at(2026, 3, 17, 21), at(2026, 3, 24, 21),
                                         at(2026, 3, 31, 21), at(2026, 4, 7, 21)}));
}

// The titles are chosen so that date order is the reverse of alphabetical order; a list sorted
// again by title when the tools open would show at once.
TEST_F(EventBulkToolsTest, RowsMatchTheListAfterTheToolsButton) {
    addEvent("Zebra", at(2026, 3, 16, 9));
    addEvent("Apple", at(2026, 3, 18, 9));
    addEvent("Mango", at(2026, 3, 17, 9));
    AllMyEventViewController& list = openList();
    list.sortByDate(nullptr);
    ASSERT_EQ(titles(list.eventsArray), (std::vector<std::string>{"Zebra", "Mango", "Apple"}));
    tool("Cancel");
    EXPECT_EQ(titles(list.eventsArray), (std::vector<std::string>{"Zebra", "Mango", "Apple"}));
    // Asks the data source for the first row as well, because the array and the drawn rows could
    // disagree, and a tap would then check another event than the one seen.
    auto cell = list.tableViewCellForRowAtIndexPath(*list.tableView(), NSIndexPath{0, 0});
    EXPECT_EQ(cell->textLabel()->text(), "Zebra");
}

TEST_F(EventBulkToolsTest, AnEventMovedPastTheRangeLeavesTheListAtTheReRead) {
    addEvent("Dentist", at(2026, 3, 16, 9));
    AllMyEventViewController& list = openList();
    check(listed(list, "Dentist"));
    toDate("Move", at(2026, 9, 1, 9));
    // Gone from the list but not deleted: the store still returns it at its new date in September.
    // The two checks together tell a move out of range from a loss.
    EXPECT_TRUE(listed(list, "Dentist").empty());
    EXPECT_EQ(starts(stored("Dentist")), std::vector<NSDate>{at(2026, 9, 1, 9)});
}

// The rows go on drawing while a job runs: the job's thread refreshes, changes and removes event
// objects of its own, never the ones the list holds (the thread tests run this under a race detector).
TEST_F(EventBulkToolsTest, TheListsEventsAreReadWhileAMoveRuns) {
    // Day and hour both follow i % 10, so row 0 stands on 16 March at 8:00 and row 149, with
    // remainder 9, on 25 March at 17:00. The number of events keeps the job going for a while as
    // the reads below run.
    for (int i = 0; i < 150; ++i) addEvent("Row " + std::to_string(i), at(2026, 3, 16 + i % 10, 8 + i % 10));
    AllMyEventViewController& list = openList();
    // A copy of the vector shares the event objects and keeps them alive even if the list replaces
    // its array during the job, so the later comparison is about the very objects the rows were
    // drawn from.
    const std::vector<Ref<EKEvent>> rows = list.eventsArray;
    ASSERT_EQ(rows.size(), 150u);
    check(rows);
    const std::vector<NSDate> before = starts(rows);
    tool("Move");
    settle();
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 1));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    size_t seen = 0;
    // Reads title, calendar and alarms at each turn of the main loop until the job reports its
    // end. Adding the results to seen gives the reads a use, and the calendar's reference count
    // alone makes the sum greater than zero after one turn.
    EXPECT_TRUE(runMainLoopUntil([&] {
        for (const Ref<EKEvent>& e : rows) seen += e->title.size() + e->calendar.use_count() + e->alarms().size();
        return !list.progressShowing;
    }, 30));
    waitForJob();
    EXPECT_GT(seen, 0u);
    // The old objects keep their old starts even though the move succeeded; the new times are
    // found in the store.
    EXPECT_EQ(starts(rows), before) << "the list's own objects are left as they were";
    EXPECT_EQ(starts(stored("Row 0")), std::vector<NSDate>{at(2026, 3, 17, 8)});
    EXPECT_EQ(starts(stored("Row 149")), std::vector<NSDate>{at(2026, 3, 26, 17)});
}

TEST_F(EventBulkToolsTest, AMoveWhoseCommitIsRefusedLandsNothing) {
    addEvent("Dentist", at(2026, 3, 16, 9));
    addEvent("Lunch", at(2026, 3, 17, 12));
    AllMyEventViewController& list = openList();
    check(listed(list, "Dentist"));
    check(listed(list, "Lunch"));
    // Another program holds the store's write lock for the whole job.
    sqlite3* db = nullptr;
    // The lock is taken after the list is open and the rows are checked, as it would get in the
    // way of those steps too. It must outlast the job, so that the job's commit meets it.
    ASSERT_EQ(sqlite3_open(EKEventStoreStorePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    byOffset("Move", false, 1);
    // Waits for the alert with the lock still held. Its result is not used here; the text is
    // checked again after the lock is released.
    runMainLoopUntil([] { return UIAutomation::screenText().find("The events could not be saved.") != std::string::npos; }, 20);
    // Has to come before the calls to stored and the second commit, which need the database that
    // this connection is locking.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_NE(UIAutomation::screenText().find("The events could not be saved."), std::string::npos);
    UIAutomation::chooseAlertButton("OK");
    EXPECT_EQ(starts(stored("Dentist")), std::vector<NSDate>{at(2026, 3, 16, 9)});
    EXPECT_EQ(starts(stored("Lunch")), std::vector<NSDate>{at(2026, 3, 17, 12)});
    // Nothing of the refused job waits for a later commit.
    EXPECT_FALSE(app_->eventStoreInDelegate->hasPendingChanges());
    // A commit that now succeeds must have nothing to write. Had a change of the refused job
    // stayed in the store object, it would land here, long after the user was told it had failed.
    EXPECT_TRUE(app_->eventStoreInDelegate->commit());
    EXPECT_EQ(stored("Dentist").size(), 1u);
}

} // namespace

namespace {

// Has no helpers of its own. These tests look at the sheets, the screens the tools open and the
// tool bar's own entries, and so call the list's methods directly where that is the point.
class EventToolsSheetTest : public EventToolsFixture {};

TEST_F(EventToolsSheetTest, TheSheetsAndTheProgressDisplay) {
    addEvent("Dentist", at(2026, 3, 16, 9));
    AllMyEventViewController& list = openList();
    ASSERT_TRUE(UIAutomation::tapBarButton("Action"));
    ASSERT_TRUE(list.toolsSheet);
    // A reference into the object the list owns, so it is read before the sheet is dismissed.
    const UIActionSheet& sheet = *list.toolsSheet;
    EXPECT_EQ(sheet.title, "Please backup Calendars before deleting or moving.");
    std::vector<std::string> buttons;
    for (long i = 0; i < sheet.numberOfButtons(); ++i) buttons.push_back(sheet.buttonTitleAtIndex(i));
    EXPECT_EQ(buttons, (std::vector<std::string>{"Copy/Paste", "Delete", "Move", "Dates Into Calendar",
                                                 "Custom Recurrence", "Custom Alert", "Cancel"}));
    // Cancel is the last of seven buttons, counted from 0. A button added before it shifts this
    // index and the ones the dispatcher compares with.
    EXPECT_EQ(sheet.cancelButtonIndex, 6);
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Cancel"));
    // The span sheet can be read although no delete has asked for it: the list has it ready before
    // it is first shown.
    const UIActionSheet& span = *list.styleAlertForEventConfirmation;
    EXPECT_EQ(span.title, "For repeating event");
    EXPECT_EQ(span.buttonTitleAtIndex(0), "This Event Only");
    EXPECT_EQ(span.buttonTitleAtIndex(1), "All Future Events");
    EXPECT_EQ(span.cancelButtonIndex, 2);
    EXPECT_EQ(list.progressBar->frame(), CGRectMake(60, 150, 210, 24));
    EXPECT_EQ(list.progressBar->tag, 1000);
    EXPECT_EQ(list.progressLabel->frame(), CGRectMake(60, 120, 210, 24));
    EXPECT_TRUE(list.progressBar->isHidden());
    list.floatProgressView = 0.257f;
    list.updateProgressView();
    // The percentage is cut off, not rounded: 0.257 gives 25.7 and shows as 25, where rounding
    // would show 26.
    EXPECT_EQ(list.progressLabel->text(), "Please wait ... 25%");
}

TEST_F(EventToolsSheetTest, TheAlertAndDatesToolsOpenTheirScreens) {
    addEvent("Dentist", at(2026, 3, 16, 9));
    // Needed for the dates tool, which answers with an alert instead of its screen when access is
    // denied.
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    AllMyEventViewController& list = openList();
    check(listed(list, "Dentist"));
    tool("Custom Alert");
    settle();
    // The alert editor.
    EXPECT_NE(UIAutomation::screenText().find("Navigation: Cancel | Alert | Done"), std::string::npos)
        << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();
    tool("Dates Into Calendar");
    settle();
    EXPECT_NE(UIAutomation::screenText().find("Navigation: Cancel | Add Dates | Continue"), std::string::npos)
        << UIAutomation::screenText();
}

// Dentist is checked once, at the start. Cancelling the set-up screen must leave the selection
// alone, twice over, or the delete at the end would have nothing to remove.
TEST_F(EventToolsSheetTest, TheToolBarEntriesReachTheDispatcherWithoutTheSheet) {
    addEvent("Dentist", at(2026, 3, 16, 9));
    addEvent("Lunch", at(2026, 3, 17, 12));
    AllMyEventViewController& list = openList();
    // Copy and move open the set-up screen; the move entry first forgets a pending removal.
    check(listed(list, "Dentist"));
    list.duplicateSelectedEventsToolBarAction();
    settle();
    EXPECT_EQ(list.typeOfWork, 5);
    EXPECT_TRUE(UIAutomation::tapBarButton("Cancel")) << UIAutomation::screenText();
    settle();
    // Set by hand to stand for a removal left from earlier work. It must be down again once the
    // move's screen is open, before anything is confirmed there.
    list.shouldRemove = true;
    list.moveEventsToolBarAction();
    settle();
    EXPECT_FALSE(list.shouldRemove);
    EXPECT_TRUE(UIAutomation::tapBarButton("Cancel")) << UIAutomation::screenText();
    settle();
    // Delete runs at once for plain events.
    list.deleteSelectedEventsToolBarAction();
    waitForJob();
    EXPECT_TRUE(stored("Dentist").empty());
    EXPECT_EQ(stored("Lunch").size(), 1u);
}

TEST_F(EventToolsSheetTest, DeleteSkipsEventsOfReadOnlyCalendarsAndSaysSo) {
    addReadOnlyEvent("Match", at(2026, 3, 20, 15), "Sports");
    addReadOnlyEvent("Final", at(2026, 3, 21, 15), "Sports");
    addBirthday("Anna", at(1990, 3, 22, 12));
    addEvent("Review", at(2026, 3, 20, 14));
    AllMyEventViewController& list = openList();
    // Four events go in, and only Review is in a calendar that can be written, so three rows
    // remain in the list afterwards.
    for (const char* title : {"Match", "Final", "Anna\u2019s Birthday", "Review"}) check(listed(list, title));
    tool("Delete");
    waitForJob();
    EXPECT_EQ(stored("Match").size(), 1u);
    EXPECT_TRUE(stored("Review").empty());
    EXPECT_EQ(list.eventsArray.size(), 3u);
    // one alert for both causes, the subscribed calendar's events counted together
    EXPECT_TRUE(screenShows("Not Everything Was Removed"));
    EXPECT_TRUE(screenShows("2 events of the subscribed calendar \"Sports\" cannot be removed here: import the feed "
                            "again to refresh it"));
    EXPECT_TRUE(screenShows("1 birthday event cannot be removed here: they follow your contacts' birthdays"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    // A second OK finds nothing to press, which shows that the two causes did not queue one alert
    // each.
    EXPECT_FALSE(UIAutomation::chooseAlertButton("OK"));
}

// The reminder mode reports the offset to its delegate and closes; it leaves the destination.
class MoveReminderSetupTest : public EventToolsFixture {
protected:
    // Notes which of the two callbacks came and with what offset. A list instead of a last value
    // lets the tests see a callback that came twice or not at all.
    struct Recorder : MoveEventTableViewControllerDelegate {
        std::vector<std::string> calls;
        void didFinishSetupMovingEventsWithMovingTimeInterval(MoveEventTableViewController&, int i) override {
            calls.push_back("move " + std::to_string(i));
        }
        void didFinishSetupPastingEventsWithMovingTimeInterval(MoveEventTableViewController&, int i) override {
            calls.push_back("paste " + std::to_string(i));
        }
    };
};

// The rounds differ in nothing but the title, so the title picks the callback: "Paste Event"
// reports a paste, while "Paste Reminder" reports a move like "Move Reminder". Three hours
// backward are 3 * -3600 = -10800 seconds.
TEST_F(MoveReminderSetupTest, DoneReportsTheSignedOffset) {
    AllMyEventViewController& list = openList();
    auto calendar = app_->eventStoreInDelegate->defaultCalendarForNewEvents();
    for (const char* title : {"Move Reminder", "Paste Reminder", "Paste Event"}) {
        SCOPED_TRACE(title);
        // Set again before the screen opens, because the check that follows is about loading: in
        // reminder mode the destination must survive it, where the event mode clears it.
        list.destineCalendar = calendar;
        auto recorder = std::make_shared<Recorder>();
        auto screen = std::make_shared<MoveEventTableViewController>();
        screen->initWithNibNameBundle("MoveEventTableViewController", nullptr);
        screen->isForReminder = true;
        screen->theDelegate = recorder;
        screen->setTitle(title);
        list.presentModalViewControllerAnimated(UINavigationController::withRootViewController(screen), false);
        settle();
        EXPECT_EQ(list.destineCalendar, calendar);
        ASSERT_TRUE(UIAutomation::tapRow(0, 1));
        ASSERT_TRUE(UIAutomation::selectPickerRow(1, 3));
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        settle();
        EXPECT_EQ(recorder->calls,
                  std::vector<std::string>{std::string(title) == "Paste Event" ? "paste -10800" : "move -10800"});
        EXPECT_EQ(list.presentedViewController(), nullptr);
        // The screen reports through its delegate and must not mark the list's own events for
        // removal, even when the title says move.
        EXPECT_FALSE(list.shouldRemove);
    }
}

// A tap on the destination row after the direction keeps the wheels' offset, signed by the
// direction row chosen last.
TEST_F(MoveReminderSetupTest, ADestinationTapKeepsTheOffsetOfTheLastDirection) {
    struct Case {
        // The empty list stands for a user who never touches a direction row; the offset is then
        // positive, so forward is the default. The pair (0, 1), (0, 0) shows that the later tap
        // wins.
        std::vector<NSIndexPath> taps; // before the wheel is turned; then (2, 0)
        std::string call;
    };
    const std::vector<Case> cases = {
        {{{0, 1}}, "move -10800"},
        {{{0, 1}, {0, 0}}, "move 10800"},
        {{}, "move 10800"},
    };
    AllMyEventViewController& list = openList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        auto recorder = std::make_shared<Recorder>();
        auto screen = std::make_shared<MoveEventTableViewController>();
        screen->initWithNibNameBundle("MoveEventTableViewController", nullptr);
        screen->isForReminder = true;
        screen->theDelegate = recorder;
        screen->setTitle("Move Reminder");
        list.presentModalViewControllerAnimated(UINavigationController::withRootViewController(screen), false);
        settle();
        for (NSIndexPath p : c.taps) ASSERT_TRUE(UIAutomation::tapRow(p.section, p.row));
        ASSERT_TRUE(UIAutomation::selectPickerRow(1, 3));
        ASSERT_TRUE(UIAutomation::tapRow(2, 0));
        // The selected row is now the destination, not a direction. A sign worked out from the
        // selected row at Done would be lost here, so the direction has to be remembered apart
        // from it.
        EXPECT_EQ(screen->selectedIndexPath.section, 2);
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        settle();
        EXPECT_EQ(recorder->calls, std::vector<std::string>{c.call});
        // The screen's own value must carry the same sign as the one it reported.
        EXPECT_EQ(screen->movingTimeInterval, c.call == "move -10800" ? -10800 : 10800);
    }
}

} // namespace

namespace {

class DetachedOccurrenceToolsTest : public EventToolsFixture {};

// A weekly series whose 17 March occurrence was moved to 10:00 on its own: copied one day on,
// then moved one day back; the rest of the series stays where it was.
TEST_F(DetachedOccurrenceToolsTest, ADetachedOccurrenceCopiedAndMoved) {
    auto rule = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1, std::nullopt);
    addEvent(EventSpec{"Choir", at(2026, 3, 10, 19), 3600, std::nullopt, std::nullopt, rule});
    {
        // The change goes through a store of its own and is committed before the list opens, so
        // the list reads the series with the exception already in it. The span of this event alone
        // is what detaches the occurrence and leaves the rule as it was.
        auto store = EKEventStore::make();
        for (const auto& e : store->eventsMatchingPredicate(
                 store->predicateForEventsWithStartDateEndDateCalendars(at(2026, 3, 17), at(2026, 3, 18), std::nullopt))) {
            e->startDate = at(2026, 3, 17, 10);
            e->endDate = at(2026, 3, 17, 11);
            ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true));
        }
    }
    AllMyEventViewController& list = openList();
    Ref<EKEvent> detached;
    for (const auto& e : listed(list, "Choir"))
        if (e->startDate == at(2026, 3, 17, 10)) detached = e;
    ASSERT_TRUE(detached);
    check({detached});
    // No direction row is tapped here, so the copy goes forward by default.
    tool("Copy/Paste");
    settle();
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 1));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitForJob();
    auto all = starts(stored("Choir"));
    // The copy stands at the detached hour, 10:00, and not at the 19:00 of the series. 24 March at
    // 19:00 is counted to show that the copying did not touch the rule.
    EXPECT_EQ(std::count(all.begin(), all.end(), at(2026, 3, 18, 10)), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), at(2026, 3, 17, 10)), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), at(2026, 3, 24, 19)), 1);

    // Looked up again because the list is read anew after a job, and the object held from before
    // need not be the one now in its rows.
    for (const auto& e : listed(list, "Choir"))
        if (e->startDate == at(2026, 3, 17, 10)) detached = e;
    check({detached});
    tool("Move");
    settle();
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 1));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitForJob();
    all = starts(stored("Choir"));
    // The occurrence is gone from 17 March and stands once on 16 March, so it was moved and not
    // copied. The earlier copy on the 18th and the regular dates on either side stay, which shows
    // that the move reached neither.
    EXPECT_EQ(std::count(all.begin(), all.end(), at(2026, 3, 17, 10)), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), at(2026, 3, 16, 10)), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), at(2026, 3, 18, 10)), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), at(2026, 3, 10, 19)), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), at(2026, 3, 24, 19)), 1);
}

} // namespace
