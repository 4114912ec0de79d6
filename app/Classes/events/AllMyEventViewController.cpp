#include "Classes/events/AllMyEventViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarItem.h"

namespace {

NSDate todayPlus(NSInteger days, NSInteger months) {
    NSDateComponents offset;
    if (days) offset.day = days;
    if (months) offset.month = months;
    const NSDate now = NSDate::date();
    return NSCalendar::currentCalendar()->dateByAddingComponentsToDateOptions(offset, now).value_or(now);
}

} // namespace

void AllMyEventViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    theUtilities = std::make_shared<MyUtilities>();
    tabBarItem()->image = UIImage::imageNamed("allevent.png");
    setTitle(NSLocalizedString("Events"));
    navigationItem()->title = NSLocalizedString("All Events");
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) {
        if (!app->fromDateForEvent) app->fromDateForEvent = todayPlus(-7, 0);
        if (!app->toDateForEvent) app->toDateForEvent = todayPlus(0, 1);
    }
}
