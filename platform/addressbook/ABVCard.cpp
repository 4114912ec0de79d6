#include "addressbook/ABVCard.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <strings.h>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <unordered_map>
#include "addressbook/ABGroup.h"
#include "addressbook/ABInternal.h"
#include "addressbook/ABMultiValue.h"
#include "addressbook/ABPerson.h"
#include "addressbook/ABVCardParser.h"
#include "addressbook/ABVCardWriter.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateComponents.h"

namespace {

// ---- labels -------------------------------------------------------------------------------

enum class Field { Phone, Email, URL, Address, Date, RelatedName, InstantMessage, SocialProfile };

struct TypeLabel {
    const char* type;
    const char* label;
};

// Related-name TYPE values (RELATED;TYPE=spouse and the X-SPOUSE style properties).
constexpr TypeLabel kRelatedTypes[] = {
    {"SPOUSE", kABPersonSpouseLabel},   {"CHILD", kABPersonChildLabel},
    {"PARENT", kABPersonParentLabel},   {"MOTHER", kABPersonMotherLabel},
    {"FATHER", kABPersonFatherLabel},   {"BROTHER", kABPersonBrotherLabel},
    {"SISTER", kABPersonSisterLabel},   {"FRIEND", kABPersonFriendLabel},
    {"PARTNER", kABPersonPartnerLabel}, {"SWEETHEART", kABPersonPartnerLabel},
    {"ASSISTANT", kABPersonAssistantLabel}, {"MANAGER", kABPersonManagerLabel},
};

std::optional<std::string> genericLabel(const VCardLabel& l) {
    if (l.hasType("HOME")) return kABHomeLabel;
    if (l.hasType("WORK")) return kABWorkLabel;
    if (l.hasType("OTHER")) return kABOtherLabel;
    return std::nullopt;
}

// Any TYPE beyond the ones that say nothing of the label.
bool hasMeaningfulType(const VCardLabel& l) {
    for (const auto& t : l.types)
        if (t != "VOICE" && t != "INTERNET" && t != "X400") return true;
    return false;
}

// The address book's label for a value read from a card.
std::optional<std::string> labelFromCard(Field field, const VCardLabel& l) {
    if (l.label) return *l.label;  // X-ABLabel: a marked label or the person's own text
    switch (field) {
    case Field::Phone:
        if (l.hasType("IPHONE")) return kABPersonPhoneIPhoneLabel;
        if (l.hasType("FAX")) {
            if (l.hasType("HOME")) return kABPersonPhoneHomeFAXLabel;
            if (l.hasType("WORK")) return kABPersonPhoneWorkFAXLabel;
            return kABPersonPhoneOtherFAXLabel;
        }
        if (l.hasType("PAGER")) return kABPersonPhonePagerLabel;
        if (l.hasType("MAIN")) return kABPersonPhoneMainLabel;
        if (l.hasType("CELL") || l.hasType("MOBILE")) return kABPersonPhoneMobileLabel;
        break;
    case Field::URL:
        if (l.hasType("HOMEPAGE")) return kABPersonHomePageLabel;
        break;
    case Field::Date:
        if (l.hasType("ANNIVERSARY")) return kABPersonAnniversaryLabel;
        break;
    case Field::RelatedName:
        for (const auto& r : kRelatedTypes)
            if (l.hasType(r.type)) return r.label;
        break;
    default:
        break;
    }
    if (auto g = genericLabel(l)) return g;
    // a type we have no label for (CAR, ISDN, ...): better "other" than nothing
    if (hasMeaningfulType(l)) return kABOtherLabel;
    return std::nullopt;
}

struct LabelTypes {
    const char* label;
    std::vector<std::string> types;
};

// The TYPE values that say a label of the address book; labels not listed here travel as
// X-ABLabel text.
const std::vector<LabelTypes>& typedLabels(Field field) {
    static const std::vector<LabelTypes> phone{
        {kABPersonPhoneMobileLabel, {"CELL", "VOICE"}},
        {kABPersonPhoneIPhoneLabel, {"IPHONE", "CELL", "VOICE"}},
        {kABHomeLabel, {"HOME", "VOICE"}},
        {kABWorkLabel, {"WORK", "VOICE"}},
        {kABOtherLabel, {"OTHER", "VOICE"}},
        {kABPersonPhoneMainLabel, {"MAIN"}},
        {kABPersonPhoneHomeFAXLabel, {"HOME", "FAX"}},
        {kABPersonPhoneWorkFAXLabel, {"WORK", "FAX"}},
        {kABPersonPhoneOtherFAXLabel, {"OTHER", "FAX"}},
        {kABPersonPhonePagerLabel, {"PAGER"}},
    };
    static const std::vector<LabelTypes> generic{
        {kABHomeLabel, {"HOME"}}, {kABWorkLabel, {"WORK"}}, {kABOtherLabel, {"OTHER"}}};
    static const std::vector<LabelTypes> none;
    switch (field) {
    case Field::Phone: return phone;
    case Field::Email:
    case Field::URL:
    case Field::Address:
    case Field::InstantMessage: return generic;
    default: return none;  // dates, related names and profiles always carry X-ABLabel
    }
}

VCardLabel labelToCard(Field field, const std::optional<std::string>& label, bool preferred) {
    VCardLabel out;
    out.preferred = preferred;
    if (!label) return out;
    for (const auto& t : typedLabels(field)) {
        if (*label == t.label) {
            out.types = t.types;
            return out;
        }
    }
    out.label = *label;
    return out;
}

// ---- values -------------------------------------------------------------------------------

std::optional<std::string> text(const ABRecordRef& p, ABPropertyID id) {
    auto v = ABRecordCopyStringValue(p, id);
    if (v && v->empty()) return std::nullopt;
    return v;
}

std::string dictionaryValue(const ABDictionary& d, const char* key) {
    auto it = d.find(key);
    return it == d.end() ? std::string() : it->second;
}

VCardDate dateFromNSDate(NSDate date) {
    NSDateComponents c = NSCalendar::currentCalendar()->componentsFromDate(
        NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, date);
    VCardDate d;
    if (c.year != kABPersonDateYearUnknown) d.year = int(c.year);
    d.month = int(c.month);
    d.day = int(c.day);
    return d;
}

std::optional<NSDate> nsDateFromDate(const VCardDate& d) {
    NSDateComponents c;
    c.year = d.year ? *d.year : kABPersonDateYearUnknown;
    c.month = d.month;
    c.day = d.day;
    return NSCalendar::currentCalendar()->dateFromComponents(c);
}

template <class T, class Convert>
void readMulti(const ABRecordRef& person, ABPropertyID id, Field field,
               std::vector<VCardLabeled<T>>& out, Convert convert) {
    ABMultiValueRef mv = ABRecordCopyMultiValue(person, id);
    if (!mv) return;
    for (const auto& e : mv->entries()) {
        std::optional<T> value = convert(e.value);
        if (!value) continue;
        out.push_back({labelToCard(field, e.label, out.empty()), std::move(*value)});
    }
}

template <class T, class Convert>
void writeMulti(const ABRecordRef& person, ABPropertyID id, ABPropertyType type, Field field,
                const std::vector<VCardLabeled<T>>& values, Convert convert) {
    if (values.empty()) return;
    ABMutableMultiValueRef mv = ABMultiValueCreateMutable(type);
    for (const auto& v : values) {
        ABValue value = convert(v.value);
        if (value.isNone()) continue;
        ABMultiValueAddValueAndLabel(mv, value, labelFromCard(field, v.label));
    }
    if (ABMultiValueGetCount(mv) > 0) ABRecordSetValue(person, id, ABValue(mv));
}

std::optional<std::string> asText(const ABValue& v) { return v.stringValue(); }

const char* imageType(const ABData& d) {
    if (d.size() >= 8 && std::memcmp(d.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return "PNG";
    if (d.size() >= 4 && std::memcmp(d.data(), "GIF8", 4) == 0) return "GIF";
    return "JPEG";
}

// The uid an exported person carries, so that group cards can name their members: the
// card's own, or for a person made here one of the record id.
std::string exportUID(const ABRecordRef& person) {
    if (auto uid = ABRecordCopyStringValue(person, kABPersonVCardUIDProperty); uid && !uid->empty())
        return *uid;
    return "quillbook-person-" + std::to_string(ABRecordGetRecordID(person));
}

// ---- what a card brings that no field holds ----------------------------------------------
//
// kABPersonVCardKeptLinesProperty holds one line per "\n" (a line never holds a line break:
// vCard text writes it as \n). Lines that begin with "=" are notes of the import, never
// written as they stand:
//   =FN:<FN>  and  =N:<name fields>   the FN and the name fields it was read with;
//   =TEL;TYPE=CAR:<value> (and EMAIL, URL, ADR, IMPP)   a value's TYPEs as read;
//   =TEL;AB.LABEL=<label>;X-FOO=bar:<value> (and every labelled field)   the parameters of a
//     value's line that no field takes, with the label the value had (none without
//     AB.LABEL), and TYPE= when its TYPEs are noted too;
//   =ADR;AB.LABEL=<label>;AB.VALUE=<value as read>;AB.LINE=<LABEL line>:<address>   an
//     address's value as read and its printed forms; =X-ABDATE;...;AB.LINE=<line>:<date> the
//     ANNIVERSARY lines of a date;
//   =ORG:<organization>;<department>  then  =ORG=<line>   the fields the ORG lines were read
//     with, and those lines;
//   =CATEGORIES:<names>   the card's CATEGORIES in the order read: the groups made of them are
//     written as the members' CATEGORIES, not as group cards.
// The other lines are the card's kept lines (VCardContact::keptLines).

// The name under which a note gives the label of its value: not a token, so never the name of
// a kept parameter (those are written only with token names).
constexpr const char* kNoteLabelParameter = "AB.LABEL";
// ... and the value as read and the lines that go with it.
constexpr const char* kNoteValueParameter = "AB.VALUE";
constexpr const char* kNoteLineParameter = "AB.LINE";

constexpr std::string_view kOrganizationNote = "=ORG:", kOrganizationLineNote = "=ORG=",
                           kCategoriesNote = "=CATEGORIES:";

struct KeptText {
    std::optional<std::string> formattedName, nameFields;
    std::optional<std::string> organizationFields;  // escaped, as organizationFieldsOf gives them
    std::vector<std::string> organizationLines;
    std::optional<std::string> categories;          // escaped names, joined by ","

    std::vector<std::string> valueNotes;  // "TEL;TYPE=CAR:555", without the "="
    std::vector<std::string> lines;
};

KeptText readKeptText(const std::string& text) {
    KeptText k;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        if (line[0] != '=') k.lines.push_back(std::move(line));
        else if (line.starts_with("=FN:")) k.formattedName = ABVCardParser::unescapeText(line.substr(4));
        else if (line.starts_with("=N:")) k.nameFields = line.substr(3);
        else if (line.starts_with(kOrganizationNote)) k.organizationFields = line.substr(kOrganizationNote.size());
        else if (line.starts_with(kOrganizationLineNote)) k.organizationLines.push_back(line.substr(kOrganizationLineNote.size()));
        else if (line.starts_with(kCategoriesNote)) k.categories = line.substr(kCategoriesNote.size());
        else k.valueNotes.push_back(line.substr(1));
    }
    return k;
}

std::string keptText(const KeptText& k) {
    std::string out;
    auto add = [&](const std::string& line) {
        if (!out.empty()) out += '\n';
        out += line;
    };
    if (k.formattedName && k.nameFields) {
        add("=FN:" + ABVCardWriter::escapeText(*k.formattedName));
        add("=N:" + *k.nameFields);
    }
    if (k.organizationFields && !k.organizationLines.empty()) {
        add(std::string(kOrganizationNote) + *k.organizationFields);
        for (const auto& l : k.organizationLines) add(std::string(kOrganizationLineNote) + l);
    }
    if (k.categories) add(std::string(kCategoriesNote) + *k.categories);
    for (const auto& t : k.valueNotes) add("=" + t);
    for (const auto& l : k.lines) add(l);
    return out;
}

// The fields that compose a person's name, as one text.
std::string nameFieldsOf(const ABRecordRef& p) {
    std::string out;
    for (ABPropertyID id : {kABPersonLastNameProperty, kABPersonFirstNameProperty,
                            kABPersonMiddleNameProperty, kABPersonPrefixProperty,
                            kABPersonSuffixProperty, kABPersonOrganizationProperty}) {
        out += ABVCardWriter::escapeText(text(p, id).value_or(""));
        out += ';';
    }
    auto kind = ABRecordCopyIntegerValue(p, kABPersonKindProperty);
    out += kind && *kind == kABPersonKindOrganization ? "org" : "";
    return out;
}

// The fields an ORG line gives, as one text, added to `out`.
void appendOrganizationFields(std::string& out, std::string_view organization, std::string_view department) {
    ABVCardWriter::appendEscaped(out, organization);
    out += ';';
    ABVCardWriter::appendEscaped(out, department);
}
std::string organizationFieldsOf(const ABRecordRef& p) {
    std::string out;
    appendOrganizationFields(out, text(p, kABPersonOrganizationProperty).value_or(""),
                             text(p, kABPersonDepartmentProperty).value_or(""));
    return out;
}

// Whether `fields` is organizationFieldsOf the record, which the caller holds locked: read in
// place, escaped into a buffer the thread keeps, as an export asks it of every person.
bool areOrganizationFieldsOf(const ABRecord& r, std::string_view fields) {
    thread_local std::string made;
    made.clear();
    const std::string* organization = r.text(kABPersonOrganizationProperty);
    const std::string* department = r.text(kABPersonDepartmentProperty);
    appendOrganizationFields(made, organization ? *organization : std::string_view(),
                             department ? *department : std::string_view());
    return made == fields;
}

const char* propertyNameOf(Field field) {
    switch (field) {
    case Field::Phone: return "TEL";
    case Field::Email: return "EMAIL";
    case Field::URL: return "URL";
    case Field::Address: return "ADR";
    case Field::InstantMessage: return "IMPP";
    case Field::Date: return "X-ABDATE";
    case Field::RelatedName: return "X-ABRELATEDNAMES";
    case Field::SocialProfile: return "X-SOCIALPROFILE";
    }
    return "";
}

bool isNeutral(const std::string& t) { return t == "VOICE" || t == "INTERNET" || t == "X400"; }

// The value's TYPEs, as the writer writes them, when its label writes back without one of them
// and they read back as that label ("CAR", "DOM,HOME"); empty otherwise. Only fields whose
// labels are TYPEs lose any (dates, related names and profiles write every label as text).
template <class T>
std::string lostTypes(Field field, const VCardLabeled<T>& v) {
    if (v.label.label || v.label.types.empty() || typedLabels(field).empty()) return "";
    const std::optional<std::string> label = labelFromCard(field, v.label);
    VCardLabel written = labelToCard(field, label, false);
    // the types as the writer writes them (letters, digits, "-" and "_"): noted only when they
    // read back as the same label
    VCardLabel noted;
    for (const auto& t : v.label.types) {
        std::string clean;
        for (char ch : t)
            if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_')
                clean.push_back(ch);
        // a type is a word only whole: one that would be written as another word ("PR EF" as
        // PREF) is not noted, and the value goes out with its label's types
        if (clean != t) return "";
        if (!noted.hasType(clean.c_str())) noted.types.push_back(std::move(clean));
    }
    bool lost = false;
    for (const auto& t : noted.types)
        if (!isNeutral(t) && !written.hasType(t.c_str())) lost = true;
    if (!lost || labelFromCard(field, noted) != label) return "";
    std::string types;
    for (size_t i = 0; i < noted.types.size(); ++i) types += (i ? "," : "") + noted.types[i];
    return types;
}

// A note of what the value's line says that its value and label do not write back: its lost
// TYPEs and its kept parameters. None when nothing is lost.
template <class T, class Text>
std::optional<std::string> valueNote(Field field, const VCardLabeled<T>& v, Text valueText) {
    const std::string types = lostTypes(field, v);
    const bool asRead = !v.parameters.empty() || !v.asRead.empty() || !v.lines.empty();
    if (types.empty() && !asRead) return std::nullopt;
    std::string note = propertyNameOf(field);
    if (!types.empty()) note += ";TYPE=" + types;
    if (asRead) {
        const std::optional<std::string> label = labelFromCard(field, v.label);
        if (label)
            note += std::string(";") + kNoteLabelParameter + "=" + ABVCardWriter::parameterValue(*label);
        if (!v.asRead.empty())
            note += std::string(";") + kNoteValueParameter + "=" + ABVCardWriter::parameterValue(v.asRead);
        for (const auto& l : v.lines)
            note += std::string(";") + kNoteLineParameter + "=" + ABVCardWriter::parameterValue(l);
        note += v.parameters;
    }
    return note + ":" + ABVCardWriter::escapeText(valueText(v.value));
}

// One note read back: what it says of which value.
// Its texts are views of the kept text, which outlives it.
struct ValueNote {
    std::string_view name;              // "TEL"
    std::string_view escapedText;       // the value's text as written
    std::optional<std::string> text;    // unescaped, when that is another text
    std::optional<std::vector<std::string>> types;  // TYPE=, to be given to the value
    std::optional<std::string> label;   // AB.LABEL=, the label the value had
    std::string_view parameters;        // the kept parameters, as written (";X-FOO=bar")
    std::string ownParameters;          // the same, when they do not stand together
    std::string asRead;                 // AB.VALUE=
    std::vector<std::string> lines;     // AB.LINE=
    bool used = false;

    std::string_view plainText() const { return text ? std::string_view(*text) : escapedText; }
    bool isText(std::string_view t) const { return plainText() == t; }
    std::string_view keptParameters() const { return ownParameters.empty() ? parameters : ownParameters; }
};

// The value of a note's parameter of that name; none for another parameter.
std::optional<std::string_view> noteParameter(std::string_view part, std::string_view name) {
    if (part.size() <= name.size() || !part.starts_with(name) || part[name.size()] != '=') return std::nullopt;
    return part.substr(name.size() + 1);
}

// A note as valueNote wrote it: the name, then parameters that are written forms (a value
// with ";" or ":" in it is quoted), then ":" and the value. The kept parameters are taken as
// they stand; only TYPE and AB.LABEL are read.
ValueNote readValueNote(std::string_view line) {
    ValueNote n;
    size_t at = 0;
    bool nameRead = false;
    for (size_t i = 0; i <= line.size(); ++i) {
        const char ch = i < line.size() ? line[i] : ':';
        if (ch == '"') {
            // to the closing quote; without one the rest is quoted, and nothing more is read
            i = line.find('"', i + 1);
            if (i == std::string_view::npos) break;
            continue;
        }
        if (ch != ';' && ch != ':') continue;
        std::string_view part = line.substr(at, i - at);
        if (!nameRead) {
            n.name = part;
            nameRead = true;
        } else if (part.starts_with("TYPE=")) {
            auto& types = n.types.emplace();
            for (std::string_view rest = part.substr(5); !rest.empty();) {
                size_t comma = rest.find(',');
                types.emplace_back(rest.substr(0, comma));
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
        } else if (const auto given = noteParameter(part, kNoteValueParameter)) {
            n.asRead = ABVCardParser::unquoteParameterValue(*given);
        } else if (const auto line = noteParameter(part, kNoteLineParameter)) {
            n.lines.push_back(ABVCardParser::unquoteParameterValue(*line));
        } else if (part.starts_with(kNoteLabelParameter) && part.size() > std::strlen(kNoteLabelParameter) &&
                   part[std::strlen(kNoteLabelParameter)] == '=') {
            std::string_view value = part.substr(std::strlen(kNoteLabelParameter) + 1);
            // without ^ escapes, the text within the quotes the writer put around it
            if (value.find('^') == std::string_view::npos) {
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                n.label.emplace(value);
            } else {
                n.label = ABVCardParser::unquoteParameterValue(value);
            }
        } else {
            // a kept parameter with the ";" before it: a view while they stand together
            const std::string_view withSeparator(part.data() - 1, part.size() + 1);
            if (!n.ownParameters.empty()) n.ownParameters.append(withSeparator);
            else if (n.parameters.empty()) n.parameters = withSeparator;
            else if (n.parameters.data() + n.parameters.size() == withSeparator.data())
                n.parameters = std::string_view(n.parameters.data(), n.parameters.size() + withSeparator.size());
            else n.ownParameters.assign(n.parameters).append(withSeparator);
        }
        at = i + 1;
        if (ch == ':') {
            if (i < line.size()) n.escapedText = line.substr(i + 1);
            const std::string_view t = n.escapedText;
            if (t.find('\\') != std::string_view::npos ||
                std::any_of(t.begin(), t.end(), [](char c) { return (unsigned char)c < 0x20; }))
                n.text = ABVCardParser::unescapeText(t);
            break;
        }
    }
    return n;
}

// Whether `t` is addressText(a).
bool isAddressText(const VCardAddress& a, std::string_view t) {
    bool first = true;
    for (const std::string* part : {&a.street, &a.city, &a.region, &a.postalCode, &a.country}) {
        if (!first) {
            if (t.empty() || t.front() != '\n') return false;
            t.remove_prefix(1);
        }
        first = false;
        if (!t.starts_with(*part)) return false;
        t.remove_prefix(part->size());
    }
    return t.empty();
}

// What a value is compared with the notes by: its text, made once (a reference where the value
// is its text), or an address itself, compared part by part rather than made into its text.
template <class T, class Text>
decltype(auto) comparedText(const T& value, Text valueText) {
    if constexpr (std::is_same_v<T, VCardAddress>) return std::cref(value);
    else return valueText(value);
}
bool isNoteText(const ValueNote& n, const std::string& text) { return n.isText(text); }
bool isNoteText(const ValueNote& n, std::reference_wrapper<const VCardAddress> a) {
    return isAddressText(a.get(), n.plainText());
}

// Gives values with a note what it noted, while value and label are as imported: the TYPEs as
// read, the parameters no field takes.
template <class T, class Text>
void applyValueNotes(Field field, std::vector<VCardLabeled<T>>& values, std::vector<ValueNote>& notes,
                     Text valueText) {
    const std::string_view name = propertyNameOf(field);
    bool any = false;
    for (const auto& n : notes) any = any || (!n.used && n.name == name);
    if (!any) return;
    for (auto& v : values) {
        const auto& text = comparedText(v.value, valueText);
        std::optional<std::optional<std::string>> valueLabel;  // computed once it is needed
        for (auto& n : notes) {
            if (n.used || n.name != name || !isNoteText(n, text)) continue;
            std::optional<std::string> label = n.label;
            if (!label) {
                VCardLabel noted;
                if (n.types) noted.types = *n.types;
                label = labelFromCard(field, noted);
            }
            if (!valueLabel) valueLabel = labelFromCard(field, v.label);
            if (label != *valueLabel) continue;
            if (n.types) v.label.types = *n.types;
            v.parameters += n.keptParameters();
            v.asRead = std::move(n.asRead);
            v.lines = std::move(n.lines);
            n.used = true;
            break;
        }
    }
}

const std::string& phoneText(const std::string& s) { return s; }
std::string addressText(const VCardAddress& a) {
    return a.street + "\n" + a.city + "\n" + a.region + "\n" + a.postalCode + "\n" + a.country;
}
std::string accountText(const VCardInstantMessage& im) { return im.service + ":" + im.username; }
std::string dateText(const VCardDate& d) { return ABVCardWriter::formatDate(d); }
std::string profileText(const VCardSocialProfile& s) {
    return s.service + "\n" + s.url + "\n" + s.username + "\n" + s.userIdentifier;
}

// Calls `each(field, values, valueText)` for every labelled field of the card.
template <class Card, class Each>
void forEachLabelledField(Card& c, Each each) {
    each(Field::Phone, c.phones, phoneText);
    each(Field::Email, c.emails, phoneText);
    each(Field::URL, c.urls, phoneText);
    each(Field::Address, c.addresses, addressText);
    each(Field::InstantMessage, c.instantMessages, accountText);
    each(Field::Date, c.dates, dateText);
    each(Field::RelatedName, c.relatedNames, phoneText);
    each(Field::SocialProfile, c.socialProfiles, profileText);
}

// Whether a kept line is a PHOTO line (of any group).
bool isPhotoLine(std::string_view line) {
    std::string_view name = line.substr(0, std::min(line.find_first_of(";:"), line.size()));
    if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    return name.size() == 5 && strncasecmp(name.data(), "PHOTO", 5) == 0;
}

// What the person keeps of its card, given to the card made of it.
std::vector<std::string> categoriesOf(std::string_view text);

// ... and, with `categories`, the CATEGORIES the person was read with.
void applyKeptText(const ABRecordRef& p, VCardContact& c, std::vector<std::string>* categories = nullptr) {
    if (!p) return;
    // read in place, the person held (readKeptText's form, without a copy of the text or of
    // each line): an export reads it for every person that has it
    ABRecordLock held(*p);
    const std::string* text = p->text(kABPersonVCardKeptLinesProperty);
    if (!text || text->empty()) return;
    std::optional<std::string> formattedName;
    std::string_view nameFields;
    std::optional<std::string_view> organizationFields;
    std::vector<std::string> organizationLines;
    std::vector<ValueNote> notes;
    for (std::string_view rest = *text; !rest.empty();) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.empty()) continue;
        if (line[0] != '=') {
            // a picture by link goes once the person has image data of its own
            if (c.photo.empty() || !isPhotoLine(line)) c.keptLines.emplace_back(line);
        } else if (line.starts_with("=FN:")) {
            formattedName = ABVCardParser::unescapeText(line.substr(4));
        } else if (line.starts_with("=N:")) {
            nameFields = line.substr(3);
        } else if (line.starts_with(kOrganizationNote)) {
            organizationFields = line.substr(kOrganizationNote.size());
        } else if (line.starts_with(kOrganizationLineNote)) {
            organizationLines.emplace_back(line.substr(kOrganizationLineNote.size()));
        } else if (line.starts_with(kCategoriesNote)) {  // only the export with groups writes them
            if (categories) *categories = categoriesOf(line.substr(kCategoriesNote.size()));
        } else {
            notes.push_back(readValueNote(line.substr(1)));
        }
    }
    if (formattedName && nameFields == nameFieldsOf(p)) c.formattedName = std::move(*formattedName);
    // the ORG lines as read while the organization and department are the ones they gave
    if (organizationFields && areOrganizationFieldsOf(*p, *organizationFields))
        c.organizationLines = std::move(organizationLines);
    if (!notes.empty())
        forEachLabelledField(c, [&](Field field, auto& values, auto valueText) {
            applyValueNotes(field, values, notes, valueText);
        });
}

// Names as a CATEGORIES value writes them, and back.
std::string categoriesText(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + ABVCardWriter::escapeText(names[i]);
    return out;
}
std::vector<std::string> categoriesOf(std::string_view text) { return VCardProperty::listValuesOf(text); }

// The CATEGORIES note of a kept text, when it has one.
std::optional<std::vector<std::string>> notedCategories(std::string_view kept) {
    for (size_t at = kept.find(kCategoriesNote); at != std::string_view::npos;
         at = kept.find(kCategoriesNote, at + 1)) {
        if (at != 0 && kept[at - 1] != '\n') continue;  // inside a line
        const size_t from = at + kCategoriesNote.size();
        return categoriesOf(kept.substr(from, std::min(kept.find('\n', from), kept.size()) - from));
    }
    return std::nullopt;
}

// What the card brings that no field holds, kept with the new person.
void keepWithPerson(const VCardContact& c, const ABRecordRef& p) {
    ABRecordSetValue(p, kABPersonVCardUIDProperty,
                     ABValue(c.uid.empty() ? ABVCardCreateUID() : c.uid));
    KeptText k;
    const std::string composite = ABRecordCopyCompositeName(p).value_or("");
    if (!c.formattedName.empty() && c.formattedName != composite) {
        k.formattedName = c.formattedName;
        k.nameFields = nameFieldsOf(p);
    }
    if (!c.organizationLines.empty()) {
        k.organizationFields = organizationFieldsOf(p);
        k.organizationLines = c.organizationLines;
    }
    if (!c.categories.empty()) k.categories = categoriesText(c.categories);
    forEachLabelledField(c, [&](Field field, const auto& values, auto valueText) {
        for (const auto& v : values)
            if (auto n = valueNote(field, v, valueText)) k.valueNotes.push_back(std::move(*n));
    });
    k.lines = c.keptLines;
    std::string kept = keptText(k);
    if (!kept.empty()) ABRecordSetValue(p, kABPersonVCardKeptLinesProperty, ABValue(std::move(kept)));
}

void setText(const ABRecordRef& p, ABPropertyID id, const std::optional<std::string>& v) {
    if (v && !v->empty()) ABRecordSetValue(p, id, ABValue(*v));
}

} // namespace

