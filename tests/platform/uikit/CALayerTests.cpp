// Layers: rounded backgrounds and masks, borders over the content, gradient layers and their
// stops; checked on pixels where a fault would show and on the drawing record.
#include <gtest/gtest.h>
#include "uikit/CAGradientLayer.h"
#include "uikit/UIColor.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIView.h"

namespace {

// The context is opaque, filled white and at scale 1, so one point is one pixel and whatever the
// view leaves unpainted reads as white. The image has to be taken before the context ends, because
// UIKit reads it from the current context.
Ref<UIImage> render(UIView& root, CGSize size) {
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    UIColor::whiteColor()->setFill();
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    UIRenderer::renderView(UIGraphicsGetCurrentContext(), root);
    auto img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return img;
}

// Alpha is forced to 0xFF so that only the colour counts against the constants below. The
// coordinates must not be negative: the cast to size_t would wrap them to huge values.
uint32_t px(const Ref<UIImage>& img, int x, int y) { return img->CGImage()->pixel((size_t)x, (size_t)y) | 0xFF000000u; }

// Shift 16 gives red, 8 green and 0 blue, the order in which the constants below are packed.
int channel(uint32_t p, int shift) { return (int)((p >> shift) & 0xff); }

constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

Ref<UIView> box(CGRect frame, const Ref<UIColor>& colour) {
    auto v = std::make_shared<UIView>(frame);
    v->backgroundColor = colour;
    return v;
}

TEST(CALayerDrawing, CornersBordersAndMasksShowWhereThePlatformPutsThem) {
    struct Case {
        const char* name;
        CGFloat radius;
        bool masks;
        CGFloat border;
        uint32_t corner;    // at (1, 1) of the 40 x 40 view
        uint32_t edge;      // at (20, 1): the top edge's middle
        uint32_t child;     // at (38, 38), where a green child fills the bottom right corner
    };
    // With radius 12 the arc's centre is (12, 12). The middle of pixel (1, 1) lies about 14.8 from
    // it and so falls outside the curve; (38, 38) mirrors it at the other end. A border of 3
    // covers 0 to 3 and 37 to 40, so it takes in both pixels.
    const Case cases[] = {
        {"plain", 0, false, 0, kRed, kRed, kGreen},
        {"rounded background", 12, false, 0, kWhite, kRed, kGreen},
        {"rounded mask", 12, true, 0, kWhite, kRed, kWhite},
        {"square border over the child", 0, false, 3, kBlue, kBlue, kBlue},
        {"rounded border", 12, true, 3, kWhite, kBlue, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = box(CGRectMake(0, 0, 40, 40), UIColor::redColor());
        v->layer()->cornerRadius = c.radius;
        v->layer()->masksToBounds = c.masks;
        v->layer()->borderWidth = c.border;
        // Set in every case, so where the width is 0 it is the width alone that must keep the
        // border away.
        v->layer()->borderColor = UIColor::blueColor()->CGColor();
        v->addSubview(box(CGRectMake(20, 20, 20, 20), UIColor::greenColor()));
        auto img = render(*v, CGSizeMake(40, 40));
        EXPECT_EQ(px(img, 1, 1), c.corner);
        EXPECT_EQ(px(img, 20, 1), c.edge);
        EXPECT_EQ(px(img, 38, 38), c.child);
        EXPECT_EQ(px(img, 30, 30), kGreen); // inside the border and the corner
    }
}

TEST(CALayerDrawing, TheBorderIsRecordedOnlyWhenItShows) {
    struct Case {
        CGFloat width;
        CGColorRef colour;
        bool stroked;
    };
    // Each of the first three rows takes away one thing a visible border needs: width, a colour,
    // then the colour's alpha.
    const Case cases[] = {
        {0, CGColorCreateGenericRGB(0, 0, 1, 1), false},
        {2, nullptr, false},
        {2, CGColorCreateGenericRGB(0, 0, 1, 0), false},
        {2, CGColorCreateGenericRGB(0, 0, 1, 1), true},
    };
    for (const auto& c : cases) {
        auto v = std::make_shared<UIView>(CGRectMake(10, 10, 50, 30));
        v->layer()->borderWidth = c.width;
        v->layer()->borderColor = c.colour;
        auto rec = CGContext::createRecording(CGSizeMake(100, 100));
        UIRenderer::renderView(rec.get(), *v);
        int strokes = 0;
        for (auto& r : rec->records())
            if (r.kind == CGDrawingRecord::Kind::StrokePath) {
                ++strokes;
                // The frame 10, 10, 50 x 30 moves in by 1 on each side, which takes 2 off the
                // width and the height.
                EXPECT_EQ(r.rect, CGRectMake(11, 11, 48, 28)); // the stroke's middle, half the width in
                EXPECT_EQ(r.color[2], 1);
            }
        EXPECT_EQ(strokes, c.stroked ? 1 : 0) << "width " << c.width;
    }
}

// A view backed by a gradient layer, as a header declares it.
class GradientView : public UIView {
public:
    using UIView::UIView;
    // Hands back a layer object, not a class; the view then draws through it, which the cast in
    // the next test relies on.
    std::shared_ptr<CALayer> layerClass() const override { return CAGradientLayer::layer(); }
};

TEST(CAGradientLayer, AViewBackedByAGradientDrawsItsStopsTopToBottom) {
    // Row y is sampled at (y + 0.5) / 101. Row 75 lies at about 0.7475, nearly halfway from the
    // stop at 0.5 to the one at 1, so red and blue are both close to 128.
    auto v = std::make_shared<GradientView>(CGRectMake(0, 0, 20, 101));
    auto layer = std::dynamic_pointer_cast<CAGradientLayer>(v->layer());
    ASSERT_TRUE(layer);
    layer->colors = {UIColor::redColor()->CGColor(), UIColor::redColor()->CGColor(), UIColor::blueColor()->CGColor()};
    layer->locations = {0, 0.5, 1};
    auto img = render(*v, CGSizeMake(20, 101));
    EXPECT_EQ(px(img, 10, 0), kRed);
    EXPECT_EQ(px(img, 10, 45), kRed); // red holds to the middle stop
    EXPECT_LT(channel(px(img, 10, 100), 16), 8); // blue at the bottom, up to the pixel's own half step
    EXPECT_GT(channel(px(img, 10, 100), 0), 247);
    uint32_t between = px(img, 10, 75);
    EXPECT_NEAR(channel(between, 16), 128, 8);
    EXPECT_NEAR(channel(between, 0), 128, 8);

    auto rec = CGContext::createRecording(CGSizeMake(20, 101));
    UIRenderer::renderView(rec.get(), *v);
    // The view has no background colour, so the gradient must be the only thing recorded.
    ASSERT_EQ(rec->records().size(), 1u);
    EXPECT_EQ(rec->records()[0].kind, CGDrawingRecord::Kind::Gradient);
    // The rectangle has no width because it holds the gradient's axis: from the middle of the top
    // edge straight down the full height.
    EXPECT_EQ(rec->records()[0].rect, CGRectMake(10, 0, 0, 101));
}

TEST(CAGradientLayer, LocationsThatDoNotMatchTheColoursAreSpreadEvenly) {
    struct Case {
        std::vector<CGFloat> locations;
        std::vector<CGFloat> stops;
    };
    // The first row uses 0.48 and not 0.5, so that locations that were kept can be told from ones
    // spread evenly. Three colours with none or two locations fall back to 0, 0.5 and 1.
    const Case cases[] = {
        {{0, 0.48, 1}, {0, 0.48, 1}},
        {{}, {0, 0.5, 1}},
        {{0, 1}, {0, 0.5, 1}},
    };
    for (const auto& c : cases) {
        CAGradientLayer layer;
        layer.colors = {UIColor::redColor()->CGColor(), UIColor::greenColor()->CGColor(), UIColor::blueColor()->CGColor()};
        layer.locations = c.locations;
        auto g = layer.gradient();
        ASSERT_TRUE(g);
        EXPECT_EQ(g->locations, c.stops);
        EXPECT_EQ(g->colors[1], (std::array<CGFloat, 4>{0, 1, 0, 1}));
    }
    // A layer without colours has no gradient to give.
    EXPECT_FALSE(CAGradientLayer().gradient());
}

} // namespace
