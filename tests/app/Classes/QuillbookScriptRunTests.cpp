// The application started as the simulator starts it, from a script on a new demo device.
#include "LaunchFixture.h"
#include "addressbook/ABVCard.h"
#include "addressbook/AddressBook.h"
#include "corelocation/CLGeocoder.h"
#include "corelocation/CLPlacemark.h"
#include "corelocation/GeoNamesCityIndex.h"
#include "foundation/NSThread.h"
#include "simulator/UIApplicationMain.h"
#include "support/SimulatorRun.h"
#include "support/TemporaryFolder.h"
#include <unistd.h>

namespace {

class ScriptRunTest : public LaunchFixture {
protected:
    int runScript(const std::string& script) {
        const std::string path = folder.write("launch.txt", script);
        const std::string device = folder.file("device");
        std::vector<std::string> args{"quillbook", "script", path, "--device", device, "--demo", "--language", "en"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return UIApplicationMain((int)argv.size(), argv.data(), nullptr, nullptr);
    }
    static long contactsOnDevice() {
        ABAddressBookBeginOwnerAccess();
        long n = ABAddressBookGetPersonCount(ABAddressBookCreate());
        ABAddressBookEndOwnerAccess();
        return n;
    }
    TemporaryFolder folder;
};

TEST_F(ScriptRunTest, LaunchesReadsTheTabBarAndQuits) {
    const std::string script =
        "expect \"Alert: Welcome\"\n"
        "alert \"OK\"\n"
        "expect \"Tabs: [Duplicates] | Merge | Delete Events | Events | More\"\n"
        "tab \"More\"\n"
        "expect \"0.6 Help >\"\n"
        "quit\n";
    ASSERT_EQ(runScript(script), 0);
    EXPECT_TRUE(UIApplication::sharedApplication().isTerminated());
    const long seeded = contactsOnDevice();
    EXPECT_GT(seeded, 250) << "a new device gets the demo address book";

    // The device is no longer new: a second start with --demo adds nothing.
    ASSERT_EQ(runScript("alert \"Don't show me again\"\nquit\n"), 0);
    EXPECT_EQ(contactsOnDevice(), seeded);
    ASSERT_EQ(runScript("expect \"Tabs: [Duplicates]\"\nquit\n"), 0) << "no welcome once declined";
}

TEST_F(ScriptRunTest, AStartThatSearchesNoPlaceBuildsNoCityIndexAndTheFirstSearchBuildsIt) {
    ASSERT_EQ(runScript("alert \"OK\"\ntab \"Events\"\ndump\nquit\n"), 0);
    EXPECT_FALSE(GeoNamesCityIndex::started());
    std::vector<Ref<CLPlacemark>> found = CLGeocoder::placemarksForAddressString("Munich");
    EXPECT_TRUE(GeoNamesCityIndex::started());
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front()->locality, std::optional<std::string>("Munich"));
}

// The input may end while a job runs. The job ends before the application does: it works on
// the stores and on objects that the end of the process takes down, and its end is shown.
TEST_F(ScriptRunTest, AJobRunningAtTheEndOfTheScriptEndsBeforeTheApplication) {
    const std::string script =
        "alert \"OK\"\n"
        "grant contacts\n"
        "tab \"Merge\"\n"
        "tap \"Find\"\n"
        "quit\n";
    ASSERT_EQ(runScript(script), 0);
    EXPECT_EQ(NSThread::runningDetachedThreads(), 0) << "the find still ran after the application ended";
    const std::string screen = UIAutomation::screenText();
    EXPECT_NE(screen.find("| 2 contacts >"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("(disabled)"), std::string::npos) << "the tabs come back when the find has ended\n"
                                                            << screen;

    // A merge confirmed on the last line is carried out, not dropped with the process.
    const long before = contactsOnDevice();
    ASSERT_EQ(runScript("alert \"OK\"\ntab \"Merge\"\ntap \"Find\"\nwait\ntap \"Merge\"\nalert \"OK\"\n"), 0);
    EXPECT_EQ(NSThread::runningDetachedThreads(), 0);
    EXPECT_LT(contactsOnDevice(), before) << "the merge was dropped";
}

// Lines piped into `quillbook run`, as a person pastes a script, in the terminal and in the
// window: each waits for the jobs the lines before it started, so the tab after a find opens;
// in the terminal the welcome answered with a tap names the command that answers it.
TEST_F(ScriptRunTest, APipedRunWaitsForTheFindAndNamesTheAnswerToTheWelcome) {
    const std::string binary = std::string(QB_BINARY_DIR) + "/quillbook";
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built: " << binary;
    const bool haveXvfb = std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
    const std::string lines = folder.write("lines.txt", "tap \"OK\"\n"
                                                        "alert \"OK\"\n"
                                                        "grant contacts\n"
                                                        "tap \"Find\"\n"
                                                        "alert \"Exact Duplicates\"\n"
                                                        "tab \"Merge\"\n"
                                                        "dump\n"
                                                        "quit\n");
    struct Case {
        const char* front;
        std::string host; // what runs the program
    };
    for (const Case& c : {Case{"terminal", ""}, Case{"window", "timeout 60 xvfb-run -a -s '-screen 0 1024x1024x24' "}}) {
        SCOPED_TRACE(c.front);
        if (!c.host.empty() && !haveXvfb) continue;
        SimulatorRun run = runShell("cat " + lines + " | " + c.host + binary + " run --front " + c.front +
                                        " --demo --language en --device " + folder.file(std::string("device-") + c.front),
                                    folder.file("run.err"));
        EXPECT_EQ(run.status, 0) << run.err;
        // Failures go to the terminal's screen, and to the standard error beside the window.
        const std::string said = run.out + run.err;
        EXPECT_NE(said.find("An alert is in the way\nTo choose the alert's button \"OK\", use alert \"OK\""),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("is disabled"), std::string::npos) << said;
        // The last screen printed, the dump's: the Merge tab.
        const size_t last = run.out.rfind("Tabs: ");
        ASSERT_NE(last, std::string::npos) << run.out;
        EXPECT_EQ(run.out.compare(last, 34, "Tabs: Duplicates | [Merge] | Delet"), 0) << run.out.substr(last);
    }
}

} // namespace