namespace {

VCardContact contactFromPerson(const ABRecordRef& p, std::vector<std::string>* categories) {
    VCardContact c;
    c.firstName = text(p, kABPersonFirstNameProperty);
    c.lastName = text(p, kABPersonLastNameProperty);
    c.middleName = text(p, kABPersonMiddleNameProperty);
    c.prefix = text(p, kABPersonPrefixProperty);
    c.suffix = text(p, kABPersonSuffixProperty);
    c.nickname = text(p, kABPersonNicknameProperty);
    c.firstNamePhonetic = text(p, kABPersonFirstNamePhoneticProperty);
    c.middleNamePhonetic = text(p, kABPersonMiddleNamePhoneticProperty);
    c.lastNamePhonetic = text(p, kABPersonLastNamePhoneticProperty);
    c.organization = text(p, kABPersonOrganizationProperty);
    c.department = text(p, kABPersonDepartmentProperty);
    c.jobTitle = text(p, kABPersonJobTitleProperty);
    c.note = text(p, kABPersonNoteProperty);
    if (auto kind = ABRecordCopyIntegerValue(p, kABPersonKindProperty);
        kind && *kind == kABPersonKindOrganization)
        c.kind = VCardKind::Organization;
    c.formattedName = ABRecordCopyCompositeName(p).value_or("");
    if (auto b = ABRecordCopyDateValue(p, kABPersonBirthdayProperty)) c.birthday = dateFromNSDate(*b);

    readMulti(p, kABPersonPhoneProperty, Field::Phone, c.phones, asText);
    readMulti(p, kABPersonEmailProperty, Field::Email, c.emails, asText);
    readMulti(p, kABPersonURLProperty, Field::URL, c.urls, asText);
    readMulti(p, kABPersonRelatedNamesProperty, Field::RelatedName, c.relatedNames, asText);
    readMulti(p, kABPersonAddressProperty, Field::Address, c.addresses,
              [](const ABValue& v) -> std::optional<VCardAddress> {
                  const ABDictionary* d = v.dictionaryValue();
                  if (!d) return std::nullopt;
                  return VCardAddress{dictionaryValue(*d, kABPersonAddressStreetKey),
                                      dictionaryValue(*d, kABPersonAddressCityKey),
                                      dictionaryValue(*d, kABPersonAddressStateKey),
                                      dictionaryValue(*d, kABPersonAddressZIPKey),
                                      dictionaryValue(*d, kABPersonAddressCountryKey),
                                      dictionaryValue(*d, kABPersonAddressCountryCodeKey)};
              });
    readMulti(p, kABPersonInstantMessageProperty, Field::InstantMessage, c.instantMessages,
              [](const ABValue& v) -> std::optional<VCardInstantMessage> {
                  const ABDictionary* d = v.dictionaryValue();
                  if (!d) return std::nullopt;
                  return VCardInstantMessage{
                      dictionaryValue(*d, kABPersonInstantMessageServiceKey),
                      dictionaryValue(*d, kABPersonInstantMessageUsernameKey)};
              });
    readMulti(p, kABPersonSocialProfileProperty, Field::SocialProfile, c.socialProfiles,
              [](const ABValue& v) -> std::optional<VCardSocialProfile> {
                  const ABDictionary* d = v.dictionaryValue();
                  if (!d) return std::nullopt;
                  return VCardSocialProfile{
                      dictionaryValue(*d, kABPersonSocialProfileServiceKey),
                      dictionaryValue(*d, kABPersonSocialProfileURLKey),
                      dictionaryValue(*d, kABPersonSocialProfileUsernameKey),
                      dictionaryValue(*d, kABPersonSocialProfileUserIdentifierKey)};
              });
    readMulti(p, kABPersonDateProperty, Field::Date, c.dates,
              [](const ABValue& v) -> std::optional<VCardDate> {
                  auto d = v.dateValue();
                  if (!d) return std::nullopt;
                  return dateFromNSDate(*d);
              });
    if (auto image = ABPersonCopyImageData(p); image && !image->empty()) {
        c.photo.assign(image->begin(), image->end());
        c.photoType = imageType(*image);
    }
    c.uid = ABRecordCopyStringValue(p, kABPersonVCardUIDProperty).value_or("");
    applyKeptText(p, c, categories);
    return c;
}

} // namespace

