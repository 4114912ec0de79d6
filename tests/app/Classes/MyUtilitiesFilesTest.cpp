// Files of the Library directory and the mail attachments read back from them.
#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include "AddressBookFixture.h"
#include "foundation/NSFileManager.h"

namespace {

namespace fs = std::filesystem;

// Drives the file helpers of `utilities` against a real library directory: appending, making,
// emptying and deleting work on paths relative to that directory, while reading a folder back
// takes a full path. SetUp runs the base fixture first, then asks for the library path and makes
// the directory; at, write and read all build on that path. Tests place and inspect files around
// the helpers, so a wrong return value and a wrong state on disk each show up. The last test needs
// no files and checks how contact names become file names.
class FilesTest : public AddressBookFixture {
protected:
    void SetUp() override {
        AddressBookFixture::SetUp();
        library = *QuillbookAppDelegate::applicationLibraryDirectory();
        fs::create_directories(library);
    }
    std::string at(const std::string& relative) const { return library + "/" + relative; }
    void write(const std::string& relative, const std::string& bytes) const {
        // An ofstream does not make missing folders and would fail without a word, so the parent
        // comes first.
        fs::create_directories(fs::path(at(relative)).parent_path());
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the next call reads them.
        std::ofstream(at(relative), std::ios::binary) << bytes;
    }
    std::optional<std::string> read(const std::string& relative) const {
        // A missing file gives an empty optional, which is unequal to every string, so a
        // comparison fails cleanly instead of throwing.
        return NSFileManager::defaultManager().contentsAtPath(at(relative));
    }
    std::vector<std::string> names(const std::vector<MailAttachmentEntry>& entries) const {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.fileName);
        return out;
    }
    std::string library;
};

