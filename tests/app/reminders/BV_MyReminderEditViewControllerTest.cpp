// The reminder editor opened from the reminder list: its rows, Done with the on-screen texts,
// Due, Priority, List, Cancel putting back what it changed, Delete and Share.
#include <gtest/gtest.h>
#include "app/reminders/ReminderTabsFixture.h"
#include "reminders/BV_EditCell.h"
#include "reminders/BV_MyReminderEditViewController.h"
#include "reminders/BV_ReminderRecurrenceViewController.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIPasteboard.h"
#include "uikit/UITextView.h"

namespace {

// Fixture for the editor tests, which drive the screen through UIAutomation and then check both
// the editor object and the stored reminders. The helpers hand out plain pointers that the view
// controllers keep alive, so a test fetches the editor again after each closing and holds the
// reminder itself by Ref.
class ReminderEditorTest : public ReminderTabsTest {
protected:
    // The list showing `errands` (and Work), and the editor of its first row.
    BV_MyReminderEditViewController* openEditorOfFirstRow() {
        // The lists must be chosen before this runs. A failed tap does not stop the helper, as
        // gtest's ASSERT macros need a void function, so callers check the returned pointer for
        // null.
        openList();
        EXPECT_TRUE(UIAutomation::tapRow(0, 0));
        settle();
        return shownEditor();
    }
    // Errands holding Milk and Tea, and the editor of the first row.
    BV_MyReminderEditViewController* openMilkAndTea() {
        auto errands = list("Errands");
        reminder(errands, "Milk");
        reminder(errands, "Tea");
        save();
        chooseLists({errands});
        return openEditorOfFirstRow();
    }
    // Null means that no editor is on screen, which the tests use to tell that Done or Delete
    // closed it.
    static BV_MyReminderEditViewController* shownEditor() {
        // Starts at the root and follows the presented controllers to the topmost one, since the
        // editor sits in a navigation controller that is presented, not pushed.
        UIViewController* top = UIWindow::keyWindow()->rootViewController().get();
        while (top && top->presentedViewController()) top = top->presentedViewController();
        auto* nav = dynamic_cast<UINavigationController*>(top);
        if (!nav) return nullptr;
        // Looks through the whole stack and not just its top, so the editor is also found while a
        // screen such as Priority or List lies over it.
        for (const auto& c : nav->viewControllers())
            if (auto* e = dynamic_cast<BV_MyReminderEditViewController*>(c.get())) return e;
        return nullptr;
    }
    // "label|detail|accessory" of the value rows 1-5.
    static std::vector<std::string> valueRows(BV_MyReminderEditViewController& e) {
        // Entry n of the result is section n + 1, so index 0 is Due and index 3 is Priority. A row
        // without detail and arrow reads "Repeat||", one with both "Repeat|Custom|>".
        std::vector<std::string> out;
        for (long s = 1; s <= 5; ++s) {
            // Asks the editor to build the cell instead of taking the table's own, so the text
            // reflects the reminder as it is now, whether or not the row is on screen.
            auto cell = e.tableViewCellForRowAtIndexPath(*e.tableView(), NSIndexPath::indexPathForRowInSection(0, s));
            out.push_back(cell->textLabel()->text() + "|" + cell->detailTextLabel()->text() +
                          (cell->accessoryType == UITableViewCellAccessoryDisclosureIndicator ? "|>" : "|"));
        }
        return out;
    }
    // Takes the cell the table already holds, because typing must reach the live text view and not
    // one in a newly built cell. Section 0 holds the title and section 6 the notes.
    static UITextView& textViewOf(BV_MyReminderEditViewController& e, long section) {
        auto cell = std::dynamic_pointer_cast<BV_EditCell>(e.tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, section)));
        EXPECT_NE(cell, nullptr);
        return *cell->textView;
    }
    // Replaces a text view's text as a person would, ending the edit.
    static void retype(UITextView& view, const std::string& text) {
        // The view must be first responder to receive the typed text, and clearing it first makes
        // the typing replace the old text. A failing ASSERT leaves just this helper; the calling
        // test goes on.
        ASSERT_TRUE(view.becomeFirstResponder());
        view.setText("");
        ASSERT_TRUE(UIAutomation::typeText(text));
        ASSERT_TRUE(view.resignFirstResponder());
    }
    // Answers the first reminder with exactly this title, or null, so a test that relies on it
    // needs distinct titles.
    Ref<EKReminder> storedNamed(const std::string& title) {
        for (const auto& r : everyStoredReminder())
            if (r->title == title) return r;
        return nullptr;
    }
};