VCardContact ABVCardContactFromPerson(const ABRecordRef& p) { return contactFromPerson(p, nullptr); }

ABRecordRef ABVCardPersonFromContact(const VCardContact& c, const ABRecordRef& source) {
    if (c.kind == VCardKind::Group) return nullptr;
    ABRecordRef p = source ? ABPersonCreateInSource(source) : ABPersonCreate();
    if (!p) return nullptr;
    setText(p, kABPersonFirstNameProperty, c.firstName);
    setText(p, kABPersonLastNameProperty, c.lastName);
    setText(p, kABPersonMiddleNameProperty, c.middleName);
    setText(p, kABPersonPrefixProperty, c.prefix);
    setText(p, kABPersonSuffixProperty, c.suffix);
    setText(p, kABPersonNicknameProperty, c.nickname);
    setText(p, kABPersonFirstNamePhoneticProperty, c.firstNamePhonetic);
    setText(p, kABPersonMiddleNamePhoneticProperty, c.middleNamePhonetic);
    setText(p, kABPersonLastNamePhoneticProperty, c.lastNamePhonetic);
    setText(p, kABPersonOrganizationProperty, c.organization);
    setText(p, kABPersonDepartmentProperty, c.department);
    setText(p, kABPersonJobTitleProperty, c.jobTitle);
    setText(p, kABPersonNoteProperty, c.note);
    if (c.kind == VCardKind::Organization)
        ABRecordSetValue(p, kABPersonKindProperty, ABValue((long long)kABPersonKindOrganization));
    if (c.birthday)
        if (auto d = nsDateFromDate(*c.birthday)) ABRecordSetValue(p, kABPersonBirthdayProperty, *d);

    auto asValue = [](const std::string& s) { return s.empty() ? ABValue() : ABValue(s); };
    writeMulti(p, kABPersonPhoneProperty, kABMultiStringPropertyType, Field::Phone, c.phones,
               asValue);
    writeMulti(p, kABPersonEmailProperty, kABMultiStringPropertyType, Field::Email, c.emails,
               asValue);
    writeMulti(p, kABPersonURLProperty, kABMultiStringPropertyType, Field::URL, c.urls, asValue);
    writeMulti(p, kABPersonRelatedNamesProperty, kABMultiStringPropertyType, Field::RelatedName,
               c.relatedNames, asValue);
    auto put = [](ABDictionary& d, const char* key, const std::string& v) {
        if (!v.empty()) d[key] = v;
    };
    writeMulti(p, kABPersonAddressProperty, kABMultiDictionaryPropertyType, Field::Address,
               c.addresses, [&](const VCardAddress& a) {
                   ABDictionary d;
                   put(d, kABPersonAddressStreetKey, a.street);
                   put(d, kABPersonAddressCityKey, a.city);
                   put(d, kABPersonAddressStateKey, a.region);
                   put(d, kABPersonAddressZIPKey, a.postalCode);
                   put(d, kABPersonAddressCountryKey, a.country);
                   put(d, kABPersonAddressCountryCodeKey, a.countryCode);
                   return d.empty() ? ABValue() : ABValue(std::move(d));
               });
    writeMulti(p, kABPersonInstantMessageProperty, kABMultiDictionaryPropertyType,
               Field::InstantMessage, c.instantMessages, [&](const VCardInstantMessage& im) {
                   ABDictionary d;
                   put(d, kABPersonInstantMessageServiceKey, im.service);
                   put(d, kABPersonInstantMessageUsernameKey, im.username);
                   return ABValue(std::move(d));
               });
    writeMulti(p, kABPersonSocialProfileProperty, kABMultiDictionaryPropertyType,
               Field::SocialProfile, c.socialProfiles, [&](const VCardSocialProfile& s) {
                   ABDictionary d;
                   put(d, kABPersonSocialProfileServiceKey, s.service);
                   put(d, kABPersonSocialProfileURLKey, s.url);
                   put(d, kABPersonSocialProfileUsernameKey, s.username);
                   put(d, kABPersonSocialProfileUserIdentifierKey, s.userIdentifier);
                   return ABValue(std::move(d));
               });
    writeMulti(p, kABPersonDateProperty, kABMultiDateTimePropertyType, Field::Date, c.dates,
               [](const VCardDate& d) {
                   auto date = nsDateFromDate(d);
                   return date ? ABValue(*date) : ABValue();
               });
    if (!c.photo.empty())
        ABPersonSetImageData(p, ABData(c.photo.begin(), c.photo.end()));
    keepWithPerson(c, p);
    return p;
}

