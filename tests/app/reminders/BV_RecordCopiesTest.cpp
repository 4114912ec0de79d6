// The module's base64 and its row and duplicate records.
#include <gtest/gtest.h>
#include "Classes/Base64.h"
#include "reminders/BV_Base64.h"
#include "reminders/BV_ContactWrapper.h"
#include "reminders/BV_DupWrapper.h"
#include "reminders/BV_ExtensiveDupWrapper.h"

namespace {

// Only a null input or a count that is not a multiple of 4 gives nullopt. Four characters carry 3
// bytes, less one for each "=" at the end, so "AA==" gives (12 - 6) / 4 = 1 byte. Characters that
// cannot be decoded never fail the call.
TEST(BV_Base64, DecodingGivesNothingOnlyForMissingInputOrAWrongCount) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},           // no input
        {"Zm9vY", std::nullopt},                // 5 characters
        {"=", std::nullopt},                    // 1 character
        {"", std::string()},                    // no characters: no bytes
        {"A===", std::string()},                // three dropped: (12 - 9) / 4 = 0 bytes
        {"====", std::string()},                // every "=" dropped
        {"AA==", std::string(1, '\0')},         // one byte, not three
        {"AAA=", std::string(2, '\0')},         // two bytes, not three
        {"Zm=v", Base64::decode("ZmAv")},       // "=" inside counts as zero bits
        {"Zm*v", Base64::decode("ZmAv")},       // so does any character outside the alphabet
        {"Zm\x80v", Base64::decode("ZmAv")},    // and any byte of 128 or more
        {"Zm\xFFv", Base64::decode("ZmAv")},
        {"Zm9\xC3\xA9v==", Base64::decode("Zm9AAv==")}, // a text that is not ASCII decodes too
    };
    for (const Case& c : cases) EXPECT_EQ(BV_Base64::decode(c.text), c.bytes) << c.text.value_or("(none)");
}

TEST(BV_Base64, TheCharacterPointerFormKeepsTheSameRules) {
    // A null pointer gives nullopt even with a count of 0, while a real pointer with a count of 0
    // is an empty text and gives empty bytes.
    EXPECT_EQ(BV_Base64::decodeLength(nullptr, 0), std::nullopt);
    EXPECT_EQ(BV_Base64::decodeLength(nullptr, 4), std::nullopt);
    EXPECT_EQ(BV_Base64::decodeLength("Zm9v", 0), std::string());
    EXPECT_EQ(BV_Base64::decodeLength("Zm9vYmFy", 4), "foo"); // only the count given is read
    EXPECT_EQ(BV_Base64::decodeLength("Zm9vYmFy", 6), std::nullopt);
}

// Encoding has no failure value: missing and empty input both give "", so a caller cannot tell
// them apart by the result.
TEST(BV_Base64, EncodesStandardTextAndEveryByteComesBack) {
    EXPECT_EQ(BV_Base64::encode(std::nullopt), "");
    EXPECT_EQ(BV_Base64::encode(std::string()), "");
    EXPECT_EQ(BV_Base64::encode(std::string("fo")), "Zm8=");
    EXPECT_EQ(BV_Base64::encode(std::string("f")), "Zg==");
    std::string all;
    for (int b = 0; b < 256; ++b) all += (char)b;
    // The sizes leave remainders of 0, 1 and 2 when divided by 3, which covers each padding form.
    // Samples come from the end of the table, so size 1 is the byte 255, and only size 256 holds
    // every value.
    for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(4), size_t(255), size_t(256)}) {
        const std::string bytes = all.substr(256 - n);
        const std::string text = BV_Base64::encode(bytes);
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4) << n;
        // The longest text has (256 + 2) / 3 * 4 = 344 characters, well past the 76 at which MIME
        // base64 breaks its lines.
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(BV_Base64::decode(text), bytes) << n;
        EXPECT_EQ(BV_Base64::encodeLength(reinterpret_cast<const uint8_t*>(bytes.data()), n), text);
    }
}

TEST(BV_RecordCopies, NewRecordsStartEmptyWithTheSharedImages) {
    BV_ContactWrapper a, b;
    // Checked first because two null images would also compare equal below.
    ASSERT_TRUE(a.image);
    ASSERT_TRUE(a.groupImage);
    EXPECT_EQ(a.image, ContactWrapper::sharedCheckImage());
    EXPECT_EQ(a.image, b.image);
    EXPECT_EQ(a.groupImage, b.groupImage);
    EXPECT_NE(a.image, a.groupImage);
    EXPECT_TRUE(a.sortAndDisplayName.empty());
    EXPECT_TRUE(a.groupName.empty());
    EXPECT_EQ(a.personId, 0);
    EXPECT_FALSE(a.ListOfGroupsBelongTo);
    EXPECT_FALSE(a.checkedForGroup);
    EXPECT_FALSE(a.toDisplayGroups);
    EXPECT_FALSE(a.selectGroupButton);

    BV_DupWrapper bucket;
    // An unset id is -1 in this record, but 0 in the contact record and in the repeated one.
    EXPECT_EQ(bucket.sourceID, -1);
    EXPECT_EQ(bucket.linkedPersonID, -1);
    EXPECT_FALSE(bucket.source);
    EXPECT_FALSE(bucket.linkedPerson);
    EXPECT_TRUE(bucket.arrayOfDupsInSource.empty());

    BV_ExtensiveDupWrapper repeated;
    EXPECT_FALSE(repeated.person);
    EXPECT_EQ(repeated.personID, 0);
    EXPECT_TRUE(repeated.propertyAndIndexArray.empty());
}

} // namespace
