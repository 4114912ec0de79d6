/*
 * Finds duplicate reminders and, after a confirmation, removes them, with the results in a table.
 * A fetch fills eventsArray, Find scans a snapshot of it on a worker thread, and its matches land
 * in duplicatedRemindersArray, which Remove then snapshots and hands to a second job. Workers read
 * the snapshots and post their results to the main thread, where the arrays behind the table are
 * changed and action() closes the job. While progressShowing is set, store changes are only noted,
 * and they are handled once the job has ended.
 */
#include "reminders/BV_CleanReminderTableViewController.h"

#include <algorithm>
#include <unordered_set>
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "eventkit/EKEventStore.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSString.h"
#include "foundation/NSThread.h"
#include "reminders/BV_DuplicateReminderRule.h"
#include "reminders/BV_ReminderRemoval.h"
#include "reminders/BV_ReminderTabs.h"
#include "reminders/BV_ReminderListViewController.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UIImage.h"
#include "uikit/UIImageView.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBarController.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UITableViewCell.h"

namespace {

const char kAccessWarning[] =
    "App needs permission to access your Reminders.\n Please go to iPhone Settings, then Privacy > Reminders, turn on this app.";

} // namespace

BV_CleanReminderTableViewController::~BV_CleanReminderTableViewController() {
    // The observer's block holds a bare this, so it must be gone before the object is.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    // The sheet may outlive this controller and would otherwise call a delegate that no longer
    // exists.
    if (confirmationSheet) confirmationSheet->delegate = nullptr;
}

void BV_CleanReminderTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Delete"));
    tabBarItem()->image = UIImage::imageNamed("reminders");
}

void BV_CleanReminderTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    findButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Find"), UIBarButtonItemStylePlain,
                                                [this](UIBarButtonItem*) { findDuplicatedReminders(); }, this);
    cleanButton = UIBarButtonItem::itemWithTitle(NSLocalizedString("Remove"), UIBarButtonItemStylePlain,
                                                 [this](UIBarButtonItem*) { cleanDuplicatedReminders(); }, this);
    navigationItem()->setRightBarButtonItem(findButton);
    navigationItem()->setLeftBarButtonItem(cleanButton);
    theUtilities = std::make_shared<BV_MyUtilities>();
    duplicatedRemindersArray.clear();
    eventsArray.clear();

    fillStoreSlot();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const Ref<EKEventStore> store = BV_ReminderTabs::store();
    if (EKEventStore::authorizationStatusForEntityType(EKEntityTypeReminder) == EKAuthorizationStatusAuthorized) {
        retrieveAllReminders();
    } else {
        if (app) app->showStoreAccessWarning(accessWarning(), EKEntityTypeReminder);
        if (store) {
            // The answer may come on another thread and after the screen is gone. The weak pointer
            // is therefore tested on the main thread before this is used.
            std::weak_ptr<UIViewController> weakSelf = weak_from_this();
            store->requestAccessToEntityTypeCompletion(EKEntityTypeReminder, [weakSelf, this](bool granted, const NSError*) {
                if (!granted) return;
                dispatch_async(dispatch_get_main_queue(), [weakSelf, this] {
                    if (weakSelf.lock()) accessGranted();
                });
            });
        }
    }

    // Observes this one store only, so changes announced by other store objects do not trigger a
    // fetch here.
    if (store)
        NSNotificationCenter::defaultCenter().addObserver(this, EKEventStoreChangedNotification, store.get(),
                                                          [this](const NSNotification&) { storeChanged(); });
    // Replaces the "Delete" title in the navigation bar; the title set in initWithStyle was for
    // the tab.
    navigationItem()->title = NSLocalizedString("Duplicates");
    progressShowing = false;

    BV_ReminderTabs::addProgressDisplay(*tableView(), progressBar, progressLabel);
}

std::string BV_CleanReminderTableViewController::accessWarning() const { return NSLocalizedString(kAccessWarning); }

std::string BV_CleanReminderTableViewController::confirmationTitle() const {
    return NSLocalizedString("Please backup Reminders before removing.\nChoose OK to start removing");
}

void BV_CleanReminderTableViewController::fillStoreSlot() { BV_ReminderTabs::fillStoreSlot(); }

void BV_CleanReminderTableViewController::accessGranted() {
    // A grant during a job waits for its end, like a store change.
    if (progressShowing) {
        changeWaitingForJob_ = true;
        return;
    }
    // Refreshed before the fetch, because the store was opened without permission and may not know
    // the lists yet.
    if (const Ref<EKEventStore> store = BV_ReminderTabs::store()) store->refreshSourcesIfNecessary();
    retrieveAllReminders();
    tableView()->reloadData();
}

