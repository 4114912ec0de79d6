// The reminder alert editor and its alert date screen: alarms read against the due date and
// written back, places on alerts, the write-back that makes an entry, the removal modes, and the
// editor's "Alert" row.
#include <gtest/gtest.h>
#include "app/reminders/ReminderTabsFixture.h"
#include "reminders/BV_AlarmViewController.h"
#include "reminders/BV_MyReminderEditViewController.h"
#include "reminders/BV_SelectAlarmDateViewController.h"
#include "reminders/BV_SelectCalendarTableViewController.h"
#include "reminders/BV_StructuredLocationViewController.h"
#include <map>
#include "eventkit/EKICalendar.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSFileManager.h"
#include "uikit/UINavigationController.h"

namespace {

// Checks how alarms travel from the store into the reminder alert editor and back. A reminder is
// saved first, openAlerts() hands over the application store's copy of it through
// `selectedReminders`, and the rows show its alarms measured against the due date. Done writes
// them back, and alarmsOf() reads the stored result as short strings, so a case can be compared as
// one value. Places, the removal modes and the event editor's handling of the same alarms follow
// the same path. The clock is pinned, which makes results taken from "now" exact.
class ReminderAlertsTest : public ReminderTabsTest {
protected:
    // The application must have been started and `r` committed, since the lookup goes by
    // identifier in the application's own store. The editor is presented from the window's root,
    // so an earlier one has to be closed by Done or Cancel first.
    Ref<BV_AlarmViewController> openAlerts(const Ref<EKReminder>& r) {
        // The reminder as the application's own store holds it.
        app_->selectedReminders = {std::dynamic_pointer_cast<EKReminder>(
            app_->eventStoreInDelegate_forReminder->calendarItemWithIdentifier(r->calendarItemIdentifier()))};
        EXPECT_TRUE(app_->selectedReminders.front());
        auto editor = std::make_shared<BV_AlarmViewController>();
        editor->initWithStyle(UITableViewStyleGrouped);
        editor->setIsForReminder(true);
        UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(
            UINavigationController::withRootViewController(editor), false);
        settle();
        return editor;
    }
    // Searches all stored reminders by identifier and returns null when it is gone, which
    // alarmsOf() reports as "gone".
    Ref<EKReminder> stored(const Ref<EKReminder>& r) {
        for (const auto& s : everyStoredReminder())
            if (s->calendarItemIdentifier() == r->calendarItemIdentifier()) return s;
        return nullptr;
    }
    // Replaces the alarms of the reminder and commits at once, so an editor opened next finds
    // them.
    Ref<EKReminder> withAlarms(const Ref<EKReminder>& r, std::vector<Ref<EKAlarm>> alarms) {
        r->setAlarms(alarms);
        EXPECT_TRUE(store_->saveReminderCommitError(r, true));
        return r;
    }
    // Changes the alarm it is given and returns the same object. The proximity is set to arrival,
    // which alarmsOf() writes as 1.
    static Ref<EKAlarm> placed(Ref<EKAlarm> alarm, const std::string& title, double lat = 52.52, double lon = 13.405) {
        alarm->structuredLocation = EKStructuredLocation::locationWithTitle(title);
        alarm->structuredLocation->geoLocation = CLLocation::initWithLatitudeLongitude(lat, lon);
        alarm->proximity = EKAlarmProximityEnter;
        return alarm;
    }
    // Joins title and detail of the section's first row with a bar. "?" means that the table has
    // no cell there.
    static std::string row(const Ref<BV_AlarmViewController>& editor, long section) {
        auto cell = editor->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, section));
        return cell ? cell->textLabel()->text() + "|" + cell->detailTextLabel()->text() : "?";
    }
    // The stored alarms as "r<offset>" or "a<local time>", with "@place/proximity" for a place.
    std::vector<std::string> alarmsOf(const Ref<EKReminder>& r) {
        std::vector<std::string> out;
        auto s = stored(r);
        // Keeps a reminder that is missing apart from one without alarms, which gives an empty
        // list.
        if (!s) return {"gone"};
        NSDateFormatter f;
        f.setDateFormat("MM-dd HH:mm");
        for (const auto& a : s->alarms()) {
            // A fixed date wins over the offset, so an alarm is written in one of the two forms.
            // Offsets are cut to whole seconds.
            std::string t = a->absoluteDate ? "a" + f.stringFromDate(*a->absoluteDate)
                                            : "r" + std::to_string(long(a->relativeOffset));
            if (a->structuredLocation) t += "@" + a->structuredLocation->title + "/" + std::to_string(long(a->proximity));
            out.push_back(t);
        }
        return out;
    }
    void done() {
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        settle();
    }
    // Null means that the tap opened something other than the alert date screen, or nothing.
    // `selfRef()` gives an owning reference, so the test can keep using the screen even if it is
    // popped.
    Ref<BV_SelectAlarmDateViewController> tapAlert(const Ref<BV_AlarmViewController>& editor, long section) {
        EXPECT_TRUE(UIAutomation::tapRow(section, 0));
        settle();
        auto* top = editor->navigationController()->topViewController();
        auto* picker = dynamic_cast<BV_SelectAlarmDateViewController*>(top);
        return picker ? std::dynamic_pointer_cast<BV_SelectAlarmDateViewController>(picker->selfRef()) : nullptr;
    }
    // Follows the chain of presented controllers to the last one, because the picker is presented
    // over the editor, which is itself presented over the tabs. Null is returned when the topmost
    // controller is not a navigation controller with the picker at its root.
    static BV_StructuredLocationViewController* shownLocationPicker() {
        UIViewController* top = UIWindow::keyWindow()->rootViewController().get();
        while (top && top->presentedViewController()) top = top->presentedViewController();
        auto* nav = dynamic_cast<UINavigationController*>(top);
        return nav ? dynamic_cast<BV_StructuredLocationViewController*>(nav->viewControllers().front().get()) : nullptr;
    }
};

