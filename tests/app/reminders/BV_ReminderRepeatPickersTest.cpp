// The reminder repeat editor's table and the reminder picker screens it pushes: the event
// editor's rows and monthly taps, the textured backgrounds, the interval field that starts
// empty, the "After" row's indicator and number screen, and the pickers' limits.
#include <gtest/gtest.h>
#include "app/reminders/ReminderTabsFixture.h"
#include "reminders/BV_EndViewController.h"
#include "reminders/BV_InputNumberViewController.h"
#include "reminders/BV_ReminderRecurrenceViewController.h"
#include "reminders/BV_SelectDaysMonthsTableViewController.h"
#include "reminders/BV_SelectFrequencyViewController.h"
#include "reminders/BV_SetRecurrenceTimeViewController.h"
#include "reminders/BV_SetWeekViewController.h"
#include "uikit/UIColor.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UINavigationController.h"

namespace {

// Drives the repeat editor by taps and checks it through its public fields and the cells it makes.
// Each test calls openEditor first: it stores one reminder, opens it and leaves the repeat editor
// in editor_, which the row helper and the checks read. A tap then pushes a picker screen, pushed
// hands that screen over once the interface is idle, and back returns so that the picker's value
// can be read from the editor. The pickers write into the editor's fields, so most checks come
// after back.
class ReminderRepeatPickersTest : public ReminderTabsTest {
protected:
    // The repeat editor of one reminder due on 21 December at 10:30, pushed from its editor.
    void openEditor(Ref<EKRecurrenceRule> rule = nullptr) {
        auto errands = list("Errands");
        auto r = reminder(errands, "Gym", due(2026, 12, 21, 10, 30));
        r->startDateComponents = due(2026, 12, 21, 10, 30);
        if (rule) r->setRecurrenceRules({rule});
        // The ASSERT macros compile only in functions that return void, so the editor is handed to
        // the test in editor_ and not as a result.
        ASSERT_TRUE(store_->saveReminderCommitError(r, true));
        chooseLists({errands});
        openList();
        ASSERT_TRUE(UIAutomation::tapRow(0, 0));
        settle();
        // Section 2, row 0 of the reminder's own editor is the row that pushes the repeat editor.
        // If that layout changes, the cast below gives null and the helper fails here.
        ASSERT_TRUE(UIAutomation::tapRow(2, 0));
        settle();
        editor_ = dynamic_cast<BV_ReminderRecurrenceViewController*>(nav()->topViewController());
        ASSERT_NE(editor_, nullptr);
    }
    // Follows presentedViewController from the window's root to the last screen, because the
    // editors stand on a presented navigation controller. The result is null when the topmost
    // screen is of another kind.
    UINavigationController* nav() {
        UIViewController* top = UIWindow::keyWindow()->rootViewController().get();
        while (top && top->presentedViewController()) top = top->presentedViewController();
        return dynamic_cast<UINavigationController*>(top);
    }
    // Waits for the push to finish before it looks at the top screen. Null means that a screen of
    // another type is on top; with T as UIViewController the editor itself comes back when nothing
    // was pushed.
    template <class T>
    T* pushed() {
        settle();
        return dynamic_cast<T*>(nav()->topViewController());
    }
    void back() {
        ASSERT_TRUE(UIAutomation::goBack());
        settle();
    }
    // Asks the editor's data source method directly, so the check sees what the editor would give
    // its table now, even for a row that is off screen or not reloaded yet.
    Ref<UITableViewCell> row(long section, long r) {
        return editor_->tableViewCellForRowAtIndexPath(*editor_->tableView(), NSIndexPath{section, r});
    }
    static bool textured(UIViewController& screen) {
        return screen.view()->backgroundColor == UIColor::scrollViewTexturedBackgroundColor();
    }
    // Not owned: the navigation stack keeps the editor alive, so it must not be read once the
    // editor has been closed. Null until openEditor has succeeded.
    BV_ReminderRecurrenceViewController* editor_ = nullptr;
};

// The rule is every 2 weeks on Monday and Wednesday, ending after 3 times. It fills three
// sections: frequency, interval with days, and end. The middle section's row count follows the
// frequency, 2 rows for weekly here and 3 once the wheel is turned to monthly.
TEST_F(ReminderRepeatPickersTest, TheTableShowsTheRuleAndItsRowsPushTheReminderScreens) {
    openEditor(EKRecurrenceRule::
                   initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
                       EKRecurrenceFrequencyWeekly, 2, {EKRecurrenceDayOfWeek::dayOfWeek(EKMonday), EKRecurrenceDayOfWeek::dayOfWeek(EKWednesday)},
                       {}, {}, {}, {}, {}, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(3)));
    UITableView& table = *editor_->tableView();
    EXPECT_EQ(editor_->numberOfSectionsInTableView(table), 3);
    EXPECT_EQ(editor_->tableViewTitleForHeaderInSection(table, 0), "Frequency");
    EXPECT_EQ(row(0, 0)->textLabel()->text(), "Weekly");
    EXPECT_EQ(editor_->tableViewNumberOfRowsInSection(table, 1), 2);
    // The four spaces between number and unit belong to the text.
    EXPECT_EQ(row(1, 0)->detailTextLabel()->text(), "2    week(s)");
    EXPECT_EQ(row(1, 1)->textLabel()->text(), "on");
    EXPECT_EQ(row(1, 1)->detailTextLabel()->text(), "Monday,Wednesday");
    EXPECT_EQ(row(2, 0)->detailTextLabel()->text(), "After 3 times");
    EXPECT_EQ(row(2, 0)->accessoryType, UITableViewCellAccessoryDetailDisclosureButton);

