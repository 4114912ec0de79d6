// iCalendar files in and out of the store.
//
// Reading: the file is unfolded into content lines that remember their physical line (a line
// that is not UTF-8 is read as Windows-1252), the BEGIN/END structure is checked, and each
// property of an event, to-do or alarm is read by libical on its own, so an error names the
// line it is on. Zones: a TZID that names a zone of the time-zone database is used as it is;
// any other needs its VTIMEZONE in the file, which ICU reads to place the times, and the event
// keeps the database zone that matches it (its X-LIC-LOCATION, the end of its name, or the
// same offsets), else a fixed offset. A time with neither TZID nor Z is a clock time of the
// calendar's X-WR-TIMEZONE when that names a zone known the same way, else floating; days
// stay days. Everything is read before anything is stored; the items are then saved without
// committing and committed once, so a broken file stores nothing.
//
// Writing: libical builds and folds the text; zones are written as VTIMEZONE by ICU, from the
// year of the zone's first event on. The output depends only on the stored items.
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
#include "eventkit/EKEventStore.h"
#include "eventkit/EKInternal.h"
#include "foundation/NSFileManager.h"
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
};

struct ReadError {
    int line;
    std::string what;
};

std::string upper(std::string s) {
    for (auto& c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

std::string propertyName(const std::string& line) {
    size_t end = line.find_first_of(";:");
    return upper(line.substr(0, end));
}

// A content line as UTF-8: a line that is not UTF-8 is taken as Windows-1252, the code page
// older desktop programs write without saying so.
void toUTF8(std::string* line) {
    if (isValidUTF8(*line)) return;
    std::string converted;
    icu::UnicodeString(line->data(), (int32_t)line->size(), "windows-1252").toUTF8String(converted);
    *line = std::move(converted);
}

// Content lines of the text, unfolded, with their first physical line.
std::vector<Line> unfold(const std::string& text) {
    std::vector<Line> out;
    int number = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        std::string physical = text.substr(i, j - i);
        if (!physical.empty() && physical.back() == '\r') physical.pop_back();
        // The byte-order mark of the file, or of each file of files joined together.
        if (physical.compare(0, 3, "\xEF\xBB\xBF") == 0) physical.erase(0, 3);
        ++number;
        i = j + 1;
        if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t') && !out.empty()) {
            out.back().text += physical.substr(1);
            continue;
        }
        if (physical.empty()) continue;
        out.push_back({number, physical, ""});
    }
    for (auto& l : out) {
        toUTF8(&l.text);
        l.name = propertyName(l.text);
    }
    return out;
}

bool buildTree(const std::vector<Line>& lines, Block* root, ReadError* error) {
    std::vector<Block*> stack{root};
    int last = lines.empty() ? 1 : lines.back().number;
    for (const auto& l : lines) {
        if (l.name == "BEGIN") {
            Block b;
            b.kind = upper(l.text.substr(6));
            b.begin = l.number;
            stack.back()->children.push_back(std::move(b));
            stack.push_back(&stack.back()->children.back());
        } else if (l.name == "END") {
            std::string kind = upper(l.text.substr(4));
            if (stack.size() == 1 || stack.back()->kind != kind) {
                *error = {l.number, stack.size() == 1 ? "END:" + kind + " without BEGIN:" + kind
                                                      : "END:" + kind + " where END:" + stack.back()->kind + " was expected"};
                return false;
            }
            stack.pop_back();
        } else {
            if (stack.size() == 1) {
                *error = {l.number, "text outside of BEGIN:VCALENDAR"};
                return false;
            }
            stack.back()->lines.push_back(l);
        }
    }
    if (stack.size() > 1) {
        *error = {last, "missing END:" + stack.back()->kind + " (BEGIN:" + stack.back()->kind + " on line " +
                            std::to_string(stack.back()->begin) + ")"};
        return false;
    }
    return true;
}

// One property read by libical; owned.
struct Property {
    icalproperty* p = nullptr;
    int line = 0;
    ~Property() {
        if (p) icalproperty_free(p);
    }
    Property() = default;
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    Property(Property&& o) noexcept : p(o.p), line(o.line) { o.p = nullptr; }
};

