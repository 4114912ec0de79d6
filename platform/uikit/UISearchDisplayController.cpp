/*
 * Runs a search on behalf of a contents controller by listening to its search bar. Bar events
 * arrive through the private observer methods: editing starts the search, typing shows or hides
 * the results table, and Cancel ends it. The flag active_ says a search is on, while
 * showingResults_ says the table is up, which also needs text in the bar. Showing and hiding go
 * through showResults, which changes nothing when the state already matches, so callers may ask
 * repeatedly. The table is made once and reused by later searches.
 */
#include "uikit/UISearchDisplayController.h"
#include "uikit/UIViewController.h"

// The bar is shared, but the contents controller is a plain pointer that showResults follows
// later, so it must outlive its use here.
UISearchDisplayController::UISearchDisplayController(const Ref<UISearchBar>& searchBar,
                                                     UIViewController* contentsController)
    : searchBar_(searchBar), contentsController_(contentsController) {
    if (searchBar_) searchBar_->setObserver(this);
}

UISearchDisplayController::~UISearchDisplayController() {
    // The bar is shared and may live on after this object, so it must not keep a pointer to it.
    if (searchBar_) searchBar_->setObserver(nullptr);
    takeResultsAway();
}

// The results table out of the view tree, and no longer kept over the list, so that it does not
// come back when the list does.
void UISearchDisplayController::takeResultsAway() {
    // The weak pointer skips a contents view that is already gone, and the comparison leaves alone
    // a companion that someone else has set since.
    if (auto contents = companionOf_.lock())
        if (contents->companionView() == resultsTable_) contents->setCompanionView(nullptr);
    companionOf_.reset();
    // This also covers a table added directly inside the contents view, for which companionOf_ is
    // empty.
    if (resultsTable_ && resultsTable_->superview()) resultsTable_->removeFromSuperview();
}

const Ref<UITableView>& UISearchDisplayController::searchResultsTableView() {
    // The member is filled before the delegate is told, so a delegate that asks for the table
    // during did-load gets this one and no second table is made.
    if (!resultsTable_) {
        resultsTable_ = std::make_shared<UITableView>(CGRectZero, UITableViewStylePlain);
        resultsTable_->setDataSource(resultsDataSource_);
        resultsTable_->setDelegate(resultsDelegate_);
        resultsTable_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
        resultsTable_->resultsSearchBar = searchBar_;
        if (delegate) delegate->searchDisplayControllerDidLoadSearchResultsTableView(*this, *resultsTable_);
    }
    return resultsTable_;
}

// May be called before the table exists: the pointer is kept and handed over when the table is
// made.
void UISearchDisplayController::setSearchResultsDataSource(UITableViewDataSource* dataSource) {
    resultsDataSource_ = dataSource;
    if (resultsTable_) resultsTable_->setDataSource(dataSource);
}

void UISearchDisplayController::setSearchResultsDelegate(UITableViewDelegate* d) {
    resultsDelegate_ = d;
    if (resultsTable_) resultsTable_->setDelegate(d);
}

void UISearchDisplayController::setActiveAnimated(bool active, bool) {
    if (active_ == active) return;
    if (active) {
        if (delegate) delegate->searchDisplayControllerWillBeginSearch(*this);
        // Set before the bar is touched, so that a nested request to activate returns at the check
        // above.
        active_ = true;
        if (searchBar_) {
            searchBar_->setShowsCancelButtonAnimated(true, false);
            searchBar_->setScopeBarForced(true);
        }
        // Makes the table even when no text is typed yet, so on the first search the delegate
        // hears did-load before did-begin.
        searchResultsTableView();
        if (delegate) delegate->searchDisplayControllerDidBeginSearch(*this);
        // The bar may already hold text, in which case the results show at once.
        updateResultsTable();
    } else {
        if (delegate) delegate->searchDisplayControllerWillEndSearch(*this);
        // From here the text, scope and cancel callbacks return early, so whatever the bar reports
        // while it is being reset below cannot bring the table back.
        active_ = false;
        showResults(false);
        if (searchBar_) {
            searchBar_->setShowsCancelButtonAnimated(false, false);
            searchBar_->setScopeBarForced(false);
            searchBar_->resignFirstResponder();
        }
        if (delegate) delegate->searchDisplayControllerDidEndSearch(*this);
    }
}

