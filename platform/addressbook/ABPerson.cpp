/*
 * Implements the person operations on shared ABRecord objects: property lookup, sources, linked
 * cards, name order and images. Functions that read or change a record check its type, hold its
 * ABRecordLock, and reach the address book through a reference that may have expired, so a person
 * can outlive its book. Changes to links and images load the book first, then alter the record and
 * set its dirty flag, and call markRecordChanged last. For name order a person is reduced to a
 * SortKey, which is compared as text for one pair or turned into collation bytes for a whole list;
 * the two ways have to agree. Order and format settings come from a process-wide override, then
 * the device preference, then a default.
 */
#include "addressbook/ABPerson.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <unicode/coll.h>
#include "addressbook/ABInternal.h"
#include "foundation/Device.h"

namespace {

// ABPersonPropertyInfoFor uses the id as an index, so the row at position n must have id n; a new
// property goes at the end with the next id. The last field is null for the multi-valued types.
const std::vector<ABPersonPropertyInfo> kProperties = {
    {kABPersonFirstNameProperty, kABStringPropertyType, "first_name"},
    {kABPersonLastNameProperty, kABStringPropertyType, "last_name"},
    {kABPersonMiddleNameProperty, kABStringPropertyType, "middle_name"},
    {kABPersonPrefixProperty, kABStringPropertyType, "prefix"},
    {kABPersonSuffixProperty, kABStringPropertyType, "suffix"},
    {kABPersonNicknameProperty, kABStringPropertyType, "nickname"},
    {kABPersonFirstNamePhoneticProperty, kABStringPropertyType, "first_name_phonetic"},
    {kABPersonLastNamePhoneticProperty, kABStringPropertyType, "last_name_phonetic"},
    {kABPersonMiddleNamePhoneticProperty, kABStringPropertyType, "middle_name_phonetic"},
    {kABPersonOrganizationProperty, kABStringPropertyType, "organization"},
    {kABPersonDepartmentProperty, kABStringPropertyType, "department"},
    {kABPersonJobTitleProperty, kABStringPropertyType, "job_title"},
    {kABPersonNoteProperty, kABStringPropertyType, "note"},
    {kABPersonBirthdayProperty, kABDateTimePropertyType, "birthday"},
    {kABPersonCreationDateProperty, kABDateTimePropertyType, "creation_date"},
    {kABPersonModificationDateProperty, kABDateTimePropertyType, "modification_date"},
    {kABPersonKindProperty, kABIntegerPropertyType, "kind"},
    {kABPersonEmailProperty, kABMultiStringPropertyType, nullptr},
    {kABPersonPhoneProperty, kABMultiStringPropertyType, nullptr},
    {kABPersonURLProperty, kABMultiStringPropertyType, nullptr},
    {kABPersonRelatedNamesProperty, kABMultiStringPropertyType, nullptr},
    {kABPersonAddressProperty, kABMultiDictionaryPropertyType, nullptr},
    {kABPersonInstantMessageProperty, kABMultiDictionaryPropertyType, nullptr},
    {kABPersonSocialProfileProperty, kABMultiDictionaryPropertyType, nullptr},
    {kABPersonDateProperty, kABMultiDateTimePropertyType, nullptr},
    {kABPersonVCardUIDProperty, kABStringPropertyType, "vcard_uid"},
    {kABPersonVCardKeptLinesProperty, kABStringPropertyType, "vcard_kept"},
};

struct PropertyName {
    ABPropertyID id;
    const char* english;
    const char* japanese;
};
// Searched by id, so the order of rows is free. The two vCard properties have no row, and
// ABPersonCopyLocalizedPropertyName returns nullopt for them.
const PropertyName kPropertyNames[] = {
    {kABPersonFirstNameProperty, "First", "名"},
    {kABPersonLastNameProperty, "Last", "姓"},
    {kABPersonMiddleNameProperty, "Middle", "ミドルネーム"},
    {kABPersonPrefixProperty, "Prefix", "敬称(名前の前)"},
    {kABPersonSuffixProperty, "Suffix", "敬称(名前の後)"},
    {kABPersonNicknameProperty, "Nickname", "ニックネーム"},
    {kABPersonFirstNamePhoneticProperty, "Phonetic First Name", "名(フリガナ)"},
    {kABPersonLastNamePhoneticProperty, "Phonetic Last Name", "姓(フリガナ)"},
    {kABPersonMiddleNamePhoneticProperty, "Phonetic Middle Name", "ミドルネーム(フリガナ)"},
    {kABPersonOrganizationProperty, "Company", "会社"},
    {kABPersonDepartmentProperty, "Department", "部署"},
    {kABPersonJobTitleProperty, "Job Title", "役職"},
    {kABPersonNoteProperty, "Note", "メモ"},
    {kABPersonBirthdayProperty, "Birthday", "誕生日"},
    {kABPersonCreationDateProperty, "Creation Date", "作成日"},
    {kABPersonModificationDateProperty, "Modification Date", "変更日"},
    {kABPersonKindProperty, "Kind", "種類"},
    {kABPersonEmailProperty, "Email", "メール"},
    {kABPersonPhoneProperty, "Phone", "電話"},
    {kABPersonURLProperty, "URL", "URL"},
    {kABPersonRelatedNamesProperty, "Related Names", "関係"},
    {kABPersonAddressProperty, "Address", "住所"},
    {kABPersonInstantMessageProperty, "Instant Message", "インスタントメッセージ"},
    {kABPersonSocialProfileProperty, "Social Profile", "SNS"},
    {kABPersonDateProperty, "Date", "日付"},
};

// Only the first preferred language counts. rfind at position 0 is a prefix test, so "ja" and
// "ja-JP" both qualify, while a list with Japanese in second place does not.
bool deviceLanguageIsJapanese() {
    const auto& langs = Device::current().preferredLanguages();
    return !langs.empty() && langs.front().rfind("ja", 0) == 0;
}

// -1 means no override; any value from 0 up is the ordering or format itself. Atomics let one
// thread set an override while another reads it.
std::atomic<int> gSortOverride{-1};
std::atomic<int> gFormatOverride{-1};

std::optional<int64_t> preferenceNumber(const char* key) {
    PlistValue v = Device::current().preferenceForKey(key);
    return v.integerValue();
}

// The null test on the first book keeps two records without a live book from counting as being in
// the same one.
bool sameBook(const ABRecord& a, const ABRecord& b) {
    auto ba = a.book.lock();
    return ba && ba == b.book.lock();
}

} // namespace

