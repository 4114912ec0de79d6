// The store: each object its own view, commit and reset, identifiers, calendars and the errors.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sqlite3.h>
#include <thread>
#include "EventKitTestFixture.h"
#include "support/CalendarChangedElsewhere.h"
#include "foundation/Dispatch.h"
#include "foundation/NSRunLoop.h"

// Exercises the event store against its file: what stays private until a commit, what other stores
// see afterwards, and how objects already handed out behave when the rows beneath them change.
// Most tests save through one store and read through a second, freshly made one, so that a value
// must have passed through the file to be seen. The forms of save and remove without a commit
// argument commit at once, while those given false leave the change pending until commit or reset.
// Fetched items and calendars are objects of their store, and the later tests check that they
// outlive the fetch, the list and even the store. Reminder fetches complete on another thread, so
// those tests run the main loop while they wait.
class EventStoreTest : public EventKitTest {};

TEST_F(EventStoreTest, UncommittedSavesStayInTheirStoreUntilCommit) {
    auto a = EKEventStore::make(), b = EKEventStore::make();
    auto e = newEvent(a, "Dentist", at(2026, 5, 4, 10));
    // The false keeps the save pending. The two fetches that follow show both sides of it: the
    // saving store counts its own pending event, the other store sees nothing until the commit.
    ASSERT_TRUE(a->saveEventSpanCommitError(e, EKSpanThisEvent, false));
    EXPECT_EQ(fetch(a, at(2026, 5, 1), at(2026, 6, 1)).size(), 1u);
    EXPECT_TRUE(fetch(b, at(2026, 5, 1), at(2026, 6, 1)).empty());
    ASSERT_TRUE(a->commit());
    auto seen = fetch(b, at(2026, 5, 1), at(2026, 6, 1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->title, "Dentist");
    EXPECT_EQ(clock(seen[0]->startDate), "2026-05-04 10:00");
    // The identifier is the same in both stores, so it is what names the event across them, while
    // the objects differ.
    EXPECT_EQ(seen[0]->eventIdentifier(), e->eventIdentifier());
    EXPECT_NE(seen[0].get(), e.get()) << "a fetch hands out objects of its own";
}

TEST_F(EventStoreTest, AStoreInMemoryIsItsOwnAndLeavesNoFile) {
    auto a = EKEventStoreMakeInMemory(), b = EKEventStoreMakeInMemory();
    ASSERT_TRUE(a->saveEventSpanCommitError(newEvent(a, "Dentist", at(2026, 5, 4, 10)), EKSpanThisEvent, true));
    auto seen = fetch(a, at(2026, 5, 1), at(2026, 6, 1));
    ASSERT_EQ(seen.size(), 1u) << "committed and read back";
    EXPECT_EQ(seen[0]->title, "Dentist");
    EXPECT_TRUE(fetch(b, at(2026, 5, 1), at(2026, 6, 1)).empty()) << "another store in memory holds nothing of it";
    EXPECT_TRUE(fetch(EKEventStore::make(), at(2026, 5, 1), at(2026, 6, 1)).empty()) << "nor does the device's";
    EXPECT_FALSE(a->calendarsForEntityType(EKEntityTypeEvent).empty()) << "a new store's calendars";
    a.reset();
    b.reset();
    // SQLite takes this name to mean a database in memory. Were it handled as an ordinary path
    // somewhere, a file so called would appear in the working directory. Both stores are let go
    // first, so that one written on closing would show as well.
    EXPECT_FALSE(std::filesystem::exists(":memory:"));
}

TEST_F(EventStoreTest, ResetDropsWhatWasNotCommitted) {
    auto s = EKEventStore::make();
    // This form commits by itself, so the event is beyond the reach of the reset below. The next
    // one is left pending and is what the reset drops.
    ASSERT_TRUE(s->saveEventSpanError(newEvent(s, "Kept", at(2026, 5, 4, 10)), EKSpanThisEvent));
    ASSERT_TRUE(s->saveEventSpanCommitError(newEvent(s, "Dropped", at(2026, 5, 5, 10)), EKSpanThisEvent, false));
    s->reset();
    EXPECT_FALSE(s->hasPendingChanges());
    auto seen = fetch(s, at(2026, 5, 1), at(2026, 6, 1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->title, "Kept");
}

TEST_F(EventStoreTest, ItemsAreFoundByTheirIdentifiers) {
    auto s = EKEventStore::make();
    auto e = newEvent(s, "Series", at(2026, 5, 4, 10));
    // Weekly and without an end, so the identifier stands for an open series. Looking it up gives
    // the first occurrence, 4 May.
    e->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1, std::nullopt));
    ASSERT_TRUE(s->saveEventSpanError(e, EKSpanFutureEvents));
    auto r = EKReminder::reminderWithEventStore(s);
    r->title = "Call";
    r->calendar = s->defaultCalendarForNewReminders();
    ASSERT_TRUE(s->saveReminderCommitError(r, true));

    auto other = EKEventStore::make();
    auto first = other->eventWithIdentifier(*e->eventIdentifier());
    ASSERT_TRUE(first);
    EXPECT_EQ(clock(first->startDate), "2026-05-04 10:00");
    // The lookup serves events and reminders alike and returns their common base, so the cast
    // checks the kind as well as the find: a null means either not found or not a reminder.
    auto byLocal = std::dynamic_pointer_cast<EKReminder>(other->calendarItemWithIdentifier(r->calendarItemIdentifier()));
    ASSERT_TRUE(byLocal);
    EXPECT_EQ(byLocal->title, "Call");
    EXPECT_FALSE(other->eventWithIdentifier(r->calendarItemIdentifier())) << "a reminder is no event";
    EXPECT_FALSE(other->eventWithIdentifier("no such id"));
    EXPECT_EQ(other->calendarItemsWithExternalIdentifier(r->calendarItemExternalIdentifier()).size(), 1u);
    // Two items that came in with one external identifier are both found.
    auto twin = EKReminder::reminderWithEventStore(s);
    // Sets the external identifier on the record itself before the first save. The local
    // identifiers of the two reminders remain distinct, and for that reason the external lookup
    // returns a list and not a single item.
    twin->editRecord().externalIdentifier = r->calendarItemExternalIdentifier();
    twin->title = "Call again";
    twin->calendar = s->defaultCalendarForNewReminders();
    ASSERT_TRUE(s->saveReminderCommitError(twin, true));
    // The second store was made before the twin was saved, and still finds it: a store does not
    // freeze its view at the moment it is made.
    EXPECT_EQ(other->calendarItemsWithExternalIdentifier(r->calendarItemExternalIdentifier()).size(), 2u);
}

