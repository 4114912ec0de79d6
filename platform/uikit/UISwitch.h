#pragma once
// UISwitch: on or off; a tap flips it and sends value changed.
#include "uikit/UIControl.h"

class UISwitch : public UIControl {
public:
    // A switch has the platform's fixed size whatever frame it is given.
    explicit UISwitch(CGRect frame = CGRectZero);
    void setFrame(CGRect frame) override;

    bool isOn() const { return on_; }
    // From code: no event is sent.
    void setOn(bool on) { setOnAnimated(on, false); }
    void setOnAnimated(bool on, bool animated);
    Ref<UIColor> onTintColor;

    std::string accessibilityText() const override { return on_ ? "ON" : "OFF"; }

protected:
    void touchUpInsideAtPoint(CGPoint) override;

private:
    bool on_ = false;
};
