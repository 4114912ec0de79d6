#include "Classes/duplicates/MergeOptionTableViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIImage.h"
#include "uikit/UITabBarItem.h"

void MergeOptionTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Settings"));
    tabBarItem()->image = UIImage::imageNamed("setting.png");
}
