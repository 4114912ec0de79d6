#pragma once
// BV_ListViewController: the "Lists" screen that chooses the reminder lists the reminder list
// tab shows: a row that shows or hides them all, then a section per source with its lists, a
// check mark on each chosen one. Done reports the choice to theDelegate; the choice is kept in
// Library/BVSetup.plist as the screen goes away, unless nothing is ticked.
#include <optional>
#include <string>
#include <vector>
#include "foundation/Ref.h"
#include "uikit/UITableViewController.h"

class EKCalendar;
class EKSource;
class QuillbookAppDelegate;
class BV_ListViewController;

class BV_ListViewControllerDelegate {
public:
    virtual ~BV_ListViewControllerDelegate() = default;
    virtual void listControllerDidFinishSelectCalendars(BV_ListViewController& sender,
                                                        const std::vector<std::string>& calendarIdentifiers) {
        (void)sender;
        (void)calendarIdentifiers;
    }
};

class BV_ListViewController : public UITableViewController {
public:
    void initWithStyle(UITableViewStyle style) override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void doneAction();
    // Ticks every reminder list of every listed source.
    void selectAllCalendars();
    static std::optional<std::string> applicationLibraryDirectory();
    // Makes the first ticked list opaque black and saves it; no control sends it.
    void colorAction();

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    BV_ListViewControllerDelegate* theDelegate = nullptr; // the reminder list tab, which outlives it
    QuillbookAppDelegate* delegate = nullptr;
    std::vector<Ref<EKSource>> allSourceArray;
    std::vector<std::string> selectedCalendarArray; // identifiers of the ticked lists
    bool isSelectAll = false;
    long numberOfAllCalendars = 0;

private:
    Ref<EKCalendar> calendarAt(NSIndexPath indexPath) const;
    bool isTicked(const std::string& identifier) const;
};
