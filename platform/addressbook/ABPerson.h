#pragma once
// People: ABRecord of type kABPersonType. Their properties, labels and dictionary keys, name
// formatting and ordering, images, sources and linked cards.
#include <optional>
#include <string>
#include <vector>
#include "addressbook/ABRecord.h"
#include "foundation/NSDate.h"

// Single-valued texts.
constexpr ABPropertyID kABPersonFirstNameProperty = 0;
constexpr ABPropertyID kABPersonLastNameProperty = 1;
constexpr ABPropertyID kABPersonMiddleNameProperty = 2;
constexpr ABPropertyID kABPersonPrefixProperty = 3;
constexpr ABPropertyID kABPersonSuffixProperty = 4;
constexpr ABPropertyID kABPersonNicknameProperty = 5;
constexpr ABPropertyID kABPersonFirstNamePhoneticProperty = 6;
constexpr ABPropertyID kABPersonLastNamePhoneticProperty = 7;
constexpr ABPropertyID kABPersonMiddleNamePhoneticProperty = 8;
constexpr ABPropertyID kABPersonOrganizationProperty = 9;
constexpr ABPropertyID kABPersonDepartmentProperty = 10;
constexpr ABPropertyID kABPersonJobTitleProperty = 11;
constexpr ABPropertyID kABPersonNoteProperty = 12;
// Single-valued dates. Creation and modification dates are set by the store when a person is
// saved (creation once, modification at every save that changes the person).
constexpr ABPropertyID kABPersonBirthdayProperty = 13;
constexpr ABPropertyID kABPersonCreationDateProperty = 14;
constexpr ABPropertyID kABPersonModificationDateProperty = 15;
// Integer: kABPersonKindPerson or kABPersonKindOrganization.
constexpr ABPropertyID kABPersonKindProperty = 16;
// Multi-valued: texts (kABMultiStringPropertyType).
constexpr ABPropertyID kABPersonEmailProperty = 17;
constexpr ABPropertyID kABPersonPhoneProperty = 18;
constexpr ABPropertyID kABPersonURLProperty = 19;
constexpr ABPropertyID kABPersonRelatedNamesProperty = 20;
// Multi-valued: dictionaries (kABMultiDictionaryPropertyType) with the keys below.
constexpr ABPropertyID kABPersonAddressProperty = 21;
constexpr ABPropertyID kABPersonInstantMessageProperty = 22;
constexpr ABPropertyID kABPersonSocialProfileProperty = 23;
// Multi-valued: dates (kABMultiDateTimePropertyType), anniversaries and other dates.
constexpr ABPropertyID kABPersonDateProperty = 24;

// --- Simulator extensions (not on a phone): what a vCard brought that no field holds. ---
// Text: the card's own UID, kept so that an export names the person as the card did; unique
// in the address book (a person saved with a UID another person holds gets a fresh one).
constexpr ABPropertyID kABPersonVCardUIDProperty = 25;
// Text: the card's lines that no field holds, as vCard 3.0 content lines (ABVCard.h says
// which); none when the card brought nothing of the kind.
constexpr ABPropertyID kABPersonVCardKeptLinesProperty = 26;

constexpr int64_t kABPersonKindPerson = 0;
constexpr int64_t kABPersonKindOrganization = 1;

// The type of a person property; kABInvalidPropertyType for an unknown id.
ABPropertyType ABPersonGetTypeOfProperty(ABPropertyID property);
// The property's name for people ("First", "Phone" ...), in the device's language.
std::optional<std::string> ABPersonCopyLocalizedPropertyName(ABPropertyID property);
// Every person property of the platform, in id order (for code that walks them all: vCard,
// benchmarks); the simulator's vCard extensions are not among them.
const std::vector<ABPropertyID>& ABPersonAllProperties();

