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
    // Text typed at the caret (over the selection); "\n" is the return key.
    virtual void insertText(const std::string& text) = 0;
    // Removes the selection, or the character before the caret.
    virtual void deleteBackward() = 0;
    virtual bool hasText() const = 0;

    // Length of a UTF-8 text in UTF-16 units.
    static NSUInteger utf16Length(const std::string& text);
    // The range (UTF-16 units) of the last user-perceived character of the text, and where that
    // character starts in the UTF-8 bytes. Empty text gives {0, 0} and 0.
    static NSRange lastCharacterRange(const std::string& text, size_t* byteStart);
    // Where the UTF-16 position `location` falls in the UTF-8 bytes (the end when past it; a
    // position inside a character moves to the character's start).
    static size_t byteOffsetOfLocation(const std::string& text, NSUInteger location);
    // The UTF-16 position of a byte offset (the end when past it).
    static NSUInteger locationOfByteOffset(const std::string& text, size_t byteOffset);

protected:
    // An empty selection at `location`, moved to the start of the character it falls in.
    static NSRange caretAt(const std::string& text, NSUInteger location) {
        return NSMakeRange(locationOfByteOffset(text, byteOffsetOfLocation(text, location)), 0);
    }
    // What typing over `selection` of `text` replaces: the range and its bytes. For a deletion
    // with nothing selected, the character before the caret; empty when there is none.
    struct Edit { NSRange range; size_t byteStart = 0, byteLength = 0; };
    Edit selectionEdit(const std::string& text, NSRange selection) const;
    Edit deletionEdit(const std::string& text, NSRange selection) const;
    // Where the caret went after an edit (its position and byte offset in a text of `textSize`
    // bytes): the next key there needs no walk through the text, so a key costs the same in a
    // long text as in a short one.
    void noteCaret(NSUInteger location, size_t byte, size_t textSize) { caret_ = {location, byte, textSize, true}; }

private:
    struct KnownCaret {
        NSUInteger location = 0;
        size_t byte = 0, textSize = 0;
        bool known = false;
    };
    KnownCaret caret_;
};
