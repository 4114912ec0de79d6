#include "simulator/DemoDevice.h"
#include "addressbook/ABAddressBook.h"
#include "addressbook/ABVCard.h"
#include "foundation/NSFileManager.h"
#include "simulator/ImportExport.h"

namespace {

struct DemoFile {
    const char* name;
    const char* sourceName;  // empty: the default source
    ABSourceType sourceType;
};

constexpr DemoFile kDemoFiles[] = {
    {"DemoContacts.vcf", "", kABSourceTypeLocal},
    {"DemoContactsWork.vcf", "Work", kABSourceTypeCardDAV},
};

} // namespace

bool seedDemoAddressBook(const std::string& bundleDemoFolder, std::string* report) {
    std::string text;
    auto done = [&](bool ok) {
        if (report) *report = text;
        return ok;
    };
    ABAddressBookBeginOwnerAccess();  // the device's own set-up, not the application
    ABAddressBookRef book = ABAddressBookCreate();
    long existing = book ? ABAddressBookGetPersonCount(book) : 0;
    book.reset();
    ABAddressBookEndOwnerAccess();
    if (existing > 0) {
        text = "The address book already has contacts; the demo contacts were not added.";
        return done(true);
    }
    for (const auto& f : kDemoFiles) {
        std::string path = bundleDemoFolder + "/" + f.name;
        std::optional<std::string> data = NSFileManager::defaultManager().contentsAtPath(path);
        if (!data) {
            text += (text.empty() ? "" : "\n") + std::string("cannot read ") + path;
            return done(false);
        }
        std::string result;
        bool ok = importContactsIntoDevice(*data, f.sourceName, f.sourceType, &result);
        text += (text.empty() ? "" : "\n") + std::string(f.name) + ": " + result;
        if (!ok) return done(false);
    }
    return done(true);
}

bool seedDemoDeviceIfNew(const std::string& bundleDemoFolder, std::string* report) {
    if (report) report->clear();
    if (NSFileManager::defaultManager().fileExistsAtPath(ABAddressBookStorePath())) return true;
    return seedDemoAddressBook(bundleDemoFolder, report);
}
