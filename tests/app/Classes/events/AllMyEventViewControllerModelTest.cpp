// The events list's data: range, orders, search with its scopes, selection and store changes.
#include "app/Classes/events/EventsListFixture.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/ViewForCell.h"
#include "uikit/UIBarButtonItem.h"
#include "foundation/NSLocale.h"
#include "foundation/NSString.h"
#include <algorithm>
#include <set>

namespace {

// Exercises AllMyEventViewController mostly without touching the screen. A test saves events into
// a store or puts loose ones straight into eventsArray, calls the list's own methods, then
// compares the resulting titles, starts or object identities. The app object carries what the list
// shares with the rest of the program: the date range, the selection and the busy flag, so tests
// change these between reads. Setup has to be written before launch() and events added before
// openList() when the first read is meant to see them. Expected dates rest on a clock standing at
// 15 March 2026, a Sunday.
class EventsListModel : public EventsListFixture {
protected:
    // An event that no store holds, for the orders and the search.
    static Ref<EKEvent> loose(const std::string& title, NSDate start, std::optional<std::string> location = std::nullopt,
                              std::optional<std::string> notes = std::nullopt) {
        // Built without a store, so it can be put into eventsArray but not saved. A location or
        // notes left out stays absent rather than becoming an empty string, which matters to the
        // search for an empty text.
        auto e = std::make_shared<EKEvent>();
        e->title = title;
        e->startDate = start;
        e->endDate = start.dateByAddingTimeInterval(3600);
        e->location = std::move(location);
        e->notes = std::move(notes);
        return e;
    }
    static ViewForCell& rowView(AllMyEventViewController& list, long row) {
        Ref<UITableViewCell> cell =
            list.tableViewCellForRowAtIndexPath(*list.tableView(), NSIndexPath::indexPathForRowInSection(row, 0));
        // The returned reference points into the cell's view. Keeping the cell here stops it from
        // being destroyed when the local pointer goes away, which would leave the caller with a
        // dangling reference.
        held_.push_back(cell);
        // The row must be a CustomCell, since the result of the cast is used at once.
        return *std::dynamic_pointer_cast<CustomCell>(cell)->theViewForCell;
    }
    static bool hasSelectAll(AllMyEventViewController& list) {
        for (const auto& item : list.toolbarItems())
            if (item->displayTitle() == "Select All") return true;
        return false;
    }
    // Static because rowView is. Nothing in these tests empties it, so cells pile up across tests
    // until the process ends.
    static inline std::vector<Ref<UITableViewCell>> held_;
};

// Each end of the range falls back on its own: a missing From becomes a week before today at 00:00
// (8 March), a missing To a month after today (15 April). A saved date is taken as it stands, so
// 13:30 is not rounded to midnight.
TEST_F(EventsListModel, DefaultRangeFillsOnlyWhatIsMissing) {
    struct Case {
        const char* name;
        std::optional<NSDate> savedFrom, savedTo;
        NSDate from, to;
    } cases[] = {
        {"none saved", std::nullopt, std::nullopt, at(2026, 3, 8), at(2026, 4, 15)},
        {"only From", at(2026, 1, 2, 13, 30), std::nullopt, at(2026, 1, 2, 13, 30), at(2026, 4, 15)},
        {"only To", std::nullopt, at(2026, 9, 1), at(2026, 3, 8), at(2026, 9, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue settings = PlistValue(PlistValue::Dictionary{});
        settings.setObjectForKey("notShowWelcome", true);
        // A date that was not saved leaves its key out altogether, which is the state under test,
        // rather than storing some empty value under it.
        if (c.savedFrom) settings.setObjectForKey("fromDateForEvent", *c.savedFrom);
        if (c.savedTo) settings.setObjectForKey("toDateForEvent", *c.savedTo);
        // The range is taken from the settings at launch, so the file has to be in place before
        // launch() and the app is started anew for each case.
        writeMySetup(settings);
        QuillbookAppDelegate& app = launch();
        EXPECT_EQ(app.fromDateForEvent, c.from);
        EXPECT_EQ(app.toDateForEvent, c.to);
    }
}

// A string and a number stand where dates are expected. Neither is converted: both ends get the
// same defaults as when nothing was saved.
TEST_F(EventsListModel, ASavedDateOfTheWrongTypeCountsAsAbsent) {
    PlistValue settings = PlistValue(PlistValue::Dictionary{});
    settings.setObjectForKey("fromDateForEvent", "yesterday");
    settings.setObjectForKey("toDateForEvent", 42);
    writeMySetup(settings);
    QuillbookAppDelegate& app = launch();
    EXPECT_EQ(app.fromDateForEvent, at(2026, 3, 8));
    EXPECT_EQ(app.toDateForEvent, at(2026, 4, 15));
    // Only in memory: the file keeps what it held.
    EXPECT_EQ(mySetupFile()->objectForKey("fromDateForEvent")->stringValue(), "yesterday");
}

// The range is 8 March 00:00 up to but not including 15 April 00:00, and an event counts if any
// part of it lies inside. So the one from 7 March 23:00 to 01:00 is in, while the one starting
// exactly at the end is out.
TEST_F(EventsListModel, ReReadCoversTheRangeOnceForEachOccurrence) {
    addEvent("Inside", at(2026, 3, 20, 9));
    addEvent("Before", at(2026, 3, 7, 9));
    addEvent(EventSpec{"Across the start", at(2026, 3, 7, 23, 0), 7200}); // until 01:00
    addEvent("At the end", at(2026, 4, 15, 0, 0));             // starts at the end: outside
    addEvent("Just before the end", at(2026, 4, 14, 23, 30));
    // A weekly series with its 22 March occurrence moved to the Tuesday.
    auto weekly = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1, std::nullopt);
    addEvent(EventSpec{"Choir", at(2026, 3, 1, 19), 3600, std::nullopt, std::nullopt, weekly});
    {
        // The move goes through a separate store object, in its own block, before the list is
        // opened. The one-day predicate finds just the 22 March occurrence, and EKSpanThisEvent
        // detaches it while the rest of the series stays on Sundays.
        auto store = EKEventStore::make();
        for (const auto& e : store->eventsMatchingPredicate(
                 store->predicateForEventsWithStartDateEndDateCalendars(at(2026, 3, 22), at(2026, 3, 23), std::nullopt))) {
            // Start and end are both moved, so the occurrence keeps its length of one hour.
            e->startDate = at(2026, 3, 24, 19);
            e->endDate = at(2026, 3, 24, 20);
            ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true));
        }
    }
    AllMyEventViewController& list = openList();
    std::map<std::string, int> counts;
    for (const auto& e : list.eventsArray) counts[e->title]++;
    // Choir gives six: 8, 15, 24 (moved from 22) and 29 March, 5 and 12 April. 1 March lies before
    // the range. Seven would mean the moved occurrence was also listed at its old place.
    EXPECT_EQ(counts, (std::map<std::string, int>{
                          {"Across the start", 1}, {"Choir", 6}, {"Inside", 1}, {"Just before the end", 1}}));
    // The total of six would also come out if the occurrence were still listed on 22 March, so the
    // new start is checked separately.
    int movedOnItsOwnStart = 0;
    for (const auto& e : list.eventsArray)
        if (e->title == "Choir" && e->startDate == at(2026, 3, 24, 19)) ++movedOnItsOwnStart;
    EXPECT_EQ(movedOnItsOwnStart, 1);

