/*
 * Drives a UIKit screen from code and reads it back as text. screenText walks the key window
 * through describeTree, while the actions look up their target in the flat list from visibleViews,
 * check that nothing blocks or covers it, and then call the same tap or edit entry points the
 * controls offer. Most actions clear the application's notices first, so a later dump shows what
 * came after. The state they share is the application's own: key window, overlay stack, open
 * popovers and first responder. Failures found on screen carry the current dump with them.
 */
#include "uikit/UIAutomation.h"
#include "uikit/UIRenderer.h"
#include <algorithm>
#include <functional>
#include <sstream>
#include "foundation/NSRunLoop.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIActivityIndicatorView.h"
#include "uikit/UIActivityViewController.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIApplication.h"
#include "uikit/UIButton.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIDevice.h"
#include "uikit/UIGestureRecognizer.h"
#include "uikit/UIImageView.h"
#include "uikit/UIKeyInput.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UILabel.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UIPinchGestureRecognizer.h"
#include "uikit/UIPickerView.h"
#include "uikit/UIPopoverController.h"
#include "uikit/UIProgressView.h"
#include "uikit/UISearchBar.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UISwitch.h"
#include "uikit/UITabBarController.h"
#include "uikit/UITapGestureRecognizer.h"
#include "uikit/UITableView.h"
#include "uikit/UITableViewController.h"
#include "uikit/UITextField.h"
#include "uikit/UITextView.h"
#include "uikit/UIToolbar.h"
#include "uikit/UIWebView.h"
#include "uikit/UIWindow.h"

