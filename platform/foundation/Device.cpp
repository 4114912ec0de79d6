/*
 * Keeps the state of one simulated device in a folder and answers for the whole process what that
 * device is and allows. The single instance is made without a folder; choosing one runs load(),
 * which reads three property lists into dictionaries and copies the known keys into fields.
 * Setters change a field under the recursive lock, merge the fields back into the dictionary and
 * write the file, so unknown keys survive. The outbox functions put files under numbered names,
 * and access requests combine the stored answers with a prompt that runs on the main thread. A
 * folder should be chosen before the first current(), which otherwise makes a temporary one.
 */
#include "foundation/Device.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "foundation/NSTimeZone.h"

namespace {

const char* const kDeviceFile = "Device.plist";
const char* const kPreferencesFile = "Preferences.plist";
const char* const kPrivacyFile = "Privacy.plist";

// Keys of Device.plist and Preferences.plist.
const char* const kIdiom = "Idiom"; // "phone" or "tablet"
const char* const kSystemVersion = "SystemVersion";
const char* const kMailAccount = "HasMailAccount";
const char* const kCanSendText = "CanSendText";
const char* const kMailAccountName = "MailAccountName";
const char* const kMailAccountAddress = "MailAccountAddress";
// The sender of a device that names none: under a domain reserved for examples, so a mail
// that leaves the device by mistake can reach nobody.
const char* const kDefaultMailName = "Device Owner";
const char* const kDefaultMailAddress = "owner@device.example";
const char* const kLanguages = "AppleLanguages";
const char* const kLocale = "AppleLocale";
const char* const kTimeZone = "TimeZone";

// Privacy.plist holds one of these names per service (numbers are read too).
const char* const kAccessNames[] = {"notDetermined", "restricted", "denied", "authorized"};

std::mutex gTemporaryLock;
// Allocated on first use and never freed, so the exit handler can still read it whatever the order
// of static destruction.
std::vector<std::string>* gTemporaryFolders = nullptr;

// Runs as an atexit handler, where an escaping exception would end the process abnormally; the
// error_code form of remove_all reports failures without throwing, and one folder that cannot be
// removed does not stop the rest.
void removeTemporaryFolders() {
    std::lock_guard<std::mutex> g(gTemporaryLock);
    if (!gTemporaryFolders) return;
    for (const auto& f : *gTemporaryFolders) {
        std::error_code ec;
        std::filesystem::remove_all(f, ec);
    }
    gTemporaryFolders->clear();
}

// Reads one description file. Missing: an empty dictionary. Unreadable: the file is set aside
// as "<name>.unreadable" (nothing is lost, and the next write cannot overwrite it), and the
// device goes on with the defaults.
PlistValue readDescription(const std::string& path) {
    if (auto d = PlistValue::dictionarySettingAsideUnreadableFile(path, "Device: ")) return *d;
    return PlistValue(PlistValue::Dictionary{});
}

// A failed write is only logged. The caller has already changed the fields, so the new value holds
// for this run even when the file keeps the old one.
void writeDescription(const std::string& path, const PlistValue& value, bool readOnly) {
    if (readOnly) return; // kept in memory for the run
    if (!value.writeToFile(path, true)) NSLog("Device: cannot write " + path);
}

// An empty string or a value of another type counts as missing, so a blank entry in a file cannot
// blank out a default.
std::string stringOr(const PlistValue& dict, const char* key, const std::string& fallback) {
    const PlistValue* v = dict.objectForKey(key);
    if (v && v->isString() && !v->stringValue()->empty()) return *v->stringValue();
    return fallback;
}

// Takes a boolean first and then an integer, so a hand-written 0 reads as false and 1 as true. A
// value that is neither gives the fallback.
bool boolOr(const PlistValue& dict, const char* key, bool fallback) {
    const PlistValue* v = dict.objectForKey(key);
    if (!v) return fallback;
    if (auto b = v->boolValue()) return *b;
    if (auto i = v->integerValue()) return *i != 0;
    return fallback;
}

} // namespace

