// The contact dates screen: its labels and rows, the label check list, the titles by language,
// the events Continue makes (one commit, on the contact's day in any zone), its refusals, the
// picker's hand-back, and the events as another program reads them.
#include <cstdio>
#include <fstream>
#include "Classes/events/ContactDatesToCalendarViewController.h"
#include "Classes/events/SelectDateLabelViewController.h"
#include "Classes/contacts/allContactsViewController.h"
#include "app/Classes/events/EventToolsFixture.h"
#include "eventkit/EKICalendar.h"
#include "foundation/NSNotificationCenter.h"
#include "support/TemporaryFolder.h"
#include "uikit/UIAutomation.h"
#include "uikit/UIOverlayStack.h"

namespace {

// Drives the screen through the simulated interface and checks the outcome from outside it. A
// typical test saves contacts through an address book of its own, has openScreen walk to the
// screen and hand over the record ids, writes the chosen labels straight into the screen's list,
// taps Continue and reads the events back through a newly made event store. What the app and the
// test share is the stored address book and calendar data, so contacts must be saved before the
// screen opens. Taps that open or close something are followed by settle(), and the results are
// read after it.
struct LabeledDate {
    std::optional<std::string> label;
    NSDate date;
};

class ContactDatesTest : public EventToolsFixture {
protected:
    void SetUp() override {
        EventToolsFixture::SetUp();
        // Access to the contacts is granted before a test opens the app's screen. It also means
        // that birthdays of saved contacts can turn up in the store's birthday calendar, which
        // storedIn has to filter out.
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    }
    // A contact saved by another application; returns its record id.
    static ABRecordID addContact(const std::string& first, const std::string& last, std::optional<NSDate> birthday,
                                 const std::vector<LabeledDate>& dates = {}) {
        // This book is separate from the app's own, so the app learns of the contact only through
        // what is saved.
        ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, nullptr);
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, first);
        ABRecordSetValue(p, kABPersonLastNameProperty, last);
        // Without a birthday the property stays unset, so such a contact adds nothing to the
        // "Birthday" label.
        if (birthday) ABRecordSetValue(p, kABPersonBirthdayProperty, *birthday);
        if (!dates.empty()) {
            ABMutableMultiValueRef mv = ABMultiValueCreateMutable(kABMultiDateTimePropertyType);
            // The label is passed on as an optional: nullopt stores a date that has no label at
            // all, which the leap day test relies on.
            for (const LabeledDate& d : dates) ABMultiValueAddValueAndLabel(mv, ABValue(d.date), d.label);
            ABRecordSetValue(p, kABPersonDateProperty, ABValue(mv));
        }
        ABAddressBookAddRecord(book, p);
        // The save has to come before the id is read, because a new record gets its real id only
        // when the book is saved.
        EXPECT_TRUE(ABAddressBookSave(book));
        return ABRecordGetRecordID(p);
    }
    // The list, then the tools sheet's "Dates Into Calendar"; the screen given the contacts.
    Ref<UIViewController> keptNav_, keptScreen_;
    // The held screen and its navigation controller are let go first, so neither is kept alive by
    // this class while the base teardown runs.
    void TearDown() override {
        keptScreen_.reset();
        keptNav_.reset();
        EventToolsFixture::TearDown();
    }
    // The reference returned stays valid because keptScreen_ holds the screen, even after Continue
    // has dismissed it. A second call replaces keptScreen_, so a test that opens the screen in a
    // loop must take the new reference on each pass.
    ContactDatesToCalendarViewController& openScreen(const std::vector<ABRecordID>& ids) {
        openList();
        tool("Dates Into Calendar");
        settle();
        auto* nav = dynamic_cast<UINavigationController*>(app_->theAllEventViewController->navigationController()
                                                              ->presentedViewController());
        EXPECT_NE(nav, nullptr);
        auto* screen = dynamic_cast<ContactDatesToCalendarViewController*>(nav ? nav->topViewController() : nullptr);
        EXPECT_NE(screen, nullptr) << UIAutomation::screenText();
        // Held here so a test can still ask a dismissed screen whether it is open.
        if (nav) keptNav_ = nav->shared_from_this();
        if (screen) keptScreen_ = screen->shared_from_this();
        auto list = std::make_shared<ContactList>();
        for (ABRecordID id : ids) list->push_back(id);
        screen->setContactMutableArray(list);
        // The list arrives after the screen has been presented, so the appearance step is run by
        // hand to make the screen work from these contacts. The label test does the same after it
        // empties the list.
        screen->viewWillAppear(false);
        return *screen;
    }
    // Each section is read by its first row: 0 is the calendar, 1 the contacts, 2 the chosen
    // labels. A row without a cell gives "?", so a comparison fails with a readable value instead
    // of following a null pointer.
    static std::string rowText(ContactDatesToCalendarViewController& screen, long section) {
        auto cell = screen.tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, section));
        return cell ? cell->textLabel()->text() : "?";
    }
    static bool shows(const std::string& text) { return UIAutomation::screenText().find(text) != std::string::npos; }
    static bool isOpen(ContactDatesToCalendarViewController& screen) {
        // Being presented is what counts as open: a dismissed navigation controller has no
        // presenting controller, though keptNav_ still keeps the object itself alive.
        return screen.navigationController() && screen.navigationController()->presentingViewController();
    }
    // Every stored event of the default calendar starting in the range, by a store of its own.
    static std::vector<Ref<EKEvent>> storedIn(NSDate from, NSDate to) {
        auto store = EKEventStore::make();
        // A store made here sees what was committed, not changes still pending in the app's store.
        // No calendar list is given, so the search covers all calendars and the next step narrows
        // the result.
        auto events = store->eventsMatchingPredicate(store->predicateForEventsWithStartDateEndDateCalendars(from, to, std::nullopt));
        // A contact with a birthday also yields an event in the birthday calendar. Left in, it
        // would be counted beside the event the screen made, and the checks for an empty result
        // would fail.
        std::erase_if(events, [](const Ref<EKEvent>& e) { return e->calendar->type() == EKCalendarTypeBirthday; });
        // Sorting by title gives the title comparisons a fixed order. Events with equal titles may
        // come in either order, so a test must not tell those apart by position.
        std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a->title < b->title; });
        return events;
    }
};

