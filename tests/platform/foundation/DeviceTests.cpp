// The device folder: a new device's layout and defaults, persistence of its description,
// unknown keys, damaged files, access answers and the platform's prompts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include "foundation/Device.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "foundation/NSTimeZone.h"
#include "support/PlistPrinting.h"
#include "support/TemporaryFolder.h"

namespace {

// Checks the device through the files it keeps on disk. Each test starts on an empty temporary
// folder, which useFolder turns into the current device. Tests then edit the property lists under
// Platform by hand or through the device's setters, and call useFolder on the same folder again to
// have the state read afresh from disk. device() gives the live view and file() the stored one,
// and the tests compare the two. Where a test needs a folder that is damaged before the device
// first opens it, it prepares a second TemporaryFolder and switches to that.
class DeviceTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, and dir with it, before SetUp runs, so no
    // test sees another's files.
    void SetUp() override { Device::useFolder(dir.path()); }
    // TearDown runs before the fixture's members are destroyed, so the current device has left dir
    // by the time dir goes.
    void TearDown() override { Device::useTemporaryFolder(); }
    // Looks up the current device at each call. A reference kept across useFolder would not follow
    // the switch to the newly opened device.
    Device& device() { return Device::current(); }
    // Reads from disk at each call, so it shows what was stored and not what the device holds in
    // memory. A file that cannot be read as a dictionary gives a default PlistValue.
    PlistValue file(const std::string& name) {
        auto v = PlistValue::dictionaryWithContentsOfFile(dir.file("Platform/" + name));
        return v ? *v : PlistValue();
    }
    TemporaryFolder dir;
};

TEST_F(DeviceTest, ANewDeviceHasItsFoldersAndDescriptionWithDefaults) {
    for (const char* sub : {"Library", "Documents", "Platform", "Outbox"}) {
        bool isDir = false;
        // The call on the left of && runs first and fills isDir, so a plain file of that name
        // fails the check as well as a missing one.
        EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPathIsDirectory(dir.file(sub), &isDir) && isDir) << sub;
    }
    EXPECT_EQ(device().idiom(), DeviceIdiom::Phone);
    EXPECT_EQ(device().systemVersion(), "6.0");
    EXPECT_EQ(device().preferredLanguages(), std::vector<std::string>{"en"});
    EXPECT_EQ(device().localeIdentifier(), "en_US");
    EXPECT_TRUE(device().hasMailAccount());
    EXPECT_EQ(device().accessStatus("contacts"), AccessStatus::NotDetermined);
    // Written out, so a script can read and edit them.
    EXPECT_EQ(file("Device.plist").objectForKey("Idiom")->stringValue(), "phone");
    EXPECT_EQ(*file("Preferences.plist").objectForKey("AppleLanguages"),
              PlistValue(PlistValue::Array{"en"}));
    // No access question has been answered yet, but the file must already be there as a
    // dictionary.
    EXPECT_TRUE(file("Privacy.plist").isDictionary());
}