Device& Device::shared() {
    static Device* device = new Device(); // jobs may still ask while the process exits
    return *device;
}

// Only the first call looks for a missing folder. If useFolder ran earlier, folder_ is filled and
// nothing is created. useTemporaryFolder works through shared(), since coming back into current()
// from inside call_once would deadlock.
Device& Device::current() {
    static std::once_flag once;
    // A process that never chose a device gets a temporary one, never the user's own.
    std::call_once(once, [] {
        if (shared().folder_.empty()) useTemporaryFolder();
    });
    return shared();
}

// Trailing slashes are cut, so "/data/dev//" becomes "/data/dev", while "/" alone stays. The
// subfolder paths add their own slash, and the access questions use the folder as part of their
// key, so one spelling per folder matters.
void Device::useFolder(const std::string& folder) {
    Device& d = shared();
    std::lock_guard<std::recursive_mutex> g(d.lock_);
    d.folder_ = folder;
    while (d.folder_.size() > 1 && d.folder_.back() == '/') d.folder_.pop_back();
    d.load();
}

// On failure the device keeps the folder it had, which may be none. Otherwise the folder is listed
// for removal before it is used.
void Device::useTemporaryFolder() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillbook-device-XXXXXX";
    // mkdtemp replaces the six X characters in place, so from here on pattern holds the real path.
    if (!mkdtemp(pattern.data())) {
        NSLog("Device: cannot create a temporary device folder");
        return;
    }
    {
        std::lock_guard<std::mutex> g(gTemporaryLock);
        if (!gTemporaryFolders) {
            // The handler is registered together with the list, so it is registered once however
            // many temporary folders are made.
            gTemporaryFolders = new std::vector<std::string>();
            atexit(removeTemporaryFolders);
        }
        gTemporaryFolders->push_back(pattern);
    }
    useFolder(pattern);
}

// Runs with lock_ held by useFolder or reload. The folders are made first because the write checks
// below would take a missing Platform folder for a read-only one.
void Device::load() {
    auto& fm = NSFileManager::defaultManager();
    for (const auto& sub : {libraryDirectory(), documentsDirectory(), platformDirectory(),
                            outboxDirectory()}) {
        NSError error;
        if (!fm.createDirectoryAtPathWithIntermediateDirectoriesAttributesError(sub, true, nullptr,
                                                                              &error))
            NSLog("Device: " + error.localizedDescription);
    }
    const std::string platform = platformDirectory() + "/";
    const std::string store = platform + "AddressBook.sqlite";
    // An address book that does not exist yet does not count against writing; one that exists but
    // refuses writes makes the whole device read-only, even if both folders are writable.
    readOnly_ = access(folder_.c_str(), W_OK) != 0 || access(platformDirectory().c_str(), W_OK) != 0 ||
                (access(store.c_str(), F_OK) == 0 && access(store.c_str(), W_OK) != 0);
    const bool newDevice = !fm.fileExistsAtPath(platform + kDeviceFile);
    const bool newPreferences = !fm.fileExistsAtPath(platform + kPreferencesFile);
    deviceInfo_ = readDescription(platform + kDeviceFile);
    preferences_ = readDescription(platform + kPreferencesFile);
    privacy_ = readDescription(platform + kPrivacyFile);

    const std::string idiom = stringOr(deviceInfo_, kIdiom, "phone");
    // Only the exact text "tablet" selects the tablet; any other value, "Tablet" included, gives a
    // phone.
    idiom_ = idiom == "tablet" ? DeviceIdiom::Tablet : DeviceIdiom::Phone;
    systemVersion_ = stringOr(deviceInfo_, kSystemVersion, "6.0");
    mailAccount_ = boolOr(deviceInfo_, kMailAccount, true);
    canSendText_ = boolOr(deviceInfo_, kCanSendText, true);
    mailName_ = stringOr(deviceInfo_, kMailAccountName, kDefaultMailName);
    mailAddress_ = stringOr(deviceInfo_, kMailAccountAddress, kDefaultMailAddress);
    applyPreferences();
    // A zone name edited by hand that the time zone data does not know: the dates go by GMT,
    // and the person is told so rather than seeing every time shifted without a word.
    if (!NSTimeZone::timeZoneWithName(timeZone_))
        NSLog("Device: the time zone \"" + timeZone_ + "\" of " + platform + kPreferencesFile +
              " is not known; dates and times go by GMT");

    // A new device (or one whose file was unreadable) gets its description written out, so
    // that a person or a script can see and edit it.
    if (readOnly_) return; // a description read is used as it is; nothing is written
    // An unreadable file existed when newDevice was taken, so that flag is false for it. The
    // missing Idiom key in the resulting empty dictionary is what makes the defaults get written.
    // A readable file without the key is completed the same way.
    if (newDevice || !deviceInfo_.objectForKey(kIdiom)) saveDescription();
    if (newPreferences || !preferences_.objectForKey(kLanguages)) savePreferences();
    // Checked after the read, so a privacy file that was just set aside counts as missing and an
    // empty one takes its place.
    if (!fm.fileExistsAtPath(platform + kPrivacyFile)) savePrivacy();
}

