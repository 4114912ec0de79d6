/*
 * Shows a fixed list of applications as table rows and opens the store page of the row that is
 * tapped. Drawing and tapping both index the vector `apps` by row number, so the order of the
 * vector is the order on screen. Titles, descriptions and store addresses are held as catalogue
 * keys and looked up when a row is drawn or tapped.
 */
#include "Classes/OtherAppsTableViewController.h"

#include "Classes/AppIdentity.h"
#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "uikit/NSURL.h"
#include "uikit/UIApplication.h"
#include "uikit/UIFont.h"
#include "uikit/UIImage.h"
#include "uikit/UIImageView.h"
#include "uikit/UILabel.h"

// The English texts are themselves the catalogue keys, so rewording one here also changes the key
// its translations are looked up by.
std::vector<OtherAppsTableViewController::OtherApp> OtherAppsTableViewController::otherApps() {
    return {
        {"Tidy Calendar",
         "Finds the events that your calendars hold twice and removes the copies, and copies or moves many events "
         "between calendars at once.",
         "tidycalendar.png", AppIdentity::kOtherAppStoreAddresses[0]},
        {"Group Texter",
         "Sends one text message or e-mail to every member of a contact group, with templates and signatures kept "
         "on your device.",
         "grouptexter.png", AppIdentity::kOtherAppStoreAddresses[1]},
        {"Card Keeper",
         "Keeps a copy of your contacts as vCard files, one for each account, and mails them to you whenever you "
         "like.",
         "cardkeeper.png", AppIdentity::kOtherAppStoreAddresses[2]},
    };
}

void OtherAppsTableViewController::openStoreAddressKey(const std::string& addressKey) {
    const std::string address = NSLocalizedString(addressKey);
    if (address.empty()) return;
    // A string that makes no URL yields null here, and the tap then has no effect.
    if (auto url = NSURL::URLWithString(address)) UIApplication::sharedApplication().openURL(*url);
}

void OtherAppsTableViewController::viewThisAppInStore() { openStoreAddressKey(AppIdentity::kStorePageAddress); }

void OtherAppsTableViewController::viewDidLoad() {
    // Sized for the line limits set on the cells: 3 title lines at 15 points and 8 description
    // lines at 14 need 45 + 112 = 157 points before line spacing.
    tableView()->setRowHeight(190);
    setTitle(NSLocalizedString("Other Apps"));
}

bool OtherAppsTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return Device::current().idiom() == DeviceIdiom::Tablet || orientation == UIInterfaceOrientationPortrait;
}

long OtherAppsTableViewController::tableViewNumberOfRowsInSection(UITableView&, long) { return long(apps.size()); }

Ref<UITableViewCell> OtherAppsTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                 NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
    // `apps` is public and may shrink after the table has counted its rows, so the index is
    // checked before it is used; the table still gets a cell, as it must not be handed null.
    if (indexPath.row < 0 || size_t(indexPath.row) >= apps.size()) return cell;
    const OtherApp& app = apps[size_t(indexPath.row)];
    cell->textLabel()->font = UIFont::systemFontOfSize(15);
    cell->textLabel()->numberOfLines = 3;
    cell->textLabel()->setText(NSLocalizedString(app.titleKey));
    cell->detailTextLabel()->font = UIFont::systemFontOfSize(14);
    cell->detailTextLabel()->numberOfLines = 8;
    cell->detailTextLabel()->setText(NSLocalizedString(app.descriptionKey));
    cell->imageView()->setImage(UIImage::imageNamed(app.iconName));
    return cell;
}

void OtherAppsTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    // Taking the selection off first lets the highlight fade, so the row is not still marked when
    // the user comes back from the store.
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    if (indexPath.row >= 0 && size_t(indexPath.row) < apps.size()) openStoreAddressKey(apps[size_t(indexPath.row)].storeAddressKey);
}
