/*
 * The key set answers membership and size and is right at every moment; the list keeps the order
 * and may hold stale entries during a batch. Outside a batch, remove counts on each held key
 * having an entry in the list, and erases the one it finds.
 */
#include "Classes/events/EventSelection.h"

#include <algorithm>

void EventSelection::add(const Ref<EKEvent>& event) {
    if (!event) return;
    compact();
    if (keys_.insert(event->occurrenceKey()).second) events_.push_back(event);
}

void EventSelection::remove(const EKEvent& event) {
    const EKEvent::OccurrenceKey key = event.occurrenceKey();
    if (!keys_.erase(key)) return;
    if (batch_ > 0) {
        pendingRemovals_ = true;
        return;
    }
    events_.erase(std::find_if(events_.begin(), events_.end(),
                               [&](const Ref<EKEvent>& e) { return e->occurrenceKey() == key; }));
}

void EventSelection::clear() {
    events_.clear();
    keys_.clear();
    pendingRemovals_ = false;
}

EventSelection& EventSelection::operator=(const std::vector<Ref<EKEvent>>& events) {
    clear();
    for (const Ref<EKEvent>& event : events) add(event);
    return *this;
}

void EventSelection::endBatch() {
    if (batch_ > 0 && --batch_ == 0) compact();
}

void EventSelection::compact() const {
    if (!pendingRemovals_ || batch_ > 0) return;
    // One pass: an entry stays when its key is still held and it is the first entry for it.
    EventOccurrenceKeySet kept;
    // Unchecking A and checking it again within a batch turns A, B into A, B, A; the first A
    // stays, so A keeps its old place.
    std::erase_if(events_, [&](const Ref<EKEvent>& e) {
        const EKEvent::OccurrenceKey key = e->occurrenceKey();
        return !keys_.count(key) || !kept.insert(key).second;
    });
    pendingRemovals_ = false;
}

const std::vector<Ref<EKEvent>>& EventSelection::events() const {
    compact();
    return events_;
}
