// The simulator's import and export commands and the demo device, on temporary devices.
#include <gtest/gtest.h>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <filesystem>
#include <unistd.h>
#include <map>
#include <set>
#include <sstream>
#include "addressbook/AddressBook.h"
#include "addressbook/ABVCardParser.h"
#include "addressbook/ABVCardWriter.h"
#include "foundation/Device.h"
#include "simulator/DemoDevice.h"
#include "simulator/ImportExport.h"
#include "simulator/UIApplicationMain.h"
#include "support/TemporaryFolder.h"

namespace {

// Runs the simulator's import and export commands against throwaway devices and checks exit
// status, printed text and what was stored. The commands run inside the test process through
// run(), which captures their output; one import runs the built program instead, so that a memory
// limit binds that child alone. The current Device is shared global state: a test switches to a
// fresh temporary one before it stores anything, and a second switch stands for another device.
// picture() reads the stored people and groups back by name, so contents can be compared across
// devices. The demo data is checked both by seeding a device and by parsing its cards directly.
std::string fixture(const std::string& name) {
    return std::string(QB_FIXTURES_DIR) + "/vcard/" + name;
}

std::string demoFolder() { return std::string(QB_SOURCE_DIR) + "/app/resources/demo"; }

// Reads in binary mode so that carriage returns and NUL bytes come back unchanged and two exports
// can be compared byte for byte. A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct CommandRun {
    int status;
    std::string out, err;
};

// Takes any callable that returns the exit status. googletest allows one capture per stream at a
// time, so a command must not itself call run().
template <class F> CommandRun run(F command) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = command();
    // Members in braces are initialized from left to right, so the status is already known and
    // standard output is collected before standard error. Collecting also ends the capture, which
    // lets later test output reach the terminal again.
    CommandRun r{status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return r;
}

CommandRun import(std::vector<std::string> args) { return run([&] { return simulatorImport(args); }); }
CommandRun exportTo(std::vector<std::string> args) { return run([&] { return simulatorExport(args); }); }

// What a person sees of the device's address book: each source's people by name and each
// group's members by name. Read with access granted, the way the application would.
using Picture = std::map<std::string, std::multiset<std::string>>;
// Changes the device as well as reading it: contacts access stays granted afterwards. A check of
// the access answer must therefore come before the first call. Multisets keep two people of the
// same name as two entries.
Picture picture() {
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    ABAddressBookRef book = ABAddressBookCreate();
    Picture p;
    for (const auto& s : ABAddressBookCopyArrayOfAllSources(book)) {
        // Two sources with the same name would share one entry. A source without people gets no
        // "source" entry at all, because the entry is made when the first person is inserted.
        std::string source = ABRecordCopyStringValue(s, kABSourceNameProperty).value_or("?");
        for (const auto& person : ABAddressBookCopyArrayOfAllPeopleInSource(book, s))
            p["source " + source].insert(ABRecordCopyCompositeName(person).value_or(""));
        for (const auto& g : ABAddressBookCopyArrayOfAllGroupsInSource(book, s)) {
            std::string key = "group " + source + "/" +
                              ABRecordCopyStringValue(g, kABGroupNameProperty).value_or("");
            // Looking the key up before the loop creates the entry even for a group without
            // members, so an empty group still shows in the picture.
            auto& members = p[key];
            for (const auto& m : ABGroupCopyArrayOfAllMembers(g))
                members.insert(ABRecordCopyCompositeName(m).value_or(""));
        }
    }
    return p;
}

// Adds up the "source " entries only. Group entries name the same people again, so a person in one
// source and two groups counts once.
size_t countPeople(const Picture& p) {
    size_t n = 0;
    for (const auto& [key, names] : p)
        if (key.rfind("source ", 0) == 0) n += names.size();
    return n;
}

} // namespace

