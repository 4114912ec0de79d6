// Interface of the Backup tab: a white view holding the "Backup Contacts" button, connected to the
// owner's backupButton and to its backupAction.
#include "Classes/contacts/BackupViewController.h"
#include "uikit/UIColor.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

// Builds the view tree first and then connects it to the owner, so the view is returned whether or
// not there is a controller to connect.
UINibObjects buildBackup(UIResponder* owner, const PlistValue&) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto view = std::make_shared<UIView>(frame);
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    view->backgroundColor = UIColor::whiteColor();
    auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    // Centred across the frame: at a width of 320, x is (320 - 200) / 2 = 60. The flexible side
    // margins keep it centred when the width changes.
    button->setFrame(CGRectMake((frame.size.width - 200) / 2, 120, 200, 44));
    button->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin;
    button->setTitleForState(std::string("Backup Contacts"), UIControlStateNormal);
    view->addSubview(button);
    // A null owner or one of another kind fails the cast, leaving the button without an action.
    if (auto* controller = dynamic_cast<BackupViewController*>(owner)) {
        controller->setView(view);
        controller->backupButton = button;
        // The handler captures a plain pointer, so it does not keep the controller alive.
        button->addTargetActionForControlEvents(
            controller, [controller](UIControl*) { controller->backupAction(); }, UIControlEventTouchUpInside);
    }
    return UINibObjects{view};
}

// A namespace-scope object: its constructor ties the name to the builder during static
// initialisation, with no explicit call.
const UIInterfaceBuilderRegistration registration("BackupViewController", buildBackup);

} // namespace
