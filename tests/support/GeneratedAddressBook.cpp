/*
 * Builds address books from a single seeded random generator and reads people back in full.
 * Filling a book makes the people one by one, either nameless, alike to an earlier one or drawn
 * from the name lists, adds each to the book, then forms the groups and saves once at the end. The
 * people made so far are kept in a list, because later ones copy from them and the groups take
 * members from them. Each draw moves the generator on, so adding, dropping or reordering one
 * changes everything generated after it for the same seed.
 */
#include "support/GeneratedAddressBook.h"

#include <string>

namespace {

// Changing the length of this or another list changes which entries a seed picks, as the index is
// a remainder by that length.
const char* const kFirstNames[] = {
    "Anna", "Ben", "Clara", "David", "Elif", "Finn", "Greta", "Hannes", "Ines", "Jonas",
    "Karin", "Lukas", "Marie", "Niklas", "Olga", "Paul", "Quentin", "Rosa", "Søren", "Tilde",
    "Uwe", "Vera", "Wim", "Xenia", "Yusuf", "Zoë", "Ángel", "Björn", "Chloé", "Dörte",
    "Émile", "Frida", "Gustav", "Hélène", "Ivan", "Jürgen", "Kenji", "Lena", "Mateo", "Noor"};
const char* const kLastNames[] = {
    "Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker",
    "Schulz", "Hoffmann", "Koch", "Richter", "Klein", "Wolf", "Schröder", "Neumann",
    "Braun", "Zimmermann", "Krüger", "Hartmann", "Lange", "Werner", "Krause", "Lehmann",
    "Köhler", "García", "Dubois", "Rossi", "Nowak", "Yamada", "O'Brien", "Johansson",
    "Andersen", "Silva", "Kowalski", "Novák", "Horváth", "Popescu", "Ivanova", "Smith"};
const char* const kCompanies[] = {"Acme", "Globex", "Initech", "Umbrella", "Hooli",
                                  "Vandelay Industries", "Stark & Söhne", "Blue Sun"};
const char* const kCities[] = {"Berlin", "Hamburg", "München", "Köln", "Wien", "Zürich",
                               "Lyon", "Kraków", "Osaka", "Porto"};
// The last label is free text, so custom labels occur beside the predefined ones.
const char* const kPhoneLabels[] = {kABPersonPhoneMobileLabel, kABPersonPhoneIPhoneLabel,
                                    kABHomeLabel, kABWorkLabel, kABPersonPhoneMainLabel,
                                    "Boat"};
const char* const kIMServices[] = {kABPersonInstantMessageServiceAIM,
                                   kABPersonInstantMessageServiceJabber,
                                   kABPersonInstantMessageServiceSkype};

// Takes one draw. With 40 first names a draw of 85 gives index 5, "Finn".
template <size_t N> const char* pick(std::mt19937& rng, const char* const (&list)[N]) {
    return list[rng() % N];
}

// Makes a lower-case part for addresses and user names by dropping spaces, apostrophes and every
// byte of a non-ASCII character: "Jürgen" gives "jrgen" and "O'Brien" gives "obrien". A text with
// nothing left gives "x", so the part is never empty.
std::string ascii(std::string s) {
    std::string out;
    // The bytes must be unsigned here: as negative chars, those of "ü" would pass the test for
    // being below 0x80.
    for (unsigned char c : s)
        if (c < 0x80 && c != ' ' && c != '\'') out += (char)std::tolower(c);
    return out.empty() ? "x" : out;
}


// The first `count` characters of a UTF-8 text, never a part of one ("Björn" gives "Bjö").
std::string firstCharacters(const std::string& text, size_t count) {
    size_t end = 0;
    for (size_t seen = 0; end < text.size(); ++end) {
        // In UTF-8 the bytes that continue a character have 10 as their top two bits.
        const bool startsCharacter = ((unsigned char)text[end] & 0xC0) != 0x80;
        // Stops at the start of the character after the wanted ones. For "Björn" and 3 that is the
        // "r" at byte 4, so both bytes of "ö" are kept. A shorter text runs to its end and is
        // returned whole.
        if (startsCharacter && seen++ == count) break;
    }
    return text.substr(0, end);
}
} // namespace

