// The alert editor and its picker: alarms read into entries and written back, the append rule,
// the removal modes, refused saves, and the picker's kinds, wheels and write-back.
#include "RecurrenceScreensFixture.h"
#include "Classes/events/AlarmViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/SelectAlarmDateViewController.h"
#include "Classes/events/SelectCalendarTableViewController.h"
#include "uikit/UIAutomation.h"

namespace {

class AlarmEditorTest : public RecurrenceScreensTest {
protected:
    Ref<AlarmViewController> openAlerts(QuillbookAppDelegate& app, std::vector<Ref<EKEvent>> selected) {
        app.selectedEvents = std::move(selected);
        auto editor = std::make_shared<AlarmViewController>();
        editor->initWithStyle(UITableViewStyleGrouped);
        UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(
            UINavigationController::withRootViewController(editor), false);
        waitIdle();
        return editor;
    }
    static Ref<EKEvent> withAlarms(QuillbookAppDelegate& app, const Ref<EKEvent>& e, std::vector<Ref<EKAlarm>> alarms) {
        e->setAlarms(alarms);
        EXPECT_TRUE(app.eventStoreInDelegate->saveEventSpanCommitError(e, EKSpanFutureEvents, true));
        return e;
    }
    static std::string cellText(const Ref<AlarmViewController>& editor, long section, bool detail) {
        auto cell = editor->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, section));
        if (!cell) return "?";
        return detail ? cell->detailTextLabel()->text() : cell->textLabel()->text();
    }
    // The stored alarms as "r<offset>" or "a<seconds since 1970>".
    static std::vector<std::string> alarmsOf(const Ref<EKEvent>& e) {
        std::vector<std::string> out;
        auto s = stored(e);
        if (!s) return {"gone"};
        for (const auto& a : s->alarms())
            out.push_back(a->absoluteDate ? "a" + std::to_string(long(a->absoluteDate->timeIntervalSince1970()))
                                          : "r" + std::to_string(long(a->relativeOffset)));
        return out;
    }
    static bool shows(const std::string& text) { return UIAutomation::screenText().find(text) != std::string::npos; }
    static bool open(const Ref<AlarmViewController>& editor) {
        return editor->navigationController() && editor->navigationController()->presentingViewController();
    }
    Ref<SelectAlarmDateViewController> tapAlert(const Ref<AlarmViewController>& editor, long section) {
        EXPECT_TRUE(UIAutomation::tapRow(section, 0));
        waitIdle();
        auto* top = editor->navigationController()->topViewController();
        auto* picker = dynamic_cast<SelectAlarmDateViewController*>(top);
        return picker ? std::dynamic_pointer_cast<SelectAlarmDateViewController>(picker->selfRef()) : nullptr;
    }
};

TEST_F(AlarmEditorTest, AlarmsLoadAsTheirOwnOffsetsAndComeBackUnchanged) {
    struct Case {
        const char* what;
        NSDate start;
        bool allDay;
        double offset;
        const char* title;
        const char* detail;
    };
    const Case cases[] = {
        {"15 minutes before", at(2026, 4, 15, 10), false, -900, "before", "15 minute(s)"},
        {"all-day, 9 hours after", at(2026, 4, 15), true, 9 * 3600, "after", "9 hour(s)"},
        {"10:00, 25 hours after", at(2026, 4, 15, 10), false, 25 * 3600, "after", " 1 day(s) 1 hour(s)"},
        {"10:00, 1 hour after", at(2026, 4, 15, 10), false, 3600, "after", "1 hour(s)"},
    };
    QuillbookAppDelegate& app = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = addEvent(app, c.what, c.start, c.start.dateByAddingTimeInterval(c.allDay ? 86400 : 3600), nullptr,
                          c.allDay);
        withAlarms(app, e, {EKAlarm::alarmWithRelativeOffset(c.offset)});
        auto editor = openAlerts(app, {e});
        ASSERT_EQ(editor->theNewAlarmsDictArray.size(), 1u);
        EXPECT_EQ(editor->theNewAlarmsDictArray[0].offset, c.offset);
        EXPECT_EQ(cellText(editor, 0, false), c.title);
        EXPECT_NE(cellText(editor, 0, true).find(c.detail), std::string::npos) << cellText(editor, 0, true);
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        waitIdle();
        EXPECT_FALSE(open(editor));
        EXPECT_EQ(alarmsOf(e), std::vector<std::string>{"r" + std::to_string(long(c.offset))});
    }
}

