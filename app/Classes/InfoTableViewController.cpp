/*
 * Fills a table with one title row and five action rows, and turns a tap into a new screen, a
 * mail, a web page or a share sheet. The static text methods build subjects and bodies from the
 * localized product title and the version, and the actions pass them on. Both mail forms get their
 * composer from composerWithRecipients, which makes this screen its delegate, and show it through
 * presentComposer; the finish callback then closes it. initWithStyle has to run before the web
 * page action, as it sets the address key used there.
 */
#include "Classes/InfoTableViewController.h"

#include "Classes/AppIdentity.h"
#include "Classes/OtherAppsTableViewController.h"
#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "foundation/NSString.h"
#include "uikit/NSURL.h"
#include "uikit/UIActivityViewController.h"
#include "uikit/UIApplication.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITabBarItem.h"

namespace {

// The blank at the end is part of the catalogue key, so dropping it would miss the entry; it also
// separates the title from the version where the two are joined directly.
constexpr const char* kProductTitleKey = "Quillbook ";
constexpr const char* kCellIdentifier = "Cell";

// The support line: one catalogue key holding the label and the address.
std::string supportLine() { return NSLocalizedString(std::string("Email Support: ") + AppIdentity::kSupportAddress); }

// Every part of a mail link is escaped as UTF-8, so that a title or text in any language
// still gives an address; ASCII escapes as it would in ASCII.
std::string escaped(const std::string& part) {
    // Text that cannot be escaped becomes empty, so the link keeps all its fields and loses just
    // that value.
    return NSString::stringByAddingPercentEscapesUsingEncoding(part, NSUTF8StringEncoding).value_or("");
}

bool isTablet() { return Device::current().idiom() == DeviceIdiom::Tablet; }

} // namespace

void InfoTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Help"));
    tabBarItem()->image = UIImage::imageNamed("questionmark.png");
    // Kept as a key and not as the final address: jumpToHomePage looks it up in the catalogue at
    // each tap.
    homePageAddressKey = AppIdentity::kWebPageAddress;
}

std::string InfoTableViewController::productTitle() { return NSLocalizedString(kProductTitleKey); }

std::string InfoTableViewController::suggestionSubject() {
    return NSLocalizedString("Suggestions") + " : " + productTitle() + " " + kVersionText;
}

std::string InfoTableViewController::problemSubject() {
    return NSLocalizedString("Bug Report") + " - " + productTitle() + " " + kVersionText;
}

std::string InfoTableViewController::problemBody() {
    return productTitle() + " " + kVersionText + " " + "iOS " + Device::current().systemVersion();
}

std::string InfoTableViewController::recommendationText() {
    // No blank is added, as the title brings its own: untranslated, "Quillbook " and "v6.0.3" give
    // "Quillbook v6.0.3".
    const std::string title = productTitle() + kVersionText;
    return NSLocalizedString("Check out this application.") + "\n" + title + "\n\n" + supportLine() + "\n" +
           AppIdentity::kStorePageAddress + "\n";
}

std::string InfoTableViewController::recommendationMailLink() {
    return recommendationMailLinkWithTitle(productTitle() + kVersionText);
}

std::string InfoTableViewController::recommendationMailLinkWithTitle(const std::string& title) {
    // Unlike in recommendationText, the parts follow each other without line breaks, and the title
    // is left out because it goes into the subject.
    const std::string body = NSLocalizedString("Check out this application.") + supportLine() + AppIdentity::kStorePageAddress;
    // Nothing stands before the "?", so the user enters the friend's address in the mail program,
    // while the support address is put in as a copy recipient.
    return "mailto:?cc=" + escaped(AppIdentity::kSupportAddress) + "&subject=" + escaped(title) + "&body=" + escaped(body);
}

// ---------------------------------------------------------------------------------------------
// Actions

void InfoTableViewController::viewOtherApps() {
    UINavigationController* nav = navigationController();
    // Without a navigation controller there is nowhere to push the list, so the tap does nothing.
    if (!nav) return;
    auto others = std::make_shared<OtherAppsTableViewController>();
    others->initWithStyle(UITableViewStyleGrouped);
    nav->pushViewControllerAnimated(others, true);
}

