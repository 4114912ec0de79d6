/*
 * Keeps a button's titles, colours and images in one map per kind of value, keyed by control
 * state, and copies those of the current state into its label and image view. The setters of these
 * values and the changes of state end in updateContent, so new code that writes the maps must call
 * it too.
 */
#include "uikit/UIButton.h"
#include <algorithm>
#include "uikit/UIImage.h"

UIButton::UIButton(CGRect frame) : UIControl(frame) {
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->textAlignment = UITextAlignmentCenter;
    imageView_ = std::make_shared<UIImageView>();
    opaque = false;
}

Ref<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto b = std::make_shared<UIButton>();
    b->type_ = type;
    switch (type) {
    case UIButtonTypeDetailDisclosure:
    case UIButtonTypeInfoLight:
    case UIButtonTypeInfoDark:
        // sizeThatFits returns the same 18 by 19, and 29 by 29 for the next kind; change both
        // places together.
        b->setFrame(CGRectMake(0, 0, 18, 19));
        b->showsTouchWhenHighlighted = true;
        break;
    case UIButtonTypeContactAdd:
        b->setFrame(CGRectMake(0, 0, 29, 29));
        break;
    // These keep the empty default frame, so the caller has to size them.
    case UIButtonTypeCustom:
    case UIButtonTypeRoundedRect:
        break;
    }
    return b;
}

// The state is matched whole, not bit by bit: a value set for highlighted is not found for
// highlighted and selected together, which gets the normal value, or a null one if there is none.
template <class V> V UIButton::lookup(const std::map<unsigned, V>& values, unsigned state) {
    auto it = values.find(state);
    if (it == values.end()) it = values.find(UIControlStateNormal);
    return it == values.end() ? V{} : it->second;
}

void UIButton::setTitleForState(const std::optional<std::string>& title, unsigned state) {
    // Null removes the entry, so the state shows the normal title again; an empty string stays as
    // a value and hides it.
    if (title) titles_[state] = *title;
    else titles_.erase(state);
    updateContent();
}

// Repeats lookup's search because lookup would return an empty string for a missing title; nullopt
// lets callers tell the two apart.
std::optional<std::string> UIButton::titleForState(unsigned state) const {
    auto it = titles_.find(state);
    if (it == titles_.end()) it = titles_.find(UIControlStateNormal);
    if (it == titles_.end()) return std::nullopt;
    return it->second;
}

void UIButton::setTitleColorForState(const Ref<UIColor>& color, unsigned state) {
    titleColors_[state] = color;
    updateContent();
}
Ref<UIColor> UIButton::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }

void UIButton::setTitleShadowColorForState(const Ref<UIColor>& color, unsigned state) {
    titleShadowColors_[state] = color;
    updateContent();
}
Ref<UIColor> UIButton::titleShadowColorForState(unsigned state) const {
    return lookup(titleShadowColors_, state);
}

void UIButton::setImageForState(const Ref<UIImage>& image, unsigned state) {
    images_[state] = image;
    updateContent();
}
Ref<UIImage> UIButton::imageForState(unsigned state) const { return lookup(images_, state); }

void UIButton::setBackgroundImageForState(const Ref<UIImage>& image, unsigned state) {
    backgroundImages_[state] = image;
    updateContent();
}
Ref<UIImage> UIButton::backgroundImageForState(unsigned state) const {
    return lookup(backgroundImages_, state);
}

// The base class goes first in these three setters: updateContent reads state(), which must
// already be the new one.
void UIButton::setEnabled(bool enabled) { UIControl::setEnabled(enabled); updateContent(); }
void UIButton::setSelected(bool selected) { UIControl::setSelected(selected); updateContent(); }
void UIButton::setHighlighted(bool highlighted) {
    UIControl::setHighlighted(highlighted);
    updateContent();
}

void UIButton::updateContent() {
    titleLabel_->setText(currentTitle());
    titleLabel_->textColor = currentTitleColor();
    titleLabel_->shadowColor = titleShadowColorForState(state());
    imageView_->setImage(currentImage());
    // Only the redraw covers the background image, which is not copied into a view above.
    setNeedsDisplay();
}

std::string UIButton::accessibilityText() const {
    std::string t = currentTitle();
    if (!t.empty()) return t;
    if (!accessibilityLabel.empty()) return accessibilityLabel;
    switch (type_) {
    case UIButtonTypeDetailDisclosure: return "Detail Disclosure";
    case UIButtonTypeInfoLight:
    case UIButtonTypeInfoDark: return "Info";
    case UIButtonTypeContactAdd: return "Add Contact";
    default: return "";
    }
}

CGSize UIButton::sizeThatFits(CGSize size) const {
    switch (type_) {
    case UIButtonTypeDetailDisclosure:
    case UIButtonTypeInfoLight:
    case UIButtonTypeInfoDark: return CGSizeMake(18, 19);
    case UIButtonTypeContactAdd: return CGSizeMake(29, 29);
    default: break;
    }
    CGSize title = titleLabel_->text().empty() ? CGSizeZero : titleLabel_->sizeThatFits(size);
    Ref<UIImage> image = currentImage();
    CGSize img = image ? image->size() : CGSizeZero;
    CGFloat w = title.width + img.width + contentEdgeInsets.left + contentEdgeInsets.right;
    CGFloat h = std::max(title.height, img.height) + contentEdgeInsets.top + contentEdgeInsets.bottom;
    // With no insets, a title 60 by 21 alone gives 80 by 37, as 21 + 8 is under 37; one 32 high
    // gives a height of 40.
    if (type_ == UIButtonTypeRoundedRect) {
        w += 20;
        h = std::max<CGFloat>(h + 8, 37);
    }
    return CGSizeMake(w, h);
}
