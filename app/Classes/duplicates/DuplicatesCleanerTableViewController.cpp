#include "Classes/duplicates/DuplicatesCleanerTableViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIImage.h"
#include "uikit/UITabBarItem.h"

void DuplicatesCleanerTableViewController::initWithNibNameBundle(const std::optional<std::string>& nibName,
                                                                 NSBundle* bundle) {
    UITableViewController::initWithNibNameBundle(nibName, bundle);
    theUtilities = std::make_shared<MyUtilities>();
    findButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Find"), UIBarButtonItemStyleBordered);
    cleanButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Remove"), UIBarButtonItemStyleBordered);
    tabBarItem()->image = UIImage::imageNamed("Search.png");
}
