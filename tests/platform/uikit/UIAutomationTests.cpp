// Reading the screen as text and acting on it as a person would, through the test application.
#include <fstream>
#include <gtest/gtest.h>
#include "TestApplication.h"
#include "uikit/NSURL.h"
#include "uikit/UIAutomation.h"

using namespace testapp;

namespace {

// Starts the test application anew for each test, so a test may delete rows, rearrange tabs or
// push screens without the next one seeing it.
class AutomationTest : public testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
        auto& app = UIApplication::sharedApplication();
        // The delegate must be in place before finishLaunching, since launching reports to it and
        // the tests reach the tab bar controller through it.
        app.setDelegate(std::make_shared<AppDelegate>());
        app.finishLaunching();
        // Lets the work started by launching settle before a test reads the screen.
        UIAutomation::waitUntilIdle(5);
    }
    void TearDown() override { resetUIKit(); }
    // Reads the screen afresh on each call, so the answer is about the moment of the call. It is a
    // plain substring search, so a short text may match anywhere on the screen.
    static bool shows(const std::string& text) { return UIAutomation::screenText().find(text) != std::string::npos; }
};

TEST_F(AutomationTest, TheScreenReadsTopToBottom) {
    // The badge and the disabled state are set on the tab items of the controllers, 1 being Groups
    // and 2 Events. The screen text must pick up both without a further call.
    appDelegate()->tabBarController->viewControllers()[1]->tabBarItem()->badgeValue = std::string("3");
    appDelegate()->tabBarController->viewControllers()[2]->tabBarItem()->setEnabled(false);
    std::string text = UIAutomation::screenText();
    size_t nav = text.find("Navigation: Contacts");
    size_t row = text.find("0.1 Carl Dahl >");
    size_t tabs = text.find("Tabs: [Contacts]");
    // These must stop the test before the positions are compared: npos is the largest size_t, so a
    // missing tab line would otherwise pass as standing after the row.
    ASSERT_NE(nav, std::string::npos) << text;
    ASSERT_NE(row, std::string::npos) << text;
    ASSERT_NE(tabs, std::string::npos) << text;
    EXPECT_LT(nav, row);
    EXPECT_LT(row, tabs);
    EXPECT_NE(text.find("Groups (3)"), std::string::npos) << text;
    EXPECT_NE(text.find("Events (disabled)"), std::string::npos) << text;
}

TEST_F(AutomationTest, ARowOpensTheDetailAndTheAlertIsAnsweredByTitle) {
    // Section 0, row 1 is Carl Dahl, the same numbering the screen text prints as "0.1".
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    EXPECT_TRUE(shows("Name: Carl Dahl")) << UIAutomation::screenText();
    EXPECT_TRUE(shows("< Contacts | Carl Dahl")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::setSwitch("Favourite", true));
    EXPECT_TRUE(shows("Favourite: ON"));
    // Hidden and disabled buttons do not take taps, and the failure says which it was.
    auto* detail = appDelegate()->tabBarController->selectedViewController();
    UIButton* del = nullptr;
    // The selected tab holds a navigation controller, whose top screen is now the pushed detail.
    // The loop looks at the direct subviews of that screen and keeps the last button it meets.
    for (auto& v : static_cast<UINavigationController*>(detail)->topViewController()->view()->subviews())
        if (auto* b = dynamic_cast<UIButton*>(v.get())) del = b;
    ASSERT_NE(del, nullptr);
    del->setHidden(true);
    auto hidden = UIAutomation::tapButton("Delete");
    EXPECT_NE(hidden.message.find("The button \"Delete\" is hidden"), std::string::npos) << hidden.message;
    // Shown again before it is disabled, so that the next message can come from one cause alone.
    del->setHidden(false);
    del->setEnabled(false);
    auto disabled = UIAutomation::tapButton("Delete");
    EXPECT_NE(disabled.message.find("The button \"Delete\" is disabled"), std::string::npos) << disabled.message;
    EXPECT_TRUE(shows("[Delete] (disabled)"));
    del->setEnabled(true);
    // With the button visible and enabled again the tap works, but it only asks: the choice is
    // made in the alert that follows.
    auto r = UIAutomation::tapButton("Delete");
    ASSERT_TRUE(r) << r.message;
    EXPECT_TRUE(shows("Alert: Delete contact?\nThis cannot be undone.\nButtons: [Cancel] [Delete]"))
        << UIAutomation::screenText();
    // While the alert shows, the screen below takes no touches.
    auto blocked = UIAutomation::goBack();
    EXPECT_FALSE(blocked);
    EXPECT_NE(blocked.message.find("An alert is in the way"), std::string::npos);
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Delete"));
    EXPECT_EQ(appDelegate()->lastAlertChoice, "Delete");
    // The same step that was refused above now works, because choosing a button took the alert
    // away.
    ASSERT_TRUE(UIAutomation::goBack());
    EXPECT_TRUE(shows("Navigation: Contacts"));
}

