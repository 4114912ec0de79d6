#pragma once
// The due-state sections of the reminder list: which section a reminder belongs to, and the
// section table (section key to the reminders of that section, in section order).
//
//   Completed  the reminder is completed
//   Past due   not completed, due earlier than now on another day
//   Today      not completed, due on the current day (earlier or later), or without a due date
//   Upcoming   not completed, due later than now on another day
// A not-completed reminder whose due components make no date is in no section. Days are those
// of the current calendar.
//
// Grouping works out each reminder's due date, day and section once, then sorts each section
// by those values: the dated ones by due date before the undated ones by creation date, the
// completed ones by completion date. It may run on any thread.
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "foundation/NSDate.h"
#include "foundation/NSDateComponents.h"
#include "foundation/Ref.h"

class EKReminder;
class NSCalendar;

enum class BV_ReminderSection { PastDue, Today, Upcoming, Completed, None };

// The section keys: at once keys of the table, section headers and scope titles.
//
// The plain keys of the older list go with other rules: a reminder not completed is past due
// when due earlier than now and upcoming when due later (on the current day too), today only
// when due exactly now or undated; sections keep the order the reminders came in, and list in
// the order Today, Completed, Past due, Upcoming.
struct BV_ReminderSectionKeys {
    std::string keyPastDue, keyToday, keyUpComing, keyCompleted;
    bool byMoment = false; // the older list's rules
    static BV_ReminderSectionKeys localized();
    // "pastDue", "today", "upcoming", "completed", as they stand.
    static BV_ReminderSectionKeys plain();
    // The four keys in display order.
    std::vector<std::string> inDisplayOrder() const {
        if (byMoment) return {keyToday, keyCompleted, keyPastDue, keyUpComing};
        return {keyPastDue, keyToday, keyUpComing, keyCompleted};
    }
    // The section a key names; None for any other text.
    BV_ReminderSection sectionForKey(const std::string& key) const;
};

// The reminders of one fetch in fetched order, shared (never changed) by the list that shows
// them and the section tables made from them: handing the list on or grouping it again copies
// no reminder reference.
class BV_FetchedReminders {
public:
    BV_FetchedReminders();
    explicit BV_FetchedReminders(std::vector<Ref<EKReminder>> reminders);

    const std::vector<Ref<EKReminder>>& list() const { return *list_; }
    size_t size() const { return list_->size(); }
    bool empty() const { return list_->empty(); }
    const Ref<EKReminder>& operator[](size_t i) const { return (*list_)[i]; }
    const Ref<EKReminder>& at(size_t i) const { return list_->at(i); }
    std::vector<Ref<EKReminder>>::const_iterator begin() const { return list_->begin(); }
    std::vector<Ref<EKReminder>>::const_iterator end() const { return list_->end(); }
    void clear();

private:
    std::shared_ptr<const std::vector<Ref<EKReminder>>> list_;
};

// One section of a table: positions in the fetched list it was made from, read as that list's
// reminders in section order.
class BV_ReminderSectionList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Ref<EKReminder>;
        using difference_type = std::ptrdiff_t;
        using pointer = const Ref<EKReminder>*;
        using reference = const Ref<EKReminder>&;
        const_iterator() = default;
        const_iterator(const Ref<EKReminder>* all, const uint32_t* at) : all_(all), at_(at) {}
        reference operator*() const { return all_[*at_]; }
        pointer operator->() const { return &all_[*at_]; }
        const_iterator& operator++() { ++at_; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++at_; return was; }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }
        bool operator!=(const const_iterator& o) const { return at_ != o.at_; }

    private:
        const Ref<EKReminder>* all_ = nullptr;
        const uint32_t* at_ = nullptr;
    };

    BV_ReminderSectionList() = default;
    // Each position must lie within `all`.
    BV_ReminderSectionList(BV_FetchedReminders all, std::vector<uint32_t> positions)
        : all_(std::move(all)), positions_(std::move(positions)) {}

    size_t size() const { return positions_.size(); }
    bool empty() const { return positions_.empty(); }
    const Ref<EKReminder>& operator[](size_t i) const { return all_[positions_[i]]; }
    const_iterator begin() const { return {all_.list().data(), positions_.data()}; }
    const_iterator end() const { return {all_.list().data(), positions_.data() + positions_.size()}; }
    // The place in the fetched list of the i-th reminder of the section.
    uint32_t positionAt(size_t i) const { return positions_[i]; }
    const BV_FetchedReminders& fetched() const { return all_; }

private:
    BV_FetchedReminders all_;
    std::vector<uint32_t> positions_;
};

using BV_ReminderSectionTable = std::map<std::string, BV_ReminderSectionList>;

class BV_ReminderGrouping {
public:
    // The section of a reminder seen at `now` in `calendar`.
    static BV_ReminderSection sectionOf(bool completed, const std::optional<NSDateComponents>& due, NSDate now,
                                        const NSCalendar& calendar);
    // For each of `keys` that names a section and has reminders, the section's reminders in
    // section order. Keys other than the four yield nothing. Now and the calendar are read once.
    static BV_ReminderSectionTable group(const BV_FetchedReminders& reminders,
                                         const std::vector<std::string>& keys, const BV_ReminderSectionKeys& names);
    // The non-empty lists of the present keys, in display order.
    static std::vector<BV_ReminderSectionList> sortedValues(const BV_ReminderSectionTable& table,
                                                            const BV_ReminderSectionKeys& names);
    // The present keys in display order (an empty list keeps its key).
    static std::vector<std::string> sortedKeys(const BV_ReminderSectionTable& table,
                                               const BV_ReminderSectionKeys& names);
};
