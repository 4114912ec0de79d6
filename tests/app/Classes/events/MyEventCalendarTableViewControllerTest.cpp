// The duplicate-events tab as a person uses it: Find, the sheets, the summary row, Remove with
// its span, the prompt, store changes and the start-date picker.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include "Classes/duplicates/MergeOptionTableViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/allContactsViewController.h"
#include "eventkitui/EKEventViewController.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIDevice.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIProgressView.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarItem.h"
#include "app/Classes/LaunchFixture.h"
#include "addressbook/AddressBook.h"
#include "eventkit/EKICalendar.h"
#include "eventkit/EventKit.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSTimeZone.h"

namespace {

class EventTabTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        Device::current().setSystemVersion("6.0");
        Device::current().setTimeZoneName("Europe/Berlin");
        NSTimeZone::setDefaultTimeZone(nullptr);
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        PlatformClock::pin(at(2026, 3, 15, 10, 0));
    }
    void TearDown() override {
        Device::current().setPromptPresenter(nullptr);
        LaunchFixture::TearDown();
        PlatformClock::unpin();
    }
    static NSDate at(int y, int mo, int d, int h = 0, int mi = 0) {
        NSDateComponents c;
        c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = 0;
        c.timeZone = NSTimeZone::defaultTimeZone();
        return *c.date();
    }
    // Saved by "another application": a store of its own.
    static void addEvent(const std::string& title, NSDate start) {
        auto store = EKEventStore::make();
        auto e = EKEvent::eventWithEventStore(store);
        e->title = title;
        e->startDate = start;
        e->endDate = start.dateByAddingTimeInterval(3600);
        e->calendar = store->defaultCalendarForNewEvents();
        ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true));
    }
    // Two copies of one event saved elsewhere, then the launch.
    QuillbookAppDelegate& launchOverTwoCopies() {
        addEvent("Dentist", at(2026, 4, 1, 9));
        addEvent("Dentist", at(2026, 4, 1, 9));
        return launch();
    }
    MyEventCalendarTableViewController& openTab(QuillbookAppDelegate& app) {
        closeWelcome();
        EXPECT_TRUE(UIAutomation::tapTab("Delete Events"));
        UIAutomation::waitUntilIdle(10);
        // the change notices of the saves made before the launch come in first
        runMainLoopUntil([] { return false; }, 0.5);
        return *app.theEventTableViewController;
    }
    // Find, then "Find Duplicate Events": the find job starts; the main loop has not run since.
    static void startFind() {
        ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton("Find Duplicate Events"));
    }
    // The same, to the job's end.
    static void find() {
        startFind();
        UIAutomation::waitUntilIdle(10);
    }
    // Remove, "OK" and a span: the removal job starts; the main loop has not run since.
    static void startRemoval(const std::string& span = "This Event Only") {
        ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton(span));
    }
    static size_t storedEventCount() {
        auto store = EKEventStore::make();
        return store->eventsMatchingPredicate(store->predicateForEventsWithStartDateEndDateCalendars(
            at(2025, 1, 1), at(2028, 1, 1), std::nullopt)).size();
    }
    // Waits for the worker without running the main loop, so what it posts stays queued.
    static bool waitWithoutTheMainLoop(const std::function<bool()>& reached) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!reached() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        return reached();
    }
    static bool jobControlsEnabled(QuillbookAppDelegate& app) {
        MyEventCalendarTableViewController& tab = *app.theEventTableViewController;
        return tab.findButton->enabled && tab.cleanButton->enabled && tab.tabBarItem()->enabled &&
               app.theAllEventViewController->tabBarItem()->enabled;
    }
};