namespace {

// Climbs from the view to its outermost ancestor, because one hidden or nearly transparent
// ancestor is enough to hide it. A view that hangs in no window still passes, so callers that care
// also test window(). A null view passes too, as the loop never runs.
bool showsOnScreen(const UIView* v) {
    for (; v; v = v->superview())
        if (v->isHidden() || v->alpha < 0.01) return false;
    return true;
}

// Alerts and sheets are read by describeOverlay from the overlay stack. The tree walkers use this
// test to skip them, otherwise their texts and buttons would turn up among the screen's own.
bool isOverlay(const UIView* v) {
    return dynamic_cast<const UIAlertView*>(v) || dynamic_cast<const UIActionSheet*>(v);
}

// The window's visible views in drawing order (back to front), overlays left out.
void collectVisible(UIView* v, std::vector<UIView*>& out) {
    // Returning here drops the whole subtree, so the children of a hidden view are never looked
    // at. Each alpha is judged alone and not multiplied down the tree: a view of 0.05 inside
    // another of 0.05 is still collected.
    if (v->isHidden() || v->alpha < 0.01 || isOverlay(v)) return;
    // A parent goes in before its children and a sibling before those drawn over it. Callers rely
    // on this: back() or a reverse walk finds the frontmost match.
    out.push_back(v);
    // A table's own views: its header, the cells that show, its footer.
    if (auto* table = dynamic_cast<UITableView*>(v)) {
        // The header, cells and footer are asked of the table itself instead of being found among
        // its subviews.
        if (table->tableHeaderView()) collectVisible(table->tableHeaderView().get(), out);
        for (auto& cell : table->visibleCells()) collectVisible(cell.get(), out);
        if (table->tableFooterView()) collectVisible(table->tableFooterView().get(), out);
        // Wheels and tool bars a screen placed over its table.
        for (auto& s : table->subviews())
            if (dynamic_cast<UIPickerView*>(s.get()) || dynamic_cast<UIDatePicker*>(s.get()) ||
                dynamic_cast<UIToolbar*>(s.get()))
                collectVisible(s.get(), out);
        // Stops before the general walk over subviews, which would collect the cells and the
        // picked tool bars a second time if they hang there.
        return;
    }
    // This runs before the bar and cell cases below, so what already hangs under the view is in
    // the list by then and the descendant tests there only add the rest.
    for (auto& s : v->subviews()) collectVisible(s.get(), out);
    // The custom views of bar items (a segmented control as a bar button), wherever the bar
    // keeps them.
    std::vector<Ref<UIView>> extra;
    // Only the top item's views are taken, since the items beneath it on the bar's stack are not
    // the ones showing.
    if (auto* bar = dynamic_cast<UINavigationBar*>(v)) {
        if (auto top = bar->topItem()) {
            if (top->titleView) extra.push_back(top->titleView);
            for (auto* list : {&top->leftBarButtonItems, &top->rightBarButtonItems})
                for (auto& i : *list)
                    if (i->customView) extra.push_back(i->customView);
        }
    } else if (auto* tb = dynamic_cast<UIToolbar*>(v)) {
        for (auto& i : tb->items())
            if (i->customView) extra.push_back(i->customView);
    }
    // A custom view that already hangs under the bar was collected by the subview loop above.
    // Without the descendant test it would appear twice, and a button in it would be found twice.
    for (auto& e : extra)
        if (!e->isDescendantOfView(v)) collectVisible(e.get(), out);
    // A cell's content and accessory, wherever the cell keeps them.
    if (auto* cell = dynamic_cast<UITableViewCell*>(v)) {
        // The same guard against duplicates as for bar items: a part is added only when the
        // subview walk could not have met it. Either part may be null, the accessory for instance.
        for (const Ref<UIView>& part : {cell->contentView(), cell->currentAccessoryView()})
            if (part && !part->isDescendantOfView(cell)) collectVisible(part.get(), out);
    }
}

// Every view of the window, shown or not (to tell "hidden" from "not there").
void collectAll(UIView* v, std::vector<UIView*>& out) {
    // Takes hidden and transparent views as well and makes no special case for tables or bars, so
    // it sees plain subviews and nothing kept elsewhere.
    out.push_back(v);
    for (auto& s : v->subviews()) collectAll(s.get(), out);
}

// tapButton asks this after its search among visible buttons has failed. The answer changes only
// the wording of the failure, from "there is no button" to "the button is hidden".
bool hiddenButtonTitled(const std::string& title) {
    auto window = UIWindow::keyWindow();
    if (!window) return false;
    std::vector<UIView*> all;
    collectAll(window.get(), all);
    for (UIView* v : all)
        if (auto* b = dynamic_cast<UIButton*>(v))
            if (b->accessibilityText() == title && !showsOnScreen(b)) return true;
    return false;
}

// The window itself is not in the list, only what hangs under it, and the list is empty without a
// key window or with a hidden one. The pointers own nothing, so look views up afresh after an
// action that may rebuild the tree.
std::vector<UIView*> visibleViews() {
    std::vector<UIView*> out;
    auto window = UIWindow::keyWindow();
    if (window && !window->isHidden())
        for (auto& s : window->subviews()) collectVisible(s.get(), out);
    return out;
}

// Keeps the back-to-front order of visibleViews. The cast also accepts subclasses, so asking for a
// base class returns views of its derived kinds too.
template <class T> std::vector<T*> visibleOfKind() {
    std::vector<T*> out;
    for (UIView* v : visibleViews())
        if (auto* t = dynamic_cast<T*>(v)) out.push_back(t);
    return out;
}

// The view a touch at the centre of `v` reaches, or null.
UIView* viewUnderCentre(UIView* v) {
    // Takes the middle of the bounds, converts it to window coordinates (the null target) and asks
    // the window which view would get the touch. The bounds' origin counts: a view scrolled to y
    // 100 with height 400 is tried at y 300 of its own coordinates. The answer may be a view
    // unrelated to `v` when something lies over it.
    auto window = UIWindow::keyWindow();
    if (!window) return nullptr;
    CGRect b = v->bounds();
    CGPoint p = v->convertPointToView(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
    return window->hitTestWithEvent(p);
}

// A touch that lands on `v`, inside it, or (when `v` takes no touches itself, a label say)
// on a view that holds it.
bool reachesOrPassesThrough(UIView* hit, UIView* v) {
    // The last case is what lets a label work: it takes no touch, so the hit test answers with the
    // view around it. A hit in a different branch of the tree means that `v` is covered at that
    // point. A null hit fails.
    return hit && (hit == v || hit->isDescendantOfView(v) || v->isDescendantOfView(hit));
}

// Stricter than reachesOrPassesThrough: a hit on an ancestor does not count. It is meant for
// things that must take the touch themselves, such as a button or a tab bar.
bool touchReaches(UIView* v) {
    UIView* hit = viewUnderCentre(v);
    return hit && (hit == v || hit->isDescendantOfView(v));
}

// Gives the suffix that follows a row's text in the dump. A custom accessory view wins over the
// accessory type, so the type is looked at only when there is no such view.
std::string accessoryMark(UITableViewCell& cell) {
    if (auto av = cell.currentAccessoryView()) {
        // A switch reads by its state, because its position is what a reader of the row wants to
        // know and setSwitch can change.
        if (auto* sw = dynamic_cast<UISwitch*>(av.get())) return sw->isOn() ? " [ON]" : " [OFF]";
        std::string t = av->accessibilityText();
        // A custom accessory without text adds nothing, so the dump shows no empty brackets.
        return t.empty() ? "" : " [" + t + "]";
    }
    switch (cell.currentAccessoryType()) {
    case UITableViewCellAccessoryDisclosureIndicator: return " >";
    case UITableViewCellAccessoryDetailDisclosureButton: return " (>)";
    case UITableViewCellAccessoryCheckmark: return " \u2713";
    default: return "";
    }
}

// A row reads on one line of the dump: a text of several lines (an address) has its lines
// joined by commas.
std::string onOneLine(std::string t) {
    // Breaks at the very start or end leave nothing behind, since a comma is written only between
    // text and what follows. "1 Main St\r\nTown\n" gives "1 Main St, Town": the '\r' is skipped,
    // the first '\n' writes ", " and the last one has no character after it.
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        // A Windows line end counts as one break: the '\r' is dropped here and the '\n' after it
        // writes the comma. A lone '\r' is a break in its own right.
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;
        if (t[i] == '\n' || t[i] == '\r') {
            if (!out.empty() && i + 1 < t.size()) out += ", ";
        } else {
            out += t[i];
        }
    }
    return out;
}

// Prefers the cell's own accessibility text and falls back to the visible texts in its content
// view, joined by " | ". A cell with neither gives an empty string, and its row then shows just
// its number and marks.
std::string cellText(UITableViewCell& cell) {
    std::string t = onOneLine(cell.accessibilityText());
    if (!t.empty()) return t;
    // A cell that draws its own content: the texts inside its content view.
    std::vector<UIView*> inside;
    collectVisible(cell.contentView().get(), inside);
    std::string out;
    for (UIView* v : inside) {
        // collectVisible puts the view it starts from into the list, so the content view is
        // skipped and only what lies inside it is read.
        if (v == cell.contentView().get()) continue;
        std::string s = v->accessibilityText();
        if (s.empty()) continue;
        if (!out.empty()) out += " | ";
        out += s;
    }
    return out;
}

// Whether the row lies under another view of the table's superview (the results table of a
// search over its list, say), so that the screen does not show it. Alerts and sheets are not
// counted: the screen reads under them.
bool areaIsCovered(UITableView& table, CGRect area) {
    // A table without a superview has no siblings that could cover it, so the answer is no.
    UIView* host = table.superview();
    if (!host) return false;
    // The part of the area inside the superview, tried near its top, middle and bottom: an area
    // that shows in part is not covered.
    CGRect r = CGRectIntersection(table.convertRectToView(area, host), host->bounds());
    // Nothing of the area lies inside the superview, so there is no point to try. The result is
    // "not covered", which leaves the caller's row in the list.
    if (CGRectIsEmpty(r)) return false;
    // Keeps the first and last points off the exact edges. A 44 point row at y 100 is tried at
    // 101, 122 and 143; a strip 1 point high has an inset of 0.5, so its three points fall
    // together in its middle.
    const CGFloat inset = std::min<CGFloat>(1, r.size.height / 2);
    for (CGFloat y : {CGRectGetMinY(r) + inset, CGRectGetMidY(r), CGRectGetMaxY(r) - inset}) {
        UIView* hit = host->hitTestWithEvent(CGPointMake(CGRectGetMidX(r), y));
        // One point that reaches the table settles the matter. A null hit counts as not covered,
        // and so does a hit on a view that holds the table, since that happens when the table
        // takes no touch there and nothing lies over it.
        if (!hit || hit == &table || hit->isDescendantOfView(&table) || table.isDescendantOfView(hit)) return false;
    }
    return true;
}

bool rowIsCovered(UITableView& table, const NSIndexPath& path) {
    return areaIsCovered(table, table.rectForRowAtIndexPath(path));
}

// Writes one line per row that shows, with section headers before the first row of their section,
// then a count when rows are left out, then the index. Writes nothing when other views cover the
// table.
void describeTable(UITableView& table, std::ostringstream& out) {
    auto visible = table.indexPathsForVisibleRows();
    // Kept before the covered rows are removed below, because afterwards an empty list could mean
    // either a table without rows or a table under another view, and the two read differently.
    const bool anyVisible = !visible.empty();
    // An empty table under another view (a search's results over the list they search) reads
    // as nothing either: the part below its header is tried.
    if (!anyVisible) {
        // The bounds are in the table's own content coordinates, as is the header's frame, so the
        // two can be compared directly.
        CGRect below = table.bounds();
        if (const Ref<UIView>& header = table.tableHeaderView()) {
            // The area starts at the header's bottom or at the top of the visible part, whichever
            // is lower. With bounds at y 0, height 400 and a header ending at 44, it runs from 44
            // for 356 points. Scrolled down to y 100, it runs from 100 for the full 400.
            const CGFloat top = std::max(CGRectGetMinY(below), CGRectGetMaxY(header->frame()));
            // A header that reaches past the visible part would give a negative height. Zero makes
            // the area empty, and the test below then skips the cover check.
            below.size.height = std::max<CGFloat>(0, CGRectGetMaxY(below) - top);
            below.origin.y = top;
        }
        if (!CGRectIsEmpty(below) && areaIsCovered(table, below)) return;
    }
    // The row paths are filtered, not the cells, so that both the header logic and the row count
    // below work from the rows that can really be read.
    visible.erase(std::remove_if(visible.begin(), visible.end(),
                                 [&](const NSIndexPath& p) { return rowIsCovered(table, p); }),
                  visible.end());
    // A table wholly under another view reads as nothing at all.
    if (anyVisible && visible.empty()) return;
    long sections = table.numberOfSections();
    const auto& index = table.sectionIndexTitles();
    // The last section whose headers were dealt with. Starting at -1 lets the first row bring in
    // section 0 as well.
    long shown = -1;
    // A header reads when it shows: within the table's bounds, or pinned over its rows at the
    // top of a plain table. The headers of sections scrolled away above do not.
    auto headerShows = [&](long s, long rowSection) {
        // `rowSection` is the section of the row about to be written. In a plain table its header
        // is taken as showing even when its own place has scrolled off the top, because it stays
        // pinned there.
        if (table.style() == UITableViewStylePlain && s == rowSection) return true;
        return CGRectIntersectsRect(table.rectForHeaderInSection(s), table.bounds());
    };
    for (const NSIndexPath& p : visible) {
        if (p.section != shown) {
            // Goes through the sections between the last row's and this one's too, so a section
            // without rows still has its header read. With visible rows in sections 0 and 3,
            // reaching section 3 tries the headers of 1, 2 and 3 in turn.
            for (long s = shown + 1; s <= p.section; ++s) {
                if (!headerShows(s, p.section)) continue;
                auto title = table.dataSource() ? table.dataSource()->tableViewTitleForHeaderInSection(table, s)
                                                : std::nullopt;
                // The data source's title is the starting value, and a header view with a text of
                // its own replaces it. An empty view text leaves the title standing.
                if (auto hv = table.headerViewForSection(s)) {
                    std::string t = hv->accessibilityText();
                    if (!t.empty()) title = t;
                }
                if (title && !title->empty()) out << "-- " << *title << " --\n";
            }
            shown = p.section;
        }
        auto cell = table.cellForRowAtIndexPath(p);
        if (!cell) continue;
        // The numbers are the zero-based section and row that tapRow, deleteRow and the other row
        // actions take, so a line of the dump can be turned straight into a call.
        out << "  " << p.section << "." << p.row << " ";
        if (table.isEditing()) {
            // The marks stand for the round controls at the left of a row in editing mode. Rows of
            // any other editing style get no mark.
            if (cell->editingStyle() == UITableViewCellEditingStyleDelete) out << "(-) ";
            else if (cell->editingStyle() == UITableViewCellEditingStyleInsert) out << "(+) ";
        }
        if (cell->isSelected()) out << "* ";
        out << cellText(*cell) << accessoryMark(*cell);
        // The title of the swipe's button, which confirmDelete presses.
        if (cell->showingDeleteConfirmation()) out << " [" << cell->deleteConfirmationTitle() << "]";
        out << "\n";
    }
    // The total counts all sections, while `visible` has lost the covered rows, so both scrolled
    // away and covered rows count as not showing. With 20 rows of which 8 can be read the line is
    // "(8 of 20 rows show)". With no rows at all the first test is 0 < 0, so only "(no rows)" is
    // written.
    long total = 0;
    for (long s = 0; s < sections; ++s) total += table.numberOfRowsInSection(s);
    if ((long)visible.size() < total) out << "  (" << visible.size() << " of " << total << " rows show)\n";
    if (total == 0) out << "  (no rows)\n";
    if (!index.empty()) {
        out << "Index:";
        for (auto& t : index) out << " " << t;
        out << "\n";
    }
}

// Writes the text of one view without going into its children; describeTree does that. The first
// matching type wins and returns, so a specific kind has to stand before a more general one that
// would match it too.
void describeView(UIView* v, std::ostringstream& out) {
    if (auto* table = dynamic_cast<UITableView*>(v)) {
        describeTable(*table, out);
        return;
    }
    if (auto* bar = dynamic_cast<UINavigationBar*>(v)) {
        out << "Navigation: " << bar->accessibilityText() << "\n";
        return;
    }
    if (auto* bar = dynamic_cast<UIToolbar*>(v)) {
        // A toolbar without items writes nothing, while a navigation bar always gets its line.
        if (!bar->items().empty()) out << "Toolbar: " << bar->accessibilityText() << "\n";
        return;
    }
    if (auto* bar = dynamic_cast<UITabBar*>(v)) {
        out << "Tabs: " << bar->accessibilityText() << "\n";
        return;
    }
    if (auto* search = dynamic_cast<UISearchBar*>(v)) {
        // The placeholder in parentheses tells an empty search bar from one in which the same
        // words were typed.
        out << "Search: " << (search->text().empty() ? "(" + search->placeholder + ")" : search->text());
        if (search->showsCancelButton()) out << " | " << UIKitLocalizedString("Cancel");
        out << "\n";
        if (search->isScopeBarVisible() && !search->scopeButtonTitles.empty()) {
            out << "Scopes:";
            // The selected scope stands in brackets: with "All" selected before "Name" the line
            // reads "Scopes: [All] Name". The index is cast because the selected index is compared
            // as a signed number.
            for (size_t i = 0; i < search->scopeButtonTitles.size(); ++i)
                out << ((long)i == search->selectedScopeButtonIndex() ? " [" : " ") << search->scopeButtonTitles[i]
                    << ((long)i == search->selectedScopeButtonIndex() ? "]" : "");
            out << "\n";
        }
        return;
    }
    if (auto* button = dynamic_cast<UIButton*>(v)) {
        std::string t = button->accessibilityText();
        // A button without text, one with just an unnamed image say, is left out, as there would
        // be no title to tap it by.
        if (!t.empty()) out << "[" << t << "]" << (button->isEnabled() ? "" : " (disabled)") << "\n";
        return;
    }
    if (auto* sw = dynamic_cast<UISwitch*>(v)) {
        out << (sw->accessibilityLabel.empty() ? std::string("Switch") : sw->accessibilityLabel) << ": "
            << (sw->isOn() ? "ON" : "OFF") << (sw->isEnabled() ? "" : " (disabled)") << "\n";
        return;
    }
    if (auto* seg = dynamic_cast<UISegmentedControl*>(v)) {
        out << "Segments: " << seg->accessibilityText() << "\n";
        return;
    }
    if (auto* field = dynamic_cast<UITextField*>(v)) {
        // The trailing " |" stands for the caret: it marks the field being edited, which is where
        // typeText would write.
        out << "Field: " << field->accessibilityText() << (field->isFirstResponder() ? " |" : "") << "\n";
        return;
    }
    if (auto* web = dynamic_cast<UIWebView*>(v)) {
        out << web->documentText() << "\n";
        return;
    }
    if (auto* spinner = dynamic_cast<UIActivityIndicatorView*>(v)) {
        // A spinner that stands still adds nothing to the dump.
        if (spinner->isAnimating()) out << "(busy)\n";
        return;
    }
    if (auto* picker = dynamic_cast<UIPickerView*>(v)) {
        out << "Picker: " << picker->accessibilityText() << "\n";
        return;
    }
    if (auto* picker = dynamic_cast<UIDatePicker*>(v)) {
        out << "Date: " << picker->accessibilityText() << "\n";
        return;
    }
    if (auto* progress = dynamic_cast<UIProgressView*>(v)) {
        out << "Progress: " << progress->accessibilityText() << "\n";
        return;
    }
    // A text view one cannot edit falls through to the plain text case at the end, so it reads as
    // text of the screen and not as an input.
    if (auto* text = dynamic_cast<UITextView*>(v); text && text->editable) {
        out << "Text: " << text->text() << (text->isFirstResponder() ? " |" : "") << "\n";
        return;
    }
    std::string t = v->accessibilityText();
    if (t.empty()) return;
    out << t << "\n";
}

// Whether a view's own text already covers its subviews (controls, labels, cells).
bool coversSubviews(UIView* v) {
    // Keeps a text from being read twice, once from the control and once from the label inside it.
    // describeTree and collectEditableTexts both stop at these kinds, so a kind added here has to
    // give its full text in describeView, or its inner texts vanish from the dump.
    return dynamic_cast<UIControl*>(v) || dynamic_cast<UILabel*>(v) || dynamic_cast<UISearchBar*>(v) ||
           dynamic_cast<UINavigationBar*>(v) || dynamic_cast<UIToolbar*>(v) || dynamic_cast<UITabBar*>(v) ||
           dynamic_cast<UIWebView*>(v) || dynamic_cast<UIPickerView*>(v) || dynamic_cast<UITextView*>(v);
}

// Reading order: top to bottom, then left to right, inside each view.
std::vector<UIView*> subviewsInReadingOrder(UIView* v) {
    // Sorts a copy, so the view's drawing order is not touched. Siblings share a coordinate
    // system, which makes their frames comparable.
    std::vector<UIView*> kids;
    for (auto& s : v->subviews()) kids.push_back(s.get());
    // The y values are compared exactly, so x decides only between views at the same height: a
    // view at (200, 10) comes before one at (0, 10.5). The stable sort keeps drawing order for
    // views with the same origin.
    std::stable_sort(kids.begin(), kids.end(), [](UIView* a, UIView* b) {
        if (a->frame().origin.y != b->frame().origin.y) return a->frame().origin.y < b->frame().origin.y;
        return a->frame().origin.x < b->frame().origin.x;
    });
    return kids;
}

// Writes a view's own text, then goes through its children in reading order. Tables are the
// exception: describeTable writes their rows, and this function adds the search bar above and the
// tool bars below.
void describeTree(UIView* v, std::ostringstream& out) {
    if (v->isHidden() || v->alpha < 0.01 || isOverlay(v)) return;
    auto* table = dynamic_cast<UITableView*>(v);
    if (table) {
        // A search bar heading the rows reads before them while it is scrolled into view.
        const Ref<UIView>& header = table->tableHeaderView();
        // A table without a header gives a null pointer, which fails the cast, so
        // `header->frame()` is not reached. Both rectangles are in the table's coordinates, and no
        // overlap means the bar has scrolled away.
        if (dynamic_cast<UISearchBar*>(header.get()) && CGRectIntersectsRect(header->frame(), table->bounds()))
            describeTree(header.get(), out);
    }
    describeView(v, out);
    if (table) {
        // A tool bar a screen placed over its table reads after the rows.
        for (auto& s : table->subviews())
            if (dynamic_cast<UIToolbar*>(s.get())) describeTree(s.get(), out);
        // The rows are already in the text, so the cells must not be walked as ordinary subviews.
        return;
    }
    if (coversSubviews(v)) return;
    for (UIView* k : subviewsInReadingOrder(v)) describeTree(k, out);
}

// Disabled fields and text views for reading do not count, so tapField's numbering passes over
// them.
bool isEditableText(UIView* v) {
    if (auto* field = dynamic_cast<UITextField*>(v)) return field->isEnabled();
    if (auto* text = dynamic_cast<UITextView*>(v)) return text->editable;
    return false;
}

// The texts one can type into, in the order the screen reads: top to bottom and left to right,
// a table's in the order of its rows.
void collectEditableTexts(UIView* v, std::vector<UIView*>& out) {
    // The order built here defines the field numbers of tapField. A change in it changes which
    // field a given number means.
    if (v->isHidden() || v->alpha < 0.01 || isOverlay(v)) return;
    // Tested before coversSubviews, which would otherwise stop at the text view before it was
    // collected.
    if (isEditableText(v)) {
        out.push_back(v);
        return;
    }
    if (auto* table = dynamic_cast<UITableView*>(v)) {
        if (const Ref<UIView>& header = table->tableHeaderView()) collectEditableTexts(header.get(), out);
        for (const NSIndexPath& p : table->indexPathsForVisibleRows()) {
            // Covered rows are passed over as in the dump, so a field that the dump does not show
            // gets no number.
            if (rowIsCovered(*table, p)) continue;
            auto cell = table->cellForRowAtIndexPath(p);
            if (!cell) continue;
            std::vector<UIView*> inside;
            // Uses collectVisible because a cell's content may hang outside its subviews. Within
            // one cell the texts keep drawing order and are not sorted by position.
            collectVisible(cell.get(), inside);
            for (UIView* part : inside)
                if (isEditableText(part)) out.push_back(part);
        }
        if (const Ref<UIView>& footer = table->tableFooterView()) collectEditableTexts(footer.get(), out);
        return;
    }
    if (coversSubviews(v)) return;
    for (UIView* k : subviewsInReadingOrder(v)) collectEditableTexts(k, out);
}

// The buttons of an alert or a sheet in the order they are drawn: top to bottom, then left to
// right. `shown` leaves out the buttons a sheet does not show.
std::vector<long> buttonsInDrawnOrder(const UIView& overlay, long count, const std::function<bool(long)>& shown) {
    std::vector<CGRect> frames = UIRenderer::overlayButtonFrames(overlay);
    // Gives each index below `count` a frame, whatever number the renderer returned, so the
    // lookups in the sort stay in range. A negative count becomes zero. A button that had no frame
    // gets the origin (0, 0).
    frames.resize((size_t)std::max(0L, count), CGRectZero);
    std::vector<long> order;
    for (long i = 0; i < count; ++i)
        if (shown(i)) order.push_back(i);
    // Buttons side by side share a y and are ordered by x: frames at (150, 100) and (10, 100) give
    // the second one first. Buttons with equal origins keep their index order.
    std::stable_sort(order.begin(), order.end(), [&](long a, long b) {
        const CGRect &fa = frames[(size_t)a], &fb = frames[(size_t)b];
        return fa.origin.y != fb.origin.y ? fa.origin.y < fb.origin.y : fa.origin.x < fb.origin.x;
    });
    return order;
}

// Gives the text of an alert or a sheet, and an empty string for a view of another kind.
std::string describeOverlay(UIView* overlay) {
    std::ostringstream out;
    if (auto* alert = dynamic_cast<UIAlertView*>(overlay)) {
        out << "Alert: " << alert->title.value_or("") << "\n";
        if (alert->message && !alert->message->empty()) out << *alert->message << "\n";
        // An alert is asked for the two field positions 0 and 1, and a position without a field is
        // skipped. tapField numbers an alert's fields from the same two positions.
        for (long i = 0; i < 2; ++i)
            if (auto f = alert->textFieldAtIndex(i)) out << "Field: " << f->accessibilityText() << (f->isFirstResponder() ? " |" : "") << "\n";
        out << "Buttons:";
        for (long i : buttonsInDrawnOrder(*alert, alert->numberOfButtons(), [](long) { return true; }))
            out << " [" << alert->buttonTitleAtIndex(i) << "]" << (alert->isButtonEnabledAtIndex(i) ? "" : " (disabled)");
        out << "\n";
    } else if (auto* sheet = dynamic_cast<UIActionSheet*>(overlay)) {
        out << "Sheet: " << sheet->title.value_or("") << "\n";
        out << "Buttons:";
        // On a tablet this leaves the cancel button out of the line, yet chooseAlertButton still
        // finds it by its title.
        for (long i : buttonsInDrawnOrder(*sheet, sheet->numberOfButtons(),
                                          [&](long b) { return sheet->showsButtonAtIndex(b); }))
            out << " [" << sheet->buttonTitleAtIndex(i) << "]";
        out << "\n";
    }
    return out.str();
}

UIViewController* rootController() {
    auto window = UIWindow::keyWindow();
    return window ? window->rootViewController().get() : nullptr;
}

// The controller whose screen is on top: a popover's, a presented one's or the root's.
UIViewController* topController() {
    // The last popover in the list is taken as the one in front. Without a popover, or with one
    // that has no content, the root's chain of presented controllers decides.
    auto popovers = UIPopoverController::visiblePopovers();
    if (!popovers.empty() && popovers.back()->contentViewController()) {
        UIViewController* c = popovers.back()->contentViewController().get();
        return c->topmostController();
    }
    UIViewController* root = rootController();
    return root ? root->topmostController() : nullptr;
}

// Finds a tab bar only when the tab controller is the window's root. viewIfLoaded is used so that
// a mere question does not make the view load, and the window test is needed because showsOnScreen
// also passes a view that hangs nowhere.
UITabBarController* visibleTabBarController() {
    auto* tabs = dynamic_cast<UITabBarController*>(rootController());
    if (!tabs || !tabs->isViewLoaded() || !showsOnScreen(tabs->viewIfLoaded().get())) return nullptr;
    if (!tabs->viewIfLoaded()->window()) return nullptr;
    return tabs;
}

const char* const kNothingTakesTyping = "Nothing takes typing: no text field is being edited";

// Adds the dump at the moment of failure, so the caller sees what was there instead of the thing
// it asked for. screenText itself must not call this, or the two would call each other without
// end.
UIAutomationResult fail(const std::string& what) {
    return UIAutomationResult::failure(what + "\n--- on screen ---\n" + UIAutomation::screenText());
}

// Actions other than answering an alert fail while one is on top.
std::optional<UIAutomationResult> blockedByOverlay() {
    // An empty result means the way is free, and a filled one is the failure to hand back; hence
    // the callers' pattern of returning `*blocked`. This test stands first, so during ignored
    // touches the overlay is not mentioned.
    if (UIApplication::sharedApplication().isIgnoringInteractionEvents())
        return fail("The application ignores touches now");
    if (auto top = UIOverlayStack::top()) {
        bool alert = dynamic_cast<UIAlertView*>(top.get()) != nullptr;
        return fail(std::string(alert ? "An alert" : "An action sheet") + " is in the way");
    }
    return std::nullopt;
}

// While a popover shows, a touch outside it only closes it; the views it lets through (and
// the bars, which the platform lets through for popovers from bar buttons) still take touches.
std::optional<UIAutomationResult> blockedByPopover(UIView* target) {
    // The target may be touched when it lies in the front popover's content or under one of the
    // views it lets through. Otherwise the answer is a failure, not a closed popover; closing is
    // left to tapOutsidePopover.
    auto popovers = UIPopoverController::visiblePopovers();
    if (popovers.empty()) return std::nullopt;
    auto& p = popovers.back();
    auto& content = p->contentViewController();
    if (content && content->isViewLoaded() && target->isDescendantOfView(content->viewIfLoaded().get())) return std::nullopt;
    for (UIView* through : p->passthroughViews)
        if (target->isDescendantOfView(through)) return std::nullopt;
    return fail("A popover is open; a touch outside it only closes it (use outside)");
}

// Called at the start of an action, so the notices that screenText prints afterwards date from
// that action and not from an earlier one.
void beginAction() { UIApplication::sharedApplication().clearNotices(); }

// `where` is the bar's name as it stands in failure messages; nothing is decided by it.
struct BarButton {
    Ref<UIBarButtonItem> item;
    std::string where;
};

// Lists the buttons of the visible bars in drawing order, with a navigation bar's left items
// before its right ones. The first match in this order is the one that gets pressed.
std::vector<BarButton> visibleBarButtons() {
    std::vector<BarButton> out;
    for (UIView* v : visibleViews()) {
        if (auto* bar = dynamic_cast<UINavigationBar*>(v)) {
            if (auto top = bar->topItem()) {
                for (auto& i : top->leftBarButtonItems) out.push_back({i, "navigation bar"});
                for (auto& i : top->rightBarButtonItems) out.push_back({i, "navigation bar"});
            }
        } else if (auto* tb = dynamic_cast<UIToolbar*>(v)) {
            // Flexible and fixed spaces take no press, so they are left out.
            for (auto& i : tb->items())
                if (!i->isSpace()) out.push_back({i, "toolbar"});
            // "More", where the bar is too narrow for its items.
            for (auto& slot : UIRenderer::toolbarSlots(*tb))
                if (slot.item == tb->overflowItem()) out.push_back({slot.item, "toolbar"});
        }
    }
    return out;
}

// The title is passed along for the messages, since the caller may have matched the item by
// another of its names.
UIAutomationResult pressBarButton(const BarButton& b, const std::string& title) {
    if (!b.item->isEnabled()) return fail("The " + b.where + " button \"" + title + "\" is disabled");
    // A control used as a custom view takes the tap itself. A custom view of another kind falls
    // through to the item's own action.
    if (b.item->customView) {
        if (auto* control = dynamic_cast<UIControl*>(b.item->customView.get())) {
            if (!control->tap()) return fail("The " + b.where + " button \"" + title + "\" did not react");
            return UIAutomationResult::success();
        }
    }
    if (!b.item->performAction()) return fail("The " + b.where + " button \"" + title + "\" has no action");
    return UIAutomationResult::success();
}

// The last table in drawing order is the frontmost, such as a results table over the list it
// searches. The row actions all work on this one.
UITableView* topTable() {
    auto tables = visibleOfKind<UITableView>();
    return tables.empty() ? nullptr : tables.back();
}

// Beyond checking, this scrolls the row into view, so it must run before a caller asks for the
// row's cell. It accepts a null table, which lets callers pass topTable() without a test of their
// own.
std::optional<UIAutomationResult> checkRow(UITableView* table, long section, long row) {
    if (!table) return fail("No table is on screen");
    // The order matters: the section is known to be in range before it is used to ask for its
    // number of rows.
    if (section < 0 || section >= table->numberOfSections() || row < 0 || row >= table->numberOfRowsInSection(section)) {
        // Lists the rows of each section so that the caller can correct the numbers: sections of
        // 2, 0 and 5 rows read "2, 0, 5".
        std::string counts;
        for (long s = 0; s < table->numberOfSections(); ++s)
            counts += (s ? ", " : "") + std::to_string(table->numberOfRowsInSection(s));
        return fail("There is no row " + std::to_string(section) + " " + std::to_string(row) + " (rows per section: " +
                    (counts.empty() ? std::string("none") : counts) + ")");
    }
    // Scrolled without animation, so that the cell is in place for the lines that follow in the
    // caller.
    table->scrollToRowAtIndexPathAtScrollPositionAnimated({section, row}, UITableViewScrollPositionNone, false);
    return std::nullopt;
}

// A touch on a text: a field takes it as a control does, an editable text view begins editing.
UIAutomationResult tapText(UIView* v, const std::string& name) {
    if (auto* field = dynamic_cast<UITextField*>(v)) {
        // A field that is already being edited counts as done and gets no second tap.
        if (field->isFirstResponder()) return UIAutomationResult::success();
        if (!field->tap()) return fail(name + " did not react");
        return UIAutomationResult::success();
    }
    auto* text = dynamic_cast<UITextView*>(v);
    // Also reached when the view is neither a field nor a text view, because the cast then gives
    // null.
    if (!text || !text->editable) return fail(name + " takes no typing");
    if (!text->becomeFirstResponder()) return fail(name + " did not begin editing");
    return UIAutomationResult::success();
}

// The text of what is being edited.
std::string editedText(UIResponder* responder) {
    // deleteBackward compares two of these values to tell whether a key changed anything.
    if (auto* field = dynamic_cast<UITextField*>(responder)) return field->text();
    if (auto* text = dynamic_cast<UITextView*>(responder)) return text->text();
    if (auto* bar = dynamic_cast<UISearchBar*>(responder)) return bar->text();
    return "";
}

std::string rowName(long section, long row) { return "Row " + std::to_string(section) + " " + std::to_string(row); }

} // namespace

