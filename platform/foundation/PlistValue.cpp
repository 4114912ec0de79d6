#include "foundation/PlistValue.h"

#include <plist/plist.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <map>
#include <set>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "foundation/UTF8Text.h"

std::optional<std::string> PlistValue::stringValue() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    return std::nullopt;
}

std::optional<int64_t> PlistValue::integerValue() const {
    if (auto* i = std::get_if<int64_t>(&v_)) return *i;
    return std::nullopt;
}

std::optional<double> PlistValue::realValue() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* i = std::get_if<int64_t>(&v_)) return (double)*i;
    return std::nullopt;
}

std::optional<bool> PlistValue::boolValue() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    return std::nullopt;
}

std::optional<NSDate> PlistValue::dateValue() const {
    if (auto* d = std::get_if<NSDate>(&v_)) return *d;
    return std::nullopt;
}

const PlistValue::Data* PlistValue::dataValue() const { return std::get_if<Data>(&v_); }
const PlistValue::Array* PlistValue::arrayValue() const { return std::get_if<Array>(&v_); }
PlistValue::Array* PlistValue::arrayValue() { return std::get_if<Array>(&v_); }
const PlistValue::Dictionary* PlistValue::dictionaryValue() const {
    return std::get_if<Dictionary>(&v_);
}
PlistValue::Dictionary* PlistValue::dictionaryValue() { return std::get_if<Dictionary>(&v_); }

const PlistValue* PlistValue::objectForKey(const std::string& key) const {
    const Dictionary* d = dictionaryValue();
    if (!d) return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

void PlistValue::setObjectForKey(const std::string& key, PlistValue value) {
    if (!isDictionary()) v_ = Dictionary{};
    (*dictionaryValue())[key] = std::move(value);
}

void PlistValue::removeObjectForKey(const std::string& key) {
    if (Dictionary* d = dictionaryValue()) d->erase(key);
}

// The text as both forms can hold it: UTF-8, with an ill-formed sequence (which a damaged
// file may have brought in) as U+FFFD. The binary form holds text as UTF-16, and libplist writes
// a text it cannot convert as an entry its own reader refuses: the whole file would be lost.
// U+0000 is left out: XML cannot hold it even escaped, and libplist takes texts only up to it.
static std::string wellFormed(const std::string& s) {
    if (std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80 && c != '\0'; })) return s;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        if (const UChar32 c = nextCodePoint(s, i); c != 0) appendCodePoint(out, c);
    return out;
}

namespace {

// Owns a libplist node.
struct Node {
    plist_t p = nullptr;
    explicit Node(plist_t n = nullptr) : p(n) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node() {
        if (p) plist_free(p);
    }
};

// The entities of XML text (&amp; &lt; &gt; &quot; &apos;) as their characters.
std::string unescapeXML(std::string_view s) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        bool replaced = false;
        if (s[i] == '&')
            for (const auto& [entity, c] : kEntities)
                if (s.substr(i, entity.size()) == entity) {
                    out.push_back(c);
                    i += entity.size() - 1;
                    replaced = true;
                    break;
                }
        if (!replaced) out.push_back(s[i]);
    }
    return out;
}

// The text of a dictionary key; absent when the key holds U+0000, which makes the file
// unreadable. libplist's own key getter (plist_get_key_val, also behind the key of
// plist_dict_next_item) aborts the process on such a key, and its only other reader of a key
// is the XML writer, which writes every byte the key holds: the key is read from there, and
// checked against the node.
std::optional<std::string> keyText(plist_t key) {
    if (plist_get_node_type(key) != PLIST_KEY) return std::nullopt;
    char* xml = nullptr;
    uint32_t len = 0;
    plist_to_xml(key, &xml, &len);
    if (!xml) return std::nullopt;
    const std::string_view doc(xml, len);
    const size_t open = doc.find("<key>"), close = doc.rfind("</key>");
    std::optional<std::string> text;
    if (open != std::string_view::npos && close != std::string_view::npos && close >= open + 5) {
        const std::string_view raw = doc.substr(open + 5, close - open - 5);
        if (raw.find('\0') == std::string_view::npos) text = unescapeXML(raw);
    }
    plist_to_xml_free(xml);
    if (text && plist_key_val_compare(key, text->c_str()) != 0) text.reset();
    return text;
}

