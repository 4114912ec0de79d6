// The group mail's last steps on the row view: the recipients, the composer and its end.
#include "Classes/contacts/ViewForCell.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "foundation/NSClassFromString.h"
#include "uikit/UIApplication.h"
#include "uikit/UINavigationController.h"

namespace {
UINavigationController* groupsNavigationController() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app && app->theGroupViewController ? app->theGroupViewController->navigationController() : nullptr;
}
} // namespace

void ViewForCell::prepareToLaunchMailComposerAndSignature(const std::optional<std::string>& URLstring,
                                                          const std::optional<std::string>& signature) {
    prepareToLaunchMailComposerWithRecipientsAndSignature(MyUtilities::splitURLstring(URLstring), signature);
}

void ViewForCell::prepareToLaunchMailComposerWithRecipientsAndSignature(const MailRecipients& recipients,
                                                                       const std::optional<std::string>& signature) {
    if (!NSClassFromString("MFMailComposeViewController")) {
        if (recipients.to.empty() && recipients.cc.empty() && recipients.bcc.empty()) return;
        if (auto url = NSURL::URLWithString(MyUtilities::mailtoURLForRecipients(recipients)))
            UIApplication::sharedApplication().openURL(*url);
        return;
    }
    if (!MFMailComposeViewController::canSendMail()) return;
    displayComposerSheetAndSignature(recipients, signature);
}

void ViewForCell::displayComposerSheetAndSignature(const MailRecipients& recipients,
                                                   const std::optional<std::string>& signature) {
    UINavigationController* nav = groupsNavigationController();
    Ref<MFMailComposeViewController> composer = MFMailComposeViewController::make();
    if (!nav || !composer) return;
    composer->mailComposeDelegate = this;
    if (!recipients.to.empty()) composer->setToRecipients(recipients.to);
    if (!recipients.cc.empty()) composer->setCcRecipients(recipients.cc);
    if (!recipients.bcc.empty()) composer->setBccRecipients(recipients.bcc);
    if (signature) composer->setMessageBodyIsHTML("\n\n" + *signature, false);
    whileComposing_ = std::static_pointer_cast<ViewForCell>(shared_from_this());
    nav->presentViewControllerAnimatedCompletion(composer, true);
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->sendVcard = false;
}

void ViewForCell::mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller,
                                                                MFMailComposeResult, const NSError*) {
    controller.mailComposeDelegate = nullptr;
    if (UINavigationController* nav = groupsNavigationController()) nav->dismissViewControllerAnimatedCompletion(true);
    whileComposing_.reset(); // last: the row may go with it
}