// The parts come from the front to the back: notices, the overlay on top, the share sheet, then
// the window's views. With several overlays only the last is read, as it is the one that can be
// answered.
std::string UIAutomation::screenText() {
    std::ostringstream out;
    for (auto& n : UIApplication::sharedApplication().notices()) out << "Notice: " << n.text << "\n";
    auto overlays = UIOverlayStack::all();
    if (!overlays.empty()) {
        out << describeOverlay(overlays.back().get());
        out << "---\n";
    }
    // The share sheet reads as one line; its buttons are not read again below.
    UIView* shareSheet = nullptr;
    if (auto* share = dynamic_cast<UIActivityViewController*>(topController())) {
        out << "Share:";
        for (auto& [t, type] : share->offeredActivities()) out << " [" << t << "]";
        out << " [" << UIKitLocalizedString("Cancel") << "]\n---\n";
        shareSheet = share->viewIfLoaded().get();
    }
    auto window = UIWindow::keyWindow();
    if (!window || window->isHidden()) {
        // Notices and overlays written above are kept even when there is no window to read.
        out << "(no window shows)\n";
        return out.str();
    }
    // The share sheet's view is passed over only where it hangs directly under the window.
    for (auto& s : window->subviews())
        if (s.get() != shareSheet) describeTree(s.get(), out);
    return out.str();
}

