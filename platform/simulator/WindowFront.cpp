#include "simulator/WindowFront.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "coregraphics/CGContext.h"
#include "foundation/NSRunLoop.h"
#include "simulator/Front.h"
#include "simulator/PipedLines.h"
#include "simulator/SDLLibrary.h"
#include "simulator/ScriptRunner.h"
#include "simulator/TerminalFront.h"
#include "uikit/UIApplication.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIAutomation.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIControl.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIDevice.h"
#include "uikit/UIGestureRecognizer.h"
#include "uikit/UIKeyInput.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UIPickerView.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIResponder.h"
#include "uikit/UISearchBar.h"
#include "uikit/UITabBar.h"
#include "uikit/UITapGestureRecognizer.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UITableView.h"
#include "uikit/UITableViewCell.h"
#include "uikit/UITextField.h"
#include "uikit/UITextView.h"
#include "uikit/UIToolbar.h"
#include "uikit/UIWindow.h"

namespace {
// A press that moves less than this is a tap, not a drag.
constexpr CGFloat kTapSlop = 6;
// A leftward move this long (and mostly level) over a row is a swipe.
constexpr CGFloat kSwipeLength = 40;
constexpr double kIdleRedrawSeconds = 0.1;

CGPoint minus(CGPoint a, CGPoint b) { return {a.x - b.x, a.y - b.y}; }

// The view a finger at `p` (screen points) lands on. The window's subviews are asked directly,
// top first, because a turned tablet lays them out beyond the window's portrait bounds.
UIView* hitView(CGPoint p) {
    auto window = UIWindow::keyWindow();
    if (!window || window->isHidden() || !window->userInteractionEnabled) return nullptr;
    const auto& subviews = window->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (UIView* hit = (*it)->hitTestWithEvent((*it)->convertPointFromView(p, nullptr))) return hit;
    return window.get();
}

template <class T> T* enclosing(UIView* v) {
    for (; v; v = v->superview())
        if (auto t = dynamic_cast<T*>(v)) return t;
    return nullptr;
}

// The picker (wheels) a point lands on: a UIPickerView or a UIDatePicker at or around `v`.
UIView* pickerAround(UIView* v) {
    for (; v; v = v->superview())
        if (dynamic_cast<UIPickerView*>(v) || dynamic_cast<UIDatePicker*>(v)) return v;
    return nullptr;
}

// The wheel of `picker` under the screen point `p`; -1 outside its wheels.
long wheelAt(UIView& picker, CGPoint p) {
    const CGPoint local = picker.convertPointFromView(p, nullptr);
    const auto frames = UIRenderer::pickerWheelFrames(picker);
    for (size_t k = 0; k < frames.size(); ++k)
        if (local.x >= frames[k].origin.x && local.x < CGRectGetMaxX(frames[k])) return (long)k;
    return -1;
}

// Turns a wheel by `rows` as a finger does: the delegate hears of a picker's new row, a date
// picker sends value changed.
bool turnWheel(UIView& picker, long wheel, long rows) {
    if (wheel < 0 || rows == 0) return false;
    if (auto p = dynamic_cast<UIPickerView*>(&picker)) {
        const long count = p->numberOfRowsInComponent(wheel);
        if (count <= 0) return false;
        const long from = std::max(0L, p->selectedRowInComponent(wheel));
        const long to = std::clamp(from + rows, 0L, count - 1);
        return to != from && p->spinToRowInComponent(to, wheel);
    }
    if (auto p = dynamic_cast<UIDatePicker*>(&picker)) return p->isEnabled() && p->spinWheelByRows((size_t)wheel, rows);
    return false;
}

// A tap on a text field or text view (at `v` or around it, up to `stop`) makes it take the keys
// with the caret where the tap was. False when there is none there.
bool focusTextInput(UIView* v, UIView* stop, CGPoint p) {
    for (; v && v != stop; v = v->superview()) {
        if (auto field = dynamic_cast<UITextField*>(v)) {
            if (!field->isEnabled()) return true;
            const CGPoint local = field->convertPointFromView(p, nullptr);
            if (field->showsClearButton() && local.x >= field->bounds().size.width - 29) {
                field->tapAtPoint(local);
                return true;
            }
            if (field->tapAtPoint(local) && field->isFirstResponder())
                field->setCaretLocation(UIRenderer::textLocationAtPoint(*field, local));
            return true;
        }
        if (auto text = dynamic_cast<UITextView*>(v)) {
            if (!text->editable || !text->becomeFirstResponder()) return true;
            text->setCaretLocation(UIRenderer::textLocationAtPoint(*text, text->convertPointFromView(p, nullptr)));
            return true;
        }
    }
    return false;
}

// A tap on a bar item: the item's custom view gets the touch, others their action.
bool tapBarSlots(const std::vector<UIRenderer::BarSlot>& slots, CGPoint local) {
    for (auto& s : slots) {
        if (!CGRectContainsPoint(s.frame, local)) continue;
        if (s.back) return UIAutomation::goBack().ok;
        if (!s.item) return false;
        if (auto control = dynamic_cast<UIControl*>(s.item->customView.get())) {
            CGPoint inView = minus(local, s.frame.origin);
            return control->isEnabled() && control->tapAtPoint(inView);
        }
        if (!s.item->isEnabled()) return false;
        return s.item->performAction();
    }
    return false;
}

bool tapOverlay(UIView& overlay, CGPoint p) {
    CGPoint local = overlay.convertPointFromView(p, nullptr);
    auto frames = UIRenderer::overlayButtonFrames(overlay);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!CGRectContainsPoint(frames[i], local)) continue;
        if (auto a = dynamic_cast<UIAlertView*>(&overlay)) a->tapButtonAtIndex((long)i);
        else if (auto s = dynamic_cast<UIActionSheet*>(&overlay)) s->tapButtonAtIndex((long)i);
        return true;
    }
    // The alert's own text fields take focus.
    for (auto& sub : overlay.subviews())
        if (auto field = dynamic_cast<UITextField*>(sub.get()))
            if (CGRectContainsPoint(field->frame(), local)) return field->becomeFirstResponder();
    return false;
}

