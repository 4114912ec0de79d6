/*
 * Runs posted closures, timers and poll sources on the main thread. State is kept under one mutex,
 * and calls that give the loop something to do then notify, which wakes a sleeping runOnce and,
 * once a descriptor was asked for, an outside event loop. A pass of runOnce waits, then runs the
 * closures queued by then, the due timers and the due polls, with the lock released around the
 * callbacks. run repeats passes until stop ends it; the free functions at the end build waiting
 * and cross-thread calls on these.
 */
#include "foundation/NSRunLoop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>
#include <atomic>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>
#include "foundation/Dispatch.h"
#include "foundation/DoneSignal.h"
#include "foundation/NSLog.h"
#include "foundation/NSThread.h"
#include "foundation/NSTimer.h"

using Clock = std::chrono::steady_clock;

namespace {
Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}
} // namespace

struct NSRunLoop::Impl {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;

    struct ScheduledTimer {
        Clock::time_point due;
        Ref<NSTimer> timer;
    };
    std::vector<ScheduledTimer> timers;

    struct PollSource {
        int id;
        Clock::duration interval;
        Clock::time_point due;
        Ref<std::function<void()>> fn;
    };
    std::vector<PollSource> polls;
    int nextPollId = 1;

    // Written whenever a waiter should look again, once a front asked for it.
    std::atomic<int> wakeFd{-1};
    // Called after the lock is released, so that a woken waiter can take it at once.
    void notify() {
        changed.notify_all();
        const int fd = wakeFd.load();
        if (fd >= 0) {
            const uint64_t one = 1;
            // Only an interrupted write is repeated. If the counter is full the non-blocking write
            // fails, which loses nothing: the descriptor is readable already.
            while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
            }
        }
    }

    // Stays set until a pass gets beyond its wait, so a wakeUp sent before the loop sleeps is not
    // lost.
    bool woken = false;
    // One entry per run() in progress (innermost last): whether stop() asked it to end.
    std::vector<bool> runStops;
    // The answer of isStopped, cleared when the next run starts. The loops themselves end by
    // runStops.
    bool stopped = false;

    // Earliest time a timer or a poll source wants to run; max() when none does. Lock held.
    Clock::time_point nextDue() const {
        Clock::time_point t = Clock::time_point::max();
        for (const auto& s : timers) t = std::min(t, s.due);
        for (const auto& p : polls) t = std::min(t, p.due);
        return t;
    }
};

NSRunLoop::NSRunLoop() : impl_(std::make_unique<Impl>()) {}

NSRunLoop& NSRunLoop::mainRunLoop() {
    // Never destroyed: detached jobs may still post while the process exits.
    static NSRunLoop* loop = new NSRunLoop();
    return *loop;
}

void NSRunLoop::post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        impl_->queue.push_back(std::move(fn));
    }
    impl_->notify();
}

void NSRunLoop::wakeUp() {
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        impl_->woken = true;
    }
    impl_->notify();
}