std::string ABVCardCreateUID() {
    static std::mutex lock;
    static std::mt19937_64 random{std::random_device{}()};
    uint64_t high, low;
    {
        std::lock_guard<std::mutex> g(lock);
        high = random();
        low = random();
    }
    high = (high & ~0xF000ull) | 0x4000ull;                        // version 4
    low = (low & ~(3ull << 62)) | (2ull << 62);                     // RFC 4122 variant
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08llX-%04llX-%04llX-%04llX-%012llX",
                  (unsigned long long)(high >> 32), (unsigned long long)((high >> 16) & 0xFFFF),
                  (unsigned long long)(high & 0xFFFF), (unsigned long long)(low >> 48),
                  (unsigned long long)(low & 0xFFFFFFFFFFFFull));
    return buf;
}

void ABPersonAddVCardKeptLinesOfPerson(const ABRecordRef& target, const ABRecordRef& source) {
    if (!target || !source || target == source) return;
    auto from = ABRecordCopyStringValue(source, kABPersonVCardKeptLinesProperty);
    if (!from || from->empty()) return;
    KeptText added = readKeptText(*from);
    KeptText k = readKeptText(ABRecordCopyStringValue(target, kABPersonVCardKeptLinesProperty).value_or(""));
    const size_t before = k.lines.size() + k.valueNotes.size();
    auto addDistinct = [](std::vector<std::string>& to, const std::vector<std::string>& more) {
        std::set<std::string> held(to.begin(), to.end());
        for (const auto& l : more)
            if (held.insert(l).second) to.push_back(l);
    };
    addDistinct(k.lines, added.lines);
    addDistinct(k.valueNotes, added.valueNotes);
    if (k.lines.size() + k.valueNotes.size() != before)
        ABRecordSetValue(target, kABPersonVCardKeptLinesProperty, ABValue(keptText(k)));
}

