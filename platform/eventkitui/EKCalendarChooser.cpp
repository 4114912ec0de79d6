/*
 * Fills a grouped table from an event store and keeps the user's choice in selected_. The
 * calendars are read lazily: whichever table callback or setter first needs them goes through
 * sections(), which reads the store once and caches the result in sections_ and sectionTitles_,
 * two lists with matching indexes. A tap changes selected_, reloads the table so the checkmarks
 * follow, and then tells the delegate. An init method has to run first, since it supplies the
 * store and clears the cache flag.
 */
#include "eventkitui/EKCalendarChooser.h"

#include <algorithm>
#include "eventkitui/EventKitUILocalizedString.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UINavigationItem.h"

void EKCalendarChooser::init() {
    initWithSelectionStyleDisplayStyleEntityTypeEventStore(EKCalendarChooserSelectionStyleSingle,
                                                           EKCalendarChooserDisplayAllCalendars, EKEntityTypeEvent,
                                                           nullptr);
}

void EKCalendarChooser::initWithSelectionStyleDisplayStyleEventStore(EKCalendarChooserSelectionStyle selectionStyle,
                                                                     EKCalendarChooserDisplayStyle displayStyle,
                                                                     const Ref<EKEventStore>& eventStore) {
    initWithSelectionStyleDisplayStyleEntityTypeEventStore(selectionStyle, displayStyle, EKEntityTypeEvent, eventStore);
}

// The other two initialisers end here. A null store is replaced by a new one, so eventStore_ is
// set from here on.
void EKCalendarChooser::initWithSelectionStyleDisplayStyleEntityTypeEventStore(
    EKCalendarChooserSelectionStyle selectionStyle, EKCalendarChooserDisplayStyle displayStyle,
    EKEntityType entityType, const Ref<EKEventStore>& eventStore) {
    initWithStyle(UITableViewStyleGrouped);
    selectionStyle_ = selectionStyle;
    displayStyle_ = displayStyle;
    entityType_ = entityType;
    eventStore_ = eventStore ? eventStore : EKEventStore::make();
    // Drops an earlier reading. A read made before there was a store would otherwise stay cached
    // as an empty list.
    read_ = false;
    setTitle(EventKitUILocalizedString(entityType == EKEntityTypeReminder ? "Lists" : "Calendars"));
}

// Reads once per initialisation: calendars added to the store later do not show up, and section
// and row indexes stay the same between table callbacks.
void EKCalendarChooser::readCalendars() {
    if (read_) return;
    read_ = true;
    sections_.clear();
    sectionTitles_.clear();
    if (!eventStore_) return;
    std::vector<Ref<EKSource>> sources;
    std::vector<Ref<EKCalendar>> calendars;
    for (const auto& c : eventStore_->calendarsForEntityType(entityType_)) {
        if (displayStyle_ == EKCalendarChooserDisplayWritableCalendarsOnly && !c->allowsContentModifications()) continue;
        calendars.push_back(c);
        // Sources are gathered in order of first appearance, and only from calendars that passed
        // the filter, so no section comes out empty. Calendars A, B, C with sources s1, s2, s1
        // give the sections {A, C} and {B}.
        if (std::find(sources.begin(), sources.end(), c->source) == sources.end()) sources.push_back(c->source);
    }
    for (const auto& s : sources) {
        std::vector<Ref<EKCalendar>> section;
        for (const auto& c : calendars)
            if (c->source == s) section.push_back(c);
        sections_.push_back(section);
        // Calendars without a source share one section with an empty title, which the header
        // method turns into no header.
        sectionTitles_.push_back(s ? s->title : "");
    }
}

const std::vector<std::vector<Ref<EKCalendar>>>& EKCalendarChooser::sections() {
    readCalendars();
    return sections_;
}

bool EKCalendarChooser::isListed(const Ref<EKCalendar>& calendar) {
    for (const auto& section : sections())
        if (std::find(section.begin(), section.end(), calendar) != section.end()) return true;
    return false;
}

