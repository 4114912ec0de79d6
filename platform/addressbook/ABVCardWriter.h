#pragma once
// VCardContact values out as vCard 3.0 text, the address book's own export: CRLF line ends,
// lines folded at 75 octets (never inside a UTF-8 sequence), text escaped (\\ \; \, \n), a
// value with a label of its own written in a group (item1.TEL + item1.X-ABLabel), photos as
// base64. ABVCardParser reads everything this writes back to the same VCardContact.
#include <string>
#include <string_view>
#include <vector>
#include "addressbook/VCardContact.h"

struct VCardParameter;
struct VCardProperty;

class ABVCardWriter {
public:
    static std::string write(const std::vector<VCardContact>& contacts);
    // Appends one card.
    static void append(std::string& out, const VCardContact& contact);

    // Text value escapes: backslash, ";", "," and line breaks; other control characters go.
    static std::string escapeText(std::string_view text);
    // ... added to `out`.
    static void appendEscaped(std::string& out, std::string_view text);
    // Appends `line` and CRLF, folded so that no physical line exceeds 75 octets.
    static void appendFolded(std::string& out, std::string_view line);
    static std::string encodeBase64(std::string_view bytes);
    // A property read from a card as one vCard 3.0 content line (VCardContact::keptLines): its
    // parameters but ENCODING and CHARSET, a binary value in base64 after ENCODING=b, line
    // breaks of a decoded value as \n and other control characters left out.
    static std::string contentLine(const VCardProperty& property, std::string_view group);
    // The value part of that line.
    static std::string valueText(const VCardProperty& property);
    // One parameter as it is written in a content line: ";NAME=a,\"b c\"" (a value that is no
    // token quoted, with the ^ escapes); empty for a name that is not a token.
    static std::string parameterText(const VCardParameter& parameter);
    // A parameter value: as it stands when it is a token (letters, digits, "-", "_"), quoted
    // otherwise. Inside the quotes, quotes, carets and line breaks take the ^' ^^ ^n forms;
    // other control characters are left out, and bytes that are not UTF-8 are read as
    // Windows-1252 as the reader reads them.
    static std::string parameterValue(std::string_view value);
    // "1985-04-12"; a date without a year is written "--04-12" (RFC 6350), which other
    // readers take as no year where a stand-in year would read as a year.
    static std::string formatDate(const VCardDate& date);
};
