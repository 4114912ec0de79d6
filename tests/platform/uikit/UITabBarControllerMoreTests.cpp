// The More list of a tab bar with more than five tabs, and rearranging tabs on its Edit screen.
#include <gtest/gtest.h>
#include "TestApplication.h"

using namespace testapp;

namespace {

// Seven titles are two more than the bar's five slots can hold. Tabs 0 to 3 keep their slots, slot
// 4 becomes More, and tabs 4, 5 and 6 (Backup, Settings, Help) become rows 0, 1 and 2 of the list.
// The tests use these numbers directly, so a change of order or length here breaks them.
const std::vector<std::string> kSeven{"Contacts", "Groups", "Events", "Reminders", "Backup", "Settings", "Help"};

// Reads the names in the order of the controllers, hidden tabs included, while barTitles gives
// what the bar itself shows, with More among it.
std::vector<std::string> titlesOf(const std::vector<Ref<UIViewController>>& controllers) {
    std::vector<std::string> out;
    for (auto& c : controllers) out.push_back(c->tabBarItem()->displayTitle());
    return out;
}

std::vector<std::string> barTitles(UITabBar& bar) {
    std::vector<std::string> out;
    for (auto& i : bar.items()) out.push_back(i->displayTitle());
    return out;
}

// Starts a test with seven tabs in a window and tab 0 selected. The delegate records the calls it
// gets and can refuse a tap through its allow flag.
class MoreListTest : public testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
        tabs->init();
        tabs->delegate = &delegate;
        auto controllers = makeTabs(kSeven);
        // Names the navigation controller after its root screen. The cast is unchecked, so
        // makeTabs has to return navigation controllers.
        for (auto& c : controllers) c->setTitle(std::static_pointer_cast<UINavigationController>(c)->topViewController()->title());
        tabs->setViewControllers(controllers);
        window = showInWindow(tabs);
    }
    void TearDown() override { resetUIKit(); }
    // The index counts in the present order of tabs, so after a rearrangement the same number
    // gives another controller. Keep the pointer from before the move when a test follows one tab.
    UINavigationController* tab(size_t i) { return static_cast<UINavigationController*>(tabs->viewControllers()[i].get()); }

    Ref<UITabBarController> tabs = std::make_shared<UITabBarController>();
    TabDelegate delegate;
    Ref<UIWindow> window;
};

TEST_F(MoreListTest, TheFifthSlotIsMoreAndListsTheRest) {
    EXPECT_EQ(barTitles(*tabs->tabBar()), (std::vector<std::string>{"Contacts", "Groups", "Events", "Reminders", "More"}));
    // The argument is a slot of the bar, not an index into viewControllers: slot 4 opens More,
    // although tab 4 is Backup.
    ASSERT_TRUE(tabs->tapTabAtIndex(4));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should", "did"}));
    // While the list itself shows, no tab is open, so the index is NSNotFound and the selected
    // controller is the More navigation.
    EXPECT_EQ(tabs->selectedIndex(), (size_t)NSNotFound);
    EXPECT_EQ(tabs->selectedViewController(), tabs->moreNavigationController().get());
    auto* list = dynamic_cast<UITableViewController*>(tabs->moreNavigationController()->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title(), std::optional<std::string>("More"));
    auto table = list->tableView();
    // Seven tabs less the four on the bar leave three rows, and row 2 is tab 4 + 2 = 6.
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->textLabel()->text(), "Help");
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->accessoryType, UITableViewCellAccessoryDisclosureIndicator);
}

TEST_F(MoreListTest, ARowShowsThatTabsScreensUnderTheMoreNavigationAndGivesThemBack) {
    tabs->tapTabAtIndex(4);
    // Fetched while the screen is still on its own tab's stack, because choosing the row moves it
    // to the More stack.
    UIViewController* helpRoot = tab(6)->viewControllers()[0].get();
    // Drops what was logged so far, so that the check below sees just what choosing the row
    // causes.
    takeLog();
    ASSERT_TRUE(tabs->chooseMoreListRow(2));
    auto& more = tabs->moreNavigationController();
    EXPECT_EQ(more->topViewController(), helpRoot);
    EXPECT_EQ(helpRoot->navigationController(), more.get()) << "pushes from the tab go onto the More stack";
    EXPECT_EQ(more->navigationBar()->backButtonTitle(), "More");
    // The selection names tab 6 and its own navigation controller, even though its screen now sits
    // on the More stack.
    EXPECT_EQ(tabs->selectedIndex(), 6u);
    EXPECT_EQ(tabs->selectedViewController(), tab(6));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Help.viewDidLoad", "Help.willAppear", "Help.didAppear"}));
    // Tapping More again goes back to the list; the screens return to their own tab.
    tabs->tapTabAtIndex(4);
    EXPECT_EQ(more->viewControllers().size(), 1u);
    EXPECT_EQ(helpRoot->navigationController(), tab(6));
    EXPECT_EQ(tab(6)->topViewController(), helpRoot);
}

