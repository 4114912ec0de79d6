// The duplicate-events finder and remover: the search range, the duplicate rule, the scan and
// the removal.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/TextCompare.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "foundation/FlatIndex.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimeZone.h"
#include "uikit/NSURL.h"

namespace {

// 420 days: the length of a range that starts at the user's start date.
constexpr NSTimeInterval kUserRangeLength = 36288000;
// The scan stops once more than this many events are marked.
constexpr size_t kMarkLimit = 100;

// What the scan reads of an event, prepared once per job: its start (with the all-day flag,
// which orders the events of one start), whether it repeats, and its title and location as
// numbers of their collation keys (trimmed and folded), equal numbers meaning a localized
// case-insensitive match; kNone when the event has no title (an empty one) or no location.
constexpr int kNone = -1;

struct EventTraits {
    const EKEvent* event = nullptr;
    NSDate start;
    int titleKey = kNone;
    int locationKey = kNone;
    bool allDay = false;
    bool repeats = false;
    bool hasTitle() const { return titleKey != kNone; }
    bool hasLocation() const { return locationKey != kNone; }
    // EKEvent::compareStartDateWithEvent answers NSOrderedSame.
    bool sameStartAs(const EventTraits& o) const {
        return !(start < o.start) && !(o.start < start) && allDay == o.allDay;
    }
};

// The numbers of texts by their address: the events that share a text (the occurrences of a
// series) hold it at one address, so a text met before is found without reading its letters.
class TextsByAddress {
public:
    // The number kept for `text`, and whether it is new (its number is then to be given).
    std::pair<int*, bool> emplace(const std::string* text) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        for (size_t k = slotOf(text);; k = (k + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[k];
            if (slot.text == text) return {&slot.number, false};
            if (!slot.text) {
                slot.text = text;
                ++used_;
                return {&slot.number, true};
            }
        }
    }

private:
    struct Slot {
        const std::string* text = nullptr;
        int number = 0;
    };
    size_t slotOf(const std::string* text) const {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(text)) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void grow() {
        std::vector<Slot> slots = std::move(slots_);
        const size_t size = slots.empty() ? 64 : slots.size() * 2;
        shift_ = 64 - (unsigned)std::countr_zero(size);
        slots_.assign(size, Slot());
        used_ = 0;
        for (const Slot& slot : slots)
            if (slot.text) *emplace(slot.text).first = slot.number;
    }
    std::vector<Slot> slots_;
    size_t used_ = 0;
    unsigned shift_ = 64;
};

// Up to 8 threads, one for each `per` of the work, at least one.
size_t threadsFor(size_t work, size_t per) {
    return std::min<size_t>({8, std::max(1u, std::thread::hardware_concurrency()), 1 + work / per});
}

// Runs slice(t, threads) for t below threads, slice 0 on the calling thread, the others on
// threads of their own joined before it answers.
template <class Slice> void onThreads(size_t threads, const Slice& slice) {
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t) workers.emplace_back(slice, t, threads);
    slice(0, threads);
    for (std::thread& w : workers) w.join();
}