TEST_F(ReminderEditorTest, RowsOfANewAndOfAFullReminder) {
    auto errands = list("Errands");
    auto r = reminder(errands, "Milk", due(2026, 12, 18, 9, 5));
    // Priority 3 has no name on the reminder scale, which is why the Priority row below has an
    // empty detail, while 0 in the new reminder reads "None".
    r->priority = 3;
    r->notes = "two\nlines";
    r->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1, std::nullopt));
    // Saved by hand because the priority, notes and rule were set after the reminder was made, and
    // the editor is opened from the list, which reads stored reminders.
    ASSERT_TRUE(store_->saveReminderCommitError(r, true));
    chooseLists({errands});
    auto* editor = openEditorOfFirstRow();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), "Milk");
    // Title is section 0, the five value rows are 1 to 5, notes 6, Delete 7 and Share 8, which
    // makes nine. The section numbers tapped throughout these tests depend on this order.
    EXPECT_EQ(editor->numberOfSectionsInTableView(*editor->tableView()), 9);
    EXPECT_EQ(valueRows(*editor), (std::vector<std::string>{"Due|2026-12-18 09:05|>", "Repeat|Custom|>", "Alert||>",
                                                            "Priority||>", "List|Errands|>"}));
    EXPECT_EQ(textViewOf(*editor, 0).text(), "Milk");
    EXPECT_EQ(textViewOf(*editor, 0).tag, 0);
    // Edits reach the reminder through the delegate, so a text view without the editor as its
    // delegate would accept typing that is then lost.
    EXPECT_EQ(textViewOf(*editor, 0).delegate(), editor);
    auto actionCell = [&](long s) { return editor->tableViewCellForRowAtIndexPath(*editor->tableView(), NSIndexPath::indexPathForRowInSection(0, s)); };
    EXPECT_EQ(actionCell(7)->textLabel()->text(), "Delete");
    EXPECT_EQ(actionCell(7)->reuseIdentifier(), std::optional<std::string>("DeleteCell"));
    EXPECT_EQ(actionCell(8)->textLabel()->text(), "Share");
    EXPECT_EQ(actionCell(8)->textLabel()->textAlignment, UITextAlignmentCenter);

    // A new reminder: empty title and due, no repeat indicator, priority None, the given list.
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    // The first editor has to be gone before the root presents the second one, as a controller
    // presents one other at a time.
    settle();
    auto fresh = EKReminder::reminderWithEventStore(app_->eventStoreInDelegate_forReminder);
    // The list is looked up by identifier in the store that made the reminder, since EventKit
    // objects belong to the store they came from.
    fresh->calendar = app_->eventStoreInDelegate_forReminder->calendarWithIdentifier(errands->calendarIdentifier());
    auto made = std::make_shared<BV_MyReminderEditViewController>();
    made->initWithStyle(UITableViewStyleGrouped);
    made->theReminder = fresh;
    UIWindow::keyWindow()->rootViewController()->presentViewControllerAnimatedCompletion(
        UINavigationController::withRootViewController(made), false);
    settle();
    EXPECT_EQ(valueRows(*made), (std::vector<std::string>{"Due||>", "Repeat||", "Alert||>", "Priority|None|>", "List|Errands|>"}));
    EXPECT_EQ(textViewOf(*made, 0).text(), "");
}

