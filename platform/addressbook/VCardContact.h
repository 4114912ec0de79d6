#pragma once
// A contact as a vCard carries it, independent of address-book records: what ABVCardParser
// reads and ABVCardWriter writes. Labels stay in vCard terms here (TYPE values and the
// X-ABLabel text); ABVCard.cpp maps them to and from the address book's labels.
#include <optional>
#include <string>
#include <vector>

// A calendar date; a date without a year (a birthday whose year is not known) has no year.
struct VCardDate {
    std::optional<int> year;
    int month = 1;  // 1...12
    int day = 1;    // 1...31
    bool operator==(const VCardDate&) const = default;
};

// How a value is labelled: TYPE values (upper-case, PREF left out), the preference mark, and
// a label of the value's own: the text of an X-ABLabel line of the value's group, of a LABEL
// parameter, or of a custom TYPE ("x-Work fax 2", a word that is no vCard type).
struct VCardLabel {
    std::vector<std::string> types;
    std::optional<std::string> label;
    bool preferred = false;

    bool hasType(const char* type) const;
    bool operator==(const VCardLabel&) const = default;
};

struct VCardAddress {
    std::string street;  // lines joined by "\n"
    std::string city, region, postalCode, country, countryCode;
    bool operator==(const VCardAddress&) const = default;
};

struct VCardInstantMessage {
    std::string service;  // "AIM", "Jabber", "MSN", "Yahoo", "ICQ", "Skype", ... or empty
    std::string username;
    bool operator==(const VCardInstantMessage&) const = default;
};

struct VCardSocialProfile {
    std::string service;  // lower-case as written: "twitter", "facebook", ...
    std::string url, username, userIdentifier;
    bool operator==(const VCardSocialProfile&) const = default;
};

template <class T> struct VCardLabeled {
    VCardLabel label;
    T value;
    // Parameters of the value's line that no field takes (X-FOO=bar, PID=1, LANGUAGE=de), as
    // the writer writes them: ";X-FOO=bar;PID=1". Written back after the label's.
    std::string parameters = {};
    // An address's value as the card gave it, in written form ("PO Box 7;Ext;1 Main St;..."),
    // when its parts say more than the fields (a post-office box, an extended address, parts
    // beyond the seventh): written in place of the fields' form.
    std::string asRead = {};
    // Lines as read that go with the value: a date's own lines (ANNIVERSARY, X-ANNIVERSARY of
    // the same day), written in its place; an address's printed form (LABEL), written after
    // it. vCard 3.0 content lines.
    std::vector<std::string> lines = {};
    bool operator==(const VCardLabeled&) const = default;
};

enum class VCardKind { Individual, Organization, Group };

struct VCardContact {
    VCardKind kind = VCardKind::Individual;
    int line = 0;  // line of BEGIN:VCARD in the file it came from

    std::string formattedName;  // FN
    std::optional<std::string> firstName, lastName, middleName, prefix, suffix, nickname;
    std::optional<std::string> firstNamePhonetic, middleNamePhonetic, lastNamePhonetic;
    std::optional<std::string> organization, department, jobTitle, note;
    // The ORG line as read (and the label line of its group), when the organization and
    // department fields do not say all of it (units beyond the first, parameters, a label):
    // written in place of the fields' ORG line. vCard 3.0 content lines.
    std::vector<std::string> organizationLines;
    std::optional<VCardDate> birthday;

    std::vector<VCardLabeled<std::string>> phones, emails, urls, relatedNames;
    std::vector<VCardLabeled<VCardAddress>> addresses;
    std::vector<VCardLabeled<VCardDate>> dates;
    std::vector<VCardLabeled<VCardInstantMessage>> instantMessages;
    std::vector<VCardLabeled<VCardSocialProfile>> socialProfiles;

    std::string photo;      // image bytes, empty without a photo
    std::string photoType;  // "JPEG", "PNG", "GIF" or empty when not known

    // Lines no field holds (KEY, LOGO, X- properties, ...), as vCard 3.0 content lines in card
    // order: unfolded, decoded from quoted-printable and their charset, binary values in base64
    // with ENCODING=b, a group renamed keep1, keep2, ... (a name the writer's own groups never
    // take). Written back after the fields.
    std::vector<std::string> keptLines;

    std::string uid;                   // UID, or X-ABUID when the card has no UID
    std::vector<std::string> members;  // group cards: uids of the members (urn:uuid: removed)
    std::vector<std::string> categories;

    bool operator==(const VCardContact&) const = default;
};

// "urn:uuid:ABC" and "ABC:ABPerson" both name the card whose uid is ABC; compares uids in the
// form this returns (upper-case, prefixes and suffixes removed however often they are given,
// so that the form of a form is itself; empty when nothing else is left).
std::string VCardNormalizedUID(std::string_view uid);
