// The renderer paints views where their frames say, in their state's look: checked on pixels
// where a fault would show, and on the drawing record where the decision matters.
#include <gtest/gtest.h>
#include <filesystem>

#include "TestApplication.h"
#include "support/TemporaryFolder.h"
#include "uikit/UIAutomation.h"
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"
#include "uikit/UIColor.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIFont.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"
#include "uikit/UIImageView.h"
#include "uikit/UIRenderer.h"
#include "uikit/UISearchBar.h"
#include "uikit/UITabBar.h"
#include "uikit/UIToolbar.h"
#include "uikit/UIWebView.h"
#include "uikit/UITableView.h"
#include "uikit/UITableViewCell.h"

#include <cairo-pdf.h>
#include "uikit/UIStringDrawing.h"

using namespace testapp;

namespace {
// Renders `root` (at its frame) into an image of `size` points at `scale`, on white.
Ref<UIImage> render(UIView& root, CGSize size, CGFloat scale = 1) {
    // The new context becomes the current one, so the image has to be taken before
    // UIGraphicsEndImageContext pops it. Each begin needs its end, or later drawing would land in
    // a leftover context.
    UIGraphicsBeginImageContextWithOptions(size, true, scale);
    UIRenderer::renderView(UIGraphicsGetCurrentContext(), root);
    auto img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return img;
}

// Takes points, multiplies by the image's scale and drops the fraction: x = 40.5 reads column 40
// at scale 1 and column 81 at scale 2. The position must lie inside the image, since a negative
// value does not survive the cast to size_t.
uint32_t px(const Ref<UIImage>& img, CGFloat x, CGFloat y) {
    return img->CGImage()->pixel((size_t)(x * img->scale()), (size_t)(y * img->scale()));
}

// The mean of red, green and blue from 0 to 255, with the alpha byte left out. Pure red or pure
// blue gives 85, so by this measure strong colours count as dark.
double brightness(uint32_t p) { return (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / 3.0; }

// Mean brightness of a rectangle (points).
double meanBrightness(const Ref<UIImage>& img, CGRect r) {
    // Samples every half point, which reads each pixel once at scale 2 and four times at scale 1;
    // the mean is the same either way. An empty rectangle gives 0 instead of a division by zero.
    double sum = 0;
    int n = 0;
    for (CGFloat y = r.origin.y; y < CGRectGetMaxY(r); y += 0.5)
        for (CGFloat x = r.origin.x; x < CGRectGetMaxX(r); x += 0.5, ++n) sum += brightness(px(img, x, y));
    return n ? sum / n : 0;
}

// Points (in points) of `img` within `r` that are not the colour `bg`.
int inkCount(const Ref<UIImage>& img, CGRect r, uint32_t bg) {
    // Takes one sample per point, so at scale 2 it sees one pixel in four, and the limits in the
    // tests count samples, not pixels. The comparison is exact: a softened edge pixel counts as
    // ink too.
    int n = 0;
    for (CGFloat y = r.origin.y; y < CGRectGetMaxY(r); y += 1)
        for (CGFloat x = r.origin.x; x < CGRectGetMaxX(r); x += 1)
            if (px(img, x, y) != bg) ++n;
    return n;
}

// The frame is in the parent's coordinates. The pixel positions the tests expect are therefore the
// sums of the origins from the root down to the view.
Ref<UIView> box(CGRect frame, const Ref<UIColor>& colour) {
    auto v = std::make_shared<UIView>(frame);
    v->backgroundColor = colour;
    return v;
}

// Black to its edges and made in a context of its own. The tab bar test gives this one image to
// all its items, so differences in brightness come from how the bar draws each item.
Ref<UIImage> square(CGFloat edge) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(edge, edge), false, 1);
    UIColor::blackColor()->setFill();
    UIRectFill(CGRectMake(0, 0, edge, edge));
    auto img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return img;
}

// Colours in the order px() returns them: alpha in the top byte, then red, green and blue.
constexpr uint32_t kRed = 0xFFFF0000, kWhite = 0xFFFFFFFF;

// Fills a blue square of 4 points at its own origin and keeps the rectangle it was asked to draw.
// Because it draws at (0, 0), the place where the blue lands tells whether the context was moved
// to the view first.
class DrawsACross : public UIView {
public:
    using UIView::UIView;
    CGRect seen;
    void drawRect(CGRect rect) override {
        seen = rect;
        CGContextRef c = UIGraphicsGetCurrentContext();
        CGContextSetRGBFillColor(c, 0, 0, 1, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 4, 4));
    }
};
} // namespace

TEST(UIRendererTests, NestedFramesLandWhereTheySay) {
    auto root = box(CGRectMake(10, 10, 200, 200), UIColor::whiteColor());
    auto child = box(CGRectMake(30, 40, 50, 20), UIColor::redColor());
    root->addSubview(child);
    // The root at (10, 10) and the child at (30, 40) in it put the child at 40 to 90 across and 50
    // to 70 down. The samples lie half a point to either side of its edges, so a shift by one
    // point in any direction changes at least one of them. Scale 2 checks that positions are
    // scaled along with sizes.
    for (CGFloat scale : {1.0, 2.0}) {
        auto img = render(*root, CGSizeMake(220, 220), scale);
        EXPECT_EQ(px(img, 40.5, 50.5), kRed) << scale;     // child's top-left corner on screen
        EXPECT_EQ(px(img, 89.5, 69.5), kRed) << scale;     // its bottom-right corner
        EXPECT_EQ(px(img, 39.5, 50.5), kWhite) << scale;   // just left of it
        EXPECT_EQ(px(img, 90.5, 69.5), kWhite) << scale;   // just right of it
        EXPECT_EQ(px(img, 89.5, 70.5), kWhite) << scale;   // just below it
    }
}

// A scaled view grows about its centre; its frame stays where the layout put it.
TEST(UIRendererTests, AScaleTransformGrowsTheViewAboutItsCentre) {
    auto root = box(CGRectMake(0, 0, 200, 200), UIColor::whiteColor());
    auto child = box(CGRectMake(80, 80, 40, 40), UIColor::redColor()); // centre (100, 100)
    // Doubling 40 points about the centre (100, 100) gives 60 to 140 both ways. Growing from the
    // top-left corner would give 80 to 160 instead and leave the sample at (60.5, 60.5) white.
    child->transform = CGAffineTransformMakeScale(2, 2);
    root->addSubview(child);
    auto img = render(*root, CGSizeMake(200, 200), 1);
    EXPECT_EQ(px(img, 60.5, 60.5), kRed);    // the scaled top-left corner
    EXPECT_EQ(px(img, 139.5, 139.5), kRed);  // the scaled bottom-right corner
    EXPECT_EQ(px(img, 59.5, 100.5), kWhite); // just outside
    EXPECT_EQ(px(img, 140.5, 100.5), kWhite);
}

TEST(UIRendererTests, HiddenTransparentAndClippedViews) {
    // The colour called inside is read where the child lies over its parent, and overflow where
    // the child runs past the parent and has the black window behind it.
    struct Case { const char* what; std::function<void(UIView& parent, UIView& child)> set; uint32_t inside, overflow; };
    const Case cases[] = {
        {"shown", [](UIView&, UIView&) {}, kRed, kRed},
        {"hidden", [](UIView&, UIView& c) { c.setHidden(true); }, kWhite, 0xFF000000},
        {"alpha 0", [](UIView&, UIView& c) { c.alpha = 0; }, kWhite, 0xFF000000},
        {"hidden parent", [](UIView& p, UIView&) { p.setHidden(true); }, 0xFF000000, 0xFF000000},
        {"clipping parent", [](UIView& p, UIView&) { p.clipsToBounds = true; }, kRed, 0xFF000000},
        {"child placed at no number", [](UIView&, UIView& c) { c.setFrame(CGRectMake(NAN, 20, 60, 10)); }, kWhite, 0xFF000000},
    };
    for (const auto& c : cases) {
        auto window = box(CGRectMake(0, 0, 100, 100), UIColor::blackColor());
        // The parent covers 10 to 50 of the window both ways. The child starts at (30, 30) and
        // covers 30 to 90 across and 30 to 40 down, so (35, 35) lies in both views and (70, 35) in
        // the child alone.
        auto parent = box(CGRectMake(10, 10, 40, 40), UIColor::whiteColor());
        auto child = box(CGRectMake(20, 20, 60, 10), UIColor::redColor()); // runs past the parent
        window->addSubview(parent);
        parent->addSubview(child);
        c.set(*parent, *child);
        // A mark drawn last, checked in each case. It shows that the drawing went on after the
        // child: a frame that is not a number must neither stop nor displace the views that
        // follow.
        window->addSubview(box(CGRectMake(90, 90, 10, 10), UIColor::redColor())); // drawn after the child
        auto img = render(*window, CGSizeMake(100, 100));
        EXPECT_EQ(px(img, 95, 95), kRed) << c.what;
        EXPECT_EQ(px(img, 35, 35), c.inside) << c.what;
        EXPECT_EQ(px(img, 70, 35), c.overflow) << c.what;
    }
}

TEST(UIRendererTests, HalfTransparentViewBlendsWithWhatIsUnder) {
    auto root = box(CGRectMake(0, 0, 20, 20), UIColor::whiteColor());
    auto child = box(CGRectMake(0, 0, 20, 20), UIColor::blackColor());
    child->alpha = 0.5;
    root->addSubview(child);
    // Half black over white is 127.5; the tolerance of 3 leaves room for rounding in the blend.
    EXPECT_NEAR(brightness(px(render(*root, CGSizeMake(20, 20)), 10, 10)), 128, 3);
}

