/*
 * Collects the choices for a group text message in a three-section table and delivers them once
 * the sheet has gone. Row taps push pickers that get a pointer back to this sheet, except the
 * e-mail label picker, whose label is read from the application delegate. Continue only raises
 * shouldContinue and dismisses; viewDidDisappear then sees the flag, checks the group, builds the
 * recipients and calls theDelegate. The table's shape depends on deviceIsPhoneModel and
 * useEmailAddress, so row counts, cells and taps must agree on both.
 */
#include "Classes/contacts/SMSOptionTableViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/SettingsFile.h"
#include "Classes/contacts/SMSRecipients.h"
#include "Classes/contacts/SelectPhoneLabelViewController.h"
#include "Classes/contacts/SelectSMSmessageViewController.h"
#include "Classes/contacts/SelectSignatureTableViewController.h"
#include "Classes/contacts/ViewForCell.h"
#include "addressbook/ABPerson.h"
#include "foundation/NSBundle.h"
#include "foundation/Dispatch.h"
#include "messageui/MFMessageComposeViewController.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UIFont.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UISwitch.h"
#include "uikit/UITableViewCell.h"

namespace {
// Substring match, so a stored label may hold more than the part looked for; an empty part matches
// every text.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
const char* const kCellIdentifier = "Cell";
} // namespace

bool SMSOptionTableViewController::deviceIsPhoneModel() { return UIDevice::currentDevice().model() == "iPhone"; }

// Turns a stored label into display text by the first test that matches, so the order counts. A
// label that matches none of them is shown as stored, and an absent one gives an empty text.
std::string SMSOptionTableViewController::phoneLabelText(const std::optional<std::string>& phoneLabel) {
    if (!phoneLabel) return "";
    const std::string& l = *phoneLabel;
    // The combined choice comes first: it holds the mobile label too, so the test below would
    // otherwise catch it and show only "Mobile".
    if (contains(l, SelectPhoneLabelViewController::storedLabelForRow(3)))
        return NSLocalizedString("iPhone") + "&" + NSLocalizedString("Mobile");
    if (contains(l, kABPersonPhoneMobileLabel)) return NSLocalizedString("Mobile");
    if (contains(l, kABHomeLabel)) return NSLocalizedString("Home");
    if (contains(l, kABWorkLabel)) return NSLocalizedString("Work");
    if (contains(l, kABOtherLabel)) return NSLocalizedString("Other");
    if (contains(l, kABPersonPhoneMainLabel)) return NSLocalizedString("Main");
    return l;
}

// Works like phoneLabelText, but an unrecognised label gives an empty text instead of the label
// itself. A text containing the localized "All" is returned whole.
std::string SMSOptionTableViewController::emailLabelText(const std::optional<std::string>& labelString) {
    if (!labelString) return "";
    const std::string& l = *labelString;
    if (contains(l, NSLocalizedString("All"))) return l;
    if (contains(l, kABHomeLabel)) return NSLocalizedString("Home");
    if (contains(l, kABWorkLabel)) return NSLocalizedString("Work");
    if (contains(l, kABOtherLabel)) return NSLocalizedString("Other");
    if (contains(l, NSLocalizedString("None"))) return NSLocalizedString("None");
    return "";
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void SMSOptionTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    // A value of another type reads as absent.
    phoneLabel.reset();
    // Read once per load. With no file, no key or no string value the label stays absent, and
    // buildRecipients then asks for no phone numbers.
    if (auto setup = PlistValue::dictionaryWithContentsOfFile(SettingsFile::mySetupPath()))
        if (const PlistValue* v = setup->objectForKey("phoneLabel")) phoneLabel = v->stringValue();
    setTitle(NSLocalizedString("SMS Options"));
    SMSOptionTableViewController* self = this;
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancel(); }, this));
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(
        NSLocalizedString("Continue"), UIBarButtonItemStylePlain, [self](UIBarButtonItem*) { self->continueAction(); },
        this));
    bannerIsLoading = std::make_shared<UILabel>(CGRectMake(40, 250, 250, 24));
    bannerIsLoading->setText(NSLocalizedString("Loading Ad ..."));
    bannerIsLoading->font = UIFont::boldSystemFontOfSize(22);
    bannerIsLoading->textColor = UIColor::blueColor();
    bannerIsLoading->backgroundColor = tableView()->backgroundColor;
    bannerIsLoading->setHidden(true);
    view()->addSubview(bannerIsLoading);
}

void SMSOptionTableViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    // Also runs when a pushed picker is popped, so the rows show what was chosen there.
    tableView()->reloadData();
}

