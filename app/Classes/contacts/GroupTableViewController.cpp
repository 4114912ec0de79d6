#include "Classes/contacts/GroupTableViewController.h"

#include "uikit/UIImage.h"
#include "uikit/UITabBarItem.h"

void GroupTableViewController::init() {
    UITableViewController::init();
    theUtilities = std::make_shared<MyUtilities>();
    tabBarItem()->image = UIImage::imageNamed("groups.png");
}
