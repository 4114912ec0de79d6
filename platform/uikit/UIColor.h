#pragma once
// A colour: RGBA components 0..1, or a pattern image. Colours are shared objects; a view's
// absent colour is a null Ref.
#include <memory>
#include <string>
#include "coregraphics/CGColor.h"
#include "foundation/Ref.h"

class UIImage;

class UIColor {
public:
    static Ref<UIColor> colorWithRedGreenBlueAlpha(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
    static Ref<UIColor> colorWithWhiteAlpha(CGFloat white, CGFloat a);
    static Ref<UIColor> colorWithHueSaturationBrightnessAlpha(CGFloat h, CGFloat s, CGFloat v,
                                                              CGFloat a);
    static Ref<UIColor> colorWithCGColor(const CGColorRef& c);
    // Fills tile the image; its components read as mid grey.
    static Ref<UIColor> colorWithPatternImage(const Ref<UIImage>& image);

    static Ref<UIColor> blackColor();
    static Ref<UIColor> whiteColor();
    static Ref<UIColor> clearColor();
    static Ref<UIColor> grayColor();
    static Ref<UIColor> lightGrayColor();
    static Ref<UIColor> darkGrayColor();
    static Ref<UIColor> redColor();
    static Ref<UIColor> greenColor();
    static Ref<UIColor> blueColor();
    static Ref<UIColor> yellowColor();
    static Ref<UIColor> orangeColor();
    static Ref<UIColor> purpleColor();
    static Ref<UIColor> brownColor();
    static Ref<UIColor> cyanColor();
    static Ref<UIColor> magentaColor();
    static Ref<UIColor> groupTableViewBackgroundColor();
    static Ref<UIColor> underPageBackgroundColor();
    static Ref<UIColor> scrollViewTexturedBackgroundColor();
    static Ref<UIColor> viewFlipsideBackgroundColor();
    static Ref<UIColor> lightTextColor();
    static Ref<UIColor> darkTextColor();

    UIColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a);

    CGColorRef CGColor() const { return cg_; }
    CGFloat red() const { return cg_->rgba[0]; }
    CGFloat green() const { return cg_->rgba[1]; }
    CGFloat blue() const { return cg_->rgba[2]; }
    CGFloat alpha() const { return cg_->rgba[3]; }
    const Ref<UIImage>& patternImage() const { return pattern_; }
    // Fills the four outputs (any may be null); false for a pattern colour, as the platform.
    bool getRedGreenBlueAlpha(CGFloat* r, CGFloat* g, CGFloat* b, CGFloat* a) const;
    bool getWhiteAlpha(CGFloat* white, CGFloat* a) const;
    Ref<UIColor> colorWithAlphaComponent(CGFloat a) const;
    // Makes this the fill and stroke colour of the current context.
    void set() const;
    void setFill() const;
    void setStroke() const;
    bool isEqual(const UIColor& other) const;
    // "UIDeviceRGBColorSpace 1 0 0 1", as the platform describes colours.
    std::string description() const;

private:
    CGColorRef cg_;
    Ref<UIImage> pattern_;
};
