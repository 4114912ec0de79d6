#pragma once
// BV_ReminderListCell: a row of the reminder list: the title, the due date, the list's name in
// the list's colour, and a check box that completes the reminder. The views come from the
// interface files "BV_ReminderListCell" (loaded into a cell made in code), "ReminderListCell_1"
// (phones) and "BV_ReminderListCell-iPad" (tablets), which make whole cells for a table.
#include <optional>
#include <string>
#include "uikit/UIButton.h"
#include "uikit/UILabel.h"
#include "uikit/UINib.h"
#include "uikit/UITableViewCell.h"

class BV_ReminderListCell;

class BV_ReminderListCellDelegate {
public:
    virtual ~BV_ReminderListCellDelegate() = default;
    virtual void didTouchCompleteButtonCompleteStatus(BV_ReminderListCell& cell, bool completeStatus) {
        (void)cell;
        (void)completeStatus;
    }
};

class BV_ReminderListCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "BV_ReminderListCell";
    static constexpr const char* kPhoneNibName = "ReminderListCell_1";
    static constexpr const char* kTabletNibName = "BV_ReminderListCell-iPad";
    static constexpr const char* kCheckedImage = "Alpha-CheckboxDone-N";
    static constexpr const char* kUncheckedImage = "Alpha-CheckboxInactive-N";

    explicit BV_ReminderListCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                                 const std::optional<std::string>& reuseIdentifier = std::nullopt);
    // initWithStyle:reuseIdentifier: for a cell made in code: the views of "BV_ReminderListCell"
    // go into the content view.
    static Ref<BV_ReminderListCell> initWithStyleReuseIdentifier(UITableViewCellStyle style,
                                                                 const std::optional<std::string>& reuseIdentifier);

    Ref<UIView> content;
    Ref<UILabel> titleLabel;
    Ref<UILabel> dueDateLabel;
    Ref<UILabel> calendarNameLabel;
    Ref<UIButton> completeButton;
    bool completeStatus = false;
    BV_ReminderListCellDelegate* theDelegate = nullptr;

    // Sets the state and the check box's image.
    void setCompleteStatus(bool status);
    void drawRect(CGRect rect) override;
    // The list's name takes of its column only what it needs; the due date gets the rest, so a
    // row narrowed for editing still shows the whole date.
    void layoutSubviews() override;
    // The row's texts as it shows them, with a mark after the box when it is ticked.
    std::string accessibilityText() const override;
    // The check box: flips the state, shows it and tells the delegate.
    void completeAction();

    // The row's views for a cell `width` points wide, connected to `cell` (the builders' work).
    static Ref<UIView> buildContent(BV_ReminderListCell& cell, CGFloat width, bool tablet);
    // What a row interface file builds: for a row cell that loads it, the row's views; else a
    // whole `Cell` for a table's registration.
    template <class Cell>
    static UINibObjects buildRowFile(UIResponder* owner, bool tablet) {
        const CGFloat width = tablet ? 768 : 320;
        if (auto* cell = dynamic_cast<BV_ReminderListCell*>(owner)) return {buildContent(*cell, width, tablet)};
        auto cell = std::make_shared<Cell>(UITableViewCellStyleDefault, "ReminderListCell");
        cell->setFrame(CGRectMake(0, 0, width, 44));
        cell->contentView()->addSubview(buildContent(*cell, width, tablet));
        return {cell};
    }

private:
    void showCompleteImage();
    CGFloat listColumnWidth_ = 0;
};
