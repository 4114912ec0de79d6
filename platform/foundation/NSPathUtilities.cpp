#include "foundation/NSPathUtilities.h"

#include <cstdlib>
#include "foundation/Device.h"

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
    unsigned domainMask, bool expandTilde) {
    if (!(domainMask & NSUserDomainMask)) return {};
    const char* sub = nullptr;
    switch (directory) {
    case NSLibraryDirectory: sub = "/Library"; break;
    case NSDocumentDirectory: sub = "/Documents"; break;
    case NSCachesDirectory: sub = "/Library/Caches"; break;
    case NSApplicationSupportDirectory: sub = "/Library/Application Support"; break;
    default: return {};
    }
    return {(expandTilde ? NSHomeDirectory() : std::string("~")) + sub};
}

std::string NSHomeDirectory() { return Device::current().folder(); }

std::string NSTemporaryDirectory() {
    const char* tmp = getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}
