#pragma once
// Walking UTF-8 texts by code point, the way ICU reads them (an ill-formed sequence reads as
// U+FFFD). Internal to the Foundation library.
#include <cstddef>
#include <string>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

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
