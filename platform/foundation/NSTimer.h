#pragma once
// Timers fire on the main run loop.
#include <functional>
#include "foundation/Ref.h"

class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    static Ref<NSTimer> scheduledTimerWithTimeInterval(double seconds, bool repeats,
                                                       std::function<void(NSTimer&)> fn);
    void invalidate();
    bool isValid() const;
    void fire();

    struct State;
    std::shared_ptr<State> state_;
};
