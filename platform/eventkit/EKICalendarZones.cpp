// Time zones of calendar files.
//
// Reading: a TZID that names a zone of the time-zone database is used as it is; any other needs
// its VTIMEZONE in the file, which ICU reads to place the times. The event keeps the database
// zone the block's TZID names (its X-LIC-LOCATION, the end of its name, a Windows name, a city)
// when their transitions agree over the years of the block's times; else the block is kept with
// the calendar, written back as read under its TZID, and becomes a zone of its own
// (EKCustomZoneName) that the event is stored, repeated and shown in (where the block cannot be
// read later, its fallback: a fixed offset for a block of one offset, else the database zone of
// the same offsets). Onsets before 1601 are read in 1601, and a block's eras of rules (as
// Exchange writes them) each end where the next begins. A name Windows shows for a zone
// ("(UTC-05:00) Eastern Time (US & Canada)") names the zone of its Windows zone. A name that
// cannot be placed is guessed or falls back, warned: a city it mentions whose zone has the
// offset it gives, that offset (in the calendar's X-WR-TIMEZONE where that has it), the
// calendar's zone, else the device's.
//
// Writing: database zones are written as VTIMEZONE by ICU, from the year of the zone's first
// event on, with the system's abbreviations; kept ones as read.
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

namespace {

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

} // namespace

// A block's text as read: its BEGIN line, its lines unfolded, its subcomponents, its END.
void appendBlockText(const Block& b, std::string& out) {
    auto add = [&](std::string_view line) {
        if (!out.empty()) out += '\n';
        out += line;
    };
    add("BEGIN:" + b.kind);
    for (const auto& l : b.lines) add(l.text);
    for (const auto& child : b.children) appendBlockText(child, out);
    add("END:" + b.kind);
}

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

