#include "simulator/DemoDevice.h"
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "addressbook/ABAddressBook.h"
#include "addressbook/ABVCard.h"
#include "eventkit/EKCalendar.h"
#include "eventkit/EKEventStore.h"
#include "eventkit/EKICalendar.h"
#include "foundation/Device.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLocale.h"
#include "foundation/PlistValue.h"
#include "simulator/ImportExport.h"

extern char** environ;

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

// The demo calendars and reminder lists, as make-demo-calendar names its files.
struct DemoCalendarFile {
    const char* name;
    const char* calendarName;
    bool subscribed;
    EKEntityType holds; // a calendar of events, or a reminder list
};

constexpr DemoCalendarFile kDemoCalendarFiles[] = {
    {"Home.ics", "Home", false, EKEntityTypeEvent},
    {"Work.ics", "Work", false, EKEntityTypeEvent},
    {"Holidays.ics", "Holidays", true, EKEntityTypeEvent},
    {"Errands.ics", "Errands", false, EKEntityTypeReminder},
    {"WorkReminders.ics", "Work", false, EKEntityTypeReminder},
};

// Each import of a demo file makes its calendar together with the calendar's items, in one
// commit: a calendar of the file's name is there exactly when the file came in.
bool holdsDemoCalendar(const Ref<EKEventStore>& store, const DemoCalendarFile& f) {
    for (const Ref<EKCalendar>& c : store->calendarsForEntityType(f.holds))
        if (c->title == f.calendarName) return true;
    return false;
}

// The system's own Python runs the demo script (it needs the standard library only).
constexpr const char* kPython = "/usr/bin/python3";

// A folder of its own under the temporary folder, removed with its files when it goes.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillbook-demo-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        if (!path_.empty()) NSFileManager::defaultManager().removeItemAtPathError(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Runs the program with the arguments (no shell), its output into `logPath`; true when it
// ran and exited with 0.
bool runProgram(const std::vector<std::string>& args, const std::string& logPath) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The device's own access to its event store, for as long as it lives.
class OwnerCalendarAccess {
public:
    OwnerCalendarAccess() { EKEventStoreBeginOwnerAccess(); }
    ~OwnerCalendarAccess() { EKEventStoreEndOwnerAccess(); }
    OwnerCalendarAccess(const OwnerCalendarAccess&) = delete;
    OwnerCalendarAccess& operator=(const OwnerCalendarAccess&) = delete;
};

// The day of `date` in the device's time zone as YYYY-MM-DD.
std::string dayText(NSDate date) {
    NSDateFormatter f;
    f.setLocale(NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
    f.setDateFormat("yyyy-MM-dd");
    return f.stringFromDate(date);
}

} // namespace

bool seedDemoCalendars(const std::string& bundleDemoFolder, NSDate today, std::string* report) {
    std::string text;
    auto done = [&](bool ok) {
        if (report) *report = text;
        return ok;
    };
    OwnerCalendarAccess access;  // the device's own set-up, not the application
    std::vector<const DemoCalendarFile*> missing;
    {
        // Looking makes no store: a seeding that fails before its first import leaves none.
        Ref<EKEventStore> reading = EKEventStoreMakeForReading();
        for (const auto& f : kDemoCalendarFiles)
            if (!holdsDemoCalendar(reading, f)) missing.push_back(&f);
    }
    if (missing.empty()) return done(true);
    const std::string script = bundleDemoFolder + "/make-demo-calendar";
    if (!NSFileManager::defaultManager().fileExistsAtPath(script)) {
        text = "cannot find " + script;
        return done(false);
    }
    ScratchFolder scratch;
    if (scratch.path().empty()) {
        text = "cannot make a temporary folder for the demo calendars";
        return done(false);
    }
    const std::string log = scratch.path() + "/make-demo-calendar.log";
    const std::string day = dayText(today);
    if (!runProgram({kPython, script, "--today", day, "--out", scratch.path()}, log)) {
        text = "make-demo-calendar --today " + day + " failed";
        if (auto out = NSFileManager::defaultManager().contentsAtPath(log); out && !out->empty())
            text += ": " + *out;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return done(false);
    }
    // Every file is there before anything goes into the store.
    for (const auto& f : kDemoCalendarFiles) {
        if (!NSFileManager::defaultManager().fileExistsAtPath(scratch.path() + "/" + f.name)) {
            text = std::string("make-demo-calendar wrote no ") + f.name;
            return done(false);
        }
    }
    Ref<EKEventStore> store = EKEventStore::make();
    for (const DemoCalendarFile* file : missing) {
        const DemoCalendarFile& f = *file;
        EKICalendarImportOptions options;
        options.calendarName = f.calendarName;
        options.subscribed = f.subscribed;
        EKICalendarImportResult result;
        NSError error;
        const bool ok = EKICalendarImportFile(store, scratch.path() + "/" + f.name, options,
                                              &result, &error);
        text += (text.empty() ? "" : "\n") + std::string(f.name) + ": ";
        if (!ok) {
            text += error.localizedDescription.empty() ? "cannot be imported"
                                                       : error.localizedDescription;
            return done(false);
        }
        // The demo files are this program's own: a warning on them is a fault to see at once.
        if (!result.warnings.empty()) {
            text += result.warnings.front();
            return done(false);
        }
        text += std::to_string(result.events) + " events and " +
                std::to_string(result.reminders) + " reminders into \"" + f.calendarName + "\"";
    }
    return done(true);
}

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
    return importMissingDemoContacts(bundleDemoFolder, report);
}

