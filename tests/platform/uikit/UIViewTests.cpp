// The view tree: hit testing past hidden, transparent, non-interactive and disabled views;
// autoresizing; coordinate conversion; order of subviews; the responder chain.
#include <gtest/gtest.h>
#include "uikit/UIButton.h"
#include "uikit/UITextField.h"
#include "uikit/UIWindow.h"

namespace {

// Each row builds a fresh tree, makes one change and hits one point, so rows cannot affect each
// other. A result of "top" means only the button was passed over and the touch fell to its parent;
// "root" means the search left the whole branch.
TEST(UIView, HitTestSkipsWhatATouchPassesThrough) {
    struct Case {
        const char* name;
        // Takes both views so that a row can alter either the button or its parent.
        std::function<void(UIView& top, UIButton& button)> change;
        const char* hit; // "button", "top", "root"
    };
    // The transparent row uses an alpha of 0.005, not 0, so a nearly clear view has to be passed
    // over as well. The last row shows that a subview gets no touch where it sticks out of its
    // parent.
    const Case cases[] = {
        {"visible button", [](UIView&, UIButton&) {}, "button"},
        {"hidden button", [](UIView&, UIButton& b) { b.setHidden(true); }, "top"},
        {"transparent button", [](UIView&, UIButton& b) { b.alpha = 0.005; }, "top"},
        {"button without interaction", [](UIView&, UIButton& b) { b.userInteractionEnabled = false; }, "top"},
        {"disabled button", [](UIView&, UIButton& b) { b.setEnabled(false); }, "top"},
        {"hidden parent", [](UIView& t, UIButton&) { t.setHidden(true); }, "root"},
        {"parent without interaction", [](UIView& t, UIButton&) { t.userInteractionEnabled = false; }, "root"},
        {"button outside its parent's bounds", [](UIView&, UIButton& b) { b.setFrame(CGRectMake(150, 10, 40, 40)); }, "root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
        auto top = std::make_shared<UIView>(CGRectMake(100, 100, 100, 100));
        auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setFrame(CGRectMake(10, 10, 40, 40));
        root->addSubview(top);
        top->addSubview(button);
        // Runs after the tree is built, so the frame set by the last row replaces the (10, 10) one
        // above.
        c.change(*top, *button);
        // (120, 120) lies in the button; for the moved button, (260, 120) lies in it but outside top.
        CGPoint p = std::string(c.name) == "button outside its parent's bounds" ? CGPointMake(260, 120) : CGPointMake(120, 120);
        // The point is in root's coordinates. (120, 120) becomes (20, 20) in top and (10, 10) in
        // the button, inside its 40 x 40. For the moved button, x = 260 becomes 160 in top, past
        // its width of 100, though still 10 within the button.
        UIView* hit = root->hitTestWithEvent(p);
        // Any string other than "button" or "top" means root, so a misspelt expectation would be
        // compared with root.
        UIView* want = std::string(c.hit) == "button" ? button.get() : std::string(c.hit) == "top" ? top.get() : root.get();
        EXPECT_EQ(hit, want);
    }
}

TEST(UIView, HitTestTakesTheFrontmostSubview) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto back = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
    auto front = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
    root->addSubview(back);
    root->addSubview(front);
    // Both subviews cover the same area, so only their order decides: the one added last is in
    // front.
    EXPECT_EQ(root->hitTestWithEvent(CGPointMake(10, 10)), front.get());
    root->bringSubviewToFront(back.get());
    EXPECT_EQ(root->hitTestWithEvent(CGPointMake(10, 10)), back.get());
    root->sendSubviewToBack(back.get());
    // The list of subviews runs from back to front, so its first element is the rearmost view.
    EXPECT_EQ(root->subviews().front(), back);
    // (70, 70) misses both 50 x 50 subviews but lies in root, which then answers itself. The next
    // point is outside root too and gives null.
    EXPECT_EQ(root->hitTestWithEvent(CGPointMake(70, 70)), root.get());
    EXPECT_EQ(root->hitTestWithEvent(CGPointMake(170, 70)), nullptr);
}

TEST(UIView, AutoresizingSharesTheChangeAmongFlexibleParts) {
    struct Case {
        const char* name;
        unsigned mask;
        CGRect after; // the child (20, 30, 100, 50) in a 300x200 parent grown to 400x300
    };
    // Both sides of the parent grow by 100. Across, the child starts with margin 20, width 100 and
    // margin 180; down, with margin 30, height 50 and margin 120. Flexible parts split the growth
    // in proportion to these sizes, and a lone flexible part takes it all: width 100 becomes 200,
    // left margin 20 becomes 120.
    const Case cases[] = {
        {"none", UIViewAutoresizingNone, CGRectMake(20, 30, 100, 50)},
        {"flexible width", UIViewAutoresizingFlexibleWidth, CGRectMake(20, 30, 200, 50)},
        {"flexible left margin", UIViewAutoresizingFlexibleLeftMargin, CGRectMake(120, 30, 100, 50)},
        {"flexible height and bottom margin",
         UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin,
         // height 50 and bottom margin 120 share 100 in proportion: +29.41 and +70.59
         CGRectMake(20, 30, 100, 50 + 100.0 * 50 / 170)},
        {"both margins", UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin,
         // margins 20 and 180 share 100: the left one gets 10
         CGRectMake(30, 30, 100, 50)},
        {"width and height", UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight,
         CGRectMake(20, 30, 200, 150)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 300, 200));
        auto child = std::make_shared<UIView>(CGRectMake(20, 30, 100, 50));
        child->autoresizingMask = c.mask;
        parent->addSubview(child);
        // This change of size triggers the autoresizing, so the mask must be set and the child
        // added before it.
        parent->setFrame(CGRectMake(0, 0, 400, 300));
        CGRect f = child->frame();
        // The proportional shares, such as 100 * 50 / 170, are not exact in binary, hence the
        // tolerance.
        EXPECT_NEAR(f.origin.x, c.after.origin.x, 1e-9);
        EXPECT_NEAR(f.origin.y, c.after.origin.y, 1e-9);
        EXPECT_NEAR(f.size.width, c.after.size.width, 1e-9);
        EXPECT_NEAR(f.size.height, c.after.size.height, 1e-9);
    }
}

