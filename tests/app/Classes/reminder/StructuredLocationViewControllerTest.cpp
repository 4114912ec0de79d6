// The older place picker and its companions, made directly: a failed geocode's log lines and
// alert, the shared address book in the people picker, and the older list and details screens
// with their untranslated texts.
#include <gtest/gtest.h>
#include "Classes/reminder/PlacemarkViewController.h"
#include "Classes/reminder/PlacemarksListViewController.h"
#include "Classes/reminder/StructuredLocationViewController.h"
#include "Classes/reminder/myMapViewController.h"
#include "app/Classes/reminder/OlderReminderFixture.h"
#include "corelocation/CLError.h"
#include "corelocation/CLGeocoder.h"
#include "uikit/UINavigationItem.h"

namespace {

// Exercises the older place picker, the people picker it opens, the placemark list with its
// details, and the map screen. Geocoding is answered from a script set before the search is
// started, so no network is involved, and the log captured by the base fixture shows what the
// completion handler reported. The screens are made directly and presented by show() over the
// tabs, so a test that shows several has to dismiss one before the next.
class OlderLocationTest : public OlderReminderTest {
protected:
    // The scripted answers belong to the geocoder class and not to an object, so they would
    // outlive this test and answer a search in the next one.
    void TearDown() override {
        CLGeocoder::clearScriptedAnswers();
        OlderReminderTest::TearDown();
    }
    Ref<StructuredLocationViewController> openPicker() {
        startOlder();
        auto picker = std::make_shared<StructuredLocationViewController>();
        picker->initWithStyle(UITableViewStyleGrouped);
        show(picker);
        return picker;
    }
};

// Two codes are shown by the name of their constant, while code 2 falls back to the error's own
// description. The log always carries the number and the description. One picker serves all three
// cases, which also shows that a failure does not block the next search.
TEST_F(OlderLocationTest, AFailedGeocodeIsLoggedAndShownAndTheScreenStaysUsable) {
    struct Case {
        long code;
        const char* alert;
    } cases[] = {
        {kCLErrorGeocodeFoundNoResult, "kCLErrorGeocodeFoundNoResult"},
        {kCLErrorGeocodeCanceled, "kCLErrorGeocodeCanceled"},
        {2, "The network is down."},
    };
    auto picker = openPicker();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The comparison below is with the whole log, so the lines of the previous case have to go
        // first.
        log.clear();
        // An empty list of placemarks together with an error. It must be set before the return key
        // is typed, because that starts the search.
        CLGeocoder::scriptAnswers({{{}, NSError::make(kCLErrorDomain, c.code, "The network is down.")}});
        ASSERT_TRUE(picker->searchStringTextField->becomeFirstResponder());
        // The quotes and the line break test the search text itself; none of it may turn up in the
        // two log lines.
        picker->searchStringTextField->setText("Nowhere \"at all\"\nreally");
        ASSERT_TRUE(UIAutomation::typeText("\n"));
        settle();
        EXPECT_EQ(log, (std::vector<std::string>{
                           "geocodeAddressString:completionHandler: Completion Handler called!",
                           "Geocode failed with error: Error Domain=kCLErrorDomain Code=" + std::to_string(c.code) +
                               " \"The network is down.\" UserInfo={NSLocalizedDescription = \"The network is down.\"}"}));
        const std::string screen = UIAutomation::screenText();
        EXPECT_NE(screen.find("An error occurred."), std::string::npos) << screen;
        EXPECT_NE(screen.find(c.alert), std::string::npos) << screen;
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        // Rows can be selected again after the alert, and neither a location nor a placemark is
        // left behind by the failed search.
        EXPECT_TRUE(picker->tableView()->allowsSelection);
        EXPECT_FALSE(picker->location);
        EXPECT_FALSE(picker->placemark);
    }
}

TEST_F(OlderLocationTest, ThePeoplePickerListsTheSharedAddressBook) {
    auto picker = openPicker();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    ASSERT_TRUE(app && app->addressBook);
    picker->addAction();
    settle();
    auto* people = dynamic_cast<ABPeoplePickerNavigationController*>(picker->presentedViewController());
    ASSERT_NE(people, nullptr);
    // Compares the address books themselves: the picker must use the application's one and not
    // make its own. The next line limits what it shows to postal addresses.
    EXPECT_EQ(people->addressBook, app->addressBook);
    EXPECT_EQ(people->displayedProperties, std::vector<ABPropertyID>{kABPersonAddressProperty});
}

// The older list and details keep their English texts and open each other; their twins'
// texts go through the catalogue.
TEST_F(OlderLocationTest, TheOlderListAndDetailsShowTheirOwnTexts) {
    startOlder();
    auto place = std::make_shared<CLPlacemark>();
    place->location = CLLocation::initWithLatitudeLongitude(48.85341, 2.3488);
    place->locality = "Paris";
    // Called after the locality is set, so that the dictionary is built from a placemark that
    // already has it.
    place->updateAddressDictionary();
    struct Case {
        std::vector<Ref<CLPlacemark>> places;
        // With coordinates preferred the row shows them to four decimals and not the name "Paris":
        // 48.85341 becomes 48.8534, and 2.3488 stays as it is. Without places the one row holds
        // the placeholder text.
        const char* firstRow;
    } cases[] = {{{}, "No Placemarks.."}, {{place}, "\xCF\x86:48.8534, \xCE\xBB:2.3488"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstRow);
        auto list = std::make_shared<PlacemarksListViewController>();
        list->initWithPlacemarksPreferCoord(c.places, true);
        auto nav = show(list);
        EXPECT_EQ(list->title(), "CLPlacemarks");
        auto cell = list->tableViewCellForRowAtIndexPath(*list->tableView(), NSIndexPath::indexPathForRowInSection(0, 0));
        EXPECT_EQ(cell->textLabel()->text(), c.firstRow);
        // The empty list has a placeholder row but no placemark behind it, so there are no details
        // to open.
        if (!c.places.empty()) {
            list->tableViewAccessoryButtonTappedForRowWithIndexPath(*list->tableView(),
                                                                    NSIndexPath::indexPathForRowInSection(0, 0));
            settle();
            auto* details = dynamic_cast<PlacemarkViewController*>(nav->topViewController());
            ASSERT_NE(details, nullptr);
            // Names the base class to get its own title(), whatever PlacemarkViewController
            // declares under that name.
            EXPECT_EQ(details->UIViewController::title(), "CLPlacemark Details");
            EXPECT_TRUE(details->preferCoord);
            EXPECT_EQ(details->cellForMapURL()->textLabel()->text(), "View in Maps");
        }
        // show() presents from the window's root controller, which can present one screen at a
        // time, so this one must go before the next case.
        nav->dismissViewControllerAnimatedCompletion(false, nullptr);
        settle();
    }
    auto map = std::make_shared<myMapViewController>();
    map->init();
    // Asking for the view loads it, and the map view is expected to exist from then on and to fill
    // it.
    map->view();
    ASSERT_TRUE(map->myMapView);
    EXPECT_EQ(map->myMapView->frame(), map->view()->bounds());
}

} // namespace
