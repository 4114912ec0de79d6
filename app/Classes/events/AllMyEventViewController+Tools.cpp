// The events list's bulk tools: the tools sheet and its dispatcher, the span sheet for repeating
// events, the job that copies, moves or deletes the checked events on a thread of its own, its
// progress and its end.
//
// The job works on a snapshot of the checked events taken on the main thread when it starts
// (each occurrence once; with "All Future Events" each series once, from its earliest checked
// occurrence), copies of the event objects, so the selection and the rows the screens show are
// never read or changed by the job's thread. Emptying the selection and taking deleted events out of eventsArray happen on the
// main thread at the job's end. A job's saves and removals wait for its one commit: a refused
// commit drops them all, so nothing is half copied or half moved.
#include "Classes/events/AllMyEventViewController.h"

#include <algorithm>
#include <map>
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/RemovalLeftovers.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/events/AlarmViewController.h"
#include "Classes/events/ContactDatesToCalendarViewController.h"
#include "Classes/events/EventSelection.h"
#include "Classes/events/MoveEventTableViewController.h"
#include "Classes/events/MyAlertViewController.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "Classes/events/RecurrenceViewController.h"
#include "addressbook/AddressBook.h"
#include "eventkit/EKEventStore.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSString.h"
#include "foundation/NSThread.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIDevice.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITabBarController.h"
#include "uikit/UITabBarItem.h"

