// The order of the appearance calls through pushes, pops, modal screens and tab switches.
#include <gtest/gtest.h>
#include "TestApplication.h"

using namespace testapp;
using Log = std::vector<std::string>;

namespace {

// Writes the delegate's calls to the same log the screens write to, so one list shows the order
// between them. A screen without a title leaves just the call's name.
class NavLogger : public UINavigationControllerDelegate {
public:
    void navigationControllerWillShowViewControllerAnimated(UINavigationController&, UIViewController& c, bool) override {
        note("nav.willShow " + c.title().value_or(""));
    }
    void navigationControllerDidShowViewControllerAnimated(UINavigationController&, UIViewController& c, bool) override {
        note("nav.didShow " + c.title().value_or(""));
    }
};

// Two tabs: "A" (in a navigation controller with a delegate) and "G".
struct Screens {
    Ref<ListScreen> a = makeList("A");
    Ref<ListScreen> b = makeList("B");
    Ref<ListScreen> g = makeList("G");
    Ref<ListScreen> m = makeList("M");
    // Built from a, so it has to stay declared below it: members are initialised in the order they
    // are declared.
    Ref<UINavigationController> nav = UINavigationController::withRootViewController(a);
    Ref<UITabBarController> tabs = std::make_shared<UITabBarController>();
    NavLogger logger;
    Ref<UIWindow> window;
    // The delegate is set and the tabs are filled before the window shows them, so the log already
    // holds A's whole first appearance when the constructor returns. A test that checks a later
    // step empties the log first with takeLog().
    Screens() {
        nav->delegate = &logger;
        tabs->init();
        // G gets a navigation controller of its own without a delegate, which is why showing G
        // adds no nav entries to the log.
        tabs->setViewControllers({nav, UINavigationController::withRootViewController(g)});
        window = showInWindow(tabs);
    }
};

class AppearanceTest : public testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
    }
    void TearDown() override { resetUIKit(); }
};

TEST_F(AppearanceTest, FirstAppearanceReachesOnlyTheSelectedTabsTopScreen) {
    Screens s;
    // The delegate's two calls enclose those of the screen: willShow comes after the view has
    // loaded but before willAppear, and didShow comes last.
    EXPECT_EQ(takeLog(), (Log{"A.viewDidLoad", "nav.willShow A", "A.willAppear", "A.didAppear", "nav.didShow A"}));
    // The screen of a tab nobody has opened has not even loaded its view.
    EXPECT_FALSE(s.g->isViewLoaded());
    // Coming back to the tab later is no new showing for the delegate.
    s.tabs->tapTabAtIndex(1);
    // Drops the entries of the first visit to G, so the next check sees the return to A alone.
    takeLog();
    s.tabs->tapTabAtIndex(0);
    // Both will calls come before both did calls, the leaving screen first in each pair. A's view
    // stayed loaded, so there is no second viewDidLoad.
    EXPECT_EQ(takeLog(), (Log{"G.willDisappear", "A.willAppear", "G.didDisappear", "A.didAppear"}));
}

// One row of the table: before brings the stack into position and its log is thrown away, then the
// calls made by action must equal expected exactly, in order and number.
struct Transition {
    const char* name;
    std::function<void(Screens&)> before;
    std::function<void(Screens&)> action;
    Log expected;
};