bool tapTable(UITableView& table, CGPoint p) {
    CGPoint local = table.convertPointFromView(p, nullptr);
    CGRect b = table.bounds();
    if (local.x >= CGRectGetMaxX(b) - 20)
        for (auto& slot : UIRenderer::sectionIndexSlots(table))
            if (local.y >= slot.frame.origin.y && local.y < CGRectGetMaxY(slot.frame))
                return table.tapSectionIndexTitleAtIndex(slot.titleIndex);
    auto path = table.indexPathForRowAtPoint(local);
    if (table.swipedRow()) {
        // While a Delete button shows, a tap on it deletes; any other tap puts it away.
        if (path && *path == *table.swipedRow()) {
            CGRect row = table.rectForRowAtIndexPath(*path);
            if (local.x >= CGRectGetMaxX(row) - 76) return table.tapDeleteConfirmationButton();
        }
        return table.cancelSwipe();
    }
    if (!path) return false;
    CGRect row = table.rectForRowAtIndexPath(*path);
    auto cell = table.cellForRowAtIndexPath(*path);
    // Text, buttons and switches inside the row (in its content view or as its accessory) take
    // the touch before the row does.
    if (cell && focusTextInput(cell->hitTestWithEvent(cell->convertPointFromView(p, nullptr)), cell.get(), p))
        return true;
    if (cell) {
        for (UIView* v = cell->hitTestWithEvent(cell->convertPointFromView(p, nullptr)); v && v != cell.get();
             v = v->superview())
            if (auto control = dynamic_cast<UIControl*>(v))
                return control->isEnabled() && control->tapAtPoint(control->convertPointFromView(p, nullptr));
    }
    if (table.isEditing() && cell && cell->editingStyle() != UITableViewCellEditingStyleNone &&
        local.x < row.origin.x + 44)
        return table.tapEditingControlForRowAtIndexPath(*path);
    if (cell && cell->currentAccessoryType() == UITableViewCellAccessoryDetailDisclosureButton &&
        local.x >= CGRectGetMaxX(row) - 44)
        return table.tapAccessoryButtonForRowAtIndexPath(*path);
    return table.tapRowAtIndexPath(*path);
}
} // namespace

