// The week grid: reached only through the events list's weekAction, tested directly: pinching
// a row, the pinches that change nothing, the drawn rows, the collapsible header and the
// per-section heights.
#include "EventsListFixture.h"
#include "foundation/Device.h"
#include "Classes/events/CalCell.h"
#include "Classes/events/CalendarViewController.h"
#include "Classes/events/GViewForCell.h"
#include "Classes/events/SectionHeaderView.h"
#include "uikit/CAGradientLayer.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UIDevice.h"
#include "uikit/UIImage.h"
#include "uikit/UIRenderer.h"

namespace {

// Exercises the week grid from whole screen down to its parts: the controller reached through the
// events list, then the drawn row, the section header, the stored heights and the cell by
// themselves. The grid shows 25 rows but stores heights for only 23, and several tests turn on
// that difference. A pinch goes from the recognizer to the stored height and on to the table's
// layout, so the tests read heights back from the table's row rectangles. Changing a stored height
// directly has no visible effect until the table is reloaded.
class WeekGridTest : public EventsListFixture {
protected:
    CalendarViewController& openGrid() {
        AllMyEventViewController& list = openList();
        list.weekAction();
        settle();
        auto* grid = dynamic_cast<CalendarViewController*>(list.navigationController()->topViewController());
        EXPECT_NE(grid, nullptr);
        return *grid;
    }
    // Reads the heights the table has really laid out, not the stored ones, so a change that never
    // reached the table is noticed. The last two rows have no stored height and show the uniform
    // one.
    static std::vector<CGFloat> heights(CalendarViewController& grid) {
        std::vector<CGFloat> out;
        auto table = grid.tableView();
        for (long row = 0; row < CalendarViewController::kNumberOfRows; ++row)
            out.push_back(table->rectForRowAtIndexPath({0, row}).size.height);
        return out;
    }
    // In the table's own coordinates, which is what the pinch calls expect.
    static CGPoint centreOfRow(CalendarViewController& grid, long row) {
        CGRect r = grid.tableView()->rectForRowAtIndexPath({0, row});
        return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r));
    }
};

// Within one gesture each scale multiplies the height at its start; the result is rounded to whole
// points and held at 78 or more.
TEST_F(WeekGridTest, PinchingTheSecondRowScalesTheHeightItHadWhenThePinchBegan) {
    struct Case {
        std::vector<CGFloat> scales;
        CGFloat height;
    };
    // Worked from 78: scales 1.5 then 2 end at 78 × 2 = 156, not the 234 of compounding. Scales 2
    // then 0.9 give 70.2, raised to 78, where compounding would leave about 140. Scale 1.01 gives
    // 78.78, rounded to 79.
    const Case cases[] = {
        {{2}, 156},
        {{1.5, 2}, 156},
        {{2, 0.9}, 78},   // each scale applies to the height at the start, not to the last step
        {{1.01}, 79},     // whole points
        {{0.5}, 78},      // inward never below the uniform height
        {{0.2, 0.01}, 78},
    };
    CalendarViewController& grid = openGrid();
    auto table = grid.tableView();
    EXPECT_EQ(grid.uniformRowHeight, 78);
    ASSERT_EQ(grid.sectionInfoArray.size(), 1u);
    EXPECT_EQ(grid.sectionInfoArray[0]->rowHeights(), std::vector<CGFloat>(23, 78));
    for (const auto& c : cases) {
        // Puts the stretched row back before each case; the reload makes the table take up the
        // stored value, so the pinch starts from 78 again.
        grid.sectionInfoArray[0]->replaceObjectInRowHeightsAtIndexWithObject(1, 78);
        table->reloadData();
        ASSERT_TRUE(UIAutomation::pinch(*table, centreOfRow(grid, 1), c.scales));
        // The whole list is compared, so a pinch that also moved a neighbouring row would fail.
        std::vector<CGFloat> expected(25, 78);
        expected[1] = c.height;
        EXPECT_EQ(heights(grid), expected) << c.scales.front();
        // The pinched row must be forgotten when the gesture ends.
        EXPECT_FALSE(grid.pinchedIndexPath);
    }
    // A second pinch starts from the stretched height: 156 closed to three quarters is 117.
    grid.sectionInfoArray[0]->replaceObjectInRowHeightsAtIndexWithObject(1, 78);
    ASSERT_TRUE(UIAutomation::pinch(*table, centreOfRow(grid, 1), {2}));
    ASSERT_TRUE(UIAutomation::pinch(*table, centreOfRow(grid, 1), {0.75}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).size.height, 117);
    EXPECT_TRUE(UIView::areAnimationsEnabled()); // switched off only around the update
}

