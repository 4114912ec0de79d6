#pragma once
// UIControl: a view that turns touches into control events and sends them to its targets.
#include <functional>
#include <vector>
#include "uikit/UIView.h"

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchDownRepeat = 1u << 1,
    UIControlEventTouchDragInside = 1u << 2,
    UIControlEventTouchDragOutside = 1u << 3,
    UIControlEventTouchDragEnter = 1u << 4,
    UIControlEventTouchDragExit = 1u << 5,
    UIControlEventTouchUpInside = 1u << 6,
    UIControlEventTouchUpOutside = 1u << 7,
    UIControlEventTouchCancel = 1u << 8,
    UIControlEventValueChanged = 1u << 12,
    UIControlEventEditingDidBegin = 1u << 16,
    UIControlEventEditingChanged = 1u << 17,
    UIControlEventEditingDidEnd = 1u << 18,
    UIControlEventEditingDidEndOnExit = 1u << 19,
    UIControlEventAllTouchEvents = 0x00000FFFu,
    UIControlEventAllEditingEvents = 0x000F0000u,
    UIControlEventApplicationReserved = 0x0F000000u,
    UIControlEventSystemReserved = 0xF0000000u,
    UIControlEventAllEvents = 0xFFFFFFFFu,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1u << 0,
    UIControlStateDisabled = 1u << 1,
    UIControlStateSelected = 1u << 2,
};

enum UIControlContentHorizontalAlignment {
    UIControlContentHorizontalAlignmentCenter,
    UIControlContentHorizontalAlignmentLeft,
    UIControlContentHorizontalAlignmentRight,
    UIControlContentHorizontalAlignmentFill,
};
enum UIControlContentVerticalAlignment {
    UIControlContentVerticalAlignmentCenter,
    UIControlContentVerticalAlignmentTop,
    UIControlContentVerticalAlignmentBottom,
    UIControlContentVerticalAlignmentFill,
};

class UIControl;
// An action receives the control that sent it.
using UIControlAction = std::function<void(UIControl* sender)>;

class UIControl : public UIView {
public:
    explicit UIControl(CGRect frame = CGRectZero) : UIView(frame) {}

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // Normal, or the combination of highlighted, disabled and selected.
    unsigned state() const;

    UIControlContentHorizontalAlignment contentHorizontalAlignment =
        UIControlContentHorizontalAlignmentCenter;
    UIControlContentVerticalAlignment contentVerticalAlignment =
        UIControlContentVerticalAlignmentCenter;

    // `target` identifies the registration for removal (usually the controller); may be null.
    void addTargetActionForControlEvents(const void* target, UIControlAction action, unsigned events);
    // Removes the target's actions for the events (a null target removes every target's).
    void removeTargetActionForControlEvents(const void* target, unsigned events);
    std::vector<const void*> allTargets() const;
    unsigned allControlEvents() const;
    bool hasActionsForControlEvents(unsigned events) const;
    // Runs every action registered for any of the events, in the order they were added.
    void sendActionsForControlEvents(unsigned events);

    // A finger goes down on the control and comes up at `point` (bounds coordinates): touch
    // down, then touch up inside or outside. Disabled controls do nothing and return false.
    bool tap();
    bool tapAtPoint(CGPoint point) { return touch(point, pointInsideWithEvent(point)); }

    // Disabled controls let touches through to the views below them.
    UIView* hitTestWithEvent(CGPoint point, const UIEvent* event = nullptr) override;

protected:
    // Called between touch down and touch up inside; controls that change value on a tap
    // (switches, segments) do it here.
    virtual void touchUpInsideAtPoint(CGPoint point) { (void)point; }

private:
    bool touch(CGPoint point, bool upInside);
    struct Registration {
        const void* target;
        UIControlAction action;
        unsigned events;
    };
    std::vector<Registration> registrations_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};
