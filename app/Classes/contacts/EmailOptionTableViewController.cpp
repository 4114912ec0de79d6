/*
 * Collects the mail choices in a three-section table and, after Continue, turns them into
 * recipient lists and hands these to the row view. The link, the label and the two vCard flags
 * live in the app delegate, while the chosen contacts and the signature live here. continueAction
 * dismisses the sheet and starts performAction on a worker thread; action and viewDidDisappear
 * each record one event and call composerStepIfReady, which queues composerStep once. That last
 * step writes the vCard files before it passes on the recipients.
 */
#include "Classes/contacts/EmailOptionTableViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/SelectEmailAddressViewController.h"
#include "Classes/contacts/ViewForCell.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSString.h"
#include "foundation/NSThread.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UISwitch.h"

namespace {

// The order gives the table's section indexes 0, 1 and 2, so it must agree with the count in
// numberOfSectionsInTableView and with the switch over the headers.
enum Section : long { kAddressSection, kSignatureSection, kVcardSection };

// An absent text contains nothing, so callers can pass an optional that was never set.
bool contains(const std::optional<std::string>& text, const std::string& part) {
    return text && text->find(part) != std::string::npos;
}

} // namespace

void EmailOptionTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Email Options"));
    // The button actions capture a plain pointer, so the buttons in the navigation item do not
    // keep their own controller alive.
    EmailOptionTableViewController* self = this;
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancel(); }, this));
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(
        NSLocalizedString("Continue"), UIBarButtonItemStylePlain, [self](UIBarButtonItem*) { self->continueAction(); },
        this));
}

void EmailOptionTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    // The group is the one whose row opened the sheet, even if that row shows another later.
    if (theViewForCell && theViewForCell->theContactWrapper())
        groupRecordID_ = theViewForCell->theContactWrapper()->personId;
    // One switch serves every redraw of the vCard row. It has to exist before the first cell is
    // built, because tableViewCellForRowAtIndexPath uses it without a null test.
    vCardSwitch_ = std::make_shared<UISwitch>();
    EmailOptionTableViewController* self = this;
    vCardSwitch_->addTargetActionForControlEvents(
        this, [self](UIControl* c) { self->mySelector(*static_cast<UISwitch*>(c)); }, UIControlEventValueChanged);
}

void EmailOptionTableViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    // Coming back from a pushed picker passes here too, so the detail texts and the number of
    // vCard rows follow what was chosen there.
    tableView()->reloadData();
}

std::string EmailOptionTableViewController::addressDetailText(const std::optional<std::string>& mailLinkString,
                                                              const std::optional<std::string>& labelString) {
    // The order of the tests matters: "mailto:?bcc=" also contains "mailto:", so Bcc must be tried
    // first. Cc is recognised by the bare "?cc=", the form that performAction completes later;
    // with "mailto:" in front it would match the second test and read as To.
    std::optional<std::string> field;
    if (contains(mailLinkString, "mailto:?bcc=")) field = NSLocalizedString("Bcc:");
    else if (contains(mailLinkString, "mailto:")) field = NSLocalizedString("To:");
    else if (contains(mailLinkString, "?cc=")) field = NSLocalizedString("Cc:");
    // The first test looks for the localized word for all and keeps the label text as it is; the
    // others look for the address book's label constants and replace them with a localized name.
    // Both halves are needed: "mailto:?bcc=" with the home label gives "Bcc:" followed by "Home",
    // but without a recognised label the result is empty.
    std::optional<std::string> label;
    if (contains(labelString, NSLocalizedString("All"))) label = *labelString;
    else if (contains(labelString, kABHomeLabel)) label = NSLocalizedString("Home");
    else if (contains(labelString, kABWorkLabel)) label = NSLocalizedString("Work");
    else if (contains(labelString, kABOtherLabel)) label = NSLocalizedString("Other");
    return field && label ? *field + *label : std::string();
}

std::string EmailOptionTableViewController::chosenContactNames() const {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->addressBook || !selectedContactsArray) return "";
    std::vector<std::string> names;
    // Names keep the order of the choice. The ids are resolved anew on each call, so a contact
    // deleted since then drops out of the text while its id stays in the array.
    for (ABRecordID id : *selectedContactsArray) {
        ABRecordRef person = ABAddressBookGetPersonWithRecordID(app->addressBook, id);
        if (!person) continue; // a contact removed meanwhile
        names.push_back(app->theUtilities->getNonEmptyPropertyAndPersonRecord(id, person));
    }
    return NSString::componentsJoinedByString(names, ", ");
}

long EmailOptionTableViewController::numberOfSectionsInTableView(UITableView&) { return 3; }

long EmailOptionTableViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    // The vCard section grows with the choices: 1 row (the switch) when vCards are off, 2 when
    // they are on with no or one contact chosen, and 4 from two contacts on, because one file or
    // several makes a difference only then.
    if (section != kVcardSection) return section == kAddressSection || section == kSignatureSection ? 1 : 0;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->sendVcard) return 1;
    return selectedContactsArray && selectedContactsArray->size() >= 2 ? 4 : 2;
}

