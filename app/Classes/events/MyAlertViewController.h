#pragma once
// The small help screen of the event tools: two numbered instructions (check one event, then
// use the tools button), shown modally in a navigation controller and closed with Cancel.
// Loaded from the interface file "MyAlertViewController" (the two labels).
#include <optional>
#include <string>
#include "foundation/Ref.h"
#include "uikit/UILabel.h"
#include "uikit/UIViewController.h"

class MyAlertViewController : public UIViewController {
public:
    // Title: the localized "Help".
    void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) override;
    // Cancel at the right, then the texts of typeOfAlert: "event", "contact" or "reminder";
    // any other value leaves the interface file's texts.
    void viewDidLoad() override;
    void doneAction();

    void setTypeOfAlert(std::optional<std::string> type) { typeOfAlert = std::move(type); }
    std::optional<std::string> typeOfAlert;
    Ref<UILabel> label1; // outlets of the interface file
    Ref<UILabel> label2;
};
