// The event editor: Done, Cancel and Delete on single events and on occurrences of a series,
// all-day events across a clock change, an end before the start, the repeat and calendar
// choices, and a save the store refuses.
#include "EventScreensFixture.h"
#include "eventkitui/EKEventEditViewController.h"

namespace {

// Keeps every action in a list rather than the last one, so that an editor completing twice, or
// not at all, shows in the comparison.
class Completion : public EKEventEditViewDelegate {
public:
    std::vector<EKEventEditViewAction> actions;
    void eventEditViewControllerDidCompleteWithAction(EKEventEditViewController&, EKEventEditViewAction a) override {
        actions.push_back(a);
    }
};

class EventEditor : public EventScreensFixture {
protected:
    void TearDown() override {
        // The pinned clock is set through static calls and does not belong to the test object, so
        // it is released here. GoogleTest runs TearDown after a failed ASSERT too, so a pin does
        // not reach the next test.
        PlatformClock::unpin();
        EventScreensFixture::TearDown();
    }
    // The store is set before the event, since a null event asks the editor to make a new one in
    // the store's default calendar. The editor is already on screen when this returns, so tests
    // can tap at once.
    Ref<EKEventEditViewController> editor(const Ref<EKEvent>& e) {
        auto ed = std::make_shared<EKEventEditViewController>();
        ed->init();
        ed->eventStore = store;
        ed->setEvent(e);
        ed->editViewDelegate = &delegate;
        present(ed);
        return ed;
    }
    // The event of `title` among the store's occurrences of that day.
    Ref<EKEvent> occurrence(const std::string& title, int day) {
        // Looks from midnight to the next midnight in March 2026. If nothing matches the result is
        // null, which editor() would open as a new event, so the title and day have to be right.
        for (const auto& e : store->eventsMatchingPredicate(store->predicateForEventsWithStartDateEndDateCalendars(
                 at(2026, 3, day), at(2026, 3, day + 1), std::nullopt)))
            if (e->title == title) return e;
        return nullptr;
    }
    // Gives one entry for each day, with "-" for an empty one. Only the earliest event of a day is
    // named, so tests using it keep to one event a day.
    std::vector<std::string> titlesOfDays(int first, int last) {
        std::vector<std::string> out;
        for (int d = first; d <= last; ++d) {
            auto events = fetch(at(2026, 3, d), at(2026, 3, d + 1));
            out.push_back(events.empty() ? "-" : events.front()->title);
        }
        return out;
    }
    Completion delegate;
};

// With the clock at 9:20 the new event runs from the next full hour, 10:00, for one hour to 11:00.
TEST_F(EventEditor, ANewEventIsMadeInTheDefaultCalendarAndSavedOnlyByDone) {
    PlatformClock::pin(at(2026, 3, 10, 9, 20));
    // Cancel goes first because both rounds use the same store: after a saved round the day would
    // no longer be empty.
    for (bool done : {false, true}) {
        delegate.actions.clear();
        auto ed = editor(nullptr);
        ASSERT_TRUE(ed->event());
        EXPECT_EQ(ed->event()->calendar, home);
        EXPECT_EQ(ed->event()->startDate, at(2026, 3, 10, 10, 0));
        EXPECT_EQ(ed->event()->endDate, at(2026, 3, 10, 11, 0));
        EXPECT_TRUE(screenShows("New Event"));
        ASSERT_TRUE(UIAutomation::typeText("Quarterly review")); // the title field has the focus
        ASSERT_TRUE(UIAutomation::tapBarButton(done ? "Done" : "Cancel"));
        EXPECT_EQ(delegate.actions, std::vector<EKEventEditViewAction>{done ? EKEventEditViewActionSaved
                                                                            : EKEventEditViewActionCanceled});
        auto stored = fetch(at(2026, 3, 10), at(2026, 3, 11));
        ASSERT_EQ(stored.size(), done ? 1u : 0u);
        if (done) {
            EXPECT_EQ(stored[0]->title, "Quarterly review");
        }
        // A second tap completes nothing more.
        ed->done();
        // Called on the editor itself, since this has to hold even where the buttons can no longer
        // be tapped.
        ed->cancelEditing();
        EXPECT_EQ(delegate.actions.size(), 1u);
    }
}

TEST_F(EventEditor, ShowsItsTextsInJapanese) {
    // The language is set before the editor is made, so that its texts are looked up in Japanese
    // from the start.
    Device::current().setPreferredLanguages({"ja-JP"});
    editor(saved("会議", at(2026, 3, 10, 9, 0)));
    for (const char* text : {"イベントを編集", "キャンセル", "完了", "終日", "開始", "終了", "繰り返し", "しない", "通知",
                             "なし", "カレンダー"})
        EXPECT_TRUE(screenShows(text)) << text << "\n" << UIAutomation::screenText();
}

// The edits are made in three ways, by typing, by a switch and directly in values(), and none of
// them may reach the event before Done. Both the object the caller holds and the stored event are
// checked.
TEST_F(EventEditor, CancelLeavesTheEventObjectAsItWas) {
    auto e = saved("Dentist", at(2026, 3, 10, 9, 0));
    auto ed = editor(e);
    ASSERT_TRUE(UIAutomation::typeText(" moved"));
    ASSERT_TRUE(UIAutomation::setSwitch("All-day", true));
    ed->values().calendar = work;
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    EXPECT_EQ(delegate.actions, std::vector<EKEventEditViewAction>{EKEventEditViewActionCanceled});
    EXPECT_EQ(e->title, "Dentist");
    EXPECT_FALSE(e->allDay);
    EXPECT_EQ(e->calendar, home);
    EXPECT_EQ(fetch(at(2026, 3, 10), at(2026, 3, 11)).at(0)->title, "Dentist");
}

// The series covers 10 to 13 March and the edit is made on the 11th. That leaves one day before it
// and two after, so that each answer gives a different row of titles.
TEST_F(EventEditor, DoneOnAnOccurrenceAsksTheSpan) {
    auto daily = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
        EKRecurrenceFrequencyDaily, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(4));
    struct Case {
        const char* button;
        std::vector<std::string> titles; // days 10 to 13
    } cases[] = {
        {"Cancel", {"Standup", "Standup", "Standup", "Standup"}},
        {"Save for this event only", {"Standup", "Retro", "Standup", "Standup"}},
        {"Save for future events", {"Standup", "Retro", "Retro", "Retro"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Clears what the case before left behind. The list has one entry for each occurrence, so
        // a series may be asked for again after it was removed; the results are not checked for
        // that reason.
        for (const auto& e : fetch(at(2026, 3, 1), at(2026, 4, 1)))
            store->removeEventSpanCommitError(store->eventWithIdentifier(*e->eventIdentifier()), EKSpanFutureEvents, true);
        saved("Standup", at(2026, 3, 10, 9, 0), 900, daily);
        delegate.actions.clear();
        // Opens the occurrence of the 11th as fetched from the store, not the event that saved()
        // returns, because the span is counted from the occurrence being edited.
        auto ed = editor(occurrence("Standup", 11));
        ed->values().title = "Retro";
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton(c.button)) << UIAutomation::screenText();
        EXPECT_EQ(titlesOfDays(10, 13), c.titles);
        // Cancel in the question only goes back to the editor, so the delegate hears nothing yet.
        EXPECT_EQ(delegate.actions.size(), std::string(c.button) == "Cancel" ? 0u : 1u);
        if (std::string(c.button) == "Cancel") {
            // The editor is still open after that answer and is closed here, so that the next case
            // starts without it.
            ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
        }
    }
}

// The middle day of three is deleted, so that "this event only" leaves a gap on the 11th while
// "all future events" also takes the 12th and keeps the 10th. A single event is still asked about,
// with one button to confirm.
TEST_F(EventEditor, DeleteConfirmsAndForASeriesAsksTheSpan) {
    auto daily = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
        EKRecurrenceFrequencyDaily, 1, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(3));
    struct Case {
        const char* title;
        int day;
        const char* button;
        std::vector<std::string> titles; // days 10 to 12
    } cases[] = {
        {"Standup", 11, "Cancel", {"Standup", "Standup", "Standup"}},
        {"Standup", 11, "Delete This Event Only", {"Standup", "-", "Standup"}},
        {"Standup", 11, "Delete All Future Events", {"Standup", "-", "-"}},
        {"Single", 10, "Delete Event", {"-", "-", "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        for (const auto& e : fetch(at(2026, 3, 1), at(2026, 4, 1)))
            store->removeEventSpanCommitError(store->eventWithIdentifier(*e->eventIdentifier()), EKSpanFutureEvents, true);
        if (std::string(c.title) == "Single") saved("Single", at(2026, 3, 10, 9, 0));
        else saved("Standup", at(2026, 3, 10, 9, 0), 900, daily);
        delegate.actions.clear();
        auto ed = editor(occurrence(c.title, c.day));
        // The delete row is found by its place, the first row of section 5, so adding or moving a
        // section of the editor means changing this number.
        ASSERT_TRUE(UIAutomation::tapRow(5, 0)) << UIAutomation::screenText();
        ASSERT_TRUE(UIAutomation::chooseAlertButton(c.button)) << UIAutomation::screenText();
        EXPECT_EQ(titlesOfDays(10, 12), c.titles);
        const bool cancelled = std::string(c.button) == "Cancel";
        EXPECT_EQ(delegate.actions, cancelled ? std::vector<EKEventEditViewAction>{}
                                              : std::vector<EKEventEditViewAction>{EKEventEditViewActionDeleted});
        if (cancelled) {
            // Refusing the deletion leaves the editor open, so it is closed before the next case.
            ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
        }
    }
    // A new event has nothing to delete: no such row.
    auto ed = editor(nullptr);
    EXPECT_FALSE(screenShows("Delete Event"));
}

TEST_F(EventEditor, AllDayCoversWholeDaysAcrossTheClockChange) {
    // 29 March 2026 has 23 hours in Berlin; 25 October has 25.
    struct Case {
        NSDate start;
        NSDate end;
        NSTimeInterval length;
    } cases[] = {
        {at(2026, 3, 29, 10, 0), at(2026, 3, 30), 23 * 3600},
        {at(2026, 10, 25, 10, 0), at(2026, 10, 26), 25 * 3600},
    };
    // The end has to come from the calendar and not from adding 24 hours: midnight on 29 March
    // plus 24 hours is 01:00 on the 30th, and midnight on 25 October plus 24 hours is 23:00 the
    // same day. Both events start at 10:00, so the expected lengths also show that the start moves
    // back to midnight.
    for (const auto& c : cases) {
        auto e = saved("Spring", c.start);
        delegate.actions.clear();
        auto ed = editor(e);
        ASSERT_TRUE(UIAutomation::setSwitch("All-day", true));
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        ASSERT_EQ(delegate.actions, std::vector<EKEventEditViewAction>{EKEventEditViewActionSaved});
        // Read through a new store, so that the values come from what was saved and not from the
        // object that was edited.
        auto stored = EKEventStore::make()->eventWithIdentifier(*e->eventIdentifier());
        EXPECT_TRUE(stored->allDay);
        EXPECT_EQ(stored->endDate, c.end);
        EXPECT_EQ(stored->endDate.timeIntervalSinceDate(stored->startDate), c.length);
    }
}

// The editor accepts the end of 8:00 for a start of 9:00 and shows it; only Done checks the order.
// The refusal leaves the event and the store at the old end of 10:00.
TEST_F(EventEditor, AnEndBeforeTheStartIsRefused) {
    auto e = saved("Dentist", at(2026, 3, 10, 9, 0));
    auto ed = editor(e);
    ASSERT_TRUE(UIAutomation::tapRow(1, 2)); // Ends
    ASSERT_TRUE(UIAutomation::setDate(at(2026, 3, 10, 8, 0)));
    ASSERT_TRUE(UIAutomation::goBack());
    EXPECT_TRUE(screenShows("8:00")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_TRUE(screenShows("The start date must be before the end date."));
    // Closing the message returns to the same editor with its edits kept, which the last part of
    // the test builds on.
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(delegate.actions.empty());
    EXPECT_EQ(e->endDate, at(2026, 3, 10, 10, 0));
    EXPECT_EQ(EKEventStore::make()->eventWithIdentifier(*e->eventIdentifier())->endDate, at(2026, 3, 10, 10, 0));
    // Moving the start keeps the length as it stands (here the refused one: an hour backwards).
    ASSERT_TRUE(UIAutomation::tapRow(1, 1));
    ASSERT_TRUE(UIAutomation::setDate(at(2026, 3, 10, 7, 0)));
    // The start goes from 9:00 to 7:00, two hours back, so the end goes from 8:00 to 6:00.
    EXPECT_EQ(ed->values().end, at(2026, 3, 10, 6, 0));
}

// A rule of every three weeks is not among the repeat choices and shows as "Custom". Changing the
// calendar and the alert must not replace it with one of the choices offered.
TEST_F(EventEditor, RepeatAlertAndCalendarChoicesKeepWhatTheyDoNotOffer) {
    auto custom = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 3, std::nullopt);
    auto e = saved("Yoga", at(2026, 3, 10, 18, 0), 3600, custom);
    e->addAlarm(EKAlarm::alarmWithRelativeOffset(-600));
    // Saved a second time because the alarm was added after saved() had stored the event.
    ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanFutureEvents, true));
    auto ed = editor(e);
    EXPECT_TRUE(screenShows("Custom"));
    // The calendar list offers the writable calendars only.
    ASSERT_TRUE(UIAutomation::tapRow(3, 0));
    EXPECT_TRUE(screenShows("Work"));
    EXPECT_FALSE(screenShows("Birthdays"));
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    // The alert becomes a common choice; the custom rule is left as it is.
    ASSERT_TRUE(UIAutomation::tapRow(2, 1));
    ASSERT_TRUE(UIAutomation::tapRow(0, 5)); // 1 hour before
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    // The event belongs to a series, so Done asks for the span before anything is stored.
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Save for future events"));
    auto stored = EKEventStore::make()->eventWithIdentifier(*e->eventIdentifier());
    EXPECT_EQ(stored->calendar->title, "Work");
    ASSERT_EQ(stored->recurrenceRules().size(), 1u);
    EXPECT_EQ(stored->recurrenceRules()[0]->interval, 3);
    ASSERT_EQ(stored->alarms().size(), 1u);
    // One alarm of -3600 seconds means that the chosen hour replaced the ten minutes and was not
    // added beside them.
    EXPECT_EQ(stored->alarms()[0]->relativeOffset, -3600);

