#include "addressbook/ABVCardParser.h"
#include "addressbook/ABVCardWriter.h"
#include "foundation/UTF8Text.h"
#include <unicode/ucnv.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_map>

namespace {

// ---- small text helpers -------------------------------------------------------------------

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = upperASCII(c);
    return r;
}
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = lowerASCII(c);
    return r;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperASCII(a[i]) != upperASCII(b[i])) return false;
    return true;
}
bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsIgnoringCase(s.substr(0, prefix.size()), prefix);
}
bool endsWithIgnoringCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           equalsIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool isBlank(std::string_view s) { return trimmed(s).empty(); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = upperASCII(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// <marker>XX sequences to bytes (=XX of quoted-printable, %XX of URIs); a marker not
// followed by two hex digits stays as it is.
std::string decodeHexEscapes(std::string_view s, char marker) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == marker && i + 2 < s.size()) {
            int h = hexValue(s[i + 1]), l = hexValue(s[i + 2]);
            if (h >= 0 && l >= 0) {
                out.push_back(char(h * 16 + l));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

std::string decodeQuotedPrintable(std::string_view s) { return decodeHexEscapes(s, '='); }

// A URI's %XX escapes, when they give UTF-8 text; the text as it is otherwise.
std::string percentDecode(std::string_view s) {
    std::string out = decodeHexEscapes(s, '%');
    return isValidUTF8(out) ? out : std::string(s);
}

// CRLF and lone CR inside a decoded value become LF.
void normalizeLineBreaks(std::string& s) {
    if (s.find('\r') == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    s = std::move(out);
}

// Calls each(part) for the parts of `s` between unescaped `sep`; parts keep their escapes.
template <class Each>
void forEachUnescapedPart(std::string_view s, char sep, Each each) {
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\') { ++i; continue; }
        if (s[i] == sep) {
            each(s.substr(start, i - start));
            start = i + 1;
        }
    }
    each(s.substr(start));
}

// Splits at unescaped `sep`; parts keep their escapes.
std::vector<std::string_view> splitUnescaped(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    forEachUnescapedPart(s, sep, [&](std::string_view part) { parts.push_back(part); });
    return parts;
}

// ---- physical and logical lines -----------------------------------------------------------

class LineReader {
public:
    explicit LineReader(std::string_view data) : data_(data) {
        if (data_.size() >= 3 && (unsigned char)data_[0] == 0xEF &&
            (unsigned char)data_[1] == 0xBB && (unsigned char)data_[2] == 0xBF)
            data_.remove_prefix(3);  // byte order mark
    }
    bool atEnd() const { return pos_ >= data_.size(); }
    int nextLineNumber() const { return number_ + 1; }
    std::string_view peek() const {
        size_t end = pos_;
        while (end < data_.size() && data_[end] != '\n' && data_[end] != '\r') ++end;
        return data_.substr(pos_, end - pos_);
    }
    std::string_view next() {
        std::string_view line = peek();
        pos_ += line.size();
        // CR CR LF, as a CRLF file gets from a second conversion of its line ends, is one line
        // end: read as two, the empty line between would end every folded line early
        if (data_.substr(pos_, 3) == "\r\r\n") ++pos_;
        if (pos_ < data_.size() && data_[pos_] == '\r') ++pos_;
        if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
        ++number_;
        return line;
    }

private:
    std::string_view data_;
    size_t pos_ = 0;
    int number_ = 0;
};

// The part of a content line before its first unquoted ":" (name and parameters).
std::string_view headOf(std::string_view line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) return line.substr(0, i);
    }
    return line;
}

bool isBase64Line(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/' || c == '=' || c == ' ' || c == '\t'))
            return false;
    return true;
}

std::string declaredEncoding(std::string_view head);

// One logical line: the physical line plus its continuations.
void readLogicalLine(LineReader& reader, std::string& out, int& lineNumber) {
    lineNumber = reader.nextLineNumber();
    std::string_view first = reader.next();
    // files joined into one keep the byte order mark of each one at the start of its first line
    if (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
    out.assign(first);
    std::string_view head = headOf(first);
    std::string encoding;
    if (head.find(';') != std::string_view::npos) encoding = declaredEncoding(head);
    bool quotedPrintable = encoding == "QUOTED-PRINTABLE";
    bool base64 = encoding == "BASE64" || encoding == "B";
    while (!reader.atEnd()) {
        std::string_view next = reader.peek();
        if (quotedPrintable && !out.empty() && out.back() == '=') {
            // soft line break: the "=" goes, the next line follows as it is
            out.pop_back();
            out.append(next);
            reader.next();
        } else if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
            out.append(next.substr(1));
            reader.next();
        } else if (base64 && isBase64Line(next)) {
            // 2.1 writers that continue base64 data without indenting it
            out.append(next);
            reader.next();
        } else {
            break;
        }
    }
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '.';
}

// TYPE values of the vCard versions and of the writers we know: a value with one of these is
// labelled by the address book's mapping of types, never by the word itself.
bool isKnownType(std::string_view upperType) {
    static const std::set<std::string, std::less<>> known{
        // TEL
        "HOME", "WORK", "VOICE", "FAX", "MSG", "CELL", "MOBILE", "PAGER", "BBS", "MODEM", "CAR",
        "ISDN", "VIDEO", "PCS", "TEXT", "TEXTPHONE", "MAIN", "IPHONE", "OTHER",
        // EMAIL
        "INTERNET", "X400", "AOL", "APPLELINK", "ATTMAIL", "CIS", "EWORLD", "IBMMAIL", "MCIMAIL",
        "POWERSHARE", "PRODIGY", "TLX",
        // ADR, URL, IMPP
        "DOM", "INTL", "POSTAL", "PARCEL", "HOMEPAGE", "PERSONAL", "BUSINESS"};
    return known.count(upperType) > 0;
}

// What a parameter written without "=" stands for, as vCard 2.1 allows: an encoding, a value
// type, or a type the reader knows (or an X- type of a writer's own). Null for any other word:
// no reader can say what it means, and a writer would write it back as something else.
const char* bareParameterName(std::string_view token) {
    static const std::set<std::string, std::less<>> formats{
        // PHOTO and LOGO, SOUND and KEY formats of 2.1
        "GIF", "CGM", "WMF", "BMP", "MET", "PMB", "DIB", "PICT", "TIFF", "PDF", "PS", "JPEG",
        "JPG", "PNG", "QTIME", "MPEG", "MPEG2", "AVI", "WAVE", "PCM", "AIFF", "X509", "PGP",
        // related names and dates of the address book's own types
        "SPOUSE", "CHILD", "PARENT", "MOTHER", "FATHER", "BROTHER", "SISTER", "FRIEND",
        "PARTNER", "SWEETHEART", "ASSISTANT", "MANAGER", "ANNIVERSARY"};
    std::string word = upper(token);
    if (word == "QUOTED-PRINTABLE" || word == "BASE64" || word == "8BIT" || word == "7BIT" ||
        word == "B")
        return "ENCODING";
    if (word == "INLINE" || word == "URL" || word == "CONTENT-ID" || word == "CID") return "VALUE";
    if (word == "PREF" || isKnownType(word) || formats.count(word) ||
        (word.size() > 2 && word.starts_with("X-")))
        return "TYPE";
    return nullptr;
}

// Adds one parameter; a bare word that stands for nothing is left out and, with `dropped`,
// named there.
void addParameter(VCardProperty& p, std::string_view token,
                  std::vector<std::string>* dropped = nullptr) {
    token = trimmed(token);
    if (token.empty()) return;
    size_t eq = token.find('=');
    VCardParameter param;
    if (eq == std::string_view::npos) {
        const char* name = bareParameterName(token);
        if (!name) {
            if (dropped) dropped->emplace_back(token);
            return;
        }
        param.name = name;
        param.values.push_back(std::string(token));
    } else {
        param.name = upper(trimmed(token.substr(0, eq)));
        std::string_view values = token.substr(eq + 1);
        bool quoted = false;
        size_t start = 0;
        for (size_t i = 0; i <= values.size(); ++i) {
            if (i < values.size() && values[i] == '"') quoted = !quoted;
            if (i == values.size() || (values[i] == ',' && !quoted)) {
                param.values.push_back(
                    ABVCardParser::unquoteParameterValue(values.substr(start, i - start)));
                start = i + 1;
            }
        }
    }
    p.parameters.push_back(std::move(param));
}

// The encoding that the head of a content line (name and parameters) declares, upper-case:
// "QUOTED-PRINTABLE", "BASE64", "B"; empty without one. Only an ENCODING= parameter or a bare
// 2.1 encoding declares one: the same words in another parameter's value (TYPE=QUOTED-PRINTABLE,
// X-SERVICE-TYPE=quoted-printable) say nothing of how the value is written.
std::string declaredEncoding(std::string_view head) {
    VCardProperty p;
    bool quoted = false;
    size_t start = std::string_view::npos;  // the name comes before the first ";"
    for (size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"') quoted = !quoted;
        if (i == head.size() || (head[i] == ';' && !quoted)) {
            if (start != std::string_view::npos) addParameter(p, head.substr(start, i - start));
            start = i + 1;
        }
    }
    const std::string* v = p.firstParameterValue("ENCODING");
    return v ? upper(trimmed(*v)) : std::string();
}

// Name, parameters and the raw value of one logical line; false with `error` set when the line
// is not a content line.
bool parseContentLine(std::string_view line, VCardProperty& p, std::string& error,
                      std::vector<std::string>* droppedParameters) {
    if (line.find(':') == std::string_view::npos) {
        error = "a line without \":\"";
        return false;
    }
    size_t i = 0;
    while (i < line.size() && isNameChar(line[i])) ++i;
    std::string_view fullName = line.substr(0, i);
    if (fullName.empty()) {
        error = "a line without a property name";
        return false;
    }
    if (i == line.size()) {
        error = "a line without \":\"";
        return false;
    }
    if (line[i] != ';' && line[i] != ':') {
        error = "a line that is not a property";
        return false;
    }
    size_t dot = fullName.rfind('.');
    if (dot != std::string_view::npos) {
        p.group.assign(fullName.substr(0, dot));
        fullName = fullName.substr(dot + 1);
        if (fullName.empty()) {
            error = "a line without a property name";
            return false;
        }
    }
    p.name = upper(fullName);
    while (line[i] == ';') {
        size_t start = ++i;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ';' && line[i] != ':'))) {
            if (line[i] == '"') quoted = !quoted;
            ++i;
        }
        if (i == line.size()) {
            error = quoted ? "a parameter with an unclosed quote" : "a line without \":\"";
            return false;
        }
        addParameter(p, line.substr(start, i - start), droppedParameters);
    }
    p.value.assign(line.substr(i + 1));
    return true;
}