// Due 10:00 on 2026-12-20 (Berlin); the clock is pinned at 2026-12-18 15:00.
TEST_F(ReminderAlertsTest, AlarmsLoadAgainstTheDueDateAndComeBackAsTheyWere) {
    struct Case {
        const char* what;
        std::optional<NSDateComponents> due;
        // Decides the form of an alarm at the due time itself: a repeating reminder keeps offset
        // 0, one that does not repeat gets the due date as a fixed moment.
        bool repeats;
        Ref<EKAlarm> alarm;
        const char* shown;   // "title|detail"
        const char* written; // after Done without a change
    };
    // Makes a new rule for each call, so no two reminders share one.
    auto repeatsDaily = [] {
        return EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1, std::nullopt);
    };
    // Offsets are in seconds: -900 is shown as 15 minutes before, and 90000, which is 25 hours, as
    // 1 day and 1 hour after. The sign picks "before" or "after", and 0 or a fixed moment gives
    // "on date". Without a due date there is nothing to measure against, so the detail says so,
    // but the offset is kept when written back.
    const Case cases[] = {
        {"15 minutes before", due(2026, 12, 20, 10, 0), false, EKAlarm::alarmWithRelativeOffset(-900),
         "before| 15 minute(s)", "r-900"},
        // An alarm after the due time reads as its own offset from the due time.
        {"+25 h at 10:00", due(2026, 12, 20, 10, 0), false, EKAlarm::alarmWithRelativeOffset(25 * 3600),
         "after| 1 day(s) 1 hour(s)", "r90000"},
        {"+1 h at 10:00", due(2026, 12, 20, 10, 0), false, EKAlarm::alarmWithRelativeOffset(3600),
         "after| 1 hour(s)", "r3600"},
        {"at the due time", due(2026, 12, 20, 10, 0), false, EKAlarm::alarmWithRelativeOffset(0),
         "on date|12/20/26, 10:00 AM", "a12-20 10:00"},
        // A repeating reminder keeps it relative, so it rings for every occurrence.
        {"at the due time, repeating", due(2026, 12, 20, 10, 0), true, EKAlarm::alarmWithRelativeOffset(0),
         "on date|12/20/26, 10:00 AM", "r0"},
        {"no due date, before", std::nullopt, false, EKAlarm::alarmWithRelativeOffset(-900),
         "before|no due date", "r-900"},
        {"no due date, after", std::nullopt, false, EKAlarm::alarmWithRelativeOffset(7200),
         "after|no due date", "r7200"},
        {"no due date, relative 0", std::nullopt, false, EKAlarm::alarmWithRelativeOffset(0), "on date|", "r0"},
        {"a fixed moment", due(2026, 12, 20, 10, 0), false,
         EKAlarm::alarmWithAbsoluteDate(local(2026, 12, 19, 8, 30)), "on date|12/19/26, 8:30 AM", "a12-19 08:30"},
        // A place at the due date: an absolute alarm at the due date, with the place, on arrival.
        {"a place at the due date", due(2026, 12, 20, 10, 0), false,
         placed(EKAlarm::alarmWithRelativeOffset(0), "Berlin"), "on date|12/20/26, 10:00 AM - Location : Berlin",
         "a12-20 10:00@Berlin/1"},
        // A place without a due date: an alarm at the moment of Done.
        {"a place, no due date", std::nullopt, false, placed(EKAlarm::alarmWithRelativeOffset(0), "Berlin"),
         "on date| - Location : Berlin", "a12-18 15:00@Berlin/1"},
    };
    auto errands = list("Errands");
    start();
    // The application runs on through all cases. Each makes its own reminder, and done() closes
    // the editor so that the next can be presented.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = reminder(errands, c.what, c.due);
        if (c.repeats) r->addRecurrenceRule(repeatsDaily());
        withAlarms(r, {c.alarm});
        auto editor = openAlerts(r);
        EXPECT_EQ(row(editor, 0), c.shown);
        done();
        EXPECT_EQ(alarmsOf(r), std::vector<std::string>{c.written});
    }
}

