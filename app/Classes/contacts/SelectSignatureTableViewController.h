#pragma once
// The signature chooser "Select Signature": the template chooser's engine over the stored
// signatures, handing the chosen one to the e-mail or the SMS options screen, whichever opened
// it.
#include "Classes/contacts/MessageTextChooserViewController.h"

class SMSOptionTableViewController;
class EmailOptionTableViewController;

class SelectSignatureTableViewController : public MessageTextChooserViewController {
public:
    SelectSignatureTableViewController() : MessageTextChooserViewController("Signature", "signatureString") {}
    // The superclass initialiser and the title "Select Signature".
    void initWithStyle(UITableViewStyle style) override;

    std::weak_ptr<SMSOptionTableViewController> theSMSoptionController;
    std::weak_ptr<EmailOptionTableViewController> theEmailOptionController;

    // The signatures sorted by their text, made on first use.
    Ref<NSFetchedResultsController> fetchedResultsControllerSignature() { return fetchedResults(); }

    // Any orientation on a tablet, portrait only on a phone.
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

protected:
    void handOverText(const std::string& text) override;
    void openEditor(const Ref<NSManagedObject>& record) override;
    void saveFailedOnDisappearing(const NSError& error) override;
    // A failed fetch leaves one row: "Add" in edit mode, empty otherwise.
    long rowsWithoutSection() const override { return 1; }
};
