// UITableView against a recording data source: which rows it asks for, the reuse pool, checked
// batch updates, selection, editing and swipe delete, the section index and row geometry.
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <string>
#include <vector>
#include "foundation/Device.h"
#include "foundation/NSLog.h"
#include "uikit/UIButton.h"
#include "uikit/UIFont.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"
#include "uikit/UIImageView.h"
#include "uikit/UILabel.h"
#include "uikit/UISwitch.h"
#include "uikit/UITableView.h"

namespace {

using Sections = std::vector<std::vector<std::string>>;

// Sections of texts; records every question the table asks and every delegate call.
struct Source : UITableViewDataSource, UITableViewDelegate {
    // Tests change this directly. The table learns of it through a reload or an update call, which
    // has to follow the change.
    Sections data;
    // Compared with the visible rows, this shows whether the table asked for a row too many or
    // asked twice.
    std::vector<NSIndexPath> asked;                // cellForRowAtIndexPath
    std::vector<std::string> calls;                // delegate and editing calls, in order
    std::map<NSIndexPath, CGFloat> heights;        // rows with their own height
    long heightQuestions = 0;
    // Counts cells built because the pool had none to give; the remaining questions were answered
    // with reused cells.
    long cellsMade = 0;
    // Left unset, it gives the same answer as an empty list of titles.
    std::optional<std::vector<std::string>> index; // section index titles
    // An entry that is not in the map leads to the section with its own number.
    std::map<long, long> indexTarget;              // index entry -> section
    UITableViewCellEditingStyle editStyle = UITableViewCellEditingStyleDelete;
    // Will-select answers this row in place of the tapped one, unless refuseSelection is set,
    // which is looked at first.
    std::optional<NSIndexPath> redirectSelection;
    bool refuseSelection = false;

    long numberOfSectionsInTableView(UITableView&) override { return long(data.size()); }
    // The section is not checked against the data, so the table must ask just for sections it was
    // told of.
    long tableViewNumberOfRowsInSection(UITableView&, long s) override { return long(data[size_t(s)].size()); }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        asked.push_back(p);
        auto cell = t.dequeueReusableCellWithIdentifier("Cell");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
            cellsMade++;
        }
        // Set on each question, for new and reused cells alike, because a reused cell still holds
        // the text of its former row.
        cell->textLabel()->setText(data[size_t(p.section)][size_t(p.row)]);
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, long s) override {
        return "S" + std::to_string(s);
    }
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override { return index.value_or(std::vector<std::string>{}); }
    long tableViewSectionForSectionIndexTitleAtIndex(UITableView&, const std::string&, long i) override {
        auto it = indexTarget.find(i);
        return it == indexTarget.end() ? i : it->second;
    }
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& t, UITableViewCellEditingStyle style,
                                                      NSIndexPath p) override {
        // Writes the style as its number: the tests expect 1 for delete and 2 for insert.
        calls.push_back("commit " + std::to_string(int(style)) + " " + p.description());
        if (style == UITableViewCellEditingStyleDelete) {
            // The row leaves the data before the table is told. In the other order the table would
            // compare its new count with data that still has the row. An insert is recorded and
            // changes nothing.
            auto& rows = data[size_t(p.section)];
            rows.erase(rows.begin() + p.row);
            t.deleteRowsAtIndexPathsWithRowAnimation({p}, UITableViewRowAnimationFade);
        }
    }

    CGFloat tableViewHeightForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        // Counts each height the table asks for, so a test can tell whether its later answers come
        // from a cache.
        heightQuestions++;
        auto it = heights.find(p);
        // Rows without an entry take the table's own row height, which the tests reckon as 44
        // points.
        return it == heights.end() ? t.rowHeight() : it->second;
    }
    std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView&, NSIndexPath p) override {
        calls.push_back("willSelect " + p.description());
        if (refuseSelection) return std::nullopt;
        return redirectSelection.value_or(p);
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath p) override { calls.push_back("didSelect " + p.description()); }
    std::optional<NSIndexPath> tableViewWillDeselectRowAtIndexPath(UITableView&, NSIndexPath p) override {
        calls.push_back("willDeselect " + p.description());
        return p;
    }
    void tableViewDidDeselectRowAtIndexPath(UITableView&, NSIndexPath p) override { calls.push_back("didDeselect " + p.description()); }
    UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView&, NSIndexPath) override { return editStyle; }
    // A text of its own, so the swipe test can tell that the button's title came from the
    // delegate.
    std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UITableView&, NSIndexPath) override { return "Not merge"; }
    void tableViewWillBeginEditingRowAtIndexPath(UITableView&, NSIndexPath p) override { calls.push_back("willBeginEditing " + p.description()); }
    void tableViewDidEndEditingRowAtIndexPath(UITableView&, NSIndexPath p) override { calls.push_back("didEndEditing " + p.description()); }
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView&, NSIndexPath p) override { calls.push_back("accessory " + p.description()); }
};

// The text of a row is its first place, so rows(2, 3) holds "0.0" to "0.2" and "1.0" to "1.2".
// After a delete or a move the text still tells which row it was.
Sections rows(long sections, long perSection) {
    Sections s{size_t(sections)};
    for (long i = 0; i < sections; i++)
        for (long r = 0; r < perSection; r++) s[size_t(i)].push_back(std::to_string(i) + "." + std::to_string(r));
    return s;
}

// A table 440 points high: ten rows of 44 points show at a time.
Ref<UITableView> makeTable(Source& src, UITableViewStyle style = UITableViewStylePlain) {
    // The table gets the bare address of src for both roles. Tests declare the source before the
    // table, so the table is destroyed first.
    auto t = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 440), style);
    t->setDataSource(&src);
    t->setDelegate(&src);
    return t;
}