// Generic labels, in the platform's marked form ("_$!<Home>!$_"); ABAddressBookCopyLocalizedLabel
// gives the text to show.
constexpr const char* kABWorkLabel = "_$!<Work>!$_";
constexpr const char* kABHomeLabel = "_$!<Home>!$_";
constexpr const char* kABOtherLabel = "_$!<Other>!$_";
// Phone labels ("iPhone" is stored plain).
constexpr const char* kABPersonPhoneMobileLabel = "_$!<Mobile>!$_";
constexpr const char* kABPersonPhoneIPhoneLabel = "iPhone";
constexpr const char* kABPersonPhoneMainLabel = "_$!<Main>!$_";
constexpr const char* kABPersonPhoneHomeFAXLabel = "_$!<HomeFAX>!$_";
constexpr const char* kABPersonPhoneWorkFAXLabel = "_$!<WorkFAX>!$_";
constexpr const char* kABPersonPhoneOtherFAXLabel = "_$!<OtherFAX>!$_";
constexpr const char* kABPersonPhonePagerLabel = "_$!<Pager>!$_";
// URL and date labels.
constexpr const char* kABPersonHomePageLabel = "_$!<HomePage>!$_";
constexpr const char* kABPersonAnniversaryLabel = "_$!<Anniversary>!$_";
// Related-name labels.
constexpr const char* kABPersonFatherLabel = "_$!<Father>!$_";
constexpr const char* kABPersonMotherLabel = "_$!<Mother>!$_";
constexpr const char* kABPersonParentLabel = "_$!<Parent>!$_";
constexpr const char* kABPersonBrotherLabel = "_$!<Brother>!$_";
constexpr const char* kABPersonSisterLabel = "_$!<Sister>!$_";
constexpr const char* kABPersonChildLabel = "_$!<Child>!$_";
constexpr const char* kABPersonFriendLabel = "_$!<Friend>!$_";
constexpr const char* kABPersonSpouseLabel = "_$!<Spouse>!$_";
constexpr const char* kABPersonPartnerLabel = "_$!<Partner>!$_";
constexpr const char* kABPersonAssistantLabel = "_$!<Assistant>!$_";
constexpr const char* kABPersonManagerLabel = "_$!<Manager>!$_";

// Address dictionary keys.
constexpr const char* kABPersonAddressStreetKey = "Street";
constexpr const char* kABPersonAddressCityKey = "City";
constexpr const char* kABPersonAddressStateKey = "State";
constexpr const char* kABPersonAddressZIPKey = "ZIP";
constexpr const char* kABPersonAddressCountryKey = "Country";
constexpr const char* kABPersonAddressCountryCodeKey = "CountryCode";
// Instant-message dictionary keys and services.
constexpr const char* kABPersonInstantMessageServiceKey = "service";
constexpr const char* kABPersonInstantMessageUsernameKey = "username";
constexpr const char* kABPersonInstantMessageServiceAIM = "AIM";
constexpr const char* kABPersonInstantMessageServiceYahoo = "Yahoo";
constexpr const char* kABPersonInstantMessageServiceJabber = "Jabber";
constexpr const char* kABPersonInstantMessageServiceMSN = "MSN";
constexpr const char* kABPersonInstantMessageServiceICQ = "ICQ";
constexpr const char* kABPersonInstantMessageServiceFacebook = "Facebook";
constexpr const char* kABPersonInstantMessageServiceGaduGadu = "GaduGadu";
constexpr const char* kABPersonInstantMessageServiceQQ = "QQ";
constexpr const char* kABPersonInstantMessageServiceSkype = "Skype";
constexpr const char* kABPersonInstantMessageServiceGoogleTalk = "GoogleTalk";
// Social-profile dictionary keys and services.
constexpr const char* kABPersonSocialProfileURLKey = "url";
constexpr const char* kABPersonSocialProfileServiceKey = "service";
constexpr const char* kABPersonSocialProfileUsernameKey = "username";
constexpr const char* kABPersonSocialProfileUserIdentifierKey = "identifier";
constexpr const char* kABPersonSocialProfileServiceTwitter = "twitter";
constexpr const char* kABPersonSocialProfileServiceSinaWeibo = "sinaweibo";
constexpr const char* kABPersonSocialProfileServiceFacebook = "facebook";
constexpr const char* kABPersonSocialProfileServiceMyspace = "myspace";
constexpr const char* kABPersonSocialProfileServiceLinkedIn = "linkedin";
constexpr const char* kABPersonSocialProfileServiceFlickr = "flickr";

// New people. ABPersonCreate gives a person of no source, who joins the default source when
// added to an address book; ABPersonCreateInSource one of the given source.
ABRecordRef ABPersonCreate();
ABRecordRef ABPersonCreateInSource(const ABRecordRef& source);
// The person's source record; null when the person has none yet or its book is gone.
ABRecordRef ABPersonCopySource(const ABRecordRef& person);
// Every card linked with the person as one person, the person included (just the person when
// it is linked with none).
std::vector<ABRecordRef> ABPersonCopyArrayOfAllLinkedPeople(const ABRecordRef& person);

