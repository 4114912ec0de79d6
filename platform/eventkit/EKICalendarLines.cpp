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
#include <cstdint>
#include <cstring>
#include <forward_list>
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

std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = upperASCII(c);
    return out;
}

namespace {

// A line's property name, upper-cased: seen in the line where it is written so (most files),
// else made in `made`.
std::string_view propertyName(std::string_view line, std::forward_list<std::string>& made) {
    size_t end = 0;
    bool lower = false;
    for (; end < line.size() && line[end] != ';' && line[end] != ':'; ++end) lower |= line[end] >= 'a' && line[end] <= 'z';
    if (!lower) return line.substr(0, end);
    return made.emplace_front(upper(line.substr(0, end)));
}

// A content line as UTF-8: a line that is not UTF-8 is taken as Windows-1252, the code page
// older desktop programs write without saying so.
void toUTF8(std::string* line) {
    if (isValidUTF8(*line)) return;
    std::string converted;
    icu::UnicodeString(line->data(), (int32_t)line->size(), "windows-1252").toUTF8String(converted);
    *line = std::move(converted);
}

// Whether libical reads a backslash and the character after it as an escape.
bool libicalEscape(unsigned char c) {
    return std::strchr("nNtTrRbBfF;,\"\\", c) != nullptr && c != 0;
}

// A backslash before a character that is no escape ("\k", or one before a character that is
// not ASCII) escapes nothing; libical would take it and the character (for one not ASCII, its
// first byte, leaving the rest, which is no longer UTF-8) for a blank, which a title could end
// in and a written file not give back. The backslash goes and the character stays.
void dropUnknownEscapes(std::string* line) {
    const size_t colon = valueColon(*line);
    if (colon == std::string::npos) return;
    size_t k = line->find('\\', colon);
    while (k != std::string::npos && k + 1 < line->size() && libicalEscape((unsigned char)(*line)[k + 1]))
        k = line->find('\\', k + 2);
    if (k == std::string::npos || k + 1 >= line->size()) return;
    std::string out = line->substr(0, k);
    for (; k < line->size(); ++k) {
        const char c = (*line)[k];
        if (c == '\\' && k + 1 < line->size()) {
            if (!libicalEscape((unsigned char)(*line)[k + 1])) continue;
            out += c;
            out += (*line)[++k];
            continue;
        }
        out += c;
    }
    *line = std::move(out);
}

} // namespace

namespace {

// Whether none of the eight bytes at `p` is below a blank (a control or a line break), above
// ASCII, or a backslash.
bool plainEight(const char* p) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t backslashes = w ^ (kOnes * '\\');
    const uint64_t below = (w - kOnes * 0x20) & ~w & kHighs;                 // a byte < 0x20
    const uint64_t zero = (backslashes - kOnes) & ~backslashes & kHighs; // a backslash
    return ((w & kHighs) | below | zero) == 0;
}

