#pragma once
// The destination list of the reminder tools (BV_ReminderListViewController::destineCalendar):
// the events' calendar chooser reading the reminder store. A first row for no particular
// list ("None" for the alert editor, else "Do not change calendar"), then the reminder lists
// that allow changes in their colours; a tap sets the destination. Outside reminder mode no
// list is read and only the first row shows.
#include "Classes/events/SelectCalendarTableViewController.h"

class BV_SelectCalendarTableViewController : public SelectCalendarTableViewController {
protected:
    Ref<EKEventStore>* calendarStore() override;
    bool readsCalendars() const override { return isForReminder; }
    bool drawsRows() const override { return true; }
    Ref<EKCalendar> destination() const override;
    void setDestination(const Ref<EKCalendar>& calendar) override;
    // The same list, whatever its title.
    bool isDestination(const EKCalendar& calendar, const EKCalendar& target) const override;
};
