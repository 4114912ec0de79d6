/*
 * Offers file and folder operations over POSIX calls and std::filesystem, reporting failures
 * through a return value and, where the call takes one, an optional NSError. Reads open a
 * descriptor, examine that same descriptor and hand it to a shared loop that closes it. Atomic
 * writes go to a temporary file beside the target, which is flushed and then renamed over it, so
 * readers see the old or the new contents whole. The temporary name carries the process id, which
 * lets a later cleanup recognise files whose writer has ended.
 */
#include "foundation/NSFileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void setError(NSError* error, long code, const std::string& what, const std::string& path,
              int err) {
    // Callers pass the error number as a value, saved where needed, because calls such as close()
    // may overwrite errno before the message is built.
    NSErrorSet(error, NSCocoaErrorDomain, code, what + " " + path + ": " + std::strerror(err));
}

void tooLargeError(NSError* error, const std::string& path, size_t maxBytes) {
    NSErrorSet(error, NSCocoaErrorDomain, NSFileReadTooLargeError,
               "cannot read " + path + ": it is larger than " + std::to_string(maxBytes) + " bytes");
}

// Reads the open `fd` to its end and closes it; more than `maxBytes` is refused as too large.
std::optional<std::string> readAndClose(int fd, const std::string& path, size_t expected, size_t maxBytes,
                                        NSError* error) {
    // Takes ownership of fd and closes it on every return. `expected` only sizes the first
    // reservation, so a wrong value costs reallocations, not data. `maxBytes` must be below
    // SIZE_MAX, or the addition below wraps to zero.
    std::string bytes;
    bytes.reserve(std::min(expected, maxBytes));
    char buf[65536];
    for (;;) {
        // One byte past the bound is enough to know the file grew beyond it.
        const size_t room = maxBytes + 1 - bytes.size();
        // With maxBytes 10 and 10 bytes held, room is 1: a result of 0 proves the end was reached,
        // while one more byte proves the file too large.
        const ssize_t n = ::read(fd, buf, std::min(room, sizeof buf));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            setError(error, NSFileReadUnknownError, "cannot read", path, err);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buf, (size_t)n);
        if (bytes.size() > maxBytes) {
            ::close(fd);
            tooLargeError(error, path, maxBytes);
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
}

// Writes every byte, carrying on after short writes and interrupted calls.
bool writeAll(int fd, const std::string& bytes) {
    // On false, errno still holds the reason from write(), and callers read it before closing.
    // Bytes written before the failure stay in the file.
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= (size_t)n;
    }
    return true;
}

// The text before the last slash: "/a/b.txt" gives "/a", "/b.txt" gives "/", and a bare "b.txt"
// gives "." for the working directory.
std::string parentFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// After a rename, the folder's entry is what must reach the disk.
void syncFolder(const std::string& folder) {
    // Best effort: the rename has already happened, so a folder that cannot be opened or flushed
    // does not turn the write into a failure.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The umask, read without changing it (umask() itself would race with other threads).
mode_t processUmask() {
    // Read once and kept for the life of the process. The value is octal text, so "0022" becomes
    // 022 and new files get 0666 & ~022 = 0644; 022 is also the fallback when the status file
    // cannot be read.
    static const mode_t mask = [] {
        mode_t m = 022;
        if (FILE* f = fopen("/proc/self/status", "re")) {
            char line[256];
            while (fgets(line, sizeof line, f))
                if (strncmp(line, "Umask:", 6) == 0) m = (mode_t)strtol(line + 6, nullptr, 8);
            fclose(f);
        }
        return m;
    }();
    return mask;
}

NSDate dateOf(const struct timespec& ts) {
    return NSDate::dateWithTimeIntervalSince1970((double)ts.tv_sec + ts.tv_nsec / 1e9);
}

} // namespace

NSFileManager& NSFileManager::defaultManager() {
    // Allocated and never deleted, so the manager remains usable while other static objects are
    // destroyed at exit.
    static auto* manager = new NSFileManager();
    return *manager;
}

