#include "Classes/events/MyEventCalendarTableViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarItem.h"

void MyEventCalendarTableViewController::init() {
    UITableViewController::init();
    theUtilities = std::make_shared<MyUtilities>();
    setTitle(NSLocalizedString("Delete Events"));
    navigationItem()->title = NSLocalizedString("Duplicate Events");
    tabBarItem()->image = UIImage::imageNamed("deleteevent.png");
}
