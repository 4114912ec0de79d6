// The terminal front reads commands from its input and shows the screen after each one; the
// main run loop keeps turning while it waits.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <pthread.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <streambuf>
#include <thread>
#include <unistd.h>
#include "foundation/NSThread.h"
#include "platform/uikit/TestApplication.h"
#include "simulator/PipedLines.h"
#include "simulator/ScriptRunner.h"
#include "simulator/TerminalFront.h"
#include "uikit/UIAlertView.h"
#include "support/SimulatorRun.h"
#include "support/TemporaryFolder.h"

using namespace testapp;

namespace {

// Runs the terminal front with `input` as its standard input; returns what it printed.
std::string runTerminal(const std::string& input) {
    int fds[2];
    if (pipe(fds) != 0) return "(no pipe)";
    // Written by another thread: more than a pipe holds may be fed.
    std::thread feeder([&] {
        for (size_t done = 0; done < input.size();) {
            ssize_t n = write(fds[1], input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += (size_t)n;
        }
        close(fds[1]);
    });
    int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    clearerr(stdin);
    testing::internal::CaptureStdout();
    TerminalFront().run();
    std::string out = testing::internal::GetCapturedStdout();
    feeder.join();
    dup2(saved, STDIN_FILENO);
    close(saved);
    clearerr(stdin);
    return out;
}

// A tap on a row starts a job whose end, a moment later, shows "Found 3 duplicates".
void startsAJobOnSelect(ListScreen& screen) {
    screen.onSelect = [](ListScreen& list, long) {
        ListScreen* shown = &list;
        NSThread::detachNewThread([shown] {
            NSThread::sleepForTimeInterval(0.2);
            performSelectorOnMainThread([shown] {
                shown->rows = {"Found 3 duplicates"};
                shown->tableView()->reloadData();
            }, false);
        });
    };
}

class TerminalFrontTest : public testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
        auto& app = UIApplication::sharedApplication();
        app.setDelegate(std::make_shared<AppDelegate>());
        app.finishLaunching();
    }
    void TearDown() override { resetUIKit(); }
    ListScreen& contacts() {
        auto nav = std::static_pointer_cast<UINavigationController>(appDelegate()->tabBarController->viewControllers()[0]);
        return *std::static_pointer_cast<ListScreen>(nav->viewControllers()[0]);
    }
};

TEST_F(TerminalFrontTest, ShowsTheScreenAfterEachCommandAndHelpListsThem) {
    std::string out = runTerminal("row 7 7\nrow 0 1\nhelp\nquit\ntab \"Groups\"\n");
    EXPECT_NE(out.find("Navigation: Contacts"), std::string::npos) << out;
    EXPECT_NE(out.find("Name: Carl Dahl"), std::string::npos) << "the screen after the row: " << out;
    EXPECT_NE(out.find("swipe S R"), std::string::npos) << "help: " << out;
    EXPECT_NE(out.find("There is no row 7 7"), std::string::npos) << "a failure is shown and the front goes on";
    EXPECT_EQ(appDelegate()->tabBarController->selectedIndex(), 0u) << "nothing after quit runs";
}

// The end of a pipe is the end of the run; a last line without its line end still runs.
TEST_F(TerminalFrontTest, TheEndOfThePipeQuitsAfterTheLastLine) {
    std::string out = runTerminal("row 0 1\r\ntab \"Groups\"");
    EXPECT_NE(out.find("Name: Carl Dahl"), std::string::npos) << "a line ending in \\r\\n runs: " << out;
    EXPECT_EQ(appDelegate()->tabBarController->selectedIndex(), 1u) << out;
}

// A line holding a NUL byte or longer than the bound is refused whole; the next line runs.
TEST_F(TerminalFrontTest, LinesWithANulOrPastTheBoundAreRefused) {
    const std::string longLine = "tab \"" + std::string(TerminalFront::kMaxLineBytes + 10, 'G') + "\"\n";
    std::string out = runTerminal(std::string("tab \"Gro\0ups\"\n", 14) + longLine + "row 0 2\n");
    EXPECT_NE(out.find("The line holds a NUL byte; it was not run"), std::string::npos) << out.substr(0, 2000);
    EXPECT_NE(out.find("The line is longer than 65536 bytes; it was not run"), std::string::npos);
    EXPECT_EQ(out.find("GGGG"), std::string::npos) << "nothing of the long line is run or echoed";
    EXPECT_EQ(appDelegate()->tabBarController->selectedIndex(), 0u);
    EXPECT_NE(out.find("Name: Eva Fisk"), std::string::npos) << "the line after them runs";
}

