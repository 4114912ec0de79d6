// Script commands against controls, pickers and search on a screen of the test application.
#include <gtest/gtest.h>
#include "platform/uikit/TestApplication.h"
#include "corelocation/CLLocationManager.h"
#include "foundation/NSDateFormatter.h"
#include "simulator/ScriptRunner.h"
#include "uikit/UIAutomation.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIPickerView.h"
#include "uikit/UIPinchGestureRecognizer.h"
#include "uikit/UISearchBar.h"
#include "uikit/UISearchDisplayController.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIWebView.h"

using namespace testapp;

namespace {

// A list of names with a search bar whose results table shows the matching names; above
// the list a segmented control, a one-wheel picker and a date picker.
class SearchScreen : public ListScreen, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    // Two of the names begin with "Ann" and one does not, so a search for "Ann" has a second match
    // to select and a name that must stay out.
    SearchScreen() : ListScreen("People", {"Anna", "Annika", "Bert"}) {}
    Ref<UISearchDisplayController> search;
    Ref<UISegmentedControl> segments;
    Ref<UIPickerView> picker;
    Ref<UIDatePicker> datePicker;
    // Selections in the order they came, "result N" for the results table and "row N" for the
    // list, so a test can tell which table took a touch.
    std::vector<std::string> seen;

    void viewDidLoad() override {
        auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
        bar->scopeButtonTitles = {"Name", "Phone"};
        tableView()->setTableHeaderView(bar);
        // Until this line `search` is null, which is why matches() and isResults() test it first.
        // The screen is data source and delegate of both tables, so the callbacks below must ask
        // which table is calling.
        search = std::make_shared<UISearchDisplayController>(bar, this);
        search->setSearchResultsDataSource(this);
        search->setSearchResultsDelegate(this);
    }
    std::vector<std::string> matches() const {
        std::vector<std::string> out;
        std::string q = search ? search->searchBar()->text() : "";
        // rfind with position 0 can match only at the start of a name, so "Ann" keeps Anna and
        // Annika. An empty query matches at position 0 too and keeps the whole list.
        for (auto& r : rows)
            if (r.rfind(q, 0) == 0) out.push_back(r);
        return out;
    }
    bool isResults(UITableView& t) const { return search && search->searchResultsTableView().get() == &t; }
    long tableViewNumberOfRowsInSection(UITableView& t, long s) override {
        return isResults(t) ? (long)matches().size() : ListScreen::tableViewNumberOfRowsInSection(t, s);
    }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        if (!isResults(t)) return ListScreen::tableViewCellForRowAtIndexPath(t, p);
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string("Result"));
        // The index has no bounds check: it relies on the row count for this table coming from the
        // same matches(). "Found " sets a result apart from the plain name in the list when the
        // screen is read as text.
        cell->textLabel()->setText("Found " + matches()[(size_t)p.row]);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        seen.push_back((isResults(t) ? "result " : "row ") + std::to_string(p.row));
    }
    long numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long) override { return 3; }
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView&, long row, long) override {
        // Holds exactly as many titles as the row count of 3 above; the two must change together,
        // since the index is not checked.
        return std::vector<std::string>{"Low", "Medium", "High"}[(size_t)row];
    }
};

class ScriptCommands : public testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
        // `screen` is built by its member initializer, before SetUp runs and so before resetUIKit.
        // What is left for this point is its table style, its title, and its place in the
        // navigation controller and window.
        screen->initWithStyle(UITableViewStylePlain);
        screen->setTitle(std::string("People"));
        nav = UINavigationController::withRootViewController(screen);
        window = showInWindow(nav);
    }
    void TearDown() override { resetUIKit(); }
    void run(const std::string& line) {
        auto r = ScriptRunner::execute(line);
        // A failed ASSERT leaves only this helper, not the test that called it: the failure is
        // recorded with the command and its message, and the test goes on with its next line.
        ASSERT_TRUE(r.ok) << line << "\n" << r.message;
    }
    Ref<SearchScreen> screen = std::make_shared<SearchScreen>();
    Ref<UINavigationController> nav;
    Ref<UIWindow> window;
};