NSDate dateOfNode(plist_t n) {
    int32_t sec = 0, usec = 0;
    plist_get_date_val(n, &sec, &usec);
    // libplist splits a date toward zero: -99.75 comes back as (-99, 750000). (Within the
    // second before the reference date the sign is lost; such dates read as positive.)
    const double fraction = usec / 1e6;
    return NSDate::dateWithTimeIntervalSinceReferenceDate(sec < 0 ? sec - fraction : sec + fraction);
}

std::optional<PlistValue> fromNode(plist_t n) {
    switch (plist_get_node_type(n)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(n, &b);
        return PlistValue(b != 0);
    }
    case PLIST_UINT: {
        // Integers are stored as 64-bit patterns; negative numbers come back intact.
        uint64_t u = 0;
        plist_get_uint_val(n, &u);
        return PlistValue((int64_t)u);
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(n, &u);
        return PlistValue((int64_t)u);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(n, &d);
        return PlistValue(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t len = 0;
        const char* s = plist_get_string_ptr(n, &len);
        return PlistValue(wellFormed(std::string(s ? s : "", s ? len : 0)));
    }
    case PLIST_DATE:
        return PlistValue(dateOfNode(n));
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* p = plist_get_data_ptr(n, &len);
        const auto* b = reinterpret_cast<const uint8_t*>(p);
        return PlistValue(PlistValue::Data(b, b + (p ? len : 0)));
    }
    case PLIST_ARRAY: {
        PlistValue::Array a;
        const uint32_t size = plist_array_get_size(n);
        a.reserve(size);
        for (uint32_t i = 0; i < size; ++i) {
            auto item = fromNode(plist_array_get_item(n, i));
            if (!item) return std::nullopt;
            a.push_back(std::move(*item));
        }
        return PlistValue(std::move(a));
    }
    case PLIST_DICT: {
        PlistValue::Dictionary d;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(n, &it);
        bool ok = true;
        for (;;) {
            plist_t item = nullptr;
            plist_dict_next_item(n, it, nullptr, &item);
            if (!item) break;
            auto key = keyText(plist_dict_item_get_key(item));
            auto value = key ? fromNode(item) : std::nullopt;
            if (!value) {
                ok = false;
                break;
            }
            // read as written: a key that is not UTF-8 would write as another key, in another
            // place among the others
            d.emplace(wellFormed(*key), std::move(*value));
        }
        free(it);
        if (!ok) return std::nullopt;
        return PlistValue(std::move(d));
    }
    default:
        return std::nullopt;
    }
}

// The date forms of libplist hold whole seconds in 32 bits; dates beyond them are clamped.
void splitDate(NSDate d, int32_t& sec, int32_t& usec) {
    double t = d.timeIntervalSinceReferenceDate();
    const double lo = std::numeric_limits<int32_t>::min();
    const double hi = std::numeric_limits<int32_t>::max();
    if (!(t >= lo)) t = lo;
    if (t > hi) t = hi;
    double whole = std::floor(t);
    long micros = std::lround((t - whole) * 1e6);
    if (micros >= 1000000) {
        micros -= 1000000;
        whole += 1;
    }
    if (whole > hi) {
        whole = hi;
        micros = 0;
    }
    sec = (int32_t)whole;
    usec = (int32_t)micros;
}

