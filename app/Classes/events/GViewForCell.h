#pragma once
// GViewForCell: one drawn row of the week grid: seven grey column lines dividing the row into
// eight, and in each of the seven day columns the weekday's short name (the title row) or a
// placeholder text, truncated to its column.
#include <atomic>
#include <string>
#include <vector>
#include "uikit/UIView.h"

class GViewForCell : public UIView {
public:
    // Made by code: the weekday titles, localized.
    explicit GViewForCell(CGRect frame = CGRectZero);
    // Made from an interface file: a clear background (no titles are set).
    void awakeFromNib();

    bool highlighted = false;
    std::atomic<bool> forTitle{false};
    std::vector<std::string> titleArray;

    void drawRect(CGRect rect) override;

    // What the day columns of a row that is not the title row show.
    static const char* placeholderText() { return "alskdjflksjflsjflksdflkjflskflsakjflaksjflksajflksflksajdfljs"; }
};
