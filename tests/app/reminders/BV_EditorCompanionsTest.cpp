// The reminder editor's companions: the priority picker, the due date and time picker and the
// text cell with its interface files.
#include <gtest/gtest.h>
#include "app/Classes/LaunchFixture.h"
#include "foundation/NSBundle.h"
#include "reminders/BV_EditCell.h"
#include "reminders/BV_MyDateTimePickerViewController.h"
#include "reminders/BV_PriorityViewController.h"
#include "uikit/UIColor.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UINib.h"
#include "uikit/UITableViewCell.h"

namespace {

// Keeps the reported values in order of arrival, so a test can check both what was reported and
// how often; an empty list means that no report came.
struct PriorityRecorder : BV_PriorityViewControllerDelegate {
    std::vector<NSInteger> reports;
    void priorityViewControllerDidSelectPriority(BV_PriorityViewController&, NSInteger p) override { reports.push_back(p); }
};
// The list is cleared once per interface file, not per picker, so within one pass entry 0 is the
// first picker's report and entry 1 the second's.
struct DateRecorder : MyDateTimePickerViewControllerDelegate {
    std::vector<NSDate> reports;
    void selectDateDidFinishSelectedDate(BV_MyDateTimePickerViewController&, NSDate d) override { reports.push_back(d); }
};

class EditorCompanionsTest : public LaunchFixture {
protected:
    // A root screen in a navigation controller of its own, presented; pickers are pushed on it.
    Ref<UINavigationController> presentNavigation() {
        // The plain root lies below whatever is pushed later, so a picker that closes has a screen
        // to go back to.
        auto root = std::make_shared<UIViewController>();
        auto nav = UINavigationController::withRootViewController(root);
        UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(nav, false);
        UIAutomation::waitUntilIdle(5);
        return nav;
    }
    // `selected` is a priority value, not a row number. Delegate and priority are set before the
    // push, because the push brings up the view and the ticked row depends on them.
    Ref<BV_PriorityViewController> pushPriority(NSInteger selected) {
        auto nav = presentNavigation();
        auto picker = std::make_shared<BV_PriorityViewController>();
        picker->initWithStyle(UITableViewStyleGrouped);
        picker->theDelegate = &priorities;
        picker->selectedPriority = selected;
        nav->pushViewControllerAnimated(picker, false);
        UIAutomation::waitUntilIdle(5);
        return picker;
    }
    // The rows' texts with a tick after the ticked one.
    static std::vector<std::string> rows(BV_PriorityViewController& picker) {
        std::vector<std::string> out;
        auto table = picker.tableView();
        // Asks the picker for its cells directly instead of reading those on screen, so the result
        // doesn't depend on scrolling or on when the table last laid itself out.
        for (long r = 0; r < table->numberOfRowsInSection(0); ++r) {
            auto cell = picker.tableViewCellForRowAtIndexPath(*table, NSIndexPath::indexPathForRowInSection(r, 0));
            out.push_back(cell->textLabel()->text() + (cell->accessoryType == UITableViewCellAccessoryCheckmark ? " \xE2\x9C\x93" : ""));
        }
        return out;
    }
    // A member rather than a local of pushPriority, which returns its picker before anything is
    // reported to this address.
    PriorityRecorder priorities;
};

TEST_F(EditorCompanionsTest, PriorityRowsTicksAndReports) {
    launch();
    closeWelcome();
    // One visit to the picker: open at a priority, perhaps tap a row, compare the rows, then leave
    // by Done or Cancel and compare the reports.
    struct Case {
        // Values and rows run differently: tapping row 1, Low, reports 9, while tapping row 3,
        // High, reports 1.
        NSInteger opened;
        long tap; // -1: no tap
        bool done;
        std::vector<std::string> shown;
        std::vector<NSInteger> reported;
    };
    const std::vector<std::string> none = {"None", "Low", "Medium", "High"};
    // In the second case the picker opens at 9, the tap on row 3 puts the tick on High alone, and
    // Done reports 1 once. The first case shows that Done reports the opening value even without a
    // tap.
    const Case cases[] = {
        {0, -1, true, {"None \xE2\x9C\x93", "Low", "Medium", "High"}, {0}},
        {9, 3, true, {"None", "Low", "Medium", "High \xE2\x9C\x93"}, {1}},
        {5, 1, true, {"None", "Low \xE2\x9C\x93", "Medium", "High"}, {9}},
        {3, -1, true, none, {3}}, // a priority of no row ticks nothing and comes back unchanged
        {7, -1, true, none, {7}},
        {1, 2, false, {"None", "Low", "Medium \xE2\x9C\x93", "High"}, {}}, // Cancel reports nothing
    };
    for (const Case& c : cases) {
        // The recorder is shared by the cases, so a report left from the last one would spoil the
        // check that a tap alone reports nothing.
        priorities.reports.clear();
        Ref<BV_PriorityViewController> picker = pushPriority(c.opened);
        EXPECT_EQ(picker->title(), "Priority");
        if (c.tap >= 0) {
            ASSERT_TRUE(UIAutomation::tapRow(0, c.tap));
            EXPECT_TRUE(priorities.reports.empty()); // nothing is reported before Done
        }
        // Read before the button is tapped, while the picker is still on screen; the tick has
        // moved by now although nothing has been reported.
        EXPECT_EQ(rows(*picker), c.shown) << c.opened;
        ASSERT_TRUE(UIAutomation::tapBarButton(c.done ? "Done" : "Cancel"));
        UIAutomation::waitUntilIdle(5);
        EXPECT_EQ(priorities.reports, c.reported) << c.opened;
        // The test's own reference keeps the picker alive after it is popped, so it can still be
        // asked. Done and Cancel must both take it off the stack.
        EXPECT_EQ(picker->navigationController(), nullptr);
        // Takes down this case's navigation controller, since the next pushPriority presents a new
        // one from the same root.
        UIWindow::keyWindow()->rootViewController()->dismissModalViewControllerAnimated(false);
        UIAutomation::waitUntilIdle(5);
    }
}

TEST_F(EditorCompanionsTest, DateTimePickerReportsAtEveryDisappearance) {
    launch();
    closeWelcome();
    const NSDate now = NSDate::dateWithTimeIntervalSince1970(1772712000);
    // With the clock standing still, the times below can be compared exactly; a running clock
    // would move on between opening the picker and reading it.
    PlatformClock::pin(now);
    DateRecorder dates;
    // The two interface files must behave alike, so the whole sequence runs once for each.
    for (const char* nib : {BV_MyDateTimePickerViewController::kNibName, BV_MyDateTimePickerViewController::kTabletNibName}) {
        dates.reports.clear();
        auto nav = presentNavigation();
        auto picker = std::make_shared<BV_MyDateTimePickerViewController>();
        picker->initWithNibNameBundle(std::string(nib), nullptr);
        picker->theDelegate = &dates;
        nav->pushViewControllerAnimated(picker, false);
        UIAutomation::waitUntilIdle(5);
        // Shows that the file connects the date picker, and stops the test here because the next
        // lines go through the pointer.
        ASSERT_NE(picker->datePicker, nullptr) << nib;
        EXPECT_EQ(picker->datePicker->datePickerMode, UIDatePickerModeDateAndTime);
        // No currentDate was given to this picker, so it falls back to the pinned time.
        EXPECT_EQ(picker->datePicker->date().timeIntervalSinceReferenceDate(), now.timeIntervalSinceReferenceDate());
        EXPECT_EQ(picker->view()->backgroundColor, UIColor::lightGrayColor());
        EXPECT_EQ(picker->navigationItem()->rightBarButtonItem(), nullptr); // no Save: not used as a modal view
        // Going back untouched reports now.
        ASSERT_TRUE(UIAutomation::goBack());
        UIAutomation::waitUntilIdle(5);
        ASSERT_EQ(dates.reports.size(), 1u);
        EXPECT_EQ(dates.reports[0].timeIntervalSinceReferenceDate(), now.timeIntervalSinceReferenceDate());

        // Opened at a date and turned: the turned date.
        picker = std::make_shared<BV_MyDateTimePickerViewController>();
        picker->initWithNibNameBundle(std::string(nib), nullptr);
        picker->theDelegate = &dates;
        // Set before the push, so that the date picker already stands an hour before now when it
        // is first read.
        picker->currentDate = now.dateByAddingTimeInterval(-3600);
        nav->pushViewControllerAnimated(picker, false);
        UIAutomation::waitUntilIdle(5);
        EXPECT_EQ(picker->datePicker->date().timeIntervalSinceReferenceDate(), now.timeIntervalSinceReferenceDate() - 3600);
        // The new date is absolute: two hours after now, which is three hours after the date the
        // picker was opened at.
        ASSERT_TRUE(UIAutomation::setDate(now.dateByAddingTimeInterval(7200)));
        ASSERT_TRUE(UIAutomation::goBack());
        UIAutomation::waitUntilIdle(5);
        // One report from each of the two pickers; a second report from either would make the
        // count 3.
        ASSERT_EQ(dates.reports.size(), 2u);
        EXPECT_EQ(dates.reports[1].timeIntervalSinceReferenceDate(), now.timeIntervalSinceReferenceDate() + 7200);
        UIWindow::keyWindow()->rootViewController()->dismissModalViewControllerAnimated(false);
        UIAutomation::waitUntilIdle(5);
    }
    PlatformClock::unpin();
}

TEST_F(EditorCompanionsTest, EditCellFilesConnectLabelAndTextView) {
    launch();
    closeWelcome();
    for (const char* nib : {BV_EditCell::kNibName, BV_EditCell::kTabletNibName}) {
        // Loaded without an owner, the file makes the cell.
        UINibObjects objects = UINib::nibWithNibNameBundle(nib, nullptr)->instantiateWithOwnerOptions(nullptr, PlistValue());
        // The cell must be the file's single top-level object, which is what makes index 0 right
        // below.
        ASSERT_EQ(objects.size(), 1u) << nib;
        // The cast fails if the file names a plain table cell as its class, even though such a
        // cell would load.
        auto cell = std::dynamic_pointer_cast<BV_EditCell>(objects[0]);
        ASSERT_NE(cell, nullptr) << nib;
        ASSERT_NE(cell->label, nullptr);
        ASSERT_NE(cell->textView, nullptr);
        EXPECT_EQ(cell->textView->superview(), cell->contentView().get());

        // While the cell is its text view's delegate, ending the edit gives up the keyboard.
        auto nav = presentNavigation();
        // A text view can become first responder only inside a window, so the loaded cell is put
        // into a presented screen first.
        nav->topViewController()->view()->addSubview(cell);
        cell->textView->setDelegate(cell.get());
        ASSERT_TRUE(cell->textView->becomeFirstResponder());
        // Called by hand as the text view would call its delegate. True allows the edit to end,
        // and the keyboard is given up within the call, which the next line shows.
        EXPECT_TRUE(cell->textViewShouldEndEditing(*cell->textView));
        EXPECT_FALSE(cell->textView->isFirstResponder());
        UIWindow::keyWindow()->rootViewController()->dismissModalViewControllerAnimated(false);
        UIAutomation::waitUntilIdle(5);
    }
}

} // namespace
