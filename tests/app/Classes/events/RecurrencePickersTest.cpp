// The repeat editor's picker screens: the position screen's derived rows, the end screen's
// choices and write-back, the number fields' rules and the check list.
#include "RecurrenceScreensFixture.h"
#include "Classes/events/EndViewController.h"
#include "Classes/events/InputNumberViewController.h"
#include "Classes/events/SelectDaysMonthsTableViewController.h"
#include "Classes/events/SetRecurrenceTimeViewController.h"
#include "Classes/events/SetWeekViewController.h"
#include "addressbookui/AddressBookUILocalizedString.h"
#include "uikit/UIColor.h"
#include "uikit/UIPickerView.h"

namespace {

// Opens the picker screens from a live repeat editor and checks what they show and what they write
// into its fields. SetUp leaves the editor open on a single event without a rule; a test then taps
// a row, works the pushed screen and usually goes back, as some values are written only on
// leaving. The editor's fields are the shared state, so cases in a loop reset what the one before
// left behind. Weekdays count from Sunday as 0 and index dayOfWeekArray.
enum { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

// The tests address the editor's table by section and row: 1, 0 opens the interval, 1, 2 the
// position and 2, 0 the end.
class RecurrencePickersTest : public RecurrenceScreensTest {
protected:
    Ref<RecurrenceViewController> editor;
    void SetUp() override {
        RecurrenceScreensTest::SetUp();
        QuillbookAppDelegate& app = start();
        auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
        editor = open(app, {e});
    }
    // Null when the top screen is of another type, so this also checks which screen is open. The
    // pointer does not own the screen: fetch it again once the screen has been left and reopened.
    template <class T> T* pushed() { return dynamic_cast<T*>(top(editor)); }
    std::vector<int> checkedDays() const {
        std::vector<int> out;
        for (size_t i = 0; i < 7; ++i)
            if (editor->dayOfWeekArray[i].checked) out.push_back(int(i));
        return out;
    }
    void setDays(std::vector<int> days) {
        for (auto& e : editor->dayOfWeekArray) e.checked = false;
        for (int d : days) editor->dayOfWeekArray[size_t(d)].checked = true;
    }
    // The fields are set directly, so the table must be reloaded before the tap to show the
    // monthly rows. A failed ASSERT only leaves this helper, which is why callers check the screen
    // again.
    void openMonthlyPosition() {
        editor->theFrequency = 2;
        editor->setWeekNumberOn = true;
        editor->tableView()->reloadData();
        ASSERT_TRUE(UIAutomation::tapRow(1, 2));
        waitIdle();
        ASSERT_NE(pushed<SetWeekViewController>(), nullptr);
    }
    std::string endDetail(long section) {
        auto* end = pushed<EndViewController>();
        auto cell = end->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, section));
        return cell->detailTextLabel()->text();
    }
};

// Opening the screen is enough to rewrite the editor's days. Wheel rows 0 to 6 are single days, 7
// is day, 8 weekday and 9 weekend day. A set that fits none of the groups is cut down: Tuesday and
// Thursday become Tuesday alone, Sunday to Friday loses its Sunday, and an empty set becomes
// Monday.
TEST_F(RecurrencePickersTest, ThePositionScreenAppliesTheRowsItDerivesEvenWhenNothingIsTurned) {
    struct Case {
        const char* what;
        std::vector<int> days;
        long dayRow;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"all seven: day", {Sun, Mon, Tue, Wed, Thu, Fri, Sat}, 7, {Sun, Mon, Tue, Wed, Thu, Fri, Sat}},
        {"Monday to Friday and Sunday: weekday", {Sun, Mon, Tue, Wed, Thu, Fri}, 8, {Mon, Tue, Wed, Thu, Fri}},
        {"Sunday and Saturday: weekend day", {Sun, Sat}, 9, {Sun, Sat}},
        {"Tuesday and Thursday: Tuesday", {Tue, Thu}, 2, {Tue}},
        {"nothing: Monday", {}, 1, {Mon}},
    };
    for (const Case& c : cases) {
        // The case before left Second checked; clearing it makes each case test the default again.
        for (auto& p : editor->weekNumberArray) p.checked = false;
        setDays(c.days);
        openMonthlyPosition();
        auto* screen = pushed<SetWeekViewController>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->title(), "Day");
        EXPECT_EQ(screen->thePickerView->selectedRowInComponent(1), c.dayRow) << c.what;
        EXPECT_EQ(screen->thePickerView->selectedRowInComponent(0), 1) << c.what << ": Second when none is checked";
        EXPECT_EQ(checkedDays(), c.after) << c.what;
        EXPECT_TRUE(editor->weekNumberArray[1].checked) << c.what;
        EXPECT_EQ(editor->theWeekNumber, 2) << c.what;
        ASSERT_TRUE(UIAutomation::goBack());
        waitIdle();
    }
    // turning the wheels: Last gives 4 and -1, Third 2 and 3
    openMonthlyPosition();
    // The last case left Monday checked, so Monday is what the day wheel holds while only the
    // position wheel turns.
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 4));
    EXPECT_EQ(editor->thePosition, 4);
    EXPECT_EQ(editor->theWeekNumber, -1);
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 2));
    EXPECT_EQ(editor->thePosition, 2);
    EXPECT_EQ(editor->theWeekNumber, 3);
    EXPECT_EQ(checkedDays(), std::vector<int>{Mon}) << "the day wheel's data is untouched";
    ASSERT_TRUE(UIAutomation::selectPickerRow(1, 8));
    EXPECT_EQ(checkedDays(), (std::vector<int>{Mon, Tue, Wed, Thu, Fri}));
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_EQ(editor->positionText(), "third weekday");
}

