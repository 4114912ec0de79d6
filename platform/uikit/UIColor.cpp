/*
 * Builds colours as thin shared wrappers around a CGColorRef, which carries the components and the
 * colour model. The factories create a UIColor through the RGB constructor and, where another
 * model is wanted, replace its inner colour before handing it out. A pattern colour also keeps its
 * UIImage, and the component getters test for that. The set methods pass the inner colour to
 * whichever graphics context is current.
 */
#include "uikit/UIColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"

UIColor::UIColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a)
    : cg_(CGColorCreateGenericRGB(r, g, b, a)) {}

Ref<UIColor> UIColor::colorWithRedGreenBlueAlpha(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    return std::make_shared<UIColor>(r, g, b, a);
}

Ref<UIColor> UIColor::colorWithWhiteAlpha(CGFloat white, CGFloat a) {
    // The constructor makes an RGB colour; replacing the inner colour with a gray one gives it the
    // monochrome model that getWhiteAlpha requires.
    auto c = std::make_shared<UIColor>(white, white, white, a);
    c->cg_ = CGColorCreateGenericGray(white, a);
    return c;
}

Ref<UIColor> UIColor::colorWithHueSaturationBrightnessAlpha(CGFloat h, CGFloat s, CGFloat v,
                                                            CGFloat a) {
    // Hue is scaled to six sectors. The fmod folds hue 1, which scales to 6, back to 0, so the
    // sector index stays within the six rows of the table.
    h = std::fmod(std::clamp(h, 0.0, 1.0) * 6, 6.0);
    s = std::clamp(s, 0.0, 1.0);
    v = std::clamp(v, 0.0, 1.0);
    int i = (int)std::floor(h);
    // f is the position inside sector i. Hue 0.25 with full saturation and brightness gives h =
    // 1.5, i = 1, f = 0.5, p = 0 and q = 0.5, so row {q, v, p} yields (0.5, 1, 0).
    CGFloat f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    CGFloat rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    return colorWithRedGreenBlueAlpha(rgb[i][0], rgb[i][1], rgb[i][2], a);
}

Ref<UIColor> UIColor::colorWithCGColor(const CGColorRef& cg) {
    if (!cg) return nullptr;
    auto c = std::make_shared<UIColor>(0, 0, 0, 1);
    c->cg_ = cg;
    return c;
}

Ref<UIColor> UIColor::colorWithPatternImage(const Ref<UIImage>& image) {
    auto c = std::make_shared<UIColor>(0.5, 0.5, 0.5, 1);
    // Without an image the result is an ordinary mid grey with no pattern, so its components can
    // still be read through getRedGreenBlueAlpha.
    if (!image) return c;
    // The copy keeps the grey components and alpha; only the model and the pattern are changed on
    // it.
    auto cg = std::make_shared<::CGColor>(*c->cg_);
    cg->model = kCGColorSpaceModelPattern;
    cg->pattern = image->CGImage();
    c->cg_ = cg;
    c->pattern_ = image;
    return c;
}

// The function-local static builds the colour on the first call, and later calls return the same
// shared object.
#define QB_NAMED_COLOR(name, r, g, b, a)                                                     \
    Ref<UIColor> UIColor::name() {                                                           \
        static const Ref<UIColor> c = colorWithRedGreenBlueAlpha(r, g, b, a);                \
        return c;                                                                            \
    }
// Goes through the white factory, so these colours are monochrome and answer getWhiteAlpha.
#define QB_NAMED_WHITE(name, w, a)                                                           \
    Ref<UIColor> UIColor::name() {                                                           \
        static const Ref<UIColor> c = colorWithWhiteAlpha(w, a);                             \
        return c;                                                                            \
    }

QB_NAMED_WHITE(blackColor, 0, 1)
QB_NAMED_WHITE(whiteColor, 1, 1)
QB_NAMED_WHITE(clearColor, 0, 0)
QB_NAMED_WHITE(grayColor, 0.5, 1)
QB_NAMED_WHITE(lightGrayColor, 2.0 / 3, 1)
QB_NAMED_WHITE(darkGrayColor, 1.0 / 3, 1)
QB_NAMED_WHITE(lightTextColor, 1, 0.6)
QB_NAMED_WHITE(darkTextColor, 0, 1)
QB_NAMED_COLOR(redColor, 1, 0, 0, 1)
QB_NAMED_COLOR(greenColor, 0, 1, 0, 1)
QB_NAMED_COLOR(blueColor, 0, 0, 1, 1)
QB_NAMED_COLOR(yellowColor, 1, 1, 0, 1)
QB_NAMED_COLOR(orangeColor, 1, 0.5, 0, 1)
QB_NAMED_COLOR(purpleColor, 0.5, 0, 0.5, 1)
QB_NAMED_COLOR(brownColor, 0.6, 0.4, 0.2, 1)
QB_NAMED_COLOR(cyanColor, 0, 1, 1, 1)
QB_NAMED_COLOR(magentaColor, 1, 0, 1, 1)
// Background colours of our own look: plain, quiet tones that keep dark text readable.
QB_NAMED_COLOR(groupTableViewBackgroundColor, 0.85, 0.87, 0.90, 1)
QB_NAMED_COLOR(underPageBackgroundColor, 0.70, 0.72, 0.76, 1)
QB_NAMED_COLOR(scrollViewTexturedBackgroundColor, 0.40, 0.42, 0.46, 1)
QB_NAMED_COLOR(viewFlipsideBackgroundColor, 0.12, 0.13, 0.15, 1)

#undef QB_NAMED_COLOR
#undef QB_NAMED_WHITE

bool UIColor::getRedGreenBlueAlpha(CGFloat* r, CGFloat* g, CGFloat* b, CGFloat* a) const {
    // On failure the outputs are left untouched, so callers must check the result before reading
    // them.
    if (pattern_) return false;
    if (r) *r = red();
    if (g) *g = green();
    if (b) *b = blue();
    if (a) *a = alpha();
    return true;
}

bool UIColor::getWhiteAlpha(CGFloat* white, CGFloat* a) const {
    // The test is on the model, not the values: an RGB colour is refused even when its three
    // components are equal.
    if (pattern_ || cg_->model != kCGColorSpaceModelMonochrome) return false;
    if (white) *white = red();
    if (a) *a = alpha();
    return true;
}

Ref<UIColor> UIColor::colorWithAlphaComponent(CGFloat a) const {
    // Copying the whole object first keeps the pattern image; this colour itself stays unchanged.
    auto c = std::make_shared<UIColor>(*this);
    c->cg_ = CGColorCreateCopyWithAlpha(cg_, a);
    return c;
}

void UIColor::set() const {
    setFill();
    setStroke();
}

void UIColor::setFill() const { CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), cg_); }

void UIColor::setStroke() const {
    CGContextSetStrokeColorWithColor(UIGraphicsGetCurrentContext(), cg_);
}

bool UIColor::isEqual(const UIColor& other) const {
    // Patterns compare by image object, so two colours made from separate images with the same
    // pixels are not equal.
    return CGColorEqualToColor(cg_, other.cg_) && pattern_ == other.pattern_;
}

std::string UIColor::description() const {
    char buf[128];
    // Every other model takes the RGB form, so a pattern colour prints its grey components.
    if (cg_->model == kCGColorSpaceModelMonochrome)
        std::snprintf(buf, sizeof buf, "UIDeviceWhiteColorSpace %g %g", red(), alpha());
    else
        std::snprintf(buf, sizeof buf, "UIDeviceRGBColorSpace %g %g %g %g", red(), green(), blue(),
                      alpha());
    return buf;
}
