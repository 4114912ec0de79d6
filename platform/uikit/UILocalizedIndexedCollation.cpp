/*
 * Sorts texts into letter sections and gives them sort keys, both by a locale's rules from ICU.
 * The constructor turns ICU's buckets into section titles and a bucket-to-section table, which
 * sectionForString then reads. Buckets without a letter share the final "#" section. Collations
 * are built once per identifier and shared through a cache guarded by a mutex.
 */
#include "uikit/UILocalizedIndexedCollation.h"
#include <map>
#include <mutex>
#include <unicode/alphaindex.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uscript.h>
#include "foundation/NSLocale.h"
#include "foundation/NSLog.h"

struct UILocalizedIndexedCollation::Impl {
    std::unique_ptr<icu::AlphabeticIndex::ImmutableIndex> index;
    std::unique_ptr<icu::Collator> collator;
    std::vector<long> bucketSection; // bucket of the index -> our section
};

namespace {
// Whether the locale writes in Latin letters (then the index needs no extra Latin labels).
bool usesLatin(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode codes[4];
    int32_t n = uscript_getCode(locale.getName(), codes, 4, &status);
    // An unknown script, or more than the four codes there is room for, counts as Latin, so no
    // extra labels are added.
    if (U_FAILURE(status) || n <= 0) return true;
    for (int32_t i = 0; i < n; i++)
        if (codes[i] == USCRIPT_LATIN) return true;
    return false;
}
} // namespace

UILocalizedIndexedCollation::UILocalizedIndexedCollation(const std::string& identifier)
    : localeIdentifier_(identifier), impl_(std::make_unique<Impl>()) {
    icu::Locale locale = icu::Locale::createCanonical(identifier.c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::AlphabeticIndex builder(locale, status);
    // Names in Latin letters are common in every address book: their letters come first.
    if (U_SUCCESS(status) && !usesLatin(locale)) builder.addLabels(icu::Locale::getEnglish(), status);
    // ICU calls do nothing once status holds a failure, so one check after the collator covers the
    // whole chain.
    if (U_SUCCESS(status)) impl_->index.reset(builder.buildImmutableIndex(status));
    impl_->collator.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !impl_->index || !impl_->collator) {
        NSLogf("UILocalizedIndexedCollation: no index for locale %@ (%@)", identifier, u_errorName(status));
        // With no index, sectionForString sends every text to the only section, "#".
        impl_->index.reset();
        sectionTitles_ = {"#"};
        return;
    }
    for (int32_t b = 0; b < impl_->index->getBucketCount(); b++) {
        const icu::AlphabeticIndex::Bucket* bucket = impl_->index->getBucket(b);
        if (bucket->getLabelType() == U_ALPHAINDEX_NORMAL) {
            std::string label;
            bucket->getLabel().toUTF8String(label);
            impl_->bucketSection.push_back(long(sectionTitles_.size()));
            sectionTitles_.push_back(label);
        } else {
            impl_->bucketSection.push_back(-1); // underflow, inflow, overflow: "#"
        }
    }
    long hash = long(sectionTitles_.size());
    sectionTitles_.push_back("#");
    // The "#" position is known only after all letters are in, so -1 held its place until now.
    // With A to Z between an underflow and an overflow bucket, the letters take 0 to 25 and both
    // ends become 26.
    for (long& s : impl_->bucketSection)
        if (s < 0) s = hash;
}

// Defined here because unique_ptr needs the complete Impl to delete it.
UILocalizedIndexedCollation::~UILocalizedIndexedCollation() = default;

// The lock is held while a collation is built, so two threads asking for the same identifier get
// one object. Entries stay for the process.
Ref<UILocalizedIndexedCollation> UILocalizedIndexedCollation::collationForLocaleIdentifier(const std::string& id) {
    static std::mutex lock;
    static std::map<std::string, Ref<UILocalizedIndexedCollation>> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto& slot = cache[id];
    if (!slot) slot = std::make_shared<UILocalizedIndexedCollation>(id);
    return slot;
}

Ref<UILocalizedIndexedCollation> UILocalizedIndexedCollation::currentCollation() {
    Ref<NSLocale> locale = NSLocale::currentLocale();
    return collationForLocaleIdentifier(locale ? locale->localeIdentifier() : "en_US");
}

long UILocalizedIndexedCollation::sectionForSectionIndexTitleAtIndex(long indexTitleIndex) const {
    // An index out of range, negative ones included, leads to the last section, "#".
    if (indexTitleIndex < 0 || indexTitleIndex >= long(sectionTitles_.size())) return long(sectionTitles_.size()) - 1;
    return indexTitleIndex;
}

long UILocalizedIndexedCollation::sectionForString(const std::string& text) const {
    long hash = long(sectionTitles_.size()) - 1;
    if (!impl_->index) return hash;
    UErrorCode status = U_ZERO_ERROR;
    int32_t b = impl_->index->getBucketIndex(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status) || b < 0 || b >= int32_t(impl_->bucketSection.size())) return hash;
    return impl_->bucketSection[size_t(b)];
}

std::string UILocalizedIndexedCollation::sortKey(const std::string& text) const {
    if (!impl_->collator) return text;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    std::string key(64, '\0');
    // getSortKey returns the length it needs, terminating zero included, even when the buffer is
    // too small. A key of 90 bytes fails to fit the first 64, so the buffer grows to 90 and the
    // call is repeated.
    int32_t n = impl_->collator->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (n > int32_t(key.size())) {
        key.resize(size_t(n));
        n = impl_->collator->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    key.resize(n > 0 ? size_t(n - 1) : 0); // without the terminating zero
    return key;
}