// In Japanese the position wheel reads as positions, while the new-person screen keeps its
// own words for the first and last name.
TEST_F(RecurrencePickersTest, ThePositionWheelReadsAsPositionsInJapanese) {
    Device::current().setPreferredLanguages({"ja"});
    openMonthlyPosition();
    auto* screen = pushed<SetWeekViewController>();
    ASSERT_NE(screen, nullptr);
    // A missing title becomes a question mark, so it fails the comparison instead of being read as
    // an empty optional.
    std::vector<std::string> rows;
    for (long row = 0; row < 5; ++row)
        rows.push_back(screen->pickerViewTitleForRowForComponent(*screen->thePickerView, row, 0).value_or("?"));
    EXPECT_EQ(rows, (std::vector<std::string>{"第1", "第2", "第3", "第4", "最後"}));
    EXPECT_EQ(AddressBookUILocalizedString("First"), "名");
    EXPECT_EQ(AddressBookUILocalizedString("Last"), "姓");
    Device::current().setPreferredLanguages({"en"});
}

// theCurrentSelectedField matches the section numbers: 0 Never, 1 After, 2 On Date. The test keeps
// one editor throughout, so each part starts from the end the previous one wrote, and reopening
// the screen shows how the choice is derived from the date and count.
TEST_F(RecurrencePickersTest, TheEndScreenChoosesWritesBackAndCountsTimes) {
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    waitIdle();
    auto* end = pushed<EndViewController>();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->title(), "End");
    EXPECT_EQ(end->theCurrentSelectedField, 0);
    EXPECT_TRUE(end->thePickerView->isHidden());
    EXPECT_EQ(endDetail(1), " 0 time");
    auto never = end->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(never->accessoryType, UITableViewCellAccessoryCheckmark);
    EXPECT_EQ(never->textLabel()->textColor, UIColor::blackColor());

    // After: the first tap chooses, the second opens the number screen
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    waitIdle();
    EXPECT_EQ(top(editor), end);
    EXPECT_EQ(end->theCurrentSelectedField, 1);
    // After shows a disclosure button where Never has a checkmark, because a second tap on it
    // leads on to the number screen.
    auto after = end->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 1));
    EXPECT_EQ(after->accessoryType, UITableViewCellAccessoryDetailDisclosureButton);
    never = end->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(never->accessoryType, UITableViewCellAccessoryNone);
    EXPECT_EQ(never->textLabel()->textColor, UIColor::lightGrayColor());
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    waitIdle();
    auto* count = pushed<InputNumberViewController>();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->theTextField->placeholder, "0");
    EXPECT_EQ(count->theTextField->text(), "");
    EXPECT_EQ(count->label2->text(), "time(s)");
    ASSERT_TRUE(UIAutomation::typeText("3"));
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_EQ(editor->endOccurrenceCount, 3);
    EXPECT_EQ(endDetail(1), " 3 times");

    // On Date: the start of the wheel's day; leaving on it keeps no count
    ASSERT_TRUE(end->thePickerView->spinToDate(at(2026, 9, 30, 16, 45)));
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    EXPECT_FALSE(end->thePickerView->isHidden());
    EXPECT_EQ(editor->endDate, at(2026, 9, 30));
    EXPECT_EQ(endDetail(2), "Sep 30, 2026");
    const UIAutomationResult turned = UIAutomation::setDate(at(2026, 10, 2, 8, 15));
    ASSERT_TRUE(turned) << turned.message;
    EXPECT_EQ(editor->endDate, at(2026, 10, 2));
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    // The count of 3 entered earlier is dropped on leaving, so the editor never returns with both
    // a date and a count.
    EXPECT_EQ(editor->endOccurrenceCount, 0);
    EXPECT_EQ(editor->endDate, at(2026, 10, 2));
    EXPECT_EQ(editor->endText(), "On Date Oct 2, 2026");

    // back on After: no date; on Never: neither
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    waitIdle();
    end = pushed<EndViewController>();
    EXPECT_EQ(end->theCurrentSelectedField, 2);
    // One tap only chooses After, so going back leaves the end screen itself and not the number
    // screen.
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_FALSE(editor->endDate);
    // With no date, a count above zero is what makes the screen open on After.
    editor->endOccurrenceCount = 4;
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    waitIdle();
    EXPECT_EQ(pushed<EndViewController>()->theCurrentSelectedField, 1);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_FALSE(editor->endDate);
    EXPECT_EQ(editor->endOccurrenceCount, 0);
    EXPECT_EQ(editor->endText(), "Never");
}

