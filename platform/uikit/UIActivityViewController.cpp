/*
 * Builds the share sheet and carries out the choice made on it. loadView() turns the offered
 * activities and Cancel into buttons, and a tap hands the button's title to chooseActivity(). That
 * looks the title up in a fresh offer, gathers the items with sharedText(), sends the text to the
 * pasteboard or an Outbox file, and ends in finish(). The localized title is the link between
 * button and activity, so the titles must differ from one another in each language.
 */
#include "uikit/UIActivityViewController.h"
#include <algorithm>
#include "foundation/Device.h"
#include "foundation/NSLog.h"
#include "uikit/UIButton.h"
#include "uikit/UIColor.h"
#include "uikit/UIImage.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UIPasteboard.h"
#include "uikit/UIPopoverController.h"
#include "uikit/UIScreen.h"
#include "uikit/UIView.h"

namespace {
// The sheet: one button a row for each offered activity, then Cancel.
constexpr CGFloat kSheetHeight = 260, kSheetMargin = 16, kSheetButtonHeight = 44, kSheetButtonGap = 10;
} // namespace

UIActivityViewController::UIActivityViewController(std::vector<UIActivityItem> items) : items_(std::move(items)) {
    contentSizeForViewInPopover = CGSizeMake(320, kSheetHeight);
}

Ref<UIActivityViewController> UIActivityViewController::withActivityItems(std::vector<UIActivityItem> items) {
    // init() runs once the shared pointer exists; inside the constructor weak_from_this() would
    // still be empty.
    auto c = std::make_shared<UIActivityViewController>(std::move(items));
    c->init();
    return c;
}

// The sheet shows its choices as buttons, so that a person sees them and can tap them.
void UIActivityViewController::loadView() {
    CGRect frame = presentedFrame();
    auto sheet = std::make_shared<UIView>(frame);
    sheet->backgroundColor = UIColor::colorWithRedGreenBlueAlpha(0.16, 0.18, 0.22, 0.94);
    std::vector<std::string> titles;
    for (auto& offered : offeredActivities()) titles.push_back(offered.first);
    titles.push_back(UIKitLocalizedString("Cancel"));
    // The buttons belong to the sheet and the sheet to this controller, so a strong pointer in
    // their actions would form a cycle and keep all of them alive.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // With three activities and Cancel the rows start at 16, 70, 124 and 178, and the last ends at
    // 222, inside the 260 of the sheet. A fifth row would end at 276, so another activity needs a
    // taller sheet.
    CGFloat y = kSheetMargin;
    for (const auto& title : titles) {
        auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setFrame(CGRectMake(kSheetMargin, y, frame.size.width - 2 * kSheetMargin, kSheetButtonHeight));
        button->autoresizingMask = UIViewAutoresizingFlexibleWidth;
        button->setTitleForState(title, UIControlStateNormal);
        button->addTargetActionForControlEvents(
            this,
            [weak, title](UIControl*) {
                // The locked pointer also keeps the controller alive while chooseActivity()
                // dismisses it. The static cast holds because the weak pointer was taken from this
                // very object.
                if (auto self = std::static_pointer_cast<UIActivityViewController>(weak.lock())) self->chooseActivity(title);
            },
            UIControlEventTouchUpInside);
        sheet->addSubview(button);
        y += kSheetButtonHeight + kSheetButtonGap;
    }
    setView(sheet);
}

// Anchors the sheet to the bottom edge: a root frame of 320 by 480 at the origin gives y = 220 and
// height 260. A root lower than 260 is filled from its top.
CGRect UIActivityViewController::presentedFrame() const {
    CGRect root = UIViewControllerRootFrame();
    CGFloat h = std::min<CGFloat>(kSheetHeight, root.size.height);
    return CGRectMake(root.origin.x, root.origin.y + root.size.height - h, root.size.width, h);
}