TEST_F(ReminderAlertsTest, AnEditedPositiveEntryIsStoredAsItsOwnOffset) {
    auto errands = list("Errands");
    auto r = reminder(errands, "Dentist", due(2026, 12, 20, 10, 0));
    save();
    start();
    auto editor = openAlerts(r);
    // Calls the editor's write-back directly, without the alert date screen. The reminder has no
    // alarm yet, so this makes its first entry: 7200 seconds and no fixed date.
    editor->setTimeIntervalAndDate(0, 2 * 3600, std::nullopt); // 2 hours after the due time
    done();
    EXPECT_EQ(alarmsOf(r), std::vector<std::string>{"r7200"}); // 12:00, two hours after the due time
}

// One imported alarm on an event starting, and on a reminder due, at the same moment: the event
// editor and the reminder editor show the same kind and duration and write back the same alarm.
TEST_F(ReminderAlertsTest, TheEventAndTheReminderEditorsAgreeOnEveryAlarm) {
    struct Trigger {
        const char* line;   // the VALARM's TRIGGER line
        const char* title;  // the row's title
        const char* detail; // the duration shown ("" for "on date")
    };
    const Trigger triggers[] = {
        {"TRIGGER:PT2H", "after", " 2 hour(s)"},
        {"TRIGGER:-PT15M", "before", " 15 minute(s)"},
        {"TRIGGER:PT25H", "after", " 1 day(s) 1 hour(s)"},
        {"TRIGGER:PT0S", "on date", ""},
        {"TRIGGER;VALUE=DATE-TIME:20261219T073000Z", "on date", ""},
    };
    // Chosen so that alarms cross midnight: 15 minutes before 0:00 falls on the day before, and
    // two hours after 23:30 on the day after.
    const std::pair<int, int> times[] = {{0, 0}, {10, 0}, {23, 30}};
    std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Calendar//EN\r\n";
    // Joins the two indices into the title shared by an event and a reminder, for example "0-1"
    // for the first trigger at 10:00. It is the key by which both are found again after the
    // import.
    auto name = [](size_t t, size_t h) { return std::to_string(t) + "-" + std::to_string(h); };
    for (size_t t = 0; t < std::size(triggers); ++t)
        for (size_t h = 0; h < std::size(times); ++h) {
            char when[32];
            // The hour and the minute are padded to two digits, so 10 and 0 give 20261220T100000.
            // There is no Z at the end, so the time is local and not UTC.
            snprintf(when, sizeof when, "20261220T%02d%02d00", times[h].first, times[h].second);
            const std::string alarm = std::string("BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\n") +
                                      triggers[t].line + "\r\nEND:VALARM\r\n";
            // The event and the to-do share title, moment and alarm block. Their UIDs differ by
            // the letter in front, so the import sees two separate items.
            ics += "BEGIN:VEVENT\r\nUID:e" + name(t, h) + "\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:" + name(t, h) +
                   "\r\nDTSTART:" + when + "\r\nDURATION:PT1H\r\n" + alarm + "END:VEVENT\r\n";
            ics += "BEGIN:VTODO\r\nUID:r" + name(t, h) + "\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:" + name(t, h) +
                   "\r\nDUE:" + when + "\r\n" + alarm + "END:VTODO\r\n";
        }
    ics += "END:VCALENDAR\r\n";
    const std::string path = Device::current().folder() + "/alarms.ics";
    ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPathContentsAttributes(path, ics));
    EKICalendarImportOptions options;
    options.calendarName = "Home";
    NSError error;
    ASSERT_TRUE(EKICalendarImportFile(store_, path, options, nullptr, &error)) << error.localizedDescription;
    start();
    // Makes the events store only if the launch has not, so that a store already in use is not
    // replaced.
    if (!app_->eventStoreInDelegate) app_->eventStoreInDelegate = EKEventStore::make();
    const Ref<EKEventStore> events = app_->eventStoreInDelegate;
    std::map<std::string, Ref<EKEvent>> eventByTitle;
    // The range reaches from the 19th to the 22nd, which takes in all the events of the 20th.
    for (const auto& e : events->eventsMatchingPredicate(
             events->predicateForEventsWithStartDateEndDateCalendars(local(2026, 12, 19), local(2026, 12, 22), std::nullopt)))
        eventByTitle[e->title] = e;
    std::map<std::string, Ref<EKReminder>> reminderByTitle;
    for (const auto& r : everyStoredReminder()) reminderByTitle[r->title] = r;
    // The stored alarm as "r<offset>" or "a<seconds since 1970>".
    auto written = [](const std::vector<Ref<EKAlarm>>& alarms) {
        std::vector<std::string> out;
        for (const auto& a : alarms)
            out.push_back(a->absoluteDate ? "a" + std::to_string(long(a->absoluteDate->timeIntervalSince1970()))
                                          : "r" + std::to_string(long(a->relativeOffset)));
        return out;
    };
    for (size_t t = 0; t < std::size(triggers); ++t)
        for (size_t h = 0; h < std::size(times); ++h) {
            const std::string title = name(t, h);
            SCOPED_TRACE(std::string(triggers[t].line) + " at " + std::to_string(times[h].first) + ":" +
                         std::to_string(times[h].second));
            ASSERT_TRUE(eventByTitle.count(title) && reminderByTitle.count(title));
            Ref<EKEvent> event = eventByTitle[title];
            // The event editor.
            app_->selectedEvents = {event};
            auto eventEditor = std::make_shared<AlarmViewController>();
            eventEditor->initWithStyle(UITableViewStyleGrouped);
            UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(
                UINavigationController::withRootViewController(eventEditor), false);
            settle();
            auto cell = eventEditor->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
            ASSERT_TRUE(cell);
            // Both texts are read before Done, which closes the editor and takes its table away.
            const std::string eventTitle = cell->textLabel()->text(), eventDetail = cell->detailTextLabel()->text();
            done();
            // The reminder editor.
            auto reminderEditor = openAlerts(reminderByTitle[title]);
            const std::string reminderRow = row(reminderEditor, 0);
            done();
            EXPECT_EQ(eventTitle, triggers[t].title);
            EXPECT_EQ(reminderRow.substr(0, reminderRow.find('|')), triggers[t].title);
            // An "on date" row shows a formatted date and no duration, so its detail is not
            // compared here. Otherwise the reminder's row must match exactly, while the event's
            // detail has to contain the duration without its leading space.
            if (*triggers[t].detail) {
                EXPECT_NE(eventDetail.find(std::string(triggers[t].detail).substr(1)), std::string::npos) << eventDetail;
                EXPECT_EQ(reminderRow, std::string(triggers[t].title) + "|" + triggers[t].detail);
            }
            // A store made after both Done taps reads what was saved, not the objects the editors
            // changed.
            auto fresh = EKEventStore::make();
            auto storedEvent = std::dynamic_pointer_cast<EKEvent>(fresh->calendarItemWithIdentifier(event->calendarItemIdentifier()));
            auto storedReminder = stored(reminderByTitle[title]);
            ASSERT_TRUE(storedEvent && storedReminder);
            // At the start itself the event keeps its relative 0 and a reminder that does not
            // repeat gets the due date as a fixed moment: both ring then.
            auto rings = [](const std::vector<Ref<EKAlarm>>& alarms, NSDate reference) {
                // Turns both forms into the moment of ringing: a fixed date as it is, an offset
                // added to the reference. With an event at 10:00, offset 0 and a fixed 10:00 give
                // the same number.
                std::vector<double> out;
                for (const auto& a : alarms)
                    out.push_back(a->absoluteDate ? a->absoluteDate->timeIntervalSince1970()
                                                  : reference.timeIntervalSince1970() + a->relativeOffset);
                return out;
            };
            // The event's start serves as reference for the reminder too, because its due date is
            // the same moment.
            EXPECT_EQ(rings(storedEvent->alarms(), event->startDate), rings(storedReminder->alarms(), event->startDate));
            EXPECT_EQ(written(storedReminder->alarms()).size(), 1u);
            // Index 3 is the trigger of zero duration, the one case where the event and the
            // reminder store the same moment in different forms.
            if (t != 3) {
                EXPECT_EQ(written(storedEvent->alarms()), written(storedReminder->alarms()));
            }
        }
    // The reminder due 10:00 with its alarm two hours after: +7200, ringing at 12:00.
    EXPECT_EQ(written(stored(reminderByTitle[name(0, 1)])->alarms()), std::vector<std::string>{"r7200"});
}