TEST_F(ContactDatesTest, LabelsAreCollectedShownAndChosenInTheCheckList) {
    const ABRecordID tara = addContact("Tara", "Fischer", at(1990, 5, 21),
                                       {{kABPersonAnniversaryLabel, at(2015, 8, 1)}, {"Party", at(2020, 6, 12)}});
    const ABRecordID lina = addContact("Lina", "Wagner", std::nullopt, {{kABPersonAnniversaryLabel, at(2011, 9, 3)}});
    ContactDatesToCalendarViewController& screen = openScreen({tara, lina});
    // Both contacts have an anniversary, yet the label is listed once. The order is that of the
    // words shown, Anniversary, Birthday, Party; by plain bytes the stored form would come last,
    // since "_" sorts after "B" and "P".
    EXPECT_EQ(*screen.labelMutableArray,
              (std::vector<std::string>{"_$!<Anniversary>!$_", "Birthday", "Party"}))
        << "each stored label once, sorted";
    EXPECT_EQ(rowText(screen, 0), "Calendar");
    EXPECT_EQ(rowText(screen, 1), "Tara Fischer, Lina Wagner");
    EXPECT_EQ(rowText(screen, 2), "None");

    // tapRow takes the section first and then the row, the reverse of indexPathForRowInSection
    // used by rowText and by the cell lambda below.
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    settle();
    auto* labels = dynamic_cast<SelectDateLabelViewController*>(screen.navigationController()->topViewController());
    ASSERT_NE(labels, nullptr);
    // The pointers are compared, not the contents, so an equal copy would fail here.
    EXPECT_EQ(labels->dateLabelMutableArray.get(), screen.labelMutableArray.get()) << "the opener's own lists";
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // Anniversary
    ASSERT_TRUE(UIAutomation::tapRow(0, 2)); // Party
    ASSERT_TRUE(UIAutomation::tapRow(0, 2)); // Party again: off
    ASSERT_TRUE(UIAutomation::tapRow(0, 1)); // Birthday
    auto cell = [&](long row) { return labels->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)); };
    // The list holds the stored form of the label, while the cell shows the plain word.
    EXPECT_EQ(cell(0)->textLabel()->text(), "Anniversary");
    EXPECT_EQ(cell(0)->accessoryType, UITableViewCellAccessoryCheckmark);
    EXPECT_EQ(cell(2)->accessoryType, UITableViewCellAccessoryNone);
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    // Party was ticked and unticked again, so two of the three labels remain, joined in the order
    // of the list.
    EXPECT_EQ(rowText(screen, 2), "Anniversary, Birthday");

    // Every contact taken out: the chosen labels go when the screen shows again.
    screen.contactMutableArray()->clear();
    screen.viewWillAppear(false);
    EXPECT_EQ(rowText(screen, 1), "None");
    EXPECT_EQ(rowText(screen, 2), "None");
    EXPECT_TRUE(screen.labelMutableArray->empty());
}

