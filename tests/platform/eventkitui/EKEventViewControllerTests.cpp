// The event viewer: what it shows for timed, all-day and multi-day events, when it offers Edit
// and Delete, and what those do.
#include "EventScreensFixture.h"
#include "eventkitui/EKEventTexts.h"
#include "eventkitui/EKEventViewController.h"
#include "eventkitui/EventKitUILocalizedString.h"
#include "uikit/UIRenderer.h"

namespace {

// Records the actions the viewer reports, in order, so a test can tell no report (an empty vector)
// from one report or several.
class Completion : public EKEventViewDelegate {
public:
    std::vector<EKEventViewAction> actions;
    void eventViewControllerDidCompleteWithAction(EKEventViewController&, EKEventViewAction a) override {
        actions.push_back(a);
    }
};

// Builds viewers on the fixture's store and reads their rows back as plain strings, so the
// expectations can be written as lists of lines.
class EventViewer : public EventScreensFixture {
protected:
    // The event and the editing flag are set before the viewer is shown, so the first load of the
    // screen already sees them. The viewer is not on screen until the caller passes it to show().
    Ref<EKEventViewController> viewer(const Ref<EKEvent>& e, bool editing = true) {
        auto v = std::make_shared<EKEventViewController>();
        v->init();
        v->event = e;
        v->allowsEditing = editing;
        return v;
    }
    // Flattens the sections into one list in display order. A row without a label gives its text
    // alone ("Dentist"), a labelled one gives "Calendar: Work". This reads the row model and not
    // the drawn screen, which is why callers also use screenShows().
    static std::vector<std::string> texts(const EKEventViewController& v) {
        std::vector<std::string> out;
        for (const auto& section : v.rows())
            for (const auto& r : section) out.push_back(r.label.empty() ? r.text : r.label + ": " + r.text);
        return out;
    }
};

TEST_F(EventViewer, ShowsEveryFieldWithTheDateLinesOfItsKind) {
    auto weekly = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1, std::nullopt);
    // saved() commits the bare event first; the fields below are then added to the same object and
    // need the second save. As the event repeats, that save uses the future-events span.
    auto timed = saved("Dentist", at(2026, 3, 10, 9, 0), 3600, weekly);
    timed->location = "Main St 4";
    timed->URL = "https://example.org/x";
    timed->notes = "bring card";
    timed->addAlarm(EKAlarm::alarmWithRelativeOffset(-900));
    ASSERT_TRUE(store->saveEventSpanCommitError(timed, EKSpanFutureEvents, true));

    // The day of the spring clock change has 23 hours.
    auto allDay = saved("Holiday", at(2026, 3, 29), 23 * 3600);
    allDay->allDay = true;
    ASSERT_TRUE(store->saveEventSpanCommitError(allDay, EKSpanThisEvent, true));
    // March 28 to 30 is three calendar days but only 71 hours, so the end falls exactly on
    // midnight of March 31. The viewer must still name March 30 as the last day, because the end
    // of an all-day event is exclusive.
    auto longAllDay = saved("Trip", at(2026, 3, 28), 3 * 86400 - 3600, nullptr, work);
    longAllDay->allDay = true;
    ASSERT_TRUE(store->saveEventSpanCommitError(longAllDay, EKSpanThisEvent, true));
    // 22:00 plus four hours ends at 2:00 the next day, so the timed event needs a date on both
    // lines. Its empty title must come out as "New Event".
    auto overnight = saved("", at(2026, 3, 10, 22, 0), 4 * 3600);

    struct Case {
        Ref<EKEvent> event;
        std::vector<std::string> rows;
    } cases[] = {
        {timed, {"Dentist", "Main St 4", "Tuesday, March 10, 2026", "from 9:00 AM to 10:00 AM",
                 "Repeat: Every Week", "Alert: 15 minutes before", "Calendar: Calendar",
                 "URL: https://example.org/x", "Notes: bring card"}},
        {allDay, {"Holiday", "Sunday, March 29, 2026", "all-day", "Calendar: Calendar"}},
        {longAllDay, {"Trip", "from Saturday, March 28, 2026", "to Monday, March 30, 2026", "Calendar: Work"}},
        {overnight, {"New Event", "from Mar 10, 2026, 10:00 PM", "to Mar 11, 2026, 2:00 AM", "Calendar: Calendar"}},
    };
    // The rows are compared as a whole list, so an extra, missing or reordered row fails too. The
    // screen check then confirms that the first row is really drawn.
    for (const auto& c : cases) {
        auto v = viewer(c.event);
        show(v);
        EXPECT_EQ(texts(*v), c.rows) << c.event->title;
        EXPECT_TRUE(screenShows(c.rows.front()));
    }
}

