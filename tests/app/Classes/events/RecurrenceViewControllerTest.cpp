// The repeat editor as a person uses it: the rows of a new and of a yearly rule, the grey
// monthly rows, Done and its sheet, Cancel, and "Change" moving the event to the rule's first
// start, in two zones, with the store's failures and other programs' changes.
#include "RecurrenceScreensFixture.h"
#include "Classes/events/EndViewController.h"
#include "Classes/events/InputNumberViewController.h"
#include "Classes/events/SelectDaysMonthsTableViewController.h"
#include "Classes/events/SelectFrequencyViewController.h"
#include "Classes/events/SetRecurrenceTimeViewController.h"
#include "Classes/events/SetWeekViewController.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIColor.h"
#include "uikit/UIPickerView.h"

namespace {

// These serve both as indexes into the editor's dayOfWeekArray and as row numbers on the week day
// screen, where Sunday is row 0.
enum { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

using RecurrenceEditorTest = RecurrenceScreensTest;

// With no rule to read, the editor keeps its creation values, Daily and interval 0. Done then puts
// up no sheet and leaves the editor open, so an untouched editor cannot write a rule.
TEST_F(RecurrenceEditorTest, ANewRuleOpensDailyEveryZeroNeverAndDoneDoesNothing) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto editor = open(app, {e});
    EXPECT_EQ(editor->title(), "Repeat");
    EXPECT_EQ(text(editor, 0, 0), "Daily");
    EXPECT_EQ(detail(editor, 0, 0), "");
    EXPECT_EQ(text(editor, 1, 0), "Every");
    EXPECT_EQ(detail(editor, 1, 0), "0    day(s)");
    EXPECT_EQ(editor->tableView()->numberOfRowsInSection(1), 1);
    EXPECT_EQ(text(editor, 2, 0), "End Repeat");
    EXPECT_EQ(detail(editor, 2, 0), "Never");
    EXPECT_EQ(editor->navigationItem()->rightBarButtonItem(), editor->doneButton);
    EXPECT_FALSE(editor->navigationItem()->prompt);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_FALSE(UIAutomation::chooseAlertButton("Change")) << "no sheet at interval 0";
    EXPECT_TRUE(presented(editor));
}

// The prompt and the missing Done button go together and last as long as the frequency is 3. The
// rule names no month, so "Apr" comes from the event's start.
TEST_F(RecurrenceEditorTest, AYearlyRuleCanBeSeenNotSavedUntilMonthlyIsChosen) {
    QuillbookAppDelegate& app = start();
    auto yearly = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyYearly, 1, std::nullopt);
    auto e = addEvent(app, "Birthday", at(2026, 4, 15, 10), at(2026, 4, 15, 11), yearly);
    auto editor = open(app, {e});
    EXPECT_EQ(editor->navigationItem()->prompt, "use 12-month period to get 'Yearly'");
    EXPECT_EQ(editor->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_EQ(text(editor, 1, 1), "in");
    EXPECT_EQ(detail(editor, 1, 1), "Apr");
    EXPECT_EQ(detail(editor, 1, 0), "1    year(s)");

    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    waitIdle();
    auto* picker = dynamic_cast<SelectFrequencyViewController*>(top(editor));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->title(), "Frequency");
    EXPECT_EQ(picker->frequencyPickerView->selectedRowInComponent(0), 2) << "Monthly shows";
    // The wheel rests on row 2 while the model still holds 3. Going back without turning it
    // therefore leaves the rule yearly, and the prompt is still there.
    EXPECT_EQ(editor->theFrequency, 3) << "and nothing is written until the wheel turns";
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_TRUE(editor->navigationItem()->prompt);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    waitIdle();
    // Choosing the row that already shows is enough to write the frequency. The editor takes on
    // the new state once it is back on top.
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 2));
    EXPECT_EQ(editor->theFrequency, 2);
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_FALSE(editor->navigationItem()->prompt);
    EXPECT_EQ(editor->navigationItem()->rightBarButtonItem(), editor->doneButton);
    EXPECT_EQ(text(editor, 0, 0), "Monthly");
}

