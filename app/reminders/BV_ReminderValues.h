#pragma once
// The fields of a reminder that the duplicate test reads, as plain values: the test and the
// scan run on these, without a store or a screen. They are kept small, so that a list of tens
// of thousands of them is quick to take and to walk.
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "eventkit/EKCalendarItem.h"
#include "eventkit/EKShared.h"
#include "eventkit/EKText.h"
#include "foundation/NSDate.h"
#include "foundation/NSDateComponents.h"
#include "foundation/NSObjCRuntime.h"
#include "foundation/Ref.h"

class EKReminder;

// What the duplicate test compares of a due or start date: the day, the time of day, and
// whether a time zone fixes it. Fields not given hold NSDateComponentUndefined, as in the
// components they come from.
struct BV_ReminderDate {
    NSInteger year = NSDateComponentUndefined;
    NSInteger month = NSDateComponentUndefined;
    NSInteger day = NSDateComponentUndefined;
    NSInteger hour = NSDateComponentUndefined;
    NSInteger minute = NSDateComponentUndefined;
    bool zoned = false;

    BV_ReminderDate() = default;
    BV_ReminderDate(const NSDateComponents& c) // NOLINT: taken wherever components are given
        : year(c.year), month(c.month), day(c.day), hour(c.hour), minute(c.minute), zoned(bool(c.timeZone)) {}
};

// A title or none (untitled; "" is a title), read as std::optional<std::string>. It shares the
// reminder's text rather than copying it (see EKText).
class BV_ReminderTitle {
public:
    BV_ReminderTitle() = default;
    BV_ReminderTitle(std::nullopt_t) {}
    BV_ReminderTitle(const char* text) : text_(text), given_(text != nullptr) {}
    BV_ReminderTitle(std::string text) : text_(std::move(text)), given_(true) {}
    BV_ReminderTitle(const std::optional<std::string>& text) : given_(text.has_value()) {
        if (text) text_ = *text;
    }
    BV_ReminderTitle(std::optional<std::string>&& text) : given_(text.has_value()) {
        if (text) text_ = std::move(*text);
    }
    explicit BV_ReminderTitle(const EKText& text) : text_(text), given_(true) {}
    // Reads `text` uncounted while something else keeps it (see EKShared).
    BV_ReminderTitle(const EKText& text, EKBorrow b) : text_(text, b), given_(true) {}

    bool has_value() const { return given_; }
    explicit operator bool() const { return given_; }
    // As std::optional: only when there is a title.
    const std::string& operator*() const { return text_.str(); }
    const std::string* operator->() const { return &text_.str(); }

private:
    EKText text_;
    bool given_ = false;
};

struct BV_ReminderValues {
    // The fields every scan reads of every reminder come first, close together, with the
    // record (which letting the values go reads as well); the rest is read only for the pairs
    // a scan compares.
    [[no_unique_address]] BV_ReminderTitle title; // none: untitled ("" is a title)
    bool completed = false;

private:
    // The reminder's record, shared as its texts are: borrowed by ofReminders, counted by of()
    // and by every copy (so a copy keeps it when the reminder goes).
    EKShared<EKCalendarItem::Record> record_;

public:
    std::optional<BV_ReminderDate> due;
    std::optional<BV_ReminderDate> start;
    std::optional<NSDate> completionDate;
    NSInteger priority = 0;

    BV_ReminderValues() = default;
    // The values of a store's reminder, its texts shared with it (counted: they stay when the
    // reminder goes). The store keeps a title for every reminder.
    static BV_ReminderValues of(const EKReminder& reminder);
    // The values of each of a list's reminders, in its order: what a scan of the list reads.
    // Their texts and records are the reminders' own, read in place: the list's reminders must
    // stay, their titles, identifiers and rules unchanged, for as long as the values are read.
    // (A copy of a value counts them again, and may outlive them.)
    static std::vector<BV_ReminderValues> ofReminders(const std::vector<Ref<EKReminder>>& reminders);
    // The values of `reminder` reading its texts and record in place, as ofReminders takes them.
    BV_ReminderValues(const EKReminder& reminder, EKBorrow b);

    // The reminder's identifier and whether it repeats are read from its record only when asked
    // (a scan asks for the pairs it compares), so taking the values never reads the records.
    const EKText& calendarItemIdentifier() const { return record_.get().localIdentifier; }
    bool hasRecurrenceRules() const { return !record_.get().rules.empty(); }
    // For values made by hand: the values' own record from then on.
    void setCalendarItemIdentifier(EKText identifier) { record_.edit().localIdentifier = std::move(identifier); }
    void setHasRecurrenceRules(bool repeats);

private:
    void takeFieldsOf(const EKReminder& reminder);
};
