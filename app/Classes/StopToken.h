#pragma once
// Stopping long work at a memory warning.
//
// A screen keeps one MemoryWarningSignal and raises it whenever it hears a memory warning. An
// operation that stops at such warnings takes a StopToken from the signal when it starts; the
// token answers YES once a warning came after that moment. So a warning heard while nothing
// ran stops nothing later, and each operation sees only the warnings of its own run.
#include <atomic>

class StopToken {
public:
    // A token that never stops.
    StopToken() = default;
    bool stopRequested() const {
        return counter_ && counter_->load(std::memory_order_acquire) != start_;
    }

private:
    friend class MemoryWarningSignal;
    StopToken(const std::atomic<unsigned>* counter, unsigned start) : counter_(counter), start_(start) {}
    const std::atomic<unsigned>* counter_ = nullptr;
    unsigned start_ = 0;
};

class MemoryWarningSignal {
public:
    // Any thread.
    void raise() { count_.fetch_add(1, std::memory_order_acq_rel); }
    // A token for an operation starting now. The signal must outlive it.
    StopToken token() const { return StopToken(&count_, count_.load(std::memory_order_acquire)); }

private:
    std::atomic<unsigned> count_{0};
};
