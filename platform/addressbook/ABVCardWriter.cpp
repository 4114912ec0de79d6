/*
 * Turns VCardContact values into vCard 3.0 text. ABVCardWriter::write calls append for each
 * contact; append chooses between a short group card and a full card, and builds its lines through
 * a CardWriter made for that one card. Lines of the card end in appendFolded, which breaks long
 * ones and adds the CRLF, so everything before it works on whole, unfolded lines. Escaping is done
 * while a value is put together, never during folding, because lines and values kept from a card
 * as read already carry their escapes. The file-local helpers choose image types, URI schemes and
 * the display name.
 */
#include "addressbook/ABVCardWriter.h"
#include "foundation/UTF8Text.h"
#include <strings.h>
#include <algorithm>
#include <cstdio>
#include "addressbook/ABVCardParser.h"

namespace {

// True only for the whole four-letter word in any case, so a type such as "prefix" is not taken
// for a preference mark.
bool isPref(std::string_view t) {
    return t.size() == 4 && lowerASCII(t[0]) == 'p' && lowerASCII(t[1]) == 'r' &&
           lowerASCII(t[2]) == 'e' && lowerASCII(t[3]) == 'f';
}

// The characters that may stand without quotes in a type or parameter. Labels, parameter names and
// values and made-up URI schemes are all tested against this one set, so widening it changes each
// of them.
bool isTypeChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_';
}

// The photo's TYPE: one of the image types readers know. Any other type (a reader may have
// taken a word of a data URI for one) gives way to the type the bytes show, JPEG by default.
std::string photoTypeOf(const VCardContact& c) {
    // The comparison is exact and upper-case: a stored "jpeg" does not match and is settled by the
    // photo's first bytes instead.
    const std::string& t = c.photoType;
    if (t == "JPEG" || t == "PNG" || t == "GIF" || t == "BMP" || t == "TIFF") return t;
    if (c.photo.starts_with("\x89PNG\r\n\x1a\n")) return "PNG";
    if (c.photo.starts_with("GIF8")) return "GIF";
    return "JPEG";
}

// Writes the lines of one card; keeps the group counter.
class CardWriter {
public:
    // Holds a reference, so the string must outlive the writer. A new writer per card restarts the
    // group numbers at item1.
    explicit CardWriter(std::string& out) : out_(out) {}

    void line(std::string_view text) { ABVCardWriter::appendFolded(out_, text); }
    // An absent value and an empty one are treated alike: no line at all, rather than a property
    // with nothing after the colon.
    void text(const char* name, const std::optional<std::string>& value) {
        if (value && !value->empty()) line(std::string(name) + ":" + ABVCardWriter::escapeText(*value));
    }

    // `name` with the label's TYPE parameters, under a group when the label needs a line of
    // its own; `extraParams` go right after the name, the value's `kept` parameters last.
    void labeled(const char* name, const VCardLabel& label, const std::string& value,
                 const std::string& extraParams = "", const std::string& kept = "",
                 const std::string& countryCode = "") {
        std::string group;
        // The group ties the property to the X-ABLabel and X-ABADR lines written after it. With
        // the label "Boat", a TEL line becomes item1.TEL and is followed by item1.X-ABLabel:Boat;
        // a label made of types alone uses up no number.
        if (label.label || !countryCode.empty()) group = "item" + std::to_string(++groupCounter_);
        std::string head;
        head.reserve(group.size() + 48 + extraParams.size() + kept.size() + value.size());
        if (!group.empty()) head.append(group).append(".");
        head.append(name).append(extraParams);
        bool preferred = label.preferred;
        // Holds the types already written, so that those differing only in case appear once, in
        // the spelling that came first. The types HOME, home and Pref give ";type=HOME;type=pref".
        std::vector<std::string> written;  // upper-case
        for (const auto& t : label.types) {
            std::string clean, key;
            for (char c : t)
                if (isTypeChar(c)) clean.push_back(c), key.push_back(upperASCII(c));
            // PREF only as a whole word; a type that is no word as it stands would read back
            // as another one (the word its left-out characters leave), so it is left out
            if (isPref(t)) {
                preferred = true;
            } else if (!clean.empty() && clean.size() == t.size() &&
                       std::find(written.begin(), written.end(), key) == written.end()) {
                head.append(";type=").append(clean);
                written.push_back(std::move(key));
            }
        }
        // Written once, after the other types, whether it came from the label's flag, from a type,
        // or from both.
        if (preferred) head += ";type=pref";
        // The value is added as it stands, so callers must pass it already escaped. The kept text
        // follows directly on the types and so has to bring its own leading ";".
        line(head.append(kept).append(":").append(value));
        if (label.label) line(group + ".X-ABLabel:" + ABVCardWriter::escapeText(*label.label));
        if (!countryCode.empty())
            line(group + ".X-ABADR:" + ABVCardWriter::escapeText(countryCode));
    }

private:
    std::string& out_;
    int groupCounter_ = 0;
};

