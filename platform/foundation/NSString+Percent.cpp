// NSString: percent escapes for URLs.
#include <unicode/uniset.h>
#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"
#include "foundation/UTF8Text.h"

namespace {

// Writes and reads percent escapes in URL text. The adding functions go through escape(), which
// differs between them only in the set of characters left alone and the encoding; the removing
// ones go through unescape(), which collects bytes first and interprets them afterwards. Both
// report failure as an empty optional, never as a partly converted string. Escapes are written
// with capital hex digits and read with either case.
const char kHex[] = "0123456789ABCDEF";

// The byte must be unsigned: the two halves index kHex, and a negative value would index before
// it. 0xE9 splits into 14 and 9 and gives %E9.
void appendEscaped(std::string& out, unsigned char byte) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// The characters a URL may carry as they are: letters, digits, the unreserved and reserved
// marks and '#'.
const NSCharacterSet& legalURLCharacters() {
    // '%' is not in the set, so 50% becomes 50%25, and text that is already escaped gets escaped
    // once more.
    static const Ref<NSCharacterSet> set =
        NSCharacterSet::characterSetWithCharactersInString(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
            "-_.!~*'();/?:@&=+$,#");
    return *set;
}

// Escapes every character outside `allowed`, as bytes of `encoding`; none when a character
// has no form in the encoding.
std::optional<std::string> escape(const std::string& s, const NSCharacterSet& allowed,
                                  NSStringEncoding encoding) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        const UChar32 c = nextCodePoint(s, i);
        if (allowed.longCharacterIsMember(uint32_t(c))) {
            // Copies the original bytes from start up to i, which nextCodePoint() has moved past
            // the character.
            out.append(s, start, i - start);
            continue;
        }
        switch (encoding) {
        case NSASCIIStringEncoding:
            // é (U+00E9) has no ASCII form and fails here; Latin-1 writes it as %E9 and the UTF-8
            // branch as %C3%A9.
            if (c > 0x7F) return std::nullopt;
            appendEscaped(out, (unsigned char)c);
            break;
        case NSISOLatin1StringEncoding:
            if (c > 0xFF) return std::nullopt;
            appendEscaped(out, (unsigned char)c);
            break;
        default: {
            std::string bytes;
            appendCodePoint(bytes, c); // an ill-formed sequence is escaped as U+FFFD
            for (unsigned char b : bytes) appendEscaped(out, b);
            break;
        }
        }
    }
    return out;
}

// -1 marks a character that is no hex digit; unescape() tests for it before combining the two
// halves.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        int32_t at = int32_t(i);
        UChar32 c;
        U8_NEXT(s.data(), at, int32_t(s.size()), c);
        // U8_NEXT gives a negative value for an ill-formed sequence, including one cut off by the
        // end of the string.
        if (c < 0) return false;
        i = size_t(at);
    }
    return true;
}

std::optional<std::string> unescape(const std::string& s, NSStringEncoding encoding) {
    std::string bytes;
    bytes.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            bytes += s[i];
            continue;
        }
        // %41 at the very end still passes, as i + 2 is then the last index; %4 does not.
        if (i + 2 >= s.size()) return std::nullopt; // a '%' without two digits
        const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes += char(hi * 16 + lo);
        i += 2;
    }
    if (encoding == NSUTF8StringEncoding) {
        // Checked only once all bytes are gathered, because one character may span several
        // escapes: %C3 alone is invalid, %C3%A9 is é.
        if (!isValidUtf8(bytes)) return std::nullopt;
        return bytes;
    }
    // Single-byte encodings: each byte is one character.
    std::string out;
    for (unsigned char b : bytes) {
        if (encoding == NSASCIIStringEncoding && b > 0x7F) return std::nullopt;
        // A byte above 0x7F grows to two bytes of UTF-8: E9 becomes C3 A9.
        appendCodePoint(out, b);
    }
    return out;
}

} // namespace

namespace NSString {

std::optional<std::string> stringByAddingPercentEscapesUsingEncoding(const std::string& s,
                                                                     NSStringEncoding encoding) {
    return escape(s, legalURLCharacters(), encoding);
}

std::optional<std::string> stringByAddingPercentEncodingWithAllowedCharacters(
    const std::string& s, const NSCharacterSet& allowed) {
    return escape(s, allowed, NSUTF8StringEncoding);
}

std::optional<std::string> stringByRemovingPercentEncoding(const std::string& s) {
    return unescape(s, NSUTF8StringEncoding);
}

std::optional<std::string> stringByReplacingPercentEscapesUsingEncoding(const std::string& s,
                                                                        NSStringEncoding encoding) {
    return unescape(s, encoding);
}

} // namespace NSString