void BV_CleanReminderTableViewController::didReceiveMemoryWarning() {
    UITableViewController::didReceiveMemoryWarning();
    // The removal job is given the address of this flag, so a warning that comes while it runs can
    // reach the worker.
    isMemoryWarning = true;
}

// ---------------------------------------------------------------------------------------------
// Fetch and store changes

void BV_CleanReminderTableViewController::retrieveAllReminders() {
    const Ref<EKEventStore> store = BV_ReminderTabs::store();
    if (!store) return;
    predicate = store->predicateForRemindersInCalendars(store->calendarsForEntityType(EKEntityTypeReminder));
    // Emptied at once, so the table has no reminders to count until installFetch brings the new
    // ones.
    eventsArray.clear();
    // Fetches are numbered: only the latest one's reminders are installed.
    const long number = ++fetchesStarted_;
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    store->fetchRemindersMatchingPredicateCompletion(predicate, [weakSelf, this, number](std::vector<Ref<EKReminder>> found) {
        // The fetch may complete on any thread; the reminders are moved over to the main thread,
        // where the table reads them.
        performSelectorOnMainThread([weakSelf, this, number, found = std::move(found)]() mutable {
            if (weakSelf.lock()) installFetch(number, std::move(found));
        }, false);
    });
}

void BV_CleanReminderTableViewController::installFetch(long number, std::vector<Ref<EKReminder>> reminders) {
    // Drops an overtaken fetch and a second delivery of the same one. If fetch 2 was started
    // before fetch 1 answers, number 1 is below fetchesStarted_ and is ignored, whichever arrives
    // first.
    if (number < fetchesStarted_ || number <= fetchInstalled_) return;
    fetchInstalled_ = number;
    // By completion date, those without one first, otherwise in fetch order.
    std::stable_sort(reminders.begin(), reminders.end(), [](const Ref<EKReminder>& a, const Ref<EKReminder>& b) {
        const std::optional<NSDate>& x = a->completionDate();
        const std::optional<NSDate>& y = b->completionDate();
        // Nothing sorts before a reminder without a date, so two undated ones count as equal and
        // keep their fetch order. Completed 5 May, open, completed 2 May becomes open, 2 May, 5
        // May.
        if (!y) return false;
        if (!x) return true;
        return *x < *y;
    });
    eventsArray = std::move(reminders);
    if (isViewLoaded()) tableView()->reloadData();
    // Find was pressed while the fetch was running. The flag is cleared first, so that a later
    // fetch does not start another scan.
    if (findAfterFetch_) {
        findAfterFetch_ = false;
        beginFind();
    }
}

void BV_CleanReminderTableViewController::storeChanged() {
    if (holdsStoreChanges()) return;
    // A job works on snapshots and its result is about to change the arrays, so a refetch in the
    // middle would clash with it. action() calls this method again once the job is over.
    if (progressShowing) {
        changeWaitingForJob_ = true;
        return;
    }
    // The marked reminders may be changed or gone in the store, so they must be found anew before
    // they can be removed.
    duplicatedRemindersArray.clear();
    retrieveAllReminders();
    if (isViewLoaded()) tableView()->reloadData();
    tellListTabOfStoreChange();
}

void BV_CleanReminderTableViewController::tellListTabOfStoreChange() {
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
        if (app->theReminderListViewController) app->theReminderListViewController->storeChanged();
}

// ---------------------------------------------------------------------------------------------
// Jobs

void BV_CleanReminderTableViewController::setTabsEnabled(bool enabled, int) {
    if (findButton) findButton->enabled = enabled;
    if (cleanButton) cleanButton->enabled = enabled;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // The list tab is locked together with the two buttons, so the user cannot open it and edit
    // reminders under a running job.
    if (app && app->theReminderListViewController) app->theReminderListViewController->tabBarItem()->enabled = enabled;
}

void BV_CleanReminderTableViewController::startJob(int code) {
    // Set before the thread starts, because performAction reads it there to choose the work.
    typeOfWork = code;
    NSThread::detachNewThread([this] { performAction(); });
    setTabsEnabled(false, code);
    if (progressBar) progressBar->setHidden(false);
    if (progressLabel) progressLabel->setHidden(false);
    // May come after the thread has started: the worker's action() is queued for the main thread,
    // which is busy here until this method returns, so it finds the flag set. This holds only if
    // startJob is called on the main thread.
    progressShowing = true;
}

