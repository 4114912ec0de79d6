/*
 * Loads, caches and draws images whose size in points is their pixel size divided by a scale.
 * Images come from the bundle by name, from files, from bytes or from a CGImage, and the drawing
 * methods all lead to drawInRectOfContext, which paints either the plain image or nine slices. The
 * cap methods leave the receiver alone and return a changed copy. Only images loaded by name enter
 * the cache, which one mutex guards.
 */
#include "uikit/UIImage.h"

#include <cairo.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "uikit/UIApplication.h"
#include "uikit/UIGraphics.h"

namespace {
std::mutex gCacheMutex;
// Callers hold gCacheMutex while they use the map; the function itself does not lock.
std::map<std::string, Ref<UIImage>>& namedCache() {
    static std::map<std::string, Ref<UIImage>> cache;
    return cache;
}

// "a.png" -> ("a", "png"); "a" -> ("a", "png").
std::pair<std::string, std::string> splitName(const std::string& name) {
    auto dot = name.rfind('.');
    auto slash = name.rfind('/');
    // A dot in a directory is no extension, nor is a leading one: "v1.2/a" gives ("v1.2/a",
    // "png").
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0)
        return {name, "png"};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Image names are resource names, not paths: a name that climbs out of the bundle is refused.
bool safeResourceName(const std::string& name) {
    return !name.empty() && name.find("..") == std::string::npos && name[0] != '/';
}
} // namespace

// A scale of 0 or less becomes 1, so size() never divides by zero.
UIImage::UIImage(CGImageRef image, CGFloat scale) : image_(std::move(image)), scale_(scale > 0 ? scale : 1) {}

Ref<UIImage> UIImage::imageNamed(const std::string& name) {
    // A memory warning empties the cache; images still shown stay alive with their views.
    static const bool observing = [] {
        NSNotificationCenter::defaultCenter().addObserverForName(
            UIApplicationDidReceiveMemoryWarningNotification, nullptr, false,
            [](const NSNotification&) { clearNamedCache(); });
        return true;
    }();
    (void)observing;
    if (!safeResourceName(name)) return nullptr;
    {
        // The lock is released before loading, so a slow file does not hold up other threads.
        std::lock_guard<std::mutex> lock(gCacheMutex);
        auto it = namedCache().find(name);
        if (it != namedCache().end()) return it->second;
    }
    auto [base, ext] = splitName(name);
    const NSBundle& bundle = NSBundle::mainBundle();
    CGFloat scale = 1;
    std::optional<std::string> path;
    if (base.size() < 3 || base.compare(base.size() - 3, 3, "@2x") != 0) {
        path = bundle.pathForResourceOfType(base + "@2x", ext);
        if (path) scale = 2;
    } else {
        scale = 2;
    }
    if (!path) path = bundle.pathForResourceOfType(base, ext);
    // Nothing is cached for a failure, so a later call looks for the file again.
    if (!path) return nullptr;
    CGImageRef cg = CGImage::createWithContentsOfFile(*path);
    if (!cg) return nullptr;
    auto img = std::make_shared<UIImage>(cg, scale);
    img->name_ = name;
    std::lock_guard<std::mutex> lock(gCacheMutex);
    // Two threads may have loaded the same name; emplace keeps the first image, and both callers
    // get that one.
    auto [it, inserted] = namedCache().emplace(name, img);
    return it->second;
}

void UIImage::clearNamedCache() {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    namedCache().clear();
}

Ref<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    CGImageRef cg = CGImage::createWithContentsOfFile(path);
    if (!cg) return nullptr;
    // A file named "x@2x.png" holds a double-resolution image.
    auto [base, ext] = splitName(path);
    CGFloat scale = base.size() >= 3 && base.compare(base.size() - 3, 3, "@2x") == 0 ? 2 : 1;
    return std::make_shared<UIImage>(cg, scale);
}