const std::vector<ABPersonPropertyInfo>& ABPersonPropertyTable() { return kProperties; }

// With 27 rows, id 26 gives the last one, while -1 and 27 give null.
const ABPersonPropertyInfo* ABPersonPropertyInfoFor(ABPropertyID p) {
    // The table is in id order with ids 0..n-1.
    if (p < 0 || p >= (ABPropertyID)kProperties.size()) return nullptr;
    return &kProperties[p];
}

ABPropertyType ABPersonGetTypeOfProperty(ABPropertyID property) {
    const ABPersonPropertyInfo* info = ABPersonPropertyInfoFor(property);
    return info ? info->type : kABInvalidPropertyType;
}

std::optional<std::string> ABPersonCopyLocalizedPropertyName(ABPropertyID property) {
    bool ja = deviceLanguageIsJapanese();
    for (const auto& n : kPropertyNames)
        if (n.id == property) return std::string(ja ? n.japanese : n.english);
    return std::nullopt;
}

// Built once, on the first call, so the returned reference stays valid for later callers.
const std::vector<ABPropertyID>& ABPersonAllProperties() {
    static const std::vector<ABPropertyID> all = [] {
        std::vector<ABPropertyID> v;
        for (const auto& p : kProperties)
            if (p.id <= kABPersonDateProperty) v.push_back(p.id);
        return v;
    }();
    return all;
}

ABRecordRef ABPersonCreate() { return std::make_shared<ABRecord>(kABPersonType); }

// A null source, or a record that is not a source, is no error: the person is then the same as one
// from ABPersonCreate. Only the source's id is kept, not a reference to the source.
ABRecordRef ABPersonCreateInSource(const ABRecordRef& source) {
    auto person = std::make_shared<ABRecord>(kABPersonType);
    if (source && source->type == kABSourceType) {
        ABRecordLock g(*source);
        person->sourceID = source->id;
    }
    return person;
}

ABRecordRef ABPersonCopySource(const ABRecordRef& person) {
    if (!person || person->type != kABPersonType) return nullptr;
    ABRecordLock g(*person);
    // The local shared pointer keeps the book alive until the lookup is done.
    auto book = person->book.lock();
    if (!book) return nullptr;
    return book->sourceWithID(person->sourceID);
}

