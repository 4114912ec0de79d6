#pragma once
// NSError: how a platform call reports a failure (domain, code, description).
#include <string>
#include <vector>

struct NSError {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
    std::vector<NSError> detailedErrors; // underlying errors, as a store's save reports them

    static NSError make(std::string domain, long code, std::string description) {
        return NSError{std::move(domain), code, std::move(description), {}};
    }
};

// Out-parameter convention of the platform: functions take `NSError* error` (may be null) and
// fill it on failure.
inline void NSErrorSet(NSError* out, std::string domain, long code, std::string description) {
    if (out) *out = NSError::make(std::move(domain), code, std::move(description));
}
