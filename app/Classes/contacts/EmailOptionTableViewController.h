#pragma once
// The "Email Options" sheet of a group row: which field carries the members' addresses and
// which of their addresses are used (the address picker), a signature, and whether vCards of
// chosen contacts go with the mail, as one file or one file per contact.
//
// Continue closes the sheet and starts a worker that reads the group's members through a
// handle of its own and builds the recipient lists; the mail opens once both the sheet has
// disappeared and the worker's result has reached the main thread, whichever comes second.
// The worker and the pending main-thread end hold the sheet, so it lives until both came.
// A group deleted meanwhile gives the common warning "The group no longer exists." and no
// mail.
#include <atomic>
#include <optional>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "Classes/contacts/allContactsViewController.h"
#include "uikit/UITableViewController.h"

class UISwitch;
class ViewForCell;

// What the worker hands to the main thread.
struct EmailOptionResult {
    MailRecipients recipients;               // straight from the members' values
    std::optional<std::string> theSignature; // when one was chosen
    bool groupFound = true;                  // NO when the book no longer holds the group
};

class EmailOptionTableViewController : public UITableViewController, public AllMyContactsViewControllerDelegate {
public:
    // Title "Email Options", Cancel and "Continue".
    void initWithStyle(UITableViewStyle style) override;

    Ref<ViewForCell> theViewForCell; // the group row that opened the sheet; gets the mail
    bool shouldContinue = false;
    std::optional<std::string> signatureString;
    std::optional<std::vector<ABRecordID>> selectedContactsArray; // vCard contacts, once chosen
    std::optional<EmailOptionResult> infoObject;                   // the worker's result
    // The group's record id, taken from the row when the sheet opens.
    ABRecordID groupRecordID() const { return groupRecordID_; }

    void cancel();
    void continueAction();
    // The "Export vCard" switch changed.
    void mySelector(UISwitch& sender);
    // Starts the worker with the link, the label and the signature, and shows the overlay.
    void completeEmailSendingAndLabelAndSignature(const std::optional<std::string>& link,
                                                  const std::optional<std::string>& label,
                                                  const std::optional<std::string>& signature);
    // The worker (any thread) and its end on the main thread.
    struct WorkerArgument {
        std::optional<std::string> link;
        std::optional<std::string> labelString;
        std::optional<std::string> theSignature;
        ABRecordID groupId = kABRecordInvalidID;
    };
    static EmailOptionResult performAction(const WorkerArgument& argument);
    void action(const EmailOptionResult& result);

    void selectContactsDidFinishSelectedArray(allContactsViewController& picker,
                                              std::vector<ABRecordID>& selectedArray) override;

    // The Address row's detail: field text and label text, or empty.
    static std::string addressDetailText(const std::optional<std::string>& mailLinkString,
                                         const std::optional<std::string>& labelString);
    // The display names of the chosen contacts still in the shared book, joined by ", ".
    std::string chosenContactNames() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

private:
    // The vCard files of the chosen contacts, before the mail opens.
    void writeVcardFiles();
    // Runs the mail step once both the disappearance and the result have come.
    void composerStepIfReady();
    // The file step and the hand-over to the row view (or the warning for a gone group).
    void composerStep();

    ABRecordID groupRecordID_ = kABRecordInvalidID;
    Ref<UISwitch> vCardSwitch_;
    bool disappeared_ = false;
    bool composerStepDone_ = false;
};
