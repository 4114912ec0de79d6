#pragma once
// The group text-message sheet "SMS Options": which of the members' phone numbers (by label)
// and, on a phone, whether and which of their e-mail addresses receive the message, the
// message text (a template) and a signature. Continue closes the sheet; as it disappears it
// builds the recipient list and hands it with the texts to the group row, which opens the
// message composer. On a device whose model is not "iPhone" only e-mail addresses receive it.
#include <optional>
#include <string>
#include <vector>
#include "foundation/Ref.h"
#include "uikit/ADBannerView.h"
#include "uikit/UILabel.h"
#include "uikit/UITableViewController.h"

class SMSOptionTableViewController;

class SMSOptionTableViewControllerDelegate {
public:
    virtual ~SMSOptionTableViewControllerDelegate() = default;
    virtual void selectSMSOptionsDidFinishRecipientMessgeSignature(SMSOptionTableViewController& controller,
                                                                   const std::vector<std::string>& recipients,
                                                                   const std::optional<std::string>& message,
                                                                   const std::optional<std::string>& signature) {
        (void)controller; (void)recipients; (void)message; (void)signature;
    }
};

class SMSOptionTableViewController : public UITableViewController, public ADBannerViewDelegate {
public:
    int groupID = 0;
    // The group row that opened the sheet (kept while the sheet lives).
    std::shared_ptr<SMSOptionTableViewControllerDelegate> theDelegate;
    bool shouldContinue = false;
    std::optional<std::string> phoneLabel;
    bool useEmailAddress = false;
    std::optional<std::string> messageString;
    std::optional<std::string> signatureString;
    std::vector<std::string> recipientArray;
    Ref<UILabel> bannerIsLoading;
    bool bannerIsVisible = false;
    bool hasCheckedAdvertisment = false;
    Ref<ADBannerView> banner; // only once checkAdvertisment ran (nothing calls it)

    // A device whose model is "iPhone".
    static bool deviceIsPhoneModel();
    // The Phone row's text for a stored phone label, and the Address row's for an e-mail label.
    static std::string phoneLabelText(const std::optional<std::string>& phoneLabel);
    static std::string emailLabelText(const std::optional<std::string>& labelString);

    void cancel();
    void continueAction();
    void theSelectorForUseEmailAddress();
    // The recipients: the members' phone numbers with the chosen label first (on a phone), then
    // the e-mail addresses with the shared e-mail label where they receive it too.
    std::vector<std::string> buildRecipients();

    // Not started by any screen.
    void performAction();
    void action(const std::vector<std::string>& recipients);
    void checkAdvertisment();
    void bannerViewDidLoadAd(ADBannerView& banner) override;
    void bannerViewDidFailToReceiveAdWithError(ADBannerView& banner, const NSError& error) override;
    void bannerViewActionDidFinish(ADBannerView& banner) override;
    bool bannerViewActionShouldBeginWillLeaveApplication(ADBannerView& banner, bool willLeave) override;

    // --- Table ---
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // --- Life cycle ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void pushEmailLabelPicker();
};