// The traits of a list of events. Each distinct text is keyed once, however many events hold it.
// The events are read, their texts numbered by address within each share of the list and the
// keys made on several threads: the events and their texts are only read while the threads run,
// and each thread writes its own slots. The shares' numbers are joined into one numbering by
// address, then by letters, between the threads' rounds.
template <class Events> std::vector<EventTraits> traitsOf(const Events& events) {
    const size_t count = events.size();
    std::vector<EventTraits> traits(count);
    const size_t shares = threadsFor(count, 20000);
    // Each share's texts in the order it met them, numbered by that order.
    std::vector<std::vector<const std::string*>> met(shares);
    onThreads(shares, [&](size_t t, size_t threads) {
        const size_t from = count * t / threads, to = count * (t + 1) / threads;
        TextsByAddress byAddress;
        std::vector<const std::string*>& texts = met[t];
        const auto numberOf = [&](const std::string* text) {
            const auto [number, unseen] = byAddress.emplace(text);
            if (unseen) *number = (int)texts.size(), texts.push_back(text);
            return *number;
        };
        for (size_t i = from; i < to; ++i) {
            // The events lie apart in memory: the next ones are asked for while this one is read,
            // and the store records of the nearer ones, whose places are known by then.
            if (i + 16 < to) {
                const EKEvent* ahead = &*events[i + 16];
                __builtin_prefetch(&ahead->title);
                __builtin_prefetch(&ahead->startDate);
            }
            if (i + 6 < to) __builtin_prefetch(&events[i + 6]->record());
            const EKEvent& event = *events[i];
            EventTraits& trait = traits[i];
            trait.event = &event;
            trait.start = event.startDate;
            trait.allDay = event.allDay;
            trait.repeats = event.repeats();
            const std::string& title = event.title;
            if (!title.empty()) trait.titleKey = numberOf(&title);
            if (event.location) trait.locationKey = numberOf(&*event.location);
        }
    });
    // The shares' texts numbered once over the whole list: by address, then by letters.
    const auto hashOf = [](std::string_view text) { return uint32_t(std::hash<std::string_view>{}(text)); };
    size_t metInAll = 0;
    for (const auto& m : met) metInAll += m.size();
    std::vector<std::string_view> texts;
    FlatIndex textNumber(metInAll);
    TextsByAddress byAddress;
    std::vector<std::vector<int>> textOf(shares);
    for (size_t t = 0; t < shares; ++t) {
        textOf[t].reserve(met[t].size());
        for (const std::string* text : met[t]) {
            const auto [number, unseen] = byAddress.emplace(text);
            if (unseen) {
                const uint32_t count = uint32_t(texts.size());
                const uint32_t place =
                    textNumber.placeOr(hashOf(*text), count, [&](uint32_t at) { return texts[at] == *text; });
                if (place == count) texts.push_back(*text);
                *number = (int)place;
            }
            textOf[t].push_back(*number);
        }
    }
    std::vector<std::string> keys(texts.size());
    const auto keySlice = [&](size_t t, size_t threads) {
        for (size_t k = texts.size() * t / threads; k < texts.size() * (t + 1) / threads; ++k)
            keys[k] = TextCompare::sortKey(TextCompare::trimWhitespaceAndNewlines(std::string(texts[k])));
    };
    onThreads(threadsFor(texts.size(), 700), keySlice);
    // Texts with one key (they differ in case or blanks at the ends) get one number.
    FlatIndex keyNumber(keys.size());
    std::vector<uint32_t> firstWithKey; // by number: the first text of that key
    std::vector<int> numberOfText(texts.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        const uint32_t count = uint32_t(firstWithKey.size());
        const uint32_t place =
            keyNumber.placeOr(hashOf(keys[k]), count, [&](uint32_t at) { return keys[firstWithKey[at]] == keys[k]; });
        if (place == count) firstWithKey.push_back(uint32_t(k));
        numberOfText[k] = (int)place;
    }
    for (std::vector<int>& numbers : textOf)
        for (int& n : numbers) n = numberOfText[(size_t)n];
    onThreads(shares, [&](size_t t, size_t threads) {
        const std::vector<int>& key = textOf[t];
        for (size_t i = count * t / threads; i < count * (t + 1) / threads; ++i) {
            EventTraits& trait = traits[i];
            if (trait.titleKey != kNone) trait.titleKey = key[(size_t)trait.titleKey];
            if (trait.locationKey != kNone) trait.locationKey = key[(size_t)trait.locationKey];
        }
    });
    return traits;
}

bool sameURL(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    const auto ua = NSURL::URLWithString(*a);
    const auto ub = NSURL::URLWithString(*b);
    if (ua && ub) return MyUtilities::isURL1EqualToURL2(ua, ub);
    return *a == *b;
}

enum class Verdict { NotDuplicates, MarkSecond, MarkFirst };

