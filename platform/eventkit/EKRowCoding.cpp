// How alarms, date components and lists of times are kept in a row's columns.
#include <cctype>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <sstream>
#include "eventkit/EKInternal.h"

namespace {

// Each field as (u32 length, bytes), so that any byte survives.
void put(std::string& out, const std::string& v) {
    uint32_t n = (uint32_t)v.size();
    for (int i = 0; i < 4; ++i) out += (char)((n >> (8 * i)) & 0xff);
    out += v;
}

bool take(const std::string& in, size_t& i, std::string* v) {
    if (in.size() - i < 4) return false;
    auto b = [&](size_t k) { return (uint32_t)(unsigned char)in[i + k]; };
    uint32_t n = b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
    i += 4;
    if (in.size() - i < n) return false;
    v->assign(in, i, n);
    i += n;
    return true;
}

// As "%.17g" writes it, without printf's cost (a row holds several per alarm).
std::string number(double d) {
    char buf[40];
    const auto written = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 17);
    return std::string(buf, written.ptr);
}

} // namespace

std::string EKEncodeAlarms(const std::vector<Ref<EKAlarm>>& alarms) {
    std::string out;
    for (const auto& a : alarms) {
        std::string one;
        put(one, number(a->relativeOffset));
        put(one, a->absoluteDate ? number(a->absoluteDate->timeIntervalSinceReferenceDate()) : "");
        put(one, std::to_string((int)a->proximity));
        const auto& l = a->structuredLocation;
        put(one, l ? "1" : "");
        put(one, l ? l->title : "");
        put(one, l && l->geoLocation ? number(l->geoLocation->coordinate.latitude) : "");
        put(one, l && l->geoLocation ? number(l->geoLocation->coordinate.longitude) : "");
        put(one, l ? number(l->radius) : "");
        // Added later, after the fields above: a row without them holds display alarms.
        put(one, std::to_string((int)a->type));
        put(one, a->emailAddress ? "1" + *a->emailAddress : "");
        put(one, a->soundName ? "1" + *a->soundName : "");
        put(one, a->url ? "1" + *a->url : "");
        put(one, a->keptLines_);
        const auto& t = a->triggerAsRead_;
        put(one, t ? t->line : "");
        put(one, t ? number(t->offset) : "");
        put(one, t ? number(t->span) : "");
        put(out, one);
    }
    return out;
}

std::vector<Ref<EKAlarm>> EKDecodeAlarms(const std::string& blob) {
    std::vector<Ref<EKAlarm>> out;
    size_t i = 0;
    std::string one;
    while (take(blob, i, &one)) {
        size_t k = 0;
        std::string f[8];
        bool ok = true;
        for (auto& x : f) ok = ok && take(one, k, &x);
        if (!ok) break;
        auto a = std::make_shared<EKAlarm>();
        a->relativeOffset = std::strtod(f[0].c_str(), nullptr);
        if (!f[1].empty())
            a->absoluteDate = NSDate::dateWithTimeIntervalSinceReferenceDate(std::strtod(f[1].c_str(), nullptr));
        a->proximity = EKAlarmProximity(std::atoi(f[2].c_str()));
        if (!f[3].empty()) {
            a->structuredLocation = EKStructuredLocation::locationWithTitle(f[4]);
            if (!f[5].empty())
                a->structuredLocation->geoLocation = std::make_shared<CLLocation>(
                    std::strtod(f[5].c_str(), nullptr), std::strtod(f[6].c_str(), nullptr));
            a->structuredLocation->radius = std::strtod(f[7].c_str(), nullptr);
        }
        std::string g[8];
        if (std::all_of(std::begin(g), std::end(g), [&](std::string& x) { return take(one, k, &x); })) {
            a->type = EKAlarmType(std::atoi(g[0].c_str()));
            auto given = [](const std::string& v) { return v.empty() ? std::nullopt : std::optional<std::string>(v.substr(1)); };
            a->emailAddress = given(g[1]);
            a->soundName = given(g[2]);
            a->url = given(g[3]);
            a->keptLines_ = g[4];
            if (!g[5].empty())
                a->triggerAsRead_ = EKAlarm::TriggerAsRead{g[5], std::strtod(g[6].c_str(), nullptr), std::strtod(g[7].c_str(), nullptr)};
        }
        out.push_back(a);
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
