// The vCard 3.0 text of one person, as the group mail attaches it: LF line ends, no folding,
// and the platform address book's grouping convention (a value with a label of its own is
// written under "itemN." with an "itemN.X-ABLabel" line carrying the label).
#include "Classes/MyUtilities.h"

#include <string_view>
#include "Classes/Base64.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/TextCompare.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"
#include "foundation/NSString.h"
#include "foundation/NSTimeZone.h"

namespace {

// The label without its marker characters: "_$!<Home>!$_" gives "Home".
std::string shortLabel(const std::string& label) {
    constexpr std::string_view markers = "_$!<>";
    // Marker characters are removed from both ends only; one inside the label stays. A label made
    // of nothing else gives an empty string.
    const size_t first = label.find_first_not_of(markers);
    if (first == std::string::npos) return "";
    const size_t last = label.find_last_not_of(markers);
    return label.substr(first, last - first + 1);
}

// Changes ASCII letters only, so the bytes of UTF-8 characters pass through unharmed and the
// result does not depend on the locale.
std::string upperASCII(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return text;
}

// A missing label matches nothing.
bool sameLabel(const std::optional<std::string>& label, const char* platformLabel) {
    return label && TextCompare::compare(*label, platformLabel) == 0;
}

// True only when a label exists, so callers may dereference the label after this test.
bool isHomeOrWork(const std::optional<std::string>& label) {
    return sameLabel(label, kABHomeLabel) || sameLabel(label, kABWorkLabel);
}

// Trims and escapes in one step, with missing text as an empty string. Apply it once per value: a
// second pass would double the backslashes.
std::string cleaned(const std::optional<std::string>& text) {
    return MyUtilities::trimString(text).value_or("");
}

// The property name of an instant-message service: the five the platform's own cards name,
// else "X-" and the service's ASCII letters and digits upper-cased; none when nothing is left.
std::optional<std::string> instantMessageHead(const std::string& service) {
    static const std::pair<const char*, const char*> known[] = {
        {kABPersonInstantMessageServiceAIM, "X-AIM"},
        {kABPersonInstantMessageServiceYahoo, "X-YAHOO"},
        {kABPersonInstantMessageServiceJabber, "X-JABBER"},
        {kABPersonInstantMessageServiceMSN, "X-MSN"},
        {kABPersonInstantMessageServiceICQ, "X-ICQ"},
    };
    // Names are compared exactly; a service spelt differently falls through to the general form
    // below.
    for (const auto& [name, head] : known)
        if (service == name) return std::string(head);
    std::string letters;
    // The result becomes a property name, so spaces and punctuation are left out: "my chat-2"
    // gives "X-MYCHAT2".
    for (char c : service)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) letters += c;
    if (letters.empty()) return std::nullopt;
    return "X-" + upperASCII(letters);
}

// Uses find, since the dictionary is const, and treats a missing key as empty text.
std::string dictionaryText(const ABDictionary& d, const char* key) {
    auto it = d.find(key);
    return it == d.end() ? std::string() : it->second;
}

// The street's lines, each cleaned, joined by the two characters "\" and "n".
std::string streetText(const std::string& street) {
    std::string out;
    size_t start = 0;
    bool first = true;
    // The comparison includes the end position, so an empty street still makes one pass and a line
    // end at the very end yields a last empty line.
    while (start <= street.size()) {
        size_t end = street.find_first_of("\r\n", start);
        const std::string line = street.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!first) out += "\\n";
        // Lines are escaped one by one and the separator is added outside, otherwise its own
        // backslash would be escaped too.
        out += cleaned(line);
        first = false;
        if (end == std::string::npos) break;
        // CRLF is one line end
        start = end + ((street[end] == '\r' && end + 1 < street.size() && street[end + 1] == '\n') ? 2 : 1);
    }
    return out;
}

// Read by machines: fixed Gregorian digits; a birthday without a year as "--MM-dd".
std::string birthdayText(NSDate date) { return ABPersonDateCreateISOString(date); }

// Collects the card's text and numbers its groups. One counter serves e-mail, phone, URL, address
// and message entries alike, so a group name is not used twice on a card.
class CardLines {
public:
    // Adds the text as it is; values must have been escaped before they arrive here.
    void line(const std::string& text) {
        out_ += text;
        out_ += '\n';
    }
    // The next group name, "item" and the raised counter.
    std::string nextGroup() { return "item" + std::to_string(++counter_); }
    // Moves the text out, so it has to be the last call on the object.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
    int counter_ = 0;
};

} // namespace

std::string MyUtilities::escapeString(const std::string& text) {
    // Text with nothing to escape is returned unchanged. The length 6 is given because the set
    // ends with a NUL, which a plain C string would lose.
    if (text.find_first_of(std::string_view("\\;,\r\n\0", 6)) == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ';': out += "\\;"; break;
        case ',': out += "\\,"; break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i; // CRLF is one line end
            out += "\\n";
            break;
        case '\n': out += "\\n"; break;
        case '\0': break; // no reader takes it: C strings end there
        default: out += c;
        }
    }
    return out;
}