TEST_F(DeviceTest, ChangesAreStoredAndUnknownKeysSurvive) {
    // Starts from the description the device wrote itself, so the strange key is added to a
    // complete file. Opening the folder again makes the device read that key before the setters
    // below store anything.
    PlistValue info = file("Device.plist");
    info.setObjectForKey("X-Later-Setting", PlistValue::Array{1, 2});
    ASSERT_TRUE(info.writeToFile(dir.file("Platform/Device.plist"), true));
    Device::useFolder(dir.path());

    // Where the test above shows a default, the value set here differs from it (tablet for phone,
    // 7.1.2 for 6.0, no mail account for one), so falling back to defaults after the reopening
    // cannot pass.
    device().setIdiom(DeviceIdiom::Tablet);
    device().setSystemVersion("7.1.2");
    device().setHasMailAccount(false);
    device().setPreferredLanguages({"ja", "en"});
    device().setLocaleIdentifier("ja_JP");
    device().setTimeZoneName("Asia/Tokyo");
    device().setAccessStatus("calendars", AccessStatus::Denied);

    Device::useFolder(dir.path()); // read back from the files
    EXPECT_EQ(device().idiom(), DeviceIdiom::Tablet);
    EXPECT_EQ(device().systemVersion(), "7.1.2");
    // The number is made of the first two parts of the version: "7.1.2" gives 7.1.
    EXPECT_DOUBLE_EQ(device().systemVersionNumber(), 7.1);
    EXPECT_FALSE(device().hasMailAccount());
    EXPECT_EQ(device().preferredLanguages(), (std::vector<std::string>{"ja", "en"}));
    EXPECT_EQ(device().localeIdentifier(), "ja_JP");
    EXPECT_EQ(device().timeZoneName(), "Asia/Tokyo");
    EXPECT_EQ(device().accessStatus("calendars"), AccessStatus::Denied);
    // An answer for one service leaves the others unanswered.
    EXPECT_EQ(device().accessStatus("contacts"), AccessStatus::NotDetermined);
    // The unknown key must come through with its value intact, an array of two integers, after the
    // device has stored its own changes.
    EXPECT_EQ(*file("Device.plist").objectForKey("X-Later-Setting"), PlistValue(PlistValue::Array{1, 2}));
}

TEST_F(DeviceTest, AccessAnswersWrittenByHandAreUnderstood) {
    PlistValue privacy;
    privacy.setObjectForKey("contacts", "authorized");
    // Statuses may stand in the file as words or as numbers; 2 has to read as Denied, as the table
    // below expects.
    privacy.setObjectForKey("calendars", 2); // the status's number
    privacy.setObjectForKey("reminders", "restricted");
    privacy.setObjectForKey("photos", "sometimes"); // not a status
    ASSERT_TRUE(privacy.writeToFile(dir.file("Platform/Privacy.plist"), true));
    Device::useFolder(dir.path());
    struct Case {
        const char* service;
        AccessStatus expected;
    };
    // "photos" has a word that is no status and "location" has no entry at all; both must come out
    // as NotDetermined, so a typing mistake never grants access.
    for (const Case& c : {Case{"contacts", AccessStatus::Authorized},
                          Case{"calendars", AccessStatus::Denied},
                          Case{"reminders", AccessStatus::Restricted},
                          Case{"photos", AccessStatus::NotDetermined},
                          Case{"location", AccessStatus::NotDetermined}})
        EXPECT_EQ(device().accessStatus(c.service), c.expected) << c.service;
}

// Two runs on one device: an answer given in the other run after this one started stays in
// the file when this run stores its own.
TEST_F(DeviceTest, AnAnswerKeepsTheAnswersAnotherRunStoredMeanwhile) {
    // Gives the device an answer of its own before the file changes behind its back. The folder is
    // not opened again after the other run's edit, so the device gets no hint of it.
    device().setAccessStatus("reminders", AccessStatus::Denied);
    PlistValue other = file("Privacy.plist"); // the other run reads the file, then answers
    other.setObjectForKey("contacts", "authorized");
    ASSERT_TRUE(other.writeToFile(dir.file("Platform/Privacy.plist"), true));

    // Storing has to merge with what the file holds now. Writing out just the two answers this run
    // gave, reminders and calendars, would lose the other run's contacts.
    device().setAccessStatus("calendars", AccessStatus::Denied);
    PlistValue stored = file("Privacy.plist");
    ASSERT_TRUE(stored.isDictionary());
    EXPECT_EQ(stored.objectForKey("contacts")->stringValue(), "authorized");
    EXPECT_EQ(stored.objectForKey("calendars")->stringValue(), "denied");
    EXPECT_EQ(stored.objectForKey("reminders")->stringValue(), "denied");
    // The merged answer must also show in the live device, not just in the file.
    EXPECT_EQ(device().accessStatus("contacts"), AccessStatus::Authorized);
}