// On a terminal libedit edits the line; a NUL byte or a line past the bound never reaches it.
TEST_F(TerminalFrontTest, OnATerminalLinesWithANulOrPastTheBoundAreRefused) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    // The long line first: while a line runs the terminal is briefly in line mode again.
    const std::string input = "tab \"" + std::string(TerminalFront::kMaxLineBytes + 10, 'G') + "\"\r" +
                              std::string("tab \"Gro\0ups\"\r", 14) + "row 0 2\rquit\r";
    std::thread typist([&] {
        // Typed once libedit reads keys one by one: a terminal in line mode keeps 4095 bytes a line.
        termios modes;
        for (int i = 0; i < 500 && tcgetattr(slave, &modes) == 0 && (modes.c_lflag & ICANON); ++i) usleep(10000);
        for (size_t done = 0; done < input.size();) {
            ssize_t n = write(master, input.data() + done, std::min<size_t>(input.size() - done, 512));
            if (n <= 0) break;
            done += (size_t)n;
        }
    });
    std::atomic<bool> ended{false};
    std::thread echoes([&] { // what the terminal shows of itself is read and dropped
        char buffer[4096];
        while (!ended) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
        }
    });
    int saved = dup(STDIN_FILENO);
    dup2(slave, STDIN_FILENO);
    testing::internal::CaptureStdout();
    TerminalFront().run();
    std::string out = testing::internal::GetCapturedStdout();
    dup2(saved, STDIN_FILENO);
    close(saved);
    typist.join();
    ended = true;
    echoes.join();
    close(slave);
    close(master);
    EXPECT_NE(out.find("The line holds a NUL byte; it was not run"), std::string::npos) << out.substr(0, 3000);
    EXPECT_NE(out.find("The line is longer than 65536 bytes; it was not run"), std::string::npos);
    EXPECT_EQ(appDelegate()->tabBarController->selectedIndex(), 0u);
    EXPECT_NE(out.find("Name: Eva Fisk"), std::string::npos) << "the line after them runs";
}

// A stream that keeps what is written and lets another thread wait for a text in it.
class WatchedOutput : public std::streambuf {
public:
    bool waitFor(const std::string& text, double seconds) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, std::chrono::duration<double>(seconds),
                                 [&] { return text_.find(text) != std::string::npos; });
    }
    std::string text() {
        std::lock_guard<std::mutex> g(lock_);
        return text_;
    }

private:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            std::lock_guard<std::mutex> g(lock_);
            text_.push_back((char)c);
        }
        changed_.notify_all();
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        {
            std::lock_guard<std::mutex> g(lock_);
            text_.append(s, (size_t)n);
        }
        changed_.notify_all();
        return n;
    }
    std::mutex lock_;
    std::condition_variable changed_;
    std::string text_;
};

// A row starts a job; its result reaches the screen while the front waits for the next line,
// without a `wait` command.
TEST_F(TerminalFrontTest, AJobsResultShowsWhileTheFrontWaitsForInput) {
    startsAJobOnSelect(contacts());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    WatchedOutput watched;
    std::ostream out(&watched);
    std::atomic<bool> sawResult{false};
    std::thread typist([&] {
        std::string line = "row 0 0\n";
        if (write(fds[1], line.data(), line.size()) != (ssize_t)line.size()) return;
        sawResult = watched.waitFor("Found 3 duplicates", 10);
        line = "quit\n";
        if (write(fds[1], line.data(), line.size()) != (ssize_t)line.size()) return;
        close(fds[1]);
    });
    TerminalFront(fds[0], out).run();
    typist.join();
    close(fds[0]);
    EXPECT_TRUE(sawResult) << watched.text();
}

// A pipe whose last line starts a job ends with the job's result on screen, not with the busy
// screen of its start.
TEST_F(TerminalFrontTest, APipeEndingWhileAJobRunsPrintsTheResult) {
    startsAJobOnSelect(contacts());
    std::string out = runTerminal("row 0 0\n");
    EXPECT_NE(out.find("Found 3 duplicates"), std::string::npos) << out;
    EXPECT_EQ(NSThread::runningDetachedThreads(), 0);
}

// A pipe is a script: the line after one that started a job meets the job's end, as after
// `wait`, and the result is printed before the line runs.
TEST_F(TerminalFrontTest, APipedLineWaitsForTheJobsTheLinesBeforeItStarted) {
    startsAJobOnSelect(contacts());
    std::string out = runTerminal("row 0 0\nexpect \"Found 3 duplicates\"\ntab \"Groups\"\n");
    EXPECT_EQ(out.find("does not show"), std::string::npos) << out;
    const size_t result = out.find("Found 3 duplicates");
    ASSERT_NE(result, std::string::npos) << out;
    EXPECT_EQ(appDelegate()->tabBarController->selectedIndex(), 1u) << out;
}

