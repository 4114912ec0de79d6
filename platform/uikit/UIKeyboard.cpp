/*
 * Builds the user information of the keyboard's show and hide notifications and reads it back.
 * Frames travel as dictionaries of four numbers, written by rectValue and read through field, so
 * the two must agree on the key names. Readers get zero for whatever is absent or not a number.
 */
#include "uikit/UIKeyboard.h"

#include "foundation/Device.h"
#include "foundation/NSNotificationCenter.h"
#include "uikit/UIScreen.h"

namespace {
PlistValue rectValue(CGRect r) {
    PlistValue d = PlistValue::Dictionary{};
    d.setObjectForKey("x", (double)r.origin.x);
    d.setObjectForKey("y", (double)r.origin.y);
    d.setObjectForKey("width", (double)r.size.width);
    d.setObjectForKey("height", (double)r.size.height);
    return d;
}
double field(const PlistValue& d, const char* key) {
    const PlistValue* v = d.objectForKey(key);
    return v ? v->realValue().value_or(0) : 0;
}
} // namespace

CGRect UIKeyboardFrameFromUserInfo(const PlistValue& userInfo, const char* key) {
    const PlistValue* r = userInfo.objectForKey(key);
    if (!r) return CGRectZero;
    return CGRectMake(field(*r, "x"), field(*r, "y"), field(*r, "width"), field(*r, "height"));
}

double UIKeyboardAnimationDurationFromUserInfo(const PlistValue& userInfo) {
    const PlistValue* v = userInfo.objectForKey(UIKeyboardAnimationDurationUserInfoKey);
    return v ? v->realValue().value_or(0) : 0;
}

CGFloat UIKeyboardHeight() { return Device::current().idiom() == DeviceIdiom::Tablet ? 264 : 216; }

void UIKeyboardPostNotification(bool show) {
    CGRect screen = UIScreen::mainScreen().bounds();
    CGFloat h = UIKeyboardHeight();
    CGRect shown = CGRectMake(0, screen.size.height - h, screen.size.width, h);
    // The hidden frame has the same size but starts at the screen's bottom edge, so begin and end
    // differ only in y. On a phone screen 480 points high, y goes from 480 to 264 on showing and
    // back on hiding.
    CGRect hidden = CGRectMake(0, screen.size.height, screen.size.width, h);
    PlistValue info = PlistValue::Dictionary{};
    info.setObjectForKey(UIKeyboardFrameBeginUserInfoKey, rectValue(show ? hidden : shown));
    info.setObjectForKey(UIKeyboardFrameEndUserInfoKey, rectValue(show ? shown : hidden));
    info.setObjectForKey(UIKeyboardAnimationDurationUserInfoKey, 0.25);
    NSNotificationCenter::defaultCenter().postNotificationName(
        show ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, nullptr, info);
}