TEST_F(EventTabTest, FindAndRemoveThroughTheSheets) {
    addEvent("Dentist", at(2026, 4, 1, 9));
    addEvent("dentist ", at(2026, 4, 1, 9));
    addEvent("Lunch", at(2026, 4, 2, 12));
    QuillbookAppDelegate& app = launch();
    MyEventCalendarTableViewController& tab = openTab(app);
    EXPECT_TRUE(screenShows("Duplicate Events: 0"));
    EXPECT_TRUE(screenShows("Total Events: 3"));
    EXPECT_EQ(tab.navigationItem()->title, "Duplicate Events");
    EXPECT_EQ(tab.title(), "Delete Events");

    // Remove with nothing marked does nothing
    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    EXPECT_FALSE(UIAutomation::chooseAlertButton("OK"));

    startFind();
    UIAutomation::waitUntilIdle(10);
    EXPECT_TRUE(screenShows("Duplicate Events: 1"));
    EXPECT_TRUE(screenShows("dentist"));
    EXPECT_TRUE(tab.findButton->enabled);
    EXPECT_TRUE(tab.cleanButton->enabled);
    EXPECT_TRUE(app.theAllEventViewController->tabBarItem()->enabled);
    // a marked row opens the event, editable
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    UIAutomation::waitUntilIdle(10);
    ASSERT_NE(tab.navigationController(), nullptr);
    auto* viewer = dynamic_cast<EKEventViewController*>(tab.navigationController()->topViewController());
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->allowsEditing);
    EXPECT_EQ(viewer->event, tab.duplicatedEventArray[0]);
    ASSERT_TRUE(UIAutomation::goBack());
    UIAutomation::waitUntilIdle(10);
    ASSERT_TRUE(tab.navigationItem()->prompt.has_value());
    EXPECT_EQ(tab.navigationItem()->prompt->substr(0, 24), "2026/Jan/15-2027/Mar/15 ");

    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("This Event Only"));
    UIAutomation::waitUntilIdle(10);
    EXPECT_TRUE(screenShows("Duplicate Events: 0"));
    EXPECT_TRUE(screenShows("Total Events: 2"));

    // after a relaunch the store agrees
    QuillbookAppDelegate& again = relaunch();
    openTab(again);
    EXPECT_TRUE(screenShows("Total Events: 2"));
}

