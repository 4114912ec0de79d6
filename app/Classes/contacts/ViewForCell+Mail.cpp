// The group mail's last steps on the row view: the recipients, the vCard attachments read
// back, the composer and its end.
#include "Classes/contacts/ViewForCell.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/EmailOptionTableViewController.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSClassFromString.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "uikit/UIApplication.h"
#include "uikit/UINavigationController.h"

namespace {

// Null when there is no app delegate, no Groups controller, or that controller has no navigation
// controller; callers test for it. Presenting and dismissing the composer both go through this
// one, so the dismissal reaches the controller that presented.
UINavigationController* groupsNavigationController() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app && app->theGroupViewController ? app->theGroupViewController->navigationController() : nullptr;
}

} // namespace

void ViewForCell::prepareToLaunchMailComposerAndSignature(const std::optional<std::string>& recipientString,
                                                          const std::optional<std::string>& signature) {
    prepareToLaunchMailComposerWithRecipientsAndSignature(MyUtilities::splitURLstring(recipientString), signature);
}

// The checks run from platform to device: no composer class means the mail link, a composer that
// cannot send means nothing. Only after both are the vCards read from disk, so no file is opened
// for a mail that cannot be shown.
void ViewForCell::prepareToLaunchMailComposerWithRecipientsAndSignature(const MailRecipients& recipients,
                                                                        const std::optional<std::string>& signature) {
    // Looked up by name at run time. The link is made from the recipients alone, so on this path
    // the signature and the vCards are left out.
    if (!NSClassFromString("MFMailComposeViewController")) {
        // With all three lists empty the link would address nobody, so nothing is opened.
        if (recipients.to.empty() && recipients.cc.empty() && recipients.bcc.empty()) return;
        if (auto url = NSURL::URLWithString(MyUtilities::mailtoURLForRecipients(recipients)))
            UIApplication::sharedApplication().openURL(*url);
        return;
    }
    if (!MFMailComposeViewController::canSendMail()) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Stays absent without sendVcard or when the single file cannot be read; the composer is then
    // shown without attachments.
    std::optional<std::vector<MailAttachmentEntry>> attachments;
    if (app && app->sendVcard) {
        const std::string library = QuillbookAppDelegate::applicationLibraryDirectory().value_or("");
        // Separate cards are gathered from the vCard folder by extension; otherwise one file in
        // the library directory holds them all.
        if (app->vCardToSeparateFiles) {
            attachments = app->theUtilities->readFilesAtPathWithExtension(library + "/vCard/", ".vcf");
        } else {
            bool isDirectory = false;
            const std::string path = library + "/vCard.vcf";
            NSFileManager& files = NSFileManager::defaultManager();
            // The existence test also succeeds for a directory, which has no contents to attach,
            // hence the second condition.
            if (files.fileExistsAtPathIsDirectory(path, &isDirectory) && !isDirectory)
                if (auto data = files.contentsAtPath(path))
                    attachments = std::vector<MailAttachmentEntry>{{std::move(*data), "vCard.vcf", std::nullopt}};
        }
    }
    // No body text is passed, so a signature "Ann" gives the body "\n\nAnn": two line breaks leave
    // room to type above it.
    displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignature(
        recipients.to, recipients.cc, recipients.bcc, attachments, std::nullopt, signature);
}

void ViewForCell::displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignature(
    const std::vector<std::string>& to, const std::vector<std::string>& cc, const std::vector<std::string>& bcc,
    const std::optional<std::vector<MailAttachmentEntry>>& attachments, const std::optional<std::string>& bodyText,
    const std::optional<std::string>& signature) {
    Ref<MFMailComposeViewController> composer = MFMailComposeViewController::make();
    UINavigationController* nav = groupsNavigationController();
    // Both are needed before anything is set up: without a navigation controller there is nothing
    // to present the composer from.
    if (!composer || !nav) return;
    composer->mailComposeDelegate = this;
    if (!to.empty()) composer->setToRecipients(to);
    if (!cc.empty()) composer->setCcRecipients(cc);
    if (!bcc.empty()) composer->setBccRecipients(bcc);
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // The flag is tested here as well as where the files are read, so entries passed in by another
    // caller are attached only while sendVcard is set.
    if (app && app->sendVcard && attachments) {
        for (const MailAttachmentEntry& entry : *attachments)
            composer->addAttachmentDataMimeTypeFileName(entry.data, "application/vcf",
                                                        app->vCardToSeparateFiles ? entry.fileName : "vCard.vcf");
    }
    // The false marks the body as plain text. Body text "Hi" with signature "Ann" becomes
    // "Hi\n\nAnn"; body text without a signature is not used.
    if (signature) composer->setMessageBodyIsHTML(bodyText.value_or("") + "\n\n" + *signature, false);
    // The row view is the composer's delegate: the composer keeps it alive while it lives.
    composer->keepsDelegate = weak_from_this().lock();
    nav->presentViewControllerAnimatedCompletion(composer, true);
    // Cleared after presenting because the choice holds for one mail; left set, the next group
    // mail would attach vCards again.
    if (app) app->sendVcard = false;
}

