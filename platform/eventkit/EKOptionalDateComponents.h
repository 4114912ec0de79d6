#pragma once
// EKOptionalDateComponents: date components that may be absent, kept in a block of their own
// apart from the item that holds them, so that an item without them carries one pointer rather
// than a whole set of components. A pass over many reminders reads every byte of each one's
// room: a start date, which few reminders have, should not make that room larger. Reads and
// writes as std::optional<NSDateComponents>; a copy has components of its own.
#include <memory>
#include <optional>
#include <utility>
#include "foundation/NSDateComponents.h"

class EKOptionalDateComponents {
public:
    EKOptionalDateComponents() = default;
    EKOptionalDateComponents(std::nullopt_t) {}
    EKOptionalDateComponents(const NSDateComponents& c) : p_(std::make_unique<NSDateComponents>(c)) {}
    EKOptionalDateComponents(NSDateComponents&& c) : p_(std::make_unique<NSDateComponents>(std::move(c))) {}
    EKOptionalDateComponents(const std::optional<NSDateComponents>& c) {
        if (c) p_ = std::make_unique<NSDateComponents>(*c);
    }
    EKOptionalDateComponents(std::optional<NSDateComponents>&& c) {
        if (c) p_ = std::make_unique<NSDateComponents>(std::move(*c));
    }
    EKOptionalDateComponents(const EKOptionalDateComponents& o)
        : p_(o.p_ ? std::make_unique<NSDateComponents>(*o.p_) : nullptr) {}
    EKOptionalDateComponents(EKOptionalDateComponents&&) noexcept = default;
    EKOptionalDateComponents& operator=(const EKOptionalDateComponents& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<NSDateComponents>(*o.p_) : nullptr;
        return *this;
    }
    EKOptionalDateComponents& operator=(EKOptionalDateComponents&&) noexcept = default;

    bool has_value() const { return p_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // As std::optional: only when there are components.
    const NSDateComponents& operator*() const { return *p_; }
    NSDateComponents& operator*() { return *p_; }
    const NSDateComponents* operator->() const { return p_.get(); }
    NSDateComponents* operator->() { return p_.get(); }
    std::optional<NSDateComponents> optional() const {
        return p_ ? std::optional<NSDateComponents>(*p_) : std::nullopt;
    }
    operator std::optional<NSDateComponents>() const { return optional(); }
    void reset() { p_.reset(); }

private:
    std::unique_ptr<NSDateComponents> p_;
};