// The property name of a line that cannot be read, for its message: the name when the line
// begins with one (group left out), empty otherwise.
std::string propertyNameOfDamagedLine(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && isNameChar(line[i])) ++i;
    if (i == 0 || i == line.size() || (line[i] != ';' && line[i] != ':')) return "";
    std::string_view name = line.substr(0, i);
    if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    return upper(name);
}

bool isBinaryProperty(std::string_view name) {
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

// Text of a card as UTF-8: converted from the declared charset, or from Windows-1252 when it
// is not UTF-8 (older phones write their own code page without saying so).
void convertText(std::string& text, const std::string& charset) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return;
    bool declaredUTF8 = charset.empty() || equalsIgnoringCase(charset, "UTF-8") ||
                        equalsIgnoringCase(charset, "UTF8");
    std::string converted;
    if (!declaredUTF8 && ABVCardParser::convertToUTF8(text, charset, &converted))
        text = std::move(converted);
    else if (!isValidUTF8(text) && ABVCardParser::convertToUTF8(text, "windows-1252", &converted))
        text = std::move(converted);
}

// Decodes the value as its parameters say; a message for a value that had to be dropped.
// Parameter values are text in the card's charset like the value itself.
void decodeValue(VCardProperty& p, std::vector<VCardMessage>* messages) {
    std::string charset;
    if (const std::string* v = p.firstParameterValue("CHARSET")) charset = *v;
    // control characters go, as from values; a line break (^n) stays, the writer writes it
    auto isControl = [](char c) { return ((unsigned char)c < 0x20 && c != '\n') || c == 0x7F; };
    for (auto& param : p.parameters)
        for (auto& v : param.values) {
            convertText(v, charset);
            std::erase_if(v, isControl);
        }
    std::string encoding;
    if (const std::string* v = p.firstParameterValue("ENCODING")) encoding = upper(*v);
    bool isBinaryName = isBinaryProperty(p.name);
    if (encoding == "QUOTED-PRINTABLE") {
        p.value = decodeQuotedPrintable(p.value);
    } else if (encoding == "BASE64" || encoding == "B") {
        std::string bytes;
        if (!ABVCardParser::decodeBase64(p.value, &bytes)) {
            if (messages)
                messages->push_back({p.line, "line " + std::to_string(p.line) + ": " + p.name +
                                                 ": damaged base64 data left out"});
            p.value.clear();
            p.binary = isBinaryName;
            return;
        }
        p.value = std::move(bytes);
        if (isBinaryName) {
            p.binary = true;
            return;
        }
    } else if (isBinaryName && startsWithIgnoringCase(p.value, "data:")) {
        size_t comma = p.value.find(',');
        std::string_view meta = std::string_view(p.value).substr(5, comma == std::string::npos
                                                                        ? 0 : comma - 5);
        std::string bytes;
        bool ok = comma != std::string::npos;
        if (ok && endsWithIgnoringCase(meta, ";base64"))
            ok = ABVCardParser::decodeBase64(std::string_view(p.value).substr(comma + 1), &bytes);
        else if (ok)
            bytes = percentDecode(std::string_view(p.value).substr(comma + 1));
        if (!ok) {
            if (messages)
                messages->push_back({p.line, "line " + std::to_string(p.line) + ": " + p.name +
                                                 ": damaged data URI left out"});
            bytes.clear();
        }
        std::string mediaType(meta.substr(0, meta.find(';')));
        if (!mediaType.empty()) p.parameters.push_back({"MEDIATYPE", {mediaType}});
        p.value = std::move(bytes);
        p.binary = true;
        return;
    }
    convertText(p.value, charset);
    normalizeLineBreaks(p.value);
}

// ---- meaning of the properties ------------------------------------------------------------

std::optional<std::string> nonEmpty(std::string s) {
    std::string_view t = trimmed(s);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

void setIfPresent(std::optional<std::string>& field, std::string value) {
    if (auto v = nonEmpty(std::move(value))) field = std::move(v);
}

std::string joinNonEmpty(const std::vector<std::string>& parts, size_t from, const char* sep) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) {
        std::string_view t = trimmed(parts[i]);
        if (t.empty()) continue;
        if (!out.empty()) out += sep;
        out += t;
    }
    return out;
}

// Whether the parts of a structured value say what `fields` say: each part trimmed, the empty
// ones at the end of either left out.
bool sameParts(const std::vector<std::string>& parts, std::initializer_list<std::string_view> fields) {
    auto significant = [](auto begin, auto end) {
        while (end != begin && trimmed(*(end - 1)).empty()) --end;
        return end;
    };
    const auto partsEnd = significant(parts.begin(), parts.end());
    const auto fieldsEnd = significant(fields.begin(), fields.end());
    if (partsEnd - parts.begin() != fieldsEnd - fields.begin()) return false;
    auto f = fields.begin();
    for (auto p = parts.begin(); p != partsEnd; ++p, ++f)
        if (trimmed(*p) != trimmed(*f)) return false;
    return true;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (auto line : splitUnescaped(text, '\n')) lines.emplace_back(line);
    return lines;
}

// What the lines of a property group say of its value: the X-ABLabel and X-ABADR lines.
struct GroupInfo {
    std::optional<std::string> label;
    std::string countryCode;
};
// By upper-case group name; a map, so that a card with very many groups stays linear.
using Groups = std::unordered_map<std::string, GroupInfo>;

const GroupInfo* findGroup(const Groups& groups, const std::string& group) {
    if (group.empty() || groups.empty()) return nullptr;
    auto it = groups.find(upper(group));
    return it == groups.end() ? nullptr : &it->second;
}

// Accounts already on the card, by upper-case service and user name.
using SeenAccounts = std::set<std::pair<std::string, std::string>>;

// Types that say nothing of a label.
bool isNeutralType(std::string_view upperType) {
    return upperType == "VOICE" || upperType == "INTERNET" || upperType == "X400";
}

