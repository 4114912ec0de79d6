#pragma once
// UIResponder: the chain that events and editing travel along (view -> its controller ->
// superview -> ... -> window -> application), and the single first responder.

class UIResponder {
public:
    UIResponder() = default;
    UIResponder(const UIResponder&) = delete;
    UIResponder& operator=(const UIResponder&) = delete;
    virtual ~UIResponder();

    // The next object in the chain; nullptr at its end.
    virtual UIResponder* nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Asks the current first responder to resign first; fails when it refuses or when this
    // object cannot become first responder.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const { return current_ == this; }

    // The object that is first responder now (a text field being typed into), or nullptr.
    static UIResponder* currentFirstResponder() { return current_; }

protected:
    // Called after this object gained or lost first-responder status.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}

private:
    static inline UIResponder* current_ = nullptr;
};
