/*
 * Edits the alerts of the selected events or reminders, or removes them by selection or by
 * calendar. viewDidLoad turns the first selected item's alarms into editable entries; the alert
 * picker is handed one of them, and setTimeIntervalAndDate changes an entry. Done turns the
 * entries into alarms again through builtAlarms and writes the same set to every selected item,
 * unless theTypeOfRemovingAlert asks for removal instead. Events may first need an answer from the
 * span sheet; reminders are saved without it. A finished save clears the selection and closes the
 * screen, while a reported failure leaves both for another try.
 */
#include "Classes/events/AlarmViewController.h"

#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/CurrentEvent.h"
#include "Classes/events/SelectAlarmDateViewController.h"
#include "Classes/events/SelectCalendarTableViewController.h"
#include "eventkit/EKCalendar.h"
#include "eventkit/EKEventStore.h"
#include "eventkit/EKReminder.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSTimeZone.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"

namespace {

enum { kEdit = 0, kByEvent = 1, kByCalendar = 2 };

void alert(const std::string& title, const std::string& message = "") {
    UIAlertView::make(title, message, nullptr, NSLocalizedString("OK"))->show();
}

std::string longDateShortTime(NSDate date) {
    NSDateFormatter formatter;
    formatter.setDateStyle(NSDateFormatterLongStyle);
    formatter.setTimeStyle(NSDateFormatterShortStyle);
    return formatter.stringFromDate(date);
}

} // namespace

// ---- entries ----

AlertEntry AlertEntry::fromAlarm(const EKAlarm& alarm, NSDate referenceDate) {
    AlertEntry entry;
    // Both fields begin as the same copy. An edit resets the first, while the stored one stays to
    // tell what kind of alarm to rebuild.
    entry.alarm = alarm.copy();
    entry.stored = entry.alarm;
    // An offset of 0 is shown as the item's own date, so an entry holds either a date or a nonzero
    // offset: an alarm at -900 keeps offset -900, one at 0 gets the reference date.
    if (alarm.absoluteDate) entry.date = alarm.absoluteDate;
    else if (alarm.relativeOffset == 0) entry.date = referenceDate;
    else entry.offset = alarm.relativeOffset;
    return entry;
}

Ref<EKAlarm> AlertEntry::toAlarm() const {
    // An untouched entry returns a copy of its original alarm, so one stored with offset 0 stays
    // relative instead of becoming a fixed date. An edited entry is rebuilt from its offset or its
    // date; with neither the result is null and builtAlarms leaves it out.
    if (alarm) return alarm->copy();
    if (offset && *offset != 0) return ofStoredKind(EKAlarm::alarmWithRelativeOffset(*offset));
    if (date) return ofStoredKind(EKAlarm::alarmWithAbsoluteDate(*date));
    return nullptr;
}

// A changed time must not change what the alert does, so type, address, sound, link and kept lines
// move from the stored alarm to the new one. An entry added on this screen has no stored alarm and
// keeps the defaults.
Ref<EKAlarm> AlertEntry::ofStoredKind(Ref<EKAlarm> built) const {
    if (!built || !stored) return built;
    built->type = stored->type;
    built->emailAddress = stored->emailAddress;
    built->soundName = stored->soundName;
    built->url = stored->url;
    built->keptLines_ = stored->keptLines_;
    return built;
}

// ---- life ----

void AlarmViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Alert"));
    // The duration texts and the test for repeating events use this object without a null check,
    // so initWithStyle has to run before the view is used.
    theUtilities = std::make_shared<MyUtilities>();
    theNewAlarmsDictArray.clear();
}

// The first selected item stands for the whole selection: its alarms fill the entries, and its
// calendar decides the number of alert sections and whether removal by calendar is accepted. Null
// without a delegate or a selection.
Ref<EKCalendarItem> AlarmViewController::firstItem() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return nullptr;
    if (isForReminder) return app->selectedReminders.empty() ? nullptr : app->selectedReminders.front();
    return app->selectedEvents.empty() ? nullptr : app->selectedEvents.front();
}

