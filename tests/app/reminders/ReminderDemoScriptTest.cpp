// The two reminder tabs through the script front on the demo device: choose every list, see
// the four sections, delete a reminder, find and remove the duplicates; after a relaunch the
// deleted and removed reminders are gone, a duplicate of each removed one stays and the lists
// chooser still ticks both lists.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include "Classes/TextCompare.h"
#include "app/reminders/ReminderTabsFixture.h"
#include "simulator/DemoDevice.h"
#include "simulator/ScriptRunner.h"
#include "reminders/BV_EditCell.h"
#include "reminders/BV_MyReminderEditViewController.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITextView.h"
#include "uikit/UIWindow.h"

namespace {

// Runs whole user journeys over the demo reminders by feeding script lines to the app, then checks
// the results in the controllers or in the reminder store. Each test seeds the device before
// launching, because the launched app has to find the demo data already there. Identifiers and
// titles are noted before a step deletes, moves or renames something, so the store can be compared
// with them afterwards. The two longer tests relaunch before their last checks, which therefore
// rest on what was stored and not on the state of the first launch.
class ReminderDemoScriptTest : public ReminderTabsTest {
protected:
    // Expects exit code 0 from the runner and prints its error text otherwise. The fatal assertion
    // returns from this helper only: the test is marked failed but carries on with its next
    // statement, and settle() is skipped.
    void run(const std::vector<std::string>& lines, const char* name) {
        std::ostringstream out, err;
        ASSERT_EQ(ScriptRunner::runLines(lines, name, out, err), 0) << err.str();
        settle();
    }
    // Gives titles that differ only in case or outer white space one common form: " Buy milk" and
    // "BUY MILK " both become "BUY MILK".
    static std::string folded(const std::string& title) {
        return TextCompare::uppercase(TextCompare::trimWhitespaceAndNewlines(title));
    }
    static std::vector<Ref<EKReminder>> everyReminder() { return everyStoredReminder(); }
};

TEST_F(ReminderDemoScriptTest, TheToDoTabShowsEveryDemoReminderAtTheFirstLaunch) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    // Counted before the launch, so the figure is that of the seeded data alone.
    const size_t stored = everyReminder().size();
    ASSERT_GT(stored, 0u);
    QuillbookAppDelegate& app = launch();
    app_ = &app;
    run({"alert \"OK\"", "tab \"ToDo\"", "wait", "expect \"Today\""}, "first launch");
    size_t shown = 0;
    // Adds up the sections, so a reminder left out, or one listed in two sections, breaks the
    // equality with the stored count.
    for (const auto& [key, reminders] : app.theReminderListViewController->reminderDict) shown += reminders.size();
    EXPECT_EQ(shown, stored) << "no list has to be chosen first";
}

TEST_F(ReminderDemoScriptTest, ChooseListsDeleteFindRemoveAndRelaunch) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    const size_t before = everyReminder().size();
    ASSERT_GT(before, 0u);

    QuillbookAppDelegate& app = launch();
    app_ = &app;
    run({"alert \"OK\"", "tab \"ToDo\"", "wait", "tap \"List\"", "row 0 0", "tap \"Done\"", "wait"}, "lists");
    BV_ReminderListViewController& list = *app.theReminderListViewController;
    // Compares order as well as content: the sections run by due state, whereas plain alphabetical
    // sorting would put "Completed" first.
    EXPECT_EQ(list.getSortedKeysFromDict(list.reminderDict),
              (std::vector<std::string>{"Past due", "Today", "Upcoming", "Completed"}));

    // The first row of the first section, "Past due". Its identifier is read now because the
    // reminder is gone after the next script.
    const Ref<EKReminder> deleted = list.reminderAt(*list.tableView(), NSIndexPath::indexPathForRowInSection(0, 0));
    ASSERT_TRUE(deleted);
    const std::string deletedID = deleted->calendarItemIdentifier();
    run({"tap \"Edit\"", "row 0 0", "tap \"Delete\"", "alert \"Delete\"", "wait"}, "delete");
    EXPECT_EQ(everyReminder().size(), before - 1);

    run({"tab \"Delete\"", "wait"}, "open");
    run({"tap \"Find\"", "wait"}, "find");
    run({"expect \"Duplicate Reminders : \""}, "found");
    std::vector<std::string> removedIDs;
    std::set<std::string> removedTitles;
    // Gathered before Remove is tapped, as these are the reminders it is going to delete.
    for (const auto& r : app.theCleanViewController->duplicatedRemindersArray) {
        removedIDs.push_back(r->calendarItemIdentifier());
        removedTitles.insert(folded(r->title));
    }
    ASSERT_FALSE(removedIDs.empty()) << "the demo lists hold duplicates";
    run({"tap \"Remove\"", "alert \"OK\"", "wait"}, "remove");

    relaunch();
    const std::vector<Ref<EKReminder>> left = everyReminder();
    // One deletion by hand plus the duplicates: with 12 reminders at the start and 3 duplicates
    // found, 12 - 1 - 3 = 8 must be left.
    EXPECT_EQ(left.size(), before - 1 - removedIDs.size());
    std::set<std::string> leftIDs, leftTitles;
    for (const auto& r : left) {
        leftIDs.insert(r->calendarItemIdentifier());
        leftTitles.insert(folded(r->title));
    }
    EXPECT_FALSE(leftIDs.count(deletedID));
    for (const auto& id : removedIDs) EXPECT_FALSE(leftIDs.count(id)) << id;
    // Identifiers prove that the listed copies are gone; the folded titles prove that a reminder
    // of the same name survived, so no group of duplicates was wiped out entirely.
    for (const auto& title : removedTitles) EXPECT_TRUE(leftTitles.count(title)) << "a kept \"" << title << "\"";

    // The chooser still ticks both lists.
    auto chooser = std::make_shared<BV_ListViewController>();
    chooser->initWithStyle(UITableViewStyleGrouped);
    app_ = QuillbookAppDelegate::shared();
    // The store is put in place before view() is called, since asking for the view is what loads
    // the chooser.
    app_->eventStoreInDelegate_forReminder = EKEventStore::make();
    chooser->view();
    std::set<std::string> ticked;
    // The array holds list identifiers. Each is looked up in the new store, and one that finds no
    // list is passed over.
    for (const auto& id : chooser->selectedCalendarArray)
        if (auto c = app_->eventStoreInDelegate_forReminder->calendarWithIdentifier(id)) ticked.insert(c->title);
    // "Show All Reminders" ticked every list: the demo's two and the store's own default one.
    EXPECT_TRUE(ticked.count("Errands") && ticked.count("Work")) << ticked.size();
}