namespace {

const char kContactsWarning[] =
    "App needs permission to access your contacts.\n Please go to iPhone Settings, then Privacy > Contacts, turn on  this app.";

bool isTablet() { return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// The calendar a copy goes to: the chosen one (else the source's) when it takes changes, else
// the store's default calendar for new events.
Ref<EKCalendar> destinationFor(const EKEvent& source, const Ref<EKCalendar>& chosen, EKEventStore& store) {
    const Ref<EKCalendar>& wanted = chosen ? chosen : source.calendar;
    if (wanted && wanted->allowsContentModifications()) return wanted;
    return store.defaultCalendarForNewEvents();
}

void setDuplicateTabEnabled(QuillbookAppDelegate& app, bool enabled) {
    const Ref<MyEventCalendarTableViewController>& tab = app.theEventTableViewController;
    if (!tab) return;
    if (tab->findButton) tab->findButton->enabled = enabled;
    if (tab->cleanButton) tab->cleanButton->enabled = enabled;
    tab->tabBarItem()->enabled = enabled;
}

} // namespace

struct AllMyEventViewController::ToolsJob {
    explicit ToolsJob(int work) : typeOfWork(work) {}
    int typeOfWork = 0;
    EKSpan span = EKSpanThisEvent;
    Ref<EKEventStore> store;
    std::vector<Ref<EKEvent>> events;
    Ref<EKCalendar> destination;
    bool toDate = false;
    NSDate date;
    int interval = 0;
    // Handed back at the end.
    EventOccurrenceKeySet removedKeys;
    // What a delete or move left where it was, and why.
    RemovalLeftovers leftovers{RemovalLeftovers::Items::Events,
                               typeOfWork == 7 ? RemovalLeftovers::Work::Move : RemovalLeftovers::Work::Remove};
    bool committed = true;
    std::optional<std::string> error;
};

void AllMyEventViewController::placeProgressDisplay() {
    if (progressBar) progressBar->setFrame(CGRectMake(60, 150, 210, 24));
    if (progressLabel) {
        progressLabel->setFrame(CGRectMake(60, 120, 210, 24));
        MyUtilities::fitProgressLabel(*progressLabel);
    }
}

// ---------------------------------------------------------------------------------------------
// The tools button and its sheet

void AllMyEventViewController::action(UIBarButtonItem*) {
    if (!checkAccessForButtons()) return;
    // The re-read leaves title order: the chosen order comes back before the rows are shown
    // again, so a row tap opens the event the row shows.
    retrieveAllEvents();
    if (typeOfSort == 0) sortByDate(nullptr);
    else sortByTitle(nullptr);
    tableView()->reloadData();
    shouldRemove = false;
    toolsSheet = UIActionSheet::make(NSLocalizedString("Please backup Calendars before deleting or moving."), this,
                                     NSLocalizedString("Cancel"), std::nullopt,
                                     {NSLocalizedString("Copy/Paste"), NSLocalizedString("Delete"), NSLocalizedString("Move"),
                                      NSLocalizedString("Dates Into Calendar"), NSLocalizedString("Custom Recurrence"),
                                      NSLocalizedString("Custom Alert")});
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (UINavigationController* nav = navigationController())
        toolsSheet->actionSheetStyle = (UIActionSheetStyle)nav->navigationBar()->barStyle;
    UIView* over = app && app->MyTabBarController ? app->MyTabBarController->view().get() : view().get();
    toolsSheet->showInView(over);
}

void AllMyEventViewController::openSetUpScreen(bool copy) {
    auto setUp = std::make_shared<MoveEventTableViewController>();
    // A move always uses the phone's interface.
    setUp->initWithNibNameBundle(copy && isTablet() ? "MoveEventTableViewController-iPad" : "MoveEventTableViewController",
                                 nullptr);
    setUp->allEventViewController = this;
    setUp->setTitle(NSLocalizedString(copy ? "Paste Event" : "Move Event"));
    UIViewController* from = navigationController();
    (from ? *from : static_cast<UIViewController&>(*this))
        .presentModalViewControllerAnimated(UINavigationController::withRootViewController(setUp), true);
}

void AllMyEventViewController::openSingleEventTool(bool recurrence) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    UIViewController* from = navigationController();
    UIViewController& presenter = from ? *from : static_cast<UIViewController&>(*this);
    if (app->selectedEvents.size() == 1) {
        const Ref<EKEvent> event = app->selectedEvents.front();
        const Ref<EKCalendar>& calendar = event ? event->calendar : nullptr;
        const bool allowed = calendar && calendar->allowsContentModifications() &&
                             (recurrence || (int)calendar->type() < 3);
        if (!allowed) {
            UIAlertView::make(NSLocalizedString("Not Allowed!"), "", nullptr, "OK")->show();
            return;
        }
        if (recurrence) {
            app->selectedEvents = std::vector<Ref<EKEvent>>{event};
            auto editor = std::make_shared<RecurrenceViewController>();
            editor->initWithStyle(UITableViewStyleGrouped);
            presentModalViewControllerAnimated(UINavigationController::withRootViewController(editor), true);
        } else {
            auto editor = std::make_shared<AlarmViewController>();
            editor->initWithStyle(UITableViewStyleGrouped);
            presenter.presentModalViewControllerAnimated(UINavigationController::withRootViewController(editor), true);
        }
        return;
    }
    if (ABAddressBookCreateWithOptionsAvailable()) {
        auto help = std::make_shared<MyAlertViewController>();
        help->setTypeOfAlert("event");
        help->initWithNibNameBundle("MyAlertViewController", nullptr);
        presentModalViewControllerAnimated(UINavigationController::withRootViewController(help), true);
    } else {
        UIAlertView::make(NSLocalizedString("Please select 1 event"), std::nullopt, nullptr, "OK")->show();
    }
    app->selectedEvents.clear();
    tableView()->reloadData();
}