TEST_F(EventViewer, ShowsItsTextsInJapanese) {
    // The language is set before the viewer is created, so its title, rows and buttons are all
    // built in Japanese.
    Device::current().setPreferredLanguages({"ja-JP"});
    auto e = saved("会議", at(2026, 3, 10), 86400);
    e->allDay = true;
    ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true));
    auto v = viewer(e);
    show(v);
    EXPECT_EQ(v->title(), "イベントの詳細");
    EXPECT_TRUE(screenShows("終日"));
    EXPECT_TRUE(screenShows("カレンダー"));
    EXPECT_TRUE(screenShows("イベントを削除"));
    EXPECT_TRUE(screenShows("編集"));
}

// A title, location or calendar name too long for its row even set smaller wraps in a taller
// row; it is cut only past the viewer's most lines.
TEST_F(EventViewer, LongTextsWrapBeforeTheyAreCut) {
    const std::string title = "Quarterly planning meeting with the regional sales and marketing teams of the north",
                      place = "Conference room 4.12, Hohenzollern Research Campus, Building C, Berlin",
                      calendarName = "Shared calendar of the Hohenzollern research group";
    // The calendar is renamed and committed before the event is saved into it, so the viewer's
    // calendar row has the long name to lay out.
    work->title = calendarName;
    ASSERT_TRUE(store->saveCalendarCommitError(work, true));
    auto e = saved(title, at(2026, 3, 10, 9, 0), 3600, nullptr, work);
    e->location = place;
    ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true));
    auto v = viewer(e);
    show(v);
    UITableView& table = *v->tableView();
    // The window is drawn into a recording context, which keeps for each text its whole string,
    // its lines and whether it was cut. That shows wrapping, which the row model cannot.
    auto rec = CGContext::createRecording(window->bounds().size);
    UIRenderer::renderWindow(rec.get(), *window);
    for (const std::string& text : {title, place, calendarName}) {
        SCOPED_TRACE(text);
        // Stays null when no record carries the whole string, so a text that was never drawn fails
        // here and not on the checks after it.
        const CGDrawingRecord* drawn = nullptr;
        for (const auto& r : rec->records())
            if (r.kind == CGDrawingRecord::Kind::Text && r.wholeText == text) drawn = &r;
        ASSERT_TRUE(drawn);
        EXPECT_FALSE(drawn->cut);
        // More than one line proves that the text wrapped; being uncut alone would also hold for a
        // text that was merely shrunk to fit.
        EXPECT_GT(drawn->lines.size(), 1u);
    }
    EXPECT_GT(v->tableViewHeightForRowAtIndexPath(table, {0, 0}), table.rowHeight());
    // A short text keeps the standard row.
    EXPECT_EQ(v->tableViewHeightForRowAtIndexPath(table, {0, 2}), table.rowHeight());
}

