#pragma once
// The help screen of the duplicate tabs: the removal guide ("Removeinfo") when `type` is
// "remove", the merging guide ("Mergeinfo") otherwise, shown in a web view from the bundle.
#include <optional>
#include <string>
#include "foundation/Ref.h"
#include "uikit/NSURL.h"
#include "uikit/UIViewController.h"
#include "uikit/UIWebView.h"

class DuplicateInfoViewController : public UIViewController {
public:
    void viewDidLoad() override;
    // Loads a request for the file URL into the web view.
    void loadDocumentURLInView(const NSURL& url, UIWebView& view);
    // The bundle document the screen shows for `type`.
    static std::string documentNameForType(const std::optional<std::string>& type);

    std::optional<std::string> type;
    Ref<UIWebView> webView; // outlet of the interface file "DuplicateInfoViewController"
};
