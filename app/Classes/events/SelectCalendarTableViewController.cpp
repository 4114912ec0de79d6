/*
 * Lists the calendars that accept changes and lets a tap choose the one held as destineCalendar by
 * the app delegate's events list. viewDidLoad obtains the store, checks access and fills
 * calendarArray, either at once or after a grant. The table then draws one fixed row in section 0
 * and the calendars in section 1. The choice is not kept here: ticks are worked out from
 * destination() on each draw, and a tap goes through setDestination and reloads the table.
 */
#include "Classes/events/SelectCalendarTableViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/AllMyEventViewController.h"
#include "addressbook/AddressBook.h"
#include "eventkit/EKEventStore.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITableViewCell.h"

namespace {

const char kCalendarsWarning[] =
    "App needs permission to access your Calendars.\n Please go to iPhone Settings, then Privacy > Calendars, turn on  this app.";
const char kRemindersWarning[] = "This app does not have access to your Reminder";

AllMyEventViewController* eventsList() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->theAllEventViewController.get() : nullptr;
}

} // namespace

void SelectCalendarTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Calendars"));
}

// Returns the address of the delegate's own store reference, not a copy, so viewDidLoad can create
// the store in place and later calls find it there. Null when there is no app delegate.
Ref<EKEventStore>* SelectCalendarTableViewController::calendarStore() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? &app->eventStoreInDelegate : nullptr;
}

Ref<EKCalendar> SelectCalendarTableViewController::destination() const {
    const AllMyEventViewController* list = eventsList();
    return list ? list->destineCalendar : nullptr;
}

// A null calendar clears the destination, which is what the first row stands for. Reminder mode
// returns before anything is written.
void SelectCalendarTableViewController::setDestination(const Ref<EKCalendar>& calendar) {
    if (isForReminder) return;
    if (AllMyEventViewController* list = eventsList()) list->destineCalendar = calendar;
}

// Both title and identifier must match, so two calendars that are both called "Home" do not both
// get the tick.
bool SelectCalendarTableViewController::isDestination(const EKCalendar& calendar, const EKCalendar& target) const {
    return target.title == calendar.title && target.calendarIdentifier() == calendar.calendarIdentifier();
}

// The store is checked before the list is cleared, so without a store the earlier rows stay.
// Clearing first also lets the method run again without doubling the rows.
void SelectCalendarTableViewController::fillCalendars() {
    Ref<EKEventStore>* store = calendarStore();
    if (!store || !*store) return;
    calendarArray.clear();
    for (const Ref<EKCalendar>& calendar :
         (*store)->calendarsForEntityType(isForReminder ? EKEntityTypeReminder : EKEntityTypeEvent))
        if (calendar && calendar->allowsContentModifications()) calendarArray.push_back(calendar);
}

void SelectCalendarTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    SelectCalendarTableViewController* self = this;
    if (showDoneButton)
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
            UIBarButtonSystemItemSave, [self](UIBarButtonItem*) { self->doneAction(); }, this));
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    Ref<EKEventStore>* store = calendarStore();
    if (!app || !store || !readsCalendars()) return;
    // An existing store is reused; one is created only while the delegate's slot is empty.
    if (!*store)
        *store = isForReminder ? QuillbookAppDelegate::sharedEventStoreForReminder()
                               : QuillbookAppDelegate::sharedEventStoreForEvent();
    const EKEntityType type = isForReminder ? EKEntityTypeReminder : EKEntityTypeEvent;
    // The access request is made only where the address book call with options exists and the
    // status is not yet authorized; otherwise control falls through to the direct fill below.
    if (ABAddressBookCreateWithOptionsAvailable() &&
        EKEventStore::authorizationStatusForEntityType(type) != EKAuthorizationStatusAuthorized) {
        app->showStoreAccessWarning(NSLocalizedString(isForReminder ? kRemindersWarning : kCalendarsWarning), type);
        // The request can outlive the screen, so the block holds a weak reference and does not
        // keep the controller alive.
        std::weak_ptr<UIViewController> weakSelf = weak_from_this();
        (*store)->requestAccessToEntityTypeCompletion(type, [weakSelf, this](bool granted, const NSError*) {
            if (!granted) return;
            // The grant may arrive on another thread, while the list and the table belong to the
            // main queue. The weak reference is tested there, before any member is touched.
            dispatch_async(dispatch_get_main_queue(), [weakSelf, this] {
                if (!weakSelf.lock()) return;
                Ref<EKEventStore>* store = calendarStore();
                if (!store || !*store) return;
                (*store)->refreshSourcesIfNecessary();
                // Only calendars that take the copies are listed after a grant too.
                fillCalendars();
                tableView()->reloadData();
            });
        });
        // Until access is granted the list stays empty, so section 1 has no rows; a refusal leaves
        // it that way.
        return;
    }
    fillCalendars();
}

void SelectCalendarTableViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

void SelectCalendarTableViewController::doneAction() { dismissViewControllerAnimatedCompletion(true); }

long SelectCalendarTableViewController::numberOfSectionsInTableView(UITableView&) { return 2; }

long SelectCalendarTableViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    return section == 0 ? 1 : (long)calendarArray.size();
}

Ref<UITableViewCell> SelectCalendarTableViewController::tableViewCellForRowAtIndexPath(UITableView& table,
                                                                                      NSIndexPath indexPath) {
    static const std::string kIdentifier = "Cell";
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kIdentifier);
    // A dequeued cell still carries its last row's tick, colour and text, so all three are reset
    // before any of the early returns below.
    cell->accessoryType = UITableViewCellAccessoryNone;
    cell->textLabel()->textColor = UIColor::blackColor();
    cell->textLabel()->setText("");
    if (!drawsRows()) return cell;
    const Ref<EKCalendar> target = destination();
    if (indexPath.section == 0) {
        cell->textLabel()->setText(NSLocalizedString(typeOfViewController == 1 ? "None" : "Do not change calendar"));
        // No destination means the first row is the current choice, so it takes the tick.
        if (!target) cell->accessoryType = UITableViewCellAccessoryCheckmark;
        return cell;
    }
    if (indexPath.row < 0 || indexPath.row >= (long)calendarArray.size()) return cell;
    const Ref<EKCalendar>& calendar = calendarArray[size_t(indexPath.row)];
    cell->textLabel()->setText(calendar->title);
    if (calendar->CGColor) cell->textLabel()->textColor = UIColor::colorWithCGColor(calendar->CGColor);
    if (target && isDestination(*calendar, *target))
        cell->accessoryType = UITableViewCellAccessoryCheckmark;
    return cell;
}

void SelectCalendarTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    // Section 0 clears the destination. With 3 calendars, rows 0 to 2 of section 1 set it and any
    // other row changes nothing.
    if (indexPath.section == 0) setDestination(nullptr);
    else if (indexPath.row >= 0 && indexPath.row < (long)calendarArray.size())
        setDestination(calendarArray[size_t(indexPath.row)]);
    table.reloadData();
}
