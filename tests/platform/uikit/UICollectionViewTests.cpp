// Collection views with a flow layout: where items go, which items are asked for, reuse,
// supplementary headers, selection, and layouts that change their attributes.
#include <gtest/gtest.h>
#include "foundation/NSLog.h"
#include "uikit/UICollectionViewController.h"
#include "uikit/UICollectionViewFlowLayout.h"
#include "uikit/UILabel.h"

namespace {

// A month grid: sections are weeks of seven days, as the calendar screens lay them out.
struct Month : UICollectionViewDataSource, UICollectionViewDelegateFlowLayout {
    // Read whenever the view asks for its sections, so a test that wants another count sets it
    // before makeView.
    long weeks = 5;
    // Paths in the order the view asked for cells. Tests compare this with the visible paths as a
    // whole, so a repeated or reordered request shows up as well as an extra one.
    std::vector<NSIndexPath> asked;
    // Selection callbacks in the order they arrive, so tests can check how the questions and the
    // reports interleave.
    std::vector<std::string> calls;
    std::vector<long> headersAsked;
    bool refuseSelection = false;

    long numberOfSectionsInCollectionView(UICollectionView&) override { return weeks; }
    long collectionViewNumberOfItemsInSection(UICollectionView&, long) override { return 7; }
    // Records the path before dequeuing, so a request counts even if no cell comes back.
    Ref<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView& v, NSIndexPath p) override {
        asked.push_back(p);
        // Dequeuing gives null for an identifier without a registered factory, hence the test
        // before the label is touched.
        auto cell = v.dequeueReusableCellWithReuseIdentifierForIndexPath("Day", p);
        // Relies on the factory in makeView, which puts a label first in the content view; front()
        // on a cell without subviews would be undefined. The number counts through the weeks from
        // 1: {1, 3} gives 1 * 7 + 3 + 1 = 11. A reused cell gets its new number here too.
        if (cell) static_cast<UILabel&>(*cell->contentView()->subviews().front())
                      .setText(std::to_string(p.section * 7 + p.item() + 1));
        return cell;
    }
    Ref<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UICollectionView& v, const std::string& kind, NSIndexPath p) override {
        headersAsked.push_back(p.section);
        return v.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(kind, "Month", p);
    }
    // In a 320 by 480 view an item is 320 / 7.3, about 43.84 points wide, and 80 high. Dividing by
    // 7.3 instead of 7 leaves about 13.15 points free in a line of seven, which the layout has to
    // spread over the six gaps.
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView& v, UICollectionViewLayout&, NSIndexPath) override {
        return CGSizeMake(v.bounds().size.width / 7.3, v.bounds().size.height / 6);
    }
    // Section 0 has a header and the others get a zero size, for which the view asks for no
    // header: headersAsked stays {0} even when several weeks show.
    CGSize collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView&, UICollectionViewLayout&, long s) override {
        return s == 0 ? CGSizeMake(300, 80) : CGSizeZero;
    }
    // The question is recorded before the answer is given, so a refused tap still leaves a
    // "should" entry but no "select".
    bool collectionViewShouldSelectItemAtIndexPath(UICollectionView&, NSIndexPath p) override {
        calls.push_back("should " + p.description());
        return !refuseSelection;
    }
    void collectionViewDidSelectItemAtIndexPath(UICollectionView&, NSIndexPath p) override { calls.push_back("select " + p.description()); }
    void collectionViewDidDeselectItemAtIndexPath(UICollectionView&, NSIndexPath p) override { calls.push_back("deselect " + p.description()); }
};

