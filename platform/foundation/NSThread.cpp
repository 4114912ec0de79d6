#include "foundation/NSThread.h"

#include <atomic>
#include <chrono>
#include <thread>
#include "foundation/NSRunLoop.h"

namespace {

// The main thread's id; empty until markMainThread() or until the first thread asks.
std::atomic<std::thread::id> gMainThread{std::thread::id()};
std::atomic<int> gRunningDetached{0};

// Claims the main thread for the caller when no thread has been marked yet.
std::thread::id mainThreadId() {
    std::thread::id current = gMainThread.load();
    if (current == std::thread::id()) {
        std::thread::id expected;
        const std::thread::id self = std::this_thread::get_id();
        gMainThread.compare_exchange_strong(expected, self);
        current = gMainThread.load();
    }
    return current;
}

// The thread that loads the program (the one that runs main()) is the main thread unless
// markMainThread() says otherwise.
const bool gClaimedAtLoad = (mainThreadId(), true);

} // namespace

void NSThread::markMainThread() { gMainThread.store(std::this_thread::get_id()); }

bool NSThread::isMainThread() { return mainThreadId() == std::this_thread::get_id(); }

void NSThread::detachNewThread(std::function<void()> fn) {
    mainThreadId(); // a job's thread never becomes the main thread by asking first
    gRunningDetached.fetch_add(1);
    std::thread([fn = std::move(fn)]() mutable {
        struct EndGuard {
            ~EndGuard() {
                gRunningDetached.fetch_sub(1);
                // Lets a main loop that waits for jobs to end look again.
                NSRunLoop::mainRunLoop().wakeUp();
            }
        } guard;
        fn();
        fn = nullptr; // captured state is released before the job counts as ended
    }).detach();
}

int NSThread::runningDetachedThreads() { return gRunningDetached.load(); }

void NSThread::sleepForTimeInterval(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
