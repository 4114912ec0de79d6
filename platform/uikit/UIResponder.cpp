#include "uikit/UIResponder.h"

UIResponder::~UIResponder() {
    if (current_ == this) current_ = nullptr;
}

bool UIResponder::becomeFirstResponder() {
    if (current_ == this) return true;
    if (!canBecomeFirstResponder()) return false;
    if (current_ && !current_->resignFirstResponder()) return false;
    current_ = this;
    didBecomeFirstResponder();
    return true;
}

bool UIResponder::resignFirstResponder() {
    if (current_ != this) return true;
    if (!forcing_ && !canResignFirstResponder()) return false;
    current_ = nullptr;
    didResignFirstResponder();
    return true;
}