TEST(UIRendererTests, OwnDrawingRunsWithTheContextPushedAndTranslated) {
    auto root = box(CGRectMake(0, 0, 100, 100), UIColor::whiteColor());
    auto custom = std::make_shared<DrawsACross>(CGRectMake(50, 60, 20, 20));
    root->addSubview(custom);
    auto img = render(*root, CGSizeMake(100, 100));
    // (51, 61) is one point inside the view at (50, 60). The white pixel at (1, 1) shows that the
    // square was not drawn at the root's corner, where it would land if the context had not been
    // moved.
    EXPECT_EQ(px(img, 51, 61), 0xFF0000FFu);
    EXPECT_EQ(px(img, 1, 1), kWhite);
    EXPECT_EQ(custom->seen, CGRectMake(0, 0, 20, 20));
    // Drawing the view also clears its request to be redrawn.
    EXPECT_FALSE(custom->needsDisplay());
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr); // popped again
}

TEST(UIRendererTests, LabelTextStaysWithinItsWidth) {
    auto root = box(CGRectMake(0, 0, 300, 40), UIColor::whiteColor());
    auto label = std::make_shared<UILabel>(CGRectMake(10, 5, 100, 30));
    label->setText("A very long name that cannot possibly fit in a hundred points");
    label->font = UIFont::boldSystemFontOfSize(17);
    root->addSubview(label);
    auto img = render(*root, CGSizeMake(300, 40), 2);
    // Guards the next check: a label that drew nothing would pass that one too. The label ends at
    // x = 110, and the clear area starts at 111 to leave one point for the softened edge of a
    // letter.
    EXPECT_GT(inkCount(img, CGRectMake(10, 5, 100, 30), kWhite), 50);
    EXPECT_EQ(inkCount(img, CGRectMake(111, 0, 189, 40), kWhite), 0);
    // The recorded line is the truncated one.
    auto rec = CGContext::createRecording(CGSizeMake(300, 40));
    // A recording context goes through the same rendering but keeps a list of the drawing steps,
    // so the text and its rectangle can be read instead of being guessed from pixels.
    UIRenderer::renderView(rec.get(), *root);
    bool found = false;
    for (auto& r : rec->records())
        if (r.kind == CGDrawingRecord::Kind::Text) {
            found = true;
            EXPECT_NE(r.text.find("\u2026"), std::string::npos) << r.text;
            // The label's right edge is 10 + 100 = 110; the hundredth allows for floating-point
            // error.
            EXPECT_LE(CGRectGetMaxX(r.rect), 110.01);
        }
    EXPECT_TRUE(found);
}

TEST(UIRendererTests, DisabledTabItemIsDrawnDimmerThanAnEnabledOne) {
    auto bar = std::make_shared<UITabBar>(CGRectMake(0, 0, 320, 49));
    auto icon = square(24);
    // The three items have the same title and the same icon, so the state is all that can make
    // their areas differ in brightness.
    auto on = std::make_shared<UITabBarItem>(std::string("Merge"), icon, 0);
    auto off = std::make_shared<UITabBarItem>(std::string("Merge"), icon, 1);
    auto selected = std::make_shared<UITabBarItem>(std::string("Merge"), icon, 2);
    off->setEnabled(false);
    bar->setItems({on, off, selected});
    bar->setSelectedItem(selected);
    auto img = render(*bar, CGSizeMake(320, 49), 2);
    auto frames = UIRenderer::tabBarItemFrames(*bar);
    ASSERT_EQ(frames.size(), 3u);
    // A 20 point square about the middle of the item's slot. The slots come from the renderer's
    // own layout, so the test follows that layout instead of dividing the bar by itself.
    auto iconArea = [&](size_t i) { return CGRectMake(CGRectGetMidX(frames[i]) - 10, 8, 20, 20); };
    double enabled = meanBrightness(img, iconArea(0)), disabled = meanBrightness(img, iconArea(1));
    EXPECT_GT(enabled, disabled + 60) << enabled << " vs " << disabled;
    // The selected item is compared with the disabled one, not with the enabled one: which of
    // those two is brighter is left open.
    EXPECT_GT(meanBrightness(img, iconArea(2)), disabled + 60);
}

TEST(UIRendererTests, BadgesAndBarItemsAreRecordedWithTheirTexts) {
    auto bar = std::make_shared<UITabBar>(CGRectMake(0, 0, 320, 49));
    auto item = std::make_shared<UITabBarItem>(std::string("Merge"), nullptr, 0);
    item->badgeValue = std::string("12");
    bar->setItems({item});
    auto rec = CGContext::createRecording(CGSizeMake(320, 49));
    UIRenderer::renderView(rec.get(), *bar);
    std::vector<std::string> texts;
    for (auto& r : rec->records())
        if (r.kind == CGDrawingRecord::Kind::Text) texts.push_back(r.text);
    // Asks whether each text was drawn at all, not in which order, so the badge may come before or
    // after the title.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "12"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Merge"), texts.end());
}

// The More tab of a tab bar with more tabs than slots shows its image above its title, as the
// other tabs do.
TEST(UIRendererTests, TheMoreTabShowsItsImage) {
    resetUIKit();
    auto tabs = std::make_shared<UITabBarController>();
    tabs->init();
    tabs->setViewControllers(makeTabs({"A", "B", "C", "D", "E", "F", "G"}));
    // Has to hold before the last slot is read: without a More tab, the last slot would belong to
    // an ordinary one.
    ASSERT_TRUE(tabs->hasMoreTab());
    UITabBar& bar = *tabs->tabBar();
    bar.setFrame(CGRectMake(0, 0, 320, 49));
    auto rec = CGContext::createRecording(CGSizeMake(320, 49));
    UIRenderer::renderView(rec.get(), bar);
    const CGRect more = UIRenderer::tabBarItemFrames(bar).back();
    bool image = false, title = false;
    for (auto& r : rec->records()) {
        // Leaves out what was drawn outside the last slot, so that another tab's image or title
        // cannot satisfy the checks.
        if (!CGRectIntersectsRect(r.rect, more)) continue;
        if (r.kind == CGDrawingRecord::Kind::Image && r.imageName == "more") image = true;
        if (r.kind == CGDrawingRecord::Kind::Text && r.text == "More") title = true;
    }
    EXPECT_TRUE(image);
    EXPECT_TRUE(title);
    resetUIKit();
}

TEST(UIRendererTests, ToolbarSpacesPushItemsApart) {
    UIToolbar bar(CGRectMake(0, 0, 320, 44));
    auto a = UIBarButtonItem::itemWithTitle(std::string("Find"), UIBarButtonItemStyleBordered);
    auto b = UIBarButtonItem::itemWithTitle(std::string("Merge"), UIBarButtonItemStyleBordered);
    bar.setItems({a, UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace), b});
    // Three items but two slots: a flexible space takes part in the layout and gets no slot of its
    // own.
    auto slots = UIRenderer::toolbarSlots(bar);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].item, a);
    // The outer items keep 6 points from the ends of the bar, the right one ending at 320 - 6 =
    // 314. The flexible space takes up what remains between them.
    EXPECT_NEAR(slots[0].frame.origin.x, 6, 0.01);
    EXPECT_NEAR(CGRectGetMaxX(slots[1].frame), 314, 0.01);
    EXPECT_FALSE(CGRectIntersectsRect(slots[0].frame, slots[1].frame));
}

// A bar too narrow for its items closes them up and sets their titles smaller, down to the
// floor; what still does not fit goes, from the end, behind "More". No slot leaves the bar, no
// two overlap, and every item stays reachable.
TEST(UIRendererTests, ToolbarItemsCloseUpShrinkThenOverflowIntoMore) {
    auto flex = [] { return UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace); };
    struct Case {
        const char* what;
        std::vector<std::string> titles;
        CGFloat width;
        size_t shown;      // items of the list drawn
        bool smaller;      // titles set below the bar's 13 points
    } cases[] = {
        {"room to spare", {"Add", "Copy", "Delete"}, 320, 3, false},
        {"six items on a phone", {"Add", "Copy", "Delete", "Move", "All", "Action"}, 320, 6, true},
        {"six Japanese items on a phone", {"追加", "コピー", "削除", "移動", "すべて", "アクション"}, 320, 6, true},
        {"too many at the floor", {"Add", "Copy", "Delete", "Move", "All", "Action", "Rename", "Duplicate"}, 320, 5, true},
        {"one item wider than the bar", {"A title longer than any tool bar could hold at all"}, 120, 1, true},
        {"the first item cut beside More", {"A title longer than any tool bar could hold at all", "Copy"}, 120, 1, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        UIToolbar bar(CGRectMake(0, 0, k.width, 44));
        std::vector<Ref<UIBarButtonItem>> items, titled;
        // Each title goes into both lists: into items behind a flexible space, as the bar gets it,
        // and into titled alone. Since spaces have no slot, titled is the list the slots are
        // compared with.
        for (const auto& t : k.titles) {
            items.push_back(flex());
            titled.push_back(UIBarButtonItem::itemWithTitle(t, UIBarButtonItemStyleBordered, [](UIBarButtonItem*) {}));
            items.push_back(titled.back());
        }
        bar.setItems(items);
        const auto slots = UIRenderer::toolbarSlots(bar);
        const bool overflows = k.shown < titled.size();
        // More takes a slot of its own when something is hidden. With eight titles and five shown
        // there are six slots, and the last three items are the overflowing ones.
        ASSERT_EQ(slots.size(), k.shown + (overflows ? 1 : 0));
        for (size_t i = 0; i < k.shown; ++i) EXPECT_EQ(slots[i].item, titled[i]);
        if (overflows) {
            EXPECT_EQ(slots.back().item, bar.overflowItem());
            EXPECT_EQ(bar.overflowItem()->displayTitle(), "More");
            EXPECT_EQ(bar.overflowingItems(), std::vector<Ref<UIBarButtonItem>>(titled.begin() + (long)k.shown, titled.end()));
        } else {
            EXPECT_TRUE(bar.overflowingItems().empty());
        }
        for (size_t i = 0; i < slots.size(); ++i) {
            EXPECT_TRUE(CGRectContainsRect(bar.bounds(), slots[i].frame)) << i;
            if (i > 0) {
                // Neighbouring slots may touch but not overlap, hence less than or equal.
                EXPECT_LE(CGRectGetMaxX(slots[i - 1].frame), slots[i].frame.origin.x) << i;
            }
            // The floor applies to each slot, More included, and the next check wants the same
            // answer from all of them: in each case either every title is below 13 points or none
            // is.
            EXPECT_GE(slots[i].titleSize, UIRenderer::smallestFittingSize(13));
            EXPECT_EQ(slots[i].titleSize < 13, k.smaller);
        }
        // Each title shows whole in its slot.
        auto rec = CGContext::createRecording(bar.bounds().size);
        UIRenderer::renderView(rec.get(), bar);
        // The first title of a list is left out of this check. In the two cases with an overlong
        // title it comes first, and even the floor cannot show it whole; the other titles have to
        // appear uncut.
        for (auto& r : rec->records())
            if (r.kind == CGDrawingRecord::Kind::Text && r.wholeText != k.titles.front()) {
                EXPECT_FALSE(r.cut) << r.wholeText;
            }
    }
}