// A TYPE value as a writer puts it back: its letters, digits, "-" and "_", upper-case.
std::string typeKey(std::string_view type) {
    std::string key;
    for (char ch : type)
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
            ch == '-' || ch == '_')
            key.push_back(upperASCII(ch));
    return key;
}

struct CustomType {
    std::string key;  // typeKey of the type
    std::string label;
};

// The label a writer gave as a TYPE of its own: "x-Work fax 2" (2.1 and 3.0 writers put "X-"
// before a custom label) or a word that is no vCard type ("TYPE=Boat"), when the other types
// say nothing of the label. Null otherwise. A type is a vCard type only as a whole word
// ("(pref)" and "pre(f" are labels of their own, not PREF); custom types are told apart by the
// form in which they are written back, so that a card reads the same once written.
std::optional<CustomType> customTypeLabel(const VCardProperty& p) {
    // the words that could be the label; of several, the one word a writer writes as it stands
    // is the label (the others could not be written back as themselves)
    std::vector<std::pair<CustomType, bool>> candidates;  // and whether it is such a word
    for (const auto& param : p.parameters) {
        if (param.name != "TYPE") continue;
        for (const auto& v : param.values) {
            for (auto part : splitUnescaped(v, ',')) {
                std::string_view t = trimmed(part);
                const std::string word = upper(t);
                std::string key = typeKey(t);
                if (word.empty() || word == "PREF" || isNeutralType(word)) continue;
                const bool asItStands = key == word;
                // a desktop mail program's own phone kinds (X-EVOLUTION-CALLBACK, ...); a word
                // that is no type as it stands says nothing (it is not written back)
                if (asItStands && (isKnownType(word) || word.starts_with("X-EVOLUTION-"))) return std::nullopt;
                // one word given twice is one candidate, in the form it is written back in
                auto same = std::find_if(candidates.begin(), candidates.end(),
                                         [&](const auto& c) { return c.first.key == key; });
                if (same != candidates.end() && (same->second || !asItStands)) continue;
                if (same != candidates.end()) candidates.erase(same);
                if (startsWithIgnoringCase(t, "X-")) t.remove_prefix(2);
                // control characters go, as from any text (no card can write them back)
                std::string text;
                for (char ch : t)
                    if ((unsigned char)ch >= 0x20 || ch == '\t' || ch == '\n') text.push_back(ch);
                auto label = nonEmpty(std::move(text));
                if (!label) return std::nullopt;
                candidates.push_back({CustomType{std::move(key), std::move(*label)}, asItStands});
            }
        }
    }
    if (candidates.size() == 1) return std::move(candidates.front().first);
    std::optional<CustomType> custom;
    for (auto& [candidate, asItStands] : candidates) {
        if (!asItStands) continue;
        if (custom) return std::nullopt;
        custom = std::move(candidate);
    }
    return custom;
}

// The value's label: the X-ABLabel line of its group; else, with `customLabels` (phones,
// e-mail addresses, addresses, web addresses and accounts), a LABEL parameter (not on an
// address, where it is the address as printed) or a custom TYPE.
VCardLabel labelOf(const VCardProperty& p, const Groups& groups, bool customLabels = false) {
    VCardLabel label;
    label.types = p.types();
    label.preferred = p.isPreferred();
    if (const GroupInfo* g = findGroup(groups, p.group)) label.label = g->label;
    if (!label.label && customLabels && p.name != "ADR")
        if (const std::string* v = p.firstParameterValue("LABEL"))
            label.label = nonEmpty(ABVCardParser::unescapeText(*v));
    if (!label.label && customLabels) {
        if (auto custom = customTypeLabel(p)) {
            std::erase_if(label.types,
                          [&](const std::string& t) { return typeKey(t) == custom->key; });
            label.label = std::move(custom->label);
        }
    }
    return label;
}

// The parameters of a labelled value's line that the reader gives no meaning, as the writer
// writes them (VCardLabeled::parameters). TYPE, PREF, VALUE and the encoding are read; so is
// LABEL where it is the value's label (`labelParameter`; on an address it is the address as
// printed, kept with it), and what `alsoRead` names.
std::string keptParameters(const VCardProperty& p, bool labelParameter,
                           std::initializer_list<std::string_view> alsoRead = {}) {
    std::string out;
    for (const auto& param : p.parameters) {
        const std::string& n = param.name;
        if (n == "TYPE" || n == "PREF" || n == "VALUE" || n == "ENCODING" || n == "CHARSET" ||
            (n == "LABEL" && labelParameter) ||
            std::find(alsoRead.begin(), alsoRead.end(), n) != alsoRead.end())
            continue;
        out += ABVCardWriter::parameterText(param);
    }
    return out;
}

// A URI scheme as a message shows it: at most 20 bytes, control characters as spaces.
std::string shownScheme(std::string scheme) {
    for (char& ch : scheme)
        if ((unsigned char)ch < 0x20 || ch == 0x7F) ch = ' ';
    if (scheme.size() > 20) {
        size_t cut = 20;
        while (cut > 0 && ((unsigned char)scheme[cut] & 0xC0) == 0x80) --cut;  // not mid-character
        scheme = scheme.substr(0, cut) + "...";
    }
    return scheme;
}

struct ServiceName {
    const char* key;  // URI scheme or X- property name, lower/upper as compared
    const char* service;
};

// IMPP schemes and the services they name.
constexpr ServiceName kSchemes[] = {
    {"aim", "AIM"},       {"xmpp", "Jabber"}, {"jabber", "Jabber"}, {"msnim", "MSN"},
    {"msn", "MSN"},       {"ymsgr", "Yahoo"}, {"yahoo", "Yahoo"},   {"icq", "ICQ"},
    {"skype", "Skype"},   {"gtalk", "GoogleTalk"}, {"qq", "QQ"},   {"gadugadu", "GaduGadu"},
    {"facebook", "Facebook"},
};
// Properties that carry one service's account each.
constexpr ServiceName kIMProperties[] = {
    {"X-AIM", "AIM"},           {"X-JABBER", "Jabber"},      {"X-MSN", "MSN"},
    {"X-YAHOO", "Yahoo"},       {"X-ICQ", "ICQ"},            {"X-SKYPE", "Skype"},
    {"X-SKYPE-USERNAME", "Skype"}, {"X-GOOGLE-TALK", "GoogleTalk"}, {"X-GTALK", "GoogleTalk"},
    {"X-QQ", "QQ"},             {"X-GADUGADU", "GaduGadu"},  {"X-GADU-GADU", "GaduGadu"},
    {"X-GOOGLETALK", "GoogleTalk"}, {"X-FACEBOOK", "Facebook"},
    {"X-MS-IMADDRESS", ""},  // a desktop mail program's account of no named service
};

struct RelatedProperty {
    const char* name;
    const char* type;
};
constexpr RelatedProperty kRelatedProperties[] = {
    {"X-SPOUSE", "SPOUSE"},       {"X-EVOLUTION-SPOUSE", "SPOUSE"},
    {"X-MS-SPOUSE", "SPOUSE"},    {"X-KADDRESSBOOK-X-SPOUSENAME", "SPOUSE"},
    {"X-ASSISTANT", "ASSISTANT"}, {"X-EVOLUTION-ASSISTANT", "ASSISTANT"},
    {"X-MS-ASSISTANT", "ASSISTANT"}, {"X-KADDRESSBOOK-X-ASSISTANTSNAME", "ASSISTANT"},
    {"X-MANAGER", "MANAGER"},     {"X-EVOLUTION-MANAGER", "MANAGER"},
    {"X-MS-MANAGER", "MANAGER"},
    {"X-KADDRESSBOOK-X-MANAGERSNAME", "MANAGER"},
};

constexpr const char* kAnniversaryProperties[] = {"ANNIVERSARY", "X-ANNIVERSARY",
                                                   "X-MS-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY"};

