/*
 * Puts the events tab into a known state so that tests can compare exact dates and lists. A test
 * first saves the events it wants in the first read, then opens the list, which launches the
 * application and hands back the controller to inspect. Dates built by the tests and the pinned
 * clock share one default time zone, so the zone has to be set before either is made. After a step
 * that changes what is shown, a test settles before it looks.
 */
#pragma once
// The application launched on a temporary device in Europe/Berlin with calendar access and
// the clock pinned at Sunday 15 March 2026, 10:00; events saved by "another application" (a
// store of its own) before or while the "Events" tab shows.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/events/AllMyEventViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "eventkit/EventKit.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSTimeZone.h"
#include "uikit/UINavigationController.h"

class EventsListFixture : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        Device::current().setSystemVersion("6.0");
        Device::current().setTimeZoneName("Europe/Berlin");
        // Clears any default zone set earlier; this has to come before the pin below, because at()
        // reads the default zone to place 10:00.
        NSTimeZone::setDefaultTimeZone(nullptr);
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        PlatformClock::pin(at(2026, 3, 15, 10, 0));
    }
    void TearDown() override {
        // The clock stays pinned until the base class has finished tearing down.
        LaunchFixture::TearDown();
        PlatformClock::unpin();
    }
    // Hours, minutes and seconds default to zero, so at(2026, 6, 30) is the midnight that begins
    // 30 June in the default zone.
    static NSDate at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        NSDateComponents c;
        c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = s;
        c.timeZone = NSTimeZone::defaultTimeZone();
        return *c.date();
    }
    struct EventSpec {
        std::string title;
        NSDate start;
        NSTimeInterval length = 3600;
        std::optional<std::string> location = std::nullopt;
        std::optional<std::string> notes = std::nullopt;
        Ref<EKRecurrenceRule> rule = nullptr;
        bool allDay = false;
    };
    // Saved through a store of its own; returns that store's event.
    static Ref<EKEvent> addEvent(const EventSpec& spec, const std::string& calendarTitle = "") {
        auto store = EKEventStore::make();
        auto e = EKEvent::eventWithEventStore(store);
        e->title = spec.title;
        e->startDate = spec.start;
        e->endDate = spec.start.dateByAddingTimeInterval(spec.length);
        e->location = spec.location;
        e->notes = spec.notes;
        e->allDay = spec.allDay;
        if (spec.rule) e->setRecurrenceRules({spec.rule});
        e->calendar = store->defaultCalendarForNewEvents();
        if (!calendarTitle.empty()) {
            // No break here: if several calendars share the title, the last one is taken.
            for (const auto& c : store->calendarsForEntityType(EKEntityTypeEvent))
                if (c->title == calendarTitle) e->calendar = c;
            // The title still differs only when the loop found no match; the new calendar is then
            // committed before the event that refers to it is saved.
            if (e->calendar->title != calendarTitle) {
                auto c = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, store);
                c->title = calendarTitle;
                EXPECT_TRUE(store->saveCalendarCommitError(c, true));
                e->calendar = c;
            }
        }
        EXPECT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true));
        return e;
    }
    static Ref<EKEvent> addEvent(const std::string& title, NSDate start) { return addEvent(EventSpec{title, start}); }

    // Launches, closes the welcome and opens the tab; the change notices of earlier saves have
    // come in.
    AllMyEventViewController& openList() {
        QuillbookAppDelegate& app = launch();
        app_ = &app;
        closeWelcome();
        EXPECT_TRUE(UIAutomation::tapTab("Events"));
        settle();
        return *app.theAllEventViewController;
    }
    static void settle() {
        UIAutomation::waitUntilIdle(10);
        // The condition is never true, so the main loop keeps running for the whole 0.3 limit and
        // late notices get handled.
        runMainLoopUntil([] { return false; }, 0.3);
    }
    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // content.
    static std::vector<std::string> titles(const std::vector<Ref<EKEvent>>& events) {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e->title);
        return out;
    }
    // Null until openList() sets it.
    QuillbookAppDelegate* app_ = nullptr;
};