bool NSFileManager::fileExistsAtPath(const std::string& path) const {
    struct stat st;
    // stat() follows symbolic links, so a link whose target is gone counts as absent. Any other
    // stat failure, such as a folder that may not be searched, also answers false.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool NSFileManager::fileExistsAtPathIsDirectory(const std::string& path, bool* isDirectory) const {
    struct stat st;
    const bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0;
    // st is filled only when stat() succeeded, so `exists` must be tested first; a missing item
    // sets the flag to false.
    if (isDirectory) *isDirectory = exists && S_ISDIR(st.st_mode);
    return exists;
}

bool NSFileManager::createDirectoryAtPathWithIntermediateDirectoriesAttributesError(
    const std::string& path, bool createIntermediates, const PlistValue*, NSError* error) const {
    if (path.empty()) {
        setError(error, NSFileWriteUnknownError, "cannot create folder", path, ENOENT);
        return false;
    }
    std::error_code ec;
    // With intermediates, a folder that is already there counts as success. Without them, mkdir()
    // creates just the last component and an existing item is an error.
    if (createIntermediates) {
        fs::create_directories(path, ec);
        if (!ec && fs::is_directory(path, ec)) return true;
        // When no error was reported but the path is still not a folder, ENOTDIR supplies the
        // reason.
        setError(error, NSFileWriteUnknownError, "cannot create folder", path,
                 ec ? ec.value() : ENOTDIR);
        return false;
    }
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    const int err = errno;
    setError(error, err == EEXIST ? NSFileWriteFileExistsError : NSFileWriteUnknownError,
             "cannot create folder", path, err);
    return false;
}

bool NSFileManager::removeItemAtPathError(const std::string& path, NSError* error) const {
    std::error_code ec;
    const auto removed = fs::remove_all(path, ec);
    // remove_all() reports a missing path as zero removals without an error, so the count must be
    // checked too; that case becomes "no such file". Folders go with their contents.
    if (!ec && removed > 0) return true;
    setError(error, ec ? NSFileWriteUnknownError : NSFileNoSuchFileError, "cannot remove", path,
             ec ? ec.value() : ENOENT);
    return false;
}

bool NSFileManager::moveItemAtPathToPathError(const std::string& from, const std::string& to,
                                              NSError* error) const {
    // rename() would silently replace an existing file, so the refusal has to come first.
    if (fileExistsAtPath(to)) {
        setError(error, NSFileWriteFileExistsError, "cannot move onto", to, EEXIST);
        return false;
    }
    // rename() works only within one file system; a move to another one fails here, with no
    // fallback to copying.
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    setError(error, NSFileWriteUnknownError, "cannot move", from, errno);
    return false;
}

bool NSFileManager::copyItemAtPathToPathError(const std::string& from, const std::string& to,
                                              NSError* error) const {
    if (fileExistsAtPath(to)) {
        setError(error, NSFileWriteFileExistsError, "cannot copy onto", to, EEXIST);
        return false;
    }
    std::error_code ec;
    // The recursive option makes a folder bring its whole tree; without it, subfolders would be
    // left out.
    fs::copy(from, to, fs::copy_options::recursive, ec);
    if (!ec) return true;
    setError(error, NSFileWriteUnknownError, "cannot copy", from, ec.value());
    return false;
}

std::vector<std::string> NSFileManager::contentsOfDirectoryAtPathError(const std::string& path,
                                                                       NSError* error) const {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) {
        setError(error, NSFileReadNoSuchFileError, "cannot list", path, ec.value());
        // An unreadable folder and an empty one both give an empty list, so only `error` tells
        // them apart.
        return names;
    }
    for (const auto& entry : it) names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting gives callers a stable result. The names are
    // bare, without the folder.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> NSFileManager::contentsAtPath(const std::string& path) const {
    return contentsAtPathError(path, nullptr);
}

