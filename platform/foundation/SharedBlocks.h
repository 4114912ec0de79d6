#pragma once
// Memory for many small shared objects made together and let go one by one: each is taken in
// the order made from blocks aligned to their size, so that objects made one after another lie
// side by side (a walk over them in that order touches few pages). A block is freed when the
// last object in it is, from whichever thread; the maker holds its current block until it
// takes a new one or is destroyed. One thread makes at a time; freeing is race-free.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <sys/mman.h>
#include "foundation/PoolAllocator.h"

// The leak checker does not look into mapped pages by itself: what lives only in a block (a
// row's name) would be told as leaked while the block is in use. Each block is shown to it.
#if defined(__SANITIZE_ADDRESS__)
#define QB_SHARED_BLOCKS_SHOW_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_SHARED_BLOCKS_SHOW_LEAK_CHECKER 1
#endif
#endif
#ifdef QB_SHARED_BLOCKS_SHOW_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

template <size_t kBlockBytes> class SharedBlocks {
    static_assert((kBlockBytes & (kBlockBytes - 1)) == 0 && kBlockBytes >= 4096,
                  "a block is a power of two of whole pages");

public:
    SharedBlocks() = default;
    SharedBlocks(const SharedBlocks&) = delete;
    SharedBlocks& operator=(const SharedBlocks&) = delete;
    ~SharedBlocks() { release(current_); }

    // Allocator for std::allocate_shared or a shared_ptr's count: it takes from the blocks while
    // the object is made (the copy kept with the count never allocates) and frees into the
    // block the address lies in.
    template <class T> using Allocator = PoolAllocator<SharedBlocks, T>;
    template <class T> Allocator<T> allocator() { return Allocator<T>(this); }

    // An object made in the blocks, shared as make_shared shares it.
    template <class T, class... Args> std::shared_ptr<T> make(Args&&... args) {
        return std::allocate_shared<T>(Allocator<T>(this), std::forward<Args>(args)...);
    }

private:
    struct alignas(std::max_align_t) Header {
        std::atomic<uint32_t> users; // objects in it, and 1 while it is the current block
    };
    static constexpr size_t kStart = sizeof(Header);
    static constexpr size_t kMostBytes = kBlockBytes - kStart;
    template <class, class> friend struct PoolAllocator;

    void* take(size_t bytes, size_t align) {
        used_ = (used_ + align - 1) & ~(align - 1);
        if (!current_ || used_ + bytes > kBlockBytes) {
            void* mem = mapBlock();
            release(current_);
            current_ = new (mem) Header{{1}};
            used_ = kStart;
        }
        current_->users.fetch_add(1, std::memory_order_relaxed);
        void* p = reinterpret_cast<char*>(current_) + used_;
        used_ += bytes;
        return p;
    }
    static void giveBack(void* p) {
        release(reinterpret_cast<Header*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t)(kBlockBytes - 1)));
    }
    static void release(Header* h) {
        if (h && h->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            h->~Header();
#ifdef QB_SHARED_BLOCKS_SHOW_LEAK_CHECKER
            __lsan_unregister_root_region(h, kBlockBytes);
#endif
            munmap(h, kBlockBytes);
        }
    }
    // A block of its own pages, aligned to its size: twice the size is mapped and what lies
    // outside the aligned block given back at once. (The heap's aligned allocation leaves a gap
    // before each such block that other allocations only partly fill.)
    static void* mapBlock() {
        const size_t span = 2 * kBlockBytes;
        void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t block = (start + kBlockBytes - 1) & ~(uintptr_t)(kBlockBytes - 1);
        if (block > start) munmap(raw, block - start);
        if (start + span > block + kBlockBytes)
            munmap(reinterpret_cast<void*>(block + kBlockBytes), start + span - (block + kBlockBytes));
#ifdef QB_SHARED_BLOCKS_SHOW_LEAK_CHECKER
        __lsan_register_root_region(reinterpret_cast<void*>(block), kBlockBytes);
#endif
        return reinterpret_cast<void*>(block);
    }
    Header* current_ = nullptr;
    size_t used_ = 0;
};
