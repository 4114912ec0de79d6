#pragma once
// Timers fire on the main run loop.
#include <functional>
#include "foundation/Ref.h"

class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    static Ref<NSTimer> scheduledTimerWithTimeInterval(double seconds, bool repeats,
                                                       std::function<void(NSTimer&)> fn);
    // A timer not yet on a loop; NSRunLoop::addTimer schedules it.
    static Ref<NSTimer> timerWithTimeInterval(double seconds, bool repeats,
                                              std::function<void(NSTimer&)> fn);
    void invalidate(); // thread-safe; the timer does not fire again
    bool isValid() const;
    // Runs the timer's block now; a timer that does not repeat is invalidated afterwards.
    void fire();
    double timeInterval() const;
    bool repeats() const;

    struct State;
    std::shared_ptr<State> state_;
};
