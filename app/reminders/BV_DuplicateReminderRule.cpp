#include "reminders/BV_DuplicateReminderRule.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include "Classes/TextCompare.h"
#include "foundation/NSString.h"
#include "reminders/BV_MyUtilities.h"

namespace {

// The marking walk. `candidates(i, visit)` calls visit(j) for the positions j > i, ascending,
// of every reminder that may count as a duplicate of the one at i (more is allowed, never less).
template <class Candidates>
std::vector<size_t> walk(const std::vector<BV_ReminderValues>& list, const BV_DuplicateReminderRule::Progress& progress,
                         Candidates&& candidates) {
    const size_t n = list.size();
    std::vector<char> marked(n, 0), kept(n, 0);
    std::vector<size_t> out;
    for (size_t i = 0; i < n; ++i) {
        if (progress) progress(i + 1, n);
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

// The completed flag and the due day: reminders that may be duplicates share it.
struct GroupKey {
    bool completed, dated;
    NSInteger year, month, day;
    bool operator==(const GroupKey&) const = default;
};
struct GroupKeyHash {
    size_t operator()(const GroupKey& k) const {
        size_t h = std::hash<NSInteger>()(k.year);
        for (NSInteger v : {k.month, k.day, NSInteger(k.completed) * 2 + NSInteger(k.dated)})
            h = h * 1000003u ^ std::hash<NSInteger>()(v);
        return h;
    }
};

// Outside every set of a kind (an untitled reminder has no title bucket).
constexpr uint32_t kNoSet = UINT32_MAX;

// The positions of each numbered set, ascending, in one list (`starts[k]` to `starts[k + 1]`).
struct Sets {
    std::vector<size_t> starts, positions;
    template <class SetOf>
    Sets(size_t count, size_t n, SetOf&& setOf) : starts(count + 1, 0) {
        for (size_t i = 0; i < n; ++i)
            if (uint32_t k = setOf(i); k != kNoSet) ++starts[k + 1];
        for (size_t k = 0; k < count; ++k) starts[k + 1] += starts[k];
        positions.resize(starts[count]);
        std::vector<size_t> next(starts.begin(), starts.end() - 1);
        for (size_t i = 0; i < n; ++i)
            if (uint32_t k = setOf(i); k != kNoSet) positions[next[k]++] = i;
    }
    // The positions of set k after i.
    std::pair<const size_t*, const size_t*> after(uint32_t k, size_t i) const {
        const size_t* end = positions.data() + starts[k + 1];
        return {std::upper_bound(positions.data() + starts[k], end, i), end};
    }
};

} // namespace

bool BV_DuplicateReminderRule::isDateComponent1EqualsToDateComponent2(const NSDateComponents& a,
                                                                      const NSDateComponents& b) {
    return isDateComponent1EqualsToDateComponent2(BV_ReminderDate(a), BV_ReminderDate(b));
}

bool BV_DuplicateReminderRule::isDateComponent1EqualsToDateComponent2(const BV_ReminderDate& a,
                                                                      const BV_ReminderDate& b) {
    if (a.year != b.year || a.month != b.month || a.day != b.day) return false;
    if (a.zoned && b.zoned) return a.hour == b.hour && a.minute == b.minute;
    return true;
}

bool BV_DuplicateReminderRule::isDupCompareCompletionForReminder1AndReminder2(const Values& a, const Values& b) {
    if (a.completed != b.completed) return false;
    if (a.completed && (a.completionDate || b.completionDate))
        return BV_MyUtilities::compareDatesAndDate2(a.completionDate, b.completionDate);
    return true;
}

bool BV_DuplicateReminderRule::isEmpty(const Values& r) {
    return !r.title && !r.due && !r.start && !r.completionDate && r.priority == 0;
}

bool BV_DuplicateReminderRule::is1_andOnly1ReminderIsEmptyAnd(const Values& a, const Values& b) {
    return isEmpty(a) != isEmpty(b);
}

bool BV_DuplicateReminderRule::isReminderDuplicatedWithReminder(const Values& r, const Values& s) {
    if (r.title && s.title &&
        NSString::localizedCaseInsensitiveCompare(TextCompare::trimWhitespaceAndNewlines(*r.title),
                                                  TextCompare::trimWhitespaceAndNewlines(*s.title)) != NSOrderedSame)
        return false;

    if (bool(r.due) != bool(s.due)) return false;
    if (r.due) {
        if (!isDateComponent1EqualsToDateComponent2(*r.due, *s.due)) return false;
    } else if (!isDupCompareCompletionForReminder1AndReminder2(r, s)) {
        return false;
    }

    if (r.start && s.start) {
        if (!isDateComponent1EqualsToDateComponent2(*r.start, *s.start)) return false;
    } else if (r.start || s.start) {
        // Start on one side only: it must be r's due day (nothing to match without due dates).
        const BV_ReminderDate& from = r.start ? *r.start : *s.start;
        if (r.due && !isDateComponent1EqualsToDateComponent2(from, *r.due)) return false;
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
    // key; an untitled reminder can match any of the group. Groups and buckets are numbered,
    // and the positions of each are kept ascending in one flat list, not a list per group or
    // per title.
    const size_t n = list.size();
    std::unordered_map<GroupKey, uint32_t, GroupKeyHash> groupNumbers;
    std::vector<uint32_t> groupOf(n), bucketOf(n, kNoSet);
    std::vector<char> titled(n, 0);
    // Each titled reminder's group number and title key, one after another, so that the rest
    // of the scan works from these and reads the values again only to compare a pair.
    std::string keys;
    std::vector<size_t> keyEnds(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const Values& r = list[i];
        GroupKey group{r.completed, bool(r.due), 0, 0, 0};
        if (r.due) group.year = r.due->year, group.month = r.due->month, group.day = r.due->day;
        groupOf[i] = groupNumbers.try_emplace(group, uint32_t(groupNumbers.size())).first->second;
        if (r.title) {
            titled[i] = 1;
            keys.append(reinterpret_cast<const char*>(&groupOf[i]), sizeof(uint32_t));
            keys += NSString::localizedCaseInsensitiveCollationKey(TextCompare::trimWhitespaceAndNewlines(*r.title));
        }
        keyEnds[i] = keys.size();
    }
    std::unordered_map<std::string_view, uint32_t> bucketNumbers;
    bucketNumbers.reserve(n);
    for (size_t i = 0, begin = 0; i < n; begin = keyEnds[i++])
        if (titled[i])
            bucketOf[i] = bucketNumbers
                              .try_emplace(std::string_view(keys).substr(begin, keyEnds[i] - begin),
                                           uint32_t(bucketNumbers.size()))
                              .first->second;

    const Sets all(groupNumbers.size(), n, [&](size_t i) { return groupOf[i]; });
    const Sets untitled(groupNumbers.size(), n, [&](size_t i) { return titled[i] ? kNoSet : groupOf[i]; });
    const Sets byTitle(bucketNumbers.size(), n, [&](size_t i) { return bucketOf[i]; });

    return walk(list, progress, [&](size_t i, auto&& visit) {
        if (bucketOf[i] == kNoSet) {
            for (auto [it, end] = all.after(groupOf[i], i); it != end; ++it) visit(*it);
            return;
        }
        // The reminder's own title bucket and the group's untitled ones, merged in order.
        auto [a, aEnd] = byTitle.after(bucketOf[i], i);
        auto [b, bEnd] = untitled.after(groupOf[i], i);
        while (a != aEnd || b != bEnd) {
            if (b == bEnd || (a != aEnd && *a < *b)) visit(*a++);
            else visit(*b++);
        }
    });
}

