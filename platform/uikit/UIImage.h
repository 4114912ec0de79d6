#pragma once
// An image: a CGImage (a Cairo image surface) with a scale (pixels per point) and, for a
// stretchable or resizable image, cap insets kept fixed while the middle stretches.
// Named images come from the bundle ("name", "name.png"; "name@2x.png" is preferred and gets
// scale 2), decoded once and cached for the process.
#include <cstdint>
#include <string>
#include <vector>
#include "coregraphics/CGContext.h"
#include "coregraphics/CGGeometry.h"
#include "coregraphics/CGImage.h"
#include "foundation/Ref.h"

enum UIImageOrientation { UIImageOrientationUp = 0 };
enum UIImageResizingMode { UIImageResizingModeTile = 0, UIImageResizingModeStretch = 1 };

class UIImage {
public:
    // Null when there is no such image or it cannot be read.
    static Ref<UIImage> imageNamed(const std::string& name);
    static Ref<UIImage> imageWithContentsOfFile(const std::string& path);
    static Ref<UIImage> imageWithData(const std::vector<uint8_t>& bytes);
    static Ref<UIImage> imageWithDataScale(const std::vector<uint8_t>& bytes, CGFloat scale);
    static Ref<UIImage> imageWithCGImage(const CGImageRef& image);
    static Ref<UIImage> imageWithCGImageScale(const CGImageRef& image, CGFloat scale);
    // Drops the named-image cache (memory warnings).
    static void clearNamedCache();

    UIImage(CGImageRef image, CGFloat scale);

    // Size in points: pixels divided by scale.
    CGSize size() const;
    CGFloat scale() const { return scale_; }
    const CGImageRef& CGImage() const { return image_; }
    UIImageOrientation imageOrientation() const { return UIImageOrientationUp; }
    // The name it was loaded under by imageNamed, else empty.
    const std::string& name() const { return name_; }

    // The platform's stretchable image: the right cap is width - left - 1, the bottom cap
    // height - top - 1 (a zero cap leaves that axis stretching as a whole).
    Ref<UIImage> stretchableImageWithLeftCapWidthTopCapHeight(int leftCapWidth,
                                                              int topCapHeight) const;
    Ref<UIImage> resizableImageWithCapInsets(UIEdgeInsets insets) const;
    int leftCapWidth() const { return leftCap_; }
    int topCapHeight() const { return topCap_; }
    UIEdgeInsets capInsets() const { return insets_; }
    bool isResizable() const { return resizable_; }

    // Into the current context (UIGraphicsGetCurrentContext); nothing without one.
    void drawAtPoint(CGPoint p) const;
    void drawAtPointBlendModeAlpha(CGPoint p, CGBlendMode mode, CGFloat alpha) const;
    void drawInRect(CGRect r) const;
    void drawInRectBlendModeAlpha(CGRect r, CGBlendMode mode, CGFloat alpha) const;
    // The same into a given context (the renderer uses this).
    void drawInRectOfContext(CGContextRef c, CGRect r, CGBlendMode mode = kCGBlendModeNormal,
                             CGFloat alpha = 1) const;

private:
    CGImageRef image_;
    CGFloat scale_ = 1;
    std::string name_;
    bool resizable_ = false;
    int leftCap_ = 0, topCap_ = 0;
    UIEdgeInsets insets_;
};

// PNG bytes of the image; empty when there is no image.
std::vector<uint8_t> UIImagePNGRepresentation(const Ref<UIImage>& image);
// JPEG bytes at `quality` 0..1 (alpha is dropped onto white); empty when there is no image.
std::vector<uint8_t> UIImageJPEGRepresentation(const Ref<UIImage>& image, CGFloat quality);
