#pragma once
// The template chooser "Select Message": the stored message templates of a group text
// message. A tap hands the template's text to the SMS options sheet and closes the chooser; the
// search bar filters and takes a new text, stored as a template when it is used; in edit mode
// "Add" and every template open the text editor, and templates can be deleted.
#include "Classes/contacts/MessageTextChooserViewController.h"
#include "messageui/MFMessageComposeViewController.h"

class ContactWrapper;
class SMSOptionTableViewController;

class SelectSMSmessageViewController : public MessageTextChooserViewController,
                                       public MFMessageComposeViewControllerDelegate {
public:
    SelectSMSmessageViewController() : MessageTextChooserViewController("MyMessage", "messageBody") {}
    // The superclass initialiser and the title "Select Message".
    void initWithStyle(UITableViewStyle style) override;

    std::weak_ptr<SMSOptionTableViewController> theSMSoptionController;
    Ref<ContactWrapper> theContactWrapper; // set by the opener; not read here

    // The templates sorted by their text, made on first use.
    Ref<NSFetchedResultsController> fetchedResultsControllerSMSmessage() { return fetchedResults(); }

    // Dismisses what the Groups tab presents and logs a sent message's body. No composer has
    // this screen as its delegate.
    void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController& controller,
                                                         MessageComposeResult result) override;
    // One log line per source of the shared address book. Nothing calls it.
    void selectAllSources();

    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

protected:
    void handOverText(const std::string& text) override;
    void openEditor(const Ref<NSManagedObject>& record) override;
    void fetchFailed() override;
    void saveFailedOnDisappearing(const NSError& error) override;
};
