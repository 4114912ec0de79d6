// The Settings tab as a person uses it: its sections and rows, the checkmarks and switches, the
// start-date picker, and what reaches MySetup.plist when the tab disappears.
#include <gtest/gtest.h>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/duplicates/MergeOptionTableViewController.h"
#include "Classes/events/SelectDateViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITableViewCell.h"

namespace {

// 2026-03-05 12:00 UTC: the same day in every zone the device may have.
const NSDate kMarch5 = NSDate::dateWithTimeIntervalSince1970(1772712000);

// A missing key gives an empty value instead of a null pointer, so a test can check that a key was
// not written by comparing with PlistValue().
PlistValue valueOf(const PlistValue& dictionary, const std::string& key) {
    const PlistValue* v = dictionary.objectForKey(key);
    return v ? *v : PlistValue();
}

// The tests start the app, tap through it and compare three places: the row as the controller
// fills it, the values in the app delegate, and the settings file. That file is written when the
// tab disappears, so a test has to leave the tab before it reads it. app_ is set by open() and has
// to be set again after a relaunch, since the row helpers go through it.
class MergeOptionTableViewControllerTest : public LaunchFixture {
protected:
    MergeOptionTableViewController& open() {
        QuillbookAppDelegate& app = launch();
        app_ = &app;
        // The welcome screen is closed before the tap on the tab, which has to reach the tab bar.
        closeWelcome();
        EXPECT_TRUE(UIAutomation::tapTab("Settings"));
        return *app.theMergeOptionTableViewController;
    }
    Ref<UITableViewCell> cell(long section, long row) {
        auto& s = *app_->theMergeOptionTableViewController;
        // Asks the controller for the row directly, so a row below the visible part can be read
        // too. Each call fills the row anew from the current settings, so a cell taken earlier
        // does not show a later change.
        return s.tableViewCellForRowAtIndexPath(*s.tableView(), NSIndexPath::indexPathForRowInSection(row, section));
    }
    bool checked(long section, long row) {
        return cell(section, row)->accessoryType == UITableViewCellAccessoryCheckmark;
    }
    // Leaves the tab, which writes the settings, and reads the file back.
    PlistValue leaveAndReadFile() {
        // Any other tab would do, as the writing is set off by the Settings tab going away.
        EXPECT_TRUE(UIAutomation::tapTab("Merge"));
        std::optional<PlistValue> file = mySetupFile();
        EXPECT_TRUE(file.has_value());
        // A missing file has already been reported above; the empty value lets the test go on to
        // its other checks instead of ending in an exception.
        return file.value_or(PlistValue());
    }
    QuillbookAppDelegate* app_ = nullptr;
};

TEST_F(MergeOptionTableViewControllerTest, SectionsHeadersAndRows) {
    auto& s = open();
    UITableView& table = *s.tableView();
    EXPECT_EQ(s.title(), "Settings");
    EXPECT_EQ(table.rowHeight(), 65);
    ASSERT_EQ(s.numberOfSectionsInTableView(table), 5);
    // The place in this table is the section number which the other tests use: 2 is the finder, 3
    // the vCard switch, 4 the start date.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
        {"Conflict Resolution For Merge", {"Do not merge conflicts", "Merge and save conflicts in Note"}},
        {"Linked Cards", {"Delete linked cards"}},
        {"Look for Duplicates (Merge)", {"Fast", "Advanced", "Extensive"}},
        {"vCard", {"Export notes in vCards"}},
        {"Remove Duplicate Events", {"Date from"}},
    };
    for (long section = 0; section < 5; ++section) {
        SCOPED_TRACE(section);
        EXPECT_EQ(s.tableViewTitleForHeaderInSection(table, section), expected[section].first);
        ASSERT_EQ(s.tableViewNumberOfRowsInSection(table, section), (long)expected[section].second.size());
        for (long row = 0; row < (long)expected[section].second.size(); ++row) {
            Ref<UITableViewCell> c = cell(section, row);
            EXPECT_EQ(c->textLabel()->text(), expected[section].second[row]);
            EXPECT_EQ(c->style(), UITableViewCellStyleValue1);
            EXPECT_EQ(c->textLabel()->lineBreakMode, UILineBreakModeMiddleTruncation);
            EXPECT_EQ(c->textLabel()->numberOfLines, 3);
        }
    }
    EXPECT_FALSE(screenShows("Export photos in vCards")) << "the photo row is never shown";
    // First launch: conflicts merged into the note, linked cards deleted, the Fast finder.
    EXPECT_TRUE(checked(0, 1));
    EXPECT_FALSE(checked(0, 0));
    EXPECT_TRUE(checked(2, 0));
    // The cell is held in a variable because the switch below is a plain pointer into it. Taken
    // from a temporary cell, it could outlive its owner.
    Ref<UITableViewCell> linkedRow = cell(1, 0);
    auto* linked = dynamic_cast<UISwitch*>(linkedRow->accessoryView().get());
    ASSERT_NE(linked, nullptr);
    EXPECT_TRUE(linked->isOn());
}