// Rows 23 and 24 are visible but lie past the 23 stored heights, so a pinch there finds a row with
// nothing to change. Points above and below the table's rows find no row at all.
TEST_F(WeekGridTest, APinchOutsideTheRowsWithStoredHeightsChangesNothing) {
    CalendarViewController& grid = openGrid();
    auto table = grid.tableView();
    // The last row's top plus the uniform height is the end of the content, so 40 points further
    // down there is no row.
    CGFloat bottom = table->rectForRowAtIndexPath({0, 24}).origin.y + 78;
    const struct {
        const char* name;
        CGPoint point;
    } cases[] = {
        {"above the first row", CGPointMake(100, -10)},
        {"below the last row", CGPointMake(100, bottom + 40)},
        {"the 24th row", centreOfRow(grid, 23)},
        {"the 25th row", centreOfRow(grid, 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recognizer driven directly, as the touch path would for a point anywhere in the table.
        grid.pinchRecognizer->performPinch(c.point, table.get(), {2, 2.5});
        EXPECT_EQ(heights(grid), std::vector<CGFloat>(25, 78));
        // The stored list must not grow to make room for the pinched row.
        EXPECT_EQ(grid.sectionInfoArray[0]->countOfRowHeights(), 23u);
        EXPECT_FALSE(grid.pinchedIndexPath);
    }
    // Applying a scale to no row, or to a row past the stored heights, still only reloads.
    grid.initialPinchHeight = 78;
    grid.updateForPinchScaleAtIndexPath(2, std::nullopt);
    grid.updateForPinchScaleAtIndexPath(2, NSIndexPath{0, NSNotFound});
    grid.updateForPinchScaleAtIndexPath(2, NSIndexPath{0, 24});
    EXPECT_EQ(heights(grid), std::vector<CGFloat>(25, 78));
}

// A reused cell must not gather a second drawn view, and its title flag must be set again for the
// row it now serves, since only row 0 shows the day titles.
TEST_F(WeekGridTest, EveryRowHoldsOneDrawnRowAndOnlyTheFirstShowsTheTitles) {
    CalendarViewController& grid = openGrid();
    auto table = grid.tableView();
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 25);
    // Down to the end and back: the cells are reused on the way.
    table->scrollToRowAtIndexPathAtScrollPositionAnimated({0, 24}, UITableViewScrollPositionBottom, false);
    table->layoutIfNeeded();
    table->scrollToRowAtIndexPathAtScrollPositionAnimated({0, 0}, UITableViewScrollPositionTop, false);
    table->layoutIfNeeded();
    for (long row : {0L, 1L, 2L}) {
        auto cell = table->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell);
        std::vector<GViewForCell*> drawn;
        // Looks through the content view by type, so other subviews of the cell do not disturb the
        // count.
        for (auto& v : cell->contentView()->subviews())
            if (auto* g = dynamic_cast<GViewForCell*>(v.get())) drawn.push_back(g);
        ASSERT_EQ(drawn.size(), 1u) << row;
        EXPECT_EQ(drawn[0]->forTitle.load(), row == 0) << row;
        EXPECT_EQ(drawn[0]->frame().size.width, grid.view()->bounds().size.width);
        EXPECT_EQ(drawn[0]->frame().size.height, 78) << row; // follows the cell to the row's height
    }
    // A tap on a row does nothing; after a turn the grid is read again.
    EXPECT_TRUE(UIAutomation::tapRow(0, 2));
    EXPECT_EQ(grid.navigationController()->topViewController(), &grid);
    EXPECT_TRUE(grid.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortraitUpsideDown));
    // Stored without a reload, so the table keeps its 78 until the rotation callback makes it read
    // the heights again and row 3 becomes 100.
    grid.sectionInfoArray[0]->replaceObjectInRowHeightsAtIndexWithObject(3, 100);
    ASSERT_EQ(table->rectForRowAtIndexPath({0, 3}).size.height, 78); // not read again yet
    grid.didRotateFromInterfaceOrientation(UIInterfaceOrientationPortrait);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}).size.height, 100);
    EXPECT_TRUE(grid.canBecomeFirstResponder());
}