// The editor, the repeat editor, copy, move and share through the script front: a reminder
// renamed, made high priority, given a due date and a weekly rule; a copy a day later in Work,
// another reminder moved into Errands, a third shared by mail. After a relaunch all of it is
// stored.
TEST_F(ReminderDemoScriptTest, EditRepeatCopyMoveShareAndRelaunch) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    // Set before the launch, for the share step near the end, which taps "Mail" and looks for the
    // message in the device's outbox.
    Device::current().setHasMailAccount(true);
    QuillbookAppDelegate& app = launch();
    app_ = &app;
    run({"alert \"OK\"", "tab \"ToDo\"", "wait", "tap \"List\"", "row 0 0", "tap \"Done\"", "wait"}, "lists");
    BV_ReminderListViewController& list = *app.theReminderListViewController;
    // Takes the section first, like the script's "row S R", while the index path call takes the
    // row first, hence the swapped arguments.
    auto shown = [&](long section, long row) {
        return list.reminderAt(*list.tableView(), NSIndexPath::indexPathForRowInSection(row, section));
    };
    const Ref<EKReminder> edited = shown(0, 0);
    ASSERT_TRUE(edited);
    // The title is about to change, so only the identifier can find this reminder again after the
    // relaunch.
    const std::string editedID = edited->calendarItemIdentifier();

    run({"row 0 0", "wait"}, "open");
    // A touch on the title row edits its text; the notes row's text takes typing the same way.
    run({"row 0 0", "type \" (renamed)\""}, "title");
    UIResponder::currentFirstResponder()->resignFirstResponder(); // the keyboard put away
    run({"row 6 0", "type \"Bring bags\""}, "notes");
    UIResponder::currentFirstResponder()->resignFirstResponder();
    run({"scroll -1000"}, "top");
    // December 21, 2026 is a Monday, so the due date falls on the weekday chosen for the rule. The
    // first "Done" belongs to the priority list, the next to the repeat editor with its "Change"
    // prompt, and the last closes the reminder's editor.
    run({"row 4 0", "wait", "row 0 3", "tap \"Done\"", "wait",          // Priority High
         "row 1 0", "wait", "date \"2026-12-21 09:30\"", "back", "wait", // Due
         "row 2 0", "wait",                                              // Repeat
         "row 0 0", "wait", "picker 0 1", "back", "wait",                // Weekly
         "row 1 0", "wait", "type \"1\"", "back", "wait",               // every week
         "row 1 1", "wait", "row 0 1", "back", "wait",                   // on Monday
         "tap \"Done\"", "alert \"Change\"", "wait", "tap \"Done\"", "wait"},
        "edit");
    // "row S R" of the reminder shown with this title (and list).
    auto rowOf = [&](const std::string& title, const std::string& listTitle) {
        // Matches title and list together, because after the copy step the same title stands in
        // both Errands and Work. The first match in display order wins.
        UITableView& table = *list.tableView();
        for (long sec = 0; sec < list.numberOfSectionsInTableView(table); ++sec)
            for (long r = 0; r < list.tableViewNumberOfRowsInSection(table, sec); ++r)
                if (auto m = shown(sec, r); m && m->title == title && m->calendar && m->calendar->title == listTitle)
                    return "row " + std::to_string(sec) + " " + std::to_string(r);
        // A fatal assertion cannot be used in a lambda that returns a value, so the failure is
        // recorded and a well-formed row is returned for the script to go on with.
        ADD_FAILURE() << title << " in " << listTitle << " is not shown";
        return std::string("row 0 0");
    };
    // "row 1 N" of a list in the destination chooser (the lists that take changes, in order).
    auto chooserRow = [&](const std::string& listTitle) {
        long n = 0;
        for (const auto& c : app.eventStoreInDelegate_forReminder->calendarsForEntityType(EKEntityTypeReminder)) {
            // A read-only list takes no row in the chooser, so it must not advance n: with one
            // read-only list ahead of Errands and Work, Work is still "row 1 1".
            if (!c->allowsContentModifications()) continue;
            if (c->title == listTitle) return "row 1 " + std::to_string(n);
            ++n;
        }
        ADD_FAILURE() << listTitle << " is not offered";
        return std::string("row 1 0");
    };
    const std::string renamed = "Buy milk (renamed)";
    // The whole list of lines is built before the first one runs, so rowOf and chooserRow describe
    // the screen and the store as they were before "Edit" was tapped. "picker 0 1" selects the
    // one-day shift, which turns the due day 21 into 22.
    run({"tap \"Edit\"", rowOf(renamed, "Errands"), "tap \"Copy\"", "wait", "picker 0 1", "row 1 0", "wait",
         chooserRow("Work"), "tap \"Save\"", "wait", "tap \"Done\"", "wait"},
        "copy");
    const std::string moveRow = rowOf("Send meeting notes", "Work");
    long moveSection = 0, moveIndex = 0;
    // Reads the two numbers back out of the script line: "row 1 2" gives section 1, index 2, the
    // place from which the identifier is taken before the move.
    ASSERT_EQ(std::sscanf(moveRow.c_str(), "row %ld %ld", &moveSection, &moveIndex), 2);
    const std::string movedID = shown(moveSection, moveIndex)->calendarItemIdentifier();
    run({moveRow, "tap \"Move\"", "wait", "row 1 0", "wait", chooserRow("Errands"),
         "tap \"Save\"", "wait", "tap \"Done\"", "wait"},
        "move");
    run({rowOf("Prepare slides", "Work"), "tap \"Action\"", "wait", "tap \"Mail\"", "wait"}, "share");
    std::string mailed;
    // Joins all the files in the outbox, since directory iteration has no fixed order and the
    // message may be in any of them.
    for (const auto& entry : std::filesystem::directory_iterator(Device::current().outboxDirectory())) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        mailed += text.str();
    }
    // The closing line break ties the match to the full title, so a longer one beginning with the
    // same words would not pass.
    EXPECT_NE(mailed.find("Task: Prepare slides\n"), std::string::npos) << mailed;

    relaunch();
    size_t copies = 0, moved = 0;
    bool found = false;
    for (const auto& r : everyReminder()) {
        const std::string listTitle = r->calendar ? r->calendar->title : "";
        // The identifier is tested first because the copy has the same title; the next branch then
        // sees only other reminders of that name.
        if (r->calendarItemIdentifier() == editedID) {
            found = true;
            EXPECT_EQ(r->title, renamed);
            EXPECT_EQ(r->notes.value_or(""), "Bring bags");
            EXPECT_EQ(listTitle, "Errands");
            EXPECT_EQ(r->priority, 1);
            // Must be fatal: the lines below index the first rule, which an empty vector does not
            // have.
            ASSERT_EQ(r->recurrenceRules().size(), 1u);
            EXPECT_EQ(r->recurrenceRules()[0]->frequency, EKRecurrenceFrequencyWeekly);
            ASSERT_EQ(r->recurrenceRules()[0]->daysOfTheWeek.size(), 1u);
            EXPECT_EQ(r->recurrenceRules()[0]->daysOfTheWeek[0].dayOfTheWeek(), EKMonday);
            ASSERT_TRUE(r->dueDateComponents);
            EXPECT_EQ(r->dueDateComponents->day, 21);
            EXPECT_EQ(r->dueDateComponents->hour, 9);
            EXPECT_EQ(r->dueDateComponents->minute, 30);
        } else if (r->title == renamed) {
            ++copies;
            EXPECT_EQ(listTitle, "Work");
            ASSERT_TRUE(r->dueDateComponents);
            EXPECT_EQ(r->dueDateComponents->day, 22);
            EXPECT_EQ(r->dueDateComponents->hour, 9);
            EXPECT_EQ(r->recurrenceRules().size(), 1u);
        } else if (r->title == "Send meeting notes") {
            // A move shows as a new reminder in the target list and the loss of the old one, so
            // the old identifier must not turn up in any list.
            EXPECT_NE(r->calendarItemIdentifier(), movedID) << "the moved source is gone";
            moved += listTitle == "Errands";
        }
    }
    // The checks on the edited reminder run only if the loop meets it; without this line its
    // absence would go unnoticed.
    EXPECT_TRUE(found);
    EXPECT_EQ(copies, 1u);
    EXPECT_EQ(moved, 1u);
}

} // namespace
