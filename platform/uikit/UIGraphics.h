#pragma once
// The current drawing context: a per-thread stack, so that jobs can draw thumbnails while the
// main thread renders. Image contexts push a fresh bitmap context; ending one pops it.
#include "coregraphics/CGContext.h"
#include "coregraphics/CGGeometry.h"
#include "foundation/Ref.h"

class UIImage;

// The top of this thread's stack; null when empty.
CGContextRef UIGraphicsGetCurrentContext();
// Pushes a context owned by the caller (which keeps it alive until it is popped).
void UIGraphicsPushContext(CGContextRef context);
void UIGraphicsPopContext();

// An image context of `size` points; `scale` 0 means the main screen's scale (2). An opaque
// context starts white, others transparent.
void UIGraphicsBeginImageContext(CGSize size);
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
// What the current image context holds so far; null when the current context is not an image
// context (or its size is empty, in which case no image is made).
Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext();
// Pops the image context begun last on this thread (nothing when none).
void UIGraphicsEndImageContext();

// Fills or frames a rectangle in the current context with its fill colour.
void UIRectFill(CGRect rect);
void UIRectFrame(CGRect rect);
