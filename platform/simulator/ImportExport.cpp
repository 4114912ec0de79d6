#include "simulator/ImportExport.h"
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <new>
#include <optional>
#include <unicode/unistr.h>
#include <set>
#include "addressbook/ABAddressBook.h"
#include "addressbook/ABVCard.h"
#include "eventkit/EKEventStore.h"
#include "eventkit/EKICalendar.h"
#include "foundation/Device.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSPathUtilities.h"
#include "foundation/UTF8Text.h"

namespace {

// A file's text as UTF-8: a byte-order mark of UTF-8 is dropped, one of UTF-16 or UTF-32 says
// how to decode the rest; text without one is left as it is (the readers take each line that is
// not UTF-8 as Windows-1252). The bytes are taken over, so that a file without a mark is not
// copied.
struct ByteOrderMark {
    const char* bytes;
    size_t size;
    const char* encoding; // null: UTF-8
};
const ByteOrderMark* byteOrderMarkOf(const std::string& bytes) {
    // UTF-32LE first: its mark begins with that of UTF-16LE.
    static const ByteOrderMark marks[] = {{"\xFF\xFE\x00\x00", 4, "UTF-32LE"}, {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
                                          {"\xFF\xFE", 2, "UTF-16LE"},         {"\xFE\xFF", 2, "UTF-16BE"},
                                          {"\xEF\xBB\xBF", 3, nullptr}};
    for (const auto& m : marks)
        if (bytes.compare(0, m.size, m.bytes, m.size) == 0) return &m;
    return nullptr;
}
std::string decodedText(std::string bytes) {
    const ByteOrderMark* m = byteOrderMarkOf(bytes);
    if (!m) return bytes;
    if (!m->encoding) return bytes.erase(0, m->size);
    std::string out;
    icu::UnicodeString(bytes.data() + m->size, (int32_t)(bytes.size() - m->size), m->encoding).toUTF8String(out);
    return out;
}

enum class FileKind { Calendar, Contacts, Other };

// What a file is by its content, whatever its name: its first line after blank ones. A file
// may begin with an item or a zone that was written without its calendar.
FileKind kindOfText(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return FileKind::Other;
    auto begins = [&](const char* word) {
        const size_t n = std::strlen(word);
        if (text.size() - start < n) return false;
        for (size_t k = 0; k < n; ++k)
            if (upperASCII(text[start + k]) != word[k]) return false;
        const size_t after = start + n;
        return after == text.size() || text[after] == '\r' || text[after] == '\n' || text[after] == ' ';
    };
    for (const char* calendar : {"BEGIN:VCALENDAR", "BEGIN:VEVENT", "BEGIN:VTODO", "BEGIN:VTIMEZONE"})
        if (begins(calendar)) return FileKind::Calendar;
    if (begins("BEGIN:VCARD")) return FileKind::Contacts;
    return FileKind::Other;
}

// Why a file of another kind was refused: what it holds.
std::string otherKindReason(const std::string& file, const std::string& text) {
    std::string out = file + ": neither a calendar (iCalendar) nor an address-book (vCard) file";
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return out + (text.empty() ? ": it is empty" : ": it holds only blank lines");
    // Bytes no text holds, among its first: a program, an image, an archive.
    const std::string_view head = std::string_view(text).substr(0, 4096);
    const bool binary = std::any_of(head.begin(), head.end(), [](char c) {
        const unsigned char u = (unsigned char)c;
        return u < 0x20 && u != '\t' && u != '\r' && u != '\n' && u != '\f';
    });
    if (binary) return out + ": it is not text";
    const size_t end = text.find_first_of("\r\n", start);
    return out + ": its first line begins " +
           excerpt(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// The bytes an import reads at most (a calendar of a lifetime is a few hundred megabytes), and
// the first bytes that tell what a file is before the rest is read.
constexpr size_t kMaxImportBytes = size_t(2) << 30;
constexpr size_t kSniffedBytes = 64 * 1024;

std::string sizeText(size_t bytes) { return std::to_string(bytes >> 30) + " GB"; }

// Reads up to `limit` bytes more from `fd` onto `bytes`; false with errno on a failed read.
bool readInto(int fd, std::string& bytes, size_t limit, bool* ended) {
    char buf[65536];
    *ended = false;
    while (limit > 0) {
        const ssize_t n = ::read(fd, buf, std::min(limit, sizeof buf));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            *ended = true;
            return true;
        }
        bytes.append(buf, (size_t)n);
        limit -= (size_t)n;
    }
    return true;
}

bool onlyBlanks(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// A file to import: a file, a pipe or the standard input, whatever it is called. Its first bytes
// tell what it is; only a calendar or contacts is read on, up to kMaxImportBytes. `kind` says
// what it is; false with the message when it cannot be read or is no file to import.
bool readFileToImport(const std::string& path, std::string* bytes, FileKind* kind, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st, in;
    if (::fstat(fd, &st) != 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *error = "cannot read " + path + ": " + std::strerror(EISDIR);
        return false;
    }
    // A device is read only when it is the standard input (a terminal handed over as /dev/stdin):
    // others, /dev/zero or a disk, never end or are no file of a person's.
    const bool standardInput = ::fstat(STDIN_FILENO, &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino;
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !standardInput) {
        *error = path + ": a device, not a file; nothing was imported";
        return false;
    }
    auto tooLarge = [&] {
        *error = path + " is larger than " + sizeText(kMaxImportBytes) + "; nothing was imported";
        return false;
    };
    if (S_ISREG(st.st_mode) && (unsigned long long)st.st_size > kMaxImportBytes) return tooLarge();
    bytes->clear();
    bool ended = false;
    if (!readInto(fd, *bytes, kSniffedBytes, &ended)) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    *kind = kindOfText(decodedText(*bytes));
    // Only blanks so far: what the file is shows further on.
    const bool undecided = *kind == FileKind::Other && !ended && onlyBlanks(decodedText(*bytes));
    if (*kind == FileKind::Other && !undecided) return true;
    if (!ended) {
        if (S_ISREG(st.st_mode) && st.st_size > 0) bytes->reserve((size_t)st.st_size);
        if (!readInto(fd, *bytes, kMaxImportBytes + 1 - bytes->size(), &ended)) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
        if (bytes->size() > kMaxImportBytes) return tooLarge();
    }
    if (undecided) *kind = kindOfText(decodedText(*bytes));
    return true;
}

// Lines that end in CR alone, as older programs write them, end in LF.
std::string withLineFeeds(std::string text) {
    for (size_t k = 0; k < text.size(); ++k)
        if (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n')) text[k] = '\n';
    return text;
}

int fail(const std::string& message, int status = 1) {
    std::fprintf(stderr, "quillbook: %s\n", message.c_str());
    return status;
}

// Written beside the target and renamed over it, so a failed export leaves no half file; a
// failure names the system's reason ("cannot write F: Permission denied").
int writeExportFile(const std::string& path, const std::string& data) {
    NSError e;
    // What an earlier export killed midway left beside the file goes first.
    NSFileManager::defaultManager().removeLeftoverTemporaryFilesOf(path);
    if (!NSFileManager::defaultManager().writeContentsToFile(path, data, true, &e)) return fail(e.localizedDescription);
    return 0;
}

int usage() {
    return fail("usage: quillbook import FILE.vcf... [--source NAME]\n"
                "       quillbook import FILE.ics... [--calendar NAME] [--subscribed]\n"
                "       (a file is a calendar or contacts by what it holds, whatever its name)\n"
                "       quillbook export --contacts FILE.vcf\n"
                "       quillbook export --calendar NAME FILE.ics\n"
                "       quillbook export DIR",
                2);
}

// The import and export commands are the person's own tools, not the application: they see
// the device's contacts whatever the application was allowed (the access answer stays as it
// is). The scope lasts as long as the command works on the store.
class OwnerAccess {
public:
    OwnerAccess() { ABAddressBookBeginOwnerAccess(); }
    ~OwnerAccess() { ABAddressBookEndOwnerAccess(); }
    OwnerAccess(const OwnerAccess&) = delete;
    OwnerAccess& operator=(const OwnerAccess&) = delete;
};

ABAddressBookRef openDeviceAddressBook(std::string* error) {
    NSError e;
    ABAddressBookRef book = ABAddressBookCreateReportingError(&e);
    if (!book) {
        *error = "cannot open the address book of the device in " + Device::current().folder();
        if (!e.localizedDescription.empty()) *error += ": " + e.localizedDescription;
    } else if (!ABAddressBookCheckStoreRead(book, &e)) {
        *error = e.localizedDescription;
        book.reset();
    }
    return book;
}

ABRecordRef sourceNamed(const ABAddressBookRef& book, const std::string& name) {
    for (const auto& s : ABAddressBookCopyArrayOfAllSources(book))
        if (ABRecordCopyStringValue(s, kABSourceNameProperty) == name) return s;
    return nullptr;
}

// ---- calendars ----------------------------------------------------------------------------
// iCalendar files go through the event store's own reader and writer, with the store's owner
// access (as for contacts).

class CalendarOwnerAccess {
public:
    CalendarOwnerAccess() { EKEventStoreBeginOwnerAccess(); }
    ~CalendarOwnerAccess() { EKEventStoreEndOwnerAccess(); }
    CalendarOwnerAccess(const CalendarOwnerAccess&) = delete;
    CalendarOwnerAccess& operator=(const CalendarOwnerAccess&) = delete;
};

// Warnings go to standard error, the first of them: a file of other programs can hold many.
void printWarnings(const std::vector<std::string>& warnings) {
    constexpr size_t kShown = 20;
    for (size_t k = 0; k < warnings.size() && k < kShown; ++k) std::fprintf(stderr, "%s\n", warnings[k].c_str());
    if (warnings.size() > kShown)
        std::fprintf(stderr, "\xE2\x80\xA6 and %zu more warning%s\n", warnings.size() - kShown,
                     warnings.size() - kShown == 1 ? "" : "s");
}

int importCalendarFile(const std::string& path, const std::string& text, const std::string& calendarName,
                       bool subscribed) {
    std::string report;
    std::vector<std::string> warnings;
    const bool ok = importCalendarIntoDevice(path, text, calendarName, subscribed, &report, &warnings);
    printWarnings(warnings);
    if (!ok) return fail(report);
    std::printf("%s\n", report.c_str());
    return 0;
}

// A title as messages quote it: its first 100 characters.
std::string quoted(const std::string& title) {
    constexpr size_t kShown = 100;
    size_t at = 0;
    for (size_t n = 0; n < kShown && at < title.size(); ++n) nextCodePoint(title, at);
    return "\"" + (at < title.size() ? title.substr(0, at) + "\xE2\x80\xA6" : title) + "\"";
}

// A calendar's title as the name of its file, ".ics" included: characters a file name cannot
// hold become "_", and the name is at most 200 bytes. A name taken already (`used`, "contacts"
// among them) is numbered ("Work 2.ics"), the number kept within the 200 bytes.
std::string fileNameForCalendar(const std::string& title, std::set<std::string>& used) {
    constexpr size_t kMaximumBytes = 200;
    const std::string ext = ".ics";
    std::string text = title;
    std::replace(text.begin(), text.end(), '\\', '_');
    std::string file = fileNameOfText(text, "Calendar", kMaximumBytes - ext.size());
    for (int n = 2; used.count(file); ++n) {
        const std::string number = " " + std::to_string(n);
        file = fileNameOfText(text, "Calendar", kMaximumBytes - ext.size() - number.size()) + number;
    }
    used.insert(file);
    return file + ext;
}

// The store as an export reads it: never made when missing, and refused whole when it is
// damaged or cannot be opened (no export leaves events out).
Ref<EKEventStore> storeToExport(std::string* error) {
    auto store = EKEventStoreMakeForReading();
    NSError e;
    if (EKEventStoreCheckStoreRead(store, &e)) return store;
    *error = e.localizedDescription;
    return nullptr;
}

int exportCalendarFile(const std::string& calendarName, const std::string& path) {
    CalendarOwnerAccess access;
    std::string error;
    auto store = storeToExport(&error);
    if (!store) return fail("cannot export the calendar " + quoted(calendarName) + ": " + error);
    std::string text;
    NSError e;
    if (!EKICalendarExportCalendar(store, calendarName, &text, &e))
        return fail("cannot export the calendar " + quoted(calendarName) + ": " + e.localizedDescription);
    if (int status = writeExportFile(path, text)) return status;
    std::printf("Exported the calendar %s to %s\n", quoted(calendarName).c_str(), path.c_str());
    return 0;
}

// What `export DIR` does for calendars: one file per calendar or reminder list name. A file
// that fails is named in `failed`; the others are written all the same.
int exportCalendarsIntoFolder(const std::string& dir, std::vector<std::string>* failed) {
    CalendarOwnerAccess access;
    std::string error;
    auto store = storeToExport(&error);
    if (!store) {
        failed->push_back("the calendars");
        return fail("cannot export the calendars: " + error);
    }
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (auto type : {EKEntityTypeEvent, EKEntityTypeReminder})
        for (auto& c : store->calendarsForEntityType(type))
            if (c->type() != EKCalendarTypeBirthday && seen.insert(c->title).second) names.push_back(c->title);
    std::set<std::string> used{"contacts"};
    int status = 0;
    for (const auto& name : names) {
        const std::string file = fileNameForCalendar(name, used);
        const std::string path = dir + "/" + file;
        std::string text;
        NSError e;
        int one = 0;
        if (!EKICalendarExportCalendar(store, name, &text, &e))
            one = fail("cannot export the calendar " + quoted(name) + ": " + e.localizedDescription);
        else
            one = writeExportFile(path, text);
        if (one != 0) {
            failed->push_back(file);
            status = std::max(status, one);
            continue;
        }
        std::printf("Exported the calendar %s to %s\n", quoted(name).c_str(), path.c_str());
    }
    return status;
}

// ---- contacts -----------------------------------------------------------------------------

int exportContactsFile(const std::string& path) {
    OwnerAccess access;
    std::string error;
    ABAddressBookRef book = openDeviceAddressBook(&error);
    if (!book) return fail("cannot export contacts: " + error);
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(book);
    std::vector<ABRecordRef> groups = ABAddressBookCopyArrayOfAllGroups(book);
    std::string data = ABVCardCreateRepresentationWithPeopleAndGroups(people, groups);
    // The photos are read as the cards are written: one that could not be read fails the export.
    NSError e;
    if (!ABAddressBookCheckStoreRead(book, &e)) return fail("cannot export contacts: " + e.localizedDescription);
    if (int status = writeExportFile(path, data)) return status;
    std::printf("Exported %zu contact%s and %zu group%s to %s\n", people.size(),
                people.size() == 1 ? "" : "s", groups.size(), groups.size() == 1 ? "" : "s",
                path.c_str());
    return 0;
}

} // namespace

bool importContactsIntoDevice(const std::string& data, const std::string& sourceName,
                              ABSourceType sourceType, std::string* report) {
    OwnerAccess access;
    std::string error;
    ABAddressBookRef book = openDeviceAddressBook(&error);
    if (!book) {
        if (report) *report = error;
        return false;
    }
    ABRecordRef source;
    bool createdSource = false;
    if (!sourceName.empty()) {
        source = sourceNamed(book, sourceName);
        if (!source) {
            NSError e;
            source = ABAddressBookCreateSource(book, sourceName, sourceType, &e);
            if (!source) {
                if (report)
                    *report = "cannot create the source \"" + sourceName + "\": " +
                              e.localizedDescription;
                return false;
            }
            createdSource = true;
        }
    }
    ABVCardImportReport result;
    NSError e;
    if (!ABVCardImportIntoAddressBook(book, source, data, &result, &e)) {
        if (report) {
            *report = e.localizedDescription;
            for (const auto& m : result.messages) *report += "\n" + m;
        }
        return false;
    }
    if (report) {
        std::string into = source ? ABRecordCopyStringValue(source, kABSourceNameProperty)
                                        .value_or(sourceName)
                                  : std::string("the default source");
        if (source) into = "\"" + into + "\"";
        *report = result.summary(into + (createdSource ? " (new source)" : ""));
    }
    return true;
}

namespace {

std::string counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Older versions of items the file holds again, which came in beside the newest.
std::string olderVersionsNote(const EKICalendarImportResult& r) {
    if (r.olderVersions == 0) return "";
    return "; " + counted(r.olderVersions, "item is an older version", "items are older versions") +
           " of one the file holds again (same UID) and came in as " + (r.olderVersions == 1 ? "a copy" : "copies");
}

// "Imported 4 events and 1 reminder from F into the new calendar "Holidays" and the new
// reminder list "Holidays"; 1 item left out"
std::string importSummary(const std::string& path, const EKICalendarImportResult& r) {
    std::vector<std::string> what;
    if (r.events > 0) what.push_back(counted(r.events, "event", "events"));
    if (r.changedOccurrences > 0)
        what.push_back(counted(r.changedOccurrences, "changed occurrence", "changed occurrences"));
    if (r.reminders > 0) what.push_back(counted(r.reminders, "reminder", "reminders"));
    std::string out = "Imported ";
    for (size_t k = 0; k < what.size(); ++k) out += (k == 0 ? "" : k + 1 == what.size() ? " and " : ", ") + what[k];
    if (what.empty()) out += "nothing";
    out += " from " + path;
    const std::string name = quoted(r.calendarName);
    std::vector<std::string> into;
    if (r.events > 0 || r.changedOccurrences > 0) into.push_back(std::string(r.madeCalendar ? "the new calendar " : "the calendar ") + name);
    if (r.reminders > 0) into.push_back(std::string(r.madeReminderList ? "the new reminder list " : "the reminder list ") + name);
    if (!into.empty()) out += " into " + into[0] + (into.size() > 1 ? " and " + into[1] : "");
    else out += " (no calendar was made)";
    if (r.leftOut > 0) out += "; " + counted(r.leftOut, "item", "items") + " left out";
    if (r.copies > 0)
        out += "; " + counted(r.copies, "item was", "items were") + " already in the calendar " + name +
               " (same UID) and came in as " + (r.copies == 1 ? "a copy" : "copies");
    out += olderVersionsNote(r);
    return out;
}

// "Refreshed the subscribed calendar "T" from F: 3 new, 40 changed, 2 removed, 120 unchanged".
std::string refreshSummary(const std::string& path, const EKICalendarImportResult& r) {
    std::string out = "Refreshed the subscribed calendar " + quoted(r.calendarName) + " from " + path + ": " +
                      std::to_string(r.added) + " new, " + std::to_string(r.changed) + " changed, " +
                      std::to_string(r.removed) + " removed, " + std::to_string(r.unchanged) + " unchanged";
    if (r.leftOut > 0) out += "; " + counted(r.leftOut, "item", "items") + " left out";
    if (r.repeated > 0)
        out += "; " + counted(r.repeated, "item repeats", "items repeat") + " the UID of an earlier one in the file";
    if (r.copies > 0)
        out += "; " + counted(r.copies, "item shares", "items share") + " a UID with an earlier one and came in as a copy";
    out += olderVersionsNote(r);
    return out;
}

} // namespace

bool importCalendarIntoDevice(const std::string& path, const std::string& text, const std::string& calendarName,
                              bool subscribed, std::string* report, std::vector<std::string>* warnings) {
    CalendarOwnerAccess access;
    auto store = EKEventStore::make();
    EKICalendarImportOptions options;
    options.calendarName = calendarName;
    options.subscribed = subscribed;
    EKICalendarImportResult result;
    NSError e;
    // Text without a byte-order mark is read as it is, not copied.
    const std::string decoded = byteOrderMarkOf(text) ? decodedText(text) : std::string();
    const bool ok = EKICalendarImportText(store, byteOrderMarkOf(text) ? decoded : text, path, options, &result, &e);
    if (warnings) *warnings = result.warnings;
    if (!ok) {
        // A reading error names the file already ("F: holds no calendar"); a store's does not.
        if (report)
            *report = e.localizedDescription.rfind(path + ":", 0) == 0 ? "cannot import " + e.localizedDescription
                                                                       : "cannot import " + path + ": " + e.localizedDescription;
        return false;
    }
    if (report) *report = result.refreshed ? refreshSummary(path, result) : importSummary(path, result);
    return true;
}
bool importCalendarIntoDevice(const std::string& path, const std::string& calendarName, bool subscribed,
                              std::string* report, std::vector<std::string>* warnings) {
    std::string data, error;
    FileKind kind = FileKind::Other;
    if (!readFileToImport(path, &data, &kind, &error)) {
        if (report) *report = error;
        return false;
    }
    return importCalendarIntoDevice(path, data, calendarName, subscribed, report, warnings);
}

int simulatorImport(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::string sourceName, calendarName;
    bool subscribed = false, calendarOptions = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--calendar") {
            if (i + 1 >= args.size()) return usage();
            calendarName = args[++i];
            calendarOptions = true;
            if (calendarName.empty()) return fail("the calendar name is empty", 2);
        } else if (a == "--subscribed") {
            subscribed = calendarOptions = true;
        } else if (a == "--source") {
            if (i + 1 >= args.size()) return usage();
            sourceName = args[++i];
            if (sourceName.empty()) return fail("the source name is empty", 2);
        } else if (a.rfind("--source=", 0) == 0) {
            sourceName = a.substr(9);
            if (sourceName.empty()) return fail("the source name is empty", 2);
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage();
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return usage();

    // Each file in turn, each reported (by its name when there are several); one that fails
    // does not keep the others out, and makes the status 1. Calendar options go with calendar
    // files, a source with contact files.
    int status = 0;
    for (const std::string& file : files) try {
        const std::string named = files.size() > 1 ? file + ": " : "";
        std::string data, readError;
        FileKind kind = FileKind::Other;
        if (!readFileToImport(file, &data, &kind, &readError)) {
            status = std::max(status, fail(readError));
            continue;
        }
        if (kind == FileKind::Other) {
            status = std::max(status, fail(otherKindReason(file, decodedText(std::move(data)))));
            continue;
        }
        if (kind == FileKind::Calendar) {
            if (!sourceName.empty()) {
                status = std::max(status, fail(file + ": this is a calendar file (iCalendar): import it without --source"));
                continue;
            }
            status = std::max(status, importCalendarFile(file, data, calendarName, subscribed));
            continue;
        }
        if (calendarOptions) {
            status = std::max(status, fail(file + ": this is an address-book file (vCard): import it without " +
                                           (calendarName.empty() ? "--subscribed" : "--calendar")));
            continue;
        }
        std::string report;
        if (!importContactsIntoDevice(withLineFeeds(decodedText(std::move(data))), sourceName, kABSourceTypeLocal, &report)) {
            status = std::max(status, fail("cannot import " + file + ": " + report));
            continue;
        }
        std::printf("%s%s\n", named.c_str(), report.c_str());
    } catch (const std::bad_alloc&) {
        // What did not fit in the memory is not imported; the other files still are.
        status = std::max(status, fail("there is not enough memory to import " + file + "; nothing of it was imported"));
    }
    return status;
}

int simulatorExport(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "--contacts") return exportContactsFile(args[1]);
    if (args.size() == 3 && args[0] == "--calendar") {
        if (args[1].empty()) return fail("the calendar name is empty", 2);
        return exportCalendarFile(args[1], args[2]);
    }
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return usage();
    const std::string& dir = args[0];
    NSError e;
    if (!NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectoriesAttributesError(
            dir, true, nullptr, &e))
        return fail("cannot create the folder " + dir + ": " + e.localizedDescription);
    // Each file on its own: one that fails keeps none of the others out.
    std::vector<std::string> failed;
    int status = exportContactsFile(dir + "/contacts.vcf");
    if (status != 0) failed.push_back("contacts.vcf");
    status = std::max(status, exportCalendarsIntoFolder(dir, &failed));
    if (!failed.empty()) {
        std::string list;
        for (const auto& f : failed) list += (list.empty() ? "" : ", ") + f;
        fail("not exported to " + dir + ": " + list);
    }
    return status;
}
