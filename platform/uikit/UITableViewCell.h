#pragma once
// UITableViewCell: one row of a table. A style decides which labels it has; the content view
// (the cell's first subview) holds them and is laid out to the cell's bounds minus the editing
// control on the left and the accessory on the right.
#include <optional>
#include <string>
#include "uikit/UIImageView.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UILabel.h"
#include "uikit/UIView.h"

enum UITableViewCellStyle {
    UITableViewCellStyleDefault,
    UITableViewCellStyleValue1,
    UITableViewCellStyleValue2,
    UITableViewCellStyleSubtitle,
};
enum UITableViewCellSelectionStyle {
    UITableViewCellSelectionStyleNone,
    UITableViewCellSelectionStyleBlue,
    UITableViewCellSelectionStyleGray,
};
enum UITableViewCellAccessoryType {
    UITableViewCellAccessoryNone,
    UITableViewCellAccessoryDisclosureIndicator,
    UITableViewCellAccessoryDetailDisclosureButton,
    UITableViewCellAccessoryCheckmark,
};
enum UITableViewCellEditingStyle {
    UITableViewCellEditingStyleNone,
    UITableViewCellEditingStyleDelete,
    UITableViewCellEditingStyleInsert,
};
enum UITableViewCellSeparatorStyle {
    UITableViewCellSeparatorStyleNone,
    UITableViewCellSeparatorStyleSingleLine,
    UITableViewCellSeparatorStyleSingleLineEtched,
};

class UITableViewCell : public UIView {
public:
    explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                             const std::optional<std::string>& reuseIdentifier = std::nullopt);

    UITableViewCellStyle style() const { return style_; }
    const std::optional<std::string>& reuseIdentifier() const { return reuseIdentifier_; }

    // Labels by style: every style has a text label; value1, value2 and subtitle have a detail
    // label; value2 has no image view.
    const Ref<UIView>& contentView() const { return contentView_; }
    const Ref<UILabel>& textLabel() const { return textLabel_; }
    const Ref<UILabel>& detailTextLabel() const { return detailTextLabel_; }
    const Ref<UIImageView>& imageView() const { return imageView_; }

    Ref<UIView> backgroundView;
    Ref<UIView> selectedBackgroundView;
    UITableViewCellSelectionStyle selectionStyle = UITableViewCellSelectionStyleBlue;

    UITableViewCellAccessoryType accessoryType = UITableViewCellAccessoryNone;
    const Ref<UIView>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(const Ref<UIView>& view);
    UITableViewCellAccessoryType editingAccessoryType = UITableViewCellAccessoryNone;
    const Ref<UIView>& editingAccessoryView() const { return editingAccessoryView_; }
    void setEditingAccessoryView(const Ref<UIView>& view);
    // The accessory that shows now (editing or not): its view, else its type.
    Ref<UIView> currentAccessoryView() const { return editing_ ? editingAccessoryView_ : accessoryView_; }
    UITableViewCellAccessoryType currentAccessoryType() const {
        return editing_ ? editingAccessoryType : accessoryType;
    }

    long indentationLevel = 0;
    CGFloat indentationWidth = 10;
    bool shouldIndentWhileEditing = true;
    // What the table's section index takes of the row's right end; the content view keeps out
    // of it. Set by the table as it shows the row.
    CGFloat sectionIndexInset = 0;
    bool showsReorderControl = false;

    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelectedAnimated(selected, false); }
    virtual void setSelectedAnimated(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { setHighlightedAnimated(highlighted, false); }
    virtual void setHighlightedAnimated(bool highlighted, bool animated);
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditingAnimated(editing, false); }
    virtual void setEditingAnimated(bool editing, bool animated);
    // The editing control the table gave the row (minus, plus or none) while editing.
    UITableViewCellEditingStyle editingStyle() const { return editingStyle_; }
    void setEditingStyle(UITableViewCellEditingStyle style) { editingStyle_ = style; setNeedsDisplay(); }
    // The Delete button of a swipe shows, with this title.
    bool showingDeleteConfirmation() const { return showingDeleteConfirmation_; }
    const std::string& deleteConfirmationTitle() const { return deleteConfirmationTitle_; }
    void setShowingDeleteConfirmation(bool showing, const std::string& title = UIKitLocalizedString("Delete"));

    // The table calls this before handing the cell out again from its reuse queue.
    virtual void prepareForReuse();

    void layoutSubviews() override;
    // The text and the detail text: "Anna | 3 phones".
    std::string accessibilityText() const override;

private:
    UITableViewCellStyle style_;
    std::optional<std::string> reuseIdentifier_;
    Ref<UIView> contentView_;
    Ref<UILabel> textLabel_;
    Ref<UILabel> detailTextLabel_;
    Ref<UIImageView> imageView_;
    Ref<UIView> accessoryView_;
    Ref<UIView> editingAccessoryView_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    UITableViewCellEditingStyle editingStyle_ = UITableViewCellEditingStyleNone;
    bool showingDeleteConfirmation_ = false;
    std::string deleteConfirmationTitle_;
};
