// A device folder that its user may read but not write, and a damaged address book, as the
// command line meets them.
#include <gtest/gtest.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include "foundation/Device.h"
#include "foundation/NSFileManager.h"
#include "simulator/ImportExport.h"
#include "support/SimulatorRun.h"
#include "support/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

// Every file under `folder` with its bytes and modification time.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st;
        lstat(e.path().c_str(), &st);
        out[e.path().string()] = (e.is_regular_file() ? fileContents(e.path()) : std::string("<folder>")) + "@" +
                                 std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return out;
}

// Fills a new device folder with the demo contacts, the way `quillbook import` does.
size_t importDemo(const std::string& device) {
    Device::useFolder(device);
    std::string report;
    const std::string vcf = std::string(QB_SOURCE_DIR) + "/app/resources/demo/DemoContacts.vcf";
    EXPECT_TRUE(importContactsIntoDevice(fileContents(vcf), "", kABSourceTypeLocal, &report)) << report;
    Device::useTemporaryFolder(); // every handle of the device is gone: the store is in its file
    return occurrences(fileContents(vcf), "BEGIN:VCARD");
}

TEST(ReadOnlyDevice, AUserWithoutWriteAccessSeesTheContactsExportsThemAndChangesNothing) {
    const std::string binary = std::string(QB_BINARY_DIR) + "/quillbook";
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as the user nobody";
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built: " << binary;
    if (system("runuser -u nobody -- true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "runuser cannot run commands as nobody here";

    TemporaryFolder base;
    const std::string device = base.file("device"), out = base.file("out");
    const size_t cards = importDemo(device);
    const std::string ics = base.write("home.ics", fileContents(std::string(QB_SOURCE_DIR) + "/tests/fixtures/ics/home.ics"));
    {
        Device::useFolder(device);
        std::string report;
        EXPECT_TRUE(importCalendarIntoDevice(ics, "", false, &report)) << report;
        Device::useTemporaryFolder();
    }
    fs::permissions(ics, fs::perms(0644));
    // Readable by everyone, writable by its owner (root) only.
    for (const auto& e : fs::recursive_directory_iterator(device))
        fs::permissions(e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0644));
    fs::permissions(device, fs::perms(0755));
    fs::permissions(base.path(), fs::perms(0755));
    fs::create_directory(out);
    fs::permissions(out, fs::perms(0777));
    const std::string script = base.write("swipe.txt", "grant contacts\nalert \"OK\"\ntab \"All Contacts\"\ndump\n"
                                                       "swipe 0 0\nwait\n"
                                                       "expect \"The address book could not be saved.\"\n"
                                                       "expect \"attempt to write a readonly database\"\n"
                                                       "alert \"OK\"\ndump\nquit\n");
    fs::permissions(script, fs::perms(0644));
    const auto before = snapshot(device);

    const std::string as = "cd / && runuser -u nobody -- env TMPDIR=/tmp HOME=/nonexistent " + binary;
    SimulatorRun run = runShell(as + " script " + script + " --device " + device, out + "/script.err");
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(occurrences(run.err, "is read-only"), 1u) << "said once: " << run.err;
    EXPECT_NE(run.err.find("changes will not be kept"), std::string::npos) << run.err;
    // The swiped first row is listed again after the refused removal: the two dumps agree.
    ASSERT_EQ(run.out.size() % 2, 0u) << run.out;
    EXPECT_EQ(run.out.substr(0, run.out.size() / 2), run.out.substr(run.out.size() / 2));
    EXPECT_NE(run.out.find("Amelie Petrov"), std::string::npos) << run.out;

    SimulatorRun exported = runShell(as + " export " + out + " --device " + device, out + "/export.err");
    EXPECT_EQ(exported.status, 0) << exported.err << exported.out;
    EXPECT_EQ(occurrences(fileContents(out + "/contacts.vcf"), "BEGIN:VCARD"), cards) << exported.err;
    EXPECT_EQ(occurrences(fileContents(out + "/Home.ics"), "BEGIN:VEVENT"), occurrences(fileContents(ics), "BEGIN:VEVENT"))
        << "every event of the calendar: " << exported.err;

    SimulatorRun imported = runShell(as + " import " + ics + " --calendar Other --device " + device, out + "/import.err");
    EXPECT_EQ(imported.status, 1) << imported.out;
    EXPECT_NE(imported.err.find("cannot import " + ics + ": The calendar cannot be changed: the device is read-only."),
              std::string::npos)
        << imported.err;

    EXPECT_EQ(snapshot(device), before) << "nothing in the device folder changed";
}

TEST(DamagedStore, ExportSaysTheAddressBookIsDamagedAndWritesNothing) {
    TemporaryFolder base;
    const std::string device = base.file("device");
    importDemo(device);
    const std::string store = device + "/Platform/AddressBook.sqlite";
    {
        std::fstream f(store, std::ios::in | std::ios::out | std::ios::binary);
        // The headers of the second and third pages (tables of the schema, 4096-byte pages).
        for (long page : {1, 2}) {
            f.seekp(page * 4096);
            for (int i = 0; i < 64; ++i) f.put((char)(0x5A ^ i));
        }
    }
    const std::string damaged = fileContents(store);
    // A process of its own, as a person's next command: this one made the store and knows it sound.
    const std::string binary = std::string(QB_BINARY_DIR) + "/quillbook";
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built: " << binary;
    SimulatorRun run = runShell(binary + " export " + base.file("out") + " --device " + device, base.file("err"));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.err.find(store + " is damaged and was left untouched"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(base.file("out/contacts.vcf"))) << "no empty export";
    EXPECT_EQ(fileContents(store), damaged);

    // The application: the platform's alert once, behind the welcome text, naming the file.
    const std::string script = base.write("s.txt", "alert \"OK\"\nexpect \"Address Book Damaged\"\nexpect \"" + store +
                                                       "\"\nalert \"OK\"\ntab \"All Contacts\"\ndump\nquit\n");
    SimulatorRun app = runShell(binary + " script " + script + " --device " + device, base.file("err"));
    EXPECT_EQ(app.status, 0) << app.err << app.out;
    EXPECT_EQ(app.out.find("Address Book Damaged"), std::string::npos) << "shown once: " << app.out;
    EXPECT_EQ(fileContents(store), damaged) << "the run left the file as it was";
    Device::useTemporaryFolder();
}

} // namespace