// "Second Alert" with no alert yet: the screen's first write-back (presenting the location
// picker) makes the entry, the one on going back updates it with the place: one alarm.
TEST_F(ReminderAlertsTest, SecondAlertWithAPlaceGivesOneAlarmWithItsPlace) {
    auto errands = list("Errands");
    auto r = reminder(errands, "Pick up parcel", due(2026, 12, 20, 10, 0));
    save();
    start();
    auto editor = openAlerts(r);
    // Section 1 is tapped while there is no first alert. The entry made there still becomes the
    // first one, so it is read from section 0 at the end.
    auto screen = tapAlert(editor, 1);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->numberOfSectionsInTableView(*screen->tableView()), 2);
    ASSERT_TRUE(UIAutomation::setDate(local(2026, 12, 20, 9, 0)));
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    settle();
    BV_StructuredLocationViewController* picker = shownLocationPicker();
    ASSERT_NE(picker, nullptr);
    // The entry already exists while the picker is still up, before a place has been chosen or the
    // screen left.
    EXPECT_EQ(editor->theNewAlarmsDictArray.size(), 1u);
    auto place = EKStructuredLocation::locationWithTitle("Post office");
    place->geoLocation = CLLocation::initWithLatitudeLongitude(52.5, 13.4);
    // Puts the place straight into the picker, in place of a search. The Done that follows is the
    // picker's, not the editor's.
    picker->location = place;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    EXPECT_EQ(screen->theLocation, place);
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    // Still one entry: the second write-back found the one made before and updated it. Had it
    // added another, the reminder would ring twice.
    ASSERT_EQ(editor->theNewAlarmsDictArray.size(), 1u);
    EXPECT_EQ(row(editor, 0), "on date|12/20/26, 9:00 AM - Location : Post office");
    done();
    // Nothing in this test sets a proximity, yet the stored alarm has 1: an alert with a place is
    // written to go off on arrival.
    EXPECT_EQ(alarmsOf(r), std::vector<std::string>{"a12-20 09:00@Post office/1"});
}

