#pragma once
// Grand-central-dispatch style queues over the main run loop and worker threads.
#include <functional>
#include <mutex>
#include <string>
#include "foundation/Ref.h"

class DispatchQueue;
using dispatch_queue_t = Ref<DispatchQueue>;
using dispatch_block_t = std::function<void()>;
using dispatch_once_t = std::once_flag;

enum { DISPATCH_QUEUE_PRIORITY_DEFAULT = 0, DISPATCH_QUEUE_PRIORITY_HIGH = 2,
       DISPATCH_QUEUE_PRIORITY_LOW = -2, DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768 };
constexpr const char* DISPATCH_QUEUE_SERIAL = nullptr;

dispatch_queue_t dispatch_get_main_queue();
dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long flags);
dispatch_queue_t dispatch_queue_create(const char* label, const char* attr);
void dispatch_async(const dispatch_queue_t& q, dispatch_block_t block);
// Runs the block on `q` and waits. On the main queue from the main thread it runs inline.
void dispatch_sync(const dispatch_queue_t& q, dispatch_block_t block);
void dispatch_after(double delaySeconds, const dispatch_queue_t& q, dispatch_block_t block);
// Blocks queued or running on queues other than the main queue (global, serial and those
// waiting in dispatch_after); runMainLoopUntilIdle waits for them to reach zero.
long dispatch_outstanding_blocks();
inline void dispatch_once(dispatch_once_t* once, const dispatch_block_t& block) {
    std::call_once(*once, block);
}
