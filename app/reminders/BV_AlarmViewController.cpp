/*
 * Extends the event tools' alert editor with places, offsets from a due date and saving to the
 * reminder store. entryForAlarm turns an alarm into an editable entry, alertRowTexts describes it
 * in its row, setTimeIntervalAndDateAndLocation takes the picker's result, and alarmForEntry makes
 * an alarm of it again. Done works on the delegate's selectedReminders, or on the list tab's
 * reminders when removing by calendar. initWithStyle must run before rows are made or Done is
 * pressed, since it creates the utilities both rely on.
 */
#include "reminders/BV_AlarmViewController.h"

#include <cmath>
#include "Classes/QuillbookAppDelegate.h"
#include "eventkit/EKCalendar.h"
#include "eventkit/EKEventStore.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDateFormatter.h"
#include "reminders/BV_MyUtilities.h"
#include "reminders/BV_ReminderListViewController.h"
#include "reminders/BV_SelectAlarmDateViewController.h"
#include "reminders/BV_SelectCalendarTableViewController.h"
#include "uikit/UIAlertView.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"

namespace {

// Values of theTypeOfRemovingAlert: write the entries, clear the alarms of the selected reminders,
// or clear those of a whole list.
enum { kEdit = 0, kByEvent = 1, kByCalendar = 2 };

void alert(const std::string& title) {
    UIAlertView::make(title, std::string(), nullptr, NSLocalizedString("OK"))->show();
}

// Two missing places count as equal, a missing and a present one do not; the same goes for their
// coordinates. Radius and coordinates are compared exactly, so the smallest move of the pin makes
// a different place.
bool sameLocation(const Ref<EKStructuredLocation>& a, const Ref<EKStructuredLocation>& b) {
    if (!a || !b) return !a && !b;
    if (a->title != b->title || a->radius != b->radius) return false;
    if (!a->geoLocation || !b->geoLocation) return !a->geoLocation && !b->geoLocation;
    const CLLocationCoordinate2D ca = a->geoLocation->coordinate, cb = b->geoLocation->coordinate;
    return ca.latitude == cb.latitude && ca.longitude == cb.longitude;
}

} // namespace

void BV_AlarmViewController::initWithStyle(UITableViewStyle style) {
    AlarmViewController::initWithStyle(style);
    theUtilities = std::make_shared<BV_MyUtilities>();
    isForReminder = true;
}

// Fills the delegate's store slot on first use, so that later calls, and other code reading the
// slot, work with the same store. Null only when there is no delegate or no store could be had.
Ref<EKEventStore> BV_AlarmViewController::reminderStore() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return nullptr;
    if (!app->eventStoreInDelegate_forReminder)
        app->eventStoreInDelegate_forReminder = QuillbookAppDelegate::sharedEventStoreForReminder();
    return app->eventStoreInDelegate_forReminder;
}

// Null while the list tab does not exist or has no destination list; callers must check.
Ref<EKCalendar> BV_AlarmViewController::destinationList() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app && app->theReminderListViewController ? app->theReminderListViewController->destineCalendar : nullptr;
}

bool BV_AlarmViewController::firstReminderRepeats() const {
    const Ref<EKCalendarItem> item = firstItem();
    return item && item->hasRecurrenceRules();
}

std::string BV_AlarmViewController::durationText(double interval, const std::optional<NSDate>& reference) const {
    return theUtilities->convertTimeIntervalToStringForDate(interval, reference).theString;
}

// ---- entries ----

AlertEntry BV_AlarmViewController::entryForAlarm(const EKAlarm& alarm) const {
    AlertEntry entry;
    entry.alarm = alarm.copy();
    // Taken before the reset further down, so the entry still knows the alarm it came from when
    // entry.alarm is dropped.
    entry.stored = entry.alarm;
    if (alarm.structuredLocation) entry.location = alarm.structuredLocation->copy();
    const std::optional<NSDate> due = referenceDate();
    if (alarm.absoluteDate) {
        entry.date = alarm.absoluteDate;
    } else if (alarm.relativeOffset == 0) {
        if (due) entry.date = due;
        // Written back as an absolute alarm at the due date, except on a repeating reminder;
        // without a due date a place-only entry becomes an alarm at the moment of Done, and an
        // entry without a place keeps its alarm.
        if ((due && !firstReminderRepeats()) || (!due && entry.location)) entry.alarm.reset();
    } else {
        // The alarm is kept beside the offset: an alarm 15 minutes before the due date gives
        // offset -900, and as long as entry.alarm stays set, alarmForEntry returns a copy of it
        // unchanged.
        entry.offset = alarm.relativeOffset;
    }
    return entry;
}

