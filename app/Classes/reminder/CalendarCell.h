#pragma once
// CalendarCell: a day cell of the older month calendar, made by the interface files
// "CalendarCell" and "CalendarCell_iPad".
#include "Classes/reminder/ViewForCalendarCell.h"
#include "reminders/MonthCalendarDayCell.h"

class CalendarCell : public MonthCalendarDayCell<ViewForCalendarCell> {
public:
    using MonthCalendarDayCell::MonthCalendarDayCell;
};
