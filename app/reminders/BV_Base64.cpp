/*
 * Passes reminder data through the shared Base64 code after sorting out missing, badly sized and
 * empty input.
 */
#include "reminders/BV_Base64.h"

#include "Classes/Base64.h"

std::string BV_Base64::encode(const std::optional<std::string>& bytes) {
    return bytes ? Base64::encode(*bytes) : std::string();
}

std::string BV_Base64::encodeLength(const uint8_t* bytes, size_t length) {
    return Base64::encodeLength(bytes, length);
}

std::optional<std::string> BV_Base64::decode(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return decodeLength(text->data(), text->size());
}

std::optional<std::string> BV_Base64::decodeLength(const char* characters, size_t length) {
    // Checked before the empty case, so a null pointer gives nothing even with length 0. A length
    // of 6 is refused, 8 goes on.
    if (!characters || length % 4 != 0) return std::nullopt;
    // Base64 refuses an empty text; here it is a text of no bytes.
    if (length == 0) return std::string();
    return Base64::decodeLength(characters, length);
}
