#pragma once
// Where the application keeps its files: the folders of the current device.
#include <string>
#include <vector>

enum NSSearchPathDirectory {
    NSApplicationDirectory = 1,
    NSLibraryDirectory = 5,
    NSUserDirectory = 7,
    NSDocumentationDirectory = 8,
    NSDocumentDirectory = 9,
    NSCachesDirectory = 13,
    NSApplicationSupportDirectory = 14,
};

enum NSSearchPathDomainMask : unsigned {
    NSUserDomainMask = 1,
    NSLocalDomainMask = 2,
    NSNetworkDomainMask = 4,
    NSSystemDomainMask = 8,
    NSAllDomainsMask = 0x0ffff,
};

// The device's folders for `directory` in the user domain (the only domain an application
// has): Library, Documents, Library/Caches, Library/Application Support. Empty for other
// directories or domains. With expandTilde false the device folder reads as "~".
std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
    unsigned domainMask, bool expandTilde = true);

// The device folder (the application's home).
std::string NSHomeDirectory();
// A folder for temporary files, ending in "/".
std::string NSTemporaryDirectory();

// A text as the name of one file: "/", ":", NUL and the control characters (U+0080...U+009F
// too) become "_", leading dots go, and at most `maxBytes` bytes are kept (never half a
// character); `fallback` when nothing is left. Equal texts give equal names.
std::string fileNameOfText(const std::string& text, const std::string& fallback, size_t maxBytes = 200);
