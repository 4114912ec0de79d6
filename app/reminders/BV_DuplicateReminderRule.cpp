#include "reminders/BV_DuplicateReminderRule.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include "Classes/TextCompare.h"
#include "foundation/FlatIndex.h"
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
                    if (r.hasRecurrenceRules() || kept[i]) {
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

// How many texts ahead a numbering asks memory for the index slots it will probe.
constexpr size_t kProbeAhead = 16;

// No position: the end of a chain.
constexpr uint32_t kNone = UINT32_MAX;

// Numbers for distinct texts seen one after another, under a flat index: a list of tens of
// thousands of titles costs their hashing and one probe each, and allocates nothing per text.
// The texts are the caller's, read in place: they stay while the numbers are made.
class TextNumbers {
public:
    explicit TextNumbers(size_t expected) : index_(expected) { texts_.reserve(expected); }
    static uint32_t hashOf(std::string_view text) { return uint32_t(std::hash<std::string_view>{}(text)); }
    // Asks memory for what a look-up of the text of that hash reads first (see FlatIndex).
    void prefetch(uint32_t hash) const { index_.prefetch(hash); }
    // The number of `text` (of hash `hash`); a new one (the count so far) when it was not seen,
    // with `added` set.
    uint32_t numberOf(std::string_view text, uint32_t hash, bool* added) {
        const uint32_t count = uint32_t(texts_.size());
        const uint32_t number = index_.placeOr(hash, count, [&](uint32_t at) { return texts_[at] == text; });
        *added = number == count;
        if (*added) texts_.push_back(text);
        return number;
    }
    std::string_view textAt(uint32_t at) const { return texts_[at]; }
    size_t size() const { return texts_.size(); }

private:
    std::vector<std::string_view> texts_;
    FlatIndex index_;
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
    if (r.calendarItemIdentifier() == s.calendarItemIdentifier()) return false;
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
    // key; an untitled reminder can match any of the group. Each reminder points to the next
    // one of its bucket (and, when some are untitled, to the next one of its group and the next
    // untitled one of its group), so the walk reads its candidates by following these chains
    // rather than looking anything up.
    const size_t n = list.size();
    std::unordered_map<GroupKey, uint32_t, GroupKeyHash> groupNumbers;
    std::vector<uint32_t> groupOf(n), nextInBucket(n, kNone);
    std::vector<char> titled(n, 0);
    bool someUntitled = false;
    // The collation key of each distinct title is made once: titles as given are numbered,
    // and each new one is given the number of its key; a bucket is a group and a key. A key's
    // first bucket is kept with the key, and only a key met in a second group needs the index
    // of buckets. Numbering asks ahead for the index slots it probes, as at tens of thousands
    // of titles the indexes lie beyond the cache: one pass works out each reminder's group and
    // its title's hash, asks for that slot, and numbers the title kProbeAhead reminders later.
    // The texts lie apart from the values, so each is asked for kTextAhead reminders before it
    // is hashed; a new title's key is made as it is numbered, while its text is at hand. The
    // values themselves are asked for kValuesAhead reminders ahead (what this pass reads of
    // them, the title to the due date, lies at their start), as the key making between two of
    // them leaves the list's stream cold.
    constexpr size_t kTextAhead = 8, kValuesAhead = 24;
    TextNumbers titles(n);
    std::vector<uint32_t> titleOf(n, kNone);
    uint32_t hashes[kProbeAhead] = {};
    std::string titleKeys;
    std::vector<uint32_t> keyEnds, keyHashes;
    for (size_t i = 0; i < n + kProbeAhead; ++i) {
        // The title of kProbeAhead reminders back is numbered before its hash's place is taken.
        if (i >= kProbeAhead && titled[i - kProbeAhead]) {
            const size_t at = i - kProbeAhead;
            bool added = false;
            titleOf[at] = titles.numberOf(*list[at].title, hashes[at % kProbeAhead], &added);
            if (added) {
                const size_t begin = titleKeys.size();
                titleKeys += NSString::localizedCaseInsensitiveCollationKey(
                    TextCompare::trimWhitespaceAndNewlines(*list[at].title));
                keyEnds.push_back(uint32_t(titleKeys.size()));
                keyHashes.push_back(TextNumbers::hashOf(std::string_view(titleKeys).substr(begin)));
            }
        }
        if (i >= n) continue;
        if (i + kValuesAhead < n) {
            const Values& ahead = list[i + kValuesAhead];
            __builtin_prefetch(&ahead);
            __builtin_prefetch(reinterpret_cast<const char*>(&ahead.due) + sizeof ahead.due - 1);
        }
        if (i + kTextAhead < n && list[i + kTextAhead].title) {
            const char* text = reinterpret_cast<const char*>(list[i + kTextAhead].title.operator->());
            __builtin_prefetch(text);
            __builtin_prefetch(text + sizeof(std::string) - 1);
        }
        const Values& r = list[i];
        GroupKey group{r.completed, bool(r.due), 0, 0, 0};
        if (r.due) group.year = r.due->year, group.month = r.due->month, group.day = r.due->day;
        groupOf[i] = groupNumbers.try_emplace(group, uint32_t(groupNumbers.size())).first->second;
        if (r.title) {
            titled[i] = 1;
            hashes[i % kProbeAhead] = TextNumbers::hashOf(*r.title);
            titles.prefetch(hashes[i % kProbeAhead]);
        } else {
            someUntitled = true;
        }
    }
    TextNumbers keys(titles.size());
    std::vector<uint32_t> keyOfTitle(titles.size());
    for (uint32_t t = 0, begin = 0; t < titles.size(); begin = keyEnds[t++]) {
        if (t + kProbeAhead < titles.size()) keys.prefetch(keyHashes[t + kProbeAhead]);
        bool added = false;
        keyOfTitle[t] = keys.numberOf(std::string_view(titleKeys).substr(begin, keyEnds[t] - begin), keyHashes[t], &added);
    }

    std::vector<uint32_t> firstBucketOfKey(keys.size(), kNone), groupOfBucket, lastInBucket;
    std::vector<uint64_t> laterBuckets; // group << 32 | key of the buckets the index holds
    std::vector<uint32_t> laterBucketNumbers;
    FlatIndex laterIndex;
    const auto bucketOf = [&](uint32_t group, uint32_t key) {
        const uint32_t first = firstBucketOfKey[key];
        if (first == kNone) {
            firstBucketOfKey[key] = uint32_t(groupOfBucket.size());
        } else {
            if (groupOfBucket[first] == group) return first;
            const uint64_t pair = uint64_t(group) << 32 | key;
            const uint32_t count = uint32_t(laterBuckets.size());
            const uint32_t at = laterIndex.placeOr(uint32_t(FlatIndex::mixed(pair)), count,
                                                   [&](uint32_t k) { return laterBuckets[k] == pair; });
            if (at != count) return laterBucketNumbers[at];
            laterBuckets.push_back(pair);
            laterBucketNumbers.push_back(uint32_t(groupOfBucket.size()));
        }
        groupOfBucket.push_back(group);
        lastInBucket.push_back(kNone);
        return uint32_t(groupOfBucket.size() - 1);
    };
    for (size_t i = 0; i < n; ++i) {
        if (!titled[i]) continue;
        const uint32_t bucket = bucketOf(groupOf[i], keyOfTitle[titleOf[i]]);
        if (lastInBucket[bucket] != kNone) nextInBucket[lastInBucket[bucket]] = uint32_t(i);
        lastInBucket[bucket] = uint32_t(i);
    }

    // Untitled ones: the next one of each reminder's group, and the next untitled one.
    std::vector<uint32_t> nextInGroup, nextUntitled;
    if (someUntitled) {
        nextInGroup.assign(n, kNone);
        nextUntitled.assign(n, kNone);
        std::vector<uint32_t> nextOfGroup(groupNumbers.size(), kNone), untitledOfGroup(groupNumbers.size(), kNone);
        for (size_t i = n; i-- > 0;) {
            const uint32_t g = groupOf[i];
            nextInGroup[i] = nextOfGroup[g];
            nextOfGroup[g] = uint32_t(i);
            nextUntitled[i] = untitledOfGroup[g];
            if (!titled[i]) untitledOfGroup[g] = uint32_t(i);
        }
    }

    return walk(list, progress, [&](size_t i, auto&& visit) {
        if (!titled[i]) {
            for (uint32_t j = nextInGroup[i]; j != kNone; j = nextInGroup[j]) visit(j);
            return;
        }
        // The reminder's own bucket and the group's untitled ones, merged in order.
        uint32_t a = nextInBucket[i], b = someUntitled ? nextUntitled[i] : kNone;
        while (a != kNone || b != kNone) {
            if (a < b) {
                visit(a);
                a = nextInBucket[a];
            } else {
                visit(b);
                b = nextUntitled[b];
            }
        }
    });
}