std::string imageTypeOf(const VCardProperty& p) {
    auto fromName = [](std::string t) -> std::string {
        t = upper(t);
        if (startsWithIgnoringCase(t, "IMAGE/")) t = t.substr(6);
        if (t == "JPG") t = "JPEG";
        return t;
    };
    if (auto v = p.parameterValues("MEDIATYPE"); !v.empty()) return fromName(v.front());
    for (const auto& t : p.parameterValues("TYPE")) {
        std::string u = fromName(t);
        if (u == "JPEG" || u == "PNG" || u == "GIF" || u == "BMP" || u == "TIFF") return u;
    }
    const std::string& b = p.value;
    if (b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "PNG";
    if (b.size() >= 3 && b.compare(0, 3, "\xFF\xD8\xFF") == 0) return "JPEG";
    if (b.size() >= 4 && b.compare(0, 4, "GIF8") == 0) return "GIF";
    return "";
}

// A user name without the control characters no card can write (tabs and line breaks stay).
std::string writableUserName(std::string name) {
    std::erase_if(name, [](char ch) {
        return ch != '\n' && ch != '\t' && (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f);
    });
    return name;
}

void addInstantMessage(VCardContact& c, SeenAccounts& seen, const VCardProperty& p,
                       VCardLabel label, std::string service, std::string username) {
    username = std::string(trimmed(writableUserName(std::move(username))));
    if (username.empty()) return;
    // the same account written twice (IMPP and X-AIM style) is one account
    if (!seen.emplace(upper(service), username).second) return;
    c.instantMessages.push_back({std::move(label), {std::move(service), std::move(username)},
                                 keptParameters(p, true, {"X-SERVICE-TYPE"})});
}

void readIMPP(VCardContact& c, SeenAccounts& seen, const VCardProperty& p, VCardLabel label,
              std::vector<VCardMessage>* messages) {
    std::string value = p.text();
    std::string service, username = value;
    size_t colon = value.find(':');
    if (colon != std::string::npos) {
        std::string scheme = lower(value.substr(0, colon));
        username = percentDecode(std::string_view(value).substr(colon + 1));
        for (const auto& s : kSchemes)
            if (scheme == s.key) service = s.service;
        // x-NAME names a service, except x-im: the writer's mark of an account of no service
        if (service.empty() && scheme != "x-im")
            service = startsWithIgnoringCase(scheme, "x-") ? scheme.substr(2) : scheme;
    }
    // Control characters other than line breaks name no service, whether the scheme or the
    // parameter gave it (the writer leaves them out), so two accounts read apart stay apart.
    auto named = [](std::string text) {
        std::erase_if(text, [](char ch) { return ch != '\n' && (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f); });
        return text;
    };
    service = named(std::move(service));
    // nor do the user name's: "skype:%00" names no one
    if (colon != std::string::npos && trimmed(writableUserName(username)).empty()) {
        if (messages)
            messages->push_back({p.line, "line " + std::to_string(p.line) + ": IMPP: nothing after \"" +
                                             shownScheme(value.substr(0, colon)) + ":\", left out"});
        return;
    }
    if (auto v = p.parameterValues("X-SERVICE-TYPE"); !v.empty())
        if (std::string given = named(v.front()); !given.empty()) service = std::move(given);
    addInstantMessage(c, seen, p, std::move(label), std::move(service), std::move(username));
}

void readSocialProfile(VCardContact& c, const VCardProperty& p, VCardLabel label) {
    VCardSocialProfile profile;
    for (const auto& t : p.parameterValues("TYPE")) {
        // an empty TYPE names no service (the writer writes none), so the next one is it
        if (equalsIgnoringCase(t, "PREF") || trimmed(t).empty()) continue;
        profile.service = lower(t);
        break;
    }
    profile.url = std::string(trimmed(p.text()));
    if (auto v = p.parameterValues("X-USER"); !v.empty()) profile.username = v.front();
    if (auto v = p.parameterValues("X-USERID"); !v.empty()) profile.userIdentifier = v.front();
    if (profile.username.empty() && !profile.url.empty()) {
        std::string_view u = profile.url;
        while (!u.empty() && u.back() == '/') u.remove_suffix(1);
        size_t slash = u.rfind('/');
        if (slash != std::string_view::npos && u.find("://") != std::string_view::npos &&
            slash > u.find("://") + 2)
            profile.username = std::string(u.substr(slash + 1));
    }
    if (profile.url.empty() && profile.username.empty()) return;
    // the service travels in the profile, not in the label; so does a type that a writer puts
    // back as the service's word (its letters, digits, "-" and "_"), which reads back as it
    std::erase_if(label.types, [&](const std::string& t) {
        return equalsIgnoringCase(t, profile.service) ||
               equalsIgnoringCase(typeKey(t), profile.service);
    });
    c.socialProfiles.push_back(
        {std::move(label), std::move(profile), keptParameters(p, false, {"X-USER", "X-USERID"})});
}

// Android phones write nicknames (in 2.1), related names and dates as
// X-ANDROID-CUSTOM:<mime type>;<value>;<type number>;<custom label>;... (unused columns empty).
void readAndroidCustom(VCardContact& c, const VCardProperty& p, const Groups& groups) {
    auto parts = p.components();
    if (parts.size() < 2) return;
    parts.resize(std::max<size_t>(parts.size(), 4));
    std::string_view kind = trimmed(parts[0]);
    std::string value(trimmed(parts[1]));
    if (value.empty()) return;
    std::string_view number = trimmed(parts[2]);
    std::optional<std::string> customLabel = nonEmpty(parts[3]);
    VCardLabel label = labelOf(p, groups);
    if (equalsIgnoringCase(kind, "vnd.android.cursor.item/nickname")) {
        if (!c.nickname) c.nickname = std::move(value);
    } else if (equalsIgnoringCase(kind, "vnd.android.cursor.item/relation")) {
        // the phone's relation types by number; 0 is the custom label of the fourth column
        static constexpr const char* kTypes[] = {
            nullptr,  "ASSISTANT", "BROTHER", "CHILD",  "PARTNER", "FATHER",  "FRIEND", "MANAGER",
            "MOTHER", "PARENT",    "PARTNER", nullptr,  nullptr,   "SISTER",  "SPOUSE"};
        // the two relations the address book has no label for keep their names as a label
        static constexpr const char* kTexts[] = {nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, "Referred by",
                                                 "Relative"};
        size_t n = 0;
        if (number.size() <= 2 && std::all_of(number.begin(), number.end(), [](char ch) {
                return ch >= '0' && ch <= '9';
            }))
            for (char ch : number) n = n * 10 + size_t(ch - '0');
        if (n < std::size(kTypes) && kTypes[n]) label.types.insert(label.types.begin(), kTypes[n]);
        else if (n < std::size(kTexts) && kTexts[n]) label.label = kTexts[n];
        else if (customLabel) label.label = customLabel;
        c.relatedNames.push_back({std::move(label), std::move(value)});
    } else if (equalsIgnoringCase(kind, "vnd.android.cursor.item/contact_event")) {
        VCardDate d;
        if (!ABVCardParser::parseDate(value, &d)) return;
        if (number == "3") {  // the birthday, which the card also gives as BDAY
            if (!c.birthday) c.birthday = d;
            return;
        }
        if (number == "1") label.types.insert(label.types.begin(), "ANNIVERSARY");
        else if (number == "0" && customLabel) label.label = customLabel;
        else label.types.insert(label.types.begin(), "OTHER");
        c.dates.push_back({std::move(label), d});
    }
}

// A date's kept parameters: those of keptParameters but the year marks readDateValue reads.
std::string dateParameters(const VCardProperty& p) {
    VCardProperty rest;
    for (const auto& param : p.parameters)
        if (!endsWithIgnoringCase(param.name, "OMIT-YEAR")) rest.parameters.push_back(param);
    return keptParameters(rest, false);
}

bool readDateValue(const VCardProperty& p, VCardDate* date) {
    for (const auto& v : p.parameterValues("VALUE"))
        if (equalsIgnoringCase(v, "text")) return false;
    if (!ABVCardParser::parseDate(trimmed(p.text()), date)) return false;
    // a parameter "...-OMIT-YEAR=<year>" marks the year as a stand-in
    for (const auto& param : p.parameters)
        if (endsWithIgnoringCase(param.name, "OMIT-YEAR") && date->year && !param.values.empty() &&
            param.values.front() == std::to_string(*date->year))
            date->year.reset();
    return true;
}

} // namespace

// ---- VCardLabel / VCardContact helpers ----------------------------------------------------

bool VCardLabel::hasType(const char* type) const {
    for (const auto& t : types)
        if (t == type) return true;
    return false;
}

std::string VCardNormalizedUID(std::string_view uid) {
    // "urn:uuid:urn:uuid:x" names x: a form that is normalized again must give itself
    for (bool changed = true; changed;) {
        const size_t before = uid.size();
        uid = trimmed(uid);
        if (startsWithIgnoringCase(uid, "urn:uuid:")) uid.remove_prefix(9);
        if (endsWithIgnoringCase(uid, ":ABPerson")) uid.remove_suffix(9);
        else if (endsWithIgnoringCase(uid, ":ABGroup")) uid.remove_suffix(8);
        changed = uid.size() != before;
    }
    return upper(uid);
}

