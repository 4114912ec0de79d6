#pragma once
// ReminderListCell: a row of the older reminder list, the reminder row under other interface
// files: "ReminderListCell" (loaded into a cell made in code, or a whole cell for a phone's
// table) and "ReminderListCell-iPad" (a whole cell for a tablet's table).
#include "reminders/BV_ReminderListCell.h"

using ReminderListCellDelegate = BV_ReminderListCellDelegate;

class ReminderListCell : public BV_ReminderListCell {
public:
    static constexpr const char* kNibName = "ReminderListCell";
    static constexpr const char* kTabletNibName = "ReminderListCell-iPad";

    using BV_ReminderListCell::BV_ReminderListCell;
    // initWithStyle:reuseIdentifier: for a cell made in code: the views of "ReminderListCell" go
    // into the content view.
    static Ref<ReminderListCell> initWithStyleReuseIdentifier(UITableViewCellStyle style,
                                                              const std::optional<std::string>& reuseIdentifier);
};
