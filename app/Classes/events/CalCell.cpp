#include "Classes/events/CalCell.h"

CalCell::CalCell(UITableViewCellStyle style, const std::optional<std::string>& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {}

void CalCell::setSelectedAnimated(bool selected, bool animated) { UITableViewCell::setSelectedAnimated(selected, animated); }
