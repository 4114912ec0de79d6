/*
 * Adapts the shared chooser to signatures. A chosen text goes to whichever options screen is still
 * alive behind its weak pointer, and adding or editing pushes the text editor with a link back to
 * this chooser, through which the editor requests a new fetch after saving.
 */
#include "Classes/contacts/SelectSignatureTableViewController.h"

#include "Classes/contacts/EmailOptionTableViewController.h"
#include "Classes/contacts/SMSOptionTableViewController.h"
#include "Classes/contacts/Signature.h"
#include "Classes/contacts/TextViewController.h"
#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLog.h"
#include "uikit/UINavigationController.h"

void SelectSignatureTableViewController::initWithStyle(UITableViewStyle style) {
    MessageTextChooserViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Select Signature"));
}

bool SelectSignatureTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // On a phone this also refuses upside-down portrait.
    return Device::current().idiom() == DeviceIdiom::Tablet || orientation == UIInterfaceOrientationPortrait;
}

void SelectSignatureTableViewController::handOverText(const std::string& text) {
    // Only the opener that is set hears of it.
    if (auto sheet = theSMSoptionController.lock()) sheet->signatureString = text;
    if (auto sheet = theEmailOptionController.lock()) sheet->signatureString = text;
}

void SelectSignatureTableViewController::openEditor(const Ref<NSManagedObject>& record) {
    auto editor = std::make_shared<TextViewController>();
    editor->init();
    // Must equal the kind that the editor's saveToDatabase compares with; another string would
    // save no signature.
    editor->typeOfWork = "Signature";
    editor->parentSelectSignatureViewController =
        std::static_pointer_cast<SelectSignatureTableViewController>(shared_from_this());
    // A new signature has no record yet; the editor inserts it on the first save that has text.
    if (!record) {
        editor->isNew = true;
    } else {
        editor->theSignature = std::dynamic_pointer_cast<Signature>(record);
        editor->theText = textOf(*record);
    }
    if (navigationController()) navigationController()->pushViewControllerAnimated(editor, true);
}

// The error is not logged before the program ends.
void SelectSignatureTableViewController::saveFailedOnDisappearing(const NSError&) { PlatformExit(-1); }
