/*
 * Keeps a timer's settings, block and validity flag in one State; scheduling hands the timer to
 * the main run loop, and fire() runs the block on the calling thread as long as the timer is
 * valid.
 */
#include "foundation/NSTimer.h"

#include <atomic>
#include "foundation/NSRunLoop.h"

struct NSTimer::State {
    double interval = 0;
    bool repeats = false;
    // Atomic because invalidate() may come from another thread while fire() or isValid() reads it.
    std::atomic<bool> valid{true};
    std::function<void(NSTimer&)> fn;
};

Ref<NSTimer> NSTimer::timerWithTimeInterval(double seconds, bool repeats,
                                            std::function<void(NSTimer&)> fn) {
    auto timer = std::make_shared<NSTimer>();
    timer->state_ = std::make_shared<State>();
    timer->state_->interval = seconds;
    timer->state_->repeats = repeats;
    timer->state_->fn = std::move(fn);
    return timer;
}

Ref<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double seconds, bool repeats,
                                                     std::function<void(NSTimer&)> fn) {
    auto timer = timerWithTimeInterval(seconds, repeats, std::move(fn));
    NSRunLoop::mainRunLoop().addTimer(timer);
    return timer;
}

void NSTimer::invalidate() {
    if (state_) state_->valid.store(false);
}

bool NSTimer::isValid() const { return state_ && state_->valid.load(); }

void NSTimer::fire() {
    if (!isValid()) return;
    // Keeps the timer alive while its block runs, even if the block drops the last reference.
    auto self = shared_from_this();
    auto state = state_;
    // Cleared before the block runs, so inside it isValid() is already false and a nested fire()
    // does nothing.
    if (!state->repeats) state->valid.store(false);
    if (state->fn) state->fn(*self);
}

double NSTimer::timeInterval() const { return state_ ? state_->interval : 0; }

bool NSTimer::repeats() const { return state_ && state_->repeats; }