TEST_F(AlarmEditorTest, AnAlarmAtTheStartStaysRelativeUnlessAnotherDateIsChosen) {
    QuillbookAppDelegate& app = start();
    auto weekly = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1, std::nullopt);
    auto e = addEvent(app, "Standup", at(2026, 4, 15, 10), at(2026, 4, 15, 11), weekly);
    withAlarms(app, e, {EKAlarm::alarmWithRelativeOffset(0)});
    auto editor = openAlerts(app, {e});
    EXPECT_EQ(cellText(editor, 0, false), "on date");
    EXPECT_NE(cellText(editor, 0, true), "");
    // Opened and left as it was: the same moment comes back, the alarm stays relative 0.
    auto picker = tapAlert(editor, 0);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->theTypeOfAlarm, 2);
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Save for future events"));
    waitIdle();
    EXPECT_EQ(alarmsOf(e), std::vector<std::string>{"r0"});

    // Another date: an absolute alarm.
    auto again = stored(e);
    editor = openAlerts(app, {again});
    picker = tapAlert(editor, 0);
    ASSERT_NE(picker, nullptr);
    const NSDate other = at(2026, 4, 15, 9, 30);
    const auto set = UIAutomation::setDate(other);
    ASSERT_TRUE(set) << set.message;
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Save for future events"));
    waitIdle();
    EXPECT_EQ(alarmsOf(e), std::vector<std::string>{"a" + std::to_string(long(other.timeIntervalSince1970()))});
}

TEST_F(AlarmEditorTest, ThreeAlarmsShowTwoRowsAndAllThreeAreWritten) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    withAlarms(app, e, {EKAlarm::alarmWithRelativeOffset(-900), EKAlarm::alarmWithRelativeOffset(-3600),
                        EKAlarm::alarmWithRelativeOffset(-86400)});
    auto editor = openAlerts(app, {e});
    EXPECT_EQ(editor->numberOfSectionsInTableView(*editor->tableView()), 3);
    EXPECT_EQ(cellText(editor, 1, false), "before");
    EXPECT_EQ(cellText(editor, 2, false), "Remove Alert");
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitIdle();
    EXPECT_EQ(alarmsOf(e), (std::vector<std::string>{"r-900", "r-3600", "r-86400"}));
}

TEST_F(AlarmEditorTest, ThePickersWriteBackFollowsTheAppendRule) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto editor = openAlerts(app, {e});
    const NSDate d = at(2026, 4, 14, 8);
    struct Step {
        long index;
        double offset;
        std::optional<NSDate> date;
        size_t count;
        std::optional<double> firstOffset;
    };
    const Step steps[] = {
        {1, 0, std::nullopt, 0, std::nullopt}, // neither: nothing appended
        {1, -600, std::nullopt, 1, -600},      // past the list: the first entry
        {0, 0, std::nullopt, 1, -600},         // no date and 0: unchanged
        {0, 0, d, 1, std::nullopt},            // a date replaces the offset
        {0, 7200, std::nullopt, 1, 7200},      // an offset replaces the date
        {5, 0, d, 2, 7200},                    // appended at the end
    };
    for (const Step& s : steps) {
        editor->setTimeIntervalAndDate(s.index, s.offset, s.date);
        ASSERT_EQ(editor->theNewAlarmsDictArray.size(), s.count);
        if (s.count == 0) continue;
        EXPECT_EQ(editor->theNewAlarmsDictArray[0].offset, s.firstOffset);
        EXPECT_EQ(editor->theNewAlarmsDictArray[0].date.has_value(), !s.firstOffset.has_value());
    }
    editor->tableView()->reloadData();
    EXPECT_EQ(cellText(editor, 0, false), "after");
    EXPECT_EQ(cellText(editor, 1, false), "on date");
}