void AllMyEventViewController::datesIntoCalendar() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // A fresh shared handle; the people and groups of the old one stay readable, and the old
    // handle's callback goes with it.
    if (ABAddressBookRef book = app->copyMyAddressBook()) {
        if (app->addressBook)
            ABAddressBookUnregisterExternalChangeCallback(app->addressBook, myAddressBookExternalChangeCallback,
                                                          const_cast<char*>(kQuillbookChangeCallbackContext));
        app->addressBook = book;
        ABAddressBookRegisterExternalChangeCallback(app->addressBook, myAddressBookExternalChangeCallback,
                                                    const_cast<char*>(kQuillbookChangeCallbackContext));
    }
    if (ABAddressBookGetAuthorizationStatusAvailable() &&
        ABAddressBookGetAuthorizationStatus() != kABAuthorizationStatusAuthorized) {
        app->showContactsAccessWarning(NSLocalizedString(kContactsWarning));
        std::weak_ptr<UIViewController> weakSelf = weak_from_this();
        ABAddressBookRequestAccessWithCompletion(app->addressBook, [weakSelf, this](bool granted, const NSError*) {
            if (!granted) return;
            dispatch_async(dispatch_get_main_queue(), [weakSelf, this] {
                if (!weakSelf.lock()) return;
                NSNotificationCenter::defaultCenter().postNotificationName("myAddressBookAccesssGrantedNotification", this);
                if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->reloadAfterContactsAccessGranted();
                tableView()->reloadData();
            });
        });
        return;
    }
    auto screen = std::make_shared<ContactDatesToCalendarViewController>();
    screen->initWithStyle(UITableViewStyleGrouped);
    UIViewController* from = navigationController();
    (from ? *from : static_cast<UIViewController&>(*this))
        .presentModalViewControllerAnimated(UINavigationController::withRootViewController(screen), true);
}

void AllMyEventViewController::actionSheetClickedButtonAtIndex(UIActionSheet* sheet, long index) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (sheet && sheet == styleAlertForEventConfirmation.get()) {
        if (index == 0) eventSpanOption = EKSpanThisEvent;
        else if (index == 1) eventSpanOption = EKSpanFutureEvents;
        else if (index != 10) return;
        startJob();
        return;
    }
    switch (index) {
    case 0: // Copy/Paste
        if (shouldRemove) {
            if (!(app && theUtilities && theUtilities->checkRepeatingEvents(app->selectedEvents))) eventSpanOption = EKSpanThisEvent;
            typeOfWork = 5;
            return;
        }
        typeOfWork = 5;
        openSetUpScreen(true);
        return;
    case 1: // Delete: the sheet's title is its only confirmation
        typeOfWork = 2;
        if (app && theUtilities && theUtilities->checkRepeatingEvents(app->selectedEvents)) {
            if (styleAlertForEventConfirmation) {
                if (UINavigationController* nav = navigationController())
                    styleAlertForEventConfirmation->actionSheetStyle = (UIActionSheetStyle)nav->navigationBar()->barStyle;
                UIView* over = app->MyTabBarController ? app->MyTabBarController->view().get() : view().get();
                styleAlertForEventConfirmation->showInView(over);
            }
            return;
        }
        eventSpanOption = EKSpanThisEvent;
        actionSheetClickedButtonAtIndex(styleAlertForEventConfirmation.get(), 10);
        return;
    case 2: // Move
        if (shouldRemove) {
            typeOfWork = 7;
            return;
        }
        openSetUpScreen(false);
        return;
    case 3:
        datesIntoCalendar();
        return;
    case 4:
    case 5:
        openSingleEventTool(index == 4);
        return;
    default:
        return;
    }
}

void AllMyEventViewController::deleteSelectedEventsToolBarAction() { actionSheetClickedButtonAtIndex(nullptr, 1); }

void AllMyEventViewController::duplicateSelectedEventsToolBarAction() { actionSheetClickedButtonAtIndex(nullptr, 0); }

void AllMyEventViewController::moveEventsToolBarAction() {
    shouldRemove = false;
    actionSheetClickedButtonAtIndex(nullptr, 2);
}

// ---------------------------------------------------------------------------------------------
// The job

