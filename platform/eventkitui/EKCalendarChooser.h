#pragma once
// EKCalendarChooser: the platform's list of calendars (or reminder lists) to choose from, by
// source, each with a checkmark when selected. Single selection keeps exactly the tapped
// calendar; multiple selection turns the tapped one on or off. The delegate hears each change,
// and Done or Cancel when those buttons are shown.
#include <vector>
#include "eventkit/EventKit.h"
#include "uikit/UITableViewController.h"

class EKCalendarChooser;

enum EKCalendarChooserSelectionStyle : NSInteger {
    EKCalendarChooserSelectionStyleSingle = 0,
    EKCalendarChooserSelectionStyleMultiple = 1,
};

enum EKCalendarChooserDisplayStyle : NSInteger {
    EKCalendarChooserDisplayAllCalendars = 0,
    EKCalendarChooserDisplayWritableCalendarsOnly = 1,
};

class EKCalendarChooserDelegate {
public:
    virtual ~EKCalendarChooserDelegate() = default;
    virtual void calendarChooserSelectionDidChange(EKCalendarChooser&) {}
    virtual void calendarChooserDidFinish(EKCalendarChooser&) {}
    virtual void calendarChooserDidCancel(EKCalendarChooser&) {}
};

class EKCalendarChooser : public UITableViewController {
public:
    // Events, every calendar, single selection, over a store of its own.
    void init() override;
    void initWithSelectionStyleDisplayStyleEventStore(EKCalendarChooserSelectionStyle selectionStyle,
                                                      EKCalendarChooserDisplayStyle displayStyle,
                                                      const Ref<EKEventStore>& eventStore);
    void initWithSelectionStyleDisplayStyleEntityTypeEventStore(EKCalendarChooserSelectionStyle selectionStyle,
                                                                EKCalendarChooserDisplayStyle displayStyle,
                                                                EKEntityType entityType,
                                                                const Ref<EKEventStore>& eventStore);

    EKCalendarChooserSelectionStyle selectionStyle() const { return selectionStyle_; }
    EKCalendarChooserDisplayStyle displayStyle() const { return displayStyle_; }
    EKEntityType entityType() const { return entityType_; }
    const Ref<EKEventStore>& eventStore() const { return eventStore_; }

    // The selected calendars, in the order they were selected. Setting them keeps only the
    // calendars the chooser lists (single selection: the first of those).
    const std::vector<Ref<EKCalendar>>& selectedCalendars() const { return selected_; }
    void setSelectedCalendars(const std::vector<Ref<EKCalendar>>& calendars);
    bool showsDoneButton() const { return showsDone_; }
    void setShowsDoneButton(bool shows);
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool shows);
    EKCalendarChooserDelegate* delegate = nullptr;

    // The calendars listed, section by section (one section per source, in the store's order).
    const std::vector<std::vector<Ref<EKCalendar>>>& sections();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

private:
    void readCalendars();
    void updateButtons();
    bool isListed(const Ref<EKCalendar>& calendar);

    EKCalendarChooserSelectionStyle selectionStyle_ = EKCalendarChooserSelectionStyleSingle;
    EKCalendarChooserDisplayStyle displayStyle_ = EKCalendarChooserDisplayAllCalendars;
    EKEntityType entityType_ = EKEntityTypeEvent;
    Ref<EKEventStore> eventStore_;
    std::vector<Ref<EKCalendar>> selected_;
    bool showsDone_ = false;
    bool showsCancel_ = false;
    bool read_ = false;
    std::vector<std::vector<Ref<EKCalendar>>> sections_;
    std::vector<std::string> sectionTitles_;
};
