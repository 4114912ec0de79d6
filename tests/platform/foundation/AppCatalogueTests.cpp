// The application's Japanese catalogue covers every text the application looks up: the sources
// under app/ are read as they stand, each NSLocalizedString key is found, by its literal or, for a
// key worked out at run time, by tracing the tables, constants and calls it comes from, and is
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

struct Source {
    std::string path; // relative to the folder read
    std::vector<Token> t;
};

std::vector<Source> sourcesUnder(const std::filesystem::path& root) {
    std::vector<Source> sources;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        sources.push_back({std::filesystem::relative(entry.path(), root).string(), tokensOf(buffer.str())});
    }
    return sources;
}

bool isMark(const Token& t, const char* m) { return t.kind == Token::Mark && t.text == m; }

// Whether the word at `i` is a member named after `.` or `->`.
bool isMember(const std::vector<Token>& t, size_t i) {
    return i > 0 && (isMark(t[i - 1], ".") || (i > 1 && isMark(t[i - 1], ">") && isMark(t[i - 2], "-")));
}
bool opens(const Token& t) { return isMark(t, "(") || isMark(t, "[") || isMark(t, "{"); }
bool closes(const Token& t) { return isMark(t, ")") || isMark(t, "]") || isMark(t, "}"); }

// The index just past the bracket that closes the one at `i`.
size_t pastClosing(const std::vector<Token>& t, size_t i) {
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (opens(t[i])) ++depth;
        else if (closes(t[i]) && --depth == 0) return i + 1;
    }
    return t.size();
}

// The argument of a call, written back as one line: what a hand-traced call is listed by.
std::string spelled(const std::vector<Token>& t, size_t b, size_t e) {
    std::string out;
    for (size_t i = b; i < e; ++i) {
        if (i > b && t[i].kind == Token::Word && t[i - 1].kind == Token::Word) out += ' ';
        out += t[i].kind == Token::Text ? "\"" + t[i].text + "\"" : t[i].text;
    }
    return out;
}

// The texts a key worked out at run time can take, read from the same file the way a reader
// traces them: the literals of the expression itself (both arms of a ?:), and for each name in
// it, the table or constant of literals the name is declared with or assigned, the table a
// range-for takes it from, or the table of literals a function of that name returns. Names
// qualified with :: are looked up in every file. Absent when the key is joined or formatted at
// run time, or comes in as a parameter: such calls are traced by hand in handTraced().
class KeyTracer {
public:
    explicit KeyTracer(const std::vector<Source>& sources) : sources_(sources) {}

    std::optional<std::set<std::string>> valuesOf(const Source& s, size_t b, size_t e, int depth = 0) {
        std::set<std::string> values;
        if (depth > 3) return values;
        for (size_t i = b; i < e; ++i) {
            const Token& k = s.t[i];
            if (isMark(k, "+")) return std::nullopt;
            if (isMark(k, "[")) { // an index is no key
                i = pastClosing(s.t, i) - 1;
                continue;
            }
            if (k.kind == Token::Text) {
                std::string text = k.text; // adjacent literals are one
                while (i + 1 < e && s.t[i + 1].kind == Token::Text) text += s.t[++i].text;
                if (!text.empty()) values.insert(text);
                continue;
            }
            if (k.kind != Token::Word) continue;
            if (isMember(s.t, i)) continue;
            if (i + 1 < e && isMark(s.t[i + 1], "(")) {
                if (k.text == "stringWithFormat") return std::nullopt;
                insertAll(values, functionValues(k.text, depth + 1));
                i = pastClosing(s.t, i + 1) - 1; // a call's arguments are not keys
                continue;
            }
            const bool qualified = i > 1 && isMark(s.t[i - 1], ":") && isMark(s.t[i - 2], ":");
            if (qualified && i > 2 && s.t[i - 3].text == "std") continue; // a library name
            for (const Source& other : sources_)
                if (qualified || other.path == s.path) insertAll(values, nameValues(other, k.text, depth + 1));
        }
        return values;
    }

private:
    const std::vector<Source>& sources_;

    static void insertAll(std::set<std::string>& to, const std::optional<std::set<std::string>>& from) {
        if (from) to.insert(from->begin(), from->end());
    }

    // [b, e) holds literals only, in braces and with words (numbers, enumerators, constants)
    // between them: a table, not a computation.
    static bool isTable(const std::vector<Token>& t, size_t b, size_t e) {
        for (size_t i = b; i < e; ++i)
            if (isMark(t[i], "(") || isMark(t[i], "+") || isMark(t[i], "?")) return false;
        return true;
    }

