#pragma once
// EKEventViewController: the platform's screen of one event. It shows the title, the location,
// the date lines (a day and its hours, an all-day day, or the start and end of an event over
// several days), the repeat, the alert, the calendar, the URL and the notes. With allowsEditing,
// and when the event's calendar allows changes and the event is still the stored one, Edit opens
// the event editor and a "Delete Event" row removes the event (asking first, and for a series
// asking how far). The screen may be subclassed (viewDidLoad and the table calls are virtual):
// a subclass may add views of its own to the screen's view, and hears viewerDidLeave once the
// viewer has gone, popped from its navigation controller or dismissed with it.
#include <optional>
#include <string>
#include <vector>
#include "eventkit/EventKit.h"
#include "eventkitui/EKEventEditViewController.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UITableViewController.h"

class EKEventViewController;

enum EKEventViewAction : NSInteger {
    EKEventViewActionDone = 0,
    EKEventViewActionResponded = 1,
    EKEventViewActionDeleted = 2,
};

class EKEventViewDelegate {
public:
    virtual ~EKEventViewDelegate() = default;
    virtual void eventViewControllerDidCompleteWithAction(EKEventViewController& controller,
                                                          EKEventViewAction action) = 0;
};

class EKEventViewController : public UITableViewController,
                              public EKEventEditViewDelegate,
                              public UIActionSheetDelegate {
public:
    // The grouped style, titled "Event Details".
    void init() override;

    Ref<EKEvent> event;
    bool allowsEditing = false;
    bool allowsCalendarPreview = false;
    EKEventViewDelegate* delegate() const { return delegate_; }
    void setDelegate(EKEventViewDelegate* delegate) { delegate_ = delegate; }

    // Edit and "Delete Event" are offered: editing allowed, a calendar that allows changes, and
    // an event whose stored row is still the one read (refresh answers YES).
    bool canEdit() const { return canEdit_; }
    // The rows shown, section by section: label (empty for the title and date rows) and text.
    struct Row {
        std::string label;
        std::string text;
    };
    const std::vector<std::vector<Row>>& rows() const { return rows_; }
    // The editor Edit opened, while it shows.
    const Ref<EKEventEditViewController>& editor() const { return editor_; }
    // Set when the last removal failed.
    const std::optional<NSError>& lastError() const { return lastError_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The viewer has left the screen for good: popped, or dismissed (itself or its navigation
    // controller). Not called when another screen is only pushed over it or presented from it.
    virtual void viewerDidLeave() {}

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    // A text too wide for its row even set smaller (a long title, location or calendar name)
    // wraps: its row grows to the lines it takes, up to kMostLines, and only then is it cut.
    CGFloat tableViewHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    static constexpr int kMostLines = 4;
    static constexpr CGFloat kRowPadding = 10;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    void eventEditViewControllerDidCompleteWithAction(EKEventEditViewController& controller,
                                                      EKEventEditViewAction action) override;
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;

protected:
    // Reads the event again and rebuilds the rows and the bar buttons.
    void reloadEvent();
    void editAction();
    void deleteAction();
    void doneAction();

private:
    void removeWithSpan(EKSpan span);
    void finish(EKEventViewAction action);
    bool hasDeleteRow() const { return canEdit_; }

    EKEventViewDelegate* delegate_ = nullptr;
    bool canEdit_ = false;
    std::vector<std::vector<Row>> rows_;
    Ref<EKEventEditViewController> editor_;
    Ref<UIActionSheet> deleteSheet_;
    std::optional<NSError> lastError_;
};