TEST_F(AutomationTest, FailuresSayWhatWasOnScreen) {
    struct Case {
        const char* name;
        // Stored as a function so that the action runs inside the loop, under the trace that names
        // its case.
        std::function<UIAutomationResult()> action;
        const char* says;
    };
    // All cases run on one launch, so a failed action must leave the screen as it was: the loop
    // expects Anna Berg's row in each message. For the first case, section 0 has three rows, so
    // row 9 does not exist and the message gives the row count.
    const std::vector<Case> cases = {
        {"row past the end", [] { return UIAutomation::tapRow(0, 9); }, "There is no row 0 9 (rows per section: 3)"},
        {"missing button", [] { return UIAutomation::tapButton("Merge"); }, "There is no button \"Merge\""},
        {"missing tab", [] { return UIAutomation::tapTab("Duplicates"); }, "There is no tab \"Duplicates\""},
        {"back at the root", [] { return UIAutomation::goBack(); }, "There is no back button"},
        {"no alert", [] { return UIAutomation::chooseAlertButton("OK"); }, "No alert or action sheet is on screen"},
        {"typing without a field", [] { return UIAutomation::typeText("Anna"); }, "Nothing takes typing"},
        {"no accessory button", [] { return UIAutomation::tapAccessory(0, 0); }, "Row 0 0 has no accessory button"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = c.action();
        // The result converts to bool for success, and its message holds both the reason and a
        // copy of the screen.
        EXPECT_FALSE(r);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_NE(r.message.find("--- on screen ---"), std::string::npos);
        EXPECT_NE(r.message.find("0.0 Anna Berg"), std::string::npos) << "the screen's rows are part of the message";
    }
}

TEST_F(AutomationTest, NothingTakesTouchesWhileTheApplicationIgnoresThem) {
    auto& app = UIApplication::sharedApplication();
    app.beginIgnoringInteractionEvents();
    auto r = UIAutomation::tapRow(0, 0);
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find("ignores touches"), std::string::npos);
    // Ends what the begin call started. The row that could not be tapped before opens now, which
    // shows that the row itself was not the reason for the failure.
    app.endIgnoringInteractionEvents();
    EXPECT_TRUE(UIAutomation::tapRow(0, 0));
}

TEST_F(AutomationTest, DisabledAndRefusedTabsFailClearly) {
    appDelegate()->tabBarController->viewControllers()[1]->tabBarItem()->setEnabled(false);
    auto r = UIAutomation::tapTab("Groups");
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find("The tab \"Groups\" is disabled"), std::string::npos) << r.message;
    // Events is enabled, unlike Groups, so the delegate's refusal is the one thing that can stop
    // this tap.
    TabDelegate refuse;
    refuse.allow = false;
    appDelegate()->tabBarController->delegate = &refuse;
    r = UIAutomation::tapTab("Events");
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find("refused"), std::string::npos) << r.message;
    // The controller holds a plain pointer to a local variable that is gone before TearDown runs,
    // so it is cleared here.
    appDelegate()->tabBarController->delegate = nullptr;
}

TEST_F(AutomationTest, TabsBehindMoreOpenThroughTheList) {
    // Help is not on the bar, so tapTab has to go through the More list by itself. selectedIndex
    // counts all the view controllers, including those behind More, which makes Help 6 and
    // Settings 5.
    ASSERT_TRUE(UIAutomation::tapTab("Help"));
    EXPECT_EQ(appDelegate()->tabBarController->selectedIndex(), 6u);
    EXPECT_TRUE(shows("Navigation: < More | Help")) << UIAutomation::screenText();
    EXPECT_TRUE(shows("[More]"));
    // Goes from one tab behind More straight to another, without returning to the bar in between.
    ASSERT_TRUE(UIAutomation::tapTab("Settings"));
    EXPECT_EQ(appDelegate()->tabBarController->selectedIndex(), 5u);
    ASSERT_TRUE(UIAutomation::tapTab("Contacts"));
    EXPECT_EQ(appDelegate()->tabBarController->selectedIndex(), 0u);
}

