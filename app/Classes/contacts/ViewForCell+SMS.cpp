// The group row's text message: the "SMS" button opens the SMS options sheet over the Groups
// tab; the sheet's result opens the platform's message composer.
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/SMSOptionTableViewController.h"
#include "Classes/contacts/ViewForCell.h"
#include "foundation/Dispatch.h"
#include "uikit/UINavigationController.h"

namespace {
UINavigationController* groupsNavigation() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app && app->theGroupViewController ? app->theGroupViewController->navigationController() : nullptr;
}
} // namespace

void ViewForCell::sendSMSAction() {
    UINavigationController* nav = groupsNavigation();
    if (!nav || !theContactWrapper_) return;
    auto sheet = std::make_shared<SMSOptionTableViewController>();
    sheet->initWithStyle(UITableViewStyleGrouped);
    sheet->groupID = theContactWrapper_->personId;
    // The sheet keeps the row alive until it has handed its result over.
    sheet->theDelegate = std::static_pointer_cast<ViewForCell>(weak_from_this().lock());
    nav->presentViewControllerAnimatedCompletion(UINavigationController::withRootViewController(sheet), true);
}

void ViewForCell::selectSMSOptionsDidFinishRecipientMessgeSignature(SMSOptionTableViewController&,
                                                                    const std::vector<std::string>& recipients,
                                                                    const std::optional<std::string>& message,
                                                                    const std::optional<std::string>& signature) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    UINavigationController* nav = groupsNavigation();
    Ref<MFMessageComposeViewController> composer = MFMessageComposeViewController::make();
    if (!composer || !nav) {
        if (app) app->hideActivityViewer();
        return;
    }
    composer->setRecipients(recipients);
    // No separator between the message and the signature.
    if (message || signature) composer->setBody(message.value_or("") + signature.value_or(""));
    composer->messageComposeDelegate = this;
    composer->keepsDelegate = weak_from_this().lock();
    // The sheet hands over while it is being dismissed: the composer follows once it has gone.
    auto present = [composer] {
        if (UINavigationController* groups = groupsNavigation()) groups->presentViewControllerAnimatedCompletion(composer, true);
        if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->hideActivityViewer();
    };
    if (nav->presentedViewController()) dispatch_async(dispatch_get_main_queue(), present);
    else present();
}

void ViewForCell::messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController& controller,
                                                                   MessageComposeResult) {
    auto keep = weak_from_this().lock(); // the row may go with the composer
    controller.keepsDelegate.reset();
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared(); app && app->theGroupViewController)
        app->theGroupViewController->dismissViewControllerAnimatedCompletion(true);
}