// Writes the fields directly and asks for the text, without going through the screens. One gets
// the singular, and 0 and -1 both read as "Never" while no date is set.
TEST_F(RecurrenceEditorTest, EndRepeatTexts) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto editor = open(app, {e});
    struct Case {
        int count;
        const char* shown;
    };
    for (const Case& c : {Case{1, "After 1 time"}, Case{2, "After 2 times"}, Case{0, "Never"}, Case{-1, "Never"}}) {
        editor->endOccurrenceCount = c.count;
        EXPECT_EQ(editor->endText(), c.shown);
    }
    // The count goes back to 0 first so that the date is what decides the text.
    editor->endOccurrenceCount = 0;
    editor->endDate = at(2026, 5, 12);
    EXPECT_EQ(editor->endText(), "On Date May 12, 2026");
}

// Row 1 of section 1 holds the days of the month and row 2 the "On the" choice. One of them is in
// use at a time; tapping the other switches the mode, and a further tap opens its screen.
TEST_F(RecurrenceEditorTest, MonthlyRowsOfTheModeNotInUseAreGreyAndAFirstTapSwitches) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Rent", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto editor = open(app, {e});
    editor->theFrequency = 2;
    // The frequency is set behind the table's back, so the monthly rows appear only after a
    // reload.
    editor->tableView()->reloadData();
    // The index path takes the row first and the section second, while tapRow below takes the
    // section first. Both mean row 2 of section 1.
    auto cell = editor->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(2, 1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->textColor, UIColor::lightGrayColor());
    EXPECT_EQ(cell->accessoryType, UITableViewCellAccessoryNone);
    ASSERT_TRUE(UIAutomation::tapRow(1, 2));
    waitIdle();
    EXPECT_TRUE(editor->setWeekNumberOn);
    EXPECT_EQ(top(editor), editor.get()) << "the first tap only switches";
    // Looks up the other row afresh after the switch: it has turned grey and lost its accessory in
    // its turn.
    cell = editor->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 1));
    EXPECT_EQ(cell->textLabel()->textColor, UIColor::lightGrayColor());
    EXPECT_EQ(cell->accessoryType, UITableViewCellAccessoryNone);
    ASSERT_TRUE(UIAutomation::tapRow(1, 2));
    waitIdle();
    EXPECT_NE(dynamic_cast<SetWeekViewController*>(top(editor)), nullptr);
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    // the position screen chose for itself on appearing: second Monday
    EXPECT_EQ(detail(editor, 1, 2), "second Monday");
    // The same two steps in the other direction: this tap only turns the "On the" mode off, and
    // the next one opens the days.
    ASSERT_TRUE(UIAutomation::tapRow(1, 1));
    waitIdle();
    EXPECT_FALSE(editor->setWeekNumberOn);
    EXPECT_EQ(top(editor), editor.get());
    ASSERT_TRUE(UIAutomation::tapRow(1, 1));
    waitIdle();
    EXPECT_NE(dynamic_cast<SelectDaysMonthsTableViewController*>(top(editor)), nullptr);
}

// The changes would make a valid weekly rule, so it is Cancel alone that keeps them from the
// event. The selection keeps the same event object, whereas "Change" empties it, and the stored
// copy is read through a new store.
TEST_F(RecurrenceEditorTest, CancelChangesNothing) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto editor = open(app, {e});
    editor->theFrequency = 1;
    editor->theInterval = 1;
    editor->dayOfWeekArray[Mon].checked = true;
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    waitIdle();
    EXPECT_FALSE(presented(editor));
    ASSERT_EQ(app.selectedEvents.size(), 1u);
    EXPECT_EQ(app.selectedEvents[0], e);
    EXPECT_FALSE(stored(e)->hasRecurrenceRules());
    EXPECT_EQ(stored(e)->startDate, at(2026, 4, 15, 10));
}

