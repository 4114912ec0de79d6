#pragma once
// UICollectionReusableView: a view a collection view hands out again under its reuse
// identifier (cells, section headers and footers).
#include <optional>
#include <string>
#include "uikit/UICollectionViewLayoutAttributes.h"
#include "uikit/UIView.h"

class UICollectionReusableView : public UIView {
public:
    explicit UICollectionReusableView(CGRect frame = CGRectZero) : UIView(frame) {}
    const std::optional<std::string>& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(const std::optional<std::string>& id) { reuseIdentifier_ = id; }
    // Called before the view is handed out again.
    virtual void prepareForReuse() {}
    // The layout's placement: frame, transform, alpha, hidden.
    virtual void applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes);

private:
    std::optional<std::string> reuseIdentifier_;
};