// The location picker gets a copy of the reminder's alarm; Cancel in the picker and in the
// editor leaves the stored alarm and its place as they were.
TEST_F(ReminderAlertsTest, CancelAnywhereLeavesTheAlarmAsItWas) {
    auto errands = list("Errands");
    auto r = reminder(errands, "Gym", due(2026, 12, 20, 10, 0));
    // Ten minutes before the due time, with a place, so the final check can see both the offset
    // and the place unchanged.
    withAlarms(r, {placed(EKAlarm::alarmWithRelativeOffset(-600), "Old gym")});
    start();
    auto editor = openAlerts(r);
    auto screen = tapAlert(editor, 0);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    settle();
    BV_StructuredLocationViewController* picker = shownLocationPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->theAlarm && picker->location);
    EXPECT_NE(picker->theAlarm.get(), app_->selectedReminders.front()->alarms().front().get());
    // Changes the picker's own object. If it shared its location with the alarm or with the alert
    // screen, the new title would show there in spite of Cancel.
    picker->location->title = "New gym";
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();
    EXPECT_EQ(screen->theLocation->title, "Old gym");
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    // This is the editor's Cancel. It is checked twice below: on the reminder in memory and on the
    // one in the store.
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();
    EXPECT_EQ(app_->selectedReminders.front()->alarms().front()->structuredLocation->title, "Old gym");
    EXPECT_EQ(alarmsOf(r), std::vector<std::string>{"r-600@Old gym/1"});
}

