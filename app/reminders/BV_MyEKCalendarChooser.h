#pragma once
// The reminders module's calendar chooser: the events' chooser with its Add button, which
// makes "myNewReminderCalendar" in the reminder store and writes nothing to the log.
#include "Classes/events/MyEKCalendarChooser.h"

class BV_MyEKCalendarChooser : public MyEKCalendarChooser {
public:
    Ref<EKCalendar> addAction() override;
};
