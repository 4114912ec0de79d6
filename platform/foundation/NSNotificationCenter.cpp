/*
 * Keeps a list of observers and hands each posted notification to those whose name and sender
 * match. A post copies the matching registrations under the lock and calls them after releasing
 * it, so observers may add, remove or post from inside a delivery. Each registration shares an
 * atomic flag with its copies, which is how a removal reaches deliveries already queued or under
 * way.
 */
#include "foundation/NSNotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"

struct NSNotificationCenter::Impl {
    struct Registration {
        NSNotificationObserverToken token;
        const void* observer; // target form; null for blocks
        std::string name;     // empty: every name
        const void* object;   // null: every sender
        bool onMainQueue;
        std::function<void(const NSNotification&)> fn;
        // Cleared on removal, so a delivery already under way skips a removed observer.
        std::shared_ptr<std::atomic<bool>> registered;
    };
    std::mutex lock;
    std::vector<Registration> registrations;
    // Handed out under the lock and counted upwards, so a removed token is not given to a later
    // observer.
    NSNotificationObserverToken nextToken = 1;

    NSNotificationObserverToken add(const void* observer, const std::string& name,
                                    const void* object, bool onMainQueue,
                                    std::function<void(const NSNotification&)> fn) {
        std::lock_guard<std::mutex> g(lock);
        const auto token = nextToken++;
        registrations.push_back({token, observer, name, object, onMainQueue, std::move(fn),
                                 std::make_shared<std::atomic<bool>>(true)});
        return token;
    }

    template <class Pred> void remove(Pred pred) {
        std::lock_guard<std::mutex> g(lock);
        std::erase_if(registrations, [&](const Registration& r) {
            if (!pred(r)) return false;
            // Stops calls that have not begun. One already running on another thread is not waited
            // for, so the observer's data may still be in use when the removal returns.
            r.registered->store(false);
            return true;
        });
    }
};

NSNotificationCenter::NSNotificationCenter() : impl_(std::make_shared<Impl>()) {}

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
    static auto* center = new NSNotificationCenter(); // jobs may post while the process exits
    return *center;
}

NSNotificationObserverToken NSNotificationCenter::addObserverForName(const std::string& name,
    const void* object, bool onMainQueue, std::function<void(const NSNotification&)> block) {
    return impl_->add(nullptr, name, object, onMainQueue, std::move(block));
}

void NSNotificationCenter::addObserver(const void* observer, const std::string& name,
    const void* object, std::function<void(const NSNotification&)> fn) {
    // The token is dropped, so these registrations are removed by observer. Adding the same
    // observer and name twice makes two entries, and both are called.
    impl_->add(observer, name, object, false, std::move(fn));
}

void NSNotificationCenter::removeObserverToken(NSNotificationObserverToken token) {
    impl_->remove([token](const Impl::Registration& r) { return r.token == token; });
}

void NSNotificationCenter::removeObserver(const void* observer) {
    // Block registrations store a null observer, so a null argument would match and remove all of
    // them.
    if (!observer) return;
    impl_->remove([observer](const Impl::Registration& r) { return r.observer == observer; });
}

void NSNotificationCenter::removeObserver(const void* observer, const std::string& name) {
    if (!observer) return;
    impl_->remove([&](const Impl::Registration& r) {
        return r.observer == observer && (name.empty() || r.name == name);
    });
}

void NSNotificationCenter::postNotificationName(const std::string& name, const void* object,
                                                PlistValue userInfo) {
    std::vector<Impl::Registration> matching;
    {
        // An observer added during the delivery is not in this copy and first hears the next post.
        std::lock_guard<std::mutex> g(impl_->lock);
        for (const auto& r : impl_->registrations)
            if ((r.name.empty() || r.name == name) && (!r.object || r.object == object))
                matching.push_back(r);
    }
    if (matching.empty()) return;
    // Shared because queued deliveries outlive this call. Only the sender's address is kept, which
    // does not keep the sender alive.
    auto note = std::make_shared<const NSNotification>(
        NSNotification{name, object, std::move(userInfo)});
    const bool onMain = NSThread::isMainThread();
    for (auto& r : matching) {
        // On the main thread these observers are called directly, before the post returns. From
        // another thread they are queued, and the post does not wait for them.
        if (r.onMainQueue && !onMain) {
            NSRunLoop::mainRunLoop().post([note, fn = r.fn, registered = r.registered] {
                if (registered->load()) fn(*note);
            });
        } else if (r.registered->load()) {
            r.fn(*note);
        }
    }
}
