// Locations: coordinates, validity and distances.
#include <gtest/gtest.h>
#include "corelocation/CLLocation.h"
#include "corelocation/CLLocationManager.h"
#include "foundation/Device.h"
#include "foundation/NSRunLoop.h"
#include "support/TemporaryFolder.h"

// Checks the arithmetic of coordinates, then how a stored device location reaches a manager and
// its delegate. The manager tests first point Device at a temporary folder, so the stored location
// is read from there. A manager answers from what the device holds, and a move goes through the
// device as well. The delegate hears of a move only after the main loop has run, which is why that
// test pumps the loop before it looks at what was heard.
TEST(CLLocationTest, DistancesAndValidCoordinates) {
    CLLocation berlin(52.5200, 13.4050), paris(48.8566, 2.3522);
    EXPECT_NEAR(berlin.distanceFromLocation(paris), 877500, 2500);
    EXPECT_EQ(berlin.distanceFromLocation(berlin), 0);
    struct Case {
        double lat, lon;
        bool valid;
    };
    // The limits themselves count as valid, so 90 with 180 passes. Each failing pair breaks one
    // coordinate and leaves the other at 0, which shows that latitude and longitude are both
    // checked.
    for (auto c : {Case{0, 0, true}, Case{90, 180, true}, Case{-90.5, 0, false}, Case{0, 181, false}})
        EXPECT_EQ(CLLocationCoordinate2DIsValid({c.lat, c.lon}), c.valid) << c.lat << "," << c.lon;
    auto copy = CLLocation::initWithLatitudeLongitude(1, 2);
    EXPECT_EQ(copy->coordinate.latitude, 1);
    EXPECT_EQ(copy->coordinate.longitude, 2);
}

namespace {
class Listener : public CLLocationManagerDelegate {
public:
    void locationManagerDidUpdateLocations(CLLocationManager&, const std::vector<Ref<CLLocation>>& locations) override {
        // back() needs a list with at least one location, so the manager must not call the
        // delegate with an empty one.
        heard.push_back(locations.back()->coordinate);
    }
    std::vector<CLLocationCoordinate2D> heard;
};
} // namespace

TEST(CLLocationManagerTest, DeviceLocationReadsAsNoneUnlessAValidPair) {
    TemporaryFolder folder;
    Device::useFolder(folder.path());
    auto dict = [](PlistValue lat, PlistValue lon) {
        PlistValue d;
        d.setObjectForKey("Latitude", std::move(lat));
        d.setObjectForKey("Longitude", std::move(lon));
        return d;
    };
    struct Case {
        const char* name;
        PlistValue stored;
        bool some;
    };
    // Whole numbers are accepted beside reals, but text that looks like a number is not, and half
    // a pair counts as none.
    const Case cases[] = {
        {"reals", dict(52.52, 13.405), true},
        {"integers", dict(52, 13), true},
        {"absent", PlistValue(), false},
        {"a string", PlistValue("52.52,13.405"), false},
        {"strings inside", dict("52.52", "13.405"), false},
        {"latitude beyond 90", dict(91.0, 0.0), false},
        {"longitude beyond 180", dict(0.0, -180.5), false},
        {"one key", [] { PlistValue d; d.setObjectForKey("Latitude", 1.0); return d; }(), false},
    };
    auto manager = std::make_shared<CLLocationManager>();
    for (const Case& c : cases) {
        Device::current().setDescriptionValueForKey("Location", c.stored);
        Device::current().reload();
        // The same manager is asked in each round, so a pair accepted earlier must not linger: the
        // absent case comes right after two good ones.
        EXPECT_EQ(manager->location() != nullptr, c.some) << c.name;
    }
}

TEST(CLLocationManagerTest, DelegatesHearMovesOnTheMainLoop) {
    TemporaryFolder folder;
    Device::useFolder(folder.path());
    auto manager = std::make_shared<CLLocationManager>();
    auto listener = std::make_shared<Listener>();
    manager->delegate = listener;
    EXPECT_FALSE(manager->location());
    // Latitude 95 is out of range, so this move is refused. The count of one checked further down
    // also shows that the delegate heard nothing of it.
    EXPECT_FALSE(CLLocationManager::moveDeviceTo({95, 0}));
    ASSERT_TRUE(CLLocationManager::moveDeviceTo({48.8566, 2.3522}));
    EXPECT_TRUE(listener->heard.empty()) << "told from the main loop, not inside the move";
    ASSERT_TRUE(runMainLoopUntil([&] { return !listener->heard.empty(); }, 5));
    EXPECT_EQ(listener->heard.size(), 1u);
    EXPECT_EQ(listener->heard[0].latitude, 48.8566);
    ASSERT_TRUE(manager->location());
    EXPECT_EQ(manager->location()->coordinate.longitude, 2.3522);
    // Kept in Device.plist: a new device object reads it back.
    Device::useFolder(folder.path());
    ASSERT_TRUE(CLLocationManager::deviceCoordinate());
    EXPECT_EQ(CLLocationManager::deviceCoordinate()->latitude, 48.8566);
}

// NaN compares unequal even to itself, so these values have to be tested with isnan. Horizontal
// accuracy differs from the others and starts at 0.
TEST(CLLocationTest, UnknownPropertiesAreNotANumber) {
    CLLocation l(1, 2);
    EXPECT_TRUE(std::isnan(l.altitude));
    EXPECT_TRUE(std::isnan(l.verticalAccuracy));
    EXPECT_TRUE(std::isnan(l.course));
    EXPECT_TRUE(std::isnan(l.speed));
    EXPECT_EQ(l.horizontalAccuracy, 0);
}