TEST_F(EventViewer, OffersEditAndDeleteOnlyForAStoredEventOfAWritableCalendar) {
    // The fixture's store keeps its own copy of this event while a second store commits a new
    // title, so the copy shown below is out of date.
    auto stale = saved("Changed elsewhere", at(2026, 3, 11, 9, 0));
    {
        auto other = EKEventStore::make();
        auto theirs = other->eventWithIdentifier(*stale->eventIdentifier());
        theirs->title = "Theirs";
        ASSERT_TRUE(other->saveEventSpanCommitError(theirs, EKSpanThisEvent, true));
    }
    // The same arrangement with a removal: the object is still held here, but its event is gone
    // from what other stores read.
    auto removed = saved("Removed elsewhere", at(2026, 3, 11, 12, 0));
    {
        auto other = EKEventStore::make();
        ASSERT_TRUE(other->removeEventSpanCommitError(other->eventWithIdentifier(*removed->eventIdentifier()),
                                                      EKSpanThisEvent, true));
    }
    // This event is given the read-only calendar and is never saved.
    auto birthday = EKEvent::eventWithEventStore(store);
    birthday->title = "Anna's Birthday";
    birthday->calendar = readOnly;
    birthday->startDate = at(2026, 3, 12);
    birthday->endDate = at(2026, 3, 13);

    // `allowsEditing` is what the caller permits and `editable` what the viewer should offer. Only
    // the first case has both true; the others each withhold editing for the reason in `what`.
    struct Case {
        const char* what;
        Ref<EKEvent> event;
        bool allowsEditing;
        bool editable;
    } cases[] = {
        {"writable", saved("Mine", at(2026, 3, 10, 9, 0)), true, true},
        {"editing not allowed", saved("Mine too", at(2026, 3, 10, 11, 0)), false, false},
        {"read-only calendar", birthday, true, false},
        {"changed by another store", stale, true, false},
        {"removed by another store", removed, true, false},
    };
    for (const auto& c : cases) {
        auto v = viewer(c.event, c.allowsEditing);
        show(v);
        // canEdit() and both controls must agree. screenShows() matches part of the screen's text,
        // so a false expectation needs "Edit" to appear nowhere, and the titles used here avoid
        // the word.
        EXPECT_EQ(v->canEdit(), c.editable) << c.what;
        EXPECT_EQ(screenShows("Edit"), c.editable) << c.what << "\n" << UIAutomation::screenText();
        EXPECT_EQ(screenShows("Delete Event"), c.editable) << c.what;
    }
    // Nothing was written back: the other store's change stands and the removed event stays away.
    auto fresh = EKEventStore::make();
    // A new store reads the committed state, not the copies that the viewers were given.
    EXPECT_EQ(fresh->eventWithIdentifier(*stale->eventIdentifier())->title, "Theirs");
    EXPECT_FALSE(fresh->eventWithIdentifier(*removed->eventIdentifier()));
}

// Goes through the whole round trip: the viewer opens its editor, the editor saves, and the viewer
// drops the editor and reloads its rows.
TEST_F(EventViewer, EditOpensTheEditorAndShowsTheSavedChange) {
    auto e = saved("Dentist", at(2026, 3, 10, 9, 0));
    auto v = viewer(e);
    show(v);
    ASSERT_TRUE(UIAutomation::tapBarButton("Edit"));
    ASSERT_TRUE(v->editor());
    // Taps act on what is on screen, so the editor has to be visible before its first row is
    // tapped.
    runMainLoopUntil([&] { return v->editor()->isVisible(); }, 2);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    // The typed text is added after the existing title: "Dentist" becomes "Dentist at noon".
    ASSERT_TRUE(UIAutomation::typeText(" at noon"));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    runMainLoopUntil([&] { return v->isVisible(); }, 2);
    EXPECT_FALSE(v->editor());
    EXPECT_EQ(texts(*v).front(), "Dentist at noon");
    // fetch() reads through a new store, so this passes only if the editor committed the change.
    EXPECT_EQ(fetch(at(2026, 3, 10), at(2026, 3, 11)).at(0)->title, "Dentist at noon");
}

