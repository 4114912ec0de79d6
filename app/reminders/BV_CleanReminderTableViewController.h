#pragma once
// The duplicate-reminders tab: fetches every reminder of every list, finds duplicates by the
// rule of BV_DuplicateReminderRule and removes the marked ones after a confirmation. A summary
// row leads the list of marked reminders.
//
// Both jobs run on a thread of their own. The find works on a copy of the fetched reminders
// taken when it starts, and its marks replace the list at its end; a store change or an access
// grant that arrives while it runs is applied once it has ended. The removal works on a copy of
// the marked list, skips reminders that are gone from the store, and commits once. Find tapped
// while a fetch is on its way starts once that fetch is in.
#include <atomic>
#include <optional>
#include <string>
#include <vector>
#include "Classes/RemovalLeftovers.h"
#include "foundation/NSDate.h"
#include "foundation/NSPredicate.h"
#include "foundation/Ref.h"
#include "reminders/BV_MyUtilities.h"
#include "reminders/BV_ReminderValues.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UILabel.h"
#include "uikit/UIProgressView.h"
#include "uikit/UITableViewController.h"

class EKEventStore;
class EKReminder;
class NSNotification;

class BV_CleanReminderTableViewController : public UITableViewController, public UIActionSheetDelegate {
public:
    enum : int { kFind = 1, kRemove = 2 };

    ~BV_CleanReminderTableViewController() override;
    void initWithStyle(UITableViewStyle style) override;
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    void retrieveAllReminders();
    // A fetch was started whose reminders are not installed yet.
    bool isFetching() const { return fetchInstalled_ < fetchesStarted_; }
    // EKEventStoreChangedNotification of the reminder store; also sent by code.
    void storeChanged();
    void updateProgressView();
    void action();
    void performAction();
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    void cleanDuplicatedReminders(); // "Remove"
    void findDuplicatedReminders();  // "Find"
    void doActualCleanWork();
    void doActualFindWork1();

    // The rule, on store reminders.
    static bool isDateComponent1EqualsToDateComponent2(const NSDateComponents& a, const NSDateComponents& b);
    static bool isDupCompareCompletionForReminder1AndReminder2(const EKReminder& a, const EKReminder& b);
    static bool is1_andOnly1ReminderIsEmptyAnd(const EKReminder& a, const EKReminder& b);
    static bool isReminderDuplicatedWithReminder(const EKReminder& first, const EKReminder& second);

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // --- State (main thread unless atomic) ---
    Ref<NSPredicate> predicate;
    Ref<EKEventStore> eventStore; // not used
    std::vector<Ref<EKReminder>> eventsArray;
    std::vector<Ref<EKReminder>> duplicatedRemindersArray;
    Ref<BV_MyUtilities> theUtilities;
    std::atomic<bool> progressShowing{false};
    Ref<UIBarButtonItem> findButton;
    Ref<UIBarButtonItem> cleanButton;
    std::atomic<int> typeOfWork{0};
    Ref<UIProgressView> progressBar;
    std::atomic<float> floatProgressView{0};
    std::atomic<size_t> progressDone_{0}, progressTotal_{0};
    Ref<UILabel> progressLabel;
    std::atomic<bool> isRemovingNow{false};
    std::atomic<bool> isMemoryWarning{false};
    std::optional<NSDate> startDateOfRange, endDateOfRange;
    Ref<UIActionSheet> confirmationSheet;

protected:
    // What a copy of this screen with other texts, tabs and store slot changes.
    virtual std::string accessWarning() const;
    virtual std::string confirmationTitle() const;
    // Fills the application's reminder store slot when the view loads.
    virtual void fillStoreSlot();
    // A store change is let pass while this holds.
    virtual bool holdsStoreChanges() const { return isRemovingNow; }
    // Tells the other tab that shows these reminders of a store change.
    virtual void tellListTabOfStoreChange();
    // Switches the Find and Remove buttons and the other tabs; `job` is kFind or kRemove at a
    // job's start, 0 at its end and in the reverse case.
    virtual void setTabsEnabled(bool enabled, int job);
    // The removal job's work on the marked reminders; answers those removed.
    virtual std::vector<Ref<EKReminder>> removeMarked(EKEventStore& store);
    // The detail line and the images of a marked reminder's row.
    virtual std::string detailOfReminder(const EKReminder& reminder) const;
    virtual const char* priorityImageName(NSInteger priority) const;
    void postProgress(size_t done, size_t total, bool wait);
    // The marked reminders the removal works on, taken when it starts.
    std::vector<Ref<EKReminder>> removalSnapshot_;
    // What the removal left and why (job thread), handed to the main thread at its end.
    RemovalLeftovers jobLeftovers_{RemovalLeftovers::Items::Reminders, RemovalLeftovers::Work::Remove};
    RemovalLeftovers removalLeftovers_{RemovalLeftovers::Items::Reminders, RemovalLeftovers::Work::Remove};

private:
    void accessGranted();
    void startJob(int code);
    void beginFind();
    void installFetch(long number, std::vector<Ref<EKReminder>> reminders);

    // The reminders a find compares and their values, taken when it starts.
    std::vector<Ref<EKReminder>> findSnapshot_;
    std::vector<BV_ReminderValues> findValues_;
    bool changeWaitingForJob_ = false;
    bool findAfterFetch_ = false; // Find was tapped while a fetch was on its way
    long fetchesStarted_ = 0;
    long fetchInstalled_ = 0;
};