std::vector<std::pair<std::string, std::string>> UIActivityViewController::offeredActivities() const {
    std::vector<std::pair<std::string, std::string>> out;
    auto excluded = [&](const char* type) {
        // The list holds std::string, so this compares the characters and not the pointers.
        return std::find(excludedActivityTypes.begin(), excludedActivityTypes.end(), type) != excludedActivityTypes.end();
    };
    const Device& device = Device::current();
    if (!excluded(UIActivityTypeMail) && device.hasMailAccount()) out.emplace_back(UIKitLocalizedString("Mail"), UIActivityTypeMail);
    if (!excluded(UIActivityTypeMessage) && device.canSendText()) out.emplace_back(UIKitLocalizedString("Message"), UIActivityTypeMessage);
    if (!excluded(UIActivityTypeCopyToPasteboard)) out.emplace_back(UIKitLocalizedString("Copy"), UIActivityTypeCopyToPasteboard);
    return out;
}

// Joins the items' values with line breaks, without blank lines for empty ones: "a", "" and "b"
// give "a", a break, then "b". The result is empty when no item yields text.
std::string UIActivityViewController::sharedText(const std::string& activityType) {
    std::string text;
    auto append = [&](const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text += "\n";
        text += part;
    };
    // Images become a text marker with their name, or "attached" when they have none. Null images
    // and a monostate value add nothing, and for Copy the image markers are left out.
    auto appendValue = [&](const UIActivityItemValue& v) {
        if (auto* s = std::get_if<std::string>(&v)) append(*s);
        else if (auto* u = std::get_if<NSURL>(&v)) append(u->absoluteString());
        else if (auto* i = std::get_if<Ref<UIImage>>(&v); i && *i && activityType != UIActivityTypeCopyToPasteboard)
            append("[image " + ((*i)->name().empty() ? std::string("attached") : (*i)->name()) + "]");
    };
    for (auto& item : items_) {
        if (auto* s = std::get_if<std::string>(&item)) appendValue(*s);
        else if (auto* i = std::get_if<Ref<UIImage>>(&item)) appendValue(*i);
        else if (auto* u = std::get_if<NSURL>(&item)) appendValue(*u);
        else if (auto* src = std::get_if<Ref<UIActivityItemSource>>(&item); src && *src) {
            // The provider must learn the activity before it is asked for its value, because its
            // own code may read activityType() while making it.
            if (auto* provider = dynamic_cast<UIActivityItemProvider*>(src->get())) provider->setActivityType(activityType);
            appendValue((*src)->activityViewControllerItemForActivityType(*this, activityType));
        }
    }
    return text;
}

// The result tells whether the title was recognized, not whether sharing worked: a failed write
// still returns true and reports the failure through the completion handler.
bool UIActivityViewController::chooseActivity(const std::string& title) {
    if (title == UIKitLocalizedString("Cancel")) {
        finish(std::nullopt, false);
        return true;
    }
    // The offer is worked out again here, so a title whose activity has become unavailable since
    // the sheet was built is not found and the sheet stays open.
    for (auto& [t, type] : offeredActivities()) {
        if (t != title) continue;
        std::string text = sharedText(type);
        if (type == UIActivityTypeCopyToPasteboard) {
            UIPasteboard::generalPasteboard().setString(text);
        } else {
            // A new file under a free number: another run sharing at the same moment takes the
            // next one instead of writing over this one.
            NSError error;
            if (!Device::current().writeNewOutboxFile(type == UIActivityTypeMail ? "shared-mail" : "shared-message",
                                                      ".txt", text, "", &error)) {
                NSLog("Could not write the shared text: " + error.localizedDescription);
                // The handler gets the activity type with false here, which tells a failed share
                // from Cancel, where the type is empty.
                finish(type, false);
                return true;
            }
        }
        finish(type, true);
        return true;
    }
    return false;
}

void UIActivityViewController::finish(const std::optional<std::string>& activityType, bool completed) {
    // Dismissing may drop the last other reference to this controller, and completionHandler is
    // still read afterwards.
    Ref<UIViewController> keep = weak_from_this().lock();
    // A popover showing this controller has to be closed through the popover; the modal dismissal
    // is for a controller that was presented. The handler runs after either one.
    if (auto popover = UIPopoverController::popoverShowing(this)) popover->dismissPopoverAnimated(true);
    else if (presentingViewController()) dismissViewControllerAnimatedCompletion(true);
    if (completionHandler) completionHandler(activityType, completed);
}