TEST_F(EventViewer, DeleteAsksAndRemovesTheEventOrTheOccurrence) {
    // Three occurrences, on March 10, 11 and 12. With "Single" on the 10th the days start out
    // holding 2, 1 and 1 events.
    auto daily = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1,
                                                                          EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(3));
    saved("Standup", at(2026, 3, 10, 9, 0), 900, daily);
    saved("Single", at(2026, 3, 10, 12, 0));
    auto day = [&](int d) { return fetch(at(2026, 3, d), at(2026, 3, d + 1)); };
    // The cases run in order on one store, each starting from what the last one left: cancelling
    // keeps 2, 1, 1; deleting "Single" gives 1, 1, 1; removing the occurrence of the 11th gives 1,
    // 0, 1; deleting from the 10th onwards empties all three days.
    struct Case {
        const char* title;
        int day;
        const char* button;
        std::vector<size_t> leftPerDay; // days 10, 11, 12
    } cases[] = {
        {"Single", 10, "Cancel", {2, 1, 1}},
        {"Single", 10, "Delete Event", {1, 1, 1}},
        {"Standup", 11, "Delete This Event Only", {1, 0, 1}},
        {"Standup", 10, "Delete All Future Events", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Ref<EKEvent> target;
        // The target is looked up within one day, so for "Standup" it is the occurrence of that
        // day, which decides what "this" and "future" mean for the deletion.
        for (const auto& e : store->eventsMatchingPredicate(store->predicateForEventsWithStartDateEndDateCalendars(
                 at(2026, 3, c.day), at(2026, 3, c.day + 1), std::nullopt)))
            if (e->title == c.title) target = e;
        ASSERT_TRUE(target) << c.title;
        Completion delegate;
        auto v = viewer(target);
        v->setDelegate(&delegate);
        show(v);
        // The delete row is the first row of the last section; counting the sections keeps this
        // right when the event has more or fewer of them.
        ASSERT_TRUE(UIAutomation::tapRow(v->numberOfSectionsInTableView(*v->tableView()) - 1, 0));
        ASSERT_TRUE(UIAutomation::chooseAlertButton(c.button)) << UIAutomation::screenText();
        // Cancelling must report nothing, and a deletion must report exactly one action.
        EXPECT_EQ(delegate.actions, std::string(c.button) == "Cancel" ? std::vector<EKEventViewAction>{}
                                                                      : std::vector<EKEventViewAction>{EKEventViewActionDeleted})
            << c.button;
        EXPECT_EQ((std::vector<size_t>{day(10).size(), day(11).size(), day(12).size()}), c.leftPerDay) << c.button;
    }
}

} // namespace

namespace {

// One alarm at a whole number of minutes, hours or days from the start reads as its offset, in
// the words of the choices; no alarm, a common choice, and the others read as before.
TEST(EventAlertText, ASingleOffsetReadsAsItsDistanceFromTheStart) {
    // The offset alone would read "10 minutes before"; the location added to it makes the alarm
    // "Custom".
    auto place = EKAlarm::alarmWithRelativeOffset(-600);
    place->structuredLocation = EKStructuredLocation::locationWithTitle("Home");
    struct Case {
        std::vector<Ref<EKAlarm>> alarms;
        std::string english, japanese;
    };
    // The largest unit that divides the offset evenly is used: 3600 seconds is 1 hour, but 5400 is
    // 90 minutes. Ninety seconds is no whole minute, so it reads "Custom", as do a fixed date and
    // more than one alarm.
    const std::vector<Case> cases = {
        {{}, "None", "なし"},
        {{EKAlarm::alarmWithRelativeOffset(-900)}, "15 minutes before", "15分前"},
        {{EKAlarm::alarmWithRelativeOffset(-600)}, "10 minutes before", "10分前"},
        {{EKAlarm::alarmWithRelativeOffset(-60)}, "1 minute before", "1分前"},
        {{EKAlarm::alarmWithRelativeOffset(-3 * 3600)}, "3 hours before", "3時間前"},
        {{EKAlarm::alarmWithRelativeOffset(-7 * 86400)}, "7 days before", "7日前"},
        {{EKAlarm::alarmWithRelativeOffset(5400)}, "90 minutes after", "90分後"},
        {{EKAlarm::alarmWithRelativeOffset(3600)}, "1 hour after", "1時間後"},
        {{EKAlarm::alarmWithRelativeOffset(-90)}, "Custom", "カスタム"},
        {{EKAlarm::alarmWithAbsoluteDate(NSDate::dateWithTimeIntervalSinceReferenceDate(0))}, "Custom", "カスタム"},
        {{place}, "Custom", "カスタム"},
        {{EKAlarm::alarmWithRelativeOffset(-600), EKAlarm::alarmWithRelativeOffset(-3600)}, "Custom", "カスタム"},
    };
    // This test does not use the fixture, so it sets up its own temporary device before changing
    // the languages.
    Device::useTemporaryFolder();
    for (const Case& c : cases) {
        Device::current().setPreferredLanguages({"en"});
        EXPECT_EQ(EKAlertText(c.alarms), c.english);
        // The same alarms are read again after the switch, so the text must follow the language
        // current at the call.
        Device::current().setPreferredLanguages({"ja"});
        EXPECT_EQ(EKAlertText(c.alarms), c.japanese) << c.english;
    }
    // Leaves English set, so tests that run later in this process do not inherit Japanese.
    Device::current().setPreferredLanguages({"en"});
}

} // namespace