std::optional<std::string> NSFileManager::contentsOfOrdinaryFileAtPath(const std::string& path, size_t maxBytes,
                                                                       NSError* error) const {
    // Not blocking: a pipe without a writer must not hold the caller at the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        setError(error, errno == ENOENT ? NSFileReadNoSuchFileError : NSFileReadUnknownError, "cannot read", path,
                 errno);
        return std::nullopt;
    }
    // Examining the descriptor instead of the path ensures that the type and size belong to the
    // file that was opened, even if the path is replaced meanwhile.
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        // A successful fstat() leaves no error number to explain a pipe, device or folder, so that
        // case gets its own text.
        if (statted) NSErrorSet(error, NSCocoaErrorDomain, NSFileReadUnknownError, "cannot read " + path + ": it is not an ordinary file");
        else setError(error, NSFileReadUnknownError, "cannot read", path, err);
        return std::nullopt;
    }
    // Refuses a file already over the limit before reading anything. The loop checks again,
    // because the file may grow after this point.
    if ((unsigned long long)st.st_size > maxBytes) {
        ::close(fd);
        tooLargeError(error, path, maxBytes);
        return std::nullopt;
    }
    return readAndClose(fd, path, (size_t)st.st_size, maxBytes, error);
}

std::optional<std::string> NSFileManager::contentsAtPathError(const std::string& path, NSError* error) const {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, errno == ENOENT ? NSFileReadNoSuchFileError : NSFileReadUnknownError, "cannot read", path,
                 errno);
        return std::nullopt;
    }
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    // open() succeeds on a folder for reading, so it is caught here and given EISDIR.
    if (!statted || S_ISDIR(st.st_mode)) {
        const int err = statted ? EISDIR : errno;
        ::close(fd);
        setError(error, NSFileReadUnknownError, "cannot read", path, err);
        return std::nullopt;
    }
    // The size is only a hint: files under /proc report 0 yet have contents, and the loop reads to
    // the end regardless. SIZE_MAX - 1 means no practical limit and keeps maxBytes + 1 from
    // wrapping to zero.
    return readAndClose(fd, path, st.st_size > 0 ? (size_t)st.st_size : 0, SIZE_MAX - 1, error);
}

bool NSFileManager::createFileAtPathContentsAttributes(const std::string& path,
    const std::string& contents, const PlistValue*) const {
    // Replaces an existing file atomically. The attributes are ignored, and the reason for a
    // failure is not passed on.
    return writeContentsToFile(path, contents, true);
}

