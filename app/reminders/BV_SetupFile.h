#pragma once
// Library/BVSetup.plist: the reminder lists chosen for display, a dictionary whose "list" holds
// their calendar identifiers in the order they were chosen. Reading never fails: a missing or
// unreadable file, a root that is not a dictionary or a "list" that is not an array reads as
// no choice; entries that are not strings and repeats are skipped. Only the lists chooser
// writes the file, whole and atomically.
#include <optional>
#include <string>
#include <vector>

class BV_SetupFile {
public:
    static constexpr const char* kFileName = "BVSetup.plist";
    // The file in `libraryDirectory`; none without a Library directory.
    static std::optional<std::string> pathInLibrary(const std::optional<std::string>& libraryDirectory);
    static std::vector<std::string> readListIdentifiers(const std::optional<std::string>& path);
    // False when the write failed; the old file is then left whole.
    static bool writeListIdentifiers(const std::optional<std::string>& path, const std::vector<std::string>& identifiers);
};
