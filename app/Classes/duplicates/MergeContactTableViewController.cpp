#include "Classes/duplicates/MergeContactTableViewController.h"

#include "Classes/TextCompare.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "uikit/UIImage.h"
#include "uikit/UITabBarItem.h"

void MergeContactTableViewController::init() {
    UITableViewController::init();
    theUtilities = std::make_shared<MyUtilities>();
    findButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Find"), UIBarButtonItemStyleBordered);
    cleanButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Merge"), UIBarButtonItemStyleBordered);
    tabBarItem()->image = UIImage::imageNamed("merge1.png");
}

bool MergeContactTableViewController::EqualStringString2(const std::optional<std::string>& string1,
                                                         const std::optional<std::string>& string2) {
    const std::string a = TextCompare::trimWhitespaceAndNewlines(string1.value_or(""));
    const std::string b = TextCompare::trimWhitespaceAndNewlines(string2.value_or(""));
    if (a == b) return true;
    return TextCompare::compare(a, b) == 0;
}

long MergeContactTableViewController::dayNumberOfDate(NSDate date) {
    const NSDateComponents c = NSCalendar::currentCalendar()->componentsFromDate(
        NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, date);
    return (long)c.year * 10000 + (long)c.month * 100 + (long)c.day;
}

bool MergeContactTableViewController::compareDatesAndDate2(const std::optional<NSDate>& date1,
                                                           const std::optional<NSDate>& date2) {
    if (!date1 || !date2) return !date1 && !date2;
    return dayNumberOfDate(*date1) == dayNumberOfDate(*date2);
}
