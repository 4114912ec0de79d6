#pragma once
// Interface pieces the list screens build through the helper: a reusable row of the shared
// row class, the buttons the drawn row views place, and the modal help-document screen.
// (These belong with the helper's other families; they live beside it until they are folded
// into MyUtilities.)
#include <string>
#include "coregraphics/CGGeometry.h"
#include "foundation/Ref.h"
#include "uikit/UIButton.h"
#include "uikit/UITableView.h"
#include "uikit/UIViewController.h"

class MyUtilitiesPresenters {
public:
    // A row waiting in the table's reuse queue for the identifier, else a new CustomCell of the
    // default style with that identifier.
    static Ref<UITableViewCell> makCellForTableViewWithIdentifer(UITableView& tableView,
                                                                 const std::string& identifier);
    // A custom button with an empty frame, content centred, a glow when touched, a clear
    // background, and `action` sent when a touch goes down on it. `view` is not consulted and
    // the button is put in no view.
    static Ref<UIButton> makeUIButtonInView_withoutButtonFrameOfObjWithAction(UIView* view, const void* target,
                                                                             UIControlAction action);
    // The same with the rounded-rectangle type.
    static Ref<UIButton> makeUIButtonInViewOfObjWithAction(UIView* view, const void* target, UIControlAction action);
    // Frame (210, 2, 56, 35), the named image stretched as the normal background, the title
    // in black.
    static Ref<UIButton> layoutUIButtonAndImageAndTitle(const Ref<UIButton>& button, const std::string& imageName,
                                                        const std::string& title);
    static Ref<UIButton> layoutUIButtonAndImageAndTitleAndXAndY(const Ref<UIButton>& button,
                                                                const std::string& imageName,
                                                                const std::string& title, CGFloat x, CGFloat y);
    // The frame and the image stretched as the normal background.
    static Ref<UIButton> layoutUIButtonAndImageWithInRect(const Ref<UIButton>& button, const std::string& imageName,
                                                          CGRect rect);
    static Ref<UIButton> layoutUIButtonAndUIImageWithInRect(const Ref<UIButton>& button, const Ref<UIImage>& image,
                                                            CGRect rect);
    // Presents the help-document screen for the key, in a navigation controller of its own,
    // modally and animated, from the presenting screen's navigation controller (the screen
    // itself when it has none).
    static void loadHelpViewControllerForTypeOfHelp(UIViewController& presenting, const std::string& typeOfHelp);
};