Ref<UIImage> UIImage::imageWithData(const std::vector<uint8_t>& bytes) {
    return imageWithDataScale(bytes, 1);
}

Ref<UIImage> UIImage::imageWithDataScale(const std::vector<uint8_t>& bytes, CGFloat scale) {
    CGImageRef cg = CGImage::createWithData(bytes);
    return cg ? std::make_shared<UIImage>(cg, scale) : nullptr;
}

Ref<UIImage> UIImage::imageWithCGImage(const CGImageRef& image) { return imageWithCGImageScale(image, 1); }

Ref<UIImage> UIImage::imageWithCGImageScale(const CGImageRef& image, CGFloat scale) {
    return image ? std::make_shared<UIImage>(image, scale) : nullptr;
}

CGSize UIImage::size() const {
    if (!image_) return CGSizeZero;
    return {image_->width() / scale_, image_->height() / scale_};
}

Ref<UIImage> UIImage::stretchableImageWithLeftCapWidthTopCapHeight(int leftCapWidth,
                                                                   int topCapHeight) const {
    auto img = std::make_shared<UIImage>(*this);
    CGSize s = size();
    leftCapWidth = std::max(0, leftCapWidth);
    topCapHeight = std::max(0, topCapHeight);
    img->leftCap_ = leftCapWidth;
    img->topCap_ = topCapHeight;
    img->resizable_ = leftCapWidth > 0 || topCapHeight > 0;
    UIEdgeInsets in;
    // The stretching middle is 1 point wide: a 21-point image with a left cap of 10 gets right =
    // 21 - 10 - 1 = 10. A cap of 0 leaves both insets on that axis at 0, so the whole axis
    // stretches.
    if (leftCapWidth > 0) {
        in.left = std::min<CGFloat>(leftCapWidth, s.width);
        in.right = std::max<CGFloat>(0, s.width - in.left - 1);
    }
    if (topCapHeight > 0) {
        in.top = std::min<CGFloat>(topCapHeight, s.height);
        in.bottom = std::max<CGFloat>(0, s.height - in.top - 1);
    }
    img->insets_ = in;
    return img;
}

Ref<UIImage> UIImage::resizableImageWithCapInsets(UIEdgeInsets insets) const {
    auto img = std::make_shared<UIImage>(*this);
    img->insets_ = {std::max(0.0, insets.top), std::max(0.0, insets.left),
                    std::max(0.0, insets.bottom), std::max(0.0, insets.right)};
    // Set even when all insets are 0; the nine-slice path then stretches the whole image as its
    // middle slice.
    img->resizable_ = true;
    img->leftCap_ = (int)img->insets_.left;
    img->topCap_ = (int)img->insets_.top;
    return img;
}

namespace {
// Draws the source rectangle `src` (pixels) of `surface` into `dst` (user units).
void drawSlice(cairo_t* cr, cairo_surface_t* surface, CGRect src, CGRect dst) {
    if (src.size.width <= 0 || src.size.height <= 0 || dst.size.width <= 0 || dst.size.height <= 0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.origin.x, dst.origin.y, dst.size.width, dst.size.height);
    cairo_clip(cr);
    cairo_translate(cr, dst.origin.x, dst.origin.y);
    cairo_scale(cr, dst.size.width / src.size.width, dst.size.height / src.size.height);
    // A sub-surface keeps filtering inside the slice, so caps do not bleed into the middle.
    cairo_surface_t* slice = cairo_surface_create_for_rectangle(surface, src.origin.x, src.origin.y,
                                                                src.size.width, src.size.height);
    cairo_set_source_surface(cr, slice, 0, 0);
    // Pad repeats the edge pixels where the filter samples past the slice; otherwise the edges
    // would fade towards transparent.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(slice);
}
} // namespace

