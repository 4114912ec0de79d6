// The simulator's command line and a script run end to end against the test application.
#include <filesystem>
#include <gtest/gtest.h>
#include "support/SimulatorRun.h"
#include "support/TemporaryFolder.h"
#include "platform/uikit/TestApplication.h"
#include "simulator/ScriptRunner.h"
#include "simulator/UIApplicationMain.h"
#include "uikit/UIAutomation.h"

using namespace testapp;

namespace {

// Each case compares every field of the options, also those its words never mention, so a field
// left out must keep its default: an empty command line still gives the command "run", and every
// text it lacks stays empty.
TEST(SimulatorCommandLine, OptionsComeInAnyOrder) {
    struct Case {
        std::vector<std::string> args;
        std::string command, script, device, version, language;
        bool tablet;
        // The words after the command that are neither options nor option values, in their order:
        // "import a.vcf --device /d b.ics" leaves a.vcf and b.ics, because /d belongs to --device.
        std::vector<std::string> commandArgs;
    };
    const std::vector<Case> cases = {
        {{}, "run", "", "", "", "", false, {}},
        {{"--tablet", "script", "s.txt", "--device", "/d"}, "script", "s.txt", "/d", "", "", true, {}},
        {{"--language", "ja", "run", "--system-version", "5.1"}, "run", "", "", "5.1", "ja", false, {}},
        {{"--system-version", "7.1.2"}, "run", "", "", "7.1.2", "", false, {}},
        {{"import", "a.vcf", "--device", "/d", "b.ics"}, "import", "", "/d", "", "", false, {"a.vcf", "b.ics"}},
    };
    for (const auto& c : cases) {
        SimulatorOptions o;
        std::string error;
        // The assertion ends the whole test at the first refused line, since the fields below mean
        // nothing after a failed parse.
        ASSERT_TRUE(SimulatorParseCommandLine(c.args, o, &error)) << error;
        EXPECT_EQ(o.command, c.command);
        EXPECT_EQ(o.scriptPath, c.script);
        EXPECT_EQ(o.deviceFolder, c.device);
        EXPECT_EQ(o.systemVersion, c.version);
        EXPECT_EQ(o.language, c.language);
        EXPECT_EQ(o.tablet, c.tablet);
        EXPECT_EQ(o.commandArgs, c.commandArgs);
    }
}

TEST(SimulatorCommandLine, BadCommandLinesSayWhatIsWrong) {
    // Each pair holds the arguments and a part of the message they must give. The message is
    // searched, not compared, so the first version case checks the wording in full and the later
    // ones only its start. Those refuse a fourth number, 1000 as a number and an empty number
    // between two dots.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--device"}, "--device needs a folder"},
        {{"--system-version", "six"}, "--system-version needs a version of one to three numbers joined by dots"},
        {{"--system-version", "6.0.1.2"}, "--system-version needs a version"},
        {{"--system-version", "1000"}, "--system-version needs a version"},
        {{"--system-version", "6..0"}, "--system-version needs a version"},
        {{"--language", "j;rm"}, "--language needs a language code"},
        {{"--front", "web"}, "--front is one of"},
        {{"--colour"}, "unknown option --colour"},
        {{"play"}, "unknown command play"},
        {{"script"}, "script needs a file"},
        {{"run", "extra"}, "unexpected word extra"},
    };
    for (const auto& [args, says] : cases) {
        SimulatorOptions o;
        std::string error;
        EXPECT_FALSE(SimulatorParseCommandLine(args, o, &error));
        EXPECT_NE(error.find(says), std::string::npos) << error;
    }
}

// Asking for help anywhere on the line prints the usage and every option, and starts nothing.
TEST(SimulatorCommandLine, HelpPrintsTheUsageAndStartsNothing) {
    // The second line asks for help after "run", so the request has to win over a command that was
    // already read.
    for (std::vector<std::string> args : {std::vector<std::string>{"--help"},
                                          std::vector<std::string>{"--tablet", "run", "-h"}}) {
        SCOPED_TRACE(args.back());
        auto [status, out, err] = runSimulator(args);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err, "");
        // With a start position of 0, rfind can match only at the very beginning, so the usage has
        // to be the first thing printed.
        EXPECT_EQ(out.rfind("usage: quillbook", 0), 0u) << out;
        // The line break and two spaces searched before each option demand a line of its own in
        // the list; a mention within the usage line does not count.
        for (const char* option : {"--device DIR", "--tablet", "--system-version", "--language", "--front", "--demo"})
            EXPECT_NE(out.find(std::string("\n  ") + option), std::string::npos) << option << " is explained: " << out;
        // What the options accept and what a pipe does are said as they are.
        for (const char* said : {"one to three numbers joined by dots", "one a line from a pipe or a file",
                                 "the end\n                           of the input quits",
                                 "headless (reads no input", "import FILE.vcf..."})
            EXPECT_NE(out.find(said), std::string::npos) << said << ": " << out;
    }
}