TEST_F(FilesTest, AppendingCreatesThenAppends) {
    EXPECT_TRUE(utilities.appendDataToFileAtPath("BEGIN\n", "vCard.vcf"));
    EXPECT_EQ(read("vCard.vcf"), "BEGIN\n");
    // The length 5 is needed because the literal alone would end at the zero byte. With the 6
    // bytes already there the file must come to 11.
    EXPECT_TRUE(utilities.appendDataToFileAtPath(std::string("a\0b\r\n", 5), "vCard.vcf"));
    EXPECT_EQ(read("vCard.vcf"), std::string("BEGIN\na\0b\r\n", 11));
    // into a folder made before
    utilities.createDirectory({"vCard"});
    EXPECT_TRUE(utilities.appendDataToFileAtPath("x", "vCard/Ann.vcf"));
    EXPECT_EQ(read("vCard/Ann.vcf"), "x");
    // Exactly one entry: appending leaves no helper file beside the card.
    EXPECT_EQ(std::distance(fs::directory_iterator(at("vCard")), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, AFileThatCannotBeAppendedToIsLeftAsItWas) {
    write("vCard.vcf", "first card\n");
    // The size limit lets nothing more be written; a rewrite of the file would still fit.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    // The file already holds 11 bytes, so the first byte of "2nd\n" would land just past the
    // limit.
    limit.rlim_cur = 11;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool appended = utilities.appendDataToFileAtPath("2nd\n", "vCard.vcf");
    // Only the soft limit was lowered, so it may be raised again without privileges. This happens
    // before the checks, because the limit holds for every file the process writes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(appended);
    EXPECT_EQ(read("vCard.vcf"), "first card\n");

    // a folder of that name is not replaced by a file
    fs::create_directories(at("taken.vcf/inside"));
    EXPECT_FALSE(utilities.appendDataToFileAtPath("x", "taken.vcf"));
    EXPECT_TRUE(fs::is_directory(at("taken.vcf/inside")));
}

TEST_F(FilesTest, ANewFileThatCannotBeWrittenWholeIsNotLeftBehind) {
    // By default this signal ends the process. Ignored, the write past the limit returns an error
    // that the helper can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    // Of the 12 bytes of "BEGIN:VCARD\n" 5 still fit, so a partial file can come into being and
    // has to be removed again.
    limit.rlim_cur = 5;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool written = utilities.appendDataToFileAtPath("BEGIN:VCARD\n", "vCard.vcf");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(at("vCard.vcf")));
}

TEST_F(FilesTest, FoldersAreMadeEmptiedAndRemoved) {
    utilities.createDirectory({"a/b/c", "vCard"});
    EXPECT_TRUE(fs::is_directory(at("a/b/c")));
    write("vCard/Ann.vcf", "x");
    // A nested folder makes sure that emptying goes through whole subtrees and not just plain
    // files.
    fs::create_directories(at("vCard/sub/deeper"));
    utilities.createDirectory({"vCard"}); // an existing folder and its files stay
    EXPECT_EQ(read("vCard/Ann.vcf"), "x");

    utilities.deleteAllFilesAtPath("vCard");
    EXPECT_TRUE(fs::is_directory(at("vCard")));
    EXPECT_TRUE(fs::is_empty(at("vCard")));

    write("vCard.vcf", "x");
    utilities.deleteFileAtPath("vCard.vcf");
    EXPECT_FALSE(fs::exists(at("vCard.vcf")));
    // Deleting also takes a folder with its contents: "a" still holds b/c here.
    utilities.deleteFileAtPath("a");
    EXPECT_FALSE(fs::exists(at("a")));
    utilities.deleteFileAtPath("missing.vcf"); // nothing to do, nothing reported
}

TEST_F(FilesTest, ReadingAFolderTakesTheFilesWithTheEnding) {
    write("vCard/b.vcf", "B");
    write("vCard/a.vcf", "A");
    // The ending is matched with its case and only at the very end of the name, so c.VCF and
    // e.vcf.bak both stay out.
    write("vCard/c.VCF", "C");
    write("vCard/d.txt", "D");
    write("vCard/e.vcf.bak", "E");
    fs::create_directories(at("vCard/folder.vcf")); // not a readable file
    const auto entries = utilities.readFilesAtPathWithExtension(at("vCard"), ".vcf");
    // Entries come in name order, although b.vcf was written first.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"a.vcf", "b.vcf"}));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].data, "A");
    EXPECT_FALSE(entries[0].peopleNumber);
    EXPECT_EQ(utilities.readFilesAtPathWithExtension(at("vCard") + "/", ".vcf").size(), 2u);

    fs::create_directories(at("empty"));
    EXPECT_TRUE(utilities.readFilesAtPathWithExtension(at("empty"), ".vcf").empty());
    EXPECT_TRUE(utilities.readFilesAtPathWithExtension(at("missing"), ".vcf").empty());
}

TEST_F(FilesTest, AFileWhereTheFolderShouldBe) {
    write("vCard", "not a folder");
    utilities.createDirectory({"vCard"});
    utilities.deleteAllFilesAtPath("vCard");
    EXPECT_EQ(read("vCard"), "not a folder");
    // The parent of the new card is a plain file, so the append must fail and not replace it.
    EXPECT_FALSE(utilities.appendDataToFileAtPath("card", "vCard/Ann.vcf"));
    EXPECT_TRUE(utilities.readFilesAtPathWithExtension(at("vCard"), ".vcf").empty());
}

TEST_F(FilesTest, PathsOutsideTheLibraryAreRefused) {
    const fs::path outside = fs::path(library).parent_path() / "outside.vcf";
    std::ofstream(outside) << "keep";
    // Refused are the empty path, absolute paths, paths that climb out, and "vCard/..", which
    // resolves to the library itself and would wipe it when deleted.
    const std::string refused[] = {"", "/tmp/x.vcf", outside.string(), "../outside.vcf",
                                   "vCard/../../outside.vcf", "..", "vCard/.."};
    for (const std::string& path : refused) {
        EXPECT_FALSE(utilities.appendDataToFileAtPath("x", path)) << path;
        utilities.deleteFileAtPath(path);
        utilities.deleteAllFilesAtPath(path);
        // For ".." this asks for a folder beside the library, which is looked for after the loop.
        utilities.createDirectory({path + "/made"});
    }
    std::ifstream in(outside);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
    EXPECT_TRUE(fs::exists(library));
    EXPECT_FALSE(fs::exists(fs::path(library).parent_path() / "made"));
    // a name that only begins with dots is a name
    EXPECT_TRUE(utilities.appendDataToFileAtPath("x", "..vcf"));
}

TEST_F(FilesTest, ContactNamesAsFileNames) {
    const std::string long200 = std::string(198, 'a') + "é"; // 200 bytes
    struct Case {
        std::string name, file;
    };
    // Slashes, colons and control characters each become one underscore, and leading dots go:
    // "../../etc/passwd" loses two dots and ends as "_.._etc_passwd". The bytes C2 85 are one
    // control character, hence one underscore. If nothing remains, the name is "Contact". Names
    // are cut to 200 bytes at a character boundary: 199 letters plus the two-byte "é" make 201, so
    // the whole "é" is dropped.
    const Case cases[] = {
        {"Ann Lee", "Ann Lee"},
        {"AC/DC", "AC_DC"},
        {"10:30 Club", "10_30 Club"},
        {std::string("nul\0x", 5), "nul_x"},
        {"tab\tline\nend\r", "tab_line_end_"},
        {"del\x7F\xC2\x85", "del__"},
        {"..hidden", "hidden"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"...", "Contact"},
        {"", "Contact"},
        {"Zoë 東京 \"q\" ?bcc=x&bcc=y", "Zoë 東京 \"q\" ?bcc=x&bcc=y"},
        {long200, long200},
        {long200 + "b", long200},
        {std::string(199, 'a') + "é", std::string(199, 'a')}, // never half a character
        {std::string(198, 'a') + "東", std::string(198, 'a')},
    };
    for (const Case& c : cases) EXPECT_EQ(MyUtilities::safeFileName(c.name), c.file) << c.name;
}

} // namespace
