#pragma once
// Tables for the events list's whole reads, which go over tens of thousands of occurrences:
// look-ups probe one flat index and allocate nothing per entry.
//
// Numbering: the numbers 0, 1, 2... for distinct keys, in the order they first come.
// OccurrenceSet: the occurrences a read has taken in, told apart as EKEvent::OccurrenceKey
// tells them (identifier text and occurrence date). Each distinct identifier text is numbered
// once; the occurrences of a series share their record, so an event whose record is the last
// one seen reuses its number without reading the text. The events must outlive the set.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>
#include "eventkit/EKEvent.h"
#include "foundation/FlatIndex.h"

template <class Key, class Hash = std::hash<Key>>
class Numbering {
public:
    explicit Numbering(size_t expected = 0) : index_(expected) {}
    uint32_t numberOf(const Key& key) {
        const uint32_t count = uint32_t(keys_.size());
        const uint32_t number = index_.placeOr(uint32_t(FlatIndex::mixed(Hash()(key))), count,
                                               [&](uint32_t at) { return keys_[at] == key; });
        if (number == count) keys_.push_back(key);
        return number;
    }
    // The keys by number.
    const std::vector<Key>& keys() const { return keys_; }

private:
    std::vector<Key> keys_;
    FlatIndex index_;
};

class OccurrenceSet {
public:
    // Room for `expected` occurrences without growing.
    explicit OccurrenceSet(size_t expected = 0);
    // True when the event's occurrence was not in the set (it is now). An occurrence date that
    // is not a number equals no other, as in the key's own comparison.
    bool insert(const EKEvent& event);

private:
    Numbering<std::string_view> identifiers_;
    struct Occurrence {
        uint64_t date;       // the occurrence date's bits (-0 as 0)
        uint32_t identifier; // its number
    };
    std::vector<Occurrence> occurrences_;
    FlatIndex index_;
    const EKCalendarItem::Record* lastRecord_ = nullptr;
    uint32_t lastNumber_ = 0;
};
