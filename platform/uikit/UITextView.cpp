/*
 * Keeps a multi-line text and its caret, and turns typing and deletion into single replacements.
 * Each edit goes through replace(), where the delegate may refuse it before anything changes;
 * afterwards the delegate and then the notification center hear of it. There is no separate
 * editing flag: being first responder is the editing state, so edits are ignored at other times.
 */
#include "uikit/UITextView.h"
#include "foundation/NSNotificationCenter.h"

void UITextView::setText(const std::string& text) {
    // Equal text is not skipped, so setting the same text again still moves the caret to the end
    // and redraws.
    text_ = text;
    selectedRange = NSMakeRange(utf16Length(text_), 0);
    noteCaret(selectedRange.location, text_.size(), text_.size());
    setNeedsDisplay();
}

bool UITextView::becomeFirstResponder() {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // A refusal here comes before the responder changes, so nothing needs undoing.
    if (!askDelegate([&] { return !delegate_ || delegate_->textViewShouldBeginEditing(*this); })) return false;
    if (!UIResponder::becomeFirstResponder()) return false;
    // Editing begins with the caret at the end; a tap may put it elsewhere.
    selectedRange = NSMakeRange(utf16Length(text_), 0);
    noteCaret(selectedRange.location, text_.size(), text_.size());
    setNeedsDisplay();
    if (delegate_) delegate_->textViewDidBeginEditing(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(
        UITextViewTextDidBeginEditingNotification, this);
    return true;
}

bool UITextView::resignFirstResponder() {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (!isFirstResponder()) return true;
    if (!askDelegate([&] { return !delegate_ || delegate_->textViewShouldEndEditing(*this); })) return false;
    // From here on isEditing() should read false, so the delegate and observers are told after the
    // fact.
    if (!UIResponder::resignFirstResponder()) return false;
    setNeedsDisplay();
    if (delegate_) delegate_->textViewDidEndEditing(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(
        UITextViewTextDidEndEditingNotification, this);
    return true;
}

// Byte offsets cut the string while the range places the caret in UTF-16 units. Deleting "é" from
// "aéb" passes range (1, 1), byteStart 1 and byteLength 2, which leaves "ab" with the caret at 1.
void UITextView::replace(NSRange range, size_t byteStart, size_t byteLength, const std::string& with) {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (delegate_ && !delegate_->textViewShouldChangeTextInRangeReplacementText(*this, range, with))
        return;
    text_.replace(byteStart, byteLength, with);
    selectedRange = NSMakeRange(range.location + utf16Length(with), 0);
    noteCaret(selectedRange.location, byteStart + with.size(), text_.size());
    setNeedsDisplay();
    if (delegate_) {
        // Text and caret are both updated by now, so either callback can read a matching pair.
        delegate_->textViewDidChange(*this);
        delegate_->textViewDidChangeSelection(*this);
    }
    NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification, this);
}

void UITextView::insertText(const std::string& text) {
    if (!isFirstResponder() || text.empty()) return;
    // A non-empty selection is overwritten; "\n" needs no special case here, unlike in the text
    // field.
    const Edit e = selectionEdit(text_, selectedRange);
    replace(e.range, e.byteStart, e.byteLength, text);
}

void UITextView::deleteBackward() {
    if (!isFirstResponder() || text_.empty()) return;
    const Edit e = deletionEdit(text_, selectedRange);
    if (e.byteLength == 0) return;
    replace(e.range, e.byteStart, e.byteLength, "");
}

void UITextView::setCaretLocation(NSUInteger location) {
    selectedRange = caretAt(text_, location);
    setNeedsDisplay();
}

void UITextView::deleteAllText() {
    if (!isFirstResponder() || text_.empty()) return;
    // The span covers the whole text in both units, so the selection at the time does not matter.
    replace(NSMakeRange(0, utf16Length(text_)), 0, text_.size(), "");
}