void SMSOptionTableViewController::viewDidDisappear(bool animated) {
    UITableViewController::viewDidDisappear(animated);
    // The view also disappears when a picker is pushed over it or the sheet is cancelled; only
    // Continue sets the flag. Clearing it next makes one Continue deliver at most once.
    if (!shouldContinue) return;
    shouldContinue = false;
    // Holds the sheet until this method returns, since the delegate may release the last other
    // reference to it during the call below.
    Ref<UIViewController> keep = shared_from_this();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // The group may have gone while the sheet was open.
    ABAddressBookRef book = app ? app->addressBook : nullptr;
    // Without an address book or the group nothing is handed over, so the activity view that
    // continueAction put up is taken down here. The normal path does not hide it in this method.
    if (!book || !ABAddressBookGetGroupWithRecordID(book, groupID)) {
        if (app) {
            app->hideActivityViewer();
            app->showWarningMessage1AndMsg2(NSLocalizedString("The group no longer exists."), "");
        }
        return;
    }
    // The list may be empty; the delegate is called all the same.
    std::vector<std::string> recipients = buildRecipients();
    if (theDelegate)
        theDelegate->selectSMSOptionsDidFinishRecipientMessgeSignature(*this, recipients, messageString, signatureString);
}

// Chooses which labels to pass on, an absent label meaning that kind of address is left out. On an
// iPhone with the switch off, only phoneLabel goes through; with it on, both do. On another model
// phoneLabel is withheld and the e-mail label is passed whatever the switch says.
std::vector<std::string> SMSOptionTableViewController::buildRecipients() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    ABAddressBookRef book = app ? app->addressBook : nullptr;
    if (!book) return {};
    MyUtilities& utilities = *app->theUtilities;
    const bool phone = deviceIsPhoneModel();
    // The condition of the second choice is the whole of "!phone || useEmailAddress", as || binds
    // tighter than ?:.
    return SMSRecipients::recipientsOfGroup(utilities, groupID, phone ? phoneLabel : std::nullopt,
                                            !phone || useEmailAddress ? app->labelString : std::nullopt, book);
}

// ---------------------------------------------------------------------------------------------
// Buttons

void SMSOptionTableViewController::cancel() {
    // Makes viewDidDisappear return early, so a cancelled sheet delivers nothing.
    shouldContinue = false;
    dismissViewControllerAnimatedCompletion(true);
}

void SMSOptionTableViewController::continueAction() {
    // On a device that can't send texts Continue does nothing and the sheet stays open.
    if (!MFMessageComposeViewController::canSendText()) return;
    // Must be set before the dismissal, because viewDidDisappear reads it.
    shouldContinue = true;
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->showActivityViewer();
    dismissViewControllerAnimatedCompletion(true);
}

void SMSOptionTableViewController::theSelectorForUseEmailAddress() {
    useEmailAddress = !useEmailAddress;
    // The switch changes the row count of section 0 between 2 and 3 and the colour of its own row,
    // so the whole table is read again.
    tableView()->reloadData();
}

void SMSOptionTableViewController::performAction() {
    // The queued block holds only a weak reference and its own copy of the list, so it does not
    // keep the sheet alive and does nothing if the sheet has gone by then.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    std::vector<std::string> recipients = recipientArray;
    dispatch_async(dispatch_get_main_queue(), [weakSelf, recipients] {
        if (auto self = std::dynamic_pointer_cast<SMSOptionTableViewController>(weakSelf.lock())) self->action(recipients);
    });
}

void SMSOptionTableViewController::action(const std::vector<std::string>& recipients) {
    recipientArray = recipients;
    dismissViewControllerAnimatedCompletion(true);
}

// ---------------------------------------------------------------------------------------------
// The ad banner (nothing starts it)

void SMSOptionTableViewController::checkAdvertisment() {
    banner = std::make_shared<ADBannerView>(CGRectZero);
    banner->delegate = this;
    view()->addSubview(banner);
}

void SMSOptionTableViewController::bannerViewDidLoadAd(ADBannerView& b) {
    // The flag lets the 320 point shift happen once per showing: a banner at y 0 moves to 320, and
    // a further load leaves it there.
    if (bannerIsVisible) return;
    UIView::beginAnimationsContext("animateAdBannerOn", nullptr);
    b.setFrame(CGRectOffset(b.frame(), 0, 320));
    UIView::commitAnimations();
    bannerIsVisible = true;
    bannerIsLoading->setText(NSLocalizedString("Tap banner to continue"));
}

void SMSOptionTableViewController::bannerViewDidFailToReceiveAdWithError(ADBannerView& b, const NSError&) {
    // Only a banner that was moved in is moved back, by the same 320 points, so the two shifts
    // cancel out.
    if (!bannerIsVisible) return;
    UIView::beginAnimationsContext("animateAdBannerOff", nullptr);
    b.setFrame(CGRectOffset(b.frame(), 0, -320));
    UIView::commitAnimations();
    bannerIsVisible = false;
}

void SMSOptionTableViewController::bannerViewActionDidFinish(ADBannerView& b) {
    bannerIsLoading->setHidden(true);
    hasCheckedAdvertisment = true;
    b.removeFromSuperview();
}

