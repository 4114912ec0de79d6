// The Help tab and the other-apps list, as a person uses them: the rows, the two mails, the
// web and store pages, recommending the application, and rotation.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include "Classes/AppIdentity.h"
#include "Classes/InfoTableViewController.h"
#include "Classes/OtherAppsTableViewController.h"
#include "LaunchFixture.h"
#include "foundation/NSString.h"
#include "messageui/MFMailComposeViewController.h"
#include "support/MailReading.h"
#include "uikit/UIActivityViewController.h"
#include "uikit/UIApplication.h"
#include "uikit/UIFont.h"
#include "uikit/UIImage.h"
#include "uikit/UIImageView.h"
#include "uikit/UILabel.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIPopoverController.h"
#include "uikit/UITableViewCell.h"

namespace {

// Acts as a person on the Help tab: rows are tapped through UIAutomation, and the outcome is read
// from the presented controller, the list of opened addresses and the files in the device's
// outbox. The device's version, language, idiom and mail account decide which path the application
// takes, so a test sets them before the launch that open() performs. After a tap that presents or
// closes a screen the tests generally wait until the application is idle before they look. The
// rotation test at the end needs no launch and asks the two controllers directly.
const std::string kSupport = AppIdentity::kSupportAddress;

class HelpTab : public LaunchFixture {
protected:
    // Launches in `language` on a device of `version` and opens the Help tab.
    InfoTableViewController& open(const std::string& version = "6.0", const std::string& language = "en") {
        Device::current().setSystemVersion(version);
        Device::current().setPreferredLanguages({language});
        launch();
        closeWelcome();
        // The tab's title is looked up in the language just set, so the tap finds it on a Japanese
        // device as well. EXPECT is used because ASSERT cannot return from a function that gives
        // back a reference.
        EXPECT_TRUE(UIAutomation::tapTab(NSLocalizedString("Help"))) << UIAutomation::screenText();
        UIAutomation::waitUntilIdle(5);
        return *QuillbookAppDelegate::shared()->theInfoViewController;
    }
    static UIViewController* presented(InfoTableViewController& info) {
        return info.navigationController()->presentedViewController();
    }
    // Null both when nothing is presented and when the presented screen is something else than a
    // mail composer.
    static MFMailComposeViewController* composer(InfoTableViewController& info) {
        return dynamic_cast<MFMailComposeViewController*>(presented(info));
    }
    // A reference to the application's own list, not a copy: after another tap the same call shows
    // the longer list, so a count to compare with later has to be stored first.
    static const std::vector<std::string>& opened() { return UIApplication::sharedApplication().openedURLs(); }