void AllMyEventViewController::startJob() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    if (!app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
    auto job = std::make_shared<ToolsJob>(typeOfWork);
    job->span = eventSpanOption;
    job->store = app->eventStoreInDelegate;
    job->destination = destineCalendar;
    job->toDate = shouldMoveToDate && moveToEventStartDate;
    job->date = moveToEventStartDate.value_or(NSDate());
    job->interval = movingTimeInterval;
    // The snapshot: the selection holds each occurrence once; with the future span a series is
    // handled once, from its earliest checked occurrence.
    std::map<std::string, size_t> seriesAt;
    for (const Ref<EKEvent>& event : app->selectedEvents.events()) {
        if (!event) continue;
        if (job->span == EKSpanFutureEvents && event->repeats()) {
            const std::string id = event->eventIdentifier().value_or("");
            auto found = seriesAt.find(id);
            if (found != seriesAt.end()) {
                if (event->occurrenceDate() < job->events[found->second]->occurrenceDate()) job->events[found->second] = event;
                continue;
            }
            seriesAt.emplace(id, job->events.size());
        }
        job->events.push_back(event);
    }
    // The job refreshes, changes and removes objects of its own: the rows go on drawing the
    // events eventsArray holds while it runs.
    for (Ref<EKEvent>& event : job->events) event = std::make_shared<EKEvent>(*event);
    job_ = job;
    if (job->typeOfWork == 2) isRemovingNow = true;
    auto self = std::static_pointer_cast<AllMyEventViewController>(shared_from_this());
    NSThread::detachNewThread([self] { self->performAction(); });
    setDuplicateTabEnabled(*app, false);
    if (progressBar) {
        progressBar->setProgress(0);
        progressBar->setHidden(false);
    }
    if (progressLabel) {
        progressLabel->setText(NSLocalizedString("Please wait ..."));
        progressLabel->setHidden(false);
    }
    progressShowing = !progressShowing;
    app->showActivityViewer();
}

void AllMyEventViewController::performAction() {
    const int work = job_ ? job_->typeOfWork : 0;
    if (work == 5 || work == 7) moveEvents();
    else if (work == 2) deleteSelectedEvents();
    auto self = std::static_pointer_cast<AllMyEventViewController>(shared_from_this());
    performSelectorOnMainThread([self] { self->action(); }, false);
}

namespace {

// Posted when the whole percent the label shows changes (at most 101 times a job).
void postProgress(const std::shared_ptr<AllMyEventViewController>& self, size_t done, size_t total) {
    if (done > 1 && done < total && (done * 100 / total) == ((done - 1) * 100 / total)) return;
    const float progress = total == 0 ? 1.0f : float(done) / float(total);
    performSelectorOnMainThread([self, progress] {
        self->floatProgressView = progress;
        self->updateProgressView();
    }, false);
}

// One commit for the whole job; a refused one drops every pending change of the job.
void commitJob(EKEventStore& store, bool& committed, std::optional<std::string>& error) {
    NSError failure;
    committed = store.commit(&failure);
    if (committed) {
        store.commit(); // nothing is pending any more
        return;
    }
    error = failure.localizedDescription;
    store.reset();
}

} // namespace

void AllMyEventViewController::moveEvents() {
    ToolsJob& job = *job_;
    EKEventStore& store = *job.store;
    auto self = std::static_pointer_cast<AllMyEventViewController>(shared_from_this());
    const size_t count = job.events.size();
    for (size_t i = 0; i < count; ++i) {
        postProgress(self, i + 1, count);
        const Ref<EKEvent>& source = job.events[i];
        // Removed, or changed elsewhere meanwhile: skipped. One this store changed since is read
        // again; an unchanged one already holds what is stored.
        if (!source->refreshIfStale()) continue;
        const bool sourceWritable = source->calendar && source->calendar->allowsContentModifications();
        // A move never copies what it cannot remove; what it leaves is told at the end.
        if (job.typeOfWork == 7 && !sourceWritable) {
            if (source->calendar) job.leftovers.keptInCalendar(*source->calendar);
            continue;
        }
        auto copy = EKEvent::eventWithEventStore(job.store);
        copy->title = source->title;
        copy->location = source->location;
        copy->calendar = destinationFor(*source, job.destination, store);
        copy->notes = source->notes;
        copy->setAlarms(source->alarms()); // copies of their own
        copy->allDay = source->allDay;
        if (job.span == EKSpanFutureEvents) copy->setRecurrenceRules(source->recurrenceRules());
        else copy->setRecurrenceRules({});
        copy->availability = source->availability;
        if (job.toDate) {
            copy->startDate = job.date;
            copy->endDate = job.date.dateByAddingTimeInterval(source->endDate.timeIntervalSinceDate(source->startDate));
        } else {
            copy->startDate = source->startDate.dateByAddingTimeInterval(job.interval);
            copy->endDate = source->endDate.dateByAddingTimeInterval(job.interval);
        }
        // The series' extra occurrences from this one on go along, moved as it is.
        if (job.span == EKSpanFutureEvents) {
            const NSTimeInterval shift = copy->startDate.timeIntervalSinceDate(source->startDate);
            for (const auto& [start, end] : source->seriesExtraDates())
                if (source->occurrenceDate() < start)
                    copy->editRecord().copiedExtraDates.emplace_back(start.dateByAddingTimeInterval(shift),
                                                         end ? std::optional<NSDate>(end->dateByAddingTimeInterval(shift))
                                                             : std::nullopt);
        }
        NSError error;
        const bool saved = store.saveEventSpanCommitError(copy, job.span, false, &error);
        if (job.typeOfWork != 7) continue;
        if (!saved) {
            job.leftovers.failed(error.localizedDescription);
            continue;
        }
        if (source->hasRecurrenceRules() && job.span == EKSpanThisEvent) {
            source->setRecurrenceRules({});
            store.saveEventSpanCommitError(source, EKSpanThisEvent, false);
        }
        if (!store.removeEventSpanCommitError(source, job.span, false, &error) && error.code != EKErrorObjectNotFound)
            job.leftovers.failed(error.localizedDescription);
    }
    commitJob(store, job.committed, job.error);
}