// Name order and format, from the device's preferences.
using ABPersonSortOrdering = uint32_t;
constexpr ABPersonSortOrdering kABPersonSortByFirstName = 0;
constexpr ABPersonSortOrdering kABPersonSortByLastName = 1;
using ABPersonCompositeNameFormat = uint32_t;
constexpr ABPersonCompositeNameFormat kABPersonCompositeNameFormatFirstNameFirst = 0;
constexpr ABPersonCompositeNameFormat kABPersonCompositeNameFormatLastNameFirst = 1;
ABPersonSortOrdering ABPersonGetSortOrdering();
ABPersonCompositeNameFormat ABPersonGetCompositeNameFormat();
// Orders two people by name as the platform's lists do: by last name then first name (or the
// reverse), a company or a person without a name by organization, in the device's collation;
// people with nothing to sort by come last.
NSComparisonResult ABPersonComparePeopleByName(const ABRecordRef& person1,
                                               const ABRecordRef& person2,
                                               ABPersonSortOrdering ordering);

// Images. The original is stored as given; the thumbnail is the one given with
// ABPersonSetImageDataWithThumbnail, else the original.
using ABPersonImageFormat = uint32_t;
constexpr ABPersonImageFormat kABPersonImageFormatThumbnail = 0;
constexpr ABPersonImageFormat kABPersonImageFormatOriginalSize = 2;
bool ABPersonHasImageData(const ABRecordRef& person);
std::optional<ABData> ABPersonCopyImageData(const ABRecordRef& person);
std::optional<ABData> ABPersonCopyImageDataWithFormat(const ABRecordRef& person,
                                                      ABPersonImageFormat format);
bool ABPersonSetImageData(const ABRecordRef& person, const ABData& imageData,
                          NSError* error = nullptr);
bool ABPersonRemoveImageData(const ABRecordRef& person, NSError* error = nullptr);

// --- Simulator extensions (not on a phone): for tests, vCard import and demo seeding. ---
// Sets the image with a thumbnail of the caller's making.
bool ABPersonSetImageDataWithThumbnail(const ABRecordRef& person, const ABData& imageData,
                                       const ABData& thumbnailData, NSError* error = nullptr);
// Links two people of one address book as cards of one person (both joining each other's
// linked set); saved with the book. False when either is not a person of the same book.
bool ABPersonLinkPerson(const ABRecordRef& person, const ABRecordRef& other,
                        NSError* error = nullptr);
// Takes the person out of its linked set.
bool ABPersonUnlinkPerson(const ABRecordRef& person, NSError* error = nullptr);
// The words a name search looks for (see ABAddressBookCopyPeopleWithName): the name's
// normalized words, each once; none for a text without words.
std::vector<std::string> ABPersonCopyNameSearchWords(const std::string& name);
// Whether the name search for these words lists a person of a handle that has read the book,
// as ABAddressBookCopyPeopleWithName does there: each word begins some word of the person's
// indexed names. False without words. Tests one person without the handle's name index, for
// a caller that would otherwise search the whole book to test a few people.
bool ABPersonMatchesNameSearchWords(const ABRecordRef& person, const std::vector<std::string>& words);
// Overrides the device's name order and format for this process (tests, scripts); pass
// std::nullopt to go back to the device's.
void ABPersonSetSortOrderingOverride(std::optional<ABPersonSortOrdering> ordering);
void ABPersonSetCompositeNameFormatOverride(std::optional<ABPersonCompositeNameFormat> format);

// A person's dates are days of the device's calendar (midnight in the device's zone). A date
// without a year (a birthday whose year nobody gave) is stored in the year 1604.
constexpr long kABPersonDateYearUnknown = 1604;
bool ABPersonDateHasNoYear(NSDate date);
// For other programs: "yyyy-MM-dd", or RFC 6350's "--MM-dd" for a date without a year.
std::string ABPersonDateCreateISOString(NSDate date);
// For the screens: "yyyy-MM-dd", or the month and day alone ("MM-dd") without a year.
std::string ABPersonDateCreateDisplayString(NSDate date);
