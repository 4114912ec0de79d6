/*
 * Turns caret and selection positions in UTF-16 units into byte ranges of UTF-8 text, for typing
 * and deleting. Both kinds of edit go through selectionEdit, which takes the noted caret when it
 * matches and otherwise walks the text from its start. deletionEdit then widens an empty selection
 * backwards by one user-perceived character, found with ICU. Texts are expected to be valid UTF-8,
 * since the lead byte alone decides how many units a character counts.
 */
#include "uikit/UIKeyInput.h"
#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

NSUInteger UIKeyInput::utf16Length(const std::string& text) {
    return NSUInteger(icu::UnicodeString::fromUTF8(text).length());
}

namespace {
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
// UTF-16 units of the character that starts with `lead`.
NSUInteger unitsOf(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }
} // namespace

// Steps over whole characters while they end at or before location. In "a" followed by a four-byte
// character, location 2 falls inside the second one, which would end at 3, so the walk stops at
// byte 1.
size_t UIKeyInput::byteOffsetOfLocation(const std::string& text, NSUInteger location) {
    size_t i = 0;
    NSUInteger units = 0;
    while (i < text.size()) {
        const NSUInteger next = units + unitsOf((unsigned char)text[i]);
        if (next > location) break;
        units = next;
        ++i;
        while (i < text.size() && continuation((unsigned char)text[i])) ++i;
    }
    return i;
}

NSUInteger UIKeyInput::locationOfByteOffset(const std::string& text, size_t byteOffset) {
    NSUInteger units = 0;
    for (size_t i = 0; i < text.size() && i < byteOffset; ++i)
        if (!continuation((unsigned char)text[i])) units += unitsOf((unsigned char)text[i]);
    return units;
}

UIKeyInput::Edit UIKeyInput::selectionEdit(const std::string& text, NSRange selection) const {
    Edit e;
    if (caret_.known && caret_.textSize == text.size() && caret_.location == selection.location) {
        e.byteStart = caret_.byte;
        e.range.location = caret_.location;
    } else {
        e.byteStart = byteOffsetOfLocation(text, selection.location);
        e.range.location = locationOfByteOffset(text, e.byteStart);
    }
    if (selection.length == 0) return e;
    const std::string rest = text.substr(e.byteStart);
    // The length is measured from the adjusted start, and a character only half covered at the end
    // stays out of the edit.
    e.byteLength = byteOffsetOfLocation(rest, selection.length);
    e.range.length = locationOfByteOffset(rest, e.byteLength);
    return e;
}

UIKeyInput::Edit UIKeyInput::deletionEdit(const std::string& text, NSRange selection) const {
    Edit e = selectionEdit(text, selection);
    if (e.byteLength > 0 || e.byteStart == 0) return e;
    // The last user-perceived character before the caret, found in the bytes just before it
    // (no character the keyboard deletes at once is longer).
    constexpr size_t kLongestCharacter = 256;
    size_t from = e.byteStart > kLongestCharacter ? e.byteStart - kLongestCharacter : 0;
    while (from > 0 && continuation((unsigned char)text[from])) --from;
    size_t start = 0;
    const NSRange last = lastCharacterRange(text.substr(from, e.byteStart - from), &start);
    // last.location counts within the excerpt, so only its length is used. With "ab" and the caret
    // at 2 the range becomes {1, 1}. byteLength has to be computed before byteStart is
    // overwritten.
    e.range = NSMakeRange(e.range.location - last.length, last.length);
    e.byteLength = e.byteStart - (from + start);
    e.byteStart = from + start;
    return e;
}

NSRange UIKeyInput::lastCharacterRange(const std::string& text, size_t* byteStart) {
    if (byteStart) *byteStart = 0;
    if (text.empty()) return NSMakeRange(0, 0);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Used when ICU gives no iterator: the last unit alone, or both halves of a surrogate pair.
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
        // Encoding the text before the character back to UTF-8 gives its byte offset.
        u.tempSubString(0, start).toUTF8String(head);
        *byteStart = head.size();
    }
    return NSMakeRange(NSUInteger(start), NSUInteger(u.length() - start));
}