TEST_F(ReminderEditorTest, DoneKeepsEditsDueAndPriority) {
    auto errands = list("Errands");
    reminder(errands, "Milk");
    save();
    chooseLists({errands});
    auto* editor = openEditorOfFirstRow();
    ASSERT_NE(editor, nullptr);
    // The stored reminder is later found by this exact string, so the quotes and the percent sign
    // have to arrive unchanged.
    retype(textViewOf(*editor, 0), "Milk \"2%\"");
    retype(textViewOf(*editor, 6), "from the corner shop");

    // Priority High.
    ASSERT_TRUE(UIAutomation::tapRow(4, 0));
    settle();
    // Row 3 of the priority screen is High, which is stored as 1. The Done that follows closes
    // this screen; the editor stays open for the Due step.
    ASSERT_TRUE(UIAutomation::tapRow(0, 3));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    // Due: going back untouched sets now, to the minute, as start and due.
    PlatformClock::pin(local(2026, 12, 18, 15, 0).dateByAddingTimeInterval(17));
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    settle();
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    // The clock was pinned at 15:00:17 and the row shows 15:00.
    EXPECT_EQ(valueRows(*editor)[0], "Due|2026-12-18 15:00|>");
    EXPECT_EQ(valueRows(*editor)[3], "Priority|High|>");
    // This Done belongs to the editor: it saves and closes it.
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    EXPECT_EQ(shownEditor(), nullptr);

    // Read from the store and not from the editor's object, so the checks below prove that the
    // values were really saved.
    auto stored = storedNamed("Milk \"2%\"");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->notes, "from the corner shop");
    EXPECT_EQ(stored->priority, 1);
    ASSERT_TRUE(stored->dueDateComponents);
    EXPECT_EQ(stored->dueDateComponents->hour, 15);
    // Seconds are left undefined, not 17 and not 0, and the missing time zone makes the time a
    // floating one that keeps its wall-clock reading when the zone changes.
    EXPECT_EQ(stored->dueDateComponents->second, NSDateComponentUndefined);
    EXPECT_EQ(stored->dueDateComponents->timeZone, nullptr);
    ASSERT_TRUE(stored->startDateComponents);
    EXPECT_TRUE(stored->startDateComponents->isEqual(*stored->dueDateComponents));
}

TEST_F(ReminderEditorTest, CancelPutsBackWhatTheEditorChangedSinceTheLastSave) {
    auto errands = list("Errands");
    auto work = list("Work");
    reminder(errands, "Milk", due(2026, 12, 20, 8, 0));
    save();
    chooseLists({errands, work});
    auto* editor = openEditorOfFirstRow();
    ASSERT_NE(editor, nullptr);
    // Held by Ref so that the reminder can still be examined after Cancel has closed the editor.
    Ref<EKReminder> r = editor->theReminder;
    retype(textViewOf(*editor, 0), "Bread");
    // Calls the delegate method directly, with a throwaway picker as sender; the chosen priority
    // is the second argument.
    editor->priorityViewControllerDidSelectPriority(*std::make_shared<BV_PriorityViewController>(), 5);
    ASSERT_TRUE(UIAutomation::tapRow(5, 0)); // List: Work
    settle();
    auto* nav = editor->navigationController();
    auto* chooser = dynamic_cast<EKCalendarChooser*>(nav->topViewController());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->entityType(), EKEntityTypeReminder);
    EXPECT_EQ(chooser->displayStyle(), EKCalendarChooserDisplayWritableCalendarsOnly);
    EXPECT_TRUE(chooser->showsDoneButton());
    ASSERT_EQ(chooser->selectedCalendars().size(), 1u);
    EXPECT_EQ(chooser->selectedCalendars()[0]->title, "Errands");
    // Done with nothing chosen keeps the list.
    chooser->setSelectedCalendars({});
    // Finishing with an empty selection must not clear the calendar, as a reminder needs a list to
    // be saved.
    editor->calendarChooserDidFinish(*chooser);
    settle();
    ASSERT_TRUE(r->calendar);
    EXPECT_EQ(r->calendar->title, "Errands");
    ASSERT_TRUE(UIAutomation::tapRow(5, 0));
    settle();
    // The chooser is looked up again because the List row was tapped anew; the earlier pointer
    // belongs to the screen that has finished.
    chooser = dynamic_cast<EKCalendarChooser*>(nav->topViewController());
    for (const auto& cal : chooser->sections()[0])
        if (cal->title == "Work") chooser->setSelectedCalendars({cal});
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    // The reminder object carries the new list already, before the editor's own Done, so Cancel
    // has something to undo.
    EXPECT_EQ(r->calendar->title, "Work");

    // Cancel: everything back.
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();
    // Title goes from Bread to Milk, priority from 5 to 0 and list from Work to Errands. The due
    // date was never edited and has to survive the restoring.
    EXPECT_EQ(r->title, "Milk");
    EXPECT_EQ(r->priority, 0);
    EXPECT_EQ(r->calendar->title, "Errands");
    EXPECT_EQ(r->dueDateComponents->day, 20);
    EXPECT_EQ(storedNamed("Milk")->calendar->title, "Errands");

    // A save that a repeat editor makes meanwhile stays, with what it saved.
    editor = openEditorOfFirstRow();
    ASSERT_NE(editor, nullptr);
    r = editor->theReminder;
    editor->priorityViewControllerDidSelectPriority(*std::make_shared<BV_PriorityViewController>(), 9);
    ASSERT_TRUE(UIAutomation::tapRow(2, 0)); // Repeat
    settle();
    ASSERT_NE(dynamic_cast<BV_ReminderRecurrenceViewController*>(editor->navigationController()->topViewController()), nullptr);
    // The repeat screen gets its reminder through the app's shared selection, so opening it must
    // put exactly this one there.
    EXPECT_EQ(app_->selectedReminders, (std::vector<Ref<EKReminder>>{r}));
    r->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1, std::nullopt));
    // Saves the whole reminder, so the pending priority 9 is stored along with the weekly rule.
    // From here on Cancel goes back to this state and not to the one at opening.
    ASSERT_TRUE(app_->eventStoreInDelegate_forReminder->saveReminderCommitError(r, true));
    editor->navigationController()->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(valueRows(*editor)[1], "Repeat|Custom|>");
    retype(textViewOf(*editor, 0), "Rye");
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();
    // Just the title was changed after that save: Rye goes back to Milk, while priority 9 and the
    // rule stay.
    EXPECT_EQ(r->title, "Milk");
    EXPECT_EQ(r->priority, 9);
    EXPECT_TRUE(r->hasRecurrenceRules());
}

