#include "Classes/contacts/ViewForCell.h"

#include <algorithm>
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/allContactsViewController.h"
#include "eventkit/EKEvent.h"
#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSClassFromString.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "foundation/NSString.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIApplication.h"
#include "uikit/UIFont.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIScreen.h"
#include "uikit/UIStringDrawing.h"

namespace {

CGFloat screenWidth() { return UIScreen::mainScreen().bounds().size.width; }

void drawShrinking(const std::string& text, CGPoint at, CGFloat width, const Ref<UIFont>& font, CGFloat minSize) {
    if (text.empty()) return;
    drawAtPointForWidthWithFontMinFontSizeActualFontSizeLineBreakModeBaselineAdjustment(
        text, at, width, font, minSize, nullptr, NSLineBreakByTruncatingTail, UIBaselineAdjustmentAlignBaselines);
}

void drawFixed(const std::string& text, CGPoint at, CGFloat width, const Ref<UIFont>& font) {
    if (text.empty()) return;
    drawAtPointForWidthWithFontLineBreakMode(text, at, width, font, NSLineBreakByTruncatingTail);
}

} // namespace

ViewForCell::ViewForCell(CGRect frame) : UIView(frame) {
    opaque = true;
    backgroundColor = UIColor::whiteColor();
    contentMode = UIViewContentModeLeft;
    const CGFloat W = screenWidth();
    ViewForCell* self = this;
    auto rounded = [&](void (ViewForCell::*action)(), const char* image, const char* title, CGFloat x) {
        auto b = MyUtilities::makeUIButtonInViewOfObjWithAction(
            this, this, [self, action](UIControl*) { (self->*action)(); });
        MyUtilities::layoutUIButtonAndImageAndTitleAndXAndY(b, image, NSLocalizedString(title), x, 2);
        // A title of a few letters fits the 56-point button.
        b->setFont(UIFont::boldSystemFontOfSize(13));
        return b;
    };
    selectGroupButton = rounded(&ViewForCell::selectGroupAction, "group11.png", "Assign", 0.7 * W);
    sendEmailButton = rounded(&ViewForCell::sendEmailAction, "sendemail.png", "Email", 0.7 * W);
    SMSButton = rounded(&ViewForCell::sendSMSAction, "sendsms.png", "SMS", 0.5 * W);
    selectEventButton = MyUtilities::makeUIButtonInView_withoutButtonFrameOfObjWithAction(
        this, this, [self](UIControl*) { self->selectEventAction(); });
    selectEventButton->accessibilityLabel = "select event";
    selectContactButton = MyUtilities::makeUIButtonInView_withoutButtonFrameOfObjWithAction(
        this, this, [self](UIControl*) { self->selectContactAction(); });
    selectContactButton->accessibilityLabel = "select contact";
}

void ViewForCell::setContactWrapper(const Ref<ContactWrapper>& wrapper) {
    if (wrapper != theContactWrapper_) theContactWrapper_ = wrapper;
    // The buttons are in place before the first drawing, so a touch finds them at once.
    placeButtonsForKind();
    setNeedsDisplay();
}

void ViewForCell::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    // The texts turn white while highlighted: the cell's selection colour must show through.
    opaque = !highlighted;
    backgroundColor = highlighted ? UIColor::clearColor() : UIColor::whiteColor();
    setNeedsDisplay();
}

std::optional<std::string> ViewForCell::groupsLineText(const ContactWrapper& wrapper) {
    if (wrapper.toDisplayGroups || !wrapper.ListOfGroupsBelongTo || wrapper.ListOfGroupsBelongTo->empty())
        return std::nullopt;
    std::string line;
    for (const ABRecordRef& group : *wrapper.ListOfGroupsBelongTo)
        line += " " + ABRecordCopyStringValue(group, kABGroupNameProperty).value_or("");
    return line;
}

std::string ViewForCell::eventDateText() const {
    if (!eventStartDate) return "";
    NSDateFormatter f;
    f.setDateFormat("yyyy-MM-dd HH:mm");
    return f.stringFromDate(*eventStartDate);
}

void ViewForCell::show(const Ref<UIButton>& button) {
    if (button->superview() != this) addSubview(button);
}

void ViewForCell::layoutContactCheckButton(CGFloat x) {
    MyUtilities::layoutUIButtonAndUIImageWithInRect(
        selectContactButton, UIImage::imageNamed(contactSelected ? "checkblue.png" : "checkgrey.png"),
        CGRectMake(x, 2, 36, 35));
}