    // Without a range: three months either side of today, from 00:00.
    app_->fromDateForEvent.reset();
    // Both ends must be gone for the fallback to apply. With today at 15 March the range becomes
    // 15 December 00:00 to 15 June 00:00, and the four events below sit just inside and just
    // outside those two edges.
    app_->toDateForEvent.reset();
    addEvent("December", at(2025, 12, 15, 0, 0));
    addEvent("Mid-December", at(2025, 12, 14, 21, 0));
    addEvent("June", at(2026, 6, 14, 23, 0));
    addEvent("Mid-June", at(2026, 6, 15, 0, 0));
    list.retrieveAllEvents();
    counts.clear();
    for (const auto& e : list.eventsArray) counts[e->title]++;
    // count() on a map only tells whether the title is there, 1 or 0, not how many events bear it.
    EXPECT_EQ(counts.count("December"), 1u);
    EXPECT_EQ(counts.count("June"), 1u);
    EXPECT_EQ(counts.count("Mid-December"), 0u);
    EXPECT_EQ(counts.count("Mid-June"), 0u);

    // From later than To: nothing.
    app_->fromDateForEvent = at(2026, 4, 1);
    // A reversed range must give an empty list, and the events from the read before must not
    // linger in it.
    app_->toDateForEvent = at(2026, 3, 1);
    list.retrieveAllEvents();
    EXPECT_TRUE(list.eventsArray.empty());
}

