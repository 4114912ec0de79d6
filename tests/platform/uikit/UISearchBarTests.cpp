// The search bar tells its delegate what a person does in the platform's order, and the
// search display controller shows its own results table from the same data source.
#include <algorithm>
#include <gtest/gtest.h>
#include "TestApplication.h"
#include "foundation/Device.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UIAutomation.h"
#include "uikit/UISearchBar.h"
#include "uikit/UISearchDisplayController.h"
#include "uikit/UITableView.h"
#include "uikit/UIViewController.h"

namespace {

// Stands in as a search bar's delegate and writes down every call as a short string, in the order
// it comes. A test then compares the whole vector at once, so a missing, extra or misplaced call
// fails just as a wrong argument does.
struct BarLog : UISearchBarDelegate {
    std::vector<std::string> calls;
    // The answer given to shouldBegin. The call is logged before the answer is returned, so a
    // refused start still leaves "shouldBegin" in the log.
    bool allowBegin = true;
    bool searchBarShouldBeginEditing(UISearchBar&) override { calls.push_back("shouldBegin"); return allowBegin; }
    void searchBarTextDidBeginEditing(UISearchBar&) override { calls.push_back("didBegin"); }
    bool searchBarShouldEndEditing(UISearchBar&) override { calls.push_back("shouldEnd"); return true; }
    void searchBarTextDidEndEditing(UISearchBar&) override { calls.push_back("didEnd"); }
    void searchBarTextDidChange(UISearchBar&, const std::string& t) override { calls.push_back("textDidChange " + t); }
    // Logs where the change starts and the new text, but not the length of the range. A deletion
    // therefore shows as an empty replacement: "shouldChange 1 " with nothing after the blank.
    bool searchBarShouldChangeTextInRangeReplacementText(UISearchBar&, NSRange r, const std::string& t) override {
        calls.push_back("shouldChange " + std::to_string(r.location) + " " + t);
        return true;
    }
    void searchBarSearchButtonClicked(UISearchBar&) override { calls.push_back("search"); }
    void searchBarCancelButtonClicked(UISearchBar&) override { calls.push_back("cancel"); }
    void searchBarResultsListButtonClicked(UISearchBar&) override { calls.push_back("resultsList"); }
    void searchBarSelectedScopeButtonIndexDidChange(UISearchBar&, long i) override {
        calls.push_back("scope " + std::to_string(i));
    }
};

TEST(UISearchBar, DelegateHearsEveryActionInOrder) {
    auto bar = std::make_shared<UISearchBar>();
    BarLog log;
    bar->delegate = &log;
    bar->scopeButtonTitles = {"All", "Today"};
    bar->showsScopeBar = true;
    bar->setShowsCancelButton(true);
    bar->showsSearchResultsButton = true;
    // An assertion that stops the test, because typing only has an effect once editing has begun;
    // every later step builds on it.
    ASSERT_TRUE(bar->tap());
    bar->insertText("A");
    bar->insertText("n");
    // The text is "An" here, so the range that goes starts at 1 and is replaced by nothing:
    // "shouldChange 1 ", then "textDidChange A".
    bar->deleteBackward();
    // A newline counts as the search key. It logs "search" alone, with neither a shouldChange nor
    // a textDidChange, and the text stays "A".
    bar->insertText("\n");
    // Two taps on the same scope button give a single "scope 1" in the expected list, since the
    // second one changes nothing.
    bar->tapScopeButtonAtIndex(1);
    bar->tapScopeButtonAtIndex(1); // already selected
    // Clearing reports the new empty text as "textDidChange ", but unlike typing it does not ask
    // shouldChange first.
    bar->tapClearButton();
    bar->tapSearchResultsButton();
    // Cancel only tells the delegate. The bar itself goes on editing, which is why shouldEnd and
    // didEnd appear only after the explicit resignFirstResponder.
    bar->tapCancelButton();
    bar->resignFirstResponder();
    EXPECT_EQ(log.calls, (std::vector<std::string>{
        "shouldBegin", "didBegin", "shouldChange 0 A", "textDidChange A", "shouldChange 1 n", "textDidChange An",
        "shouldChange 1 ", "textDidChange A", "search", "scope 1", "textDidChange ", "resultsList", "cancel",
        "shouldEnd", "didEnd"}));
    // Start from an empty log, so that anything in it afterwards comes from the two setters. Both
    // make a real change (the text was empty, the scope was 1), yet changes made by code must stay
    // silent.
    log.calls.clear();
    bar->setText("set from code");
    bar->setSelectedScopeButtonIndex(0);
    EXPECT_TRUE(log.calls.empty());
}

TEST(UISearchBar, HiddenPartsDoNothing) {
    auto bar = std::make_shared<UISearchBar>();
    BarLog log;
    bar->delegate = &log;
    // Titles alone do not show the scope bar; showsScopeBar is still unset, so the tap on button 1
    // below has to be refused.
    bar->scopeButtonTitles = {"All", "Today"};
    EXPECT_FALSE(bar->tapCancelButton());
    EXPECT_FALSE(bar->tapSearchResultsButton());
    EXPECT_FALSE(bar->tapScopeButtonAtIndex(1)) << "the scope bar is not shown";
    // From here the delegate refuses editing: tap() must return false, and the insertText that
    // follows must leave the text empty.
    log.allowBegin = false;
    EXPECT_FALSE(bar->tap());
    bar->insertText("x");
    EXPECT_EQ(bar->text(), "");
    // The single entry covers more than the refused start: it also shows that the three refused
    // taps above and the ignored "x" told the delegate nothing.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"shouldBegin"}));
    bar->prompt = "Pick one";
    bar->showsScopeBar = true;
    // The prompt and the shown scope bar each add to the bar's height, 44 + 30 + 44 = 118, while
    // the width passed in comes back unchanged.
    EXPECT_EQ(bar->sizeThatFits(CGSizeMake(320, 0)), CGSizeMake(320, 44 + 30 + 44));
}

// One object is the contents table's and the results table's data source and delegate, and
// the search display's delegate, as the screens do it.
struct Screen : UITableViewDataSource, UITableViewDelegate, UISearchDisplayDelegate, UISearchBarDelegate {
    // Only "Anna" and "Anton" start with "An", so a search for it has two rows, and "Anton" moves
    // from row 2 of the whole list to row 1 of the results.
    std::vector<std::string> all{"Anna", "Bert", "Anton", "Carla"};
    std::vector<std::string> filtered;
    // Tells the tables apart by address: this one gets the whole list, and any other table gets
    // the filtered one. It has to be set before the contents table asks for rows, or that table is
    // answered from filtered.
    UITableView* contents = nullptr;
    std::vector<std::string> calls;
    long tableViewNumberOfRowsInSection(UITableView& t, long) override {
        return long(&t == contents ? all.size() : filtered.size());
    }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        auto cell = std::make_shared<UITableViewCell>();
        // Makes the same choice of list as the row count does, so a row below that count is a
        // valid index as long as filtered has not changed in between.
        cell->textLabel()->setText(&t == contents ? all[size_t(p.row)] : filtered[size_t(p.row)]);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        calls.push_back(std::string(&t == contents ? "contents " : "results ") + "row " + std::to_string(p.row));
    }
    // Refills filtered before it returns true, because the reload that true asks for reads the
    // rows from it. rfind(s, 0) == 0 looks at position 0 only, which makes it a case-sensitive
    // prefix test; an empty string would match every name.
    bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&, const std::string& s) override {
        calls.push_back("reload for " + s);
        filtered.clear();
        for (auto& n : all) if (n.rfind(s, 0) == 0) filtered.push_back(n);
        return true;
    }
    // Logs the scope but returns false and leaves filtered alone, so the results keep their rows
    // when the scope changes.
    bool searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController&, long scope) override {
        calls.push_back("reload for scope " + std::to_string(scope));
        return false;
    }
    void searchDisplayControllerWillBeginSearch(UISearchDisplayController&) override { calls.push_back("willBegin"); }
    void searchDisplayControllerDidBeginSearch(UISearchDisplayController&) override { calls.push_back("didBeginSearch"); }
    void searchDisplayControllerWillEndSearch(UISearchDisplayController&) override { calls.push_back("willEnd"); }
    void searchDisplayControllerDidEndSearch(UISearchDisplayController&) override { calls.push_back("didEndSearch"); }
    void searchDisplayControllerDidLoadSearchResultsTableView(UISearchDisplayController&, UITableView&) override {
        calls.push_back("didLoad");
    }
    // The bar's own calls carry the prefix "bar", so that one log can show how they interleave
    // with those of the search display.
    void searchBarTextDidBeginEditing(UISearchBar&) override { calls.push_back("bar didBegin"); }
    void searchBarTextDidChange(UISearchBar&, const std::string& t) override { calls.push_back("bar changed " + t); }
    void searchBarTextDidEndEditing(UISearchBar&) override { calls.push_back("bar didEnd"); }
    void searchBarCancelButtonClicked(UISearchBar&) override { calls.push_back("bar cancel"); }
};

