#pragma once
// EKEventEditViewController: the platform's event editor, a navigation controller whose form
// holds the title, location, all-day, start, end, repeat (the common choices; any other rule
// reads "Custom" and is kept), alert (likewise), calendar (those that allow changes), URL and
// notes. The form works on its own copy of the values: Cancel leaves the event object as it
// was. Done refuses an end before the start, asks for a stored occurrence of a series whether
// the change is for this event only or for the future ones, then saves with commit; a save
// that fails shows the store's error and leaves the event object as it was. "Delete Event"
// (a stored event only) asks first, and for a series asks how far. The delegate hears
// Canceled, Saved or Deleted once and dismisses the editor.
#include <optional>
#include <string>
#include <vector>
#include "eventkit/EventKit.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIAlertView.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITableViewController.h"

class EKEventEditViewController;
class UIDatePicker;
class UISwitch;
class UITextField;

enum EKEventEditViewAction : NSInteger {
    EKEventEditViewActionCanceled = 0,
    EKEventEditViewActionSaved = 1,
    EKEventEditViewActionDeleted = 2,
};

class EKEventEditViewDelegate {
public:
    virtual ~EKEventEditViewDelegate() = default;
    virtual void eventEditViewControllerDidCompleteWithAction(EKEventEditViewController& controller,
                                                              EKEventEditViewAction action) = 0;
};

class EKEventEditViewController : public UINavigationController,
                                  public UINavigationControllerDelegate,
                                  public UIActionSheetDelegate,
                                  public UIAlertViewDelegate {
public:
    // Makes the form as the root.
    void init() override;

    Ref<EKEventStore> eventStore;
    // The edited event; when none is given by the time the form loads, a new event of the store
    // in its default calendar, starting at the next whole hour and lasting an hour.
    Ref<EKEvent> event() const { return event_; }
    void setEvent(const Ref<EKEvent>& event) { event_ = event; }
    EKEventEditViewDelegate* editViewDelegate = nullptr;

    // The form's values, as the user has set them so far.
    struct Values {
        std::string title;
        std::string location;
        bool allDay = false;
        NSDate start;
        NSDate end; // all-day: the last day (its start)
        std::vector<Ref<EKRecurrenceRule>> rules;
        std::vector<Ref<EKAlarm>> alarms;
        Ref<EKCalendar> calendar;
        std::string URL;
        std::string notes;
    };
    Values& values() { return values_; }
    // The calendars the form offers (those of the store that allow changes).
    std::vector<Ref<EKCalendar>> writableCalendars() const;

    // Done, Cancel and the "Delete Event" row, as their taps do.
    void done();
    void cancelEditing();
    void deleteEvent();
    // Set when the last save or removal failed (the alert shows its description).
    const std::optional<NSError>& lastError() const { return lastError_; }

    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    // The editor is its own navigation delegate: the form shows the values chosen on the
    // screens it pushed. Subclasses that override these pass the calls on.
    void navigationControllerWillShowViewControllerAnimated(UINavigationController& navigationController,
                                                            UIViewController& viewController, bool animated) override;
    void navigationControllerDidShowViewControllerAnimated(UINavigationController& navigationController,
                                                           UIViewController& viewController, bool animated) override;

    // The form.
    class Form : public UITableViewController {
    public:
        explicit Form(EKEventEditViewController* editor) : editor_(editor) {}
        void viewDidLoad() override;
        void viewWillAppear(bool animated) override;
        // The title field takes the focus when the form first shows.
        void viewDidAppear(bool animated) override;
        long numberOfSectionsInTableView(UITableView& tableView) override;
        long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
        Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
        void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
        // Copies the text fields into the values (typing does so as it goes).
        void readFields();

    private:
        friend class EKEventEditViewController;
        EKEventEditViewController* editor_;
        Ref<UITextField> title_, location_, url_, notes_;
        Ref<UISwitch> allDay_;
        bool focused_ = false;
    };

private:
    friend class Form;
    void loadValues();
    void applyValues(EKEvent& event) const;
    void saveWithSpan(EKSpan span);
    void removeWithSpan(EKSpan span);
    void finish(EKEventEditViewAction action);
    void showError(const std::string& title, const NSError& error);
    bool isStoredSeries() const;
    void pushDateScreen(bool start);
    void pushChoices(int which);

    Ref<EKEvent> event_;
    Values values_;
    bool loaded_ = false;
    bool completed_ = false;
    Ref<Form> form_;
    Ref<UIActionSheet> spanSheet_, deleteSheet_;
    Ref<UIAlertView> alert_;
    std::optional<NSError> lastError_;
};