// Over a far range, a change the list's own store object makes (as the event viewer's delete
// and the editor's save do) is taken in by reading only the rows it touched: the list is then
// what a whole read gives, and the events it did not touch are the objects it held. A change
// from elsewhere, or a range moved, reads the whole range.
TEST_F(EventsListModel, OwnChangesOverAFarRangeReadOnlyTheRowsTheyTouched) {
    enum Change { DeleteSingle, DeleteOneOccurrence, DeleteFutureOccurrences, RetitleOne, RetitleOccurrenceOnly,
                  AddEvent, SavedElsewhere, RangeMoved };
    struct Case {
        Change change;
        const char* name;
        bool wholeRead;
    } cases[] = {
        {DeleteSingle, "a single event deleted", false},
        {DeleteOneOccurrence, "one occurrence of the open series deleted", false},
        {DeleteFutureOccurrences, "the open series deleted from an occurrence on", false},
        {RetitleOne, "a single event retitled", false},
        {RetitleOccurrenceOnly, "one occurrence retitled on its own", false},
        {AddEvent, "an event added", false},
        {SavedElsewhere, "an event saved by another store object", true},
        {RangeMoved, "the range's end moved", true},
    };
    // One rule has no end, so its series fills the whole range; the other stops after 10
    // occurrences. The known total of the bounded events is what lets the weeks be counted further
    // down.
    const auto weekly = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1, std::nullopt);
    const auto daily = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
        EKRecurrenceFrequencyDaily, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each case first undoes the one before it
        // and starts over. Otherwise events and edits from earlier cases would add up and the
        // fixed count of 12 would no longer hold.
        TearDown();
        SetUp();
        addEvent(EventSpec{"Choir", at(2026, 3, 18, 19), 7200, std::nullopt, std::nullopt, weekly});
        addEvent(EventSpec{"Yoga", at(2026, 3, 20, 7), 3600, std::nullopt, std::nullopt, daily});
        addEvent("Dentist", at(2026, 3, 25, 9));
        addEvent("Lunch", at(2026, 4, 2, 12));
        AllMyEventViewController& list = openList();
        QuillbookAppDelegate& app = *app_;
        app.fromDateForEvent = at(2026, 3, 1);
        app.toDateForEvent = at(2076, 1, 1);
        // The list was opened on the default range, so it has to read again after the dates are
        // changed. This read is the baseline that the change is measured against.
        list.storeChanged();
        // Twelve are not Choir: ten of Yoga, one Dentist, one Lunch. The rest are the weekly
        // occurrences up to 2076, close to 2,600, enough to make a whole read clearly different
        // from reading a few rows.
        const size_t weeks = list.eventsArray.size() - 12;
        ASSERT_GT(weeks, 2500u);
        // Copying the pointers keeps the old objects alive after the list drops them. Without that
        // a new event could be given a freed address and be taken for one that was kept.
        const std::vector<Ref<EKEvent>> before = list.eventsArray;
        const auto first = [&](const std::string& title) {
            for (const Ref<EKEvent>& e : list.eventsArray)
                if (e->title == title) return e;
            return Ref<EKEvent>();
        };
        // Counts from zero in order of start, on a sorted copy, so the number does not depend on
        // how the list is ordered. at() throws if there are too few.
        const auto nthChoir = [&](int n) {
            std::vector<Ref<EKEvent>> choir;
            for (const Ref<EKEvent>& e : list.eventsArray)
                if (e->title == "Choir") choir.push_back(e);
            std::sort(choir.begin(), choir.end(),
                      [](const Ref<EKEvent>& a, const Ref<EKEvent>& b) { return a->startDate < b->startDate; });
            return choir.at(size_t(n));
        };
        // The edits go through the app's own store object and on the very event objects the list
        // holds, as they would from the viewer or editor.
        const Ref<EKEventStore>& store = app.eventStoreInDelegate;
        // Titles whose objects must survive. A case takes out the title it changes, and for a
        // series that means all its occurrences: deleting one Choir allows the whole series to be
        // read again.
        std::set<std::string> untouched = {"Choir", "Yoga", "Dentist", "Lunch"};
        switch (c.change) {
        case DeleteSingle:
            ASSERT_TRUE(store->removeEventSpanCommitError(first("Dentist"), EKSpanThisEvent, true));
            untouched.erase("Dentist");
            break;
        case DeleteOneOccurrence:
            ASSERT_TRUE(store->removeEventSpanCommitError(nthChoir(3), EKSpanThisEvent, true));
            untouched.erase("Choir");
            break;
        case DeleteFutureOccurrences:
            // The 101st occurrence and all after it go, so 100 of Choir remain.
            ASSERT_TRUE(store->removeEventSpanCommitError(nthChoir(100), EKSpanFutureEvents, true));
            untouched.erase("Choir");
            break;
        case RetitleOne: {
            Ref<EKEvent> lunch = first("Lunch");
            lunch->title = "Brunch";
            ASSERT_TRUE(store->saveEventSpanCommitError(lunch, EKSpanThisEvent, true));
            untouched.erase("Lunch");
            break;
        }
        case RetitleOccurrenceOnly: {
            Ref<EKEvent> one = nthChoir(5);
            // The new title is in no untouched set, so this occurrence is left out of the identity
            // check, just as Brunch and Picnic are in their cases.
            one->title = "Choir concert";
            ASSERT_TRUE(store->saveEventSpanCommitError(one, EKSpanThisEvent, true));
            untouched.erase("Choir");
            break;
        }
        case AddEvent: {
            auto e = EKEvent::eventWithEventStore(store);
            e->title = "Picnic";
            e->startDate = at(2030, 6, 1, 12);
            e->endDate = e->startDate.dateByAddingTimeInterval(3600);
            // An event needs a calendar before the store will save it.
            e->calendar = store->defaultCalendarForNewEvents();
            ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true));
            break;
        }
        // The same event as in AddEvent, saved through another store object. Who saved it is the
        // only difference, and that alone must lead to a whole read.
        case SavedElsewhere: addEvent("Picnic", at(2030, 6, 1, 12)); break;
        // The store does not change here; the range alone does. The rows held cover only the old
        // range, so they cannot simply be kept.
        case RangeMoved: app.toDateForEvent = at(2076, 2, 1); break;
        }
        settle();
        list.storeChanged();

        // What a whole read gives, from a store object of its own.
        auto fresh = EKEventStore::make();
        // A multiset of title and start ignores the order of the list but still counts duplicates,
        // so an occurrence merged in twice or lost shows up as a difference.
        std::multiset<std::pair<std::string, NSDate>> whole, listed;
        for (const Ref<EKEvent>& e : fresh->eventsMatchingPredicate(fresh->predicateForEventsWithStartDateEndDateCalendars(
                 *app.fromDateForEvent, *app.toDateForEvent, std::nullopt)))
            whole.emplace(e->title, e->startDate);
        for (const Ref<EKEvent>& e : list.eventsArray) listed.emplace(e->title, e->startDate);
        EXPECT_EQ(listed, whole);
        EXPECT_EQ(list.eventsArray.size(), whole.size());

        std::set<const EKEvent*> held;
        for (const Ref<EKEvent>& e : before) held.insert(e.get());
        size_t kept = 0, keptUntouched = 0, untouchedNow = 0;
        for (const Ref<EKEvent>& e : list.eventsArray) {
            const bool same = held.count(e.get()) > 0;
            kept += same;
            // The comma makes both updates depend on the if: only events with an untouched title
            // are counted, and of those, the ones that are still the same object.
            if (untouched.count(e->title)) ++untouchedNow, keptUntouched += same;
        }
        if (c.wholeRead) {
            EXPECT_EQ(kept, 0u) << "every event read again";
        } else {
            EXPECT_EQ(keptUntouched, untouchedNow) << "the events the change did not touch are the objects held";
            // Rows read after a change must be merged into their places, not added at the end.
            // Only titles are compared here, so events with equal titles pass in whatever order
            // they stand among themselves.
            EXPECT_TRUE(std::is_sorted(list.eventsArray.begin(), list.eventsArray.end(), [](const auto& a, const auto& b) {
                return NSString::collationKeyOptionsLocale(a->title, NSStringCompareOptions(833), NSLocale::currentLocale()) <
                       NSString::collationKeyOptionsLocale(b->title, NSStringCompareOptions(833), NSLocale::currentLocale());
            })) << "in title order";
        }
    }
}