// The duplicate rule for r (earlier in the scan) and s. Of a pair where only one has a title,
// or only one a location, the one without it is the one to remove; a pair where each has
// something the other lacks is not a duplicate, since removing either would lose it.
Verdict judge(const EventTraits& r, const EventTraits& s) {
    const EKEvent& er = *r.event;
    const EKEvent& es = *s.event;
    bool rLacks = false, sLacks = false;
    if (r.hasTitle() && s.hasTitle()) {
        if (r.titleKey != s.titleKey) return Verdict::NotDuplicates;
    } else if (r.hasTitle() != s.hasTitle()) {
        (r.hasTitle() ? sLacks : rLacks) = true;
    }
    if (r.hasLocation() && s.hasLocation()) {
        if (r.locationKey != s.locationKey) return Verdict::NotDuplicates;
    } else if (r.hasLocation() != s.hasLocation()) {
        (r.hasLocation() ? sLacks : rLacks) = true;
    }
    if (rLacks && sLacks) return Verdict::NotDuplicates;
    if (!sameURL(er.URL, es.URL)) return Verdict::NotDuplicates;
    if (er.isAllDay() || es.isAllDay()) {
        if (er.isAllDay() != es.isAllDay()) return Verdict::NotDuplicates;
        if (!MyEventCalendarTableViewController::compareDatesAndDate2(er.startDate, es.startDate))
            return Verdict::NotDuplicates;
    } else {
        if (!MyEventCalendarTableViewController::compareDatesAndDate2(er.startDate, es.startDate) ||
            !MyEventCalendarTableViewController::compareDatesAndDate2(er.endDate, es.endDate))
            return Verdict::NotDuplicates;
    }
    return rLacks ? Verdict::MarkFirst : Verdict::MarkSecond;
}

} // namespace

bool MyEventCalendarTableViewController::compareDatesAndDate2(NSDate date1, NSDate date2) {
    const NSCalendarUnit units = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay |
                                 NSCalendarUnitHour | NSCalendarUnitMinute;
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    const NSDateComponents a = calendar->componentsFromDate(units, date1);
    const NSDateComponents b = calendar->componentsFromDate(units, date2);
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute;
}

bool MyEventCalendarTableViewController::isEventDuplicatedWithEvent(const EKEvent& first,
                                                                   const EKEvent& second) const {
    const std::vector<EventTraits> traits = traitsOf(std::vector<const EKEvent*>{&first, &second});
    return judge(traits[0], traits[1]) != Verdict::NotDuplicates;
}

void MyEventCalendarTableViewController::retrieveAllEvents() {
    replaceList(fetchEventsOfTheRange());
    listIsLastFetch();
}

void MyEventCalendarTableViewController::replaceList(std::vector<Ref<EKEvent>>&& events) {
    // A moved vector keeps its elements where they are, so the job's view of them stays whole.
    if (!jobEvents.empty() && jobEvents.data() == eventsArray.data())
        heldForJob_ = std::move(eventsArray);
    eventsArray = std::move(events);
}

MyEventCalendarTableViewController::FetchSource MyEventCalendarTableViewController::sourceNow(
    const Ref<EKEventStore>& store) const {
    FetchSource source;
    if (!store || !startDateOfRange || !endDateOfRange) return source;
    source.start = *startDateOfRange;
    source.end = *endDateOfRange;
    // Floating and all-day events take their moments from the device's zone.
    source.systemZone = NSTimeZone::systemTimeZone()->name();
    source.defaultZone = NSTimeZone::defaultTimeZone()->name();
    source.store = store.get();
    source.mark = EKEventStoreReadMarkOf(store);
    source.valid = source.mark.valid;
    return source;
}

void MyEventCalendarTableViewController::listIsLastFetch() {
    listFetch_ = lastFetch_;
    changeSinceListFetch_ = false;
}

bool MyEventCalendarTableViewController::eventsArrayIsCurrent() {
    if (changeSinceListFetch_ || !listFetch_.valid) return false;
    QuillbookAppDelegate* delegate = QuillbookAppDelegate::shared();
    if (!delegate) return false;
    // The range as a fetch now would settle it.
    std::optional<NSDate> start = startDateOfRange, end = endDateOfRange;
    if (delegate->startDateToRemoveEvent) {
        start = *delegate->startDateToRemoveEvent;
        end = delegate->startDateToRemoveEvent->dateByAddingTimeInterval(kUserRangeLength);
    }
    if (!start || !end || *start != listFetch_.start || *end != listFetch_.end) return false;
    return sourceNow(delegate->eventStoreInDelegate) == listFetch_;
}

bool MyEventCalendarTableViewController::retrieveAllEventsForFind() {
    if (eventsArrayIsCurrent()) return false;
    retrieveAllEvents();
    return true;
}

