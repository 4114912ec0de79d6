/*
 * Turns the platform's C drawing calls into Cairo calls on the one cairo_t that a CGContext owns.
 * Transform, clip, line style and operator live in Cairo, while paints and alpha live in state_,
 * so saveGState and restoreGState must move both stacks together. A fill or stroke adds a record
 * when recording is on, loads its paint as Cairo's source and draws. Rectangles reach record() in
 * user coordinates and are converted with the transform of that moment, so a record has to be made
 * before the transform changes.
 */
#include "coregraphics/CGContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

// The context takes its own reference to the surface, so the caller still owns, and must drop, the
// one it came with.
CGContext::CGContext(cairo_surface_t* surface, CGFloat scale) : surface_(surface), scale_(scale) {
    cairo_surface_reference(surface_);
    cr_ = cairo_create(surface_);
    // This has to come before the divisions below: a zero or negative scale is treated as one
    // pixel per point.
    if (scale_ <= 0) scale_ = 1;
    int w = 0, h = 0;
    // Only image surfaces can be asked for their pixel size; a context over another kind of
    // surface reports a size of zero.
    if (cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_IMAGE) {
        w = cairo_image_surface_get_width(surface_);
        h = cairo_image_surface_get_height(surface_);
    }
    size_ = {w / scale_, h / scale_};
    // From here on callers work in points: at scale 2 a point at (10, 10) lands on pixel (20, 20).
    cairo_scale(cr_, scale_, scale_);
    // Cairo starts with a line width of 2, the platform with 1.
    cairo_set_line_width(cr_, 1);
    cairo_set_miter_limit(cr_, 10);
}

std::unique_ptr<CGContext> CGContext::createRecording(CGSize size) {
    // A one-bit surface of the context's size: cheap to draw on, and as large as what is drawn,
    // so that the clip recorded with each drawing is not cut to the surface's own extent.
    auto side = [](CGFloat v) { return (int)std::clamp<CGFloat>(std::ceil(std::isfinite(v) ? v : 1), 1, 8192); };
    // Each side is rounded up and kept within 1 to 8192, and a non-finite side counts as 1, so
    // Cairo is not handed a size it would refuse.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A1, side(size.width), side(size.height));
    std::unique_ptr<CGContext> c(new CGContext(scratch, 1));
    // The context holds its own reference by now, so this drops only the local one.
    cairo_surface_destroy(scratch);
    // The constructor took its size from the scratch surface, which is rounded and limited. The
    // size asked for is put back, so a width of 100.5 is reported as 100.5 and not as 101.
    c->size_ = size;
    c->recording_ = true;
    return c;
}

CGContext::~CGContext() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

// Cairo's device space is pixels, so each corner goes through the current transform and is then
// divided by the scale. At scale 2, after a translation by (10, 0), the rectangle (0, 0, 5, 5)
// reaches pixels 20 to 30 across and 0 to 10 down, which gives (10, 0, 5, 5).
CGRect CGContext::userToBase(CGRect r) const {
    r = CGRectStandardize(r);
    double xs[2] = {r.origin.x, r.origin.x + r.size.width};
    double ys[2] = {r.origin.y, r.origin.y + r.size.height};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    // All four corners are needed because under a rotation any of them can be the outermost; two
    // opposite corners would give too small a box.
    for (double x : xs)
        for (double y : ys) {
            double dx = x, dy = y;
            cairo_user_to_device(cr_, &dx, &dy);
            x0 = std::min(x0, dx); x1 = std::max(x1, dx);
            y0 = std::min(y0, dy); y1 = std::max(y1, dy);
        }
    return CGRectMake(x0 / scale_, y0 / scale_, (x1 - x0) / scale_, (y1 - y0) / scale_);
}

// Takes the record by value and completes it: the caller fills in what was drawn, and the base
// rectangle, the clip and the fitted mark are set here.
void CGContext::record(CGDrawingRecord r) {
    if (!recording_) return;
    r.rect = userToBase(r.rect);
    if (r.kind == CGDrawingRecord::Kind::Text) r.fitted = fittingText_;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Cairo gives the clip's extents in user coordinates, so they need the same conversion as the
    // rectangle. A rotated clip is therefore stored as the box around it, which may be larger than
    // the clip itself.
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    r.clip = userToBase(CGRectMake(x0, y0, x1 - x0, y1 - y0));
    records_.push_back(std::move(r));
}

