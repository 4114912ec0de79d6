#include "reminders/BV_ReminderGrouping.h"

#include <algorithm>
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

BV_ReminderSectionTable BV_ReminderGrouping::group(const std::vector<Ref<EKReminder>>& reminders,
                                                   const std::vector<std::string>& keys,
                                                   const BV_ReminderSectionKeys& names) {
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    const NSDate now = NSDate::date();
    const NSDateComponents today = calendar->componentsFromDate(kDayUnits, now);

    // Everything a section's order needs, worked out once per reminder.
    struct Entry {
        size_t index;
        BV_ReminderSection section;
        bool dated;
        double first;  // due date, creation date or completion date
    };
    std::vector<Entry> entries;
    entries.reserve(reminders.size());
    for (size_t i = 0; i < reminders.size(); ++i) {
        if (!reminders[i]) continue;
        const EKReminder& r = *reminders[i];
        std::optional<NSDate> due;
        Entry e{i, sectionAt(r.isCompleted(), r.dueDateComponents, now, today, *calendar, &due, names.byMoment), false, 0};
        if (e.section == BV_ReminderSection::Completed) {
            e.dated = bool(r.completionDate());
            e.first = e.dated ? r.completionDate()->timeIntervalSinceReferenceDate() : 0;
        } else if (due) {
            e.dated = true;
            e.first = due->timeIntervalSinceReferenceDate();
        } else {
            e.first = r.creationDate() ? r.creationDate()->timeIntervalSinceReferenceDate() : 0;
        }
        entries.push_back(e);
    }

    BV_ReminderSectionTable table;
    for (const std::string& key : keys) {
        const BV_ReminderSection section = names.sectionForKey(key);
        if (section == BV_ReminderSection::None || table.count(key)) continue;
        std::vector<Entry> in;
        for (const Entry& e : entries)
            if (e.section == section) in.push_back(e);
        if (in.empty()) continue;
        if (names.byMoment) {
            // Fetched order.
        } else if (section == BV_ReminderSection::Completed) {
            // Without a completion date first, then by completion date.
            std::stable_sort(in.begin(), in.end(), [](const Entry& a, const Entry& b) {
                if (a.dated != b.dated) return !a.dated;
                return a.first < b.first;
            });
        } else {
            // Dated by due date, then undated by creation date.
            std::stable_sort(in.begin(), in.end(), [](const Entry& a, const Entry& b) {
                if (a.dated != b.dated) return a.dated;
                return a.first < b.first;
            });
        }
        std::vector<Ref<EKReminder>>& list = table[key];
        list.reserve(in.size());
        for (const Entry& e : in) list.push_back(reminders[e.index]);
    }
    return table;
}

std::vector<std::vector<Ref<EKReminder>>> BV_ReminderGrouping::sortedValues(const BV_ReminderSectionTable& table,
                                                                            const BV_ReminderSectionKeys& names) {
    std::vector<std::vector<Ref<EKReminder>>> out;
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