// A "before" of zero length counts as no alert, so there is no entry that could hold the place,
// and Done stores no alarm.
TEST_F(ReminderAlertsTest, APlaceOnAZeroDurationBeforeIsNotKept) {
    auto errands = list("Errands");
    auto r = reminder(errands, "Bank", due(2026, 12, 20, 10, 0));
    save();
    start();
    auto editor = openAlerts(r);
    auto screen = tapAlert(editor, 0);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // "before", every wheel at 0
    screen->theLocation = EKStructuredLocation::locationWithTitle("Bank");
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    EXPECT_TRUE(editor->theNewAlarmsDictArray.empty());
    done();
    EXPECT_TRUE(alarmsOf(r).empty());
}

// Mode 1 clears the alarms of the selected reminder, mode 2 those of the listed reminders in the
// chosen list. Tea is selected for the second part but lies in Errands, so it keeps its alarm
// while Report in Work loses its own.
TEST_F(ReminderAlertsTest, RemovalByReminderAndByList) {
    auto errands = list("Errands");
    auto work = list("Work");
    auto milk = reminder(errands, "Milk");
    auto tea = reminder(errands, "Tea");
    auto report = reminder(work, "Report");
    for (const auto& r : {milk, tea, report}) withAlarms(r, {EKAlarm::alarmWithRelativeOffset(-60)});
    // Both lists must be chosen before the list screen opens, because removal by list works on the
    // reminders listed there.
    chooseLists({errands, work});
    auto& l = openList();
    settle();

    // By reminder: only the selected one.
    auto editor = openAlerts(milk);
    ASSERT_TRUE(UIAutomation::setSwitch("Remove Alert", true));
    EXPECT_EQ(editor->theTypeOfRemovingAlert, 1);
    done();
    EXPECT_TRUE(alarmsOf(milk).empty());
    EXPECT_EQ(alarmsOf(tea).size(), 1u);

    // By list: every listed reminder of the list chosen under "Calendar:", the selected one not
    // among them.
    editor = openAlerts(tea);
    ASSERT_TRUE(UIAutomation::setSwitch("Remove Alert", true));
    // The removal section is the last one, and its number depends on how many alert sections stand
    // before it, so it is counted instead of written down.
    const long removal = editor->numberOfSectionsInTableView(*editor->tableView()) - 1;
    ASSERT_TRUE(UIAutomation::tapRow(removal, 2));
    // Mode 2 takes effect after this confirmation; turning the switch on had set mode 1.
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_EQ(editor->theTypeOfRemovingAlert, 2);
    EXPECT_EQ(row(editor, removal), "Remove Alert|");
    ASSERT_TRUE(UIAutomation::tapRow(removal, 3)); // "Calendar:"
    settle();
    auto* chooser = dynamic_cast<SelectCalendarTableViewController*>(editor->navigationController()->topViewController());
    ASSERT_NE(chooser, nullptr);
    // The choice is kept on the reminder list screen and not in the editor, so that is where the
    // test looks before and after.
    EXPECT_FALSE(l.destineCalendar); // nothing preset
    long workRow = -1;
    // Finds the row by title, so the order of the lists does not matter. If "Work" is missing, the
    // -1 stops the test below.
    for (long i = 0; i < (long)chooser->calendarArray.size(); ++i)
        if (chooser->calendarArray[size_t(i)]->title == "Work") workRow = i;
    ASSERT_GE(workRow, 0);
    ASSERT_TRUE(UIAutomation::tapRow(1, workRow));
    // The list is set by the tap itself, before the chooser is left.
    ASSERT_TRUE(l.destineCalendar);
    EXPECT_EQ(l.destineCalendar->title, "Work");
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    done();
    EXPECT_TRUE(alarmsOf(report).empty());
    EXPECT_EQ(alarmsOf(tea).size(), 1u);
}