// Held lines wait in order, across reads and past the end of the input, which comes after the
// last of them; a part line past the bound behind them is refused without touching them.
TEST(PipedLinesHold, HeldLinesRunInOrderOnceTheHoldLetsGoAndTheEndComesAfterThem) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    PipedLines lines(fds[0]);
    bool holding = true;
    lines.setHold([&] { return holding; });
    std::vector<std::string> ran, refused;
    auto run = [&](const std::string& l) { return ran.push_back(l), true; };
    auto refuse = [&](const std::string& why) { refused.push_back(why); };
    // More than a pipe holds: written by another thread.
    const std::string first = "first\nsecond\n" + std::string(ScriptRunner::kMaxLineBytes + 10, 'x');
    std::thread writer([&] {
        for (size_t done = 0; done < first.size();) {
            const ssize_t n = write(fds[1], first.data() + done, first.size() - done);
            if (n <= 0) break;
            done += (size_t)n;
        }
    });
    while (refused.empty()) ASSERT_TRUE(lines.read(run, refuse));
    writer.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"first"})) << "the second waits";
    EXPECT_EQ(refused, (std::vector<std::string>{ScriptRunner::tooLongText()}));
    const std::string rest = "xx\nthird";
    ASSERT_EQ(write(fds[1], rest.data(), rest.size()), (ssize_t)rest.size());
    close(fds[1]);
    ASSERT_TRUE(lines.read(run, refuse)) << "the rest of the long line, dropped";
    EXPECT_TRUE(lines.read(run, refuse)) << "the end of the input, but lines wait";
    EXPECT_TRUE(lines.holdsLines());
    EXPECT_EQ(ran.size(), 1u);
    holding = false;
    EXPECT_FALSE(lines.runHeld(run, refuse)) << "the end, after the last held line";
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(refused.size(), 1u);
    close(fds[0]);
}

// With an alert on top, a tap or a button's title typed as a command names the command that
// answers it; a tab that is not there is named with the tabs that are.
TEST_F(TerminalFrontTest, FailuresNameTheCommandThatAnswersTheAlertAndTheTabsThereAre) {
    UIAlertView::make(std::string("Welcome"), std::string("Hello."), nullptr, std::string("Cancel"), {"OK"})->show();
    std::string out = runTerminal("tap \"OK\"\nOK\nrow 0 1\nalert \"OK\"\ntab \"Nowhere\"\n");
    EXPECT_NE(out.find("An alert is in the way\nTo choose the alert's button \"OK\", use alert \"OK\""), std::string::npos)
        << out;
    EXPECT_NE(out.find("Unknown command \"OK\": to choose the button \"OK\", use alert \"OK\""), std::string::npos) << out;
    EXPECT_NE(out.find("The alert on top is answered with alert \"Cancel\" or alert \"OK\""), std::string::npos) << out;
    EXPECT_NE(out.find("There is no tab \"Nowhere\"; the tabs are \"Contacts\", \"Groups\", \"Events\", \"Reminders\", "
                       "\"More\" (\"Backup\", \"Settings\", \"Help\")"),
              std::string::npos)
        << out;
}

// An expect that fails while a job started by an earlier line still runs says that a wait
// may be missing; after the wait it holds.
TEST_F(TerminalFrontTest, AnExpectBeforeAJobsEndSaysAWaitMayBeMissing) {
    startsAJobOnSelect(contacts());
    ASSERT_TRUE(ScriptRunner::execute("row 0 0").ok);
    ScriptCommandResult early = ScriptRunner::execute("expect \"Found 3 duplicates\"");
    EXPECT_FALSE(early.ok);
    EXPECT_NE(early.message.find("a job is still running (a `wait` before this line may be missing)"), std::string::npos)
        << early.message;
    ASSERT_TRUE(ScriptRunner::execute("wait").ok);
    EXPECT_TRUE(ScriptRunner::execute("expect \"Found 3 duplicates\"").ok);
    ScriptCommandResult absent = ScriptRunner::execute("expect \"Nowhere\"");
    EXPECT_EQ(absent.message.find("wait"), std::string::npos) << "no job runs: " << absent.message;
}

// Without a display `run` takes the terminal front, also from a pipe; the end of the input ends
// the application as quit does.
TEST(TerminalRun, APipedRunPrintsTheScreenAndEndsAtTheEndOfInput) {
    resetUIKit();
    registerMainInterface();
    TemporaryFolder folder;
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string input = "row 0 1\ndump\n"; // no quit
    ASSERT_EQ(write(fds[1], input.data(), input.size()), (ssize_t)input.size());
    close(fds[1]);
    int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    SimulatorRun run = runSimulator({"run", "--device", folder.file("device")});
    dup2(saved, STDIN_FILENO);
    close(saved);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Name: Carl Dahl"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    ASSERT_NE(appDelegate(), nullptr);
    EXPECT_EQ(appDelegate()->events.back(), "willTerminate");
    UIInterfaceBuilderRegistry::unregisterBuilder("MainWindow");
    resetUIKit();
}