TEST_F(EventStoreTest, CalendarsKeepTheirOrderAndOneObjectEach) {
    auto s = EKEventStore::make();
    auto work = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, s);
    work->title = "Work";
    ASSERT_TRUE(s->saveCalendarCommitError(work, true));
    auto list = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeReminder, s);
    list->title = "Errands";
    ASSERT_TRUE(s->saveCalendarCommitError(list, true));

    auto titles = [](const std::vector<Ref<EKCalendar>>& cals) {
        std::vector<std::string> t;
        for (auto& c : cals) t.push_back(c->title);
        return t;
    };
    // The two calendars a new store comes with stand first and saved ones follow. Other tests here
    // depend on that order when they take index 1 for the birthdays calendar.
    EXPECT_EQ(titles(s->calendarsForEntityType(EKEntityTypeEvent)), (std::vector<std::string>{"Calendar", "Birthdays", "Work"}));
    EXPECT_EQ(titles(s->calendarsForEntityType(EKEntityTypeReminder)), (std::vector<std::string>{"Reminders", "Errands"}));
    auto before = s->calendarsForEntityType(EKEntityTypeEvent);
    s->refreshSourcesIfNecessary();
    // Comparing the lists compares references, not titles, so equality means the same objects in
    // the same order.
    EXPECT_EQ(s->calendarsForEntityType(EKEntityTypeEvent), before) << "the same objects after a refresh";
    EXPECT_EQ(s->calendarWithIdentifier(work->calendarIdentifier()), work);

    auto other = EKEventStore::make();
    auto theirs = other->calendarWithIdentifier(work->calendarIdentifier());
    ASSERT_TRUE(theirs);
    // One object for each calendar holds within a store only. Another store has its own object for
    // the same identifier, so calendars of two stores have to be matched by identifier.
    EXPECT_NE(theirs, work);
    EXPECT_EQ(theirs->title, "Work");
    auto birthdays = other->calendarsForEntityType(EKEntityTypeEvent)[1];
    EXPECT_EQ(birthdays->type(), EKCalendarTypeBirthday);
    EXPECT_FALSE(birthdays->allowsContentModifications());
}

// Another store renames and recolours a calendar while this store's events are on screen; a
// worker reads the calendars again. The objects the screen holds are never written: they show
// what they showed, the store lists a new object for the changed calendar only, and a calendar
// edited and not yet saved keeps its edit through the read and is saved as edited.
TEST_F(EventStoreTest, ACalendarChangedElsewhereIsANewObjectAndWhatWasHandedOutStaysAsItWas) {
    auto s = EKEventStore::make();
    auto work = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, s);
    work->title = "Work";
    // A third has no exact binary form, so the colour read back may differ slightly from the one
    // held in memory.
    work->CGColor = CGColorCreateGenericRGB(1.0 / 3, 0.5, 0.25, 1); // rounded in the file
    ASSERT_TRUE(s->saveCalendarCommitError(work, true));
    auto e = newEvent(s, "Review", at(2026, 6, 1, 9));
    e->calendar = work;
    ASSERT_TRUE(s->saveEventSpanCommitError(e, EKSpanThisEvent, true));
    auto home = s->defaultCalendarForNewEvents();
    // This calendar serves as the unchanged one further down, so it must not be the calendar that
    // gets renamed.
    ASSERT_NE(home, work);
    // Reading back straight after the save must not take the rounded colour for a change made
    // elsewhere, or the calendar would be replaced by a new object although nobody touched it.
    s->refreshSourcesIfNecessary();
    ASSERT_EQ(s->calendarWithIdentifier(work->calendarIdentifier()), work) << "a saved calendar keeps its object";
    auto shown = fetch(s, at(2026, 6, 1), at(2026, 6, 2));
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0]->calendar, work);
    // A copy of the list, so that it can be compared by reference with the one the store gives
    // after the worker's reads.
    const auto sources = s->sources();

    auto other = EKEventStore::make();
    auto theirs = other->calendarWithIdentifier(work->calendarIdentifier());
    std::atomic<bool> done{false};
    std::thread worker = changeCalendarElsewhereWhileAJobReads(other, theirs, "Office", 20, s, done);
    // What a screen does with the event it drew, unlocked, while the worker reads.
    while (!done) {
        // Taking a reference of its own keeps the calendar alive for this round of the loop.
        // Nothing is locked here, so these reads are sound only as long as no thread writes to an
        // object that was handed out.
        const Ref<EKCalendar> drawn = shown[0]->calendar;
        EXPECT_EQ(drawn->title, "Work");
        EXPECT_TRUE(CGColorEqualToColor(drawn->CGColor, work->CGColor));
    }
    // The worker has to be finished before the store is asked again, so that the result is the
    // last of the renames: twenty of them, counted from 0, end at "Office 19".
    worker.join();

    const Ref<EKCalendar> now = s->calendarWithIdentifier(work->calendarIdentifier());
    ASSERT_TRUE(now);
    EXPECT_NE(now, work);
    EXPECT_EQ(now->title, "Office 19");
    EXPECT_EQ(work->title, "Work") << "the object handed out shows the row as it was";
    EXPECT_EQ(fetch(s, at(2026, 6, 1), at(2026, 6, 2))[0]->calendar, now) << "a new fetch has the new object";
    EXPECT_EQ(s->defaultCalendarForNewEvents(), home) << "an unchanged calendar keeps its object";
    EXPECT_EQ(s->sources(), sources) << "and so do the unchanged sources";

    // An edit not yet saved survives a read of the calendars, and is what the save writes.
    home->title = "Home";
    // Reads the calendars between the edit and its save. A read that copied the stored row over
    // the object would lose the new title here.
    s->refreshSourcesIfNecessary();
    EXPECT_EQ(home->title, "Home");
    ASSERT_TRUE(s->saveCalendarCommitError(home, true));
    EXPECT_EQ(s->calendarWithIdentifier(home->calendarIdentifier()), home);
    // Asked through a new store, so the title must come from the file and not from the edited
    // object.
    EXPECT_EQ(EKEventStore::make()->calendarWithIdentifier(home->calendarIdentifier())->title, "Home");
}

