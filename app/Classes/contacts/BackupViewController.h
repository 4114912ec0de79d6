#pragma once
// The Backup tab: mails the contacts of every address-book source as vCard files. Made from its
// interface file; for now it shows its title and an empty list.
#include "uikit/UIViewController.h"

class BackupViewController : public UIViewController {
public:
    // initWithNibName:bundle: with the interface file "BackupViewController".
    void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) override;
};
