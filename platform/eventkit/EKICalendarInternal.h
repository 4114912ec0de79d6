// What the calendar file's reader and writer share, and no one else includes: content lines and
// the blocks they form (EKICalendarLines.cpp), the zones of a file's times and the VTIMEZONEs
// written and kept (EKICalendarZones.cpp). Reading items and the import are in
// EKICalendarReader.cpp, writing in EKICalendarWriter.cpp; EKICalendar.h is the interface.
#pragma once
#include <libical/ical.h>
#include <unicode/timezone.h>
#include <unicode/vtzone.h>
#include <forward_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>
#include "eventkit/EKInternal.h"
#include "foundation/NSTimeZone.h"
#include "foundation/UTF8Text.h"

namespace EKICal {

// --- Content lines and blocks (EKICalendarLines.cpp) ---

// A content line, seen in the text it was read from where it stands there whole (most lines),
// else in the text its reading made (an unfolded line, one converted to UTF-8, one mended):
// valid while the text and the root of its blocks are.
struct Line {
    int number = 0; // physical line where it starts
    std::string_view text;
    std::string_view name; // upper-cased property name
};

struct Block {
    std::string kind; // VEVENT, VTODO, VALARM, VTIMEZONE, ...
    int begin = 0;
    std::vector<Line> lines;
    std::vector<Block> children;
    bool cutOff = false; // an item the file's end cut off
    // The root's: the texts reading made, which lines of its blocks are seen in (each stays where
    // it is while others are added).
    std::forward_list<std::string> madeTexts;
};

// A set of property names, found with one hash and one comparison.
using NameSet = std::unordered_set<std::string_view>;

// What a file's reading met, for the import's result: "FILE:LINE: PROPERTY: what, and what
// was done", and the number of items left out.
struct Report {
    std::string file;
    std::vector<std::pair<int, std::string>> warnings; // with their lines, to be told in the file's order
    long leftOut = 0;
    void warn(int line, std::string_view property, const std::string& what) {
        // The property's name is the file's text too: quoted when it is not a plain name.
        const bool plain = !property.empty() && property.size() <= 40 &&
                           property.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") == std::string_view::npos;
        warnings.emplace_back(line, file + ":" + std::to_string(line) + ": " + (plain ? std::string(property) : excerpt(property)) +
                                        ": " + what);
    }
    std::vector<std::string> inFileOrder() {
        std::stable_sort(warnings.begin(), warnings.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<std::string> out;
        out.reserve(warnings.size());
        for (auto& w : warnings) out.push_back(std::move(w.second));
        return out;
    }
    void leaveOut(int line, std::string_view property, const std::string& what) {
        warn(line, property, what);
        ++leftOut;
    }
};

// One property read by libical; owned. A date of record in UTC (CREATED, LAST-MODIFIED,
// DTSTAMP) written without parameters is read without libical: `p` is null, and `time` is its
// value as libical would give it.
struct Property {
    icalproperty* p = nullptr;
    icalproperty_kind kind = ICAL_NO_PROPERTY;
    int line = 0;
    std::string tzid; // its TZID parameter, unquoted
    icaltimetype time{};
    ~Property() {
        if (p) icalproperty_free(p);
    }
    Property() = default;
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    Property(Property&& o) noexcept : p(o.p), kind(o.kind), line(o.line), tzid(std::move(o.tzid)), time(o.time) { o.p = nullptr; }
};

// The blocks of the text: its content lines, unfolded, each with its first physical line, in
// the blocks they form, mended where other writers leave them unbalanced (skipped and closed
// blocks are warned in `report`). The lines are seen in `text`, which is to outlive `root`.
void readBlocks(const std::string& text, Block* root, Report& report);
std::string upper(std::string_view s);
// Where a content line's value starts: after the first colon outside quoted parameter values.
size_t valueColon(std::string_view text);
// Whether a line is a well-formed content line, which other readers take; else why not.
bool isContentLine(std::string_view text, const char** why);
// The value of the named parameter (upper-case) of a line, "" when it has none.
std::string lineParameter(std::string_view text, std::string_view name);
// A DATE-TIME value YYYYMMDDTHHMMSS, or YYYYMMDDTHHMMSSZ in UTC, as libical reads it; false for
// any other text and for all zeros, which libical reads as no time.
bool plainDateTime(std::string_view value, icaltimetype* out);
// A content line read by libical as it stands, or null.
icalproperty* parsedOrNull(std::string_view text);
// A content line read by libical, mended where other writers bend the form, or null.
icalproperty* readProperty(std::string_view text, std::string_view name);
// The raw value of a line, and the value of a TEXT (or X-) property with its escapes undone.
std::string_view xParameterValue(const Line& l);
std::string unescapedText(std::string_view raw);
std::string xText(const Line& l);
// The years a file can hold.
bool isWritableYear(int year);
// Seconds of a duration.
double durationSeconds(const struct icaldurationtype& d);
// A libical time's clock time as a stored time (a day at its midnight).
double wallOf(const icaltimetype& t);

// --- Zones (EKICalendarZones.cpp) ---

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
inline constexpr const char* kKeptZoneBegin = "BEGIN;X-STORED-AS=";

void splitCalendarKept(const std::string& kept, std::vector<std::string>* lines, std::vector<KeptZone>* zones);
std::string joinCalendarKept(const std::vector<std::string>& lines, const std::vector<KeptZone>& zones);
// A block's text as read: its BEGIN line, its lines unfolded, its subcomponents, its END.
void appendBlockText(const Block& b, std::string& out);
// A kept zone's text under another TZID.
std::string renamedZoneText(const std::string& text, const std::string& tzid);
// A TZID not yet in `taken`: the name itself, else it with the first free suffix "-2", "-3"...
std::string freeZoneName(const std::string& tzid, const std::set<std::string>& taken);
// The VTIMEZONE of a database or fixed-offset zone, from the year before `fromYear` on; "" when
// ICU has none.
std::string vtimezoneText(const std::string& name, int fromYear);
// The zone of a kept VTIMEZONE written under `tzid`; null when ICU cannot read it.
Ref<NSTimeZone> keptZone(const std::string& text, const std::string& tzid);

// A name Windows shows for a zone ("Eastern Time (US & Canada)", written after "(UTC-05:00) "
// or "(GMT-05:00) "), its offset then (minutes east of UTC) and the Windows zone it names.
struct WindowsZoneName {
    int offsetMinutes;
    const char* name;
    const char* windowsId;
};
const std::vector<WindowsZoneName>& windowsZoneNames();
// The database zone a TZID of a Windows display name stands for, "" when it is none.
std::string windowsDisplayNameZone(const std::string& tzid);

// Times of a file: zone names resolved once, each fallback warned once per name.
class Zones {
public:
    Zones(const Block& calendar, Report& report);