// Starts SDL's video on the display the environment names (X11 or Wayland), so that a
// display variable pointing nowhere fails here instead of falling through to a console driver.
// An SDL_VIDEODRIVER set by the user is left to SDL.
bool startVideo(const SDLLibrary& sdl) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return sdl.InitSubSystem(SDL_INIT_VIDEO) == 0;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    std::vector<const char*> drivers;
    if (wayland && *wayland) drivers.push_back("wayland");
    if (x11 && *x11) drivers.push_back("x11");
    for (const char* d : drivers) {
        sdl.SetHint(SDL_HINT_VIDEODRIVER, d);
        if (sdl.InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    }
    if (drivers.empty()) sdl.SetError("no display (DISPLAY and WAYLAND_DISPLAY are not set)");
    return false;
}

struct WindowFront::Impl {
    const SDLLibrary* library = nullptr; // once open() has loaded it
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    cairo_surface_t* surface = nullptr;
    CGSize size;          // points
    bool pressed = false;
    CGPoint pressAt, lastAt;
    bool dragging = false;
    UIScrollView* dragTarget = nullptr;

    ~Impl() {
        if (surface) cairo_surface_destroy(surface);
        if (!library) return;
        const SDLLibrary& sdl = *library;
        if (texture) sdl.DestroyTexture(texture);
        if (renderer) sdl.DestroyRenderer(renderer);
        if (window) sdl.DestroyWindow(window);
        if (window || renderer) sdl.QuitSubSystem(SDL_INIT_VIDEO);
    }
};

bool WindowFront::displayPresent() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

WindowFront::WindowFront(WindowFrontOptions options) : impl_(std::make_unique<Impl>()), options_(std::move(options)) {}

WindowFront::~WindowFront() = default;

bool WindowFront::isOpen() const { return impl_->window != nullptr; }

bool WindowFront::open(std::string* error) {
    if (impl_->window) return true;
    std::string missing;
    if (!impl_->library && !(impl_->library = SDLLibrary::load(&missing))) {
        if (error) *error = "cannot start the window system: " + missing;
        return false;
    }
    const SDLLibrary& sdl = *impl_->library;
    if (!startVideo(sdl)) {
        if (error) *error = std::string("cannot start the window system: ") + sdl.GetError();
        return false;
    }
    auto key = UIWindow::keyWindow();
    CGSize size = key ? UIRenderer::screenSize(*key) : CGSizeMake(320, 480);
    scale_ = options_.scale;
    if (scale_ <= 0) {
        SDL_Rect usable;
        scale_ = 2;
        if (sdl.GetDisplayUsableBounds(0, &usable) == 0 && (size.width * 2 > usable.w || size.height * 2 > usable.h))
            scale_ = 1;
    }
    Uint32 flags = options_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    impl_->window = sdl.CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     (int)(size.width * scale_), (int)(size.height * scale_), flags);
    if (!impl_->window) {
        if (error) *error = std::string("cannot open a window: ") + sdl.GetError();
        sdl.QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    impl_->renderer = sdl.CreateRenderer(impl_->window, -1, 0);
    if (!impl_->renderer) impl_->renderer = sdl.CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl_->renderer) {
        if (error) *error = std::string("cannot draw into the window: ") + sdl.GetError();
        sdl.DestroyWindow(impl_->window);
        impl_->window = nullptr;
        sdl.QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    sdl.StartTextInput();
    return true;
}