void BV_CleanReminderTableViewController::findDuplicatedReminders() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const Ref<EKEventStore> store = BV_ReminderTabs::store();
    // Asking for permission does not stop the search; it goes on with the reminders at hand, and
    // only a refusal brings the warning.
    if (store && EKEventStore::authorizationStatusForEntityType(EKEntityTypeReminder) != EKAuthorizationStatusAuthorized) {
        store->requestAccessToEntityTypeCompletion(EKEntityTypeReminder, [warning = accessWarning()](bool granted, const NSError*) {
            if (granted) return;
            dispatch_async(dispatch_get_main_queue(), [warning] {
                if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
                    app->showWarningMessage1AndMsg2(warning, "");
            });
        });
    }
    (void)app;
    // A fetch on its way: the scan starts once its reminders are in.
    if (isFetching()) {
        // progressShowing stays false here, so a store change in the meantime still starts a newer
        // fetch. The scan then begins with that one, since installFetch ignores the older.
        findAfterFetch_ = true;
        setTabsEnabled(false, kFind);
        if (progressBar) progressBar->setHidden(false);
        if (progressLabel) progressLabel->setHidden(false);
        return;
    }
    beginFind();
}

void BV_CleanReminderTableViewController::beginFind() {
    // The scan compares the reminders as they stand now.
    duplicatedRemindersArray.clear();
    // The values are made from the snapshot in the same order, so an index marked by the scan fits
    // both. They also read the reminders' texts, so the snapshot has to live at least as long as
    // they do.
    findSnapshot_ = eventsArray;
    findValues_ = BV_ReminderValues::ofReminders(findSnapshot_);
    startJob(kFind);
}

void BV_CleanReminderTableViewController::cleanDuplicatedReminders() {
    if (duplicatedRemindersArray.empty()) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    confirmationSheet = UIActionSheet::make(confirmationTitle(), this, NSLocalizedString("Cancel"), NSLocalizedString("OK"));
    confirmationSheet->actionSheetStyle = UIActionSheetStyleDefault;
    // Shown over the whole tab bar controller where there is one, so that the tab bar does not
    // cover the sheet's lower edge.
    confirmationSheet->showInView(app && app->MyTabBarController ? app->MyTabBarController->view().get()
                                                                 : view().get());
}

void BV_CleanReminderTableViewController::actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) {
    // Only index 0 of the sheet made last starts the removal; every other button closes it without
    // effect.
    if (&actionSheet != confirmationSheet.get() || buttonIndex != 0) return;
    // The worker goes through this copy, while the table keeps showing duplicatedRemindersArray
    // until the job posts its result.
    removalSnapshot_ = duplicatedRemindersArray;
    isRemovingNow = true;
    startJob(kRemove);
}

void BV_CleanReminderTableViewController::performAction() {
    if (typeOfWork == kRemove) doActualCleanWork();
    else if (typeOfWork == kFind) doActualFindWork1();
    // Queued after the result block of the job, so the arrays are already up to date when action()
    // reloads the table.
    performSelectorOnMainThread([this] { action(); }, false);
}

void BV_CleanReminderTableViewController::postProgress(size_t done, size_t total, bool wait) {
    progressDone_ = done;
    progressTotal_ = total;
    // An empty job gives 0 instead of a division by zero; 25 of 200 gives 0.125.
    floatProgressView = total == 0 ? 0.0f : float(done) / float(total);
    // With wait set, the worker stands still until the bar is drawn, as removal does. The scan
    // does not wait, so several queued updates may all show the latest figures.
    performSelectorOnMainThread([this] { updateProgressView(); }, wait);
}

void BV_CleanReminderTableViewController::doActualFindWork1() {
    isMemoryWarning = false;
    std::vector<size_t> marked =
        BV_DuplicateReminderRule::scan(findValues_, [this](size_t done, size_t total) { postProgress(done, total, false); });
    std::vector<Ref<EKReminder>> found;
    found.reserve(marked.size());
    // The scan answers with positions, which are turned back into reminders through the snapshot
    // they were counted in.
    for (size_t i : marked) found.push_back(findSnapshot_[i]);
    // Handed over on the main thread, because the table reads duplicatedRemindersArray there.
    performSelectorOnMainThread([this, found = std::move(found)]() mutable {
        duplicatedRemindersArray = std::move(found);
        findValues_.clear(); // before the reminders whose texts they read
        findSnapshot_.clear();
    }, false);
}

