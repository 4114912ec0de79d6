#pragma once
// The renderer: paints a tree of views into a CGContext. Views hold state only; for each
// visible view (not hidden, alpha above 0.01), back to front, the renderer fills the
// background colour, draws the look of the view's built-in kind (bars, tables and cells,
// buttons, labels, images, text fields, switches, segmented controls, pickers, search bar,
// progress bar, spinner, alerts and action sheets, which also dim what lies under them), then
// calls the view's own drawRect with the context pushed as the current one, then paints the
// subviews, clipped to the bounds when clipsToBounds is set (scroll views and tables always).
//
// The look is one of our own: dark slate bars with white text, a single blue accent for what
// is selected or actionable, black text on white content, and greyed text for what is
// disabled.
//
// Bar items are not views, so the renderer also answers where it puts them; the window front
// uses the same answers to turn a click into a tap.
#include <string>
#include <vector>
#include "coregraphics/CGContext.h"
#include "coregraphics/CGGeometry.h"
#include "foundation/NSObjCRuntime.h"
#include "foundation/Ref.h"

class UIView;
class UIFont;
class UIWindow;
class UIImage;
class UINavigationBar;
class UIToolbar;
class UITabBar;
class UIBarButtonItem;
class UISearchBar;
class UIAlertView;
class UIActionSheet;
class UITableView;

class UIRenderer {
public:
    // Paints `view` and its subviews at the view's frame in the context's coordinates (the
    // coordinates of the view's superview).
    static void renderView(CGContextRef c, UIView& view);
    // Lays out the window and paints it (and the alerts on it) at the context's origin.
    static void renderWindow(CGContextRef c, UIWindow& window);
    // The size the window shows on screen: its bounds, or across when a turned tablet lays
    // out its root view in landscape.
    static CGSize screenSize(const UIWindow& window);
    // The key window as an image of its screen size at `scale`; null without a key window.
    static Ref<UIImage> imageOfKeyWindow(CGFloat scale = 2);

    // Where a bar's items are drawn, in the bar's coordinates. `back` marks the navigation
    // bar's back button (its item is null).
    struct BarSlot {
        Ref<UIBarButtonItem> item;
        CGRect frame;
        bool back = false;
        CGFloat titleSize = 13; // the size its title is set in
    };
    static std::vector<BarSlot> navigationBarSlots(const UINavigationBar& bar);
    // A tool bar too narrow for its items closes them up and sets their titles smaller, down to
    // the floor of smallestFittingSize; the last ones that still do not fit give way to the
    // bar's overflowItem ("More") at its end. No slot lies outside the bar.
    static std::vector<BarSlot> toolbarSlots(const UIToolbar& bar);
    // On by default; benchmarks turn it off to measure what fitting a tool bar costs (items then
    // lie where their own widths put them, past the edge when they must).
    static bool fitsToolbarItems;
    static std::vector<CGRect> tabBarItemFrames(const UITabBar& bar);
    // The buttons of an alert or action sheet by button index (an empty rect for a button not
    // shown), in the overlay's coordinates.
    static std::vector<CGRect> overlayButtonFrames(const UIView& overlay);
    // The drawn box of an alert in its own coordinates: its bounds, grown about the centre
    // when its texts and buttons need more room.
    static CGRect alertBoxRect(const UIAlertView& alert);
    // The drawn box of an action sheet in its own coordinates: its bounds, grown (upwards when
    // it stands on the screen's bottom edge) when its title needs more room.
    static CGRect actionSheetBoxRect(const UIActionSheet& sheet);
    // The places of a table's section index, top to bottom, in the table's coordinates, each
    // with what it shows and the index of the title a touch there chooses. The index keeps below
    // a table header view on screen; when its titles do not fit, every other place shows "•"
    // for the titles left out. Empty when the table has no index.
    struct IndexSlot {
        CGRect frame;
        std::string title;
        long titleIndex = 0;
    };
    static std::vector<IndexSlot> sectionIndexSlots(UITableView& table);
    static std::vector<CGRect> scopeButtonFrames(const UISearchBar& bar);

    // How the platform fits a text of its own drawing (titles, tab and scope titles, headers,
    // the texts of table cells) into its place: a text too wide is set smaller, down to a floor
    // of about two thirds of its size and never below 8 points; where the place has room for
    // more lines, it then wraps at that size; only then is it cut. A text's own line breaks are
    // kept where it may take more lines than one.
    static CGFloat smallestFittingSize(CGFloat pointSize);
    struct TextFit {
        Ref<UIFont> font;  // the size it is set in
        CGSize size;       // the room it takes, its lines' height included
        int lines = 1;     // the lines it shows
        bool cut = false;  // it does not show whole
    };
    static TextFit fitText(const std::string& text, const Ref<UIFont>& font, CGFloat width, int maxLines);
    static CGRect searchBarCancelButtonFrame(const UISearchBar& bar);

    // The wheels of a picker (UIPickerView or UIDatePicker), left to right, in its bounds; empty
    // for another view. The selected row of each lies in the band across the middle.
    static std::vector<CGRect> pickerWheelFrames(UIView& picker);
    // How many rows from the selected one the row drawn at `y` lies (negative: above).
    static long pickerRowOffsetAt(const UIView& picker, CGFloat y);
    static CGFloat pickerRowHeight();
    // The caret position (UTF-16 units) of a text field or text view nearest to a point in its
    // bounds, as its text is drawn; 0 for another view.
    static NSUInteger textLocationAtPoint(UIView& textInput, CGPoint point);
    // Where the caret of a text field or text view is drawn, in its bounds.
    static CGRect caretRect(UIView& textInput);
};

// Renders the key window at scale 2 and writes it as a PNG file; false (with the reason in
// *error when given) when there is no key window or the file cannot be written.
bool renderScreenshot(const std::string& path, std::string* error = nullptr);
