#pragma once
// EditCell: the older editor's text cell, a text view across the whole row without a label,
// from the interface file "EditCell" on phones and tablets alike.
#include "reminders/BV_EditCell.h"

class EditCell : public BV_EditCell {
public:
    static constexpr const char* kNibName = "EditCell";
    using BV_EditCell::BV_EditCell;
};
