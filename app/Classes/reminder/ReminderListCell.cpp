/*
 * Builds a list row in code: the cell exists first because it is the nib's owner, then takes in
 * the nib's view.
 */
#include "Classes/reminder/ReminderListCell.h"

#include "foundation/NSBundle.h"

Ref<ReminderListCell> ReminderListCell::initWithStyleReuseIdentifier(UITableViewCellStyle style,
                                                                     const std::optional<std::string>& reuseIdentifier) {
    auto cell = std::make_shared<ReminderListCell>(style, reuseIdentifier);
    const UINibObjects objects = loadNibNamedOwnerOptions(NSBundle::mainBundle(), kNibName, cell.get());
    // An empty nib, or a first object that is no view, leaves the content view as it was.
    if (!objects.empty())
        if (auto view = std::dynamic_pointer_cast<UIView>(objects.front())) cell->contentView()->addSubview(view);
    return cell;
}
