#pragma once
// MFMailComposeViewController: the platform's mail composer, a navigation controller whose
// form shows the To, Cc and Bcc entries, the subject, the body and the attachments (name and
// size), under Cancel and Send.
//
// The device sends mail only with a mail account (Device.plist); without one canSendMail is
// NO and make() gives none. Recipients are lists of entries: Return in a field adds the typed
// text as one entry. An entry that is not exactly one address (MFMailIsSingleAddress: a line
// break, a comma, angle brackets, two addresses, no "@") is marked on the form and never
// reaches a header; Send then shows "Invalid Address" and sends nothing.
//
// Send writes the message (MFMailMessage.h) atomically as Outbox/mail-N.eml with the first
// free N, Bcc kept as in a queued message, and reports Sent; Cancel offers "Delete Draft"
// (Cancelled), "Save Draft" (Outbox/Drafts/mail-N.eml, Saved) and "Cancel". A write that
// fails reports Failed with the error and leaves no file. The delegate hears one result; the
// composer never dismisses itself: its presenter does. Main thread only.
#include <optional>
#include <string>
#include <vector>
#include "foundation/NSError.h"
#include "messageui/MFMailMessage.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIAlertView.h"
#include "uikit/UINavigationController.h"

class MFMailComposeViewController;
class UIBarButtonItem;

enum MFMailComposeResult : long {
    MFMailComposeResultCancelled = 0,
    MFMailComposeResultSaved = 1,
    MFMailComposeResultSent = 2,
    MFMailComposeResultFailed = 3,
};

class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    // `error` is set with Failed only.
    virtual void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController& controller,
                                                               MFMailComposeResult result, const NSError* error) {
        (void)controller; (void)result; (void)error;
    }
};

class MFMailComposeViewController : public UINavigationController,
                                    public UIActionSheetDelegate,
                                    public UIAlertViewDelegate {
public:
    enum Field { ToField = 0, CcField = 1, BccField = 2 };
    struct Entry {
        std::string text;
        bool valid = false;
    };

    static bool canSendMail();
    // A new composer with its form; none when the device cannot send mail.
    static Ref<MFMailComposeViewController> make();
    void init() override;

    MFMailComposeViewControllerDelegate* mailComposeDelegate = nullptr;
    // The delegate is not owned; a caller that must outlive nothing but the composer puts itself
    // here, and it goes with the composer (no cycle with a delegate that never hears back).
    std::shared_ptr<void> keepsDelegate;

    void setSubject(const std::string& subject);
    void setToRecipients(const std::vector<std::string>& recipients) { setRecipients(ToField, recipients); }
    void setCcRecipients(const std::vector<std::string>& recipients) { setRecipients(CcField, recipients); }
    void setBccRecipients(const std::vector<std::string>& recipients) { setRecipients(BccField, recipients); }
    void setMessageBodyIsHTML(const std::string& body, bool isHTML);
    // The bytes as they are, sent in base64 under the type and file name.
    void addAttachmentDataMimeTypeFileName(const std::string& data, const std::string& mimeType,
                                           const std::string& fileName);

    // What the form holds now.
    const std::vector<Entry>& entries(Field field) const { return entries_[field]; }
    const std::string& subject() const { return subject_; }
    const std::string& messageBody() const { return body_; }
    bool isHTML() const { return isHTML_; }
    const std::vector<MFMailAttachment>& attachments() const { return attachments_; }
    // The message as Send would write it (Bcc included), with the platform clock's date.
    std::optional<std::string> messageText(NSError* error = nullptr) const;

    // The bar buttons and the field's Return, as their taps do.
    void send();
    void cancel();
    // Adds the field's typed text as one entry (Return); NO when nothing was typed.
    bool returnInField(Field field);
    // The file the last Send or Save Draft wrote.
    const std::optional<std::string>& writtenPath() const { return writtenPath_; }
    bool isFinished() const { return finished_; }

    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;

    class Form;

private:
    void setRecipients(Field field, const std::vector<std::string>& recipients);
    void addEntry(Field field, const std::string& text);
    void takeTypedText();
    MFMailMessageContents contents() const;
    void write(bool draft);
    void finish(MFMailComposeResult result, const NSError* error);
    void refreshForm();
    void refreshTitle();
    void refreshSendButton();

    std::vector<Entry> entries_[3];
    std::string subject_;
    std::string body_;
    bool isHTML_ = false;
    std::vector<MFMailAttachment> attachments_;
    Ref<Form> form_;
    Ref<UIBarButtonItem> sendButton_;
    Ref<UIActionSheet> cancelSheet_;
    Ref<UIAlertView> alert_;
    std::optional<std::string> writtenPath_;
    bool finished_ = false;
};
