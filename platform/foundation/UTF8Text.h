#pragma once
// Walking UTF-8 texts by code point, the way ICU reads them (an ill-formed sequence reads as
// U+FFFD), telling well-formed UTF-8 from other bytes, and the case of ASCII letters. For the
// platform's libraries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

// An ASCII letter upper- or lower-cased, any other byte as it is: what std::toupper and
// std::tolower do in the "C" locale, for names and keywords of text formats (vCard,
// iCalendar), whatever the locale.
inline char upperASCII(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
inline char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline UChar32 nextCodePoint(const std::string& s, size_t& i) {
    int32_t at = int32_t(i);
    UChar32 c;
    U8_NEXT(s.data(), at, int32_t(s.size()), c);
    i = size_t(at);
    return c < 0 ? 0xFFFD : c;
}

inline UChar32 previousCodePoint(const std::string& s, size_t& i) {
    int32_t at = int32_t(i);
    UChar32 c;
    U8_PREV(s.data(), 0, at, c);
    i = size_t(at);
    return c < 0 ? 0xFFFD : c;
}

inline void appendCodePoint(std::string& out, UChar32 c) {
    char buf[4];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(buf, n, 4, c, error);
    if (error) {
        n = 0;
        U8_APPEND_UNSAFE(buf, n, 0xFFFD);
    }
    out.append(buf, size_t(n));
}

// Whether `s` is well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
inline bool isValidUTF8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) { ++p; continue; }
        int extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// A short, printable excerpt of outside text for a message, in quotes: at most 40 characters,
// control characters (and bytes that begin no character) shown as "?".
inline std::string excerpt(std::string_view s) {
    constexpr size_t kMax = 40;
    std::string out = "\"";
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++chars) {
        if (chars == kMax) {
            out += "\xE2\x80\xA6"; // …
            break;
        }
        const unsigned char c = (unsigned char)s[i];
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        const bool c1 = c == 0xC2 && i + 1 < s.size() && (unsigned char)s[i + 1] < 0xA0;
        if (c < 0x20 || c == 0x7F || c1 || (n == 1 && c >= 0x80) || i + n > s.size()) {
            out += '?';
            i += c1 ? 2 : 1;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out + "\"";
}
