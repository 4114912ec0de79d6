#pragma once
// ViewForCalendarCell: the background view of a day cell of the older month calendar, made by
// the interface file "ViewForCalendarCell".
#include "uikit/UIView.h"

class ViewForCalendarCell : public UIView {
public:
    using UIView::UIView;
};
