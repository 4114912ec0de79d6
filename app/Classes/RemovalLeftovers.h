#pragma once
// What a job that removes or moves events or reminders left where they were, and why, told in
// one alert at the job's end: "2 events of the subscribed calendar "Feed" cannot be removed
// here: import the feed again to refresh it". Items that another program removed meanwhile are
// gone and not counted; nothing else the job skipped goes untold.
//
// A job's thread fills it; the main thread reads it once the job's end has been handed over.
#include <map>
#include <string>
#include <tuple>
#include <vector>

class EKCalendar;

class RemovalLeftovers {
public:
    enum class Items { Events, Reminders };
    enum class Work { Remove, Move };
    // Birthday events are explained by where they come from; with `fromDuplicateContacts` (the
    // duplicate-events removal) also by how they go: merging the duplicate contacts.
    RemovalLeftovers(Items items, Work work, bool fromDuplicateContacts = false);

    // An item left because `calendar` takes no changes: a birthday calendar, a subscribed one or
    // a read-only one; told apart by the calendar.
    void keptInCalendar(const EKCalendar& calendar);
    // An event the store makes from a contact's birthday.
    void keptBirthday();
    // Items the store refused for another reason, in the store's words.
    void failed(const std::string& reason, size_t count = 1);

    size_t count() const { return total_; }
    bool empty() const { return total_ == 0; }
    // One line per cause and calendar, in the order first met.
    std::vector<std::string> lines() const;
    // The alert's title and its message (the lines).
    std::string title() const;
    std::string message() const;
    // Shows the alert when anything was left; answers whether it did.
    bool showAlert() const;

private:
    enum class Cause { Birthday, Subscribed, ReadOnly, Failed };
    struct Group {
        Cause cause;
        std::string name; // the calendar's title, or the store's reason
        size_t count = 0;
    };
    // `key` tells groups of one cause apart: the calendar's identifier, or the reason.
    void add(Cause cause, const std::string& key, const std::string& name, size_t count);
    std::string line(const Group& group) const;
    std::string noun(size_t count, bool birthday) const;

    Items items_;
    Work work_;
    bool fromDuplicateContacts_;
    std::vector<Group> groups_;
    std::map<std::tuple<int, std::string>, size_t> index_; // (cause, key) -> place in groups_
    size_t total_ = 0;
};
