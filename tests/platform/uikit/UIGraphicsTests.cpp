// Image contexts: per-thread stacks, sizes in points times scale, thumbnails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "uikit/UIColor.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"

namespace {
// Draws into image contexts and reads single pixels back as alpha, red, green, blue. Begin puts a
// context on the current thread's stack, drawing goes to the top one, and the image must be
// fetched before end takes it off. Every begin needs its end, even for an empty size, which still
// takes a place on the stack. The two helpers follow this order, and the tests check sizes,
// balance and the separation of threads.
Ref<UIImage> solid(CGSize size, const Ref<UIColor>& colour, CGFloat scale = 1) {
    UIGraphicsBeginImageContextWithOptions(size, true, scale);
    colour->setFill();
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    auto img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return img;
}

// Scales an image so its longer side is `edge` points, drawing it into an image context;
// null when the image has no area.
Ref<UIImage> thumbnail(const Ref<UIImage>& image, CGFloat edge) {
    // A missing image counts as size zero, so one check below covers both null and empty images
    // and also keeps the division from meeting a zero.
    CGSize s = image ? image->size() : CGSizeZero;
    CGFloat longer = std::max(s.width, s.height);
    if (longer <= 0) return nullptr;
    // One factor for both sides keeps the proportions: 300 x 150 with edge 44 gives 44 x 22.
    // Smaller images are enlarged in the same way.
    CGFloat k = edge / longer;
    CGSize t = CGSizeMake(s.width * k, s.height * k);
    UIGraphicsBeginImageContext(t);
    image->drawInRect(CGRectMake(0, 0, t.width, t.height));
    auto out = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return out;
}
} // namespace

TEST(UIGraphicsTests, ImageContextSizeScaleAndOpacity) {
    struct Case { CGSize size; bool opaque; CGFloat scale; size_t pw, ph; uint32_t corner; };
    const Case cases[] = {
        {{10, 4}, true, 1, 10, 4, 0xFFFFFFFF},
        {{10, 4}, false, 2, 20, 8, 0},
        {{3, 3}, false, 0, 6, 6, 0}, // 0: the screen's scale
    };
    for (const auto& c : cases) {
        UIGraphicsBeginImageContextWithOptions(c.size, c.opaque, c.scale);
        auto img = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        ASSERT_TRUE(img);
        // The size stays in points whatever the scale: 10 x 4 at scale 2 has 20 x 8 pixels but
        // still reports 10 x 4.
        EXPECT_EQ(img->size(), c.size);
        EXPECT_EQ(img->CGImage()->width(), c.pw);
        EXPECT_EQ(img->CGImage()->height(), c.ph);
        // Nothing was drawn, so this is what a context starts with: white when opaque, fully clear
        // otherwise.
        EXPECT_EQ(img->CGImage()->pixel(0, 0), c.corner);
    }
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

TEST(UIGraphicsTests, EmptySizeGivesNoImageAndKeepsTheStackBalanced) {
    auto outer = CGBitmapContextCreate(2, 2);
    UIGraphicsPushContext(outer.get());
    // NAN is listed because every comparison with it is false, so a plain test for "zero or less"
    // would let it through.
    for (CGSize s : {CGSizeMake(0, 10), CGSizeMake(10, 0), CGSizeMake(-5, 5), CGSizeMake(NAN, 1)}) {
        UIGraphicsBeginImageContext(s);
        // The empty entry hides the outer context. Otherwise the fill below would land in a bitmap
        // that belongs to someone else.
        EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
        UIRectFill(CGRectMake(0, 0, 5, 5)); // nowhere to draw: nothing happens
        EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
        UIGraphicsEndImageContext();
        EXPECT_EQ(UIGraphicsGetCurrentContext(), outer.get());
    }
    // The outer context was pushed, not begun, so this extra end must leave it alone; it takes the
    // matching pop to remove it.
    UIGraphicsEndImageContext(); // nothing begun: harmless
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer.get());
    UIGraphicsPopContext();
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
}

TEST(UIGraphicsTests, ThumbnailsScaleTheLongerSideAndSkipEmptyImages) {
    struct Case { CGSize in, out; };
    const Case cases[] = {{{300, 150}, {44, 22}}, {{100, 400}, {11, 44}}, {{44, 44}, {44, 44}}};
    for (const auto& c : cases) {
        auto t = thumbnail(solid(c.in, UIColor::redColor()), 44);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->size(), c.out);
        EXPECT_EQ(t->CGImage()->pixel((size_t)c.out.width / 2, (size_t)c.out.height / 2), 0xFFFF0000u);
    }
    EXPECT_EQ(thumbnail(solid(CGSizeMake(0, 0), UIColor::redColor()), 44), nullptr);
    EXPECT_EQ(thumbnail(nullptr, 44), nullptr);
}

TEST(UIGraphicsTests, EachThreadHasItsOwnContextStack) {
    // Two threads interleave begin, draw and end; each sees only its own contexts.
    Ref<UIImage> results[2];
    // Written by the second thread in its first round and read after both joins, so it needs no
    // lock.
    CGContextRef seenByOther = nullptr;
    auto work = [&](int i, const Ref<UIColor>& colour) {
        for (int round = 0; round < 50; ++round) {
            UIGraphicsBeginImageContext(CGSizeMake(8, 8));
            if (i == 1 && round == 0) seenByOther = UIGraphicsGetCurrentContext();
            colour->setFill();
            UIRectFill(CGRectMake(0, 0, 8, 8));
            // Gives the other thread a chance to run between the drawing and the fetch, where a
            // shared stack would hand over the wrong image.
            std::this_thread::yield();
            results[i] = UIGraphicsGetImageFromCurrentImageContext();
            UIGraphicsEndImageContext();
        }
    };
    // This thread keeps a context open while the others work, which shows that their begins and
    // ends do not touch its stack.
    UIGraphicsBeginImageContext(CGSizeMake(1, 1));
    CGContextRef mine = UIGraphicsGetCurrentContext();
    std::thread a(work, 0, UIColor::redColor()), b(work, 1, UIColor::blueColor());
    a.join();
    b.join();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), mine);
    EXPECT_NE(seenByOther, mine);
    UIGraphicsEndImageContext();
    ASSERT_TRUE(results[0] && results[1]);
    EXPECT_EQ(results[0]->CGImage()->pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(results[1]->CGImage()->pixel(4, 4), 0xFF0000FFu);
}
