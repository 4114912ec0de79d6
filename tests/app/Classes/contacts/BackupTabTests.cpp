// The Backup tab: one attachment per source that has people, named by the source with its
// count, the composer's subject and body, repeated names, an empty book, and the attachments
// read back by python3-vobject and by the layer's own reader.
#include <cstdlib>
#include <fstream>
#include "Classes/contacts/BackupViewController.h"
#include "GroupScreensFixture.h"
#include "addressbook/ABVCard.h"
#include "messageui/MFMailComposeViewController.h"
#include "support/TemporaryFolder.h"
#include "uikit/UIImage.h"
#include "uikit/UIRenderer.h"

namespace {

class BackupTab : public GroupScreensFixture {
protected:
    static void seedMany(const std::string& sourceName, ABSourceType type, int count) {
        for (int i = 0; i < count; ++i) seedInSource("P" + std::to_string(i) + " " + sourceName, sourceName, type);
    }
    // Taps Backup Contacts on the tab and waits for the composer.
    static MFMailComposeViewController* backUp() {
        EXPECT_TRUE(UIAutomation::tapTab("Backup"));
        EXPECT_TRUE(UIAutomation::tapButton("Backup Contacts"));
        UIAutomation::waitUntilIdle(20);
        for (auto& c : QuillbookAppDelegate::shared()->MyTabBarController->viewControllers())
            if (c->presentedViewController()) return dynamic_cast<MFMailComposeViewController*>(c->presentedViewController());
        return nullptr;
    }
    static std::vector<std::string> names(const MFMailComposeViewController& composer) {
        std::vector<std::string> out;
        for (auto& a : composer.attachments()) out.push_back(a.fileName + "|" + a.mimeType);
        return out;
    }
};

TEST_F(BackupTab, OneAttachmentPerSourceNamedWithItsCountAndTheMailsSubjectAndBody) {
    seedMany("Phone", kABSourceTypeLocal, 25);
    seedMany("Cloud", kABSourceTypeCardDAV, 3);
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
    std::vector<size_t> counts{25, 3, 1};
    for (size_t i = 0; i < composer->attachments().size(); ++i) {
        const std::string& data = composer->attachments()[i].data;
        ABAddressBookRef book = ABAddressBookCreate();
        EXPECT_EQ(ABPersonCreatePeopleInSourceWithVCardRepresentation(ABAddressBookCopyDefaultSource(book), data).size(),
                  counts[i]);
        std::string file = folder.write("backup" + std::to_string(i) + ".vcf", data);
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
    Device::current().setHasMailAccount(false);
    EXPECT_EQ(backUp(), nullptr);
    EXPECT_FALSE(screenShows("Please wait"));
    Device::current().setHasMailAccount(true);
}

TEST_F(BackupTab, RepeatedNamesAreNumberedAndEmptyExportsAreSkipped) {
    std::vector<MailAttachmentEntry> entries{{"a", "Work", 2}, {"b", "Work", 2}, {"c", "Work", 2}, {"d", "Home", 1}};
    EXPECT_EQ(BackupViewController::attachmentFileNames(entries),
              (std::vector<std::string>{"Work (2).vcf", "Work (2) 2.vcf", "Work (2) 3.vcf", "Home (1).vcf"}));
    // A source without people gives no attachment.
    ABAddressBookRef book = ABAddressBookCreate();
    ABAddressBookCreateSource(book, "Empty", kABSourceTypeCardDAV);
    ASSERT_TRUE(ABAddressBookSave(book));
    MyUtilities utilities;
    EXPECT_TRUE(BackupViewController::backupAttachments(ABAddressBookCreate(), utilities).empty());
}

TEST_F(BackupTab, TheTabShowsItsButtonOnAWhiteScreen) {
    launch();
    closeWelcome();
    ASSERT_TRUE(UIAutomation::tapTab("Backup"));
    UIAutomation::waitUntilIdle(5);
    auto img = UIRenderer::imageOfKeyWindow(1);
    ASSERT_TRUE(img);
    const CGSize screen = img->size();
    // Below the button and beside it, halfway down the screen: the view's own white.
    for (CGPoint p : {CGPointMake(20, screen.height / 2), CGPointMake(screen.width / 2, screen.height / 2 + 60)})
        EXPECT_EQ(img->CGImage()->pixel((size_t)p.x, (size_t)p.y), 0xFFFFFFFFu) << p.x << "," << p.y;
}

} // namespace
