#pragma once
// A test that needs a display runs its other half (a test named Child, which ctest does not
// list) in the same executable under Xvfb, with the folder for its files in
// QB_WINDOW_FRONT_CHILD.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "support/TemporaryFolder.h"

// Why the test cannot run here, or empty. Continuous integration installs Xvfb and sets
// QB_REQUIRE_XVFB: there a missing xvfb-run is a failure, not a reason to pass quietly.
inline std::string xvfbMissing() {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") == 0) return "";
    return "xvfb-run is not installed";
}
#define QB_SKIP_WITHOUT_XVFB()                                                                     \
    do {                                                                                           \
        const std::string missing = xvfbMissing();                                                 \
        if (missing.empty()) break;                                                                \
        if (std::getenv("QB_REQUIRE_XVFB")) FAIL() << missing << " (scripts/install-deps installs it)"; \
        GTEST_SKIP() << missing;                                                                   \
    } while (0)

// Runs the test `childTest` of this executable under Xvfb; its exit status (-1 when it did not
// end by itself) and what it printed.
struct XvfbChildRun {
    int status = -1;
    std::string log;
};
inline XvfbChildRun runChildUnderXvfb(const std::string& childTest, const TemporaryFolder& folder) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd = "QB_WINDOW_FRONT_CHILD='" + folder.path() + "' xvfb-run -a -s '-screen 0 1024x1024x24' '" +
                            self + "' --gtest_filter=" + childTest + " > '" + folder.file("log") + "' 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream logFile(folder.file("log"));
    XvfbChildRun run;
    run.log.assign(std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>());
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}