namespace {
// Taps the segment with this title (an enabled one before a disabled one of the same title);
// absent when no segmented control shows one.
std::optional<UIAutomationResult> tapSegmentTitled(const std::string& title) {
    // A disabled match is remembered and the search goes on, because another control may hold an
    // enabled segment of the same title. Only after the whole search is the disabled one reported,
    // and an empty result lets the caller try something else.
    bool disabled = false;
    for (UISegmentedControl* seg : visibleOfKind<UISegmentedControl>()) {
        for (size_t i = 0; i < seg->numberOfSegments(); ++i) {
            if (seg->segmentName(i) != title) continue;
            if (!seg->isEnabled() || !seg->isEnabledForSegmentAtIndex(i)) {
                disabled = true;
                continue;
            }
            if (!seg->tapSegment(i)) return fail("The segment \"" + title + "\" did not react");
            return UIAutomationResult::success();
        }
    }
    if (disabled) return fail("The segment \"" + title + "\" is disabled");
    return std::nullopt;
}
} // namespace

namespace {
// "There is no tab" with the tabs there are: those on the bar, then those behind "More".
UIAutomationResult noSuchTab(UITabBarController& tabs, const std::string& title) {
    std::string bar, more;
    const auto& controllers = tabs.viewControllers();
    // The controllers before `slots` have a tab on the bar, the rest are behind "More". Seven
    // controllers with four bar slots give four names, then "More" with the other three in
    // parentheses. Without a More tab they all count as on the bar.
    const size_t slots = tabs.hasMoreTab() ? tabs.barSlots() : controllers.size();
    for (size_t i = 0; i < controllers.size(); ++i) {
        std::string& list = i < slots ? bar : more;
        list += (list.empty() ? "\"" : ", \"") + controllers[i]->tabBarItem()->displayTitle() + "\"";
    }
    std::string tabsThere = bar;
    if (tabs.hasMoreTab()) tabsThere += (bar.empty() ? "\"More\"" : ", \"More\"") + std::string(" (") + more + ")";
    return fail("There is no tab \"" + title + "\"; the tabs are " + (tabsThere.empty() ? "none" : tabsThere));
}
} // namespace