// Reads the file directly and not through readDescription, which would set an unreadable file
// aside. The path and the default zone must stay the same as in platformDirectory() and
// applyPreferences(), or this would foretell another zone than the device takes.
std::string Device::timeZoneNameInFolder(const std::string& folder) {
    const auto prefs = PlistValue::dictionaryWithContentsOfFile(folder + "/Platform/" + kPreferencesFile);
    return stringOr(prefs ? *prefs : PlistValue(PlistValue::Dictionary{}), kTimeZone, "Europe/Berlin");
}

// Derives the three fields from preferences_. Entries that are not strings, or are empty, are
// skipped, and languages_ is never left empty: a list of "" and "de" gives just "de", and a list
// with nothing usable gives "en".
void Device::applyPreferences() {
    languages_.clear();
    if (const PlistValue* langs = preferences_.objectForKey(kLanguages))
        if (const auto* a = langs->arrayValue())
            for (const auto& l : *a)
                if (auto s = l.stringValue(); s && !s->empty()) languages_.push_back(*s);
    if (languages_.empty()) languages_ = {"en"};
    locale_ = stringOr(preferences_, kLocale, "en_US");
    timeZone_ = stringOr(preferences_, kTimeZone, "Europe/Berlin");
}

// Starts from the dictionary as read and overwrites only the known keys, so keys set through
// setDescriptionValueForKey stay in the file. The caller holds lock_. The const_cast keeps the
// dictionary in memory equal to what is written.
void Device::saveDescription() const {
    PlistValue info = deviceInfo_;
    info.setObjectForKey(kIdiom, idiom_ == DeviceIdiom::Tablet ? "tablet" : "phone");
    info.setObjectForKey(kSystemVersion, systemVersion_);
    info.setObjectForKey(kMailAccount, mailAccount_);
    info.setObjectForKey(kCanSendText, canSendText_);
    info.setObjectForKey(kMailAccountName, mailName_);
    info.setObjectForKey(kMailAccountAddress, mailAddress_);
    const_cast<Device*>(this)->deviceInfo_ = info;
    writeDescription(platformDirectory() + "/" + kDeviceFile, info, readOnly_);
}

PlistValue Device::descriptionValueForKey(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const PlistValue* v = deviceInfo_.objectForKey(key);
    return v ? *v : PlistValue();
}

// Meant for keys that have no field. saveDescription writes the known keys from their fields, so a
// new "Idiom" given here is replaced by the current idiom_ at once; use setIdiom for that.
void Device::setDescriptionValueForKey(const std::string& key, PlistValue value) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (value.isNone()) deviceInfo_.removeObjectForKey(key);
    else deviceInfo_.setObjectForKey(key, std::move(value));
    saveDescription();
}