std::string parameter(icalproperty* p, icalparameter_kind kind) {
    icalparameter* par = icalproperty_get_first_parameter(p, kind);
    if (!par) return "";
    const char* v = icalparameter_as_ical_string(par);
    if (!v) return "";
    std::string s = v;
    auto eq = s.find('=');
    s = eq == std::string::npos ? s : s.substr(eq + 1);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

std::string xParameterValue(const Line& l) {
    auto colon = l.text.find(':');
    return colon == std::string::npos ? "" : l.text.substr(colon + 1);
}

// The text of an X- property with the escapes of a TEXT value undone: libical escapes
// backslashes and line breaks when it writes one, other writers commas and semicolons too.
std::string xText(const Line& l) {
    const std::string raw = xParameterValue(l);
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

// Times of a file: zone names resolved once.
class Zones {
public:
    explicit Zones(const Block& calendar) {
        for (const auto& l : calendar.lines)
            if (l.name == "X-WR-TIMEZONE" && calendarZone_.empty()) calendarZone_ = unquoted(xParameterValue(l));
        for (const auto& c : calendar.children)
            if (c.kind == "VTIMEZONE") {
                std::string tzid, location, text = "BEGIN:VTIMEZONE\r\n";
                addLines(c, &text, &tzid, &location);
                text += "END:VTIMEZONE\r\n";
                defined_[tzid] = {text, location, c.begin};
            }
    }

    // The store's zone name for a TZID and the ICU zone to place times with; false: unknown.
    bool resolve(const std::string& tzid, int year, std::string* name, const icu::TimeZone** zone, std::string* why) {
        auto hit = cache_.find(tzid);
        if (hit != cache_.end()) {
            *name = hit->second.name;
            *zone = hit->second.zone.get();
            return true;
        }
        Resolved r;
        auto def = defined_.find(tzid);
        // Without its VTIMEZONE, a name that stands for a zone of the database.
        std::string known = def == defined_.end() ? databaseNameOf(tzid) : "";
        if (auto z = NSTimeZone::timeZoneWithName(tzid); z && isDatabaseZone(tzid)) {
            r.name = tzid;
            r.zone.reset(z->icuTimeZone().clone());
        } else if (!known.empty()) {
            r.name = known;
            r.zone.reset(NSTimeZone::timeZoneWithName(known)->icuTimeZone().clone());
        } else {
            if (def == defined_.end()) {
                *why = "unknown time zone " + tzid + " (no VTIMEZONE for it)";
                return false;
            }
            UErrorCode status = U_ZERO_ERROR;
            icu::VTimeZone* vtz = icu::VTimeZone::createVTimeZone(icu::UnicodeString::fromUTF8(def->second.text), status);
            if (U_FAILURE(status) || !vtz) {
                delete vtz;
                *why = "cannot read the VTIMEZONE of " + tzid;
                return false;
            }
            r.zone.reset(vtz);
            r.name = matchDatabaseZone(tzid, def->second.location, *vtz, year);
        }
        auto& slot = cache_[tzid];
        slot = std::move(r);
        *name = slot.name;
        *zone = slot.zone.get();
        return true;
    }

    // The calendar's own zone (X-WR-TIMEZONE), which times without a zone of their own are
    // clock times of, when it is one a TZID could name; false: there is none, and such times
    // stay floating.
    bool resolveCalendarZone(int year, std::string* name, const icu::TimeZone** zone) {
        if (calendarZone_.empty() || calendarZoneUnknown_) return false;
        std::string why;
        if (resolve(calendarZone_, year, name, zone, &why)) return true;
        calendarZoneUnknown_ = true;
        return false;
    }

private:
    struct Defined {
        std::string text, location;
        int line;
    };
    struct Resolved {
        std::string name;
        std::unique_ptr<icu::TimeZone> zone;
    };
    std::map<std::string, Defined> defined_;
    std::map<std::string, Resolved> cache_;
    std::string calendarZone_;
    bool calendarZoneUnknown_ = false;

    // The text without the spaces and quotes around it.
    static std::string unquoted(std::string s) {
        const char* space = " \t\"";
        s.erase(0, s.find_first_not_of(space));
        s.erase(s.find_last_not_of(space) + 1);
        return s;
    }

    static void addLines(const Block& b, std::string* text, std::string* tzid, std::string* location) {
        for (const auto& l : b.lines) {
            *text += l.text + "\r\n";
            if (l.name == "TZID" && tzid->empty()) *tzid = xParameterValue(l);
            if (l.name == "X-LIC-LOCATION") *location = xParameterValue(l);
        }
        for (const auto& c : b.children) {
            *text += "BEGIN:" + c.kind + "\r\n";
            addLines(c, text, tzid, location);
            *text += "END:" + c.kind + "\r\n";
        }
    }

    // The database zone a name of another kind stands for: "/example.org/20260101_1/Europe/Berlin"
    // (its last two parts), or the name another system gives a zone ("W. Europe Standard
    // Time"); "" when there is none.
    static std::string databaseNameOf(const std::string& tzid) {
        auto known = [](const std::string& name) { return isDatabaseZone(name) && NSTimeZone::timeZoneWithName(name); };
        auto slash = tzid.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            auto before = tzid.rfind('/', slash - 1);
            std::string tail = tzid.substr(before == std::string::npos ? 0 : before + 1);
            if (known(tail)) return tail;
        }
        icu::UnicodeString id;
        UErrorCode status = U_ZERO_ERROR;
        icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(tzid), nullptr, id, status);
        std::string windows;
        if (U_SUCCESS(status)) id.toUTF8String(windows);
        return known(windows) ? windows : "";
    }

    static bool isDatabaseZone(const std::string& name) {
        if (name == "UTC" || name == "GMT") return true;
        return name.find('/') != std::string::npos && name.front() != '/';
    }

    // The database zone with the same offsets in the year of its first use.
    static std::string matchDatabaseZone(const std::string& tzid, const std::string& location, const icu::TimeZone& vtz,
                                         int year) {
        auto sameOffsets = [&](const icu::TimeZone& z) {
            for (int y : {year})
                for (int month : {1, 4, 7, 10}) {
                    UDate t = (EKStoredFromWall({y, month, 15, 12, 0, 0}) + NSTimeIntervalSince1970) * 1000.0;
                    int32_t r1, d1, r2, d2;
                    UErrorCode s = U_ZERO_ERROR;
                    vtz.getOffset(t, false, r1, d1, s);
                    z.getOffset(t, false, r2, d2, s);
                    if (U_FAILURE(s) || r1 + d1 != r2 + d2) return false;
                }
            return true;
        };
        auto accept = [&](const std::string& name) {
            if (name.empty() || !isDatabaseZone(name)) return false;
            auto z = NSTimeZone::timeZoneWithName(name);
            return z && sameOffsets(z->icuTimeZone());
        };
        if (accept(location)) return location;
        if (std::string known = databaseNameOf(tzid); accept(known)) return known;
        // Of the zones with the same offsets, the device's own before the first by name.
        if (auto device = NSTimeZone::defaultTimeZone(); device && accept(device->name())) return device->name();
        for (const auto& name : NSTimeZone::knownTimeZoneNames())
            if (accept(name)) return name;
        int32_t raw, dst;
        UErrorCode s = U_ZERO_ERROR;
        vtz.getOffset(icu::Calendar::getNow(), false, raw, dst, s);
        auto fixed = NSTimeZone::timeZoneForSecondsFromGMT(raw / 1000);
        return fixed ? fixed->name() : "UTC";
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

bool readTime(icalproperty* p, icaltimetype t, Zones& zones, Time* out, std::string* why) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t) || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > icaltime_days_in_month(t.month, t.year)) {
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
    std::string tzid = parameter(p, ICAL_TZID_PARAMETER);
    std::string name;
    const icu::TimeZone* zone = nullptr;
    if (tzid.empty()) {
        if (!zones.resolveCalendarZone(t.year, &name, &zone)) {
            out->tz = "";
            out->stored = wall;
            return true;
        }
    } else if (!zones.resolve(tzid, t.year, &name, &zone, why)) {
        return false;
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

// The properties of one component, read and checked.
struct Component {
    const Block* block = nullptr;
    std::vector<Property> props;
    std::map<std::string, std::vector<const Line*>> xlines; // X- properties of ours, raw

    icalproperty* first(icalproperty_kind kind, int* line = nullptr) const {
        for (auto& p : props)
            if (icalproperty_isa(p.p) == kind) {
                if (line) *line = p.line;
                return p.p;
            }
        return nullptr;
    }
    std::vector<const Property*> all(icalproperty_kind kind) const {
        std::vector<const Property*> out;
        for (auto& p : props)
            if (icalproperty_isa(p.p) == kind) out.push_back(&p);
        return out;
    }
};

// Where a content line's value starts: after the first colon outside quoted parameter values.
size_t valueColon(const std::string& text) {
    bool quoted = false;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '"') quoted = !quoted;
        else if (text[k] == ':' && !quoted) return k;
    }
    return std::string::npos;
}