// Returns text that is escaped as well as trimmed: " a;b" becomes "a\;b". Missing text stays
// missing, while text that trims away entirely becomes an empty string.
std::optional<std::string> MyUtilities::trimString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string s = TextCompare::trimWhitespaceAndNewlines(*text);
    // The passes run once each in this order, so whitespace uncovered by a later pass is not
    // trimmed again.
    s = NSString::stringByTrimmingCharactersInSet(s, *NSCharacterSet::controlCharacterSet());
    s = NSString::stringByTrimmingCharactersInSet(s, *NSCharacterSet::illegalCharacterSet());
    s = NSString::stringByTrimmingCharactersInSet(s, *NSCharacterSet::nonBaseCharacterSet());
    // Escaping comes last: a line end at the edge would otherwise already be the characters "\n"
    // and could no longer be trimmed.
    return escapeString(s);
}

// Writes the lines in a fixed order between BEGIN and END. Values go through cleaned, while
// separators and property names are added outside it so that they stay unescaped.
std::string MyUtilities::getVcardString(const ABRecordRef& person) {
    QuillbookAppDelegate* delegate = QuillbookAppDelegate::shared();
    // Without an app delegate both the note and the photo are left out.
    const bool withNote = delegate && delegate->exportNoteInVcard;
    const bool withPhoto = delegate && delegate->exportPhotoInVcard;
    auto text = [&](ABPropertyID id) { return ABRecordCopyStringValue(person, id); };
    CardLines card;

    card.line("BEGIN:VCARD");
    card.line("VERSION:3.0");
    // The five name parts are told apart by position, so empty ones keep their semicolons; a
    // person with no name parts gives "N:;;;;".
    card.line("N:" + cleaned(text(kABPersonLastNameProperty)) + ";" +
              cleaned(text(kABPersonFirstNameProperty)) + ";" +
              cleaned(text(kABPersonMiddleNameProperty)) + ";" +
              cleaned(text(kABPersonPrefixProperty)) + ";" + cleaned(text(kABPersonSuffixProperty)));
    card.line("FN:" + cleaned(ABRecordCopyCompositeName(person)));

    // A missing property writes no line, but one that is present and blank still writes its name
    // with an empty value.
    auto single = [&](ABPropertyID id, const char* name) {
        if (auto v = text(id)) card.line(std::string(name) + cleaned(v));
    };
    single(kABPersonNicknameProperty, "NICKNAME:");
    single(kABPersonFirstNamePhoneticProperty, "X-PHONETIC-FIRST-NAME:");
    single(kABPersonLastNamePhoneticProperty, "X-PHONETIC-LAST-NAME:");

    const auto organization = text(kABPersonOrganizationProperty);
    const auto department = text(kABPersonDepartmentProperty);
    // Either part is enough for the line. A department alone leaves the first field empty, as in
    // "ORG:;Sales", so it is not read as the organization.
    if (organization || department) {
        std::string org = "ORG:" + cleaned(organization);
        if (department) org += ";" + cleaned(department);
        card.line(org);
    }
    single(kABPersonJobTitleProperty, "TITLE:");
    if (withNote) {
        // Line ends inside the note come out of the escaping as "\n".
        if (auto note = text(kABPersonNoteProperty)) card.line("NOTE:" + cleaned(note));
    }
    if (auto birthday = ABRecordCopyDateValue(person, kABPersonBirthdayProperty))
        card.line("BDAY;value=date:" + birthdayText(*birthday));

    // A person without values for the property gives an empty list, so the loops below need no
    // null test.
    auto entries = [&](ABPropertyID id) -> std::vector<ABMultiValue::Entry> {
        ABMultiValueRef mv = ABRecordCopyMultiValue(person, id);
        return mv ? mv->entries() : std::vector<ABMultiValue::Entry>{};
    };

    // E-mail
    {
        const auto values = entries(kABPersonEmailProperty);
        for (size_t i = 0; i < values.size(); ++i) {
            const auto& e = values[i];
            const std::string value = cleaned(e.value.stringValue());
            // Home and work become a type on the line itself: a first address labelled home starts
            // "EMAIL;type=INTERNET;type=HOME;type=pref:". Other labels need a group.
            if (isHomeOrWork(e.label)) {
                card.line("EMAIL;type=INTERNET;type=" + upperASCII(shortLabel(*e.label)) +
                          (i == 0 ? ";type=pref:" : ":") + value);
            } else {
                // The name is taken once and reused for the label line, because the shared "itemN"
                // is what ties the two lines together.
                const std::string g = card.nextGroup();
                card.line(g + ".EMAIL;" + (i == 0 ? "type=INTERNET;type=pref:" : "type=INTERNET:") + value);
                if (e.label) card.line(g + ".X-ABLabel:" + cleaned(e.label));
            }
        }
    }
    // Phone
    {
        const auto values = entries(kABPersonPhoneProperty);
        for (size_t i = 0; i < values.size(); ++i) {
            const auto& e = values[i];
            const std::string value = cleaned(e.value.stringValue());
            // Unlike e-mail, only mobile and iPhone numbers and those without a label are written
            // directly; home and work go through a group with a label line.
            if (!e.label || sameLabel(e.label, kABPersonPhoneIPhoneLabel) ||
                sameLabel(e.label, kABPersonPhoneMobileLabel)) {
                std::string type;
                if (e.label) {
                    const std::string upper = upperASCII(shortLabel(*e.label));
                    // The platform's mobile label is written under the vCard type CELL.
                    if (upper == "MOBILE") type = "CELL";
                    else if (upper == "IPHONE") type = "IPHONE";
                }
                card.line("TEL;type=" + type + (i == 0 ? ";type=pref:" : ":") + value);
            } else {
                const std::string g = card.nextGroup();
                card.line(g + (i == 0 ? ".TEL;type=pref:" : ".TEL:") + value);
                // The label is certain to exist here, as the branch above takes numbers without
                // one. It is written with its marker characters, not shortened.
                card.line(g + ".X-ABLabel:" + cleaned(e.label));
            }
        }
    }
    // URL
    {
        const auto values = entries(kABPersonURLProperty);
        for (size_t i = 0; i < values.size(); ++i) {
            const auto& e = values[i];
            // URLs are grouped whatever their label; without one the group holds only the URL
            // line.
            const std::string g = card.nextGroup();
            card.line(g + (i == 0 ? ".URL;type=pref:" : ".URL:") + cleaned(e.value.stringValue()));
            if (e.label) card.line(g + ".X-ABLabel:" + cleaned(e.label));
        }
    }
    // Address
    {
        const auto values = entries(kABPersonAddressProperty);
        for (size_t i = 0; i < values.size(); ++i) {
            const auto& e = values[i];
            // A value that is not a dictionary is treated as an empty address, so its fields come
            // out empty.
            const ABDictionary address = e.value.dictionaryValue() ? *e.value.dictionaryValue() : ABDictionary{};
            const bool ownLabel = e.label && !isHomeOrWork(e.label);
            // The group is taken even for home and work, since the country code line below may
            // need it too.
            const std::string g = card.nextGroup();
            std::string line = g + ".ADR;";
            // A label of its own cannot be a type, so the line says HOME and the real label
            // follows in the group's X-ABLabel line.
            line += ownLabel ? "type=HOME" : "type=" + cleaned(e.label ? shortLabel(*e.label) : "");
            // The two semicolons after the colon leave the vCard fields for post office box and
            // extended address empty, so the street lands in the third.
            line += i == 0 ? ";type=pref:;;" : ":;;";
            // The order street, city, state, postal code, country is fixed by position. The street
            // has its own function because it may span several lines.
            line += streetText(dictionaryText(address, kABPersonAddressStreetKey)) + ";" +
                    cleaned(dictionaryText(address, kABPersonAddressCityKey)) + ";" +
                    cleaned(dictionaryText(address, kABPersonAddressStateKey)) + ";" +
                    cleaned(dictionaryText(address, kABPersonAddressZIPKey)) + ";" +
                    cleaned(dictionaryText(address, kABPersonAddressCountryKey));
            card.line(line);
            if (ownLabel) card.line(g + ".X-ABLabel:" + cleaned(e.label));
            // The country code gets a line in the same group, and only when the address has that
            // key.
            if (address.count(kABPersonAddressCountryCodeKey))
                card.line(g + ".X-ABADR:" + cleaned(dictionaryText(address, kABPersonAddressCountryCodeKey)));
        }
    }
    // Instant messages. The direct form serves every source alike; a service of no known name
    // is written under an X- name of its own, or left out when it has no letters or digits.
    {
        const auto values = entries(kABPersonInstantMessageProperty);
        for (size_t i = 0; i < values.size(); ++i) {
            const auto& e = values[i];
            const ABDictionary im = e.value.dictionaryValue() ? *e.value.dictionaryValue() : ABDictionary{};
            const auto head = instantMessageHead(dictionaryText(im, kABPersonInstantMessageServiceKey));
            // Skipping happens before a group name is taken, so a service left out leaves no gap
            // in the numbering.
            if (!head) continue;
            const std::string user = cleaned(dictionaryText(im, kABPersonInstantMessageUsernameKey));
            // Entries with a home or work label, or none, are written directly; the others follow
            // the grouped form, where a label is certain to exist.
            if (!e.label || isHomeOrWork(e.label)) {
                card.line(*head + ";type=" + cleaned(e.label ? shortLabel(*e.label) : "") +
                          (i == 0 ? ";type=pref:" : ":") + user);
            } else {
                const std::string g = card.nextGroup();
                card.line(g + "." + *head + (i == 0 ? ";type=pref:" : ":") + user);
                card.line(g + ".X-ABLabel:" + cleaned(e.label));
            }
        }
    }
    if (withPhoto) {
        // Empty image data writes no line. The encoded text is not passed through cleaned, as the
        // Base64 alphabet has none of the characters that need escaping.
        if (auto photo = ABPersonCopyImageData(person); photo && !photo->empty())
            card.line("PHOTO;TYPE=JPEG;ENCODING=BASE64:" +
                      Base64::encodeLength(reinterpret_cast<const uint8_t*>(photo->data()), photo->size()));
    }
    card.line("END:VCARD");
    return card.take();
}
