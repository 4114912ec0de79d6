// The events list's viewer with its tool bar: the list's selection lent to the two editors and
// given back when the viewer leaves, the navigation delegate taken and returned, a read-only
// calendar, a tablet's dismissal and the tool bar's place after a rotation.
#include "Classes/events/AlarmViewController.h"
#include "Classes/events/MyEKCalendarChooser.h"
#include "Classes/events/MyEditEventViewController.h"
#include "Classes/events/MyEventViewController.h"
#include "foundation/NSLog.h"
#include "Classes/events/RecurrenceViewController.h"
#include "app/Classes/events/EventToolsFixture.h"
#include "uikit/UIAutomation.h"
#include "uikit/UIColor.h"
#include "uikit/UIScreen.h"

namespace {

// Stores three events and opens the viewer on one of them while the other two stay checked, so a
// test can tell the viewer's own event from the selection it must give back. The usual order is
// openViewer, an editor action, finishEditor, then leaving the viewer and asking
// selectionRestored.
class EventViewerTest : public EventToolsFixture {
protected:
    // The list with Lunch and Gym checked, and the viewer of Dentist (the first row).
    Ref<MyEventViewController> openViewer() {
        AllMyEventViewController& list = openList();
        // Neither checked event is the one opened: if Dentist were among them, lending it to an
        // editor would be harder to tell from leaving the selection alone.
        checked_ = {listed(list, "Lunch").front(), listed(list, "Gym").front()};
        check(checked_);
        // Dentist comes first both by date (16 March before 17 and 18) and by title (before Gym
        // and Lunch), so row 0 holds in either order.
        EXPECT_TRUE(UIAutomation::tapRow(0, 0));
        settle();
        // The list is asked through a weak reference, so the lock gives null once the viewer has
        // gone; the cast also gives null for a viewer of another class. The returned Ref keeps the
        // viewer alive for the test after it leaves the screen.
        auto viewer = std::dynamic_pointer_cast<MyEventViewController>(list.shownViewer.lock());
        EXPECT_TRUE(viewer);
        // An ASSERT can't be used in a function that returns a value, so a missing viewer is only
        // recorded here and each caller asserts on the result before using it.
        if (viewer) {
            EXPECT_EQ(viewer->event->title, "Dentist");
        }
        return viewer;
    }
    // The events are stored before any test opens the list, so the list finds them when it first
    // loads.
    void SetUp() override {
        EventToolsFixture::SetUp();
        addEvent("Dentist", at(2026, 3, 16, 9));
        addEvent("Lunch", at(2026, 3, 17, 12));
        addEvent("Gym", at(2026, 3, 18, 18));
    }
public:
    // Public because the case lambdas below reach the fixture through an EventViewerTest
    // reference, and C++ refuses a derived test class access to protected members through a
    // reference to its base.
    QuillbookAppDelegate& app() { return *app_; }
    static void wait() { settle(); }
    // What an editor does when it has saved: the shared list emptied, the editor gone.
    void finishEditor(MyEventViewController& viewer, bool saved) {
        // A cancelled editor leaves the lent event in the shared list; a saved one leaves the list
        // empty. The viewer has to cope with both when it gives the selection back.
        if (saved) app_->selectedEvents.clear();
        // The alert editor is presented by the navigation controller and the repeat editor by the
        // viewer itself, so the one actually presenting is looked up. The cast gives both branches
        // of the conditional a common pointer type.
        UIViewController* presenter = viewer.navigationController()->presentedViewController()
                                          ? static_cast<UIViewController*>(viewer.navigationController())
                                          : &viewer;
        presenter->dismissViewControllerAnimatedCompletion(false);
        settle();
    }
protected:
    // Compares the whole list with what was checked, so a leftover Dentist, a missing event or an
    // empty list all count as not restored.
    bool selectionRestored() const { return app_->selectedEvents == checked_; }
    std::vector<Ref<EKEvent>> checked_;
};

TEST_F(EventViewerTest, TheToolBarLendsTheEventAndBackRestoresTheSelection) {
    // One way of using the viewer between opening it and going back. The lambdas capture nothing,
    // so the fixture and the viewer are passed in.
    struct Case {
        const char* what;
        std::function<void(EventViewerTest&, MyEventViewController&)> use;
    };
    const Case cases[] = {
        {"back untouched", [](EventViewerTest&, MyEventViewController&) {}},
        {"Custom Alert saved",
         [](EventViewerTest& t, MyEventViewController& v) {
             v.alertAction();
             t.wait();
             auto* nav = dynamic_cast<UINavigationController*>(v.navigationController()->presentedViewController());
             // A failed ASSERT leaves only this lambda; the loop below still goes back and checks
             // the selection for the case.
             ASSERT_TRUE(nav && dynamic_cast<AlarmViewController*>(nav->topViewController()));
             EXPECT_EQ(t.app().selectedEvents, std::vector<Ref<EKEvent>>{v.event}) << "the viewer's event alone";
             t.finishEditor(v, true);
         }},
        {"Custom Recurrence cancelled",
         [](EventViewerTest& t, MyEventViewController& v) {
             v.repeatAction();
             t.wait();
             auto* nav = dynamic_cast<UINavigationController*>(v.presentedViewController());
             ASSERT_TRUE(nav && dynamic_cast<RecurrenceViewController*>(nav->topViewController()));
             // Nothing empties the shared list here, so it still holds Dentist when the viewer
             // leaves. Restoring must replace the content: adding to it would give Dentist, Lunch
             // and Gym.
             t.finishEditor(v, false);
         }},
        {"both editors in turn",
         [](EventViewerTest& t, MyEventViewController& v) {
             v.alertAction();
             t.wait();
             t.finishEditor(v, true);
             // The second loan starts from the list the first editor emptied. Were that empty list
             // kept as the selection to restore, Lunch and Gym would be lost.
             v.repeatAction();
             t.wait();
             t.finishEditor(v, true);
         }},
        {"the platform's editor pushed first",
         [](EventViewerTest& t, MyEventViewController& v) {
             // A plain controller stands in for the platform's editor. Pushing it covers the
             // viewer without ending it, so the viewer must not take this for its own departure
             // and hand back the delegate.
             auto other = std::make_shared<UIViewController>();
             other->init();
             v.navigationController()->pushViewControllerAnimated(other, false);
             t.wait();
             v.navigationController()->popViewControllerAnimated(false);
             t.wait();
             EXPECT_EQ(v.navigationController()->delegate, &v) << "still the viewer's";
             v.alertAction();
             t.wait();
             t.finishEditor(v, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<MyEventViewController> viewer = openViewer();
        ASSERT_TRUE(viewer);
        // Fetched while the viewer is still on the stack, since a popped controller no longer
        // leads to its navigation controller. The delegate the viewer replaced is read here for
        // the same comparison after going back.
        UINavigationController* nav = viewer->navigationController();
        UINavigationControllerDelegate* before = viewer->aDelegate;
        EXPECT_EQ(nav->delegate, viewer.get());
        EXPECT_EQ(viewer->myToolBar->superview(), viewer->view().get());
        c.use(*this, *viewer);
        ASSERT_TRUE(UIAutomation::goBack());
        settle();
        EXPECT_TRUE(selectionRestored());
        // The rows on screen show the restored ticks at once, without another fetch.
        const std::string screen = UIAutomation::screenText();
        // Two ticks are due, for Lunch and Gym. Searching on from one byte past a match can't
        // count a tick twice, because the later bytes of a UTF-8 character never match its first.
        size_t ticks = 0;
        for (size_t at = screen.find("\u2713"); at != std::string::npos; at = screen.find("\u2713", at + 1)) ++ticks;
        EXPECT_EQ(ticks, 2u) << screen;
        EXPECT_EQ(nav->delegate, before) << "the delegate given back";
    }
}

// Scrolled to its end the viewer's last row, "Delete Event", lies clear of the tool bar laid
// over the table, and takes its tap.
TEST_F(EventViewerTest, TheLastRowScrollsClearOfTheToolBar) {
    Ref<MyEventViewController> viewer = openViewer();
    ASSERT_TRUE(viewer);
    Ref<UITableView> table = viewer->tableView();
    // The distance is far more than this table needs, so the scroll ends at the bottom whatever
    // the row heights are.
    ASSERT_TRUE(UIAutomation::scrollBy(10000));
    const long last = table->numberOfSections() - 1;
    const NSIndexPath end{last, table->numberOfRowsInSection(last) - 1};
    // Converting to a null view gives window coordinates, which makes the row and the bar
    // comparable although they sit in different views.
    const CGRect row = table->convertRectToView(table->rectForRowAtIndexPath(end), nullptr);
    const CGRect bar = viewer->myToolBar->convertRectToView(viewer->myToolBar->bounds(), nullptr);
    // Half a point is allowed for rounding: with the bar at 400, a row ending at 400.4 passes and
    // one ending at 400.6 fails.
    EXPECT_LE(CGRectGetMaxY(row), bar.origin.y + 0.5) << "row " << CGRectGetMaxY(row) << ", bar " << bar.origin.y;
    EXPECT_NE(UIAutomation::screenText().find("Delete Event"), std::string::npos) << UIAutomation::screenText();
    // The geometry alone doesn't prove that the touch arrives, so the row is tapped too, and the
    // confirmation sheet shows that it was the row that took it.
    ASSERT_TRUE(UIAutomation::tapRow(end.section, end.row));
    settle();
    EXPECT_NE(UIAutomation::screenText().find("Sheet: Are you sure you want to delete this event?"), std::string::npos)
        << UIAutomation::screenText();
}

TEST_F(EventViewerTest, ATabletDismissalRestoresTheSelection) {
    // Set before the list opens, so that the viewer is shown the tablet's way: presented over the
    // list and closed with "Done" instead of a back button.
    Device::current().setIdiom(DeviceIdiom::Tablet);
    Ref<MyEventViewController> viewer = openViewer();
    ASSERT_TRUE(viewer);
    viewer->alertAction();
    settle();
    finishEditor(*viewer, true);
    // The selection stays empty after the editor has saved; it comes back only when the viewer
    // itself is dismissed.
    EXPECT_TRUE(app_->selectedEvents.empty());
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    EXPECT_EQ(app_->theAllEventViewController->presentedViewController(), nullptr);
    EXPECT_TRUE(selectionRestored());
}

TEST_F(EventViewerTest, AReadOnlyCalendarShowsNoToolBarAndTouchesNothing) {
    // This event shares its title with the fixture's Dentist, so the row is found below by its
    // calendar, not by title.
    addReadOnlyEvent("Dentist", at(2026, 3, 15, 8), "Holidays");
    AllMyEventViewController& list = openList();
    checked_ = {listed(list, "Lunch").front()};
    check(checked_);
    // Taken before the tap, as the viewer must leave this delegate in place when it has no tool
    // bar.
    UINavigationControllerDelegate* before = list.navigationController()->delegate;
    long row = 0;
    for (; row < (long)list.eventsArray.size(); ++row)
        if (list.eventsArray[size_t(row)]->calendar->title == "Holidays") break;
    ASSERT_TRUE(UIAutomation::tapRow(0, row));
    settle();
    auto viewer = std::dynamic_pointer_cast<MyEventViewController>(list.shownViewer.lock());
    ASSERT_TRUE(viewer);
    // The bar object exists even here; what marks the read-only case is that it was never added to
    // a view.
    EXPECT_EQ(viewer->myToolBar->superview(), nullptr);
    EXPECT_EQ(list.navigationController()->delegate, before);
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    EXPECT_TRUE(selectionRestored());
}

TEST_F(EventViewerTest, TheToolBarSitsAboveTheTabBarAndFollowsARotation) {
    Ref<MyEventViewController> viewer = openViewer();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->myToolBar->frame().size.height, MyEventViewController::kToolbarHeight);
    const CGFloat tabTop = app_->MyTabBarController->tabBar()->convertRectToView(
                               app_->MyTabBarController->tabBar()->bounds(), nullptr).origin.y;
    const CGRect onScreen = viewer->myToolBar->convertRectToView(viewer->myToolBar->bounds(), nullptr);
    EXPECT_NEAR(onScreen.origin.y + onScreen.size.height, tabTop, 1) << "just above the tab bar";
    EXPECT_EQ(onScreen.size.width, UIScreen::mainScreen().bounds().size.width);
    // The list keeps a phone in portrait; the viewer's view as a turn to landscape leaves it.
    viewer->view()->setFrame(CGRectMake(0, 0, 480, 219));
    // Called by hand because no real rotation takes place. The bar must be laid out from the
    // view's new size: 480 wide, with its lower edge at 219.
    viewer->didRotateFromInterfaceOrientation(UIInterfaceOrientationPortrait);
    const CGRect rotated = viewer->myToolBar->frame();
    EXPECT_EQ(rotated.size.width, 480);
    EXPECT_EQ(rotated.origin.y + rotated.size.height, 219) << "along the new bottom";
}

// The editor extension no screen makes: each tool lends the edited event alone to its editor.
TEST_F(EventViewerTest, TheEditorsToolsLendTheEditedEventToTheirEditors) {
    AllMyEventViewController& list = openList();
    const Ref<EKEvent> dentist = listed(list, "Dentist").front();
    // Lunch is checked first so that the loan shows: the shared list must change from Lunch to
    // Dentist alone.
    check({listed(list, "Lunch").front()});
    auto editor = std::make_shared<MyEditEventViewController>();
    editor->init();
    editor->eventStore = app_->eventStoreInDelegate;
    editor->setEvent(dentist);
    list.presentModalViewControllerAnimated(editor, false);
    settle();
    ASSERT_TRUE(editor->myToolBar);
    EXPECT_FALSE(editor->myToolBar->isHidden());
    // The same editor serves both tools in turn. The second pass finds Dentist still in the shared
    // list, so adding it again instead of replacing the content would leave it there twice.
    for (bool alert : {true, false}) {
        SCOPED_TRACE(alert ? "Custom Alert" : "Custom Repeat");
        if (alert) editor->alertAction();
        else editor->repeatAction();
        settle();
        EXPECT_EQ(app_->selectedEvents, std::vector<Ref<EKEvent>>{dentist});
        auto* nav = dynamic_cast<UINavigationController*>(editor->presentedViewController());
        ASSERT_NE(nav, nullptr);
        if (alert) EXPECT_TRUE(dynamic_cast<AlarmViewController*>(nav->topViewController()));
        else EXPECT_TRUE(dynamic_cast<RecurrenceViewController*>(nav->topViewController()));
        // Sent to the presenting controller, this closes the tool's editor and leaves the event
        // editor up for the next pass.
        editor->dismissViewControllerAnimatedCompletion(false);
        settle();
    }
}

// A tool-bar item as "title", "[label]", "+" or "|" (a flexible space).
std::string itemName(const Ref<UIBarButtonItem>& item) {
    // The system kinds are tested before the title and the label; an item with none of these reads
    // "[?]".
    if (item->systemItem() == UIBarButtonSystemItemFlexibleSpace) return "|";
    if (item->systemItem() == UIBarButtonSystemItemAdd) return "+";
    if (item->title) return *item->title;
    return "[" + item->accessibilityLabel.value_or("?") + "]";
}

TEST_F(EventViewerTest, TheEditorsListToolBarMatchesTheListsWithARedFAQAndItsTapsDoNothing) {
    AllMyEventViewController& list = openList();
    check({listed(list, "Lunch").front()});
    const std::vector<Ref<EKEvent>> before = app_->selectedEvents;
    for (bool withSelectAll : {true, false}) {
        SCOPED_TRACE(withSelectAll);
        auto editor = std::make_shared<MyEditEventViewController>();
        editor->init();
        editor->createToolbarItems(withSelectAll);
        std::vector<std::string> names, listNames;
        for (const auto& item : editor->toolbarItems()) names.push_back(itemName(item));
        for (const auto& item : AllMyEventViewController::makeToolbarItems(withSelectAll, {}, nullptr))
            listNames.push_back(itemName(item));
        EXPECT_EQ(names, listNames);
        EXPECT_EQ(names.front(), withSelectAll ? "Select All" : "|");
        EXPECT_EQ(names.back(), "FAQ");
        for (const auto& item : editor->toolbarItems()) {
            // Only the last item, "FAQ", carries a tint; the names were compared above, so colour
            // is the one difference looked for here.
            if (item == editor->toolbarItems().back()) {
                ASSERT_TRUE(item->tintColor);
                EXPECT_TRUE(item->tintColor->isEqual(*UIColor::redColor()));
            } else {
                EXPECT_FALSE(item->tintColor) << itemName(item);
            }
            // Actions are called directly, since this editor is never put on screen. Items without
            // one, such as a space may be, are passed over.
            if (item->action) item->action(item.get());
        }
        settle();
        EXPECT_EQ(editor->presentedViewController(), nullptr) << "no help, no new event";
        EXPECT_EQ(app_->selectedEvents, before) << "no Select All of the list's";
    }
}

// The calendar chooser extension: each Add makes one reminder list in the default source for
// new reminders, saved at once.
TEST_F(EventViewerTest, TheChoosersAddMakesAReminderListEachTime) {
    Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
    QuillbookAppDelegate& app = launch();
    app.eventStoreInDelegate = EKEventStore::make();
    std::vector<std::string> log;
    NSLogSetCapture([&](const std::string& line) { log.push_back(line); });
    auto chooser = std::make_shared<MyEKCalendarChooser>();
    chooser->initWithSelectionStyleDisplayStyleEntityTypeEventStore(EKCalendarChooserSelectionStyleSingle,
                                                                    EKCalendarChooserDisplayAllCalendars,
                                                                    EKEntityTypeReminder, app.eventStoreInDelegate);
    // Asking for the view loads it, and the tool bar is in place only after that.
    chooser->view();
    EXPECT_EQ(chooser->myToolBar->superview(), chooser->view().get());
    const Ref<EKCalendar> first = chooser->addAction();
    const Ref<EKCalendar> second = chooser->addAction();
    // The capture holds a reference to the local log, so it is removed before the next ASSERT,
    // which could end the test early.
    NSLogSetCapture(nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::find(log.begin(), log.end(), "save calendar error") == log.end());
    // A separate store shows what was really saved, not objects held only by the chooser's store.
    auto other = EKEventStore::make();
    int lists = 0;
    for (const auto& c : other->calendarsForEntityType(EKEntityTypeReminder))
        if (c->title == "myNewReminderCalendar") {
            ++lists;
            EXPECT_EQ(c->source->title, other->defaultCalendarForNewReminders()->source->title);
        }
    // Two calls must leave two lists although both have the same title; the second must not reuse
    // the first.
    EXPECT_EQ(lists, 2);
}

} // namespace
