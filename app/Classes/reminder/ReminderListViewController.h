#pragma once
// ReminderListViewController: the older reminder list. It works as the reminder list tab does,
// on the events store and every reminder list in it, with these differences: the plain section
// keys "pastDue", "today", "upcoming" and "completed" split by the moment of the due date (so a
// reminder due earlier today is past due) and keep the fetched order, listed Today, Completed,
// Past due, Upcoming; days show as "yyyy-MM-dd"; the check boxes stay in edit mode; there is
// no search, no lists button and no share. The tool bar holds "Copy/Paste", "Delete" (at once,
// without asking), "Move", "All" and "Test"; the bar holds Edit and a calendar button. The
// delete job switches the duplicate-events tab off while it runs and does not fetch at its end
// (the store change does). Copy and move go through the events' set-up screen; a copy starts
// without priority. Failed saves write "save error" to the log.
//
// Nothing in the application opens it.
#include <optional>
#include <vector>
#include "Classes/contacts/MySMSComposeViewController.h"
#include "Classes/reminder/MyDateCalendarViewController.h"
#include "Classes/reminder/ReminderListCell.h"
#include "foundation/NSDate.h"
#include "reminders/BV_ReminderListViewController.h"

class ReminderListViewController : public BV_ReminderListViewController,
                                   public MySMSComposeViewControllerDelegate,
                                   public MyDateCalendarViewControllerDelegate {
public:
    ReminderListViewController();
    // Only the table's own set-up: no title, no tab image.
    void initWithStyle(UITableViewStyle style) override;
    void viewDidLoad() override;
    // Shows the tool bar in edit mode.
    void viewWillAppear(bool animated) override;

    void createToolbarItems();
    void deleteAction();
    // Pushes the older month calendar to pick a day.
    void dateAction();
    // Presents a new group composer, not animated, with this list as its delegate.
    void testAction();
    void addGroupContactsDidFinishAddedGroups(MySMSComposeViewController& controller,
                                              const std::vector<ABRecordRef>& groups) override;
    // The month calendar's answer: logged.
    void selectDateDidFinishSelectedDate(UIViewController& sender, const std::optional<NSDate>& date);
    void selectDateDidFinishSelectedDate(MyDateCalendarViewController& calendar, NSDate date) override {
        selectDateDidFinishSelectedDate(static_cast<UIViewController&>(calendar), std::optional<NSDate>(date));
    }

    Ref<EKCalendar> defaultCalendar; // not read

protected:
    Ref<EKEventStore> listStore() const override;
    std::vector<std::string> jobButtonTitles() const override;
    void setOtherTabEnabled(bool enabled) override;
    void completionSaveFailed() override;
    void editorSaveFailed(const NSError& error) override;
    // The older reminder editor.
    void presentEditor(const Ref<EKReminder>& reminder) override;
    // The events' own set-up screen in its reminder mode.
    Ref<MoveEventTableViewController> makeSetUpScreen() const override;
    const char* setUpNibName(bool copy) const override;
};