// The content lines of the text, unfolded, each with its first physical line, handed to
// `sink` one by one as each is whole. A line that stands whole in the text is seen there; one
// its reading changes is made in `made`.
template <class Sink>
void unfoldInto(const std::string& text, std::forward_list<std::string>& made, Sink&& sink) {
    // The line being read, while `started`: its first physical line as the text holds it, and
    // once reading changes it (a folded line, one whose controls went), the line made so far.
    int curNumber = 0;
    std::string_view curText;
    std::string curMade;
    bool changed = false, started = false;
    // What each line holds that needs more than a copy: a control character to take out (of a
    // physical line), a byte that is not ASCII, a backslash.
    enum : unsigned char { kControl = 1, kNonASCII = 2, kBackslash = 4 };
    unsigned char holds = 0; // of the last line
    // The last line is whole once the next begins, and is made UTF-8 and named then, while it
    // is still in the cache: an ASCII line is UTF-8; a backslash that escapes nothing is dropped.
    auto finish = [&] {
        if (!started) return;
        std::string_view whole = curText;
        if (changed || (holds & (kNonASCII | kBackslash))) {
            if (!changed) curMade.assign(curText);
            if (holds & kNonASCII) toUTF8(&curMade);
            if (holds & kBackslash) dropUnknownEscapes(&curMade);
            if (changed || curMade != curText) whole = made.emplace_front(std::move(curMade));
        }
        sink(Line{curNumber, whole, propertyName(whole, made)});
    };
    int number = 0;
    const char* d = text.data();
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // Lines end in CRLF, LF, or CR alone (older desktop programs).
        size_t j = i;
        unsigned char seen = 0;
        for (bool ended = false; j < n && !ended;) {
            // Eight bytes at once while none of them is a control, a byte above ASCII or a
            // backslash (most of a file); else byte by byte up to the next eight.
            if (j + 8 <= n && plainEight(d + j)) {
                j += 8;
                continue;
            }
            for (const size_t stop = std::min(n, j + 8); j < stop; ++j) {
                const unsigned char c = (unsigned char)d[j];
                if (c < 0x20) {
                    if (c == '\r' || c == '\n') {
                        ended = true;
                        break;
                    }
                    if (c != '\t') seen |= kControl;
                } else if (c >= 0x80) {
                    seen |= kNonASCII;
                } else if (c == '\\') {
                    seen |= kBackslash;
                }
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
        if (!started) physical.remove_prefix(std::min(physical.size(), physical.find_first_not_of(" \t")));
        if (physical.empty()) continue;
        if ((physical[0] == ' ' || physical[0] == '\t') && started) {
            if (!changed) curMade.assign(curText);
            changed = true;
            curMade.append(physical.substr(1));
            holds |= seen;
            continue;
        }
        finish();
        curNumber = number;
        // A physical line without its controls is no longer the text's.
        changed = seen & kControl;
        if (changed) curMade.assign(physical);
        else curText = physical;
        started = true;
        holds = seen;
    }
    finish();
}

} // namespace

namespace {

// The value of a BEGIN or END line, upper-cased and without blanks around it.
std::string blockName(std::string_view text) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return "";
    std::string_view v = text.substr(colon + 1);
    v.remove_prefix(std::min(v.size(), v.find_first_not_of(" \t")));
    v = v.substr(0, v.find_last_not_of(" \t") + 1);
    return upper(v);
}

bool isItemKind(const std::string& kind) { return kind == "VEVENT" || kind == "VTODO" || kind == "VJOURNAL"; }

} // namespace

namespace {

// The blocks of the file, mended where other writers leave them unbalanced: a bare BEGIN or
// END is skipped; an END closes the blocks open inside the one it names, and one naming no
// open block is skipped; BEGIN:VEVENT or VTODO inside an open item closes that item, and
// BEGIN:VCALENDAR everything open; blocks still open at the end are closed, an item among them
// marked as cut off. Blocks nested deeper than anything iCalendar writes are dropped.
// The lines are given one by one, in the file's order, then `end`.
class TreeBuilder {
public:
    TreeBuilder(Block* root, Report& report) : stack_{root}, report_(report) {}

