#pragma once
// One thread waits until another says a piece of work is done.
#include <condition_variable>
#include <mutex>

class DoneSignal {
public:
    void signal() {
        std::lock_guard<std::mutex> g(lock_);
        done_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> g(lock_);
        cv_.wait(g, [this] { return done_; });
    }

private:
    std::mutex lock_;
    std::condition_variable cv_;
    bool done_ = false;
};