    // The literals function `name` returns, where its body is a table of literals.
    std::set<std::string> functionValues(const std::string& name, int depth) {
        std::set<std::string> values;
        for (const Source& s : sources_)
            for (size_t i = 0; i + 1 < s.t.size(); ++i) {
                if (s.t[i].kind != Token::Word || s.t[i].text != name || !isMark(s.t[i + 1], "(")) continue;
                size_t j = pastClosing(s.t, i + 1);
                while (j < s.t.size() && s.t[j].kind == Token::Word && s.t[j].text == "const") ++j;
                if (j >= s.t.size() || !isMark(s.t[j], "{")) continue;
                const size_t end = pastClosing(s.t, j);
                if (isTable(s.t, j, end)) insertAll(values, valuesOf(s, j, end, depth));
            }
        return values;
    }

    std::set<std::string> nameValues(const Source& s, const std::string& name, int depth) {
        std::set<std::string> values;
        const std::vector<Token>& t = s.t;
        for (size_t i = 1; i + 1 < t.size(); ++i) {
            if (t[i].kind == Token::Word && t[i].text == "for" && isMark(t[i + 1], "(")) {
                rangeForValues(s, i + 1, name, depth, values);
                continue;
            }
            if (t[i].kind != Token::Word || t[i].text != name || isMember(t, i)) continue;
            size_t j = i + 1;
            if (isMark(t[j], "[")) j = pastClosing(t, j);
            if (j + 1 >= t.size()) continue;
            size_t from = j, end = j;
            if (isMark(t[j], "=") && !isMark(t[j + 1], "=") && !isMark(t[i - 1], "=") && !isMark(t[i - 1], "!") &&
                !isMark(t[i - 1], "<")) {
                from = j + 1; // `name = init;`, `name[] = {...};`
                for (int d = 0; end < t.size(); ++end) {
                    if (opens(t[end])) ++d;
                    else if (closes(t[end]) && --d < 0) break;
                    else if (d == 0 && (isMark(t[end], ";") || isMark(t[end], ","))) break;
                }
            } else if (isMark(t[j], "{") && (t[i - 1].kind == Token::Word || isMark(t[i - 1], ">"))) {
                end = pastClosing(t, j); // `Type name{...};`
            } else {
                continue;
            }
            // A table or constant; or the table a function call returns (`rows = table();`).
            const bool call = end == from + 3 && t[from].kind == Token::Word && isMark(t[from + 1], "(") &&
                              isMark(t[from + 2], ")");
            if (call || isTable(t, from, end)) insertAll(values, valuesOf(s, from, end, depth));
        }
        return values;
    }

    // `for (... name ... : range)`: the values of the range.
    void rangeForValues(const Source& s, size_t open, const std::string& name, int depth, std::set<std::string>& values) {
        const std::vector<Token>& t = s.t;
        const size_t close = pastClosing(t, open) - 1;
        bool named = false;
        for (size_t i = open + 1; i < close; ++i) {
            if (t[i].kind == Token::Word && t[i].text == name) named = true;
            if (isMark(t[i], ";")) return;
            if (isMark(t[i], ":") && !isMark(t[i + 1], ":") && !isMark(t[i - 1], ":")) {
                if (named) insertAll(values, valuesOf(s, i + 1, close, depth));
                return;
            }
        }
    }
};

struct Lookup {
    std::string file;     // relative to app/
    std::string argument; // as spelled() writes it
    std::optional<std::set<std::string>> traced;
};

// Every NSLocalizedString(...) call of the sources with the keys a reading of the sources finds
// for it: its literal key, or for a key worked out at run time, what KeyTracer traces.
std::vector<Lookup> lookupsIn(const std::vector<Source>& sources, const std::string& under) {
    KeyTracer tracer(sources);
    std::vector<Lookup> lookups;
    for (const Source& s : sources) {
        if (s.path.rfind(under, 0) != 0) continue;
        const std::vector<Token>& t = s.t;
        for (size_t k = 0; k + 2 < t.size(); ++k) {
            if (t[k].kind != Token::Word || t[k].text != "NSLocalizedString" || !isMark(t[k + 1], "(")) continue;
            const size_t end = pastClosing(t, k + 1) - 1;
            lookups.push_back({s.path.substr(under.size()), spelled(t, k + 2, end), tracer.valuesOf(s, k + 2, end)});
        }
    }
    return lookups;
}

