#pragma once
// UIGestureRecognizer: turns the touches on a view (and on the views inside it) into one
// gesture with a state, and sends its actions to the targets when the state moves.
//
// Recognizers here do not see raw touches: the touch path (the window front, UIAutomation)
// finds the recognizer a touch reaches and moves it through its states with setState, as a
// recognizer subclass does on the platform. Tests may do the same directly.
#include <functional>
#include <memory>
#include <vector>
#include "coregraphics/CGGeometry.h"

class UIView;
class UIGestureRecognizer;

enum UIGestureRecognizerState {
    UIGestureRecognizerStatePossible,
    UIGestureRecognizerStateBegan,
    UIGestureRecognizerStateChanged,
    UIGestureRecognizerStateEnded,
    UIGestureRecognizerStateCancelled,
    UIGestureRecognizerStateFailed,
    UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

// An action receives the recognizer that sent it.
using UIGestureRecognizerAction = std::function<void(UIGestureRecognizer* sender)>;

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    UIGestureRecognizer() = default;
    virtual ~UIGestureRecognizer() = default;
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    // initWithTarget:action:. `target` identifies the registration for removal (usually the
    // controller); may be null.
    void initWithTargetAction(const void* target, UIGestureRecognizerAction action);
    void addTargetAction(const void* target, UIGestureRecognizerAction action);
    // Removes the target's actions (a null target removes every target's).
    void removeTargetAction(const void* target);
    std::vector<const void*> allTargets() const;

    UIGestureRecognizerState state() const { return state_; }
    // Moves to `state`. Began, Changed, Ended and Cancelled send the actions, in the order they
    // were added (Changed every time it is set); Possible and Failed send nothing. A disabled
    // recognizer stays Possible.
    void setState(UIGestureRecognizerState state);
    // Back to Possible, ready for the next gesture (subclasses clear their values too).
    virtual void reset();
    // A gesture in progress: Began or Changed.
    bool isInProgress() const {
        return state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged;
    }

    // The view the recognizer is attached to (set by UIView::addGestureRecognizer); the view
    // owns the recognizer.
    UIView* view() const { return view_; }

    bool isEnabled() const { return enabled_; }
    // Turning a recognizer off during a gesture cancels that gesture.
    void setEnabled(bool enabled);
    // Whether the touches of a recognized gesture are kept from the view (a button or a row
    // under it is not tapped).
    bool cancelsTouchesInView = true;

    // Where the gesture is (the centre of its touches), in `view`'s coordinates; a null view
    // means the window's. Before any touch, the origin of the recognizer's view.
    CGPoint locationInView(const UIView* view) const;
    // Places the gesture at `point` given in `view`'s coordinates (null: the window's).
    void setLocationInView(CGPoint point, const UIView* view);
    unsigned long numberOfTouches() const { return numberOfTouches_; }
    void setNumberOfTouches(unsigned long n) { numberOfTouches_ = n; }

    // The first enabled recognizer of kind T that a touch on `hit` reaches: `hit`'s own, then
    // those of the views it is inside, nearest first. The search stops at an enabled control
    // (its own touches come first, as on the platform) unless the control itself carries one.
    template <class T> static T* reachedBy(UIView* hit);

private:
    friend class UIView;
    struct Registration {
        const void* target;
        UIGestureRecognizerAction action;
    };
    // The enabled recognizers a touch on `hit` reaches, nearest first.
    static std::vector<UIGestureRecognizer*> reachableFrom(UIView* hit);
    void sendActions();
    std::vector<Registration> registrations_;
    UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
    UIView* view_ = nullptr;
    bool enabled_ = true;
    CGPoint locationInWindow_ = CGPointZero;
    bool located_ = false;
    unsigned long numberOfTouches_ = 0;
};

template <class T> T* UIGestureRecognizer::reachedBy(UIView* hit) {
    for (UIGestureRecognizer* r : reachableFrom(hit))
        if (auto t = dynamic_cast<T*>(r)) return t;
    return nullptr;
}
