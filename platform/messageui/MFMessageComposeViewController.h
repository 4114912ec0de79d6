#pragma once
// MFMessageComposeViewController: the platform's text-message screen, a navigation controller
// whose one screen shows the recipients ("To:") and the body, with Cancel and Send. Send puts
// the message in the device's outbox as Outbox/message-N.plist (the first free N), written
// atomically: {recipients: [text], body: text, attachments: [], date: date}. The composer tells
// its delegate how it ended and never dismisses itself.
#include <optional>
#include <string>
#include <vector>
#include "uikit/UINavigationController.h"

class MFMessageComposeViewController;
class UILabel;
class UITextView;

enum MessageComposeResult {
    MessageComposeResultCancelled = 0,
    MessageComposeResultSent = 1,
    MessageComposeResultFailed = 2,
};

class MFMessageComposeViewControllerDelegate {
public:
    virtual ~MFMessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController& controller,
                                                                 MessageComposeResult result) = 0;
};

class MFMessageComposeViewController : public UINavigationController {
public:
    // Whether the device sends text messages (Device.plist).
    static bool canSendText();
    // A composer, or null on a device that cannot send text messages.
    static Ref<MFMessageComposeViewController> make();

    MFMessageComposeViewController();

    const std::vector<std::string>& recipients() const { return recipients_; }
    void setRecipients(std::vector<std::string> recipients);
    const std::optional<std::string>& body() const { return body_; }
    void setBody(const std::optional<std::string>& body);
    MFMessageComposeViewControllerDelegate* messageComposeDelegate = nullptr;
    // The delegate is not owned; a caller that must outlive nothing but the composer puts itself
    // here, and it goes with the composer.
    std::shared_ptr<void> keepsDelegate;

    // What the buttons do (automation taps them).
    void cancel();
    void send();
    // The file the last Send wrote; absent before one or after a failed one.
    const std::optional<std::string>& sentPath() const { return sentPath_; }

private:
    void refresh();
    void finish(MessageComposeResult result);
    std::vector<std::string> recipients_;
    std::optional<std::string> body_;
    std::optional<std::string> sentPath_;
    Ref<UIViewController> fields_;
    Ref<UILabel> toLabel_;
    Ref<UITextView> bodyView_;
};