// Makes one pass, waiting up to timeoutSeconds for work; if none turns up it returns without
// running anything. Callbacks may start a nested loop, as the lock is not held while they run.
void NSRunLoop::runOnce(double timeoutSeconds) {
    if (!NSThread::isMainThread()) {
        NSLog("NSRunLoop: runOnce called off the main thread; ignored");
        return;
    }
    Impl& d = *impl_;
    const Clock::time_point deadline = Clock::now() + seconds(std::max(0.0, timeoutSeconds));
    std::unique_lock<std::mutex> g(d.lock);
    for (;;) {
        if (!d.queue.empty() || d.woken) break;
        // Ends the wait only. The rest of the pass still happens, and run sees the flag
        // afterwards.
        if (!d.runStops.empty() && d.runStops.back()) break;
        const Clock::time_point now = Clock::now();
        const Clock::time_point due = d.nextDue();
        // Tested before the deadline, so a timeout of 0 still runs what is already due.
        if (due <= now) break;
        if (now >= deadline) return;
        // May return early, even without a notification, so the conditions are tested afresh each
        // time round.
        d.changed.wait_until(g, std::min(deadline, due));
    }
    d.woken = false;

    // The closures queued now, in order. Each is taken from the shared queue just before it
    // runs, so a nested loop started by one of them carries on with the next in line.
    size_t batch = d.queue.size();
    // The count is fixed beforehand, so a closure that posts itself again waits for the next pass.
    // The queue is tested too: if the first of three starts a nested loop that takes the others,
    // two are still counted but none is left.
    while (batch-- > 0 && !d.queue.empty()) {
        std::function<void()> fn = std::move(d.queue.front());
        d.queue.pop_front();
        g.unlock();
        fn();
        // A captured object's destructor may post, which would deadlock on this mutex.
        fn = nullptr; // captured state goes before the lock is taken again
        g.lock();
    }

    const Clock::time_point now = Clock::now();
    std::vector<Ref<NSTimer>> dueTimers;
    // Due timers are only collected here and fire after the lock is released. The index stays put
    // after an erase, because the next entry has moved into its place.
    for (size_t i = 0; i < d.timers.size();) {
        auto& s = d.timers[i];
        // An invalidated timer is kept until a pass finds it here; until then its due time can
        // still end a wait.
        if (!s.timer->isValid()) {
            d.timers.erase(d.timers.begin() + (long)i);
            continue;
        }
        if (s.due <= now) {
            dueTimers.push_back(s.timer);
            if (s.timer->repeats()) {
                // A repeating timer that fell behind fires once and keeps its rhythm from now.
                const auto interval = seconds(std::max(s.timer->timeInterval(), 0.0001));
                // With a 1 s interval and a due time of 10, a pass at 10.3 sets 11. A pass at 12.5
                // finds 11 past as well and sets 13.5, so missed firings are not made up.
                s.due += interval;
                if (s.due <= now) s.due = now + interval;
            } else {
                d.timers.erase(d.timers.begin() + (long)i);
                continue;
            }
        }
        ++i;
    }
    std::vector<Ref<std::function<void()>>> duePolls;
    for (auto& p : d.polls) {
        if (p.due <= now) {
            duePolls.push_back(p.fn);
            // Counted from this pass and not from the old due time, so a late poll shifts those
            // after it.
            p.due = now + p.interval;
        }
    }
    g.unlock();
    // Checked again because a callback earlier in this pass may have invalidated the timer.
    for (auto& t : dueTimers)
        if (t->isValid()) t->fire();
    // The shared pointer keeps a function alive while it runs, even if it removes its own source.
    // A source removed after the collection above still runs this once.
    for (auto& fn : duePolls) (*fn)();
}

void NSRunLoop::run() {
    size_t level;
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        impl_->stopped = false;
        impl_->runStops.push_back(false);
        // Stays a valid index, since a nested run pushes its entry above this one and pops it
        // before returning.
        level = impl_->runStops.size() - 1;
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> g(impl_->lock);
            if (impl_->runStops[level]) break;
        }
        // The second is only an upper limit; a post or stop ends the wait sooner.
        runOnce(1.0);
    }
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->runStops.pop_back();
}

void NSRunLoop::stop() {
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        impl_->stopped = true;
        // Ends the innermost run alone; outer ones go on. With no run in progress nothing is
        // remembered for the next, which starts afresh.
        if (!impl_->runStops.empty()) impl_->runStops.back() = true;
    }
    impl_->notify();
}

bool NSRunLoop::isStopped() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->stopped;
}

bool NSRunLoop::isIdle() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    // Only waiting closures count: timers, polls and a closure that is now running do not make the
    // loop busy.
    return impl_->queue.empty();
}