TEST_F(ContactDatesTest, TitlesFollowTheFirstPreferredLanguage) {
    struct Case {
        const char* language;
        const char* title;
    };
    // "en" and "en-US" expect different titles, so the region matters: "en-GB" goes with "en",
    // "en-US" has a form of its own. "de" expects the English pattern too, and "fr" puts the label
    // before the name.
    const Case cases[] = {
        {"en", "Tara's Birthday"}, {"en-GB", "Tara's Birthday"}, {"de", "Tara's Birthday"},
        {"ja", "Taraの誕生日"},     {"fr", "Birthday's Tara"},   {"en-US", "Tara - Birthday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is set before launch(), so each case starts the app with its own language
        // already in place.
        Device::current().setPreferredLanguages({c.language});
        launch();
        auto screen = std::make_shared<ContactDatesToCalendarViewController>();
        screen->initWithStyle(UITableViewStyleGrouped);
        // The label goes in already localized, which is where the Japanese word in the "ja" title
        // comes from; the method itself supplies the order and the joining text.
        EXPECT_EQ(screen->getStringsForDifferentLanguagesAnd("Tara", NSLocalizedString("Birthday")), c.title);
    }
}

TEST_F(ContactDatesTest, ContinueMakesYearlyAllDayEventsInOneCommit) {
    // Two dates share the anniversary label and must give two events with the same title. Party is
    // not chosen below and must give none, and neither must Ben, who has no dates.
    const ABRecordID tara = addContact("Tara", "Fischer", at(1990, 5, 21),
                                       {{kABPersonAnniversaryLabel, at(2015, 8, 1)},
                                        {kABPersonAnniversaryLabel, at(2018, 2, 10)},
                                        {"Party", at(2020, 6, 12)}});
    const ABRecordID noDates = addContact("Ben", "Berg", std::nullopt);
    ContactDatesToCalendarViewController& screen = openScreen({tara, noDates});
    *screen.selectedLabelMutableArray = {"Birthday", "Anniversary"};
    int commits = 0;
    // The observer listens to the app's own store, and each commit there posts one change notice.
    // Saving the three events one by one with a commit each would count 3 instead of 1.
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        EKEventStoreChangedNotification, app_->eventStoreInDelegate.get(), false, [&](const NSNotification&) { ++commits; });
    ASSERT_TRUE(UIAutomation::tapBarButton("Continue"));
    settle();
    // The token is removed before the test returns, because the block refers to the local counter.
    NSNotificationCenter::defaultCenter().removeObserverToken(token);
    EXPECT_FALSE(isOpen(screen));
    EXPECT_EQ(commits, 1);

    // The dates lie in 1990, 2015 and 2018, so what is found in 2026 are yearly occurrences: 10
    // February, 21 May and 1 August, one for each date.
    const auto events = storedIn(at(2026, 1, 1), at(2027, 1, 1));
    ASSERT_EQ(titles(events), (std::vector<std::string>{"Tara Fischer's Anniversary", "Tara Fischer's Anniversary",
                                                         "Tara Fischer's Birthday"}));
    for (const auto& e : events) {
        EXPECT_TRUE(e->allDay);
        EXPECT_EQ(e->notes.value_or(""), e->title);
        // This one is an ASSERT because the next lines index the first rule.
        ASSERT_EQ(e->recurrenceRules().size(), 1u);
        EXPECT_EQ(e->recurrenceRules()[0]->frequency, EKRecurrenceFrequencyYearly);
        EXPECT_FALSE(e->recurrenceRules()[0]->recurrenceEnd);
    }
    EXPECT_EQ(storedIn(at(2026, 5, 21), at(2026, 5, 22)).size(), 1u) << "the birthday on its day this year";
}

