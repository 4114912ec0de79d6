// Content lines of calendar files, for the reader and the writer.
//
// The text is unfolded into content lines that remember their physical line (a line that is
// not UTF-8 is read as Windows-1252), and the BEGIN/END structure is built into blocks, mended
// where other writers leave it unbalanced. A line's parameters and value are found without
// libical, and a property is read by libical on its own, so an error names the line it is on;
// the commonest plain lines are read without libical's parser at all.
#include "eventkit/EKICalendar.h"
#include "eventkit/EKICalendarInternal.h"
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

namespace EKICal {

std::string upper(std::string s) {
    for (auto& c : s) c = upperASCII(c);
    return s;
}

namespace {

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

} // namespace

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
        // Blanks before the first line (an indented or padded file) begin nothing it continues.
        if (out.empty()) physical.remove_prefix(std::min(physical.size(), physical.find_first_not_of(" \t")));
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

namespace {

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

} // namespace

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

// Whether a line is one other readers take, to be kept and written back as read: a name of
// letters, digits and "-", parameters "NAME=VALUE[,VALUE]" (a value quoted or without ";",
// ",", quotes), a ":" before the value, and no control character but TAB. Else why not.
bool isContentLine(std::string_view text, const char** why) {
    auto isNameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    };
    auto fault = [&](const char* what) {
        *why = what;
        return false;
    };
    size_t k = 0;
    while (k < text.size() && isNameChar(text[k])) ++k;
    if (k == 0 || (k < text.size() && text[k] != ';' && text[k] != ':'))
        return fault("its name is not one of letters, digits and \"-\"");
    while (k < text.size() && text[k] == ';') {
        const size_t name = ++k;
        while (k < text.size() && isNameChar(text[k])) ++k;
        if (k == name || k == text.size() || text[k] != '=') return fault("a parameter of it is not NAME=VALUE");
        do {
            ++k;
            if (k < text.size() && text[k] == '"') {
                const size_t close = text.find('"', k + 1);
                if (close == std::string_view::npos) return fault("a parameter of it has an unclosed quote");
                k = close + 1;
            } else {
                while (k < text.size() && text[k] != ';' && text[k] != ':' && text[k] != ',' && text[k] != '"') ++k;
            }
        } while (k < text.size() && text[k] == ',');
        if (k < text.size() && text[k] != ';' && text[k] != ':') return fault("a parameter of it is not NAME=VALUE");
    }
    if (k == text.size()) return fault("it has no \":\"");
    for (char c : text)
        if (((unsigned char)c < 0x20 && c != '\t') || c == 0x7F) return fault("it holds a control character");
    return true;
}

// Where a content line's value starts: after the first colon outside quoted parameter values.
size_t valueColon(const std::string& text) {
    // Quoted parameter values are stepped over whole.
    for (size_t from = 0;;) {
        const size_t colon = text.find(':', from);
        if (colon == std::string::npos) return colon;
        const size_t quote = text.find('"', from);
        if (quote == std::string::npos || quote > colon) return colon;
        const size_t close = text.find('"', quote + 1);
        if (close == std::string::npos) return close;
        from = close + 1;
    }
}

namespace {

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
std::string parameterValue(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.find('^') == std::string_view::npos) return std::string(v);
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

} // namespace

// The value of the named parameter (upper-case) of a line, "" when it has none. The head's
// parameters are split as parametersOf splits them, without copying them.
std::string lineParameter(const std::string& text, const std::string& name) {
    const std::string_view head = std::string_view(text).substr(0, valueColon(text));
    size_t from = head.find(';');
    if (from == std::string_view::npos) return "";
    ++from;
    while (from <= head.size()) {
        // The parameter at `from` ends at the first ';' outside quotes.
        size_t end = from;
        for (bool quoted = false;;) {
            const size_t next = quoted ? head.find('"', end) : std::min(head.find('"', end), head.find(';', end));
            if (next == std::string_view::npos) {
                end = head.size();
                break;
            }
            if (!quoted && head[next] == ';') {
                end = next;
                break;
            }
            quoted = !quoted;
            end = next + 1;
        }
        const std::string_view par = head.substr(from, end - from);
        from = end + 1;
        if (par.size() <= name.size() || par[name.size()] != '=') continue;
        bool same = true;
        for (size_t c = 0; c < name.size() && same; ++c) same = upperASCII(par[c]) == name[c];
        if (same) return parameterValue(par.substr(name.size() + 1));
    }
    return "";
}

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