// Looks on the bar first and then behind "More". A title found on the bar ends the search, whether
// the tab opens or not.
UIAutomationResult UIAutomation::tapTab(const std::string& title) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    UITabBarController* tabs = visibleTabBarController();
    if (!tabs) return fail("No tab bar is on screen");
    // Asked before a tab is chosen, since a touch anywhere on the bar would just close an open
    // popover.
    if (auto blocked = blockedByPopover(tabs->tabBar().get())) return *blocked;
    if (tabs->isCustomizing()) return fail("The tabs are being rearranged; tap \"Done\" first");
    const auto& items = tabs->tabBar()->items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->displayTitle() != title) continue;
        if (!items[i]->isEnabled()) return fail("The tab \"" + title + "\" is disabled");
        if (tabs->tabBar()->isHidden()) return fail("The tab bar is hidden on this screen");
        if (!touchReaches(tabs->tabBar().get())) return fail("The tab bar is covered");
        UIViewController* before = tabs->selectedViewController();
        // A refused tap is a failure only if the selection is also unchanged.
        if (!tabs->tapTabAtIndex(i) && before == tabs->selectedViewController())
            return fail("The tab \"" + title + "\" did not open (the application refused the switch)");
        return UIAutomationResult::success();
    }
    // A tab behind "More": open the More list, then its row.
    if (!tabs->hasMoreTab()) return noSuchTab(*tabs, title);
    const auto& controllers = tabs->viewControllers();
    // Starts at the first controller without a place on the bar. Its row in the More list is its
    // distance from there: with four slots, controller 6 is row 2.
    for (size_t i = tabs->barSlots(); i < controllers.size(); ++i) {
        if (controllers[i]->tabBarItem()->displayTitle() != title) continue;
        auto& more = tabs->moreNavigationController();
        // The More list is taken to be in front only if "More" is selected, nothing is pushed over
        // its list and no tab index is selected. In any other state "More" is tapped first.
        if (tabs->selectedViewController() != more.get() || more->viewControllers().size() > 1 ||
            tabs->selectedIndex() != (size_t)NSNotFound) {
            // "More" sits right after the regular slots, so its index on the bar is barSlots().
            if (!tabs->tapTabAtIndex(tabs->barSlots()))
                return fail("The tab \"More\" did not open (the application refused the switch)");
            // Selecting "More" may bring back a screen that was pushed earlier. It is popped
            // without animation so that the list is the top controller on the next lines.
            if (more->viewControllers().size() > 1) more->popToRootViewControllerAnimated(false);
        }
        auto* list = dynamic_cast<UITableViewController*>(more->topViewController());
        if (!list) return fail("The More list does not show");
        if (!list->tableView()->tapRowAtIndexPath({0, (long)(i - tabs->barSlots())}))
            return fail("The More list's row \"" + title + "\" did not react");
        return UIAutomationResult::success();
    }
    return noSuchTab(*tabs, title);
}

namespace {
// Presses the first bar button with the title; absent when no bar shows one.
std::optional<UIAutomationResult> pressBarButtonTitled(const std::string& title) {
    // A blocking overlay comes back as a filled result, just like a press. tapButton depends on
    // this: it makes no overlay check of its own and stops at that result.
    if (auto blocked = blockedByOverlay()) return blocked;
    // An item is matched by its display title, its accessibility label or its accessibility title,
    // so an image button can be named as well.
    for (auto& b : visibleBarButtons())
        if (b.item->displayTitle() == title || b.item->accessibilityLabel == title ||
            b.item->accessibilityTitle() == title)
            return pressBarButton(b, title);
    return std::nullopt;
}
} // namespace

UIAutomationResult UIAutomation::tapBarButton(const std::string& title) {
    beginAction();
    if (auto pressed = pressBarButtonTitled(title)) return *pressed;
    return fail("There is no bar button \"" + title + "\"");
}

