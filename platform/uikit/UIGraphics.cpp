/*
 * Keeps two stacks for each thread: contexts, whose top is where drawing goes, and images, which
 * owns the bitmaps begun here. An image context is on both, as a raw pointer and as its owner, so
 * begin and end must come in pairs on the same thread.
 */
#include "uikit/UIGraphics.h"

#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

#include "uikit/UIImage.h"
#include "uikit/UIScreen.h"

namespace {
struct ImageContext {
    std::unique_ptr<CGContext> context; // null for an empty size: drawing then does nothing
    CGFloat scale = 1;
};

struct ThreadStacks {
    std::vector<CGContextRef> contexts;
    std::vector<ImageContext> images;
};

ThreadStacks& stacks() {
    thread_local ThreadStacks s;
    return s;
}
} // namespace

CGContextRef UIGraphicsGetCurrentContext() {
    auto& s = stacks().contexts;
    return s.empty() ? nullptr : s.back();
}

void UIGraphicsPushContext(CGContextRef context) { stacks().contexts.push_back(context); }

void UIGraphicsPopContext() {
    auto& s = stacks().contexts;
    if (!s.empty()) s.pop_back();
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    if (scale <= 0) scale = UIScreen::mainScreen().scale();
    ImageContext ic;
    ic.scale = scale;
    // Sizes that are empty, negative or not numbers make no bitmap (and later no image).
    double w = std::ceil(size.width * scale), h = std::ceil(size.height * scale);
    // Sizes round up to whole pixels: 10.25 points at scale 2 make 20.5, so 21. A NaN fails every
    // comparison, and the upper bound keeps the casts to int in range.
    if (w >= 1 && h >= 1 && w < 32768 && h < 32768) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)w, (int)h);
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            ic.context = std::make_unique<CGContext>(s, scale);
            if (opaque) {
                cairo_t* cr = ic.context->cairo();
                cairo_save(cr);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_paint(cr);
                cairo_restore(cr);
            }
        }
        cairo_surface_destroy(s);
    }
    auto& st = stacks();
    // Pushed even when no bitmap was made, as a null pointer, so the matching end has its own
    // entry to pop and does not close an outer image context.
    st.contexts.push_back(ic.context.get());
    st.images.push_back(std::move(ic));
}

Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    auto& st = stacks();
    if (st.images.empty() || !st.images.back().context) return nullptr;
    CGContextRef c = st.images.back().context.get();
    // A context pushed above the image context hides it, and then no image is given.
    if (UIGraphicsGetCurrentContext() != c) return nullptr;
    CGImageRef img = CGBitmapContextCreateImage(c);
    if (!img) return nullptr;
    return UIImage::imageWithCGImageScale(img, st.images.back().scale);
}

void UIGraphicsEndImageContext() {
    auto& st = stacks();
    if (st.images.empty()) return;
    CGContextRef c = st.images.back().context.get();
    // Pop the image context itself; anything pushed above it and left there goes too.
    for (size_t i = st.contexts.size(); i-- > 0;) {
        // From [A, image, B] this leaves [A]. The pointer must go before images.pop_back() below
        // destroys the context, or the stack would keep a dangling pointer.
        if (st.contexts[i] == c) {
            st.contexts.resize(i);
            break;
        }
    }
    st.images.pop_back();
}

void UIRectFill(CGRect rect) { CGContextFillRect(UIGraphicsGetCurrentContext(), rect); }
void UIRectFrame(CGRect rect) { CGContextStrokeRect(UIGraphicsGetCurrentContext(), rect); }
