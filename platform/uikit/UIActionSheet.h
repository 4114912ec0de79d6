#pragma once
// UIActionSheet: a choice of actions rising from the bottom of the screen (a popover on a
// tablet). Buttons are numbered as the platform does: the destructive button first, then the
// others in order, the cancel button last.
#include <optional>
#include <string>
#include <vector>
#include "uikit/UIButtonTitles.h"
#include "uikit/UIView.h"

class UIActionSheet;
class UITabBar;
class UIToolbar;
class UIBarButtonItem;

enum UIActionSheetStyle {
    UIActionSheetStyleAutomatic = -1,
    UIActionSheetStyleDefault = 0,
    UIActionSheetStyleBlackTranslucent = 2,
    UIActionSheetStyleBlackOpaque = 1,
};

class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) { (void)actionSheet; (void)buttonIndex; }
    // The system took the sheet away (not a button).
    virtual void actionSheetCancel(UIActionSheet& actionSheet) { (void)actionSheet; }
    virtual void willPresentActionSheet(UIActionSheet& actionSheet) { (void)actionSheet; }
    virtual void didPresentActionSheet(UIActionSheet& actionSheet) { (void)actionSheet; }
    virtual void actionSheetWillDismissWithButtonIndex(UIActionSheet& actionSheet, long buttonIndex) { (void)actionSheet; (void)buttonIndex; }
    virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet& actionSheet, long buttonIndex) { (void)actionSheet; (void)buttonIndex; }
};

class UIActionSheet : public UIView {
public:
    UIActionSheet();
    // initWithTitle:delegate:cancelButtonTitle:destructiveButtonTitle:otherButtonTitles:
    UIActionSheet(std::optional<std::string> title, UIActionSheetDelegate* delegate,
                  std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                  std::vector<std::string> otherButtonTitles = {});
    static Ref<UIActionSheet> make(std::optional<std::string> title, UIActionSheetDelegate* delegate,
                                   std::optional<std::string> cancelButtonTitle,
                                   std::optional<std::string> destructiveButtonTitle,
                                   std::vector<std::string> otherButtonTitles = {}) {
        return std::make_shared<UIActionSheet>(std::move(title), delegate, std::move(cancelButtonTitle),
                                               std::move(destructiveButtonTitle), std::move(otherButtonTitles));
    }
    ~UIActionSheet() override;

    std::optional<std::string> title;
    UIActionSheetDelegate* delegate = nullptr;
    UIActionSheetStyle actionSheetStyle = UIActionSheetStyleAutomatic;

    long addButtonWithTitle(const std::string& title) { return buttons_.add(title); }
    long numberOfButtons() const { return buttons_.count(); }
    std::string buttonTitleAtIndex(long index) const { return buttons_.at(index); }
    long cancelButtonIndex = -1;
    long destructiveButtonIndex = -1;
    long firstOtherButtonIndex() const;
    // On a tablet the sheet is a popover and shows no cancel button (a tap outside cancels).
    bool showsButtonAtIndex(long index) const;

    void showInView(UIView* view);
    void showFromTabBar(UITabBar* tabBar);
    void showFromToolbar(UIToolbar* toolbar);
    void showFromBarButtonItemAnimated(UIBarButtonItem* item, bool animated);
    void showFromRectInViewAnimated(CGRect rect, UIView* view, bool animated);
    bool isVisible() const { return visible_; }
    // Where the sheet was shown from ("view", "tab bar", "toolbar", "bar button", "rect").
    const std::string& anchor() const { return anchor_; }

    // A person tapped a button: clicked, then will and did dismiss.
    void tapButtonAtIndex(long index);
    void dismissWithClickedButtonIndexAnimated(long buttonIndex, bool animated);

    std::string accessibilityText() const override { return title.value_or(""); }

private:
    void showAnchored(const std::string& anchor);
    void dismiss(long buttonIndex, bool clicked);
    UIButtonTitles buttons_;
    bool visible_ = false;
    std::string anchor_;
};
