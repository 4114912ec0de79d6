#pragma once
// A drawing context over Cairo. Coordinates are points with the origin at the top left and y
// growing downwards (the layout of every context UIKit hands out); a context made over a
// surface of `scale` pixels per point starts with that scale in its transform.
//
// Recording: a context can also keep a list of what was drawn (filled and stroked rectangles
// and paths with their colour, texts with their font and width, images with their rectangle),
// each rectangle in the context's base coordinates (points, before any CTM change). Tests read
// records() to check what a view decided to draw without looking at pixels. A recording-only
// context (createRecording) keeps the records and draws onto a one-bit scratch surface of its size.
#include <array>
#include <memory>
#include <string>
#include <vector>
#include "coregraphics/CGAffineTransform.h"
#include "coregraphics/CGColor.h"
#include "coregraphics/CGGeometry.h"
#include "coregraphics/CGImage.h"

typedef struct _cairo cairo_t;

enum CGLineCap { kCGLineCapButt = 0, kCGLineCapRound = 1, kCGLineCapSquare = 2 };
enum CGLineJoin { kCGLineJoinMiter = 0, kCGLineJoinRound = 1, kCGLineJoinBevel = 2 };
enum CGPathDrawingMode { kCGPathFill = 0, kCGPathEOFill = 1, kCGPathStroke = 2,
                         kCGPathFillStroke = 3, kCGPathEOFillStroke = 4 };
enum CGInterpolationQuality { kCGInterpolationDefault = 0, kCGInterpolationNone = 1,
                              kCGInterpolationLow = 2, kCGInterpolationHigh = 3 };
enum CGBlendMode {
    kCGBlendModeNormal = 0, kCGBlendModeMultiply, kCGBlendModeScreen, kCGBlendModeOverlay,
    kCGBlendModeDarken, kCGBlendModeLighten, kCGBlendModeColorDodge, kCGBlendModeColorBurn,
    kCGBlendModeSoftLight, kCGBlendModeHardLight, kCGBlendModeDifference, kCGBlendModeExclusion,
    kCGBlendModeHue, kCGBlendModeSaturation, kCGBlendModeColor, kCGBlendModeLuminosity,
    kCGBlendModeClear, kCGBlendModeCopy, kCGBlendModeSourceIn, kCGBlendModeSourceOut,
    kCGBlendModeSourceAtop, kCGBlendModeDestinationOver, kCGBlendModeDestinationIn,
    kCGBlendModeDestinationOut, kCGBlendModeDestinationAtop, kCGBlendModeXOR,
    kCGBlendModePlusDarker, kCGBlendModePlusLighter
};

// One recorded drawing call.
struct CGDrawingRecord {
    enum class Kind { FillRect, StrokeRect, ClearRect, FillPath, StrokePath, Text, Image, Gradient };
    Kind kind = Kind::FillRect;
    CGRect rect;                        // base coordinates; for a path, its bounding box; for a
                                        // gradient, the box of its start and end points
    std::array<CGFloat, 4> color{};     // fill (text: fill) or stroke colour, RGBA, alpha applied;
                                        // a gradient's first colour
    std::string text;                   // Text: what was drawn (after truncation)
    std::string wholeText;              // Text: the whole text it was asked to draw
    bool cut = false;                   // Text: part of the whole text does not show (shortened
                                        // with an ellipsis, clipped, or lines left out)
    bool fitted = false;                // Text: set smaller and wrapped as far as its place
                                        // allows before any cut (see setFittingText)
    std::string fontName;               // Text
    CGFloat fontSize = 0;               // Text
    CGFloat width = 0;                  // Text: the width limit (0: none); StrokeRect: line width
    std::vector<std::string> lines;     // Text wrapped in a rect: each line shown, as it reads
                                        // (a hyphen the layout added at a break included)
    std::string imageName;              // Image: the UIImage's name when it has one
    CGRect clip;                        // the clip's bounding box when drawn, base coordinates:
                                        // what lies outside it does not show
};

class CGContext {
public:
    // Draws onto `surface` (held for the context's life) at `scale` pixels per point.
    CGContext(cairo_surface_t* surface, CGFloat scale);
    static std::unique_ptr<CGContext> createRecording(CGSize size);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    cairo_t* cairo() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    CGFloat scale() const { return scale_; }
    CGSize size() const { return size_; } // in points

    // Recording; a recording-only context records from the start.
    void setRecording(bool on) { recording_ = on; }
    bool isRecording() const { return recording_; }
    const std::vector<CGDrawingRecord>& records() const { return records_; }
    void clearRecords() { records_.clear(); }
    // While set, the texts recorded are marked as fitted: the drawing code shrank and wrapped
    // them as far as their place allows, so that a cut is one the place forces.
    void setFittingText(bool on) { fittingText_ = on; }
    // Adds a record whose rect is in user coordinates (converted to base coordinates here).
    void record(CGDrawingRecord r);

    // Paint state (saved and restored with the graphics state).
    struct Paint {
        std::array<CGFloat, 4> rgba{0, 0, 0, 1};
        CGImageRef pattern;
    };
    const Paint& fillPaint() const { return state_.back().fill; }
    const Paint& strokePaint() const { return state_.back().stroke; }
    void setFillPaint(Paint p) { state_.back().fill = std::move(p); }
    void setStrokePaint(Paint p) { state_.back().stroke = std::move(p); }
    CGFloat alpha() const { return state_.back().alpha; }
    void setAlpha(CGFloat a) { state_.back().alpha = a; }
    CGFloat lineWidth() const;
    // The fill colour with the context alpha applied, as recorded.
    std::array<CGFloat, 4> effectiveFill() const;
    std::array<CGFloat, 4> effectiveStroke() const;
    // Sets Cairo's source to the fill or stroke paint (alpha applied).
    void applyFill();
    void applyStroke();

