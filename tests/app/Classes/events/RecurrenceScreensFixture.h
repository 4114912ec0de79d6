#pragma once
// The repeat editor as the events list's tools sheet opens it: the selected event put into the
// application's selectedEvents, the editor made grouped and presented as the root of a new
// navigation controller. Events live in the application's event store, in a zone of the test's
// choice, with the clock pinned.
#include <gtest/gtest.h>
#include "Classes/events/RecurrenceViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "eventkit/EventKit.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSTimeZone.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"

class RecurrenceScreensTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        Device::current().setSystemVersion("6.0");
        useZone("Europe/Berlin");
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    }
    void TearDown() override {
        LaunchFixture::TearDown();
        PlatformClock::unpin();
    }
    static void useZone(const std::string& zone) {
        Device::current().setTimeZoneName(zone);
        NSTimeZone::setDefaultTimeZone(nullptr);
        PlatformClock::pin(at(2026, 3, 1, 9));
    }
    static NSDate at(int y, int mo, int d, int h = 0, int mi = 0) {
        NSDateComponents c;
        c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = 0;
        c.timeZone = NSTimeZone::defaultTimeZone();
        return *c.date();
    }
    QuillbookAppDelegate& start() {
        QuillbookAppDelegate& app = launch();
        closeWelcome();
        // A store of this test's device (the shared one is made once per process).
        app.eventStoreInDelegate = EKEventStore::make();
        return app;
    }
    static Ref<EKEvent> addEvent(QuillbookAppDelegate& app, const std::string& title, NSDate start, NSDate end,
                                 Ref<EKRecurrenceRule> rule = nullptr, bool allDay = false) {
        auto e = EKEvent::eventWithEventStore(app.eventStoreInDelegate);
        e->title = title;
        e->startDate = start;
        e->endDate = end;
        e->allDay = allDay;
        e->calendar = app.eventStoreInDelegate->defaultCalendarForNewEvents();
        if (rule) e->setRecurrenceRules({rule});
        NSError error;
        EXPECT_TRUE(app.eventStoreInDelegate->saveEventSpanCommitError(e, EKSpanFutureEvents, true, &error))
            << error.localizedDescription;
        return e;
    }
    // The event as a new store object reads it from the file.
    static Ref<EKEvent> stored(const Ref<EKEvent>& e) {
        return EKEventStore::make()->eventWithIdentifier(*e->eventIdentifier());
    }
    Ref<RecurrenceViewController> open(QuillbookAppDelegate& app, std::vector<Ref<EKEvent>> selected) {
        app.selectedEvents = std::move(selected);
        auto editor = std::make_shared<RecurrenceViewController>();
        editor->initWithStyle(UITableViewStyleGrouped);
        UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(
            UINavigationController::withRootViewController(editor), false);
        UIAutomation::waitUntilIdle(5);
        return editor;
    }
    static bool presented(const Ref<RecurrenceViewController>& editor) {
        return editor->navigationController() && editor->navigationController()->presentingViewController();
    }
    static std::string detail(const Ref<RecurrenceViewController>& editor, long section, long row) {
        auto cell = editor->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, section));
        return cell && cell->detailTextLabel() ? cell->detailTextLabel()->text() : "?";
    }
    static std::string text(const Ref<RecurrenceViewController>& editor, long section, long row) {
        auto cell = editor->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, section));
        return cell ? cell->textLabel()->text() : "?";
    }
    static UIViewController* top(const Ref<RecurrenceViewController>& editor) {
        return editor->navigationController() ? editor->navigationController()->topViewController() : nullptr;
    }
    static void waitIdle() { UIAutomation::waitUntilIdle(5); }
};
