// iCalendar files in and out of the store.
//
// Reading: the file is unfolded into content lines that remember their physical line (a line
// that is not UTF-8 is read as Windows-1252), the BEGIN/END structure is checked, and each
// property of an event, to-do or alarm is read by libical on its own, so an error names the
// line it is on. Zones: a TZID that names a zone of the time-zone database is used as it is;
// any other needs its VTIMEZONE in the file, which ICU reads to place the times. The event keeps
// the database zone the block's TZID names (its X-LIC-LOCATION, the end of its name, a Windows
// name, a city) when their transitions agree over the years of the block's times; else the
// block is kept with the calendar, written back as read under its TZID, and becomes a zone of its
// own (EKCustomZoneName) that the event is stored, repeated and shown in (where the block cannot
// be read later, its fallback: a fixed offset for a block of one offset, else the database zone
// of the same offsets). A time with neither TZID nor Z is a clock time of the calendar's
// X-WR-TIMEZONE when that names a zone known the same way, else floating; days stay days. Everything is read before anything is stored; the items are then saved without
// committing and committed once, so a broken file stores nothing.
//
// Writing: libical builds and folds the text; zones are written as VTIMEZONE by ICU, from the
// year of the zone's first event on, and kept ones as read. The output depends only on the
// stored items and their calendars.
#include "eventkit/EKICalendar.h"
#include <libical/ical.h>
#include <unicode/basictz.h>
#include <unicode/calendar.h>
#include <unicode/unistr.h>
#include <unicode/vtzone.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_set>
#include "eventkit/EKEventStore.h"
#include "eventkit/EKInternal.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "foundation/NSTimeZone.h"
#include "foundation/UTF8Text.h"

namespace {

struct Line {
    int number = 0; // physical line where it starts
    std::string text;
    std::string name; // upper-cased property name
};

struct Block {
    std::string kind; // VEVENT, VTODO, VALARM, VTIMEZONE, ...
    int begin = 0;
    std::vector<Line> lines;
    std::vector<Block> children;
    bool cutOff = false; // an item the file's end cut off
};

// A set of property names, found with one hash and one comparison.
using NameSet = std::unordered_set<std::string_view>;

std::string upper(std::string s) {
    for (auto& c : s) c = upperASCII(c);
    return s;
}

std::string propertyName(const std::string& line) {
    size_t end = 0;
    while (end < line.size() && line[end] != ';' && line[end] != ':') ++end;
    std::string name(line, 0, end);
    for (auto& c : name) c = upperASCII(c);
    return name;
}

// A content line as UTF-8: a line that is not UTF-8 is taken as Windows-1252, the code page
// older desktop programs write without saying so.
void toUTF8(std::string* line) {
    if (isValidUTF8(*line)) return;
    std::string converted;
    icu::UnicodeString(line->data(), (int32_t)line->size(), "windows-1252").toUTF8String(converted);
    *line = std::move(converted);
}

size_t valueColon(const std::string& text);

// A backslash before a character that is not ASCII escapes nothing a calendar escapes; libical
// would take it and the character's first byte for a blank and leave the rest of the character,
// which is no longer UTF-8. The backslash goes and the character stays.
void dropEscapesOfNonASCII(std::string* line) {
    const size_t colon = valueColon(*line);
    if (colon == std::string::npos || line->find('\\', colon) == std::string::npos) return;
    std::string out = line->substr(0, colon + 1);
    for (size_t k = colon + 1; k < line->size(); ++k) {
        const char c = (*line)[k];
        if (c == '\\' && k + 1 < line->size()) {
            const unsigned char next = (unsigned char)(*line)[k + 1];
            if (next >= 0x80) continue;
            out += c;
            out += (*line)[++k];
            continue;
        }
        out += c;
    }
    *line = std::move(out);
}

// Content lines of the text, unfolded, with their first physical line.
std::vector<Line> unfold(const std::string& text) {
    std::vector<Line> out;
    out.reserve(text.size() / 32);
    // What each line holds that needs more than a copy: a control character to take out (of a
    // physical line), a byte that is not ASCII, a backslash.
    enum : unsigned char { kControl = 1, kNonASCII = 2, kBackslash = 4 };
    std::vector<unsigned char> holds;
    holds.reserve(out.capacity());
    int number = 0;
    const char* d = text.data();
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // Lines end in CRLF, LF, or CR alone (older desktop programs).
        size_t j = i;
        unsigned char seen = 0;
        for (; j < n; ++j) {
            const unsigned char c = (unsigned char)d[j];
            if (c < 0x20) {
                if (c == '\r' || c == '\n') break;
                if (c != '\t') seen |= kControl;
            } else if (c >= 0x80) {
                seen |= kNonASCII;
            } else if (c == '\\') {
                seen |= kBackslash;
            }
        }
        size_t from = i, length = j - i;
        if (j + 1 < n && d[j] == '\r' && d[j + 1] == '\n') ++j;
        // The byte-order mark of the file, or of each file of files joined together.
        if (length >= 3 && std::memcmp(d + from, "\xEF\xBB\xBF", 3) == 0) from += 3, length -= 3;
        ++number;
        i = j + 1;
        // The C0 controls but TAB go first, as from a vCard's texts: no text holds them (U+0000
        // would end the value there), and no calendar may be written with them. A line that held
        // nothing else is no line, and one left starting with a blank continues the one before,
        // as the file would read once written without them.
        std::string_view physical(d + from, length);
        std::string withoutControls;
        if (seen & kControl) {
            withoutControls.assign(physical);
            withoutControls.erase(std::remove_if(withoutControls.begin(), withoutControls.end(),
                                                 [](char c) { return (unsigned char)c < 0x20 && c != '\t'; }),
                                  withoutControls.end());
            physical = withoutControls;
        }
        if (physical.empty()) continue;
        if ((physical[0] == ' ' || physical[0] == '\t') && !out.empty()) {
            out.back().text.append(physical.substr(1));
            holds.back() |= seen;
            continue;
        }
        out.push_back({number, std::string(physical), ""});
        holds.push_back(seen);
    }
    for (size_t k = 0; k < out.size(); ++k) {
        Line& l = out[k];
        // An ASCII line is UTF-8, and only a backslash before a byte that is not ASCII is dropped.
        if (holds[k] & kNonASCII) toUTF8(&l.text);
        if ((holds[k] & kNonASCII) && (holds[k] & kBackslash)) dropEscapesOfNonASCII(&l.text);
        l.name = propertyName(l.text);
    }
    return out;
}

// A short, printable excerpt of outside text for a message, in quotes: at most 40 characters,
// control characters shown as "?".
std::string excerpt(const std::string& s) {
    constexpr size_t kMax = 40;
    std::string out = "\"";
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++chars) {
        if (chars == kMax) {
            out += "\xE2\x80\xA6"; // …
            break;
        }
        const unsigned char c = (unsigned char)s[i];
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        const bool c1 = c == 0xC2 && i + 1 < s.size() && (unsigned char)s[i + 1] < 0xA0;
        if (c < 0x20 || c == 0x7F || c1 || (n == 1 && c >= 0x80) || i + n > s.size()) {
            out += '?';
            i += c1 ? 2 : 1;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    return out + "\"";
}

// What a file's reading met, for the import's result: "FILE:LINE: PROPERTY: what, and what
// was done", and the number of items left out.
struct Report {
    std::string file;
    std::vector<std::pair<int, std::string>> warnings; // with their lines, to be told in the file's order
    long leftOut = 0;
    void warn(int line, const std::string& property, const std::string& what) {
        // The property's name is the file's text too: quoted when it is not a plain name.
        const bool plain = !property.empty() && property.size() <= 40 &&
                           property.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") == std::string::npos;
        warnings.emplace_back(line, file + ":" + std::to_string(line) + ": " + (plain ? property : excerpt(property)) + ": " + what);
    }
    std::vector<std::string> inFileOrder() {
        std::stable_sort(warnings.begin(), warnings.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<std::string> out;
        out.reserve(warnings.size());
        for (auto& w : warnings) out.push_back(std::move(w.second));
        return out;
    }
    void leaveOut(int line, const std::string& property, const std::string& what) {
        warn(line, property, what);
        ++leftOut;
    }
};

// The value of a BEGIN or END line, upper-cased and without blanks around it.
std::string blockName(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) return "";
    std::string v = text.substr(colon + 1);
    v.erase(0, v.find_first_not_of(" \t"));
    v.erase(v.find_last_not_of(" \t") + 1);
    return upper(v);
}

bool isItemKind(const std::string& kind) { return kind == "VEVENT" || kind == "VTODO" || kind == "VJOURNAL"; }

// The blocks of the file, mended where other writers leave them unbalanced: a bare BEGIN or
// END is skipped; an END closes the blocks open inside the one it names, and one naming no
// open block is skipped; BEGIN:VEVENT or VTODO inside an open item closes that item, and
// BEGIN:VCALENDAR everything open; blocks still open at the end are closed, an item among them
// marked as cut off. Blocks nested deeper than anything iCalendar writes are dropped.
void buildTree(std::vector<Line> lines, Block* root, Report& report) {
    constexpr size_t kMaxDepth = 16;
    std::vector<Block*> stack{root};
    int dropped = 0; // depth inside a dropped block
    bool outside = false; // in a run of text outside any block
    auto close = [&](int line, const std::string& by) {
        Block* b = stack.back();
        report.warn(line, b->kind, "no END:" + b->kind + " for BEGIN:" + b->kind + " on line " + std::to_string(b->begin) +
                                       ", and it was closed by " + by);
        stack.pop_back();
    };
    for (auto& l : lines) {
        const bool begin = l.name == std::string_view("BEGIN"), end = l.name == std::string_view("END");
        if (!begin && !end) {
            if (dropped) continue;
            if (stack.size() == 1) {
                if (!outside) report.warn(l.number, l.name, "text outside of BEGIN:VCALENDAR, and it was skipped");
                outside = true;
                continue;
            }
            stack.back()->lines.push_back(std::move(l));
            continue;
        }
        outside = false;
        const std::string kind = blockName(l.text);
        if (kind.empty()) {
            report.warn(l.number, l.name, "a line without a block name, and it was skipped");
            continue;
        }
        if (dropped) {
            dropped += begin ? 1 : -1;
            continue;
        }
        if (begin) {
            if (stack.size() > kMaxDepth) {
                report.warn(l.number, kind, "blocks nested too deep, and this one was skipped");
                dropped = 1;
                continue;
            }
            size_t keep = stack.size();
            if (kind == "VCALENDAR") keep = 1;
            else if (kind == "VEVENT" || kind == "VTODO")
                for (size_t k = 1; k < stack.size(); ++k)
                    if (isItemKind(stack[k]->kind) || stack[k]->kind == "VTIMEZONE") {
                        keep = k;
                        break;
                    }
            while (stack.size() > keep) close(l.number, "BEGIN:" + kind);
            Block b;
            b.kind = kind;
            b.begin = l.number;
            stack.back()->children.push_back(std::move(b));
            stack.push_back(&stack.back()->children.back());
            continue;
        }
        size_t open = 0;
        for (size_t k = stack.size(); k-- > 1;)
            if (stack[k]->kind == kind) {
                open = k;
                break;
            }
        if (!open) {
            report.warn(l.number, "END", excerpt(l.text) + " closes no open block, and it was skipped");
            continue;
        }
        while (stack.size() > open + 1) close(l.number, "END:" + kind);
        stack.pop_back();
    }
    const int last = lines.empty() ? 1 : lines.back().number;
    while (stack.size() > 1) {
        Block* b = stack.back();
        stack.pop_back();
        if (isItemKind(b->kind)) {
            // Ended by the file's end: what the item held after that is lost.
            b->cutOff = true;
            continue;
        }
        report.warn(last, b->kind, "the file ends before END:" + b->kind + " (BEGIN on line " + std::to_string(b->begin) +
                                       "), and it was closed there");
    }
}

// Where a content line's value starts: after the first colon outside quoted parameter values.
size_t valueColon(const std::string& text) {
    bool quoted = false;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '"') quoted = !quoted;
        else if (text[k] == ':' && !quoted) return k;
    }
    return std::string::npos;
}

// The parameters of a line's head ("DTSTART;TZID=X;VALUE=DATE"), each as written.
std::vector<std::string> parametersOf(const std::string& head) {
    std::vector<std::string> out;
    bool quoted = false;
    size_t from = head.find(';');
    if (from == std::string::npos) return out;
    ++from;
    for (size_t k = from; k <= head.size(); ++k) {
        if (k < head.size() && head[k] == '"') quoted = !quoted;
        if (k == head.size() || (head[k] == ';' && !quoted)) {
            out.push_back(head.substr(from, k - from));
            from = k + 1;
        }
    }
    return out;
}

// A parameter's value without its quotes, with RFC 6868's carets undone (^' a quote, ^n a line
// break, ^^ a caret).
std::string parameterValue(const std::string& raw) {
    std::string v = raw;
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    std::string out;
    for (size_t k = 0; k < v.size(); ++k) {
        const char next = k + 1 < v.size() ? v[k + 1] : '\0';
        if (v[k] == '^' && (next == '\'' || next == 'n' || next == '^')) {
            out += next == '\'' ? '"' : next == 'n' ? '\n' : '^';
            ++k;
        } else {
            out += v[k];
        }
    }
    return out;
}

// The value of the named parameter (upper-case) of a line, "" when it has none. The head's
// parameters are split as parametersOf splits them, without copying them.
std::string lineParameter(const std::string& text, const std::string& name) {
    const std::string_view head = std::string_view(text).substr(0, valueColon(text));
    size_t from = head.find(';');
    if (from == std::string_view::npos) return "";
    ++from;
    bool quoted = false;
    for (size_t k = from; k <= head.size(); ++k) {
        if (k < head.size() && head[k] == '"') quoted = !quoted;
        if (k < head.size() && (head[k] != ';' || quoted)) continue;
        const std::string_view par = head.substr(from, k - from);
        from = k + 1;
        const size_t eq = par.find('=');
        if (eq != name.size()) continue;
        bool same = true;
        for (size_t c = 0; c < eq && same; ++c) same = upperASCII(par[c]) == name[c];
        if (same) return parameterValue(std::string(par.substr(eq + 1)));
    }
    return "";
}

// One property read by libical; owned.
struct Property {
    icalproperty* p = nullptr;
    int line = 0;
    std::string tzid; // its TZID parameter, unquoted
    ~Property() {
        if (p) icalproperty_free(p);
    }
    Property() = default;
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    Property(Property&& o) noexcept : p(o.p), line(o.line), tzid(std::move(o.tzid)) { o.p = nullptr; }
};

icalproperty* parsedOrNull(const std::string& text) {
    icalerror_clear_errno();
    icalproperty* p = icalproperty_new_from_string(text.c_str());
    bool bad = !p || icalerrno != ICAL_NO_ERROR;
    if (p && icalproperty_get_first_parameter(p, ICAL_XLICERRORTYPE_PARAMETER)) bad = true;
    if (p && icalproperty_isa(p) == ICAL_XLICERROR_PROPERTY) bad = true;
    icalerror_clear_errno();
    if (bad && p) {
        icalproperty_free(p);
        p = nullptr;
    }
    return p;
}

// The form of a time value: "DATE" (20260310), "DATE-TIME" (20260310T090000, with or
// without Z), else "".
std::string timeForm(const std::string& v) {
    auto digits = [&](size_t from, size_t n) {
        if (from + n > v.size()) return false;
        for (size_t k = from; k < from + n; ++k)
            if (!std::isdigit((unsigned char)v[k])) return false;
        return true;
    };
    if (v.size() == 8 && digits(0, 8)) return "DATE";
    if ((v.size() == 15 || (v.size() == 16 && v[15] == 'Z')) && digits(0, 8) && v[8] == 'T' && digits(9, 6)) return "DATE-TIME";
    return "";
}

// A content line read by libical, or null. A line libical refuses is read again without the
// parameters that are not NAME=VALUE ("COMPLETED;America/New_York:..."), and then with the
// value type its value's form shows where VALUE or the property's default type says otherwise
// ("DTSTAMP;VALUE=DATE:20260310T090000Z", "TRIGGER:19980403T120000Z").
icalproperty* readProperty(const std::string& text, const std::string& name) {
    if (icalproperty* p = parsedOrNull(text)) return p;
    const size_t colon = valueColon(text);
    if (colon == std::string::npos) return nullptr;
    const std::string value = text.substr(colon + 1);
    std::vector<std::string> kept;
    for (auto& par : parametersOf(text.substr(0, colon)))
        if (par.find('=') != std::string::npos) kept.push_back(par);
    auto make = [&](const std::vector<std::string>& pars) {
        std::string t = name;
        for (auto& par : pars) t += ";" + par;
        return t + ":" + value;
    };
    std::string again = make(kept);
    if (again != text)
        if (icalproperty* p = parsedOrNull(again)) return p;
    const std::string form = timeForm(value);
    if (form.empty()) return nullptr;
    std::vector<std::string> typed;
    for (auto& par : kept)
        if (upper(par.substr(0, par.find('='))) != "VALUE") typed.push_back(par);
    // DATE-TIME is the default of every time property but TRIGGER.
    if (form == "DATE" || name == "TRIGGER") typed.push_back("VALUE=" + form);
    std::string typedText = make(typed);
    if (typedText == again || typedText == text) return nullptr;
    return parsedOrNull(typedText);
}

std::string xParameterValue(const Line& l) {
    auto colon = valueColon(l.text);
    return colon == std::string::npos ? "" : l.text.substr(colon + 1);
}

// A TEXT value with its escapes undone: libical escapes backslashes and line breaks when it
// writes one, other writers commas and semicolons too.
std::string unescapedText(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (size_t k = 0; k < raw.size(); ++k) {
        const char next = k + 1 < raw.size() ? raw[k + 1] : '\0';
        if (raw[k] == '\\' && (next == '\\' || next == ',' || next == ';' || next == 'n' || next == 'N')) {
            out += next == 'n' || next == 'N' ? '\n' : next;
            ++k;
        } else {
            out += raw[k];
        }
    }
    return out;
}

// The text of an X- property.
std::string xText(const Line& l) { return unescapedText(xParameterValue(l)); }

// The years a file can hold: libical reads no time after the year 3000 and writes one as its
// null time, and the store keeps none before the year 1.
bool isWritableYear(int year) { return year >= 1 && year <= 3000; }

