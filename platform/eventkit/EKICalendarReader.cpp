// Reading calendar files into the store.
//
// Each property of an event, to-do or alarm is read on its own (EKICalendarLines.cpp), so an
// error names the line it is on; times are placed in their zones (EKICalendarZones.cpp). A time
// with neither TZID nor Z is a clock time of the calendar's X-WR-TIMEZONE when that names a zone
// known the same way, else floating; days stay days. Everything is read before anything is
// stored; the items are then saved without committing and committed once, so a broken file
// stores nothing.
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
#include <unordered_map>
#include <unordered_set>
#include "eventkit/EKEventStore.h"
#include "eventkit/EKInternal.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "foundation/NSTimeZone.h"
#include "foundation/UTF8Text.h"

namespace EKICal {

namespace {

// A line kept to be written back must be one other programs read; one that is not is told
// and left out.
bool keptLineReads(const Line& l, Report& report) {
    const char* why = nullptr;
    if (isContentLine(l.text, &why)) return true;
    report.warn(l.number, l.name, std::string("not a content line other programs read (") + why +
                                      "), and it was left out");
    return false;
}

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

// A time of a property; false (with the reason) when it is no time the store can keep.
bool readTime(const Property& p, icaltimetype t, Zones& zones, Time* out, std::string* why) {
    // libical's own check ends at the year 3000; a file holds years up to 9999.
    if (icaltime_is_null_time(t) || t.is_date < 0 || t.is_date > 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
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
    static const double lastDay = EKStoredFromWall({9999, 12, 31, 0, 0, 0});
    const double last = t->isDate ? lastDay : lastDay + 86399;
    const double wall = t->tz.empty() ? t->stored : EKWallOfMoment(t->stored, *EKZoneOfRow(t->tz));
    if (wall >= first && wall <= last) return true;
    const double held = std::clamp(wall, first, last);
    t->stored = t->tz.empty() ? held : EKMomentOfWall(held, *EKZoneOfRow(t->tz));
    t->wall = EKWallFromStored(held);
    return false;
}

// Seconds from 2001 within which every moment is in the years 1 to 9999 in every zone (the
// year 101 to the year 3901).
constexpr double kSafelyInFile = 6e10;

// What a warning says was done with a derived time held to the file's years.
const char* const kHeld = "outside the years 1 to 9999 that a calendar file holds";

// A line that could not be read, for its item to say what that costs.
struct Unread {
    int line;
    std::string name, value;
};

// The properties of one component, read and checked.
struct Component {
    const Block* block = nullptr;
    std::vector<Property> props;
    std::map<std::string_view, std::vector<const Line*>, std::less<>> xlines; // X- properties of ours, raw
    std::vector<Unread> unread;
    std::vector<int> tooOften; // lines of RRULEs repeating more often than daily
    // An event's or to-do's lines that the store holds no field for, as read, in read order.
    std::vector<const Line*> kept;

    const Property* first(icalproperty_kind kind) const {
        for (auto& p : props)
            if (p.kind == kind) return &p;
        return nullptr;
    }
    std::vector<const Property*> all(icalproperty_kind kind) const {
        std::vector<const Property*> out;
        for (auto& p : props)
            if (p.kind == kind) out.push_back(&p);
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
    if (l.name != std::string_view("EXDATE") && l.name != std::string_view("RDATE")) return {std::string(l.text)};
    size_t colon = valueColon(l.text);
    if (colon == std::string_view::npos) return {std::string(l.text)};
    std::vector<std::string> out;
    const std::string_view head = l.text.substr(0, colon + 1), values = l.text.substr(colon + 1);
    for (size_t from = 0;;) {
        size_t comma = values.find(',', from);
        out.push_back(std::string(head).append(values.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from)));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return out;
}

// A line of a component to read, one value each.
struct Wanted {
    const Line* line;
    std::string value; // the line of one of its values, when it lists several; else ""
    std::string tzid;
    size_t colon; // of the whole line
    std::string_view text() const { return value.empty() ? line->text : std::string_view(value); }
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
        if (!(out[k] = EKQuickICalendarProperty(wanted[k].line->name, wanted[k].text()))) rest.push_back(k);
    if (rest.size() < 2) return out;
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (size_t k : rest) text.append(wanted[k].text()).append("\r\n");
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
// NEEDS-ACTION). The dates of record (CREATED, LAST-MODIFIED, DTSTAMP) are kept too, written
// back while the item is as its file gave it (see checkDatesOfRecord).
bool keptByItem(const std::string& kind, const Line& l) {
    static const NameSet event = {"DTSTART", "DTEND", "DURATION", "SUMMARY", "LOCATION", "DESCRIPTION",
                                  "URL", "UID", "RRULE", "EXDATE", "RDATE", "RECURRENCE-ID", "STATUS",
                                  "TRANSP"};
    static const NameSet toDo = {"DTSTART", "DUE", "SUMMARY", "LOCATION", "DESCRIPTION", "URL", "UID",
                                 "RRULE", "STATUS", "PRIORITY", "COMPLETED"};
    const bool isToDo = kind == std::string_view("VTODO");
    if (!(isToDo ? toDo : event).count(l.name)) return true;
    // Only these fields keep a line for what its value is.
    const std::string_view name = l.name;
    const bool keptEmpty = name == "URL" || name == "LOCATION" || name == "DESCRIPTION";
    if (!keptEmpty && name != "TRANSP" && !(name == "STATUS" && isToDo)) return false;
    const size_t colon = valueColon(l.text);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : l.text.substr(colon + 1);
    value.remove_prefix(std::min(value.size(), value.find_first_not_of(" \t")));
    value = value.substr(0, value.find_last_not_of(" \t") + 1);
    if (keptEmpty) return value.empty();
    if (name == "TRANSP") return !isToDo && upper(value) == "OPAQUE";
    return upper(value) == "IN-PROCESS" || upper(value) == "CANCELLED";
}

// The time of a date of record (CREATED, LAST-MODIFIED, DTSTAMP).
icaltimetype dateOfRecord(const Property& p) {
    if (!p.p) return p.time;
    return p.kind == ICAL_CREATED_PROPERTY        ? icalproperty_get_created(p.p)
           : p.kind == ICAL_LASTMODIFIED_PROPERTY ? icalproperty_get_lastmodified(p.p)
                                                  : icalproperty_get_dtstamp(p.p);
}

// A date of record in UTC without parameters ("CREATED:20250110T081500Z", as nearly every writer
// gives it, once or three times an item), read as libical reads it; false for any other line.
bool quickDateOfRecord(const Line& l, size_t colon, Property* out) {
    const std::string_view name = l.name;
    const icalproperty_kind kind = name == "CREATED"         ? ICAL_CREATED_PROPERTY
                                   : name == "LAST-MODIFIED" ? ICAL_LASTMODIFIED_PROPERTY
                                   : name == "DTSTAMP"       ? ICAL_DTSTAMP_PROPERTY
                                                             : ICAL_NO_PROPERTY;
    if (kind == ICAL_NO_PROPERTY || colon != name.size()) return false;
    // The value without the blanks around it, as libical takes it.
    std::string_view value = l.text.substr(colon + 1);
    value.remove_prefix(std::min(value.size(), value.find_first_not_of(" \t")));
    value = value.substr(0, value.find_last_not_of(" \t") + 1);
    icaltimetype t;
    // libical takes no time it holds invalid (a year after 3000): the parser tells why.
    if (value.size() != 16 || !plainDateTime(value, &t) || !icaltime_is_valid_time(t)) return false;
    out->kind = kind;
    out->line = l.number;
    out->time = t;
    return true;
}

// The dates of record are moments in UTC (RFC 5545 3.8.7). A CREATED or LAST-MODIFIED of
// another form (a day, a clock time) is told and left out; a DTSTAMP of another form is not
// kept as read, and the export writes it in UTC.
void checkDatesOfRecord(Component* c, Report& report) {
    std::vector<Property> kept;
    kept.reserve(c->props.size());
    for (auto& p : c->props) {
        const icalproperty_kind kind = p.kind;
        const bool dated = kind == ICAL_CREATED_PROPERTY || kind == ICAL_LASTMODIFIED_PROPERTY || kind == ICAL_DTSTAMP_PROPERTY;
        const icaltimetype t = dated ? dateOfRecord(p) : icaltime_null_time();
        if (!dated || (!icaltime_is_null_time(t) && !t.is_date && icaltime_is_utc(t))) {
            kept.push_back(std::move(p));
            continue;
        }
        const int line = p.line;
        c->kept.erase(std::remove_if(c->kept.begin(), c->kept.end(), [&](const Line* l) { return l->number == line; }),
                      c->kept.end());
        if (kind == ICAL_DTSTAMP_PROPERTY) kept.push_back(std::move(p));
        else report.warn(line, icalproperty_kind_to_string(kind), "not a date and time in UTC, and it was left out");
    }
    c->props = std::move(kept);
}

// Whether a line is a text property without parameters (NAME:VALUE), which is read whatever
// its value: libical takes any text, and undoes its escapes.
bool isPlainText(const Line& l, size_t colon) {
    const std::string_view name = l.name;
    return colon == name.size() && l.text.compare(0, colon, name) == 0 &&
           (name == "SUMMARY" || name == "DESCRIPTION" || name == "LOCATION" || name == "UID");
}

constexpr size_t kNotRead = size_t(-2);

// Whether a component's reading reads a line that is no X- property: where its value starts
// (after valueColon), or kNotRead for a line that is not read.
size_t readsLine(const Line& l, bool inAlarm) {
    static const NameSet kRead = {
        "DTSTART", "DTEND", "DURATION", "DUE", "SUMMARY", "LOCATION", "DESCRIPTION", "URL", "UID", "RRULE",
        "EXDATE", "RDATE", "RECURRENCE-ID", "STATUS", "TRANSP", "CREATED", "LAST-MODIFIED", "DTSTAMP", "PRIORITY",
        "COMPLETED", "TRIGGER"};
    // The letters those names begin with: most other lines are told by their first letter.
    static const std::string_view kFirst = "CDELPRSTU";
    if (l.name.empty() || kFirst.find(l.name[0]) == std::string_view::npos || !kRead.count(l.name)) return kNotRead;
    // Writers give an event without a title, place or notes an empty SUMMARY, LOCATION or
    // DESCRIPTION, of which libical reads no property: a property without a value is
    // taken as absent.
    const size_t colon = valueColon(l.text);
    if (colon != std::string::npos && l.text.find_first_not_of(" \t", colon + 1) == std::string::npos) return kNotRead;
    // An alarm uses its trigger alone of these (its other lines are kept as read): a plain
    // text line, which is always read, would be read only to be thrown away.
    if (inAlarm && isPlainText(l, colon)) return kNotRead;
    return colon;
}

// Reads what the store keeps of a component's lines; a line that cannot be read is noted in
// `unread`, for the item to say what was done without it.
void readComponent(const Block& b, Component* c, Report& report) {
    c->block = &b;
    std::vector<Wanted> wanted;
    const bool item = b.kind == "VEVENT" || b.kind == "VTODO";
    // The properties an event or to-do has at most once: the first is read, each other told and
    // left out, so that none is written twice.
    static const NameSet once = {"CLASS", "CREATED", "DESCRIPTION", "DTSTART", "GEO", "LAST-MODIFIED", "LOCATION",
                                 "ORGANIZER", "PRIORITY", "DTSTAMP", "SEQUENCE", "STATUS", "SUMMARY", "TRANSP", "UID",
                                 "URL", "RECURRENCE-ID", "DTEND", "DURATION", "COMPLETED", "PERCENT-COMPLETE", "DUE"};
    // The first line of each of those the component gave, a few at the most.
    std::vector<std::pair<std::string_view, int>> firstLine;
    wanted.reserve(b.lines.size());
    c->props.reserve(b.lines.size());
    if (item) c->kept.reserve(b.lines.size());
    for (const auto& l : b.lines) {
        if (l.name == std::string_view("X-LIC-ERROR")) {
            // libical's mark of a line it could not read, left in the file by another program.
            report.warn(l.number, l.name, "another program's note of an error, and it was skipped");
            continue;
        }
        if (item && once.count(l.name)) {
            auto at = std::find_if(firstLine.begin(), firstLine.end(), [&](const auto& f) { return f.first == l.name; });
            if (at == firstLine.end()) {
                firstLine.emplace_back(l.name, l.number);
            } else {
                report.warn(l.number, l.name, "given again (first on line " + std::to_string(at->second) +
                                                  "), and this one was left out");
                continue;
            }
        }
        if (item && keptByItem(b.kind, l)) {
            if (!keptLineReads(l, report)) continue;
            c->kept.push_back(&l);
        }
        if (l.name.rfind("X-", 0) == 0) {
            c->xlines[l.name].push_back(&l);
            continue;
        }
        // Only what the store keeps is read; other properties are ignored.
        const size_t colon = readsLine(l, !item && b.kind == "VALARM");
        if (colon == kNotRead) continue;
        if (Property date; quickDateOfRecord(l, colon, &date)) {
            c->props.push_back(std::move(date));
            continue;
        }
        const std::string tzid = lineParameter(l.text, "TZID");
        if (l.name != std::string_view("EXDATE") && l.name != std::string_view("RDATE"))
            wanted.push_back({&l, std::string(), tzid, colon});
        else
            for (std::string& text : oneValueEach(l)) wanted.push_back({&l, std::move(text), tzid, colon});
    }
    std::vector<icalproperty*> read = readLines(wanted);
    for (size_t k = 0; k < wanted.size(); ++k) {
        const Line& l = *wanted[k].line;
        const std::string_view text = wanted[k].text();
        icalproperty* p = read[k] ? read[k] : readProperty(text, l.name);
        if (!p) {
            const size_t at = valueColon(text);
            c->unread.push_back({l.number, std::string(l.name), std::string(at == std::string_view::npos ? text : text.substr(at + 1))});
            continue;
        }
        if (icalproperty_isa(p) == ICAL_RRULE_PROPERTY) {
            struct icalrecurrencetype r = icalproperty_get_rrule(p);
            if (r.freq == ICAL_NO_RECURRENCE || r.freq < ICAL_DAILY_RECURRENCE) {
                icalproperty_free(p);
                if (r.freq == ICAL_NO_RECURRENCE) {
                    c->unread.push_back({l.number, std::string(l.name), std::string(text.substr(wanted[k].colon + 1))});
                } else {
                    // The store repeats nothing more often than daily: the rule is kept as read, and
                    // written back while the item is unchanged.
                    c->tooOften.push_back(l.number);
                    if (item && std::find(c->kept.begin(), c->kept.end(), &l) == c->kept.end())
                        c->kept.insert(std::upper_bound(c->kept.begin(), c->kept.end(), &l,
                                                        [](const Line* a, const Line* b) { return a->number < b->number; }),
                                       &l);
                }
                continue;
            }
        }
        Property prop;
        prop.p = p;
        prop.kind = icalproperty_isa(p);
        prop.line = l.number;
        prop.tzid = wanted[k].tzid;
        c->props.push_back(std::move(prop));
    }
    if (item) checkDatesOfRecord(c, report);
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
// An alarm's kind (ACTION) and what goes with it, and its lines the fields do not hold, as
// read. An alarm of no kind this store keeps shows its message, told.
void readAlarmKind(const Block& alarm, EKAlarm& a, Report& report) {
    const Line* action = nullptr;
    // The first address and attachment. An address, sound or program is taken only from a line
    // other programs read: one that is not is left out below like any other, and gives the
    // alarm nothing it would write again.
    const Line *attendee = nullptr, *attachment = nullptr;
    const char* why = nullptr;
    for (const auto& l : alarm.lines) {
        if (std::string_view(l.name) == "ACTION" && !action) action = &l;
        else if (std::string_view(l.name) == "ATTENDEE" && !attendee && isContentLine(l.text, &why)) attendee = &l;
        else if (std::string_view(l.name) == "ATTACH" && !attachment && isContentLine(l.text, &why)) attachment = &l;
    }
    const std::string kind = action ? upper(xParameterValue(*action)) : "";
    auto value = [](const Line* l) {
        std::string_view v = xParameterValue(*l);
        v.remove_prefix(std::min(v.size(), v.find_first_not_of(" \t")));
        return std::string(v.substr(0, v.find_last_not_of(" \t") + 1));
    };
    // What a sound, program or mail alarm lacks makes it one that shows its message: the line
    // that gave nothing is left out.
    const Line* empty = nullptr;
    auto lacking = [&](const Line* first, const char* name, const std::string& what) {
        empty = first;
        report.warn(empty ? empty->number : alarm.begin, empty ? name : "VALARM", what + ", and it shows its message instead");
    };
    if (kind == "AUDIO" || kind == "PROCEDURE") {
        std::string v = attachment ? value(attachment) : "";
        if (!v.empty()) {
            a.type = kind == "AUDIO" ? EKAlarmTypeAudio : EKAlarmTypeProcedure;
            (kind == "AUDIO" ? a.soundName : a.url) = std::move(v);
        } else {
            lacking(attachment, "ATTACH", kind == "AUDIO" ? "a sound alarm without its sound" : "a program's alarm without its program");
        }
    } else if (kind == "EMAIL") {
        std::string address = attendee ? value(attendee) : "";
        if (address.size() >= 7 && upper(address.substr(0, 7)) == "MAILTO:") address.erase(0, 7);
        if (!address.empty()) {
            a.type = EKAlarmTypeEmail;
            a.emailAddress = std::move(address);
        } else {
            lacking(attendee, "ATTENDEE", "a mail alarm without an address to mail");
        }
    } else if (kind != "DISPLAY") {
        report.warn(action ? action->number : alarm.begin, action ? "ACTION" : "VALARM",
                    (kind.empty() ? std::string("an alarm of no kind") : "an alarm of the kind " + excerpt(kind)) +
                        ", and it shows its message");
    }
    // Lines the fields above and the store's own properties do not stand for, as read; the
    // first ATTACH and ATTENDEE too, which the fields give when they are changed.
    auto kept = [&](const Line& l) {
        const std::string_view name = l.name;
        return &l != empty && name != "ACTION" && name != "TRIGGER" && !name.starts_with("X-QUILLBOOK-");
    };
    size_t size = 0;
    for (const auto& l : alarm.lines)
        if (kept(l)) size += l.text.size() + 1;
    a.keptLines_.reserve(size);
    for (const auto& l : alarm.lines) {
        if (!kept(l)) continue;
        // The first address and attachment were found to be content lines above.
        if (&l != attendee && &l != attachment && !keptLineReads(l, report)) continue;
        if (!a.keptLines_.empty()) a.keptLines_ += '\n';
        a.keptLines_ += l.text;
    }
}

// An alarm whose only line to read is a TRIGGER of a plain duration (its other lines are no
// X- property and would not be read): the trigger, as libical would read it.
struct QuickAlarm {
    const Line* trigger = nullptr;
    icaldurationtype duration{};
    int related = 0; // 0 not given, 1 START, 2 END
};

bool quickAlarm(const Block& alarm, QuickAlarm* out) {
    for (const auto& l : alarm.lines) {
        if (std::string_view(l.name).starts_with("X-")) return false;
        if (readsLine(l, true) == kNotRead) continue;
        if (l.name != std::string_view("TRIGGER") || out->trigger ||
            !EKQuickTriggerDuration(l.text, &out->duration, &out->related))
            return false;
        out->trigger = &l;
    }
    if (!out->trigger) return false;
    return true;
}

// A relative alarm of an item with `anchor`, held to the years a file holds (warned on `line`,
// its trigger's); else its trigger `asRead` (when given) kept to be written back as read.
void ringWithinFile(EKAlarm& alarm, std::optional<NSDate> anchor, const Line* asRead, double shift, Report& report,
                    int line = 0) {
    if (asRead) line = asRead->number;
    // Only a time near the ends of the years a file holds can lie outside them.
    const NSDate rings = anchor ? anchor->dateByAddingTimeInterval(alarm.relativeOffset) : NSDate();
    const bool mayLieOutside = anchor && !(std::abs(rings.timeIntervalSinceReferenceDate()) < kSafelyInFile);
    Time utc = mayLieOutside ? timeAt(rings, "UTC", false) : Time{};
    if (mayLieOutside && !holdToFile(&utc)) {
        report.warn(line, "TRIGGER", std::string("the alarm falls ") + kHeld + ", and it rings at the nearest time of them");
        alarm.relativeOffset = momentOf(utc).timeIntervalSinceDate(*anchor);
    } else if (asRead) {
        // Written back as read while the alarm rings where it did.
        alarm.triggerAsRead_ = EKAlarm::TriggerAsRead{std::string(asRead->text), alarm.relativeOffset, shift};
    }
}

// One alarm of an item; null for one left out (warned) or one that never goes off. A relative
// trigger is kept as an offset from `anchor` (an event's start, a to-do's due date): one related
// to the start is `startShift` from it, one related to the end `endShift` (an event's length; a
// to-do's end is its due date). Its kind comes with it, and the lines it holds no field for are
// kept as read.
Ref<EKAlarm> readAlarm(const Block& child, Zones& zones, double startShift, double endShift, std::optional<NSDate> anchor,
                       Report& report) {
    // ACTION:NONE (RFC 9074) is an alarm that never goes off, which writers keep as a
    // stand-in for "no alarm", with a trigger in the past: nothing to bring in.
    if (std::any_of(child.lines.begin(), child.lines.end(),
                    [](const Line& l) { return std::string_view(l.name) == "ACTION" && upper(xParameterValue(l)) == "NONE"; }))
        return nullptr;
    // Most alarms hold no line to read but a trigger of a plain duration: read here, it
    // needs no component.
    Component a;
    QuickAlarm quick;
    if (!quickAlarm(child, &quick)) {
        readComponent(child, &a, report);
        if (const Unread* u = a.unreadOf("TRIGGER")) {
            report.warn(u->line, "TRIGGER", "cannot read " + excerpt(u->value) + ", and the alarm was left out");
            return nullptr;
        }
        warnUnread(a, report, {}, "alarm");
    }
    const Property* trig = quick.trigger ? nullptr : a.first(ICAL_TRIGGER_PROPERTY);
    auto alarm = std::make_shared<EKAlarm>();
    readAlarmKind(child, *alarm, report);
    if (quick.trigger) {
        const int related = quick.related;
        const bool toEnd = related == 2;
        alarm->relativeOffset = durationSeconds(quick.duration) + (toEnd ? endShift : startShift);
        ringWithinFile(*alarm, anchor, quick.trigger, toEnd ? endShift : startShift, report);
    } else if (trig) {
        struct icaltriggertype t = icalproperty_get_trigger(trig->p);
        if (!icaltime_is_null_time(t.time)) {
            Time at;
            std::string why;
            if (!readTime(*trig, t.time, zones, &at, &why)) {
                report.warn(trig->line, "TRIGGER", why + ", and the alarm was left out");
                return nullptr;
            }
            // Written in UTC.
            Time utc = timeAt(momentOf(at), "UTC", false);
            if (!holdToFile(&utc))
                report.warn(trig->line, "TRIGGER", std::string("the alarm falls ") + kHeld + ", and it rings at the nearest time of them");
            alarm->absoluteDate = momentOf(utc);
        } else {
            const Line* line = nullptr;
            for (const auto& l : child.lines)
                if (l.number == trig->line) line = &l;
            const std::string related = line ? upper(lineParameter(line->text, "RELATED")) : "";
            const bool relatedRead = related.empty() || related == "START" || related == "END";
            if (!relatedRead)
                report.warn(trig->line, "TRIGGER", "RELATED=" + related + " is neither START nor END, and the alarm rings "
                                                   "relative to the start");
            const bool toEnd = related == "END";
            alarm->relativeOffset = durationSeconds(t.duration) + (toEnd ? endShift : startShift);
            ringWithinFile(*alarm, anchor, relatedRead ? line : nullptr, toEnd ? endShift : startShift, report,
                           trig->line);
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
    return alarm;
}

// The alarms a file's items hold, by what decides them: their lines and the shifts of their item.
// Most files give many items the same alarms (a calendar's own alert, fifteen minutes before),
// which are then read once and shared, as the store shares alike alarms it reads: an alarm is
// never changed in place.
class AlarmsRead {
public:
    // The alarm of the block, read before for an item of those shifts; false when it was not
    // (or rings too near the ends of the years a file holds to go by the reading of another).
    bool find(const Block& alarm, double startShift, double endShift, std::optional<NSDate> anchor, Ref<EKAlarm>* out) {
        if (!(keyed_ = keyOf(alarm, startShift, endShift))) return false;
        auto it = read_.find(key_);
        if (it == read_.end()) return false;
        const Ref<EKAlarm>& a = it->second;
        if (a && !a->absoluteDate && anchor &&
            !(std::abs(anchor->timeIntervalSinceReferenceDate() + a->relativeOffset) < kSafelyInFile))
            return false;
        *out = a;
        return true;
    }
    // Keeps the alarm (null: none) of the block `find` did not find last, when its reading told
    // nothing.
    void add(bool toldSomething, const Ref<EKAlarm>& a) {
        if (!toldSomething && keyed_ && read_.size() < kMost) read_.emplace(key_, a);
    }

private:
    static constexpr size_t kMost = 4096; // alarms of differing lines kept at the most
    std::unordered_map<std::string, Ref<EKAlarm>> read_;
    std::string key_; // of the last block asked for
    bool keyed_ = false;

    // The shifts and the lines of an alarm without subcomponents, each ended by a line break
    // (which no line holds); false for one with subcomponents.
    bool keyOf(const Block& alarm, double startShift, double endShift) {
        if (!alarm.children.empty()) return false;
        key_.assign(reinterpret_cast<const char*>(&startShift), sizeof startShift);
        key_.append(reinterpret_cast<const char*>(&endShift), sizeof endShift);
        for (const Line& l : alarm.lines) key_.append(l.text).push_back('\n');
        return true;
    }
};

// The alarms of an item (see readAlarm), each read once for alike items (see AlarmsRead).
void readAlarms(const Block& item, Zones& zones, double startShift, double endShift, std::optional<NSDate> anchor,
                std::vector<Ref<EKAlarm>>* out, AlarmsRead& alarmsRead, Report& report) {
    out->reserve(out->size() + std::count_if(item.children.begin(), item.children.end(),
                                             [](const Block& b) { return std::string_view(b.kind) == "VALARM"; }));
    for (const auto& child : item.children) {
        if (std::string_view(child.kind) != "VALARM") continue;
        Ref<EKAlarm> alarm;
        if (!alarmsRead.find(child, startShift, endShift, anchor, &alarm)) {
            const size_t told = report.warnings.size();
            alarm = readAlarm(child, zones, startShift, endShift, anchor, report);
            alarmsRead.add(report.warnings.size() != told, alarm);
        }
        if (alarm) out->push_back(std::move(alarm));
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

// Which of the versions of one item a file holds is the newest: the highest SEQUENCE, then
// the latest LAST-MODIFIED, then DTSTAMP (later in the file wins a tie).
struct Revision {
    long long sequence = 0; // none: 0, as a file's first version
    double modified = -HUGE_VAL, stamp = -HUGE_VAL;
    auto operator<=>(const Revision&) const = default;
};

Revision revisionOf(const Component& c) {
    Revision r;
    for (const Line* l : c.kept)
        if (l->name == "SEQUENCE") {
            const size_t colon = valueColon(l->text);
            char* stop = nullptr;
            const std::string value(colon == std::string_view::npos ? std::string_view() : l->text.substr(colon + 1));
            const long long n = std::strtoll(value.c_str(), &stop, 10);
            if (!value.empty() && stop && *stop == '\0' && n >= 0) r.sequence = n;
            break;
        }
    auto utc = [](icaltimetype t) { return icaltime_is_null_time(t) ? -HUGE_VAL : wallOf(t); };
    if (auto* p = c.first(ICAL_LASTMODIFIED_PROPERTY)) r.modified = utc(dateOfRecord(*p));
    if (auto* p = c.first(ICAL_DTSTAMP_PROPERTY)) r.stamp = utc(dateOfRecord(*p));
    return r;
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
    // A changed occurrence's RECURRENCE-ID line as read, kept when it has no series to be
    // written like.
    std::string ridLine;
    Revision revision;
    bool madeUID = false; // the file gave it none
    // Its RRULEs (line and value), and the lines of its EXDATEs and RDATEs, for what is told
    // when they are not stored.
    std::vector<std::pair<int, std::string>> ruleLines;
    std::vector<std::pair<int, const char*>> dateLines;
};

struct ParsedReminder {
    Ref<EKReminder> reminder;
    std::string uid;
    Revision revision;
    bool madeUID = false;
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
    if (auto* p = c.first(ICAL_CREATED_PROPERTY)) item.editRecord().creationDate = utc(dateOfRecord(*p));
    if (auto* p = c.first(ICAL_LASTMODIFIED_PROPERTY)) item.editRecord().lastModifiedDate = utc(dateOfRecord(*p));
    else if (auto* p = c.first(ICAL_DTSTAMP_PROPERTY)) item.editRecord().lastModifiedDate = utc(dateOfRecord(*p));
    item.editRecord().keepDates = true;
}

// The lines an item keeps and its subcomponents but its alarms, as the store keeps them.
// `except`: a kept line left out.
std::string keptText(const Component& c, const Line* except = nullptr) {
    std::string out;
    auto add = [&](std::string_view line) {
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
    item.editRecord().externalIdentifier = uid;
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
bool readEvent(const Block& b, const Component& c, const std::string& uid, Zones& zones, AlarmsRead& alarmsRead, Report& report,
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
    // A changed occurrence's own rule is read too: without a series to change, it is the series
    // (the import decides, and warns).
    std::vector<std::pair<int, std::string>> ruleLines;
    {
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
            e->editRecord().rules.push_back(rule);
            const std::string text = icalproperty_as_ical_string(p->p);
            const size_t colon = text.find(':'), last = text.find_last_not_of("\r\n");
            ruleLines.emplace_back(p->line, colon == std::string::npos ? text : text.substr(colon + 1, last - colon));
        }
    }
    readAlarms(b, zones, 0, momentOf(end).timeIntervalSinceDate(momentOf(start)), momentOf(start), &e->editRecord().alarms.edit(),
               alarmsRead, report);
    *out = ParsedEvent{e, uid, rid, b.begin, {}, {}, {}, {}, revisionOf(c), false, std::move(ruleLines), {}};
    for (auto* p : c.all(ICAL_EXDATE_PROPERTY)) out->dateLines.emplace_back(p->line, "EXDATE");
    for (auto* p : c.all(ICAL_RDATE_PROPERTY)) out->dateLines.emplace_back(p->line, "RDATE");
    if (rid)
        for (const auto& l : b.lines)
            if (l.name == "RECURRENCE-ID") {
                out->ridLine = l.text;
                break;
            }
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
bool readToDo(const Block& b, const Component& c, const std::string& uid, Zones& zones, AlarmsRead& alarmsRead, Report& report,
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
        r->completed_ = true; // a completion date the file did not give is not made up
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
        r->editRecord().rules.push_back(rule);
    }
    // A trigger related to the start rings that long before or after the to-do's start; the
    // store counts it from the due date.
    const double startShift = hasStart && hasDue ? momentOf(start).timeIntervalSinceDate(momentOf(due)) : 0;
    readAlarms(b, zones, startShift, 0, hasDue ? std::optional<NSDate>(momentOf(due)) : std::nullopt, &r->editRecord().alarms.edit(),
               alarmsRead, report);
    *out = {r, uid, revisionOf(c)};
    return true;
}

// Whether a calendar keeps a line of its file, to be written back: every property but those
// the writer writes itself (VERSION, PRODID, X-WR-CALNAME after the title) and those that say
// how to read the file (METHOD, CALSCALE).
bool keptByCalendar(const Line& l) {
    static const NameSet own = {"VERSION", "PRODID", "METHOD", "CALSCALE", "X-WR-CALNAME", "X-LIC-ERROR"};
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
    readBlocks(text, &root, report);
    // A file may hold several calendars one after the other (files joined together): the
    // items of each, with the zones of its own.
    std::vector<const Block*> calendars;
    for (const auto& c : root.children)
        if (c.kind == "VCALENDAR") calendars.push_back(&c);
    if (calendars.empty()) {
        // Items written without their calendar (one event saved on its own, a mail's attachment):
        // the file's blocks are read as those of one calendar.
        auto item = std::find_if(root.children.begin(), root.children.end(),
                                 [](const Block& b) { return b.kind == "VEVENT" || b.kind == "VTODO"; });
        if (item == root.children.end()) return fail(error, report.file + ": holds no calendar (no BEGIN:VCALENDAR)");
        report.warn(root.children.front().begin, root.children.front().kind, "no BEGIN:VCALENDAR, read as one calendar");
        calendars.push_back(&root);
    }
    for (const Block* cal : calendars)
        for (const auto& l : cal->lines) {
            if (l.name == "X-WR-CALNAME" && calName->empty()) *calName = xText(l);
            else if (!keptByCalendar(l) ||
                     std::find(calendarLines->begin(), calendarLines->end(), l.text) != calendarLines->end())
                continue;
            else if (keptLineReads(l, report))
                calendarLines->emplace_back(l.text);
        }
    std::lock_guard<std::recursive_mutex> g(EKLibicalLock());
    for (const Block* cal : calendars) {
        Zones zones(*cal, report);
        AlarmsRead alarmsRead; // in this calendar's zones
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
            const bool madeUID = !uidText || uidText->empty();
            std::string uid = madeUID ? EKNewIdentifier() : *uidText;
            if (b.kind == "VEVENT") {
                ParsedEvent pe;
                if (readEvent(b, c, uid, zones, alarmsRead, report, store, &pe)) events->push_back(std::move(pe));
                if (!events->empty()) events->back().madeUID = madeUID;
            } else {
                ParsedReminder pr;
                if (readToDo(b, c, uid, zones, alarmsRead, report, store, &pr)) reminders->push_back(std::move(pr));
                if (!reminders->empty()) reminders->back().madeUID = madeUID;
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

// A calendar the import makes is staged with the items: the commit writes it with them, or,
// when another import wrote one of its name meanwhile, writes nothing (the import then runs
// again, into that one).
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
            if (e->repeats()) {
                if (!h.series) h.series = e;
            } else if (e->record().missingSeriesOccurrence) {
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
    occurrence.editRecord().alarms = change.record().alarms;
    occurrence.editRecord().creationDate = change.record().creationDate;
    occurrence.editRecord().lastModifiedDate = change.record().lastModifiedDate;
    occurrence.editRecord().keepDates = true;
    // Its place is now the series' own.
    occurrence.keptLines_ = EKKeptAfterEdit(change.keptLines(), {"RECURRENCE-ID"}, false);
}

} // namespace

} // namespace EKICal

using namespace EKICal;

bool EKICalendarImportFile(const Ref<EKEventStore>& store, const std::string& path,
                           const EKICalendarImportOptions& options, EKICalendarImportResult* result, NSError* error) {
    // A store that cannot take the items (damaged, unopenable, read-only) is told before the file is read.
    if (!EKEventStoreCheckCanChange(*store, error)) return false;
    // A file that cannot be read fails with the file manager's error, which names the reason.
    auto data = NSFileManager::defaultManager().contentsAtPathError(path, error);
    if (!data) return false;
    return EKICalendarImportText(store, *data, path, options, result, error);
}

namespace {

// One reading and import of the file. A calendar it makes that another import wrote meanwhile
// fails the commit with EKErrorCalendarMadeElsewhere, and nothing is written.
bool importTextOnce(const Ref<EKEventStore>& store, const std::string& text, const std::string& path,
                    const EKICalendarImportOptions& options, EKICalendarImportResult* result, NSError* error) {
    std::vector<ParsedEvent> events;
    std::vector<ParsedReminder> reminders;
    std::string calName;
    Report report;
    report.file = path;
    std::vector<std::string> calendarLines;
    std::vector<KeptZone> keptZones;
    if (!parseFile(report, text, store, &events, &reminders, &calName, &calendarLines, &keptZones, error)) return false;
    if (events.empty() && reminders.empty() && report.leftOut > 0) {
        // Every item was left out: nothing was imported, which is no success (and no
        // subscription is emptied for it).
        if (result) {
            *result = {};
            result->leftOut = report.leftOut;
            result->warnings = report.inFileOrder();
        }
        return fail(error, path + ": no event or to-do in it could be read (" + std::to_string(report.leftOut) +
                               (report.leftOut == 1 ? " item" : " items") + " left out)");
    }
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
                if (pr.reminder->startDateComponents) rename(pr.reminder->startDateComponents->timeZone);
                if (pr.reminder->dueDateComponents) rename(pr.reminder->dueDateComponents->timeZone);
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
        item.editRecord().externalIdentifier = EKNewIdentifier();
        ++copies;
    };
    // Of the versions of an item in the file (a file its owner edited and exported again), the
    // newest keeps the UID, and its changed occurrences join it; older ones come in as copies.
    // Their new UIDs are made of what they hold in a subscription, so that each refresh of an
    // unchanged feed finds them again.
    long olderVersions = 0;
    std::map<std::string, int> versionsOf; // older versions by UID, so far
    auto asOlderVersion = [&](EKCalendarItem& item, const std::string& content) {
        const std::string uid = item.record().externalIdentifier;
        item.editRecord().externalIdentifier =
            options.subscribed ? EKContentIdentifier(uid + "\n" + content + "\n" + std::to_string(++versionsOf[uid]))
                               : EKNewIdentifier();
        ++olderVersions;
    };
    auto eventContent = [](const ParsedEvent& pe) {
        const EKEvent& e = *pe.event;
        std::string text = e.title + "\n" + std::to_string(e.startDate.timeIntervalSinceReferenceDate()) + "\n" +
                           std::to_string(e.endDate.timeIntervalSinceReferenceDate());
        for (const auto& r : e.recurrenceRules()) text += "\n" + r->iCalendarRuleTextWithoutEnd();
        return text;
    };
    auto toDoContent = [](const ParsedReminder& pr) {
        const EKReminder& r = *pr.reminder;
        std::string text = r.title;
        if (const auto& due = r.dueDateComponents)
            text += "\n" + std::to_string(due->year) + "-" + std::to_string(due->month) + "-" + std::to_string(due->day) +
                    " " + std::to_string(due->hour) + ":" + std::to_string(due->minute);
        for (const auto& rule : r.recurrenceRules()) text += "\n" + rule->iCalendarRuleTextWithoutEnd();
        return text;
    };
    // An item of a feed without UID is the one of the same summary, start and rule at the next
    // refresh: its UID is made of those.
    if (options.subscribed) {
        for (auto& pe : events)
            if (pe.madeUID) pe.event->editRecord().externalIdentifier = pe.uid = EKContentIdentifier(eventContent(pe));
        for (auto& pr : reminders)
            if (pr.madeUID) pr.reminder->editRecord().externalIdentifier = pr.uid = EKContentIdentifier(toDoContent(pr));
    }
    // A repeating changed occurrence whose series is in neither the file nor the calendar is read
    // as that series (a file of another program's that names the first occurrence it holds).
    std::set<std::string> inFile;
    for (const auto& pe : events)
        if (!pe.recurrenceID) inFile.insert(pe.uid);
    for (auto& pe : events)
        if (pe.recurrenceID && pe.event->hasRecurrenceRules() && !inFile.count(pe.uid) && !held[pe.uid].series) {
            report.warn(pe.line, "RECURRENCE-ID",
                        "a changed occurrence that repeats, whose series is in neither the file nor the calendar, and it "
                        "was read as the series");
            pe.recurrenceID.reset();
            inFile.insert(pe.uid);
        }
    std::map<std::string, const ParsedEvent*> newest;
    for (const auto& pe : events) {
        if (pe.recurrenceID) continue;
        auto [at, first] = newest.emplace(pe.uid, &pe);
        if (!first && !(pe.revision < at->second->revision)) at->second = &pe;
    }
    // Extra occurrences are the series' own (an exception date of the file taking them away),
    // also of an event without a rule, which they make a series of its start and its extra
    // dates; they are in place before its changed occurrences, which may name them.
    auto addExtraDates = [&](ParsedEvent& pe) {
        std::vector<std::pair<NSDate, NSDate>> dates;
        for (auto& d : pe.rdates)
            if (std::find(pe.exdates.begin(), pe.exdates.end(), d.first) == pe.exdates.end()) dates.push_back(d);
        if (!EKAddExtraDates(*store, *pe.event, dates).empty()) {
            pe.event->seriesHasExtraDates_ = true;
            pe.event->occurrenceDate_ = pe.event->startDate;
        }
    };
    // Series and single events first, then the changed occurrences of the series.
    std::map<std::string, ParsedEvent*> series; // by UID as written: the newest of the file
    std::vector<ParsedEvent*> masters;
    long count = 0;
    for (auto& pe : events) {
        if (pe.recurrenceID) continue;
        const Held& h = held[pe.uid];
        const bool older = newest.at(pe.uid) != &pe;
        const bool copy = older || h.series || h.single;
        if (older) asOlderVersion(*pe.event, eventContent(pe));
        else if (copy) asCopy(*pe.event);
        pe.event->calendar = eventCal;
        if (!store->saveEventSpanCommitError(pe.event, EKSpanFutureEvents, false, error))
            return undo("line " + std::to_string(pe.line), error);
        if (!older) series.emplace(pe.uid, &pe);
        masters.push_back(&pe);
        ++count;
        addExtraDates(pe);
        // Changed occurrences an earlier file brought without this series join it.
        if (!copy && pe.event->repeats())
            for (auto& orphan : h.orphans)
                if (auto o = EKOccurrenceOfSeries(*store, *pe.event, placeInSeries(*pe.event, *orphan->record().missingSeriesOccurrence))) {
                    takeChanges(*o, *orphan);
                    if (!store->saveEventSpanCommitError(o, EKSpanThisEvent, false, error) ||
                        !store->removeEventSpanCommitError(orphan, EKSpanThisEvent, false, error))
                        return undo("line " + std::to_string(pe.line), error);
                }
    }
    // Detached occurrences without series, by UID and place: the calendar's and the file's.
    std::set<std::pair<std::string, NSDate>> orphanPlaces;
    for (auto& [uid, h] : held)
        for (auto& o : h.orphans) orphanPlaces.emplace(uid, *o->record().missingSeriesOccurrence);
    for (auto& pe : events) {
        if (!pe.recurrenceID) continue;
        // A changed occurrence is one occurrence: what would repeat it is not stored.
        for (const auto& [line, rule] : pe.ruleLines)
            report.warn(line, "RRULE", "a changed occurrence repeats by no rule of its own, and its rule " + excerpt(rule) +
                                           " was left out");
        for (const auto& [line, name] : pe.dateLines)
            report.warn(line, name, "a changed occurrence has no dates of its own, and this line was left out");
        pe.event->editRecord().rules.clear();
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
        if (of && of->repeats()) occurrence = EKOccurrenceOfSeries(*store, *of, rid);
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
                // Its series is nowhere: a detached occurrence of its own, which keeps its place
                // as it was written (a series that comes later is written so).
                pe.event->editRecord().missingSeriesOccurrence = momentOf(*pe.recurrenceID);
                // Its RECURRENCE-ID line is kept, so that it is written in the form read where
                // that names the same instant in a zone the written file defines.
                if (const std::string kept = pe.event->keptLines(); !pe.ridLine.empty())
                    pe.event->keptLines_ = kept.empty() ? pe.ridLine : kept + "\n" + pe.ridLine;
                if (!orphanPlaces.emplace(pe.uid, *pe.event->record().missingSeriesOccurrence).second) asCopy(*pe.event);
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
        if (!pe->exdates.empty() && !e->hasRecurrenceRules() && pe->rdates.empty())
            for (const auto& [line, name] : pe->dateLines)
                if (name == std::string_view("EXDATE"))
                    report.warn(line, name, "the event does not repeat, and this line was left out");
        if (pe->exdates.empty() || !e->repeats()) continue;
        // One that takes away nothing is kept, and written back (at the clock time written).
        std::vector<std::pair<NSDate, std::optional<NSDate>>> places;
        for (auto& d : pe->exdates) {
            auto clock = pe->exdateClocks.find(d);
            places.emplace_back(d, clock != pe->exdateClocks.end() ? std::optional<NSDate>(clock->second) : std::nullopt);
        }
        EKTakeAwayOccurrences(*store, *e, places);
    }
    std::map<std::string, const ParsedReminder*> newestToDo;
    for (const auto& pr : reminders) {
        auto [at, first] = newestToDo.emplace(pr.uid, &pr);
        if (!first && !(pr.revision < at->second->revision)) at->second = &pr;
    }
    for (auto& pr : reminders) {
        if (newestToDo.at(pr.uid) != &pr) {
            asOlderVersion(*pr.reminder, toDoContent(pr));
        } else if (held[pr.uid].reminder) {
            asCopy(*pr.reminder);
        }
        pr.reminder->calendar = reminderList;
        if (!store->saveReminderCommitError(pr.reminder, false, error)) return undo("", error);
    }
    EKRefresh::Counts changes;
    if (!mirrored.empty()) changes = EKFinishRefresh(*store, refresh);
    // The calendar's own properties the calendar and list do not hold yet come in with the
    // items, in their commit: both or neither.
    for (const Ref<EKCalendar>& c : {eventCal, reminderList}) {
        if (!c) continue;
        std::string kept = withMissingLines(c->keptProperties_, calendarLines, keptZones);
        if (kept == c->keptProperties_) continue;
        c->keptProperties_ = std::move(kept);
        if (!EKEventStoreStageCalendar(store, c, error)) return undo("", error);
    }
    if (!store->commit(error)) return undo("", error);
    if (result) {
        *result = {};
        result->events = count;
        result->reminders = (long)reminders.size();
        result->leftOut = report.leftOut;
        result->copies = copies;
        result->olderVersions = olderVersions;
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

} // namespace

bool EKICalendarImportText(const Ref<EKEventStore>& store, const std::string& text, const std::string& path,
                           const EKICalendarImportOptions& options, EKICalendarImportResult* result, NSError* error) {
    // Two imports that make one calendar at once: the one that commits second reads the file
    // again and imports it into the calendar the first made, where its items are what they are
    // to any import into that calendar (copies of the UIDs it holds, or a subscription's
    // refresh). A few rounds, in case that calendar goes again meanwhile.
    // A store made before is checked at its first open, which comes once the file has been
    // read: the check runs meanwhile, and its verdict still comes before anything is written.
    EKEventStoreCheckBeside(*store);
    for (int round = 1;; ++round) {
        NSError failure;
        if (importTextOnce(store, text, path, options, result, &failure)) return true;
        if (failure.code != EKErrorCalendarMadeElsewhere || failure.domain != EKErrorDomain || round == 3) {
            if (error) *error = std::move(failure);
            return false;
        }
    }
}
