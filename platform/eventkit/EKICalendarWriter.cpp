// Writing a calendar of the store as a calendar file.
//
// libical builds and folds the text; zones are written as VTIMEZONE (EKICalendarZones.cpp), kept
// ones as read, and lines the store holds no field for as they were read. The output depends
// only on the stored items and their calendars.
#include "eventkit/EKICalendar.h"
#include "eventkit/EKICalendarInternal.h"
#include <libical/ical.h>
#include <unicode/basictz.h>
#include <unicode/calendar.h>
#include <unicode/unistr.h>
#include <unicode/vtzone.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <sys/mman.h>
#include "eventkit/EKEventStore.h"
#include "eventkit/EKInternal.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "foundation/NSTimeZone.h"
#include "foundation/UTF8Text.h"

namespace EKICal {

namespace {

// What an item being written could not write: the first time past the years a file can hold.
// libical writes such a time as its null time, a line no reader takes, so the export fails
// instead and names the item.
struct WriteFault {
    std::string what;
    void time(const char* property, int year) {
        if (what.empty())
            what = std::string(property) + " falls in the year " + std::to_string(year) +
                   ", outside the years 1 to 9999 that a calendar file holds";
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

// Sets a time property's value. libical takes no time after the year 3000 (it writes its null
// time instead), though a file may hold one up to 9999: such a time is given to it as the text
// of its value, which it keeps as read.
void setTime(icalproperty* p, icaltimetype t, void (*set)(icalproperty*, icaltimetype)) {
    if (icaltime_is_valid_time(t) || t.year < 1 || t.year > 9999) {
        set(p, t);
        return;
    }
    char text[24];
    if (t.is_date)
        std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
    else
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", t.year, t.month, t.day, t.hour, t.minute, t.second,
                      icaltime_is_utc(t) ? "Z" : "");
    // A TRIGGER too takes a DATE-TIME value: libical reads a trigger's text as a null time after
    // 3000, and would write that.
    icalproperty_set_value(p, icalvalue_new_from_string(t.is_date ? ICAL_DATE_VALUE : ICAL_DATETIME_VALUE, text));
}

// A time property of an item: DATE for all-day, UTC for UTC, TZID for zones, else floating.
icalproperty* timeProperty(icalproperty* p, NSDate moment, const Ref<NSTimeZone>& zone, bool allDay,
                           void (*set)(icalproperty*, icaltimetype), WriteFault& fault) {
    double t = moment.timeIntervalSinceReferenceDate();
    const char* name = icalproperty_kind_to_string(icalproperty_isa(p));
    if (allDay || !zone) {
        double wall = EKWallOfMoment(t, *NSTimeZone::defaultTimeZone());
        setTime(p, icalOfWall(wall, allDay, name, fault), set);
        if (allDay) icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
    } else if (zone->name() == "UTC" || zone->name() == "GMT") {
        icaltimetype u = icalOfWall(t, false, name, fault);
        u.zone = icaltimezone_get_utc_timezone();
        setTime(p, u, set);
    } else {
        setTime(p, icalOfWall(EKWallOfMoment(t, *zone), false, name, fault), set);
        icalproperty_add_parameter(p, icalparameter_new_tzid(zone->name().c_str()));
    }
    return p;
}

std::string stamp(NSDate d, WriteFault& fault, const char* property = "UNTIL") {
    EKWall w = EKWallFromStored(d.timeIntervalSinceReferenceDate());
    if (!isWritableYear(w.year)) fault.time(property, w.year);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", w.year, w.month, w.day, w.hour, w.minute, w.second);
    return buf;
}

// A property of a moment in UTC (DTSTAMP, COMPLETED, an alarm's TRIGGER at a time).
icalproperty* utcProperty(icalproperty_kind kind, NSDate d, WriteFault& fault) {
    icalproperty* p = icalproperty_new(kind);
    icaltimetype t = icalOfWall(d.timeIntervalSinceReferenceDate(), false, icalproperty_kind_to_string(kind), fault);
    t.zone = icaltimezone_get_utc_timezone();
    setTime(p, t, [](icalproperty* p, icaltimetype t) {
        switch (icalproperty_isa(p)) {
        case ICAL_DTSTAMP_PROPERTY: icalproperty_set_dtstamp(p, t); break;
        case ICAL_COMPLETED_PROPERTY: icalproperty_set_completed(p, t); break;
        default: {
            struct icaltriggertype trigger;
            std::memset(&trigger, 0, sizeof trigger);
            trigger.time = t;
            icalproperty_set_trigger(p, trigger);
        }
        }
    });
    return p;
}

void appendFolded(std::string& out, std::string_view line);

// Lines as libical reads and writes them, kept by what makes them: an export writes the same
// alarm texts, triggers and rules for many items, and libical reads each line as a file of its
// own and writes each property into a buffer of its own. Used under libical's lock, during one
// export (emptied at its end).
class WrittenLines {
public:
    ~WrittenLines() { clear(); }
    // A new property of the line, null when libical cannot read it.
    icalproperty* make(const std::string& line) {
        icalproperty* p = parsed(line);
        return p ? icalproperty_new_clone(p) : nullptr;
    }
    // Whether libical reads the line.
    bool reads(const std::string& line) { return parsed(line) != nullptr; }
    // Appends the text libical writes for the property `make` gives (nothing for none), which
    // `key` names; made once per key.
    template <typename Make> void append(std::string& out, const std::string& key, Make&& make) {
        auto it = written_.find(key);
        if (it == written_.end()) {
            if (written_.size() >= kMostKept) written_.clear();
            it = written_.emplace(key, textOf(make())).first;
        }
        out += it->second;
    }
    // Appends the text libical writes for a line it reads (nothing when it cannot), or the line
    // as read where libical's form of it would not read back (a date where a time belongs,
    // which it writes with VALUE=DATE and then refuses).
    void appendLine(std::string& out, const std::string& line) {
        auto it = written_.find(line);
        if (it == written_.end()) {
            if (written_.size() >= kMostKept) written_.clear();
            std::string text = textOf(icalproperty_new_from_string(line.c_str()));
            if (!text.empty() && !readsBack(text, line)) {
                text.clear();
                appendFolded(text, line);
            }
            it = written_.emplace(line, std::move(text)).first;
        }
        out += it->second;
    }
    // The text of a property, which is freed.
    static std::string textOf(icalproperty* p) {
        if (!p) return "";
        char* text = icalproperty_as_ical_string_r(p);
        std::string out = text ? text : "";
        free(text);
        icalproperty_free(p);
        return out;
    }
    // An alarm's text, by the alarm (alive through the export) and what it is counted from.
    struct AlarmKey {
        const EKAlarm* alarm;
        double startShift, endShift;
        bool fromDue;
        bool operator==(const AlarmKey&) const = default;
    };
    struct AlarmText {
        bool titled;       // the item's title is written in it
        std::string title; // that title
        std::string text;
    };
    const AlarmText* alarm(const AlarmKey& key) const {
        auto it = alarms_.find(key);
        return it == alarms_.end() ? nullptr : &it->second;
    }
    void keepAlarm(const AlarmKey& key, AlarmText text) {
        if (alarms_.size() >= kMostKept) alarms_.clear();
        alarms_.insert_or_assign(key, std::move(text));
    }
    // The texts of the last items' alarms, by what made them, the latest first: items in a row
    // mostly share theirs, or take turns among a few.
    struct AlarmsText {
        std::vector<const EKAlarm*> alarms;
        double startShift = 0, endShift = 0;
        bool fromDue = false;
        bool titled = false; // the item's title is written in it
        std::string title;
        std::string text;
        uint64_t made = 0; // which making of a text this is: one made again in its place has another
    };
    static constexpr size_t kRecentAlarms = 4;
    AlarmsText* recentAlarms() { return recentAlarms_; }
    uint64_t newMaking() { return ++makings_; }
    // The places of recentAlarms, the latest first.
    uint8_t* recentOrder() { return recentOrder_; }
    void clear() {
        for (auto& [line, p] : parsed_)
            if (p) icalproperty_free(p);
        parsed_.clear();
        written_.clear();
        alarms_.clear();
        for (auto& recent : recentAlarms_) recent = AlarmsText();
    }

private:
    // Whether `text`, libical's form of `line`, is read as a line again.
    static bool readsBack(const std::string& text, const std::string& line) {
        std::string unfolded;
        unfolded.reserve(text.size());
        for (size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
                k += (k + 2 < text.size() && (text[k + 2] == ' ' || text[k + 2] == '\t')) ? 2 : 1;
                continue;
            }
            unfolded += text[k];
        }
        if (unfolded == line) return true;
        icalproperty* p = readProperty(unfolded, EKKeptLineName(unfolded));
        if (p) icalproperty_free(p);
        return p != nullptr;
    }
    icalproperty* parsed(const std::string& line) {
        auto it = parsed_.find(line);
        if (it == parsed_.end()) {
            if (parsed_.size() >= kMostKept) clear(); // lines of their own per item are not kept long
            it = parsed_.emplace(line, icalproperty_new_from_string(line.c_str())).first;
        }
        return it->second;
    }
    static constexpr size_t kMostKept = 4096;
    std::unordered_map<std::string, icalproperty*> parsed_;
    std::unordered_map<std::string, std::string> written_;
    struct AlarmHash {
        size_t operator()(const AlarmKey& k) const {
            return std::hash<const void*>()(k.alarm) ^ (std::hash<double>()(k.startShift) * 31) ^
                   (std::hash<double>()(k.endShift) * 131) ^ size_t(k.fromDue);
        }
    };
    std::unordered_map<AlarmKey, AlarmText, AlarmHash> alarms_;
    AlarmsText recentAlarms_[kRecentAlarms];
    uint64_t makings_ = 0;
    uint8_t recentOrder_[kRecentAlarms] = {0, 1, 2, 3};
};

// What an alarm's message or mail shows for an item without a title.
const std::string kUntitledAlarmText = "Reminder";

WrittenLines& writtenLines() {
    static WrittenLines lines;
    return lines;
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

// Whether a line's name, as EKKeptLineName gives it, is the upper-case `want`.
bool lineNamed(std::string_view line, std::string_view want) {
    // The name ends at the first ';' or ':', which no name wanted holds.
    if (line.size() < want.size()) return false;
    for (size_t k = 0; k < want.size(); ++k) {
        const char c = line[k];
        if ((c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != want[k]) return false;
    }
    return line.size() == want.size() || line[want.size()] == ';' || line[want.size()] == ':';
}

// Calls `each(line, own)` with each kept line in order, `own` telling a line of the item from
// one of a subcomponent (and from a BEGIN or END line), until it answers false.
template <class Each> void eachKeptView(const std::string& kept, Each&& each) {
    int depth = 0;
    for (size_t from = 0; from < kept.size();) {
        size_t end = kept.find('\n', from);
        if (end == std::string::npos) end = kept.size();
        const std::string_view line = std::string_view(kept).substr(from, end - from);
        from = end + 1;
        bool own = false;
        if (lineNamed(line, "BEGIN")) ++depth;
        else if (lineNamed(line, "END") && depth > 0) --depth;
        else own = depth == 0;
        if (!each(line, own)) return;
    }
}

// Whether kept lines hold a line of the item's own (not of a subcomponent) of that name.
bool keptHas(const std::string& kept, std::string_view name) {
    bool found = false;
    eachKeptView(kept, [&](std::string_view line, bool own) { return !(found = own && lineNamed(line, name)); });
    return found;
}

// Calls `take(line, name, own)` with each kept line in order, `own` telling a line of the item
// from one of a subcomponent (and from a BEGIN or END line), until it answers false.
template <class Take>
void eachKeptLine(const std::string& kept, Take&& take) {
    int depth = 0;
    for (size_t from = 0; from < kept.size();) {
        size_t end = kept.find('\n', from);
        if (end == std::string::npos) end = kept.size();
        const std::string line = kept.substr(from, end - from);
        from = end + 1;
        const std::string name = EKKeptLineName(line);
        bool own = false;
        if (name == "BEGIN") ++depth;
        else if (name == "END" && depth > 0) --depth;
        else own = depth == 0;
        if (!take(line, name, own)) return;
    }
}

// The form a changed occurrence without its series names its place in, from the RECURRENCE-ID
// line its file gave (kept as read): a day, a time in UTC or a floating time is written so
// where it names the same instant, a day only while that instant is the day's midnight here.
// A time in a zone is written in the event's own zone, the zone of it the file defines (the
// zone the line named may be one the file does not). Leaves the event's own form otherwise.
void placeAsRead(const std::string& kept, NSDate place, Ref<NSTimeZone>* zone, bool* allDay) {
    std::string line;
    eachKeptLine(kept, [&](const std::string& l, const std::string& n, bool own) {
        if (own && n == "RECURRENCE-ID") line = l;
        return line.empty();
    });
    // A date or time holds no ":", so the value follows the last one.
    const size_t colon = line.rfind(':');
    if (colon == std::string::npos) return;
    std::string params = line.substr(0, colon);
    for (auto& ch : params) ch = (char)std::toupper((unsigned char)ch);
    const std::string value = line.substr(colon + 1);
    if (params.find(";TZID=") != std::string::npos) return;
    const bool day = params.find(";VALUE=DATE") != std::string::npos && params.find(";VALUE=DATE-TIME") == std::string::npos;
    if (day || value.find('T') == std::string::npos) {
        const double wall = EKWallOfMoment(place.timeIntervalSinceReferenceDate(), *NSTimeZone::defaultTimeZone());
        if (std::fmod(wall, 86400) != 0) return;
        *zone = nullptr;
        *allDay = true;
    } else if (!value.empty() && (value.back() == 'Z' || value.back() == 'z')) {
        *zone = NSTimeZone::UTC();
        *allDay = false;
    } else {
        // A floating time only while it is the clock time read here: one the file placed in its
        // X-WR-TIMEZONE, or read in another zone, would be written as another instant.
        const double wall = EKWallOfMoment(place.timeIntervalSinceReferenceDate(), *NSTimeZone::defaultTimeZone());
        WriteFault unused;
        const icaltimetype t = icalOfWall(wall, false, "RECURRENCE-ID", unused);
        char here[32];
        std::snprintf(here, sizeof here, "%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
        std::string read = value;
        for (auto& ch : read) ch = (char)std::toupper((unsigned char)ch);
        if (!unused.what.empty() || read != here) return;
        *zone = nullptr;
        *allDay = false;
    }
}

// An ATTACH of an address.
icalproperty* attachOf(const std::string& url) {
    icalattach* at = icalattach_new_from_url(url.c_str());
    icalproperty* p = icalproperty_new_attach(at);
    icalattach_unref(at);
    return p;
}

// An alarm's component, appended to `out` as libical writes it; `text` is what a message or mail
// shows where the file gave none (the item's title). True when the text is written in it.
bool appendAlarm(std::string& out, const EKAlarm& a, const std::string& text, double startShift, double endShift,
                 bool fromDue, WriteFault& fault) {
    WrittenLines& lines = writtenLines();
    // Keys of the properties made here, apart from any line read.
    auto made = [](char kind, const std::string& value) { return std::string("\x01") + kind + value; };
    out += "BEGIN:VALARM\r\n";
    const icalproperty_action action = a.type == EKAlarmTypeAudio       ? ICAL_ACTION_AUDIO
                                       : a.type == EKAlarmTypeProcedure ? ICAL_ACTION_PROCEDURE
                                       : a.type == EKAlarmTypeEmail && a.emailAddress ? ICAL_ACTION_EMAIL
                                                                                        : ICAL_ACTION_DISPLAY;
    lines.append(out, made('A', std::to_string(action)), [&] { return icalproperty_new_action(action); });
    // The kept lines, each with its name, and the names the alarm's own lines have (not
    // those of a component inside it).
    std::vector<std::pair<std::string, std::string>> kept; // name, line
    bool keptDescription = false, keptSummary = false;
    int depth = 0;
    for (size_t from = 0; from < a.keptLines_.size();) {
        size_t end = a.keptLines_.find('\n', from);
        if (end == std::string::npos) end = a.keptLines_.size();
        std::string line = a.keptLines_.substr(from, end - from);
        from = end + 1;
        std::string name = EKKeptLineName(line);
        if (name == "BEGIN") ++depth;
        else if (name == "END" && depth > 0) --depth;
        // A text libical makes nothing of (an empty one) is left out: the item's is written.
        else if (depth == 0 && (name == "DESCRIPTION" || name == "SUMMARY") && lines.reads(line))
            keptDescription |= name == "DESCRIPTION", keptSummary |= name == "SUMMARY";
        kept.emplace_back(std::move(name), std::move(line));
    }
    const auto& read = a.triggerAsRead_;
    if (a.absoluteDate) {
        icalproperty* p = utcProperty(ICAL_TRIGGER_PROPERTY, *a.absoluteDate, fault);
        icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
        out += WrittenLines::textOf(p);
    } else if (read && read->offset == a.relativeOffset &&
               read->span == (upper(lineParameter(read->line, "RELATED")) == "END" ? endShift : startShift) &&
               lines.reads(read->line)) {
        lines.appendLine(out, read->line);
    } else {
        char key[48];
        std::snprintf(key, sizeof key, "%.17g %d", a.relativeOffset, fromDue ? 1 : 0);
        lines.append(out, made('T', key), [&] {
            struct icaltriggertype t;
            std::memset(&t, 0, sizeof t);
            t.time = icaltime_null_time();
            t.duration = durationOf(a.relativeOffset);
            icalproperty* trigger = icalproperty_new_trigger(t);
            if (fromDue) icalproperty_add_parameter(trigger, icalparameter_new_related(ICAL_RELATED_END));
            return trigger;
        });
    }
    // The texts a message or mail shows, after the trigger as kept lines are: the item's title
    // where the file gave none.
    bool titled = false;
    if (action != ICAL_ACTION_AUDIO && action != ICAL_ACTION_PROCEDURE && !keptDescription) {
        titled = true;
        lines.append(out, made('D', text), [&] { return icalproperty_new_description(text.c_str()); });
    }
    if (action == ICAL_ACTION_EMAIL && !keptSummary) {
        titled = true;
        lines.append(out, made('S', text), [&] { return icalproperty_new_summary(text.c_str()); });
    }
    // What the kind goes with: the first ATTACH (a sound, a program) and the first ATTENDEE
    // (the address mailed) as read while the field is unchanged, else the field's.
    const std::optional<std::string>& attach = action == ICAL_ACTION_AUDIO ? a.soundName : a.url;
    auto writeAttach = [&] { lines.append(out, made('U', *attach), [&] { return attachOf(*attach); }); };
    auto writeAttendee = [&] {
        const std::string address = "mailto:" + *a.emailAddress;
        lines.append(out, made('M', address), [&] { return icalproperty_new_attendee(address.c_str()); });
    };
    bool wroteAttach = false, wroteAttendee = false;
    for (const auto& [name, line] : kept) {
        const std::string_view value = std::string_view(line).substr(std::min(line.size(), valueColon(line) + 1));
        if (name == "ATTACH" && !wroteAttach && (action == ICAL_ACTION_AUDIO || action == ICAL_ACTION_PROCEDURE)) {
            wroteAttach = true;
            if (attach && *attach != value) {
                writeAttach();
                continue;
            }
        } else if (name == "ATTENDEE" && !wroteAttendee && action == ICAL_ACTION_EMAIL) {
            wroteAttendee = true;
            std::string_view address = value;
            if (address.size() >= 7 && upper(std::string(address.substr(0, 7))) == "MAILTO:") address = address.substr(7);
            if (address != *a.emailAddress) {
                writeAttendee();
                continue;
            }
        }
        lines.appendLine(out, line);
    }
    if (!wroteAttach && attach && (action == ICAL_ACTION_AUDIO || action == ICAL_ACTION_PROCEDURE)) writeAttach();
    if (!wroteAttendee && action == ICAL_ACTION_EMAIL) writeAttendee();
    auto writeX = [&](const char* name, const std::string& value) {
        icalproperty* p = icalproperty_new_x(value.c_str());
        icalproperty_set_x_name(p, name);
        out += WrittenLines::textOf(p);
    };
    if (auto& l = a.structuredLocation) {
        writeX(kEKICalendarAlarmLocationTitle, l->title);
        if (l->geoLocation) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.6f;%.6f", l->geoLocation->coordinate.latitude, l->geoLocation->coordinate.longitude);
            writeX(kEKICalendarAlarmLocationGeo, buf);
        }
        char r[32];
        std::snprintf(r, sizeof r, "%g", l->radius);
        writeX(kEKICalendarAlarmLocationRadius, r);
    }
    if (a.proximity != EKAlarmProximityNone)
        writeX(kEKICalendarAlarmProximity, a.proximity == EKAlarmProximityEnter ? "ENTER" : "LEAVE");
    out += "END:VALARM\r\n";
    return titled;
}

// The alarms of an item. A relative trigger read from a file was counted from the item's start
// with `startShift` added, or from its end with `endShift` (an event's length; a to-do's start
// and end shifted from its due date): while that and the offset are as read, the TRIGGER line
// is written as read; otherwise an event's offset is from its start, a to-do's from its due
// date (RELATED=END, `fromDue`), which is what the store counts it from.
// The alarms' text, appended to `out` as libical writes their components. Items mostly share
// their alarms (EKExportEvents): each alarm's text is made once for the same shifts, and again
// only for another title where the title is written in it. With `made`, the text is not
// appended: *made is where it is kept, until the next item's alarms are written (null: none).
void appendAlarms(std::string& out, const EKCalendarItem& source, double startShift, double endShift, bool fromDue,
                  WriteFault& fault, const WrittenLines::AlarmsText** made = nullptr) {
    if (made) *made = nullptr;
    if (source.alarms().empty()) return;
    WrittenLines& lines = writtenLines();
    // The texts a message or mail shows where the file gave none: the item's title, without the
    // control characters an alarm's line may not hold (a title read keeps a DEL), so that it
    // reads back.
    auto control = [](char c) { return ((unsigned char)c < 0x20 && c != '\t' && c != '\n') || c == 0x7F; };
    const std::string& full = source.title.str();
    std::string cleaned;
    const bool unclean = std::any_of(full.begin(), full.end(), control);
    if (unclean) {
        cleaned = full;
        cleaned.erase(std::remove_if(cleaned.begin(), cleaned.end(), control), cleaned.end());
    }
    const std::string& shown = unclean ? cleaned : full;
    const std::string& title = shown.empty() ? kUntitledAlarmText : shown;
    const std::vector<Ref<EKAlarm>>& alarms = source.alarms();
    WrittenLines::AlarmsText* recent = lines.recentAlarms();
    auto sameAlarms = [&](const WrittenLines::AlarmsText& r) {
        return r.alarms.size() == alarms.size() && r.startShift == startShift && r.endShift == endShift &&
               r.fromDue == fromDue && (!r.titled || r.title == title) &&
               std::equal(alarms.begin(), alarms.end(), r.alarms.begin(),
                          [](const Ref<EKAlarm>& a, const EKAlarm* b) { return a.get() == b; });
    };
    uint8_t* order = lines.recentOrder();
    constexpr size_t kRecent = WrittenLines::kRecentAlarms;
    for (size_t k = 0; k < kRecent; ++k)
        if (const WrittenLines::AlarmsText& r = recent[order[k]]; sameAlarms(r)) {
            if (made) *made = &r;
            else out += r.text;
            std::rotate(order, order + k, order + k + 1);
            return;
        }
    // Made now, in the place of the oldest.
    std::rotate(order, order + kRecent - 1, order + kRecent);
    WrittenLines::AlarmsText& last = recent[order[0]];
    const size_t from = out.size();
    bool anyTitled = false;
    for (auto& a : alarms) {
        const WrittenLines::AlarmKey key{a.get(), startShift, endShift, fromDue};
        if (const WrittenLines::AlarmText* known = lines.alarm(key); known && (!known->titled || known->title == title)) {
            out += known->text;
            anyTitled |= known->titled;
            continue;
        }
        std::string text;
        const bool titled = appendAlarm(text, *a, title, startShift, endShift, fromDue, fault);
        out += text;
        anyTitled |= titled;
        lines.keepAlarm(key, {titled, titled ? title : std::string(), std::move(text)});
    }
    last.alarms.clear();
    for (auto& a : alarms) last.alarms.push_back(a.get());
    last.startShift = startShift, last.endShift = endShift, last.fromDue = fromDue, last.titled = anyTitled;
    last.title = anyTitled ? title : std::string();
    last.text.assign(out, from, std::string::npos);
    last.made = lines.newMaking();
    if (made) {
        *made = &last;
        out.resize(from);
    }
}

// A content line as a file holds it: folded at 75 octets, never inside a character.
void appendFolded(std::string& out, std::string_view line) {
    size_t from = 0, room = 75;
    while (line.size() - from > room) {
        size_t cut = from + room;
        while (cut > from + 1 && ((unsigned char)line[cut] & 0xC0) == 0x80) --cut;
        out.append(line.data() + from, cut - from).append("\r\n ", 3);
        from = cut;
        room = 74; // after the blank that continues it
    }
    out.append(line.data() + from, line.size() - from).append("\r\n", 2);
}

// The lines an item is written with after its own properties: its dates of record, then its
// kept lines. Dates the store set are written from the item (CREATED of an item made here,
// LAST-MODIFIED and DTSTAMP of one changed here), and their kept lines, of the file it came
// from, left out; the others stay as read. DTSTAMP, which every item has, is written from the
// last change when the file gave none. Written before the kept lines, they are where a reading
// of the file keeps them, so the file reads back as itself.
// Appended to `out`, folded.
void appendKept(std::string& out, const EKCalendarItem& item, WriteFault& fault) {
    // The item's own lines as it holds them, unless the store set some of its dates.
    std::string edited;
    const std::string* read = item.keptLines_ ? &*item.keptLines_ : &(edited = item.keptLines());
    const int set = item.record().datesSet;
    if (set != 0) {
        std::set<std::string> dropped;
        if (set & kEKCreatedHere) dropped.insert("CREATED");
        if (set & kEKModifiedHere) dropped.insert({"LAST-MODIFIED", "DTSTAMP"});
        edited = EKKeptAfterEdit(*read, dropped, false);
        read = &edited;
    }
    const std::string& kept = *read;
    auto add = [&](const char* name, std::optional<NSDate> d) {
        std::string line = std::string(name) + ":" + stamp(d.value_or(NSDate()), fault, name);
        appendFolded(out, line);
    };
    // Whether the item keeps a DTSTAMP and a RECURRENCE-ID of its own, from one look through.
    bool keptStamp = false, place = false;
    eachKeptView(kept, [&](std::string_view line, bool own) {
        keptStamp |= own && lineNamed(line, "DTSTAMP");
        place |= own && lineNamed(line, "RECURRENCE-ID");
        return !(keptStamp && place);
    });
    const size_t start = out.size();
    if ((set & kEKCreatedHere) && item.creationDate()) add("CREATED", item.creationDate());
    if ((set & kEKModifiedHere) || !keptStamp) add("DTSTAMP", item.lastModifiedDate());
    if (set & kEKModifiedHere) add("LAST-MODIFIED", item.lastModifiedDate());
    // The place of a changed occurrence is written among its times, not with the kept lines;
    // without it, empty lines before the first line written are left out too.
    if (!place) {
        // Every line as it is (most items keep no place).
        const char* const text = kept.data();
        for (size_t from = 0; from < kept.size();) {
            const char* end = static_cast<const char*>(std::memchr(text + from, '\n', kept.size() - from));
            const size_t length = (end ? size_t(end - text) : kept.size()) - from;
            appendFolded(out, std::string_view(text + from, length));
            from += length + 1;
        }
        return;
    }
    eachKeptView(kept, [&](std::string_view line, bool own) {
        if (!(own && lineNamed(line, "RECURRENCE-ID")) && !(line.empty() && out.size() == start)) appendFolded(out, line);
        return true;
    });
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
void setRdate(icalproperty* p, icaltimetype t) {
    struct icaldatetimeperiodtype dp;
    dp.time = t;
    dp.period = icalperiodtype_null_period();
    icalproperty_set_rdate(p, dp);
}
void setDue(icalproperty* p, icaltimetype t) { icalproperty_set_due(p, t); }
void setCompleted(icalproperty* p, icaltimetype t) { icalproperty_set_completed(p, t); }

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

using ExtraDates = std::vector<std::pair<NSDate, std::optional<NSDate>>>;

// An extra occurrence: its start as DTSTART is written, or the period from it to its end when
// it has a length of its own.
icalproperty* extraDateProperty(NSDate start, const std::optional<NSDate>& end, const Ref<NSTimeZone>& zone, bool allDay,
                                WriteFault& fault) {
    icalproperty* p = timeProperty(emptyTime(ICAL_RDATE_PROPERTY), start, zone, allDay, setRdate, fault);
    if (!end || allDay) return p;
    icalproperty* last = timeProperty(emptyTime(ICAL_RDATE_PROPERTY), *end, zone, allDay, setRdate, fault);
    // The period from the texts of its two times: a time after the year 3000, which libical
    // keeps only as the text it was given, has no value of a time to make it from.
    const char* from = icalproperty_get_value_as_string(p);
    const char* to = icalproperty_get_value_as_string(last);
    icalvalue* period = from && to ? icalvalue_new_from_string(ICAL_PERIOD_VALUE, (std::string(from) + "/" + to).c_str())
                                   : nullptr;
    icalerror_clear_errno();
    icalproperty_free(last);
    if (!period) {
        if (fault.what.empty()) fault.what = "RDATE cannot be written";
        return p;
    }
    icalproperty_set_value(p, period);
    icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_PERIOD));
    return p;
}

// An item's own properties as libical writes them, appended to a text: the plain ones written
// here, line by line; a value libical writes in a form of its own (a time past its years, a zone
// name it quotes, a rule, an extra date) by libical itself.
class ItemText {
public:
    explicit ItemText(std::string& out) : out_(out) {}
    std::string& out() { return out_; }
    // Whether a time with neither zone nor Z has been written.
    bool wroteFloating() const { return floating_; }
    // A TEXT property, escaped.
    void text(std::string_view name, std::string_view value) {
        line_.assign(name).push_back(':');
        appendEscapedText(line_, value);
        appendLibicalLine(out_, line_);
    }
    // A TEXT property written only when it holds a text.
    void optionalText(std::string_view name, const EKOptionalText& value) {
        if (value && !value->empty()) text(name, std::string_view(*value));
    }
    // A property whose value is written as it stands (a URI, a number, a word), up to a NUL as
    // libical takes its texts.
    void plain(std::string_view name, std::string_view value) {
        line_.assign(name).push_back(':');
        line_.append(value.substr(0, value.find('\0')));
        appendLibicalLine(out_, line_);
    }
    void optionalPlain(std::string_view name, const EKOptionalText& value) {
        if (value && !value->empty()) plain(name, std::string_view(*value));
    }
    // A property libical makes, which is freed.
    void libical(icalproperty* p) { out_ += WrittenLines::textOf(p); }
    // A time as DTSTART and the like: a day (VALUE=DATE), a time in UTC, in the zone `tzid`
    // names, or floating. Where libical keeps the value only as text (a time past its years) or
    // quotes the zone name, the property is libical's, its time set with `set`.
    void time(icalproperty_kind kind, std::string_view name, const icaltimetype& t, const char* tzid,
              void (*set)(icalproperty*, icaltimetype)) {
        if (!t.is_date && !tzid && !icaltime_is_utc(t)) floating_ = true;
        if (!plainTime(t) || (tzid && !plainZoneName(tzid))) {
            icalproperty* p = icalproperty_new(kind);
            setTime(p, t, set);
            if (t.is_date) icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
            else if (tzid) icalproperty_add_parameter(p, icalparameter_new_tzid(tzid));
            libical(p);
            return;
        }
        line_.assign(name);
        if (t.is_date) line_ += ";VALUE=DATE";
        else if (tzid) line_.append(";TZID=").append(tzid);
        line_ += ':';
        appendDigits(t.year, 4), appendDigits(t.month, 2), appendDigits(t.day, 2);
        if (!t.is_date) {
            line_ += 'T';
            appendDigits(t.hour, 2), appendDigits(t.minute, 2), appendDigits(t.second, 2);
            if (icaltime_is_utc(t)) line_ += 'Z';
        }
        appendLibicalLine(out_, line_);
    }

private:
    // A time libical writes as its fields say: one of the years it takes, on a day of a month.
    static bool plainTime(const icaltimetype& t) {
        return t.year >= 1 && t.year <= 3000 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
               (t.is_date || (t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59));
    }
    // A zone name libical writes as it stands, unquoted.
    static bool plainZoneName(const char* name) {
        if (!*name) return false;
        for (const char* c = name; *c; ++c)
            if (!std::isalnum((unsigned char)*c) && !std::strchr("/_-+.", *c)) return false;
        return true;
    }
    void appendDigits(int value, int width) {
        char digits[4];
        for (int k = width - 1; k >= 0; --k, value /= 10) digits[k] = char('0' + value % 10);
        line_.append(digits, (size_t)width);
    }
    std::string& out_;
    std::string line_;
    bool floating_ = false;
};

// A time property of a moment: a day for all-day items, a time in UTC, in `zone`, or floating.
void appendMoment(ItemText& out, icalproperty_kind kind, const char* name, NSDate moment, const Ref<NSTimeZone>& zone,
                  bool allDay, void (*set)(icalproperty*, icaltimetype), WriteFault& fault) {
    const double t = moment.timeIntervalSinceReferenceDate();
    if (allDay || !zone) {
        out.time(kind, name, icalOfWall(EKWallOfMoment(t, *NSTimeZone::defaultTimeZone()), allDay, name, fault), nullptr, set);
    } else if (zone->name() == "UTC" || zone->name() == "GMT") {
        icaltimetype u = icalOfWall(t, false, name, fault);
        u.zone = icaltimezone_get_utc_timezone();
        out.time(kind, name, u, nullptr, set);
    } else {
        out.time(kind, name, icalOfWall(EKWallOfMoment(t, *zone), false, name, fault), zone->name().c_str(), set);
    }
}

// A rule as libical writes the RRULE line it reads.
void appendRule(ItemText& out, const std::string& line, WriteFault& fault) {
    WrittenLines& lines = writtenLines();
    if (lines.reads(line)) lines.appendLine(out.out(), line);
    else if (fault.what.empty()) fault.what = "its RRULE cannot be written";
}

// An event's properties, with its rules (null: none, as for a changed occurrence); `series` the
// stored series of a changed occurrence, whose RECURRENCE-ID is a start of that series and is
// written as the series' DTSTART is (a day, or a time in its zone).
void appendEvent(ItemText& out, const EKEvent& e, const std::vector<Ref<EKRecurrenceRule>>* rules,
                 const std::vector<NSDate>& exdates, const WrittenZones& kept, WriteFault& fault,
                 const EKEvent* series = nullptr, const ExtraDates& extraDates = {}) {
    out.text("UID", std::string_view(e.calendarItemExternalIdentifier()));
    Ref<NSTimeZone> zone = e.allDay ? nullptr : writtenZone(e.timeZone, kept);
    appendMoment(out, ICAL_DTSTART_PROPERTY, "DTSTART", e.startDate, zone, e.allDay, setDtstart, fault);
    // A timed event without DTEND (or DURATION) ends at its start: one that does is written so,
    // since readers take a missing end as that and an end at the start as a mistake.
    const NSDate end = writtenEnd(e);
    if (e.allDay || end != e.startDate) appendMoment(out, ICAL_DTEND_PROPERTY, "DTEND", end, zone, e.allDay, setDtend, fault);
    if (e.isDetached() && series) {
        const bool seriesAllDay = series->allDay;
        appendMoment(out, ICAL_RECURRENCEID_PROPERTY, "RECURRENCE-ID", e.occurrenceDate(),
                     seriesAllDay ? nullptr : writtenZone(series->timeZone, kept), seriesAllDay, setRid, fault);
    } else if (e.isDetached() || e.record().missingSeriesOccurrence) {
        // Without its series: in the form its file gave, where that names the same instant in
        // a zone this file defines, else in its own form.
        const NSDate place = e.isDetached() ? e.occurrenceDate() : *e.record().missingSeriesOccurrence;
        Ref<NSTimeZone> placeZone = zone;
        bool placeDay = e.allDay;
        if (!e.isDetached()) placeAsRead(e.keptLines(), place, &placeZone, &placeDay);
        appendMoment(out, ICAL_RECURRENCEID_PROPERTY, "RECURRENCE-ID", place, placeZone, placeDay, setRid, fault);
    }
    out.text("SUMMARY", e.title.str());
    out.optionalText("LOCATION", e.location);
    out.optionalText("DESCRIPTION", e.notes);
    out.optionalPlain("URL", e.URL);
    if (e.availability == EKEventAvailabilityFree) out.plain("TRANSP", "TRANSPARENT");
    if (e.status != EKEventStatusNone)
        out.plain("STATUS", e.status == EKEventStatusConfirmed   ? "CONFIRMED"
                            : e.status == EKEventStatusTentative ? "TENTATIVE"
                                                                 : "CANCELLED");
    // Each rule: a series repeats by all of them.
    if (rules)
        for (const auto& rule : *rules) appendRule(out, "RRULE:" + rruleText(*rule, zone, e.allDay, fault), fault);
    for (auto& [start, end] : extraDates) out.libical(extraDateProperty(start, end, zone, e.allDay, fault));
    // An all-day series leaves out the days its occurrences begin, each once (a reader keeps one of
    // two equal dates). An excluded time that is not the start of a day leaves out none of them;
    // written as its day it would, so it goes out as the clock time it is, as it was read.
    std::unordered_set<long long> excludedDays;
    for (auto& d : exdates) {
        if (e.allDay) {
            const double wall = EKWallOfMoment(d.timeIntervalSinceReferenceDate(), *NSTimeZone::defaultTimeZone());
            const double day = std::floor(wall / 86400.0);
            if (wall != day * 86400.0) {
                appendMoment(out, ICAL_EXDATE_PROPERTY, "EXDATE", d, nullptr, false, setExdate, fault);
                continue;
            }
            if (!excludedDays.insert((long long)day).second) continue;
        }
        appendMoment(out, ICAL_EXDATE_PROPERTY, "EXDATE", d, zone, e.allDay, setExdate, fault);
    }
}

// An event's alarms, counted from its start.
void appendEventAlarms(std::string& out, const EKEvent& e, WriteFault& fault,
                       const WrittenLines::AlarmsText** made = nullptr) {
    appendAlarms(out, e, 0, e.endDate.timeIntervalSinceDate(e.startDate), false, fault, made);
}

void appendToDo(ItemText& out, const EKReminder& r, const WrittenZones& zones, WriteFault& fault) {
    out.text("UID", std::string_view(r.calendarItemExternalIdentifier()));
    out.text("SUMMARY", r.title.str());
    auto addComponents = [&](const NSDateComponents& c, icalproperty_kind kind, const char* name,
                             void (*set)(icalproperty*, icaltimetype)) {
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
        if (!isWritableYear(t.year)) fault.time(name, t.year);
        out.time(kind, name, t, timed && c.timeZone && !utc ? writtenZone(c.timeZone, zones)->name().c_str() : nullptr, set);
    };
    if (r.startDateComponents) addComponents(*r.startDateComponents, ICAL_DTSTART_PROPERTY, "DTSTART", setDtstart);
    if (r.dueDateComponents) addComponents(*r.dueDateComponents, ICAL_DUE_PROPERTY, "DUE", setDue);
    out.optionalText("LOCATION", r.location);
    out.optionalText("DESCRIPTION", r.notes);
    out.optionalPlain("URL", r.URL);
    if (r.priority > 0) out.plain("PRIORITY", std::to_string((int)r.priority));
    // A STATUS kept as read (IN-PROCESS, CANCELLED) is written in its place; completing or
    // un-completing the to-do in the store drops it.
    const std::string& kept = r.keptLines();
    const bool keptStatus = keptHas(kept, "STATUS");
    if (r.isCompleted()) {
        if (!keptStatus) out.plain("STATUS", "COMPLETED");
        if (!keptStatus && !keptHas(kept, "PERCENT-COMPLETE")) out.plain("PERCENT-COMPLETE", "100");
        if (r.completionDate()) {
            icaltimetype t = icalOfWall(r.completionDate()->timeIntervalSinceReferenceDate(), false, "COMPLETED", fault);
            t.zone = icaltimezone_get_utc_timezone();
            out.time(ICAL_COMPLETED_PROPERTY, "COMPLETED", t, nullptr, setCompleted);
        }
    } else if (!keptStatus) {
        out.plain("STATUS", "NEEDS-ACTION");
    }
    for (auto& rule : r.recurrenceRules())
        appendRule(out, "RRULE:" + rruleText(*rule, writtenZone(r.timeZone, zones), false, fault), fault);
}

// A to-do's alarms, counted from its due date.
void appendToDoAlarms(std::string& out, const EKReminder& r, WriteFault& fault) {
    const std::optional<NSDate> due = r.dueDateComponents ? r.dueDateComponents->date() : std::nullopt;
    const std::optional<NSDate> start = r.startDateComponents ? r.startDateComponents->date() : std::nullopt;
    appendAlarms(out, r, due && start ? start->timeIntervalSinceDate(*due) : 0, 0, due.has_value(), fault);
}

// Room for `bytes` of text. Many megabytes of it are memory fresh from the system, which is
// handed over a page at a time as the text reaches it, each page a fault: asked for in huge
// pages where the system has them, it comes in a few hundred steps instead of thousands.
void reserveText(std::string& text, size_t bytes) {
    text.reserve(bytes);
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    if (text.capacity() < 4 * kHugePage) return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(text.data()) + text.size() + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(text.data()) + text.capacity()) & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE); // a refusal leaves pages as they are
#endif
}

// The events of an export lie in memory in the order the store gave them, which is not the
// order they are written in: a pass asks for what it reads of an event a few events ahead of
// its turn, each part a step nearer than the part it is found through (the object, its record,
// the UID's text, the UID itself). `eventAt(k)` is the pass's k-th event.
template <class EventAt> void askAhead(size_t k, size_t count, EventAt&& eventAt) {
    if (k + 12 < count) {
        const char* object = reinterpret_cast<const char*>(&eventAt(k + 12));
        __builtin_prefetch(object), __builtin_prefetch(object + 64), __builtin_prefetch(object + 128);
    }
    if (k + 8 < count) {
        const char* record = reinterpret_cast<const char*>(&eventAt(k + 8).record());
        __builtin_prefetch(record), __builtin_prefetch(record + 64);
    }
    if (k + 4 < count) __builtin_prefetch(&eventAt(k + 4).calendarItemExternalIdentifier());
    if (k + 2 < count) __builtin_prefetch(eventAt(k + 2).calendarItemExternalIdentifier().data());
}

// The items in the order `less` gives, which goes by the start of each item's event (`eventOf`)
// first and then by its UID: the same order std::sort gives the items themselves, which stay
// where they are (in the order they were read, and so freed). The starts and the first octets of
// the UIDs are held together in one array, so that the sort reaches the events themselves only
// where those are alike.
template <class T, class EventOf, class Less>
std::vector<T*> sortedByStartAndUID(std::vector<T>& items, EventOf&& eventOf, Less&& less) {
    struct Sorted {
        double start;
        uint64_t uid[2]; // the first 16 octets, big-endian, 0 past the end: ordered as the UIDs are
        T* item;
    };
    std::vector<Sorted> sorted;
    sorted.reserve(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
        askAhead(k, items.size(), [&](size_t at) -> const EKEvent& { return eventOf(items[at]); });
        T& item = items[k];
        const EKEvent& e = eventOf(item);
        Sorted one{e.startDate.timeIntervalSinceReferenceDate(), {0, 0}, &item};
        const std::string& uid = e.calendarItemExternalIdentifier();
        for (size_t k = 0; k < std::min<size_t>(uid.size(), 16); ++k)
            one.uid[k / 8] |= uint64_t((unsigned char)uid[k]) << (8 * (7 - k % 8));
        sorted.push_back(one);
    }
    std::sort(sorted.begin(), sorted.end(), [&](const Sorted& a, const Sorted& b) {
        // As the start's own comparison goes: a start that is no number orders with none.
        if (const auto c = a.start <=> b.start; c != 0) return c < 0;
        if (a.uid[0] != b.uid[0]) return a.uid[0] < b.uid[0];
        if (a.uid[1] != b.uid[1]) return a.uid[1] < b.uid[1];
        return less(*a.item, *b.item);
    });
    std::vector<T*> order;
    order.reserve(items.size());
    for (auto& one : sorted) order.push_back(one.item);
    return order;
}

} // namespace