TEST_F(MoreListTest, ATabOpenedThroughMoreKeepsItsNameWhileAnotherTabShows) {
    tabs->tapTabAtIndex(4);
    ASSERT_TRUE(tabs->chooseMoreListRow(2));
    ASSERT_TRUE(tabs->tapTabAtIndex(0));
    EXPECT_EQ(titlesOf(tabs->viewControllers()), kSeven);
    auto* list = dynamic_cast<UITableViewController*>(tabs->moreNavigationController()->viewControllers().front().get());
    ASSERT_NE(list, nullptr);
    // Asks the list for a new cell as its table would, so the text comes from the tab's present
    // name and not from a cell made earlier.
    auto cell = list->tableViewCellForRowAtIndexPath(*list->tableView(), {0, 2});
    EXPECT_EQ(cell->textLabel()->text(), "Help");
}

TEST_F(MoreListTest, SelectingAHiddenTabFromCodeOpensItThroughMore) {
    tabs->setSelectedIndex(5);
    EXPECT_EQ(tabs->selectedIndex(), 5u);
    EXPECT_EQ(tabs->tabBar()->selectedItem()->displayTitle(), "More");
    EXPECT_TRUE(delegate.calls.empty()) << "selection from code tells the delegate nothing";
    tabs->setSelectedIndex(1);
    EXPECT_EQ(tabs->selectedViewController(), tab(1));
    // The More tab keeps what it showed.
    tabs->tapTabAtIndex(4);
    EXPECT_EQ(tabs->selectedIndex(), 5u);
    EXPECT_EQ(tabs->moreNavigationController()->topViewController()->title(), std::optional<std::string>("Settings"));
}

TEST_F(MoreListTest, RefusedAndDisabledTabsDoNotSwitch) {
    delegate.allow = false;
    EXPECT_FALSE(tabs->tapTabAtIndex(1));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    // Allowed again, so the disabled item is the sole reason for the second refusal.
    delegate.allow = true;
    tab(1)->tabBarItem()->setEnabled(false);
    EXPECT_FALSE(tabs->tapTabAtIndex(1));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
}

// One run of the Edit screen. Tabs are given by title because their indexes shift with the drops.
struct Rearrangement {
    const char* name;
    std::vector<std::pair<std::string, std::string>> drops; // tab dropped on the bar's tab
    std::vector<std::string> order;
    bool changed;
};

TEST_F(MoreListTest, TheEditScreenTradesPlacesAndReportsWhetherTheOrderChanged) {
    // A drop swaps two tabs and leaves the others in place: Help onto Contacts exchanges places 6
    // and 0. In the last case the second drop exchanges them again, and the expected report is
    // unchanged, so the final order counts and not the number of moves.
    const std::vector<Rearrangement> cases = {
        {"no move", {}, kSeven, false},
        {"Help onto Contacts", {{"Help", "Contacts"}},
         {"Help", "Groups", "Events", "Reminders", "Backup", "Settings", "Contacts"}, true},
        {"two tabs of the bar trade places", {{"Events", "Groups"}},
         {"Contacts", "Events", "Groups", "Reminders", "Backup", "Settings", "Help"}, true},
        {"moved and moved back", {{"Help", "Contacts"}, {"Contacts", "Help"}}, kSeven, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one controller, so each begins with fresh tabs and an empty call list.
        // The tap on More below then adds the "should" and "did" that head the expected calls.
        tabs->setViewControllers(makeTabs(kSeven));
        delegate.calls.clear();
        tabs->tapTabAtIndex(4);
        tabs->beginCustomizingTabBar();
        ASSERT_TRUE(tabs->isCustomizing());
        for (auto& [from, onto] : c.drops) {
            // Read again for each drop, since the one before may have moved both tabs.
            auto titles = titlesOf(tabs->viewControllers());
            size_t f = std::find(titles.begin(), titles.end(), from) - titles.begin();
            size_t o = std::find(titles.begin(), titles.end(), onto) - titles.begin();
            ASSERT_TRUE(tabs->moveTabToBarSlot(f, o));
        }
        tabs->endCustomizingTabBar();
        EXPECT_EQ(titlesOf(tabs->viewControllers()), c.order);
        EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should", "did", "willBegin",
                                                            c.changed ? "didEnd changed" : "didEnd unchanged"}));
        std::vector<std::string> bar(c.order.begin(), c.order.begin() + 4);
        bar.push_back("More");
        EXPECT_EQ(barTitles(*tabs->tabBar()), bar);
    }
}