// A date node that reads back as (sec, usec). libplist holds a date as a double and truncates
// its microseconds when it gives them back, so (sec, 137) may read as 136: a file read and
// saved would lose a microsecond on each save. Of the node and its neighbours a microsecond
// away, the one that reads back as the date meant is taken; the choice depends on (sec, usec)
// alone, so a date read back writes the same node again. A microsecond no node reads back as
// (86400.000001 reads as 86400) gives way to the date its own node reads back as.
plist_t dateNode(int32_t sec, int32_t usec, bool again = true) {
    for (int delta : {0, 1, -1}) {
        int64_t micros = int64_t(sec) * 1000000 + usec + delta;
        int64_t s = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
        if (s < std::numeric_limits<int32_t>::min() || s > std::numeric_limits<int32_t>::max())
            continue;
        plist_t n = plist_new_date(int32_t(s), int32_t(micros - s * 1000000));
        int32_t backSec = 0, backUsec = 0;
        splitDate(dateOfNode(n), backSec, backUsec);
        if (backSec == sec && backUsec == usec) return n;
        plist_free(n);
    }
    plist_t n = plist_new_date(sec, usec);
    if (!again) return n;
    int32_t backSec = 0, backUsec = 0;
    splitDate(dateOfNode(n), backSec, backUsec);
    plist_free(n);
    return dateNode(backSec, backUsec, false);
}

} // namespace


// Built outside the anonymous namespace: it reads the private variant.
static plist_t toNode(const PlistValue& v) {
    switch (v.type()) {
    case PlistValue::Type::None:
        return nullptr;
    case PlistValue::Type::String:
        return plist_new_string(wellFormed(*v.stringValue()).c_str());
    case PlistValue::Type::Integer:
        return plist_new_uint((uint64_t)*v.integerValue());
    case PlistValue::Type::Real:
        return plist_new_real(*v.realValue());
    case PlistValue::Type::Boolean:
        return plist_new_bool(*v.boolValue() ? 1 : 0);
    case PlistValue::Type::Date: {
        int32_t sec = 0, usec = 0;
        splitDate(*v.dateValue(), sec, usec);
        return dateNode(sec, usec);
    }
    case PlistValue::Type::Data: {
        const auto* d = v.dataValue();
        return plist_new_data(reinterpret_cast<const char*>(d->data()), d->size());
    }
    case PlistValue::Type::Array: {
        plist_t a = plist_new_array();
        for (const auto& item : *v.arrayValue())
            if (plist_t n = toNode(item)) plist_array_append_item(a, n);
        return a;
    }
    case PlistValue::Type::Dictionary: {
        plist_t d = plist_new_dict();
        for (const auto& [key, item] : *v.dictionaryValue())
            if (plist_t n = toNode(item)) plist_dict_set_item(d, wellFormed(key).c_str(), n);
        return d;
    }
    }
    return nullptr;
}

std::optional<PlistValue> PlistValue::readFromData(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    const auto len = (uint32_t)bytes.size();
    if (!plist_is_binary(bytes.data(), len)) {
        // The XML reader accepts a document cut short after any complete element, so a file
        // truncated by a crash would read as a plist with entries missing. A whole document
        // ends with its closing tag.
        const size_t end = bytes.find_last_not_of(" \t\r\n");
        static const std::string closing = "</plist>";
        if (end == std::string::npos || end + 1 < closing.size() ||
            bytes.compare(end + 1 - closing.size(), closing.size(), closing) != 0)
            return std::nullopt;
    }
    Node root;
    plist_from_memory(bytes.data(), len, &root.p);
    if (!root.p) return std::nullopt;
    return fromNode(root.p);
}

std::optional<PlistValue> PlistValue::readFromFile(const std::string& path) {
    auto bytes = NSFileManager::defaultManager().contentsOfOrdinaryFileAtPath(path, kMaxFileBytes);
    if (!bytes) return std::nullopt;
    return readFromData(*bytes);
}

std::optional<PlistValue> PlistValue::dictionaryWithContentsOfFile(const std::string& path) {
    auto v = readFromFile(path);
    if (!v || !v->isDictionary()) return std::nullopt;
    return v;
}