// The moment relative alerts count from: a reminder's due date or an event's start. A reminder
// without a due date gives none, and entryForAlarm then falls back to the present moment.
std::optional<NSDate> AlarmViewController::referenceDate() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return std::nullopt;
    if (isForReminder) {
        if (app->selectedReminders.empty() || !app->selectedReminders.front()) return std::nullopt;
        const auto& due = app->selectedReminders.front()->dueDateComponents;
        return due ? due->date() : std::nullopt;
    }
    if (app->selectedEvents.empty() || !app->selectedEvents.front()) return std::nullopt;
    return app->selectedEvents.front()->startDate;
}

// Filled on first use and then kept in the delegate, so later calls return the same store.
// EventKit objects belong to the store they came from, so saving must not go through another one.
Ref<EKEventStore> AlarmViewController::eventStore() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return nullptr;
    if (!app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
    return app->eventStoreInDelegate;
}

void AlarmViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    tableView()->setRowHeight(65.0);
    AlarmViewController* self = this;
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone,
        [self](UIBarButtonItem*) { self->isForReminder ? self->doneAndSaveForReminder() : self->doneAndSave(); },
        this));
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancelAction(); }, this));
    removeSwitch_ = std::make_shared<UISwitch>(CGRectZero);
    removeSwitch_->addTargetActionForControlEvents(this, [self](UIControl* c) {
        if (auto* s = dynamic_cast<UISwitch*>(c)) self->mySelector(*s);
    }, UIControlEventValueChanged);

    // Both lists start afresh from copies, so edits do not reach the item before Done. Alarms
    // beyond the sections shown are taken in too: with three alarms the third has no row, yet
    // builtAlarms writes it back unchanged.
    alarmArray.clear();
    theNewAlarmsDictArray.clear();
    if (const Ref<EKCalendarItem> item = firstItem()) {
        for (const Ref<EKAlarm>& alarm : item->alarms()) {
            if (!alarm) continue;
            alarmArray.push_back(alarm->copy());
            theNewAlarmsDictArray.push_back(entryForAlarm(*alarm));
        }
    }
    continueWithRemovingAlerts = true;
}

AlertEntry AlarmViewController::entryForAlarm(const EKAlarm& alarm) const {
    return AlertEntry::fromAlarm(alarm, referenceDate().value_or(NSDate::date()));
}

Ref<EKAlarm> AlarmViewController::alarmForEntry(const AlertEntry& entry) const { return entry.toAlarm(); }

std::string AlarmViewController::durationText(double interval, const std::optional<NSDate>& reference) const {
    return theUtilities->convertTimeIntervalToStringForDate(interval, reference).theString;
}

void AlarmViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

bool AlarmViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) { return true; }

// Reads the clock time in the system time zone, so 14:30:15 gives 14 * 3600 + 30 * 60 + 15 =
// 52215. On a day when the clocks change this can differ from the seconds elapsed since midnight.
double AlarmViewController::secondsSinceMidnight(NSDate date) {
    const Ref<NSCalendar> gregorian = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    gregorian->setTimeZone(NSTimeZone::systemTimeZone());
    const NSDateComponents c =
        gregorian->componentsFromDate(NSCalendarUnitHour | NSCalendarUnitMinute | NSCalendarUnitSecond, date);
    return double(c.hour * 3600 + c.minute * 60 + c.second);
}