// Marked events of a subscribed calendar and a contact's birthday cannot go: the plain copy
// goes, one alert names the rest, and the summary row counts only what went; after a relaunch
// the store agrees and a new Find marks the two that stayed.
TEST_F(EventTabTest, RemoveNamesWhatStayedInOneAlert) {
    addEvent("Dentist", at(2026, 4, 1, 9));
    addEvent("Dentist", at(2026, 4, 1, 9));
    // a feed that holds one event twice
    const std::string feed = Device::current().folder() + "/feed.ics";
    std::ofstream(feed) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Feeds//EN\r\n"
                           "BEGIN:VEVENT\r\nUID:a@feed\r\nDTSTART:20260402T080000Z\r\nDTEND:20260402T090000Z\r\n"
                           "SUMMARY:Standup\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:b@feed\r\nDTSTART:20260402T080000Z\r\nDTEND:20260402T090000Z\r\n"
                           "SUMMARY:Standup\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    EKICalendarImportOptions options;
    options.calendarName = "Feed";
    options.subscribed = true;
    ASSERT_TRUE(EKICalendarImportFile(EKEventStore::make(), feed, options, nullptr));
    // one person twice: two birthday events alike
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    {
        ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, nullptr);
        for (int i = 0; i < 2; ++i) {
            ABRecordRef p = ABPersonCreate();
            ABRecordSetValue(p, kABPersonFirstNameProperty, std::string("Anna"));
            ABRecordSetValue(p, kABPersonBirthdayProperty, at(1990, 5, 6, 12));
            ABAddressBookAddRecord(book, p);
        }
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    QuillbookAppDelegate& app = launch();
    openTab(app);
    EXPECT_TRUE(screenShows("Total Events: 6"));
    find();
    EXPECT_TRUE(screenShows("Duplicate Events: 3"));
    startRemoval();
    UIAutomation::waitUntilIdle(10);
    EXPECT_TRUE(screenShows("Not Everything Was Removed"));
    EXPECT_TRUE(screenShows("1 event of the subscribed calendar \"Feed\" cannot be removed here: import the feed "
                            "again to refresh it"));
    EXPECT_TRUE(screenShows("1 birthday event cannot be removed here: merging the duplicate contacts removes them"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_FALSE(UIAutomation::chooseAlertButton("OK")); // one alert for both
    EXPECT_TRUE(screenShows("Duplicate Events: 0"));
    EXPECT_TRUE(screenShows("Total Events: 5"));

    QuillbookAppDelegate& again = relaunch();
    openTab(again);
    EXPECT_TRUE(screenShows("Total Events: 5"));
    find();
    EXPECT_TRUE(screenShows("Duplicate Events: 2"));
}

// A change of events outside the range leaves the marks standing; one inside it empties them
// and refetches.
TEST_F(EventTabTest, StoreChangeWhileIdleEmptiesTheMarksAndRefetches) {
    QuillbookAppDelegate& app = launchOverTwoCopies();
    MyEventCalendarTableViewController& tab = openTab(app);
    startFind();
    UIAutomation::waitUntilIdle(10);
    ASSERT_EQ(tab.duplicatedEventArray.size(), 1u);
    addEvent("Far ahead", at(2030, 4, 2, 12));
    runMainLoopUntil([] { return false; }, 0.5);
    EXPECT_EQ(tab.duplicatedEventArray.size(), 1u);
    EXPECT_TRUE(screenShows("Duplicate Events: 1"));
    addEvent("Lunch", at(2026, 4, 2, 12));
    ASSERT_TRUE(runMainLoopUntil([&] { return tab.eventsArray.size() == 3; }, 10));
    EXPECT_TRUE(tab.duplicatedEventArray.empty());
}

// Find reads the range again unless the list is known to be what that read would give. Each
// change below comes after the list was read and before Find, its notice (when it has one)
// not yet come: Find itself must see it, and the find then marks the third copy.
TEST_F(EventTabTest, FindReadsTheRangeAgainUnlessNothingChanged) {
    enum Change { Nothing, AnotherStoreObject, AnotherProcess, UnsavedInTheSharedStore, NoticeSetAside };
    struct Case {
        Change change;
        const char* name;
    } cases[] = {
        {Nothing, "nothing changed: the list is taken as it is"},
        {AnotherStoreObject, "a copy saved by another store object of this process"},
        {AnotherProcess, "a copy saved by another process"},
        {UnsavedInTheSharedStore, "a copy the shared store holds unsaved"},
        {NoticeSetAside, "a copy whose notice came while an address book job ran"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addEvent("Dentist", at(2026, 4, 1, 9));
        addEvent("Dentist", at(2026, 4, 1, 9));
        // The other process is started before the launch and saves when told.
        int go[2] = {-1, -1};
        pid_t child = -1;
        if (c.change == AnotherProcess) {
            ASSERT_EQ(pipe(go), 0);
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                char byte = 0;
                if (read(go[0], &byte, 1) != 1) _exit(2);
                addEvent("Dentist", at(2026, 4, 1, 9));
                _exit(testing::Test::HasFailure() ? 3 : 0);
            }
        }
        QuillbookAppDelegate& app = launch();
        MyEventCalendarTableViewController& tab = openTab(app);
        ASSERT_EQ(tab.eventsArray.size(), 2u);
        const std::vector<Ref<EKEvent>> loaded = tab.eventsArray;

        switch (c.change) {
        case Nothing: break;
        case AnotherStoreObject: addEvent("Dentist", at(2026, 4, 1, 9)); break;
        case AnotherProcess: {
            const char byte = 'g';
            ASSERT_EQ(write(go[1], &byte, 1), 1);
            int status = 0;
            waitpid(child, &status, 0);
            close(go[0]), close(go[1]);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            break;
        }
        case UnsavedInTheSharedStore: {
            auto e = EKEvent::eventWithEventStore(app.eventStoreInDelegate);
            e->title = "Dentist";
            e->startDate = at(2026, 4, 1, 9);
            e->endDate = e->startDate.dateByAddingTimeInterval(3600);
            e->calendar = app.eventStoreInDelegate->defaultCalendarForNewEvents();
            ASSERT_TRUE(app.eventStoreInDelegate->saveEventSpanCommitError(e, EKSpanThisEvent, false));
            break;
        }
        case NoticeSetAside:
            app.isWorkingOnAddressbook = true;
            addEvent("Dentist", at(2026, 4, 1, 9));
            runMainLoopUntil([] { return false; }, 0.3);
            app.isWorkingOnAddressbook = false;
            ASSERT_EQ(tab.eventsArray.size(), 2u) << "the notice was set aside";
            break;
        }

        ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
        if (c.change == Nothing) {
            EXPECT_EQ(tab.eventsArray, loaded) << "the same event objects";
        } else {
            EXPECT_EQ(tab.eventsArray.size(), 3u) << "Find read the range again";
        }
        ASSERT_TRUE(UIAutomation::chooseAlertButton("Find Duplicate Events"));
        ASSERT_TRUE(UIAutomation::waitUntilIdle(10));
        const size_t copies = c.change == Nothing ? 2 : 3;
        EXPECT_EQ(tab.duplicatedEventArray.size(), copies - 1);
        EXPECT_TRUE(screenShows("Total Events: " + std::to_string(copies)));
        if (c.change == Nothing) {
            EXPECT_EQ(tab.eventsArray, loaded) << "nor did the end of the find read it again";
        }
        EXPECT_FALSE(UIAutomation::chooseAlertButton("OK")) << "no notice";
        if (c.change == UnsavedInTheSharedStore) app.eventStoreInDelegate->reset();
    }
}

// A floating event takes its moment from the device's zone: after the zone changed, Find reads
// the range again, and the floating 09:00 meets the 09:00 of New York.
TEST_F(EventTabTest, FindAfterTheDeviceZoneChangedReadsTheRangeAgain) {
    for (const char* zone : {"America/New_York", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        TearDown();
        SetUp();
        {
            auto store = EKEventStore::make();
            const auto save = [&](Ref<NSTimeZone> timeZone, NSDate start) {
                auto e = EKEvent::eventWithEventStore(store);
                e->title = "Call";
                e->timeZone = timeZone;
                e->startDate = start;
                e->endDate = start.dateByAddingTimeInterval(1800);
                e->calendar = store->defaultCalendarForNewEvents();
                ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true));
            };
            save(nullptr, at(2026, 4, 1, 9)); // 09:00 wherever the device is
            const Ref<NSTimeZone> there = NSTimeZone::timeZoneWithName(zone);
            NSDateComponents nine;
            nine.year = 2026, nine.month = 4, nine.day = 1, nine.hour = 9, nine.minute = 0, nine.second = 0;
            nine.timeZone = there;
            save(there, *nine.date());
        }
        QuillbookAppDelegate& app = launch();
        MyEventCalendarTableViewController& tab = openTab(app);
        find();
        ASSERT_EQ(tab.eventsArray.size(), 2u);
        EXPECT_TRUE(tab.duplicatedEventArray.empty()) << "09:00 in Berlin is not 09:00 there";

        Device::current().setTimeZoneName(zone);
        NSTimeZone::setDefaultTimeZone(nullptr);
        find();
        EXPECT_EQ(tab.duplicatedEventArray.size(), 1u);
        EXPECT_TRUE(screenShows("Duplicate Events: 1"));
    }
}

TEST_F(EventTabTest, StartDatePickedHereSetsTheRangeAndWritesTheSettings) {
    QuillbookAppDelegate& app = launch();
    MyEventCalendarTableViewController& tab = openTab(app);
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Start Date"));
    UIAutomation::waitUntilIdle(10);
    const NSDate picked = at(2026, 6, 1, 10, 30);
    ASSERT_TRUE(UIAutomation::setDate(picked));
    ASSERT_TRUE(UIAutomation::tapBarButton("Save"));
    UIAutomation::waitUntilIdle(10);
    ASSERT_TRUE(app.startDateToRemoveEvent.has_value());
    EXPECT_EQ(tab.startDateOfRange, app.startDateToRemoveEvent);
    EXPECT_EQ(tab.endDateOfRange->timeIntervalSinceDate(*tab.startDateOfRange), 36288000);
    EXPECT_EQ(tab.navigationItem()->prompt->substr(0, 24), "2026/Jun/01-2027/Jul/26 ");
    std::optional<PlistValue> file = mySetupFile();
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->objectForKey("startDateToRemoveEvent") != nullptr);
}