    void add(Line&& l) {
        last_ = l.number;
        const bool begin = l.name == std::string_view("BEGIN"), end = l.name == std::string_view("END");
        if (!begin && !end) {
            if (dropped_) return;
            if (stack_.size() == 1) {
                if (!outside_) report_.warn(l.number, l.name, "text outside of BEGIN:VCALENDAR, and it was skipped");
                outside_ = true;
                return;
            }
            stack_.back()->lines.push_back(std::move(l));
            return;
        }
        outside_ = false;
        const std::string kind = blockName(l.text);
        if (kind.empty()) {
            report_.warn(l.number, l.name, "a line without a block name, and it was skipped");
            return;
        }
        if (dropped_) {
            dropped_ += begin ? 1 : -1;
            return;
        }
        if (begin) {
            if (stack_.size() > kMaxDepth) {
                report_.warn(l.number, kind, "blocks nested too deep, and this one was skipped");
                dropped_ = 1;
                return;
            }
            size_t keep = stack_.size();
            if (kind == "VCALENDAR") keep = 1;
            else if (kind == "VEVENT" || kind == "VTODO")
                for (size_t k = 1; k < stack_.size(); ++k)
                    if (isItemKind(stack_[k]->kind) || stack_[k]->kind == "VTIMEZONE") {
                        keep = k;
                        break;
                    }
            while (stack_.size() > keep) close(l.number, "BEGIN:" + kind);
            Block b;
            b.kind = kind;
            b.begin = l.number;
            // Room for as many lines and blocks as a block of its kind held so far, which most
            // files write alike.
            if (auto it = sizes_.find(kind); it != sizes_.end()) {
                b.lines.reserve(it->second.lines);
                b.children.reserve(it->second.children);
            }
            stack_.back()->children.push_back(std::move(b));
            stack_.push_back(&stack_.back()->children.back());
            return;
        }
        size_t open = 0;
        for (size_t k = stack_.size(); k-- > 1;)
            if (stack_[k]->kind == kind) {
                open = k;
                break;
            }
        if (!open) {
            report_.warn(l.number, "END", excerpt(l.text) + " closes no open block, and it was skipped");
            return;
        }
        while (stack_.size() > open + 1) close(l.number, "END:" + kind);
        pop();
    }

    void end() {
        while (stack_.size() > 1) {
            Block* b = stack_.back();
            stack_.pop_back();
            if (isItemKind(b->kind)) {
                // Ended by the file's end: what the item held after that is lost.
                b->cutOff = true;
                continue;
            }
            report_.warn(last_, b->kind, "the file ends before END:" + b->kind + " (BEGIN on line " +
                                             std::to_string(b->begin) + "), and it was closed there");
        }
    }

private:
    static constexpr size_t kMaxDepth = 16;
    std::vector<Block*> stack_;
    Report& report_;
    int dropped_ = 0;      // depth inside a dropped block
    bool outside_ = false; // in a run of text outside any block
    int last_ = 1;         // the last line's number
    struct Size {
        size_t lines = 0, children = 0;
    };
    std::map<std::string, Size, std::less<>> sizes_; // most lines and blocks of a block of each kind

    void pop() {
        const Block* b = stack_.back();
        Size& size = sizes_[b->kind];
        size.lines = std::max(size.lines, std::min<size_t>(b->lines.size(), 256));
        size.children = std::max(size.children, std::min<size_t>(b->children.size(), 16));
        stack_.pop_back();
    }
    void close(int line, const std::string& by) {
        Block* b = stack_.back();
        report_.warn(line, b->kind, "no END:" + b->kind + " for BEGIN:" + b->kind + " on line " + std::to_string(b->begin) +
                                        ", and it was closed by " + by);
        stack_.pop_back();
    }
};

} // namespace

void readBlocks(const std::string& text, Block* root, Report& report) {
    TreeBuilder tree(root, report);
    unfoldInto(text, root->madeTexts, [&](Line&& l) { tree.add(std::move(l)); });
    tree.end();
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
    // One pass without a branch for each character.
    bool control = false;
    for (char c : text) control |= ((unsigned char)c < 0x20 && c != '\t') | (c == 0x7F);
    if (control) return fault("it holds a control character");
    return true;
}

// Where a content line's value starts: after the first colon outside quoted parameter values.
size_t valueColon(std::string_view text) {
    // Quoted parameter values are stepped over whole.
    for (size_t from = 0;;) {
        const size_t colon = text.find(':', from);
        if (colon == std::string_view::npos) return colon;
        const size_t quote = text.find('"', from);
        if (quote == std::string_view::npos || quote > colon) return colon;
        const size_t close = text.find('"', quote + 1);
        if (close == std::string_view::npos) return close;
        from = close + 1;
    }
}

