#pragma once
// A property-list value tree: string, integer, real, boolean, date, data, array, dictionary.
// Read and written with libplist (XML and binary forms). Dictionaries keep every key, known or
// not, so a file round-trips unchanged.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>
#include "foundation/NSDate.h"
#include "foundation/NSError.h"

class PlistValue {
public:
    enum class Type { None, String, Integer, Real, Boolean, Date, Data, Array, Dictionary };
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;
    using Data = std::vector<uint8_t>;

    PlistValue() = default; // None
    PlistValue(const char* s) : v_(std::string(s)) {}
    PlistValue(std::string s) : v_(std::move(s)) {}
    PlistValue(int i) : v_((int64_t)i) {}
    PlistValue(int64_t i) : v_(i) {}
    PlistValue(double d) : v_(d) {}
    PlistValue(bool b) : v_(b) {}
    PlistValue(NSDate d) : v_(d) {}
    PlistValue(Data d) : v_(std::move(d)) {}
    PlistValue(Array a) : v_(std::move(a)) {}
    PlistValue(Dictionary d) : v_(std::move(d)) {}

    Type type() const { return (Type)v_.index(); }
    bool isNone() const { return type() == Type::None; }
    bool isString() const { return type() == Type::String; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Typed reads: absent when the value has another type.
    std::optional<std::string> stringValue() const;
    // The text in place, without a copy; null when the value is not a text.
    const std::string* stringPointer() const { return std::get_if<std::string>(&v_); }
    std::optional<int64_t> integerValue() const; // integers only
    std::optional<double> realValue() const;     // reals and integers
    std::optional<bool> boolValue() const;       // booleans only
    std::optional<NSDate> dateValue() const;
    const Data* dataValue() const;
    const Array* arrayValue() const;
    Array* arrayValue();
    const Dictionary* dictionaryValue() const;
    Dictionary* dictionaryValue();

    // Dictionary access: objectForKey gives null when absent or not a dictionary.
    const PlistValue* objectForKey(const std::string& key) const;
    void setObjectForKey(const std::string& key, PlistValue value); // makes this a dictionary
    void removeObjectForKey(const std::string& key);

    bool operator==(const PlistValue& o) const { return v_ == o.v_; }

    enum class Format { XML, Binary };
    // The longest property-list file read: the files of a device and of the application are a
    // few kilobytes, and a longer one (a link to an endless device among them) is not read whole.
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
    // Any plist form (XML or binary). Absent when missing, unreadable or malformed, and when it
    // is not an ordinary file or is longer than kMaxFileBytes.
    static std::optional<PlistValue> readFromFile(const std::string& path);
    static std::optional<PlistValue> readFromData(const std::string& bytes);
    // dictionaryWithContentsOfFile: as readFromFile, but only a dictionary at the top counts.
    static std::optional<PlistValue> dictionaryWithContentsOfFile(const std::string& path);
    // Reads a dictionary that a program keeps for itself (settings, the device's description).
    // Missing: absent. Present but no readable dictionary: the file is set aside as
    // "<path>.unreadable" ("<path>.unreadable.2" and on when that exists: an earlier one is
    // never replaced), one log line beginning with `logPrefix` names it, and the result is
    // absent, so the caller goes on with its defaults and its next write cannot destroy it.
    static std::optional<PlistValue> dictionarySettingAsideUnreadableFile(const std::string& path,
                                                                          const std::string& logPrefix);
    // Moves `path` to the first free "<path>.unreadable[.N]"; the name used, or absent when the
    // file could not be moved.
    static std::optional<std::string> setAsideUnreadableFile(const std::string& path);
    // Writes the whole value; atomically = to a temporary file in the same folder, synced, then
    // renamed over the old one, so a failed write leaves the old file whole.
    bool writeToFile(const std::string& path, bool atomically, Format format = Format::XML,
                     NSError* error = nullptr) const;
    std::string toData(Format format = Format::XML) const;

private:
    std::variant<std::monostate, std::string, int64_t, double, bool, NSDate, Data, Array,
                 Dictionary> v_;
};