void InfoTableViewController::sendEmail() {
    // The absent arguments are, in order, the copy list, the blind copy list, the attachments, the
    // body and the signature.
    displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignatureAndSubject(
        std::vector<std::string>{AppIdentity::kSupportAddress}, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, suggestionSubject());
}

void InfoTableViewController::jumpToHomePage() {
    // A translation may lead to a different page for each language. An address that is empty or
    // gives no URL opens nothing.
    const std::string address = NSLocalizedString(homePageAddressKey);
    if (address.empty()) return;
    if (auto url = NSURL::URLWithString(address)) UIApplication::sharedApplication().openURL(*url);
}

void InfoTableViewController::sendEmailToFriend() {
    // UIActivityViewController came with iOS 6, so earlier systems get a prefilled mail link.
    if (Device::current().systemVersionNumber() < 6.0) {
        if (auto url = NSURL::URLWithString(recommendationMailLink())) UIApplication::sharedApplication().openURL(*url);
        return;
    }
    auto sheet = UIActivityViewController::withActivityItems(
        {recommendationText(), UIImage::imageNamed("Icon-72@2x.png")});
    sheet->excludedActivityTypes = {UIActivityTypePostToWeibo, UIActivityTypeCopyToPasteboard};
    sheet->completionHandler = [](const std::optional<std::string>&, bool) {};
    // The popover needs something to point at. Without a navigation controller there is no bar to
    // anchor it, and the sheet is presented modally as on a phone.
    if (isTablet() && navigationController()) {
        // The old popover has to go before the member is overwritten, because afterwards this
        // screen could no longer reach it.
        if (popOver && popOver->isPopoverVisible()) popOver->dismissPopoverAnimated(false);
        popOver = UIPopoverController::withContentViewController(sheet);
        const Ref<UINavigationBar>& bar = navigationController()->navigationBar();
        const CGRect bounds = bar->bounds();
        // The anchor is a strip one point wide at the bar's right end, in the bar's own
        // coordinates: with bounds from 0 to 768 it starts at x = 767.
        popOver->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
            CGRectMake(CGRectGetMaxX(bounds) - 1, bounds.origin.y, 1, bounds.size.height), bar.get(),
            UIPopoverArrowDirectionAny, true);
        return;
    }
    presentViewControllerAnimatedCompletion(sheet, true);
}

void InfoTableViewController::reportProblem() {
    // Unlike the suggestion mail, this one carries a body, so that the report names the
    // application version and the system version.
    displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignatureAndSubject(
        std::vector<std::string>{AppIdentity::kSupportAddress}, std::nullopt, std::nullopt, std::nullopt, problemBody(),
        std::nullopt, problemSubject());
}

// ---------------------------------------------------------------------------------------------
// Mail composer

Ref<MFMailComposeViewController> InfoTableViewController::composerWithRecipients(
    const std::optional<std::vector<std::string>>& toRecipients,
    const std::optional<std::vector<std::string>>& ccRecipients,
    const std::optional<std::vector<std::string>>& bccRecipients) {
    Ref<MFMailComposeViewController> picker = MFMailComposeViewController::make();
    if (!picker) return nullptr;
    // Set here so that both display methods get the finish callback; without it nothing in this
    // class would close the composer.
    picker->mailComposeDelegate = this;
    // An absent list and an empty one are treated alike: the setter is not called.
    if (toRecipients && !toRecipients->empty()) picker->setToRecipients(*toRecipients);
    if (ccRecipients && !ccRecipients->empty()) picker->setCcRecipients(*ccRecipients);
    if (bccRecipients && !bccRecipients->empty()) picker->setBccRecipients(*bccRecipients);
    return picker;
}

