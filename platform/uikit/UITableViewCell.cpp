#include "uikit/UITableViewCell.h"

UITableViewCell::UITableViewCell(UITableViewCellStyle style, const std::optional<std::string>& reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)), style_(style), reuseIdentifier_(reuseIdentifier) {
    contentView_ = std::make_shared<UIView>(bounds());
    contentView_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    // First subview, so that accessory views and views added to the cell itself lie above it.
    addSubview(contentView_);
    textLabel_ = std::make_shared<UILabel>();
    contentView_->addSubview(textLabel_);
    if (style != UITableViewCellStyleDefault) {
        detailTextLabel_ = std::make_shared<UILabel>();
        if (style == UITableViewCellStyleValue1) detailTextLabel_->textAlignment = UITextAlignmentRight;
        if (style == UITableViewCellStyleValue2) textLabel_->textAlignment = UITextAlignmentRight;
        contentView_->addSubview(detailTextLabel_);
    }
    if (style != UITableViewCellStyleValue2) {
        imageView_ = std::make_shared<UIImageView>();
        contentView_->addSubview(imageView_);
    }
}

void UITableViewCell::setAccessoryView(const Ref<UIView>& view) {
    if (accessoryView_ == view) return;
    if (accessoryView_ && accessoryView_->superview() == this) accessoryView_->removeFromSuperview();
    accessoryView_ = view;
    if (view && !editing_) addSubview(view);
    setNeedsLayout();
}

void UITableViewCell::setEditingAccessoryView(const Ref<UIView>& view) {
    if (editingAccessoryView_ == view) return;
    if (editingAccessoryView_ && editingAccessoryView_->superview() == this)
        editingAccessoryView_->removeFromSuperview();
    editingAccessoryView_ = view;
    if (view && editing_) addSubview(view);
    setNeedsLayout();
}

void UITableViewCell::setSelectedAnimated(bool selected, bool) {
    selected_ = selected;
    bool lit = selected_ || highlighted_;
    bool shows = lit && selectionStyle != UITableViewCellSelectionStyleNone;
    textLabel_->highlighted = shows;
    if (detailTextLabel_) detailTextLabel_->highlighted = shows;
    if (imageView_) imageView_->highlighted = shows;
    setNeedsDisplay();
}

void UITableViewCell::setHighlightedAnimated(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    setSelectedAnimated(selected_, animated);
}

void UITableViewCell::setEditingAnimated(bool editing, bool) {
    if (editing_ == editing) return;
    editing_ = editing;
    // Swap the accessory that shows.
    Ref<UIView> out = editing ? accessoryView_ : editingAccessoryView_;
    Ref<UIView> in = editing ? editingAccessoryView_ : accessoryView_;
    if (out && out->superview() == this) out->removeFromSuperview();
    if (in) addSubview(in);
    if (!editing) showingDeleteConfirmation_ = false;
    setNeedsLayout();
    setNeedsDisplay();
}

void UITableViewCell::setShowingDeleteConfirmation(bool showing, const std::string& title) {
    showingDeleteConfirmation_ = showing;
    deleteConfirmationTitle_ = showing ? title : "";
    setNeedsDisplay();
}

void UITableViewCell::prepareForReuse() {
    setSelectedAnimated(false, false);
    setHighlightedAnimated(false, false);
    showingDeleteConfirmation_ = false;
    deleteConfirmationTitle_.clear();
}

void UITableViewCell::layoutSubviews() {
    CGRect b = bounds();
    CGFloat left = 0, right = b.size.width;
    if (editing_ && editingStyle_ != UITableViewCellEditingStyleNone && shouldIndentWhileEditing) left += 32;
    left += CGFloat(indentationLevel) * indentationWidth;
    if (auto v = currentAccessoryView()) {
        CGSize s = v->frame().size;
        right -= s.width + 10;
        v->setFrame(CGRectMake(right, (b.size.height - s.height) / 2, s.width, s.height));
    } else if (currentAccessoryType() != UITableViewCellAccessoryNone) {
        right -= 30;
    }
    if (showingDeleteConfirmation_) right -= 64;
    contentView_->setFrame(CGRectMake(left, 0, std::max<CGFloat>(0, right - left), b.size.height));

    CGRect c = contentView_->bounds();
    CGFloat x = 10;
    if (imageView_ && imageView_->image()) {
        imageView_->setFrame(CGRectMake(0, 0, c.size.height, c.size.height));
        x = c.size.height + 10;
    }
    CGFloat w = std::max<CGFloat>(0, c.size.width - x - 10);
    switch (style_) {
    case UITableViewCellStyleDefault:
        textLabel_->setFrame(CGRectMake(x, 0, w, c.size.height));
        break;
    case UITableViewCellStyleSubtitle:
        textLabel_->setFrame(CGRectMake(x, 2, w, c.size.height * 0.55));
        detailTextLabel_->setFrame(CGRectMake(x, c.size.height * 0.55, w, c.size.height * 0.4));
        break;
    case UITableViewCellStyleValue1:
        textLabel_->setFrame(CGRectMake(x, 0, w * 0.5, c.size.height));
        detailTextLabel_->setFrame(CGRectMake(x + w * 0.5, 0, w * 0.5, c.size.height));
        break;
    case UITableViewCellStyleValue2:
        textLabel_->setFrame(CGRectMake(x, 0, 67, c.size.height));
        detailTextLabel_->setFrame(CGRectMake(x + 73, 0, std::max<CGFloat>(0, w - 73), c.size.height));
        break;
    }
}

std::string UITableViewCell::accessibilityText() const {
    std::string t = textLabel_->text();
    if (detailTextLabel_ && !detailTextLabel_->text().empty())
        t += (t.empty() ? "" : " | ") + detailTextLabel_->text();
    if (t.empty()) {
        // A cell that draws its own content: the texts of its content view's views.
        for (auto& v : contentView_->subviews()) {
            if (v == textLabel_ || v == detailTextLabel_ || v == imageView_ || v->isHidden()) continue;
            std::string s = v->accessibilityText();
            if (!s.empty()) t += (t.empty() ? "" : " | ") + s;
        }
    }
    return t;
}
