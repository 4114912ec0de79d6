// The main run loop: ordering of posted work, waiting for the main thread, nesting, stopping,
// poll sources and timers.
#include <gtest/gtest.h>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include <poll.h>
#include "foundation/Dispatch.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "foundation/NSTimer.h"

namespace {

// Drives the process-wide main run loop from the main thread while worker threads, timers and poll
// sources feed it. Tests queue closures that record what ran, pump the loop with runMainLoopUntil,
// runMainLoopUntilIdle, runOnce or run, and then compare the record with the expected order.
// Closures capture test locals by reference, so a test has to get them run, or cancel them, before
// its body returns. The loop is shared by all tests, so TearDown drains it before the next one
// starts.
class RunLoopTest : public testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(runMainLoopUntilIdle(10)); }
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
};

TEST_F(RunLoopTest, WorkPostedFromSeveralThreadsRunsOnMainInEachThreadsOrder) {
    constexpr int kThreads = 8, kPerThread = 500;
    // No lock is needed: the closures run on the main thread, and so does the predicate that reads
    // the size while pumping.
    std::vector<std::pair<int, int>> seen; // (thread, sequence), only touched on main
    std::atomic<bool> offMain{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the new thread is already
        // running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                auto post = [&, t, i] {
                    if (!NSThread::isMainThread()) offMain = true;
                    seen.emplace_back(t, i);
                };
                // Both ways onto the main queue share one order.
                if (i % 2) loop.post(post);
                else dispatch_async(dispatch_get_main_queue(), post);
            }
        });
    }
    // Joining before pumping means all 8 * 500 = 4000 closures are queued before the first one
    // runs, so posting must not block on the main thread.
    for (auto& t : threads) t.join();
    ASSERT_TRUE(runMainLoopUntil([&] { return seen.size() == kThreads * kPerThread; }));
    EXPECT_FALSE(offMain);
    // A missing key starts at 0, the first sequence number of each thread. Threads may interleave
    // freely: (2,0), (5,0), (2,1) passes, while (2,1) before (2,0) fails. Setting next to i + 1
    // after a mismatch keeps one gap from failing every later entry.
    std::map<int, int> next;
    for (auto [t, i] : seen) {
        EXPECT_EQ(next[t], i) << "thread " << t;
        next[t] = i + 1;
    }
}

TEST_F(RunLoopTest, NestedLoopCarriesOnWithTheClosuresInLine) {
    // A closure that waits for later work (a modal prompt waiting for its answer) runs a
    // nested loop; the work queued after it must run there, in order, and only once.
    std::vector<std::string> order;
    bool nestedWaitEnded = false;
    loop.post([&] {
        order.push_back("a begins");
        // The size is 1 here, so b and c must both run inside this call to bring it to 3. The
        // limit turns a loop that can't run them while nested into a false result instead of a
        // hang.
        nestedWaitEnded = runMainLoopUntil([&] { return order.size() >= 3; }, 5);
        order.push_back("a ends");
    });
    loop.post([&] { order.push_back("b"); });
    loop.post([&] { order.push_back("c"); });
    ASSERT_TRUE(runMainLoopUntil([&] { return order.size() == 4; }));
    // One more pump gives a closure that was run while nested, but left in the outer queue, the
    // chance to show up as a fifth entry.
    runMainLoopUntilIdle(5);
    EXPECT_TRUE(nestedWaitEnded);
    EXPECT_EQ(order, (std::vector<std::string>{"a begins", "b", "c", "a ends"}));
}

TEST_F(RunLoopTest, WorkPostedWhileRunningWaitsForTheNextPass) {
    int ran = 0;
    loop.post([&] {
        ++ran;
        loop.post([&] { ++ran; });
    });
    // The first pass takes only what was queued when it began: ran becomes 1 and the inner closure
    // stays in line, so the loop isn't idle. The second pass brings ran to 2.
    loop.runOnce(1);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(loop.isIdle());
    loop.runOnce(1);
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(loop.isIdle());
}

TEST_F(RunLoopTest, PerformOnMainThreadFromTheMainThread) {
    struct Case {
        const char* name;
        bool wait;
        bool ranBeforeThePump;
    };
    for (const Case& c : {Case{"waiting runs inline", true, true},
                          Case{"not waiting is queued", false, false}}) {
        bool ran = false;
        // With wait set, queueing would deadlock, since the main thread would wait for a loop that
        // only it can pump. The closure therefore has to run before the call returns.
        performSelectorOnMainThread([&] { ran = true; }, c.wait);
        EXPECT_EQ(ran, c.ranBeforeThePump) << c.name;
        EXPECT_TRUE(runMainLoopUntil([&] { return ran; })) << c.name;
    }
    bool ran = false;
    dispatch_sync(dispatch_get_main_queue(), [&] { ran = true; });
    EXPECT_TRUE(ran) << "dispatch_sync to the main queue on the main thread runs inline";
}