// The parser takes out the command name and --device with its value, wherever they stand, and
// hands on the rest in the order given. "--source=Work" stays one word here; splitting it is left
// to the command.
TEST(SimulatorImport, CommandLineHandsTheCommandItsOwnOptions) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> commandArgs;
        std::string device;
    };
    const Case cases[] = {
        {{"import", "a.vcf", "--source", "Work", "--device", "/d"}, {"a.vcf", "--source", "Work"}, "/d"},
        {{"--device", "/d", "import", "--source=Work", "a.vcf"}, {"--source=Work", "a.vcf"}, "/d"},
        {{"export", "--contacts", "c.vcf"}, {"--contacts", "c.vcf"}, ""},
    };
    for (const auto& c : cases) {
        SimulatorOptions o;
        std::string error;
        // An assertion and not an expectation, because the options below mean nothing if parsing
        // failed. The argument lists start after the program's name.
        ASSERT_TRUE(SimulatorParseCommandLine(c.args, o, &error)) << error;
        EXPECT_EQ(o.commandArgs, c.commandArgs);
        EXPECT_EQ(o.deviceFolder, c.device);
    }
}

TEST(SimulatorImport, IntoANamedSourceThatIsCreated) {
    Device::useTemporaryFolder();
    CommandRun r = import({fixture("server-4.0.vcf"), "--source", "From my phone"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 contact, 3 groups imported into \"From my phone\" (new source)"),
              std::string::npos)
        << r.out;
    // the application's access answer is left as it was
    EXPECT_EQ(Device::current().accessStatus("contacts"), AccessStatus::NotDetermined);

    // The second import uses the "--source=" spelling and must find the source made by the first,
    // so its report must not call the source new.
    CommandRun again = import({"--source=From my phone", fixture("grouped-3.0.vcf")});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out.find("new source"), std::string::npos) << again.out;
    // Comes after the check of the access answer, since this call grants access on the device.
    Picture p = picture();
    // People of both imports stand together in one source, which shows that the second added to
    // the first and did not replace it.
    EXPECT_EQ(p["source From my phone"],
              (std::multiset<std::string>{"Kenji Watanabe", "Dr. Anna Maria Lindqvist PhD"}));
    EXPECT_EQ(p["group From my phone/Book club"], std::multiset<std::string>{"Kenji Watanabe"});
    ABAddressBookRef book = ABAddressBookCreate();
    for (const auto& s : ABAddressBookCopyArrayOfAllSources(book)) {
        // The name is optional, and a source without one compares unequal to the text, so it is
        // passed over.
        if (ABRecordCopyStringValue(s, kABSourceNameProperty) == "From my phone") {
            EXPECT_EQ(ABRecordCopyIntegerValue(s, kABSourceTypeProperty), kABSourceTypeLocal);
        }
    }
}

TEST(SimulatorImport, ReportsSkippedCardsAndRefusesBadInput) {
    Device::useTemporaryFolder();
    // With no --source the cards go to the default source. A broken line costs only that line: the
    // command still ends with status 0 and names the line in its report.
    CommandRun r = import({fixture("broken-between.vcf")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 contacts, 0 groups imported into the default source\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 10: a line without \":\" (\"this line has no colon\"), the line left out"),
              std::string::npos)
        << r.out;

    TemporaryFolder folder;
    // The error is a fragment to be found in standard error, not the whole message.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* error;
    };
    // Status 2 is for arguments the command cannot accept, status 1 for an input it cannot import.
    // The input files are written while this table is built, so they exist before the loop starts.
    // The picture's length, 16, is given because its text holds NUL bytes, where a plain literal
    // would end: 8 bytes of signature, 4 of length and 4 of chunk type.
    const Case cases[] = {
        {"no file", {}, 2, "usage: quillbook import"},
        {"unknown option", {"a.vcf", "--sauce", "x"}, 2, "usage:"},
        {"source without a name", {"a.vcf", "--source"}, 2, "usage:"},
        {"empty source name", {"a.vcf", "--source", ""}, 2, "the source name is empty"},
        {"missing file", {folder.file("missing.vcf")}, 1, "cannot read"},
        {"a folder", {folder.path()}, 1, ": Is a directory"},
        {"no card in it", {folder.write("text.vcf", "BEGIN:VCARD\njust some text\n")}, 1,
         "holds no contact that could be read"},
        {"a file of another kind", {folder.write("cal.ics", "BEGIN:VJOURNAL\n")}, 1,
         "cal.ics: neither a calendar (iCalendar) nor an address-book (vCard) file: its first line begins \"BEGIN:VJOURNAL\""},
        {"an empty file", {folder.write("empty.ics", "")}, 1,
         "empty.ics: neither a calendar (iCalendar) nor an address-book (vCard) file: it is empty"},
        {"blank lines only", {folder.write("blank.vcf", " \r\n\n")}, 1, "blank.vcf: neither a calendar (iCalendar) nor an "
                                                                        "address-book (vCard) file: it holds only blank lines"},
        {"a picture", {folder.write("photo.vcf", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16))}, 1,
         "photo.vcf: neither a calendar (iCalendar) nor an address-book (vCard) file: it is not text"},
        {"calendar options for contacts",
         {folder.write("c.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD\n"), "--subscribed"}, 1,
         "c.vcf: this is an address-book file (vCard): import it without --subscribed"},
        {"a source for a calendar", {folder.write("c.ics", "BEGIN:VCALENDAR\nEND:VCALENDAR\n"), "--source", "x"}, 1,
         "c.ics: this is a calendar file (iCalendar): import it without --source"},
    };
    for (const auto& c : cases) {
        CommandRun e = import(c.args);
        EXPECT_EQ(e.status, c.status) << c.name;
        EXPECT_NE(e.err.find(c.error), std::string::npos) << c.name << ": " << e.err;
    }
    // The three people are those of the first import above, which ran on the same device.
    EXPECT_EQ(countPeople(picture()), 3u);  // the failures stored nothing
}

