// The holiday lists, opened directly (no screen offers them).
#include "RecurrenceScreensFixture.h"
#include "Classes/events/SelectHolidaysTableViewController.h"
#include "uikit/UIAutomation.h"

namespace {

class HolidayScreensTest : public RecurrenceScreensTest {};

// Rows 1 to 4 are tapped first because they must leave the country list on top; row 0 comes last,
// since it pushes another screen and later taps would no longer reach the countries.
TEST_F(HolidayScreensTest, OnlyTheUnitedStatesRowOpensItsList) {
    start();
    auto countries = std::make_shared<SelectHolidaysTableViewController>();
    countries->initWithStyle(UITableViewStyleGrouped);
    // The navigation controller gives row 0 something to push onto, and its top controller shows
    // whether a tap opened anything.
    auto navigation = UINavigationController::withRootViewController(countries);
    UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(navigation, false);
    waitIdle();
    EXPECT_EQ(countries->title(), "Holidays");
    // Asserted, not just expected, because index 4 is read next and the loop relies on rows up to
    // 4.
    ASSERT_EQ(countries->holidaysForAllCountries.size(), 5u);
    EXPECT_EQ(countries->holidaysForAllCountries[4], "UK Holidays");
    for (long row = 1; row < 5; ++row) {
        ASSERT_TRUE(UIAutomation::tapRow(0, row));
        waitIdle();
        EXPECT_EQ(navigation->topViewController(), countries.get()) << row;
    }
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    waitIdle();
    // The cast gives null if the country list is still on top, and the assertion then ends the
    // test before the pointer is used.
    auto* detail = dynamic_cast<HolidayDetailTableViewController*>(navigation->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->title, "United States Holidays");
    ASSERT_EQ(detail->holidayArray.size(), 1u);
    EXPECT_EQ(detail->holidayArray[0].holidayName, "New Year's Day");
    // The calendar is named explicitly so that the year number does not depend on the calendar the
    // device uses.
    auto gregorian = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    const auto c = gregorian->componentsFromDate(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay,
                                                 detail->holidayArray[0].holidayDate);
    EXPECT_EQ(c.year, 2010);
    EXPECT_EQ(c.month, 1);
    EXPECT_EQ(c.day, 2);
    auto cell = detail->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), "New Year's Day");
    // The cell shows the date's plain description, so the expected text is taken from the same
    // date and not spelled out.
    EXPECT_EQ(cell->detailTextLabel()->text(), detail->holidayArray[0].holidayDate.description());
}

} // namespace
