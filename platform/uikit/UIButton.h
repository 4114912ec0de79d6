#pragma once
// UIButton: a control with a title, an image and a background image for each state. The
// title label and image view show the values of the current state.
#include <map>
#include <optional>
#include <string>
#include "uikit/UIControl.h"
#include "uikit/UIImageView.h"
#include "uikit/UILabel.h"

class UIFont;
class UIImage;

enum UIButtonType {
    UIButtonTypeCustom = 0,
    UIButtonTypeRoundedRect,
    UIButtonTypeDetailDisclosure,
    UIButtonTypeInfoLight,
    UIButtonTypeInfoDark,
    UIButtonTypeContactAdd,
};

class UIButton : public UIControl {
public:
    static Ref<UIButton> buttonWithType(UIButtonType type);
    explicit UIButton(CGRect frame = CGRectZero); // a custom button
    UIButtonType buttonType() const { return type_; }

    // Values per state. A state without its own value shows the normal state's value.
    void setTitleForState(const std::optional<std::string>& title, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColorForState(const Ref<UIColor>& color, unsigned state);
    Ref<UIColor> titleColorForState(unsigned state) const;
    void setTitleShadowColorForState(const Ref<UIColor>& color, unsigned state);
    Ref<UIColor> titleShadowColorForState(unsigned state) const;
    void setImageForState(const Ref<UIImage>& image, unsigned state);
    Ref<UIImage> imageForState(unsigned state) const;
    void setBackgroundImageForState(const Ref<UIImage>& image, unsigned state);
    Ref<UIImage> backgroundImageForState(unsigned state) const;

    // The values of the current state, as the renderer shows them.
    std::string currentTitle() const { return titleForState(state()).value_or(""); }
    Ref<UIColor> currentTitleColor() const { return titleColorForState(state()); }
    Ref<UIImage> currentImage() const { return imageForState(state()); }
    Ref<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

    const Ref<UILabel>& titleLabel() const { return titleLabel_; }
    const Ref<UIImageView>& imageView() const { return imageView_; }
    Ref<UIFont> font() const { return titleLabel_->font; }
    void setFont(const Ref<UIFont>& font) { titleLabel_->font = font; setNeedsDisplay(); }

    UIEdgeInsets contentEdgeInsets;
    UIEdgeInsets titleEdgeInsets;
    UIEdgeInsets imageEdgeInsets;
    bool adjustsImageWhenHighlighted = true;
    bool adjustsImageWhenDisabled = true;
    bool showsTouchWhenHighlighted = false;
    bool reversesTitleShadowWhenHighlighted = false;

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;

    // Title and image side by side, with the content insets (and a rounded rectangle's padding);
    // the fixed size of the built-in kinds.
    CGSize sizeThatFits(CGSize size) const override;

    // The title; for the built-in kinds without one, what the button stands for.
    std::string accessibilityText() const override;

private:
    template <class V> static V lookup(const std::map<unsigned, V>& values, unsigned state);
    void updateContent();

    UIButtonType type_ = UIButtonTypeCustom;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Ref<UIColor>> titleColors_;
    std::map<unsigned, Ref<UIColor>> titleShadowColors_;
    std::map<unsigned, Ref<UIImage>> images_;
    std::map<unsigned, Ref<UIImage>> backgroundImages_;
    Ref<UILabel> titleLabel_;
    Ref<UIImageView> imageView_;
};