// Renders a row into a recording context, so strokes and texts can be checked as data instead of
// pixels. At 320 points wide the row has eight columns of 40, with seven lines between them.
TEST(GViewForCell, TheRowDrawsSevenLinesAndTheDayColumnsTexts) {
    for (bool title : {true, false}) {
        SCOPED_TRACE(title ? "title row" : "other row");
        auto row = std::make_shared<GViewForCell>(CGRectMake(0, 0, 320, 78));
        row->forTitle = title;
        auto rec = CGContext::createRecording(CGSizeMake(320, 78));
        UIRenderer::renderView(rec.get(), *row);
        std::vector<CGFloat> lines;
        std::vector<const CGDrawingRecord*> texts;
        for (auto& r : rec->records()) {
            if (r.kind == CGDrawingRecord::Kind::StrokePath) {
                EXPECT_EQ(r.rect.size.height, 78);
                EXPECT_NEAR(r.color[0], 0.5, 0.01); // grey
                // The middle of the stroke's rectangle is the line's x position, whatever the
                // stroke's width.
                lines.push_back(r.rect.origin.x + r.rect.size.width / 2);
            }
            if (r.kind == CGDrawingRecord::Kind::Text) texts.push_back(&r);
        }
        EXPECT_EQ(lines, (std::vector<CGFloat>{40, 80, 120, 160, 200, 240, 280}));
        ASSERT_EQ(texts.size(), 7u);
        for (size_t i = 0; i < 7; ++i) {
            // Texts start 4 points to the right of each line: the first at 44, the seventh at 284.
            // The leftmost column, from 0 to 40, holds no text.
            EXPECT_NEAR(texts[i]->rect.origin.x, 40.0 * i + 44, 0.01);
            EXPECT_EQ(texts[i]->width, 40);
            EXPECT_EQ(texts[i]->fontSize, title ? 18 : 12);
            if (title) {
                EXPECT_EQ(texts[i]->text, row->titleArray[i]);
            }
            else EXPECT_LT(texts[i]->text.size(), std::string(GViewForCell::placeholderText()).size());
        }
        EXPECT_EQ(row->titleArray.front(), "Mon");
        EXPECT_EQ(row->titleArray.back(), "Sun");
        ASSERT_TRUE(row->backgroundColor); // white once drawn
        EXPECT_EQ(row->backgroundColor->alpha(), 1);
    }
}

