// The map: regions from distances, region limits, where coordinates fall, what a frame draws,
// and the maps application's record.
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <sstream>
#include "foundation/Device.h"
#include "mapkit/MapKit.h"
#include "uikit/UIApplication.h"
#include "uikit/UIGraphics.h"

namespace {

// Checks the map's arithmetic and drawing, and the record left when places are handed to the maps
// application. View tests set a region first, because converting coordinates and drawing both
// depend on it. Frames are drawn into an image context and judged by the counts of lines and pins
// that the map reports afterwards. The tests own their pins, since the map holds annotations only
// weakly.
class Pin : public MKAnnotation {
public:
    Pin(CLLocationCoordinate2D c, std::string t) : c_(c), t_(std::move(t)) {}
    explicit Pin(CLLocationCoordinate2D c) : c_(c) {}
    CLLocationCoordinate2D coordinate() const override { return c_; }
    std::optional<std::string> title() const override { return t_; }

private:
    CLLocationCoordinate2D c_;
    std::optional<std::string> t_;
};

// Draws the map into an image context as the renderer would.
MKMapView::FrameStats draw(MKMapView& map) {
    // drawRect needs a current graphics context, so one is opened around it. The counts belong to
    // the map and can still be read after the context has ended.
    UIGraphicsBeginImageContextWithOptions(map.bounds().size, true, 1);
    map.drawRect(map.bounds());
    UIGraphicsEndImageContext();
    return map.lastFrameStats();
}

} // namespace

TEST(MKGeometryTest, RegionsFromDistancesWidenTowardsThePoles) {
    struct Case {
        double latitude;
        double latDelta, lonDelta;
    };
    // 200 m square: 0.0018 degrees of latitude everywhere; longitude degrees grow as 1/cos.
    for (Case c : {Case{0, 0.0017986, 0.0017986}, Case{60, 0.0017986, 0.0035972}, Case{90, 0.0017986, 360}}) {
        // 200 m is 0.0017986 degrees of latitude. At 60 degrees the cosine is 0.5, which doubles
        // the longitude span to 0.0035972. At the pole the cosine is practically 0, so the span is
        // capped at 360 instead of growing without bound.
        MKCoordinateRegion r = MKCoordinateRegionMakeWithDistance({c.latitude, 10}, 200, 200);
        EXPECT_NEAR(r.span.latitudeDelta, c.latDelta, 1e-6) << c.latitude;
        EXPECT_NEAR(r.span.longitudeDelta, c.lonDelta, 1e-5) << c.latitude;
        EXPECT_EQ(r.center.latitude, c.latitude);
    }
}

TEST(MKMapViewTest, RegionsAreKeptWithinTheEarth) {
    struct Case {
        const char* name;
        MKCoordinateRegion given;
        MKCoordinateRegion kept;
    };
    const MKCoordinateRegion before{{10, 20}, {1, 1}};
    // Longitude wraps (190 - 360 = -170), while latitude is clamped (95 becomes 90), since going
    // on past a pole isn't a move to the other edge. A region holding NAN is dropped whole and the
    // earlier one stays.
    const Case cases[] = {
        {"plain", {{52.5, 13.4}, {0.01, 0.02}}, {{52.5, 13.4}, {0.01, 0.02}}},
        {"east of 180 wraps", {{0, 190}, {1, 1}}, {{0, -170}, {1, 1}}},
        {"beyond the pole", {{95, 0}, {1, 1}}, {{90, 0}, {1, 1}}},
        {"spans at most the earth", {{0, 0}, {400, 900}}, {{0, 0}, {180, 360}}},
        {"not a number: unchanged", {{NAN, 0}, {1, 1}}, before},
    };
    for (const Case& c : cases) {
        MKMapView map(CGRectMake(0, 0, 300, 240));
        map.setRegion(before);
        // Though animated, the new region must be readable as soon as the call returns.
        map.setRegionAnimated(c.given, true);
        EXPECT_DOUBLE_EQ(map.region().center.latitude, c.kept.center.latitude) << c.name;
        EXPECT_DOUBLE_EQ(map.region().center.longitude, c.kept.center.longitude) << c.name;
        EXPECT_DOUBLE_EQ(map.region().span.latitudeDelta, c.kept.span.latitudeDelta) << c.name;
        EXPECT_DOUBLE_EQ(map.region().span.longitudeDelta, c.kept.span.longitudeDelta) << c.name;
    }
}

