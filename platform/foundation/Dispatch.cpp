#include "foundation/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>
#include "foundation/DoneSignal.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "foundation/NSTimer.h"

namespace {

std::atomic<long> gOutstanding{0};

// Counts a block from the moment it is queued until it has run.
struct CountedBlock {
    dispatch_block_t block;
    explicit CountedBlock(dispatch_block_t b) : block(std::move(b)) { gOutstanding.fetch_add(1); }
    void operator()() {
        block();
        block = nullptr;
        gOutstanding.fetch_sub(1);
        NSRunLoop::mainRunLoop().wakeUp();
    }
};

// Worker threads that take blocks from one shared queue. A serial queue is a pool of one; the
// global queue is a pool of as many threads as the machine has cores. The threads are detached
// and hold the state, so a queue that is released still runs what it was given.
struct WorkerPool {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<CountedBlock> blocks;
    std::vector<std::thread::id> workers;
    size_t maxWorkers = 1;
    size_t idleWorkers = 0;
    bool closing = false;

    static void work(const std::shared_ptr<WorkerPool>& pool) {
        std::unique_lock<std::mutex> g(pool->lock);
        for (;;) {
            if (pool->blocks.empty()) {
                if (pool->closing) break;
                ++pool->idleWorkers;
                pool->changed.wait(g, [&] { return !pool->blocks.empty() || pool->closing; });
                --pool->idleWorkers;
                continue;
            }
            CountedBlock b = std::move(pool->blocks.front());
            pool->blocks.pop_front();
            g.unlock();
            b();
            g.lock();
        }
        std::erase(pool->workers, std::this_thread::get_id());
    }

    static void add(const std::shared_ptr<WorkerPool>& pool, dispatch_block_t block) {
        {
            std::lock_guard<std::mutex> g(pool->lock);
            pool->blocks.emplace_back(std::move(block));
            if (pool->idleWorkers < pool->blocks.size() && pool->workers.size() < pool->maxWorkers) {
                std::thread t(work, pool);
                pool->workers.push_back(t.get_id());
                t.detach();
            }
        }
        pool->changed.notify_one();
    }

    bool isWorkerThread() {
        std::lock_guard<std::mutex> g(lock);
        return std::find(workers.begin(), workers.end(), std::this_thread::get_id()) !=
               workers.end();
    }

    void close() {
        {
            std::lock_guard<std::mutex> g(lock);
            closing = true;
        }
        changed.notify_all();
    }
};

} // namespace

class DispatchQueue {
public:
    enum class Kind { Main, Global, Serial };
    DispatchQueue(Kind kind, std::string label) : kind(kind), label(std::move(label)) {
        if (kind != Kind::Main) {
            pool = std::make_shared<WorkerPool>();
            if (kind == Kind::Global)
                pool->maxWorkers = std::max(2u, std::thread::hardware_concurrency());
        }
    }
    ~DispatchQueue() {
        if (pool) pool->close();
    }
    const Kind kind;
    const std::string label;
    std::shared_ptr<WorkerPool> pool;
};

dispatch_queue_t dispatch_get_main_queue() {
    // Never destroyed, like the main run loop it posts to.
    static auto* q = new dispatch_queue_t(
        std::make_shared<DispatchQueue>(DispatchQueue::Kind::Main, "main"));
    return *q;
}

dispatch_queue_t dispatch_get_global_queue(long, unsigned long) {
    // All priorities share one pool: work here is short and nothing depends on its order.
    static auto* q = new dispatch_queue_t(
        std::make_shared<DispatchQueue>(DispatchQueue::Kind::Global, "global"));
    return *q;
}

dispatch_queue_t dispatch_queue_create(const char* label, const char*) {
    return std::make_shared<DispatchQueue>(DispatchQueue::Kind::Serial, label ? label : "");
}

void dispatch_async(const dispatch_queue_t& q, dispatch_block_t block) {
    if (!q || !block) return;
    if (q->kind == DispatchQueue::Kind::Main) {
        NSRunLoop::mainRunLoop().post(std::move(block));
        return;
    }
    WorkerPool::add(q->pool, std::move(block));
}

void dispatch_sync(const dispatch_queue_t& q, dispatch_block_t block) {
    if (!q || !block) return;
    switch (q->kind) {
    case DispatchQueue::Kind::Main:
        performSelectorOnMainThread(std::move(block), true);
        return;
    case DispatchQueue::Kind::Global:
        // Nothing orders the global queue, so running on the caller's thread is equivalent.
        block();
        return;
    case DispatchQueue::Kind::Serial:
        break;
    }
    if (q->pool->isWorkerThread()) {
        // Waiting for itself would never end; the block runs where it was asked for.
        block();
        return;
    }
    auto done = std::make_shared<DoneSignal>();
    WorkerPool::add(q->pool, [done, &block] {
        block();
        done->signal();
    });
    done->wait();
}

void dispatch_after(double delaySeconds, const dispatch_queue_t& q, dispatch_block_t block) {
    if (!q || !block) return;
    if (q->kind == DispatchQueue::Kind::Main) {
        NSTimer::scheduledTimerWithTimeInterval(std::max(delaySeconds, 0.0), false,
            [block = std::move(block)](NSTimer&) { block(); });
        return;
    }
    CountedBlock waiting([] {}); // counts the wait, so idle means "nothing pending anywhere"
    std::thread([delaySeconds, q, block = std::move(block), waiting = std::move(waiting)]() mutable {
        NSThread::sleepForTimeInterval(delaySeconds);
        dispatch_async(q, std::move(block));
        waiting();
    }).detach();
}

long dispatch_outstanding_blocks() { return gOutstanding.load(); }
