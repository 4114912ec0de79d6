#pragma once
// The events checked on the event screens (QuillbookAppDelegate::selectedEvents). Events are
// told apart by occurrence key (identifier plus occurrence date), not by object: a re-read hands
// out new objects for the same occurrences, and their rows must still show their checks. Each
// occurrence is held once, in the order it was checked.
//
// Membership goes through a hash set of the keys, so checking or unchecking every row of a long
// list costs one look-up per row. Inside a batch (Select All) removals only leave the set and
// the list is compacted once when the batch ends.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>
#include "eventkit/EKEvent.h"
#include "foundation/Ref.h"

struct EventOccurrenceKeyHash {
    size_t operator()(const EKEvent::OccurrenceKey& key) const {
        return std::hash<std::string>()(key.identifier) ^ (std::hash<double>()(key.occurrence.timeIntervalSinceReferenceDate()) * 31);
    }
};
using EventOccurrenceKeySet = std::unordered_set<EKEvent::OccurrenceKey, EventOccurrenceKeyHash>;

class EventSelection {
public:
    using const_iterator = std::vector<Ref<EKEvent>>::const_iterator;

    bool contains(const EKEvent& event) const { return keys_.count(event.occurrenceKey()) != 0; }
    // Adds the event unless its occurrence is held already.
    void add(const Ref<EKEvent>& event);
    void push_back(const Ref<EKEvent>& event) { add(event); }
    // Takes the event's occurrence out (whichever object holds it).
    void remove(const EKEvent& event);
    void clear();
    // Replaces the whole selection (one entry per occurrence, first one kept).
    EventSelection& operator=(const std::vector<Ref<EKEvent>>& events);

    // Removals inside a batch wait for its end; batches nest.
    void beginBatch() { ++batch_; }
    void endBatch();
    class Batch {
    public:
        explicit Batch(EventSelection& selection) : selection_(selection) { selection_.beginBatch(); }
        ~Batch() { selection_.endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    private:
        EventSelection& selection_;
    };

    // The events in checking order.
    const std::vector<Ref<EKEvent>>& events() const;
    operator const std::vector<Ref<EKEvent>>&() const { return events(); }
    size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    const Ref<EKEvent>& operator[](size_t index) const { return events()[index]; }
    const Ref<EKEvent>& front() const { return events().front(); }
    const_iterator begin() const { return events().begin(); }
    const_iterator end() const { return events().end(); }
    bool operator==(const std::vector<Ref<EKEvent>>& other) const { return events() == other; }

private:
    void compact() const;
    mutable std::vector<Ref<EKEvent>> events_;
    mutable bool pendingRemovals_ = false;
    EventOccurrenceKeySet keys_;
    int batch_ = 0;
};