TEST(ScriptWords, QuotedTextsAreOneWord) {
    std::vector<std::string> w;
    // An escaped quote inside a quoted text becomes a plain quote without ending the word, and the
    // # outside quotes drops the rest of the line, so three words remain. A caller that wants no
    // reason may pass null for the error.
    ASSERT_TRUE(ScriptRunner::splitWords(R"(switch "Show \"all\"" on  # comment)", w, nullptr));
    EXPECT_EQ(w, (std::vector<std::string>{"switch", "Show \"all\"", "on"}));
    std::string error;
    EXPECT_FALSE(ScriptRunner::splitWords(R"(tap "Find)", w, &error));
    EXPECT_EQ(error, "a text in quotes is not closed");
}

// Runs scripts through the full command line but within the test's own process. That is why a test
// can look at Device::current() and appDelegate() after the run, and why the shared UIKit state is
// reset before and after each test.
class ScriptRun : public testing::Test {
protected:
    void SetUp() override {
        resetUIKit();
        registerMainInterface();
    }
    void TearDown() override {
        UIInterfaceBuilderRegistry::unregisterBuilder("MainWindow");
        resetUIKit();
    }
    // Writes the text to script.txt, the name that error messages then show, and runs it on the
    // folder "device". Calls within one test share that device folder, and `out` and `err` hold
    // only the latest run. The extra options go last, which works because options may follow the
    // command.
    int runScript(const std::string& text, std::vector<std::string> extra = {}) {
        std::string path = folder.write("script.txt", text);
        std::vector<std::string> args{"script", path, "--device", folder.file("device")};
        args.insert(args.end(), extra.begin(), extra.end());
        SimulatorRun run = runSimulator(args);
        out = run.out;
        err = run.err;
        return run.status;
    }
    TemporaryFolder folder;
    std::string out, err;
};

TEST_F(ScriptRun, EveryLineRunsAndTheApplicationEndsProperly) {
    // The script opens Carl in row 0 1 and cancels his deletion, then swipes Anna out of row 0 0.
    // The last line would fail if it ran, so a status of 0 also proves that quit stops the
    // reading.
    int status = runScript(R"(# the contacts tab first
expect "Navigation: Contacts"
row 0 1
expect "Name: Carl Dahl"
switch "Favourite" on
tap "Delete"
alert "Cancel"
back
tab "Help"
expect "< More | Help"
tab "Contacts"
swipe 0 0
grant contacts
deny calendars
memory-warning
wait
dump
quit
expect "never reached"
)");
    ASSERT_EQ(status, 0) << err;
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("device/Platform"))) << "the device folder was made";
    EXPECT_EQ(Device::current().folder(), folder.file("device"));
    EXPECT_EQ(Device::current().accessStatus("contacts"), AccessStatus::Authorized);
    EXPECT_EQ(Device::current().accessStatus("calendars"), AccessStatus::Denied);
    ASSERT_NE(appDelegate(), nullptr);
    // The whole list is compared, so a second launch, a missing warning or a second termination
    // would fail here too.
    EXPECT_EQ(appDelegate()->events, (std::vector<std::string>{"didFinishLaunching", "memoryWarning", "willTerminate"}));
    EXPECT_EQ(appDelegate()->lastAlertChoice, "Cancel");
    // Carl stood at row 1 when the script opened him; with Anna gone the dump shows him at 0.0.
    EXPECT_NE(out.find("0.0 Carl Dahl"), std::string::npos) << "dump prints the screen: " << out;
    EXPECT_EQ(out.find("Anna Berg"), std::string::npos) << "Anna was swiped away";
}

TEST_F(ScriptRun, AFailingLineStopsTheScriptWithItsNumberAndTheScreen) {
    int status = runScript("expect \"Contacts\"\n\nrow 0 9\ntap \"Never\"\n", {"--tablet"});
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("script.txt:3: There is no row 0 9"), std::string::npos) << err;
    EXPECT_NE(err.find("0.2 Eva Fisk"), std::string::npos) << err;
    EXPECT_EQ(err.find("Never"), std::string::npos);
    EXPECT_EQ(Device::current().idiom(), DeviceIdiom::Tablet);
    // A failed script still ends the application in the regular way, so the delegate hears of it.
    EXPECT_EQ(appDelegate()->events.back(), "willTerminate");
}

