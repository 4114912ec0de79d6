/*
 * Translates the English texts of the event screens, which serve as their own keys. A lookup takes
 * the device's first preferred language: only Japanese has a catalogue here, other languages get
 * the English text back, and a key the catalogue lacks goes on to UIKit's texts.
 * EventKitUILocalizedFormat translates the pattern first and fills in the arguments afterwards.
 */
#include "eventkitui/EventKitUILocalizedString.h"

#include <string_view>
#include <unordered_map>

#include "foundation/Device.h"
#include "uikit/UIKitLocalizedString.h"

namespace {
using Catalogue = std::unordered_map<std::string_view, std::string_view>;

const Catalogue& japanese() {
    // Keys match byte for byte, so "all-day" and "All-day" are separate entries. The views point
    // at string literals, which live as long as the program. A translation has to keep the
    // placeholders in the English order, as they are filled from left to right.
    static const Catalogue texts = {
        // The viewer.
        {"Event Details", "イベントの詳細"},
        {"all-day", "終日"},
        {"from %@ to %@", "%@から%@まで"},
        {"from %@", "開始: %@"},
        {"to %@", "終了: %@"},
        {"Repeat", "繰り返し"},
        {"Alert", "通知"},
        {"Calendar", "カレンダー"},
        {"URL", "URL"},
        {"Notes", "メモ"},
        {"Delete Event", "イベントを削除"},
        // The editor.
        {"New Event", "新規イベント"},
        {"Edit Event", "イベントを編集"},
        {"Title", "タイトル"},
        {"Location", "場所"},
        {"All-day", "終日"},
        {"Starts", "開始"},
        {"Ends", "終了"},
        {"Never", "しない"},
        {"Every Day", "毎日"},
        {"Every Week", "毎週"},
        {"Every 2 Weeks", "隔週"},
        {"Every Month", "毎月"},
        {"Every Year", "毎年"},
        {"Custom", "カスタム"},
        {"None", "なし"},
        {"At time of event", "イベント発生時"},
        {"5 minutes before", "5分前"},
        {"15 minutes before", "15分前"},
        {"30 minutes before", "30分前"},
        {"1 hour before", "1時間前"},
        {"2 hours before", "2時間前"},
        {"1 day before", "1日前"},
        {"2 days before", "2日前"},
        {"1 minute before", "1分前"},
        {"1 minute after", "1分後"},
        {"1 hour after", "1時間後"},
        {"1 day after", "1日後"},
        {"%@ minutes before", "%@分前"},
        {"%@ minutes after", "%@分後"},
        {"%@ hours before", "%@時間前"},
        {"%@ hours after", "%@時間後"},
        {"%@ days before", "%@日前"},
        {"%@ days after", "%@日後"},
        {"Save for this event only", "このイベントのみ保存"},
        {"Save for future events", "今後のイベントすべてに保存"},
        {"Delete This Event Only", "このイベントのみ削除"},
        {"Delete All Future Events", "今後のイベントすべてを削除"},
        {"Are you sure you want to delete this event?", "このイベントを削除してもよろしいですか?"},
        {"This is a repeating event.", "これは繰り返しイベントです。"},
        {"Cannot Save Event", "イベントを保存できません"},
        {"Cannot Delete Event", "イベントを削除できません"},
        {"The start date must be before the end date.", "開始日は終了日より前にしてください。"},
        // The calendar chooser.
        {"Calendars", "カレンダー"},
        {"Lists", "リスト"},
    };
    return texts;
}

// "ja-JP" and "ja_JP" both give "ja"; with no separator find_first_of returns npos and substr
// keeps the whole code.
std::string_view primaryLanguage(std::string_view code) { return code.substr(0, code.find_first_of("-_")); }
} // namespace

std::string EventKitUILocalizedStringForLanguage(const std::string& english, const std::string& language) {
    if (primaryLanguage(language) != "ja") return english;
    const Catalogue& texts = japanese();
    auto it = texts.find(english);
    // "Cancel" and "OK", for example, are not in the catalogue and take the UIKit path.
    return it == texts.end() ? UIKitLocalizedStringForLanguage(english, language) : std::string(it->second);
}

std::string EventKitUILocalizedString(const std::string& english) {
    const auto& languages = Device::current().preferredLanguages();
    // Later languages are not tried: with "fr" before "ja" the text stays English.
    return languages.empty() ? english : EventKitUILocalizedStringForLanguage(english, languages.front());
}

std::string EventKitUILocalizedFormat(const std::string& english, const std::vector<std::string>& arguments) {
    const std::string pattern = EventKitUILocalizedString(english);
    std::string out;
    size_t next = 0, at = 0;
    for (size_t found; (found = pattern.find("%@", at)) != std::string::npos; at = found + 2) {
        out.append(pattern, at, found - at);
        // A placeholder without an argument vanishes, and surplus arguments are ignored. The
        // search runs over pattern, so a "%@" inside an argument stays as it is. In Japanese,
        // "from %@ to %@" with 09:00 and 10:00 gives "09:00から10:00まで".
        if (next < arguments.size()) out += arguments[next++];
    }
    out.append(pattern, at, std::string::npos);
    return out;
}
