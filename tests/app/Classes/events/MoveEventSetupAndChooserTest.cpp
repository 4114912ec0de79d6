// The copy-and-move set-up screen and the destination calendar chooser, driven as a person
// would from the events list.
#include "app/Classes/events/EventToolsFixture.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIPickerView.h"

namespace {

// Covers the set-up screen as the tools of the events list open it. Each test adds its events,
// stores the opened list in list_ and only then calls openSetUp, which looks for the screen
// through that list.
class MoveEventSetupTest : public EventToolsFixture {
protected:
    // Taps the named tool and returns the screen it presents. The screen sits at the top of a
    // navigation controller of its own, presented over the one that holds the list, so both levels
    // are looked up here. The reference belongs to that one presentation: after Cancel, call this
    // again for a new one.
    MoveEventTableViewController& openSetUp(const std::string& toolTitle) {
        tool(toolTitle);
        settle();
        auto* nav = dynamic_cast<UINavigationController*>(list_->navigationController()->presentedViewController());
        EXPECT_NE(nav, nullptr);
        auto* screen = nav ? dynamic_cast<MoveEventTableViewController*>(nav->topViewController()) : nullptr;
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    // Not owned; openSetUp dereferences it, so it must be set first.
    AllMyEventViewController* list_ = nullptr;
};

TEST_F(MoveEventSetupTest, OffsetsAndTheirTexts) {
    addEvent("Dentist", at(2026, 3, 16, 9));
    list_ = &openList();
    struct Case {
        long row; // 0 forward, 1 backward
        long days, hours, minutes;
        int seconds;
        const char* text;
    };
    // The offset is the sum of the three wheels, negative for backward: 1 day 2 hours 30 minutes
    // is 86400 + 7200 + 1800 = 95400, so row 1 gives -95400. The text shows no direction, which is
    // why the second and third cases share one. A unit is singular for exactly 1, and 0 takes the
    // plural.
    const Case cases[] = {
        {1, 1, 2, 30, -95400, " 1 day 2 hours 30 mins"},
        {0, 31, 24, 60, 31 * 86400 + 24 * 3600 + 3600, " 31 days 24 hours 60 mins"},
        {1, 31, 24, 60, -(31 * 86400 + 24 * 3600 + 3600), " 31 days 24 hours 60 mins"},
        {0, 0, 0, 0, 0, " 0 days 0 hours 0 mins"},
        {0, 0, 1, 1, 3660, " 0 days 1 hour 1 min"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MoveEventTableViewController& screen = openSetUp("Copy/Paste");
        ASSERT_TRUE(UIAutomation::tapRow(0, c.row));
        ASSERT_TRUE(UIAutomation::selectPickerRow(0, c.days));
        ASSERT_TRUE(UIAutomation::selectPickerRow(1, c.hours));
        ASSERT_TRUE(UIAutomation::selectPickerRow(2, c.minutes));
        EXPECT_EQ(screen.offset(), c.seconds);
        EXPECT_NE(UIAutomation::screenText().find(c.text), std::string::npos) << UIAutomation::screenText();
        // The selected wheel row carries its unit, the others the bare number.
        EXPECT_EQ(screen.pickerViewTitleForRowForComponent(*screen.dateTimeView, c.days, 0).value_or(""),
                  std::to_string(c.days) + (c.days == 1 ? " day" : " days"));
        // Looks at a day row that is not selected: row 5, or row 6 should a case choose 5 days.
        // The bare number keeps a trailing space.
        EXPECT_EQ(screen.pickerViewTitleForRowForComponent(*screen.dateTimeView, c.days == 5 ? 6 : 5, 0).value_or(""),
                  c.days == 5 ? "6 " : "5 ");
        ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
        settle();
        EXPECT_FALSE(list_->shouldRemove);
    }
    MoveEventTableViewController& screen = openSetUp("Copy/Paste");
    // Rows count from 0, so the row number is the value: 0 to 31 days, 0 to 24 hours, 0 to 60
    // minutes. The largest case above uses the last row of each wheel.
    EXPECT_EQ(screen.pickerViewNumberOfRowsInComponent(*screen.dateTimeView, 0), 32);
    EXPECT_EQ(screen.pickerViewNumberOfRowsInComponent(*screen.dateTimeView, 1), 25);
    EXPECT_EQ(screen.pickerViewNumberOfRowsInComponent(*screen.dateTimeView, 2), 61);
}

// The event has to be checked before the set-up screen opens, since its start, 9:15, is what the
// date picker must begin with.
TEST_F(MoveEventSetupTest, ADateStartsAtTheFirstCheckedEventAndForwardClearsIt) {
    addEvent("Dentist", at(2026, 3, 16, 9, 15));
    list_ = &openList();
    check(listed(*list_, "Dentist"));
    MoveEventTableViewController& screen = openSetUp("Copy/Paste");
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    settle();
    // The picker is pushed onto the set-up screen's own navigation controller, so it is the top
    // controller once the push has settled.
    auto* picker = dynamic_cast<KW_SelectDateViewController*>(screen.navigationController()->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentDate, at(2026, 3, 16, 9, 15));
    ASSERT_TRUE(UIAutomation::setDate(at(2026, 4, 1, 8)));
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    EXPECT_EQ(screen.moveToEventStartDate, at(2026, 4, 1, 8));
    EXPECT_TRUE(list_->shouldMoveToDate);
    // Forward again: the date goes, Done copies by the offset.
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    EXPECT_FALSE(screen.moveToEventStartDate);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    EXPECT_FALSE(list_->shouldMoveToDate);
    EXPECT_EQ(list_->typeOfWork, 5);
}

// The chosen calendar is held by the list, not by the set-up screen. That is why it outlives
// Cancel, and why opening the set-up again, even for the other tool, has to clear it.
TEST_F(MoveEventSetupTest, CancelKeepsTheChosenCalendarUntilTheNextLoad) {
    addEvent(EventSpec{"Dentist", at(2026, 3, 16, 9)}, "Work");
    list_ = &openList();
    openSetUp("Move");
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    settle();
    EXPECT_NE(UIAutomation::screenText().find("Do not change calendar"), std::string::npos);
    ASSERT_TRUE(UIAutomation::tapRow(1, 1)); // Calendar, Work
    // The tap alone sets the calendar, before the chooser is left.
    ASSERT_TRUE(list_->destineCalendar);
    EXPECT_EQ(list_->destineCalendar->title, "Work");
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    EXPECT_NE(UIAutomation::screenText().find("Work"), std::string::npos);
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();
    ASSERT_TRUE(list_->destineCalendar);
    openSetUp("Copy/Paste");
    EXPECT_FALSE(list_->destineCalendar);
}

// The idiom is set before the list and its screens are made. Only Copy/Paste gets the interface
// with the "-iPad" suffix; Move on a tablet loads the plain name.
TEST_F(MoveEventSetupTest, TheTabletCopiesWithItsOwnInterfaceAndMovesWithThePhones) {
    Device::current().setIdiom(DeviceIdiom::Tablet);
    addEvent("Dentist", at(2026, 3, 16, 9));
    list_ = &openList();
    EXPECT_EQ(openSetUp("Copy/Paste").nibName().value_or(""), "MoveEventTableViewController-iPad");
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();
    EXPECT_EQ(openSetUp("Move").nibName().value_or(""), "MoveEventTableViewController");
}

// Here the chooser is made directly rather than reached by taps. The list is still opened first,
// because a chosen row is stored in its destineCalendar.
class CalendarChooserTest : public EventToolsFixture {
protected:
    // Flattens all sections into one list of row texts, with " *" added to a row that has the
    // check mark. Cells are requested from the chooser itself, so rows outside the visible part of
    // the table count too. Section boundaries are lost: in "Do not change calendar *", "Calendar",
    // "Work" the first is section 0, the others section 1.
    std::vector<std::string> rows(SelectCalendarTableViewController& chooser) {
        std::vector<std::string> out;
        UITableView& table = *chooser.tableView();
        for (long s = 0; s < chooser.numberOfSectionsInTableView(table); ++s)
            for (long r = 0; r < chooser.tableViewNumberOfRowsInSection(table, s); ++r) {
                auto cell = chooser.tableViewCellForRowAtIndexPath(table, NSIndexPath{s, r});
                out.push_back(cell->textLabel()->text() +
                              (cell->accessoryType == UITableViewCellAccessoryCheckmark ? " *" : ""));
            }
        return out;
    }
    Ref<SelectCalendarTableViewController> chooser(int type = 0) {
        auto c = std::make_shared<SelectCalendarTableViewController>();
        c->initWithStyle(UITableViewStyleGrouped);
        c->typeOfViewController = type;
        // Called for its effect: the first access loads the view, so the style and type must be
        // set before it.
        c->view();
        return c;
    }
};

TEST_F(CalendarChooserTest, OnlyWritableCalendarsAndTheMovingCheckMark) {
    addReadOnlyCalendar("Holidays");
    addReadOnlyCalendar("Sports");
    addEvent(EventSpec{"Review", at(2026, 3, 18)}, "Work");
    AllMyEventViewController& list = openList();
    auto c = chooser();
    EXPECT_EQ(rows(*c), (std::vector<std::string>{"Do not change calendar *", "Calendar", "Work"}));
    c->tableViewDidSelectRowAtIndexPath(*c->tableView(), NSIndexPath{1, 1});
    EXPECT_EQ(rows(*c), (std::vector<std::string>{"Do not change calendar", "Calendar", "Work *"}));
    EXPECT_EQ(list.destineCalendar->title, "Work");
    c->tableViewDidSelectRowAtIndexPath(*c->tableView(), NSIndexPath{0, 0});
    EXPECT_FALSE(list.destineCalendar);
    // A new chooser marks its first row because the list's calendar was just cleared; type 1 only
    // changes that row's text to "None".
    EXPECT_EQ(rows(*chooser(1))[0], "None *");
}

TEST_F(CalendarChooserTest, NoWritableCalendarShowsTheFirstRowAlone) {
    AllMyEventViewController& list = openList();
    (void)list;
    auto store = app_->eventStoreInDelegate;
    // Marks every event calendar of the app delegate's store as subscribed, which leaves the
    // second section without rows.
    for (const auto& cal : store->calendarsForEntityType(EKEntityTypeEvent)) {
        cal->subscribed_ = true;
    }
    EXPECT_EQ(rows(*chooser()), (std::vector<std::string>{"Do not change calendar *"}));
}

TEST_F(CalendarChooserTest, TheGrantListsOnlyWritableCalendars) {
    addReadOnlyCalendar("Holidays");
    openList();
    // Access is withdrawn only after the list has opened, so it is the chooser that meets the
    // undecided status.
    Device::current().setAccessStatus("calendars", AccessStatus::NotDetermined);
    // The platform's prompt is answered with its "OK".
    Device::current().setPromptPresenter([](const std::string&, const std::string&, const std::vector<std::string>&,
                                            std::function<void(int)> done) { done(1); });
    auto c = chooser();
    EXPECT_TRUE(UIAutomation::chooseAlertButton("OK")); // the warning
    // The grant is taken in through the main loop, so the rows are read only once calendarArray
    // has filled, or after 5 seconds at most.
    runMainLoopUntil([&] { return !c->calendarArray.empty(); }, 5);
    EXPECT_EQ(rows(*c), (std::vector<std::string>{"Do not change calendar *", "Calendar"}));
    // The presenter was set on the shared device object, so it is taken off again.
    Device::current().setPromptPresenter(nullptr);
}

TEST_F(CalendarChooserTest, TheReminderModeShowsRowsWithoutTexts) {
    Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
    openList();
    // Built by hand instead of with chooser(), which loads the view before these two flags could
    // be set.
    auto c = std::make_shared<SelectCalendarTableViewController>();
    c->initWithStyle(UITableViewStyleGrouped);
    c->isForReminder = true;
    c->showDoneButton = true;
    c->view();
    // Without this check an empty list would let the loop below pass with nothing compared.
    ASSERT_FALSE(c->calendarArray.empty());
    // An empty string also means no check mark, as rows() would have added " *".
    for (const std::string& r : rows(*c)) EXPECT_EQ(r, "");
    EXPECT_TRUE(c->navigationItem()->rightBarButtonItem());
}

} // namespace