CGFloat CGContext::lineWidth() const { return cairo_get_line_width(cr_); }

// Works on a copy, so the stored paint keeps its own alpha: a fill alpha of 0.5 under a context
// alpha of 0.5 is reported as 0.25, and a later change of the context alpha starts from 0.5 again.
std::array<CGFloat, 4> CGContext::effectiveFill() const {
    auto c = fillPaint().rgba;
    c[3] *= alpha();
    return c;
}

std::array<CGFloat, 4> CGContext::effectiveStroke() const {
    auto c = strokePaint().rgba;
    c[3] *= alpha();
    return c;
}

namespace {
// Cairo puts a context into a permanent error state on a non-finite transform; such input
// (a layout that divided by zero) is dropped instead, so the rest of the screen still draws.
bool finite(std::initializer_list<CGFloat> values) {
    for (CGFloat v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Cairo has a single source for fills and strokes, so the paint is loaded just before each drawing
// call. A pattern with a surface takes precedence over the plain colour.
void applyPaint(cairo_t* cr, const CGContext::Paint& p, CGFloat alpha) {
    if (p.pattern && p.pattern->surface()) {
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(p.pattern->surface());
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
        cairo_set_source(cr, pat);
        // The context keeps its own reference to the pattern it was given, so the local one can go
        // at once.
        cairo_pattern_destroy(pat);
        return;
    }
    cairo_set_source_rgba(cr, p.rgba[0], p.rgba[1], p.rgba[2], p.rgba[3] * alpha);
}

// Modes without a case of their own, Normal and PlusDarker, fall to OVER, which is Cairo's default
// operator.
cairo_operator_t cairoOperator(CGBlendMode m) {
    switch (m) {
    case kCGBlendModeMultiply: return CAIRO_OPERATOR_MULTIPLY;
    case kCGBlendModeScreen: return CAIRO_OPERATOR_SCREEN;
    case kCGBlendModeOverlay: return CAIRO_OPERATOR_OVERLAY;
    case kCGBlendModeDarken: return CAIRO_OPERATOR_DARKEN;
    case kCGBlendModeLighten: return CAIRO_OPERATOR_LIGHTEN;
    case kCGBlendModeColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case kCGBlendModeColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case kCGBlendModeSoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case kCGBlendModeHardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case kCGBlendModeDifference: return CAIRO_OPERATOR_DIFFERENCE;
    case kCGBlendModeExclusion: return CAIRO_OPERATOR_EXCLUSION;
    case kCGBlendModeHue: return CAIRO_OPERATOR_HSL_HUE;
    case kCGBlendModeSaturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case kCGBlendModeColor: return CAIRO_OPERATOR_HSL_COLOR;
    case kCGBlendModeLuminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case kCGBlendModeClear: return CAIRO_OPERATOR_CLEAR;
    case kCGBlendModeCopy: return CAIRO_OPERATOR_SOURCE;
    case kCGBlendModeSourceIn: return CAIRO_OPERATOR_IN;
    case kCGBlendModeSourceOut: return CAIRO_OPERATOR_OUT;
    case kCGBlendModeSourceAtop: return CAIRO_OPERATOR_ATOP;
    case kCGBlendModeDestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case kCGBlendModeDestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case kCGBlendModeDestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case kCGBlendModeDestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case kCGBlendModeXOR: return CAIRO_OPERATOR_XOR;
    case kCGBlendModePlusLighter: return CAIRO_OPERATOR_ADD;
    default: return CAIRO_OPERATOR_OVER;
    }
}

// Covers the path's geometry in user coordinates and leaves the line width out, so a recorded
// stroke's rectangle does not include the half line that reaches outside it. An empty path gives a
// zero rectangle.
CGRect pathExtents(cairo_t* cr) {
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

bool finiteRect(CGRect r) { return finite({r.origin.x, r.origin.y, r.size.width, r.size.height}); }

// Appends to the current path and does not start a new one; callers that want the rectangle alone
// call cairo_new_path first.
void addRect(cairo_t* cr, CGRect r) {
    if (!finiteRect(r)) return;
    r = CGRectStandardize(r);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
}

// Draws a unit circle under a temporary transform. For the rectangle (10, 20, 40, 20) the centre
// goes to (30, 30) and the circle is stretched by 20 across and 10 down.
void addEllipse(cairo_t* cr, CGRect r) {
    if (!finiteRect(r)) return;
    r = CGRectStandardize(r);
    // An empty rectangle would mean a scale of zero, which puts the Cairo context in an error
    // state.
    if (r.size.width <= 0 || r.size.height <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    cairo_scale(cr, r.size.width / 2, r.size.height / 2);
    // Without a new sub-path Cairo would join the current point to the start of the arc with a
    // line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    // The path is not part of the saved state, so the ellipse stays. The transform must be undone
    // before stroking, or the pen would be stretched along with the circle and the line would vary
    // in width.
    cairo_restore(cr);
}
} // namespace

void CGContext::applyFill() { applyPaint(cr_, fillPaint(), alpha()); }
void CGContext::applyStroke() { applyPaint(cr_, strokePaint(), alpha()); }

// The new entry starts as a copy of the current one, so paints and alpha carry on unchanged until
// they are set again.
void CGContext::saveGState() {
    cairo_save(cr_);
    state_.push_back(state_.back());
}

void CGContext::restoreGState() {
    // An unbalanced restore is ignored rather than corrupting the base state.
    if (state_.size() <= 1) return;
    // The first entry of state_ has no matching cairo_save, which is why the guard above stops at
    // one entry and not at zero.
    cairo_restore(cr_);
    state_.pop_back();
}

void CGContext::drawImage(const CGImageRef& image, CGRect rect, CGBlendMode mode, CGFloat alpha,
                          const std::string& name) {
    // Standardizing first turns a negative width or height round, so such a rectangle is drawn and
    // not taken for an empty one.
    rect = CGRectStandardize(rect);
    if (!image || image->width() == 0 || image->height() == 0 || CGRectIsEmpty(rect) ||
        !finite({rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}))
        return;
    if (recording_) {
        CGDrawingRecord r;
        r.kind = CGDrawingRecord::Kind::Image;
        r.rect = rect;
        // An image has no colour of its own to report, so white stands in and the alpha carries
        // the opacity it is drawn with.
        r.color = {1, 1, 1, alpha * this->alpha()};
        r.imageName = name;
        record(std::move(r));
    }
    cairo_save(cr_);
    // The paint below covers the whole clip, and the padded source has no outer edge, so this clip
    // is what keeps the image inside its rectangle.
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr_);
    cairo_translate(cr_, rect.origin.x, rect.origin.y);
    // Maps image pixels to the rectangle: an image 100 pixels wide in a rectangle 50 points wide
    // is scaled by 0.5.
    cairo_scale(cr_, rect.size.width / image->width(), rect.size.height / image->height());
    cairo_set_source_surface(cr_, image->surface(), 0, 0);
    // Padding repeats the edge pixels outwards. Without it, filtering at the border of a scaled
    // image would mix in transparent pixels and leave a soft, faded edge.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr_, cairoOperator(mode));
    cairo_paint_with_alpha(cr_, alpha * this->alpha());
    cairo_restore(cr_);
}

// The caller sets Cairo's source beforehand; cairo_save carries it along, and the restore brings
// back the context's own operator. Nothing is recorded here.
void CGContext::paintSource(CGBlendMode mode, CGFloat alpha) {
    cairo_save(cr_);
    cairo_set_operator(cr_, cairoOperator(mode));
    cairo_paint_with_alpha(cr_, alpha * this->alpha());
    cairo_restore(cr_);
}

// --- the platform's functions ---------------------------------------------------------------

void CGContextSaveGState(CGContextRef c) { if (c) c->saveGState(); }
void CGContextRestoreGState(CGContextRef c) { if (c) c->restoreGState(); }
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) {
    if (c && finite({tx, ty})) cairo_translate(c->cairo(), tx, ty);
}
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) {
    // A zero scale would make Cairo's matrix singular and put the context in an error state.
    if (c && sx != 0 && sy != 0 && finite({sx, sy})) cairo_scale(c->cairo(), sx, sy);
}
void CGContextRotateCTM(CGContextRef c, CGFloat angle) {
    if (c && finite({angle})) cairo_rotate(c->cairo(), angle);
}

// A transform with a zero determinant cannot be inverted and would put Cairo in an error state, so
// it is dropped. The new transform applies to coordinates before the existing one does.
void CGContextConcatCTM(CGContextRef c, CGAffineTransform t) {
    if (!c || t.a * t.d - t.b * t.c == 0 || !finite({t.a, t.b, t.c, t.d, t.tx, t.ty})) return;
    cairo_matrix_t m;
    // Cairo orders its matrix xx, yx, xy, yy, x0, y0, which matches a, b, c, d, tx, ty one for
    // one.
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(c->cairo(), &m);
}

// Takes the pixel scale back out of Cairo's matrix. A fresh context at scale 2 has xx = 2 and yy =
// 2 in Cairo and so reports the identity.
CGAffineTransform CGContextGetCTM(CGContextRef c) {
    if (!c) return CGAffineTransformIdentity;
    cairo_matrix_t m;
    cairo_get_matrix(c->cairo(), &m);
    CGFloat s = c->scale();
    return {m.xx / s, m.yx / s, m.xy / s, m.yy / s, m.x0 / s, m.y0 / s};
}

void CGContextBeginPath(CGContextRef c) { if (c) cairo_new_path(c->cairo()); }
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y) {
    if (c && finite({x, y})) cairo_move_to(c->cairo(), x, y);
}
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y) {
    if (!c || !finite({x, y})) return;
    // A line without a current point becomes the start of the path.
    if (!cairo_has_current_point(c->cairo())) cairo_move_to(c->cairo(), x, y);
    else cairo_line_to(c->cairo(), x, y);
}
void CGContextAddCurveToPoint(CGContextRef c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x,
                              CGFloat cp2y, CGFloat x, CGFloat y) {
    if (!c || !finite({cp1x, cp1y, cp2x, cp2y, x, y})) return;
    if (!cairo_has_current_point(c->cairo())) cairo_move_to(c->cairo(), cp1x, cp1y);
    cairo_curve_to(c->cairo(), cp1x, cp1y, cp2x, cp2y, x, y);
}
// Cairo has only cubic curves, so the quadratic is raised to a cubic of the same shape, with each
// control point two thirds of the way from an end to the given one. From (0, 0) to (6, 0) with
// control (3, 3) these are (2, 2) and (4, 2).
void CGContextAddQuadCurveToPoint(CGContextRef c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
    if (!c || !finite({cpx, cpy, x, y})) return;
    cairo_t* cr = c->cairo();
    double x0 = cpx, y0 = cpy;
    if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
    else cairo_move_to(cr, cpx, cpy);
    cairo_curve_to(cr, x0 + 2.0 / 3 * (cpx - x0), y0 + 2.0 / 3 * (cpy - y0),
                   x + 2.0 / 3 * (cpx - x), y + 2.0 / 3 * (cpy - y), x, y);
}
void CGContextAddRect(CGContextRef c, CGRect r) { if (c) addRect(c->cairo(), r); }
void CGContextAddEllipseInRect(CGContextRef c, CGRect r) { if (c) addEllipse(c->cairo(), r); }