TEST(UIRendererTests, MoreListsTheHiddenItemsAndRunsTheOneChosen) {
    testapp::resetUIKit();
    auto root = std::make_shared<UIViewController>();
    auto window = testapp::showInWindow(root);
    auto bar = std::make_shared<UIToolbar>(CGRectMake(0, 436, 320, 44));
    root->view()->addSubview(bar);
    std::vector<std::string> ran;
    std::vector<Ref<UIBarButtonItem>> items;
    // Each action adds its own title to ran, which tells afterwards which item was run. The title
    // pointer is captured by copy because it changes with each turn of the loop.
    for (const char* t : {"Add", "Copy", "Delete", "Move", "All", "Action", "Rename", "Duplicate"})
        items.push_back(UIBarButtonItem::itemWithTitle(std::string(t), UIBarButtonItemStyleBordered,
                                                       [&ran, t](UIBarButtonItem*) { ran.push_back(t); }));
    items[6]->enabled = false; // "Rename": not offered while disabled
    bar->setItems(items);
    // Five of the eight fit, so Action, Rename and Duplicate are hidden. The disabled Rename still
    // counts as overflowing; it is the list opened by More that leaves it out.
    ASSERT_EQ(bar->overflowingItems().size(), 3u);
    // More is on while at least one hidden item is enabled, here Action and Duplicate.
    EXPECT_TRUE(bar->overflowItem()->isEnabled());
    ASSERT_TRUE(UIAutomation::tapButton("More")) << UIAutomation::screenText();
    const std::string screen = UIAutomation::screenText();
    EXPECT_NE(screen.find("[Action]"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[Duplicate]"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("[Rename]"), std::string::npos) << screen;
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Duplicate")) << screen;
    // One entry and no more: opening the list ran nothing by itself, and the choice ran its item
    // once.
    EXPECT_EQ(ran, std::vector<std::string>{"Duplicate"});
    // Nothing hidden is enabled: "More" is off.
    for (size_t i = 5; i < items.size(); ++i) items[i]->enabled = false;
    // The result is dropped. The slots are worked out again so that the state of More is judged
    // after the items were switched off.
    UIRenderer::toolbarSlots(*bar);
    EXPECT_FALSE(bar->overflowItem()->isEnabled());
    testapp::resetUIKit();
}

// Shows three tabs in a window, the first with three named rows, for tests that render the window
// as a whole instead of a single view.
class RenderedScreens : public testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
        tabs->init();
        auto controllers = makeTabs({"Contacts", "Groups", "Events"});
        // The casts are not checked at run time. They rely on makeTabs giving navigation
        // controllers with a ListScreen as the first screen, so a change there has to be followed
        // here. The rows are set before the window is shown.
        auto list = std::static_pointer_cast<ListScreen>(
            std::static_pointer_cast<UINavigationController>(controllers[0])->viewControllers()[0]);
        list->rows = {"Anna", "Carl Dahl", "Eva Fisk"};
        tabs->setViewControllers(controllers);
        window = showInWindow(tabs);
    }
    void TearDown() override { resetUIKit(); }
    // Both are members so that they live through the whole test. TearDown runs before members are
    // destroyed, so UIKit is reset while they still exist.
    Ref<UITabBarController> tabs = std::make_shared<UITabBarController>();
    Ref<UIWindow> window;
};

TEST_F(RenderedScreens, ScreenshotHasTheScreensSizeAndItsRegions) {
    TemporaryFolder folder;
    std::string path = folder.file("shot.png");
    std::string why;
    // The reason is printed if this fails, and the test stops, since everything below reads the
    // saved file.
    ASSERT_TRUE(renderScreenshot(path, &why)) << why;
    auto img = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(img);
    CGSize screen = window->bounds().size;
    // A screenshot has two pixels per point: a width of 320 points gives 640 pixels. This is why
    // the reader below doubles its coordinates.
    EXPECT_EQ(img->CGImage()->width(), (size_t)(screen.width * 2));
    EXPECT_EQ(img->CGImage()->height(), (size_t)(screen.height * 2));
    auto at = [&](CGFloat x, CGFloat y) { return img->CGImage()->pixel((size_t)(x * 2), (size_t)(y * 2)); };
    // The image read from the file is wrapped at scale 2 so that the helpers can be given points.
    // The rectangle starts at y = 22, just under the 20 points of the status bar, and stays at the
    // left edge, away from the title.
    double navBar = meanBrightness(UIImage::imageWithCGImageScale(img->CGImage(), 2), CGRectMake(0, 22, 40, 20));
    double tabBar = meanBrightness(UIImage::imageWithCGImageScale(img->CGImage(), 2),
                                   CGRectMake(0, screen.height - 10, 40, 8));
    double rows = meanBrightness(UIImage::imageWithCGImageScale(img->CGImage(), 2), CGRectMake(0, 200, screen.width, 100));
    EXPECT_LT(navBar, 100);
    EXPECT_LT(tabBar, 100);
    EXPECT_GT(rows, 200); // empty rows are white
    // Each of the three rows shows ink (its text) in its left half.
    auto full = UIImage::imageWithCGImageScale(img->CGImage(), 2);
    for (int row = 0; row < 3; ++row) {
        CGFloat top = 64 + 44 * row; // under the status bar and the navigation bar
        // The background is read from the row itself, at x = 5 beside the text, so the count does
        // not depend on the row's colour. For the second row top is 64 + 44 = 108, and the band
        // runs from 116 to 144.
        EXPECT_GT(inkCount(full, CGRectMake(10, top + 8, 150, 28), at(5, top + 22)), 20) << row;
    }
}

// A screenshot that cannot be saved says the system's reason and leaves no file.
TEST_F(RenderedScreens, AScreenshotThatCannotBeSavedSaysWhy) {
    TemporaryFolder folder;
    struct Case {
        std::string path;
        const char* reason;
    };
    // Two ways for a save to fail: the folder to write into does not exist, and the path is itself
    // a folder.
    const Case cases[] = {
        {folder.file("no such folder/shot.png"), "No such file or directory"},
        {folder.path(), "Is a directory"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(renderScreenshot(c.path, &why)) << c.path;
        // The whole message is compared: the path as it was given, then the system's own words for
        // the error.
        EXPECT_EQ(why, "cannot write " + c.path + ": " + c.reason);
    }
    // A failed save must not create the missing folder on its way.
    EXPECT_FALSE(std::filesystem::exists(folder.file("no such folder")));
}

TEST_F(RenderedScreens, AnAlertDimsWhatIsUnderIt) {
    // Has to be taken before the alert is shown, since the check compares the same patch of the
    // window with and without it.
    auto before = UIRenderer::imageOfKeyWindow(1);
    UIAlertView::make(std::string("Delete contact?"), std::string("This cannot be undone."), nullptr,
                      std::string("Cancel"), {"Delete"})->show();
    auto after = UIRenderer::imageOfKeyWindow(1);
    ASSERT_TRUE(before && after);
    CGRect rowsArea = CGRectMake(0, 300, 40, 40); // outside the alert box
    // The difference of 60 on a scale of 255 asks for a clear dimming, not a slight change of
    // shade.
    EXPECT_LT(meanBrightness(after, rowsArea), meanBrightness(before, rowsArea) - 60);
    auto alert = UIOverlayStack::top();
    ASSERT_TRUE(alert);
    auto buttons = UIRenderer::overlayButtonFrames(*alert);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_LT(buttons[0].origin.x, buttons[1].origin.x); // cancel on the left
    // A null view converts to window coordinates. The button and the alert are both converted, so
    // the two rectangles can be compared.
    CGRect onScreen = alert->convertRectToView(buttons[1], nullptr);
    EXPECT_TRUE(CGRectContainsRect(alert->convertRectToView(alert->bounds(), nullptr), onScreen));
}

TEST(UIRendererTests, NoKeyWindowNoScreenshot) {
    resetUIKit();
    // The test needs a state without a key window. If a window is still there after the reset, the
    // case cannot be set up, and it is skipped instead of failed.
    if (UIWindow::keyWindow()) GTEST_SKIP() << "a key window is left from another test";
    EXPECT_FALSE(renderScreenshot("/nonexistent-folder/x.png"));
}

TEST(UIRendererTests, WebViewShowsAPdfPageFittedToItsWidth) {
    // A one-page PDF (200 x 100 points): the left half red, the right half blue.
    TemporaryFolder folder;
    std::string path = folder.file("help.pdf");
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 200, 100);
    cairo_t* cr = cairo_create(pdf);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 100, 100);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 100, 0, 100, 100);
    cairo_fill(cr);
    // The context holds a reference to the surface, so it is released first. Releasing the surface
    // then finishes the PDF, which has to be complete on disk before the web view opens it.
    cairo_destroy(cr);
    cairo_surface_destroy(pdf);

    auto root = box(CGRectMake(0, 0, 320, 300), UIColor::whiteColor());
    auto web = std::make_shared<UIWebView>(CGRectMake(0, 20, 320, 280));
    root->addSubview(web);
    web->loadRequest(NSURLRequest::requestWithURL(NSURL::fileURLWithPath(path)));
    // Loading ends through the main loop, so the test has to run the loop itself. The limit keeps
    // a load that does not end from hanging the test.
    runMainLoopUntil([&] { return !web->isLoading(); }, 5);
    ASSERT_EQ(web->pdfPath(), path);
    // The web view starts at y = 20, so the page covers 20 to 180 on screen. Its colours meet at x
    // = 160: the sample at 40 is in the left half, the one at 280 in the right, and y = 190 is ten
    // points below the page.
    auto img = render(*root, CGSizeMake(320, 300));
    // Scaled by 320 / 200: the page is 160 points high, red then blue across.
    EXPECT_EQ(px(img, 40, 100), kRed);
    EXPECT_EQ(px(img, 280, 100), 0xFF0000FFu);
    EXPECT_EQ(px(img, 40, 20 + 170), kWhite); // below the page
}

