#include "Classes/InfoTableViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIImage.h"
#include "uikit/UITabBarItem.h"

void InfoTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Help"));
    tabBarItem()->image = UIImage::imageNamed("questionmark.png");
}
