#pragma once
// BV_ViewForCalendarCell: the background view of a day cell of the reminders' month calendar,
// made by the interface file "ViewForCalendarCell".
#include "uikit/UIView.h"

class BV_ViewForCalendarCell : public UIView {
public:
    using UIView::UIView;
};
