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

    // Makes and saves (commits) the reminder list in the default source for new reminders.
    // Returns the list, or null when the save failed.
    Ref<EKCalendar> addAction();

    Ref<UIToolbar> myToolBar;
    UINavigationControllerDelegate* aDelegate = nullptr;

private:
    CGRect toolbarFrame() const;
    bool delegateTaken_ = false;
};
