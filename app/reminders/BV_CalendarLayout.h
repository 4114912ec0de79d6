#pragma once
// BV_CalendarLayout: the flow layout of the reminders' month calendar, with the zoom of one
// pinched day cell.
#include "reminders/MonthCalendarLayout.h"

class BV_CalendarLayout : public MonthCalendarLayout {};
