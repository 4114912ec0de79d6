#include "uikit/UIKeyInput.h"
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

NSUInteger UIKeyInput::utf16Length(const std::string& text) {
    return NSUInteger(icu::UnicodeString::fromUTF8(text).length());
}

NSRange UIKeyInput::lastCharacterRange(const std::string& text, size_t* byteStart) {
    if (byteStart) *byteStart = 0;
    if (text.empty()) return NSMakeRange(0, 0);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    int32_t start = u.length() - 1;
    if (U_SUCCESS(status) && it) {
        it->setText(u);
        start = it->last();
        start = it->previous();
        if (start < 0) start = 0;
    } else if (start > 0 && U16_IS_TRAIL(u[start]) && U16_IS_LEAD(u[start - 1])) {
        start--;
    }
    if (byteStart) {
        std::string head;
        u.tempSubString(0, start).toUTF8String(head);
        *byteStart = head.size();
    }
    return NSMakeRange(NSUInteger(start), NSUInteger(u.length() - start));
}
