// Property lists: every value type through both forms, files written by another tool,
// damaged files, and writes that fail halfway.
#include <gtest/gtest.h>
#include <memory>
#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include "foundation/NSFileManager.h"
#include "foundation/PlistValue.h"
#include "support/PlistPrinting.h"
#include "support/TemporaryFolder.h"

namespace {

using Format = PlistValue::Format;

NSDate utc(int y, int mo, int d, int h, int mi, int s) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return NSDate::dateWithTimeIntervalSince1970((double)timegm(&t));
}

// A settings file as the application keeps them, with keys it does not know about.
PlistValue everyType(Format format) {
    PlistValue::Dictionary nested{{"futureOption", PlistValue(PlistValue::Array{})},
                                  {"emptyDict", PlistValue(PlistValue::Dictionary{})}};
    // The XML form stores dates to the second; the binary form keeps fractions.
    NSDate when = utc(1999, 12, 31, 23, 59, 58);
    if (format == Format::Binary) when = when.dateByAddingTimeInterval(0.25);
    PlistValue::Dictionary d{
        {"text", "Grüße, 日本 & <tags> \"quoted\"\nsecond line"},
        {"empty", ""},
        {"negative", PlistValue((int64_t)-5)},
        {"large", PlistValue((int64_t)9007199254740993LL)},
        {"third", PlistValue(1.0 / 3.0)},
        {"tiny", PlistValue(-2.5e-300)},
        {"yes", true},
        {"no", false},
        {"when", PlistValue(when)},
        {"bytes", PlistValue(PlistValue::Data{0, 1, 2, 0xfe, 0xff, 0})},
        {"noBytes", PlistValue(PlistValue::Data{})},
        {"list", PlistValue(PlistValue::Array{"a", 1, 2.5, true, PlistValue(nested)})},
        {"X-Unknown-Key", PlistValue(nested)},
        {"Schlüssel & <key> \"q\" 'a'", "a key with the characters XML escapes"},
    };
    return PlistValue(std::move(d));
}

TEST(PlistValueTest, EveryTypeRoundTripsThroughBothForms) {
    TemporaryFolder dir;
    for (Format format : {Format::XML, Format::Binary}) {
        const PlistValue original = everyType(format);
        const std::string path = dir.file("settings.plist");
        ASSERT_TRUE(original.writeToFile(path, true, format));
        auto back = PlistValue::dictionaryWithContentsOfFile(path);
        ASSERT_TRUE(back.has_value()) << (int)format;
        EXPECT_EQ(*back, original) << (int)format;
        // Reading and writing again changes nothing: unknown keys stay as they were.
        EXPECT_EQ(back->toData(format), original.toData(format));
    }
}

TEST(PlistValueTest, BinaryDatesKeepTheirMicrosecondsOverRepeatedSaves) {
    // Dates whose microseconds the library gives back one short, or not at all (86400.000001
    // reads as 86400): saved ten times, they stay as first saved, within two microseconds.
    const double times[] = {352530367.000137, 352530367.00013697147, 1.5e-6 + 86400,
                            -99.000137, 2147483000.999999};
    for (double t : times) {
        PlistValue value(PlistValue::Dictionary{
            {"when", PlistValue(NSDate::dateWithTimeIntervalSinceReferenceDate(t))}});
        const std::string first = value.toData(Format::Binary);
        auto once = PlistValue::readFromData(first);
        ASSERT_TRUE(once) << t;
        PlistValue again = *once;
        for (int save = 0; save < 10; ++save) again = *PlistValue::readFromData(again.toData(Format::Binary));
        EXPECT_EQ(again, *once) << std::fixed << t;
        EXPECT_EQ(again.toData(Format::Binary), first) << std::fixed << t;
        EXPECT_NEAR(once->dictionaryValue()->at("when").dateValue()->timeIntervalSinceReferenceDate(), t,
                    2e-6) << std::fixed << t;
    }
}