// An alarm of another kind than a message (a mail here) moved to another time stays of its
// kind, with what it held; one added beside it shows a message.
TEST_F(AlarmEditorTest, ARetimedAlarmKeepsItsKindAndANewOneShowsAMessage) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto mail = EKAlarm::alarmWithRelativeOffset(-900);
    mail->type = EKAlarmTypeEmail;
    mail->emailAddress = "anna@example.org";
    mail->keptLines_ = "ATTENDEE:mailto:anna@example.org\nSUMMARY:Soon";
    withAlarms(app, e, {mail});
    auto editor = openAlerts(app, {e});
    editor->setTimeIntervalAndDate(0, -1800, std::nullopt);
    editor->setTimeIntervalAndDate(1, -3600, std::nullopt);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitIdle();
    EXPECT_EQ(alarmsOf(e), (std::vector<std::string>{"r-1800", "r-3600"}));
    auto s = stored(e);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->alarms().size(), 2u);
    EXPECT_EQ(s->alarms()[0]->type, EKAlarmTypeEmail);
    EXPECT_EQ(s->alarms()[0]->emailAddress, std::optional<std::string>("anna@example.org"));
    EXPECT_EQ(s->alarms()[0]->keptLines_, "ATTENDEE:mailto:anna@example.org\nSUMMARY:Soon");
    EXPECT_EQ(s->alarms()[1]->type, EKAlarmTypeDisplay);
    EXPECT_FALSE(s->alarms()[1]->emailAddress);
}

TEST_F(AlarmEditorTest, DoneWithNoEntriesLeavesNoAlarms) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto editor = openAlerts(app, {e});
    EXPECT_EQ(cellText(editor, 0, false), "");
    EXPECT_EQ(cellText(editor, 1, false), "");
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitIdle();
    EXPECT_FALSE(open(editor));
    EXPECT_TRUE(alarmsOf(e).empty());
    EXPECT_TRUE(app.selectedEvents.empty());
}

TEST_F(AlarmEditorTest, AnExchangeEventHasOneAlertSection) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    e->calendar->type_ = EKCalendarTypeExchange;
    auto editor = openAlerts(app, {e});
    EXPECT_EQ(editor->numberOfSectionsInTableView(*editor->tableView()), 2);
    EXPECT_EQ(cellText(editor, 1, false), "Remove Alert");
    e->calendar->type_ = EKCalendarTypeLocal;
}

TEST_F(AlarmEditorTest, ByEventRemovesEveryAlarmWithoutAsking) {
    QuillbookAppDelegate& app = start();
    auto weekly = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1, std::nullopt);
    auto e = addEvent(app, "Standup", at(2026, 4, 15, 10), at(2026, 4, 15, 11), weekly);
    withAlarms(app, e, {EKAlarm::alarmWithRelativeOffset(-900)});
    auto editor = openAlerts(app, {e});
    ASSERT_TRUE(UIAutomation::setSwitch("Remove Alert", true));
    EXPECT_EQ(editor->theTypeOfRemovingAlert, 1);
    EXPECT_EQ(editor->tableViewNumberOfRowsInSection(*editor->tableView(), 2), 3);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitIdle();
    EXPECT_FALSE(open(editor));
    EXPECT_EQ(editor->eventSpanOption, 0);
    EXPECT_TRUE(alarmsOf(e).empty());
}

