#pragma once
// BV_SelectDateViewController: the reminders module's copy of the start-date picker. It is the
// same screen (one date wheel, a Save button when shown modally, the events list's From or To
// written as the wheel turns) reporting to a delegate of its own, which it holds strongly.
// Nothing in the application makes one.
#include "Classes/events/SelectDateViewController.h"
#include "foundation/NSDate.h"
#include "foundation/Ref.h"

class BV_SelectDateViewController;

class BV_SelectDateViewControllerDelegate {
public:
    virtual ~BV_SelectDateViewControllerDelegate() = default;
    // The picker disappeared with `selectedDate` on its wheel.
    virtual void selectDateDidFinishSelectedDate(BV_SelectDateViewController& picker, NSDate selectedDate) {
        (void)picker;
        (void)selectedDate;
    }
};

class BV_SelectDateViewController : public SelectDateViewController {
public:
    void setTheDelegate(const Ref<BV_SelectDateViewControllerDelegate>& delegate) { theDelegate = delegate; }

    // Takes the place of the start-date picker's delegate of the other kind.
    Ref<BV_SelectDateViewControllerDelegate> theDelegate;

protected:
    void reportWheelDate(NSDate date) override;
};