// Plain sections with a 22 point header: section s starts after the rows before it.
TEST(UITableView, AsksOnlyForTheRowsThatShow) {
    Source src;
    src.data = rows(1, 1000);
    auto t = makeTable(src);
    auto visible = t->indexPathsForVisibleRows();
    // Header 22 + rows: rows 0..9 reach 462 > 440, so rows 0 to 9 show.
    ASSERT_EQ(visible.size(), 10u);
    EXPECT_EQ(visible.front(), (NSIndexPath{0, 0}));
    EXPECT_EQ(visible.back(), (NSIndexPath{0, 9}));
    EXPECT_EQ(src.asked, visible);

    // From here on asked holds just the rows of the jump. Row 500 at the top means an offset of 22
    // + 500 * 44 = 22022. The 440 points below it hold rows 500 to 509 exactly, and row 510 begins
    // at the lower edge and does not count as showing.
    src.asked.clear();
    t->scrollToRowAtIndexPathAtScrollPositionAnimated({0, 500}, UITableViewScrollPositionTop, false);
    visible = t->indexPathsForVisibleRows();
    EXPECT_EQ(visible.front(), (NSIndexPath{0, 500}));
    EXPECT_EQ(visible.size(), 10u);
    EXPECT_EQ(src.asked, visible) << "only the rows scrolled into view are asked for";
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 0}), nullptr) << "a row off screen has no cell";
    // Two screens of ten rows were shown, so a limit of ten cells holds only if the second screen
    // took over those of the first.
    EXPECT_LE(src.cellsMade, 10) << "cells that left the screen are reused";
}

TEST(UITableView, ReusePoolHandsOutCellsThatLeftTheScreenPreparedForReuse) {
    // Counts how often the table prepares the cell. The base call has to stay, since the test also
    // checks what the base class resets.
    struct CountingCell : UITableViewCell {
        using UITableViewCell::UITableViewCell;
        int prepared = 0;
        void prepareForReuse() override { UITableViewCell::prepareForReuse(); prepared++; }
    };
    struct Src : Source {
        std::vector<CountingCell*> made;
        Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
            // An empty pool gives null and the cast keeps it null, so one check covers both an
            // empty pool and a cell of another type.
            auto cell = std::dynamic_pointer_cast<CountingCell>(t.dequeueReusableCellWithIdentifier("Cell"));
            if (!cell) {
                cell = std::make_shared<CountingCell>(UITableViewCellStyleDefault, "Cell");
                made.push_back(cell.get());
            }
            cell->textLabel()->setText(data[size_t(p.section)][size_t(p.row)]);
            return cell;
        }
    } src;
    src.data = rows(1, 100);
    auto t = makeTable(src);
    // Gives the first cell a state that must be gone when the cell turns up in another row.
    t->selectRowAtIndexPathAnimatedScrollPosition(NSIndexPath{0, 0}, false, UITableViewScrollPositionNone);
    // Holding the cell keeps it alive and lets the test find the same object among the cells after
    // the scroll.
    auto first = t->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(first && first->isSelected());
    // The offset is 22 + 2200 = 2222. No row of the first screen stays, so its ten cells must be
    // in the pool before the ten new rows are asked for, or more than ten would be made.
    t->setContentOffset(CGPointMake(0, 22 + 44 * 50)); // rows 50 to 59 show
    auto cells = t->visibleCells();
    EXPECT_EQ(src.made.size(), 10u) << "every cell after the first screen came from the pool";
    auto reused = std::find(cells.begin(), cells.end(), first);
    ASSERT_NE(reused, cells.end()) << "the first row's cell shows another row now";
    // Prepared once on its way to the new row, neither skipped nor repeated.
    EXPECT_EQ(static_cast<CountingCell*>(first.get())->prepared, 1);
    EXPECT_FALSE(first->isSelected()) << "a reused cell does not carry the old row's selection";
    // Visible cells and visible paths come in the same order, so the place in one list finds the
    // row in the other.
    EXPECT_EQ(t->indexPathForCell(first.get())->row, t->indexPathsForVisibleRows()[size_t(reused - cells.begin())].row);
}

TEST(UITableView, RegisteredCellsAreMadeWhenTheQueueIsEmpty) {
    // This table has no data source; the cells come from the registered function alone.
    auto t = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 440));
    int made = 0;
    // The function gets the identifier, so the cell it makes can later be found in the queue under
    // the same name.
    t->registerClassForCellReuseIdentifier([&](const std::string& id) {
        made++;
        return std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, id);
    }, "Row");
    auto cell = t->dequeueReusableCellWithIdentifierForIndexPath("Row", {0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "Row");
    // The detail label shows that the registered function made the cell, because it chose the
    // subtitle style.
    EXPECT_TRUE(cell->detailTextLabel());
    std::vector<std::string> logged;
    // The capture writes into a local vector, so it is taken off again before the vector goes out
    // of scope.
    NSLogSetCapture([&](const std::string& l) { logged.push_back(l); });
    // An identifier nobody registered gives null and one log line that names it, and the function
    // registered for "Row" is not called, so made stays at 1.
    EXPECT_EQ(t->dequeueReusableCellWithIdentifierForIndexPath("Other", {0, 3}), nullptr);
    NSLogSetCapture(nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Other"), std::string::npos);
    EXPECT_EQ(made, 1);
}

TEST(UITableView, CellsThatAreNeverDequeuedDoNotPileUp) {
    struct NeverDequeues : Source {
        // Weak references, because strong ones would keep the cells alive and hide whether the
        // table let them go.
        std::vector<std::weak_ptr<UITableViewCell>> made;
        Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override {
            auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
            made.push_back(cell);
            return cell;
        }
    } src;
    src.data = rows(1, 2000);
    auto t = makeTable(src);
    // Moves down one screen at a time, 88000 / 440 = 200 steps, so nearly each step brings up ten
    // new rows and about 2000 cells are made in all.
    for (int y = 0; y < 2000 * 44; y += 440) {
        t->setContentOffset(CGPointMake(0, y));
        // Makes the table bring up the rows at this offset; the result itself is not needed.
        t->visibleCells();
    }
    size_t alive = std::count_if(src.made.begin(), src.made.end(), [](auto& w) { return !w.expired(); });
    EXPECT_GT(src.made.size(), 1000u);
    // The limit leaves room for the cells on screen and those waiting in the queue. It grows with
    // neither the number of rows nor the distance scrolled.
    EXPECT_LE(alive, 100u) << "cells that left the screen are let go once the queue is full";
}

TEST(UITableView, ADataSourceThatGoesAwayTakesItsRowsAlong) {
    auto t = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 440));
    {
        Source src;
        src.data = rows(1, 5);
        t->setDataSource(&src);
        t->setDelegate(&src);
        t->selectRowAtIndexPathAnimatedScrollPosition(NSIndexPath{0, 1}, false, UITableViewScrollPositionNone);
        ASSERT_EQ(t->visibleCells().size(), 5u);
        // Both pointers are cleared inside the block, because the table holds bare addresses that
        // would point at a destroyed source after it.
        t->setDataSource(nullptr); // as a controller does when it goes away
        t->setDelegate(nullptr);
    }
    // Turning on editing touches the rows, so it must cope with having none. The selection of row
    // 1 has to be gone as well, or it would name a row that no longer exists.
    t->setEditingAnimated(true, false);
    EXPECT_TRUE(t->visibleCells().empty());
    EXPECT_EQ(t->numberOfSections(), 0);
    EXPECT_FALSE(t->indexPathForSelectedRow());
    EXPECT_FALSE(t->tapRowAtIndexPath({0, 0}));
}