// Tapping the button of the current key reverses the direction; tapping the other one changes the
// key and keeps the direction. For t then d: title again turns reversing on, date keeps it, so the
// latest start comes first: a, c, b.
TEST_F(EventsListModel, TheSortButtonsFlipAndSwitch) {
    AllMyEventViewController& list = openList();
    ASSERT_EQ(list.typeOfSort, 1);
    ASSERT_FALSE(list.reverseSorting);
    const auto set = [&] {
        // Titles and dates run differently on purpose: the four possible orders are abc, cba, bca
        // and acb, so a wrong key or direction cannot pass for the right one.
        list.eventsArray = {loose("b", at(2026, 3, 16)), loose("c", at(2026, 3, 17)), loose("a", at(2026, 3, 18))};
    };
    UIBarButtonItem button;
    struct Case {
        std::vector<char> taps; // t title, d date
        std::vector<std::string> order;
        bool reversed;
    } cases[] = {
        {{'t'}, {"c", "b", "a"}, true},       // title again: reversed
        {{'t', 't'}, {"a", "b", "c"}, false}, // and back
        {{'d'}, {"b", "c", "a"}, false},      // the other key keeps the direction
        {{'d', 'd'}, {"a", "c", "b"}, true},
        {{'d', 'd', 't'}, {"c", "b", "a"}, true},
        {{'t', 'd'}, {"a", "c", "b"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.taps.begin(), c.taps.end()));
        // Type 1 is the title order. Both fields are put back for each case because the taps
        // change them on the list.
        list.typeOfSort = 1;
        list.reverseSorting = false;
        set();
        for (char t : c.taps) t == 't' ? list.sortByTitle(&button) : list.sortByDate(&button);
        EXPECT_EQ(titles(list.eventsArray), c.order);
        EXPECT_EQ(list.reverseSorting, c.reversed);
    }
    // Sent by the list itself nothing flips.
    list.reverseSorting = false;
    list.sortByTitle(nullptr);
    EXPECT_FALSE(list.reverseSorting);
}