// Calls whose keys the reading above cannot trace (a parameter, a key joined at run time), with
// where their keys come from: `from` is read in the call's own file as KeyTracer reads an
// argument, so a name in it stands for its table or constant there.
struct HandTraced {
    const char* file;
    const char* argument;
    const char* from;
};
const std::vector<HandTraced>& handTraced() {
    static const std::vector<HandTraced> calls{
        // Parameters, with what the calls in the same file pass.
        {"reminders/BV_ReminderListViewController.cpp", "warning", "{kLoadWarning, kAppearWarning}"},
        {"reminders/BV_ReminderListViewController.cpp", "title",
         "{\"Copy\", \"Delete\", \"Move\", \"All\", \"Paste Reminder\", \"Move Reminder\"}"},
        {"Classes/reminder/ReminderListViewController.cpp", "title",
         "{\"Copy/Paste\", \"Delete\", \"Move\", \"All\", \"Test\"}"},
        {"Classes/events/MoveEventTableViewController.cpp", "n==1?one:many",
         "{\"day\", \"days\", \"hour\", \"hours\", \"min\", \"mins\"}"},
        {"Classes/contacts/ViewForCell.cpp", "title", "{\"Assign\", \"Email\", \"SMS\"}"},
        {"Classes/duplicates/MergeEngine.cpp", "message",
         "{\"The merged contacts could not be saved; no contact was removed.\", \"The address book could not be saved.\"}"},
        // The stored contact date labels that MyUtilities::convertLabel shows in the user's language.
        {"Classes/MyUtilities+Contacts.cpp", "label", "{\"Anniversary\", \"Birthday\", \"Other\"}"},
        // Rows of tables of records.
        {"Classes/duplicates/DuplicateSetupTableViewController.cpp", "c.label", "rowCriteria()"},
        {"Classes/OtherAppsTableViewController.cpp", "app.titleKey",
         "{\"Tidy Calendar\", \"Group Texter\", \"Card Keeper\"}"},
        {"Classes/OtherAppsTableViewController.cpp", "app.descriptionKey",
         "{\"Finds the events that your calendars hold twice and removes the copies, and copies or moves many events "
         "between calendars at once.\", \"Sends one text message or e-mail to every member of a contact group, with "
         "templates and signatures kept on your device.\", \"Keeps a copy of your contacts as vCard files, one for each "
         "account, and mails them to you whenever you like.\"}"},
        // The support line: the label joined with the build's support address.
        {"Classes/InfoTableViewController.cpp", "std::string(\"Email Support: \")+AppIdentity::kSupportAddress",
         "{\"Email Support: support@quillbook.example\"}"},
        // Store and home page addresses: looked up so that a language may give a page of its
        // own; without an entry the address itself is used.
        {"Classes/OtherAppsTableViewController.cpp", "addressKey", ""},
        {"Classes/InfoTableViewController.cpp", "homePageAddressKey", ""},
        {"Classes/InfoViewController.cpp", "std::string(\"mailto:\")+AppIdentity::kSupportAddress", ""},
        // The linked-cards sheet's title: the sentence with the localized option put in, then
        // looked up as a whole; its key is checked in LinkedCardsPromptHasAJapaneseTranslation.
        {"Classes/duplicates/MergeDetailContactTableViewController.cpp",
         "stringWithFormat(\"Please turn on '%@' Option to merge linked cards\",option)", ""},
    };
    return calls;
}

std::set<std::string> tracedByHand(KeyTracer& tracer, const std::vector<Source>& sources, const HandTraced& call) {
    for (const Source& s : sources) {
        if (s.path != "app/" + std::string(call.file)) continue;
        Source withFrom = s;
        const size_t b = withFrom.t.size();
        for (Token& k : tokensOf(call.from)) withFrom.t.push_back(std::move(k));
        return tracer.valuesOf(withFrom, b, withFrom.t.size()).value_or(std::set<std::string>{});
    }
    return {};
}

struct Keys {
    std::map<std::string, std::set<std::string>> files; // key -> files looking it up
    std::vector<std::string> untraced;                   // calls neither traced nor listed
    std::vector<std::string> staleListings;              // listed calls that are no longer there
};

