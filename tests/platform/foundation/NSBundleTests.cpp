// The bundle: finding resources and translating texts from compiled catalogues.
#include <gtest/gtest.h>
#include <cstdlib>
#include "foundation/Device.h"
#include "foundation/GettextCatalog.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "support/TemporaryFolder.h"

namespace {

// Checks how the main bundle translates texts and finds resource files, using a temporary folder
// as its resource path. Catalogues are written as gettext source such as the text below, compiled
// with msgfmt into the folder, and then read through the bundle or directly by GettextCatalog.
// Results depend on two pieces of shared state, the bundle's resource path and the current
// device's preferred languages, which the fixture puts back or replaces around each test. The
// entries below cover a plain text, a format, an empty translation, a context and a plural.
const char* const kJapanese = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=1; plural=0;\n"

msgid "Delete"
msgstr "削除"

msgid "Merge %d contacts?"
msgstr "%d件の連絡先を結合しますか?"

msgid "Untranslated"
msgstr ""

msgctxt "button"
msgid "Open"
msgstr "開く"

msgid "One duplicate"
msgid_plural "%d duplicates"
msgstr[0] "%d件の重複"
)";

// Compiles `po` with msgfmt into the bundle's catalogue for `lang`.
void compileCatalogue(const TemporaryFolder& bundle, const std::string& lang,
                      const std::string& po, const char* extraFlags = "") {
    const std::string source = bundle.write("src/" + lang + ".po", po);
    const std::string target = bundle.file("locale/" + lang + "/LC_MESSAGES/quillbook.mo");
    // Brings the LC_MESSAGES folder into being, because msgfmt does not create the folders of its
    // output file.
    bundle.write("locale/" + lang + "/LC_MESSAGES/.keep", "");
    // The single quotes keep a path with spaces in one piece for the shell.
    const std::string cmd =
        std::string("msgfmt ") + extraFlags + " -o '" + target + "' '" + source + "'";
    // A failed ASSERT leaves just this helper; the calling test is marked as failed but carries
    // on.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

class NSBundleTest : public testing::Test {
protected:
    void SetUp() override {
        // The main bundle is shared by all tests in the program, so its real path is remembered
        // here and put back in TearDown.
        saved = bundle().resourcePath();
        bundle().setResourcePath(dir.path());
        Device::useTemporaryFolder();
    }
    void TearDown() override {
        bundle().setResourcePath(saved);
        Device::useTemporaryFolder();
    }
    static NSBundle& bundle() { return NSBundle::mainBundle(); }
    TemporaryFolder dir;
    std::string saved;
};

TEST_F(NSBundleTest, TextsFollowTheFirstPreferredLanguage) {
    compileCatalogue(dir, "ja", kJapanese);
    struct Case {
        std::vector<std::string> languages;
        const char* key;
        const char* value;
        std::string expected;
    };
    // An empty value means no fallback, so an unknown key comes back itself. A compiled catalogue
    // stores a context and its text as one key joined by the byte 4, which is why "button\x04Open"
    // matches and plain "Open" does not. The escape ends before the O, as that is no hexadecimal
    // digit.
    const std::vector<Case> cases = {
        {{"ja"}, "Delete", "", "削除"},
        {{"ja-JP", "en"}, "Delete", "", "削除"},            // region falls back to language
        {{"ja_JP"}, "Merge %d contacts?", "", "%d件の連絡先を結合しますか?"},
        {{"ja"}, "One duplicate", "", "%d件の重複"},         // plural entry, first form
        {{"ja"}, "button\x04Open", "", "開く"},              // with its context
        {{"ja"}, "Open", "", "Open"},                        // context differs: no match
        {{"ja"}, "Untranslated", "", "Untranslated"},
        {{"ja"}, "Never seen", "", "Never seen"},
        {{"ja"}, "Never seen", "Fallback", "Fallback"},
        {{"en", "ja"}, "Delete", "", "Delete"},              // no English catalogue: the key
        {{"fr"}, "Delete", "", "Delete"},
    };
    for (const Case& c : cases) {
        // The catalogue in use has to follow the device's languages at each lookup; nothing else
        // is reset between cases.
        Device::current().setPreferredLanguages(c.languages);
        EXPECT_EQ(bundle().localizedStringForKeyValueTable(c.key, c.value), c.expected)
            << c.languages.front() << " " << c.key;
    }
    Device::current().setPreferredLanguages({"ja"});
    EXPECT_EQ(NSLocalizedString("Delete"), "削除");
    EXPECT_EQ(bundle().localizedStringForKeyValueTable("Delete", "", "other"), "Delete")
        << "another table has no catalogue";
}

TEST_F(NSBundleTest, CataloguesOfEitherByteOrderRead) {
    // A compiled catalogue may hold its numbers in either byte order, and its first four bytes
    // tell which. Both files must give the same text on any machine.
    for (const char* order : {"--endianness=little", "--endianness=big"}) {
        TemporaryFolder other;
        compileCatalogue(other, "ja", kJapanese, order);
        auto catalog = GettextCatalog::load(other.file("locale/ja/LC_MESSAGES/quillbook.mo"));
        ASSERT_TRUE(catalog.has_value()) << order;
        ASSERT_NE(catalog->translationFor("Delete"), nullptr) << order;
        EXPECT_EQ(*catalog->translationFor("Delete"), "削除") << order;
    }
}

TEST_F(NSBundleTest, DamagedCataloguesAreRefusedAndTheKeyIsShown) {
    compileCatalogue(dir, "ja", kJapanese);
    const std::string path = dir.file("locale/ja/LC_MESSAGES/quillbook.mo");
    const std::string good = *NSFileManager::defaultManager().contentsAtPath(path);
    // Shows that the undamaged bytes parse, so each refusal below is due to the damage.
    ASSERT_TRUE(GettextCatalog::parse(good).has_value());
    std::string badOffset = good;
    // Bytes 16 to 19 of the header hold the offset of the translations. With these two changed it
    // reads, in little-endian order, as more than two billion, far beyond the file.
    badOffset[16] = '\xff'; // the table of translations points past the end
    badOffset[19] = '\x7f';
    std::string badMagic = good;
    badMagic[0] = 'X';
    // The first sample ends inside the 28-byte header, the second loses the end of its texts, and
    // the last is empty.
    for (const std::string& bad : {good.substr(0, 20), good.substr(0, good.size() - 30),
                                   badOffset, badMagic, std::string()}) {
        EXPECT_FALSE(GettextCatalog::parse(bad).has_value()) << bad.size();
    }
    // The same damage seen from the bundle: half a catalogue must act like none, and the key is
    // shown.
    dir.write("locale/ja/LC_MESSAGES/quillbook.mo", good.substr(0, good.size() / 2));
    bundle().setResourcePath(dir.path()); // forget the good one read before
    Device::current().setPreferredLanguages({"ja"});
    EXPECT_EQ(bundle().localizedStringForKeyValueTable("Delete"), "Delete");
}

TEST_F(NSBundleTest, ResourcesAreFoundAtTheRootOrTheShallowestSubfolder) {
    dir.write("Help.html", "root");
    dir.write("images/b/icon.png", "deep");
    // In order of names, images/b/icon.png comes before images/icon.png, so a search that took the
    // first match by name would find the deeper file.
    dir.write("images/icon.png", "shallow");
    dir.write("docs/guide.pdf", "guide");
    dir.write("docs/Help.html", "not the root one");
    struct Case {
        const char* name;
        const char* type;
        std::optional<std::string> expected;
    };
    // A file at the root wins over one in docs. The type may be part of the name, as in
    // "guide.pdf", and a name with folders, "images/b/icon", picks exactly that file although a
    // shallower icon exists.
    for (const Case& c : {Case{"Help", "html", dir.file("Help.html")},
                          Case{"icon", "png", dir.file("images/icon.png")},
                          Case{"guide.pdf", "", dir.file("docs/guide.pdf")},
                          Case{"images/b/icon", "png", dir.file("images/b/icon.png")},
                          Case{"missing", "png", std::nullopt},
                          Case{"images", "", std::nullopt}}) // a folder is not a resource
        EXPECT_EQ(bundle().pathForResourceOfType(c.name, c.type), c.expected) << c.name;
}

TEST_F(NSBundleTest, TheFirstPreferredLanguagesCopyComesBeforeTheBundlesOwn) {
    dir.write("welcome.txt", "root");
    dir.write("ja.lproj/welcome.txt", "ja");
    dir.write("de.lproj/only-german.txt", "de");
    dir.write("fr.lproj/welcome.txt", "fr");
    struct Case {
        std::vector<std::string> languages;
        const char* name;
        std::optional<std::string> expected;
    };
    // "ja-JP" finds ja.lproj by its language part. For "en" and "it", which have no folder here,
    // the search goes on to the root copy, and Japanese as second choice is not tried.
    for (const Case& c : {Case{{"ja"}, "welcome", dir.file("ja.lproj/welcome.txt")},
                          Case{{"ja-JP", "fr"}, "welcome", dir.file("ja.lproj/welcome.txt")},
                          Case{{"en", "ja"}, "welcome", dir.file("welcome.txt")},   // only the first
                          Case{{"it"}, "welcome", dir.file("welcome.txt")},
                          Case{{"en"}, "only-german", std::nullopt},               // not another language's
                          Case{{"de"}, "only-german", dir.file("de.lproj/only-german.txt")}}) {
        Device::current().setPreferredLanguages(c.languages);
        EXPECT_EQ(bundle().pathForResourceOfType(c.name, "txt"), c.expected)
            << c.languages.front() << " " << c.name;
    }
}

} // namespace
