#include "uikit/UIActivityViewController.h"
#include <algorithm>
#include <fstream>
#include "foundation/Device.h"
#include "foundation/NSLog.h"
#include "uikit/UIImage.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UIPasteboard.h"
#include "uikit/UIPopoverController.h"
#include "uikit/UIScreen.h"
#include "uikit/UIView.h"

UIActivityViewController::UIActivityViewController(std::vector<UIActivityItem> items) : items_(std::move(items)) {}

Ref<UIActivityViewController> UIActivityViewController::withActivityItems(std::vector<UIActivityItem> items) {
    auto c = std::make_shared<UIActivityViewController>(std::move(items));
    c->init();
    return c;
}

void UIActivityViewController::loadView() { setView(std::make_shared<UIView>(presentedFrame())); }

CGRect UIActivityViewController::presentedFrame() const {
    CGRect root = UIViewControllerRootFrame();
    CGFloat h = std::min<CGFloat>(260, root.size.height);
    return CGRectMake(root.origin.x, root.origin.y + root.size.height - h, root.size.width, h);
}

std::vector<std::pair<std::string, std::string>> UIActivityViewController::offeredActivities() const {
    std::vector<std::pair<std::string, std::string>> out;
    auto excluded = [&](const char* type) {
        return std::find(excludedActivityTypes.begin(), excludedActivityTypes.end(), type) != excludedActivityTypes.end();
    };
    const Device& device = Device::current();
    if (!excluded(UIActivityTypeMail) && device.hasMailAccount()) out.emplace_back(UIKitLocalizedString("Mail"), UIActivityTypeMail);
    if (!excluded(UIActivityTypeMessage) && device.canSendText()) out.emplace_back(UIKitLocalizedString("Message"), UIActivityTypeMessage);
    if (!excluded(UIActivityTypeCopyToPasteboard)) out.emplace_back(UIKitLocalizedString("Copy"), UIActivityTypeCopyToPasteboard);
    return out;
}

std::string UIActivityViewController::sharedText(const std::string& activityType) {
    std::string text;
    auto append = [&](const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text += "\n";
        text += part;
    };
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
            if (auto* provider = dynamic_cast<UIActivityItemProvider*>(src->get())) provider->setActivityType(activityType);
            appendValue((*src)->activityViewControllerItemForActivityType(*this, activityType));
        }
    }
    return text;
}

bool UIActivityViewController::chooseActivity(const std::string& title) {
    if (title == UIKitLocalizedString("Cancel")) {
        finish(std::nullopt, false);
        return true;
    }
    for (auto& [t, type] : offeredActivities()) {
        if (t != title) continue;
        std::string text = sharedText(type);
        if (type == UIActivityTypeCopyToPasteboard) {
            UIPasteboard::generalPasteboard().setString(text);
        } else {
            std::string path = Device::current().freeOutboxPath(type == UIActivityTypeMail ? "shared-mail" : "shared-message");
            std::ofstream out(path, std::ios::binary);
            out << text;
            if (!out) {
                NSLog("Could not write the shared text to " + path);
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
    Ref<UIViewController> keep = weak_from_this().lock();
    if (auto popover = UIPopoverController::popoverShowing(this)) popover->dismissPopoverAnimated(true);
    else if (presentingViewController()) dismissViewControllerAnimatedCompletion(true);
    if (completionHandler) completionHandler(activityType, completed);
}