void WindowFront::redraw() {
    if (!impl_->window) return;
    const SDLLibrary& sdl = *impl_->library;
    auto key = UIWindow::keyWindow();
    CGSize size = key ? UIRenderer::screenSize(*key) : CGSizeMake(320, 480);
    int pw = (int)std::lround(size.width * scale_), ph = (int)std::lround(size.height * scale_);
    if (pw <= 0 || ph <= 0) return;
    if (!impl_->surface || size != impl_->size) {
        // A turned device or another screen size: new window size and new buffers.
        if (impl_->surface) cairo_surface_destroy(impl_->surface);
        if (impl_->texture) sdl.DestroyTexture(impl_->texture);
        impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
        impl_->texture = sdl.CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pw, ph);
        sdl.SetWindowSize(impl_->window, pw, ph);
        impl_->size = size;
    }
    {
        CGContext ctx(impl_->surface, scale_);
        if (key) UIRenderer::renderWindow(&ctx, *key);
    }
    cairo_surface_flush(impl_->surface);
    sdl.UpdateTexture(impl_->texture, nullptr, cairo_image_surface_get_data(impl_->surface),
                      cairo_image_surface_get_stride(impl_->surface));
    sdl.RenderClear(impl_->renderer);
    sdl.RenderCopy(impl_->renderer, impl_->texture, nullptr, nullptr);
    sdl.RenderPresent(impl_->renderer);
}

void WindowFront::tapAt(CGPoint p) {
    if (auto overlay = UIOverlayStack::top()) {
        // An alert or sheet takes every touch; outside its buttons nothing happens.
        tapOverlay(*overlay, p);
        return;
    }
    UIView* hit = hitView(p);
    // A tap recognizer on the view or around it takes the tap before the view's own handling.
    if (auto* tap = UIGestureRecognizer::reachedBy<UITapGestureRecognizer>(hit))
        if (tap->recognizeTapAtPoint(p, nullptr) && tap->cancelsTouchesInView) return;
    // A tap on a wheel's row above or below the band turns the row into the band.
    if (UIView* picker = pickerAround(hit)) {
        const CGPoint local = picker->convertPointFromView(p, nullptr);
        turnWheel(*picker, wheelAt(*picker, p), UIRenderer::pickerRowOffsetAt(*picker, local.y));
        return;
    }
    // Anything inside a row goes through its table (an open Delete button, the editing control).
    if (auto cell = enclosing<UITableViewCell>(hit))
        if (auto table = enclosing<UITableView>(cell)) {
            tapTable(*table, p);
            return;
        }
    for (UIView* v = hit; v; v = v->superview()) {
        if (auto bar = dynamic_cast<UINavigationBar*>(v)) {
            tapBarSlots(UIRenderer::navigationBarSlots(*bar), bar->convertPointFromView(p, nullptr));
            return;
        }
        if (auto bar = dynamic_cast<UIToolbar*>(v)) {
            tapBarSlots(UIRenderer::toolbarSlots(*bar), bar->convertPointFromView(p, nullptr));
            return;
        }
        if (auto bar = dynamic_cast<UITabBar*>(v)) {
            CGPoint local = bar->convertPointFromView(p, nullptr);
            auto frames = UIRenderer::tabBarItemFrames(*bar);
            for (size_t i = 0; i < frames.size() && i < bar->items().size(); ++i) {
                if (!CGRectContainsPoint(frames[i], local)) continue;
                // Through the tab bar controller (and its More list) when there is one.
                if (!UIAutomation::tapTab(bar->items()[i]->displayTitle()).ok) bar->tapItemAtIndex(i);
                return;
            }
            return;
        }
        if (auto bar = dynamic_cast<UISearchBar*>(v)) {
            CGPoint local = bar->convertPointFromView(p, nullptr);
            if (CGRectContainsPoint(UIRenderer::searchBarCancelButtonFrame(*bar), local)) {
                bar->tapCancelButton();
                return;
            }
            auto scopes = UIRenderer::scopeButtonFrames(*bar);
            for (size_t i = 0; i < scopes.size(); ++i)
                if (CGRectContainsPoint(scopes[i], local)) {
                    bar->tapScopeButtonAtIndex((long)i);
                    return;
                }
            bar->tap();
            return;
        }
        if (auto table = dynamic_cast<UITableView*>(v)) {
            tapTable(*table, p);
            return;
        }
        if (dynamic_cast<UITextField*>(v) || dynamic_cast<UITextView*>(v)) {
            focusTextInput(v, nullptr, p);
            return;
        }
        if (auto control = dynamic_cast<UIControl*>(v)) {
            if (control->isEnabled()) control->tapAtPoint(control->convertPointFromView(p, nullptr));
            return;
        }
    }
    // A tap on nothing in particular ends editing, as tapping the background does.
    if (auto responder = UIResponder::currentFirstResponder())
        if (!dynamic_cast<UISearchBar*>(responder)) responder->resignFirstResponder();
}