// Digits compare by value, so Item 2 comes before item 10, and neither case nor character width
// separates letters: the full-width f sorts as a plain f, between Apple pie and item 1.
TEST_F(EventsListModel, TitleOrderIsNumericCaselessAndPutsUntitledFirst) {
    AllMyEventViewController& list = openList();
    const std::vector<std::string> given{"item 10", "Item 2", "", "item 1", "Zebra", "apple", "Apple pie", "ｆull width"};
    const std::vector<std::string> ascending{"", "apple", "Apple pie", "ｆull width", "item 1", "Item 2", "item 10", "Zebra"};
    std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    UIBarButtonItem button;
    for (bool reversed : {false, true}) {
        list.eventsArray.clear();
        for (const auto& t : given) list.eventsArray.push_back(loose(t, at(2026, 3, 16)));
        list.typeOfSort = 1;
        // Set to the opposite of what is wanted, because the tap on the title button, with title
        // already the key, flips it before sorting.
        list.reverseSorting = !reversed;
        list.sortByTitle(&button);
        EXPECT_EQ(titles(list.eventsArray), reversed ? descending : ascending);
    }
}

// Title keys made for one read serve the next; a locale changed in between orders anew.
TEST_F(EventsListModel, WholeReadsOrderTitlesInTheLocaleOfTheirTime) {
    addEvent("Zebra", at(2026, 3, 16, 9));
    // The escape ends at p because p is not a hexadecimal digit. A title going on with a letter
    // from a to f would need the string split in two.
    addEvent("\xC3\x84pfel", at(2026, 3, 17, 9)); // Äpfel: after Z in Swedish, before it in English
    addEvent("Apfel", at(2026, 3, 18, 9));
    AllMyEventViewController& list = openList();
    const std::vector<std::string> english{"Apfel", "\xC3\x84pfel", "Zebra"}, swedish{"Apfel", "Zebra", "\xC3\x84pfel"};
    // Swedish comes twice in a row to cover a read with the locale unchanged; the steps around it
    // cover a change in each direction.
    struct Step {
        const char* locale;
        std::vector<std::string> order;
    } steps[] = {{"en_US", english}, {"sv_SE", swedish}, {"sv_SE", swedish}, {"en_US", english}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.locale);
        Device::current().setLocaleIdentifier(step.locale);
        list.listSource.valid = false; // a whole read
        list.retrieveAllEvents();
        EXPECT_EQ(titles(list.eventsArray), step.order);
    }
}

