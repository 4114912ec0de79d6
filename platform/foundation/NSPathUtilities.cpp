/*
 * Builds the paths of the device's folders and of the temporary folder, and turns a text into a
 * file name. It only composes strings: no folder is created or checked for here.
 */
#include "foundation/NSPathUtilities.h"

#include <cstdlib>
#include "foundation/Device.h"

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
    unsigned domainMask, bool expandTilde) {
    // Other bits are ignored, so NSAllDomainsMask still gives just the one user folder.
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

std::string fileNameOfText(const std::string& text, const std::string& fallback, size_t maxBytes) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, since bytes from 0x80 up could be negative as char and pass for control
        // characters.
        const unsigned char c = (unsigned char)text[i];
        if (c == '/' || c == ':' || c < 0x20 || c == 0x7F) {
            out += '_';
        } else if (c == 0xC2 && i + 1 < text.size() && (unsigned char)text[i + 1] >= 0x80 &&
                   (unsigned char)text[i + 1] <= 0x9F) {
            out += '_'; // U+0080...U+009F, the second set of control characters
            ++i;
        } else {
            out += (char)c;
        }
    }
    // A name of dots alone finds npos, is erased whole and ends as the fallback; "..a.txt" becomes
    // "a.txt".
    out.erase(0, out.find_first_not_of('.'));
    if (out.size() > maxBytes) {
        // With maxBytes 2, "aé" (61 C3 A9) has a continuation byte at 2, so the cut moves to 1 and
        // "a" remains.
        size_t cut = maxBytes;
        // back to the first byte of the character the cut would split
        while (cut > 0 && ((unsigned char)out[cut] & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out.empty() ? fallback : out;
}