TEST_F(ScriptCommands, SearchShowsItsOwnResultsAndScopes) {
    run("search \"Ann\"");
    std::string text = UIAutomation::screenText();
    // "0.1" is section 0, row 1. The matches are Anna at 0 and Annika at 1, so this checks the
    // filtered order as well as the text.
    EXPECT_NE(text.find("0.1 Found Annika"), std::string::npos) << text;
    EXPECT_EQ(text.find("Found Bert"), std::string::npos) << text;
    // With results showing, the command has to reach the results table. Had the list below taken
    // the touch, `seen` would hold "row 1" instead of "result 1".
    run("row 0 1");
    EXPECT_EQ(screen->seen, (std::vector<std::string>{"result 1"}));
    run("scope \"Phone\"");
    EXPECT_EQ(screen->search->searchBar()->selectedScopeButtonIndex(), 1);
    // Only "Name" and "Phone" are scope titles, so a title that is not there makes the command
    // fail.
    EXPECT_FALSE(ScriptRunner::execute("scope \"Email\"").ok);
}

TEST_F(ScriptCommands, ControlsTakeSegmentsPickerRowsAndDates) {
    auto detail = std::make_shared<UIViewController>();
    detail->init();
    detail->setTitle(std::string("Detail"));
    auto view = detail->view();
    auto segments = std::make_shared<UISegmentedControl>(std::vector<UISegmentedControl::Item>{std::string("Day"), std::string("Week")});
    segments->setFrame(CGRectMake(10, 10, 300, 30));
    view->addSubview(segments);
    auto picker = std::make_shared<UIPickerView>(CGRectMake(0, 50, 320, 162));
    // The fixture's screen serves as the picker's data source although another controller shows
    // the picker. It is passed as a raw pointer, and the fixture's `screen` member keeps it alive
    // through the test.
    picker->dataSource = screen.get();
    picker->delegate = screen.get();
    view->addSubview(picker);
    auto date = std::make_shared<UIDatePicker>(CGRectMake(0, 220, 320, 162));
    view->addSubview(date);
    nav->pushViewControllerAnimated(detail, false);

    run("segment \"Week\"");
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
    run("picker 0 2");
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    run("date \"2026-12-24 18:30\"");
    NSDateFormatter f;
    f.setDateFormat("yyyy-MM-dd HH:mm");
    EXPECT_EQ(f.stringFromDate(date->date()), "2026-12-24 18:30");
    EXPECT_FALSE(ScriptRunner::execute("date \"Christmas\"").ok);
    // The wheel has rows 0 to 2, so 2 above is the last one that can be chosen and 7 lies outside.
    EXPECT_FALSE(ScriptRunner::execute("picker 0 7").ok);
    run("back");
    // The pushed screen is titled "Detail", so finding "People" shows that `back` returned to the
    // first screen.
    run("expect \"People\"");
}

