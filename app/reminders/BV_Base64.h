#pragma once
// BV_Base64: the reminders module's base64 text of bytes and back, over the shared Base64
// code. Class operations only; the class has no instances.
//
// It differs from Base64 only in what gives nothing: here that is missing input or a count
// that is not a multiple of 4. An empty text decodes to empty bytes, and every byte of the
// text, ASCII or not, is decoded (a byte of 128 or more counts as zero bits).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class BV_Base64 {
public:
    BV_Base64() = delete;

    // encode: and encode:length:; no bytes give the empty text.
    static std::string encode(const std::optional<std::string>& bytes);
    static std::string encodeLength(const uint8_t* bytes, size_t length);

    // decode: (the text's bytes and count) and decode:length:. The output is never longer
    // than (3 * count - 3 * trailing "=") / 4 bytes.
    static std::optional<std::string> decode(const std::optional<std::string>& text);
    static std::optional<std::string> decodeLength(const char* characters, size_t length);
};