// A date takes precedence over an interval; a call with neither a date nor a nonzero interval
// changes nothing. An index past the end appends one entry, so setting the second alert of an item
// with none fills position 0. In an existing entry the new kind replaces the other, so a date and
// an offset are not held together.
void AlarmViewController::setTimeIntervalAndDate(long index, double theTimeInterval, std::optional<NSDate> date) {
    if (index < 0) return;
    if (size_t(index) >= theNewAlarmsDictArray.size()) {
        AlertEntry entry;
        if (date) entry.date = date;
        else if (theTimeInterval != 0) entry.offset = theTimeInterval;
        else return;
        theNewAlarmsDictArray.push_back(entry);
        return;
    }
    AlertEntry& entry = theNewAlarmsDictArray[size_t(index)];
    if (date) {
        // The same moment written back keeps the stored alarm (an alarm at the start stays one).
        if (entry.offset || !entry.date || !entry.date->isEqualToDate(*date)) entry.alarm.reset();
        entry.date = date;
        entry.offset.reset();
    } else if (theTimeInterval != 0) {
        if (!entry.offset || *entry.offset != theTimeInterval) entry.alarm.reset();
        entry.offset = theTimeInterval;
        entry.date.reset();
    }
}

void AlarmViewController::cancelAction() { dismissModalViewControllerAnimated(true); }

// The switch's own state is ignored: each change flips between editing and removing. Removal
// starts by event when something is selected and by calendar otherwise, and the reload sets the
// switch to match.
void AlarmViewController::mySelector(UISwitch&) {
    if (theTypeOfRemovingAlert != kEdit) theTypeOfRemovingAlert = kEdit;
    else theTypeOfRemovingAlert = hasSelection() ? kByEvent : kByCalendar;
    tableView()->reloadData();
}

// ---- saving ----

std::vector<Ref<EKAlarm>> AlarmViewController::builtAlarms() const {
    std::vector<Ref<EKAlarm>> alarms;
    alarms.reserve(theNewAlarmsDictArray.size());
    for (const AlertEntry& entry : theNewAlarmsDictArray)
        if (Ref<EKAlarm> alarm = alarmForEntry(entry)) alarms.push_back(std::move(alarm));
    return alarms;
}

void AlarmViewController::showSaveError(const NSError& error) {
    alert(NSLocalizedString("The alerts could not be saved."), error.localizedDescription);
}

bool AlarmViewController::writeAlarms(int span) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const Ref<EKEventStore> store = eventStore();
    if (!app || !store) return false;
    const std::vector<Ref<EKAlarm>> alarms = builtAlarms();
    // Every event is checked first, so a vanished one leaves all of them as they were.
    std::vector<Ref<EKEvent>> events;
    for (const Ref<EKEvent>& selected : app->selectedEvents) {
        Ref<EKEvent> event = currentStoredEvent(store, selected);
        if (!event) {
            alert(NSLocalizedString("This event no longer exists."));
            return false;
        }
        events.push_back(std::move(event));
    }
    // Each save commits at once, so when one fails the events before it are already saved and
    // those after it are untouched. The false result keeps the selection and the screen open.
    for (const Ref<EKEvent>& event : events) {
        event->setAlarms(alarms);
        NSError error;
        if (!store->saveEventSpanCommitError(event, EKSpan(span), true, &error)) {
            showSaveError(error);
            return false;
        }
    }
    return true;
}

// Unlike writeAlarms, this goes on past a vanished event. No span sheet comes first in this mode;
// eventSpanOption is used as it stands.
bool AlarmViewController::removeByEvent() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const Ref<EKEventStore> store = eventStore();
    if (!app || !store) return false;
    for (const Ref<EKEvent>& selected : app->selectedEvents) {
        const Ref<EKEvent> event = currentStoredEvent(store, selected);
        if (!event) continue; // gone: nothing left to clear
        event->setAlarms({});
        NSError error;
        if (!store->saveEventSpanCommitError(event, EKSpan(eventSpanOption), true, &error)) {
            showSaveError(error);
            return false;
        }
    }
    return true;
}

