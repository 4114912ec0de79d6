/*
 * Translates a text through a fixed Japanese table when the first preferred language is Japanese,
 * and passes a text the table lacks to UIKit's lookup. For any other language, or when no language
 * is set, the English text comes back unchanged without UIKit being asked. The table is built on
 * first use and only read afterwards.
 */
#include "addressbookui/AddressBookUILocalizedString.h"

#include <string_view>
#include <unordered_map>

#include "foundation/Device.h"
#include "uikit/UIKitLocalizedString.h"

namespace {
using Catalogue = std::unordered_map<std::string_view, std::string_view>;

const Catalogue& japanese() {
    static const Catalogue texts = {
        // The new-person screen: its fields and sections.
        {"New Contact", "新規連絡先"}, {"First", "名"},       {"Last", "姓"},
        {"Company", "会社"},           {"Job Title", "役職"}, {"Street", "番地"},
        {"City", "市区町村"},          {"ZIP", "郵便番号"},   {"Country", "国"},
        {"Note", "メモ"},              {"Phone", "電話"},     {"E-mail", "メール"},
        {"URL", "URL"},                {"Address", "住所"},
        // The person viewer and the people picker.
        {"Info", "情報"},              {"No Name", "名前なし"}, {"Send Message", "メッセージを送信"},
        {"All Contacts", "すべての連絡先"},
    };
    return texts;
}

// Cuts the code at its first hyphen or underscore, so "ja-JP" and "ja_JP" both give "ja"; a code
// with neither is kept whole.
std::string_view primaryLanguage(std::string_view code) { return code.substr(0, code.find_first_of("-_")); }
} // namespace

std::string AddressBookUILocalizedStringForLanguage(const std::string& english, const std::string& language) {
    if (primaryLanguage(language) != "ja") return english;
    const Catalogue& texts = japanese();
    auto it = texts.find(english);
    return it == texts.end() ? UIKitLocalizedStringForLanguage(english, language) : std::string(it->second);
}

std::string AddressBookUILocalizedString(const std::string& english) {
    const auto& languages = Device::current().preferredLanguages();
    return languages.empty() ? english : AddressBookUILocalizedStringForLanguage(english, languages.front());
}
