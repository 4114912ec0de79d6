// Colours: components, named colours, and what they set in the current context.
#include <gtest/gtest.h>

#include "uikit/UIColor.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"

// Runs each colour through the same RGBA query, whatever way it was made. Out of range input is
// clamped, so red 2 reads as 1 and green -1 as 0. A hue of 2/3 is 240 degrees, which is pure blue.
TEST(UIColorTests, ComponentsOfNamedAndMadeColours) {
    struct Case { const char* what; Ref<UIColor> c; CGFloat r, g, b, a; };
    const Case cases[] = {
        {"red", UIColor::redColor(), 1, 0, 0, 1},
        {"clear", UIColor::clearColor(), 0, 0, 0, 0},
        {"darkGray", UIColor::darkGrayColor(), 1.0 / 3, 1.0 / 3, 1.0 / 3, 1},
        {"orange", UIColor::orangeColor(), 1, 0.5, 0, 1},
        {"white 0.5", UIColor::colorWithWhiteAlpha(0.5, 0.25), 0.5, 0.5, 0.5, 0.25},
        {"clamped", UIColor::colorWithRedGreenBlueAlpha(2, -1, 0.5, 1), 1, 0, 0.5, 1},
        {"hsb blue", UIColor::colorWithHueSaturationBrightnessAlpha(2.0 / 3, 1, 1, 1), 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        CGFloat r, g, b, a;
        // Stops on failure, since r, g, b and a hold nothing until this call fills them.
        ASSERT_TRUE(c.c->getRedGreenBlueAlpha(&r, &g, &b, &a)) << c.what;
        EXPECT_NEAR(r, c.r, 1e-9) << c.what;
        EXPECT_NEAR(g, c.g, 1e-9) << c.what;
        EXPECT_NEAR(b, c.b, 1e-9) << c.what;
        EXPECT_NEAR(a, c.a, 1e-9) << c.what;
    }
    // Black is kept as grey plus alpha, blue as three colour parts plus alpha.
    EXPECT_EQ(CGColorGetNumberOfComponents(UIColor::blackColor()->CGColor()), 2u);
    EXPECT_EQ(CGColorGetNumberOfComponents(UIColor::blueColor()->CGColor()), 4u);
}

TEST(UIColorTests, SetFillPaintsInTheCurrentContext) {
    UIGraphicsBeginImageContext(CGSizeMake(2, 2));
    UIColor::greenColor()->colorWithAlphaComponent(1)->setFill();
    UIRectFill(CGRectMake(0, 0, 2, 2));
    // The image has to be taken before the context ends.
    auto img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(img);
    // Full alpha and full green; this value is the same whether red or blue comes first.
    EXPECT_EQ(img->CGImage()->pixel(1, 1), 0xFF00FF00u);
    // Without a context, setting a colour does nothing (and does not crash).
    UIColor::redColor()->set();
}