// Inputs without end or beyond the bound are refused from their first bytes or their size, and
// cost neither the disk nor the memory they claim; a pipe is read as a file is, and the content,
// not the length of blank lines before it, says what a file is.
TEST(SimulatorImport, EndlessAndHugeInputsAreRefusedAndPipesAreRead) {
    Device::useTemporaryFolder();
    TemporaryFolder folder;
    // Sparse files: their length costs no disk.
    auto sparse = [&](const std::string& name, off_t size, const std::string& head) {
        const std::string path = folder.write(name, head);
        // Growing a file with truncate fills the new part with zero bytes, so the content is the
        // head followed by NULs up to the size.
        EXPECT_EQ(truncate(path.c_str(), size), 0);
        return path;
    };
    const std::string card = "BEGIN:VCARD\nVERSION:3.0\nFN:Pia Pipe\nEND:VCARD\n";
    // 1 << 30 is 1073741824 bytes. With an empty head the file has no text from its first byte on,
    // so it is refused for its content, being below the size bound.
    const std::string gigabyte = sparse("zeros.vcf", off_t(1) << 30, "");
    // 2147483649 bytes, one more than 2 GB. It begins with a whole card, so only its size can be
    // the reason for the refusal. The cast comes before the shift because 2 << 30 does not fit a
    // 32-bit int.
    const std::string tooLong = sparse("long.vcf", (off_t(2) << 30) + 1, card);
    struct Case {
        const char* name;
        std::string file;
        const char* error;
    };
    const Case cases[] = {
        {"the endless /dev/zero", "/dev/zero", "/dev/zero: a device, not a file; nothing was imported"},
        {"a device of random bytes", "/dev/urandom", "a device, not a file"},
        {"1 GB of zeros", gigabyte, "zeros.vcf: neither a calendar (iCalendar) nor an address-book (vCard) file"},
        {"a card longer than 2 GB", tooLong, "long.vcf is larger than 2 GB; nothing was imported"},
    };
    for (const auto& c : cases) {
        CommandRun r = import({c.file});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.name << ": " << r.err;
    }
    // Checked before the imports below, which do store people on the same device.
    EXPECT_EQ(countPeople(picture()), 0u);

    // A pipe: the other end writes a card and closes.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The card is 46 bytes and fits the pipe's buffer, so this write returns although nothing is
    // reading yet. A text larger than the buffer would block here for good, as the reader runs
    // later in the same thread.
    ASSERT_EQ(write(ends[1], card.data(), card.size()), (ssize_t)card.size());
    // Must be closed before the import: while a write end is open, the reader waits for more and
    // never sees the end of the input.
    close(ends[1]);
    // The path names the descriptor by number in this process, which works because the command
    // runs here and not in a child. The read end must stay open until it returns.
    CommandRun piped = import({"/dev/fd/" + std::to_string(ends[0])});
    close(ends[0]);
    EXPECT_EQ(piped.status, 0) << piped.err;
    // Blank lines beyond the first bytes read, then the card: read on until the content shows.
    CommandRun blanks = import({folder.write("blanks.vcf", std::string(200 * 1024, '\n') + card)});
    EXPECT_EQ(blanks.status, 0) << blanks.err;
    // Both inputs hold the same card, and it is stored twice: the import does not merge equal
    // people.
    EXPECT_EQ(countPeople(picture()), 2u) << "both came in";
}