// ---- VCardProperty ------------------------------------------------------------------------

std::vector<std::string> VCardProperty::parameterValues(std::string_view n) const {
    std::vector<std::string> out;
    for (const auto& p : parameters)
        if (equalsIgnoringCase(p.name, n)) out.insert(out.end(), p.values.begin(), p.values.end());
    return out;
}

const std::string* VCardProperty::firstParameterValue(std::string_view n) const {
    for (const auto& p : parameters)
        if (equalsIgnoringCase(p.name, n) && !p.values.empty()) return &p.values.front();
    return nullptr;
}

bool VCardProperty::hasParameter(std::string_view n) const {
    for (const auto& p : parameters)
        if (equalsIgnoringCase(p.name, n)) return true;
    return false;
}

std::vector<std::string> VCardProperty::types() const {
    std::vector<std::string> out;
    for (const auto& p : parameters) {
        if (p.name != "TYPE") continue;
        for (const auto& v : p.values) {
            // TYPE="work,voice" is a list inside one quoted value
            for (auto part : splitUnescaped(v, ',')) {
                std::string t = upper(trimmed(part));
                if (t.empty() || t == "PREF") continue;
                if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(std::move(t));
            }
        }
    }
    return out;
}

bool VCardProperty::isPreferred() const {
    for (const auto& p : parameters) {
        if (p.name == "PREF") return true;
        if (p.name != "TYPE") continue;
        for (const auto& v : p.values)
            for (auto part : splitUnescaped(v, ','))
                if (equalsIgnoringCase(trimmed(part), "PREF")) return true;
    }
    return false;
}

std::string VCardProperty::text() const { return ABVCardParser::unescapeText(value); }

std::vector<std::string> VCardProperty::components() const {
    std::vector<std::string> out;
    for (auto part : splitUnescaped(value, ';')) out.push_back(ABVCardParser::unescapeText(part));
    return out;
}

std::vector<std::string> VCardProperty::listValuesOf(std::string_view value) {
    std::vector<std::string> out;
    // without a list of the parts: an export reads the categories of every card
    forEachUnescapedPart(value, ',', [&](std::string_view part) {
        // trimmed once the control characters are out, which could stand after a blank
        std::string v(trimmed(ABVCardParser::unescapeText(part)));
        if (!v.empty()) out.push_back(std::move(v));
    });
    return out;
}

// ---- ABVCardParser ------------------------------------------------------------------------

std::string ABVCardParser::unescapeText(std::string_view s) {
    auto isControl = [](char c) { return (unsigned char)c < 0x20 && c != '\t' && c != '\n'; };
    if (s.find('\\') == std::string_view::npos && std::none_of(s.begin(), s.end(), isControl))
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // the text up to the next escape or control character, at once
        size_t plain = i;
        while (plain < s.size() && s[plain] != '\\' && !isControl(s[plain])) ++plain;
        out.append(s.data() + i, plain - i);
        if ((i = plain) == s.size()) break;
        if (isControl(s[i])) continue;  // no text holds them, and no card can write them back
        if (i + 1 < s.size()) {
            char n = s[i + 1];
            if (n == 'n' || n == 'N') { out.push_back('\n'); ++i; continue; }
            if (n == '\\' || n == ',' || n == ';' || n == ':') { out.push_back(n); ++i; continue; }
        }
        out.push_back(s[i]);  // an unknown escape keeps its backslash (paths in old notes)
    }
    return out;
}

std::string ABVCardParser::unquoteParameterValue(std::string_view v) {
    v = trimmed(v);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.find('^') == std::string_view::npos && v.find('"') == std::string_view::npos) return std::string(v);
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '^' && i + 1 < v.size()) {
            char n = v[i + 1];
            if (n == 'n' || n == 'N') { out.push_back('\n'); ++i; continue; }
            if (n == '^') { out.push_back('^'); ++i; continue; }
            if (n == '\'') { out.push_back('"'); ++i; continue; }
        }
        if (v[i] != '"') out.push_back(v[i]);
    }
    return out;
}

bool ABVCardParser::parseDate(std::string_view s, VCardDate* out) {
    auto digits = [&](size_t at, size_t n, int* v) {
        if (at + n > s.size()) return false;
        int r = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            r = r * 10 + (s[i] - '0');
        }
        *v = r;
        return true;
    };
    VCardDate d;
    int year = 0;
    size_t rest;
    if (s.size() >= 4 && s[0] == '-' && s[1] == '-') {
        // --MMDD or --MM-DD: no year
        size_t at = 2;
        if (!digits(at, 2, &d.month)) return false;
        at += 2;
        if (at < s.size() && s[at] == '-') ++at;
        if (!digits(at, 2, &d.day)) return false;
        rest = at + 2;
    } else {
        if (!digits(0, 4, &year)) return false;
        size_t at = 4;
        bool dashed = at < s.size() && s[at] == '-';
        if (dashed) ++at;
        if (!digits(at, 2, &d.month)) return false;
        at += 2;
        if (dashed) {
            if (at >= s.size() || s[at] != '-') return false;
            ++at;
        }
        if (!digits(at, 2, &d.day)) return false;
        rest = at + 2;
        // 1604 is the platform's mark of a date without a year; 0000 other writers' (the
        // calendar has no year 0, and a date in it would be stored as one in the year 1)
        if (year != 1604 && year != 0) d.year = year;
    }
    // a time part may follow (T..., or a space from sloppy writers); nothing else
    if (rest < s.size() && s[rest] != 'T' && s[rest] != 't' && s[rest] != ' ') return false;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > kDays[d.month - 1]) return false;
    if (d.year && d.month == 2 && d.day == 29) {
        int y = *d.year;
        if (!((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return false;
    }
    *out = d;
    return true;
}

bool ABVCardParser::decodeBase64(std::string_view s, std::string* out) {
    static const auto table = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) t[(unsigned char)alphabet[i]] = (signed char)i;
        t[(unsigned char)'-'] = 62;  // the URL-safe alphabet, as some servers write it
        t[(unsigned char)'_'] = 63;
        return t;
    }();
    out->clear();
    out->reserve(s.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') { padding = true; continue; }
        signed char v = table[(unsigned char)c];
        if (v < 0 || padding) return false;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out->push_back(char((acc >> bits) & 0xFF));
        }
    }
    return bits < 6;  // a lone trailing character cannot be a whole byte
}

bool ABVCardParser::convertToUTF8(std::string_view bytes, std::string_view charset,
                                  std::string* out) {
    std::string name(trimmed(charset));
    if (name.empty() || equalsIgnoringCase(name, "UTF-8") || equalsIgnoringCase(name, "UTF8")) {
        if (!isValidUTF8(bytes)) return false;
        out->assign(bytes);
        return true;
    }
    // ISO-8859-1 in cards is nearly always Windows-1252 in practice (curly quotes, euro sign)
    if (equalsIgnoringCase(name, "ISO-8859-1") || equalsIgnoringCase(name, "LATIN1"))
        name = "windows-1252";
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open(name.c_str(), &status),
                                                            ucnv_close);
    if (U_FAILURE(status) || !conv) return false;
    std::unique_ptr<UConverter, void (*)(UConverter*)> utf8(ucnv_open("UTF-8", &status),
                                                            ucnv_close);
    if (U_FAILURE(status) || !utf8) return false;
    out->assign(bytes.size() * 3 + 4, '\0');
    char* target = out->data();
    const char* source = bytes.data();
    ucnv_convertEx(utf8.get(), conv.get(), &target, out->data() + out->size(), &source,
                   bytes.data() + bytes.size(), nullptr, nullptr, nullptr, nullptr, true, true,
                   &status);
    if (U_FAILURE(status)) return false;
    out->resize(size_t(target - out->data()));
    return true;
}

