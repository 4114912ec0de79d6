#pragma once
// The SMS-signature editor: one field whose text is stored under "smsSignature" of the second
// settings dictionary. No screen opens it.
#include <atomic>
#include <optional>
#include <string>
#include "uikit/UITextField.h"
#include "uikit/UIViewController.h"

class editSignatureViewController : public UIViewController, public UITextFieldDelegate {
public:
    void init() override;
    Ref<UITextField> signatureTextField;
    bool newSignature = false;
    std::optional<std::string> currentSMSSignatureString;
    std::atomic<int> theCurrentgroupID{0}; // not read

    void viewWillAppear(bool animated) override;
    void save();
    void cancel();
    bool textFieldShouldReturn(UITextField& textField) override;
};
