/*
 * Passes the single first-responder status between objects, posting keyboard notifications only
 * when a text input gains it from something else or gives it up without a successor.
 */
#include "uikit/UIResponder.h"

#include "uikit/UIKeyboard.h"
#include "uikit/UIKeyInput.h"

namespace {
bool takesKeyboard(const UIResponder* r) { return r && dynamic_cast<const UIKeyInput*>(r); }
} // namespace

UIResponder::~UIResponder() {
    if (current_ == this) current_ = nullptr;
}

bool UIResponder::becomeFirstResponder() {
    if (current_ == this) return true;
    if (!canBecomeFirstResponder()) return false;
    UIResponder* previous = current_;
    const bool keyboardWasUp = takesKeyboard(previous);
    const bool takes = takesKeyboard(this);
    if (previous) {
        // Set only around the resign call, so moving between two text inputs posts neither a hide
        // nor a show.
        handingKeyboardOver_ = takes;
        bool resigned = previous->resignFirstResponder();
        handingKeyboardOver_ = false;
        if (!resigned) return false;
    }
    current_ = this;
    if (takes && !keyboardWasUp) UIKeyboardPostNotification(true);
    didBecomeFirstResponder();
    return true;
}

bool UIResponder::resignFirstResponder() {
    if (current_ != this) return true;
    if (!forcing_ && !canResignFirstResponder()) return false;
    // Cleared before the hook runs, so isFirstResponder() is already false inside
    // didResignFirstResponder.
    current_ = nullptr;
    didResignFirstResponder();
    if (takesKeyboard(this) && !handingKeyboardOver_) UIKeyboardPostNotification(false);
    return true;
}