std::vector<ABRecordRef> ABPersonCopyArrayOfAllLinkedPeople(const ABRecordRef& person) {
    if (!person || person->type != kABPersonType) return {};
    ABRecordLock g(*person);
    auto book = person->book.lock();
    if (book) book->loadBeforeChange(); // the links are known once the whole book is read
    // The link key is tested only after the load above, which may be what makes the links known.
    // Zero means linked with nobody.
    if (!book || person->linkKey == 0) return {person};
    auto it = book->links.find(person->linkKey);
    if (it == book->links.end()) return {person};
    std::vector<ABRecordRef> out;
    out.reserve(it->second.size());
    // The link sets hold raw pointers; shared_from_this gives references that share ownership with
    // the existing ones instead of starting a second owner.
    for (ABRecord* r : it->second) out.push_back(r->shared_from_this());
    return out;
}

// Merges the linked sets of both people under one key. The key of person wins, then that of other,
// and a new one is drawn when neither has any. If person is in set 5 with A, and other in set 9
// with B, then other and B move to 5 and all four are linked.
bool ABPersonLinkPerson(const ABRecordRef& person, const ABRecordRef& other, NSError* error) {
    if (!person || !other || person->type != kABPersonType || other->type != kABPersonType ||
        person == other || !sameBook(*person, *other)) {
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "Only two different people of one address book can be linked.");
        return false;
    }
    ABRecordLock g(*person);
    auto book = person->book.lock();
    book->loadBeforeChange();
    // Already linked together counts as success and marks nothing as changed. The zero test is
    // needed because two unlinked people also have equal keys.
    if (person->linkKey != 0 && person->linkKey == other->linkKey) return true;
    int64_t key = person->linkKey;
    if (key == 0) key = other->linkKey;
    if (key == 0) {
        static std::mt19937_64 rng{std::random_device{}()};
        // The shift clears the top bit, so the key is never negative. Zero is drawn again because
        // it stands for "not linked".
        do key = (int64_t)(rng() >> 1); while (key == 0);
    }
    // Everyone linked with either of the two joins the one set.
    std::vector<ABRecord*> join;
    // The members are copied into join before anything moves, since the loop below takes records
    // out of the very sets that are read here.
    for (ABRecord* r : {person.get(), other.get()}) {
        // Whoever already has the chosen key stays as is, so only the records that really move are
        // marked as changed.
        if (r->linkKey == key) continue;
        if (r->linkKey == 0) {
            join.push_back(r);
            continue;
        }
        auto it = book->links.find(r->linkKey);
        if (it != book->links.end()) join.insert(join.end(), it->second.begin(), it->second.end());
    }
    for (ABRecord* r : join) {
        // book->links is keyed by linkKey, so the record leaves its set while it still carries the
        // old key and is inserted again only once it has the new one.
        book->linkErase(*r);
        r->linkKey = key;
        r->linkDirty = true;
        book->linkInsert(*r);
        book->markRecordChanged(*r);
    }
    return true;
}

// Clears only this person's key; the others of the set keep theirs and stay linked with each
// other. Unlinking someone who is not linked succeeds without marking a change. It also works when
// the book is gone: the key and dirty flag on the record are still updated.
bool ABPersonUnlinkPerson(const ABRecordRef& person, NSError* error) {
    if (!person || person->type != kABPersonType) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "Not a person.");
        return false;
    }
    ABRecordLock g(*person);
    auto book = person->book.lock();
    if (book) book->loadBeforeChange();
    if (person->linkKey == 0) return true;
    // Must run before the key is cleared, as the key tells which set the person is in.
    if (book) book->linkErase(*person);
    person->linkKey = 0;
    person->linkDirty = true;
    if (book) book->markRecordChanged(*person);
    return true;
}

// The override wins over the device preference. A stored number other than the first-name value
// counts as last name first, the same result as having no preference.
ABPersonSortOrdering ABPersonGetSortOrdering() {
    // Loaded once into a local, so the value tested is the value returned even if another thread
    // changes the override in between.
    int o = gSortOverride.load();
    if (o >= 0) return (ABPersonSortOrdering)o;
    if (auto v = preferenceNumber("ABPersonSortOrdering"))
        return *v == kABPersonSortByFirstName ? kABPersonSortByFirstName : kABPersonSortByLastName;
    return kABPersonSortByLastName;
}

