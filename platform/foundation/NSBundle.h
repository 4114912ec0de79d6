#pragma once
// The application bundle: a folder of resources (images, documents, interface data, compiled
// catalogues under locale/<lang>/LC_MESSAGES/quillbook.mo). Found through QUILLBOOK_BUNDLE,
// else the build's bundle folder.
#include <memory>
#include <optional>
#include <string>

class NSBundle {
public:
    static NSBundle& mainBundle();
    const std::string& resourcePath() const { return path_; }
    void setResourcePath(const std::string& p);
    // pathForResource:ofType: searches the folder of the device's first preferred language
    // ("ja.lproj"; "ja-JP" tries ja-JP, ja_JP, then ja), then the bundle root, then its other
    // subfolders (never another language's .lproj folder); absent when missing.
    std::optional<std::string> pathForResourceOfType(const std::string& name,
                                                     const std::string& type) const;
    // The translation of `key` in the catalogue of the device's first preferred language
    // ("ja-JP" looks in ja-JP, ja_JP, then ja); `value` (or the key when value is empty) when
    // there is none. `table` names the catalogue ("quillbook" when empty).
    std::string localizedStringForKeyValueTable(const std::string& key,
                                                const std::string& value = "",
                                                const std::string& table = "") const;
private:
    NSBundle();
    std::string path_;
    struct Cache;
    std::shared_ptr<Cache> cache_;
};

inline std::string NSLocalizedString(const std::string& key, const std::string& comment = "") {
    (void)comment;
    return NSBundle::mainBundle().localizedStringForKeyValueTable(key);
}
