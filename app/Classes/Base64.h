#pragma once
// Base64: bytes to the standard base64 text (RFC 4648, section 4) and back. Class operations
// only; the class has no instances.
//
// Encoding writes 4 * ceil(n / 3) characters on one line, "=" padding the last group.
// Decoding is lenient, as the writers of contact photos expect: characters outside the
// alphabet count as "A" (zero) and nothing is validated, but a text whose length is not a
// multiple of 4, or that is not ASCII, decodes to nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class Base64 {
public:
    Base64() = delete;

    // encode: and encode:length:
    static std::string encode(const std::string& bytes);
    static std::string encodeLength(const uint8_t* bytes, size_t length);

    // decode: (a text: nothing when it holds a character that is not ASCII) and
    // decode:length: (characters as they are; a byte of 128 or more counts as a character
    // outside the alphabet). Nothing for no input or a count that is not a multiple of 4.
    static std::optional<std::string> decode(const std::string& text);
    static std::optional<std::string> decodeLength(const char* characters, size_t length);
};
