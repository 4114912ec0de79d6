#pragma once
// UISearchDisplayController: a search over a contents controller. While active it owns the
// search bar's Cancel button and scope bar, and once text is typed it shows its own results
// table over the contents, filled by the results data source and delegate (usually the same
// object as the contents table's; they tell the tables apart by pointer).
#include "uikit/UISearchBar.h"
#include "uikit/UITableView.h"

class UIViewController;
class UISearchDisplayController;

class UISearchDisplayDelegate {
public:
    virtual ~UISearchDisplayDelegate() = default;
    virtual void searchDisplayControllerWillBeginSearch(UISearchDisplayController& controller) { (void)controller; }
    virtual void searchDisplayControllerDidBeginSearch(UISearchDisplayController& controller) { (void)controller; }
    virtual void searchDisplayControllerWillEndSearch(UISearchDisplayController& controller) { (void)controller; }
    virtual void searchDisplayControllerDidEndSearch(UISearchDisplayController& controller) { (void)controller; }
    virtual void searchDisplayControllerDidLoadSearchResultsTableView(UISearchDisplayController& controller,
                                                                      UITableView& tableView) {
        (void)controller; (void)tableView;
    }
    virtual void searchDisplayControllerWillUnloadSearchResultsTableView(UISearchDisplayController& controller,
                                                                         UITableView& tableView) {
        (void)controller; (void)tableView;
    }
    virtual void searchDisplayControllerWillShowSearchResultsTableView(UISearchDisplayController& controller,
                                                                       UITableView& tableView) {
        (void)controller; (void)tableView;
    }
    virtual void searchDisplayControllerDidShowSearchResultsTableView(UISearchDisplayController& controller,
                                                                      UITableView& tableView) {
        (void)controller; (void)tableView;
    }
    virtual void searchDisplayControllerWillHideSearchResultsTableView(UISearchDisplayController& controller,
                                                                       UITableView& tableView) {
        (void)controller; (void)tableView;
    }
    virtual void searchDisplayControllerDidHideSearchResultsTableView(UISearchDisplayController& controller,
                                                                      UITableView& tableView) {
        (void)controller; (void)tableView;
    }
    // true: the results table reloads after the change.
    virtual bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController& controller,
                                                                         const std::string& searchString) {
        (void)controller; (void)searchString;
        return true;
    }
    virtual bool searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController& controller,
                                                                        long searchOption) {
        (void)controller; (void)searchOption;
        return true;
    }
};

class UISearchDisplayController : private UISearchBar::Observer {
public:
    UISearchDisplayController(const Ref<UISearchBar>& searchBar, UIViewController* contentsController);
    ~UISearchDisplayController() override;
    UISearchDisplayController(const UISearchDisplayController&) = delete;
    UISearchDisplayController& operator=(const UISearchDisplayController&) = delete;

    const Ref<UISearchBar>& searchBar() const { return searchBar_; }
    UIViewController* searchContentsController() const { return contentsController_; }
    // Made on first use; the delegate hears did-load then.
    const Ref<UITableView>& searchResultsTableView();

    UISearchDisplayDelegate* delegate = nullptr;
    UITableViewDataSource* searchResultsDataSource() const { return resultsDataSource_; }
    void setSearchResultsDataSource(UITableViewDataSource* dataSource);
    UITableViewDelegate* searchResultsDelegate() const { return resultsDelegate_; }
    void setSearchResultsDelegate(UITableViewDelegate* delegate);

    bool isActive() const { return active_; }
    void setActive(bool active) { setActiveAnimated(active, false); }
    void setActiveAnimated(bool active, bool animated);
    // The results table is on screen (active with text in the bar).
    bool isShowingSearchResultsTableView() const { return showingResults_; }

private:
    void searchBarDidBeginEditing(UISearchBar&) override;
    void searchBarDidChangeText(UISearchBar&) override;
    void searchBarDidChangeScope(UISearchBar&) override;
    void searchBarDidCancel(UISearchBar&) override;
    void updateResultsTable();
    void showResults(bool show);
    void takeResultsAway();

    Ref<UISearchBar> searchBar_;
    UIViewController* contentsController_;
    Ref<UITableView> resultsTable_;
    std::weak_ptr<UIView> companionOf_; // the list the results table is kept over
    UITableViewDataSource* resultsDataSource_ = nullptr;
    UITableViewDelegate* resultsDelegate_ = nullptr;
    bool active_ = false;
    bool showingResults_ = false;
};