namespace {
// Returns the list by value, because the recording context is released when the function ends.
std::vector<CGDrawingRecord> recordsOf(UIView& root, CGSize size) {
    auto rec = CGContext::createRecording(size);
    UIRenderer::renderView(rec.get(), root);
    return rec->records();
}

// Compares with the text as it was drawn, so a text shortened with an ellipsis is not found under
// its full wording. Gives the first match, or null. The result points into the list passed in,
// which has to stay alive and unchanged while it is used.
const CGDrawingRecord* textRecord(const std::vector<CGDrawingRecord>& records, const std::string& text) {
    for (auto& r : records)
        if (r.kind == CGDrawingRecord::Kind::Text && r.text == text) return &r;
    return nullptr;
}

// Two sections of two rows. The headers are A and B but the index lists A, B and C, so C marks
// something that the index alone draws. Row 0 of each section has a check mark.
struct Letters : UITableViewDataSource {
    long numberOfSectionsInTableView(UITableView&) override { return 2; }
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 2; }
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, long s) override {
        return std::string(s == 0 ? "A" : "B");
    }
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override { return {"A", "B", "C"}; }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("c");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string("c"));
        // A cell from the queue still carries the text and accessory of the row it showed before.
        // Both are therefore set each time, and the accessory is set to none where there is no
        // check mark.
        cell->textLabel()->setText(std::string(p.section == 0 ? "Anna " : "Bo ") + std::to_string(p.row));
        cell->accessoryType = p.row == 0 ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone;
        return cell;
    }
};
} // namespace

TEST(UIRendererTests, TableHeadersIndexCheckMarksAndSelection) {
    Letters letters;
    resetUIKit();
    auto root = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 400));
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400));
    table->setDataSource(&letters);
    root->addSubview(table);
    root->makeKeyAndVisible();
    table->reloadData();
    // The row comes before the section in this call: it selects the second row of the second
    // section, "Bo 1".
    table->selectRowAtIndexPathAnimatedScrollPosition(NSIndexPath::indexPathForRowInSection(1, 1), false,
                                                      UITableViewScrollPositionNone);
    auto records = recordsOf(*root, CGSizeMake(320, 400));
    // Section titles in their header rows.
    for (long s = 0; s < 2; ++s) {
        // A and B are drawn twice, as headers and in the index. textRecord gives the first match,
        // and that one has to be the header's.
        auto r = textRecord(records, s == 0 ? "A" : "B");
        ASSERT_TRUE(r) << s;
        CGRect header = table->rectForHeaderInSection(s);
        EXPECT_TRUE(CGRectIntersectsRect(r->rect, header)) << s;
    }
    // The index titles float at the right edge; "C" only appears there.
    auto c = textRecord(records, "C");
    ASSERT_TRUE(c);
    EXPECT_GE(c->rect.origin.x, 300);
    // A check mark is a stroke at the right end of each checked row, and only there.
    int checks = 0;
    // Picks strokes that start right of x = 280 and are more than 8 points high, which leaves out
    // flat lines such as the separators.
    for (auto& r : records)
        if (r.kind == CGDrawingRecord::Kind::StrokePath && r.rect.origin.x > 280 && r.rect.size.height > 8) {
            ++checks;
            // The arguments are row, then section. These are the first rows of section 0 and of
            // section 1, the two that Letters gives a check mark.
            CGRect row0 = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
            CGRect row1 = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 1));
            EXPECT_TRUE(CGRectIntersectsRect(r.rect, row0) || CGRectIntersectsRect(r.rect, row1));
        }
    EXPECT_EQ(checks, 2);
    // The selected row is filled with the accent colour and its text turns white.
    CGRect selected = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 1));
    // The accent colour is recognised by a strong blue and a weak red channel, not by exact
    // values. The rectangle, though, has to be exactly the selected row's.
    bool filled = false;
    for (auto& r : records)
        if (r.kind == CGDrawingRecord::Kind::FillRect && CGRectEqualToRect(r.rect, selected) && r.color[2] > 0.7 &&
            r.color[0] < 0.3)
            filled = true;
    EXPECT_TRUE(filled);
    auto text = textRecord(records, "Bo 1");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->color, (std::array<CGFloat, 4>{1, 1, 1, 1}));
    // The ordinary row serves as a comparison: its text has another colour, so white comes from
    // the selection.
    EXPECT_NE(textRecord(records, "Anna 0")->color, text->color);
    resetUIKit();
}

// A grouped table draws its rows inside inset groups; the row texts and section titles keep
// clear of the group's border. Drawn right after reloadData, with no layout pass before.
TEST(UIRendererTests, GroupedRowsAreDrawnInsideTheirInsetGroups) {
    Letters letters;
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStyleGrouped);
    table->setDataSource(&letters);
    table->reloadData();
    auto records = recordsOf(*table, CGSizeMake(320, 400));
    CGRect first = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
    // The groups are inset by 10 points, so in a table 320 wide they run from 10 to 310. The
    // limits for the texts below follow from that.
    ASSERT_EQ(first.origin.x, 10);
    for (const char* text : {"Anna 0", "Anna 1", "Bo 0", "A", "B"}) {
        SCOPED_TRACE(text);
        auto r = textRecord(records, text);
        ASSERT_TRUE(r);
        EXPECT_GE(r->rect.origin.x, 20) << "the text starts inside the group, clear of its border";
        EXPECT_LE(CGRectGetMaxX(r->rect), 310);
    }
    // The white group behind section 0's rows covers exactly the inset rows.
    CGRect group = CGRectUnion(first, table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 0)));
    group.size.height = 88;
    bool groupFilled = false;
    for (auto& r : records)
        if (r.kind == CGDrawingRecord::Kind::FillPath && CGRectEqualToRect(r.rect, group) && r.color[0] > 0.99)
            groupFilled = true;
    EXPECT_TRUE(groupFilled);
    // On pixels: the margin beside the group stays the table's background.
    auto img = render(*table, CGSizeMake(320, 400), 2);
    // x = 4 and x = 316 lie in the margins on either side of the group and have to match. The last
    // sample is inside the group, 15 points above the row's middle, to keep off the line where the
    // text stands.
    EXPECT_EQ(px(img, 4, CGRectGetMidY(first)), px(img, 316, CGRectGetMidY(first)));
    EXPECT_NE(px(img, 4, CGRectGetMidY(first)), px(img, 160, CGRectGetMidY(first) - 15));
}

// The date picker is drawn as wheels side by side, each with its selected row in the band
// across the middle, larger and darker than the rows above and below.
TEST(UIRendererTests, DatePickerDrawsItsWheelsWithTheSelectedRowsInTheBand) {
    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 0, 320, 216));
    picker->locale = NSLocale::localeWithLocaleIdentifier("en_US");
    // The zone is fixed because the moment below is 21:07 on 31 March in UTC. A zone three hours
    // or more ahead would already show 1 April, and the expected texts would be wrong.
    picker->timeZone = NSTimeZone::timeZoneWithName("UTC");
    picker->datePickerMode = UIDatePickerModeDate;
    picker->setDate(NSDate::dateWithTimeIntervalSince1970(1711919220)); // 31 March 2024
    auto records = recordsOf(*picker, CGSizeMake(320, 216));
    auto march = textRecord(records, "March"), day = textRecord(records, "31"), year = textRecord(records, "2024");
    auto april = textRecord(records, "April"), before = textRecord(records, "2023");
    ASSERT_TRUE(march && day && year && april && before);
    for (auto* selected : {march, day, year}) {
        // The picker is 216 points high, so its middle is at 108. A selected text has to reach
        // across that line, starting at or above it and ending at or below it.
        EXPECT_LE(selected->rect.origin.y, 108);
        EXPECT_GE(CGRectGetMaxY(selected->rect), 108) << selected->text << " lies in the middle band";
        EXPECT_GT(selected->fontSize, april->fontSize);
    }
    EXPECT_LT(CGRectGetMaxX(march->rect), day->rect.origin.x) << "month, day, year from left to right";
    EXPECT_LT(CGRectGetMaxX(day->rect), year->rect.origin.x);
    EXPECT_GT(april->rect.origin.y, march->rect.origin.y) << "the next month below";
    EXPECT_LT(before->rect.origin.y, year->rect.origin.y) << "the year before above";
    // Disabled, the selected rows are drawn in the dimmer colour.
    picker->setEnabled(false);
    auto dim = recordsOf(*picker, CGSizeMake(320, 216));
    // A higher red value than before means a paler text; the exact shade is left open.
    EXPECT_GT(textRecord(dim, "March")->color[0], march->color[0]);
}

