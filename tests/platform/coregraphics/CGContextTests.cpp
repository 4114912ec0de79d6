// Drawing through CGContext lands on the pixels its coordinates name, keeps its state across
// save and restore, and records what was drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "coregraphics/CGContext.h"

namespace {
// Pixels read as alpha, red, green, blue from the high byte down, so opaque red is FF FF 00 00 and
// an untouched pixel is 0.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kClear = 0;

// Owns a bitmap context whose pixels start out transparent. Reading a pixel makes an image of the
// current contents, so the answer reflects what was drawn up to that call.
struct Canvas {
    std::unique_ptr<CGContext> ctx;
    explicit Canvas(size_t w = 40, size_t h = 40) : ctx(CGBitmapContextCreate(w, h)) {}
    uint32_t at(size_t x, size_t y) const { return CGBitmapContextCreateImage(ctx.get())->pixel(x, y); }
};
} // namespace

TEST(CGContextTests, FilledRectCoversExactlyItsFrame) {
    struct Case { const char* what; CGRect rect; int x0, y0, x1, y1; };
    // The bounds are half open: x 5 with width 10 gives x1 = 15, so pixel 14 is the last red one.
    // The negative size runs back from (15, 10) by 10 and 4 to the same corner (5, 6), and must
    // fill the same pixels.
    const Case cases[] = {
        {"plain", CGRectMake(5, 6, 10, 4), 5, 6, 15, 10},
        {"negative size is standardized", CGRectMake(15, 10, -10, -4), 5, 6, 15, 10},
        {"at the origin", CGRectMake(0, 0, 3, 3), 0, 0, 3, 3},
    };
    for (const auto& c : cases) {
        Canvas cv;
        CGContextSetRGBFillColor(cv.ctx.get(), 1, 0, 0, 1);
        CGContextFillRect(cv.ctx.get(), c.rect);
        // One image serves the whole scan; Canvas::at would make a new one for each of the 1600
        // pixels.
        auto img = CGBitmapContextCreateImage(cv.ctx.get());
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                ASSERT_EQ(img->pixel(x, y), inside ? kRed : kClear) << c.what << " at " << x << "," << y;
            }
    }
}

TEST(CGContextTests, ScaledContextMapsPointsToPixels) {
    auto target = CGImage::createBlank(20, 20);
    CGContext ctx(target->surface(), 2);
    EXPECT_EQ(ctx.size(), CGSizeMake(10, 10));
    CGContextSetRGBFillColor(&ctx, 0, 0, 1, 1);
    // At scale 2 the 20 x 20 pixels are 10 x 10 points, and the point rect at (2, 3) covers pixels
    // 4 to 5 across and 6 to 7 down. The checks take both corners of that block and the neighbours
    // at x 3 and 6.
    CGContextFillRect(&ctx, CGRectMake(2, 3, 1, 1));
    auto img = CGBitmapContextCreateImage(&ctx);
    EXPECT_EQ(img->pixel(4, 6), kBlue);
    EXPECT_EQ(img->pixel(5, 7), kBlue);
    EXPECT_EQ(img->pixel(6, 6), kClear);
    EXPECT_EQ(img->pixel(3, 6), kClear);
}

TEST(CGContextTests, RestoreBringsBackColourTransformAndClip) {
    Canvas cv;
    CGContextRef c = cv.ctx.get();
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextSaveGState(c);
    CGContextSetRGBFillColor(c, 0, 0, 1, 1);
    CGContextTranslateCTM(c, 20, 20);
    // The clip is given in the translated space, so it covers pixels 20 and 21 in both directions.
    // The 10 x 10 fill below would reach pixel 29 without it, which is why (25, 25) must stay
    // clear.
    CGContextClipToRect(c, CGRectMake(0, 0, 2, 2));
    CGContextFillRect(c, CGRectMake(0, 0, 10, 10));
    CGContextRestoreGState(c);
    CGContextFillRect(c, CGRectMake(0, 0, 4, 4));
    EXPECT_EQ(cv.at(1, 1), kRed);      // untransformed, red again
    EXPECT_EQ(cv.at(21, 21), kBlue);   // inside the clip
    EXPECT_EQ(cv.at(25, 25), kClear);  // clipped away
    // An unbalanced restore leaves the base state alone.
    CGContextRestoreGState(c);
    // There is no saved state left to return to, so the fill still has to land untransformed,
    // unclipped and in red.
    CGContextFillRect(c, CGRectMake(30, 30, 2, 2));
    EXPECT_EQ(cv.at(30, 30), kRed);
}