// A shorter form of the method above: it sets no body and neither reads nor clears sendVcard.
void ViewForCell::displayComposerSheetAndCcReceipientsAndBccRecipients(const std::vector<std::string>& to,
                                                                       const std::vector<std::string>& cc,
                                                                       const std::vector<std::string>& bcc) {
    Ref<MFMailComposeViewController> composer = MFMailComposeViewController::make();
    UINavigationController* nav = groupsNavigationController();
    if (!composer || !nav) return;
    composer->mailComposeDelegate = this;
    if (!to.empty()) composer->setToRecipients(to);
    if (!cc.empty()) composer->setCcRecipients(cc);
    if (!bcc.empty()) composer->setBccRecipients(bcc);
    composer->keepsDelegate = weak_from_this().lock();
    nav->presentViewControllerAnimatedCompletion(composer, true);
}

// The order matters. The local reference is taken first, because resetting keepsDelegate may drop
// the last other owner of this row while its method still runs. The raw delegate pointer is
// cleared before that, so the composer cannot call a row that has gone.
void ViewForCell::mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller,
                                                                MFMailComposeResult, const NSError*) {
    auto keep = weak_from_this().lock(); // the row may go with the composer
    controller.mailComposeDelegate = nullptr;
    controller.keepsDelegate.reset();
    if (UINavigationController* nav = groupsNavigationController()) nav->dismissViewControllerAnimatedCompletion(true);
}

void ViewForCell::testMailComposer() { NSLog("testMailComposer called"); }

// The recipients are built on the calling thread, unlike in
// completeEmailSendingAndLabelAndSignature. The wrapper's personId serves as the group's record id
// here.
void ViewForCell::getUrlStringAndLaunchMailComposerEmailLable(const std::string& link, const std::string& label) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !theContactWrapper_) return;
    MyUtilities utilities;
    // Without an address book the result is absent too, so that case ends in the same warning as a
    // deleted group.
    auto recipients = app->addressBook ? utilities.makeMailRecipientsWithLinkPropertyIdLableAndGroupInAddressBook(
                                             link, kABPersonEmailProperty, label, theContactWrapper_->personId,
                                             app->addressBook)
                                       : std::nullopt;
    if (!recipients) {
        app->showWarningMessage1AndMsg2(NSLocalizedString("The group no longer exists."), "");
        return;
    }
    prepareToLaunchMailComposerWithRecipientsAndSignature(*recipients, std::nullopt);
}

void ViewForCell::actionSheetClickedButtonAtIndex(UIActionSheet&, long buttonIndex) {
    // "All" is passed on in its localized form, while home and work go as the address book's own
    // label constants.
    const std::string all = NSLocalizedString("All");
    switch (buttonIndex) {
    case 0: getUrlStringAndLaunchMailComposerEmailLable("mailto:", all); break;
    case 1: getUrlStringAndLaunchMailComposerEmailLable("mailto:", kABHomeLabel); break;
    case 2: getUrlStringAndLaunchMailComposerEmailLable("mailto:", kABWorkLabel); break;
    case 3: getUrlStringAndLaunchMailComposerEmailLable("mailto:?bcc=", all); break;
    default: break;
    }
}

// The steps are: copy the input, build recipients on the worker, return to the main thread, then
// let action finish there, since alerts and composers belong to the main thread.
void ViewForCell::completeEmailSendingAndLabelAndSignature(const std::optional<std::string>& link,
                                                           const std::optional<std::string>& label,
                                                           const std::optional<std::string>& signature) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !theContactWrapper_) return;
    // Copied before the thread starts: setContactWrapper may give the row another wrapper
    // meanwhile, and the worker must stay with the group that was chosen.
    const ABRecordID groupId = theContactWrapper_->personId;
    // The worker holds the row until its end has reached the main thread.
    auto self = std::static_pointer_cast<ViewForCell>(weak_from_this().lock());
    ViewForCell* row = this;
    NSThread::detachNewThread([self, row, link, label, signature, groupId] {
        EmailOptionResult result = performAction(link, label, signature, groupId);
        performSelectorOnMainThread([self, row, result] { row->action(result); }, false);
    });
    // Called from the main thread, this runs before action can, as action is queued there without
    // waiting. The overlay is therefore shown before it is hidden, however fast the worker is.
    app->showActivityViewer();
}

// Static and fed by arguments alone, so the worker thread reads no field of the row. The work is
// the options sheet's own, which keeps both ways to the same recipients.
EmailOptionResult ViewForCell::performAction(const std::optional<std::string>& link,
                                             const std::optional<std::string>& labelString,
                                             const std::optional<std::string>& theSignature, ABRecordID groupId) {
    return EmailOptionTableViewController::performAction({link, labelString, theSignature, groupId});
}

// The overlay is hidden first, on both outcomes, so that it covers neither the warning nor the
// composer.
void ViewForCell::action(const EmailOptionResult& result) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app) app->hideActivityViewer();
    if (!result.groupFound) {
        if (app) app->showWarningMessage1AndMsg2(NSLocalizedString("The group no longer exists."), "");
        return;
    }
    prepareToLaunchMailComposerWithRecipientsAndSignature(result.recipients, result.theSignature);
}
