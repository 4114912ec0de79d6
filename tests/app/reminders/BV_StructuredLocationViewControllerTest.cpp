// The location picker and its placemark list, with scripted geocoder answers: opening with and
// without an alarm, a typed address that finds places, picking one, leaving the list without a
// pick, the failure texts and what bad input gives, contact addresses, and the list's Done.
#include <gtest/gtest.h>
#include "app/reminders/ReminderTabsFixture.h"
#include "addressbook/ABMultiValue.h"
#include "addressbook/ABPerson.h"
#include "addressbook/ABRecord.h"
#include "corelocation/CLGeocoder.h"
#include "reminders/BV_PlacemarksListViewController.h"
#include "reminders/BV_StructuredLocationViewController.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"

namespace {

// Runs the location picker against scripted or real geocoder answers and records what it reports
// to its delegate. A typed address or a contact's address goes to the geocoder, and the places
// found are shown in a pushed list. A picked row and the list's Done set the picker's location,
// and the picker's own Done then reports location and alarm to this recorder. Scripted answers are
// shared by all geocoders, so they must be set before the search that uses them and cleared after
// each test.
struct Answer : BV_StructuredLocationViewControllerDelegate {
    void structuredLocationViewControllerDidFinishSelectLocationForAlarm(BV_StructuredLocationViewController&,
                                                                         const Ref<EKStructuredLocation>& l,
                                                                         const Ref<EKAlarm>& a) override {
        ++calls;
        location = l;
        alarm = a;
    }
    int calls = 0;
    Ref<EKStructuredLocation> location;
    Ref<EKAlarm> alarm;
};

Ref<CLPlacemark> place(const std::string& city, const std::string& country, double lat, double lon,
                       std::optional<std::string> street = std::nullopt) {
    auto p = std::make_shared<CLPlacemark>();
    p->location = CLLocation::initWithLatitudeLongitude(lat, lon);
    p->locality = city;
    p->country = country;
    p->thoroughfare = street;
    // Comes last, so that the city, country and street set above are there for the address
    // dictionary.
    p->updateAddressDictionary();
    return p;
}

class LocationPickerTest : public ReminderTabsTest {
protected:
    // The script is static and would otherwise reach into the next test.
    void TearDown() override {
        CLGeocoder::clearScriptedAnswers();
        ReminderTabsTest::TearDown();
    }
    // Delegate and alarm are set before the picker is presented, because it prepares its rows from
    // them. The app is started on the first call only, so a test can open several pickers in turn.
    Ref<BV_StructuredLocationViewController> openPicker(Ref<EKAlarm> alarm = nullptr) {
        if (!app_) start();
        auto picker = std::make_shared<BV_StructuredLocationViewController>();
        picker->initWithStyle(UITableViewStyleGrouped);
        picker->theDelegate = &answer_;
        picker->theAlarm = alarm;
        UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(
            UINavigationController::withRootViewController(picker), false);
        settle();
        return picker;
    }
    // The text is put straight into the field, replacing what was there. The typed line break is
    // the return key that starts the search.
    void typeAddress(const Ref<BV_StructuredLocationViewController>& picker, const std::string& text) {
        ASSERT_TRUE(picker->searchStringTextField->becomeFirstResponder());
        picker->searchStringTextField->setText(text);
        ASSERT_TRUE(UIAutomation::typeText("\n"));
        settle();
    }
    // Null when the top screen is not the placemark list, which tells the test that no list was
    // pushed.
    static BV_PlacemarksListViewController* shownList(const Ref<BV_StructuredLocationViewController>& picker) {
        return dynamic_cast<BV_PlacemarksListViewController*>(picker->navigationController()->topViewController());
    }
    // Joins title and detail with "|"; a cell without a detail label gives an empty second part.
    // indexPathForRowInSection takes the row first, the reverse of this helper's order.
    static std::string cell(UITableViewController& c, long section, long row) {
        auto made = c.tableViewCellForRowAtIndexPath(*c.tableView(), NSIndexPath::indexPathForRowInSection(row, section));
        return made->textLabel()->text() + "|" + (made->detailTextLabel() ? made->detailTextLabel()->text() : "");
    }
    Answer answer_;
};

TEST_F(LocationPickerTest, OpeningWithAndWithoutAnAlarm) {
    struct Case {
        const char* what;
        Ref<EKAlarm> alarm;
        long rows;
        const char* field;       // text, or the placeholder when empty
        const char* placeholder; // placeholder of an empty field
    };
    auto placedAlarm = EKAlarm::alarmWithRelativeOffset(-60);
    placedAlarm->structuredLocation = EKStructuredLocation::locationWithTitle("Office");
    // A place adds a second row to section 0 and its title fills the field. In the other two cases
    // there is one row and the empty field shows its placeholder.
    const Case cases[] = {
        {"no alarm", nullptr, 1, "", "Enter an Address"},
        {"an alarm without a place", EKAlarm::alarmWithRelativeOffset(-60), 1, "", "Enter an Address"},
        {"an alarm with a place", placedAlarm, 2, "Office", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder serves all cases, so it is cleared to let the call count start at 0 each
        // time.
        answer_ = Answer{};
        auto picker = openPicker(c.alarm);
        ASSERT_TRUE(picker->theAlarm);
        if (!c.alarm) {
            // Given no alarm, the picker makes its own, with an offset of 10.
            EXPECT_EQ(picker->theAlarm->relativeOffset, 10);
        }
        EXPECT_EQ(picker->tableViewNumberOfRowsInSection(*picker->tableView(), 0), c.rows);
        EXPECT_EQ(picker->searchStringTextField->text(), c.field);
        EXPECT_EQ(picker->searchStringTextField->placeholder, c.placeholder);
        EXPECT_EQ(cell(*picker, 1, 0), "Add an Address|");
        EXPECT_EQ(picker->tableViewEditingStyleForRowAtIndexPath(*picker->tableView(), NSIndexPath::indexPathForRowInSection(0, 1)),
                  UITableViewCellEditingStyleInsert);
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        settle();
        EXPECT_EQ(answer_.calls, 1);
        EXPECT_EQ(answer_.alarm, picker->theAlarm);
        // A location is reported only for the alarm that already had a place; Done alone does not
        // invent one.
        EXPECT_EQ(answer_.location != nullptr, c.alarm == placedAlarm);
    }
}

// A typed address changes no place until one of its results is picked; the pick sets title and
// coordinate together.
TEST_F(LocationPickerTest, ATypedAddressListsItsPlacesAndOnlyAPickMakesTheLocation) {
    // One answer is used for each search, in order: the first holds two places named Berlin, the
    // second just one.
    CLGeocoder::scriptAnswers({{{place("Berlin", "Germany", 52.52437, 13.41053), place("Berlin", "United States", 44.46867, -71.18508)}, std::nullopt},
                               {{place("Berlin", "Germany", 52.52437, 13.41053)}, std::nullopt}});
    auto picker = openPicker();
    typeAddress(picker, "Berlin");
    BV_PlacemarksListViewController* list = shownList(picker);
    ASSERT_NE(list, nullptr);
    // After an address search the coordinate is the row's title. Both rows would otherwise read
    // "Berlin", and the rounded numbers, such as 52.52437 shown as 52.5244, tell them apart.
    EXPECT_TRUE(list->preferCoord);
    EXPECT_EQ(cell(*list, 0, 0), "\u03c6:52.5244, \u03bb:13.4105|Berlin");
    EXPECT_EQ(cell(*list, 0, 1), "\u03c6:44.4687, \u03bb:-71.1851|Berlin");
    EXPECT_FALSE(picker->location);
    // Finding places changes neither the picker nor the alarm; both wait for a pick.
    EXPECT_FALSE(picker->theAlarm->structuredLocation);
    EXPECT_TRUE(picker->tableView()->allowsSelection);

    // Back without Done: still no place, the field emptied by the reload.
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    EXPECT_FALSE(picker->location);
    EXPECT_EQ(picker->tableViewNumberOfRowsInSection(*picker->tableView(), 0), 1);
    EXPECT_EQ(picker->searchStringTextField->text(), "");

    typeAddress(picker, "Berlin, Germany");
    list = shownList(picker);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    // This Done belongs to the list and is there because a row was tapped first. The one further
    // down is the picker's and reports to the delegate.
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    ASSERT_TRUE(picker->location);
    EXPECT_EQ(cell(*picker, 0, 1), "Berlin|\u03c6:52.5244, \u03bb:13.4105");
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    ASSERT_TRUE(answer_.location);
    EXPECT_EQ(answer_.location->title, "Berlin");
    // The row shows 13.4105, but the location must keep the full 13.41053. The tolerance is far
    // smaller than the rounding difference of 0.00003.
    EXPECT_NEAR(answer_.location->geoLocation->coordinate.longitude, 13.41053, 1e-9);
}

TEST_F(LocationPickerTest, FailuresShowTheirTextsAndLeaveTheScreenUsable) {
    struct Case {
        long code;
        const char* message;
    };
    // Codes 8 and 9, no result and a partial result, share one text, and 10 has its own. Code 2
    // has no special text, so the error's own description is shown.
    const Case cases[] = {
        {8, "kCLErrorGeocodeFoundNoResult"},
        {9, "kCLErrorGeocodeFoundNoResult"},
        {10, "kCLErrorGeocodeCanceled"},
        {2, "The network is down."},
    };
    // The alarm starts with a place, so the checks below can show that a failed search does not
    // remove it.
    auto alarm = EKAlarm::alarmWithRelativeOffset(-60);
    alarm->structuredLocation = EKStructuredLocation::locationWithTitle("Office");
    auto picker = openPicker(alarm);
    // One picker goes through all the failures, so each must leave it ready for the next search.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CLGeocoder::scriptAnswers({{{}, NSError::make(kCLErrorDomain, c.code, "The network is down.")}});
        typeAddress(picker, "Somewhere");
        const std::string screen = UIAutomation::screenText();
        EXPECT_NE(screen.find("An error occurred."), std::string::npos) << screen;
        EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        // Selection must be allowed again and the indicator stopped after a failure too, or the
        // table would stay blocked.
        EXPECT_TRUE(picker->tableView()->allowsSelection);
        EXPECT_TRUE(picker->spinner->isHidden());
        EXPECT_FALSE(picker->spinner->isAnimating());
        ASSERT_TRUE(picker->location);
        EXPECT_EQ(picker->location->title, "Office");
    }
    // The busy footer: as wide as the table, 22 points high, a grey indicator at its top.
    ASSERT_TRUE(picker->tableView()->tableFooterView());
    EXPECT_EQ(picker->tableView()->tableFooterView()->frame().size.height, 22);
    EXPECT_EQ(picker->spinner->activityIndicatorViewStyle(), UIActivityIndicatorViewStyleGray);
    EXPECT_EQ(picker->spinner->frame().origin.y, 0);
}

// The real geocoder: text naming no city finds nothing.
TEST_F(LocationPickerTest, AddressesNamingNoCityFindNothing) {
    // No answers are scripted here. The texts range from nothing and blanks to 10 KB of one
    // letter, and the last names a street but no city.
    const std::string cases[] = {"", "   ", std::string(10 * 1024, 'q'), "\U0001F600\U0001F680", "\"'\"", "12345",
                                 "Main Street 5"};
    auto picker = openPicker();
    for (const std::string& text : cases) {
        // Cut to 20 bytes, so the long text does not flood a failure message.
        SCOPED_TRACE(text.substr(0, 20));
        typeAddress(picker, text);
        // The real geocoder may answer after typeAddress has returned, so the test waits up to 30
        // seconds for the alert.
        EXPECT_TRUE(runMainLoopUntil([] { return UIAutomation::screenText().find("An error occurred.") != std::string::npos; }, 30));
        EXPECT_NE(UIAutomation::screenText().find("kCLErrorGeocodeFoundNoResult"), std::string::npos);
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        EXPECT_TRUE(picker->tableView()->allowsSelection);
        EXPECT_FALSE(picker->location);
    }
}

TEST_F(LocationPickerTest, AContactsFirstAddressIsGeocodedWhicheverIsTapped) {
    // There is one answer, for Hamburg, so the test expects a single search.
    CLGeocoder::scriptAnswers({{{place("Hamburg", "Germany", 53.55, 10.0, "Jungfernstieg")}, std::nullopt}});
    auto picker = openPicker();
    ABRecordRef person = ABPersonCreate();
    auto addresses = ABMultiValueCreateMutable(kABMultiDictionaryPropertyType);
    ABDictionary first{{kABPersonAddressStreetKey, "Jungfernstieg 1"}, {kABPersonAddressCityKey, "Hamburg"},
                       {kABPersonAddressCountryKey, "Germany"}};
    ABDictionary second{{kABPersonAddressCityKey, "Munich"}};
    ABMultiValueIdentifier id = 0;
    ASSERT_TRUE(ABMultiValueAddValueAndLabel(addresses, first, kABHomeLabel, &id));
    // This call overwrites id, which now names the Munich address. The test taps that one and
    // still expects Hamburg, the first address.
    ASSERT_TRUE(ABMultiValueAddValueAndLabel(addresses, second, kABWorkLabel, &id));
    ASSERT_TRUE(ABRecordSetValue(person, kABPersonAddressProperty, addresses));
    picker->addAction();
    settle();
    auto* people = dynamic_cast<ABPeoplePickerNavigationController*>(picker->presentedViewController());
    ASSERT_NE(people, nullptr);
    EXPECT_EQ(people->displayedProperties, std::vector<ABPropertyID>{kABPersonAddressProperty});
    // False tells the people picker not to go on with its own action for the tapped address; the
    // location picker closes it.
    EXPECT_FALSE(picker->peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        *people, person, kABPersonAddressProperty, id));
    settle();
    EXPECT_FALSE(picker->presentedViewController());
    ASSERT_TRUE(picker->location);
    // The title is made from the contact's street, city and country, one on each line, and is set
    // before any row of the list is picked.
    EXPECT_EQ(picker->location->title, "Jungfernstieg 1\nHamburg\nGermany");
    ASSERT_NE(shownList(picker), nullptr);