// A selected row too wide for its wheel in the large bold font is drawn smaller, whole, rather
// than losing its end: the day of a date-and-time wheel stays readable in the band.
TEST(UIRendererTests, ASelectedWheelRowShrinksToShowItsWholeText) {
    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 0, 320, 216));
    picker->locale = NSLocale::localeWithLocaleIdentifier("en_US");
    picker->timeZone = NSTimeZone::timeZoneWithName("UTC");
    picker->datePickerMode = UIDatePickerModeDateAndTime;
    picker->setDate(NSDate::dateWithTimeIntervalSince1970(1773133200)); // Tuesday 10 March 2026, 09:00
    auto records = recordsOf(*picker, CGSizeMake(320, 216));
    auto selected = textRecord(records, "Tue, Mar 10"), below = textRecord(records, "Wed, Mar 11");
    auto hour = textRecord(records, "9");
    ASSERT_TRUE(selected && below && hour);
    // The two fits are told apart by size. The long day text may shrink, but not below its
    // neighbours, while the short hour has room and stays at 20.
    EXPECT_GE(selected->fontSize, below->fontSize) << "no smaller than the rows around it";
    EXPECT_LT(CGRectGetMaxX(selected->rect), hour->rect.origin.x) << "within its own wheel";
    EXPECT_EQ(hour->fontSize, 20) << "a row that fits keeps the large font";
}

TEST(UIRendererTests, ButtonTitlesFollowTheState) {
    struct Case { const char* what; std::function<void(UIButton&)> set; bool grey; };
    const Case cases[] = {
        {"normal", [](UIButton&) {}, false},
        {"disabled", [](UIButton& b) { b.setEnabled(false); }, true},
        {"disabled with its own colour", [](UIButton& b) {
             b.setEnabled(false);
             // Disabled like the case before it, but with a colour of its own for that state,
             // which has to win over the usual grey.
             b.setTitleColorForState(UIColor::redColor(), UIControlStateDisabled);
         }, false},
    };
    for (const auto& c : cases) {
        auto root = box(CGRectMake(0, 0, 200, 60), UIColor::whiteColor());
        auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setFrame(CGRectMake(10, 10, 180, 40));
        button->setTitleForState("Find", UIControlStateNormal);
        root->addSubview(button);
        c.set(*button);
        auto records = recordsOf(*root, CGSizeMake(200, 60));
        auto t = textRecord(records, "Find");
        ASSERT_TRUE(t) << c.what;
        // Grey here means three channels within 0.05 of each other and a red value above 0.4.
        // Without the second condition a black title would count as grey.
        bool grey = std::fabs(t->color[0] - t->color[1]) < 0.05 && std::fabs(t->color[1] - t->color[2]) < 0.05 &&
                    t->color[0] > 0.4;
        EXPECT_EQ(grey, c.grey) << c.what;
        EXPECT_TRUE(CGRectContainsRect(CGRectMake(10, 10, 180, 40), t->rect)) << c.what;
    }
}

TEST(UIRendererTests, ATurnedTabletIsShownAcross) {
    Device::useTemporaryFolder();
    resetUIKit();
    // Set before the window is made, so that its views are laid out for the tablet's screen from
    // the start.
    Device::current().setIdiom(DeviceIdiom::Tablet);
    auto list = makeList("Contacts", {"Anna"});
    auto window = showInWindow(UINavigationController::withRootViewController(list));
    auto portrait = UIRenderer::imageOfKeyWindow(1);
    ASSERT_TRUE(UIAutomation::rotate("landscape-left").ok);
    auto across = UIRenderer::imageOfKeyWindow(1);
    ASSERT_TRUE(portrait && across);
    EXPECT_EQ(portrait->size(), CGSizeMake(768, 1024));
    // The image changes its proportions, from 768 by 1024 to 1024 by 768. A bar that had kept its
    // upright width would end at x = 768, well short of the sample taken at 1010.
    EXPECT_EQ(across->size(), CGSizeMake(1024, 768));
    // The navigation bar runs the whole width: dark at the far right too.
    EXPECT_LT(brightness(px(across, 1010, 40)), 100);
    // The device is shared between tests, so it is turned back and made a phone again before the
    // reset; later tests count on a phone's measures.
    UIAutomation::rotate("portrait");
    Device::current().setIdiom(DeviceIdiom::Phone);
    resetUIKit();
}

namespace {
// Rows whose content views are painted opaque from edge to edge, as the drawn contact rows are.
struct OpaqueRows : UITableViewDataSource {
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 3; }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string("o"));
        cell->contentView()->backgroundColor = UIColor::whiteColor();
        return cell;
    }
};
} // namespace

// The separator between rows stays visible over a content view as tall as the cell.
TEST(UIRendererTests, SeparatorsShowOverOpaqueContentViews) {
    OpaqueRows rows;
    resetUIKit();
    auto root = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 200));
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 200));
    table->setDataSource(&rows);
    root->addSubview(table);
    root->makeKeyAndVisible();
    table->reloadData();
    auto img = render(*root, CGSizeMake(320, 200), 2);
    CGRect row0 = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
    CGFloat y = CGRectGetMaxY(row0) - 0.25;
    EXPECT_LT(brightness(px(img, 160, y)), 250) << "no separator under the first row";
    // The middle of the same row is pure white, so the darker pixel at its edge is the line and
    // not the row's own colour.
    EXPECT_EQ(px(img, 160, CGRectGetMidY(row0)), kWhite);
    resetUIKit();
}

namespace {
// The lowest top of the shown buttons of an overlay, in its own coordinates.
CGFloat buttonsTop(const std::vector<CGRect>& frames) {
    // An empty frame means a button that is not shown, so it is passed over. If there is none to
    // show, the result stays at 1e9 and fails the upper limit in the alert test.
    CGFloat top = 1e9;
    for (auto& f : frames)
        if (!CGRectIsEmpty(f)) top = std::min(top, f.origin.y);
    return top;
}

CGFloat fullHeight(const std::string& text, const Ref<UIFont>& f, CGFloat width) {
    // The height limit is set so large that the width alone breaks the lines. The result is the
    // height the whole text needs, with nothing cut.
    return sizeWithFontConstrainedToSize(text, f, CGSizeMake(width, 100000)).height;
}
} // namespace

// An alert shows its whole title (wrapped, its line breaks kept) above the message and the
// buttons, and stays on screen: when the texts overfill it, the message is cut, not the title.
TEST(UIRendererTests, AlertsShowTheirWholeTitleAndKeepButtonsUnderTheTexts) {
    // Holds a line break inside, a line that begins with a blank, and a break and a blank at the
    // end. One title thus tries out the wrapping, the kept breaks and the trimmed end.
    const std::string permission = "App needs permission to access your contacts.\n Please go to iPhone Settings, then "
                                   "Privacy > Contacts, turn on  this app.\n ";
    std::string longMessage;
    // Makes 60 sentences of 47 characters, 2820 in all, which is more than the screen can hold
    // beside the title and buttons. It is the one text in the table expected to be cut.
    for (int i = 0; i < 60; ++i) longMessage += "Every line of this message says a little more. ";
    struct Case {
        std::string title;
        std::optional<std::string> message;
        std::vector<std::string> others;
        bool messageCut;
    } cases[] = {
        {permission, std::nullopt, {}, false},
        {permission, std::string("Short message."), {"Settings"}, false},
        {"Welcome", std::string("Keeps your contacts tidy.\n\nBack up first.\n"), {"OK", "Cancel"}, false},
        {permission, longMessage, {"One", "Two"}, true},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.title + " / " + k.message.value_or("-").substr(0, 20));
        resetUIKit();
        auto alert = UIAlertView::make(k.title, k.message, nullptr, std::string("OK"), k.others);
        alert->show();
        CGRect screen = UIScreen::mainScreen().bounds();
        auto records = recordsOf(*alert, screen.size);
        CGRect box = alert->convertRectToView(UIRenderer::alertBoxRect(*alert), nullptr);
        // The box keeps at least 20 points clear of the top and of the bottom of the screen,
        // however long the texts are.
        EXPECT_GE(box.origin.y, 20) << k.title;
        EXPECT_LE(CGRectGetMaxY(box), screen.size.height - 20);
        // The blank that ends the title is not drawn.
        const std::string shownTitle = k.title.substr(0, k.title.find_last_not_of(" \n") + 1);
        auto title = textRecord(records, shownTitle);
        ASSERT_TRUE(title);
        // The texts have the width of the box less 24 points. The height needed at that width is
        // measured separately, so a title drawn with a line missing would come out too low.
        EXPECT_GE(title->rect.size.height, fullHeight(shownTitle, UIFont::boldSystemFontOfSize(17), box.size.width - 24));
        if (k.title == permission) {
            EXPECT_GE(title->rect.size.height, 4 * UIFont::boldSystemFontOfSize(17)->lineHeight() - 1);
        }
        CGFloat textBottom = CGRectGetMaxY(title->rect);
        if (k.message) {
            const std::string shownMessage = k.message->substr(0, k.message->find_last_not_of(" \n") + 1);
            auto message = textRecord(records, shownMessage);
            ASSERT_TRUE(message);
            EXPECT_GE(message->rect.origin.y, textBottom);
            // The record of a cut message still holds the full string, which is why it was found
            // above. The cut shows in the height instead: less than the text needs at the font
            // size it was drawn with.
            bool cut = message->rect.size.height <
                       fullHeight(shownMessage, UIFont::systemFontOfSize(message->fontSize), box.size.width - 24);
            EXPECT_EQ(cut, k.messageCut);
            // The buttons have to start below the lowest text, which is the message if there is
            // one and the title otherwise.
            textBottom = CGRectGetMaxY(message->rect);
        }
        // The buttons that are drawn (and tapped) lie in the box, under the texts.
        auto frames = UIRenderer::overlayButtonFrames(*alert);
        // The cancel button is passed separately and adds one to the others: two others give three
        // frames.
        ASSERT_EQ(frames.size(), 1 + k.others.size());
        // The rectangle's size does not matter here; it serves to carry the y coordinate from the
        // alert to the window.
        CGFloat top = alert->convertRectToView(CGRectMake(0, buttonsTop(frames), 1, 1), nullptr).origin.y;
        EXPECT_GE(top, textBottom);
        EXPECT_LT(top, textBottom + 20); // no empty band above the buttons
        for (auto& f : frames) EXPECT_TRUE(CGRectContainsRect(box, alert->convertRectToView(f, nullptr)));
    }
    resetUIKit();
}

