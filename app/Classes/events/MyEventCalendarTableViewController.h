#pragma once
// The duplicate-events tab: finds and removes duplicate events in a date range.
//
// The finder and remover (MyEventCalendarTableViewController+Finder.cpp) work on the tab's
// worker thread over a snapshot taken on the main thread when the job starts: the scan reads
// `jobEvents` and writes `jobMarked`, the removal reads `jobMarked` and writes `jobRemoved`.
// The main thread installs the outcome into `duplicatedEventArray` and `eventsArray` when the
// job ends, so nothing the worker reads changes under it. `jobEvents` views the list itself,
// without a copy: a new list taken while a job runs leaves the viewed one aside, whole, until
// the job's end.
//
// Find reads the range again before it offers the find, and the end of a find checks that the
// events are still those it looked through. Either takes the list as it stands, without a
// fetch, when the list is known to be what a fetch would read: the range and the device's zones
// are those of the list's fetch, no EKEventStoreChangedNotification has come since that fetch,
// and the store's read mark (which reads PRAGMA data_version at the call) is the one taken
// before it. Otherwise it fetches.
//
// A find's outcome is shown only for the events as they are at its end: when another
// application changed the events meanwhile, the find runs again over what was fetched; when
// they change during every one of several finds in a row, the tab tells the user and shows what
// was fetched, with no marks.
#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "Classes/RemovalLeftovers.h"
#include "Classes/events/SelectDateViewController.h"
#include "eventkit/EKEvent.h"
#include "eventkit/EKEventStore.h"
#include "eventkit/EKTypes.h"
#include "foundation/NSDate.h"
#include "foundation/NSPredicate.h"
#include "foundation/Ref.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UILabel.h"
#include "uikit/UIProgressView.h"
#include "uikit/UITableViewController.h"