// Same scheme as saveDescription: the fields win for the three known keys, and everything else in
// preferences_ passes through unchanged. The caller holds lock_.
void Device::savePreferences() const {
    PlistValue prefs = preferences_;
    PlistValue::Array langs(languages_.begin(), languages_.end());
    prefs.setObjectForKey(kLanguages, PlistValue(std::move(langs)));
    prefs.setObjectForKey(kLocale, locale_);
    prefs.setObjectForKey(kTimeZone, timeZone_);
    const_cast<Device*>(this)->preferences_ = prefs;
    writeDescription(platformDirectory() + "/" + kPreferencesFile, prefs, readOnly_);
}

void Device::savePrivacy() const {
    writeDescription(platformDirectory() + "/" + kPrivacyFile,
                     privacy_.isDictionary() ? privacy_ : PlistValue(PlistValue::Dictionary{}), readOnly_);
}

// Everything is read anew, so changes that a read-only device kept in memory are lost, and a value
// given to setReadOnly is replaced by what the folder allows.
void Device::reload() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    load();
}

double Device::systemVersionNumber() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // "6.1.3" reads as 6.1: the number stops at the second dot.
    double v = 0;
    const char* b = systemVersion_.data();
    // from_chars ignores the process locale, so the dot is the decimal sign everywhere. Text that
    // does not start with a number leaves v at 0.
    std::from_chars(b, b + systemVersion_.size(), v);
    return v;
}

void Device::setIdiom(DeviceIdiom i) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    idiom_ = i;
    saveDescription();
}

void Device::setSystemVersion(const std::string& v) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    systemVersion_ = v;
    saveDescription();
}

void Device::setHasMailAccount(bool b) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    mailAccount_ = b;
    saveDescription();
}

void Device::setCanSendText(bool b) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    canSendText_ = b;
    saveDescription();
}

// Returns a copy made under the lock, so a setMailAccount on another thread cannot change the text
// while it is read.
std::string Device::mailAccountName() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return mailName_;
}

std::string Device::mailAccountAddress() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return mailAddress_;
}

// Each part falls back on its own: an empty name with a given address stores the default name
// beside that address.
void Device::setMailAccount(const std::string& name, const std::string& address) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    mailName_ = name.empty() ? kDefaultMailName : name;
    mailAddress_ = address.empty() ? kDefaultMailAddress : address;
    saveDescription();
}

namespace {
// A failure to create the folder is not reported here; writeNewOutboxFile meets it when it opens
// its temporary file there.
std::string outboxFolder(const Device& device, const std::string& subfolder) {
    std::string dir = device.outboxDirectory();
    if (!subfolder.empty()) dir += "/" + subfolder;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

std::string numberedName(const std::string& dir, const std::string& prefix, int n, const std::string& extension) {
    return dir + "/" + prefix + "-" + std::to_string(n) + extension;
}

// Takes the error number as an argument because close and unlink run between a failure and its
// report and may change errno.
void setWriteError(NSError* error, const std::string& path, int err) {
    NSErrorSet(error, "NSCocoaErrorDomain", 512, "cannot write " + path + ": " + std::strerror(err));
}
} // namespace

// Nothing is created, so the name is free only at the moment of the check. With mail-1.txt and
// mail-3.txt present, prefix "mail" gives mail-2.txt: gaps are filled. A failing check counts as
// free, which also ends the loop.
std::string Device::freeOutboxPath(const std::string& prefix, const std::string& extension,
                                   const std::string& subfolder) const {
    const std::string dir = outboxFolder(*this, subfolder);
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::string path = numberedName(dir, prefix, n, extension);
        if (!std::filesystem::exists(path, ec)) return path;
    }
}

