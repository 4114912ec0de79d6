/*
 * Formats the month with an explicit pattern, which is set after the two styles and so decides the
 * text; a missing label is skipped.
 */
#include "reminders/MonthCalendarHeader.h"

#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"

void MonthCalendarHeaderBase::setlabelDate(NSDate date) {
    NSDateFormatter formatter;
    formatter.setDateStyle(NSDateFormatterFullStyle);
    formatter.setTimeStyle(NSDateFormatterNoStyle);
    formatter.setDateFormat("yyyy-MM");
    formatter.setLocale(NSLocale::currentLocale());
    if (label) label->setText(formatter.stringFromDate(date));
}