    void saveGState();
    void restoreGState();

    // Draws `image` into `rect` (user coordinates) upright, with a blend mode and alpha.
    void drawImage(const CGImageRef& image, CGRect rect, CGBlendMode mode, CGFloat alpha,
                   const std::string& name = "");

    // Paints Cairo's current source over the clip with a blend mode and alpha (times the
    // context alpha).
    void paintSource(CGBlendMode mode, CGFloat alpha);

    // The bounding box of `r` in base coordinates.
    CGRect userToBase(CGRect r) const;

private:
    CGContext() = default;
    struct GState {
        Paint fill, stroke;
        CGFloat alpha = 1;
    };
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    CGFloat scale_ = 1;
    CGSize size_;
    bool recording_ = false;
    bool fittingText_ = false;
    std::vector<CGDrawingRecord> records_;
    std::vector<GState> state_{GState{}};
};
using CGContextRef = CGContext*;

// The platform's functions. Every one accepts a null context and then does nothing.
void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(CGContextRef c, CGFloat angle);
void CGContextConcatCTM(CGContextRef c, CGAffineTransform t);
// The transform from user space to the context's base space (points).
CGAffineTransform CGContextGetCTM(CGContextRef c);

void CGContextBeginPath(CGContextRef c);
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddCurveToPoint(CGContextRef c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x,
                              CGFloat cp2y, CGFloat x, CGFloat y);
void CGContextAddQuadCurveToPoint(CGContextRef c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
void CGContextAddRect(CGContextRef c, CGRect r);
void CGContextAddEllipseInRect(CGContextRef c, CGRect r);
// Angles in radians from the x axis; `clockwise` 0 sweeps with increasing angle, 1 with
// decreasing angle (in the y-down space of UIKit contexts increasing runs clockwise on screen).
void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                     CGFloat endAngle, int clockwise);
void CGContextAddArcToPoint(CGContextRef c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2,
                            CGFloat radius);
void CGContextClosePath(CGContextRef c);
bool CGContextIsPathEmpty(CGContextRef c);

void CGContextFillPath(CGContextRef c);
void CGContextEOFillPath(CGContextRef c);
void CGContextStrokePath(CGContextRef c);
void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode);
void CGContextFillRect(CGContextRef c, CGRect r);
void CGContextFillRects(CGContextRef c, const CGRect rects[], size_t count);
void CGContextStrokeRect(CGContextRef c, CGRect r);
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect r, CGFloat width);
void CGContextClearRect(CGContextRef c, CGRect r);
void CGContextFillEllipseInRect(CGContextRef c, CGRect r);
void CGContextStrokeEllipseInRect(CGContextRef c, CGRect r);
void CGContextStrokeLineSegments(CGContextRef c, const CGPoint points[], size_t count);

void CGContextSetLineWidth(CGContextRef c, CGFloat width);
void CGContextSetLineCap(CGContextRef c, CGLineCap cap);
void CGContextSetLineJoin(CGContextRef c, CGLineJoin join);
void CGContextSetMiterLimit(CGContextRef c, CGFloat limit);
// count 0 (or null lengths) turns dashing off.
void CGContextSetLineDash(CGContextRef c, CGFloat phase, const CGFloat lengths[], size_t count);

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a);
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a);
void CGContextSetFillColorWithColor(CGContextRef c, const CGColorRef& color);
void CGContextSetStrokeColorWithColor(CGContextRef c, const CGColorRef& color);
void CGContextSetAlpha(CGContextRef c, CGFloat a);
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode);
void CGContextSetShouldAntialias(CGContextRef c, bool on);
void CGContextSetAllowsAntialiasing(CGContextRef c, bool on);
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality q);

// Intersects the clip with the current path (which is then emptied) or a rectangle.
void CGContextClip(CGContextRef c);
void CGContextEOClip(CGContextRef c);
void CGContextClipToRect(CGContextRef c, CGRect r);
CGRect CGContextGetClipBoundingBox(CGContextRef c);

// Draws the image into `rect` upright (the top row of the image at the top of the rect).
void CGContextDrawImage(CGContextRef c, CGRect rect, const CGImageRef& image);

// Linear gradients between colours at locations 0..1.
struct CGGradient {
    std::vector<std::array<CGFloat, 4>> colors;
    std::vector<CGFloat> locations;
};
using CGGradientRef = std::shared_ptr<CGGradient>;
enum { kCGGradientDrawsBeforeStartLocation = 1, kCGGradientDrawsAfterEndLocation = 2 };
// `components` holds count RGBA quadruples; `locations` may be null for evenly spaced stops.
CGGradientRef CGGradientCreateWithColorComponents(const CGColorSpaceRef& space,
    const CGFloat components[], const CGFloat locations[], size_t count);
inline void CGGradientRelease(const CGGradientRef&) {}
void CGContextDrawLinearGradient(CGContextRef c, const CGGradientRef& g, CGPoint start,
                                 CGPoint end, unsigned options);

// A bitmap context of `width` x `height` pixels at one pixel per point, drawn into an ARGB
// image (null for an empty or oversized one); CGBitmapContextCreateImage copies what was drawn.
std::unique_ptr<CGContext> CGBitmapContextCreate(size_t width, size_t height);
CGImageRef CGBitmapContextCreateImage(CGContextRef c);
