#include "simulator/ImportExport.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include "addressbook/ABAddressBook.h"
#include "addressbook/ABVCard.h"
#include "foundation/Device.h"
#include "foundation/NSFileManager.h"

namespace {

bool hasExtension(const std::string& path, const char* ext) {
    size_t n = std::strlen(ext);
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)path[path.size() - n + i]) != ext[i]) return false;
    return true;
}

int fail(const std::string& message, int status = 1) {
    std::fprintf(stderr, "quillbook: %s\n", message.c_str());
    return status;
}

int usage() {
    return fail("usage: quillbook import FILE.vcf [--source NAME]\n"
                "       quillbook export --contacts FILE.vcf\n"
                "       quillbook export DIR",
                2);
}

// The import and export commands are the person's own tools, not the application: they see
// the device's contacts whatever the application was allowed (the access answer stays as it
// is). The scope lasts as long as the command works on the store.
class OwnerAccess {
public:
    OwnerAccess() { ABAddressBookBeginOwnerAccess(); }
    ~OwnerAccess() { ABAddressBookEndOwnerAccess(); }
    OwnerAccess(const OwnerAccess&) = delete;
    OwnerAccess& operator=(const OwnerAccess&) = delete;
};

ABAddressBookRef openDeviceAddressBook(std::string* error) {
    NSError e;
    ABAddressBookRef book = ABAddressBookCreateReportingError(&e);
    if (!book) {
        *error = "cannot open the address book of the device in " + Device::current().folder();
        if (!e.localizedDescription.empty()) *error += ": " + e.localizedDescription;
    } else if (!ABAddressBookCheckStoreRead(book, &e)) {
        *error = e.localizedDescription;
        book.reset();
    }
    return book;
}

ABRecordRef sourceNamed(const ABAddressBookRef& book, const std::string& name) {
    for (const auto& s : ABAddressBookCopyArrayOfAllSources(book))
        if (ABRecordCopyStringValue(s, kABSourceNameProperty) == name) return s;
    return nullptr;
}

// ---- calendars ----------------------------------------------------------------------------
// iCalendar files go through the event store's own reader and writer; until the event store
// has them, both directions refuse with a clear error.

int importCalendarFile(const std::string& path) {
    return fail("cannot import " + path + ": calendars are not supported yet");
}

int exportCalendarFile(const std::string& path) {
    return fail("cannot export " + path + ": calendars are not supported yet");
}

// What `export DIR` does for calendars: nothing yet, said so.
void exportCalendarsIntoFolder(const std::string&) {
    std::printf("Calendars: not exported (calendars are not supported yet)\n");
}

// ---- contacts -----------------------------------------------------------------------------

int exportContactsFile(const std::string& path) {
    OwnerAccess access;
    std::string error;
    ABAddressBookRef book = openDeviceAddressBook(&error);
    if (!book) return fail("cannot export contacts: " + error);
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(book);
    std::vector<ABRecordRef> groups = ABAddressBookCopyArrayOfAllGroups(book);
    std::string data = ABVCardCreateRepresentationWithPeopleAndGroups(people, groups);
    // written beside the target and renamed over it: a failed export leaves no half file
    if (!NSFileManager::defaultManager().createFileAtPathContentsAttributes(path, data))
        return fail("cannot write " + path);
    std::printf("Exported %zu contact%s and %zu group%s to %s\n", people.size(),
                people.size() == 1 ? "" : "s", groups.size(), groups.size() == 1 ? "" : "s",
                path.c_str());
    return 0;
}

} // namespace

bool importContactsIntoDevice(const std::string& data, const std::string& sourceName,
                              ABSourceType sourceType, std::string* report) {
    OwnerAccess access;
    std::string error;
    ABAddressBookRef book = openDeviceAddressBook(&error);
    if (!book) {
        if (report) *report = error;
        return false;
    }
    ABRecordRef source;
    bool createdSource = false;
    if (!sourceName.empty()) {
        source = sourceNamed(book, sourceName);
        if (!source) {
            NSError e;
            source = ABAddressBookCreateSource(book, sourceName, sourceType, &e);
            if (!source) {
                if (report)
                    *report = "cannot create the source \"" + sourceName + "\": " +
                              e.localizedDescription;
                return false;
            }
            createdSource = true;
        }
    }
    ABVCardImportReport result;
    NSError e;
    if (!ABVCardImportIntoAddressBook(book, source, data, &result, &e)) {
        if (report) {
            *report = e.localizedDescription;
            for (const auto& m : result.messages) *report += "\n" + m;
        }
        return false;
    }
    if (report) {
        std::string into = source ? ABRecordCopyStringValue(source, kABSourceNameProperty)
                                        .value_or(sourceName)
                                  : std::string("the default source");
        if (source) into = "\"" + into + "\"";
        *report = result.summary(into + (createdSource ? " (new source)" : ""));
    }
    return true;
}

int simulatorImport(const std::vector<std::string>& args) {
    std::string file, sourceName;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--source") {
            if (i + 1 >= args.size()) return usage();
            sourceName = args[++i];
            if (sourceName.empty()) return fail("the source name is empty", 2);
        } else if (a.rfind("--source=", 0) == 0) {
            sourceName = a.substr(9);
            if (sourceName.empty()) return fail("the source name is empty", 2);
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage();
        } else if (file.empty()) {
            file = a;
        } else {
            return usage();
        }
    }
    if (file.empty()) return usage();
    if (hasExtension(file, ".ics")) return importCalendarFile(file);

    std::optional<std::string> data = NSFileManager::defaultManager().contentsAtPath(file);
    if (!data) return fail("cannot read " + file);
    std::string report;
    if (!importContactsIntoDevice(*data, sourceName, kABSourceTypeLocal, &report))
        return fail("cannot import " + file + ": " + report);
    std::printf("%s\n", report.c_str());
    return 0;
}

int simulatorExport(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "--contacts") {
        if (hasExtension(args[1], ".ics")) return exportCalendarFile(args[1]);
        return exportContactsFile(args[1]);
    }
    if (args.size() == 2 && args[0] == "--calendars") return exportCalendarFile(args[1]);
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return usage();
    const std::string& dir = args[0];
    NSError e;
    if (!NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectoriesAttributesError(
            dir, true, nullptr, &e))
        return fail("cannot create the folder " + dir + ": " + e.localizedDescription);
    int status = exportContactsFile(dir + "/contacts.vcf");
    if (status != 0) return status;
    exportCalendarsIntoFolder(dir);
    return 0;
}