std::optional<std::string> PlistValue::setAsideUnreadableFile(const std::string& path) {
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = path + ".unreadable" + (n == 1 ? "" : "." + std::to_string(n));
        // A hard link is made only under a free name, so an earlier file is never replaced.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            return aside;
        }
        if (errno == EEXIST) continue;
        // A file system without hard links: rename, after looking that the name is free.
        struct stat st;
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (std::rename(path.c_str(), aside.c_str()) == 0) return aside;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<PlistValue> PlistValue::dictionarySettingAsideUnreadableFile(const std::string& path,
                                                                           const std::string& logPrefix) {
    auto& fm = NSFileManager::defaultManager();
    if (!fm.fileExistsAtPath(path)) return std::nullopt;
    if (auto d = dictionaryWithContentsOfFile(path)) return d;
    if (auto aside = setAsideUnreadableFile(path))
        NSLog(logPrefix + path + " is not a readable property list; kept as " + *aside +
              ", using defaults");
    else
        NSLog(logPrefix + path + " is not a readable property list and cannot be set aside; " +
              "using defaults");
    return std::nullopt;
}

// libplist's binary writer writes equal values once and refers to that object wherever they
// stand, but it looks for an equal data value only among nodes whose addresses hash alike (its
// table is keyed by the node's address, compared by content): two equal data values were one
// object or two by chance, so a value could write as other bytes from one run to the next.
// Data values are written each as its own object, as libplist means to: when some are alike,
// the tree is written with every data value made unique (so that none is shared), and each
// data object of that file is then replaced by the real one, as libplist writes it alone.
namespace {

bool hasAlikeData(const PlistValue& v, std::set<PlistValue::Data>& seen) {
    if (const auto* d = v.dataValue()) return !seen.insert(*d).second;
    if (const auto* a = v.arrayValue())
        return std::any_of(a->begin(), a->end(), [&](const PlistValue& item) { return hasAlikeData(item, seen); });
    if (const auto* d = v.dictionaryValue())
        return std::any_of(d->begin(), d->end(), [&](const auto& entry) { return hasAlikeData(entry.second, seen); });
    return false;
}

// Gives every data node of the tree its number in `contents` as its content (8 bytes), keeping
// its real content there.
void makeDataUnique(plist_t n, std::vector<std::string>& contents) {
    switch (plist_get_node_type(n)) {
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* p = plist_get_data_ptr(n, &len);
        contents.emplace_back(p ? p : "", p ? len : 0);
        const uint64_t id = contents.size() - 1;
        plist_set_data_val(n, reinterpret_cast<const char*>(&id), sizeof id);
        break;
    }
    case PLIST_ARRAY:
        for (uint32_t i = 0, size = plist_array_get_size(n); i < size; ++i)
            makeDataUnique(plist_array_get_item(n, i), contents);
        break;
    case PLIST_DICT: {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(n, &it);
        for (;;) {
            plist_t item = nullptr;
            plist_dict_next_item(n, it, nullptr, &item);
            if (!item) break;
            makeDataUnique(item, contents);
        }
        free(it);
        break;
    }
    default:
        break;
    }
}

std::string binaryOf(plist_t root) {
    char* out = nullptr;
    uint32_t len = 0;
    plist_to_bin(root, &out, &len);
    std::string bytes;
    if (out) bytes.assign(out, len);
    plist_to_bin_free(out);
    return bytes;
}

uint64_t bigEndian(const std::string& b, size_t at, size_t size) {
    uint64_t n = 0;
    for (size_t i = 0; i < size; ++i) n = (n << 8) | (unsigned char)b[at + i];
    return n;
}