TEST_F(RecurrenceEditorTest, WithoutAnEventDoneAsksForOne) {
    QuillbookAppDelegate& app = start();
    auto editor = open(app, {});
    EXPECT_EQ(text(editor, 0, 0), "Daily");
    // An interval of 0 would give Done nothing to do, so it is raised to 1 to reach the alert. The
    // editor stays open after OK.
    editor->theInterval = 1;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_TRUE(screenShows("Select Event First"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(presented(editor));
}

// A person's whole way through the pickers, then a relaunch.
TEST_F(RecurrenceEditorTest, WeeklyEveryTwoOnMondayAndThursdayAfterFiveTimes) {
    QuillbookAppDelegate& app = start();
    // 15 April 2026 is a Wednesday, neither of the days chosen below, so saving the rule has to
    // move the event.
    auto e = addEvent(app, "Course", at(2026, 4, 15, 18), at(2026, 4, 15, 19, 30));
    auto editor = open(app, {e});
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    waitIdle();
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 1));
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    waitIdle();
    auto* interval = dynamic_cast<SetRecurrenceTimeViewController*>(top(editor));
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(interval->label1->text(), "Every");
    EXPECT_EQ(interval->label2->text(), "week(s)");
    // Empties the field first, so that the typed 2 becomes the whole interval and is not added to
    // the digits already there.
    interval->theTextField->setText("");
    ASSERT_TRUE(UIAutomation::typeText("2"));
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_EQ(detail(editor, 1, 0), "2    week(s)");
    ASSERT_TRUE(UIAutomation::tapRow(1, 1));
    waitIdle();
    // The enum values serve as rows here; the taps check Monday and Thursday, shown later in week
    // order and joined by a comma.
    ASSERT_TRUE(UIAutomation::tapRow(0, Mon));
    ASSERT_TRUE(UIAutomation::tapRow(0, Thu));
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_EQ(detail(editor, 1, 1), "Monday,Thursday");
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    waitIdle();
    ASSERT_NE(dynamic_cast<EndViewController*>(top(editor)), nullptr);
    // The count row takes two taps before the number screen is on top.
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    waitIdle();
    ASSERT_NE(dynamic_cast<InputNumberViewController*>(top(editor)), nullptr);
    ASSERT_TRUE(UIAutomation::typeText("5"));
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    // A second step back is needed, because the number screen lies above the end screen and the
    // editor is below both.
    ASSERT_TRUE(UIAutomation::goBack());
    waitIdle();
    EXPECT_EQ(detail(editor, 2, 0), "After 5 times");
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_TRUE(screenShows("Are you sure you want to change a repeating rule for this event?\n"
                            "Your change will apply to all future occurrences of the event."));
    EXPECT_TRUE(screenShows("Buttons: [Change] [Cancel]"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
    waitIdle();
    EXPECT_FALSE(presented(editor));
    // A saved change clears the application's selection, so the event must be found by its
    // identifier from here on.
    EXPECT_TRUE(app.selectedEvents.empty());

    QuillbookAppDelegate& again = relaunch();
    closeWelcome();
    // The relaunched application gets a new store, so the event and its rule come from what was
    // saved.
    again.eventStoreInDelegate = EKEventStore::make();
    Ref<EKEvent> back = again.eventStoreInDelegate->eventWithIdentifier(*e->eventIdentifier());
    ASSERT_NE(back, nullptr);
    // The first chosen day on or after Wednesday the 15th is Thursday the 16th; Monday the 13th is
    // already past. The end moves by the same day, which keeps the hour and a half.
    EXPECT_EQ(back->startDate, at(2026, 4, 16, 18)) << "Thursday of the same week";
    EXPECT_EQ(back->endDate, at(2026, 4, 16, 19, 30));
    // Opening the editor on the stored event runs its rule back through the reader, so days and
    // count must survive both saving and reading.
    auto reopened = open(again, {back});
    EXPECT_EQ(text(reopened, 0, 0), "Weekly");
    EXPECT_EQ(detail(reopened, 1, 1), "Monday,Thursday");
    EXPECT_EQ(detail(reopened, 2, 0), "After 5 times");
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    waitIdle();
    EXPECT_FALSE(presented(reopened));
}

} // namespace