std::string ABPersonCreateVCardRepresentationWithPeople(const std::vector<ABRecordRef>& people) {
    std::string out;
    for (const auto& p : people) {
        if (!p || ABRecordGetRecordType(p) != kABPersonType) continue;
        ABVCardWriter::append(out, ABVCardContactFromPerson(p));
    }
    return out;
}

std::string ABVCardCreateRepresentationWithPeopleAndGroups(const std::vector<ABRecordRef>& people,
                                                           const std::vector<ABRecordRef>& groups) {
    std::string out;
    // uid of each exported person; one made of a record id that a card's own uid already
    // names gets a suffix, so that a group card names only its members
    std::unordered_map<ABRecordID, std::string> exported;
    std::set<std::string> taken;
    for (const auto& p : people)
        if (p && ABRecordGetRecordType(p) == kABPersonType)
            if (auto uid = ABRecordCopyStringValue(p, kABPersonVCardUIDProperty); uid && !uid->empty())
                taken.insert(VCardNormalizedUID(*uid));
    // A group that a member's CATEGORIES made is written as the CATEGORIES of its members,
    // each person's in the order its card gave them, then the groups it joined here; the other
    // groups are group cards. Whether a group is one is asked of its members until one says
    // so: for a group of categories, nearly always the first.
    std::unordered_map<ABRecordID, std::optional<std::vector<std::string>>> noted;  // asked so far
    auto readWith = [&](const ABRecordRef& m, const std::string& name) {
        auto [it, added] = noted.try_emplace(ABRecordGetRecordID(m));
        if (added)
            if (auto kept = ABRecordCopyStringValue(m, kABPersonVCardKeptLinesProperty))
                it->second = notedCategories(*kept);
        return it->second && std::find(it->second->begin(), it->second->end(), name) != it->second->end();
    };
    // the groups of categories, and (member, group) for each of their members: sorted once,
    // not a list of names made for each member
    std::vector<std::string> categoryGroups;
    std::vector<std::pair<ABRecordID, uint32_t>> joined;
    std::vector<std::pair<const ABRecordRef*, std::vector<ABRecordRef>>> groupCards;
    for (const auto& g : groups) {
        if (!g || ABRecordGetRecordType(g) != kABGroupType) continue;
        const std::string name = ABRecordCopyStringValue(g, kABGroupNameProperty).value_or("");
        // The members are read as ids and the first one as a record; the others are copied as
        // records only when the first is not read with the group, and for a group card.
        ABRecordRef first;
        const std::vector<ABRecordID> ids = ABGroupCopyMemberIDs(g, &first);
        std::optional<std::vector<ABRecordRef>> members;
        bool ofCategories = !name.empty() && first && readWith(first, name);
        if (!ofCategories) {
            members = ABGroupCopyArrayOfAllMembers(g);
            ofCategories = !name.empty() && std::any_of(members->begin(), members->end(),
                                                        [&](const ABRecordRef& m) { return readWith(m, name); });
        }
        if (!ofCategories) {
            groupCards.emplace_back(&g, std::move(*members));
            continue;
        }
        for (const ABRecordID id : ids) joined.emplace_back(id, uint32_t(categoryGroups.size()));
        categoryGroups.push_back(name);
    }
    std::sort(joined.begin(), joined.end());
    size_t nextJoined = 0;
    std::vector<std::string> readCategories;
    for (const auto& p : people) {
        if (!p || ABRecordGetRecordType(p) != kABPersonType) continue;
        const ABRecordID id = ABRecordGetRecordID(p);
        // the person's groups of categories, in the order of the groups
        // people mostly come in the order of their ids: where the last one's groups ended, or
        // else found by a search
        const size_t at = nextJoined;
        const bool startsAt = (at == joined.size() || joined[at].first >= id) && (at == 0 || joined[at - 1].first < id);
        auto from = startsAt ? joined.begin() + ptrdiff_t(at)
                             : std::lower_bound(joined.begin(), joined.end(), std::pair<ABRecordID, uint32_t>(id, 0));
        auto to = from;
        while (to != joined.end() && to->first == id) ++to;
        nextJoined = size_t(to - joined.begin());
        readCategories.clear();
        VCardContact c = contactFromPerson(p, from != to ? &readCategories : nullptr);
        if (c.uid.empty()) {
            c.uid = exportUID(p);
            for (int n = 2; taken.count(VCardNormalizedUID(c.uid)); ++n)
                c.uid = exportUID(p) + "-" + std::to_string(n);
            taken.insert(VCardNormalizedUID(c.uid));
        }
        if (from != to) {
            auto listed = [&](const std::string& name) {
                return std::find(c.categories.begin(), c.categories.end(), name) != c.categories.end();
            };
            auto joinedGroup = [&](const std::string& name) {
                return std::any_of(from, to, [&](const auto& j) { return categoryGroups[j.second] == name; });
            };
            for (auto& name : readCategories)
                if (joinedGroup(name) && !listed(name)) c.categories.push_back(std::move(name));
            for (auto j = from; j != to; ++j)
                if (!listed(categoryGroups[j->second])) c.categories.push_back(categoryGroups[j->second]);
        }
        exported.emplace(id, c.uid);
        ABVCardWriter::append(out, c);
    }
    for (const auto& [g, members] : groupCards) {
        VCardContact c;
        c.kind = VCardKind::Group;
        c.formattedName = ABRecordCopyStringValue(*g, kABGroupNameProperty).value_or("");
        c.uid = "quillbook-group-" + std::to_string(ABRecordGetRecordID(*g));
        for (const auto& m : members)
            if (auto it = exported.find(ABRecordGetRecordID(m)); it != exported.end())
                c.members.push_back(it->second);
        ABVCardWriter::append(out, c);
    }
    return out;
}

