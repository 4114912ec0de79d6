/*
 * Picks one of two bundled PDF guides by the screen's type and shows it once the view has loaded;
 * without the document or the web view, nothing is loaded.
 */
#include "Classes/duplicates/DuplicateInfoViewController.h"

#include "foundation/NSBundle.h"

std::string DuplicateInfoViewController::documentNameForType(const std::optional<std::string>& type) {
    // An unset type compares unequal to "remove", so it gives the merging guide.
    return type == "remove" ? "Removeinfo" : "Mergeinfo";
}

void DuplicateInfoViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    std::optional<std::string> path = NSBundle::mainBundle().pathForResourceOfType(documentNameForType(type), "pdf");
    if (path && webView) loadDocumentURLInView(NSURL::fileURLWithPath(*path), *webView);
}

void DuplicateInfoViewController::loadDocumentURLInView(const NSURL& url, UIWebView& view) {
    view.loadRequest(NSURLRequest::requestWithURL(url));
}
