/*
 * Shows alerts on the overlay stack and reports their life to a delegate. show() calls will
 * present, pushes the alert, focuses the first text field and calls did present. Both ways of
 * closing meet in dismiss(), which sends the clicked call for taps alone, then will dismiss, takes
 * the alert off the stack and sends did dismiss. The visible_ flag makes a repeated show or a late
 * dismissal do nothing. The prompt presenter at the end builds on the same path to answer the
 * device's own questions.
 */
#include "uikit/UIAlertView.h"
#include <map>
#include "foundation/Device.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UIScreen.h"
#include "uikit/UIViewController.h"
#include "uikit/UITextField.h"

UIAlertView::UIAlertView() : UIView(CGRectMake(20, 140, 280, 180)) {}

UIAlertView::UIAlertView(std::optional<std::string> t, std::optional<std::string> m, UIAlertViewDelegate* d,
                         std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : UIAlertView() {
    title = std::move(t);
    message = std::move(m);
    delegate = d;
    // Added before the others so that it gets the first number. Without a cancel title
    // cancelButtonIndex stays -1 and the other buttons take the numbers from the start.
    if (cancelButtonTitle) cancelButtonIndex = addButtonWithTitle(*cancelButtonTitle);
    for (auto& b : otherButtonTitles) addButtonWithTitle(b);
}

UIAlertView::~UIAlertView() = default;

long UIAlertView::firstOtherButtonIndex() const { return buttons_.firstExcept(cancelButtonIndex); }

// The delegate is asked just for the first other button of an alert with an input style. Other
// existing buttons are enabled, and an index that is no button counts as disabled.
bool UIAlertView::isButtonEnabledAtIndex(long index) {
    if (!buttons_.contains(index)) return false;
    if (style_ != UIAlertViewStyleDefault && index == firstOtherButtonIndex() && delegate)
        return delegate->alertViewShouldEnableFirstOtherButton(*this);
    return true;
}

// Builds the fields anew on each call, even for the same style, so typed text is lost and fields
// fetched earlier no longer belong to the alert.
void UIAlertView::setAlertViewStyle(UIAlertViewStyle style) {
    style_ = style;
    // Must come before the list is cleared, since the list is what tells the fields from the
    // alert's other subviews.
    for (auto& f : fields_) f->removeFromSuperview();
    fields_.clear();
    auto field = [&](bool secure, const std::string& placeholder) {
        auto f = std::make_shared<UITextField>(CGRectMake(12, 0, 256, 29));
        f->secureTextEntry = secure;
        f->placeholder = placeholder;
        f->borderStyle = UITextBorderStyleLine;
        addSubview(f);
        fields_.push_back(f);
    };
    switch (style) {
    case UIAlertViewStyleDefault: break;
    case UIAlertViewStyleSecureTextInput: field(true, ""); break;
    case UIAlertViewStylePlainTextInput: field(false, ""); break;
    case UIAlertViewStyleLoginAndPasswordInput:
        field(false, UIKitLocalizedString("Login"));
        field(true, UIKitLocalizedString("Password"));
        break;
    }
    // Sets the real positions; the y of 0 given at creation is a placeholder. The rows start at 80
    // and 115, 6 apart, and the second ends at 144 of the alert's 180.
    for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setFrame(CGRectMake(12, 80 + 35 * (CGFloat)i, 256, 29));
}

Ref<UITextField> UIAlertView::textFieldAtIndex(long index) const {
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index >= (long)fields_.size()) return nullptr;
    return fields_[(size_t)index];
}

void UIAlertView::show() {
    if (visible_) return;
    // The stack takes a shared pointer, so an alert on the stack or in a plain unique pointer is
    // refused here, before the delegate hears anything.
    Ref<UIView> self = weak_from_this().lock();
    if (!self) {
        NSLog("An alert must be made with std::make_shared to be shown");
        return;
    }
    if (delegate) delegate->willPresentAlertView(*this);
    CGRect screen = UIScreen::mainScreen().bounds();
    // Centers the alert on whole points: a screen of 320 by 480 gives x = 20 and y = 150.
    setFrame(CGRectMake(std::round((screen.size.width - 280) / 2), std::round((screen.size.height - 180) / 2), 280, 180));
    // Set before didPresentAlertView so that a delegate can dismiss the alert from there; during
    // willPresentAlertView a dismissal still does nothing.
    visible_ = true;
    UIOverlayStack::push(self);
    if (!fields_.empty()) fields_.front()->becomeFirstResponder();
    if (delegate) delegate->didPresentAlertView(*this);
}

