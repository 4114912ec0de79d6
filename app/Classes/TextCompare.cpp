#include "Classes/TextCompare.h"

#include <memory>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include "foundation/Device.h"

namespace TextCompare {
namespace {

// One collator per thread and locale: ICU collators are cheap to use and costly to make, and
// a thread of its own keeps concurrent builders from sharing one instance.
struct ThreadCollator {
    std::string localeId;
    std::unique_ptr<icu::Collator> collator;
};

icu::Collator* collator() {
    thread_local ThreadCollator tc;
    const std::string& id = Device::current().localeIdentifier();
    if (!tc.collator || tc.localeId != id) {
        UErrorCode status = U_ZERO_ERROR;
        tc.collator.reset(icu::Collator::createInstance(icu::Locale(id.c_str()), status));
        if (U_FAILURE(status) || !tc.collator) {
            status = U_ZERO_ERROR;
            tc.collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        if (tc.collator) tc.collator->setStrength(icu::Collator::SECONDARY);
        tc.localeId = id;
    }
    return tc.collator.get();
}

icu::UnicodeString u(const std::string& s) { return icu::UnicodeString::fromUTF8(s); }

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

} // namespace

std::string sortKey(const std::string& text) {
    icu::Collator* c = collator();
    icu::UnicodeString s = u(text);
    if (!c) return text;
    std::string key(64, '\0');
    int32_t n = c->getSortKey(s, reinterpret_cast<uint8_t*>(key.data()), (int32_t)key.size());
    if (n > (int32_t)key.size()) {
        key.resize(n);
        n = c->getSortKey(s, reinterpret_cast<uint8_t*>(key.data()), (int32_t)key.size());
    }
    // The key ends with a zero byte that plain comparison does not need.
    key.resize(n > 0 ? n - 1 : 0);
    return key;
}

int compare(const std::string& a, const std::string& b) {
    icu::Collator* c = collator();
    if (!c) return a < b ? -1 : (a == b ? 0 : 1);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = c->compareUTF8(a, b, status);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

bool hasPrefixIgnoringCase(const std::string& text, const std::string& prefix) {
    if (prefix.empty()) return true;
    icu::UnicodeString t = u(text), p = u(prefix);
    t.foldCase();
    p.foldCase();
    return t.startsWith(p);
}

std::string uppercase(const std::string& text) {
    icu::UnicodeString s = u(text);
    s.toUpper(icu::Locale::getRoot());
    return utf8(s);
}

std::string firstCharacter(const std::string& text) {
    if (text.empty()) return "";
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, (int32_t)text.size(), c);
    (void)c;
    return text.substr(0, i > 0 ? (size_t)i : 1);
}

bool isWhitespaceOrNewline(int32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    int8_t t = u_charType(c);
    return t == U_SPACE_SEPARATOR || t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
}

bool isWhitespace(int32_t c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }

bool isControl(int32_t c) {
    int8_t t = u_charType(c);
    return t == U_CONTROL_CHAR || t == U_FORMAT_CHAR;
}

bool isIllegal(int32_t c) { return u_charType(c) == U_UNASSIGNED; }

bool isNonBase(int32_t c) {
    int8_t t = u_charType(c);
    return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK;
}

std::string trim(const std::string& text, bool (*pred)(int32_t)) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t len = (int32_t)text.size();
    int32_t begin = 0;
    while (begin < len) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, len, c);
        if (c < 0 || !pred(c)) break;
        begin = next;
    }
    int32_t end = len;
    while (end > begin) {
        int32_t prev = end;
        UChar32 c;
        U8_PREV(s, begin, prev, c);
        if (c < 0 || !pred(c)) break;
        end = prev;
    }
    return text.substr((size_t)begin, (size_t)(end - begin));
}

std::string trimCharacters(const std::string& text, const std::string& characters) {
    size_t b = text.find_first_not_of(characters);
    if (b == std::string::npos) return "";
    size_t e = text.find_last_not_of(characters);
    return text.substr(b, e - b + 1);
}

} // namespace TextCompare