// Reversing turns round both the main key and the tie-break, but not full ties: b1 stays before b4
// in all four orders. A reversed copy of the ascending list would therefore be wrong.
TEST_F(EventsListModel, EqualTitlesGoByStartEqualStartsByTitleAndFullTiesKeepTheirPlaces) {
    AllMyEventViewController& list = openList();
    // Tagged by their notes: b1 and b4 are alike in title and start; b2 is all day on the 16th,
    // b3 a timed event at its midnight.
    const auto given = [&] {
        auto allDay = loose("b", at(2026, 3, 16), std::nullopt, "b2");
        allDay->allDay = true;
        // b3 stands before b2 here, though ascending orders want the all-day event first. That
        // shows the all-day flag decides at equal starts, not the place the events had.
        list.eventsArray = {loose("b", at(2026, 3, 16, 9), std::nullopt, "b1"), loose("a", at(2026, 3, 17, 9), std::nullopt, "a1"),
                            loose("b", at(2026, 3, 16), std::nullopt, "b3"),    loose("a", at(2026, 3, 16, 9), std::nullopt, "a2"),
                            loose("b", at(2026, 3, 16, 9), std::nullopt, "b4"), allDay};
    };
    const auto tags = [&] {
        std::vector<std::string> out;
        for (const auto& e : list.eventsArray) out.push_back(e->notes.value_or("?"));
        return out;
    };
    struct Case {
        bool byTitle, reversed;
        std::vector<std::string> order;
    } cases[] = {
        {true, false, {"a2", "a1", "b2", "b3", "b1", "b4"}},
        {true, true, {"b1", "b4", "b3", "b2", "a1", "a2"}},
        {false, false, {"b2", "b3", "a2", "b1", "b4", "a1"}},
        {false, true, {"a1", "b1", "b4", "a2", "b3", "b2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.byTitle ? "title" : "date") + (c.reversed ? " reversed" : ""));
        given();
        // Title again flips the direction; the other key keeps it.
        UIBarButtonItem button;
        list.typeOfSort = 1;
        // The tap by title flips the direction, so it starts from the opposite. The tap by date
        // only changes the key from 1, so it starts from the direction wanted.
        list.reverseSorting = c.byTitle ? !c.reversed : c.reversed;
        c.byTitle ? list.sortByTitle(&button) : list.sortByDate(&button);
        EXPECT_EQ(tags(), c.order);
    }
}

// The order chosen with the buttons outlives a re-read that shows title order, so the two must be
// kept apart: retrieveAllEvents sorts by title without forgetting that date, reversed, was chosen.
TEST_F(EventsListModel, ReReadsGiveTitleOrderAndAStoreChangeTheChosenOne) {
    addEvent("b", at(2026, 3, 16, 9));
    addEvent("a", at(2026, 3, 18, 9));
    addEvent("c", at(2026, 3, 17, 9));
    AllMyEventViewController& list = openList();
    EXPECT_EQ(titles(list.eventsArray), (std::vector<std::string>{"a", "b", "c"}));
    UIBarButtonItem button;
    // The first tap changes from title to date, still ascending (b, c, a); the second reverses it
    // (a, c, b).
    list.sortByDate(&button);
    list.sortByDate(&button);
    EXPECT_EQ(titles(list.eventsArray), (std::vector<std::string>{"a", "c", "b"}));
    // The filter's Done re-reads: title order, whatever was chosen.
    list.retrieveAllEvents();
    EXPECT_EQ(titles(list.eventsArray), (std::vector<std::string>{"a", "b", "c"}));
    // The next store change brings the chosen order back (date, reversed).
    addEvent("d", at(2026, 3, 19, 9));
    // The new event reaches the list by way of the store's notification, so the main loop has to
    // run until it has been taken in.
    ASSERT_TRUE(runMainLoopUntil([&] { return list.eventsArray.size() == 4; }, 10));
    EXPECT_EQ(titles(list.eventsArray), (std::vector<std::string>{"d", "a", "c", "b"}));
}

// The text must begin a field, not just occur in it: cafe does not find Big cafe. Case and accents
// are ignored, whether the accent is part of the letter or a combining mark. Matches keep the
// order of eventsArray.
TEST_F(EventsListModel, SearchIsAPrefixOfTitleLocationOrNotes) {
    AllMyEventViewController& list = openList();
    list.eventsArray = {loose("Café meeting", at(2026, 3, 16)), loose("CAFETERIA", at(2026, 3, 16)),
                        loose("Big cafe", at(2026, 3, 16)), loose("Lunch", at(2026, 3, 16), "cafe Luna"),
                        loose("Call", at(2026, 3, 16), std::nullopt, "Cafe\u0301 notes"),
                        loose("", at(2026, 3, 16)), loose("🎉 Party", at(2026, 3, 16))};
    // Three spaces are not trimmed to an empty text, which would find nearly everything. The
    // untitled event has no location or notes either, so even the empty text leaves it out.
    struct Case {
        std::string text;
        std::vector<std::string> found;
    } cases[] = {
        {"cafe", {"Café meeting", "CAFETERIA", "Lunch", "Call"}},
        {"CAFÉ", {"Café meeting", "CAFETERIA", "Lunch", "Call"}},
        {"big", {"Big cafe"}},
        {"cafe meeting and much more text than any field holds", {}},
        {"   ", {}},
        {"🎉", {"🎉 Party"}},
        {"e\u0301", {}},
        // An empty text: every event with at least one of the three fields.
        {"", {"Café meeting", "CAFETERIA", "Big cafe", "Lunch", "Call", "🎉 Party"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        list.filterContentForSearchTextScope(c.text, "All");
        EXPECT_EQ(titles(list.filteredListContent), c.found);
    }
}

// Weeks run from Sunday to Saturday. On Wednesday 18 March this week is the 15th to the 21st, so
// 21 March 23:59 is in, while 14 March 23:59 and 22 March 00:00 are not. A scope with an unknown
// name lets the event through, like All.
TEST_F(EventsListModel, ScopesCompareTheCalendarYearWithTheWeek) {
    AllMyEventViewController& list = openList();
    struct Case {
        const char* name;
        NSDate now, start;
        bool allDay;
        const char* scope;
        bool in;
    } cases[] = {
        {"this week", at(2026, 3, 18, 10), at(2026, 3, 21, 23, 59), false, "This Week", true},
        {"last week", at(2026, 3, 18, 10), at(2026, 3, 14, 23, 59), false, "This Week", false},
        {"next week", at(2026, 3, 18, 10), at(2026, 3, 22, 0, 0), false, "Next Week", true},
        {"this month", at(2026, 3, 18, 10), at(2026, 3, 31, 23, 0), false, "This Month", true},
        {"next month", at(2026, 3, 18, 10), at(2026, 4, 1, 0, 0), false, "This Month", false},
        {"all", at(2026, 3, 18, 10), at(2030, 1, 1), false, "All", true},
        {"unknown scope", at(2026, 3, 18, 10), at(2030, 1, 1), false, "Someday", true},
        // 30 December 2026 lies in week 1 (of 2027): 1 January 2027 is another calendar year.
        {"kept: 1 Jan on 30 Dec", at(2026, 12, 30, 10), at(2027, 1, 1, 9), false, "This Week", false},
        {"kept: next week from the last week of a year", at(2026, 12, 23, 10), at(2026, 12, 29, 9), false, "Next Week", false},
        {"kept: next year's first days", at(2026, 12, 23, 10), at(2027, 1, 2, 9), false, "Next Week", false},
        // The week of the clock change (29 March, 02:00 to 03:00).
        {"DST: before the change", at(2026, 3, 30, 10), at(2026, 3, 29, 1, 30), false, "This Week", true},
        {"DST: end of the week", at(2026, 3, 30, 10), at(2026, 4, 4, 23, 30), false, "This Week", true},
        {"DST: next week", at(2026, 3, 26, 10), at(2026, 3, 29, 3, 30), false, "Next Week", true},
        {"all-day Saturday", at(2026, 3, 16, 10), at(2026, 3, 21), true, "This Week", true},
        {"all-day Sunday", at(2026, 3, 16, 10), at(2026, 3, 22), true, "Next Week", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scopes are relative to the current time at the moment of the call, so each row sets its
        // own clock after the list has been opened.
        PlatformClock::pin(c.now);
        auto e = loose("x", c.start);
        e->allDay = c.allDay;
        EXPECT_EQ(list.isEventInSearchScope(*e, c.scope), c.in);
    }
}

// Scopes filter what the list holds, not the store: 1 March is in this month and in the series but
// before the range, so This Month starts at 8. The text matches through the location, Hall.
TEST_F(EventsListModel, ScopesOverTheOccurrencesOfASeries) {
    auto weekly = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1, std::nullopt);
    addEvent(EventSpec{"Choir", at(2026, 3, 1, 19), 3600, "Hall", std::nullopt, weekly});
    AllMyEventViewController& list = openList();
    struct Case {
        const char* scope;
        std::vector<int> days;
    } cases[] = {{"This Week", {15}}, {"Next Week", {22}}, {"This Month", {8, 15, 22, 29}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scope);
        list.filterContentForSearchTextScope("hall", c.scope);
        std::vector<int> days;
        // Only the day of the month is kept, which is enough as no scope here reaches into April.
        for (const auto& e : list.filteredListContent)
            days.push_back((int)NSCalendar::currentCalendar()->componentsFromDate(NSCalendarUnitDay, e->startDate).day);
        std::sort(days.begin(), days.end());
        EXPECT_EQ(days, c.days);
    }
}

// The limit itself still offers the button and one event more removes it. Going on to an empty
// list checks that the button comes back. FAQ stays last either way.
TEST_F(EventsListModel, SelectAllIsOfferedUpTo8000Events) {
    AllMyEventViewController& list = openList();
    for (size_t n : {size_t(8000), size_t(8001), size_t(0)}) {
        SCOPED_TRACE(n);
        list.eventsArray.clear();
        for (size_t i = 0; i < n; ++i) list.eventsArray.push_back(loose("e", at(2026, 3, 16)));
        EXPECT_EQ(list.tableViewNumberOfRowsInSection(*list.tableView(), 0), (long)n);
        EXPECT_EQ(hasSelectAll(list), n <= 8000);
        EXPECT_EQ(list.toolbarItems().back()->displayTitle(), "FAQ");
    }
}

TEST_F(EventsListModel, SelectAllChecksEveryRowThenUnchecksThemAndChecksSurviveAReRead) {
    for (int d = 16; d < 20; ++d) addEvent("Event " + std::to_string(d), at(2026, 3, d, 9));
    AllMyEventViewController& list = openList();
    ASSERT_EQ(list.eventsArray.size(), 4u);
    // A partial selection through a row's own check button.
    rowView(list, 1).selectEventAction();
    ASSERT_EQ(app_->selectedEvents.size(), 1u);
    ASSERT_TRUE(UIAutomation::tapBarButton("Select All"));
    EXPECT_EQ(app_->selectedEvents.size(), 4u);
    for (long r = 0; r < 4; ++r) EXPECT_TRUE(rowView(list, r).eventSelected) << r;

    // A re-read makes new objects: the rows still show their checks, and Select All unchecks.
    addEvent("Event 20", at(2026, 3, 20, 9));
    ASSERT_TRUE(runMainLoopUntil([&] { return list.eventsArray.size() == 5; }, 10));
    int checked = 0;
    for (long r = 0; r < 5; ++r) checked += rowView(list, r).eventSelected;
    EXPECT_EQ(checked, 4);
    // With four of five checked this unchecks, although one of four led to checking all before.
    // The button alternates; it does not go by whether every row is checked.
    ASSERT_TRUE(UIAutomation::tapBarButton("Select All"));
    EXPECT_TRUE(app_->selectedEvents.empty());
    ASSERT_TRUE(UIAutomation::tapBarButton("Select All"));
    EXPECT_EQ(app_->selectedEvents.size(), 5u);
    // Each occurrence once, whichever object checked it.
    rowView(list, 0).selectEventAction();
    // The first call unchecks the row and the second checks it again. If the selection went by
    // object instead of occurrence, the re-read event could be missed on removal and entered a
    // second time.
    rowView(list, 0).selectEventAction();
    EXPECT_EQ(app_->selectedEvents.size(), 5u);
}

TEST_F(EventsListModel, StoreChangesWaitForNoDeleteJobButDoNothingDuringIt) {
    addEvent("One", at(2026, 3, 16, 9));
    AllMyEventViewController& list = openList();
    list.isRemovingNow = true;
    addEvent("Two", at(2026, 3, 17, 9));
    // Gives the notification time to arrive, so the unchanged count shows that it was ignored and
    // not merely late.
    settle();
    EXPECT_EQ(list.eventsArray.size(), 1u);
    // Clearing the flag does not make up for the change that was skipped; Two appears only once
    // storeChanged is called with both flags off. The first is cleared before the second is set so
    // that each is tested on its own.
    list.isRemovingNow = false;
    app_->isWorkingOnAddressbook = true;
    list.storeChanged();
    EXPECT_EQ(list.eventsArray.size(), 1u);
    app_->isWorkingOnAddressbook = false;
    list.storeChanged();
    EXPECT_EQ(list.eventsArray.size(), 2u);
}

// filteredListContent is a separate list of events, so every re-read has to build it again from
// the new eventsArray. Otherwise the results would go on showing an event that has been deleted.
TEST_F(EventsListModel, SearchResultsAreFilteredAgainAfterEveryReRead) {
    addEvent("Dentist", at(2026, 3, 16, 9));
    Ref<EKEvent> second = addEvent("Dentist again", at(2026, 3, 17, 9));
    AllMyEventViewController& list = openList();
    ASSERT_TRUE(UIAutomation::searchFor("Dent"));
    settle();
    ASSERT_EQ(list.filteredListContent.size(), 2u);
    // Removed by another application while the results show.
    auto store = EKEventStore::make();
    // The event is looked up again by its identifier because an event can only be removed through
    // the store object it came from.
    ASSERT_TRUE(store->removeEventSpanCommitError(store->eventWithIdentifier(*second->eventIdentifier()), EKSpanThisEvent, true));
    ASSERT_TRUE(runMainLoopUntil([&] { return list.eventsArray.size() == 1; }, 10));
    EXPECT_EQ(titles(list.filteredListContent), std::vector<std::string>{"Dentist"});
    // Asked of the search results' own table, which counts the filtered events, not all of them.
    EXPECT_EQ(list.tableViewNumberOfRowsInSection(*list.searchController->searchResultsTableView(), 0), 1);
    // The filter's Done re-reads too.
    list.retrieveAllEvents();
    EXPECT_EQ(titles(list.filteredListContent), std::vector<std::string>{"Dentist"});
}

} // namespace
