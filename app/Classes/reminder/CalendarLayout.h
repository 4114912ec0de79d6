#pragma once
// CalendarLayout: the flow layout of the older month calendar, with the zoom of one pinched
// day cell.
#include "reminders/MonthCalendarLayout.h"

class CalendarLayout : public MonthCalendarLayout {};
