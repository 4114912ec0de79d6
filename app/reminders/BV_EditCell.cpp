/*
 * Lets each edit end and gives up the keyboard first.
 */
#include "reminders/BV_EditCell.h"

bool BV_EditCell::textViewShouldEndEditing(UITextView& view) {
    view.resignFirstResponder();
    return true;
}
