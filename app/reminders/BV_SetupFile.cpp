/*
 * Stores the chosen reminder lists' identifiers in a property list under one key. The path from
 * pathInLibrary, present or not, can go straight to the reader and the writer: without one,
 * reading gives no choice and writing gives false.
 */
#include "reminders/BV_SetupFile.h"

#include <unordered_set>
#include "Classes/SettingsFile.h"
#include "foundation/PlistValue.h"

std::optional<std::string> BV_SetupFile::pathInLibrary(const std::optional<std::string>& libraryDirectory) {
    if (!libraryDirectory) return std::nullopt;
    return *libraryDirectory + "/" + kFileName;
}

std::vector<std::string> BV_SetupFile::readListIdentifiers(const std::optional<std::string>& path) {
    std::vector<std::string> out;
    if (!path) return out;
    // An unreadable file is set aside as the application's other settings files are.
    const std::optional<PlistValue> file = SettingsFile::readDictionary(*path);
    const PlistValue* list = file ? file->objectForKey("list") : nullptr;
    const PlistValue::Array* entries = list ? list->arrayValue() : nullptr;
    if (!entries) return out;
    std::unordered_set<std::string> seen;
    for (const PlistValue& entry : *entries) {
        std::optional<std::string> identifier = entry.stringValue();
        // insert tells whether the identifier is new, so the first of several repeats keeps its
        // place: A, B, A reads as A, B. The set holds a copy, which leaves the string free to be
        // moved.
        if (identifier && seen.insert(*identifier).second) out.push_back(std::move(*identifier));
    }
    return out;
}

bool BV_SetupFile::writeListIdentifiers(const std::optional<std::string>& path,
                                        const std::vector<std::string>& identifiers) {
    if (!path) return false;
    PlistValue::Array list;
    for (const std::string& identifier : identifiers) list.emplace_back(identifier);
    PlistValue file;
    file.setObjectForKey("list", PlistValue(std::move(list)));
    return file.writeToFile(*path, true);
}