Keys appKeys() {
    const std::filesystem::path root(QB_SOURCE_DIR);
    std::vector<Source> sources = sourcesUnder(root / "app");
    for (Source& s : sources) s.path = "app/" + s.path;
    // The identity constants the build writes (support address, web page).
    for (Source& s : sourcesUnder(std::filesystem::path(QB_BINARY_DIR) / "generated")) {
        s.path = "generated/" + s.path;
        sources.push_back(std::move(s));
    }
    KeyTracer tracer(sources);
    Keys keys;
    std::set<std::pair<std::string, std::string>> listedSeen;
    for (const Lookup& call : lookupsIn(sources, "app/")) {
        const HandTraced* listed = nullptr;
        for (const HandTraced& h : handTraced())
            if (call.file == h.file && call.argument == h.argument) listed = &h;
        if (listed) {
            listedSeen.insert({listed->file, listed->argument});
            for (const std::string& key : tracedByHand(tracer, sources, *listed)) keys.files[key].insert(call.file);
        } else if (call.traced && !call.traced->empty()) {
            for (const std::string& key : *call.traced) keys.files[key].insert(call.file);
        } else {
            keys.untraced.push_back(call.file + ": NSLocalizedString(" + call.argument + ")");
        }
    }
    for (const HandTraced& h : handTraced())
        if (!listedSeen.count({h.file, h.argument})) keys.staleListings.push_back(std::string(h.file) + ": " + h.argument);
    return keys;
}

std::optional<GettextCatalog> japaneseCatalogue() {
    return GettextCatalog::load(std::string(QB_BUNDLE_DIR) + "/locale/ja/LC_MESSAGES/quillbook.mo");
}

TEST(AppCatalogue, EveryKeyTheSourcesCanLookUpHasAJapaneseTranslation) {
    const std::optional<GettextCatalog> japanese = japaneseCatalogue();
    ASSERT_TRUE(japanese.has_value());

    const Keys keys = appKeys();
    // Keys the reading must get right: one written as two literals, one with \u escapes, and
    // keys reaching the lookup through a ?:, a table, a range-for, a function's returned table,
    // a lambda's parameter and a constant joined with the build's support address.
    for (const char* known : {"App needs permission to access your contacts.\n Please go to iPhone Settings, then "
                              "Privacy > Contacts, turn on  this app.",
                              "\u201d?", "Past due", "backward: ", "Yearly", "last", "Weekly", "Higth",
                              "\n6.    Swipe to Delete:  To keep a duplicate as it is and remove it from the merge.",
                              "iPhone & Mobile", "Instant Message", "Move Reminder", "mins",
                              "Email Support: support@quillbook.example"})
        EXPECT_TRUE(keys.files.count(known)) << "not found in the sources: " << known;
    for (const char* notAKey : {"Cell", "tidycalendar.png", ""})
        EXPECT_FALSE(keys.files.count(notAKey)) << "taken for a key: " << notAKey;

    std::string untraced;
    for (const std::string& call : keys.untraced) untraced += "\n  " + call;
    EXPECT_TRUE(untraced.empty()) << "keys not traceable from the sources; list them in handTraced():" << untraced;
    std::string stale;
    for (const std::string& call : keys.staleListings) stale += "\n  " + call;
    EXPECT_TRUE(stale.empty()) << "handTraced() lists calls that are gone:" << stale;

    std::string missing;
    for (const auto& [key, files] : keys.files) {
        if (japanese->translationFor(key)) continue;
        missing += "\n  \"" + key + "\" in";
        for (const std::string& f : files) missing += " " + f;
    }
    EXPECT_TRUE(missing.empty()) << "no entry in app/resources/locale/ja/quillbook.po for:" << missing;
}

// The platform's screens look their texts up in tables of their own (the address-book screens,
// the event screens, the composers), never in the application's catalogue: a platform screen
// reading it would show what the application means by a word ("First" as a position) or
// English where the application has no entry. Only the lookup's own definition names it.
TEST(AppCatalogue, NoPlatformScreenReadsTheApplicationsCatalogue) {
    std::vector<Source> sources = sourcesUnder(std::filesystem::path(QB_SOURCE_DIR) / "platform");
    ASSERT_GT(sources.size(), 100u);
    std::string readers;
    for (const Lookup& call : lookupsIn(sources, ""))
        if (call.file != "foundation/NSBundle.h") readers += "\n  platform/" + call.file + ": NSLocalizedString(" + call.argument + ")";
    EXPECT_TRUE(readers.empty()) << "platform code reading the application's catalogue:" << readers;
}

// The sheet's title is the English sentence with the localized option name in it, looked up as
// a whole: the Japanese key holds the Japanese option name.
TEST(AppCatalogue, LinkedCardsPromptHasAJapaneseTranslation) {
    const std::optional<GettextCatalog> japanese = japaneseCatalogue();
    ASSERT_TRUE(japanese.has_value());
    const std::string* option = japanese->translationFor("Delete linked cards");
    ASSERT_TRUE(option);
    const std::string key = "Please turn on '" + *option + "' Option to merge linked cards";
    const std::string* sentence = japanese->translationFor(key);
    ASSERT_TRUE(sentence) << key;
    EXPECT_NE(sentence->find(*option), std::string::npos) << *sentence;
}

} // namespace