void appendLibicalLine(std::string& out, std::string_view line) {
    // libical folds the line with its CRLF, which counts toward the octets of its last part.
    const size_t length = line.size(), n = length + 2;
    if (n < 75) {
        out.append(line);
        out += "\r\n";
        return;
    }
    auto at = [&](size_t i) { return i < length ? line[i] : i == length ? '\r' : '\n'; };
    auto put = [&](size_t from, size_t to) {
        if (from < length) out.append(line.substr(from, std::min(to, length) - from));
        for (size_t i = std::max(from, length); i < to; ++i) out += at(i);
    };
    for (size_t start = 0; start < n;) {
        size_t next = 0;
        if (n - start < 75) {
            next = n;
        } else {
            // After the last ';', ':' or blank of the first 74 octets, else before the last
            // character that starts within 75, else at 74.
            for (size_t pos = start + 73; pos > start && !next; --pos)
                if (const char c = at(pos); c == ';' || c == ':' || c == ' ') next = pos + 1;
            for (size_t pos = start + 74; pos > start && !next; --pos)
                if (const unsigned char c = (unsigned char)at(pos); (c & 0x80) == 0 || (c & 0xC0) == 0xC0) next = pos;
            if (!next) next = start + 74;
        }
        if (start > 0) out += "\r\n ";
        put(start, next);
        start = next;
    }
}

