// The group mail's last steps on the row view: the vCard files written and read back as
// attachments, the composer shown from the Groups tab and closed whatever its result, and what
// happens without a composer or a mail account.
#include <filesystem>
#include <fstream>
#include "GroupScreensFixture.h"
#include "foundation/Device.h"
#include "foundation/NSClassFromString.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "messageui/MFMailComposeViewController.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIApplication.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Checks how a group's mail is put together: theUtilities writes vCard files into the library
// folder, and the row view attaches them when it opens the mail composer. SetUp fills the address
// book and launches the app; the tests then set the vCard flags, write the files, call the row
// view directly and read the composer presented over the Groups tab. The flags come first because
// they choose between one file and a folder, and they are set again for a further mail with cards
// because showing the composer clears sendVcard.
class GroupMail : public GroupScreensFixture {
protected:
    void SetUp() override {
        GroupScreensFixture::SetUp();
        // Two people share the name Anna Berg so that their cards meet in one file. The second of
        // them gets no address and stays out of the group.
        ids = seed({{"Anna", "Berg"}, {"Anna", "Berg"}, {"Carl", "Dahl"}, {"", ""}});
        // the fourth has no name: its display name is its e-mail address
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef nameless = ABAddressBookGetPersonWithRecordID(book, ids[3]);
        ABMutableMultiValueRef mail = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(mail, "x/y@mail.example", kABHomeLabel);
        ABRecordSetValue(nameless, kABPersonEmailProperty, ABValue(mail));
        ASSERT_TRUE(ABAddressBookSave(book));
        // Pairs an index into ids with that person's addresses. Anna has home and work, Carl only
        // work, so a choice by label gives different lists: home finds one address, work finds
        // two.
        for (auto [index, values] : {std::pair<int, std::vector<std::pair<std::string, std::string>>>{
                                         0, {{"anna@home.example", kABHomeLabel}, {"anna@work.example", kABWorkLabel}}},
                                     {2, {{"carl@work.example", kABWorkLabel}}}}) {
            ABMutableMultiValueRef m = ABMultiValueCreateMutable(kABMultiStringPropertyType);
            for (const auto& [value, label] : values) ABMultiValueAddValueAndLabel(m, value, label);
            ABRecordSetValue(ABAddressBookGetPersonWithRecordID(book, ids[index]), kABPersonEmailProperty, ABValue(m));
        }
        // Saved before the launch below, so that the app's own handle finds the addresses.
        ASSERT_TRUE(ABAddressBookSave(book));
        seedGroup("Family", {ids[0], ids[2]});
        app = &openGroups();
        library = *QuillbookAppDelegate::applicationLibraryDirectory();
    }
    // Single tests switch off the composer class or the mail account; both are put back here so
    // that later tests find them on.
    void TearDown() override {
        NSClassSetAvailableForTesting("MFMailComposeViewController", true);
        Device::current().setHasMailAccount(true);
        GroupScreensFixture::TearDown();
    }
    // "Family" is the only group, hence row 0. The result is null when the table has no such cell.
    Ref<ViewForCell> row() {
        auto cell = std::dynamic_pointer_cast<CustomCell>(groups().tableView()->cellForRowAtIndexPath({0, 0}));
        return cell ? cell->theViewForCell : nullptr;
    }
    // Null when nothing, or something other than a composer, is presented. It asks anew on each
    // call, which lets the wait loops poll it until the composer has closed.
    MFMailComposeViewController* composer() {
        return dynamic_cast<MFMailComposeViewController*>(groupsNav().presentedViewController());
    }
    // Needs a composer on screen, so tests assert composer() before calling this.
    Strings entries(MFMailComposeViewController::Field field) {
        Strings out;
        for (const auto& e : composer()->entries(field)) out.push_back(e.text);
        return out;
    }
    Strings attachmentNames() {
        Strings out;
        for (const auto& a : composer()->attachments()) out.push_back(a.fileName + "|" + a.mimeType);
        return out;
    }
    void vCards(bool separate) {
        app->sendVcard = true;
        app->vCardToSeparateFiles = separate;
    }
    // Sorted because a directory is listed in no fixed order.
    Strings folderNames(const std::string& relative) {
        Strings out;
        for (const auto& e : fs::directory_iterator(library + "/" + relative)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    // "(none)" tells a file that is missing or cannot be read from one that is empty.
    std::string fileText(const std::string& relative) {
        return NSFileManager::defaultManager().contentsAtPath(library + "/" + relative).value_or("(none)");
    }

    std::vector<ABRecordID> ids;
    QuillbookAppDelegate* app = nullptr;
    std::string library;
};

TEST_F(GroupMail, SeparateFilesOnePerNameAndSameNamesShareOne) {
    vCards(true);
    fs::create_directories(library + "/vCard");
    std::ofstream(library + "/vCard/Old.vcf") << "from the last mail";
    // The two Annas are kept apart in the list to show that the second card is appended to the
    // file of the first. 99999 is nobody's id and is passed over, and Old.vcf must be gone
    // afterwards.
    app->theUtilities->writeVcardFilesForContacts({ids[0], ids[2], ids[1], ids[3], 99999});
    EXPECT_EQ(folderNames("vCard"), (Strings{"Anna Berg.vcf", "Carl Dahl.vcf", "x_y@mail.example.vcf"}));
    const std::string anna = fileText("vCard/Anna Berg.vcf");
    EXPECT_EQ(anna, app->theUtilities->getVcardString(ABAddressBookGetPersonWithRecordID(app->addressBook, ids[0])) +
                        app->theUtilities->getVcardString(ABAddressBookGetPersonWithRecordID(app->addressBook, ids[1])));

    auto view = row();
    ASSERT_TRUE(view);
    // With only bcc in the link, To and Cc stay empty and the comma splits the value into two
    // recipients.
    view->prepareToLaunchMailComposerAndSignature("mailto:?bcc=anna@x.example,carl@x.example", std::nullopt);
    ASSERT_TRUE(composer());
    EXPECT_EQ(entries(MFMailComposeViewController::ToField), Strings{});
    EXPECT_EQ(entries(MFMailComposeViewController::CcField), Strings{});
    EXPECT_EQ(entries(MFMailComposeViewController::BccField), (Strings{"anna@x.example", "carl@x.example"}));
    EXPECT_EQ(attachmentNames(), (Strings{"Anna Berg.vcf|application/vcf", "Carl Dahl.vcf|application/vcf",
                                          "x_y@mail.example.vcf|application/vcf"}));
    EXPECT_EQ(composer()->attachments()[0].data, anna);
    EXPECT_EQ(composer()->messageBody(), "") << "no signature, no body";
    EXPECT_FALSE(app->sendVcard) << "cleared once the composer shows";
}

TEST_F(GroupMail, OneFileHoldsTheCardsInOrderOrNothingWithoutContacts) {
    vCards(false);
    // The reverse of the seeding order, which shows that the file follows the list passed in and
    // not the address book.
    app->theUtilities->writeVcardFilesForContacts({ids[2], ids[0]});
    const std::string both =
        app->theUtilities->getVcardString(ABAddressBookGetPersonWithRecordID(app->addressBook, ids[2])) +
        app->theUtilities->getVcardString(ABAddressBookGetPersonWithRecordID(app->addressBook, ids[0]));
    EXPECT_EQ(fileText("vCard.vcf"), both);
    // The three lists are To, Cc and Bcc; only the middle one is filled.
    row()->prepareToLaunchMailComposerWithRecipientsAndSignature({{}, {"ann@x.example", "carl@x.example"}, {}}, "Zoë");
    ASSERT_TRUE(composer());
    EXPECT_EQ(entries(MFMailComposeViewController::CcField), (Strings{"ann@x.example", "carl@x.example"}));
    EXPECT_EQ(attachmentNames(), Strings{"vCard.vcf|application/vcf"});
    EXPECT_EQ(composer()->attachments()[0].data, both);
    // The signature goes below two line breaks, which leaves room to write above it.
    EXPECT_EQ(composer()->messageBody(), "\n\nZoë");
    EXPECT_FALSE(composer()->isHTML());
    composer()->cancel();
    // Cancelling asks about the draft first, and the composer closes only after the answer.
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Delete Draft"));
    runMainLoopUntil([&] { return !composer(); }, 5);
    EXPECT_FALSE(composer()) << "closed when cancelled";

    // no contacts chosen: the old file goes and no attachment comes
    vCards(false);
    // sendVcard was switched on again just before, as the first composer had cleared it. Otherwise
    // the missing attachment would prove nothing about the empty list.
    app->theUtilities->writeVcardFilesForContacts({});
    EXPECT_FALSE(fs::exists(library + "/vCard.vcf"));
    row()->prepareToLaunchMailComposerAndSignature("mailto:ann@x.example", std::nullopt);
    ASSERT_TRUE(composer());
    EXPECT_EQ(entries(MFMailComposeViewController::ToField), Strings{"ann@x.example"});
    EXPECT_EQ(attachmentNames(), Strings{});
}

TEST_F(GroupMail, SendWritesTheMailAndTheComposerCloses) {
    vCards(true);
    app->theUtilities->writeVcardFilesForContacts({ids[2]});
    row()->prepareToLaunchMailComposerAndSignature("mailto:carl@x.example", std::nullopt);
    ASSERT_TRUE(composer());
    composer()->send();
    runMainLoopUntil([&] { return !composer(); }, 5);
    EXPECT_FALSE(composer());
    // A missing mail becomes an empty string, so the searches below fail as ordinary checks.
    const std::string mail = NSFileManager::defaultManager()
                                 .contentsAtPath(Device::current().outboxDirectory() + "/mail-1.eml")
                                 .value_or("");
    EXPECT_NE(mail.find("Carl Dahl.vcf"), std::string::npos);
    EXPECT_NE(mail.find("carl@x.example"), std::string::npos);
    // the next sheet starts with "Export vCard" off
    EXPECT_FALSE(app->sendVcard);
}

TEST_F(GroupMail, BadFilesGiveNoAttachmentAndTheMailStillOpens) {
    // a file where the folder should be
    std::ofstream(library + "/vCard") << "not a folder";
    vCards(true);
    // The cards cannot be written here, and that must not stop the mail from opening.
    app->theUtilities->writeVcardFilesForContacts({ids[0]});
    row()->prepareToLaunchMailComposerAndSignature("mailto:a@x.example", std::nullopt);
    ASSERT_TRUE(composer());
    EXPECT_EQ(attachmentNames(), Strings{});
    // The writer leaves the file in its way as it was.
    EXPECT_EQ(fileText("vCard"), "not a folder");
    composer()->cancel();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Delete Draft"));
    runMainLoopUntil([&] { return !composer(); }, 5);

    // a vCard.vcf that cannot be read
    fs::create_directories(library + "/vCard.vcf/inside");
    vCards(false);
    // No cards are written this time, so the folder named vCard.vcf is still there when the
    // attachments are gathered.
    row()->prepareToLaunchMailComposerAndSignature("mailto:a@x.example", std::nullopt);
    ASSERT_TRUE(composer());
    EXPECT_EQ(attachmentNames(), Strings{});
}

TEST_F(GroupMail, NoMailAccountShowsNothingAndKeepsTheChoice) {
    Device::current().setHasMailAccount(false);
    vCards(true);
    row()->prepareToLaunchMailComposerAndSignature("mailto:a@x.example", "sig");
    EXPECT_FALSE(composer());
    // sendVcard is cleared only when a composer shows, so the user's choice survives a mail that
    // never opened.
    EXPECT_TRUE(app->sendVcard);
    // A missing account does not fall back to the URL opener; that path is for a missing composer
    // class.
    EXPECT_TRUE(UIApplication::sharedApplication().openedURLs().empty());
}

TEST_F(GroupMail, WithoutAComposerClassTheLinkGoesToTheURLOpener) {
    NSClassSetAvailableForTesting("MFMailComposeViewController", false);
    vCards(true);
    row()->prepareToLaunchMailComposerAndSignature("mailto:?cc=a@x.example,b c@x.example", std::nullopt);
    EXPECT_FALSE(composer());
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs(), Strings{"mailto:?cc=a@x.example,b%20c@x.example"});
    EXPECT_TRUE(app->sendVcard);
}

TEST_F(GroupMail, TheUnreachedOperationsOfTheRow) {
    auto view = row();
    view->displayComposerSheetAndCcReceipientsAndBccRecipients({"a@x.example"}, {}, {"b@x.example"});
    ASSERT_TRUE(composer());
    EXPECT_EQ(entries(MFMailComposeViewController::ToField), Strings{"a@x.example"});
    EXPECT_EQ(entries(MFMailComposeViewController::BccField), Strings{"b@x.example"});
    // No vCards call came before, so nothing is attached.
    EXPECT_EQ(attachmentNames(), Strings{});
    // The delegate method is called directly, which allows a failed result without a real failure.
    view->mailComposeControllerDidFinishWithResultError(*composer(), MFMailComposeResultFailed, nullptr);
    runMainLoopUntil([&] { return !composer(); }, 5);
    EXPECT_FALSE(composer()) << "closed whatever the result";

    // the row's own group mail, by the buttons of a sheet that no screen shows
    struct Case {
        long button;
        Strings to, bcc;
    };
    // Button 0 puts every address in To, 1 only the home ones, 2 only the work ones, and 3 every
    // address in Bcc. Carl has no home address, so button 1 leaves Anna alone.
    const Case cases[] = {
        {0, {"anna@home.example", "anna@work.example", "carl@work.example"}, {}},
        {1, {"anna@home.example"}, {}},
        {2, {"anna@work.example", "carl@work.example"}, {}},
        {3, {}, {"anna@home.example", "anna@work.example", "carl@work.example"}},
    };
    UIActionSheet sheet;
    for (const Case& c : cases) {
        view->actionSheetClickedButtonAtIndex(sheet, c.button);
        ASSERT_TRUE(composer()) << c.button;
        EXPECT_EQ(entries(MFMailComposeViewController::ToField), c.to) << c.button;
        EXPECT_EQ(entries(MFMailComposeViewController::BccField), c.bcc) << c.button;
        view->mailComposeControllerDidFinishWithResultError(*composer(), MFMailComposeResultCancelled, nullptr);
        // Wait for the old composer to go, or the next round could read its fields instead of the
        // new ones.
        runMainLoopUntil([&] { return !composer(); }, 5);
    }
    // An index past the four choices opens nothing.
    view->actionSheetClickedButtonAtIndex(sheet, 4);
    EXPECT_FALSE(composer());

    // the worker on the row: the overlay while it runs, the composer with the signature after
    app->labelString = kABWorkLabel;
    // "?cc=" picks the field and the label picks the addresses: one work address each for Anna and
    // Carl. The composer comes later, so the test has to wait for it, unlike after the button
    // calls above.
    view->completeEmailSendingAndLabelAndSignature("?cc=", app->labelString, "Best, Zoë");
    runMainLoopUntil([&] { return composer() != nullptr; }, 10);
    ASSERT_TRUE(composer());
    EXPECT_EQ(entries(MFMailComposeViewController::CcField), (Strings{"anna@work.example", "carl@work.example"}));
    EXPECT_EQ(composer()->messageBody(), "\n\nBest, Zoë");
    EXPECT_EQ(UIAutomation::screenText().find("Please wait"), std::string::npos) << "the overlay is gone";
    view->mailComposeControllerDidFinishWithResultError(*composer(), MFMailComposeResultCancelled, nullptr);
    runMainLoopUntil([&] { return !composer(); }, 5);

    Strings lines;
    NSLogSetCapture([&](const std::string& line) { lines.push_back(line); });
    view->testMailComposer();
    // The capture holds a reference to lines, so it is taken off before a failed ASSERT can leave
    // the test and destroy them.
    NSLogSetCapture(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("testMailComposer called"), std::string::npos);
}

} // namespace
