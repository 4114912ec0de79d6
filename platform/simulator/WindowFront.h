#pragma once
// The window front: the running application in an SDL2 window, drawn by the renderer at
// scale 2 (1 when the screen is too small for that). The mouse acts as a finger: a click taps
// what lies under it (alert and sheet buttons, bar items, tabs, table rows and their
// accessories, delete buttons and section index, controls), a vertical drag scrolls the table
// or scroll view under it, a leftward swipe over a table row shows its Delete button. Typed
// text goes to the first responder (Backspace deletes, Return is the return key).
//
// Keys: Ctrl+R (or F5) turns a tablet between portrait and landscape, Ctrl+M (or F6) sends a
// memory warning, Escape goes back, F12 saves a screenshot into the current folder under the
// first free name quillbook-shot-N.png and says where on standard error. Closing
// the window ends run(); the caller then ends the application (will-terminate).
//
// When the command input is a pipe or a file, its lines are run between frames as the script
// commands they are (what a command prints goes to standard output, a failure to standard
// error); its end, like `quit`, ends run(). A terminal or /dev/null is not read.
#include <functional>
#include <memory>
#include <string>
#include "coregraphics/CGGeometry.h"

class UIView;

struct WindowFrontOptions {
    std::string title = "Quillbook";
    // 0: 2 when the screen has room for it, else 1.
    CGFloat scale = 0;
    // Set by the window front for automated runs (tests): hide the window from the desktop.
    bool hidden = false;
    // Where commands come from (see above); -1: nowhere. The simulator's window reads its
    // standard input.
    int commandInput = -1;
};

class WindowFront {
public:
    // A display is present when DISPLAY or WAYLAND_DISPLAY is set.
    static bool displayPresent();

    explicit WindowFront(WindowFrontOptions options = {});
    ~WindowFront();
    WindowFront(const WindowFront&) = delete;
    WindowFront& operator=(const WindowFront&) = delete;

    // Opens the window at the key window's size; false (with a reason) when SDL cannot.
    bool open(std::string* error = nullptr);
    // Handles events, runs the main queue and redraws until the window is closed or
    // requestQuit is called. Returns the exit status (0).
    int run();
    // Ends run() after the current turn. Safe from the main thread only.
    void requestQuit() { quit_ = true; }
    bool isOpen() const;
    CGFloat scale() const { return scale_; }

    // Called on every turn of the loop before events are handled; tests deliver events here.
    std::function<void(WindowFront&)> onTurn;

    // What a click, a drag and keys do, in points of the screen (also used by run()).
    void tapAt(CGPoint point);
    void dragFromTo(CGPoint from, CGPoint to);
    // The mouse's scroll wheel at a point, `notches` away from the person (negative: towards).
    void scrollWheelAt(CGPoint point, int notches);
    void typeText(const std::string& text);
    void pressBackspace();
    void rotate();
    void memoryWarning();
    // F12: the screen as `folder`/quillbook-shot-N.png with the first N not taken (an earlier
    // run's pictures stay); the path written, or empty with `error` saying why.
    static std::string saveScreenshotInto(const std::string& folder, std::string* error);
    // Delivers a click at a point (in points) through SDL's own event queue, as a mouse would.
    void postClick(CGPoint point);
    // A press at `from`, `steps` moves to `to` and the release there; a notch (or several) of
    // the mouse's scroll wheel at a point; typed text (up to 31 bytes).
    void postDrag(CGPoint from, CGPoint to, int steps);
    void postScrollWheel(CGPoint point, int notches);
    void postText(const std::string& text);
    void postClose();

    // Draws the key window into the window now.
    void redraw();

private:
    void postButton(bool down, CGPoint point);
    // A drag's move from one point to the next, however short.
    void moveFromTo(CGPoint from, CGPoint to);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    WindowFrontOptions options_;
    CGFloat scale_ = 2;
    bool quit_ = false;
    // A drag over a wheel turns it by whole rows; what it moved short of a row is carried into
    // the drag's next move.
    std::weak_ptr<UIView> wheelDragPicker_;
    long wheelDragWheel_ = -1;
    CGPoint wheelDragEnd_;
    CGFloat wheelDragCarry_ = 0;
};

// Makes "window" one of the simulator's fronts (Front::make).
void WindowFrontRegister();