std::vector<Ref<EKEvent>> MyEventCalendarTableViewController::fetchEventsOfTheRange() {
    QuillbookAppDelegate* delegate = QuillbookAppDelegate::shared();
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    const NSDate now = NSDate::date();
    const auto dayOf = [&](NSInteger months) {
        const auto moved = calendar->dateByAddingUnitValueToDateOptions(NSCalendarUnitMonth, months, now);
        return calendar->startOfDayForDate(moved.value_or(now));
    };
    if (delegate->startDateToRemoveEvent) {
        startDateOfRange = *delegate->startDateToRemoveEvent;
        endDateOfRange = delegate->startDateToRemoveEvent->dateByAddingTimeInterval(kUserRangeLength);
    }
    if (!startDateOfRange) startDateOfRange = dayOf(-2);
    if (!endDateOfRange) endDateOfRange = dayOf(12);

    if (!delegate->eventStoreInDelegate) delegate->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
    const Ref<EKEventStore> store = delegate->eventStoreInDelegate;
    // Taken before the fetch: a commit during it moves the mark, and the next look refetches.
    lastFetch_ = sourceNow(store);
    predicate = store->predicateForEventsWithStartDateEndDateCalendars(*startDateOfRange, *endDateOfRange, std::nullopt);
    std::vector<Ref<EKEvent>> fetched = store->eventsMatchingPredicate(predicate);
    sortByStart(fetched);
    return fetched;
}

void MyEventCalendarTableViewController::sortByStart(std::vector<Ref<EKEvent>>& events) {
    if (events.size() < 2) return;
    // A stable sort by EKEvent::compareStartDateWithEvent: by start, all-day first at one start,
    // otherwise in the order the fetch made them (which lists them so already). Each event is
    // read once, in that order.
    const size_t count = events.size();
    std::vector<double> starts(count);
    std::vector<char> allDay(count);
    bool inOrder = true;
    for (size_t k = 0; k < count; ++k) {
        if (k + 16 < count) __builtin_prefetch(&events[k + 16]->startDate);
        const EKEvent& event = *events[k];
        const double start = event.startDate.timeIntervalSinceReferenceDate();
        // A start that compares with no other: the comparison itself, which such a sort keeps.
        if (std::isnan(start)) {
            std::stable_sort(events.begin(), events.end(), [](const Ref<EKEvent>& a, const Ref<EKEvent>& b) {
                return a->compareStartDateWithEvent(*b) == NSOrderedAscending;
            });
            return;
        }
        starts[k] = start;
        allDay[k] = event.allDay;
        if (k > 0 && inOrder)
            inOrder = starts[k - 1] < start || (starts[k - 1] == start && (allDay[k - 1] || !allDay[k]));
    }
    if (inOrder) return;
    const std::vector<uint32_t> order = EKEvent::startOrder(starts, allDay);
    if (order.empty()) return;
    std::vector<Ref<EKEvent>> sorted(count);
    for (size_t k = 0; k < count; ++k) sorted[k] = std::move(events[order[k]]);
    events.swap(sorted);
}

bool MyEventCalendarTableViewController::sameEventsForTheFind(const std::vector<Ref<EKEvent>>& a,
                                                             const std::vector<Ref<EKEvent>>& b) {
    if (a.size() != b.size()) return false;
    const auto sameOccurrence = [](const EKEvent& x, const EKEvent& y) {
        return x.eventIdentifier() == y.eventIdentifier() && x.calendarItemIdentifier() == y.calendarItemIdentifier() &&
               x.occurrenceDate() == y.occurrenceDate();
    };
    const auto sameValues = [](const EKEvent& x, const EKEvent& y) {
        return x.title == y.title && x.location == y.location && x.URL == y.URL && x.allDay == y.allDay &&
               x.startDate == y.startDate && x.endDate == y.endDate &&
               x.repeats() == y.repeats() && x.lastModifiedDate() == y.lastModifiedDate() &&
               x.birthdayPersonID() == y.birthdayPersonID();
    };
    // Two fetches of an unchanged store list the events in one order: one pass.
    bool inOrder = true;
    for (size_t i = 0; i < a.size() && inOrder; ++i) {
        if (!sameOccurrence(*a[i], *b[i])) inOrder = false;
        else if (!sameValues(*a[i], *b[i])) return false;
    }
    if (inOrder) return true;
    // Otherwise both by occurrence, then pairwise: events of one start come in no fixed order.
    const auto byKey = [](const std::vector<Ref<EKEvent>>& events) {
        std::vector<std::pair<EKEvent::OccurrenceKey, const EKEvent*>> keyed;
        keyed.reserve(events.size());
        for (const Ref<EKEvent>& e : events) keyed.emplace_back(e->occurrenceKey(), e.get());
        std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        return keyed;
    };
    const auto ka = byKey(a), kb = byKey(b);
    for (size_t i = 0; i < ka.size(); ++i)
        if (ka[i].first != kb[i].first || !sameValues(*ka[i].second, *kb[i].second)) return false;
    return true;
}

