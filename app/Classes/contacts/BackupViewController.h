#pragma once
// The Backup tab: one button, "Backup Contacts", that exports the contacts of every address-book
// source with the platform's own vCard export, one file per source, and opens the mail composer
// with the files attached and the subject "Contact Backup". The export runs on a serial queue
// of its own behind the spinner overlay, over an address-book handle of its own; the composer
// opens on the main thread.
#include <optional>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "messageui/MFMailComposeViewController.h"
#include "uikit/UIButton.h"
#include "uikit/UIViewController.h"

class QuillbookAppDelegate;

class BackupViewController : public UIViewController, public MFMailComposeViewControllerDelegate {
public:
    // initWithNibName:bundle: with the interface file "BackupViewController".
    void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) override;
    void viewDidLoad() override;

    Ref<UIButton> backupButton; // from the interface file

    void backupAction();
    // The attachments of every source of `addressBook` that has people: the platform's vCard
    // export of the source's people, named by the source (the localized "contacts" for a type
    // without a name), with the count. Runs on any thread; touches only the handle given.
    static std::vector<MailAttachmentEntry> backupAttachments(const ABAddressBookRef& addressBook,
                                                              MyUtilities& utilities);
    // "<name> (<count>).vcf" for each attachment; a name that repeats an earlier one gets " 2",
    // " 3" and so on before ".vcf".
    static std::vector<std::string> attachmentFileNames(const std::vector<MailAttachmentEntry>& attachments);

    void displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignatureAndSubject(
        const std::optional<std::vector<std::string>>& to, const std::optional<std::vector<std::string>>& cc,
        const std::optional<std::vector<std::string>>& bcc,
        const std::optional<std::vector<MailAttachmentEntry>>& attachments, const std::optional<std::string>& bodyText,
        const std::optional<std::string>& signature, const std::optional<std::string>& subject);
    // Recipients only; nothing calls it.
    void displayComposerSheetAndCcReceipientsAndBccRecipients(const std::optional<std::vector<std::string>>& to,
                                                              const std::optional<std::vector<std::string>>& cc,
                                                              const std::optional<std::vector<std::string>>& bcc);
    // Dismisses the composer, whatever the result.
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller,
                                                       MFMailComposeResult result, const NSError* error) override;

private:
    QuillbookAppDelegate* delegate = nullptr;
};