TEST(UIView, AutoresizingReachesGrandchildrenAndCanBeTurnedOff) {
    auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto child = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto grandchild = std::make_shared<UIView>(CGRectMake(0, 0, 320, 44));
    child->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    grandchild->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    parent->addSubview(child);
    child->addSubview(grandchild);
    parent->setFrame(CGRectMake(0, 0, 768, 1024));
    // The change travels through the child: it widens by 448, which takes the grandchild from 320
    // to 768. The height stays 44 because its mask has no flexible height.
    EXPECT_EQ(grandchild->frame(), CGRectMake(0, 0, 768, 44));
    // The flag stops the child from resizing its own subviews, not the parent from resizing the
    // child. The child therefore shrinks back to 320 while the grandchild keeps 768.
    child->autoresizesSubviews = false;
    parent->setFrame(CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(child->frame().size, CGSizeMake(320, 480));
    EXPECT_EQ(grandchild->frame().size.width, 768);
}

TEST(UIView, ConvertsBetweenViewsThroughScrolledBounds) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto scroller = std::make_shared<UIView>(CGRectMake(0, 64, 320, 416));
    // The size matches the frame's, so only the origin moves. A subview's y in the window is now
    // its own y - 100 + 64, which puts the row at 144 - 100 + 64 = 108.
    scroller->setBounds(CGRectMake(0, 100, 320, 416)); // scrolled down by 100
    auto row = std::make_shared<UIView>(CGRectMake(0, 144, 320, 44));
    auto side = std::make_shared<UIView>(CGRectMake(10, 20, 50, 50));
    window->addSubview(scroller);
    scroller->addSubview(row);
    window->addSubview(side);
    // A null view stands for the window's coordinates.
    EXPECT_EQ(row->convertPointToView(CGPointMake(5, 5), nullptr), CGPointMake(5, 64 + 44 + 5));
    EXPECT_EQ(row->convertPointToView(CGPointMake(5, 5), side.get()), CGPointMake(-5, 64 + 44 + 5 - 20));
    // The same conversion asked from the other side must agree with the line above: 113 - 20 = 93.
    EXPECT_EQ(side->convertPointFromView(CGPointMake(5, 5), row.get()), CGPointMake(-5, 93));
    EXPECT_EQ(row->convertRectToView(CGRectMake(0, 0, 10, 10), window.get()), CGRectMake(0, 108, 10, 10));
    EXPECT_EQ(window->hitTestWithEvent(CGPointMake(5, 110)), nullptr) << "a window starts hidden";
    window->makeKeyAndVisible();
    // The row spans 108 to 152 in the window, so y = 110 falls 2 below its top edge; hit testing
    // must apply the same scrolled origin as conversion does.
    EXPECT_EQ(window->hitTestWithEvent(CGPointMake(5, 110)), row.get());
    EXPECT_EQ(row->window(), window.get());
    EXPECT_EQ(UIWindow::keyWindow(), window);
}