// Tries what reads like a button in a fixed order: bar items, share sheet, buttons, a search bar's
// Cancel, segments, and last a text with a tap recognizer. The order decides which one is pressed
// when several bear the same title.
UIAutomationResult UIAutomation::tapButton(const std::string& title) {
    beginAction();
    if (auto pressed = pressBarButtonTitled(title)) return *pressed;
    if (auto* share = dynamic_cast<UIActivityViewController*>(topController()))
        if (share->chooseActivity(title)) return UIAutomationResult::success();
    UIButton* disabled = nullptr;
    auto buttons = visibleOfKind<UIButton>();
    // Walks from front to back, so that of two buttons with one title the one drawn on top is
    // tried first.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        UIButton* b = *it;
        if (b->accessibilityText() != title) continue;
        // An enabled button further back may have the same title, so a disabled one only counts if
        // no other turns up.
        if (!b->isEnabled()) {
            disabled = b;
            continue;
        }
        if (auto blocked = blockedByPopover(b)) return *blocked;
        // The first enabled match decides: when it is covered the call fails and does not go on to
        // a button behind it.
        if (!touchReaches(b)) return fail("The button \"" + title + "\" is covered");
        if (!b->tap()) return fail("The button \"" + title + "\" did not react");
        return UIAutomationResult::success();
    }
    // Reported before the steps below, so a disabled button is not replaced by a segment or a text
    // with the same title.
    if (disabled) return fail("The button \"" + title + "\" is disabled");
    // The Cancel button of a search bar.
    if (title == UIKitLocalizedString("Cancel"))
        for (UISearchBar* bar : visibleOfKind<UISearchBar>())
            if (bar->showsCancelButton() && touchReaches(bar) && bar->tapCancelButton()) return UIAutomationResult::success();
    // A segment reads like a button (an image segment by its image's name).
    if (auto segment = tapSegmentTitled(title)) return *segment;
    if (hiddenButtonTitled(title)) return fail("The button \"" + title + "\" is hidden");
    // A text that a tap recognizer listens on (a header that opens when tapped).
    auto views = visibleViews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        UIView* v = *it;
        if (v->accessibilityText() != title) continue;
        // The text itself often takes no touch, so the view that does is looked up and the
        // recognizer is sought from there. A text that is covered at its centre is passed over and
        // the search continues.
        UIView* hit = viewUnderCentre(v);
        if (!reachesOrPassesThrough(hit, v)) continue;
        if (auto* tap = UIGestureRecognizer::reachedBy<UITapGestureRecognizer>(hit)) {
            // The point is given in the coordinates of `v`, which is passed along with it.
            CGRect b = v->bounds();
            if (tap->recognizeTapAtPoint(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), v)) return UIAutomationResult::success();
        }
    }
    return fail("There is no button \"" + title + "\"");
}

UIAutomationResult UIAutomation::tapButtonInRow(long section, long row, const std::string& title) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    UITableView* table = topTable();
    // After this the row is scrolled into view, which is why the cell is fetched only on the next
    // line.
    if (auto bad = checkRow(table, section, row)) return *bad;
    auto cell = table->cellForRowAtIndexPath({section, row});
    if (!cell) return fail(rowName(section, row) + " does not show");
    std::vector<UIView*> inside;
    // Walks the cell with collectVisible, because its content view and accessory may hang outside
    // its subviews.
    collectVisible(cell.get(), inside);
    for (UIView* v : inside) {
        auto* b = dynamic_cast<UIButton*>(v);
        if (!b || b->accessibilityText() != title) continue;
        if (!b->isEnabled()) return fail("The button \"" + title + "\" of " + rowName(section, row) + " is disabled");
        // The row must take the touch; its content view need not hang in the window's tree.
        if (!touchReaches(b->window() ? (UIView*)b : (UIView*)cell.get()))
            return fail("The button \"" + title + "\" of " + rowName(section, row) + " is covered");
        if (!b->tap()) return fail("The button \"" + title + "\" of " + rowName(section, row) + " did not react");
        return UIAutomationResult::success();
    }
    return fail(rowName(section, row) + " has no button \"" + title + "\"");
}

UIAutomationResult UIAutomation::tapRow(long section, long row) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    UITableView* table = topTable();
    if (auto bad = checkRow(table, section, row)) return *bad;
    // Comes after checkRow, which has already refused a null table.
    if (auto blocked = blockedByPopover(table)) return *blocked;
    // A touch on a row whose middle holds a text one can edit begins editing that text.
    if (auto cell = table->cellForRowAtIndexPath({section, row}))
        for (UIView* v = viewUnderCentre(cell.get()); v && v != cell.get(); v = v->superview())
            if (isEditableText(v)) return tapText(v, "The text of " + rowName(section, row));
    // Reached when the touch at the row's middle meets no editable text on the way up to the cell,
    // or when the row has no cell to ask.
    if (!table->tapRowAtIndexPath({section, row})) return fail(rowName(section, row) + " cannot be selected");
    return UIAutomationResult::success();
}

UIAutomationResult UIAutomation::tapAccessory(long section, long row) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    UITableView* table = topTable();
    if (auto bad = checkRow(table, section, row)) return *bad;
    auto cell = table->cellForRowAtIndexPath({section, row});
    if (!cell) return fail(rowName(section, row) + " does not show");
    // An accessory view that is a control takes the tap itself. The table is asked only when there
    // is no such control.
    if (auto* control = dynamic_cast<UIControl*>(cell->currentAccessoryView().get())) {
        if (!control->tap()) return fail("The accessory of " + rowName(section, row) + " did not react");
        return UIAutomationResult::success();
    }
    // A disclosure arrow or a check mark is only a drawing, and a touch on it belongs to the row,
    // so it is refused here.
    if (cell->currentAccessoryType() != UITableViewCellAccessoryDetailDisclosureButton)
        return fail(rowName(section, row) + " has no accessory button");
    if (!table->tapAccessoryButtonForRowAtIndexPath({section, row}))
        return fail("The accessory of " + rowName(section, row) + " did not react");
    return UIAutomationResult::success();
}

// Only brings up the row's Delete button. The row goes when confirmDelete presses it.
UIAutomationResult UIAutomation::swipeToDelete(long section, long row) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    UITableView* table = topTable();
    if (auto bad = checkRow(table, section, row)) return *bad;
    if (!table->swipeRowAtIndexPath({section, row})) return fail(rowName(section, row) + " cannot be deleted by a swipe");
    return UIAutomationResult::success();
}

// Takes the way that fits the table's mode: outside editing a swipe followed by its Delete button,
// in editing mode the row's own delete control.
UIAutomationResult UIAutomation::deleteRow(long section, long row) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    UITableView* table = topTable();
    if (auto bad = checkRow(table, section, row)) return *bad;
    if (!table->isEditing()) {
        // The result converts to true on success, so a refused swipe is returned with its own
        // message and the Delete button is not sought.
        if (auto swiped = swipeToDelete(section, row); !swiped) return swiped;
        return confirmDelete();
    }
    auto cell = table->cellForRowAtIndexPath({section, row});
    // In editing mode a row may show an insert control or none at all, and those must not be
    // tapped for a deletion.
    if (!cell || cell->editingStyle() != UITableViewCellEditingStyleDelete)
        return fail(rowName(section, row) + " shows no delete control");
    if (!table->tapEditingControlForRowAtIndexPath({section, row})) return fail(rowName(section, row) + " was not deleted");
    return UIAutomationResult::success();
}

// Needs a row that was swiped before, by swipeToDelete for instance. The first visible table with
// such a row is used, which need not be the frontmost.
UIAutomationResult UIAutomation::confirmDelete() {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    for (UITableView* t : visibleOfKind<UITableView>())
        if (t->swipedRow()) {
            if (!t->tapDeleteConfirmationButton()) return fail("The Delete button did not react");
            return UIAutomationResult::success();
        }
    return fail("No row shows a Delete button");
}

// Presses whichever of Edit and Done is there, so calling it twice goes into editing and out again
// where the screen swaps the two.
UIAutomationResult UIAutomation::toggleEditing() {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    for (auto& b : visibleBarButtons()) {
        // Compared with the localized words, so the search works in whichever language the
        // interface shows.
        std::string t = b.item->displayTitle();
        if (t == UIKitLocalizedString("Edit") || t == UIKitLocalizedString("Done")) return pressBarButton(b, t);
    }
    // An Edit/Done pair of segments: the one that is enabled now.
    for (UISegmentedControl* seg : visibleOfKind<UISegmentedControl>())
        for (size_t i = 0; i < seg->numberOfSegments(); ++i) {
            // Of an Edit/Done pair the disabled one is passed over, so the segment tapped is the
            // one that changes the mode.
            const std::string t = seg->segmentName(i);
            if ((t == UIKitLocalizedString("Edit") || t == UIKitLocalizedString("Done")) && seg->isEnabled() &&
                seg->isEnabledForSegmentAtIndex(i)) {
                if (!seg->tapSegment(i)) return fail("The segment \"" + t + "\" did not react");
                return UIAutomationResult::success();
            }
        }
    return fail("There is no Edit or Done button");
}

// Goes straight to the first responder without an overlay check, since the field being edited may
// be an alert's own. The text is handed over in one piece, not key by key.
UIAutomationResult UIAutomation::typeText(const std::string& text) {
    beginAction();
    auto* input = dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder());
    if (!input) return fail(kNothingTakesTyping);
    input->insertText(text);
    return UIAutomationResult::success();
}