TEST_F(EventStoreTest, SavesAndRemovalsThatMustFail) {
    auto s = EKEventStore::make();
    auto birthdays = s->calendarsForEntityType(EKEntityTypeEvent)[1];
    auto sub = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, s);
    sub->title = "Holidays";
    // Marks the calendar as subscribed before it is saved. The calendar itself may be saved in
    // that state, while events put into it are refused by the case below.
    sub->subscribed_ = true;
    sub->type_ = EKCalendarTypeSubscription;
    ASSERT_TRUE(s->saveCalendarCommitError(sub, true));

    // Each attempt builds its own item and returns the result of the one call under test, passing
    // the error through. The loop then compares the code, so a failure for the wrong reason does
    // not pass.
    struct Case {
        const char* what;
        std::function<bool(NSError*)> attempt;
        long code;
    };
    std::vector<Case> cases = {
        {"no calendar", [&](NSError* e) { auto ev = newEvent(s, "x", at(2026, 1, 1)); ev->calendar = nullptr;
                                          return s->saveEventSpanError(ev, EKSpanThisEvent, e); }, EKErrorNoCalendar},
        {"birthdays calendar", [&](NSError* e) { auto ev = newEvent(s, "x", at(2026, 1, 1)); ev->calendar = birthdays;
                                                return s->saveEventSpanError(ev, EKSpanThisEvent, e); }, EKErrorCalendarReadOnly},
        {"subscribed calendar", [&](NSError* e) { auto ev = newEvent(s, "x", at(2026, 1, 1)); ev->calendar = sub;
                                                 return s->saveEventSpanError(ev, EKSpanThisEvent, e); }, EKErrorCalendarReadOnly},
        {"end before start", [&](NSError* e) { auto ev = newEvent(s, "x", at(2026, 1, 1)); ev->endDate = at(2025, 12, 31);
                                              return s->saveEventSpanError(ev, EKSpanThisEvent, e); }, EKErrorDatesInverted},
        {"reminder list for an event", [&](NSError* e) { auto ev = newEvent(s, "x", at(2026, 1, 1));
                                                        ev->calendar = s->defaultCalendarForNewReminders();
                                                        return s->saveEventSpanError(ev, EKSpanThisEvent, e); },
         EKErrorCalendarDoesNotAllowEvents},
        {"repeating reminder without due date", [&](NSError* e) {
             auto r = EKReminder::reminderWithEventStore(s);
             r->calendar = s->defaultCalendarForNewReminders();
             // The list is set, so the only thing lacking is a due date, which a repeating
             // reminder needs.
             r->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1, std::nullopt));
             return s->saveReminderCommitError(r, true, e); }, EKErrorRecurringReminderRequiresDueDate},
        {"priority 10", [&](NSError* e) {
             auto r = EKReminder::reminderWithEventStore(s);
             r->calendar = s->defaultCalendarForNewReminders();
             r->priority = 10;
             return s->saveReminderCommitError(r, true, e); }, EKErrorPriorityIsInvalid},
        {"removing an unsaved event", [&](NSError* e) { return s->removeEventSpanError(newEvent(s, "x", at(2026, 1, 1)), EKSpanThisEvent, e); },
         EKErrorObjectNotFound},
        {"removing a removed event", [&](NSError* e) {
             // Saved and removed first, so the object once had a row. The second removal must
             // answer just as for an event that was never saved.
             auto ev = newEvent(s, "x", at(2026, 1, 1));
             s->saveEventSpanError(ev, EKSpanThisEvent);
             s->removeEventSpanError(ev, EKSpanThisEvent);
             return s->removeEventSpanError(ev, EKSpanThisEvent, e); }, EKErrorObjectNotFound},
        {"removing an unsaved reminder", [&](NSError* e) {
             auto r = EKReminder::reminderWithEventStore(s);
             r->calendar = s->defaultCalendarForNewReminders();
             return s->removeReminderCommitError(r, true, e); }, EKErrorObjectNotFound},
    };
    for (auto& c : cases) {
        // A fresh error in each round, so that a code left by an earlier case cannot satisfy the
        // checks.
        NSError error;
        EXPECT_FALSE(c.attempt(&error)) << c.what;
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_EQ(error.domain, EKErrorDomain) << c.what;
        EXPECT_FALSE(error.localizedDescription.empty()) << c.what;
    }
    // The range runs from 2025 to 2027 and so covers the event with the inverted dates too. The
    // event that was saved and then removed must be gone as well.
    EXPECT_TRUE(fetch(s, at(2025, 1, 1), at(2027, 1, 1)).empty()) << "nothing failed was stored";
}

TEST_F(EventStoreTest, AnItemChangedElsewhereIsNeitherOverwrittenNorRecreated) {
    auto a = EKEventStore::make(), b = EKEventStore::make();
    ASSERT_TRUE(a->saveEventSpanError(newEvent(a, "Shared", at(2026, 5, 4, 10)), EKSpanThisEvent));
    // Both stores now hold an object read from the same row. Whichever saves first makes the
    // other's object stale.
    auto mine = fetch(a, at(2026, 5, 1), at(2026, 6, 1)).at(0);
    auto theirs = fetch(b, at(2026, 5, 1), at(2026, 6, 1)).at(0);
    theirs->title = "Changed elsewhere";
    ASSERT_TRUE(b->saveEventSpanError(theirs, EKSpanThisEvent));

    EXPECT_FALSE(mine->isCurrent());
    // Refresh reports a change made elsewhere by answering false. The object is then of no use for
    // saving, and the caller has to fetch the event again.
    EXPECT_FALSE(mine->refresh());
    mine->title = "Mine";
    NSError error;
    EXPECT_FALSE(a->saveEventSpanError(mine, EKSpanThisEvent, &error));
    // The code tells this conflict apart from other failures, so a caller can react by reading the
    // event anew. The other store's title must still stand afterwards.
    EXPECT_EQ(error.code, EKErrorObjectChangedElsewhere);
    EXPECT_EQ(fetch(b, at(2026, 5, 1), at(2026, 6, 1)).at(0)->title, "Changed elsewhere");

    // Removed elsewhere: removal and save fail, nothing comes back.
    auto again = fetch(a, at(2026, 5, 1), at(2026, 6, 1)).at(0);
    // A newly fetched object is based on the row as it is now, so it is current again in the very
    // store where the older object was refused.
    ASSERT_TRUE(again->refresh());
    EXPECT_TRUE(again->isCurrent());
    ASSERT_TRUE(b->removeEventSpanError(fetch(b, at(2026, 5, 1), at(2026, 6, 1)).at(0), EKSpanThisEvent));
    EXPECT_FALSE(again->isCurrent());
    EXPECT_FALSE(again->refresh());
    EXPECT_FALSE(a->removeEventSpanError(again, EKSpanThisEvent));
    // A save must not put the event back: the object still holds its values, but its row is gone,
    // and the fetch below has to stay empty.
    EXPECT_FALSE(a->saveEventSpanError(again, EKSpanThisEvent));
    EXPECT_TRUE(fetch(b, at(2026, 5, 1), at(2026, 6, 1)).empty());
}