std::optional<std::string> EmailOptionTableViewController::tableViewTitleForHeaderInSection(UITableView&,
                                                                                         long section) {
    switch (section) {
    case kAddressSection: return NSLocalizedString("Email Address");
    case kSignatureSection: return NSLocalizedString("Signature");
    default: return std::string();
    }
}

Ref<UITableViewCell> EmailOptionTableViewController::tableViewCellForRowAtIndexPath(UITableView& table,
                                                                                   NSIndexPath path) {
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
    // A reused cell keeps nothing of its previous row.
    cell->setAccessoryView(nullptr);
    cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    cell->detailTextLabel()->setText("");
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (path.section == kAddressSection) {
        cell->textLabel()->setText(NSLocalizedString("Address"));
        if (app) cell->detailTextLabel()->setText(addressDetailText(app->mailLinkString, app->labelString));
    } else if (path.section == kSignatureSection) {
        cell->textLabel()->setText(NSLocalizedString("Signature"));
        cell->detailTextLabel()->setText(signatureString.value_or(""));
    } else if (path.row == 0) {
        cell->textLabel()->setText(NSLocalizedString("Export vCard"));
        cell->accessoryType = UITableViewCellAccessoryNone;
        // The switch is set from the app's flag at each draw, so the flag and not the control is
        // the lasting state. Without an app it shows off.
        vCardSwitch_->setOn(app && app->sendVcard);
        cell->setAccessoryView(vCardSwitch_);
    } else if (path.row == 1) {
        cell->textLabel()->setText(NSLocalizedString("vCard"));
        cell->detailTextLabel()->setText(chosenContactNames());
    } else {
        const bool separate = app && app->vCardToSeparateFiles;
        cell->textLabel()->setText(NSLocalizedString(path.row == 2 ? "into single file" : "into separate files"));
        // The row is ticked when its meaning equals the flag. With separate false, row 2 compares
        // false with false and gets the mark, and row 3 compares false with true and gets none;
        // with separate true it is the other way round.
        cell->accessoryType = separate == (path.row == 3) ? UITableViewCellAccessoryCheckmark
                                                          : UITableViewCellAccessoryNone;
    }
    return cell;
}

void EmailOptionTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    UINavigationController* nav = navigationController();
    if (path.section == kAddressSection) {
        if (!nav) return;
        auto picker = std::make_shared<SelectEmailAddressViewController>();
        picker->initWithNibNameBundle("SelectEmailAddressViewController", nullptr);
        picker->useEmailLabelOnly = false;
        nav->pushViewControllerAnimated(picker, true);
        return;
    }
    if (path.section == kSignatureSection) {
        // The signature chooser comes with the message database.
        table.deselectRowAtIndexPathAnimated(path, false);
        return;
    }
    // The switch handles its own touches; a tap elsewhere on its row only loses the selection.
    if (path.row == 0) {
        table.deselectRowAtIndexPathAnimated(path, false);
        return;
    }
    if (path.row == 1) {
        if (!nav || !app) return;
        auto picker = std::make_shared<allContactsViewController>();
        picker->init();
        picker->addDatesViewController = nullptr;
        picker->currentGroupId = -1;
        picker->usedForAddingDatesToCalendar = true;
        picker->groupMode = true;
        picker->forUnFiled = false;
        picker->usedInAllContactsTabBar = false;
        picker->useForSelectContacts = true;
        // Contacts chosen earlier go in as already selected. The picker takes records and not ids,
        // so ids that the shared book no longer resolves are left out.
        if (selectedContactsArray && app->addressBook)
            for (ABRecordID id : *selectedContactsArray)
                if (ABRecordRef person = ABAddressBookGetPersonWithRecordID(app->addressBook, id))
                    picker->preSelectedContacts.push_back(person);
        // The picker's choice comes back through selectContactsDidFinishSelectedArray.
        picker->theDelegate = this;
        picker->theTypeOfSelectWork = 1;
        picker->setTitle(NSLocalizedString("All contacts"));
        nav->pushViewControllerAnimated(picker, true);
        return;
    }
    // Only rows 2 and 3 get this far: row 2 stores false, row 3 stores true, and the reload moves
    // the checkmark.
    if (app) app->vCardToSeparateFiles = path.row == 3;
    table.reloadData();
}

void EmailOptionTableViewController::selectContactsDidFinishSelectedArray(allContactsViewController&,
                                                                          std::vector<ABRecordID>& selectedArray) {
    // The ids are copied, so later changes to the picker's own array do not reach the sheet. An
    // empty array also counts as a choice, with no names and the two-row form of the vCard
    // section.
    selectedContactsArray = selectedArray;
}

void EmailOptionTableViewController::mySelector(UISwitch& sender) {
    // The number of rows depends on this flag, so the whole table is reloaded after it changes:
    // switching on with three contacts chosen goes from 1 row to 4.
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->sendVcard = sender.isOn();
    tableView()->reloadData();
}

void EmailOptionTableViewController::cancel() {
    // viewDidDisappear reads this flag, so it is cleared before the dismissal and the mail step
    // stays out.
    shouldContinue = false;
    dismissViewControllerAnimatedCompletion(true);
}

