/*
 * Packs bytes three at a time into a 24-bit number and writes it as four 6-bit alphabet
 * characters, and does the reverse for text. The forms that take a pointer and a length do the
 * work; the string forms forward to them, and the string decoder first turns away text that is not
 * ASCII. Both directions share one alphabet, and the decoding table is built from it, so the two
 * cannot drift apart.
 */
#include "Classes/Base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// One entry per 7-bit character: the alphabet's index, 0 for anything else. Made the first
// time the class is used (a function-local static is made once, also across threads).
const std::array<uint8_t, 128>& reverseTable() {
    static const std::array<uint8_t, 128> table = [] {
        std::array<uint8_t, 128> t{};
        for (uint8_t i = 0; i < 64; ++i) t[(uint8_t)kAlphabet[i]] = i;
        return t;
    }();
    return table;
}

// A byte of 128 or more is no 7-bit character: it would index past the table, so it counts
// as outside the alphabet.
uint8_t valueOf(char c) {
    const uint8_t u = (uint8_t)c;
    return u < 128 ? reverseTable()[u] : 0;
}

} // namespace

std::string Base64::encode(const std::string& bytes) {
    return encodeLength(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string Base64::encodeLength(const uint8_t* bytes, size_t length) {
    std::string out;
    if (!bytes || length == 0) return out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t n = (uint32_t)bytes[i] << 16 | (uint32_t)bytes[i + 1] << 8 | bytes[i + 2];
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += kAlphabet[n & 63];
    }
    if (const size_t rest = length - i; rest > 0) {
        // One leftover byte 0x4D gives n = 0x4D0000, hence the indexes 19 and 16 and the text
        // "TQ==". bytes[i + 1] is read only when two bytes are left, since otherwise it lies past
        // the end.
        const uint32_t n = (uint32_t)bytes[i] << 16 | (rest == 2 ? (uint32_t)bytes[i + 1] << 8 : 0);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += rest == 2 ? kAlphabet[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64::decode(const std::string& text) {
    for (char c : text)
        if ((uint8_t)c >= 128) return std::nullopt;
    return decodeLength(text.data(), text.size());
}

std::optional<std::string> Base64::decodeLength(const char* characters, size_t length) {
    if (!characters || length == 0 || length % 4 != 0) return std::nullopt;
    size_t count = length;
    while (count > 0 && characters[count - 1] == '=') --count;
    const size_t dropped = length - count;
    // "TWE=" has length 4 and one dropped character, so (12 - 3) / 4 = 2 bytes. "====" gives 0: an
    // empty string, which is still a result and not nullopt.
    const size_t outLength = (3 * length - 3 * dropped) / 4;
    std::string out;
    out.reserve(outLength);
    // The size test matters when three "=" close the text: "TWFuA===" has count 5 and outLength 3,
    // and without the test its second group would add a fourth byte.
    for (size_t i = 0; i < count && out.size() < outLength; i += 4) {
        const uint8_t a = valueOf(characters[i]);
        const uint8_t b = i + 1 < count ? valueOf(characters[i + 1]) : 0;
        const uint8_t c = i + 2 < count ? valueOf(characters[i + 2]) : 0;
        const uint8_t d = i + 3 < count ? valueOf(characters[i + 3]) : 0;
        out += (char)(uint8_t)(a << 2 | b >> 4);
        if (out.size() < outLength) out += (char)(uint8_t)(b << 4 | c >> 2);
        if (out.size() < outLength) out += (char)(uint8_t)(c << 6 | d);
    }
    return out;
}
