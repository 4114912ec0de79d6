// Files and folders: creation, listing, reading, atomic replacement, appending, attributes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <ctime>
#include "foundation/NSFileManager.h"
#include "foundation/NSPathUtilities.h"
#include "foundation/Device.h"
#include "support/TemporaryFolder.h"

namespace {

// Checks the file manager on the real file system, with each test working in its own
// TemporaryFolder. fm() gives them all the one shared manager, dir.write() puts files in place
// without it, and dir.file() turns a short name into the full path that the manager receives.
// Failing calls are judged by their false or empty result and, in several tests, by the NSError
// they fill in. The last test redirects the device's folders and has to undo that before it ends.
NSFileManager& fm() { return NSFileManager::defaultManager(); }

TEST(NSFileManagerTest, CreatingFolders) {
    TemporaryFolder dir;
    struct Case {
        const char* path;
        bool intermediates;
        bool ok;
        long code; // when failing
    };
    // Rows run in order in one folder and build on each other: the first adds c, and the next two
    // find it there. With intermediates an existing folder counts as success, without them it is
    // an error.
    const Case cases[] = {
        {"a/b/c", true, true, 0},
        {"a/b/c", true, true, 0},                           // already there
        {"a/b/c", false, false, NSFileWriteFileExistsError}, // already there, strict
        {"x/y", false, false, NSFileWriteUnknownError},      // parent missing
        {"a/b/file.txt/sub", true, false, NSFileWriteUnknownError}, // a file in the way
    };
    // Comes before the loop because the last row needs this file as a path component that is not a
    // folder. It also means that a/b exists before the first row runs.
    dir.write("a/b/file.txt", "x");
    for (const Case& c : cases) {
        // A new error for each row, so that a code left by one failure cannot pass for the next.
        NSError error;
        EXPECT_EQ(fm().createDirectoryAtPathWithIntermediateDirectoriesAttributesError(
                      dir.file(c.path), c.intermediates, nullptr, &error), c.ok) << c.path;
        if (!c.ok) {
            EXPECT_EQ(error.code, c.code) << c.path;
        }
    }
    // Reused on purpose: the folder must turn it true and the file must turn it false again, so
    // both answers are seen to be written.
    bool isDir = false;
    EXPECT_TRUE(fm().fileExistsAtPathIsDirectory(dir.file("a/b/c"), &isDir));
    EXPECT_TRUE(isDir);
    EXPECT_TRUE(fm().fileExistsAtPathIsDirectory(dir.file("a/b/file.txt"), &isDir));
    EXPECT_FALSE(isDir);
    // The failed x/y must not leave its parent behind.
    EXPECT_FALSE(fm().fileExistsAtPath(dir.file("x")));
}

TEST(NSFileManagerTest, ListingGivesSortedNamesAndAnErrorForAMissingFolder) {
    TemporaryFolder dir;
    // Written out of order, so that sorted names cannot come from the order of creation. The
    // listing stays at one level: sub is in it, c.vcf is not.
    dir.write("b.vcf", "");
    dir.write("a.vcf", "");
    dir.write("sub/c.vcf", "");
    EXPECT_EQ(fm().contentsOfDirectoryAtPathError(dir.path()),
              (std::vector<std::string>{"a.vcf", "b.vcf", "sub"}));
    NSError error;
    // An empty list could also mean an empty folder. The error is what tells a missing one apart.
    EXPECT_TRUE(fm().contentsOfDirectoryAtPathError(dir.file("none"), &error).empty());
    EXPECT_EQ(error.domain, NSCocoaErrorDomain);
    EXPECT_NE(error.code, 0);
}

TEST(NSFileManagerTest, ContentsKeepEveryByte) {
    TemporaryFolder dir;
    // The length is given because a plain C string would end at the zero byte, after one
    // character. The last byte, 0xFF, never occurs in valid UTF-8.
    const std::string bytes("a\0b\r\n\xff", 6);
    ASSERT_TRUE(fm().createFileAtPathContentsAttributes(dir.file("data.bin"), bytes));
    EXPECT_EQ(fm().contentsAtPath(dir.file("data.bin")), bytes);
    EXPECT_EQ(fm().fileSizeAtPath(dir.file("data.bin")), 6u);
    ASSERT_TRUE(fm().createFileAtPathContentsAttributes(dir.file("empty"), ""));
    // An empty file gives an empty string and a missing one gives no value, so callers can tell
    // the two apart.
    EXPECT_EQ(fm().contentsAtPath(dir.file("empty")), std::string());
    EXPECT_FALSE(fm().contentsAtPath(dir.file("missing")).has_value());
    EXPECT_FALSE(fm().contentsAtPath(dir.path()).has_value()) << "a folder has no contents";
}

TEST(NSFileManagerTest, AtomicReplacementKeepsThePermissionsOfTheOldFile) {
    TemporaryFolder dir;
    const std::string path = dir.write("private.plist", "old");
    // New files usually get 0644 or 0600, so finding 0640 afterwards shows that the mode was
    // carried over.
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(fm().writeContentsToFile(path, "new", true));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps only the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(fm().contentsAtPath(path), "new");
    EXPECT_EQ(fm().contentsOfDirectoryAtPathError(dir.path()),
              std::vector<std::string>{"private.plist"}) << "no temporary file left behind";
}

TEST(NSFileManagerTest, AppendCreatesThenExtends) {
    TemporaryFolder dir;
    const std::string path = dir.file("log.txt");
    ASSERT_TRUE(fm().appendContentsToFile(path, "one\n"));
    ASSERT_TRUE(fm().appendContentsToFile(path, "two\n"));
    EXPECT_EQ(fm().contentsAtPath(path), "one\ntwo\n");
    NSError error;
    // Appending makes a missing file, but not missing folders.
    EXPECT_FALSE(fm().appendContentsToFile(dir.file("no/such/log.txt"), "x", &error));
    EXPECT_FALSE(error.localizedDescription.empty());
}

TEST(NSFileManagerTest, RemoveMoveAndCopy) {
    TemporaryFolder dir;
    dir.write("tree/a/b.txt", "b");
    dir.write("other.txt", "o");
    ASSERT_TRUE(fm().copyItemAtPathToPathError(dir.file("tree"), dir.file("copy")));
    EXPECT_EQ(fm().contentsAtPath(dir.file("copy/a/b.txt")), "b");
    // The target is an existing folder. The move neither replaces it nor puts the file inside it,
    // and other.txt stays where it is for the next move.
    EXPECT_FALSE(fm().moveItemAtPathToPathError(dir.file("other.txt"), dir.file("copy")))
        << "never moves over an existing item";
    ASSERT_TRUE(fm().moveItemAtPathToPathError(dir.file("other.txt"), dir.file("moved.txt")));
    EXPECT_TRUE(fm().removeItemAtPathError(dir.file("tree")));
    EXPECT_FALSE(fm().fileExistsAtPath(dir.file("tree/a/b.txt")));
    NSError error;
    // The tree is already gone, and removing it a second time is an error rather than a silent
    // success.
    EXPECT_FALSE(fm().removeItemAtPathError(dir.file("tree"), &error));
    EXPECT_EQ(error.code, NSFileNoSuchFileError);
    EXPECT_EQ(fm().contentsOfDirectoryAtPathError(dir.path()),
              (std::vector<std::string>{"copy", "moved.txt"}));
}

TEST(NSFileManagerTest, AttributesGiveSizeTypeAndModificationDate) {
    TemporaryFolder dir;
    const std::string path = dir.write("f.txt", "12345");
    auto attrs = fm().attributesOfItemAtPathError(path);
    ASSERT_TRUE(attrs.has_value());
    EXPECT_EQ(attrs->objectForKey(NSFileSize)->integerValue(), 5);
    EXPECT_EQ(attrs->objectForKey(NSFileType)->stringValue(), std::string(NSFileTypeRegular));
    // The file's time comes from the file system, not from the (possibly pinned) clock.
    const double now = (double)time(nullptr);
    const auto modified = fm().modificationDateOfItemAtPath(path);
    ASSERT_TRUE(modified.has_value());
    // The minute of leeway covers a slow run and file systems that keep coarse times.
    EXPECT_NEAR(modified->timeIntervalSince1970(), now, 60);
    EXPECT_EQ(*attrs->objectForKey(NSFileModificationDate)->dateValue(), *modified);
    EXPECT_EQ(fm().attributesOfItemAtPathError(dir.path())->objectForKey(NSFileType)->stringValue(),
              std::string(NSFileTypeDirectory));
    EXPECT_FALSE(fm().attributesOfItemAtPathError(dir.file("none")).has_value());
    EXPECT_FALSE(fm().fileSizeAtPath(dir.file("none")).has_value());
}

TEST(NSFileManagerTest, SearchPathsAreTheDevicesFolders) {
    TemporaryFolder dir;
    // Holds for the whole process until the device is given another folder at the end of the test.
    Device::useFolder(dir.path());
    struct Case {
        NSSearchPathDirectory directory;
        std::string expected;
    };
    for (const Case& c : {Case{NSLibraryDirectory, dir.file("Library")},
                          Case{NSDocumentDirectory, dir.file("Documents")},
                          Case{NSCachesDirectory, dir.file("Library/Caches")}}) {
        EXPECT_EQ(NSSearchPathForDirectoriesInDomains(c.directory, NSUserDomainMask, true),
                  std::vector<std::string>{c.expected});
    }
    // With false as the last argument the home folder stays a tilde instead of being expanded.
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, false),
              std::vector<std::string>{"~/Documents"});
    EXPECT_TRUE(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSSystemDomainMask, true)
                    .empty());
    // The test never creates Documents itself, so the folder has to come from the calls above.
    EXPECT_TRUE(fm().fileExistsAtPath(dir.file("Documents")));
    // Must run before dir goes out of scope, or the device would keep pointing at the folder of a
    // finished test.
    Device::useTemporaryFolder();
}

} // namespace
