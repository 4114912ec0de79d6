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
    // Resigns even when the delegate would keep editing (UIView::endEditing with force). The
    // delegate is still asked, so that it can take the text, and told of the end; only its
    // answer is ignored.
    void forceResignFirstResponder() {
        forcing_ = true;
        resignFirstResponder();
        forcing_ = false;
    }

    // The object that is first responder now (a text field being typed into), or nullptr.
    static UIResponder* currentFirstResponder() { return current_; }

protected:
    // Asks a delegate whether editing may begin or end. A delegate may give up the keyboard
    // from inside its answer (textFieldShouldEndEditing: calling resignFirstResponder): that
    // inner request is refused and the outer one goes on. While forced, the delegate is asked
    // all the same (it may keep what was typed) and the answer is yes.
    template <class Question> bool askDelegate(Question&& question) {
        if (askingDelegate_) return false;
        askingDelegate_ = true;
        bool answer = question();
        askingDelegate_ = false;
        return forcing_ || answer;
    }
    // Called after this object gained or lost first-responder status.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}

private:
    static inline UIResponder* current_ = nullptr;
    // Set while a text input resigns for another to take the keyboard: no will-hide then.
    static inline bool handingKeyboardOver_ = false;
    bool askingDelegate_ = false;
    bool forcing_ = false;
};
