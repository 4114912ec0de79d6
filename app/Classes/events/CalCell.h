#pragma once
// CalCell: a table cell for the week grid that adds nothing of its own.
#include "uikit/UITableViewCell.h"

class CalCell : public UITableViewCell {
public:
    explicit CalCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                     const std::optional<std::string>& reuseIdentifier = std::nullopt);
    void setSelectedAnimated(bool selected, bool animated) override;
};
