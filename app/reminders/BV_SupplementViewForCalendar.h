#pragma once
// BV_SupplementViewForCalendar: the month header of the reminders' month calendar, made by the
// interface file "BV_SupplementViewForCalendar".
#include "reminders/MonthCalendarHeader.h"

class BV_SupplementViewForCalendar;

class BV_SupplementViewForCalendarDelegate {
public:
    virtual ~BV_SupplementViewForCalendarDelegate() = default;
    virtual void nextButtonClick(BV_SupplementViewForCalendar& header) { (void)header; }
    virtual void previousButtonClick(BV_SupplementViewForCalendar& header) { (void)header; }
};

class BV_SupplementViewForCalendar
    : public MonthCalendarHeader<BV_SupplementViewForCalendar, BV_SupplementViewForCalendarDelegate> {
public:
    using MonthCalendarHeader::MonthCalendarHeader;
};
