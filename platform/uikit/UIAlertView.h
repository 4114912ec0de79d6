#pragma once
// UIAlertView: a title, a message and buttons over the screen. Buttons are numbered as the
// platform does: the cancel button first (0) when there is one, then the others in order.
#include <optional>
#include <string>
#include <vector>
#include "uikit/UIButtonTitles.h"
#include "uikit/UIView.h"

class UIAlertView;
class UITextField;

enum UIAlertViewStyle {
    UIAlertViewStyleDefault = 0,
    UIAlertViewStyleSecureTextInput,
    UIAlertViewStylePlainTextInput,
    UIAlertViewStyleLoginAndPasswordInput,
};

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) { (void)alertView; (void)buttonIndex; }
    // The system took the alert away (not a button).
    virtual void alertViewCancel(UIAlertView& alertView) { (void)alertView; }
    virtual void willPresentAlertView(UIAlertView& alertView) { (void)alertView; }
    virtual void didPresentAlertView(UIAlertView& alertView) { (void)alertView; }
    virtual void alertViewWillDismissWithButtonIndex(UIAlertView& alertView, long buttonIndex) { (void)alertView; (void)buttonIndex; }
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView& alertView, long buttonIndex) { (void)alertView; (void)buttonIndex; }
    // Asked for the input styles while text is typed: false disables the first other button.
    virtual bool alertViewShouldEnableFirstOtherButton(UIAlertView& alertView) { (void)alertView; return true; }
};

class UIAlertView : public UIView {
public:
    UIAlertView();
    // initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:
    UIAlertView(std::optional<std::string> title, std::optional<std::string> message, UIAlertViewDelegate* delegate,
                std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
    static Ref<UIAlertView> make(std::optional<std::string> title, std::optional<std::string> message,
                                 UIAlertViewDelegate* delegate, std::optional<std::string> cancelButtonTitle,
                                 std::vector<std::string> otherButtonTitles = {}) {
        return std::make_shared<UIAlertView>(std::move(title), std::move(message), delegate,
                                             std::move(cancelButtonTitle), std::move(otherButtonTitles));
    }
    ~UIAlertView() override;

    std::optional<std::string> title;
    std::optional<std::string> message;
    UIAlertViewDelegate* delegate = nullptr;

    // Returns the new button's index.
    long addButtonWithTitle(const std::string& title) { return buttons_.add(title); }
    long numberOfButtons() const { return buttons_.count(); }
    // Empty for an index that is not a button.
    std::string buttonTitleAtIndex(long index) const { return buttons_.at(index); }
    long cancelButtonIndex = -1;
    long firstOtherButtonIndex() const;
    // The first other button is disabled while the delegate says so (input styles).
    bool isButtonEnabledAtIndex(long index);

    UIAlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(UIAlertViewStyle style);
    // The alert's text fields: one for the plain and secure styles, two for login and
    // password; null for an index the style has no field for.
    Ref<UITextField> textFieldAtIndex(long index) const;

    // Puts the alert on top of the screen (a stack: the newest alert is the one on top).
    void show();
    bool isVisible() const { return visible_; }
    // A person tapped a button: clicked, then will and did dismiss.
    void tapButtonAtIndex(long index);
    // From code: will and did dismiss, no clicked call.
    void dismissWithClickedButtonIndexAnimated(long buttonIndex, bool animated);

    std::string accessibilityText() const override;

    // Shows the platform's own prompts (the device's access questions) as alerts: buttons in
    // the prompt's order, the chosen index handed back.
    static void installAsPromptPresenter();

private:
    void dismiss(long buttonIndex, bool clicked);
    UIButtonTitles buttons_;
    UIAlertViewStyle style_ = UIAlertViewStyleDefault;
    std::vector<Ref<UITextField>> fields_;
    bool visible_ = false;
};
