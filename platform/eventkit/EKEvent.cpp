#include "eventkit/EKEvent.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include "eventkit/EKInternal.h"

Ref<EKEvent> EKEvent::copy() const {
    auto e = std::make_shared<EKEvent>(*this);
    e->ownRulesAndAlarms();
    e->keptLines_ = keptLines(); // read from the store now: the copy has no row of its own
    Record& r = e->editRecord();
    r.copiedExtraDates = EKExtraDatesOfEvent(*this);
    e->seriesHasExtraDates_ = !r.copiedExtraDates.empty();
    e->forgetStoredIdentity();
    r.eventIdentifier.reset();
    e->occurrenceDate_.reset();
    e->detached_ = false;
    r.missingSeriesOccurrence.reset();
    e->birthdayPersonID_ = -1;
    r.seriesRowID = 0;
    return e;
}

EKEvent::ExtraDates EKEvent::seriesExtraDates() const { return EKExtraDatesOfEvent(*this); }

EKEvent::OccurrenceKey EKEvent::occurrenceKey() const {
    const Record& r = record();
    return {r.eventIdentifier ? *r.eventIdentifier : r.localIdentifier.str(), occurrenceDate()};
}

NSComparisonResult EKEvent::compareStartDateWithEvent(const EKEvent& other) const {
    if (startDate < other.startDate) return NSOrderedAscending;
    if (other.startDate < startDate) return NSOrderedDescending;
    if (allDay != other.allDay) return allDay ? NSOrderedAscending : NSOrderedDescending;
    return NSOrderedSame;
}

namespace {

// Sorts `records` (a key in the high 32 bits, a place in the low 32) by key, records of one key
// kept in their order: a least significant digit first radix sort over the key's `bits`.
void radixSortByKey(std::vector<uint64_t>& records, unsigned bits) {
    const unsigned passes = std::max(1u, (bits + 15) / 16);
    const unsigned digitBits = (bits + passes - 1) / passes;
    const size_t digits = size_t(1) << digitBits;
    std::vector<uint64_t> other(records.size());
    std::vector<uint32_t> counts(digits);
    for (unsigned pass = 0; pass < passes; ++pass) {
        const unsigned shift = 32 + pass * digitBits;
        const uint64_t mask = digits - 1;
        std::fill(counts.begin(), counts.end(), 0);
        for (uint64_t r : records) ++counts[(r >> shift) & mask];
        uint32_t at = 0;
        for (uint32_t& c : counts) at += std::exchange(c, at);
        for (uint64_t r : records) other[counts[(r >> shift) & mask]++] = r;
        records.swap(other);
    }
}

} // namespace

std::vector<uint32_t> EKEvent::startOrder(const std::vector<double>& starts, const std::vector<char>& allDay) {
    const size_t count = starts.size();
    std::vector<uint32_t> order;
    if (count < 2) return order;
    bool wholeSeconds = true;
    double earliest = INFINITY, latest = -INFINITY;
    for (double start : starts) {
        wholeSeconds = wholeSeconds && start == std::floor(start);
        earliest = std::min(earliest, start);
        latest = std::max(latest, start);
    }
    // -0 is the same start as +0.
    const auto startAt = [&](size_t k) { return starts[k] == 0 ? 0.0 : starts[k]; };
    if (wholeSeconds && latest - earliest < 2147483648.0 && count <= UINT32_MAX) {
        // Two keys per second: all-day, then timed.
        std::vector<uint64_t> records(count);
        for (size_t k = 0; k < count; ++k)
            records[k] = (uint64_t(startAt(k) - earliest) * 2 + uint64_t(!allDay[k])) << 32 | k;
        if (std::is_sorted(records.begin(), records.end())) return order;
        radixSortByKey(records, (unsigned)std::bit_width(uint64_t(latest - earliest) * 2 + 1));
        order.resize(count);
        for (size_t k = 0; k < count; ++k) order[k] = uint32_t(records[k]);
        return order;
    }
    // The start's bits as an unsigned number that orders as the start, whether the event is
    // timed, its place.
    using StartKey = unsigned __int128;
    std::vector<StartKey> keys(count);
    for (size_t k = 0; k < count; ++k) {
        const uint64_t bits = std::bit_cast<uint64_t>(startAt(k));
        const uint64_t ordered = bits >> 63 ? ~bits : bits | (uint64_t(1) << 63);
        keys[k] = StartKey(ordered) << 64 | StartKey(!allDay[k]) << 32 | StartKey(k);
    }
    if (std::is_sorted(keys.begin(), keys.end())) return order;
    std::sort(keys.begin(), keys.end());
    order.resize(count);
    for (size_t k = 0; k < count; ++k) order[k] = uint32_t(keys[k]);
    return order;
}
