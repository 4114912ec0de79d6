// Dispatch queues, dispatch_once and detached threads.
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include "foundation/Dispatch.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"

namespace {

// Runs blocks on serial, global and main queues, through dispatch_once and on detached threads,
// and checks their order, their overlap and the thread they run on. Blocks record what they see in
// locals captured by reference, so a test has to wait for its blocks before it returns. It does so
// with dispatch_sync, by joining threads or by running the main loop. Expectations are then
// checked on the main thread.
class DispatchTest : public testing::Test {
protected:
    // Fails the test if work is still left over, so that it cannot run into the next one. The
    // test's own locals are already gone at this point.
    void TearDown() override { EXPECT_TRUE(runMainLoopUntilIdle(10)); }
};

TEST_F(DispatchTest, SerialQueueRunsBlocksOneAtATimeInOrderOffTheMainThread) {
    auto q = dispatch_queue_create("serial", DISPATCH_QUEUE_SERIAL);
    std::vector<int> order; // only the queue touches it
    std::atomic<int> inside{0}, overlaps{0};
    std::set<std::thread::id> threads;
    std::atomic<bool> onMain{false};
    for (int i = 0; i < 200; ++i) {
        dispatch_async(q, [&, i] {
            // fetch_add returns the count before adding, so anything but 0 means another block was
            // still inside.
            if (inside.fetch_add(1) != 0) ++overlaps;
            onMain = onMain || NSThread::isMainThread();
            threads.insert(std::this_thread::get_id());
            order.push_back(i);
            inside.fetch_sub(1);
        });
    }
    int count = 0;
    // Queued last, this block sees all 200 entries. Once it has returned, the main thread may read
    // the unlocked vector and set.
    dispatch_sync(q, [&] { count = (int)order.size(); });
    EXPECT_EQ(count, 200) << "dispatch_sync returns after everything queued before it";
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_FALSE(onMain);
}

TEST_F(DispatchTest, SyncOntoTheSerialQueueFromItsOwnBlockDoesNotHang) {
    auto q = dispatch_queue_create("reentrant", DISPATCH_QUEUE_SERIAL);
    std::atomic<bool> innerRan{false};
    // The outer block holds the queue while it waits for the inner one. An inner dispatch_sync
    // that merely queued its block would wait forever.
    dispatch_sync(q, [&] { dispatch_sync(q, [&] { innerRan = true; }); });
    EXPECT_TRUE(innerRan);
}

TEST_F(DispatchTest, AReleasedSerialQueueStillRunsWhatItWasGiven) {
    std::atomic<int> ran{0};
    {
        // The handle goes out of scope while blocks are still waiting: 50 sleeps of half a
        // millisecond take at least 25 ms one after another.
        auto q = dispatch_queue_create("released", DISPATCH_QUEUE_SERIAL);
        for (int i = 0; i < 50; ++i)
            dispatch_async(q, [&] {
                NSThread::sleepForTimeInterval(0.0005);
                ++ran;
            });
    }
    // Nothing else waits for the blocks, so idle has to include work on a queue whose handle is
    // gone.
    EXPECT_TRUE(runMainLoopUntilIdle(10));
    EXPECT_EQ(ran, 50);
}

TEST_F(DispatchTest, GlobalQueueRunsBlocksInParallelOffTheMainThread) {
    auto q = dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0);
    // Two blocks that each wait for the other can only finish when they run side by side.
    std::atomic<int> arrived{0};
    std::atomic<bool> onMain{false}, bothMet{true};
    for (int i = 0; i < 2; ++i) {
        dispatch_async(q, [&] {
            onMain = onMain || NSThread::isMainThread();
            ++arrived;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // The time limit lets a queue that runs blocks one by one fail through bothMet instead
            // of hanging the test.
            while (arrived < 2 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            if (arrived < 2) bothMet = false;
        });
    }
    EXPECT_TRUE(runMainLoopUntilIdle(10));
    EXPECT_TRUE(bothMet);
    EXPECT_FALSE(onMain);
}

TEST_F(DispatchTest, JobPostsItsEndToTheMainQueue) {
    auto q = dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0);
    bool done = false; // main thread only
    dispatch_async(q, [&] {
        int sum = 0;
        for (int i = 1; i <= 100; ++i) sum += i;
        // sum is copied because the job's local is gone when the main queue runs this; done is
        // captured by reference and needs no lock, as the main thread alone touches it.
        dispatch_async(dispatch_get_main_queue(), [&done, sum] { done = sum == 5050; });
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return done; }));
}

TEST_F(DispatchTest, OnceRunsExactlyOnceAndEveryCallerSeesItsResult) {
    for (int round = 0; round < 20; ++round) {
        // Each round needs a fresh token, since a used one would not run its block again.
        dispatch_once_t once;
        std::atomic<int> calls{0};
        int value = 0; // written only inside the once block
        std::atomic<bool> go{false};
        std::atomic<int> sawValue{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 16; ++t) {
            // The threads spin until go is set, so that all 16 reach dispatch_once at nearly the
            // same time.
            threads.emplace_back([&] {
                while (!go) std::this_thread::yield();
                dispatch_once(&once, [&] {
                    ++calls;
                    NSThread::sleepForTimeInterval(0.001); // others arrive meanwhile
                    value = 42;
                });
                // value is a plain int, so this read relies on dispatch_once returning after the
                // block has finished, in waiting threads too.
                if (value == 42) ++sawValue;
            });
        }
        go = true;
        for (auto& t : threads) t.join();
        ASSERT_EQ(calls, 1) << "round " << round;
        ASSERT_EQ(sawValue, 16) << "a caller returned before the block had finished";
    }
}

TEST_F(DispatchTest, MainThreadIsTheMarkedOneAndJobsAreCounted) {
    EXPECT_TRUE(NSThread::isMainThread());
    // jobIsMain starts as true, so a job must have run and found itself off the main thread for
    // the last check to pass.
    std::atomic<bool> release{false}, jobIsMain{true};
    for (int i = 0; i < 3; ++i)
        NSThread::detachNewThread([&] {
            jobIsMain = jobIsMain && NSThread::isMainThread();
            while (!release) std::this_thread::yield();
        });
    // No job can end before release is set, so the count must be 3 even if a thread has not begun
    // its block yet.
    EXPECT_EQ(NSThread::runningDetachedThreads(), 3);
    release = true;
    EXPECT_TRUE(runMainLoopUntil([] { return NSThread::runningDetachedThreads() == 0; }));
    EXPECT_FALSE(jobIsMain);
}

} // namespace
