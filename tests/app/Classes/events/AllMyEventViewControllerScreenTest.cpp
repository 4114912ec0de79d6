// The "Events" tab as a person uses it: tool bar, rows, the viewer, the editor, search bar,
// FAQ and the access check.
#include "app/Classes/events/EventsListFixture.h"
#include <atomic>
#include <thread>
#include "support/CalendarChangedElsewhere.h"
#include "Classes/HelpTableViewController.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/ViewForCell.h"
#include "Classes/events/MyEventViewController.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIToolbar.h"

namespace {

// Opens the list through the fixture, acts on it by taps, typing or direct calls, and then reads
// the controller's own fields or the screen text. Most tests let settle() run between an action
// and its check. Where a test needs the list as it stood before a change notice, it sets
// isRemovingNow first. The three helpers here flatten the tool bar, make events outside a store,
// and find the front screen.
class EventsListScreen : public EventsListFixture {
protected:
    // Turns the tool bar into one vector so a single comparison covers order, grouping and names.
    // A flexible space becomes "|", and an accessibility label wins over the displayed title.
    static std::vector<std::string> toolbarTitles(AllMyEventViewController& list) {
        std::vector<std::string> out;
        for (const auto& item : list.toolbarItems()) {
            if (item->isFlexibleSpace()) out.push_back("|");
            else out.push_back(item->accessibilityLabel.value_or(item->displayTitle()));
        }
        return out;
    }
    // Makes an hour-long event by hand, with no store and no calendar set, so a row can be drawn
    // from exactly the title, start and location a case gives.
    static Ref<EKEvent> loose(const std::string& title, NSDate start, std::optional<std::string> location) {
        auto e = std::make_shared<EKEvent>();
        e->title = title;
        e->startDate = start;
        e->endDate = start.dateByAddingTimeInterval(3600);
        e->location = std::move(location);
        return e;
    }
    // Follows the chain of presented controllers to its end. With nothing presented it returns the
    // controller it was given, so the result is not null; the pointer does not own the controller.
    UIViewController* topPresented(UIViewController& from) {
        UIViewController* top = &from;
        while (top->presentedViewController()) top = top->presentedViewController();
        return top;
    }
};

TEST_F(EventsListScreen, BarsTitlesAndTheToolBarInItsOrder) {
    AllMyEventViewController& list = openList();
    EXPECT_EQ(list.title(), "Events");
    EXPECT_EQ(list.navigationItem()->title, std::optional<std::string>("All Events"));
    EXPECT_EQ(list.navigationItem()->leftBarButtonItem()->displayTitle(), "Filter");
    EXPECT_EQ(list.navigationItem()->rightBarButtonItem()->systemItem(), UIBarButtonSystemItemAction);
    EXPECT_EQ(toolbarTitles(list),
              (std::vector<std::string>{"Select All", "|", "abc", "ToolsIcon", "|", "Add", "|", "FAQ"}));
    // Positions count the flexible spaces too: 0 is "Select All", 1 is the space, so the two image
    // buttons sit at 2 and 3.
    EXPECT_TRUE(list.toolbarItems()[2]->image);
    EXPECT_TRUE(list.toolbarItems()[3]->image);
    // The two image buttons read by the names a tap finds them by.
    EXPECT_NE(UIAutomation::screenText().find("Toolbar: Select All | abc | ToolsIcon | Add | FAQ\n"), std::string::npos)
        << UIAutomation::screenText();
    ASSERT_NE(list.navigationController(), nullptr);
    EXPECT_FALSE(list.navigationController()->isToolbarHidden());
    EXPECT_TRUE(list.navigationController()->toolbar()->translucent);
    EXPECT_EQ(list.theSearchBar->scopeButtonTitles,
              (std::vector<std::string>{"All", "This Week", "Next Week", "This Month"}));
    EXPECT_EQ(list.theSearchBar->placeholder, "Search");
    // Hidden while another tab shows.
    ASSERT_TRUE(UIAutomation::tapTab("Delete Events"));
    settle();
    EXPECT_TRUE(list.navigationController()->isToolbarHidden());
}

TEST_F(EventsListScreen, RowsShowTitleTimeUntilTheStartAndLocation) {
    AllMyEventViewController& list = openList();
    const NSDate now = NSDate::date();
    // The detail text is compared to the last space. Parts that are zero lose both number and
    // word, and there is no singular: 86400 + 5 * 60 + 30 seconds gives "1 days  5 minutes  ",
    // with the hours gone and the 30 seconds not shown. A start in the past puts the minus sign on
    // each part, as in "-2 days  -3 hours". With 20 seconds left and no location, two spaces
    // remain. An empty title reads "New Event".
    struct Case {
        const char* title;
        NSTimeInterval ahead;
        std::optional<std::string> location;
        const char* text;
        const char* detail;
    } cases[] = {
        {"Review", 3 * 86400 + 4 * 3600 + 12 * 60 + 30, "Office", "Review", "3 days  4 hours  12 minutes  Office"},
        {"Call", 2 * 3600 + 30, std::nullopt, "Call", "2 hours    "},
        {"Trip", 86400 + 5 * 60 + 30, std::nullopt, "Trip", "1 days  5 minutes  "},
        {"Past", -(2 * 86400 + 3 * 3600), "Home", "Past", "-2 days  -3 hours    Home"},
        {"", 60, std::nullopt, "New Event", "1 minutes  "},
        {"Now", 20, std::nullopt, "Now", "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The array is replaced directly and the row method called by hand, so each case is row 0
        // and neither the store nor a table reload takes part.
        list.eventsArray = {loose(c.title, now.dateByAddingTimeInterval(c.ahead), c.location)};
        Ref<UITableViewCell> cell =
            list.tableViewCellForRowAtIndexPath(*list.tableView(), NSIndexPath::indexPathForRowInSection(0, 0));
        EXPECT_EQ(cell->textLabel()->text(), std::optional<std::string>(c.text));
        EXPECT_EQ(cell->detailTextLabel()->text(), std::optional<std::string>(c.detail));
        EXPECT_EQ(cell->indentationLevel, 14);
        EXPECT_EQ(cell->reuseIdentifier(), std::optional<std::string>("Event Cell"));
    }
    // Past the end: a cell with nothing in it.
    Ref<UITableViewCell> past =
        list.tableViewCellForRowAtIndexPath(*list.tableView(), NSIndexPath::indexPathForRowInSection(5, 0));
    // The array still holds the single event of the last case, so row 5 is out of range; a cell
    // must come back even then, not null.
    ASSERT_TRUE(past);
}

// Another application renames and recolours the calendar of the listed events, again and
// again, while a job reads the shared store's calendars on its thread and the list makes and
// reads its rows: the rows show the calendar as their events were fetched (under
// ThreadSanitizer: nothing the rows read is written meanwhile), and the list fetched again at
// the change notices shows the last name and colour.
TEST_F(EventsListScreen, ACalendarChangedElsewhereWhileTheRowsDrawAndAJobReadsTheCalendars) {
    for (int i = 0; i < 5; ++i) addEvent(EventSpec{"Review " + std::to_string(i), at(2026, 3, 16 + i, 9)}, "Work");
    AllMyEventViewController& list = openList();
    ASSERT_EQ(list.eventsArray.size(), 5u);
    const Ref<EKEventStore> shared = app_->eventStoreInDelegate;
    // A second store plays the other application: the rename goes through this one, while the job
    // gets the store the app itself uses.
    auto other = EKEventStore::make();
    Ref<EKCalendar> work;
    // The calendar to change is looked up in the second store, by title. Without a match work
    // stays null, and the assertion below stops the test before the thread starts.
    for (const auto& c : other->calendarsForEntityType(EKEntityTypeEvent))
        if (c->title == "Work") work = c;
    ASSERT_TRUE(work);
    // Asks the controller for a fresh cell and returns the view that draws it, or null if the cell
    // is of another class or has no such view. The returned reference keeps the view alive after
    // the cell is gone.
    const auto rowCalendar = [&](long row) {
        Ref<UITableViewCell> cell =
            list.tableViewCellForRowAtIndexPath(*list.tableView(), NSIndexPath::indexPathForRowInSection(row, 0));
        auto custom = std::dynamic_pointer_cast<CustomCell>(cell);
        return custom && custom->theViewForCell ? custom->theViewForCell : nullptr;
    };
    // Shared between the threads: the helper takes it by reference and the drawing loop polls it,
    // so it has to be atomic.
    std::atomic<bool> done{false};
    std::thread job = changeCalendarElsewhereWhileAJobReads(other, work, "Office", 20, shared, done);
    // Holding the event itself, and not its place in the array, keeps the check in the loop on the
    // object fetched before the changes, even if the array is filled anew.
    const Ref<EKEvent> first = list.eventsArray[0];
    while (!done) {
        list.tableView()->reloadData();
        (void)UIAutomation::screenText();
        ASSERT_TRUE(rowCalendar(0));
        EXPECT_EQ(first->calendar->title, "Work") << "what was fetched shows the calendar as it was";
    }
    // The join comes before settle(), so all changes are made before the list is given time to
    // catch up. The 20 changes count from 0, which is why the last name is "Office 19"; rows read
    // earlier could still show an older one.
    job.join();
    settle();
    for (long row = 0; row < 5; ++row) {
        const Ref<ViewForCell> drawn = rowCalendar(row);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->calendarName, std::optional<std::string>("Office 19"));
        ASSERT_TRUE(drawn->calendarColor);
        EXPECT_TRUE(CGColorEqualToColor(drawn->calendarColor->CGColor(), CGColorCreateGenericRGB(1, 0.5, 1, 1)));
    }
}

// A checked event shows its blue check and reads with a mark; the second tap takes both away.
TEST_F(EventsListScreen, ACheckedEventReadsWithItsMark) {
    addEvent(EventSpec{"Dentist", at(2026, 3, 16, 9), 3600, "Main Street"});
    openList();
    // Cuts the line of section 0, row 0 out of the screen text, up to its line end. If the row is
    // missing it returns the whole text, so a failed check prints what was on screen. The local
    // position hides the fixture's at() inside this lambda.
    auto line = [] {
        const std::string text = UIAutomation::screenText();
        const size_t at = text.find("  0.0 ");
        return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
    };
    const std::string unchecked = line();
    EXPECT_NE(unchecked.find(" | select event | Dentist |"), std::string::npos) << unchecked;
    EXPECT_EQ(unchecked.find("\u2713"), std::string::npos) << unchecked;
    ASSERT_TRUE(UIAutomation::tapButtonInRow(0, 0, "select event"));
    EXPECT_NE(line().find(" | \u2713 | select event | Dentist |"), std::string::npos) << line();
    // The ticked events are kept by the app delegate, not by the list, so the count is read there.
    EXPECT_EQ(QuillbookAppDelegate::shared()->selectedEvents.size(), 1u);
    ASSERT_TRUE(UIAutomation::tapButtonInRow(0, 0, "select event"));
    // Comparing the whole line with the one saved before the first tap shows that the second tap
    // left nothing else changed either.
    EXPECT_EQ(line(), unchecked);
}

TEST_F(EventsListScreen, ARowOpensTheViewerPushedOnAPhoneAndModalOnATablet) {
    addEvent(EventSpec{"Dentist", at(2026, 3, 16, 9), 3600, "Main Street"});
    for (DeviceIdiom idiom : {DeviceIdiom::Phone, DeviceIdiom::Tablet}) {
        SCOPED_TRACE(idiom == DeviceIdiom::Phone ? "phone" : "tablet");
        // The idiom is set before the list opens and the row is tapped, because it decides how the
        // viewer is shown.
        Device::current().setIdiom(idiom);
        AllMyEventViewController& list = openList();
        ASSERT_TRUE(UIAutomation::tapRow(0, 0));
        settle();
        // The list's reference to the viewer is weak, so it is locked here; a null result would
        // mean no viewer is open.
        Ref<EKEventViewController> viewer = list.shownViewer.lock();
        ASSERT_TRUE(viewer);
        EXPECT_TRUE(dynamic_cast<MyEventViewController*>(viewer.get()));
        EXPECT_TRUE(viewer->allowsEditing);
        EXPECT_TRUE(viewer->canEdit());
        EXPECT_EQ(viewer->event->title, "Dentist");
        // On a phone the viewer sits on the list's own navigation stack and is left by going back.
        // On a tablet it is the root of a separate navigation controller presented over the list,
        // with the list as its delegate, and "Done" closes it.
        if (idiom == DeviceIdiom::Phone) {
            EXPECT_EQ(list.navigationController()->topViewController(), viewer.get());
            ASSERT_TRUE(UIAutomation::goBack());
        } else {
            EXPECT_EQ(viewer->delegate(), &list);
            EXPECT_EQ(list.presentedViewController(), viewer->navigationController());
            ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
            settle();
            EXPECT_EQ(list.presentedViewController(), nullptr);
        }
    }
}

TEST_F(EventsListScreen, ARowWhoseEventWentMeanwhileOpensAViewerWithoutEdit) {
    Ref<EKEvent> gone = addEvent("Gone", at(2026, 3, 16, 9));
    AllMyEventViewController& list = openList();
    ASSERT_EQ(list.eventsArray.size(), 1u);
    // Removed elsewhere; the tap comes before the change notice.
    list.isRemovingNow = true;
    auto other = EKEventStore::make();
    // The event is looked up by identifier in the second store, so the removal works on that
    // store's own object. The last argument commits at once, which makes the event really gone
    // before the row is tapped.
    ASSERT_TRUE(other->removeEventSpanCommitError(other->eventWithIdentifier(*gone->eventIdentifier()), EKSpanThisEvent, true));
    settle();
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    settle();
    Ref<EKEventViewController> viewer = list.shownViewer.lock();
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(viewer->canEdit());
    EXPECT_EQ(UIAutomation::screenText().find(" Delete Event\n"), std::string::npos) << UIAutomation::screenText();
    EXPECT_FALSE(UIAutomation::tapBarButton("Edit"));
    // The range from 1 March to 1 April covers the event's day, so an empty result shows that
    // opening the viewer did not bring the removed event back.
    EXPECT_TRUE(other->eventsMatchingPredicate(other->predicateForEventsWithStartDateEndDateCalendars(
                                                   at(2026, 3, 1), at(2026, 4, 1), std::nullopt))
                    .empty());
}

TEST_F(EventsListScreen, AddedEventsPatchTheListOnlyInTheRememberedDefaultCalendar) {
    // The expected count starts from the one existing event. A save adds one if the default
    // calendar is remembered, giving 2, and leaves 1 if it is not; deleting the added event brings
    // 2 back to 1.
    struct Case {
        const char* name;
        bool rememberDefault;
        bool deleteAfter;
        size_t listedBeforeTheNotice;
    } cases[] = {
        {"saved, remembered default", true, false, 2},
        {"saved, never remembered", false, false, 1},
        {"deleted, remembered default", true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new folder, so events saved by the case before do not enter its counts.
        // The access states are then set again before the list opens.
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        addEvent("Existing", at(2026, 3, 16, 9));
        AllMyEventViewController& list = openList();
        // Without this the list has no default calendar to compare the saved event's calendar
        // with, and the save is not patched in.
        if (c.rememberDefault) list.defaultCalendar = app_->eventStoreInDelegate->defaultCalendarForNewEvents();
        ASSERT_TRUE(UIAutomation::tapBarButton("Add"));
        settle();
        auto* editor = dynamic_cast<EKEventEditViewController*>(list.presentedViewController());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->eventStore, app_->eventStoreInDelegate);
        const UIAutomationResult typed = UIAutomation::typeText("Quarterly review");
        ASSERT_TRUE(typed) << typed.message << UIAutomation::screenText();
        // The change notice of the save re-reads later; see the patch first.
        list.isRemovingNow = true;
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        EXPECT_EQ(list.eventsArray.size(), c.rememberDefault ? 2u : 1u);
        EXPECT_EQ(list.presentedViewController(), nullptr);
        if (c.deleteAfter) {
            // The editor again, on the new event, and "Delete Event".
            Ref<EKEvent> added = list.eventsArray.back();
            auto again = std::make_shared<EKEventEditViewController>();
            again->init();
            again->eventStore = app_->eventStoreInDelegate;
            again->setEvent(added);
            // With the list as delegate, the outcome of this hand-made editor reaches it the same
            // way as that of the editor opened by "Add".
            again->editViewDelegate = &list;
            list.presentViewControllerAnimatedCompletion(again, false);
            settle();
            // Deleting asks first; the event goes when the alert button below is chosen.
            again->deleteEvent();
            ASSERT_TRUE(UIAutomation::chooseAlertButton("Delete Event"));
        }
        EXPECT_EQ(list.eventsArray.size(), c.listedBeforeTheNotice);
        // The flag has to be cleared before storeChanged() is called, since it is what held the
        // re-read back. The fetched list then replaces the patched one: "Existing" plus the new
        // event makes 2, also in the case where the patch had left it out.
        list.isRemovingNow = false;
        list.storeChanged();
        EXPECT_EQ(list.eventsArray.size(), c.deleteAfter ? 1u : 2u) << "the store agrees, each occurrence once";
    }
}

TEST_F(EventsListScreen, ASaveOfAnEventRemovedMeanwhileFailsInTheEditorAndTheListStays) {
    Ref<EKEvent> gone = addEvent("Gone", at(2026, 3, 16, 9));
    AllMyEventViewController& list = openList();
    // This is the list's own object, and the editor gets the same one, so the title check at the
    // end would notice an edit leaking into the list.
    Ref<EKEvent> listed = list.eventsArray.at(0);
    auto editor = std::make_shared<EKEventEditViewController>();
    editor->init();
    editor->eventStore = app_->eventStoreInDelegate;
    editor->setEvent(listed);
    editor->editViewDelegate = &list;
    list.presentViewControllerAnimatedCompletion(editor, false);
    settle();
    list.isRemovingNow = true; // hold the notice back, as if it came after the tap
    auto other = EKEventStore::make();
    ASSERT_TRUE(other->removeEventSpanCommitError(other->eventWithIdentifier(*gone->eventIdentifier()), EKSpanThisEvent, true));
    settle();
    // The new title goes into the editor's values and not into the event, so a failed save can
    // leave the event as it was.
    editor->values().title = "Renamed";
    editor->done();
    // The save fails because the event is no longer in the store. The editor keeps the error and
    // shows an alert, which must be answered.
    EXPECT_TRUE(editor->lastError().has_value());
    EXPECT_TRUE(UIAutomation::chooseAlertButton("OK")) << UIAutomation::screenText();
    EXPECT_EQ(list.eventsArray.size(), 1u);
    EXPECT_EQ(list.presentedViewController(), editor.get()) << "the editor stays open";
    EXPECT_EQ(listed->title, "Gone");
}

TEST_F(EventsListScreen, TypingHidesTheToolBarAndCancelBringsItBackAndEmptiesTheResults) {
    addEvent("Dentist", at(2026, 3, 16, 9));
    addEvent("Lunch", at(2026, 3, 17, 12));
    AllMyEventViewController& list = openList();
    ASSERT_TRUE(UIAutomation::searchFor("Dent"));
    settle();
    EXPECT_TRUE(list.navigationController()->isToolbarHidden());
    EXPECT_FALSE(list.navigationItem()->leftBarButtonItem()->enabled);
    EXPECT_FALSE(list.navigationItem()->rightBarButtonItem()->enabled);
    EXPECT_EQ(titles(list.filteredListContent), std::vector<std::string>{"Dentist"});
    // Scope and search text work together: "Dent" still matches "Dentist", but the event's date
    // falls outside the chosen week, so nothing is left until the scope changes back.
    ASSERT_TRUE(UIAutomation::chooseScope("Next Week"));
    EXPECT_TRUE(list.filteredListContent.empty()) << "16 March is this week";
    ASSERT_TRUE(UIAutomation::chooseScope("This Week"));
    EXPECT_EQ(titles(list.filteredListContent), std::vector<std::string>{"Dentist"});
    const UIAutomationResult cancelled = UIAutomation::tapButton("Cancel");
    ASSERT_TRUE(cancelled) << cancelled.message << UIAutomation::screenText();
    settle();
    EXPECT_FALSE(list.navigationController()->isToolbarHidden());
    // Cancel has to clear the results as well as the text, or the old matches would remain in the
    // controller.
    EXPECT_TRUE(list.filteredListContent.empty());
    EXPECT_EQ(list.theSearchBar->text(), "");
    EXPECT_TRUE(list.navigationItem()->leftBarButtonItem()->enabled);
    // A results row opens the result's event.
    ASSERT_TRUE(UIAutomation::searchFor("Lu"));
    settle();
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    settle();
    ASSERT_TRUE(list.shownViewer.lock());
    // In the full list by date, row 0 would be "Dentist" on the 16th. Getting "Lunch" shows that
    // the tap was looked up in the filtered results.
    EXPECT_EQ(list.shownViewer.lock()->event->title, "Lunch");
}

TEST_F(EventsListScreen, TheSearchStateIsSavedWhenTheViewGoes) {
    AllMyEventViewController& list = openList();
    ASSERT_TRUE(UIAutomation::searchFor("Den"));
    ASSERT_TRUE(UIAutomation::chooseScope("This Month"));
    // Called directly, so the saving is tested without leaving the tab.
    list.viewDidDisappear(false);
    EXPECT_EQ(list.savedSearchTerm, std::optional<std::string>("Den"));
    // Scope indexes start at 0: "All", "This Week", "Next Week", "This Month", so the fourth is 3.
    EXPECT_EQ(list.savedScopeButtonIndex, 3);
    EXPECT_TRUE(list.searchWasActive);
}

TEST_F(EventsListScreen, FAQOpensTheAlmanacHelpAndClosesCleanlyWithoutADocument) {
    AllMyEventViewController& list = openList();
    ASSERT_TRUE(UIAutomation::tapBarButton("FAQ"));
    settle();
    // The search starts at the navigation controller and ends at the help's own navigation
    // controller, whose top screen is then checked.
    UIViewController* shown = topPresented(*list.navigationController());
    auto* nav = dynamic_cast<UINavigationController*>(shown);
    ASSERT_NE(nav, nullptr);
    auto* help = dynamic_cast<HelpTableViewController*>(nav->topViewController());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->typeOfHelp, "almanacPackHelp");
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();
    EXPECT_EQ(list.navigationController()->presentedViewController(), nullptr);
    EXPECT_TRUE(UIAutomation::tapBarButton("FAQ")) << "and opens again";
}