void ViewForCell::layoutEventCheckButton() {
    MyUtilities::layoutUIButtonAndUIImageWithInRect(
        selectEventButton, UIImage::imageNamed(eventSelected ? "checkblue.png" : "checkgrey.png"),
        CGRectMake(0, 2, 36, 35));
}

void ViewForCell::placeButtonsForKind() {
    if (editing) return;
    switch (typeOfCell) {
    case 0:
        show(selectGroupButton);
        layoutContactCheckButton(0.5 * screenWidth());
        show(selectContactButton);
        break;
    case 3:
        layoutContactCheckButton(0.75 * screenWidth());
        show(selectContactButton);
        break;
    case 4:
        show(sendEmailButton);
        if (Device::current().canSendText()) show(SMSButton);
        break;
    case 1:
    case 2:
    case 5: break;
    case 6:
        layoutEventCheckButton();
        if (showSelectEventButton) show(selectEventButton);
        break;
    default: typeOfCell = -1; break;
    }
}

void ViewForCell::drawRect(CGRect) {
    Ref<UIFont> nameFont = UIFont::systemFontOfSize(18);
    Ref<UIFont> smallFont = UIFont::systemFontOfSize(12);
    Ref<UIColor> firstColor, secondColor;
    if (highlighted_) {
        firstColor = secondColor = UIColor::whiteColor();
    } else {
        firstColor = UIColor::blackColor();
        secondColor = UIColor::darkGrayColor();
        backgroundColor = UIColor::whiteColor();
    }
    const CGRect b = bounds();
    const CGFloat x0 = b.origin.x;
    if (editing) return;

    if (theContactWrapper_) {
        firstColor->set();
        drawShrinking(theContactWrapper_->sortAndDisplayName, CGPointMake(x0 + 10, 8), 220, nameFont, 16);
        secondColor->set();
        if (auto line = groupsLineText(*theContactWrapper_))
            drawShrinking(*line, CGPointMake(x0 + 10, 34), 130, smallFont, 10);
    } else {
        secondColor->set();
    }
    const Ref<UIImage> image = theContactWrapper_ ? theContactWrapper_->image : nullptr;
    auto drawImage = [&] {
        if (image) image->drawAtPoint(CGPointMake(x0 + 263, (b.size.height - image->size().height) / 2));
    };
    if (theContactWrapper_ && theContactWrapper_->checkedForGroup) drawImage();

    placeButtonsForKind();
    if (typeOfCell == 2 && contactPreSelected) drawImage();
    if (typeOfCell == 6) {
        secondColor->set();
        drawFixed(eventDateText(), CGPointMake(x0 + 37.5, 8), 320, smallFont);
        if (calendarColor) calendarColor->set();
        if (calendarName) drawFixed(*calendarName, CGPointMake(x0 + 37.5, 28), 90, smallFont);
    }

    if (groupsViewCanGoIntoDetails) {
        ViewForCell* self = this;
        selectGroupButton = MyUtilities::makeUIButtonInViewOfObjWithAction(
            this, this, [self](UIControl*) { self->selectGroupAction(); });
    }
}

std::string ViewForCell::accessibilityText() const {
    if (editing) return "";
    std::string text;
    auto add = [&text](const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text += " | ";
        text += part;
    };
    if (theContactWrapper_) {
        add(theContactWrapper_->sortAndDisplayName);
        if (auto line = groupsLineText(*theContactWrapper_)) add(line->substr(1));
        if (theContactWrapper_->checkedForGroup) add("\u2713");
    }
    if (typeOfCell == 6) {
        add(eventDateText());
        add(calendarName.value_or(""));
    }
    return text;
}

namespace {
// Puts `item` into `list` once when selected, takes every equal one out when not.
template <class T> void keepSelection(std::vector<T>& list, const T& item, bool selected) {
    const bool listed = std::find(list.begin(), list.end(), item) != list.end();
    if (selected && !listed) list.push_back(item);
    else if (!selected && listed) list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

void ViewForCell::selectContactAction() {
    contactSelected = !contactSelected;
    setNeedsDisplay();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !theContactWrapper_) return;
    const ABRecordID id = theContactWrapper_->personId;
    ContactList& selection = *app->selectedContacts;
    const bool listed = contactListNamesRecordID(selection, id);
    if (contactSelected && !listed) selection.push_back(id);
    else if (!contactSelected && listed) removeRecordIDFromContactList(selection, id);
}

void ViewForCell::selectEventAction() {
    eventSelected = !eventSelected;
    setNeedsDisplay();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && theEvent) keepSelection(app->selectedEvents, theEvent, eventSelected);
}

