// Files of the application's Library directory: the vCard files of a group mail, written and
// read back as mail attachments.
//
// Paths given to these helpers are relative to the Library directory; they never reach
// outside it: an empty path, an absolute one or one with a ".." part is refused.
#include "Classes/MyUtilities.h"

#include "Classes/QuillbookAppDelegate.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "foundation/NSPathUtilities.h"

namespace {

// True when the relative path names something below the Library directory.
bool isSafeRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        const std::string_view part =
            std::string_view(path).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return path.find('\0') == std::string::npos;
}

// The full path of a relative one; none when it is refused or there is no Library directory.
std::optional<std::string> libraryPath(const std::string& relativePath, const char* operation) {
    if (!isSafeRelativePath(relativePath)) {
        NSLog(std::string(operation) + ": refused path \"" + relativePath + "\"");
        return std::nullopt;
    }
    auto library = QuillbookAppDelegate::applicationLibraryDirectory();
    if (!library) return std::nullopt;
    return *library + "/" + relativePath;
}

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

std::string MyUtilities::safeFileName(const std::string& name) { return fileNameOfText(name, "Contact"); }

bool MyUtilities::appendDataToFileAtPath(const std::string& data, const std::string& relativePath) {
    auto path = libraryPath(relativePath, "appendData");
    if (!path) return false;
    NSFileManager& files = NSFileManager::defaultManager();
    bool isDirectory = false;
    NSError error;
    if (files.fileExistsAtPathIsDirectory(*path, &isDirectory)) {
        // An existing file is only ever added to: what it holds stays, whatever happens.
        if (!isDirectory && files.appendContentsToFile(*path, data, &error)) return true;
        if (isDirectory) error.localizedDescription = "a folder has the name " + *path;
        NSLog("appendData: cannot append: " + error.localizedDescription);
        return false;
    }
    // A new file has no old content for a temporary file to protect: it is written in place,
    // and removed again when the write fails, so no part of a card is ever left behind.
    // (A synced temporary file per card made thousands of separate files ten times slower.)
    if (files.writeContentsToFile(*path, data, false, &error)) return true;
    files.removeItemAtPathError(*path);
    NSLog("appendData: cannot write: " + error.localizedDescription);
    return false;
}

void MyUtilities::createDirectory(const std::vector<std::string>& relativePaths) {
    for (const std::string& relativePath : relativePaths) {
        auto path = libraryPath(relativePath, "createDirectory");
        if (!path) continue;
        NSError error;
        if (!NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectoriesAttributesError(
                *path, true, nullptr, &error))
            NSLog("createDirectory: " + error.localizedDescription);
    }
}

void MyUtilities::deleteFileAtPath(const std::string& relativePath) {
    auto path = libraryPath(relativePath, "deleteFile");
    if (!path) return;
    NSFileManager& files = NSFileManager::defaultManager();
    if (files.fileExistsAtPath(*path)) files.removeItemAtPathError(*path);
}

void MyUtilities::deleteAllFilesAtPath(const std::string& relativePath) {
    auto path = libraryPath(relativePath, "deleteAllFiles");
    if (!path) return;
    NSFileManager& files = NSFileManager::defaultManager();
    bool isDirectory = false;
    if (!files.fileExistsAtPathIsDirectory(*path, &isDirectory) || !isDirectory) return;
    for (const std::string& name : files.contentsOfDirectoryAtPathError(*path))
        files.removeItemAtPathError(*path + "/" + name);
}

std::vector<MailAttachmentEntry> MyUtilities::readFilesAtPathWithExtension(const std::string& folder,
                                                                           const std::string& extension) {
    std::vector<MailAttachmentEntry> out;
    NSFileManager& files = NSFileManager::defaultManager();
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    for (const std::string& name : files.contentsOfDirectoryAtPathError(folder)) {
        if (!endsWith(name, extension)) continue;
        bool isDirectory = false;
        if (!files.fileExistsAtPathIsDirectory(base + name, &isDirectory) || isDirectory) continue;
        auto data = files.contentsAtPath(base + name);
        if (!data) continue;
        out.push_back({std::move(*data), name, std::nullopt});
    }
    return out;
}

void MyUtilities::writeVcardFilesForContacts(const std::vector<ABRecordID>& contacts) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->sendVcard) return;
    const bool separate = app->vCardToSeparateFiles;
    if (separate) {
        createDirectory({"vCard"});
        deleteAllFilesAtPath("vCard");
    } else {
        deleteFileAtPath("vCard.vcf");
    }
    for (ABRecordID id : contacts) {
        ABRecordRef person = app->addressBook ? ABAddressBookGetPersonWithRecordID(app->addressBook, id) : nullptr;
        if (!person) continue;
        const std::string card = getVcardString(person);
        if (!separate) {
            appendDataToFileAtPath(card, "vCard.vcf");
            continue;
        }
        std::string name = ABRecordCopyCompositeName(person).value_or("");
        if (name.empty()) name = getNonEmptyPropertyAndPersonRecord(id, person);
        appendDataToFileAtPath(card, "vCard/" + safeFileName(name) + ".vcf");
    }
}