struct SchemeOfService {
    const char* service;
    const char* scheme;
};
// Matched by exact, case-sensitive name. Several services share xmpp, so the scheme alone does not
// tell them apart; the X-SERVICE-TYPE parameter written beside it does.
constexpr SchemeOfService kSchemes[] = {
    {"AIM", "aim"},   {"Jabber", "xmpp"}, {"MSN", "msnim"}, {"Yahoo", "ymsgr"},
    {"ICQ", "icq"},   {"Skype", "skype"}, {"GoogleTalk", "xmpp"}, {"QQ", "qq"},
    {"GaduGadu", "gadugadu"}, {"Facebook", "xmpp"},
};

std::string schemeFor(const std::string& rawService) {
    // Control characters are left out of the written X-SERVICE-TYPE, so the scheme is chosen
    // for the service as it is written: a reader then finds the same service again.
    std::string service;
    // This filter leaves out the same control characters as parameterValue; the two have to stay
    // in step for the scheme to fit the written service.
    for (char c : rawService)
        if (c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) service.push_back(c);
    for (const auto& s : kSchemes)
        if (service == s.service) return s.scheme;
    // An unlisted service gets a scheme from its own letters, digits, "-" and "_", in lower case:
    // "My Chat!" becomes "x-mychat". If nothing is left, as with an empty service, the result is
    // "x-im".
    std::string scheme = "x-";
    for (char c : service)
        if (isTypeChar(c)) scheme.push_back(lowerASCII(c));
    return scheme == "x-" ? "x-im" : scheme;
}

// The user name inside an IMPP URI: "%" is written %25 so that a reader's percent-decoding
// gives the name back.
std::string uriUser(const std::string& user) {
    std::string out;
    for (char c : user) {
        if (c == '%') out += "%25";
        else out.push_back(c);
    }
    // Text escaping comes on top of the percent step: "50%,a" becomes "50%25,a" and then
    // "50%25\,a".
    return ABVCardWriter::escapeText(out);
}

std::string composedName(const VCardContact& c) {
    // The first source that applies wins: the formatted name, the organization for a company card,
    // then the name parts joined by single spaces in reading order.
    if (!c.formattedName.empty()) return c.formattedName;
    if (c.kind == VCardKind::Organization && c.organization) return *c.organization;
    std::string out;
    for (const auto* part : {&c.prefix, &c.firstName, &c.middleName, &c.lastName, &c.suffix}) {
        if (!*part || (*part)->empty()) continue;
        if (!out.empty()) out += ' ';
        out += **part;
    }
    // A person without any name part is shown under the organization. Without that too the result
    // is empty, and the FN line is still written.
    if (out.empty() && c.organization) out = *c.organization;
    return out;
}

} // namespace

std::string ABVCardWriter::escapeText(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    appendEscaped(out, s);
    return out;
}

