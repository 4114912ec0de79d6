#pragma once
// What the event screens say about an event: its date lines, its repeat and its alert, and the
// common repeat and alert choices the editor offers. A rule or alarm that is not one of the
// choices reads "Custom" and is kept as it is.
#include <optional>
#include <string>
#include <vector>
#include "eventkit/EventKit.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UITableViewCell.h"

// The date lines of the viewer: a day and "all-day"; a day and "from 09:00 to 10:00"; or, for an
// event over several days, "from <start>" and "to <end>".
std::vector<std::string> EKEventDateLines(const EKEvent& event);
// The day an all-day event ends on (its end is the start of the next day).
NSDate EKEventLastDayOfAllDayEvent(const EKEvent& event);

struct EKRepeatChoice {
    std::string title; // English
    EKRecurrenceFrequency frequency;
    NSInteger interval;
};
// Never comes first and has no rule.
const std::vector<EKRepeatChoice>& EKRepeatChoices();
// The index into EKRepeatChoices of the rules (0: none); nullopt: a custom rule.
std::optional<size_t> EKRepeatChoiceForRules(const std::vector<Ref<EKRecurrenceRule>>& rules);
// "Never", "Every Week", ... or "Custom", localized.
std::string EKRepeatText(const std::vector<Ref<EKRecurrenceRule>>& rules);

struct EKAlertChoice {
    std::string title;          // English
    std::optional<double> offset; // none: no alarm
};
const std::vector<EKAlertChoice>& EKAlertChoices();
std::optional<size_t> EKAlertChoiceForAlarms(const std::vector<Ref<EKAlarm>>& alarms);
std::string EKAlertText(const std::vector<Ref<EKAlarm>>& alarms);

// The confirmation of "Delete Event": for a single event a destructive "Delete Event"; for a
// series "Delete This Event Only" (first other button) and "Delete All Future Events".
Ref<UIActionSheet> EKEventDeleteSheet(UIActionSheetDelegate* delegate, bool repeating);
// The span a button of that sheet (or of the editor's save sheet) stands for.
EKSpan EKEventSpanForSheetButton(const UIActionSheet& sheet, long buttonIndex);
// The red "Delete Event" row.
Ref<UITableViewCell> EKEventDeleteCell();