namespace {

// Offsets of a zone, as seconds east of UTC at a moment (UDate); false when it has none there.
using OffsetAt = std::function<bool(UDate, int*)>;

// The database zone with the same offsets as `offset` in a year: the first of `preferred`, the
// device's own, the first of `then`, else the first by name; "" when none.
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

// The names Windows shows for its zones, without the "(UTC+01:00) " or "(GMT+01:00) " before
// them, as Exchange and desktop suites write them for a TZID, with the Windows zone each names
// (from the public list of Windows zones; older names of a zone too). ICU maps the Windows zone
// to the database's.
const WindowsZoneName kWindowsZoneNames[] = {
    {-720, "International Date Line West", "Dateline Standard Time"},
    {-660, "Coordinated Universal Time-11", "UTC-11"},
    {-600, "Aleutian Islands", "Aleutian Standard Time"},
    {-600, "Hawaii", "Hawaiian Standard Time"},
    {-570, "Marquesas Islands", "Marquesas Standard Time"},
    {-540, "Alaska", "Alaskan Standard Time"},
    {-540, "Coordinated Universal Time-09", "UTC-09"},
    {-480, "Baja California", "Pacific Standard Time (Mexico)"},
    {-480, "Coordinated Universal Time-08", "UTC-08"},
    {-480, "Pacific Time (US & Canada)", "Pacific Standard Time"},
    {-480, "Tijuana, Baja California", "Pacific Standard Time (Mexico)"},
    {-420, "Arizona", "US Mountain Standard Time"},
    {-420, "Chihuahua, La Paz, Mazatlan", "Mountain Standard Time (Mexico)"},
    {-420, "La Paz, Mazatlan", "Mountain Standard Time (Mexico)"},
    {-420, "Mountain Time (US & Canada)", "Mountain Standard Time"},
    {-420, "Yukon", "Yukon Standard Time"},
    {-360, "Central America", "Central America Standard Time"},
    {-360, "Central Time (US & Canada)", "Central Standard Time"},
    {-360, "Easter Island", "Easter Island Standard Time"},
    {-360, "Guadalajara, Mexico City, Monterrey", "Central Standard Time (Mexico)"},
    {-360, "Saskatchewan", "Canada Central Standard Time"},
    {-300, "Bogota, Lima, Quito", "SA Pacific Standard Time"},
    {-300, "Bogota, Lima, Quito, Rio Branco", "SA Pacific Standard Time"},
    {-300, "Chetumal", "Eastern Standard Time (Mexico)"},
    {-300, "Eastern Time (US & Canada)", "Eastern Standard Time"},
    {-300, "Haiti", "Haiti Standard Time"},
    {-300, "Havana", "Cuba Standard Time"},
    {-300, "Indiana (East)", "US Eastern Standard Time"},
    {-300, "Turks and Caicos", "Turks And Caicos Standard Time"},
    {-240, "Asuncion", "Paraguay Standard Time"},
    {-240, "Atlantic Time (Canada)", "Atlantic Standard Time"},
    {-240, "Caracas", "Venezuela Standard Time"},
    {-240, "Cuiaba", "Central Brazilian Standard Time"},
    {-240, "Georgetown, La Paz, Manaus, San Juan", "SA Western Standard Time"},
    {-240, "Manaus", "Central Brazilian Standard Time"},
    {-240, "Santiago", "Pacific SA Standard Time"},
    {-210, "Newfoundland", "Newfoundland Standard Time"},
    {-180, "Araguaina", "Tocantins Standard Time"},
    {-180, "Brasilia", "E. South America Standard Time"},
    {-180, "Cayenne, Fortaleza", "SA Eastern Standard Time"},
    {-180, "City of Buenos Aires", "Argentina Standard Time"},
    {-180, "Buenos Aires", "Argentina Standard Time"},
    {-180, "Greenland", "Greenland Standard Time"},
    {-180, "Montevideo", "Montevideo Standard Time"},
    {-180, "Punta Arenas", "Magallanes Standard Time"},
    {-180, "Saint Pierre and Miquelon", "Saint Pierre Standard Time"},
    {-180, "Salvador", "Bahia Standard Time"},
    {-120, "Coordinated Universal Time-02", "UTC-02"},
    {-60, "Azores", "Azores Standard Time"},
    {-60, "Cabo Verde Is.", "Cape Verde Standard Time"},
    {-60, "Cape Verde Is.", "Cape Verde Standard Time"},
    {0, "Coordinated Universal Time", "UTC"},
    {0, "Dublin, Edinburgh, Lisbon, London", "GMT Standard Time"},
    {0, "Greenwich Mean Time : Dublin, Edinburgh, Lisbon, London", "GMT Standard Time"},
    {0, "Monrovia, Reykjavik", "Greenwich Standard Time"},
    {0, "Casablanca, Monrovia, Reykjavik", "Greenwich Standard Time"},
    {0, "Sao Tome", "Sao Tome Standard Time"},
    {60, "Casablanca", "Morocco Standard Time"},
    {60, "Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna", "W. Europe Standard Time"},
    {60, "Belgrade, Bratislava, Budapest, Ljubljana, Prague", "Central Europe Standard Time"},
    {60, "Brussels, Copenhagen, Madrid, Paris", "Romance Standard Time"},
    {60, "Sarajevo, Skopje, Warsaw, Zagreb", "Central European Standard Time"},
    {60, "West Central Africa", "W. Central Africa Standard Time"},
    {120, "Amman", "Jordan Standard Time"},
    {120, "Athens, Bucharest", "GTB Standard Time"},
    {120, "Athens, Bucharest, Istanbul", "GTB Standard Time"},
    {120, "Beirut", "Middle East Standard Time"},
    {120, "Cairo", "Egypt Standard Time"},
    {120, "Chisinau", "E. Europe Standard Time"},
    {120, "E. Europe", "E. Europe Standard Time"},
    {120, "Damascus", "Syria Standard Time"},
    {120, "Gaza, Hebron", "West Bank Standard Time"},
    {120, "Harare, Pretoria", "South Africa Standard Time"},
    {120, "Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius", "FLE Standard Time"},
    {120, "Helsinki, Kiev, Riga, Sofia, Tallinn, Vilnius", "FLE Standard Time"},
    {120, "Jerusalem", "Israel Standard Time"},
    {120, "Juba", "South Sudan Standard Time"},
    {120, "Kaliningrad", "Kaliningrad Standard Time"},
    {120, "Khartoum", "Sudan Standard Time"},
    {120, "Tripoli", "Libya Standard Time"},
    {120, "Windhoek", "Namibia Standard Time"},
    {180, "Baghdad", "Arabic Standard Time"},
    {180, "Istanbul", "Turkey Standard Time"},
    {180, "Kuwait, Riyadh", "Arab Standard Time"},
    {180, "Minsk", "Belarus Standard Time"},
    {180, "Moscow, St. Petersburg", "Russian Standard Time"},
    {180, "Moscow, St. Petersburg, Volgograd", "Russian Standard Time"},
    {180, "Nairobi", "E. Africa Standard Time"},
    {180, "Volgograd", "Volgograd Standard Time"},
    {210, "Tehran", "Iran Standard Time"},
    {240, "Abu Dhabi, Muscat", "Arabian Standard Time"},
    {240, "Astrakhan, Ulyanovsk", "Astrakhan Standard Time"},
    {240, "Baku", "Azerbaijan Standard Time"},
    {240, "Izhevsk, Samara", "Russia Time Zone 3"},
    {240, "Port Louis", "Mauritius Standard Time"},
    {240, "Saratov", "Saratov Standard Time"},
    {240, "Tbilisi", "Georgian Standard Time"},
    {240, "Yerevan", "Caucasus Standard Time"},
    {270, "Kabul", "Afghanistan Standard Time"},
    {300, "Ashgabat, Tashkent", "West Asia Standard Time"},
    {300, "Ekaterinburg", "Ekaterinburg Standard Time"},
    {300, "Islamabad, Karachi", "Pakistan Standard Time"},
    {300, "Qyzylorda", "Qyzylorda Standard Time"},
    {330, "Chennai, Kolkata, Mumbai, New Delhi", "India Standard Time"},
    {330, "Sri Jayawardenepura", "Sri Lanka Standard Time"},
    {345, "Kathmandu", "Nepal Standard Time"},
    {360, "Astana", "Central Asia Standard Time"},
    {360, "Dhaka", "Bangladesh Standard Time"},
    {360, "Omsk", "Omsk Standard Time"},
    {390, "Yangon (Rangoon)", "Myanmar Standard Time"},
    {420, "Bangkok, Hanoi, Jakarta", "SE Asia Standard Time"},
    {420, "Barnaul, Gorno-Altaysk", "Altai Standard Time"},
    {420, "Hovd", "W. Mongolia Standard Time"},
    {420, "Krasnoyarsk", "North Asia Standard Time"},
    {420, "Novosibirsk", "N. Central Asia Standard Time"},
    {420, "Tomsk", "Tomsk Standard Time"},
    {480, "Beijing, Chongqing, Hong Kong, Urumqi", "China Standard Time"},
    {480, "Irkutsk", "North Asia East Standard Time"},
    {480, "Kuala Lumpur, Singapore", "Singapore Standard Time"},
    {480, "Perth", "W. Australia Standard Time"},
    {480, "Taipei", "Taipei Standard Time"},
    {480, "Ulaanbaatar", "Ulaanbaatar Standard Time"},
    {525, "Eucla", "Aus Central W. Standard Time"},
    {540, "Chita", "Transbaikal Standard Time"},
    {540, "Osaka, Sapporo, Tokyo", "Tokyo Standard Time"},
    {540, "Pyongyang", "North Korea Standard Time"},
    {540, "Seoul", "Korea Standard Time"},
    {540, "Yakutsk", "Yakutsk Standard Time"},
    {570, "Adelaide", "Cen. Australia Standard Time"},
    {570, "Darwin", "AUS Central Standard Time"},
    {600, "Brisbane", "E. Australia Standard Time"},
    {600, "Canberra, Melbourne, Sydney", "AUS Eastern Standard Time"},
    {600, "Guam, Port Moresby", "West Pacific Standard Time"},
    {600, "Hobart", "Tasmania Standard Time"},
    {600, "Vladivostok", "Vladivostok Standard Time"},
    {630, "Lord Howe Island", "Lord Howe Standard Time"},
    {660, "Bougainville Island", "Bougainville Standard Time"},
    {660, "Chokurdakh", "Russia Time Zone 10"},
    {660, "Magadan", "Magadan Standard Time"},
    {660, "Norfolk Island", "Norfolk Standard Time"},
    {660, "Sakhalin", "Sakhalin Standard Time"},
    {660, "Solomon Is., New Caledonia", "Central Pacific Standard Time"},
    {720, "Anadyr, Petropavlovsk-Kamchatsky", "Russia Time Zone 11"},
    {720, "Auckland, Wellington", "New Zealand Standard Time"},
    {720, "Coordinated Universal Time+12", "UTC+12"},
    {720, "Fiji", "Fiji Standard Time"},
    {765, "Chatham Islands", "Chatham Islands Standard Time"},
    {780, "Coordinated Universal Time+13", "UTC+13"},
    {780, "Nuku'alofa", "Tonga Standard Time"},
    {780, "Samoa", "Samoa Standard Time"},
    {840, "Kiritimati Island", "Line Islands Standard Time"},
};

std::string lowerASCII(std::string s) {
    for (auto& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// A name without the spaces at its ends and with each run of spaces inside as one.
std::string squeezed(const std::string& s) {
    std::string out;
    for (char c : s) {
        const bool space = c == ' ' || c == '\t';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The offset a name gives ("UTC+01", "GMT-05.00", "(GMT +01:00) Paris", "UTC+0530", "(UTC)"), in
// seconds east of UTC; false when it gives none or one no zone has.
bool offsetInName(const std::string& tzid, int* offset) {
    if (tzid.size() > 256) return false;
    const std::string upperName = upper(tzid);
    for (size_t at = 0; (at = upperName.find_first_of("UG", at)) != std::string::npos; ++at) {
        if (upperName.compare(at, 3, "UTC") != 0 && upperName.compare(at, 3, "GMT") != 0) continue;
        if (at > 0 && std::isalpha((unsigned char)upperName[at - 1])) continue;
        size_t k = at + 3;
        while (k < upperName.size() && upperName[k] == ' ') ++k;
        if (k == upperName.size() || upperName[k] == ')') {
            // "(UTC)", "(GMT) Casablanca": the offset zero.
            if (at > 0 && upperName[at - 1] == '(' && k < upperName.size()) {
                *offset = 0;
                return true;
            }
            continue;
        }
        if (upperName[k] != '+' && upperName[k] != '-') continue;
        const int sign = upperName[k] == '-' ? -1 : 1;
        ++k;
        while (k < upperName.size() && upperName[k] == ' ') ++k;
        std::string digits;
        size_t d = k;
        while (d < upperName.size() && std::isdigit((unsigned char)upperName[d]) && digits.size() < 5) digits += upperName[d++];
        int hours = 0, minutes = 0;
        if (digits.size() == 1 || digits.size() == 2) {
            hours = std::stoi(digits);
            if (d + 2 < upperName.size() + 0 && (upperName[d] == ':' || upperName[d] == '.') &&
                std::isdigit((unsigned char)upperName[d + 1]) && std::isdigit((unsigned char)upperName[d + 2]))
                minutes = std::stoi(upperName.substr(d + 1, 2));
        } else if (digits.size() == 4) {
            hours = std::stoi(digits.substr(0, 2));
            minutes = std::stoi(digits.substr(2, 2));
        } else {
            continue;
        }
        if (hours > 14 || minutes > 59 || hours * 60 + minutes > 14 * 60) continue;
        *offset = sign * (hours * 3600 + minutes * 60);
        return true;
    }
    return false;
}

// An offset as a name gives it: "+01:00".
std::string offsetText(int offset) {
    char buf[16];
    const int a = std::abs(offset);
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    return buf;
}

// Whether a zone has the offset in the year, as its standard time or in January or July.
bool hasOffsetInYear(const icu::TimeZone& zone, int offset, int year) {
    for (int month : {1, 7}) {
        const UDate t = (EKStoredFromWall({year, month, 15, 12, 0, 0}) + NSTimeIntervalSince1970) * 1000.0;
        int32_t raw = 0, dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        zone.getOffset(t, false, raw, dst, status);
        if (U_SUCCESS(status) && (raw == offset * 1000 || raw + dst == offset * 1000)) return true;
    }
    return false;
}

// The first year of onsets: ICU and other readers place none before it.
constexpr int kFirstOnsetYear = 1601;

// An onset of a time-zone block, read in kFirstOnsetYear when it lies before.
icaltimetype clampedOnset(icaltimetype t) {
    if (t.year >= kFirstOnsetYear) return t;
    t.year = kFirstOnsetYear;
    t.day = std::min(t.day, icaltime_days_in_month(t.month, t.year));
    return t;
}

std::string onsetText(const icaltimetype& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// The last onset of a rule of a time-zone observance starting at `start` (a clock time of the
// offset `from`) before the moment `before` (stored seconds), as a clock time like its DTSTART
// (the form ICU writes an UNTIL in, which the readers of exports take); "" when it has none.
std::string lastOnsetBefore(const struct icalrecurrencetype& rule, const icaltimetype& start, int from, double before) {
    icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
    if (!it) {
        icalerror_clear_errno();
        return "";
    }
    icaltimetype last{};
    bool found = false;
    // Rules of zones repeat yearly: a few thousand onsets reach any year a file holds.
    for (int k = 0; k < 5000; ++k) {
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t) || wallOf(t) - from >= before) break;
        last = t;
        found = true;
    }
    icalrecur_iterator_free(it);
    icalerror_clear_errno();
    return found ? onsetText(last) : "";
}

// The onsets of an observance's RDATE line, each a clock time (of a period its start); those
// before kFirstOnsetYear are left out. False when a value is none of these.
bool onsetDates(std::string_view text, std::vector<icaltimetype>* out) {
    const size_t colon = valueColon(text);
    if (colon == std::string_view::npos) return false;
    const std::string value(text.substr(colon + 1));
    size_t from = 0;
    while (from <= value.size()) {
        size_t comma = value.find(',', from);
        if (comma == std::string::npos) comma = value.size();
        std::string one = value.substr(from, comma - from);
        from = comma + 1;
        one = one.substr(0, one.find('/'));
        while (!one.empty() && (one.back() == ' ' || one.back() == '\t')) one.pop_back();
        one.erase(0, one.find_first_not_of(" \t"));
        if (one.empty()) continue;
        if (one.size() != 15 || one[8] != 'T' ||
            !std::all_of(one.begin(), one.end(), [](char c) { return (c >= '0' && c <= '9') || c == 'T'; }))
            return false;
        const icaltimetype t = icaltime_from_string(one.c_str());
        if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t) || t.month < 1 || t.month > 12 || t.day < 1 ||
            t.day > icaltime_days_in_month(t.month, t.year) || t.hour > 23 || t.minute > 59 || t.second > 59 || t.year >= 2600)
            return false;
        if (t.year >= kFirstOnsetYear) out->push_back(t);
    }
    return true;
}

// An observance of a time-zone block, as read.
struct Observance {
    size_t child = 0; // its place among the block's subcomponents
    const std::string* kind = nullptr;
    icaltimetype start{};
    int from = 0, to = 0;
    std::string rule;                // the RRULE line as libical writes it, without its line end
    struct icalrecurrencetype recurrence{};
    bool openEnded = false;          // a rule without COUNT or UNTIL
    std::string until;               // the UNTIL that ends its era, "" for none
    bool ended = false;              // an era's rule with no onset before the next era
    std::vector<icaltimetype> dates; // RDATE onsets
    std::string names;               // TZNAME lines
    double onset() const { return wallOf(start) - from; }
};

// The observances of a block, each with a readable DTSTART, TZOFFSETFROM and TZOFFSETTO (ICU
// reads a block without them, and then fails on its first use), onsets before 1601 read in
// 1601; false when it has none or one without them.
bool readObservances(const Block& b, std::vector<Observance>& observances) {
    for (size_t child = 0; child < b.children.size(); ++child) {
        const Block& c = b.children[child];
        if (c.kind != "STANDARD" && c.kind != "DAYLIGHT") continue;
        Observance o;
        o.kind = &c.kind;
        o.child = child;
        bool start = false, from = false, to = false;
        for (const auto& l : c.lines) {
            if (l.name == "RDATE") {
                if (!onsetDates(l.text, &o.dates)) return false;
                continue;
            }
            bool* seen = l.name == "DTSTART" ? &start : l.name == "TZOFFSETFROM" ? &from : l.name == "TZOFFSETTO" ? &to : nullptr;
            if (!seen && l.name != "RRULE" && l.name != "TZNAME") continue;
            if ((seen && *seen) || (l.name == "RRULE" && !o.rule.empty())) continue;
            icalproperty* p = parsedOrNull(l.text);
            if (!p) return false;
            bool good = true;
            if (l.name == "DTSTART") {
                icaltimetype t = icalproperty_get_dtstart(p);
                // libical takes any month, day and time of day ("10035050T030000"), which ICU and
                // the written block would read otherwise.
                good = !t.is_date && icaltime_is_valid_time(t) && !icaltime_is_null_time(t) && t.year < 2600 &&
                       t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= icaltime_days_in_month(t.month, t.year) &&
                       t.hour < 24 && t.minute < 60 && t.second < 60;
                o.start = clampedOnset(t);
            } else if (l.name == "TZOFFSETFROM" || l.name == "TZOFFSETTO") {
                const int offset = l.name == "TZOFFSETTO" ? icalproperty_get_tzoffsetto(p) : icalproperty_get_tzoffsetfrom(p);
                good = offset > -18 * 3600 && offset < 18 * 3600;
                (l.name == "TZOFFSETTO" ? o.to : o.from) = offset;
            } else if (l.name == "RRULE") {
                const struct icalrecurrencetype r = icalproperty_get_rrule(p);
                good = r.freq != ICAL_NO_RECURRENCE;
                o.openEnded = r.count == 0 && icaltime_is_null_time(r.until);
                o.recurrence = r;
            }
            char* written = good ? icalproperty_as_ical_string_r(p) : nullptr;
            icalproperty_free(p);
            if (!good) return false;
            std::string line = written;
            free(written);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (l.name == "RRULE") o.rule = line;
            else if (l.name == "TZNAME") o.names += line + "\r\n";
            if (seen) *seen = true;
        }
        if (!start || !from || !to) return false;
        observances.push_back(std::move(o));
    }
    return !observances.empty();
}

// Where a block holds eras of rules (a pair from 1601, another from 2007, as Exchange writes
// them), each era's open-ended rules end where the next era begins, so that a reader sees one
// rule of each kind at a time.
void endEras(std::vector<Observance>& observances) {
    // The eras: a rule of a kind already in force begins the next era, at the first onset of a
    // rule after those in force; the rules in force end with their last onset before it.
    std::vector<size_t> order(observances.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return observances[a].onset() < observances[b].onset(); });
    std::vector<size_t> inForce;
    for (size_t i = 0; i < order.size(); ++i) {
        Observance& o = observances[order[i]];
        if (!o.openEnded) continue;
        const bool sameKind = std::any_of(inForce.begin(), inForce.end(), [&](size_t k) { return *observances[k].kind == *o.kind; });
        if (sameKind) {
            double latest = -1e300;
            for (size_t k : inForce) latest = std::max(latest, observances[k].onset());
            double begins = o.onset();
            for (size_t j = 0; j < i; ++j) {
                const Observance& before = observances[order[j]];
                if (!before.rule.empty() && before.onset() > latest) {
                    begins = before.onset();
                    break;
                }
            }
            // Each ends at its last onset before then: ICU ends a rule with the year of its
            // UNTIL, so an UNTIL after the last onset would keep the onset of that year. A rule
            // that starts the day the new one starts (its other kind, given first) is of the new
            // era and stays in force.
            std::vector<size_t> newEra;
            for (size_t k : inForce) {
                Observance& ending = observances[k];
                if (*ending.kind != *o.kind && wallOf(ending.start) >= wallOf(o.start) - 86400) {
                    newEra.push_back(k);
                    continue;
                }
                const std::string last = lastOnsetBefore(ending.recurrence, ending.start, ending.from, begins);
                if (last.empty()) ending.ended = true;
                else ending.until = ";UNTIL=" + last;
            }
            inForce = std::move(newEra);
        }
        inForce.push_back(order[i]);
    }
}

// A block's text as read, its eras' rules ended as endEras ends them, for other readers to see
// the times it gave: a rule ended before its first onset is left out, as it gave none (written
// as read, it would be in force again for the next reader).
std::string keptBlockText(const Block& b) {
    std::vector<Observance> observances;
    std::string out;
    if (!readObservances(b, observances)) {
        appendBlockText(b, out);
        return out;
    }
    endEras(observances);
    std::map<size_t, std::string> untilOf;
    std::set<size_t> ended;
    for (const auto& o : observances) {
        if (!o.until.empty()) untilOf[o.child] = o.until;
        if (o.ended) ended.insert(o.child);
    }
    out = "BEGIN:" + b.kind;
    for (const auto& l : b.lines) out.append("\n").append(l.text);
    for (size_t child = 0; child < b.children.size(); ++child) {
        if (ended.count(child)) continue;
        const Block& c = b.children[child];
        auto until = untilOf.find(child);
        if (until == untilOf.end()) {
            std::string text;
            appendBlockText(c, text);
            out += "\n" + text;
            continue;
        }
        out += "\nBEGIN:" + c.kind;
        bool ruled = false;
        for (const auto& l : c.lines) {
            out.append("\n").append(l.text);
            if (l.name == "RRULE" && !ruled) out += until->second;
            ruled = ruled || l.name == "RRULE";
        }
        for (const auto& g : c.children) {
            std::string text;
            appendBlockText(g, text);
            out += "\n" + text;
        }
        out += "\nEND:" + c.kind;
    }
    return out + "\nEND:" + b.kind;
}

} // namespace

