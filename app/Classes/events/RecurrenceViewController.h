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
#include "Classes/events/RecurrenceRuleTableViewController.h"
#include "eventkit/EKEvent.h"
#include "foundation/Ref.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIBarButtonItem.h"

class EKEventStore;
class MyUtilities;

class RecurrenceViewController : public RecurrenceRuleTableViewController, public UIActionSheetDelegate {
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

    Ref<UIBarButtonItem> doneButton;

private:
    // A yearly rule can be looked at, not saved: a prompt and no Done.
    void applyYearlyLock();
    // Gives each selected event the rule; false (with the alert shown) when one could not be
    // changed, which is then left as it was.
    bool applyRule(const Ref<EKRecurrenceRule>& rule);
    Ref<EKEventStore> eventStore();
    bool hasEvent_ = false;
};