TEST_F(EventStoreTest, OwnCommitsDoNotMakeAStoresItemsStale) {
    auto s = EKEventStore::make();
    ASSERT_TRUE(s->saveEventSpanError(newEvent(s, "One", at(2026, 5, 4, 10)), EKSpanThisEvent));
    auto e = fetch(s, at(2026, 5, 1), at(2026, 6, 1)).at(0);
    // The same object is edited and saved twice in a row. The second save works only if the first
    // one brought the object up to date with the row it had just written; otherwise the store
    // would take its own commit for a foreign change.
    e->title = "Two";
    ASSERT_TRUE(s->saveEventSpanError(e, EKSpanThisEvent));
    e->title = "Three";
    ASSERT_TRUE(s->saveEventSpanError(e, EKSpanThisEvent));
    EXPECT_TRUE(e->isCurrent());
    EXPECT_TRUE(e->refresh());
    EXPECT_EQ(fetch(EKEventStore::make(), at(2026, 5, 1), at(2026, 6, 1)).at(0)->title, "Three");
    // Removed by its own store, not yet committed: no longer current.
    ASSERT_TRUE(s->removeEventSpanCommitError(e, EKSpanThisEvent, false));
    // A removal counts from the moment it is made in the store and does not wait for the commit.
    EXPECT_FALSE(e->isCurrent());
    s->reset();
}

// refreshIfStale answers as refresh does, but reads the values again only when the stored row is
// no longer the one the object was read from: a local edit not saved shows which happened.
TEST_F(EventStoreTest, RefreshIfStaleReadsAgainOnlyARowChangedSince) {
    // Each case prepares a store's single event, leaves an unsaved title where one is needed, and
    // hands the object back. The title seen afterwards tells whether the row was read again:
    // "Edited here" means the object was left alone, another title means the edit was overwritten.
    struct Case {
        const char* what;
        std::function<Ref<EKEvent>(const Ref<EKEventStore>&)> make;
        bool answer;
        const char* title; // the object's title afterwards (when answered yes)
    };
    const auto window = [](const Ref<EKEventStore>& s) { return fetch(s, at(2026, 5, 1), at(2026, 6, 1)); };
    const std::vector<Case> cases = {
        {"unchanged: kept as it is", [&](const Ref<EKEventStore>& s) {
             auto e = window(s).at(0);
             e->title = "Edited here";
             // Nothing changed in the row since the fetch, so the unsaved title must still be
             // there.
             return e; }, true, "Edited here"},
        {"changed by this store through another object: read again", [&](const Ref<EKEventStore>& s) {
             auto e = window(s).at(0);
             auto other = window(s).at(0);
             other->title = "Saved here";
             // The change came through another object of the same store, which is not a foreign
             // change: the answer is yes, but the row has moved on, so the values are read again
             // and the unsaved title is lost.
             EXPECT_TRUE(s->saveEventSpanError(other, EKSpanThisEvent));
             e->title = "Edited here";
             return e; }, true, "Saved here"},
        {"a change of this store pending: read again", [&](const Ref<EKEventStore>& s) {
             auto e = window(s).at(0);
             auto other = window(s).at(0);
             other->title = "Pending";
             // Left uncommitted, so the newer values exist only in the store's pending view. The
             // refresh has to read from there and not from the file.
             EXPECT_TRUE(s->saveEventSpanCommitError(other, EKSpanThisEvent, false));
             e->title = "Edited here";
             return e; }, true, "Pending"},
        {"changed by another store", [&](const Ref<EKEventStore>& s) {
             auto e = window(s).at(0);
             auto b = EKEventStore::make();
             auto theirs = window(b).at(0);
             theirs->title = "Changed elsewhere";
             EXPECT_TRUE(b->saveEventSpanError(theirs, EKSpanThisEvent));
             return e; }, false, ""},
        {"removed by another store", [&](const Ref<EKEventStore>& s) {
             auto e = window(s).at(0);
             auto b = EKEventStore::make();
             EXPECT_TRUE(b->removeEventSpanError(window(b).at(0), EKSpanThisEvent));
             // With the answer no, the title is not compared, and so the expected one is left
             // empty.
             return e; }, false, ""},
        {"new, not saved", [&](const Ref<EKEventStore>& s) { return newEvent(s, "New", at(2026, 5, 9, 10)); },
         true, "New"},
    };
    for (const Case& c : cases) {
        auto s = EKEventStore::make();
        // The cases share one file, so whatever the case before left committed is removed first.
        // Each case can then count on the event at index 0 being its own.
        for (auto& e : window(s)) ASSERT_TRUE(s->removeEventSpanError(e, EKSpanThisEvent));
        ASSERT_TRUE(s->saveEventSpanError(newEvent(s, "Stored", at(2026, 5, 4, 10)), EKSpanThisEvent));
        Ref<EKEvent> e = c.make(s);
        // Made by the copy constructor, which keeps the item's identity; copy() would give a new
        // event without an identifier. It has to be taken before refreshIfStale, which may already
        // replace the values of the original.
        auto copy = std::make_shared<EKEvent>(*e);
        EXPECT_EQ(e->refreshIfStale(), c.answer) << c.what;
        EXPECT_EQ(copy->refresh(), c.answer) << c.what << ": refresh answers alike";
        if (c.answer) {
            EXPECT_EQ(e->title, c.title) << c.what;
        }
        // Drops the save that the pending case left uncommitted.
        s->reset();
    }
}