TEST(UITableView, ReloadRowsAsksAgainOnlyForThoseRows) {
    Source src;
    src.data = rows(1, 20);
    auto t = makeTable(src);
    t->visibleCells();
    // Forgets the questions of the first screen. Reading the cell back below must not add one
    // either, since a single question is expected.
    src.asked.clear();
    src.data[0][3] = "changed";
    t->reloadRowsAtIndexPathsWithRowAnimation({{0, 3}}, UITableViewRowAnimationNone);
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 3})->textLabel()->text(), "changed");
    EXPECT_EQ(src.asked, (std::vector<NSIndexPath>{{0, 3}}));
}

struct UpdateCase {
    const char* name;
    std::function<void(Sections&)> change; // what the data source does
    std::function<void(UITableView&)> tell; // what the table is told
    const char* failure;                   // a text the failure holds, or null when it adds up
};

TEST(UITableView, BatchUpdatesMustAddUp) {
    // Each case starts with two sections of three rows. The table expects old count + inserted -
    // deleted = new count. The case with a missing call has 3 before, 2 after and nothing
    // reported, so it fails. Counts are not enough, though: deleting row 7 of three gives 3 - 1 =
    // 2, which matches the data, and still has to fail because there is no such row.
    const UpdateCase cases[] = {
        {"delete one row", [](Sections& d) { d[0].erase(d[0].begin() + 1); },
         [](UITableView& t) { t.deleteRowsAtIndexPathsWithRowAnimation({{0, 1}}, UITableViewRowAnimationFade); }, nullptr},
        {"insert and delete in one batch", [](Sections& d) { d[1].erase(d[1].begin()); d[1].push_back("x"); d[1].push_back("y"); },
         [](UITableView& t) {
             // Deletes use the numbers from before the batch and inserts those from after it.
             // Section 1 goes from 1.0, 1.1, 1.2 to 1.1, 1.2, x, y, so old row 0 is deleted, new
             // rows 2 and 3 are inserted, and 3 - 1 + 2 gives 4.
             t.beginUpdates();
             t.deleteRowsAtIndexPathsWithRowAnimation({{1, 0}}, UITableViewRowAnimationFade);
             t.insertRowsAtIndexPathsWithRowAnimation({{1, 2}, {1, 3}}, UITableViewRowAnimationFade);
             t.endUpdates();
         }, nullptr},
        {"delete a section", [](Sections& d) { d.erase(d.begin()); },
         [](UITableView& t) { t.deleteSectionsWithRowAnimation({0}, UITableViewRowAnimationFade); }, nullptr},
        {"insert a section", [](Sections& d) { d.insert(d.begin() + 1, {"new"}); },
         [](UITableView& t) { t.insertSectionsWithRowAnimation({1}, UITableViewRowAnimationFade); }, nullptr},
        {"move between sections", [](Sections& d) { d[1].insert(d[1].begin(), d[0][0]); d[0].erase(d[0].begin()); },
         [](UITableView& t) { t.moveRowAtIndexPathToIndexPath({0, 0}, {1, 0}); }, nullptr},
        {"row removed but not told", [](Sections& d) { d[1].pop_back(); },
         [](UITableView& t) { t.beginUpdates(); t.endUpdates(); },
         "invalid number of rows in section 1. The number of rows contained in an existing section after the update (2) must be equal to the number of rows contained in that section before the update (3), plus or minus the number of rows inserted or deleted from that section (0 inserted, 0 deleted)"},
        {"told of a delete the data source did not make", [](Sections&) {},
         [](UITableView& t) { t.deleteRowsAtIndexPathsWithRowAnimation({{0, 2}}, UITableViewRowAnimationFade); },
         "invalid number of rows in section 0"},
        {"section removed but told of a row", [](Sections& d) { d.pop_back(); },
         [](UITableView& t) { t.deleteRowsAtIndexPathsWithRowAnimation({{1, 0}}, UITableViewRowAnimationFade); },
         "invalid number of sections"},
        {"delete a row that never was", [](Sections& d) { d[0].pop_back(); },
         [](UITableView& t) { t.deleteRowsAtIndexPathsWithRowAnimation({{0, 7}}, UITableViewRowAnimationFade); },
         "attempt to delete row 7 from section 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Source src;
        src.data = rows(2, 3);
        auto t = makeTable(src);
        // Brings up the rows before the data changes, so the table knows the old counts that the
        // update is checked against.
        t->visibleCells();
        std::vector<std::string> seen, logged;
        // The handler is static and thus shared by all tables, and it writes into a vector of this
        // loop pass.
        UITableView::updateFailureHandler = [&](UITableView&, const std::string& f) { seen.push_back(f); };
        NSLogSetCapture([&](const std::string& line) { logged.push_back(line); });
        // The data changes first and the table is told second, the order the table's count check
        // relies on.
        c.change(src.data);
        c.tell(*t);
        // Handler and capture are taken off before the checks, because a failed ASSERT leaves the
        // test at once and they would then refer to vectors that are gone.
        NSLogSetCapture(nullptr);
        UITableView::updateFailureHandler = nullptr;
        if (c.failure) {
            // One failure is reported once to the handler and once to the log, and it can still be
            // read from the table afterwards.
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_NE(seen[0].find(c.failure), std::string::npos) << seen[0];
            ASSERT_TRUE(t->lastUpdateFailure());
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_NE(logged[0].find(c.failure), std::string::npos);
        } else {
            // The streamed text is evaluated only when the check fails, and then seen has a first
            // entry.
            EXPECT_TRUE(seen.empty()) << seen[0];
        }
        // Either way the table shows what the data source holds.
        ASSERT_EQ(t->numberOfSections(), long(src.data.size()));
        // Each row fits on screen, so no cell is null here. The tallest case has three sections
        // with seven rows, 3 * 22 + 7 * 44 = 374 of the 440 points.
        for (long s = 0; s < long(src.data.size()); s++) {
            ASSERT_EQ(t->numberOfRowsInSection(s), long(src.data[size_t(s)].size()));
            for (long r = 0; r < long(src.data[size_t(s)].size()); r++)
                EXPECT_EQ(t->cellForRowAtIndexPath({s, r})->textLabel()->text(), src.data[size_t(s)][size_t(r)]);
        }
    }
}

TEST(UITableView, UpdatesKeepCellsAndSelectionOfRowsThatStay) {
    Source src;
    src.data = rows(1, 6);
    auto t = makeTable(src);
    // Holding the cell allows a comparison of objects: a new cell with the same text would not do.
    auto cellOfRow4 = t->cellForRowAtIndexPath({0, 4});
    t->selectRowAtIndexPathAnimatedScrollPosition(NSIndexPath{0, 4}, false, UITableViewScrollPositionNone);
    src.asked.clear();
    // The data becomes top2, top, 0.0, 0.2, 0.3, 0.4, 0.5. Old row 4 loses one row above it and
    // gains two, so it ends at 4 - 1 + 2 = 5.
    src.data[0].erase(src.data[0].begin() + 1);
    src.data[0].insert(src.data[0].begin(), "top");
    src.data[0].insert(src.data[0].begin(), "top2");
    t->beginUpdates();
    // Row 1 is the old number of the deleted row, while rows 0 and 1 below are the new numbers of
    // the inserted ones. The same path can thus stand in both lists of a batch.
    t->deleteRowsAtIndexPathsWithRowAnimation({{0, 1}}, UITableViewRowAnimationFade);
    t->insertRowsAtIndexPathsWithRowAnimation({{0, 0}, {0, 1}}, UITableViewRowAnimationFade);
    t->endUpdates();
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 5}), cellOfRow4) << "old row 4 is row 5 now";
    EXPECT_EQ(t->indexPathForSelectedRow(), (NSIndexPath{0, 5}));
    EXPECT_EQ(src.asked, (std::vector<NSIndexPath>{{0, 0}, {0, 1}})) << "only the inserted rows are asked for";
}

