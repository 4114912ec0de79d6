#pragma once
// UIActivityViewController: the share sheet. The device offers Mail, Message and Copy (each
// unless excluded, Mail only with a mail account and Message only when texts can be sent).
// Mail and Message leave the shared text as a plain file in the device's Outbox; Copy puts
// it on the general pasteboard.
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>
#include "uikit/NSURL.h"
#include "uikit/UIViewController.h"

class UIImage;
class UIActivityViewController;

inline constexpr const char* UIActivityTypePostToFacebook = "uikit.activity.PostToFacebook";
inline constexpr const char* UIActivityTypePostToTwitter = "uikit.activity.PostToTwitter";
inline constexpr const char* UIActivityTypePostToWeibo = "uikit.activity.PostToWeibo";
inline constexpr const char* UIActivityTypeMessage = "uikit.activity.Message";
inline constexpr const char* UIActivityTypeMail = "uikit.activity.Mail";
inline constexpr const char* UIActivityTypePrint = "uikit.activity.Print";
inline constexpr const char* UIActivityTypeCopyToPasteboard = "uikit.activity.CopyToPasteboard";
inline constexpr const char* UIActivityTypeAssignToContact = "uikit.activity.AssignToContact";
inline constexpr const char* UIActivityTypeSaveToCameraRoll = "uikit.activity.SaveToCameraRoll";

// A shared value: text, an image or an address; monostate is "nothing" (nil).
using UIActivityItemValue = std::variant<std::monostate, std::string, Ref<UIImage>, NSURL>;

// An item that makes its value when an activity is chosen.
class UIActivityItemSource {
public:
    virtual ~UIActivityItemSource() = default;
    virtual UIActivityItemValue activityViewControllerPlaceholderItem(UIActivityViewController& controller) = 0;
    virtual UIActivityItemValue activityViewControllerItemForActivityType(UIActivityViewController& controller,
                                                                          const std::string& activityType) = 0;
    virtual std::string activityViewControllerSubjectForActivityType(UIActivityViewController&, const std::string&) {
        return "";
    }
};

// UIActivityItemProvider: an item source whose placeholder is given at creation.
class UIActivityItemProvider : public UIActivityItemSource {
public:
    explicit UIActivityItemProvider(UIActivityItemValue placeholder = std::string()) : placeholder_(std::move(placeholder)) {}
    UIActivityItemValue activityViewControllerPlaceholderItem(UIActivityViewController&) override { return placeholder_; }
    // The chosen activity while the item is asked for.
    const std::string& activityType() const { return activityType_; }
    void setActivityType(const std::string& t) { activityType_ = t; }

private:
    UIActivityItemValue placeholder_;
    std::string activityType_;
};

using UIActivityItem = std::variant<std::string, Ref<UIImage>, NSURL, Ref<UIActivityItemSource>>;

class UIActivityViewController : public UIViewController {
public:
    // initWithActivityItems:applicationActivities: (no application activities here).
    explicit UIActivityViewController(std::vector<UIActivityItem> items);
    static Ref<UIActivityViewController> withActivityItems(std::vector<UIActivityItem> items);

    const std::vector<UIActivityItem>& activityItems() const { return items_; }
    std::vector<std::string> excludedActivityTypes;
    std::function<void(const std::optional<std::string>& activityType, bool completed)> completionHandler;

    // The activities offered now, in order: (title, type): "Mail", "Message", "Copy".
    std::vector<std::pair<std::string, std::string>> offeredActivities() const;
    // A person picks an activity by its title, or "Cancel". False when it is not offered.
    bool chooseActivity(const std::string& title);

    void loadView() override;
    // The sheet rises over the lower part of the screen; the screen below stays in sight.
    CGRect presentedFrame() const override;
    bool coversPresentingScreen() const override { return false; }

private:
    std::string sharedText(const std::string& activityType);
    void finish(const std::optional<std::string>& activityType, bool completed);
    std::vector<UIActivityItem> items_;
};
