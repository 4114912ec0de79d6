/*
 * Builds a cell around a content view that resizes with it, and keeps two state flags whose
 * setters ask for a redraw.
 */
#include "uikit/UICollectionViewCell.h"

UICollectionViewCell::UICollectionViewCell(CGRect frame) : UICollectionReusableView(frame) {
    contentView_ = std::make_shared<UIView>(bounds());
    contentView_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    contentView_->opaque = false;
    addSubview(contentView_);
}

void UICollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    setNeedsDisplay();
}

void UICollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

// Writes the flags directly, so overrides of the virtual setters do not run here.
void UICollectionViewCell::prepareForReuse() {
    selected_ = false;
    highlighted_ = false;
}

// Views with no text add no separator: "A", "" and "B" give "A | B".
std::string UICollectionViewCell::accessibilityText() const {
    std::string t;
    for (auto& v : contentView_->subviews()) {
        if (v->isHidden()) continue;
        std::string s = v->accessibilityText();
        if (!s.empty()) t += (t.empty() ? "" : " | ") + s;
    }
    return t.empty() ? accessibilityLabel : t;
}
