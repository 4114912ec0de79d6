#include "reminders/BV_CleanReminderTableViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIImage.h"
#include "uikit/UITabBarItem.h"

void BV_CleanReminderTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Delete"));
    tabBarItem()->image = UIImage::imageNamed("reminders");
}
