#pragma once
// UIKeyInput: what the keyboard (and automation's typing) sends to the first responder.
// Positions in texts count UTF-16 units, as the platform's ranges do.
#include <string>
#include "foundation/NSRange.h"

enum UIKeyboardType {
    UIKeyboardTypeDefault,
    UIKeyboardTypeASCIICapable,
    UIKeyboardTypeNumbersAndPunctuation,
    UIKeyboardTypeURL,
    UIKeyboardTypeNumberPad,
    UIKeyboardTypePhonePad,
    UIKeyboardTypeNamePhonePad,
    UIKeyboardTypeEmailAddress,
    UIKeyboardTypeDecimalPad,
    UIKeyboardTypeTwitter,
};
enum UIReturnKeyType {
    UIReturnKeyDefault, UIReturnKeyGo, UIReturnKeyGoogle, UIReturnKeyJoin, UIReturnKeyNext,
    UIReturnKeyRoute, UIReturnKeySearch, UIReturnKeySend, UIReturnKeyYahoo, UIReturnKeyDone,
    UIReturnKeyEmergencyCall,
};
enum UITextAutocorrectionType {
    UITextAutocorrectionTypeDefault, UITextAutocorrectionTypeNo, UITextAutocorrectionTypeYes,
};
enum UITextAutocapitalizationType {
    UITextAutocapitalizationTypeNone, UITextAutocapitalizationTypeWords,
    UITextAutocapitalizationTypeSentences, UITextAutocapitalizationTypeAllCharacters,
};

class UIKeyInput {
public:
    virtual ~UIKeyInput() = default;
    // Text typed at the end of the current text; "\n" is the return key.
    virtual void insertText(const std::string& text) = 0;
    // Removes the character before the end.
    virtual void deleteBackward() = 0;
    virtual bool hasText() const = 0;

    // Length of a UTF-8 text in UTF-16 units.
    static NSUInteger utf16Length(const std::string& text);
    // The range (UTF-16 units) of the last user-perceived character of the text, and where that
    // character starts in the UTF-8 bytes. Empty text gives {0, 0} and 0.
    static NSRange lastCharacterRange(const std::string& text, size_t* byteStart);
};
