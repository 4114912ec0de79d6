/*
 * Builds one maps: address from map items and launch options, appends it to a text file in the
 * device's outbox folder and posts it as a notice. The single-item call goes through the list
 * call, so both leave the same record.
 */
#include "mapkit/MKMapItem.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include "foundation/Device.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSLog.h"
#include "foundation/NSString.h"
#include "uikit/UIApplication.h"

Ref<MKMapItem> MKMapItem::mapItemForCurrentLocation() {
    auto item = std::make_shared<MKMapItem>();
    item->isCurrentLocation = true;
    return item;
}

bool MKMapItem::openMapsWithItemsLaunchOptions(const std::vector<Ref<MKMapItem>>& mapItems,
                                               const std::map<std::string, std::string>& launchOptions) {
    // Recorded as the address the maps application would be opened with: maps:?ll=..&q=..
    std::string query;
    // Values escape everything but the unreserved characters, so a name with '&' or '=' stays
    // one value.
    static const Ref<NSCharacterSet> unreserved = NSCharacterSet::characterSetWithCharactersInString(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~,");
    auto add = [&](const std::string& key, const std::string& value) {
        // The first pair gets "?", later ones "&": a lone item named "A&B" gives "?q=A%26B". Keys
        // go in unescaped.
        query += (query.empty() ? "?" : "&") + key + "=" +
                 NSString::stringByAddingPercentEncodingWithAllowedCharacters(value, *unreserved).value_or("");
    };
    // Several items repeat the same keys, in list order.
    for (const auto& item : mapItems) {
        if (!item) continue;
        if (item->isCurrentLocation) add("saddr", "Current Location");
        if (item->coordinate) {
            char ll[64];
            std::snprintf(ll, sizeof ll, "%f,%f", item->coordinate->latitude, item->coordinate->longitude);
            add("ll", ll);
        }
        if (item->name) add("q", *item->name);
    }
    // Options come in key order and are appended even if an item already wrote that key.
    for (const auto& [key, value] : launchOptions) add(key, value);
    const std::string address = "maps:" + query;
    const std::string outbox = Device::current().outboxDirectory();
    std::error_code ec;
    // With `ec` a failure does not throw; it shows when the file cannot be opened.
    std::filesystem::create_directories(outbox, ec);
    std::ofstream out(outbox + "/opened-urls.txt", std::ios::app);
    if (out) out << address << '\n';
    else NSLog("Could not record the opened address in " + outbox);
    UIApplication::sharedApplication().addNotice("Opened Maps " + address);
    return true;
}

bool MKMapItem::openInMapsWithLaunchOptions(const std::map<std::string, std::string>& options) {
    // Passes a copy, so this object need not be owned by a shared pointer.
    return openMapsWithItemsLaunchOptions({std::make_shared<MKMapItem>(*this)}, options);
}