UIAutomationResult UIAutomation::tapField(long index) {
    beginAction();
    // Asked here as well because the branch for an alert's fields does not go through
    // blockedByOverlay, which would refuse an alert.
    if (UIApplication::sharedApplication().isIgnoringInteractionEvents())
        return fail("The application ignores touches now");
    std::vector<UIView*> texts;
    // While an alert with a field is on top, the numbers mean its fields and not those of the
    // screen behind it. An alert without fields falls to the other branch and is reported as being
    // in the way.
    if (auto* alert = dynamic_cast<UIAlertView*>(UIOverlayStack::top().get());
        alert && alert->textFieldAtIndex(0)) {
        for (long i = 0; i < 2; ++i)
            if (auto f = alert->textFieldAtIndex(i)) texts.push_back(f.get());
    } else {
        if (auto blocked = blockedByOverlay()) return *blocked;
        auto window = UIWindow::keyWindow();
        if (window && !window->isHidden())
            for (UIView* v : subviewsInReadingOrder(window.get())) collectEditableTexts(v, texts);
    }
    // The message names the valid numbers: three fields give "3 fields show: field 0 to 2".
    if (index < 0 || index >= (long)texts.size()) {
        const std::string count = texts.empty() ? std::string("no field shows")
                                  : texts.size() == 1 ? std::string("one field shows: field 0")
                                                      : std::to_string(texts.size()) + " fields show: field 0 to " +
                                                            std::to_string(texts.size() - 1);
        return fail("There is no field " + std::to_string(index) + " (" + count + ")");
    }
    if (auto blocked = blockedByPopover(texts[(size_t)index])) return *blocked;
    // For a field that is already being edited this succeeds without a further tap.
    return tapText(texts[(size_t)index], "The field " + std::to_string(index));
}

// Empties the text of the first responder, in the way its kind offers. Whether something is left
// afterwards is not checked.
UIAutomationResult UIAutomation::clearText() {
    beginAction();
    UIResponder* responder = UIResponder::currentFirstResponder();
    if (auto* field = dynamic_cast<UITextField*>(responder)) {
        // With its clear button showing, the field is cleared through that button as a user would
        // do it; otherwise the text is deleted directly.
        if (field->showsClearButton()) field->clearButtonTapped();
        else field->deleteAllText();
    } else if (auto* text = dynamic_cast<UITextView*>(responder)) {
        text->deleteAllText();
    } else if (auto* bar = dynamic_cast<UISearchBar*>(responder)) {
        // An empty search bar is left alone, and the call still succeeds.
        if (!bar->text().empty()) bar->tapClearButton();
    } else {
        return fail(kNothingTakesTyping);
    }
    return UIAutomationResult::success();
}

UIAutomationResult UIAutomation::deleteBackward(long count) {
    beginAction();
    UIResponder* responder = UIResponder::currentFirstResponder();
    auto* input = dynamic_cast<UIKeyInput*>(responder);
    if (!input) return fail(kNothingTakesTyping);
    // A Backspace that changes nothing (refused by the delegate) ends the keys.
    for (long i = 0; i < count && input->hasText(); ++i) {
        const std::string before = editedText(responder);
        input->deleteBackward();
        if (editedText(responder) == before) break;
    }
    return UIAutomationResult::success();
}

// Sets a state and does not just toggle: a switch that already stands as asked is left alone, so
// the call can be repeated.
UIAutomationResult UIAutomation::setSwitch(const std::string& label, bool on) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    for (UISwitch* sw : visibleOfKind<UISwitch>()) {
        // The switch's own label is tried first. The texts around it count only when that does not
        // match.
        bool named = sw->accessibilityLabel == label;
        if (!named) {
            // The switch of a row reads as the row's text; a loose switch as the label beside it.
            for (UIView* up = sw->superview(); up && !named; up = up->superview())
                if (auto* cell = dynamic_cast<UITableViewCell*>(up)) named = cell->textLabel()->text() == label;
            // Only siblings are compared, because their frames share one coordinate system. The
            // tops must be less than 30 points apart: a switch at y 94 matches a label at 100, but
            // not one at 144 in the next line.
            if (!named && sw->superview())
                for (auto& sibling : sw->superview()->subviews())
                    if (auto* l = dynamic_cast<UILabel*>(sibling.get()))
                        if (l->text() == label && std::abs(l->frame().origin.y - sw->frame().origin.y) < 30) named = true;
        }
        if (!named) continue;
        if (!sw->isEnabled()) return fail("The switch \"" + label + "\" is disabled");
        if (sw->isOn() == on) return UIAutomationResult::success();
        if (!sw->tap()) return fail("The switch \"" + label + "\" did not react");
        return UIAutomationResult::success();
    }
    return fail("There is no switch \"" + label + "\"");
}

// Unlike tapButton, which also reaches segments, this looks at nothing but segmented controls, so
// a button with the same title does not get in the way.
UIAutomationResult UIAutomation::setSegment(const std::string& title) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    if (auto segment = tapSegmentTitled(title)) return *segment;
    return fail("There is no segment \"" + title + "\"");
}

UIAutomationResult UIAutomation::selectPickerRow(long component, long row) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    auto pickers = visibleOfKind<UIPickerView>();
    if (pickers.empty()) return fail("No picker is on screen");
    // The picker takes the row first and the component second, the reverse of this method's own
    // parameters.
    if (!pickers.back()->spinToRowInComponent(row, component))
        return fail("The picker has no row " + std::to_string(row) + " in wheel " + std::to_string(component));
    return UIAutomationResult::success();
}

UIAutomationResult UIAutomation::setDate(NSDate date) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    auto pickers = visibleOfKind<UIDatePicker>();
    // An empty list must be refused here, since back() below needs at least one picker. The last
    // one is the frontmost.
    if (pickers.empty()) return fail("No date picker is on screen");
    if (!pickers.back()->spinToDate(date)) return fail("The date picker did not take " + date.description());
    return UIAutomationResult::success();
}

UIAutomationResult UIAutomation::chooseAlertButton(const std::string& title) {
    beginAction();
    // blockedByOverlay cannot be used here, as it would refuse the very alert that is to be
    // answered, so its other test is repeated.
    if (UIApplication::sharedApplication().isIgnoringInteractionEvents())
        return fail("The application ignores touches now");
    Ref<UIView> top = UIOverlayStack::top();
    if (auto* alert = dynamic_cast<UIAlertView*>(top.get())) {
        for (long i = 0; i < alert->numberOfButtons(); ++i) {
            // Goes by button index, not by drawn order; with two buttons of one title the lower
            // index is used.
            if (alert->buttonTitleAtIndex(i) != title) continue;
            if (!alert->isButtonEnabledAtIndex(i)) return fail("The alert's button \"" + title + "\" is disabled");
            alert->tapButtonAtIndex(i);
            return UIAutomationResult::success();
        }
        return fail("The alert has no button \"" + title + "\"");
    }
    if (auto* sheet = dynamic_cast<UIActionSheet*>(top.get())) {
        for (long i = 0; i < sheet->numberOfButtons(); ++i) {
            if (sheet->buttonTitleAtIndex(i) != title) continue;
            // On a tablet the cancel button does not show: a tap outside the sheet cancels.
            sheet->tapButtonAtIndex(i);
            return UIAutomationResult::success();
        }
        return fail("The action sheet has no button \"" + title + "\"");
    }
    // The share sheet comes last, since an alert or a sheet on the overlay stack has to be
    // answered first.
    if (auto* share = dynamic_cast<UIActivityViewController*>(topController())) {
        if (share->chooseActivity(title)) return UIAutomationResult::success();
        return fail("The share sheet offers no \"" + title + "\"");
    }
    return fail("No alert or action sheet is on screen");
}

UIAutomationResult UIAutomation::searchFor(const std::string& text) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    auto bars = visibleOfKind<UISearchBar>();
    if (bars.empty()) return fail("No search bar is on screen");
    // Takes the first bar in drawing order, unlike the tables and pickers, where the last one is
    // used.
    UISearchBar* bar = bars.front();
    // A bar that is already being edited is not tapped again.
    if (!bar->isFirstResponder() && !bar->tap()) return fail("The search bar did not take the tap");
    // The new text replaces the old: "ab" in the bar and a search for "cd" leaves "cd". An empty
    // search text just clears the bar.
    if (!bar->text().empty()) bar->tapClearButton();
    if (!text.empty()) bar->insertText(text);
    return UIAutomationResult::success();
}

UIAutomationResult UIAutomation::chooseScope(const std::string& title) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    for (UISearchBar* bar : visibleOfKind<UISearchBar>()) {
        // A scope list may be filled while its buttons do not show, so hidden ones are not
        // offered.
        if (!bar->isScopeBarVisible()) continue;
        for (size_t i = 0; i < bar->scopeButtonTitles.size(); ++i)
            if (bar->scopeButtonTitles[i] == title) {
                if (!bar->tapScopeButtonAtIndex((long)i)) return fail("The scope \"" + title + "\" did not react");
                return UIAutomationResult::success();
            }
    }
    return fail("There is no scope button \"" + title + "\"");
}