// Scrolled to its end, the grouped list reads the headers that show and not those that went up
// with their rows.
TEST_F(MergeOptionTableViewControllerTest, ScrolledDownTheScreenTextLeavesOutTheHeadersAbove) {
    open();
    EXPECT_TRUE(screenShows("-- Conflict Resolution For Merge --")) << UIAutomation::screenText();
    // The rows are 65 high and the first two sections have three of them, 195 without the headers,
    // so this distance is enough to take both headers off the screen.
    ASSERT_TRUE(UIAutomation::scrollBy(400));
    const std::string text = UIAutomation::screenText();
    EXPECT_EQ(text.find("-- Conflict Resolution For Merge --"), std::string::npos) << text;
    EXPECT_EQ(text.find("-- Linked Cards --"), std::string::npos) << text;
    // The header and its row are searched as one text, so a header that shows without its row, or
    // out of order, does not pass.
    EXPECT_NE(text.find("-- vCard --\n  3.0 Export notes in vCards"), std::string::npos) << text;
    EXPECT_NE(text.find("-- Remove Duplicate Events --\n  4.0 Date from"), std::string::npos) << text;
}

TEST_F(MergeOptionTableViewControllerTest, FinderRowsSetTheRuleAndMarkTheMergeTab) {
    auto& s = open();
    struct Case {
        long row;
        bool advanced, extensive;
    };
    // The first launch starts with Fast, so the taps go from there to Advanced, Extensive, Fast,
    // Extensive and Advanced. Going between the last two in both directions shows that each clears
    // the flag of the other.
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{0, false, false}, Case{2, false, true},
                          Case{1, true, false}}) {
        SCOPED_TRACE(c.row);
        // Reset in each round, so that the mark found afterwards can only come from this tap.
        app_->theMergeViewController->lookForDupOptionChanged = false;
        ASSERT_TRUE(UIAutomation::tapRow(2, c.row));
        // Fast has no flag of its own: it is the case where both are false.
        EXPECT_EQ(app_->lookForDuplicatesAdvanced, c.advanced);
        EXPECT_EQ(app_->lookForDuplicatesExtensive, c.extensive);
        EXPECT_TRUE(app_->theMergeViewController->lookForDupOptionChanged);
        for (long row = 0; row < 3; ++row) EXPECT_EQ(checked(2, row), row == c.row);
    }
    (void)s;
}

TEST_F(MergeOptionTableViewControllerTest, BothFindersInTheFileCheckBothRows) {
    PlistValue d;
    d.setObjectForKey("lookForDuplicatesAdvanced", true);
    d.setObjectForKey("lookForDuplicatesExtensive", true);
    // The file has to be there before open(), because the settings are read at launch.
    writeMySetup(d);
    open();
    // Fast is checked only when neither flag is set, so with both set two rows carry a checkmark
    // and this one none.
    EXPECT_FALSE(checked(2, 0));
    EXPECT_TRUE(checked(2, 1));
    EXPECT_TRUE(checked(2, 2));
}

TEST_F(MergeOptionTableViewControllerTest, ConflictRuleIsStoredAsABooleanAndReadBackAfterARelaunch) {
    for (int action : {0, 1}) {
        SCOPED_TRACE(action);
        open();
        ASSERT_TRUE(UIAutomation::tapRow(0, action));
        EXPECT_EQ(app_->theMergeAction, action);
        // The merge controller keeps its own copy of the rule, so a tap has to reach both, or the
        // next merge would still go by the old one.
        EXPECT_EQ(app_->theMergeViewController->theMergeAction, action);
        EXPECT_TRUE(checked(0, action));
        EXPECT_FALSE(checked(0, 1 - action));
        PlistValue file = leaveAndReadFile();
        // The rule is a number in memory and a boolean in the file: 0 becomes false and 1 becomes
        // true.
        EXPECT_EQ(valueOf(file, "theMergeAction"), PlistValue(action == 1));

        QuillbookAppDelegate& again = relaunch();
        // The relaunch brings a new delegate, and checked() below has to ask that one.
        app_ = &again;
        EXPECT_EQ(again.theMergeAction, action);
        EXPECT_EQ(again.theMergeViewController->theMergeAction, action);
        EXPECT_TRUE(checked(0, action));
    }
}

