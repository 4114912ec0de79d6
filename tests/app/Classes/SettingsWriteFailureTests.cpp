// A settings write that fails: the disk is full, Library/ cannot be written, or the file cannot
// be replaced. The person is told once, on the screen and to the host, a script ends with a
// non-zero status, and the file keeps its old value, which the next launch shows.
//
// The tests run as root in continuous integration, where mode bits stop no write. The failures
// are made in ways that hold for root too: the file-size limit of the process (RLIMIT_FSIZE)
// under a settings file larger than it stands for a full disk; a folder put where the file is
// makes the final rename fail; an immutable Library/ (chattr +i) is read-only for root as well,
// and is only tried where the system allows it (otherwise mode 0555 when not root, else skipped).
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Classes/duplicates/MergeOptionTableViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "foundation/NSFileManager.h"
#include "simulator/UIApplicationMain.h"
#include "support/TemporaryFolder.h"
#include "uikit/UIAlertView.h"

namespace {

constexpr const char* kNotSaved = "The settings could not be saved; the changes apply only until the app is closed.";

PlistValue valueOf(const PlistValue& dictionary, const std::string& key) {
    const PlistValue* v = dictionary.objectForKey(key);
    return v ? *v : PlistValue();
}

std::string fileBytes(const std::string& path) {
    return NSFileManager::defaultManager().contentsAtPath(path).value_or("<none>");
}

// A file larger than the file-size limit set while the write runs: the write fails with
// "File too large" partway, as on a full disk. The limit only stops writes beyond it.
constexpr size_t kFillerBytes = 1536 * 1024;
constexpr rlim_t kFileSizeLimit = 1024 * 1024;

// One way for writes to fail, on while it lives.
class FailingWrites {
public:
    enum Kind { FullDisk, ReadOnlyLibrary, FolderInPlace };
    FailingWrites(Kind kind, const std::string& library) : kind_(kind), library_(library) {
        switch (kind) {
        case FullDisk:
            getrlimit(RLIMIT_FSIZE, &old_);
            oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
            {
                rlimit limit = old_;
                limit.rlim_cur = kFileSizeLimit;
                on_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
            }
            break;
        case ReadOnlyLibrary:
            immutable_ = std::system(("chattr +i '" + library + "' 2>/dev/null").c_str()) == 0;
            on_ = immutable_ || (geteuid() != 0 && chmod(library.c_str(), 0555) == 0);
            break;
        case FolderInPlace:
            // Kept aside, so that the old file comes back for the next launch.
            on_ = rename((library + "/MySetup.plist").c_str(), (library + "/kept").c_str()) == 0 &&
                  mkdir((library + "/MySetup.plist").c_str(), 0755) == 0;
            break;
        }
    }
    ~FailingWrites() {
        switch (kind_) {
        case FullDisk:
            setrlimit(RLIMIT_FSIZE, &old_);
            std::signal(SIGXFSZ, oldSignal_);
            break;
        case ReadOnlyLibrary:
            if (immutable_) (void)std::system(("chattr -i '" + library_ + "'").c_str());
            else chmod(library_.c_str(), 0755);
            break;
        case FolderInPlace:
            rmdir((library_ + "/MySetup.plist").c_str());
            rename((library_ + "/kept").c_str(), (library_ + "/MySetup.plist").c_str());
            break;
        }
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;
    bool on() const { return on_; }

private:
    Kind kind_;
    std::string library_;
    bool on_ = false, immutable_ = false;
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

class SettingsWriteFailure : public LaunchFixture {
protected:
    // The settings as a first run leaves them: "Do not merge conflicts", and a key of another
    // program large enough for the file-size limit.
    void storeOldSettings() {
        PlistValue d(PlistValue::Dictionary{});
        d.setObjectForKey("theMergeAction", false);
        d.setObjectForKey("deleteLinkedCard", true);
        d.setObjectForKey("notShowWelcome", true);
        d.setObjectForKey("someoneElsesFiller", std::string(kFillerBytes, 'x'));
        writeMySetup(d);
    }
    static std::vector<UIAlertView*> settingsAlerts() {
        std::vector<UIAlertView*> out;
        for (const auto& overlay : UIOverlayStack::all())
            if (auto* alert = dynamic_cast<UIAlertView*>(overlay.get()))
                if (alert->title.value_or("").find(kNotSaved) != std::string::npos) out.push_back(alert);
        return out;
    }
    static long failuresTold() { return UIApplication::sharedApplication().reportedFailureCount(); }
};

struct FailureCase {
    const char* name;
    FailingWrites::Kind kind;
    const char* reason;
};
const FailureCase kFailures[] = {
    {"a full disk", FailingWrites::FullDisk, "File too large"},
    {"a read-only Library folder", FailingWrites::ReadOnlyLibrary, ""},
    {"a folder where the file is", FailingWrites::FolderInPlace, "Is a directory"},
};

TEST_F(SettingsWriteFailure, LeavingTheSettingsTabTellsOnceAndTheNextLaunchShowsTheOldValue) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        storeOldSettings();
        const std::string before = fileBytes(SettingsFile::mySetupPath());
        QuillbookAppDelegate& app = launch();
        ASSERT_EQ(app.theMergeAction, 0);
        std::vector<std::string> told;
        UIApplication::sharedApplication().setFailureObserver([&](const std::string& t) { told.push_back(t); });
        ASSERT_TRUE(UIAutomation::tapTab("Settings"));
        ASSERT_TRUE(UIAutomation::tapRow(0, 1)); // "Merge and save conflicts in Note"
        {
            FailingWrites failing(c.kind, Device::current().libraryDirectory());
            if (!failing.on()) {
                std::cout << "[ SKIPPED  ] " << c.name << ": this system cannot make it (not root-proof here)\n";
                continue;
            }
            ASSERT_TRUE(UIAutomation::tapTab("Merge"));
            // The tab is also saved by direct calls (the merge detail screen): while the warning
            // shows, a second failure adds no second one.
            app.theMergeOptionTableViewController->viewWillDisappear(false);
        }
        EXPECT_EQ(app.theMergeAction, 1) << "the choice holds for the run";
        const auto alerts = settingsAlerts();
        ASSERT_EQ(alerts.size(), 1u) << UIAutomation::screenText();
        EXPECT_NE(alerts[0]->title->find(SettingsFile::mySetupPath()), std::string::npos) << *alerts[0]->title;
        EXPECT_NE(alerts[0]->title->find(c.reason), std::string::npos) << *alerts[0]->title;
        EXPECT_EQ(failuresTold(), 1);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], *alerts[0]->title) << "the host is told what the screen says";
        EXPECT_EQ(fileBytes(SettingsFile::mySetupPath()), before) << "the old file is whole";
        for (const auto& name : std::filesystem::directory_iterator(Device::current().libraryDirectory()))
            EXPECT_EQ(name.path().filename().string().find(".tmp-"), std::string::npos) << name.path();