void MyEventCalendarTableViewController::takeJobSnapshot() {
    QuillbookAppDelegate* delegate = QuillbookAppDelegate::shared();
    if (!delegate->eventStoreInDelegate) delegate->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
    jobStore = delegate->eventStoreInDelegate;
    heldForJob_.clear();
    jobEvents = eventsArray;
    jobMarked = duplicatedEventArray;
    jobRemoved.clear();
    jobLeftovers = freshLeftovers();
}

void MyEventCalendarTableViewController::postProgress(size_t done, size_t total, bool waitUntilDone) {
    progressDone_ = done;
    progressTotal_ = total;
    floatProgressView = total == 0 ? 0.0f : float(done) / float(total);
    // The screen may be gone by the time a progress update that did not wait comes round.
    performSelectorOnMainThread([weakSelf = weak_from_this(), this] {
        if (weakSelf.lock()) updateProgressView();
    }, waitUntilDone);
}

namespace {

// The events at one start, as the scan visits them: the titled ones grouped by title key, each
// group in scan order, and the untitled ones in scan order. Two titled events of different
// groups are never duplicates, so a titled event needs only its own group and the untitled
// ones; an untitled event needs every event at its start.
class StartRun {
public:
    void build(const std::vector<EventTraits>& traits, size_t begin, size_t end) {
        begin_ = begin;
        end_ = end;
        byTitle_.clear();
        untitled_.clear();
        for (size_t k = begin; k < end; ++k) (traits[k].hasTitle() ? byTitle_ : untitled_).push_back(k);
        std::sort(byTitle_.begin(), byTitle_.end(), [&](size_t a, size_t b) {
            return traits[a].titleKey != traits[b].titleKey ? traits[a].titleKey < traits[b].titleKey : a < b;
        });
        slot_.assign(end - begin, 0);
        groupEnd_.assign(end - begin, 0);
        for (size_t p = 0; p < byTitle_.size();) {
            size_t q = p + 1;
            while (q < byTitle_.size() && traits[byTitle_[q]].titleKey == traits[byTitle_[p]].titleKey) ++q;
            for (size_t k = p; k < q; ++k) slot_[byTitle_[k] - begin] = k, groupEnd_[byTitle_[k] - begin] = q;
            p = q;
        }
    }
    // Calls visit(j) for each event j >= i at i's start that may be a duplicate of i, in scan
    // order, until visit answers false.
    template <class Visit>
    void forEachCandidate(const std::vector<EventTraits>& traits, size_t i, Visit visit) const {
        if (!traits[i].hasTitle()) {
            for (size_t j = i; j < end_; ++j)
                if (!visit(j)) return;
            return;
        }
        size_t p = slot_[i - begin_];
        const size_t pEnd = groupEnd_[i - begin_];
        auto u = std::lower_bound(untitled_.begin(), untitled_.end(), i);
        while (p < pEnd || u != untitled_.end()) {
            const bool titledNext = p < pEnd && (u == untitled_.end() || byTitle_[p] < *u);
            const size_t j = titledNext ? byTitle_[p++] : *u++;
            if (!visit(j)) return;
        }
    }

private:
    size_t begin_ = 0, end_ = 0;
    std::vector<size_t> byTitle_;  // titled events by title key, then scan order
    std::vector<size_t> untitled_; // in scan order
    std::vector<size_t> slot_;     // an event's place in byTitle_
    std::vector<size_t> groupEnd_; // the end of its group there
};

} // namespace

