/*
 * Holds one region and a list of weakly held annotations, and projects degrees onto the view in
 * straight proportion, latitude upward and longitude to the right of the centre. setRegionAnimated
 * brings a region into range before storing it, and its nonzero spans are what let the drawing and
 * the conversion divide by them. drawRect paints ground, graticule and pins from that region,
 * placing pins through convertCoordinateToPointToView, and counts what it drew. Changes to the
 * region or the annotations ask for a redraw rather than drawing at once.
 */
#include "mapkit/MKMapView.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "uikit/UIFont.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIStringDrawing.h"

namespace {

// A longitude difference taken into [-180, 180).
double wrapDelta(double d) {
    // fmod keeps the sign of its first argument, hence the correction below: 190 gives 10 and then
    // -170, while -190 gives -10, then 350 and then 170. Exactly 180 comes out as -180.
    d = std::fmod(d + 180.0, 360.0);
    if (d < 0) d += 360.0;
    return d - 180.0;
}

// The grid step (degrees) that puts a few lines across a span.
double gridStep(double span) {
    // Steps rise, so the first that cuts the span into at most 8 parts is the finest allowed: a
    // span of 1 takes 0.2 (5 parts, where 0.1 would give 10), and 360 takes 45.
    static const double steps[] = {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,
                                   0.2,    0.5,    1,      2,     5,     10,    15,   30,   45,   90};
    for (double s : steps)
        if (span / s <= 8) return s;
    // Reached only above 720 degrees or for NaN, which the limits in setRegionAnimated keep out.
    return 90;
}

constexpr double kPinHead = 7;  // radius of the pin's head
// From the coordinate's point up to the centre of the head.
constexpr double kPinHeight = 22;

} // namespace

MKMapView::MKMapView(CGRect frame) : UIView(frame) {
    accessibilityLabel = "Map";
    // Pins and titles near an edge reach past the bounds and are cut there.
    clipsToBounds = true;
}

Ref<MKMapView> MKMapView::initWithFrame(CGRect frame) { return std::make_shared<MKMapView>(frame); }

void MKMapView::setRegionAnimated(const MKCoordinateRegion& region, bool animated) {
    MKCoordinateRegion r = region;
    // Checked before the clamps because std::clamp lets NaN through, and one stored NaN would
    // spoil each later projection.
    if (!std::isfinite(r.center.latitude) || !std::isfinite(r.center.longitude) || !std::isfinite(r.span.latitudeDelta) ||
        !std::isfinite(r.span.longitudeDelta))
        return; // no such region: the map stays where it is
    r.center.latitude = std::clamp(r.center.latitude, -90.0, 90.0);
    r.center.longitude = wrapDelta(r.center.longitude);
    // A negative span counts by its size, and zero becomes 1e-7, so dividing by a span stays
    // defined.
    r.span.latitudeDelta = std::clamp(std::fabs(r.span.latitudeDelta), 1e-7, 180.0);
    r.span.longitudeDelta = std::clamp(std::fabs(r.span.longitudeDelta), 1e-7, 360.0);
    // The strong reference keeps the delegate alive across both calls. The first call comes before
    // region_ changes, so region() still gives the old one there. `animated` is just passed on:
    // the region changes in one step.
    auto d = delegate.lock();
    if (d) d->mapViewRegionWillChangeAnimated(*this, animated);
    region_ = r;
    setNeedsDisplay();
    if (d) d->mapViewRegionDidChangeAnimated(*this, animated);
}

void MKMapView::addAnnotation(const std::shared_ptr<MKAnnotation>& annotation) {
    if (!annotation) return;
    annotations_.push_back(annotation);
    setNeedsDisplay();
}

void MKMapView::removeAnnotation(const MKAnnotation* annotation) {
    annotations_.erase(std::remove_if(annotations_.begin(), annotations_.end(),
                                      [&](const std::weak_ptr<MKAnnotation>& w) {
                                          // Entries whose annotation has died go as well, and an
                                          // annotation added twice loses both entries. A null
                                          // argument only clears out the dead ones.
                                          auto a = w.lock();
                                          return !a || a.get() == annotation;
                                      }),
                       annotations_.end());
    setNeedsDisplay();
}

std::vector<std::shared_ptr<MKAnnotation>> MKMapView::annotations() const {
    std::vector<std::shared_ptr<MKAnnotation>> out;
    // The returned references keep the annotations alive while the caller walks the list.
    for (const auto& w : annotations_)
        if (auto a = w.lock()) out.push_back(a);
    return out;
}

std::optional<CGPoint> MKMapView::convertCoordinateToPointToView(CLLocationCoordinate2D c) const {
    if (!std::isfinite(c.latitude) || !std::isfinite(c.longitude)) return std::nullopt;
    const CGRect b = bounds();
    // With the centre at 170, longitude -170 gives -340, wrapped to 20, so it lands 20 degrees
    // east of the centre and not far off to the west.
    const double dLon = wrapDelta(c.longitude - region_.center.longitude);
    const double x = b.origin.x + b.size.width / 2 + dLon / region_.span.longitudeDelta * b.size.width;
    // Latitude grows upward and y downward, hence the minus. With the default region in a 360 by
    // 180 view, latitude 45 and longitude 90 fall at (270, 45). Points outside the bounds are
    // returned too.
    const double y = b.origin.y + b.size.height / 2 - (c.latitude - region_.center.latitude) / region_.span.latitudeDelta * b.size.height;
    return CGPointMake(x, y);
}

