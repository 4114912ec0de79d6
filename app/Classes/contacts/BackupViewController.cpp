#include "Classes/contacts/BackupViewController.h"

#include "uikit/UIImage.h"
#include "uikit/UITabBarItem.h"

void BackupViewController::initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) {
    UIViewController::initWithNibNameBundle(nibName, bundle);
    tabBarItem()->image = UIImage::imageNamed("backup.png");
}