bool SMSOptionTableViewController::bannerViewActionShouldBeginWillLeaveApplication(ADBannerView&, bool) { return true; }

// ---------------------------------------------------------------------------------------------
// Table

long SMSOptionTableViewController::numberOfSectionsInTableView(UITableView&) { return 3; }

// Section 0 on an iPhone has the phone row, the switch row and, while the switch is on, the
// address row. Other models have just the address row, and the message and signature sections hold
// one row each.
long SMSOptionTableViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    if (section != 0) return 1;
    if (!deviceIsPhoneModel()) return 1;
    return useEmailAddress ? 3 : 2;
}

std::optional<std::string> SMSOptionTableViewController::tableViewTitleForHeaderInSection(UITableView&, long section) {
    return section == 0 ? NSLocalizedString("Phone number") : std::string();
}

Ref<UITableViewCell> SMSOptionTableViewController::tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, std::string(kCellIdentifier));
    // A reused cell keeps nothing of its previous row.
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    // The switch row sets an accessory view, which would otherwise turn up in another row when its
    // cell is reused.
    cell->setAccessoryView(nullptr);
    cell->textLabel()->textColor = UIColor::blackColor();
    cell->detailTextLabel()->setText("");
    std::string text, detail;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const std::optional<std::string> labelString = app ? app->labelString : std::nullopt;
    // On other models row 0 of this section is the address row, handled by the next branch, so the
    // row number alone doesn't tell what a row shows.
    if (path.section == 0 && deviceIsPhoneModel()) {
        if (path.row == 0) {
            text = NSLocalizedString("Phone:");
            detail = phoneLabelText(phoneLabel);
        } else if (path.row == 1) {
            text = NSLocalizedString("Email Address");
            cell->textLabel()->textColor = useEmailAddress ? UIColor::blackColor() : UIColor::lightGrayColor();
            auto toggle = std::make_shared<UISwitch>();
            toggle->setOn(useEmailAddress);
            SMSOptionTableViewController* self = this;
            toggle->addTargetActionForControlEvents(
                this, [self](UIControl*) { self->theSelectorForUseEmailAddress(); }, UIControlEventValueChanged);
            cell->setAccessoryView(toggle);
            cell->accessoryType = UITableViewCellAccessoryNone;
        } else {
            text = NSLocalizedString("Address");
            detail = emailLabelText(labelString);
        }
    } else if (path.section == 0) {
        text = NSLocalizedString("Address");
        detail = emailLabelText(labelString);
    } else if (path.section == 1) {
        text = NSLocalizedString("Message:");
        detail = messageString.value_or("");
    } else {
        text = NSLocalizedString("Signature");
        detail = signatureString.value_or("");
    }
    cell->textLabel()->setText(text);
    cell->detailTextLabel()->setText(detail);
    return cell;
}

// The picker gets no pointer to this sheet; the address row reads its label from the application
// delegate on the next reload.
void SMSOptionTableViewController::pushEmailLabelPicker() {
    auto picker = SMSRecipients::makeEmailLabelPicker(deviceIsPhoneModel() &&
                                                      UIDevice::currentDevice().userInterfaceIdiom() ==
                                                          UIUserInterfaceIdiomPad);
    if (picker && navigationController()) navigationController()->pushViewControllerAnimated(picker, true);
}

void SMSOptionTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, false);
    UINavigationController* nav = navigationController();
    if (!nav) return;
    // The pickers are given shared ownership of the sheet, not a bare pointer.
    auto self = std::static_pointer_cast<SMSOptionTableViewController>(shared_from_this());
    if (path.section == 0) {
        if (deviceIsPhoneModel() && path.row == 0) {
            auto picker = std::make_shared<SelectPhoneLabelViewController>();
            picker->initWithNibNameBundle("SelectPhoneLabelViewController", nullptr);
            picker->theSMSoptionController = self;
            // Row 1 on an iPhone matches neither branch: its switch does the work, and a tap on
            // the row itself only deselects it.
            nav->pushViewControllerAnimated(picker, true);
        } else if (!deviceIsPhoneModel() || path.row == 2) {
            pushEmailLabelPicker();
        }
        return;
    }
    if (path.section == 1) {
        auto chooser = std::make_shared<SelectSMSmessageViewController>();
        chooser->initWithStyle(UITableViewStylePlain);
        // The contact wrapper is passed on only when the delegate is a ViewForCell; otherwise the
        // chooser keeps its initial value.
        if (auto row = std::dynamic_pointer_cast<ViewForCell>(theDelegate)) chooser->theContactWrapper = row->theContactWrapper();
        chooser->theSMSoptionController = self;
        nav->pushViewControllerAnimated(chooser, true);
        return;
    }
    auto chooser = std::make_shared<SelectSignatureTableViewController>();
    chooser->initWithStyle(UITableViewStylePlain);
    chooser->theSMSoptionController = self;
    nav->pushViewControllerAnimated(chooser, true);
}
