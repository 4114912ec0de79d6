#include "Classes/events/ContactDatesToCalendarViewController.h"

#include <algorithm>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/SelectCalendarTableViewController.h"
#include "Classes/events/SelectDateLabelViewController.h"
#include "addressbook/AddressBook.h"
#include "eventkit/EKEventStore.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSString.h"
#include "foundation/NSUserDefaults.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIApplication.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITableViewCell.h"

namespace {

const char kAccessWarning[] =
    "App needs permission to access your Calendars.\n Please go to iPhone Settings, then Privacy > Calendars, turn on  this app.";
const char kMarkers[] = "_$!<>";

std::string trimmedOfMarkers(const std::string& label) {
    const size_t first = label.find_first_not_of(kMarkers);
    if (first == std::string::npos) return "";
    return label.substr(first, label.find_last_not_of(kMarkers) - first + 1);
}

bool holds(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// A contact's date as the start of an all-day event: midnight of its day in the device's zone.
NSDate dayOfContactDate(NSDate date) {
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    const NSDateComponents day =
        calendar->componentsFromDate(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, date);
    return calendar->dateFromComponents(day).value_or(date);
}

const char* const kSectionTitles[] = {"Into Calendar", "Contacts", "Dates In Contacts", "Holidays"};

} // namespace

void ContactDatesToCalendarViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    labelMutableArray = std::make_shared<LabelList>();
    selectedLabelMutableArray = std::make_shared<LabelList>();
    theUtilities = std::make_shared<MyUtilities>();
    setTitle(NSLocalizedString("Add Dates"));
}

void ContactDatesToCalendarViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    ContactDatesToCalendarViewController* self = this;
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancel(); }, this));
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(
        NSLocalizedString("Continue"), UIBarButtonItemStylePlain, [self](UIBarButtonItem*) { self->continueAction(); },
        this));
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) {
        // Opened from All Contacts before any event screen: the screen fills the store itself.
        if (!app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
        if (app->eventStoreInDelegate &&
            EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent) != EKAuthorizationStatusAuthorized) {
            app->showStoreAccessWarning(NSLocalizedString(kAccessWarning), EKEntityTypeEvent);
            std::weak_ptr<UIViewController> weakSelf = weak_from_this();
            app->eventStoreInDelegate->requestAccessToEntityTypeCompletion(
                EKEntityTypeEvent, [weakSelf](bool granted, const NSError*) {
                    if (!granted) return;
                    dispatch_async(dispatch_get_main_queue(), [weakSelf] {
                        Ref<UIViewController> screen = weakSelf.lock();
                        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
                        if (app && app->eventStoreInDelegate) app->eventStoreInDelegate->refreshSourcesIfNecessary();
                        if (screen && screen->isViewLoaded()) static_cast<UITableViewController&>(*screen).tableView()->reloadData();
                    });
                });
        }
    }
    collectLabels();
}

void ContactDatesToCalendarViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    collectLabels();
    if (!contactMutableArray() || contactMutableArray()->empty()) {
        labelMutableArray->clear();
        selectedLabelMutableArray->clear();
    }
    tableView()->reloadData();
}

unsigned ContactDatesToCalendarViewController::supportedInterfaceOrientations() { return UIInterfaceOrientationMaskAll; }

std::string ContactDatesToCalendarViewController::shownLabel(const std::string& storedLabel) {
    return theUtilities->convertLabel(trimmedOfMarkers(storedLabel));
}

void ContactDatesToCalendarViewController::collectLabels() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const Ref<ContactList>& contacts = contactMutableArray();
    if (app && app->addressBook && contacts) {
        const std::string birthday = NSLocalizedString("Birthday");
        for (const ContactListElement& element : *contacts) {
            ABRecordRef person = ABAddressBookGetPersonWithRecordID(app->addressBook, recordIDOfContactListElement(element));
            if (!person) continue;
            if (ABMultiValueRef dates = ABRecordCopyMultiValue(person, kABPersonDateProperty))
                for (const auto& entry : dates->entries()) {
                    if (!entry.label) continue;
                    const std::string label = theUtilities->convertLabel(*entry.label);
                    if (!holds(*labelMutableArray, label)) labelMutableArray->push_back(label);
                }
            if (ABRecordCopyDateValue(person, kABPersonBirthdayProperty) && !holds(*labelMutableArray, birthday))
                labelMutableArray->push_back(birthday);
        }
    }
    std::stable_sort(labelMutableArray->begin(), labelMutableArray->end(),
                     [](const std::string& a, const std::string& b) {
                         return NSString::localizedCaseInsensitiveCompare(a, b) == NSOrderedAscending;
                     });
}