bool AlarmViewController::removeByCalendar() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const Ref<EKEventStore> store = eventStore();
    // Nothing can be removed without a store, a list of events or a chosen calendar, and true lets
    // doneAndSave close the screen.
    if (!app || !store || !app->theAllEventViewController) return true;
    const Ref<EKCalendar> destination = app->theAllEventViewController->destineCalendar;
    if (!destination) return true;
    bool pending = false;
    for (const Ref<EKEvent>& listed : app->theAllEventViewController->eventsArray) {
        if (!listed || !listed->calendar || !listed->calendar->allowsContentModifications() ||
            !listed->calendar->isEqual(destination))
            continue;
        // Deleted elsewhere: skipped; edited elsewhere: those edits kept, only the alarms change.
        const Ref<EKEvent> event = currentStoredEvent(store, listed);
        if (!event || !event->hasAlarms()) continue;
        event->setAlarms({});
        NSError error;
        // Saved without committing, so that a long list is written by one commit after the loop.
        // An event the store refuses is passed over and does not stop the rest; the flag records
        // whether there is anything to commit.
        if (!store->saveEventSpanCommitError(event, EKSpanFutureEvents, false, &error)) continue;
        pending = true;
    }
    NSError error;
    if (pending && !store->commit(&error)) {
        showSaveError(error);
        return false;
    }
    return true;
}

// Reached when the save reported no failure. cancelAction does not come through here, so
// cancelling keeps the selection.
void AlarmViewController::finish() {
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) {
        if (isForReminder) app->selectedReminders.clear();
        else app->selectedEvents.clear();
    }
    dismissModalViewControllerAnimated(true);
}

// The two save buttons get index 0 and 1, the values of EKSpanThisEvent and EKSpanFutureEvents, so
// actionSheetClickedButtonAtIndex can use the index as the span. Reordering them would save with
// the wrong span.
void AlarmViewController::showSpanSheet(const std::string& title) {
    auto sheet = UIActionSheet::make(title, this, NSLocalizedString("Cancel"), std::nullopt,
                                     {NSLocalizedString("Save for this event only"),
                                      NSLocalizedString("Save for future events")});
    if (UINavigationController* navigation = navigationController())
        sheet->actionSheetStyle = UIActionSheetStyle(navigation->navigationBar()->barStyle);
    sheet->showInView(view().get());
}

void AlarmViewController::doneAndSave() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // The first Done clears the flag, so a read-only calendar is reported once. A later Done goes
    // on, and removeByCalendar then passes over events whose calendar refuses changes.
    if (continueWithRemovingAlerts) {
        continueWithRemovingAlerts = false;
        const Ref<EKCalendar> destination =
            app->theAllEventViewController ? app->theAllEventViewController->destineCalendar : nullptr;
        if (theTypeOfRemovingAlert == kByCalendar && destination && !destination->allowsContentModifications()) {
            alert(NSLocalizedString("Not allowed to remove alert!"));
            return;
        }
    }
    // Only an edit with entries asks for the span, and then nothing is saved yet: the answer to
    // the sheet calls writeAlarms.
    if (theTypeOfRemovingAlert == kEdit && !theNewAlarmsDictArray.empty() &&
        theUtilities->checkAnyRepeatingEvents(app->selectedEvents)) {
        showSpanSheet(NSLocalizedString("This is a repeating event."));
        return;
    }
    bool saved = true;
    if (theTypeOfRemovingAlert == kByEvent) saved = removeByEvent();
    else if (theTypeOfRemovingAlert == kByCalendar) saved = removeByCalendar();
    else saved = writeAlarms(eventSpanOption);
    if (saved) finish();
}

void AlarmViewController::actionSheetClickedButtonAtIndex(UIActionSheet&, long buttonIndex) {
    // Cancel has another index, so it ends here with nothing saved and the screen still open.
    if (buttonIndex != 0 && buttonIndex != 1) return;
    eventSpanOption = int(buttonIndex);
    if (writeAlarms(eventSpanOption)) finish();
}

