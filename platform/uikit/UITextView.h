#pragma once
// UITextView: a scrolling, optionally editable, multi-line text.
#include <string>
#include "uikit/UIKeyInput.h"
#include "uikit/UILabel.h"
#include "uikit/UIScrollView.h"

class UIFont;
class UITextView;

inline const char* const UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline const char* const UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";
inline const char* const UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";

enum UIDataDetectorTypes : unsigned {
    UIDataDetectorTypeNone = 0,
    UIDataDetectorTypePhoneNumber = 1u << 0,
    UIDataDetectorTypeLink = 1u << 1,
    UIDataDetectorTypeAddress = 1u << 2,
    UIDataDetectorTypeCalendarEvent = 1u << 3,
    UIDataDetectorTypeAll = 0xFFFFFFFFu,
};

class UITextViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(UITextView& textView) { (void)textView; return true; }
    virtual void textViewDidBeginEditing(UITextView& textView) { (void)textView; }
    virtual bool textViewShouldEndEditing(UITextView& textView) { (void)textView; return true; }
    virtual void textViewDidEndEditing(UITextView& textView) { (void)textView; }
    virtual bool textViewShouldChangeTextInRangeReplacementText(UITextView& textView, NSRange range,
                                                                const std::string& text) {
        (void)textView; (void)range; (void)text;
        return true;
    }
    virtual void textViewDidChange(UITextView& textView) { (void)textView; }
    virtual void textViewDidChangeSelection(UITextView& textView) { (void)textView; }
};

class UITextView : public UIScrollView, public UIKeyInput {
public:
    explicit UITextView(CGRect frame = CGRectZero) : UIScrollView(frame) {}

    // Setting the text from code asks no delegate.
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    Ref<UIFont> font;
    Ref<UIColor> textColor;
    UITextAlignment textAlignment = UITextAlignmentLeft;
    bool editable = true;
    unsigned dataDetectorTypes = UIDataDetectorTypeNone;
    // The selection (UTF-16 units); typing replaces it, and a caret is an empty one. Setting
    // the text, and beginning to edit, put the caret at the end.
    NSRange selectedRange;
    // The caret at a position (inside a character: at its start).
    void setCaretLocation(NSUInteger location);
    UIKeyboardType keyboardType = UIKeyboardTypeDefault;
    UIReturnKeyType returnKeyType = UIReturnKeyDefault;
    UITextAutocorrectionType autocorrectionType = UITextAutocorrectionTypeDefault;
    UITextAutocapitalizationType autocapitalizationType = UITextAutocapitalizationTypeSentences;
    Ref<UIView> inputView;
    Ref<UIView> inputAccessoryView;
    bool isEditing() const { return isFirstResponder(); }

    UITextViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UITextViewDelegate* delegate) {
        delegate_ = delegate;
        UIScrollView::setDelegate(delegate);
    }

    bool canBecomeFirstResponder() const override { return editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // Typing; "\n" is a line break. Ignored unless the view is editing.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool hasText() const override { return !text_.empty(); }
    // The whole text selected and deleted: one change the delegate is asked about. Ignored
    // unless the view is editing.
    void deleteAllText();

    std::string accessibilityText() const override { return text_; }

private:
    void replace(NSRange range, size_t byteStart, size_t byteLength, const std::string& with);
    std::string text_;
    UITextViewDelegate* delegate_ = nullptr;
};
