#pragma once
// The month header of the month calendars: the shown month as "yyyy-MM" between a previous and
// a next button. The buttons (wired by the header's interface file) tell the header's delegate.
#include <string>
#include "foundation/NSDate.h"
#include "foundation/Ref.h"
#include "uikit/UIButton.h"
#include "uikit/UICollectionReusableView.h"
#include "uikit/UILabel.h"

class MonthCalendarHeaderBase : public UICollectionReusableView {
public:
    using UICollectionReusableView::UICollectionReusableView;

    Ref<UILabel> label;
    Ref<UIButton> previousButton;
    Ref<UIButton> nextButton;

    // The label reads the date's year and month, "yyyy-MM", in the current locale and the
    // device's time zone.
    void setlabelDate(NSDate date);
    // The buttons' actions: passed to the delegate, nothing without one.
    virtual void nextButtonClick() = 0;
    virtual void previousButtonClick() = 0;
};

// `Self` is the header class, `Delegate` the protocol it reports to (nextButtonClick:,
// previousButtonClick: with the header). The delegate is the screen showing the header, which
// owns it through its collection view; it is not held, so the two do not keep each other.
template <class Self, class Delegate> class MonthCalendarHeader : public MonthCalendarHeaderBase {
public:
    using MonthCalendarHeaderBase::MonthCalendarHeaderBase;

    Delegate* theDelegate = nullptr;

    void nextButtonClick() override {
        if (theDelegate) theDelegate->nextButtonClick(static_cast<Self&>(*this));
    }
    void previousButtonClick() override {
        if (theDelegate) theDelegate->previousButtonClick(static_cast<Self&>(*this));
    }
};
