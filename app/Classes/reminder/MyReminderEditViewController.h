#pragma once
// MyReminderEditViewController: the older reminder editor, on the events store. It edits as
// the reminder editor does (Done hands the reminder to theDelegate, Cancel puts back what it
// changed) in seven sections: the title; "Remind Me On a Day" with Due and Repeat; "Remind Me
// On a Location" with the place, "When I Leave", "When I Arrive" and Alert; Priority; List; the
// notes; Delete, which removes the reminder at once. The two switches only show or hide their
// rows. The priorities are those of the older screens (0 to 3).
#include "Classes/reminder/StructuredLocationViewController.h"
#include "reminders/BV_MyReminderEditViewController.h"

using MyReminderEditViewControllerDelegate = BV_MyReminderEditViewControllerDelegate;

class MyReminderEditViewController : public BV_MyReminderEditViewController,
                                     public StructuredLocationViewControllerDelegate {
public:
    enum Section : long { kTitleSection, kDateSection, kLocationSection, kPrioritySection, kListSection, kNotesSection,
                          kDeleteSection, kSectionTotal };
    // Rows of the two switch sections.
    enum : long { kSwitchRow = 0, kDueRow = 1, kRepeatRow = 2, kPlaceRow = 1, kLeaveRow = 2, kArriveRow = 3, kAlertRow = 4 };

    void viewDidLoad() override;

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    // The place picker's Done: the place goes on the alarm, the reminder is saved and the rows
    // show it.
    using BV_MyReminderEditViewController::structuredLocationViewControllerDidFinishSelectLocationForAlarm;
    void structuredLocationViewControllerDidFinishSelectLocationForAlarm(BV_StructuredLocationViewController& sender,
                                                                        const Ref<EKStructuredLocation>& location,
                                                                        const Ref<EKAlarm>& alarm) override;

    // The due day, "yyyy-MM-dd".
    std::string dueText() const;
    // The place row's title and detail: the first alarm's location and its coordinates.
    std::string placeTitle() const;
    std::string placeDetail() const;

protected:
    Ref<EKEventStore> reminderStore() const override;
    long titleSection() const override { return kTitleSection; }
    long notesSection() const override { return kNotesSection; }

private:
    Ref<UITableViewCell> textCell(UITableView& table, NSIndexPath indexPath);
    Ref<EKAlarm> firstAlarm() const;
    // "When I Leave" and "When I Arrive": the first alarm's proximity.
    void setProximity(EKAlarmProximity proximity);
};
