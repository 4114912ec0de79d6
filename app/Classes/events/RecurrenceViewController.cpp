/*
 * Wraps the shared rule table in a modal editor with Done and Cancel. The first selected event
 * fills the rule fields; Done only asks for confirmation, and the sheet's Change button builds one
 * rule and passes it to applyRule. The application delegate's selectedEvents has to stay filled
 * until then, because applyRule reads the list again, and it is emptied only after every event has
 * been saved.
 */
#include "Classes/events/RecurrenceViewController.h"

#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/CurrentEvent.h"
#include "eventkit/EKEventStore.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSString.h"
#include "uikit/UIAlertView.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"

namespace {
// Has to equal kYearly in RecurrenceRuleTableViewController.cpp, whose enum sits in an unnamed
// namespace and cannot be used from here.
constexpr int kYearly = 3;
}


void RecurrenceViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Repeat"));
}

Ref<EKEventStore> RecurrenceViewController::eventStore() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return nullptr;
    // The store is fetched on first use and kept in the delegate, so later calls share it.
    // EventKit ties an event to the store it came from, so fetching and saving have to go through
    // the same one.
    if (!app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
    return app->eventStoreInDelegate;
}

void RecurrenceViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && !app->selectedEvents.empty() && app->selectedEvents.front()) {
        const Ref<EKEvent>& event = app->selectedEvents.front();
        readRecurrenceRules(event->recurrenceRules(), event->startDate);
        hasEvent_ = true;
    }
    doneButton = UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { doneAndSave(); }, this);
    navigationItem()->setRightBarButtonItem(doneButton);
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [this](UIBarButtonItem*) { cancelAction(); }, this));
    // Has to follow the creation of doneButton: the lock can take that button off the bar and
    // later puts the same one back.
    applyYearlyLock();
}

void RecurrenceViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    // Returning from a pushed picker does not run viewDidLoad again, so the lock is worked out
    // here from the frequency as it now stands.
    applyYearlyLock();
    tableView()->reloadData();
}

void RecurrenceViewController::applyYearlyLock() {
    const Ref<UINavigationItem> item = navigationItem();
    if (theFrequency == kYearly) {
        item->prompt = NSLocalizedString("use 12-month period to get 'Yearly'");
        item->setRightBarButtonItem(nullptr);
        return;
    }
    item->prompt.reset();
    if (!item->rightBarButtonItem()) item->setRightBarButtonItem(doneButton);
}

bool RecurrenceViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) { return true; }

void RecurrenceViewController::cancelAction() { dismissModalViewControllerAnimated(true); }

void RecurrenceViewController::doneAndSave() {
    if (theInterval == 0) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || app->selectedEvents.empty()) {
        if (app) app->showWarningMessage1AndMsg2(NSLocalizedString("Select Event First"), "");
        return;
    }
    // With no destructive title, "Change" is the sheet's first button, the index 0 that the click
    // handler tests for.
    auto sheet = UIActionSheet::make(
        NSLocalizedString("Are you sure you want to change a repeating rule for this event?") + "\n" +
            NSLocalizedString("Your change will apply to all future occurrences of the event."),
        this, NSLocalizedString("Cancel"), std::nullopt, {NSLocalizedString("Change")});
    if (UINavigationController* navigation = navigationController())
        sheet->actionSheetStyle = UIActionSheetStyle(navigation->navigationBar()->barStyle);
    sheet->showInView(view().get());
}

void RecurrenceViewController::actionSheetClickedButtonAtIndex(UIActionSheet&, long buttonIndex) {
    if (buttonIndex != 0) return;
    const Ref<EKRecurrenceRule> rule = buildRecurrenceRule();
    // On failure the editor stays open and the selection is kept, so the user can try again or
    // cancel.
    if (!applyRule(rule)) return;
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->selectedEvents.clear();
    dismissModalViewControllerAnimated(true);
}

bool RecurrenceViewController::applyRule(const Ref<EKRecurrenceRule>& rule) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return false;
    const Ref<EKEventStore> store = eventStore();
    MyUtilities ownUtilities;
    MyUtilities& utilities = app->theUtilities ? *app->theUtilities : ownUtilities;
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    // The loop runs over a copy, so a change to selectedEvents during a save cannot invalidate it.
    const std::vector<Ref<EKEvent>> events = app->selectedEvents;
    for (const Ref<EKEvent>& selected : events) {
        const Ref<EKEvent> event = currentStoredEvent(store, selected);
        if (!event) {
            app->showWarningMessage1AndMsg2(NSLocalizedString("This event no longer exists."), "");
            return false;
        }
        // Kept for two uses: the length of the moved event, and putting the event back if the save
        // fails.
        const NSDate oldStart = event->startDate, oldEnd = event->endDate;
        const std::vector<Ref<EKRecurrenceRule>> oldRules = event->recurrenceRules();

        const NSDate nextStart = utilities.getNextStartDateForRecurrenceRuleForDate(*rule, event->startDate);
        // An event from 9:00 to 10:30 lasts 5,400 seconds, so a new start at 9:00 on another day
        // ends at 10:30 there.
        NSDate nextEnd = nextStart.dateByAddingTimeInterval(oldEnd.timeIntervalSinceDate(oldStart));
        if (event->isAllDay()) {
            // Whole days, whatever daylight saving does to their hours.
            const NSInteger days =
                calendar
                    ->componentsFromDateToDateOptions(NSCalendarUnitDay, calendar->startOfDayForDate(oldStart),
                                                      calendar->startOfDayForDate(oldEnd))
                    .day;
            // An event whose start and end days are two apart ends two calendar days after the new
            // start, even if one of those days has 23 or 25 hours. The plain sum from above
            // remains if the calendar gives no date.
            nextEnd = calendar->dateByAddingUnitValueToDateOptions(NSCalendarUnitDay, days, nextStart).value_or(nextEnd);
        }
        event->endDate = nextEnd;
        event->startDate = nextStart;
        event->setRecurrenceRules({rule});
        NSError error;
        // Each event is committed on its own, so a failure at the third leaves the first two with
        // the new rule.
        if (!store || !store->saveEventSpanCommitError(event, EKSpan(eventSpanOption), true, &error)) {
            // The event object was already changed in memory, so it has to be put back by hand to
            // match what is stored.
            event->startDate = oldStart;
            event->endDate = oldEnd;
            event->setRecurrenceRules(oldRules);
            UIAlertView::make(NSLocalizedString("The repeat rule could not be saved."),
                              store ? error.localizedDescription : std::string(), nullptr, NSLocalizedString("OK"))
                ->show();
            return false;
        }
    }
    return true;
}
