/*
 * Takes a group name from one text field and either makes a group or renames an existing one, as
 * newGroup says. Done and the return key both call save, which trims the name and passes it to
 * makeGroup or renameGroup, then to finish. finish reads the shared group list again and pops the
 * screen. An empty name or a failed makeGroup skips finish, so the user stays on the screen with
 * the text still there. The caller sets newGroup, and for a rename also currentGroupName and
 * theCurrentgroupID, before the screen appears.
 */
#include "Classes/contacts/editingViewController.h"

#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/TextCompare.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBarController.h"
#include "uikit/UITabBarItem.h"

namespace {

// Tells by the source's name whether groups can be made in it. The names are compared exactly and
// in localized form, so getSourceName has to give the same localized text; a source without a name
// does not qualify.
bool isGroupCapable(MyUtilities& utilities, const ABRecordRef& source) {
    std::optional<std::string> name = utilities.getSourceName(source);
    return name && (*name == NSLocalizedString("From My PC") || *name == NSLocalizedString("MobileMe") ||
                    *name == NSLocalizedString("CardDAV"));
}

} // namespace

void editingViewController::init() {
    UIViewController::init();
    setTitle(NSLocalizedString("Editing group"));
    view()->backgroundColor = UIColor::lightGrayColor();
    editingViewController* self = this;
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [self](UIBarButtonItem*) { self->save(); }, this));

    // The field takes 70% of the width with 15% left on each side: on a screen 320 points wide it
    // starts at 48 and is 224 wide.
    const CGFloat W = UIScreen::mainScreen().bounds().size.width;
    groupNameTextField = std::make_shared<UITextField>(CGRectMake(0.15 * W, 70, 0.7 * W, 37));
    groupNameTextField->borderStyle = UITextBorderStyleBezel;
    groupNameTextField->textColor = UIColor::whiteColor();
    groupNameTextField->backgroundColor = UIColor::grayColor();
    groupNameTextField->font = UIFont::systemFontOfSize(18);
    groupNameTextField->autocorrectionType = UITextAutocorrectionTypeNo;
    groupNameTextField->keyboardType = UIKeyboardTypeDefault;
    groupNameTextField->returnKeyType = UIReturnKeyDone;
    groupNameTextField->clearButtonMode = UITextFieldViewModeWhileEditing;
    groupNameTextField->delegate = this;
    view()->addSubview(groupNameTextField);
}

void editingViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    groupNameTextField->autocorrectionType = UITextAutocorrectionTypeNo;
    // A placeholder is not returned by text(), so for a rename Done on an untouched field finds an
    // empty name and changes nothing.
    groupNameTextField->placeholder = newGroup ? NSLocalizedString("Group Name") : currentGroupName;
    groupNameTextField->becomeFirstResponder();
}

bool editingViewController::textFieldShouldReturn(UITextField&) {
    save();
    return true;
}

std::string editingViewController::trimmedGroupName(const std::string& text) {
    // Each pass works on the result of the one before and touches only the ends: "  Work team \n"
    // becomes "Work team", with its inner space kept.
    std::string s = TextCompare::trimWhitespaceAndNewlines(text);
    s = NSString::stringByTrimmingCharactersInSet(s, *NSCharacterSet::controlCharacterSet());
    s = NSString::stringByTrimmingCharactersInSet(s, *NSCharacterSet::illegalCharacterSet());
    return NSString::stringByTrimmingCharactersInSet(s, *NSCharacterSet::nonBaseCharacterSet());
}

void editingViewController::save() {
    const std::string name = trimmedGroupName(groupNameTextField->text());
    if (name.empty()) return;
    if (newGroup) {
        // makeGroup has already told the user what went wrong, so the screen just stays open for
        // another try.
        if (!makeGroup(name)) return;
    } else {
        renameGroup(name);
    }
    finish();
}

bool editingViewController::makeGroup(const std::string& name) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->addressBook) return false;
    MyUtilities& utilities = *app->theUtilities;
    ABRecordRef group;
    if (isGroupCapable(utilities, ABAddressBookCopyDefaultSource(app->addressBook))) {
        // ABGroupCreate puts the group in the default source, which has just been found capable;
        // the other branch must name its source.
        group = ABGroupCreate();
    } else {
        for (const ABRecordRef& source : ABAddressBookCopyArrayOfAllSources(app->addressBook))
            if (isGroupCapable(utilities, source)) {
                group = ABGroupCreateInSource(source);
                break;
            }
    }
    // Still null when no source qualified or the group could not be created; nothing has been
    // added to the address book at this point.
    if (!group) {
        UIAlertView::make(NSLocalizedString("Error!"), NSLocalizedString("Email Support"), nullptr,
                          NSLocalizedString("OK"))->show();
        return false;
    }
    NSError error;
    // The chain stops at the first failing step, so a later step cannot overwrite the error shown
    // below.
    bool saved = ABRecordSetValue(group, kABGroupNameProperty, name, &error) &&
                 ABAddressBookAddRecord(app->addressBook, group, &error);
    if (saved && !ABAddressBookSave(app->addressBook, &error)) {
        // Not left waiting in the shared handle for a later save to write.
        ABAddressBookRemoveRecord(app->addressBook, group);
        saved = false;
    }
    if (!saved) {
        app->showWarningMessage1AndMsg2(NSLocalizedString("The group could not be saved."),
                                        error.localizedDescription);
        return false;
    }
    app->numberOfNewAddedGroups += 1;
    if (const auto& groups = app->theGroupViewController) {
        // The badge shows the running total, not the latest addition: after a count of 2, the next
        // new group makes it "3".
        groups->tabBarItem()->badgeValue = std::to_string(app->numberOfNewAddedGroups);
        if (app->MyTabBarController) app->MyTabBarController->tabBarItemsChanged();
    }
    return true;
}

void editingViewController::renameGroup(const std::string& name) {
    // The comparison is exact, so a change from "work" to "Work" is still written.
    if (name == currentGroupName) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    ABRecordRef group = app && app->addressBook ? ABAddressBookGetGroupWithRecordID(app->addressBook, theCurrentgroupID)
                                                : nullptr;
    // A group deleted meanwhile is not brought back: nothing is written.
    if (!group) return;
    ABRecordSetValue(group, kABGroupNameProperty, name);
    ABAddressBookSave(app->addressBook);
}

void editingViewController::finish() {
    // The cached list is read again so that it holds the new group or name; without an address
    // book it becomes empty.
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
        app->allGroupList =
            app->addressBook ? ABAddressBookCopyArrayOfAllGroups(app->addressBook) : std::vector<ABRecordRef>{};
    if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(false);
}

void editingViewController::cancel() {
    if (UIViewController* presenter = presentingViewController()) presenter->dismissViewControllerAnimatedCompletion(true);
}