void MKMapView::drawRect(CGRect) {
    // Reset before the context check, so a call without a context reports nothing drawn.
    stats_ = {};
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    const CGRect b = bounds();
    // Land colour under a graticule: the lines of the region only.
    CGContextSetRGBFillColor(c, 0.95, 0.94, 0.91, 1);
    CGContextFillRect(c, b);
    const double halfLat = region_.span.latitudeDelta / 2, halfLon = region_.span.longitudeDelta / 2;
    // Parallels stop at the poles even when the region reaches past them.
    const double minLat = std::max(-90.0, region_.center.latitude - halfLat);
    const double maxLat = std::min(90.0, region_.center.latitude + halfLat);
    CGContextSetRGBStrokeColor(c, 0.78, 0.80, 0.84, 1);
    CGContextSetLineWidth(c, 1);
    const double latStep = gridStep(region_.span.latitudeDelta);
    // Starts at the first multiple of the step inside the region, so lines stay on round degrees
    // as the map moves: from 12.3 with step 5 the first is 15.
    for (double lat = std::ceil(minLat / latStep) * latStep; lat <= maxLat; lat += latStep) {
        const double y = b.origin.y + b.size.height / 2 - (lat - region_.center.latitude) / region_.span.latitudeDelta * b.size.height;
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, b.origin.x, y);
        CGContextAddLineToPoint(c, b.origin.x + b.size.width, y);
        CGContextStrokePath(c);
        ++stats_.segmentsDrawn;
    }
    // Meridians in unwrapped degrees around the centre, so a region across ±180 draws on.
    const double lonStep = gridStep(region_.span.longitudeDelta);
    const double west = region_.center.longitude - halfLon;
    for (double lon = std::ceil(west / lonStep) * lonStep; lon <= region_.center.longitude + halfLon; lon += lonStep) {
        // No wrapDelta here: on a full 360 degree span it would turn +180 from the centre into
        // -180 and put the eastern edge line on the western edge.
        const double x = b.origin.x + b.size.width / 2 + (lon - region_.center.longitude) / region_.span.longitudeDelta * b.size.width;
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, x, b.origin.y);
        CGContextAddLineToPoint(c, x, b.origin.y + b.size.height);
        CGContextStrokePath(c);
        ++stats_.segmentsDrawn;
    }
    // A pin per annotation in view, its title beside the head.
    for (const auto& a : annotations()) {
        std::optional<CGPoint> p = convertCoordinateToPointToView(a->coordinate());
        if (!p || !CLLocationCoordinate2DIsValid(a->coordinate())) continue;
        // The margin lets a pin whose point lies a little outside still show the part that reaches
        // in.
        if (p->x < b.origin.x - kPinHeight || p->x > b.origin.x + b.size.width + kPinHeight ||
            p->y < b.origin.y - kPinHeight || p->y > b.origin.y + b.size.height + kPinHeight)
            continue;
        CGContextSetRGBStrokeColor(c, 0.35, 0.35, 0.35, 1);
        CGContextSetLineWidth(c, 2);
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, p->x, p->y);
        // The stem ends at the lower edge of the head. For a point at y 100 it stops at 85, and
        // the head fills 71 to 85 around its centre at 78.
        CGContextAddLineToPoint(c, p->x, p->y - kPinHeight + kPinHead);
        CGContextStrokePath(c);
        CGContextSetRGBFillColor(c, 0.86, 0.16, 0.14, 1);
        CGContextFillEllipseInRect(c, CGRectMake(p->x - kPinHead, p->y - kPinHeight - kPinHead, 2 * kPinHead, 2 * kPinHead));
        if (auto title = a->title(); title && !title->empty()) {
            Ref<UIFont> font = UIFont::boldSystemFontOfSize(12);
            CGSize size = sizeWithFont(*title, font);
            // Centred on the middle of the head, with 4 points of padding at the sides and 2 above
            // and below.
            CGRect box = CGRectMake(p->x + kPinHead + 4, p->y - kPinHeight - size.height / 2 - 2, size.width + 8, size.height + 4);
            CGContextSetRGBFillColor(c, 1, 1, 1, 0.9);
            CGContextFillRect(c, box);
            CGContextSetRGBFillColor(c, 0.1, 0.1, 0.1, 1);
            drawAtPointWithFont(*title, CGPointMake(box.origin.x + 4, box.origin.y + 2), font);
        }
        ++stats_.pinsDrawn;
    }
}

std::string MKMapView::accessibilityText() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Map %.4f, %.4f", region_.center.latitude, region_.center.longitude);
    std::string out = buf;
    // Titles of all living annotations are listed, in view or not, as in "Map 0.0000, 0.0000
    // [Home]".
    for (const auto& a : annotations())
        if (auto t = a->title()) out += " [" + *t + "]";
    return out;
}