namespace {

// The parameters of a line's head ("DTSTART;TZID=X;VALUE=DATE"), each as written.
std::vector<std::string> parametersOf(std::string_view head) {
    std::vector<std::string> out;
    bool quoted = false;
    size_t from = head.find(';');
    if (from == std::string_view::npos) return out;
    ++from;
    for (size_t k = from; k <= head.size(); ++k) {
        if (k < head.size() && head[k] == '"') quoted = !quoted;
        if (k == head.size() || (head[k] == ';' && !quoted)) {
            out.emplace_back(head.substr(from, k - from));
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
std::string lineParameter(std::string_view text, std::string_view name) {
    const std::string_view head = text.substr(0, valueColon(text));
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

icalproperty* parsedOrNull(std::string_view text) {
    icalerror_clear_errno();
    icalproperty* p = icalproperty_new_from_string(std::string(text).c_str());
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
std::string timeForm(std::string_view v) {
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

// The figures of YYYYMMDDTHHMMSS[Z] as libical's reading of a time takes them (its scanf costs
// more than the rest of the line); false for any other form, and for a time of all zeros, which
// is none.
bool plainDateTime(std::string_view value, icaltimetype* out) {
    if (timeForm(value) != "DATE-TIME") return false;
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
    if (icaltime_is_null_time(t)) return false;
    *out = t;
    return true;
}

// A content line read by libical, or null. A line libical refuses is read again without the
// parameters that are not NAME=VALUE ("COMPLETED;America/New_York:..."), and then with the
// value type its value's form shows where VALUE or the property's default type says otherwise
// ("DTSTAMP;VALUE=DATE:20260310T090000Z", "TRIGGER:19980403T120000Z").
icalproperty* readProperty(std::string_view text, std::string_view name) {
    if (icalproperty* p = parsedOrNull(text)) return p;
    const size_t colon = valueColon(text);
    if (colon == std::string_view::npos) return nullptr;
    const std::string value(text.substr(colon + 1));
    std::vector<std::string> kept;
    for (auto& par : parametersOf(text.substr(0, colon)))
        if (par.find('=') != std::string::npos) kept.push_back(par);
    auto make = [&](const std::vector<std::string>& pars) {
        std::string t(name);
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

std::string_view xParameterValue(const Line& l) {
    auto colon = valueColon(l.text);
    return colon == std::string_view::npos ? std::string_view() : l.text.substr(colon + 1);
}

// A TEXT value with its escapes undone: libical escapes backslashes and line breaks when it
// writes one, other writers commas and semicolons too.
std::string unescapedText(std::string_view raw) {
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

// A duration in the forms writers give ([+-]PnW, or [+-]P[nD][T[nH][nM][nS]] with at least one
// part and figures after a T), into the fields libical's reading of it fills; false for any
// other text, which is left to libical. (libical reads it with sscanf, which costs more than
// the rest of an alarm's trigger.)
bool plainDuration(std::string_view s, icaldurationtype* out) {
    icaldurationtype d = icaldurationtype_null_duration();
    size_t k = 0;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) d.is_neg = s[k++] == '-';
    if (k >= s.size() || s[k++] != 'P') return false;
    const size_t afterP = k;
    // Figures and the letter after them; false when there are none, or too many to be a length.
    auto part = [&](unsigned* n, char* letter) {
        const size_t from = k;
        unsigned v = 0;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9' && k - from < 6) v = v * 10 + unsigned(s[k++] - '0');
        if (k == from || k >= s.size() || (s[k] >= '0' && s[k] <= '9')) return false;
        *n = v;
        *letter = s[k++];
        return true;
    };
    unsigned n = 0;
    char letter = 0;
    if (k < s.size() && s[k] != 'T') {
        if (!part(&n, &letter)) return false;
        if (letter == 'W') {
            d.weeks = n;
            if (k != s.size()) return false;
            *out = d;
            return true;
        }
        if (letter != 'D') return false;
        d.days = n;
    }
    if (k < s.size()) {
        if (s[k++] != 'T' || k == s.size()) return false;
        const char order[] = {'H', 'M', 'S'};
        size_t next = 0;
        while (k < s.size()) {
            if (!part(&n, &letter)) return false;
            while (next < 3 && order[next] != letter) ++next;
            if (next == 3) return false;
            (letter == 'H' ? d.hours : letter == 'M' ? d.minutes : d.seconds) = n;
            ++next;
        }
    } else if (k == afterP) {
        return false; // "P" alone
    }
    *out = d;
    return true;
}

// Where the duration of an alarm's TRIGGER starts and ends, without parameters or with
// RELATED=START or END alone (as nearly every writer gives it), and which of those forms it is
// (0 none, 1 START, 2 END); false for any other line, and for a time, which is left to the parser.
bool triggerDurationText(std::string_view line, size_t* from, size_t* to, int* form) {
    static const std::string_view kForms[] = {"TRIGGER:", "TRIGGER;RELATED=START:", "TRIGGER;RELATED=END:"};
    const std::string_view text = line;
    *form = -1;
    for (int k = 0; k < 3 && *form < 0; ++k)
        if (text.substr(0, kForms[k].size()) == kForms[k]) *form = k;
    if (*form < 0) return false;
    *from = kForms[*form].size(), *to = line.size();
    while (*from < *to && (line[*from] == ' ' || line[*from] == '\t')) ++*from;
    while (*to > *from && (line[*to - 1] == ' ' || line[*to - 1] == '\t')) --*to;
    // A duration: P, or a sign and P.
    const size_t f = *from, t = *to;
    return f != t && (line[f] == 'P' || ((line[f] == '-' || line[f] == '+') && f + 1 < t && line[f + 1] == 'P'));
}

// An alarm's TRIGGER of a duration, in the forms triggerDurationText takes; null for any other line.
icalproperty* quickTrigger(std::string_view line) {
    size_t from = 0, to = 0;
    int form = -1;
    if (!triggerDurationText(line, &from, &to, &form)) return nullptr;
    icalerror_clear_errno();
    icaldurationtype d;
    icalvalue* v = plainDuration(line.substr(from, to - from), &d)
                       ? icalvalue_new_duration(d)
                       : icalvalue_new_from_string(icalproperty_kind_to_value_kind(ICAL_TRIGGER_PROPERTY),
                                                   std::string(line.substr(from, to - from)).c_str());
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

bool EKQuickTriggerDuration(std::string_view line, icaldurationtype* duration, int* related) {
    size_t from = 0, to = 0;
    return triggerDurationText(line, &from, &to, related) &&
           plainDuration(line.substr(from, to - from), duration);
}

icalproperty* EKQuickICalendarProperty(std::string_view name, std::string_view line) {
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
            if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != ':' || close == start + 1)
                return nullptr;
            tzid = line.substr(start + 1, close - start - 1);
            if (tzid.find('^') != std::string::npos ||
                std::any_of(tzid.begin(), tzid.end(), [](char c) { return (unsigned char)c < 0x20; }))
                return nullptr;
            colon = close + 1;
        } else {
            colon = line.find_first_of("\":;,", start);
            if (colon == std::string_view::npos || line[colon] != ':' || colon == start) return nullptr;
            tzid = line.substr(start, colon - start);
        }
        // Controls (a NUL ends the line for libical) are left to the parser.
        if (tzid.find_first_not_of(" \t") == std::string::npos ||
            std::any_of(tzid.begin(), tzid.end(), [](char c) { return (unsigned char)c < 0x20 && c != '\t'; }))
            return nullptr;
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
    const std::string value(line.substr(from, to - from));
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
        struct icaltimetype t;
        if (!plainDateTime(value, &t)) return nullptr;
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
