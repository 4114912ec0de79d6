/*
 * Reads and writes the application's property-list settings and keeps the tab order in them. Both
 * files are read through readDictionary; readMySetup also turns the dictionary into typed values
 * and returns it, so that later writes start from the keys already there. No state is kept here:
 * the caller holds the dictionary, changes it through writeDictionary or storeTabPositions, and
 * passes it back to orderByStoredPositions for the tab order.
 */
#include "Classes/SettingsFile.h"

#include <algorithm>
#include "foundation/Device.h"

std::string SettingsFile::mySetupPath() {
    return Device::current().libraryDirectory() + "/" + kMySetupFileName;
}

std::string SettingsFile::setup1Path() {
    return Device::current().documentsDirectory() + "/" + kSetup1FileName;
}

// An integer 2 or a real 0.5 reads as true, and 0 or 0.0 as false. A missing key gives nullopt
// rather than false, so each caller chooses its own default.
std::optional<bool> SettingsFile::boolForKey(const PlistValue& dictionary, const std::string& key) {
    const PlistValue* v = dictionary.objectForKey(key);
    if (!v) return std::nullopt;
    if (auto b = v->boolValue()) return *b;
    if (auto i = v->integerValue()) return *i != 0;
    if (v->isReal()) return *v->realValue() != 0.0;
    return std::nullopt;
}

std::optional<int64_t> SettingsFile::integerForKey(const PlistValue& dictionary, const std::string& key) {
    const PlistValue* v = dictionary.objectForKey(key);
    if (!v) return std::nullopt;
    if (auto i = v->integerValue()) return *i;
    if (auto b = v->boolValue()) return *b ? 1 : 0;
    // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    if (v->isReal()) return (int64_t)*v->realValue();
    return std::nullopt;
}

namespace {

std::optional<std::string> stringForKey(const PlistValue& d, const std::string& key) {
    const PlistValue* v = d.objectForKey(key);
    return v ? v->stringValue() : std::nullopt;
}

std::optional<NSDate> dateForKey(const PlistValue& d, const std::string& key) {
    const PlistValue* v = d.objectForKey(key);
    return v ? v->dateValue() : std::nullopt;
}

} // namespace

std::optional<PlistValue> SettingsFile::readDictionary(const std::string& path) {
    return PlistValue::dictionarySettingAsideUnreadableFile(path, "Settings: ");
}

PlistValue SettingsFile::readMySetup(const std::string& path, SettingsValues& values) {
    // Clears what the caller's struct held before, so no value from an earlier read survives.
    values = SettingsValues{};
    std::optional<PlistValue> file = readDictionary(path);
    // With no file the reads below run on an empty dictionary and find nothing, so they need no
    // branch of their own.
    PlistValue dictionary = file ? *file : PlistValue(PlistValue::Dictionary{});

    values.mailLinkString = stringForKey(dictionary, "mailLinkString");
    values.labelString = stringForKey(dictionary, "labelString");
    values.fromDateForEvent = dateForKey(dictionary, "fromDateForEvent");
    values.toDateForEvent = dateForKey(dictionary, "toDateForEvent");
    values.startDateToRemoveEvent = dateForKey(dictionary, "startDateToRemoveEvent");
    values.lookForDuplicatesAdvanced = boolForKey(dictionary, "lookForDuplicatesAdvanced").value_or(false);
    values.lookForDuplicatesExtensive = boolForKey(dictionary, "lookForDuplicatesExtensive").value_or(false);

    if (file) {
        values.deleteLinkedCard = boolForKey(dictionary, "deleteLinkedCard").value_or(false);
        // Folds every stored number to 0 or 1: 5 gives 1, and so does a stored boolean YES,
        // because integerForKey accepts booleans.
        values.theMergeAction = integerForKey(dictionary, "theMergeAction").value_or(0) != 0 ? 1 : 0;
        values.exportNoteInVcard = boolForKey(dictionary, "exportNoteInVcard").value_or(false);
        values.exportPhotoInVcard = boolForKey(dictionary, "exportPhotoInVcard").value_or(false);
    } else {
        values.deleteLinkedCard = true;
        values.theMergeAction = 1;
        values.exportNoteInVcard = false;
        values.exportPhotoInVcard = false;
        // The defaults go into the dictionary as well as the values. Without them the next write
        // would create a file lacking these keys, and the following start would read
        // "deleteLinkedCard" as NO and "theMergeAction" as 0.
        dictionary.setObjectForKey("deleteLinkedCard", true);
        dictionary.setObjectForKey("theMergeAction", true);
        dictionary.setObjectForKey("exportNoteInVcard", false);
        dictionary.setObjectForKey("exportPhotoInVcard", false);
    }
    // The key is shorter than the field's name; a writer has to use "notShowWelcome" for the value
    // to be found here.
    values.notShowWelcomeAgain = boolForKey(dictionary, "notShowWelcome").value_or(false);
    return dictionary;
}

std::optional<PlistValue> SettingsFile::readSetup1(const std::string& path) {
    return readDictionary(path);
}

bool SettingsFile::writeDictionary(std::optional<PlistValue>& dictionary, const std::string& path,
                                   const std::function<void(PlistValue&)>& setKeys, NSError* error) {
    // Made in place: assigning a temporary value makes GCC warn of its unused alternatives.
    if (!dictionary || !dictionary->isDictionary()) dictionary.emplace(PlistValue::Dictionary{});
    // Changes the caller's own dictionary, which keeps the new keys even when the write below
    // fails. An empty `setKeys` writes the dictionary as it stands.
    if (setKeys) setKeys(*dictionary);
    return dictionary->writeToFile(path, true, PlistValue::Format::XML, error);
}

std::vector<size_t> SettingsFile::orderByStoredPositions(const std::vector<std::string>& keys,
                                                         const PlistValue* dictionary) {
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) order[i] = i;
    if (keys.size() < 2 || !dictionary) return order;

    // Tabs with a stored position fill the places that such tabs hold in the default order,
    // sorted by their numbers; the others stay where they are. This is a total order, so the
    // result does not depend on the sort algorithm.
    std::vector<size_t> slots;
    // Pairs of (stored number, default index). With keys A, B, C, D and stored A=5, C=1, D=3, the
    // slots are 0, 2, 3 and the sorted pairs (1,2), (3,3), (5,0), so the result is 2, 1, 3, 0: C,
    // B, D, A.
    std::vector<std::pair<int64_t, size_t>> stored;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (auto p = integerForKey(*dictionary, keys[i])) {
            slots.push_back(i);
            stored.emplace_back(*p, i);
        }
    }
    // Only the numbers are compared; the pairs were added in default order, so a stable sort keeps
    // that order for equal numbers.
    std::stable_sort(stored.begin(), stored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < slots.size(); ++k) order[slots[k]] = stored[k].second;
    return order;
}

// `keys` come in the order to be saved, since the index becomes the position. This changes only
// the dictionary in memory; it reaches the file with the next writeDictionary.
void SettingsFile::storeTabPositions(PlistValue& dictionary, const std::vector<std::string>& keys) {
    for (size_t i = 0; i < keys.size(); ++i) dictionary.setObjectForKey(keys[i], (int64_t)i);
}