void MyEventCalendarTableViewController::doActualFindWork1() {
    jobMarked.clear();
    isMemoryWarning = false;
    const size_t count = jobEvents.size();
    const std::vector<EventTraits> traits = traitsOf(jobEvents);
    // marked: going to be removed. keeper: the duplicate that a marked event leaves behind;
    // a keeper is never marked, so every removed event keeps a duplicate in the store.
    std::vector<char> marked(count, 0), keeper(count, 0);
    std::vector<uint32_t> keeperOf(count, 0);
    const auto mark = [&](size_t victim, size_t kept) {
        marked[victim] = 1;
        keeper[kept] = 1;
        keeperOf[victim] = (uint32_t)kept;
        jobMarked.push_back(jobEvents[victim]);
    };
    const auto repeatAllows = [&](size_t victim, size_t other) {
        return !traits[victim].repeats || traits[other].repeats;
    };
    // One event i against a later j at its start. Answers false once nothing more can happen
    // for i: i is marked (every rule below needs it unmarked) or the cap is passed.
    const auto compare = [&](size_t i, size_t j) {
        if (i == j) return true; // r itself, without reading it
        const EKEvent& r = *jobEvents[i];
        const EKEvent& s = *jobEvents[j];
        if (r.eventIdentifier() == s.eventIdentifier()) return true;
        const Verdict verdict = judge(traits[i], traits[j]);
        if (verdict == Verdict::MarkSecond && repeatAllows(j, i)) {
            if (!marked[j]) {
                if (!keeper[j]) mark(j, i);
            } else if (!traits[i].repeats && !keeper[i]) {
                // s goes already: r may go too only as a duplicate of what s leaves.
                const size_t kept = keeperOf[j];
                if (kept < i && !marked[kept] && judge(traits[kept], traits[i]) == Verdict::MarkSecond &&
                    repeatAllows(i, kept))
                    mark(i, kept);
            }
        } else if (verdict == Verdict::MarkFirst && repeatAllows(i, j)) {
            if (!keeper[i] && !marked[j]) mark(i, j);
        }
        return !marked[i] && jobMarked.size() <= kMarkLimit;
    };
    // The progress of each event, posted when it shows otherwise: at each tenth of a percent (the
    // label's whole percent moves only there) and where the scan stops.
    size_t done = 0, posted = 0, shownStep = SIZE_MAX;
    const auto progress = [&](size_t upTo) {
        done = upTo;
        const size_t step = upTo * 1000 / count;
        if (step == shownStep) return;
        shownStep = step;
        posted = upTo;
        postProgress(upTo, count, false);
    };
    // The events come sorted by start: each inner pass covers the events from i to the end of
    // i's start.
    StartRun run;
    for (size_t begin = 0; begin < count && jobMarked.size() <= kMarkLimit;) {
        size_t end = begin + 1;
        while (end < count && traits[begin].sameStartAs(traits[end])) ++end;
        if (end - begin > 1) run.build(traits, begin, end);
        for (size_t i = begin; i < end; ++i) {
            progress(i + 1);
            if (end - begin > 1 && !marked[i]) run.forEachCandidate(traits, i, [&](size_t j) { return compare(i, j); });
            if (jobMarked.size() > kMarkLimit) break;
        }
        begin = end;
    }
    if (done != posted) postProgress(done, count, false);
}

void MyEventCalendarTableViewController::doActualFindWork() {
    jobMarked.clear();
    const size_t count = jobEvents.size();
    std::vector<char> marked(count, 0);
    for (size_t i = 0; i < count && jobMarked.size() <= kMarkLimit; ++i) {
        if (marked[i]) continue;
        for (size_t j = 0; j < count && jobMarked.size() <= kMarkLimit; ++j) {
            if (marked[j] || jobEvents[i]->eventIdentifier() == jobEvents[j]->eventIdentifier()) continue;
            if (!isEventDuplicatedWithEvent(*jobEvents[i], *jobEvents[j])) continue;
            marked[j] = 1;
            jobMarked.push_back(jobEvents[j]);
        }
    }
}

