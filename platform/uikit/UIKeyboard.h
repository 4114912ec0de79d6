#pragma once
// The keyboard's notifications: will-show when a text view, text field or search bar takes the
// keyboard while none had it, will-hide when the last one gives it up (handing the keyboard from
// one field to another posts neither). The user information holds the keyboard's frame before
// and after, in screen coordinates, and the animation's duration.
#include "coregraphics/CGGeometry.h"
#include "foundation/PlistValue.h"

inline const char* const UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline const char* const UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline const char* const UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline const char* const UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline const char* const UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";

// The frame stored under `key` of a keyboard notification's user information (zero when absent).
CGRect UIKeyboardFrameFromUserInfo(const PlistValue& userInfo, const char* key);
// The animation duration of a keyboard notification (0 when absent).
double UIKeyboardAnimationDurationFromUserInfo(const PlistValue& userInfo);
// The keyboard's height on this device in portrait: 216 points on a phone, 264 on a tablet.
CGFloat UIKeyboardHeight();
// Posts will-show (true) or will-hide; called by the responder chain.
void UIKeyboardPostNotification(bool show);