// The view gets the address of `month` as data source and delegate, so the month must outlive it.
// The tests declare the month first, which destroys it last.
Ref<UICollectionView> makeView(Month& month, Ref<UICollectionViewLayout> layout = nullptr) {
    if (!layout) {
        // Without spacing the weeks lie directly below one another, so the y of a week is 80 + 80
        // * section. A layout passed in by a test keeps its own spacing.
        auto flow = std::make_shared<UICollectionViewFlowLayout>();
        flow->minimumLineSpacing = 0;
        flow->minimumInteritemSpacing = 0;
        layout = flow;
    }
    auto v = std::make_shared<UICollectionView>(CGRectMake(0, 0, 320, 480), layout);
    // The label is added here, when a cell is created, and not in the data source; a reused cell
    // would otherwise gain another label each time it is dequeued.
    v->registerClassForCellWithReuseIdentifier([](const std::string&) {
        auto cell = std::make_shared<UICollectionViewCell>();
        cell->contentView()->addSubview(std::make_shared<UILabel>());
        return cell;
    }, "Day");
    v->registerClassForSupplementaryViewOfKindWithReuseIdentifier([](const std::string&) {
        return std::make_shared<UICollectionReusableView>();
    }, UICollectionElementKindSectionHeader, "Month");
    v->setDataSource(&month);
    // The item and header sizes reach the flow layout through the delegate, so the frames the
    // tests expect depend on this line.
    v->setDelegate(&month);
    return v;
}

TEST(UICollectionViewFlowLayout, WeeksFillTheWidthBelowTheHeader) {
    Month month;
    auto v = makeView(month);
    // The same sums as the month's item size: h is 480 / 6 = 80.
    CGFloat w = 320 / 7.3, h = 80;
    auto first = v->layoutAttributesForItemAtIndexPath({0, 0});
    auto last = v->layoutAttributesForItemAtIndexPath({0, 6});
    auto nextWeek = v->layoutAttributesForItemAtIndexPath({1, 3});
    ASSERT_TRUE(first && last && nextWeek);
    EXPECT_EQ(first->frame, CGRectMake(0, 80, w, h)) << "under the 80 point header";
    // Seven widths make about 306.85, so the last item reaches 320 only if the free 13.15 points
    // go into the gaps.
    EXPECT_NEAR(CGRectGetMaxX(last->frame), 320, 1e-9) << "a full line spreads over the width";
    EXPECT_NEAR(nextWeek->frame.origin.y, 160, 1e-9);
    // Each gap is 13.15 / 6, about 2.19, so the fourth day starts at 3 * (43.84 + 2.19), about
    // 138.08.
    EXPECT_NEAR(nextWeek->frame.origin.x, 3 * (w + (320 - 7 * w) / 6), 1e-9);
    EXPECT_EQ(v->contentSize(), CGSizeMake(320, 80 + 5 * h));
    // The second week covers y from 160 to 240, so 170 falls inside it.
    EXPECT_EQ(v->indexPathForItemAtPoint(CGPointMake(CGRectGetMidX(nextWeek->frame), 170)), (NSIndexPath{1, 3}));
    EXPECT_FALSE(v->indexPathForItemAtPoint(CGPointMake(10, 40))) << "the header is no item";
}

// Checks line breaking with a section inset and the layout's own default spacing, since the flow
// passed to makeView is not set to zero spacing.
TEST(UICollectionViewFlowLayout, ItemsWrapAndALoneItemIsCentred) {
    struct Three : Month {
        long collectionViewNumberOfItemsInSection(UICollectionView&, long) override { return 3; }
        CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&, NSIndexPath) override {
            return CGSizeMake(140, 50);
        }
        CGSize collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView&, UICollectionViewLayout&, long) override {
            return CGSizeZero;
        }
    } three;
    three.weeks = 1;
    auto flow = std::make_shared<UICollectionViewFlowLayout>();
    flow->sectionInset = UIEdgeInsetsMake(10, 10, 10, 10);
    auto v = makeView(three, flow);
    // 300 points of width take two items of 140 with 10 between; the third goes alone.
    EXPECT_EQ(v->layoutAttributesForItemAtIndexPath({0, 0})->frame, CGRectMake(10, 10, 140, 50));
    EXPECT_EQ(v->layoutAttributesForItemAtIndexPath({0, 1})->frame, CGRectMake(170, 10, 140, 50));
    // Centred in the view: (320 - 140) / 2 = 90. Its y is the inset, the first line and the line
    // spacing: 10 + 50 + 10 = 70.
    EXPECT_EQ(v->layoutAttributesForItemAtIndexPath({0, 2})->frame, CGRectMake(90, 70, 140, 50));
    // The last line ends at 120, and the bottom inset of 10 is part of the content.
    EXPECT_EQ(v->contentSize().height, 130);
}

