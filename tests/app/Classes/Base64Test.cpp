// Base64 text of bytes and back.
#include <gtest/gtest.h>
#include "Classes/Base64.h"

namespace {

TEST(Base64, EncodesTheRFC4648TestVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(Base64::encode(bytes), text) << bytes;
        if (!bytes.empty()) {
            EXPECT_EQ(Base64::decode(text), bytes) << text;
        }
    }
}

TEST(Base64, EveryByteValueComesBackAtEveryPaddingLength) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += (char)b;
    for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(254), size_t(255), size_t(256)}) {
        const std::string bytes = all.substr(256 - n);
        const std::string text = Base64::encode(bytes);
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        EXPECT_EQ(Base64::decode(text), bytes) << n;
    }
}

TEST(Base64, APhotoIsOneLine) {
    const std::string photo(3000, '\xFF');
    const std::string text = Base64::encode(photo);
    EXPECT_EQ(text.size(), 4000u);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

TEST(Base64, DecodingTakesWhatItCanAndRefusesWrongLengths) {
    struct Case {
        std::string text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"", std::nullopt},             // no input
        {"Zm9vY", std::nullopt},        // 5 characters
        {"Zm9", std::nullopt},          // 3 characters
        {"Zm9\xC3\xA9v==", std::nullopt}, // a text that is not ASCII
        {"Zm*v", Base64::decode("ZmAv")}, // outside the alphabet: counted as "A"
        {"====", std::string()},        // every "=" dropped: nothing to write
    };
    for (const Case& c : cases) EXPECT_EQ(Base64::decode(c.text), c.bytes) << c.text;
}

TEST(Base64, BytesOf128OrMoreCountAsOutsideTheAlphabet) {
    // They would index past the 128-entry table: the character pointer form reads them as "A".
    for (char high : {'\x80', '\xC3', '\xFF'}) {
        const std::string text = std::string("Zm") + high + "v";
        EXPECT_EQ(Base64::decodeLength(text.data(), text.size()), Base64::decode("ZmAv"));
    }
}

} // namespace
