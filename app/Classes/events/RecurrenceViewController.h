#pragma once
// The custom repeat rule of one calendar event: frequency, interval, week days, days of the
// month, months, a monthly "On the" position and an end. It edits the first event of the
// application's selectedEvents; "Change" gives every event of that list the new rule, moves it
// to the rule's first start on or after its own (keeping its length), saves it for future
// events and empties the list. Cancel leaves everything as it was.
//
// Its opener puts the event into selectedEvents, makes the editor with initWithStyle(grouped),
// and presents it as the root of a new navigation controller, modally and animated.
#include <string>
#include "Classes/events/RecurrenceRuleEditor.h"
#include "eventkit/EKEvent.h"
#include "foundation/Ref.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UITableViewController.h"

class EKEventStore;
class MyUtilities;

class RecurrenceViewController : public UITableViewController,
                                 public UIActionSheetDelegate,
                                 public RecurrenceRuleEditor {
public:
    // Title "Repeat".
    void initWithStyle(UITableViewStyle style) override;
    // Reads the first selected event's rule; Done kept in doneButton, Cancel on the left.
    void viewDidLoad() override;
    // Every appearance: the yearly lock of the bar, then a reload.
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

    void cancelAction();
    // Asks for confirmation; nothing while the interval is 0 (nor without an event).
    void doneAndSave();
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // The texts of the rows that summarise the rule.
    std::string intervalText() const;
    std::string positionText() const;
    std::string endText() const;

    Ref<UIBarButtonItem> doneButton;

private:
    // A yearly rule can be looked at, not saved: a prompt and no Done.
    void applyYearlyLock();
    // Gives each selected event the rule; false (with the alert shown) when one could not be
    // changed, which is then left as it was.
    bool applyRule(const Ref<EKRecurrenceRule>& rule);
    void pushPicker(const Ref<UIViewController>& picker);
    Ref<EKEventStore> eventStore();
    bool hasEvent_ = false;
};
