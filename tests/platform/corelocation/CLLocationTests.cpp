// Locations: coordinates, validity and distances.
#include <gtest/gtest.h>
#include "corelocation/CLLocation.h"

TEST(CLLocationTest, DistancesAndValidCoordinates) {
    CLLocation berlin(52.5200, 13.4050), paris(48.8566, 2.3522);
    EXPECT_NEAR(berlin.distanceFromLocation(paris), 877500, 2500);
    EXPECT_EQ(berlin.distanceFromLocation(berlin), 0);
    struct Case {
        double lat, lon;
        bool valid;
    };
    for (auto c : {Case{0, 0, true}, Case{90, 180, true}, Case{-90.5, 0, false}, Case{0, 181, false}})
        EXPECT_EQ(CLLocationCoordinate2DIsValid({c.lat, c.lon}), c.valid) << c.lat << "," << c.lon;
    auto copy = CLLocation::initWithLatitudeLongitude(1, 2);
    EXPECT_EQ(copy->coordinate.latitude, 1);
    EXPECT_EQ(copy->coordinate.longitude, 2);
}
