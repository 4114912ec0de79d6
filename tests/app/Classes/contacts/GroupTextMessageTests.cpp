// The group text message: the SMS options sheet's rows by device model, the phone-label
// picker, the recipients (phones first, then the structured e-mail To list), the composer and
// its outbox record, a group gone meanwhile, and the parts nothing starts.
#include "Classes/contacts/MySMSComposeViewController.h"
#include "Classes/contacts/SMSOptionTableViewController.h"
#include "Classes/contacts/SMSRecipients.h"
#include "Classes/contacts/SelectPhoneLabelViewController.h"
#include "GroupScreensFixture.h"
#include "addressbook/ABPerson.h"
#include "messageui/MFMessageComposeViewController.h"

namespace {

// Checks which recipients a group text message gets, from the labels chosen on the options sheet
// to the message file in the outbox. SetUp stores a group of two people before anything is
// launched, and openSheet then launches the application and presses the SMS button in the group's
// row. The phone label is kept on the sheet and the e-mail label on the application delegate; both
// decide what SMSRecipients reads from the group. Tests that call SMSRecipients directly use an
// address book handle of their own and need no application for it.
class GroupTextMessage : public GroupScreensFixture {
protected:
    // The values are chosen for their edge cases. Ben's iPhone number has spaces around it, one
    // phone has the custom label "Boat", one address is empty, and another contains a comma,
    // quotes and "?bcc=", which would break a list joined into one text.
    void SetUp() override {
        GroupScreensFixture::SetUp();
        auto ids = seed({{"Anna", "Berg"}, {"Ben", "Cole"}});
        ABAddressBookRef book = ABAddressBookCreate();
        // Replaces the whole property of one person. All changes are made in the same handle, so
        // the single save below stores them together.
        auto set = [&](ABRecordID id, ABPropertyID property, std::vector<std::pair<std::string, std::optional<std::string>>> values) {
            ABMutableMultiValueRef mv = ABMultiValueCreateMutable(kABMultiStringPropertyType);
            for (auto& [v, l] : values) ABMultiValueAddValueAndLabel(mv, v, l);
            ABRecordSetValue(ABAddressBookGetPersonWithRecordID(book, id), property, ABValue(mv));
        };
        set(ids[0], kABPersonPhoneProperty,
            {{"+49 1 mobile", std::string(kABPersonPhoneMobileLabel)}, {"+49 2 home", std::string(kABHomeLabel)}});
        set(ids[1], kABPersonPhoneProperty,
            {{" +49 3 iphone ", std::string(kABPersonPhoneIPhoneLabel)}, {"+49 4 custom", std::string("Boat")}});
        set(ids[0], kABPersonEmailProperty,
            {{"anna@home.example", std::string(kABHomeLabel)}, {"", std::string(kABHomeLabel)},
             {"anna, \"x\" <a@b>?bcc=c@d", std::string(kABHomeLabel)}});
        set(ids[1], kABPersonEmailProperty, {{"ben@work.example", std::string(kABWorkLabel)}});
        ASSERT_TRUE(ABAddressBookSave(book));
        groupId = seedGroup("Team", ids);
    }
    // Launches the application, so a setup file or device model that the sheet should see has to
    // be set before the call. The sheet is the top screen of a navigation controller presented
    // over the Groups tab.
    SMSOptionTableViewController& openSheet() {
        openGroups();
        EXPECT_TRUE(UIAutomation::tapButtonInRow(0, 0, "SMS"));
        auto* nav = dynamic_cast<UINavigationController*>(groupsNav().presentedViewController());
        EXPECT_TRUE(nav);
        return *dynamic_cast<SMSOptionTableViewController*>(nav->topViewController());
    }
    // Messages are numbered from 1. The result is empty when there is no such file, which is how a
    // test shows that nothing was sent.
    static std::optional<PlistValue> outbox(int n) {
        return PlistValue::dictionaryWithContentsOfFile(Device::current().outboxDirectory() + "/message-" +
                                                        std::to_string(n) + ".plist");
    }
    ABRecordID groupId = 0;
};

TEST_F(GroupTextMessage, PhoneLabelTextsAndThePickersRows) {
    // Each case holds the stored label, the text shown for it and its picker row. The last two,
    // "Boat" and no label at all, have no row of their own and end on row 5, the mobile row.
    struct Case {
        std::optional<std::string> stored;
        std::string shown;
        long row;
    } cases[] = {
        {std::string("All"), "All", 0},
        {std::string(kABHomeLabel), "Home", 1},
        {std::string(kABPersonPhoneIPhoneLabel), "iPhone", 2},
        {std::string(kABPersonPhoneIPhoneLabel) + "&" + kABPersonPhoneMobileLabel, "iPhone&Mobile", 3},
        {std::string(kABPersonPhoneMainLabel), "Main", 4},
        {std::string(kABPersonPhoneMobileLabel), "Mobile", 5},
        {std::string(kABOtherLabel), "Other", 6},
        {std::string(kABWorkLabel), "Work", 7},
        {std::string("Boat"), "Boat", 5},
        {std::nullopt, "", 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(SMSOptionTableViewController::phoneLabelText(c.stored), c.shown);
        // The fallback of 5 applies when the label has no row, so the picker starts at Mobile.
        EXPECT_EQ(SelectPhoneLabelViewController::rowForLabel(c.stored).value_or(5), c.row);
        // Three cases share row 5, but only the mobile label can be read back from it. The reverse
        // check therefore leaves out "Boat" and the missing label.
        if (c.row != 5 || c.stored == std::optional<std::string>(kABPersonPhoneMobileLabel)) {
            EXPECT_EQ(SelectPhoneLabelViewController::storedLabelForRow(c.row), c.stored);
        }
    }
    EXPECT_EQ(SMSOptionTableViewController::emailLabelText(std::string(kABWorkLabel)), "Work");
    EXPECT_EQ(SMSOptionTableViewController::emailLabelText(std::string("All")), "All");
    EXPECT_EQ(SMSOptionTableViewController::emailLabelText(std::nullopt), "");
}

TEST_F(GroupTextMessage, ThePickerStoresMobileByDefaultAndAPairChoiceAndAWrongTypeReadsAsAbsent) {
    PlistValue setup = PlistValue::Dictionary{};
    // A number stands where a text belongs. The sheet must treat it as no label instead of
    // failing, and the file has to be written before openSheet launches the application.
    setup.setObjectForKey("phoneLabel", 42);
    writeMySetup(setup);
    auto& sheet = openSheet();
    EXPECT_FALSE(sheet.phoneLabel);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    EXPECT_TRUE(screenShows("Label:"));
    // Closing without a choice keeps the mobile label.
    ASSERT_TRUE(UIAutomation::goBack());
    EXPECT_EQ(sheet.phoneLabel, kABPersonPhoneMobileLabel);
    EXPECT_EQ(mySetupFile()->objectForKey("phoneLabel")->stringValue(), kABPersonPhoneMobileLabel);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    // Row 3 is the pair of iPhone and Mobile, as in the table of the test above.
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 3));
    ASSERT_TRUE(UIAutomation::goBack());
    EXPECT_TRUE(screenShows("Phone: | iPhone&Mobile"));
    // The file keeps the two raw address book labels joined by "&", while the sheet shows their
    // readable names.
    EXPECT_EQ(mySetupFile()->objectForKey("phoneLabel")->stringValue(),
              std::string(kABPersonPhoneIPhoneLabel) + "&" + kABPersonPhoneMobileLabel);
}