Ref<EKAlarm> BV_AlarmViewController::alarmForEntry(const AlertEntry& entry) const {
    // An entry that still has its alarm is copied as it is; the offset, date and place below count
    // only after an edit or entryForAlarm has reset it.
    if (entry.alarm) return entry.alarm->copy();
    Ref<EKAlarm> alarm;
    // A non-zero offset wins over a date. With offset -3600 and a date both set, the alarm is
    // relative, one hour before.
    if (entry.offset && *entry.offset != 0) alarm = EKAlarm::alarmWithRelativeOffset(*entry.offset);
    else if (entry.date) alarm = EKAlarm::alarmWithAbsoluteDate(*entry.date);
    alarm = entry.ofStoredKind(alarm);
    // Without a place the result may be null, namely when the entry has neither a usable offset
    // nor a date.
    if (!entry.location) return alarm;
    // A place needs an alarm to sit on, so a place-only entry gets one dated at this moment.
    if (!alarm) alarm = EKAlarm::alarmWithAbsoluteDate(NSDate::date());
    alarm->structuredLocation = entry.location->copy();
    alarm->proximity = EKAlarmProximityEnter;
    return alarm;
}

long BV_AlarmViewController::setTimeIntervalAndDateAndLocation(long index, double theTimeInterval,
                                                              std::optional<NSDate> date,
                                                              const Ref<EKStructuredLocation>& location) {
    if (index < 0) return -1;
    // Any index at or past the end means a new entry. With two entries, index 5 appends, and the
    // entry written is number 2, not 5.
    const bool appending = size_t(index) >= theNewAlarmsDictArray.size();
    // A place alone does not make a new entry; this check comes before the base class's write so
    // that nothing is appended.
    if (appending && !date && theTimeInterval == 0) return -1;
    setTimeIntervalAndDate(index, theTimeInterval, date);
    const size_t written = appending ? theNewAlarmsDictArray.size() - 1 : size_t(index);
    AlertEntry& entry = theNewAlarmsDictArray[written];
    // The stored alarm is dropped only when the place really changed. If it stayed, alarmForEntry
    // would copy it with the old place and the new one would be lost.
    if (location && !sameLocation(location, entry.location)) {
        entry.location = location->copy();
        entry.alarm.reset();
    }
    return long(written);
}

// ---- rows ----

void BV_AlarmViewController::alertRowTexts(const AlertEntry* entry, bool anyEntries, std::string& text,
                                           std::string& detail) const {
    // With no entries at all both texts are left as the caller passed them.
    if (!anyEntries) return;
    const std::optional<NSDate> due = referenceDate();
    // A missing entry or a missing offset counts as 0 and so falls to the "on date" branch.
    const double o = entry && entry->offset ? *entry->offset : 0;
    if (o != 0) {
        text = NSLocalizedString(o < 0 ? "before" : "after");
        // The word before or after carries the sign, so the length is given as a positive number:
        // offset -900 reads "before" with the duration of 900 seconds. The due date goes along as
        // the reference for the conversion; without one, no duration is shown.
        detail = due ? durationText(std::fabs(o), due) : NSLocalizedString("no due date");
    } else {
        text = NSLocalizedString("on date");
        if (entry && entry->date) {
            NSDateFormatter formatter;
            formatter.setDateStyle(NSDateFormatterShortStyle);
            formatter.setTimeStyle(NSDateFormatterShortStyle);
            detail = formatter.stringFromDate(*entry->date);
        }
    }
    if (entry && entry->location)
        detail += " - " + NSLocalizedString("Location") + " : " + entry->location->title;
}

void BV_AlarmViewController::finishAlertCell(UITableViewCell& cell, const AlertEntry* entry) const {
    cell.accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    // The third line makes room for the place that alertRowTexts adds to the detail.
    cell.detailTextLabel()->numberOfLines = entry && entry->location ? 3 : 2;
}

Ref<UITableViewCell> BV_AlarmViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                          NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = AlarmViewController::tableViewCellForRowAtIndexPath(tableView, indexPath);
    if (indexPath.section >= alertSectionCount() && indexPath.row == 3)
        cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    return cell;
}

Ref<UIViewController> BV_AlarmViewController::makeAlertPicker(long section) {
    auto picker = std::make_shared<BV_SelectAlarmDateViewController>();
    picker->initWithStyle(UITableViewStyleGrouped);
    // The picker is given this controller so that it can write its result back, with alarmIndex
    // naming the entry.
    picker->theAlamViewController = std::dynamic_pointer_cast<BV_AlarmViewController>(selfRef());
    picker->isForReminder = isForReminder;
    picker->alarmIndex = section;
    // A section past the last entry opens the picker without an entry, which is how a new alert
    // begins.
    if (size_t(section) < theNewAlarmsDictArray.size()) picker->alarmObj = theNewAlarmsDictArray[size_t(section)];
    return picker;
}

void BV_AlarmViewController::openCalendarChooser() {
    auto chooser = std::make_shared<BV_SelectCalendarTableViewController>();
    chooser->initWithStyle(UITableViewStyleGrouped);
    chooser->isForReminder = isForReminder;
    chooser->typeOfViewController = 1;
    if (UINavigationController* navigation = navigationController()) navigation->pushViewControllerAnimated(chooser, true);
}

