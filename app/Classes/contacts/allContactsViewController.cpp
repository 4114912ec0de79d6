#include "Classes/contacts/allContactsViewController.h"

#include "uikit/UIImage.h"
#include "uikit/UITabBarItem.h"

void allContactsViewController::init() {
    UITableViewController::init();
    theUtilities = std::make_shared<MyUtilities>();
    tabBarItem()->image = UIImage::imageNamed("allcontacts.png");
}