TEST_F(EventStoreTest, RecordsCopyTheirRulesAlarmsAndLocations) {
    auto s = EKEventStore::make();
    auto e = newEvent(s, "Original", at(2026, 5, 4, 10));
    // The offset is in seconds, so -900 is a quarter of an hour before the start.
    auto alarm = EKAlarm::alarmWithRelativeOffset(-900);
    alarm->structuredLocation = EKStructuredLocation::locationWithTitle("Office");
    alarm->structuredLocation->geoLocation = CLLocation::initWithLatitudeLongitude(52.5, 13.4);
    e->addAlarm(alarm);
    auto rule = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1,
        EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(-1));
    e->setRecurrenceRules({rule});
    // The event stores copies of the alarm and the rule it is given. Changing the original after
    // adding it therefore has no effect on the event.
    EXPECT_NE(e->alarms()[0], alarm);
    EXPECT_NE(e->recurrenceRules()[0], rule);
    auto copy = e->copy();
    // Reaches through three levels of the copy, alarm, place and coordinate, to show that none of
    // them is shared with the original. A shallow copy would turn the original's latitude to 0
    // too.
    copy->alarms()[0]->structuredLocation->geoLocation->coordinate.latitude = 0;
    copy->recurrenceRules()[0]->interval = 5;
    EXPECT_EQ(e->alarms()[0]->structuredLocation->geoLocation->coordinate.latitude, 52.5);
    EXPECT_EQ(e->recurrenceRules()[0]->interval, 1);
    ASSERT_TRUE(s->saveEventSpanError(e, EKSpanFutureEvents));
    auto back = EKEventStore::make()->eventWithIdentifier(*e->eventIdentifier());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->alarms().size(), 1u);
    // Compares by value, since the alarm read back is another object. The place inside it has been
    // through the file as well.
    EXPECT_TRUE(back->alarms()[0]->isEqual(*alarm));
    ASSERT_EQ(back->recurrenceRules().size(), 1u);
    ASSERT_TRUE(back->recurrenceRules()[0]->recurrenceEnd);
    EXPECT_EQ(back->recurrenceRules()[0]->recurrenceEnd->occurrenceCount(), -1) << "a count of -1 is kept";
}

TEST_F(EventStoreTest, RemindersKeepTheirDatesCompletionAndPriority) {
    auto s = EKEventStore::make();
    auto r = EKReminder::reminderWithEventStore(s);
    r->title = "Buy milk";
    r->calendar = s->defaultCalendarForNewReminders();
    NSDateComponents due;
    // Day, month and year only. The hour stays undefined and must not come back as 0, which would
    // turn a date into a time.
    due.year = 2026, due.month = 5, due.day = 4;
    r->dueDateComponents = due;
    r->priority = 5;
    ASSERT_TRUE(s->saveReminderCommitError(r, true));
    auto done = EKReminder::reminderWithEventStore(s);
    done->title = "Done";
    done->calendar = s->defaultCalendarForNewReminders();
    // Marking the reminder as completed is enough to give it a completion date; the test sets none
    // and finds one at the end.
    done->setCompleted(true);
    ASSERT_TRUE(s->saveReminderCommitError(done, true));

    std::vector<Ref<EKReminder>> got;
    std::atomic<bool> finished{false};
    std::thread::id thread;
    // The list and the thread id are plain variables written on the store's thread. The atomic
    // flag is set last, so the main thread may read both once it sees the flag.
    s->fetchRemindersMatchingPredicateCompletion(s->predicateForRemindersInCalendars(std::nullopt), [&](auto found) {
        got = std::move(found);
        thread = std::this_thread::get_id();
        finished = true;
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return finished.load(); }, 5));
    EXPECT_NE(thread, std::this_thread::get_id()) << "completes on a thread of the store";
    ASSERT_EQ(got.size(), 2u);
    // The order of the result is not relied on; the reminder is picked by its title.
    auto milk = got[0]->title == "Buy milk" ? got[0] : got[1];
    ASSERT_TRUE(milk->dueDateComponents);
    EXPECT_EQ(milk->dueDateComponents->day, 4);
    EXPECT_EQ(milk->dueDateComponents->hour, NSDateComponentUndefined) << "a date-only due date stays one";
    EXPECT_EQ(milk->priority, 5);
    EXPECT_FALSE(milk->isCompleted());

    auto fetchWith = [&](const Ref<NSPredicate>& p) {
        std::vector<Ref<EKReminder>> out;
        std::atomic<bool> f{false};
        s->fetchRemindersMatchingPredicateCompletion(p, [&](auto found) { out = std::move(found); f = true; });
        EXPECT_TRUE(runMainLoopUntil([&] { return f.load(); }, 5));
        return out;
    };
    // The due date, 4 May, lies inside 1 to 10 May. The other reminder is completed and has no due
    // date, so one result is left.
    auto incomplete = fetchWith(s->predicateForIncompleteRemindersWithDueDateStartingEndingCalendars(
        at(2026, 5, 1), at(2026, 5, 10), std::nullopt));
    ASSERT_EQ(incomplete.size(), 1u);
    EXPECT_EQ(incomplete[0]->title, "Buy milk");
    // With neither bound nor calendars given, the completion date does not narrow the search.
    auto completed = fetchWith(s->predicateForCompletedRemindersWithCompletionDateStartingEndingCalendars(
        std::nullopt, std::nullopt, std::nullopt));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0]->title, "Done");
    EXPECT_TRUE(completed[0]->completionDate());
}

// Start components are held apart from the reminder: a copy has its own, and a change to one
// reminder's leaves every other's as it was.
TEST_F(EventStoreTest, AReminderCopyHasStartComponentsOfItsOwn) {
    auto s = EKEventStore::make();
    auto r = EKReminder::reminderWithEventStore(s);
    NSDateComponents start;
    start.year = 2026, start.month = 5, start.day = 4;
    r->startDateComponents = start;
    auto copy = r->copy();
    ASSERT_TRUE(copy->startDateComponents);
    copy->startDateComponents->day = 9;
    EXPECT_EQ(r->startDateComponents->day, 4);
    // Assignment is checked apart from copy(). The assigned reminder takes day 9 and must keep it
    // when the components it was taken from are reset.
    EKReminder assigned;
    assigned = *copy;
    copy->startDateComponents.reset();
    ASSERT_TRUE(assigned.startDateComponents);
    EXPECT_EQ(assigned.startDateComponents->day, 9);
    EXPECT_FALSE(copy->copy()->startDateComponents) << "none stays none";
}