TEST_F(DeviceTest, AnUnknownTimeZoneInThePreferencesIsReported) {
    PlistValue prefs = file("Preferences.plist");
    prefs.setObjectForKey("TimeZone", "Mars/Olympus_Mons");
    ASSERT_TRUE(prefs.writeToFile(dir.file("Platform/Preferences.plist"), true));
    std::vector<std::string> log;
    // The capture goes in before useFolder, because the message is logged while the folder is
    // being opened. It is taken out straight after, since the lambda refers to the local log.
    NSLogSetCapture([&](const std::string& line) { log.push_back(line); });
    Device::useFolder(dir.path());
    NSLogSetCapture(nullptr);
    // Exactly one line is expected, and the test stops here otherwise because the next check reads
    // log[0].
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("the time zone \"Mars/Olympus_Mons\" of " + dir.file("Platform/Preferences.plist") +
                          " is not known; dates and times go by GMT"),
              std::string::npos)
        << log[0];
    EXPECT_EQ(NSTimeZone::systemTimeZone()->name(), "GMT");
    EXPECT_EQ(file("Preferences.plist").objectForKey("TimeZone")->stringValue(), "Mars/Olympus_Mons")
        << "the file keeps what the person wrote";
}

TEST_F(DeviceTest, ADamagedDescriptionIsKeptAsideAndDefaultsApply) {
    // The XML breaks off after a key, with no value and no closing tags.
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>Idiom</key>";
    TemporaryFolder other;
    other.write("Platform/Preferences.plist", damaged);
    other.write("Platform/Device.plist", "\x00\x01garbage");
    Device::useFolder(other.path());
    EXPECT_EQ(device().preferredLanguages(), std::vector<std::string>{"en"});
    EXPECT_EQ(device().idiom(), DeviceIdiom::Phone);
    EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(
                  other.file("Platform/Preferences.plist.unreadable")), damaged);
    EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(
        other.file("Platform/Device.plist.unreadable")));
    // A readable file stands again under the old name, next to the one set aside.
    EXPECT_TRUE(PlistValue::dictionaryWithContentsOfFile(other.file("Platform/Preferences.plist")));

    // Damaged again: the file set aside before stays as it was.
    other.write("Platform/Preferences.plist", "second damage");
    Device::useFolder(other.path());
    EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(
                  other.file("Platform/Preferences.plist.unreadable")), damaged);
    // The name ending in .unreadable is taken by the first damaged file, so the second gets the
    // suffix .2.
    EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(
                  other.file("Platform/Preferences.plist.unreadable.2")), std::string("second damage"));
}

TEST_F(DeviceTest, ADescriptionWithANULInAKeyIsKeptAsideAndDefaultsApply) {
    const auto bytes = NSFileManager::defaultManager().contentsAtPath(
        QB_SOURCE_DIR "/tests/fuzz/regressions/plist/nul-in-nested-key.plist");
    // Stops the test when the sample cannot be read, since *bytes below needs a value.
    ASSERT_TRUE(bytes.has_value());
    TemporaryFolder other;
    for (const char* name : {"Platform/Device.plist", "Platform/Preferences.plist",
                             "Platform/Privacy.plist"})
        other.write(name, *bytes);
    // All three files hold the same bad bytes, so opening the folder has to cope with each of them
    // in one go.
    Device::useFolder(other.path());
    EXPECT_EQ(device().idiom(), DeviceIdiom::Phone);
    EXPECT_EQ(device().accessStatus("contacts"), AccessStatus::NotDetermined);
    for (const char* name : {"Platform/Device.plist", "Platform/Preferences.plist",
                             "Platform/Privacy.plist"})
        EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(other.file(name + std::string(".unreadable"))),
                  bytes) << name;
}