TEST(UITableView, DeletingRowsAtTheEndScrollsBackToContent) {
    Source src;
    src.data = rows(1, 100);
    auto t = makeTable(src);
    // Scrolls to the very end, at an offset of 22 + 100 * 44 - 440 = 3982, far below what will be
    // left.
    t->scrollToRowAtIndexPathAtScrollPositionAnimated({0, 99}, UITableViewScrollPositionBottom, false);
    std::vector<NSIndexPath> gone;
    // Collects old rows 10 to 99, which matches cutting the data to its first ten rows. A single
    // call without beginUpdates is checked as a batch of its own.
    for (long r = 10; r < 100; r++) gone.push_back({0, r});
    src.data[0].resize(10);
    t->deleteRowsAtIndexPathsWithRowAnimation(gone, UITableViewRowAnimationFade);
    // The remaining content is 462 points high, so the largest offset is 22. Without this
    // correction the table would show the empty space below its last row.
    EXPECT_EQ(t->contentOffset().y, 22 + 10 * 44 - 440);
    EXPECT_EQ(t->indexPathsForVisibleRows().back(), (NSIndexPath{0, 9}));
}

TEST(UITableView, SelectionCallsInThePlatformsOrder) {
    Source src;
    src.data = rows(1, 5);
    auto t = makeTable(src);
    ASSERT_TRUE(t->tapRowAtIndexPath({0, 1}));
    ASSERT_TRUE(t->tapRowAtIndexPath({0, 2}));
    // The new row's will-select comes before the old row is touched, since its answer may still
    // refuse or redirect the tap. The old row is then deselected, and did-select comes last.
    EXPECT_EQ(src.calls, (std::vector<std::string>{"willSelect {0, 1}", "didSelect {0, 1}", "willSelect {0, 2}",
                                                   "willDeselect {0, 1}", "didDeselect {0, 1}", "didSelect {0, 2}"}));
    EXPECT_EQ(t->indexPathsForSelectedRows(), (std::vector<NSIndexPath>{{0, 2}}));

    src.calls.clear();
    src.redirectSelection = NSIndexPath{0, 4};
    t->tapRowAtIndexPath({0, 0});
    EXPECT_EQ(t->indexPathForSelectedRow(), (NSIndexPath{0, 4})) << "will-select may choose another row";
    src.redirectSelection.reset();
    // Refusing ends the tap after the first question: row 4 is not deselected and stays the
    // selected row.
    src.refuseSelection = true;
    src.calls.clear();
    t->tapRowAtIndexPath({0, 3});
    EXPECT_EQ(src.calls, (std::vector<std::string>{"willSelect {0, 3}"}));
    EXPECT_EQ(t->indexPathForSelectedRow(), (NSIndexPath{0, 4}));
}

