// The Backup tab: one attachment per source that has people, named by the source with its
// count, the composer's subject and body, repeated names, an empty book, and the attachments
// read back by python3-vobject and by the layer's own reader.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "Classes/contacts/BackupViewController.h"
#include "GroupScreensFixture.h"
#include "addressbook/ABVCard.h"
#include "messageui/MFMailComposeViewController.h"
#include "support/TemporaryFolder.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIImage.h"
#include "uikit/UIRenderer.h"

namespace {

// Seeds people into sources of several types, taps through the Backup tab and checks the mail
// composer that appears, or the alert that comes in its place. A screen test stores its people
// first, then launches, closes the welcome screen and calls backUp(), which gives the composer or
// null. Two checks skip the screen and call the controller's static functions for the file names
// and the export. The mail account flag and the permission presenter live on the shared Device, so
// a test that changes them puts them back before it ends.
class BackupTab : public GroupScreensFixture {
protected:
    static void seedMany(const std::string& sourceName, ABSourceType type, int count) {
        // The index and the source name keep the names distinct: 25 in "Phone" gives "P0 Phone" to
        // "P24 Phone".
        for (int i = 0; i < count; ++i) seedInSource("P" + std::to_string(i) + " " + sourceName, sourceName, type);
    }
    // Taps Backup Contacts on the tab and waits for the composer.
    static MFMailComposeViewController* backUp() {
        EXPECT_TRUE(UIAutomation::tapTab("Backup"));
        EXPECT_TRUE(UIAutomation::tapButton("Backup Contacts"));
        UIAutomation::waitUntilIdle(20);
        // Takes the first tab that presents anything, in tab order. The cast gives null when that
        // is not a mail composer, so null covers both no screen and another screen, and the tests
        // read it as no mail offered.
        for (auto& c : QuillbookAppDelegate::shared()->MyTabBarController->viewControllers())
            if (c->presentedViewController()) return dynamic_cast<MFMailComposeViewController*>(c->presentedViewController());
        return nullptr;
    }
    static std::vector<std::string> names(const MFMailComposeViewController& composer) {
        std::vector<std::string> out;
        // File name and MIME type are joined so that one vector comparison checks both, together
        // with the order of the attachments.
        for (auto& a : composer.attachments()) out.push_back(a.fileName + "|" + a.mimeType);
        return out;
    }
};

TEST_F(BackupTab, OneAttachmentPerSourceNamedWithItsCountAndTheMailsSubjectAndBody) {
    seedMany("Phone", kABSourceTypeLocal, 25);
    seedMany("Cloud", kABSourceTypeCardDAV, 3);
    // The file name expected for this source is the plain "contacts", taken neither from "Odd" nor
    // from the person.
    seedInSource("Nobody Knows", "Odd", (ABSourceType)0x77);
    launch();
    closeWelcome();
    MFMailComposeViewController* composer = backUp();
    ASSERT_TRUE(composer) << UIAutomation::screenText();
    EXPECT_EQ(composer->subject(), "Contact Backup");
    EXPECT_EQ(composer->messageBody(), "\n\n");
    EXPECT_FALSE(composer->isHTML());
    EXPECT_EQ(names(*composer), (std::vector<std::string>{"From My PC (25).vcf|application/vcf",
                                                          "CardDAV (3).vcf|application/vcf",
                                                          "contacts (1).vcf|application/vcf"}));
    // Each file reads back with its people in the layer's reader and in python3-vobject.
    TemporaryFolder folder;
    // Same order as the attachment names checked above, so index i pairs a file with its number of
    // people.
    std::vector<size_t> counts{25, 3, 1};
    for (size_t i = 0; i < composer->attachments().size(); ++i) {
        const std::string& data = composer->attachments()[i].data;
        ABAddressBookRef book = ABAddressBookCreate();
        EXPECT_EQ(ABPersonCreatePeopleInSourceWithVCardRepresentation(ABAddressBookCopyDefaultSource(book), data).size(),
                  counts[i]);
        std::string file = folder.write("backup" + std::to_string(i) + ".vcf", data);
        // list() runs the lazy reader to the end of the file, so a card that vobject cannot parse
        // raises an error and gives a nonzero exit status, and the count covers the whole file.
        std::string script = folder.write("count.py", "import sys, vobject\n"
                                                      "print(len(list(vobject.readComponents(open(sys.argv[1]).read()))))\n");
        std::string out = folder.file("out" + std::to_string(i));
        ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + file + " > " + out).c_str()), 0);
        std::ifstream in(out);
        size_t n = 0;
        in >> n;
        EXPECT_EQ(n, counts[i]) << composer->attachments()[i].fileName;
    }
    // Cancel closes the composer without a message.
    ASSERT_TRUE(UIAutomation::tapButton("Cancel"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Delete Draft"));
    UIAutomation::waitUntilIdle(5);
    // A second tap must open a composer again, so the cancelled one may leave nothing behind that
    // blocks the tab.
    EXPECT_FALSE(backUp() == nullptr);
}

TEST_F(BackupTab, AnEmptyBookOpensTheComposerWithoutAttachmentsAndNoMailAccountOpensNothing) {
    launch();
    closeWelcome();
    MFMailComposeViewController* composer = backUp();
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->attachments().empty());
    ASSERT_TRUE(UIAutomation::tapButton("Cancel"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Delete Draft"));
    UIAutomation::waitUntilIdle(5);
    // The flag belongs to the shared device. The checks up to its reset are EXPECTs, which do not
    // leave the test on failure, so the reset is reached either way.
    Device::current().setHasMailAccount(false);
    EXPECT_EQ(backUp(), nullptr);
    EXPECT_FALSE(screenShows("Please wait"));
    Device::current().setHasMailAccount(true);
}

// Before contacts access is granted the book reads as empty: the tab says that nothing could be
// read and sends nothing, refused or asked; after a grant the same tap backs up.
TEST_F(BackupTab, BeforeAccessIsGrantedNothingIsReadAndNothingIsSent) {
    seedMany("Phone", kABSourceTypeLocal, 3);
    launch();
    closeWelcome();
    auto outbox = [] {
        std::vector<std::string> files;
        std::error_code ec;
        // With the error code, a missing outbox folder gives an empty range instead of an
        // exception, which counts as nothing sent.
        for (const auto& f : std::filesystem::recursive_directory_iterator(Device::current().outboxDirectory(), ec))
            if (f.is_regular_file()) files.push_back(f.path().filename().string());
        return files;
    };
    struct Case {
        const char* what;
        AccessStatus status;
        int answer; // to the platform's question: 0 "Don't Allow", 1 "OK"; -1 none is asked
    };
    for (const Case& c : {Case{"refused before", AccessStatus::Denied, -1},
                          Case{"asked and refused", AccessStatus::NotDetermined, 0}}) {
        SCOPED_TRACE(c.what);
        Device::current().setAccessStatus("contacts", c.status);
        bool asked = false;
        // The presenter holds references to asked and c, so it is cleared right after the tap,
        // before they go out of scope. It answers at once, inside the call.
        Device::current().setPromptPresenter([&](const std::string&, const std::string&, const std::vector<std::string>&,
                                                 std::function<void(int)> done) {
            asked = true;
            done(c.answer);
        });
        EXPECT_EQ(backUp(), nullptr) << "no composer";
        Device::current().setPromptPresenter(nullptr);
        EXPECT_EQ(asked, c.answer >= 0);
        auto* alert = dynamic_cast<UIAlertView*>(UIOverlayStack::top().get());
        ASSERT_NE(alert, nullptr) << UIAutomation::screenText();
        EXPECT_NE(alert->title.value_or("").find("Nothing was backed up: the contacts could not be read, because the app "
                                                 "has no access to them."),
                  std::string::npos)
            << alert->title.value_or("");
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        EXPECT_FALSE(screenShows("Please wait"));
        EXPECT_TRUE(outbox().empty());
    }
    // Asked and granted: the warning, then the next tap backs up the three.
    Device::current().setAccessStatus("contacts", AccessStatus::NotDetermined);
    Device::current().setPromptPresenter(
        [](const std::string&, const std::string&, const std::vector<std::string>&, std::function<void(int)> done) {
            done(1);
        });
    // The tap that brings the grant still opens no composer. The status is stored by then, so the
    // second tap needs no presenter.
    EXPECT_EQ(backUp(), nullptr);
    Device::current().setPromptPresenter(nullptr);
    EXPECT_EQ(Device::current().accessStatus("contacts"), AccessStatus::Authorized);
    while (UIOverlayStack::top()) ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    MFMailComposeViewController* composer = backUp();
    ASSERT_TRUE(composer);
    EXPECT_EQ(names(*composer), (std::vector<std::string>{"From My PC (3).vcf|application/vcf"}));
}

TEST_F(BackupTab, RepeatedNamesAreNumberedAndEmptyExportsAreSkipped) {
    std::vector<MailAttachmentEntry> entries{{"a", "Work", 2}, {"b", "Work", 2}, {"c", "Work", 2}, {"d", "Home", 1}};
    // The first file keeps the plain name and the repeats count on from 2, while Home, which
    // occurs once, gets no number.
    EXPECT_EQ(BackupViewController::attachmentFileNames(entries),
              (std::vector<std::string>{"Work (2).vcf", "Work (2) 2.vcf", "Work (2) 3.vcf", "Home (1).vcf"}));
    // A source without people gives no attachment.
    ABAddressBookRef book = ABAddressBookCreate();
    ABAddressBookCreateSource(book, "Empty", kABSourceTypeCardDAV);
    ASSERT_TRUE(ABAddressBookSave(book));
    MyUtilities utilities;
    // A new handle reads the saved store, so the empty source is present in what is exported and
    // still yields nothing.
    EXPECT_TRUE(BackupViewController::backupAttachments(ABAddressBookCreate(), utilities).empty());
}

TEST_F(BackupTab, TheTabShowsItsButtonOnAWhiteScreen) {
    launch();
    closeWelcome();
    ASSERT_TRUE(UIAutomation::tapTab("Backup"));
    UIAutomation::waitUntilIdle(5);
    // At scale 1 a point equals a pixel, so the sample points below index the image directly.
    auto img = UIRenderer::imageOfKeyWindow(1);
    ASSERT_TRUE(img);
    const CGSize screen = img->size();
    // Below the button and beside it, halfway down the screen: the view's own white.
    for (CGPoint p : {CGPointMake(20, screen.height / 2), CGPointMake(screen.width / 2, screen.height / 2 + 60)})
        EXPECT_EQ(img->CGImage()->pixel((size_t)p.x, (size_t)p.y), 0xFFFFFFFFu) << p.x << "," << p.y;
}

} // namespace
