/*
 * Exports the contacts as vCard attachments and passes them to the mail composer. A tap checks
 * contacts access on the main thread, exports on a background queue, then returns to the main
 * queue to hide the spinner and open the composer. Only plain data crosses back, never the job's
 * address-book handle. The job holds the screen weakly, so a screen that has gone away by then
 * gets no composer.
 */
#include "Classes/contacts/BackupViewController.h"

#include <set>
#include "Classes/QuillbookAppDelegate.h"
#include "addressbook/ABVCard.h"
#include "addressbook/AddressBook.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITabBarItem.h"

void BackupViewController::initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) {
    UIViewController::initWithNibNameBundle(nibName, bundle);
    // Set here rather than in viewDidLoad, because the tab bar shows the icon before this tab's
    // view is first loaded.
    tabBarItem()->image = UIImage::imageNamed("backup.png");
}

void BackupViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (backupButton) backupButton->setTitleForState(NSLocalizedString("Backup Contacts"), UIControlStateNormal);
    delegate = QuillbookAppDelegate::shared();
}

std::vector<MailAttachmentEntry> BackupViewController::backupAttachments(const ABAddressBookRef& addressBook,
                                                                         MyUtilities& utilities) {
    std::vector<MailAttachmentEntry> attachments;
    // A null handle gives an empty list, just as an address book without people does; backupAction
    // tells the two apart by its own `read` flag.
    if (!addressBook) return attachments;
    for (const ABRecordRef& source : ABAddressBookCopyArrayOfAllSources(addressBook)) {
        std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeopleInSource(addressBook, source);
        if (people.empty()) continue;
        std::string data = ABPersonCreateVCardRepresentationWithPeople(people);
        std::optional<std::string> name = utilities.getSourceName(source);
        if (!name) name = NSLocalizedString("contacts");
        // A source whose export came out empty gets no attachment, so the mail carries no
        // zero-byte file. The count is the number of people read from the source.
        if (!data.empty()) attachments.push_back(MailAttachmentEntry{std::move(data), *name, (int64_t)people.size()});
    }
    return attachments;
}

std::vector<std::string> BackupViewController::attachmentFileNames(const std::vector<MailAttachmentEntry>& attachments) {
    std::vector<std::string> names;
    std::set<std::string> used;
    for (auto& a : attachments) {
        std::string stem = a.fileName;
        if (a.peopleNumber) stem += " (" + std::to_string(*a.peopleNumber) + ")";
        std::string name = stem + ".vcf";
        // Tries numbers until the name is free among all names given so far, suffixed ones
        // included. Three attachments "Card" of 3 people become "Card (3).vcf", "Card (3) 2.vcf"
        // and "Card (3) 3.vcf".
        for (int n = 2; used.count(name); ++n) name = stem + " " + std::to_string(n) + ".vcf";
        used.insert(name);
        names.push_back(name);
    }
    return names;
}

namespace {

// The English text is also the lookup key for NSLocalizedString, so a changed wording needs the
// same change in the translation tables.
const char kNoAccessWarning[] =
    "Nothing was backed up: the contacts could not be read, because the app has no access to them.\n"
    "Please go to Settings, then Privacy > Contacts, and turn on this app.";
const char kUnreadableWarning[] = "Nothing was backed up: the contacts could not be read.";

} // namespace

