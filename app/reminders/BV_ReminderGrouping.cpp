#include "reminders/BV_ReminderGrouping.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include "eventkit/EKReminder.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"

namespace {

constexpr NSCalendarUnit kDayUnits = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay;

std::optional<NSDate> dateOf(const NSDateComponents& components, const NSCalendar& calendar) {
    return components.calendar ? components.date() : calendar.dateFromComponents(components);
}

bool sameDay(const NSDateComponents& a, const NSDateComponents& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

BV_ReminderSection sectionAt(bool completed, const std::optional<NSDateComponents>& due, NSDate now,
                             const NSDateComponents& today, const NSCalendar& calendar, std::optional<NSDate>* dueDate,
                             bool byMoment = false) {
    if (completed) return BV_ReminderSection::Completed;
    if (!due) return BV_ReminderSection::Today;
    const std::optional<NSDate> date = dateOf(*due, calendar);
    if (dueDate) *dueDate = date;
    if (!date) return BV_ReminderSection::None;
    if (byMoment) return *date < now ? BV_ReminderSection::PastDue : *date > now ? BV_ReminderSection::Upcoming : BV_ReminderSection::Today;
    if (sameDay(calendar.componentsFromDate(kDayUnits, *date), today)) return BV_ReminderSection::Today;
    if (*date < now) return BV_ReminderSection::PastDue;
    if (*date > now) return BV_ReminderSection::Upcoming;
    return BV_ReminderSection::None;
}

// Due components as a key: every field a date is made from, the leap-month flag, and the
// calendar and zone they name (one object is one calendar or zone).
struct DueKey {
    NSInteger fields[15];
    bool leapMonth;
    const void* calendar;
    const void* zone;

    explicit DueKey(const NSDateComponents& c)
        : fields{c.era,     c.year,        c.month,      c.day,        c.hour,
                 c.minute,  c.second,      c.nanosecond, c.weekday,    c.weekdayOrdinal,
                 c.quarter, c.weekOfMonth, c.weekOfYear, c.yearForWeekOfYear, c.week},
          leapMonth(c.leapMonth), calendar(c.calendar.get()), zone(c.timeZone.get()) {}
    bool operator==(const DueKey& o) const {
        return std::memcmp(fields, o.fields, sizeof fields) == 0 && leapMonth == o.leapMonth &&
               calendar == o.calendar && zone == o.zone;
    }
};
struct DueKeyHash {
    size_t operator()(const DueKey& k) const {
        size_t h = std::hash<const void*>()(k.zone) ^ (std::hash<const void*>()(k.calendar) << 1) ^ size_t(k.leapMonth);
        for (NSInteger v : k.fields) h = h * 1000003u ^ std::hash<NSInteger>()(v);
        return h;
    }
};

// The section and due date of each distinct due components: many reminders share a due day
// and time, and working a date out of components is the costly part of grouping.
class DueSections {
public:
    DueSections(NSDate now, const NSDateComponents& today, const NSCalendar& calendar, bool byMoment)
        : now_(now), today_(today), calendar_(calendar), byMoment_(byMoment) {}

    BV_ReminderSection sectionOf(const NSDateComponents& due, std::optional<NSDate>* dueDate) {
        auto [it, added] = known_.try_emplace(DueKey(due));
        if (added)
            it->second.section = sectionAt(false, due, now_, today_, calendar_, &it->second.date, byMoment_);
        *dueDate = it->second.date;
        return it->second.section;
    }

private:
    struct Known {
        BV_ReminderSection section = BV_ReminderSection::None;
        std::optional<NSDate> date;
    };
    NSDate now_;
    const NSDateComponents& today_;
    const NSCalendar& calendar_;
    bool byMoment_;
    std::unordered_map<DueKey, Known, DueKeyHash> known_;
};

// How many reminders ahead grouping asks memory for the ones it will read, and for the
// records of those whose creation date it will read.
constexpr size_t kReadAhead = 12, kRecordAhead = 6;

} // namespace

BV_ReminderSectionKeys BV_ReminderSectionKeys::localized() {
    return {NSLocalizedString("Past due"), NSLocalizedString("Today"), NSLocalizedString("Upcoming"),
            NSLocalizedString("Completed")};
}

BV_ReminderSectionKeys BV_ReminderSectionKeys::plain() { return {"pastDue", "today", "upcoming", "completed", true}; }

BV_ReminderSection BV_ReminderSectionKeys::sectionForKey(const std::string& key) const {
    if (key == keyPastDue) return BV_ReminderSection::PastDue;
    if (key == keyToday) return BV_ReminderSection::Today;
    if (key == keyUpComing) return BV_ReminderSection::Upcoming;
    if (key == keyCompleted) return BV_ReminderSection::Completed;
    return BV_ReminderSection::None;
}

BV_ReminderSection BV_ReminderGrouping::sectionOf(bool completed, const std::optional<NSDateComponents>& due,
                                                  NSDate now, const NSCalendar& calendar) {
    return sectionAt(completed, due, now, calendar.componentsFromDate(kDayUnits, now), calendar, nullptr);
}

BV_FetchedReminders::BV_FetchedReminders() : list_(std::make_shared<const std::vector<Ref<EKReminder>>>()) {}

BV_FetchedReminders::BV_FetchedReminders(std::vector<Ref<EKReminder>> reminders)
    : list_(std::make_shared<const std::vector<Ref<EKReminder>>>(std::move(reminders))) {}

void BV_FetchedReminders::clear() {
    if (!list_->empty()) *this = BV_FetchedReminders();
}

BV_ReminderSectionTable BV_ReminderGrouping::group(const BV_FetchedReminders& fetched,
                                                   const std::vector<std::string>& keys,
                                                   const BV_ReminderSectionKeys& names) {
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    const NSDate now = NSDate::date();
    const NSDateComponents today = calendar->componentsFromDate(kDayUnits, now);
    const std::vector<Ref<EKReminder>>& reminders = fetched.list();

    // Everything a section's order needs, worked out once per reminder in fetched order, then
    // split by section (each section keeping fetched order) into one list of exactly that many
    // entries: nothing grows, and no section is copied as it fills. Positions are 32 bits: a
    // fetch of more reminders would not fit in memory.
    struct Entry {
        double first;  // due date, creation date or completion date
        uint32_t index;
        bool dated;
        uint8_t section;
    };
    constexpr size_t kSections = size_t(BV_ReminderSection::None);
    std::vector<Entry> entries;
    entries.reserve(reminders.size());
    size_t sectionEnds[kSections] = {};
    DueSections dueSections(now, today, *calendar, names.byMoment);
    const size_t n = reminders.size();
    for (size_t i = 0; i < n; ++i) {
        // A big list lies far beyond the cache: ask for what is read of the reminders ahead.
        // (In the loop itself: the compiler drops a call to a function that only asks ahead.)
        if (const EKReminder* ahead = i + kReadAhead < n ? reminders[i + kReadAhead].get() : nullptr) {
            const char* due = reinterpret_cast<const char*>(&ahead->dueDateComponents);
            __builtin_prefetch(&ahead->completed_);
            __builtin_prefetch(due);
            __builtin_prefetch(due + 64);
            __builtin_prefetch(due + 128);
            __builtin_prefetch(due + sizeof ahead->dueDateComponents - 1);
        }
        // An undated reminder is ordered by its creation date, which lies in the store's record
        // of it, apart from the reminder; by now the reminder ahead is in, and tells.
        if (const EKReminder* ahead = i + kRecordAhead < n ? reminders[i + kRecordAhead].get() : nullptr)
            if (!ahead->completed_ && !ahead->dueDateComponents) __builtin_prefetch(&ahead->record().creationDate);
        if (!reminders[i]) continue;
        const EKReminder& r = *reminders[i];
        std::optional<NSDate> due;
        BV_ReminderSection section = BV_ReminderSection::Completed;
        if (!r.isCompleted())
            section = r.dueDateComponents ? dueSections.sectionOf(*r.dueDateComponents, &due) : BV_ReminderSection::Today;
        if (section == BV_ReminderSection::None) continue;
        Entry& e = entries.emplace_back();
        e.index = uint32_t(i);
        e.section = uint8_t(section);
        ++sectionEnds[size_t(section)];
        if (section == BV_ReminderSection::Completed) {
            e.dated = bool(r.completionDate());
            e.first = e.dated ? r.completionDate()->timeIntervalSinceReferenceDate() : 0;
        } else if (due) {
            e.dated = true;
            e.first = due->timeIntervalSinceReferenceDate();
        } else {
            e.dated = false;
            e.first = r.creationDate() ? r.creationDate()->timeIntervalSinceReferenceDate() : 0;
        }
    }
    size_t sectionStarts[kSections];
    for (size_t k = 0, at = 0; k < kSections; ++k) {
        sectionStarts[k] = at;
        at += sectionEnds[k];
        sectionEnds[k] = at;
    }
    std::vector<Entry> bySection(entries.size());
    {
        size_t next[kSections];
        std::copy(sectionStarts, sectionStarts + kSections, next);
        for (const Entry& e : entries) bySection[next[e.section]++] = e;
    }
    entries = std::vector<Entry>();

    BV_ReminderSectionTable table;
    for (const std::string& key : keys) {
        const BV_ReminderSection section = names.sectionForKey(key);
        if (section == BV_ReminderSection::None || table.count(key)) continue;
        const auto begin = bySection.begin() + std::ptrdiff_t(sectionStarts[size_t(section)]);
        const auto end = bySection.begin() + std::ptrdiff_t(sectionEnds[size_t(section)]);
        if (begin == end) continue;
        if (names.byMoment) {
            // Fetched order.
        } else if (section == BV_ReminderSection::Completed) {
            // Without a completion date first, then by completion date.
            std::stable_sort(begin, end, [](const Entry& a, const Entry& b) {
                if (a.dated != b.dated) return !a.dated;
                return a.first < b.first;
            });
        } else {
            // Dated by due date, then undated by creation date.
            std::stable_sort(begin, end, [](const Entry& a, const Entry& b) {
                if (a.dated != b.dated) return a.dated;
                return a.first < b.first;
            });
        }
        std::vector<uint32_t> positions;
        positions.reserve(size_t(end - begin));
        for (auto e = begin; e != end; ++e) positions.push_back(e->index);
        table.emplace(key, BV_ReminderSectionList(fetched, std::move(positions)));
    }
    return table;
}

std::vector<BV_ReminderSectionList> BV_ReminderGrouping::sortedValues(const BV_ReminderSectionTable& table,
                                                                      const BV_ReminderSectionKeys& names) {
    std::vector<BV_ReminderSectionList> out;
    for (const std::string& key : names.inDisplayOrder()) {
        auto it = table.find(key);
        if (it != table.end() && !it->second.empty()) out.push_back(it->second);
    }
    return out;
}

std::vector<std::string> BV_ReminderGrouping::sortedKeys(const BV_ReminderSectionTable& table,
                                                         const BV_ReminderSectionKeys& names) {
    std::vector<std::string> out;
    for (const std::string& key : names.inDisplayOrder())
        if (table.count(key)) out.push_back(key);
    return out;
}
