/*
 * Builds, places and draws a list row and answers its buttons. Setting a wrapper, a layout pass
 * and a drawing each run placeButtonsForKind, which picks the buttons by typeOfCell and moves them
 * inside the row; drawRect does so before the name, because nameWidth measures up to their frames.
 * A check button flips a flag on the row, asks for a redraw that changes its image, and brings the
 * app delegate's selection in line. The kind and the flags are plain fields: changing one shows
 * nothing until a redraw or layout follows, so callers set them before setContactWrapper.
 */
#include "Classes/contacts/ViewForCell.h"

#include <algorithm>
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/EmailOptionTableViewController.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/allContactsViewController.h"
#include "eventkit/EKEvent.h"
#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDateFormatter.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIFont.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIScreen.h"
#include "uikit/UIStringDrawing.h"

namespace {

CGFloat screenWidth() { return UIScreen::mainScreen().bounds().size.width; }

// The font shrinks as far as minSize to fit the width; only then is the tail cut. The null pointer
// means the size finally used is not asked for.
void drawShrinking(const std::string& text, CGPoint at, CGFloat width, const Ref<UIFont>& font, CGFloat minSize) {
    if (text.empty()) return;
    drawAtPointForWidthWithFontMinFontSizeActualFontSizeLineBreakModeBaselineAdjustment(
        text, at, width, font, minSize, nullptr, NSLineBreakByTruncatingTail, UIBaselineAdjustmentAlignBaselines);
}

// Keeps the font size and cuts the tail at once, unlike drawShrinking.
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
    // The button actions capture a plain pointer. The row owns its buttons, so a shared pointer in
    // them would form a cycle and keep the row alive; besides, no shared owner exists yet during
    // construction.
    ViewForCell* self = this;
    auto rounded = [&](void (ViewForCell::*action)(), const char* image, const char* title, CGFloat x) {
        auto b = MyUtilities::makeUIButtonInViewOfObjWithAction(
            this, this, [self, action](UIControl*) { (self->*action)(); });
        MyUtilities::layoutUIButtonAndImageAndTitleAndXAndY(b, image, NSLocalizedString(title), x, 2);
        // A title of a few letters fits the 56-point button.
        b->setFont(UIFont::boldSystemFontOfSize(13));
        return b;
    };
    // On a screen 320 wide, 0.7 gives x 224 and 0.5 gives 160. "Assign" and "Email" may share a
    // place because no row kind asks for both.
    selectGroupButton = rounded(&ViewForCell::selectGroupAction, "group11.png", "Assign", 0.7 * W);
    sendEmailButton = rounded(&ViewForCell::sendEmailAction, "sendemail.png", "Email", 0.7 * W);
    SMSButton = rounded(&ViewForCell::sendSMSAction, "sendsms.png", "SMS", 0.5 * W);
    // The two check buttons get no frame here; the layout methods give them frame and image before
    // they are added. With no title to read, they need an accessibility label.
    selectEventButton = MyUtilities::makeUIButtonInView_withoutButtonFrameOfObjWithAction(
        this, this, [self](UIControl*) { self->selectEventAction(); });
    selectEventButton->accessibilityLabel = "select event";
    selectContactButton = MyUtilities::makeUIButtonInView_withoutButtonFrameOfObjWithAction(
        this, this, [self](UIControl*) { self->selectContactAction(); });
    selectContactButton->accessibilityLabel = "select contact";
}