void WindowFront::dragFromTo(CGPoint from, CGPoint to) {
    CGPoint d = minus(to, from);
    if (std::hypot(d.x, d.y) < kTapSlop) {
        tapAt(from);
        return;
    }
    moveFromTo(from, to);
}

void WindowFront::moveFromTo(CGPoint from, CGPoint to) {
    CGPoint d = minus(to, from);
    UIView* hit = hitView(from);
    // A drag over a wheel turns it a row for each row's height moved, up bringing later rows;
    // the wheel stays with the drag when the finger moves off it.
    Ref<UIView> picker = wheelDragEnd_ == from ? wheelDragPicker_.lock() : nullptr;
    if (!picker || !picker->window()) {
        UIView* under = UIOverlayStack::top() ? nullptr : pickerAround(hit);
        picker = under ? under->weak_from_this().lock() : nullptr;
        wheelDragCarry_ = 0;
        if (picker) wheelDragWheel_ = wheelAt(*picker, from);
    }
    if (picker) {
        wheelDragPicker_ = picker;
        wheelDragEnd_ = to;
        wheelDragCarry_ -= d.y;
        const long rows = (long)(wheelDragCarry_ / UIRenderer::pickerRowHeight());
        wheelDragCarry_ -= (CGFloat)rows * UIRenderer::pickerRowHeight();
        turnWheel(*picker, wheelDragWheel_, rows);
        return;
    }
    wheelDragPicker_.reset();
    if (d.x <= -kSwipeLength && std::fabs(d.y) < std::fabs(d.x) / 2 && !UIOverlayStack::top()) {
        if (auto table = enclosing<UITableView>(hit)) {
            if (auto path = table->indexPathForRowAtPoint(table->convertPointFromView(from, nullptr)))
                table->swipeRowAtIndexPath(*path);
            return;
        }
    }
    auto scroll = enclosing<UIScrollView>(hit);
    if (!scroll || !scroll->scrollEnabled || UIOverlayStack::top()) return;
    scroll->scrollVerticallyBy(-d.y);
}

void WindowFront::scrollWheelAt(CGPoint p, int notches) {
    if (notches == 0) return;
    UIView* picker = UIOverlayStack::top() ? nullptr : pickerAround(hitView(p));
    // Over a wheel each notch turns it one row; a notch away from the person shows earlier rows.
    if (picker) turnWheel(*picker, wheelAt(*picker, p), -notches);
    else dragFromTo(p, CGPointMake(p.x, p.y + 40 * notches));
}

void WindowFront::typeText(const std::string& text) {
    if (auto input = dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder())) input->insertText(text);
}

void WindowFront::pressBackspace() {
    if (auto input = dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder())) input->deleteBackward();
}

void WindowFront::rotate() {
    if (UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiomPad) return;
    UIDeviceOrientation now = UIDevice::currentDevice().orientation();
    bool portrait = now != UIDeviceOrientationLandscapeLeft && now != UIDeviceOrientationLandscapeRight;
    UIAutomation::rotate(portrait ? "landscape-left" : "portrait");
}

void WindowFront::memoryWarning() { UIAutomation::memoryWarning(); }