// A date in the command's form that the device has no moment for says why, instead of showing
// the command's form as if it had been written wrong; the picker keeps its date.
TEST_F(ScriptCommands, ADateTheClocksSkipOrADayTheMonthLacksIsNamed) {
    // The zone decides which local times exist, and its name is part of the expected message for
    // the skipped hour.
    Device::current().setTimeZoneName("Europe/Berlin");
    auto detail = std::make_shared<UIViewController>();
    detail->init();
    auto date = std::make_shared<UIDatePicker>(CGRectMake(0, 220, 320, 162));
    detail->view()->addSubview(date);
    nav->pushViewControllerAnimated(detail, false);
    // A valid time one day before the clocks change. It is the date the picker must still show
    // after each refused line below.
    run("date \"2027-03-27 02:30\"");
    NSDateFormatter f;
    f.setDateFormat("yyyy-MM-dd HH:mm");
    // The lines fall into three kinds: an hour the zone skips, a day the calendar lacks (2027 is
    // no leap year, April has 30 days), and text outside the command's form. Hour 25 belongs to
    // the last kind even on the day of the clock change.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"date \"2027-03-28 02:30\"", "There is no 02:30 on 2027-03-28 in Europe/Berlin: the clocks skip it"},
        {"date \"2027-02-29 10:00\"", "There is no day 2027-02-29"},
        {"date \"2027-04-31\"", "There is no day 2027-04-31"},
        {"date \"Christmas\"", "Usage: date \"YYYY-MM-DD HH:MM\""},
        {"date \"2027-03-28 25:00\"", "Usage: date \"YYYY-MM-DD HH:MM\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptCommandResult r = ScriptRunner::execute(c.line);
        EXPECT_FALSE(r.ok);
        // Compares the first line of the message only. Where there is no newline, find gives npos
        // and substr takes the whole message.
        EXPECT_EQ(r.message.substr(0, r.message.find('\n')), c.message);
        EXPECT_EQ(f.stringFromDate(date->date()), "2027-03-27 02:30");
    }
    // The hour after the skipped one, and the repeated hour where summer time ends, are moments.
    run("date \"2027-03-28 03:30\"");
    EXPECT_EQ(f.stringFromDate(date->date()), "2027-03-28 03:30");
    run("date \"2027-10-31 02:30\"");
    // 02:30 comes twice on this day and both moments format to the same text, so the check accepts
    // either one.
    EXPECT_EQ(f.stringFromDate(date->date()), "2027-10-31 02:30");
}

// `scroll DY` drags whatever scrolls on top: the table, then a web view's page laid over it.
TEST(ScriptScroll, ScrollMovesTheTopScrollViewWithinItsContent) {
    Device::useTemporaryFolder();
    resetUIKit();
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("Name " + std::to_string(i));
    auto list = makeList("People", names);
    auto window = showInWindow(UINavigationController::withRootViewController(list));
    auto table = list->tableView();
    // The steps below need room to move: with less than 60 points to scroll, the first offset
    // would be cut short and the sums would not come out.
    ASSERT_GT(table->maximumContentOffset().y, 100);

    ASSERT_TRUE(ScriptRunner::execute("scroll 60").ok);
    EXPECT_EQ(table->contentOffset().y, 60);
    ASSERT_TRUE(ScriptRunner::execute("scroll -20.5").ok);
    // Scrolls add up: 60 - 20.5 = 39.5. The next one would lead to -960.5 and stops at the top, 0.
    EXPECT_EQ(table->contentOffset().y, 39.5);
    ASSERT_TRUE(ScriptRunner::execute("scroll -1000").ok);
    EXPECT_EQ(table->contentOffset().y, 0);

    std::string html;
    for (int i = 0; i < 60; ++i) html += "<p>Line " + std::to_string(i) + "</p>";
    auto web = std::make_shared<UIWebView>(window->bounds());
    window->addSubview(web);
    web->loadHTMLStringBaseURL(html, std::nullopt);
    // How far the page can scroll depends on its content, so the command has to wait until loading
    // ends.
    runMainLoopUntil([&] { return !web->isLoading(); }, 5);
    ASSERT_TRUE(ScriptRunner::execute("scroll 100000").ok);
    EXPECT_EQ(web->scrollView()->contentOffset().y, web->scrollView()->maximumContentOffset().y);
    // The offset equals the maximum above even if both are 0; this line rules that out and shows
    // that the page really moved.
    EXPECT_GT(web->scrollView()->contentOffset().y, 0);
    EXPECT_EQ(table->contentOffset().y, 0);

    for (const char* bad : {"scroll", "scroll up", "scroll 1 2", "scroll -", "scroll 1.2.3"}) {
        auto r = ScriptRunner::execute(bad);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_NE(r.message.find("Usage: scroll DY"), std::string::npos) << bad << ": " << r.message;
    }
    EXPECT_NE(ScriptRunner::helpText().find("scroll DY"), std::string::npos);

    UIAlertView::make(std::string("Wait"), std::nullopt, nullptr, std::string("OK"), {})->show();
    // With an alert on top the command fails instead of reaching past it to the page, which stays
    // at its lower end.
    EXPECT_FALSE(ScriptRunner::execute("scroll -10").ok);
    EXPECT_EQ(web->scrollView()->contentOffset().y, web->scrollView()->maximumContentOffset().y);
    window->removeFromSuperview();
    resetUIKit();
}

