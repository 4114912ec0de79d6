// How alarms, date components and lists of times are kept in a row's columns.
#include <cctype>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <sstream>
#include <string_view>
#include "eventkit/EKInternal.h"

namespace {

// Each field as (u32 length, bytes), so that any byte survives.
void putLength(std::string& out, size_t size) {
    const uint32_t n = (uint32_t)size;
    const char b[4] = {(char)(n & 0xff), (char)((n >> 8) & 0xff), (char)((n >> 16) & 0xff), (char)((n >> 24) & 0xff)};
    out.append(b, 4);
}

void put(std::string& out, std::string_view v) {
    putLength(out, v.size());
    out.append(v);
}

// A field that is empty when absent, else "1" and the text.
void putGiven(std::string& out, const std::optional<std::string>& v) {
    if (!v) return putLength(out, 0);
    putLength(out, 1 + v->size());
    out += '1';
    out += *v;
}

// A field read in place.
bool takeView(std::string_view in, size_t& i, std::string_view* v) {
    if (in.size() - i < 4) return false;
    auto b = [&](size_t k) { return (uint32_t)(unsigned char)in[i + k]; };
    uint32_t n = b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
    i += 4;
    if (in.size() - i < n) return false;
    *v = in.substr(i, n);
    i += n;
    return true;
}

// A field's number as strtod and atoi read it (0 for none); numbers the coding writes are read
// without them.
double numberOf(std::string_view v) {
    double d = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    if (ec == std::errc() && end == v.data() + v.size()) return d;
    return std::strtod(std::string(v).c_str(), nullptr);
}

int integerOf(std::string_view v) {
    int n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec == std::errc() && end == v.data() + v.size()) return n;
    return std::atoi(std::string(v).c_str());
}

// As "%.17g" writes it, without printf's cost (a row holds several per alarm), into `buf` (40
// bytes); its end. A whole number (offsets and spans of alarms are whole seconds) is written
// as its figures, as "%.17g" writes one below 10^17, without the cost of a general conversion.
char* writeNumber(char* buf, double d) {
    if (d == std::trunc(d) && std::abs(d) < 1e15 && !(d == 0 && std::signbit(d)))
        return std::to_chars(buf, buf + 40, (long long)d).ptr;
    return std::to_chars(buf, buf + 40, d, std::chars_format::general, 17).ptr;
}

std::string number(double d) {
    char buf[40];
    return std::string(buf, writeNumber(buf, d));
}

// The same number as a field, written in place.
void putNumber(std::string& out, double d) {
    char buf[40];
    put(out, std::string_view(buf, size_t(writeNumber(buf, d) - buf)));
}

void putInteger(std::string& out, int n) {
    char buf[16];
    const auto written = std::to_chars(buf, buf + sizeof buf, n);
    put(out, std::string_view(buf, size_t(written.ptr - buf)));
}

} // namespace

void EKEncodeAlarmsInto(const std::vector<Ref<EKAlarm>>& alarms, std::string* into) {
    std::string& out = *into;
    out.clear();
    for (const auto& a : alarms) {
        // The alarm is one field of its own fields: its length is written once they are.
        const size_t at = out.size();
        putLength(out, 0);
        putNumber(out, a->relativeOffset);
        if (a->absoluteDate) putNumber(out, a->absoluteDate->timeIntervalSinceReferenceDate());
        else putLength(out, 0);
        putInteger(out, (int)a->proximity);
        const auto& l = a->structuredLocation;
        put(out, l ? "1" : "");
        put(out, l ? std::string_view(l->title) : std::string_view());
        if (l && l->geoLocation) {
            putNumber(out, l->geoLocation->coordinate.latitude);
            putNumber(out, l->geoLocation->coordinate.longitude);
        } else {
            putLength(out, 0);
            putLength(out, 0);
        }
        if (l) putNumber(out, l->radius);
        else putLength(out, 0);
        // Added later, after the fields above: a row without them holds display alarms.
        putInteger(out, (int)a->type);
        putGiven(out, a->emailAddress);
        putGiven(out, a->soundName);
        putGiven(out, a->url);
        put(out, a->keptLines_);
        const auto& t = a->triggerAsRead_;
        put(out, t ? std::string_view(t->line) : std::string_view());
        if (t) {
            putNumber(out, t->offset);
            putNumber(out, t->span);
        } else {
            putLength(out, 0);
            putLength(out, 0);
        }
        const uint32_t n = (uint32_t)(out.size() - at - 4);
        for (int i = 0; i < 4; ++i) out[at + i] = (char)((n >> (8 * i)) & 0xff);
    }
}

