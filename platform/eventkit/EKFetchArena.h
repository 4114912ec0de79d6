#pragma once
// EKFetchArena: the memory of the occurrences one fetch makes. They are taken one after another
// from chunks instead of one heap block each; a chunk goes when the last object in it does, from
// whichever thread. The arena keeps the events the occurrences were copied from (which they may
// share values with) until its last chunk is gone. The fetch makes from one thread; letting go
// is race-free, and only a count of the chunk's live objects is kept per object.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>
#include "foundation/PoolAllocator.h"

class EKFetchArena {
public:
    // A new arena, held by its maker until `finish`.
    static EKFetchArena* make() { return new EKFetchArena(); }
    EKFetchArena(const EKFetchArena&) = delete;
    EKFetchArena& operator=(const EKFetchArena&) = delete;

    // Allocator for std::allocate_shared: the object and its count lie in a chunk, and letting
    // the object go counts it out of the chunk its address lies in.
    template <class T> using Allocator = PoolAllocator<EKFetchArena, T>;

    // An object made in the arena, shared as make_shared shares it (maker's thread only).
    template <class T, class... Args> std::shared_ptr<T> make(Args&&... args) {
        return std::allocate_shared<T>(Allocator<T>(this), std::forward<Args>(args)...);
    }
    // Kept until the arena goes: what its objects share values with (maker's thread only).
    void keep(std::shared_ptr<const void> owner) { kept_.push_back(std::move(owner)); }
    // The maker lets go: of its current chunk, and of the arena, which goes now if no chunk is
    // left, else with the last.
    void finish() {
        leaveChunk();
        release();
    }

private:
    // Far above any count of objects: while the maker holds a chunk, objects let go never bring
    // its count to zero, and the maker counts what it puts there without an atomic step.
    static constexpr long kMakersHold = long(1) << 62;
    static constexpr size_t kChunkBytes = 64 << 10;
    struct alignas(std::max_align_t) Chunk {
        std::atomic<long> users; // live objects, plus kMakersHold while the maker fills it
        EKFetchArena* arena;
    };
    static constexpr size_t kStart = sizeof(Chunk);
    static constexpr size_t kMostBytes = kChunkBytes - kStart;
    template <class, class> friend struct PoolAllocator;

    EKFetchArena() = default;
    ~EKFetchArena() = default;
    void* take(size_t bytes, size_t align) {
        used_ = (used_ + align - 1) & ~(align - 1);
        if (!chunk_ || used_ + bytes > kChunkBytes) {
            // Aligned to its size, so that an object's address tells its chunk.
            void* mem = std::aligned_alloc(kChunkBytes, kChunkBytes);
            if (!mem) throw std::bad_alloc();
            leaveChunk();
            chunk_ = new (mem) Chunk{{kMakersHold}, this};
            users_.fetch_add(1, std::memory_order_relaxed);
            used_ = kStart;
        }
        ++madeInChunk_;
        void* p = reinterpret_cast<char*>(chunk_) + used_;
        used_ += bytes;
        return p;
    }
    // The maker has put all it puts into its current chunk.
    void leaveChunk() {
        if (!chunk_) return;
        const long hold = kMakersHold - long(madeInChunk_);
        Chunk* c = std::exchange(chunk_, nullptr);
        madeInChunk_ = 0;
        if (c->users.fetch_sub(hold, std::memory_order_acq_rel) == hold) freeChunk(c);
    }
    static void giveBack(void* p) {
        Chunk* c = reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t)(kChunkBytes - 1));
        if (c->users.fetch_sub(1, std::memory_order_acq_rel) == 1) freeChunk(c);
    }
    static void freeChunk(Chunk* c) {
        EKFetchArena* arena = c->arena;
        c->~Chunk();
        std::free(c);
        arena->release();
    }
    void release() {
        if (users_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    std::atomic<long> users_{1}; // live chunks, plus 1 until the maker finishes
    Chunk* chunk_ = nullptr;     // the one being filled
    size_t used_ = 0;
    size_t madeInChunk_ = 0;
    std::vector<std::shared_ptr<const void>> kept_;
};