TEST(PlistValueTest, FilesMadeByThePlistToolReadInBothForms) {
    PlistValue expected;
    expected.setObjectForKey("name", "Zoë 日本");
    expected.setObjectForKey("count", -42);
    expected.setObjectForKey("ratio", 0.25);
    expected.setObjectForKey("enabled", true);
    expected.setObjectForKey("since", utc(2012, 3, 4, 5, 6, 7));
    expected.setObjectForKey("blob", PlistValue::Data{0, 1, 2, 0xff});
    expected.setObjectForKey("groups", PlistValue::Array{"Family", 7, false});
    PlistValue nested;
    nested.setObjectForKey("unknownKey", "kept");
    expected.setObjectForKey("nested", nested);
    for (const char* name : {"settings-xml.plist", "settings-binary.plist"}) {
        auto v = PlistValue::dictionaryWithContentsOfFile(QB_FIXTURES_DIR "/plist/" +
                                                          std::string(name));
        ASSERT_TRUE(v.has_value()) << name;
        EXPECT_EQ(*v, expected) << name;
    }
}

TEST(PlistValueTest, DamagedOrMissingFilesGiveNothing) {
    TemporaryFolder dir;
    const PlistValue good = everyType(Format::XML);
    for (Format format : {Format::XML, Format::Binary}) {
        const std::string bytes = good.toData(format);
        struct Cut {
            const char* what;
            size_t keep;
        };
        for (const Cut& cut : {Cut{"half", bytes.size() / 2},
                               Cut{"last 12 bytes lost", bytes.size() - 12},
                               Cut{"last byte lost", bytes.size() - (format == Format::XML ? 2 : 1)},
                               Cut{"header only", 8}}) {
            const std::string path = dir.write("cut.plist", bytes.substr(0, cut.keep));
            EXPECT_FALSE(PlistValue::dictionaryWithContentsOfFile(path).has_value())
                << (int)format << " " << cut.what;
        }
    }
    for (const std::string& junk : {std::string(), std::string("not a plist"),
                                    std::string("bplist00\xff\xff", 10), std::string("<plist>")}) {
        EXPECT_FALSE(PlistValue::readFromFile(dir.write("junk.plist", junk)).has_value()) << junk;
    }
    EXPECT_FALSE(PlistValue::readFromFile(dir.file("missing.plist")).has_value());
    EXPECT_FALSE(PlistValue::readFromFile(dir.path()).has_value()) << "a folder";
}

TEST(PlistValueTest, AKeyHoldingNULMakesTheFileUnreadable) {
    // Binary files whose key (at the top, or in a nested dictionary) holds U+0000: libplist
    // itself aborts on reading such a key through its key getter.
    for (const char* name : {"nul-in-dictionary-key.plist", "nul-in-nested-key.plist"}) {
        const std::string path = QB_SOURCE_DIR "/tests/fuzz/regressions/plist/" + std::string(name);
        ASSERT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(path)) << path;
        EXPECT_FALSE(PlistValue::readFromFile(path).has_value()) << name;
    }
}

TEST(PlistValueTest, NULsAreLeftOutOfTextsAndKeysInBothForms) {
    using namespace std::string_literals;
    const PlistValue v(PlistValue::Dictionary{{"k\0ey"s, "a\0b"s}, {"list", PlistValue::Array{"\0x\0"s}}});
    const PlistValue expected(PlistValue::Dictionary{{"key", "ab"}, {"list", PlistValue::Array{"x"}}});
    for (Format format : {Format::XML, Format::Binary}) {
        const auto back = PlistValue::readFromData(v.toData(format));
        ASSERT_TRUE(back.has_value()) << (int)format;
        EXPECT_EQ(*back, expected) << (int)format;
    }
}

