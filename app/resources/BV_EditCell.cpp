// Interfaces of the reminder editor's text cell ("BV_EditCell" and "BV_EditCell-iPad"): a
// label on the left and an editable text view filling the rest of the row, connected to the
// cell's label and textView. Loaded with a BV_EditCell as owner they fill it; otherwise they
// make a new cell.
#include "reminders/BV_EditCell.h"
#include "uikit/UIFont.h"
#include "uikit/UINib.h"

namespace {

UINibObjects buildEditCell(UIResponder* owner, bool tablet) {
    Ref<BV_EditCell> made;
    BV_EditCell* cell = dynamic_cast<BV_EditCell*>(owner);
    if (!cell) {
        made = std::make_shared<BV_EditCell>(UITableViewCellStyleDefault, "EditCell");
        cell = made.get();
    }
    const CGFloat width = tablet ? 680 : 300;
    const CGFloat labelWidth = tablet ? 120 : 80;
    cell->setFrame(CGRectMake(0, 0, width, 44));
    auto label = std::make_shared<UILabel>(CGRectMake(10, 11, labelWidth - 10, 21));
    label->font = UIFont::boldSystemFontOfSize(15);
    auto text = std::make_shared<UITextView>(CGRectMake(labelWidth, 4, width - labelWidth - 10, 36));
    text->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    text->font = UIFont::systemFontOfSize(15);
    cell->contentView()->addSubview(label);
    cell->contentView()->addSubview(text);
    cell->label = label;
    cell->textView = text;
    if (made) return UINibObjects{made};
    return UINibObjects{cell->contentView()};
}

const UIInterfaceBuilderRegistration phone(BV_EditCell::kNibName,
                                           [](UIResponder* owner, const PlistValue&) { return buildEditCell(owner, false); });
const UIInterfaceBuilderRegistration tablet(BV_EditCell::kTabletNibName,
                                            [](UIResponder* owner, const PlistValue&) { return buildEditCell(owner, true); });

} // namespace
