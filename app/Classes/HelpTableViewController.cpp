/*
 * Shows one bundled help document in a web view that fills the screen. When the view loads,
 * typeOfHelp is looked up in a fixed table, the resource found there is sought in the bundle, and
 * its file address goes to the web view. A miss at either step is logged and ends the method with
 * the page still empty. The screen is also the web view's delegate, so that failed loads are
 * logged too.
 */
#include "Classes/HelpTableViewController.h"

#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLog.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIScreen.h"

void HelpTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Help"));
}

std::optional<std::pair<std::string, std::string>> HelpTableViewController::resourceForTypeOfHelp(
    const std::string& key) {
    static const std::pair<const char*, std::pair<const char*, const char*>> table[] = {
        {"allContactsView", {"allContactsHelp", "html"}},
        {"groupviewhelp", {"groupviewhelp", "html"}},
        {"tandemGroupGeneralhelp", {"Guide and FAQ", "webarchive"}},
        {"almanacPackHelp", {"Guide and FAQ Almanac Pack", "webarchive"}},
    };
    // The match is exact, including upper and lower case: "groupviewhelp" is found,
    // "groupViewHelp" is not.
    for (const auto& [k, resource] : table)
        if (key == k) return std::make_pair(std::string(resource.first), std::string(resource.second));
    return std::nullopt;
}

std::optional<std::string> HelpTableViewController::documentPathForTypeOfHelp(const std::string& key) {
    auto resource = resourceForTypeOfHelp(key);
    if (!resource) return std::nullopt;
    return NSBundle::mainBundle().pathForResourceOfType(resource->first, resource->second);
}

void HelpTableViewController::cancelAction() { dismissViewControllerAnimatedCompletion(true); }

void HelpTableViewController::viewDidLoad() {
    HelpTableViewController* self = this;
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [self](UIBarButtonItem*) { self->cancelAction(); }, this));
    const CGRect frame = UIScreen::mainScreen().bounds();
    auto page = std::make_shared<UIView>(frame);
    page->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    // From here on the screen's view is this plain page and not a table.
    setView(page);
    webView = std::make_shared<UIWebView>(frame);
    webView->multipleTouchEnabled = true;
    webView->backgroundColor = UIColor::colorWithRedGreenBlueAlpha(0.578125, 0.578125, 0.578125, 0);
    webView->opaque = true;
    // Set before loadRequest, so that a failure is reported from the start of the load.
    webView->delegate = this;
    page->addSubview(webView);
    // The key is tested apart from the path because documentPathForTypeOfHelp gives nothing in
    // both cases, and the log tells them apart. This test also makes the dereference further down
    // valid.
    if (!resourceForTypeOfHelp(typeOfHelp)) {
        NSLog("Help: no document for the help key \"" + typeOfHelp + "\"");
        return;
    }
    auto path = documentPathForTypeOfHelp(typeOfHelp);
    if (!path) {
        const auto resource = *resourceForTypeOfHelp(typeOfHelp);
        NSLog("Help: the document \"" + resource.first + "." + resource.second + "\" is missing from the bundle");
        return;
    }
    webView->loadRequest(NSURLRequest::requestWithURL(NSURL::fileURLWithPath(*path)));
}

HelpTableViewController::~HelpTableViewController() {
    // webView is a shared reference and may outlive this screen, so the delegate is cleared to
    // keep it from calling a destroyed object. A delegate that someone else has set stays.
    if (webView && webView->delegate == this) webView->delegate = nullptr;
}

void HelpTableViewController::webViewDidFailLoadWithError(UIWebView& view, const NSError& error) {
    NSLog("Help: cannot show " + view.request().URL().path() + ": " + error.localizedDescription);
}

bool HelpTableViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return Device::current().idiom() == DeviceIdiom::Tablet || orientation == UIInterfaceOrientationPortrait;
}

long HelpTableViewController::tableViewNumberOfRowsInSection(UITableView&, long) { return 0; }
