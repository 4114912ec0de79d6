/*
 * Each typed read checks which alternative the variant holds and gives back nothing on a mismatch;
 * the one conversion is between integers and reals. Both multi-value constructors end in the one
 * that turns a null reference into none, and propertyType and operator== rely on that when they
 * dereference a held multi-value.
 */
#include "addressbook/ABValue.h"

#include <cmath>
#include "addressbook/ABMultiValue.h"

ABValue::ABValue(ABMultiValueRef m) : v_(std::move(m)) {
    if (!std::get<ABMultiValueRef>(v_)) v_ = std::monostate{};
}

ABValue::ABValue(ABMutableMultiValueRef m) : ABValue(ABMultiValueRef(std::move(m))) {}

std::optional<std::string> ABValue::stringValue() const {
    if (auto s = std::get_if<std::string>(&v_)) return *s;
    return std::nullopt;
}

const std::string* ABValue::stringPointer() const& { return std::get_if<std::string>(&v_); }

std::optional<int64_t> ABValue::integerValue() const {
    if (auto i = std::get_if<int64_t>(&v_)) return *i;
    if (auto d = std::get_if<double>(&v_)) {
        // The bound lies just under 2^63 (about 9.22e18), so the cast cannot overflow: 3.0 gives
        // 3, while 2.5, 1e19, NaN and infinity give nothing.
        if (std::isfinite(*d) && std::floor(*d) == *d && std::fabs(*d) < 9.2e18)
            return (int64_t)*d;
    }
    return std::nullopt;
}

std::optional<double> ABValue::realValue() const {
    if (auto d = std::get_if<double>(&v_)) return *d;
    if (auto i = std::get_if<int64_t>(&v_)) return (double)*i;
    return std::nullopt;
}

std::optional<NSDate> ABValue::dateValue() const {
    if (auto d = std::get_if<NSDate>(&v_)) return *d;
    return std::nullopt;
}

const ABDictionary* ABValue::dictionaryValue() const& { return std::get_if<ABDictionary>(&v_); }

std::optional<ABDictionary> ABValue::dictionaryValue() const&& {
    if (auto d = std::get_if<ABDictionary>(&v_)) return *d;
    return std::nullopt;
}

ABMultiValueRef ABValue::multiValue() const {
    if (auto m = std::get_if<ABMultiValueRef>(&v_)) return *m;
    return nullptr;
}

ABPropertyType ABValue::propertyType() const {
    switch (kind()) {
    case Kind::None: return kABInvalidPropertyType;
    case Kind::String: return kABStringPropertyType;
    case Kind::Integer: return kABIntegerPropertyType;
    case Kind::Real: return kABRealPropertyType;
    case Kind::Date: return kABDateTimePropertyType;
    case Kind::Dictionary: return kABDictionaryPropertyType;
    // The multi-value's own type, so the result can carry the multi bit, unlike the cases above.
    case Kind::MultiValue: return std::get<ABMultiValueRef>(v_)->propertyType();
    }
    return kABInvalidPropertyType;
}

bool ABValue::operator==(const ABValue& o) const {
    if (kind() != o.kind()) return false;
    // Compares the entries; comparing the variants would only compare the two references.
    if (kind() == Kind::MultiValue) return *multiValue() == *o.multiValue();
    return v_ == o.v_;
}