void BV_CleanReminderTableViewController::doActualCleanWork() {
    const Ref<EKEventStore> store = BV_ReminderTabs::store();
    std::vector<Ref<EKReminder>> removed;
    // Started afresh for each job. The worker fills jobLeftovers_, and the block below moves it to
    // removalLeftovers_, which only the main thread uses.
    jobLeftovers_ = RemovalLeftovers(RemovalLeftovers::Items::Reminders, RemovalLeftovers::Work::Remove);
    if (store) removed = removeMarked(*store);
    performSelectorOnMainThread([this, removed = std::move(removed), leftovers = std::move(jobLeftovers_)] {
        removalLeftovers_ = leftovers;
        // Removed reminders are recognised by address, not by content, so an equal reminder that
        // was kept stays in eventsArray. The block owns the removed ones, which keeps their
        // addresses valid during the comparison.
        std::unordered_set<const EKReminder*> gone;
        for (const Ref<EKReminder>& r : removed) gone.insert(r.get());
        std::erase_if(eventsArray, [&](const Ref<EKReminder>& r) { return gone.count(r.get()) != 0; });
        // Emptied entirely, including reminders that could not be removed; a new Find is needed to
        // mark those again.
        duplicatedRemindersArray.clear();
        removalSnapshot_.clear();
    }, false);
}

std::vector<Ref<EKReminder>> BV_CleanReminderTableViewController::removeMarked(EKEventStore& store) {
    // Runs on the worker thread and answers the reminders that were removed, while those that
    // stayed are recorded in jobLeftovers_.
    return BV_ReminderRemoval::removeReminders(store, removalSnapshot_,
                                               [this](size_t done, size_t total) { postProgress(done, total, true); },
                                               &isMemoryWarning, "BV_CleanReminderTableViewController", {},
                                               &jobLeftovers_);
}

void BV_CleanReminderTableViewController::updateProgressView() {
    const float fraction = floatProgressView;
    if (progressBar) progressBar->setProgress(fraction);
    if (progressLabel)
        MyUtilities::setProgressLabelText(*progressLabel, BV_ReminderTabs::progressText(progressDone_, progressTotal_));
}

void BV_CleanReminderTableViewController::action() {
    if (progressShowing) {
        setTabsEnabled(true, 0);
        if (progressBar) progressBar->setHidden(true);
        if (progressLabel) progressLabel->setHidden(true);
        isRemovingNow = false;
        // Must be false before the waiting change is handled below, or storeChanged would only
        // note it once more.
        progressShowing = false;
        if (isViewLoaded()) tableView()->reloadData();
        // The summary row counts what went; the alert names what stayed.
        if (typeOfWork == kRemove) {
            removalLeftovers_.showAlert();
            // Emptied after the alert, so the next removal does not report the same leftovers
            // again.
            removalLeftovers_ = RemovalLeftovers(RemovalLeftovers::Items::Reminders, RemovalLeftovers::Work::Remove);
        }
        // What changed while the job ran.
        if (changeWaitingForJob_) {
            changeWaitingForJob_ = false;
            // This clears the duplicates just found and fetches again, as the scan's result may no
            // longer match the store.
            storeChanged();
        }
        return;
    }
    setTabsEnabled(false, 0);
    if (progressBar) progressBar->setProgress(floatProgressView);
    progressShowing = true;
}

// ---------------------------------------------------------------------------------------------
// The rule on store reminders

bool BV_CleanReminderTableViewController::isDateComponent1EqualsToDateComponent2(const NSDateComponents& a,
                                                                                const NSDateComponents& b) {
    return BV_DuplicateReminderRule::isDateComponent1EqualsToDateComponent2(a, b);
}
bool BV_CleanReminderTableViewController::isDupCompareCompletionForReminder1AndReminder2(const EKReminder& a,
                                                                                        const EKReminder& b) {
    // Makes the values of both reminders for this one comparison, as do the two methods below; the
    // scan avoids that cost by using the values beginFind made once for all.
    return BV_DuplicateReminderRule::isDupCompareCompletionForReminder1AndReminder2(BV_ReminderValues::of(a),
                                                                                    BV_ReminderValues::of(b));
}
bool BV_CleanReminderTableViewController::is1_andOnly1ReminderIsEmptyAnd(const EKReminder& a, const EKReminder& b) {
    return BV_DuplicateReminderRule::is1_andOnly1ReminderIsEmptyAnd(BV_ReminderValues::of(a), BV_ReminderValues::of(b));
}
bool BV_CleanReminderTableViewController::isReminderDuplicatedWithReminder(const EKReminder& first,
                                                                          const EKReminder& second) {
    return BV_DuplicateReminderRule::isReminderDuplicatedWithReminder(BV_ReminderValues::of(first),
                                                                      BV_ReminderValues::of(second));
}

