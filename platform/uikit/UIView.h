#pragma once
// UIView: a rectangle in a tree of views. Views hold state only; the renderer paints the
// built-in kinds from that state and then calls drawRect with the current context set.
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "coregraphics/CGAffineTransform.h"
#include "coregraphics/CGGeometry.h"
#include "foundation/Ref.h"
#include "uikit/UIResponder.h"

class CALayer;
class UIColor;
class UIGestureRecognizer;
class UIView;
class UIViewController;
class UIWindow;
class UIEvent;

enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum UIViewContentMode {
    UIViewContentModeScaleToFill,
    UIViewContentModeScaleAspectFit,
    UIViewContentModeScaleAspectFill,
    UIViewContentModeRedraw,
    UIViewContentModeCenter,
    UIViewContentModeTop,
    UIViewContentModeBottom,
    UIViewContentModeLeft,
    UIViewContentModeRight,
    UIViewContentModeTopLeft,
    UIViewContentModeTopRight,
    UIViewContentModeBottomLeft,
    UIViewContentModeBottomRight,
};

enum UIViewAnimationTransition {
    UIViewAnimationTransitionNone,
    UIViewAnimationTransitionFlipFromLeft,
    UIViewAnimationTransitionFlipFromRight,
    UIViewAnimationTransitionCurlUp,
    UIViewAnimationTransitionCurlDown,
};

// One call of the animation block methods, as UIView::recordedAnimations() keeps it: the
// method's name and what it was given (the other fields keep their defaults).
struct UIViewAnimationCall {
    std::string name; // "beginAnimationsContext", "setAnimationTransitionForViewCache", ...
    std::string animationID;
    double duration = 0;
    UIViewAnimationTransition transition = UIViewAnimationTransitionNone;
    const UIView* view = nullptr;
    bool cache = false;
};

class UIView : public UIResponder, public std::enable_shared_from_this<UIView> {
public:
    // Animation blocks (main thread). The screens here are models, so what a block changes
    // takes effect at once, as if the animation had already run; each call is recorded so that
    // tests and the text fronts can tell what a screen animated and how.
    // Besides every call, each committed block is kept with its name and duration (blocks
    // nest; a block is kept when its own commit comes).
    static void beginAnimationsContext(const std::optional<std::string>& animationID, void* context);
    static void setAnimationDuration(double seconds);
    static void setAnimationTransitionForViewCache(UIViewAnimationTransition transition, UIView* view, bool cache);
    static void commitAnimations();
    static const std::vector<UIViewAnimationCall>& recordedAnimations();
    struct AnimationRecord {
        std::optional<std::string> name;
        double duration = 0.2;
    };
    static const std::vector<AnimationRecord>& recordedAnimationBlocks();
    static void clearRecordedAnimations();
    // Whether changes animate (on at start). Screens switch animations off around changes that
    // must not animate and put the earlier setting back; the text fronts read it.
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    explicit UIView(CGRect frame = CGRectZero);
    ~UIView() override;

    // Geometry. frame is in the superview's coordinates; bounds in the view's own.
    CGRect frame() const { return frame_; }
    virtual void setFrame(CGRect frame);
    CGRect bounds() const { return CGRectMake(boundsOrigin_.x, boundsOrigin_.y, frame_.size.width, frame_.size.height); }
    void setBounds(CGRect bounds); // keeps the centre
    CGPoint center() const { return CGPointMake(CGRectGetMidX(frame_), CGRectGetMidY(frame_)); }
    void setCenter(CGPoint center);

    // The tree.
    UIView* superview() const { return superview_; }
    const std::vector<Ref<UIView>>& subviews() const { return subviews_; }
    void addSubview(const Ref<UIView>& view);
    void insertSubviewAtIndex(const Ref<UIView>& view, size_t index);
    void insertSubviewBelowSubview(const Ref<UIView>& view, const UIView* sibling);
    void insertSubviewAboveSubview(const Ref<UIView>& view, const UIView* sibling);
    void removeFromSuperview();
    // A view kept just above this one in its superview: it leaves with this view and comes back
    // with it (the results table of a search over the list it searches, so that a screen pushed
    // over the list is not covered by it). Null takes the companion out of the superview.
    void setCompanionView(const Ref<UIView>& view);
    const Ref<UIView>& companionView() const { return companion_; }
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    bool isDescendantOfView(const UIView* view) const;
    // This view or the first descendant (depth first) with the tag.
    UIView* viewWithTag(long tag);
    // The window this view is in, or nullptr.
    virtual UIWindow* window() const;
    Ref<UIView> self() { return shared_from_this(); }


    // Makes the first responder give up the keyboard when it is this view or inside it; with
    // force it goes even if its delegate objects. False when it stayed.
    bool endEditing(bool force);