// An action sheet grows upwards to show its title's every line above its buttons.
TEST(UIRendererTests, ActionSheetsGrowToShowTheirWholeTitle) {
    resetUIKit();
    const std::string title = "Please backup the Address Book before removing.\nChoose OK to start removing";
    auto sheet = UIActionSheet::make(title, nullptr, std::string("Cancel"), std::nullopt, {"OK"});
    sheet->showInView(nullptr);
    CGRect screen = UIScreen::mainScreen().bounds();
    auto records = recordsOf(*sheet, screen.size);
    auto drawn = textRecord(records, title);
    ASSERT_TRUE(drawn);
    // The title has one line break, so it needs two lines at the least, before any wrapping. One
    // point is allowed for rounding.
    EXPECT_GE(drawn->rect.size.height, 2 * UIFont::systemFontOfSize(13)->lineHeight() - 1);
    EXPECT_GE(drawn->rect.size.height, fullHeight(title, UIFont::systemFontOfSize(13), screen.size.width - 24));
    CGRect box = sheet->convertRectToView(UIRenderer::actionSheetBoxRect(*sheet), nullptr);
    // The lower edge stays on the bottom of the screen, so a longer title moves the upper edge
    // alone, and that has to stay at least 20 points from the top.
    EXPECT_EQ(CGRectGetMaxY(box), screen.size.height);
    EXPECT_GE(box.origin.y, 20);
    EXPECT_LE(box.origin.y, drawn->rect.origin.y);
    auto frames = UIRenderer::overlayButtonFrames(*sheet);
    ASSERT_EQ(frames.size(), 2u);
    for (auto& f : frames) {
        CGRect onScreen = sheet->convertRectToView(f, nullptr);
        EXPECT_GE(onScreen.origin.y, CGRectGetMaxY(drawn->rect));
        EXPECT_TRUE(CGRectContainsRect(box, onScreen));
        // What is drawn as the button is what a tap hits.
        bool filled = false;
        for (auto& r : records)
            if (r.kind == CGDrawingRecord::Kind::FillPath && CGRectEqualToRect(r.rect, onScreen)) filled = true;
        EXPECT_TRUE(filled);
    }
    // Closed without animation, so that no running animation is left when UIKit is reset.
    sheet->dismissWithClickedButtonIndexAnimated(0, false);
    resetUIKit();
}

// Each cell style places and sizes its texts as a phone does: a subtitle row stacks a bold line
// over a smaller grey one, centred as a pair; a row without detail text centres its text; a
// value row puts its value on the right, a value-2 row a small label in a column on the left.
TEST(UIRendererTests, CellStylesPlaceTheirTexts) {
    struct Case {
        UITableViewCellStyle style;
        std::string detail;
    } cases[] = {
        {UITableViewCellStyleSubtitle, "Mobile 555 0100"},
        {UITableViewCellStyleSubtitle, ""},
        {UITableViewCellStyleDefault, ""},
        {UITableViewCellStyleValue1, "Home"},
        {UITableViewCellStyleValue2, "555 0100"},
    };
    // Taller than an ordinary row of 44 points. This leaves room above and below the texts, so
    // that being centred can be told from merely starting at the top.
    const CGFloat height = 64;
    for (auto& k : cases) {
        SCOPED_TRACE(std::to_string((int)k.style) + " " + k.detail);
        auto cell = std::make_shared<UITableViewCell>(k.style, std::string("c"));
        cell->setFrame(CGRectMake(0, 0, 320, height));
        cell->textLabel()->setText("Anna");
        // Not every style has a second label, so the pointer is checked before use.
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(k.detail);
        auto records = recordsOf(*cell, CGSizeMake(320, height));
        auto text = textRecord(records, "Anna");
        ASSERT_TRUE(text);
        // An empty detail draws nothing to look for. The pointer then stays null, and in the
        // subtitle case that selects the check for a single centred line.
        const CGDrawingRecord* detail = k.detail.empty() ? nullptr : textRecord(records, k.detail);
        if (!k.detail.empty()) {
            ASSERT_TRUE(detail);
        }
        auto middle = [](CGRect r) { return r.origin.y + r.size.height / 2; };
        switch (k.style) {
        case UITableViewCellStyleSubtitle:
            if (!detail) {
                EXPECT_NEAR(middle(text->rect), height / 2, 1.5);
                break;
            }
            EXPECT_EQ(text->fontSize, 18);
            EXPECT_EQ(detail->fontSize, 14);
            // The second line starts where the first ends, with one point of overlap allowed.
            EXPECT_GE(detail->rect.origin.y, CGRectGetMaxY(text->rect) - 1);
            // The space above the upper line is compared with the space below the lower one. Equal
            // spaces mean that the two lines are centred together, whatever their heights are.
            EXPECT_NEAR(text->rect.origin.y, height - CGRectGetMaxY(detail->rect), 2.5); // centred as a pair
            EXPECT_NE(detail->color, text->color);
            EXPECT_NEAR(detail->color[0], detail->color[2], 0.05); // grey
            // Equal red and blue would also fit black; this lower limit makes it a real grey.
            EXPECT_GT(detail->color[0], 0.3);
            break;
        case UITableViewCellStyleDefault: EXPECT_NEAR(middle(text->rect), height / 2, 1.5); break;
        case UITableViewCellStyleValue1:
            EXPECT_LT(text->rect.origin.x, 20);
            EXPECT_NEAR(CGRectGetMaxX(detail->rect), 310, 2); // right-aligned in the row
            EXPECT_NE(detail->color, text->color);
            EXPECT_NEAR(middle(detail->rect), height / 2, 1.5);
            break;
        case UITableViewCellStyleValue2:
            // In this style the label is the lesser text: smaller than the value, and ending at
            // about 77 points, after which the value begins.
            EXPECT_LT(text->fontSize, detail->fontSize);
            EXPECT_GT(text->color[2], text->color[0] + 0.1); // blue
            EXPECT_NEAR(CGRectGetMaxX(text->rect), 77, 2);   // right-aligned in its column
            EXPECT_GT(detail->rect.origin.x, CGRectGetMaxX(text->rect));
            break;
        }
    }
}

// A reused cell is laid out again for the texts it is given: a subtitle row that loses its
// detail text centres its text.
TEST(UIRendererTests, AReusedSubtitleCellFollowsItsNewTexts) {
    struct Rows : UITableViewDataSource {
        // Switched off between the two reloads, so that the second one gives a different set of
        // texts to the cell left from the first.
        bool withDetail = true;
        long tableViewNumberOfRowsInSection(UITableView&, long) override { return 1; }
        Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath) override {
            auto cell = t.dequeueReusableCellWithIdentifier("s");
            if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, std::string("s"));
            cell->textLabel()->setText("Anna");
            // The empty text has to be set as well: a reused cell still holds "Mobile" from the
            // time before.
            cell->detailTextLabel()->setText(withDetail ? "Mobile" : "");
            return cell;
        }
    } rows;
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 200));
    table->setRowHeight(60);
    table->setDataSource(&rows);
    table->reloadData();
    // Lays the cell out once with both lines. There is then an old layout in place, which the
    // second pass has to replace.
    table->layoutIfNeeded();
    rows.withDetail = false;
    table->reloadData();
    table->layoutIfNeeded();
    auto records = recordsOf(*table, CGSizeMake(320, 200));
    auto text = textRecord(records, "Anna");
    ASSERT_TRUE(text);
    // The row is 60 points high, so its middle is 30. A text still placed above an invisible
    // second line would stand higher.
    EXPECT_NEAR(text->rect.origin.y + text->rect.size.height / 2, 30, 1.5);
}

namespace {
// 26 Latin letters and a few Japanese first characters: more than a phone's index can show.
struct ManyLetters : UITableViewDataSource {
    std::vector<std::string> titles;
    // 26 letters and 7 kana make 33 titles. Each is a section of its own with two rows, so the
    // table has 66 rows.
    ManyLetters() {
        for (char ch = 'A'; ch <= 'Z'; ++ch) titles.push_back(std::string(1, ch));
        for (const char* kana : {"\u3042", "\u304B", "\u3055", "\u305F", "\u306A", "\u306F", "\u307E"}) titles.push_back(kana);
    }
    long numberOfSectionsInTableView(UITableView&) override { return (long)titles.size(); }
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 2; }
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override { return titles; }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("c");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string("c"));
        cell->textLabel()->setText(titles[(size_t)p.section] + std::to_string(p.row));
        return cell;
    }
};
} // namespace