TEST_F(EventTabTest, SettingsPickRefetchesAndTheFileIsWrittenWhenTheSettingsTabGoes) {
    addEvent("Early", at(2026, 1, 20, 9));
    addEvent("Late", at(2026, 7, 1, 9));
    QuillbookAppDelegate& app = launch();
    MyEventCalendarTableViewController& tab = openTab(app);
    ASSERT_EQ(tab.eventsArray.size(), 2u);
    auto picker = std::make_shared<SelectDateViewController>();
    picker->initWithNibNameBundle("SelectDateViewController", nullptr);
    app.theMergeOptionTableViewController->selectDateDidFinishSelectedDate(*picker, at(2026, 6, 1));
    EXPECT_EQ(tab.eventsArray.size(), 1u);
    EXPECT_EQ(tab.navigationItem()->prompt->substr(0, 24), "2026/Jun/01-2027/Jul/26 ");
    std::optional<PlistValue> file = mySetupFile();
    EXPECT_TRUE(!file || file->objectForKey("startDateToRemoveEvent") == nullptr);
    app.theMergeOptionTableViewController->viewWillDisappear(true);
    file = mySetupFile();
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->objectForKey("startDateToRemoveEvent") != nullptr);
}

TEST_F(EventTabTest, SettingsPickBeforeTheTabWasOpenedFillsTheStoreSlot) {
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    app.eventStoreInDelegate = nullptr;
    auto picker = std::make_shared<SelectDateViewController>();
    picker->initWithNibNameBundle("SelectDateViewController", nullptr);
    app.theMergeOptionTableViewController->selectDateDidFinishSelectedDate(*picker, at(2026, 6, 1));
    EXPECT_NE(app.eventStoreInDelegate, nullptr);
    EXPECT_EQ(app.theEventTableViewController->startDateOfRange, at(2026, 6, 1));
}