    // The VTIMEZONEs the file's times were placed with that no database zone stands for.
    const std::vector<KeptZone>& keptZones() const;

    // The store's zone name for a TZID and the ICU zone to place times with. A name that cannot
    // be placed falls back (warned at `line`): the calendar's zone, else the device's.
    void resolve(const std::string& tzid, int year, int line, const std::string& property, std::string* name,
                 const icu::TimeZone** zone);

    // The calendar's own zone (X-WR-TIMEZONE), which times without a zone of their own are
    // clock times of, when it is one a TZID could name; false: there is none, and such times
    // stay floating.
    bool resolveCalendarZone(int year, std::string* name, const icu::TimeZone** zone);

    // A time-zone block as ICU may read it; "" when it has no observance ICU can use.
    static std::string checkedText(const Block& b, const std::string& tzid);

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

    static Resolved database(const std::string& name);
    bool known(const std::string& tzid, int year, Resolved* out);
    Resolved place(const std::string& tzid, int year, int line, const std::string& property);
    static std::string unquoted(std::string s);
    static bool blockHasOnlyOffset(const Block& b, int offset);
    static bool standardOffset(const Block& b, int* offset);
    bool fromBlock(const Defined& d, int year, Resolved* out);
    static bool sameTransitions(const icu::VTimeZone& block, const std::string& name, int first, int last);
    static std::string databaseNameOf(const std::string& tzid);
    static std::string nearestName(const std::string& tzid);
    static std::vector<std::string> cityWords(const std::string& tzid);
    static std::string cityOf(const std::string& zone);
    static bool mentionsCityOf(const std::string& tzid, const std::string& zone);
    static std::vector<std::string> namedCities(const std::string& tzid);
};

// --- Writing (EKICalendarWriter.cpp) ---

// Appends a content line (`line` without its end) as libical writes one: ended by CRLF and
// folded where libical folds it, after the last ';', ':' or blank that fits within 75 octets,
// else before the last character that fits.
void appendLibicalLine(std::string& out, std::string_view line);
// Appends text as libical writes a TEXT value: backslash, semicolon and comma escaped, a newline
// written "\\n", carriage returns, backspaces and form feeds left out, nothing after a NUL.
void appendEscapedText(std::string& out, std::string_view text);

} // namespace EKICal
