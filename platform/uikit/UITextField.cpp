/*
 * Keeps one line of text together with its caret, and carries each user edit from request to
 * announcement. Typing and deletion become a range to replace, which goes through replace(): the
 * delegate may refuse it, then the text and caret change, then targets and observers are told. The
 * clear button takes its own path with its own delegate question. The editing_ flag follows
 * first-responder status and gates typing. Methods that call out hold a strong reference to the
 * field, because a callback may release it.
 */
#include "uikit/UITextField.h"
#include "foundation/NSNotificationCenter.h"

UITextField::UITextField(CGRect frame) : UIControl(frame) {
    contentVerticalAlignment = UIControlContentVerticalAlignmentTop;
}

void UITextField::setText(const std::string& text) {
    // Setting an equal text returns early, so the caret stays where the user left it.
    if (text == text_) return;
    text_ = text;
    selectedRange = NSMakeRange(utf16Length(text_), 0);
    // The caret is counted in UTF-16 units but noteCaret also takes byte offsets: in UTF-8 "é" is
    // one unit and two bytes.
    noteCaret(selectedRange.location, text_.size(), text_.size());
    setNeedsDisplay();
}

// Each mode that can show the button also needs some text, so an empty field has none.
bool UITextField::showsClearButton() const {
    switch (clearButtonMode) {
    case UITextFieldViewModeNever: return false;
    case UITextFieldViewModeWhileEditing: return editing_ && !text_.empty();
    case UITextFieldViewModeUnlessEditing: return !editing_ && !text_.empty();
    case UITextFieldViewModeAlways: return !text_.empty();
    }
    return false;
}

bool UITextField::becomeFirstResponder() {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // The delegate is asked before any state changes, so a refusal leaves text, caret and editing_
    // as they were.
    if (!askDelegate([&] { return !delegate || delegate->textFieldShouldBeginEditing(*this); })) return false;
    if (!UIResponder::becomeFirstResponder()) return false;
    // Set before the delegate, targets and observers hear of it, so isEditing() is already true in
    // their callbacks.
    editing_ = true;
    if (clearsOnBeginEditing) text_.clear();
    // Editing begins with the caret at the end; a tap may put it elsewhere.
    selectedRange = NSMakeRange(utf16Length(text_), 0);
    noteCaret(selectedRange.location, text_.size(), text_.size());
    setNeedsDisplay();
    if (delegate) delegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    NSNotificationCenter::defaultCenter().postNotificationName(
        UITextFieldTextDidBeginEditingNotification, this);
    return true;
}

bool UITextField::resignFirstResponder() {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (!isFirstResponder()) return true;
    if (!askDelegate([&] { return !delegate || delegate->textFieldShouldEndEditing(*this); })) return false;
    if (!UIResponder::resignFirstResponder()) return false;
    // Cleared only after both the delegate and the responder have agreed; the callbacks below then
    // see a field that is no longer editing.
    editing_ = false;
    setNeedsDisplay();
    if (delegate) delegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    NSNotificationCenter::defaultCenter().postNotificationName(
        UITextFieldTextDidEndEditingNotification, this);
    return true;
}

// The range and the byte span name the same stretch of text in two units. Replacing "é" in "aéb"
// with "xy" takes range (1, 1), byteStart 1 and byteLength 2; the text becomes "axyb" and the
// caret lands at 1 + 2 = 3.
void UITextField::replace(NSRange range, size_t byteStart, size_t byteLength, const std::string& with) {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (delegate && !delegate->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, with))
        return;
    text_.replace(byteStart, byteLength, with);
    selectedRange = NSMakeRange(range.location + utf16Length(with), 0);
    noteCaret(selectedRange.location, byteStart + with.size(), text_.size());
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification, this);
}

void UITextField::insertText(const std::string& text) {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (!editing_ || text.empty()) return;
    // Only a lone "\n" counts as the return key, and it is never inserted. Editing ends only if
    // the delegate agrees and some target listens for DidEndOnExit.
    if (text == "\n") {
        bool ret = !delegate || delegate->textFieldShouldReturn(*this);
        if (ret && hasActionsForControlEvents(UIControlEventEditingDidEndOnExit)) {
            sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
            resignFirstResponder();
        }
        return;
    }
    const Edit e = selectionEdit(text_, selectedRange);
    replace(e.range, e.byteStart, e.byteLength, text);
}

void UITextField::deleteBackward() {
    if (!editing_ || text_.empty()) return;
    const Edit e = deletionEdit(text_, selectedRange);
    // With nothing to delete, the delegate is not asked and no change is announced.
    if (e.byteLength == 0) return;
    replace(e.range, e.byteStart, e.byteLength, "");
}

void UITextField::setCaretLocation(NSUInteger location) {
    selectedRange = caretAt(text_, location);
    setNeedsDisplay();
}

void UITextField::deleteAllText() {
    if (!editing_ || text_.empty()) return;
    replace(NSMakeRange(0, utf16Length(text_)), 0, text_.size(), "");
}

void UITextField::clearButtonTapped() {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    // Unlike typing, this works while the field is not editing.
    if (text_.empty()) return;
    if (delegate && !delegate->textFieldShouldClear(*this)) return;
    text_.clear();
    selectedRange = NSMakeRange(0, 0);
    noteCaret(0, 0, 0);
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification, this);
}

std::string UITextField::accessibilityText() const {
    if (text_.empty()) return placeholder;
    if (!secureTextEntry) return text_;
    std::string dots;
    // One dot for each UTF-16 unit, not each byte: "aé" holds three bytes and shows two dots.
    for (NSUInteger i = 0, n = utf16Length(text_); i < n; i++) dots += "\u2022";
    return dots;
}