// pinch X Y S...: the pinch recognizer under the screen point follows the scales; malformed
// lines say how the command is written.
TEST(ScriptRunnerPinch, APinchAtAScreenPointReachesTheRecognizerThere) {
    resetUIKit();
    auto list = makeList("People", {"Anna", "Ben"});
    auto window = showInWindow(UINavigationController::withRootViewController(list));
    auto pinch = std::make_shared<UIPinchGestureRecognizer>();
    std::vector<std::string> seen;
    pinch->initWithTargetAction(nullptr, [&](UIGestureRecognizer* r) {
        CGPoint p = r->locationInView(nullptr);
        // Writes one call as state@x,y and scale. to_string gives six decimals, so the first three
        // characters of "1.500000" are "1.5".
        seen.push_back(std::to_string((int)r->state()) + "@" + std::to_string((int)p.x) + "," + std::to_string((int)p.y) +
                       " x" + std::to_string(static_cast<UIPinchGestureRecognizer*>(r)->scale()).substr(0, 3));
    });
    list->tableView()->addGestureRecognizer(pinch);
    ASSERT_TRUE(ScriptRunner::execute("pinch 100 150 1.5 2").ok);
    // States 1, 2 and 3 are began, changed and ended. The first scale begins the pinch, the second
    // changes it, and the end repeats the last scale, so two scales make three calls.
    EXPECT_EQ(seen, (std::vector<std::string>{"1@100,150 x1.5", "2@100,150 x2.0", "3@100,150 x2.0"}));
    EXPECT_NE(ScriptRunner::helpText().find("pinch X Y"), std::string::npos);
    for (const char* bad : {"pinch", "pinch 100 150", "pinch 100 150 0", "pinch 100 150 -2", "pinch a 150 2"}) {
        auto r = ScriptRunner::execute(bad);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_NE(r.message.find("Usage: pinch X Y SCALE"), std::string::npos) << bad << ": " << r.message;
    }
    // Over the navigation bar there is nothing that follows a pinch.
    EXPECT_FALSE(ScriptRunner::execute("pinch 100 30 2").ok);
    // Still the three calls of the one good pinch: neither the malformed lines nor the miss over
    // the bar reached the recognizer.
    EXPECT_EQ(seen.size(), 3u);
    window->removeFromSuperview();
    resetUIKit();
}

} // namespace

TEST(ScriptLocation, MovesTheDeviceOrPrintsItsUsage) {
    Device::useTemporaryFolder();
    struct Case {
        const char* line;
        bool ok;
    };
    // Both limits are themselves allowed: -90 and 180 pass, while 90.5 and -180.01 are just
    // outside. The second good line replaces the place set by the first.
    for (Case c : {Case{"location 52.52 13.405", true}, Case{"location -90 180", true}, Case{"location 90.5 0", false},
                   Case{"location 0 -180.01", false}, Case{"location north 13", false}, Case{"location 52.5", false},
                   Case{"location 1e2 0", false}, Case{"location 52 13 7", false}}) {
        auto r = ScriptRunner::execute(c.line);
        EXPECT_EQ(r.ok, c.ok) << c.line;
        if (!c.ok) {
            EXPECT_EQ(r.message.rfind("Usage: location LAT LON", 0), 0u) << c.line << ": " << r.message;
        }
    }
    // The last good move stands.
    auto at = CLLocationManager::deviceCoordinate();
    // Stops the test when there is no coordinate, because the lines below dereference it.
    ASSERT_TRUE(at);
    EXPECT_EQ(at->latitude, -90);
    EXPECT_EQ(at->longitude, 180);
}