// Seconds of a duration; icaldurationtype_as_int gives an int, which holds no more than 68
// years.
double durationSeconds(const struct icaldurationtype& d) {
    const double s = ((double)d.weeks * 7 + d.days) * 86400.0 + d.hours * 3600.0 + d.minutes * 60.0 + d.seconds;
    return d.is_neg ? -s : s;
}

// Whether a zone name is one of the time-zone database ("Europe/Berlin", "CET", "EST5EDT",
// "US/Eastern"), not a custom one ICU would also make ("GMT+5").
bool isDatabaseZone(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    if (name == "UTC" || name == "GMT") return true;
    icu::UnicodeString canonical;
    UBool system = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(name), canonical, system, status);
    return U_SUCCESS(status) && system && NSTimeZone::timeZoneWithName(name);
}

// Whether a name is one of the store's zones of a fixed offset ("GMT+0530", "GMT-050130"), and
// its offset.
bool fixedZoneOffset(const std::string& name, int* offset) {
    if ((name.size() != 8 && name.size() != 10) || name.compare(0, 3, "GMT") != 0 || (name[3] != '+' && name[3] != '-'))
        return false;
    for (size_t k = 4; k < name.size(); ++k)
        if (!std::isdigit((unsigned char)name[k])) return false;
    const int hours = std::stoi(name.substr(4, 2)), minutes = std::stoi(name.substr(6, 2));
    const int seconds = name.size() == 10 ? std::stoi(name.substr(8, 2)) : 0;
    if (hours > 18 || minutes > 59 || seconds > 59) return false;
    *offset = (name[3] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60 + seconds);
    auto zone = NSTimeZone::timeZoneForSecondsFromGMT(*offset);
    return zone && zone->name() == name;
}

// A block's text as read: its BEGIN line, its lines unfolded, its subcomponents, its END.
void appendBlockText(const Block& b, std::string& out) {
    auto add = [&](const std::string& line) {
        if (!out.empty()) out += '\n';
        out += line;
    };
    add("BEGIN:" + b.kind);
    for (const auto& l : b.lines) add(l.text);
    for (const auto& child : b.children) appendBlockText(child, out);
    add("END:" + b.kind);
}

// A VTIMEZONE no database zone stands for, kept with the calendar it came in with and written
// back as read under its TZID. Its items are stored in the block's own zone, named `storedAs`
// (EKCustomZoneName). A calendar saved before items named their block's zone holds the zone
// they are stored in instead (the zone of the same offsets, else a fixed one): the items of
// that zone in the calendar are the block's.
struct KeptZone {
    std::string storedAs, tzid;
    std::string text; // BEGIN:VTIMEZONE .. END:VTIMEZONE, lines as read
    // The name of the block's own zone.
    std::string zoneName() const {
        return EKIsCustomZoneName(storedAs) ? storedAs : EKCustomZoneName(storedAs, tzid, text);
    }
};

// A calendar's kept text holds its kept properties, one a line, then its kept zones, each
// "BEGIN;X-STORED-AS=ZONE:VTIMEZONE" and the block's lines after it.
constexpr const char* kKeptZoneBegin = "BEGIN;X-STORED-AS=";

void splitCalendarKept(const std::string& kept, std::vector<std::string>* lines, std::vector<KeptZone>* zones) {
    KeptZone* open = nullptr;
    for (auto& line : EKSplitLines(kept)) {
        if (line.rfind(kKeptZoneBegin, 0) == 0) {
            const size_t colon = line.rfind(':');
            zones->push_back({line.substr(std::strlen(kKeptZoneBegin), colon - std::strlen(kKeptZoneBegin)), "", "BEGIN:VTIMEZONE"});
            open = &zones->back();
            continue;
        }
        if (!open) {
            if (!line.empty()) lines->push_back(line);
            continue;
        }
        open->text += '\n' + line;
        if (open->tzid.empty() && upper(line.substr(0, 5)) == "TZID:") open->tzid = unescapedText(line.substr(5));
    }
}

std::string joinCalendarKept(const std::vector<std::string>& lines, const std::vector<KeptZone>& zones) {
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : "\n") + line;
    for (const auto& z : zones)
        out += (out.empty() ? "" : "\n") + std::string(kKeptZoneBegin) + z.storedAs + ":VTIMEZONE" +
               z.text.substr(std::strlen("BEGIN:VTIMEZONE"));
    return out;
}

// A kept zone's text under another TZID.
std::string renamedZoneText(const std::string& text, const std::string& tzid) {
    std::string out;
    bool done = false;
    for (const auto& line : EKSplitLines(text)) {
        if (!out.empty()) out += '\n';
        if (!done && upper(line.substr(0, 5)) == "TZID:") {
            out += "TZID:" + tzid;
            done = true;
        } else {
            out += line;
        }
    }
    return out;
}

// A TZID not yet in `taken`: the name itself, else it with the first free suffix "-2", "-3"...
std::string freeZoneName(const std::string& tzid, const std::set<std::string>& taken) {
    std::string name = tzid;
    for (int n = 2; taken.count(name); ++n) name = tzid + "-" + std::to_string(n);
    return name;
}

// Offsets of a zone, as seconds east of UTC at a moment (UDate); false when it has none there.
using OffsetAt = std::function<bool(UDate, int*)>;

// The database zone with the same offsets as `offset` in the year of its first use: the first
// of `preferred`, the device's own, the first of `then`, else the first by name; "" when none.
std::string zoneWithOffsets(const OffsetAt& offset, int year, const std::vector<std::string>& preferred,
                            const std::vector<std::string>& then) {
    auto sameOffsets = [&](const icu::TimeZone& z) {
        for (int month : {1, 4, 7, 10}) {
            UDate t = (EKStoredFromWall({year, month, 15, 12, 0, 0}) + NSTimeIntervalSince1970) * 1000.0;
            int32_t r2, d2;
            int o1 = 0;
            UErrorCode s = U_ZERO_ERROR;
            if (!offset(t, &o1)) return false;
            z.getOffset(t, false, r2, d2, s);
            if (U_FAILURE(s) || o1 != (r2 + d2) / 1000) return false;
        }
        return true;
    };
    auto accept = [&](const std::string& name) {
        if (!isDatabaseZone(name)) return false;
        auto z = NSTimeZone::timeZoneWithName(name);
        return z && sameOffsets(z->icuTimeZone());
    };
    for (const auto& name : preferred)
        if (accept(name)) return name;
    if (auto device = NSTimeZone::defaultTimeZone(); device && accept(device->name())) return device->name();
    for (const auto& name : then)
        if (accept(name)) return name;
    for (const auto& name : NSTimeZone::knownTimeZoneNames())
        if (accept(name)) return name;
    return "";
}

// Times of a file: zone names resolved once, each fallback warned once per name.
class Zones {
public:
    Zones(const Block& calendar, Report& report) : report_(report) {
        for (const auto& l : calendar.lines)
            if (l.name == "X-WR-TIMEZONE" && calendarZone_.empty()) calendarZone_ = unquoted(xText(l));
        for (const auto& c : calendar.children)
            if (c.kind == "VTIMEZONE") {
                Defined d;
                d.block = &c;
                for (const auto& l : c.lines) {
                    if (l.name == "TZID" && d.tzid.empty()) d.tzid = unescapedText(xParameterValue(l));
                    if (l.name == "X-LIC-LOCATION" && d.location.empty()) d.location = unescapedText(xParameterValue(l));
                }
                defined_.emplace(d.tzid, d);
            }
        // The years each TZID's times are written in, and a series' end (UNTIL): only a file's
        // own VTIMEZONEs are compared over them.
        if (defined_.empty()) return;
        static const NameSet timed = {"DTSTART", "DTEND", "DUE", "RECURRENCE-ID", "EXDATE", "RDATE"};
        auto note = [&](const std::string& tzid, int year) {
            if (tzid.empty() || year < 1) return;
            auto [it, fresh] = years_.emplace(tzid, std::make_pair(year, year));
            it->second.first = std::min(it->second.first, year);
            it->second.second = std::max(it->second.second, year);
        };
        // The year of a date a line begins with, 0 when it holds none: a time that cannot be read
        // places nothing.
        auto yearOf = [](const std::string& value) {
            if (value.size() < 8 || !std::all_of(value.begin(), value.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
                return 0;
            const int year = std::atoi(value.substr(0, 4).c_str()), month = std::atoi(value.substr(4, 2).c_str()),
                      day = std::atoi(value.substr(6, 2).c_str());
            if (month < 1 || month > 12 || day < 1 || day > icaltime_days_in_month(month, year)) return 0;
            return year;
        };
        for (const auto& item : calendar.children) {
            if (item.kind != "VEVENT" && item.kind != "VTODO") continue;
            std::string startZone;
            int until = 0, startYear = 0;
            std::vector<std::pair<std::string, int>> ends; // an end before its start is mended to it
            for (const auto& l : item.lines) {
                const bool rule = l.name == "RRULE";
                if (!rule && !timed.count(l.name)) continue;
                const size_t colon = valueColon(l.text);
                if (colon == std::string::npos) continue;
                if (rule) {
                    const size_t at = upper(l.text).find("UNTIL=", colon);
                    if (at != std::string::npos) until = std::max(until, yearOf(l.text.substr(at + 6)));
                    continue;
                }
                const std::string tzid = lineParameter(l.text, "TZID");
                const int year = yearOf(l.text.substr(colon + 1));
                if (l.name == "DTSTART" && startZone.empty()) startZone = tzid, startYear = year;
                if (l.name == "DTEND" || l.name == "DUE") ends.emplace_back(tzid, year);
                else note(tzid, year);
            }
            for (const auto& [tzid, year] : ends)
                if (year >= startYear) note(tzid, year);
            note(startZone, until);
        }
    }

    // The VTIMEZONEs the file's times were placed with that no database zone stands for.
    const std::vector<KeptZone>& keptZones() const { return kept_; }

    // The store's zone name for a TZID and the ICU zone to place times with. A name that cannot
    // be placed falls back (warned at `line`): the calendar's zone, else the device's.
    void resolve(const std::string& tzid, int year, int line, const std::string& property, std::string* name,
                 const icu::TimeZone** zone) {
        auto hit = cache_.find(tzid);
        if (hit == cache_.end()) hit = cache_.emplace(tzid, place(tzid, year, line, property)).first;
        *name = hit->second.name;
        *zone = hit->second.zone.get();
    }

    // The calendar's own zone (X-WR-TIMEZONE), which times without a zone of their own are
    // clock times of, when it is one a TZID could name; false: there is none, and such times
    // stay floating.
    bool resolveCalendarZone(int year, std::string* name, const icu::TimeZone** zone) {
        if (calendarZone_.empty() || calendarZoneUnknown_) return false;
        if (!calendarZoneResolved_) {
            calendarZoneResolved_ = true;
            Resolved r;
            if (!known(calendarZone_, year, &r)) {
                calendarZoneUnknown_ = true;
                return false;
            }
            cache_.emplace(calendarZone_, std::move(r));
        }
        int unused = 0;
        resolve(calendarZone_, year, unused, "", name, zone);
        return true;
    }

private:
    struct Defined {
        const Block* block = nullptr;
        std::string tzid, location;
    };
    struct Resolved {
        std::string name;
        std::unique_ptr<icu::TimeZone> zone;
    };
    Report& report_;
    std::map<std::string, Defined> defined_;
    std::map<std::string, std::pair<int, int>> years_; // by TZID: first and last year
    std::vector<KeptZone> kept_;
    std::map<std::string, Resolved> cache_;
    std::string calendarZone_;
    bool calendarZoneUnknown_ = false, calendarZoneResolved_ = false;

    static Resolved database(const std::string& name) {
        Resolved r;
        r.name = name;
        r.zone.reset(NSTimeZone::timeZoneWithName(name)->icuTimeZone().clone());
        return r;
    }

    // A TZID placed without fallback: a database name, one of its VTIMEZONE, or one that
    // stands for a database zone; false when it is none of these.
    bool known(const std::string& tzid, int year, Resolved* out) {
        auto def = defined_.find(tzid);
        int fixed = 0;
        if (fixedZoneOffset(tzid, &fixed) && (def == defined_.end() || blockHasOnlyOffset(*def->second.block, fixed))) {
            // The store's own name of a fixed offset, as it writes it.
            Resolved r;
            auto z = NSTimeZone::timeZoneForSecondsFromGMT(fixed);
            r.name = z->name();
            r.zone.reset(z->icuTimeZone().clone());
            *out = std::move(r);
            return true;
        }
        if (def == defined_.end()) {
            if (isDatabaseZone(tzid)) {
                *out = database(tzid);
                return true;
            }
            std::string other = databaseNameOf(tzid);
            if (other.empty()) return false;
            *out = database(other);
            return true;
        }
        if (isDatabaseZone(tzid) && def->second.location.empty()) {
            *out = database(tzid);
            return true;
        }
        return fromBlock(def->second, year, out);
    }

    Resolved place(const std::string& tzid, int year, int line, const std::string& property) {
        Resolved r;
        if (known(tzid, year, &r)) return r;
        auto def = defined_.find(tzid);
        std::string why = def == defined_.end() ? "no VTIMEZONE for the zone " + excerpt(tzid)
                                                : "the VTIMEZONE of " + excerpt(tzid) + " on line " +
                                                      std::to_string(def->second.block->begin) + " cannot be read";
        std::string instead;
        if (def != defined_.end()) {
            // A block that cannot be used: a zone of the nearest name, else of its offsets.
            const Defined& d = def->second;
            int offset = 0;
            if (isDatabaseZone(d.location)) instead = d.location;
            else if (std::string near = nearestName(tzid); !near.empty()) instead = near;
            if (!instead.empty()) {
                r = database(instead);
            } else if (standardOffset(*d.block, &offset)) {
                if (auto fixed = NSTimeZone::timeZoneForSecondsFromGMT(offset)) {
                    r.name = fixed->name();
                    r.zone.reset(fixed->icuTimeZone().clone());
                    instead = r.name;
                }
            }
        }
        if (instead.empty() && !calendarZone_.empty() && calendarZone_ != tzid && known(calendarZone_, year, &r))
            instead = "the calendar's zone " + r.name;
        if (instead.empty()) {
            auto device = NSTimeZone::defaultTimeZone();
            r.name = device->name();
            r.zone.reset(device->icuTimeZone().clone());
            instead = "the device's zone " + r.name;
        }
        report_.warn(line, property, why + ", and its times were read in " + instead);
        return r;
    }

    // The text without the spaces and quotes around it.
    static std::string unquoted(std::string s) {
        const char* space = " \t\"";
        s.erase(0, s.find_first_not_of(space));
        s.erase(s.find_last_not_of(space) + 1);
        return s;
    }

public:
    // A time-zone block as ICU may read it: each observance with a readable DTSTART,
    // TZOFFSETFROM and TZOFFSETTO (ICU reads a block without them, and then fails on its first
    // use), and only the lines ICU needs; "" when it has no such observance or one without them.
    static std::string checkedText(const Block& b, const std::string& tzid) {
        std::string text = "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n";
        int observances = 0;
        for (const auto& c : b.children) {
            if (c.kind != "STANDARD" && c.kind != "DAYLIGHT") continue;
            std::string lines;
            bool start = false, from = false, to = false;
            for (const auto& l : c.lines) {
                bool* seen = l.name == "DTSTART" ? &start : l.name == "TZOFFSETFROM" ? &from : l.name == "TZOFFSETTO" ? &to : nullptr;
                if (!seen && l.name != "RRULE" && l.name != "RDATE" && l.name != "TZNAME") continue;
                icalproperty* p = parsedOrNull(l.text);
                if (!p) return "";
                bool good = true;
                if (l.name == "DTSTART") {
                    icaltimetype t = icalproperty_get_dtstart(p);
                    good = !t.is_date && icaltime_is_valid_time(t) && !icaltime_is_null_time(t) && t.year >= 1600 && t.year < 2600;
                } else if (l.name == "TZOFFSETFROM" || l.name == "TZOFFSETTO") {
                    int o = l.name == "TZOFFSETTO" ? icalproperty_get_tzoffsetto(p) : icalproperty_get_tzoffsetfrom(p);
                    good = o > -18 * 3600 && o < 18 * 3600;
                }
                char* written = good ? icalproperty_as_ical_string_r(p) : nullptr;
                icalproperty_free(p);
                if (!good) return "";
                if (seen && *seen) {
                    free(written);
                    continue;
                }
                if (seen) *seen = true;
                lines += written;
                free(written);
            }
            if (!start || !from || !to) return "";
            text += "BEGIN:" + c.kind + "\r\n" + lines + "END:" + c.kind + "\r\n";
            ++observances;
        }
        if (!observances) return "";
        return text + "END:VTIMEZONE\r\n";
    }

private:

    // Whether every observance of a block has the one offset.
    static bool blockHasOnlyOffset(const Block& b, int offset) {
        bool any = false;
        for (const auto& c : b.children)
            for (const auto& l : c.lines)
                if (l.name == "TZOFFSETTO" || l.name == "TZOFFSETFROM") {
                    icalproperty* p = parsedOrNull(l.text);
                    if (!p) return false;
                    const int o = l.name == "TZOFFSETTO" ? icalproperty_get_tzoffsetto(p) : icalproperty_get_tzoffsetfrom(p);
                    icalproperty_free(p);
                    if (o != offset) return false;
                    any = true;
                }
        return any;
    }

    // The standard time's offset of a block (else any observance's), for a fixed zone.
    static bool standardOffset(const Block& b, int* offset) {
        bool found = false;
        for (const char* kind : {"STANDARD", "DAYLIGHT"})
            for (const auto& c : b.children)
                if (!found && c.kind == kind)
                    for (const auto& l : c.lines)
                        if (!found && l.name == "TZOFFSETTO")
                            if (icalproperty* p = parsedOrNull(l.text)) {
                                *offset = icalproperty_get_tzoffsetto(p);
                                found = *offset > -18 * 3600 && *offset < 18 * 3600;
                                icalproperty_free(p);
                            }
        return found;
    }

    // A block's zone by ICU, with the database zone of the same offsets as its name.
    bool fromBlock(const Defined& d, int year, Resolved* out) {
        std::string text = checkedText(*d.block, d.tzid);
        if (text.empty()) return false;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::VTimeZone> vtz(icu::VTimeZone::createVTimeZone(icu::UnicodeString::fromUTF8(text), status));
        if (U_FAILURE(status) || !vtz) return false;
        OffsetAt offset = [&](UDate t, int* o) {
            int32_t raw = 0, dst = 0;
            UErrorCode s = U_ZERO_ERROR;
            vtz->getOffset(t, false, raw, dst, s);
            *o = (raw + dst) / 1000;
            return U_SUCCESS(s);
        };
        // A database zone the TZID names (its X-LIC-LOCATION, the name itself or at its end, a
        // name another system gives it, a city it mentions: the device's zone first) stands for
        // the block when its transitions are the block's over the years of its times.
        auto [first, last] = years_.count(d.tzid) ? years_.at(d.tzid) : std::make_pair(year, year);
        first = std::min(first, year), last = std::max(last, year);
        // The cities' table (every zone's city) is made only when the names before them fail, or
        // when the TZID mentions the device's city (which then goes first).
        std::vector<std::string> named = {d.location, d.tzid, databaseNameOf(d.tzid)};
        bool citiesAdded = false;
        const auto addCities = [&] {
            citiesAdded = true;
            for (auto& city : namedCities(d.tzid)) named.push_back(city);
        };
        const auto isNamed = [&](const std::string& name) { return std::find(named.begin(), named.end(), name) != named.end(); };
        if (auto device = NSTimeZone::defaultTimeZone()) {
            if (!isNamed(device->name()) && mentionsCityOf(d.tzid, device->name())) addCities();
            if (isNamed(device->name())) named.insert(named.begin(), device->name());
        }
        for (size_t i = 0;; ++i) {
            if (i == named.size() && !citiesAdded) addCities();
            if (i == named.size()) break;
            const std::string candidate = named[i];
            if (isDatabaseZone(candidate) && sameTransitions(*vtz, candidate, first, last)) {
                out->name = candidate;
                out->zone = std::move(vtz);
                return true;
            }
        }
        // Else the block is kept, and its times are stored in the zone of its offsets: a fixed
        // one for a block of one offset, else the database zone of its offsets that year.
        int only = 0;
        std::string name;
        if (standardOffset(*d.block, &only) && blockHasOnlyOffset(*d.block, only))
            if (auto fixed = NSTimeZone::timeZoneForSecondsFromGMT(only); fixed && only != 0) name = fixed->name();
        if (name.empty()) name = zoneWithOffsets(offset, year, {d.location, databaseNameOf(d.tzid)}, {nearestName(d.tzid)});
        if (name.empty()) {
            int o = 0;
            if (!offset(icu::Calendar::getNow(), &o)) return false;
            auto fixed = NSTimeZone::timeZoneForSecondsFromGMT(o);
            name = fixed ? fixed->name() : "UTC";
        }
        KeptZone k{name, d.tzid, ""};
        appendBlockText(*d.block, k.text);
        // The items are stored in the block's own zone (UTC is written in the Z form whatever
        // zone a file gave it: such a block only places the times).
        if (name != "UTC" && name != "GMT") {
            k.storedAs = EKCustomZoneName(name, d.tzid, k.text);
            EKRegisterCustomZone(k.storedAs, d.tzid, k.text, std::unique_ptr<icu::TimeZone>(vtz->clone()));
            name = k.storedAs;
        }
        out->name = name;
        out->zone = std::move(vtz);
        kept_.push_back(std::move(k));
        return true;
    }

    // Whether a block's zone and a database zone have the same offsets from the start of one
    // year to the end of another.
    static bool sameTransitions(const icu::VTimeZone& block, const std::string& name, int first, int last) {
        auto zone = NSTimeZone::timeZoneWithName(name);
        auto* basic = zone ? dynamic_cast<const icu::BasicTimeZone*>(&zone->icuTimeZone()) : nullptr;
        if (!basic) return false;
        const UDate from = ((double)EKStoredFromWall({first, 1, 1, 0, 0, 0}) + NSTimeIntervalSince1970) * 1000.0;
        const UDate to = ((double)EKStoredFromWall({last + 1, 1, 1, 0, 0, 0}) + NSTimeIntervalSince1970) * 1000.0;
        UErrorCode status = U_ZERO_ERROR;
        const bool same = block.hasEquivalentTransitions(*basic, from, to, false, status);
        return U_SUCCESS(status) && same;
    }

    // The database zone a name of another kind stands for: "/example.org/20260101_1/Europe/Berlin"
    // (its last two parts), the name another system gives a zone ("W. Europe Standard Time"),
    // or an older name ("US-Eastern" of RFC 2445 for "US/Eastern"); "" when there is none.
    static std::string databaseNameOf(const std::string& tzid) {
        if (tzid.size() > 256) return "";
        auto slash = tzid.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            auto before = tzid.rfind('/', slash - 1);
            std::string tail = tzid.substr(before == std::string::npos ? 0 : before + 1);
            if (isDatabaseZone(tail)) return tail;
        }
        icu::UnicodeString id;
        UErrorCode status = U_ZERO_ERROR;
        icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(tzid), nullptr, id, status);
        std::string windows;
        if (U_SUCCESS(status)) id.toUTF8String(windows);
        if (isDatabaseZone(windows)) return windows;
        std::string older = tzid;
        std::replace(older.begin(), older.end(), '-', '/');
        if (older != tzid && isDatabaseZone(older)) {
            icu::UnicodeString canonical;
            UBool system = false;
            status = U_ZERO_ERROR;
            icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(older), canonical, system, status);
            std::string name;
            canonical.toUTF8String(name);
            return U_SUCCESS(status) && isDatabaseZone(name) ? name : older;
        }
        return "";
    }

    // The database zone whose city the name mentions ("(UTC+01:00) Amsterdam, Berlin, Bern"
    // names Europe/Amsterdam first), "" when it names none.
    static std::string nearestName(const std::string& tzid) {
        auto cities = namedCities(tzid);
        return cities.empty() ? "" : cities.front();
    }

    // The words of a name that may be cities: runs of letters, spaces, dots and hyphens.
    static std::vector<std::string> cityWords(const std::string& tzid) {
        std::string word;
        std::vector<std::string> words;
        for (size_t k = 0; k <= tzid.size(); ++k) {
            const char c = k < tzid.size() ? tzid[k] : ',';
            if (std::isalpha((unsigned char)c) || c == ' ' || c == '.' || c == '-') {
                word += c;
                continue;
            }
            words.push_back(unquoted(word));
            word.clear();
        }
        return words;
    }

    static std::string cityOf(const std::string& zone) {
        auto slash = zone.rfind('/');
        if (slash == std::string::npos) return "";
        std::string city = zone.substr(slash + 1);
        std::replace(city.begin(), city.end(), '_', ' ');
        return upper(city);
    }

    // Whether the name mentions the city of a database zone, without the table of every city.
    static bool mentionsCityOf(const std::string& tzid, const std::string& zone) {
        if (tzid.size() > 256) return false;
        const std::string city = cityOf(zone);
        if (city.empty()) return false;
        for (auto& w : cityWords(tzid))
            if (upper(w) == city) return true;
        return false;
    }

    // The database zones of every city the name mentions, in its order.
    static std::vector<std::string> namedCities(const std::string& tzid) {
        std::vector<std::string> found;
        if (tzid.size() > 256) return found;
        static const std::map<std::string, std::string> byCity = [] {
            std::map<std::string, std::string> out;
            for (const auto& name : NSTimeZone::knownTimeZoneNames())
                if (std::string city = cityOf(name); !city.empty()) out.emplace(city, name);
            return out;
        }();
        for (auto& w : cityWords(tzid)) {
            auto hit = byCity.find(upper(w));
            if (!w.empty() && hit != byCity.end()) found.push_back(hit->second);
        }
        return found;
    }
};