void MyEventCalendarTableViewController::doActualCleanWork() {
    isRemovingNow = true;
    jobRemoved.clear();
    jobLeftovers = freshLeftovers();
    const std::vector<Ref<EKEvent>> marked = jobMarked;
    const size_t count = marked.size();
    for (size_t k = 0; k < count; ++k) {
        if (isMemoryWarning.exchange(false)) break;
        postProgress(k + 1, count, true);
        // The marked occurrence itself, read again: an event another process changed or
        // removed since the fetch answers NO and is left alone.
        const Ref<EKEvent>& event = marked[k];
        if (!event->eventIdentifier() || !event->refresh()) continue;
        // Kept, and told at the end: a birthday, or an event of a calendar that takes no changes
        // (subscribed, read-only), which the store refuses to remove.
        if (event->birthdayPersonID() != -1) {
            jobLeftovers.keptBirthday();
            continue;
        }
        const EKEvent::OccurrenceKey key = event->occurrenceKey();
        NSError error;
        if (jobStore->removeEventSpanCommitError(event, eventSpanOption, false, &error))
            jobRemoved.push_back({key, eventSpanOption == EKSpanFutureEvents && event->repeats()});
        else if (event->calendar && !event->calendar->allowsContentModifications())
            jobLeftovers.keptInCalendar(*event->calendar);
        else if (error.code != EKErrorObjectNotFound)
            jobLeftovers.failed(error.localizedDescription);
    }
    NSError failure;
    if (jobStore->commit(&failure)) return;
    if (failure.code == EKErrorObjectChangedElsewhere) {
        // The rest was written; those changed meanwhile stay as the other program left them.
        jobLeftovers.failed(failure.localizedDescription, failure.detailedErrors.size());
        return;
    }
    // Nothing was written: every event stays, and the list keeps them.
    jobLeftovers.failed(failure.localizedDescription, jobRemoved.size());
    jobRemoved.clear();
    jobStore->reset();
}

void MyEventCalendarTableViewController::installFindResult() {
    duplicatedEventArray = std::move(jobMarked);
    jobMarked.clear();
    jobEvents = {};
    heldForJob_.clear();
}

void MyEventCalendarTableViewController::installCleanResult() {
    std::set<EKEvent::OccurrenceKey> removed;
    std::map<std::string, NSDate> seriesCut; // series ended at this occurrence
    for (const RemovedOccurrence& r : jobRemoved) {
        removed.insert(r.key);
        if (!r.laterOnesToo) continue;
        auto [it, fresh] = seriesCut.emplace(r.key.identifier, r.key.occurrence);
        if (!fresh && r.key.occurrence < it->second) it->second = r.key.occurrence;
    }
    std::erase_if(eventsArray, [&](const Ref<EKEvent>& event) {
        const EKEvent::OccurrenceKey key = event->occurrenceKey();
        if (removed.count(key)) return true;
        const auto cut = seriesCut.find(key.identifier);
        return cut != seriesCut.end() && !(key.occurrence < cut->second);
    });
    // What went left the list; the removal's commit has moved the store's mark anyway.
    if (!jobRemoved.empty()) listFetch_.valid = false;
    duplicatedEventArray.clear();
    jobMarked.clear();
    jobRemoved.clear();
    jobEvents = {};
    heldForJob_.clear();
    removalLeftovers = std::move(jobLeftovers);
    jobLeftovers = freshLeftovers();
    isRemovingNow = false;
}

RemovalLeftovers MyEventCalendarTableViewController::freshLeftovers() {
    return RemovalLeftovers(RemovalLeftovers::Items::Events, RemovalLeftovers::Work::Remove, true);
}

bool MyEventCalendarTableViewController::compareArrayAndArray(const std::vector<Ref<EKEvent>>& array1,
                                                             const std::vector<Ref<EKEvent>>& array2) {
    if (array1.size() != array2.size()) return false;
    std::vector<Ref<EKEvent>> rest = array2;
    for (const Ref<EKEvent>& event : array1) {
        const auto it = std::find_if(rest.begin(), rest.end(),
                                     [&](const Ref<EKEvent>& other) { return event->isEqualToEvent(*other); });
        if (it == rest.end()) return false;
        rest.erase(it);
    }
    return true;
}
