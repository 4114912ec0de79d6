#pragma once
// The help-document screen: one document of the application bundle in a web view, chosen by
// a help key; Cancel closes it. A key without a document, a document missing from the bundle
// or one the web view cannot read (a web archive that is no property list or holds no main
// resource) shows an empty page and is logged.
#include <optional>
#include <string>
#include "uikit/UITableViewController.h"
#include "uikit/UIWebView.h"

class HelpTableViewController : public UITableViewController, public UIWebViewDelegate {
public:
    // Sets the title "Help".
    void initWithStyle(UITableViewStyle style) override;

    // The help key; set before the view loads.
    std::string typeOfHelp;
    Ref<UIWebView> webView;

    // The bundle resource (name and type) of a help key; none for an unknown key.
    static std::optional<std::pair<std::string, std::string>> resourceForTypeOfHelp(const std::string& key);
    // The file the key's document is in; none when the key is unknown or the file missing.
    static std::optional<std::string> documentPathForTypeOfHelp(const std::string& key);

    void cancelAction();
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;

    void webViewDidFailLoadWithError(UIWebView& webView, const NSError& error) override;

    ~HelpTableViewController() override;
};
