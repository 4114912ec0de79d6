#include "simulator/Front.h"
#include <map>
#include "foundation/NSRunLoop.h"
#include "uikit/UIApplication.h"

namespace {
std::map<std::string, Front::Factory>& factories() {
    static std::map<std::string, Front::Factory> map;
    return map;
}
} // namespace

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

void Front::settleLaunch() {
    auto& loop = NSRunLoop::mainRunLoop();
    for (int i = 0; i < 100 && !loop.isIdle(); ++i) loop.runOnce(0);
}

int HeadlessFront::run() {
    auto& loop = NSRunLoop::mainRunLoop();
    while (!loop.isStopped() && !UIApplication::sharedApplication().isTerminated()) loop.runOnce(0.1);
    return 0;
}
