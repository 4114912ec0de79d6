// The placemark screen: the screen as its map's pin, the map cell, the sections it defines but
// does not show, "View in Maps", and the full-screen map no screen opens.
#include <gtest/gtest.h>
#include <cmath>
#include "platform/uikit/TestApplication.h"
#include "foundation/Device.h"
#include "mapkit/MKMapView.h"
#include "reminders/BV_PlacemarkViewController.h"
#include "reminders/BV_myMapViewController.h"
#include "uikit/CALayer.h"
#include "uikit/UIApplication.h"
#include "uikit/UIAutomation.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIRenderer.h"
#include "uikit/UITableView.h"
#include "uikit/UITableViewCell.h"

using namespace testapp;

namespace {

// Builds a new placemark at each call, so a test can change one without touching another. No
// subLocality is set, which gives the address section a row with an empty detail.
Ref<CLPlacemark> berlinStreet() {
    auto p = std::make_shared<CLPlacemark>();
    p->location = CLLocation::initWithLatitudeLongitude(52.5170, 13.3889);
    p->region = CLRegion::initCircularRegionWithCenterRadiusIdentifier({52.5170, 13.3889}, 5000, "Berlin");
    p->name = "Unter den Linden 77";
    p->thoroughfare = "Unter den Linden";
    p->subThoroughfare = "77";
    p->locality = "Berlin";
    p->postalCode = "10117";
    p->ISOcountryCode = "DE";
    p->country = "Germany";
    p->updateAddressDictionary();
    return p;
}

// Fixture that puts the placemark screen in a real window, since the map's width is taken from the
// laid-out view. UIKit's shared state is reset before and after each test.
class PlacemarkScreenTest : public testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
    }
    void TearDown() override {
        resetUIKit();
        // The idiom belongs to the shared device object, so a tablet set by one test would
        // otherwise carry over to the next.
        Device::current().setIdiom(DeviceIdiom::Phone);
    }
    // The screen pushed in a navigation controller of a window, as the placemark list pushes it.
    Ref<BV_PlacemarkViewController> show(const Ref<CLPlacemark>& placemark, bool preferCoord = true) {
        auto screen = std::make_shared<BV_PlacemarkViewController>();
        screen->initWithPlacemarkPreferCoord(placemark, preferCoord);
        // Navigation controller and window are kept as members so that the screen stays installed
        // after this returns.
        nav = UINavigationController::withRootViewController(screen);
        window = showInWindow(nav);
        return screen;
    }
    // Looks at the direct subviews of the cell's content only and answers null when none of them
    // is a map.
    static Ref<MKMapView> mapOf(const Ref<UITableViewCell>& cell) {
        for (const auto& v : cell->contentView()->subviews())
            if (auto map = std::dynamic_pointer_cast<MKMapView>(v)) return map;
        return nullptr;
    }
    static std::string detail(const Ref<UITableViewCell>& cell) {
        return cell->textLabel()->text() + " = " + cell->detailTextLabel()->text();
    }
    Ref<UINavigationController> nav;
    Ref<UIWindow> window;
};

} // namespace

