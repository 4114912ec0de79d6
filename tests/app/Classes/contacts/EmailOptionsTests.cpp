// The group e-mail options sheet and its address picker: the Address row ("Bcc:Work"), the
// picker's wheels for the stored values and what closing it stores, the vCard rows, the
// hand-over to the mail whether the worker ends before or after the sheet's closing, a group
// deleted meanwhile, chosen contacts that are gone, and the row view's mail step.
#include <fstream>
#include "Classes/SettingsFile.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/EmailOptionTableViewController.h"
#include "Classes/contacts/SelectEmailAddressViewController.h"
#include "Classes/contacts/ViewForCell.h"
#include "GroupScreensFixture.h"
#include "foundation/NSBundle.h"
#include "foundation/NSClassFromString.h"
#include "messageui/MFMailComposeViewController.h"

namespace {

using Strings = std::vector<std::string>;

// Follows a group e-mail from the Groups tab through the options sheet and address picker to the
// mail composer. openTeam seeds the data and launches, openSheet brings up the sheet, and composer
// and entries read the resulting mail. The chosen field and label live in the application delegate
// while the program runs and in the setup file once the picker closes, so the tests check both
// places.
class EmailOptions : public GroupScreensFixture {
protected:
    // Whether the composer class exists is a setting for the whole process. Restoring it here
    // covers a test that stops at a failed assertion while the class is switched off, which would
    // otherwise leave later tests without a composer.
    void TearDown() override {
        NSClassSetAvailableForTesting("MFMailComposeViewController", true);
        GroupScreensFixture::TearDown();
    }
    // A person with e-mail values (address, label), saved.
    ABRecordID mailer(const std::string& first, const std::vector<std::pair<std::string, std::string>>& mails) {
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, first);
        // The values keep the order given, and the expected recipient lists below rely on it:
        // Anna's home address comes before her work address.
        ABMutableMultiValueRef m = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        for (const auto& [address, label] : mails) ABMultiValueAddValueAndLabel(m, address, label);
        ABRecordSetValue(p, kABPersonEmailProperty, m);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(ABAddressBookAddRecord(book, p));
        EXPECT_TRUE(ABAddressBookSave(book));
        // Read only after the save, since a new record has no valid id until it has been saved.
        return ABRecordGetRecordID(p);
    }
    // Seeds the "Team" group (Anna home and work, Bert work), opens the Groups tab.
    void openTeam() {
        // The addresses are chosen so that each label gives a different result: work finds two,
        // home finds only Anna's, and all finds three.
        anna = mailer("Anna", {{"anna@home.example", kABHomeLabel}, {"anna@work.example", kABWorkLabel}});
        bert = mailer("Bert", {{"bert@work.example", kABWorkLabel}});
        teamId = seedGroup("Team", {anna, bert});
        openGroups();
    }
    // The row's "Email": the sheet on top of the Groups tab.
    EmailOptionTableViewController* openSheet() {
        EXPECT_TRUE(UIAutomation::tapButtonInRow(0, 0, "Email")) << UIAutomation::screenText();
        UIAutomation::waitUntilIdle(5);
        // Gives null when nothing is presented or when the top screen is not the sheet. The
        // pointer returned does not own the sheet, so a caller that needs it after the dismissal
        // must take a shared reference first.
        auto* nav = dynamic_cast<UINavigationController*>(groupsNav().presentedViewController());
        return nav ? dynamic_cast<EmailOptionTableViewController*>(nav->topViewController()) : nullptr;
    }
    // Null both when nothing is presented and while the options sheet is still up, so the tests
    // also use it to show that no mail has opened yet.
    MFMailComposeViewController* composer() {
        return dynamic_cast<MFMailComposeViewController*>(groupsNav().presentedViewController());
    }
    static Strings entries(MFMailComposeViewController& c, MFMailComposeViewController::Field f) {
        Strings out;
        for (const auto& e : c.entries(f)) out.push_back(e.text);
        return out;
    }
    // Reads the file anew on each call, so it shows what was written and not what the application
    // holds in memory. An unreadable or missing file counts as an empty setup.
    static PlistValue storedSetup() {
        return SettingsFile::readDictionary(SettingsFile::mySetupPath()).value_or(PlistValue());
    }
    static std::string storedString(const std::string& key) {
        // Kept in a local because v points into it. A missing key and a value that is not a string
        // both come out as "(absent)".
        const PlistValue setup = storedSetup();
        const PlistValue* v = setup.objectForKey(key);
        return v && v->stringValue() ? *v->stringValue() : "(absent)";
    }
    ABRecordID anna = 0, bert = 0, teamId = 0;
};