// A time of a property, as the store keeps it.
struct Time {
    double stored = 0; // stored time (a moment for zoned, a clock time read as UTC for floating)
    std::string tz;    // "" floating
    bool isDate = false;
    EKWall wall{};
};

// The clock time of a time in its own zone (floating times are clock times already).
EKWall clockOf(const Time& t) {
    return EKWallFromStored(t.tz.empty() ? t.stored : EKWallOfMoment(t.stored, *EKZoneOfRow(t.tz)));
}

double wallOf(const icaltimetype& t) {
    return EKStoredFromWall({t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute,
                             t.is_date ? 0 : t.second});
}

// A time of a property; false (with the reason) when it is no time the store can keep.
bool readTime(const Property& p, icaltimetype t, Zones& zones, Time* out, std::string* why) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t) || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > icaltime_days_in_month(t.month, t.year) || t.year < 1 || t.year > 9999 || t.hour > 23 || t.minute > 59 ||
        t.second > 60) {
        *why = "not a valid date";
        return false;
    }
    out->isDate = t.is_date;
    out->wall = EKWallFromStored(wallOf(t));
    double wall = wallOf(t);
    if (t.is_date) {
        out->tz = "";
        out->stored = wall;
        return true;
    }
    if (icaltime_is_utc(t)) {
        out->tz = "UTC";
        out->stored = wall;
        return true;
    }
    std::string name;
    const icu::TimeZone* zone = nullptr;
    if (p.tzid.empty()) {
        if (!zones.resolveCalendarZone(t.year, &name, &zone)) {
            out->tz = "";
            out->stored = wall;
            return true;
        }
    } else {
        zones.resolve(p.tzid, t.year, p.line, icalproperty_get_property_name(p.p), &name, &zone);
    }
    UDate local = (wall + NSTimeIntervalSince1970) * 1000.0;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    if (auto* basic = dynamic_cast<const icu::BasicTimeZone*>(zone))
        basic->getOffsetFromLocal(local, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
    else
        zone->getOffset(local, true, raw, dst, status);
    out->tz = name;
    out->stored = wall - (raw + dst) / 1000.0;
    return true;
}

NSDate momentOf(const Time& t) { return EKMomentFromStored(t.stored, t.tz); }

// A moment as a time written in the zone `tz` ("" floating), as a day when `isDate`.
Time timeAt(NSDate moment, const std::string& tz, bool isDate) {
    Time t;
    t.tz = tz;
    t.isDate = isDate;
    t.stored = EKStoredFromMoment(moment, tz);
    t.wall = clockOf(t);
    return t;
}

// A time derived from others (an end from a length, a repeat end, an alarm), held to the years
// a file can hold as the times read are: false when it lay outside them and was moved to the
// first or the last time of them.
bool holdToFile(Time* t) {
    static const double first = EKStoredFromWall({1, 1, 1, 0, 0, 0});
    static const double lastDay = EKStoredFromWall({3000, 12, 31, 0, 0, 0});
    const double last = t->isDate ? lastDay : lastDay + 86399;
    const double wall = t->tz.empty() ? t->stored : EKWallOfMoment(t->stored, *EKZoneOfRow(t->tz));
    if (wall >= first && wall <= last) return true;
    const double held = std::clamp(wall, first, last);
    t->stored = t->tz.empty() ? held : EKMomentOfWall(held, *EKZoneOfRow(t->tz));
    t->wall = EKWallFromStored(held);
    return false;
}

// What a warning says was done with a derived time held to the file's years.
const char* const kHeld = "outside the years 1 to 3000 that a calendar file holds";

// A line that could not be read, for its item to say what that costs.
struct Unread {
    int line;
    std::string name, value;
};

// The properties of one component, read and checked.
struct Component {
    const Block* block = nullptr;
    std::vector<Property> props;
    std::map<std::string, std::vector<const Line*>> xlines; // X- properties of ours, raw
    std::vector<Unread> unread;
    std::vector<int> tooOften; // lines of RRULEs repeating more often than daily
    // An event's or to-do's lines that the store holds no field for, as read, in read order.
    std::vector<const Line*> kept;

    const Property* first(icalproperty_kind kind) const {
        for (auto& p : props)
            if (icalproperty_isa(p.p) == kind) return &p;
        return nullptr;
    }
    std::vector<const Property*> all(icalproperty_kind kind) const {
        std::vector<const Property*> out;
        for (auto& p : props)
            if (icalproperty_isa(p.p) == kind) out.push_back(&p);
        return out;
    }
    const Unread* unreadOf(const std::string& name) const {
        for (auto& u : unread)
            if (u.name == name) return &u;
        return nullptr;
    }
};