TEST_F(AutomationTest, RearrangingTabsOnTheEditScreen) {
    TabDelegate d;
    appDelegate()->tabBarController->delegate = &d;
    // The order matters: the Edit button belongs to the More list, tabs can be moved on the screen
    // it opens, and Done ends the rearranging.
    ASSERT_TRUE(UIAutomation::tapTab("More"));
    ASSERT_TRUE(UIAutomation::tapBarButton("Edit"));
    EXPECT_TRUE(shows("Navigation: Configure | Done")) << UIAutomation::screenText();
    EXPECT_FALSE(shows("Navigation: More")) << "the Edit screen covers the More list";
    // The first title is the tab to move and the second names the tab on the bar whose place it
    // takes. Help therefore lands between Contacts and Events, and Groups leaves the bar.
    ASSERT_TRUE(UIAutomation::moveTab("Help", "Groups"));
    EXPECT_FALSE(UIAutomation::moveTab("Help", "Settings")) << "Settings is not on the bar";
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    // The last call reports "changed" because Help and Groups traded places; the failed second
    // move does not undo that.
    EXPECT_EQ(d.calls.back(), "didEnd changed");
    EXPECT_TRUE(shows("Tabs: Contacts | Help | Events | Reminders | [More]")) << UIAutomation::screenText();
    // The delegate is a local variable, so the controller must let go of it before the test
    // returns.
    appDelegate()->tabBarController->delegate = nullptr;
}

TEST_F(AutomationTest, SwipeToDeleteAndEditing) {
    // The first tab is a navigation controller with a ListScreen on top. The static casts depend
    // on the test application being built that way.
    auto* nav = static_cast<UINavigationController*>(appDelegate()->tabBarController->viewControllers()[0].get());
    auto* list = static_cast<ListScreen*>(nav->topViewController());
    // Puts the list's own edit button on the bar, where toggleEditing below can use it; while
    // editing it reads Done.
    list->navigationItem()->setRightBarButtonItem(list->editButtonItem());
    // The swipe only brings up the Delete button and the row stays. Not until confirmDelete does
    // the list go from three rows to two.
    ASSERT_TRUE(UIAutomation::swipeToDelete(0, 1));
    EXPECT_TRUE(shows("0.1 Carl Dahl > [Delete]")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::confirmDelete());
    EXPECT_FALSE(shows("Carl Dahl"));
    EXPECT_EQ(list->rows.size(), 2u);
    ASSERT_TRUE(UIAutomation::toggleEditing());
    EXPECT_TRUE(list->isEditing());
    EXPECT_TRUE(shows("0.0 (-) Anna Berg")) << UIAutomation::screenText();
    EXPECT_TRUE(shows("| Done")) << UIAutomation::screenText();
}

TEST_F(AutomationTest, OpenedAddressesShowAsNoticesAndAreRecorded) {
    auto& app = UIApplication::sharedApplication();
    // An address with an unknown scheme is refused, and it leaves no record either: the first line
    // of the file read below is the address opened after it.
    EXPECT_FALSE(app.openURL(*NSURL::URLWithString("unknown-scheme:x")));
    ASSERT_TRUE(app.openURL(*NSURL::URLWithString("http://example.org/guide")));
    EXPECT_TRUE(shows("Notice: Opened http://example.org/guide"));
    std::ifstream in(Device::current().outboxDirectory() + "/opened-urls.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "http://example.org/guide");
    // Which action this is does not matter, and its result is not needed; it is here to make the
    // notice go away.
    UIAutomation::tapRow(0, 0);
    EXPECT_FALSE(shows("Notice:")) << "a notice lasts until the next action";
}

} // namespace

namespace {

TEST_F(AutomationTest, ButtonsAndSwitchesInsideRows) {
    auto* nav = static_cast<UINavigationController*>(appDelegate()->tabBarController->viewControllers()[0].get());
    auto* list = static_cast<ListScreen*>(nav->topViewController());
    list->rowButton = std::string("Email");
    // The list is already on screen, so its rows must be loaded again to get the button.
    list->tableView()->reloadData();
    // Throws away what was logged so far, so that the comparison below sees nothing but the tap in
    // the row.
    takeLog();
    auto r = UIAutomation::tapButtonInRow(0, 2, "Email");
    ASSERT_TRUE(r) << r.message;
    // The entry names the list, the button and the row, so a tap that reached the button of
    // another row would fail here.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Contacts.Email 2"}));
    EXPECT_FALSE(UIAutomation::tapButtonInRow(0, 2, "SMS"));
    // The switch has no title of its own and is found by the text of the row it sits in.
    ASSERT_TRUE(UIAutomation::setSwitch("Carl Dahl", true));
    // The cast gives null when the accessory is missing or is some other view, hence the assertion
    // before it is used.
    auto* sw = dynamic_cast<UISwitch*>(list->tableView()->cellForRowAtIndexPath({0, 1})->accessoryView().get());
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->isOn());
    EXPECT_TRUE(shows("0.1 Carl Dahl | Email [ON]") || shows("0.1 Carl Dahl [ON]")) << UIAutomation::screenText();
}

