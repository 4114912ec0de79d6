#pragma once
// NSFileManager: files and folders on the device. Paths are plain UTF-8 strings; contents are
// bytes held in a std::string. Failures come back as false / empty / absent, with an NSError
// where the call takes one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "foundation/NSDate.h"
#include "foundation/NSError.h"
#include "foundation/PlistValue.h"

// Keys of attributesOfItemAtPathError.
inline constexpr const char* NSFileSize = "NSFileSize";                         // integer
inline constexpr const char* NSFileModificationDate = "NSFileModificationDate"; // date
inline constexpr const char* NSFileType = "NSFileType";                         // string
inline constexpr const char* NSFileTypeRegular = "NSFileTypeRegular";
inline constexpr const char* NSFileTypeDirectory = "NSFileTypeDirectory";
inline constexpr const char* NSFileTypeOther = "NSFileTypeUnknown";

inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
enum {
    NSFileNoSuchFileError = 4,
    NSFileReadUnknownError = 256,
    NSFileReadNoSuchFileError = 260,
    NSFileReadTooLargeError = 263,
    NSFileWriteUnknownError = 512,
    NSFileWriteFileExistsError = 516,
};

class NSFileManager {
public:
    static NSFileManager& defaultManager();

    bool fileExistsAtPath(const std::string& path) const;
    // fileExistsAtPath:isDirectory:
    bool fileExistsAtPathIsDirectory(const std::string& path, bool* isDirectory) const;

    // createDirectoryAtPath:withIntermediateDirectories:attributes:error:. An existing folder
    // counts as success when intermediates are asked for (as on the platform).
    bool createDirectoryAtPathWithIntermediateDirectoriesAttributesError(const std::string& path,
        bool createIntermediates, const PlistValue* attributes = nullptr,
        NSError* error = nullptr) const;
    // removeItemAtPath:error: — a file, or a folder with everything in it.
    bool removeItemAtPathError(const std::string& path, NSError* error = nullptr) const;
    bool moveItemAtPathToPathError(const std::string& from, const std::string& to,
                                   NSError* error = nullptr) const;
    bool copyItemAtPathToPathError(const std::string& from, const std::string& to,
                                   NSError* error = nullptr) const;
    // Names (not paths) of the entries of a folder, sorted; empty with an error on failure.
    std::vector<std::string> contentsOfDirectoryAtPathError(const std::string& path,
                                                            NSError* error = nullptr) const;

    // The whole file; absent when it cannot be read.
    std::optional<std::string> contentsAtPath(const std::string& path) const;
    // The same, with the system's reason when it cannot be read ("No such file or directory",
    // "Is a directory").
    std::optional<std::string> contentsAtPathError(const std::string& path, NSError* error) const;
    // The whole of an ordinary file (a link is followed) of at most `maxBytes`. Anything else
    // gives absent with the reason, having read no more than `maxBytes` + 1 bytes: a device, a
    // pipe or a folder ("is not an ordinary file"), a longer file ("is larger than N bytes").
    std::optional<std::string> contentsOfOrdinaryFileAtPath(const std::string& path, size_t maxBytes,
                                                            NSError* error = nullptr) const;
    // createFileAtPath:contents:attributes: — written atomically (replaces an existing file).
    bool createFileAtPathContentsAttributes(const std::string& path, const std::string& contents,
                                            const PlistValue* attributes = nullptr) const;
    // Writes `contents` to `path`. Atomically: to a temporary file in the same folder, synced,
    // then renamed over the old file, so a failure at any point leaves the old file whole and
    // no temporary file behind. Otherwise the file is truncated and written in place.
    // The temporary file is "NAME.tmp-PID-XXXXXX", PID being the writing process's id, so that
    // what a killed write left can be told from one a running write is making.
    bool writeContentsToFile(const std::string& path, const std::string& contents,
                             bool atomically, NSError* error = nullptr) const;
    // Removes the temporary files of atomic writes to `path` that a process that is gone left
    // behind (one killed in the middle of a write); those of running processes stay. The number
    // removed.
    size_t removeLeftoverTemporaryFilesOf(const std::string& path) const;
    // Appends to the end of the file, creating it when missing (the file-handle idiom of
    // seekToEndOfFile + writeData).
    bool appendContentsToFile(const std::string& path, const std::string& contents,
                              NSError* error = nullptr) const;

    // attributesOfItemAtPath:error: — a dictionary with NSFileSize, NSFileModificationDate and
    // NSFileType; absent when the item does not exist.
    std::optional<PlistValue> attributesOfItemAtPathError(const std::string& path,
                                                          NSError* error = nullptr) const;
    std::optional<uint64_t> fileSizeAtPath(const std::string& path) const;
    std::optional<NSDate> modificationDateOfItemAtPath(const std::string& path) const;

private:
    NSFileManager() = default;
};