    // A person without addresses changes nothing; the people picker closes.
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    // Kept to compare the object itself, so even a new location with the same content would fail
    // the check below.
    const Ref<EKStructuredLocation> before = picker->location;
    picker->addAction();
    settle();
    people = dynamic_cast<ABPeoplePickerNavigationController*>(picker->presentedViewController());
    ASSERT_NE(people, nullptr);
    EXPECT_FALSE(picker->peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        *people, ABPersonCreate(), kABPersonAddressProperty, 0));
    settle();
    EXPECT_FALSE(picker->presentedViewController());
    EXPECT_EQ(picker->location, before);
}

TEST_F(LocationPickerTest, TheListOffersDoneOnlyWithARowSelected) {
    start();
    struct Case {
        std::vector<Ref<CLPlacemark>> places;
        const char* firstRow;
    };
    // An empty list still has one row with a notice. Here preferCoord is not set, so the name is
    // the title and the coordinate the detail, the reverse of an address search.
    const Case cases[] = {
        {{}, "No Placemarks..|"},
        {{place("Paris", "France", 48.85341, 2.3488)}, "Paris|\u03c6:48.8534, \u03bb:2.3488"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstRow);
        auto list = std::make_shared<BV_PlacemarksListViewController>();
        list->initWithPlacemarks(c.places);
        auto nav = UINavigationController::withRootViewController(list);
        UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(nav, false);
        settle();
        EXPECT_EQ(list->title(), "Placemarks");
        EXPECT_EQ(cell(*list, 0, 0), c.firstRow);
        // The button exists from the start but joins the navigation bar once a place is selected.
        ASSERT_TRUE(list->doneButton);
        EXPECT_FALSE(list->navigationItem()->rightBarButtonItem());
        // The result of the tap is not checked, since the notice row of the empty list need not
        // accept one. What counts is whether Done appears.
        UIAutomation::tapRow(0, 0);
        EXPECT_EQ(list->navigationItem()->rightBarButtonItem() != nullptr, !c.places.empty());
        // A tap on the selected row clears it and hides Done.
        UIAutomation::tapRow(0, 0);
        EXPECT_FALSE(list->navigationItem()->rightBarButtonItem());
        EXPECT_FALSE(list->tableView()->indexPathForSelectedRow());
        // The list is closed so that the next case can present its own from the same root.
        list->dismissViewControllerAnimatedCompletion(false, nullptr);
        settle();
    }
}

} // namespace
