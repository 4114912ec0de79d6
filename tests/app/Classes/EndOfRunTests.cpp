// The end of a run, however it comes (quit, the end of the input, SIGTERM, SIGINT), keeps what
// the screens on show keep when they close: a Settings change made just before is there at the
// next launch.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include "foundation/PlistValue.h"
#include "support/TemporaryFolder.h"

namespace {

const std::string kBinary = std::string(QB_BINARY_DIR) + "/quillbook";

// The program reading `input` from a pipe, as a person's terminal session; with a signal, the
// pipe stays open and the signal comes once the screen shows `shownFirst`. Its exit status.
int session(const std::string& device, const std::string& input, int signal, const std::string& shownFirst) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(in[1]);
        close(out[0]);
        execl(kBinary.c_str(), kBinary.c_str(), "run", "--device", device.c_str(), "--language", "en", nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (write(in[1], input.data(), input.size()) != (ssize_t)input.size()) return -1;
    if (signal == 0) close(in[1]);
    std::string seen;
    char buf[4096];
    ssize_t n;
    bool sent = false;
    // A program that waits for more than a minute without a word is ended, and the case fails.
    pollfd ready{out[0], POLLIN, 0};
    while (poll(&ready, 1, 60000) == 1 && (n = read(out[0], buf, sizeof buf)) > 0) {
        seen.append(buf, (size_t)n);
        if (signal != 0 && !sent && seen.find(shownFirst) != std::string::npos) {
            kill(pid, signal);
            sent = true;
        }
    }
    close(out[0]);
    int status = 0;
    if (signal != 0 && !sent) { // the screen never showed it: no end by the signal to see
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    if (signal != 0) close(in[1]);
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 600) { // 30 seconds
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(50000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(EndOfRun, ASettingsChangeJustBeforeTheEndIsKept) {
    if (access(kBinary.c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built: " << kBinary;
    struct Case {
        const char* name;
        const char* ending;
        int signal;
    };
    const std::string extensive = "2.2 Extensive \xE2\x9C\x93";
    for (const Case& c : {Case{"quit", "quit\n", 0}, Case{"the end of the input", "", 0},
                          Case{"SIGTERM", "", SIGTERM}, Case{"SIGINT", "", SIGINT}}) {
        TemporaryFolder base;
        const std::string device = base.file("device");
        const std::string change = "alert \"OK\"\ntab \"Settings\"\nrow 2 2\ndump\n";
        EXPECT_EQ(session(device, change + c.ending, c.signal, extensive), 0) << c.name;
        // What the next launch reads.
        const auto settings = PlistValue::readFromFile(device + "/Library/MySetup.plist");
        const PlistValue::Dictionary* d = settings ? settings->dictionaryValue() : nullptr;
        ASSERT_TRUE(d && d->count("lookForDuplicatesExtensive")) << c.name;
        EXPECT_EQ(d->at("lookForDuplicatesExtensive").boolValue(), std::optional<bool>(true)) << c.name;
    }
}

} // namespace
