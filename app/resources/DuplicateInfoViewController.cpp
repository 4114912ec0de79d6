// Interface of the duplicate tabs' help screen: a view filled by a web view that scales the
// document to fit, connected to the owner's webView.
#include "Classes/duplicates/DuplicateInfoViewController.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

UINibObjects buildDuplicateInfo(UIResponder* owner, const PlistValue&) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto view = std::make_shared<UIView>(frame);
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    web->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    web->scalesPageToFit = true;
    view->addSubview(web);
    if (auto* controller = dynamic_cast<DuplicateInfoViewController*>(owner)) {
        controller->setView(view);
        controller->webView = web;
    }
    return UINibObjects{view};
}

const UIInterfaceBuilderRegistration registration("DuplicateInfoViewController", buildDuplicateInfo);

} // namespace