// A run that ends with the picker on show keeps its choice, as closing the picker does.
TEST_F(GroupTextMessage, AChoiceIsKeptWhenTheRunEndsWithThePickerOnShow) {
    openSheet();
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 1));
    // A missing file, a missing key and a value that is not a text all read as "(absent)", so the
    // check before the end of the run needs no cases of its own.
    auto stored = [] {
        auto setup = mySetupFile();
        const PlistValue* v = setup ? setup->objectForKey("phoneLabel") : nullptr;
        return v && v->stringValue() ? *v->stringValue() : std::string("(absent)");
    };
    EXPECT_EQ(stored(), "(absent)") << "written only when the picker closes";
    // Ends the screens without going back first. The choice of row 1, Home, must be written on
    // this path too.
    UIApplication::sharedApplication().endShownScreens();
    EXPECT_EQ(stored(), kABHomeLabel);
}

TEST_F(GroupTextMessage, RecipientsPhonesFirstThenTheStructuredToListEmptyOnesDropped) {
    ABAddressBookRef book = ABAddressBookCreate();
    MyUtilities utilities;
    // "All" takes every phone, and the pair takes a phone with either label. "Boat" finds nothing
    // although Ben has a phone with that label: a custom label is reached only through "All". The
    // expected iPhone number has lost the spaces it was stored with.
    struct Case {
        std::string label;
        std::vector<std::string> phones;
    } cases[] = {
        {"All", {"+49 1 mobile", "+49 2 home", "+49 3 iphone", "+49 4 custom"}},
        {std::string(kABPersonPhoneIPhoneLabel) + "&" + kABPersonPhoneMobileLabel, {"+49 1 mobile", "+49 3 iphone"}},
        {kABHomeLabel, {"+49 2 home"}},
        {"Boat", {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SMSRecipients::phoneNumbersOfGroup(utilities, groupId, c.label, book), c.phones);
    }
    // Each address is one entry as stored: nothing is cut at "," or "?bcc=".
    EXPECT_EQ(SMSRecipients::emailAddressesOfGroup(utilities, groupId, std::string(kABHomeLabel), book),
              (std::vector<std::string>{"anna@home.example", "anna, \"x\" <a@b>?bcc=c@d"}));

    auto& sheet = openSheet();
    // The e-mail label belongs to the application delegate, not to the sheet, so it can be set
    // only after openSheet has launched the application.
    QuillbookAppDelegate::shared()->labelString = std::string(kABWorkLabel);
    sheet.phoneLabel = std::string(kABPersonPhoneMobileLabel);
    // The e-mail switch is still off, so the Work label has no effect yet and Anna's mobile number
    // is the only recipient.
    EXPECT_EQ(sheet.buildRecipients(), (std::vector<std::string>{"+49 1 mobile"}));
    ASSERT_TRUE(UIAutomation::setSwitch("Email Address", true));
    EXPECT_TRUE(screenShows("Address | Work"));
    // Ben has no mobile phone but gets in through his work address: phones and addresses are
    // picked separately, not person by person.
    EXPECT_EQ(sheet.buildRecipients(), (std::vector<std::string>{"+49 1 mobile", "ben@work.example"}));
}

// The one pass over the members gives what the two reads give one after the other: every
// member's phones first, then every member's addresses (not member by member).
TEST_F(GroupTextMessage, TheRecipientsOfOnePassAreThePhonesThenTheAddresses) {
    ABAddressBookRef book = ABAddressBookCreate();
    MyUtilities utilities;
    const std::optional<std::string> none;
    const std::string pairLabel = std::string(kABPersonPhoneIPhoneLabel) + "&" + kABPersonPhoneMobileLabel;
    // Covers a label on both sides, on one side only and on neither. A side without a label must
    // add nothing.
    struct Case {
        std::optional<std::string> phone, mail;
    } cases[] = {
        {std::string("All"), std::string("All")}, {pairLabel, std::string(kABHomeLabel)},
        {std::string(kABHomeLabel), none},       {none, std::string(kABWorkLabel)},
        {std::string("Boat"), std::string("Boat")}, {none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone.value_or("-") + " / " + c.mail.value_or("-"));
        // Builds the expected list from the two separate reads, phones before addresses, to hold
        // the single pass to the same order.
        std::vector<std::string> expected = SMSRecipients::phoneNumbersOfGroup(utilities, groupId, c.phone, book);
        for (std::string& a : SMSRecipients::emailAddressesOfGroup(utilities, groupId, c.mail, book)) expected.push_back(a);
        EXPECT_EQ(SMSRecipients::recipientsOfGroup(utilities, groupId, c.phone, c.mail, book), expected);
    }
    // The comparison above would also pass if both ways returned nothing, so one result is spelled
    // out in full. It shows Ben's phones ahead of Anna's addresses.
    EXPECT_EQ(SMSRecipients::recipientsOfGroup(utilities, groupId, std::string("All"), std::string("All"), book),
              (std::vector<std::string>{"+49 1 mobile", "+49 2 home", "+49 3 iphone", "+49 4 custom", "anna@home.example",
                                        "anna, \"x\" <a@b>?bcc=c@d", "ben@work.example"}));
    EXPECT_TRUE(SMSRecipients::recipientsOfGroup(utilities, groupId + 1000, std::string("All"), std::string("All"), book).empty())
        << "a group that is gone has no recipients";
}

TEST_F(GroupTextMessage, ATabletSendsToTheEmailAddressesOnlyWithOneAddressRow) {
    // Set before the sheet is opened, so that the application is launched and the sheet built as
    // on a tablet.
    Device::current().setIdiom(DeviceIdiom::Tablet);
    auto& sheet = openSheet();
    QuillbookAppDelegate::shared()->labelString = std::string("All");
    // The label was changed after the table was drawn, and the row shows the new text only once it
    // is loaded again.
    sheet.tableView()->reloadData();
    EXPECT_EQ(sheet.tableViewNumberOfRowsInSection(*sheet.tableView(), 0), 1);
    EXPECT_TRUE(screenShows("Address | All"));
    EXPECT_FALSE(screenShows("Phone:"));
    // The e-mail switch was never touched here: on a tablet the addresses are taken without it,
    // and the phones are left out.
    EXPECT_EQ(sheet.buildRecipients(),
              (std::vector<std::string>{"anna@home.example", "anna, \"x\" <a@b>?bcc=c@d", "ben@work.example"}));
    // The checks above are EXPECT, which do not end the test, so the device model is put back even
    // after one of them fails.
    Device::current().setIdiom(DeviceIdiom::Phone);
}

TEST_F(GroupTextMessage, ContinueOpensTheComposerWithMessageAndSignatureJoinedAndSendWritesTheOutbox) {
    auto& sheet = openSheet();
    sheet.phoneLabel = std::string("All");
    sheet.messageString = std::string("Hello team");
    sheet.signatureString = std::string("Anna");
    ASSERT_TRUE(UIAutomation::tapButton("Continue"));
    UIAutomation::waitUntilIdle(5);
    auto* composer = dynamic_cast<MFMessageComposeViewController*>(groupsNav().presentedViewController());
    ASSERT_TRUE(composer) << UIAutomation::screenText();
    // Message and signature are joined with nothing between them: "Hello team" and "Anna" give
    // "Hello teamAnna".
    EXPECT_EQ(composer->body(), "Hello teamAnna");
    // These are the four phones of the group under "All". The e-mail switch is off, so no address
    // is added.
    EXPECT_EQ(composer->recipients().size(), 4u);
    EXPECT_FALSE(screenShows("Please wait"));
    ASSERT_TRUE(UIAutomation::tapButton("Send"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_FALSE(groupsNav().presentedViewController());
    auto record = outbox(1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->objectForKey("body")->stringValue(), "Hello teamAnna");
    EXPECT_EQ(record->objectForKey("recipients")->arrayValue()->front().stringValue(), "+49 1 mobile");
}

TEST_F(GroupTextMessage, WithoutTextMessagesContinueDoesNothingAndAGroupGoneMeanwhileWarns) {
    auto& sheet = openSheet();
    // Without text messages the button must leave the options sheet as it is. The setting is
    // turned on again below, as otherwise the second Continue would stop at the same point and
    // never reach the check for the group.
    Device::current().setCanSendText(false);
    ASSERT_TRUE(UIAutomation::tapButton("Continue"));
    EXPECT_TRUE(screenShows("SMS Options"));
    Device::current().setCanSendText(true);
    // The group is deleted elsewhere while the sheet is open.
    ABAddressBookRef book = ABAddressBookCreate();
    // The group is removed through a separate handle while the sheet still refers to it. The
    // refresh that follows brings the application's own handle up to date, so that Continue finds
    // the group gone.
    ASSERT_TRUE(ABAddressBookRemoveRecord(book, ABAddressBookGetGroupWithRecordID(book, groupId)));
    ASSERT_TRUE(ABAddressBookSave(book));
    QuillbookAppDelegate::shared()->refreshMyAddressBook();
    (void)sheet;
    ASSERT_TRUE(UIAutomation::tapButton("Continue"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_TRUE(screenShows("The group no longer exists."));
    EXPECT_FALSE(dynamic_cast<MFMessageComposeViewController*>(groupsNav().presentedViewController()));
    // The warning takes the place of the composer, and no message file may have been written.
    EXPECT_FALSE(outbox(1));
}

TEST_F(GroupTextMessage, TheBannerCallbacksAndTheUnusedComposerWorkWhenCalledDirectly) {
    auto& sheet = openSheet();
    EXPECT_TRUE(sheet.bannerIsLoading->isHidden());
    EXPECT_EQ(sheet.bannerIsLoading->text(), "Loading Ad ...");
    // Creates the banner that the callbacks below are given, so it has to run first; the ASSERT
    // stops the test before a missing banner is used.
    sheet.checkAdvertisment();
    ASSERT_TRUE(sheet.banner);
    sheet.bannerViewDidLoadAd(*sheet.banner);
    EXPECT_TRUE(sheet.bannerIsVisible);
    // A loaded banner is moved to 320, and a failed one goes back to 0. The visible flag has to
    // change together with the position.
    EXPECT_EQ(sheet.banner->frame().origin.y, 320);
    EXPECT_EQ(sheet.bannerIsLoading->text(), "Tap banner to continue");
    sheet.bannerViewDidFailToReceiveAdWithError(*sheet.banner, NSError::make("ADErrorDomain", 1, "none"));
    EXPECT_FALSE(sheet.bannerIsVisible);
    EXPECT_EQ(sheet.banner->frame().origin.y, 0);
    EXPECT_TRUE(sheet.bannerViewActionShouldBeginWillLeaveApplication(*sheet.banner, true));
    // Finishing the banner's action takes it out of the view. The sheet still holds the object,
    // which is why its superview can be asked for.
    sheet.bannerViewActionDidFinish(*sheet.banner);
    EXPECT_TRUE(sheet.hasCheckedAdvertisment);
    EXPECT_FALSE(sheet.banner->superview());

    struct Listener : MySMSComposeViewControllerDelegate {
        int calls = 0;
        void addGroupContactsDidFinishAddedGroups(MySMSComposeViewController&, const std::vector<ABRecordRef>& g) override {
            // A call with an empty list counts 1 and a call with groups counts 100, so the total
            // tells both how often the listener was called and with what.
            calls += g.empty() ? 1 : 100;
        }
    };
    auto composer = std::make_shared<MySMSComposeViewController>();
    composer->init();
    auto listener = std::make_shared<Listener>();
    composer->theDelegate = listener;
    // Asking for the view makes the controller load it, and the toolbar is checked only after
    // that.
    composer->view();
    ASSERT_TRUE(composer->myToolBar);
    EXPECT_EQ(composer->myToolBar->items().size(), 3u);
    // The composer is its own message delegate, while theDelegate is the separate listener for
    // added groups.
    EXPECT_EQ(composer->delegate, composer.get());
    composer->addGroupAction();
    composer->distriubutionListAction();
    // Two actions have been called, but a total of 1 means that just one of them reported to the
    // listener, once and with no groups.
    EXPECT_EQ(listener->calls, 1);
}

} // namespace