std::optional<std::string> Device::writeNewOutboxFile(const std::string& prefix, const std::string& extension,
                                                      const std::string& contents, const std::string& subfolder,
                                                      NSError* error) const {
    const std::string dir = outboxFolder(*this, subfolder);
    std::string temp = dir + "/." + prefix + ".tmp-XXXXXX";
    // The temporary file lies in the target folder because a hard link cannot cross file systems.
    // mkostemp needs the six X characters at the end of the name and fills them in.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        setWriteError(error, dir, errno);
        return std::nullopt;
    }
    ::fchmod(fd, 0644);
    bool ok = true;
    int err = 0;
    // write may take only part of the bytes, so the loop goes on from done. Empty contents skip it
    // and still give an empty file.
    for (size_t done = 0; ok && done < contents.size();) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        // A signal arrived before anything was written; the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            // A return of 0 sets no errno, so EIO stands in to keep the loop from spinning and the
            // error from being blank.
            err = n < 0 ? errno : EIO;
        } else {
            done += (size_t)n;
        }
    }
    // The data must be on disk before the file gets its final name, or a crash could leave a
    // numbered file with missing contents. The close below is checked too, but an earlier error is
    // kept as the cause.
    if (ok && ::fsync(fd) != 0) ok = false, err = errno;
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    std::optional<std::string> written;
    // A hard link never replaces an existing name: a number taken meanwhile is skipped.
    for (int n = 1; ok && !written; ++n) {
        const std::string path = numberedName(dir, prefix, n, extension);
        if (::link(temp.c_str(), path.c_str()) == 0) written = path;
        else if (errno != EEXIST) ok = false, err = errno;
    }
    ::unlink(temp.c_str());
    if (!written) {
        setWriteError(error, dir + "/" + prefix + "-N" + extension, err ? err : EIO);
        return std::nullopt;
    }
    // Syncing the folder makes the new name itself last through a crash. It is a best effort: the
    // file is already in place, so a failure here does not turn the result into an error.
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return written;
}

// Empty names are dropped and an empty result becomes "en", the same rule applyPreferences uses on
// reading, so what is stored reads back unchanged.
void Device::setPreferredLanguages(std::vector<std::string> langs) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::erase(langs, std::string());
    languages_ = langs.empty() ? std::vector<std::string>{"en"} : std::move(langs);
    savePreferences();
}

void Device::setLocaleIdentifier(const std::string& id) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    locale_ = id;
    savePreferences();
}

void Device::setTimeZoneName(const std::string& tz) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    timeZone_ = tz;
    savePreferences();
}

PlistValue Device::preferenceForKey(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const PlistValue* v = preferences_.objectForKey(key);
    return v ? *v : PlistValue();
}

// The order matters: the dictionary changes first, the fields are derived from it, and then
// savePreferences writes the fields back. Removing "TimeZone" therefore leaves "Europe/Berlin"
// stored, not an absent key.
bool Device::setPreferenceForKey(const std::string& key, PlistValue value) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (value.isNone()) preferences_.removeObjectForKey(key);
    else preferences_.setObjectForKey(key, std::move(value));
    applyPreferences();
    // The known keys are written from the fields, so an unusable value (an empty language
    // list) is stored as the fallback that is in use.
    savePreferences();
    return true;
}

AccessStatus Device::accessStatus(const std::string& service) const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const PlistValue* v = privacy_.objectForKey(service);
    if (!v) return AccessStatus::NotDetermined;
    // The range is checked before the cast, so 3 gives Authorized while 7 is not turned into a
    // status outside the enum. Anything unusable counts as not yet asked.
    if (auto i = v->integerValue(); i && *i >= 0 && *i <= 3) return (AccessStatus)*i;
    if (auto s = v->stringValue())
        for (int i = 0; i < 4; ++i)
            if (*s == kAccessNames[i]) return (AccessStatus)i;
    return AccessStatus::NotDetermined;
}

void Device::setAccessStatus(const std::string& service, AccessStatus s) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // Another run on this device may have stored its answers since this one read the file: the
    // answer joins them instead of writing back this run's older picture over them.
    if (!readOnly_)
        if (auto onDisk = PlistValue::dictionaryWithContentsOfFile(platformDirectory() + "/" + kPrivacyFile))
            privacy_ = std::move(*onDisk);
    // The status value is the index into kAccessNames, so Denied (2) is stored as "denied". The
    // names must keep the order of the enum, here and in accessStatus.
    privacy_.setObjectForKey(service, kAccessNames[(int)s]);
    savePrivacy();
}