void BackupViewController::backupAction() {
    QuillbookAppDelegate* app = delegate ? delegate : QuillbookAppDelegate::shared();
    if (!app) return;
    // Before access is granted the address book reads as empty: a mail then would pass for a
    // backup without a contact in it. Say why nothing was read, ask for access as the other
    // contact checks do, and send nothing; after a grant the button backs up.
    if (ABAddressBookRequestAccessWithCompletionAvailable() &&
        ABAddressBookGetAuthorizationStatus() != kABAuthorizationStatusAuthorized) {
        app->showWarningMessage1AndMsg2(NSLocalizedString(kNoAccessWarning), "");
        ABAddressBookRequestAccessWithCompletion(app->addressBook, [](bool granted, const NSError*) {
            if (!granted) return;
            // The completion may arrive on any queue, while the reload belongs on the main thread.
            // The delegate is looked up again there instead of being captured.
            dispatch_async(dispatch_get_main_queue(), [] {
                if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->reloadAfterContactsAccessGranted();
            });
        });
        return;
    }
    // From here on the spinner is up, and the hand-over block has to take it down on every path.
    app->showActivityViewer();
    // Each tap has a queue of its own; the job holds the queue only while it runs.
    dispatch_queue_t queue = dispatch_queue_create("myBackupContacts", DISPATCH_QUEUE_SERIAL);
    // weak_from_this gives the base class's pointer, which is why the hand-over block casts it
    // back to this class.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    // A strong reference, so the helper object lives as long as the job that uses it.
    Ref<MyUtilities> utilities = app->theUtilities;
    dispatch_async(queue, [app, weakSelf, utilities] {
        std::vector<MailAttachmentEntry> attachments;
        bool read = false;
        {
            // A handle of the job's own, released before the hand-over.
            ABAddressBookRef book = app->copyMyAddressBook();
            // Must be noted while the handle exists; the attachments alone cannot show whether the
            // book was opened.
            read = book != nullptr;
            attachments = backupAttachments(book, *utilities);
        }
        dispatch_async(dispatch_get_main_queue(), [weakSelf, read, attachments = std::move(attachments)] {
            QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
            // Comes before the checks below, so that neither an unread book nor a vanished screen
            // leaves the spinner showing.
            if (app) app->hideActivityViewer();
            // An address book that could not be opened is no empty backup.
            if (!read) {
                if (app) app->showWarningMessage1AndMsg2(NSLocalizedString(kUnreadableWarning), "");
                return;
            }
            auto self = std::dynamic_pointer_cast<BackupViewController>(weakSelf.lock());
            // The composer needs this screen as its delegate and presenter, so without the screen
            // there is nothing to open.
            if (!self) return;
            // The subject is the same in every language.
            self->displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignatureAndSubject(
                std::nullopt, std::nullopt, std::nullopt, attachments, std::nullopt, std::nullopt,
                std::string("Contact Backup"));
        });
    });
}

void BackupViewController::displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignatureAndSubject(
    const std::optional<std::vector<std::string>>& to, const std::optional<std::vector<std::string>>& cc,
    const std::optional<std::vector<std::string>>& bcc, const std::optional<std::vector<MailAttachmentEntry>>& attachments,
    const std::optional<std::string>& bodyText, const std::optional<std::string>& signature,
    const std::optional<std::string>& subject) {
    // The platform requires this question before a composer is made; on a device that cannot send
    // mail the method ends here.
    if (!MFMailComposeViewController::canSendMail()) return;
    auto composer = MFMailComposeViewController::make();
    if (!composer) return;
    // The finish callback below arrives through this delegate, and it is what closes the composer.
    composer->mailComposeDelegate = this;
    if (to && !to->empty()) composer->setToRecipients(*to);
    if (cc && !cc->empty()) composer->setCcRecipients(*cc);
    if (bcc && !bcc->empty()) composer->setBccRecipients(*bcc);
    if (attachments) {
        // Named in one call for the whole list, since each name depends on the earlier ones;
        // names[i] belongs to attachment i.
        std::vector<std::string> names = attachmentFileNames(*attachments);
        for (size_t i = 0; i < attachments->size(); ++i)
            composer->addAttachmentDataMimeTypeFileName((*attachments)[i].data, "application/vcf", names[i]);
    }
    // Plain text, with a blank line between body and signature: "Hi" and "Ann" give "Hi", an empty
    // line, "Ann". When both are absent, as in a backup, the body is just the two line ends.
    composer->setMessageBodyIsHTML(bodyText.value_or("") + "\n\n" + signature.value_or(""), false);
    if (subject) composer->setSubject(*subject);
    UIViewController* presenter = navigationController() ? (UIViewController*)navigationController() : this;
    presenter->presentViewControllerAnimatedCompletion(composer, true);
}

void BackupViewController::displayComposerSheetAndCcReceipientsAndBccRecipients(
    const std::optional<std::vector<std::string>>& to, const std::optional<std::vector<std::string>>& cc,
    const std::optional<std::vector<std::string>>& bcc) {
    // With no subject passed, the composer's subject is left unset.
    displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignatureAndSubject(
        to, cc, bcc, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// The platform does not close the composer by itself, so this call is needed after a cancel or an
// error as well as after sending.
void BackupViewController::mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller,
                                                                         MFMailComposeResult, const NSError*) {
    controller.dismissViewControllerAnimatedCompletion(true);
}