TEST(UITableView, SelectionFollowsTheModeSettings) {
    struct Case {
        const char* name;
        // The switches come in pairs: allows and multiple count outside editing, allowsEditing and
        // multipleEditing during it.
        bool editing, allows, allowsEditing, multiple, multipleEditing;
        std::vector<NSIndexPath> taps;
        std::vector<NSIndexPath> selected;
    };
    // The last case sets multiple but not multipleEditing while the table edits. The tap on row 2
    // therefore replaces row 0, which shows that the switch for normal mode has no say during
    // editing.
    const Case cases[] = {
        {"selection off", false, false, true, false, false, {{0, 1}}, {}},
        {"editing without selection during editing", true, true, false, false, false, {{0, 1}}, {}},
        {"editing with selection during editing", true, true, true, false, false, {{0, 1}}, {{0, 1}}},
        {"multiple selection adds rows", false, true, false, true, false, {{0, 1}, {0, 3}}, {{0, 1}, {0, 3}}},
        {"multiple selection: a second tap deselects", false, true, false, true, false, {{0, 1}, {0, 3}, {0, 1}}, {{0, 3}}},
        {"multiple during editing only", true, true, true, false, true, {{0, 0}, {0, 2}}, {{0, 0}, {0, 2}}},
        {"single during editing replaces", true, true, true, true, false, {{0, 0}, {0, 2}}, {{0, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Source src;
        src.data = rows(1, 5);
        auto t = makeTable(src);
        t->allowsSelection = c.allows;
        t->allowsSelectionDuringEditing = c.allowsEditing;
        t->allowsMultipleSelection = c.multiple;
        t->allowsMultipleSelectionDuringEditing = c.multipleEditing;
        t->setEditing(c.editing);
        for (auto& p : c.taps) t->tapRowAtIndexPath(p);
        EXPECT_EQ(t->indexPathsForSelectedRows(), c.selected);
        // The cells have to show the selection too, not just the table's list of paths.
        for (auto& p : c.selected) EXPECT_TRUE(t->cellForRowAtIndexPath(p)->isSelected());
    }
}

TEST(UITableView, SwipeToDeleteCommitsAndEndsEditing) {
    Source src;
    src.data = rows(1, 4);
    auto t = makeTable(src);
    ASSERT_TRUE(t->swipeRowAtIndexPath({0, 2}));
    // The whole table counts as editing while the Delete button shows, yet just the cell of the
    // swiped row takes on the editing look.
    EXPECT_TRUE(t->isEditing());
    auto cell = t->cellForRowAtIndexPath({0, 2});
    EXPECT_TRUE(cell->showingDeleteConfirmation());
    EXPECT_EQ(cell->deleteConfirmationTitle(), "Not merge");
    EXPECT_FALSE(t->cellForRowAtIndexPath({0, 1})->isEditing()) << "only the swiped row edits";
    ASSERT_TRUE(t->tapDeleteConfirmationButton());
    // The end of editing is reported after the commit and with the path from the swipe, though
    // that row has been deleted by then.
    EXPECT_EQ(src.calls, (std::vector<std::string>{"willBeginEditing {0, 2}", "commit 1 {0, 2}", "didEndEditing {0, 2}"}));
    EXPECT_FALSE(t->isEditing());
    EXPECT_EQ(t->numberOfRowsInSection(0), 3);
    // Row 2 now holds what was row 3, so the commit removed the swiped row and no other.
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 2})->textLabel()->text(), "0.3");
}

TEST(UITableView, SwipeEndsOnceWhateverTheCommitDoes) {
    // Screens end editing or reload the whole table from inside their commit.
    struct Case { const char* name; std::function<void(UITableView&)> inCommit; };
    const Case cases[] = {
        {"deletes the row", [](UITableView&) {}},
        {"leaves editing", [](UITableView& t) { t.setEditingAnimated(false, true); }},
        {"reloads the table", [](UITableView& t) { t.reloadData(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct Src : Source {
            std::function<void(UITableView&)> extra;
            void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& t, UITableViewCellEditingStyle st,
                                                              NSIndexPath p) override {
                // The base class changes the data and tells the table first, so the extra step
                // meets a table that already adds up.
                Source::tableViewCommitEditingStyleForRowAtIndexPath(t, st, p);
                extra(t);
            }
        } src;
        src.extra = c.inCommit;
        src.data = rows(1, 4);
        auto t = makeTable(src);
        ASSERT_TRUE(t->swipeRowAtIndexPath({0, 1}));
        ASSERT_TRUE(t->tapDeleteConfirmationButton());
        // Leaving editing or reloading inside the commit may already end the swipe. The table must
        // notice this when the commit returns and not report the end a second time.
        EXPECT_EQ(std::count(src.calls.begin(), src.calls.end(), "didEndEditing {0, 1}"), 1);
        EXPECT_FALSE(t->isEditing());
        // The swiped row must be forgotten as well, otherwise the next swipe would meet a table
        // that still thinks it is busy.
        EXPECT_FALSE(t->swipedRow());
        EXPECT_EQ(t->numberOfRowsInSection(0), 3);
        EXPECT_TRUE(t->swipeRowAtIndexPath({0, 0})) << "the next swipe works";
    }
}

TEST(UITableView, SwipeIsRefusedWhereThePlatformOffersNoDelete) {
    // Answers the row count and the cells and leaves the remaining questions, commit among them,
    // to the defaults of the interface.
    struct NoCommit : UITableViewDataSource {
        long tableViewNumberOfRowsInSection(UITableView&, long) override { return 3; }
        Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override {
            return std::make_shared<UITableViewCell>();
        }
    } noCommit;
    {
        auto t = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 440));
        t->setDataSource(&noCommit);
        // With no delegate to name an editing style the swipe itself is accepted. It is the tap on
        // Delete that returns false, and it still ends editing and keeps the three rows.
        ASSERT_TRUE(t->swipeRowAtIndexPath({0, 0}));
        EXPECT_FALSE(t->tapDeleteConfirmationButton()) << "a data source without commit deletes nothing";
        EXPECT_EQ(t->numberOfRowsInSection(0), 3);
        EXPECT_FALSE(t->isEditing());
    }
    Source src;
    src.data = rows(1, 3);
    auto t = makeTable(src);
    // The same source first refuses and then allows deleting, so the style it answers is what
    // decides.
    src.editStyle = UITableViewCellEditingStyleNone;
    EXPECT_FALSE(t->swipeRowAtIndexPath({0, 0})) << "editing style none";
    src.editStyle = UITableViewCellEditingStyleDelete;
    t->setEditing(true);
    EXPECT_FALSE(t->swipeRowAtIndexPath({0, 0})) << "a table in editing mode is not swiped";
    t->setEditing(false);
    ASSERT_TRUE(t->swipeRowAtIndexPath({0, 1}));
    // Drops the call that opened the swipe, leaving just what the tap causes.
    src.calls.clear();
    // The tap counts as handled and returns true, but all it does is close the swipe: will-select
    // is not asked and row 0 is not selected.
    EXPECT_TRUE(t->tapRowAtIndexPath({0, 0})) << "a tap hides the Delete button";
    EXPECT_EQ(src.calls, (std::vector<std::string>{"didEndEditing {0, 1}"}));
    EXPECT_FALSE(t->indexPathForSelectedRow());
}