void ViewForCell::setSelectEventButtonImage() {
    layoutEventCheckButton();
    setNeedsDisplay();
}

void ViewForCell::selectGroupAction() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !theContactWrapper_) return;
    if (app->theUtilities->isPersonFromExchangeSource(theContactWrapper_->personId)) {
        UIAlertView::make(NSLocalizedString("Not Allowed!"), "", nullptr, NSLocalizedString("OK"))->show();
        return;
    }
    UINavigationController* nav =
        app->myAllContactsController ? app->myAllContactsController->navigationController() : nullptr;
    if (!nav) return;
    auto picker = std::make_shared<GroupTableViewController>();
    picker->init();
    picker->forSelectGroupOnly = true;
    picker->setTitle(NSLocalizedString("Group list"));
    picker->currentPersonId = theContactWrapper_->personId;
    nav->pushViewControllerAnimated(picker, true);
}

void ViewForCell::sendEmailAction() {}


// ---------------------------------------------------------------------------------------------
// The group mail's last steps

namespace {

// The text's pieces between the plain ",", empty ones left out.
std::vector<std::string> addressesOf(std::string_view part) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= part.size()) {
        const size_t end = part.find(',', start);
        const std::string_view piece = part.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty()) out.emplace_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

UINavigationController* groupsNavigationController() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app && app->theGroupViewController ? app->theGroupViewController->navigationController() : nullptr;
}

} // namespace

MailRecipients ViewForCell::recipientsFromString(const std::optional<std::string>& recipientString) {
    MailRecipients out;
    if (!recipientString) return out;
    const size_t head = recipientString->find("mailto:");
    if (head == std::string::npos) return out;
    const std::string_view tail = std::string_view(*recipientString).substr(head + 7);
    constexpr std::string_view cc = "?cc=", andBcc = "&bcc=", questionBcc = "?bcc=";
    if (const size_t bcc = tail.find(andBcc); bcc != std::string_view::npos) {
        const size_t ccAt = tail.find(cc);
        if (ccAt != std::string_view::npos && ccAt < bcc) {
            const size_t bccAfterCc = tail.find(andBcc, ccAt + cc.size());
            out.to = addressesOf(tail.substr(0, ccAt));
            out.cc = addressesOf(tail.substr(ccAt + cc.size(), bccAfterCc - ccAt - cc.size()));
            out.bcc = addressesOf(tail.substr(bccAfterCc + andBcc.size()));
        } else {
            // no Cc part: what comes before the marker is To, what follows it Bcc
            out.to = addressesOf(tail.substr(0, bcc));
            out.bcc = addressesOf(tail.substr(bcc + andBcc.size()));
        }
    } else if (const size_t at = tail.find(questionBcc); at != std::string_view::npos) {
        out.to = addressesOf(tail.substr(0, at));
        out.bcc = addressesOf(tail.substr(at + questionBcc.size()));
    } else if (const size_t at = tail.find(cc); at != std::string_view::npos) {
        out.to = addressesOf(tail.substr(0, at));
        out.cc = addressesOf(tail.substr(at + cc.size()));
    } else {
        out.to = addressesOf(tail);
    }
    return out;
}