// The device options reach the screen, the device and the platform's texts of the run.
TEST_F(ScriptRun, DeviceOptionsShapeTheRun) {
    struct Case {
        std::vector<std::string> options;
        CGSize screen;
        const char* model;
        const char* version;
        // The script expects this text, so a wrong one turns the exit status to 1. In the last
        // case it is the platform's own "More" title in Japanese, which shows that the language
        // reached it.
        const char* shown;  // on the first screen
    };
    const std::vector<Case> cases = {
        {{}, CGSizeMake(320, 480), "iPhone", "6.0", "| More"},
        {{"--tablet"}, CGSizeMake(768, 1024), "iPad", "6.0", "| More"},
        {{"--system-version", "5.1"}, CGSizeMake(320, 480), "iPhone", "5.1", "| More"},
        {{"--language", "ja", "--tablet"}, CGSizeMake(768, 1024), "iPad", "6.0", "| その他"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "defaults" : c.options.front());
        resetUIKit();
        // Without the folder of the previous case, what a case shows can come only from its own
        // options and the defaults.
        std::filesystem::remove_all(folder.file("device"));
        ASSERT_EQ(runScript(std::string("expect \"") + c.shown + "\"\nquit\n", c.options), 0) << err;
        EXPECT_EQ(UIScreen::mainScreen().bounds().size, c.screen);
        EXPECT_EQ(UIDevice::currentDevice().model(), c.model);
        EXPECT_EQ(UIDevice::currentDevice().systemVersion(), c.version);
    }
    // The last case ran in Japanese, and the device object outlives the test, so English is put
    // back for the tests that follow.
    Device::current().setPreferredLanguages({"en"});
}

TEST_F(ScriptRun, UnknownCommandsBadWordsAndFailedScreenshotsFailClearly) {
    EXPECT_EQ(runScript("jump 3\n"), 1);
    EXPECT_NE(err.find("script.txt:1: Unknown command \"jump\""), std::string::npos) << err;
    // The hook is static and shared by every run in the process, so it is kept here and put back
    // below. The checks in between are EXPECTs, which carry on after a failure and so still reach
    // that line.
    auto hook = ScriptRunner::screenshotHook;
    // Stands in for a screenshot that fails: the runner must put this reason after its own message
    // and the path, and count the line as failed.
    ScriptRunner::screenshotHook = [](const std::string& path, std::string* why) {
        *why = "no room for " + path;
        return false;
    };
    EXPECT_EQ(runScript("shot out.png\n"), 1);
    EXPECT_NE(err.find("script.txt:1: Could not save the screenshot out.png: no room for out.png"), std::string::npos) << err;
    ScriptRunner::screenshotHook = hook;
    EXPECT_EQ(runScript("row zero 1\n"), 1);
    EXPECT_NE(err.find("Usage: row SECTION ROW"), std::string::npos) << err;
}