// A line of EXDATE or RDATE may list several dates, of which libical reads only the first
// when given the line alone: one line for each.
std::vector<std::string> oneValueEach(const Line& l) {
    if (l.name != std::string_view("EXDATE") && l.name != std::string_view("RDATE")) return {l.text};
    size_t colon = valueColon(l.text);
    if (colon == std::string::npos) return {l.text};
    std::vector<std::string> out;
    const std::string head = l.text.substr(0, colon + 1), values = l.text.substr(colon + 1);
    for (size_t from = 0;;) {
        size_t comma = values.find(',', from);
        out.push_back(head + values.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

// A line of a component to read, one value each.
struct Wanted {
    const Line* line;
    std::string text;
    std::string tzid;
    size_t colon; // of the whole line
};

// The lines read as libical reads each alone, in order; null for a line to be read alone,
// with its second readings. libical reads a line alone by parsing a calendar made of it, which
// costs many times the line: a line without parameters of a property with one plain value is
// read here without the parser (EKQuickICalendarProperty), and the others are given to libical
// in one calendar, which gives the same properties, in order, while none of them fails (when
// one fails, gives no property, several or another, each is read alone).
std::vector<icalproperty*> readLines(const std::vector<Wanted>& wanted) {
    std::vector<icalproperty*> out(wanted.size(), nullptr);
    std::vector<size_t> rest;
    for (size_t k = 0; k < wanted.size(); ++k)
        if (!(out[k] = EKQuickICalendarProperty(wanted[k].line->name, wanted[k].text))) rest.push_back(k);
    if (rest.size() < 2) return out;
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (size_t k : rest) text.append(wanted[k].text).append("\r\n");
    text += "END:VCALENDAR\r\n";
    icalerror_clear_errno();
    icalcomponent* cal = icalparser_parse_string(text.c_str());
    bool ok = cal && icalerrno == ICAL_NO_ERROR && icalcomponent_isa(cal) == ICAL_VCALENDAR_COMPONENT &&
              icalcomponent_count_components(cal, ICAL_ANY_COMPONENT) == 0;
    icalerror_clear_errno();
    std::vector<icalproperty*> read;
    read.reserve(rest.size());
    for (icalproperty* p = ok ? icalcomponent_get_first_property(cal, ICAL_ANY_PROPERTY) : nullptr; p && ok;
         p = icalcomponent_get_next_property(cal, ICAL_ANY_PROPERTY)) {
        const char* name = icalproperty_kind_to_string(icalproperty_isa(p));
        ok = read.size() < rest.size() && name && wanted[rest[read.size()]].line->name == name &&
             !icalproperty_get_first_parameter(p, ICAL_XLICERRORTYPE_PARAMETER);
        read.push_back(p);
    }
    if (ok && read.size() == rest.size()) {
        for (size_t i = 0; i < rest.size(); ++i) {
            icalcomponent_remove_property(cal, read[i]);
            out[rest[i]] = read[i];
        }
    }
    if (cal) icalcomponent_free(cal);
    return out;
}

// Whether an item keeps a line as read, to be written back: every line of a property the
// store holds no field for, and those of its fields that the field alone would not write back
// (an empty URL, LOCATION or DESCRIPTION, TRANSP:OPAQUE, a to-do's STATUS but COMPLETED or
// NEEDS-ACTION).
bool keptByItem(const std::string& kind, const Line& l) {
    static const NameSet event = {"DTSTART", "DTEND", "DURATION", "SUMMARY", "LOCATION", "DESCRIPTION",
                                  "URL", "UID", "RRULE", "EXDATE", "RDATE", "RECURRENCE-ID", "STATUS",
                                  "TRANSP", "CREATED", "LAST-MODIFIED", "DTSTAMP"};
    static const NameSet toDo = {"DTSTART", "DUE", "SUMMARY", "LOCATION", "DESCRIPTION", "URL", "UID",
                                 "RRULE", "STATUS", "CREATED", "LAST-MODIFIED", "DTSTAMP", "PRIORITY",
                                 "COMPLETED"};
    const bool isToDo = kind == std::string_view("VTODO");
    if (!(isToDo ? toDo : event).count(l.name)) return true;
    // Only these fields keep a line for what its value is.
    const std::string_view name = l.name;
    const bool keptEmpty = name == "URL" || name == "LOCATION" || name == "DESCRIPTION";
    if (!keptEmpty && name != "TRANSP" && !(name == "STATUS" && isToDo)) return false;
    const size_t colon = valueColon(l.text);
    std::string value = colon == std::string::npos ? "" : l.text.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    if (keptEmpty) return value.empty();
    if (name == "TRANSP") return !isToDo && upper(value) == "OPAQUE";
    return upper(value) == "IN-PROCESS" || upper(value) == "CANCELLED";
}

// Reads what the store keeps of a component's lines; a line that cannot be read is noted in
// `unread`, for the item to say what was done without it.
void readComponent(const Block& b, Component* c, Report& report) {
    c->block = &b;
    std::vector<Wanted> wanted;
    const bool item = b.kind == "VEVENT" || b.kind == "VTODO";
    for (const auto& l : b.lines) {
        if (l.name == std::string_view("X-LIC-ERROR")) {
            // libical's mark of a line it could not read, left in the file by another program.
            report.warn(l.number, l.name, "another program's note of an error, and it was skipped");
            continue;
        }
        if (item && keptByItem(b.kind, l)) c->kept.push_back(&l);
        if (l.name.rfind("X-", 0) == 0) {
            c->xlines[l.name].push_back(&l);
            continue;
        }
        // Only what the store keeps is read; other properties are ignored.
        static const NameSet kRead = {
            "DTSTART", "DTEND", "DURATION", "DUE", "SUMMARY", "LOCATION", "DESCRIPTION", "URL", "UID", "RRULE",
            "EXDATE", "RDATE", "RECURRENCE-ID", "STATUS", "TRANSP", "CREATED", "LAST-MODIFIED", "DTSTAMP", "PRIORITY",
            "COMPLETED", "TRIGGER"};
        if (!kRead.count(l.name)) continue;
        // Writers give an event without a title, place or notes an empty SUMMARY, LOCATION or
        // DESCRIPTION, of which libical reads no property: a property without a value is
        // taken as absent.
        const size_t colon = valueColon(l.text);
        if (colon != std::string::npos && l.text.find_first_not_of(" \t", colon + 1) == std::string::npos) continue;
        const std::string tzid = lineParameter(l.text, "TZID");
        for (std::string& text : oneValueEach(l)) wanted.push_back({&l, std::move(text), tzid, colon});
    }
    std::vector<icalproperty*> read = readLines(wanted);
    for (size_t k = 0; k < wanted.size(); ++k) {
        const Line& l = *wanted[k].line;
        const std::string& text = wanted[k].text;
        icalproperty* p = read[k] ? read[k] : readProperty(text, l.name);
        if (!p) {
            const size_t at = valueColon(text);
            c->unread.push_back({l.number, l.name, at == std::string::npos ? text : text.substr(at + 1)});
            continue;
        }
        if (icalproperty_isa(p) == ICAL_RRULE_PROPERTY) {
            struct icalrecurrencetype r = icalproperty_get_rrule(p);
            if (r.freq == ICAL_NO_RECURRENCE || r.freq < ICAL_DAILY_RECURRENCE) {
                icalproperty_free(p);
                if (r.freq == ICAL_NO_RECURRENCE) c->unread.push_back({l.number, l.name, text.substr(wanted[k].colon + 1)});
                else c->tooOften.push_back(l.number);
                continue;
            }
        }
        Property prop;
        prop.p = p;
        prop.line = l.number;
        prop.tzid = wanted[k].tzid;
        c->props.push_back(std::move(prop));
    }
    // A kept line that could not be read is left out, as its warning says: written back, it
    // would warn again at every later reading.
    if (!c->unread.empty()) {
        std::set<int> unreadLines;
        for (const auto& u : c->unread) unreadLines.insert(u.line);
        c->kept.erase(std::remove_if(c->kept.begin(), c->kept.end(),
                                     [&](const Line* l) { return unreadLines.count(l->number) > 0; }),
                      c->kept.end());
    }
}

std::optional<std::string> textOf(const Component& c, icalproperty_kind kind) {
    const Property* p = c.first(kind);
    if (!p) return std::nullopt;
    const char* v = icalvalue_get_text(icalproperty_get_value(p->p));
    if (kind == ICAL_URL_PROPERTY) v = icalproperty_get_url(p->p);
    return std::string(v ? v : "");
}

// Warnings for the lines of a component that could not be read and are simply left out
// (those named in `costly` the item tells itself).
void warnUnread(const Component& c, Report& report, const std::set<std::string>& costly, const std::string& item) {
    for (const auto& u : c.unread) {
        if (costly.count(u.name)) continue;
        std::string done = u.name == "RRULE" ? "the " + item + " came in once"
                           : u.name == "EXDATE" || u.name == "RDATE" ? "that date was left out"
                           : u.name == "DUE" ? "the " + item + " came in without a due date"
                                             : "it was left out";
        report.warn(u.line, u.name, "cannot read " + excerpt(u.value) + ", and " + done);
    }
    for (int line : c.tooOften) report.warn(line, "RRULE", "repeats more often than daily, and the " + item + " came in once");
}

// `length`: seconds from the item's start to its end, for triggers related to the end (the
// store keeps offsets from the start).
// `anchor`: the moment triggers are relative to, when the item has one.
void readAlarms(const Block& item, Zones& zones, double length, std::optional<NSDate> anchor,
                std::vector<Ref<EKAlarm>>* out, Report& report) {
    for (const auto& child : item.children) {
        if (child.kind != "VALARM") continue;
        // ACTION:NONE (RFC 9074) is an alarm that never goes off, which writers keep as a
        // stand-in for "no alarm", with a trigger in the past: nothing to bring in.
        if (std::any_of(child.lines.begin(), child.lines.end(),
                        [](const Line& l) { return l.name == "ACTION" && upper(xParameterValue(l)) == "NONE"; }))
            continue;
        Component a;
        readComponent(child, &a, report);
        if (const Unread* u = a.unreadOf("TRIGGER")) {
            report.warn(u->line, "TRIGGER", "cannot read " + excerpt(u->value) + ", and the alarm was left out");
            continue;
        }
        warnUnread(a, report, {}, "alarm");
        const Property* trig = a.first(ICAL_TRIGGER_PROPERTY);
        auto alarm = std::make_shared<EKAlarm>();
        if (trig) {
            struct icaltriggertype t = icalproperty_get_trigger(trig->p);
            if (!icaltime_is_null_time(t.time)) {
                Time at;
                std::string why;
                if (!readTime(*trig, t.time, zones, &at, &why)) {
                    report.warn(trig->line, "TRIGGER", why + ", and the alarm was left out");
                    continue;
                }
                // Written in UTC.
                Time utc = timeAt(momentOf(at), "UTC", false);
                if (!holdToFile(&utc))
                    report.warn(trig->line, "TRIGGER", std::string("the alarm falls ") + kHeld + ", and it rings at the nearest time of them");
                alarm->absoluteDate = momentOf(utc);
            } else {
                alarm->relativeOffset = durationSeconds(t.duration);
                icalparameter* related = icalproperty_get_first_parameter(trig->p, ICAL_RELATED_PARAMETER);
                if (related && icalparameter_get_related(related) == ICAL_RELATED_END) alarm->relativeOffset += length;
                Time utc = anchor ? timeAt(anchor->dateByAddingTimeInterval(alarm->relativeOffset), "UTC", false) : Time{};
                if (anchor && !holdToFile(&utc)) {
                    report.warn(trig->line, "TRIGGER", std::string("the alarm falls ") + kHeld + ", and it rings at the nearest time of them");
                    alarm->relativeOffset = momentOf(utc).timeIntervalSinceDate(*anchor);
                }
            }
        }
        auto x = [&](const char* name) -> std::optional<std::string> {
            auto it = a.xlines.find(name);
            if (it == a.xlines.end()) return std::nullopt;
            return xText(*it->second.front());
        };
        if (auto title = x(kEKICalendarAlarmLocationTitle)) {
            alarm->structuredLocation = EKStructuredLocation::locationWithTitle(*title);
            if (auto geo = x(kEKICalendarAlarmLocationGeo)) {
                double lat = 0, lon = 0;
                if (std::sscanf(geo->c_str(), "%lf;%lf", &lat, &lon) == 2)
                    alarm->structuredLocation->geoLocation = CLLocation::initWithLatitudeLongitude(lat, lon);
            }
            if (auto radius = x(kEKICalendarAlarmLocationRadius)) alarm->structuredLocation->radius = std::atof(radius->c_str());
        }
        // Calendar programs give a place alarm, which has no time, the stand-in trigger
        // 1976-04-01 00:55:45 UTC; it is no time to show or to ring at.
        constexpr double kPlaceAlarmStandInTrigger = -781139055; // seconds since 2001-01-01 UTC
        if (alarm->structuredLocation && alarm->absoluteDate &&
            alarm->absoluteDate->timeIntervalSinceReferenceDate() == kPlaceAlarmStandInTrigger)
            alarm->absoluteDate.reset();
        if (auto prox = x(kEKICalendarAlarmProximity))
            alarm->proximity = upper(*prox) == "ENTER" ? EKAlarmProximityEnter
                               : upper(*prox) == "LEAVE" ? EKAlarmProximityLeave
                                                        : EKAlarmProximityNone;
        out->push_back(alarm);
    }
}

// RRULE text of the store from a property, with UNTIL as a clock time of the item's zone.
// `held`: set when the UNTIL lay outside the years a file holds and was held to them.
std::string storedRule(icalproperty* p, const Time& start, bool* held) {
    struct icalrecurrencetype r = icalproperty_get_rrule(p);
    if (!icaltime_is_null_time(r.until)) {
        Time until;
        until.wall = EKWallFromStored(wallOf(r.until));
        double wall = wallOf(r.until);
        if (r.until.is_date) wall += 86399;
        else if (icaltime_is_utc(r.until) && !start.tz.empty())
            wall = EKWallOfMoment(wall, *EKZoneOfRow(start.tz)); // UTC to the series' clock
        else if (icaltime_is_utc(r.until))
            wall = EKWallOfMoment(wall, *NSTimeZone::defaultTimeZone());
        Time end;
        end.stored = wall;
        if (!holdToFile(&end)) {
            *held = true;
            wall = end.stored;
        }
        EKWall w = EKWallFromStored(wall);
        // The store's end date covers its whole day. Occurrences come at the start's clock
        // time, so an UNTIL earlier in its day than that time ends the series the day before.
        EKWall s = clockOf(start);
        if (!r.until.is_date && !start.isDate &&
            std::make_tuple(w.hour, w.minute, w.second) < std::make_tuple(s.hour, s.minute, s.second)) {
            EKWall midnight{w.year, w.month, w.day, 0, 0, 0};
            w = EKWallFromStored(EKStoredFromWall(midnight) - 1);
        }
        r.until = icaltime_null_time();
        r.until.year = w.year, r.until.month = w.month, r.until.day = w.day;
        r.until.hour = w.hour, r.until.minute = w.minute, r.until.second = w.second;
    }
    char* text = icalrecurrencetype_as_string_r(&r);
    std::string out = text ? text : "";
    free(text);
    return out;
}

// Keeps with a rule the UNTIL of the file as it was written, when it has the form its start
// calls for (a day for days, UTC for a zoned start, a clock time or UTC for a floating one) and
// was not held to the file's years: a mid-day UNTIL is then written back as it came, where the
// store's end covers its whole day.
void keepUntilAsRead(icalproperty* p, const Time& start, bool held, EKRecurrenceRule& rule) {
    if (held || !rule.recurrenceEnd || !rule.recurrenceEnd->endDate()) return;
    struct icalrecurrencetype r = icalproperty_get_rrule(p);
    if (icaltime_is_null_time(r.until)) return;
    const bool utc = icaltime_is_utc(r.until);
    if (start.isDate ? !r.until.is_date : (r.until.is_date || (!start.tz.empty() && !utc))) return;
    char value[24];
    if (r.until.is_date)
        std::snprintf(value, sizeof value, "%04d%02d%02d", r.until.year, r.until.month, r.until.day);
    else
        std::snprintf(value, sizeof value, "%04d%02d%02dT%02d%02d%02d%s", r.until.year, r.until.month, r.until.day,
                      r.until.hour, r.until.minute, r.until.second, utc ? "Z" : "");
    rule.untilAsRead = EKRecurrenceRule::UntilAsRead{value, rule.iCalendarRuleTextWithoutEnd(),
                                                     rule.recurrenceEnd->endDate()->timeIntervalSinceReferenceDate()};
}

struct ParsedEvent {
    Ref<EKEvent> event;
    std::string uid;
    std::optional<Time> recurrenceID;  // a changed occurrence: its place in its series
    int line = 0;
    std::vector<NSDate> exdates;
    // A zoned exception date of a floating series: its clock time as written, which it takes
    // away when its instant is no occurrence (other programs read it so).
    std::map<NSDate, NSDate> exdateClocks;
    // Starts and ends of the extra occurrences of RDATE.
    std::vector<std::pair<NSDate, NSDate>> rdates;
};

struct ParsedReminder {
    Ref<EKReminder> reminder;
    std::string uid;
};

NSDateComponents componentsOf(const Time& t) {
    NSDateComponents c;
    c.year = t.wall.year, c.month = t.wall.month, c.day = t.wall.day;
    if (!t.isDate) {
        c.hour = t.wall.hour, c.minute = t.wall.minute, c.second = t.wall.second;
        if (!t.tz.empty()) c.timeZone = EKZoneNamed(t.tz);
        if (!t.tz.empty()) {
            // The clock time in the zone itself.
            double wall = EKWallOfMoment(t.stored, *EKZoneOfRow(t.tz));
            EKWall w = EKWallFromStored(wall);
            c.year = w.year, c.month = w.month, c.day = w.day, c.hour = w.hour, c.minute = w.minute, c.second = w.second;
        }
    }
    return c;
}

// CREATED, and LAST-MODIFIED (else DTSTAMP), kept with the item.
void readDates(const Component& c, EKCalendarItem& item) {
    auto utc = [](icaltimetype t) -> std::optional<NSDate> {
        if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return std::nullopt;
        return NSDate::dateWithTimeIntervalSinceReferenceDate(wallOf(t));
    };
    if (auto* p = c.first(ICAL_CREATED_PROPERTY)) item.creationDate_ = utc(icalproperty_get_created(p->p));
    if (auto* p = c.first(ICAL_LASTMODIFIED_PROPERTY)) item.lastModifiedDate_ = utc(icalproperty_get_lastmodified(p->p));
    else if (auto* p = c.first(ICAL_DTSTAMP_PROPERTY)) item.lastModifiedDate_ = utc(icalproperty_get_dtstamp(p->p));
    item.keepDates_ = true;
}

// The lines an item keeps and its subcomponents but its alarms, as the store keeps them.
// `except`: a kept line left out.
std::string keptText(const Component& c, const Line* except = nullptr) {
    std::string out;
    auto add = [&](const std::string& line) {
        if (!out.empty()) out += '\n';
        out += line;
    };
    for (const Line* l : c.kept)
        if (l != except) add(l->text);
    for (const auto& child : c.block->children)
        if (child.kind != "VALARM") appendBlockText(child, out);
    return out;
}

// What an event and a to-do read alike: the identifier, the kept dates, the texts and the
// kept lines.
void readItem(const Component& c, const std::string& uid, EKCalendarItem& item) {
    item.externalIdentifier_ = uid;
    item.keptLines_ = keptText(c);
    readDates(c, item);
    item.title = textOf(c, ICAL_SUMMARY_PROPERTY).value_or("");
    item.location = textOf(c, ICAL_LOCATION_PROPERTY);
    item.notes = textOf(c, ICAL_DESCRIPTION_PROPERTY);
    item.URL = textOf(c, ICAL_URL_PROPERTY);
}

bool fail(NSError* error, const std::string& what) {
    NSErrorSet(error, EKErrorDomain, EKErrorInternalFailure, what);
    return false;
}

// A time property of an item, read; false (warned, with what that costs) when it cannot be.
bool readTimeOf(const Component& c, icalproperty_kind kind, icaltimetype (*get)(const icalproperty*), Zones& zones,
                Report& report, const std::string& cost, Time* out, const Property** found = nullptr) {
    const Property* p = c.first(kind);
    if (found) *found = p;
    if (!p) return false;
    std::string why;
    if (readTime(*p, get(p->p), zones, out, &why)) return true;
    report.warn(p->line, icalproperty_get_property_name(p->p), why + ", and " + cost);
    return false;
}

// One VEVENT; false when it cannot be placed (warned and counted).
bool readEvent(const Block& b, const Component& c, const std::string& uid, Zones& zones, Report& report,
               const Ref<EKEventStore>& store, ParsedEvent* out) {
    static const std::set<std::string> costly = {"DTSTART", "RECURRENCE-ID"};
    for (const char* name : {"DTSTART", "RECURRENCE-ID"})
        if (const Unread* u = c.unreadOf(name)) {
            report.leaveOut(u->line, name, "cannot read " + excerpt(u->value) + ", and the event was left out");
            return false;
        }
    Time start;
    const Property* ds = nullptr;
    if (!readTimeOf(c, ICAL_DTSTART_PROPERTY, icalproperty_get_dtstart, zones, report, "the event was left out", &start, &ds)) {
        if (!ds) report.warn(b.begin, "VEVENT", "no DTSTART, and the event was left out");
        ++report.leftOut;
        return false;
    }
    std::optional<Time> rid;
    if (c.first(ICAL_RECURRENCEID_PROPERTY)) {
        Time r;
        if (!readTimeOf(c, ICAL_RECURRENCEID_PROPERTY, icalproperty_get_recurrenceid, zones, report, "the event was left out", &r)) {
            ++report.leftOut;
            return false;
        }
        // Written in the zone of the start.
        if (Time written = timeAt(momentOf(r), start.tz, start.isDate); !holdToFile(&written)) {
            report.leaveOut(c.first(ICAL_RECURRENCEID_PROPERTY)->line, "RECURRENCE-ID",
                            std::string("the occurrence it changes falls ") + kHeld + ", and the event was left out");
            return false;
        }
        rid = r;
    }
    warnUnread(c, report, costly, "event");
    Time end = start;
    int endLine = ds->line;
    const char* endProperty = "DTSTART";
    const Property* de = nullptr;
    if (readTimeOf(c, ICAL_DTEND_PROPERTY, icalproperty_get_dtend, zones, report, "the event ends as if it had none", &end, &de)) {
        endLine = de->line;
        endProperty = "DTEND";
    } else if (const Property* du = c.first(ICAL_DURATION_PROPERTY)) {
        end = start;
        endLine = du->line;
        endProperty = "DURATION";
        struct icaldurationtype d = icalproperty_get_duration(du->p);
        end.stored = start.stored + durationSeconds(d);
        if (!start.tz.empty() && (d.days || d.weeks)) {
            // Days and weeks are of the calendar: the same clock time that many days
            // on, also over a change to or from summer time; hours are exact.
            auto zone = EKZoneOfRow(start.tz);
            const double days = (d.is_neg ? -1.0 : 1.0) * ((double)d.days + 7.0 * d.weeks);
            const double exact = durationSeconds(d) - days * 86400.0;
            end.stored = EKMomentOfWall(EKWallOfMoment(start.stored, *zone) + days * 86400.0, *zone) + exact;
        }
    } else {
        end = start;
        if (start.isDate) end.stored = start.stored + 86400;
    }
    if (momentOf(end) < momentOf(start)) {
        report.warn(endLine, de ? "DTEND" : "DURATION", "the event ends before it starts, and it ends at its start");
        end = start;
    }
    // The end is written in the zone of the start.
    if (Time written = timeAt(momentOf(end), start.tz, start.isDate); !holdToFile(&written)) {
        report.warn(endLine, endProperty, std::string("the event ends ") + kHeld + ", and it ends at the last time of them");
        end = written;
    }
    auto e = EKEvent::eventWithEventStore(store);
    readItem(c, uid, *e);
    e->allDay = start.isDate;
    e->timeZone = start.tz.empty() ? nullptr : EKZoneNamed(start.tz);
    e->startDate = momentOf(start);
    e->endDate = momentOf(end);
    if (auto* tr = c.first(ICAL_TRANSP_PROPERTY))
        e->availability = icalproperty_get_transp(tr->p) == ICAL_TRANSP_TRANSPARENT ? EKEventAvailabilityFree : EKEventAvailabilityBusy;
    if (auto* st = c.first(ICAL_STATUS_PROPERTY)) {
        auto s = icalproperty_get_status(st->p);
        e->status = s == ICAL_STATUS_CONFIRMED   ? EKEventStatusConfirmed
                    : s == ICAL_STATUS_TENTATIVE ? EKEventStatusTentative
                    : s == ICAL_STATUS_CANCELLED ? EKEventStatusCanceled
                                                 : EKEventStatusNone;
    }
    // A changed occurrence is one occurrence: a rule of its own means nothing.
    if (!rid)
        for (auto* p : c.all(ICAL_RRULE_PROPERTY)) {
            std::string why;
            bool held = false;
            auto rule = EKRuleFromStoredText(storedRule(p->p, start, &held), start.tz, &why);
            if (held) report.warn(p->line, "RRULE", std::string("its UNTIL falls ") + kHeld + ", and the series ends at the nearest day of them");
            if (rule) keepUntilAsRead(p->p, start, held, *rule);
            if (!rule) {
                report.warn(p->line, "RRULE", why + ", and the event came in once");
                continue;
            }
            e->rules_.push_back(rule);
        }
    readAlarms(b, zones, momentOf(end).timeIntervalSinceDate(momentOf(start)), momentOf(start), &e->alarms_, report);
    *out = ParsedEvent{e, uid, rid, b.begin, {}, {}, {}};
    // Exception dates, as occurrence starts of the series.
    for (auto* p : c.all(ICAL_EXDATE_PROPERTY)) {
        Time x;
        std::string why;
        if (!readTime(*p, icalproperty_get_exdate(p->p), zones, &x, &why)) {
            report.warn(p->line, "EXDATE", why + ", and that date was left out");
            continue;
        }
        if (x.isDate && !start.isDate) {
            // A day: the occurrence of that day at the series' clock time.
            EKWall w = x.wall;
            EKWall s = clockOf(start);
            w.hour = s.hour, w.minute = s.minute, w.second = s.second;
            double wall = EKStoredFromWall(w);
            x.stored = start.tz.empty() ? wall : EKMomentOfWall(wall, *EKZoneOfRow(start.tz));
            x.tz = start.tz;
        }
        out->exdates.push_back(momentOf(x));
        if (!x.isDate && !x.tz.empty() && start.tz.empty() && !start.isDate) {
            Time clock = x;
            clock.tz.clear();
            clock.stored = EKStoredFromWall(x.wall);
            out->exdateClocks.emplace(momentOf(x), momentOf(clock));
        }
    }
    // Extra occurrences, with the event's length unless a period gives their own. They are a
    // set: a start listed again (on another line, or as the same instant written otherwise) is
    // the occurrence already read.
    std::set<NSDate> extraStarts;
    for (auto* p : c.all(ICAL_RDATE_PROPERTY)) {
        struct icaldatetimeperiodtype dp = icalproperty_get_rdate(p->p);
        const bool isPeriod = icaltime_is_null_time(dp.time);
        Time x, xEnd;
        std::string why;
        if (!readTime(*p, isPeriod ? dp.period.start : dp.time, zones, &x, &why)) {
            report.warn(p->line, "RDATE", why + ", and that date was left out");
            continue;
        }
        if (x.isDate != start.isDate) {
            report.warn(p->line, "RDATE", std::string(start.isDate ? "a time for an all-day event" : "a day for a timed event") +
                                              ", and that date was left out");
            continue;
        }
        NSDate from = momentOf(x);
        NSDate to = from.dateByAddingTimeInterval(momentOf(end).timeIntervalSinceDate(momentOf(start)));
        if (isPeriod && !icaltime_is_null_time(dp.period.end)) {
            if (!readTime(*p, dp.period.end, zones, &xEnd, &why)) {
                report.warn(p->line, "RDATE", why + ", and that date was left out");
                continue;
            }
            to = momentOf(xEnd);
        } else if (isPeriod) {
            to = from.dateByAddingTimeInterval(durationSeconds(dp.period.duration));
        }
        if (to < from) {
            report.warn(p->line, "RDATE", "the occurrence ends before it starts, and it ends at its start");
            to = from;
        }
        // The occurrence is an event in the zone of the series.
        if (Time at = timeAt(from, start.tz, start.isDate); !holdToFile(&at)) {
            report.warn(p->line, "RDATE", std::string("the occurrence starts ") + kHeld + ", and that date was left out");
            continue;
        }
        if (Time until = timeAt(to, start.tz, start.isDate); !holdToFile(&until)) {
            report.warn(p->line, "RDATE", std::string("the occurrence ends ") + kHeld + ", and it ends at the last time of them");
            to = momentOf(until);
        }
        if (extraStarts.insert(from).second) out->rdates.emplace_back(from, to);
    }
    return true;
}

// One VTODO. The store needs a due date to repeat a to-do: a repeating one without DUE takes
// its DTSTART as due date, or without either comes in once.
bool readToDo(const Block& b, const Component& c, const std::string& uid, Zones& zones, Report& report,
              const Ref<EKEventStore>& store, ParsedReminder* out) {
    warnUnread(c, report, {}, "to-do");
    auto r = EKReminder::reminderWithEventStore(store);
    readItem(c, uid, *r);
    Time due, start;
    bool hasDue = readTimeOf(c, ICAL_DUE_PROPERTY, icalproperty_get_due, zones, report, "the to-do came in without a due date", &due);
    const bool hasStart = readTimeOf(c, ICAL_DTSTART_PROPERTY, icalproperty_get_dtstart, zones, report, "it was left out", &start);
    if (hasStart) r->startDateComponents = componentsOf(start);
    auto rules = c.all(ICAL_RRULE_PROPERTY);
    if (!hasDue && hasStart && !rules.empty()) {
        report.warn(rules.front()->line, "RRULE", "a repeating to-do without DUE, and its DTSTART became its due date");
        due = start;
        hasDue = true;
    }
    if (hasDue) {
        r->dueDateComponents = componentsOf(due);
        if (!due.tz.empty()) r->timeZone = EKZoneNamed(due.tz);
    }
    if (auto* p = c.first(ICAL_PRIORITY_PROPERTY)) r->priority = std::clamp(icalproperty_get_priority(p->p), 0, 9);
    bool completed = false;
    if (auto* st = c.first(ICAL_STATUS_PROPERTY)) completed = icalproperty_get_status(st->p) == ICAL_STATUS_COMPLETED;
    Time done;
    if (readTimeOf(c, ICAL_COMPLETED_PROPERTY, icalproperty_get_completed, zones, report, "it was left out", &done))
        r->setCompletionDate(momentOf(done));
    else if (completed)
        r->setCompleted(true);
    // A completed to-do's PERCENT-COMPLETE:100 is what the writer writes itself.
    const bool ownStatus = std::none_of(c.kept.begin(), c.kept.end(), [](const Line* l) { return l->name == "STATUS"; });
    if (r->isCompleted() && ownStatus)
        for (const Line* l : c.kept)
            if (l->name == "PERCENT-COMPLETE" && l->text.substr(valueColon(l->text) + 1) == "100") {
                r->keptLines_ = keptText(c, l);
                break;
            }
    for (auto* p : rules) {
        if (!hasDue) {
            report.warn(p->line, "RRULE", "a repeating to-do without DUE or DTSTART, and it came in once");
            break;
        }
        std::string why;
        bool held = false;
        auto rule = EKRuleFromStoredText(storedRule(p->p, due, &held), due.tz, &why);
        if (held) report.warn(p->line, "RRULE", std::string("its UNTIL falls ") + kHeld + ", and the to-do repeats until the nearest day of them");
        if (rule) keepUntilAsRead(p->p, due, held, *rule);
        if (!rule) {
            report.warn(p->line, "RRULE", why + ", and the to-do came in once");
            continue;
        }
        r->rules_.push_back(rule);
    }
    readAlarms(b, zones, 0, hasDue ? std::optional<NSDate>(momentOf(due)) : std::nullopt, &r->alarms_, report);
    *out = {r, uid};
    return true;
}

// Whether a calendar keeps a line of its file, to be written back: every property but those
// the writer writes itself (VERSION, PRODID, X-WR-CALNAME after the title) and those that say
// how to read the file (METHOD, CALSCALE).
bool keptByCalendar(const Line& l) {
    static const std::set<std::string> own = {"VERSION", "PRODID", "METHOD", "CALSCALE", "X-WR-CALNAME", "X-LIC-ERROR"};
    return !own.count(l.name);
}

// A calendar's kept text with the lines of `more` whose property it does not hold yet, in
// order, and the zones of `zones` it does not hold yet; a zone of a TZID it holds with other
// rules is kept under a name of its own ("Office-2"). `renamed` (when given) gets the zone
// names of `zones` that the calendar holds under another name: the items of the first are to
// be stored in the second.
std::string withMissingLines(const std::string& kept, const std::vector<std::string>& more, const std::vector<KeptZone>& zones,
                             std::map<std::string, std::string>* renamed = nullptr) {
    std::vector<std::string> lines;
    std::vector<KeptZone> held;
    splitCalendarKept(kept, &lines, &held);
    std::set<std::string> names;
    for (const auto& line : lines) names.insert(EKKeptLineName(line));
    bool added = false;
    for (const auto& line : more) {
        if (!names.insert(EKKeptLineName(line)).second) continue;
        lines.push_back(line);
        added = true;
    }
    for (const auto& z : zones) {
        std::set<std::string> tzids;
        const KeptZone* same = nullptr;
        const bool own = EKIsCustomZoneName(z.storedAs);
        for (const auto& h : held) {
            tzids.insert(h.tzid);
            if (!same && ((h.tzid == z.tzid && h.text == z.text) || (own ? h.zoneName() == z.storedAs : h.storedAs == z.storedAs)))
                same = &h;
        }
        if (same) {
            if (renamed && own && same->zoneName() != z.storedAs) (*renamed)[z.storedAs] = same->zoneName();
            continue;
        }
        KeptZone k = z;
        if (tzids.count(z.tzid)) {
            k.tzid = freeZoneName(z.tzid, tzids);
            k.text = renamedZoneText(z.text, k.tzid);
            if (own) {
                k.storedAs = EKCustomZoneName(EKCustomZoneFallback(z.storedAs), k.tzid, k.text);
                if (renamed) (*renamed)[z.storedAs] = k.storedAs;
            }
        }
        held.push_back(std::move(k));
        added = true;
    }
    return added ? joinCalendarKept(lines, held) : kept;
}

// The items of a file's text. False only for text that holds no calendar.
bool parseFile(Report& report, const std::string& text, const Ref<EKEventStore>& store, std::vector<ParsedEvent>* events,
               std::vector<ParsedReminder>* reminders, std::string* calName, std::vector<std::string>* calendarLines,
               std::vector<KeptZone>* keptZones, NSError* error) {
    Block root;
    buildTree(unfold(text), &root, report);
    // A file may hold several calendars one after the other (files joined together): the
    // items of each, with the zones of its own.
    std::vector<const Block*> calendars;
    for (const auto& c : root.children)
        if (c.kind == "VCALENDAR") calendars.push_back(&c);
    if (calendars.empty()) return fail(error, report.file + ": holds no calendar (no BEGIN:VCALENDAR)");
    for (const Block* cal : calendars)
        for (const auto& l : cal->lines)
            if (l.name == "X-WR-CALNAME" && calName->empty()) *calName = xText(l);
            else if (keptByCalendar(l) && std::find(calendarLines->begin(), calendarLines->end(), l.text) == calendarLines->end())
                calendarLines->push_back(l.text);
    std::lock_guard<std::recursive_mutex> g(EKLibicalLock());
    for (const Block* cal : calendars) {
        Zones zones(*cal, report);
        for (const auto& b : cal->children) {
            if (b.kind == "VJOURNAL") {
                report.leaveOut(b.begin, b.kind, "a journal entry, which the calendar store does not keep, and it was left out");
                continue;
            }
            if (b.kind != "VEVENT" && b.kind != "VTODO") continue;
            const std::string item = b.kind == "VEVENT" ? "event" : "to-do";
            if (b.cutOff) {
                report.leaveOut(b.begin, b.kind, "the file ends before END:" + b.kind + ", and the " + item + " was left out");
                continue;
            }
            Component c;
            readComponent(b, &c, report);
            auto uidText = textOf(c, ICAL_UID_PROPERTY);
            std::string uid = uidText && !uidText->empty() ? *uidText : EKNewIdentifier();
            if (b.kind == "VEVENT") {
                ParsedEvent pe;
                if (readEvent(b, c, uid, zones, report, store, &pe)) events->push_back(std::move(pe));
            } else {
                ParsedReminder pr;
                if (readToDo(b, c, uid, zones, report, store, &pr)) reminders->push_back(std::move(pr));
            }
        }
        keptZones->insert(keptZones->end(), zones.keptZones().begin(), zones.keptZones().end());
    }
    return true;
}

Ref<EKCalendar> calendarNamed(const Ref<EKEventStore>& store, EKEntityType type, const std::string& name) {
    for (auto& c : store->calendarsForEntityType(type))
        if (c->title == name && c->type() != EKCalendarTypeBirthday) return c;
    return nullptr;
}

// A subscription takes items only from its feed, and a feed never writes into a calendar of
// the person's own.
bool refuseMixing(const std::string& path, const std::string& name, const Ref<EKCalendar>& existing,
                  bool subscribed, NSError* error) {
    if (!existing || existing->isSubscribed() == subscribed) return false;
    const std::string quoted = "\"" + name + "\"";
    NSErrorSet(error, EKErrorDomain, EKErrorCalendarReadOnly,
               path + ": " +
                   (subscribed ? quoted + " is not a subscribed calendar: import without --subscribed, or choose another name"
                               : quoted + " is a subscribed calendar: its items come only from its feed; import the feed "
                                          "with --subscribed to refresh it, or choose another name"));
    return true;
}

// A calendar the import makes is staged with the items: the commit writes it with them, or puts
// them into one of its name that another import wrote meanwhile.
Ref<EKCalendar> findOrMakeCalendar(const Ref<EKEventStore>& store, EKEntityType type, const std::string& name,
                                   bool subscribed, std::vector<Ref<EKCalendar>>* made, NSError* error) {
    if (auto existing = calendarNamed(store, type, name)) return existing;
    auto c = EKCalendar::calendarForEntityTypeEventStore(type, store);
    c->title = name;
    if (subscribed) {
        c->subscribed_ = true;
        c->type_ = EKCalendarTypeSubscription;
        c->source = EKEventStoreEnsureSource(store, EKSourceTypeSubscribed, "Subscribed Calendars");
    }
    if (!EKEventStoreStageCalendar(store, c, error)) return nullptr;
    made->push_back(c);
    return c;
}

// What a calendar or reminder list holds under one UID.
struct Held {
    Ref<EKEvent> series;                // a repeating event
    bool single = false;                // an event that stands alone
    std::vector<Ref<EKEvent>> orphans;  // detached occurrences whose series is in no calendar
    bool reminder = false;
};

void heldUnder(EKEventStore& store, const Ref<EKCalendar>& calendar, const std::string& uid, std::map<std::string, Held>* out) {
    if (out->count(uid)) return;
    Held& h = (*out)[uid];
    for (auto& item : store.calendarItemsWithExternalIdentifier(uid)) {
        if (!item->calendar || item->calendar->calendarIdentifier() != calendar->calendarIdentifier()) continue;
        if (std::dynamic_pointer_cast<EKReminder>(item)) {
            h.reminder = true;
        } else if (auto e = std::dynamic_pointer_cast<EKEvent>(item)) {
            if (e->hasRecurrenceRules()) {
                if (!h.series) h.series = e;
            } else if (e->missingSeriesOccurrence_) {
                h.orphans.push_back(e);
            } else {
                h.single = true;
            }
        }
    }
}

// Where a changed occurrence's RECURRENCE-ID places it in a series: a time given for an
// all-day series means the occurrence of that day.
NSDate placeInSeries(const EKEvent& series, NSDate rid) {
    if (!series.allDay) return rid;
    EKWall w = EKWallFromStored(EKWallOfMoment(rid.timeIntervalSinceReferenceDate(), *NSTimeZone::defaultTimeZone()));
    return EKMomentFromStored(EKStoredFromWall({w.year, w.month, w.day, 0, 0, 0}), "");
}

// An occurrence takes what a changed occurrence of a file says of it.
void takeChanges(EKEvent& occurrence, const EKEvent& change) {
    occurrence.title = change.title;
    occurrence.location = change.location;
    occurrence.notes = change.notes;
    occurrence.URL = change.URL;
    occurrence.startDate = change.startDate;
    occurrence.endDate = change.endDate;
    occurrence.allDay = change.allDay;
    occurrence.timeZone = change.timeZone;
    occurrence.availability = change.availability;
    occurrence.status = change.status;
    occurrence.alarms_ = change.alarms_;
    occurrence.creationDate_ = change.creationDate_;
    occurrence.lastModifiedDate_ = change.lastModifiedDate_;
    occurrence.keepDates_ = true;
    occurrence.keptLines_ = change.keptLines_;
}

} // namespace

bool EKICalendarImportFile(const Ref<EKEventStore>& store, const std::string& path,
                           const EKICalendarImportOptions& options, EKICalendarImportResult* result, NSError* error) {
    // A store that cannot take the items (damaged, unopenable, read-only) is told before the file is read.
    if (!EKEventStoreCheckCanChange(*store, error)) return false;
    // A file that cannot be read fails with the file manager's error, which names the reason.
    auto data = NSFileManager::defaultManager().contentsAtPathError(path, error);
    if (!data) return false;
    return EKICalendarImportText(store, *data, path, options, result, error);
}

bool EKICalendarImportText(const Ref<EKEventStore>& store, const std::string& text, const std::string& path,
                           const EKICalendarImportOptions& options, EKICalendarImportResult* result, NSError* error) {
    std::vector<ParsedEvent> events;
    std::vector<ParsedReminder> reminders;
    std::string calName;
    Report report;
    report.file = path;
    std::vector<std::string> calendarLines;
    std::vector<KeptZone> keptZones;
    if (!parseFile(report, text, store, &events, &reminders, &calName, &calendarLines, &keptZones, error)) return false;
    std::string name = options.calendarName;
    if (name.empty()) name = calName;
    if (name.empty()) {
        std::string base = path.substr(path.find_last_of('/') + 1);
        name = base.substr(0, base.rfind('.'));
    }
    if (name.empty()) name = "Calendar";
    std::vector<Ref<EKCalendar>> made;
    // Nothing is written: the staged items, and any calendar made for them, are dropped.
    auto undo = [&](const std::string& what, NSError* e) {
        store->reset();
        if (e && !what.empty()) e->localizedDescription = path + ": " + what + ": " + e->localizedDescription;
        return false;
    };
    // The calendar and list the file's items would go into, and those a refresh mirrors. A
    // file without items changes nothing but a subscription (which it empties), so otherwise
    // the store is not even opened.
    const bool looksUp = !events.empty() || !reminders.empty() || options.subscribed;
    const Ref<EKCalendar> storedCal = looksUp ? calendarNamed(store, EKEntityTypeEvent, name) : nullptr;
    const Ref<EKCalendar> storedList = looksUp ? calendarNamed(store, EKEntityTypeReminder, name) : nullptr;
    if ((!events.empty() && refuseMixing(path, name, storedCal, options.subscribed, error)) ||
        (!reminders.empty() && refuseMixing(path, name, storedList, options.subscribed, error)))
        return false;
    std::vector<Ref<EKCalendar>> mirrored;
    for (const Ref<EKCalendar>& c : {storedCal, storedList})
        if (options.subscribed && c && c->isSubscribed()) mirrored.push_back(c);
    EKRefresh refresh;
    if (!mirrored.empty()) EKBeginRefresh(*store, mirrored, &refresh);
    Ref<EKCalendar> eventCal, reminderList;
    if (!events.empty() && !(eventCal = findOrMakeCalendar(store, EKEntityTypeEvent, name, options.subscribed, &made, error)))
        return undo("", error);
    if (!reminders.empty() &&
        !(reminderList = findOrMakeCalendar(store, EKEntityTypeReminder, name, options.subscribed, &made, error)))
        return undo("", error);
    // The file's kept zones as the calendar and list will hold them: a block they hold already,
    // or one of a TZID they hold with other rules (kept as "TZID-2"), is another zone's name,
    // which its items are stored in.
    for (const Ref<EKCalendar>& c : {eventCal, reminderList}) {
        if (!c || keptZones.empty()) continue;
        std::map<std::string, std::string> renamed;
        EKRegisterKeptZones(withMissingLines(c->keptProperties_, calendarLines, keptZones, &renamed));
        if (renamed.empty()) continue;
        auto rename = [&](Ref<NSTimeZone>& zone) {
            if (!zone) return;
            if (auto hit = renamed.find(zone->name()); hit != renamed.end()) zone = EKZoneNamed(hit->second);
        };
        if (c == eventCal)
            for (auto& pe : events) rename(pe.event->timeZone);
        if (c == reminderList)
            for (auto& pr : reminders) {
                rename(pr.reminder->timeZone);
                for (auto* comps : {&pr.reminder->startDateComponents, &pr.reminder->dueDateComponents})
                    if (*comps) rename((*comps)->timeZone);
            }
    }
    // A list or calendar the refresh had to make is counted with the rest: all its items are new.
    if (!mirrored.empty())
        for (const Ref<EKCalendar>& c : {eventCal, reminderList})
            if (c) refresh.calendarIDs.insert(c->rowID);
    struct Filling {
        EKEventStore& s;
        explicit Filling(EKEventStore& store) : s(store) { EKSetFillingSubscriptions(s, true); }
        ~Filling() { EKSetFillingSubscriptions(s, false); }
    } filling(*store);
    // What the target calendar and list already hold under the file's UIDs (none when they
    // are new), looked up before anything is staged.
    const bool newCalendar = std::find(made.begin(), made.end(), eventCal) != made.end();
    const bool newList = std::find(made.begin(), made.end(), reminderList) != made.end();
    // A refresh brings its calendars' items in anew, as into empty calendars.
    std::map<std::string, Held> held;
    const bool lookEvents = eventCal && !newCalendar && mirrored.empty();
    const bool lookReminders = reminderList && !newList && mirrored.empty();
    if (lookEvents || lookReminders)
        EKEventStoreReadTogether(*store, [&] {
            if (lookEvents)
                for (auto& pe : events) heldUnder(*store, eventCal, pe.uid, &held);
            if (lookReminders)
                for (auto& pr : reminders) heldUnder(*store, reminderList, pr.uid, &held);
        });
    long copies = 0, changed = 0;
    // An item whose UID the calendar or an item before it in the file holds comes in as a copy
    // under a new UID, so that no export holds two items of one UID.
    auto asCopy = [&](EKCalendarItem& item) {
        item.externalIdentifier_ = EKNewIdentifier();
        ++copies;
    };
    // Series and single events first, then the changed occurrences of the series.
    std::map<std::string, ParsedEvent*> series; // by UID as written: the first of the file
    std::vector<ParsedEvent*> masters;
    long count = 0;
    for (auto& pe : events) {
        if (pe.recurrenceID) continue;
        const Held& h = held[pe.uid];
        const bool copy = series.count(pe.uid) || h.series || h.single;
        if (copy) asCopy(*pe.event);
        pe.event->calendar = eventCal;
        if (!store->saveEventSpanCommitError(pe.event, EKSpanFutureEvents, false, error))
            return undo("line " + std::to_string(pe.line), error);
        series.emplace(pe.uid, &pe);
        masters.push_back(&pe);
        ++count;
        // Changed occurrences an earlier file brought without this series join it.
        if (!copy && pe.event->hasRecurrenceRules())
            for (auto& orphan : h.orphans)
                if (auto o = EKOccurrenceOfSeries(*store, *pe.event, placeInSeries(*pe.event, *orphan->missingSeriesOccurrence_))) {
                    takeChanges(*o, *orphan);
                    if (!store->saveEventSpanCommitError(o, EKSpanThisEvent, false, error) ||
                        !store->removeEventSpanCommitError(orphan, EKSpanThisEvent, false, error))
                        return undo("line " + std::to_string(pe.line), error);
                }
    }
    // Detached occurrences without series, by UID and place: the calendar's and the file's.
    std::set<std::pair<std::string, NSDate>> orphanPlaces;
    for (auto& [uid, h] : held)
        for (auto& o : h.orphans) orphanPlaces.emplace(uid, *o->missingSeriesOccurrence_);
    for (auto& pe : events) {
        if (!pe.recurrenceID) continue;
        // Its series: of the file, else of the calendar.
        Ref<EKEvent> stored;
        const EKEvent* of = nullptr;
        if (auto it = series.find(pe.uid); it != series.end()) of = it->second->event.get();
        else if (auto h = held.find(pe.uid); h != held.end() && h->second.series) of = (stored = h->second.series).get();
        NSDate rid = of ? placeInSeries(*of, momentOf(*pe.recurrenceID)) : momentOf(*pe.recurrenceID);
        if (of && !stored && pe.event->status == EKEventStatusCanceled) {
            // A cancelled occurrence of a series of the file takes it away as an exception
            // date does (also one of RDATE), and is no event of its own.
            series.at(pe.uid)->exdates.push_back(rid);
            continue;
        }
        Ref<EKEvent> occurrence;
        if (of && of->hasRecurrenceRules()) occurrence = EKOccurrenceOfSeries(*store, *of, rid);
        if (occurrence && stored) ++changed;
        if (occurrence && pe.event->status == EKEventStatusCanceled) {
            if (!store->removeEventSpanCommitError(occurrence, EKSpanThisEvent, false, error))
                return undo("line " + std::to_string(pe.line), error);
            continue;
        }
        if (!occurrence) {
            if (of) {
                // Its series has no occurrence at its place: an event of its own, under a new
                // UID, as the series holds its UID (written back with that UID and place, it
                // would read as this again, and warn again).
                report.warn(pe.line, "RECURRENCE-ID", "its series has no occurrence there, and it came in as an event of its own");
                asCopy(*pe.event);
            } else {
                // Its series is nowhere: a detached occurrence of its own, which keeps its place.
                pe.event->missingSeriesOccurrence_ = momentOf(*pe.recurrenceID);
                if (!orphanPlaces.emplace(pe.uid, *pe.event->missingSeriesOccurrence_).second) asCopy(*pe.event);
            }
            pe.event->calendar = eventCal;
            if (!store->saveEventSpanCommitError(pe.event, EKSpanThisEvent, false, error))
                return undo("line " + std::to_string(pe.line), error);
            ++count;
            continue;
        }
        takeChanges(*occurrence, *pe.event);
        if (!store->saveEventSpanCommitError(occurrence, EKSpanThisEvent, false, error))
            return undo("line " + std::to_string(pe.line), error);
    }
    // Exception dates: removals of single occurrences of the new series.
    for (ParsedEvent* pe : masters) {
        auto& e = pe->event;
        if (pe->exdates.empty() || !e->hasRecurrenceRules()) continue;
        for (auto& d : pe->exdates) {
            auto clock = pe->exdateClocks.find(d);
            auto o = EKOccurrenceOfSeries(*store, *e, d);
            if (!o && clock != pe->exdateClocks.end()) o = EKOccurrenceOfSeries(*store, *e, clock->second);
            if (o && !o->isDetached()) store->removeEventSpanCommitError(o, EKSpanThisEvent, false);
            // One that takes away nothing is kept, and written back (at the clock time written).
            if (!o) EKAddExceptionDate(*store, *e, clock != pe->exdateClocks.end() ? clock->second : d);
        }
    }
    // Extra occurrences: the store's series have none, so each is an event of its own, unless
    // the series already has it or an exception date takes it away.
    for (ParsedEvent* pe : masters) {
        const std::string& uid = pe->event->calendarItemExternalIdentifier();
        auto& e = pe->event;
        for (auto& [from, to] : pe->rdates) {
            if (std::find(pe->exdates.begin(), pe->exdates.end(), from) != pe->exdates.end()) continue;
            bool has = from == e->startDate;
            if (!has && e->hasRecurrenceRules())
                if (auto o = EKOccurrenceOfSeries(*store, *e, from)) has = o->startDate == from;
            if (has) continue;
            auto extra = EKEvent::eventWithEventStore(store);
            EKWall w = EKWallFromStored(from.timeIntervalSinceReferenceDate());
            char at[24];
            std::snprintf(at, sizeof at, "%04d%02d%02dT%02d%02d%02dZ", w.year, w.month, w.day, w.hour, w.minute, w.second);
            extra->externalIdentifier_ = uid + "-" + at;
            extra->creationDate_ = e->creationDate_;
            extra->lastModifiedDate_ = e->lastModifiedDate_;
            extra->keepDates_ = true;
            extra->title = e->title;
            extra->location = e->location;
            extra->notes = e->notes;
            extra->URL = e->URL;
            extra->allDay = e->allDay;
            extra->timeZone = e->timeZone;
            extra->availability = e->availability;
            extra->status = e->status;
            extra->setAlarms(e->alarms());
            extra->keptLines_ = EKKeptAfterEdit(e->keptLines(), {"EXRULE"}, false);
            extra->startDate = from;
            extra->endDate = to;
            extra->calendar = eventCal;
            if (!store->saveEventSpanCommitError(extra, EKSpanThisEvent, false, error))
                return undo("line " + std::to_string(pe->line), error);
            ++count;
        }
    }
    std::set<std::string> toDos;
    for (auto& pr : reminders) {
        if (!toDos.insert(pr.uid).second || held[pr.uid].reminder) asCopy(*pr.reminder);
        pr.reminder->calendar = reminderList;
        if (!store->saveReminderCommitError(pr.reminder, false, error)) return undo("", error);
    }
    EKRefresh::Counts changes;
    if (!mirrored.empty()) changes = EKFinishRefresh(*store, refresh);
    if (!store->commit(error)) return undo("", error);
    // The calendar's own properties the calendar and list do not hold yet.
    for (const Ref<EKCalendar>& c : {eventCal, reminderList}) {
        if (!c) continue;
        std::string kept = withMissingLines(c->keptProperties_, calendarLines, keptZones);
        if (kept == c->keptProperties_) continue;
        c->keptProperties_ = std::move(kept);
        store->saveCalendarCommitError(c, true);
    }
    if (result) {
        *result = {};
        result->events = count;
        result->reminders = (long)reminders.size();
        result->leftOut = report.leftOut;
        result->copies = copies;
        result->changedOccurrences = changed;
        result->warnings = report.inFileOrder();
        result->calendarName = name;
        for (auto& c : made) (c->allowedEntityTypes() & EKEntityMaskEvent ? result->madeCalendar : result->madeReminderList) = true;
        result->refreshed = !mirrored.empty();
        result->added = changes.added;
        result->changed = changes.changed;
        result->removed = changes.removed;
        result->unchanged = changes.unchanged;
        result->repeated = changes.repeated;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing.

namespace {

// What an item being written could not write: the first time past the years a file can hold.
// libical writes such a time as its null time, a line no reader takes, so the export fails
// instead and names the item.
struct WriteFault {
    std::string what;
    void time(const char* property, int year) {
        if (what.empty())
            what = std::string(property) + " falls in the year " + std::to_string(year) +
                   ", outside the years 1 to 3000 that a calendar file holds";
    }
};

icaltimetype icalOfWall(double wall, bool isDate, const char* property, WriteFault& fault) {
    EKWall w = EKWallFromStored(wall);
    if (!isWritableYear(w.year)) fault.time(property, w.year);
    icaltimetype t = icaltime_null_time();
    t.year = w.year, t.month = w.month, t.day = w.day;
    if (isDate) {
        t.is_date = 1;
    } else {
        t.hour = w.hour, t.minute = w.minute, t.second = w.second;
    }
    return t;
}

// A time property of an item: DATE for all-day, UTC for UTC, TZID for zones, else floating.
icalproperty* timeProperty(icalproperty* p, NSDate moment, const Ref<NSTimeZone>& zone, bool allDay,
                           void (*set)(icalproperty*, icaltimetype), WriteFault& fault) {
    double t = moment.timeIntervalSinceReferenceDate();
    const char* name = icalproperty_kind_to_string(icalproperty_isa(p));
    if (allDay || !zone) {
        double wall = EKWallOfMoment(t, *NSTimeZone::defaultTimeZone());
        set(p, icalOfWall(wall, allDay, name, fault));
        if (allDay) icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
    } else if (zone->name() == "UTC" || zone->name() == "GMT") {
        icaltimetype u = icalOfWall(t, false, name, fault);
        u.zone = icaltimezone_get_utc_timezone();
        set(p, u);
    } else {
        set(p, icalOfWall(EKWallOfMoment(t, *zone), false, name, fault));
        icalproperty_add_parameter(p, icalparameter_new_tzid(zone->name().c_str()));
    }
    return p;
}

std::string stamp(NSDate d, WriteFault& fault) {
    EKWall w = EKWallFromStored(d.timeIntervalSinceReferenceDate());
    if (!isWritableYear(w.year)) fault.time("UNTIL", w.year);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", w.year, w.month, w.day, w.hour, w.minute, w.second);
    return buf;
}

icaltimetype utcTime(NSDate d, const char* property, WriteFault& fault) {
    icaltimetype t = icalOfWall(d.timeIntervalSinceReferenceDate(), false, property, fault);
    t.zone = icaltimezone_get_utc_timezone();
    return t;
}

void addX(icalcomponent* c, const char* name, const std::string& value) {
    icalproperty* p = icalproperty_new_x(value.c_str());
    icalproperty_set_x_name(p, name);
    icalcomponent_add_property(c, p);
}

// A duration of libical from seconds; icaldurationtype_from_int takes an int, which holds no
// more than 68 years.
struct icaldurationtype durationOf(double seconds) {
    struct icaldurationtype d = icaldurationtype_null_duration();
    const long long s = std::llround(std::fabs(seconds));
    d.is_neg = seconds < 0;
    d.days = (unsigned int)(s / 86400);
    d.hours = (unsigned int)(s / 3600 % 24);
    d.minutes = (unsigned int)(s / 60 % 60);
    d.seconds = (unsigned int)(s % 60);
    return d;
}

void addAlarms(icalcomponent* item, const EKCalendarItem& source, WriteFault& fault) {
    for (auto& a : source.alarms()) {
        icalcomponent* v = icalcomponent_new_valarm();
        icalcomponent_add_property(v, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(v, icalproperty_new_description(source.title.empty() ? "Reminder" : source.title.c_str()));
        struct icaltriggertype t;
        std::memset(&t, 0, sizeof t);
        t.time = icaltime_null_time();
        if (a->absoluteDate) {
            t.time = icalOfWall(a->absoluteDate->timeIntervalSinceReferenceDate(), false, "TRIGGER", fault);
            t.time.zone = icaltimezone_get_utc_timezone();
            icalproperty* p = icalproperty_new_trigger(t);
            icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
            icalcomponent_add_property(v, p);
        } else {
            t.duration = durationOf(a->relativeOffset);
            icalcomponent_add_property(v, icalproperty_new_trigger(t));
        }
        if (auto& l = a->structuredLocation) {
            addX(v, kEKICalendarAlarmLocationTitle, l->title);
            if (l->geoLocation) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.6f;%.6f", l->geoLocation->coordinate.latitude, l->geoLocation->coordinate.longitude);
                addX(v, kEKICalendarAlarmLocationGeo, buf);
            }
            char r[32];
            std::snprintf(r, sizeof r, "%g", l->radius);
            addX(v, kEKICalendarAlarmLocationRadius, r);
        }
        if (a->proximity != EKAlarmProximityNone)
            addX(v, kEKICalendarAlarmProximity, a->proximity == EKAlarmProximityEnter ? "ENTER" : "LEAVE");
        icalcomponent_add_component(item, v);
    }
}

// Whether kept lines hold a line of the item's own (not of a subcomponent) of that name.
bool keptHas(const std::string& kept, const char* name) {
    int depth = 0;
    for (size_t from = 0; from < kept.size();) {
        size_t end = kept.find('\n', from);
        if (end == std::string::npos) end = kept.size();
        const std::string line = kept.substr(from, end - from);
        from = end + 1;
        const std::string n = EKKeptLineName(line);
        if (n == "BEGIN") ++depth;
        else if (n == "END" && depth > 0) --depth;
        else if (depth == 0 && n == name) return true;
    }
    return false;
}

// A content line as a file holds it: folded at 75 octets, never inside a character.
void appendFolded(std::string& out, const std::string& line) {
    size_t from = 0, room = 75;
    while (line.size() - from > room) {
        size_t cut = from + room;
        while (cut > from + 1 && ((unsigned char)line[cut] & 0xC0) == 0x80) --cut;
        out.append(line, from, cut - from);
        out += "\r\n ";
        from = cut;
        room = 74; // after the blank that continues it
    }
    out.append(line, from, std::string::npos);
    out += "\r\n";
}

// Kept lines as a file holds them.
std::string foldedLines(const std::string& kept) {
    std::string out;
    for (size_t from = 0; from < kept.size();) {
        size_t end = kept.find('\n', from);
        if (end == std::string::npos) end = kept.size();
        appendFolded(out, kept.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// An item's text as libical writes it, with its kept lines after its own properties, before
// its alarms.
std::string itemText(icalcomponent* c, const std::string& kept) {
    char* written = icalcomponent_as_ical_string_r(c);
    std::string text = written ? written : "";
    free(written);
    if (kept.empty()) return text;
    size_t at = text.find("\r\nBEGIN:", 1);
    at = at == std::string::npos ? text.rfind("END:") : at + 2;
    if (at == std::string::npos) return text;
    text.insert(at, foldedLines(kept));
    return text;
}

void addText(icalcomponent* c, icalproperty* (*make)(const char*), const std::optional<std::string>& v) {
    if (v && !v->empty()) icalcomponent_add_property(c, make(v->c_str()));
}

std::string rruleText(const EKRecurrenceRule& rule, const Ref<NSTimeZone>& zone, bool allDay, WriteFault& fault) {
    std::string out = rule.iCalendarRuleTextWithoutEnd();
    if (auto read = rule.untilAsWritten()) return out + ";UNTIL=" + *read;
    if (rule.recurrenceEnd) {
        if (auto end = rule.recurrenceEnd->endDate()) {
            double t = end->timeIntervalSinceReferenceDate();
            if (allDay) {
                EKWall w = EKWallFromStored(EKWallOfMoment(t, *NSTimeZone::defaultTimeZone()));
                if (!isWritableYear(w.year)) fault.time("UNTIL", w.year);
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04d%02d%02d", w.year, w.month, w.day);
                out += std::string(";UNTIL=") + buf;
            } else if (zone) {
                // An end date covers its whole day, as the store counts it.
                EKWall w = EKWallFromStored(EKWallOfMoment(t, *zone));
                w.hour = 23, w.minute = 59, w.second = 59;
                out += ";UNTIL=" + stamp(NSDate::dateWithTimeIntervalSinceReferenceDate(
                                       EKMomentOfWall(EKStoredFromWall(w), *zone)), fault);
            } else {
                EKWall w = EKWallFromStored(EKWallOfMoment(t, *NSTimeZone::defaultTimeZone()));
                w.hour = 23, w.minute = 59, w.second = 59;
                if (!isWritableYear(w.year)) fault.time("UNTIL", w.year);
                char buf[24];
                std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", w.year, w.month, w.day, w.hour, w.minute, w.second);
                out += std::string(";UNTIL=") + buf;
            }
        } else if (rule.recurrenceEnd->occurrenceCount() >= 1) {
            out += ";COUNT=" + std::to_string(rule.recurrenceEnd->occurrenceCount());
        }
    }
    return out;
}

void setDtstart(icalproperty* p, icaltimetype t) { icalproperty_set_dtstart(p, t); }
void setDtend(icalproperty* p, icaltimetype t) { icalproperty_set_dtend(p, t); }
void setRid(icalproperty* p, icaltimetype t) { icalproperty_set_recurrenceid(p, t); }
void setExdate(icalproperty* p, icaltimetype t) { icalproperty_set_exdate(p, t); }
void setDue(icalproperty* p, icaltimetype t) { icalproperty_set_due(p, t); }

icalproperty* emptyTime(icalproperty_kind kind) { return icalproperty_new(kind); }

// The end an event is written with. An all-day end within a day (a file's DTEND given as a
// time) is the next midnight: the event lasts that day, and its date alone would read back as
// one day less. An all-day event on the last day a file can hold ends at the next midnight, in
// a year no file holds: it is written ending as it starts, which readers take as lasting that
// day.
NSDate writtenEnd(const EKEvent& e) {
    if (!e.allDay) return e.endDate;
    const double start = EKStoredFromMoment(e.startDate, ""), stored = EKStoredFromMoment(e.endDate, "");
    const double end = std::ceil(stored / 86400) * 86400;
    if (end == start + 86400 && isWritableYear(EKWallFromStored(start).year) && !isWritableYear(EKWallFromStored(end).year))
        return e.startDate;
    return end == stored ? e.endDate : EKMomentFromStored(end, "");
}

// The zones an export writes kept VTIMEZONEs for, by the stored zone their items are in: each
// named by the TZID it is written under, placing times with the block's rules.
using WrittenZones = std::map<std::string, Ref<NSTimeZone>>;

// The zone an item's times are written in: its kept VTIMEZONE's, else its own.
Ref<NSTimeZone> writtenZone(const Ref<NSTimeZone>& zone, const WrittenZones& kept) {
    if (!zone) return zone;
    auto hit = kept.find(zone->name());
    return hit == kept.end() ? zone : hit->second;
}

icalcomponent* eventComponent(const EKEvent& e, const EKRecurrenceRule* rule, const std::vector<NSDate>& exdates,
                              const WrittenZones& kept, WriteFault& fault) {
    icalcomponent* v = icalcomponent_new_vevent();
    icalcomponent_add_property(v, icalproperty_new_uid(e.calendarItemExternalIdentifier().c_str()));
    icalcomponent_add_property(v, icalproperty_new_dtstamp(utcTime(e.lastModifiedDate().value_or(NSDate()), "DTSTAMP", fault)));
    Ref<NSTimeZone> zone = e.allDay ? nullptr : writtenZone(e.timeZone, kept);
    icalcomponent_add_property(v, timeProperty(emptyTime(ICAL_DTSTART_PROPERTY), e.startDate, zone, e.allDay, setDtstart, fault));
    icalcomponent_add_property(v, timeProperty(emptyTime(ICAL_DTEND_PROPERTY), writtenEnd(e), zone, e.allDay, setDtend, fault));
    if (e.isDetached() || e.missingSeriesOccurrence_)
        icalcomponent_add_property(v, timeProperty(emptyTime(ICAL_RECURRENCEID_PROPERTY),
                                                   e.isDetached() ? e.occurrenceDate() : *e.missingSeriesOccurrence_, zone,
                                                   e.allDay, setRid, fault));
    icalcomponent_add_property(v, icalproperty_new_summary(e.title.c_str()));
    addText(v, icalproperty_new_location, e.location);
    addText(v, icalproperty_new_description, e.notes);
    addText(v, icalproperty_new_url, e.URL);
    if (e.availability == EKEventAvailabilityFree) icalcomponent_add_property(v, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    if (e.status != EKEventStatusNone)
        icalcomponent_add_property(v, icalproperty_new_status(e.status == EKEventStatusConfirmed ? ICAL_STATUS_CONFIRMED
                                                              : e.status == EKEventStatusTentative ? ICAL_STATUS_TENTATIVE
                                                                                                  : ICAL_STATUS_CANCELLED));
    if (rule) {
        icalproperty* p = icalproperty_new_from_string(("RRULE:" + rruleText(*rule, zone, e.allDay, fault)).c_str());
        if (p) icalcomponent_add_property(v, p);
        else if (fault.what.empty()) fault.what = "its RRULE cannot be written";
    }
    for (auto& d : exdates) icalcomponent_add_property(v, timeProperty(emptyTime(ICAL_EXDATE_PROPERTY), d, zone, e.allDay, setExdate, fault));
    addAlarms(v, e, fault);
    return v;
}

icalcomponent* todoComponent(const EKReminder& r, const WrittenZones& zones, WriteFault& fault) {
    icalcomponent* v = icalcomponent_new_vtodo();
    icalcomponent_add_property(v, icalproperty_new_uid(r.calendarItemExternalIdentifier().c_str()));
    icalcomponent_add_property(v, icalproperty_new_dtstamp(utcTime(r.lastModifiedDate().value_or(NSDate()), "DTSTAMP", fault)));
    icalcomponent_add_property(v, icalproperty_new_summary(r.title.c_str()));
    auto addComponents = [&](const NSDateComponents& c, icalproperty_kind kind, void (*set)(icalproperty*, icaltimetype)) {
        icaltimetype t = icaltime_null_time();
        t.year = (int)c.year, t.month = (int)c.month, t.day = (int)c.day;
        bool timed = c.hour != NSDateComponentUndefined;
        if (timed) {
            t.hour = (int)c.hour;
            t.minute = c.minute == NSDateComponentUndefined ? 0 : (int)c.minute;
            t.second = c.second == NSDateComponentUndefined ? 0 : (int)c.second;
        } else {
            t.is_date = 1;
        }
        // UTC is written in the Z form: a TZID of UTC would name a zone the file does not define.
        const bool utc = timed && c.timeZone && (c.timeZone->name() == "UTC" || c.timeZone->name() == "GMT");
        if (utc) t.zone = icaltimezone_get_utc_timezone();
        icalproperty* p = icalproperty_new(kind);
        if (!isWritableYear(t.year)) fault.time(icalproperty_kind_to_string(kind), t.year);
        set(p, t);
        if (!timed) icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
        else if (c.timeZone && !utc)
            icalproperty_add_parameter(p, icalparameter_new_tzid(writtenZone(c.timeZone, zones)->name().c_str()));
        icalcomponent_add_property(v, p);
    };
    if (r.startDateComponents) addComponents(*r.startDateComponents, ICAL_DTSTART_PROPERTY, setDtstart);
    if (r.dueDateComponents) addComponents(*r.dueDateComponents, ICAL_DUE_PROPERTY, setDue);
    addText(v, icalproperty_new_location, r.location);
    addText(v, icalproperty_new_description, r.notes);
    addText(v, icalproperty_new_url, r.URL);
    if (r.priority > 0) icalcomponent_add_property(v, icalproperty_new_priority((int)r.priority));
    // A STATUS kept as read (IN-PROCESS, CANCELLED) is written in its place; completing or
    // un-completing the to-do in the store drops it.
    const std::string kept = r.keptLines();
    const bool keptStatus = keptHas(kept, "STATUS");
    if (r.isCompleted()) {
        if (!keptStatus) icalcomponent_add_property(v, icalproperty_new_status(ICAL_STATUS_COMPLETED));
        if (!keptStatus && !keptHas(kept, "PERCENT-COMPLETE")) icalcomponent_add_property(v, icalproperty_new_percentcomplete(100));
        if (r.completionDate()) {
            icalcomponent_add_property(v, icalproperty_new_completed(utcTime(*r.completionDate(), "COMPLETED", fault)));
        }
    } else if (!keptStatus) {
        icalcomponent_add_property(v, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    }
    for (auto& rule : r.recurrenceRules()) {
        icalproperty* p = icalproperty_new_from_string(("RRULE:" + rruleText(*rule, writtenZone(r.timeZone, zones), false, fault)).c_str());
        if (p) icalcomponent_add_property(v, p);
        else if (fault.what.empty()) fault.what = "its RRULE cannot be written";
    }
    addAlarms(v, r, fault);
    return v;
}

// The abbreviations of a zone ("CET", "CEST") from the system's time-zone data (a TZif file),
// which ICU's English names lack for most zones. Numbers such as "+07", which the data gives
// zones without a name of their own, are no abbreviation.
class ZoneAbbreviations {
public:
    explicit ZoneAbbreviations(const std::string& zone) {
        if (zone.empty() || zone.size() > 64 || zone.front() == '/' || zone.find("..") != std::string::npos ||
            zone.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/_+-") != std::string::npos)
            return;
        auto data = NSFileManager::defaultManager().contentsAtPath("/usr/share/zoneinfo/" + zone);
        if (data) read(*data);
    }

    // The abbreviation of the observance that starts at `moment` (seconds since 1970, UTC) with
    // `offset` seconds east of UTC; "" when the data has none.
    std::string at(int64_t moment, int offset, bool daylight) const {
        if (!transitions_.empty() && moment >= transitions_.back().first && !footer_[daylight].empty() &&
            footerOffset_[daylight] == offset)
            return footer_[daylight];
        // The type in effect then.
        auto after = std::upper_bound(transitions_.begin(), transitions_.end(), std::make_pair(moment, 255),
                                      [](auto& a, auto& b) { return a.first < b.first; });
        if (after == transitions_.begin()) return "";
        const Type& t = types_[std::prev(after)->second];
        return t.offset == offset && t.daylight == daylight ? t.name : "";
    }

private:
    struct Type {
        int offset;
        bool daylight;
        std::string name;
    };
    std::vector<std::pair<int64_t, int>> transitions_; // moment, type
    std::vector<Type> types_;
    std::string footer_[2];
    int footerOffset_[2] = {0, 0};

    static int64_t number(const std::string& d, size_t at, int bytes) {
        int64_t v = 0;
        for (int k = 0; k < bytes; ++k) v = v << 8 | (unsigned char)d[at + k];
        if (bytes == 4) v = (int32_t)(uint32_t)v;
        return v;
    }

    static bool isName(const std::string& n) { return !n.empty() && std::isalpha((unsigned char)n[0]); }

    void read(const std::string& d) {
        if (d.size() < 44 || d.compare(0, 4, "TZif") != 0) return;
        size_t at = 0;
        int timeBytes = 4;
        // Version 2 and later repeat the data with 64-bit times after the first block.
        for (int pass = 0; pass < 2; ++pass) {
            if (d.size() < at + 44 || d.compare(at, 4, "TZif") != 0) return;
            const int64_t isut = number(d, at + 20, 4), isstd = number(d, at + 24, 4), leap = number(d, at + 28, 4),
                          times = number(d, at + 32, 4), types = number(d, at + 36, 4), chars = number(d, at + 40, 4);
            const size_t body = (size_t)(times * timeBytes + times + types * 6 + chars + leap * (timeBytes + 4) + isstd + isut);
            if (times < 0 || types <= 0 || types > 255 || chars < 0 || d.size() < at + 44 + body) return;
            if (pass == 0 && d[4] >= '2') {
                at += 44 + body;
                timeBytes = 8;
                continue;
            }
            size_t p = at + 44;
            transitions_.clear();
            for (int64_t k = 0; k < times; ++k) transitions_.emplace_back(number(d, p + k * timeBytes, timeBytes), 0);
            p += times * timeBytes;
            for (int64_t k = 0; k < times; ++k) transitions_[k].second = std::min((int)(unsigned char)d[p + k], (int)types - 1);
            p += times;
            const size_t names = p + types * 6;
            for (int64_t k = 0; k < types; ++k, p += 6) {
                const size_t index = (unsigned char)d[p + 5];
                std::string name = index < (size_t)chars ? std::string(d.c_str() + names + index) : "";
                types_.push_back({(int)number(d, p, 4), d[p + 4] != 0, isName(name) ? name.substr(0, 16) : ""});
            }
            if (timeBytes == 8) readFooter(d.substr(at + 44 + body));
            return;
        }
    }

    // "\nCET-1CEST,M3.5.0,M10.5.0/3\n": the names and offsets of the rule after the last
    // transition (POSIX offsets are west of UTC).
    void readFooter(const std::string& f) {
        size_t p = f.find('\n');
        if (p == std::string::npos) return;
        std::string tz = f.substr(p + 1, f.find('\n', p + 1) - p - 1);
        size_t k = 0;
        auto name = [&]() {
            std::string n;
            if (k < tz.size() && tz[k] == '<') {
                size_t close = tz.find('>', k);
                if (close == std::string::npos) return n;
                n = tz.substr(k + 1, close - k - 1);
                k = close + 1;
            } else {
                while (k < tz.size() && std::isalpha((unsigned char)tz[k])) n += tz[k++];
            }
            return n;
        };
        auto offset = [&](int* out) {
            int sign = 1, h = 0, m = 0, sec = 0;
            if (k < tz.size() && (tz[k] == '+' || tz[k] == '-')) sign = tz[k++] == '-' ? -1 : 1;
            if (k >= tz.size() || !std::isdigit((unsigned char)tz[k])) return false;
            while (k < tz.size() && std::isdigit((unsigned char)tz[k])) h = h * 10 + (tz[k++] - '0');
            if (k < tz.size() && tz[k] == ':') {
                ++k;
                while (k < tz.size() && std::isdigit((unsigned char)tz[k])) m = m * 10 + (tz[k++] - '0');
            }
            if (k < tz.size() && tz[k] == ':') {
                ++k;
                while (k < tz.size() && std::isdigit((unsigned char)tz[k])) sec = sec * 10 + (tz[k++] - '0');
            }
            *out = -sign * (h * 3600 + m * 60 + sec);
            return true;
        };
        std::string standard = name();
        if (standard.empty() || !offset(&footerOffset_[0])) return;
        footer_[0] = isName(standard) ? standard : "";
        std::string daylight = name();
        if (daylight.empty()) return;
        footerOffset_[1] = footerOffset_[0] + 3600;
        if (k < tz.size() && tz[k] != ',') offset(&footerOffset_[1]);
        footer_[1] = isName(daylight) ? daylight : "";
    }
};

// ICU's VTIMEZONE with the zone's abbreviations for ICU's TZNAME:(STD) and (DST), or without
// TZNAME where the system's data has none.
std::string withAbbreviations(const std::string& name, const std::vector<std::string>& lines) {
    ZoneAbbreviations names(name);
    std::string out, block, start;
    int offset = 0;
    bool daylight = false;
    for (const auto& line : lines) {
        if (line == "BEGIN:STANDARD" || line == "BEGIN:DAYLIGHT") {
            daylight = line == "BEGIN:DAYLIGHT";
            block = line + "\n";
            start.clear();
            continue;
        }
        if (block.empty()) {
            out += line + "\n";
            continue;
        }
        if (line.rfind("TZOFFSETTO:", 0) == 0) {
            int o = 0;
            if (icalproperty* p = icalproperty_new_from_string(line.c_str())) {
                o = icalproperty_get_tzoffsetto(p);
                icalproperty_free(p);
            }
            offset = o;
        }
        if (line.rfind("DTSTART:", 0) == 0) start = line.substr(8);
        if (line.rfind("TZNAME:", 0) == 0) continue;
        if (line == "END:STANDARD" || line == "END:DAYLIGHT") {
            icaltimetype t = icaltime_from_string(start.c_str());
            // The onset is a clock time of the offset before it; an hour either way picks the
            // same observance.
            const int64_t moment = (int64_t)(wallOf(t) + NSTimeIntervalSince1970) - offset + 3600;
            const std::string abbreviation = icaltime_is_null_time(t) ? "" : names.at(moment, offset, daylight);
            if (!abbreviation.empty()) block += "TZNAME:" + abbreviation + "\n";
            out += block + line + "\n";
            block.clear();
            continue;
        }
        block += line + "\n";
    }
    return out;
}

std::string vtimezoneText(const std::string& name, int fromYear) {
    if (int offset = 0; fixedZoneOffset(name, &offset)) {
        // A zone of one offset: one observance, which other readers place times with too.
        char buf[16];
        const int a = std::abs(offset);
        if (a % 60)
            std::snprintf(buf, sizeof buf, "%c%02d%02d%02d", offset < 0 ? '-' : '+', a / 3600, a / 60 % 60, a % 60);
        else
            std::snprintf(buf, sizeof buf, "%c%02d%02d", offset < 0 ? '-' : '+', a / 3600, a / 60 % 60);
        return "BEGIN:VTIMEZONE\nTZID:" + name + "\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:" + buf +
               "\nTZOFFSETTO:" + buf + "\nTZNAME:" + name + "\nEND:STANDARD\nEND:VTIMEZONE\n";
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::VTimeZone> vtz(icu::VTimeZone::createVTimeZoneByID(icu::UnicodeString::fromUTF8(name)));
    if (!vtz) return "";
    icu::UnicodeString out;
    // From the year before, so that the first event's date has an observance before it.
    UDate start = ((double)EKStoredFromWall({fromYear - 1, 1, 1, 0, 0, 0}) + NSTimeIntervalSince1970) * 1000.0;
    vtz->write(start, out, status);
    if (U_FAILURE(status)) return "";
    std::string raw;
    out.toUTF8String(raw);
    // ICU's own line about its data version is left out: the file depends on the zone alone.
    std::vector<std::string> lines;
    for (auto& line : EKSplitLines(raw)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("X-TZINFO", 0) != 0) lines.push_back(line);
    }
    return withAbbreviations(name, lines);
}

// The zone of a kept VTIMEZONE written under `tzid`; null when ICU cannot read it.
Ref<NSTimeZone> keptZone(const std::string& text, const std::string& tzid) {
    Block root;
    Report report;
    buildTree(unfold(text), &root, report);
    if (root.children.size() != 1 || root.children[0].kind != "VTIMEZONE") return nullptr;
    const std::string checked = Zones::checkedText(root.children[0], tzid);
    if (checked.empty()) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::VTimeZone> vtz(icu::VTimeZone::createVTimeZone(icu::UnicodeString::fromUTF8(checked), status));
    if (U_FAILURE(status) || !vtz) return nullptr;
    return std::make_shared<NSTimeZone>(tzid, std::move(vtz));
}

} // namespace

std::map<std::string, std::string> EKRegisterKeptZones(const std::string& calendarKept) {
    std::map<std::string, std::string> stored;
    if (calendarKept.find(kKeptZoneBegin) == std::string::npos) return stored;
    std::vector<std::string> lines;
    std::vector<KeptZone> zones;
    splitCalendarKept(calendarKept, &lines, &zones);
    for (const auto& z : zones) {
        if (z.storedAs == "UTC" || z.storedAs == "GMT") continue;
        const std::string name = z.zoneName();
        if (!EKCustomZoneNamed(name)) {
            auto zone = keptZone(z.text, z.tzid);
            if (!zone) {
                NSLog("Calendar store: the kept time-zone block \"" + z.tzid + "\" cannot be read; its times are in " +
                      (EKIsCustomZoneName(z.storedAs) ? EKCustomZoneFallback(z.storedAs) : z.storedAs));
                continue;
            }
            EKRegisterCustomZone(name, z.tzid, z.text, std::unique_ptr<icu::TimeZone>(zone->icuTimeZone().clone()));
        }
        if (name != z.storedAs) stored.emplace(z.storedAs, name);
    }
    return stored;
}

bool EKICalendarExportCalendar(const Ref<EKEventStore>& store, const std::string& calendarName, std::string* text,
                               NSError* error) {
    std::vector<Ref<EKCalendar>> eventCals, lists;
    for (auto& c : store->calendarsForEntityType(EKEntityTypeEvent))
        if (c->title == calendarName) eventCals.push_back(c);
    for (auto& c : store->calendarsForEntityType(EKEntityTypeReminder))
        if (c->title == calendarName) lists.push_back(c);
    if (eventCals.empty() && lists.empty()) {
        NSErrorSet(error, EKErrorDomain, EKErrorNoCalendar, "no calendar or reminder list named \"" + calendarName + "\"");
        return false;
    }
    // Every single event, and every series once with its exception dates and detached
    // occurrences, as the store keeps them.
    EKEventStoreExport rows;
    if (!EKExportEvents(*store, eventCals, &rows, error)) return false;
    auto& singles = rows.singles;
    std::vector<Ref<EKReminder>> reminders;
    for (auto& l : lists) {
        std::vector<Ref<EKReminder>> found;
        if (!EKRemindersInCalendar(*store, l, &found, error)) return false;
        reminders.insert(reminders.end(), found.begin(), found.end());
    }
    // Everything is read from the store before libical's lock is taken (the store takes that
    // lock inside its own).
    std::lock_guard<std::recursive_mutex> g(EKLibicalLock());
    icalcomponent* cal = icalcomponent_new_vcalendar();
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_prodid("-//Quillbook//Calendar Store//EN"));
    addX(cal, "X-WR-CALNAME", calendarName);
    // The calendars' kept properties, and their kept zones: each written as read for the items
    // of its stored zone, under its TZID, unless another zone of the export has that name.
    std::vector<std::string> calendarLines;
    std::vector<KeptZone> zones;
    for (const auto* list : {&eventCals, &lists})
        for (const auto& c : *list) {
            std::vector<std::string> lines;
            splitCalendarKept(c->keptProperties_, &lines, &zones);
            for (auto& line : lines)
                if (std::find(calendarLines.begin(), calendarLines.end(), line) == calendarLines.end())
                    calendarLines.push_back(line);
        }
    WrittenZones kept;
    std::map<std::string, std::string> keptText; // by stored zone
    // The zones the items are in; an item in a kept zone of a calendar not written here (moved
    // from it) brings that zone's block along.
    std::set<std::string> itemZones;
    const NSTimeZone* last = nullptr; // items in a row mostly share one zone
    auto take = [&](const Ref<NSTimeZone>& z) {
        if (z && z.get() != last) itemZones.insert(z->name());
        last = z.get();
    };
    for (auto& e : singles) take(e->timeZone);
    for (auto& one : rows.series) {
        take(one.master->timeZone);
        for (auto& d : one.detached) take(d->timeZone);
    }
    for (auto& r : reminders)
        for (const auto& c : {r->startDateComponents, r->dueDateComponents})
            if (c) take(c->timeZone);
    for (const auto& name : itemZones)
        if (EKIsCustomZoneName(name) &&
            std::none_of(zones.begin(), zones.end(), [&](const KeptZone& z) { return z.zoneName() == name; }))
            if (auto custom = EKCustomZoneNamed(name)) zones.push_back({name, custom->tzid, custom->text});
    if (!zones.empty()) {
        std::set<std::string> taken, stored;
        for (const auto& z : zones) stored.insert(z.storedAs), stored.insert(z.zoneName());
        for (const auto& name : itemZones)
            if (!stored.count(name)) taken.insert(name);
        for (const auto& z : zones) {
            // UTC times are written in the Z form, whatever zone a file gave them.
            const std::string own = z.zoneName();
            if (kept.count(own) || z.storedAs == "UTC" || z.storedAs == "GMT") continue;
            const std::string name = freeZoneName(z.tzid, taken);
            const std::string text = name == z.tzid ? z.text : renamedZoneText(z.text, name);
            if (auto zone = keptZone(text, name)) {
                taken.insert(name);
                kept[own] = zone;
                // Items a calendar of an older store holds in the zone its block was stored as.
                if (own != z.storedAs) kept.emplace(z.storedAs, zone);
                keptText[name] = text;
            }
        }
    }
    std::map<std::string, int> zonesUsed; // zone name -> first year
    auto useZone = [&](std::string name, int year) {
        if (auto hit = kept.find(name); hit != kept.end()) name = hit->second->name();
        if (name == "UTC" || name == "GMT") return;
        auto [it, fresh] = zonesUsed.emplace(name, year);
        if (!fresh) it->second = std::min(it->second, year);
    };
    auto noteZone = [&](const EKCalendarItem& item, NSDate start, bool allDay) {
        if (allDay || !item.timeZone) return;
        useZone(item.timeZone->name(), EKWallFromStored(start.timeIntervalSinceReferenceDate()).year);
    };
    // Each item's text, with its kept lines.
    std::vector<std::string> items;
    // An item with a time the file cannot hold fails the export, naming the item.
    WriteFault fault;
    auto add = [&](icalcomponent* c, const EKCalendarItem& item, const char* kind) {
        if (fault.what.empty()) items.push_back(itemText(c, item.keptLines()));
        icalcomponent_free(c);
        if (fault.what.empty()) return true;
        icalcomponent_free(cal);
        NSErrorSet(error, EKErrorDomain, EKErrorInternalFailure,
                   std::string("cannot write the ") + kind + " \"" + item.title + "\" (UID " +
                       item.calendarItemExternalIdentifier() + "): its " + fault.what);
        return false;
    };
    // By start and UID, and items of one start and UID by what they say, so that the text
    // depends on the items alone and not on the order the store holds them in.
    // The last change as DTSTAMP writes it, in whole seconds.
    auto stampOf = [](const EKCalendarItem& item) {
        auto d = item.lastModifiedDate();
        return d ? std::optional<double>(std::floor(d->timeIntervalSinceReferenceDate())) : std::nullopt;
    };
    auto key = [&](const Ref<EKEvent>& e) {
        return std::make_tuple(e->startDate, e->calendarItemExternalIdentifier(), e->endDate, e->title, e->location, e->notes,
                               e->URL, stampOf(*e));
    };
    // Items the keys do not tell apart (alike but for their alarms, say) go by their text.
    auto byText = [&](size_t from) {
        if (items.size() - from >= 2) std::sort(items.begin() + (std::ptrdiff_t)from, items.end());
    };
    std::sort(singles.begin(), singles.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
    for (size_t k = 0, run = items.size(); k < singles.size(); ++k) {
        auto& e = singles[k];
        noteZone(*e, e->startDate, e->allDay);
        if (!add(eventComponent(*e, nullptr, {}, kept, fault), *e, "event")) return false;
        if (k + 1 == singles.size() || key(singles[k + 1]) != key(e)) {
            byText(run);
            run = items.size();
        }
    }
    std::sort(rows.series.begin(), rows.series.end(),
              [&](auto& a, auto& b) { return key(a.master) < key(b.master); });
    for (auto& one : rows.series) {
        noteZone(*one.master, one.master->startDate, one.master->allDay);
        const EKRecurrenceRule* rule = one.master->recurrenceRules().empty() ? nullptr : one.master->recurrenceRules()[0].get();
        if (!add(eventComponent(*one.master, rule, one.exdates, kept, fault), *one.master, "event")) return false;
        std::sort(one.detached.begin(), one.detached.end(),
                  [](auto& a, auto& b) { return a->occurrenceDate() < b->occurrenceDate(); });
        for (auto& d : one.detached)
            if (!add(eventComponent(*d, nullptr, {}, kept, fault), *d, "event")) return false;
    }
    auto toDoKey = [&](const Ref<EKReminder>& r) {
        return std::make_tuple(r->calendarItemExternalIdentifier(), r->title, r->location, r->notes, r->URL, r->priority,
                               r->isCompleted(), stampOf(*r));
    };
    std::sort(reminders.begin(), reminders.end(), [&](auto& a, auto& b) { return toDoKey(a) < toDoKey(b); });
    for (size_t k = 0, run = items.size(); k < reminders.size(); ++k) {
        auto& r = reminders[k];
        // A timed due or start date names its zone, which gets its VTIMEZONE as an event's does.
        for (const auto& c : {r->startDateComponents, r->dueDateComponents})
            if (c && c->timeZone && c->hour != NSDateComponentUndefined) useZone(c->timeZone->name(), (int)c->year);
        if (!add(todoComponent(*r, kept, fault), *r, "to-do")) return false;
        if (k + 1 == reminders.size() || toDoKey(reminders[k + 1]) != toDoKey(r)) {
            byText(run);
            run = items.size();
        }
    }
    std::string keptBlocks;
    for (auto& [name, year] : zonesUsed) {
        if (auto hit = keptText.find(name); hit != keptText.end()) {
            for (const auto& line : EKSplitLines(hit->second)) appendFolded(keptBlocks, line);
            continue;
        }
        std::string tz = vtimezoneText(name, year);
        if (tz.empty()) continue;
        if (icalcomponent* c = icalparser_parse_string(tz.c_str())) {
            if (icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT) icalcomponent_add_component(cal, c);
            else icalcomponent_free(c);
        }
    }
    char* out = icalcomponent_as_ical_string_r(cal);
    std::string head = out ? out : "";
    free(out);
    icalcomponent_free(cal);
    // The calendar's kept properties after PRODID, each line once.
    if (!calendarLines.empty()) {
        std::string lines;
        for (const auto& line : calendarLines) appendFolded(lines, line);
        const size_t prodid = head.find("\r\nPRODID:");
        const size_t after = prodid == std::string::npos ? std::string::npos : head.find("\r\n", prodid + 2);
        if (after != std::string::npos) head.insert(after + 2, lines);
    }
    // The items before the calendar's END.
    const size_t end = head.rfind("END:VCALENDAR");
    size_t size = head.size() + keptBlocks.size();
    for (const auto& item : items) size += item.size();
    text->clear();
    text->reserve(size);
    text->append(head, 0, end);
    // The kept zones after the others, as read.
    text->append(keptBlocks);
    for (const auto& item : items) text->append(item);
    if (end != std::string::npos) text->append(head, end, std::string::npos);
    return true;
}

icalproperty* EKQuickICalendarProperty(const std::string& name, const std::string& line) {
    // NAME:VALUE without parameters, or a time NAME;TZID=ZONE:VALUE with a plain zone name.
    if (line.size() <= name.size() + 1 || (line[name.size()] != ':' && line[name.size()] != ';')) return nullptr;
    std::string tzid;
    size_t colon = name.size();
    if (line[colon] == ';') {
        static const char kTzid[] = ";TZID=";
        if (line.compare(colon, sizeof kTzid - 1, kTzid) != 0) return nullptr;
        const size_t start = colon + sizeof kTzid - 1;
        colon = line.find_first_of("\":;,", start);
        if (colon == std::string::npos || line[colon] != ':' || colon == start) return nullptr;
        tzid = line.substr(start, colon - start);
        if (tzid.find_first_not_of(" \t") == std::string::npos) return nullptr;
    }
    struct Quick {
        std::string_view name;
        icalproperty_kind kind;
        bool time; // a DATE-TIME (a DATE is left to the parser)
    };
    static const Quick kQuick[] = {
        {"SUMMARY", ICAL_SUMMARY_PROPERTY, false},        {"DESCRIPTION", ICAL_DESCRIPTION_PROPERTY, false},
        {"LOCATION", ICAL_LOCATION_PROPERTY, false},      {"UID", ICAL_UID_PROPERTY, false},
        {"STATUS", ICAL_STATUS_PROPERTY, false},          {"TRANSP", ICAL_TRANSP_PROPERTY, false},
        {"DTSTAMP", ICAL_DTSTAMP_PROPERTY, true},         {"CREATED", ICAL_CREATED_PROPERTY, true},
        {"LAST-MODIFIED", ICAL_LASTMODIFIED_PROPERTY, true}, {"DTSTART", ICAL_DTSTART_PROPERTY, true},
        {"DTEND", ICAL_DTEND_PROPERTY, true},             {"DUE", ICAL_DUE_PROPERTY, true},
        {"COMPLETED", ICAL_COMPLETED_PROPERTY, true},
    };
    const Quick* q = nullptr;
    for (const auto& one : kQuick)
        if (name == one.name) {
            q = &one;
            break;
        }
    if (!q) return nullptr;
    // The value without the blanks around it, as the parser takes it.
    size_t from = colon + 1, to = line.size();
    while (from < to && (line[from] == ' ' || line[from] == '\t')) ++from;
    while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t')) --to;
    if (from == to) return nullptr;
    const std::string value = line.substr(from, to - from);
    if (q->time && timeForm(value) != "DATE-TIME") return nullptr;
    if (!tzid.empty() && (!q->time || value.size() != 15)) return nullptr;
    // The usual words of STATUS and TRANSP without libical's search of every word it knows.
    if (q->kind == ICAL_STATUS_PROPERTY) {
        static const std::pair<const char*, icalproperty_status> kStatus[] = {
            {"CONFIRMED", ICAL_STATUS_CONFIRMED}, {"TENTATIVE", ICAL_STATUS_TENTATIVE},
            {"CANCELLED", ICAL_STATUS_CANCELLED}, {"NEEDS-ACTION", ICAL_STATUS_NEEDSACTION},
            {"COMPLETED", ICAL_STATUS_COMPLETED}, {"IN-PROCESS", ICAL_STATUS_INPROCESS}};
        for (const auto& [word, status] : kStatus)
            if (value == word) return icalproperty_new_status(status);
    }
    if (q->kind == ICAL_TRANSP_PROPERTY) {
        if (value == "OPAQUE") return icalproperty_new_transp(ICAL_TRANSP_OPAQUE);
        if (value == "TRANSPARENT") return icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT);
    }
    icalerror_clear_errno();
    icalvalue* v = nullptr;
    if (q->time) {
        // The figures of YYYYMMDDTHHMMSS[Z] as libical's reading of a time takes them (its
        // scanf costs more than the rest of the line); a time of all zeros is none.
        auto figures = [&](size_t at, size_t count) {
            int n = 0;
            for (size_t k = at; k < at + count; ++k) n = n * 10 + (value[k] - '0');
            return n;
        };
        struct icaltimetype t = icaltime_null_time();
        t.year = figures(0, 4), t.month = figures(4, 2), t.day = figures(6, 2);
        t.hour = figures(9, 2), t.minute = figures(11, 2), t.second = figures(13, 2);
        t.is_date = 0;
        // libical's UTC, looked up once (each look-up searches its built-in zones).
        static icaltimezone* const utc = icaltimezone_get_utc_timezone();
        if (value.size() == 16) t.zone = utc;
        if (icaltime_is_null_time(t)) return nullptr;
        v = icalvalue_new_datetime(t);
    } else {
        v = icalvalue_new_from_string(icalproperty_kind_to_value_kind(q->kind), value.c_str());
    }
    const bool ok = v && icalerrno == ICAL_NO_ERROR;
    icalerror_clear_errno();
    if (!ok) {
        if (v) icalvalue_free(v);
        return nullptr;
    }
    icalproperty* p = icalproperty_new(q->kind);
    if (!tzid.empty()) icalproperty_add_parameter(p, icalparameter_new_tzid(tzid.c_str()));
    icalproperty_set_value(p, v);
    return p;
}
