#pragma once
// The platform's calendar chooser with an Add button on a tool bar of its own, which makes a
// reminder list "myNewReminderCalendar" in the shared event store. No screen makes it.
#include "eventkitui/EKCalendarChooser.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIToolbar.h"

class MyEKCalendarChooser : public EKCalendarChooser, public UINavigationControllerDelegate {
public:
    static constexpr CGFloat kToolbarHeight = 54;

    // The tool bar along the bottom; the chooser becomes its navigation controller's delegate.
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

    // Makes and saves (commits) the reminder list in the shared event store, in the default
    // source for new reminders. Returns the list, or null when the save failed.
    virtual Ref<EKCalendar> addAction();

    Ref<UIToolbar> myToolBar;
    UINavigationControllerDelegate* aDelegate = nullptr;

protected:
    // The list "myNewReminderCalendar" in the store, saved at once; with `log`, the titles of
    // the store's sources and a failed save go to the log.
    static Ref<EKCalendar> addReminderList(const Ref<EKEventStore>& store, bool log);

private:
    CGRect toolbarFrame() const;
    bool delegateTaken_ = false;
};