int NSRunLoop::addPollSource(double intervalSeconds, std::function<void()> fn) {
    int id;
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        id = impl_->nextPollId++;
        // At least a millisecond, so a zero interval cannot keep the loop spinning. The first call
        // comes one interval from now.
        const auto interval = seconds(std::max(intervalSeconds, 0.001));
        impl_->polls.push_back({id, interval, Clock::now() + interval,
                                std::make_shared<std::function<void()>>(std::move(fn))});
    }
    impl_->notify();
    return id;
}

void NSRunLoop::removePollSource(int id) {
    std::lock_guard<std::mutex> g(impl_->lock);
    std::erase_if(impl_->polls, [id](const Impl::PollSource& p) { return p.id == id; });
}

int NSRunLoop::wakeUpDescriptor() {
    std::lock_guard<std::mutex> g(impl_->lock);
    // Made on first request and then kept. Work queued earlier has not marked it, so ask
    // secondsUntilDue before waiting on it.
    if (impl_->wakeFd.load() < 0) impl_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return impl_->wakeFd.load();
}

void NSRunLoop::drainWakeUpDescriptor() {
    const int fd = impl_->wakeFd.load();
    uint64_t count;
    // One read resets the counter to zero; the next fails because the descriptor is non-blocking,
    // and the loop ends.
    if (fd >= 0)
        while (read(fd, &count, sizeof count) > 0) {
        }
}

// Gives an outside event loop its wait: 0 when there is work now, -1 when nothing is scheduled,
// otherwise the seconds to the earliest timer or poll.
double NSRunLoop::secondsUntilDue() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    if (!impl_->queue.empty() || impl_->woken) return 0;
    const Clock::time_point due = impl_->nextDue();
    if (due == Clock::time_point::max()) return -1;
    return std::max(0.0, std::chrono::duration<double>(due - Clock::now()).count());
}

void NSRunLoop::addTimer(const Ref<NSTimer>& timer) {
    if (!timer) return;
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        // Adding a scheduled timer again changes nothing and keeps its first due time.
        for (const auto& s : impl_->timers)
            if (s.timer == timer) return;
        impl_->timers.push_back({Clock::now() + seconds(std::max(timer->timeInterval(), 0.0)),
                                 timer});
    }
    impl_->notify();
}

bool runMainLoopUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    const Clock::time_point deadline = Clock::now() + seconds(std::max(0.0, timeoutSeconds));
    for (;;) {
        if (predicate()) return true;
        const double remaining =
            std::chrono::duration<double>(deadline - Clock::now()).count();
        // A last look, since the state may have changed after the test above. With a timeout of 0
        // the predicate is tested but the loop does not turn.
        if (remaining <= 0) return predicate();
        // Short slices: a predicate may depend on work that never posts to the main queue.
        NSRunLoop::mainRunLoop().runOnce(std::min(remaining, 0.01));
    }
}

bool runMainLoopUntilIdle(double timeoutSeconds) {
    return runMainLoopUntil([] {
        // Jobs first: a job posts before it ends, so once none runs, the queue has it all.
        return NSThread::runningDetachedThreads() == 0 && dispatch_outstanding_blocks() == 0 &&
               NSRunLoop::mainRunLoop().isIdle();
    }, timeoutSeconds);
}

void performSelectorOnMainThread(std::function<void()> fn, bool waitUntilDone) {
    if (!waitUntilDone) {
        NSRunLoop::mainRunLoop().post(std::move(fn));
        return;
    }
    // Posting and then waiting here would block the very thread that has to run the closure.
    if (NSThread::isMainThread()) {
        fn();
        return;
    }
    // Owned by both sides, as the waiter may return while the closure is still finishing its
    // signal.
    auto done = std::make_shared<DoneSignal>();
    NSRunLoop::mainRunLoop().post([done, fn = std::move(fn)]() {
        // Signals from a destructor, so that the waiter is also released when unwinding from an
        // exception in fn.
        struct Signal {
            DoneSignal& d;
            ~Signal() { d.signal(); }
        } signal{*done};
        fn();
    });
    done->wait();
}