void InfoTableViewController::displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignatureAndSubject(
    const std::optional<std::vector<std::string>>& toRecipients,
    const std::optional<std::vector<std::string>>& ccRecipients,
    const std::optional<std::vector<std::string>>& bccRecipients,
    const std::optional<std::vector<MailAttachmentEntry>>& attachments, const std::optional<std::string>& bodyText,
    const std::optional<std::string>& signature, const std::optional<std::string>& subject) {
    Ref<MFMailComposeViewController> picker = composerWithRecipients(toRecipients, ccRecipients, bccRecipients);
    if (!picker) return; // no mail account
    // Each entry is labelled as a contact card whatever its file name, so other kinds of data do
    // not belong in this list.
    if (attachments)
        for (const MailAttachmentEntry& entry : *attachments)
            picker->addAttachmentDataMimeTypeFileName(entry.data, "application/vcf", entry.fileName);
    // Sent as plain text, where the line breaks count as written. The body is set even when both
    // parts are absent: "Hi" without a signature becomes "Hi" and two line breaks, and no text at
    // all becomes the two breaks alone.
    picker->setMessageBodyIsHTML(bodyText.value_or("") + "\n\n" + signature.value_or(""), false);
    if (subject) picker->setSubject(*subject);
    presentComposer(picker);
}

void InfoTableViewController::displayComposerSheetAndCcReceipientsAndBccRecipients(
    const std::optional<std::vector<std::string>>& toRecipients,
    const std::optional<std::vector<std::string>>& ccRecipients,
    const std::optional<std::vector<std::string>>& bccRecipients) {
    // This form leaves body and subject untouched.
    Ref<MFMailComposeViewController> picker = composerWithRecipients(toRecipients, ccRecipients, bccRecipients);
    if (!picker) return;
    presentComposer(picker);
}

void InfoTableViewController::presentComposer(const Ref<MFMailComposeViewController>& picker) {
    // The navigation controller comes first; this screen presents the composer itself only when it
    // is not inside one.
    UIViewController* presenter = navigationController();
    (presenter ? presenter : this)->presentViewControllerAnimatedCompletion(picker, true);
}

void InfoTableViewController::mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller,
                                                                            MFMailComposeResult, const NSError*) {
    // The composer is asked for its presenter because that may be the navigation controller or
    // this screen. One that is no longer presented has none, and nothing is dismissed.
    if (UIViewController* presenter = controller.presentingViewController())
        presenter->dismissViewControllerAnimatedCompletion(true);
}

// ---------------------------------------------------------------------------------------------
// Rotation and rows

bool InfoTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // A tablet turns to any orientation; other devices accept upright portrait alone.
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

long InfoTableViewController::numberOfSectionsInTableView(UITableView&) { return 2; }

long InfoTableViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    // The 5 has to agree with the label array, with its row bound in the cell method and with the
    // switch in the selection method; a new action changes all of them.
    return section == 0 ? 1 : section == 1 ? 5 : 0;
}

Ref<UITableViewCell> InfoTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                            NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kCellIdentifier);
    // Line count and accessory are set on each call because a reused cell may have served as the
    // title row, with three lines and no arrow.
    cell->textLabel()->numberOfLines = 1;
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    if (indexPath.section == 0) {
        cell->textLabel()->setText(productTitle() + kVersionText);
        cell->textLabel()->numberOfLines = 3;
        cell->accessoryType = UITableViewCellAccessoryNone;
        return cell;
    }
    static const char* const rows[] = {"Other Apps", "Email Suggestions", "Online Guide", "Tell a Friend",
                                       "Report a Problem"};
    // The bound keeps the array from being read outside its five entries; for such a row the cell
    // keeps the text it had.
    if (indexPath.row >= 0 && indexPath.row < 5) cell->textLabel()->setText(NSLocalizedString(rows[indexPath.row]));
    return cell;
}

void InfoTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    // Done before the action, so that the row is not left highlighted when the user comes back
    // from another screen.
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    // The title row in section 0 has no action.
    if (indexPath.section != 1) return;
    // The case numbers are positions in the label array of the cell method: row 2 reads "Online
    // Guide" and opens the web page. Reordering one without the other would start the wrong
    // action.
    switch (indexPath.row) {
    case 0: viewOtherApps(); break;
    case 1: sendEmail(); break;
    case 2: jumpToHomePage(); break;
    case 3: sendEmailToFriend(); break;
    case 4: reportProblem(); break;
    default: break;
    }
}
