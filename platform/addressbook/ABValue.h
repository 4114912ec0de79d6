#pragma once
// Values of address-book properties: what ABRecordCopyValue gives and ABRecordSetValue takes.
// A value is none, a text, an integer, a real, a date, a dictionary of texts (addresses,
// instant-message accounts, social profiles) or a multi-value (ABMultiValue.h).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>
#include "foundation/NSDate.h"
#include "foundation/Ref.h"

using ABPropertyID = int32_t;
constexpr ABPropertyID kABPropertyInvalidID = -1;

// The type of a property or of the values of a multi-value. Multi types are the single type
// with the multi bit (0x100) set.
using ABPropertyType = uint32_t;
constexpr ABPropertyType kABInvalidPropertyType = 0x0;
constexpr ABPropertyType kABStringPropertyType = 0x1;
constexpr ABPropertyType kABIntegerPropertyType = 0x2;
constexpr ABPropertyType kABRealPropertyType = 0x3;
constexpr ABPropertyType kABDateTimePropertyType = 0x4;
constexpr ABPropertyType kABDictionaryPropertyType = 0x5;
constexpr ABPropertyType kABMultiValueMask = 0x100;
constexpr ABPropertyType kABMultiStringPropertyType = kABMultiValueMask | kABStringPropertyType;     // 257
constexpr ABPropertyType kABMultiIntegerPropertyType = kABMultiValueMask | kABIntegerPropertyType;   // 258
constexpr ABPropertyType kABMultiRealPropertyType = kABMultiValueMask | kABRealPropertyType;         // 259
constexpr ABPropertyType kABMultiDateTimePropertyType = kABMultiValueMask | kABDateTimePropertyType; // 260
constexpr ABPropertyType kABMultiDictionaryPropertyType =
    kABMultiValueMask | kABDictionaryPropertyType; // 261

// Dictionaries of addresses, instant messages and social profiles: key -> text.
using ABDictionary = std::map<std::string, std::string>;
// Image data (PNG, JPEG, whatever was stored), as bytes.
using ABData = std::vector<uint8_t>;

class ABMultiValue;
using ABMultiValueRef = Ref<const ABMultiValue>;
using ABMutableMultiValueRef = Ref<ABMultiValue>;

class ABValue {
public:
    enum class Kind { None, String, Integer, Real, Date, Dictionary, MultiValue };

    ABValue() = default; // none
    ABValue(std::string s) : v_(std::move(s)) {}
    ABValue(const char* s) : v_(std::string(s ? s : "")) {}
    ABValue(int i) : v_((int64_t)i) {}
    ABValue(long i) : v_((int64_t)i) {}
    ABValue(long long i) : v_((int64_t)i) {}
    ABValue(double d) : v_(d) {}
    ABValue(NSDate d) : v_(d) {}
    ABValue(ABDictionary d) : v_(std::move(d)) {}
    // A multi-value is taken as it is now: later changes to a mutable one do not reach values
    // already set on a record (ABRecordSetValue copies it).
    ABValue(ABMultiValueRef m);
    ABValue(ABMutableMultiValueRef m);

    Kind kind() const { return (Kind)v_.index(); }
    bool isNone() const { return kind() == Kind::None; }
    explicit operator bool() const { return !isNone(); }

    // Typed reads: absent (or null) when the value is of another kind.
    std::optional<std::string> stringValue() const;
    // Pointers into the value. On a temporary (ABMultiValueCopyValueAtIndex(...).
    // dictionaryValue()) a pointer would dangle once the statement ends, so there they give a
    // copy instead: `*tmp.dictionaryValue()` and `tmp.dictionaryValue()->at(k)` still read as
    // usual, while keeping a pointer into a temporary does not compile.
    const std::string* stringPointer() const&;
    std::optional<std::string> stringPointer() const&& { return stringValue(); }
    std::optional<int64_t> integerValue() const; // integers, and reals without a fraction
    std::optional<double> realValue() const;     // reals and integers
    std::optional<NSDate> dateValue() const;
    const ABDictionary* dictionaryValue() const&;
    std::optional<ABDictionary> dictionaryValue() const&&;
    ABMultiValueRef multiValue() const;

    // The single type this value can be stored as (kABStringPropertyType ...); a multi-value
    // gives its own type; none gives kABInvalidPropertyType.
    ABPropertyType propertyType() const;

    // Equal kind and equal contents (multi-values compared by their entries).
    bool operator==(const ABValue& o) const;

private:
    std::variant<std::monostate, std::string, int64_t, double, NSDate, ABDictionary,
                 ABMultiValueRef> v_;
};
