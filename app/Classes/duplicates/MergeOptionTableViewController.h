#pragma once
// The Settings tab: how a merge treats conflicting values, whether linked cards are merged away,
// which rule the Merge tab's finder uses, whether vCards carry notes, and the date from which
// the duplicate-events search starts. The working values are the application delegate's; the
// tab writes them to Library/MySetup.plist when it disappears.
#include "Classes/events/SelectDateViewController.h"
#include "foundation/Ref.h"
#include "uikit/UISwitch.h"
#include "uikit/UITableViewController.h"

class MergeOptionTableViewController : public UITableViewController, public SelectDateViewControllerDelegate {
public:
    // The sections, in order.
    enum Section : long { kConflictSection, kLinkedSection, kFinderSection, kVCardSection, kEventSection };

    void initWithStyle(UITableViewStyle style) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Writes the settings file; other screens call it directly to save the settings.
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    unsigned supportedInterfaceOrientations() override;

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // The target of every switch: the photo and note switches set their export flags, any other
    // switch "Delete linked cards".
    void mySelector(UISwitch& sender);
    void selectDateDidFinishSelectedDate(SelectDateViewController& picker, NSDate selectedDate) override;

    // "Date from"'s detail text: the date written "MMM dd, yyyy"; empty without a date.
    static std::string startDateText(const std::optional<NSDate>& date);

    Ref<UISwitch> exportPhotoVcardSwitch; // "Export photos in vCards" (its row is never shown)
    Ref<UISwitch> exportNoteVcardSwitch;  // "Export notes in vCards"

private:
    Ref<UISwitch> makeSwitch();
    void openDatePicker();
};
