#pragma once
// One alert of a reminder: the alert picker of the event tools, measured from the reminder's
// due date, with a second section (on platforms with reminders) whose "Location" row opens the
// location picker. Each time the screen stops being shown (back to the editor, or the location
// picker presented over it) the alert and its place are written back to the editor; the entry
// the first write-back makes is the one later write-backs update.
#include "Classes/events/SelectAlarmDateViewController.h"
#include "eventkit/EKStructuredLocation.h"
#include "reminders/BV_StructuredLocationViewController.h"

class BV_AlarmViewController;

class BV_SelectAlarmDateViewController : public SelectAlarmDateViewController,
                                         public BV_StructuredLocationViewControllerDelegate {
public:
    void viewDidLoad() override;
    void writeBack() override;
    std::optional<NSDate> durationReference() const override;

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // The location picker's answer: the place of this alert (the alarm is not used).
    void structuredLocationViewControllerDidFinishSelectLocationForAlarm(BV_StructuredLocationViewController& sender,
                                                                         const Ref<EKStructuredLocation>& location,
                                                                         const Ref<EKAlarm>& alarm) override;

    Ref<EKStructuredLocation> theLocation;
    bool isForReminder = true;
    Ref<BV_AlarmViewController> theAlamViewController;
};