    struct Case {
        long section, row;
        const char* nib; // "" for the check list
        const char* title;
    };
    // These rows hold for a weekly rule: section 1, row 1 is the day list here but the "Each" row
    // when monthly. The loop therefore opens the screens without changing anything, and the wheel
    // is turned after it.
    const Case cases[] = {
        {0, 0, "BV_SelectFrequencyViewController", "Frequency"},
        {1, 0, "BV_SetRecurrenceTimeViewController", "Time"},
        {1, 1, "", "Day"},
        {2, 0, "BV_EndViewController", "End"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(UIAutomation::tapRow(c.section, c.row));
        UIViewController* screen = pushed<UIViewController>();
        // If the tap pushed nothing, pushed would return the editor, so this is the check that a
        // new screen really opened.
        ASSERT_NE(screen, editor_);
        EXPECT_EQ(screen->title(), c.title);
        // The nib name is optional. The day list has none, which value_or turns into the "" of its
        // case.
        EXPECT_EQ(screen->nibName().value_or(""), c.nib);
        // Every reminder screen but the end screen has the textured background.
        EXPECT_EQ(textured(*screen), c.section != 2);
        // Each kind of screen gets its own check: the frequency wheel must point back at this
        // editor, and the day list must know it serves the weekly frequency, 1. The last branch
        // rejects a screen of any other type.
        if (auto* frequency = dynamic_cast<BV_SelectFrequencyViewController*>(screen))
            EXPECT_EQ(frequency->theRecurrencyViewController.get(), static_cast<RecurrenceRuleEditor*>(editor_));
        else if (auto* days = dynamic_cast<BV_SelectDaysMonthsTableViewController*>(screen))
            EXPECT_EQ(days->theFrequency, 1);
        else
            EXPECT_TRUE(dynamic_cast<BV_SetRecurrenceTimeViewController*>(screen) || dynamic_cast<BV_EndViewController*>(screen));
        back();
    }

    // The frequency wheel writes the editor's frequency; the table follows on return.
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_NE(pushed<BV_SelectFrequencyViewController>(), nullptr);
    // The wheel's row number is the frequency value, with 1 for weekly and 2 for monthly, so row 2
    // must give theFrequency 2 and the text "Monthly".
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 2));
    back();
    EXPECT_EQ(editor_->theFrequency, 2);
    EXPECT_EQ(row(0, 0)->textLabel()->text(), "Monthly");
    // Monthly has one row more than weekly: the interval, "Each" and "On the".
    EXPECT_EQ(editor_->tableViewNumberOfRowsInSection(table, 1), 3);
}

