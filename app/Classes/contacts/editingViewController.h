#pragma once
// "Editing group": the one-field screen on which the user names a new group or renames one.
// A new group goes to the default source when that source can hold groups, else to the first
// source that can; the Groups tab's badge counts the groups made in this run. Main thread,
// shared address-book handle.
#include <atomic>
#include <optional>
#include <string>
#include "foundation/Ref.h"
#include "uikit/UITextField.h"
#include "uikit/UIViewController.h"

class editingViewController : public UIViewController, public UITextFieldDelegate {
public:
    // Builds the screen: title, Done button, the name field.
    void init() override;

    Ref<UITextField> groupNameTextField;
    bool newGroup = false;           // YES: make a group; NO: rename theCurrentgroupID
    std::string currentGroupName;    // rename: the present name
    std::atomic<int> theCurrentgroupID{0};

    // Done and the keyboard's return key.
    void save();
    // Dismisses the presenter (no control sends it).
    void cancel();
    // The typed name as saved: trimmed at both ends of white space and line ends, then of
    // control, illegal and non-base characters, in that order.
    static std::string trimmedGroupName(const std::string& text);

    void viewWillAppear(bool animated) override;
    bool textFieldShouldReturn(UITextField& textField) override;

private:
    bool makeGroup(const std::string& name);
    void renameGroup(const std::string& name);
    void finish();
};