std::string Device::accessQuestionTitle(const std::string& service) {
    static const std::pair<const char*, const char*> titles[] = {
        {"contacts", "\xE2\x80\x9CQuillbook\xE2\x80\x9D Would Like to Access Your Contacts"},
        {"calendars", "\xE2\x80\x9CQuillbook\xE2\x80\x9D Would Like to Access Your Calendar"},
        {"reminders", "\xE2\x80\x9CQuillbook\xE2\x80\x9D Would Like to Access Your Reminders"},
    };
    for (auto& [s, title] : titles)
        if (service == s) return title;
    return "";
}

void Device::setPromptPresenter(PromptPresenter p) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    presenter_ = std::move(p);
}

namespace {
// The access question showing for a service, and the requests that wait for its answer. It
// lives as long as the prompt may still answer.
struct AccessQuestion {
    std::vector<std::function<void(bool)>> waiting;
};
// Main thread only: the questions showing, by device folder and service.
std::map<std::string, std::weak_ptr<AccessQuestion>>& accessQuestionsShowing() {
    static std::map<std::string, std::weak_ptr<AccessQuestion>> showing;
    return showing;
}
} // namespace

// With a stored answer, the callback runs before this returns, on the caller's thread. Otherwise
// it runs later by way of the main thread, so callers must cope with both.
void Device::requestAccess(const std::string& service, std::function<void(bool granted)> answer) {
    const AccessStatus status = accessStatus(service);
    if (status != AccessStatus::NotDetermined) {
        if (answer) answer(status == AccessStatus::Authorized);
        return;
    }
    performSelectorOnMainThread([service, answer] {
        Device& device = Device::current();
        // Checked again because another request may have been answered between the first check and
        // this block's turn on the main thread.
        const AccessStatus now = device.accessStatus(service);
        if (now != AccessStatus::NotDetermined) {
            if (answer) answer(now == AccessStatus::Authorized);
            return;
        }
        auto& showing = accessQuestionsShowing();
        // A path cannot contain a zero character, so folder and service cannot run together into
        // another pair's key.
        const std::string key = device.folder() + '\0' + service;
        if (auto question = showing[key].lock()) {
            if (answer) question->waiting.push_back(answer);
            return;
        }
        auto question = std::make_shared<AccessQuestion>();
        if (answer) question->waiting.push_back(answer);
        // Entered before the prompt is shown: without a presenter the callback runs inside
        // showPrompt and erases the key, and while a prompt is up later requests must find the
        // question to join it.
        showing[key] = question;
        device.showPrompt(accessQuestionTitle(service), "", {"Don't Allow", "OK"}, [question, service, key](int button) {
            // The entry goes and the answer is stored before the waiting callbacks run, so one
            // that calls requestAccess again gets the stored status and does not join a finished
            // question.
            accessQuestionsShowing().erase(key);
            // Button 1 is "OK" in the list above. Without a presenter the default answer 0
            // arrives, so access is stored as denied.
            const bool granted = button == 1;
            Device::current().setAccessStatus(service, granted ? AccessStatus::Authorized : AccessStatus::Denied);
            const auto waiting = std::move(question->waiting);
            question->waiting.clear();
            for (const auto& w : waiting) w(granted);
        });
    }, false);
}

// Called off the main thread, this returns at once and the prompt follows later; the arguments are
// copied into the block because the caller's references may be gone by then.
void Device::showPrompt(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons, std::function<void(int)> done,
                        int defaultAnswer) {
    // Prompts belong to the screen, which lives on the main thread.
    if (!NSThread::isMainThread()) {
        performSelectorOnMainThread([this, title, message, buttons, done, defaultAnswer] {
            showPrompt(title, message, buttons, done, defaultAnswer);
        }, false);
        return;
    }
    PromptPresenter presenter;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        // The presenter is copied under the lock and called outside it, so other threads can use
        // the device while a prompt is handled, and replacing the presenter meanwhile does not
        // destroy the one running.
        presenter = presenter_;
    }
    if (presenter) presenter(title, message, buttons, std::move(done));
    else if (done) done(defaultAnswer);
}