TEST(PlistValueTest, TextThatIsNotUTF8IsWrittenSoThatItReadsBack) {
    // a damaged file may bring such text in; written back, the file must stay readable
    const PlistValue v(PlistValue::Dictionary{{"k\xFF", "\xC5" "amily"}, {"ok", "Zoë"}});
    const PlistValue expected(PlistValue::Dictionary{{"k\uFFFD", "\uFFFD" "amily"}, {"ok", "Zoë"}});
    for (Format format : {Format::XML, Format::Binary}) {
        const auto back = PlistValue::readFromData(v.toData(format));
        ASSERT_TRUE(back.has_value()) << (int)format;
        EXPECT_EQ(*back, expected) << (int)format;
    }
}

TEST(PlistValueTest, AlikeDataValuesWriteTheSameBinaryFormEveryTime) {
    // many equal data values, written again and again while the heap changes beneath
    const PlistValue blob(PlistValue::Data{0, 1, 2, 0xFF});
    PlistValue::Array many(256, blob);
    const PlistValue v(PlistValue::Dictionary{{"blobs", many}, {"one", blob}, {"other", PlistValue::Data{7}}});
    const std::string first = v.toData(Format::Binary);
    std::vector<std::unique_ptr<char[]>> held;
    for (int i = 0; i < 20; ++i) {
        // blocks of the sizes the nodes take, so that the next tree lies elsewhere
        for (size_t size : {24, 40, 56}) held.push_back(std::make_unique<char[]>(size));
        const std::string again = v.toData(Format::Binary);
        ASSERT_EQ(again, first) << "write " << i;
    }
    const auto back = PlistValue::readFromData(first);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, v);
    EXPECT_EQ(back->toData(Format::Binary), first);
}

TEST(PlistValueTest, OnlyADictionaryCountsAsADictionaryFile) {
    TemporaryFolder dir;
    const std::string path = dir.file("list.plist");
    ASSERT_TRUE(PlistValue(PlistValue::Array{"a", "b"}).writeToFile(path, true));
    EXPECT_FALSE(PlistValue::dictionaryWithContentsOfFile(path).has_value());
    auto any = PlistValue::readFromFile(path);
    ASSERT_TRUE(any.has_value());
    EXPECT_TRUE(any->isArray());
}

// Makes writes beyond `bytes` fail with EFBIG for as long as it lives. The file-size limit
// holds for root too, unlike permission bits (the tests run as root), and it makes the write
// fail in the middle of the data, which is the case an atomic write exists for.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN); // otherwise the signal ends the process
        struct rlimit lim = saved_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    struct rlimit saved_ {};
    void (*oldHandler_)(int) = nullptr;
};

PlistValue largeDictionary() {
    PlistValue d;
    for (int i = 0; i < 500; ++i) d.setObjectForKey("key" + std::to_string(i), "value " + std::to_string(i));
    return d;
}

TEST(PlistValueTest, FailedAtomicWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    TemporaryFolder dir;
    const std::string path = dir.file("Setup.plist");
    PlistValue old;
    old.setObjectForKey("version", 1);
    ASSERT_TRUE(old.writeToFile(path, true));
    const auto oldBytes = NSFileManager::defaultManager().contentsAtPath(path);
    const PlistValue big = largeDictionary();
    ASSERT_GT(big.toData().size(), 8192u);
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(big.writeToFile(path, true));
    }
    EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(path), oldBytes);
    EXPECT_EQ(NSFileManager::defaultManager().contentsOfDirectoryAtPathError(dir.path()),
              std::vector<std::string>{"Setup.plist"});
    // The same failure without atomicity destroys the old file: the limit really bites.
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(big.writeToFile(path, false));
    }
    EXPECT_FALSE(PlistValue::dictionaryWithContentsOfFile(path).has_value());
}

TEST(PlistValueTest, WriteIntoAMissingFolderFailsWithoutCreatingIt) {
    TemporaryFolder dir;
    EXPECT_FALSE(largeDictionary().writeToFile(dir.file("gone/Setup.plist"), true));
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(dir.file("gone")));
    EXPECT_FALSE(PlistValue().writeToFile(dir.file("none.plist"), true)) << "nothing to write";
}

} // namespace