TEST(UISearchDisplayController, ResultsTableAsksTheSameDataSource) {
    Screen screen;
    auto host = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
    // The contents table needs a superview, because the results table is put beside it there
    // rather than inside it.
    host->addSubview(table);
    screen.contents = table.get();
    table->setDataSource(&screen);
    table->setDelegate(&screen);
    auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
    bar->delegate = &screen;
    bar->scopeButtonTitles = {"All", "Mine"};
    table->setTableHeaderView(bar);
    auto contentsController = std::make_shared<UIViewController>();
    contentsController->setView(table);
    UISearchDisplayController search(bar, contentsController.get());
    search.delegate = &screen;
    search.setSearchResultsDataSource(&screen);
    search.setSearchResultsDelegate(&screen);
    // Asking for the results table is enough to load it, which is why "didLoad" stands before
    // "willBegin" in the expected calls.
    UITableView& results = *search.searchResultsTableView();
    ASSERT_NE(&results, table.get());

    bar->tap();
    EXPECT_TRUE(search.isActive());
    EXPECT_TRUE(bar->showsCancelButton());
    EXPECT_TRUE(bar->isScopeBarVisible());
    EXPECT_FALSE(search.isShowingSearchResultsTableView()) << "nothing typed yet";
    // Each letter reaches the bar's delegate first and then the search display's: "bar changed A",
    // "reload for A", and the same again for "An".
    bar->insertText("A");
    bar->insertText("n");
    EXPECT_TRUE(search.isShowingSearchResultsTableView());
    EXPECT_EQ(results.superview(), host.get()) << "over the contents, not inside the scrolling table";
    // The bar takes the top 44 of 480 points, which leaves 436 for the results.
    EXPECT_EQ(results.frame(), CGRectMake(0, 44, 320, 436)) << "below the search bar";
    // The same point in two coordinate systems: y 100 in the host is 100 - 44 = 56 in the results
    // table.
    EXPECT_EQ(host->hitTestWithEvent(CGPointMake(100, 100)), results.hitTestWithEvent(CGPointMake(100, 56)));
    EXPECT_EQ(host->hitTestWithEvent(CGPointMake(100, 20)), bar.get()) << "the bar stays reachable";
    ASSERT_EQ(results.numberOfRowsInSection(0), 2);
    EXPECT_EQ(results.cellForRowAtIndexPath({0, 1})->textLabel()->text(), "Anton");
    EXPECT_EQ(table->numberOfRowsInSection(0), 4) << "the contents table keeps the whole list";
    // A touch on a result ends the typing first, then reaches the results table's delegate.
    ASSERT_TRUE(results.tapRowAtIndexPath({0, 1}));
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_TRUE(search.isActive()) << "the results stay until Cancel";
    // The typing has ended but the search is still active, so a scope tap still reaches the search
    // display's delegate as "reload for scope 1".
    bar->tapScopeButtonAtIndex(1);
    // Cancel is heard by the bar's delegate before the search ends. It also empties the text, yet
    // no "bar changed" entry follows, and there is no second "bar didEnd" because the row touch
    // had already ended the typing.
    bar->tapCancelButton();
    EXPECT_FALSE(search.isActive());
    EXPECT_FALSE(search.isShowingSearchResultsTableView());
    EXPECT_EQ(bar->text(), "");
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_EQ(screen.calls, (std::vector<std::string>{
        "didLoad", "willBegin", "didBeginSearch", "bar didBegin", "bar changed A", "reload for A",
        "bar changed An", "reload for An", "bar didEnd", "results row 1", "reload for scope 1", "bar cancel", "willEnd",
        "didEndSearch"}));
}