// ---------------------------------------------------------------------------------------------
// Table

std::optional<std::string> ContactDatesToCalendarViewController::tableViewTitleForHeaderInSection(UITableView&,
                                                                                                 long section) {
    if (section < 0 || section > 3) return std::nullopt;
    return NSLocalizedString(kSectionTitles[section]);
}

Ref<EKCalendar> ContactDatesToCalendarViewController::targetCalendar() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return nullptr;
    if (app->theAllEventViewController && app->theAllEventViewController->destineCalendar)
        return app->theAllEventViewController->destineCalendar;
    return app->eventStoreInDelegate ? app->eventStoreInDelegate->defaultCalendarForNewEvents() : nullptr;
}

Ref<UITableViewCell> ContactDatesToCalendarViewController::tableViewCellForRowAtIndexPath(UITableView& table,
                                                                                         NSIndexPath indexPath) {
    static const std::string kIdentifier = "Cell";
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kIdentifier);
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    std::string text;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (indexPath.section == 0) {
        if (const Ref<EKCalendar> calendar = targetCalendar()) text = calendar->title;
    } else if (indexPath.section == 1) {
        std::vector<std::string> names;
        if (const Ref<ContactList>& contacts = contactMutableArray())
            for (const ContactListElement& element : *contacts) {
                if (const auto* row = std::get_if<Ref<DisplayListEntry>>(&element)) {
                    if (*row) names.push_back((*row)->sortAndDisplayName);
                    continue;
                }
                const ABRecordID id = std::get<ABRecordID>(element);
                ABRecordRef person = app && app->addressBook ? ABAddressBookGetPersonWithRecordID(app->addressBook, id)
                                                             : nullptr;
                if (person) names.push_back(theUtilities->getNonEmptyPropertyAndPersonRecord(id, person));
            }
        text = names.empty() ? NSLocalizedString("None") : NSString::componentsJoinedByString(names, ", ");
    } else {
        std::vector<std::string> labels;
        for (const std::string& label : *selectedLabelMutableArray) labels.push_back(trimmedOfMarkers(label));
        text = labels.empty() ? NSLocalizedString("None") : NSString::componentsJoinedByString(labels, ", ");
    }
    cell->textLabel()->setText(text);
    return cell;
}

void ContactDatesToCalendarViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, true);
    UINavigationController* nav = navigationController();
    if (!nav) return;
    auto self = std::static_pointer_cast<ContactDatesToCalendarViewController>(shared_from_this());
    if (indexPath.section == 0) {
        auto chooser = std::make_shared<SelectCalendarTableViewController>();
        chooser->initWithStyle(UITableViewStyleGrouped);
        nav->pushViewControllerAnimated(chooser, true);
    } else if (indexPath.section == 1) {
        auto picker = std::make_shared<allContactsViewController>();
        picker->init();
        picker->addDatesViewController = self;
        picker->currentGroupId = -1;
        picker->usedForAddingDatesToCalendar = true;
        picker->groupMode = true;
        picker->forUnFiled = false;
        picker->usedInAllContactsTabBar = false;
        picker->setTitle(NSLocalizedString("All contacts"));
        nav->pushViewControllerAnimated(picker, true);
    } else if (indexPath.section == 2) {
        auto labels = std::make_shared<SelectDateLabelViewController>();
        labels->initWithStyle(UITableViewStylePlain);
        labels->dateLabelMutableArray = labelMutableArray;
        labels->selectedLabelMutableArray = selectedLabelMutableArray;
        labels->addDatesViewController = self;
        nav->pushViewControllerAnimated(labels, true);
    }
}

// ---------------------------------------------------------------------------------------------
// The events

