// The settings files: reading with defaults, the one writing procedure, and the tab order.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Classes/SettingsFile.h"
#include "support/TemporaryFolder.h"

namespace {

using Dict = PlistValue::Dictionary;

// Runs SettingsFile against real files in a temporary folder made for each test. Reading fills a
// SettingsValues and also hands back the dictionary; writing changes that dictionary and stores it
// whole, so keys unknown to the app survive by travelling in it. A file that yields no dictionary
// gives the first-launch defaults, while a dictionary that lacks a key gives false or 0 for it.
// The tab functions turn stored numbers into an order of indices and back. The expected values
// below are filled by position, so the order of the fields matters to each brace list.
struct Expected {
    bool deleteLinkedCard;
    int theMergeAction;
    bool exportNote, exportPhoto, advanced, extensive, notShowWelcome;
};

// The checks do not stop at the first difference, so one call shows each wrong value, and the name
// tells which file it came from.
void expectValues(const SettingsValues& v, const Expected& e, const std::string& name) {
    EXPECT_EQ(v.deleteLinkedCard, e.deleteLinkedCard) << name;
    EXPECT_EQ(v.theMergeAction, e.theMergeAction) << name;
    EXPECT_EQ(v.exportNoteInVcard, e.exportNote) << name;
    EXPECT_EQ(v.exportPhotoInVcard, e.exportPhoto) << name;
    EXPECT_EQ(v.lookForDuplicatesAdvanced, e.advanced) << name;
    EXPECT_EQ(v.lookForDuplicatesExtensive, e.extensive) << name;
    EXPECT_EQ(v.notShowWelcomeAgain, e.notShowWelcome) << name;
}

TEST(SettingsFileRead, AMissingFileAndAMissingKeyGiveDifferentDefaults) {
    TemporaryFolder dir;
    // The text breaks off after a key, so there is neither a value nor a closing tag.
    dir.write("malformed.plist", "<plist><dict><key>deleteLinkedCard</key>");
    dir.write("array.plist", R"(<?xml version="1.0"?><plist version="1.0"><array><true/></array></plist>)");
    // A dictionary with tab numbers but without the merge and export keys. It must not be taken
    // for a first launch: deleteLinkedCard reads false here, where a missing file gives true.
    PlistValue onlyTabs(Dict{{"InfoTableViewController", 0}, {"allContactsViewController", 3},
                             {"notShowWelcome", true}});
    ASSERT_TRUE(onlyTabs.writeToFile(dir.file("tabs.plist"), true));
    PlistValue all(Dict{{"deleteLinkedCard", true}, {"theMergeAction", true}, {"exportNoteInVcard", true},
                        {"exportPhotoInVcard", true}, {"lookForDuplicatesAdvanced", true},
                        {"lookForDuplicatesExtensive", true}, {"notShowWelcome", false}});
    // Stored in the binary format, and readMySetup is not told so: it has to find out from the
    // file itself.
    ASSERT_TRUE(all.writeToFile(dir.file("all.plist"), true, PlistValue::Format::Binary));

    struct Case {
        std::string file;
        Expected expected;
    };
    // Only deleteLinkedCard and theMergeAction are on at a first launch. The merge action is a
    // number in the values but a boolean in the file, so true reads as 1.
    const Expected firstLaunch{true, 1, false, false, false, false, false};
    for (const Case& c : {Case{"missing.plist", firstLaunch},
                          Case{"malformed.plist", firstLaunch},
                          Case{"array.plist", firstLaunch}, // not a dictionary
                          Case{"tabs.plist", {false, 0, false, false, false, false, true}},
                          Case{"all.plist", {true, 1, true, true, true, true, false}}}) {
        // New values for each file, so a field that the reader leaves alone cannot pass with the
        // value of the file before.
        SettingsValues values;
        SettingsFile::readMySetup(dir.file(c.file), values);
        expectValues(values, c.expected, c.file);
    }
}

// Seven values are read but only four get a key here; the others keep their defaults without being
// entered in the dictionary.
TEST(SettingsFileRead, TheFirstLaunchDictionaryHoldsTheFourDefaults) {
    TemporaryFolder dir;
    SettingsValues values;
    PlistValue d = SettingsFile::readMySetup(dir.file("MySetup.plist"), values);
    ASSERT_TRUE(d.isDictionary());
    EXPECT_EQ(d.dictionaryValue()->size(), 4u);
    EXPECT_EQ(d.objectForKey("deleteLinkedCard")->boolValue(), true);
    EXPECT_EQ(d.objectForKey("theMergeAction")->boolValue(), true) << "stored as a boolean";
    EXPECT_EQ(d.objectForKey("exportNoteInVcard")->boolValue(), false);
    EXPECT_EQ(d.objectForKey("exportPhotoInVcard")->boolValue(), false);
    EXPECT_FALSE(std::filesystem::exists(dir.file("MySetup.plist"))) << "nothing is written at start";
}

TEST(SettingsFileRead, ValuesOfTheWrongTypeReadAsAbsent) {
    TemporaryFolder dir;
    const NSDate date = NSDate::dateWithTimeIntervalSinceReferenceDate(400000000);
    // Most entries carry a type that does not fit their key; labelString and toDateForEvent are
    // right, to show that one bad entry does not spoil its neighbours.
    PlistValue d(Dict{{"mailLinkString", 5}, {"labelString", "All"}, {"fromDateForEvent", "2013-01-01"},
                      {"toDateForEvent", date}, {"startDateToRemoveEvent", true},
                      {"deleteLinkedCard", "YES"}, {"theMergeAction", "1"},
                      {"exportNoteInVcard", 1}, {"exportPhotoInVcard", 0},
                      {"lookForDuplicatesAdvanced", PlistValue(PlistValue::Array{true})},
                      {"notShowWelcome", 1}});
    ASSERT_TRUE(d.writeToFile(dir.file("MySetup.plist"), true));
    SettingsValues v;
    SettingsFile::readMySetup(dir.file("MySetup.plist"), v);
    // An unusable text or date is left without a value, which a caller can tell from an empty
    // text. The switches further down have no such state and fall back to false or 0.
    EXPECT_EQ(v.mailLinkString, std::nullopt);
    EXPECT_EQ(v.labelString, std::optional<std::string>("All"));
    EXPECT_FALSE(v.fromDateForEvent.has_value());
    ASSERT_TRUE(v.toDateForEvent.has_value());
    EXPECT_EQ(v.toDateForEvent->timeIntervalSinceReferenceDate(), 400000000);
    EXPECT_FALSE(v.startDateToRemoveEvent.has_value());
    // Texts and arrays are not numbers; integers count as booleans and the other way round.
    EXPECT_FALSE(v.deleteLinkedCard);
    // The text "1" is not converted. It reads as 0, and not as the first-launch 1 either, since
    // the file does hold a dictionary.
    EXPECT_EQ(v.theMergeAction, 0);
    EXPECT_TRUE(v.exportNoteInVcard);
    EXPECT_FALSE(v.exportPhotoInVcard);
    EXPECT_FALSE(v.lookForDuplicatesAdvanced);
    EXPECT_TRUE(v.notShowWelcomeAgain);
}

TEST(SettingsFileRead, AnEndlessSettingsFileIsSetAsideAndTheFirstLaunchDefaultsApply) {
    TemporaryFolder dir;
    const std::string path = dir.file("MySetup.plist");
    // Reading /dev/zero neither ends nor fails, so a reader that waits for the end of the file
    // would never return.
    ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
    SettingsValues values;
    PlistValue d = SettingsFile::readMySetup(path, values);
    expectValues(values, {true, 1, false, false, false, false, false}, "linked to /dev/zero");
    EXPECT_TRUE(d.isDictionary());
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report the device behind it.
    EXPECT_EQ(lstat((path + ".unreadable").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is kept aside as it was";
    // writeDictionary takes the optional by reference, so the dictionary is copied into one. The
    // empty function passed with it means that nothing is changed before the write.
    std::optional<PlistValue> written = d;
    EXPECT_TRUE(SettingsFile::writeDictionary(written, path, {})) << "the next write makes a file of its own";
}

TEST(SettingsFileWrite, WritesTheWholeDictionaryKeepingUnknownKeys) {
    TemporaryFolder dir;
    const std::string path = dir.file("MySetup.plist");
    PlistValue stored(Dict{{"someoneElsesKey", "kept"}, {"phoneLabel", "_$!<Mobile>!$_"}, {"theMergeAction", false}});
    ASSERT_TRUE(stored.writeToFile(path, true, PlistValue::Format::Binary));
    SettingsValues values;
    std::optional<PlistValue> d = SettingsFile::readMySetup(path, values);
    // The function edits the dictionary before it is written. One key is added here, and the
    // stored ones are not mentioned.
    ASSERT_TRUE(SettingsFile::writeDictionary(d, path, [](PlistValue& p) { p.setObjectForKey("notShowWelcome", true); }));
    std::optional<PlistValue> back = PlistValue::dictionaryWithContentsOfFile(path);
    ASSERT_TRUE(back.has_value());
    // Comparing whole dictionaries shows both that the new key arrived and that no other key was
    // lost, added or altered.
    EXPECT_EQ(*back, PlistValue(Dict{{"someoneElsesKey", "kept"}, {"phoneLabel", "_$!<Mobile>!$_"},
                                     {"theMergeAction", false}, {"notShowWelcome", true}}));
}

TEST(SettingsFileWrite, AnAbsentDictionaryIsMadeAndAFailedWriteLeavesTheOldFile) {
    TemporaryFolder dir;
    std::optional<PlistValue> none;
    ASSERT_TRUE(SettingsFile::writeDictionary(none, dir.file("a.plist"), [](PlistValue& p) { p.setObjectForKey("k", 1); }));
    // The caller's own optional is filled in, so the next write can go on from the same
    // dictionary.
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*PlistValue::dictionaryWithContentsOfFile(dir.file("a.plist")), PlistValue(Dict{{"k", 1}}));

    // The parent folder does not exist, so no file can be made there, whatever rights the test
    // runs with.
    const std::string blocked = dir.file("no-such-folder/MySetup.plist");
    EXPECT_FALSE(SettingsFile::writeDictionary(none, blocked, {}));
    EXPECT_EQ(*PlistValue::dictionaryWithContentsOfFile(dir.file("a.plist")), PlistValue(Dict{{"k", 1}}));
}

// Unlike readMySetup this has no defaults to offer: a missing file and an unreadable one both come
// back without a value, and the caller has to cope with that.
TEST(SettingsFileRead, Setup1IsAbsentUnlessADictionaryIsStored) {
    TemporaryFolder dir;
    dir.write("text.plist", "not a property list");
    ASSERT_TRUE(PlistValue(Dict{{"smsSignature", "Anna"}}).writeToFile(dir.file("Setup1.plist"), true));
    EXPECT_FALSE(SettingsFile::readSetup1(dir.file("missing.plist")).has_value());
    EXPECT_FALSE(SettingsFile::readSetup1(dir.file("text.plist")).has_value());
    auto d = SettingsFile::readSetup1(dir.file("Setup1.plist"));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->objectForKey("smsSignature")->stringValue(), std::optional<std::string>("Anna"));
}

TEST(SettingsFileTabOrder, StoredTabsFollowTheirNumbersAndTheOthersKeepTheirPlaces) {
    const std::vector<std::string> keys{"A", "B", "C", "D", "E"};
    struct Case {
        const char* name;
        Dict stored;
        // The index into keys for each place, from the first place on. Stored tabs are sorted by
        // number and dealt out to the places they already hold. With A and C at 2 and E at 0, the
        // places are 0, 2 and 4 and the sorted tabs E, A, C, which gives {4, 1, 0, 3, 2}.
        std::vector<size_t> order;
    };
    const std::vector<Case> cases = {
        {"nothing stored", {}, {0, 1, 2, 3, 4}},
        {"all stored", {{"A", 4}, {"B", 3}, {"C", 2}, {"D", 1}, {"E", 0}}, {4, 3, 2, 1, 0}},
        // Only B and D are stored: they trade the places they hold, A, C and E stay.
        {"some stored", {{"B", 9}, {"D", 1}}, {0, 3, 2, 1, 4}},
        {"equal numbers keep the default order", {{"A", 2}, {"C", 2}, {"E", 0}}, {4, 1, 0, 3, 2}},
        {"booleans count as numbers", {{"A", true}, {"B", false}}, {1, 0, 2, 3, 4}},
        {"other types count as unstored", {{"A", "0"}, {"B", 5}, {"C", 1}}, {0, 2, 1, 3, 4}},
        {"keys of absent tabs are ignored", {{"Z", 0}, {"E", 0}, {"A", 1}}, {4, 1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        PlistValue d(c.stored);
        EXPECT_EQ(SettingsFile::orderByStoredPositions(keys, &d), c.order) << c.name;
    }
    // No dictionary at all counts as nothing stored and gives the default order.
    EXPECT_EQ(SettingsFile::orderByStoredPositions(keys, nullptr), (std::vector<size_t>{0, 1, 2, 3, 4}));
    // The number only ranks a tab and is not used as an index, so 7 does no harm in a list of one.
    PlistValue one(Dict{{"A", 7}});
    EXPECT_EQ(SettingsFile::orderByStoredPositions({"A"}, &one), (std::vector<size_t>{0}));
}

TEST(SettingsFileTabOrder, StoredPositionsReadBackAsTheSameOrder) {
    const std::vector<std::string> keys{"A", "B", "C", "D"};
    const std::vector<std::string> customized{"D", "A", "C", "B"};
    // This key names no tab, so it must not take part in the order.
    PlistValue d(Dict{{"unrelated", "x"}});
    SettingsFile::storeTabPositions(d, customized);
    EXPECT_EQ(d.objectForKey("D")->integerValue(), 0);
    EXPECT_EQ(d.objectForKey("B")->integerValue(), 3);
    // The stored numbers are D 0, A 1, C 2 and B 3. Given as indices into keys, that order is 3,
    // 0, 2, 1.
    EXPECT_EQ(SettingsFile::orderByStoredPositions(keys, &d), (std::vector<size_t>{3, 0, 2, 1}));
}

} // namespace