    // Every Week replaces a rule.
    delegate.actions.clear();
    auto plain = saved("Swim", at(2026, 3, 12, 7, 0));
    editor(plain);
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    ASSERT_TRUE(UIAutomation::tapRow(0, 2));
    EXPECT_TRUE(screenShows("Every Week"));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    // 19 March is one week after the 12th, so an event there shows that the weekly rule was
    // stored. No question about the span is answered on the way, as the event was not yet a series
    // when it was opened.
    EXPECT_EQ(fetch(at(2026, 3, 19), at(2026, 3, 20)).at(0)->title, "Swim");
}

// The event is deleted through a second store while the editor still holds it, so the save fails
// in the store and not in the editor's own checks.
TEST_F(EventEditor, ASaveTheStoreRefusesShowsItsErrorAndKeepsTheEditorOpen) {
    auto e = saved("Dentist", at(2026, 3, 10, 9, 0));
    auto ed = editor(e);
    {
        auto other = EKEventStore::make();
        ASSERT_TRUE(other->removeEventSpanCommitError(other->eventWithIdentifier(*e->eventIdentifier()),
                                                      EKSpanThisEvent, true));
    }
    ed->values().title = "Dentist (moved)";
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(ed->lastError());
    EXPECT_TRUE(screenShows("Cannot Save Event"));
    EXPECT_TRUE(screenShows(ed->lastError()->localizedDescription));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(delegate.actions.empty());
    EXPECT_TRUE(ed->isVisible());
    // The new title was in the editor's values when the save was refused, and the caller's object
    // still has the old one.
    EXPECT_EQ(e->title, "Dentist");
    EXPECT_TRUE(fetch(at(2026, 3, 10), at(2026, 3, 11)).empty()) << "nothing recreated";
}

} // namespace
