// Interfaces of the reminder editor's text cell ("BV_EditCell" and "BV_EditCell-iPad"): a
// label on the left and an editable text view filling the rest of the row, connected to the
// cell's label and textView. Loaded with a BV_EditCell as owner they fill it; otherwise they
// make a new cell. The older editor's "EditCell" is the text view alone, across the row.
#include "Classes/reminder/EditCell.h"
#include "reminders/BV_EditCell.h"
#include "uikit/UIFont.h"
#include "uikit/UINib.h"

namespace {

template <class Cell>
UINibObjects buildEditCell(UIResponder* owner, bool tablet, bool labelled = true) {
    Ref<BV_EditCell> made;
    BV_EditCell* cell = dynamic_cast<BV_EditCell*>(owner);
    if (!cell) {
        made = std::make_shared<Cell>(UITableViewCellStyleDefault, "EditCell");
        cell = made.get();
    }
    const CGFloat width = tablet ? 680 : 300;
    const CGFloat labelWidth = labelled ? (tablet ? 120 : 80) : 10;
    cell->setFrame(CGRectMake(0, 0, width, 44));
    auto text = std::make_shared<UITextView>(CGRectMake(labelWidth, 4, width - labelWidth - 10, 36));
    text->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    text->font = UIFont::systemFontOfSize(15);
    if (labelled) {
        auto label = std::make_shared<UILabel>(CGRectMake(10, 11, labelWidth - 10, 21));
        label->font = UIFont::boldSystemFontOfSize(15);
        cell->contentView()->addSubview(label);
        cell->label = label;
    }
    cell->contentView()->addSubview(text);
    cell->textView = text;
    if (made) return UINibObjects{made};
    return UINibObjects{cell->contentView()};
}

const UIInterfaceBuilderRegistration phone(BV_EditCell::kNibName,
                                           [](UIResponder* owner, const PlistValue&) { return buildEditCell<BV_EditCell>(owner, false); });
const UIInterfaceBuilderRegistration tablet(BV_EditCell::kTabletNibName,
                                            [](UIResponder* owner, const PlistValue&) { return buildEditCell<BV_EditCell>(owner, true); });
const UIInterfaceBuilderRegistration older(EditCell::kNibName, [](UIResponder* owner, const PlistValue&) {
    return buildEditCell<EditCell>(owner, false, false);
});

} // namespace