// The results table lies over the list in the navigation controller's view; a screen pushed
// from a result is not covered by it, and the results are back over the list when it returns.
// The screen text lists only the rows that show, after the search bar.
TEST(UISearchDisplayController, TheResultsGoAndComeBackWithTheirList) {
    // The window and the screen text are reached through static calls shared by the whole process,
    // so the test resets UIKit at its start and again at its end.
    testapp::resetUIKit();
    Screen screen;
    auto list = std::make_shared<UITableViewController>();
    list->initWithStyle(UITableViewStylePlain);
    UITableView& table = *list->tableView();
    screen.contents = &table;
    table.setDataSource(&screen);
    table.setDelegate(&screen);
    auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
    table.setTableHeaderView(bar);
    UISearchDisplayController search(bar, list.get());
    search.delegate = &screen;
    search.setSearchResultsDataSource(&screen);
    search.setSearchResultsDelegate(&screen);
    auto nav = UINavigationController::withRootViewController(list);
    auto window = testapp::showInWindow(nav);
    table.reloadData();
    bar->tap();
    bar->insertText("An");
    ASSERT_TRUE(search.isShowingSearchResultsTableView());
    UITableView& results = *search.searchResultsTableView();
    ASSERT_EQ(results.superview(), table.superview());
    std::string text = UIAutomation::screenText();
    // Row 0.1 tells which table is being read: it is "Anton" in the results but "Bert" in the
    // whole list, which the last check of this test looks for.
    EXPECT_NE(text.find("0.1 Anton"), std::string::npos) << text;
    // Should the bar's text be missing, find returns npos, the largest size_t, and this comparison
    // fails as well.
    EXPECT_LT(text.find("Search: An | Cancel"), text.find("0.1 Anton")) << "the bar heading the list reads first\n" << text;
    EXPECT_EQ(text.find("Bert"), std::string::npos) << "the list's rows under the results do not read\n" << text;

    auto detail = std::make_shared<UIViewController>();
    nav->pushViewControllerAnimated(detail, false);
    EXPECT_EQ(results.superview(), nullptr) << "gone with the list";
    EXPECT_TRUE(detail->view()->superview());
    nav->popViewControllerAnimated(false);
    ASSERT_EQ(results.superview(), table.superview());
    const auto& siblings = table.superview()->subviews();
    // The siblings are held as shared references, so the list is looked up by its raw address.
    auto at = std::find_if(siblings.begin(), siblings.end(), [&](const Ref<UIView>& v) { return v.get() == &table; });
    ASSERT_NE(at, siblings.end());
    // Both iterators are checked with assertions before at + 1 is dereferenced below; a list that
    // came back as the last subview would otherwise be read past the end.
    ASSERT_NE(at + 1, siblings.end());
    EXPECT_EQ((at + 1)->get(), &results) << "just above the list, under the bars";
    bar->tapCancelButton();
    EXPECT_EQ(results.superview(), nullptr);
    EXPECT_EQ(table.companionView(), nullptr);
    table.reloadData();
    text = UIAutomation::screenText();
    EXPECT_NE(text.find("0.1 Bert"), std::string::npos) << text;
    testapp::resetUIKit();
}

