// The cells of the location picker ("ForwardViewControllerCells"): one cell holding the address
// field, connected to the picker's searchStringTextField, whose delegate is the picker. It
// returns its search key as "Search".
#include "reminders/BV_StructuredLocationViewController.h"
#include "uikit/UIFont.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

UINibObjects buildCells(UIResponder* owner) {
    const CGFloat width = UIScreen::mainScreen().applicationFrame().size.width;
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "SearchStringCell");
    cell->setFrame(CGRectMake(0, 0, width, 44));
    cell->selectionStyle = UITableViewCellSelectionStyleNone;
    auto field = std::make_shared<UITextField>(CGRectMake(10, 11, width - 40, 22));
    field->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    field->font = UIFont::systemFontOfSize(17);
    field->clearButtonMode = UITextFieldViewModeWhileEditing;
    field->returnKeyType = UIReturnKeySearch;
    cell->contentView()->addSubview(field);
    if (auto* picker = dynamic_cast<BV_StructuredLocationViewController*>(owner)) {
        picker->searchStringTextField = field;
        field->delegate = picker;
    }
    return {cell};
}

const UIInterfaceBuilderRegistration cells(BV_StructuredLocationViewController::kCellsNibName,
                                           [](UIResponder* owner, const PlistValue&) { return buildCells(owner); });

} // namespace