// The titles are filled when the view is constructed, so the language is set before each one is
// made.
TEST(GViewForCell, TheDayTitlesAreInTheDeviceLanguage) {
    struct Case {
        const char* language;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"en", {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}},
        {"ja", {"月", "火", "水", "木", "金", "土", "日"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Device::current().setPreferredLanguages({c.language});
        EXPECT_EQ(GViewForCell(CGRectMake(0, 0, 320, 78)).titleArray, c.titles);
    }
    // The device is shared by the whole process, so English is put back for the tests that follow.
    Device::current().setPreferredLanguages({"en"});
}

// Logs each call with its section in one list, so the order of opening and closing is checked as
// well as the number.
struct HeaderCalls : SectionHeaderViewDelegate {
    std::vector<std::string> calls;
    void sectionHeaderViewSectionOpened(SectionHeaderView&, long section) override {
        calls.push_back("opened " + std::to_string(section));
    }
    void sectionHeaderViewSectionClosed(SectionHeaderView&, long section) override {
        calls.push_back("closed " + std::to_string(section));
    }
};

// Traces one header through five toggles: the title opens it, the button closes it, code opens it
// silently, the title closes it, and a last call opens it with no delegate. The button's selected
// state follows each toggle, while the delegate hears only of those made by the user.
TEST_F(WeekGridTest, TheHeaderTogglesOnATapOrItsButtonAndTellsItsDelegate) {
    // Brings up the app first, because the taps need a key window to put the header in.
    openList();
    HeaderCalls delegate;
    auto header = std::make_shared<SectionHeaderView>();
    header->initWithFrameTitleSectionDelegate(CGRectMake(0, 120, 320, 45), "Week 12", 3, &delegate);
    UIWindow::keyWindow()->addSubview(header);
    // The button takes the left 35 points and the title the remaining 285 of 320. At 35 points
    // high in a 45-point header, the button is centred 5 points down.
    EXPECT_EQ(header->titleLabel->frame(), CGRectMake(35, 0, 285, 45));
    EXPECT_EQ(header->titleLabel->font->pointSize(), 17);
    EXPECT_EQ(header->disclosureButton->frame(), CGRectMake(0, 5, 35, 35));
    ASSERT_TRUE(header->disclosureButton->imageForState(UIControlStateNormal));
    EXPECT_EQ(header->disclosureButton->imageForState(UIControlStateNormal)->name(), "carat.png");
    ASSERT_TRUE(header->disclosureButton->imageForState(UIControlStateSelected));
    EXPECT_EQ(header->disclosureButton->imageForState(UIControlStateSelected)->name(), "carat-open.png");

    ASSERT_TRUE(UIAutomation::tapButton("Week 12"));          // the title, through the header's tap
    // The button lies inside the header, which has a tap of its own. If both answered, the header
    // would toggle twice and the log would gain an extra entry.
    ASSERT_TRUE(UIAutomation::tapView(*header->disclosureButton)); // the button alone, not twice
    header->toggleOpenWithUserAction(false);                  // not the user's: no call
    EXPECT_TRUE(header->disclosureButton->isSelected());
    ASSERT_TRUE(UIAutomation::tapView(*header->titleLabel));
    // The silent opening explains two closings in a row: the header was open again at the last tap
    // although the delegate had not been told.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"opened 3", "closed 3", "closed 3"}));
    header->delegate = nullptr;
    header->toggleOpen(); // no delegate: the button still turns
    EXPECT_TRUE(header->disclosureButton->isSelected());
    header->removeFromSuperview();
}

// The colours are compared by address, not by value, to show that headers made separately hold the
// same objects. The casts also prove that the header's backing layer is a gradient layer.
TEST(SectionHeaderView, EveryHeaderSharesTheOneGradientOverItsBackground) {
    auto a = std::make_shared<SectionHeaderView>();
    a->initWithFrameTitleSectionDelegate(CGRectMake(0, 0, 320, 45), "A", 0, nullptr);
    auto b = std::make_shared<SectionHeaderView>();
    b->initWithFrameTitleSectionDelegate(CGRectMake(0, 0, 320, 45), "B", 1, nullptr);
    auto la = std::dynamic_pointer_cast<CAGradientLayer>(a->layer());
    auto lb = std::dynamic_pointer_cast<CAGradientLayer>(b->layer());
    ASSERT_TRUE(la && lb);
    ASSERT_EQ(la->colors.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(la->colors[i].get(), lb->colors[i].get()); // the same colours, made once
    EXPECT_EQ(la->locations, (std::vector<CGFloat>{0, 0.48, 1}));
    auto g = la->gradient();
    EXPECT_EQ(g->colors[0], (std::array<CGFloat, 4>{0.82, 0.84, 0.87, 1}));
    EXPECT_EQ(g->colors[2], (std::array<CGFloat, 4>{0.41, 0.41, 0.59, 1}));
    // Drawn under the title: the gradient first, over the header's height.
    auto rec = CGContext::createRecording(CGSizeMake(320, 45));
    UIRenderer::renderView(rec.get(), *a);
    ASSERT_FALSE(rec->records().empty());
    // The first record is what lies at the bottom, so a gradient there leaves the title visible on
    // top of it.
    EXPECT_EQ(rec->records().front().kind, CGDrawingRecord::Kind::Gradient);
    EXPECT_EQ(rec->records().front().rect.size.height, 45);
}

// Each accessor reports through its return value whether it acted. A refusal must leave the
// heights as they were, which the expected list shows for each failing case.
TEST(SectionInfo, TheIndexedAccessorsChangeTheHeightsAndRefuseIndexesOutOfRange) {
    struct Case {
        const char* name;
        std::function<bool(SectionInfo&)> op;
        bool done;
        std::vector<CGFloat> after;
    };
    // Sets are refused whole: inserting at {0, 5} changes nothing though 0 alone would be valid.
    // Insert indexes mean places in the finished list, so {0, 4} fits three heights: 9 at the
    // front makes four, then 8 goes to the end. Remove indexes mean places in the original, so {0,
    // 2} leaves only the 2.
    const Case cases[] = {
        {"insert at the end", [](SectionInfo& s) { return s.insertObjectInRowHeightsAtIndex(4, 3); }, true, {1, 2, 3, 4}},
        {"insert past the end", [](SectionInfo& s) { return s.insertObjectInRowHeightsAtIndex(4, 4); }, false, {1, 2, 3}},
        {"insert a set", [](SectionInfo& s) { return s.insertRowHeightsAtIndexes({9, 8}, {0, 4}); }, true, {9, 1, 2, 3, 8}},
        {"insert a set past the end", [](SectionInfo& s) { return s.insertRowHeightsAtIndexes({9, 8}, {0, 5}); }, false, {1, 2, 3}},
        {"remove one", [](SectionInfo& s) { return s.removeObjectFromRowHeightsAtIndex(1); }, true, {1, 3}},
        {"remove a set", [](SectionInfo& s) { return s.removeRowHeightsAtIndexes({0, 2}); }, true, {2}},
        {"remove a set past the end", [](SectionInfo& s) { return s.removeRowHeightsAtIndexes({0, 3}); }, false, {1, 2, 3}},
        {"replace one", [](SectionInfo& s) { return s.replaceObjectInRowHeightsAtIndexWithObject(2, 7); }, true, {1, 2, 7}},
        {"replace past the end", [](SectionInfo& s) { return s.replaceObjectInRowHeightsAtIndexWithObject(3, 7); }, false, {1, 2, 3}},
        {"replace a set", [](SectionInfo& s) { return s.replaceRowHeightsAtIndexesWithRowHeights({0, 2}, {5, 6}); }, true, {5, 2, 6}},
        {"replace with too few", [](SectionInfo& s) { return s.replaceRowHeightsAtIndexesWithRowHeights({0, 2}, {5}); }, false, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so the order of the cases does not matter.
        SectionInfo info;
        info.rowHeights() = {1, 2, 3};
        EXPECT_EQ(c.op(info), c.done) << c.name;
        EXPECT_EQ(info.rowHeights(), c.after) << c.name;
    }
    SectionInfo info;
    info.rowHeights() = {1, 2, 3};
    CGFloat buffer[2] = {0, 0};
    // The range is a start and a length: (1, 2) copies the heights 2 and 3, while (2, 2) would run
    // to index 3, one past the end, and is refused.
    EXPECT_TRUE(info.getRowHeightsRange(buffer, NSMakeRange(1, 2)));
    EXPECT_EQ(buffer[1], 3);
    EXPECT_FALSE(info.getRowHeightsRange(buffer, NSMakeRange(2, 2)));
    EXPECT_EQ(info.objectInRowHeightsAtIndex(2), 3);
    // Index 3 equals the count, the first one out of range, and gives no height instead of
    // failing.
    EXPECT_FALSE(info.objectInRowHeightsAtIndex(3));
}

// Builds the cell without a table and checks that the reuse identifier and the selection still get
// through to the base cell's behaviour.
TEST(CalCell, TheCellKeepsTheSelectionAsAPlainCellDoes) {
    CalCell cell(UITableViewCellStyleDefault, "Cell");
    EXPECT_EQ(cell.reuseIdentifier(), "Cell");
    cell.setSelectedAnimated(true, false);
    EXPECT_TRUE(cell.isSelected());
}

} // namespace