// An input larger than the memory the process may take ends the import with a message and
// status 1, not with an abort: a sparse file (no disk) that begins as a card, under a limit of
// the address space below its size.
TEST(SimulatorImport, AFileLargerThanTheMemoryIsRefusedWithAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The macros tested here are the ones GCC defines. The rest of the test is then left out of
    // the build.
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // Clang tells of its sanitizers through __has_feature. The test for the macro stands in an #if
    // of its own, because a compiler without it could not parse the call in the same condition.
    // The skip returns from the test, so the code below is built but not run.
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
#endif
    const std::string binary = std::string(QB_BINARY_DIR) + "/quillbook";
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built: " << binary;
    TemporaryFolder folder;
    const std::string big = folder.write("big.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Big\n");
    // 1536 << 20 is 1.5 GB: below the 2 GB bound, so the file is not refused for its size, and
    // above the memory limit set below.
    ASSERT_EQ(truncate(big.c_str(), off_t(1536) << 20), 0);
    // ulimit -v counts in units of 1024 bytes, so the limit is about 1.02 GB. It binds the shell
    // that system() starts and what that shell becomes, not the test. exec puts the program in the
    // shell's place, so a death by signal is seen as one and not turned into an exit status by the
    // shell.
    const std::string command = "ulimit -v 1000000; exec '" + binary + "' import '" + big + "' --device '" +
                                folder.file("device") + "' 2>'" + folder.file("err") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(readFile(folder.file("err")).find("there is not enough memory to import " + big), std::string::npos)
        << readFile(folder.file("err"));
#endif
}

// Several files are imported in turn, each reported by its name; one that cannot be read says
// the system's reason and keeps none of the others out.
TEST(SimulatorImport, SeveralFilesAreEachReportedAndAnUnreadableOneSaysWhy) {
    Device::useTemporaryFolder();
    TemporaryFolder folder;
    // The missing file stands between two good ones, so the report on the third shows that the
    // import went on after the failure.
    std::vector<std::string> args{fixture("server-4.0.vcf"), folder.file("missing.vcf"), fixture("grouped-3.0.vcf")};
    std::string locked;
    if (geteuid() != 0) { // root reads every file
        locked = folder.write("locked.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Kept Out\nEND:VCARD\n");
        // Without any permission bits the file exists but cannot be opened, which gives a
        // different system reason from the missing one.
        chmod(locked.c_str(), 0);
        args.push_back(locked);
    }
    CommandRun r = import(args);
    // One failed file is enough for status 1, even though the others were stored.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(fixture("server-4.0.vcf") + ": 1 contact, 3 groups imported into the default source"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find(fixture("grouped-3.0.vcf") + ": 1 contact"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("cannot read " + folder.file("missing.vcf") + ": No such file or directory"),
              std::string::npos) << r.err;
    if (!locked.empty()) {
        EXPECT_NE(r.err.find("cannot read " + locked + ": Permission denied"), std::string::npos) << r.err;
    }
    EXPECT_EQ(countPeople(picture()), 2u) << "both readable files came in";
}