std::string ContactDatesToCalendarViewController::getStringsForDifferentLanguagesAnd(const std::string& name,
                                                                                   const std::string& label) const {
    const std::optional<std::vector<std::string>> languages =
        NSUserDefaults::standardUserDefaults().stringArrayForKey("AppleLanguages");
    const std::string first = languages && !languages->empty() ? languages->front() : "";
    if (first == "en" || first == "en-GB" || first == "ja" || first == "de") return name + NSLocalizedString("'s ") + label;
    if (first == "fr") return label + NSLocalizedString("'s ") + name;
    return name + " - " + label;
}

bool ContactDatesToCalendarViewController::addNewEventAllDayAndStartDate(const std::string& text, bool allDay,
                                                                        NSDate startDate, NSError* error) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const Ref<EKEventStore> store = app ? app->eventStoreInDelegate : nullptr;
    if (!store) return false;
    Ref<EKEvent> event = EKEvent::eventWithEventStore(store);
    event->title = text;
    event->notes = text;
    event->calendar = targetCalendar();
    event->allDay = allDay;
    event->addRecurrenceRule(
        EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyYearly, 1, std::nullopt));
    event->startDate = startDate;
    event->endDate = startDate;
    return store->saveEventSpanCommitError(event, EKSpanFutureEvents, false, error);
}

void ContactDatesToCalendarViewController::refuse(const std::string& message) {
    UIAlertView::make(NSLocalizedString("The dates could not be added."), message, nullptr, NSLocalizedString("OK"))->show();
}

void ContactDatesToCalendarViewController::continueAction() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    const Ref<ContactList>& contacts = contactMutableArray();
    missingContactCount = 0;
    if (!contacts || contacts->empty() || selectedLabelMutableArray->empty()) {
        cancel();
        return;
    }
    const Ref<EKEventStore> store = app->eventStoreInDelegate;
    if (!store || EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent) != EKAuthorizationStatusAuthorized) {
        refuse(NSLocalizedString("Quillbook has no access to your calendars."));
        return;
    }
    const Ref<EKCalendar> calendar = targetCalendar();
    if (!calendar) {
        refuse(NSLocalizedString("There is no calendar to add the events to."));
        return;
    }
    if (!calendar->allowsContentModifications()) {
        refuse(NSLocalizedString("The calendar cannot be changed: ") + calendar->title);
        return;
    }
    const std::string birthday = NSLocalizedString("Birthday");
    const bool wantsBirthday = holds(*selectedLabelMutableArray, birthday);
    std::optional<std::string> failure;
    for (const ContactListElement& element : *contacts) {
        ABRecordRef person =
            app->addressBook ? ABAddressBookGetPersonWithRecordID(app->addressBook, recordIDOfContactListElement(element))
                             : nullptr;
        if (!person) {
            ++missingContactCount;
            continue;
        }
        const std::string name = ABRecordCopyCompositeName(person).value_or("");
        auto add = [&](const std::string& label, NSDate date) {
            NSError error;
            if (!failure && !addNewEventAllDayAndStartDate(getStringsForDifferentLanguagesAnd(name, label), true,
                                                           dayOfContactDate(date), &error))
                failure = error.localizedDescription;
        };
        if (ABMultiValueRef dates = ABRecordCopyMultiValue(person, kABPersonDateProperty))
            for (const auto& entry : dates->entries()) {
                if (!entry.label) continue;
                const std::optional<NSDate> date = entry.value.dateValue();
                const std::string label = shownLabel(*entry.label);
                if (date && holds(*selectedLabelMutableArray, label)) add(label, *date);
            }
        if (wantsBirthday)
            if (const std::optional<NSDate> date = ABRecordCopyDateValue(person, kABPersonBirthdayProperty))
                add(birthday, *date);
    }
    NSError error;
    if (failure || !store->commit(&error)) {
        store->reset();
        refuse(failure ? *failure : error.localizedDescription);
        return;
    }
    const size_t missing = missingContactCount;
    dismissViewControllerAnimatedCompletion(true, [missing] {
        if (missing == 0) return;
        UIAlertView::make(stringWithFormat(NSLocalizedString("%lu contact(s) could not be found and were skipped."),
                                           (unsigned long)missing),
                          std::nullopt, nullptr, NSLocalizedString("OK"))->show();
    });
}

void ContactDatesToCalendarViewController::cancel() { dismissViewControllerAnimatedCompletion(true); }
