#include "reminders/BV_DuplicateReminderRule.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include "Classes/TextCompare.h"
#include "foundation/NSString.h"
#include "reminders/BV_MyUtilities.h"

namespace {

bool isSet(NSInteger v) { return v != NSDateComponentUndefined; }

// The marking walk. `candidates(i, visit)` calls visit(j) for the positions j > i, ascending,
// of every reminder that may count as a duplicate of the one at i (more is allowed, never less).
template <class Candidates>
std::vector<size_t> walk(const std::vector<BV_ReminderValues>& list, const BV_DuplicateReminderRule::Progress& progress,
                         Candidates&& candidates) {
    const size_t n = list.size();
    std::vector<char> marked(n, 0), kept(n, 0);
    std::vector<size_t> out;
    for (size_t i = 0; i < n; ++i) {
        if (progress) progress(float(i + 1) / float(n));
        if (!marked[i]) {
            const BV_ReminderValues& r = list[i];
            size_t keeper = n; // the kept duplicate of r once r is marked
            candidates(i, [&](size_t j) {
                if (marked[j]) return;
                const BV_ReminderValues& s = list[j];
                if (!BV_DuplicateReminderRule::countsAsDuplicates(r, s)) return;
                if (!marked[i]) {
                    if (r.hasRecurrenceRules || kept[i]) {
                        if (kept[j]) return;
                        marked[j] = 1;
                        out.push_back(j);
                        kept[i] = 1;
                    } else {
                        marked[i] = 1;
                        out.push_back(i);
                        keeper = j;
                        kept[j] = 1;
                    }
                } else if (!kept[j] && BV_DuplicateReminderRule::countsAsDuplicates(list[keeper], s)) {
                    marked[j] = 1;
                    out.push_back(j);
                }
            });
        }
        if (out.size() >= BV_DuplicateReminderRule::kStopAtMarks) break;
    }
    return out;
}

} // namespace

bool BV_DuplicateReminderRule::isDateComponent1EqualsToDateComponent2(const NSDateComponents& a,
                                                                      const NSDateComponents& b) {
    if (a.year != b.year || a.month != b.month || a.day != b.day) return false;
    if (a.timeZone && b.timeZone) return a.hour == b.hour && a.minute == b.minute;
    return true;
}

bool BV_DuplicateReminderRule::isDupCompareCompletionForReminder1AndReminder2(const Values& a, const Values& b) {
    if (a.completed != b.completed) return false;
    if (a.completed && (a.completionDate || b.completionDate))
        return BV_MyUtilities::compareDatesAndDate2(a.completionDate, b.completionDate);
    return true;
}

bool BV_DuplicateReminderRule::isEmpty(const Values& r) {
    return !r.title && !r.dueDateComponents && !r.startDateComponents && !r.completionDate && r.priority == 0;
}

bool BV_DuplicateReminderRule::is1_andOnly1ReminderIsEmptyAnd(const Values& a, const Values& b) {
    return isEmpty(a) != isEmpty(b);
}

bool BV_DuplicateReminderRule::isReminderDuplicatedWithReminder(const Values& r, const Values& s) {
    if (r.title && s.title &&
        NSString::localizedCaseInsensitiveCompare(TextCompare::trimWhitespaceAndNewlines(*r.title),
                                                  TextCompare::trimWhitespaceAndNewlines(*s.title)) != NSOrderedSame)
        return false;

    if (bool(r.dueDateComponents) != bool(s.dueDateComponents)) return false;
    if (r.dueDateComponents) {
        if (!isDateComponent1EqualsToDateComponent2(*r.dueDateComponents, *s.dueDateComponents)) return false;
    } else if (!isDupCompareCompletionForReminder1AndReminder2(r, s)) {
        return false;
    }

    if (r.startDateComponents && s.startDateComponents) {
        if (!isDateComponent1EqualsToDateComponent2(*r.startDateComponents, *s.startDateComponents)) return false;
    } else if (r.startDateComponents || s.startDateComponents) {
        // Start on one side only: it must be r's due day (nothing to match without due dates).
        const NSDateComponents& start = r.startDateComponents ? *r.startDateComponents : *s.startDateComponents;
        if (r.dueDateComponents && !isDateComponent1EqualsToDateComponent2(start, *r.dueDateComponents)) return false;
    }

    return isDupCompareCompletionForReminder1AndReminder2(r, s);
}

bool BV_DuplicateReminderRule::countsAsDuplicates(const Values& r, const Values& s) {
    if (r.calendarItemIdentifier == s.calendarItemIdentifier) return false;
    if (!isReminderDuplicatedWithReminder(r, s)) return false;
    return !is1_andOnly1ReminderIsEmptyAnd(r, s);
}

std::vector<size_t> BV_DuplicateReminderRule::scanPairwise(const std::vector<Values>& list, const Progress& progress) {
    return walk(list, progress, [&](size_t i, auto&& visit) {
        for (size_t j = i + 1; j < list.size(); ++j) visit(j);
    });
}

std::vector<size_t> BV_DuplicateReminderRule::scan(const std::vector<Values>& list, const Progress& progress) {
    // Reminders that can be duplicates share the completed flag and the due day (or have
    // none): a group. Within a group the titled ones are bucketed by their title's collation
    // key; an untitled reminder can match any of the group.
    struct Group {
        std::vector<size_t> all, untitled;
        std::unordered_map<std::string, std::vector<size_t>> byTitle;
    };
    std::unordered_map<std::string, Group> groups;
    std::vector<Group*> groupOf(list.size());
    std::vector<const std::vector<size_t>*> bucketOf(list.size(), nullptr);
    for (size_t i = 0; i < list.size(); ++i) {
        const Values& r = list[i];
        std::string key(1, r.completed ? 'c' : 'o');
        if (r.dueDateComponents) {
            const NSDateComponents& d = *r.dueDateComponents;
            for (NSInteger v : {d.year, d.month, d.day}) key += isSet(v) ? std::to_string(v) + "/" : "-/";
        }
        Group& g = groups[key];
        groupOf[i] = &g;
        g.all.push_back(i);
        if (r.title) {
            std::vector<size_t>& bucket =
                g.byTitle[NSString::localizedCaseInsensitiveCollationKey(TextCompare::trimWhitespaceAndNewlines(*r.title))];
            bucket.push_back(i);
            bucketOf[i] = &bucket;
        } else {
            g.untitled.push_back(i);
        }
    }
    auto after = [](const std::vector<size_t>& v, size_t i) { return std::upper_bound(v.begin(), v.end(), i); };
    return walk(list, progress, [&](size_t i, auto&& visit) {
        const Group& g = *groupOf[i];
        if (!bucketOf[i]) {
            for (auto it = after(g.all, i); it != g.all.end(); ++it) visit(*it);
            return;
        }
        // The reminder's own title bucket and the group's untitled ones, merged in order.
        auto a = after(*bucketOf[i], i), aEnd = bucketOf[i]->end();
        auto b = after(g.untitled, i), bEnd = g.untitled.end();
        while (a != aEnd || b != bEnd) {
            if (b == bEnd || (a != aEnd && *a < *b)) visit(*a++);
            else visit(*b++);
        }
    });
}