// Appends to the caller's string, which lets the categories line put bare commas between values
// while commas inside them are escaped.
void ABVCardWriter::appendEscaped(std::string& out, std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ';': out += "\\;"; break;
        case ',': out += "\\,"; break;
        case '\n': out += "\\n"; break;
        // CRLF counts as one break, so its "\n" is skipped: "a\r\nb" gives the same text as
        // "a\nb". A lone CR becomes a break as well.
        case '\r':
            out += "\\n";
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            break;
        default:
            // The cast matters where char is signed: without it the bytes of UTF-8 sequences would
            // be negative, fall below 0x20 and be dropped.
            if ((unsigned char)c < 0x20 && c != '\t') break;  // not representable in a card
            out.push_back(c);
        }
    }
}

// Expects one logical line without line breaks of its own, since none are looked for. A line of
// 200 ASCII characters is cut into 75, 74 and 51, the later two each behind a space.
void ABVCardWriter::appendFolded(std::string& out, std::string_view line) {
    constexpr size_t kLimit = 75;
    size_t limit = kLimit;  // the first line has 75 octets, later ones a space and 74
    while (line.size() > limit) {
        // If the octet after the cut continues a character, the cut moves back to that character's
        // first octet. A two-octet character at offsets 74 and 75 moves the cut from 75 to 74 and
        // goes whole to the next line.
        size_t cut = limit;
        while (cut > 0 && ((unsigned char)line[cut] & 0xC0) == 0x80) --cut;  // mid-sequence
        // no character starts within the limit: the bytes are not UTF-8, and any cut will do
        if (cut == 0) cut = limit;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        // The space that opens a continuation line counts towards its 75 octets.
        limit = kLimit - 1;
    }
    out.append(line);
    out += "\r\n";
}

