#pragma once
// A compiled gettext catalogue (.mo file) read into memory: message id -> translation.
// Contexts ("ctxt\x04id") are kept as they are stored; for plural entries the singular id maps
// to the first form.
#include <optional>
#include <string>
#include <unordered_map>

class GettextCatalog {
public:
    // Absent when the file is missing or is not a well-formed catalogue.
    static std::optional<GettextCatalog> load(const std::string& path);
    static std::optional<GettextCatalog> parse(const std::string& bytes);

    // The translation, or null when the catalogue has none (or an empty one).
    const std::string* translationFor(const std::string& key) const;
    size_t size() const { return messages_.size(); }

private:
    std::unordered_map<std::string, std::string> messages_;
};