// The headless front is chosen by name only, and says that it reads nothing and how it ends.
TEST(TerminalRun, TheHeadlessFrontSaysItReadsNoInput) {
    resetUIKit();
    registerMainInterface();
    TemporaryFolder folder;
    NSRunLoop::mainRunLoop().post([] { UIApplication::sharedApplication().terminate(); });
    SimulatorRun run = runSimulator({"run", "--front", "headless", "--device", folder.file("device")});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("the headless front reads no input; it runs until it is interrupted (Ctrl-C)"),
              std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    UIInterfaceBuilderRegistry::unregisterBuilder("MainWindow");
    resetUIKit();
}

} // namespace

namespace {

// A pseudo-terminal as the front's standard input, its echoes read and dropped.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        echoes = std::thread([this] {
            char buffer[4096];
            while (!ended) {
                pollfd p{master, POLLIN, 0};
                if (poll(&p, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
            }
        });
        saved = dup(STDIN_FILENO);
        dup2(slave, STDIN_FILENO);
    }
    ~PseudoTerminal() {
        dup2(saved, STDIN_FILENO);
        close(saved);
        ended = true;
        if (echoes.joinable()) echoes.join();
        close(slave);
        close(master);
    }
    bool ok() const { return master >= 0 && slave >= 0; }
    // Waits until libedit reads keys one by one.
    void waitForKeys() const {
        termios modes;
        for (int i = 0; i < 500 && tcgetattr(slave, &modes) == 0 && (modes.c_lflag & ICANON); ++i) usleep(10000);
    }
    void type(const std::string& keys) const {
        for (size_t done = 0; done < keys.size();) {
            ssize_t n = write(master, keys.data() + done, keys.size() - done);
            if (n <= 0) break;
            done += (size_t)n;
        }
    }
    int master = -1, slave = -1;

private:
    int saved = -1;
    std::atomic<bool> ended{false};
    std::thread echoes;
};

// A paste of a line that starts a job and half of the next one: the job's result prints while
// the half line waits for its end, and the half line shows again under it, where typing goes on.
TEST_F(TerminalFrontTest, APastePrintsItsResultBeforeTheLastLineEnds) {
    startsAJobOnSelect(contacts());
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    WatchedOutput watched;
    std::ostream out(&watched);
    std::atomic<bool> sawResult{false};
    std::string afterResult;
    std::thread typist([&] {
        terminal.waitForKeys();
        terminal.type("row 0 0\rqu");
        sawResult = watched.waitFor("Found 3 duplicates", 10);
        // The half line comes back under the screen just printed.
        for (int i = 0; i < 200; ++i) {
            afterResult = watched.text();
            const size_t at = afterResult.find("Found 3 duplicates");
            if (at != std::string::npos && afterResult.find("quillbook> qu", at) != std::string::npos) break;
            usleep(10000);
        }
        terminal.type("it\r");
    });
    // libedit edits as on a terminal when it also writes to one: its echoes go to the terminal.
    std::fflush(stdout);
    const int savedOut = dup(STDOUT_FILENO);
    dup2(terminal.slave, STDOUT_FILENO);
    const int status = TerminalFront(STDIN_FILENO, out).run();
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);
    typist.join();
    EXPECT_EQ(status, 0) << "quit, typed to its end";
    EXPECT_TRUE(sawResult) << watched.text();
    const size_t result = afterResult.find("Found 3 duplicates");
    ASSERT_NE(result, std::string::npos);
    EXPECT_NE(afterResult.find("quillbook> qu", result), std::string::npos) << "the half line again" << afterResult;
}

// Ctrl-C ends the front on a line of its own and gives the terminal back its modes.
TEST_F(TerminalFrontTest, CtrlCEndsOnANewLineAndPutsBackTheModes) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    termios before;
    ASSERT_EQ(tcgetattr(terminal.slave, &before), 0);
    WatchedOutput watched;
    std::ostream out(&watched);
    const pthread_t main = pthread_self();
    std::thread typist([&] {
        terminal.waitForKeys();
        terminal.type("tab \"Gro");
        usleep(100000);
        pthread_kill(main, SIGINT);
    });
    testing::internal::CaptureStdout();
    const int status = TerminalFront(STDIN_FILENO, out).run();
    const std::string echoes = testing::internal::GetCapturedStdout();
    typist.join();
    EXPECT_EQ(status, 130);
    EXPECT_EQ(watched.text().back(), '\n') << watched.text();
    termios after;
    ASSERT_EQ(tcgetattr(terminal.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(appDelegate()->tabBarController->selectedIndex(), 0u) << "the half line did not run";
}

} // namespace