void ViewForCell::setContactWrapper(const Ref<ContactWrapper>& wrapper) {
    // The redraw below is not tied to this test: the same wrapper may be set again after the row's
    // flags have changed.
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

// Absent when toDisplayGroups is set or there are no groups. Groups "Family" and "Work" give "
// Family Work"; a group without a name adds just its blank. A returned line thus holds at least
// one character, which accessibilityText relies on when it drops the first.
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

// Runs on each layout and drawing, so a button already in the row is left where it is.
void ViewForCell::show(const Ref<UIButton>& button) {
    if (button->superview() != this) addSubview(button);
}

// Sets the wished frame, 36 wide; keepButtonsInside may then move it left, so it has to run
// afterwards.
void ViewForCell::layoutContactCheckButton(CGFloat x) {
    MyUtilities::layoutUIButtonAndUIImageWithInRect(
        selectContactButton, UIImage::imageNamed(contactSelected ? "checkblue.png" : "checkgrey.png"),
        CGRectMake(x, 2, 36, 35));
}

// The check covers x 0 to 36, and the event texts start at 37.5, just clear of it.
void ViewForCell::layoutEventCheckButton() {
    MyUtilities::layoutUIButtonAndUIImageWithInRect(
        selectEventButton, UIImage::imageNamed(eventSelected ? "checkblue.png" : "checkgrey.png"),
        CGRectMake(0, 2, 36, 35));
}

// The pairs must be listed from left to right, each with its wished x. In a row 250 wide, a
// 56-wide button wishing 224 goes to 190 (246 - 56); the next limit is 182, so a 36-wide check
// wishing 160 goes to 146. Wishes are passed in, not read from the frames, so repeated calls don't
// drift and a widened row gets its places back.
void ViewForCell::keepButtonsInside(std::initializer_list<std::pair<UIButton*, CGFloat>> buttons) {
    const CGFloat width = bounds().size.width;
    // A row not yet sized would pull all its buttons to 0; the wished places stay until a later
    // layout.
    if (width <= 0) return;
    // Right to left: the buttons' places, each at most where the room to its right allows.
    CGFloat limit = width - 4;
    for (auto it = std::rbegin(buttons); it != std::rend(buttons); ++it) {
        UIButton* b = it->first;
        CGRect f = b->frame();
        // The lower bound wins in a very narrow row: buttons may then overlap at 0 but do not
        // leave the row on the left.
        f.origin.x = std::max<CGFloat>(0, std::min(it->second, limit - f.size.width));
        b->setFrame(f);
        limit = f.origin.x - 8;
    }
}

// A changed row width arrives here, and the button places depend on it.
void ViewForCell::layoutSubviews() {
    UIView::layoutSubviews();
    placeButtonsForKind();
}

// Starts from the full 220 points and shortens the line for each visible button that crosses it,
// keeping a gap of 6. With bounds starting at 0 and a check button at 160, the name runs from 10
// to 154 and gets 144 points. It reads current frames, so the buttons must be placed first.
CGFloat ViewForCell::nameWidth() const {
    constexpr CGFloat kWidth = 220;
    if (!namesEndAtButtons) return kWidth;
    const CGFloat left = bounds().origin.x + 10;
    // The name's line: from y 8, one line of the 18-point font.
    const CGFloat top = 8, bottom = top + UIFont::systemFontOfSize(18)->lineHeight();
    CGFloat end = left + kWidth;
    for (const Ref<UIView>& v : subviews()) {
        if (v->isHidden() || !dynamic_cast<UIButton*>(v.get())) continue;
        const CGRect f = v->frame();
        // Passes over buttons wholly below or above the name's line, and those starting left of
        // the name, which cannot end it.
        if (f.origin.y >= bottom || CGRectGetMaxY(f) <= top || f.origin.x < left) continue;
        end = std::min(end, f.origin.x - 6);
    }
    // A button starting between 10 and 16 would make the width negative, as 10 - 6 - 10 = -6; it
    // becomes 0.
    return std::max<CGFloat>(0, end - left);
}

// Safe to repeat: each call sets frames and images anew from the current flags. Wished places come
// from the screen width, while keepButtonsInside works with the row's own width. Does nothing
// while editing.
void ViewForCell::placeButtonsForKind() {
    if (editing) return;
    const CGFloat W = screenWidth();
    switch (typeOfCell) {
    case 0:
        show(selectGroupButton);
        // The frame is laid out before keepButtonsInside, which needs the button's width to find
        // its place.
        layoutContactCheckButton(0.5 * W);
        show(selectContactButton);
        keepButtonsInside({{selectContactButton.get(), 0.5 * W}, {selectGroupButton.get(), 0.7 * W}});
        break;
    case 3:
        layoutContactCheckButton(0.75 * W);
        show(selectContactButton);
        keepButtonsInside({{selectContactButton.get(), 0.75 * W}});
        break;
    case 4:
        show(sendEmailButton);
        if (Device::current().canSendText()) {
            show(SMSButton);
            keepButtonsInside({{SMSButton.get(), 0.5 * W}, {sendEmailButton.get(), 0.7 * W}});
        } else {
            keepButtonsInside({{sendEmailButton.get(), 0.7 * W}});
        }
        break;
    case 1:
    case 2:
    case 5: break;
    case 6:
        // The image is kept up to date even while showSelectEventButton is off, so the button is
        // right once it is added.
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
    // Both colours turn white so that all texts stay readable on the cell's selection colour.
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

    // The buttons are in place first: the name ends where the first of them begins.
    placeButtonsForKind();
    if (theContactWrapper_) {
        firstColor->set();
        drawShrinking(theContactWrapper_->sortAndDisplayName, CGPointMake(x0 + 10, 8), nameWidth(), nameFont, 16);
        secondColor->set();
        if (auto line = groupsLineText(*theContactWrapper_))
            drawShrinking(*line, CGPointMake(x0 + 10, 34), 130, smallFont, 10);
    } else {
        secondColor->set();
    }
    const Ref<UIImage> image = theContactWrapper_ ? theContactWrapper_->image : nullptr;
    auto drawImage = [&] {
        // Centred vertically: an image 20 high in a row 44 high is drawn at y 12. Without an image
        // nothing is drawn.
        if (image) image->drawAtPoint(CGPointMake(x0 + 263, (b.size.height - image->size().height) / 2));
    };
    if (theContactWrapper_ && theContactWrapper_->checkedForGroup) drawImage();

    if (typeOfCell == 2 && contactPreSelected) drawImage();
    if (typeOfCell == 6) {
        secondColor->set();
        drawFixed(eventDateText(), CGPointMake(x0 + 37.5, 8), 320, smallFont);
        // Applies to the calendar name only, as the date is already drawn; without a calendar
        // colour the secondary colour stays in force.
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
    // A check the row's check button shows blue reads as the mark a drawn check reads as.
    const bool contactChecked = (typeOfCell == 0 || typeOfCell == 3) && contactSelected;
    if (theContactWrapper_) {
        add(theContactWrapper_->sortAndDisplayName);
        if (auto line = groupsLineText(*theContactWrapper_)) add(line->substr(1));
        // One mark stands for either kind of check, even when both apply.
        if (theContactWrapper_->checkedForGroup || contactChecked) add("\u2713");
    }
    if (typeOfCell == 6) {
        add(eventDateText());
        add(calendarName.value_or(""));
        if (showSelectEventButton && eventSelected) add("\u2713");
    }
    return text;
}

// The flag flips even without an app delegate or wrapper; only the shared selection then stays as
// it was.
void ViewForCell::selectContactAction() {
    contactSelected = !contactSelected;
    setNeedsDisplay();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !theContactWrapper_) return;
    const ABRecordID id = theContactWrapper_->personId;
    ContactList& selection = *app->selectedContacts;
    // The list is asked first because the row's flag may disagree with it: switching on a row
    // whose id is already listed adds no duplicate, and switching off an unlisted one removes
    // nothing.
    const bool listed = contactListNamesRecordID(selection, id);
    if (contactSelected && !listed) selection.push_back(id);
    else if (!contactSelected && listed) removeRecordIDFromContactList(selection, id);
}

void ViewForCell::selectEventAction() {
    eventSelected = !eventSelected;
    setNeedsDisplay();
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // The event is dereferenced for removal below, so a row without one stops here.
    if (!app || !theEvent) return;
    // By occurrence: the row's object may be a newer fetch of an event checked earlier.
    if (eventSelected) app->selectedEvents.add(theEvent);
    else app->selectedEvents.remove(*theEvent);
}

void ViewForCell::setSelectEventButtonImage() {
    // The check button is in place before the first drawing, so a touch finds it at once.
    if (typeOfCell == 6) placeButtonsForKind();
    // Needed despite the call above, which does nothing for other kinds or while editing.
    layoutEventCheckButton();
    setNeedsDisplay();
}

void ViewForCell::selectGroupAction() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !theContactWrapper_) return;
    // People from an Exchange source cannot be assigned to a group here; the alert replaces the
    // picker.
    if (app->theUtilities->isPersonFromExchangeSource(theContactWrapper_->personId)) {
        UIAlertView::make(NSLocalizedString("Not Allowed!"), "", nullptr, NSLocalizedString("OK"))->show();
        return;
    }
    UINavigationController* nav =
        app->myAllContactsController ? app->myAllContactsController->navigationController() : nullptr;
    if (!nav) return;
    auto picker = std::make_shared<GroupTableViewController>();
    picker->init();
    // The picker is told its mode and person before the push, since showing it may already load
    // its view.
    picker->forSelectGroupOnly = true;
    picker->setTitle(NSLocalizedString("Group list"));
    picker->currentPersonId = theContactWrapper_->personId;
    nav->pushViewControllerAnimated(picker, true);
}

void ViewForCell::sendEmailAction() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    UINavigationController* nav =
        app && app->theGroupViewController ? app->theGroupViewController->navigationController() : nullptr;
    if (!nav) return;
    auto sheet = std::make_shared<EmailOptionTableViewController>();
    sheet->initWithStyle(UITableViewStyleGrouped);
    // shared_from_this needs a row owned by a shared pointer and throws otherwise, whereas
    // weak_from_this().lock() would give null. The sheet hands its result to this row.
    sheet->theViewForCell = std::static_pointer_cast<ViewForCell>(shared_from_this());
    nav->presentViewControllerAnimatedCompletion(UINavigationController::withRootViewController(sheet), true);
}