TEST_F(ContactDatesTest, TheEventFallsOnTheContactsDayInTheZoneTheDeviceIsInNow) {
    // Entered in Berlin (midnight there is the evening before in UTC).
    const ABRecordID tara = addContact("Tara", "Fischer", at(1990, 5, 21), {{kABPersonAnniversaryLabel, at(2015, 1, 1)}});
    // Midnight on 21 May 1990 in Berlin is 22:00 UTC on the 20th, which is 15:00 on the 20th in
    // Los Angeles and 10:00 on the 21st in Auckland. Reading the stored moment in the device's
    // zone would therefore give the wrong day in Los Angeles, and for 1 January 2015 even the
    // wrong year, 2014. The two zones lie on either side of Berlin.
    for (const char* zone : {"America/Los_Angeles", "Pacific/Auckland"}) {
        SCOPED_TRACE(zone);
        Device::current().setTimeZoneName(zone);
        // Clearing the default zone makes it follow the device's new zone; a default set earlier
        // would otherwise stay in force.
        NSTimeZone::setDefaultTimeZone(nullptr);
        ContactDatesToCalendarViewController& screen = openScreen({tara});
        *screen.selectedLabelMutableArray = {"Birthday", "Anniversary"};
        ASSERT_TRUE(UIAutomation::tapBarButton("Continue"));
        settle();
        for (auto [month, day] : {std::pair{5, 21}, std::pair{1, 1}}) {
            const auto events = storedIn(at(2026, month, day), at(2026, month, day + 1));
            ASSERT_FALSE(events.empty()) << month << "/" << day;
            const NSDateComponents c = NSCalendar::currentCalendar()->componentsFromDate(
                NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour, events.back()->startDate);
            EXPECT_EQ(c.month, month);
            EXPECT_EQ(c.day, day);
            EXPECT_EQ(c.hour, 0);
        }
        // Clears the 2026 occurrences and the later ones, so the next zone finds only events of
        // its own pass. Occurrences of earlier years may stay, as the checks look at 2026 alone.
        // Birthday calendar events are passed over, since they come from the contacts and cannot
        // be removed through the store.
        auto store = EKEventStore::make();
        for (const auto& e : store->eventsMatchingPredicate(
                 store->predicateForEventsWithStartDateEndDateCalendars(at(2026, 1, 1), at(2027, 1, 1), std::nullopt)))
            if (e->calendar->type() != EKCalendarTypeBirthday)
                store->removeEventSpanCommitError(e, EKSpanFutureEvents, true);
    }
}

TEST_F(ContactDatesTest, DatesWithoutAYearAndLeapDaysKeepTheirDay) {
    NSDateComponents noYear;
    // The address book marks a birthday entered without a year by the year 1604. The event must
    // still recur on 4 July of present years.
    noYear.year = 1604, noYear.month = 7, noYear.day = 4;
    NSDateComponents leap;
    leap.year = 1992, leap.month = 2, leap.day = 29;
    const ABRecordID ann = addContact("Ann", "Ash", NSCalendar::currentCalendar()->dateFromComponents(noYear),
                                      {{kABPersonAnniversaryLabel, *NSCalendar::currentCalendar()->dateFromComponents(leap)},
                                       {std::nullopt, at(2001, 3, 3)}});
    ContactDatesToCalendarViewController& screen = openScreen({ann});
    EXPECT_EQ(*screen.labelMutableArray, (std::vector<std::string>{"_$!<Anniversary>!$_", "Birthday"}))
        << "a date without a label is not offered";
    *screen.selectedLabelMutableArray = {"Birthday", "Anniversary"};
    ASSERT_TRUE(UIAutomation::tapBarButton("Continue"));
    settle();
    EXPECT_EQ(titles(storedIn(at(2026, 7, 4), at(2026, 7, 5))), std::vector<std::string>{"Ann Ash's Birthday"});
    // 2028 is a leap year, so the anniversary from 29 February 1992 has an occurrence on that day.
    EXPECT_EQ(titles(storedIn(at(2028, 2, 29), at(2028, 3, 1))), std::vector<std::string>{"Ann Ash's Anniversary"});
    // The range takes in 28 February and 1 March, so an occurrence shifted to either neighbour of
    // the absent day would be found.
    EXPECT_TRUE(storedIn(at(2026, 2, 28), at(2026, 3, 2)).empty()) << "no 29 February in 2026";
}