// Optional properties draw further numbers only when they are chosen, so people use up different
// amounts of the random sequence.
ABRecordRef GeneratedAddressBook::makePerson(std::mt19937& rng, int index) {
    ABRecordRef p = ABPersonCreate();
    std::string first = pick(rng, kFirstNames), last = pick(rng, kLastNames);
    if (rng() % 10 == 0) first += std::string(" ") + pick(rng, kFirstNames);
    ABRecordSetValue(p, kABPersonFirstNameProperty, first);
    // Every seventh index keeps the bare last name and the others get a number below 97: index 98
    // adds nothing, index 100 adds 3. The numbers come round again, so full names can repeat.
    ABRecordSetValue(p, kABPersonLastNameProperty, last + (index % 7 == 0 ? "" : std::to_string(index % 97)));
    if (rng() % 4 == 0) ABRecordSetValue(p, kABPersonMiddleNameProperty, pick(rng, kFirstNames));
    if (rng() % 3 == 0) {
        ABRecordSetValue(p, kABPersonOrganizationProperty, pick(rng, kCompanies));
        ABRecordSetValue(p, kABPersonJobTitleProperty, "Engineer");
        if (rng() % 2) ABRecordSetValue(p, kABPersonDepartmentProperty, "R&D");
    }
    if (rng() % 5 == 0) ABRecordSetValue(p, kABPersonNicknameProperty, firstCharacters(first, 3));
    if (rng() % 6 == 0) ABRecordSetValue(p, kABPersonNoteProperty, "Met at the fair; likes \"tea\".\nCall back.");
    // Birthdays lie up to 1.5 billion seconds, about 47 years, before the reference date at the
    // start of 2001. The cast comes before the minus because the draw is unsigned and would wrap
    // around when negated.
    if (rng() % 3 == 0)
        ABRecordSetValue(p, kABPersonBirthdayProperty,
                         NSDate::dateWithTimeIntervalSinceReferenceDate(-(double)(rng() % 1500000000)));

    auto phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
    int phoneCount = 1 + rng() % 3;
    // Steps of 7 per person leave room for the three phones at most, so numbers differ between
    // people: index 5 has 1000035 to 1000037 and index 6 begins at 1000042.
    for (int i = 0; i < phoneCount; ++i)
        ABMultiValueAddValueAndLabel(phones, "+49 (30) " + std::to_string(1000000 + index * 7 + i),
                                     std::string(pick(rng, kPhoneLabels)));
    ABRecordSetValue(p, kABPersonPhoneProperty, phones);

    auto emails = ABMultiValueCreateMutable(kABMultiStringPropertyType);
    // Gives none, one or two addresses, the first for home and the second for work. With none, the
    // property is still set, to an empty list.
    int emailCount = rng() % 3;
    for (int i = 0; i < emailCount; ++i)
        ABMultiValueAddValueAndLabel(emails, ascii(first) + "." + ascii(last) + std::to_string(index) +
                                                 (i ? "@work.example" : "@mail.example"),
                                     i ? kABWorkLabel : kABHomeLabel);
    ABRecordSetValue(p, kABPersonEmailProperty, emails);

    if (rng() % 2) {
        auto addresses = ABMultiValueCreateMutable(kABMultiDictionaryPropertyType);
        // The ZIP code runs from 10000 to 99998, so it has five digits whatever the index.
        ABMultiValueAddValueAndLabel(
            addresses,
            ABDictionary{{kABPersonAddressStreetKey, "Hauptstraße " + std::to_string(index % 200)},
                         {kABPersonAddressCityKey, pick(rng, kCities)},
                         {kABPersonAddressZIPKey, std::to_string(10000 + index % 89999)},
                         {kABPersonAddressCountryKey, "Germany"},
                         {kABPersonAddressCountryCodeKey, "de"}},
            kABHomeLabel);
        ABRecordSetValue(p, kABPersonAddressProperty, addresses);
    }
    if (rng() % 5 == 0) {
        auto urls = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(urls, "https://example.org/~" + ascii(first), kABPersonHomePageLabel);
        ABRecordSetValue(p, kABPersonURLProperty, urls);
        auto ims = ABMultiValueCreateMutable(kABMultiDictionaryPropertyType);
        ABMultiValueAddValueAndLabel(ims,
                                     ABDictionary{{kABPersonInstantMessageServiceKey, pick(rng, kIMServices)},
                                                  {kABPersonInstantMessageUsernameKey, ascii(first) + std::to_string(index)}},
                                     kABHomeLabel);
        ABRecordSetValue(p, kABPersonInstantMessageProperty, ims);
        auto social = ABMultiValueCreateMutable(kABMultiDictionaryPropertyType);
        // The profile has no label, so a reader has to cope with an entry that holds only a value.
        ABMultiValueAddValueAndLabel(social,
                                     ABDictionary{{kABPersonSocialProfileServiceKey, kABPersonSocialProfileServiceTwitter},
                                                  {kABPersonSocialProfileUsernameKey, ascii(first)},
                                                  {kABPersonSocialProfileURLKey, "https://twitter.example/" + ascii(first)}},
                                     std::nullopt);
        ABRecordSetValue(p, kABPersonSocialProfileProperty, social);
    }
    if (rng() % 8 == 0) {
        // Unlike birthdays these dates come after the reference date, by up to about 22 years.
        auto dates = ABMultiValueCreateMutable(kABMultiDateTimePropertyType);
        ABMultiValueAddValueAndLabel(dates, NSDate::dateWithTimeIntervalSinceReferenceDate((double)(rng() % 700000000)),
                                     kABPersonAnniversaryLabel);
        ABRecordSetValue(p, kABPersonDateProperty, dates);
        auto related = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(related, pick(rng, kFirstNames), kABPersonSpouseLabel);
        ABRecordSetValue(p, kABPersonRelatedNamesProperty, related);
    }
    return p;
}

