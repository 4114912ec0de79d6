#pragma once
// UITextField: a one-line editable text. It becomes first responder when tapped, asks its
// delegate before every change, and sends editing events to its targets.
#include <string>
#include "uikit/UIControl.h"
#include "uikit/UIKeyInput.h"
#include "uikit/UILabel.h"

class UIFont;
class UIImage;
class UITextField;

inline const char* const UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline const char* const UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";
inline const char* const UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

enum UITextBorderStyle {
    UITextBorderStyleNone, UITextBorderStyleLine, UITextBorderStyleBezel, UITextBorderStyleRoundedRect,
};
enum UITextFieldViewMode {
    UITextFieldViewModeNever, UITextFieldViewModeWhileEditing, UITextFieldViewModeUnlessEditing,
    UITextFieldViewModeAlways,
};

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField& textField) { (void)textField; return true; }
    virtual void textFieldDidBeginEditing(UITextField& textField) { (void)textField; }
    virtual bool textFieldShouldEndEditing(UITextField& textField) { (void)textField; return true; }
    virtual void textFieldDidEndEditing(UITextField& textField) { (void)textField; }
    virtual bool textFieldShouldChangeCharactersInRangeReplacementString(
        UITextField& textField, NSRange range, const std::string& string) {
        (void)textField; (void)range; (void)string;
        return true;
    }
    virtual bool textFieldShouldClear(UITextField& textField) { (void)textField; return true; }
    virtual bool textFieldShouldReturn(UITextField& textField) { (void)textField; return true; }
};

class UITextField : public UIControl, public UIKeyInput {
public:
    explicit UITextField(CGRect frame = CGRectZero);

    // Setting the text from code sends no events and asks no delegate.
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    std::string placeholder;
    Ref<UIFont> font;
    Ref<UIColor> textColor;
    UITextAlignment textAlignment = UITextAlignmentLeft;
    UITextBorderStyle borderStyle = UITextBorderStyleNone;
    UITextFieldViewMode clearButtonMode = UITextFieldViewModeNever;
    Ref<UIView> leftView;
    UITextFieldViewMode leftViewMode = UITextFieldViewModeNever;
    Ref<UIView> rightView;
    UITextFieldViewMode rightViewMode = UITextFieldViewModeNever;
    Ref<UIImage> background;
    Ref<UIView> inputView;
    Ref<UIView> inputAccessoryView;
    bool clearsOnBeginEditing = false;
    bool adjustsFontSizeToFitWidth = false;
    CGFloat minimumFontSize = 0;
    UIKeyboardType keyboardType = UIKeyboardTypeDefault;
    UIReturnKeyType returnKeyType = UIReturnKeyDefault;
    UITextAutocorrectionType autocorrectionType = UITextAutocorrectionTypeDefault;
    UITextAutocapitalizationType autocapitalizationType = UITextAutocapitalizationTypeSentences;
    bool secureTextEntry = false;
    bool enablesReturnKeyAutomatically = false;
    bool isEditing() const { return editing_; }
    // The selection (UTF-16 units); typing replaces it, and a caret is an empty one. Setting
    // the text, and beginning to edit, put the caret at the end.
    NSRange selectedRange;
    // The caret at a position (inside a character: at its start).
    void setCaretLocation(NSUInteger location);
    // The clear button shows now (by clearButtonMode and the editing state), for the renderer.
    bool showsClearButton() const;

    UITextFieldDelegate* delegate = nullptr;

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // Typing, from the keyboard or automation. Ignored unless the field is editing.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool hasText() const override { return !text_.empty(); }
    // The clear button was tapped.
    void clearButtonTapped();
    // The whole text selected and deleted: one change the delegate is asked about. Ignored
    // unless the field is editing.
    void deleteAllText();

    // The text as shown: dots for secure entry, the placeholder when empty.
    std::string accessibilityText() const override;

protected:
    void touchUpInsideAtPoint(CGPoint) override { becomeFirstResponder(); }

private:
    void replace(NSRange range, size_t byteStart, size_t byteLength, const std::string& with);
    std::string text_;
    bool editing_ = false;
};