namespace {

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

} // namespace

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

// The years a file can hold: four digits, and the store keeps none before the year 1. (libical
// takes none after 3000: the reader checks times itself, and the writer gives it later ones as
// text.)
bool isWritableYear(int year) { return year >= 1 && year <= 9999; }

// Seconds of a duration; icaldurationtype_as_int gives an int, which holds no more than 68
// years.
double durationSeconds(const struct icaldurationtype& d) {
    const double s = ((double)d.weeks * 7 + d.days) * 86400.0 + d.hours * 3600.0 + d.minutes * 60.0 + d.seconds;
    return d.is_neg ? -s : s;
}

double wallOf(const icaltimetype& t) {
    return EKStoredFromWall({t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute,
                             t.is_date ? 0 : t.second});
}

} // namespace EKICal

using namespace EKICal;

namespace {

// An alarm's TRIGGER of a duration, without parameters or with RELATED=START or END alone (as
// nearly every writer gives it); null for any other line.
icalproperty* quickTrigger(const std::string& line) {
    static const std::string_view kForms[] = {"TRIGGER:", "TRIGGER;RELATED=START:", "TRIGGER;RELATED=END:"};
    const std::string_view text = line;
    int form = -1;
    for (int k = 0; k < 3 && form < 0; ++k)
        if (text.substr(0, kForms[k].size()) == kForms[k]) form = k;
    if (form < 0) return nullptr;
    size_t from = kForms[form].size(), to = line.size();
    while (from < to && (line[from] == ' ' || line[from] == '\t')) ++from;
    while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t')) --to;
    // A duration: P, or a sign and P; a time is left to the parser.
    if (from == to || !(line[from] == 'P' || ((line[from] == '-' || line[from] == '+') && from + 1 < to && line[from + 1] == 'P')))
        return nullptr;
    icalerror_clear_errno();
    icalvalue* v = icalvalue_new_from_string(icalproperty_kind_to_value_kind(ICAL_TRIGGER_PROPERTY),
                                             line.substr(from, to - from).c_str());
    const bool ok = v && icalerrno == ICAL_NO_ERROR;
    icalerror_clear_errno();
    if (!ok) {
        if (v) icalvalue_free(v);
        return nullptr;
    }
    icalproperty* p = icalproperty_new(ICAL_TRIGGER_PROPERTY);
    if (form > 0) icalproperty_add_parameter(p, icalparameter_new_related(form == 1 ? ICAL_RELATED_START : ICAL_RELATED_END));
    icalproperty_set_value(p, v);
    return p;
}

} // namespace

icalproperty* EKQuickICalendarProperty(const std::string& name, const std::string& line) {
    if (name == "TRIGGER") return quickTrigger(line);
    // NAME:VALUE without parameters, or a time NAME;TZID=ZONE:VALUE with a plain zone name.
    if (line.size() <= name.size() + 1 || (line[name.size()] != ':' && line[name.size()] != ';')) return nullptr;
    std::string tzid;
    size_t colon = name.size();
    if (line[colon] == ';') {
        static const char kTzid[] = ";TZID=";
        if (line.compare(colon, sizeof kTzid - 1, kTzid) != 0) return nullptr;
        const size_t start = colon + sizeof kTzid - 1;
        if (start < line.size() && line[start] == '"') {
            // A quoted name ("(UTC+01:00) Amsterdam, Berlin"), without carets or controls.
            const size_t close = line.find('"', start + 1);
            if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != ':' || close == start + 1)
                return nullptr;
            tzid = line.substr(start + 1, close - start - 1);
            if (tzid.find('^') != std::string::npos ||
                std::any_of(tzid.begin(), tzid.end(), [](char c) { return (unsigned char)c < 0x20; }))
                return nullptr;
            colon = close + 1;
        } else {
            colon = line.find_first_of("\":;,", start);
            if (colon == std::string::npos || line[colon] != ':' || colon == start) return nullptr;
            tzid = line.substr(start, colon - start);
        }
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
