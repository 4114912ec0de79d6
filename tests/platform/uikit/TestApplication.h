/*
 * Builds screens and delegates that turn what UIKit calls on them into plain strings, so that a
 * test can compare whole sequences at once. A test clears the shared state with resetUIKit, builds
 * its screens with makeList or makeTabs and puts them up with showInWindow, which runs the main
 * loop until the root is visible. The list screens write to a log shared by the whole process,
 * while the delegates keep their calls in their own members. Tests of a complete launch use
 * registerMainInterface instead, whose builder installs an AppDelegate that makes its own window
 * and tabs.
 */
#pragma once
// A small application for the UIKit and simulator tests: screens that note every appearance
// call in one log, a table screen with rows that open details, and an application delegate
// with a tab bar of as many tabs as a test asks for.
#include <functional>
#include <string>
#include <vector>
#include "foundation/Device.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIApplication.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIButton.h"
#include "uikit/UILabel.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UINib.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UIPopoverController.h"
#include "uikit/UIScreen.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UISwitch.h"
#include "uikit/UITabBarController.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UITableViewController.h"
#include "uikit/UIToolbar.h"
#include "uikit/UIWindow.h"

namespace testapp {

// A static inside an inline function is one object for the whole program, so every test source
// that includes this header writes to the same log. It is built on first use.
inline std::vector<std::string>& callLog() {
    static std::vector<std::string> log;
    return log;
}
inline void note(const std::string& s) { callLog().push_back(s); }

// Takes the log and starts a new one.
inline std::vector<std::string> takeLog() {
    std::vector<std::string> out;
    // The swap leaves the shared vector empty in place, so references got from callLog stay valid.
    out.swap(callLog());
    return out;
}

// A table screen whose rows are given texts; every lifecycle call goes to the log as
// "<name>.<call>". Tapping a row runs onSelect.
class ListScreen : public UITableViewController {
public:
    explicit ListScreen(std::string name, std::vector<std::string> rows = {})
        : name(std::move(name)), rows(std::move(rows)) {}
    std::string name;
    std::vector<std::string> rows;
    // Besides handling taps, a set onSelect or onAccessory decides which accessory the rows show.
    std::function<void(ListScreen&, long row)> onSelect;
    std::function<void(ListScreen&, long row)> onAccessory;
    std::function<void(ListScreen&, long row)> onDelete;
    // When set, every row carries a button of this title (noted as "<name>.<title> <row>") and
    // a switch as its accessory.
    std::optional<std::string> rowButton;
    // Counted and kept out of the log, so a memory warning adds no entry of its own to an expected
    // lifecycle sequence.
    int memoryWarnings = 0;

    void viewDidLoad() override { note(name + ".viewDidLoad"); }
    // In these four overrides the base class runs first, so anything it logs on the way stands
    // ahead of the screen's own entry.
    void viewWillAppear(bool a) override { UITableViewController::viewWillAppear(a); note(name + ".willAppear"); }
    void viewDidAppear(bool a) override { UITableViewController::viewDidAppear(a); note(name + ".didAppear"); }
    void viewWillDisappear(bool a) override { UITableViewController::viewWillDisappear(a); note(name + ".willDisappear"); }
    void viewDidDisappear(bool a) override { UITableViewController::viewDidDisappear(a); note(name + ".didDisappear"); }
    void viewDidUnload() override { note(name + ".viewDidUnload"); }
    void didReceiveMemoryWarning() override {
        ++memoryWarnings;
        UITableViewController::didReceiveMemoryWarning();
    }