void AlarmViewController::doneAndSaveForReminder() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    continueWithRemovingAlerts = false;
    const Ref<EKEventStore> store = eventStore();
    if (!store) return;
    const std::vector<Ref<EKAlarm>> alarms = builtAlarms();
    const Ref<EKCalendar> destination =
        app->theAllEventViewController ? app->theAllEventViewController->destineCalendar : nullptr;
    // Each reminder is committed by itself. A failure returns before finish, so earlier reminders
    // keep their new alerts and the selection stays.
    for (const Ref<EKReminder>& reminder : app->selectedReminders) {
        if (!reminder) continue;
        // By calendar: the selected reminders of the chosen list lose their alerts.
        if (theTypeOfRemovingAlert == kByCalendar &&
            (!destination || !reminder->calendar || !reminder->calendar->isEqual(destination)))
            continue;
        reminder->setAlarms(theTypeOfRemovingAlert == kEdit ? alarms : std::vector<Ref<EKAlarm>>{});
        NSError error;
        if (!store->saveReminderCommitError(reminder, true, &error)) {
            showSaveError(error);
            return;
        }
    }
    finish();
}

// ---- the table ----

void AlarmViewController::alertRowTexts(const AlertEntry* entry, bool anyEntries, std::string& text,
                                        std::string& detail) const {
    if (!anyEntries) return;
    // An entry with a date counts as offset 0 and reads "on date". An offset of -900 reads
    // "before" with the duration of 900 seconds, one of 900 reads "after"; the sign goes into the
    // word, so durationText gets a positive number.
    const double o = entry && entry->offset ? *entry->offset : 0;
    const std::optional<NSDate> reference = referenceDate();
    if (o < 0) {
        text = NSLocalizedString("before");
        detail = durationText(-o, reference);
    } else if (o > 0) {
        text = NSLocalizedString("after");
        detail = durationText(o, reference);
    } else {
        text = NSLocalizedString("on date");
        if (entry && entry->date) detail = longDateShortTime(*entry->date);
    }
}

void AlarmViewController::finishAlertCell(UITableViewCell& cell, const AlertEntry*) const {
    cell.accessoryType = UITableViewCellAccessoryDetailDisclosureButton;
    cell.detailTextLabel()->numberOfLines = 2;
}

Ref<UIViewController> AlarmViewController::makeAlertPicker(long section) {
    auto picker = std::make_shared<SelectAlarmDateViewController>();
    picker->initWithStyle(UITableViewStyleGrouped);
    picker->theAlamViewController = std::dynamic_pointer_cast<AlarmViewController>(selfRef());
    // The section number is also the entry's index, the one setTimeIntervalAndDate expects. A
    // section without an entry leaves the picker's alarmObj as it was made.
    picker->alarmIndex = section;
    if (size_t(section) < theNewAlarmsDictArray.size()) picker->alarmObj = theNewAlarmsDictArray[size_t(section)];
    return picker;
}

void AlarmViewController::openCalendarChooser() {
    auto chooser = std::make_shared<SelectCalendarTableViewController>();
    chooser->isForReminder = isForReminder;
    chooser->typeOfViewController = 1;
    chooser->initWithStyle(UITableViewStyleGrouped);
    if (UINavigationController* navigation = navigationController()) navigation->pushViewControllerAnimated(chooser, true);
}

// An Exchange calendar gets one alert section; any other gets two, as does a missing item. The
// removal section follows directly, so its index is this count: 1 or 2.
long AlarmViewController::alertSectionCount() const {
    const Ref<EKCalendarItem> item = firstItem();
    return item && item->calendar && item->calendar->type() == EKCalendarTypeExchange ? 1 : 2;
}

long AlarmViewController::numberOfSectionsInTableView(UITableView&) { return alertSectionCount() + 1; }

long AlarmViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    if (section < alertSectionCount()) return 1;
    return theTypeOfRemovingAlert == kByEvent ? 3 : theTypeOfRemovingAlert == kByCalendar ? 4 : 1;
}

std::optional<std::string> AlarmViewController::tableViewTitleForHeaderInSection(UITableView&, long section) {
    if (section >= alertSectionCount()) return NSLocalizedString("Remove Alert");
    return NSLocalizedString(section == 0 ? "Alert" : "Second Alert");
}