        // Once the warning is gone, the next failed write is told again.
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        {
            FailingWrites failing(c.kind, Device::current().libraryDirectory());
            app.theMergeOptionTableViewController->viewWillDisappear(false);
        }
        EXPECT_EQ(settingsAlerts().size(), 1u);
        EXPECT_EQ(failuresTold(), 2);
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));

        QuillbookAppDelegate& again = relaunch();
        EXPECT_EQ(again.theMergeAction, 0) << "the stored value shows after a relaunch";
        EXPECT_TRUE(settingsAlerts().empty());
        // A write that can be made again is made, and tells nothing.
        again.theMergeAction = 1;
        again.theMergeOptionTableViewController->viewWillDisappear(false);
        EXPECT_TRUE(settingsAlerts().empty());
        EXPECT_EQ(valueOf(*mySetupFile(), "theMergeAction"), PlistValue(true));
        relaunch();
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    }
}

TEST_F(SettingsWriteFailure, EveryWriterTellsItsFailure) {
    struct Writer {
        const char* name;
        std::function<void(QuillbookAppDelegate&)> write;
    };
    const Writer writers[] = {
        {"the Settings tab", [](QuillbookAppDelegate& app) { app.theMergeOptionTableViewController->viewWillDisappear(false); }},
        {"the end of tab customizing",
         [](QuillbookAppDelegate& app) {
             app.tabBarControllerDidEndCustomizingViewControllersChanged(*app.MyTabBarController,
                                                                          app.MyTabBarController->viewControllers(), true);
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        storeOldSettings();
        const std::string before = fileBytes(SettingsFile::mySetupPath());
        QuillbookAppDelegate& app = launch();
        const long earlier = failuresTold();
        {
            FailingWrites failing(FailingWrites::FolderInPlace, Device::current().libraryDirectory());
            ASSERT_TRUE(failing.on());
            w.write(app);
        }
        EXPECT_EQ(settingsAlerts().size(), 1u);
        EXPECT_EQ(failuresTold(), earlier + 1);
        EXPECT_EQ(fileBytes(SettingsFile::mySetupPath()), before);
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    }
}

// The script front: the failure is a line on standard error and the script's status is not 0;
// the next run shows the stored value.
TEST_F(SettingsWriteFailure, AScriptThatMetAFailedWriteEndsNonZeroAndTheNextRunShowsTheOldValue) {
    TemporaryFolder folder;
    const std::string device = folder.file("device");
    auto runScript = [&](const std::string& script) {
        const std::string path = folder.write("script.txt", script);
        std::vector<std::string> args{"quillbook", "script", path, "--device", device, "--language", "en"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        resetApplication();
        return UIApplicationMain((int)argv.size(), argv.data(), nullptr, nullptr);
    };
    ASSERT_EQ(runScript("alert \"Don't show me again\"\ntab \"Settings\"\nrow 0 0\ntab \"Merge\"\nquit\n"), 0);
    // The file grows beyond the limit the next run writes under.
    const std::string file = device + "/Library/MySetup.plist";
    std::optional<PlistValue> stored = PlistValue::dictionaryWithContentsOfFile(file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(valueOf(*stored, "theMergeAction"), PlistValue(false));
    stored->setObjectForKey("someoneElsesFiller", std::string(kFillerBytes, 'x'));
    ASSERT_TRUE(stored->writeToFile(file, true));
    const std::string before = fileBytes(file);

    testing::internal::CaptureStderr();
    int status;
    {
        FailingWrites failing(FailingWrites::FullDisk, device + "/Library");
        ASSERT_TRUE(failing.on());
        status = runScript("tab \"Settings\"\nrow 0 1\ntab \"Merge\"\nexpect \"Alert: " + std::string(kNotSaved) +
                           "\"\nalert \"OK\"\nquit\n");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(status, 0) << "every line ran, but the settings were not saved";
    EXPECT_NE(err.find(std::string("quillbook: ") + kNotSaved + " cannot write " + file + ": File too large"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find(kNotSaved), err.rfind(kNotSaved)) << "told once: " << err;
    EXPECT_EQ(fileBytes(file), before);

    EXPECT_EQ(runScript("tab \"Settings\"\nexpect \"0.0 Do not merge conflicts \xE2\x9C\x93\"\nquit\n"), 0)
        << "the stored choice shows";
}

} // namespace
