#include "reminders/BV_ReminderListViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIImage.h"
#include "uikit/UITabBarItem.h"

void BV_ReminderListViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Reminders"));
    tabBarItem()->image = UIImage::imageNamed("reminder");
}