// If the path has a current point, Cairo first draws a line from it to the start of the arc.
void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                     CGFloat endAngle, int clockwise) {
    if (!c || radius < 0 || !finite({x, y, radius, startAngle, endAngle})) return;
    if (clockwise) cairo_arc_negative(c->cairo(), x, y, radius, startAngle, endAngle);
    else cairo_arc(c->cairo(), x, y, radius, startAngle, endAngle);
}

// Rounds the corner at p1. With p0 (0, 0), p1 (10, 0), p2 (10, 10) and radius 5, theta is 90
// degrees and dist is 5, so the arc runs from (5, 0) to (10, 5) around (5, 5).
void CGContextAddArcToPoint(CGContextRef c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2,
                            CGFloat radius) {
    if (!c || !finite({x1, y1, x2, y2, radius})) return;
    cairo_t* cr = c->cairo();
    double x0 = x1, y0 = y1;
    if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
    else { cairo_move_to(cr, x1, y1); }
    // The arc touches the lines (p0,p1) and (p1,p2); its centre lies on the bisector.
    double ax = x0 - x1, ay = y0 - y1, bx = x2 - x1, by = y2 - y1;
    double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    // With two points in the same place or no radius there is no corner to round, and the
    // divisions below would have a zero length, so a plain line to p1 is drawn.
    if (la == 0 || lb == 0 || radius == 0) { cairo_line_to(cr, x1, y1); return; }
    // Both vectors become unit length and point away from p1, so their dot product is the cosine
    // of the angle between the two lines.
    ax /= la; ay /= la; bx /= lb; by /= lb;
    double cosT = ax * bx + ay * by;
    // Rounding can push the cosine slightly past 1 or -1, where acos gives NaN.
    double theta = std::acos(std::clamp(cosT, -1.0, 1.0));
    // At an angle of zero the tangent points would lie infinitely far away. At a straight angle
    // the two unit vectors cancel and the bisector has no length to divide by.
    if (theta < 1e-9 || std::fabs(theta - M_PI) < 1e-9) { cairo_line_to(cr, x1, y1); return; }
    // Distance from p1 along each line to the point where the circle touches it.
    double dist = radius / std::tan(theta / 2);
    double tx0 = x1 + ax * dist, ty0 = y1 + ay * dist, tx1 = x1 + bx * dist, ty1 = y1 + by * dist;
    double mx = ax + bx, my = ay + by, ml = std::hypot(mx, my);
    // Distance from p1 to the centre along the bisector; in the example 5 / sin 45 degrees, about
    // 7.07.
    double cd = radius / std::sin(theta / 2);
    double cx = x1 + mx / ml * cd, cy = y1 + my / ml * cd;
    double a0 = std::atan2(ty0 - cy, tx0 - cx), a1 = std::atan2(ty1 - cy, tx1 - cx);
    cairo_line_to(cr, tx0, ty0);
    // The sign tells which way the corner turns, and so which sweep gives the short arc between
    // the touching points. In the example it is -1, and cairo_arc goes from -90 degrees to 0.
    double cross = ax * by - ay * bx;
    if (cross > 0) cairo_arc_negative(cr, cx, cy, radius, a0, a1);
    else cairo_arc(cr, cx, cy, radius, a0, a1);
}