TEST_F(MoreListTest, ATabMovedOntoTheBarTakesBackItsScreens) {
    tabs->tapTabAtIndex(4);
    tabs->chooseMoreListRow(2);
    // Kept before the move, because tab(6) is Contacts afterwards.
    UINavigationController* help = tab(6);
    UIViewController* helpRoot = tabs->moreNavigationController()->topViewController();
    tabs->beginCustomizingTabBar();
    ASSERT_TRUE(tabs->moveTabToBarSlot(6, 0));
    tabs->endCustomizingTabBar();
    EXPECT_EQ(helpRoot->navigationController(), help);
    ASSERT_TRUE(tabs->tapTabAtIndex(0));
    EXPECT_EQ(tabs->selectedViewController(), help);
    EXPECT_TRUE(helpRoot->isVisible());
    // Just the list is left on the More stack; Help's screen has gone back to its own tab.
    EXPECT_EQ(tabs->moreNavigationController()->viewControllers().size(), 1u);
}

TEST_F(MoreListTest, OnlyCustomizableTabsMove) {
    // Groups and Help may move. A trade needs both of its tabs in this list, so Help can take slot
    // 1 from Groups but not slot 0 from Contacts.
    tabs->customizableViewControllers = {tabs->viewControllers()[1], tabs->viewControllers()[6]};
    tabs->beginCustomizingTabBar();
    EXPECT_FALSE(tabs->moveTabToBarSlot(6, 0)) << "Contacts is not customizable";
    EXPECT_TRUE(tabs->moveTabToBarSlot(6, 1));
    tabs->endCustomizingTabBar();
    EXPECT_EQ(titlesOf(tabs->viewControllers())[1], "Help");
    // With nothing customizable the More list has no Edit button and editing does not start.
    tabs->customizableViewControllers.clear();
    // Tells the controller to look at its tabs again after the list was emptied, before the Edit
    // button is checked.
    tabs->tabBarItemsChanged();
    tabs->beginCustomizingTabBar();
    EXPECT_FALSE(tabs->isCustomizing());
    auto* list = tabs->moreNavigationController()->viewControllers()[0].get();
    EXPECT_EQ(list->navigationItem()->rightBarButtonItem(), nullptr);
}

// The More list, its Edit button and the Edit screen's Done button may outlive the tab bar
// controller (a caller holds the More navigation): then they reach nothing.
TEST_F(MoreListTest, TheMoreListLeftBehindReachesNoTabBarController) {
    // A controller of its own, held by this one reference, so that the reset below really destroys
    // it. The fixture's controller is also shown in a window.
    auto gone = std::make_shared<UITabBarController>();
    gone->init();
    gone->setViewControllers(makeTabs(kSeven));
    gone->view();
    Ref<UINavigationController> more = gone->moreNavigationController();
    auto* list = static_cast<UITableViewController*>(more->viewControllers()[0].get());
    Ref<UIBarButtonItem> edit = list->navigationItem()->rightBarButtonItem();
    ASSERT_NE(edit, nullptr);
    // Shows first that the button works while the controller lives; otherwise the silent second
    // press would prove nothing.
    edit->performAction();
    ASSERT_TRUE(gone->isCustomizing());
    gone.reset();
    edit->performAction();
    list->tableView()->reloadData();
    // Without a controller to ask, the list has no tabs to show and answers zero rows.
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
    more->popToRootViewControllerAnimated(false);
}

TEST_F(MoreListTest, FiveTabsNeedNoMore) {
    // Five is the largest number that fits, so slot 4 is the tab E itself and tapping it gives
    // index 4 instead of NSNotFound.
    tabs->setViewControllers(makeTabs({"A", "B", "C", "D", "E"}));
    EXPECT_EQ(barTitles(*tabs->tabBar()), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_TRUE(tabs->tapTabAtIndex(4));
    EXPECT_EQ(tabs->selectedIndex(), 4u);
}

} // namespace