// Same precedence as the sort ordering, but without a preference the locale decides. A stored
// number other than the last-name-first value means first name first, whatever the locale.
ABPersonCompositeNameFormat ABPersonGetCompositeNameFormat() {
    int o = gFormatOverride.load();
    if (o >= 0) return (ABPersonCompositeNameFormat)o;
    if (auto v = preferenceNumber("ABPersonCompositeNameFormat"))
        return *v == kABPersonCompositeNameFormatLastNameFirst
                   ? kABPersonCompositeNameFormatLastNameFirst
                   : kABPersonCompositeNameFormatFirstNameFirst;
    // Names in East Asian locales are written family name first.
    const std::string& locale = Device::current().localeIdentifier();
    // Prefix test on the locale identifier, so "ja_JP" and "zh-Hant_TW" both match.
    for (const char* lang : {"ja", "zh", "ko"})
        if (locale.rfind(lang, 0) == 0) return kABPersonCompositeNameFormatLastNameFirst;
    return kABPersonCompositeNameFormatFirstNameFirst;
}

void ABPersonSetSortOrderingOverride(std::optional<ABPersonSortOrdering> ordering) {
    gSortOverride = ordering ? (int)*ordering : -1;
}

void ABPersonSetCompositeNameFormatOverride(std::optional<ABPersonCompositeNameFormat> format) {
    gFormatOverride = format ? (int)*format : -1;
}

namespace {

// What a person sorts by: primary and secondary name texts, or the organization (or nickname)
// when the person has no first or last name.
struct SortKey {
    std::string primary, secondary, tertiary;
    bool empty() const { return primary.empty() && secondary.empty() && tertiary.empty(); }
};

// With last-name ordering, Ann Lee gives primary "Lee" and secondary "Ann"; with first-name
// ordering the two swap. A null person gives an empty key and so sorts last. Groups are accepted
// too and sort by their name alone. The texts are copied, so the key remains usable after the lock
// is released.
SortKey sortKeyOf(const ABRecordRef& person, ABPersonSortOrdering ordering) {
    SortKey k;
    if (!person) return k;
    ABRecordLock g(*person);
    auto get = [&](ABPropertyID p) {
        const std::string* s = person->text(p);
        return s ? *s : std::string();
    };
    if (person->type == kABGroupType) {
        k.primary = get(kABGroupNameProperty);
        return k;
    }
    std::string first = get(kABPersonFirstNameProperty), last = get(kABPersonLastNameProperty);
    const ABValue* kind = person->find(kABPersonKindProperty);
    bool company = kind && kind->integerValue() == kABPersonKindOrganization;
    std::string org = get(kABPersonOrganizationProperty);
    // A record marked as an organization but without an organization text still sorts by its first
    // and last name if it has one. A person with neither name takes the organization whatever the
    // kind, then the nickname, then the middle name.
    if ((company && !org.empty()) || (first.empty() && last.empty())) {
        k.primary = !org.empty() ? org : get(kABPersonNicknameProperty);
        if (k.primary.empty()) k.primary = get(kABPersonMiddleNameProperty);
        return k;
    }
    if (ordering == kABPersonSortByFirstName) {
        // A lone name becomes the primary text and leaves the secondary empty, so someone with
        // only a first name is placed by it among the others' last names.
        k.primary = first.empty() ? last : first;
        k.secondary = first.empty() ? std::string() : last;
    } else {
        k.primary = last.empty() ? first : last;
        k.secondary = last.empty() ? std::string() : first;
    }
    // The middle name only breaks ties between people whose first and last names compare equal.
    k.tertiary = get(kABPersonMiddleNameProperty);
    return k;
}

// Keeps one collator per thread, because creating one is costly, and rebuilds it when the device
// locale changes. The thread's cache owns the result: use it on this thread only, and do not hold
// it across another call, which may replace it. Null is returned only when the root collator
// cannot be created either.
icu::Collator* threadCollator() {
    thread_local std::string localeID;
    thread_local std::unique_ptr<icu::Collator> collator;
    const std::string& id = Device::current().localeIdentifier();
    if (!collator || id != localeID) {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::createCanonical(id.c_str()), status));
        if (U_FAILURE(status) || !collator) {
            // The status is reset because ICU functions do nothing when handed a status that
            // already holds a failure.
            status = U_ZERO_ERROR;
            collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        // Secondary strength ignores case but not accents: "lee" and "Lee" are equal, "Zoe" and
        // "Zoë" are not.
        if (collator) collator->setStrength(icu::Collator::SECONDARY);
        // Recorded after a fallback too, so a locale without a collator of its own keeps the root
        // one and is not tried again on each call. A null collator is retried regardless.
        localeID = id;
    }
    return collator.get();
}

