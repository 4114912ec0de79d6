#pragma once
// Threads: the main thread is the one that calls NSThread::markMainThread() (the process's
// first thread by default). Detached threads are real std::threads, counted so that tests
// and scripts can wait for jobs to end.
#include <functional>

class NSThread {
public:
    static void markMainThread();
    static bool isMainThread();
    static void detachNewThread(std::function<void()> fn);
    static int runningDetachedThreads();
    static void sleepForTimeInterval(double seconds);
};
