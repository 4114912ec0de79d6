#pragma once
// BV_EditCell: a table cell with a label and a text view, laid out by the interface file
// "BV_EditCell" ("-iPad" on tablets). While it is its text view's delegate, ending the edit
// gives up the keyboard.
#include <string>
#include "foundation/Ref.h"
#include "uikit/UILabel.h"
#include "uikit/UITableViewCell.h"
#include "uikit/UITextView.h"

class BV_EditCell : public UITableViewCell, public UITextViewDelegate {
public:
    static constexpr const char* kNibName = "BV_EditCell";
    static constexpr const char* kTabletNibName = "BV_EditCell-iPad";

    using UITableViewCell::UITableViewCell;
    bool textViewShouldEndEditing(UITextView& textView) override;

    Ref<UILabel> label;
    Ref<UITextView> textView;
    std::string tempText;
};
