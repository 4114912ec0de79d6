#pragma once
// UICollectionViewCell: one item of a collection view; its content goes in the content view.
#include "uikit/UICollectionReusableView.h"

class UICollectionViewCell : public UICollectionReusableView {
public:
    explicit UICollectionViewCell(CGRect frame = CGRectZero);
    const Ref<UIView>& contentView() const { return contentView_; }
    Ref<UIView> backgroundView;
    Ref<UIView> selectedBackgroundView;
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    void prepareForReuse() override;
    // The texts of the content view's views.
    std::string accessibilityText() const override;

private:
    Ref<UIView> contentView_;
    bool selected_ = false;
    bool highlighted_ = false;
};