UIAutomationResult UIAutomation::goBack() {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    // With a popover open this is the popover's content, so going back works on the navigation
    // inside it and not on the screen behind.
    UIViewController* top = topController();
    UIViewController* content = top ? top->visibleContentController() : nullptr;
    UINavigationController* nav = content ? content->navigationController() : nullptr;
    // The button has to show: a hidden navigation bar or a bar without a back button is refused
    // even if the controller could be popped.
    if (!nav || nav->isNavigationBarHidden() || !nav->navigationBar()->showsBackButton())
        return fail("There is no back button");
    // Animated as for a user's tap, so the transition may still be running on return;
    // waitUntilIdle can be called before the next step.
    nav->popViewControllerAnimated(true);
    return UIAutomationResult::success();
}

UIAutomationResult UIAutomation::tapOutsidePopover() {
    beginAction();
    auto popovers = UIPopoverController::visiblePopovers();
    if (popovers.empty()) return fail("No popover is on screen");
    // The popover may refuse to close, and that is reported as a failure.
    if (!popovers.back()->tapOutside()) return fail("The popover stayed (its delegate kept it)");
    return UIAutomationResult::success();
}

UIAutomationResult UIAutomation::moveTab(const std::string& title, const std::string& slotTitle) {
    beginAction();
    // Works only while the tab controller is in its rearranging mode, the mode in which tapTab
    // refuses.
    auto* tabs = dynamic_cast<UITabBarController*>(rootController());
    if (!tabs || !tabs->isCustomizing()) return fail("The tabs are not being rearranged (tap \"Edit\" on the More list)");
    const auto& controllers = tabs->viewControllers();
    // The number of controllers serves as "not found", since it is no valid index.
    size_t from = controllers.size(), slot = controllers.size();
    for (size_t i = 0; i < controllers.size(); ++i) {
        std::string t = controllers[i]->tabBarItem()->displayTitle();
        if (t == title) from = i;
        // A slot counts only if it lies on the bar, while the tab to move may come from anywhere.
        // With tabs A to G and four slots, moving F to C's place gives from 5 and slot 2.
        if (t == slotTitle && i < tabs->barSlots()) slot = i;
    }
    if (from == controllers.size()) return fail("There is no tab \"" + title + "\" to move");
    if (slot == controllers.size()) return fail("The bar holds no tab \"" + slotTitle + "\"");
    if (!tabs->moveTabToBarSlot(from, slot)) return fail("The tab \"" + title + "\" cannot be moved there");
    return UIAutomationResult::success();
}

UIAutomationResult UIAutomation::scrollBy(CGFloat dy) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    // The frontmost table or document; the views inside a table's rows (a row's text view) are
    // not the screen's to scroll.
    std::vector<UIView*> inRows;
    // Gathers everything inside the rows of visible tables first, so the loop below can tell a
    // text view in a row from one that stands by itself.
    for (UITableView* table : visibleOfKind<UITableView>())
        for (auto& cell : table->visibleCells()) collectVisible(cell.get(), inRows);
    // A text view beside them is the screen's document only when nothing else scrolls.
    UIScrollView* target = nullptr;
    UIScrollView* text = nullptr;
    // Each later match overwrites the one before, so the frontmost remains. Text views go into
    // `text` and other scrolling views into `target`, which keeps a text view in front from
    // winning over a table.
    for (UIScrollView* s : visibleOfKind<UIScrollView>())
        if (s->scrollEnabled && std::find(inRows.begin(), inRows.end(), s) == inRows.end())
            (dynamic_cast<UITextView*>(s) ? text : target) = s;
    if (!target) target = text;
    if (!target) return fail("Nothing on screen scrolls");
    if (auto blocked = blockedByPopover(target)) return *blocked;
    target->scrollVerticallyBy(dy);
    return UIAutomationResult::success();
}

// Not a touch, so neither an overlay nor ignored touches stand in its way.
UIAutomationResult UIAutomation::memoryWarning() {
    beginAction();
    UIApplication::sharedApplication().simulateMemoryWarning();
    return UIAutomationResult::success();
}

// The name must match one of the four exactly, case included. An unknown one is the caller's
// mistake and not a matter of the screen, so this failure carries no dump.
UIAutomationResult UIAutomation::rotate(const std::string& orientation) {
    beginAction();
    static const std::pair<const char*, UIDeviceOrientation> names[] = {
        {"portrait", UIDeviceOrientationPortrait},
        {"upside-down", UIDeviceOrientationPortraitUpsideDown},
        {"landscape-left", UIDeviceOrientationLandscapeLeft},
        {"landscape-right", UIDeviceOrientationLandscapeRight},
    };
    for (auto& [name, o] : names)
        if (orientation == name) {
            UIDevice::currentDevice().setOrientation(o);
            return UIAutomationResult::success();
        }
    return UIAutomationResult::failure("Unknown orientation \"" + orientation +
                                       "\" (portrait, upside-down, landscape-left, landscape-right)");
}

// Runs the main loop, so work that an action left pending there can proceed; the result is passed
// on as it is.
bool UIAutomation::waitUntilIdle(double timeoutSeconds) { return runMainLoopUntilIdle(timeoutSeconds); }

// Does not clear the notices, so taking a picture between an action and screenText loses none of
// them.
UIAutomationResult UIAutomation::screenshot(const std::string& path) {
    std::string why;
    if (!renderScreenshot(path, &why)) return UIAutomationResult::failure("No screenshot " + path + ": " + why);
    return UIAutomationResult::success();
}

UIAutomationResult UIAutomation::tapView(UIView& view) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    // Both tests are needed, because showsOnScreen says nothing about whether the view hangs in a
    // window.
    if (!showsOnScreen(&view) || !view.window()) return fail("The view does not show");
    UIView* hit = viewUnderCentre(&view);
    if (!reachesOrPassesThrough(hit, &view)) return fail("The view is covered");
    CGRect b = view.bounds();
    CGPoint centre = CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b));
    // A tap recognizer reached from the touched view goes before a control. If it does not accept
    // the tap, the call fails and the controls are not tried.
    if (auto* tap = UIGestureRecognizer::reachedBy<UITapGestureRecognizer>(hit)) {
        if (tap->recognizeTapAtPoint(centre, &view)) return UIAutomationResult::success();
        return fail("The tap was not recognized");
    }
    // Climbs from the touched view to the nearest control, which may lie inside `view` or hold it.
    for (UIView* v = hit; v; v = v->superview())
        if (auto* control = dynamic_cast<UIControl*>(v)) {
            if (!control->isEnabled()) return fail("The control is disabled");
            // The centre is in the coordinates of `view`, and the control needs it in its own,
            // since where the touch falls may matter to it.
            control->tapAtPoint(control->convertPointFromView(centre, &view));
            return UIAutomationResult::success();
        }
    return fail("Nothing takes a tap there");
}

UIAutomationResult UIAutomation::pinch(UIView& view, CGPoint point, const std::vector<CGFloat>& scales) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    if (scales.empty()) return fail("A pinch needs at least one scale");
    if (!showsOnScreen(&view) || !view.window()) return fail("The view does not show");
    // The point is in the view's own coordinates and must lie inside it, otherwise the hit test
    // below would be about some neighbour.
    if (!view.pointInsideWithEvent(point)) return fail("The point is off the view");
    auto window = UIWindow::keyWindow();
    // A null target converts to window coordinates, which the window's hit test works in.
    UIView* hit = window ? window->hitTestWithEvent(view.convertPointToView(point, nullptr)) : nullptr;
    if (!reachesOrPassesThrough(hit, &view)) return fail("The view is covered there");
    auto* recognizer = UIGestureRecognizer::reachedBy<UIPinchGestureRecognizer>(hit);
    if (!recognizer) return fail("Nothing there follows a pinch");
    // The point stays in the view's coordinates and the view goes with it as the reference.
    recognizer->performPinch(point, &view, scales);
    return UIAutomationResult::success();
}

UIAutomationResult UIAutomation::pinchAt(CGPoint point, const std::vector<CGFloat>& scales) {
    beginAction();
    if (auto blocked = blockedByOverlay()) return *blocked;
    if (scales.empty()) return fail("A pinch needs at least one scale");
    auto window = UIWindow::keyWindow();
    // The point goes to the window's hit test unconverted, so it is in window coordinates. There
    // is no view to be covered here: whichever view lies at the point is taken.
    UIView* hit = window ? window->hitTestWithEvent(point) : nullptr;
    if (!hit) return fail("Nothing shows there");
    auto* recognizer = UIGestureRecognizer::reachedBy<UIPinchGestureRecognizer>(hit);
    if (!recognizer) return fail("Nothing there follows a pinch");
    // No reference view is passed, which goes with a point given in window coordinates.
    recognizer->performPinch(point, nullptr, scales);
    return UIAutomationResult::success();
}
