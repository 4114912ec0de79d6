#pragma once
// NSUserDefaults: the application's settings, kept in the device's Preferences.plist next to
// the platform's own keys ("AppleLanguages", "AppleLocale", ...). Values registered with
// registerDefaults answer when the file has no value. Every set writes the file; synchronize
// reads it again, taking in changes made by another process.
#include <optional>
#include <string>
#include <vector>
#include "foundation/PlistValue.h"

class NSUserDefaults {
public:
    static NSUserDefaults& standardUserDefaults();

    PlistValue objectForKey(const std::string& key) const; // None when absent
    // Texts; numbers are given as text too (as the platform does).
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<PlistValue::Array> arrayForKey(const std::string& key) const;
    std::optional<std::vector<std::string>> stringArrayForKey(const std::string& key) const;
    std::optional<PlistValue::Dictionary> dictionaryForKey(const std::string& key) const;
    // Booleans, numbers (non-zero) and the texts "YES"/"true"/"1"...; false when absent.
    bool boolForKey(const std::string& key) const;
    // Integers, reals (truncated), booleans and numeric texts; 0 when absent.
    long integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;

    void setObjectForKey(PlistValue value, const std::string& key); // None removes the key
    void setBoolForKey(bool value, const std::string& key);
    void setIntegerForKey(long value, const std::string& key);
    void setDoubleForKey(double value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    void registerDefaults(const PlistValue::Dictionary& defaults);
    bool synchronize();

private:
    NSUserDefaults() = default;
    PlistValue registered_;
};