std::string WindowFront::saveScreenshotInto(const std::string& folder, std::string* error) {
    std::error_code ec;
    for (int n = 1; n < 100000; ++n) {
        const std::string path = folder + "/quillbook-shot-" + std::to_string(n) + ".png";
        if (std::filesystem::exists(path, ec)) continue;
        return renderScreenshot(path, error) ? path : std::string(); // says why it cannot be written
    }
    if (error) *error = "every quillbook-shot-N.png name is taken in " + folder;
    return "";
}

void WindowFront::postButton(bool down, CGPoint p) {
    const SDLLibrary& sdl = *impl_->library;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = (Sint32)std::lround(p.x * scale_);
    e.button.y = (Sint32)std::lround(p.y * scale_);
    e.button.windowID = sdl.GetWindowID(impl_->window);
    sdl.PushEvent(&e);
}

void WindowFront::postClick(CGPoint p) {
    if (!impl_->window) return;
    postButton(true, p);
    postButton(false, p);
}

void WindowFront::postDrag(CGPoint from, CGPoint to, int steps) {
    if (!impl_->window) return;
    const SDLLibrary& sdl = *impl_->library;
    const Uint32 id = sdl.GetWindowID(impl_->window);
    auto at = [&](int i) {
        const double t = steps > 0 ? (double)i / steps : 1;
        return CGPointMake(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    };
    postButton(true, from);
    for (int i = 1; i <= std::max(1, steps); ++i) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = (Sint32)std::lround(at(i).x * scale_);
        e.motion.y = (Sint32)std::lround(at(i).y * scale_);
        e.motion.windowID = id;
        sdl.PushEvent(&e);
    }
    postButton(false, to);
}

void WindowFront::postScrollWheel(CGPoint p, int notches) {
    if (!impl_->window) return;
    const SDLLibrary& sdl = *impl_->library;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = (Sint32)std::lround(p.x * scale_);
    e.wheel.mouseY = (Sint32)std::lround(p.y * scale_);
    e.wheel.windowID = sdl.GetWindowID(impl_->window);
    sdl.PushEvent(&e);
}

void WindowFront::postText(const std::string& text) {
    if (!impl_->window) return;
    const SDLLibrary& sdl = *impl_->library;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = sdl.GetWindowID(impl_->window);
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text.c_str());
    sdl.PushEvent(&e);
}

void WindowFront::postClose() {
    if (!impl_->window) return;
    const SDLLibrary& sdl = *impl_->library;
    SDL_Event e{};
    e.type = SDL_QUIT;
    sdl.PushEvent(&e);
}

namespace {
// Commands are read from a pipe or a file, not from a terminal or a device such as /dev/null.
bool readsCommands(int fd) {
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode));
}

// Runs the command lines that came in, or those that waited for the jobs' end; false when they
// end the run (quit, or the end of the input).
bool runPipedCommands(PipedLines& lines, int fd) {
    bool quit = false;
    auto run = [&](const std::string& line) {
        ScriptCommandResult r = ScriptRunner::execute(line);
        std::string& text = r.message;
        if (!text.empty() && text.back() != '\n') text += "\n";
        std::fputs(text.c_str(), r.ok ? stdout : stderr);
        std::fflush(r.ok ? stdout : stderr);
        quit = r.quit;
        return !quit;
    };
    auto refuse = [](const std::string& why) { std::fprintf(stderr, "%s\n", why.c_str()); };
    if (lines.holdsLines()) return !Front::jobsAreDone() || (lines.runHeld(run, refuse) && !quit);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return true;
    const bool more = lines.read(run, refuse);
    return more && !quit;
}
} // namespace