TEST(UIView, TreeOperationsKeepOneSuperview) {
    auto a = std::make_shared<UIView>();
    auto b = std::make_shared<UIView>();
    auto v = std::make_shared<UIView>();
    v->tag = 7;
    a->addSubview(v);
    // Adding a view to a second parent takes it out of the first without an explicit removal.
    b->addSubview(v);
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(v->superview(), b.get());
    EXPECT_EQ(b->viewWithTag(7), v.get());
    EXPECT_EQ(a->viewWithTag(7), nullptr);
    auto w = std::make_shared<UIView>();
    b->insertSubviewBelowSubview(w, v.get());
    EXPECT_EQ(b->subviews(), (std::vector<Ref<UIView>>{w, v}));
    // Inserting a view that is already a subview moves it; the list must not hold it twice.
    b->insertSubviewAtIndex(v, 0);
    EXPECT_EQ(b->subviews(), (std::vector<Ref<UIView>>{v, w}));
    // At this point v is inside b, so accepting the call would close a loop in the tree. The call
    // is ignored and v stays without subviews.
    v->addSubview(b); // a view cannot contain its own superview
    EXPECT_TRUE(v->subviews().empty());
    v->removeFromSuperview();
    EXPECT_EQ(v->superview(), nullptr);
    EXPECT_EQ(b->subviews(), (std::vector<Ref<UIView>>{w}));
}

TEST(UIView, ACompanionLeavesAndComesBackWithItsView) {
    auto host = std::make_shared<UIView>();
    auto list = std::make_shared<UIView>();
    auto bar = std::make_shared<UIView>();
    auto results = std::make_shared<UIView>();
    host->addSubview(list);
    host->addSubview(bar);
    // The list is already in the host, so the companion enters at once, at index 1, and pushes the
    // bar to index 2.
    list->setCompanionView(results);
    EXPECT_EQ(host->subviews(), (std::vector<Ref<UIView>>{list, results, bar})) << "just above its view";
    list->removeFromSuperview();
    EXPECT_EQ(host->subviews(), (std::vector<Ref<UIView>>{bar}));
    EXPECT_EQ(results->superview(), nullptr);
    // Only the list is inserted, yet the companion returns with it: the pairing outlasts a
    // removal.
    host->insertSubviewAtIndex(list, 0);
    EXPECT_EQ(host->subviews(), (std::vector<Ref<UIView>>{list, results, bar}));
    auto other = std::make_shared<UIView>();
    // Here the list changes parents without being removed first, and the companion must leave the
    // old host as well.
    other->addSubview(list);
    EXPECT_EQ(other->subviews(), (std::vector<Ref<UIView>>{list, results})) << "it moves along";
    EXPECT_EQ(host->subviews(), (std::vector<Ref<UIView>>{bar}));
    // Clearing the companion takes it out of the tree immediately and ends the pairing, so adding
    // the list again later does not bring it back.
    list->setCompanionView(nullptr);
    EXPECT_EQ(other->subviews(), (std::vector<Ref<UIView>>{list}));
    list->removeFromSuperview();
    host->addSubview(list);
    EXPECT_EQ(results->superview(), nullptr) << "a companion taken away stays away";
}

TEST(UIView, RemovingAViewEndsTypingInIt) {
    auto root = std::make_shared<UIView>();
    auto holder = std::make_shared<UIView>();
    auto field = std::make_shared<UITextField>();
    root->addSubview(holder);
    holder->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), field.get());
    EXPECT_EQ(field->nextResponder(), holder.get());
    // The holder is removed, not the field, so the removal has to find a first responder anywhere
    // beneath the removed view.
    holder->removeFromSuperview();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
    // The field is still in the detached holder and can take the role again, which sets up the
    // check on hiding.
    ASSERT_TRUE(field->becomeFirstResponder());
    holder->setHidden(true);
    EXPECT_FALSE(field->isFirstResponder()) << "hiding an ancestor ends typing too";
}

TEST(UIView, LayoutRunsOnceForMarkedViewsParentsFirst) {
    // Records the order of layout calls. The log is a borrowed pointer; the vector is declared
    // before the views and so outlives them.
    struct Counting : UIView {
        std::vector<std::string>* log;
        std::string name;
        Counting(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
        void layoutSubviews() override { log->push_back(name); }
    };
    std::vector<std::string> log;
    auto parent = std::make_shared<Counting>(&log, "parent");
    auto child = std::make_shared<Counting>(&log, "child");
    parent->addSubview(child);
    // New views start out marked, so the first pass lays out both, and it clears the marks: the
    // second pass logs nothing.
    parent->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
    log.clear();
    parent->layoutIfNeeded();
    EXPECT_TRUE(log.empty());
    // A new frame marks the child but not its parent. The pass must still descend through the
    // unmarked parent to reach it.
    child->setFrame(CGRectMake(0, 0, 10, 10));
    parent->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"child"}));
}

} // namespace
