/*
 * Finds a composer text by its English wording, for the first of the device's preferred languages.
 * Japanese is looked up in the table here and then in UIKit's; for other languages the English
 * text is returned as it came.
 */
#include "messageui/MessageUILocalizedString.h"

#include <string_view>
#include <unordered_map>

#include "foundation/Device.h"
#include "uikit/UIKitLocalizedString.h"

namespace {
using Catalogue = std::unordered_map<std::string_view, std::string_view>;

const Catalogue& japanese() {
    // Built once, on the first call; the views point at string literals, which last as long as the
    // program.
    static const Catalogue texts = {
        {"New Message", "新規メッセージ"},
        {"To:", "宛先:"},
        {"Cc:", "Cc:"},
        {"Bcc:", "Bcc:"},
        {"Subject:", "件名:"},
        {"Send", "送信"},
        {"Delete Draft", "下書きを削除"},
        {"Save Draft", "下書きを保存"},
        {"Invalid Address", "無効なアドレス"},
        {"\"%@\" is not a valid e-mail address.", "“%@”は有効なメールアドレスではありません。"},
        {"Cannot Send Mail", "メールを送信できません"},
        {"Cannot Save Draft", "下書きを保存できません"},
        {"bytes", "バイト"},
    };
    return texts;
}

// "ja-JP" and "ja_JP" both give "ja"; a code with no separator comes back whole, since substr
// accepts npos as its length.
std::string_view primaryLanguage(std::string_view code) { return code.substr(0, code.find_first_of("-_")); }
} // namespace

std::string MessageUILocalizedStringForLanguage(const std::string& english, const std::string& language) {
    if (primaryLanguage(language) != "ja") return english;
    const Catalogue& texts = japanese();
    auto it = texts.find(english);
    return it == texts.end() ? UIKitLocalizedStringForLanguage(english, language) : std::string(it->second);
}

std::string MessageUILocalizedString(const std::string& english) {
    const auto& languages = Device::current().preferredLanguages();
    return languages.empty() ? english : MessageUILocalizedStringForLanguage(english, languages.front());
}