// A memory warning before the scan: the scan clears it and the removal runs to the end. One
// during the removal stops it after the event at hand; what went is committed and counted.
TEST_F(EventTabTest, MemoryWarningsThroughTheScreen) {
    for (int i = 0; i < 4; ++i) addEvent("Dentist", at(2026, 4, 1, 9));
    for (int i = 0; i < 4; ++i) addEvent("Lunch", at(2026, 4, 2, 12));
    QuillbookAppDelegate& app = launch();
    MyEventCalendarTableViewController& tab = openTab(app);
    ASSERT_TRUE(UIAutomation::memoryWarning());
    EXPECT_TRUE(tab.isMemoryWarning);
    find();
    EXPECT_FALSE(tab.isMemoryWarning);
    ASSERT_EQ(tab.duplicatedEventArray.size(), 6u);

    // Remove the Dentist copies only: the Lunch ones come back marked for the second round.
    tab.duplicatedEventArray.resize(3);
    startRemoval();
    UIAutomation::waitUntilIdle(10);
    EXPECT_TRUE(screenShows("Total Events: 5"));

    find();
    ASSERT_EQ(tab.duplicatedEventArray.size(), 3u);
    startRemoval();
    // The first event's progress waits for the main loop, which has not run: the warning comes
    // after the worker passed its check for that event and before the check for the next.
    ASSERT_TRUE(waitWithoutTheMainLoop([&] { return tab.progressDone_ == 1 && tab.progressTotal_ == 3; }));
    ASSERT_TRUE(UIAutomation::memoryWarning());
    UIAutomation::waitUntilIdle(10);
    EXPECT_EQ(storedEventCount(), 4u) << "one Lunch copy went before the stop";
    EXPECT_TRUE(screenShows("Duplicate Events: 0"));
    EXPECT_TRUE(screenShows("Total Events: 4"));
    EXPECT_TRUE(jobControlsEnabled(app));
}

// On a system that lets hidden views go at a memory warning, the tab's view can go and come
// back while a job runs: the view loaded again shows the job, and the job's end gives back
// the controls and shows what it found.
TEST_F(EventTabTest, AViewLoadedAgainWhileAJobRunsShowsTheJobToItsEnd) {
    Device::current().setSystemVersion("5.1");
    QuillbookAppDelegate& app = launchOverTwoCopies();
    MyEventCalendarTableViewController& tab = openTab(app);
    startFind();
    // The job has ended on its thread; its end waits for the main loop.
    ASSERT_TRUE(waitWithoutTheMainLoop([&] { return tab.progressTotal_ > 0 && tab.progressDone_ == tab.progressTotal_; }));
    ASSERT_TRUE(UIAutomation::tapTab("Duplicates"));
    ASSERT_TRUE(UIAutomation::memoryWarning());
    ASSERT_FALSE(tab.isViewLoaded());
    ASSERT_TRUE(UIAutomation::tapTab("Delete Events"));
    ASSERT_TRUE(tab.isViewLoaded());
    if (tab.progressShowing) {
        EXPECT_FALSE(tab.findButton->enabled);
        EXPECT_FALSE(tab.progressBar->isHidden());
    }
    UIAutomation::waitUntilIdle(10);
    EXPECT_FALSE(tab.progressShowing);
    EXPECT_TRUE(jobControlsEnabled(app));
    EXPECT_TRUE(tab.progressBar->isHidden());
    EXPECT_TRUE(screenShows("Duplicate Events: 1")) << UIAutomation::screenText();
    EXPECT_TRUE(screenShows("Total Events: 2"));
}

// A change saved by another application while the scan runs is taken in at the scan's end,
// which looks again over the events as they are then; one during a removal is ignored (the
// list is refetched at the next change or Find).
TEST_F(EventTabTest, StoreChangesDuringTheJobsThroughTheScreen) {
    QuillbookAppDelegate& app = launchOverTwoCopies();
    MyEventCalendarTableViewController& tab = openTab(app);

    startFind();
    EXPECT_TRUE(tab.progressShowing);
    EXPECT_FALSE(jobControlsEnabled(app));
    addEvent("Lunch", at(2026, 4, 2, 12)); // its notice reaches the tab before the scan's end
    ASSERT_TRUE(runMainLoopUntil([&] { return !tab.progressShowing; }, 10));
    UIAutomation::waitUntilIdle(10);
    EXPECT_TRUE(screenShows("Duplicate Events: 1")) << "the scan looked again over the three events";
    EXPECT_TRUE(screenShows("Total Events: 3"));

    find();
    ASSERT_EQ(tab.duplicatedEventArray.size(), 1u);
    startRemoval();
    EXPECT_TRUE(tab.isRemovingNow);
    addEvent("Supper", at(2026, 4, 3, 19));
    UIAutomation::waitUntilIdle(10);
    EXPECT_FALSE(tab.isRemovingNow);
    EXPECT_EQ(storedEventCount(), 3u);
    EXPECT_TRUE(screenShows("Total Events: 2")) << "the change during the removal was not fetched";
    EXPECT_TRUE(jobControlsEnabled(app));
    addEvent("Breakfast", at(2026, 4, 4, 8)); // while idle: fetched at once
    ASSERT_TRUE(runMainLoopUntil([&] { return tab.eventsArray.size() == 4; }, 10));
}