// Returns -1, 0 or 1. Zero does not mean identical texts, since the collator ignores case. Without
// a collator, or when it fails, plain byte order decides.
int collate(const std::string& a, const std::string& b) {
    if (a == b) return 0;
    icu::Collator* c = threadCollator();
    if (!c) return a < b ? -1 : 1;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = c->compareUTF8(a, b, status);
    if (U_FAILURE(status)) return a < b ? -1 : 1;
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// People without any name text sort after those with one; the rest part by part.
int compareSortKeys(const SortKey& a, const SortKey& b) {
    // Two empty keys pass this test and end up equal below.
    if (a.empty() != b.empty()) return a.empty() ? 1 : -1;
    // The first part that differs decides: Lee Ann comes before Lee Bob on the secondary text. An
    // empty part sorts before a filled one, so a bare Lee precedes both.
    for (auto part : {&SortKey::primary, &SortKey::secondary, &SortKey::tertiary}) {
        int c = collate(a.*part, b.*part);
        if (c != 0) return c;
    }
    return 0;
}

// A SortKey as the collator's sort keys of its parts; ordered as compareSortKeys orders the
// texts (people without any name text last).
struct CollatedKey {
    bool empty = false;
    std::string parts[3];
    bool operator<(const CollatedKey& o) const {
        // When just one of the two is empty, this one is smaller exactly if the other is the empty
        // one.
        if (empty != o.empty) return o.empty;
        // std::string compares its chars as unsigned bytes, which is the order ICU sort keys are
        // made for.
        for (int i = 0; i < 3; ++i)
            if (int c = parts[i].compare(o.parts[i])) return c < 0;
        // Equal keys must give false, as stable_sort requires a strict ordering.
        return false;
    }
};

std::string collationBytes(const std::string& text, icu::Collator* collator) {
    if (!collator) return text; // no collator: byte order, as collate() falls back to
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    // The first call, with no buffer, only asks for the length; the second fills the string. A
    // length of 0 leaves the key empty. ICU counts its closing zero byte in the length, so that
    // byte is part of the key.
    std::string key(std::max<int32_t>(collator->getSortKey(u, nullptr, 0), 0), '\0');
    if (!key.empty()) collator->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), (int32_t)key.size());
    return key;
}

CollatedKey collatedKeyOf(const SortKey& k, icu::Collator* collator) {
    CollatedKey out;
    // Taken from the texts and not from the bytes, because ICU gives a non-empty sort key even for
    // an empty text.
    out.empty = k.empty();
    out.parts[0] = collationBytes(k.primary, collator);
    out.parts[1] = collationBytes(k.secondary, collator);
    out.parts[2] = collationBytes(k.tertiary, collator);
    return out;
}

} // namespace

NSComparisonResult ABPersonComparePeopleByName(const ABRecordRef& person1,
                                               const ABRecordRef& person2,
                                               ABPersonSortOrdering ordering) {
    // Each sortKeyOf call releases its record's lock before returning, so the two records are
    // never locked together here and the order of arguments cannot cause a deadlock.
    int c = compareSortKeys(sortKeyOf(person1, ordering), sortKeyOf(person2, ordering));
    return c < 0 ? NSOrderedAscending : c > 0 ? NSOrderedDescending : NSOrderedSame;
}

