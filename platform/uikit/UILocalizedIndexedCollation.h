#pragma once
// UILocalizedIndexedCollation: the letter sections of the device's language, from ICU's
// alphabetic index, with "#" last for everything that starts with no letter of the index.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "foundation/Ref.h"

class NSLocale;

class UILocalizedIndexedCollation {
public:
    // The collation of the current locale (kept while the locale stays the same).
    static Ref<UILocalizedIndexedCollation> currentCollation();
    // The collation of a given locale identifier ("en_US", "ja_JP").
    static Ref<UILocalizedIndexedCollation> collationForLocaleIdentifier(const std::string& identifier);

    const std::vector<std::string>& sectionTitles() const { return sectionTitles_; }
    const std::vector<std::string>& sectionIndexTitles() const { return sectionTitles_; }
    // The section an entry of the section index stands for.
    long sectionForSectionIndexTitleAtIndex(long indexTitleIndex) const;

    // The section a text belongs in.
    long sectionForString(const std::string& text) const;
    template <class T>
    long sectionForObjectCollationStringSelector(const T& object,
                                                 const std::function<std::string(const T&)>& selector) const {
        return sectionForString(selector(object));
    }
    // The objects in the locale's order of their collation strings (stable for equal strings).
    template <class T>
    std::vector<T> sortedArrayFromArrayCollationStringSelector(std::vector<T> objects,
        const std::function<std::string(const T&)>& selector) const {
        std::vector<std::pair<std::string, size_t>> keys;
        keys.reserve(objects.size());
        for (size_t i = 0; i < objects.size(); i++) keys.emplace_back(sortKey(selector(objects[i])), i);
        std::stable_sort(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<T> out;
        out.reserve(objects.size());
        for (auto& k : keys) out.push_back(std::move(objects[k.second]));
        return out;
    }
    // The locale's collation key of a text: comparing keys bytewise orders the texts.
    std::string sortKey(const std::string& text) const;

    const std::string& localeIdentifier() const { return localeIdentifier_; }

    struct Impl;
    explicit UILocalizedIndexedCollation(const std::string& localeIdentifier);
    ~UILocalizedIndexedCollation();

private:
    std::string localeIdentifier_;
    std::vector<std::string> sectionTitles_;
    std::unique_ptr<Impl> impl_;
};