void UIImage::drawInRectOfContext(CGContextRef c, CGRect r, CGBlendMode mode, CGFloat alpha) const {
    if (!c || !image_) return;
    // A rectangle with x 10 and width -4 becomes x 6 and width 4.
    r = CGRectStandardize(r);
    if (!resizable_) {
        c->drawImage(image_, r, mode, alpha, name_);
        return;
    }
    if (CGRectIsEmpty(r)) return;
    if (c->isRecording()) {
        CGDrawingRecord rec;
        rec.kind = CGDrawingRecord::Kind::Image;
        rec.rect = r;
        rec.color = {1, 1, 1, alpha * c->alpha()};
        rec.imageName = name_;
        c->record(std::move(rec));
    }
    // Nine slices: corners keep their size (shrunk evenly when the target is smaller than the
    // caps), edges stretch along one axis, the middle along both.
    CGFloat s = scale_;
    CGSize sz = size();
    CGFloat l = insets_.left, rt = insets_.right, t = insets_.top, b = insets_.bottom;
    // Caps of 10 and 10 in a target 15 wide give 15 / 20 = 0.75, so 7.5 each and a middle of width
    // 0, which drawSlice skips. With no caps the test fails, so there is no division by 0.
    CGFloat fx = (l + rt) > r.size.width ? r.size.width / (l + rt) : 1;
    CGFloat fy = (t + b) > r.size.height ? r.size.height / (t + b) : 1;
    CGFloat dl = l * fx, dr = rt * fx, dt = t * fy, db = b * fy;
    // Source edges are in pixels, target edges in user units. A 21-point image at scale 2 with
    // caps of 10 has sx = 0, 20, 22, 42; drawn 100 wide from 0 it has dx = 0, 10, 90, 100.
    CGFloat sx[4] = {0, l * s, (sz.width - rt) * s, sz.width * s};
    CGFloat sy[4] = {0, t * s, (sz.height - b) * s, sz.height * s};
    CGFloat dx[4] = {r.origin.x, r.origin.x + dl, r.origin.x + r.size.width - dr, r.origin.x + r.size.width};
    CGFloat dy[4] = {r.origin.y, r.origin.y + dt, r.origin.y + r.size.height - db, r.origin.y + r.size.height};
    cairo_t* cr = c->cairo();
    // The slices are gathered in a group and painted once, so the blend mode and alpha act on the
    // finished image and not on each slice.
    cairo_push_group(cr);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            drawSlice(cr, image_->surface(),
                      CGRectMake(sx[j], sy[i], sx[j + 1] - sx[j], sy[i + 1] - sy[i]),
                      CGRectMake(dx[j], dy[i], dx[j + 1] - dx[j], dy[i + 1] - dy[i]));
    cairo_pop_group_to_source(cr);
    c->paintSource(mode, alpha);
}

void UIImage::drawAtPoint(CGPoint p) const { drawAtPointBlendModeAlpha(p, kCGBlendModeNormal, 1); }

void UIImage::drawAtPointBlendModeAlpha(CGPoint p, CGBlendMode mode, CGFloat alpha) const {
    CGSize s = size();
    drawInRectOfContext(UIGraphicsGetCurrentContext(), CGRectMake(p.x, p.y, s.width, s.height), mode, alpha);
}

void UIImage::drawInRect(CGRect r) const { drawInRectOfContext(UIGraphicsGetCurrentContext(), r); }

void UIImage::drawInRectBlendModeAlpha(CGRect r, CGBlendMode mode, CGFloat alpha) const {
    drawInRectOfContext(UIGraphicsGetCurrentContext(), r, mode, alpha);
}

std::vector<uint8_t> UIImagePNGRepresentation(const Ref<UIImage>& image) {
    // An absent image gives empty data. The scale is not passed on: a 40-point image at scale 2
    // comes back through imageWithData as 80 points.
    if (!image || !image->CGImage()) return {};
    return image->CGImage()->pngData();
}

std::vector<uint8_t> UIImageJPEGRepresentation(const Ref<UIImage>& image, CGFloat quality) {
    if (!image || !image->CGImage()) return {};
    return image->CGImage()->jpegData(quality);
}
