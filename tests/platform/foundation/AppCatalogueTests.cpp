// The application's Japanese catalogue covers every text the application looks up by a literal
// key: the sources under app/ are read as they stand and each NSLocalizedString("...") key is
// looked up in the compiled catalogue of the build's bundle, as the application does.
#include <gtest/gtest.h>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <unicode/utf8.h>
#include "foundation/GettextCatalog.h"

namespace {

struct Token {
    enum Kind { Word, Text, Mark } kind;
    std::string text; // a string literal's value once its escapes are read
};

void appendUtf8(std::string& out, UChar32 c) {
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, c);
    out.append(bytes, size_t(length));
}

// The body of a string literal from `i` (just past its opening quote) to its closing quote,
// with the escapes the compiler reads; `i` ends past the closing quote.
std::string literalAt(const std::string& s, size_t& i) {
    std::string out;
    while (i < s.size() && s[i] != '"') {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i++];
            continue;
        }
        const char e = s[i + 1];
        i += 2;
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        case 'u':
        case 'U':
        case 'x': {
            const size_t width = e == 'u' ? 4 : e == 'U' ? 8 : 2;
            const unsigned long c = std::stoul(s.substr(i, width), nullptr, 16);
            i += width;
            if (e == 'x') out += char(c);
            else appendUtf8(out, UChar32(c));
            break;
        }
        default: out += e; break; // \" \\ \' \?
        }
    }
    ++i;
    return out;
}

// The tokens of a C++ source without its comments: words, string literals and single marks.
std::vector<Token> tokensOf(const std::string& s) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos) break;
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (c == '"') {
            ++i;
            tokens.push_back({Token::Text, literalAt(s, i)});
        } else if (c == '\'') { // a character literal: its '"' opens no string
            for (++i; i < s.size() && s[i] != '\''; ++i)
                if (s[i] == '\\') ++i;
            ++i;
            tokens.push_back({Token::Mark, "'"});
        } else if (std::isalnum((unsigned char)c) || c == '_') {
            size_t j = i;
            while (j < s.size() && (std::isalnum((unsigned char)s[j]) || s[j] == '_')) ++j;
            tokens.push_back({Token::Word, s.substr(i, j - i)});
            i = j;
        } else {
            if (!std::isspace((unsigned char)c)) tokens.push_back({Token::Mark, std::string(1, c)});
            ++i;
        }
    }
    return tokens;
}

// Every key of NSLocalizedString("...") (adjacent literals joined) with the files using it.
// A call whose key is worked out at run time is not a literal key and is left out.
std::map<std::string, std::set<std::string>> literalKeys(const std::filesystem::path& root) {
    std::map<std::string, std::set<std::string>> keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::vector<Token> t = tokensOf(buffer.str());
        for (size_t k = 0; k + 2 < t.size(); ++k) {
            if (t[k].kind != Token::Word || t[k].text != "NSLocalizedString" || t[k + 1].text != "(" ||
                t[k + 2].kind != Token::Text)
                continue;
            std::string key;
            size_t j = k + 2;
            for (; j < t.size() && t[j].kind == Token::Text; ++j) key += t[j].text;
            if (j < t.size() && t[j].kind == Token::Mark && (t[j].text == ")" || t[j].text == ","))
                keys[key].insert(std::filesystem::relative(entry.path(), root).string());
        }
    }
    return keys;
}

TEST(AppCatalogue, EveryLiteralKeyHasAJapaneseTranslation) {
    const std::string path = std::string(QB_BUNDLE_DIR) + "/locale/ja/LC_MESSAGES/quillbook.mo";
    const std::optional<GettextCatalog> japanese = GettextCatalog::load(path);
    ASSERT_TRUE(japanese.has_value()) << path;

    const auto keys = literalKeys(std::filesystem::path(QB_SOURCE_DIR) / "app");
    // Keys the reading must get right: one written as two literals, one with \u escapes.
    for (const char* known : {"App needs permission to access your contacts.\n Please go to iPhone Settings, then "
                              "Privacy > Contacts, turn on  this app.",
                              "\u201d?", "Past due"})
        EXPECT_TRUE(keys.count(known)) << "not found in the sources: " << known;

    std::string missing;
    for (const auto& [key, files] : keys) {
        if (japanese->translationFor(key)) continue;
        missing += "\n  \"" + key + "\" in";
        for (const std::string& f : files) missing += " " + f;
    }
    EXPECT_TRUE(missing.empty()) << "no entry in app/resources/locale/ja/quillbook.po for:" << missing;
}

} // namespace