std::vector<ABRecordRef> ABPersonCreatePeopleInSourceWithVCardRepresentation(
    const ABRecordRef& source, std::string_view data) {
    std::vector<ABRecordRef> people;
    VCardParseResult parsed = ABVCardParser::parse(data);
    people.reserve(parsed.contacts.size());
    for (const auto& c : parsed.contacts)
        if (ABRecordRef p = ABVCardPersonFromContact(c, source)) people.push_back(std::move(p));
    return people;
}

std::string ABVCardImportReport::summary(const std::string& into) const {
    auto count = [](int n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string s = count(people, "contact", "contacts") + ", " +
                    count(groups + groupsReused, "group", "groups") + " imported";
    if (!into.empty()) s += " into " + into;
    if (groupsReused) s += " (" + std::to_string(groupsReused) + " already there)";
    if (skippedCards) s += "; " + count(skippedCards, "card", "cards") + " skipped";
    for (const auto& m : messages) s += "\n" + m;
    return s;
}

bool ABVCardImportIntoAddressBook(const ABAddressBookRef& book, const ABRecordRef& sourceIn,
                                  std::string_view data, ABVCardImportReport* reportOut,
                                  NSError* error) {
    ABVCardImportReport report;
    auto finish = [&](bool ok) {
        if (reportOut) *reportOut = std::move(report);
        return ok;
    };
    if (!book) {
        NSErrorSet(error, kABAddressBookErrorDomain, kABOperationNotPermittedByUserError,
                   "The address book cannot be opened.");
        return finish(false);
    }
    ABRecordRef source = sourceIn ? sourceIn : ABAddressBookCopyDefaultSource(book);
    VCardParseResult parsed = ABVCardParser::parse(data);
    report.skippedCards = parsed.skippedCards;
    for (const auto& m : parsed.messages) report.messages.push_back(m.text);
    if (parsed.contacts.empty()) {
        NSErrorSet(error, kABAddressBookErrorDomain, kABOperationNotPermittedByStoreError,
                   "The file holds no contact that could be read.");
        return finish(false);
    }

    std::map<std::string, ABRecordRef> byUID;  // normalized uid -> new person
    std::map<std::string, std::vector<ABRecordRef>> categoryMembers;
    std::vector<std::string> categoryOrder;
    std::vector<const VCardContact*> groupCards;
    auto fail = [&](const NSError& e) {
        ABAddressBookRevert(book);
        if (error) *error = e;
        report.people = report.groups = report.groupsReused = 0;
        return finish(false);
    };
    for (const auto& c : parsed.contacts) {
        if (c.kind == VCardKind::Group) {
            groupCards.push_back(&c);
            continue;
        }
        ABRecordRef person = ABVCardPersonFromContact(c, source);
        NSError e;
        if (!person || !ABAddressBookAddRecord(book, person, &e)) return fail(e);
        ++report.people;
        if (!c.uid.empty()) byUID.emplace(VCardNormalizedUID(c.uid), person);
        for (const auto& cat : c.categories) {
            auto [it, added] = categoryMembers.try_emplace(cat);
            if (added) categoryOrder.push_back(cat);
            it->second.push_back(person);
        }
    }

    // groups: those the source has, by name, take the new members; others are created
    std::map<std::string, ABRecordRef> groupsByName;
    for (const auto& g : source ? ABAddressBookCopyArrayOfAllGroupsInSource(book, source)
                                : ABAddressBookCopyArrayOfAllGroups(book))
        if (auto name = ABRecordCopyStringValue(g, kABGroupNameProperty))
            groupsByName.try_emplace(*name, g);
    auto groupNamed = [&](const std::string& name, NSError* e) -> ABRecordRef {
        if (auto it = groupsByName.find(name); it != groupsByName.end()) {
            ++report.groupsReused;
            return it->second;
        }
        ABRecordRef g = source ? ABGroupCreateInSource(source) : ABGroupCreate();
        if (!g || !ABRecordSetValue(g, kABGroupNameProperty, ABValue(name), e) ||
            !ABAddressBookAddRecord(book, g, e))
            return nullptr;
        ++report.groups;
        groupsByName.emplace(name, g);
        return g;
    };
    std::set<std::string> counted;  // a name given by a group card and a category counts once
    NSError failure;
    auto addMembers = [&](const std::string& name, const std::vector<ABRecordRef>& members) {
        int created = report.groups, reused = report.groupsReused;
        ABRecordRef g = groupNamed(name, &failure);
        if (!g) return false;
        if (!counted.insert(name).second) {
            report.groups = created;
            report.groupsReused = reused;
        }
        for (const auto& m : members)
            if (!ABGroupAddMember(g, m, &failure)) return false;
        return true;
    };
    for (const VCardContact* card : groupCards) {
        std::string name = card->formattedName;
        if (name.empty() && card->lastName) name = *card->lastName;
        if (name.empty()) continue;
        std::vector<ABRecordRef> members;
        for (const auto& uid : card->members)
            if (auto it = byUID.find(uid); it != byUID.end()) members.push_back(it->second);
        if (!addMembers(name, members)) return fail(failure);
    }
    for (const auto& name : categoryOrder)
        if (!addMembers(name, categoryMembers[name])) return fail(failure);

    NSError e;
    if (!ABAddressBookSave(book, &e)) return fail(e);
    return finish(true);
}