    static std::string outboxFile(const std::string& name) { return Device::current().outboxDirectory() + "/" + name; }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(HelpTab, ShowsTheTitleAndFiveActionsAndTheTitleRowDoesNothing) {
    InfoTableViewController& info = open();
    const std::string screen = UIAutomation::screenText();
    // The numbers in front are section and row, the same pair that tapRow takes; the other tests
    // rely on this order when they tap (1, 0) to (1, 4).
    for (const char* row : {"0.0 Quillbook v6.0.3", "1.0 Other Apps >", "1.1 Email Suggestions >",
                            "1.2 Online Guide >", "1.3 Tell a Friend >", "1.4 Report a Problem >"})
        EXPECT_NE(screen.find(row), std::string::npos) << row << "\n" << screen;
    EXPECT_EQ(info.tableView()->cellForRowAtIndexPath({0, 0})->textLabel()->numberOfLines, 3);
    EXPECT_EQ(info.tabBarItem()->image->name(), "questionmark.png");

    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    UIAutomation::waitUntilIdle(5);
    // An action on this tab shows itself as a presented screen, a pushed screen or an opened
    // address, so all three are checked for the title row.
    EXPECT_EQ(presented(info), nullptr);
    EXPECT_EQ(info.navigationController()->topViewController(), &info);
    EXPECT_TRUE(opened().empty());
}

TEST_F(HelpTab, TheSuggestionMailGoesToSupportWithItsSubjectAndAnEmptyBody) {
    // The sent mail is parsed by Python's email package, so without it the test is skipped before
    // anything is launched.
    if (std::system("/usr/bin/python3 -c 'import email.policy' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    InfoTableViewController& info = open();
    ASSERT_TRUE(UIAutomation::tapRow(1, 1));
    UIAutomation::waitUntilIdle(5);
    MFMailComposeViewController* mail = composer(info);
    ASSERT_NE(mail, nullptr) << UIAutomation::screenText();
    // The delegate is what closes the composer when it finishes; with another one set, the screen
    // would stay up after Send.
    EXPECT_EQ(mail->mailComposeDelegate, &info);
    ASSERT_TRUE(UIAutomation::tapBarButton("Send"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(presented(info), nullptr) << "the composer closes after Send";

    auto m = readMailWithPython(outboxFile("mail-1.eml"));
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.find("to")->second, kSupport);
    EXPECT_EQ(m.find("cc")->second, "");
    // The mail subjects have two spaces between the name and the version, while the title row has
    // one.
    EXPECT_EQ(m.find("subject")->second, "Suggestions : Quillbook  v6.0.3");
    EXPECT_EQ(m.find("type")->second, "text/plain");
    // The doubled backslashes make this a backslash and an n in the text, the form in which the
    // reader hands back line breaks. The body is thus two line breaks and no words.
    EXPECT_EQ(m.find("body")->second, "\\n\\n");
    EXPECT_EQ(m.count("attachment"), 0u);
}

TEST_F(HelpTab, TheProblemReportNamesTheSystemVersion) {
    // Each version gets a launch of its own, and the version set on the device must come back in
    // the body: "5.1" gives "Quillbook  v6.0.3 iOS 5.1" and a blank line.
    for (const std::string version : {"6.0", "5.1"}) {
        InfoTableViewController& info = open(version);
        ASSERT_TRUE(UIAutomation::tapRow(1, 4));
        UIAutomation::waitUntilIdle(5);
        MFMailComposeViewController* mail = composer(info);
        ASSERT_NE(mail, nullptr) << version;
        ASSERT_EQ(mail->entries(MFMailComposeViewController::ToField).size(), 1u);
        EXPECT_EQ(mail->entries(MFMailComposeViewController::ToField)[0].text, kSupport);
        EXPECT_EQ(mail->subject(), "Bug Report - Quillbook  v6.0.3");
        EXPECT_EQ(mail->messageBody(), "Quillbook  v6.0.3 iOS " + version + "\n\n");
        EXPECT_FALSE(mail->isHTML());
        EXPECT_TRUE(mail->attachments().empty());
        // Cancelled, too, closes it.
        info.mailComposeControllerDidFinishWithResultError(*mail, MFMailComposeResultCancelled, nullptr);
        UIAutomation::waitUntilIdle(5);
        EXPECT_EQ(presented(info), nullptr) << version;
    }
}

TEST_F(HelpTab, WithoutAMailAccountNoComposerIsMade) {
    Device::current().setHasMailAccount(false);
    InfoTableViewController& info = open();
    // Rows 1 and 4 are the two that write to support. The tap itself succeeds; it just leaves
    // nothing presented.
    for (long row : {1L, 4L}) {
        ASSERT_TRUE(UIAutomation::tapRow(1, row));
        UIAutomation::waitUntilIdle(5);
        EXPECT_EQ(presented(info), nullptr) << row;
    }
    // The composer method is called once more without a row, which shows that the account is
    // checked on this path too and not merely when a row is tapped.
    info.displayComposerSheetAndCcReceipientsAndBccRecipients(std::vector<std::string>{kSupport}, std::nullopt, std::nullopt);
    EXPECT_EQ(presented(info), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Device::current().outboxDirectory() + "/mail-1.eml"));
}

TEST_F(HelpTab, TheComposerFormsSetOnlyWhatIsPresent) {
    InfoTableViewController& info = open();
    // The arguments run to, cc, bcc, attachments, body, signature, subject. The empty cc list
    // leaves its field empty, the absent subject reads as an empty string, and the attachment
    // without a type gets application/vcf.
    info.displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignatureAndSubject(
        std::vector<std::string>{"a@example.com"}, std::vector<std::string>{}, std::vector<std::string>{"b@example.com"},
        std::vector<MailAttachmentEntry>{{"BEGIN:VCARD\r\nEND:VCARD\r\n", "Anna.vcf", std::nullopt}}, "Hello",
        "-- Zoe", std::nullopt);
    MFMailComposeViewController* mail = composer(info);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->entries(MFMailComposeViewController::ToField).size(), 1u);
    EXPECT_TRUE(mail->entries(MFMailComposeViewController::CcField).empty());
    EXPECT_EQ(mail->entries(MFMailComposeViewController::BccField).size(), 1u);
    // Body and signature are joined with one blank line between them.
    EXPECT_EQ(mail->messageBody(), "Hello\n\n-- Zoe");
    EXPECT_EQ(mail->subject(), "");
    ASSERT_EQ(mail->attachments().size(), 1u);
    EXPECT_EQ(mail->attachments()[0].mimeType, "application/vcf");
    EXPECT_EQ(mail->attachments()[0].fileName, "Anna.vcf");
    info.mailComposeControllerDidFinishWithResultError(*mail, MFMailComposeResultFailed, nullptr);
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(presented(info), nullptr);

    // The short form with a cc alone: the to field stays empty, and with no text or signature the
    // body is empty as well, without the blank line that joins the two above.
    info.displayComposerSheetAndCcReceipientsAndBccRecipients(std::nullopt, std::vector<std::string>{"c@example.com"},
                                                              std::nullopt);
    // Fetched anew because the first composer has been dismissed; the old pointer must not be used
    // for the second one.
    mail = composer(info);
    ASSERT_NE(mail, nullptr);
    EXPECT_TRUE(mail->entries(MFMailComposeViewController::ToField).empty());
    EXPECT_EQ(mail->entries(MFMailComposeViewController::CcField).size(), 1u);
    EXPECT_EQ(mail->messageBody(), "");
}

TEST_F(HelpTab, TheWebPageAndTheStorePagesAreOpenedAndAnEmptyLookupDoesNothing) {
    struct Case {
        std::string language, homePage;
    };
    for (const Case& c : {Case{"en", AppIdentity::kWebPageAddress}, Case{"ja", "https://www.quillbook.example/ja/"}}) {
        InfoTableViewController& info = open("6.0", c.language);
        ASSERT_TRUE(UIAutomation::tapRow(1, 2));
        // One entry on the second pass as well, so the list starts empty after each open() and the
        // first tap's address is at index 0.
        ASSERT_EQ(opened().size(), 1u) << c.language;
        EXPECT_EQ(opened()[0], c.homePage);
        EXPECT_NE(read(outboxFile("opened-urls.txt")).find(c.homePage + "\n"), std::string::npos);

        ASSERT_TRUE(UIAutomation::tapRow(1, 0));
        UIAutomation::waitUntilIdle(5);
        // Each store page leaves the list on show, so the three rows can be tapped one after
        // another without going back.
        for (long row = 0; row < 3; ++row) ASSERT_TRUE(UIAutomation::tapRow(0, row)) << UIAutomation::screenText();
        ASSERT_EQ(opened().size(), 4u);
        // Index 0 holds the home page, so the entry for store row i is at i + 1; with the home
        // page and three rows the list has four.
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(opened()[i + 1], AppIdentity::kOtherAppStoreAddresses[i]);
        auto* others = dynamic_cast<OtherAppsTableViewController*>(info.navigationController()->topViewController());
        ASSERT_NE(others, nullptr);
        others->viewThisAppInStore();
        EXPECT_EQ(opened().back(), AppIdentity::kStorePageAddress);

        // An empty lookup, or an address the device has no program for, opens nothing.
        const size_t before = opened().size();
        // The entries of the list on show are changed in place, so the tap that follows uses the
        // new value without a reload.
        others->apps[0].storeAddressKey = "";
        others->apps[1].storeAddressKey = "gopher://apps.quillbook.example/x";
        ASSERT_TRUE(UIAutomation::tapRow(0, 0));
        ASSERT_TRUE(UIAutomation::tapRow(0, 1));
        // The home page row belongs to the Help tab, so the other-apps list has to be left before
        // it can be tapped. The pointer to that list is not used after this.
        ASSERT_TRUE(UIAutomation::goBack());
        UIAutomation::waitUntilIdle(5);
        info.homePageAddressKey = "";
        ASSERT_TRUE(UIAutomation::tapRow(1, 2));
        EXPECT_EQ(opened().size(), before);
    }
}

TEST_F(HelpTab, TellAFriendSharesTheRecommendationThroughTheShareSheet) {
    InfoTableViewController& info = open();
    ASSERT_TRUE(UIAutomation::tapRow(1, 3));
    UIAutomation::waitUntilIdle(5);
    auto* sheet = dynamic_cast<UIActivityViewController*>(presented(info));
    ASSERT_NE(sheet, nullptr) << UIAutomation::screenText();
    // The text shared through the sheet has its parts on separate lines, unlike the mail link for
    // older systems, which runs them together.
    const std::string text = "Check out this application.\nQuillbook v6.0.3\n\nEmail Support: " + kSupport + "\n" +
                             AppIdentity::kStorePageAddress + "\n";
    ASSERT_EQ(sheet->activityItems().size(), 2u);
    // The items are variants and their order matters: text first, image second. std::get throws
    // when an item holds the other kind, which fails the test.
    EXPECT_EQ(std::get<std::string>(sheet->activityItems()[0]), text);
    auto image = std::get<Ref<UIImage>>(sheet->activityItems()[1]);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name(), "Icon-72@2x.png");
    std::vector<std::string> offered;
    for (const auto& [title, type] : sheet->offeredActivities()) offered.push_back(type);
    // Compared as a whole list, so an extra activity or another order fails too.
    EXPECT_EQ(offered, (std::vector<std::string>{UIActivityTypeMail, UIActivityTypeMessage}));

    ASSERT_TRUE(UIAutomation::chooseAlertButton("Mail")) << UIAutomation::screenText();
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(presented(info), nullptr);
    const std::string shared = read(outboxFile("shared-mail-1.txt"));
    // The text must stand at the very start of the file; the image is recorded by its name
    // somewhere after it.
    EXPECT_EQ(shared.rfind(text, 0), 0u) << shared;
    EXPECT_NE(shared.find("Icon-72@2x.png"), std::string::npos) << shared;
}

TEST_F(HelpTab, OnATabletTwoTapsLeaveOnePopoverAtTheNavigationBar) {
    // The idiom is set before the launch, so the application starts as on a tablet.
    Device::current().setIdiom(DeviceIdiom::Tablet);
    InfoTableViewController& info = open();
    ASSERT_TRUE(UIAutomation::tapRow(1, 3));
    UIAutomation::waitUntilIdle(5);
    // The counted reference keeps the first popover alive after the controller has put a new one
    // in popOver, so it can still be asked below whether it is visible.
    Ref<UIPopoverController> first = info.popOver;
    ASSERT_TRUE(first && first->isPopoverVisible()) << UIAutomation::screenText();
    EXPECT_TRUE(dynamic_cast<UIActivityViewController*>(first->contentViewController().get()));
    // The popover lets no tap through to the table, so the second tap goes to the row directly.
    info.tableViewDidSelectRowAtIndexPath(*info.tableView(), {1, 3});
    UIAutomation::waitUntilIdle(5);
    // The second tap makes a new popover and hides the first, instead of leaving both up or
    // showing the old one again.
    EXPECT_NE(info.popOver, first);
    EXPECT_FALSE(first->isPopoverVisible());
    ASSERT_EQ(UIPopoverController::visiblePopovers().size(), 1u);
    EXPECT_EQ(UIPopoverController::visiblePopovers()[0], info.popOver);
    EXPECT_EQ(presented(info), nullptr) << "a tablet shows no modal sheet";
    // The visible popovers are a list of the class and not of this controller, so the last one is
    // taken down before the test ends.
    info.popOver->dismissPopoverAnimated(false);
}

// Without a share sheet the recommendation goes out as a mail link; each part decodes to the
// text it was made of, in either language.
TEST_F(HelpTab, OnOlderSystemsTheMailLinkDecodesToItsParts) {
    struct Case {
        std::string language, title, check, support;
    };
    for (const Case& c : {Case{"en", "Quillbook v6.0.3", "Check out this application.", "Email Support: " + kSupport},
                          Case{"ja", "クイルブック v6.0.3", "このアプリをぜひ試してみてください。",
                               "メールサポート: " + kSupport}}) {
        InfoTableViewController& info = open("5.1", c.language);
        ASSERT_TRUE(UIAutomation::tapRow(1, 3));
        UIAutomation::waitUntilIdle(5);
        EXPECT_EQ(presented(info), nullptr);
        ASSERT_EQ(opened().size(), 1u) << c.language;
        const std::string link = opened()[0];
        // The parts are cut out by length: "mailto:?cc=" has 11 characters, "&subject=" 9 and
        // "&body=" 6. An ampersand inside a part would have to be escaped for these searches to
        // hit the right place.
        ASSERT_EQ(link.rfind("mailto:?cc=", 0), 0u) << link;
        const size_t subject = link.find("&subject="), body = link.find("&body=");
        ASSERT_NE(subject, std::string::npos);
        ASSERT_NE(body, std::string::npos);
        // A part that cannot be decoded becomes "<bad>", so it fails the comparison and shows in
        // the message.
        auto decode = [](const std::string& s) { return NSString::stringByRemovingPercentEncoding(s).value_or("<bad>"); };
        EXPECT_EQ(decode(link.substr(11, subject - 11)), kSupport);
        EXPECT_EQ(decode(link.substr(subject + 9, body - subject - 9)), c.title);
        // The three texts follow each other directly, with no line break or space between them.
        EXPECT_EQ(decode(link.substr(body + 6)), c.check + c.support + AppIdentity::kStorePageAddress);
        EXPECT_EQ(link.find(' '), std::string::npos) << link;
        // The loop variable is unsigned because a plain char may be signed: a byte such as 0xE3
        // would then be negative and pass as less than 0x80.
        for (unsigned char ch : link) EXPECT_LT(ch, 0x80) << link;
    }
    // ASCII texts give the link that escaping them as ASCII gave.
    Device::current().setPreferredLanguages({"en"});
    auto ascii = [](const std::string& s) {
        return NSString::stringByAddingPercentEscapesUsingEncoding(s, NSASCIIStringEncoding).value_or("<none>");
    };
    EXPECT_EQ(InfoTableViewController::recommendationMailLink(),
              "mailto:?cc=" + ascii(kSupport) + "&subject=" + ascii("Quillbook v6.0.3") + "&body=" +
                  ascii("Check out this application.Email Support: " + kSupport + AppIdentity::kStorePageAddress));
    EXPECT_EQ(ascii("クイルブック"), "<none>") << "the fault: ASCII gives no link for a Japanese title";
}

TEST_F(HelpTab, TheOtherAppsListShowsThreeEntriesInTallRows) {
    InfoTableViewController& info = open();
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    UIAutomation::waitUntilIdle(5);
    auto* others = dynamic_cast<OtherAppsTableViewController*>(info.navigationController()->topViewController());
    ASSERT_NE(others, nullptr);
    EXPECT_EQ(others->tableViewStyle(), UITableViewStyleGrouped);
    EXPECT_EQ(others->title(), "Other Apps");
    EXPECT_EQ(others->tableView()->rowHeight(), 190);
    EXPECT_EQ(others->tableView()->numberOfSections(), 1);
    ASSERT_EQ(others->tableView()->numberOfRowsInSection(0), 3);
    const char* icons[] = {"tidycalendar.png", "grouptexter.png", "cardkeeper.png"};
    for (long row = 0; row < 3; ++row) {
        // The cell is asked of the controller itself, so it is checked whether or not its row is
        // on screen: three rows of 190 come to 570.
        Ref<UITableViewCell> cell = others->tableViewCellForRowAtIndexPath(*others->tableView(), {0, row});
        EXPECT_EQ(cell->style(), UITableViewCellStyleSubtitle);
        EXPECT_EQ(cell->reuseIdentifier(), "Cell");
        EXPECT_EQ(cell->textLabel()->font->pointSize(), 15);
        EXPECT_EQ(cell->textLabel()->numberOfLines, 3);
        EXPECT_EQ(cell->detailTextLabel()->font->pointSize(), 14);
        EXPECT_EQ(cell->detailTextLabel()->numberOfLines, 8);
        EXPECT_FALSE(cell->detailTextLabel()->text().empty());
        // An ASSERT, because the next line reads the name through the image; a missing icon file
        // would leave nothing to read from.
        ASSERT_TRUE(cell->imageView()->image()) << icons[row];
        EXPECT_EQ(cell->imageView()->image()->name(), icons[row]);
    }
    ASSERT_TRUE(UIAutomation::goBack());
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(info.navigationController()->topViewController(), &info);
}

TEST_F(HelpTab, AJapaneseDeviceShowsTheJapaneseTexts) {
    InfoTableViewController& info = open("6.0", "ja");
    const std::string screen = UIAutomation::screenText();
    for (const char* text : {"クイルブック v6.0.3", "その他のアプリ", "問題を報告"})
        EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    // The subject comes from a static method that follows the device's language, again with two
    // spaces before the version.
    EXPECT_EQ(InfoTableViewController::problemSubject(), "不具合報告 - クイルブック  v6.0.3");
    (void)info;
}

TEST(HelpScreensRotation, EveryOrientationOnATabletPortraitOnAPhone) {
    // There is no fixture here, so the test sets up a device of its own before the controllers are
    // made.
    Device::useTemporaryFolder();
    InfoTableViewController info;
    OtherAppsTableViewController others;
    for (DeviceIdiom idiom : {DeviceIdiom::Phone, DeviceIdiom::Tablet}) {
        Device::current().setIdiom(idiom);
        for (UIInterfaceOrientation o : {UIInterfaceOrientationPortrait, UIInterfaceOrientationPortraitUpsideDown,
                                         UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeRight}) {
            // Of the eight pairs five are allowed: all four orientations on a tablet, and upright
            // portrait on a phone. Upside down counts as not allowed on a phone.
            const bool expected = idiom == DeviceIdiom::Tablet || o == UIInterfaceOrientationPortrait;
            EXPECT_EQ(info.shouldAutorotateToInterfaceOrientation(o), expected);
            EXPECT_EQ(others.shouldAutorotateToInterfaceOrientation(o), expected);
        }
    }
    // The loop leaves the idiom on tablet, so the device is set up again for whatever runs next in
    // the same process.
    Device::useTemporaryFolder();
}

} // namespace
