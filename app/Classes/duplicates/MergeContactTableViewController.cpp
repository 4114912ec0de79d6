#include "Classes/duplicates/MergeContactTableViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIImage.h"
#include "uikit/UITabBarItem.h"

void MergeContactTableViewController::init() {
    UITableViewController::init();
    theUtilities = std::make_shared<MyUtilities>();
    findButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Find"), UIBarButtonItemStyleBordered);
    cleanButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Merge"), UIBarButtonItemStyleBordered);
    tabBarItem()->image = UIImage::imageNamed("merge1.png");
}
