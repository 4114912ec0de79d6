#pragma once
// The Help tab: the application's title and version, then five actions: the maker's other
// applications, a suggestion mail, the maker's web page, recommending the application to a
// friend (a share sheet, or a mail link on systems without one) and a problem report mail.
// The addresses come from the build (AppIdentity.h); the texts are catalogue keys.
#include <optional>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "messageui/MFMailComposeViewController.h"
#include "uikit/UIPopoverController.h"
#include "uikit/UITableViewController.h"

class InfoTableViewController : public UITableViewController, public MFMailComposeViewControllerDelegate {
public:
    // Sets the title "Help" and the tab image "questionmark.png".
    void initWithStyle(UITableViewStyle style) override;

    // The share sheet's popover on a tablet, kept so that the next one replaces it.
    Ref<UIPopoverController> popOver;

    // The catalogue key of the maker's web page; the build's address unless a test sets another.
    std::string homePageAddressKey;

    // The version shown after the product title.
    static constexpr const char* kVersionText = "v6.0.3";
    // The localized product title; it ends in one blank.
    static std::string productTitle();
    // "Suggestions : <title> v6.0.3" and "Bug Report - <title> v6.0.3" (localized words).
    static std::string suggestionSubject();
    static std::string problemSubject();
    // "<title> v6.0.3 iOS <system version>".
    static std::string problemBody();
    // The share sheet's text, and the mail link offered instead on systems without a share sheet.
    static std::string recommendationText();
    static std::string recommendationMailLink();
    // The same link with another title.
    static std::string recommendationMailLinkWithTitle(const std::string& title);

    void viewOtherApps();
    void sendEmail();
    void jumpToHomePage();
    void sendEmailToFriend();
    void reportProblem();

    // The mail composer; every part may be absent. Without a mail account nothing is shown.
    void displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignatureAndSubject(
        const std::optional<std::vector<std::string>>& toRecipients,
        const std::optional<std::vector<std::string>>& ccRecipients,
        const std::optional<std::vector<std::string>>& bccRecipients,
        const std::optional<std::vector<MailAttachmentEntry>>& attachments,
        const std::optional<std::string>& bodyText, const std::optional<std::string>& signature,
        const std::optional<std::string>& subject);
    // The short form: the three recipient lists only.
    void displayComposerSheetAndCcReceipientsAndBccRecipients(const std::optional<std::vector<std::string>>& toRecipients,
                                                              const std::optional<std::vector<std::string>>& ccRecipients,
                                                              const std::optional<std::vector<std::string>>& bccRecipients);
    // Closes the composer, whatever the result.
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller,
                                                       MFMailComposeResult result, const NSError* error) override;

    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

private:
    // A composer with this screen as its delegate and the lists that are present and not
    // empty; none without a mail account.
    Ref<MFMailComposeViewController> composerWithRecipients(const std::optional<std::vector<std::string>>& toRecipients,
                                                            const std::optional<std::vector<std::string>>& ccRecipients,
                                                            const std::optional<std::vector<std::string>>& bccRecipients);
    // Modally from the tab's navigation controller, animated.
    void presentComposer(const Ref<MFMailComposeViewController>& picker);
};