TEST(SimulatorExport, ContactsAndGroupsComeBackOnAnotherDevice) {
    Device::useTemporaryFolder();
    ASSERT_EQ(import({demoFolder() + "/DemoContacts.vcf"}).status, 0);
    ASSERT_EQ(import({demoFolder() + "/DemoContactsWork.vcf", "--source", "Work"}).status, 0);
    // Must be taken before the switch to another device below, after which this device's contents
    // can no longer be read through Device::current().
    Picture before = picture();

    TemporaryFolder folder;
    CommandRun file = exportTo({"--contacts", folder.file("all.vcf")});
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_NE(file.out.find("Exported 335 contacts and 8 groups to"), std::string::npos) << file.out;
    // Neither "backup" nor "today" exists yet, so the export has to create both levels. Given a
    // folder, it writes the calendars as well as contacts.vcf.
    CommandRun dir = exportTo({folder.file("backup/today")});
    ASSERT_EQ(dir.status, 0) << dir.err;
    EXPECT_NE(dir.out.find("Exported the calendar \"Calendar\" to"), std::string::npos) << dir.out;
    // Both ways of exporting must give the same bytes, so the contacts' text may not depend on the
    // form of the command.
    EXPECT_EQ(readFile(folder.file("backup/today/contacts.vcf")), readFile(folder.file("all.vcf")));

    // The exported files lie in a folder of their own and outlive the change of device.
    Device::useTemporaryFolder();
    CommandRun back = import({folder.file("all.vcf"), "--source", "Restored"});
    ASSERT_EQ(back.status, 0) << back.err;
    Picture after = picture();
    // everything lands in one source; the people and the groups' members are the same
    std::multiset<std::string> allBefore;
    // Groups are compared without their source, since the import puts both sources into one:
    // "group Work/Team" becomes "Team". This relies on the demo's groups having different names in
    // the two sources.
    std::map<std::string, std::multiset<std::string>> groupsBefore, groupsAfter;
    for (const auto& [key, names] : before) {
        if (key.rfind("source ", 0) == 0) allBefore.insert(names.begin(), names.end());
        else groupsBefore[key.substr(key.find('/') + 1)] = names;
    }
    for (const auto& [key, names] : after)
        if (key.rfind("group ", 0) == 0) groupsAfter[key.substr(key.find('/') + 1)] = names;
    // The people of the default source and of Work are joined into one multiset, so a name that
    // occurs in both must come back twice.
    EXPECT_EQ(after["source Restored"], allBefore);
    EXPECT_EQ(groupsAfter, groupsBefore);
}

TEST(SimulatorExport, ParameterFormsOfOtherWritersExportAsTheyReadBack) {
    // Each card: import and export on a new device, then the export imported and exported
    // on another; the two exports are equal, and another program's reader takes them.
    const std::pair<const char*, std::string> cases[] = {
        {"bare word of no known type", "X-AIM;t:P"},
        {"bare known types", "TEL;CELL;VOICE:1"},
        {"bare X- type", "TEL;X-Boat:2"},
        {"typed word on an X- account", "X-AIM;TYPE=t:P"},
        {"NUL as a parameter", std::string("X-SOCIALPROFILE;\0:s", 19)},
        {"controls in a type", "X-SOCIALPROFILE;TYPE=tw\x01itter:http://x/y"},
        {"empty and quoted types", "TEL;TYPE=;TYPE=\"work,voice\":3"},
        {"repeated type", "EMAIL;TYPE=HOME;type=home;TYPE=HOME,INTERNET:a@b"},
    };
    // Asked once before the loop: the status is 0 only if Python starts and finds the module.
    // Without it the comparison of the two exports still runs.
    const bool vobject =
        std::system("/usr/bin/python3 -c 'import vobject' >/dev/null 2>&1") == 0;
    if (!vobject) std::cout << "python3-vobject is missing: the exports are not read by it\n";
    for (const auto& [what, line] : cases) {
        SCOPED_TRACE(what);
        TemporaryFolder folder;
        // The stream is a temporary, closed at the end of this statement, so the import below
        // finds the whole file. The line is written as a std::string with its length, which keeps
        // the NUL byte of one case: 19 characters, with the NUL as the 17th.
        std::ofstream(folder.file("in.vcf"), std::ios::binary)
            << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\n" << line << "\r\nEND:VCARD\r\n";
        std::string previous;
        // First round: in.vcf is imported and exported as first.vcf. Second round: first.vcf is
        // imported on a new device and exported as second.vcf.
        for (const char* step : {"in.vcf", "first.vcf"}) {
            Device::useTemporaryFolder();
            CommandRun in = import({folder.file(step)});
            ASSERT_EQ(in.status, 0) << in.err;
            // One side is made a std::string so that the text is compared; two character pointers
            // would compare addresses.
            const std::string out = step == std::string("in.vcf") ? "first.vcf" : "second.vcf";
            CommandRun ex = exportTo({"--contacts", folder.file(out)});
            ASSERT_EQ(ex.status, 0) << ex.err;
            previous = readFile(folder.file(out));
        }
        // After the loop this is the second export. Equal texts mean that the first export already
        // has a form that reads back without change.
        EXPECT_EQ(previous, readFile(folder.file("first.vcf")));
        if (!vobject) continue;
        // A failed assert makes Python end with a nonzero status. The reader must find exactly one
        // card with the family name intact, so an odd parameter may not break the lines around it.
        const std::string command =
            "/usr/bin/python3 -c 'import vobject,sys; "
            "cards = list(vobject.readComponents(open(sys.argv[1], encoding=\"utf-8\").read())); "
            "assert len(cards) == 1 and cards[0].n.value.family == \"Lee\"' " +
            folder.file("second.vcf");
        EXPECT_EQ(std::system(command.c_str()), 0) << previous;
    }
}