TEST_F(ContactDatesTest, RefusalsKeepTheScreenOpenAndAddNothing) {
    const ABRecordID tara = addContact("Tara", "Fischer", at(1990, 5, 21));
    struct Case {
        const char* what;
        // Runs once the screen is already open, so the refusal has to come from Continue and not
        // from opening the screen.
        std::function<void(QuillbookAppDelegate&)> arrange;
        const char* reason;
    };
    const Case cases[] = {
        {"no access", [](QuillbookAppDelegate&) { Device::current().setAccessStatus("calendars", AccessStatus::Denied); },
         "Quillbook has no access to your calendars."},
        {"read-only target",
         [](QuillbookAppDelegate& app) {
             auto readOnly = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, app.eventStoreInDelegate);
             readOnly->title = "Holidays";
             // A subscribed calendar takes no changes, which gives the refusal that names the
             // calendar by its title.
             readOnly->subscribed_ = true;
             app.theAllEventViewController->destineCalendar = readOnly;
         },
         "The calendar cannot be changed: Holidays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves access denied, so it is granted again before the screen is opened
        // for the next one.
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        ContactDatesToCalendarViewController& screen = openScreen({tara});
        *screen.selectedLabelMutableArray = {"Birthday"};
        c.arrange(*app_);
        ASSERT_TRUE(UIAutomation::tapBarButton("Continue"));
        settle();
        EXPECT_TRUE(shows("The dates could not be added.")) << UIAutomation::screenText();
        EXPECT_TRUE(shows(c.reason)) << UIAutomation::screenText();
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        EXPECT_TRUE(isOpen(screen));
        app_->theAllEventViewController->destineCalendar = nullptr;
    }
    // Access is granted whatever the last case left behind. With access denied an empty result
    // would prove nothing about what was added.
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    EXPECT_TRUE(storedIn(at(2026, 1, 1), at(2027, 1, 1)).empty());
}

TEST_F(ContactDatesTest, AContactRemovedMeanwhileIsSkippedAndCounted) {
    const ABRecordID tara = addContact("Tara", "Fischer", at(1990, 5, 21));
    const ABRecordID lina = addContact("Lina", "Wagner", at(1985, 11, 2));
    ContactDatesToCalendarViewController& screen = openScreen({tara, lina});
    *screen.selectedLabelMutableArray = {"Birthday"};
    // The contact is taken out of the app's own book after the screen received its id, so the
    // screen holds an id that no longer leads to a person.
    ABAddressBookRemoveRecord(app_->addressBook, ABAddressBookGetPersonWithRecordID(app_->addressBook, lina));
    ASSERT_TRUE(UIAutomation::tapBarButton("Continue"));
    settle();
    // Unlike a refusal, a skipped contact does not keep the screen open: the remaining events are
    // made, and the notice appears after it has closed.
    EXPECT_FALSE(isOpen(screen));
    EXPECT_TRUE(shows("1 contact(s) could not be found and were skipped.")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_EQ(titles(storedIn(at(2026, 1, 1), at(2027, 1, 1))), std::vector<std::string>{"Tara Fischer's Birthday"});
}

TEST_F(ContactDatesTest, DoNotChangeCalendarSendsTheEventsToTheDefaultCalendar) {
    const ABRecordID tara = addContact("Tara", "Fischer", at(1990, 5, 21));
    ContactDatesToCalendarViewController& screen = openScreen({tara});
    app_->theAllEventViewController->destineCalendar = calendarNamed("Home");
    if (!app_->theAllEventViewController->destineCalendar) {
        auto home = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, app_->eventStoreInDelegate);
        home->title = "Home";
        ASSERT_TRUE(app_->eventStoreInDelegate->saveCalendarCommitError(home, true));
        app_->theAllEventViewController->destineCalendar = home;
    }
    // The target calendar was changed directly on the list's controller, so the table has to be
    // reloaded before its first row can show the new title.
    screen.tableView()->reloadData();
    EXPECT_EQ(rowText(screen, 0), "Home");
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    settle();
    // The first tap opened the choice of calendars, so the same position now means the first row
    // of that list.
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)) << UIAutomation::screenText(); // "Do not change calendar"
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    EXPECT_EQ(rowText(screen, 0), app_->eventStoreInDelegate->defaultCalendarForNewEvents()->title);
    *screen.selectedLabelMutableArray = {"Birthday"};
    ASSERT_TRUE(UIAutomation::tapBarButton("Continue"));
    settle();
    const auto events = storedIn(at(2026, 5, 21), at(2026, 5, 22));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->calendar->title, app_->eventStoreInDelegate->defaultCalendarForNewEvents()->title);
}

