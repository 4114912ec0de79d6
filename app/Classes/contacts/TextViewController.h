#pragma once
// The text editor "Edit": one template or signature in a text view. Done stores it: a new record
// the first time for a new one (later presses change that record), else a change of the record
// it was opened for. On a phone the view shrinks while the keyboard shows.
#include <atomic>
#include <optional>
#include <string>
#include "foundation/NSNotificationCenter.h"
#include "uikit/UITextView.h"
#include "uikit/UIViewController.h"

class MyMessage;
class Signature;
class SelectSMSmessageViewController;
class SelectSignatureTableViewController;

class TextViewController : public UIViewController, public UITextViewDelegate {
public:
    ~TextViewController() override;

    Ref<UITextView> textView;
    std::optional<std::string> theText; // shown when the view is built; absent for a new record
    std::string typeOfWork;             // "MyMessage" or "Signature"
    std::atomic<bool> isNew{false};
    Ref<MyMessage> theMessage;
    Ref<Signature> theSignature;
    std::weak_ptr<SelectSMSmessageViewController> parentTableViewController;
    std::weak_ptr<SelectSignatureTableViewController> parentSelectSignatureViewController;
    std::atomic<bool> isUpdate{false}; // not read

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void setupTextView();
    // The Done button: store, hide the keyboard, remove the button.
    void saveAction();
    void saveToDatabase(const std::string& kind);

    void textViewDidBeginEditing(UITextView& textView) override;

    // Keyboard notifications (while shown).
    void keyboardWillShow(const NSNotification& notification);
    void keyboardWillHide(const NSNotification& notification);

private:
    bool observing_ = false;
    // The view's height without the keyboard, while the keyboard shows.
    std::optional<CGFloat> fullHeight_;
};