TEST(CGContextTests, AlphaAndClearRect) {
    Canvas cv;
    CGContextRef c = cv.ctx.get();
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 40, 40));
    // Clearing makes the corner transparent again. Without it the half-transparent blue would be
    // blended over red, and the colour check below could not expect pure blue.
    CGContextClearRect(c, CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(cv.at(5, 5), kClear);
    CGContextSetAlpha(c, 0.5);
    CGContextSetRGBFillColor(c, 0, 0, 1, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 10, 10));
    uint32_t p = cv.at(5, 5);
    // Half of 255 is 127.5, so an alpha of 128 is expected with a little room for rounding. The
    // blue channel still reads FF, which means that pixels come back with the colour not
    // multiplied by its alpha.
    EXPECT_NEAR((int)(p >> 24), 128, 2);
    EXPECT_EQ(p & 0xFFFFFF, 0x0000FFu);
}

TEST(CGContextTests, PathsFillAndStroke) {
    Canvas cv;
    CGContextRef c = cv.ctx.get();
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextSetRGBStrokeColor(c, 0, 0, 1, 1);
    // A line of width 2 is centred on the path, so the edge at y = 10 covers y 9 to 11. Pixel row
    // 10 lies inside the filled square as well and is blue because the stroke is painted after the
    // fill.
    CGContextSetLineWidth(c, 2);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, 10, 10);
    CGContextAddLineToPoint(c, 30, 10);
    CGContextAddLineToPoint(c, 30, 30);
    CGContextAddLineToPoint(c, 10, 30);
    CGContextClosePath(c);
    CGContextDrawPath(c, kCGPathFillStroke);
    EXPECT_EQ(cv.at(20, 20), kRed);
    EXPECT_EQ(cv.at(20, 10), kBlue); // on the outline
    // Drawing consumes the path, so the next shape starts from an empty one and does not draw this
    // square again.
    EXPECT_TRUE(CGContextIsPathEmpty(c));
    CGContextFillEllipseInRect(c, CGRectMake(0, 0, 8, 8));
    EXPECT_EQ(cv.at(4, 4), kRed);
    // The ellipse is a circle of radius 4 around (4, 4). Even the nearest corner of this pixel,
    // (1, 1), is about 4.24 away, so no partial coverage is expected.
    EXPECT_EQ(cv.at(0, 0), kClear); // the corner lies outside the ellipse
}

TEST(CGContextTests, DrawImageIsUprightAndScaled) {
    // A 2 x 2 image: top row red, bottom row blue.
    auto src = CGBitmapContextCreate(2, 2);
    CGContextSetRGBFillColor(src.get(), 1, 0, 0, 1);
    CGContextFillRect(src.get(), CGRectMake(0, 0, 2, 1));
    CGContextSetRGBFillColor(src.get(), 0, 0, 1, 1);
    CGContextFillRect(src.get(), CGRectMake(0, 1, 2, 1));
    auto image = CGBitmapContextCreateImage(src.get());
    Canvas cv;
    // Scaling 2 x 2 pixels to 20 x 20 makes each source row ten pixels high: red from y 10 to 19,
    // blue from 20 to 29. The samples at 12 and 27 keep away from the seam at 20, where scaling
    // may mix the colours.
    CGContextDrawImage(cv.ctx.get(), CGRectMake(10, 10, 20, 20), image);
    EXPECT_EQ(cv.at(20, 12), kRed);
    EXPECT_EQ(cv.at(20, 27), kBlue);
    EXPECT_EQ(cv.at(5, 5), kClear);
    EXPECT_EQ(cv.at(31, 31), kClear);
}

TEST(CGContextTests, NullContextAndDegenerateInputsAreHarmless) {
    CGContextFillRect(nullptr, CGRectMake(0, 0, 1, 1));
    CGContextSaveGState(nullptr);
    CGContextDrawImage(nullptr, CGRectMake(0, 0, 1, 1), nullptr);
    Canvas cv;
    CGContextRef c = cv.ctx.get();
    // Each call from here on must leave the context usable. Had the zero scale, a non-finite
    // transform or the bad clip taken effect, the red fill at the end would not reach pixel (1,
    // 1).
    CGContextScaleCTM(c, 0, 0);                 // would make the matrix singular
    const CGFloat zeros[2] = {0, 0};
    CGContextSetLineDash(c, 0, zeros, 2);       // all-zero dash: solid
    CGContextDrawImage(c, CGRectMake(0, 0, 5, 5), nullptr);
    // Non-finite transforms would leave Cairo's context broken for good.
    CGContextTranslateCTM(c, NAN, 0);
    CGContextScaleCTM(c, INFINITY, 1);
    CGContextConcatCTM(c, CGAffineTransformMake(1, 0, 0, 1, NAN, 0));
    // The image is a real one this time, so the NaN in the rect is the only reason to draw
    // nothing.
    CGContextDrawImage(c, CGRectMake(NAN, 0, 5, 5), CGImage::createBlank(2, 2));
    CGContextFillRect(c, CGRectMake(NAN, 0, 5, 5));
    CGContextFillEllipseInRect(c, CGRectMake(0, NAN, 5, 5));
    CGContextMoveToPoint(c, NAN, 1);
    CGContextAddLineToPoint(c, 5, INFINITY);
    CGContextStrokePath(c);
    CGContextClipToRect(c, CGRectMake(0, 0, NAN, 5));
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 2, 2));
    EXPECT_EQ(cv.at(1, 1), kRed);
    EXPECT_EQ(CGBitmapContextCreate(0, 0), nullptr);
}