Ref<UITableViewCell> AlarmViewController::tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, "Cell");
    // A reused cell may have been an alert row or the switch row, so accessories, colours and line
    // count go back to their defaults first.
    cell->setAccessoryView(nullptr);
    cell->accessoryType = UITableViewCellAccessoryNone;
    cell->textLabel()->textColor = UIColor::blackColor();
    cell->detailTextLabel()->textColor = UIColor::colorWithRedGreenBlueAlpha(0.22, 0.33, 0.53, 1.0);
    cell->detailTextLabel()->numberOfLines = 1;
    std::string text, detail;
    const long section = indexPath.section, row = indexPath.row;
    if (section < alertSectionCount()) {
        // Greyed while removal is on, because Done then ignores the entries. The rows can still be
        // tapped.
        if (theTypeOfRemovingAlert != kEdit) {
            cell->textLabel()->textColor = UIColor::lightGrayColor();
            cell->detailTextLabel()->textColor = UIColor::lightGrayColor();
        }
        const AlertEntry* entry =
            size_t(section) < theNewAlarmsDictArray.size() ? &theNewAlarmsDictArray[size_t(section)] : nullptr;
        alertRowTexts(entry, !theNewAlarmsDictArray.empty(), text, detail);
        finishAlertCell(*cell, entry);
    } else if (row == 0) {
        text = NSLocalizedString("Remove Alert");
        removeSwitch_->setOn(theTypeOfRemovingAlert != kEdit);
        cell->setAccessoryView(removeSwitch_);
    } else if (row == 1) {
        text = NSLocalizedString("by event");
        if (theTypeOfRemovingAlert == kByEvent) cell->accessoryType = UITableViewCellAccessoryCheckmark;
    } else if (row == 2) {
        text = NSLocalizedString("by calendar");
        if (theTypeOfRemovingAlert == kByCalendar) cell->accessoryType = UITableViewCellAccessoryCheckmark;
    } else if (row == 3) {
        text = NSLocalizedString("Calendar:");
        cell->accessoryType = UITableViewCellAccessoryDetailDisclosureButton;
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        if (isForReminder) {
            const Ref<EKCalendarItem> item = firstItem();
            if (!item || !item->calendar) detail = NSLocalizedString("None");
        } else if (app && app->theAllEventViewController && app->theAllEventViewController->destineCalendar) {
            detail = app->theAllEventViewController->destineCalendar->title;
        }
    }
    cell->textLabel()->setText(text);
    cell->detailTextLabel()->setText(detail);
    return cell;
}

void AlarmViewController::selectItemFirst() {
    alert(NSLocalizedString(isForReminder ? "Select Reminder First" : "Select Event First"));
}

void AlarmViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    const long section = indexPath.section, row = indexPath.row;
    UINavigationController* navigation = navigationController();
    if (section < alertSectionCount()) {
        if (!hasSelection()) return selectItemFirst();
        if (navigation) navigation->pushViewControllerAnimated(makeAlertPicker(section), true);
        return;
    }
    if (row == 0) {
        tableView.reloadData();
    } else if (row == 1) {
        if (!hasSelection()) return selectItemFirst();
        theTypeOfRemovingAlert = kByEvent;
        tableView.reloadData();
    } else if (row == 2) {
        const Ref<EKCalendarItem> item = firstItem();
        // The first item's calendar must allow changes for this mode to be chosen. Choosing it
        // removes nothing yet; that waits for Done.
        if (item && item->calendar && item->calendar->allowsContentModifications()) {
            theTypeOfRemovingAlert = kByCalendar;
            alert(NSLocalizedString("Tapping 'Done' will remove all alerts for selected calendar"));
            tableView.reloadData();
        } else {
            alert(NSLocalizedString("Not Allowed!"));
        }
    } else if (row == 3) {
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        if (!isForReminder) {
            if (!hasSelection()) return selectItemFirst();
            // The first event's calendar becomes the chosen one before the chooser opens,
            // replacing an earlier choice.
            if (app && app->theAllEventViewController) app->theAllEventViewController->destineCalendar = firstItem()->calendar;
        }
        openCalendarChooser();
    }
}
