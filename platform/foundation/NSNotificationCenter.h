#pragma once
// Notifications: observers by block or by target; delivered synchronously on the posting
// thread, or on the main queue when the observer asked for it.
#include <functional>
#include <string>
#include "foundation/PlistValue.h"
#include "foundation/Ref.h"

struct NSNotification {
    std::string name;
    const void* object = nullptr;
    PlistValue userInfo;
};

using NSNotificationObserverToken = long;

class NSNotificationCenter {
public:
    static NSNotificationCenter& defaultCenter();
    // `object` null observes every sender. onMainQueue: delivered through the main run loop.
    NSNotificationObserverToken addObserverForName(const std::string& name, const void* object,
        bool onMainQueue, std::function<void(const NSNotification&)> block);
    // Target form: `observer` identifies the registration for removeObserver(observer).
    void addObserver(const void* observer, const std::string& name, const void* object,
                     std::function<void(const NSNotification&)> fn);
    void removeObserverToken(NSNotificationObserverToken token);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);
    void postNotificationName(const std::string& name, const void* object = nullptr,
                              PlistValue userInfo = {});
    struct Impl;
private:
    NSNotificationCenter();
    std::shared_ptr<Impl> impl_;
};
