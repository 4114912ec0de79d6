#pragma once
// A day cell of the month calendars: the day number in bold, large, centred over a background
// view from the interface file "ViewForCalendarCell". The content view's white border is
// thicker while the cell is highlighted; a selected cell takes the under-page colour; the
// number shrinks to fit a cell smaller than its font.
#include "foundation/Ref.h"
#include "uikit/UICollectionViewCell.h"
#include "uikit/UILabel.h"
#include "uikit/UINib.h"

class MonthCalendarDayCellBase : public UICollectionViewCell {
public:
    static constexpr const char* kBackgroundNibName = "ViewForCalendarCell";

    explicit MonthCalendarDayCellBase(CGRect frame);

    Ref<UILabel> nameLabel;

    // Border 6 while highlighted, else 3; the under-page background while selected, else clear;
    // the label's font at (smaller side - 10) points when that is less than its size.
    void drawRect(CGRect rect) override;

protected:
    // Puts the background view over the lower right quarter, behind the label, growing with
    // the cell.
    void placeBackgroundView(const Ref<UIView>& view);
};

// `Background` is the view class the interface file makes for this kind of cell.
template <class Background> class MonthCalendarDayCell : public MonthCalendarDayCellBase {
public:
    explicit MonthCalendarDayCell(CGRect frame) : MonthCalendarDayCellBase(frame) {
        if (Ref<UINib> nib = UINib::nibWithNibNameBundle(kBackgroundNibName, nullptr))
            theView = UINibFirstObjectOfKind<Background>(nib->instantiateWithOwnerOptions(this));
        if (theView) placeBackgroundView(theView);
    }

    Ref<Background> theView;
};