// A field left empty or at 0 falls back to a value instead of storing 0. The end count matters
// too: with an interval of 3, a cleared field gives 3 when the count is 0 but 1 when it is -1.
TEST_F(RecurrencePickersTest, NumberFieldsTakeDigitsUpTo999AndFallBackToThePlaceholder) {
    struct Case {
        const char* what;
        int interval, count;
        std::string typed; // after clearing the field
        int expected;
    };
    const Case cases[] = {
        {"typed", 3, 0, "12", 12},
        {"cleared keeps the interval", 3, 0, "", 3},
        {"0 keeps the interval", 3, 0, "0", 3},
        {"cleared with a negative count gives 1", 3, -1, "", 1},
        {"1000 gives 999", 3, 0, "1000", 999},
        {"letters are refused", 3, 0, "x", 3},
    };
    for (const Case& c : cases) {
        editor->theInterval = c.interval;
        editor->endOccurrenceCount = c.count;
        ASSERT_TRUE(UIAutomation::tapRow(1, 0));
        waitIdle();
        auto* screen = pushed<SetRecurrenceTimeViewController>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->title(), "Time");
        EXPECT_EQ(screen->theTextField->text(), std::to_string(c.interval));
        EXPECT_TRUE(screen->theTextField->isFirstResponder());
        // The field opens filled with the interval; without clearing it, 12 would be typed next to
        // the 3. The result of typeText is not asserted, as the letter is meant to be refused.
        screen->theTextField->setText("");
        if (!c.typed.empty()) UIAutomation::typeText(c.typed);
        ASSERT_TRUE(UIAutomation::goBack());
        waitIdle();
        EXPECT_EQ(editor->theInterval, c.expected) << c.what;
    }
    // the count screen clamps too
    editor->endOccurrenceCount = 2;
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    waitIdle();
    ASSERT_TRUE(UIAutomation::tapRow(1, 0)); // After is already chosen: one tap opens the count
    waitIdle();
    auto* count = pushed<InputNumberViewController>();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->theTextField->placeholder, "2");
    ASSERT_TRUE(UIAutomation::typeText("123456"));
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_EQ(editor->endOccurrenceCount, 999);
}

// The list takes its rows from its own theFrequency, not the editor's: weekdays for 1, days of the
// month for 2, months for 3. Frequency 5 has no list and must give an empty table.
TEST_F(RecurrencePickersTest, TheCheckListShowsTheFrequencysListAndTogglesInPlace) {
    struct Case {
        int frequency;
        long rows;
        std::string first;
    };
    for (const Case& c : {Case{1, 7, "Sunday"}, Case{2, 31, "1"}, Case{3, 12, "Jan"}, Case{5, 0, ""}}) {
        auto list = std::make_shared<SelectDaysMonthsTableViewController>();
        list->initWithStyle(UITableViewStyleGrouped);
        list->theRecurrencyViewController = editor;
        list->theFrequency = c.frequency;
        editor->navigationController()->pushViewControllerAnimated(list, false);
        waitIdle();
        EXPECT_EQ(list->title(), "Day");
        ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), c.rows) << c.frequency;
        if (c.rows) {
            auto cell = list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
            EXPECT_EQ(cell->textLabel()->text(), c.first);
            EXPECT_EQ(cell->accessoryType, UITableViewCellAccessoryNone);
            ASSERT_TRUE(UIAutomation::tapRow(0, 0));
            // The cell is fetched again after each tap, so the check reads what the table shows
            // now. The second tap restores the unchecked state.
            cell = list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
            EXPECT_EQ(cell->accessoryType, UITableViewCellAccessoryCheckmark);
            ASSERT_TRUE(UIAutomation::tapRow(0, 0));
            cell = list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
            EXPECT_EQ(cell->accessoryType, UITableViewCellAccessoryNone);
        }
        ASSERT_TRUE(UIAutomation::goBack());
        waitIdle();
    }
}

TEST_F(RecurrencePickersTest, TheTabletEndScreenHasItsOwnInterface) {
    // The editor was already opened in SetUp under the earlier idiom, so the end screen must pick
    // its interface when it is created, not when the editor is.
    Device::current().setIdiom(DeviceIdiom::Tablet);
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    waitIdle();
    auto* end = pushed<EndViewController>();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->nibName(), "EndViewController-iPad");
    ASSERT_NE(end->thePickerView, nullptr);
}

} // namespace