TEST_F(ReminderAlertsTest, NoSelectionAndReadOnlyListsAreRefused) {
    auto errands = list("Errands");
    auto r = reminder(errands, "Milk");
    save();
    start();
    // No reminder selected: an alert row asks for one.
    app_->selectedReminders.clear();
    // Built by hand, because openAlerts() would fill the selection that has to be empty here.
    auto editor = std::make_shared<BV_AlarmViewController>();
    editor->initWithStyle(UITableViewStyleGrouped);
    editor->setIsForReminder(true);
    UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(
        UINavigationController::withRootViewController(editor), false);
    settle();
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    EXPECT_NE(UIAutomation::screenText().find("Select Reminder First"), std::string::npos);
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    // Closes this editor, since the root controller must be free for the next one.
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();

    // "by calendar" for a reminder of a read-only list.
    auto editorOfReadOnly = openAlerts(r);
    // Set on the calendar object that the selected reminder holds in memory; nothing is saved. It
    // is set back further down, before the part about the destination list.
    app_->selectedReminders.front()->calendar->immutable_ = true;
    ASSERT_TRUE(UIAutomation::setSwitch("Remove Alert", true));
    ASSERT_TRUE(UIAutomation::tapRow(editorOfReadOnly->numberOfSectionsInTableView(*editorOfReadOnly->tableView()) - 1, 2));
    EXPECT_NE(UIAutomation::screenText().find("Not Allowed!"), std::string::npos);
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    // The refusal leaves the mode where the switch had put it, on the selected reminder.
    EXPECT_EQ(editorOfReadOnly->theTypeOfRemovingAlert, 1);
    app_->selectedReminders.front()->calendar->immutable_ = false;
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();

    // A read-only destination list: the first Done refuses and stays, a second goes on.
    auto holidays = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeReminder, store_);
    holidays->title = "Shared";
    holidays->immutable_ = true;
    ASSERT_TRUE(app_->theReminderListViewController);
    // Normally the chooser sets this. Here it points to a read-only list that was never saved, and
    // the mode is set directly two lines on.
    app_->theReminderListViewController->destineCalendar = holidays;
    editor = openAlerts(r);
    editor->theTypeOfRemovingAlert = 2;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_NE(UIAutomation::screenText().find("Not allowed to remove alert!"), std::string::npos);
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(editor->navigationController()->presentingViewController());
    done();
    // The editor counts as closed when it has left its navigation controller or when that is no
    // longer presented. The first half also keeps the second from following a null pointer.
    EXPECT_FALSE(editor->navigationController() && editor->navigationController()->presentingViewController());
}

TEST_F(ReminderAlertsTest, TheEditorsAlertRowOpensTheEditorAndShowsCustomAfterDone) {
    auto errands = list("Errands");
    auto r = reminder(errands, "Milk", due(2026, 12, 20, 10, 0));
    save();
    chooseLists({errands});
    openList();
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    settle();
    ASSERT_TRUE(UIAutomation::tapRow(3, 0)); // "Alert"
    settle();
    // The reminder editor hands its reminder over by the same selection that openAlerts() fills in
    // the other tests. After Done it is empty again.
    ASSERT_EQ(app_->selectedReminders.size(), 1u);
    EXPECT_NE(UIAutomation::screenText().find("Navigation: Cancel | Alert | Done"), std::string::npos)
        << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    settle();
    ASSERT_TRUE(UIAutomation::goBack()); // "on date" at now
    settle();
    done();
    EXPECT_TRUE(app_->selectedReminders.empty());
    EXPECT_NE(UIAutomation::screenText().find("Custom"), std::string::npos) << UIAutomation::screenText();
    // The alert date screen was left untouched, so the alarm is at the pinned now, 18 December
    // 15:00, and not at the due date on the 20th.
    EXPECT_EQ(alarmsOf(r), std::vector<std::string>{"a12-18 15:00"});
}

} // namespace
