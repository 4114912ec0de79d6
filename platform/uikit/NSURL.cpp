/*
 * Keeps an address as its escaped text and works out scheme and path from that text on each call.
 * Text enters either checked, through URLWithString, or escaped, through fileURLWithPath. path()
 * relies on scheme() to find where the rest begins.
 */
#include "uikit/NSURL.h"
#include <cctype>

namespace {
bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

// Works on bytes, so a two-byte UTF-8 letter gives two escapes: é becomes %C3%A9.
std::string NSURLPercentEscape(const std::string& text, const std::string& keep) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isUnreserved(c) || keep.find((char)c) != std::string::npos) {
            out += (char)c;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string NSURLPercentUnescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A percent sign without two hex digits after it is copied as it stands: "50%" stays
        // "50%", while "%41" gives "A".
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += (char)(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::optional<NSURL> NSURL::URLWithString(const std::string& text) {
    if (text.empty()) return std::nullopt;
    for (unsigned char c : text) {
        // Characters an address may not hold unescaped.
        if (c <= ' ' || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}' || c >= 0x7f)
            return std::nullopt;
    }
    return NSURL(text);
}

NSURL NSURL::fileURLWithPath(const std::string& path) {
    // The slash is kept to separate folders; a ? or # in a file name is escaped, so path() does
    // not cut the name there.
    return NSURL("file://" + NSURLPercentEscape(path, "/"));
}

std::string NSURL::scheme() const {
    size_t colon = text_.find(':');
    // "/a:b" has no scheme either: the slash before its colon fails the check below.
    if (colon == std::string::npos || colon == 0) return "";
    std::string s = text_.substr(0, colon);
    for (char& c : s) {
        if (!std::isalnum((unsigned char)c) && c != '+' && c != '-' && c != '.') return "";
        c = (char)std::tolower((unsigned char)c);
    }
    return s;
}

std::string NSURL::path() const {
    std::string s = scheme();
    if (s.empty()) return NSURLPercentUnescape(text_);
    // Lowercasing leaves the length alone, so the scheme's size still finds the colon in the
    // original text.
    std::string rest = text_.substr(s.size() + 1);
    if (rest.rfind("//", 0) == 0) {
        size_t slash = rest.find('/', 2);
        rest = slash == std::string::npos ? "" : rest.substr(slash);
    }
    // Cut before unescaping, so that an escaped %3F stays part of the path.
    size_t end = rest.find_first_of("?#");
    if (end != std::string::npos) rest = rest.substr(0, end);
    return NSURLPercentUnescape(rest);
}