// ---- saving ----

bool BV_AlarmViewController::saveReminder(const Ref<EKReminder>& reminder) {
    const Ref<EKEventStore> store = reminderStore();
    if (!store) return false;
    NSError error;
    if (store->saveReminderCommitError(reminder, true, &error)) return true;
    showSaveError(error);
    return false;
}

void BV_AlarmViewController::doneAndSaveForReminder() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    if (continueWithRemovingAlerts) {
        // Reset before the check, so a refused removal does not leave the flag set for the next
        // Done.
        continueWithRemovingAlerts = false;
        const Ref<EKCalendar> destination = destinationList();
        if (theTypeOfRemovingAlert == kByCalendar && destination && !destination->allowsContentModifications()) {
            alert(NSLocalizedString("Not allowed to remove alert!"));
            return;
        }
    }
    if (theTypeOfRemovingAlert == kByEvent) {
        for (const Ref<EKReminder>& reminder : app->selectedReminders) {
            if (!reminder) continue;
            reminder->setAlarms({});
            // A failed save returns before finish, which leaves the screen open; the remaining
            // reminders are not touched.
            if (!saveReminder(reminder)) return;
        }
    } else if (theTypeOfRemovingAlert == kByCalendar) {
        const Ref<EKCalendar> destination = destinationList();
        if (destination && app->theReminderListViewController) {
            const BV_FetchedReminders listed = app->theReminderListViewController->eventsArray; // kept as it is while saving
            for (const Ref<EKReminder>& reminder : listed) {
                // Skips reminders without a list, those in a read-only list and those of any list
                // but the destination.
                if (!reminder || !reminder->calendar || !reminder->calendar->allowsContentModifications() ||
                    !reminder->calendar->isEqual(destination))
                    continue;
                reminder->setAlarms({});
                if (!saveReminder(reminder)) return;
            }
        }
    } else {
        const std::vector<Ref<EKAlarm>> alarms = builtAlarms();
        for (const Ref<EKReminder>& reminder : app->selectedReminders) {
            if (!reminder) continue;
            // Cleared first, so the entries replace the old alarms instead of being added to them.
            reminder->setAlarms({});
            for (const Ref<EKAlarm>& alarm : alarms) reminder->addAlarm(alarm);
            if (!saveReminder(reminder)) return;
        }
    }
    finish();
}

void BV_AlarmViewController::doneAndSave() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // Only writing entries to a repeating reminder asks for the span. The save then waits for the
    // sheet and goes on in actionSheetClickedButtonAtIndex; removals and an empty entry list save
    // at once.
    if (theTypeOfRemovingAlert == kEdit && !theNewAlarmsDictArray.empty() &&
        theUtilities->checkAnyRepeatingReminders(app->selectedReminders)) {
        showSpanSheet(NSLocalizedString("This is a repeating reminder."));
        return;
    }
    doneAndSaveForReminder();
}

void BV_AlarmViewController::actionSheetClickedButtonAtIndex(UIActionSheet&, long buttonIndex) {
    // Any other button leaves the screen open and saves nothing.
    if (buttonIndex != 0 && buttonIndex != 1) return;
    eventSpanOption = int(buttonIndex);
    doneAndSaveForReminder();
}

void BV_AlarmViewController::correctAlarmsOrderForArray(const Ref<EKReminder>& reminder,
                                                        const std::vector<Ref<EKAlarm>>& alarms) {
    const Ref<EKEventStore> store = reminderStore();
    if (!reminder || !store) return;
    auto inOrder = [&] {
        const std::vector<Ref<EKAlarm>>& now = reminder->alarms();
        // A different count can never match, for example when the reminder has an alarm that is
        // not in the list; the bound on the passes then ends the loop.
        if (now.size() != alarms.size()) return false;
        for (size_t i = 0; i < now.size(); ++i)
            if (!now[i] || !alarms[i] || !now[i]->isEqual(*alarms[i])) return false;
        return true;
    };
    // Each pass moves one alarm of the list to the end; after one pass per alarm the order is
    // the list's, or it can never be (alarms the reminder does not hold).
    for (size_t pass = 0; pass < alarms.size() && !inOrder(); ++pass) {
        // If the reminder has B, A and the list says A, B, the first pass moves A and leaves B, A;
        // the second moves B and gives A, B.
        const Ref<EKAlarm>& moved = alarms[pass];
        if (!moved) continue;
        reminder->removeAlarm(moved);
        // Saved without a commit after the removal and again after the addition, so the store sees
        // two separate steps; commit() below writes them all together.
        store->saveReminderCommitError(reminder, false);
        reminder->addAlarm(moved);
        store->saveReminderCommitError(reminder, false);
    }
    store->commit();
}