TEST(UITableView, EditingControlsCommitTheRowsStyle) {
    Source src;
    src.data = rows(1, 3);
    auto t = makeTable(src);
    src.editStyle = UITableViewCellEditingStyleInsert;
    // The style alone is not enough; the table has to be in editing mode before the control can be
    // tapped.
    EXPECT_FALSE(t->tapEditingControlForRowAtIndexPath({0, 0})) << "outside editing mode there are no controls";
    t->setEditingAnimated(true, true);
    auto cell = t->cellForRowAtIndexPath({0, 0});
    EXPECT_TRUE(cell->isEditing());
    EXPECT_EQ(cell->editingStyle(), UITableViewCellEditingStyleInsert);
    // The source records an insert without adding a row, so its data and the table's count still
    // agree afterwards.
    EXPECT_TRUE(t->tapEditingControlForRowAtIndexPath({0, 0}));
    EXPECT_EQ(src.calls, (std::vector<std::string>{"commit 2 {0, 0}"}));
    t->setEditing(false);
    // The same cell object follows the table out of editing mode, without a reload.
    EXPECT_FALSE(cell->isEditing());
}

TEST(UITableView, AccessoryButtonOnlyForDetailDisclosure) {
    struct Src : Source {
        Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
            auto cell = Source::tableViewCellForRowAtIndexPath(t, p);
            // Both kinds are set explicitly, so the type does not depend on what the cell showed
            // before.
            cell->accessoryType = p.row == 0 ? UITableViewCellAccessoryDetailDisclosureButton
                                             : UITableViewCellAccessoryDisclosureIndicator;
            return cell;
        }
    } src;
    src.data = rows(1, 2);
    auto t = makeTable(src);
    EXPECT_TRUE(t->tapAccessoryButtonForRowAtIndexPath({0, 0}));
    // The plain disclosure arrow is no button: the tap is refused and the delegate hears nothing.
    EXPECT_FALSE(t->tapAccessoryButtonForRowAtIndexPath({0, 1}));
    EXPECT_EQ(src.calls, (std::vector<std::string>{"accessory {0, 0}"}));
}

TEST(UITableView, AnAccessoryControlCanBeTouchedWhereItShows) {
    struct Src : Source {
        int taps = 0;
        Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
            auto cell = Source::tableViewCellForRowAtIndexPath(t, p);
            auto info = UIButton::buttonWithType(UIButtonTypeInfoDark);
            info->setFrame(CGRectMake(0, 0, 25, 25));
            // The action captures this source, which has to live as long as its buttons can be
            // tapped.
            info->addTargetActionForControlEvents(this, [this](UIControl*) { taps++; }, UIControlEventTouchUpInside);
            cell->setAccessoryView(info);
            return cell;
        }
    } src;
    src.data = rows(1, 3);
    auto t = makeTable(src);
    t->visibleCells(); // the rows come up (no full layout pass)
    // Row 1 reaches from 22 + 44 = 66 to 110, so the touch lands at its middle, 88, and 20 points
    // in from the right side, within the 25 point button.
    CGRect row = t->rectForRowAtIndexPath({0, 1});
    UIView* hit = t->hitTestWithEvent(CGPointMake(320 - 20, CGRectGetMidY(row)));
    // Were the touch to land on the cell or its content instead, the cast would give null and the
    // check would fail.
    auto* button = dynamic_cast<UIButton*>(hit);
    ASSERT_TRUE(button) << "the accessory sits at the right end of its row";
    EXPECT_EQ(button, t->cellForRowAtIndexPath({0, 1})->accessoryView().get());
    button->tap();
    EXPECT_EQ(src.taps, 1);
    // The button has its own action, so the table's accessory call must not be made for it as
    // well.
    EXPECT_FALSE(t->tapAccessoryButtonForRowAtIndexPath({0, 1})) << "an accessory view is a control of its own";
}

TEST(UITableView, SectionIndexScrollsToTheSectionTheDataSourceNames) {
    Source src;
    src.data = rows(5, 10);
    src.index = std::vector<std::string>{"A", "B", "C", "D", "E", "F"};
    // Entry 1 leads to section 3 rather than 1, which shows that the table asks the source and
    // does not use the entry's own number. Entry 5 leads to section 9 of a table with five
    // sections.
    src.indexTarget = {{1, 3}, {5, 9}};
    auto t = makeTable(src);
    EXPECT_EQ(t->sectionIndexTitles(), *src.index);
    ASSERT_TRUE(t->tapSectionIndexTitleAtIndex(1));
    // A section takes 22 + 10 * 44 = 462 points, so section 3 begins at 1386. There is more than a
    // screen of content below that, so it can reach the top.
    EXPECT_EQ(t->contentOffset().y, t->rectForSection(3).origin.y);
    EXPECT_EQ(t->indexPathsForVisibleRows().front(), (NSIndexPath{3, 0}));
    ASSERT_TRUE(t->tapSectionIndexTitleAtIndex(0));
    EXPECT_EQ(t->contentOffset().y, 0);
    EXPECT_FALSE(t->tapSectionIndexTitleAtIndex(5)) << "section 9 does not exist";
    EXPECT_FALSE(t->tapSectionIndexTitleAtIndex(6)) << "no such index entry";
    // Neither refused tap moves the table: the offset stays where entry 0 left it.
    EXPECT_EQ(t->contentOffset().y, 0);
}

TEST(UITableView, RowRectanglesAndPointsAgree) {
    Source src;
    src.data = rows(2, 3);
    // One row higher and one lower than usual, so positions reckoned as row number times 44 would
    // be wrong.
    src.heights = {{{0, 1}, 100}, {{1, 0}, 10}};
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, 320, 50));
    auto t = makeTable(src);
    t->setTableHeaderView(header);
    // Table header 50; section 0: header 22, rows 44, 100, 44; section 1: header 22 at 260, rows 10, 44, 44.
    struct Row { NSIndexPath path; CGFloat top, height; };
    const Row expect[] = {{{0, 0}, 72, 44}, {{0, 1}, 116, 100}, {{0, 2}, 216, 44}, {{1, 0}, 282, 10}, {{1, 2}, 336, 44}};
    for (auto& r : expect) {
        SCOPED_TRACE(r.path.description());
        EXPECT_EQ(t->rectForRowAtIndexPath(r.path), CGRectMake(0, r.top, 320, r.height));
        EXPECT_EQ(t->indexPathForRowAtPoint(CGPointMake(5, r.top)), r.path);
        // A row owns its top edge but not its bottom edge. Row 0 covers 72 up to 116, so 115.5 is
        // still row 0, while 116 already belongs to row 1.
        EXPECT_EQ(t->indexPathForRowAtPoint(CGPointMake(5, r.top + r.height - 0.5)), r.path);
    }
    EXPECT_FALSE(t->indexPathForRowAtPoint(CGPointMake(5, 10))) << "the table header is no row";
    EXPECT_FALSE(t->indexPathForRowAtPoint(CGPointMake(5, 270))) << "a section header is no row";
    // A point below the content, which ends at 380, gives no path and not the last row.
    EXPECT_FALSE(t->indexPathForRowAtPoint(CGPointMake(5, 5000)));
    EXPECT_EQ(t->contentSize().height, 380);
    EXPECT_EQ(t->rectForHeaderInSection(1), CGRectMake(0, 260, 320, 22));
}