// The objects of a binary property list, each as its bytes, in the order of the file; empty
// when the file is not laid out so (objects one after another from the header on).
std::vector<std::string_view> objectsOf(const std::string& b) {
    constexpr size_t kTrailer = 32;
    if (b.size() < 8 + kTrailer) return {};
    const size_t t = b.size() - kTrailer;
    const size_t offsetSize = (unsigned char)b[t + 6];
    const uint64_t count = bigEndian(b, t + 8, 8), table = bigEndian(b, t + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || table > t || count > (t - table) / offsetSize) return {};
    std::vector<std::string_view> objects;
    size_t expected = 8;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t start = bigEndian(b, size_t(table + i * offsetSize), offsetSize);
        const uint64_t end = i + 1 < count ? bigEndian(b, size_t(table + (i + 1) * offsetSize), offsetSize) : table;
        if (start != expected || end < start || end > table) return {};
        objects.emplace_back(b.data() + start, size_t(end - start));
        expected = size_t(end);
    }
    if (expected != table) return {};
    return objects;
}

// The binary form with data values each an object of its own (see above); `bytes` as libplist
// wrote the tree when that cannot be done.
std::string withDataUnshared(const PlistValue& v, std::string bytes) {
    Node unique(toNode(v));
    std::vector<std::string> contents;
    makeDataUnique(unique.p, contents);
    const std::string layout = binaryOf(unique.p);
    const std::vector<std::string_view> objects = objectsOf(layout);
    if (objects.empty()) return bytes;
    std::map<std::string, std::string> written;  // content -> its object as libplist writes it
    std::string out = layout.substr(0, 8);
    std::vector<uint64_t> offsets;
    offsets.reserve(objects.size());
    for (std::string_view object : objects) {
        offsets.push_back(out.size());
        uint64_t id = 0;
        if (object.size() == 1 + sizeof id && (unsigned char)object[0] == 0x48)
            std::memcpy(&id, object.data() + 1, sizeof id);
        if ((unsigned char)object[0] != 0x48 || object.size() != 1 + sizeof id || id >= contents.size()) {
            out.append(object);
            continue;
        }
        auto [it, added] = written.try_emplace(contents[id]);
        if (added) {
            Node alone(plist_new_data(contents[id].data(), contents[id].size()));
            const std::string single = binaryOf(alone.p);
            const auto one = objectsOf(single);
            if (one.size() != 1) return bytes;
            it->second = one.front();
        }
        out.append(it->second);
    }
    const size_t table = out.size();
    const uint8_t offsetSize = table < (1ull << 8) ? 1 : table < (1ull << 16) ? 2 : table < (1ull << 32) ? 4 : 8;
    for (uint64_t o : offsets)
        for (int i = offsetSize - 1; i >= 0; --i) out.push_back(char((o >> (8 * i)) & 0xFF));
    std::string trailer = layout.substr(layout.size() - 32);
    trailer[6] = char(offsetSize);
    for (int i = 0; i < 8; ++i) trailer[24 + i] = char((uint64_t(table) >> (8 * (7 - i))) & 0xFF);
    return out + trailer;
}

} // namespace

std::string PlistValue::toData(Format format) const {
    Node root(toNode(*this));
    if (!root.p) return {};
    if (format == Format::Binary) {
        std::string bytes = binaryOf(root.p);
        std::set<Data> seen;
        if (bytes.empty() || !hasAlikeData(*this, seen)) return bytes;
        return withDataUnshared(*this, std::move(bytes));
    }
    char* out = nullptr;
    uint32_t len = 0;
    std::string bytes;
    plist_to_xml(root.p, &out, &len);
    if (out) bytes.assign(out, len);
    plist_to_xml_free(out);
    return bytes;
}

bool PlistValue::writeToFile(const std::string& path, bool atomically, Format format, NSError* error) const {
    const std::string bytes = toData(format);
    if (bytes.empty()) {
        NSErrorSet(error, NSCocoaErrorDomain, NSFileWriteUnknownError, "cannot write " + path + ": the value is no property list");
        return false;
    }
    return NSFileManager::defaultManager().writeContentsToFile(path, bytes, atomically, error);
}