void UIAlertView::tapButtonAtIndex(long index) { dismiss(index, true); }

void UIAlertView::dismissWithClickedButtonIndexAnimated(long buttonIndex, bool) { dismiss(buttonIndex, false); }

void UIAlertView::dismiss(long buttonIndex, bool clicked) {
    if (!visible_) return;
    // Leaving the overlay stack may release the last other reference to the alert, which is still
    // used for the did dismiss call.
    Ref<UIView> keep = weak_from_this().lock();
    // A delegate that is a screen may be released by its own answer (it dismisses itself); it
    // stays alive until the last of the three calls has reached it.
    std::shared_ptr<UIViewController> keepDelegate;
    // Delegates that are not view controllers get no such protection, so their owner has to keep
    // them alive through the dismissal.
    if (auto* screen = dynamic_cast<UIViewController*>(delegate)) keepDelegate = screen->weak_from_this().lock();
    if (clicked && delegate) delegate->alertViewClickedButtonAtIndex(*this, buttonIndex);
    // The delegate is read again before each call, so clearing it in the clicked call stops the
    // remaining ones.
    if (delegate) delegate->alertViewWillDismissWithButtonIndex(*this, buttonIndex);
    for (auto& f : fields_)
        if (f->isFirstResponder()) f->resignFirstResponder();
    // Cleared before the last call, so the delegate may show this same alert again from there.
    visible_ = false;
    UIOverlayStack::remove(this);
    if (delegate) delegate->alertViewDidDismissWithButtonIndex(*this, buttonIndex);
}

std::string UIAlertView::accessibilityText() const {
    std::string out = title.value_or("");
    if (message && !message->empty()) out += (out.empty() ? "" : "\n") + *message;
    return out;
}

namespace {
// Hands a prompt's answer back once its alert is gone; lives as long as its alert shows.
class PromptAnswer : public UIAlertViewDelegate {
public:
    explicit PromptAnswer(std::function<void(int)> done) : done_(std::move(done)) {}
    void alertViewDidDismissWithButtonIndex(UIAlertView& alert, long buttonIndex) override {
        // Taken out of the object first, so that running the callback does not depend on this
        // object still existing.
        auto done = std::move(done_);
        // Serves as a map key and is not dereferenced later, as the alert may be gone by the time
        // the posted erase runs.
        UIAlertView* key = &alert;
        // The answer object goes after the alert's last call has returned.
        NSRunLoop::mainRunLoop().post([key] { pending().erase(key); });
        if (done) done((int)buttonIndex);
    }
    // Owns the answers, because an alert holds its delegate as a plain pointer.
    static std::map<UIAlertView*, std::shared_ptr<PromptAnswer>>& pending() {
        static std::map<UIAlertView*, std::shared_ptr<PromptAnswer>> map;
        return map;
    }

private:
    std::function<void(int)> done_;
};
} // namespace

void UIAlertView::installAsPromptPresenter() {
    Device::current().setPromptPresenter([](const std::string& title, const std::string& message,
                                            const std::vector<std::string>& buttons, std::function<void(int)> done) {
        auto answer = std::make_shared<PromptAnswer>(std::move(done));
        // The platform's own prompt: its texts in the device's language.
        std::vector<std::string> shown;
        for (const std::string& b : buttons) shown.push_back(UIKitLocalizedString(b));
        // No cancel title is passed, so button numbers match positions in the prompt's list: of
        // two buttons, the second hands back 1.
        auto alert = UIAlertView::make(UIKitLocalizedString(title), UIKitLocalizedString(message), answer.get(),
                                       std::nullopt, shown);
        // Without this entry the answer would die when the lambda returns, leaving the alert with
        // a dangling delegate. It is stored before show(), since the key is the finished alert's
        // address.
        PromptAnswer::pending()[alert.get()] = answer;
        alert->show();
    });
}
