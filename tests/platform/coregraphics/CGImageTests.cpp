// Images decode, encode and round-trip without changing their pixels; colours answer their
// components the platform's way.
#include <gtest/gtest.h>

#include "coregraphics/CGColor.h"
#include "coregraphics/CGContext.h"

namespace {
// Paints three of the six pixels, one opaque red, one half-transparent green and one opaque blue,
// and leaves the others transparent. With unequal sides and no symmetry, a flipped or transposed
// image would differ.
CGImageRef checkerboard() {
    auto c = CGBitmapContextCreate(3, 2);
    CGContextSetRGBFillColor(c.get(), 1, 0, 0, 1);
    CGContextFillRect(c.get(), CGRectMake(0, 0, 1, 1));
    CGContextSetRGBFillColor(c.get(), 0, 1, 0, 0.5);
    CGContextFillRect(c.get(), CGRectMake(1, 0, 1, 1));
    CGContextSetRGBFillColor(c.get(), 0, 0, 1, 1);
    CGContextFillRect(c.get(), CGRectMake(2, 1, 1, 1));
    return CGBitmapContextCreateImage(c.get());
}
} // namespace

TEST(CGImageTests, PNGRoundTripKeepsSizeAndPixels) {
    auto img = checkerboard();
    auto png = img->pngData();
    ASSERT_FALSE(png.empty());
    auto back = CGImage::createWithData(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 3u);
    EXPECT_EQ(back->height(), 2u);
    for (size_t y = 0; y < 2; ++y)
        for (size_t x = 0; x < 3; ++x) EXPECT_EQ(back->pixel(x, y), img->pixel(x, y)) << x << "," << y;
    EXPECT_EQ(back->pixel(0, 0), 0xFFFF0000u);
    // The half alpha is stored as about 128 of 255, so the file has to keep partial transparency
    // and not just on or off.
    EXPECT_NEAR((int)(back->pixel(1, 0) >> 24), 128, 1);
}

TEST(CGImageTests, BrokenBytesGiveNoImage) {
    auto png = checkerboard()->pngData();
    // The halved PNG still starts with a valid signature, so the decoder has to notice that data
    // is missing and must not return a partly filled image.
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {'G', 'I', 'F', '8', '9', 'a'},
        std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), // cut short
        {0xFF, 0xD8, 0xFF, 0xE0, 0, 0},                                   // a JPEG header only
    };
    for (const auto& bytes : bad) EXPECT_EQ(CGImage::createWithData(bytes), nullptr) << bytes.size();
    EXPECT_EQ(CGImage::createWithContentsOfFile("/nonexistent/x.png"), nullptr);
}

TEST(CGImageTests, JPEGRoundTripIsCloseWhenAvailable) {
    auto c = CGBitmapContextCreate(16, 16);
    CGContextSetRGBFillColor(c.get(), 0.2, 0.4, 0.8, 1);
    CGContextFillRect(c.get(), CGRectMake(0, 0, 16, 16));
    auto jpeg = CGBitmapContextCreateImage(c.get())->jpegData(0.9);
    // An empty result is how the encoder reports that it has no JPEG support, so the test is
    // skipped and does not count as failed.
    if (jpeg.empty()) GTEST_SKIP() << "built without libjpeg";
    auto back = CGImage::createWithData(jpeg);
    ASSERT_TRUE(back);
    uint32_t p = back->pixel(8, 8);
    // The components 0.2, 0.4 and 0.8 times 255 are 51, 102 and 204. JPEG is lossy, so each
    // channel may be off by 4, even in an image of one flat colour.
    EXPECT_NEAR((int)((p >> 16) & 0xff), 51, 4);
    EXPECT_NEAR((int)((p >> 8) & 0xff), 102, 4);
    EXPECT_NEAR((int)(p & 0xff), 204, 4);
}

TEST(CGImageTests, ColourComponentsFollowTheirSpace) {
    const CGFloat rgba[4] = {0.1, 0.2, 0.3, 0.4};
    auto rgb = CGColorCreate(CGColorSpaceCreateDeviceRGB(), rgba);
    // Alpha counts as the last component: RGB has three plus alpha, and gray has one plus alpha.
    ASSERT_EQ(CGColorGetNumberOfComponents(rgb), 4u);
    EXPECT_DOUBLE_EQ(CGColorGetComponents(rgb)[2], 0.3);
    EXPECT_DOUBLE_EQ(CGColorGetAlpha(rgb), 0.4);
    auto gray = CGColorCreateGenericGray(0.25, 1);
    EXPECT_EQ(CGColorGetNumberOfComponents(gray), 2u);
    EXPECT_DOUBLE_EQ(CGColorGetComponents(gray)[0], 0.25);
    EXPECT_DOUBLE_EQ(CGColorGetComponents(gray)[1], 1);
    EXPECT_EQ(CGColorCreate(nullptr, rgba), nullptr);
    EXPECT_EQ(CGColorGetComponents(nullptr), nullptr);
    // The copy replaces the alpha 0.4 with 1 and keeps the colour, so it must equal a colour built
    // directly from the same numbers.
    EXPECT_TRUE(CGColorEqualToColor(CGColorCreateCopyWithAlpha(rgb, 1), CGColorCreateGenericRGB(0.1, 0.2, 0.3, 1)));
}
