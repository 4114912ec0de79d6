/*
 * Reads settings in two layers: the device's preferences first, then the registered defaults held
 * in memory. The typed getters start from objectForKey and convert what it finds; the typed
 * setters and removal end in setObjectForKey, which writes to the device alone. The mutex guards
 * just the registered layer, and calls into Device are made without it.
 */
#include "foundation/NSUserDefaults.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include "foundation/Device.h"

namespace {
std::mutex gRegisteredLock;

// A number written out in full: integers as they are, reals in the shortest exact form.
std::string numberText(const PlistValue& v) {
    // Integers come first because realValue() converts them too, which would lose digits above
    // 2^53. The caller must pass a number, since the real is dereferenced unchecked.
    if (auto i = v.integerValue()) return std::to_string(*i);
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, *v.realValue());
    return std::string(buf, r.ptr);
}

std::optional<double> parseNumber(const std::string& s) {
    size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos) return std::nullopt;
    // from_chars refuses a leading plus sign, so it is skipped here. Text after the number is
    // ignored: "12abc" gives 12.
    if (s[start] == '+') ++start;
    double d = 0;
    auto r = std::from_chars(s.data() + start, s.data() + s.size(), d);
    if (r.ec != std::errc()) return std::nullopt;
    return d;
}
} // namespace

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
    // Never deleted, so it stays usable while static objects are destroyed at exit.
    static auto* defaults = new NSUserDefaults();
    return *defaults;
}

PlistValue NSUserDefaults::objectForKey(const std::string& key) const {
    PlistValue v = Device::current().preferenceForKey(key);
    if (!v.isNone()) return v;
    // The value is copied under the lock, as the pointer leads into registered_, which
    // registerDefaults may change.
    std::lock_guard<std::mutex> g(gRegisteredLock);
    const PlistValue* r = registered_.objectForKey(key);
    return r ? *r : PlistValue();
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const {
    const PlistValue v = objectForKey(key);
    if (auto s = v.stringValue()) return s;
    if (v.isInteger() || v.isReal()) return numberText(v);
    return std::nullopt;
}

std::optional<PlistValue::Array> NSUserDefaults::arrayForKey(const std::string& key) const {
    const PlistValue v = objectForKey(key);
    if (const auto* a = v.arrayValue()) return *a;
    return std::nullopt;
}

std::optional<std::vector<std::string>> NSUserDefaults::stringArrayForKey(
    const std::string& key) const {
    auto a = arrayForKey(key);
    if (!a) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& item : *a) {
        auto s = item.stringValue();
        if (!s) return std::nullopt; // the platform gives nil when any element is not a text
        out.push_back(*s);
    }
    return out;
}

std::optional<PlistValue::Dictionary> NSUserDefaults::dictionaryForKey(
    const std::string& key) const {
    const PlistValue v = objectForKey(key);
    if (const auto* d = v.dictionaryValue()) return *d;
    return std::nullopt;
}

bool NSUserDefaults::boolForKey(const std::string& key) const {
    const PlistValue v = objectForKey(key);
    if (auto b = v.boolValue()) return *b;
    // realValue() covers integers as well. A text outside the four spellings below counts by its
    // number: "0.5" gives true, "0" false.
    if (auto d = v.realValue()) return *d != 0;
    if (auto s = v.stringValue()) {
        if (*s == "YES" || *s == "yes" || *s == "true" || *s == "TRUE") return true;
        if (auto d = parseNumber(*s)) return *d != 0;
    }
    return false;
}

double NSUserDefaults::doubleForKey(const std::string& key) const {
    const PlistValue v = objectForKey(key);
    if (auto d = v.realValue()) return *d;
    if (auto b = v.boolValue()) return *b ? 1 : 0;
    if (auto s = v.stringValue())
        if (auto d = parseNumber(*s)) return *d;
    return 0;
}

long NSUserDefaults::integerForKey(const std::string& key) const {
    const PlistValue v = objectForKey(key);
    // Stored integers skip the detour through double, which would turn 9007199254740993 into
    // 9007199254740992.
    if (auto i = v.integerValue()) return (long)*i;
    const double d = doubleForKey(key);
    // A text such as "inf" parses as a number but has no integer form.
    if (!std::isfinite(d)) return 0;
    return (long)std::trunc(d);
}

void NSUserDefaults::setObjectForKey(PlistValue value, const std::string& key) {
    Device::current().setPreferenceForKey(key, std::move(value));
}

void NSUserDefaults::setBoolForKey(bool value, const std::string& key) {
    setObjectForKey(PlistValue(value), key);
}

void NSUserDefaults::setIntegerForKey(long value, const std::string& key) {
    setObjectForKey(PlistValue((int64_t)value), key);
}

void NSUserDefaults::setDoubleForKey(double value, const std::string& key) {
    setObjectForKey(PlistValue(value), key);
}

void NSUserDefaults::removeObjectForKey(const std::string& key) {
    // Uncovers the registered default, if there is one: the next read returns that, not None.
    setObjectForKey(PlistValue(), key);
}

void NSUserDefaults::registerDefaults(const PlistValue::Dictionary& defaults) {
    std::lock_guard<std::mutex> g(gRegisteredLock);
    // Merges into earlier registrations: a repeated key takes the new value, the others stay.
    for (const auto& [k, v] : defaults) registered_.setObjectForKey(k, v);
}

bool NSUserDefaults::synchronize() {
    Device::current().reload();
    return true;
}
