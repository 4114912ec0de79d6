// The interface files of the reminder row. "BV_ReminderListCell" fills the cell that loads it
// (its owner) and hands back the row's view; the phone and tablet files make a whole cell for a
// table's registration.
#include "reminders/BV_ReminderListCell.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

UINibObjects buildRow(UIResponder* owner, bool tablet) {
    return BV_ReminderListCell::buildRowFile<BV_ReminderListCell>(owner, tablet);
}

UIInterfaceBuilderRegistration rowFile(BV_ReminderListCell::kNibName,
                                       [](UIResponder* owner, const PlistValue&) { return buildRow(owner, false); });
UIInterfaceBuilderRegistration phoneFile(BV_ReminderListCell::kPhoneNibName,
                                         [](UIResponder* owner, const PlistValue&) { return buildRow(owner, false); });
UIInterfaceBuilderRegistration tabletFile(BV_ReminderListCell::kTabletNibName,
                                          [](UIResponder* owner, const PlistValue&) { return buildRow(owner, true); });

} // namespace
