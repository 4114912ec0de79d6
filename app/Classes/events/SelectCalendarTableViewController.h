#pragma once
// The destination calendar of the event tools (AllMyEventViewController::destineCalendar): a
// first row standing for no particular calendar, then the calendars that allow changes, each
// title in its calendar's colour. A tap sets or clears the destination; the screen stays open
// until it is left by its back button or, when showDoneButton is set, by Save. The reminder
// mode lists the reminder lists without texts and changes nothing.
#include <vector>
#include "eventkit/EKCalendar.h"
#include "eventkit/EKEventStore.h"
#include "foundation/Ref.h"
#include "uikit/UITableViewController.h"

class SelectCalendarTableViewController : public UITableViewController {
public:
    // Title: the localized "Calendars".
    void initWithStyle(UITableViewStyle style) override;
    // Reads the calendars (after the access check) and adds Save when asked.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void doneAction();

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    std::vector<Ref<EKCalendar>> calendarArray;
    int typeOfViewController = 0; // 1: the first row reads "None" (alert editor)
    Ref<EKCalendar> selectedCalendar; // not read
    bool isForReminder = false;
    bool showDoneButton = false;

protected:
    // What a twin of this chooser for another list changes: the store read, whether the
    // calendars are read and their rows drawn, and the destination the rows show and set.
    virtual Ref<EKEventStore>* calendarStore();
    virtual bool readsCalendars() const { return true; }
    virtual bool drawsRows() const { return !isForReminder; }
    virtual Ref<EKCalendar> destination() const;
    virtual void setDestination(const Ref<EKCalendar>& calendar);
    virtual bool isDestination(const EKCalendar& calendar, const EKCalendar& target) const;

private:
    // The calendars of the entity type that allow changes, in the store's order.
    void fillCalendars();
};
