#pragma once
// The settings files: Library/MySetup.plist (the settings dictionary with its typed values and
// the saved tab positions) and Documents/Setup1.plist (a second dictionary written back at
// termination). Reading gives the typed values with their defaults; writing always writes the
// whole dictionary atomically, so unknown keys survive and a failed write leaves the old file.
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "foundation/NSDate.h"
#include "foundation/PlistValue.h"

// The typed values of MySetup.plist. A value of the wrong property-list type reads as absent.
struct SettingsValues {
    std::optional<std::string> mailLinkString;
    std::optional<std::string> labelString;
    std::optional<NSDate> fromDateForEvent;
    std::optional<NSDate> toDateForEvent;
    std::optional<NSDate> startDateToRemoveEvent;
    bool lookForDuplicatesAdvanced = false;
    bool lookForDuplicatesExtensive = false;
    bool deleteLinkedCard = true;
    int theMergeAction = 1;
    bool exportNoteInVcard = false;
    bool exportPhotoInVcard = false;
    bool notShowWelcomeAgain = false;
};

class SettingsFile {
public:
    static constexpr const char* kMySetupFileName = "MySetup.plist";
    static constexpr const char* kSetup1FileName = "Setup1.plist";

    // Library/MySetup.plist and Documents/Setup1.plist of the device.
    static std::string mySetupPath();
    static std::string setup1Path();

    // Every settings file of the application is read through this: absent when missing; a file
    // that is there but holds no readable dictionary is set aside as "NAME.unreadable" (never
    // over an earlier one) with one log line naming it, and is absent too, so that the caller
    // uses its defaults and the person's file is not lost at the next write.
    static std::optional<PlistValue> readDictionary(const std::string& path);

    // Reads MySetup.plist at start. A missing, unreadable or malformed file gives the first-launch
    // defaults and a new dictionary holding the four of them ("deleteLinkedCard" YES,
    // "theMergeAction" 1 stored as a boolean, the two export flags NO); an existing file gives
    // its own dictionary, where a missing boolean is NO and a missing "theMergeAction" is 0.
    // Nothing is written.
    static PlistValue readMySetup(const std::string& path, SettingsValues& values);
    // Reads Setup1.plist; absent when missing or not a dictionary (set aside as above).
    static std::optional<PlistValue> readSetup1(const std::string& path);

    // The one writing procedure of MySetup.plist: the dictionary (made empty when absent) gets its
    // keys from `setKeys`, then the whole dictionary is written atomically. False when the write
    // failed (the old file is left whole), with the system's reason in `error`.
    static bool writeDictionary(std::optional<PlistValue>& dictionary, const std::string& path,
                                const std::function<void(PlistValue&)>& setKeys, NSError* error = nullptr);

    // Boolean and number reads with the file's types: booleans and integers count as numbers.
    static std::optional<bool> boolForKey(const PlistValue& dictionary, const std::string& key);
    static std::optional<int64_t> integerForKey(const PlistValue& dictionary, const std::string& key);

    // Tab order. `keys` are the tabs' keys in their default order; the result is a permutation
    // of 0..n-1: tabs with a stored position come in the order of their stored numbers (ties
    // keep the default order), the others keep their default places. Lists of fewer than two
    // entries come back as they are.
    static std::vector<size_t> orderByStoredPositions(const std::vector<std::string>& keys,
                                                      const PlistValue* dictionary);
    // Stores every key's zero-based position as an integer.
    static void storeTabPositions(PlistValue& dictionary, const std::vector<std::string>& keys);
};
