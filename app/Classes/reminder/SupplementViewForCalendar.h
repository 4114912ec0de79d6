#pragma once
// SupplementViewForCalendar: the month header of the older month calendar, made by the
// interface file "SupplementViewForCalendar".
#include "reminders/MonthCalendarHeader.h"

class SupplementViewForCalendar;

class SupplementViewForCalendarDelegate {
public:
    virtual ~SupplementViewForCalendarDelegate() = default;
    virtual void nextButtonClick(SupplementViewForCalendar& header) { (void)header; }
    virtual void previousButtonClick(SupplementViewForCalendar& header) { (void)header; }
};

class SupplementViewForCalendar
    : public MonthCalendarHeader<SupplementViewForCalendar, SupplementViewForCalendarDelegate> {
public:
    using MonthCalendarHeader::MonthCalendarHeader;
};