// Stops at the first record that cannot be added and returns false before reaching the save.
bool GeneratedAddressBook::fill(const ABAddressBookRef& book, const GeneratedAddressBookOptions& options,
                                NSError* error) {
    std::mt19937 rng(options.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<ABRecordRef> people;
    people.reserve(options.people);
    for (int i = 0; i < options.people; ++i) {
        ABRecordRef p;
        // The fraction is tested before drawing, so a book without nameless people uses no number
        // here.
        if (options.namelessFraction > 0 && unit(rng) < options.namelessFraction) {
            p = ABPersonCreate();
            if (!people.empty() && rng() % 2) {
                // Both branches that copy from an earlier person check first that there is one, as
                // the remainder by an empty list's size would divide by zero.
                const ABRecordRef& model = people[rng() % people.size()];
                auto phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
                ABMultiValueAddValueAndLabel(
                    phones, ABMultiValueCopyValueAtIndex(ABRecordCopyMultiValue(model, kABPersonPhoneProperty), 0),
                    kABHomeLabel);
                ABRecordSetValue(p, kABPersonPhoneProperty, phones);
            } else {
                auto addresses = ABMultiValueCreateMutable(kABMultiDictionaryPropertyType);
                ABMultiValueAddValueAndLabel(addresses,
                                             ABDictionary{{kABPersonAddressStreetKey, "Gasse " + std::to_string(i)},
                                                          {kABPersonAddressCityKey, pick(rng, kCities)}},
                                             kABHomeLabel);
                ABRecordSetValue(p, kABPersonAddressProperty, addresses);
                ABRecordSetValue(p, kABPersonNoteProperty, "left at the door");
            }
        } else if (!people.empty() && unit(rng) < options.alikeFraction) {
            // Alike: an earlier person's name and first phone, with a different e-mail.
            const ABRecordRef& model = people[rng() % people.size()];
            p = ABPersonCreate();
            // A name the earlier person lacks is left unset here too.
            for (ABPropertyID prop : {kABPersonFirstNameProperty, kABPersonLastNameProperty})
                if (auto v = ABRecordCopyStringValue(model, prop)) ABRecordSetValue(p, prop, *v);
            auto phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
            // The number is copied but the label is always mobile, so the two phones may agree
            // only in their value.
            ABMultiValueAddValueAndLabel(
                phones, ABMultiValueCopyValueAtIndex(ABRecordCopyMultiValue(model, kABPersonPhoneProperty), 0),
                kABPersonPhoneMobileLabel);
            ABRecordSetValue(p, kABPersonPhoneProperty, phones);
        } else {
            // The index is the place in the whole run, so people made here keep distinct phone
            // numbers even with nameless or alike ones between them.
            p = makePerson(rng, i);
        }
        // This draw happens for each person even at fraction 0. It is at least 0 and below 1, so 0
        // gives nobody an image and 1 gives everybody one.
        if (unit(rng) < options.imageFraction) {
            // Between 256 and 511 random bytes, stored as they are.
            ABData image(256 + rng() % 256);
            for (auto& b : image) b = (uint8_t)rng();
            ABPersonSetImageData(p, image);
        }
        if (!ABAddressBookAddRecord(book, p, error)) return false;
        people.push_back(p);
    }
    for (int g = 0; g < options.groups; ++g) {
        ABRecordRef group = ABGroupCreate();
        ABRecordSetValue(group, kABGroupNameProperty, "Group " + std::to_string(g + 1));
        if (!ABAddressBookAddRecord(book, group, error)) return false;
        // With 10 groups the step is 33: the first group takes people 0, 33, 66 and so on, the
        // second 1, 34, 67. Each start is below the step, so nobody is in two groups and many are
        // in none. A group whose start lies past the last person stays empty.
        for (size_t i = g; i < people.size(); i += 3 * (options.groups + 1))
            ABGroupAddMember(group, people[i]);
    }
    return ABAddressBookSave(book, error);
}

size_t GeneratedAddressBook::readEveryProperty(const ABRecordRef& person) {
    size_t n = 0;
    for (ABPropertyID prop : ABPersonAllProperties()) {
        ABValue v = ABRecordCopyValue(person, prop);
        if (ABMultiValueRef mv = v.multiValue()) {
            for (long i = 0; i < ABMultiValueGetCount(mv); ++i) {
                // An entry counts once for its value and once for its label, so two labelled
                // phones add 4 and a profile without a label adds 1.
                n += !ABMultiValueCopyValueAtIndex(mv, i).isNone();
                n += ABMultiValueCopyLabelAtIndex(mv, i).has_value();
            }
        } else {
            n += !v.isNone();
        }
    }
    // Asks only whether there is an image; its bytes are not read.
    n += ABPersonHasImageData(person);
    n += ABRecordCopyCompositeName(person).has_value();
    return n;
}