TEST_F(PlacemarkScreenTest, TheMapCellShowsTheScreenAsItsPin) {
    struct Case {
        // lessWidth is how many points narrower than the screen's view the map must be; pinTitle
        // is empty when there is no placemark to name the pin.
        const char* name;
        DeviceIdiom idiom;
        Ref<CLPlacemark> placemark;
        CLLocationCoordinate2D center;
        CGFloat lessWidth;
        std::optional<std::string> pinTitle;
    };
    auto noLocation = berlinStreet();
    noLocation->location = nullptr;
    const Case cases[] = {
        {"phone", DeviceIdiom::Phone, berlinStreet(), {52.5170, 13.3889}, 20, "Unter den Linden"},
        {"tablet", DeviceIdiom::Tablet, berlinStreet(), {52.5170, 13.3889}, 90, "Unter den Linden"},
        {"no location", DeviceIdiom::Phone, noLocation, {0, 0}, 20, "Unter den Linden"},
        {"no placemark", DeviceIdiom::Phone, nullptr, {0, 0}, 20, std::nullopt},
    };
    for (const Case& c : cases) {
        // Set before the screen is made, so that its layout is worked out for this idiom.
        Device::current().setIdiom(c.idiom);
        auto screen = show(c.placemark);
        auto table = screen->tableView();
        EXPECT_EQ(screen->navigationItem()->title, "Placemark Details") << c.name;
        ASSERT_EQ(table->numberOfSections(), 1) << c.name;
        ASSERT_EQ(table->numberOfRowsInSection(0), 1) << c.name;
        // The row is as high as the map, 240 points, so the map fills it without being cut off.
        EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(*table, NSIndexPath::indexPathForRowInSection(0, 0)), 240);
        EXPECT_EQ(screen->tableViewTitleForHeaderInSection(*table, 0), "");
        auto map = mapOf(screen->cellForMapView());
        ASSERT_TRUE(map) << c.name;
        // A phone takes 20 points off and a tablet 90: a view 320 wide would give a map of 300 on
        // the phone.
        EXPECT_EQ(map->frame().size.width, screen->view()->bounds().size.width - c.lessWidth) << c.name;
        EXPECT_EQ(map->frame().size.height, 240);
        EXPECT_EQ(map->frame().origin.x, 0);
        // Without a location or a placemark the centre falls back to 0, 0, and the map is still
        // shown with its pin.
        EXPECT_NEAR(map->region().center.latitude, c.center.latitude, 1e-9) << c.name;
        EXPECT_NEAR(map->region().center.longitude, c.center.longitude, 1e-9) << c.name;
        // 200 m north to south and east to west.
        EXPECT_NEAR(map->region().span.latitudeDelta * 111195, 200, 1) << c.name;
        // A degree of longitude shrinks with the cosine of the latitude. At 52.517 the cosine is
        // about 0.609, so 200 m take about 0.0030 degrees of longitude against 0.0018 of latitude;
        // at 0, 0 both are 0.0018.
        EXPECT_NEAR(map->region().span.longitudeDelta * 111195 * std::cos(c.center.latitude * M_PI / 180), 200, 1);
        EXPECT_EQ(map->layer()->cornerRadius, 10);
        EXPECT_TRUE(map->layer()->masksToBounds);
        EXPECT_FALSE(map->scrollEnabled);
        EXPECT_EQ(map->mapType, MKMapTypeStandard);
        ASSERT_EQ(map->annotations().size(), 1u);
        // The screen inherits from MKAnnotation among other bases, so it is cast to that base
        // before the addresses are compared.
        EXPECT_EQ(map->annotations()[0].get(), static_cast<MKAnnotation*>(screen.get())) << c.name;
        EXPECT_EQ(screen->coordinate().latitude, c.center.latitude);
        // title() is the pin's text, the street, which is why the bar's "Placemark Details" is set
        // on the navigation item instead.
        EXPECT_EQ(screen->title(), c.pinTitle) << c.name;
        // Takes the window down before the next case builds its own with another idiom or
        // placemark.
        resetUIKit();
    }
}

TEST_F(PlacemarkScreenTest, ReloadingReusesTheMapCellMadeFirst) {
    auto screen = show(berlinStreet());
    auto table = screen->tableView();
    auto first = screen->tableViewCellForRowAtIndexPath(*table, NSIndexPath::indexPathForRowInSection(0, 0));
    table->reloadData();
    auto again = screen->tableViewCellForRowAtIndexPath(*table, NSIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(first, again);
    // The cell is kept in mapCell and handed out again, so a reload neither builds a second map
    // nor loses the state of the first.
    EXPECT_EQ(first, screen->mapCell);
    EXPECT_EQ(mapOf(first), mapOf(again));
    size_t maps = 0;
    // Each match adds 1. A count above 1 would mean that reloading put another map on top in the
    // same cell.
    for (const auto& v : first->contentView()->subviews()) maps += std::dynamic_pointer_cast<MKMapView>(v) != nullptr;
    EXPECT_EQ(maps, 1u);
}

TEST_F(PlacemarkScreenTest, SectionsDefinedButNotShown) {
    auto screen = show(berlinStreet());
    auto table = screen->tableView();
    // Calls the cell builders directly, because the table reports a single section and would never
    // ask for these rows. Whatever is neither location nor region is taken as address.
    auto cell = [&](BV_PlacemarkViewController::Section s, long row) {
        switch (s) {
        case BV_PlacemarkViewController::SectionLocation: return detail(screen->cellForLocationIndex(row));
        case BV_PlacemarkViewController::SectionRegion: return detail(screen->cellForRegionIndex(row));
        default: return detail(screen->cellForAddressDictionaryIndex(row));
        }
    };
    using S = BV_PlacemarkViewController;
    struct Case {
        S::Section section;
        long row;
        std::string shown;
    };
    const Case cases[] = {
        {S::SectionLocation, 0, "coordinate.latitude = 52.517000"},
        {S::SectionLocation, 2, "altitude = N/A"},
        {S::SectionLocation, 3, "horizontalAccuracy = 0.000000"},
        {S::SectionLocation, 6, "speed = N/A"},
        {S::SectionRegion, 2, "radius = 5000.000000"},
        {S::SectionRegion, 3, "identifier = Berlin"},
        {S::SectionRegion, 9, "identifier = Berlin"}, // past the end: the last entry
        {S::SectionAddress, 1, "thoroughfare = Unter den Linden"},
        {S::SectionAddress, 4, "subLocality = "},
        {S::SectionAddress, 8, "ISOcountryCode = DE"},
        {S::SectionAddress, 30, "country = Germany"},
    };
    // Numbers are shown with six decimals, so 5000 reads 5000.000000. A row past the end gives the
    // last entry: the address has ten, so row 30 shows country.
    for (const Case& c : cases) EXPECT_EQ(cell(c.section, c.row), c.shown);
    EXPECT_EQ(screen->cellForLocationIndex(0)->selectionStyle, UITableViewCellSelectionStyleNone);
    // Only the label is compared, as the detail is a time that this test does not fix.
    EXPECT_EQ(screen->cellForLocationIndex(7)->textLabel()->text(), "timestamp");

    // Without a location or region every detail says so.
    auto bare = std::make_shared<CLPlacemark>();
    // Swapped on the live screen: the cells read the placemark when they are built, so no new
    // screen is needed.
    screen->placemark = bare;
    EXPECT_EQ(detail(screen->cellForLocationIndex(7)), "timestamp = location is nil.");
    EXPECT_EQ(detail(screen->cellForRegionIndex(0)), "center.latitude = region is nil.");

    // The order of the flag; the address-first order shows the address as its one section.
    EXPECT_EQ(screen->sectionAt(1), S::SectionLocation);
    // sectionAt turns a position in the table into the section's meaning. With coordinates first,
    // position 4 is the link, which the "View in Maps" test relies on.
    EXPECT_EQ(screen->sectionAt(4), S::SectionLink);
    // Clearing the flag changes the order at once: the address moves to position 0 and the map to
    // position 3.
    screen->preferCoord = false;
    EXPECT_EQ(screen->sectionAt(0), S::SectionAddress);
    EXPECT_EQ(screen->sectionAt(3), S::SectionMap);
    EXPECT_EQ(screen->tableViewTitleForHeaderInSection(*table, 3), "Map");
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(*table, 0), 10);
}