// A search display that goes away while a screen is pushed over its searching list leaves no
// results table behind: none comes back with the list.
TEST(UISearchDisplayController, ResultsOfAFinishedSearchDoNotComeBackWithTheList) {
    testapp::resetUIKit();
    Screen screen;
    auto list = std::make_shared<UITableViewController>();
    list->initWithStyle(UITableViewStylePlain);
    UITableView& table = *list->tableView();
    screen.contents = &table;
    table.setDataSource(&screen);
    auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
    table.setTableHeaderView(bar);
    auto nav = UINavigationController::withRootViewController(list);
    auto window = testapp::showInWindow(nav);
    // A weak pointer watches the results table without keeping it alive, so that expired() can
    // later tell whether anything else still holds it.
    std::weak_ptr<UITableView> results;
    {
        UISearchDisplayController search(bar, list.get());
        search.delegate = &screen;
        search.setSearchResultsDataSource(&screen);
        bar->tap();
        bar->insertText("An");
        ASSERT_TRUE(search.isShowingSearchResultsTableView());
        results = search.searchResultsTableView();
        // The push has to happen inside this block: the search display is then destroyed while its
        // list is covered and the results are out of the view tree.
        nav->pushViewControllerAnimated(std::make_shared<UIViewController>(), false);
    }
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(table.companionView(), nullptr);
    EXPECT_TRUE(results.expired()) << "nothing holds the finished search's table";
    // Comparing the two conditions checks both directions: no sibling other than the list is a
    // table view, and the list itself is one.
    for (auto& v : table.superview()->subviews()) EXPECT_EQ(dynamic_cast<UITableView*>(v.get()) != nullptr, v.get() == &table);
    testapp::resetUIKit();
}

