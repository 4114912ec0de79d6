#pragma once
// An allocator over a pool that hands out one object at a time and takes each back by its
// address alone, for std::allocate_shared (the object and its count then lie in the pool) or a
// shared_ptr's count. `Pool` gives `void* take(size_t bytes, size_t align)`, `static void
// giveBack(void*)` and `static constexpr size_t kMostBytes`, the most one object may take.
#include <cstddef>
#include <memory>
#include <new>

template <class Pool, class T> struct PoolAllocator {
    using value_type = T;
    template <class U> struct rebind {
        using other = PoolAllocator<Pool, U>;
    };
    Pool* pool;
    explicit PoolAllocator(Pool* p) : pool(p) {}
    template <class U> PoolAllocator(const PoolAllocator<Pool, U>& o) : pool(o.pool) {}
    T* allocate(size_t n) {
        static_assert(alignof(T) <= alignof(std::max_align_t) && sizeof(T) <= Pool::kMostBytes);
        if (n != 1) throw std::bad_alloc(); // one object at a time
        return static_cast<T*>(pool->take(sizeof(T), alignof(T)));
    }
    void deallocate(T* p, size_t) { Pool::giveBack(p); }
    // Each frees what any other took: an object goes back by its address.
    template <class U> bool operator==(const PoolAllocator<Pool, U>&) const { return true; }
    template <class U> bool operator!=(const PoolAllocator<Pool, U>&) const { return false; }
};