TEST_F(RunLoopTest, WaitingFromAWorkerBlocksUntilTheMainLoopHasRunTheWork) {
    for (bool useDispatch : {false, true}) {
        std::atomic<bool> ran{false}, returned{false}, ranBeforeReturn{false},
            ranOnMain{false};
        std::thread worker([&] {
            auto work = [&] {
                ranOnMain = NSThread::isMainThread();
                ran = true;
            };
            if (useDispatch) dispatch_sync(dispatch_get_main_queue(), work);
            else performSelectorOnMainThread(work, true);
            // Read straight after the blocking call, so it is false if that call came back before
            // the work had run.
            ranBeforeReturn = ran.load();
            returned = true;
        });
        // Nobody pumps the main queue yet, so the worker must still be waiting.
        NSThread::sleepForTimeInterval(0.05);
        // A worker that is slow to start can't make these two checks fail; only a call that
        // returns, or work that runs, without a pump can.
        EXPECT_FALSE(returned) << useDispatch;
        EXPECT_FALSE(ran) << useDispatch;
        // The pump has to come before join: the worker is blocked until its closure runs here, so
        // joining first would hang.
        EXPECT_TRUE(runMainLoopUntil([&] { return returned.load(); })) << useDispatch;
        worker.join();
        EXPECT_TRUE(ranBeforeReturn) << useDispatch;
        EXPECT_TRUE(ranOnMain) << useDispatch;
    }
}

TEST_F(RunLoopTest, RunMainLoopUntilGivesUpAtTheTimeout) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runMainLoopUntil([] { return false; }, 0.1));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound shows that the whole timeout was waited out. The upper one is loose so that
    // a busy machine doesn't fail the test.
    EXPECT_GE(took, 0.1);
    EXPECT_LT(took, 5.0);
}

TEST_F(RunLoopTest, PredicateSetByAnotherThreadWithoutPostingIsNoticed) {
    std::atomic<bool> flag{false};
    std::thread t([&] {
        NSThread::sleepForTimeInterval(0.02);
        flag = true;
    });
    // Nothing is posted when the flag changes, so the loop has to look at the predicate again by
    // itself instead of sleeping until work arrives.
    EXPECT_TRUE(runMainLoopUntil([&] { return flag.load(); }, 5));
    t.join();
}

TEST_F(RunLoopTest, IdleWaitsForDetachedJobsAndWhatTheyPostAtTheEnd) {
    std::vector<int> progress;
    std::atomic<bool> jobOnMain{true};
    NSThread::detachNewThread([&] {
        jobOnMain = NSThread::isMainThread();
        for (int i = 1; i <= 3; ++i) {
            NSThread::sleepForTimeInterval(0.01);
            // i is captured by value because the job moves on to the next number without waiting
            // for the main thread.
            performSelectorOnMainThread([&progress, i] { progress.push_back(i); }, false);
        }
    });
    // The job must be counted by the time detachNewThread returns. It sleeps for at least 30 ms in
    // total, which leaves time to see it running.
    EXPECT_EQ(NSThread::runningDetachedThreads(), 1);
    // The queue is empty during each 10 ms sleep, so idleness has to take the running job into
    // account; looking at the queue alone would end the wait too early.
    ASSERT_TRUE(runMainLoopUntilIdle(10));
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(NSThread::runningDetachedThreads(), 0);
    EXPECT_FALSE(jobOnMain);
    EXPECT_TRUE(NSThread::isMainThread());
}

TEST_F(RunLoopTest, RunReturnsAfterStopFromAClosureOrAnotherThread) {
    for (bool fromThread : {false, true}) {
        std::thread stopper;
        if (fromThread) {
            stopper = std::thread([&] {
                NSThread::sleepForTimeInterval(0.02);
                loop.stop();
            });
        } else {
            loop.post([&] { loop.stop(); });
        }
        loop.run();
        EXPECT_TRUE(loop.isStopped()) << fromThread;
        // Only the second round has a thread to join, and destroying a std::thread that is still
        // joinable ends the process.
        if (stopper.joinable()) stopper.join();
    }
}

TEST_F(RunLoopTest, StopEndsOnlyTheInnermostRun) {
    std::vector<std::string> order;
    loop.post([&] {
        loop.post([&] {
            order.push_back("stop inner");
            loop.stop();
        });
        // This inner run handles "stop inner" and returns. The closure then queues "stop outer",
        // which runs only if the outer run is still going, so its entry proves that the first stop
        // didn't end both.
        loop.run();
        order.push_back("inner returned");
        loop.post([&] {
            order.push_back("stop outer");
            loop.stop();
        });
    });
    loop.run();
    EXPECT_EQ(order, (std::vector<std::string>{"stop inner", "inner returned", "stop outer"}));
}

TEST_F(RunLoopTest, PollSourceRunsOnMainUntilRemoved) {
    int calls = 0;
    bool offMain = false;
    const int id = loop.addPollSource(0.005, [&] {
        ++calls;
        offMain |= !NSThread::isMainThread();
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return calls >= 3; }));
    loop.removePollSource(id);
    const int after = calls;
    // The predicate is never true, so this pumps for the full 0.05 seconds, about ten intervals of
    // the source, in which a removed source must stay silent.
    runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(calls, after);
    EXPECT_FALSE(offMain);
}

