// User defaults over the device's Preferences.plist.
#include <gtest/gtest.h>
#include "foundation/Device.h"
#include "foundation/NSUserDefaults.h"
#include "support/PlistPrinting.h"
#include "support/TemporaryFolder.h"

namespace {

// Runs the shared user defaults against a preferences file in a folder of the test's own. SetUp
// points the device at that folder, and values then pass between the defaults object, the device
// and the file. Calling useFolder again on the same path stands for a restart, after which only
// what reached the file can be read.
class NSUserDefaultsTest : public testing::Test {
protected:
    void SetUp() override { Device::useFolder(dir.path()); }
    // Runs before dir is destroyed, so the device no longer uses the folder by then.
    void TearDown() override { Device::useTemporaryFolder(); }
    // Bound before SetUp runs and kept across later useFolder calls, so this one object has to
    // answer for whichever folder the device uses at the time.
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    TemporaryFolder dir;
};

TEST_F(NSUserDefaultsTest, LanguagesComeFromTheDevice) {
    Device::current().setPreferredLanguages({"ja", "en"});
    EXPECT_EQ(defaults.stringArrayForKey("AppleLanguages"),
              (std::vector<std::string>{"ja", "en"}));
    // The key works in both directions: writing it through the defaults changes the device's own
    // list.
    defaults.setObjectForKey(PlistValue::Array{"de"}, "AppleLanguages");
    EXPECT_EQ(Device::current().preferredLanguages(), std::vector<std::string>{"de"});
}

TEST_F(NSUserDefaultsTest, ValuesPersistNextToKeysOthersWrote) {
    // Relies on the file being there once SetUp has run, since the result is dereferenced
    // unchecked.
    PlistValue prefs = *PlistValue::dictionaryWithContentsOfFile(dir.file("Platform/Preferences.plist"));
    prefs.setObjectForKey("com.example.other", "kept");
    ASSERT_TRUE(prefs.writeToFile(dir.file("Platform/Preferences.plist"), true));
    EXPECT_TRUE(defaults.synchronize()); // takes in the change made behind its back

    defaults.setBoolForKey(true, "firstRunDone");
    defaults.setIntegerForKey(3, "theMergeAction");
    defaults.setObjectForKey("Work", "lastGroup");
    // No synchronize call stands between the writes above and this line, so they must reach the
    // file without one.
    Device::useFolder(dir.path()); // a new process, as it were
    EXPECT_TRUE(defaults.boolForKey("firstRunDone"));
    EXPECT_EQ(defaults.integerForKey("theMergeAction"), 3);
    EXPECT_EQ(defaults.stringForKey("lastGroup"), "Work");
    EXPECT_EQ(defaults.stringForKey("com.example.other"), "kept");
    defaults.removeObjectForKey("lastGroup");
    EXPECT_TRUE(defaults.objectForKey("lastGroup").isNone());
    // This test never sets the languages, so en is what a fresh folder starts with.
    EXPECT_EQ(defaults.stringArrayForKey("AppleLanguages"), std::vector<std::string>{"en"});
}

TEST_F(NSUserDefaultsTest, TypedReadsConvertLikeThePlatform) {
    struct Case {
        const char* key;
        PlistValue stored;
        bool asBool;
        long asInteger;
        std::optional<std::string> asString;
    };
    // A number is true when it is not zero, and 2.75 loses its fraction to become 2. Text is read
    // by its content: YES is true but counts as 0, while 12 is both true and 12. A stored boolean
    // counts as 1 yet has no string form, unlike the number 7.
    const Case cases[] = {
        {"absent", PlistValue(), false, 0, std::nullopt},
        {"yes", PlistValue(true), true, 1, std::nullopt},
        {"seven", PlistValue(7), true, 7, "7"},
        {"zero", PlistValue(0), false, 0, "0"},
        {"real", PlistValue(2.75), true, 2, "2.75"},
        {"textYES", PlistValue("YES"), true, 0, "YES"},
        {"textNumber", PlistValue("12"), true, 12, "12"},
        {"textWord", PlistValue("maybe"), false, 0, "maybe"},
        {"list", PlistValue(PlistValue::Array{"a"}), false, 0, std::nullopt},
    };
    for (const Case& c : cases)
        if (!c.stored.isNone()) defaults.setObjectForKey(c.stored, c.key);
    for (const Case& c : cases) {
        EXPECT_EQ(defaults.boolForKey(c.key), c.asBool) << c.key;
        EXPECT_EQ(defaults.integerForKey(c.key), c.asInteger) << c.key;
        EXPECT_EQ(defaults.stringForKey(c.key), c.asString) << c.key;
    }
}

TEST_F(NSUserDefaultsTest, RegisteredDefaultsAnswerUntilAValueIsSet) {
    defaults.registerDefaults({{"sortOrder", PlistValue(1)}});
    EXPECT_EQ(defaults.integerForKey("sortOrder"), 1);
    // Zero is also what a missing key gives, so the lookup must go by whether a value was set, not
    // by what it is. Otherwise the registered 1 would show through.
    defaults.setIntegerForKey(0, "sortOrder");
    EXPECT_EQ(defaults.integerForKey("sortOrder"), 0);
    defaults.removeObjectForKey("sortOrder");
    EXPECT_EQ(defaults.integerForKey("sortOrder"), 1);
    // Asks the device directly, which bypasses the registered values.
    EXPECT_TRUE(Device::current().preferenceForKey("sortOrder").isNone())
        << "registered values are not written to the file";
}

} // namespace