// A fetch's reminders lie together in memory the fetch hands out; one kept on after its list
// is let go (on another thread, with another fetch taking its place) keeps its values and saves.
TEST_F(EventStoreTest, AReminderKeptAfterItsFetchIsGoneKeepsItsValuesAndSaves) {
    auto s = EKEventStore::make();
    for (int i = 0; i < 300; ++i) { // more than one block of the fetch's memory
        auto r = EKReminder::reminderWithEventStore(s);
        r->title = "Errand " + std::to_string(i);
        r->calendar = s->defaultCalendarForNewReminders();
        NSDateComponents due;
        // Days run from 1 to 28 and then start over, so each one exists in May: i = 150 gives 150
        // % 28 = 10 and thus day 11.
        due.year = 2026, due.month = 5, due.day = 1 + i % 28;
        r->dueDateComponents = due;
        // Left pending, so that the 300 saves go into the file with the single commit below.
        ASSERT_TRUE(s->saveReminderCommitError(r, false));
    }
    ASSERT_TRUE(s->commit());
    auto fetchAll = [&] {
        std::vector<Ref<EKReminder>> out;
        std::atomic<bool> f{false};
        s->fetchRemindersMatchingPredicateCompletion(s->predicateForRemindersInCalendars(std::nullopt),
                                                     [&](auto found) { out = std::move(found); f = true; });
        EXPECT_TRUE(runMainLoopUntil([&] { return f.load(); }, 10));
        return out;
    };
    std::vector<Ref<EKReminder>> kept;
    std::vector<std::pair<std::string, NSInteger>> values;
    {
        auto got = fetchAll();
        ASSERT_EQ(got.size(), 300u);
        // Taken from near the front, the middle and the very end, so that the kept reminders are
        // spread across the fetch's memory.
        kept = {got[3], got[150], got[299]};
        // The expected values are noted while the list still exists. They cannot be computed from
        // the index, because the order of the result is not promised.
        for (const Ref<EKReminder>& r : kept) values.emplace_back(r->title, r->dueDateComponents->day);
        // The list moves into the thread, which lets go of everything but the three kept
        // reminders. The join ensures that this is over before the next fetch asks for memory.
        std::thread([list = std::move(got)]() mutable { list.clear(); }).join();
    }
    // Other reminders, in what the first fetch's memory was.
    std::atomic<bool> f{false};
    // The flag is set only if something was found, so an empty result runs into the time limit and
    // fails. Due days reach 28, so the range does hold reminders.
    s->fetchRemindersMatchingPredicateCompletion(
        s->predicateForIncompleteRemindersWithDueDateStartingEndingCalendars(at(2026, 5, 20), at(2026, 6, 1), std::nullopt),
        [&](auto found) { f = !found.empty(); });
    ASSERT_TRUE(runMainLoopUntil([&] { return f.load(); }, 10));
    for (size_t k = 0; k < kept.size(); ++k) {
        EXPECT_EQ(kept[k]->title, values[k].first);
        ASSERT_TRUE(kept[k]->dueDateComponents);
        EXPECT_EQ(kept[k]->dueDateComponents->day, values[k].second) << values[k].first;
    }
    kept[1]->title = "Errand, moved";
    ASSERT_TRUE(s->saveReminderCommitError(kept[1], true));
    kept.clear();
    const auto again = fetchAll();
    // The kept reminder can still be saved although its fetch is long gone. Exactly one reminder
    // may carry the new title.
    EXPECT_EQ(std::count_if(again.begin(), again.end(), [](const auto& r) { return r->title == "Errand, moved"; }), 1);
}

// A reminder fetch is work in flight: waiting until the application is idle (the script's
// `wait`) waits for its completion and for what the completion posts to the main queue.
TEST_F(EventStoreTest, WaitingUntilIdleCoversAReminderFetchAndItsHopToMain) {
    auto s = EKEventStore::make();
    for (int i = 0; i < 200; ++i) {
        auto r = EKReminder::reminderWithEventStore(s);
        r->title = "Reminder " + std::to_string(i);
        r->calendar = s->defaultCalendarForNewReminders();
        ASSERT_TRUE(s->saveReminderCommitError(r, false));
    }
    ASSERT_TRUE(s->commit(nullptr));
    size_t shown = 0;
    s->fetchRemindersMatchingPredicateCompletion(s->predicateForRemindersInCalendars(std::nullopt), [&](auto found) {
        // The count is taken on the store's thread, but the variable outside is written only by
        // the block on the main queue. It is therefore touched by the main thread alone and needs
        // no lock.
        size_t n = found.size();
        dispatch_async(dispatch_get_main_queue(), [&shown, n] { shown = n; });
    });
    // Waiting for the completion alone would not do: it merely queues the block, and the variable
    // would still be 0 until the main queue has run it.
    ASSERT_TRUE(runMainLoopUntilIdle(10));
    EXPECT_EQ(shown, 200u);
}

TEST_F(EventStoreTest, WorkersCommitWhileTheMainThreadFetches) {
    auto main = EKEventStore::make();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The worker has a store of its own, so the two threads meet at the file and not in a
        // shared object.
        auto s = EKEventStore::make();
        for (int i = 0; i < 200; ++i) {
            s->saveEventSpanCommitError(newEvent(s, "Job " + std::to_string(i), at(2026, 6, 1 + i % 28, 9)),
                                        EKSpanThisEvent, false);
            // Commits after i = 19, 39 and so on up to 199, ten times twenty events. The last
            // commit covers the last event, so nothing is pending when the flag is set.
            if (i % 20 == 19) s->commit();
        }
        done = true;
    });
    size_t last = 0;
    while (!done) {
        size_t n = fetch(main, at(2026, 6, 1), at(2026, 7, 1)).size();
        // The worker only adds events, so a count lower than the last would mean that a fetch had
        // seen older or partial data.
        EXPECT_GE(n, last);
        last = n;
    }
    worker.join();
    // Fetched once more after the join, since the loop may have ended on a count taken before the
    // last commit.
    EXPECT_EQ(fetch(main, at(2026, 6, 1), at(2026, 7, 1)).size(), 200u);
}

TEST_F(EventStoreTest, AnUnreadableStoreFileIsLeftUntouched) {
    std::string path = EKEventStoreStorePath();
    // The folder may not exist before a store has been made, and the stream would then write
    // nothing. The stream's own block below closes the file before the store opens it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    { std::ofstream(path) << "this is not a database, and it stays as it is\n"; }
    auto s = EKEventStore::make();
    // With a file that is no database the store is still made. It reads as empty and refuses
    // saves, and it must not replace the file with a new one.
    EXPECT_TRUE(fetch(s, at(2026, 1, 1), at(2027, 1, 1)).empty());
    NSError error;
    EXPECT_FALSE(s->saveEventSpanError(newEvent(s, "x", at(2026, 1, 1)), EKSpanThisEvent, &error));
    std::ifstream in(path);
    // The whole file is compared, so even bytes appended to it would be noticed.
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "this is not a database, and it stays as it is\n");
}

TEST_F(EventStoreTest, ACopyIsANewEventOfTheStore) {
    auto s = EKEventStore::make();
    ASSERT_TRUE(s->saveEventSpanError(newEvent(s, "Original", at(2026, 5, 4, 10)), EKSpanThisEvent));
    auto stored = fetch(s, at(2026, 5, 1), at(2026, 6, 1)).at(0);
    auto copy = stored->copy();
    // The event identifier comes with the save, so a copy has none yet, while its item identifier
    // is already a new one. Saving it adds an event and leaves the original as it was.
    EXPECT_FALSE(copy->eventIdentifier());
    EXPECT_NE(copy->calendarItemIdentifier(), stored->calendarItemIdentifier());
    copy->title = "Copy";
    // Moved on by a day, 86400 seconds, so that the copy starts after the original and the order
    // of the two in the fetch is settled.
    copy->startDate = copy->startDate.dateByAddingTimeInterval(86400);
    copy->endDate = copy->endDate.dateByAddingTimeInterval(86400);
    ASSERT_TRUE(s->saveEventSpanError(copy, EKSpanThisEvent));
    auto events = fetch(EKEventStore::make(), at(2026, 5, 1), at(2026, 6, 1));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->title, "Original");
    EXPECT_EQ(events[1]->title, "Copy");
}