// Replaces the selection without telling the delegate, which hears of taps only.
void EKCalendarChooser::setSelectedCalendars(const std::vector<Ref<EKCalendar>>& calendars) {
    selected_.clear();
    for (const auto& c : calendars) {
        // Null, unlisted and repeated entries are skipped before the single style stops the loop,
        // so {null, A, B} ends as {A} when A is listed.
        if (!c || !isListed(c) || std::find(selected_.begin(), selected_.end(), c) != selected_.end()) continue;
        selected_.push_back(c);
        if (selectionStyle_ == EKCalendarChooserSelectionStyleSingle) break;
    }
    if (isViewLoaded()) tableView()->reloadData();
}

void EKCalendarChooser::setShowsDoneButton(bool shows) {
    showsDone_ = shows;
    updateButtons();
}

void EKCalendarChooser::setShowsCancelButton(bool shows) {
    showsCancel_ = shows;
    updateButtons();
}

void EKCalendarChooser::updateButtons() {
    // Flags set before the view loads are just stored; viewDidLoad calls this again to show them.
    // A null item removes a button that was shown before.
    if (!isViewLoaded()) return;
    EKCalendarChooser* self = this;
    navigationItem()->setRightBarButtonItem(
        showsDone_ ? UIBarButtonItem::itemWithBarButtonSystemItem(
                         UIBarButtonSystemItemDone,
                         [self](UIBarButtonItem*) {
                             if (self->delegate) self->delegate->calendarChooserDidFinish(*self);
                         },
                         this)
                   : nullptr);
    navigationItem()->setLeftBarButtonItem(
        showsCancel_ ? UIBarButtonItem::itemWithBarButtonSystemItem(
                           UIBarButtonSystemItemCancel,
                           [self](UIBarButtonItem*) {
                               if (self->delegate) self->delegate->calendarChooserDidCancel(*self);
                           },
                           this)
                     : nullptr);
}

void EKCalendarChooser::viewDidLoad() {
    UITableViewController::viewDidLoad();
    updateButtons();
}

void EKCalendarChooser::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

long EKCalendarChooser::numberOfSectionsInTableView(UITableView&) { return (long)sections().size(); }

long EKCalendarChooser::tableViewNumberOfRowsInSection(UITableView&, long section) {
    const auto& all = sections();
    return section >= 0 && section < (long)all.size() ? (long)all[section].size() : 0;
}

std::optional<std::string> EKCalendarChooser::tableViewTitleForHeaderInSection(UITableView&, long section) {
    // Called for its effect: it fills sectionTitles_ if nothing has read the calendars yet.
    sections();
    if (section < 0 || section >= (long)sectionTitles_.size() || sectionTitles_[section].empty()) return std::nullopt;
    return sectionTitles_[section];
}

Ref<UITableViewCell> EKCalendarChooser::tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier("EKCalendarChooserCell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "EKCalendarChooserCell");
    // The path is used unchecked, so it must lie within the counts reported by the two methods
    // above.
    const Ref<EKCalendar>& calendar = sections()[path.section][path.row];
    cell->textLabel()->setText(calendar->title);
    cell->textLabel()->textColor = calendar->CGColor ? UIColor::colorWithCGColor(calendar->CGColor) : UIColor::blackColor();
    const bool on = std::find(selected_.begin(), selected_.end(), calendar) != selected_.end();
    // Text, colour and checkmark are set on both branches, because a reused cell still carries
    // those of its former row.
    cell->accessoryType = on ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone;
    return cell;
}

void EKCalendarChooser::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    const auto& all = sections();
    if (path.section < 0 || path.section >= (long)all.size() || path.row < 0 ||
        path.row >= (long)all[path.section].size())
        return;
    const Ref<EKCalendar> calendar = all[path.section][path.row];
    auto it = std::find(selected_.begin(), selected_.end(), calendar);
    if (selectionStyle_ == EKCalendarChooserSelectionStyleSingle) {
        // Tapping the calendar that is already the whole selection changes nothing, so the
        // delegate is not called. With {A} selected, a tap on B gives {B} and one call; a second
        // tap on B gives none.
        if (selected_.size() == 1 && it != selected_.end()) return;
        selected_ = {calendar};
    } else if (it != selected_.end()) {
        selected_.erase(it);
    } else {
        // Added at the end to keep the order of selection: from {A, B}, tapping A twice gives {B}
        // and then {B, A}.
        selected_.push_back(calendar);
    }
    table.reloadData();
    if (delegate) delegate->calendarChooserSelectionDidChange(*this);
}