int WindowFront::run() {
    if (!open(nullptr)) return 1;
    const SDLLibrary& sdl = *impl_->library;
    quit_ = false;
    const bool commands = readsCommands(options_.commandInput);
    PipedLines lines(options_.commandInput);
    // As in the terminal: a piped line after the first waits for the jobs the lines before it
    // started, while the window goes on drawing.
    lines.setHold([] { return !Front::jobsAreDone(); });
    auto lastDraw = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    auto& loop = NSRunLoop::mainRunLoop();
    while (!quit_ && !Front::endRequested()) {
        // The application may end itself (a quit command, a stopped main loop).
        if (loop.isStopped() || UIApplication::sharedApplication().isTerminated()) break;
        if (onTurn) onTurn(*this);
        bool changed = false;
        SDL_Event e;
        while (!quit_ && sdl.PollEvent(&e)) {
            changed = true;
            auto point = [&](int x, int y) { return CGPointMake(x / scale_, y / scale_); };
            switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                impl_->pressed = true;
                impl_->dragging = false;
                impl_->pressAt = impl_->lastAt = point(e.button.x, e.button.y);
                wheelDragPicker_.reset();
                break;
            case SDL_MOUSEMOTION: {
                if (!impl_->pressed) break;
                CGPoint at = point(e.motion.x, e.motion.y);
                CGPoint total = minus(at, impl_->pressAt);
                // Vertical drags scroll as they move; a level leftward drag waits to be a swipe.
                if (!impl_->dragging && std::fabs(total.y) >= kTapSlop && std::fabs(total.y) > std::fabs(total.x))
                    impl_->dragging = true;
                if (impl_->dragging) moveFromTo(impl_->lastAt, at);
                impl_->lastAt = at;
                break;
            }
            case SDL_MOUSEBUTTONUP: {
                if (e.button.button != SDL_BUTTON_LEFT || !impl_->pressed) break;
                impl_->pressed = false;
                CGPoint at = point(e.button.x, e.button.y);
                // The end of a drag moves by what is left; it is no tap.
                if (impl_->dragging) moveFromTo(impl_->lastAt, at);
                else dragFromTo(impl_->pressAt, at); // a tap or a swipe
                break;
            }
            case SDL_MOUSEWHEEL: {
                int notches = e.wheel.y;
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                scrollWheelAt(point(e.wheel.mouseX, e.wheel.mouseY), notches);
                break;
            }
            case SDL_TEXTINPUT: typeText(e.text.text); break;
            case SDL_KEYDOWN: {
                SDL_Keycode k = e.key.keysym.sym;
                bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
                if (k == SDLK_BACKSPACE) pressBackspace();
                else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) typeText("\n");
                else if (k == SDLK_ESCAPE) UIAutomation::goBack();
                else if (k == SDLK_F5 || (ctrl && k == SDLK_r)) rotate();
                else if (k == SDLK_F6 || (ctrl && k == SDLK_m)) memoryWarning();
                else if (k == SDLK_F12) {
                    std::string why, path = saveScreenshotInto(".", &why);
                    if (path.empty()) std::fprintf(stderr, "quillbook: could not save a screenshot: %s\n", why.c_str());
                    else std::fprintf(stderr, "quillbook: saved the screen as %s\n", path.c_str());
                }
                break;
            }
            default: changed = false; break;
            }
        }
        if (!quit_ && commands && !runPipedCommands(lines, options_.commandInput)) quit_ = true;
        if (quit_) break;
        // Jobs report through the main queue; run it between events.
        bool busy = !NSRunLoop::mainRunLoop().isIdle();
        NSRunLoop::mainRunLoop().runOnce(0.01);
        auto now = std::chrono::steady_clock::now();
        if (changed || busy || now - lastDraw > std::chrono::duration<double>(kIdleRedrawSeconds)) {
            redraw();
            lastDraw = now;
        }
    }
    return 0;
}

namespace {
// The window front as one of the simulator's fronts. When no window can be opened (a display
// variable that points nowhere) it says why and falls back to the terminal front.
class WindowFrontHost : public Front {
public:
    int run() override {
        WindowFrontOptions options;
        options.commandInput = STDIN_FILENO;
        WindowFront front(options);
        std::string error;
        if (front.open(&error)) return front.run();
        std::fprintf(stderr, "quillbook: %s; using the terminal front\n", error.c_str());
        return TerminalFront().run();
    }
};
} // namespace

void WindowFrontRegister() {
    Front::registerFront("window", [](const SimulatorOptions&) { return std::make_unique<WindowFrontHost>(); });
}