TEST(UITableView, BigTablesAskForRowHeightsOncePerReload) {
    Source src;
    src.data = rows(1, 50000);
    // One odd row shifts everything below it by 80 - 44 = 36 points, so an answer from row number
    // times height would be noticed.
    src.heights = {{{0, 10}, 80}};
    auto t = makeTable(src);
    t->reloadData();
    long afterReload = src.heightQuestions;
    // One question per row since the table was made, so setting the source and the delegate must
    // not have asked for heights already.
    EXPECT_EQ(afterReload, 50000);
    for (long r = 0; r < 50000; r += 50) t->rectForRowAtIndexPath({0, r});
    // The content is about 2.2 million points high, so these 1000 points all lie on it. Together
    // with the 1000 rectangles above they would drive up the count if the table asked again.
    for (long y = 0; y < 2000000; y += 2000) t->indexPathForRowAtPoint(CGPointMake(1, CGFloat(y)));
    t->scrollToRowAtIndexPathAtScrollPositionAnimated({0, 49999}, UITableViewScrollPositionBottom, false);
    t->visibleCells();
    EXPECT_EQ(src.heightQuestions, afterReload) << "row rectangles come from the cache";
    // The header, 49999 rows of 44 points and the extra 36 of row 10 lie above the last row.
    EXPECT_EQ(t->rectForRowAtIndexPath({0, 49999}).origin.y, 22 + 49999 * 44.0 + 36);
    EXPECT_EQ(t->indexPathsForVisibleRows().back(), (NSIndexPath{0, 49999}));
}

TEST(UITableView, GroupedSectionsWithoutTitlesKeepTheirGap) {
    // Section 0 has no title and section 1 has one, so one table shows both heights.
    struct Untitled : Source {
        std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, long s) override {
            if (s == 0) return std::nullopt;
            return "Titled";
        }
    };
    Untitled plainSrc, groupedSrc;
    plainSrc.data = groupedSrc.data = rows(2, 1);
    auto plain = makeTable(plainSrc);
    auto grouped = makeTable(groupedSrc, UITableViewStyleGrouped);
    EXPECT_EQ(plain->rectForHeaderInSection(0).size.height, 0);
    EXPECT_EQ(plain->rectForHeaderInSection(1).size.height, 22);
    // A plain section without a title has a header of height zero, while a grouped one keeps some
    // space. The test fixes no number here, just that the gap exists and that a title needs more.
    EXPECT_GT(grouped->rectForHeaderInSection(0).size.height, 0);
    EXPECT_GT(grouped->rectForHeaderInSection(1).size.height, grouped->rectForHeaderInSection(0).size.height);
}

// The content view is the cell's own subview: a control placed in it is reached by a touch on
// the table, and the content view leaves room for the accessory and the editing control.
TEST(UITableViewCell, ContentViewIsASubviewLaidOutBesideAccessoryAndEditingControl) {
    struct Case {
        const char* what;
        UITableViewCellAccessoryType accessory;
        bool editing;
        CGRect content;
    };
    // The expected frames follow from a cell of 320 by 44 points: an accessory takes 30 from the
    // right and the editing control 32 from the left. With both, 320 - 32 - 30 = 258 is left.
    const Case cases[] = {
        {"plain", UITableViewCellAccessoryNone, false, CGRectMake(0, 0, 320, 44)},
        {"disclosure", UITableViewCellAccessoryDisclosureIndicator, false, CGRectMake(0, 0, 290, 44)},
        {"editing", UITableViewCellAccessoryNone, true, CGRectMake(32, 0, 288, 44)},
        {"editing with check mark", UITableViewCellAccessoryCheckmark, true, CGRectMake(32, 0, 258, 44)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UITableViewCell cell(UITableViewCellStyleDefault, "Cell");
        // Set for both states, so the same accessory counts whether the cell is editing or not.
        cell.accessoryType = cell.editingAccessoryType = c.accessory;
        cell.setEditingStyle(c.editing ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone);
        cell.setEditing(c.editing);
        cell.layoutIfNeeded();
        EXPECT_EQ(cell.contentView()->superview(), &cell);
        // The first subview is drawn lowest, so what comes later in the list covers the content
        // view.
        EXPECT_EQ(cell.subviews().front(), cell.contentView()) << "accessories lie above the content";
        EXPECT_EQ(cell.contentView()->frame(), c.content);
    }

    struct Src : Source {
        int flips = 0;
        Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
            auto cell = Source::tableViewCellForRowAtIndexPath(t, p);
            // A reused cell may already have its switch. Without the tag check, another one would
            // be stacked on top each time the row is asked for.
            if (!cell->contentView()->viewWithTag(5)) {
                auto sw = std::make_shared<UISwitch>(CGRectMake(200, 8, 79, 27));
                sw->tag = 5;
                sw->addTargetActionForControlEvents(this, [this](UIControl*) { flips++; }, UIControlEventValueChanged);
                cell->contentView()->addSubview(sw);
            }
            return cell;
        }
    } src;
    src.data = rows(1, 3);
    auto t = makeTable(src);
    t->reloadData();
    CGRect row = t->rectForRowAtIndexPath({0, 2});
    // Row 2 reaches from 110 to 154, so the touch is at 132, 22 points down in the row. The switch
    // covers 200 to 279 across and 8 to 35 down, so the point lies in it.
    UIView* hit = t->hitTestWithEvent(CGPointMake(240, CGRectGetMidY(row)));
    auto* sw = dynamic_cast<UISwitch*>(hit);
    ASSERT_TRUE(sw) << "a touch on the table reaches the switch in the row's content view";
    // Each row has such a switch, so this makes sure that the one of row 2 was hit.
    EXPECT_TRUE(sw->isDescendantOfView(t->cellForRowAtIndexPath({0, 2}).get()));
    sw->tap();
    EXPECT_EQ(src.flips, 1);
}