void ABPersonSortPeopleByName(std::vector<ABRecordRef>& people, ABPersonSortOrdering ordering) {
    if (people.size() < 2) return;
    // Each person's name texts are read once, under the record's lock, rather than twice for
    // every comparison; a stable sort of positions keeps equal names in their given order.
    // The collator turns each name part into its sort key once, so that a comparison is a
    // comparison of bytes (the collator's own order, by its definition of sort keys).
    std::vector<CollatedKey> keys;
    keys.reserve(people.size());
    // One collator serves the whole list, because sort keys from different collators cannot be
    // compared. Nothing in the loop calls threadCollator() again, so the pointer stays valid even
    // if the locale changes meanwhile.
    icu::Collator* collator = threadCollator();
    for (const ABRecordRef& person : people) keys.push_back(collatedKeyOf(sortKeyOf(person, ordering), collator));
    // Sorting positions avoids moving the three-part keys about. For the names Lee, Ann, Bob the
    // order becomes 1, 2, 0.
    std::vector<size_t> order(people.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<ABRecordRef> sorted;
    sorted.reserve(people.size());
    // Each position occurs once in order, so no reference is moved twice; people then holds only
    // nulls until it is replaced.
    for (size_t i : order) sorted.push_back(std::move(people[i]));
    people = std::move(sorted);
}

bool ABPersonHasImageData(const ABRecordRef& person) {
    if (!person || person->type != kABPersonType) return false;
    ABRecordLock g(*person);
    // Can be true while person->image is null; the bytes are then fetched from the store when
    // someone asks for them.
    return person->hasImage;
}

// Looks in the record first, then in the live book, and last in the store file the record came
// from. Any format other than the thumbnail one is served as the original size.
std::optional<ABData> ABPersonCopyImageDataWithFormat(const ABRecordRef& person,
                                                      ABPersonImageFormat format) {
    if (!person || person->type != kABPersonType) return std::nullopt;
    bool wantThumbnail = format == kABPersonImageFormatThumbnail;
    ABRecordLock g(*person);
    if (!person->hasImage) return std::nullopt;
    // An image held in memory goes first, since it may have been set after the last save. A
    // missing thumbnail falls back to the original.
    if (person->image) {
        if (wantThumbnail && person->thumbnail) return *person->thumbnail;
        return *person->image;
    }
    // A record without a valid id has nothing in the store to look up.
    if (person->id == kABRecordInvalidID) return std::nullopt;
    if (auto book = person->book.lock()) return book->readImage(person->id, wantThumbnail);
    // The handle is gone: read from the store the record came from.
    if (!person->storePath) return std::nullopt;
    // A temporary address book on the same path, used for this one read. Its lock is held from
    // before open() until the image has been read.
    ABAddressBook reader;
    reader.path = *person->storePath;
    std::lock_guard<std::recursive_mutex> rg(*reader.lock);
    if (!reader.open(nullptr)) return std::nullopt;
    return reader.readImage(person->id, wantThumbnail);
}

std::optional<ABData> ABPersonCopyImageData(const ABRecordRef& person) {
    return ABPersonCopyImageDataWithFormat(person, kABPersonImageFormatOriginalSize);
}

namespace {
// Shared by setting and removing: a null image means removal. Both pointers are replaced together,
// so an old thumbnail never stays behind with a new image.
bool setImage(const ABRecordRef& person, std::shared_ptr<const ABData> image,
              std::shared_ptr<const ABData> thumbnail, NSError* error) {
    if (!person || person->type != kABPersonType) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "Only people have images.");
        return false;
    }
    ABRecordLock g(*person);
    if (auto book = person->book.lock()) book->loadBeforeChange();
    // Has to come before the move on the next line, which leaves image null.
    person->hasImage = image != nullptr;
    person->image = std::move(image);
    person->thumbnail = std::move(thumbnail);
    // Set for a removal as well, since that is also a change to the image. Removing an image that
    // was not there still marks the person as changed.
    person->imageDirty = true;
    if (auto book = person->book.lock()) book->markRecordChanged(*person);
    return true;
}
} // namespace

// Empty data removes the image, so hasImage is never set here for zero bytes. The bytes are
// copied, and the caller may reuse its buffer afterwards.
bool ABPersonSetImageData(const ABRecordRef& person, const ABData& imageData, NSError* error) {
    if (imageData.empty()) return ABPersonRemoveImageData(person, error);
    return setImage(person, std::make_shared<const ABData>(imageData), nullptr, error);
}

bool ABPersonSetImageDataWithThumbnail(const ABRecordRef& person, const ABData& imageData,
                                       const ABData& thumbnailData, NSError* error) {
    if (imageData.empty()) return ABPersonRemoveImageData(person, error);
    // An empty thumbnail is stored as null, so that a request for the thumbnail gets the original
    // and not empty data.
    return setImage(person, std::make_shared<const ABData>(imageData),
                    thumbnailData.empty() ? nullptr
                                          : std::make_shared<const ABData>(thumbnailData),
                    error);
}

bool ABPersonRemoveImageData(const ABRecordRef& person, NSError* error) {
    return setImage(person, nullptr, nullptr, error);
}