TEST_F(ReminderEditorTest, DeleteAndItsFailure) {
    auto* editor = openMilkAndTea();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(UIAutomation::tapRow(7, 0));
    EXPECT_TRUE(screenShows("[Delete]")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Cancel"));
    // Cancel in the confirmation leaves both Milk and Tea stored.
    EXPECT_EQ(storedTitles().size(), 2u);
    ASSERT_TRUE(UIAutomation::tapRow(7, 0));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Delete"));
    settle();
    EXPECT_EQ(shownEditor(), nullptr);
    EXPECT_EQ(storedTitles().size(), 1u);

    // Removed elsewhere while open: the removal fails and the editor stays; Done shows the
    // warning and brings nothing back.
    editor = openEditorOfFirstRow();
    ASSERT_NE(editor, nullptr);
    // A second store plays the part of another program changing the same data while the editor is
    // open.
    auto other = EKEventStore::make();
    for (const auto& r : everyStoredReminder()) {
        // Each reminder is fetched again by identifier, because a store removes its own objects
        // and these came from a different one.
        auto mine = std::dynamic_pointer_cast<EKReminder>(other->calendarItemWithIdentifier(r->calendarItemIdentifier()));
        ASSERT_TRUE(mine && other->removeReminderCommitError(mine, true));
    }
    ASSERT_TRUE(UIAutomation::tapRow(7, 0));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Delete"));
    settle();
    EXPECT_NE(shownEditor(), nullptr);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    EXPECT_TRUE(screenShows("The reminder could not be saved.")) << UIAutomation::screenText();
    // The failed save must not create the reminder anew under its old contents.
    EXPECT_TRUE(storedTitles().empty());
}

TEST_F(ReminderEditorTest, ShareHandsOverThisReminderAlone) {
    auto* editor = openMilkAndTea();
    ASSERT_NE(editor, nullptr);
    // Emptied first, so that the comparison below can succeed only if Share itself fills the
    // selection.
    app_->selectedReminders.clear();
    ASSERT_TRUE(UIAutomation::tapRow(8, 0));
    settle();
    EXPECT_EQ(app_->selectedReminders, (std::vector<Ref<EKReminder>>{editor->theReminder}));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Copy"));
    settle();
    // Two reminders are stored but the text has one block. The title comes from the editor, so the
    // test does not depend on which of them is in the first row.
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "Task: " + editor->theReminder->title + "\nCompleted: No\n\n");
}

} // namespace
