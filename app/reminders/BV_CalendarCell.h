#pragma once
// BV_CalendarCell: a day cell of the reminders' month calendar, made by the interface files
// "BV_CalendarCell" and "BV_CalendarCell_iPad".
#include "reminders/BV_ViewForCalendarCell.h"
#include "reminders/MonthCalendarDayCell.h"

class BV_CalendarCell : public MonthCalendarDayCell<BV_ViewForCalendarCell> {
public:
    using MonthCalendarDayCell::MonthCalendarDayCell;
};
