// NSLog's line format and capture, and the process-exit hook.
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <thread>
#include <vector>
#include "foundation/NSLog.h"

namespace {

// Checks the form of log lines, where they go, and that a process exit can be intercepted. The
// capture and the exit hook are shared settings that outlast a test, and the callbacks here write
// to local variables, so each test that installs one sets it back to null before it returns.
TEST(NSLogTest, WritesOneTimestampedLinePerCallToStandardError) {
    testing::internal::CaptureStderr();
    NSLog("merged 3 contacts");
    NSLog("line ending already\n");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_THAT(out, testing::MatchesRegex(
        "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} quillbook\\[[0-9]+\\] "
        "merged 3 contacts\n"
        "[0-9-]+ [0-9:.]+ quillbook\\[[0-9]+\\] line ending already\n"));
}

TEST(NSLogTest, CaptureTakesTheLinesUntilItIsEnded) {
    std::vector<std::string> lines;
    NSLogSetCapture([&](const std::string& l) { lines.push_back(l); });
    NSLogf("%@ has %d numbers", std::string("Anna"), 2);
    NSLogSetCapture(nullptr);
    testing::internal::CaptureStderr();
    NSLog("after");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines, std::vector<std::string>{"Anna has 2 numbers"});
    EXPECT_THAT(out, testing::HasSubstr("after"));
}

TEST(NSLogTest, ExitHookInterceptsTheExit) {
    int status = -1;
    PlatformSetExitHook([&](int s) { status = s; });
    PlatformExit(3);
    PlatformSetExitHook(nullptr);
    EXPECT_EQ(status, 3);
}

TEST(NSLogDeathTest, WithoutAHookTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // worker threads may be running
    // The exit happens in a child process, so the test run itself goes on and can check the
    // status.
    EXPECT_EXIT(PlatformExit(7), testing::ExitedWithCode(7), "");
}

} // namespace