void AllMyEventViewController::deleteSelectedEvents() {
    ToolsJob& job = *job_;
    EKEventStore& store = *job.store;
    auto self = std::static_pointer_cast<AllMyEventViewController>(shared_from_this());
    const size_t count = job.events.size();
    for (size_t i = 0; i < count; ++i) {
        postProgress(self, i + 1, count);
        const Ref<EKEvent>& event = job.events[i];
        // The key of the row it came from, taken before the event is detached.
        const EKEvent::OccurrenceKey key = event->occurrenceKey();
        if (!event->refresh()) continue;
        if (!event->calendar) continue;
        // Skipped, and told at the end.
        if (!event->calendar->allowsContentModifications()) {
            job.leftovers.keptInCalendar(*event->calendar);
            continue;
        }
        if (event->hasRecurrenceRules() && job.span == EKSpanThisEvent) {
            event->setRecurrenceRules({});
            store.saveEventSpanCommitError(event, EKSpanThisEvent, false);
        }
        NSError error;
        if (store.removeEventSpanCommitError(event, job.span, false, &error)) job.removedKeys.insert(key);
        else if (error.code != EKErrorObjectNotFound) job.leftovers.failed(error.localizedDescription);
    }
    commitJob(store, job.committed, job.error);
    if (!job.committed) job.removedKeys.clear();
}

void AllMyEventViewController::updateProgressView() {
    if (progressBar) progressBar->setProgress(floatProgressView);
    if (progressLabel)
        MyUtilities::setProgressLabelText(*progressLabel, NSLocalizedString("Please wait ...") +
                                                              stringWithFormat(" %i%%", int(floatProgressView * 100)));
}

void AllMyEventViewController::action() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const std::shared_ptr<ToolsJob> job = std::move(job_);
    if (job) {
        // The deleted rows leave the list in one pass over their keys.
        if (!job->removedKeys.empty())
            std::erase_if(eventsArray, [&](const Ref<EKEvent>& e) { return e && job->removedKeys.count(e->occurrenceKey()); });
        if (app) app->selectedEvents.clear();
        if (job->typeOfWork == 5 || job->typeOfWork == 7) shouldRemove = false;
        if (job->typeOfWork == 2) isRemovingNow = false;
    }
    if (progressShowing) {
        if (app) setDuplicateTabEnabled(*app, true);
        if (progressBar) progressBar->setHidden(true);
        if (progressLabel) progressLabel->setHidden(true);
        tableView()->reloadData();
        if (app) app->hideActivityViewer();
    }
    progressShowing = !progressShowing;
    if (job && !job->committed)
        UIAlertView::make(NSLocalizedString("The events could not be saved."), job->error.value_or(""), nullptr, "OK")->show();
    else if (job)
        job->leftovers.showAlert();
}