std::string ViewForCell::mailtoLinkOfRecipients(const MailRecipients& recipients) {
    // Only letters, digits, "-._~" and "@" stand as they are: an address holding ",", "?",
    // "&", "=" or a line break stays one address of its own field.
    static const Ref<NSCharacterSet> allowed = NSCharacterSet::characterSetWithCharactersInString(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~@");
    auto joined = [](const std::vector<std::string>& list) {
        std::string out;
        for (const std::string& a : list) {
            if (!out.empty()) out += ',';
            out += NSString::stringByAddingPercentEncodingWithAllowedCharacters(a, *allowed).value_or("");
        }
        return out;
    };
    std::string link = "mailto:" + joined(recipients.to);
    char separator = '?';
    if (!recipients.cc.empty()) {
        link += std::string(1, separator) + "cc=" + joined(recipients.cc);
        separator = '&';
    }
    if (!recipients.bcc.empty()) link += std::string(1, separator) + "bcc=" + joined(recipients.bcc);
    return link;
}

void ViewForCell::prepareToLaunchMailComposerAndSignature(const std::optional<std::string>& recipientString,
                                                          const std::optional<std::string>& signature) {
    prepareToLaunchMailComposerWithRecipientsAndSignature(recipientsFromString(recipientString), signature);
}

void ViewForCell::prepareToLaunchMailComposerWithRecipientsAndSignature(const MailRecipients& recipients,
                                                                        const std::optional<std::string>& signature) {
    if (!NSClassFromString("MFMailComposeViewController")) {
        if (auto url = NSURL::URLWithString(mailtoLinkOfRecipients(recipients)))
            UIApplication::sharedApplication().openURL(*url);
        return;
    }
    if (!MFMailComposeViewController::canSendMail()) return;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    std::optional<std::vector<MailAttachmentEntry>> attachments;
    if (app && app->sendVcard) {
        const std::string library = QuillbookAppDelegate::applicationLibraryDirectory().value_or("");
        if (app->vCardToSeparateFiles) {
            attachments = app->theUtilities->readFilesAtPathWithExtension(library + "/vCard/", ".vcf");
        } else {
            bool isDirectory = false;
            const std::string path = library + "/vCard.vcf";
            NSFileManager& files = NSFileManager::defaultManager();
            if (files.fileExistsAtPathIsDirectory(path, &isDirectory) && !isDirectory)
                if (auto data = files.contentsAtPath(path))
                    attachments = std::vector<MailAttachmentEntry>{{std::move(*data), "vCard.vcf", std::nullopt}};
        }
    }
    displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignature(
        recipients.to, recipients.cc, recipients.bcc, attachments, std::nullopt, signature);
}

void ViewForCell::displayComposerSheetAndCcReceipientsAndBccRecipientsAndAttachementAndBodyTextAndSignature(
    const std::vector<std::string>& to, const std::vector<std::string>& cc, const std::vector<std::string>& bcc,
    const std::optional<std::vector<MailAttachmentEntry>>& attachments, const std::optional<std::string>& bodyText,
    const std::optional<std::string>& signature) {
    Ref<MFMailComposeViewController> composer = MFMailComposeViewController::make();
    UINavigationController* nav = groupsNavigationController();
    if (!composer || !nav) return;
    composer->mailComposeDelegate = this;
    if (!to.empty()) composer->setToRecipients(to);
    if (!cc.empty()) composer->setCcRecipients(cc);
    if (!bcc.empty()) composer->setBccRecipients(bcc);
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && app->sendVcard && attachments) {
        for (const MailAttachmentEntry& entry : *attachments)
            composer->addAttachmentDataMimeTypeFileName(entry.data, "application/vcf",
                                                        app->vCardToSeparateFiles ? entry.fileName : "vCard.vcf");
    }
    if (signature) composer->setMessageBodyIsHTML(bodyText.value_or("") + "\n\n" + *signature, false);
    // The row view is the composer's delegate: the composer keeps it alive until it closes.
    keepAliveWhileComposing_ = std::static_pointer_cast<ViewForCell>(weak_from_this().lock());
    nav->presentViewControllerAnimatedCompletion(composer, true);
    if (app) app->sendVcard = false;
}

void ViewForCell::displayComposerSheetAndCcReceipientsAndBccRecipients(const std::vector<std::string>& to,
                                                                       const std::vector<std::string>& cc,
                                                                       const std::vector<std::string>& bcc) {
    Ref<MFMailComposeViewController> composer = MFMailComposeViewController::make();
    UINavigationController* nav = groupsNavigationController();
    if (!composer || !nav) return;
    composer->mailComposeDelegate = this;
    if (!to.empty()) composer->setToRecipients(to);
    if (!cc.empty()) composer->setCcRecipients(cc);
    if (!bcc.empty()) composer->setBccRecipients(bcc);
    keepAliveWhileComposing_ = std::static_pointer_cast<ViewForCell>(weak_from_this().lock());
    nav->presentViewControllerAnimatedCompletion(composer, true);
}

void ViewForCell::mailComposeControllerDidFinishWithResultError(MFMailComposeViewController&, MFMailComposeResult,
                                                                const NSError*) {
    if (UINavigationController* nav = groupsNavigationController()) nav->dismissViewControllerAnimatedCompletion(true);
    keepAliveWhileComposing_.reset();
}

void ViewForCell::testMailComposer() { NSLog("testMailComposer called"); }