std::string EKEncodeAlarms(const std::vector<Ref<EKAlarm>>& alarms) {
    std::string out;
    EKEncodeAlarmsInto(alarms, &out);
    return out;
}

std::vector<Ref<EKAlarm>> EKDecodeAlarms(const std::string& blob) {
    // Read in place: a row holds sixteen fields per alarm, and an export reads every row.
    std::vector<Ref<EKAlarm>> out;
    size_t i = 0;
    std::string_view one;
    while (takeView(blob, i, &one)) {
        size_t k = 0;
        std::string_view f[8];
        bool ok = true;
        for (auto& x : f) ok = ok && takeView(one, k, &x);
        if (!ok) break;
        auto a = std::make_shared<EKAlarm>();
        a->relativeOffset = numberOf(f[0]);
        if (!f[1].empty()) a->absoluteDate = NSDate::dateWithTimeIntervalSinceReferenceDate(numberOf(f[1]));
        a->proximity = EKAlarmProximity(integerOf(f[2]));
        if (!f[3].empty()) {
            a->structuredLocation = EKStructuredLocation::locationWithTitle(std::string(f[4]));
            if (!f[5].empty())
                a->structuredLocation->geoLocation = std::make_shared<CLLocation>(numberOf(f[5]), numberOf(f[6]));
            a->structuredLocation->radius = numberOf(f[7]);
        }
        std::string_view g[8];
        if (std::all_of(std::begin(g), std::end(g), [&](std::string_view& x) { return takeView(one, k, &x); })) {
            a->type = EKAlarmType(integerOf(g[0]));
            auto given = [](std::string_view v) { return v.empty() ? std::nullopt : std::optional<std::string>(v.substr(1)); };
            a->emailAddress = given(g[1]);
            a->soundName = given(g[2]);
            a->url = given(g[3]);
            a->keptLines_ = g[4];
            if (!g[5].empty())
                a->triggerAsRead_ = EKAlarm::TriggerAsRead{std::string(g[5]), numberOf(g[6]), numberOf(g[7])};
        }
        out.push_back(std::move(a));
    }
    return out;
}

// "year month day hour minute second zone", "-" for a field not set; the zone is the rest of
// the text (a kept block's zone name holds blanks).
std::string EKEncodeComponents(const NSDateComponents& c) {
    std::string out;
    for (NSInteger v : {c.year, c.month, c.day, c.hour, c.minute, c.second}) {
        out += v == NSDateComponentUndefined ? std::string("-") : std::to_string(v);
        out += " ";
    }
    out += c.timeZone ? c.timeZone->name() : "-";
    return out;
}

