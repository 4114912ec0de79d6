#pragma once
// CALayer: the drawn surface behind a view. Here a layer holds the looks the renderer applies
// to its view: rounded corners (the background is rounded; with masksToBounds the content and
// subviews are clipped to the rounded rectangle too) and a border stroked inside the bounds,
// over the content. A layer subclass may draw content of its own (drawInContext), under
// the view's own drawing.
#include <memory>
#include "coregraphics/CGColor.h"
#include "coregraphics/CGContext.h"
#include "coregraphics/CGGeometry.h"

class CALayer {
public:
    CALayer();
    virtual ~CALayer() = default;
    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }

    CGFloat cornerRadius = 0;
    bool masksToBounds = false;
    CGFloat borderWidth = 0;
    // Opaque black unless set; a null colour draws no border.
    CGColorRef borderColor;

    // Whether the renderer has anything of the layer's to draw or clip.
    bool drawsBorder() const { return borderWidth > 0 && borderColor && CGColorGetAlpha(borderColor) > 0; }
    // The outline of `bounds` with the corner radius (clamped to half the shorter side) as the
    // context's current path.
    void addOutlineToContext(CGContextRef c, CGRect bounds) const { addRoundedRectToContext(c, bounds, cornerRadius); }
    // A new path of `r` with corners of `radius` (clamped likewise; 0 gives the plain rectangle).
    static void addRoundedRectToContext(CGContextRef c, CGRect r, CGFloat radius);
    // The layer's own content over `bounds`, drawn before the view's drawRect; nothing for a
    // plain layer.
    virtual void drawInContext(CGContextRef c, CGRect bounds) { (void)c; (void)bounds; }
    // The border over everything else of the view.
    void drawBorderInContext(CGContextRef c, CGRect bounds) const;
};