TEST_F(EventsListScreen, FilterWithoutAccessWarnsAsksAndOpensNothing) {
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    AllMyEventViewController& list = openList();
    // Access is taken away after the list has opened, so the warning comes from the tap on
    // "Filter" and not from the first load.
    Device::current().setAccessStatus("calendars", AccessStatus::Denied);
    ASSERT_TRUE(UIAutomation::tapBarButton("Filter"));
    settle();
    EXPECT_TRUE(screenShows("App needs permission to access your Calendars."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_EQ(list.navigationController()->presentedViewController(), nullptr);
    // Still null: the refused tap must not pick a default calendar on its way.
    EXPECT_EQ(list.defaultCalendar, nullptr);
}

TEST_F(EventsListScreen, AFirstLoadWithoutAccessWarnsAndListsNothing) {
    // A stored event makes the empty list below meaningful: it is empty for lack of access, not
    // for lack of events.
    addEvent("Dentist", at(2026, 3, 16, 9));
    Device::current().setAccessStatus("calendars", AccessStatus::Denied);
    // The start is done step by step because access must already be denied when the tab loads its
    // events for the first time, and the warning has to be seen before it is answered.
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    ASSERT_TRUE(UIAutomation::tapTab("Events"));
    settle();
    EXPECT_TRUE(screenShows("turn on  this app."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    settle();
    AllMyEventViewController& list = *app.theAllEventViewController;
    EXPECT_TRUE(list.eventsArray.empty());
    EXPECT_EQ(list.typeOfSort, 0) << "a load that had to ask keeps date order";
}

} // namespace