// Monthly: "Each" and "On the" switch the mode on the first tap, push on the second.
TEST_F(ReminderRepeatPickersTest, MonthlyModeTapsAndThePositionScreen) {
    // The rule names day 21 and no weekday or position, so the editor opens in the "Each" mode
    // with setWeekNumberOn false.
    openEditor(EKRecurrenceRule::
                   initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
                       EKRecurrenceFrequencyMonthly, 1, {}, {21}, {}, {}, {}, {}, std::nullopt));
    EXPECT_FALSE(editor_->setWeekNumberOn);
    EXPECT_EQ(row(1, 1)->textLabel()->text(), "Each");
    EXPECT_EQ(row(1, 1)->detailTextLabel()->text(), "21");
    // Grey text without an accessory marks the mode that is not in force; a tap on such a row
    // switches to it and pushes nothing.
    EXPECT_EQ(row(1, 2)->textLabel()->textColor, UIColor::lightGrayColor());
    EXPECT_EQ(row(1, 2)->accessoryType, UITableViewCellAccessoryNone);
    ASSERT_TRUE(UIAutomation::tapRow(1, 2));
    settle();
    EXPECT_TRUE(editor_->setWeekNumberOn);
    // The editor is still on top, so the first tap changed the mode and opened no screen. The
    // colours of the two rows have changed places.
    EXPECT_EQ(nav()->topViewController(), editor_);
    EXPECT_EQ(row(1, 1)->textLabel()->textColor, UIColor::lightGrayColor());
    EXPECT_EQ(row(1, 2)->textLabel()->textColor, UIColor::blackColor());
    ASSERT_TRUE(UIAutomation::tapRow(1, 2));
    auto* position = pushed<BV_SetWeekViewController>();
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->nibName().value_or(""), "PositionViewController");
    EXPECT_TRUE(textured(*position));
    EXPECT_EQ(position->theFrequency, 2);
    back();
    // Opening the position screen wrote its derived rows into the rule.
    EXPECT_EQ(row(1, 2)->detailTextLabel()->text(), editor_->positionText());
    // The comparison above would also hold if both texts were empty; this check shows that a
    // position was really filled in.
    EXPECT_FALSE(editor_->positionText().empty());
    // "Each" is now the inactive row, so this tap only switches back and the editor stays on top.
    ASSERT_TRUE(UIAutomation::tapRow(1, 1));
    settle();
    EXPECT_FALSE(editor_->setWeekNumberOn);
    EXPECT_EQ(nav()->topViewController(), editor_);
}

