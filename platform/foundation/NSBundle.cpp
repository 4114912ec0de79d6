/*
 * Finds resource files under one root folder and translates interface strings from gettext
 * catalogues below it. Both look-ups start from the device's first preferred language, turned into
 * a short list of folder names to try. A resource search goes on to the root and its subfolders,
 * while a translation ends in the caller's fallback text. Catalogues are read on first use and
 * kept in a cache keyed by file path, which a change of root empties.
 */
#include "foundation/NSBundle.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>
#include "foundation/Device.h"
#include "foundation/GettextCatalog.h"
#include "foundation/NSFileManager.h"

#ifndef QB_BUNDLE_DIR
#define QB_BUNDLE_DIR "bundle"
#endif

namespace fs = std::filesystem;

struct NSBundle::Cache {
    // Held through loading and searching as well as clearing, because a translation is read
    // through a pointer into the map's value and must be copied out before the map can change.
    std::mutex lock;
    // Catalogues by file path; a missing or broken file is remembered as absent.
    std::map<std::string, std::optional<GettextCatalog>> catalogues;
};

NSBundle::NSBundle() : cache_(std::make_shared<Cache>()) {
    const char* env = getenv("QUILLBOOK_BUNDLE");
    // An unset variable and an empty one both fall back to the folder fixed at build time.
    path_ = env && *env ? env : QB_BUNDLE_DIR;
}

NSBundle& NSBundle::mainBundle() {
    // Not deleted, so code that runs while the program exits can still use it.
    static auto* bundle = new NSBundle();
    return *bundle;
}

void NSBundle::setResourcePath(const std::string& p) {
    std::lock_guard<std::mutex> g(cache_->lock);
    path_ = p;
    // Clearing also drops the remembered misses, so a file that was absent before is looked for
    // again.
    cache_->catalogues.clear();
}

namespace {

// "ja-JP" is looked for as ja-JP, ja_JP, then ja.
std::vector<std::string> languageCandidates(const std::string& lang) {
    // The exact spelling goes first and the bare language last: "zh-Hant-TW" gives zh-Hant-TW,
    // zh_Hant_TW and zh, while "ja" gives itself alone.
    std::vector<std::string> candidates{lang};
    std::string underscored = lang;
    for (char& c : underscored)
        if (c == '-') c = '_';
    if (underscored != lang) candidates.push_back(underscored);
    if (size_t cut = underscored.find('_'); cut != std::string::npos)
        candidates.push_back(underscored.substr(0, cut));
    return candidates;
}

bool isLocalizationFolder(const fs::path& folder) { return folder.extension() == ".lproj"; }

} // namespace

std::optional<std::string> NSBundle::pathForResourceOfType(const std::string& name,
                                                           const std::string& type) const {
    if (name.empty()) return std::nullopt;
    const std::string file = type.empty() ? name : name + "." + type;
    auto& fm = NSFileManager::defaultManager();
    bool isDir = false;
    auto isFile = [&](const std::string& p) { return fm.fileExistsAtPathIsDirectory(p, &isDir) && !isDir; };
    // The first preferred language's localized copy comes before the bundle's own.
    const auto& languages = Device::current().preferredLanguages();
    if (!languages.empty())
        for (const auto& lang : languageCandidates(languages.front())) {
            const std::string localized = path_ + "/" + lang + ".lproj/" + file;
            if (isFile(localized)) return localized;
        }
    const std::string root = path_ + "/" + file;
    if (isFile(root)) return root;
    // A name that carries its own folder is tried in the places above and not hunted for deeper.
    if (file.find('/') != std::string::npos) return std::nullopt;
    // Breadth first, folders in name order: the shallowest match wins, the same one each time.
    // Other languages' folders are not searched.
    std::deque<fs::path> folders{fs::path(path_)};
    while (!folders.empty()) {
        const fs::path folder = folders.front();
        folders.pop_front();
        // A folder that cannot be opened leaves the list of subfolders empty, and the search goes
        // on with the next one in the queue.
        std::error_code ec;
        std::vector<fs::path> subfolders;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && !isLocalizationFolder(it->path())) subfolders.push_back(it->path());
        std::sort(subfolders.begin(), subfolders.end());
        for (const auto& sub : subfolders) {
            const fs::path candidate = sub / file;
            if (fs::is_regular_file(candidate, ec)) return candidate.string();
            folders.push_back(sub);
        }
    }
    return std::nullopt;
}

std::string NSBundle::localizedStringForKeyValueTable(const std::string& key,
                                                      const std::string& value,
                                                      const std::string& table) const {
    const std::string& fallback = value.empty() ? key : value;
    const auto& languages = Device::current().preferredLanguages();
    if (languages.empty() || key.empty()) return fallback;
    const std::vector<std::string> candidates = languageCandidates(languages.front());

    const std::string domain = table.empty() ? "quillbook" : table;
    // Taken before path_ is read, so the cache key and the cache belong to the same root.
    std::lock_guard<std::mutex> g(cache_->lock);
    for (const auto& candidate : candidates) {
        const std::string path = path_ + "/locale/" + candidate + "/LC_MESSAGES/" + domain + ".mo";
        auto it = cache_->catalogues.find(path);
        if (it == cache_->catalogues.end())
            it = cache_->catalogues.emplace(path, GettextCatalog::load(path)).first;
        // A missing ja_JP catalogue passes the question on to ja, but one that exists and lacks
        // the key does not.
        if (!it->second) continue;
        // The language has a catalogue: its answer stands, translated or not.
        const std::string* text = it->second->translationFor(key);
        return text ? *text : fallback;
    }
    return fallback;
}
