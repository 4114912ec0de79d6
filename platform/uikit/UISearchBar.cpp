#include "uikit/UISearchBar.h"

UISearchBar::UISearchBar(CGRect frame) : UIView(frame) {
    if (frame.size.height == 0) setFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, 44));
}

void UISearchBar::setText(const std::string& text) {
    text_ = text;
    setNeedsDisplay();
}

void UISearchBar::setSelectedScopeButtonIndex(long index) {
    selectedScope_ = index;
    setNeedsDisplay();
}

void UISearchBar::setShowsCancelButtonAnimated(bool shows, bool) {
    showsCancelButton_ = shows;
    setNeedsDisplay();
}

CGSize UISearchBar::sizeThatFits(CGSize size) const {
    CGFloat h = 44;
    if (prompt) h += 30;
    if (isScopeBarVisible() && !scopeButtonTitles.empty()) h += 44;
    return CGSizeMake(size.width, h);
}

bool UISearchBar::becomeFirstResponder() {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (isFirstResponder()) return true;
    if (isHidden() || !userInteractionEnabled) return false;
    if (!askDelegate([&] { return !delegate || delegate->searchBarShouldBeginEditing(*this); })) return false;
    if (!UIResponder::becomeFirstResponder()) return false;
    setNeedsDisplay();
    // The search display comes up first, then the delegate hears editing began.
    if (observer_) observer_->searchBarDidBeginEditing(*this);
    if (delegate) delegate->searchBarTextDidBeginEditing(*this);
    return true;
}

bool UISearchBar::resignFirstResponder() {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (!isFirstResponder()) return true;
    if (!askDelegate([&] { return !delegate || delegate->searchBarShouldEndEditing(*this); })) return false;
    if (!UIResponder::resignFirstResponder()) return false;
    setNeedsDisplay();
    if (delegate) delegate->searchBarTextDidEndEditing(*this);
    return true;
}

void UISearchBar::changed() {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    setNeedsDisplay();
    if (delegate) delegate->searchBarTextDidChange(*this, text_);
    if (observer_) observer_->searchBarDidChangeText(*this);
}

void UISearchBar::replace(NSRange range, size_t byteStart, size_t byteLength, const std::string& with) {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (delegate && !delegate->searchBarShouldChangeTextInRangeReplacementText(*this, range, with)) return;
    text_.replace(byteStart, byteLength, with);
    changed();
}

void UISearchBar::insertText(const std::string& text) {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (!isFirstResponder() || text.empty()) return;
    if (text == "\n") {
        if (delegate) delegate->searchBarSearchButtonClicked(*this);
        return;
    }
    replace(NSMakeRange(utf16Length(text_), 0), text_.size(), 0, text);
}

void UISearchBar::deleteBackward() {
    if (!isFirstResponder() || text_.empty()) return;
    size_t start = 0;
    NSRange r = lastCharacterRange(text_, &start);
    replace(r, start, text_.size() - start, "");
}

bool UISearchBar::tapClearButton() {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (text_.empty()) return false;
    text_.clear();
    changed();
    return true;
}

bool UISearchBar::tapCancelButton() {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (!showsCancelButton_) return false;
    if (delegate) delegate->searchBarCancelButtonClicked(*this);
    if (observer_) observer_->searchBarDidCancel(*this);
    return true;
}

bool UISearchBar::tapSearchResultsButton() {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (!showsSearchResultsButton) return false;
    if (delegate) delegate->searchBarResultsListButtonClicked(*this);
    return true;
}

bool UISearchBar::tapBookmarkButton() {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (!showsBookmarkButton) return false;
    if (delegate) delegate->searchBarBookmarkButtonClicked(*this);
    return true;
}

bool UISearchBar::tapScopeButtonAtIndex(long index) {
    const auto keep = weak_from_this().lock(); // what it calls may let go of it
    if (!isScopeBarVisible() || index < 0 || index >= long(scopeButtonTitles.size())) return false;
    if (index == selectedScope_) return true;
    selectedScope_ = index;
    setNeedsDisplay();
    if (delegate) delegate->searchBarSelectedScopeButtonIndexDidChange(*this, index);
    if (observer_) observer_->searchBarDidChangeScope(*this);
    return true;
}
