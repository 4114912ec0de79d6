#pragma once
// EKShared: a value that copies of its holder share until one of them changes it. Reading gives
// the shared value (a default one while none was made); the first change through a holder gives
// it a copy of its own, so no change of one holder reaches another. The count is atomic: holders
// may live on different threads, and a value that is shared is never changed.
//
// A borrowing holder (made with EKBorrow) reads another's value without counting it, for as long
// as something else keeps that holder and its value unchanged (a fetch's arena keeps the events
// its occurrences borrow from). It is shared by definition; a copy or move of it counts again.
#include <atomic>
#include <cstdint>
#include <utility>

struct EKBorrow {};

// A reference to a value with an atomic count `refs` (1 when made), counted or borrowed (the
// pointer's low bit); null holds nothing.
template <class Rep> class EKCountedRef {
public:
    EKCountedRef() = default;
    explicit EKCountedRef(Rep* made) noexcept : p_(made) {}
    EKCountedRef(const EKCountedRef& o, EKBorrow) noexcept
        : p_(o.get() ? reinterpret_cast<Rep*>(reinterpret_cast<uintptr_t>(o.get()) | kBorrowed) : nullptr) {}
    EKCountedRef(const EKCountedRef& o) noexcept : p_(o.get()) { count(); }
    EKCountedRef(EKCountedRef&& o) noexcept {
        if (o.borrowed()) {
            p_ = o.get();
            count();
        } else {
            p_ = std::exchange(o.p_, nullptr);
        }
    }
    EKCountedRef& operator=(EKCountedRef o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~EKCountedRef() { reset(); }

    Rep* get() const { return reinterpret_cast<Rep*>(reinterpret_cast<uintptr_t>(p_) & ~kBorrowed); }
    // Another holder has the value too.
    bool isShared() const { return borrowed() || (p_ && p_->refs.load(std::memory_order_acquire) > 1); }
    void reset() {
        if (p_ && !borrowed() && p_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p_;
        p_ = nullptr;
    }

private:
    static constexpr uintptr_t kBorrowed = 1;
    bool borrowed() const { return reinterpret_cast<uintptr_t>(p_) & kBorrowed; }
    void count() {
        if (p_) p_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Rep* p_ = nullptr;
};

template <class T> class EKShared {
public:
    EKShared() = default;
    explicit EKShared(T value) : rep_(new Rep{{1}, std::move(value)}) {}
    EKShared(const EKShared& o, EKBorrow b) noexcept : rep_(o.rep_, b) {}

    const T& get() const { return rep_.get() ? rep_.get()->value : none(); }
    // Another holder has the value too.
    bool isShared() const { return rep_.isShared(); }
    void reset() { rep_.reset(); }
    // The value to change, this holder's own.
    T& edit() {
        if (!rep_.get()) rep_ = EKCountedRef<Rep>(new Rep{{1}, T()});
        else if (rep_.isShared()) rep_ = EKCountedRef<Rep>(new Rep{{1}, rep_.get()->value});
        return rep_.get()->value;
    }

private:
    struct Rep {
        std::atomic<long> refs;
        T value;
    };
    static const T& none() {
        static const T none{};
        return none;
    }
    EKCountedRef<Rep> rep_; // null: the default value
};