TEST(UICollectionView, AsksOnlyForItemsThatShowAndReusesCells) {
    Month month;
    month.weeks = 100;
    auto v = makeView(month);
    // No layout call comes first: the cells must have been asked for by the time this query
    // returns.
    auto shown = v->indexPathsForVisibleItems();
    // The header and the first five weeks reach 480 points.
    EXPECT_EQ(shown.size(), 35u);
    // Equality covers both sides: a path asked for without being shown fails, and so does one
    // asked for twice.
    EXPECT_EQ(month.asked, shown);
    EXPECT_EQ(month.headersAsked, (std::vector<long>{0}));
    // Holding the cell keeps it alive through the scroll, so finding the same pointer among the
    // visible cells later proves reuse and not a new object at an old address.
    auto cell = v->cellForItemAtIndexPath({0, 0});
    EXPECT_EQ(static_cast<UILabel&>(*cell->contentView()->subviews().front()).text(), "1");
    month.asked.clear();
    // Week 50 starts at 80 + 80 * 50 = 4080, so it lies at the top edge and the header is far
    // above the visible part.
    v->setContentOffset(CGPointMake(0, 80 + 80 * 50));
    shown = v->indexPathsForVisibleItems();
    EXPECT_EQ(shown.front(), (NSIndexPath{50, 0}));
    EXPECT_EQ(month.asked, shown);
    EXPECT_FALSE(v->supplementaryViewOfKindAtIndexPath(UICollectionElementKindSectionHeader, {0, 0}));
    auto cells = v->visibleCells();
    EXPECT_NE(std::find(cells.begin(), cells.end(), cell), cells.end()) << "the first cell shows another day now";
}

TEST(UICollectionView, DequeueWithoutRegistrationFailsClearly) {
    Month month;
    auto v = makeView(month);
    std::vector<std::string> logged;
    NSLogSetCapture([&](const std::string& l) { logged.push_back(l); });
    EXPECT_EQ(v->dequeueReusableCellWithReuseIdentifierForIndexPath("Nothing", {0, 0}), nullptr);
    // The capture refers to a local vector, so it is removed before the ASSERT below, which leaves
    // the test at once on failure.
    NSLogSetCapture(nullptr);
    // One line and no more; the ASSERT also guards the access to logged[0].
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Nothing"), std::string::npos);
}

TEST(UICollectionView, SelectionByTaps) {
    Month month;
    auto v = makeView(month);
    v->tapItemAtIndexPath({0, 1});
    v->tapItemAtIndexPath({0, 2});
    EXPECT_EQ(v->indexPathsForSelectedItems(), (std::vector<NSIndexPath>{{0, 2}}));
    // With single selection the new item is asked about first, then the old one is deselected,
    // then the new one is selected. If the delegate had refused, the old selection could so have
    // stayed.
    EXPECT_EQ(month.calls, (std::vector<std::string>{"should {0, 1}", "select {0, 1}", "should {0, 2}",
                                                     "deselect {0, 1}", "select {0, 2}"}));
    EXPECT_TRUE(v->cellForItemAtIndexPath({0, 2})->isSelected());
    EXPECT_FALSE(v->cellForItemAtIndexPath({0, 1})->isSelected());
    month.calls.clear();
    // From here a tap toggles: {1, 0} joins the selected {0, 2}, and the second tap on {0, 2}
    // takes it out again, leaving {1, 0}.
    v->allowsMultipleSelection = true;
    v->tapItemAtIndexPath({1, 0});
    v->tapItemAtIndexPath({0, 2});
    EXPECT_EQ(v->indexPathsForSelectedItems(), (std::vector<NSIndexPath>{{1, 0}}));
    month.refuseSelection = true;
    v->tapItemAtIndexPath({2, 2});
    EXPECT_EQ(v->indexPathsForSelectedItems(), (std::vector<NSIndexPath>{{1, 0}}));
    v->allowsSelection = false;
    // With selection switched off the tap itself reports failure, unlike a refusal by the
    // delegate, which is seen here in the unchanged selection.
    EXPECT_FALSE(v->tapItemAtIndexPath({3, 3}));
    EXPECT_FALSE(v->tapItemAtIndexPath({9, 0})) << "no such item";
}

