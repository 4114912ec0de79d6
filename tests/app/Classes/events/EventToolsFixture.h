#pragma once
// The events list with the bulk tools: events checked by key, the tools sheet chosen by its
// button titles, and the job waited for until its end reached the main thread.
#include "Classes/QuillbookAppDelegate.h"
#include "addressbook/AddressBook.h"
#include "eventkit/EKInternal.h"
#include "Classes/events/MoveEventTableViewController.h"
#include "Classes/events/SelectCalendarTableViewController.h"
#include "app/Classes/events/EventsListFixture.h"

class EventToolsFixture : public EventsListFixture {
protected:
    // The listed occurrences with the title, in list order.
    static std::vector<Ref<EKEvent>> listed(const AllMyEventViewController& list, const std::string& title) {
        std::vector<Ref<EKEvent>> out;
        for (const auto& e : list.eventsArray)
            if (e->title == title) out.push_back(e);
        return out;
    }
    void check(const std::vector<Ref<EKEvent>>& events) {
        for (const auto& e : events) app_->selectedEvents.add(e);
    }
    // The tools button and one of its tools.
    static void tool(const std::string& title) {
        ASSERT_TRUE(UIAutomation::tapBarButton("Action"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton(title));
    }
    static void waitForJob() {
        UIAutomation::waitUntilIdle(30);
        settle();
    }
    // Every stored occurrence of the title over 2025-2028, read by a store of its own.
    static std::vector<Ref<EKEvent>> stored(const std::string& title) {
        auto store = EKEventStore::make();
        std::vector<Ref<EKEvent>> out;
        auto p = store->predicateForEventsWithStartDateEndDateCalendars(at(2025, 1, 1), at(2028, 1, 1), std::nullopt);
        for (const auto& e : store->eventsMatchingPredicate(p))
            if (e->title == title) out.push_back(e);
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->startDate < b->startDate; });
        return out;
    }
    static std::vector<NSDate> starts(const std::vector<Ref<EKEvent>>& events) {
        std::vector<NSDate> out;
        for (const auto& e : events) out.push_back(e->startDate);
        return out;
    }
    static Ref<EKCalendar> calendarNamed(const std::string& title) {
        auto store = EKEventStore::make();
        for (const auto& c : store->calendarsForEntityType(EKEntityTypeEvent))
            if (c->title == title) return c;
        return nullptr;
    }
    // An event in a subscribed (read-only) calendar of the title, as a subscription fills it.
    static Ref<EKEvent> addReadOnlyEvent(const std::string& title, NSDate start, const std::string& calendarTitle) {
        auto store = EKEventStore::make();
        Ref<EKCalendar> c;
        for (const auto& each : store->calendarsForEntityType(EKEntityTypeEvent))
            if (each->title == calendarTitle) c = each;
        if (!c) {
            c = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, store);
            c->title = calendarTitle;
            c->subscribed_ = true;
            c->type_ = EKCalendarTypeSubscription;
            EXPECT_TRUE(store->saveCalendarCommitError(c, true));
        }
        auto e = EKEvent::eventWithEventStore(store);
        e->title = title;
        e->startDate = start;
        e->endDate = start.dateByAddingTimeInterval(3600);
        e->calendar = c;
        EKSetFillingSubscriptions(*store, true);
        EXPECT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true));
        EKSetFillingSubscriptions(*store, false);
        return e;
    }
    // A subscribed calendar (read-only), saved by another application.
    static void addReadOnlyCalendar(const std::string& title) {
        auto store = EKEventStore::make();
        auto c = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, store);
        c->title = title;
        c->subscribed_ = true;
        c->type_ = EKCalendarTypeSubscription;
        EXPECT_TRUE(store->saveCalendarCommitError(c, true));
    }
    // A contact with a birthday: its event is in the read-only "Birthdays" calendar.
    static void addBirthday(const std::string& first, NSDate birthday) {
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, nullptr);
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, first);
        ABRecordSetValue(p, kABPersonBirthdayProperty, birthday);
        ABAddressBookAddRecord(book, p);
        EXPECT_TRUE(ABAddressBookSave(book));
    }
};