const std::vector<WindowsZoneName>& windowsZoneNames() {
    static const std::vector<WindowsZoneName> all(std::begin(kWindowsZoneNames), std::end(kWindowsZoneNames));
    return all;
}

std::string windowsDisplayNameZone(const std::string& tzid) {
    if (tzid.size() > 256) return "";
    static const std::unordered_map<std::string, const WindowsZoneName*> byName = [] {
        std::unordered_map<std::string, const WindowsZoneName*> out;
        for (const auto& row : kWindowsZoneNames) out.emplace(lowerASCII(row.name), &row);
        return out;
    }();
    std::string name = squeezed(tzid);
    // Without its "(UTC+01:00)", "(GMT-05:00)", "(UTC)" or "(GMT)".
    const std::string head = upper(name.substr(0, 4));
    if (head == "(UTC" || head == "(GMT") {
        const size_t close = name.find(')');
        if (close == std::string::npos) return "";
        name = squeezed(name.substr(close + 1));
    }
    auto hit = byName.find(lowerASCII(name));
    if (hit == byName.end()) return "";
    icu::UnicodeString id;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(hit->second->windowsId), nullptr, id, status);
    std::string zone;
    if (U_SUCCESS(status)) id.toUTF8String(zone);
    return isDatabaseZone(zone) ? zone : "";
}