TEST(CGContextTests, RecordingKeepsCallsInBaseCoordinates) {
    auto rec = CGContext::createRecording(CGSizeMake(320, 44));
    CGContextRef c = rec.get();
    CGContextSetRGBFillColor(c, 0, 1, 0, 1);
    CGContextTranslateCTM(c, 100, 10);
    CGContextFillRect(c, CGRectMake(5, 5, 10, 10));
    CGContextSetRGBStrokeColor(c, 1, 0, 0, 0.5);
    CGContextStrokeRectWithWidth(c, CGRectMake(0, 0, 4, 4), 3);
    // Five calls were made but two records exist: setting colours and moving the origin change the
    // state that later records capture and add no record themselves.
    ASSERT_EQ(rec->records().size(), 2u);
    const auto& fill = rec->records()[0];
    EXPECT_EQ(fill.kind, CGDrawingRecord::Kind::FillRect);
    // The rect is stored with the translation already applied: 5 + 100 and 5 + 10 give the origin
    // (105, 15).
    EXPECT_EQ(fill.rect, CGRectMake(105, 15, 10, 10));
    EXPECT_EQ(fill.color, (std::array<CGFloat, 4>{0, 1, 0, 1}));
    const auto& stroke = rec->records()[1];
    EXPECT_EQ(stroke.kind, CGDrawingRecord::Kind::StrokeRect);
    EXPECT_EQ(stroke.width, 3);
    EXPECT_DOUBLE_EQ(stroke.color[3], 0.5);
    // A pixel context records only when asked.
    Canvas cv;
    CGContextFillRect(cv.ctx.get(), CGRectMake(0, 0, 1, 1));
    EXPECT_TRUE(cv.ctx->records().empty());
}

TEST(CGContextTests, CTMReadsBackInPoints) {
    auto target = CGImage::createBlank(4, 4);
    CGContext ctx(target->surface(), 2);
    // The context draws at scale 2, but that factor is kept out of the reported matrix, so a fresh
    // context answers identity.
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGContextGetCTM(&ctx)));
    CGContextTranslateCTM(&ctx, 3, 4);
    CGContextScaleCTM(&ctx, 2, 2);
    // The later scale applies to a point first: (1, 1) becomes (2, 2), and the move by (3, 4) then
    // gives (5, 6). The other order would give (8, 10).
    auto t = CGContextGetCTM(&ctx);
    CGPoint p = CGPointApplyAffineTransform(CGPointMake(1, 1), t);
    EXPECT_DOUBLE_EQ(p.x, 5);
    EXPECT_DOUBLE_EQ(p.y, 6);
}

TEST(CGContextTests, TransformsComposeInThePlatformsOrder) {
    // Concat(t1, t2) applies t1 first: scale then move is not move then scale.
    auto scaleThenMove = CGAffineTransformConcat(CGAffineTransformMakeScale(2, 2), CGAffineTransformMakeTranslation(10, 0));
    // The point (1, 1) doubles to (2, 2) and then moves by 10 to (12, 2).
    EXPECT_EQ(CGPointApplyAffineTransform(CGPointMake(1, 1), scaleThenMove), CGPointMake(12, 2));
    // Translate(t, ...) moves in t's own (scaled) space first.
    auto t = CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 2), 10, 0);
    // Here (1, 1) moves to (11, 1) before it is doubled, which gives (22, 2).
    EXPECT_EQ(CGPointApplyAffineTransform(CGPointMake(1, 1), t), CGPointMake(22, 2));
    auto r = CGAffineTransformRotate(t, M_PI / 2);
    CGPoint p = CGPointApplyAffineTransform(CGPointApplyAffineTransform(CGPointMake(3, 4), r), CGAffineTransformInvert(r));
    EXPECT_NEAR(p.x, 3, 1e-9);
    EXPECT_NEAR(p.y, 4, 1e-9);
    // A quarter turn maps (x, y) to (-y, x), so the corner (10, 20) lands on (-20, 10). The box
    // around the turned rect therefore starts at x = -20 and has its width and height swapped.
    CGRect box = CGRectApplyAffineTransform(CGRectMake(0, 0, 10, 20), CGAffineTransformMakeRotation(M_PI / 2));
    EXPECT_NEAR(box.origin.x, -20, 1e-9);
    EXPECT_NEAR(box.size.width, 20, 1e-9);
    EXPECT_NEAR(box.size.height, 10, 1e-9);
    auto singular = CGAffineTransformMakeScale(0, 1);
    // A scale of 0 has no inverse; the matrix comes back unchanged, so callers get finite numbers
    // instead of a division by zero.
    EXPECT_EQ(CGAffineTransformInvert(singular), singular);
}