TEST(UICollectionView, ALayoutThatZoomsOneCellReachesThatCell) {
    // A flow layout that scales one item, as a pinch does on the month grid.
    struct Zooming : UICollectionViewFlowLayout {
        // Empty until the test picks a cell, so the first layout is a plain flow layout.
        std::optional<NSIndexPath> zoomed;
        CGFloat scale = 1;
        // The base class places everything first and the override changes the result, so line
        // breaking and content size are not affected by the zoom. The category is compared as well
        // as the path, because a header can carry the same index path as a cell.
        std::vector<Ref<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect r) const override {
            auto all = UICollectionViewFlowLayout::layoutAttributesForElementsInRect(r);
            for (auto& a : all)
                if (zoomed && a->indexPath == *zoomed && a->representedElementCategory == UICollectionElementCategoryCell) {
                    a->transform = CGAffineTransformMakeScale(scale, scale);
                    // Lifts the enlarged cell above its neighbours, which it overlaps.
                    a->zIndex = 1;
                }
            return all;
        }
    };
    Month month;
    auto zoom = std::make_shared<Zooming>();
    // With default spacing seven days need about 367 points and wrap onto a second line, so the
    // second week starts at 80 + 80 + 10 + 80 = 250. {1, 1} is still within the visible 480.
    auto v = makeView(month, zoom);
    auto cell = v->cellForItemAtIndexPath({1, 1});
    ASSERT_TRUE(cell);
    // Drops the requests of the first layout, so that what is found at the end comes from the
    // zoom.
    month.asked.clear();
    zoom->zoomed = NSIndexPath{1, 1};
    zoom->scale = 2;
    // The fields are set before the layout is invalidated, so the pass run by the batch below
    // already reads the new scale.
    zoom->invalidateLayout();
    v->performBatchUpdatesCompletion(nullptr, nullptr);
    // This is the cell fetched before the change: new attributes have to be applied to a cell
    // already on screen, not just to newly dequeued ones.
    EXPECT_EQ(cell->transform.a, 2);
    EXPECT_EQ(v->cellForItemAtIndexPath({1, 2})->transform.a, 1);
    EXPECT_TRUE(month.asked.empty()) << "an empty batch lays out again without asking for cells";
}

} // namespace

namespace {

// A screen of one section of day items, made on the collection view controller.
class DaysScreen : public UICollectionViewController {
public:
    long numberOfSectionsInCollectionView(UICollectionView&) override { return 1; }
    long collectionViewNumberOfItemsInSection(UICollectionView&, long) override { return 7; }
    // Builds a cell directly, so this screen needs no registered identifier.
    Ref<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView&, NSIndexPath) override {
        return std::make_shared<UICollectionViewCell>();
    }
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&, NSIndexPath) override {
        return CGSizeMake(40, 40);
    }
};

TEST(UICollectionViewController, TheControllerServesItsViewAndClearsTheSelectionOnAppearing) {
    // Runs the same steps with the flag on and off; the second round shows that the selection is
    // lost because of the flag and not through appearing as such.
    for (bool clears : {true, false}) {
        auto screen = std::make_shared<DaysScreen>();
        // The layout is handed over before the first call of collectionView(), and the view must
        // then carry that same layout object.
        screen->initWithCollectionViewLayout(std::make_shared<UICollectionViewFlowLayout>());
        screen->clearsSelectionOnViewWillAppear = clears;
        auto view = screen->collectionView();
        ASSERT_TRUE(view);
        // Nothing in the test sets a data source: the controller has to connect itself.
        EXPECT_EQ(view->dataSource(), screen.get());
        EXPECT_EQ(view->collectionViewLayout(), screen->collectionViewLayout());
        screen->viewWillAppear(false);
        EXPECT_EQ(view->numberOfItemsInSection(0), 7);
        view->layoutIfNeeded();
        // The flow layout asks the controller for sizes: seven 40-point items in a row.
        EXPECT_EQ(view->layoutAttributesForItemAtIndexPath({0, 6})->frame.size, CGSizeMake(40, 40));
        view->selectItemAtIndexPathAnimated(NSIndexPath{0, 2}, false);
        // The selection was made after the first appearance, so this second one is the call that
        // may clear it.
        screen->viewWillAppear(false);
        EXPECT_EQ(view->indexPathsForSelectedItems().size(), clears ? 0u : 1u);
    }
}

} // namespace
