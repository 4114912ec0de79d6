#pragma once
// UIAutomation: acting on the running screens as a person would, and reading them as text.
// Every action goes the way a touch goes: it finds the thing on the screen on top, checks
// that it is visible and enabled, then sends the control events or the table delegate calls
// the platform sends. An action that cannot be done returns a failure whose message says
// what was on screen.
#include <string>
#include <vector>
#include "coregraphics/CGGeometry.h"
#include "foundation/NSDate.h"

struct UIAutomationResult {
    bool ok = true;
    std::string message;
    static UIAutomationResult success() { return {}; }
    static UIAutomationResult failure(std::string message) { return {false, std::move(message)}; }
    explicit operator bool() const { return ok; }
};

class UIView;

class UIAutomation {
public:
    // The visible screen as text, top to bottom: notices, the alert or sheet on top, the
    // navigation bar, the screen's content (table rows, labels, buttons, controls), tool bar
    // and tab bar.
    static std::string screenText();

    // The tab with this title; a tab behind "More" is opened through the More list.
    static UIAutomationResult tapTab(const std::string& title);
    // A button of the navigation bar or tool bar with this title.
    static UIAutomationResult tapBarButton(const std::string& title);
    // A bar button, else a button (or a share sheet's activity) with this title.
    static UIAutomationResult tapButton(const std::string& title);
    // A button inside a row (a row view's "Email" button, say).
    static UIAutomationResult tapButtonInRow(long section, long row, const std::string& title);
    static UIAutomationResult tapRow(long section, long row);
    static UIAutomationResult tapAccessory(long section, long row);
    // Swipes a row so that its Delete button shows; confirmDelete taps that button.
    static UIAutomationResult swipeToDelete(long section, long row);
    static UIAutomationResult confirmDelete();
    // Deletes the row as a person does: in edit mode through its minus control and Delete,
    // else by a swipe and Delete.
    static UIAutomationResult deleteRow(long section, long row);
    // The Edit/Done button of the screen (its navigation bar's), or the table's editing.
    static UIAutomationResult toggleEditing();
    // Types into the first responder (a text field, a text view or a search bar).
    static UIAutomationResult typeText(const std::string& text);
    // Taps the text field or editable text view numbered `index` (from 0, in the order the
    // screen reads them; the alert's own fields while an alert with fields is on top).
    static UIAutomationResult tapField(long index);
    // Empties the text being edited: through its clear button where one shows, else as one
    // change the delegate may refuse.
    static UIAutomationResult clearText();
    // The Backspace key `count` times, stopping when the text is empty.
    static UIAutomationResult deleteBackward(long count);
    // The switch whose row or label reads `label`.
    static UIAutomationResult setSwitch(const std::string& label, bool on);
    // The segment titled `title` in the screen's segmented control (an image segment goes by its
    // image's name, "delete.png").
    static UIAutomationResult setSegment(const std::string& title);
    static UIAutomationResult selectPickerRow(long component, long row);
    static UIAutomationResult setDate(NSDate date);
    // A button of the alert or action sheet on top (or of the share sheet).
    static UIAutomationResult chooseAlertButton(const std::string& title);
    // Starts a search in the screen's search bar and types the text.
    static UIAutomationResult searchFor(const std::string& text);
    static UIAutomationResult chooseScope(const std::string& title);
    // The back button of the navigation bar on top.
    static UIAutomationResult goBack();
    // A tap outside the popover on top.
    static UIAutomationResult tapOutsidePopover();
    // On the Edit screen of the More list: drop the tab titled `title` on the bar's tab
    // titled `slotTitle`.
    static UIAutomationResult moveTab(const std::string& title, const std::string& slotTitle);
    static UIAutomationResult memoryWarning();
    // Drags the scroll view (a table, a web view's document) on top of the screen by `dy`
    // points: positive moves the content up. Stops at either end of the content.
    static UIAutomationResult scrollBy(CGFloat dy);
    // A tap at the centre of `view` as a finger gives it: the tap recognizer it reaches first
    // (its own or an enclosing view's) takes it, else the control under the finger.
    static UIAutomationResult tapView(UIView& view);
    // Two fingers on `view` at `point` (the view's coordinates) spreading or closing through
    // `scales`: the pinch recognizer the touch reaches goes Began with the first scale,
    // Changed with each following one, then Ended. Fails when the point is off the view,
    // covered, or no enabled pinch recognizer is reached.
    static UIAutomationResult pinch(UIView& view, CGPoint point, const std::vector<CGFloat>& scales);
    // The same at a point of the screen (window coordinates), on whatever view is there.
    static UIAutomationResult pinchAt(CGPoint point, const std::vector<CGFloat>& scales);
    // Turns the device (portrait, landscape-left, landscape-right, upside-down).
    static UIAutomationResult rotate(const std::string& orientation);
    // The whole screen as the window shows it, at scale 2, written as a PNG file.
    static UIAutomationResult screenshot(const std::string& path);
    // Pumps the main loop until no job runs and the main queue is empty.
    static bool waitUntilIdle(double timeoutSeconds = 30);
};