// A line of EXDATE or RDATE may list several dates, of which libical reads only the first
// when given the line alone: one line for each.
std::vector<std::string> oneValueEach(const Line& l) {
    if (l.name != "EXDATE" && l.name != "RDATE") return {l.text};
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

bool readComponent(const Block& b, Component* c, ReadError* error) {
    c->block = &b;
    for (const auto& l : b.lines) {
        if (l.name == "X-LIC-ERROR") {
            *error = {l.number, "the file says it holds an error: " + xParameterValue(l)};
            return false;
        }
        if (l.name.rfind("X-", 0) == 0) {
            c->xlines[l.name].push_back(&l);
            continue;
        }
        // Only what the store keeps is read; other properties are ignored.
        static const std::set<std::string> kRead = {
            "DTSTART", "DTEND", "DURATION", "DUE", "SUMMARY", "LOCATION", "DESCRIPTION", "URL", "UID", "RRULE",
            "EXDATE", "RDATE", "RECURRENCE-ID", "STATUS", "TRANSP", "CREATED", "LAST-MODIFIED", "DTSTAMP", "PRIORITY",
            "COMPLETED", "TRIGGER"};
        if (!kRead.count(l.name)) continue;
        // Writers give an event without a title, place or notes an empty SUMMARY, LOCATION or
        // DESCRIPTION, of which libical reads no property: a property without a value is
        // taken as absent.
        if (size_t colon = valueColon(l.text);
            colon != std::string::npos && l.text.find_first_not_of(" \t", colon + 1) == std::string::npos)
            continue;
        for (const std::string& text : oneValueEach(l)) {
            icalerror_clear_errno();
            icalproperty* p = icalproperty_new_from_string(text.c_str());
            bool bad = !p || icalerrno != ICAL_NO_ERROR;
            if (p && icalproperty_get_first_parameter(p, ICAL_XLICERRORTYPE_PARAMETER)) bad = true;
            if (p && icalproperty_isa(p) == ICAL_XLICERROR_PROPERTY) bad = true;
            icalerror_clear_errno();
            if (bad) {
                if (p) icalproperty_free(p);
                *error = {l.number, "cannot read " + l.name};
                return false;
            }
            if (icalproperty_isa(p) == ICAL_RRULE_PROPERTY) {
                struct icalrecurrencetype r = icalproperty_get_rrule(p);
                if (r.freq == ICAL_NO_RECURRENCE || r.freq < ICAL_DAILY_RECURRENCE) {
                    icalproperty_free(p);
                    *error = {l.number, r.freq == ICAL_NO_RECURRENCE ? "cannot read RRULE" : "RRULE repeats more often than daily"};
                    return false;
                }
            }
            Property prop;
            prop.p = p;
            prop.line = l.number;
            c->props.push_back(std::move(prop));
        }
    }
    return true;
}

std::optional<std::string> textOf(const Component& c, icalproperty_kind kind) {
    icalproperty* p = c.first(kind);
    if (!p) return std::nullopt;
    const char* v = icalvalue_get_text(icalproperty_get_value(p));
    if (kind == ICAL_URL_PROPERTY) v = icalproperty_get_url(p);
    return std::string(v ? v : "");
}

// `length`: seconds from the item's start to its end, for triggers related to the end (the
// store keeps offsets from the start).
bool readAlarms(const Block& item, Zones& zones, double length, std::vector<Ref<EKAlarm>>* out, ReadError* error) {
    for (const auto& child : item.children) {
        if (child.kind != "VALARM") continue;
        // ACTION:NONE (RFC 9074) is an alarm that never goes off, which writers keep as a
        // stand-in for "no alarm", with a trigger in the past: nothing to bring in.
        if (std::any_of(child.lines.begin(), child.lines.end(),
                        [](const Line& l) { return l.name == "ACTION" && upper(xParameterValue(l)) == "NONE"; }))
            continue;
        Component a;
        if (!readComponent(child, &a, error)) return false;
        int line = child.begin;
        icalproperty* trig = a.first(ICAL_TRIGGER_PROPERTY, &line);
        auto alarm = std::make_shared<EKAlarm>();
        if (trig) {
            struct icaltriggertype t = icalproperty_get_trigger(trig);
            if (!icaltime_is_null_time(t.time)) {
                Time at;
                std::string why;
                if (!readTime(trig, t.time, zones, &at, &why)) {
                    *error = {line, "TRIGGER: " + why};
                    return false;
                }
                alarm->absoluteDate = momentOf(at);
            } else {
                alarm->relativeOffset = icaldurationtype_as_int(t.duration);
                icalparameter* related = icalproperty_get_first_parameter(trig, ICAL_RELATED_PARAMETER);
                if (related && icalparameter_get_related(related) == ICAL_RELATED_END) alarm->relativeOffset += length;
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
    return true;
}

// RRULE text of the store from a property, with UNTIL as a clock time of the item's zone.
std::string storedRule(icalproperty* p, const Time& start) {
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

struct ParsedEvent {
    Ref<EKEvent> event;
    std::string uid;
    std::optional<Time> recurrenceID;
    int line = 0;
    std::vector<NSDate> exdates;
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
        if (!t.tz.empty()) c.timeZone = NSTimeZone::timeZoneWithName(t.tz);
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
    auto utc = [](icalproperty* p, icaltimetype t) -> std::optional<NSDate> {
        (void)p;
        if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return std::nullopt;
        return NSDate::dateWithTimeIntervalSinceReferenceDate(wallOf(t));
    };
    if (icalproperty* p = c.first(ICAL_CREATED_PROPERTY)) item.creationDate_ = utc(p, icalproperty_get_created(p));
    if (icalproperty* p = c.first(ICAL_LASTMODIFIED_PROPERTY)) item.lastModifiedDate_ = utc(p, icalproperty_get_lastmodified(p));
    else if (icalproperty* p = c.first(ICAL_DTSTAMP_PROPERTY)) item.lastModifiedDate_ = utc(p, icalproperty_get_dtstamp(p));
    item.keepDates_ = true;
}

// What an event and a to-do read alike: the identifier, the kept dates and the texts.
void readItem(const Component& c, const std::string& uid, EKCalendarItem& item) {
    item.externalIdentifier_ = uid;
    readDates(c, item);
    item.title = textOf(c, ICAL_SUMMARY_PROPERTY).value_or("");
    item.location = textOf(c, ICAL_LOCATION_PROPERTY);
    item.notes = textOf(c, ICAL_DESCRIPTION_PROPERTY);
    item.URL = textOf(c, ICAL_URL_PROPERTY);
}

bool fail(NSError* error, const std::string& path, int line, const std::string& what) {
    NSErrorSet(error, EKErrorDomain, EKErrorInternalFailure, path + ":" + std::to_string(line) + ": " + what);
    return false;
}

bool parseFile(const std::string& path, const std::string& text, const Ref<EKEventStore>& store,
               std::vector<ParsedEvent>* events, std::vector<ParsedReminder>* reminders, std::string* calName,
               NSError* error) {
    Block root;
    ReadError re{1, ""};
    if (!buildTree(unfold(text), &root, &re)) return fail(error, path, re.line, re.what);
    // A file may hold several calendars one after the other (files joined together): the
    // items of each, with the zones of its own.
    std::vector<const Block*> calendars;
    for (const auto& c : root.children)
        if (c.kind == "VCALENDAR") calendars.push_back(&c);
    if (calendars.empty()) return fail(error, path, 1, "no BEGIN:VCALENDAR");
    for (const Block* cal : calendars)
        for (const auto& l : cal->lines)
            if (l.name == "X-WR-CALNAME" && calName->empty()) *calName = xText(l);
    std::lock_guard<std::recursive_mutex> g(EKLibicalLock());
    for (const Block* cal : calendars) {
        Zones zones(*cal);
        for (const auto& b : cal->children) {
            if (b.kind != "VEVENT" && b.kind != "VTODO") continue;
            Component c;
            if (!readComponent(b, &c, &re)) return fail(error, path, re.line, re.what);
            std::string why;
            int line = b.begin;
            auto uidText = textOf(c, ICAL_UID_PROPERTY);
            std::string uid = uidText && !uidText->empty() ? *uidText : EKNewIdentifier();
            if (b.kind == "VEVENT") {
                icalproperty* ds = c.first(ICAL_DTSTART_PROPERTY, &line);
                if (!ds) return fail(error, path, b.begin, "VEVENT without DTSTART");
                Time start;
                if (!readTime(ds, icalproperty_get_dtstart(ds), zones, &start, &why)) return fail(error, path, line, "DTSTART: " + why);
                Time end = start;
                int endLine = line;
                if (icalproperty* de = c.first(ICAL_DTEND_PROPERTY, &endLine)) {
                    if (!readTime(de, icalproperty_get_dtend(de), zones, &end, &why)) return fail(error, path, endLine, "DTEND: " + why);
                } else if (icalproperty* du = c.first(ICAL_DURATION_PROPERTY, &endLine)) {
                    struct icaldurationtype d = icalproperty_get_duration(du);
                    end.stored = start.stored + icaldurationtype_as_int(d);
                    if (!start.tz.empty() && (d.days || d.weeks)) {
                        // Days and weeks are of the calendar: the same clock time that many days
                        // on, also over a change to or from summer time; hours are exact.
                        auto zone = EKZoneOfRow(start.tz);
                        const int days = (d.is_neg ? -1 : 1) * (int)(d.days + 7 * d.weeks);
                        const double exact = icaldurationtype_as_int(d) - days * 86400.0;
                        end.stored = EKMomentOfWall(EKWallOfMoment(start.stored, *zone) + days * 86400.0, *zone) + exact;
                    }
                } else if (start.isDate) {
                    end.stored = start.stored + 86400;
                }
                if (momentOf(end) < momentOf(start)) return fail(error, path, endLine, "the event ends before it starts");
                auto e = EKEvent::eventWithEventStore(store);
                readItem(c, uid, *e);
                e->allDay = start.isDate;
                e->timeZone = start.tz.empty() ? nullptr : NSTimeZone::timeZoneWithName(start.tz);
                e->startDate = momentOf(start);
                e->endDate = momentOf(end);
                if (icalproperty* tr = c.first(ICAL_TRANSP_PROPERTY))
                    e->availability = icalproperty_get_transp(tr) == ICAL_TRANSP_TRANSPARENT ? EKEventAvailabilityFree
                                                                                              : EKEventAvailabilityBusy;
                if (icalproperty* st = c.first(ICAL_STATUS_PROPERTY)) {
                    auto s = icalproperty_get_status(st);
                    e->status = s == ICAL_STATUS_CONFIRMED ? EKEventStatusConfirmed
                                : s == ICAL_STATUS_TENTATIVE ? EKEventStatusTentative
                                : s == ICAL_STATUS_CANCELLED ? EKEventStatusCanceled
                                                             : EKEventStatusNone;
                }
                std::vector<Ref<EKRecurrenceRule>> rules;
                for (auto* p : c.all(ICAL_RRULE_PROPERTY)) {
                    auto rule = EKRuleFromStoredText(storedRule(p->p, start), start.tz, &why);
                    if (!rule) return fail(error, path, p->line, "RRULE: " + why);
                    rules.push_back(rule);
                }
                e->rules_ = rules;
                if (!readAlarms(b, zones, momentOf(end).timeIntervalSinceDate(momentOf(start)), &e->alarms_, &re)) return fail(error, path, re.line, re.what);
                ParsedEvent pe{e, uid, std::nullopt, b.begin, {}, {}};
                int ridLine = b.begin;
                if (icalproperty* rid = c.first(ICAL_RECURRENCEID_PROPERTY, &ridLine)) {
                    Time r;
                    if (!readTime(rid, icalproperty_get_recurrenceid(rid), zones, &r, &why))
                        return fail(error, path, ridLine, "RECURRENCE-ID: " + why);
                    pe.recurrenceID = r;
                }
                // Exception dates, as occurrence starts of the series.
                std::vector<NSDate> exdates;
                for (auto* p : c.all(ICAL_EXDATE_PROPERTY)) {
                    Time x;
                    if (!readTime(p->p, icalproperty_get_exdate(p->p), zones, &x, &why)) return fail(error, path, p->line, "EXDATE: " + why);
                    if (x.isDate && !start.isDate) {
                        // A day: the occurrence of that day at the series' clock time.
                        EKWall w = x.wall;
                        EKWall s = clockOf(start);
                        w.hour = s.hour, w.minute = s.minute, w.second = s.second;
                        double wall = EKStoredFromWall(w);
                        x.stored = start.tz.empty() ? wall : EKMomentOfWall(wall, *EKZoneOfRow(start.tz));
                        x.tz = start.tz;
                    }
                    exdates.push_back(momentOf(x));
                }
                pe.exdates = std::move(exdates);
                // Extra occurrences, with the event's length unless a period gives their own.
                for (auto* p : c.all(ICAL_RDATE_PROPERTY)) {
                    struct icaldatetimeperiodtype dp = icalproperty_get_rdate(p->p);
                    const bool isPeriod = icaltime_is_null_time(dp.time);
                    Time x, xEnd;
                    if (!readTime(p->p, isPeriod ? dp.period.start : dp.time, zones, &x, &why))
                        return fail(error, path, p->line, "RDATE: " + why);
                    if (x.isDate != start.isDate)
                        return fail(error, path, p->line, start.isDate ? "RDATE: a time for an all-day event" : "RDATE: a day for a timed event");
                    NSDate from = momentOf(x);
                    NSDate to = from.dateByAddingTimeInterval(momentOf(end).timeIntervalSinceDate(momentOf(start)));
                    if (isPeriod && !icaltime_is_null_time(dp.period.end)) {
                        if (!readTime(p->p, dp.period.end, zones, &xEnd, &why)) return fail(error, path, p->line, "RDATE: " + why);
                        to = momentOf(xEnd);
                    } else if (isPeriod) {
                        to = from.dateByAddingTimeInterval(icaldurationtype_as_int(dp.period.duration));
                    }
                    if (to < from) return fail(error, path, p->line, "RDATE: the occurrence ends before it starts");
                    pe.rdates.emplace_back(from, to);
                }
                events->push_back(std::move(pe));
            } else {
                auto r = EKReminder::reminderWithEventStore(store);
                readItem(c, uid, *r);
                Time due;
                bool hasDue = false;
                if (icalproperty* d = c.first(ICAL_DUE_PROPERTY, &line)) {
                    if (!readTime(d, icalproperty_get_due(d), zones, &due, &why)) return fail(error, path, line, "DUE: " + why);
                    r->dueDateComponents = componentsOf(due);
                    if (!due.tz.empty()) r->timeZone = NSTimeZone::timeZoneWithName(due.tz);
                    hasDue = true;
                }
                if (icalproperty* s = c.first(ICAL_DTSTART_PROPERTY, &line)) {
                    Time st;
                    if (!readTime(s, icalproperty_get_dtstart(s), zones, &st, &why)) return fail(error, path, line, "DTSTART: " + why);
                    r->startDateComponents = componentsOf(st);
                }
                if (icalproperty* p = c.first(ICAL_PRIORITY_PROPERTY)) r->priority = std::clamp(icalproperty_get_priority(p), 0, 9);
                bool completed = false;
                if (icalproperty* st = c.first(ICAL_STATUS_PROPERTY)) completed = icalproperty_get_status(st) == ICAL_STATUS_COMPLETED;
                if (icalproperty* cp = c.first(ICAL_COMPLETED_PROPERTY, &line)) {
                    Time done;
                    if (!readTime(cp, icalproperty_get_completed(cp), zones, &done, &why)) return fail(error, path, line, "COMPLETED: " + why);
                    r->setCompletionDate(momentOf(done));
                } else if (completed) {
                    r->setCompleted(true);
                }
                for (auto* p : c.all(ICAL_RRULE_PROPERTY)) {
                    if (!hasDue) return fail(error, path, p->line, "a repeating to-do needs a DUE date");
                    auto rule = EKRuleFromStoredText(storedRule(p->p, due), due.tz, &why);
                    if (!rule) return fail(error, path, p->line, "RRULE: " + why);
                    r->rules_.push_back(rule);
                }
                if (!readAlarms(b, zones, 0, &r->alarms_, &re)) return fail(error, path, re.line, re.what);
                reminders->push_back({r, uid});
            }
        }
    }
    return true;
}

Ref<EKCalendar> findOrMakeCalendar(const Ref<EKEventStore>& store, EKEntityType type, const std::string& name,
                                   bool subscribed, std::vector<Ref<EKCalendar>>* made, NSError* error) {
    for (auto& c : store->calendarsForEntityType(type))
        if (c->title == name && c->type() != EKCalendarTypeBirthday) return c;
    auto c = EKCalendar::calendarForEntityTypeEventStore(type, store);
    c->title = name;
    if (subscribed) {
        c->subscribed_ = true;
        c->type_ = EKCalendarTypeSubscription;
        c->source = EKEventStoreEnsureSource(store, EKSourceTypeSubscribed, "Subscribed Calendars");
    }
    if (!store->saveCalendarCommitError(c, true, error)) return nullptr;
    made->push_back(c);
    return c;
}

} // namespace

bool EKICalendarImportFile(const Ref<EKEventStore>& store, const std::string& path,
                           const EKICalendarImportOptions& options, EKICalendarImportResult* result, NSError* error) {
    // A store that cannot take the items (damaged, unopenable, read-only) is told before the file is read.
    if (!EKEventStoreCheckCanChange(*store, error)) return false;
    // A file that cannot be read fails with the file manager's error, which names the reason.
    auto data = NSFileManager::defaultManager().contentsAtPathError(path, error);
    if (!data) return false;
    std::vector<ParsedEvent> events;
    std::vector<ParsedReminder> reminders;
    std::string calName;
    if (!parseFile(path, *data, store, &events, &reminders, &calName, error)) return false;
    std::string name = options.calendarName;
    if (name.empty()) name = calName;
    if (name.empty()) {
        std::string base = path.substr(path.find_last_of('/') + 1);
        name = base.substr(0, base.rfind('.'));
    }
    std::vector<Ref<EKCalendar>> made;
    auto undo = [&](const std::string& what, NSError* e) {
        store->reset();
        for (auto& c : made) store->removeCalendarCommitError(c, true);
        if (e && !what.empty()) e->localizedDescription = path + ": " + what + ": " + e->localizedDescription;
        return false;
    };
    Ref<EKCalendar> eventCal, reminderList;
    if (!events.empty() && !(eventCal = findOrMakeCalendar(store, EKEntityTypeEvent, name, options.subscribed, &made, error)))
        return undo("", error);
    if (!reminders.empty() &&
        !(reminderList = findOrMakeCalendar(store, EKEntityTypeReminder, name, options.subscribed, &made, error)))
        return undo("", error);
    struct Filling {
        EKEventStore& s;
        explicit Filling(EKEventStore& store) : s(store) { EKSetFillingSubscriptions(s, true); }
        ~Filling() { EKSetFillingSubscriptions(s, false); }
    } filling(*store);
    // Series and single events first, then the changed occurrences of the series.
    std::map<std::string, ParsedEvent*> series;
    long count = 0;
    for (auto& pe : events) {
        if (pe.recurrenceID) continue;
        pe.event->calendar = eventCal;
        if (!store->saveEventSpanCommitError(pe.event, EKSpanFutureEvents, false, error))
            return undo("line " + std::to_string(pe.line), error);
        series[pe.uid] = &pe;
        ++count;
    }
    for (auto& pe : events) {
        if (!pe.recurrenceID) continue;
        auto it = series.find(pe.uid);
        NSDate rid = momentOf(*pe.recurrenceID);
        if (it != series.end() && pe.event->status == EKEventStatusCanceled) {
            // A cancelled occurrence of a series of the file takes it away as an exception
            // date does (also one of RDATE), and is no event of its own.
            it->second->exdates.push_back(rid);
            continue;
        }
        Ref<EKEvent> occurrence;
        if (it != series.end() && it->second->event->hasRecurrenceRules())
            occurrence = EKOccurrenceOfSeries(*store, *it->second->event, rid);
        if (!occurrence) {
            // Not an occurrence of a series of the file: an event of its own.
            pe.event->calendar = eventCal;
            if (!store->saveEventSpanCommitError(pe.event, EKSpanThisEvent, false, error))
                return undo("line " + std::to_string(pe.line), error);
            ++count;
            continue;
        }
        occurrence->title = pe.event->title;
        occurrence->location = pe.event->location;
        occurrence->notes = pe.event->notes;
        occurrence->URL = pe.event->URL;
        occurrence->startDate = pe.event->startDate;
        occurrence->endDate = pe.event->endDate;
        occurrence->allDay = pe.event->allDay;
        occurrence->timeZone = pe.event->timeZone;
        occurrence->availability = pe.event->availability;
        occurrence->status = pe.event->status;
        occurrence->alarms_ = pe.event->alarms_;
        occurrence->creationDate_ = pe.event->creationDate_;
        occurrence->lastModifiedDate_ = pe.event->lastModifiedDate_;
        occurrence->keepDates_ = true;
        if (!store->saveEventSpanCommitError(occurrence, EKSpanThisEvent, false, error))
            return undo("line " + std::to_string(pe.line), error);
    }
    // Exception dates: removals of single occurrences of the new series.
    for (auto& [uid, pe] : series) {
        auto& e = pe->event;
        if (pe->exdates.empty() || !e->hasRecurrenceRules()) continue;
        for (auto& d : pe->exdates)
            if (auto o = EKOccurrenceOfSeries(*store, *e, d); o && !o->isDetached())
                store->removeEventSpanCommitError(o, EKSpanThisEvent, false);
    }
    // Extra occurrences: the store's series have none, so each is an event of its own, unless
    // the series already has it or an exception date takes it away.
    for (auto& [uid, pe] : series) {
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
            extra->startDate = from;
            extra->endDate = to;
            extra->calendar = eventCal;
            if (!store->saveEventSpanCommitError(extra, EKSpanThisEvent, false, error))
                return undo("line " + std::to_string(pe->line), error);
            ++count;
        }
    }
    for (auto& pr : reminders) {
        pr.reminder->calendar = reminderList;
        if (!store->saveReminderCommitError(pr.reminder, false, error)) return undo("", error);
    }
    if (!store->commit(error)) return undo("", error);
    if (result) {
        result->events = count;
        result->reminders = (long)reminders.size();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing.

namespace {

icaltimetype icalOfWall(double wall, bool isDate) {
    EKWall w = EKWallFromStored(wall);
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
                           void (*set)(icalproperty*, icaltimetype)) {
    double t = moment.timeIntervalSinceReferenceDate();
    if (allDay || !zone) {
        double wall = EKWallOfMoment(t, *NSTimeZone::defaultTimeZone());
        set(p, icalOfWall(wall, allDay));
        if (allDay) icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
    } else if (zone->name() == "UTC" || zone->name() == "GMT") {
        icaltimetype u = icalOfWall(t, false);
        u.zone = icaltimezone_get_utc_timezone();
        set(p, u);
    } else {
        set(p, icalOfWall(EKWallOfMoment(t, *zone), false));
        icalproperty_add_parameter(p, icalparameter_new_tzid(zone->name().c_str()));
    }
    return p;
}

std::string stamp(NSDate d) {
    EKWall w = EKWallFromStored(d.timeIntervalSinceReferenceDate());
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", w.year, w.month, w.day, w.hour, w.minute, w.second);
    return buf;
}

icaltimetype utcTime(NSDate d) {
    icaltimetype t = icalOfWall(d.timeIntervalSinceReferenceDate(), false);
    t.zone = icaltimezone_get_utc_timezone();
    return t;
}

void addX(icalcomponent* c, const char* name, const std::string& value) {
    icalproperty* p = icalproperty_new_x(value.c_str());
    icalproperty_set_x_name(p, name);
    icalcomponent_add_property(c, p);
}

void addAlarms(icalcomponent* item, const EKCalendarItem& source) {
    for (auto& a : source.alarms()) {
        icalcomponent* v = icalcomponent_new_valarm();
        icalcomponent_add_property(v, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(v, icalproperty_new_description(source.title.empty() ? "Reminder" : source.title.c_str()));
        struct icaltriggertype t;
        std::memset(&t, 0, sizeof t);
        t.time = icaltime_null_time();
        if (a->absoluteDate) {
            t.time = icalOfWall(a->absoluteDate->timeIntervalSinceReferenceDate(), false);
            t.time.zone = icaltimezone_get_utc_timezone();
            icalproperty* p = icalproperty_new_trigger(t);
            icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
            icalcomponent_add_property(v, p);
        } else {
            t.duration = icaldurationtype_from_int((int)std::lround(a->relativeOffset));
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

void addText(icalcomponent* c, icalproperty* (*make)(const char*), const std::optional<std::string>& v) {
    if (v && !v->empty()) icalcomponent_add_property(c, make(v->c_str()));
}

std::string rruleText(const EKRecurrenceRule& rule, const Ref<NSTimeZone>& zone, bool allDay) {
    std::string out = rule.iCalendarRuleTextWithoutEnd();
    if (rule.recurrenceEnd) {
        if (auto end = rule.recurrenceEnd->endDate()) {
            double t = end->timeIntervalSinceReferenceDate();
            if (allDay) {
                EKWall w = EKWallFromStored(EKWallOfMoment(t, *NSTimeZone::defaultTimeZone()));
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04d%02d%02d", w.year, w.month, w.day);
                out += std::string(";UNTIL=") + buf;
            } else if (zone) {
                // An end date covers its whole day, as the store counts it.
                EKWall w = EKWallFromStored(EKWallOfMoment(t, *zone));
                w.hour = 23, w.minute = 59, w.second = 59;
                out += ";UNTIL=" + stamp(NSDate::dateWithTimeIntervalSinceReferenceDate(
                                       EKMomentOfWall(EKStoredFromWall(w), *zone)));
            } else {
                EKWall w = EKWallFromStored(EKWallOfMoment(t, *NSTimeZone::defaultTimeZone()));
                w.hour = 23, w.minute = 59, w.second = 59;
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

icalcomponent* eventComponent(const EKEvent& e, const EKRecurrenceRule* rule, const std::vector<NSDate>& exdates) {
    icalcomponent* v = icalcomponent_new_vevent();
    icalcomponent_add_property(v, icalproperty_new_uid(e.calendarItemExternalIdentifier().c_str()));
    icalcomponent_add_property(v, icalproperty_new_dtstamp(utcTime(e.lastModifiedDate().value_or(NSDate()))));
    Ref<NSTimeZone> zone = e.allDay ? nullptr : e.timeZone;
    icalcomponent_add_property(v, timeProperty(emptyTime(ICAL_DTSTART_PROPERTY), e.startDate, zone, e.allDay, setDtstart));
    icalcomponent_add_property(v, timeProperty(emptyTime(ICAL_DTEND_PROPERTY), e.endDate, zone, e.allDay, setDtend));
    if (e.isDetached())
        icalcomponent_add_property(v, timeProperty(emptyTime(ICAL_RECURRENCEID_PROPERTY), e.occurrenceDate(), zone, e.allDay, setRid));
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
        icalproperty* p = icalproperty_new_from_string(("RRULE:" + rruleText(*rule, zone, e.allDay)).c_str());
        if (p) icalcomponent_add_property(v, p);
    }
    for (auto& d : exdates) icalcomponent_add_property(v, timeProperty(emptyTime(ICAL_EXDATE_PROPERTY), d, zone, e.allDay, setExdate));
    addAlarms(v, e);
    return v;
}

icalcomponent* todoComponent(const EKReminder& r) {
    icalcomponent* v = icalcomponent_new_vtodo();
    icalcomponent_add_property(v, icalproperty_new_uid(r.calendarItemExternalIdentifier().c_str()));
    icalcomponent_add_property(v, icalproperty_new_dtstamp(utcTime(r.lastModifiedDate().value_or(NSDate()))));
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
        icalproperty* p = icalproperty_new(kind);
        set(p, t);
        if (!timed) icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
        else if (c.timeZone) icalproperty_add_parameter(p, icalparameter_new_tzid(c.timeZone->name().c_str()));
        icalcomponent_add_property(v, p);
    };
    if (r.startDateComponents) addComponents(*r.startDateComponents, ICAL_DTSTART_PROPERTY, setDtstart);
    if (r.dueDateComponents) addComponents(*r.dueDateComponents, ICAL_DUE_PROPERTY, setDue);
    addText(v, icalproperty_new_location, r.location);
    addText(v, icalproperty_new_description, r.notes);
    addText(v, icalproperty_new_url, r.URL);
    if (r.priority > 0) icalcomponent_add_property(v, icalproperty_new_priority((int)r.priority));
    if (r.isCompleted()) {
        icalcomponent_add_property(v, icalproperty_new_status(ICAL_STATUS_COMPLETED));
        if (r.completionDate()) {
            icaltimetype t = icalOfWall(r.completionDate()->timeIntervalSinceReferenceDate(), false);
            t.zone = icaltimezone_get_utc_timezone();
            icalcomponent_add_property(v, icalproperty_new_completed(t));
        }
    } else {
        icalcomponent_add_property(v, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    }
    for (auto& rule : r.recurrenceRules()) {
        icalproperty* p = icalproperty_new_from_string(("RRULE:" + rruleText(*rule, r.timeZone, false)).c_str());
        if (p) icalcomponent_add_property(v, p);
    }
    addAlarms(v, r);
    return v;
}

std::string vtimezoneText(const std::string& name, int fromYear) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::VTimeZone> vtz(icu::VTimeZone::createVTimeZoneByID(icu::UnicodeString::fromUTF8(name)));
    if (!vtz) return "";
    icu::UnicodeString out;
    // From the year before, so that the first event's date has an observance before it.
    UDate start = ((double)EKStoredFromWall({fromYear - 1, 1, 1, 0, 0, 0}) + NSTimeIntervalSince1970) * 1000.0;
    vtz->write(start, out, status);
    if (U_FAILURE(status)) return "";
    std::string raw, text;
    out.toUTF8String(raw);
    // ICU's own line about its data version is left out: the file depends on the zone alone.
    for (auto& line : EKSplitLines(raw))
        if (line.rfind("X-TZINFO", 0) != 0) text += line + "\n";
    return text;
}

} // namespace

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
    std::map<std::string, int> zonesUsed; // zone name -> first year
    auto useZone = [&](const std::string& name, int year) {
        if (name == "UTC" || name == "GMT") return;
        auto [it, fresh] = zonesUsed.emplace(name, year);
        if (!fresh) it->second = std::min(it->second, year);
    };
    auto noteZone = [&](const EKCalendarItem& item, NSDate start, bool allDay) {
        if (allDay || !item.timeZone) return;
        useZone(item.timeZone->name(), EKWallFromStored(start.timeIntervalSinceReferenceDate()).year);
    };
    std::vector<icalcomponent*> items;
    auto key = [](const Ref<EKEvent>& e) { return std::make_pair(e->startDate, e->calendarItemExternalIdentifier()); };
    std::sort(singles.begin(), singles.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
    for (auto& e : singles) {
        noteZone(*e, e->startDate, e->allDay);
        items.push_back(eventComponent(*e, nullptr, {}));
    }
    std::sort(rows.series.begin(), rows.series.end(),
              [&](auto& a, auto& b) { return key(a.master) < key(b.master); });
    for (auto& one : rows.series) {
        noteZone(*one.master, one.master->startDate, one.master->allDay);
        const EKRecurrenceRule* rule = one.master->recurrenceRules().empty() ? nullptr : one.master->recurrenceRules()[0].get();
        items.push_back(eventComponent(*one.master, rule, one.exdates));
        std::sort(one.detached.begin(), one.detached.end(),
                  [](auto& a, auto& b) { return a->occurrenceDate() < b->occurrenceDate(); });
        for (auto& d : one.detached) items.push_back(eventComponent(*d, nullptr, {}));
    }
    std::sort(reminders.begin(), reminders.end(), [](auto& a, auto& b) {
        return a->calendarItemExternalIdentifier() < b->calendarItemExternalIdentifier();
    });
    for (auto& r : reminders) {
        // A timed due or start date names its zone, which gets its VTIMEZONE as an event's does.
        for (const auto& c : {r->startDateComponents, r->dueDateComponents})
            if (c && c->timeZone && c->hour != NSDateComponentUndefined) useZone(c->timeZone->name(), (int)c->year);
        items.push_back(todoComponent(*r));
    }
    for (auto& [name, year] : zonesUsed) {
        std::string tz = vtimezoneText(name, year);
        if (tz.empty()) continue;
        if (icalcomponent* c = icalparser_parse_string(tz.c_str())) {
            if (icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT) icalcomponent_add_component(cal, c);
            else icalcomponent_free(c);
        }
    }
    for (auto* c : items) icalcomponent_add_component(cal, c);
    char* out = icalcomponent_as_ical_string_r(cal);
    *text = out ? out : "";
    free(out);
    icalcomponent_free(cal);
    return true;
}