// Another application imports one more copy of a marked event while the find runs: as the job
// starts, once it has begun looking, or when it has looked through everything and its end is
// on its way; from another store object of this process or from another process. The list
// then counts every copy, as a find started afterwards would, and keeps counting them once
// the change's notice has come.
TEST_F(EventTabTest, AnImportElsewhereDuringTheFindEndsInTheTrueCount) {
    enum Moment { AsTheJobStarts, WhileItLooks, JustBeforeItEnds };
    struct Case {
        Moment moment;
        bool otherProcess;
        const char* name;
    } cases[] = {
        {AsTheJobStarts, false, "as the job starts, this process"},
        {WhileItLooks, false, "while it looks, this process"},
        {JustBeforeItEnds, false, "just before it ends, this process"},
        {AsTheJobStarts, true, "as the job starts, another process"},
        {WhileItLooks, true, "while it looks, another process"},
        {JustBeforeItEnds, true, "just before it ends, another process"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        {
            // Many events, so that the look through them takes a while, and two copies.
            auto store = EKEventStore::make();
            for (int i = 0; i < 1500; ++i) {
                auto e = EKEvent::eventWithEventStore(store);
                e->title = "Meeting " + std::to_string(i);
                e->startDate = at(2026, 4, 1 + i % 28, 8).dateByAddingTimeInterval(60.0 * i);
                e->endDate = e->startDate.dateByAddingTimeInterval(1800);
                e->calendar = store->defaultCalendarForNewEvents();
                ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, false));
            }
            ASSERT_TRUE(store->commit());
        }
        addEvent("Dentist", at(2026, 3, 20, 9));
        addEvent("Dentist", at(2026, 3, 20, 9));
        const std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Elsewhere//EN\r\n"
                                "BEGIN:VEVENT\r\nUID:third-dentist@elsewhere\r\nDTSTART:20260320T090000\r\n"
                                "DTEND:20260320T100000\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const auto importElsewhere = [&] {
            EKICalendarImportOptions options;
            options.calendarName = "Calendar";
            EKICalendarImportResult result;
            NSError error;
            const bool ok = EKICalendarImportText(EKEventStore::make(), ics, "dentist.ics", options, &result, &error);
            EXPECT_TRUE(ok && result.events == 1) << error.localizedDescription;
            return ok && result.events == 1;
        };
        // The other process is started while nothing runs and imports when told.
        int go[2] = {-1, -1}, done[2] = {-1, -1};
        pid_t child = -1;
        if (c.otherProcess) {
            ASSERT_EQ(pipe(go), 0);
            ASSERT_EQ(pipe(done), 0);
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                char byte = 0;
                if (read(go[0], &byte, 1) != 1) _exit(2);
                const char result = importElsewhere() ? 'y' : 'n';
                _exit(write(done[1], &result, 1) == 1 ? 0 : 3);
            }
        }
        const auto importNow = [&] {
            if (!c.otherProcess) return importElsewhere();
            const char byte = 'g';
            char result = 0;
            const bool told = write(go[1], &byte, 1) == 1 && read(done[0], &result, 1) == 1;
            int status = 0;
            waitpid(child, &status, 0);
            for (int fd : {go[0], go[1], done[0], done[1]}) close(fd);
            return told && result == 'y' && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        };

        QuillbookAppDelegate& app = launch();
        MyEventCalendarTableViewController& tab = openTab(app);
        ASSERT_TRUE(screenShows("Total Events: 1502"));
        startFind();
        ASSERT_TRUE(tab.progressShowing);
        if (c.moment == WhileItLooks) {
            ASSERT_TRUE(waitWithoutTheMainLoop([&] { return tab.progressDone_ > 0; }));
        } else if (c.moment == JustBeforeItEnds) {
            ASSERT_TRUE(waitWithoutTheMainLoop(
                [&] { return tab.progressTotal_ == 1502 && tab.progressDone_ == tab.progressTotal_; }));
        }
        ASSERT_TRUE(importNow());
        ASSERT_TRUE(UIAutomation::waitUntilIdle(20));
        // The notice of another process comes with the next poll of the store file.
        runMainLoopUntil([] { return false; }, 0.6);
        EXPECT_TRUE(screenShows("Duplicate Events: 2"));
        EXPECT_TRUE(screenShows("Total Events: 1503"));
        EXPECT_EQ(tab.duplicatedEventArray.size(), 2u);
        EXPECT_TRUE(jobControlsEnabled(app));
        EXPECT_FALSE(UIAutomation::chooseAlertButton("OK")) << "no notice";
    }
}