// A script that cannot be read, or a line the fronts refuse, fails with the reason; a folder
// given as the script is no empty script that ran.
TEST_F(ScriptRun, AnUnreadableScriptOrARefusedLineFailsWithTheReason) {
    struct Case {
        const char* name;
        std::string script;  // written to script.txt; empty: `path` is run as it is
        std::string path;
        int status;
        std::string error;
    };
    // The command, its space and the two quotes add 9 bytes to the limit, so with 65536 the line
    // has 65545 bytes before its line break.
    const std::string longLine = "expect \"" + std::string(ScriptRunner::kMaxLineBytes, 'x') + "\"\n";
    // Status 2 means that the script could not be read at all, 1 that one of its lines failed. The
    // NUL byte is appended as a character, because a string built from a plain literal would end
    // there. Both refused lines come second, after a valid dump, so the number in the message is
    // tested as well.
    const std::vector<Case> cases = {
        {"missing", "", folder.file("missing.txt"), 2, "cannot read " + folder.file("missing.txt") + ": No such file or directory"},
        {"folder", "", folder.path(), 2, "cannot read " + folder.path() + ": Is a directory"},
        {"NUL byte", std::string("dump\nexpect \"Contacts\"") + '\0' + "\nquit\n", "", 1, "script.txt:2: The line holds a NUL byte"},
        {"too long", "dump\n" + longLine + "quit\n", "", 1, "script.txt:2: The line is longer than 65536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetUIKit();
        int status;
        if (c.script.empty()) {
            // These paths are passed directly, since runScript would write a readable script.txt
            // and run that instead. `err` is filled by hand so that the check below serves both
            // branches.
            SimulatorRun run = runSimulator({"script", c.path, "--device", folder.file("device")});
            status = run.status;
            err = run.err;
        } else {
            status = runScript(c.script);
        }
        EXPECT_EQ(status, c.status);
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
}

// A script saved with a byte-order mark and Windows line ends runs as written.
TEST_F(ScriptRun, AScriptWithAByteOrderMarkAndWindowsLineEndsRuns) {
    // The mark is a literal of its own because a hex escape takes in every hex digit after it:
    // joined to "expect", the last escape would swallow the "e".
    EXPECT_EQ(runScript("\xEF\xBB\xBF" "expect \"Contacts\"\r\nrow 0 1\r\nexpect \"Name: Carl Dahl\"\r\nquit\r\n"), 0) << err;
}

TEST_F(ScriptRun, AccessPromptsShowAsAlerts) {
    std::string path = folder.file("device");
    Device::useFolder(path);
    // Must come before showPrompt, so that the device's question appears as an alert that
    // UIAutomation can read and answer.
    UIAlertView::installAsPromptPresenter();
    int answer = -1;
    // The callback receives the position of the chosen button in this list: 0 for "Don't Allow", 1
    // for "OK". The starting value of -1 would show that nobody answered.
    Device::current().showPrompt("\"Quillbook\" Would Like to Access Your Contacts", "",
                                 {"Don't Allow", "OK"}, [&](int i) { answer = i; });
    EXPECT_NE(UIAutomation::screenText().find("Buttons: [Don't Allow] [OK]"), std::string::npos);
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_EQ(answer, 1);
}

} // namespace

namespace {

class FactoryDelegate : public UIApplicationDelegate {
public:
    // Static because UIApplicationMain makes the delegate through the registered factory, and the
    // test never holds the object.
    static inline std::vector<std::string> calls;
    void applicationDidFinishLaunching(UIApplication&) override { calls.push_back("launched"); }
    void applicationWillTerminate(UIApplication&) override { calls.push_back("terminated"); }
};

TEST_F(ScriptRun, WithoutAMainInterfaceTheNamedDelegateClassIsMade) {
    // Takes away the interface that SetUp registered, so the application can start only through
    // the delegate class named in the call.
    UIInterfaceBuilderRegistry::unregisterBuilder("MainWindow");
    static UIApplicationDelegateRegistration registration("FactoryDelegate",
                                                          [] { return std::make_shared<FactoryDelegate>(); });
    std::string path = folder.write("quit.txt", "quit\n");
    std::string device = folder.file("device");
    // A real argument vector starts with the program's name, unlike the lists given to
    // runSimulator.
    std::vector<std::string> args{"quillbook", "--language", "ja", "script", path, "--device", device,
                                  "--system-version", "5.1"};
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which therefore must stay unchanged and alive
    // through both calls below.
    for (auto& a : args) argv.push_back(a.data());
    FactoryDelegate::calls.clear();
    EXPECT_EQ(UIApplicationMain((int)argv.size(), argv.data(), nullptr, "FactoryDelegate"), 0);
    EXPECT_EQ(FactoryDelegate::calls, (std::vector<std::string>{"launched", "terminated"}));
    EXPECT_EQ(Device::current().preferredLanguages().front(), "ja");
    // The language alone was given; the region JP follows from it.
    EXPECT_EQ(Device::current().localeIdentifier(), "ja_JP");
    EXPECT_EQ(Device::current().systemVersion(), "5.1");
    // Neither an interface nor a known delegate: a clear failure.
    testing::internal::CaptureStderr();
    // The arguments are the same as before, so the unknown class name is the only reason for the
    // failure.
    EXPECT_EQ(UIApplicationMain((int)argv.size(), argv.data(), nullptr, "NoSuchDelegate"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no main interface and no application delegate named NoSuchDelegate"),
              std::string::npos);
}

} // namespace