namespace {
// Whether the source a demo file goes into holds anyone: each file comes in with one save, so a
// file is in exactly when its source holds people (the default source for the first).
bool demoSourceHoldsPeople(const DemoFile& f) {
    ABAddressBookBeginOwnerAccess();
    ABAddressBookRef book = ABAddressBookCreate();
    bool holds = false;
    if (book) {
        ABRecordRef source;
        if (!*f.sourceName) source = ABAddressBookCopyDefaultSource(book);
        else
            for (const auto& s : ABAddressBookCopyArrayOfAllSources(book))
                if (ABRecordCopyStringValue(s, kABSourceNameProperty) == f.sourceName) source = s;
        holds = source && !ABAddressBookCopyArrayOfAllPeopleInSource(book, source).empty();
    }
    book.reset();
    ABAddressBookEndOwnerAccess();
    return holds;
}
} // namespace

bool importMissingDemoContacts(const std::string& bundleDemoFolder, std::string* report) {
    std::string text;
    auto done = [&](bool ok) {
        if (report) *report = text;
        return ok;
    };
    for (const auto& f : kDemoFiles) {
        if (demoSourceHoldsPeople(f)) continue;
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

namespace {
// Held while a run looks whether the device is new and seeds it: a second run that starts on
// the same new device at the same time waits, then finds the stores there and seeds nothing.
// The lock is on the Platform folder itself, so it leaves no file behind; a folder that cannot
// be opened (a device that cannot be seeded anyway) goes without it.
class SeedingLock {
public:
    explicit SeedingLock(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~SeedingLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    SeedingLock(const SeedingLock&) = delete;
    SeedingLock& operator=(const SeedingLock&) = delete;

private:
    int fd_;
};

// Library/BVSetup.plist naming every reminder list of the new device, so that its reminder tab
// shows the demo's reminders from the start. A file already there is the person's choice.
void chooseDemoReminderLists() {
    const std::string path = Device::current().libraryDirectory() + "/BVSetup.plist";
    NSFileManager& files = NSFileManager::defaultManager();
    if (files.fileExistsAtPath(path)) return;
    OwnerCalendarAccess access;
    PlistValue::Array list;
    for (const Ref<EKCalendar>& c : EKEventStore::make()->calendarsForEntityType(EKEntityTypeReminder))
        list.emplace_back(c->calendarIdentifier());
    PlistValue file;
    file.setObjectForKey("list", PlistValue(std::move(list)));
    files.createDirectoryAtPathWithIntermediateDirectoriesAttributesError(Device::current().libraryDirectory(), true);
    file.writeToFile(path, true);
}

// Device.plist's records of the demo's parts: "DemoSeeded", a dictionary of the part
// ("contacts", "calendars") to the moment all its files were in, and "DemoStarted", of the part
// to the moment its first file was about to go in. A part started and not seeded was cut short
// (the run was killed or failed): the next run gives it the files it lacks.
constexpr const char* kSeededKey = "DemoSeeded";
constexpr const char* kStartedKey = "DemoStarted";

// A record as the file holds it now: another run may have seeded meanwhile.
PlistValue demoRecord(const char* key) {
    const std::string path = Device::current().platformDirectory() + "/Device.plist";
    std::optional<PlistValue> file = PlistValue::readFromFile(path);
    const PlistValue* record = file ? file->objectForKey(key) : nullptr;
    return record && record->isDictionary() ? *record : PlistValue(PlistValue::Dictionary{});
}

void recordDemoPart(const char* key, const char* part) {
    PlistValue record = demoRecord(key);
    record.setObjectForKey(part, PlistValue(NSDate::date()));
    Device::current().setDescriptionValueForKey(key, std::move(record));
}

// Whether the address book holds no one: false when it cannot be read.
bool addressBookIsEmpty() {
    ABAddressBookBeginOwnerAccess();
    ABAddressBookRef book = ABAddressBookCreate();
    const bool empty = book && ABAddressBookCheckStoreRead(book, nullptr) && ABAddressBookGetPersonCount(book) == 0;
    book.reset();
    ABAddressBookEndOwnerAccess();
    return empty;
}

// Whether the event store holds no event and no reminder: false when it cannot be read.
bool eventStoreIsEmpty() {
    OwnerCalendarAccess access;
    Ref<EKEventStore> store = EKEventStore::make();
    return EKEventStoreCheckStoreRead(store, nullptr) && !EKEventStoreHoldsItems(store);
}
} // namespace

bool seedDemoDeviceIfNew(const std::string& bundleDemoFolder, std::string* report) {
    if (report) report->clear();
    if (Device::current().isReadOnly()) return true; // nothing of a seeding could be kept
    SeedingLock lock(Device::current().platformDirectory());
    const PlistValue seeded = demoRecord(kSeededKey), started = demoRecord(kStartedKey);
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() || part.empty() ? "" : "\n") + part; };
    // A part is given when it was never given and its store is empty, or when it was begun and
    // not finished; it is marked as begun before its first file goes in.
    auto due = [&](const char* part, bool (*storeIsEmpty)()) {
        if (seeded.objectForKey(part)) return false;
        if (started.objectForKey(part)) return true;
        if (!storeIsEmpty()) return false;
        recordDemoPart(kStartedKey, part);
        return true;
    };
    bool ok = true;
    if (due("contacts", addressBookIsEmpty)) {
        std::string contacts;
        ok = importMissingDemoContacts(bundleDemoFolder, &contacts);
        add(contacts);
        if (ok) recordDemoPart(kSeededKey, "contacts");
    }
    if (ok && due("calendars", eventStoreIsEmpty)) {
        std::string calendars;
        ok = seedDemoCalendars(bundleDemoFolder, NSDate::date(), &calendars);
        add(calendars);
        if (ok) {
            chooseDemoReminderLists();
            recordDemoPart(kSeededKey, "calendars");
        }
    }
    if (report) *report = text;
    return ok;
}