void EmailOptionTableViewController::continueAction() {
    // The dismissal may release the last other holder of the sheet: it lives on to the end.
    auto self = std::static_pointer_cast<EmailOptionTableViewController>(shared_from_this());
    // Set before the dismissal starts, since viewDidDisappear ignores a disappearance that comes
    // while this is still false.
    shouldContinue = true;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    dismissViewControllerAnimatedCompletion(true);
    if (app) completeEmailSendingAndLabelAndSignature(app->mailLinkString, app->labelString, signatureString);
}

void EmailOptionTableViewController::completeEmailSendingAndLabelAndSignature(
    const std::optional<std::string>& link, const std::optional<std::string>& label,
    const std::optional<std::string>& signature) {
    // The worker gets everything it reads from the main thread's state now, while nothing can
    // change it, so it touches no shared value afterwards.
    WorkerArgument argument{link, label, signature, groupRecordID_};
    // Both blocks hold this reference: first the thread's, then the one queued for the main
    // thread. The sheet thus outlives its dismissal until the result is delivered.
    auto self = std::static_pointer_cast<EmailOptionTableViewController>(shared_from_this());
    NSThread::detachNewThread([self, argument] {
        EmailOptionResult result = performAction(argument);
        performSelectorOnMainThread([self, result] { self->action(result); }, false);
    });
    // The result is queued for the main thread and not waited for. As this method itself runs
    // there from the Continue button, action cannot hide the overlay before it has been shown
    // here.
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->showActivityViewer();
}

// Static, so the worker has no way to the sheet's members and depends on its argument for the
// choices. Failure is told through groupFound and not by an exception: no app, no address book and
// no such group all give false.
EmailOptionResult EmailOptionTableViewController::performAction(const WorkerArgument& argument) {
    EmailOptionResult result;
    result.theSignature = argument.theSignature;
    std::string link = argument.link.value_or("");
    // The bare Cc form has no scheme; it is completed to "mailto:?cc=" before the link is used.
    // Other links pass unchanged.
    if (link == "?cc=") link = "mailto:?cc=";
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // An address book handle must not be used from several threads, so the worker gets one of its
    // own and leaves the app's shared one to the main thread.
    ABAddressBookRef book = app ? app->copyMyAddressBook() : nullptr;
    if (!book || !ABAddressBookGetGroupWithRecordID(book, argument.groupId)) {
        result.groupFound = false;
        return result;
    }
    // Without a stored label no value matches; the mail still opens.
    if (!argument.labelString) return result;
    MyUtilities utilities;
    // No result from the builder is treated like a missing group, which leads to the warning. An
    // empty set of recipients is still a result and lets the mail open.
    if (auto recipients = utilities.makeMailRecipientsWithLinkPropertyIdLableAndGroupInAddressBook(
            link, kABPersonEmailProperty, *argument.labelString, argument.groupId, book))
        result.recipients = std::move(*recipients);
    else
        result.groupFound = false;
    return result;
}

void EmailOptionTableViewController::action(const EmailOptionResult& result) {
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->hideActivityViewer();
    // The filled optional doubles as the sign that the worker has finished; composerStepIfReady
    // tests it.
    infoObject = result;
    composerStepIfReady();
}

void EmailOptionTableViewController::viewDidDisappear(bool animated) {
    UITableViewController::viewDidDisappear(animated);
    // A picker pushed over the sheet also makes it disappear; only Continue counts.
    if (!shouldContinue) return;
    disappeared_ = true;
    composerStepIfReady();
}

void EmailOptionTableViewController::composerStepIfReady() {
    // Whichever event comes first stops here, and the second passes. If the result arrives first,
    // infoObject is set but disappeared_ is false; the later disappearance sets it and goes on.
    // composerStepDone_ keeps a further disappearance from starting a second mail.
    if (!disappeared_ || !infoObject || composerStepDone_) return;
    composerStepDone_ = true;
    // The sheet may still be leaving its presenter (the disappearance is told before the
    // dismissal ends): the mail step runs from the main queue, once that has finished.
    auto self = std::static_pointer_cast<EmailOptionTableViewController>(shared_from_this());
    dispatch_async(dispatch_get_main_queue(), [self] { self->composerStep(); });
}

void EmailOptionTableViewController::composerStep() {
    // infoObject is read without a test because the gate above queues this step only when it is
    // filled.
    if (!infoObject->groupFound) {
        if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
            app->showWarningMessage1AndMsg2(NSLocalizedString("The group no longer exists."), "");
        return;
    }
    writeVcardFiles();
    if (theViewForCell)
        theViewForCell->prepareToLaunchMailComposerWithRecipientsAndSignature(infoObject->recipients,
                                                                              infoObject->theSignature);
}

void EmailOptionTableViewController::writeVcardFiles() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->sendVcard) return;
    // With the switch on and nobody chosen, the call is still made with an empty list.
    app->theUtilities->writeVcardFilesForContacts(selectedContactsArray.value_or(std::vector<ABRecordID>{}));
}
