#pragma once
// The device the application runs on: a folder that holds its stores and its description.
//
//   Library/    the application's own files      Documents/  the user's documents
//   Platform/   AddressBook.sqlite, Calendar.sqlite, Preferences.plist (languages, locale,
//               time zone), Privacy.plist (access answers), Device.plist (idiom, system
//               version, accounts)
//   Outbox/     mails and text messages that the composers sent
//
// Every framework reads the device through Device::current(). Tests use a temporary device.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "foundation/NSError.h"
#include "foundation/PlistValue.h"

enum class DeviceIdiom { Phone, Tablet };

// Access answers, as the platform's authorization statuses.
enum class AccessStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class Device {
public:
    static Device& current();
    // Use `folder` as the device (created with defaults when new). Reloads the description.
    static void useFolder(const std::string& folder);
    // A fresh temporary device folder, removed at process exit; for tests.
    static void useTemporaryFolder();

    const std::string& folder() const { return folder_; }
    std::string libraryDirectory() const { return folder_ + "/Library"; }
    std::string documentsDirectory() const { return folder_ + "/Documents"; }
    std::string platformDirectory() const { return folder_ + "/Platform"; }
    std::string outboxDirectory() const { return folder_ + "/Outbox"; }

    // A device folder that may be read but not written (the folder, its Platform folder or its
    // address book refuses writes, as when it belongs to another user or lies on a read-only
    // mount): the stores open read-only, every save fails, and the device writes none of its
    // own files. Found when the folder is chosen; tests set it to have a store opened
    // read-only where the process could write.
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // Description (Device.plist and Preferences.plist); setters write the files back.
    DeviceIdiom idiom() const { return idiom_; }
    void setIdiom(DeviceIdiom i);
    const std::string& systemVersion() const { return systemVersion_; } // "6.0"
    double systemVersionNumber() const;                                  // 6.0
    void setSystemVersion(const std::string& v);
    const std::vector<std::string>& preferredLanguages() const { return languages_; } // "en"
    void setPreferredLanguages(std::vector<std::string> langs);
    const std::string& localeIdentifier() const { return locale_; } // "en_US"
    void setLocaleIdentifier(const std::string& id);
    const std::string& timeZoneName() const { return timeZone_; } // "Europe/Berlin"
    // The zone the device in `folder` would take, read without making or changing anything
    // there (a new device's default for a folder that holds none).
    static std::string timeZoneNameInFolder(const std::string& folder);
    void setTimeZoneName(const std::string& tz);
    bool hasMailAccount() const { return mailAccount_; }
    void setHasMailAccount(bool b);
    bool canSendText() const { return canSendText_; }
    void setCanSendText(bool b);
    // The mail account's sender (Device.plist "MailAccountName" and "MailAccountAddress");
    // a device that names none sends as "Device Owner" <owner@device.example>.
    std::string mailAccountName() const;
    std::string mailAccountAddress() const;
    void setMailAccount(const std::string& name, const std::string& address);
    // Any other key of Device.plist as stored ("Location"); None when absent. Setting writes
    // the file at once; None removes the key.
    PlistValue descriptionValueForKey(const std::string& key) const;
    void setDescriptionValueForKey(const std::string& key, PlistValue value);

    // Outbox/[subfolder/]<prefix>-N<extension> with the first N not taken (the folders are made).
    std::string freeOutboxPath(const std::string& prefix, const std::string& extension = ".txt",
                               const std::string& subfolder = "") const;
    // Writes `contents` as a new file at the first free such path, atomically: the bytes go to
    // a temporary file in the same folder, which is synced and then linked under the free name
    // (a name another writer took meanwhile is skipped, never replaced). On failure there is
    // no file and no temporary file, and `error` says why. The path written, or none.
    std::optional<std::string> writeNewOutboxFile(const std::string& prefix, const std::string& extension,
                                                  const std::string& contents, const std::string& subfolder = "",
                                                  NSError* error = nullptr) const;

    // Preferences.plist as a whole: the keys above ("AppleLanguages", "AppleLocale",
    // "TimeZone") and whatever else was stored there (NSUserDefaults keeps its values here).
    // Setting writes the file at once. Thread-safe.
    PlistValue preferenceForKey(const std::string& key) const; // None when absent
    bool setPreferenceForKey(const std::string& key, PlistValue value); // None removes the key
    // Reads the description files again (after another process changed them).
    void reload();

    // Access answers by service: "contacts", "calendars", "reminders" (Privacy.plist).
    AccessStatus accessStatus(const std::string& service) const;
    void setAccessStatus(const std::string& service, AccessStatus s);
    // The title of the platform's question for access to `service` ("contacts", "calendars",
    // "reminders"), in English; empty for another service.
    static std::string accessQuestionTitle(const std::string& service);
    // Asks for access to `service` as the platform does: a stored answer answers at once;
    // otherwise the platform's one question for the service is asked (on the main thread), and
    // every request made while it shows gets its answer, which is then stored.
    void requestAccess(const std::string& service, std::function<void(bool granted)> answer);

    // The platform's own prompts (the access alert) are shown by whatever hosts the screens.
    // UIKit installs a presenter; without one, a prompt answers with button `defaultAnswer`.
    using PromptPresenter = std::function<void(const std::string& title,
        const std::string& message, const std::vector<std::string>& buttons,
        std::function<void(int buttonIndex)> done)>;
    void setPromptPresenter(PromptPresenter p);
    void showPrompt(const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons, std::function<void(int)> done,
                    int defaultAnswer = 0);

private:
    Device() = default;
    static Device& shared(); // the one device, without choosing a folder
    void load();
    void saveDescription() const;
    void savePreferences() const;
    void savePrivacy() const;
    void applyPreferences();
    mutable std::recursive_mutex lock_;
    std::string folder_;
    PlistValue deviceInfo_;  // Device.plist as read, unknown keys included
    PlistValue preferences_; // Preferences.plist as read, unknown keys included
    DeviceIdiom idiom_ = DeviceIdiom::Phone;
    std::string systemVersion_ = "6.0";
    std::vector<std::string> languages_{"en"};
    std::string locale_ = "en_US";
    std::string timeZone_ = "Europe/Berlin";
    bool mailAccount_ = true;
    bool canSendText_ = true;
    std::string mailName_;
    std::string mailAddress_;
    std::atomic<bool> readOnly_{false};
    PlistValue privacy_;
    PromptPresenter presenter_;
};
