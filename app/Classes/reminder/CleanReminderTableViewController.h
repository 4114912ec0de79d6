#pragma once
// CleanReminderTableViewController: the older duplicate-reminders screen. It finds and removes
// duplicate reminders exactly as the duplicate-reminders tab does, with its own texts; while a
// job runs it switches the duplicate-events tab and the events list tab instead of the reminder
// list, and it hands store changes on to the events list. Before system version 6 the
// reminders come from the events store. Its marked rows show the first alarm's date.
//
// Nothing in the application opens it.
#include <memory>
#include "reminders/BV_CleanReminderTableViewController.h"

class MyUtilities;

class CleanReminderTableViewController : public BV_CleanReminderTableViewController {
public:
    // Title "Reminders".
    void initWithStyle(UITableViewStyle style) override;
    void viewDidLoad() override;

    std::weak_ptr<MyUtilities> theUtilities; // the application's shared utilities

protected:
    std::string accessWarning() const override;
    std::string confirmationTitle() const override;
    void fillStoreSlot() override;
    bool holdsStoreChanges() const override;
    void tellListTabOfStoreChange() override;
    void setTabsEnabled(bool enabled, int job) override;
    std::vector<Ref<EKReminder>> removeMarked(EKEventStore& store) override;
    std::string detailOfReminder(const EKReminder& reminder) const override;
    const char* priorityImageName(NSInteger priority) const override;
};