TEST_F(MergeOptionTableViewControllerTest, LeavingWritesEveryValueAndFillsNoneAndAll) {
    open();
    // Both values are shown to be unset before the tab is left, so the "None" in the file can only
    // come from the writing itself.
    ASSERT_FALSE(app_->mailLinkString.has_value());
    ASSERT_FALSE(app_->startDateToRemoveEvent.has_value());
    // Set directly, as there is no row to switch it with.
    app_->exportPhotoInVcard = true;
    ASSERT_TRUE(UIAutomation::setSwitch("Delete linked cards", false));
    EXPECT_FALSE(app_->deleteLinkedCard);
    ASSERT_TRUE(UIAutomation::scrollBy(400)) << "the vCard row is below the first screen";
    auto r = UIAutomation::setSwitch("Export notes in vCards", true);
    ASSERT_TRUE(r) << r.message << UIAutomation::screenText();
    EXPECT_TRUE(app_->exportNoteInVcard);
    EXPECT_EQ(cell(4, 0)->detailTextLabel()->text(), "") << "no start date, no text";

    PlistValue file = leaveAndReadFile();
    EXPECT_EQ(valueOf(file, "mailLinkString"), PlistValue("None"));
    EXPECT_EQ(valueOf(file, "labelString"), PlistValue("All"));
    EXPECT_EQ(valueOf(file, "deleteLinkedCard"), PlistValue(false));
    EXPECT_EQ(valueOf(file, "exportNoteInVcard"), PlistValue(true));
    EXPECT_EQ(valueOf(file, "exportPhotoInVcard"), PlistValue(true)) << "written though its row is hidden";
    EXPECT_EQ(valueOf(file, "lookForDuplicatesAdvanced"), PlistValue(false));
    EXPECT_EQ(valueOf(file, "lookForDuplicatesExtensive"), PlistValue(false));
    EXPECT_EQ(valueOf(file, "startDateToRemoveEvent"), PlistValue()) << "no start date, no key";
    // The filled-in texts are also put into the running app, not only into the file, so both agree
    // without a relaunch.
    EXPECT_EQ(app_->mailLinkString, "None");
    EXPECT_EQ(app_->labelString, "All");
}

TEST_F(MergeOptionTableViewControllerTest, LinkedCardsRowGetsANewSwitchAtEachFill) {
    open();
    // Both views are held at the same time. If the first were released, the second could be
    // created at the same address and the comparison below would mean nothing.
    Ref<UIView> first = cell(1, 0)->accessoryView();
    Ref<UIView> second = cell(1, 0)->accessoryView();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->tag, 0);
    // An old switch still reaches the same setting.
    auto* old = dynamic_cast<UISwitch*>(first.get());
    old->setOn(false);
    // Setting a switch from code does not send its action, so the handler is called by hand, as a
    // touch would do.
    app_->theMergeOptionTableViewController->mySelector(*old);
    EXPECT_FALSE(app_->deleteLinkedCard);
}

TEST_F(MergeOptionTableViewControllerTest, DateFromOpensThePickerAndStoresTheDate) {
    // The clock is stopped before the picker opens, so the date it shows when none is stored can
    // be compared exactly.
    PlatformClock::pin(kMarch5);
    auto& s = open();
    ASSERT_TRUE(UIAutomation::tapRow(4, 0));
    UIAutomation::waitUntilIdle(5);
    auto* nav = dynamic_cast<UINavigationController*>(s.presentedViewController());
    ASSERT_NE(nav, nullptr) << "the picker comes in a navigation controller of its own";
    // Held here: the picker goes away with its navigation controller when it is dismissed.
    auto picker = std::dynamic_pointer_cast<SelectDateViewController>(nav->viewControllers().front());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->title(), "Date");
    EXPECT_TRUE(picker->usedAsModalView);
    ASSERT_NE(picker->datePicker, nullptr);
    EXPECT_EQ(picker->datePicker->date().timeIntervalSinceReferenceDate(), kMarch5.timeIntervalSinceReferenceDate()) << "no start date: the wheel shows now";

    // Thirty days back from March 5, 2026: five days lead to February 28 and the other 25 to
    // February 3, the date expected in the row below.
    const NSDate picked = kMarch5.dateByAddingTimeInterval(-30 * 86400.0);
    ASSERT_TRUE(UIAutomation::setDate(picked));
    ASSERT_TRUE(UIAutomation::tapBarButton("Save"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(s.presentedViewController(), nullptr);
    ASSERT_TRUE(app_->startDateToRemoveEvent.has_value());
    // Compared with what the wheel holds and not with the date asked for, so the check is that
    // Save stores exactly the date shown.
    EXPECT_EQ(app_->startDateToRemoveEvent->timeIntervalSinceReferenceDate(),
              picker->datePicker->date().timeIntervalSinceReferenceDate());
    EXPECT_EQ(cell(4, 0)->detailTextLabel()->text(), "Feb 03, 2026");

    PlistValue file = leaveAndReadFile();
    // The date is kept in the file as a real date value, not as the text which the row shows.
    EXPECT_TRUE(valueOf(file, "startDateToRemoveEvent").isDate());
    PlatformClock::unpin();

    // Opened again, the wheel shows the stored date.
    auto r = UIAutomation::tapTab("Settings");
    ASSERT_TRUE(r) << r.message;
    ASSERT_TRUE(UIAutomation::tapRow(4, 0));
    UIAutomation::waitUntilIdle(5);
    auto* nav2 = dynamic_cast<UINavigationController*>(s.presentedViewController());
    ASSERT_NE(nav2, nullptr);
    auto* picker2 = dynamic_cast<SelectDateViewController*>(nav2->topViewController());
    // The stored date is thirty days before the one the wheel showed at first, so a picker that
    // ignored it and started from the current time would fail here.
    EXPECT_EQ(picker2->datePicker->date().timeIntervalSinceReferenceDate(),
              app_->startDateToRemoveEvent->timeIntervalSinceReferenceDate());
}

} // namespace