class MyEventCalendarTableViewController : public UITableViewController,
                                           public UIActionSheetDelegate,
                                           public SelectDateViewControllerDelegate {
public:
    enum : int { kFind = 1, kRemove = 2 };
    ~MyEventCalendarTableViewController() override;
    void init() override;

    // ---- The screen ----

    // EKEventStoreChangedNotification of the shared store; also sent by code. While idle it
    // refetches, and empties the marks unless the events in the range are as they were (the
    // change was taken in already, or lies outside the range); during a scan it is left to the
    // scan's end, which fetches again; during a removal it is ignored.
    void storeChanged();
    // The prompt: the range's start and end "yyyy/MMM/dd", "-", " " and the zone's short name.
    void updatePrompt();
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewDidAppear(bool animated) override;
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    unsigned supportedInterfaceOrientations() override;
    void didReceiveMemoryWarning() override;
    // The end of a job (main thread).
    void action();
    // The worker thread's entry.
    void performAction();
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    void cleanDuplicatedEvents();   // "Remove"
    void findDuplicatedEvents_1();  // "Find"
    void findDuplicatedEvents();    // starts the find job
    // A new start date was stored: refetches over the new range and updates the prompt, or,
    // while a job runs, once it has ended. Also sent by the Settings tab.
    void startDateWasPicked();
    // The start date picked through "Start Date".
    void selectDateDidFinishSelectedDate(SelectDateViewController& picker, NSDate selectedDate) override;

    Ref<EKEventStore> eventStore;
    bool progressShowing = false;
    Ref<UIBarButtonItem> findButton;
    Ref<UIBarButtonItem> cleanButton;
    int typeOfWork = 0;
    Ref<UIProgressView> progressBar;
    Ref<UILabel> progressLabel;
    Ref<UIActionSheet> styleAlertForEventConfirmation; // the span sheet
    bool showStyleAlertForEventConfirmation = false;
    Ref<UIActionSheet> theAlertFindAndDate;            // the Find sheet
    Ref<UIActionSheet> confirmationSheet;

    // ---- Finder and remover ----

    // Settles the search range, fetches every event in it from all calendars of the shared
    // store into eventsArray and sorts them by start (main thread).
    void retrieveAllEvents();
    // The same fetch, handed back instead of filling eventsArray.
    std::vector<Ref<EKEvent>> fetchEventsOfTheRange();
    // Sorts a fetch by start as retrieveAllEvents does: EKEvent::compareStartDateWithEvent,
    // events of one start kept in the order they came.
    static void sortByStart(std::vector<Ref<EKEvent>>& events);
    // Find's read of the range: retrieveAllEvents, unless eventsArray is known to hold what it
    // would read (see the top of this file). Answers whether it fetched.
    bool retrieveAllEventsForFind();
    // Whether eventsArray holds what a fetch of the range would read now, by the rule above.
    bool eventsArrayIsCurrent();
    // Whether two fetches hold the same occurrences with the same values the duplicate rule
    // reads (and the same modification dates), in whatever order.
    static bool sameEventsForTheFind(const std::vector<Ref<EKEvent>>& a, const std::vector<Ref<EKEvent>>& b);
    // The finds in a row that may follow one the user started, each because the events changed
    // during the one before.
    static constexpr int kFindsAgain = 3;
    // YES when both dates have the same year, month, day, hour and minute in the current
    // calendar; seconds do not count.
    static bool compareDatesAndDate2(NSDate date1, NSDate date2);
    // The duplicate test; `first` is the earlier event of the scan.
    bool isEventDuplicatedWithEvent(const EKEvent& first, const EKEvent& second) const;
    // The scan over jobEvents: marks duplicates into jobMarked, at most 101 (worker thread).
    void doActualFindWork1();
    // An earlier scan that no job runs: every unmarked event against every event of jobEvents.
    void doActualFindWork();
    // The removal of jobMarked from the job's store; removed occurrences go to jobRemoved
    // (worker thread).
    void doActualCleanWork();
    // YES when both lists hold the same occurrences, each as often.
    static bool compareArrayAndArray(const std::vector<Ref<EKEvent>>& array1,
                                     const std::vector<Ref<EKEvent>>& array2);

    // Main thread, at a job's start: the snapshot the worker reads.
    void takeJobSnapshot();
    // Main thread, at a job's end: the scan's marks become the marked list; the removed
    // occurrences leave eventsArray in one pass, the marked list is emptied and what stayed is
    // kept in removalLeftovers.
    void installFindResult();
    void installCleanResult();

    std::optional<NSDate> startDateOfRange;
    std::optional<NSDate> endDateOfRange;
    Ref<NSPredicate> predicate;
    std::vector<Ref<EKEvent>> eventsArray;          // sorted by start
    std::vector<Ref<EKEvent>> duplicatedEventArray; // in marking order, at most 101
    EKSpan eventSpanOption = EKSpanThisEvent;
    std::atomic<float> floatProgressView{0};
    std::atomic<size_t> progressDone_{0}, progressTotal_{0};
    std::atomic<bool> isRemovingNow{false};
    std::atomic<bool> isMemoryWarning{false};

    // The job's snapshot and outcome, handed over through the main queue. jobEvents is the list
    // as it stood at the job's start (eventsArray then, or what it was set to).
    Ref<EKEventStore> jobStore;
    std::span<const Ref<EKEvent>> jobEvents;
    std::vector<Ref<EKEvent>> jobMarked;
    struct RemovedOccurrence {
        EKEvent::OccurrenceKey key;
        bool laterOnesToo; // removed with the future span: the later occurrences went along
    };
    std::vector<RemovedOccurrence> jobRemoved;
    // What the removal left, and why.
    RemovalLeftovers jobLeftovers = freshLeftovers();
    // The last removal's, installed at its end; its alert shows then.
    RemovalLeftovers removalLeftovers = freshLeftovers();
    static RemovalLeftovers freshLeftovers();

    // Shows floatProgressView (main thread).
    virtual void updateProgressView();

    Ref<MyUtilities> theUtilities;

private:
    void postProgress(size_t done, size_t total, bool waitUntilDone);
    void startJob();
    void setJobControlsEnabled(bool enabled, bool allContactsToo);
    void setPrompt(const std::string& prompt);
    void observeStore();
    void accessGranted(const Ref<EKEventStore>& alsoRefresh);
    void requestAccess(const Ref<EKEventStore>& alsoRefresh);
    // The end of a find: its marks stand when the events are as the find saw them; otherwise
    // the changed events are shown and looked through again.
    void checkTheFindAgainstTheStore();
    // The store-change handling while idle, over a fetch made already.
    void takeChangedEvents(std::vector<Ref<EKEvent>> fresh);
    // eventsArray becomes `events`. The list a running job views is kept aside until its end.
    void replaceList(std::vector<Ref<EKEvent>>&& events);
    // The job's list, when eventsArray was replaced while the job ran.
    std::vector<Ref<EKEvent>> heldForJob_;
    // Where a fetch read from: the settled range, the device's zones and the store's read
    // mark taken before it.
    struct FetchSource {
        bool valid = false;
        NSDate start, end;
        std::string systemZone, defaultZone;
        const EKEventStore* store = nullptr;
        EKEventStoreReadMark mark;
        bool operator==(const FetchSource& o) const {
            return valid && o.valid && start == o.start && end == o.end && systemZone == o.systemZone &&
                   defaultZone == o.defaultZone && store == o.store && mark == o.mark;
        }
    };
    FetchSource sourceNow(const Ref<EKEventStore>& store) const;
    // eventsArray holds what the fetch of `lastFetch_` read.
    void listIsLastFetch();
    FetchSource lastFetch_; // of the last fetchEventsOfTheRange
    FetchSource listFetch_; // of what eventsArray holds
    // A store change notification came after the fetch of what eventsArray holds.
    bool changeSinceListFetch_ = true;
    // A start date or access grant that came while a job ran.
    bool changeWaitingForJob_ = false;
    // The finds that followed the user's because the events changed.
    int findsAgain_ = 0;
    const EKEventStore* observedStore_ = nullptr;
};
