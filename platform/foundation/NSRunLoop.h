#pragma once
// The main run loop is a queue of closures run on the main thread, plus timers and poll sources.
// Everything that must happen on the main thread is posted here.
#include <chrono>
#include <functional>
#include <memory>
#include "foundation/Ref.h"

class NSTimer;

class NSRunLoop {
public:
    static NSRunLoop& mainRunLoop();

    // Queue a closure for the main thread (thread-safe, FIFO).
    void post(std::function<void()> fn);
    // Run queued closures and due timers for at most `timeoutSeconds`; returns after the first
    // batch of work done, or at the timeout when there was none. Must be called on the main
    // thread.
    void runOnce(double timeoutSeconds);
    // Run until stop() is called.
    void run();
    void stop();
    bool isStopped() const;
    // True when no closure is queued (timers do not count).
    bool isIdle() const;

    // A poll source is called on the main thread every `intervalSeconds` while the loop runs
    // (the address book uses one to notice saves by other processes). Returns an id.
    int addPollSource(double intervalSeconds, std::function<void()> fn);
    void removePollSource(int id);

    // addTimer:forMode: — the loop keeps the timer until it is invalidated or, when it does not
    // repeat, until it has fired. Thread-safe.
    void addTimer(const Ref<NSTimer>& timer);
    // Ends a wait in runOnce() without queueing work, so a caller of runMainLoopUntil looks at
    // its predicate again (a job that ended, a flag another thread set). Thread-safe.
    void wakeUp();

    // For a front that waits on file descriptors (the terminal): a descriptor that becomes
    // readable whenever the loop has something new (a post, a wake-up, a timer added, a stop).
    // Made on first call and kept; drain it after the wait, before running the loop.
    int wakeUpDescriptor();
    void drainWakeUpDescriptor();
    // Seconds until a timer or poll source is due: 0 when work is queued, -1 when nothing is
    // scheduled.
    double secondsUntilDue() const;

    struct Impl;
private:
    NSRunLoop();
    std::unique_ptr<Impl> impl_;
};

// Pump the main queue until `predicate` is true or `timeoutSeconds` passes. Returns the
// predicate's final value. For tests and the script front; call on the main thread.
bool runMainLoopUntil(const std::function<bool()>& predicate, double timeoutSeconds = 10.0);
// Pump until the main queue is empty and no detached thread is running.
bool runMainLoopUntilIdle(double timeoutSeconds = 30.0);

// performSelectorOnMainThread:withObject:waitUntilDone:. Waiting on the main thread runs `fn`
// inline; without waiting it is queued, as on the platform (also when called on the main
// thread). Waiting from another thread blocks the caller until the main loop has run it.
void performSelectorOnMainThread(std::function<void()> fn, bool waitUntilDone);