// Commits never copy the write-ahead log into the file themselves; that happens on a queue of its
// own once the log is large, and the next commit then starts the log afresh.
TEST_F(EventStoreTest, TheLogOfLargeCommitsIsCopiedIntoTheFileMeanwhile) {
    const std::string path = EKEventStoreStorePath();
    // Computes the number of frames from the size of the log: SQLite writes a header of 32 bytes,
    // then for each page a frame header of 24 bytes and the page, here 4096 bytes. A file of
    // 4120032 bytes thus gives 4120000 / 4120 = 1000 frames. A missing log or one without a full
    // header counts as 0.
    auto walFrames = [&] {
        std::error_code ec;
        auto bytes = std::filesystem::file_size(path + "-wal", ec);
        return ec || bytes < 32 ? 0 : long((bytes - 32) / (4096 + 24));
    };
    auto s = EKEventStore::make();
    int made = 0;
    // The second condition ends the loop after at most 30 rounds of 2000 events, should the log
    // never reach the size.
    while (walFrames() < 1000 && made < 60000) {
        for (int i = 0; i < 2000; ++i, ++made)
            s->saveEventSpanCommitError(newEvent(s, "Bulk " + std::to_string(made), at(2026, 1 + made % 12, 1 + made % 28, 9)),
                                        EKSpanThisEvent, false);
        ASSERT_TRUE(s->commit());
    }
    ASSERT_GE(walFrames(), 1000) << "the log never grew large enough to test";
    // The copying runs on a queue of its own, so the test waits until that work is done. The save
    // that follows is the commit which may then begin the log anew.
    ASSERT_TRUE(runMainLoopUntilIdle());
    ASSERT_TRUE(s->saveEventSpanError(newEvent(s, "After", at(2026, 12, 30, 9)), EKSpanThisEvent));

    // A separate connection reads the database from outside the store, so the count does not
    // depend on the store's own view.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM items", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The bulk events plus the one saved after them. Events lost while the log was copied or
    // restarted would show here.
    EXPECT_EQ(sqlite3_column_int(st, 0), made + 1);
    sqlite3_finalize(st);
    int logFrames = -1, copied = -1;
    // Called for the number of frames it reports. The size of the file would not tell, because
    // SQLite overwrites a restarted log from its beginning and does not shorten it.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    sqlite3_close_v2(db);
    // The last commit leaves at least one frame. A log that had merely gone on growing would hold
    // more than the 1000 frames measured before.
    EXPECT_GE(logFrames, 1);
    EXPECT_LT(logFrames, 100) << "the log was not copied into the file and started afresh";
}

// A fetch's items share equal titles and places, whatever else the range holds: hundreds of
// distinct titles among them, a place equal to a title, an empty place and none.
// The occurrences of a fetch read their series' values from what the fetch keeps for them: one
// kept on after its list, its fetch and its store are gone, or let go on another thread, still
// reads them, and so do values and copies taken from one that is gone.
TEST_F(EventStoreTest, AnOccurrenceKeptAfterItsFetchIsGoneKeepsItsSeriesValues) {
    const std::string title = "Weekly planning with the whole team";
    const std::string place = "Second floor, the room by the stairs";
    {
        auto s = EKEventStore::make();
        auto e = newEvent(s, title, at(2026, 5, 4, 10));
        e->location = place;
        e->notes = "Bring the figures of the last quarter along";
        e->URL = "https://example.org/planning/agenda";
        e->addAlarm(EKAlarm::alarmWithRelativeOffset(-900));
        e->addRecurrenceRule(
            EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1, std::nullopt));
        ASSERT_TRUE(s->saveEventSpanError(e, EKSpanFutureEvents));
    }
    Ref<EKEvent> kept, keptOnThread;
    // Different ways for a value to outlive its fetch: an event still referenced, one let go later
    // on another thread, a text copied out, a place moved out and a whole event copied by value.
    EKText titleTaken;
    EKOptionalText placeMoved;
    std::optional<EKEvent> copied;
    std::string identifier;
    {
        auto s = EKEventStore::make();
        auto events = fetch(s, at(2026, 5, 1), at(2026, 8, 1));
        // The Mondays from 4 May to 27 July: four in May, five in June and four in July. The event
        // at index 3 is therefore the one of 25 May, which is checked at the end.
        ASSERT_EQ(events.size(), 13u);
        identifier = *events[0]->eventIdentifier();
        kept = events[3];
        keptOnThread = events[4];
        titleTaken = events[5]->title;
        placeMoved = std::move(events[6]->location);
        // Copies the event itself and not the reference, so this one has to keep the series'
        // values available by its own means once the fetched object is gone.
        copied.emplace(*events[7]);
        // The rest go on another thread while this one still holds some.
        std::thread([list = std::move(events)]() mutable { list.clear(); }).join();
    }
    // Another fetch's memory may take the place of what went.
    auto again = fetch(EKEventStore::make(), at(2026, 5, 1), at(2026, 8, 1));
    again.clear();
    // Drops the last reference on another thread, after the fetch and its store are gone, so the
    // shared values must not be tied to the thread that made them.
    std::thread([&] { keptOnThread.reset(); }).join();
    // Plain pointers suffice, because the reference and the optional both outlive the loop.
    for (const EKEvent* e : {kept.get(), &*copied}) {
        EXPECT_EQ(e->title, title);
        EXPECT_EQ(e->location, place);
        EXPECT_EQ(e->notes, "Bring the figures of the last quarter along");
        EXPECT_EQ(e->URL, "https://example.org/planning/agenda");
        ASSERT_EQ(e->alarms().size(), 1u);
        EXPECT_EQ(e->alarms()[0]->relativeOffset, -900);
        EXPECT_EQ(e->recurrenceRules().size(), 1u);
        EXPECT_EQ(*e->eventIdentifier(), identifier);
    }
    EXPECT_EQ(clock(kept->startDate), "2026-05-25 10:00");
    EXPECT_EQ(titleTaken, title);
    EXPECT_EQ(placeMoved, place);
    // A value given to the one kept is its own; the copy keeps the series' value.
    kept->title = "Planning, moved";
    // Clearing the alarms must affect this occurrence alone. The copy reads the same series values
    // and still has its alarm.
    kept->setAlarms({});
    EXPECT_EQ(copied->title, title);
    EXPECT_EQ(copied->alarms().size(), 1u);
}