TEST_F(PlacemarkScreenTest, ViewInMapsOpensTheWebMapAtTheCoordinate) {
    auto screen = show(berlinStreet());
    auto table = screen->tableView();
    EXPECT_EQ(screen->cellForMapURL()->textLabel()->text(), "View in Maps");
    EXPECT_EQ(screen->cellForMapURL()->textLabel()->textAlignment, UITextAlignmentCenter);
    // The path is row 0 of section 4, the link. It goes straight to the delegate method, since the
    // table does not show that section and it cannot be tapped.
    screen->tableViewDidSelectRowAtIndexPath(*table, NSIndexPath::indexPathForRowInSection(0, 4));
    ASSERT_EQ(UIApplication::sharedApplication().openedURLs().size(), 1u);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs()[0],
              "https://maps.quillbook.example/maps?ll=52.517000,13.388900");
    // Other sections open nothing.
    screen->tableViewDidSelectRowAtIndexPath(*table, NSIndexPath::indexPathForRowInSection(0, 0));
    // Section 0 is the map here; selecting it must leave the count at the one address opened
    // before.
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().size(), 1u);
}

TEST_F(PlacemarkScreenTest, ShotOfTheMapAndItsPin) {
    auto screen = show(berlinStreet());
    // Lets pending work finish before the picture is taken, so that it does not catch the map half
    // drawn.
    UIAutomation::waitUntilIdle(5);
    const std::string path = std::string(QB_BINARY_DIR) + "/placemark-map.png";
    std::string why;
    ASSERT_TRUE(renderScreenshot(path, &why)) << why;
    auto map = mapOf(screen->mapCell);
    ASSERT_TRUE(map);
    // The statistics describe the last frame drawn, so they are read after the screenshot; one pin
    // means the screen's own annotation was really painted.
    EXPECT_EQ(map->lastFrameStats().pinsDrawn, 1u);
}

TEST_F(PlacemarkScreenTest, TheFullScreenMapOpensMapsAndCentresOnItsPlace) {
    auto screen = std::make_shared<BV_myMapViewController>();
    screen->init();
    nav = UINavigationController::withRootViewController(screen);
    window = showInWindow(nav);
    // The map exists as soon as the window shows the screen, before displayMYMap is called.
    ASSERT_TRUE(screen->myMapView);
    EXPECT_EQ(screen->myMapView->frame().size.width, screen->view()->bounds().size.width);
    EXPECT_EQ(screen->myMapView->frame().size.height, screen->view()->bounds().size.height);
    EXPECT_EQ(screen->myMapView->superview(), screen->view().get());
    // The map holds its delegate weakly, hence the lock, and the cast picks the delegate base for
    // the address comparison.
    EXPECT_EQ(screen->myMapView->delegate.lock().get(), static_cast<MKMapViewDelegate*>(screen.get()));
    ASSERT_FALSE(UIApplication::sharedApplication().notices().empty());
    // Merely showing the screen already sends the user to Maps; nothing has been tapped at this
    // point.
    EXPECT_EQ(UIApplication::sharedApplication().notices().back().text, "Opened Maps maps:");
    // Called by the test itself, and it is this call that the region checks below examine: a span
    // of 0.2 degrees both ways around the fixed centre.
    screen->displayMYMap();
    EXPECT_EQ(screen->myMapView->region().span.latitudeDelta, 0.2);
    EXPECT_EQ(screen->myMapView->region().span.longitudeDelta, 0.2);
    EXPECT_EQ(screen->myMapView->region().center.latitude, BV_myMapViewController::fixedCenter().latitude);
}
