#pragma once
// The maker's other applications, one row each (title, description and icon); a tap opens the
// application's store page.
#include <string>
#include <vector>
#include "uikit/UITableViewController.h"

class OtherAppsTableViewController : public UITableViewController {
public:
    // One application of the list: catalogue keys of its texts, its icon and the catalogue key
    // of its store address (the build's address, so a language can give a page of its own).
    struct OtherApp {
        std::string titleKey;
        std::string descriptionKey;
        std::string iconName;
        std::string storeAddressKey;
    };
    // The three applications, in the order the list shows them.
    static std::vector<OtherApp> otherApps();

    // The list as this screen shows it; tests may replace an entry's address.
    std::vector<OtherApp> apps = otherApps();

    // Opens the store page under `addressKey` in the platform's store; nothing happens when the
    // lookup gives nothing or the device cannot open it.
    static void openStoreAddressKey(const std::string& addressKey);
    // Opens the application's own store page; no row uses it.
    void viewThisAppInStore();

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
};
