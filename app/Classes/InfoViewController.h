#pragma once
// The older information screen, which no tab or screen shows: a card whose flip side holds
// four buttons (other applications, a support mail, the maker's web page, recommending the
// application) under the product title, and whose front holds a notice. The mails go out as
// mail links. Its web view and address field are declared but never made, so a typed address
// loads nothing.
#include "uikit/UIButton.h"
#include "uikit/UILabel.h"
#include "uikit/UITextField.h"
#include "uikit/UITextView.h"
#include "uikit/UIViewController.h"
#include "uikit/UIWebView.h"

class InfoViewController : public UIViewController, public UITextFieldDelegate, public UIWebViewDelegate {
public:
    // Title "Help", tab image "questionmark.png".
    void init() override;

    Ref<UITextView> textView;
    Ref<UIView> containerView;
    Ref<UIView> mainView;
    Ref<UIView> flipToView;
    Ref<UIWebView> myWebView;
    Ref<UITextField> urlField;
    // The dark info button that turns the card; made, but placed in no view.
    Ref<UIButton> infoButton;
    // The product title label of the flip side.
    Ref<UILabel> titleLabel;

    static constexpr double kFlipDuration = 0.75;
    static constexpr CGFloat kButtonWidth = 220, kButtonHeight = 37;

    void loadView() override;
    void createAlternateFlipView();
    void flipAction();

    void viewOtherApps();
    void jumpToHomePage();
    void sendEmail();
    void sendEmailToFriend();

    bool textFieldShouldReturn(UITextField& textField) override;
    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView& webView, const NSURLRequest& request,
                                                          UIWebViewNavigationType navigationType) override;
    void webViewDidStartLoad(UIWebView& webView) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void webViewDidFailLoadWithError(UIWebView& webView, const NSError& error) override;

    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
};
