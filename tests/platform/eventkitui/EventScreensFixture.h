/*
 * Gives each test a fresh device, store and application, then helpers to fill the store, put a
 * controller on screen and read back the result. saved() and calendar() commit through the shared
 * `store`, while fetch() reads through a new one, so it sees only what was committed. show() and
 * present() run the main loop until the controller is visible, which must happen before a test
 * taps or reads the screen.
 */
#pragma once
// A temporary device in Europe/Berlin with calendar access, a store with the calendars
// "Calendar" (default), "Birthdays" (read-only) and "Work", and a window whose navigation controller shows the screen
// under test.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimeZone.h"
#include "uikit/UIApplication.h"
#include "uikit/UIAutomation.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UIScreen.h"
#include "uikit/UIWindow.h"

class EventScreensFixture : public ::testing::Test {
protected:
    // The device is configured before the store is made, so the store opens in the temporary
    // folder with access already granted. A failed ASSERT here skips the test body.
    void SetUp() override {
        Device::useTemporaryFolder();
        Device::current().setSystemVersion("6.0");
        Device::current().setTimeZoneName("Europe/Berlin");
        // Clears an explicitly set default, so the default zone that at() and saved() use follows
        // the device's zone.
        NSTimeZone::setDefaultTimeZone(nullptr);
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
        UIApplication::sharedApplication().resetForTesting();
        store = EKEventStore::make();
        home = store->defaultCalendarForNewEvents();
        ASSERT_TRUE(home);
        work = calendar("Work");
        for (const auto& c : store->calendarsForEntityType(EKEntityTypeEvent))
            if (c->type() == EKCalendarTypeBirthday) readOnly = c;
        ASSERT_TRUE(readOnly);
    }
    // Overlays go first, then the window lets go of its controllers, and the application is reset
    // last.
    void TearDown() override {
        UIOverlayStack::clear();
        if (auto w = UIWindow::keyWindow()) w->setRootViewController(nullptr);
        UIApplication::sharedApplication().resetForTesting();
    }

    Ref<EKCalendar> calendar(const std::string& title) {
        auto c = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, store);
        c->title = title;
        EXPECT_TRUE(store->saveCalendarCommitError(c, true));
        return c;
    }

    // Shows `root` in a navigation controller in a key window.
    Ref<UINavigationController> show(const Ref<UIViewController>& root) {
        nav = UINavigationController::withRootViewController(root);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        runMainLoopUntil([&] { return root->isVisible(); }, 2);
        return nav;
    }
    // Presents `controller` modally over an empty screen in a key window.
    void present(const Ref<UIViewController>& controller) {
        // The empty base is shown first because a controller can only present from one that is
        // already on screen.
        auto base = std::make_shared<UIViewController>();
        base->init();
        show(base);
        base->presentViewControllerAnimatedCompletion(controller, false);
        runMainLoopUntil([&] { return controller->isVisible(); }, 2);
    }

    // A wall-clock time in the default zone: at(2026, 3, 10, 9, 0) is 9:00 in Berlin, 8:00 UTC.
    static NSDate at(int y, int mo, int d, int h = 0, int mi = 0) {
        NSDateComponents c;
        c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = 0;
        c.timeZone = NSTimeZone::defaultTimeZone();
        return *c.date();
    }

    // `length` is elapsed seconds, not calendar time, so a full day at the spring clock change
    // takes 23 * 3600. Without `in` the event goes to the default calendar.
    Ref<EKEvent> saved(const std::string& title, NSDate start, NSTimeInterval length = 3600,
                       Ref<EKRecurrenceRule> rule = nullptr, Ref<EKCalendar> in = nullptr) {
        auto e = EKEvent::eventWithEventStore(store);
        e->title = title;
        e->startDate = start;
        e->endDate = start.dateByAddingTimeInterval(length);
        e->calendar = in ? in : home;
        e->timeZone = NSTimeZone::defaultTimeZone();
        if (rule) e->addRecurrenceRule(rule);
        NSError error;
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true, &error)) << error.localizedDescription;
        return e;
    }
    std::vector<Ref<EKEvent>> fetch(NSDate from, NSDate to) {
        auto fresh = EKEventStore::make();
        auto events = fresh->eventsMatchingPredicate(fresh->predicateForEventsWithStartDateEndDateCalendars(from, to, std::nullopt));
        // Sorted by start so that tests can pick events by index.
        std::sort(events.begin(), events.end(), [](const Ref<EKEvent>& a, const Ref<EKEvent>& b) {
            return a->startDate < b->startDate;
        });
        return events;
    }
    // Matches any part of the screen's text, so a short word is also found inside a longer one.
    static bool screenShows(const std::string& text) {
        return UIAutomation::screenText().find(text) != std::string::npos;
    }

    Ref<EKEventStore> store;
    Ref<EKCalendar> home, work, readOnly;
    Ref<UINavigationController> nav;
    Ref<UIWindow> window;
};
