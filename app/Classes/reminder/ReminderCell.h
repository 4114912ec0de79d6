#pragma once
// ReminderCell: the older collection tile with one large centred label; nothing makes one.
#include "reminders/BV_ReminderCell.h"

class ReminderCell : public BV_ReminderCell {
public:
    using BV_ReminderCell::BV_ReminderCell;
};