// ---------------------------------------------------------------------------------------------
// The table

long BV_CleanReminderTableViewController::numberOfSectionsInTableView(UITableView&) { return 1; }

long BV_CleanReminderTableViewController::tableViewNumberOfRowsInSection(UITableView&, long) {
    // Row 0 is the summary, so three duplicates make four rows and row 3 shows the one at index 2.
    return (long)duplicatedRemindersArray.size() + 1;
}

Ref<UITableViewCell> BV_CleanReminderTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                        NSIndexPath indexPath) {
    static const std::string kIdentifier = "Cell";
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, kIdentifier);
    // A reused cell still carries its last content. Everything is wiped first, because the summary
    // has no images and a reminder without priority sets no accessory view.
    cell->imageView()->setImage(nullptr);
    cell->setAccessoryView(nullptr);
    cell->textLabel()->setText("");
    cell->detailTextLabel()->setText("");
    const long row = indexPath.row;
    if (row == 0) {
        if (!eventsArray.empty())
            cell->textLabel()->setText(NSLocalizedString("Reminders") + " : " +
                                       stringWithFormat("%i", (int)eventsArray.size()));
        if (!duplicatedRemindersArray.empty())
            cell->detailTextLabel()->setText(NSLocalizedString("Duplicate Reminders") + " : " +
                                             stringWithFormat("%i", (int)duplicatedRemindersArray.size()));
        return cell;
    }
    // A row beyond the list or an empty slot gives a blank cell; tableViewHeightForRowAtIndexPath
    // makes the same test and answers 44 for it.
    if (row > (long)duplicatedRemindersArray.size() || !duplicatedRemindersArray[size_t(row - 1)]) return cell;
    const EKReminder& reminder = *duplicatedRemindersArray[size_t(row - 1)];
    cell->textLabel()->setText(reminder.title);
    cell->detailTextLabel()->setText(detailOfReminder(reminder));
    // No limit on lines, since the detail holds the due date followed by the notes, which may have
    // several lines of their own.
    cell->detailTextLabel()->numberOfLines = 0;
    cell->imageView()->setImage(UIImage::imageNamed(reminder.isCompleted() ? "Alpha-CheckboxDone-N"
                                                                           : "Alpha-CheckboxInactive-N"));
    const char* priorityImage = priorityImageName(reminder.priority);
    if (priorityImage) cell->setAccessoryView(std::make_shared<UIImageView>(UIImage::imageNamed(priorityImage)));
    return cell;
}

std::string BV_CleanReminderTableViewController::detailOfReminder(const EKReminder& reminder) const {
    std::string detail;
    if (reminder.dueDateComponents)
        if (std::optional<NSDate> due = reminder.dueDateComponents->date()) {
            NSDateFormatter formatter;
            formatter.setDateFormat("yyyy-MM-dd HH:mm");
            detail = formatter.stringFromDate(*due) + "\n";
        }
    if (reminder.notes) detail += *reminder.notes;
    return detail;
}

const char* BV_CleanReminderTableViewController::priorityImageName(NSInteger priority) const {
    // Reminder priorities run from 1, the highest, to 9, the lowest, with 0 for none. So 1 to 4
    // take "priority3", 5 takes "priority2", 6 and up take "priority1", and 0 has no image.
    return priority >= 1 && priority <= 4 ? "priority3"
           : priority == 5                ? "priority2"
           : priority >= 6                ? "priority1"
                                          : nullptr;
}

CGFloat BV_CleanReminderTableViewController::tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
    const long row = indexPath.row;
    if (row == 0 || row > (long)duplicatedRemindersArray.size() || !duplicatedRemindersArray[size_t(row - 1)]) return 44;
    const EKReminder& reminder = *duplicatedRemindersArray[size_t(row - 1)];
    // Grows with what the reminder has: alarms, a repeat rule and notes together give 56 + 12 + 12
    // = 80, notes alone 44 + 12 = 56.
    CGFloat height = reminder.hasAlarms() ? 56 : 44;
    if (reminder.hasRecurrenceRules()) height += 12;
    if (reminder.hasNotes()) height += 12;
    return height;
}

void BV_CleanReminderTableViewController::tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath) {}
