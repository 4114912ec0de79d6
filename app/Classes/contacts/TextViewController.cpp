/*
 * Edits one text and saves it as a message template or a signature, depending on typeOfWork. The
 * opener sets the kind, the record or isNew, and the starting text before the view loads, because
 * the text view is filled only then. Starting to edit shows a Done button; pressing it writes the
 * record, tells the chooser to fetch again and saves the context. While the screen is visible,
 * keyboard notifications shrink and restore the view on devices other than tablets.
 */
#include "Classes/contacts/TextViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/MyMessage.h"
#include "Classes/contacts/SelectSMSmessageViewController.h"
#include "Classes/contacts/SelectSignatureTableViewController.h"
#include "Classes/contacts/Signature.h"
#include "coredata/CoreData.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UIFont.h"
#include "uikit/UIKeyboard.h"
#include "uikit/UINavigationItem.h"

TextViewController::~TextViewController() {
    // The observer blocks and the text view hold a plain pointer to this object, so both links are
    // cut before it goes away.
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(this);
    if (textView) textView->setDelegate(nullptr);
}

void TextViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(NSLocalizedString("Edit"));
    setupTextView();
}

void TextViewController::setupTextView() {
    view()->backgroundColor = UIColor::lightGrayColor();
    CGRect frame = view()->frame();
    // Ten points are left free on each side and the lower half stays empty: a 320 by 460 view
    // gives a text view 300 wide and 230 high.
    textView = std::make_shared<UITextView>(CGRectMake(10, frame.origin.y, frame.size.width - 20, frame.size.height / 2));
    textView->textColor = UIColor::blackColor();
    textView->font = UIFont::fontWithNameSize("Arial", 18);
    textView->setDelegate(this);
    textView->backgroundColor = UIColor::whiteColor();
    textView->setText(theText.value_or(""));
    if (theText) isUpdate = true;
    textView->returnKeyType = UIReturnKeyDefault;
    textView->keyboardType = UIKeyboardTypeDefault;
    textView->scrollEnabled = true;
    view()->addSubview(textView);
}

void TextViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The flag prevents a second registration if the view is about to appear again without having
    // disappeared; otherwise each notification would be handled twice.
    if (observing_) return;
    observing_ = true;
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(this, UIKeyboardWillShowNotification, nullptr,
                       [this](const NSNotification& n) { keyboardWillShow(n); });
    center.addObserver(this, UIKeyboardWillHideNotification, nullptr,
                       [this](const NSNotification& n) { keyboardWillHide(n); });
}

void TextViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    if (!observing_) return;
    NSNotificationCenter::defaultCenter().removeObserver(this);
    observing_ = false;
}

void TextViewController::viewDidUnload() {
    UIViewController::viewDidUnload();
    textView = nullptr;
}

bool TextViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad ||
           orientation == UIInterfaceOrientationPortrait;
}

// The keyboard resizing sets the height from the full one each time, so a repeated or missed
// notification cannot make the view shrink or grow step by step.
void TextViewController::keyboardWillShow(const NSNotification& notification) {
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad) return;
    CGRect keyboard = UIKeyboardFrameFromUserInfo(notification.userInfo, UIKeyboardFrameBeginUserInfoKey);
    UIView::beginAnimationsContext("ResizeForKeyboard", nullptr);
    UIView::setAnimationDuration(UIKeyboardAnimationDurationFromUserInfo(notification.userInfo));
    CGRect frame = view()->frame();
    // Only the first notification records the full height. At 460 with a keyboard of 216 the view
    // becomes 244 high, and a second notification computes 460 - 216 again instead of 244 - 216.
    if (!fullHeight_) fullHeight_ = frame.size.height;
    frame.size.height = *fullHeight_ - keyboard.size.height;
    view()->setFrame(frame);
    UIView::commitAnimations();
}

void TextViewController::keyboardWillHide(const NSNotification& notification) {
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad) return;
    UIView::beginAnimationsContext("ResizeForKeyboard", nullptr);
    UIView::setAnimationDuration(UIKeyboardAnimationDurationFromUserInfo(notification.userInfo));
    CGRect frame = view()->frame();
    // If no height was recorded, the current one is kept, so hiding without an earlier showing
    // changes nothing.
    frame.size.height = fullHeight_.value_or(frame.size.height);
    // Forgotten so that the next keyboard measures the view anew, for instance after its size has
    // changed.
    fullHeight_.reset();
    view()->setFrame(frame);
    UIView::commitAnimations();
}

void TextViewController::textViewDidBeginEditing(UITextView&) {
    isUpdate = true;
    TextViewController* self = this;
    // The button is created each time editing begins, because saveAction removes it after saving.
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [self](UIBarButtonItem*) { self->saveAction(); }, this));
}

void TextViewController::saveAction() {
    // The text is saved before the keyboard is dismissed. The editor stays open, so the user can
    // tap the text and save again.
    saveToDatabase(typeOfWork);
    if (textView) textView->resignFirstResponder();
    navigationItem()->setRightBarButtonItem(nullptr);
}

void TextViewController::saveToDatabase(const std::string& kind) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    Ref<NSManagedObjectContext> context = app ? app->managedObjectContext() : nullptr;
    // The text view is null before the view has loaded and after it was unloaded; then there is no
    // text to save.
    if (!context || !textView) return;
    // Both passes trim the ends only, first blanks and line breaks, then illegal characters.
    // Characters inside the text are kept.
    std::string text = NSString::stringByTrimmingCharactersInSet(textView->text(),
                                                                 *NSCharacterSet::whitespaceAndNewlineCharacterSet());
    text = NSString::stringByTrimmingCharactersInSet(text, *NSCharacterSet::illegalCharacterSet());
    // An empty result creates no record and leaves an existing one with its old text. The context
    // is still saved below if it has other changes.
    if (!text.empty()) {
        if (kind == "MyMessage") {
            if (isNew) {
                // The first Done makes the record; later ones change it.
                theMessage = std::dynamic_pointer_cast<MyMessage>(
                    NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext("MyMessage", *context));
                isNew = false;
            }
            // Null here means that the opener's record or the inserted object was not a MyMessage.
            if (theMessage) theMessage->setMessageBody(text);
            if (auto parent = parentTableViewController.lock()) {
                // The chooser is held weakly and may be gone. The fetch comes after the new text
                // is set, so that it can take the changed record into account.
                parent->shouldReloadData = true;
                parent->performFetch();
            }
        } else if (kind == "Signature") {
            // As with messages, isNew is cleared after the insertion, so pressing Done twice
            // changes one signature instead of adding two.
            if (isNew) {
                theSignature = std::dynamic_pointer_cast<Signature>(
                    NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext("Signature", *context));
                isNew = false;
            }
            if (theSignature) theSignature->setSignatureString(text);
            if (auto parent = parentSelectSignatureViewController.lock()) {
                parent->shouldReloadData = true;
                parent->performFetch();
            }
        }
    }
    // The outcome is not examined: the chooser saves again when it closes.
    if (context->hasChanges()) context->save(nullptr);
}
