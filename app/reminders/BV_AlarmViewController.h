#pragma once
// The alerts of one reminder: the alert editor of the event tools in its reminder mode, with
// alerts that may carry a place (ringing on arrival there), every offset counted from the
// reminder's due date, and removal "by calendar" over the reminder list tab's reminders in
// its destination list. Done saves each reminder once on the reminder store.
//
// The reminder editor opens it: the reminder alone in selectedReminders, initWithStyle(grouped),
// setIsForReminder(true), presented as the root of a new navigation controller.
//
// Entries and alarms. An entry holds the alarm's own offset from the due date, before or after,
// as the event editor does, so an alert reads and rings alike in both editors. A relative alarm
// of a reminder without a due date keeps its offset and its stored alarm while its row is not
// edited. An alarm at the due date itself (relative 0) loads as that date; it stays relative
// when the reminder repeats (an absolute date would ring for the first occurrence only).
#include <optional>
#include <vector>
#include "Classes/events/AlarmViewController.h"
#include "eventkit/EKReminder.h"
#include "eventkit/EKStructuredLocation.h"
#include "foundation/Ref.h"

class BV_MyUtilities;
class EKCalendar;

class BV_AlarmViewController : public AlarmViewController {
public:
    void initWithStyle(UITableViewStyle style) override;

    // The write-back of the alert date screen with its place: as setTimeIntervalAndDate, then
    // the entry's location := location when one is given (a write-back without one leaves the
    // entry's place). A new entry is made only when a date or a non-zero offset comes with it.
    // Answers the index of the entry written, or -1 when none was.
    long setTimeIntervalAndDateAndLocation(long index, double theTimeInterval, std::optional<NSDate> date,
                                           const Ref<EKStructuredLocation>& location);

    // Done of the reminder mode: removal by reminder, by list, or the entries written.
    void doneAndSaveForReminder() override;
    // Reached only outside reminder mode: the span sheet for repeating reminders, then the save.
    void doneAndSave() override;
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    // Puts the list's alarms back on the reminder in the list's order; at most one pass per alarm.
    void correctAlarmsOrderForArray(const Ref<EKReminder>& reminder, const std::vector<Ref<EKAlarm>>& alarms);

    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    Ref<BV_MyUtilities> theUtilities;

protected:
    AlertEntry entryForAlarm(const EKAlarm& alarm) const override;
    Ref<EKAlarm> alarmForEntry(const AlertEntry& entry) const override;
    void alertRowTexts(const AlertEntry* entry, bool anyEntries, std::string& text, std::string& detail) const override;
    void finishAlertCell(UITableViewCell& cell, const AlertEntry* entry) const override;
    Ref<UIViewController> makeAlertPicker(long section) override;
    // The reminder list chooser, which sets the list tab's destineCalendar; nothing preset.
    void openCalendarChooser() override;
    std::string durationText(double interval, const std::optional<NSDate>& reference) const override;

private:
    Ref<EKEventStore> reminderStore();
    Ref<EKCalendar> destinationList() const;
    bool firstReminderRepeats() const;
    bool saveReminder(const Ref<EKReminder>& reminder);
};
