/*
 * Adapts the duplicate-reminders job of the base class to this screen through overrides: its
 * texts, the store used, the tabs switched during a job, the removal call and the look of a marked
 * row. The base class drives the job and these methods fill in the steps. Those that reach other
 * screens go through the shared application delegate and skip that work when the delegate or the
 * screen is absent.
 */
#include "Classes/reminder/CleanReminderTableViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "eventkit/EKAlarm.h"
#include "eventkit/EKEventStore.h"
#include "eventkit/EKReminder.h"
#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDateFormatter.h"
#include "reminders/BV_ReminderRemoval.h"
#include "uikit/UITabBarItem.h"

void CleanReminderTableViewController::initWithStyle(UITableViewStyle style) {
    BV_CleanReminderTableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Reminders"));
}

void CleanReminderTableViewController::viewDidLoad() {
    // The utilities are fetched before the base loads, so they are in place for whatever its
    // loading sets off; the weak pointer does not keep them alive.
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) theUtilities = app->theUtilities;
    BV_CleanReminderTableViewController::viewDidLoad();
}

std::string CleanReminderTableViewController::accessWarning() const {
    return NSLocalizedString("This app does not have access to your Reminder");
}

std::string CleanReminderTableViewController::confirmationTitle() const {
    return NSLocalizedString("Please backup Calendars before removing.\nChoose OK to start removing");
}

void CleanReminderTableViewController::fillStoreSlot() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Below 6.0 the reminder slot gets the shared events store, unless it already holds one, and
    // the base is not asked. So 5.1 ends here, while 6.0 goes on to the base, as does a missing
    // delegate.
    if (app && Device::current().systemVersionNumber() < 6.0) {
        if (!app->eventStoreInDelegate_forReminder)
            app->eventStoreInDelegate_forReminder = QuillbookAppDelegate::sharedEventStoreForEvent();
        return;
    }
    BV_CleanReminderTableViewController::fillStoreSlot();
}

bool CleanReminderTableViewController::holdsStoreChanges() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return isRemovingNow || (app && app->isWorkingOnAddressbook);
}

void CleanReminderTableViewController::tellListTabOfStoreChange() {
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
        if (app->theAllEventViewController) app->theAllEventViewController->storeChanged();
}

void CleanReminderTableViewController::setTabsEnabled(bool enabled, int job) {
    if (findButton) findButton->enabled = enabled;
    if (cleanButton) cleanButton->enabled = enabled;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // A find switches the events list; a removal the duplicate-events tab; the end of a job
    // (and its reverse) both, the end also the All Contacts tab.
    const bool eventsList = job != kRemove;
    const bool eventsTab = job != kFind;
    if (eventsTab && app->theEventTableViewController) {
        MyEventCalendarTableViewController& events = *app->theEventTableViewController;
        if (events.findButton) events.findButton->enabled = enabled;
        if (events.cleanButton) events.cleanButton->enabled = enabled;
        events.tabBarItem()->enabled = enabled;
    }
    if (eventsList && app->theAllEventViewController) app->theAllEventViewController->tabBarItem()->enabled = enabled;
    // This tab is only switched on here; a call with enabled false leaves it alone.
    if (enabled && app->myAllContactsController) app->myAllContactsController->tabBarItem()->enabled = true;
}

std::vector<Ref<EKReminder>> CleanReminderTableViewController::removeMarked(EKEventStore& store) {
    // The removal is given the snapshot taken for it. The progress callback captures this, so the
    // controller must outlive its calls, and the memory-warning flag goes by address, so a change
    // during the run can be seen.
    return BV_ReminderRemoval::removeReminders(
        store, removalSnapshot_, [this](size_t done, size_t total) { postProgress(done, total, true); }, &isMemoryWarning,
        "CleanReminderTableViewController", {"refresh error", "commit error"});
}

std::string CleanReminderTableViewController::detailOfReminder(const EKReminder& reminder) const {
    // The first alarm that has an absolute date, as a day; nothing without one.
    std::optional<NSDate> alarmDate;
    for (const Ref<EKAlarm>& alarm : reminder.alarms())
        if (alarm && alarm->absoluteDate) {
            alarmDate = alarm->absoluteDate;
            break;
        }
    // Without a dated alarm the notes and the repeat mark are left out too. With an alarm on 5
    // March 2012, a repeat rule and the notes "Milk", the text is "2012-03-05, Repeat" with "Milk"
    // on the next line.
    if (!alarmDate) return "";
    NSDateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd");
    std::string detail = formatter.stringFromDate(*alarmDate);
    if (reminder.hasRecurrenceRules()) detail += ", " + NSLocalizedString("Repeat");
    return detail + "\n" + reminder.notes.value_or("");
}

// Priorities 1 to 4 share the first image, 5 has the second and 6 upwards the third; 0 and
// negative values give null, which a caller has to expect.
const char* CleanReminderTableViewController::priorityImageName(NSInteger priority) const {
    return priority >= 1 && priority <= 4 ? "priority1"
           : priority == 5                ? "priority2"
           : priority >= 6                ? "priority3"
                                          : nullptr;
}