// A touch on a row of a table whose header is a search bar being typed in ends the typing
// before the row's delegate hears of it.
TEST(UISearchBar, ATouchOnARowEndsTheTypingInTheTablesSearchBar) {
    // There is no search display here, so the table itself has to end the typing in its header;
    // the log proves it by "bar didEnd" standing before "contents row 2".
    Screen screen;
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
    screen.contents = table.get();
    table->setDataSource(&screen);
    table->setDelegate(&screen);
    auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
    bar->delegate = &screen;
    table->setTableHeaderView(bar);
    bar->tap();
    bar->insertText("A");
    ASSERT_TRUE(table->tapRowAtIndexPath({0, 2}));
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"bar didBegin", "bar changed A", "bar didEnd", "contents row 2"}));
}

} // namespace

namespace {

// The screen text names a search bar's Cancel button as the bar shows it and as a tap finds it,
// in the device's language.
TEST(UISearchBar, TheScreenTextNamesCancelInTheDevicesLanguage) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        testapp::resetUIKit();
        // Set before the bar is built and before the title is looked up, so both are made under
        // the same language.
        Device::current().setPreferredLanguages({language});
        auto screen = std::make_shared<UIViewController>();
        auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
        screen->view()->addSubview(bar);
        BarLog log;
        bar->delegate = &log;
        bar->setShowsCancelButton(true);
        auto window = testapp::showInWindow(screen);
        // Looked up rather than written out, so the same checks serve both languages.
        const std::string cancel = UIKitLocalizedString("Cancel");
        // An empty bar reads as its placeholder in parentheses, where typed text stands without
        // them. The newline pins Cancel as the last thing on the bar's line.
        EXPECT_NE(UIAutomation::screenText().find("Search: (" + bar->placeholder + ") | " + cancel + "\n"),
                  std::string::npos)
            << UIAutomation::screenText();
        EXPECT_TRUE(UIAutomation::tapButton(cancel).ok);
        EXPECT_EQ(log.calls, std::vector<std::string>{"cancel"});
    }
    // The device is shared with other tests, so the language goes back to English after the loop.
    Device::current().setPreferredLanguages({"en"});
}

} // namespace