size_t NSFileManager::removeLeftoverTemporaryFilesOf(const std::string& path) const {
    const size_t slash = path.find_last_of('/');
    const std::string folder = parentFolder(path);
    // For "/a/b.txt" this is "b.txt.tmp-", the start of the names writeContentsToFile() makes. The
    // two must change together, or leftovers are no longer found.
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // "PID-XXXXXX": the digits of the process id, a dash and mkstemp's six characters.
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        // In "1234-Ab3xYz" the dash is at 4 and the length is 11, which is 4 + 7 for the dash and
        // six characters. Names of another shape are kept. At most ten digits are let through to
        // the number conversion.
        if (dash == std::string::npos || dash == 0 || dash > 10 || rest.size() != dash + 7) continue;
        if (!std::all_of(rest.begin(), rest.begin() + (long)dash, [](char c) { return c >= '0' && c <= '9'; })) continue;
        const long pid = std::stol(rest.substr(0, dash));
        // Files with this process's own id may belong to a write in progress on another thread.
        // Zero is excluded because kill() would take it as the whole process group.
        if (pid <= 0 || pid == (long)::getpid()) continue;
        // ESRCH: no such process. A process of another user (EPERM) is running and keeps its file.
        if (::kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue;
        const std::string leftover = slash == std::string::npos ? name : folder + "/" + name;
        if (::unlink(leftover.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool NSFileManager::writeContentsToFile(const std::string& path, const std::string& contents,
                                        bool atomically, NSError* error) const {
    // An empty path or one ending in a slash names no file, so it is refused before anything is
    // created.
    if (path.empty() || path.back() == '/') {
        setError(error, NSFileWriteUnknownError, "cannot write", path, EISDIR);
        return false;
    }
    if (!atomically) {
        // O_TRUNC empties the target at once, so a failure after this leaves it empty or partly
        // written; the atomic way avoids that.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            setError(error, NSFileWriteUnknownError, "cannot write", path, errno);
            return false;
        }
        const bool ok = writeAll(fd, contents);
        const int err = errno;
        // close() stands first so that it runs even after a failed write. It can itself report a
        // delayed write error, so success needs both; the write's own error number takes
        // precedence.
        if (::close(fd) != 0 || !ok) {
            setError(error, NSFileWriteUnknownError, "cannot write", path, ok ? errno : err);
            return false;
        }
        return true;
    }

    // The temporary file sits next to the target, so the rename never crosses file systems.
    const std::string folder = parentFolder(path);
    std::string temp = path + ".tmp-" + std::to_string((long)::getpid()) + "-XXXXXX";
    // mkostemp() replaces the six X characters inside temp and creates the file exclusively, so
    // parallel writers to one path get different files.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, NSFileWriteUnknownError, "cannot write", path, errno);
        return false;
    }
    // The new file keeps the old one's permissions; a new file gets the usual 0666 & ~umask.
    struct stat old;
    // mkostemp() creates files readable by their owner alone, so without this step the rename
    // would take access away from others. The mask drops the file-type bits from the old mode.
    if (::stat(path.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        ::fchmod(fd, 0666 & ~processUmask());
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on an incomplete file.
    bool ok = writeAll(fd, contents) && ::fsync(fd) == 0;
    int err = errno;
    // An earlier failure keeps its own error number; close() supplies one only when everything
    // before it succeeded.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    // Up to here the target is untouched, so deleting the temporary file restores the state before
    // the call.
    if (!ok) {
        ::unlink(temp.c_str());
        setError(error, NSFileWriteUnknownError, "cannot write", path, err);
        return false;
    }
    syncFolder(folder);
    return true;
}

bool NSFileManager::appendContentsToFile(const std::string& path, const std::string& contents,
                                         NSError* error) const {
    // O_APPEND makes each write land at the current end, even when another process has extended
    // the file. A missing file is created, and nothing is flushed to disk explicitly.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        setError(error, NSFileWriteUnknownError, "cannot append to", path, errno);
        return false;
    }
    // A failure midway leaves the bytes already appended in place, so repeating the call can
    // duplicate them.
    const bool ok = writeAll(fd, contents);
    const int err = errno;
    if (::close(fd) != 0 || !ok) {
        setError(error, NSFileWriteUnknownError, "cannot append to", path, ok ? errno : err);
        return false;
    }
    return true;
}

std::optional<PlistValue> NSFileManager::attributesOfItemAtPathError(const std::string& path,
                                                                     NSError* error) const {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        setError(error, NSFileReadNoSuchFileError, "no such item", path, errno ? errno : ENOENT);
        return std::nullopt;
    }
    PlistValue attrs;
    attrs.setObjectForKey(NSFileSize, PlistValue((int64_t)st.st_size));
    attrs.setObjectForKey(NSFileModificationDate, PlistValue(dateOf(st.st_mtim)));
    // stat() has followed any symbolic link, so the type is that of the target; pipes, sockets and
    // devices fall under NSFileTypeOther.
    attrs.setObjectForKey(NSFileType, PlistValue(S_ISDIR(st.st_mode) ? NSFileTypeDirectory
                                                 : S_ISREG(st.st_mode) ? NSFileTypeRegular
                                                                       : NSFileTypeOther));
    return attrs;
}

std::optional<uint64_t> NSFileManager::fileSizeAtPath(const std::string& path) const {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    // A folder also gives a number here, the size of its own entry and not of its contents.
    return (uint64_t)st.st_size;
}

std::optional<NSDate> NSFileManager::modificationDateOfItemAtPath(const std::string& path) const {
    struct stat st;
    // No value stands for any failure, not just a missing item.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return dateOf(st.st_mtim);
}