void appendEscapedText(std::string& out, std::string_view text) {
    size_t run = 0; // where the text not yet appended starts
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c != '\0' && c != '\n' && c != '\r' && c != '\b' && c != '\f' && c != ';' && c != ',' && c != '\\') continue;
        out.append(text.substr(run, k - run));
        run = k + 1;
        if (c == '\0') return;
        if (c == '\n') out += "\\n";
        else if (c == ';' || c == ',' || c == '\\') out += '\\', out += c;
    }
    out.append(text.substr(run));
}

} // namespace EKICal

using namespace EKICal;

// Takes the X-WR-TIMEZONE lines out of the calendar's own properties, at the start of `text`
// before its first component and within its first `headEnd` bytes.
void dropCalendarZoneLine(std::string& text, size_t headEnd) {
    size_t at = 0;
    while (at < std::min(headEnd, text.size())) {
        // A folded line goes on where the next begins with a space or tab.
        size_t end = text.find("\r\n", at);
        while (end != std::string::npos && end + 2 < text.size() && (text[end + 2] == ' ' || text[end + 2] == '\t'))
            end = text.find("\r\n", end + 2);
        end = end == std::string::npos ? text.size() : end + 2;
        const std::string_view line(text.data() + at, end - at);
        const size_t nameEnd = line.find_first_of(";:");
        std::string name(line.substr(0, nameEnd == std::string_view::npos ? 0 : nameEnd));
        for (auto& ch : name) ch = (char)std::toupper((unsigned char)ch);
        if (name == "X-WR-TIMEZONE" && end <= headEnd) {
            text.erase(at, end - at);
            headEnd -= end - at;
            continue;
        }
        if (name == "BEGIN" && at > 0) break; // the calendar's own properties end at its first component
        at = end;
    }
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
    // libical's lock is taken only while the store's is held or after the store is read (the
    // store takes that lock inside its own), and the kept lines the rows did not bring (those
    // of changes not yet committed, of to-dos), which an item reads from the store when first
    // asked, are read outside it or under the store's lock.
    std::unique_lock<std::recursive_mutex> libical(EKLibicalLock(), std::defer_lock);
    struct LinesForgotten {
        std::unique_lock<std::recursive_mutex>& libical;
        ~LinesForgotten() {
            if (libical.owns_lock()) writtenLines().clear();
        }
    } forgotten{libical};
    auto readKept = [](const EKCalendarItem& item) {
        if (!item.keptLines_) (void)item.keptLines();
    };
    std::vector<Ref<EKReminder>> reminders;
    for (auto& l : lists) {
        std::vector<Ref<EKReminder>> found;
        if (!EKRemindersInCalendar(*store, l, &found, error)) return false;
        reminders.insert(reminders.end(), found.begin(), found.end());
    }
    for (auto& r : reminders) readKept(*r);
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
    // The zones the items are in; an item in a kept zone of a calendar not written here (moved
    // from it) brings that zone's block along.
    std::set<std::string> itemZones;
    const NSTimeZone* last = nullptr; // items in a row mostly share one zone
    auto take = [&](const Ref<NSTimeZone>& z) {
        if (z && z.get() != last) itemZones.insert(z->name());
        last = z.get();
    };
    // The zones the calendars keep blocks of. How an item in another zone is written does not
    // depend on the other items, unless its zone is one of a file's own (a custom zone), whose
    // block comes along as the calendars' kept ones do.
    std::set<std::string> calendarZones;
    for (const auto& z : zones) calendarZones.insert(z.storedAs), calendarZones.insert(z.zoneName());
    const NSTimeZone* lastFree = nullptr; // the last zone found to be neither
    auto writtenAlone = [&](const EKCalendarItem& item) {
        const NSTimeZone* z = item.timeZone.get();
        if (!z || z == lastFree) return true;
        if (EKIsCustomZoneName(z->name()) || calendarZones.count(z->name())) return false;
        lastFree = z;
        return true;
    };
    WrittenZones kept;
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
    // An item with a time the file cannot hold fails the export, naming the item.
    WriteFault fault;
    // Whether the item was written; if not, the error names it.
    auto noFault = [&](const EKCalendarItem& item, const char* kind) {
        if (fault.what.empty()) return true;
        NSErrorSet(error, EKErrorDomain, EKErrorInternalFailure,
                   std::string("cannot write the ") + kind + " \"" + item.title + "\" (UID " +
                       item.calendarItemExternalIdentifier() + "): its " + fault.what);
        return false;
    };
    // Writes an item into `out` (whose properties `props` writes): BEGIN, its properties, its
    // kept lines, its alarms, END.
    auto write = [&](std::string& out, const EKCalendarItem& item, const char* kind, const char* component,
                     auto&& properties, auto&& alarms) {
        out.append("BEGIN:").append(component).append("\r\n");
        properties();
        appendKept(out, item, fault);
        alarms();
        out.append("END:").append(component).append("\r\n");
        return noFault(item, kind);
    };
    // The last change as DTSTAMP writes it, in whole seconds.
    auto stampOf = [](const EKCalendarItem& item) {
        auto d = item.lastModifiedDate();
        return d ? std::optional<double>(std::floor(d->timeIntervalSinceReferenceDate())) : std::nullopt;
    };
    // Single events are written as the store hands them over, each into `singleTexts`, and let
    // go at once; what orders them is kept beside. Those whose zone depends on the other items
    // wait until every item is read. Events in a row mostly share the text of their alarms:
    // each text is kept once, in `alarmTexts`, and the event's END follows it when the events
    // are put in order.
    struct WrittenSingle {
        double start;
        uint64_t uid[2]; // the first 16 octets, big-endian, 0 past the end: ordered as the UIDs are
        size_t from, length; // in singleTexts, BEGIN up to the alarms
        size_t alarmsFrom, alarmsLength; // in alarmTexts
        // The rest of what orders it among events alike in those: its end, its last change, and
        // its UID, title, place, notes and link, in keyTexts from `key` on.
        double end;
        std::optional<double> stamp;
        size_t key;
    };
    EKEventStoreExport rows;
    std::string singleTexts, keyTexts, alarmTexts, alarmsMade;
    ItemText singleProps(singleTexts);
    // The last alarm texts kept in alarmTexts, by their making, the latest first.
    struct KeptAlarms {
        uint64_t made = 0;
        size_t from = 0, length = 0;
    };
    constexpr size_t kRecentAlarmTexts = 4;
    KeptAlarms recentAlarmTexts[kRecentAlarmTexts];
    size_t singleBytes = 0; // of the single events' whole texts
    static constexpr std::string_view kEventEnd = "END:VEVENT\r\n";
    std::vector<WrittenSingle> written;
    std::vector<Ref<EKEvent>> waiting;
    // The texts go into keyTexts each with its length before it (kAbsent: none); copies, so
    // that nothing of an event is held after it is written.
    constexpr uint64_t kAbsent = UINT64_MAX;
    auto keepText = [&](const std::string* t) {
        const uint64_t n = t ? t->size() : kAbsent;
        keyTexts.append(reinterpret_cast<const char*>(&n), sizeof n);
        if (t) keyTexts.append(*t);
    };
    // The text is made for the events once the first ones tell how long an event's text is, and
    // the store how many rows it reads at most; memory fresh from the system comes in huge pages
    // where it has them (see reserveText).
    constexpr size_t kSinglesMeasured = 64;
    auto writeSingle = [&](const EKEvent& e) {
        if (written.size() == kSinglesMeasured && rows.rowsAtMost > (long long)kSinglesMeasured) {
            const size_t more = size_t(rows.rowsAtMost) - kSinglesMeasured;
            reserveText(singleTexts, singleTexts.size() + singleTexts.size() / kSinglesMeasured * more / 8 * 9);
            keyTexts.reserve(keyTexts.size() + keyTexts.size() / kSinglesMeasured * more / 8 * 9);
            written.reserve(size_t(rows.rowsAtMost));
        }
        const size_t from = singleTexts.size();
        singleTexts.append("BEGIN:VEVENT\r\n");
        appendEvent(singleProps, e, nullptr, {}, kept, fault);
        appendKept(singleTexts, e, fault);
        const WrittenLines::AlarmsText* made = nullptr;
        appendEventAlarms(alarmsMade, e, fault, &made);
        if (!noFault(e, "event")) return false;
        KeptAlarms alarms;
        if (made && !made->text.empty()) {
            auto* hit = std::find_if(std::begin(recentAlarmTexts), std::end(recentAlarmTexts),
                                     [&](const KeptAlarms& k) { return k.made == made->made; });
            if (hit == std::end(recentAlarmTexts)) {
                hit = std::end(recentAlarmTexts) - 1;
                *hit = {made->made, alarmTexts.size(), made->text.size()};
                alarmTexts += made->text;
            }
            alarms = *hit;
            std::rotate(std::begin(recentAlarmTexts), hit, hit + 1);
        }
        WrittenSingle one{e.startDate.timeIntervalSinceReferenceDate(), {0, 0}, from, singleTexts.size() - from,
                          alarms.from, alarms.length,
                          e.endDate.timeIntervalSinceReferenceDate(), stampOf(e), keyTexts.size()};
        singleBytes += one.length + one.alarmsLength + kEventEnd.size();
        const std::string& uid = e.calendarItemExternalIdentifier();
        for (size_t k = 0; k < std::min<size_t>(uid.size(), 16); ++k)
            one.uid[k / 8] |= uint64_t((unsigned char)uid[k]) << (8 * (7 - k % 8));
        written.push_back(one);
        keepText(&uid);
        keepText(&e.title.str());
        for (const EKOptionalText* t : {&e.location, &e.notes, &e.URL}) keepText(*t ? &**t : nullptr);
        return true;
    };
    // Every series once with its exception dates and detached occurrences, as the store keeps
    // them; the single events as they come.
    rows.takeSingle = [&](Ref<EKEvent>&& e) {
        readKept(*e); // under the store's lock, which the store's read of them takes again
        take(e->timeZone);
        if (!writtenAlone(*e)) {
            waiting.push_back(std::move(e));
            return true;
        }
        if (!libical.owns_lock()) libical.lock();
        noteZone(*e, e->startDate, e->allDay);
        return writeSingle(*e);
    };
    if (!EKExportEvents(*store, eventCals, &rows, error)) return false;
    if (libical.owns_lock()) libical.unlock();
    for (auto& one : rows.series) {
        readKept(*one.master);
        for (auto& d : one.detached) readKept(*d);
    }
    libical.lock();
    icalcomponent* cal = icalcomponent_new_vcalendar();
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_prodid("-//Quillbook//Calendar Store//EN"));
    addX(cal, "X-WR-CALNAME", calendarName);
    std::map<std::string, std::string> keptText; // by stored zone
    for (auto& e : waiting) take(e->timeZone);
    for (auto& one : rows.series) {
        take(one.master->timeZone);
        for (auto& d : one.detached) take(d->timeZone);
    }
    for (auto& r : reminders)
        for (const auto& c : {r->startDateComponents.optional(), r->dueDateComponents})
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
    // The zones of the items: each gets its VTIMEZONE. A timed due or start date of a to-do names
    // its zone as an event's start does.
    for (auto& e : waiting) noteZone(*e, e->startDate, e->allDay);
    for (auto& one : rows.series) {
        noteZone(*one.master, one.master->startDate, one.master->allDay);
        for (auto& d : one.detached) noteZone(*d, d->startDate, d->allDay);
    }
    for (auto& r : reminders)
        for (const auto& c : {r->startDateComponents.optional(), r->dueDateComponents})
            if (c && c->timeZone && c->hour != NSDateComponentUndefined) useZone(c->timeZone->name(), (int)c->year);
    for (auto& e : waiting)
        if (!writeSingle(*e)) return false;
    waiting.clear();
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
    // The calendar up to its END, the kept zones after the others, as read, then the items'
    // texts, with their kept lines, one after another: the single events, then the series with
    // their changed occurrences and the to-dos. Those others are written first, into `rest`
    // (`items`: where each begins), since one can still fail the export; only then is the
    // caller's text made, in the room it has.
    size_t calendarEnd = head.rfind("END:VCALENDAR");
    size_t itemCount = written.size() + rows.series.size() + reminders.size();
    for (auto& one : rows.series) itemCount += one.detached.size();
    const size_t others = itemCount - written.size();
    std::string rest;
    // The others as long as the single events are, each; more as they come (see add).
    const size_t perItem = written.empty() ? 256 : singleBytes / written.size() + 1;
    reserveText(rest, others * perItem / 8 * 9);
    std::vector<size_t> items;
    items.reserve(std::max(others, written.size()));
    // The text is made for the items once the first ones tell how long an item's text is.
    constexpr size_t kItemsMeasured = 64;
    ItemText props(rest);
    auto add = [&](const EKCalendarItem& item, const char* kind, const char* component, auto&& properties, auto&& alarms) {
        const size_t from = rest.size();
        if (!write(rest, item, kind, component, properties, alarms)) return false;
        items.push_back(from);
        if (items.size() == kItemsMeasured && others > kItemsMeasured)
            reserveText(rest, rest.size() + (rest.size() - items[0]) / kItemsMeasured * (others - kItemsMeasured) / 8 * 9);
        return true;
    };
    // By start and UID, and items of one start and UID by what they say, so that the text
    // depends on the items alone and not on the order the store holds them in.
    // The texts by reference: a sort compares each item many times.
    using Text = const EKOptionalText&;
    using Key = std::tuple<const NSDate&, const std::string&, const NSDate&, const std::string&, Text, Text, Text,
                           std::optional<double>>;
    auto key = [&](const Ref<EKEvent>& e) {
        return Key(e->startDate, e->calendarItemExternalIdentifier(), e->endDate, e->title, e->location, e->notes, e->URL,
                   stampOf(*e));
    };
    // A single event's key as `key` orders it: its dates as the numbers they compare as, its texts
    // as views, an absent one first.
    using View = std::optional<std::string_view>;
    auto singleKey = [&](const WrittenSingle& one) {
        const char* at = keyTexts.data() + one.key;
        auto next = [&]() -> View {
            uint64_t n;
            std::memcpy(&n, at, sizeof n);
            at += sizeof n;
            if (n == kAbsent) return std::nullopt;
            at += n;
            return std::string_view(at - n, n);
        };
        // One after another, in the order they were kept.
        const View uid = next(), title = next(), location = next(), notes = next(), URL = next();
        return std::tuple<double, std::string_view, double, std::string_view, View, View, View, std::optional<double>>(
            one.start, *uid, one.end, *title, location, notes, URL, one.stamp);
    };
    // Items the keys do not tell apart (alike but for their alarms, say) go by their text: the
    // items of `out` from items[from] on, which end it.
    auto byText = [&](std::string& out, size_t from) {
        if (items.size() - from < 2) return;
        std::vector<std::string> texts;
        for (size_t k = from; k < items.size(); ++k)
            texts.push_back(out.substr(items[k], (k + 1 < items.size() ? items[k + 1] : out.size()) - items[k]));
        std::sort(texts.begin(), texts.end());
        out.resize(items[from]);
        for (size_t k = 0; k < texts.size(); ++k) {
            items[from + k] = out.size();
            out += texts[k];
        }
    };
    using Series = EKEventStoreExport::Series;
    for (Series* each : sortedByStartAndUID(
             rows.series, [](const Series& one) -> const EKEvent& { return *one.master; },
             [&](const Series& a, const Series& b) { return key(a.master) < key(b.master); })) {
        Series& one = *each;
        if (!add(*one.master, "event", "VEVENT",
                 [&] {
                     appendEvent(props, *one.master, &one.master->recurrenceRules(), one.exdates, kept, fault, nullptr,
                                 one.extraDates);
                 },
                 [&] { appendEventAlarms(rest, *one.master, fault); }))
            return false;
        std::sort(one.detached.begin(), one.detached.end(),
                  [](auto& a, auto& b) { return a->occurrenceDate() < b->occurrenceDate(); });
        for (auto& d : one.detached) {
            if (!add(*d, "event", "VEVENT", [&] { appendEvent(props, *d, nullptr, {}, kept, fault, one.master.get()); },
                     [&] { appendEventAlarms(rest, *d, fault); }))
                return false;
        }
    }
    auto toDoKey = [&](const Ref<EKReminder>& r) {
        return std::tuple<const std::string&, const std::string&, Text, Text, Text, NSInteger, bool, std::optional<double>>(
            r->calendarItemExternalIdentifier(), r->title, r->location, r->notes, r->URL, r->priority, r->isCompleted(),
            stampOf(*r));
    };
    std::sort(reminders.begin(), reminders.end(), [&](auto& a, auto& b) { return toDoKey(a) < toDoKey(b); });
    for (size_t k = 0, run = items.size(); k < reminders.size(); ++k) {
        auto& r = reminders[k];
        if (!add(*r, "to-do", "VTODO", [&] { appendToDo(props, *r, kept, fault); }, [&] { appendToDoAlarms(rest, *r, fault); }))
            return false;
        if (k + 1 == reminders.size() || toDoKey(reminders[k + 1]) != toDoKey(r)) {
            byText(rest, run);
            run = items.size();
        }
    }
    // A reader takes a time without a zone as a clock time of the calendar's X-WR-TIMEZONE:
    // with such times written, that line would move them, and is left out.
    if (props.wroteFloating() || singleProps.wroteFloating()) {
        dropCalendarZoneLine(head, calendarEnd);
        calendarEnd = head.rfind("END:VCALENDAR");
    }
    // Every item is written: the caller's text, its room kept, from the calendar's properties
    // to its END.
    std::string& result = *text;
    result.clear();
    const size_t headBytes = calendarEnd == std::string::npos ? head.size() : calendarEnd;
    reserveText(result, head.size() + keptBlocks.size() + singleBytes + rest.size());
    result.append(head, 0, headBytes);
    result.append(keptBlocks);
    // The starts and the first octets of the UIDs decide almost every comparison; the rest of
    // the key is reached only where those are alike.
    std::sort(written.begin(), written.end(), [&](const WrittenSingle& a, const WrittenSingle& b) {
        // As the start's own comparison goes: a start that is no number orders with none.
        if (const auto c = a.start <=> b.start; c != 0) return c < 0;
        if (a.uid[0] != b.uid[0]) return a.uid[0] < b.uid[0];
        if (a.uid[1] != b.uid[1]) return a.uid[1] < b.uid[1];
        return singleKey(a) < singleKey(b);
    });
    items.clear();
    for (size_t k = 0, run = 0; k < written.size(); ++k) {
        items.push_back(result.size());
        result.append(singleTexts, written[k].from, written[k].length);
        result.append(alarmTexts, written[k].alarmsFrom, written[k].alarmsLength);
        result.append(kEventEnd);
        const bool alike = k + 1 < written.size() && written[k + 1].start == written[k].start &&
                           written[k + 1].uid[0] == written[k].uid[0] && written[k + 1].uid[1] == written[k].uid[1] &&
                           singleKey(written[k + 1]) == singleKey(written[k]);
        if (!alike) {
            byText(result, run);
            run = items.size();
        }
    }
    std::string().swap(singleTexts);
    std::string().swap(alarmTexts);
    result.append(rest);
    // The items before the calendar's END.
    if (calendarEnd != std::string::npos) result.append(head, calendarEnd, std::string::npos);
    return true;
}