// When the events change during every find in a row, the tab stops looking after the third
// find that followed the user's, shows the events as they are then with nothing marked, and
// says why; the next Find looks as ever.
TEST_F(EventTabTest, ChangesDuringEveryFindEndInANotice) {
    QuillbookAppDelegate& app = launchOverTwoCopies();
    MyEventCalendarTableViewController& tab = openTab(app);
    startFind();
    for (size_t round = 0; round <= size_t(MyEventCalendarTableViewController::kFindsAgain); ++round) {
        SCOPED_TRACE("find " + std::to_string(round));
        ASSERT_TRUE(tab.progressShowing);
        ASSERT_EQ(tab.jobEvents.size(), 2 + round) << "each find looks through what its predecessor's end fetched";
        addEvent("Lunch " + std::to_string(round), at(2026, 4, 2, 12));
        if (round < size_t(MyEventCalendarTableViewController::kFindsAgain)) {
            ASSERT_TRUE(runMainLoopUntil([&] { return tab.jobEvents.size() == 3 + round; }, 10));
        }
    }
    ASSERT_TRUE(UIAutomation::waitUntilIdle(10));
    EXPECT_TRUE(screenShows("The calendars kept changing while the duplicates were looked for. Choose Find to look "
                            "again."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(screenShows("Duplicate Events: 0"));
    EXPECT_TRUE(screenShows("Total Events: 6"));
    EXPECT_TRUE(jobControlsEnabled(app));

    find();
    EXPECT_TRUE(screenShows("Duplicate Events: 1"));
    EXPECT_FALSE(UIAutomation::chooseAlertButton("OK"));
}

// Without calendar access the tab warns and asks when it loads; a grant fills the list. Find
// without access warns and asks again and opens no sheet.
TEST_F(EventTabTest, AccessWarningsOfTheTabAndOfFind) {
    addEvent("Dentist", at(2026, 4, 1, 9));
    Device::current().setAccessStatus("calendars", AccessStatus::NotDetermined);
    UIAlertView::installAsPromptPresenter();
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    ASSERT_TRUE(UIAutomation::tapTab("Delete Events"));
    UIAutomation::waitUntilIdle(10);
    MyEventCalendarTableViewController& tab = *app.theEventTableViewController;
    const std::string warning =
        "App needs permission to access your Calendars.\n Please go to iPhone Settings, then Privacy > Calendars, "
        "turn on  this app.";
    // The platform's question is on top of the warning.
    EXPECT_TRUE(screenShows("Would Like to Access Your Calendar")) << UIAutomation::screenText();
    EXPECT_TRUE(screenShows("Total Events: 0"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    UIAutomation::waitUntilIdle(10);
    EXPECT_EQ(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent), EKAuthorizationStatusAuthorized);
    EXPECT_EQ(tab.eventsArray.size(), 1u);
    // The warning went with the grant: it would send the person to Settings for access given.
    EXPECT_FALSE(screenShows(warning)) << UIAutomation::screenText();
    EXPECT_EQ(UIOverlayStack::top(), nullptr);
    EXPECT_TRUE(screenShows("Total Events: 1"));

    // Access taken back in the privacy settings: Find warns, asks (no question: the answer
    // stands) and shows no sheet.
    Device::current().setAccessStatus("calendars", AccessStatus::Denied);
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    UIAutomation::waitUntilIdle(10);
    EXPECT_TRUE(screenShows(warning));
    EXPECT_FALSE(screenShows("Find Duplicate Events"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_FALSE(UIAutomation::chooseAlertButton("OK")) << "nothing more is shown";
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    EXPECT_TRUE(screenShows("Find Duplicate Events"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Cancel"));
}

// The end of a job reached with no job running (the mirror case) switches the job's controls
// off and shows the bar's progress, but leaves the All Contacts tab alone; the next end
// switches everything on, the All Contacts tab too.
TEST_F(EventTabTest, ActionWithoutARunningJobSwitchesTheControlsOff) {
    QuillbookAppDelegate& app = launch();
    MyEventCalendarTableViewController& tab = openTab(app);
    app.myAllContactsController->tabBarItem()->enabled = false;
    tab.floatProgressView = 0.25f;
    tab.action();
    EXPECT_TRUE(tab.progressShowing);
    EXPECT_FALSE(tab.findButton->enabled);
    EXPECT_FALSE(tab.cleanButton->enabled);
    EXPECT_FALSE(tab.tabBarItem()->enabled);
    EXPECT_FALSE(app.theAllEventViewController->tabBarItem()->enabled);
    EXPECT_FALSE(app.myAllContactsController->tabBarItem()->enabled);
    EXPECT_FLOAT_EQ(tab.progressBar->progress(), 0.25f);

    tab.action();
    EXPECT_FALSE(tab.progressShowing);
    EXPECT_TRUE(jobControlsEnabled(app));
    EXPECT_TRUE(app.myAllContactsController->tabBarItem()->enabled);
    EXPECT_TRUE(tab.progressBar->isHidden());
}

// A tablet turns the tab to every orientation; a phone keeps it upright.
TEST_F(EventTabTest, OnlyATabletTurnsTheTab) {
    for (const DeviceIdiom idiom : {DeviceIdiom::Phone, DeviceIdiom::Tablet}) {
        const bool tablet = idiom == DeviceIdiom::Tablet;
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        Device::current().setIdiom(idiom);
        QuillbookAppDelegate& app = launch();
        MyEventCalendarTableViewController& tab = openTab(app);
        for (const UIInterfaceOrientation o : {UIInterfaceOrientationPortraitUpsideDown, UIInterfaceOrientationLandscapeLeft,
                                               UIInterfaceOrientationLandscapeRight})
            EXPECT_EQ(tab.shouldAutorotateToInterfaceOrientation(o), tablet);
        EXPECT_TRUE(tab.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
        ASSERT_TRUE(UIAutomation::rotate("landscape-left"));
        UIAutomation::waitUntilIdle(10);
        EXPECT_EQ(UIInterfaceOrientationIsLandscape(tab.interfaceOrientation()), tablet);
        if (tablet) {
            EXPECT_GT(tab.tableView()->frame().size.width, tab.tableView()->frame().size.height);
        }
        EXPECT_TRUE(screenShows("Duplicate Events: 0")) << "the tab still shows its rows";
        ASSERT_TRUE(UIAutomation::rotate("portrait"));
        UIAutomation::waitUntilIdle(10);
    }
}

} // namespace

namespace {

// A marked row shows its title and location indented past the start and the calendar, over the
// row view; the prompt gets a strip of its own above the bar's title and buttons.
TEST_F(EventTabTest, RowsShowTheTitleBesideTheStartAndThePromptAboveTheBar) {
    QuillbookAppDelegate& app = launchOverTwoCopies();
    MyEventCalendarTableViewController& tab = openTab(app);
    find();
    ASSERT_EQ(tab.duplicatedEventArray.size(), 1u);
    UINavigationController& nav = *tab.navigationController();
    EXPECT_EQ(nav.navigationBar()->frame().size.height, UINavigationBarHeight + UINavigationBarPromptHeight);
    EXPECT_EQ(tab.view()->frame().origin.y, UINavigationBarHeight + UINavigationBarPromptHeight);

    Ref<UITableViewCell> cell = tab.tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 0));
    ASSERT_NE(cell, nullptr);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->contentView()->frame().origin.x, 0) << "the row view keeps the whole row";
    EXPECT_GE(cell->textLabel()->frame().origin.x, 150);
    const auto& children = cell->contentView()->subviews();
    const auto place = [&](const UIView* v) {
        return std::find_if(children.begin(), children.end(), [&](const Ref<UIView>& c) { return c.get() == v; }) -
               children.begin();
    };
    auto* custom = dynamic_cast<CustomCell*>(cell.get());
    ASSERT_NE(custom, nullptr);
    EXPECT_GT(place(cell->textLabel().get()), place(custom->theViewForCell.get()));
}

} // namespace

TEST_F(EventTabTest, InJapaneseTheSheetsAndTheSummaryRowAreJapanese) {
    Device::current().setPreferredLanguages({"ja"});
    addEvent("Dentist", at(2026, 4, 1, 9));
    addEvent("dentist", at(2026, 4, 1, 9));
    launch();
    closeWelcome();
    ASSERT_TRUE(UIAutomation::tapTab("イベント削除"));
    UIAutomation::waitUntilIdle(10);
    runMainLoopUntil([] { return false; }, 0.5);
    EXPECT_TRUE(screenShows("重複イベント: 0")) << UIAutomation::screenText();
    EXPECT_TRUE(screenShows("イベントの合計: 2"));
    ASSERT_TRUE(UIAutomation::tapBarButton("検索"));
    EXPECT_TRUE(screenShows("開始日"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("重複イベントを検索"));
    UIAutomation::waitUntilIdle(10);
    EXPECT_TRUE(screenShows("重複イベント: 1"));
    ASSERT_TRUE(UIAutomation::tapBarButton("削除"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(screenShows("今後のすべてのイベント"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("このイベントのみ"));
    UIAutomation::waitUntilIdle(10);
    EXPECT_TRUE(screenShows("イベントの合計: 1"));
    Device::current().setPreferredLanguages({"en"});
}
