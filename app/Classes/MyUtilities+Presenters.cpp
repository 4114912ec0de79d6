/*
 * Makes and fits small pieces shared by the screens: table cells, buttons, the help screen and
 * progress labels. A button is made in two stages: a make call gives it its action and an empty
 * frame, then a layout call gives it its place and background. The layout calls hand on to one
 * another, from title and position through image name to image. A progress label is measured with
 * the text it holds, so its text has to be set before it is fitted. Nothing is remembered between
 * calls.
 */
#include "Classes/MyUtilities.h"

#include <cmath>
#include "uikit/UIFont.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIStringDrawing.h"
#include "uikit/UILabel.h"

#include "Classes/HelpTableViewController.h"
#include "Classes/contacts/CustomCell.h"
#include "uikit/UIColor.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationController.h"
#include "uikit/UITableView.h"
#include "uikit/UIViewController.h"

namespace {

// The empty frame keeps the button out of sight until a layout call sets one. The action runs when
// the finger goes down, not when it lifts, so sliding off the button does not cancel it.
Ref<UIButton> makeButton(UIButtonType type, const void* target, UIControlAction action) {
    Ref<UIButton> b = UIButton::buttonWithType(type);
    b->setFrame(CGRectZero);
    b->contentVerticalAlignment = UIControlContentVerticalAlignmentCenter;
    b->contentHorizontalAlignment = UIControlContentHorizontalAlignmentCenter;
    b->showsTouchWhenHighlighted = true;
    b->backgroundColor = UIColor::clearColor();
    b->addTargetActionForControlEvents(target, std::move(action), UIControlEventTouchDown);
    return b;
}

// Caps of zero leave no fixed border, so the whole image stretches to the button's size. A null
// image stays null.
Ref<UIImage> stretched(const Ref<UIImage>& image) {
    return image ? image->stretchableImageWithLeftCapWidthTopCapHeight(0, 0) : nullptr;
}

} // namespace

// A reused cell still shows what its last row put there, so the caller must set everything it
// displays, empty values included.
Ref<UITableViewCell> MyUtilities::makCellForTableViewWithIdentifer(UITableView& tableView,
                                                                             const std::string& identifier) {
    if (Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier(identifier)) return cell;
    return std::make_shared<CustomCell>(UITableViewCellStyleDefault, identifier);
}

// The button comes back without a parent view, and the caller has to add it to one.
Ref<UIButton> MyUtilities::makeUIButtonInView_withoutButtonFrameOfObjWithAction(UIView*, const void* target,
                                                                                         UIControlAction action) {
    return makeButton(UIButtonTypeCustom, target, std::move(action));
}

Ref<UIButton> MyUtilities::makeUIButtonInViewOfObjWithAction(UIView*, const void* target,
                                                                      UIControlAction action) {
    return makeButton(UIButtonTypeRoundedRect, target, std::move(action));
}

Ref<UIButton> MyUtilities::layoutUIButtonAndImageAndTitle(const Ref<UIButton>& button,
                                                                    const std::string& imageName,
                                                                    const std::string& title) {
    return layoutUIButtonAndImageAndTitleAndXAndY(button, imageName, title, 210, 2);
}

Ref<UIButton> MyUtilities::layoutUIButtonAndImageAndTitleAndXAndY(const Ref<UIButton>& button,
                                                                            const std::string& imageName,
                                                                            const std::string& title, CGFloat x,
                                                                            CGFloat y) {
    // The size is fixed and only the corner varies: at the default 210, 2 the button reaches to
    // 266 across and 37 down.
    layoutUIButtonAndImageWithInRect(button, imageName, CGRectMake(x, y, 56, 35));
    button->setTitleForState(title, UIControlStateNormal);
    button->setTitleColorForState(UIColor::blackColor(), UIControlStateNormal);
    return button;
}

Ref<UIButton> MyUtilities::layoutUIButtonAndImageWithInRect(const Ref<UIButton>& button,
                                                                      const std::string& imageName, CGRect rect) {
    return layoutUIButtonAndUIImageWithInRect(button, UIImage::imageNamed(imageName), rect);
}

Ref<UIButton> MyUtilities::layoutUIButtonAndUIImageWithInRect(const Ref<UIButton>& button,
                                                                        const Ref<UIImage>& image, CGRect rect) {
    button->setFrame(rect);
    // Set as the background and not as the button's image, so that a title is drawn over it and
    // not beside it. A null image removes an earlier background.
    button->setBackgroundImageForState(stretched(image), UIControlStateNormal);
    return button;
}

void MyUtilities::loadHelpViewControllerForTypeOfHelp(UIViewController& presenting,
                                                                const std::string& typeOfHelp) {
    auto help = std::make_shared<HelpTableViewController>();
    help->initWithStyle(UITableViewStyleGrouped);
    // Set before presenting, because presenting loads the view and the screen needs its topic by
    // then.
    help->typeOfHelp = typeOfHelp;
    auto nav = std::make_shared<UINavigationController>();
    nav->initWithRootViewController(help);
    // Presented from the navigation controller where there is one, otherwise from the screen
    // itself. The help gets a navigation controller of its own, which supplies its title bar.
    UIViewController* from = presenting.navigationController();
    (from ? *from : presenting).presentViewControllerAnimatedCompletion(nav, true);
}

// The bottom edge stays in place and the label grows upward. With its top at 100 and a height of
// 24, a text that needs two lines of 14.3 gets a height of 29 and a top of 95; a later short text
// brings it back to 24 and 100.
void MyUtilities::fitProgressLabel(UILabel& label) {
    constexpr CGFloat kOneLine = 24;
    const Ref<UIFont> font = label.effectiveFont();
    label.adjustsFontSizeToFitWidth = true;
    label.minimumFontSize = UIRenderer::smallestFittingSize(font->pointSize());
    label.numberOfLines = 2;
    const CGRect f = label.frame();
    const Ref<UIFont> smallest = font->fontWithSize(label.minimumFontSize);
    // Measured at the smallest size allowed, so a text that fits once shrunk stays on one line,
    // and only a longer one gets the height of two.
    const bool oneLine = sizeWithFont(label.text(), smallest).width <= f.size.width;
    const CGFloat height = oneLine ? kOneLine : std::ceil(2 * smallest->lineHeight());
    // The frame is left alone when the height is already right, which spares a new layout at each
    // progress step.
    if (height != f.size.height) label.setFrame(CGRectMake(f.origin.x, CGRectGetMaxY(f) - height, f.size.width, height));
}

void MyUtilities::setProgressLabelText(UILabel& label, const std::string& text) {
    label.setText(text);
    fitProgressLabel(label);
}