TEST_F(AppearanceTest, TransitionsCallInThePlatformsOrder) {
    const std::vector<Transition> cases = {
        {"push", [](Screens&) {}, [](Screens& s) { s.nav->pushViewControllerAnimated(s.b, true); },
         {"B.viewDidLoad", "nav.willShow B", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear",
          "nav.didShow B"}},
        {"pop", [](Screens& s) { s.nav->pushViewControllerAnimated(s.b, false); },
         [](Screens& s) { s.nav->popViewControllerAnimated(true); },
         {"nav.willShow A", "B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear", "nav.didShow A"}},
        {"pop to root skips the screens in between",
         [](Screens& s) {
             // The stack becomes A, B, M. Going back to the root must log M and A alone, so any
             // entry for B fails the case.
             s.nav->pushViewControllerAnimated(s.b, false);
             s.nav->pushViewControllerAnimated(s.m, false);
         },
         [](Screens& s) { s.nav->popToRootViewControllerAnimated(true); },
         {"nav.willShow A", "M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear", "nav.didShow A"}},
        {"modal present from a screen inside the tabs",
         [](Screens&) {}, [](Screens& s) { s.a->presentViewControllerAnimatedCompletion(s.m, true, [] { note("completion"); }); },
         {"M.viewDidLoad", "A.willDisappear", "M.willAppear", "A.didDisappear", "M.didAppear", "completion"}},
        {"modal dismiss from the presented screen",
         [](Screens& s) { s.a->presentModalViewControllerAnimated(s.m, false); },
         [](Screens& s) { s.m->dismissModalViewControllerAnimated(true); },
         {"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}},
        {"tab switch", [](Screens&) {}, [](Screens& s) { s.tabs->tapTabAtIndex(1); },
         {"G.viewDidLoad", "A.willDisappear", "G.willAppear", "A.didDisappear", "G.didAppear"}},
        {"tapping the shown tab again pops its stack to the root",
         [](Screens& s) { s.nav->pushViewControllerAnimated(s.b, false); },
         [](Screens& s) { s.tabs->tapTabAtIndex(0); },
         {"nav.willShow A", "B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear", "nav.didShow A"}},
        {"push onto a tab that does not show", [](Screens&) {},
         [](Screens& s) { s.g->navigationController()->pushViewControllerAnimated(s.b, false); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetUIKit();
        Screens s;
        c.before(s);
        // Throws away the calls made by building the screens and by before, leaving only those of
        // action.
        takeLog();
        c.action(s);
        // For the push onto the hidden tab the expected list is empty, so B must not even load its
        // view there.
        EXPECT_EQ(takeLog(), c.expected);
    }
}

TEST_F(AppearanceTest, DismissingFromTheTabsBringsBackWhatWasCovered) {
    Screens s;
    s.a->presentModalViewControllerAnimated(s.m, false);
    ASSERT_EQ(s.a->presentedViewController(), s.m.get());
    // A asked for the modal, but the presenter is the outermost container, the tab bar controller.
    // A still reports M as its presented screen, so the link can be read from inside the tabs too.
    EXPECT_EQ(s.m->presentingViewController(), s.tabs.get());
    // viewIfLoaded() is used so that the check itself does not load the view: it is still there,
    // only without a window.
    EXPECT_EQ(s.tabs->viewIfLoaded()->window(), nullptr) << "a full-screen modal takes the covered screen out";
    takeLog();
    // Dismissing through the presenter must give the same four calls as dismissing through M,
    // which the table of transitions covers.
    s.tabs->dismissViewControllerAnimatedCompletion(false);
    EXPECT_EQ(takeLog(), (Log{"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
    EXPECT_EQ(s.tabs->viewIfLoaded()->window(), s.window.get());
    EXPECT_EQ(s.a->presentedViewController(), nullptr);
}

TEST_F(AppearanceTest, ScreensUnloadedUnderAModalComeBackWhenItGoes) {
    Device::current().setSystemVersion("5.1");
    Screens s;
    s.a->presentModalViewControllerAnimated(s.m, false);
    UIApplication::sharedApplication().simulateMemoryWarning();
    EXPECT_FALSE(s.a->isViewLoaded()) << "covered screens let their views go before version 6";
    takeLog();
    s.m->dismissModalViewControllerAnimated(false);
    // A's view was let go, so it loads again between M.willDisappear and A.willAppear: a screen
    // must have its view before it hears that it will appear.
    EXPECT_EQ(takeLog(), (Log{"M.willDisappear", "A.viewDidLoad", "A.willAppear", "M.didDisappear", "A.didAppear"}));
    // Asserted rather than expected because the next line goes through the pointer from
    // viewIfLoaded(), which needs a loaded view.
    ASSERT_TRUE(s.tabs->isViewLoaded());
    EXPECT_EQ(s.tabs->viewIfLoaded()->window(), s.window.get());
    // Loading the view again is not enough: it also has to be put back into the hierarchy under
    // the window.
    EXPECT_TRUE(s.a->viewIfLoaded()->isDescendantOfView(s.window.get()));
    EXPECT_FALSE(s.tabs->tabBar()->isHidden());
}

TEST_F(AppearanceTest, AFormSheetOnATabletLeavesThePresenterOnScreen) {
    Device::current().setIdiom(DeviceIdiom::Tablet);
    Screens s;
    takeLog();
    // Set before presenting, since the style decides whether the covered screen leaves.
    s.m->modalPresentationStyle = UIModalPresentationFormSheet;
    s.a->presentModalViewControllerAnimated(s.m, false);
    // A has no entries here or at the dismissal, because it stays visible around the sheet.
    EXPECT_EQ(takeLog(), (Log{"M.viewDidLoad", "M.willAppear", "M.didAppear"}));
    // The sheet is centred across the 768 points of an upright tablet: (768 - 540) / 2 = 114. Down
    // the screen it is centred in the 1004 points below a 20 point status bar: 20 + (1004 - 620) /
    // 2 = 212.
    EXPECT_EQ(s.m->viewIfLoaded()->frame(), CGRectMake(114, 212, 540, 620));
    s.m->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(takeLog(), (Log{"M.willDisappear", "M.didDisappear"}));
}

TEST_F(AppearanceTest, PresentingWhileSomethingIsPresentedIsRefused) {
    Screens s;
    s.a->presentModalViewControllerAnimated(s.m, false);
    takeLog();
    s.a->presentModalViewControllerAnimated(s.b, false);
    // The refusal comes before anything happens to B: its view is not loaded and M gets no calls.
    EXPECT_EQ(takeLog(), Log{});
    EXPECT_EQ(s.b->presentingViewController(), nullptr);
    // The presented screen itself may present.
    s.m->presentModalViewControllerAnimated(s.b, false);
    // The chain is now tabs, M, B, each presented by the one before it.
    EXPECT_EQ(s.b->presentingViewController(), s.m.get());
    // Dismissing from the bottom takes both away.
    s.tabs->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(s.a->presentedViewController(), nullptr);
    EXPECT_EQ(s.m->presentedViewController(), nullptr);
    EXPECT_TRUE(s.a->isVisible());
    // Also rules out a B stuck halfway, told that it will appear but never that it left.
    EXPECT_FALSE(s.b->isAppearingOrVisible());
}

TEST_F(AppearanceTest, ContainersAndParentsAreSeenFromTheScreens) {
    Screens s;
    s.nav->pushViewControllerAnimated(s.b, false);
    EXPECT_EQ(s.b->navigationController(), s.nav.get());
    EXPECT_EQ(s.b->tabBarController(), s.tabs.get());
    EXPECT_EQ(s.b->parentViewController(), s.nav.get());
    EXPECT_EQ(s.nav->topViewController(), s.b.get());
    EXPECT_EQ(s.nav->navigationBar()->backButtonTitle(), "A");
    // The back button's text belongs to the screen one returns to, so the item is set on A
    // although B is on top. Without such an item A's title is used, as checked above.
    s.a->navigationItem()->backBarButtonItem = UIBarButtonItem::itemWithTitle(std::string("List"), UIBarButtonItemStyleBordered);
    s.nav->refreshBars();
    EXPECT_EQ(s.nav->navigationBar()->backButtonTitle(), "List");
    auto popped = s.nav->popViewControllerAnimated(false);
    EXPECT_EQ(popped, s.b);
    EXPECT_EQ(s.b->parentViewController(), nullptr);
    // A pop returns the screen it removed, and null when only the root is left.
    EXPECT_EQ(s.nav->popViewControllerAnimated(false), nullptr) << "the root stays";
    // Pushing a screen that is already in a stack is refused.
    s.nav->pushViewControllerAnimated(s.a, false);
    EXPECT_EQ(s.nav->viewControllers().size(), 1u);
    // M is not in the stack, so nothing is popped and the list of removed screens is empty.
    EXPECT_TRUE(s.nav->popToViewControllerAnimated(s.m.get(), false).empty());
}

// A navigation controller that counts its container layouts in a counter the test keeps.
class CountingNavigation : public UINavigationController {
public:
    explicit CountingNavigation(int& layouts) : layouts_(layouts) {}

protected:
    void layoutContainer() override {
        ++layouts_;
        // The base class still does the real layout; the count is only added to it.
        UINavigationController::layoutContainer();
    }

private:
    // A reference, so the count can still be read after the controller is destroyed. The counter
    // must outlive the controller.
    int& layouts_;
};

// A container's view may outlive its controller (a superview or a caller still holds it) or be
// replaced by another: resizing it afterwards must not reach the controller it came from.
TEST_F(AppearanceTest, AContainerViewLeftBehindLaysOutNothing) {
    struct Case {
        const char* name;
        // Takes the pointer by reference so that a case can reset the test's own pointer, not a
        // copy.
        std::function<void(Ref<UIViewController>&)> leave;
    };
    const std::vector<Case> cases = {
        {"controller gone", [](Ref<UIViewController>& c) { c.reset(); }},
        {"view replaced", [](Ref<UIViewController>& c) { c->setView(std::make_shared<UIView>(CGRectMake(0, 0, 320, 460))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int layouts = 0;
        auto nav = std::make_shared<CountingNavigation>(layouts);
        nav->initWithRootViewController(makeList("A"));
        Ref<UIViewController> container = nav;
        // Gives up the second reference, so that resetting container in the first case really
        // destroys the controller.
        nav.reset();
        Ref<UIView> kept = container->view();
        kept->setFrame(CGRectMake(0, 0, 320, 400));
        // Proves that the counter works while the controller still owns the view; without this the
        // final zero would show nothing.
        EXPECT_GT(layouts, 0) << "a container lays out its screens when its view changes size";
        c.leave(container);
        layouts = 0;
        kept->setFrame(CGRectMake(0, 0, 480, 300));
        // Asks for a layout directly as well, so the check does not depend on the resize alone
        // causing one.
        kept->layoutSubviews();
        EXPECT_EQ(layouts, 0);
    }
}

TEST_F(AppearanceTest, HidesBottomBarWhenPushedHidesTheTabBarWhileTheScreenIsInTheStack) {
    Screens s;
    s.b->hidesBottomBarWhenPushed = true;
    CGFloat fullHeight = s.tabs->viewIfLoaded()->bounds().size.height;
    s.nav->pushViewControllerAnimated(s.b, false);
    EXPECT_TRUE(s.tabs->tabBar()->isHidden());
    // With the bar hidden the navigation controller takes the full height of the tabs' view; after
    // the pop it gives UITabBarHeight back.
    EXPECT_EQ(s.nav->viewIfLoaded()->frame().size.height, fullHeight);
    s.nav->popViewControllerAnimated(false);
    EXPECT_FALSE(s.tabs->tabBar()->isHidden());
    EXPECT_EQ(s.nav->viewIfLoaded()->frame().size.height, fullHeight - UITabBarHeight);
}

TEST_F(AppearanceTest, EditButtonItemTogglesBetweenEditAndDone) {
    auto list = makeList("L", {"one"});
    auto item = list->editButtonItem();
    EXPECT_EQ(item->displayTitle(), "Edit");
    item->performAction();
    EXPECT_TRUE(list->isEditing());
    EXPECT_TRUE(list->tableView()->isEditing());
    EXPECT_EQ(item->displayTitle(), "Done");
    EXPECT_EQ(item->style, UIBarButtonItemStyleDone);
    // Ending the editing from code must change the button too, not only a tap on it.
    list->setEditingAnimated(false, false);
    EXPECT_EQ(item->displayTitle(), "Edit");
}

// A swipe puts the table screen into editing (Done on its Edit button) until the swipe ends,
// however it ends; the other rows stay out of editing.
TEST_F(AppearanceTest, ASwipeEditsTheScreenUntilItEnds) {
    struct Case {
        const char* name;
        std::function<void(ListScreen&, UIBarButtonItem&)> end;
        size_t rowsLeft;
    };
    const std::vector<Case> cases = {
        {"Delete tapped", [](ListScreen& l, UIBarButtonItem&) { l.tableView()->tapDeleteConfirmationButton(); }, 2},
        {"swipe cancelled", [](ListScreen& l, UIBarButtonItem&) { l.tableView()->cancelSwipe(); }, 3},
        {"Done tapped", [](ListScreen&, UIBarButtonItem& done) { done.performAction(); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = makeList("L", {"one", "two", "three"});
        auto item = list->editButtonItem();
        auto window = showInWindow(UINavigationController::withRootViewController(list));
        ASSERT_TRUE(list->tableView()->swipeRowAtIndexPath({0, 1}));
        EXPECT_TRUE(list->isEditing());
        EXPECT_EQ(item->displayTitle(), "Done");
        // The screen and table count as editing during a swipe, but row 0 does not, since row 1
        // was swiped.
        EXPECT_FALSE(list->tableView()->cellForRowAtIndexPath({0, 0})->isEditing()) << "only the swiped row edits";
        c.end(*list, *item);
        EXPECT_FALSE(list->isEditing());
        EXPECT_FALSE(list->tableView()->isEditing());
        EXPECT_FALSE(list->tableView()->swipedRow());
        EXPECT_EQ(item->displayTitle(), "Edit");
        EXPECT_EQ(list->rows.size(), c.rowsLeft);
        // Row 0 exists in each case, even when the deletion has left two of the three rows.
        EXPECT_TRUE(list->tableView()->swipeRowAtIndexPath({0, 0})) << "the next swipe works";
        window->setRootViewController(nullptr);
    }
}

TEST_F(AppearanceTest, MemoryWarningsReleaseHiddenViewsOnlyBeforeVersionSix) {
    for (const char* version : {"5.1", "6.0"}) {
        SCOPED_TRACE(version);
        resetUIKit();
        Device::current().setSystemVersion(version);
        Screens s;
        s.nav->pushViewControllerAnimated(s.b, false);
        takeLog();
        struct Delegate : UIApplicationDelegate {
            void applicationDidReceiveMemoryWarning(UIApplication&) override { note("delegate"); }
        };
        UIApplication::sharedApplication().setDelegate(std::make_shared<Delegate>());
        auto token = NSNotificationCenter::defaultCenter().addObserverForName(
            UIApplicationDidReceiveMemoryWarningNotification, nullptr, false, [](const NSNotification&) { note("notification"); });
        UIApplication::sharedApplication().simulateMemoryWarning();
        NSNotificationCenter::defaultCenter().removeObserverToken(token);
        auto log = takeLog();
        EXPECT_EQ(log.front(), "delegate");
        EXPECT_EQ(log.back(), "notification");
        // With the delegate's entry and the notification's taken off the ends, what remains is
        // what the screens logged in between.
        log.erase(log.begin());
        log.pop_back();
        EXPECT_EQ(s.a->memoryWarnings, 1);
        EXPECT_EQ(s.b->memoryWarnings, 1);
        bool unloads = std::string(version) == "5.1";
        EXPECT_EQ(s.a->isViewLoaded(), !unloads) << "A is covered by B";
        EXPECT_TRUE(s.b->isViewLoaded()) << "the screen that shows keeps its view";
        // Only the covered screen unloads, and only on 5.1. G never loaded its view, so it has
        // nothing to let go.
        EXPECT_EQ(log, unloads ? Log{"A.viewDidUnload"} : Log{});
        // Popping back loads the view again.
        s.nav->popViewControllerAnimated(false);
        EXPECT_TRUE(s.a->isViewLoaded());
    }
}

TEST_F(AppearanceTest, TableScreensClearTheirSelectionWhenTheyAppearAgain) {
    Screens s;
    s.a->rows = {"one", "two"};
    // The rows were set after the table had been shown, so it has to read them again before row 1
    // can be tapped.
    s.a->tableView()->reloadData();
    s.a->onSelect = [&](ListScreen&, long) { s.nav->pushViewControllerAnimated(s.b, true); };
    ASSERT_TRUE(s.a->tableView()->tapRowAtIndexPath({0, 1}));
    // The selection stays while B covers the table; it is A's next appearance that clears it.
    EXPECT_EQ(s.a->tableView()->indexPathForSelectedRow(), std::optional<NSIndexPath>(NSIndexPath{0, 1}));
    s.nav->popViewControllerAnimated(true);
    EXPECT_EQ(s.a->tableView()->indexPathForSelectedRow(), std::nullopt);
    s.a->clearsSelectionOnViewWillAppear = false;
    // This tap pushes B again through onSelect, so A goes through the same leaving and returning
    // with clearing turned off, and row 0 stays selected.
    s.a->tableView()->tapRowAtIndexPath({0, 0});
    s.nav->popViewControllerAnimated(true);
    EXPECT_EQ(s.a->tableView()->indexPathForSelectedRow(), std::optional<NSIndexPath>(NSIndexPath{0, 0}));
}

TEST_F(AppearanceTest, TheToolbarShowsTheTopScreensItemsOnlyWhenAskedFor) {
    Screens s;
    s.b->setToolbarItems({UIBarButtonItem::itemWithTitle(std::string("Select All"), UIBarButtonItemStyleBordered),
                          UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace),
                          UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemAdd)});
    s.nav->pushViewControllerAnimated(s.b, false);
    // Having items is not enough: the bar stays hidden until the navigation controller is told to
    // show it.
    EXPECT_TRUE(s.nav->isToolbarHidden());
    EXPECT_TRUE(s.nav->toolbar()->isHidden());
    CGFloat without = s.b->view()->frame().size.height;
    s.nav->setToolbarHiddenAnimated(false, false);
    EXPECT_FALSE(s.nav->toolbar()->isHidden());
    // Three items give two words, because the flexible space has no text.
    EXPECT_EQ(s.nav->toolbar()->accessibilityText(), "Select All | Add");
    EXPECT_EQ(s.b->view()->frame().size.height, without - UIToolbarHeight);
    s.nav->popViewControllerAnimated(false);
    EXPECT_TRUE(s.nav->toolbar()->items().empty()) << "the root screen has no tool bar items";
}

} // namespace

// A controller kept by a static object that was made before any controller existed ends at
// exit after the platform's own statics, and the program still ends cleanly.
TEST(ControllerAtExitTest, AControllerHeldByAStaticEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child starts afresh, with no controller
    // The static is set up before the first controller is made. Statics are destroyed in reverse
    // order, so those created while making the controller go first and the controller's destructor
    // runs without them. std::exit matters here because it runs these destructors; the exit code
    // shows whether they finished.
    EXPECT_EXIT(
        {
            static Ref<UIViewController> held;
            held = std::make_shared<UIViewController>();
            held->setTitle(std::string("Held"));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
