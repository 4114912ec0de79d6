// Test entry point: the test runner's thread is the platform's main thread.
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include "foundation/NSThread.h"

int main(int argc, char** argv) {
    NSThread::markMainThread();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