std::optional<NSDateComponents> EKDecodeComponents(const std::string& text) {
    // Six words (a number or "-") and the zone's name, the rest of the line ("-": none). Read
    // without a stream: every reminder and dated event has a text like this.
    auto blank = [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; };
    size_t at = 0;
    std::string f[7];
    for (int i = 0; i < 6; ++i) {
        while (at < text.size() && blank(text[at])) ++at;
        const size_t begin = at;
        while (at < text.size() && !blank(text[at])) ++at;
        if (at == begin) return std::nullopt;
        f[i].assign(text, begin, at - begin);
    }
    while (at < text.size() && blank(text[at])) ++at;
    const size_t lineEnd = text.find('\n', at);
    f[6].assign(text, at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
    if (f[6].empty()) return std::nullopt;
    NSDateComponents c;
    NSInteger* fields[] = {&c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second};
    for (int i = 0; i < 6; ++i)
        if (f[i] != "-") *fields[i] = std::atol(f[i].c_str());
    if (f[6] != "-") c.timeZone = EKZoneNamed(f[6]);
    return c;
}

std::string EKEncodeDoubles(const std::vector<double>& v) {
    std::string out;
    for (double d : v) {
        if (!out.empty()) out += " ";
        out += number(d);
    }
    return out;
}

std::vector<double> EKDecodeDoubles(const std::string& text) {
    std::vector<double> out;
    if (text.empty()) return out;
    std::istringstream in(text);
    double d;
    while (in >> d) out.push_back(d);
    return out;
}

std::string EKEncodeExtraDates(const std::vector<EKExtraDate>& dates) {
    std::vector<double> flat;
    flat.reserve(dates.size() * 2);
    for (const auto& x : dates) flat.insert(flat.end(), {x.start, x.length});
    return EKEncodeDoubles(flat);
}

std::vector<EKExtraDate> EKDecodeExtraDates(const std::string& text) {
    const std::vector<double> flat = EKDecodeDoubles(text);
    std::vector<EKExtraDate> out;
    out.reserve(flat.size() / 2);
    for (size_t i = 0; i + 1 < flat.size(); i += 2) out.push_back({flat[i], flat[i + 1]});
    // Sorted and without repeats whatever the column holds: the expansion relies on both.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end(), [](auto& a, auto& b) { return a.start == b.start; }), out.end());
    return out;
}

// Time-ordered (the UUID layout whose first 48 bits are the creation time in milliseconds, then
// a counter, then 62 random bits): the store's identifier indexes then grow at their end, so a
// commit of many new items writes a few index pages instead of one page per item. Increasing
// within the process even when the clock steps back; unique across processes by the random part.
std::string EKNewIdentifier() {
    static std::mutex lock;
    static std::mt19937_64 rng{std::random_device{}()};
    static uint64_t lastMs = 0, sequence = 0;
    uint64_t ms, seq, b;
    {
        std::lock_guard<std::mutex> g(lock);
        ms = (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch()).count() & 0xffffffffffffULL;
        if (ms > lastMs) {
            lastMs = ms;
            sequence = rng() & 0x3ff; // room to count up within one millisecond
        } else if (++sequence > 0xfff) {
            ++lastMs;
            sequence = 0;
        }
        ms = lastMs, seq = sequence, b = rng();
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-7%03X-%04X-%012llX", (unsigned)(ms >> 16), (unsigned)(ms & 0xffff),
                  (unsigned)seq, (unsigned)(0x8000 | ((b >> 48) & 0x3fff)), (unsigned long long)(b & 0xffffffffffffULL));
    return buf;
}

std::string EKContentIdentifier(const std::string& content) {
    // Two FNV-1a hashes of the text, laid out as an identifier of the custom version (8).
    auto hash = [&](uint64_t h) {
        for (unsigned char c : content) h = (h ^ c) * 0x100000001b3ULL;
        return h;
    };
    const uint64_t a = hash(0xcbf29ce484222325ULL), b = hash(0x84222325cbf29ce4ULL);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-8%03X-%04X-%012llX", (unsigned)(a >> 32), (unsigned)((a >> 16) & 0xffff),
                  (unsigned)(a & 0xfff), (unsigned)(0x8000 | ((b >> 48) & 0x3fff)), (unsigned long long)(b & 0xffffffffffffULL));
    return buf;
}

std::string EKKeptLineName(const std::string& line) {
    std::string name = line.substr(0, line.find_first_of(";:"));
    for (auto& c : name) c = (char)std::toupper((unsigned char)c);
    return name;
}

std::string EKKeptAfterEdit(const std::string& kept, const std::set<std::string>& dropped, bool revised) {
    if (kept.empty()) return kept;
    std::string out;
    bool sequence = false;
    int depth = 0; // inside a kept subcomponent, whose lines are its own
    size_t from = 0;
    while (from < kept.size()) {
        size_t end = kept.find('\n', from);
        if (end == std::string::npos) end = kept.size();
        std::string line = kept.substr(from, end - from);
        from = end + 1;
        const std::string name = EKKeptLineName(line);
        if (name == "BEGIN") ++depth;
        const bool own = depth == 0;
        if (name == "END" && depth > 0) --depth;
        // A rule kept as read (one repeating more often than daily) no longer describes the
        // item once it is changed.
        if (own && (dropped.count(name) || name == "RRULE")) continue;
        if (own && name == "SEQUENCE" && revised && !sequence) {
            const size_t colon = line.find(':');
            const std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
            char* stop = nullptr;
            const long long n = std::strtoll(value.c_str(), &stop, 10);
            // A number the file wrote; one that is none is counted from 0.
            const bool number = !value.empty() && stop && *stop == '\0' && n >= 0 && n < (1LL << 31) - 1;
            line = line.substr(0, colon == std::string::npos ? line.size() : colon) + ":" + std::to_string(number ? n + 1 : 1);
            sequence = true;
        }
        if (!out.empty()) out += '\n';
        out += line;
    }
    // An item of a file without SEQUENCE was at revision 0.
    if (revised && !sequence && !out.empty()) out += "\nSEQUENCE:1";
    return out;
}
