#include "foundation/GettextCatalog.h"

#include <cstdint>
#include "foundation/NSFileManager.h"

// The file: a header of 32-bit words (magic 0x950412de in the writer's byte order, revision,
// number of strings N, offset of the table of originals, offset of the table of translations,
// hash table size and offset), then two tables of N (length, offset) pairs pointing at
// NUL-terminated strings. The hash table is not needed to read everything into a map.
std::optional<GettextCatalog> GettextCatalog::parse(const std::string& bytes) {
    const size_t size = bytes.size();
    if (size < 28) return std::nullopt;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    auto le = [&](size_t at) {
        return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 |
               (uint32_t)b[at + 3] << 24;
    };
    bool bigEndian;
    if (le(0) == 0x950412deu) bigEndian = false;
    else if (le(0) == 0xde120495u) bigEndian = true;
    else return std::nullopt;
    auto word = [&](size_t at) -> uint32_t {
        const uint32_t w = le(at);
        return bigEndian ? __builtin_bswap32(w) : w;
    };
    // Major revisions other than 0 and 1 may change the layout.
    if ((word(4) >> 16) > 1) return std::nullopt;
    const uint64_t count = word(8), originals = word(12), translations = word(16);
    if (originals + count * 8 > size || translations + count * 8 > size) return std::nullopt;

    // A string (length, offset) entry; absent when it points outside the file.
    auto entry = [&](uint64_t table, uint64_t i) -> std::optional<std::string> {
        const uint64_t len = word(table + i * 8), off = word(table + i * 8 + 4);
        if (off + len > size) return std::nullopt;
        return std::string(bytes.data() + off, len);
    };

    GettextCatalog catalog;
    catalog.messages_.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        auto id = entry(originals, i);
        auto text = entry(translations, i);
        if (!id || !text) return std::nullopt;
        if (id->empty()) continue; // the header entry
        // Plural entries: "singular\0plural" -> "form0\0form1...".
        if (size_t nul = id->find('\0'); nul != std::string::npos) id->resize(nul);
        if (size_t nul = text->find('\0'); nul != std::string::npos) text->resize(nul);
        if (!text->empty()) catalog.messages_.emplace(std::move(*id), std::move(*text));
    }
    return catalog;
}

std::optional<GettextCatalog> GettextCatalog::load(const std::string& path) {
    auto bytes = NSFileManager::defaultManager().contentsAtPath(path);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

const std::string* GettextCatalog::translationFor(const std::string& key) const {
    auto it = messages_.find(key);
    return it == messages_.end() ? nullptr : &it->second;
}