TEST_F(EmailOptions, ChoosingBccAndWorkShowsBccWorkAndStoresBoth) {
    // The comma makes openTeam finish before shared() is dereferenced, since the delegate is only
    // there after the launch.
    QuillbookAppDelegate& app = (openTeam(), *QuillbookAppDelegate::shared());
    auto* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(screenShows("Navigation: Cancel | Email Options | Continue")) << UIAutomation::screenText();
    EXPECT_TRUE(screenShows("0.0 Address >")) << "no choice made yet: no detail";
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    UIAutomation::waitUntilIdle(5);
    EXPECT_TRUE(screenShows("Picker: None | All")) << UIAutomation::screenText();
    EXPECT_TRUE(screenShows("Label:"));
    // Row 2 of the first wheel is Bcc and row 2 of the second is Work. Turning a wheel changes the
    // delegate's strings at once, while the file is checked only after going back.
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 2));
    ASSERT_TRUE(UIAutomation::selectPickerRow(1, 2));
    EXPECT_EQ(app.mailLinkString, "mailto:?bcc=");
    EXPECT_EQ(app.labelString, kABWorkLabel);
    ASSERT_TRUE(UIAutomation::goBack());
    UIAutomation::waitUntilIdle(5);
    EXPECT_TRUE(screenShows("0.0 Address | Bcc:Work >")) << UIAutomation::screenText();
    EXPECT_EQ(storedString("mailLinkString"), "mailto:?bcc=");
    EXPECT_EQ(storedString("labelString"), kABWorkLabel);

    // Continue: the members' work addresses in Bcc.
    ASSERT_TRUE(UIAutomation::tapBarButton("Continue"));
    UIAutomation::waitUntilIdle(10);
    MFMailComposeViewController* c = composer();
    ASSERT_TRUE(c) << UIAutomation::screenText();
    // Anna's home address is left out, so two of the group's three addresses remain, in member
    // order.
    EXPECT_EQ(entries(*c, MFMailComposeViewController::BccField), (Strings{"anna@work.example", "bert@work.example"}));
    EXPECT_TRUE(entries(*c, MFMailComposeViewController::ToField).empty());
    EXPECT_TRUE(c->messageBody().empty()) << "no signature, no body";
}

// A run that ends (quit, the end of the input, a signal) with the picker on show keeps its choice:
// the picker disappears at the end as when it is closed.
TEST_F(EmailOptions, AChoiceIsKeptWhenTheRunEndsWithThePickerOnShow) {
    openTeam();
    ASSERT_TRUE(openSheet());
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    UIAutomation::waitUntilIdle(5);
    ASSERT_TRUE(UIAutomation::selectPickerRow(0, 2));
    ASSERT_TRUE(UIAutomation::selectPickerRow(1, 2));
    EXPECT_NE(storedString("mailLinkString"), "mailto:?bcc=") << "written only when the picker closes";
    UIApplication::sharedApplication().endShownScreens();
    EXPECT_EQ(storedString("mailLinkString"), "mailto:?bcc=");
    EXPECT_EQ(storedString("labelString"), kABWorkLabel);
}