    // The section is ignored here and when cells are filled, so the class fits a table with a
    // single section.
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return (long)rows.size(); }
    // Cells are reused, so the work is split: the button and switch are added once per cell, while
    // the text, the button's action and the accessory type are set again each time for the row at
    // hand.
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath p) override {
        auto cell = table.dequeueReusableCellWithIdentifier("Cell");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string("Cell"));
        cell->textLabel()->setText(rows[(size_t)p.row]);
        // Tag 7 marks the button, so a reused cell that already has one does not get a second.
        if (rowButton && !cell->contentView()->viewWithTag(7)) {
            auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
            button->tag = 7;
            button->setFrame(CGRectMake(120, 7, 60, 30));
            button->setTitleForState(*rowButton, UIControlStateNormal);
            cell->contentView()->addSubview(button);
            cell->setAccessoryView(std::make_shared<UISwitch>(CGRectMake(0, 0, 79, 27)));
        }
        if (auto* button = dynamic_cast<UIButton*>(cell->contentView()->viewWithTag(7))) {
            // A reused cell still holds the action of its earlier row. Without this, a cell made
            // for row 0 and reused for row 5 would note both rows on one tap.
            button->removeTargetActionForControlEvents(nullptr, UIControlEventAllEvents);
            // The text is built now and captured by value, since the action runs long after this
            // call. A screen "List" with the button "Call" notes "List.Call 2" for the third row.
            std::string n = name + "." + *rowButton + " " + std::to_string(p.row);
            button->addTargetActionForControlEvents(this, [n](UIControl*) { note(n); }, UIControlEventTouchUpInside);
        }
        // onAccessory wins when both handlers are set.
        cell->accessoryType = onAccessory ? UITableViewCellAccessoryDetailDisclosureButton
                              : onSelect  ? UITableViewCellAccessoryDisclosureIndicator
                                          : UITableViewCellAccessoryNone;
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath p) override {
        // The handler is optional, and calling an empty std::function throws.
        if (onSelect) onSelect(*this, p.row);
    }
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView&, NSIndexPath p) override {
        if (onAccessory) onAccessory(*this, p.row);
    }
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& table, UITableViewCellEditingStyle style,
                                                      NSIndexPath p) override {
        if (style != UITableViewCellEditingStyleDelete) return;
        // The row must leave the data before the table is told, because the table counts rows
        // through this object: with three rows and one deleted it has to find two.
        rows.erase(rows.begin() + p.row);
        table.deleteRowsAtIndexPathsWithRowAnimation({p}, UITableViewRowAnimationFade);
        // By now the index names the place the row had. rows[row] is the row that followed it, or
        // past the end if the last one was deleted.
        if (onDelete) onDelete(*this, p.row);
    }
};

// The title equals the name, so the text in the navigation bar is also the prefix of the screen's
// log entries.
inline Ref<ListScreen> makeList(const std::string& name, std::vector<std::string> rows = {}) {
    auto c = std::make_shared<ListScreen>(name, std::move(rows));
    c->initWithStyle(UITableViewStylePlain);
    c->setTitle(name);
    return c;
}

// Each tab: a navigation controller around a list titled after the tab.
inline std::vector<Ref<UIViewController>> makeTabs(const std::vector<std::string>& titles) {
    std::vector<Ref<UIViewController>> tabs;
    // The list is the root of its navigation controller, so it is found at viewControllers()[0];
    // AppDelegate counts on that.
    for (auto& t : titles) tabs.push_back(UINavigationController::withRootViewController(makeList(t)));
    return tabs;
}

// A window of the main screen's size made key and visible with `root`, its first
// appearance delivered.
inline Ref<UIWindow> showInWindow(const Ref<UIViewController>& root) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // The appearance may come through the main loop and not from the call above, so the loop runs
    // until the root reports itself visible. The last argument bounds the wait.
    runMainLoopUntil([&] { return root->isVisible(); }, 2);
    return window;
}

// The tab bar delegate that notes its calls and can refuse tabs.
class TabDelegate : public UITabBarControllerDelegate {
public:
    bool allow = true;
    std::vector<std::string> calls;
    bool lastChanged = false;
    bool tabBarControllerShouldSelectViewController(UITabBarController&, UIViewController&) override {
        // Noted before the answer is given, so a refused tab leaves its trace too.
        calls.push_back("should");
        return allow;
    }
    void tabBarControllerDidSelectViewController(UITabBarController&, UIViewController&) override { calls.push_back("did"); }
    void tabBarControllerWillBeginCustomizingViewControllers(UITabBarController&, const std::vector<Ref<UIViewController>>&) override {
        calls.push_back("willBegin");
    }
    void tabBarControllerDidEndCustomizingViewControllersChanged(UITabBarController&, const std::vector<Ref<UIViewController>>&,
                                                                 bool changed) override {
        calls.push_back(changed ? "didEnd changed" : "didEnd unchanged");
        lastChanged = changed;
    }
};

// The test application's delegate: a window with a tab bar of the given tabs. The first tab
// ("Contacts") lists names whose rows open a detail screen with a switch and a button that
// shows an alert.
class AppDelegate : public UIApplicationDelegate, public UIAlertViewDelegate {
public:
    Ref<UIWindow> window;
    Ref<UITabBarController> tabBarController;
    // Change these before launch, since the tabs are built from them there. At least one title is
    // needed because the first tab is taken without a check. Seven are more than the five items
    // UIKit fits in a phone's tab bar.
    std::vector<std::string> tabTitles{"Contacts", "Groups", "Events", "Reminders", "Backup", "Settings", "Help"};
    std::vector<std::string> events;
    std::string lastAlertChoice;

