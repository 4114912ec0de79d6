/*
 * Tallies the events or reminders that a removal or move left behind and words the result for one
 * alert. Reports are merged by add() into groups by cause and key, and the message later gives
 * each group one line. The values set at construction only choose the wording. Groups stay in the
 * order they were first reported, and the alert reads in that order.
 */
#include "Classes/RemovalLeftovers.h"

#include "eventkit/EKCalendar.h"
#include "foundation/NSBundle.h"
#include "foundation/NSString.h"
#include "uikit/UIAlertView.h"

RemovalLeftovers::RemovalLeftovers(Items items, Work work, bool fromDuplicateContacts)
    : items_(items), work_(work), fromDuplicateContacts_(fromDuplicateContacts) {}

void RemovalLeftovers::keptInCalendar(const EKCalendar& calendar) {
    // Tested first, so a birthday calendar that is also subscribed or read-only still counts as a
    // birthday one. Whatever is neither birthday nor subscribed is put down as read-only without a
    // check.
    if (calendar.type() == EKCalendarTypeBirthday) return keptBirthday();
    // Grouping goes by identifier, so two calendars with the same title get separate lines.
    add(calendar.isSubscribed() ? Cause::Subscribed : Cause::ReadOnly, calendar.calendarIdentifier(), calendar.title, 1);
}

// The empty key puts the events of all birthday calendars into one group.
void RemovalLeftovers::keptBirthday() { add(Cause::Birthday, "", "", 1); }

void RemovalLeftovers::failed(const std::string& reason, size_t count) {
    // The reason is both key and shown text: 2 failures and then 3 with the same reason become one
    // line for 5. A zero count would otherwise add a line about 0 items.
    if (count > 0) add(Cause::Failed, reason, reason, count);
}

void RemovalLeftovers::add(Cause cause, const std::string& key, const std::string& name, size_t count) {
    // The size before the push is the index the new group will get: with two groups present, a new
    // key maps to 2. A known key keeps its stored index. Removing or reordering groups would break
    // these indexes.
    const auto [it, fresh] = index_.emplace(std::make_tuple(int(cause), key), groups_.size());
    if (fresh) groups_.push_back(Group{cause, name, 0});
    groups_[it->second].count += count;
    total_ += count;
}

std::string RemovalLeftovers::noun(size_t count, bool birthday) const {
    const int n = int(count);
    if (birthday) return n == 1 ? NSLocalizedString("1 birthday event") : stringWithFormat(NSLocalizedString("%i birthday events"), n);
    if (items_ == Items::Reminders)
        return n == 1 ? NSLocalizedString("1 reminder") : stringWithFormat(NSLocalizedString("%i reminders"), n);
    return n == 1 ? NSLocalizedString("1 event") : stringWithFormat(NSLocalizedString("%i events"), n);
}

std::string RemovalLeftovers::line(const Group& g) const {
    const std::string what = noun(g.count, g.cause == Cause::Birthday);
    const bool move = work_ == Work::Move;
    const bool events = items_ == Items::Events;
    switch (g.cause) {
    case Cause::Birthday:
        if (move) return stringWithFormat(NSLocalizedString("%@ cannot be moved here: they follow your contacts' birthdays"), what);
        // Only removals get this far, so the flag has no effect on a move.
        if (fromDuplicateContacts_)
            return stringWithFormat(NSLocalizedString("%@ cannot be removed here: merging the duplicate contacts removes them"), what);
        return stringWithFormat(NSLocalizedString("%@ cannot be removed here: they follow your contacts' birthdays"), what);
    case Cause::Subscribed:
        // The numbered placeholders let a translation put the name before the count.
        if (events)
            return stringWithFormat(
                move ? NSLocalizedString("%1$@ of the subscribed calendar \"%2$@\" cannot be moved here: its events come only from its feed")
                     : NSLocalizedString("%1$@ of the subscribed calendar \"%2$@\" cannot be removed here: import the feed again to refresh it"),
                what, g.name);
        return stringWithFormat(
            move ? NSLocalizedString("%1$@ of the subscribed list \"%2$@\" cannot be moved here: its reminders come only from its feed")
                 : NSLocalizedString("%1$@ of the subscribed list \"%2$@\" cannot be removed here: import the feed again to refresh it"),
            what, g.name);
    case Cause::ReadOnly:
        if (events)
            return stringWithFormat(move ? NSLocalizedString("%1$@ of the read-only calendar \"%2$@\" cannot be moved here")
                                         : NSLocalizedString("%1$@ of the read-only calendar \"%2$@\" cannot be removed here"),
                                    what, g.name);
        return stringWithFormat(move ? NSLocalizedString("%1$@ of the read-only list \"%2$@\" cannot be moved here")
                                     : NSLocalizedString("%1$@ of the read-only list \"%2$@\" cannot be removed here"),
                                what, g.name);
    case Cause::Failed:
        return stringWithFormat(move ? NSLocalizedString("%1$@ could not be moved: %2$@")
                                     : NSLocalizedString("%1$@ could not be removed: %2$@"),
                                what, g.name);
    }
    // Reached only if the cause matches none of the cases above.
    return what;
}

std::vector<std::string> RemovalLeftovers::lines() const {
    std::vector<std::string> out;
    out.reserve(groups_.size());
    for (const Group& g : groups_) out.push_back(line(g));
    return out;
}

std::string RemovalLeftovers::title() const {
    return work_ == Work::Move ? NSLocalizedString("Not Everything Was Moved") : NSLocalizedString("Not Everything Was Removed");
}

std::string RemovalLeftovers::message() const {
    std::string out;
    for (const std::string& l : lines()) {
        if (!out.empty()) out += "\n";
        out += l;
    }
    return out;
}

bool RemovalLeftovers::showAlert() const {
    // False tells the caller that no alert was shown.
    if (empty()) return false;
    // show() does not wait for the tap, so true means shown, not dismissed.
    UIAlertView::make(title(), message(), nullptr, NSLocalizedString("OK"))->show();
    return true;
}
