/*
 * Shows one text field for a signature and stores what is typed there in the app delegate's
 * setupDictionary. init builds the field and makes this object its delegate, so the Done button
 * and the keyboard's return key both end in save. save trims the text, writes it and pops the
 * screen; when nothing is left after trimming, the screen stays open. viewWillAppear uses the
 * field without a check, so init has to run first.
 */
#include "Classes/contacts/editSignatureViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"

void editSignatureViewController::init() {
    UIViewController::init();
    view()->backgroundColor = UIColor::lightGrayColor();
    editSignatureViewController* self = this;
    // The lambda holds a plain pointer, so the button does not keep this controller alive.
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [self](UIBarButtonItem*) { self->save(); }, this));
    signatureTextField = std::make_shared<UITextField>(CGRectMake(40, 70, 230, 37));
    signatureTextField->borderStyle = UITextBorderStyleBezel;
    signatureTextField->textColor = UIColor::whiteColor();
    signatureTextField->backgroundColor = UIColor::grayColor();
    signatureTextField->font = UIFont::systemFontOfSize(18);
    signatureTextField->autocorrectionType = UITextAutocorrectionTypeNo;
    signatureTextField->keyboardType = UIKeyboardTypeDefault;
    signatureTextField->returnKeyType = UIReturnKeyDone;
    signatureTextField->clearButtonMode = UITextFieldViewModeWhileEditing;
    signatureTextField->delegate = this;
    view()->addSubview(signatureTextField);
}

void editSignatureViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    signatureTextField->autocorrectionType = UITextAutocorrectionTypeNo;
    // The present signature is shown as a placeholder, not as text: text() does not return it, so
    // Done on an untouched field stores nothing.
    signatureTextField->placeholder = newSignature ? NSLocalizedString("From my iPhone")
                                                   : currentSMSSignatureString.value_or("");
    signatureTextField->becomeFirstResponder();
}

void editSignatureViewController::save() {
    std::string text = signatureTextField->text();
    // Each set trims both ends once and works on the result of the set before it; characters
    // inside the text stay.
    for (const Ref<NSCharacterSet>& set : {NSCharacterSet::whitespaceAndNewlineCharacterSet(),
                                           NSCharacterSet::controlCharacterSet(), NSCharacterSet::illegalCharacterSet(),
                                           NSCharacterSet::nonBaseCharacterSet()})
        text = NSString::stringByTrimmingCharactersInSet(text, *set);
    if (text.empty()) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // Kept only while the second settings dictionary exists (it is written at termination).
    if (app && app->setupDictionary) app->setupDictionary->setObjectForKey("smsSignature", text);
    if (navigationController()) navigationController()->popViewControllerAnimated(false);
}

void editSignatureViewController::cancel() {
    // Closes the screen only if it was presented; the typed text is dropped.
    if (presentingViewController()) presentingViewController()->dismissViewControllerAnimatedCompletion(false);
}

bool editSignatureViewController::textFieldShouldReturn(UITextField&) {
    save();
    return true;
}
