/*
 * Supplies the message-specific parts of a chooser whose list and searching live in the
 * superclass. The superclass's hooks lead here: a chosen text goes to the SMS options sheet, and a
 * record, or none for a new template, opens the text editor. The editor gets a link back to this
 * chooser so that it can ask for a new fetch after saving. Failed fetches are logged, while a
 * failed save on closing ends the program.
 */
#include "Classes/contacts/SelectSMSmessageViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/MyMessage.h"
#include "Classes/contacts/SMSOptionTableViewController.h"
#include "Classes/contacts/TextViewController.h"
#include "addressbook/AddressBook.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLog.h"
#include "uikit/UINavigationController.h"

void SelectSMSmessageViewController::initWithStyle(UITableViewStyle style) {
    MessageTextChooserViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Select Message"));
}

bool SelectSMSmessageViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) { return true; }

void SelectSMSmessageViewController::handOverText(const std::string& text) {
    // The sheet is held weakly; if it no longer exists, the text is dropped.
    if (auto sheet = theSMSoptionController.lock()) sheet->messageString = text;
}

void SelectSMSmessageViewController::openEditor(const Ref<NSManagedObject>& record) {
    auto editor = std::make_shared<TextViewController>();
    editor->init();
    // This string selects the branch in the editor's saveToDatabase and must match it exactly.
    editor->typeOfWork = "MyMessage";
    // shared_from_this requires that a shared_ptr already owns this chooser, so it cannot be
    // called from a constructor.
    editor->parentTableViewController = std::static_pointer_cast<SelectSMSmessageViewController>(shared_from_this());
    // No record means a new template: the editor inserts one on its first save with text, so
    // backing out before that leaves no empty record behind.
    if (!record) {
        editor->isNew = true;
    } else {
        // The cast gives null for a record of another class, and the editor then skips writing the
        // text.
        editor->theMessage = std::dynamic_pointer_cast<MyMessage>(record);
        editor->theText = textOf(*record);
    }
    if (navigationController()) navigationController()->pushViewControllerAnimated(editor, true);
}

void SelectSMSmessageViewController::fetchFailed() { NSLog("fetch error"); }

void SelectSMSmessageViewController::saveFailedOnDisappearing(const NSError& error) {
    QuillbookAppDelegate::logFailedMessageDatabaseSave(error);
    PlatformExit(-1);
}

void SelectSMSmessageViewController::messageComposeViewControllerDidFinishWithResult(
    MFMessageComposeViewController& controller, MessageComposeResult result) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // The dismissal does not depend on the result, so a cancelled or failed message closes the
    // composer as well; only a sent one is logged.
    if (app && app->theGroupViewController) app->theGroupViewController->dismissViewControllerAnimatedCompletion(true);
    if (result == MessageComposeResultSent) NSLogf("message sent body: %@", controller.body().value_or(""));
}

void SelectSMSmessageViewController::selectAllSources() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->addressBook) return;
    std::vector<ABRecordRef> sources = ABAddressBookCopyArrayOfAllSources(app->addressBook);
    // With no listed sources the default source, if there is one, stands in so that the loop still
    // has something to report.
    if (sources.empty()) {
        if (ABRecordRef source = ABAddressBookCopyDefaultSource(app->addressBook)) sources.push_back(source);
    }
    for (auto& source : sources) {
        auto type = ABRecordCopyIntegerValue(source, kABSourceTypeProperty);
        // A source without a readable type is skipped, since the optional may not be dereferenced.
        if (!type) continue;
        switch ((ABSourceType)*type) {
        case kABSourceTypeLocal: NSLog("soure type: kABSourceTypeLocal - From My PC"); break;
        case kABSourceTypeExchange: NSLog("soure type: kABSourceTypeExchange - Exchange"); break;
        case kABSourceTypeMobileMe: NSLog("soure type: kABSourceTypeMobileMe - MobileMe"); break;
        case kABSourceTypeCardDAV: NSLog("soure type: kABSourceTypeCardDAV - CardDAV"); break;
        case kABSourceTypeExchangeGAL: NSLog("soure type: kABSourceTypeExchangeGAL"); break;
        case kABSourceTypeLDAP: NSLog("soure type: kABSourceTypeLDAP"); break;
        case kABSourceTypeCardDAVSearch: NSLog("soure type: kABSourceTypeCardDAVSearch"); break;
        default: break;
        }
    }
}