namespace {

// Reads the cards of `data` one by one, handing each complete card to `take`, so that a
// large file never holds more than one card's raw properties.
// Files in UTF-16 (as some desktop programs export them), told by their byte order mark or by
// the zero bytes of "BEGIN", are read as their UTF-8 form.
std::string_view asUTF8(std::string_view data, std::string& storage) {
    auto byte = [&](size_t i) { return i < data.size() ? (unsigned char)data[i] : 0x100; };
    const char* charset = nullptr;
    size_t skip = 0;
    if (byte(0) == 0xFF && byte(1) == 0xFE) charset = "UTF-16LE", skip = 2;
    else if (byte(0) == 0xFE && byte(1) == 0xFF) charset = "UTF-16BE", skip = 2;
    else if (byte(0) != 0 && byte(1) == 0 && byte(2) != 0 && byte(3) == 0) charset = "UTF-16LE";
    else if (byte(0) == 0 && byte(1) != 0 && byte(2) == 0 && byte(3) != 0) charset = "UTF-16BE";
    if (!charset || !ABVCardParser::convertToUTF8(data.substr(skip), charset, &storage))
        return data;
    return storage;
}

// A text of the file as a message shows it: control characters as spaces, at most 40 bytes,
// not cut inside a UTF-8 sequence.
std::string shownText(std::string text) {
    for (char& ch : text)
        if ((unsigned char)ch < 0x20) ch = ' ';
    if (text.size() > 40) {
        size_t cut = 40;
        while (cut > 0 && ((unsigned char)text[cut] & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "...";
    }
    return text;
}

// The name of a card read so far, so that a message about it says whose card it is: its FN,
// or the given and family names of N; at most 40 bytes, not cut inside a UTF-8 sequence.
std::string nameForMessage(const VCardCard& card) {
    std::string name;
    for (const auto& p : card.properties) {
        if (p.name == "FN") {
            name = trimmed(p.text());
            break;
        }
        if (p.name == "N" && name.empty()) {
            auto parts = p.components();
            parts.resize(std::max<size_t>(parts.size(), 2));
            name = joinNonEmpty({parts[1], parts[0]}, 0, " ");
        }
    }
    return shownText(std::move(name));
}

template <class Take>
void scanCards(std::string_view data, std::vector<VCardMessage>* messages, int* skippedCards,
               Take take) {
    std::string converted;
    data = asUTF8(data, converted);
    LineReader reader(data);
    std::string logical;
    int lineNumber = 0;
    bool inCard = false, broken = false, reportedStray = false;
    int agentDepth = 0;  // inside a card given as a 2.1 AGENT value
    std::string agentText;  // that card's lines, for the AGENT line's value
    std::vector<std::string> dropped;  // bare parameters of the line that stand for nothing
    VCardCard card;
    auto message = [&](int line, const std::string& text) {
        if (messages) messages->push_back({line, "line " + std::to_string(line) + ": " + text});
    };
    auto skip = [&](int line, const std::string& why) {
        std::string name = nameForMessage(card);
        message(line, "card skipped (begun at line " + std::to_string(card.line) +
                          (name.empty() ? "" : ", \"" + name + "\"") + "): " + why);
        broken = true;
    };
    int skipped = 0;
    while (!reader.atEnd()) {
        readLogicalLine(reader, logical, lineNumber);
        if (isBlank(logical)) continue;
        VCardProperty p;
        p.line = lineNumber;
        std::string error;
        dropped.clear();
        bool ok = parseContentLine(logical, p, error, &dropped);
        bool isBegin = ok && p.name == "BEGIN" && equalsIgnoringCase(trimmed(p.value), "VCARD");
        bool isEnd = ok && p.name == "END" && equalsIgnoringCase(trimmed(p.value), "VCARD");
        if (!inCard) {
            if (isBegin) {
                inCard = true;
                broken = false;
                reportedStray = false;
                card.properties.clear();  // the card's storage serves the next one
                card.version.clear();
                card.line = lineNumber;
            } else if (!reportedStray) {
                message(lineNumber, "text outside a card ignored");
                reportedStray = true;
            }
            continue;
        }
        if (agentDepth > 0) {
            agentDepth += isBegin ? 1 : isEnd ? -1 : 0;
            agentText.append(logical).push_back('\n');
            // the agent's card becomes the text of the AGENT line, as vCard 3.0 gives it (UTF-8,
            // as the card's other text)
            if (agentDepth == 0) {
                convertText(agentText, "");
                card.properties.back().value = ABVCardWriter::escapeText(agentText);
            }
            continue;
        }
        // "AGENT:" with nothing after it: the agent's own card follows, inside this one
        if (isBegin && !broken && !card.properties.empty() &&
            card.properties.back().name == "AGENT" && isBlank(card.properties.back().value)) {
            agentDepth = 1;
            agentText.assign(logical).push_back('\n');
            continue;
        }
        if (isBegin) {
            if (!broken) skip(lineNumber, "a new card begins before END:VCARD");
            ++skipped;
            card = VCardCard{};
            card.line = lineNumber;
            broken = false;
            continue;
        }
        if (isEnd) {
            if (broken) ++skipped;
            else take(static_cast<const VCardCard&>(card));
            inCard = false;
            continue;
        }
        if (broken) continue;
        if (!ok) {
            // only the line is lost: the card's other lines are read
            const std::string name = propertyNameOfDamagedLine(logical);
            message(lineNumber, name.empty() ? error + " (\"" + shownText(logical) + "\"), the line left out"
                                             : shownText(name) + ": " + error + ", the line left out");
            continue;
        }
        for (const auto& word : dropped)
            message(lineNumber, p.name + ": parameter \"" + shownText(word) +
                                    "\" without a value left out");
        decodeValue(p, messages);
        if (p.name == "VERSION") card.version = std::string(trimmed(p.value));
        card.properties.push_back(std::move(p));
    }
    if (inCard) {
        if (!broken) skip(card.line, "the text ends before END:VCARD");
        ++skipped;
    }
    if (skippedCards) *skippedCards = skipped;
}

} // namespace

std::vector<VCardCard> ABVCardParser::readCards(std::string_view data,
                                                std::vector<VCardMessage>* messages,
                                                int* skippedCards) {
    std::vector<VCardCard> cards;
    scanCards(data, messages, skippedCards, [&](const VCardCard& card) { cards.push_back(card); });
    return cards;
}

namespace {

// Whether a field takes the line (or the reader reads it as part of the card's structure):
// the others are kept as they were read. PRODID and REV describe the file another program
// wrote, and a 2.1 LABEL the printed form of an address: none of them would be true of an
// export, so they are not kept either.
bool isLink(const VCardProperty& p) { return !p.binary && p.value.find("://") != std::string::npos; }

bool isModelled(const VCardProperty& p) {
    static const std::set<std::string, std::less<>> names{
        "BEGIN", "END", "VERSION", "N", "FN", "NICKNAME", "X-PHONETIC-FIRST-NAME",
        "X-PHONETIC-MIDDLE-NAME", "X-PHONETIC-LAST-NAME", "ORG", "TITLE", "NOTE", "BDAY", "TEL",
        "EMAIL", "URL", "ADR", "X-ABDATE", "X-ABRELATEDNAMES", "IMPP", "X-SOCIALPROFILE",
        "UID", "X-ABUID", "KIND", "X-ADDRESSBOOKSERVER-KIND", "X-ABSHOWAS", "MEMBER",
        "X-ADDRESSBOOKSERVER-MEMBER", "CATEGORIES", "PRODID", "REV", "LABEL"};
    const std::string_view n = p.name;
    if (names.count(n)) return true;
    // a picture by link is kept as read; image data is the photo's, anything else is warned
    if (n == "PHOTO") return p.binary || !isLink(p);
    // an agent as text (a 2.1 agent card became its text): kept; with nothing, warned
    if (n == "AGENT") return isBlank(ABVCardWriter::valueText(p));  // as it would be written
    if (n == "SOUND") {
        auto types = p.types();
        return !p.binary && (std::find(types.begin(), types.end(), "X-IRMC-N") != types.end() ||
                             p.hasParameter("X-IRMC-N"));
    }
    if (n == "RELATED") {
        std::string v(trimmed(p.text()));
        return !(startsWithIgnoringCase(v, "urn:") || startsWithIgnoringCase(v, "http:") ||
                 startsWithIgnoringCase(v, "https:"));
    }
    if (n == "X-ANDROID-CUSTOM") {
        auto parts = p.components();
        std::string_view kind = parts.empty() ? std::string_view() : trimmed(parts[0]);
        return equalsIgnoringCase(kind, "vnd.android.cursor.item/nickname") ||
               equalsIgnoringCase(kind, "vnd.android.cursor.item/relation") ||
               equalsIgnoringCase(kind, "vnd.android.cursor.item/contact_event");
    }
    for (const char* a : kAnniversaryProperties)
        if (n == a) return true;
    for (const auto& im : kIMProperties)
        if (n == im.key) return true;
    for (const auto& r : kRelatedProperties)
        if (n == r.name) return true;
    return false;
}

// The card's lines that no field takes, in card order (VCardContact::keptLines). The label
// and country lines of a group go with the lines of their group: kept when no field takes a
// line of the group.
void keepUnmodelledLines(const VCardCard& card, VCardContact& c) {
    std::set<std::string> modelledGroups;
    bool any = false;
    for (const auto& p : card.properties) {
        const bool groupLine = p.name == "X-ABLABEL" || p.name == "X-ABADR";
        if (groupLine) continue;
        if (isModelled(p)) {
            if (!p.group.empty()) modelledGroups.insert(upper(p.group));
        } else {
            any = true;
        }
    }
    // a label or country line of a group that no field takes is kept, whatever else the card has
    for (size_t i = 0; i < card.properties.size() && !any; ++i) {
        const VCardProperty& p = card.properties[i];
        any = (p.name == "X-ABLABEL" || p.name == "X-ABADR") && !p.group.empty() &&
              !modelledGroups.count(upper(p.group));
    }
    if (!any) return;
    std::unordered_map<std::string, std::string> renamed;  // upper-case group -> keepN
    for (const auto& p : card.properties) {
        const bool groupLine = p.name == "X-ABLABEL" || p.name == "X-ABADR";
        if (groupLine ? p.group.empty() || modelledGroups.count(upper(p.group)) : isModelled(p))
            continue;
        // A name so long that the first 75 octets of the written line hold no ";" or ":" would
        // read, after a base64 value, as more of its data: no property has one.
        if (p.name.size() > 60) continue;
        std::string group;
        if (!p.group.empty()) {
            auto [it, added] = renamed.try_emplace(upper(p.group));
            if (added) it->second = "keep" + std::to_string(renamed.size());
            group = it->second;
        }
        c.keptLines.push_back(ABVCardWriter::contentLine(p, group));
    }
}

void interpretInto(const VCardCard& card, std::vector<VCardMessage>* messages, VCardContact& c) {
    c.line = card.line;
    keepUnmodelledLines(card, c);
    Groups groups;
    for (const auto& p : card.properties) {
        if (p.group.empty() || (p.name != "X-ABLABEL" && p.name != "X-ABADR")) continue;
        GroupInfo& g = groups[upper(p.group)];
        if (p.name == "X-ABLABEL") g.label = nonEmpty(p.text());
        else g.countryCode = std::string(trimmed(p.text()));
    }
    SeenAccounts seenAccounts;
    std::set<std::string> seenCategories;
    std::string abuid;
    bool hasName = false, hasBirthday = false;
    auto warn = [&](const VCardProperty& p, const std::string& text) {
        if (messages)
            messages->push_back({p.line, "line " + std::to_string(p.line) + ": " + p.name + ": " + text});
    };
    // the printed forms (LABEL) with the number of addresses read before each
    std::vector<std::pair<const VCardProperty*, size_t>> printedForms;
    for (const auto& p : card.properties) {
        std::string_view n = p.name;
        if (n == "N") {
            // N is given once (RFC 6350): a later one is left out; an empty one gives nothing
            if (hasName) {
                warn(p, "given again, this one left out");
                continue;
            }
            auto parts = p.components();
            parts.resize(std::max<size_t>(parts.size(), 5));
            setIfPresent(c.lastName, parts[0]);
            setIfPresent(c.firstName, parts[1]);
            setIfPresent(c.middleName, parts[2]);
            setIfPresent(c.prefix, parts[3]);
            setIfPresent(c.suffix, parts[4]);
            hasName = c.lastName || c.firstName || c.middleName || c.prefix || c.suffix;
        } else if (n == "FN") {
            c.formattedName = std::string(trimmed(p.text()));
        } else if (n == "NICKNAME") {
            setIfPresent(c.nickname, p.text());
        } else if (n == "X-PHONETIC-FIRST-NAME") {
            setIfPresent(c.firstNamePhonetic, p.text());
        } else if (n == "X-PHONETIC-MIDDLE-NAME") {
            setIfPresent(c.middleNamePhonetic, p.text());
        } else if (n == "X-PHONETIC-LAST-NAME") {
            setIfPresent(c.lastNamePhonetic, p.text());
        } else if (n == "SOUND" && !p.binary) {
            // the reading of the name, as phones in Japan write it: SOUND;X-IRMC-N:last;first
            auto types = p.types();
            if (std::find(types.begin(), types.end(), "X-IRMC-N") == types.end() &&
                !p.hasParameter("X-IRMC-N"))
                continue;
            auto parts = p.components();
            parts.resize(std::max<size_t>(parts.size(), 2));
            if (!c.lastNamePhonetic) setIfPresent(c.lastNamePhonetic, parts[0]);
            if (!c.firstNamePhonetic) setIfPresent(c.firstNamePhonetic, parts[1]);
        } else if (n == "ORG") {
            auto parts = p.components();
            if (!parts.empty()) setIfPresent(c.organization, parts[0]);
            setIfPresent(c.department, joinNonEmpty(parts, 1, ", "));
            // the line as read when the two fields cannot write it back: more units, its
            // parameters, a label of its group
            c.organizationLines.clear();
            const GroupInfo* g = findGroup(groups, p.group);
            const bool labelled = g && g->label;
            // (those the line is written with: a parameter of no name cannot be)
            const bool parameters = std::any_of(p.parameters.begin(), p.parameters.end(), [](const auto& q) {
                return q.name != "ENCODING" && q.name != "CHARSET" && !ABVCardWriter::parameterText(q).empty();
            });
            // (only when this line gave both fields: a second ORG may have left one as it was)
            const bool gaveFields = c.organization.value_or("") == (parts.empty() ? "" : trimmed(parts[0])) &&
                                    c.department.value_or("") == joinNonEmpty(parts, 1, ", ");
            if (gaveFields && (labelled || parameters ||
                               !sameParts(parts, {c.organization ? *c.organization : std::string_view(),
                                                  c.department ? *c.department : std::string_view()}))) {
                c.organizationLines.push_back(ABVCardWriter::contentLine(p, labelled ? "org1" : ""));
                if (labelled) c.organizationLines.push_back("org1.X-ABLabel:" + ABVCardWriter::escapeText(*g->label));
            }
        } else if (n == "TITLE") {
            setIfPresent(c.jobTitle, p.text());
        } else if (n == "NOTE") {
            std::string note = p.text();
            if (trimmed(note).empty()) continue;
            c.note = c.note ? *c.note + "\n" + note : note;
        } else if (n == "BDAY") {
            VCardDate d;
            if (hasBirthday) {
                warn(p, "given again, this one left out");
            } else if (readDateValue(p, &d)) {
                c.birthday = d;
                hasBirthday = true;
            } else if (messages && !trimmed(p.value).empty())
                messages->push_back({p.line, "line " + std::to_string(p.line) +
                                                 ": BDAY: not a date, left out"});
        } else if (n == "TEL") {
            std::string v(trimmed(p.text()));
            if (startsWithIgnoringCase(v, "tel:")) v = std::string(trimmed(std::string_view(v).substr(4)));
            if (!v.empty())
                c.phones.push_back({labelOf(p, groups, true), std::move(v), keptParameters(p, true)});
        } else if (n == "EMAIL") {
            std::string v(trimmed(p.text()));
            if (startsWithIgnoringCase(v, "mailto:")) v = std::string(trimmed(std::string_view(v).substr(7)));
            VCardLabel label = labelOf(p, groups, true);
            std::erase(label.types, "INTERNET");
            if (!v.empty())
                c.emails.push_back({std::move(label), std::move(v), keptParameters(p, true)});
        } else if (n == "URL") {
            std::string v(trimmed(p.text()));
            if (!v.empty())
                c.urls.push_back({labelOf(p, groups, true), std::move(v), keptParameters(p, true)});
        } else if (n == "ADR") {
            auto parts = p.components();
            parts.resize(std::max<size_t>(parts.size(), 7));
            VCardAddress a;
            // the platform has no post-office-box or extended-address fields: they become
            // further street lines
            std::vector<std::string> street{parts[2], parts[1], parts[0]};
            a.street = joinNonEmpty(street, 0, "\n");
            a.city = std::string(trimmed(parts[3]));
            a.region = std::string(trimmed(parts[4]));
            a.postalCode = std::string(trimmed(parts[5]));
            a.country = std::string(trimmed(parts[6]));
            if (const GroupInfo* g = findGroup(groups, p.group)) a.countryCode = g->countryCode;
            // an address given only as printed (ADR;LABEL="1 Main St\nTown":;;;;;;) keeps
            // that text as its street
            bool printedOnly = false;
            if (a == VCardAddress{})
                if (const std::string* printed = p.firstParameterValue("LABEL")) {
                    a.street = joinNonEmpty(
                        splitLines(ABVCardParser::unescapeText(*printed)), 0, "\n");
                    printedOnly = true;
                }
            if (a == VCardAddress{}) continue;
            // a post-office box, an extended address or parts beyond the seventh: the value as
            // read is written back while the fields are the ones read
            std::string asRead;
            if (!printedOnly &&
                !sameParts(parts, {"", "", a.street, a.city, a.region, a.postalCode, a.country}))
                asRead = ABVCardWriter::valueText(p);
            c.addresses.push_back(
                {labelOf(p, groups, true), std::move(a), keptParameters(p, false), std::move(asRead)});
        } else if (n == "LABEL") {
            printedForms.emplace_back(&p, c.addresses.size());
        } else if (n == "X-ABDATE") {
            VCardDate d;
            if (readDateValue(p, &d)) c.dates.push_back({labelOf(p, groups), d, dateParameters(p)});
        } else if (std::find_if(std::begin(kAnniversaryProperties),
                                std::end(kAnniversaryProperties), [&](const char* a) {
                                    return n == a;
                                }) != std::end(kAnniversaryProperties)) {
            VCardDate d;
            if (!readDateValue(p, &d)) continue;
            VCardLabel label = labelOf(p, groups);
            label.types.insert(label.types.begin(), "ANNIVERSARY");
            if (label.label) {  // a label of its group: written as the address book's dates are
                c.dates.push_back({std::move(label), d, dateParameters(p)});
                continue;
            }
            // written back as read, which vCard 4.0 readers take; the same day given by two
            // writers' properties is one date with both lines
            auto same = std::find_if(c.dates.begin(), c.dates.end(), [&](const auto& e) {
                return !e.lines.empty() && e.value == d;
            });
            if (same != c.dates.end()) same->lines.push_back(ABVCardWriter::contentLine(p, ""));
            else c.dates.push_back({std::move(label), d, "", "", {ABVCardWriter::contentLine(p, "")}});
        } else if (n == "X-ABRELATEDNAMES") {
            std::string v(trimmed(p.text()));
            if (!v.empty())
                c.relatedNames.push_back({labelOf(p, groups), std::move(v), keptParameters(p, false)});
        } else if (n == "RELATED") {
            std::string v(trimmed(p.text()));
            if (v.empty() || startsWithIgnoringCase(v, "urn:") ||
                startsWithIgnoringCase(v, "http:") || startsWithIgnoringCase(v, "https:"))
                continue;  // a link to another card is not a name
            c.relatedNames.push_back({labelOf(p, groups), std::move(v), keptParameters(p, false)});
        } else if (n == "IMPP") {
            readIMPP(c, seenAccounts, p, labelOf(p, groups, true), messages);
        } else if (n == "X-ANDROID-CUSTOM") {
            readAndroidCustom(c, p, groups);
        } else if (n == "X-SOCIALPROFILE") {
            readSocialProfile(c, p, labelOf(p, groups));
        } else if (n == "PHOTO") {
            if (p.binary && c.photo.empty() && !p.value.empty()) {
                c.photo = p.value;
                c.photoType = imageTypeOf(p);
            } else if (!p.binary && !isLink(p) && !trimmed(p.value).empty()) {
                // a link to a picture elsewhere is kept as read (not fetched); anything else
                // that is no image data is lost
                warn(p, "cannot be read as image data, left out");
            }
        } else if (n == "AGENT") {
            if (isModelled(p)) warn(p, "no agent given, left out");
        } else if (n == "UID") {
            c.uid = std::string(trimmed(p.text()));
        } else if (n == "X-ABUID") {
            abuid = std::string(trimmed(p.text()));
        } else if (n == "KIND" || n == "X-ADDRESSBOOKSERVER-KIND") {
            std::string k = lower(trimmed(p.text()));
            if (k == "group") c.kind = VCardKind::Group;
            else if (k == "org" || k == "organization") c.kind = VCardKind::Organization;
        } else if (n == "X-ABSHOWAS") {
            if (equalsIgnoringCase(trimmed(p.text()), "COMPANY") && c.kind != VCardKind::Group)
                c.kind = VCardKind::Organization;
        } else if (n == "MEMBER" || n == "X-ADDRESSBOOKSERVER-MEMBER") {
            std::string uid = VCardNormalizedUID(p.text());
            if (!uid.empty()) c.members.push_back(std::move(uid));
            else warn(p, "no uid, left out");
        } else if (n == "CATEGORIES") {
            auto values = p.listValues();
            if (values.empty()) warn(p, "empty, left out");
            for (auto& v : values)
                if (seenCategories.insert(v).second) c.categories.push_back(std::move(v));
        } else {
            bool handled = false;
            for (const auto& im : kIMProperties) {
                if (n != im.key) continue;
                // an account reads its label as IMPP does, the form the writer gives it
                addInstantMessage(c, seenAccounts, p, labelOf(p, groups, true), im.service,
                                  p.text());
                handled = true;
                break;
            }
            if (handled) continue;
            for (const auto& r : kRelatedProperties) {
                if (n != r.name) continue;
                std::string v(trimmed(p.text()));
                if (v.empty()) break;
                VCardLabel label = labelOf(p, groups);
                label.types.insert(label.types.begin(), r.type);
                c.relatedNames.push_back({std::move(label), std::move(v), keptParameters(p, false)});
                break;
            }
        }
    }
    if (c.uid.empty()) c.uid = abuid;
    // each printed form goes with the address before it when it has that address's TYPEs or
    // none, else with the first address of its TYPEs, else with the one before it (or the
    // first); written after its address, it reads back to the same one. With no address it is
    // a line like any other.
    // (an address's TYPEs as they are written: its label's, those that are words as they stand)
    std::vector<std::vector<std::string>> addressTypes;
    for (const auto& a : c.addresses) {
        auto& types = addressTypes.emplace_back();
        for (const auto& t : a.label.types)
            if (typeKey(t) == t && std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
        std::sort(types.begin(), types.end());
    }
    for (const auto& [p, before] : printedForms) {
        std::string line = ABVCardWriter::contentLine(*p, "");
        if (c.addresses.empty()) {
            c.keptLines.push_back(std::move(line));
            continue;
        }
        auto types = p->types();
        std::sort(types.begin(), types.end());
        size_t at = before == 0 ? 0 : before - 1;
        if (!types.empty() && (before == 0 || addressTypes[at] != types)) {
            auto same = std::find(addressTypes.begin(), addressTypes.end(), types);
            if (same != addressTypes.end()) at = size_t(same - addressTypes.begin());
        }
        c.addresses[at].lines.push_back(std::move(line));
    }
    // a card with a formatted name but no name parts: the formatted name is the first name
    if (!hasName && c.kind == VCardKind::Individual && !c.formattedName.empty() &&
        !(c.organization && *c.organization == c.formattedName))
        c.firstName = c.formattedName;
}

} // namespace

VCardContact ABVCardParser::interpret(const VCardCard& card,
                                      std::vector<VCardMessage>* messages) {
    VCardContact c;
    interpretInto(card, messages, c);
    return c;
}

VCardParseResult ABVCardParser::parse(std::string_view data) {
    VCardParseResult result;
    size_t expected = 0;  // cards are usually one to a BEGIN line
    for (size_t at = data.find("BEGIN:VCARD"); at != std::string_view::npos;
         at = data.find("BEGIN:VCARD", at + 11))
        ++expected;
    result.contacts.reserve(expected);
    scanCards(data, &result.messages, &result.skippedCards, [&](const VCardCard& card) {
        interpretInto(card, &result.messages, result.contacts.emplace_back());
    });
    std::stable_sort(result.messages.begin(), result.messages.end(),
                     [](const VCardMessage& a, const VCardMessage& b) { return a.line < b.line; });
    return result;
}