// The interval field starts empty with the interval as placeholder: untouched keeps it, a
// positive number replaces it, 0 or nothing falls back, and huge numbers are clamped.
TEST_F(ReminderRepeatPickersTest, TheIntervalFieldStartsEmptyAndKeepsTheIntervalUntilTyped) {
    openEditor();
    struct Case {
        const char* what;
        int interval, count;
        const char* typed;
        int expected;
    };
    // With interval 3, typing "12" gives 12, "0" keeps 3 and "123456" is cut to 999. The negative
    // count goes into the editor's end count and must not disturb the interval. An interval of 0
    // is shown as placeholder "0" and stays 0 when nothing is typed.
    const Case cases[] = {
        {"untouched", 3, 0, nullptr, 3},
        {"untouched with a negative count", 3, -1, nullptr, 3},
        {"typed", 3, 0, "12", 12},
        {"0 falls back", 3, 0, "0", 3},
        {"huge is clamped", 3, 0, "123456", 999},
        {"a new rule's 0 stays", 0, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both fields are set anew before the screen opens, so that a result such as 999 from the
        // case before is not carried into this one.
        editor_->theInterval = c.interval;
        editor_->endOccurrenceCount = c.count;
        ASSERT_TRUE(UIAutomation::tapRow(1, 0));
        auto* screen = pushed<BV_SetRecurrenceTimeViewController>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->theTextField->text(), "");
        EXPECT_EQ(screen->theTextField->placeholder, std::to_string(c.interval));
        EXPECT_EQ(screen->theTextField->borderStyle, UITextBorderStyleRoundedRect);
        EXPECT_NE(screen->theTextField->backgroundColor, UIColor::clearColor());
        // The field has the keyboard as soon as the screen opens, so typeText below reaches it
        // without a tap.
        EXPECT_TRUE(screen->theTextField->isFirstResponder());
        EXPECT_EQ(screen->label1->text(), "Every");
        // A null pointer means that the field is not touched at all.
        if (c.typed) {
            ASSERT_TRUE(UIAutomation::typeText(c.typed));
        }
        // Going back is enough to hand the value to the editor; no button confirms it.
        back();
        EXPECT_EQ(editor_->theInterval, c.expected);
    }
}

TEST_F(ReminderRepeatPickersTest, TheChosenAfterRowOpensTheReminderNumberScreen) {
    openEditor();
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    auto* end = pushed<BV_EndViewController>();
    ASSERT_NE(end, nullptr);
    // On the end screen section 1 is "After" and section 2 is "On Date". The first tap on "After"
    // chooses it and leaves the screen in place; a tap on the chosen row opens the number screen.
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    settle();
    EXPECT_EQ(nav()->topViewController(), end);
    auto after = end->tableView()->cellForRowAtIndexPath(NSIndexPath{1, 0});
    EXPECT_EQ(after->accessoryType, UITableViewCellAccessoryDisclosureIndicator);
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    auto* count = pushed<BV_InputNumberViewController>();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->title(), "After");
    EXPECT_EQ(count->nibName().value_or(""), "BV_InputNumberViewController");
    EXPECT_TRUE(textured(*count));
    EXPECT_EQ(count->theTextField->borderStyle, UITextBorderStyleRoundedRect);
    EXPECT_EQ(count->theTextField->placeholder, "0");
    ASSERT_TRUE(UIAutomation::typeText("5000"));
    // This returns to the end screen and not to the editor, so end is still on the stack for the
    // date steps below.
    back();
    EXPECT_EQ(editor_->endOccurrenceCount, 999);
    EXPECT_EQ(editor_->endText(), "After 999 times");

    // On Date: the start of the wheel's day in the device's calendar (Berlin, summer time).
    ASSERT_TRUE(end->thePickerView->spinToDate(local(2027, 3, 28, 16, 45)));
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    EXPECT_EQ(editor_->endDate, local(2027, 3, 28));
    back();
    // Done, Change: the rule saved with the date end.
    editor_->theInterval = 1;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    // Done raises an alert and Change confirms it, so the store is read after both.
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
    settle();
    auto stored = everyStoredReminder();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0]->recurrenceRules().size(), 1u);
    ASSERT_TRUE(stored[0]->recurrenceRules()[0]->recurrenceEnd);
    // A count of 999 was chosen earlier in this test. An end that carries a date shows that the
    // later choice took its place.
    EXPECT_TRUE(stored[0]->recurrenceRules()[0]->recurrenceEnd->endDate());
}

TEST_F(ReminderRepeatPickersTest, TheTabletEndScreenHasItsOwnInterface) {
    // The idiom is set before any screen is built, because the end screen's nib name depends on
    // it.
    Device::current().setIdiom(DeviceIdiom::Tablet);
    openEditor();
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    auto* end = pushed<BV_EndViewController>();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->nibName().value_or(""), "BV_EndViewController-iPad");
}

} // namespace