    // While one lives, the view being typed into inside `container` keeps editing (its text and
    // its caret) as it leaves its superview: a table that reloads takes it out of its old row and
    // its data source puts it into the new one. When it ends and the view is no longer inside
    // the container, its editing is ended then.
    class KeepEditingThroughReload {
    public:
        explicit KeepEditingThroughReload(UIView& container);
        ~KeepEditingThroughReload();
        KeepEditingThroughReload(const KeepEditingThroughReload&) = delete;
        KeepEditingThroughReload& operator=(const KeepEditingThroughReload&) = delete;
    private:
        UIView& container_;
        Ref<UIView> editing_;
        UIView* outer_;
    };

    // Hit testing: the deepest visible, interactive view that contains the point (given in this
    // view's coordinates). Hidden views, views with alpha below 0.01 and views with user
    // interaction off are skipped together with their subviews.
    virtual UIView* hitTestWithEvent(CGPoint point, const UIEvent* event = nullptr);
    virtual bool pointInsideWithEvent(CGPoint point, const UIEvent* event = nullptr) const;

    // Conversion between coordinate systems; a null view means the window (screen) coordinates.
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
    CGRect convertRectToView(CGRect rect, const UIView* view) const;
    CGRect convertRectFromView(CGRect rect, const UIView* view) const;

    // Resizing. When this view's size changes and autoresizesSubviews is on, each subview is
    // moved and sized by its autoresizingMask.
    unsigned autoresizingMask = UIViewAutoresizingNone;
    bool autoresizesSubviews = true;
    virtual CGSize sizeThatFits(CGSize size) const { (void)size; return frame_.size; }
    void sizeToFit();

    // Appearance state read by the renderer.
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    CGFloat alpha = 1.0;
    bool opaque = true;
    bool userInteractionEnabled = true;
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;
    long tag = 0;
    Ref<UIColor> backgroundColor;
    bool clipsToBounds = false;
    // Applied about the centre when the view is painted (hit testing ignores it).
    CGAffineTransform transform = CGAffineTransformIdentity;
    UIViewContentMode contentMode = UIViewContentModeScaleToFill;
    // A name automation may use to find the view when it shows no text of its own.
    std::string accessibilityLabel;

    // The layer behind the view, made on first use by layerClass (a plain CALayer unless a
    // view class backs itself with another kind, a gradient layer say). The renderer applies
    // its corner radius, mask, border and content.
    const std::shared_ptr<CALayer>& layer() const;
    const std::shared_ptr<CALayer>& layerIfLoaded() const { return layer_; }
    // layerClass: a new layer of the kind this view is backed by.
    virtual std::shared_ptr<CALayer> layerClass() const;

    // Gesture recognizers; the view owns them. A recognizer added to a second view leaves the
    // first.
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const UIGestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // Drawing: setNeedsDisplay marks the view; the renderer paints it and clears the mark.
    void setNeedsDisplay() { needsDisplay_ = true; }
    void setNeedsDisplayInRect(CGRect) { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    void clearNeedsDisplay() { needsDisplay_ = false; }
    // A view's own painting over what the renderer drew for its kind; empty by default.
    virtual void drawRect(CGRect rect) { (void)rect; }

    // Layout: setNeedsLayout marks the view; layoutIfNeeded runs layoutSubviews on every marked
    // view of the subtree, parents first.
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    // The view as text for automation and the text fronts: a label's text, a button's title.
    // Views without text of their own give their accessibilityLabel.
    virtual std::string accessibilityText() const { return accessibilityLabel; }

    // The controller whose `view` this is. The controller sets the slot when it loads its view
    // and clears it when it lets the view go; the view does not own it.
    UIViewController* viewController() const { return viewController_; }
    template <class Controller> void setViewController(Controller* controller) {
        viewController_ = controller;
        controllerResponder_ = controller;
    }

    UIResponder* nextResponder() const override;

protected:
    // Hooks around changes of the tree.
    virtual void willMoveToSuperview(UIView* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void didAddSubview(UIView* subview) { (void)subview; }
    virtual void willRemoveSubview(UIView* subview) { (void)subview; }
    // The size of the frame changed from oldSize (subviews have been resized already).
    virtual void didChangeSize(CGSize oldSize) { (void)oldSize; }

private:
    void insertAt(const Ref<UIView>& view, size_t index);
    // Position among the subviews; subviews().size() when it is not one of them.
    size_t subviewIndex(const UIView* view) const;
    void detachFromSuperview();
    // The view that keeps editing through a reload (KeepEditingThroughReload).
    static inline UIView* keptEditing_ = nullptr;
    void resizeSubviews(CGSize oldSize);
    void autoresizeForSuperviewChange(CGSize oldSuperSize, CGSize newSuperSize);
    // Offset of this view's coordinate origin in the root's superview (screen) coordinates.
    CGPoint originInScreen() const;

    CGRect frame_;
    CGPoint boundsOrigin_;
    UIView* superview_ = nullptr;
    std::vector<Ref<UIView>> subviews_;
    Ref<UIView> companion_;
    bool hidden_ = false;
    bool needsDisplay_ = true;
    bool needsLayout_ = true;
    UIViewController* viewController_ = nullptr;
    UIResponder* controllerResponder_ = nullptr;
    mutable std::shared_ptr<CALayer> layer_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
};