// Right after reloadData, before any layout pass, the rows that show are in the view tree.
TEST(UITableView, ReloadDataGivesTheVisibleRowsTheirCellsAtOnce) {
    Source src;
    src.data = rows(1, 30);
    auto t = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 440));
    t->setDataSource(&src);
    t->reloadData();
    // Checked before the calls below, which might bring up the cells themselves and hide that the
    // reload had not done so.
    EXPECT_EQ(src.asked.size(), 10u) << "only the rows that show";
    // Looks in the view tree instead of calling visibleCells, since the cells have to be real
    // subviews already.
    long cellsInTree = 0;
    for (auto& v : t->subviews())
        if (dynamic_cast<UITableViewCell*>(v.get())) cellsInTree++;
    EXPECT_EQ(cellsInTree, 10);
    UIView* hit = t->hitTestWithEvent(CGPointMake(100, CGRectGetMidY(t->rectForRowAtIndexPath({0, 3}))));
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isDescendantOfView(t->cellForRowAtIndexPath({0, 3}).get()));
    EXPECT_EQ(t->visibleCells().size(), 10u);
    EXPECT_EQ(src.asked.size(), 10u) << "asking for the cells again makes none anew";
}

// Grouped sections are inset from the table's sides: rows, cells and hit tests agree.
TEST(UITableView, GroupedRowsAreInsetFromTheSides) {
    struct Case {
        DeviceIdiom idiom;
        CGFloat width;
        CGFloat inset;
    };
    // A phone gives 10 at both widths. On a tablet, 540 points give 32.4, which is 6 percent. The
    // same share of 768 would be 46.08, but 45 is expected, and 320 points give 10 as on a phone.
    const Case cases[] = {
        {DeviceIdiom::Phone, 320, 10},
        {DeviceIdiom::Phone, 480, 10},
        {DeviceIdiom::Tablet, 768, 45},
        {DeviceIdiom::Tablet, 540, 32.4},
        {DeviceIdiom::Tablet, 320, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.idiom == DeviceIdiom::Tablet ? " tablet" : " phone"));
        // The idiom belongs to the shared device object, so it is put back to Phone after the loop
        // for whatever runs next.
        Device::current().setIdiom(c.idiom);
        Source src;
        src.data = rows(2, 2);
        auto t = makeTable(src, UITableViewStyleGrouped);
        // makeTable builds a table 320 points wide, so the width of the case is set here and the
        // reload works out the rows for it.
        t->setFrame(CGRectMake(0, 0, c.width, 440));
        t->reloadData();
        CGRect row = t->rectForRowAtIndexPath({1, 1});
        // Compared as floats, because 32.4 and the width derived from it have no exact binary
        // form.
        EXPECT_FLOAT_EQ(row.origin.x, c.inset);
        EXPECT_FLOAT_EQ(row.size.width, c.width - 2 * c.inset);
        auto cell = t->cellForRowAtIndexPath({1, 1});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->frame(), row);
        // The label's frame is relative to its parent view, so it is converted to the table's
        // coordinates before it is compared with the inset.
        EXPECT_GE(cell->textLabel()->convertRectToView(cell->textLabel()->bounds(), t.get()).origin.x, c.inset + 10)
            << "the text keeps clear of the group's border";
        EXPECT_EQ(t->rectForSection(1).size.width, c.width) << "sections and headers keep the full width";
    }
    Device::current().setIdiom(DeviceIdiom::Phone);
    Source plainSrc;
    plainSrc.data = rows(1, 1);
    EXPECT_EQ(makeTable(plainSrc)->rectForRowAtIndexPath({0, 0}).origin.x, 0) << "plain rows are not inset";
}

} // namespace

namespace {
// Makes an empty image for layout tests, where just the size matters. The scale of 1 makes points
// and pixels the same.
Ref<UIImage> squareImage(CGFloat side) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(side, side), false, 1);
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}
} // namespace

// A tall row shows a small image at its own size, centred, and its texts on the lines they
// may use; an image taller than the row shrinks to the row's height.
TEST(UITableViewCell, ImagesKeepTheirSizeAndSubtitlesUseTheirLines) {
    UITableViewCell cell(UITableViewCellStyleSubtitle, "Cell");
    cell.setFrame(CGRectMake(0, 0, 300, 190));
    cell.imageView()->setImage(squareImage(57));
    cell.textLabel()->numberOfLines = 3;
    cell.textLabel()->setText("A title");
    cell.detailTextLabel()->numberOfLines = 8;
    cell.detailTextLabel()->setText("A description long enough to wrap onto a few lines of the row's width, and on.");
    cell.layoutSubviews();
    // The exact centre would put the top at (190 - 57) / 2 = 66.5, and the expected frame has the
    // whole point 67.
    EXPECT_TRUE(CGRectEqualToRect(cell.imageView()->frame(), CGRectMake(0, 67, 57, 57)));
    // The text begins 10 points to the right of the 57 point wide image.
    EXPECT_EQ(cell.textLabel()->frame().origin.x, 67);
    const CGFloat line = std::ceil(cell.detailTextLabel()->effectiveFont()->lineHeight());
    // Two lines or more prove that the text wraps. Its bottom must still lie in the cell, although
    // up to eight lines are allowed.
    EXPECT_GE(cell.detailTextLabel()->frame().size.height, 2 * line);
    EXPECT_LE(CGRectGetMaxY(cell.detailTextLabel()->frame()), 190);

    cell.setFrame(CGRectMake(0, 0, 300, 44));
    cell.imageView()->setImage(squareImage(88));
    // Lays out again after the new frame and image. The 88 point image is halved to fit the 44
    // point row and stays square.
    cell.layoutSubviews();
    EXPECT_TRUE(CGRectEqualToRect(cell.imageView()->frame(), CGRectMake(0, 0, 44, 44)));
}