TEST_F(EventStoreTest, AFetchGivesEveryItemItsOwnTextsAndEqualOnesShareOne) {
    auto s = EKEventStore::make();
    const int distinct = 300;
    for (int i = 0; i < distinct; ++i) {
        // Spread over days 1 to 28 and the hours 8 to 17, so equal titles or places do not lie
        // side by side in the fetch.
        auto e = newEvent(s, "Visit " + std::to_string(i), at(2026, 3, 1 + i % 28, 8 + i % 10));
        // The remainder by 3 decides the place: 0 gives one of seven rooms, 1 an empty text, and 2
        // none at all. Empty and none must stay distinct through the file.
        if (i % 3 == 0) e->location = "Room " + std::to_string(i % 7);
        if (i % 3 == 1) e->location = "";
        ASSERT_TRUE(s->saveEventSpanCommitError(e, EKSpanThisEvent, false));
    }
    for (int i = 0; i < 4; ++i) {
        auto e = newEvent(s, "Standup", at(2026, 3, 2 + i, 9, 30));
        // Equal to the title of the event made with i = 5, which lets the test check sharing
        // between a title and a place.
        e->location = "Visit 5";
        ASSERT_TRUE(s->saveEventSpanCommitError(e, EKSpanThisEvent, false));
    }
    ASSERT_TRUE(s->commit());
    auto events = fetch(EKEventStore::make(), at(2026, 3, 1), at(2026, 4, 1));
    ASSERT_EQ(events.size(), size_t(distinct + 4));
    std::map<std::string, std::vector<Ref<EKEvent>>> byTitle;
    for (auto& e : events) byTitle[e->title].push_back(e);
    // The 300 different titles and the one that four events have in common.
    ASSERT_EQ(byTitle.size(), size_t(distinct + 1));
    for (int i = 0; i < distinct; ++i) {
        auto found = byTitle.find("Visit " + std::to_string(i));
        ASSERT_NE(found, byTitle.end()) << i;
        ASSERT_EQ(found->second.size(), 1u) << i;
        const auto& e = found->second[0];
        if (i % 3 == 0) EXPECT_EQ(e->location, "Room " + std::to_string(i % 7)) << i;
        else if (i % 3 == 1) EXPECT_EQ(e->location, "") << i;
        else EXPECT_FALSE(e->location.has_value()) << i;
    }
    const auto& standups = byTitle["Standup"];
    ASSERT_EQ(standups.size(), 4u);
    for (auto& e : standups) {
        EXPECT_EQ(e->location, "Visit 5");
        // Comparing the two pointers with EXPECT_EQ compares addresses, not characters, so this
        // holds only when both events use the same stored text.
        EXPECT_EQ(e->title.c_str(), standups[0]->title.c_str()) << "equal titles share one text";
        EXPECT_EQ(e->location->c_str(), byTitle["Visit 5"][0]->title.c_str()) << "a place shares an equal title";
    }
    std::vector<Ref<EKEvent>> rooms;
    for (auto& e : events)
        if (e->location == "Room 3") rooms.push_back(e);
    // Room 3 needs an i that is divisible by 3 and leaves 3 when divided by 7, such as 3, 24 and
    // 45, so there are enough events to compare.
    ASSERT_GE(rooms.size(), 2u);
    EXPECT_EQ(rooms[0]->location->c_str(), rooms[1]->location->c_str());
}

// Each commit writes the alarms its rows hold then: an item's alarm retimed in place after a
// commit wrote it is written as retimed, and rows of one commit that share their alarm objects
// (alike alarms of a file) are each written with them.
TEST_F(EventStoreTest, EachCommitWritesTheAlarmsItsRowsHoldThen) {
    auto s = EKEventStore::make();
    for (int i = 0; i < 12; ++i) {
        auto e = newEvent(s, "Call " + std::to_string(i), at(2026, 3, 2 + i, 9));
        e->addAlarm(EKAlarm::alarmWithRelativeOffset(-30));
        ASSERT_TRUE(s->saveEventSpanCommitError(e, EKSpanThisEvent, true));
        // Changes the alarm object in place, without a call on the event that could mark it as
        // changed. The new offsets run from -60 to -720 and so never equal the -30 written by the
        // commit before.
        e->alarms()[0]->relativeOffset = -60.0 * (i + 1);
        ASSERT_TRUE(s->saveEventSpanCommitError(e, EKSpanThisEvent, true));
    }
    // Three events on 20, 21 and 22 March whose two alarms are alike, one seven minutes before the
    // start and one at the start. Only the day differs, in the identifier, the times and the
    // title.
    std::string file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int day = 20; day < 23; ++day)
        file += "BEGIN:VEVENT\r\nUID:alike-" + std::to_string(day) + "@test\r\nDTSTART:202603" + std::to_string(day) +
                "T090000Z\r\nDTEND:202603" + std::to_string(day) + "T100000Z\r\nSUMMARY:Alike " + std::to_string(day) +
                "\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nTRIGGER:-PT7M\r\nEND:VALARM\r\n"
                "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Now\r\nTRIGGER:PT0S\r\nEND:VALARM\r\nEND:VEVENT\r\n";
    EKICalendarImportOptions options;
    options.calendarName = "Work";
    ASSERT_TRUE(EKICalendarImportText(s, file + "END:VCALENDAR\r\n", "alike.ics", options, nullptr));
    // Gathers the offsets by title in the order the alarms are read, so a missing, doubled or
    // swapped alarm changes the list.
    std::map<std::string, std::vector<double>> offsets;
    for (auto& e : fetch(EKEventStore::make(), at(2026, 3, 1), at(2026, 4, 1)))
        for (const auto& a : e->alarms()) offsets[e->title].push_back(a->relativeOffset);
    // Twelve calls and three imported events.
    ASSERT_EQ(offsets.size(), 15u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(offsets["Call " + std::to_string(i)], std::vector<double>{-60.0 * (i + 1)}) << i;
    // A trigger of -PT7M is 7 * 60 = 420 seconds before the start, and PT0S is 0. They are
    // expected in the order of the file.
    for (int day = 20; day < 23; ++day) EXPECT_EQ(offsets["Alike " + std::to_string(day)], (std::vector<double>{-420, 0})) << day;
}