// A description file without end (a link to /dev/zero) or longer than any the device writes
// is set aside as a damaged one is, after reading at most the bound, and the defaults apply.
TEST_F(DeviceTest, AnEndlessOrHugeDescriptionIsSetAsideAndDefaultsApply) {
    // A well-formed property list of 20 MB: a dictionary whose one text is that long.
    PlistValue huge(PlistValue::Dictionary{});
    // Makes a wrongly accepted file visible: if the huge list were read, the idiom would be Tablet
    // and the check for Phone below would fail.
    huge.setObjectForKey("Idiom", "tablet");
    huge.setObjectForKey("Filler", std::string(20 * 1024 * 1024, 'x'));
    const std::string hugeBytes = huge.toData();
    // Guards the sample itself. If the bound were raised above these 20 MB, the file would no
    // longer be too long, and the test should stop instead of checking something else.
    ASSERT_GT(hugeBytes.size(), PlistValue::kMaxFileBytes);
    for (const char* name : {"Device.plist", "Preferences.plist", "Privacy.plist"}) {
        for (bool endless : {true, false}) {
            SCOPED_TRACE(std::string(name) + (endless ? " linked to /dev/zero" : " of 20 MB"));
            // A new folder for each of the six combinations, so no earlier set-aside file holds
            // the name ending in .unreadable.
            TemporaryFolder other;
            const std::string path = other.file("Platform/" + std::string(name));
            // Writing any file here brings the Platform folder into being; symlink does not create
            // missing parent folders.
            other.write("Platform/.keep", "");
            if (endless) ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
            else other.write("Platform/" + std::string(name), hugeBytes);
            std::vector<std::string> log;
            NSLogSetCapture([&](const std::string& line) { log.push_back(line); });
            Device::useFolder(other.path());
            NSLogSetCapture(nullptr);
            EXPECT_EQ(device().idiom(), DeviceIdiom::Phone);
            EXPECT_EQ(device().preferredLanguages(), std::vector<std::string>{"en"});
            EXPECT_EQ(device().accessStatus("contacts"), AccessStatus::NotDetermined);
            struct stat st;
            // lstat looks at the link itself. stat would follow it to /dev/zero, and S_ISLNK could
            // then not hold for the endless case.
            ASSERT_EQ(lstat((path + ".unreadable").c_str(), &st), 0) << "set aside, not lost";
            // The link must have been moved as a link, while the long file stays a regular file,
            // whose full size is checked next.
            EXPECT_EQ(S_ISLNK(st.st_mode), endless);
            if (!endless) {
                EXPECT_EQ((size_t)st.st_size, hugeBytes.size());
            }
            bool told = false;
            // Other lines may be logged too, so it is enough that one of them names the path.
            for (const auto& line : log) told = told || line.find(path + " is not a readable property list") != std::string::npos;
            EXPECT_TRUE(told);
            // The device goes on: an answer is kept in a new file of its own.
            device().setAccessStatus("contacts", AccessStatus::Authorized);
            EXPECT_EQ(device().accessStatus("contacts"), AccessStatus::Authorized);
        }
    }
}

TEST_F(DeviceTest, PromptsAnswerWithTheDefaultUntilAPresenterIsInstalled) {
    // -1 is the index of no button, so a prompt that never answers is noticed.
    int answer = -1;
    // The last argument is the index of the default button. With no presenter the callback must
    // have run with 1, "OK", by the time showPrompt returns.
    device().showPrompt("Allow?", "Quillbook would like to access your contacts.",
                        {"Don't Allow", "OK"}, [&](int i) { answer = i; }, 1);
    EXPECT_EQ(answer, 1);
    std::vector<std::string> shownButtons;
    // The presenter answers 0 although the default is still 1, and answer holds 1 from before. A
    // final 0 can therefore come from the presenter alone.
    device().setPromptPresenter([&](const std::string&, const std::string&,
                                    const std::vector<std::string>& buttons,
                                    std::function<void(int)> done) {
        shownButtons = buttons;
        done(0);
    });
    device().showPrompt("Allow?", "", {"Don't Allow", "OK"}, [&](int i) { answer = i; }, 1);
    // The presenter refers to the local shownButtons, so it is removed before that goes out of
    // scope.
    device().setPromptPresenter(nullptr);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(shownButtons, (std::vector<std::string>{"Don't Allow", "OK"}));
}

} // namespace
