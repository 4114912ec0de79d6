// The reminder list's search: what begins with the text, the scopes by calendar days, the scope
// titles of each idiom, the bar's events, the results following each fetch, and the search state
// kept while the tab is away.
#include <gtest/gtest.h>
#include <algorithm>
#include "app/reminders/ReminderTabsFixture.h"
#include "uikit/UINavigationController.h"

namespace {

// Two views of one search. found() calls the filter directly and flattens what it leaves in
// filteredListContent, so it tests matching and scopes without the search bar. resultSections()
// asks the controller's table callbacks, so it also covers the headers and the order of sections
// and rows after a search made through the screen.
class ReminderSearchTest : public ReminderTabsTest {
protected:
    using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;

    // Sections and titles of the results, as the results table shows them.
    Sections resultSections() {
        auto& l = *app_->theReminderListViewController;
        // The results table is passed to each callback below because the same controller also has
        // its main table. The table argument says which of the two is meant.
        UITableView& t = *l.searchController->searchResultsTableView();
        Sections out;
        for (long s = 0; s < l.numberOfSectionsInTableView(t); ++s) {
            std::vector<std::string> rows;
            for (long r = 0; r < l.tableViewNumberOfRowsInSection(t, s); ++r)
                rows.push_back(l.reminderAt(t, NSIndexPath::indexPathForRowInSection(r, s))->title);
            // A section without a header comes out as "", so a missing header fails the comparison
            // instead of stopping the helper.
            out.push_back({l.tableViewTitleForHeaderInSection(t, s).value_or(""), rows});
        }
        return out;
    }
    // The titles found for a text and scope, sorted.
    std::vector<std::string> found(const std::string& text, const std::string& scope) {
        auto& l = *app_->theReminderListViewController;
        // The result is read straight after this call, with no settling in between, so the list
        // must have finished its fetch before found() is used.
        l.filterContentForSearchTextScope(text, scope);
        std::vector<std::string> out;
        for (const auto& [key, list] : l.filteredListContent)
            for (const auto& r : list) out.push_back(r->title);
        // The lists are grouped under map keys, so titles arrive in section order. Sorting makes
        // the expectation independent of that. The sort compares bytes, so capitals come first:
        // "MEMO" stands before "Meeting", and lower case titles follow upper case ones.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Saves without committing, so the caller has to call save() afterwards. The check is an
    // EXPECT because gtest's ASSERT macros return without a value and can't be used in a function
    // that returns one.
    Ref<EKReminder> completed(const Ref<EKCalendar>& in, const std::string& title, NSDateComponents dueDate) {
        auto r = reminder(in, title, dueDate);
        r->setCompleted(true);
        EXPECT_TRUE(store_->saveReminderCommitError(r, false));
        return r;
    }
};

TEST_F(ReminderSearchTest, TitleLocationOrNotesBeginWithTheTextIgnoringCaseAndDiacritics) {
    auto errands = list("Errands");
    reminder(errands, "Meeting");
    reminder(errands, "MEMO");
    auto trip = reminder(errands, "Trip");
    // The title "Trip" does not match "me", so only the location can bring this reminder in, and
    // only if é is folded to e.
    trip->location = "Mérida";
    ASSERT_TRUE(store_->saveReminderCommitError(trip, false));
    auto call = reminder(errands, "Call");
    call->notes = "Mention the bill";
    ASSERT_TRUE(store_->saveReminderCommitError(call, false));
    // "Home" and "Ends with me" contain the text but do not begin with it. "M" is shorter than the
    // text. None of the three may be found for "me".
    reminder(errands, "Home");
    reminder(errands, "M");
    reminder(errands, "Ends with me");
    // With no title, location or notes there is no field to begin with anything, so this one is
    // missing even from the result for the empty text.
    reminder(errands, "");
    save();
    chooseLists({errands});
    openList();
    settle();
    struct Case {
        const char* text;
        std::vector<std::string> titles;
    };
    // For "me" each hit comes by its own way: Call through its notes ("Mention"), MEMO and Meeting
    // through the title, Trip through the location. "MÉ" must give the same four, which shows that
    // the typed text is folded as well as the fields.
    const Case cases[] = {
        {"me", {"Call", "MEMO", "Meeting", "Trip"}},
        {"MÉ", {"Call", "MEMO", "Meeting", "Trip"}},
        {"meeting and more", {}}, // longer than every field
        {"x", {}},
        // An empty text finds every reminder that has a title, a location or notes.
        {"", {"Call", "Ends with me", "Home", "M", "MEMO", "Meeting", "Trip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(found(c.text, "All"), c.titles);
    }
}

TEST_F(ReminderSearchTest, ScopesCountCalendarDays) {
    auto errands = list("Errands");
    reminder(errands, "yesterday", due(2026, 12, 17, 18, 0));
    reminder(errands, "early today", due(2026, 12, 18, 0, 10));
    // Without a due date a reminder counts as today's, as the "Today" case below expects.
    reminder(errands, "undated");
    reminder(errands, "tomorrow", due(2026, 12, 19));
    // Overdue but completed: it belongs to "Completed" and must stay out of "Past due". "done
    // today" checks the same for "Today".
    completed(errands, "done late", due(2026, 12, 17));
    completed(errands, "done today", due(2026, 12, 18, 9, 0));
    save();
    chooseLists({errands});
    // Late in the day: a reminder due at 00:10 is still today's, never past due.
    PlatformClock::pin(local(2026, 12, 18, 23, 50));
    // The clock is pinned before the list opens, so the fetch and the filter both see 23:50. At
    // that moment 00:10 lies 23 hours 40 minutes back and the 19th begins in ten minutes, so
    // counting hours instead of calendar days would put reminders in the wrong scope.
    openList();
    settle();
    struct Case {
        const char* scope;
        std::vector<std::string> titles;
    };
    // "Someday" is not one of the scope titles. A scope the filter doesn't know gives the same
    // result as "All", not an empty one.
    const Case cases[] = {
        {"All", {"done late", "done today", "early today", "tomorrow", "undated", "yesterday"}},
        {"Past due", {"yesterday"}},
        {"Today", {"early today", "undated"}},
        {"Upcoming", {"tomorrow"}},
        {"Completed", {"done late", "done today"}},
        {"Someday", {"done late", "done today", "early today", "tomorrow", "undated", "yesterday"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        // The empty text lets every titled reminder through, so the scope alone decides here.
        EXPECT_EQ(found("", c.scope), c.titles);
    }
}

TEST_F(ReminderSearchTest, PhonesHaveNoPastDueScopeButAllFindsPastDueInItsSection) {
    auto errands = list("Errands");
    reminder(errands, "Rent", due(2026, 12, 1));
    reminder(errands, "Rake", due(2026, 12, 30));
    save();
    chooseLists({errands});
    auto& l = openList();
    EXPECT_EQ(l.theSearchBar->scopeButtonTitles, (std::vector<std::string>{"All", "Today", "Upcoming", "Completed"}));
    ASSERT_TRUE(UIAutomation::chooseScope("All"));
    ASSERT_TRUE(UIAutomation::searchFor("R"));
    settle();
    // Leaving out the scope button must not hide overdue reminders: "All" still returns Rent,
    // under its own "Past due" header and ahead of "Upcoming".
    EXPECT_EQ(resultSections(), (Sections{{"Past due", {"Rent"}}, {"Upcoming", {"Rake"}}}));
}

TEST_F(ReminderSearchTest, TabletsScopeEverySection) {
    // The idiom is set before openList(), so the list and its scope titles are built for a tablet.
    Device::current().setIdiom(DeviceIdiom::Tablet);
    auto errands = list("Errands");
    reminder(errands, "Rent", due(2026, 12, 1));
    save();
    chooseLists({errands});
    auto& l = openList();
    EXPECT_EQ(l.theSearchBar->scopeButtonTitles,
              (std::vector<std::string>{"All", "Past due", "Today", "Upcoming", "Completed"}));
    ASSERT_TRUE(UIAutomation::chooseScope("Past due"));
    ASSERT_TRUE(UIAutomation::searchFor("R"));
    settle();
    // The search finds Rent as on the phone, but here the user can narrow the results to the
    // overdue section alone.
    EXPECT_EQ(resultSections(), (Sections{{"Past due", {"Rent"}}}));
}

TEST_F(ReminderSearchTest, TypingTurnsTheBarsOffAndCancelPutsThemBack) {
    auto errands = list("Errands");
    reminder(errands, "Milk");
    reminder(errands, "Mango");
    save();
    chooseLists({errands});
    auto& l = openList();
    // Edit mode is switched on first, so that the check after typing shows the search ending it.
    ASSERT_TRUE(UIAutomation::toggleEditing());
    ASSERT_TRUE(UIAutomation::searchFor("Mi"));
    settle();
    EXPECT_FALSE(l.isEditing());
    EXPECT_FALSE(l.navigationItem()->leftBarButtonItem()->isEnabled());
    EXPECT_FALSE(l.navigationItem()->rightBarButtonItem()->isEnabled());
    EXPECT_TRUE(l.navigationController()->isToolbarHidden());
    // Mango shares only the "M", so the second letter has to count. Both reminders are undated and
    // therefore stand under "Today".
    EXPECT_EQ(resultSections(), (Sections{{"Today", {"Milk"}}}));
    ASSERT_TRUE(l.theSearchBar->tapCancelButton());
    settle();
    EXPECT_EQ(l.theSearchBar->text(), "");
    // Cancel empties the filtered content as well as the text, so no old results are left for the
    // next search.
    EXPECT_TRUE(l.filteredListContent.empty());
    EXPECT_TRUE(l.navigationItem()->leftBarButtonItem()->isEnabled());
    EXPECT_TRUE(l.navigationItem()->rightBarButtonItem()->isEnabled());

    // The search key: the keyboard goes, the results stay, the buttons come back.
    ASSERT_TRUE(UIAutomation::searchFor("Ma"));
    settle();
    EXPECT_FALSE(l.navigationItem()->leftBarButtonItem()->isEnabled());
    // The newline stands for the keyboard's search key. Unlike Cancel it only ends typing: the bar
    // buttons work again while the results for "Ma" are still there.
    ASSERT_TRUE(UIAutomation::typeText("\n"));
    settle();
    EXPECT_FALSE(l.theSearchBar->isFirstResponder());
    EXPECT_TRUE(l.navigationItem()->leftBarButtonItem()->isEnabled());
    EXPECT_TRUE(l.navigationItem()->rightBarButtonItem()->isEnabled());
    EXPECT_EQ(resultSections(), (Sections{{"Today", {"Mango"}}}));
}

// While the results show, each completed fetch filters again: a ticked reminder moves to
// Completed, a deleted one leaves.
TEST_F(ReminderSearchTest, EachFetchWhileSearchingRefiltersTheResults) {
    auto errands = list("Errands");
    auto paint = reminder(errands, "Paint");
    auto paper = reminder(errands, "Paper");
    save();
    chooseLists({errands});
    auto& l = openList();
    ASSERT_TRUE(UIAutomation::searchFor("Pa"));
    settle();
    // The rows are compared in table order, so Paper before Paint is part of the expectation
    // although Paint was created first.
    ASSERT_EQ(resultSections(), (Sections{{"Today", {"Paper", "Paint"}}}));

    paint->setCompleted(true);
    ASSERT_TRUE(store_->saveReminderCommitError(paint, true));
    ASSERT_TRUE(store_->removeReminderCommitError(paper, true));
    // The text and scope are not touched after this point, so the results can only change through
    // the fetch that this call sets off.
    l.storeChanged();
    settle();
    EXPECT_EQ(resultSections(), (Sections{{"Completed", {"Paint"}}}));
}

TEST_F(ReminderSearchTest, TheSearchIsKeptWhileTheTabIsAway) {
    auto errands = list("Errands");
    reminder(errands, "Milk");
    save();
    chooseLists({errands});
    auto& l = openList();
    ASSERT_TRUE(UIAutomation::chooseScope("Today"));
    ASSERT_TRUE(UIAutomation::searchFor("Mi"));
    settle();
    // Leaving the tab is what stores the search, in three fields: whether it was active, its text
    // and its scope index. "Today" is index 1 because the phone's scopes begin with "All" at 0.
    ASSERT_TRUE(UIAutomation::tapTab("Delete"));
    settle();
    EXPECT_TRUE(l.searchWasActive);
    EXPECT_EQ(l.savedSearchTerm, std::optional<std::string>("Mi"));
    EXPECT_EQ(l.savedScopeButtonIndex, 1);
    // A view built again (after a memory warning) puts the search back and drops the saved text.
    l.viewDidLoad();
    EXPECT_EQ(l.theSearchBar->text(), "Mi");
    EXPECT_EQ(l.theSearchBar->selectedScopeButtonIndex(), 1);
    EXPECT_TRUE(l.searchController->isActive());
    // The saved text is used up by the restore, so a later build of the view has no old search to
    // bring back.
    EXPECT_FALSE(l.savedSearchTerm);
}

} // namespace
