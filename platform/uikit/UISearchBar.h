#pragma once
// UISearchBar: a search field with optional prompt, scope buttons, and Cancel, results-list and
// bookmark buttons. It is first responder itself while text is typed into it.
#include <optional>
#include <string>
#include <vector>
#include "uikit/UIInterface.h"
#include "uikit/UIKeyInput.h"
#include "uikit/UIView.h"

class UISearchBar;

class UISearchBarDelegate {
public:
    virtual ~UISearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(UISearchBar& searchBar) { (void)searchBar; return true; }
    virtual void searchBarTextDidBeginEditing(UISearchBar& searchBar) { (void)searchBar; }
    virtual bool searchBarShouldEndEditing(UISearchBar& searchBar) { (void)searchBar; return true; }
    virtual void searchBarTextDidEndEditing(UISearchBar& searchBar) { (void)searchBar; }
    virtual void searchBarTextDidChange(UISearchBar& searchBar, const std::string& searchText) {
        (void)searchBar; (void)searchText;
    }
    virtual bool searchBarShouldChangeTextInRangeReplacementText(UISearchBar& searchBar, NSRange range,
                                                                 const std::string& text) {
        (void)searchBar; (void)range; (void)text;
        return true;
    }
    virtual void searchBarSearchButtonClicked(UISearchBar& searchBar) { (void)searchBar; }
    virtual void searchBarBookmarkButtonClicked(UISearchBar& searchBar) { (void)searchBar; }
    virtual void searchBarCancelButtonClicked(UISearchBar& searchBar) { (void)searchBar; }
    virtual void searchBarResultsListButtonClicked(UISearchBar& searchBar) { (void)searchBar; }
    virtual void searchBarSelectedScopeButtonIndexDidChange(UISearchBar& searchBar, long selectedScope) {
        (void)searchBar; (void)selectedScope;
    }
};

class UISearchBar : public UIView, public UIKeyInput {
public:
    explicit UISearchBar(CGRect frame = CGRectZero);

    // Setting the text from code tells no one.
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    std::string placeholder;
    std::optional<std::string> prompt;
    UIBarStyle barStyle = UIBarStyleDefault;
    Ref<UIColor> tintColor;
    bool translucent = false;
    UITextAutocorrectionType autocorrectionType = UITextAutocorrectionTypeDefault;
    UITextAutocapitalizationType autocapitalizationType = UITextAutocapitalizationTypeSentences;
    UIKeyboardType keyboardType = UIKeyboardTypeDefault;

    std::vector<std::string> scopeButtonTitles;
    long selectedScopeButtonIndex() const { return selectedScope_; }
    void setSelectedScopeButtonIndex(long index); // from code: tells no one
    bool showsScopeBar = false;
    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool shows) { setShowsCancelButtonAnimated(shows, false); }
    void setShowsCancelButtonAnimated(bool shows, bool animated);
    bool showsSearchResultsButton = false;
    bool searchResultsButtonSelected = false;
    bool showsBookmarkButton = false;
    // The scope bar shows now (asked for, or while a search display is active).
    bool isScopeBarVisible() const { return showsScopeBar || scopeBarForced_; }

    UISearchBarDelegate* delegate = nullptr;

    // 44 points, plus 30 for a prompt and 44 for a visible scope bar.
    CGSize sizeThatFits(CGSize size) const override;

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const { return isFirstResponder(); }

    // What a person does to the bar. Each returns false when the part is not shown.
    bool tap() { return becomeFirstResponder(); }       // into the field
    void insertText(const std::string& text) override; // "\n" is the Search key
    void deleteBackward() override;
    bool hasText() const override { return !text_.empty(); }
    bool tapClearButton();
    bool tapCancelButton();
    bool tapSearchResultsButton();
    bool tapBookmarkButton();
    bool tapScopeButtonAtIndex(long index);

    // A second listener that hears of the bar's events after the delegate (the search display
    // controller built over the bar).
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void searchBarDidBeginEditing(UISearchBar&) {}
        virtual void searchBarDidChangeText(UISearchBar&) {}
        virtual void searchBarDidChangeScope(UISearchBar&) {}
        virtual void searchBarDidCancel(UISearchBar&) {}
    };
    void setObserver(Observer* observer) { observer_ = observer; }
    void setScopeBarForced(bool forced) { scopeBarForced_ = forced; setNeedsDisplay(); }

    // The text, or the placeholder when empty.
    std::string accessibilityText() const override { return text_.empty() ? placeholder : text_; }

private:
    void replace(NSRange range, size_t byteStart, size_t byteLength, const std::string& with);
    void changed();
    std::string text_;
    long selectedScope_ = 0;
    bool showsCancelButton_ = false;
    bool scopeBarForced_ = false;
    Observer* observer_ = nullptr;
};
