// Library/BVSetup.plist: reading whatever is there, and the chooser's write.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "foundation/Device.h"
#include "foundation/PlistValue.h"
#include "reminders/BV_SetupFile.h"

namespace {

// Checks the setup file by writing bytes to disk and reading them back through BV_SetupFile. Each
// test gets a path inside a temporary library folder. Reading turns whatever it finds into a list
// of identifiers, empty when there is no usable one, and moves a file it cannot parse as a
// dictionary out of the way. Writing replaces the old content entirely.
class BV_SetupFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the path is taken, since the path is built from the device's library
        // directory.
        Device::useTemporaryFolder();
        path = BV_SetupFile::pathInLibrary(Device::current().libraryDirectory());
    }
    void writeBytes(const std::string& bytes) const { std::ofstream(*path, std::ios::binary) << bytes; }
    std::string readBytes() const {
        std::ifstream in(*path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Optional because BV_SetupFile also takes a missing path. The helpers dereference it without
    // a check, so SetUp must have filled it.
    std::optional<std::string> path;
};

TEST_F(BV_SetupFileTest, BadFilesReadAsNoChoiceAndUnreadableOnesAreSetAside) {
    PlistValue arrayRoot{PlistValue::Array{PlistValue("cal-1")}};
    PlistValue listNotArray;
    listNotArray.setObjectForKey("list", PlistValue("cal-1"));
    PlistValue noList;
    // The array is well formed but stands under another key, so it must not be taken for the list.
    noList.setObjectForKey("other", PlistValue(PlistValue::Array{PlistValue("cal-1")}));
    PlistValue good;
    good.setObjectForKey("list", PlistValue(PlistValue::Array{PlistValue("cal-1"), PlistValue("cal-2")}));
    const std::string xml = good.toData(PlistValue::Format::XML);
    const struct {
        const char* what;
        std::string bytes;
        bool unreadable; // set aside as BVSetup.plist.unreadable; a readable dictionary stays
    } cases[] = {
        {"empty", "", true},
        {"truncated XML", xml.substr(0, xml.size() / 2), true},
        {"truncated binary", good.toData(PlistValue::Format::Binary).substr(0, 20), true},
        {"not a property list", "list = cal-1\n", true},
        {"array at the root", arrayRoot.toData(), true},
        {"list not an array", listNotArray.toData(), false},
        {"no list", noList.toData(), false},
    };
    for (const auto& c : cases) {
        // The aside copy of the case before must go, or it could stand in for the one this case
        // should make. Removing a file that is not there is no error.
        std::filesystem::remove(*path + ".unreadable");
        writeBytes(c.bytes);
        EXPECT_TRUE(BV_SetupFile::readListIdentifiers(path).empty()) << c.what;
        if (c.unreadable) {
            EXPECT_FALSE(std::filesystem::exists(*path)) << c.what;
            std::ifstream in(*path + ".unreadable", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes) << c.what << ": kept aside";
        } else {
            // A dictionary without a usable list stays where it is, byte for byte.
            EXPECT_EQ(readBytes(), c.bytes) << c.what;
        }
    }
    // No path and a path without a file both read as an empty list.
    EXPECT_TRUE(BV_SetupFile::readListIdentifiers(std::nullopt).empty());
    EXPECT_TRUE(BV_SetupFile::readListIdentifiers(*path + ".missing").empty());
}

TEST_F(BV_SetupFileTest, GoodEntriesAreReadInOrderInEitherForm) {
    PlistValue file;
    // Seven and the empty array are dropped because they are not strings, and the second "cal-2"
    // because it repeats. The first place of each entry counts and an empty string is kept, so the
    // result is "cal-2", "cal-1", "".
    file.setObjectForKey("list", PlistValue(PlistValue::Array{PlistValue("cal-2"), PlistValue(7), PlistValue("cal-1"),
                                                             PlistValue("cal-2"), PlistValue(PlistValue::Array{}),
                                                             PlistValue("")}));
    file.setObjectForKey("unknown", PlistValue(true));
    for (PlistValue::Format format : {PlistValue::Format::XML, PlistValue::Format::Binary}) {
        writeBytes(file.toData(format));
        EXPECT_EQ(BV_SetupFile::readListIdentifiers(path), (std::vector<std::string>{"cal-2", "cal-1", ""}));
    }
}

TEST_F(BV_SetupFileTest, WriteReplacesTheFileWhole) {
    // Starting from an unreadable file shows that writing does not depend on the old content.
    writeBytes("garbage");
    ASSERT_TRUE(BV_SetupFile::writeListIdentifiers(path, {"b", "a"}));
    EXPECT_EQ(BV_SetupFile::readListIdentifiers(path), (std::vector<std::string>{"b", "a"}));
    const std::optional<PlistValue> read = PlistValue::dictionaryWithContentsOfFile(*path);
    ASSERT_TRUE(read);
    // "list" is the only key in the new file.
    EXPECT_EQ(read->dictionaryValue()->size(), 1u);
    // Without a path nothing can be written, and the call reports this as false.
    EXPECT_FALSE(BV_SetupFile::writeListIdentifiers(std::nullopt, {"a"}));
}

} // namespace