TEST_F(AlarmEditorTest, ByCalendarClearsTheListedEventsOfTheDestinationOnly) {
    QuillbookAppDelegate& app = start();
    auto a = addEvent(app, "A", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto b = addEvent(app, "B", at(2026, 4, 16, 10), at(2026, 4, 16, 11));
    auto gone = addEvent(app, "Gone", at(2026, 4, 17, 10), at(2026, 4, 17, 11));
    for (auto& e : {a, b, gone}) withAlarms(app, e, {EKAlarm::alarmWithRelativeOffset(-900)});
    auto list = app.theAllEventViewController;
    ASSERT_NE(list, nullptr);
    list->eventsArray = {a, b, gone};
    // Edited and deleted by another program meanwhile.
    {
        auto other = EKEventStore::make();
        auto ob = other->eventWithIdentifier(*b->eventIdentifier());
        ob->title = "B edited";
        ASSERT_TRUE(other->saveEventSpanCommitError(ob, EKSpanThisEvent, true));
        ASSERT_TRUE(other->removeEventSpanCommitError(other->eventWithIdentifier(*gone->eventIdentifier()),
                                                      EKSpanThisEvent, true));
    }
    auto editor = openAlerts(app, {a});
    ASSERT_TRUE(UIAutomation::setSwitch("Remove Alert", true));
    ASSERT_TRUE(UIAutomation::tapRow(2, 2));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_EQ(editor->theTypeOfRemovingAlert, 2);
    list->destineCalendar = a->calendar;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitIdle();
    EXPECT_FALSE(open(editor));
    EXPECT_TRUE(alarmsOf(a).empty());
    EXPECT_TRUE(alarmsOf(b).empty());
    EXPECT_EQ(stored(b)->title, "B edited");
    EXPECT_EQ(EKEventStore::make()->eventWithIdentifier(*gone->eventIdentifier()), nullptr);
}

TEST_F(AlarmEditorTest, ByCalendarRefusals) {
    QuillbookAppDelegate& app = start();
    auto a = addEvent(app, "A", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    withAlarms(app, a, {EKAlarm::alarmWithRelativeOffset(-900)});
    app.theAllEventViewController->eventsArray = {a};
    // A read-only destination: the first Done refuses, the second closes without changes.
    auto editor = openAlerts(app, {a});
    ASSERT_TRUE(UIAutomation::setSwitch("Remove Alert", true));
    ASSERT_TRUE(UIAutomation::tapRow(2, 2));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    auto readOnly = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, app.eventStoreInDelegate);
    readOnly->subscribed_ = true;
    app.theAllEventViewController->destineCalendar = readOnly;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_TRUE(shows("Not allowed to remove alert!"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(open(editor));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitIdle();
    EXPECT_FALSE(open(editor));
    EXPECT_EQ(alarmsOf(a).size(), 1u);

    // No destination: nothing removed.
    app.theAllEventViewController->destineCalendar = nullptr;
    editor = openAlerts(app, {stored(a)});
    editor->theTypeOfRemovingAlert = 2;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    waitIdle();
    EXPECT_FALSE(open(editor));
    EXPECT_EQ(alarmsOf(a).size(), 1u);

    // A read-only item calendar: "by calendar" is not allowed.
    auto b = stored(a);
    editor = openAlerts(app, {b});
    b->calendar->subscribed_ = true;
    ASSERT_TRUE(UIAutomation::setSwitch("Remove Alert", true));
    ASSERT_TRUE(UIAutomation::tapRow(2, 2));
    EXPECT_TRUE(shows("Not Allowed!"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_EQ(editor->theTypeOfRemovingAlert, 1);
    b->calendar->subscribed_ = false;
}

TEST_F(AlarmEditorTest, NothingSelectedAsksForAnEventFirst) {
    QuillbookAppDelegate& app = start();
    auto editor = openAlerts(app, {});
    for (long section : {0L, 2L}) {
        if (section == 2) {
            ASSERT_TRUE(UIAutomation::setSwitch("Remove Alert", true));
            EXPECT_EQ(editor->theTypeOfRemovingAlert, 2);
            ASSERT_TRUE(UIAutomation::tapRow(2, 3));
        } else {
            ASSERT_TRUE(UIAutomation::tapRow(0, 0));
        }
        EXPECT_TRUE(shows("Select Event First"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        EXPECT_EQ(editor->navigationController()->topViewController(), editor.get());
    }
}

TEST_F(AlarmEditorTest, ARefusedSaveOrAVanishedEventKeepsTheEditorOpen) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto editor = openAlerts(app, {e});
    editor->setTimeIntervalAndDate(0, -900, std::nullopt);
    e->calendar->subscribed_ = true;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_TRUE(shows("The alerts could not be saved."));
    EXPECT_TRUE(shows("The calendar is read-only."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    e->calendar->subscribed_ = false;
    EXPECT_TRUE(open(editor));
    EXPECT_EQ(app.selectedEvents.size(), 1u);
    EXPECT_TRUE(alarmsOf(e).empty());

    {
        auto other = EKEventStore::make();
        ASSERT_TRUE(other->removeEventSpanCommitError(other->eventWithIdentifier(*e->eventIdentifier()),
                                                      EKSpanThisEvent, true));
    }
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_TRUE(shows("This event no longer exists."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(open(editor));
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    waitIdle();
    EXPECT_FALSE(open(editor));
}

// ---- the picker ----

TEST_F(AlarmEditorTest, ANewAlertIsOnDateAtNowAndZeroBeforeWritesNothing) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto editor = openAlerts(app, {e});
    auto picker = tapAlert(editor, 1);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->theTypeOfAlarm, 2);
    EXPECT_FALSE(picker->theDatePicker->isHidden());
    EXPECT_TRUE(picker->thePickerView->isHidden());
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    ASSERT_EQ(editor->theNewAlarmsDictArray.size(), 1u);
    EXPECT_EQ(editor->theNewAlarmsDictArray[0].date, NSDate::date());

    // "before" with the wheels at 0: the entry keeps its date, nothing appended.
    picker = tapAlert(editor, 1);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    EXPECT_EQ(picker->theTypeOfAlarm, 0);
    EXPECT_FALSE(picker->labelArray[0]->isHidden());
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    ASSERT_EQ(editor->theNewAlarmsDictArray.size(), 1u);
    EXPECT_TRUE(editor->theNewAlarmsDictArray[0].date.has_value());
}

TEST_F(AlarmEditorTest, AnAfterAlertTurnsIntoBeforeOfTheSameDuration) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    withAlarms(app, e, {EKAlarm::alarmWithRelativeOffset(7200)});
    auto editor = openAlerts(app, {e});
    auto picker = tapAlert(editor, 0);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->theTypeOfAlarm, 1);
    for (long row : {0L, 1L}) {
        auto cell = picker->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0));
        EXPECT_EQ(cell->accessoryType, UITableViewCellAccessoryNone);
    }
    EXPECT_EQ(picker->thePickerView->selectedRowInComponent(2), 2);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_EQ(editor->theNewAlarmsDictArray[0].offset, -7200.0);
}

TEST_F(AlarmEditorTest, TheWheelsSumAndStartFromElapsedTime) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto editor = openAlerts(app, {e});
    auto picker = tapAlert(editor, 0);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    const long rows[] = {1, 2, 3, 4};
    for (long c = 0; c < 4; ++c) ASSERT_TRUE(UIAutomation::selectPickerRow(c, rows[c]));
    EXPECT_EQ(picker->theTimeInterval, 788640.0);
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_EQ(editor->theNewAlarmsDictArray[0].offset, -788640.0);

    // Seven days before, the day before the spring change: one week on the wheels.
    EXPECT_EQ(SelectAlarmDateViewController::wheelRowsForInterval(7 * 86400.0), (std::vector<long>{1, 0, 0, 0}));
    EXPECT_EQ(SelectAlarmDateViewController::wheelRowsForInterval(788640.0), (std::vector<long>{1, 2, 3, 4}));
    // Beyond the wheels: each stops at its last row.
    EXPECT_EQ(SelectAlarmDateViewController::wheelRowsForInterval(100 * 604800.0), (std::vector<long>{54, 31, 24, 60}));
    auto march = addEvent(app, "Spring", at(2026, 3, 29, 10), at(2026, 3, 29, 11));
    withAlarms(app, march, {EKAlarm::alarmWithRelativeOffset(-7 * 86400.0)});
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    waitIdle();
    editor = openAlerts(app, {march});
    picker = tapAlert(editor, 0);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->thePickerView->selectedRowInComponent(0), 1);
    EXPECT_EQ(picker->thePickerView->selectedRowInComponent(1), 0);
}

TEST_F(AlarmEditorTest, TheUnitLabelsSitOverTheWheels) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto editor = openAlerts(app, {e});
    auto picker = tapAlert(editor, 0);
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->labelArray.size(), 4u);
    const CGFloat xs[] = {15, 93, 169, 243};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(picker->labelArray[i]->frame().origin.x, xs[i]) << i;
    EXPECT_EQ(picker->labelArray[0]->text(), "week");
}

TEST_F(AlarmEditorTest, CalendarRowPresetsTheDestinationAndShowsItsTitle) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    app.theAllEventViewController->destineCalendar = nullptr;
    auto editor = openAlerts(app, {e});
    ASSERT_TRUE(UIAutomation::setSwitch("Remove Alert", true));
    ASSERT_TRUE(UIAutomation::tapRow(2, 2));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    auto row3 = [&] {
        // Below the fold: asked of the data source.
        auto cell = editor->tableViewCellForRowAtIndexPath(*editor->tableView(), NSIndexPath::indexPathForRowInSection(3, 2));
        return cell ? cell->detailTextLabel()->text() : std::string("?");
    };
    EXPECT_EQ(row3(), "");
    ASSERT_TRUE(UIAutomation::tapRow(2, 3));
    waitIdle();
    EXPECT_EQ(app.theAllEventViewController->destineCalendar, e->calendar);
    auto* chooser = dynamic_cast<SelectCalendarTableViewController*>(editor->navigationController()->topViewController());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->typeOfViewController, 1);
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_EQ(row3(), e->calendar->title);
}

} // namespace