TEST_F(ContactDatesTest, ThePickersDoneRemovesAnUntickedContactWhateverItsEntry) {
    const ABRecordID tara = addContact("Tara", "Fischer", at(1990, 5, 21));
    const ABRecordID lina = addContact("Lina", "Wagner", at(1985, 11, 2));
    ContactDatesToCalendarViewController& screen = openScreen({tara, lina});
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    UIAutomation::waitUntilIdle(10);
    settle();
    auto* picker = dynamic_cast<allContactsViewController*>(screen.navigationController()->topViewController());
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(UIAutomation::tapRow(1, 0)) << UIAutomation::screenText(); // Tara, ticked: off
    ASSERT_TRUE(UIAutomation::tapBarButton("Done")) << UIAutomation::screenText();
    settle();
    // The contacts are compared by record id. Only Tara was unticked, so Lina must remain without
    // having been touched.
    EXPECT_EQ(recordIDsOfContactList(*screen.contactMutableArray()), std::vector<ABRecordID>{lina});
    EXPECT_EQ(rowText(screen, 1), "Lina Wagner");
}

// The events as another program reads them: an exported calendar through python3-icalendar.
TEST_F(ContactDatesTest, ExportedEventsAreYearlyAllDayDates) {
    const ABRecordID tara = addContact("Tara", "Fischer", at(1990, 5, 21));
    ContactDatesToCalendarViewController& screen = openScreen({tara});
    *screen.selectedLabelMutableArray = {"Birthday"};
    ASSERT_TRUE(UIAutomation::tapBarButton("Continue"));
    settle();
    auto store = EKEventStore::make();
    std::string text;
    NSError error;
    // Only the default calendar is exported, so the birthday calendar's own event for Tara stays
    // out of the output.
    ASSERT_TRUE(EKICalendarExportCalendar(store, store->defaultCalendarForNewEvents()->title, &text, &error))
        << error.localizedDescription;
    TemporaryFolder folder;
    const std::string path = folder.path() + "/export.ics";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before Python opens the file.
    std::ofstream(path) << text;
    // Prints one line for each event: the type of its start, the start, the frequency, whether the
    // rule has a count or an end date, whether summary and description agree, and the summary.
    // Error output is joined to it, so a Python failure shows up in the comparison below.
    const std::string cmd = "/usr/bin/python3 -c \"import icalendar,sys,datetime\n"
                            "c = icalendar.Calendar.from_ical(open(sys.argv[1],'rb').read())\n"
                            "for e in c.walk('VEVENT'):\n"
                            "  d = e.decoded('DTSTART'); r = e.get('RRULE')\n"
                            "  print(type(d).__name__, d.isoformat(), r.get('FREQ'), 'COUNT' in r, 'UNTIL' in r,"
                            " str(e.get('SUMMARY')) == str(e.get('DESCRIPTION')), e.get('SUMMARY'))\n"
                            "\" " + path + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[1024];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    // A start of type date, not datetime, is what marks the event as all-day. The single line
    // shows one event with a rule, beginning in the birth year, rather than an event for each
    // year; the two False values mean that it repeats without end.
    EXPECT_EQ(out, "date 1990-05-21 ['YEARLY'] False False True Tara Fischer's Birthday\n");
}

} // namespace
