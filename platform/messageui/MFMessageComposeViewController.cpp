/*
 * Shows a text message's recipients and body, and on Send turns them into a property list in the
 * device's outbox. The stored recipients and body feed the label and text view through refresh();
 * send() goes the other way and reads the text view back before it builds the record. Cancel and
 * both outcomes of Send end in finish(), which hands the result to the delegate.
 */
#include "messageui/MFMessageComposeViewController.h"

#include "foundation/Device.h"
#include "foundation/NSDate.h"
#include "foundation/NSLog.h"
#include "foundation/PlistValue.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UILabel.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIScreen.h"
#include "uikit/UITextView.h"


bool MFMessageComposeViewController::canSendText() { return Device::current().canSendText(); }

Ref<MFMessageComposeViewController> MFMessageComposeViewController::make() {
    if (!canSendText()) return nullptr;
    return std::make_shared<MFMessageComposeViewController>();
}

MFMessageComposeViewController::MFMessageComposeViewController() {
    CGRect frame = UIScreen::mainScreen().applicationFrame();
    fields_ = std::make_shared<UIViewController>();
    auto view = std::make_shared<UIView>(frame);
    toLabel_ = std::make_shared<UILabel>(CGRectMake(10, 10, frame.size.width - 20, 30));
    bodyView_ = std::make_shared<UITextView>(CGRectMake(10, 50, frame.size.width - 20, 150));
    view->addSubview(toLabel_);
    view->addSubview(bodyView_);
    fields_->setView(view);
    fields_->setTitle(UIKitLocalizedString("New Message"));
    // The button handlers hold a plain pointer: the composer owns fields_, so an owning reference
    // held by its buttons would form a cycle and keep the composer alive.
    MFMessageComposeViewController* self = this;
    fields_->navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancel(); }, this));
    fields_->navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(
        UIKitLocalizedString("Send"), UIBarButtonItemStyleDone, [self](UIBarButtonItem*) { self->send(); }, this));
    initWithRootViewController(fields_);
    refresh();
}

void MFMessageComposeViewController::setRecipients(std::vector<std::string> recipients) {
    recipients_ = std::move(recipients);
    refresh();
}

void MFMessageComposeViewController::setBody(const std::optional<std::string>& body) {
    body_ = body;
    refresh();
}

void MFMessageComposeViewController::refresh() {
    std::string to = "To: ";
    // The separator goes before each recipient but the first: "a" and "b" give "To: a, b", and an
    // empty list leaves just "To: ".
    for (size_t i = 0; i < recipients_.size(); ++i) to += (i ? ", " : "") + recipients_[i];
    toLabel_->setText(to);
    bodyView_->setText(body_.value_or(""));
}

void MFMessageComposeViewController::cancel() { finish(MessageComposeResultCancelled); }

void MFMessageComposeViewController::send() {
    // What the person typed into the body counts, as on the platform's own screen.
    body_ = bodyView_->text();
    PlistValue record = PlistValue::Dictionary{};
    PlistValue::Array recipients;
    for (auto& r : recipients_) recipients.emplace_back(r);
    record.setObjectForKey("recipients", recipients);
    record.setObjectForKey("body", *body_);
    record.setObjectForKey("attachments", PlistValue::Array{});
    record.setObjectForKey("date", NSDate::date());
    // Cleared before the attempt, so a failed Send does not leave the path of an earlier one.
    sentPath_.reset();
    NSError error;
    std::optional<std::string> path;
    // On a read-only device nothing is written and path stays empty, which leads into the same
    // failure branch as a failed write.
    if (!Device::current().isReadOnly())
        path = Device::current().writeNewOutboxFile("message", ".plist", record.toData(), "", &error);
    if (!path) {
        NSLog("The message could not be written to the outbox: " + error.localizedDescription);
        finish(MessageComposeResultFailed);
        return;
    }
    // Set before finish(), so the delegate can already read sentPath() in its callback.
    sentPath_ = path;
    finish(MessageComposeResultSent);
}

void MFMessageComposeViewController::finish(MessageComposeResult result) {
    // The delegate may drop the last reference to the composer in its callback; this one keeps the
    // object alive until the call returns.
    Ref<UIViewController> keep = weak_from_this().lock();
    if (messageComposeDelegate) messageComposeDelegate->messageComposeViewControllerDidFinishWithResult(*this, result);
}
