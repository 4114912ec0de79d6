// The interface files of the older reminder row: "ReminderListCell" fills the row cell that
// loads it, or makes a whole phone cell; "ReminderListCell-iPad" makes a whole tablet cell.
#include "Classes/reminder/ReminderListCell.h"
#include "uikit/UINib.h"

namespace {

UIInterfaceBuilderRegistration rowFile(ReminderListCell::kNibName, [](UIResponder* owner, const PlistValue&) {
    return BV_ReminderListCell::buildRowFile<ReminderListCell>(owner, false);
});
UIInterfaceBuilderRegistration tabletFile(ReminderListCell::kTabletNibName, [](UIResponder* owner, const PlistValue&) {
    return BV_ReminderListCell::buildRowFile<ReminderListCell>(owner, true);
});

} // namespace