    void applicationDidFinishLaunching(UIApplication&) override {
        events.push_back("didFinishLaunching");
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        tabBarController = std::make_shared<UITabBarController>();
        tabBarController->init();
        auto tabs = makeTabs(tabTitles);
        // Both casts are unchecked and hold only because makeTabs wraps a ListScreen in a
        // UINavigationController for every title.
        auto contacts = std::static_pointer_cast<ListScreen>(
            std::static_pointer_cast<UINavigationController>(tabs[0])->viewControllers()[0]);
        // Filled before the window shows, so the table finds the names when it first loads.
        contacts->rows = {"Anna Berg", "Carl Dahl", "Eva Fisk"};
        AppDelegate* self = this;
        // The screen holds a plain pointer to the delegate, so the delegate must outlive it. A
        // shared one would form a cycle, as the delegate owns the tab bar controller and through
        // it the screens.
        contacts->onSelect = [self](ListScreen& list, long row) { self->openDetail(list, row); };
        tabBarController->setViewControllers(tabs);
        window->setRootViewController(tabBarController);
        window->makeKeyAndVisible();
    }
    void applicationWillTerminate(UIApplication&) override { events.push_back("willTerminate"); }
    void applicationDidReceiveMemoryWarning(UIApplication&) override { events.push_back("memoryWarning"); }

    // The row must be a valid index into the list's rows, and the list must sit in a navigation
    // controller, which the new screen is pushed onto.
    void openDetail(ListScreen& list, long row) {
        auto detail = std::make_shared<UIViewController>();
        detail->init();
        detail->setTitle(list.rows[(size_t)row]);
        auto view = detail->view();
        auto label = std::make_shared<UILabel>(CGRectMake(20, 20, 280, 30));
        label->setText("Name: " + list.rows[(size_t)row]);
        view->addSubview(label);
        auto sw = std::make_shared<UISwitch>(CGRectMake(200, 60, 80, 30));
        // The switch draws no text of its own, so this label is what names it.
        sw->accessibilityLabel = "Favourite";
        view->addSubview(sw);
        auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setFrame(CGRectMake(20, 110, 280, 40));
        button->setTitleForState("Delete", UIControlStateNormal);
        AppDelegate* self = this;
        // The button only asks: the alert reports back to this delegate, and the choice ends up in
        // lastAlertChoice without any row being removed.
        button->addTargetActionForControlEvents(this, [self](UIControl*) {
            UIAlertView::make(std::string("Delete contact?"), std::string("This cannot be undone."), self,
                              std::string("Cancel"), {"Delete"})->show();
        }, UIControlEventTouchUpInside);
        view->addSubview(button);
        list.navigationController()->pushViewControllerAnimated(detail, true);
    }
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long index) override {
        // Keeps the title and not the index, so a test can compare with "Delete" or "Cancel"
        // whatever the order of the buttons.
        lastAlertChoice = alert.buttonTitleAtIndex(index);
    }
};

// Null when the application has no delegate or one of another type.
inline AppDelegate* appDelegate() {
    return dynamic_cast<AppDelegate*>(UIApplication::sharedApplication().delegate());
}

// Registers the test application's main interface ("MainWindow"): it makes the delegate.
inline void registerMainInterface() {
    UIInterfaceBuilderRegistry::registerBuilder("MainWindow", [](UIResponder* owner, const PlistValue&) {
        auto delegate = std::make_shared<AppDelegate>();
        // Each load makes a new delegate. If the owner is not the application, nothing takes it
        // and it goes away when the builder returns.
        if (auto* app = dynamic_cast<UIApplication*>(owner)) app->setDelegate(delegate);
        return UINibObjects{};
    });
}

// Back to a clean state between tests.
inline void resetUIKit() {
    UIOverlayStack::clear();
    for (auto& p : UIPopoverController::visiblePopovers()) p->dismissPopoverAnimated(false);
    UIApplication::sharedApplication().resetForTesting();
    if (auto w = UIWindow::keyWindow()) w->setRootViewController(nullptr);
    // Cleared last, because taking down popovers and the root screen can itself add disappearance
    // entries.
    callLog().clear();
}

} // namespace testapp