// The results table covers the contents controller's view below the search bar, in that
// view's superview when it has one (a table's own subviews would scroll with it).
void UISearchDisplayController::showResults(bool show) {
    if (show == showingResults_) return;
    UITableView& table = *searchResultsTableView();
    if (show) {
        if (delegate) delegate->searchDisplayControllerWillShowSearchResultsTableView(*this, table);
        Ref<UIView> contents = contentsController_ ? contentsController_->viewIfLoaded() : nullptr;
        if (contents) {
            UIView* host = contents->superview() ? contents->superview() : contents.get();
            // The area must be in the host's coordinates: a view's frame is in those of its
            // superview, its bounds in its own.
            CGRect area = host == contents.get() ? contents->bounds() : contents->frame();
            auto root = [](const UIView* v) { while (v->superview()) v = v->superview(); return v; };
            // Converting the bar's rectangle means something only when both views hang in the same
            // tree, so their topmost ancestors are compared first.
            if (searchBar_ && root(searchBar_.get()) == root(host)) {
                CGFloat barBottom = CGRectGetMaxY(searchBar_->convertRectToView(searchBar_->bounds(), host));
                // Trims only when the bar's bottom edge falls inside the area. With an area from y
                // 0 to 460 and a bar ending at 44, the table gets y 44 and height 416; a bar
                // wholly above the area leaves it untouched.
                if (barBottom > area.origin.y && barBottom < CGRectGetMaxY(area)) {
                    area.size.height -= barBottom - area.origin.y;
                    area.origin.y = barBottom;
                }
            }
            table.setFrame(area);
            // Over the list in its superview, leaving and returning with it.
            if (host == contents.get()) host->addSubview(resultsTable_);
            else contents->setCompanionView(resultsTable_);
            // Remembered only when the table was set as a companion, so that takeResultsAway knows
            // whose companion to clear.
            companionOf_ = host == contents.get() ? std::weak_ptr<UIView>() : contents;
        }
        // Set before the reload and the did-show call, so code reached from them already sees the
        // table as showing.
        showingResults_ = true;
        table.reloadData();
        if (delegate) delegate->searchDisplayControllerDidShowSearchResultsTableView(*this, table);
    } else {
        if (delegate) delegate->searchDisplayControllerWillHideSearchResultsTableView(*this, table);
        takeResultsAway();
        showingResults_ = false;
        if (delegate) delegate->searchDisplayControllerDidHideSearchResultsTableView(*this, table);
    }
}

void UISearchDisplayController::updateResultsTable() {
    showResults(active_ && searchBar_ && !searchBar_->text().empty());
}

void UISearchDisplayController::searchBarDidBeginEditing(UISearchBar&) { setActiveAnimated(true, true); }

void UISearchDisplayController::searchBarDidChangeText(UISearchBar& bar) {
    if (!active_) return;
    // The delegate is asked on each change, but its answer counts only if the table was already
    // up. Going from "" to "a" shows the table, and showResults reloads it whatever the answer;
    // "a" to "ab" reloads only on true; "a" to "" hides it without a reload.
    bool reload = !delegate || delegate->searchDisplayControllerShouldReloadTableForSearchString(*this, bar.text());
    bool wasShowing = showingResults_;
    updateResultsTable();
    // Showing the table reloads it already.
    if (reload && showingResults_ && wasShowing) resultsTable_->reloadData();
}

// The scope has no say in whether the table shows, so a change can only reload a table that is
// already up.
void UISearchDisplayController::searchBarDidChangeScope(UISearchBar& bar) {
    if (!active_) return;
    bool reload = !delegate ||
                  delegate->searchDisplayControllerShouldReloadTableForSearchScope(*this, bar.selectedScopeButtonIndex());
    if (reload && showingResults_) resultsTable_->reloadData();
}

void UISearchDisplayController::searchBarDidCancel(UISearchBar& bar) {
    if (!active_) return;
    bar.setText("");
    setActiveAnimated(false, true);
}
