#pragma once
// vCard text in, cards out: a tolerant reader of vCard 2.1, 3.0 and 4.0 as phones, mail
// programs and servers write them. It knows nothing of address-book records; it turns the text
// into VCardContact values (VCardContact.h) that ABVCard.cpp maps onto people and groups.
//
// What it copes with:
//   - line ends CRLF, LF, CR or CR CR LF; folded lines (a line starting with a space or tab
//     continues the one before); quoted-printable soft line breaks ("=" at the end of a line);
//     files joined into one, each beginning with its byte order mark;
//   - ENCODING=QUOTED-PRINTABLE with any CHARSET ICU converts (UTF-8, ISO-8859-1, Windows-1252,
//     Shift_JIS, ...); text in no declared charset that is not UTF-8 is read as Windows-1252;
//   - ENCODING=BASE64 / ENCODING=b and data: URIs for photos;
//   - parameters as TYPE=a,b, repeated TYPE=, bare 2.1 types (TEL;CELL;VOICE), PREF, quoted
//     values; property groups (item1.TEL with item1.X-ABLabel);
//   - custom labels given as X-ABLabel, as a LABEL parameter (not on ADR, where it is the
//     address as printed) or as a TYPE of their own (TEL;X-Boat, TYPE="Work fax 2");
//   - escapes \\ \; \, \n \N (and \: as some writers put it) in text and structured values.
//
// A line that cannot be read (no ":", no property name, an unclosed quote) is left out with a
// message naming its line ("line 21: ADR: a parameter with an unclosed quote, the line left
// out"); the card keeps its other lines. A card of broken structure (a BEGIN:VCARD inside it,
// no END:VCARD) is skipped with a message naming its line and, when its FN or N came before
// the fault, whose card it is; the cards before and after it are read.
//
// What is given once (N, BDAY) is taken from the first line; a later one is left out with a
// message. A 2.1 AGENT card inside a card becomes the AGENT line's text.
#include <string>
#include <string_view>
#include <vector>
#include "addressbook/VCardContact.h"

// One parameter of a content line: TYPE=HOME,WORK is {"TYPE", {"HOME", "WORK"}}. Names are
// upper-case; values keep their case, without quotes.
struct VCardParameter {
    std::string name;
    std::vector<std::string> values;
};

// One content line, unfolded and decoded.
struct VCardProperty {
    std::string group;  // "item1" in item1.TEL; empty without a group
    std::string name;   // upper-case: "TEL", "X-ABLABEL"
    std::vector<VCardParameter> parameters;
    // The value after quoted-printable/base64 decoding and charset conversion, as UTF-8 text
    // with the vCard escapes still in place; for binary values (base64 photos, data: URIs) the
    // raw bytes.
    std::string value;
    bool binary = false;
    int line = 0;  // first physical line, counted from 1

    // Values of every parameter of that name (case-insensitive), in order.
    std::vector<std::string> parameterValues(std::string_view name) const;
    bool hasParameter(std::string_view name) const;
    // The first value of the first parameter of that name; null without one.
    const std::string* firstParameterValue(std::string_view name) const;
    // TYPE values upper-cased (bare 2.1 types included), without PREF.
    std::vector<std::string> types() const;
    bool isPreferred() const;  // TYPE=PREF, bare PREF or PREF=n (4.0)
    // The value with escapes resolved.
    std::string text() const;
    // The value split at unescaped ";" (N, ADR, ORG), each part with escapes resolved.
    std::vector<std::string> components() const;
    // The value split at unescaped "," (CATEGORIES, NICKNAME), each part unescaped and trimmed.
    std::vector<std::string> listValues() const { return listValuesOf(value); }
    // ... of any such text.
    static std::vector<std::string> listValuesOf(std::string_view value);
};

// One card as its raw properties, before they mean anything.
struct VCardCard {
    std::string version;  // "2.1", "3.0", "4.0" or empty when the card has no VERSION line
    int line = 0;         // line of BEGIN:VCARD
    std::vector<VCardProperty> properties;
};

struct VCardMessage {
    int line = 0;
    std::string text;  // "line 12: card skipped (begun at line 9, \"Ann Lee\"): ..."
};

struct VCardParseResult {
    std::vector<VCardContact> contacts;  // in file order; group cards included (kind Group)
    std::vector<VCardMessage> messages;  // skipped cards and dropped values, in file order
    int skippedCards = 0;
};

class ABVCardParser {
public:
    // The cards of `data` as contacts, and what could not be read.
    static VCardParseResult parse(std::string_view data);
    // Only the first stage: content lines grouped into cards.
    static std::vector<VCardCard> readCards(std::string_view data,
                                            std::vector<VCardMessage>* messages,
                                            int* skippedCards = nullptr);
    // The meaning of one card's properties.
    static VCardContact interpret(const VCardCard& card, std::vector<VCardMessage>* messages);

    // Helpers shared with the writer and tests.
    // The escapes resolved; control characters other than tab and line break are left out.
    static std::string unescapeText(std::string_view escaped);
    // One value of a parameter as written: quotes removed, the ^n ^^ ^' escapes of newer
    // writers resolved.
    static std::string unquoteParameterValue(std::string_view value);
    // Dates as vCards write them: 1985-04-12, 19850412, --0412, --04-12, 1985-04-12T10:00:00Z;
    // the years 1604 and 0000 mark a date without a year. False for anything else.
    static bool parseDate(std::string_view text, VCardDate* out);
    // base64 (whitespace ignored, padding optional); false on a character outside the alphabet.
    static bool decodeBase64(std::string_view text, std::string* out);
    // `bytes` in the named charset (ICU names and aliases) to UTF-8; false for an unknown charset.
    static bool convertToUTF8(std::string_view bytes, std::string_view charset, std::string* out);
};
