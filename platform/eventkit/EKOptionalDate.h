#pragma once
// EKOptionalDate: a date that may be absent, in the room of the date alone (absent is a time
// that is not a number, which no date of an item holds), as items hold several of them each
// and a fetch makes an item per occurrence. Reads and writes as std::optional<NSDate>.
#include <cmath>
#include <limits>
#include <optional>
#include "foundation/NSDate.h"

class EKOptionalDate {
public:
    EKOptionalDate() = default;
    EKOptionalDate(std::nullopt_t) {}
    EKOptionalDate(NSDate date) : date_(date) {}
    EKOptionalDate(const std::optional<NSDate>& date) {
        if (date) date_ = *date;
    }

    bool has_value() const { return !std::isnan(date_.timeIntervalSinceReferenceDate()); }
    explicit operator bool() const { return has_value(); }
    // As std::optional: only when there is a date.
    const NSDate& operator*() const { return date_; }
    const NSDate* operator->() const { return &date_; }
    NSDate value_or(NSDate otherwise) const { return has_value() ? date_ : otherwise; }
    std::optional<NSDate> optional() const { return has_value() ? std::optional<NSDate>(date_) : std::nullopt; }
    operator std::optional<NSDate>() const { return optional(); }
    void reset() { date_ = absent(); }

    friend bool operator==(const EKOptionalDate& a, const EKOptionalDate& b) { return a.optional() == b.optional(); }
    friend bool operator==(const EKOptionalDate& a, const std::optional<NSDate>& b) { return a.optional() == b; }
    friend bool operator==(const EKOptionalDate& a, std::nullopt_t) { return !a.has_value(); }

private:
    static NSDate absent() {
        return NSDate::dateWithTimeIntervalSinceReferenceDate(std::numeric_limits<double>::quiet_NaN());
    }
    NSDate date_ = absent();
};
