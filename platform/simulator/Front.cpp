#include "simulator/Front.h"
#include <atomic>
#include <csignal>
#include <cstdint>
#include <map>
#include <unistd.h>
#include "foundation/Dispatch.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "uikit/UIApplication.h"

namespace {
std::map<std::string, Front::Factory>& factories() {
    static std::map<std::string, Front::Factory> map;
    return map;
}
} // namespace

namespace {
std::atomic<int> gEndSignals{0};
std::atomic<int> gWakeUp{-1};
struct sigaction gFormerInt, gFormerTerm;

extern "C" void endOnSignal(int sig) {
    if (gEndSignals.fetch_add(1) > 0) {
        // Asked twice: no waiting for the run's end.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    // Wakes a front that waits for input or for the loop.
    if (const int fd = gWakeUp.load(); fd >= 0) {
        const uint64_t one = 1;
        const ssize_t written = write(fd, &one, sizeof one);
        (void)written;
    }
}
} // namespace

Front::EndOnSignals::EndOnSignals() {
    gEndSignals = 0;
    gWakeUp = NSRunLoop::mainRunLoop().wakeUpDescriptor();
    struct sigaction a = {};
    a.sa_handler = endOnSignal;
    sigemptyset(&a.sa_mask);
    a.sa_flags = 0; // no restart: a read that waits returns, and the front looks again
    sigaction(SIGINT, &a, &gFormerInt);
    sigaction(SIGTERM, &a, &gFormerTerm);
}

Front::EndOnSignals::~EndOnSignals() {
    sigaction(SIGINT, &gFormerInt, nullptr);
    sigaction(SIGTERM, &gFormerTerm, nullptr);
    gWakeUp = -1;
}

bool Front::endRequested() { return gEndSignals.load() > 0; }

void Front::registerFront(const std::string& name, Factory factory) { factories()[name] = std::move(factory); }

// The window front is built into this library; it registers on first use because a static
// library leaves out objects that register themselves but that nothing refers to.
void WindowFrontRegister();
namespace {
void registerBuiltInFronts() {
    static const bool registered = (WindowFrontRegister(), true);
    (void)registered;
}
} // namespace

bool Front::hasFront(const std::string& name) {
    registerBuiltInFronts();
    return factories().count(name) > 0 || name == "headless";
}

std::unique_ptr<Front> Front::make(const std::string& name, const SimulatorOptions& options) {
    registerBuiltInFronts();
    auto it = factories().find(name);
    if (it != factories().end()) return it->second(options);
    if (name == "headless") return std::make_unique<HeadlessFront>();
    return nullptr;
}

bool Front::jobsAreDone() {
    return NSThread::runningDetachedThreads() == 0 && dispatch_outstanding_blocks() == 0 &&
           NSRunLoop::mainRunLoop().isIdle();
}

void Front::settleLaunch() {
    auto& loop = NSRunLoop::mainRunLoop();
    for (int i = 0; i < 100 && !loop.isIdle(); ++i) loop.runOnce(0);
}

int HeadlessFront::run() {
    auto& loop = NSRunLoop::mainRunLoop();
    while (!loop.isStopped() && !UIApplication::sharedApplication().isTerminated() && !endRequested())
        loop.runOnce(0.1);
    return 0;
}
