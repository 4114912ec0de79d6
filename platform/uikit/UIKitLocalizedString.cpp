/*
 * Looks up the Japanese wording of an English text in a fixed table. The device's first preferred
 * language is cut to its primary part, and only "ja" reaches the table; otherwise the English text
 * is returned. Later preferences are not tried, so a list of French then Japanese gives English.
 */
#include "uikit/UIKitLocalizedString.h"

#include <string_view>
#include <unordered_map>

#include "foundation/Device.h"

namespace {
using Catalogue = std::unordered_map<std::string_view, std::string_view>;

// Built on the first call and kept for the process. Keys and values are views into string
// literals, which live as long as the program; an entry made from a temporary string would dangle.
// Keys match exactly, including case, so a changed English text at a caller silently loses its
// translation.
const Catalogue& japanese() {
    static const Catalogue texts = {
        // Bar button system items.
        {"Done", "完了"},
        {"Cancel", "キャンセル"},
        {"Edit", "編集"},
        {"Save", "保存"},
        {"Add", "追加"},
        {"Compose", "作成"},
        {"Reply", "返信"},
        {"Action", "アクション"},
        {"Organize", "整理"},
        {"Bookmarks", "ブックマーク"},
        {"Search", "検索"},
        {"Refresh", "更新"},
        {"Stop", "停止"},
        {"Camera", "カメラ"},
        {"Trash", "ゴミ箱"},
        {"Play", "再生"},
        {"Pause", "一時停止"},
        {"Rewind", "巻き戻し"},
        {"Fast Forward", "早送り"},
        {"Undo", "取り消す"},
        {"Redo", "やり直す"},
        {"Page Curl", "ページをめくる"},
        // Tab bar system items and the More list.
        {"More", "その他"},
        {"Configure", "カスタマイズ"},
        {"Favorites", "よく使う項目"},
        {"Featured", "おすすめ"},
        {"Top Rated", "トップレート"},
        {"Recents", "履歴"},
        {"Contacts", "連絡先"},
        {"History", "履歴"},
        {"Downloads", "ダウンロード"},
        {"Most Recent", "最新"},
        {"Most Viewed", "再生回数順"},
        // Navigation and tables.
        {"Back", "戻る"},
        {"Delete", "削除"},
        {"OK", "OK"},
        // Alerts, the access prompt and the share sheet.
        {"Don't Allow", "許可しない"},
        {"\xE2\x80\x9CQuillbook\xE2\x80\x9D Would Like to Access Your Contacts",
         "\xE2\x80\x9CQuillbook\xE2\x80\x9D" "が連絡先へのアクセスを求めています"},
        {"Login", "ログイン"},
        {"Password", "パスワード"},
        {"Mail", "メール"},
        {"Message", "メッセージ"},
        {"Copy", "コピー"},
        // The count-down picker's units.
        {"hour", "時間"},
        {"hours", "時間"},
        {"min", "分"},
    };
    return texts;
}

// "ja", "ja-JP", "ja_JP" -> "ja".
std::string_view primaryLanguage(std::string_view code) {
    // Without a separator find_first_of gives npos, and substr then keeps the whole code.
    return code.substr(0, code.find_first_of("-_"));
}
} // namespace

std::string UIKitLocalizedStringForLanguage(const std::string& english, const std::string& language) {
    if (primaryLanguage(language) != "ja") return english;
    const Catalogue& texts = japanese();
    // The miss is tested before it is dereferenced, so an unlisted text comes back unchanged.
    auto it = texts.find(english);
    return it == texts.end() ? english : std::string(it->second);
}

std::string UIKitLocalizedString(const std::string& english) {
    const auto& languages = Device::current().preferredLanguages();
    return languages.empty() ? english : UIKitLocalizedStringForLanguage(english, languages.front());
}