// Gives one unbroken string with padding; splitting it over lines is left to appendFolded.
std::string ABVCardWriter::encodeBase64(std::string_view bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint32_t((unsigned char)bytes[i]) << 16) |
                     (uint32_t((unsigned char)bytes[i + 1]) << 8) | (unsigned char)bytes[i + 2];
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(alphabet[(v >> 6) & 63]);
        out.push_back(alphabet[v & 63]);
    }
    // One or two bytes are left over. They are placed at the top of the 24 bits and the rest is
    // padded: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (i < bytes.size()) {
        uint32_t v = uint32_t((unsigned char)bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t((unsigned char)bytes[i + 1]) << 8;
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// Windows-1252 is tried only when the conversion as UTF-8 reports failure. If both fail the text
// is cleared, and the value is written as a pair of quotes with nothing between.
std::string ABVCardWriter::parameterValue(std::string_view v) {
    std::string text;
    if (!ABVCardParser::convertToUTF8(v, "UTF-8", &text) &&
        !ABVCardParser::convertToUTF8(v, "windows-1252", &text))
        text.clear();
    std::string out;
    // Quotes, carets and line breaks cannot stand inside a quoted value and take the ^ escapes
    // that the parser's unquoteParameterValue resolves. A value of say "hi" is written as "say
    // ^'hi^'", with the outer quotes.
    for (char c : text) {
        if (c == '"') out += "^'";
        else if (c == '^') out += "^^";
        else if (c == '\n') out += "^n";
        else if ((unsigned char)c >= 0x20 && c != 0x7F) out.push_back(c);
    }
    // A plain word such as Work stays bare. Anything else is quoted, so that a ";", ":" or "," in
    // it does not end the value.
    bool token = !out.empty() && std::all_of(out.begin(), out.end(), isTypeChar);
    return token ? out : "\"" + out + "\"";
}

std::string ABVCardWriter::parameterText(const VCardParameter& param) {
    const std::string& n = param.name;
    // A name with other characters would break the line's syntax, so the parameter is dropped with
    // all its values.
    if (n.empty() || !std::all_of(n.begin(), n.end(), isTypeChar)) return "";
    std::string out = ";" + n + "=";
    // Each value is quoted on its own and the commas between them stay outside: HOME and WORK
    // under TYPE give ";TYPE=HOME,WORK".
    for (size_t i = 0; i < param.values.size(); ++i)
        out += (i ? "," : "") + parameterValue(param.values[i]);
    return out;
}

// Returns the line unfolded and without a line end.
std::string ABVCardWriter::contentLine(const VCardProperty& p, std::string_view group) {
    std::string line = group.empty() ? p.name : std::string(group) + "." + p.name;
    if (p.binary) line += ";ENCODING=b";
    // The value has already been decoded and converted to UTF-8. Repeating the old ENCODING or
    // CHARSET would make a reader decode it a second time.
    for (const auto& param : p.parameters)
        if (param.name != "ENCODING" && param.name != "CHARSET") line += parameterText(param);
    line += ':';
    return line + valueText(p);
}

std::string ABVCardWriter::valueText(const VCardProperty& p) {
    if (p.binary) return encodeBase64(p.value);
    std::string text;
    text.reserve(p.value.size());
    // The text still has its vCard escapes, so escapeText must not be used here: it would double
    // each backslash. Only real line breaks are turned into "\n", and other control characters
    // except tab are left out.
    for (char c : p.value) {
        if (c == '\n') text += "\\n";
        else if ((unsigned char)c >= 0x20 || c == '\t') text.push_back(c);
    }
    return text;
}

std::string ABVCardWriter::formatDate(const VCardDate& d) {
    char buf[16];
    // Without a year the date takes the truncated form, so 12 April is "--04-12", which parseDate
    // accepts.
    if (d.year) std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", *d.year, d.month, d.day);
    else std::snprintf(buf, sizeof buf, "--%02d-%02d", d.month, d.day);
    return buf;
}

void ABVCardWriter::append(std::string& out, const VCardContact& c) {
    CardWriter w(out);
    w.line("BEGIN:VCARD");
    w.line("VERSION:3.0");
    // An absent part becomes an empty string, which keeps the parts after it in their positions.
    auto part = [](const std::optional<std::string>& v) { return v ? escapeText(*v) : ""; };
    // A group card carries only its name, members, kept lines and UID. It returns early, so a
    // field added below does not reach groups.
    if (c.kind == VCardKind::Group) {
        w.line("X-ADDRESSBOOKSERVER-KIND:group");
        // The whole group name takes the family-name position and the other four components stay
        // empty.
        w.line("N:" + escapeText(c.formattedName) + ";;;;");
        w.line("FN:" + escapeText(c.formattedName));
        // A member's UID read from a card may already be a urn:uuid: URI; it is not given the
        // scheme twice, which no reader would match to its card.
        for (const auto& m : c.members) {
            const bool isURN = m.size() >= 9 && strncasecmp(m.c_str(), "urn:uuid:", 9) == 0;
            w.line("X-ADDRESSBOOKSERVER-MEMBER:" + std::string(isURN ? "" : "urn:uuid:") + escapeText(m));
        }
        // Kept lines are complete content lines and are folded but not escaped again.
        for (const auto& kept : c.keptLines) w.line(kept);
        if (!c.uid.empty()) w.line("UID:" + escapeText(c.uid));
        w.line("END:VCARD");
        return;
    }
    // The order is fixed: family, given, middle, prefix, suffix. Ann Lee gives "N:Lee;Ann;;;".
    w.line("N:" + part(c.lastName) + ";" + part(c.firstName) + ";" + part(c.middleName) + ";" +
           part(c.prefix) + ";" + part(c.suffix));
    w.line("FN:" + escapeText(composedName(c)));
    w.text("NICKNAME", c.nickname);
    w.text("X-PHONETIC-FIRST-NAME", c.firstNamePhonetic);
    w.text("X-PHONETIC-MIDDLE-NAME", c.middleNamePhonetic);
    w.text("X-PHONETIC-LAST-NAME", c.lastNamePhonetic);
    // Organization lines kept with the contact replace the line built from the fields; writing
    // both would state the organization twice.
    if (!c.organizationLines.empty()) {
        for (const auto& l : c.organizationLines) w.line(l);
    } else if (c.organization || c.department) {
        std::string org = "ORG:" + part(c.organization);
        // The department is the second component, so one without an organization is written as
        // "ORG:;Sales".
        if (c.department) org += ";" + escapeText(*c.department);
        w.line(org);
    }
    w.text("TITLE", c.jobTitle);
    w.text("NOTE", c.note);
    if (c.birthday) w.line("BDAY:" + formatDate(*c.birthday));
    for (const auto& e : c.emails) {
        // Works on a copy because the contact is const. INTERNET goes first, and if the label
        // already has it, labeled drops the repeat.
        VCardLabel label = e.label;
        label.types.insert(label.types.begin(), "INTERNET");
        w.labeled("EMAIL", label, escapeText(e.value), "", e.parameters);
    }
    for (const auto& t : c.phones) w.labeled("TEL", t.label, escapeText(t.value), "", t.parameters);
    for (const auto& a : c.addresses) {
        const VCardAddress& v = a.value;
        // An address kept as read is used unchanged, as it is already in escaped, structured form.
        // Otherwise seven components are built, the first two (post office box and extended
        // address) empty. The country code has no place among them and goes to an X-ABADR line in
        // the same group.
        w.labeled("ADR", a.label,
                  !a.asRead.empty() ? a.asRead
                                    : ";;" + escapeText(v.street) + ";" + escapeText(v.city) + ";" +
                                          escapeText(v.region) + ";" + escapeText(v.postalCode) + ";" +
                                          escapeText(v.country),
                  "", a.parameters, v.countryCode);
        for (const auto& l : a.lines) w.line(l);
    }
    for (const auto& u : c.urls) w.labeled("URL", u.label, escapeText(u.value), "", u.parameters);
    for (const auto& d : c.dates) {
        // A date that has its own lines is written from them alone, and the date value is not
        // used.
        if (!d.lines.empty()) {
            for (const auto& l : d.lines) w.line(l);
            continue;
        }
        w.labeled("X-ABDATE", d.label, formatDate(d.value), "", d.parameters);
    }
    for (const auto& r : c.relatedNames)
        w.labeled("X-ABRELATEDNAMES", r.label, escapeText(r.value), "", r.parameters);
    for (const auto& im : c.instantMessages) {
        std::string params;
        if (!im.value.service.empty())
            params = ";X-SERVICE-TYPE=" + parameterValue(im.value.service);
        // The colon after the scheme is part of the URI and is not escaped. User ann on Skype
        // gives "IMPP;X-SERVICE-TYPE=Skype:skype:ann".
        w.labeled("IMPP", im.label, schemeFor(im.value.service) + ":" + uriUser(im.value.username),
                  params, im.parameters);
    }
    for (const auto& s : c.socialProfiles) {
        const VCardSocialProfile& p = s.value;
        std::string params;
        // The service goes through parameterValue and not into the label's types, because labeled
        // leaves out a type that is not a plain word, while a quoted value keeps its spaces.
        if (!p.service.empty()) params += ";type=" + parameterValue(p.service);
        if (!p.username.empty()) params += ";x-user=" + parameterValue(p.username);
        if (!p.userIdentifier.empty()) params += ";x-userid=" + parameterValue(p.userIdentifier);
        w.labeled("X-SOCIALPROFILE", s.label, escapeText(p.url), params, s.parameters);
    }
    if (c.kind == VCardKind::Organization) w.line("X-ABShowAs:COMPANY");
    if (!c.categories.empty()) {
        std::string line = "CATEGORIES:";
        // The commas between categories stay bare and those inside one are escaped: Work and "A,B"
        // give "CATEGORIES:Work,A\,B".
        for (size_t i = 0; i < c.categories.size(); ++i) {
            if (i) line += ',';
            appendEscaped(line, c.categories[i]);
        }
        w.line(line);
    }
    if (!c.photo.empty()) {
        w.line("PHOTO;ENCODING=b;TYPE=" + photoTypeOf(c) + ":" + encodeBase64(c.photo));
    }
    for (const auto& kept : c.keptLines) w.line(kept);
    if (!c.uid.empty()) w.line("UID:" + escapeText(c.uid));
    w.line("END:VCARD");
}

// Cards follow one another in the order given, with nothing between them; no contacts give an
// empty string.
std::string ABVCardWriter::write(const std::vector<VCardContact>& contacts) {
    std::string out;
    for (const auto& c : contacts) append(out, c);
    return out;
}