TEST_F(EmailOptions, AddressRowDetail) {
    // The localized words themselves are stored as values, so "None" and "All" have to be compared
    // in the current language.
    const std::string all = NSLocalizedString("All"), none = NSLocalizedString("None");
    struct Case {
        std::optional<std::string> link, label;
        std::string detail;
    };
    // A detail appears only when both a field and a label are chosen: a missing value or "None" on
    // either side gives an empty text. The field is recognised with or without "mailto:", so
    // "?cc=" with the home label gives "Cc:Home".
    const Case cases[] = {
        {std::nullopt, std::nullopt, ""},
        {"mailto:", all, "To:All"},
        {"?cc=", std::string(kABHomeLabel), "Cc:Home"},
        {"mailto:?bcc=", std::string(kABOtherLabel), "Bcc:Other"},
        {none, all, ""},
        {"mailto:", none, ""},
        {std::nullopt, all, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmailOptionTableViewController::addressDetailText(c.link, c.label), c.detail)
            << c.link.value_or("-") << " " << c.label.value_or("-");
}

TEST_F(EmailOptions, PickerWheelsFollowTheStoredValuesAndClosingStoresFallbacks) {
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    const std::string all = NSLocalizedString("All"), none = NSLocalizedString("None");
    struct Case {
        // With one wheel the picker offers the label alone, and there "None" is a valid label.
        // With two wheels a label of "None" turns into "All".
        bool oneWheel;
        std::optional<std::string> link, label;
        std::string wheels;                // what the picker shows
        // The delegate's label once the view has loaded, before anything is closed, which shows
        // that loading alone can already change it.
        std::optional<std::string> labelAfter;
        std::string storedLink, storedLabel; // after closing
    };
    // In the first case nothing is stored: the wheels show "None | All", loading sets the label to
    // "All", and closing writes "None" as the link and "All" as the label. The last case shows
    // that a missing link is written as "None" even when its wheel is not shown.
    const Case cases[] = {
        {false, std::nullopt, std::nullopt, "None | All", all, none, all},
        {false, "mailto:?bcc=", std::string(kABWorkLabel), "Bcc: | Work", std::string(kABWorkLabel), "mailto:?bcc=", kABWorkLabel},
        {false, "?cc=", std::string(kABHomeLabel), "Cc: | Home", std::string(kABHomeLabel), "?cc=", kABHomeLabel},
        {false, "mailto:", none, "To: | All", all, "mailto:", all},
        // With the field "None" the label wheel shows "All".
        {false, none, std::string(kABOtherLabel), "None | All", std::string(kABOtherLabel), none, kABOtherLabel},
        {true, "mailto:", none, "None", none, "mailto:", none},
        {true, std::nullopt, std::string(kABOtherLabel), "Other", std::string(kABOtherLabel), none, kABOtherLabel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wheels);
        // Set before view(), because the wheels take their starting rows from these values when
        // the view loads.
        app.mailLinkString = c.link;
        app.labelString = c.label;
        auto picker = std::make_shared<SelectEmailAddressViewController>();
        picker->initWithNibNameBundle("SelectEmailAddressViewController", nullptr);
        picker->useEmailLabelOnly = c.oneWheel;
        picker->view();
        ASSERT_TRUE(picker->emailAddressPickerView);
        EXPECT_EQ(picker->emailAddressPickerView->accessibilityText(), c.wheels);
        EXPECT_EQ(app.labelString, c.labelAfter);
        // The picker was never put on screen, so its closing is played by calling this directly.
        // Each case writes both keys, so nothing from the case before can satisfy the checks.
        picker->viewWillDisappear(false);
        EXPECT_EQ(storedString("mailLinkString"), c.storedLink);
        EXPECT_EQ(storedString("labelString"), c.storedLabel);
    }
}

TEST_F(EmailOptions, VcardRowsByTheSwitchAndTheChosenContacts) {
    QuillbookAppDelegate& app = (openTeam(), *QuillbookAppDelegate::shared());
    auto carl = seed({{"Carl", "Gone"}})[0];
    auto* sheet = openSheet();
    ASSERT_TRUE(sheet);
    UITableView& t = *sheet->tableView();
    // Section 2 grows with the choices: the switch alone, then the vCard row when the switch is
    // on, then two rows for one or several files once more than one contact is chosen.
    EXPECT_EQ(t.numberOfRowsInSection(2), 1);
    ASSERT_TRUE(UIAutomation::setSwitch("Export vCard", true));
    EXPECT_TRUE(app.sendVcard);
    EXPECT_EQ(t.numberOfRowsInSection(2), 2);
    // Assigned directly and not through the contact picker, so the table has to be told to reload.
    sheet->selectedContactsArray = std::vector<ABRecordID>{anna};
    t.reloadData();
    EXPECT_EQ(t.numberOfRowsInSection(2), 2) << "one contact: no file rows";
    // A chosen contact deleted meanwhile is left out of the names.
    sheet->selectedContactsArray = std::vector<ABRecordID>{anna, carl, bert};
    ABAddressBookRef other = ABAddressBookCreate();
    ASSERT_TRUE(ABAddressBookRemoveRecord(other, ABAddressBookGetPersonWithRecordID(other, carl)));
    ASSERT_TRUE(ABAddressBookSave(other));
    UIAutomation::waitUntilIdle(5);
    t.reloadData();
    EXPECT_EQ(t.numberOfRowsInSection(2), 4);
    EXPECT_TRUE(screenShows("2.1 vCard | Anna, Bert >")) << UIAutomation::screenText();
    EXPECT_TRUE(screenShows("2.2 into single file \u2713"));
    // Row 3 is the "separate files" choice. The tap has to change the delegate's setting as well
    // as move the check mark.
    ASSERT_TRUE(UIAutomation::tapRow(2, 3));
    EXPECT_TRUE(app.vCardToSeparateFiles);
    EXPECT_TRUE(screenShows("2.3 into separate files \u2713")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::setSwitch("Export vCard", false));
    EXPECT_EQ(t.numberOfRowsInSection(2), 1);
    EXPECT_EQ(sheet->selectedContactsArray->size(), 3u) << "the choice stays for this sheet";
    ASSERT_TRUE(UIAutomation::setSwitch("Export vCard", true));
    // Cancel keeps the switch for the next sheet.
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_FALSE(composer());
    auto* next = openSheet();
    ASSERT_TRUE(next);
    EXPECT_TRUE(screenShows("2.0 Export vCard [ON]")) << UIAutomation::screenText();
    // The switch belongs to the delegate and outlives the sheet, while the chosen contacts belong
    // to one sheet and go with it.
    EXPECT_EQ(next->tableView()->numberOfRowsInSection(2), 2) << "a new sheet has no chosen contacts";
}

TEST_F(EmailOptions, TheMailOpensOnceWhicheverOfResultAndClosingComesSecond) {
    openTeam();
    QuillbookAppDelegate& app = *QuillbookAppDelegate::shared();
    app.mailLinkString = "?cc=";
    app.labelString = NSLocalizedString("All");
    // Two events must both happen before the mail opens: the worker's result arrives and the sheet
    // disappears. Each round puts them in a different order.
    for (bool workerFirst : {true, false}) {
        SCOPED_TRACE(workerFirst ? "worker ends before the closing" : "worker ends after the closing");
        auto* sheet = openSheet();
        ASSERT_TRUE(sheet);
        sheet->signatureString = "Zoë";
        EmailOptionTableViewController::WorkerArgument argument{app.mailLinkString, app.labelString,
                                                                sheet->signatureString, sheet->groupRecordID()};
        // Called directly and not on a worker thread, so the test decides when the result is
        // delivered. The argument carries all it needs by value, without touching the sheet.
        const EmailOptionResult result = EmailOptionTableViewController::performAction(argument);
        EXPECT_EQ(result.recipients.cc, (Strings{"anna@home.example", "anna@work.example", "bert@work.example"}));
        // The dismissal may release the last other owner, and the sheet is still used afterwards
        // through the plain pointer.
        auto keep = std::static_pointer_cast<EmailOptionTableViewController>(sheet->shared_from_this());
        // Takes the place of the Continue button, so that the closing counts as a wish to go on to
        // the mail.
        sheet->shouldContinue = true;
        auto close = [&] {
            groupsNav().dismissViewControllerAnimatedCompletion(true);
            UIAutomation::waitUntilIdle(5);
        };
        if (workerFirst) {
            sheet->action(result);
            EXPECT_FALSE(composer()) << "the sheet has not gone yet";
            close();
        } else {
            close();
            EXPECT_FALSE(composer()) << "no result yet";
            sheet->action(result);
        }
        // A later disappearance or result changes nothing.
        sheet->viewDidDisappear(true);
        sheet->action(result);
        UIAutomation::waitUntilIdle(5);
        MFMailComposeViewController* c = composer();
        ASSERT_TRUE(c) << UIAutomation::screenText();
        EXPECT_EQ(entries(*c, MFMailComposeViewController::CcField), result.recipients.cc);
        EXPECT_EQ(c->messageBody(), "\n\nZoë");
        // The composer's end closes it.
        ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
        // A composer that is cancelled asks about the draft first. It must be gone before the next
        // round, which opens the sheet from the Groups tab again.
        ASSERT_TRUE(UIAutomation::chooseAlertButton("Delete Draft"));
        UIAutomation::waitUntilIdle(5);
        EXPECT_FALSE(groupsNav().presentedViewController());
    }
}

TEST_F(EmailOptions, ContinueOpensTheMailAfterTheAnimationWithNothingElseHoldingTheSheet) {
    openTeam();
    QuillbookAppDelegate& app = *QuillbookAppDelegate::shared();
    app.mailLinkString = "mailto:";
    app.labelString = kABHomeLabel;
    app.sendVcard = true;
    {
        // The pointer ends with this block and no shared reference is kept, so from here on the
        // application alone has to keep the sheet alive until its result is in.
        auto* sheet = openSheet();
        ASSERT_TRUE(sheet);
    }
    ASSERT_TRUE(UIAutomation::tapBarButton("Continue"));
    UIAutomation::waitUntilIdle(10);
    MFMailComposeViewController* c = composer();
    ASSERT_TRUE(c) << UIAutomation::screenText();
    EXPECT_EQ(entries(*c, MFMailComposeViewController::ToField), (Strings{"anna@home.example"}));
    EXPECT_FALSE(app.sendVcard) << "cleared once the composer shows";
    EXPECT_FALSE(screenShows("(busy)"));
}

TEST_F(EmailOptions, AGroupDeletedMeanwhileGivesTheWarningAndNoMail) {
    openTeam();
    QuillbookAppDelegate& app = *QuillbookAppDelegate::shared();
    app.mailLinkString = "mailto:";
    app.labelString = NSLocalizedString("All");
    auto* sheet = openSheet();
    ASSERT_TRUE(sheet);
    // The sheet holds the group's id and not a record, so the deletion below only shows when
    // Continue looks the group up.
    EXPECT_EQ(sheet->groupRecordID(), teamId);
    ABAddressBookRef other = ABAddressBookCreate();
    ASSERT_TRUE(ABAddressBookRemoveRecord(other, ABAddressBookGetGroupWithRecordID(other, teamId)));
    ASSERT_TRUE(ABAddressBookSave(other));
    ASSERT_TRUE(UIAutomation::tapBarButton("Continue"));
    UIAutomation::waitUntilIdle(10);
    EXPECT_TRUE(alertShows("The group no longer exists.")) << UIAutomation::screenText();
    EXPECT_FALSE(composer());
}

TEST_F(EmailOptions, TheSheetMailsTheGroupItOpenedFor) {
    openTeam();
    QuillbookAppDelegate& app = *QuillbookAppDelegate::shared();
    auto carl = mailer("Carl", {{"carl@home.example", kABHomeLabel}});
    const ABRecordID other = seedGroup("Other", {carl});
    app.mailLinkString = "mailto:";
    app.labelString = NSLocalizedString("All");
    auto* sheet = openSheet();
    ASSERT_TRUE(sheet);
    // The row shows another group before Continue (a reused cell): the sheet keeps its own.
    auto wrapper = std::make_shared<ContactWrapper>();
    wrapper->personId = other;
    // The sheet and the row share this view. If the sheet asked it for the group on Continue, the
    // mail would go to Carl.
    sheet->theViewForCell->setContactWrapper(wrapper);
    ASSERT_TRUE(UIAutomation::tapBarButton("Continue"));
    UIAutomation::waitUntilIdle(10);
    ASSERT_TRUE(composer());
    EXPECT_EQ(entries(*composer(), MFMailComposeViewController::ToField),
              (Strings{"anna@home.example", "anna@work.example", "bert@work.example"}));
}

TEST_F(EmailOptions, RowViewMailStepWithoutComposerClassOrMailAccount) {
    openTeam();
    QuillbookAppDelegate& app = *QuillbookAppDelegate::shared();
    auto row = std::make_shared<ViewForCell>();
    // The lists are To, Cc and Bcc. The Bcc entry contains "?cc=", which would start another
    // header field if it went into a mailto link unchanged.
    const MailRecipients recipients{{"a@example.com"}, {}, {"x@example.com?cc=evil@example.net"}};

    NSClassSetAvailableForTesting("MFMailComposeViewController", false);
    row->prepareToLaunchMailComposerWithRecipientsAndSignature(recipients, std::nullopt);
    ASSERT_FALSE(UIApplication::sharedApplication().openedURLs().empty());
    // Without the composer class the mail goes out as a link. Inside the address "?" becomes %3F
    // and "=" becomes %3D, so the text stays part of one Bcc address, while "@" remains as it is.
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().back(),
              "mailto:a@example.com?bcc=x@example.com%3Fcc%3Devil@example.net");
    EXPECT_FALSE(composer());
    NSClassSetAvailableForTesting("MFMailComposeViewController", true);

    app.sendVcard = true;
    // The class exists again but the device cannot send, which is a separate reason for no
    // composer. The flag set just before makes it visible whether the failed attempt clears it.
    Device::current().setHasMailAccount(false);
    row->prepareToLaunchMailComposerWithRecipientsAndSignature(recipients, std::nullopt);
    EXPECT_FALSE(composer());
    EXPECT_TRUE(app.sendVcard) << "stays set when no composer could show";
    Device::current().setHasMailAccount(true);

    // A recipient string taken apart: Cc-only fills Cc, the empty To list is not set.
    row->prepareToLaunchMailComposerAndSignature("mailto:?cc=c1@example.com,c2@example.com", std::nullopt);
    ASSERT_TRUE(composer());
    EXPECT_TRUE(entries(*composer(), MFMailComposeViewController::ToField).empty());
    EXPECT_EQ(entries(*composer(), MFMailComposeViewController::CcField), (Strings{"c1@example.com", "c2@example.com"}));
    // Still set from the failed attempt above, the flag is cleared only now that a composer is up.
    EXPECT_FALSE(app.sendVcard);
}

} // namespace