// A long section index keeps below the table's header view (a search bar) while that shows, and
// within the table when it has scrolled away; letters that do not fit give way to dots, so
// nothing overlaps, and the first and last letters stay.
TEST(UIRendererTests, ALongSectionIndexKeepsBelowTheHeaderAndElidesLetters) {
    ManyLetters letters;
    // At 11 points or more, 33 titles need at least 363. A table of 367 has 323 left below the 44
    // point header, so letters have to go; a table of 600 has 556 and shows them all.
    struct Case {
        CGFloat height;
        CGFloat offset;
        bool elided;
    } cases[] = {{367, 0, true}, {367, 300, true}, {600, 0, false}};
    for (auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.height) + " " + std::to_string(k.offset));
        auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, k.height));
        table->setTableHeaderView(std::make_shared<UIView>(CGRectMake(0, 0, 320, 44)));
        table->setDataSource(&letters);
        table->reloadData();
        table->layoutIfNeeded();
        table->setContentOffset(CGPointMake(0, k.offset));
        table->layoutIfNeeded();
        // The visible part in the table's content coordinates. At offset 0 it begins under the
        // header, at 44; at offset 300 the header is gone, and a table 367 high shows 300 to 667.
        CGFloat top = std::max<CGFloat>(44, k.offset), bottom = k.offset + k.height;
        auto slots = UIRenderer::sectionIndexSlots(*table);
        ASSERT_FALSE(slots.empty());
        EXPECT_EQ(slots.front().title, "A");
        EXPECT_EQ(slots.back().title, letters.titles.back());
        bool dots = false;
        for (size_t i = 0; i < slots.size(); ++i) {
            const auto& slot = slots[i];
            EXPECT_GE(slot.frame.origin.y, top);
            EXPECT_LE(CGRectGetMaxY(slot.frame), bottom);
            EXPECT_GE(slot.frame.size.height, 11);
            if (i > 0) {
                EXPECT_GE(slot.frame.origin.y, CGRectGetMaxY(slots[i - 1].frame) - 0.01);
                // Dots have a title index as well, lying between those of their neighbours, so a
                // touch on a dot still chooses a section in order.
                EXPECT_GT(slot.titleIndex, slots[i - 1].titleIndex); // a touch chooses in order
            }
            if (slot.title == "\u2022") {
                dots = true;
                // Reading the slot before is possible because the first slot shows "A" and is not
                // a dot.
                EXPECT_NE(slots[i - 1].title, "\u2022"); // dots take every other place
            } else {
                EXPECT_EQ(slot.title, letters.titles[(size_t)slot.titleIndex]);
            }
        }
        EXPECT_EQ(dots, k.elided);
        if (!k.elided) {
            EXPECT_EQ(slots.size(), letters.titles.size());
        }
        // What is drawn is what the places say.
        auto records = recordsOf(*table, CGSizeMake(320, k.height));
        auto last = textRecord(records, letters.titles.back());
        ASSERT_TRUE(last);
        EXPECT_GE(last->rect.origin.x, 300);
        // The slots are in content coordinates and the records in those of the table's visible
        // area, so the scroll offset is added before the two are compared.
        EXPECT_NEAR(last->rect.origin.y + last->rect.size.height / 2 + k.offset,
                    slots.back().frame.origin.y + slots.back().frame.size.height / 2, 1);
        // A table with fewer rows than the index asks for shows none.
        table->sectionIndexMinimumDisplayRowCount = 1000;
        // The table has 66 rows, far fewer than the 1000 now asked for. The renderer's list and
        // its drawing both have to leave the index out.
        EXPECT_TRUE(UIRenderer::sectionIndexSlots(*table).empty());
        auto without = recordsOf(*table, CGSizeMake(320, k.height));
        EXPECT_FALSE(textRecord(without, letters.titles.back()));
    }
}

namespace {

// The columns (points) between the leftmost and the rightmost dark pixel of a band.
CGFloat inkWidth(const Ref<UIImage>& img, CGRect band) {
    // A column counts as soon as one dark pixel is found in it, and then the rest of it is
    // skipped. The half point added at the end counts the last column itself: dark from 10 to 12
    // gives 2.5. With no dark pixel, left stays -1 and the result is 0.
    CGFloat left = -1, right = -1;
    for (CGFloat x = band.origin.x; x < CGRectGetMaxX(band); x += 0.5)
        for (CGFloat y = band.origin.y; y < CGRectGetMaxY(band); y += 0.5)
            if (brightness(px(img, x, y)) < 100) {
                if (left < 0) left = x;
                right = x;
                break;
            }
    return left < 0 ? 0 : right - left + 0.5;
}

// A sheet's button titles show whole: a tablet's sheet grows to its longest title within the
// screen; where it cannot (a phone's), a title is set smaller in half points down to a floor of
// two thirds, and a title longer than that takes a second line instead of being cut.
TEST(UIRendererTests, SheetButtonsFitTheirTitles) {
    const std::vector<std::string> titles = {"Exact Duplicates", "Contacts Without Phone Numbers",
                                             "Contacts Without Email Addresses", "Contacts Without Name & Email & Phone"};
    for (DeviceIdiom idiom : {DeviceIdiom::Tablet, DeviceIdiom::Phone}) {
        SCOPED_TRACE(idiom == DeviceIdiom::Tablet ? "tablet" : "phone");
        Device::useTemporaryFolder();
        // The idiom is set before the reset and before the sheet is made, so that the sheet is
        // laid out for the right screen.
        Device::current().setIdiom(idiom);
        resetUIKit();
        auto sheet = UIActionSheet::make(std::string("Find"), nullptr, std::string("Cancel"), std::nullopt, titles);
        sheet->showInView(nullptr);
        CGRect screen = UIScreen::mainScreen().bounds();
        // Scale 2 matches inkWidth, which moves in half points: each step is then one pixel.
        auto img = render(*sheet, screen.size, 2);
        auto frames = UIRenderer::overlayButtonFrames(*sheet);
        for (size_t i = 0; i < titles.size(); ++i) {
            SCOPED_TRACE(titles[i]);
            // The titles are the sheet's other buttons, and the first four frames have to be
            // theirs in the same order. The cancel button is not looked at.
            CGRect f = sheet->convertRectToView(frames[i], nullptr);
            EXPECT_GE(f.origin.x, 0);
            EXPECT_LE(CGRectGetMaxX(f), screen.size.width);
            // 12 points of a button's width are kept free beside its title.
            const CGFloat room = f.size.width - 12;
            // Works out the expected size on its own: from 17 down by half points until the title
            // fits or 11 is reached. Two thirds of 17 is 11.3, which gives the floor of 11.
            CGFloat size = 17;
            while (size > 11 && sizeWithFont(titles[i], UIFont::boldSystemFontOfSize(size)).width > room) size -= 0.5;
            const CGFloat whole = sizeWithFont(titles[i], UIFont::boldSystemFontOfSize(size)).width;
            if (idiom == DeviceIdiom::Tablet) {
                EXPECT_EQ(size, 17) << "the sheet grew instead";
            }
            // A band of 16 points about the button's middle, where a title on one line stands.
            const CGFloat ink = inkWidth(img, CGRectMake(f.origin.x, CGRectGetMidY(f) - 8, f.size.width, 16));
            if (whole <= room) {
                // The measured width includes a little space beside the outer letters, so the dark
                // columns are somewhat fewer. The 4 points allow for that.
                EXPECT_NEAR(ink, whole, 4) << "shown whole, at " << size << " points";
            } else {
                EXPECT_EQ(size, 11) << "a second line only at the smallest size";
                const CGFloat lines = UIFont::boldSystemFontOfSize(size)->lineHeight();
                // One band ends a point above the button's middle and the other starts a point
                // below it. Ink in both therefore means two lines, not one line lying across the
                // middle.
                const CGFloat top = inkWidth(img, CGRectMake(f.origin.x, CGRectGetMidY(f) - lines, f.size.width, lines - 1));
                const CGFloat bottom = inkWidth(img, CGRectMake(f.origin.x, CGRectGetMidY(f) + 1, f.size.width, lines - 1));
                EXPECT_GT(top, 0) << "the first line";
                EXPECT_GT(bottom, 0) << "the second line";
                EXPECT_LE(std::max(top, bottom), room + 1) << "each within its button";
            }
        }
        sheet->dismissWithClickedButtonIndexAnimated(0, false);
    }
    // The loop ends with the phone already, but later tests rely on it, so it is set here whatever
    // the loop's order.
    Device::current().setIdiom(DeviceIdiom::Phone);
    resetUIKit();
}

} // namespace

namespace {
// Looks by the wording that was asked for, not by what was drawn, so a shortened text is found
// too, unlike with textRecord. Its result likewise points into the list passed in.
const CGDrawingRecord* wholeTextRecord(const std::vector<CGDrawingRecord>& records, const std::string& text) {
    for (auto& r : records)
        if (r.kind == CGDrawingRecord::Kind::Text && r.wholeText == text) return &r;
    return nullptr;
}

// One row per section, the cell's texts and the header's title given.
struct FittingRows : UITableViewDataSource {
    UITableViewCellStyle style = UITableViewCellStyleSubtitle;
    std::string text, detail;
    std::optional<std::string> header;
    long numberOfSectionsInTableView(UITableView&) override { return 1; }
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 1; }
    // Without a value the section has no title.
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, long) override { return header; }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override {
        auto cell = std::make_shared<UITableViewCell>(style, std::string("c"));
        cell->textLabel()->setText(text);
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(detail);
        return cell;
    }
};
} // namespace