void CGContextClosePath(CGContextRef c) { if (c) cairo_close_path(c->cairo()); }

bool CGContextIsPathEmpty(CGContextRef c) {
    if (!c) return true;
    // Cairo hands out a copy of the path, which has to be destroyed here.
    cairo_path_t* p = cairo_copy_path(c->cairo());
    bool empty = p->num_data == 0;
    cairo_path_destroy(p);
    return empty;
}

namespace {
// Must run while the path is still in place, because the recorded rectangle comes from its
// extents.
void recordPath(CGContextRef c, CGDrawingRecord::Kind kind, bool stroke) {
    if (!c->isRecording()) return;
    CGDrawingRecord r;
    r.kind = kind;
    r.rect = pathExtents(c->cairo());
    r.color = stroke ? c->effectiveStroke() : c->effectiveFill();
    if (stroke) r.width = c->lineWidth();
    c->record(std::move(r));
}

void fillPreserve(CGContextRef c, bool evenOdd) {
    cairo_t* cr = c->cairo();
    // The fill rule stays set in Cairo between calls, so it is chosen anew for each fill.
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    c->applyFill();
    // Keeps the path so that CGContextDrawPath can stroke the same outline afterwards.
    cairo_fill_preserve(cr);
}
} // namespace

// One call can fill and then stroke, so the stroke lies over the fill, and recording then adds two
// records. The path is emptied once, at the end.
void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode) {
    if (!c) return;
    cairo_t* cr = c->cairo();
    bool fill = mode != kCGPathStroke;
    bool stroke = mode == kCGPathStroke || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke;
    bool evenOdd = mode == kCGPathEOFill || mode == kCGPathEOFillStroke;
    if (fill) {
        recordPath(c, CGDrawingRecord::Kind::FillPath, false);
        fillPreserve(c, evenOdd);
    }
    if (stroke) {
        recordPath(c, CGDrawingRecord::Kind::StrokePath, true);
        c->applyStroke();
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

void CGContextFillPath(CGContextRef c) { CGContextDrawPath(c, kCGPathFill); }
void CGContextEOFillPath(CGContextRef c) { CGContextDrawPath(c, kCGPathEOFill); }
void CGContextStrokePath(CGContextRef c) { CGContextDrawPath(c, kCGPathStroke); }

// Any path under construction is discarded: it is replaced by the rectangle, which cairo_fill then
// consumes.
void CGContextFillRect(CGContextRef c, CGRect r) {
    if (!c || !finiteRect(r)) return;
    r = CGRectStandardize(r);
    if (c->isRecording()) {
        CGDrawingRecord rec;
        rec.kind = CGDrawingRecord::Kind::FillRect;
        rec.rect = r;
        rec.color = c->effectiveFill();
        c->record(std::move(rec));
    }
    cairo_t* cr = c->cairo();
    cairo_new_path(cr);
    addRect(cr, r);
    c->applyFill();
    cairo_fill(cr);
}

// Each rectangle is filled and recorded separately, in order, so where they overlap a translucent
// colour builds up.
void CGContextFillRects(CGContextRef c, const CGRect rects[], size_t count) {
    for (size_t i = 0; rects && i < count; ++i) CGContextFillRect(c, rects[i]);
}

void CGContextStrokeRectWithWidth(CGContextRef c, CGRect r, CGFloat width) {
    if (!c || !finiteRect(r) || !finite({width})) return;
    r = CGRectStandardize(r);
    cairo_t* cr = c->cairo();
    if (c->isRecording()) {
        CGDrawingRecord rec;
        rec.kind = CGDrawingRecord::Kind::StrokeRect;
        rec.rect = r;
        rec.color = c->effectiveStroke();
        rec.width = width;
        c->record(std::move(rec));
    }
    // The width belongs to this call alone; the restore brings the context's line width back.
    cairo_save(cr);
    cairo_new_path(cr);
    addRect(cr, r);
    cairo_set_line_width(cr, width);
    c->applyStroke();
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The null check is needed here because the line width is read from the context before the next
// function can test it.
void CGContextStrokeRect(CGContextRef c, CGRect r) {
    if (c) CGContextStrokeRectWithWidth(c, r, c->lineWidth());
}

void CGContextClearRect(CGContextRef c, CGRect r) {
    if (!c || !finiteRect(r)) return;
    r = CGRectStandardize(r);
    if (c->isRecording()) {
        CGDrawingRecord rec;
        rec.kind = CGDrawingRecord::Kind::ClearRect;
        rec.rect = r;
        rec.color = {0, 0, 0, 0};
        c->record(std::move(rec));
    }
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    cairo_new_path(cr);
    addRect(cr, r);
    // CLEAR makes the pixels inside the rectangle transparent whatever the source is, so no paint
    // is applied; the save and restore keep the operator from affecting later drawing.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Starts from an empty path so that earlier, undrawn segments are not filled along with the
// ellipse.
void CGContextFillEllipseInRect(CGContextRef c, CGRect r) {
    if (!c) return;
    cairo_new_path(c->cairo());
    addEllipse(c->cairo(), r);
    CGContextDrawPath(c, kCGPathFill);
}

void CGContextStrokeEllipseInRect(CGContextRef c, CGRect r) {
    if (!c) return;
    cairo_new_path(c->cairo());
    addEllipse(c->cairo(), r);
    CGContextDrawPath(c, kCGPathStroke);
}

void CGContextStrokeLineSegments(CGContextRef c, const CGPoint points[], size_t count) {
    if (!c || !points) return;
    cairo_t* cr = c->cairo();
    cairo_new_path(cr);
    // Points are taken in pairs, so with five of them two segments are drawn and the last is
    // ignored. Testing i + 1 keeps the second read in range and also holds for a count of zero.
    for (size_t i = 0; i + 1 < count; i += 2) {
        cairo_move_to(cr, points[i].x, points[i].y);
        cairo_line_to(cr, points[i + 1].x, points[i + 1].y);
    }
    CGContextDrawPath(c, kCGPathStroke);
}

void CGContextSetLineWidth(CGContextRef c, CGFloat width) {
    if (c && width >= 0 && finite({width})) cairo_set_line_width(c->cairo(), width);
}
// Values other than round and square, such as butt, give the butt cap.
void CGContextSetLineCap(CGContextRef c, CGLineCap cap) {
    if (!c) return;
    cairo_set_line_cap(c->cairo(), cap == kCGLineCapRound ? CAIRO_LINE_CAP_ROUND
                                   : cap == kCGLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                             : CAIRO_LINE_CAP_BUTT);
}
void CGContextSetLineJoin(CGContextRef c, CGLineJoin join) {
    if (!c) return;
    cairo_set_line_join(c->cairo(), join == kCGLineJoinRound ? CAIRO_LINE_JOIN_ROUND
                                    : join == kCGLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                               : CAIRO_LINE_JOIN_MITER);
}
void CGContextSetMiterLimit(CGContextRef c, CGFloat limit) { if (c) cairo_set_miter_limit(c->cairo(), limit); }

// The pattern replaces the earlier one as a whole, and the lengths are in user units.
void CGContextSetLineDash(CGContextRef c, CGFloat phase, const CGFloat lengths[], size_t count) {
    if (!c) return;
    if (!lengths || count == 0) {
        cairo_set_dash(c->cairo(), nullptr, 0, 0);
        return;
    }
    std::vector<double> d(lengths, lengths + count);
    // Cairo rejects all-zero or negative dashes; the platform then draws a solid line.
    bool valid = std::all_of(d.begin(), d.end(), [](double v) { return v >= 0; }) &&
                 std::any_of(d.begin(), d.end(), [](double v) { return v > 0; });
    // A NaN length fails the test for v >= 0 and so gives a solid line too.
    if (valid) cairo_set_dash(c->cairo(), d.data(), (int)d.size(), phase);
    else cairo_set_dash(c->cairo(), nullptr, 0, 0);
}

namespace {
// The paint starts out without a pattern, so setting a plain colour also ends an earlier pattern
// paint.
CGContext::Paint rgbaPaint(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    CGContext::Paint p;
    p.rgba = {std::clamp(r, 0.0, 1.0), std::clamp(g, 0.0, 1.0), std::clamp(b, 0.0, 1.0),
              std::clamp(a, 0.0, 1.0)};
    return p;
}
CGContext::Paint colorPaint(const CGColorRef& color) {
    // A null colour becomes transparent black, so drawing with it leaves no mark under the normal
    // blend mode.
    if (!color) return rgbaPaint(0, 0, 0, 0);
    CGContext::Paint p;
    p.rgba = color->rgba;
    p.pattern = color->pattern;
    return p;
}
} // namespace

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    if (c) c->setFillPaint(rgbaPaint(r, g, b, a));
}
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    if (c) c->setStrokePaint(rgbaPaint(r, g, b, a));
}
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a) {
    if (c) c->setFillPaint(rgbaPaint(gray, gray, gray, a));
}
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a) {
    if (c) c->setStrokePaint(rgbaPaint(gray, gray, gray, a));
}
void CGContextSetFillColorWithColor(CGContextRef c, const CGColorRef& color) {
    // The paint is only stored; it reaches Cairo when something is next drawn. That is why another
    // call may change Cairo's source in between without losing the colour.
    if (c) c->setFillPaint(colorPaint(color));
}
void CGContextSetStrokeColorWithColor(CGContextRef c, const CGColorRef& color) {
    if (c) c->setStrokePaint(colorPaint(color));
}
// Replaces the current alpha and does not multiply it: 0.5 set twice stays 0.5.
void CGContextSetAlpha(CGContextRef c, CGFloat a) { if (c) c->setAlpha(std::clamp(a, 0.0, 1.0)); }
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode) {
    // The operator is part of Cairo's saved state, so saveGState and restoreGState cover it
    // without an entry in state_.
    if (c) cairo_set_operator(c->cairo(), cairoOperator(mode));
}
void CGContextSetShouldAntialias(CGContextRef c, bool on) {
    if (c) cairo_set_antialias(c->cairo(), on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}
void CGContextSetAllowsAntialiasing(CGContextRef c, bool on) { CGContextSetShouldAntialias(c, on); }
void CGContextSetInterpolationQuality(CGContextRef, CGInterpolationQuality) {}

// An earlier even-odd fill leaves its rule set in Cairo, so the winding rule is chosen explicitly.
// The clip can only shrink; restoring a saved state is the way to widen it again.
void CGContextClip(CGContextRef c) {
    if (!c) return;
    cairo_set_fill_rule(c->cairo(), CAIRO_FILL_RULE_WINDING);
    cairo_clip(c->cairo());
}
void CGContextEOClip(CGContextRef c) {
    if (!c) return;
    cairo_set_fill_rule(c->cairo(), CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(c->cairo());
    cairo_set_fill_rule(c->cairo(), CAIRO_FILL_RULE_WINDING);
}
void CGContextClipToRect(CGContextRef c, CGRect r) {
    if (!c || !finiteRect(r)) return;
    cairo_t* cr = c->cairo();
    // The current path survives a rectangle clip, as on the platform.
    cairo_path_t* saved = cairo_copy_path(cr);
    // Without this the saved path would become part of the clip along with the rectangle.
    cairo_new_path(cr);
    addRect(cr, r);
    cairo_clip(cr);
    cairo_append_path(cr, saved);
    cairo_path_destroy(saved);
}
// The result is in user coordinates, so it changes with the transform even while the clip stays
// the same.
CGRect CGContextGetClipBoundingBox(CGContextRef c) {
    if (!c) return CGRectZero;
    double x0, y0, x1, y1;
    cairo_clip_extents(c->cairo(), &x0, &y0, &x1, &y1);
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

void CGContextDrawImage(CGContextRef c, CGRect rect, const CGImageRef& image) {
    if (c) c->drawImage(image, rect, kCGBlendModeNormal, 1);
}

// Reads four values for each stop, so components must hold at least count * 4 entries, and
// locations, when given, count entries.
CGGradientRef CGGradientCreateWithColorComponents(const CGColorSpaceRef& space,
    const CGFloat components[], const CGFloat locations[], size_t count) {
    if (!space || !components || count == 0) return nullptr;
    auto g = std::make_shared<CGGradient>();
    for (size_t i = 0; i < count; ++i) {
        g->colors.push_back({components[i * 4], components[i * 4 + 1], components[i * 4 + 2],
                             components[i * 4 + 3]});
        // Three stops without locations fall at 0, 0.5 and 1. A single stop is put at 0, which
        // avoids dividing by count - 1 = 0.
        g->locations.push_back(locations ? locations[i] : count == 1 ? 0 : (CGFloat)i / (count - 1));
    }
    return g;
}

// The start and end points are in user coordinates, and the context alpha is multiplied into each
// stop's own alpha.
void CGContextDrawLinearGradient(CGContextRef c, const CGGradientRef& g, CGPoint start,
                                 CGPoint end, unsigned options) {
    if (!c || !g) return;
    cairo_t* cr = c->cairo();
    cairo_pattern_t* pat = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (size_t i = 0; i < g->colors.size(); ++i) {
        auto& col = g->colors[i];
        cairo_pattern_add_color_stop_rgba(pat, g->locations[i], col[0], col[1], col[2], col[3] * c->alpha());
    }
    // Beyond the ends the platform draws nothing unless asked; Cairo's PAD extends the ends.
    bool pad = (options & (kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation)) != 0;
    cairo_pattern_set_extend(pat, pad ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    if (c->isRecording()) {
        CGDrawingRecord r;
        r.kind = CGDrawingRecord::Kind::Gradient;
        // The box spans only the two points, so a horizontal gradient from (0, 0) to (100, 0) is
        // recorded with height 0, although its colours spread over the height of the clip.
        r.rect = CGRectStandardize(CGRectMake(start.x, start.y, end.x - start.x, end.y - start.y));
        if (!g->colors.empty()) r.color = g->colors.front();
        r.color[3] *= c->alpha();
        c->record(r);
    }
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_source(cr, pat);
    // Paints everything inside the clip, so callers limit a gradient to a shape by clipping first.
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(pat);
}

std::unique_ptr<CGContext> CGBitmapContextCreate(size_t width, size_t height) {
    // Cairo's image surfaces go no further than 32767 pixels a side, and the check also keeps the
    // casts to int below in range.
    if (width == 0 || height == 0 || width > 32767 || height > 32767) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)width, (int)height);
    // Cairo reports a failed creation through the status of the surface it returns, not with a
    // null pointer, and that surface must still be destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto c = std::make_unique<CGContext>(s, 1);
    // The context holds its own reference, so the surface lives on until the context is destroyed.
    cairo_surface_destroy(s);
    return c;
}

// Copies pixels, not points, since the new Cairo context has no scale. Later drawing on the source
// context does not show in the image.
CGImageRef CGBitmapContextCreateImage(CGContextRef c) {
    if (!c || cairo_surface_get_type(c->surface()) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    cairo_surface_t* src = c->surface();
    // Finishes pending drawing on the surface before its pixels are used.
    cairo_surface_flush(src);
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    if (w <= 0 || h <= 0) return nullptr;
    auto img = CGImage::createBlank((size_t)w, (size_t)h);
    if (!img) return nullptr;
    cairo_t* cr = cairo_create(img->surface());
    // SOURCE replaces the target's pixels, alpha included, and does not blend with what is there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(img->surface());
    return img;
}
