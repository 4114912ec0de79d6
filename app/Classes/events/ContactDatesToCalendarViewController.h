#pragma once
// "Add Dates": the birthdays, anniversaries and other dates of chosen contacts become yearly
// all-day events in one calendar. Three rows choose the calendar, the contacts and the date
// labels; Continue makes every matching date an event, saved together in one commit.
//
// Labels come in two forms. The stored label is the label of a date as the address book holds
// it (the platform's own labels carry their marker characters), plus the localized "Birthday"
// for a birthday. The shown label is the stored one with the marker characters trimmed, passed
// through MyUtilities::convertLabel. The chosen labels are shown labels.
//
// A contact's date is a day of the calendar: its event starts on that day in the device's zone
// now, whatever zone the date was entered in. Contacts are matched by record id, whichever form
// their entry in the list has.
#include <optional>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "Classes/contacts/ContactDatesOpener.h"
#include "foundation/NSDate.h"
#include "uikit/UITableViewController.h"

class EKCalendar;
struct NSError;

class ContactDatesToCalendarViewController : public UITableViewController, public ContactDatesOpener {
public:
    using LabelList = std::vector<std::string>;

    // Creates the two empty label lists and the utilities; title "Add Dates".
    void initWithStyle(UITableViewStyle style) override;
    // Cancel and Continue; fills the shared event store when no event screen has, and checks
    // calendar access (the warning, then the platform's request); collects the labels.
    void viewDidLoad() override;
    // Collects the labels again (an empty contact list empties both label lists) and reloads.
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }
    unsigned supportedInterfaceOrientations() override;

    long numberOfSectionsInTableView(UITableView&) override { return 3; }
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 1; }
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // The title of an event: by the first preferred language, name and label in their order.
    std::string getStringsForDifferentLanguagesAnd(const std::string& name, const std::string& label) const;
    // Adds one yearly all-day event (title and notes the text) to the target calendar, pending
    // until the one commit of Continue.
    bool addNewEventAllDayAndStartDate(const std::string& text, bool allDay, NSDate startDate, NSError* error = nullptr);
    // Makes the events and closes; a refusal keeps the screen open and tells why.
    void continueAction();
    void cancel();

    // The stored label's shown form.
    std::string shownLabel(const std::string& storedLabel);
    // The calendar the events go to: the events list's destination, else the store's default.
    Ref<EKCalendar> targetCalendar() const;

    // The labels found among the chosen contacts' dates, sorted; and the chosen shown labels.
    // The label screen edits these very lists.
    Ref<LabelList> labelMutableArray;
    Ref<LabelList> selectedLabelMutableArray;
    void setSelectedLabelMutableArray(Ref<LabelList> list) { selectedLabelMutableArray = std::move(list); }
    Ref<MyUtilities> theUtilities;

    // The number of contacts that could not be found at the last Continue.
    size_t missingContactCount = 0;

private:
    // Step A: appends the stored labels of the chosen contacts' dates, then sorts.
    void collectLabels();
    // Shows a refusal; the screen stays.
    void refuse(const std::string& message);
};
