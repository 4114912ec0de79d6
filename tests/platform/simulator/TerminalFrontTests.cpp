// The terminal front reads commands from its input and shows the screen after each one.
#include <gtest/gtest.h>
#include <unistd.h>
#include "platform/uikit/TestApplication.h"
#include "simulator/ScriptFront.h"

using namespace testapp;

namespace {

// Runs the terminal front with `input` as its standard input; returns what it printed.
std::string runTerminal(const std::string& input) {
    int fds[2];
    if (pipe(fds) != 0) return "(no pipe)";
    if (write(fds[1], input.data(), input.size()) != (ssize_t)input.size()) return "(short write)";
    close(fds[1]);
    int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    clearerr(stdin);
    testing::internal::CaptureStdout();
    TerminalFront().run();
    std::string out = testing::internal::GetCapturedStdout();
    dup2(saved, STDIN_FILENO);
    close(saved);
    clearerr(stdin);
    return out;
}

TEST(TerminalFront, ShowsTheScreenAfterEachCommandAndHelpListsThem) {
    Device::useTemporaryFolder();
    resetUIKit();
    auto& app = UIApplication::sharedApplication();
    app.setDelegate(std::make_shared<AppDelegate>());
    app.finishLaunching();
    std::string out = runTerminal("row 7 7\nrow 0 1\nhelp\nquit\ntab \"Groups\"\n");
    EXPECT_NE(out.find("Navigation: Contacts"), std::string::npos) << out;
    EXPECT_NE(out.find("Name: Carl Dahl"), std::string::npos) << "the screen after the row: " << out;
    EXPECT_NE(out.find("swipe S R"), std::string::npos) << "help: " << out;
    EXPECT_NE(out.find("There is no row 7 7"), std::string::npos) << "a failure is shown and the front goes on";
    EXPECT_EQ(appDelegate()->tabBarController->selectedIndex(), 0u) << "nothing after quit runs";
    resetUIKit();
}

} // namespace