TEST(SimulatorExport, ParametersOfOtherWritersOnValuesComeBackWithThem) {
    // import and export on a new device, then the export on another: the two exports are
    // equal, and another program's reader finds each value's parameters as the input had them
    TemporaryFolder folder;
    // An empty first marks the first round; it picks the output's name and is filled at the end of
    // that round.
    std::string previous, first;
    // The second path is only a name when the list is made. The first round writes the file before
    // the second reads it.
    for (const std::string& step : {fixture("parameters-of-other-writers.vcf"), folder.file("first.vcf")}) {
        Device::useTemporaryFolder();
        CommandRun in = import({step});
        ASSERT_EQ(in.status, 0) << in.err;
        const std::string out = folder.file(first.empty() ? "first.vcf" : "second.vcf");
        CommandRun ex = exportTo({"--contacts", out});
        ASSERT_EQ(ex.status, 0) << ex.err;
        previous = readFile(out);
        if (first.empty()) first = previous;
    }
    EXPECT_EQ(previous, first);
    EXPECT_NE(first.find("X-EVOLUTION-UI-SLOT=2"), std::string::npos) << first;
    // Skips only the part that needs the other reader: the checks above have run by now, and a
    // failure among them still counts.
    if (std::system("/usr/bin/python3 -c 'import vobject' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-vobject is not installed (scripts/install-deps installs it)";
    // per card and kind of value, in order: the parameters but those that say the label or how
    // the value is written (an X-JABBER account is written as IMPP)
    const std::string command =
        "/usr/bin/python3 -c 'import vobject,sys\n"
        "def params(path):\n"
        "    out = []\n"
        "    for c in vobject.readComponents(open(path, encoding=\"utf-8\").read()):\n"
        "        kinds = {}\n"
        "        for l in c.getChildren():\n"
        "            name = \"IMPP\" if l.name == \"X-JABBER\" else l.name\n"
        "            if name not in (\"TEL\", \"EMAIL\", \"ADR\", \"URL\", \"IMPP\"): continue\n"
        "            kinds.setdefault(name, []).append(sorted((k.upper(), tuple(v)) for k, v in l.params.items()\n"
        "                if k.upper() not in (\"TYPE\", \"PREF\", \"VALUE\", \"X-SERVICE-TYPE\")))\n"
        "        out.append(kinds)\n"
        "    return out\n"
        "a, b = params(sys.argv[1]), params(sys.argv[2])\n"
        "assert a == b, (a, b)\n"
        "assert (\"GEO\", (\"geo:38.7,-9.1\",)) in a[0][\"ADR\"][0], a' " +
        fixture("parameters-of-other-writers.vcf") + " " + folder.file("second.vcf");
    // The script compares the original input with the second export. Two equal exports alone would
    // not show a parameter that was lost in the first import. The script uses double quotes only,
    // as the shell takes it between single quotes.
    EXPECT_EQ(std::system(command.c_str()), 0) << previous;
}

TEST(SimulatorExport, RefusesWhatItCannotDo) {
    Device::useTemporaryFolder();
    TemporaryFolder folder;
    // A plain file where a folder is needed: nothing can be created below it, whatever the user's
    // rights.
    std::string blocker = folder.write("file", "x");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    };
    // Again 2 is for arguments that cannot be accepted and 1 for an export that fails. The case
    // with "Calendar" reaches the write error, so a new device already has a calendar of that
    // name; an unknown name fails earlier, at the lookup.
    const Case cases[] = {
        {{}, 2, "usage:"},
        {{"--contacts"}, 2, "usage:"},
        {{"--bogus", "x"}, 2, "usage:"},
        {{"--contacts", folder.file("no/such/folder/c.vcf")}, 1,
         "cannot write " + folder.file("no/such/folder/c.vcf") + ": No such file or directory"},
        {{"--contacts", folder.path()}, 1, "cannot write " + folder.path() + ": Is a directory"},
        {{"--calendar", "Calendar", folder.file("no/such/folder/c.ics")}, 1,
         "cannot write " + folder.file("no/such/folder/c.ics") + ": No such file or directory"},
        {{blocker + "/sub"}, 1, "cannot create the folder"},
        {{"--calendars", folder.file("c.ics")}, 2, "usage:"},
        {{"--calendar", "No such calendar", folder.file("c.ics")}, 1, "no calendar or reminder list named"},
        {{"--calendar", "", folder.file("c.ics")}, 2, "the calendar name is empty"},
    };
    for (const auto& c : cases) {
        CommandRun r = exportTo(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

// A process id that is no longer running: a child that has ended and been waited for.
pid_t endedProcessID() {
    const pid_t child = fork();
    // _exit leaves without running the exit handlers or flushing the output buffers that the child
    // copied from the test, which would otherwise print twice.
    if (child == 0) _exit(0);
    int status = 0;
    // Until it is waited for, an ended child still holds its process id as a zombie and would look
    // as if it existed.
    waitpid(child, &status, 0);
    return child;
}

TEST(SimulatorExport, TakesAwayWhatAKilledExportLeftAndLeavesARunningOnesFile) {
    Device::useTemporaryFolder();
    TemporaryFolder folder;
    const std::string dead = std::to_string(endedProcessID());
    // The test's parent is alive as long as it waits for the test. The test's own id would not do,
    // since files with that id are counted at the end.
    const std::string live = std::to_string(getppid());
    struct Leftover {
        std::string name;
        bool removed;
    };
    // A name is taken away when it is an exported file's name, ".tmp-", the digits of an ended
    // process's id, "-" and six characters. The entry ending in "a1B2c" has only five and must
    // stay.
    const Leftover leftovers[] = {
        {"contacts.vcf.tmp-" + dead + "-a1B2c3", true},   // killed while writing the file
        {"Calendar.ics.tmp-" + dead + "-Zz9yY8", true},   // the same, for a calendar
        {"contacts.vcf.tmp-" + live + "-q7W8e9", false},  // a write that is still going on
        {"contacts.vcf.tmp-x" + dead + "-a1B2c3", false}, // not a name the writer makes
        {"contacts.vcf.tmp-" + dead + "-a1B2c", false},
        {"other.vcf.tmp-" + dead + "-a1B2c3", false},     // not a name of this export
    };
    for (const auto& l : leftovers) folder.write(l.name, std::string(4096, 'x'));
    CommandRun r = exportTo({folder.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    // access() gives nonzero for a file that is gone, so the comparison checks both directions:
    // what must go and what must stay.
    for (const auto& l : leftovers)
        EXPECT_EQ(access(folder.file(l.name).c_str(), F_OK) != 0, l.removed) << l.name;
    // The export's own temporary files are gone once it has written.
    size_t temporary = 0;
    // The export runs in this process, so its temporary files would carry the test's own id.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename().string().find(".tmp-" + std::to_string(getpid()) + "-") != std::string::npos)
            ++temporary;
    EXPECT_EQ(temporary, 0u);
    EXPECT_EQ(access(folder.file("contacts.vcf").c_str(), F_OK), 0);
}

TEST(DemoDevice, SeedsANewDeviceOnce) {
    Device::useTemporaryFolder();
    std::string report;
    ASSERT_TRUE(seedDemoAddressBook(demoFolder(), &report)) << report;
    EXPECT_EQ(report.find("skipped"), std::string::npos) << report;  // the demo has no broken card
    Picture p = picture();
    // Over both sources: 37 people in Work, as checked next, and so 298 elsewhere.
    EXPECT_EQ(countPeople(p), 335u);
    EXPECT_EQ(p["source Work"].size(), 37u);
    size_t groups = 0;
    for (const auto& [key, names] : p) {
        if (key.rfind("group ", 0) == 0) {
            ++groups;
            // Can fail for a real group, as picture() lists groups without members too.
            EXPECT_FALSE(names.empty()) << key;
        }
    }
    EXPECT_EQ(groups, 8u);
    ABAddressBookRef book = ABAddressBookCreate();
    for (const auto& s : ABAddressBookCopyArrayOfAllSources(book)) {
        if (ABRecordCopyStringValue(s, kABSourceNameProperty) == "Work") {
            // The demo's Work source is of the CardDAV type, unlike a source that the import
            // command creates, which is local.
            EXPECT_EQ(ABRecordCopyIntegerValue(s, kABSourceTypeProperty), kABSourceTypeCardDAV);
        }
    }

    // Seeding a device that has contacts counts as success, but it only reports that and adds
    // nobody, so it can be repeated at every start.
    ASSERT_TRUE(seedDemoAddressBook(demoFolder(), &report));
    EXPECT_NE(report.find("already has contacts"), std::string::npos) << report;
    EXPECT_EQ(countPeople(picture()), 335u);

    // A new device is needed, because the seeded one would answer that it already has contacts
    // before the missing folder mattered.
    Device::useTemporaryFolder();
    EXPECT_FALSE(seedDemoAddressBook("/nonexistent/demo", &report));
    EXPECT_NE(report.find("cannot read /nonexistent/demo/DemoContacts.vcf"), std::string::npos);
}

TEST(DemoDevice, HoldsTheCasesTheDuplicateToolsLookFor) {
    // Parses the cards without any device, so what is counted is the file's own content and not
    // what the address book makes of it.
    VCardParseResult r = ABVCardParser::parse(readFile(demoFolder() + "/DemoContacts.vcf"));
    EXPECT_TRUE(r.messages.empty());
    std::map<std::string, int> cards, names, phones;
    int noName = 0, noPhone = 0, noEmail = 0, photos = 0, japanese = 0, withoutYear = 0;
    for (const auto& c : r.contacts) {
        // Groups are cards in the same file and would otherwise count as contacts without phone or
        // email.
        if (c.kind == VCardKind::Group) continue;
        // The unique id and the line number differ even between cards that are otherwise the same.
        // With both cleared, the written text serves as a key that is equal exactly when the
        // written cards are.
        VCardContact anonymous = c;
        anonymous.uid.clear();
        anonymous.line = 0;
        cards[ABVCardWriter::write({anonymous})]++;
        // The bar keeps the two parts apart: "Ann" and "Lee" give "Ann|Lee", and a card with
        // neither gives "|". A missing name and an empty one are treated alike.
        std::string name = c.firstName.value_or("") + "|" + c.lastName.value_or("");
        if (name == "|") ++noName;
        else names[name]++;
        // Only the first number is compared, and as text: the same number written with other
        // spacing counts as a different one.
        if (c.phones.empty()) ++noPhone;
        else phones[c.phones[0].value]++;
        if (c.emails.empty()) ++noEmail;
        if (!c.photo.empty()) ++photos;
        if (c.firstNamePhonetic) ++japanese;
        // Counts a birthday that is there but lacks its year; a card without a birthday is not
        // counted.
        if (c.birthday && !c.birthday->year) ++withoutYear;
    }
    int identical = 0, sameName = 0, samePhone = 0;
    // Adds 1 for each text that occurs more than once, however often: three equal cards add 1, not
    // 3. The counts below are thus sets of duplicates, not cards.
    for (const auto& [k, n] : cards) identical += n > 1;
    for (const auto& [k, n] : names) sameName += n > 1;
    for (const auto& [k, n] : phones) samePhone += n > 1;
    // Lower bounds, so the demo may gain cards without a change here, but may not lose the cases
    // the tools need.
    EXPECT_GE(identical, 10);
    EXPECT_GE(sameName, 20);
    EXPECT_GE(samePhone, 20);
    EXPECT_GE(noName, 5);
    EXPECT_GE(noPhone, 10);
    EXPECT_GE(noEmail, 10);
    EXPECT_GE(photos, 5);
    EXPECT_GE(japanese, 5);
    EXPECT_GE(withoutYear, 5);
}