TEST(MKMapViewTest, CoordinatesFallOnTheSideOfTheCentreAcross180) {
    MKMapView map(CGRectMake(0, 0, 200, 100));
    map.setRegion({{0, 179.5}, {2, 2}});
    auto east = map.convertCoordinateToPointToView({0, -179.5}); // one degree east of the centre
    ASSERT_TRUE(east);
    // The span of 2 degrees covers 200 points, so one degree east is 100 points right of the
    // centre at 100. Subtracting without a wrap would give -359 degrees and a point far off to the
    // left.
    EXPECT_DOUBLE_EQ(east->x, 200);
    EXPECT_DOUBLE_EQ(east->y, 50);
    auto north = map.convertCoordinateToPointToView({1, 179.5});
    // One degree north is half the span, 50 points up from the centre at 50; y grows downwards.
    EXPECT_DOUBLE_EQ(north->y, 0);
    EXPECT_FALSE(map.convertCoordinateToPointToView({NAN, 0}));
}

TEST(MKMapViewTest, FramesDrawTheRegionsLinesAndAPinPerAnnotationInView) {
    struct Case {
        const char* name;
        MKCoordinateRegion region;
        CLLocationCoordinate2D pin;
        size_t pins;
    };
    // The pin at -179 counts as 181, inside the region from 178 to 182, so the test for being in
    // view has to wrap too.
    const Case cases[] = {
        {"a city block", MKCoordinateRegionMakeWithDistance({52.52, 13.405}, 200, 200), {52.52, 13.405}, 1},
        {"the north pole", {{90, 0}, {10, 360}}, {89, 45}, 1},
        {"across 180", {{-17, 180}, {4, 4}}, {-17, -179}, 1},
        {"pin outside the region", {{0, 0}, {1, 1}}, {10, 10}, 0},
        {"pin not a number", {{0, 0}, {1, 1}}, {NAN, NAN}, 0},
    };
    for (const Case& c : cases) {
        MKMapView map(CGRectMake(0, 0, 300, 240));
        map.setRegion(c.region);
        // This local keeps the pin alive through the draw; a temporary would be gone before the
        // frame.
        auto pin = std::make_shared<Pin>(c.pin, "Unter den Linden");
        map.addAnnotation(pin);
        MKMapView::FrameStats stats = draw(map);
        EXPECT_EQ(stats.pinsDrawn, c.pins) << c.name;
        // The same bounds hold for a span of 0.0018 degrees and one of 360, so the spacing of the
        // lines has to follow the region.
        EXPECT_GE(stats.segmentsDrawn, 2u) << c.name << ": grid lines across the region";
        EXPECT_LE(stats.segmentsDrawn, 20u) << c.name << ": only the lines of the region";
    }
}

TEST(MKMapViewTest, AnnotationsAreHeldWeakly) {
    MKMapView map(CGRectMake(0, 0, 100, 100));
    auto pin = std::make_shared<Pin>(CLLocationCoordinate2D{0, 0});
    map.addAnnotation(pin);
    EXPECT_EQ(map.annotations().size(), 1u);
    // Drops the only owner, after which annotations() must leave out the expired entry.
    pin.reset();
    EXPECT_TRUE(map.annotations().empty());
}

TEST(MKMapItemTest, OpeningMapsIsRecordedAsANotice) {
    // A fresh folder and cleared notices let the checks below compare the whole file and the exact
    // count.
    Device::useTemporaryFolder();
    UIApplication::sharedApplication().clearNotices();
    auto item = std::make_shared<MKMapItem>();
    item->name = "Caf\xC3\xA9 & Bar=1";
    item->coordinate = CLLocationCoordinate2D{52.52, 13.405};
    // With no items the application is still opened, which is recorded as a bare "maps:".
    EXPECT_TRUE(MKMapItem::openMapsWithItemsLaunchOptions({}, {}));
    EXPECT_TRUE(MKMapItem::openMapsWithItemsLaunchOptions({item}, {}));
    std::ifstream in(Device::current().outboxDirectory() + "/opened-urls.txt");
    std::stringstream text;
    text << in.rdbuf();
    // Coordinates have six decimals. The & and = in the name are percent-encoded, as they would
    // otherwise split the query, and é becomes its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(text.str(), "maps:\nmaps:?ll=52.520000,13.405000&q=Caf%C3%A9%20%26%20Bar%3D1\n");
    ASSERT_EQ(UIApplication::sharedApplication().notices().size(), 2u);
    EXPECT_EQ(UIApplication::sharedApplication().notices()[0].text, "Opened Maps maps:");
}