TEST_F(AutomationTest, AHiddenTabBarTakesNoTaps) {
    auto* nav = static_cast<UINavigationController*>(appDelegate()->tabBarController->viewControllers()[0].get());
    auto detail = makeList("Detail");
    // Must be set before the push, since pushing the screen is what hides the bar.
    detail->hidesBottomBarWhenPushed = true;
    nav->pushViewControllerAnimated(detail, false);
    // Groups exists and is enabled, so the hidden bar is the reason this fails, and the message
    // has to say so.
    auto r = UIAutomation::tapTab("Groups");
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find("The tab bar is hidden"), std::string::npos) << r.message;
    EXPECT_FALSE(shows("Tabs:"));
}

} // namespace

namespace {

TEST_F(AutomationTest, ASegmentedControlOnTheNavigationBarTakesItsSegments) {
    auto* nav = static_cast<UINavigationController*>(appDelegate()->tabBarController->viewControllers()[0].get());
    auto* list = static_cast<ListScreen*>(nav->topViewController());
    auto control = std::make_shared<UISegmentedControl>(
        std::vector<UISegmentedControl::Item>{std::string("Edit"), std::string("Done")});
    control->setFrame(CGRectMake(0, 0, 120, 30));
    std::vector<long> chosen;
    // Registered for value changes, so an entry in the list means that the selection really moved.
    // Done is segment 1, which gives the single entry 1.
    control->addTargetActionForControlEvents(nullptr, [&](UIControl* c) {
        chosen.push_back(static_cast<UISegmentedControl*>(c)->selectedSegmentIndex());
    }, UIControlEventValueChanged);
    list->navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithCustomView(control));
    ASSERT_TRUE(UIAutomation::setSegment("Done"));
    EXPECT_EQ(chosen, (std::vector<long>{1}));
    // The control keeps its selection, so the chosen segment stands in square brackets inside the
    // braces.
    EXPECT_TRUE(shows("Navigation: Contacts | {Edit | [Done]}")) << UIAutomation::screenText();
}

// Segments read as a group in braces; a tap by a segment's title reaches it when no button has
// that title, and `edit` works an Edit/Done pair whose Done is disabled while not editing.
TEST_F(AutomationTest, TapAndEditReachSegmentsOfABar) {
    auto* nav = static_cast<UINavigationController*>(appDelegate()->tabBarController->viewControllers()[0].get());
    auto* list = static_cast<ListScreen*>(nav->topViewController());
    auto images = std::make_shared<UISegmentedControl>(
        std::vector<UISegmentedControl::Item>{std::string("delete.png"), std::string("add.png")});
    // A momentary control does not keep a segment selected, so the screen text below has no square
    // brackets inside the braces.
    images->momentary = true;
    auto editDone = std::make_shared<UISegmentedControl>(
        std::vector<UISegmentedControl::Item>{std::string("Edit"), std::string("Done")});
    editDone->momentary = true;
    // The first argument is the enabled state and the second the segment, so this disables Done.
    editDone->setEnabledForSegmentAtIndex(false, 1);
    std::vector<std::string> chosen;
    // Both controls write to one list, which therefore also shows the order of taps across them.
    for (auto& control : {images, editDone}) {
        control->setFrame(CGRectMake(0, 0, 120, 30));
        control->addTargetActionForControlEvents(nullptr, [&](UIControl* c) {
            auto* seg = static_cast<UISegmentedControl*>(c);
            // The index is read during the callback, while it still names the tapped segment; a
            // momentary control does not hold on to it afterwards.
            chosen.push_back(seg->segmentName((size_t)seg->selectedSegmentIndex()));
        }, UIControlEventValueChanged);
    }
    list->navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithCustomView(images));
    list->navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithCustomView(editDone));
    EXPECT_TRUE(shows("Navigation: {delete.png | add.png} | Contacts | {Edit | Done}")) << UIAutomation::screenText();
    auto r = UIAutomation::tapButton("add.png");
    ASSERT_TRUE(r) << r.message;
    // With Done disabled, toggling has to choose Edit, which is the second entry in the list
    // below.
    r = UIAutomation::toggleEditing();
    ASSERT_TRUE(r) << r.message;
    EXPECT_EQ(chosen, (std::vector<std::string>{"add.png", "Edit"}));
    // No button is called Done, so the title leads to the segment, and the failure speaks of a
    // segment and not of a button.
    r = UIAutomation::tapButton("Done");
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find("The segment \"Done\" is disabled"), std::string::npos) << r.message;
}

} // namespace