// One text fitted into places that differ in width, lines and font, asked in one order and then
// in the other: each answer is the rule's for its own place (the largest half-point size that
// fits, the floor, the wrap, the cut), never one worked out for another place of the same text.
TEST(UIRendererTests, EachPlaceOfATextGetsItsOwnFit) {
    resetUIKit();
    const std::string text = "Bartholomew Fitzgerald of Hohenzollern";
    // The widths below are fractions of this measured one, so the cases do not depend on the exact
    // font installed. At 0.8 the text needs about 13.6 points, above the floor of 11; at 0.4 it
    // would need 6.8, so it has to wrap or be cut.
    const CGFloat natural = sizeWithFont(text, UIFont::boldSystemFontOfSize(17)).width;
    struct Case {
        const char* what;
        bool bold;
        CGFloat width;
        // How many lines the place allows; the field called lines further down is how many the
        // answer should use. At 11 points the text is 0.65 of its natural width, so in a place of
        // 0.4 it takes two lines of the three allowed.
        int maxLines;
        bool shrinks, cut;
        int lines;
    };
    const std::vector<Case> cases = {
        {"room to spare", true, natural + 40, 1, false, false, 1},
        {"a little narrow", true, natural * 0.8, 1, true, false, 1},
        {"a little narrow, plain", false, natural * 0.8, 1, true, false, 1},
        {"a little narrow, lines to spare", true, natural * 0.8, 3, true, false, 1},
        {"narrow, one line", true, natural * 0.4, 1, true, true, 1},
        {"narrow, three lines", true, natural * 0.4, 3, true, false, 2},
    };
    // Keeps the answers of the first round, stored under the case's own index, for comparison with
    // the second.
    std::vector<UIRenderer::TextFit> first(cases.size());
    for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < cases.size(); ++k) {
            // The second round goes through the cases backwards, so each one is asked after
            // different neighbours. An answer carried over from another width, line count or
            // weight would then differ from the first round's.
            const size_t i = round == 0 ? k : cases.size() - 1 - k;
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.what) + (round ? ", asked again" : ""));
            Ref<UIFont> f = c.bold ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17);
            UIRenderer::TextFit fit = UIRenderer::fitText(text, f, c.width, c.maxLines);
            const CGFloat size = fit.font->pointSize();
            EXPECT_EQ(fit.cut, c.cut);
            EXPECT_EQ(fit.lines, c.lines);
            EXPECT_EQ(fit.font->isBold(), c.bold);
            if (!c.shrinks) {
                // Compares the pointers, not just the sizes: no new font is made when nothing has
                // to shrink.
                EXPECT_EQ(fit.font.get(), f.get()) << "a text that keeps its size keeps the caller's font";
            } else if (c.cut || c.lines > 1) {
                // Wrapping and cutting both come after shrinking, so in either case the size has
                // reached the floor.
                EXPECT_EQ(size, 11);
            } else {
                EXPECT_LT(size, 17);
                EXPECT_LE(sizeWithFont(text, fit.font).width, c.width);
                // The next half point up must be too wide. Together with the check before it, this
                // makes the size the largest that fits.
                EXPECT_GT(sizeWithFont(text, f->fontWithSize(size + 0.5)).width, c.width) << "half a point more fits too";
            }
            if (round == 0) {
                first[i] = fit;
                continue;
            }
            // Reached in the second round alone, since the first one leaves the loop body above.
            EXPECT_EQ(size, first[i].font->pointSize());
            EXPECT_EQ(fit.size.width, first[i].size.width);
            EXPECT_EQ(fit.size.height, first[i].size.height);
        }
    }
}

// The platform's own texts on a phone-wide screen: too wide, a text is set smaller down to the
// floor (two thirds of its size, at least 8 points); a grouped header then wraps and grows; only
// what still does not fit is cut, at the tail, or in the middle for an e-mail address.
TEST(UIRendererTests, PlatformTextsShrinkThenWrapBeforeTheyAreCut) {
    resetUIKit();
    const std::string longName = "1:1 with Alexandra Koenig-Whitfield";
    const std::string mail = "amelie.wagner.fitzgerald-montgomery.hohenzollern@example-company-international.com";
    const std::string header = "Contacts that share a phone number or an e-mail address with another contact of this book";
    const std::string endless = "Duplicate Contacts That Were Found By The Extensive Rule Today";
    struct Case {
        const char* what;
        std::function<Ref<UIView>()> make;
        std::string text;
        CGFloat own, floor; // the place's size and the floor of its rule
        bool shrinks, cut;
        int lines;
    };
    // Returns a function that makes the bar, so each case builds its view when its turn comes.
    // "Groups" is pushed first to give the bar a back button; with Edit on the right, the title
    // has clearly less than 320 points.
    auto navBar = [](const std::string& title) {
        return [title]() -> Ref<UIView> {
            auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
            bar->pushNavigationItemAnimated(std::make_shared<UINavigationItem>(std::string("Groups")), false);
            auto item = std::make_shared<UINavigationItem>(title);
            item->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(std::string("Edit"), UIBarButtonItemStyleBordered));
            bar->pushNavigationItemAnimated(item, false);
            return bar;
        };
    };
    std::vector<std::shared_ptr<FittingRows>> sources; // outlive their tables
    auto table = [&sources](UITableViewStyle style, UITableViewCellStyle cellStyle, std::string text, std::string detail,
                            std::optional<std::string> title) {
        // The texts are captured by copy, because this function runs after the outer call has
        // returned. The list of sources is captured by reference: the table gets a bare pointer to
        // its rows, and the list keeps them alive until the test ends.
        return [=, &sources]() -> Ref<UIView> {
            auto rows = std::make_shared<FittingRows>();
            sources.push_back(rows);
            rows->style = cellStyle;
            rows->text = text;
            rows->detail = detail;
            rows->header = title;
            auto t = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), style);
            t->setDataSource(rows.get());
            t->reloadData();
            t->layoutIfNeeded();
            return t;
        };
    };
    const Case cases[] = {
        {"navigation title, shrunk", navBar("Select Signature Text"), "Select Signature Text", 18, 12, true, false, 1},
        {"navigation title, cut at the floor", navBar(endless), endless, 18, 12, true, true, 1},
        {"tab title", [] {
             auto bar = std::make_shared<UITabBar>(CGRectMake(0, 0, 320, 49));
             std::vector<Ref<UITabBarItem>> items;
             // Four tabs share 320 points, so none has more than 80 on average, and the third has
             // the long title.
             for (int i = 0; i < 4; ++i)
                 items.push_back(std::make_shared<UITabBarItem>(std::string(i == 2 ? "Duplicate Events" : "Merge"), nullptr, i));
             bar->setItems(items);
             return Ref<UIView>(bar);
         }, "Duplicate Events", 10, 8, true, false, 1},
        {"scope title", [] {
             auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 88));
             bar->scopeButtonTitles = {"All", "Title", "Location", "Description"};
             bar->showsScopeBar = true;
             return Ref<UIView>(bar);
         }, "Description", 12, 8, true, false, 1},
        {"cell title", table(UITableViewStylePlain, UITableViewCellStyleDefault, longName + " and Bartholomew", "", std::nullopt),
         longName + " and Bartholomew", 17, 11, true, false, 1},
        {"cell text that fits", table(UITableViewStylePlain, UITableViewCellStyleDefault, "Book club", "", std::nullopt),
         "Book club", 17, 11, false, false, 1},
        {"e-mail address, cut in the middle", table(UITableViewStylePlain, UITableViewCellStyleSubtitle, "Amelie", mail, std::nullopt),
         mail, 14, 9, true, true, 1},
        {"grouped header, wrapped", table(UITableViewStyleGrouped, UITableViewCellStyleDefault, "Anna", "", header), header, 17, 11,
         true, false, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto view = k.make();
        auto records = recordsOf(*view, CGSizeMake(320, 400));
        auto r = wholeTextRecord(records, k.text);
        ASSERT_TRUE(r);
        // Checks the table's own numbers against the rule: two thirds of 18 is 12, of 14 is 9.3,
        // giving 9, and of 10 is 6.7, which the lower limit raises to 8.
        EXPECT_EQ(UIRenderer::smallestFittingSize(k.own), k.floor);
        EXPECT_EQ(r->cut, k.cut) << r->text;
        if (k.shrinks) {
            EXPECT_LT(r->fontSize, k.own);
        } else {
            EXPECT_EQ(r->fontSize, k.own);
        }
        EXPECT_GE(r->fontSize, k.floor);
        if (k.cut) {
            EXPECT_EQ(r->fontSize, k.floor) << "cut only at the floor";
        }
        const CGFloat lineHeight = UIFont::boldSystemFontOfSize(r->fontSize)->lineHeight();
        // The height tells the number of lines. The bold font's line height is used for plain
        // texts as well, and the tolerance of 2 points covers the difference.
        EXPECT_NEAR(r->rect.size.height, lineHeight * k.lines, 2);
        // A record may carry the width of its place; where it has none, the width of the screen is
        // the limit.
        EXPECT_LE(r->rect.size.width, (r->width > 0 ? r->width : 320) + 0.5) << "within its place";
    }
    // The cut e-mail address keeps both ends; the header grew for its second line.
    auto view = cases[6].make();
    // cases[6] is the e-mail address and cases[7] further down the grouped header, so a case
    // inserted before them moves both numbers. The records are kept in a variable because r points
    // into them.
    const auto mailRecords = recordsOf(*view, CGSizeMake(320, 400));
    auto r = wholeTextRecord(mailRecords, mail);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text.rfind("amelie.", 0), 0u) << r->text;
    EXPECT_NE(r->text.find("\u2026"), std::string::npos);
    // The size is checked first, since on a shorter text the start position size() - 4 would wrap
    // round to a huge number.
    EXPECT_TRUE(r->text.size() > 4 && r->text.compare(r->text.size() - 4, 4, ".com") == 0) << r->text;
    auto grouped = std::dynamic_pointer_cast<UITableView>(cases[7].make());
    // A header with a one-line title is 10 + 30 = 40 points high, as the last check confirms. The
    // wrapped one has to be more than 10 points higher than that.
    EXPECT_GT(grouped->rectForHeaderInSection(0).size.height, 10 + 30 + 10) << "grown for a third line";
    auto plain = std::dynamic_pointer_cast<UITableView>(
        table(UITableViewStyleGrouped, UITableViewCellStyleDefault, "Anna", "", std::string("Groups"))());
    EXPECT_EQ(plain->rectForHeaderInSection(0).size.height, 10 + 30) << "a title on one line keeps the header's height";
    resetUIKit();
}