TEST_F(RunLoopTest, TimersFireOnMainInTheOrderTheyAreDue) {
    std::vector<std::string> fired;
    auto late = NSTimer::scheduledTimerWithTimeInterval(0.06, false,
        [&](NSTimer&) { fired.push_back("late"); });
    auto early = NSTimer::scheduledTimerWithTimeInterval(0.02, false,
        [&](NSTimer&) { fired.push_back("early"); });
    auto cancelled = NSTimer::scheduledTimerWithTimeInterval(0.01, false,
        [&](NSTimer&) { fired.push_back("cancelled"); });
    // It is due first, at 0.01, so it would head the list if invalidating it before the pump
    // didn't stop it.
    cancelled->invalidate();
    std::atomic<bool> scheduled{false};
    // The thread is joined at once, so its 0.04 timer is in place before pumping starts and falls
    // between early at 0.02 and late at 0.06.
    std::thread([&] {
        // A timer scheduled from a job still fires on the main thread.
        NSTimer::scheduledTimerWithTimeInterval(0.04, false, [&](NSTimer&) {
            fired.push_back(NSThread::isMainThread() ? "from job, on main" : "off main");
        });
        scheduled = true;
    }).join();
    ASSERT_TRUE(runMainLoopUntil([&] { return fired.size() >= 3; }));
    runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "from job, on main", "late"}));
    EXPECT_FALSE(early->isValid()) << "a timer that does not repeat ends after firing";
}

TEST_F(RunLoopTest, RepeatingTimerFiresUntilItInvalidatesItself) {
    int ticks = 0;
    Ref<NSTimer> timer = NSTimer::scheduledTimerWithTimeInterval(0.005, true, [&](NSTimer& t) {
        // The third tick invalidates the timer from inside its own callback, so the loop has to
        // cope with a timer that ends while it is firing.
        if (++ticks == 3) t.invalidate();
    });
    WeakRef<NSTimer> weak = timer;
    timer.reset(); // the loop keeps a scheduled timer alive
    EXPECT_TRUE(runMainLoopUntil([&] { return ticks == 3; }));
    runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(ticks, 3);
    runMainLoopUntil([] { return false; }, 0.02);
    EXPECT_TRUE(weak.expired()) << "an invalidated timer is let go";
}

TEST_F(RunLoopTest, DispatchAfterRunsOnTheQueueNoSooner) {
    const auto start = std::chrono::steady_clock::now();
    // -1 means the block never ran and -2 that it ran off the main thread. Both fail the later
    // comparison with 0.05.
    std::atomic<double> mainAt{-1}, serialAt{-1};
    std::atomic<bool> serialOffMain{false};
    auto since = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    dispatch_after(0.05, dispatch_get_main_queue(), [&] {
        mainAt = NSThread::isMainThread() ? since() : -2;
    });
    auto serial = dispatch_queue_create("after", DISPATCH_QUEUE_SERIAL);
    dispatch_after(0.05, serial, [&] {
        serialOffMain = !NSThread::isMainThread();
        serialAt = since();
    });
    ASSERT_TRUE(runMainLoopUntilIdle(10)) << "idle counts blocks still waiting to be due";
    EXPECT_GE(mainAt, 0.05);
    EXPECT_GE(serialAt, 0.05);
    EXPECT_TRUE(serialOffMain);
}

} // namespace

namespace {

// A front that waits on file descriptors learns of new work through the wake-up descriptor, and
// of the next timer through secondsUntilDue.
TEST_F(RunLoopTest, TheWakeUpDescriptorTurnsReadableWhenWorkArrives) {
    const int fd = loop.wakeUpDescriptor();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fd, loop.wakeUpDescriptor()) << "one descriptor, kept";
    runMainLoopUntilIdle(5);
    // Clears what earlier posts left in the descriptor; otherwise the poll with a zero timeout
    // below would report old work as new.
    loop.drainWakeUpDescriptor();
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "nothing new";
    bool ran = false;
    std::thread poster([&] { loop.post([&] { ran = true; }); });
    EXPECT_EQ(poll(&p, 1, 5000), 1) << "a post from another thread wakes the waiter";
    poster.join();
    EXPECT_EQ(loop.secondsUntilDue(), 0) << "work is queued";
    loop.drainWakeUpDescriptor();
    loop.runOnce(0);
    EXPECT_TRUE(ran);
    // timerWithTimeInterval only makes the timer; addTimer puts it on the loop. The bound of 20
    // leaves room for a slow machine.
    auto timer = NSTimer::timerWithTimeInterval(30, false, [](NSTimer&) {});
    loop.addTimer(timer);
    const double due = loop.secondsUntilDue();
    EXPECT_GT(due, 20);
    EXPECT_LE(due, 30);
    // Otherwise a timer 30 seconds ahead would stay on the shared loop for the tests that follow.
    timer->invalidate();
    loop.drainWakeUpDescriptor();
}

} // namespace