Zones::Zones(const Block& calendar, Report& report) : report_(report) {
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
    auto yearOf = [](std::string_view value) {
        if (value.size() < 8 || !std::all_of(value.begin(), value.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
            return 0;
        auto figures = [&](size_t at, size_t count) {
            int n = 0;
            for (size_t k = at; k < at + count; ++k) n = n * 10 + (value[k] - '0');
            return n;
        };
        const int year = figures(0, 4), month = figures(4, 2), day = figures(6, 2);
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
            if (colon == std::string_view::npos) continue;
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
const std::vector<KeptZone>& Zones::keptZones() const { return kept_; }

// The store's zone name for a TZID and the ICU zone to place times with. A name that cannot
// be placed falls back (warned at `line`): the calendar's zone, else the device's.
void Zones::resolve(const std::string& tzid, int year, int line, const std::string& property, std::string* name,
                    const icu::TimeZone** zone) {
    auto hit = cache_.find(tzid);
    if (hit == cache_.end()) hit = cache_.emplace(tzid, place(tzid, year, line, property)).first;
    *name = hit->second.name;
    *zone = hit->second.zone.get();
}

// The calendar's own zone (X-WR-TIMEZONE), which times without a zone of their own are
// clock times of, when it is one a TZID could name; false: there is none, and such times
// stay floating.
bool Zones::resolveCalendarZone(int year, std::string* name, const icu::TimeZone** zone) {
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

Zones::Resolved Zones::database(const std::string& name) {
    Resolved r;
    r.name = name;
    r.zone.reset(NSTimeZone::timeZoneWithName(name)->icuTimeZone().clone());
    return r;
}

// A TZID placed without fallback: a database name, one of its VTIMEZONE, or one that
// stands for a database zone; false when it is none of these.
bool Zones::known(const std::string& tzid, int year, Resolved* out) {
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

Zones::Resolved Zones::place(const std::string& tzid, int year, int line, const std::string& property) {
    Resolved r;
    if (known(tzid, year, &r)) return r;
    auto def = defined_.find(tzid);
    std::string why = def == defined_.end() ? "no VTIMEZONE for the zone " + excerpt(tzid)
                                            : "the VTIMEZONE of " + excerpt(tzid) + " on line " +
                                                  std::to_string(def->second.block->begin) + " cannot be read";
    std::string instead, how; // the zone used, and how the warning tells it (else "in" it)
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
    } else {
        // A name without its block: a city it mentions whose zone has the offset it gives (the
        // device's first), else that offset, in the calendar's zone where it has it then.
        int offset = 0;
        const bool givesOffset = offsetInName(tzid, &offset);
        std::vector<std::string> cities = namedCities(tzid);
        if (auto device = NSTimeZone::defaultTimeZone(); device && mentionsCityOf(tzid, device->name()))
            cities.insert(cities.begin(), device->name());
        for (const auto& city : cities) {
            auto zone = NSTimeZone::timeZoneWithName(city);
            if (!zone || !isDatabaseZone(city) || (givesOffset && !hasOffsetInYear(zone->icuTimeZone(), offset, year))) continue;
            r = database(city);
            instead = city;
            how = "in " + city + ", the zone of a city its name mentions";
            break;
        }
        if (instead.empty() && givesOffset) {
            Resolved calendar;
            if (!calendarZone_.empty() && calendarZone_ != tzid && known(calendarZone_, year, &calendar) &&
                hasOffsetInYear(*calendar.zone, offset, year)) {
                r = std::move(calendar);
                instead = r.name;
                how = "in the calendar's zone " + r.name + ", which has the offset " + offsetText(offset) + " its name gives";
            } else if (auto fixed = NSTimeZone::timeZoneForSecondsFromGMT(offset)) {
                r.name = fixed->name();
                r.zone.reset(fixed->icuTimeZone().clone());
                instead = r.name;
                how = "at the fixed offset " + offsetText(offset) + " its name gives";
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
    report_.warn(line, property, why + ", and its times were read " + (how.empty() ? "in " + instead : how));
    return r;
}

// The text without the spaces and quotes around it.
std::string Zones::unquoted(std::string s) {
    const char* space = " \t\"";
    s.erase(0, s.find_first_not_of(space));
    s.erase(s.find_last_not_of(space) + 1);
    return s;
}

// A time-zone block as ICU may read it: its observances as readObservances reads them, its
// eras ended, and only the lines ICU needs; "" when it has no such observance or one without
// them. An observance with both RRULE and RDATE is given to ICU as two, the rule and the dates,
// which ICU reads apart only.
std::string Zones::checkedText(const Block& b, const std::string& tzid) {
    std::vector<Observance> observances;
    if (!readObservances(b, observances)) return "";
    endEras(observances);
    std::string text = "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n";
    auto add = [&](const Observance& o, const icaltimetype& start, const std::string& rule, const icaltimetype* dates, size_t n) {
        char offsets[64];
        auto offsetText = [](int v, char* out) {
            const int a = std::abs(v);
            if (a % 60) std::snprintf(out, 16, "%c%02d%02d%02d", v < 0 ? '-' : '+', a / 3600, a / 60 % 60, a % 60);
            else std::snprintf(out, 16, "%c%02d%02d", v < 0 ? '-' : '+', a / 3600, a / 60 % 60);
        };
        char from[16], to[16];
        offsetText(o.from, from);
        offsetText(o.to, to);
        std::snprintf(offsets, sizeof offsets, "TZOFFSETFROM:%s\r\nTZOFFSETTO:%s\r\n", from, to);
        text += "BEGIN:" + *o.kind + "\r\nDTSTART:" + onsetText(start) + "\r\n" + offsets;
        if (!rule.empty()) text += rule + "\r\n";
        for (size_t k = 0; k < n; ++k) text += "RDATE:" + onsetText(dates[k]) + "\r\n";
        text += o.names + "END:" + *o.kind + "\r\n";
    };
    for (auto& o : observances) {
        if (o.ended) continue;
        const std::string rule = o.rule.empty() ? "" : o.rule + o.until;
        if (rule.empty() || o.dates.empty()) {
            add(o, o.start, rule, o.dates.data(), o.dates.size());
            continue;
        }
        std::sort(o.dates.begin(), o.dates.end(), [](auto& a, auto& b) { return icaltime_compare(a, b) < 0; });
        add(o, o.start, rule, nullptr, 0);
        add(o, o.dates[0], "", o.dates.data() + 1, o.dates.size() - 1);
    }
    return text + "END:VTIMEZONE\r\n";
}


// Whether every observance of a block has the one offset.
bool Zones::blockHasOnlyOffset(const Block& b, int offset) {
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
bool Zones::standardOffset(const Block& b, int* offset) {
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
bool Zones::fromBlock(const Defined& d, int year, Resolved* out) {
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
    // one for a block of one offset, else the database zone of its offsets in the first year of
    // its times (not of the first time read: the written file may give its times in another
    // order, and would then read as another zone).
    int only = 0;
    std::string name;
    if (standardOffset(*d.block, &only) && blockHasOnlyOffset(*d.block, only))
        if (auto fixed = NSTimeZone::timeZoneForSecondsFromGMT(only); fixed && only != 0) name = fixed->name();
    if (name.empty()) name = zoneWithOffsets(offset, first, {d.location, databaseNameOf(d.tzid)}, {nearestName(d.tzid)});
    if (name.empty()) {
        int o = 0;
        if (!offset(icu::Calendar::getNow(), &o)) return false;
        auto fixed = NSTimeZone::timeZoneForSecondsFromGMT(o);
        name = fixed ? fixed->name() : "UTC";
    }
    KeptZone k{name, d.tzid, ""};
    k.text = keptBlockText(*d.block);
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
bool Zones::sameTransitions(const icu::VTimeZone& block, const std::string& name, int first, int last) {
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
std::string Zones::databaseNameOf(const std::string& tzid) {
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
    if (std::string shown = windowsDisplayNameZone(tzid); !shown.empty()) return shown;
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
std::string Zones::nearestName(const std::string& tzid) {
    auto cities = namedCities(tzid);
    return cities.empty() ? "" : cities.front();
}

// The words of a name that may be cities: runs of letters, spaces, dots and hyphens.
std::vector<std::string> Zones::cityWords(const std::string& tzid) {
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

std::string Zones::cityOf(const std::string& zone) {
    auto slash = zone.rfind('/');
    if (slash == std::string::npos) return "";
    std::string city = zone.substr(slash + 1);
    std::replace(city.begin(), city.end(), '_', ' ');
    return upper(city);
}

// Whether the name mentions the city of a database zone, without the table of every city.
bool Zones::mentionsCityOf(const std::string& tzid, const std::string& zone) {
    if (tzid.size() > 256) return false;
    const std::string city = cityOf(zone);
    if (city.empty()) return false;
    for (auto& w : cityWords(tzid))
        if (upper(w) == city) return true;
    return false;
}

// The database zones of every city the name mentions, in its order.
std::vector<std::string> Zones::namedCities(const std::string& tzid) {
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

namespace {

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

} // namespace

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
    readBlocks(text, &root, report);
    if (root.children.size() != 1 || root.children[0].kind != "VTIMEZONE") return nullptr;
    const std::string checked = Zones::checkedText(root.children[0], tzid);
    if (checked.empty()) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::VTimeZone> vtz(icu::VTimeZone::createVTimeZone(icu::UnicodeString::fromUTF8(checked), status));
    if (U_FAILURE(status) || !vtz) return nullptr;
    return std::make_shared<NSTimeZone>(tzid, std::move(vtz));
}

} // namespace EKICal

using namespace EKICal;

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
